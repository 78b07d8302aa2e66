// What the batch driver makes of the inputs users hand it: measurement files that cannot make a
// CMYK printer profile are refused with what is wrong, files other programs write still make
// one, a CMYK reference gives a CMYK profile whatever its colorant table says, every profile
// type carries the tags the ICC format requires of its class, and the output's extension does
// not change the profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/TonalystBatchSupport.h"

namespace {

// Small tables: the checks look at which tags a profile has and how its data are read, which do
// not depend on the grid sizes.
const char* const kInputsSmallGrids = " --set GridA2B0=9 --set GridA2B1=9 --set GridA2B2=9 --set GridB2A0=9"
                                      " --set GridB2A1=9 --set GridB2A2=9 --set GridGamut=9";

// The bundled measurement file split into its header lines, its data rows and what follows.
struct BatchChart
{
    std::vector<std::string> head;
    std::vector<std::string> rows;
    std::vector<std::string> tail;

    static BatchChart Sample()
    {
        BatchChart chart;
        std::istringstream in(HLScratchFolder::Read(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt"));
        std::vector<std::string>* part = &chart.head;
        for (std::string line; std::getline(in, line);) {
            if (line == "END_DATA")
                part = &chart.tail;
            part->push_back(line);
            if (line == "BEGIN_DATA")
                part = &chart.rows;
        }
        return chart;
    }

    std::string Text(const std::string& lineEnd = "\n") const
    {
        std::string text;
        for (const auto* part : {&head, &rows, &tail})
            for (const std::string& line : *part)
                text += line + lineEnd;
        return text;
    }

    // The header line that begins with the word, which must be there.
    std::string& HeadLine(const std::string& word)
    {
        for (std::string& line : head)
            if (line.rfind(word + " ", 0) == 0 || line.rfind(word + "\t", 0) == 0 || line == word)
                return line;
        ADD_FAILURE() << "no header line " << word;
        return head.front();
    }

    BatchChart WithSets(long sets) const
    {
        BatchChart copy = *this;
        copy.HeadLine("NUMBER_OF_SETS") = "NUMBER_OF_SETS " + std::to_string(sets);
        return copy;
    }

    BatchChart FirstRows(size_t count) const
    {
        BatchChart copy = WithSets(static_cast<long>(count));
        copy.rows.resize(count);
        return copy;
    }

    // The first patch of each corner of the device cube, every ink at 0 or 100 %: the 16
    // patches a CMYK printer model needs at the least.
    BatchChart Corners() const
    {
        BatchChart copy = *this;
        copy.rows.clear();
        std::vector<std::vector<std::string>> seen;
        for (const std::string& row : rows) {
            const std::vector<std::string> v = Words(row);
            const std::vector<std::string> device(v.begin() + 1, v.begin() + 5);
            const bool corner = std::all_of(device.begin(), device.end(),
                                            [](const std::string& x) { return x == "0" || x == "100"; });
            if (corner && std::find(seen.begin(), seen.end(), device) == seen.end()) {
                seen.push_back(device);
                copy.rows.push_back(row);
            }
        }
        copy.HeadLine("NUMBER_OF_SETS") = "NUMBER_OF_SETS " + std::to_string(copy.rows.size());
        return copy;
    }

    // Without the field: its name, its value in every row and one from the field count.
    BatchChart WithoutField(const std::string& field) const
    {
        BatchChart copy = *this;
        std::vector<std::string> names = Words(copy.HeadLine("SAMPLE_ID"));
        size_t column = 0;
        while (column < names.size() && names[column] != field)
            ++column;
        EXPECT_LT(column, names.size()) << field;
        names.erase(names.begin() + static_cast<long>(column));
        copy.HeadLine("SAMPLE_ID") = Joined(names);
        copy.HeadLine("NUMBER_OF_FIELDS") = "NUMBER_OF_FIELDS " + std::to_string(names.size());
        for (std::string& row : copy.rows) {
            std::vector<std::string> values = Words(row);
            values.erase(values.begin() + static_cast<long>(column));
            row = Joined(values);
        }
        return copy;
    }

    // The row (from 0) with one value replaced, or its last value dropped when value is empty.
    BatchChart WithValue(size_t row, size_t column, const std::string& value) const
    {
        BatchChart copy = *this;
        std::vector<std::string> values = Words(copy.rows[row]);
        if (value.empty())
            values.pop_back();
        else
            values[column] = value;
        copy.rows[row] = Joined(values);
        return copy;
    }

    static std::vector<std::string> Words(const std::string& line) { return HLTestWords(line); }

    static std::string Joined(const std::vector<std::string>& words) { return HLTestJoined(words); }
};

// The sample's Lab values as XYZ (Y of the paper about 90), as Argyll's fakeread writes a ".ti3"
// file of them: its own header, XYZ fields and a blank after each row's last value.
std::string FakereadText(const BatchChart& chart, bool mediaRelative)
{
    std::string text =
        "CTI3   \n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\n\nORIGINATOR \"Argyll fakeread\"\n\n"
        "CREATED \"Sat Dec 19 10:00:00 2026\"\nKEYWORD \"DEVICE_CLASS\"\nDEVICE_CLASS \"OUTPUT\"\n\n"
        "KEYWORD \"COLOR_REP\"\nCOLOR_REP \"CMYK_XYZ\"\n\nKEYWORD \"TOTAL_INK_LIMIT\"\nTOTAL_INK_LIMIT \"400.0\"\n\n"
        "NUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z \n"
        "END_DATA_FORMAT\n\nNUMBER_OF_SETS " +
        std::to_string(chart.rows.size()) + "\nBEGIN_DATA\n";
    cmsCIEXYZ paper{};
    for (size_t i = 0; i < chart.rows.size(); ++i) {
        const std::vector<std::string> v = BatchChart::Words(chart.rows[i]);
        const cmsCIELab lab{std::stod(v[5]), std::stod(v[6]), std::stod(v[7])};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
        if (i == 0)
            paper = xyz;
        // Relative to the paper: the paper white becomes the D50 white.
        if (mediaRelative) {
            xyz.X *= cmsD50_XYZ()->X / paper.X;
            xyz.Y *= cmsD50_XYZ()->Y / paper.Y;
            xyz.Z *= cmsD50_XYZ()->Z / paper.Z;
        }
        char values[200];
        std::snprintf(values, sizeof values, " %.4f %.4f %.4f %.4f %.5f %.5f %.5f \n", std::stod(v[1]), std::stod(v[2]),
                      std::stod(v[3]), std::stod(v[4]), 100 * xyz.X, 100 * xyz.Y, 100 * xyz.Z);
        text += v[0] + values;
    }
    return text + "END_DATA\n";
}

// The engine's small CMYK printer fixture as a file of the scratch folder.
std::string WriteFixtureReference(const HLScratchFolder& scratch, const std::string& name)
{
    const std::string path = scratch.Path(name);
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    return path;
}

// Lab of a device colour through the profile's colorimetric table, as LittleCMS reads it.
cmsCIELab LittleCMSLab(cmsHPROFILE profile, const std::vector<double>& cmyk)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCIELab out{-1, 0, 0};
    if (toLab) {
        cmsDoTransform(toLab, cmyk.data(), &out, 1);
        cmsDeleteTransform(toLab);
    }
    cmsCloseProfile(lab);
    return out;
}

// The profile at the path as LittleCMS uses a CMYK printer profile: both directions transform.
void ExpectCMYKPrinterProfile(const std::string& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(profile, nullptr) << path;
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigCmykData);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toCMYK =
        cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    EXPECT_NE(toCMYK, nullptr) << path;
    if (toCMYK) {
        const cmsCIELab grey{50, 0, 0};
        double cmyk[4] = {-1, -1, -1, -1};
        cmsDoTransform(toCMYK, &grey, cmyk, 1);
        for (double v : cmyk)
            EXPECT_TRUE(v >= 0 && v <= 100) << v;
        cmsDeleteTransform(toCMYK);
    }
    cmsCloseProfile(lab);
    // The paper of the relative colorimetric table is the PCS white.
    EXPECT_NEAR(LittleCMSLab(profile, {0, 0, 0, 0}).L, 100, 1.5) << path;
    cmsCloseProfile(profile);
}

}  // namespace

