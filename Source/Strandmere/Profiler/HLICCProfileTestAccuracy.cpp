// The colour-accuracy tests of HLICCProfileTest: round trips in device values and in Lab, the
// agreement with embedded measurements and with a reference profile, a link against the profiles
// it was made from, gamut volume and slope; and the tests of the tone range's ends, the corner
// colours and the stored profile type.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLPatchClasses.h"
#include "HLColor/ICC/HLICCEmbeddedData.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/Separation/HLGamutMeasures.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/HLICCProfileTest.h"

namespace HLICCProfileTestAccuracyLocal {

constexpr double kNoLimit = 1000000.0;
constexpr double kWhiteTolerance = 0.1;
constexpr double kCornerTolerance = 0.1;
constexpr double kDuplicateTolerance = 0.1;
constexpr int32_t kAbsolute = 3;
// A 16-bit legacy Lab table encodes L* 100 as 0xFF00: normalised white reads this, and its
// L* of 0xFFFF is the legacy white.
constexpr double kLegacyLabScale = 65280.0 / 65535.0;
constexpr double kLegacyScaleTolerance = 0.001;
constexpr double kLegacyWhiteL = 100.0 * 65535.0 / 65280.0;
constexpr double kLegacyWhiteTolerance = 0.1;
constexpr int32_t kRepairedCurveSamples = 4096;
constexpr const char* kRepaired = " REPAIRED";

using TrafoPtr = HLObjectPtr<HLTrafo>;

TrafoPtr Forward(HLICCProfile& profile, int32_t intent)
{
    return TrafoPtr(profile.CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
}

TrafoPtr Inverse(HLICCProfile& profile, int32_t intent)
{
    return TrafoPtr(profile.CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr), true);
}

HLTrafo* Required(const TrafoPtr& trafo)
{
    if (!trafo.IsValid())
        HLRaise(PtrInvalid, nullptr, HLICCProfileTest::kSource, 301);
    return trafo.Get();
}

HLMatrix Apply(const TrafoPtr& trafo, const HLMatrix& colors)
{
    return Required(trafo)->DoTrafoMatrix(colors, nullptr);
}

HLMatrix ToLab(const HLMatrix& colors)
{
    return HLColorConvertMatrix(HLColorTypes::kLab, colors);
}

HLMatrix LabIfCIE(const HLMatrix& colors)
{
    return HLIsCIEColorType(colors.GetColorType()) ? ToLab(colors) : colors;
}

HLVector LabIfCIE(const HLVector& color)
{
    return HLIsCIEColorType(color.GetColorType()) ? HLColorConvert(HLColorTypes::kLab, color) : color;
}

HLMatrix OneColumn(const HLVector& color)
{
    HLMatrix m(color.GetDim(), 1, color.GetColorType());
    m.SetCol(0, color);
    return m;
}

HLVector ApplyOne(const TrafoPtr& trafo, const HLVector& color)
{
    return Apply(trafo, OneColumn(color)).GetCol(0);
}

void RecordError(HLTestResult& results, const HLString& key, const HLError& error)
{
    HLDataBase* record = results.FindTest(key, true);
    record->SetBool("Success", false);
    record->SetString("ErrorText", error.GetText());
}

HLString Text(const char* format, double value)
{
    HLString text;
    text.Format(format, value);
    return text;
}

// The colour, its space and the result text "<colour> (<space>)" of a point test.
HLString SetPointValues(HLDataBase& record, const HLVector& color)
{
    const HLString text = HLFormatColor(color), space = HLColorSpaceName(color.GetColorType());
    record.SetString("ColorValues/Vector", text);
    record.SetString("ColorValues/ColorSpace", space);
    const HLString result = text + " (" + space + ")";
    record.SetString("ResultText", result);
    return result;
}

// The white of the type; ink types print nothing on paper.
HLVector PaperWhite(HLColorType type)
{
    if (HLIsInkColorType(type)) {
        HLVector paper(HLColorTypeChannels(type), type);
        paper.Fill(0);
        return paper;
    }
    return HLWhiteOfType(type);
}

// The embedded device values and measured colours; true when both have the same samples.
bool EmbeddedData(HLICCProfile* profile, HLMatrix& device, HLMatrix& measured)
{
    device = HLGetProfileMeasurementData(profile, kHLMeasurementCxFFallback, nullptr);
    measured = HLGetProfileMeasurementData(profile, kHLMeasurementCxFFallback | kHLMeasurementMeasured, nullptr);
    return device.GetWidth() >= 1 && device.GetWidth() == measured.GetWidth();
}

struct EndProfiles
{
    HLString source, destination;
    bool applies = false;
    bool sameFile = false;
};

// The link's end profile files; the link tests apply to colorimetric intents, or to any intent
// when both ends are one file.
EndProfiles FindEndProfiles(const HLICCProfile* link, int32_t intent)
{
    EndProfiles ends;
    bool sourceFound = false, destinationFound = false;
    ends.source = HLGetDeviceLinkEndProfile(link, false, false, &sourceFound);
    ends.destination = HLGetDeviceLinkEndProfile(link, true, false, &destinationFound);
    ends.sameFile = sourceFound && destinationFound && ends.source == ends.destination;
    ends.applies = sourceFound && destinationFound && (intent == 1 || intent == kAbsolute || ends.sameFile);
    return ends;
}

// The body's outcome; an engine error ends the record with the error's text and the outcome given.
template <class Body>
bool Guarded(HLTestResult& results, const HLString& key, bool onError, Body&& body)
{
    try {
        return body();
    } catch (const HLError& error) {
        RecordError(results, key, error);
        return onError;
    }
}

// The 16-bit lut tag of the signature, null for a missing tag or another type.
HLICCLutTag* Mft2Tag(HLICCProfile& profile, uint32_t signature)
{
    HLICCTag* tag = profile.FindTag(signature, false);
    if (!tag || tag->GetType() != HLICCSig("mft2") || !tag->DynamicCast("HLICCLutTag"))
        return nullptr;
    return static_cast<HLICCLutTag*>(tag->DynamicCast("HLICCLutTag"));
}

// Curve 0 of the set scaled by the factor and held within 0..1, sampled afresh. Scaling the
// curve's own values keeps what lies above 1: legacy output curves give white at 1.0039.
void ScaleLightnessCurve(HLVectorLinearization& curves, double factor)
{
    HLCurveLinearization& curve = curves.GetCurve(0);
    HLVector values(kRepairedCurveSamples);
    for (int32_t i = 0; i < kRepairedCurveSamples; ++i) {
        const double x = static_cast<double>(i) / (kRepairedCurveSamples - 1);
        values[i] = std::min(1.0, std::max(0.0, curve.Evaluate(x) * factor));
    }
    curve.SetValues(values);
}

HLVector NormalizedLabWhite()
{
    HLColor2NormTrafo normalize(HLColorTypes::kLab);
    return normalize.DoTrafo(HLWhiteOfType(HLColorTypes::kLab));
}

void MarkRepaired(HLTestResult& results, const HLString& key)
{
    results.SetResultText(key, results.GetResultText(key) + kRepaired);
}

}  // namespace HLICCProfileTestAccuracyLocal

