// The profiler's ink-mixing model: the "MixInk..." options, where the inks come from, when the
// model is fitted, the profile type "MergePrinter" and the table step of the mix profiler.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>
#include <vector>

#include "StrandProfilerDataProbe.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLMath/HLTrafoList.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRefl;

// Logs the role transforms looked up, the fits with the inks' curve corrections at that moment
// and the device transform the table step sees.
class MixInkProbe : public StrandProfilerDataProbe
{
public:
    // The role is logged before the base class looks it up, so a role with no profile set still
    // appears. Each entry ends in a blank, which is why a single lookup compares equal to
    // "RefProfile " and not to "RefProfile".
    HLTrafo* GetRoleTrafo(const HLString& role, int32_t intent, int32_t quality) override
    {
        roles += std::string(role.GetCString()) + " ";
        return StrandProfilerDataProbe::GetRoleTrafo(role, intent, quality);
    }
    // The base step is not called, so no tables are computed and the merge tests stay cheap. What
    // counts here is the transform set on the profiler at this moment: the model is lent for one
    // calculation, and after the return GetTrafo() answers the caller's transform again.
    void CalcPrinterTables(HLICCProfilePrtr*, HLProgress*) override
    {
        ++tableRuns;
        seen = GetTrafo();
        // The type is tested now and kept as a flag, so a test need not follow the pointer after
        // the calculation, when nothing here keeps the model alive.
        seenIsMixModel = seen && dynamic_cast<HLMergeInk2ColorTrafo*>(seen) != nullptr;
    }
    using StrandProfiler::GetMixInkSettings;
    std::string roles;
    // One entry per ink and fit, in ink order: four entries mean one fit of a four-ink model, and
    // a second fit would make eight.
    std::vector<double> fitCorrections;
    int32_t tableRuns = 0;
    // Not owned; it is valid for certain only while the table step runs.
    HLTrafo* seen = nullptr;
    bool seenIsMixModel = false;

protected:
    // The corrections are read before the base class fits, so they show the state the fit starts
    // from and not one it leaves behind.
    void FitInkModel(HLSubstractiveInkTrafo* model, const HLMatrix& device, const HLMatrix& measured) override
    {
        for (int32_t i = 0; i < model->GetInkCount(); ++i)
            fitCorrections.push_back(model->GetCurveCorrection(i));
        StrandProfilerDataProbe::FitInkModel(model, device, measured);
    }
};

// A reference of three inks that answers the preset printer's spectra without black.
class MixInkThreeInkReference : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 3; }
    // 36 values match the 36 rows of the measured spectra in MixInkSetChart, so colours from the
    // reference and from the chart have the same form.
    int32_t GetDstDim(int32_t) const override { return 36; }
    HLColorType GetSrcType() const override { return kCMY; }
    HLColorType GetDstType(HLColorType) const override { return kRefl; }
    // Only the first three components are read and black is set to 0. A four-component CMYK vector
    // therefore works as input too, and its black is ignored.
    HLVector DoTrafo(const HLVector& in) override
    {
        return printer_.DoTrafo(HLVector(4, kCMYK, in.At(0), in.At(1), in.At(2), 0.0));
    }

private:
    // The same preset model prints the chart, so an ink taken from this reference has the colour
    // its measured solid would have had.
    HLCMYKInkModelTrafo printer_;
};