TEST(TonalystBatchInputs, MeasurementsThatCannotMakeAPrinterProfileAreRefused)
{
    HLScratchFolder scratch;
    const BatchChart chart = BatchChart::Sample();
    ASSERT_EQ(chart.rows.size(), 1485u);
    BatchChart identical = chart.WithSets(1617);
    identical.rows.assign(1617, "1 50 40 30 20 50 0 0");
    BatchChart noBlack = chart;
    for (std::string& row : noBlack.rows) {
        std::vector<std::string> v = BatchChart::Words(row);
        v[4] = "0";
        row = BatchChart::Joined(v);
    }
    BatchChart oneColor = chart;
    for (std::string& row : oneColor.rows) {
        std::vector<std::string> v = BatchChart::Words(row);
        v[5] = "50";
        v[6] = v[7] = "0";
        row = BatchChart::Joined(v);
    }
    struct Case
    {
        const char* name;
        std::string text;
        std::string detail;  // a regular expression
    };
    const Case cases[] = {
        {"no LAB_B", chart.WithoutField("LAB_B").Text(),
         "field LAB_B missing from the data format \\(LAB_A is its last field\\)"},
        {"no CMYK_K", chart.WithoutField("CMYK_K").Text(),
         "field CMYK_K missing from the data format \\(LAB_L follows CMYK_Y\\)"},
        {"a row short of a value", chart.WithValue(99, 0, "").Text(),
         "set 100 \\(line 123\\) holds 7 values, the data format has 8 fields"},
        {"1 patch", chart.FirstRows(1).Text(),
         "the data hold 1 different patch \\(1 in all\\); a printer model of 4 channels needs at least 16"},
        {"3 patches", chart.FirstRows(3).Text(),
         "the data hold 3 different patches \\(3 in all\\); a printer model of 4 channels needs at least 16"},
        {"10 patches", chart.FirstRows(10).Text(),
         "the data hold 10 different patches \\(10 in all\\); a printer model of 4 channels needs at least 16"},
        {"15 patches", chart.FirstRows(15).Text(),
         "the data hold 15 different patches \\(15 in all\\); a printer model of 4 channels needs at least 16"},
        {"no black printed", noBlack.Text(), "no patch prints CMYK_K"},
        {"1617 identical patches", identical.Text(),
         "the data hold 1 different patch \\(1617 in all\\); a printer model of 4 channels needs at least 16"},
        {"every patch measured alike", oneColor.Text(),
         "all 1485 patches measure one colour \\(L\\*a\\*b\\* 50.0 0.0 0.0\\)"},
        {"a device value of -20 %", chart.WithValue(200, 1, "-20").Text(),
         "patch 201: CMYK_C is -20, outside 0 to 100"},
        {"a device value of 150 %", chart.WithValue(200, 4, "150").Text(),
         "patch 201: CMYK_K is 150, outside 0 to 100"},
        {"NUMBER_OF_SETS 100000000", chart.WithSets(100000000).Text(),
         "NUMBER_OF_SETS 100000000 announces more sets than the [0-9]+ bytes of data can hold"},
        {"NUMBER_OF_SETS 5000", chart.WithSets(5000).Text(),
         "NUMBER_OF_SETS 5000 announces more sets than the [0-9]+ bytes of data can hold"},
        {"NUMBER_OF_SETS 1617", chart.WithSets(1617).Text(), "NUMBER_OF_SETS is 1617, the data hold 1485 sets"},
    };
    const std::string output = scratch.Path("out.icc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = scratch.Write("input.txt", c.text);
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(output));
        EXPECT_EQ(run.code, 1);
        // The driver names the file, the engine what is wrong with it.
        const std::string named = "tonalyst-batch: " + input + ": ";
        EXPECT_EQ(run.errors.rfind(named, 0), 0u) << run.errors;
        EXPECT_TRUE(std::regex_search(run.errors, std::regex(c.detail))) << run.errors;
        EXPECT_FALSE(HLScratchFolder::Exists(output));
    }
}

