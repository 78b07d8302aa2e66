// The printer road of the profiler: the rendering options, the colour-space label, the
// reference-profile branch with its 'Info' merge and model, the embedded gamut profile, and that
// a model made from the reference lives for one calculation.
#include <gtest/gtest.h>

#include "StrandProfilerTestSupport.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kXYZ;

// A profiler whose table step only records the device transform it was given, so the branch
// before it runs at the cost of a few look-ups.
class PrinterRoadProbe : public StrandProfiler
{
public:
    // Calculate reaches this step once its model is in place. Whatever GetTrafo returns here is
    // what the real table step would have worked with.
    void CalcPrinterTables(HLICCProfilePrtr*, HLProgress*) override
    {
        ++tableRuns;
        seen = GetTrafo();
        // The colour is computed now because a model made from the reference is gone from the
        // profiler when Calculate returns. Tests read seenLab afterwards and do not call through
        // seen.
        seenLab = seen ? HLColorConvert(kLab, seen->DoTrafo(kProbeDevice)) : HLVector();
    }
    // The four inks all differ, so a model that mixes up its channels gives a visibly different
    // colour.
    static inline const HLVector kProbeDevice = HLVector(4, kCMYK, 40, 30, 20, 10);
    int32_t tableRuns = 0;
    // A plain pointer that owns nothing. After Calculate it may be compared with another pointer
    // or with null, but not dereferenced.
    HLTrafo* seen = nullptr;
    HLVector seenLab;
};

// Counts the colours a transform is asked for.
class PrinterCountingTrafo : public HLTrafo
{
public:
    // Without the second argument the smart pointer takes its own share instead of adopting the
    // caller's. The tests go on using the inner transform after the counter is gone, so adopting
    // here would release it once too often.
    explicit PrinterCountingTrafo(HLTrafo* inner) : inner_(inner) {}
    int32_t GetSrcDim() const override { return inner_->GetSrcDim(); }
    int32_t GetDstDim(int32_t type) const override { return inner_->GetDstDim(type); }
    HLColorType GetSrcType() const override { return inner_->GetSrcType(); }
    HLColorType GetDstType(HLColorType type) const override { return inner_->GetDstType(type); }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Only this method counts. DoTrafoMatrix is not overridden, so colours asked for in bulk
        // are counted as far as the base class passes them through DoTrafo one at a time.
        ++calls;
        return inner_->DoTrafo(in);
    }
    int64_t calls = 0;

private:
    HLObjectPtr<HLTrafo> inner_;
};

// Six inks whose first four act as CMYK.
class PrinterSixInkTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 6; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    // The type code says six channels, so nothing can mistake this device for plain CMYK although
    // its first four inks behave that way.
    HLColorType GetSrcType() const override { return HLMakeColorTypeCode('6', 'C', 'L', 'R'); }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector lab = HLColorConvert(kLab, HLVector(4, kCMYK, in.At(0), in.At(1), in.At(2), in.At(3)));
        // The fifth ink moves only a* and the sixth only b*, by 0.2 per percent. 30 % of the fifth
        // ink adds 6 to a*, enough for a model that ignores that ink to miss the distance limit
        // used further down.
        lab[1] += 0.2 * in.At(4);
        lab[2] -= 0.2 * in.At(5);
        return lab;
    }
};

// Converting to Lab first guarantees that row 0 is L*, whatever colour type came in; each column
// is one colour. The result is not clamped, so an L* of 3 shifted by -4 becomes -1.
HLMatrix PrinterLabShifted(const HLMatrix& lab, double dL)
{
    HLMatrix out = HLColorConvertMatrix(kLab, lab);
    for (int32_t col = 0; col < out.GetWidth(); ++col)
        out.GetRef(0, col) += dL;
    return out;
}

// The reference's own absolute colorimetric transform, as the branch takes it.
HLObjectPtr<HLTrafo> PrinterReferenceTrafo(StrandProfiler& profiler)
{
    // The flag adopts the reference that GetReferenceTrafo hands over, so the caller's pointer
    // releases it. The profiler must already have its RefProfile, which is why each test sets the
    // role first.
    return HLObjectPtr<HLTrafo>(profiler.GetReferenceTrafo(), true);
}

// A printer reference with an 'Info' tag holding the given options.
HLObjectPtr<HLICCProfile> PrinterReference(const HLDataBase& info)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    HLWriteProfileInfoTag(profile.Get(), info, false);
    return profile;
}

