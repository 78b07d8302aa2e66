#include "HLIO/HLFileType.h"

namespace {

constexpr HLFileType kFileTypes[kHLFileTypeCount] = {
    {1, HLFourCharCode("TEXT"), HLFourCharCode("ttxt"), "txt"},
    {1, HLFourCharCode("TEXT"), HLFourCharCode("ttxt"), "text"},
    {1, HLFourCharCode("TEXT"), HLFourCharCode("Hrvq"), "cie"},
    {1, HLFourCharCode("TEXT"), HLFourCharCode("Hrvq"), "ref"},
    {1, HLFourCharCode("TEXT"), HLFourCharCode("****"), "it8"},
    {1, HLFourCharCode("TEXT"), HLFourCharCode("****"), "iso"},
    {1, HLFourCharCode("TEXT"), HLFourCharCode("****"), "ti3"},
    {2, HLFourCharCode("prof"), HLFourCharCode("sync"), "icc"},
    {2, HLFourCharCode("prof"), HLFourCharCode("sync"), "icm"},
    {4, HLFourCharCode("8BCO"), HLFourCharCode("8BIM"), "aco"},
    {3, HLFourCharCode("8BPS"), HLFourCharCode("8BIM"), "psd"},
    {3, HLFourCharCode("8BPS"), HLFourCharCode("8BIM"), "psb"},
    {5, HLFourCharCode("PICT"), HLFourCharCode("8BIM"), "pct"},
    {5, HLFourCharCode("PICT"), HLFourCharCode("8BIM"), "pict"},
    {6, HLFourCharCode("JPEG"), HLFourCharCode("8BIM"), "jpg"},
    {6, HLFourCharCode("JPEG"), HLFourCharCode("8BIM"), "jpeg"},
    {6, HLFourCharCode("JFIF"), HLFourCharCode("8BIM"), "jpg"},
    {20, HLFourCharCode("jpf "), HLFourCharCode("8BIM"), "jpf"},
    {20, HLFourCharCode("jp2 "), HLFourCharCode("8BIM"), "jp2"},
    {20, HLFourCharCode("jpx "), HLFourCharCode("8BIM"), "jpx"},
    {20, HLFourCharCode("j2k "), HLFourCharCode("8BIM"), "j2k"},
    {20, HLFourCharCode("j2c "), HLFourCharCode("8BIM"), "j2c"},
    {20, HLFourCharCode("pnm "), HLFourCharCode("8BIM"), "pnm"},
    {7, HLFourCharCode("TIFF"), HLFourCharCode("8BIM"), "tif"},
    {7, HLFourCharCode("TIFF"), HLFourCharCode("8BIM"), "tiff"},
    {8, HLFourCharCode("PNGf"), HLFourCharCode("8BIM"), "png"},
    {9, HLFourCharCode("TPIC"), HLFourCharCode("8BIM"), "tga"},
    {10, HLFourCharCode("..CT"), HLFourCharCode("8BIM"), "sct"},
    {11, HLFourCharCode("GIFf"), HLFourCharCode("8BIM"), "gif"},
    {12, HLFourCharCode("PDF "), HLFourCharCode("****"), "pdf"},
    {13, HLFourCharCode("BINA"), HLFourCharCode("****"), ""},
    {14, HLFourCharCode("APPL"), HLFourCharCode("****"), "exe"},
    {15, HLFourCharCode("HTML"), HLFourCharCode("****"), "html"},
    {15, HLFourCharCode("HTML"), HLFourCharCode("****"), "htm"},
    {16, HLFourCharCode("AFM "), HLFourCharCode("****"), "afm"},
    {17, HLFourCharCode("PPM "), HLFourCharCode("****"), "ppm"},
    {18, HLFourCharCode("LINK"), HLFourCharCode("****"), "link"},
    {19, HLFourCharCode("DLL "), HLFourCharCode("****"), "dll"},
    {19, HLFourCharCode("DYLB"), HLFourCharCode("****"), "dylib"},
    {21, HLFourCharCode("CSC "), HLFourCharCode("****"), "csc"},
    {22, HLFourCharCode("scri"), HLFourCharCode("****"), "script"},
    {23, HLFourCharCode("CSV "), HLFourCharCode("****"), "csv"},
    {24, HLFourCharCode("CCF "), HLFourCharCode("****"), "ccf"},
    {25, HLFourCharCode("XML "), HLFourCharCode("****"), "xml"},
    {26, HLFourCharCode("PSN "), HLFourCharCode("****"), "psn"},
    {27, HLFourCharCode("MMD "), HLFourCharCode("****"), "mmd"},
    {28, HLFourCharCode("CxF "), HLFourCharCode("****"), "cxf"},
    {29, HLFourCharCode("ICNS"), HLFourCharCode("****"), "icns"},
    {30, HLFourCharCode("GZIP"), HLFourCharCode("****"), "gz"},
    {31, HLFourCharCode("DB  "), HLFourCharCode("****"), "db"},
    {32, HLFourCharCode("TTF "), HLFourCharCode("****"), "ttf"},
    {33, HLFourCharCode("TTX "), HLFourCharCode("****"), "ttx"},
    {0, HLFourCharCode("****"), HLFourCharCode("****"), ""},
};

}  // namespace

const HLFileType& HLFileTypeRow(int32_t index)
{
    if (index < 0 || index >= kHLFileTypeCount)
        index = kHLFileTypeUnknownRow;
    return kFileTypes[index];
}

int32_t HLFileTypeRowById(int32_t typeId)
{
    for (int32_t i = 0; i < kHLFileTypeUnknownRow; ++i)
        if (kFileTypes[i].typeId == typeId)
            return i;
    return kHLFileTypeUnknownRow;
}

int32_t HLFileTypeRowByMacType(uint32_t macType)
{
    for (int32_t i = 0; i < kHLFileTypeUnknownRow; ++i)
        if (kFileTypes[i].macType == macType)
            return i;
    return kHLFileTypeUnknownRow;
}

int32_t HLFileTypeRowByExtension(const HLString& extension)
{
    for (int32_t i = 0; i < kHLFileTypeUnknownRow; ++i)
        if (extension.CompareNoCase(kFileTypes[i].extension) == 0)
            return i;
    return kHLFileTypeUnknownRow;
}

int32_t HLFileTypeIdFromMacType(uint32_t macType)
{
    return kFileTypes[HLFileTypeRowByMacType(macType)].typeId;
}

uint32_t HLFileTypeMacTypeFromId(int32_t typeId)
{
    return kFileTypes[HLFileTypeRowById(typeId)].macType;
}

int32_t HLFileTypeIdFromExtension(const HLString& extension)
{
    return kFileTypes[HLFileTypeRowByExtension(extension)].typeId;
}

HLString HLFileTypeExtension(int32_t typeId)
{
    return HLString(kFileTypes[HLFileTypeRowById(typeId)].extension);
}