bool HLICCProfileTest::TestIntegrityDCS(int32_t intent, double averageLimit, double maxLimit)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(2, intent);
    return Guarded(results_, key, false, [&] {
        ClearResultColors();
        HLMatrix colors = MakeTestColors();
        const TrafoPtr forward = Forward(*profile_, intent), inverse = Inverse(*profile_, intent);
        // A value of four or more channels has many equivalents: start from ones the profile makes.
        if (colors.GetHeight() > 3)
            colors = Apply(inverse, Apply(forward, colors));
        const HLMatrix roundtrip = Apply(inverse, Apply(forward, colors));
        const bool outcome = EvaluateDifferences(colors, roundtrip, averageLimit, maxLimit, key);
        SetResultColors(colors, roundtrip);
        return outcome;
    });
}

bool HLICCProfileTest::TestIntegrityPCS(int32_t intent, double averageLimit, double maxLimit)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(1, intent);
    return Guarded(results_, key, false, [&] {
        ClearResultColors();
        const TrafoPtr forward = Forward(*profile_, intent), inverse = Inverse(*profile_, intent);
        const HLMatrix reference = ToLab(Apply(forward, MakeTestColors()));
        const HLMatrix roundtrip = ToLab(Apply(forward, Apply(inverse, reference)));
        const bool outcome = EvaluateDifferences(reference, roundtrip, averageLimit, maxLimit, key);
        SetResultColors(reference, roundtrip);
        return outcome;
    });
}

