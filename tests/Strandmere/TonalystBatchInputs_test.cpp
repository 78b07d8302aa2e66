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

// How closely the profile gives back the measurements: CIEDE2000 between each measured colour and
// what LittleCMS makes of its device values through the profile, absolute colorimetric.
BatchAccuracy LittleCMSAccuracy(const std::string& path, const HLChartPatches& measured)
{
    BatchAccuracy accuracy;
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    EXPECT_NE(profile, nullptr) << path;
    if (!profile)
        return accuracy;
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    EXPECT_NE(toLab, nullptr) << path;
    if (toLab) {
        std::vector<double> differences;
        for (size_t i = 0; i < measured.cmyk.size(); ++i) {
            cmsCIELab out;
            cmsDoTransform(toLab, measured.cmyk[i].data(), &out, 1);
            differences.push_back(cmsCIE2000DeltaE(&out, &measured.lab[i], 1, 1, 1));
        }
        accuracy.mean = HLMean(differences);
        accuracy.max = *std::max_element(differences.begin(), differences.end());
        cmsDeleteTransform(toLab);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return accuracy;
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
         "C\\+M\\+Y, C\\+K, M\\+K, C\\+M\\+K, Y\\+K, C\\+Y\\+K, M\\+Y\\+K, C\\+M\\+Y\\+K\\); a "
         "printer model blends all 16"},
        {"L* -5", BatchData("s_Lneg.txt"), "patch 300: L\\* is -5, outside 0 to 110"},
        {"repeats measured far apart", scratch.Write("mirrored.txt", mirrored.Text()),
         "patches 1 and 1618 print the same device values \\(0 0 0 0\\) but measure [0-9.]+ dE00 apart; "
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