// One text carries both data sets.
void PrinterSetText(StrandProfiler& profiler, const HLString& text)
{
    // This only sets options. A test that calls MakeReferenceModel or MakeSeparation itself has to
    // call PrepareData in between, whereas Calculate is also run straight after this.
    profiler.SetOption("DCSData", text);
    profiler.SetOption("PCSData", text);
}

// The measurement data: a 3-step CMYK grid (paper white included) and the colours dL away from
// the model's.
void PrinterSetData(StrandProfiler& profiler, HLTrafo* model, double dL)
{
    // Three steps on four inks make 3^4 = 81 colours. The one with no ink is the patch that
    // measurement scaling looks for.
    const HLMatrix device = HLGenerateGridChart(kCMYK, 3);
    // The measurements are the model's own colours moved by a constant, so the expected answer of
    // a corrected model is known everywhere: the reference's L* plus dL, with a* and b* unchanged.
    const HLMatrix lab = PrinterLabShifted(model->DoTrafoMatrix(device, nullptr), dL);
    PrinterSetText(profiler, HLColorChart(device, lab, nullptr).WriteText());
}

// The bytes a data tag holds behind its flag.
std::string PrinterDataTagBytes(HLICCProfile& profile, uint32_t signature)
{
    HLICCTag* tag = profile.FindTag(signature, false);
    if (!tag)
        return std::string();
    uint32_t length = 0;
    const uint8_t* data = tag->GetData(&length, kHLICCFileOrder);
    // The first four bytes are the flag and are dropped. The length check comes before the
    // subtraction because the length is unsigned: 2 - 4 would wrap to a huge count. A missing tag
    // and one with nothing behind its flag both give an empty string.
    return length > 4 ? std::string(reinterpret_cast<const char*>(data) + 4, length - 4) : std::string();
}

// With two Lab colours this is the plain Euclidean colour difference: (50, 0, 0) and (47, 4, 0)
// are 5 apart. The loop runs over the first vector's channels, so the second must have at least as
// many.
double PrinterDistance(const HLVector& a, const HLVector& b)
{
    double sum = 0;
    for (int32_t i = 0; i < a.GetDim(); ++i)
        sum += (a.At(i) - b.At(i)) * (a.At(i) - b.At(i));
    return std::sqrt(sum);
}

}  // namespace

TEST(StrandProfilerPrinter, RenderingOptionsAndTheirDefaults)
{
    StrandProfiler plain;
    const StrandProfiler::PrinterRendering d = plain.GetPrinterRendering();
    EXPECT_EQ(d.perceptual1, 0);
    EXPECT_EQ(d.perceptual2, 0);
    EXPECT_EQ(d.saturation1, 0);
    EXPECT_EQ(d.saturation2, 0);
    EXPECT_EQ(d.perceptualChroma, 1.0);
    EXPECT_EQ(d.saturationChroma, 1.0);
    EXPECT_EQ(d.perceptualWeight, 0.0);
    EXPECT_EQ(d.saturationWeight, 0.0);
    // With no option set, the rendering step still leaves a definite out-of-gamut method for each
    // of the three indices, and no reference gamut.
    HLICCProfilePrtr untouched;
    plain.SetPrinterRendering(&untouched);
    EXPECT_EQ(untouched.GetOOGMethod(0), 21);
    EXPECT_EQ(untouched.GetOOGMethod(1), 22);
    EXPECT_EQ(untouched.GetOOGMethod(2), 23);
    EXPECT_EQ(untouched.GetRefGamutTrafo(), nullptr);

    struct Case
    {
        const char* key;
        const char* value;
        double expected;
        // A pointer to member lets each row name the field its option should fill, so one loop
        // covers both the chroma and the weight options.
        double StrandProfiler::PrinterRendering::*field;
    };
    // The chroma factor is not linear across zero. Negative values give 1 - v/100, so -50 becomes
    // 1.5 and -25 becomes 1.25; positive ones give 1 / (1 + v/100), so 25 becomes 1 / 1.25 = 0.8.
    // The merge factors are plain percentages, and a decimal comma is accepted: "37,5" becomes
    // 0.375.
    const Case chroma[] = {
        {"PerceptualChromaCompression", "-50", 1.5, &StrandProfiler::PrinterRendering::perceptualChroma},
        {"PerceptualChromaCompression", "25", 0.8, &StrandProfiler::PrinterRendering::perceptualChroma},
        {"SaturationChromaCompression", "-25", 1.25, &StrandProfiler::PrinterRendering::saturationChroma},
        {"PerceptualCompressionMergeFactor", "37,5", 0.375, &StrandProfiler::PrinterRendering::perceptualWeight},
        {"SaturationCompressionMergeFactor", "80", 0.8, &StrandProfiler::PrinterRendering::saturationWeight},
    };
    for (const Case& c : chroma) {
        StrandProfiler profiler;
        profiler.SetOption(c.key, c.value);
        EXPECT_NEAR(profiler.GetPrinterRendering().*c.field, c.expected, 1e-12) << c.key << " " << c.value;
    }

    StrandProfiler methods;
    methods.SetOption("PerceptualCompression", "3");
    methods.SetOption("SaturationCompression2", "5");
    // The bare key sets index 0, and the keys ending in 1 and 2 set those indices. A value may be
    // a method name or a number; an unknown name raises nothing and leaves that index at its
    // default, here 22.
    methods.SetOption("OOGMethod", "dE2000");
    methods.SetOption("OOGMethod1", "no such method");
    methods.SetOption("OOGMethod2", "4");
    const StrandProfiler::PrinterRendering m = methods.GetPrinterRendering();
    EXPECT_EQ(m.perceptual1, 3);
    EXPECT_EQ(m.saturation2, 5);
    HLICCProfilePrtr printer;
    methods.SetPrinterRendering(&printer);
    EXPECT_EQ(printer.GetOOGMethod(0), 8);
    EXPECT_EQ(printer.GetOOGMethod(1), 22);
    EXPECT_EQ(printer.GetOOGMethod(2), 4);
}

