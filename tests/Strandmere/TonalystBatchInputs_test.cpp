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
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/TonalystBatchSpectralSample.h"
#include "Strandmere/TonalystBatchSupport.h"

namespace {

// Small tables: the checks look at which tags a profile has and how its data are read, which do
// not depend on the grid sizes. The gamut tag's grid follows the driver's own B2A1 size, not the
// option, so it is made small on its own.
const std::string kInputsSmallGrids = std::string(kHLBatchSmallTables) + " --set GridGamut=9";

// The bundled measurement file split into its header lines, its data rows and what follows.
struct BatchChart
{
    std::vector<std::string> head;
    std::vector<std::string> rows;
    std::vector<std::string> tail;

    static BatchChart Sample() { return Read(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt"); }

    static BatchChart Read(const std::string& path)
    {
        BatchChart chart;
        std::istringstream in(HLScratchFolder::Read(path));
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
    // The merged link's ink-mixing model takes spectra only.
    const std::string spectral = scratch.Path("spectral.txt");
    HLWriteSpectralSample(HLBatchSamplePatches(), spectral);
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
        {"MergeDeviceLink", spectral, " --set SrcProfile=" + ref + " --set DstProfile=" + ref, cmsSigLinkClass},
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

namespace {

std::string BatchData(const std::string& name)
{
    return TestDataFolder() + "/batch/" + name;
}

struct BatchAccuracy
{
    double mean = -1, max = -1;
};

// Lab of device colours through the profile as LittleCMS reads it, absolute colorimetric; none
// when LittleCMS cannot use the profile.
std::vector<cmsCIELab> LittleCMSAbsoluteLabs(const std::string& path, const std::vector<std::vector<double>>& cmyk)
{
    std::vector<cmsCIELab> out;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(profile, nullptr) << path;
    if (!profile)
        return out;
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    EXPECT_NE(toLab, nullptr) << path;
    if (toLab) {
        out.resize(cmyk.size());
        for (size_t i = 0; i < cmyk.size(); ++i)
            cmsDoTransform(toLab, cmyk[i].data(), &out[i], 1);
        cmsDeleteTransform(toLab);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return out;
}

// How closely the profile gives back the measurements: CIEDE2000 between each measured colour and
// what LittleCMS makes of its device values through the profile, absolute colorimetric.
BatchAccuracy LittleCMSAccuracy(const std::string& path, const std::vector<std::vector<double>>& cmyk,
                                const std::vector<cmsCIELab>& lab)
{
    BatchAccuracy accuracy;
    std::vector<cmsCIELab> out = LittleCMSAbsoluteLabs(path, cmyk);
    if (out.empty() || lab.size() != out.size())
        return accuracy;
    std::vector<double> differences;
    for (size_t i = 0; i < cmyk.size(); ++i)
        differences.push_back(cmsCIE2000DeltaE(&out[i], &lab[i], 1, 1, 1));
    accuracy.mean = HLMean(differences);
    accuracy.max = *std::max_element(differences.begin(), differences.end());
    return accuracy;
}

BatchAccuracy LittleCMSAccuracy(const std::string& path, const HLChartPatches& measured)
{
    return LittleCMSAccuracy(path, measured.cmyk, measured.lab);
}

// A profile kept by a test: a CMYK printer profile that gives back the press chart's measurements
// within 0.5 mean and 3 largest CIEDE2000.
void ExpectPressProfile(const std::string& path)
{
    ExpectCMYKPrinterProfile(path);
    static const HLChartPatches press = HLReadChartPatches(BatchData("base.txt"));
    ASSERT_EQ(press.lab.size(), 1617u);
    const BatchAccuracy accuracy = LittleCMSAccuracy(path, press);
    EXPECT_GE(accuracy.mean, 0);
    EXPECT_LE(accuracy.mean, 0.5) << path;
    EXPECT_LE(accuracy.max, 3) << path;
}

// The chart with its field line and every row changed word by word.
template <typename Change>
BatchChart ChangedWords(const BatchChart& chart, Change change)
{
    BatchChart copy = chart;
    copy.HeadLine("SAMPLE_ID") = BatchChart::Joined(change(BatchChart::Words(copy.HeadLine("SAMPLE_ID"))));
    for (std::string& row : copy.rows)
        row = BatchChart::Joined(change(BatchChart::Words(row)));
    return copy;
}

// The chart as two CGATS tables of its fields, split after the given row.
std::string TwoTables(const BatchChart& chart, size_t split)
{
    const BatchChart first = chart.FirstRows(split);
    BatchChart second = chart.WithSets(static_cast<long>(chart.rows.size() - split));
    second.rows.erase(second.rows.begin(), second.rows.begin() + static_cast<long>(split));
    return first.Text() + second.Text();
}

}  // namespace

// The press chart makes one profile however CGATS lays it out: in two or three tables of its
// fields, with its fields in another order or a column between them, after a density table or
// before an Argyll calibration table. Each gives the profile of the file itself, tag for tag.
TEST(TonalystBatchInputs, EveryCGATSLayoutOfAChartMakesItsProfile)
{
    HLScratchFolder scratch;
    const std::string base = BatchData("base.txt");
    const BatchChart chart = BatchChart::Read(base);
    ASSERT_EQ(chart.rows.size(), 1617u);
    // The description names the file: each profile has the same name in a folder of its own.
    std::filesystem::create_directory(scratch.Path("base"));
    std::filesystem::create_directory(scratch.Path("layout"));
    const std::string expected = scratch.Path("base/press.icc");
    const HLBatchRun reference =
        HLRunTonalystBatch(scratch, HLShellQuoted(base) + " " + HLShellQuoted(expected) + kInputsSmallGrids);
    ASSERT_EQ(reference.code, 0) << reference.errors;
    ExpectPressProfile(expected);
    const auto reversed = [](std::vector<std::string> words) {
        std::reverse(words.begin(), words.end());
        return words;
    };
    const auto deviation = [](std::vector<std::string> words) {
        words.insert(words.begin() + 6, words[5] == "LAB_L" ? "STDEV_L" : "0.42");
        return words;
    };
    const auto kFirst = [](std::vector<std::string> words) {
        std::rotate(words.begin() + 1, words.begin() + 4, words.begin() + 5);
        return words;
    };
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"two tables", TwoTables(chart, 808)},
        {"CMYK_K before CMYK_C", ChangedWords(chart, kFirst).Text()},
        {"every field reversed", ChangedWords(chart, reversed).Text()},
        {"STDEV_L between LAB_L and LAB_A", ChangedWords(chart, deviation).Text()},
        {"a density table first", HLScratchFolder::Read(BatchData("density_table.txt")) + chart.Text()},
        {"an Argyll calibration table after", chart.Text() + HLScratchFolder::Read(BatchData("argyll_cal_table.txt"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = scratch.Write("layout.txt", c.text);
        const std::string output = scratch.Path("layout/press.icc");
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(output) + kInputsSmallGrids);
        ASSERT_EQ(run.code, 0) << run.errors;
        HLExpectSameBatchProfile(expected, output);
        std::filesystem::remove(output);
    }
}

// The files as they were handed over: two tables, K first, ink fractions, XYZ on a scale of 1.
// Each is read as it means and gives back the press chart's measurements.
TEST(TonalystBatchInputs, ChartsOfOtherLayoutsAndScalesGiveBackTheirMeasurements)
{
    HLScratchFolder scratch;
    for (const char* file : {"t_two_split.txt", "x_order_kfirst.txt", "s_frac.txt", "s_xyz01.txt"}) {
        SCOPED_TRACE(file);
        const std::string output = scratch.Path(std::string(file) + ".icc");
        const HLBatchRun run = HLRunTonalystBatch(
            scratch, HLShellQuoted(BatchData(file)) + " " + HLShellQuoted(output) + kInputsSmallGrids);
        ASSERT_EQ(run.code, 0) << run.errors;
        ExpectPressProfile(output);
    }
}

// Charts that cannot make a CMYK printer profile end the job with one line that says why, and
// nothing is written beside the output.
TEST(TonalystBatchInputs, ChartsThatCannotMakeACMYKPrinterProfileAreRefusedInOneLine)
{
    HLScratchFolder scratch;
    const BatchChart chart = BatchChart::Read(BatchData("base.txt"));
    // Each patch again with L* = 100 - L*.
    BatchChart mirrored = chart.WithSets(2 * static_cast<long>(chart.rows.size()));
    for (size_t i = 0; i < chart.rows.size(); ++i) {
        std::vector<std::string> v = BatchChart::Words(chart.rows[i]);
        v[0] = std::to_string(chart.rows.size() + i + 1);
        char lightness[32];
        std::snprintf(lightness, sizeof lightness, "%.2f", 100 - std::stod(v[5]));
        v[5] = lightness;
        mirrored.rows.push_back(BatchChart::Joined(v));
    }
    std::filesystem::create_directory(scratch.Path("job"));
    struct Case
    {
        const char* name;
        std::string input;
        std::string detail;  // a regular expression
    };
    const Case cases[] = {
        {"an RGB chart", BatchData("x_rgb_chart.txt"),
         "the chart holds RGB device values \\(RGB_R RGB_G RGB_B\\), not CMYK: it cannot make a CMYK printer "
         "profile"},
        {"ink ramps only", BatchData("t_ramps.txt"),
         "the data hold no patch at 11 of the 16 corners of the device cube \\(C\\+M, C\\+Y, M\\+Y, "
         "C\\+M\\+Y, C\\+K, M\\+K, C\\+M\\+K, Y\\+K, C\\+Y\\+K, M\\+Y\\+K, C\\+M\\+Y\\+K\\) nor "
         "patches that print their inks together up to the chart's ink limit of 100 %, from which a printer model "
         "fits a corner the chart does not print"},
        {"L* -5", BatchData("s_Lneg.txt"), "patch 300: L\\* is -5, outside 0 to 110"},
        {"repeats measured far apart", scratch.Write("mirrored.txt", mirrored.Text()),
         "patches 1 and 1618 print the same device values \\(0 0 0 0\\) but measure [0-9.]+ dE00 apart; "
         "repeats of one patch lie within 10"},
        // The distance runs from 10 near the paper and the black to 15 at L* 50: the largest is named.
        {"a second sheet 15 L* darker", BatchData("drift15_f39.ti3"),
         "patches [0-9]+ and [0-9]+ print the same device values \\([0-9 ]+\\) but measure 15\\.0 dE00 apart; "
         "repeats of one patch lie within 10"},
    };
    const std::string output = scratch.Path("job/out.icc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(c.input) + " " + HLShellQuoted(output));
        EXPECT_EQ(run.code, 1);
        const std::regex line("tonalyst-batch: " + std::regex_replace(c.input, std::regex("[.*+()]"), "\\$&") +
                              ": the profile was not written: code 28 \\(" + c.detail + "\\)\n");
        EXPECT_TRUE(std::regex_match(run.errors, line)) << run.errors;
        EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("job")));
    }
}

// Options the engine reads beyond its table of names are taken like the others; a key it does
// not know stays refused.
TEST(TonalystBatchInputs, EveryOptionTheEngineReadsIsTaken)
{
    HLScratchFolder scratch;
    const std::string input = HLShellQuoted(BatchData("base.txt"));
    const std::string output = scratch.Path("press.icc");
    const HLBatchRun taken = HLRunTonalystBatch(
        scratch, input + " " + HLShellQuoted(output) + kInputsSmallGrids +
                     " --set CorrectionRedChroma=0 --set ChromaCompressionSpace=Lcs --set ChromaCompressionMode=1"
                     " --set 'CorrectionXYZMatrix=1 0 0 0 1 0 0 0 1' --set InkSplitPreserveChannels=0"
                     " --set MntrFormat=0 --set MeasurementCompression=0");
    ASSERT_EQ(taken.code, 0) << taken.errors;
    ExpectPressProfile(output);
    std::filesystem::remove(output);
    const HLBatchRun unknown =
        HLRunTonalystBatch(scratch, input + " " + HLShellQuoted(output) + " --set CorrectionPurpleChroma=5");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.errors.rfind("tonalyst-batch: option 'CorrectionPurpleChroma' = '5' refused", 0), 0u)
        << unknown.errors;
    EXPECT_FALSE(HLScratchFolder::Exists(output));
}

namespace {

// The profile's bytes with the tag entries of the given signatures changed by the call, which
// gets the tag's bytes within the profile.
std::string WithTags(std::string bytes, const std::vector<std::string>& tags,
                     const std::function<void(std::string& entry, char* tag)>& change)
{
    const auto big32 = [&bytes](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
    };
    const uint32_t count = big32(128);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 132 + 12 * static_cast<size_t>(i);
        std::string signature = bytes.substr(entry, 4);
        if (std::find(tags.begin(), tags.end(), signature) == tags.end())
            continue;
        change(signature, &bytes[big32(entry + 4)]);
        bytes.replace(entry, 4, signature);
    }
    return bytes;
}

}  // namespace

// A reference profile without the tables from its device values to colours, or with those tables
// damaged, is refused with what is missing or damaged in words.
TEST(TonalystBatchInputs, AReferenceWithoutOrWithDamagedTablesIsRefusedInWords)
{
    HLScratchFolder scratch;
    const std::string whole = HLScratchFolder::Read(WriteFixtureReference(scratch, "whole.icc"));
    const std::vector<std::string> a2b = {"A2B0", "A2B1", "A2B2"};
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string detail;  // a regular expression
    };
    const Case cases[] = {
        {"no A2B tags", WithTags(whole, a2b, [](std::string& entry, char*) { entry[0] = 'x'; }),
         "code 32 \\(the profile has no tag A2B0, the table from its device values to colours\\)"},
        // The grid of 200 points per input runs far beyond the tag.
        {"grids beyond their tags", WithTags(whole, a2b, [](std::string&, char* tag) { tag[10] = char(200); }),
         "code 31 \\(tag 'A2B[012]' is damaged: its table needs [0-9]+ bytes, the tag holds [0-9]+\\)"},
        {"no input channels", WithTags(whole, a2b, [](std::string&, char* tag) { tag[8] = 0; }),
         "code 31 \\(tag 'A2B[012]' is damaged: it has 0 input and 3 output channels\\)"},
    };
    const std::string output = scratch.Path("out.icc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = scratch.Write("reference.icc", c.bytes);
        cmsHPROFILE check = cmsOpenProfileFromFile(input.c_str(), "r");
        ASSERT_NE(check, nullptr);
        cmsCloseProfile(check);
        const HLBatchRun run = HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(output));
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(std::regex_match(run.errors, std::regex("tonalyst-batch: .*reference\\.icc: the profile was not "
                                                            "written: " + c.detail + "\n")))
            << run.errors;
        EXPECT_FALSE(HLScratchFolder::Exists(output));
    }
}

