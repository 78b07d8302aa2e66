/*
 * Cuts single glyphs and whole lines of text out of one sheet of 256 characters. Load fills
 * image_, SetCellSize may then rescale it in place, and the render methods copy from it,
 * RenderText building its line from RenderGlyph results. Glyph sizes are worked out from image_ at
 * each call, so maps made before and after a rescale can differ in size. A second rescale starts
 * from the already scaled sheet, so full detail comes back only with another Load.
 */
#include "HLPixMap/HLPixMapFont.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLFileSpec.h"
#include "HLPixMap/HLPixMapTools.h"

void HLPixMapFont::Load(const HLString& fileName)
{
    HLFileSpec spec(fileName);
    if (!HLFileExists(spec))
        spec.SetSpecialFolder(HLApplicationResourceFolder);
    HLObjectPtr<HLPixMap> file(HLPixMap::CreateForFile(spec), true);
    if (!file.IsValid())
        HLRaise(PtrInvalid, "no image class for the glyph image", kSource, 1890);
    file->Read(spec, nullptr);
    HLObjectPtr<HLDefaultColorTrafo> toGray(new HLDefaultColorTrafo(file->GetColorType(), HLColorTypes::kGray),
                                            true);
    HLPixMapConvert(image_, *file.GetPtr(), toGray.GetPtr(), nullptr);
}

void HLPixMapFont::SetCellSize(int32_t cellHeight, int32_t cellWidth)
{
    const int64_t w = image_.GetWidth();
    const int64_t h = image_.GetHeight();
    if ((cellHeight < 1 && cellWidth < 1) || w < 1 || h < 1)
        return;
    int64_t newW = 0;
    int64_t newH = 0;
    bool exact = false;
    // A 320 x 512 sheet asked for cells 20 high and 10 wide would come out 200 wide by height,
    // above the 160 allowed, so the width decides: 160 x 256, cells of 10 x 16.
    const bool byHeight = cellHeight >= 1 && (cellWidth < 1 || int64_t(cellHeight) * 16 * w / h <= int64_t(cellWidth) * 16);
    if (byHeight) {
        newH = int64_t(cellHeight) * 16;
        newW = newH * w / h;
        exact = newH % h == 0 || h % newH == 0;
    } else {
        newW = int64_t(cellWidth) * 16;
        newH = newW * h / w;
        exact = newW % w == 0 || w % newW == 0;
    }
    if (newW < 1 || newH < 1 || newW > INT32_MAX || newH > INT32_MAX)
        HLRaise(ArgErr, "glyph image scaled out of size", kSource, 1920);
    if (newW == w && newH == h)
        return;
    image_.Resize(int32_t(newW), int32_t(newH), exact ? 1 : 0, nullptr);
}

int32_t HLPixMapFont::GetGlyphHeight() const
{
    // The 2 stands for the margins above and below; a sheet of height 0 gives -2, which the render
    // methods refuse.
    return image_.GetHeight() / 16 - 2;
}

int32_t HLPixMapFont::GetGlyphWidth() const
{
    return image_.GetWidth() / 16 - 2;
}

HLPixMap* HLPixMapFont::RenderGlyph(int32_t code)
{
    const int32_t gw = GetGlyphWidth();
    const int32_t gh = GetGlyphHeight();
    if (gw < 1 || gh < 1)
        HLRaise(PtrInvalid, "font without a glyph image", kSource, 1950);
    const int32_t c = uint8_t(code) % 16;
    const int32_t r = uint8_t(code) / 16;
    HLObjectPtr<HLPixMap> glyph(new HLPixMap(), true);
    glyph->Allocate(gw, gh, image_.GetColorType(), 0, 0, -1);
    // Shifts the sheet so that the cell's interior lands on the glyph's origin; code 65 is column
    // 1, row 4. Multiplying before dividing keeps the columns in step at odd widths: at 200,
    // column 2 starts at 25, not 24.
    glyph->Combine(-(c * image_.GetWidth() / 16 + 1), -(r * image_.GetHeight() / 16 + 1), &image_, 0);
    // The holder drops its own reference on return, so the caller needs this one.
    glyph->AddRef();
    return glyph.GetPtr();
}

HLPixMap* HLPixMapFont::RenderText(const HLString& text)
{
    const int32_t n = text.GetLength();
    if (n < 1)
        return nullptr;
    const int32_t gw = GetGlyphWidth();
    const int32_t gh = GetGlyphHeight();
    if (gw < 1 || gh < 1)
        HLRaise(PtrInvalid, "font without a glyph image", kSource, 1970);
    if (int64_t(gw) * n > INT32_MAX)
        HLRaise(ArgErr, "text too long to draw", kSource, 1972);
    HLObjectPtr<HLPixMap> line(new HLPixMap(), true);
    line->Allocate(gw * n, gh, image_.GetColorType(), 0, 0, -1);
    for (int32_t i = 0; i < n; ++i) {
        HLObjectPtr<HLPixMap> glyph(RenderGlyph(uint8_t(text[i])), true);
        line->Combine(i * gw, 0, glyph.GetPtr(), 0);
    }
    line->AddRef();
    return line.GetPtr();
}