TEST(StrandProfilerPrinter, GamutCompressionTakesTheReferenceGamutOnlyWhenOneIsGiven)
{
    StrandProfiler without;
    // This asks for gamut compression without a profile to compress into, and the call must simply
    // leave the gamut transform unset.
    without.SetOption("PerceptualCompression2", "13");
    HLICCProfilePrtr a;
    without.SetPrinterRendering(&a);
    EXPECT_EQ(a.GetRefGamutTrafo(), nullptr);

    HLObjectPtr<HLICCProfile> gamut = HLMakePrinterFixture();
    StrandProfiler with;
    with.SetRoleProfile("RefGamutProfile", gamut.Get());
    HLICCProfilePrtr b;
    with.SetPrinterRendering(&b);
    EXPECT_EQ(b.GetRefGamutTrafo(), nullptr) << "no gamut-compression method asked for";
    // The same printer is passed a second time. Options are read anew on each call, so adding the
    // method is enough to make the transform appear; profile and method are both needed.
    with.SetOption("PerceptualCompression2", "13");
    with.SetPrinterRendering(&b);
    ASSERT_NE(b.GetRefGamutTrafo(), nullptr);
    EXPECT_EQ(b.GetRefGamutTrafo()->GetDstType(0), kLab);
}

TEST(StrandProfilerPrinter, FourInkProfilesWithoutSeparationAreLabelledUnlessTheDataSayCMYK)
{
    struct Case
    {
        const char* dcsType;
        bool separation;
        uint32_t space;
        uint32_t expected;
    };
    // The label changes only when three things meet: the space is CMYK, there is no separation,
    // and the data type is not exactly "CMYK". The comparison is case-sensitive, so "cmyk" still
    // ends as 4CLR. An RGB header is left alone.
    const Case cases[] = {
        {"", false, HLICCSig("CMYK"), HLICCSig("4CLR")},      {"CMYK", false, HLICCSig("CMYK"), HLICCSig("CMYK")},
        {"cmyk", false, HLICCSig("CMYK"), HLICCSig("4CLR")},  {"", true, HLICCSig("CMYK"), HLICCSig("CMYK")},
        {"", false, HLICCSig("RGB "), HLICCSig("RGB ")},
    };
    // One separation object serves all the rows, and what the rows vary is only whether it is
    // passed or null.
    HLObjectPtr<HLColorTrafo> separation(
        new HLSmoothSeparation(HLVector(4, kCMYK, 100, 100, 100, 100), 2, 0, 100, 300), true);
    for (const Case& c : cases) {
        StrandProfiler profiler;
        if (*c.dcsType)
            profiler.SetOption("DCSDataType", c.dcsType);
        HLICCProfilePrtr printer;
        // The header must hold its space before the call, because the label step reads it and
        // rewrites it in place.
        printer.GetHeader()->colorSpace = c.space;
        profiler.LabelPrinterColorSpace(&printer, c.separation ? separation.Get() : nullptr);
        EXPECT_EQ(printer.GetColorSpace(), c.expected) << c.dcsType << " " << c.separation;
    }
}

