#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapFont.h"
#include "HLPixMap/HLPixMapTiff.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLPixMapTestClasses.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Grey samples, one ink value per patch.
HLMatrix ChartGreys(const std::vector<double>& inks)
{
    HLMatrix samples(1, int32_t(inks.size()), kGray);
    for (size_t k = 0; k < inks.size(); ++k)
        samples.SetCol(int32_t(k), HLVector(1, kGray, inks[k]));
    return samples;
}

// Distinct inks from 5 up, none of them light enough for a separator.
HLMatrix ChartDarkGreys(int32_t n)
{
    std::vector<double> inks;
    for (int32_t k = 0; k < n; ++k)
        inks.push_back(35 + (k * 7) % 60);
    return ChartGreys(inks);
}

// The grid settings: patches per column, patch size and gap.
void ChartGrid(HLDataBase& settings, int32_t rows, int32_t patchWidth, int32_t patchHeight, int32_t gap = 0)
{
    settings.SetInt("Height", rows);
    settings.SetInt("Patch-Width", patchWidth);
    settings.SetInt("Patch-Height", patchHeight);
    settings.SetInt("Gap", gap);
}

uint8_t ChartByte(HLPixMap& map, int32_t x, int32_t y)
{
    const uint8_t value = map.GetPixelData(x, y, 1)[0];
    map.Unlock();
    return value;
}

// A glyph image whose every cell interior holds its own code as the 8-bit ink, written as the
// font's file into a folder of its own that is the working folder for the object's lifetime:
// rendered text then reads back as its character codes.
class CodedGlyphImage
{
public:
    CodedGlyphImage()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hlglyphs-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        HLPixMapTiff map;
        map.Allocate(192, 256, kGray, 1, 0, 0);
        uint8_t* bytes = map.GetAllDataWrite();
        for (int32_t code = 0; code < 256; ++code)
            for (int32_t y = 1; y < 15; ++y)
                for (int32_t x = 1; x < 11; ++x)
                    bytes[((code / 16) * 16 + y) * 192 + (code % 16) * 12 + x] = uint8_t(code);
        map.Unlock();
        map.Write(HLFileSpec(HLPixMapFont::kGlyphImage), nullptr);
    }
    ~CodedGlyphImage()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    CodedGlyphImage(const CodedGlyphImage&) = delete;
    CodedGlyphImage& operator=(const CodedGlyphImage&) = delete;

    // The text drawn at (x, y) with glyphs gw x gh (the coded image at cell height 16: 10 x 14),
    // read upright or turned left.
    static std::string Read(HLPixMap& map, int32_t x, int32_t y, int32_t length, bool turned)
    {
        std::string text;
        for (int32_t i = 0; i < length; ++i) {
            const int32_t px = turned ? x : x + i * 10;
            const int32_t py = turned ? y + (length - 1 - i) * 10 : y;
            text.push_back(char(ChartByte(map, px, py)));
        }
        return text;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

TEST(HLPixMapChart, PatchesLieInTheirGridWithGaps)
{
    const HLMatrix samples = ChartDarkGreys(10);
    HLDataBase settings;
    ChartGrid(settings, 4, 20, 10, 2);
    HLPixMap map;
    HLPixMapRenderChart(&map, samples, settings);
    ASSERT_EQ(map.GetWidth(), 68);
    ASSERT_EQ(map.GetHeight(), 50);
    EXPECT_EQ(map.GetColorType(), kGray);
    // Sample 9 is row 1 of column 2.
    EXPECT_NEAR(map.GetPixel(46, 14).At(0), samples.GetCol(9).At(0), 0.5);
    std::set<std::pair<int32_t, int32_t>> inPatch;
    for (int32_t k = 0; k < 10; ++k) {
        const int32_t x0 = 2 + (k / 4) * 22;
        const int32_t y0 = 2 + (k % 4) * 12;
        for (int32_t y = y0; y < y0 + 10; ++y)
            for (int32_t x = x0; x < x0 + 20; ++x)
                inPatch.insert({x, y});
        EXPECT_NEAR(map.GetPixel(x0, y0).At(0), samples.GetCol(k).At(0), 0.5) << k;
        EXPECT_NEAR(map.GetPixel(x0 + 19, y0 + 9).At(0), samples.GetCol(k).At(0), 0.5) << k;
    }
    // Everything else, the gaps and the two empty cells included, is white.
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 68; ++x)
            if (!inPatch.count({x, y}))
                ASSERT_EQ(ChartByte(map, x, y), 0) << x << "," << y;

    // "Height" 0 and 1 both give one row.
    for (int32_t rows : {0, 1}) {
        settings.SetInt("Height", rows);
        HLPixMapRenderChart(&map, ChartDarkGreys(3), settings);
        EXPECT_EQ(map.GetWidth(), 3 * 20 + 4 * 2) << rows;
        EXPECT_EQ(map.GetHeight(), 10 + 2 * 2) << rows;
    }
    ExpectError([&] { HLPixMapRenderChart(nullptr, samples, settings); }, ArgErr, 765);
}

