#include "HLColor/MeasCo/HLColorContainer.h"

#include <algorithm>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLDateTime.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"

namespace HLColorContainerLocal {

HLString Key(int32_t index)
{
    HLString key;
    key.Format("%d", static_cast<int>(index));
    return key;
}

// A new level appended under the key; the level keeps the only reference.
HLDataBase* AppendLevel(HLDataBase& db, const HLString& key)
{
    HLDataBase* level = new HLDataBase();
    db.InsertAt(db.GetCount(), key, HLString(), level, true);
    return level;
}

// A matrix of the named type with one column per sample level that holds the key; the writer
// puts a matrix's values into the first levels, so a shorter matrix ends where its key does.
HLMatrix ReadMatrix(const HLDataBase* entry, const char* typeKey, const HLDataBase* data, const char* valueKey)
{
    const HLColorType type = HLColorTypeFromName(entry->GetString(typeKey));
    if (!type)
        return HLMatrix();
    int32_t count = 0;
    if (data)
        while (count < data->GetCount() && data->GetSubDataBaseAt(count) &&
               data->GetSubDataBaseAt(count)->Contains(valueKey))
            ++count;
    HLMatrix matrix(HLColorTypeChannels(type), count, type);
    for (int32_t i = 0; i < count; ++i)
        matrix.SetCol(i, HLParseColor(type, data->GetSubDataBaseAt(i)->GetString(valueKey), true));
    return matrix;
}

HLColorContainerEntry ReadEntry(const HLDataBase* entry)
{
    HLColorContainerEntry result;
    if (!entry)
        return result;
    const HLDataBase* data = entry->FindSubDataBase("Data");
    result.device = ReadMatrix(entry, "DCSType", data, "DCS");
    result.measured = ReadMatrix(entry, "CIEType", data, "CIE");
    result.name = entry->GetString("Name");
    result.importDate = entry->GetString("ImportDate");
    if (const HLDataBase* names = entry->FindSubDataBase("ChannelNames"))
        for (int32_t i = 0; i < names->GetCount(); ++i)
            result.channelNames.Add(names->GetValueAt(i));
    return result;
}

int32_t IndexOfName(const HLArray<HLString>& names, const HLString& name)
{
    for (int32_t i = 0; i < names.GetCount(); ++i)
        if (names.GetAt(i) == name)
            return i;
    return -1;
}

}  // namespace HLColorContainerLocal

HLColorContainer::HLColorContainer()
{
    entries_.SetGrowthStep(10000);
}

HLColorContainer::~HLColorContainer() = default;

const HLColorContainerEntry& HLColorContainer::GetEntry(int32_t index) const
{
    if (index < 0 || index >= entries_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 101);
    return entries_.GetAt(index);
}

void HLColorContainer::Add(const HLColorChart& chart, const HLString& name)
{
    HLColorContainerEntry entry;
    entry.device = chart.GetData(HLColorTypes::kDeviceClass);
    entry.measured = chart.GetData(HLColorTypes::kCIEClass);
    entry.channelNames = chart.GetChannelNames();
    entry.name = name;
    entry.importDate = HLDateTime::Now().FormatISO("-", ":");
    entries_.Add(entry);
}

void HLColorContainer::AddFile(const HLFileSpec& spec)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->ReadFile(spec);
    Add(*chart.GetPtr(), spec.GetFileName());
}

void HLColorContainer::Clear()
{
    entries_.RemoveAll();
}

void HLColorContainer::ToDataBase(HLDataBase& db) const
{
    using namespace HLColorContainerLocal;
    db.Clear();
    for (int32_t e = 0; e < entries_.GetCount(); ++e) {
        const HLColorContainerEntry& entry = entries_.GetAt(e);
        HLDataBase* level = AppendLevel(db, Key(e));
        level->SetString("DCSType", HLColorSpaceName(entry.device.GetColorType()));
        level->SetString("CIEType", HLColorSpaceName(entry.measured.GetColorType()));
        level->SetString("Name", entry.name);
        level->SetString("ImportDate", entry.importDate);
        HLDataBase* names = AppendLevel(*level, "ChannelNames");
        for (int32_t i = 0; i < entry.channelNames.GetCount(); ++i)
            names->InsertAt(i, Key(i), entry.channelNames.GetAt(i));
        HLDataBase* data = AppendLevel(*level, "Data");
        const int32_t devices = entry.device.GetWidth(), colors = entry.measured.GetWidth();
        for (int32_t i = 0; i < std::max(devices, colors); ++i) {
            HLDataBase* sample = AppendLevel(*data, Key(i));
            if (i < devices)
                sample->SetString("DCS", HLFormatColor(entry.device.GetCol(i)));
            if (i < colors)
                sample->SetString("CIE", HLFormatColor(entry.measured.GetCol(i)));
        }
    }
}