// A two-step CMYK chart printed by the preset ink model as spectra; without the solid of
// dropChannel when it is not negative.
void MixInkSetChart(StrandProfilerDataProbe& probe, int32_t dropChannel)
{
    HLCMYKInkModelTrafo printer;
    const HLMatrix grid = HLGenerateGridChart(kCMYK, 2);
    std::vector<int32_t> keep;
    for (int32_t j = 0; j < grid.GetWidth(); ++j) {
        // Starts false for a negative dropChannel, which ends the inner loop at once and keeps the
        // whole grid. Otherwise it stays true only while each channel matches the solid. With
        // dropChannel 2, the patch 0/0/100/0 matches in all four channels and is left out, while
        // 0/0/100/100 fails at channel 3 and stays, so overprints with yellow are still in the
        // chart.
        bool solid = dropChannel >= 0;
        for (int32_t c = 0; c < 4 && solid; ++c)
            solid = grid.Get(c, j) == (c == dropChannel ? 100 : 0);
        if (!solid)
            keep.push_back(j);
    }
    // The matrices hold one patch per column and are sized after the selection, since the number
    // of patches kept depends on dropChannel.
    HLMatrix device(4, int32_t(keep.size()), kCMYK);
    HLMatrix measured(36, int32_t(keep.size()), kRefl);
    for (size_t k = 0; k < keep.size(); ++k) {
        device.SetCol(int32_t(k), grid.GetCol(keep[k]));
        measured.SetCol(int32_t(k), printer.DoTrafo(grid.GetCol(keep[k])));
    }
    probe.SetData(device, measured);
}

// Euclidean distance in Lab, the CIE 1976 colour difference. Both sides are converted first, so a
// spectrum can be compared with a Lab value.
double MixInkLabDistance(const HLVector& a, const HLVector& b)
{
    const HLVector x = HLColorConvert(kLab, a), y = HLColorConvert(kLab, b);
    double sum = 0;
    for (int32_t i = 0; i < 3; ++i)
        sum += (x.At(i) - y.At(i)) * (x.At(i) - y.At(i));
    return std::sqrt(sum);
}

}  // namespace

// The chart has the solids of all four channels, so the model needs no reference to find its inks;
// nullptr is enough.
TEST(StrandProfilerMixInk, EverySolidGivesAFourInkModelAndTheDefaultsAreStored)
{
    MixInkProbe probe;
    MixInkSetChart(probe, -1);
    HLObjectPtr<HLMergeInk2ColorTrafo> model(probe.CreateMixInkModel(nullptr), true);
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(model->GetInkCount(), 4);
    for (const char* key : {"MixInkMode", "MixInkCurveType", "MixInkCurveCorrection", "MixInkOpacity"})
        EXPECT_EQ(probe.GetOptions().GetString(key), "0") << key;
    // Curve type 0: the reference profile is looked up and the model fitted once.
    EXPECT_EQ(probe.roles, "RefProfile ");
    // Four corrections are one fit of four inks. The lookup of the reference profile above finds
    // none set, and the fit takes place all the same.
    EXPECT_EQ(probe.fitCorrections.size(), 4u);
    // The solid of channel 1 is the measured one.
    HLCMYKInkModelTrafo printer;
    EXPECT_LT(MixInkLabDistance(model->GetInkColor(1), printer.DoTrafo(HLVector(4, kCMYK, 0, 100, 0, 0))), 0.5);
}

// Channel 2, yellow, has no solid in this chart. The overprints that contain yellow do not stand
// in for it: without a reference the call raises NotFound.
TEST(StrandProfilerMixInk, AMissingSolidComesFromTheReferenceOrIsNotFound)
{
    MixInkProbe probe;
    MixInkSetChart(probe, 2);
    EXPECT_EQ(Raised([&] { HLObjectPtr<HLTrafo>(probe.CreateMixInkModel(nullptr), true); }).GetCode(), NotFound);

    HLObjectPtr<HLTrafo> reference(new MixInkThreeInkReference, true);
    HLObjectPtr<HLMergeInk2ColorTrafo> model(probe.CreateMixInkModel(reference.Get()), true);
    ASSERT_EQ(model->GetInkCount(), 4);
    // The model refers to the very transform it was given, not to a copy.
    EXPECT_EQ(model->GetRefTrafo(), reference.Get());
    // The reference takes the first three components, so this is its answer for 0/0/100, the
    // yellow solid that the chart lacks.
    const HLVector yellow = reference->DoTrafo(HLVector(4, kCMYK, 0, 0, 100, 0));
    EXPECT_LT(MixInkLabDistance(model->GetInkColor(2), yellow), 0.5);
}

