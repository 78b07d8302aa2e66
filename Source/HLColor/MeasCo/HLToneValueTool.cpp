#include "HLColor/MeasCo/HLToneValueTool.h"

#include <algorithm>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLColor/MeasCo/HLRedundancyTool.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLTrafo.h"

namespace HLToneValueToolLocal {

using HLColorTypes::kLab;

// A ramp step is printed on the chart when some patch lies this close to it.
constexpr double kRampStepDistance = 0.1;
// Tone-value increases, percent, that lie this far apart count as different.
constexpr double kIncreaseTolerance = 0.01;
// Entries of the fitted tone curves, and the slopes their tables keep.
constexpr int32_t kCurveEntries = 256;
constexpr double kMinSlope = 0.01;
constexpr double kMaxSlope = 100;
// Sample models: scattered interpolation, the same keeping spectra, and the model of choice.
constexpr int32_t kScatteredModel = 1;
constexpr int32_t kSpectralScatteredModel = 1025;
constexpr int32_t kChosenModel = 0;
// The grey-balance calculator's flags: the three-colour grey and the black curve.
constexpr int32_t kGrayBalanceFlags = 7;
// The ISO 20654 tone value of the colour-difference methods.
constexpr int32_t kISO20654Method = 33;

// The handlers the tool needs; UndefProc until the colour utilities have connected them.
const MeasCoRepairHandlers& Repairs()
{
    const MeasCoRepairHandlers& repairs = HLGetMeasCoRepairs();
    if (!repairs.correctChannelRamps || !repairs.channelToneCurves || !repairs.grayBalanceCurves ||
        !repairs.profileIntentToPCS)
        HLRaise(UndefProc, nullptr, MeasCoToneValue::kSource, 50);
    return repairs;
}

// The single-channel ramps of a chart: per channel the nominal tone values and increases.
struct ToneRamps
{
    HLArray<HLVector> nominal;
    HLArray<HLVector> increases;

    bool Has(int32_t channel) const { return channel < nominal.GetCount() && nominal[channel].GetDim() > 0; }
    bool Any() const
    {
        for (int32_t i = 0, n = nominal.GetCount(); i < n; ++i)
            if (Has(i))
                return true;
        return false;
    }
};

ToneRamps FindRamps(const HLMatrix& dcs, const HLMatrix& cie)
{
    ToneRamps ramps;
    Repairs().channelToneCurves(dcs, cie, ramps.nominal, ramps.increases);
    return ramps;
}

void FitToneCurve(HLCurveLinearization& curve, const HLVector& nominal, const HLVector& increases)
{
    curve.Fit(nominal * 0.01, (nominal + increases) * 0.01, 0, kCurveEntries);
}

// A curve set of the device type holding the ramps' tone curves (nominal to printed tone value).
// Only the chart's own channels get one: the tone curves measure RGB and CMY charts in CMYK and
// report a black from the neutral patches that such a chart has no channel for. Channels without
// a ramp keep the identity.
HLObjectPtr<HLColorLinearization> ToneCurves(const HLMatrix& dcs, const ToneRamps& ramps)
{
    HLObjectPtr<HLColorLinearization> set(new HLColorLinearization(dcs.GetColorType()), true);
    if (set->GetChannelCount() != dcs.GetHeight())
        set->SetChannelCount(dcs.GetHeight());
    for (int32_t i = 0, n = set->GetChannelCount(); i < n; ++i)
        if (ramps.Has(i))
            FitToneCurve(set->GetCurve(i), ramps.nominal[i], ramps.increases[i]);
    HLColorLinearization::LimitSlope(set.Get(), kMinSlope, kMaxSlope);
    return set;
}

// The device values that print a tone value on the chart's press.
HLObjectPtr<HLColorLinearization> InverseToneCurves(const HLMatrix& dcs, const ToneRamps& ramps)
{
    HLObjectPtr<HLColorLinearization> set = ToneCurves(dcs, ramps);
    set->Invert();
    return set;
}

HLObjectPtr<HLTrafo> MakeModel(const HLMatrix& dcs, const HLMatrix& cie, int32_t control)
{
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(dcs, cie, control, 0, nullptr), true);
    if (!model.IsValid())
        HLRaise(PtrInvalid, nullptr, MeasCoToneValue::kSource, 100);
    return model;
}