TEST(StrandProfilerPrinter, ReferenceInfoFillsOnlyMissingOptionsAndSkipsWhatNamesItsOwnFiles)
{
    HLDataBase info;
    // The entries cover three outcomes: InkTotal meets an option already set, BlackStart and
    // ProfileSize fill gaps, and the rest must not be carried over even though the profiler has no
    // value for them.
    info.SetString("InkTotal", "350");
    info.SetString("BlackStart", "20");
    info.SetString("ProfileSize", "3");
    info.SetString("MntrID", "2");
    info.SetString("SaveProfiles", "1");
    info.SetString("RefGamutProfile", "gamut.icc");
    info.SetString("SrcProfile", "source.icc");
    info.SetString("DstProfile", "target.icc");
    info.SetString("MultiColorGeneration", "2");
    info.SetString("BlackGeneration", "DstProfile");
    HLObjectPtr<HLICCProfile> reference = PrinterReference(info);

    StrandProfiler profiler;
    profiler.SetRoleProfile("RefProfile", reference.Get());
    // "Auto" is a value like any other to the merge. The option counts as present, so the
    // reference's 350 does not replace it.
    profiler.SetOption("InkTotal", "Auto");
    profiler.MergeReferenceInfo();
    const HLDataBase& options = profiler.GetOptions();
    EXPECT_EQ(options.GetString("InkTotal"), "Auto");
    EXPECT_EQ(options.GetString("BlackStart"), "20");
    EXPECT_EQ(options.GetString("ProfileSize"), "3");
    for (const char* key : {"MntrID", "SaveProfiles", "RefGamutProfile", "SrcProfile", "DstProfile",
                            "MultiColorGeneration", "BlackGeneration"})
        EXPECT_FALSE(options.Contains(key)) << key;
    // A profile given as an object shows up among the options as this fixed text, and the merge
    // must leave that entry as it is.
    EXPECT_EQ(options.GetString("RefProfile"), "HLICCProfileRef");

    // A black generation naming a profile file is skipped, a named one taken.
    struct Case
    {
        const char* value;
        bool taken;
    };
    // A file name and the name of a profile role are both refused, since either would refer to a
    // profile other than the one being built. "GCR2" names a method and can be taken over.
    for (const Case& c : {Case{"press.icc", false}, Case{"RefProfile", false}, Case{"GCR2", true}}) {
        HLDataBase one;
        one.SetString("BlackGeneration", c.value);
        HLObjectPtr<HLICCProfile> ref = PrinterReference(one);
        StrandProfiler p;
        p.SetRoleProfile("RefProfile", ref.Get());
        p.MergeReferenceInfo();
        EXPECT_EQ(p.GetOptions().Contains("BlackGeneration"), c.taken) << c.value;
    }

    // A reference that cannot be read leaves the options as they were.
    StrandProfiler missing;
    // Here the reference is given as a path instead of an object, so the failure happens inside
    // the merge. It must not raise: a throw would end the test before the last check.
    missing.SetOption("RefProfile", "/no/such/folder/missing.icc");
    missing.SetOption("InkTotal", "300");
    missing.MergeReferenceInfo();
    EXPECT_EQ(missing.GetOptions().GetString("InkTotal"), "300");
}