namespace {

// Tables for the profiles whose accuracy is judged: the A2B tables, which LittleCMS reads back,
// at the driver's own size; the B2A tables and the gamut tag, which the judgement does not read,
// small.
const std::string kJudgedTables = " --set GridB2A0=9 --set GridB2A1=9 --set GridB2A2=9 --set GridGamut=9";

// A corner of the device cube a chart does not print, with the colour the press gives it.
struct HeldOutCorner
{
    std::vector<double> cmyk;
    cmsCIELab lab;
};

// The corners of the device cube that the truth's patches hold and the chart's do not.
std::vector<HeldOutCorner> CornersMissingFrom(const HLChartPatches& chart, const HLChartPatches& truth)
{
    const auto corner = [](const std::vector<double>& v) {
        return std::all_of(v.begin(), v.end(), [](double x) { return x == 0 || x == 100; });
    };
    std::vector<HeldOutCorner> missing;
    for (size_t i = 0; i < truth.cmyk.size(); ++i) {
        const std::vector<double>& v = truth.cmyk[i];
        const bool known = std::any_of(missing.begin(), missing.end(),
                                       [&](const HeldOutCorner& c) { return c.cmyk == v; });
        if (corner(v) && !known && std::find(chart.cmyk.begin(), chart.cmyk.end(), v) == chart.cmyk.end())
            missing.push_back({v, truth.lab[i]});
    }
    return missing;
}

cmsCIELab LittleCMSAbsoluteLab(const std::string& path, const std::vector<double>& cmyk)
{
    const std::vector<cmsCIELab> labs = LittleCMSAbsoluteLabs(path, {cmyk});
    return labs.empty() ? cmsCIELab{-1, 0, 0} : labs.front();
}

// The profile at the path is a sound CMYK printer profile of the chart: LittleCMS uses it both
// ways, it holds the tags ICC.1 requires of an output profile, and through its A2B tables, read by
// LittleCMS, it gives back the chart's own measurements within 0.5 mean and 3 largest CIEDE2000.
// Where the chart lacks a corner of the device cube that the press prints, the model extrapolates
// it from the patches beside it: nearer the press's colour than the nearest patch's own colour,
// and within the few CIEDE2000 units that colours beyond what a chart prints allow.
void ExpectProfileOfTheChart(const std::string& path, const HLChartPatches& chart,
                             const std::vector<HeldOutCorner>& heldOut = {})
{
    ExpectCMYKPrinterProfile(path);
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(profile, nullptr) << path;
    EXPECT_EQ(cmsGetEncodedICCversion(profile) >> 24, 2u);
    for (cmsTagSignature tag : RequiredTags(cmsSigOutputClass, false))
        EXPECT_TRUE(cmsIsTag(profile, tag)) << std::hex << tag;
    cmsCloseProfile(profile);
    ASSERT_FALSE(chart.lab.empty());
    const BatchAccuracy accuracy = LittleCMSAccuracy(path, chart);
    EXPECT_GE(accuracy.mean, 0);
    EXPECT_LE(accuracy.mean, 0.5) << path;
    EXPECT_LE(accuracy.max, 3) << path;
    for (const HeldOutCorner& corner : heldOut) {
        SCOPED_TRACE(std::to_string(corner.cmyk[0]) + " " + std::to_string(corner.cmyk[1]) + " " +
                     std::to_string(corner.cmyk[2]) + " " + std::to_string(corner.cmyk[3]));
        cmsCIELab fitted = LittleCMSAbsoluteLab(path, corner.cmyk);
        double nearest = HUGE_VAL;
        size_t patch = 0;
        for (size_t i = 0; i < chart.cmyk.size(); ++i) {
            double d = 0;
            for (size_t k = 0; k < 4; ++k)
                d += (chart.cmyk[i][k] - corner.cmyk[k]) * (chart.cmyk[i][k] - corner.cmyk[k]);
            if (d < nearest) {
                nearest = d;
                patch = i;
            }
        }
        cmsCIELab press = corner.lab, beside = chart.lab[patch];
        const double error = cmsCIE2000DeltaE(&fitted, &press, 1, 1, 1);
        EXPECT_LT(error, cmsCIE2000DeltaE(&beside, &press, 1, 1, 1));
        EXPECT_LE(error, 7);
    }
}

// The press chart with only the patches whose device values the call keeps, or with its device
// values changed by it (the colours kept).
BatchChart PressChartOf(const std::function<bool(std::vector<double>&)>& keep)
{
    const BatchChart press = BatchChart::Read(BatchData("base.txt"));
    BatchChart part = press;
    part.rows.clear();
    for (const std::string& row : press.rows) {
        std::vector<std::string> words = BatchChart::Words(row);
        std::vector<double> device;
        for (size_t i = 1; i <= 4; ++i)
            device.push_back(std::stod(words[i]));
        if (!keep(device))
            continue;
        for (size_t i = 1; i <= 4; ++i) {
            char value[32];
            std::snprintf(value, sizeof value, "%.4g", device[i - 1]);
            words[i] = value;
        }
        part.rows.push_back(BatchChart::Joined(words));
    }
    return part.WithSets(static_cast<long>(part.rows.size()));
}

double InkSum(const std::vector<double>& v)
{
    return v[0] + v[1] + v[2] + v[3];
}

}  // namespace

