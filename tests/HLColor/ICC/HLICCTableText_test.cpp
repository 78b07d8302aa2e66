/*
 * Tests the way between ICC profiles and device tables held as text, one packed number of three
 * 10-bit fields per grid point. Reading turns the numbers into a device link whose 'A2B0' tag
 * holds them as 16-bit nodes; exporting samples a profile's transform to Lab and writes the lines.
 * The text runs with the first channel fastest, the tag with it slowest, so comparisons have to
 * convert the index. The field scales are 1020, 1024, 1024 for a Lab link or Lab profile, and 1023
 * throughout for XYZ. LittleCMS supplies independent values.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCRGBFixture.h"
#include "HLColor/ICC/HLICCTableText.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLMath/HLLink.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"

namespace {

using namespace HLColorTypes;

// L* 100 scales to 1020, and a* = b* = 0 to (0 + 128) / 256 * 1024 = 512.
constexpr uint32_t kPackedWhiteLab = 1070072320;  // fields 1020, 512, 512

// The prefix becomes part of the file name, and LinkProfile expects that name back as the link's
// description: changing it here means changing it there.
std::string TablePath(const char* name)
{
    return testing::TempDir() + "hltabletext_" + name;
}

// Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The separators take turns between a newline, a space with a tab, and CR LF, so the reader has to
// accept mixed white space and not just one number per line.
HLFileSpec WriteNumbers(const char* name, const std::vector<uint64_t>& numbers)
{
    const std::string path = TablePath(name);
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < numbers.size(); ++i)
        out << numbers[i] << (i % 3 == 0 ? "\n" : i % 3 == 1 ? " \t" : "\r\n");
    return HLFileSpec(path.c_str());
}

// Since number i has the value i, a value found in a grid node tells which place in the file it
// came from.
std::vector<uint64_t> CountingNumbers(size_t n)
{
    std::vector<uint64_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = i;
    return out;
}

// Reads the text as a link and lets it go; for the calls that are to raise.
void ReadAndRelease(const HLFileSpec& spec, HLColorType type)
{
    HLObjectPtr<HLICCProfileLink> link(HLReadTableTextAsLink(spec, type), true);
}

// Null means that the tag is missing, does not fit its signature or is no table tag. The pointer
// is borrowed from the profile and must not outlive it.
HLICCLutTag* A2B0(HLICCProfileBasic& profile)
{
    HLICCTag* tag = profile.FindTag(HLICCSig("A2B0"), true);
    return tag ? static_cast<HLICCLutTag*>(tag->DynamicCast("HLICCLutTag")) : nullptr;
}

// Grid node k of the tag: the file's number i with channel indices i mod g, (i div g) mod g, i div g^2.
int32_t FileIndexOfNode(int32_t k, int32_t g)
{
    // The index is taken apart with the first channel slowest and put together with it fastest,
    // which reverses its three base-g digits. For g = 2, node 3 has the indices 0, 1, 1 and comes
    // from number 0 + 2 + 4 = 6.
    const int32_t c0 = k / (g * g), c1 = (k / g) % g, c2 = k % g;
    return c0 + c1 * g + c2 * g * g;
}

std::vector<uint32_t> ReadLines(const std::string& text)
{
    std::vector<uint32_t> out;
    std::istringstream in(text);
    std::string line;
    // The newline at the end of the text gives no extra entry, so the size is the number of lines.
    // stoul throws on a line without a number, so a blank line fails the test.
    while (std::getline(in, line))
        out.push_back(static_cast<uint32_t>(std::stoul(line)));
    return out;
}

uint32_t Field(uint32_t packed, int32_t c)
{
    // Field 0 is the highest: c = 0 shifts by 20 bits, c = 1 by 10 and c = 2 by none. The mask
    // drops the two bits above the three fields.
    return (packed >> (10 * (2 - c))) & 1023;
}

// Every step-th line against LittleCMS's Lab of the profile at that grid point (first channel
// fastest), normalised and scaled per field.
void ExpectFieldsOfLittleCMS(const HLFileSpec& profile, const std::vector<uint32_t>& lines, int32_t g, int32_t step,
                             const std::vector<double>& scales, double tolerance)
{
    HLLcmsProfile lcms(profile.GetPath().GetCString());
    HLLcmsTransform toLab(lcms, TYPE_RGB_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_TRUE(toLab);
    for (int32_t i = 0; i < g * g * g; i += step) {
        // LittleCMS takes its double RGB as 0 to 1, so a grid index is divided by g - 1. The first
        // channel comes from i % g, as in the text.
        const HLVector rgb(3, kRGB, double(i % g) / (g - 1), double(i / g % g) / (g - 1), double(i / (g * g)) / (g - 1));
        const HLVector lab = toLab.Apply(rgb, kLab);
        // The same normalisation as in the packed numbers: L* 50 gives 0.5, which the scale 1020
        // turns into 510.
        const double norm[3] = {lab.At(0) / 100, (lab.At(1) + 128) / 256, (lab.At(2) + 128) / 256};
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(Field(lines[static_cast<size_t>(i)], c), norm[c] * scales[c], tolerance) << "line " << i;
    }
}

// The exporter takes a file, so a profile built in memory has to be written first. A later call
// with the same name replaces the file.
HLFileSpec TableTextWriteProfile(HLICCProfile& profile, const char* name)
{
    HLFileSpec spec(TablePath(name).c_str());
    profile.WriteToFile(spec, kHLICCWriteVersion2, true, true);
    return spec;
}

// An RGB profile that prints every colour as the one Lab colour.
HLObjectPtr<HLICCProfile> MakeConstantProfile(const HLVector& lab)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = HLICCSig("mntr");
    profile->GetHeader()->colorSpace = kRGB;
    profile->GetHeader()->pcs = kLab;
    profile->SetDescription("constant");
    profile->SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 96.42, 100.0, 82.49));
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(new HLFixtureConstantTrafo(kRGB, lab), true);
    // The grid of 5 also sets the length of an export that asks for grid 0: 5 * 5 * 5 = 125 lines.
    HLFixtureAddTable(*profile, HLICCSig("A2B0"), 3, 3, 5, kRGB, kLab, chain.Get());
    return profile;
}

}  // namespace

TEST(HLICCTableText, GridIsTheLargestCube)
{
    struct Case {
        size_t numbers;
        int32_t grid;
    };
    // 4913 is 17^3; one number fewer leaves 16^3 = 4096 in use. In the same way 26 numbers fall
    // short of 3^3 = 27 and give a grid of 2.
    for (const Case& c : {Case{4913, 17}, Case{4912, 16}, Case{8, 2}, Case{26, 2}, Case{27, 3}}) {
        SCOPED_TRACE(c.numbers);
        const HLFileSpec spec = WriteNumbers("count.txt", CountingNumbers(c.numbers));
        HLObjectPtr<HLICCProfileLink> link(HLReadTableTextAsLink(spec, kXYZ), true);
        HLICCLutTag* tag = A2B0(*link);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->GetType(), HLICCSig("mft2"));
        EXPECT_EQ(tag->GetInputChannels(), 3);
        EXPECT_EQ(tag->GetOutputChannels(), 3);
        EXPECT_EQ(tag->GetInputEntries(), 256);
        EXPECT_EQ(tag->GetOutputEntries(), 256);
        const int32_t g = tag->GetGridPoints();
        ASSERT_EQ(g, c.grid);
        // The number i holds i in its two low fields; numbers beyond g^3 are never read.
        HLVector node;
        for (int32_t k = 0; k < g * g * g; ++k) {
            const int32_t i = FileIndexOfNode(k, g);
            tag->GetGridNode(node, k);
            ASSERT_NEAR(node.At(0), 0.0, 1e-9);
            // For i = 4912 the middle field is 4912 >> 10 = 4 and the low one 4912 & 1023 = 816.
            // The tolerance leaves room for the rounding to 16 bits, which is at most about 0.008
            // on this scale.
            ASSERT_NEAR(node.At(1) * 1023, i >> 10, 0.02) << "node " << k;
            ASSERT_NEAR(node.At(2) * 1023, i & 1023, 0.02) << "node " << k;
        }
    }
}

TEST(HLICCTableText, LabFieldsAndNodeOrder)
{
    std::vector<uint64_t> numbers(8, 0);
    numbers[1] = kPackedWhiteLab;  // channel indices 1, 0, 0
    numbers[6] = (uint64_t(1023) << 20) | (uint64_t(1023) << 10) | 1023;  // indices 0, 1, 1
    const HLFileSpec spec = WriteNumbers("lab.txt", numbers);
    HLObjectPtr<HLICCProfileLink> link(HLReadTableTextAsLink(spec, kLab), true);
    HLICCLutTag* tag = A2B0(*link);
    ASSERT_NE(tag, nullptr);
    HLVector node;
    // Node 4 has the tag indices 1, 0, 0 and so holds number 1; node 3 below has 0, 1, 1 and holds
    // number 6.
    tag->GetGridNode(node, 4);
    EXPECT_NEAR(node.At(0), 1.0, 1e-4);
    EXPECT_NEAR(node.At(1), 0.5, 1e-4);
    EXPECT_NEAR(node.At(2), 0.5, 1e-4);
    // 1023 / 1020 lies above the top of a 16-bit node.
    tag->GetGridNode(node, 3);
    EXPECT_NEAR(node.At(0), 1.0, 1e-9);
    EXPECT_NEAR(node.At(1), 1023.0 / 1024, 1e-4);
    // The other six numbers are 0. A node that is not zero here would mean that a value landed in
    // the wrong place.
    for (int32_t k : {0, 1, 2, 5, 6, 7}) {
        tag->GetGridNode(node, k);
        EXPECT_NEAR(node.At(0) + node.At(1) + node.At(2), 0.0, 1e-9) << "node " << k;
    }
}

TEST(HLICCTableText, BadCountsRaise)
{
    // The smallest grid has 2 points per channel and needs 8 numbers, so 7 are one too few.
    for (size_t n : {size_t(0), size_t(7)}) {
        const HLFileSpec spec = WriteNumbers("short.txt", CountingNumbers(n));
        ExpectError([&] { ReadAndRelease(spec, kLab); }, FormatErr, 1010);
    }
    // 256^3 numbers would need a grid byte of 256.
    const std::string path = TablePath("huge.txt");
    {
        // The inner block closes the stream, so the whole file is on disk before it is read.
        std::ofstream out(path, std::ios::binary);
        std::string zeros;
        for (int32_t i = 0; i < 4096; ++i)
            zeros += "0\n";
        // 4096 blocks of 4096 lines make 16777216 = 256^3 numbers, one grid step above the 255
        // that a byte can hold.
        for (int32_t i = 0; i < 4096; ++i)
            out << zeros;
    }
    ExpectError([&] { ReadAndRelease(HLFileSpec(path.c_str()), kLab); }, FormatErr, 1010);
    std::remove(path.c_str());
    // A missing file raises the file error.
    EXPECT_NE(Raised([] { ReadAndRelease(HLFileSpec(TablePath("none.txt").c_str()), kLab); }).GetCode(), NoErr);
}

TEST(HLICCTableText, ForeignNumbersStayInTheirFields)
{
    const std::string path = TablePath("foreign.txt");
    // Eight pieces, some of them negative, too large for 32 bits or no decimal numbers at all. A
    // grid of 2 needs eight numbers, so the odd pieces must not stop the reading.
    std::ofstream(path, std::ios::binary) << "-1 99999999999999999999999 x 0x10 1e9 \t\r\n 4294967295 12 -1073741824";
    HLObjectPtr<HLICCProfileLink> link(HLReadTableTextAsLink(HLFileSpec(path.c_str()), kXYZ), true);
    HLICCLutTag* tag = A2B0(*link);
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->GetGridPoints(), 2);
    HLVector node;
    for (int32_t k = 0; k < 8; ++k) {
        tag->GetGridNode(node, k);
        for (int32_t c = 0; c < 3; ++c) {
            // What an odd piece is read as is left open; the rule is that its fields stay within
            // 10 bits, so that a node stays within 0 to 1.
            EXPECT_GE(node.At(c), 0.0);
            EXPECT_LE(node.At(c), 1.0);
        }
    }
    // -1 has every bit set: each field is 1023.
    tag->GetGridNode(node, 0);
    EXPECT_NEAR(node.At(0) + node.At(1) + node.At(2), 3.0, 1e-9);
}

TEST(HLICCTableText, LinkProfile)
{
    const HLFileSpec text = WriteNumbers("link.txt", CountingNumbers(27));
    HLObjectPtr<HLICCProfileLink> link(HLReadTableTextAsLink(text, kLab), true);
    EXPECT_EQ(link->GetColorSpace(), kRGB);
    EXPECT_EQ(link->GetPCS(), kLab);
    EXPECT_EQ(link->GetDeviceClass(), HLICCSig("link"));
    // A link read straight from text has no file yet and gets a fixed description. The converted
    // one below is described by the name of its output file.
    EXPECT_EQ(link->GetDescription(), "Untitled.icc");
    const HLString copyright = HLGetGlobalString("ProfileCopyright", HLGetDefaultCopyrightText(), false);
    EXPECT_EQ(link->GetText(HLICCSig("cprt")), copyright);
    EXPECT_NE(link->FindTag(HLICCSig("pseq"), true), nullptr);

    const HLFileSpec icc(TablePath("link.icc").c_str());
    HLConvertTableTextToLink(text, icc, kLab);
    HLObjectPtr<HLICCProfile> read(new HLICCProfile(), true);
    read->ReadFromFile(icc, 2);
    EXPECT_EQ(read->GetDeviceClass(), HLICCSig("link"));
    EXPECT_EQ(read->GetColorSpace(), kRGB);
    EXPECT_EQ(read->GetPCS(), kLab);
    EXPECT_EQ(read->GetDescription(), "hltabletext_link.icc");
    EXPECT_NE(read->FindTag(HLICCSig("pseq"), true), nullptr);
    ASSERT_NE(A2B0(*read), nullptr);
    EXPECT_EQ(A2B0(*read)->GetGridPoints(), 3);

    // LittleCMS reads the same link as the engine.
    HLLcmsProfile lcms(icc.GetPath().GetCString());
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigLabData);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "hltabletext_link.icc");
    // A device link already holds both ends of the transform, so it is passed alone, with no
    // output profile.
    cmsHTRANSFORM transform =
        cmsCreateTransform(lcms.Get(), TYPE_RGB_DBL, nullptr, TYPE_Lab_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(transform, nullptr);
    HLObjectPtr<HLTrafo> engine(read->CreateLutTrafo(HLICCSig("A2B0")), true);
    for (int32_t i = 0; i < 27; ++i) {
        // With a grid of 3 the channel values are 0, 0.5 and 1, exactly the nodes, so differences
        // in interpolation between the two readers play no part.
        const double rgb[3] = {(i % 3) / 2.0, (i / 3 % 3) / 2.0, (i / 9) / 2.0};
        double lab[3];
        cmsDoTransform(transform, rgb, lab, 1);
        // The engine's RGB runs from 0 to 255, LittleCMS's doubles from 0 to 1.
        const HLVector ours = engine->DoTrafo(HLVector(3, kRGB, 255 * rgb[0], 255 * rgb[1], 255 * rgb[2]));
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(ours.At(c), lab[c], 0.05) << "point " << i << " channel " << c;
    }
    cmsDeleteTransform(transform);
}

TEST(HLICCTableText, ExportPacksLab)
{
    struct Case {
        HLVector lab;
        uint32_t packed;
    };
    // a* near 128 rounds to 1024 and must stop at 1023 instead of carrying into L*.
    const Case cases[] = {{HLVector(3, kLab, 50.0, 0.0, 0.0), 535298560},
                          {HLVector(3, kLab, 50.0, 127.9, -128.0), (510u << 20) | (1023u << 10)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packed);
        const HLFileSpec profile = TableTextWriteProfile(*MakeConstantProfile(c.lab), "constant.icc");
        // LittleCMS reads the profile's colour as the one asked for (its perceptual intent would
        // scale a version 2 profile's black, which here is the one colour).
        HLLcmsProfile lcms(profile.GetPath().GetCString());
        HLLcmsTransform toLab(lcms, TYPE_RGB_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
        ASSERT_TRUE(toLab);
        const HLVector seen = toLab.Apply(HLVector(3, kRGB, 0.3, 0.6, 0.9), kLab);
        EXPECT_NEAR(seen.At(0), c.lab.At(0), 0.01);
        EXPECT_NEAR(seen.At(1), c.lab.At(1), 0.01);
        EXPECT_NEAR(seen.At(2), c.lab.At(2), 0.01);

        const std::string path = TablePath("constant.txt");
        // Grid 0 takes the number of points from the profile's own table.
        HLExportProfileTableText(profile, HLFileSpec(path.c_str()), 0, 0);
        std::string expected;
        for (int32_t k = 0; k < 125; ++k)
            expected += std::to_string(c.packed) + "\n";
        EXPECT_EQ(ReadAll(path), expected);

        HLObjectPtr<HLICCProfileLink> link(HLReadTableTextAsLink(HLFileSpec(path.c_str()), kLab), true);
        HLVector node;
        A2B0(*link)->GetGridNode(node, 0);
        // Reading divides by the scales the export multiplied by, so a node times its scale must
        // give the packed field back.
        EXPECT_NEAR(node.At(0) * 1020, Field(c.packed, 0), 0.05);
        EXPECT_NEAR(node.At(1) * 1024, Field(c.packed, 1), 0.05);
        EXPECT_NEAR(node.At(2) * 1024, Field(c.packed, 2), 0.05);
    }
}

TEST(HLICCTableText, ExportRoundTripThroughTheLink)
{
    const int32_t g = 9;
    HLObjectPtr<HLICCProfile> source = HLMakeRGBLabFixture(g);
    const HLFileSpec profile = TableTextWriteProfile(*source, "rgb.icc");
    const std::string path = TablePath("rgb.txt");
    HLExportProfileTableText(profile, HLFileSpec(path.c_str()), 0, 0);
    const std::string text = ReadAll(path);
    const std::vector<uint32_t> lines = ReadLines(text);
    ASSERT_EQ(lines.size(), size_t(g * g * g));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');

    HLObjectPtr<HLICCProfileLink> link(HLReadTableTextAsLink(HLFileSpec(path.c_str()), kLab), true);
    HLICCLutTag* tag = A2B0(*link);
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->GetGridPoints(), g);
    HLObjectPtr<HLTrafo> trafo(source->CreateDeviceToPCSTrafo(0, kHLLinkNoTable, nullptr), true);
    HLVector node;
    for (int32_t k = 0; k < g * g * g; ++k) {
        // The grid point is built in the tag's order, with the first channel slowest, so k fits
        // GetGridNode without FileIndexOfNode.
        const HLVector grid(3, HLNormColorType(3), double(k / (g * g)) / (g - 1), double(k / g % g) / (g - 1),
                            double(k % g) / (g - 1));
        const HLVector expected = HLColorToNorm(trafo->DoTrafo(HLNormToColor(grid, kRGB)));
        tag->GetGridNode(node, k);
        // Each tolerance is one step of its packed field, since the text has already rounded the
        // value to 10 bits.
        ASSERT_NEAR(node.At(0), expected.At(0), 1.0 / 1020) << "node " << k;
        ASSERT_NEAR(node.At(1), expected.At(1), 1.0 / 1024) << "node " << k;
        ASSERT_NEAR(node.At(2), expected.At(2), 1.0 / 1024) << "node " << k;
    }

    // LittleCMS's reading of the profile packs to the same fields.
    ExpectFieldsOfLittleCMS(profile, lines, g, 7, {1020, 1024, 1024}, 1.0);
}

TEST(HLICCTableText, ExportXYZProfileWritesLabScaledBy1023)
{
    // The matrix profile has no table: the grid is 33.
    const HLFileSpec profile = TableTextWriteProfile(*HLMakeMatrixFixture(HLICCSig("mntr")), "xyz.icc");
    const std::string path = TablePath("xyz.txt");
    HLExportProfileTableText(profile, HLFileSpec(path.c_str()), 1, 0);
    const std::vector<uint32_t> lines = ReadLines(ReadAll(path));
    const int32_t g = 33;
    ASSERT_EQ(lines.size(), size_t(g * g * g));
    // Here L* is scaled by 1023 as well: L* 50 lies at 511.5, where a Lab profile would give 510.
    ExpectFieldsOfLittleCMS(profile, lines, g, 101, {1023, 1023, 1023}, 1.5);
    // An explicit grid wins over the profile's.
    HLExportProfileTableText(profile, HLFileSpec(path.c_str()), 1, 4);
    // 4^3 = 64 lines also show that the second export replaced the 35937 lines of the first and
    // did not add to them.
    EXPECT_EQ(ReadLines(ReadAll(path)).size(), size_t(64));
}

TEST(HLICCTableText, FailedExportKeepsTheOldFile)
{
    const std::string path = TablePath("kept.txt");
    // The temporary stream is closed at the end of the statement, so the old content is on disk
    // before the exports run.
    std::ofstream(path, std::ios::binary) << "old\n";
    EXPECT_NE(Raised([&] {
                  HLExportProfileTableText(HLFileSpec(TablePath("no_profile.icc").c_str()), HLFileSpec(path.c_str()),
                                           0, 0);
              }).GetCode(),
              NoErr);
    const HLFileSpec profile = TableTextWriteProfile(*HLMakeMatrixFixture(HLICCSig("mntr")), "kept.icc");
    // The profile is readable here, so the grid of 256 is what fails. Both failures have to come
    // before the output file is opened, since opening it for writing would empty it.
    ExpectError([&] { HLExportProfileTableText(profile, HLFileSpec(path.c_str()), 0, 256); }, ArgErr, 1100);
    EXPECT_EQ(ReadAll(path), "old\n");
}