void HLColorContainer::FromDataBase(const HLDataBase& db)
{
    HLArray<HLColorContainerEntry> entries;
    entries.SetGrowthStep(10000);
    for (int32_t e = 0; e < db.GetCount(); ++e)
        entries.Add(HLColorContainerLocal::ReadEntry(db.GetSubDataBaseAt(e)));
    entries_ = entries;
}

void HLColorContainer::Save(const HLFileSpec& spec) const
{
    HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
    ToDataBase(*db.GetPtr());
    db->WriteFile(spec);
}

void HLColorContainer::Load(const HLFileSpec& spec)
{
    HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
    db->ReadFile(spec);
    FromDataBase(*db.GetPtr());
}

HLColorChart* HLColorContainer::GetChart(int32_t index) const
{
    if (index < 0 || index >= entries_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 184);
    const HLColorContainerEntry& entry = entries_.GetAt(index);
    HLObjectPtr<HLColorChart> chart(new HLColorChart(entry.device, entry.measured, nullptr), true);
    if (entry.channelNames.GetCount() > 0)
        chart->SetChannelInfoFromNames(entry.channelNames);
    chart->AddRef();
    return chart.GetPtr();
}

HLArray<HLString> HLColorContainer::GetAllChannelNames() const
{
    HLArray<HLString> names;
    for (int32_t e = 0; e < entries_.GetCount(); ++e) {
        const HLArray<HLString>& own = entries_.GetAt(e).channelNames;
        for (int32_t i = 0; i < own.GetCount(); ++i)
            if (HLColorContainerLocal::IndexOfName(names, own.GetAt(i)) < 0)
                names.Add(own.GetAt(i));
    }
    return names;
}

HLColorChart* HLColorContainer::MakeChart(const HLArray<HLString>& names, bool measuredOnly) const
{
    using namespace HLColorContainerLocal;
    const int32_t n = names.GetCount();
    HLMatrix device, measured;
    for (int32_t e = 0; e < entries_.GetCount(); ++e) {
        const HLColorContainerEntry& entry = entries_.GetAt(e);
        if (measuredOnly && entry.measured.GetWidth() == 0)
            continue;
        const int32_t channels = entry.device.GetHeight(), samples = entry.device.GetWidth();
        HLArray<int32_t> rows;
        bool any = false;
        for (int32_t c = 0; c < channels; ++c) {
            const int32_t row =
                c < entry.channelNames.GetCount() ? IndexOfName(names, entry.channelNames.GetAt(c)) : -1;
            rows.Add(row);
            any = any || row >= 0;
        }
        if (!any)
            continue;
        // A sample is taken when every ink outside the names is unprinted in it.
        HLArray<int32_t> taken;
        for (int32_t s = 0; s < samples; ++s) {
            bool inside = true;
            for (int32_t c = 0; c < channels && inside; ++c)
                inside = rows.GetAt(c) >= 0 || entry.device.GetUnchecked(c, s) == 0;
            if (inside)
                taken.Add(s);
        }
        HLMatrix ownDevice(n, taken.GetCount(), HLColorTypeForChannels(n));
        ownDevice.Fill(0);
        HLMatrix ownMeasured;
        if (entry.measured.GetWidth() > 0) {
            ownMeasured = HLMatrix(entry.measured.GetHeight(), taken.GetCount(), entry.measured.GetColorType());
            ownMeasured.Fill(0);
        }
        for (int32_t t = 0; t < taken.GetCount(); ++t) {
            const int32_t s = taken.GetAt(t);
            for (int32_t c = 0; c < channels; ++c)
                if (rows.GetAt(c) >= 0)
                    ownDevice.GetRef(rows.GetAt(c), t) = entry.device.GetUnchecked(c, s);
            if (s < entry.measured.GetWidth())
                ownMeasured.SetCol(t, entry.measured.GetCol(s));
        }
        HLAppendColorData(device, measured, ownDevice, ownMeasured);
    }
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    if (device.GetWidth() > 0) {
        HLCheckInkOrder(device, measured);
        chart->AppendData(device);
        if (measured.GetWidth() > 0)
            chart->AppendData(measured);
        chart->SetChannelInfoFromNames(names);
    }
    chart->AddRef();
    return chart.GetPtr();
}
