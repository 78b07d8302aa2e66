// The report of a document's analysis, the output-intent profile, and the questions on
// transparency and overprint behind the report.
#include <cstdio>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCColorants.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLStringTools.h"
#include "HLPDF/PDFDescriptions.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFilterNames.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFOutputIntents.h"
#include "HLPDF/PDFPageHelpers.h"
#include "HLTools/HLReport.h"

namespace PDFInfoReportLocal {

// Serves the keys and families spelled out as text, such as BM, ShadingType and Separation; Key
// serves those with a predefined index.
PDFName Name(const char* text)
{
    return PDFNameIntern(text, nullptr);
}

PDFName Key(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// The entry of a dictionary or a stream's dictionary after resolving; null for other values.
PDFObj EntryOf(const PDFObj& value, PDFName key)
{
    // The owner is resolved first, so a reference to a dictionary works like the dictionary
    // itself. The entry is handed back without a further Resolve, so callers that test its kind
    // resolve it themselves.
    const PDFObj dict = value.Resolve();
    const int32_t kind = dict.GetKind();
    return kind == kPDFDictionary || kind == kPDFStream ? dict.Get(key) : PDFObj::GetNull();
}

bool IsStream(const PDFObj& value)
{
    return value.Resolve().GetKind() == kPDFStream;
}

HLString Decimal(int64_t n)
{
    // Plain digits without grouping, used for counts and shading types; the byte amounts of
    // ReportContents go through FormatGroupedNumber instead. The cast makes the argument match
    // %lld wherever int64_t is a plain long.
    HLString text;
    text.Format("%lld", static_cast<long long>(n));
    return text;
}

// The Length of a stream; a Length that is no number raises the PDF error of the getter.
int64_t StreamLength(const PDFObj& stream)
{
    return stream.Resolve().Get(Key(kPDFName_Length)).GetInt();
}

bool IsSeparationOrDeviceN(const PDFObj& space)
{
    // Both families are arrays that start with family, colorant name or names, alternate space and
    // tint transform. ReportDeviceN reads element 1 and ReportContents element 3 on the strength
    // of this test.
    return PDFIsArrayOfFamily(space, Name("Separation"), 4) || PDFIsArrayOfFamily(space, Name("DeviceN"), 4);
}

bool SameText(PDFName a, const char* text)
{
    // A null name equals no text, so callers can pass a family or blend mode that was not found
    // without testing it first.
    return a && PDFNameToString(a) == text;
}

// The number of colour components of an image's colour space.
int32_t ComponentCount(const PDFObj& colorSpace)
{
    const PDFObj space = colorSpace.Resolve();
    const PDFName family = PDFGetColorSpaceName(space);
    // An Indexed image stores one palette index per pixel, so it counts 1 whatever its base space
    // has. The short names G, I, RGB and CMYK are the abbreviations PDF permits in inline images.
    for (const char* one : {"DeviceGray", "CalGray", "Indexed", "Pattern", "Separation", "G", "I"})
        if (SameText(family, one))
            return 1;
    for (const char* three : {"DeviceRGB", "CalRGB", "Lab", "RGB"})
        if (SameText(family, three))
            return 3;
    if (SameText(family, "DeviceCMYK") || SameText(family, "CMYK"))
        return 4;
    // The number of components of an ICC space stands in the N entry of its profile stream's
    // dictionary, so the profile itself need not be read.
    if (SameText(family, "ICCBased"))
        return space.GetAt(1).Resolve().Get(Key(kPDFName_N)).GetInt();
    // Element 1 is the array of colorant names, one component for each: a space naming Cyan and
    // Gold gives 2.
    if (SameText(family, "DeviceN"))
        return space.GetAt(1).Resolve().GetArraySize();
    // An unknown family, or none at all, ends here. The error is not caught in ReportContents, so
    // one such image stops the report before its amounts are written.
    PDFRaiseError(2, "Unknown color space", PDFInfo::kSource, 400);
}

// The blend mode of an ExtGState: a name, or the first name of an array; null otherwise.
PDFName BlendModeOf(const PDFObj& gs)
{
    // The entry is resolved before its kind is tested, and so is the array's element, since either
    // may be an indirect reference. Later names in an array are ignored, and a missing BM gives
    // null, which callers must tell apart from Normal.
    PDFObj mode = EntryOf(gs, Name("BM")).Resolve();
    if (mode.GetKind() == kPDFArray)
        mode = mode.GetAt(0).Resolve();
    return mode.GetKind() == kPDFName ? mode.GetName() : nullptr;
}

// Compatible is an older name of Normal (ISO 32000-1, 11.3.5).
bool IsSeparableNormal(PDFName mode)
{
    return SameText(mode, "Normal") || SameText(mode, "Compatible");
}

} // namespace PDFInfoReportLocal

// ---- the output-intent profile ---------------------------------------------------------------

void PDFInfo::CollectOutputIntentProfile()
{
    using namespace PDFInfoReportLocal;
    PDFDoc* doc = doc_.GetPtr();
    if (!doc)
        HLRaise(PtrInvalid, nullptr, kSource, 410);
    HLProfileFileSpec spec;
    // Without a report the lookup only fills spec; ReportOutputIntent makes the same call with a
    // report to get the entries written.
    PDFGetOutputIntentProfile(doc, spec, nullptr, true, nullptr);
    // A document without an output-intent profile leaves the stored profile and channel names as
    // they were.
    if (!spec.IsSet())
        return;
    // True makes the pointer take over the reference that GetProfile returns, whereas
    // SetOutputIntentProfile passes false because its caller keeps its own. Changing the flag
    // would leak a reference or release one too many.
    outputIntentProfile_.Set(spec.GetProfile(), true);
    outputIntentChannels_ = HLGetProfileChannelNames(outputIntentProfile_.GetPtr(), false, false);
}

// ---- the report --------------------------------------------------------------------------------

void PDFInfo::WriteReport(HLReport* report, int32_t contents)
{
    using namespace PDFInfoReportLocal;
    // The private report functions use the pointer untested and rely on this check.
    // ReportOutputIntent and ReportEmbeddedProfiles can be called directly, so they test it again.
    if (!report)
        return;
    ReportDocumentInfo(report);
    ReportOutputIntent(report);
    // The profiles of the ICCBased spaces are read on first need.
    if (embeddedProfiles_.GetCount() == 0)
        CollectEmbeddedProfiles();
    // The list may still be empty here when no stream gave a readable profile. The next report
    // then collects again, but CollectEmbeddedProfiles skips the streams it has already read, so
    // they are not decoded twice.
    ReportEmbeddedProfiles(report, embeddedProfiles_);
    ReportSpotColors(report);
    ReportColorants(report);
    ReportPrintingOrder(report);
    ReportDeviceN(report);
    ReportShadings(report);
    ReportOverprint(report);
    ReportTransparency(report);
    if (contents & kReportContents)
        ReportContents(report);
}

// Looks the profile up anew and lets the lookup write the entries. The result stays in the local
// spec, so the stored profile and channel names do not change. A null report returns before the
// document is tested and so raises nothing.
void PDFInfo::ReportOutputIntent(HLReport* report)
{
    using namespace PDFInfoReportLocal;
    if (!report)
        return;
    PDFDoc* doc = doc_.GetPtr();
    if (!doc)
        HLRaise(PtrInvalid, nullptr, kSource, 420);
    HLProfileFileSpec spec;
    PDFGetOutputIntentProfile(doc, spec, nullptr, true, report);
}

void PDFInfo::ReportDocumentInfo(HLReport* report)
{
    using namespace PDFInfoReportLocal;
    PDFDoc* doc = doc_.GetPtr();
    if (!doc)
        HLRaise(PtrInvalid, nullptr, kSource, 430);
    report->SetValue("PDFVersion", doc->GetVersion());
    // The document gains an empty information dictionary when it has none.
    const PDFObj info = doc->GetInfo();
    // Each entry is reported under the same text as its key in the information dictionary.
    for (const char* key : {"Title", "Subject", "Author", "Producer", "CreationDate", "Creator", "GTS_PDFXVersion"})
        PDFReportDictEntry(info, doc->GetName(key), key, report);
    report->SetValue("NumberOfPages", Decimal(pages_.GetCount()));
    report->SetValue("NumberOfImages", Decimal(images_.GetCount()));
    report->SetValue("NumberOfForms", Decimal(forms_.GetCount()));
}

// Static and fed with a list, so it can report profiles that belong to no PDFInfo. Null elements
// are skipped.
void PDFInfo::ReportEmbeddedProfiles(HLReport* report, const HLArray<HLObjectPtr<HLICCProfile>>& profiles)
{
    using namespace PDFInfoReportLocal;
    if (!report)
        return;
    for (int32_t i = 0, n = profiles.GetCount(); i < n; ++i) {
        const HLICCProfile* profile = profiles.GetAt(i).GetPtr();
        if (!profile)
            continue;
        HLString text = profile->GetDescription();
        text += " (";
        text += HLColorSpaceName(profile->GetColorSpace());
        text += ")";
        report->AddValue("EmbeddedProfiles", text);
    }
}

void PDFInfo::ReportSpotColors(HLReport* report) const
{
    using namespace PDFInfoReportLocal;
    for (int32_t i = 0, n = spotColors_.GetCount(); i < n; ++i)
        report->AddValue("SpotColors", spotColors_.GetName(i));
    // The number is taken from what the report holds under SpotColors, not from the length of
    // spotColors_, so it agrees with the entries listed there. The names must therefore be added
    // first.
    report->SetValue("NumberOfSpotColors", Decimal(report->GetValueCount("SpotColors")));
}

void PDFInfo::ReportColorants(HLReport* report) const
{
    using namespace PDFInfoReportLocal;
    // The same names as under SpotColors, given again under a second key and without a count.
    for (int32_t i = 0, n = spotColors_.GetCount(); i < n; ++i)
        report->AddValue("Colorants", spotColors_.GetName(i));
}

void PDFInfo::ReportPrintingOrder(HLReport* report) const
{
    using namespace PDFInfoReportLocal;
    // The order is one joined value, not one entry per name, so the sequence stays together: Cyan,
    // Magenta and Gold give "Cyan, Magenta, Gold". With no names the entry is still set, to an
    // empty text.
    HLString order;
    for (int32_t i = 0, n = printingOrder_.GetCount(); i < n; ++i) {
        if (i)
            order += ", ";
        order += printingOrder_.GetName(i);
    }
    report->SetValue("PrintingOrder", order);
}

// Lists the colorants of Separation spaces as well as DeviceN spaces, one text per space. The
// texts are gathered first and added after sorting, so their order does not depend on where the
// spaces were met in the document.
void PDFInfo::ReportDeviceN(HLReport* report) const
{
    using namespace PDFInfoReportLocal;
    const PDFName indexed = Name("Indexed");
    HLArray<HLString> texts;
    for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i) {
        PDFObj space = colorSpaces_.GetAt(i);
        // Element 1 of an Indexed space is its base, so a palette over a spot colour is listed by
        // the colorants of that base. The type test below then applies to the base.
        if (PDFIsArrayOfFamily(space, indexed, 2))
            space = space.Resolve().GetAt(1);
        if (!IsSeparationOrDeviceN(space))
            continue;
        const PDFObj colorants = space.Resolve().GetAt(1).Resolve();
        HLString text;
        // A Separation has a single name in element 1, a DeviceN space an array of names.
        if (colorants.GetKind() == kPDFName) {
            text = PDFNameToString(colorants.GetName());
        } else if (colorants.GetKind() == kPDFArray) {
            for (int32_t c = 0, m = colorants.GetArraySize(); c < m; ++c) {
                const PDFObj name = colorants.GetAt(c).Resolve();
                if (name.GetKind() != kPDFName)
                    continue;
                // The separator depends on the text so far, not on the index, because elements
                // that are not names are skipped: Cyan, a number and Gold give "Cyan + Gold" with
                // no stray plus sign.
                if (!text.IsEmpty())
                    text += " + ";
                text += PDFNameToString(name.GetName());
            }
        }
        texts.Add(text);
    }
    // The sorter works on texts itself, so the loop below reads the sorted order.
    HLSortStringsClass sorter(&texts);
    sorter.Sort();
    for (int32_t i = 0, n = texts.GetCount(); i < n; ++i)
        report->AddValue("DeviceN", texts.GetAt(i));
    report->SetValue("NumberOfDeviceN", Decimal(report->GetValueCount("DeviceN")));
}

