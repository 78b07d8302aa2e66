// Profile types made through the batch driver and the engine's options, held against LittleCMS
// and the measurements they come from: the edited profile and the ink-limit link.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "StrandEngineLibrary.h"
#include "Strandmere/TonalystBatchSpectralSample.h"
#include "Strandmere/TonalystBatchSupport.h"

namespace {

std::string Sample()
{
    return TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
}

// The sample's own printer profile, as the driver makes it with the given options.
std::string OwnProfile(const HLScratchFolder& scratch, const std::string& options = std::string())
{
    const std::string path = scratch.Path("own.icc");
    const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(Sample()) + " " + HLShellQuoted(path) + options);
    EXPECT_EQ(run.code, 0) << run.errors;
    return path;
}

// One LittleCMS transform in doubles, released with the object.
struct LcmsTransform
{
    LcmsTransform(cmsHPROFILE from, cmsUInt32Number in, cmsHPROFILE to, cmsUInt32Number out, cmsUInt32Number intent)
        : t(cmsCreateTransform(from, in, to, out, intent, cmsFLAGS_NOOPTIMIZE))
    {
    }
    ~LcmsTransform()
    {
        if (t)
            cmsDeleteTransform(t);
    }
    LcmsTransform(const LcmsTransform&) = delete;
    LcmsTransform& operator=(const LcmsTransform&) = delete;
    cmsHTRANSFORM t;
};

constexpr double kDarkerGamma = 1.15;

// The sample as that darker press measures it, written as a CGATS file.
std::string WriteDarkerSample(const HLScratchFolder& scratch)
{
    const HLChartPatches chart = HLReadChartPatches(Sample());
    cmsCIEXYZ paper;
    cmsLab2XYZ(cmsD50_XYZ(), &paper, &chart.lab.at(0));
    std::string text = "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
                       "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                       "NUMBER_OF_SETS " + std::to_string(chart.lab.size()) + "\nBEGIN_DATA\n";
    for (size_t j = 0; j < chart.lab.size(); ++j) {
        const cmsCIELab lab = HLDarkerPressColour(chart.lab[j], paper, kDarkerGamma);
        char line[200];
        std::snprintf(line, sizeof line, "%zu %g %g %g %g %.4f %.4f %.4f\n", j + 1, chart.cmyk[j][0], chart.cmyk[j][1],
                      chart.cmyk[j][2], chart.cmyk[j][3], lab.L, lab.a, lab.b);
        text += line;
    }
    return scratch.Write("darker.txt", text + "END_DATA\n");
}

// The mean colour difference (CIE 2000) between the colorimetric CMYK to Lab tables of two
// profiles on a 9^4 grid.
double MeanA2B1Difference(cmsHPROFILE a, cmsHPROFILE b)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    LcmsTransform ta(a, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    LcmsTransform tb(b, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    cmsCloseProfile(lab);
    EXPECT_TRUE(ta.t && tb.t);
    std::vector<double> differences;
    for (int i = 0; ta.t && tb.t && i < 9 * 9 * 9 * 9; ++i) {
        const double device[4] = {i / 729 * 12.5, i / 81 % 9 * 12.5, i / 9 % 9 * 12.5, i % 9 * 12.5};
        cmsCIELab la, lb;
        cmsDoTransform(ta.t, device, &la, 1);
        cmsDoTransform(tb.t, device, &lb, 1);
        differences.push_back(cmsCIE2000DeltaE(&la, &lb, 1, 1, 1));
    }
    return HLMean(differences);
}

// The mean colour difference (CIE 2000) of Lab colours separated by the B2A1 table of each
// profile and read back through the A2B1 table of the source: what the two separations print.
double MeanB2A1Difference(cmsHPROFILE source, cmsHPROFILE edited)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    LcmsTransform back(source, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    LcmsTransform ts(lab, TYPE_Lab_DBL, source, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC);
    LcmsTransform te(lab, TYPE_Lab_DBL, edited, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC);
    cmsCloseProfile(lab);
    EXPECT_TRUE(back.t && ts.t && te.t);
    std::vector<double> differences;
    for (int i = 0; back.t && ts.t && te.t && i < 11 * 9 * 9; ++i) {
        const cmsCIELab in = {i / 81 * 10.0, i / 9 % 9 * 20.0 - 80, i % 9 * 20.0 - 80};
        double cs[4], ce[4];
        cmsDoTransform(ts.t, &in, cs, 1);
        cmsDoTransform(te.t, &in, ce, 1);
        cmsCIELab ls, le;
        cmsDoTransform(back.t, cs, &ls, 1);
        cmsDoTransform(back.t, ce, &le, 1);
        differences.push_back(cmsCIE2000DeltaE(&ls, &le, 1, 1, 1));
    }
    return HLMean(differences);
}

struct EditCase
{
    const char* tag;
    const char* mode;
};

constexpr EditCase kEditCases[] = {{"A2B1", "1"}, {"A2B1", "2"}, {"A2B1", "4"}, {"A2B1", "5"},
                                   {"B2A1", "1"}, {"B2A1", "2"}, {"B2A1", "4"}, {"B2A1", "5"}};

std::string Edit(const HLScratchFolder& scratch, const std::string& chart, const std::string& source, const EditCase& c)
{
    const std::string path = scratch.Path(std::string("edit-") + c.tag + "-" + c.mode + ".icc");
    const HLBatchRun run = HLRunTonalystBatch(
        scratch, HLShellQuoted(chart) + " " + HLShellQuoted(path) + " --set ProfileType=EditProfile --set SrcProfile=" +
                     HLShellQuoted(source) + " --set " + c.tag + "EditMode=" + c.mode);
    EXPECT_EQ(run.code, 0) << c.tag << " " << c.mode << ": " << run.errors;
    return path;
}

}  // namespace