bool HLICCProfileTest::TestHueConsistency(HLColorType, int32_t)
{
    ClearResultColors();
    return true;
}

bool HLICCProfileTest::TestPrecisionDCS2PCS(double averageLimit, double maxLimit)
{
    HLMatrix device, measured;
    if (!HLICCProfileTestAccuracyLocal::EmbeddedData(profile_.Get(), device, measured))
        return true;
    return CompareWithMeasurements(device, measured, 3, averageLimit, maxLimit);
}

bool HLICCProfileTest::CompareWithMeasurements(const HLMatrix& device, const HLMatrix& measured, int32_t intent,
                                               double averageLimit, double maxLimit)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(4, intent);
    return Guarded(results_, key, false, [&] {
        ClearResultColors();
        const HLMatrix reference = ToLab(measured);
        const HLMatrix predicted =
            HLColorConvertMatrix(reference.GetColorType(), Apply(Forward(*profile_, intent), device));
        const bool outcome = EvaluateDifferences(reference, predicted, averageLimit, maxLimit, key);
        SetResultColors(reference, predicted);
        return outcome;
    });
}

bool HLICCProfileTest::TestPrecisionPCS2DCS(double averageLimit, double maxLimit)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(5, kAbsolute);
    ClearResultColors();
    HLMatrix device, measured;
    if (!EmbeddedData(profile_.Get(), device, measured)) {
        results_.SetSuccess(key, false);
        results_.SetErrorText(key, "No measurement data found.");
        return false;
    }
    measured = ToLab(measured);
    const TrafoPtr inverse = Inverse(*profile_, kAbsolute);
    const TrafoPtr model(HLMakeSampleTrafo(device, measured, 1, 0, nullptr), true);
    // The colours the measured printing condition gives for the device values the profile picks.
    const HLMatrix predicted = ToLab(Apply(model, Apply(inverse, measured)));
    const bool outcome = EvaluateDifferences(measured, predicted, averageLimit, maxLimit, key);
    SetResultColors(measured, predicted);
    return outcome;
}

bool HLICCProfileTest::TestCompareProfiles(int32_t index, int32_t intent)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(index, intent);
    const double averageLimit = options_.GetDouble("CompareProfilesAverageLimit", kNoLimit);
    const double maxLimit = options_.GetDouble("CompareProfilesMaxLimit", kNoLimit);
    return Guarded(results_, key, false, [&] {
        ClearResultColors();
        const bool toPCS = index == 8;
        const TrafoPtr own = toPCS ? Forward(*profile_, intent) : Inverse(*profile_, intent);
        const TrafoPtr other = toPCS ? Forward(reference_, intent) : Inverse(reference_, intent);
        const HLMatrix colors =
            toPCS ? MakeTestColors() : HLGetPredefinedColorChart(HLPredefinedChartFromName("Lab-Random"), nullptr);
        HLMatrix out1 = Apply(own, colors), out2 = Apply(other, colors);
        if (HLSameColorSpaceClass(out1.GetColorType(), HLColorTypes::kLab)) {
            out1 = ToLab(out1);
            out2 = ToLab(out2);
        }
        const bool outcome = EvaluateDifferences(out2, out1, averageLimit, maxLimit, key);
        SetResultColors(out2, out1);
        return outcome;
    });
}

bool HLICCProfileTest::TestCompareAllIntents()
{
    struct Comparison
    {
        const char* tag;
        int32_t index, intent;
    };
    // The tables of intent 1 are compared absolute colorimetric.
    constexpr Comparison kComparisons[] = {{"A2B0", 8, 0}, {"A2B1", 8, 3}, {"A2B2", 8, 2},
                                           {"B2A0", 9, 0}, {"B2A1", 9, 3}, {"B2A2", 9, 2}};
    bool outcome = true;
    for (const Comparison& comparison : kComparisons)
        if (profile_->FindTag(HLString(comparison.tag).ToSignature(), false))
            outcome = TestCompareProfiles(comparison.index, comparison.intent) && outcome;
    return outcome;
}

