// A measurement chart drawn as a printable image: patches with gaps, separators beside light
// patches, a chart-ID code, labels, a title, a bottom line and a frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLMatrix.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapFont.h"
#include "HLPixMap/HLPixMapTools.h"

namespace HLPixMapChartLocal {

// Patches whose grey (ink) is below this are light: separators are drawn beside them.
constexpr double kLightGrey = 30.0;

// Fills the part of the rectangle inside the map with one colour: the colour is turned into
// pixel bytes once, then copied along the rows.
void FillRect(HLPixMap& map, int64_t x, int64_t y, int64_t w, int64_t h, const HLVector& color)
{
    // 64-bit sums do not wrap at 32 bits before clipping. A rectangle from -3 with width 10 covers
    // pixels 0 to 6.
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + w, map.GetWidth());
    const int64_t y1 = std::min<int64_t>(y + h, map.GetHeight());
    if (x0 >= x1 || y0 >= y1)
        return;
    map.SetPixel(int32_t(x0), int32_t(y0), color);
    const size_t pixel = size_t(map.GetPixelBytes());
    uint8_t bytes[64];
    if (pixel > sizeof bytes)
        HLRaise(FormatErr, "pixels too wide to fill", HLPixMapStream::kSource, 700);
    // The first pixel, stored by SetPixel in the map's own encoding, serves as the pattern. It is
    // copied out before Unlock ends the access to its data.
    std::memcpy(bytes, map.GetPixelData(int32_t(x0), int32_t(y0), 1), pixel);
    map.Unlock();
    const int32_t run = int32_t(x1 - x0);
    for (int64_t row = y0; row < y1; ++row) {
        uint8_t* out = map.GetPixelDataWrite(int32_t(x0), int32_t(row), run);
        for (int32_t i = 0; i < run; ++i)
            std::memcpy(out + size_t(i) * pixel, bytes, pixel);
        map.Unlock();
    }
}

// The four margins of "Borders": whitespace-separated integers, missing or non-numeric ones 0.
void ParseBorders(const HLString& text, int64_t margins[4])
{
    std::istringstream in(text.GetCString());
    std::string word;
    // Once the text runs out, the remaining margins stay 0. A word counts up to its first
    // non-digit, so "10 x 5mm" gives 10, 0, 5, 0.
    for (int i = 0; i < 4; ++i) {
        margins[i] = 0;
        if (in >> word)
            margins[i] = std::strtol(word.c_str(), nullptr, 10);
    }
}

// The letter code of a row in the alternative layout: bijective base 52 with the digits 'A'-'Z'
// and 'a'-'z' (1 "A", 52 "z", 53 "AA"); empty below 1.
std::string RowLetters(int64_t number)
{
    std::string code;
    // Finds the lowest digit first and puts each further one in front. Subtracting 1 gives digits
    // without a zero: 53 yields 'A' and leaves 52 / 52 = 1, which yields another 'A'.
    while (number > 0) {
        const int64_t digit = (number - 1) % 52;
        code.insert(code.begin(), char(digit < 26 ? 'A' + digit : 'a' + digit - 26));
        number = (number - 1) / 52;
    }
    return code;
}

// A column label of the default layout: 'A' + c below 26, else c / 26 + 1 and 'A' + c mod 26.
std::string ColumnLetters(int64_t column)
{
    // Columns count from 0: 25 is "Z", 26 is "2A", 51 is "2Z" and 52 is "3A".
    if (column < 26)
        return std::string(1, char('A' + column));
    return std::to_string(column / 26 + 1) + char('A' + column % 26);
}

// Draws a text of the font at (x, y), optionally turned left; an empty result is an error.
void DrawText(HLPixMap& map, HLPixMapFont& font, const HLString& text, int64_t x, int64_t y, int32_t mode,
              bool turned)
{
    HLObjectPtr<HLPixMap> rendered(font.RenderText(text), true);
    if (!rendered.IsValid())
        HLRaise(PtrInvalid, "label without glyphs", HLPixMapStream::kSource, 720);
    if (turned)
        rendered->RotateLeft();
    map.Combine(int32_t(x), int32_t(y), rendered.GetPtr(), mode);
}

}  // namespace HLPixMapChartLocal

// Chart-row and chart-column helpers shared with the tests.
std::string HLChartRowLetters(int64_t number)
{
    return HLPixMapChartLocal::RowLetters(number);
}

// Takes a column counted from 0, while the row helper above counts from 1.
std::string HLChartColumnLabel(int64_t column)
{
    return HLPixMapChartLocal::ColumnLetters(column);
}