TEST(TonalystBatchInputs, FilesOtherProgramsWriteStillMakeAProfile)
{
    HLScratchFolder scratch;
    const BatchChart chart = BatchChart::Sample();
    struct Case
    {
        const char* name;
        std::string file;
        std::string text;
    };
    const Case cases[] = {
        {"fakeread's .ti3 (XYZ only)", "press.ti3", FakereadText(chart, false)},
        {"media-relative XYZ", "relative.ti3", FakereadText(chart, true)},
        {"CRLF line ends", "crlf.txt", chart.Text("\r\n")},
        {"the least patch count", "least.txt", chart.Corners().Text()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = scratch.Write(c.file, c.text);
        const std::string output = scratch.Path(c.file + ".icc");
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(output) + kInputsSmallGrids);
        ASSERT_EQ(run.code, 0) << run.errors;
        ExpectCMYKPrinterProfile(output);
    }
}

namespace {

// A CMYK printer whose fourth ink is a light grey named "Gray" and whose cyan is dark, so that
// by their colours alone the grey is not told for the black: LittleCMS samples the tables.
cmsInt32Number GreyInkPrinter(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    static const double kInks[4][3] = {{0.02, 0.045, 0.2}, {0.35, 0.12, 0.3}, {0.85, 0.8, 0.08}, {0.55, 0.55, 0.55}};
    cmsCIEXYZ xyz = *cmsD50_XYZ();
    double* channels[3] = {&xyz.X, &xyz.Y, &xyz.Z};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            *channels[j] *= std::pow(kInks[i][j], in[i] / 65535.0);
    cmsCIELab lab;
    cmsXYZ2Lab(nullptr, &lab, &xyz);
    cmsFloat2LabEncodedV2(out, &lab);
    return TRUE;
}

void AddGrayColorantTable(cmsHPROFILE profile)
{
    cmsNAMEDCOLORLIST* names = cmsAllocNamedColorList(nullptr, 4, 4, "", "");
    cmsUInt16Number pcs[3] = {0, 0, 0}, device[cmsMAXCHANNELS] = {0};
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Gray"})
        cmsAppendNamedColor(names, name, pcs, device);
    cmsWriteTag(profile, cmsSigColorantTableTag, names);
    cmsFreeNamedColorList(names);
}

void WriteGreyInkReference(const std::string& path)
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.4);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "grey ink press");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsWriteTag(profile, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) {
        cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 3);
        cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
        cmsStageSampleCLut16bit(grid, GreyInkPrinter, nullptr, 0);
        cmsPipelineInsertStage(table, cmsAT_END, grid);
        cmsWriteTag(profile, tag, table);
        cmsPipelineFree(table);
    }
    AddGrayColorantTable(profile);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
}

}  // namespace

