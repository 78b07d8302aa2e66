// The small profile types of the profiler: the chroma correction and the option-driven XYZ
// correction, both abstract profiles without measurement data.
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLScaleChroma.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/ICC/HLICCSpecialProfiles.h"
#include "HLCore/HLError.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

// The chroma factor of a "ChromaCompression" value c: above 0 c percent more chroma, otherwise
// the inverse of -c percent more (-20 gives 100/120).
double StrandChromaFactor(int32_t c)
{
    return c > 0 ? (100.0 + c) / 100.0 : 100.0 / (100.0 - c);
}

}  // namespace

void StrandProfiler::CalcChromaCorrection(HLProgress*)
{
    using namespace HLColorTypes;
    HLICCProfileAbst profile;
    const double factor = StrandChromaFactor(GetOption("ChromaCompression", "0", false).ToLong());
    const int32_t mode = GetOption("ChromaCompressionMode", "1", true).ToLong();
    const HLColorType space = HLColorTypeFromName(GetOption("ChromaCompressionSpace", "Lcs", true));
    SetProfileTags(&profile);
    const int32_t grid = GetGridSizes(kLab).a2b[0];

    HLObjectPtr<HLScaleChroma> scale(new HLScaleChroma(), true);
    scale->SetColorType(space);
    scale->SetMode(mode, true);
    scale->SetFactor(factor);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    list->Append(new HLDefaultColorTrafo(kLab, 0), true);
    list->Append(scale.Get(), false);
    list->Append(new HLDefaultColorTrafo(0, kLab), true);
    profile.SetXYZTag(HLICCSig("wtpt"), HLMakeD50White());
    profile.SetTrafo(list.Get(), grid, nullptr);
    result_ = profile;
}

void StrandProfiler::CalcCorrection(HLProgress*)
{
    using namespace HLColorTypes;
    HLMatrix m(3, 3);
    m.SetIdentity();
    const HLString matrixText = GetOption("CorrectionXYZMatrix", "", false);
    if (!matrixText.IsEmpty())
        m.FromString(matrixText, HLMatrix::kNoHeader);
    const bool invert = (GetOption("CorrectionOptions", "0", false).ToLong() & 1) != 0;
    const double temperature = GetOption("CorrectionTemperature", "0", true).ToDouble();
    const double tint = GetOption("CorrectionGreenPurple", "0", true).ToDouble();
    static const char* const kHueKeys[3] = {"CorrectionRedHue", "CorrectionGreenHue", "CorrectionBlueHue"};
    static const char* const kChromaKeys[3] = {"CorrectionRedChroma", "CorrectionGreenChroma",
                                               "CorrectionBlueChroma"};
    double hues[3];
    double chromas[3];
    for (int32_t i = 0; i < 3; ++i) {
        hues[i] = GetOption(kHueKeys[i], "0", true).ToDouble();
        chromas[i] = GetOption(kChromaKeys[i], "0", true).ToDouble();
    }

    const HLVector w0 = HLTemperatureToXYZ(5000);
    HLVector w1 = HLTemperatureToXYZ(5000 + temperature);
    const double f = 1 + tint * 0.00016;
    w1[0] *= f;
    w1[2] *= f;

    HLVector reference[3];
    HLVector changed[3];
    for (int32_t i = 0; i < 3; ++i) {
        HLVector rgb(3, kRGB);
        rgb[i] = 255;
        const HLVector lch = HLColorConvert(kLcsh, rgb);
        HLVector moved = lch;
        moved[2] += hues[i];
        moved[1] *= 1 + chromas[i] * 0.01;
        reference[i] = HLColorConvert(kXYZ, lch);
        changed[i] = HLColorConvert(kXYZ, moved);
    }
    HLScalePrimariesToWhite(reference[0], reference[1], reference[2], w0);
    HLScalePrimariesToWhite(changed[0], changed[1], changed[2], w1);
    const HLMatrix p0 = HLPrimariesMatrix(reference[0], reference[1], reference[2]);
    const HLMatrix p1 = HLPrimariesMatrix(changed[0], changed[1], changed[2]);
    m = p1 * Inverse(p0) * m;
    if (invert)
        m = Inverse(m);

    HLICCProfileAbst profile;
    SetProfileTags(&profile);
    profile.SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 96.42, 100, 82.49));
    profile.SetMatrix(m);
    result_ = profile;
}
