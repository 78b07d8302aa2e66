// The CxF3 reader's selection of one measurement condition: the chart's data matrices, the
// per-sample keys and the current colour specification. Every colour value taken is a sample
// of its own, so objects with missing or repeated Ids never share a column.
#include <unordered_map>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLCore/HLError.h"
#include "HLTools/HLDebug.h"

namespace HLCxFSelectionLocal {

constexpr const char* kSource = HLCxFReader::kSource;

HLString Decimal(int32_t n)
{
    return HLString().Format("%d", static_cast<int>(n));
}

HLString AttributeOf(const HLDictionary<HLString>& attributes, const char* name)
{
    return attributes.Contains(name) ? attributes.Get(name) : HLString();
}

// The per-sample levels are emptied before a selection and each sample index is written once,
// so entries are appended without a look-up.
void AppendEntry(HLDataBase* level, const HLString& key, const HLString& value)
{
    level->InsertAt(level->GetCount(), key, value);
}

// The entry of the sample being written is the last one of its level.
void SetLastEntry(HLDataBase* level, const HLString& key, const HLString& value)
{
    int32_t last = level->GetCount() - 1;
    if (last >= 0 && level->GetKeyAt(last) == key)
        level->SetValueAt(last, value);
    else
        AppendEntry(level, key, value);
}

HLDataBase* SampleLevel(HLDataBase* objects, const HLString& key)
{
    int32_t last = objects->GetCount() - 1;
    if (last < 0 || objects->GetKeyAt(last) != key) {
        objects->InsertAt(objects->GetCount(), key, HLString(), new HLDataBase(), true);
        last = objects->GetCount() - 1;
    }
    return objects->GetSubDataBaseAt(last);
}

bool LastKeyIs(const HLDataBase* level, const HLString& key)
{
    return level->GetCount() > 0 && level->GetKeyAt(level->GetCount() - 1) == key;
}

// The sample id of a colour value: the object's Id, with the value's Name in brackets.
HLString SampleId(const HLString& objectId, const HLCxFColorValue& value)
{
    HLString name = AttributeOf(value.attributes, "Name");
    if (name.IsEmpty())
        return objectId;
    return objectId.IsEmpty() ? name : objectId + " (" + name + ")";
}

void MirrorValueAttributes(HLDataBase* sample, const HLCxFColorValue& value)
{
    const HLArray<HLString>& keys = value.attributes.GetKeys();
    const HLArray<HLString>& values = value.attributes.GetValues();
    for (int32_t i = 0; i < keys.GetCount(); ++i)
        sample->SetString(value.elementName + "/Attributes/" + keys.GetAt(i), values.GetAt(i));
}

const HLCxFColorValue* DeviceValueOf(const HLCxFObject& object, const HLString& type)
{
    const HLCxFColorValue* found = nullptr;
    for (int32_t i = 0; i < object.deviceValues.GetCount(); ++i)
        if (object.deviceValues.GetAt(i).type == type)
            found = &object.deviceValues.GetAt(i);
    if (!found && object.deviceValues.GetCount() > 0)
        found = &object.deviceValues.GetAt(0);
    return found;
}

HLMatrix MatrixOf(const std::vector<HLVector>& columns, HLColorType type)
{
    HLMatrix m(HLColorTypeChannels(type), static_cast<int32_t>(columns.size()), type);
    for (size_t i = 0; i < columns.size(); ++i)
        m.SetCol(static_cast<int32_t>(i), columns[i]);
    return m;
}

// The type text of a specification named Target.
HLString TargetType()
{
    HLDataBase level;
    level.SetString("Name", "Target");
    return level.ToText();
}

}  // namespace HLCxFSelectionLocal

HLArray<int32_t> HLCxFSelectValues(const HLArray<HLCxFColorValue>& values, const HLString& type, HLColorType colorType)
{
    HLArray<int32_t> out;
    for (int32_t i = 0; i < values.GetCount(); ++i)
        if (values.GetAt(i).type == type && values.GetAt(i).values.GetColorType() == colorType)
            out.Add(i);
    return out;
}