TEST(StrandProfilerPrinter, MeasurementScalingCarriesTheReferenceOntoTheMeasuredPaper)
{
    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    StrandProfiler profiler;
    profiler.SetRoleProfile("RefProfile", reference.Get());
    HLObjectPtr<HLTrafo> trafo = PrinterReferenceTrafo(profiler);
    ASSERT_TRUE(trafo.IsValid());
    // All measured colours, paper and black alike, are 4 darker in L* than the reference prints
    // them.
    PrinterSetData(profiler, trafo.Get(), -4.0);
    profiler.PrepareData();

    // The number is found behind other text. Further down a bare number works too, while text with
    // no number in it raises ArgErr.
    profiler.SetOption("MeasurementScaling", "x 15339");
    HLObjectPtr<HLTrafo> model(profiler.MakeReferenceModel(trafo.Get()), true);
    const HLVector white = HLWhiteOfType(kCMYK);
    const HLVector paper = HLColorConvert(kLab, trafo->DoTrafo(white));
    const HLVector scaledPaper = HLColorConvert(kLab, model->DoTrafo(white));
    // The paper follows the measurement: a reference paper at L* 95 would have to come out at 91,
    // with a* and b* unmoved.
    EXPECT_NEAR(scaledPaper.At(0), paper.At(0) - 4.0, 0.05);
    EXPECT_NEAR(scaledPaper.At(1), paper.At(1), 0.05);
    EXPECT_NEAR(scaledPaper.At(2), paper.At(2), 0.05);
    // The darkest corner stays where the reference prints it.
    const HLVector black(4, kCMYK, 100, 100, 100, 100);
    // The measured black is 4 darker as well, yet the model must not follow it. This separates
    // scaling by the paper, which fades out towards the dark end, from a shift applied to all
    // colours.
    EXPECT_LT(PrinterDistance(HLColorConvert(kLab, model->DoTrafo(black)),
                              HLColorConvert(kLab, trafo->DoTrafo(black))),
              0.05);

    profiler.SetOption("MeasurementScaling", "13655");
    HLObjectPtr<HLTrafo> other(profiler.MakeReferenceModel(trafo.Get()), true);
    EXPECT_TRUE(other.IsValid());
    profiler.SetOption("MeasurementScaling", "x");
    EXPECT_EQ(Raised([&] { profiler.MakeReferenceModel(trafo.Get()); }).GetCode(), ArgErr);

    // Without a paper-white patch there is nothing to scale to.
    StrandProfiler noPaper;
    noPaper.SetRoleProfile("RefProfile", reference.Get());
    // Rows are inks and columns are colours. The two patches are 50 % of the first ink and 100 %
    // of the fourth, so no column is free of ink.
    HLMatrix device(4, 2, kCMYK);
    device.Fill(0);
    device.GetRef(0, 0) = 50;
    device.GetRef(3, 1) = 100;
    PrinterSetText(noPaper, HLColorChart(device, trafo->DoTrafoMatrix(device, nullptr), nullptr).WriteText());
    noPaper.PrepareData();
    noPaper.SetOption("MeasurementScaling", "15339");
    // PrepareData accepts these measurements. The error comes only when the model is made, because
    // only scaling needs the paper patch.
    EXPECT_EQ(Raised([&] { noPaper.MakeReferenceModel(trafo.Get()); }).GetCode(), ArgErr);
}

TEST(StrandProfilerPrinter, MeasurementCorrectionResamplesFourInkModelsOnTheirChart)
{
    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    StrandProfiler profiler;
    profiler.SetRoleProfile("RefProfile", reference.Get());
    HLObjectPtr<HLTrafo> trafo = PrinterReferenceTrafo(profiler);
    PrinterSetData(profiler, trafo.Get(), -2.0);
    profiler.PrepareData();
    // The chart has one column per colour, so its width is the least number of extra look-ups that
    // resampling on it must cost.
    const int32_t chart31 = HLGetPredefinedColorChart(31, nullptr).GetWidth();

    int64_t calls[2] = {};
    HLVector lab[2];
    for (int32_t correction = 0; correction < 2; ++correction) {
        profiler.SetOption("MeasurementCorrection", correction ? "7" : "0");
        // Each pass gets a fresh counter around the same transform, so the two counts can be
        // subtracted.
        HLObjectPtr<PrinterCountingTrafo> counted(new PrinterCountingTrafo(trafo.Get()), true);
        HLObjectPtr<HLTrafo> model(profiler.MakeReferenceModel(counted.Get()), true);
        // The count is taken before the probe colour is looked up, so it holds only what making
        // the model has cost.
        calls[correction] = counted->calls;
        lab[correction] = HLColorConvert(kLab, model->DoTrafo(PrinterRoadProbe::kProbeDevice));
    }
    // Making a model asks for colours even with the correction off. Subtracting that share leaves
    // the look-ups the correction adds.
    EXPECT_GE(calls[1] - calls[0], chart31);
    // The resampled model still follows the measurements.
    EXPECT_LT(PrinterDistance(lab[0], lab[1]), 1.0);
    const HLVector truth = HLColorConvert(kLab, trafo->DoTrafo(PrinterRoadProbe::kProbeDevice));
    EXPECT_NEAR(lab[1].At(0), truth.At(0) - 2.0, 1.0);

    // Six inks take the test-colour road: the corrected model sampled at 4000 generated colours.
    StrandProfiler six;
    HLObjectPtr<HLTrafo> sixInks(new PrinterSixInkTrafo(), true);
    HLMatrix device(6, 3, sixInks->GetSrcType());
    // Filling with zero makes column 0 the bare paper. The other two columns are solids of the
    // first and the fifth ink.
    device.Fill(0);
    device.GetRef(0, 1) = 100;
    device.GetRef(4, 2) = 100;
    // The measurements equal the model exactly, so the correction has nothing to change and any
    // distance found below comes from the resampling.
    HLMatrix measured = HLColorConvertMatrix(kLab, sixInks->DoTrafoMatrix(device, nullptr));
    PrinterSetText(six, HLColorChart(device, measured, nullptr).WriteText());
    six.PrepareData();
    six.SetOption("MeasurementCorrection", "7");
    HLObjectPtr<PrinterCountingTrafo> counted(new PrinterCountingTrafo(sixInks.Get()), true);
    HLObjectPtr<HLTrafo> resampled(six.MakeReferenceModel(counted.Get()), true);
    ASSERT_TRUE(resampled.IsValid());
    EXPECT_GE(counted->calls, 4000);
    EXPECT_EQ(resampled->GetSrcDim(), 6);
    HLVector probe(6, sixInks->GetSrcType());
    probe.Fill(0);
    // The probe mixes a CMYK ink with the fifth one. Losing the fifth would cost 0.2 * 30 = 6 in
    // a*, twice the distance allowed.
    probe[0] = 40;
    probe[4] = 30;
    EXPECT_LT(PrinterDistance(HLColorConvert(kLab, resampled->DoTrafo(probe)),
                              HLColorConvert(kLab, sixInks->DoTrafo(probe))), 3.0);
}