// A chart limited to the press's total ink, as uncoated and newspaper presses are charted, lacks
// the corners of the device cube beyond that limit; so does a chart without only its 4 x 100 %
// patch. Each makes the profile of its measurements, and the corners it lacks are fitted from the
// patches beside them, close to what the full chart measures there.
TEST(TonalystBatchInputs, AChartLimitedToThePressesTotalInkMakesItsProfile)
{
    HLScratchFolder scratch;
    const HLChartPatches press = HLReadChartPatches(BatchData("base.txt"));
    ASSERT_EQ(press.lab.size(), 1617u);
    const auto upTo = [](double total) {
        return PressChartOf([total](std::vector<double>& v) { return InkSum(v) <= total + 1e-9; }).Text();
    };
    struct Case
    {
        const char* name;
        std::string input;
    };
    const Case cases[] = {
        {"up to 340 %", scratch.Write("tac340.txt", upTo(340))},
        {"up to 300 %", BatchData("tac300_f39.ti3")},
        {"up to 260 %", scratch.Write("tac260.txt", upTo(260))},
        {"up to 240 %", scratch.Write("tac240.txt", upTo(240))},
        {"without the 4 x 100 % patch", BatchData("no400_f39.ti3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = scratch.Path("limited.icc");
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(c.input) + " " + HLShellQuoted(output) + kJudgedTables);
        ASSERT_EQ(run.code, 0) << run.errors;
        const HLChartPatches chart = HLReadChartPatches(c.input);
        const std::vector<HeldOutCorner> heldOut = CornersMissingFrom(chart, press);
        EXPECT_FALSE(heldOut.empty());
        ExpectProfileOfTheChart(output, chart, heldOut);
        std::filesystem::remove(output);
    }
}

namespace {

// A known press model: the Yule-Nielsen Neugebauer blend (n = 2) of the press chart's 16 corner
// colours in XYZ, each ink's tone value raised by a parabola of 20 % at 50 %.
struct NeugebauerPress
{
    cmsCIEXYZ corners[16];

    NeugebauerPress()
    {
        const HLChartPatches press = HLReadChartPatches(BatchData("base.txt"));
        for (size_t i = 0; i < press.cmyk.size(); ++i) {
            int corner = 0;
            bool atCorner = true;
            for (int k = 0; k < 4; ++k) {
                atCorner = atCorner && (press.cmyk[i][k] == 0 || press.cmyk[i][k] == 100);
                corner |= (press.cmyk[i][k] == 100) << k;
            }
            if (atCorner)
                cmsLab2XYZ(cmsD50_XYZ(), &corners[corner], &press.lab[i]);
        }
    }

    cmsCIELab Lab(const std::vector<double>& cmyk) const
    {
        double area[4], blend[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const double a = cmyk[static_cast<size_t>(k)] / 100;
            area[k] = a + 0.4 * a * (1 - a);
        }
        for (int corner = 0; corner < 16; ++corner) {
            double weight = 1;
            for (int k = 0; k < 4; ++k)
                weight *= corner & (1 << k) ? area[k] : 1 - area[k];
            blend[0] += weight * std::sqrt(corners[corner].X);
            blend[1] += weight * std::sqrt(corners[corner].Y);
            blend[2] += weight * std::sqrt(corners[corner].Z);
        }
        const cmsCIEXYZ xyz{blend[0] * blend[0], blend[1] * blend[1], blend[2] * blend[2]};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
        return lab;
    }
};

// The chart of the patches measured on the press model, its device values written times the
// scale: a press whose solids print at that share of 100 % prints at device value d what the model
// prints at d / scale.
std::string PressModelChart(const NeugebauerPress& press, const std::vector<std::vector<double>>& patches,
                            double scale)
{
    std::string text = "CGATS.17\nORIGINATOR \"newspaper press model\"\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
                       "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS " +
                       std::to_string(patches.size()) + "\nBEGIN_DATA\n";
    for (size_t i = 0; i < patches.size(); ++i) {
        const std::vector<double>& p = patches[i];
        const cmsCIELab lab = press.Lab(p);
        char row[160];
        std::snprintf(row, sizeof row, "%zu %.4g %.4g %.4g %.4g %.3f %.3f %.3f\n", i + 1, p[0] * scale, p[1] * scale,
                      p[2] * scale, p[3] * scale, lab.L, lab.a, lab.b);
        text += row;
    }
    return text + "END_DATA\n";
}

// A chart of 1000 patches made for a newspaper press printing at most 240 %: every patch of the
// grid of 0, 20, ... 100 % per ink within that total (986), and ramp steps between them for each
// ink, measured on the press model.
std::string NewspaperChart(const NeugebauerPress& press)
{
    std::vector<std::vector<double>> patches;
    const double levels[] = {0, 20, 40, 60, 80, 100};
    for (double c : levels)
        for (double m : levels)
            for (double y : levels)
                for (double k : levels)
                    if (c + m + y + k <= 240)
                        patches.push_back({c, m, y, k});
    for (double k : {10, 30, 50, 70, 90})
        patches.push_back({0, 0, 0, k});
    for (size_t ink = 0; ink < 3; ++ink)
        for (double value : {10, 50, 90}) {
            std::vector<double> patch(4, 0);
            patch[ink] = value;
            patches.push_back(patch);
        }
    return PressModelChart(press, patches, 1);
}

// The press chart's device values (the IT8.7/4 layout) within the total ink.
std::vector<std::vector<double>> PressPatchesUpTo(double total)
{
    std::vector<std::vector<double>> patches = HLReadChartPatches(BatchData("base.txt")).cmyk;
    patches.erase(std::remove_if(patches.begin(), patches.end(),
                                 [total](const std::vector<double>& v) { return InkSum(v) > total + 1e-9; }),
                  patches.end());
    return patches;
}

// How closely the profile, read by LittleCMS, gives what the press whose solids print at the
// scale prints over the device values the chart prints: each ink at 0, 10, ... 100 % of its
// solid, within the chart's total ink.
BatchAccuracy AgainstThePress(const std::string& path, const NeugebauerPress& press, double total, double scale)
{
    std::vector<std::vector<double>> device;
    std::vector<cmsCIELab> truth;
    for (int c = 0; c <= 100; c += 10)
        for (int m = 0; m <= 100; m += 10)
            for (int y = 0; y <= 100; y += 10)
                for (int k = 0; k <= 100; k += 10)
                    if (c + m + y + k <= total) {
                        truth.push_back(press.Lab({double(c), double(m), double(y), double(k)}));
                        device.push_back({c * scale, m * scale, y * scale, k * scale});
                    }
    return LittleCMSAccuracy(path, device, truth);
}

}  // namespace

// A chart of 1000 patches made for a newspaper press that prints at most 240 % makes the profile
// of its measurements, with the automatic total as with the total the README's newsprint example
// sets; the press model's corners beyond 240 % are fitted from the patches at the limit.
TEST(TonalystBatchInputs, ANewspaperChartWithinItsPressesTotalInkMakesItsProfile)
{
    HLScratchFolder scratch;
    const NeugebauerPress press;
    const std::string input = scratch.Write("newsprint.txt", NewspaperChart(press));
    const HLChartPatches chart = HLReadChartPatches(input);
    ASSERT_EQ(chart.lab.size(), 1000u);
    std::vector<HeldOutCorner> heldOut;
    for (int corner = 0; corner < 16; ++corner) {
        std::vector<double> cmyk(4);
        for (int k = 0; k < 4; ++k)
            cmyk[static_cast<size_t>(k)] = corner & (1 << k) ? 100 : 0;
        if (InkSum(cmyk) > 240)
            heldOut.push_back({cmyk, press.Lab(cmyk)});
    }
    ASSERT_EQ(heldOut.size(), 5u);
    for (const char* total : {"", " --set InkTotal=240"}) {
        SCOPED_TRACE(total);
        const std::string output = scratch.Path("newsprint.icc");
        const HLBatchRun run = HLRunTonalystBatch(
            scratch, HLShellQuoted(input) + " " + HLShellQuoted(output) + kJudgedTables + total);
        ASSERT_EQ(run.code, 0) << run.errors;
        if (*total) {
            EXPECT_NE(run.errors.find("ink total 240.0 %"), std::string::npos) << run.errors;
        }
        ExpectProfileOfTheChart(output, chart, heldOut);
        std::filesystem::remove(output);
    }
}

// Charts whose solids print at 90 %, 95 % or 98 % make the profiles of their measurements; the
// device cube beyond their solids is fitted from the last patches of the ramps, darker than the
// solids as the ramps run towards them. Where the press printed the solids the chart lacks (the
// press chart with its black up to 95 %), the fitted corners lie near what it measured there; the
// IT8.7/4 chart within 240 % that a press model printed with its solids at 90 % gives what that
// press prints over the device values the chart prints. Solids at 85 % of the coated press chart
// are fitted darker than any print and refused.
TEST(TonalystBatchInputs, ChartsWhoseSolidsPrintBelowAHundredPercentMakeTheirProfiles)
{
    HLScratchFolder scratch;
    const HLChartPatches press = HLReadChartPatches(BatchData("base.txt"));
    const auto scaled = [&scratch](const char* name, double scale) {
        return scratch.Write(name, PressChartOf([scale](std::vector<double>& v) {
                                       for (double& x : v)
                                           x *= scale;
                                       return true;
                                   }).Text());
    };
    const std::string black95 =
        scratch.Write("black95.txt", PressChartOf([](std::vector<double>& v) { return v[3] <= 95; }).Text());
    const NeugebauerPress model;
    const std::string it8 = scratch.Write("it8_240_90.txt", PressModelChart(model, PressPatchesUpTo(240), 0.9));
    // The scaled charts keep the press's colours: their solids are the press's, and what lies
    // beyond them was never printed.
    const struct
    {
        std::string input;
        bool printedBeyond;
        double modelScale;    // > 0: printed by the press model with its solids at this share
        std::string refusal;  // empty: the profile is made
    } cases[] = {
        {BatchData("solid90_f39.ti3"), false, 0, ""},
        {BatchData("solid95_f39.ti3"), false, 0, ""},
        {scaled("solid98.txt", 0.98), false, 0, ""},
        {black95, true, 0, ""},
        {it8, false, 0.9, ""},
        {scaled("solid85.txt", 0.85), false, 0,
         "a printer model fits the corner C+K of the device cube, which the chart does not print, from the patches "
         "beside it at L* -1.5, darker than any print; the chart prints its solids at 85/85/85/85 % at the most"},
    };
    for (const auto& [input, printedBeyond, modelScale, refusal] : cases) {
        SCOPED_TRACE(input);
        const std::string output = scratch.Path("solids.icc");
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(output) + kJudgedTables);
        if (!refusal.empty()) {
            EXPECT_EQ(run.code, 1);
            EXPECT_NE(run.errors.find("the profile was not written: code 28 (" + refusal + ")"), std::string::npos)
                << run.errors;
            EXPECT_FALSE(std::filesystem::exists(output));
            continue;
        }
        ASSERT_EQ(run.code, 0) << run.errors;
        const HLChartPatches chart = HLReadChartPatches(input);
        ExpectProfileOfTheChart(output, chart,
                                printedBeyond ? CornersMissingFrom(chart, press) : std::vector<HeldOutCorner>());
        if (modelScale > 0) {
            const BatchAccuracy accuracy = AgainstThePress(output, model, 240, modelScale);
            EXPECT_GE(accuracy.mean, 0);
            EXPECT_LE(accuracy.mean, 0.5);
            EXPECT_LE(accuracy.max, 3);
        }
        std::vector<double> solids(4, 0);
        for (const std::vector<double>& v : chart.cmyk)
            for (size_t k = 0; k < 4; ++k)
                solids[k] = std::max(solids[k], v[k]);
        for (int corner = 1; corner < 16; ++corner) {
            std::vector<double> full(4), printed(4);
            for (size_t k = 0; k < 4; ++k) {
                full[k] = corner & (1 << k) ? 100 : 0;
                printed[k] = corner & (1 << k) ? solids[k] : 0;
            }
            EXPECT_LE(LittleCMSAbsoluteLab(output, full).L, LittleCMSAbsoluteLab(output, printed).L + 0.5) << corner;
        }
        std::filesystem::remove(output);
    }
}