// Booleans of the parameter text: a non-zero number, "true" or "yes".
bool ReadBool(const HLDataBase& db, const HLString& path, bool def)
{
    return db.Contains(path) ? db.GetString(path).ToBool() : def;
}

HLVector ReadVector(const HLDataBase& db, const HLString& path)
{
    HLVector v;
    v.FromString(db.GetString(path));
    return v;
}

HLString ChannelKey(int32_t channel, const char* key)
{
    HLString path;
    path.Format("%d/%s", channel, key);
    return path;
}

bool IncreasesDiffer(const HLVector& measured, const HLVector& target, bool atTolerance)
{
    if (measured.GetDim() != target.GetDim())
        return true;
    const double d = measured.Distance(target);
    return atTolerance ? d >= kIncreaseTolerance : d > kIncreaseTolerance;
}

void AppendColumn(HLMatrix& m, const HLVector& v)
{
    HLMatrix grown(m.GetHeight(), m.GetWidth() + 1, m.GetColorType());
    grown.SetSubMatrix(0, 0, m);
    grown.SetCol(m.GetWidth(), v);
    m = grown;
}

// Gives the patches the colours they print at the device values where the press reaches the
// wanted tone values, in two passes: the second fits the model and the press's curves again to
// the first pass's colours. measured holds the inverse curves of the first pass; the rows of
// dcs where keep is set pass into the target as they are.
HLMatrix CorrectTowards(const HLMatrix& dcs, HLTrafo* firstModel, HLObjectPtr<HLColorLinearization> measured,
                        HLColorLinearization* wanted, const HLArray<bool>& keep, int32_t control,
                        HLSubProgress& sub)
{
    const HLMatrix wantedDcs = wanted->DoTrafoMatrix(dcs, nullptr);
    HLObjectPtr<HLTrafo> model(firstModel, false);
    HLMatrix cie;
    for (const double end : {0.5, 0.95}) {
        if (cie.GetWidth() > 0) {
            model = MakeModel(dcs, cie, control);
            measured = InverseToneCurves(dcs, FindRamps(dcs, cie));
        }
        HLMatrix target = measured->DoTrafoMatrix(wantedDcs, nullptr);
        for (int32_t c = 0, h = std::min(keep.GetCount(), target.GetHeight()); c < h; ++c)
            if (keep[c])
                target.SetRow(c, dcs.GetRow(c));
        sub.NextRange(end);
        cie = model->DoTrafoMatrix(target, &sub);
    }
    return cie;
}

// Mode 0: the tone-value curves of the reference profile.
HLMatrix CorrectToProfile(const HLMatrix& dcs, const HLMatrix& measuredCie, const HLString& path,
                          HLSubProgress& sub)
{
    const HLMatrix cie = HLColorConvertMatrix(kLab, measuredCie);
    HLObjectPtr<HLTrafo> model = MakeModel(dcs, cie, kScatteredModel);
    HLObjectPtr<HLColorLinearization> measured = InverseToneCurves(dcs, FindRamps(dcs, cie));
    HLColorType deviceType = 0;
    HLObjectPtr<HLTrafo> profile(
        Repairs().profileIntentToPCS(HLFileSpec(path), HLRenderingIntents::kAbsoluteColorimetric, deviceType), true);
    if (!profile.IsValid())
        HLRaise(PtrInvalid, nullptr, MeasCoToneValue::kSource, 200);
    HLMatrix refDcs = HLCalcColorLinearization::MakeChart(deviceType, 0);
    const HLMatrix refCie = profile->DoTrafoMatrix(refDcs, nullptr);
    if (refDcs.GetColorType() == HLColorTypes::kRGB)
        refDcs = HLColorConvertMatrix(HLColorTypes::kCMY, refDcs);
    HLObjectPtr<HLColorLinearization> reference = ToneCurves(refDcs, FindRamps(refDcs, refCie));
    return CorrectTowards(dcs, model.Get(), measured, reference.Get(), HLArray<bool>(), kScatteredModel, sub);
}