TEST(StrandProfilerPrinter, ReferenceModelServesOneCalculationAndACallersTransformStays)
{
    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    PrinterRoadProbe probe;
    probe.SetRoleProfile("RefProfile", reference.Get());
    HLObjectPtr<HLTrafo> trafo = PrinterReferenceTrafo(probe);
    const HLVector truth = HLColorConvert(kLab, trafo->DoTrafo(PrinterRoadProbe::kProbeDevice));

    // With no shift the model must agree with the reference itself, which gives a baseline for the
    // shifted run that follows.
    PrinterSetData(probe, trafo.Get(), 0.0);
    probe.Calculate(nullptr);
    EXPECT_EQ(probe.tableRuns, 1);
    ASSERT_NE(probe.seen, nullptr);
    EXPECT_NEAR(probe.seenLab.At(0), truth.At(0), 0.5);
    // The profiler must have let go of its own model. If it stayed, the next calculation would
    // take it for one the caller had set and ignore new measurements.
    EXPECT_EQ(probe.GetTrafo(), nullptr);

    // New measurements, a new model.
    PrinterSetData(probe, trafo.Get(), -5.0);
    probe.Calculate(nullptr);
    EXPECT_EQ(probe.tableRuns, 2);
    // A model left over from the first run would still answer with the unshifted L*, 5 away from
    // this value and far outside the tolerance.
    EXPECT_NEAR(probe.seenLab.At(0), truth.At(0) - 5.0, 0.5);
    EXPECT_EQ(probe.GetTrafo(), nullptr);

    // A transform the caller set is the model, calculation after calculation.
    HLObjectPtr<HLTrafo> own(new HLDefaultColorTrafo(kCMYK, kLab), true);
    // The reference profile and the shifted data are still set, so this also shows that a caller's
    // transform takes precedence over them.
    probe.SetTrafo(own.Get());
    probe.Calculate(nullptr);
    // The second run matters: it would see a different model if the first had dropped the caller's
    // transform during its clean-up.
    probe.Calculate(nullptr);
    EXPECT_EQ(probe.seen, own.Get());
    EXPECT_EQ(probe.GetTrafo(), own.Get());
}

TEST(StrandProfilerPrinter, ReferenceInfoTotalLeavesTheCallersAuto)
{
    HLDataBase info;
    info.SetString("InkTotal", "350");
    info.SetString("BlackWidth", "80");
    HLObjectPtr<HLICCProfile> reference = PrinterReference(info);
    PrinterRoadProbe probe;
    probe.SetRoleProfile("RefProfile", reference.Get());
    probe.SetOption("InkTotal", "Auto");
    // No measurements are set, so the calculation has only the reference to work from. The merge
    // is reached through Calculate here, not called directly.
    probe.Calculate(nullptr);
    EXPECT_EQ(probe.GetOptions().GetString("InkTotal"), "Auto");
    EXPECT_EQ(probe.GetOptions().GetString("BlackWidth"), "80");
    // The merged options travel on in the new profile's own 'Info' tag.
    EXPECT_EQ(HLReadProfileInfoTag(probe.GetProfile()).GetString("BlackWidth"), "80");
}