void PDFInfo::ReportShadings(HLReport* report) const
{
    using namespace PDFInfoReportLocal;
    HLArray<HLString> types;
    for (int32_t i = 0, n = shadings_.GetCount(); i < n; ++i) {
        const PDFObj shading = shadings_.GetAt(i).Resolve();
        // Mesh shadings are streams and the others plain dictionaries; both carry ShadingType, and
        // anything else is passed over.
        if (shading.GetKind() != kPDFDictionary && shading.GetKind() != kPDFStream)
            continue;
        const HLString type = Decimal(shading.Get(Name("ShadingType")).GetInt());
        bool listed = false;
        // Each type is reported once: shadings of types 3, 2 and 3 give two entries. The search
        // ends at the first match.
        for (int32_t t = 0; t < types.GetCount() && !listed; ++t)
            listed = types.GetAt(t) == type;
        if (!listed)
            types.Add(type);
    }
    // The types are sorted as text, which equals numeric order as long as they have one digit, as
    // the types 1 to 7 that PDF defines do.
    HLSortStringsClass sorter(&types);
    sorter.Sort();
    for (int32_t i = 0, n = types.GetCount(); i < n; ++i)
        report->AddValue("Shading", HLString("ShadingType ") + types.GetAt(i));
}

void PDFInfo::ReportOverprint(HLReport* report) const
{
    using namespace PDFInfoReportLocal;
    report->SetValue("HasOverprint", HasOverprint() ? "true" : "false");
}