// Mode 2: the targets of the parameter text. Channels without an active entry keep their device
// values, so their tone values stay as printed. The ramp of an active channel whose measured
// increases differ from its targets is completed with the target steps the chart lacks; their
// colours come from the model, and spectra of a spectral chart from a model of its spectra.
HLMatrix CorrectToTargets(HLMatrix& dcs, HLMatrix cie, HLMatrix& cieIn, const HLString& params, bool alwaysUseXYZ,
                          HLSubProgress& sub)
{
    HLDataBase p;
    p.FromText(params);
    if (alwaysUseXYZ || !HLIsSpectralColorType(cie.GetColorType()))
        cie = HLColorConvertMatrix(kLab, cie);
    HLObjectPtr<HLTrafo> model = MakeModel(dcs, cie, kSpectralScatteredModel);
    const ToneRamps ramps = FindRamps(dcs, cie);
    HLObjectPtr<HLColorLinearization> measured = InverseToneCurves(dcs, ramps);
    HLObjectPtr<HLColorLinearization> wanted(new HLColorLinearization(dcs.GetColorType()), true);
    const int32_t channels = dcs.GetHeight();
    if (wanted->GetChannelCount() != channels)
        wanted->SetChannelCount(channels);
    HLArray<bool> keep(channels);
    HLObjectPtr<HLTrafo> spectra;
    const bool spectral = HLIsSpectralColorType(cieIn.GetColorType());
    for (int32_t i = 0; i < channels; ++i) {
        keep[i] = !ReadBool(p, ChannelKey(i, "Act"), false);
        if (keep[i])
            continue;
        const HLVector tv = ReadVector(p, ChannelKey(i, "TV"));
        const HLVector tvi = ReadVector(p, ChannelKey(i, "TVI"));
        FitToneCurve(wanted->GetCurve(i), tv, tvi);
        if (!IncreasesDiffer(ramps.Has(i) ? ramps.increases[i] : HLVector(), tvi, false))
            continue;
        for (int32_t k = 0; k < tv.GetDim(); ++k) {
            HLVector d = HLWhiteOfType(dcs.GetColorType());
            d[i] = tv.At(k);
            double distance = 0;
            FindNearestColumn(dcs, d, &distance);
            if (distance <= kRampStepDistance)
                continue;
            if (spectral && !spectra.IsValid() && cieIn.GetWidth() == dcs.GetWidth())
                spectra = MakeModel(dcs, cieIn, kSpectralScatteredModel);
            if (spectra.IsValid())
                AppendColumn(cieIn, spectra->DoTrafo(d));
            AppendColumn(dcs, d);
        }
    }
    HLColorLinearization::LimitSlope(wanted.Get(), kMinSlope, kMaxSlope);
    return CorrectTowards(dcs, model.Get(), measured, wanted.Get(), keep, kSpectralScatteredModel, sub);
}

// Modes 1, 3 and 4: curves computed on the chart's own model.
HLMatrix CorrectByCurves(const HLMatrix& dcs, const HLMatrix& measuredCie, int32_t mode, HLSubProgress& sub)
{
    HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(dcs.GetColorType()), true);
    const HLMatrix cie = HLColorConvertMatrix(kLab, measuredCie);
    HLObjectPtr<HLTrafo> model = MakeModel(dcs, cie, kChosenModel);
    if (mode == MeasCoToneValue::kISO20654) {
        HLCalcColorLinearization linearization(dcs, cie);
        linearization.SetDeltaEMethod(kISO20654Method);
        linearization.Calculate(curves.Get());
    } else {
        // The tool's "G7" is curve type 1 (TR 015 with the G7 aim), not the profiler's G7 of
        // type 0; "TR015" is type 2.
        Repairs().grayBalanceCurves(model.Get(), mode == MeasCoToneValue::kG7 ? 1 : 2, kGrayBalanceFlags,
                                    curves.Get());
    }
    return model->DoTrafoMatrix(curves->DoTrafoMatrix(dcs, nullptr), &sub);
}

}  // namespace HLToneValueToolLocal

void MeasCoToneValue::SetOption(const HLString& key, const HLString& value)
{
    if (key == "ToneValueMode") {
        static const char* const kModes[] = {"Profile", "G7", "Manual", "TR015", "ISO20654"};
        const auto* found = std::find_if(std::begin(kModes), std::end(kModes),
                                         [&](const char* word) { return value == word; });
        // The engine interface's default "0" names no mode either.
        if (found == std::end(kModes))
            HLRaise(ArgErr, nullptr, kSource, 330);
        mode_ = static_cast<int32_t>(found - std::begin(kModes));
    } else if (key == "ToneValueProfile" || key == "ToneValueParams") {
        params_ = value;
    } else if (key == "TVAlwaysUseXYZ") {
        alwaysUseXYZ_ = value.ToBool();
    } else {
        RaiseUnknownOption(340);
    }
}