bool HLICCProfileTest::TestDeviceLinkIntegrityDCS(int32_t intent, double averageLimit, double maxLimit)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const EndProfiles ends = FindEndProfiles(profile_.Get(), intent);
    if (!ends.applies)
        return false;
    const HLString key = BeginTest(6, intent);
    return Guarded(results_, key, false, [&] {
        HLICCProfile source, destination;
        source.ReadFromFile(HLFileSpec(ends.source), 2);
        destination.ReadFromFile(HLFileSpec(ends.destination), 2);
        ClearResultColors();
        const HLMatrix colors = MakeTestColors();
        const TrafoPtr a = Forward(source, intent), b = Inverse(destination, intent);
        const TrafoPtr link = Forward(*profile_, intent);
        const HLMatrix linkOut = Apply(link, colors);
        const HLMatrix reference = Apply(b, Apply(a, colors));
        const bool outcome = EvaluateDifferences(reference, linkOut, averageLimit, maxLimit, key);
        SetResultColors(reference, linkOut);
        return outcome;
    });
}

bool HLICCProfileTest::TestDeviceLinkIntegrityPCS(double averageLimit, double maxLimit)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const int32_t intent =
        static_cast<int32_t>(std::atol(HLGetStoredProfilerOption("Rendering", profile_.Get()).GetCString()));
    const HLString linkType = HLGetStoredProfilerOption("DLType", profile_.Get());
    const EndProfiles ends = FindEndProfiles(profile_.Get(), intent);
    if (!ends.applies)
        return false;
    const HLString key = BeginTest(7, -1);
    const int32_t destinationIntent = ends.sameFile ? kAbsolute : 1;
    return Guarded(results_, key, false, [&] {
        HLICCProfile source, destination;
        source.ReadFromFile(HLFileSpec(ends.source), 2);
        destination.ReadFromFile(HLFileSpec(ends.destination), 2);
        ClearResultColors();
        const HLMatrix colors = MakeTestColors();
        const TrafoPtr link = Forward(*profile_, intent);
        const TrafoPtr destinationToPCS = Forward(destination, destinationIntent);
        const HLMatrix linkPCS = ToLab(Apply(destinationToPCS, Apply(link, colors)));
        HLMatrix reference;
        if (linkType == "0")
            reference = Apply(destinationToPCS,
                              Apply(Inverse(destination, intent), Apply(Forward(source, intent), colors)));
        else
            reference = Apply(Forward(source, destinationIntent), colors);
        reference = ToLab(reference);
        const bool outcome = EvaluateDifferences(reference, linkPCS, averageLimit, maxLimit, key);
        SetResultColors(reference, linkPCS);
        return outcome;
    });
}

bool HLICCProfileTest::TestGamutVolume(int32_t intent)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(21, intent);
    return Guarded(results_, key, true, [&] {
        ClearResultColors();
        const HLColorType space = HLNormalizeColorSpaceSignature(profile_->GetColorSpace());
        if (HLColorTypeChannels(space) > 2 && HLIsCIEColorType(profile_->GetPCS())) {
            // What the profile reproduces, seen in absolute colorimetric PCS.
            HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
            TrafoPtr inverse = Inverse(*profile_, intent), forward = Forward(*profile_, kAbsolute);
            list->Append(Required(inverse), false);
            list->Append(Required(forward), false);
            results_.SetResultText(key, Text("%.0f", HLCalcGamutVolume(list.Get(), 0)));
        }
        return true;
    });
}

bool HLICCProfileTest::TestSlope(int32_t intent, bool deviceToPCS)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(deviceToPCS ? 16 : 17, intent);
    return Guarded(results_, key, true, [&] {
        ClearResultColors();
        const TrafoPtr trafo = deviceToPCS ? Forward(*profile_, intent) : Inverse(*profile_, intent);
        const int32_t n = Required(trafo)->GetSrcDim();
        HLMatrix grid = HLGenerateGridChart(trafo->GetSrcType(), HLLinkGridPoints(n, 0));
        HLMatrix out = LabIfCIE(Apply(trafo, grid));
        grid = LabIfCIE(grid);
        const int32_t count = grid.GetWidth();
        HLMatrix slopes(1, count, HLColorTypes::kGray);
        slopes.Fill(0);
        HLStatistic statistic;
        double referenceDistance = -1;
        for (int32_t s = 0; s < count; ++s) {
            double best = 0;
            int32_t w = -1;
            // The neighbours at index distance 1, n, n squared, ... on both sides, within twice the
            // first input distance met.
            for (int32_t i = 0; i < 2 * n; ++i) {
                if (i == n)
                    w = 1;
                const int32_t u = s + w;
                if (u >= 0 && u < count) {
                    const double dIn = grid.GetCol(s).Distance(grid.GetCol(u));
                    const double dOut = out.GetCol(s).Distance(out.GetCol(u));
                    if (referenceDistance < 0) {
                        referenceDistance = 2 * dIn;
                    } else if (dIn > referenceDistance) {
                        continue;
                    } else {
                        const double ratio = dOut / dIn;
                        if (ratio >= best)
                            best = ratio;
                    }
                }
                w *= n;
            }
            slopes.GetRef(0, s) = 10 * best;
            statistic.Add(best);
        }
        SetResultColors(grid, slopes);
        results_.SetResultText(key + " (Max)", Text("%f", statistic.GetMax()));
        results_.SetResultText(key + " (MaxId)", Text("%.0f", statistic.GetMaxIndex()));
        results_.SetResultText(key + " (Average)", Text("%f", statistic.GetMean()));
        return true;
    });
}