TEST(TonalystBatchInputs, ACMYKReferenceGivesACMYKProfileWhateverItsColorantsAreCalled)
{
    HLScratchFolder scratch;
    // The engine's printer fixture with a colorant table that calls its black "Gray".
    const std::string plain = WriteFixtureReference(scratch, "fixture.icc");
    cmsHPROFILE fixture = cmsOpenProfileFromFile(plain.c_str(), "r");
    ASSERT_NE(fixture, nullptr);
    AddGrayColorantTable(fixture);
    const std::string named = scratch.Path("gray-named.icc");
    ASSERT_TRUE(cmsSaveProfileToFile(fixture, named.c_str()));
    cmsCloseProfile(fixture);
    const std::string greyInk = scratch.Path("grey-ink.icc");
    WriteGreyInkReference(greyInk);

    for (const std::string& reference : {named, greyInk}) {
        SCOPED_TRACE(reference);
        const std::string output = reference + ".remade.icc";
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(reference) + " " + HLShellQuoted(output) + kInputsSmallGrids);
        ASSERT_EQ(run.code, 0) << run.errors;
        ExpectCMYKPrinterProfile(output);
    }
}

namespace {

// The tags ICC.1 requires of a profile of the class and version (ICC.1:2001-04 for 2.4,
// ICC.1:2010 for 4.2): the common 'desc', 'cprt' and, but for device links, 'wtpt', then the
// class's own. Output profiles are the LUT-based kind, whose version-4 form needs the tables of
// the perceptual intent only; a device link names its profiles in 'pseq'.
std::vector<cmsTagSignature> RequiredTags(cmsProfileClassSignature deviceClass, bool version4)
{
    const cmsTagSignature desc = cmsSigProfileDescriptionTag, cprt = cmsSigCopyrightTag;
    const cmsTagSignature wtpt = cmsSigMediaWhitePointTag;
    switch (deviceClass) {
    case cmsSigOutputClass:
        if (version4)
            return {desc, cprt, wtpt, cmsSigAToB0Tag, cmsSigBToA0Tag, cmsSigGamutTag};
        return {desc,           cprt,           wtpt,           cmsSigAToB0Tag, cmsSigAToB1Tag,
                cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag, cmsSigGamutTag};
    case cmsSigNamedColorClass:
        return {desc, cprt, wtpt, cmsSigNamedColor2Tag};
    case cmsSigLinkClass:
        return {desc, cprt, cmsSigAToB0Tag, cmsSigProfileSequenceDescTag};
    case cmsSigAbstractClass:
        return {desc, cprt, wtpt, cmsSigAToB0Tag};
    default:
        ADD_FAILURE() << "no list for class " << std::hex << deviceClass;
        return {};
    }
}

}  // namespace