bool HLAllSameDimension(const std::vector<HLVector>& vectors)
{
    for (size_t i = 1; i < vectors.size(); ++i)
        if (vectors[i].GetDim() != vectors[i - 1].GetDim())
            return false;
    return true;
}

void HLCxFReader::SelectColorSpecTypeAt(int32_t index)
{
    using namespace HLCxFSelectionLocal;
    if (index < 0)
        HLRaise(IndexError, nullptr, kSource, 800);
    if (index >= GetColorSpecTypeCount())
        HLRaise(IndexError, "Color specification index out of bounds", kSource, 801);
    SelectColorSpecType(typeList_[static_cast<size_t>(index)]);
}

void HLCxFReader::SelectColorSpecType(const HLString& type)
{
    using namespace HLCxFSelectionLocal;
    data_.RemoveAll();
    bool listed = false;
    for (const HLString& t : typeList_)
        listed = listed || t == type;
    if (!listed)
        HLRaise(ArgErr, "Color specification does not exist", kSource, 810);
    ClearSampleKeys();
    HLColorType measured = 0, device = 0;
    const HLCxFCensus& census = CensusOf(type);
    for (HLColorType x : census.types) {
        if (HLIsCIEColorType(x) &&
            (measured == 0 || HLIsSpectralColorType(x) || (!HLIsSpectralColorType(measured) && x == HLColorTypes::kLab)))
            measured = x;
        if (HLIsDeviceColorType(x))
            device = x;
    }
    if (mirror_.Contains(".CxF/SpotInk"))
        BuildSpotInkMatrices(type, measured);
    else
        BuildMatrices(type, measured, device);
    RemoveEmptySampleKeys();
    BuildCurrentColorSpec(type);
}

void HLCxFReader::ClearSampleKeys()
{
    for (const char* path : {".CxF/Objects", "SAMPLE_NAME", "SAMPLE_ID", "SPOT_ID"})
        mirror_.GetSubDataBase(path, true)->Clear();
}

void HLCxFReader::RemoveEmptySampleKeys()
{
    for (const char* path : {"SAMPLE_NAME", "SAMPLE_ID", "SPOT_ID"}) {
        HLDataBase* level = mirror_.FindSubDataBase(path);
        if (level && level->GetCount() == 0)
            mirror_.Remove(path);
    }
    HLDataBase* cxf = mirror_.FindSubDataBase(".CxF");
    HLDataBase* objects = cxf ? cxf->FindSubDataBase("Objects") : nullptr;
    if (objects && objects->GetCount() == 0)
        cxf->Remove("Objects");
}

void HLCxFReader::MirrorObjectAttributes(const HLCxFObject& object, int32_t sample)
{
    using namespace HLCxFSelectionLocal;
    HLString n = Decimal(sample);
    HLDataBase* level = SampleLevel(mirror_.GetSubDataBase(".CxF/Objects", true), n);
    HLDataBase* names = mirror_.GetSubDataBase("SAMPLE_NAME", true);
    HLDataBase* ids = mirror_.GetSubDataBase("SAMPLE_ID", true);
    const HLArray<HLString>& keys = object.attributes.GetKeys();
    const HLArray<HLString>& values = object.attributes.GetValues();
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
        const HLString& a = keys.GetAt(i);
        level->SetString("Attributes/" + a, values.GetAt(i));
        if (a == "Name" && !LastKeyIs(names, n))
            AppendEntry(names, n, values.GetAt(i));
        if (a == "Id" && !LastKeyIs(ids, n))
            AppendEntry(ids, n, values.GetAt(i));
    }
    level->SetString("CreationDate", object.creationDate);
}