// The margins of the settings: borders, frame, labels, title, chart ID and the bottom line, and
// where the first patch then lies.
TEST(HLPixMapChart, MarginsFollowTheSettings)
{
    CodedGlyphImage glyphs;
    struct Case {
        const char* what;
        void (*set)(HLDataBase&);
        int32_t left, top, right, bottom;
    } cases[] = {
        {"none", [](HLDataBase&) {}, 0, 0, 0, 0},
        {"borders", [](HLDataBase& s) { s.SetString("Borders", "3 x 5"); }, 3, 0, 5, 0},
        {"four borders", [](HLDataBase& s) { s.SetString("Borders", " 1 2\t3 4 9"); }, 1, 2, 3, 4},
        {"frame", [](HLDataBase& s) { s.SetBool("Frame", true); }, 1, 1, 1, 1},
        {"labels", [](HLDataBase& s) { s.SetBool("Labels", true); }, 7, 0, 0, 3},
        {"title", [](HLDataBase& s) { s.SetString("Title", "T"); s.SetInt("Text-Height", 16); }, 0, 16, 0, 0},
        {"chart id", [](HLDataBase& s) { s.SetInt("ChartID", 1); }, 0, 5, 0, 0},
        {"bottom line", [](HLDataBase& s) { s.SetString("Copyright", "c"); s.SetInt("Text-Height", 16); }, 0, 0, 0,
         16},
        {"all", [](HLDataBase& s) {
             s.SetString("Borders", "2 2 2 2");
             s.SetBool("Frame", true);
             s.SetString("Title", "T");
             s.SetInt("Text-Height", 16);
             s.SetInt("ChartID", 1);
         }, 3, 24, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HLDataBase settings;
        ChartGrid(settings, 2, 7, 3, 1);
        c.set(settings);
        HLPixMap map;
        const HLMatrix samples = ChartDarkGreys(4);
        HLPixMapRenderChart(&map, samples, settings);
        EXPECT_EQ(map.GetWidth(), 2 * 7 + 3 + c.left + c.right);
        EXPECT_EQ(map.GetHeight(), 2 * 3 + 3 + c.top + c.bottom);
        EXPECT_NEAR(map.GetPixel(c.left + 1, c.top + 1).At(0), samples.GetCol(0).At(0), 0.5);
        EXPECT_NEAR(map.GetPixel(c.left + 1 + 8 + 6, c.top + 1 + 4 + 2).At(0), samples.GetCol(3).At(0), 0.5);
    }
}

// Separators blacken the gaps beside light patches (grey below 30); either kind raises a gap of
// 0 to 1. The patches: column 0 light, dark (30 exactly); column 1 light, light.
TEST(HLPixMapChart, SeparatorsBesideLightPatches)
{
    struct Case {
        const char* key;
        std::vector<std::pair<int32_t, int32_t>> black;
    };
    std::vector<std::pair<int32_t, int32_t>> horizontal;
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x : {0, 5, 10})
            horizontal.push_back({x, y});
    for (int32_t y = 5; y <= 7; ++y)
        horizontal.push_back({10, y});
    std::vector<std::pair<int32_t, int32_t>> vertical;
    for (int32_t x = 1; x <= 4; ++x)
        vertical.push_back({x, 0});
    for (int32_t y : {0, 4, 8})
        for (int32_t x = 6; x <= 9; ++x)
            vertical.push_back({x, y});
    const Case cases[] = {{"SeparatorH", horizontal}, {"SeparatorV", vertical}};
    const HLMatrix samples = ChartGreys({10, 30, 0, 29.5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        HLDataBase settings;
        ChartGrid(settings, 2, 4, 3);
        settings.SetBool(c.key, true);
        HLPixMap map;
        HLPixMapRenderChart(&map, samples, settings);
        ASSERT_EQ(map.GetWidth(), 11);
        ASSERT_EQ(map.GetHeight(), 9);
        const std::set<std::pair<int32_t, int32_t>> black(c.black.begin(), c.black.end());
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 11; ++x) {
                const bool inPatch = (x % 5 != 0) && (y % 4 != 0);
                if (inPatch)
                    continue;
                EXPECT_EQ(ChartByte(map, x, y), black.count({x, y}) ? 255 : 0) << x << "," << y;
            }
    }
}

