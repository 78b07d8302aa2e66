/*
 * Runs StrandProfiler through its options and checks what its steps leave behind, mostly without
 * calculating a profile. A probe subclass replaces two routines, so Calculate reads the data,
 * stores defaults and dispatches as usual, while the probe keeps the state the routine met. The
 * data tests call PrepareData directly and read the device and Lab matrices, which are indexed by
 * channel, then patch. The grid tests need only options and a device colour type. Options are the
 * shared state: Calculate writes defaults and results into them, so several tests check which keys
 * exist afterwards to learn how far a run got.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <regex>
#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLLink.h"
#include "HLTestSupport.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

// A profiler whose printer and monitor routines record what they saw instead of calculating.
class StrandProfilerProbe : public StrandProfiler
{
public:
    void CalcPrinter(HLProgress* progress) override { Record("Printer", progress); }
    void CalcMonitor(HLProgress* progress) override { Record("Monitor", progress); }

    // Names are appended, so a second routine call would show up as "PrinterPrinter", and an empty
    // string means neither replaced routine ran.
    std::string reached;
    uint32_t versionSeen = 0;
    // Starts at -1, which no profile can have as a tag count, so 0 means a routine ran and met an
    // empty profile.
    int32_t tagsSeen = -1;
    HLString typeSeen;
    HLProgress* progressSeen = nullptr;

private:
    // The values are copied during the call because the tests ask what was already in place when
    // the routine began. Reading the options here shows the type name was rewritten before the
    // dispatch, not after it.
    void Record(const char* routine, HLProgress* progress)
    {
        reached += routine;
        versionSeen = result_.GetHeader()->version;
        tagsSeen = result_.GetTagCount();
        typeSeen = GetOptions().GetString("ProfileType");
        progressSeen = progress;
    }
};

// Two patches without device columns. The second row gives L* 90, which PrepareData delivers as
// Get(0, 1).
constexpr const char* kStrandProfilerLabOnly =
    "CGATS.17\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
    "NUMBER_OF_SETS 2\nBEGIN_DATA\n50 10 -10\n90 0 5\nEND_DATA\n";
// Device and Lab columns share each row, so one text can feed both data sets. The second patch
// gives magenta 50 as device Get(1, 1) and b* -40 as Lab Get(2, 1).
constexpr const char* kStrandProfilerCMY =
    "CGATS.17\nNUMBER_OF_FIELDS 6\nBEGIN_DATA_FORMAT\nCMY_C CMY_M CMY_Y LAB_L LAB_A LAB_B\n"
    "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n0 0 0 95 0 0\n100 50 0 30 10 -40\nEND_DATA\n";

// The CGATS text of a chart with one device and one Lab column set.
std::string StrandProfilerChartText(HLColorType device, const HLMatrix& values)
{
    // One Lab column is made for each device column, as both describe the same patches. The values
    // are arbitrary but differ from patch to patch.
    HLMatrix lab(3, values.GetWidth(), HLColorTypes::kLab);
    for (int32_t i = 0; i < values.GetWidth(); ++i) {
        lab.GetRef(0, i) = 50;
        lab.GetRef(1, i) = i;
        lab.GetRef(2, i) = -i;
    }
    // The argument is const, so the colour type is set on a copy.
    HLMatrix d = values;
    d.SetColorType(device);
    return HLColorChart(d, lab, nullptr).WriteText().GetCString();
}

}  // namespace

TEST(StrandProfiler, TypeIsDispatchedIgnoringCaseAndStoredInTheTablesSpelling)
{
    StrandProfilerProbe probe;
    probe.SetOption("ProfileType", "printer");
    // Only the address of this object matters: the probe must receive the very pointer given to
    // Calculate.
    HLCallBackProgress progress(nullptr, 0);
    probe.Calculate(&progress);
    EXPECT_EQ(probe.reached, "Printer");
    EXPECT_EQ(probe.typeSeen, "Printer");
    EXPECT_EQ(probe.progressSeen, &progress);
    EXPECT_EQ(probe.GetOptions().GetString("ProfileType"), "Printer");

    // A null progress is accepted as well, and capitals match just as small letters do.
    StrandProfilerProbe monitor;
    monitor.SetOption("ProfileType", "MONITOR");
    monitor.Calculate(nullptr);
    EXPECT_EQ(monitor.reached, "Monitor");
}

TEST(StrandProfiler, UnknownTypeFailsBeforeAnyRoutine)
{
    // The name begins with a valid type, so a comparison of the first letters alone would wrongly
    // accept it.
    StrandProfilerProbe probe;
    probe.SetOption("ProfileType", "Printerx");
    const HLError error = Raised([&] { probe.Calculate(nullptr); });
    EXPECT_EQ(error.GetCode(), ArgErr);
    EXPECT_STREQ(error.GetFile(), "vmProfiler");
    EXPECT_EQ(probe.reached, "");
    // A refused name stays as the caller wrote it, and no time is stored for a run that never
    // reached its routine.
    EXPECT_EQ(probe.GetOptions().GetString("ProfileType"), "Printerx");
    EXPECT_FALSE(probe.GetOptions().Contains("ProfilingTime"));
}

TEST(StrandProfiler, UnreadableMeasurementTextStopsBeforeAnything)
{
    StrandProfilerProbe probe;
    probe.SetOption("PCSData", "no measurement file");
    EXPECT_EQ(Raised([&] { probe.Calculate(nullptr); }).GetCode(), FormatErr);
    EXPECT_EQ(probe.reached, "");
    // The default type is absent, which shows that the measurement text is read before Calculate
    // stores any default.
    EXPECT_FALSE(probe.GetOptions().Contains("ProfileType"));
}

TEST(StrandProfiler, CalculationStoresItsDefaultsAndTheTime)
{
    StrandProfilerProbe probe;
    // The time is written with a decimal point whatever the program's locale.
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    // German notation uses a decimal comma, which would turn 0.05 into 0,05 if the time were
    // formatted by the locale. Where this locale is not installed, setlocale changes nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    probe.Calculate(nullptr);
    // The locale belongs to the whole process, so it is put back before the checks and later tests
    // do not inherit it.
    std::setlocale(LC_ALL, savedLocale.c_str());
    EXPECT_EQ(probe.reached, "Printer");
    EXPECT_EQ(probe.GetOptions().GetString("ProfileType"), "Printer");
    EXPECT_EQ(probe.GetOptions().GetString("ProfileFormat"), "2");
    const std::string time = probe.GetOptions().GetString("ProfilingTime").GetCString();
    // One or more digits, a point and exactly two decimals: "0.05" matches, "0,05" and "0.5" do
    // not.
    EXPECT_TRUE(std::regex_match(time, std::regex("^[0-9]+\\.[0-9]{2}$"))) << time;
}

TEST(StrandProfiler, VersionFourIsChosenByTheFormatsNumberBeforeTheRoutine)
{
    struct Case {
        const char* format;
        uint32_t version;
    };
    // The text is read as a number, so a leading blank does no harm. "Four" holds no number and
    // ends at version 2, as "0" does.
    const Case cases[] = {
        {"4", HLICCProfileBasic::kVersion4}, {" 4", HLICCProfileBasic::kVersion4},
        {"2", HLICCProfileBasic::kVersion2}, {"0", HLICCProfileBasic::kVersion2},
        {"Four", HLICCProfileBasic::kVersion2},
    };
    for (const Case& c : cases) {
        StrandProfilerProbe probe;
        probe.SetOption("ProfileFormat", c.format);
        probe.Calculate(nullptr);
        // The version is the one seen inside the routine, so it must be set before the dispatch.
        EXPECT_EQ(probe.versionSeen, c.version) << c.format;
    }
}

TEST(StrandProfiler, EveryCalculationStartsFromAFreshProfile)
{
    StrandProfilerProbe probe;
    probe.SetOption("ProfileFormat", "4");
    probe.Calculate(nullptr);
    // This tag goes into the first result. If the second run reused that profile, the routine
    // would count one tag instead of none.
    probe.GetProfile()->AddTextTag(HLICCSig("info"), "left over");
    probe.SetOption("ProfileFormat", "2");
    probe.Calculate(nullptr);
    EXPECT_EQ(probe.tagsSeen, 0);
    // Going from 4 back to 2 shows that the version is not carried over either.
    EXPECT_EQ(probe.versionSeen, HLICCProfileBasic::kVersion2);
}

TEST(StrandProfiler, EveryRoutineStopsOnWhatIsMissing)
{
    StrandProfiler profiler;
    int32_t count = 0;
    const StrandProfileType* types = StrandProfiler::GetProfileTypes(count);
    // The count is fixed so that a new type fails here until its outcome is sorted below;
    // otherwise it would be taken for one that ends in ArgErr.
    ASSERT_EQ(count, 20);
    for (int32_t i = 0; i < count; ++i) {
        // One profiler serves all types, so options stored by earlier runs stay in place for the
        // later ones.
        profiler.SetOption("ProfileType", types[i].name);
        // Every routine stops on what is missing: the adaptation's white search and the display
        // model's search for the pure colours find no column; the printer, the direct link and the
        // colour separation find no data; the edit and the preview have no source profile, the
        // merge printer no reference, the link optimiser not its three role profiles, the colour
        // optimiser no destination, the device link no ends, the linearisations and the ink split
        // no data or reference; the merged link's build has no destination. The two corrections,
        // the ink-limit link, the empty colour list and the test chart need neither data nor
        // profiles.
        const std::string name = types[i].name;
        // The name is held as a std::string because == on two char pointers would compare
        // addresses, not letters.
        if (name == "Correction" || name == "ChromaCorrection" || name == "InkLimitDeviceLink" ||
            name == "NamedColors" || name == "TestchartColors") {
            EXPECT_NO_THROW(profiler.Calculate(nullptr)) << types[i].name;
            continue;
        }
        const int32_t expected =
            name == "Adaptation" || name == "Monitor"                                  ? IndexError
            : name == "Printer" || name == "DirectLink" || name == "ColorSeparation" ? DimMismatch
            : name == "MergeDeviceLink"                                               ? UnexpectedErr
                                                                                      : ArgErr;
        EXPECT_EQ(Raised([&] { profiler.Calculate(nullptr); }).GetCode(), expected) << types[i].name;
    }
}

TEST(StrandProfiler, DeviceTextWithOnlyLabFillsTheDeviceDataWithLab)
{
    StrandProfiler profiler;
    profiler.SetOption("DCSData", kStrandProfilerLabOnly);
    profiler.PrepareData();
    EXPECT_EQ(profiler.GetDCSData().GetColorType(), HLColorTypes::kLab);
    EXPECT_EQ(profiler.GetDCSData().GetWidth(), 2);
    EXPECT_EQ(profiler.GetDCSData().Get(0, 1), 90);
    // The Lab columns go only where they were asked for: with no PCSData text the Lab side stays
    // empty.
    EXPECT_EQ(profiler.GetPCSData().GetWidth(), 0);
}

TEST(StrandProfiler, OneTextCarriesBothDataSets)
{
    StrandProfiler profiler;
    // The same text is set twice because each option fills its own side: DCSData takes the CMY
    // columns, PCSData the Lab columns.
    profiler.SetOption("DCSData", kStrandProfilerCMY);
    profiler.SetOption("PCSData", kStrandProfilerCMY);
    profiler.PrepareData();
    EXPECT_EQ(profiler.GetDCSData().GetColorType(), HLColorTypes::kCMY);
    EXPECT_EQ(profiler.GetDCSData().Get(1, 1), 50);
    EXPECT_EQ(profiler.GetPCSData().GetColorType(), HLColorTypes::kLab);
    EXPECT_EQ(profiler.GetPCSData().Get(2, 1), -40);
}

TEST(StrandProfiler, MeasurementTextsMayBeCGATSXML)
{
    HLScratchFolder scratch;
    HLMatrix cmyk(4, 3, HLColorTypes::kCMYK);
    // Each cell gets a value of its own, so swapped channels or patches would be noticed: channel
    // 3 of patch 2 is 10 * 2 + 3 = 23.
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t c = 0; c < 4; ++c)
            cmyk.GetRef(c, i) = 10 * i + c;
    HLMatrix lab(3, 3, HLColorTypes::kLab);
    for (int32_t i = 0; i < 3; ++i) {
        // L* falls by 20 per patch, 90, 70, 50, so patch 2 is expected at 50.
        lab.GetRef(0, i) = 90 - 20 * i;
        lab.GetRef(1, i) = i;
        lab.GetRef(2, i) = -i;
    }
    const HLFileSpec file(scratch.Path("chart.xml").c_str());
    HLColorChart(cmyk, lab, nullptr).WriteCGATSXMLFile(file);
    // The options take the text itself, not a path, so the written chart is read back into a
    // string.
    const std::string text = HLScratchFolder::Read(scratch.Path("chart.xml"));
    // Without the XML declaration the rest of the test would not be about the XML form at all.
    ASSERT_NE(text.find("<?xml"), std::string::npos);

    StrandProfiler profiler;
    profiler.SetOption("DCSData", text.c_str());
    profiler.SetOption("PCSData", text.c_str());
    profiler.PrepareData();
    const HLMatrix& device = profiler.GetDCSData();
    const HLMatrix& measured = profiler.GetPCSData();
    ASSERT_EQ(device.GetColorType(), HLColorTypes::kCMYK);
    ASSERT_EQ(device.GetWidth(), 3);
    EXPECT_NEAR(device.Get(3, 2), 23, 1e-6);
    ASSERT_EQ(measured.GetColorType(), HLColorTypes::kLab);
    EXPECT_NEAR(measured.Get(0, 2), 50, 1e-6);
}

TEST(StrandProfiler, CMYDataBecomeRGBOnlyForTheExactName)
{
    StrandProfiler rgb;
    rgb.SetOption("DCSData", kStrandProfilerCMY);
    rgb.SetOption("DCSDataType", "RGB");
    rgb.PrepareData();
    const HLMatrix& m = rgb.GetDCSData();
    ASSERT_EQ(m.GetColorType(), HLColorTypes::kRGB);
    // Each channel becomes 255 * (1 - ink / 100): no ink gives 255, 100 gives 0 and 50 gives
    // 127.5.
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(m.Get(c, 0), 255, 1e-9);
    EXPECT_NEAR(m.Get(0, 1), 0, 1e-9);
    EXPECT_NEAR(m.Get(1, 1), 127.5, 1e-9);

    // Unlike ProfileType, this option is compared with case, so "rgb" leaves the data as CMY.
    StrandProfiler lower;
    lower.SetOption("DCSData", kStrandProfilerCMY);
    lower.SetOption("DCSDataType", "rgb");
    lower.PrepareData();
    EXPECT_EQ(lower.GetDCSData().GetColorType(), HLColorTypes::kCMY);
}

TEST(StrandProfiler, FourInkDataAreRelabelledCMYKWithTheirValues)
{
    // The generic four-colour type says how many inks there are but not which, so the option has
    // to name them as CMYK.
    const HLColorType fourInks = HLMakeColorTypeCode('4', 'C', 'L', 'R');
    HLMatrix values(4, 2, fourInks);
    for (int32_t c = 0; c < 4; ++c) {
        values.GetRef(c, 0) = 10 * c;
        values.GetRef(c, 1) = 100 - 10 * c;
    }
    const std::string text = StrandProfilerChartText(fourInks, values);
    for (const char* type : {"CMYK", "cmyk"}) {
        StrandProfiler profiler;
        profiler.SetOption("DCSData", text.c_str());
        profiler.SetOption("DCSDataType", type);
        profiler.PrepareData();
        const HLMatrix& m = profiler.GetDCSData();
        // The exact name changes the label; the small-letter one keeps the generic type. The
        // values must be equal in both cases.
        EXPECT_EQ(m.GetColorType(), std::string(type) == "CMYK" ? HLColorTypes::kCMYK : fourInks) << type;
        ASSERT_EQ(m.GetWidth(), 2);
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(c, 1), 100 - 10 * c);
    }
}

TEST(StrandProfiler, EmptyTextsKeepTheDataSetsGiven)
{
    StrandProfiler profiler;
    HLMatrix lab(3, 1, HLColorTypes::kLab);
    lab.GetRef(0, 0) = 40;
    lab.GetRef(1, 0) = 1;
    lab.GetRef(2, 0) = 2;
    const HLVectorDataSet set = HLMatrixToDataSet(lab);
    profiler.SetPCSData(1, &set);
    // No text option is set, so PrepareData has nothing to read and must not clear what SetPCSData
    // supplied.
    profiler.PrepareData();
    EXPECT_EQ(profiler.GetPCSData().Get(0, 0), 40);
    // A count of 0 empties the data set even though a set is passed along.
    profiler.SetPCSData(0, &set);
    EXPECT_EQ(profiler.GetPCSData().GetWidth(), 0);
}

TEST(StrandProfiler, GridSizesFollowTheProfileSize)
{
    struct Case {
        const char* size;
        int32_t a2b[3];
        int32_t b2a[3];
        int32_t gamut;
    };
    // Size 2 enlarges tables 0 and 1 but not table 2. The value -7 has no sizes of its own and
    // gives the same as 1 or no option.
    const Case cases[] = {
        {nullptr, {11, 11, 11}, {17, 17, 17}, 17},
        {"1", {11, 11, 11}, {17, 17, 17}, 17},
        {"2", {13, 13, 11}, {33, 33, 17}, 33},
        {"-7", {11, 11, 11}, {17, 17, 17}, 17},
    };
    const HLColorType cmyk = HLColorTypes::kCMYK;
    for (const Case& c : cases) {
        StrandProfiler profiler;
        if (c.size)
            profiler.SetOption("ProfileSize", c.size);
        const StrandGridSizes g = profiler.GetGridSizes(cmyk);
        for (int32_t t = 0; t < 3; ++t) {
            EXPECT_EQ(g.a2b[t], c.a2b[t]) << (c.size ? c.size : "unset") << " A2B" << t;
            EXPECT_EQ(g.b2a[t], c.b2a[t]) << (c.size ? c.size : "unset") << " B2A" << t;
        }
        EXPECT_EQ(g.gamut, c.gamut) << (c.size ? c.size : "unset");
    }
}

TEST(StrandProfiler, GridSizeLevelsPerTable)
{
    // The levels of each table, compared against the grid-point table of the links.
    struct Case {
        int32_t size;
        int32_t levels[6];  // A2B0, B2A0, A2B1, B2A1, A2B2, B2A2
    };
    // At size -3, for instance, only table 0 gets level -2 and the others -4; from 4 upwards all
    // are at -5.
    const Case cases[] = {
        {-3, {-2, -2, -4, -4, -4, -4}}, {-2, {-4, -4, -2, -2, -4, -4}}, {-1, {-4, -4, -4, -4, -4, -4}},
        {0, {-1, -1, -1, -1, -1, -1}},  {3, {-2, -2, -5, -5, -2, -2}},  {4, {-5, -5, -5, -5, -5, -5}},
        {9, {-5, -5, -5, -5, -5, -5}},
    };
    for (const HLColorType device : {HLColorTypes::kRGB, HLColorTypes::kCMYK, HLColorTypeForInks(7)}) {
        const int32_t n = HLColorTypeChannels(device);
        for (const Case& c : cases) {
            StrandProfiler profiler;
            HLString size;
            size.SetLong(c.size);
            profiler.SetOption("ProfileSize", size);
            const StrandGridSizes g = profiler.GetGridSizes(device);
            for (int32_t t = 0; t < 3; ++t) {
                // A2B tables are entered with the device channels, B2A tables with the three of
                // the colour space, hence n here and 3 below. For t = 1 the levels are entries 2
                // and 3.
                EXPECT_EQ(g.a2b[t], HLLinkGridPoints(n, c.levels[2 * t])) << c.size << " A2B" << t;
                EXPECT_EQ(g.b2a[t], HLLinkGridPoints(3, c.levels[2 * t + 1])) << c.size << " B2A" << t;
            }
            EXPECT_EQ(g.gamut, g.b2a[1]);
        }
    }
}

TEST(StrandProfiler, GridOverridesAboveOneReplaceTheirCount)
{
    StrandProfiler profiler;
    profiler.SetOption("ProfileSize", "2");
    profiler.SetOption("GridA2B0", "1");
    profiler.SetOption("GridA2B1", "9");
    profiler.SetOption("GridB2A1", "65");
    profiler.SetOption("GridB2A2", "Auto");
    StrandGridSizes g = profiler.GetGridSizes(HLColorTypes::kCMYK);
    // Size 2 starts from 13, 13, 11 and 33, 33, 17. An override of 1 is not above one, so 13
    // stays; 9 counts although it is smaller, and "Auto" holds no number, so 17 stays.
    EXPECT_EQ(g.a2b[0], 13);
    EXPECT_EQ(g.a2b[1], 9);
    EXPECT_EQ(g.b2a[1], 65);
    EXPECT_EQ(g.b2a[2], 17);
    // The gamut table keeps the 33 of the profile size and does not follow the override of B2A1 to
    // 65; it has its own option.
    EXPECT_EQ(g.gamut, 33);
    profiler.SetOption("GridGamut", "21");
    g = profiler.GetGridSizes(HLColorTypes::kCMYK);
    EXPECT_EQ(g.gamut, 21);

    // Reading the sizes stores no defaults.
    StrandProfiler fresh;
    fresh.GetGridSizes(HLColorTypes::kCMYK);
    EXPECT_EQ(fresh.GetOptions().GetCount(), 0);
}

TEST(StrandProfiler, DeviceTransformIsHeldWithItsOwnReference)
{
    StrandProfiler profiler;
    // The pointer takes over the reference the new object starts with, so the count is 1 here and
    // 2 once the profiler holds it too.
    HLObjectPtr<HLTrafo> trafo(new HLTrafo(), true);
    profiler.SetTrafo(trafo.GetPtr());
    EXPECT_EQ(profiler.GetTrafo(), trafo.GetPtr());
    EXPECT_EQ(trafo->GetRefCount(), 2);
    profiler.SetTrafo(nullptr);
    EXPECT_EQ(profiler.GetTrafo(), nullptr);
    EXPECT_EQ(trafo->GetRefCount(), 1);
}

TEST(StrandProfiler, MixProfilerTakesTheBaseProfilesTransformAndKeepsItWhenAFileFails)
{
    HLScratchFolder scratch;
    const HLFileSpec file(scratch.Path("base.icc").c_str());
    HLMakePrinterFixture()->WriteToFile(file, kHLICCWriteVersion2, true, true);
    StrandMixProfiler profiler;
    // Read from disk, since SetBaseProfile takes a file spec and not a profile object.
    profiler.SetBaseProfile(file);
    HLTrafo* base = profiler.GetBaseTrafo();
    ASSERT_NE(base, nullptr);
    // The absolute intent: the paper is the media white, Y 0.9 of D50, so L* = 116 * 0.9^(1/3) - 16.
    const HLVector paper = HLColorConvert(HLColorTypes::kLab, base->DoTrafo(HLVector(4, HLColorTypes::kCMYK)));
    // Worked out, 0.9^(1/3) is about 0.9655, so L* is about 96.0; a media-relative result would be
    // 100 and fail.
    EXPECT_NEAR(paper.Get(0), 116.0 * std::cbrt(0.9) - 16.0, 0.05);

    const HLError error = Raised([&] { profiler.SetBaseProfile(HLFileSpec(scratch.Path("missing.icc").c_str())); });
    EXPECT_EQ(error.GetCode(), FileNotOpen);
    // The same pointer is expected: the old transform may be given up only after the new file has
    // been read.
    EXPECT_EQ(profiler.GetBaseTrafo(), base);
}