namespace {

// The press chart's colours brightened, as a paper with optical brighteners measures: XYZ
// (LittleCMS, D50) times the brightness, written as XYZ on a scale of 1 or as the Lab of it.
std::string BrightenedPressChart(double brightness, bool xyz)
{
    const BatchChart press = BatchChart::Read(BatchData("base.txt"));
    BatchChart bright = press;
    if (xyz)
        bright.HeadLine("SAMPLE_ID") = "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z";
    for (std::string& row : bright.rows) {
        std::vector<std::string> words = BatchChart::Words(row);
        cmsCIELab lab{std::stod(words[5]), std::stod(words[6]), std::stod(words[7])};
        cmsCIEXYZ colour;
        cmsLab2XYZ(cmsD50_XYZ(), &colour, &lab);
        colour.X *= brightness, colour.Y *= brightness, colour.Z *= brightness;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &colour);
        char values[100];
        if (xyz)
            std::snprintf(values, sizeof values, "%.6f %.6f %.6f", colour.X, colour.Y, colour.Z);
        else
            std::snprintf(values, sizeof values, "%.4f %.4f %.4f", lab.L, lab.a, lab.b);
        words.resize(5);
        row = BatchChart::Joined(words) + " " + values;
    }
    return bright.Text();
}

}  // namespace

