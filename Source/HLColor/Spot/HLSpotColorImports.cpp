// Spot colours from measurement charts (multi-channel charts, named tint ramps, CxF spot inks,
// named colour lists) and a library back into a chart.
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/Spot/HLSpotColorsLib.h"
#include "HLColor/Spot/HLSpotColorsMgr.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"

namespace HLSpotColorImportsLocal {

constexpr double kSolid = 100.0;
constexpr int32_t kProcessChannels = 4;

HLString SampleName(const HLColorChart& chart, int32_t sample)
{
    return chart.GetSampleValue(kHLSampleName, sample).Unquote();
}

// A sample's colour for a solid: spectra stay, everything else becomes Lab.
HLVector SolidOf(const HLMatrix& cie, int32_t sample)
{
    const HLVector color = cie.GetCol(sample);
    return HLIsSpectralColorType(color.GetColorType()) ? color : HLColorConvert(HLColorTypes::kLab, color);
}

void SetColorAtTone(HLSpotColor& color, double tone, const HLVector& value)
{
    HLSpotColorMeasurement& set = color.GetMeasurement(-1);
    set.SetColorAt(set.FindOrInsertTone(tone), value, false);
}

// The measurement of the CxF spot ink that a sample's id names: the raw id, the id as the reader
// keys it ("/" made "_", possibly with the spectrum's name after it), or the ObjectRef.
HLDataBase* InkMeasurement(HLDataBase* ink, const HLString& id)
{
    if (id.IsEmpty())
        return nullptr;
    if (HLDataBase* m = ink->FindSubDataBase(id))
        return m;
    if (HLDataBase* m = ink->FindSubDataBase(id.ReplaceChar('/', '_')))
        return m;
    for (int32_t i = 0; i < ink->GetCount(); ++i) {
        HLDataBase* m = ink->GetSubDataBaseAt(i);
        if (m && m->GetString("Attributes/ObjectRef") == id)
            return m;
    }
    return nullptr;
}

// The device value as the library's colours keep one read as given: used without conversion.
void StoreDeviceValue(HLSpotColor& color, const HLString& name, const HLVector& device)
{
    color.SetDstValueVector(device);
    color.SetOptimizedDstValueVector(device);
    color.SetLoadedDstValue(color.GetDstValue());
    color.SetLoadedName(name);
    color.SetActiveChannels(-1);
    color.SetConversion(4);
}

}  // namespace HLSpotColorImportsLocal

HLFileSpec HLSpotChartReferenceProfile(const HLColorChart& chart)
{
    HLString name = chart.GetKeyword("REFERENCE_PROFILE");
    if (HLFileSpec(name).GetExtension() != "icc")
        name += ".icc";
    HLFileInfoList profiles;
    HLProfileListMgr::GetInstance()->GetProfiles(&profiles, HLICCSig("prtr"), 0, 0, 0, 0, 0, 0, -1, nullptr);
    const int32_t index = profiles.IndexOfFileName(name);
    return index >= 0 ? HLFileSpec(profiles.GetAt(index)) : HLFileSpec();
}