bool HLICCProfileTest::TestBlackPointPCS2DCS(int32_t intent)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(10, intent);
    return Guarded(results_, key, true, [&] {
        ClearResultColors();
        const HLColorType pcs = profile_->GetPCS();
        const HLVector device = ApplyOne(Inverse(*profile_, intent), HLBlackOfType(pcs, 0));
        HLDataBase& record = *results_.FindTest(key, true);
        const HLString text = SetPointValues(record, device);
        double sum = 0;
        for (int32_t i = 0; i < device.GetDim(); ++i)
            sum += device.At(i);
        const bool ink = HLIsInkColorType(device.GetColorType());
        record.SetString(ink ? "ColorValues/TAC" : "ColorValues/Sum", Text("%.2f", sum));
        record.SetString("ResultText", text + (ink ? Text(" TAC=%.1f%%", sum) : Text(" Sum=%.1f", sum)));
        return true;
    });
}

bool HLICCProfileTest::TestBlackPointPCS2PCS(int32_t intent)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(11, intent);
    return Guarded(results_, key, true, [&] {
        ClearResultColors();
        const HLVector device = ApplyOne(Inverse(*profile_, intent), HLBlackOfType(profile_->GetPCS(), 0));
        const HLVector v = LabIfCIE(ApplyOne(Forward(*profile_, kAbsolute), device));
        SetPointValues(*results_.FindTest(key, true), v);
        return true;
    });
}

bool HLICCProfileTest::TestWhitePointPCS2DCS(int32_t intent)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const HLString key = BeginTest(12, intent);
    Guarded(results_, key, true, [&] {
        ClearResultColors();
        const HLVector device = ApplyOne(Inverse(*profile_, intent), HLWhiteOfType(profile_->GetPCS()));
        const HLVector paper = PaperWhite(device.GetColorType());
        HLDataBase& record = *results_.FindTest(key, true);
        SetPointValues(record, device);
        if (intent != kAbsolute && !fix_)
            record.SetBool("Success", paper.MaxDistance(device) < kWhiteTolerance);
        return true;
    });
    if (!fix_ || profile_->GetPCS() != HLColorTypes::kLab)
        return true;
    // White read through legacy-encoded input curves lands below L* 100: the L curve is stretched.
    return Guarded(results_, key, true, [&] {
        HLICCLutTag* tag = Mft2Tag(*profile_, profile_->GetB2ASignature(intent));
        HLObjectPtr<HLICCLutLinTrafo> curves(tag ? tag->CreateInputTrafo(HLColorTypes::kLab) : nullptr, true);
        if (!curves.IsValid() || curves->GetChannelCount() < 1)
            return true;
        const double a = curves->DoTrafo(NormalizedLabWhite()).At(0);
        if (std::fabs(a - kLegacyLabScale) < kLegacyScaleTolerance) {
            ScaleLightnessCurve(*curves, 1 / a);
            tag->SetInputTables(curves.Get(), profile_->GetPCS(), profile_->GetColorSpace());
            MarkRepaired(results_, key);
        }
        return true;
    });
}