TEST(TonalystBatchProfileTypes, EditedTablesOfTheirOwnMeasurementsStayTheSource)
{
    HLScratchFolder scratch;
    // Each edit is held against its source, whose table sizes it keeps: small tables suffice.
    const std::string own = OwnProfile(scratch, kHLBatchSmallTables);
    HLLcmsProfile source(own);
    ASSERT_NE(source.Get(), nullptr);
    for (const EditCase& c : kEditCases) {
        HLLcmsProfile edited(Edit(scratch, Sample(), own, c));
        ASSERT_NE(edited.Get(), nullptr) << c.tag << " " << c.mode;
        EXPECT_EQ(cmsGetDeviceClass(edited.Get()), cmsSigOutputClass);
        const double mean = std::string(c.tag) == "A2B1" ? MeanA2B1Difference(source.Get(), edited.Get())
                                                         : MeanB2A1Difference(source.Get(), edited.Get());
        EXPECT_LE(mean, 0.5) << c.tag << " mode " << c.mode;
    }
}

// The same profile edited from the measurements of a press that prints darker: the A2B1 table
// meets the new measurements, the B2A1 separations print on the new press what the old
// separations printed on the old one. A grid re-sampled after its curves reaches what the grid
// alone reaches.
TEST(TonalystBatchProfileTypes, EditedTablesFollowNewMeasurements)
{
    HLScratchFolder scratch;
    const std::string own = OwnProfile(scratch);
    const std::string darker = WriteDarkerSample(scratch);
    const HLChartPatches measured = HLReadChartPatches(darker);
    const HLChartPatches original = HLReadChartPatches(Sample());
    ASSERT_EQ(measured.lab.size(), original.lab.size());
    HLLcmsProfile source(own);
    ASSERT_NE(source.Get(), nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const cmsCIEXYZ d50 = *cmsD50_XYZ();

    // A2B1: each patch's colour through the table (absolute) against the darker measurement.
    const auto a2b1Error = [&](cmsHPROFILE profile) {
        LcmsTransform t(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC);
        std::vector<double> errors;
        for (size_t j = 0; t.t && j < measured.lab.size(); ++j) {
            cmsCIELab out;
            cmsDoTransform(t.t, measured.cmyk[j].data(), &out, 1);
            errors.push_back(cmsCIE2000DeltaE(&out, &measured.lab[j], 1, 1, 1));
        }
        return HLMean(errors);
    };
    // B2A1: the colours the darker press prints of the chart's patches, separated by the table;
    // what the darker press makes of the separations against them. Patches with a solid ink are
    // left out: the darker press prints nothing as light as the old solids, so no table can.
    LcmsTransform forward(source.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    const auto b2a1Error = [&](cmsHPROFILE profile) {
        LcmsTransform t(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC);
        std::vector<double> errors;
        for (size_t j = 0; t.t && forward.t && j < original.cmyk.size(); ++j) {
            if (*std::max_element(original.cmyk[j].begin(), original.cmyk[j].end()) > 75)
                continue;
            cmsCIELab target;
            cmsDoTransform(forward.t, original.cmyk[j].data(), &target, 1);
            target = HLDarkerPressColour(target, d50, kDarkerGamma);
            double device[4];
            cmsDoTransform(t.t, &target, device, 1);
            cmsCIELab printed;
            cmsDoTransform(forward.t, device, &printed, 1);
            printed = HLDarkerPressColour(printed, d50, kDarkerGamma);
            errors.push_back(cmsCIE2000DeltaE(&printed, &target, 1, 1, 1));
        }
        return HLMean(errors);
    };
    const double sourceA2B1 = a2b1Error(source.Get());
    const double sourceB2A1 = b2a1Error(source.Get());
    EXPECT_GT(sourceA2B1, 3.0);
    EXPECT_GT(sourceB2A1, 3.0);
    for (const EditCase& c : kEditCases) {
        HLLcmsProfile edited(Edit(scratch, darker, own, c));
        ASSERT_NE(edited.Get(), nullptr) << c.tag << " " << c.mode;
        const bool a2b1 = std::string(c.tag) == "A2B1";
        const double before = a2b1 ? sourceA2B1 : sourceB2A1;
        const double after = a2b1 ? a2b1Error(edited.Get()) : b2a1Error(edited.Get());
        // Curves correct what a channel or the lightness alone can; the grid corrects every node.
        const bool grid = std::string(c.mode) == "4" || std::string(c.mode) == "5";
        EXPECT_LT(after, grid ? before / 3 : before * 0.9) << c.tag << " mode " << c.mode << ": " << before;
        if (grid) {
            EXPECT_LT(after, 0.5) << c.tag << " mode " << c.mode;
        }
    }
    cmsCloseProfile(lab);
}

namespace {

// The total the driver reports as chosen ("ink total 375.0 %"); -1 without the report.
double ReportedInkTotal(const std::string& errors)
{
    std::smatch match;
    static const std::regex pattern("ink total ([0-9.]+) %");
    return std::regex_search(errors, match, pattern) ? std::stod(match[1].str()) : -1;
}

struct LimitFigures
{
    double largestTotal = 0;
    // The largest change of a channel among colours a grid cell of the table below the total.
    double largestChangeWithin = 0;
};

// A CMYK link over a grid of 21^4 colours, evaluated by LittleCMS.
LimitFigures InkLimitFigures(const std::string& path, double total)
{
    LimitFigures figures;
    HLLcmsProfile link(path);
    EXPECT_NE(link.Get(), nullptr) << path;
    if (!link.Get())
        return figures;
    EXPECT_EQ(cmsGetDeviceClass(link.Get()), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(link.Get()), cmsSigCmykData);
    // The grid points of the 'mft2' table: a colour this far below the total has every node of
    // its cell inside the limit.
    const std::string table = HLRawProfileTag(link.Get(), cmsSigAToB0Tag);
    EXPECT_GT(table.size(), 10u);
    const int grid = table.size() > 10 ? static_cast<unsigned char>(table[10]) : 2;
    const double margin = 4 * 100.0 / (grid - 1);
    LcmsTransform t(link.Get(), TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL);
    EXPECT_NE(t.t, nullptr);
    for (int i = 0; t.t && i < 21 * 21 * 21 * 21; ++i) {
        const double in[4] = {i / 9261 * 5.0, i / 441 % 21 * 5.0, i / 21 % 21 * 5.0, i % 21 * 5.0};
        double out[4];
        cmsDoTransform(t.t, in, out, 1);
        figures.largestTotal = std::max(figures.largestTotal, out[0] + out[1] + out[2] + out[3]);
        if (in[0] + in[1] + in[2] + in[3] <= total - margin)
            for (int c = 0; c < 4; ++c)
                figures.largestChangeWithin = std::max(figures.largestChangeWithin, std::fabs(out[c] - in[c]));
    }
    return figures;
}

// Rounding of the 16-bit table: a total may exceed the limit by this, a colour move by this.
constexpr double kTotalRounding = 0.1;
constexpr double kColourRounding = 0.05;

}  // namespace

// "Auto" is the total the printer road chooses for the same input (measurements, or a printer
// profile as reference), as the driver reports it; a stated total limits as stated. Clipping
// keeps the colours within the total, the scaled form moves them by design, both keep every
// output within it.
TEST(TonalystBatchProfileTypes, InkLimitLinkLimitsToTheResolvedTotal)
{
    HLScratchFolder scratch;
    const std::string printer = scratch.Path("printer.icc");
    // The printer profiles serve for the totals their road reports and as a link's input, the
    // totals held against what the link reports for the same file: small tables suffice. The links
    // keep the driver's tables, whose grid sets which colours must come through unchanged.
    const HLBatchRun road =
        HLRunTonalystBatch(scratch, HLShellQuoted(Sample()) + " " + HLShellQuoted(printer) + kHLBatchSmallTables);
    ASSERT_EQ(road.code, 0) << road.errors;
    const double automatic = ReportedInkTotal(road.errors);
    const HLBatchRun profileRoad = HLRunTonalystBatch(
        scratch, HLShellQuoted(printer) + " " + HLShellQuoted(scratch.Path("again.icc")) + kHLBatchSmallTables);
    ASSERT_EQ(profileRoad.code, 0) << profileRoad.errors;
    const double automaticOfProfile = ReportedInkTotal(profileRoad.errors);
    for (const double total : {automatic, automaticOfProfile}) {
        ASSERT_GT(total, 200.0) << road.errors << profileRoad.errors;
        ASSERT_LT(total, 400.0) << road.errors << profileRoad.errors;
    }

    struct Case
    {
        std::string input;
        const char* total;
        const char* mode;
        double expected;
    };
    const Case cases[] = {{Sample(), "Auto", "clip", automatic},       {Sample(), "Auto", "0", automatic},
                          {printer, "Auto", "clip", automaticOfProfile}, {Sample(), "260", "clip", 260},
                          {Sample(), "260", "0", 260}};
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = scratch.Path("limit-" + std::to_string(++index) + ".icc");
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(c.input) + " " + HLShellQuoted(path) +
                                            " --set ProfileType=InkLimitDeviceLink --set InkTotal=" + c.total +
                                            " --set InkLimitMode=" + c.mode);
        ASSERT_EQ(run.code, 0) << c.input << " " << c.total << " " << c.mode << ": " << run.errors;
        if (std::string(c.total) == "Auto") {
            EXPECT_EQ(ReportedInkTotal(run.errors), c.expected) << run.errors;
        }
        const LimitFigures figures = InkLimitFigures(path, c.expected);
        EXPECT_LE(figures.largestTotal, c.expected + kTotalRounding) << c.input << " " << c.total << " " << c.mode;
        EXPECT_GT(figures.largestTotal, c.expected - 1) << c.input << " " << c.total << " " << c.mode;
        if (std::string(c.mode) == "clip") {
            EXPECT_LE(figures.largestChangeWithin, kColourRounding) << c.input << " " << c.total;
        }
    }
}

