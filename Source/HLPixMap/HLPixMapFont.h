// The bitmap font of the chart images: one glyph image of 16 x 16 equal cells in the order of
// the ISO 8859-1 table (code c in column c mod 16, row c div 16, from the top left), each cell
// with a one-pixel margin around its glyph. The image is held in 'GRAY' (ink: glyphs high,
// background 0) and scaled as a whole to the cell size wanted.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLPixMap/HLPixMap.h"

class HLPixMapFont : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPixMapTools";
    // The glyph image the chart renderer loads.
    static constexpr const char* kGlyphImage = "ASCII-Table-8859-1.tif";

    HLPixMapFont() = default;
    HLPixMapFont(const HLPixMapFont&) = delete;
    HLPixMapFont& operator=(const HLPixMapFont&) = delete;
    // The font answers the names of HLObject.
    ~HLPixMapFont() override = default;

    // Reads the glyph image through the image class of its file type, from the name as given or,
    // when no such file exists, from the application's resource folder; converts it to 'GRAY'.
    // A missing image class raises PtrInvalid, read errors pass on.
    virtual void Load(const HLString& fileName);
    // Scales the glyph image, keeping its aspect ratio, so that a cell is cellHeight pixels high,
    // or cellWidth wide when that would make it wider (a width below 1 leaves only the height).
    // Both below 1, or no glyph image: nothing.
    virtual void SetCellSize(int32_t cellHeight, int32_t cellWidth);
    virtual int32_t GetGlyphHeight() const;
    virtual int32_t GetGlyphWidth() const;
    // A new glyph-sized map (one reference for the caller) holding the cell interior of the code
    // (taken as an unsigned byte). Without a glyph image: PtrInvalid.
    virtual HLPixMap* RenderGlyph(int32_t code);
    // The glyphs of the text's ISO 8859-1 bytes side by side, or null for an empty text.
    virtual HLPixMap* RenderText(const HLString& text);

    HLPixMap& GetGlyphImage() { return image_; }

private:
    HLPixMap image_;
};