HLDataBase* HLCxFReader::MirrorMeasurement(const HLCxFObject& object, const HLCxFColorValue& value, int32_t sample)
{
    using namespace HLCxFSelectionLocal;
    HLString n = Decimal(sample);
    MirrorObjectAttributes(object, sample);
    HLString id = SampleId(AttributeOf(object.attributes, "Id"), value);
    if (!id.IsEmpty())
        SetLastEntry(mirror_.GetSubDataBase("SAMPLE_ID", true), n, id);
    HLDataBase* level = SampleLevel(mirror_.GetSubDataBase(".CxF/Objects", true), n);
    MirrorValueAttributes(level, value);
    return level;
}

void HLCxFReader::BuildMatrices(const HLString& type, HLColorType measured, HLColorType device)
{
    using namespace HLCxFSelectionLocal;
    // Without device values of its own a condition takes those of the Target condition.
    if (device == 0 || CensusOf(type).CountOf(device) == 0) {
        const HLCxFCensus& target = CensusOf(TargetType());
        for (HLColorType x : target.types)
            if (HLIsDeviceColorType(x))
                device = x;
    }
    // Documents that keep the device values of the Target condition in objects of their own list
    // those objects in the order of the measurements they belong to: the k-th measured object
    // without device values takes the device values of the k-th device-only object.
    std::vector<HLArray<int32_t>> takenOf(objects_.size());
    std::vector<const HLCxFColorValue*> separateDevices;
    int32_t withoutDevice = 0;
    bool anyMeasured = false;
    for (size_t i = 0; i < objects_.size(); ++i) {
        takenOf[i] = HLCxFSelectValues(objects_[i].values, type, measured);
        const bool hasDevice = DeviceValueOf(objects_[i], type) != nullptr;
        if (takenOf[i].GetCount() > 0) {
            anyMeasured = true;
            withoutDevice += hasDevice ? 0 : 1;
        } else if (hasDevice) {
            separateDevices.push_back(DeviceValueOf(objects_[i], type));
        }
    }
    const bool pairInOrder = withoutDevice > 0 && separateDevices.size() == static_cast<size_t>(withoutDevice);
    size_t nextSeparate = 0;

    std::vector<HLVector> measurements, devices;
    bool devicesComplete = true;
    HLDataBase* objects = mirror_.GetSubDataBase(".CxF/Objects", true);
    auto takeDevice = [&](const HLCxFColorValue* value, HLDataBase* sample) {
        if (!value) {
            devicesComplete = false;
            devices.emplace_back();
            return;
        }
        devices.push_back(value->values);
        MirrorValueAttributes(sample, *value);
    };
    for (size_t i = 0; i < objects_.size(); ++i) {
        const HLCxFObject& object = objects_[i];
        const HLArray<int32_t>& taken = takenOf[i];
        const HLCxFColorValue* deviceValue = DeviceValueOf(object, type);
        if (!deviceValue && taken.GetCount() > 0 && pairInOrder)
            deviceValue = separateDevices[nextSeparate++];
        if (taken.GetCount() == 0) {
            // With measurements a device-only object has no column to join.
            if (anyMeasured || !deviceValue)
                continue;
            int32_t n = static_cast<int32_t>(devices.size());
            MirrorObjectAttributes(object, n);
            takeDevice(deviceValue, SampleLevel(objects, Decimal(n)));
            continue;
        }
        for (int32_t t = 0; t < taken.GetCount(); ++t) {
            const HLCxFColorValue& value = object.values.GetAt(taken.GetAt(t));
            HLDataBase* sample = MirrorMeasurement(object, value, static_cast<int32_t>(measurements.size()));
            measurements.push_back(value.values);
            takeDevice(deviceValue, sample);
        }
    }

    // One device type for all samples, or no device matrix: columns of another type or
    // samples without device values would put wrong numbers beside the measurements.
    HLColorType deviceType = device;
    for (const HLVector& v : devices)
        if (deviceType == 0 && v.GetDim() > 0)
            deviceType = v.GetColorType();
    bool deviceUsable = devicesComplete && !devices.empty() && deviceType != 0;
    for (const HLVector& v : devices)
        deviceUsable = deviceUsable && v.GetColorType() == deviceType && v.GetDim() == HLColorTypeChannels(deviceType);
    if (!devices.empty() && !deviceUsable)
        HLDebugPrintf(0, "CxFReader: Not every sample has device values of one colour type; no device data taken");

    if (!measurements.empty())
        data_.Add(MatrixOf(measurements, measured));
    if (deviceUsable)
        data_.Add(MatrixOf(devices, deviceType));
}