// A Lab colour can reach the model by two ways, through the measured chart or through the
// reference that fills in a missing ink. Each way is tried alone, and the last case shows that the
// same chart and reference are accepted once both give spectra.
TEST(StrandProfilerMixInk, AModelThatMixesItsOwnInksTakesSpectraOnly)
{
    // A reference that answers Lab for the three inks it takes.
    class LabReference : public MixInkThreeInkReference
    {
    public:
        // The dimension, the type and the values have to change together: three Lab values in
        // place of the 36 of the base class. The source side is inherited, so it still takes three
        // inks.
        int32_t GetDstDim(int32_t) const override { return 3; }
        HLColorType GetDstType(HLColorType) const override { return kLab; }
        HLVector DoTrafo(const HLVector& in) override
        {
            return HLColorConvert(kLab, MixInkThreeInkReference::DoTrafo(in));
        }
    };
    struct Case
    {
        const char* what;
        bool labChart;
        bool labReference;
        // Compared as the beginning of the error detail, so whatever follows it is left open.
        const char* text;  // empty: a model
    };
    const Case cases[] = {
        {"Lab chart", true, false, "the colour of ink 0 is Lab, not a spectrum"},
        {"Lab reference for the missing yellow", false, true, "the substrate colour is Lab, not a spectrum"},
        {"spectra throughout", false, false, ""},
    };
    for (const Case& c : cases) {
        // A new probe for each case, since both the chart and the stored options would otherwise
        // carry over to the next one.
        MixInkProbe probe;
        MixInkSetChart(probe, 2);
        if (c.labChart) {
            // Both matrices are held in locals before SetData replaces the data they come from.
            // The device values stay as they are and only the colours change from spectra to Lab.
            const HLMatrix device = probe.GetDCSData(), lab = HLColorConvertMatrix(kLab, probe.GetPCSData());
            probe.SetData(device, lab);
        }
        HLObjectPtr<HLTrafo> reference(c.labReference ? new LabReference : new MixInkThreeInkReference, true);
        if (*c.text == 0) {
            HLObjectPtr<HLMergeInk2ColorTrafo> model(probe.CreateMixInkModel(reference.Get()), true);
            EXPECT_EQ(model->GetInkCount(), 4) << c.what;
            continue;
        }
        const HLError e = Raised([&] { HLObjectPtr<HLTrafo>(probe.CreateMixInkModel(reference.Get()), true); });
        EXPECT_EQ(e.GetCode(), ArgErr) << c.what;
        // rfind with position 0 can match only at the start of the detail, so a result of 0 means
        // that the detail begins with the text.
        EXPECT_EQ(std::string(e.GetDetail()).rfind(c.text, 0), 0u) << c.what << ": " << e.GetDetail();
    }
}

// The two probes cover the two sides of the curve type. Type 1 leaves out both the lookup of the
// reference and the fit; the default type 0 fits first and only then applies the curve correction
// from the options.
TEST(StrandProfilerMixInk, CurveTypeSkipsTheFitAndCorrectionIsZeroWhileFitting)
{
    MixInkProbe probe;
    MixInkSetChart(probe, -1);
    probe.SetOption("MixInkCurveType", "1");
    HLObjectPtr<HLMergeInk2ColorTrafo> model(probe.CreateMixInkModel(nullptr), true);
    EXPECT_EQ(probe.roles, "");
    EXPECT_TRUE(probe.fitCorrections.empty());
    // Channel 3 is the last ink, so the type has reached the end of the ink list.
    EXPECT_EQ(model->GetCurveType(3), 1);

    MixInkProbe second;
    MixInkSetChart(second, -1);
    // A percentage: the stored 50 becomes a correction of 0.5 in the model.
    second.SetOption("MixInkCurveCorrection", "50");
    second.SetOption("MixInkOpacity", "30");
    second.SetOption("MixInkMode", "1");
    HLObjectPtr<HLMergeInk2ColorTrafo> bent(second.CreateMixInkModel(nullptr), true);
    ASSERT_EQ(second.fitCorrections.size(), 4u);
    // The fit has to see unbent curves. A correction already set at that time would enter the
    // fitted values and then act a second time in the finished model.
    for (double c : second.fitCorrections)
        EXPECT_EQ(c, 0.0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(bent->GetCurveCorrection(i), 0.5);
        EXPECT_EQ(bent->GetMixMode(i), 1);
    }
}