void PDFInfo::ReportTransparency(HLReport* report) const
{
    using namespace PDFInfoReportLocal;
    // One entry is added for each graphics state that names a mode, Normal included, so a
    // BlendMode entry alone does not mean the document is transparent.
    for (int32_t i = 0, n = extGStates_.GetCount(); i < n; ++i) {
        const PDFName mode = BlendModeOf(extGStates_.GetAt(i));
        if (mode)
            report->AddValue("BlendMode", PDFNameToString(mode));
    }
    report->SetValue("HasTransparency", HasTransparency() ? "true" : "false");
    for (int32_t i = 0, n = groupColorSpaces_.GetCount(); i < n; ++i)
        report->AddValue("TransparencyColorSpace", PDFDescribeColorSpace(groupColorSpaces_.GetAt(i), false));
    bool isolated = false;
    bool knockout = false;
    // One isolated or knockout group anywhere is enough. Once a flag is set, the remaining groups
    // are no longer looked up for it.
    for (int32_t i = 0, n = groups_.GetCount(); i < n; ++i) {
        isolated = isolated || EntryOf(groups_.GetAt(i), Key(kPDFName_I)).IsBool(true);
        knockout = knockout || EntryOf(groups_.GetAt(i), Key(kPDFName_K)).IsBool(true);
    }
    // This entry and the knockout one are written only when such a group exists, unlike
    // HasTransparency, which is written either way as true or false.
    if (isolated)
        report->SetValue("HasIsolatedTransparencyGroup", "1");
    if (knockout)
        report->SetValue("HasKnockoutTransparencyGroup", "1");
}