// The chart ID's squares, one per set bit from the left, just above the first patch row; only
// as many bits as the columns leave room for.
TEST(HLPixMapChart, ChartIdSquares)
{
    struct Case {
        int32_t columns;
        int32_t id;
        std::vector<int32_t> bits;
    } cases[] = {
        {4, 5, {0, 2}}, {4, 4, {2}}, {2, 5, {0}}, {2, 3, {0}}, {3, 7, {0, 1}}, {1, 5, {}}, {8, 0x2A, {1, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, id " + std::to_string(c.id));
        HLDataBase settings;
        ChartGrid(settings, 1, 6, 2, 2);
        settings.SetInt("ChartID", c.id);
        HLPixMap map;
        HLPixMapRenderChart(&map, ChartDarkGreys(c.columns), settings);
        const int32_t top = 5;
        ASSERT_EQ(map.GetHeight(), 2 + 2 * 2 + top);
        // The squares' rows are T + g - 5 ... T + g - 1 = 2 ... 6, their columns L + g + 5 + 5i.
        for (int32_t i = 0; i < 8; ++i) {
            const bool drawn = std::find(c.bits.begin(), c.bits.end(), i) != c.bits.end();
            for (int32_t y = 2; y <= 6; ++y)
                for (int32_t x = 7 + 5 * i; x < 12 + 5 * i && x < map.GetWidth(); ++x) {
                    EXPECT_EQ(ChartByte(map, x, y) == 255, drawn) << "bit " << i << " at " << x << "," << y;
                }
        }
    }
    // In CMYK the squares are black with 50 % of each of the other inks.
    HLDataBase settings;
    ChartGrid(settings, 1, 6, 0);
    settings.SetInt("ChartID", 1);
    HLMatrix cmyk(4, 3, kCMYK);
    for (int32_t k = 0; k < 3; ++k)
        cmyk.SetCol(k, HLVector(4, kCMYK, 10, 20, 30, 40));
    HLPixMap map;
    HLPixMapRenderChart(&map, cmyk, settings);
    const HLVector mark = map.GetPixel(7, 2);
    EXPECT_NEAR(mark.At(0), 50, 0.5);
    EXPECT_NEAR(mark.At(1), 50, 0.5);
    EXPECT_NEAR(mark.At(2), 50, 0.5);
    EXPECT_NEAR(mark.At(3), 100, 0.5);
}

TEST(HLPixMapChart, FrameAlongTheEdges)
{
    HLDataBase settings;
    ChartGrid(settings, 2, 3, 3);
    settings.SetBool("Frame", true);
    HLPixMap map;
    HLPixMapRenderChart(&map, ChartDarkGreys(4), settings);
    ASSERT_EQ(map.GetWidth(), 8);
    ASSERT_EQ(map.GetHeight(), 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            if (edge)
                EXPECT_EQ(ChartByte(map, x, y), 255) << x << "," << y;
        }
    EXPECT_NEAR(map.GetPixel(1, 1).At(0), ChartDarkGreys(4).GetCol(0).At(0), 0.5);
}

// Labels, title and bottom line read back as their character codes through the coded glyph
// image: the texts and their places.
TEST(HLPixMapChart, LabelsTitleAndBottomLine)
{
    CodedGlyphImage glyphs;
    HLDataBase settings;
    ChartGrid(settings, 2, 45, 20, 2);
    settings.SetBool("Labels", true);
    settings.SetInt("Label-Height", 16);
    settings.SetInt("FirstRowNumber", 7);
    settings.SetInt("Text-Height", 16);
    // UTF-8 "Hé" is drawn as its ISO 8859-1 bytes.
    settings.SetString("Title", "H\xC3\xA9");
    settings.SetString("Copyright", "(c)");
    HLPixMap map;
    HLPixMapRenderChart(&map, ChartDarkGreys(54), settings);
    const int32_t left = 45;
    const int32_t top = 16;
    const int32_t cols = 27;
    const int32_t width = cols * 45 + (cols + 1) * 2 + left;
    const int32_t height = 2 * 20 + 3 * 2 + 20 + 16 + top;
    ASSERT_EQ(map.GetWidth(), width);
    ASSERT_EQ(map.GetHeight(), height);
    EXPECT_EQ(CodedGlyphImage::Read(map, (width - 20) / 2, 2, 2, false), "H\xE9");
    EXPECT_EQ(CodedGlyphImage::Read(map, left, height - 14 - 1, 3, false), "(c)");
    const int32_t below = top + 2 + 2 * 22;
    struct Column {
        int32_t column;
        const char* label;
    } columns[] = {{0, "A"}, {1, "B"}, {25, "Z"}, {26, "2A"}};
    for (const Column& c : columns) {
        const int32_t m = int32_t(std::string(c.label).size());
        const int32_t x = left + 2 + c.column * 47 + (45 - m * 10) / 2;
        EXPECT_EQ(CodedGlyphImage::Read(map, x, below, m, false), c.label) << c.column;
    }
    for (int32_t r = 0; r < 2; ++r) {
        const std::string expected = r == 0 ? "   7" : "   8";
        EXPECT_EQ(CodedGlyphImage::Read(map, 1, top + 2 + r * 22 + 3, 4, false), expected) << r;
    }
    // A title wider than the image is left out.
    settings.SetString("Title", std::string(200, 'W').c_str());
    HLPixMapRenderChart(&map, ChartDarkGreys(2), settings);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < map.GetWidth(); ++x)
            ASSERT_EQ(ChartByte(map, x, y), 0) << x << "," << y;
}

// The alternative layout numbers the columns and letters the rows, both turned left.
TEST(HLPixMapChart, AlternativeLayoutLabels)
{
    CodedGlyphImage glyphs;
    struct Case {
        int32_t firstRow;
        const char* label;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "a"}, {52, "z"}, {53, "AA"}, {2756, "zz"}, {2757, "AAA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(HLChartRowLetters(c.firstRow), c.label);
        HLDataBase settings;
        ChartGrid(settings, 1, 30, 40);
        settings.SetBool("Labels", true);
        settings.SetBool("ziravLayout", true);
        settings.SetInt("Label-Height", 16);
        settings.SetInt("FirstRowNumber", c.firstRow);
        HLPixMap map;
        HLPixMapRenderChart(&map, ChartDarkGreys(12), settings);
        const int32_t n = int32_t(std::string(c.label).size());
        if (n * 10 <= 40)
            EXPECT_EQ(CodedGlyphImage::Read(map, 1, (40 - n * 10) / 2, n, true), c.label);
        // Column 11 is numbered "12", column 0 " 1".
        const int32_t below = 40;
        EXPECT_EQ(CodedGlyphImage::Read(map, 30 + 0 * 30 + (30 - 14) / 2, below, 2, true), " 1");
        EXPECT_EQ(CodedGlyphImage::Read(map, 30 + 11 * 30 + (30 - 14) / 2, below, 2, true), "12");
    }
    EXPECT_EQ(HLChartColumnLabel(0), "A");
    EXPECT_EQ(HLChartColumnLabel(26), "2A");
    EXPECT_EQ(HLChartColumnLabel(27 * 26 - 1), "27Z");
}

// A multi-colour chart without a black channel draws its lines in three-colour black and its
// text into the first three channels; with one, black ink and text in the black channel.
TEST(HLPixMapChart, MultiColourBlack)
{
    CodedGlyphImage glyphs;
    const HLColorType six = HLColorTypeForInks(6);
    HLMatrix samples(6, 2, six);
    for (int32_t k = 0; k < 2; ++k)
        samples.SetCol(k, HLVector(HLMinColorOfType(six)));
    for (bool hasBlack : {true, false}) {
        SCOPED_TRACE(hasBlack);
        HLDataBase settings;
        ChartGrid(settings, 1, 20, 5);
        settings.SetBool("Frame", true);
        settings.SetBool("HasBlackChannel", hasBlack);
        settings.SetString("Title", "I");
        settings.SetInt("Text-Height", 16);
        HLPixMap map;
        HLPixMapRenderChart(&map, samples, settings);
        const HLVector black = HLBlackOfType(six, hasBlack ? 2 : 3);
        const HLVector edge = map.GetPixel(0, 0);
        for (int32_t c = 0; c < 6; ++c)
            EXPECT_NEAR(edge.At(c), black.At(c), 0.5) << c;
        // 'I' is code 73: the glyph's ink 73 / 255.
        const HLVector text = map.GetPixel((map.GetWidth() - 10) / 2 + 3, 5);
        const double ink = 73 * 100.0 / 255.0;
        for (int32_t c = 0; c < 6; ++c) {
            const bool inked = hasBlack ? c == 3 : c < 3;
            EXPECT_NEAR(text.At(c), inked ? ink : 0.0, 0.5) << c;
        }
    }
}

TEST(HLPixMapFont, GlyphsComeFromTheirCells)
{
    CodedGlyphImage glyphs;
    HLPixMapFont font;
    EXPECT_STREQ(font.GetClassName(), "HLObject");
    font.Load(HLPixMapFont::kGlyphImage);
    EXPECT_EQ(font.GetGlyphImage().GetColorType(), kGray);
    EXPECT_EQ(font.GetGlyphWidth(), 10);
    EXPECT_EQ(font.GetGlyphHeight(), 14);
    for (int32_t code : {0, 65, 127, 200, 255, 65 + 256, -1}) {
        HLObjectPtr<HLPixMap> glyph(font.RenderGlyph(code), true);
        ASSERT_EQ(glyph->GetWidth(), 10);
        ASSERT_EQ(glyph->GetHeight(), 14);
        EXPECT_EQ(glyph->GetRefCount(), 1);
        const std::vector<uint8_t> bytes = HLPixMapTest::AllBytes(*glyph.GetPtr());
        EXPECT_TRUE(bytes == std::vector<uint8_t>(140, uint8_t(code))) << code;
    }
    HLObjectPtr<HLPixMap> text(font.RenderText("AB"), true);
    ASSERT_EQ(text->GetWidth(), 20);
    EXPECT_EQ(CodedGlyphImage::Read(*text.GetPtr(), 0, 0, 2, false), "AB");
    EXPECT_EQ(font.RenderText(""), nullptr);
}

// Scaling keeps the aspect ratio and follows the height or, where that is too wide, the width.
TEST(HLPixMapFont, CellSizeScalesTheGlyphImage)
{
    CodedGlyphImage glyphs;
    struct Case {
        int32_t height, width;
        int32_t imageWidth, imageHeight;
    } cases[] = {
        {16, 0, 192, 256}, {8, 0, 96, 128}, {10, 0, 120, 160}, {32, 0, 384, 512},
        {16, 6, 96, 128},  {16, 20, 192, 256}, {0, 6, 96, 128}, {0, 0, 192, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.width));
        HLPixMapFont font;
        font.Load(HLPixMapFont::kGlyphImage);
        font.SetCellSize(c.height, c.width);
        EXPECT_EQ(font.GetGlyphImage().GetWidth(), c.imageWidth);
        EXPECT_EQ(font.GetGlyphImage().GetHeight(), c.imageHeight);
        EXPECT_EQ(font.GetGlyphWidth(), c.imageWidth / 16 - 2);
        EXPECT_EQ(font.GetGlyphHeight(), c.imageHeight / 16 - 2);
    }
    // Halving exactly keeps a uniform cell uniform: the interior of 'A' at half size.
    HLPixMapFont font;
    font.Load(HLPixMapFont::kGlyphImage);
    font.SetCellSize(8, 0);
    HLObjectPtr<HLPixMap> glyph(font.RenderGlyph(65), true);
    ASSERT_EQ(glyph->GetWidth(), 4);
    EXPECT_EQ(ChartByte(*glyph.GetPtr(), 1, 2), 65);
    // An empty font does nothing.
    HLPixMapFont empty;
    empty.SetCellSize(8, 0);
    EXPECT_EQ(empty.GetGlyphImage().GetWidth(), 0);
    EXPECT_EQ(Raised([&] { HLObjectPtr<HLPixMap> none(empty.RenderGlyph(65), true); }).GetCode(), PtrInvalid);
}