class TonalystEngineInkLimit : public StrandEngineLibrary
{
};

// Through the engine's options, where the driver refuses it: a total of 0 limits to 200 %; "Auto"
// without measurements has no total to resolve and writes nothing.
TEST_F(TonalystEngineInkLimit, ZeroLimitsTo200AndAutoNeedsMeasurements)
{
    HLScratchFolder scratch;
    struct Case
    {
        const char* total;
        int32_t code;
    };
    for (const Case& c : {Case{"0", 0}, Case{"Auto", 3}}) {
        HLProfilerRef profiler = STRAND_BIND(HLNewHLProfilerRef)();
        ASSERT_NE(profiler, nullptr);
        auto* setOption = STRAND_BIND(HLSetProfilerOption);
        EXPECT_EQ(setOption(profiler, "ProfileType", "InkLimitDeviceLink"), 0);
        EXPECT_EQ(setOption(profiler, "InkLimitMode", "clip"), 0);
        EXPECT_EQ(setOption(profiler, "InkTotal", c.total), 0);
        const std::string path = scratch.Path(std::string("limit-") + c.total + ".icc");
        HLFileSpecRef spec = STRAND_BIND(HLNewFileSpecRef)();
        STRAND_BIND(HLName2FileSpec)(spec, path.c_str());
        EXPECT_EQ(STRAND_BIND(HLSaveProfile)(profiler, spec, nullptr, 0), c.code) << c.total;
        STRAND_BIND(HLFreeFileSpecRef)(spec);
        STRAND_BIND(HLFreeHLProfilerRef)(profiler);
        if (c.code != 0) {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.total;
            continue;
        }
        const LimitFigures figures = InkLimitFigures(path, 200);
        EXPECT_LE(figures.largestTotal, 200 + kTotalRounding);
        EXPECT_GT(figures.largestTotal, 199.0);
        EXPECT_LE(figures.largestChangeWithin, kColourRounding);
    }
}

