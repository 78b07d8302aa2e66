/*
 * Checks two kinds of link through the profiles they write: ink-limit links and links optimised
 * from a chart printed through an older link. LittleCMS converts test colours through the written
 * bytes, and the results are compared with limits or with a printer model. For the optimiser,
 * StrandOptimizeSetup makes a chart that reads 2 L* lighter than the model, and Prepare gives it
 * to a StrandOptimizeProbe together with the three profiles. Prepare and further options must come
 * before Calculate, during which the probe notes the members of the sampled chain.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <string>
#include <utility>
#include <vector>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "StrandLinkTestSupport.h"
#include "StrandProfilerDataProbe.h"

namespace {

// The ink-limit link of the options, written and opened by LittleCMS.
HLBytes StrandInkLimitLink(StrandProfiler& profiler, const StrandLinkOptions& options)
{
    profiler.SetOption("ProfileType", "InkLimitDeviceLink");
    for (const auto& [key, value] : options)
        profiler.SetOption(key, value);
    // The caller keeps the profiler, so it can still read the options stored back and the profile
    // after this.
    profiler.Calculate(nullptr);
    return HLWriteProfileBytes(*profiler.GetProfile(), 0);
}

}  // namespace

TEST(StrandProfilerInkLimitLink, ClipLimitsTheTotalAndKeepsColoursWithinIt)
{
    StrandProfiler profiler;
    const HLBytes bytes = StrandInkLimitLink(profiler, {{"InkLimitMode", "clip"}, {"InkTotal", "300"}});
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigCmykData);
    EXPECT_TRUE(cmsIsTag(lcms.Get(), cmsSigProfileSequenceDescTag));
    const auto out = StrandLinkConvert(bytes, TYPE_CMYK_DBL, {{100, 100, 100, 100}, {40, 30, 20, 10}, {0, 0, 0, 0}});
    ASSERT_EQ(out.size(), 3u);
    // Of 400 % only 300 % may remain. Black keeps its 100 and the CMY inks share the other 200:
    // 72.22 + 63.89 + 63.89.
    StrandExpectColour(out[0], {72.22, 63.89, 63.89, 100}, 0.05);
    // A total of 100 % is far below the limit, and clipping must not touch it.
    StrandExpectColour(out[1], {40, 30, 20, 10}, 0.05);
    StrandExpectColour(out[2], {0, 0, 0, 0}, 0.05);
    // The defaults are stored back.
    EXPECT_EQ(profiler.GetOption("InkLimitChannel", "", false), HLString("100 100 100 100"));
    EXPECT_EQ(profiler.GetOption("InkMax", "", false), HLString("100 100 100 100"));
}

TEST(StrandProfilerInkLimitLink, OtherModesScaleTheWholeRangeAndTheDefaultLimitsNothing)
{
    StrandProfiler scaled;
    // Only the exact text "clip" clips.
    const auto s = StrandLinkConvert(StrandInkLimitLink(scaled, {{"InkLimitMode", "Clip"}, {"InkTotal", "300"}}),
                                     TYPE_CMYK_DBL, {{100, 100, 100, 100}, {0, 0, 0, 0}, {80, 70, 60, 20}});
    ASSERT_EQ(s.size(), 3u);
    StrandExpectColour(s[0], {72.22, 63.89, 63.89, 100}, 0.05);
    StrandExpectColour(s[1], {0, 0, 0, 0}, 0.05);
    // Scaling moves colours within the total too (clipping keeps this one, of 230 %).
    EXPECT_LT(s[2][0] + s[2][1] + s[2][2] + s[2][3], 225.0);
    // Black keeps its 20 %, so the whole reduction falls on the CMY inks.
    EXPECT_NEAR(s[2][3], 20, 0.05);

    const std::vector<std::vector<double>> colours = {{100, 100, 100, 100}, {40, 30, 20, 10}, {0, 100, 100, 0}};
    StrandProfiler profiler;
    // No options at all: even the 400 % of the first colour has to come through.
    const auto out = StrandLinkConvert(StrandInkLimitLink(profiler, {}), TYPE_CMYK_DBL, colours);
    ASSERT_EQ(out.size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        StrandExpectColour(out[i], colours[i], 0.05);
}

TEST(StrandProfilerInkLimitLink, ZeroLimitsTo200AndAutoNeedsMeasurements)
{
    StrandProfiler zero;
    // A total of "0" acts as a limit of 200 %, not as no ink and not as no limit.
    const auto out = StrandLinkConvert(StrandInkLimitLink(zero, {{"InkLimitMode", "clip"}, {"InkTotal", "0"}}),
                                       TYPE_CMYK_DBL, {{100, 100, 100, 100}, {0, 100, 100, 0}, {80, 60, 50, 40}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[0][0] + out[0][1] + out[0][2] + out[0][3], 200, 0.1);
    // This colour has exactly 200 % and shows that the limit itself is still allowed.
    StrandExpectColour(out[1], {0, 100, 100, 0}, 0.05);
    // The input has 230 %: black stays at 40, so CMY must fall from 190 to 160.
    EXPECT_NEAR(out[2][0] + out[2][1] + out[2][2] + out[2][3], 200, 0.1);
    EXPECT_NEAR(out[2][3], 40, 0.05);

    StrandProfiler automatic;
    automatic.SetOption("ProfileType", "InkLimitDeviceLink");
    automatic.SetOption("InkTotal", "Auto");
    // No data were set on this profiler, so "Auto" has nothing to find the limit from and the run
    // raises an error.
    ExpectError([&] { automatic.Calculate(nullptr); }, ArgErr, 1470);
}

TEST(StrandProfilerInkLimitLink, RGBLinkUsesTheRGBGrid)
{
    StrandProfiler profiler;
    const HLBytes bytes = StrandInkLimitLink(profiler, {{"InkLimitRGB", "1"}, {"InkLimitMode", "clip"}});
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigRgbData);
    const auto* lut = static_cast<const cmsPipeline*>(cmsReadTag(lcms.Get(), cmsSigAToB0Tag));
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(cmsPipelineInputChannels(lut), 3u);
    EXPECT_EQ(cmsPipelineOutputChannels(lut), 3u);
    const StrandGridSizes rgb = profiler.GetGridSizes(HLColorTypes::kRGB);
    const auto* table = dynamic_cast<const HLICCLutTag*>(profiler.GetProfile()->FindTag(0x41324230, true));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetGridPoints(), rgb.a2b[0]);
    // The check above proves something only while the RGB and CMYK grids differ, so this makes
    // sure they do.
    EXPECT_NE(rgb.a2b[0], profiler.GetGridSizes(HLColorTypes::kCMYK).a2b[0]);
    // Within the total (300 for three channels) every RGB colour passes unchanged.
    const auto out = StrandLinkConvert(bytes, TYPE_RGB_DBL, {{0.2, 0.5, 0.9}, {1, 1, 1}});
    ASSERT_EQ(out.size(), 2u);
    // RGB values run from 0 to 1 here, not from 0 to 100 as for CMYK, so the tolerance is smaller
    // too.
    StrandExpectColour(out[0], {0.2, 0.5, 0.9}, 0.001);
    StrandExpectColour(out[1], {1, 1, 1}, 0.001);
}

namespace {

// Keeps the chain the link optimiser samples, as the kinds of its members.
class StrandOptimizeProbe : public StrandProfilerDataProbe
{
public:
    std::vector<std::string> members;
    // The last exception of the chain: its flags, tolerance and the areas its rules gave.
    int32_t exceptionFlags = 0;
    double exceptionTolerance = 0;
    std::vector<HLExceptionArea> areas;

protected:
    // Called by the profiler while Calculate runs, so whatever a test wants to check must be
    // copied out of the chain here.
    void OnOptimizedChain(HLTrafo* chain) override
    {
        auto* list = dynamic_cast<HLTrafoList*>(chain);
        // A failed check leaves only this function; Calculate itself goes on.
        ASSERT_NE(list, nullptr);
        // A further call replaces the earlier record instead of adding to it.
        members.clear();
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            HLTrafo* t = list->Get(i);
            if (auto* exception = dynamic_cast<HLColorException*>(t)) {
                // Each exception overwrites the values of the one before, so after the loop those
                // of the last remain.
                exceptionFlags = exception->GetFlags();
                exceptionTolerance = exception->GetTolerance();
                areas.assign(exception->GetAreas().GetConstData(),
                             exception->GetAreas().GetConstData() + exception->GetAreas().GetCount());
            }
            // The nested list is the optimisation step itself. A member of another kind appears
            // under its class name, so a failed comparison shows what it was.
            members.push_back(dynamic_cast<HLColorException*>(t)     ? "exception"
                              : dynamic_cast<HLSetRefVectorTrafo*>(t) ? "reference"
                              : dynamic_cast<HLTrafoList*>(t)         ? "optimisation"
                                                                      : t->GetClassName());
        }
    }
};

// One printer profile at both ends of an identity link; the print through the link measured
// 2 L* too light.
struct StrandOptimizeSetup
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfileLink> identity;
    HLObjectPtr<HLTrafo> model;
    HLMatrix device;
    HLMatrix measured;

    // With paper the data begin with a patch of it.
    explicit StrandOptimizeSetup(bool paper = false)
    {
        using namespace HLColorTypes;
        identity.Set(new HLICCProfileLink(), true);
        HLDefaultColorTrafo same(kCMYK, kCMYK);
        // The link to be improved changes nothing, so the colour printed through it is that of the
        // input inks.
        identity->SetA2B0FromTrafo(&same, 256, 256, 9, nullptr);
        model.Set(printer->CreateDeviceToPCSTrafo(3, 0, nullptr), true);
        std::vector<HLVector> colours;
        if (paper)
            colours.push_back(HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0));
        // Three steps each of cyan and magenta and two each of yellow and black make 36 patches,
        // or 37 with paper.
        for (double c : {10.0, 40.0, 70.0})
            for (double m : {10.0, 40.0, 70.0})
                for (double y : {10.0, 50.0})
                    for (double k : {0.0, 30.0})
                        colours.push_back(HLVector(4, kCMYK, c, m, y, k));
        device = HLMatrix(4, static_cast<int32_t>(colours.size()), kCMYK);
        measured = HLMatrix(3, device.GetWidth(), kLab);
        for (int32_t i = 0; i < device.GetWidth(); ++i) {
            device.SetCol(i, colours[i]);
            HLVector lab = HLColorConvert(kLab, model->DoTrafo(colours[i]));
            // Raises L* alone, so each measured patch lies exactly 2 away from the model's colour.
            lab[0] += 2;
            measured.SetCol(i, lab);
        }
    }

    // Changes only the profiler, so one setup can serve several probes. Options set afterwards
    // replace these, as the tests with a grid of "5" do.
    void Prepare(StrandOptimizeProbe& profiler) const
    {
        profiler.SetOption("ProfileType", "OptimizeDeviceLink");
        profiler.SetOption("GridA2B0", "9");
        profiler.SetRoleProfile("SrcProfile", printer.Get());
        profiler.SetRoleProfile("DstProfile", printer.Get());
        profiler.SetRoleProfile("Src2DstProfile", identity.Get());
        // The chart goes in directly as matrices, so no measurement file is read.
        profiler.SetData(device, measured);
    }
};

}  // namespace

TEST(StrandProfilerOptimizeLink, TheNewLinkPrintsTheTargetsTheOldOneMissed)
{
    using namespace HLColorTypes;
    const StrandOptimizeSetup setup;
    StrandOptimizeProbe profiler;
    setup.Prepare(profiler);
    profiler.SetOption("Rendering", "3");
    profiler.Calculate(nullptr);
    // The test sets no "OOGMethod", so this is the default the run stored back.
    EXPECT_EQ(profiler.GetOption("OOGMethod", "", false), HLString("Perceptual"));
    EXPECT_EQ(profiler.members, std::vector<std::string>{"optimisation"});

    const HLBytes bytes = HLWriteProfileBytes(*profiler.GetProfile(), 0);
    std::vector<std::vector<double>> inputs;
    for (int32_t i = 0; i < setup.device.GetWidth(); ++i)
        inputs.push_back({setup.device.Get(0, i), setup.device.Get(1, i), setup.device.Get(2, i), setup.device.Get(3, i)});
    const auto out = StrandLinkConvert(bytes, TYPE_CMYK_DBL, inputs);
    ASSERT_EQ(out.size(), inputs.size());
    double before = 0, after = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // Source and destination are the same printer, so the target of a patch is the model's
        // colour for its own input inks.
        const HLVector target = HLColorConvert(kLab, setup.model->DoTrafo(setup.device.GetCol(int32_t(i))));
        HLVector printed =
            HLColorConvert(kLab, setup.model->DoTrafo(HLVector(4, kCMYK, out[i][0], out[i][1], out[i][2], out[i][3])));
        // Imitates the real print: the corrected inks go through the model and come out 2 L* too
        // light, like the chart.
        printed[0] += 2;
        before += setup.measured.GetCol(int32_t(i)).Distance(target);
        after += printed.Distance(target);
    }
    before /= out.size();
    after /= out.size();
    // Holds by construction and confirms that the setup has the error the optimisation is to
    // remove.
    EXPECT_NEAR(before, 2.0, 1e-6);
    EXPECT_LT(after, 0.5);

    // A limit above the deviation keeps the link as it was, within the table's precision.
    StrandOptimizeProbe lenient;
    setup.Prepare(lenient);
    lenient.SetOption("Rendering", "3");
    // The deviation of 2 is below the limit of 5, so no patch calls for a correction.
    lenient.SetOption("OptimizationLimit", "5");
    lenient.Calculate(nullptr);
    const auto same = StrandLinkConvert(HLWriteProfileBytes(*lenient.GetProfile(), 0), TYPE_CMYK_DBL, inputs);
    ASSERT_EQ(same.size(), inputs.size());
    for (size_t i = 0; i < same.size(); ++i)
        StrandExpectColour(same[i], inputs[i], 0.05);
}

TEST(StrandProfilerOptimizeLink, MissingRolesAndTheExceptionBrackets)
{
    const StrandOptimizeSetup setup;
    for (const char* missing : {"SrcProfile", "DstProfile", "Src2DstProfile"}) {
        StrandOptimizeProbe profiler;
        setup.Prepare(profiler);
        // The object and the option text are both cleared, because a profile can also be named
        // through the option.
        profiler.SetRoleProfile(missing, nullptr);
        profiler.SetOption(missing, "");
        EXPECT_EQ(Raised([&] { profiler.Calculate(nullptr); }).GetCode(), ArgErr) << missing;
    }
    // "AutoOn" alone asks for no exception; "PreserveTVI" for both, the tone-value one first.
    struct Case
    {
        const char* flags;
        std::vector<std::string> members;
    };
    // The second mask puts one exception at each end of the chain, with the reference and the
    // optimisation between them.
    const Case cases[] = {{"268435456", {"optimisation"}},
                          {"1073741824", {"exception", "reference", "optimisation", "exception"}}};
    for (const Case& c : cases) {
        StrandOptimizeProbe profiler;
        setup.Prepare(profiler);
        profiler.SetOption("Rendering", "3");
        profiler.SetOption("GridA2B0", "5");
        profiler.SetOption("DLOptimizeExceptions", c.flags);
        profiler.Calculate(nullptr);
        EXPECT_EQ(profiler.members, c.members) << c.flags;
    }
}

namespace {

// The mean colour difference between what the link's outputs print (2 L* too light, as measured)
// and the expected colours of the link's inputs, both converted by LittleCMS.
double StrandMeanPrintError(const StrandOptimizeSetup& setup, const HLBytes& link,
                            const std::vector<HLVector>& expected)
{
    using namespace HLColorTypes;
    std::vector<std::vector<double>> inputs;
    for (int32_t i = 0; i < setup.device.GetWidth(); ++i) {
        const HLVector c = setup.device.GetCol(i);
        inputs.push_back({c.At(0), c.At(1), c.At(2), c.At(3)});
    }
    const auto out = StrandLinkConvert(link, TYPE_CMYK_DBL, inputs);
    // An EXPECT, since ASSERT macros can't be used in a function that returns a value.
    EXPECT_EQ(out.size(), inputs.size());
    double sum = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        HLVector printed =
            HLColorConvert(kLab, setup.model->DoTrafo(HLVector(4, kCMYK, out[i][0], out[i][1], out[i][2], out[i][3])));
        printed[0] += 2;
        sum += printed.Distance(expected[i]);
    }
    // With no outputs the huge value makes the caller's upper bound fail and avoids a division by
    // zero.
    return out.empty() ? 1e9 : sum / out.size();
}

}  // namespace

TEST(StrandProfilerOptimizeLink, RelativeTargetsFollowThePaperOfThePrint)
{
    using namespace HLColorTypes;
    // The paper patch is needed here: it becomes column 0, which is read as the measured white
    // below.
    const StrandOptimizeSetup setup(true);
    // The source's colours scaled in XYZ from its media white onto the measured paper.
    const HLVector sourceWhite = setup.printer->GetWhitePoint(false);
    const HLVector paper = HLColorConvert(kXYZ, setup.measured.GetCol(0));
    std::vector<HLVector> relative, absolute;
    double before = 0;
    for (int32_t i = 0; i < setup.device.GetWidth(); ++i) {
        const HLVector colour = HLColorConvert(kLab, setup.model->DoTrafo(setup.device.GetCol(i)));
        HLVector xyz = HLColorConvert(kXYZ, colour);
        // Each of X, Y and Z gets its own factor, so the source's white lands exactly on the
        // measured paper and the other colours move in proportion.
        for (int32_t c = 0; c < 3; ++c)
            xyz[c] *= paper.At(c) / sourceWhite.At(c);
        relative.push_back(HLColorConvert(kLab, xyz));
        absolute.push_back(colour);
        before += setup.measured.GetCol(i).Distance(relative.back());
    }
    before /= setup.device.GetWidth();

    // Entry 0 belongs to rendering "1" and entry 1 to "3", in the order of the loop.
    std::vector<std::vector<double>> paperOut;
    for (const char* rendering : {"1", "3"}) {
        StrandOptimizeProbe profiler;
        setup.Prepare(profiler);
        profiler.SetOption("Rendering", rendering);
        profiler.Calculate(nullptr);
        const HLBytes bytes = HLWriteProfileBytes(*profiler.GetProfile(), 0);
        paperOut.push_back(StrandLinkConvert(bytes, TYPE_CMYK_DBL, {{0, 0, 0, 0}}).at(0));
        if (std::string(rendering) != "1")
            continue;
        // The relative link moves the print towards the adapted targets, away from the absolute ones.
        const double toRelative = StrandMeanPrintError(setup, bytes, relative);
        // The link has to remove more than a quarter of the mean error against the relative
        // targets.
        EXPECT_LT(toRelative, 0.75 * before);
        // Shows that the correction aimed at the right targets: the absolute ones must be missed
        // by at least 0.5 more.
        EXPECT_GT(StrandMeanPrintError(setup, bytes, absolute), toRelative + 0.5);
    }
    // The measured paper is the relative target of the paper: it stays without ink. Printed
    // absolutely it is too light and gets some.
    StrandExpectColour(paperOut[0], {0, 0, 0, 0}, 0.05);
    EXPECT_GT(paperOut[1][0] + paperOut[1][1] + paperOut[1][2] + paperOut[1][3], 1.0);
}

TEST(StrandProfilerOptimizeLink, DataAndRulesGoWhereTheOptionsSay)
{
    const StrandOptimizeSetup setup;
    StrandOptimizeProbe profiler;
    setup.Prepare(profiler);
    profiler.SetOption("Rendering", "3");
    profiler.SetOption("GridA2B0", "5");
    // The value "12" asks for both data tags that are read at the end of the test.
    profiler.SetOption("SaveProfilerData", "12");
    profiler.SetOption("DLExceptionList", "Spot CMYK 33 44 55 0 Border Auto");
    profiler.SetOption("DLExceptionRange", "3");
    profiler.Calculate(nullptr);

    // The rules are read against the table's grid of 5 points.
    EXPECT_EQ(profiler.members, (std::vector<std::string>{"reference", "optimisation", "exception"}));
    // Compared through the mask, so other flags may be set as well.
    EXPECT_EQ(profiler.exceptionFlags & HLExceptionFlags::kFilterExceptions, HLExceptionFlags::kFilterExceptions);
    // The range of 3 percent reaches the exception as the fraction 0.03.
    EXPECT_DOUBLE_EQ(profiler.exceptionTolerance, 0.03);
    ASSERT_EQ(profiler.areas.size(), 1u);
    // "Border Auto" spans the grid cell around the spot: 20-40 % cyan on 5 points (30-40 % on the
    // default 11), a small margin around the black that lies on a grid point.
    const HLExceptionArea& area = profiler.areas[0];
    EXPECT_NEAR(area.low.At(0), 20, 1e-6);
    EXPECT_NEAR(area.high.At(0), 40, 1e-6);
    EXPECT_GT(area.high.At(1) - area.low.At(1), 20);
    EXPECT_NEAR(area.low.At(3), -0.1, 1e-6);
    EXPECT_NEAR(area.high.At(3), 0.1, 1e-6);
    EXPECT_NEAR(area.width, 3, 1e-9);

    // Both data tags hold the chart of the data pair, as LittleCMS's CGATS reader sees it.
    HLLcmsProfile link(HLWriteProfileBytes(*profiler.GetProfile(), 0));
    ASSERT_TRUE(link);
    for (uint32_t signature : {HLICCSig("targ"), HLICCSig("trg2")}) {
        const std::string raw = StrandRawTag(link, signature);
        // A text tag starts with its signature and four reserved bytes, so the chart begins at
        // byte 8.
        ASSERT_GT(raw.size(), 8u);
        EXPECT_EQ(raw.substr(0, 4), "text");
        // The text ends at the first zero byte; the terminator and any padding after it must not
        // reach the parser.
        const std::string text = raw.substr(8, raw.find('\0', 8) - 8);
        cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.data(), static_cast<cmsUInt32Number>(text.size()));
        ASSERT_NE(it8, nullptr);
        EXPECT_EQ(static_cast<int32_t>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS")), setup.device.GetWidth());
        // Columns are looked up by name, so their order in the chart doesn't matter.
        const int cyan = cmsIT8FindDataFormat(it8, "CMYK_C"), lightness = cmsIT8FindDataFormat(it8, "LAB_L");
        // The first and the last row together show that the patches kept their order.
        for (int32_t i : {0, setup.device.GetWidth() - 1}) {
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, cyan), setup.device.Get(0, i), 1e-3);
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, lightness), setup.measured.Get(0, i), 1e-2);
        }
        cmsIT8Free(it8);
    }
}