TEST(TonalystBatchInputs, EveryProfileTypeCarriesTheTagsItsClassRequires)
{
    HLScratchFolder scratch;
    const std::string reference = WriteFixtureReference(scratch, "reference.icc");
    const std::string measurements = TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
    const std::string ref = HLShellQuoted(reference);
    struct Case
    {
        const char* type;
        std::string input;
        std::string roles;  // the profiles a type needs beside the input
        cmsProfileClassSignature deviceClass;
    };
    // The types of the profile-type table that make a profile from a CMYK measurement file or a
    // CMYK reference (the others need RGB data, a named-colour or device-link profile, or options
    // of their own).
    const Case cases[] = {
        {"Printer", measurements, "", cmsSigOutputClass},
        {"Printer", reference, "", cmsSigOutputClass},
        {"LinearizePrinter", measurements, " --set RefProfile=" + ref, cmsSigOutputClass},
        {"MergePrinter", measurements, " --set RefProfile=" + ref, cmsSigOutputClass},
        {"EditProfile", measurements, " --set SrcProfile=" + ref, cmsSigOutputClass},
        {"PreviewProfile", measurements, " --set SrcProfile=" + ref, cmsSigOutputClass},
        {"ChromaCorrection", measurements, "", cmsSigAbstractClass},
        {"Correction", measurements, "", cmsSigAbstractClass},
        {"NamedColors", measurements, "", cmsSigNamedColorClass},
        {"NamedColors", reference, "", cmsSigNamedColorClass},
        {"TestchartColors", measurements, "", cmsSigNamedColorClass},
        {"DeviceLink", measurements, " --set SrcProfile=" + ref + " --set DstProfile=" + ref, cmsSigLinkClass},
        {"DirectLink", measurements, "", cmsSigLinkClass},
        {"MergeDeviceLink", measurements, " --set SrcProfile=" + ref + " --set DstProfile=" + ref, cmsSigLinkClass},
        {"InkLimitDeviceLink", measurements, "", cmsSigLinkClass},
        {"LinearizationDeviceLink", measurements, "", cmsSigLinkClass},
        {"ColorSeparation", measurements, "", cmsSigLinkClass},
    };
    // Under the sanitizers, where each profile takes some seconds, version 2 alone: the tags
    // come from the same steps in both versions.
#if defined(__SANITIZE_ADDRESS__)
    const std::vector<bool> versions = {false};
#else
    const std::vector<bool> versions = {false, true};
#endif
    int made = 0;
    for (const Case& c : cases) {
        for (const bool version4 : versions) {
            SCOPED_TRACE(std::string(c.type) + (version4 ? " v4 from " : " v2 from ") + c.input);
            const std::string output = scratch.Path("type-" + std::to_string(made++) + ".icc");
            const HLBatchRun run = HLRunTonalystBatch(
                scratch, HLShellQuoted(c.input) + " " + HLShellQuoted(output) + (version4 ? " --v4" : "") +
                             " --set ProfileType=" + c.type + c.roles + kInputsSmallGrids);
            ASSERT_EQ(run.code, 0) << run.errors;
            cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
            ASSERT_NE(profile, nullptr);
            EXPECT_EQ(cmsGetDeviceClass(profile), c.deviceClass);
            EXPECT_EQ(cmsGetEncodedICCversion(profile), version4 ? 0x04200000u : 0x02400000u);
            for (cmsTagSignature tag : RequiredTags(c.deviceClass, version4))
                EXPECT_TRUE(cmsIsTag(profile, tag)) << "no tag " << std::hex << tag;
            // A space of numbered inks ('2CLR' to 'FCLR') also needs its colorant table in
            // version 4, a device link's output space its own.
            const auto numbered = [](cmsUInt32Number space) { return (space & 0xFFFFFFu) == 0x434C52u; };
            if (version4 && numbered(cmsGetColorSpace(profile)))
                EXPECT_TRUE(cmsIsTag(profile, cmsSigColorantTableTag));
            if (version4 && c.deviceClass == cmsSigLinkClass && numbered(cmsGetPCS(profile)))
                EXPECT_TRUE(cmsIsTag(profile, cmsSigColorantTableOutTag));
            cmsCloseProfile(profile);
        }
    }
}