bool MeasCoToneValue::CanApply(const MeasCoData& data) const
{
    const int32_t n = data.Count();
    if (n != 1 && data.SelectedCount() != 1)
        return false;
    const int32_t entry = data.NoneSelected() ? 0 : data.NextSelected(-1);
    return entry >= 0 && entry < n && CanProcess(data.GetChart(entry));
}

bool MeasCoToneValue::CanProcess(const HLColorChart& chart) const
{
    using namespace HLToneValueToolLocal;
    const HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    const HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    if (dcs.GetWidth() < 1 || cie.GetWidth() < 1 || dcs.GetColorType() == HLColorTypes::kRGB)
        return false;
    return FindRamps(dcs, cie).Any();
}

bool MeasCoToneValue::NeedsManualCorrection(const HLString& params, const HLColorChart& chart)
{
    using namespace HLToneValueToolLocal;
    MeasCoRemove redundancies;
    const HLColorChart work =
        redundancies.CanProcess(chart) ? redundancies.ProcessChart(chart, nullptr, nullptr) : HLColorChart(chart);
    const HLMatrix dcs = work.GetData(HLColorTypes::kDeviceClass);
    HLMatrix cie = work.GetData(HLColorTypes::kCIEClass);
    if (dcs.GetWidth() < 1 || dcs.GetWidth() != cie.GetWidth())
        return false;
    HLDataBase p;
    p.FromText(params);
    if (ReadBool(p, "TVAlwaysUseXYZ", true))
        cie = HLColorConvertMatrix(HLColorTypes::kXYZ, cie);
    const ToneRamps ramps = FindRamps(dcs, cie);
    // Only the chart's own channels: ProcessChart corrects no other.
    for (int32_t i = 0, n = std::min(ramps.nominal.GetCount(), dcs.GetHeight()); i < n; ++i)
        if (ramps.Has(i) && ReadBool(p, ChannelKey(i, "Act"), false) &&
            IncreasesDiffer(ramps.increases[i], ReadVector(p, ChannelKey(i, "TVI")), true))
            return true;
    return false;
}

HLColorChart MeasCoToneValue::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress* progress)
{
    using namespace HLToneValueToolLocal;
    HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    HLSubProgress sub(progress, 0, 1);
    HLString name = chart.GetFileSpec().GetBaseName();
    if (mode_ != kManual || NeedsManualCorrection(params_, chart)) {
        const bool rgb = dcs.GetColorType() == HLColorTypes::kRGB;
        HLMatrix cieIn = cie;
        if (rgb)
            dcs = HLColorConvertMatrix(HLColorTypes::kCMY, dcs);
        cie = Repairs().correctChannelRamps(dcs, cie);
        switch (mode_) {
        case kProfile:
            cie = CorrectToProfile(dcs, cie, params_, sub);
            name += "-TVI";
            break;
        case kManual:
            cie = CorrectToTargets(dcs, cie, cieIn, params_, alwaysUseXYZ_, sub);
            name += "-TVI";
            break;
        case kG7:
        case kTR015:
            cie = CorrectByCurves(dcs, cie, mode_, sub);
            name += "-G7";
            break;
        case kISO20654:
            cie = CorrectByCurves(dcs, cie, mode_, sub);
            name += "-ISO20654";
            break;
        default:
            break;
        }
        name += ".txt";
        if (rgb)
            dcs = HLColorConvertMatrix(HLColorTypes::kRGB, dcs);
        sub.NextRange(1);
        if (HLIsSpectralColorType(cieIn.GetColorType()) && !HLIsSpectralColorType(cie.GetColorType()) &&
            cieIn.GetWidth() == cie.GetWidth())
            cie = HLAdjustSpectraToColors(cieIn, cie, &sub);
    }
    // Nothing shows the closing move without a progress.
    if (progress)
        sub.SetProgressTimed(1, 500);
    HLColorChart result(chart);
    result.AddData(dcs, true);
    result.AddData(cie, true);
    result.SetFileSpec(HLFileSpec(name));
    return result;
}