void PDFInfo::ReportContents(HLReport* report) const
{
    using namespace PDFInfoReportLocal;
    // The amounts are sums of the Length entries, that is, of the data as stored in the file,
    // still compressed. They are 64-bit because the sums can pass the 32-bit range.
    int64_t pageData = 0;
    for (int32_t i = 0, n = pages_.GetCount(); i < n; ++i) {
        const PDFObj contents = EntryOf(pages_.GetAt(i), Key(kPDFName_Contents)).Resolve();
        // A page's content may be split over an array of streams, whose lengths then add up to the
        // page's share.
        if (contents.GetKind() == kPDFArray) {
            for (int32_t c = 0, m = contents.GetArraySize(); c < m; ++c)
                pageData += EntryOf(contents.GetAt(c), Key(kPDFName_Length)).GetInt();
        } else if (contents.GetKind() == kPDFStream) {
            pageData += StreamLength(contents);
        }
    }
    int64_t formData = 0;
    for (int32_t i = 0, n = forms_.GetCount(); i < n; ++i)
        if (IsStream(forms_.GetAt(i)))
            formData += StreamLength(forms_.GetAt(i));

    int64_t imageData = 0, jpeg = 0, zip = 0, plain = 0, other = 0, pixels = 0, samples = 0;
    for (int32_t i = 0, n = images_.GetCount(); i < n; ++i) {
        const PDFObj image = images_.GetAt(i).Resolve();
        if (image.GetKind() != kPDFStream)
            continue;
        const int64_t length = StreamLength(image);
        imageData += length;
        const PDFObj filter = image.Get(Key(kPDFName_Filter)).Resolve();
        // The first matching class takes the whole length, so an image that uses both Flate and
        // DCT counts as JPEG and the four classes add up to imageData. A missing filter and an
        // empty filter array both count as uncompressed.
        if (PDFUsesFilter(filter, Key(kPDFName_DCTDecode)) || PDFUsesFilter(filter, Key(kPDFName_JPXDecode)))
            jpeg += length;
        else if (PDFUsesFilter(filter, Key(kPDFName_FlateDecode)) || PDFUsesFilter(filter, Key(kPDFName_LZWDecode)))
            zip += length;
        else if (filter.IsNull() || (filter.GetKind() == kPDFArray && filter.GetArraySize() == 0))
            plain += length;
        else
            other += length;
        const PDFObj colorSpace = image.Get(Key(kPDFName_ColorSpace));
        // An image without a colour space, such as a stencil mask, adds to the data amounts but
        // not to pixels or samples.
        if (!colorSpace.IsNull()) {
            const int64_t components = ComponentCount(colorSpace);
            // Both factors are widened before multiplying, since 50000 by 50000 already exceeds 32
            // bits. A CMYK image of 1000 by 800 adds 800,000 pixels and 3,200,000 samples.
            const int64_t area =
                int64_t(image.Get(Key(kPDFName_Width)).GetInt()) * int64_t(image.Get(Key(kPDFName_Height)).GetInt());
            pixels += area;
            samples += area * components;
        }
    }

    // Each tint transform once, however many spaces share it.
    HLArray<PDFObj> tints;
    int64_t tintData = 0;
    for (int32_t i = 0, n = colorSpaces_.GetCount(); i < n; ++i) {
        const PDFObj space = colorSpaces_.GetAt(i);
        if (!IsSeparationOrDeviceN(space))
            continue;
        const PDFObj tint = space.Resolve().GetAt(3);
        // The test comes before the stream check, so a transform shared by several spaces adds its
        // length once.
        if (PDFIndexOfEntry(tints, tint) >= 0)
            continue;
        tints.Add(tint);
        // Exponential and stitching functions are plain dictionaries without stream data, so they
        // add nothing.
        if (IsStream(tint))
            tintData += StreamLength(tint);
    }

    report->SetValue("PageData", FormatGroupedNumber(pageData));
    report->SetValue("FormData", FormatGroupedNumber(formData));
    report->SetValue("ImageData", FormatGroupedNumber(imageData));
    report->SetValue("ImageData (JPEG)", FormatGroupedNumber(jpeg));
    report->SetValue("ImageData (ZIP/LZW)", FormatGroupedNumber(zip));
    report->SetValue("ImageData (uncompresed)", FormatGroupedNumber(plain));
    report->SetValue("ImageData (other)", FormatGroupedNumber(other));
    report->SetValue("NumberOfPixels", FormatGroupedNumber(pixels));
    report->SetValue("NumberOfSamples", FormatGroupedNumber(samples));
    report->SetValue("TintTransformData", FormatGroupedNumber(tintData));
}