namespace {

// One device link's CMYK output for CMYK input, through LittleCMS.
struct LinkOutputs
{
    explicit LinkOutputs(const std::string& path) : profile(cmsOpenProfileFromFile(path.c_str(), "r"))
    {
        if (profile)
            transform = cmsCreateTransform(profile, TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL,
                                           cmsFLAGS_NOOPTIMIZE);
    }
    ~LinkOutputs()
    {
        if (transform)
            cmsDeleteTransform(transform);
        if (profile)
            cmsCloseProfile(profile);
    }
    LinkOutputs(const LinkOutputs&) = delete;
    LinkOutputs& operator=(const LinkOutputs&) = delete;
    cmsHPROFILE profile;
    cmsHTRANSFORM transform = nullptr;
};

// The mean CIEDE2000 between the sample's measurements and what the printer profile prints
// (absolutely) for the link's output of each patch.
double MergedLinkPrintError(const LinkOutputs& link, const std::string& printerPath, const std::vector<HLBatchPatch>& patches)
{
    cmsHPROFILE printer = cmsOpenProfileFromFile(printerPath.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    LcmsTransform print(printer, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC);
    cmsCloseProfile(lab);
    cmsCloseProfile(printer);
    EXPECT_TRUE(print.t && link.transform);
    std::vector<double> differences;
    for (size_t i = 0; print.t && link.transform && i < patches.size(); ++i) {
        double inks[4];
        cmsCIELab printed;
        cmsDoTransform(link.transform, patches[i].cmyk, inks, 1);
        cmsDoTransform(print.t, inks, &printed, 1);
        differences.push_back(cmsCIE2000DeltaE(&printed, &patches[i].lab, 1, 1, 1));
    }
    return HLMean(differences);
}

}  // namespace

// A merged device link hands its intent to the link: the saturation link takes the colours its
// destination cannot print where the destination's saturation tables put them. The sample's own
// profile maps its saturation B2A table by another road than its perceptual one (its A2B tables
// are one table): the saturation link differs from the perceptual one (it was the perceptual
// link byte for byte but the header) and still prints the sample's colours about as well.
TEST(TonalystBatchProfileTypes, ASaturationMergedLinkTakesTheDestinationsSaturationRoad)
{
    HLScratchFolder scratch;
    const std::vector<HLBatchPatch> patches = HLBatchSamplePatches();
    ASSERT_GT(patches.size(), 1000u);
    HLWriteSpectralSample(patches, scratch.Path("spectral.txt"));
    const std::string own = OwnProfile(scratch, kHLBatchSmallTables);
    {
        cmsHPROFILE destination = cmsOpenProfileFromFile(own.c_str(), "r");
        ASSERT_NE(destination, nullptr);
        EXPECT_EQ(HLRawProfileTag(destination, cmsSigAToB0Tag), HLRawProfileTag(destination, cmsSigAToB2Tag));
        EXPECT_NE(HLRawProfileTag(destination, cmsSigBToA0Tag), HLRawProfileTag(destination, cmsSigBToA2Tag));
        cmsCloseProfile(destination);
    }
    std::string links[2];
    for (int i = 0; i < 2; ++i) {
        const char* rendering = i == 0 ? "0" : "2";
        links[i] = scratch.Path(std::string("merged-") + rendering + ".icc");
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(scratch.Path("spectral.txt")) + " " +
                                                               HLShellQuoted(links[i]) +
                                                               " --set ProfileType=MergeDeviceLink --set DstProfile=" +
                                                               HLShellQuoted(own) + " --set Rendering=" + rendering);
        ASSERT_EQ(run.code, 0) << rendering << ": " << run.errors;
    }
    const LinkOutputs perceptual(links[0]), saturation(links[1]);
    ASSERT_TRUE(perceptual.transform && saturation.transform);
    EXPECT_NE(HLRawProfileTag(perceptual.profile, cmsSigAToB0Tag), HLRawProfileTag(saturation.profile, cmsSigAToB0Tag));
    int differing = 0;
    double largest = 0;
    constexpr int kColours = 9 * 9 * 9 * 9;
    for (int i = 0; i < kColours; ++i) {
        const double device[4] = {i / 729 * 12.5, i / 81 % 9 * 12.5, i / 9 % 9 * 12.5, i % 9 * 12.5};
        double p[4], q[4];
        cmsDoTransform(perceptual.transform, device, p, 1);
        cmsDoTransform(saturation.transform, device, q, 1);
        double difference = 0;
        for (int k = 0; k < 4; ++k)
            difference = std::max(difference, std::fabs(p[k] - q[k]));
        differing += difference > 1;
        largest = std::max(largest, difference);
    }
    EXPECT_GT(differing, kColours / 10);
    EXPECT_GT(largest, 10);
    EXPECT_LE(MergedLinkPrintError(saturation, own, patches), MergedLinkPrintError(perceptual, own, patches) + 1.0);
}
