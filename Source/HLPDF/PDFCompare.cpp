/*
 * Compares two PDF files in two independent ways. One walks the object numbers of both documents
 * in step, skips what the flags ignore, and counts the remaining differences against a tolerance.
 * The other drives two instances of the rasteriser plug-in, one per file, and stops at the first
 * page whose rasters differ. No state is kept between calls; the plug-in instances live in a guard
 * object for the length of one comparison.
 */
#include "HLPDF/PDFCompare.h"

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLTools/HLModuleMgr.h"

namespace PDFCompareLocal {

constexpr const char* kSource = "Source/HLPDF/PDFCompare";

// Deep enough for any dictionary tree of one object; references are never followed.
constexpr int32_t kCompareDepth = 100;

void Write(HLStream* report, const HLString& text)
{
    if (report)
        HLStreamWriteString(report, text);
}

bool IsDictOrStream(const PDFObj& value)
{
    const int32_t kind = value.GetType();
    return kind == kPDFDictionary || kind == kPDFStream;
}

// Both sides must carry the type: if just one of the two objects is a Metadata stream, the pair is
// still compared.
bool BothOfType(const PDFObj& a, const PDFObj& b, PDFName type)
{
    const PDFName key = PDFPredefinedName(kPDFName_Type);
    return IsDictOrStream(a) && IsDictOrStream(b) && a.Get(key).IsName(type) && b.Get(key).IsName(type);
}

// The dictionary without its dates: a copy when it has one, else the value itself.
PDFObj WithoutDates(const PDFObj& value)
{
    const PDFName modDate = PDFPredefinedName(kPDFName_ModDate);
    const PDFName creationDate = PDFPredefinedName(kPDFName_CreationDate);
    if (!value.HasKey(modDate) && !value.HasKey(creationDate))
        return value;
    // The keys are removed from the clone, so the document's own dictionary keeps its dates.
    PDFObj copy = value.Resolve().Clone(false, false);
    copy.RemoveKey(modDate);
    copy.RemoveKey(creationDate);
    return copy;
}

// Both plug-in instances, released however the comparison ends.
class RasterizerPair
{
public:
    RasterizerPair()
    {
        HLModuleMgr* manager = HLGetModuleMgr();
        first_ = static_cast<PDFRasterizer*>(manager->CreateModule(HLString(kPDFRasterizerModule)));
        try {
            second_ = static_cast<PDFRasterizer*>(manager->CreateModule(HLString(kPDFRasterizerModule)));
        } catch (...) {
            // A constructor that throws does not get its destructor run, so the first instance has
            // to be released here.
            first_->Release();
            throw;
        }
    }
    RasterizerPair(const RasterizerPair&) = delete;
    RasterizerPair& operator=(const RasterizerPair&) = delete;
    ~RasterizerPair()
    {
        second_->Release();
        first_->Release();
    }

    PDFRasterizer& First() { return *first_; }
    PDFRasterizer& Second() { return *second_; }

private:
    PDFRasterizer* first_ = nullptr;
    PDFRasterizer* second_ = nullptr;
};

bool SameRaster(PDFRasterizer& a, PDFRasterizer& b)
{
    const int32_t d1 = a.GetFirstDimension();
    const int32_t d2 = a.GetSecondDimension();
    const HLColorType type = a.GetRasterColorType();
    if (d1 != b.GetFirstDimension() || d2 != b.GetSecondDimension() || type != b.GetRasterColorType())
        return false;
    // Two empty rasters of equal dimensions and type count as the same, and their data is not
    // asked for.
    if (d1 <= 0 || d2 <= 0)
        return true;
    // Widened before multiplying: 30000 by 30000 pixels with 4 channels are 3,600,000,000 bytes,
    // more than a signed 32-bit integer holds.
    const int64_t count = static_cast<int64_t>(d1) * d2 * HLColorTypeChannels(type);
    const uint8_t* x = a.GetRasterData();
    const uint8_t* y = b.GetRasterData();
    if (count > 0 && (!x || !y))
        return false;
    for (int64_t i = 0; i < count; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

}  // namespace PDFCompareLocal

bool PDFCompareDocuments(PDFDoc* first, PDFDoc* second, bool ignoreDates, bool ignoreMetadata, bool ignorePresets,
                         int32_t tolerance, HLStream* report)
{
    const int32_t n = first->GetObjectCount();
    int32_t differences = 0;
    // A differing count uses up one difference however large the gap is: 10 against 13 objects
    // costs 1, and the loop below still runs over the 10 of the first document.
    if (second->GetObjectCount() != n) {
        differences = 1;
        if (tolerance < 1) {
            PDFCompareLocal::Write(report, "Different object counts\n");
            return false;
        }
    }
    const PDFName metadata = PDFPredefinedName(kPDFName_Metadata);
    const PDFName preset = PDFPredefinedName(kPDFName_HLPreset);
    for (int32_t v = 1; v <= n; ++v) {
        PDFObj a = first->GetObjectRef(v);
        PDFObj b = second->GetObjectRef(v);
        // Only a pair of plain dictionaries loses its dates; a stream with a ModDate is compared
        // with it.
        if (ignoreDates && a.GetType() == kPDFDictionary && b.GetType() == kPDFDictionary) {
            a = PDFCompareLocal::WithoutDates(a);
            b = PDFCompareLocal::WithoutDates(b);
        }
        if (ignoreMetadata && PDFCompareLocal::BothOfType(a, b, metadata))
            continue;
        if (ignorePresets && PDFCompareLocal::BothOfType(a, b, preset))
            continue;
        HLString where;
        if (a.Compare(b, PDFCompareLocal::kCompareDepth, kPDFCompareRefNumbers | kPDFCompareRefsUnfollowed, &where))
            continue;
        // The count before the increment decides: with a tolerance of 2 and equal object counts,
        // the first two differences see 0 and 1 and pass, the third sees 2 and ends the
        // comparison.
        if (differences++ < tolerance)
            continue;
        HLString line;
        line.Format("Object %d", v);
        if (!where.IsEmpty())
            line += HLString(" (") + where + ")";
        PDFCompareLocal::Write(report, line + "\n");
        return false;
    }
    return true;
}

bool PDFCompareRasterized(const HLFileSpec& first, const HLFileSpec& second, const HLFileSpec& command)
{
    PDFCompareLocal::RasterizerPair pair;
    PDFRasterizer& a = pair.First();
    PDFRasterizer& b = pair.Second();
    // Kept in a local so that the character pointer stays valid for both SetOption calls.
    const HLString zcmd = command.GetPath();
    a.SetOption("Zcmd", zcmd.GetCString(), 0, 0);
    b.SetOption("Zcmd", zcmd.GetCString(), 0, 0);
    a.Open(first.GetPath().GetCString());
    b.Open(second.GetPath().GetCString());
    const int32_t pages = a.GetPageCount();
    if (pages != b.GetPageCount())
        return false;
    for (int32_t p = 1; p <= pages; ++p) {
        const HLColorType cmyk = HLColorTypes::kCMYK;
        // A page that fails to render raises, because returning false would report the files as
        // different.
        if (a.RenderPage(p, 72.0, 72.0, cmyk, 0, 0, 0, 0) != 0 || b.RenderPage(p, 72.0, 72.0, cmyk, 0, 0, 0, 0) != 0)
            HLRaise(GeneralErr, "Rasterizer error", PDFCompareLocal::kSource, 200);
        if (!PDFCompareLocal::SameRaster(a, b))
            return false;
    }
    return true;
}