// Works in a fixed order: settings, margins, image size, patches, then the layers drawn on top.
// The margins must be complete before the size is computed, as the patch grid is placed from left
// and top; anything new around the patches has to enlarge a margin there.
void HLPixMapRenderChart(HLPixMap* map, const HLMatrix& samples, const HLDataBase& settings)
{
    using namespace HLPixMapChartLocal;
    if (!map)
        HLRaise(ArgErr, "no pixel map to draw the chart in", HLPixMapStream::kSource, 765);
    const int64_t n = samples.GetWidth();
    const HLColorType type = samples.GetColorType();
    // Patches run down a column before the next one starts, so the column count is rounded up: 10
    // patches in 4 rows need 3 columns, the last with 2 patches. The minimum of one row keeps the
    // division valid.
    const int64_t rows = std::max(1, settings.GetInt("Height", 0));
    const int64_t cols = (n + rows - 1) / rows;
    const int64_t pw = std::max(1, settings.GetInt("Patch-Width", 0));
    const int64_t ph = std::max(1, settings.GetInt("Patch-Height", 0));
    const int32_t th = settings.GetInt("Text-Height", 0);
    const int32_t lh = settings.GetInt("Label-Height", 0);
    const bool separatorH = settings.GetBool("SeparatorH", false);
    const bool separatorV = settings.GetBool("SeparatorV", false);
    int64_t g = std::max(0, settings.GetInt("Gap", 0));
    // Separators are painted inside the gaps, so they need a gap of at least one pixel.
    if (separatorH || separatorV)
        g = std::max<int64_t>(g, 1);
    const int64_t id = settings.GetInt("ChartID", 0);
    const int64_t first = settings.GetInt("FirstRowNumber", 1);
    const bool frame = settings.GetBool("Frame", false);
    const bool labels = settings.GetBool("Labels", false);
    const HLString title = settings.GetString("Title");
    const HLString copyright = settings.GetString("Copyright");

    // Lines and text: black ink, or three-colour black with the text darkening the first three
    // channels when a multi-colour chart has no black channel.
    int32_t blackMode = 2;
    int32_t textMode = 8;
    if (HLIsMultiColorType(type) && !settings.GetBool("HasBlackChannel", true)) {
        blackMode = 3;
        textMode = 9;
    }
    const HLVector black = HLBlackOfType(type, blackMode);

    int64_t margins[4];
    ParseBorders(settings.GetString("Borders"), margins);
    int64_t left = margins[0], top = margins[1], right = margins[2], bottom = margins[3];
    if (frame) {
        ++left;
        ++top;
        ++right;
        ++bottom;
    }
    // Row labels stand in a strip one patch wide at the left, column labels in one a patch high at
    // the bottom.
    if (labels) {
        left += pw;
        bottom += ph;
    }
    if (!title.IsEmpty())
        top += th;
    if (id > 0)
        top += 5;
    if (!copyright.IsEmpty())
        bottom += th;

    // There is one more gap than patches: 3 columns of 20 with a gap of 2 take 60 + 8 = 68 pixels
    // plus the margins. The 64-bit result is checked below before it is narrowed.
    const int64_t width = cols * pw + (cols + 1) * g + right + left;
    const int64_t height = rows * ph + (rows + 1) * g + bottom + top;
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        HLRaise(ArgErr, "chart image size out of range", HLPixMapStream::kSource, 790);
    map->Allocate(int32_t(width), int32_t(height), type, 0, 0, -1);
    FillRect(*map, 0, 0, width, height, HLWhiteOfType(type));

    // Lightness is stored for the whole chart first, since the separator pass also looks at
    // patches further on.
    std::vector<bool> light(size_t(n > 0 ? n : 0));
    for (int64_t k = 0; k < n; ++k) {
        const HLVector color = samples.GetCol(int32_t(k));
        const int64_t r = k % rows;
        const int64_t c = k / rows;
        FillRect(*map, left + g + c * (g + pw), top + g + r * (g + ph), pw, ph, color);
        if (separatorH || separatorV)
            light[size_t(k)] = HLColorConvert(HLColorTypes::kGray, color).At(0) < kLightGrey;
    }
    for (int64_t k = 0; k < n && (separatorH || separatorV); ++k) {
        if (!light[size_t(k)])
            continue;
        const int64_t r = k % rows;
        const int64_t c = k / rows;
        const int64_t x0 = left + g + c * (g + pw);
        const int64_t y0 = top + g + r * (g + ph);
        if (separatorV) {
            // The neighbour is the patch below, or the patch itself at the end of a column or of
            // the chart. A line therefore parts two patches only when both are light, and also
            // closes a column under a light last patch. With 4 rows, patch 2 looks at 3, but patch
            // 3 at itself because 4 % 4 is 0.
            const int64_t next = k + 1 < n && (k + 1) % rows >= 1 ? k + 1 : k;
            // Only the top row draws above itself; further down, the patch above has dealt with
            // that gap.
            if (r == 0)
                FillRect(*map, x0, top + r * (g + ph), pw, g, black);
            if (light[size_t(next)])
                FillRect(*map, x0, top + r * (g + ph) + g + ph, pw, g, black);
        }
        if (separatorH) {
            // The patch to the right is rows further on. Where there is none, the patch stands in
            // for it and its right edge gets a line: with 10 patches in 4 rows, patch 7 would look
            // at 11 and uses itself.
            const int64_t next = k + rows < n ? k + rows : k;
            if (k < rows)
                FillRect(*map, left + c * (g + pw), y0, g, ph, black);
            if (light[size_t(next)])
                FillRect(*map, left + c * (g + pw) + g + pw, y0, g, ph, black);
        }
    }

    if (id > 0 && cols > 1) {
        HLVector mark = black;
        if (mark.GetDim() > 3)
            for (int32_t c = 0; c < 3; ++c)
                mark[c] = 50;
        // Bit i of the ID is a square at offset 5 * i, lowest bit at the left, and a zero bit
        // leaves its place free: ID 5 fills places 0 and 2. At most cols - 1 places are used, and
        // the limit of 62 keeps the shift within 64 bits.
        for (int64_t i = 0; i < 62 && (int64_t(1) << i) <= id && i <= cols - 2; ++i)
            if ((id >> i) & 1)
                FillRect(*map, left + g + 5 + 5 * i, top + g - 5, 5, 5, mark);
    }

    if (labels && lh > 0) {
        HLPixMapFont font;
        font.Load(HLPixMapFont::kGlyphImage);
        font.SetCellSize(lh, 0);
        const int64_t gw = font.GetGlyphWidth();
        const int64_t gh = font.GetGlyphHeight();
        const int64_t below = top + g + rows * (g + ph);
        const bool alternative = settings.GetBool("ziravLayout", false);
        for (int64_t c = 0; c < cols; ++c) {
            const int64_t x = left + g + c * (g + pw);
            if (alternative) {
                char number[24];
                std::snprintf(number, sizeof number, "%2lld", static_cast<long long>(c + 1));
                // A turned text is as wide as a glyph is high, so gh is what gets centred. A label
                // larger than the patch starts at the patch's left edge.
                DrawText(*map, font, number, x + std::max<int64_t>(0, (pw - gh) / 2), below, textMode, true);
            } else {
                const std::string label = ColumnLetters(c);
                const int64_t m = c < 26 ? 1 : 2;
                DrawText(*map, font, label.c_str(), x + std::max<int64_t>(0, (pw - m * gw) / 2), below, textMode,
                         false);
            }
        }
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t y = top + g + r * (g + ph);
            if (alternative) {
                const std::string code = RowLetters(r + first);
                // Turned, the code runs along the patch height, one glyph width per letter.
                // Starting at x = 1 leaves the outermost column to the frame.
                DrawText(*map, font, code.c_str(), 1, y + std::max<int64_t>(0, (ph - int64_t(code.size()) * gw) / 2),
                         textMode, true);
            } else {
                char number[24];
                // Padding to four characters right-aligns the row numbers: 7 becomes three blanks
                // and a 7.
                std::snprintf(number, sizeof number, "%4lld", static_cast<long long>(r + first));
                DrawText(*map, font, number, 1, y + std::max<int64_t>(0, (ph - gh) / 2), textMode, false);
            }
        }
    }

    if (!title.IsEmpty() && th > 0) {
        HLPixMapFont font;
        font.Load(HLPixMapFont::kGlyphImage);
        font.SetCellSize(th, 0);
        HLObjectPtr<HLPixMap> text(font.RenderText(title.FromUTF8()), true);
        // A title wider than the image is not drawn.
        if (text.IsValid() && text->GetWidth() <= width)
            map->Combine(int32_t((width - text->GetWidth()) / 2), 2, text.GetPtr(), textMode);
    }
    if (!copyright.IsEmpty() && th > 0) {
        HLPixMapFont font;
        font.Load(HLPixMapFont::kGlyphImage);
        font.SetCellSize(th, 0);
        HLObjectPtr<HLPixMap> text(font.RenderText(copyright.FromUTF8()), true);
        // Unlike a label, a text that renders to nothing is skipped without an error. The line
        // starts a glyph height plus one pixel above the lower edge, which leaves the last row to
        // the frame.
        if (text.IsValid())
            map->Combine(int32_t(left), int32_t(height - font.GetGlyphHeight() - 1), text.GetPtr(), textMode);
    }

    if (frame) {
        // Drawn last, so the border stays complete where something else reaches the edge.
        FillRect(*map, 0, 0, width, 1, black);
        FillRect(*map, 0, height - 1, width, 1, black);
        FillRect(*map, 0, 0, 1, height, black);
        FillRect(*map, width - 1, 0, 1, height, black);
    }
}