void HLCxFReader::BuildSpotInkMatrices(const HLString& type, HLColorType measured)
{
    using namespace HLCxFSelectionLocal;
    std::vector<HLVector> measurements;
    std::vector<HLString> channels;
    std::vector<std::unordered_map<int32_t, double>> tints;
    std::unordered_map<int32_t, double> black;
    auto channel = [&](const HLString& name) -> std::unordered_map<int32_t, double>& {
        for (size_t j = 0; j < channels.size(); ++j)
            if (channels[j] == name)
                return tints[j];
        channels.push_back(name);
        tints.emplace_back();
        return tints.back();
    };
    HLDataBase* spot = mirror_.FindSubDataBase(".CxF/SpotInk");
    for (const HLCxFObject& object : objects_) {
        HLArray<int32_t> taken = HLCxFSelectValues(object.values, type, measured);
        HLString o = AttributeOf(object.attributes, "Id");
        for (int32_t t = 0; t < taken.GetCount(); ++t) {
            const HLCxFColorValue& value = object.values.GetAt(taken.GetAt(t));
            int32_t n = static_cast<int32_t>(measurements.size());
            MirrorMeasurement(object, value, n);
            measurements.push_back(value.values);
            if (!spot)
                continue;
            HLString a = AttributeOf(value.attributes, "Name");
            // The characterisation's keys carry "_" for "/", so the look-up keys do as well.
            HLString objectKey = HLCxFKeyPart(o);
            HLString k = a.IsEmpty() ? objectKey : objectKey + " (" + HLCxFKeyPart(a) + ")";
            for (int32_t i = 0; i < spot->GetCount(); ++i) {
                HLDataBase* ink = spot->GetSubDataBaseAt(i);
                if (!ink)
                    continue;
                HLString match;
                if (!k.IsEmpty() && ink->FindSubDataBase(k)) {
                    match = k;
                } else if (a.IsEmpty() || objectKey.IsEmpty() || !ink->FindSubDataBase(objectKey)) {
                    if (!o.IsEmpty() && !a.IsEmpty())
                        HLDebugPrintf(0, "CxFReader: Could not find spot ink characterisation for object id \"%s\" and color value name \"%s\"",
                                      o.GetCString(), a.GetCString());
                    else if (o.IsEmpty())
                        HLDebugPrintf(0, "CxFReader Error: Could neither find id nor name attribute for object (Invalid CxF?)");
                    else
                        HLDebugPrintf(0, "CxFReader: Could not find spot ink characterisation for object id \"%s\"", o.GetCString());
                    continue;
                } else {
                    HLDebugPrintf(0, "CxFReader: Could not find exact match for object id \"%s\" and color value name \"%s\"; using best next match in object id \"%s\" (This might be rather spotty)",
                                  o.GetCString(), a.GetCString(), o.GetCString());
                    match = objectKey;
                }
                HLDataBase* entry = ink->FindSubDataBase(match);
                HLString q = ink->GetString("Attributes/Name");
                HLString background = entry->GetString("Background");
                double tint = entry->GetDouble("TintLevel", 0);
                if (background == "Process_Black")
                    black[n] = 100;
                else if (background != "Substrate")
                    channel(background)[n] = 100;
                channel(q)[n] = tint;
                break;
            }
        }
    }
    channel("Black") = black;

    HLMatrix tintMatrix(static_cast<int32_t>(channels.size()), static_cast<int32_t>(measurements.size()),
                        HLNColorTypeForChannels(static_cast<int32_t>(channels.size())));
    tintMatrix.Fill(0);
    HLDataBase* spotIds = mirror_.GetSubDataBase("SPOT_ID", true);
    for (size_t j = 0; j < channels.size(); ++j) {
        if (!measurements.empty())
            AppendEntry(spotIds, Decimal(static_cast<int32_t>(j) + 1), channels[j]);
        for (const auto& [sample, tint] : tints[j])
            tintMatrix.GetRef(static_cast<int32_t>(j), sample) = tint;
    }
    data_.Add(MatrixOf(measurements, measured));
    data_.Add(tintMatrix);
}