// ---- transparency and overprint ---------------------------------------------------------------

bool PDFInfo::HasOverprint() const
{
    using namespace PDFInfoReportLocal;
    // Stops at the first graphics state that turns overprint on, for op or OP alike. Being in the
    // list is enough; whether page content selects the state is not examined.
    for (int32_t i = 0, n = extGStates_.GetCount(); i < n; ++i) {
        const PDFObj gs = extGStates_.GetAt(i);
        if (EntryOf(gs, Key(kPDFName_op)).IsBool(true) || EntryOf(gs, Key(kPDFName_OP)).IsBool(true))
            return true;
    }
    return false;
}

// Answers from the graphics states first and then the images, ending at the first sign found.
// Transparency groups play no part: a document with groups but none of these signs gives false,
// while ReportTransparency still reports the groups.
bool PDFInfo::HasTransparency() const
{
    using namespace PDFInfoReportLocal;
    for (int32_t i = 0, n = extGStates_.GetCount(); i < n; ++i) {
        const PDFObj gs = extGStates_.GetAt(i);
        const PDFObj strokeAlpha = EntryOf(gs, Key(kPDFName_CA));
        // A missing alpha keeps the default of 1, so it must be told apart from a stored value
        // before reading the number. The exact comparison holds because 1.0 has an exact binary
        // form.
        if (!strokeAlpha.IsNull() && strokeAlpha.GetReal() != 1.0)
            return true;
        const PDFObj fillAlpha = EntryOf(gs, Key(kPDFName_ca));
        if (!fillAlpha.IsNull() && fillAlpha.GetReal() != 1.0)
            return true;
        const PDFName mode = BlendModeOf(gs);
        if (mode && !IsSeparableNormal(mode))
            return true;
        const PDFObj mask = EntryOf(gs, Key(kPDFName_SMask)).Resolve();
        // The name None switches a soft mask off and so does not count; any other value that is
        // not null does.
        if (!mask.IsNull() && !(mask.GetKind() == kPDFName && SameText(mask.GetName(), "None")))
            return true;
    }
    // For an image the presence of an SMask entry is enough; the mask's content is not examined.
    for (int32_t i = 0, n = images_.GetCount(); i < n; ++i)
        if (!EntryOf(images_.GetAt(i), Key(kPDFName_SMask)).IsNull())
            return true;
    return false;
}