TEST(StrandProfilerPrinter, GamutProfileIsEmbeddedOnlyWhenAskedAndOnlyWhenItIsAProfile)
{
    HLScratchFolder scratch;
    HLObjectPtr<HLICCProfile> gamut = HLMakePrinterFixture();
    const std::string file = scratch.Path("gamut.icc");
    gamut->WriteToFile(HLFileSpec(file.c_str()), kHLICCWriteVersion2, true, true);
    const std::string fileBytes = HLScratchFolder::Read(file);
    // A bare profile name is looked up in this folder below the scratch home. The copy has its own
    // name, so finding it cannot depend on the file written above.
    std::filesystem::create_directories(scratch.Path("home/data/icc"));
    std::filesystem::copy_file(file, scratch.Path("home/data/icc/folder gamut.icc"));
    scratch.Write("not a profile.icc", "CGATS.17\nBEGIN_DATA\nEND_DATA\n");

    struct Case
    {
        const char* saveProfiles;
        std::string value;
        bool embedded;
    };
    // The values that embed, 1 and 3, have the lowest bit set; 0 and 2 do not. Even with embedding
    // asked for, no gamut profile means no tag and no error.
    const Case cases[] = {
        {"1", "", false},
        {"0", file, false},
        {"2", file, false},
        {"1", file, true},
        {"3", "folder gamut.icc", true},
    };
    for (const Case& c : cases) {
        StrandProfiler profiler;
        profiler.SetOption("SaveProfiles", c.saveProfiles);
        if (!c.value.empty())
            profiler.SetOption("RefGamutProfile", c.value.c_str());
        HLICCProfile target;
        profiler.EmbedRefGamutProfile(&target);
        const std::string embedded = PrinterDataTagBytes(target, HLICCSig("PSRC"));
        // Comparing inside EXPECT_TRUE keeps a failure readable: it reports the size instead of
        // printing two whole binary profiles.
        EXPECT_TRUE(embedded == (c.embedded ? fileBytes : std::string()))
            << c.saveProfiles << " " << c.value << ": " << embedded.size() << " bytes";
    }

    // A file that is no profile is refused, and so is one that is nowhere.
    for (const char* name : {"not a profile.icc", "nowhere.icc"}) {
        StrandProfiler profiler;
        profiler.SetOption("SaveProfiles", "1");
        // The third letter tells the names apart. "not a profile.icc" gets its full scratch path
        // and is found but unreadable as a profile, while "nowhere.icc" stays bare and fails in
        // the look-up. The temporary path string lives until SetOption has returned.
        profiler.SetOption("RefGamutProfile", name[0] == 'n' && name[1] == 'o' && name[2] == 't'
                                                  ? scratch.Path(name).c_str()
                                                  : name);
        HLICCProfile target;
        EXPECT_NE(Raised([&] { profiler.EmbedRefGamutProfile(&target); }).GetCode(), NoErr) << name;
        // The refusal has to come before anything is added, so that the target is not left with a
        // half-made tag.
        EXPECT_EQ(target.FindTag(HLICCSig("PSRC"), false), nullptr) << name;
    }

    // A profile object is embedded as it would be written, and reads back as that profile.
    StrandProfiler byObject;
    byObject.SetOption("SaveProfiles", "1");
    byObject.SetRoleProfile("RefGamutProfile", gamut.Get());
    HLICCProfile target;
    byObject.EmbedRefGamutProfile(&target);
    // There is no file to compare with in this case, so the bytes are read back as a profile, and
    // its description and one table tag are checked.
    const std::string bytes = PrinterDataTagBytes(target, HLICCSig("PSRC"));
    ASSERT_FALSE(bytes.empty());
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
    HLICCProfile back;
    back.Read(buffer.Get(), 2);
    EXPECT_EQ(back.GetDescription(), "printer fixture");
    EXPECT_NE(back.FindTag(HLICCSig("A2B1"), false), nullptr);
}

TEST(StrandProfilerPrinter, PrinterWithoutDataOrModelStopsWithoutAProfile)
{
    StrandProfiler profiler;
    const HLError error = Raised([&] { profiler.Calculate(nullptr); });
    EXPECT_NE(error.GetCode(), NoErr);
    // The profiler's profile object exists even after a failed calculation, so the check is for
    // the absence of a table, not of the profile.
    EXPECT_EQ(profiler.GetProfile()->FindTag(HLICCSig("A2B0"), false), nullptr);
}

