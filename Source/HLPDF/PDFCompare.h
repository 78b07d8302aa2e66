// Whether two PDF files are the same: object by object through the object model, or page by page
// through the rasteriser plug-in.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrixData.h"

class HLFileSpec;
class HLStream;
class PDFDoc;

// The module name the rasteriser plug-in registers.
constexpr const char* kPDFRasterizerModule = "PDFRasterizerZCmd";

// An instance of the rasteriser plug-in, created only by name through the module manager. The
// order of the virtual operations is the plug-in's calling convention. It ends itself through
// Release; rasters hold one byte per channel and pixel, rows without gaps.
class PDFRasterizer
{
public:
    // The module's own; the engine never calls it.
    virtual const char* GetModuleName() const = 0;
    // The two integers are 0.
    virtual void SetOption(const char* name, const char* value, int32_t, int32_t) = 0;
    virtual void Release() = 0;
    virtual int32_t Open(const char* path) = 0;
    // Page numbers from 1; the four integers are 0. 0 when the page was rendered.
    virtual int32_t RenderPage(int32_t page, double xResolution, double yResolution, HLColorType type, int32_t,
                               int32_t, int32_t, int32_t) = 0;
    // The plug-in's own; the engine never calls it.
    virtual void Reserved() = 0;
    // Which of the two dimensions is the width is the plug-in's business.
    virtual int32_t GetFirstDimension() = 0;
    virtual int32_t GetSecondDimension() = 0;
    virtual HLColorType GetRasterColorType() = 0;
    virtual const uint8_t* GetRasterData() = 0;
    virtual int32_t GetPageCount() = 0;

protected:
    ~PDFRasterizer() = default;
};

// True when every object number of the first document compares equal with the same number of
// the second (references compared by object number), up to the tolerated number of differences;
// the first difference beyond them is written to the report as "Object <n> (<where>)\n". The
// flags ignore the dates of dictionaries, Metadata objects and HLPreset dictionaries on both
// sides. The documents are not changed.
bool PDFCompareDocuments(PDFDoc* first, PDFDoc* second, bool ignoreDates, bool ignoreMetadata, bool ignorePresets,
                         int32_t tolerance, HLStream* report);
// True when both files have as many pages and every page renders at 72 dpi in CMYK to the same
// raster. CreateObjectErr without the plug-in; GeneralErr "Rasterizer error" for a page that does
// not render. Both instances are released in every case.
bool PDFCompareRasterized(const HLFileSpec& first, const HLFileSpec& second, const HLFileSpec& command);