void HLSpotColorsLib::ImportChart(const HLString& baseName, const HLColorChart& chart, int32_t* count,
                                  bool withDevice, int32_t mode)
{
    using namespace HLSpotColorImportsLocal;
    using namespace HLColorTypes;
    const HLMatrix device = chart.GetData(kDeviceClass);
    const HLMatrix cie = chart.GetData(kCIEClass);
    HLDataBase* keywords = chart.GetKeywords();
    HLDataBase* spotInks = keywords ? keywords->FindSubDataBase(".CxF/SpotInk") : nullptr;
    const HLColorType deviceType = device.GetColorType();
    if (mode == -1) {
        if (HLIsMultiColorType(deviceType) && deviceType != HLColorTypeForChannels(1) &&
            deviceType != HLColorTypeForChannels(2) && cie.GetWidth() == device.GetWidth())
            mode = 0;
        else if ((deviceType == HLColorTypeForChannels(1) || deviceType == kGray) && cie.GetWidth() == device.GetWidth())
            mode = 1;
        else if (cie.GetWidth() > 0 && spotInks)
            mode = 2;
        else
            mode = 3;
    }
    if (mode == 2 && !spotInks)
        mode = 3;
    if (mode < 0 || mode > 3)
        HLRaise(ArgErr, nullptr, kHLSpotColorSource, 2219);
    auto counted = [count] {
        if (count)
            ++*count;
    };

    if (mode == 0) {
        for (int32_t c = kProcessChannels; c < device.GetHeight(); ++c) {
            HLSpotColor color;
            color.SetName(chart.GetKeyword(HLString().Format("SPOT_ID %d", static_cast<int>(c - kProcessChannels)),
                                           HLGetChannelInfoName(keywords, c))
                              .Unquote());
            const HLArray<int32_t> ramp = HLFindChannelRamp(device, c, true);
            for (int32_t k = 0; k < ramp.GetCount(); ++k) {
                const int32_t sample = ramp.GetAt(k);
                SetColorAtTone(color, device.Get(c, sample), cie.GetCol(sample));
            }
            color.FindOrInsertTone(kSolid, -1);
            AddColor(color);
            modified_ = true;
            counted();
        }
        return;
    }
    if (mode == 1) {
        HLSpotColor color;
        HLString current;
        auto finish = [&] {
            if (current.IsEmpty())
                return;
            color.FindOrInsertTone(kSolid, -1);
            AddColor(color);
            counted();
        };
        for (int32_t i = 0; i < cie.GetWidth(); ++i) {
            const HLString name = chart.GetSampleValue(kHLSampleName, i, "SpotColor").Unquote();
            if (name != current) {
                finish();
                color = HLSpotColor();
                current = name;
                color.SetName(name);
            }
            SetColorAtTone(color, device.Get(0, i), cie.GetCol(i));
        }
        finish();
        return;
    }
    if (mode == 2) {
        for (int32_t e = 0; e < spotInks->GetCount(); ++e) {
            HLDataBase* ink = spotInks->GetSubDataBaseAt(e);
            if (!ink)
                continue;
            HLSpotColor color;
            color.SetName(ink->GetString("Attributes/Name").Unquote());
            color.SetBackgroundName("Substrate", -1);
            const int32_t substrate = color.GetCurrentMeasurement() < 0 ? 0 : color.GetCurrentMeasurement();
            for (int32_t j = 0; j < cie.GetWidth(); ++j) {
                HLDataBase* m = InkMeasurement(ink, chart.GetSampleValue(kHLSampleID, j));
                if (!m)
                    continue;
                const HLString background = m->GetString("Background");
                const double tint = m->Contains("TintLevel") && !m->GetString("TintLevel").IsEmpty()
                                        ? m->GetString("TintLevel").ToDouble()
                                        : kSolid;
                int32_t set = color.FindMeasurement(background);
                if (set < 0) {
                    color.AddMeasurement();
                    set = color.GetMeasurementCount() - 1;
                    color.SetBackgroundName(background, set);
                }
                HLSpotColorMeasurement& measurement = color.GetMeasurement(set);
                measurement.SetColorAt(measurement.FindOrInsertTone(tint), cie.GetCol(j), false);
            }
            if (color.GetToneCount(substrate) > 0) {
                AddColor(color);
                counted();
            }
        }
        return;
    }
    if (withDevice && device.GetWidth() < cie.GetWidth())
        HLRaise(IndexError, nullptr, kHLSpotColorSource, __LINE__);
    for (int32_t i = 0; i < cie.GetWidth(); ++i) {
        HLString name = SampleName(chart, i);
        if (name.IsEmpty())
            name.Format("%s %d", baseName.GetCString(), static_cast<int>(i));
        SetSolidColor(name, -1, SolidOf(cie, i), false);
        counted();
        if (!withDevice)
            continue;
        const int32_t found = FindColor(name, -1, 0, false);
        if (found >= 0)
            StoreDeviceValue(Resolve(found), name, device.GetCol(i));
        SetRefProfile(HLSpotChartReferenceProfile(chart));
    }
}