// The glyph image the build places beside the programs: 16 x 16 cells of 12 x 16 pixels with a
// white margin, printable characters inked, and glyph 65 taken from column 1, row 4.
TEST(HLPixMapFont, TheInstalledGlyphImage)
{
    HLPixMapFont font;
    font.Load(HLPixMapFont::kGlyphImage);
    HLPixMap& image = font.GetGlyphImage();
    ASSERT_EQ(image.GetWidth(), 192);
    ASSERT_EQ(image.GetHeight(), 256);
    EXPECT_EQ(font.GetGlyphWidth(), 10);
    EXPECT_EQ(font.GetGlyphHeight(), 14);
    for (int32_t code = 0; code < 256; ++code) {
        const int32_t x0 = (code % 16) * 12;
        const int32_t y0 = (code / 16) * 16;
        int32_t inked = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 12; ++x) {
                const bool margin = x == 0 || y == 0 || x == 11 || y == 15;
                const uint8_t v = ChartByte(image, x0 + x, y0 + y);
                if (margin)
                    ASSERT_EQ(v, 0) << "code " << code << " at " << x << "," << y;
                else
                    inked += v > 128;
            }
        // Every cell but the space shows something.
        EXPECT_EQ(inked > 0, code != 32) << code;
    }
    HLObjectPtr<HLPixMap> glyph(font.RenderGlyph(65), true);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(ChartByte(*glyph.GetPtr(), x, y), ChartByte(image, 12 + 1 + x, 64 + 1 + y)) << x << "," << y;
}

TEST(HLPixMapFont, WithoutTheTiffClass)
{
    HLPixMapTest::WithoutTiffClass noTiff;
    HLPixMapFont font;
    ExpectError([&] { font.Load(HLPixMapFont::kGlyphImage); }, PtrInvalid, 1890);
    // The renderer ends with that error when it needs the font.
    HLDataBase settings;
    settings.SetBool("Labels", true);
    settings.SetInt("Label-Height", 8);
    HLPixMap map;
    EXPECT_EQ(Raised([&] { HLPixMapRenderChart(&map, ChartDarkGreys(2), settings); }).GetCode(), PtrInvalid);
}

}  // namespace