// The missing reference is an error of this profile type itself. The chart has every solid, and
// CreateMixInkModel accepts the same data without a reference, so ArgErr cannot come from a
// missing ink.
TEST(StrandProfilerMixInk, MergePrinterNeedsAReferenceAndLendsItsModelForOneCalculation)
{
    MixInkProbe probe;
    MixInkSetChart(probe, -1);
    probe.SetOption("ProfileType", "MergePrinter");
    EXPECT_EQ(Raised([&] { probe.CalcMergePrinter(nullptr); }).GetCode(), ArgErr);
    // The error comes before the table step, so no calculation has begun.
    EXPECT_EQ(probe.tableRuns, 0);

    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    probe.SetRoleProfile("RefProfile", reference.Get());
    // A transform that is plainly not a mix model, so the probe can tell the lent model from the
    // caller's own.
    HLObjectPtr<HLTrafo> own(new HLDefaultColorTrafo(kCMYK, kLab), true);
    probe.SetTrafo(own.Get());
    probe.CalcMergePrinter(nullptr);
    EXPECT_EQ(probe.tableRuns, 1);
    EXPECT_TRUE(probe.seenIsMixModel);
    EXPECT_EQ(probe.GetTrafo(), own.Get());
    // "MergePrinter" reads the options without storing them.
    EXPECT_FALSE(probe.GetOptions().Contains("MixInkMode"));

    // Without a transform of the caller's there is none afterwards either.
    probe.SetTrafo(nullptr);
    probe.CalcMergePrinter(nullptr);
    EXPECT_EQ(probe.tableRuns, 2);
    EXPECT_EQ(probe.GetTrafo(), nullptr);
}

TEST(StrandProfilerMixInk, MergePrinterGivesTheCallersTransformBackAfterAFailure)
{
    // The table step fails: the printer road stops, the caller's transform is back.
    class FailingTables : public MixInkProbe
    {
    public:
        // Raises at the point where the mix model has already taken the place of the caller's
        // transform, so the restoring has to happen while the error passes through
        // CalcMergePrinter.
        void CalcPrinterTables(HLICCProfilePrtr*, HLProgress*) override { HLRaise(FileNotOpen, nullptr, kSource, 1); }
    };
    FailingTables probe;
    MixInkSetChart(probe, -1);
    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    probe.SetRoleProfile("RefProfile", reference.Get());
    HLObjectPtr<HLTrafo> own(new HLDefaultColorTrafo(kCMYK, kLab), true);
    probe.SetTrafo(own.Get());
    EXPECT_EQ(Raised([&] { probe.CalcMergePrinter(nullptr); }).GetCode(), FileNotOpen);
    EXPECT_EQ(probe.GetTrafo(), own.Get());
}

namespace {

// The Lab of CMYK percentages through a profile's relative colorimetric A2B table, by LittleCMS.
cmsCIELab MixInkLcmsLab(cmsHPROFILE profile, const double* cmyk)
{
    // A null white point gives LittleCMS's default, D50, the white of the profile connection
    // space. The source profile stays open and belongs to the caller.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t =
        cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    // Lab 0/0/0 is the result when no transform can be made from the profile.
    cmsCIELab out{};
    if (t) {
        cmsDoTransform(t, cmyk, &out, 1);
        cmsDeleteTransform(t);
    }
    // A LittleCMS transform does not need its profiles once it is created, and closing the Lab
    // profile here covers the case without a transform too.
    cmsCloseProfile(lab);
    return out;
}

}  // namespace