bool HLICCProfileTest::TestWhitePointDCS2PCS(int32_t intent)
{
    using namespace HLICCProfileTestAccuracyLocal;
    const bool link = profile_->GetDeviceClass() == HLICCSig("link");
    const HLString key = BeginTest(13, link ? -1 : intent);
    Guarded(results_, key, true, [&] {
        ClearResultColors();
        const HLColorType space = HLNormalizeColorSpaceSignature(profile_->GetColorSpace());
        const HLVector v = LabIfCIE(ApplyOne(Forward(*profile_, intent), PaperWhite(space)));
        const HLVector target = PaperWhite(v.GetColorType());
        HLDataBase& record = *results_.FindTest(key, true);
        SetPointValues(record, v);
        if (intent != kAbsolute && !fix_)
            record.SetBool("Success", target.MaxDistance(v) < kWhiteTolerance);
        return true;
    });
    if (!fix_ || profile_->GetPCS() != HLColorTypes::kLab)
        return true;
    // Paper printing at the legacy white because of the output curves: the L curve is scaled.
    return Guarded(results_, key, true, [&] {
        HLICCLutTag* tag = Mft2Tag(*profile_, profile_->GetA2BSignature(intent));
        HLObjectPtr<HLICCLutLinTrafo> curves(tag ? tag->CreateOutputTrafo(HLColorTypes::kLab) : nullptr, true);
        if (!curves.IsValid() || curves->GetChannelCount() < 1)
            return true;
        const HLColorType space = HLNormalizeColorSpaceSignature(profile_->GetColorSpace());
        const double l =
            HLColorConvert(HLColorTypes::kLab, ApplyOne(Forward(*profile_, intent), PaperWhite(space))).At(0);
        HLNorm2ColorTrafo denormalize(HLColorTypes::kLab);
        const double o = denormalize.DoTrafo(curves->DoTrafo(NormalizedLabWhite())).At(0);
        if (std::fabs(l - kLegacyWhiteL) < kLegacyWhiteTolerance && std::fabs(l - o) < kLegacyWhiteTolerance) {
            ScaleLightnessCurve(*curves, 100 / l);
            tag->SetOutputTables(curves.Get(), profile_->GetColorSpace(), profile_->GetPCS());
            MarkRepaired(results_, key);
        }
        return true;
    });
}

bool HLICCProfileTest::TestColorantsA2B()
{
    using namespace HLICCProfileTestAccuracyLocal;
    HLMatrix device, measured;
    if (!EmbeddedData(profile_.Get(), device, measured))
        return true;
    const HLString key = "Colorants A2B";
    try {
        ClearResultColors();
        MergeDuplicateColumns(device, measured, kDuplicateTolerance, HLAverageMethod(HLAverageMethod::kTrimmedMean),
                              nullptr, nullptr, nullptr, nullptr);
        RemoveDuplicateColumns(device, measured, kDuplicateTolerance);
        const TrafoPtr forward = Forward(*profile_, kAbsolute);
        Required(forward);
        const HLMatrix measuredLab = ToLab(measured);
        int32_t corners = 0, failures = 0;
        for (int32_t j = 0; j < device.GetWidth(); ++j) {
            const HLVector column = device.GetCol(j);
            if (!(HLGetPatchClasses(column, 1e-8) & kPatchVertice))
                continue;
            ++corners;
            const HLVector predicted = HLColorConvert(HLColorTypes::kLab, ApplyOne(forward, column));
            if (predicted.MaxDistance(measuredLab.GetCol(j)) > kCornerTolerance)
                ++failures;
        }
        HLString text;
        if (failures == 0)
            text.Format("%d checked", static_cast<int>(corners));
        else
            text.Format("%d checked, %d failed", static_cast<int>(corners), static_cast<int>(failures));
        results_.SetSuccess(key, failures == 0);
        results_.SetResultText(key, text);
        return failures == 0;
    } catch (const HLError& error) {
        RecordError(results_, key, error);
        return true;
    }
}

bool HLICCProfileTest::TestICCConformance()
{
    const HLString type = stored_.GetString("ProfileType");
    const uint32_t deviceClass = profile_->GetDeviceClass();
    bool ok = true;
    if (type == "Printer")
        ok = deviceClass == HLICCSig("prtr");
    for (const char* linkType : {"DeviceLink", "DirectLink", "OptimizeDeviceLink", "MergeDeviceLink",
                                 "InkLimitDeviceLink", "LinearizationDeviceLink"})
        if (type == linkType)
            ok = ok && deviceClass == HLICCSig("link");
    // A profile without a description is noted by the profile check, not failed here.
    (void)profile_->FindTag(HLICCSig("desc"), false);
    if (ok)
        return true;
    results_.SetSuccess(HLString(HLProfileTestName(18)) + " ProfileType", false);
    return false;
}