void HLCxFReader::BuildCurrentColorSpec(const HLString& type)
{
    using namespace HLCxFSelectionLocal;
    HLDataBase* specs = mirror_.FindSubDataBase(".CxF/ColorSpec");
    if (!specs)
        return;
    HLObjectPtr<HLDataBase> current(new HLDataBase(), true);
    std::unordered_map<std::string, bool> removed;
    bool keywordsSet = false;
    for (int32_t p = 0; p < typeDictionary_.GetCount(); ++p) {
        if (typeDictionary_.GetValueAt(p) != type)
            continue;
        const HLString& id = typeDictionary_.GetKeyAt(p);
        HLDataBase* q = nullptr;
        for (int32_t i = 0; i < specs->GetCount() && !q; ++i) {
            HLDataBase* candidate = specs->GetSubDataBaseAt(i);
            if (candidate && specs->GetKeyAt(i) != "Current" && candidate->Contains("Id") && candidate->GetString("Id") == id)
                q = candidate;
        }
        if (!q)
            continue;
        if (!keywordsSet) {
            keywordsSet = true;
            SetChartKeywordsOf(q);
        }
        if (q->Contains("TristimulusSpec") && q->Contains("TristimulusSpec/Illuminant") &&
            q->Contains("TristimulusSpec/Observer") && q->Contains("TristimulusSpec/Method")) {
            for (const char* key : {"TristimulusSpec/Illuminant", "TristimulusSpec/Observer", "TristimulusSpec/Method"})
                current->SetString(key, q->GetString(key));
        }
        if (q->Contains("MeasurementSpec/MeasurementType"))
            current->SetString("MeasurementSpec/MeasurementType", q->GetString("MeasurementSpec/MeasurementType"));
        if (HLDataBase* device = q->FindSubDataBase("MeasurementSpec/Device")) {
            for (int32_t i = 0; i < device->GetCount(); ++i) {
                HLString v = device->GetKeyAt(i);
                std::string vk(v.GetCString());
                if (!current->Contains("MeasurementSpec/Device/" + v) && !removed.count(vk)) {
                    current->SetString("MeasurementSpec/Device/" + v, device->GetValueAt(i));
                } else if (HLDataBase* have = current->FindSubDataBase("MeasurementSpec/Device")) {
                    // Entries the specifications do not share describe no common device.
                    for (int32_t h = have->GetCount() - 1; h >= 0; --h) {
                        HLString key = have->GetKeyAt(h);
                        if (!device->Contains(key)) {
                            removed[std::string(key.GetCString())] = true;
                            have->RemoveAt(h);
                        }
                    }
                }
            }
        }
        if (q->FindSubDataBase("MeasurementSpec/GeometryChoice") && !current->FindSubDataBase("MeasurementSpec/GeometryChoice")) {
            if (q->Contains("MeasurementSpec/GeometryChoice/UnknownGeometry")) {
                current->SetString("MeasurementSpec/GeometryChoice/SingleAngle/SingleAngleConfiguration", "Annular");
                current->SetString("MeasurementSpec/GeometryChoice/SingleAngle/MeasurementAngle", "0.0");
                current->SetString("MeasurementSpec/GeometryChoice/SingleAngle/IlluminationAngle", "45");
            } else {
                current->GetSubDataBase("MeasurementSpec/GeometryChoice", true)
                    ->Merge(q->FindSubDataBase("MeasurementSpec/GeometryChoice"), false, false);
            }
        }
    }
    specs->SetSubDataBase("Current", current.Get(), false);
}