// The chart is made to disagree with the base profile on purpose, so that the saved tables show
// which of the two they were built from.
TEST(StrandProfilerMixInk, MixProfilerSavesAPrinterProfileOfItsModelOverTheBase)
{
    HLScratchFolder scratch;
    const std::string basePath = scratch.Path("base.icc");
    HLObjectPtr<HLICCProfile> base = HLMakePrinterFixture();
    base->WriteToFile(HLFileSpec(basePath.c_str()), kHLICCWriteVersion2, true, true);

    StrandMixProfiler mix;
    mix.SetBaseProfile(HLFileSpec(basePath.c_str()));
    // The base transform exists once the base profile is set; the chart below is computed through
    // it.
    ASSERT_NE(mix.GetBaseTrafo(), nullptr);
    // The chart: the base printer's colours on a two-step grid, every print but the paper 8
    // darker; a model of the data would follow them, the mix model's inks all go through the base.
    HLObjectPtr<HLTrafo> typed(new HLTrafoList(HLObjectPtr<HLTrafo>(new HLDefaultColorTrafo(kCMYK, kCMYK), true).Get(),
                                               mix.GetBaseTrafo()),
                               true);
    const HLMatrix device = HLGenerateGridChart(kCMYK, 2);
    HLMatrix lab = HLColorConvertMatrix(kLab, typed->DoTrafoMatrix(device, nullptr));
    for (int32_t j = 0; j < lab.GetWidth(); ++j)
        if (device.Get(0, j) + device.Get(1, j) + device.Get(2, j) + device.Get(3, j) > 0)
            lab.GetRef(0, j) -= 8.0;
    // One chart text carries both the device values and the colours, so the same string serves as
    // DCSData and as PCSData.
    const HLString text = HLColorChart(device, lab, nullptr).WriteText();
    mix.SetOption("DCSData", text);
    mix.SetOption("PCSData", text);
    // Small grids keep the full calculation of all tables short.
    const char* const options[][2] = {{"ProfileType", "Printer"}, {"ProfileSize", "2"}, {"GridA2B0", "9"},
                                      {"GridA2B1", "9"},          {"GridA2B2", "9"},    {"GridB2A0", "9"},
                                      {"GridB2A1", "9"},          {"GridB2A2", "9"},    {"GridGamut", "9"},
                                      {"BlackGeneration", "Auto"}, {"InkTotal", "300"}};
    for (const auto& option : options)
        mix.SetOption(option[0], option[1]);
    // The whole road runs here, from options and data to finished tables; SaveToFile then writes
    // what Calculate has left in the profiler.
    mix.Calculate(nullptr);
    const std::string path = scratch.Path("mix.icc");
    mix.SaveToFile(HLFileSpec(path.c_str()));
    // The table step stores the four options.
    EXPECT_EQ(mix.GetOptions().GetString("MixInkOpacity"), "0");

    cmsHPROFILE saved = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(saved), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(saved), cmsSigCmykData);
    cmsHPROFILE original = cmsOpenProfileFromFile(basePath.c_str(), "r");
    ASSERT_NE(original, nullptr);
    // Every ink goes through the base, so the tables follow the base printer.
    const double probes[][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {100, 100, 0, 0}, {0, 0, 0, 100}};
    for (const auto& p : probes) {
        const cmsCIELab a = MixInkLcmsLab(saved, p), b = MixInkLcmsLab(original, p);
        // The limit separates the two possible origins. The chart is 8 darker in L for each print
        // with ink, so tables that followed it would miss the base by about 8 at the solids, well
        // over 3.0. The paper was not shifted and only checks the white.
        EXPECT_LT(cmsDeltaE(&a, &b), 3.0) << p[0] << "/" << p[1] << "/" << p[2] << "/" << p[3];
    }
    cmsCloseProfile(original);
    cmsCloseProfile(saved);
}