TEST(TonalystBatchInputs, TheOutputsExtensionDoesNotChangeTheProfile)
{
    HLScratchFolder scratch;
    const std::string input = TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
    for (const char* version : {"", " --v4"}) {
        SCOPED_TRACE(version);
        std::vector<std::string> outputs;
        for (const char* name : {"press.icc", "press.icm", "press.ICC", "press.ICM"}) {
            outputs.push_back(scratch.Path(std::string(name) + (*version ? "4" : "")));
            const std::string output = scratch.Path(name);
            const HLBatchRun run = HLRunTonalystBatch(
                scratch, HLShellQuoted(input) + " " + HLShellQuoted(output) + version + kInputsSmallGrids);
            ASSERT_EQ(run.code, 0) << name << ": " << run.errors;
            std::filesystem::rename(output, outputs.back());
        }
        cmsHPROFILE first = cmsOpenProfileFromFile(outputs[0].c_str(), "r");
        ASSERT_NE(first, nullptr);
        // Only the description names the file; the measurement text and the options carry the
        // time they were made.
        const std::regex times("\nProfilingTime = [^\r\n]*|\nCREATED \"[^\"\n]*\"");
        for (size_t k = 1; k < outputs.size(); ++k) {
            SCOPED_TRACE(outputs[k]);
            cmsHPROFILE other = cmsOpenProfileFromFile(outputs[k].c_str(), "r");
            ASSERT_NE(other, nullptr);
            ASSERT_EQ(cmsGetTagCount(first), cmsGetTagCount(other));
            for (cmsInt32Number i = 0; i < cmsGetTagCount(first); ++i) {
                const cmsTagSignature tag = cmsGetTagSignature(first, static_cast<cmsUInt32Number>(i));
                ASSERT_EQ(tag, cmsGetTagSignature(other, static_cast<cmsUInt32Number>(i)));
                if (tag == cmsSigProfileDescriptionTag)
                    continue;
                const std::string a = std::regex_replace(HLRawProfileTag(first, tag), times, "");
                const std::string b = std::regex_replace(HLRawProfileTag(other, tag), times, "");
                EXPECT_TRUE(a == b) << "tag " << std::hex << tag << " differs";
            }
            EXPECT_TRUE(cmsIsTag(other, cmsSigCharTargetTag));
            cmsCloseProfile(other);
        }
        cmsCloseProfile(first);
    }
}