// XYZ on a scale of 1 with a brightened paper (L* 107, Y 1.19) is rescaled as a plain paper's is:
// it makes the profile its Lab form makes, each within 0.5 mean and 3 largest CIEDE2000 of its
// measurements and of the other. Beyond the lightest paper a print measures (L* 110, Y 1.28) the
// scale is refused in one line, nothing written.
TEST(TonalystBatchInputs, XYZOfABrightenedPaperOnAScaleOfOneMakesTheProfileOfItsLab)
{
    HLScratchFolder scratch;
    const std::string xyz = scratch.Write("bright-xyz.txt", BrightenedPressChart(1.36, true));
    const std::string lab = scratch.Write("bright-lab.txt", BrightenedPressChart(1.36, false));
    const HLChartPatches chart = HLReadChartPatches(lab);
    ASSERT_EQ(chart.lab.size(), 1617u);
    EXPECT_NEAR(chart.lab.front().L, 107, 0.1);
    std::vector<std::string> outputs;
    for (const std::string& input : {xyz, lab}) {
        SCOPED_TRACE(input);
        outputs.push_back(input + ".icc");
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(outputs.back()) + kJudgedTables);
        ASSERT_EQ(run.code, 0) << run.errors;
        ExpectProfileOfTheChart(outputs.back(), chart);
    }
    // The XYZ form's profile gives back what the Lab form's gives.
    HLChartPatches fromLab = chart;
    fromLab.lab = LittleCMSAbsoluteLabs(outputs[1], chart.cmyk);
    const BatchAccuracy same = LittleCMSAccuracy(outputs[0], fromLab);
    EXPECT_LE(same.mean, 0.5);
    EXPECT_LE(same.max, 3);

    std::filesystem::create_directory(scratch.Path("beyond"));
    const std::string beyond = scratch.Write("beyond.txt", BrightenedPressChart(1.5, true));
    const HLBatchRun run = HLRunTonalystBatch(
        scratch, HLShellQuoted(beyond) + " " + HLShellQuoted(scratch.Path("beyond/out.icc")) + kJudgedTables);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.errors, "tonalyst-batch: " + beyond +
                              ": the profile was not written: code 19 (the largest XYZ_Y is 1.314: on a scale of 1 "
                              "the lightest patch lies at L* 111.1, lighter than the 110 a print measures; on the "
                              "scale of 100 at L* 11.4, darker than any paper)\n");
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("beyond")));
}

// Debian's characterisation data of other presses and charts still make their profiles: an
// uncoated press on the ECI 2002 chart and a 928-patch chart. (Every CMYK data set of the package
// is swept the same way by hand; the two stand for them, a profile each being costly under the
// sanitizers.)
TEST(TonalystBatchInputs, DebiansCharacterisationDataStillMakeTheirProfiles)
{
    HLScratchFolder scratch;
    for (const char* name : {"FOGRA29L.ti3", "TR002.ti3"}) {
        SCOPED_TRACE(name);
        const std::string input = std::string("/usr/share/color/icc/") + name;
        ASSERT_TRUE(std::filesystem::exists(input)) << "icc-profiles-free is not installed";
        const std::string output = scratch.Path(std::string(name) + ".icc");
        const HLBatchRun run =
            HLRunTonalystBatch(scratch, HLShellQuoted(input) + " " + HLShellQuoted(output) + kJudgedTables);
        ASSERT_EQ(run.code, 0) << run.errors;
        ExpectProfileOfTheChart(output, HLReadChartPatches(input));
    }
}