namespace {

// Keeps the extra inks and curves the conversion hands to its table steps.
class MixInkConversionProbe : public StrandProfilerDataProbe
{
public:
    // Stands in for the table step and computes nothing. Inks and curves are copied because they
    // are handed over for the call only; the tests read them after the conversion has returned.
    void CalcMixInkLinkTables(HLICCDeviceProfileLink*, HLICCProfile* source, HLICCProfile*,
                              const HLArray<HLSpotColor>& given, HLColorLinearization* givenCurves,
                              HLProgress*) override
    {
        ++tableRuns;
        sourceSpace = source->GetColorSpace();
        inks = given;
        curves = givenCurves ? givenCurves->GetChannelCount() : 0;
        if (givenCurves)
            curve5 = givenCurves->GetCurve(5);
        // The null test comes first, so a conversion without curves leaves the flag false. The
        // indices 4 and 5 are the two channels beyond CMYK in the six-ink chart.
        curve4Identity = givenCurves && givenCurves->GetCurve(4).IsIdentity(1e-6);
    }
    int32_t tableRuns = 0;
    uint32_t sourceSpace = 0;
    HLArray<HLSpotColor> inks;
    // 0 means that no curves were handed over; otherwise one curve per channel of the chart.
    int32_t curves = 0;
    HLCurveLinearization curve5;
    bool curve4Identity = false;
};

// The four characters are the ICC colour space signature 6CLR, six channels without named inks.
const HLColorType kSixInks = HLMakeColorTypeCode('6', 'C', 'L', 'R');

// Paper, a three-step ramp of channel 4, channel 5 at 0 and solid5 only, and a CMYK patch.
void MixInkSetSixInkChart(StrandProfilerDataProbe& probe, double solid5)
{
    // One row per patch here, while the matrices take one patch per column, hence the swapped
    // indices in the loops below. With solid5 at 100, channel 5 has a ramp of two steps, paper and
    // solid; with 90 it has no solid at all.
    const double patches[][6] = {
        {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 50, 0}, {0, 0, 0, 0, 100, 0}, {0, 0, 0, 0, 0, solid5}, {50, 40, 30, 20, 0, 0}};
    const double labs[][3] = {{95, 0, -2}, {70, 30, 10}, {50, 60, 30}, {60, -40, 40}, {45, 5, 5}};
    HLMatrix device(6, 5, kSixInks), lab(3, 5, kLab);
    for (int32_t j = 0; j < 5; ++j) {
        for (int32_t c = 0; c < 6; ++c)
            device.GetRef(c, j) = patches[j][c];
        for (int32_t c = 0; c < 3; ++c)
            lab.GetRef(c, j) = labs[j][c];
    }
    probe.SetData(device, lab);
}

}  // namespace

// The source profile decides which channels are extra. Its CMYK covers channels 0 to 3 of the six,
// so 4 and 5 become two spot inks, and without a source profile the conversion raises PtrInvalid.
TEST(StrandProfilerMixInk, ConversionMakesTheChannelsBeyondTheSourceExtraInks)
{
    MixInkConversionProbe probe;
    MixInkSetSixInkChart(probe, 100);
    EXPECT_EQ(Raised([&] { probe.CalcMixInkConversion(nullptr); }).GetCode(), PtrInvalid);

    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    probe.SetRoleProfile("SrcProfile", cmyk.Get());
    probe.CalcMixInkConversion(nullptr);
    ASSERT_EQ(probe.tableRuns, 1);
    EXPECT_EQ(probe.sourceSpace, HLICCSig("CMYK"));
    ASSERT_EQ(probe.inks.GetCount(), 2);
    // Channel 4's ramp: paper, 50 and 100; channel 5's: paper and its solid.
    EXPECT_EQ(probe.inks[0].GetMeasurement(-1).GetToneCount(), 3);
    EXPECT_EQ(probe.inks[1].GetMeasurement(-1).GetToneCount(), 2);
    // With MixInkOptimize at its default 0 the inks get a small opacity of 0.01, although the
    // stored MixInkOpacity is 0. The second run below, with the option at 1, hands over exactly 0.
    for (const HLSpotColor& ink : probe.inks)
        EXPECT_DOUBLE_EQ(ink.GetOpacity(), 0.01);
    for (const char* key : {"MixInkOpacity", "MixInkConversion", "MixInkOptimize"})
        EXPECT_EQ(probe.GetOptions().GetString(key), "0") << key;
    // Without a reference the two-step ramp gets no curve.
    EXPECT_EQ(probe.curves, 0);

    probe.SetOption("MixInkOptimize", "1");
    probe.SetOption("MixInkConversion", "2");
    // The same probe runs again and the table step overwrites the inks, so the loop sees those of
    // this run. The defaults stored by the first run are still set, apart from the two options
    // changed here.
    probe.CalcMixInkConversion(nullptr);
    for (const HLSpotColor& ink : probe.inks) {
        EXPECT_EQ(ink.GetOpacity(), 0.0);
        EXPECT_EQ(ink.GetConversion(), 2);
    }
}