TEST(StrandProfilerPrinter, FourInksWithoutSeparationGetColorimetricB2ATables)
{
    // Black switched off on a printer whose black is not the fourth channel: no separation, and
    // the inverse tables come from the colorimetric separation's road.
    StrandProfiler profiler;
    HLObjectPtr<HLTrafo> model(new StrandBlackFirstPrinter(), true);
    profiler.SetTrafo(model.Get());
    profiler.SetOption("InkMax", "100 100 100 0");
    // Five steps keep the tables small: 5^4 = 625 nodes from four inks and 5^3 = 125 from Lab.
    for (const char* grid : {"GridA2B0", "GridA2B1", "GridA2B2", "GridB2A0", "GridB2A1", "GridB2A2", "GridGamut"})
        profiler.SetOption(grid, "5");
    HLICCProfilePrtr printer;
    // The table step is called directly with the caller's transform as model, so no measurements
    // or PrepareData are needed.
    EXPECT_NO_THROW(profiler.CalcPrinterTables(&printer, nullptr));
    for (const uint32_t tag : {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")})
        EXPECT_NE(printer.FindTag(tag, false), nullptr) << tag;
}

TEST(StrandProfilerPrinter, FourInksWithOrangeForBlackGetNoCMYKSeparation)
{
    // Cyan, magenta, yellow and an orange on the fourth channel, measured on a 6-step grid. A
    // CMYK separation would drive the orange as black (74 % orange in the B2A1 grey of L* 20
    // with a locked ink maximum); without a black channel there is none, and the road, left
    // with a four-ink printer and no separation, takes the colorimetric separation.
    HLObjectPtr<HLSubstractiveInkTrafo> model = MultiColorTestPrinter(false, {kMultiColorOrange});
    HLMatrix device = HLGenerateGridChart(model->GetSrcType(), 6);
    const HLMatrix lab = HLColorConvertMatrix(kLab, model->DoTrafoMatrix(device, nullptr));
    // Only the label changes, to the generic four-channel type; the ink values stay. It has to
    // follow the transform call above, which is given the chart in the model's own colour type.
    device.SetColorType(HLNColorTypeForChannels(4));
    const HLString text = HLColorChart(device, lab, nullptr).WriteText();
    struct Case
    {
        const char* inkMax;
        const char* dcsType;
        bool road;
    };
    // None of the four combinations may produce a separation, not even with the data type claimed
    // as CMYK. The road flag picks the first and last for a whole calculation; between them they
    // cover both ink maxima and both data types.
    for (const Case& c : {Case{"Auto", "", true}, Case{"Auto", "CMYK", false}, Case{"100 100 100 100 Lock", "", false},
                          Case{"100 100 100 100 Lock", "CMYK", true}}) {
        StrandProfiler profiler;
        PrinterSetText(profiler, text);
        const char* const options[][2] = {{"InkMax", c.inkMax},  {"BlackGeneration", "Auto"}, {"InkTotal", "Auto"},
                                          {"DCSDataType", c.dcsType}, {"GridA2B0", "9"},     {"GridA2B1", "9"},
                                          {"GridA2B2", "9"},          {"GridB2A0", "9"},     {"GridB2A1", "17"},
                                          {"GridB2A2", "9"},          {"GridGamut", "9"}};
        for (const auto& option : options)
            profiler.SetOption(option[0], option[1]);
        profiler.PrepareData();
        HLVector inkMax;
        // 400 is four inks at 100 %, so the starting total sets no limit of its own.
        double total = 400;
        // MakeSeparation reports "no separation" by returning null, not by raising, so the pointer
        // is tested for validity.
        HLObjectPtr<HLColorSeparationBase> separation(profiler.MakeSeparation(inkMax, total, 0, nullptr), true);
        EXPECT_FALSE(separation.IsValid()) << c.inkMax << " " << c.dcsType;
        if (!c.road)
            continue;
        EXPECT_NO_THROW(profiler.Calculate(nullptr)) << c.inkMax << " " << c.dcsType;
        EXPECT_NE(profiler.GetProfile()->FindTag(HLICCSig("B2A1"), false), nullptr) << c.inkMax << " " << c.dcsType;
    }
    // Black on the fourth channel still gets its separation.
    HLObjectPtr<HLSubstractiveInkTrafo> cmyk = MultiColorTestPrinter(true, {});
    // This is the counter-check with the same locked ink maximum. Without it, the null results
    // above could come from the set-up instead of the missing black channel.
    StrandProfiler profiler;
    // Both calls generate the same 5-step grid, so each device column lines up with its measured
    // colour.
    PrinterSetText(profiler, HLColorChart(HLGenerateGridChart(kCMYK, 5),
                                          HLColorConvertMatrix(kLab, cmyk->DoTrafoMatrix(HLGenerateGridChart(kCMYK, 5), nullptr)),
                                          nullptr)
                                 .WriteText());
    profiler.SetOption("InkMax", "100 100 100 100 Lock");
    profiler.PrepareData();
    HLVector inkMax;
    double total = 400;
    HLObjectPtr<HLColorSeparationBase> separation(profiler.MakeSeparation(inkMax, total, 0, nullptr), true);
    EXPECT_TRUE(separation.IsValid());
}