void HLSpotColorsLib::ImportChartFile(const HLFileSpec& spec, int32_t* count, bool withDevice)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->ReadFile(spec);
    ImportChart(spec.GetFileName(), *chart, count, withDevice, -1);
}

void HLSpotColorsLib::ToChart(HLColorChart& chart, bool withCIE, bool withDevice)
{
    using namespace HLColorTypes;
    const int32_t n = GetCount();
    if (n <= 0)
        return;
    HLColorType cieType = Resolve(0).GetSolidColor(-1).GetColorType();
    for (int32_t i = 0; i < n; ++i) {
        const HLColorType type = Resolve(i).GetSolidColor(-1).GetColorType();
        if (HLIsCIEColorType(type) && !HLIsSpectralColorType(type)) {
            cieType = type;
            break;
        }
        if (HLIsSpectralColorType(cieType))
            cieType = kLab;
    }
    const HLColorType deviceType = Resolve(0).GetDstValueVector().GetColorType();
    // A side whose colour type has no channels (a library of CIE colours alone has no device
    // values) is left out rather than written as a set of no rows.
    withCIE = withCIE && HLColorTypeChannels(cieType) > 0;
    withDevice = withDevice && HLColorTypeChannels(deviceType) > 0;
    HLMatrix cie(HLColorTypeChannels(cieType), n, cieType);
    HLMatrix device(HLColorTypeChannels(deviceType), n, deviceType);
    for (int32_t i = 0; i < n; ++i) {
        const HLSpotColor color = Resolve(i);
        if (withCIE)
            cie.SetCol(i, HLColorConvert(cieType, color.GetSolidColor(-1)));
        if (withDevice)
            device.SetCol(i, HLColorConvert(deviceType, color.GetDstValueVector()));
        chart.SetSampleValue(kHLSampleName, i, color.GetName().Quote());
    }
    const HLString reference = GetRefProfileSpec().GetBaseName();
    if (!reference.IsEmpty())
        chart.SetKeyword("REFERENCE_PROFILE", reference);
    if (withCIE)
        chart.AddData(cie, true);
    if (withDevice)
        chart.AddData(device, true);
}

void HLSpotColorsMgr::ImportChartToLibrary(const HLString& libraryName, const HLColorChart& chart)
{
    using namespace HLSpotColorImportsLocal;
    HLMutexLock guard(lock_);
    HLSpotColorsLib* lib = FindLibrary(libraryName, false);
    if (!lib) {
        NewLibrary(libraryName, false, true);
        lib = FindLibrary(libraryName, true);
    }
    const HLMatrix device = chart.GetData(HLColorTypes::kDeviceClass);
    const HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    for (int32_t i = 0; i < cie.GetWidth(); ++i) {
        HLString name = SampleName(chart, i);
        if (name.IsEmpty())
            name.Format("%s %d", chart.GetFileSpec().GetFileName().GetCString(), static_cast<int>(i));
        lib->SetSolidColor(name, -1, SolidOf(cie, i), false);
        const int32_t found = lib->FindColor(name, -1, 0, false);
        if (found < 0)
            continue;
        const HLVector value = i < device.GetWidth() ? device.GetCol(i) : lib->GetDeviceValue(found);
        StoreDeviceValue(*lib->GetColor(found), name, value);
        lib->SetModified(true);
    }
    lib->SetRefProfile(HLSpotChartReferenceProfile(chart));
}

void HLSpotColorsMgr::LibraryToChart(const HLString& libraryName, HLColorChart& chart, bool withCIE, bool withDevice)
{
    HLMutexLock guard(lock_);
    if (HLSpotColorsLib* lib = FindLibrary(libraryName, false))
        lib->ToChart(chart, withCIE, withDevice);
}