// Two steps give only the ends of a ramp and say nothing of its course, so the course is borrowed
// from the reference. Channel 4 has a measured middle step and keeps an identity curve.
TEST(StrandProfilerMixInk, ConversionTakesTheToneCurveOfATwoStepRampFromTheReference)
{
    MixInkConversionProbe probe;
    MixInkSetSixInkChart(probe, 100);
    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    probe.SetRoleProfile("SrcProfile", cmyk.Get());
    probe.SetRoleProfile("RefProfile", cmyk.Get());
    probe.CalcMixInkConversion(nullptr);
    // Curves come for all six channels as soon as one channel needs one.
    ASSERT_EQ(probe.curves, 6);
    EXPECT_TRUE(probe.curve4Identity);
    // Channel 5 follows the reference's last channel, black, from paper to solid in Lab.
    HLObjectPtr<HLTrafo> reference(probe.GetReferenceTrafo(), true);
    HLCurveLinearization black;
    // Rebuilds the expected curve independently: the blend from CMYK white to the solid of channel
    // 3, black, judged in Lab.
    HLCalcBlendCurve(&black, reference.Get(), HLWhiteOfType(kCMYK), HLChannelPrimary(kCMYK, 3), kLab);
    // Guards the comparison below. If black's curve were close to the identity, a channel 5 left
    // without a borrowed curve would pass as well.
    EXPECT_FALSE(black.IsIdentity(1e-3));
    for (double t : {0.2, 0.5, 0.8})
        EXPECT_NEAR(probe.curve5.Apply(t), black.Apply(t), 1e-9) << t;
}

// Channel 5 ends at 90 here. The highest step present is not taken for the solid, and the error
// comes before the table step, though channel 4 has its 100.
TEST(StrandProfilerMixInk, ConversionNeedsASolidOfEveryExtraInk)
{
    MixInkConversionProbe probe;
    MixInkSetSixInkChart(probe, 90);
    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    probe.SetRoleProfile("SrcProfile", cmyk.Get());
    EXPECT_EQ(Raised([&] { probe.CalcMixInkConversion(nullptr); }).GetCode(), NotFound);
    EXPECT_EQ(probe.tableRuns, 0);
}

TEST(StrandProfilerMixInk, ConversionSavesADeviceLinkFromTheSourceAndItsExtraInks)
{
    HLScratchFolder scratch;
    // The plain data probe, not MixInkConversionProbe, so the real table step runs and there is a
    // link to save.
    StrandProfilerDataProbe probe;
    MixInkSetSixInkChart(probe, 100);
    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    probe.SetRoleProfile("SrcProfile", cmyk.Get());
    probe.SetRoleProfile("DstProfile", cmyk.Get());
    probe.SetOption("GridA2B0", "5");
    probe.CalcMixInkConversion(nullptr);
    const std::string path = scratch.Path("link.icc");
    probe.SaveToFile(HLFileSpec(path.c_str()));
    cmsHPROFILE link = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(link), cmsSigLinkClass);
    // In a device link the colour space is the input side and the PCS field holds the output
    // space, hence six channels here and CMYK below.
    EXPECT_EQ(cmsChannelsOf(cmsGetColorSpace(link)), 6u);
    EXPECT_EQ(cmsGetPCS(link), cmsSigCmykData);
    // The source's own channels alone pass the link close to unchanged (same profile both sides).
    cmsHTRANSFORM t = cmsCreateTransform(link, FLOAT_SH(1) | COLORSPACE_SH(PT_MCH6) | CHANNELS_SH(6) | BYTES_SH(0), nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    ASSERT_NE(t, nullptr);
    // LittleCMS takes ink values in doubles as percentages, for six channels as for CMYK. Input
    // and output can therefore be compared directly, and the limit of 5.0 is in percentage points.
    const double in[6] = {40, 30, 20, 10, 0, 0};
    double out[4] = {};
    cmsDoTransform(t, in, out, 1);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(out[c], in[c], 5.0) << c;
    cmsDeleteTransform(t);
    cmsCloseProfile(link);
}
