/*
 * Rewrites the content of pages inside an open document: joins content arrays, separates streams
 * that several pages share, and wraps a page's content in a form XObject. PDFObj values act as
 * handles, so setting a key on a local copy changes the page itself. PDFPageToFormXObject relies
 * on PDFMergePageContents to reduce the page to a single stream first.
 * PDFResolveDuplicatePageStreams works in two passes over the same page list, first recording
 * which page owns each stream and then copying for the others.
 */
#include "HLPDF/PDFPageContent.h"

#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLConcatStream.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNameCache.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFPageTree.h"
#include "HLTools/HLReport.h"

namespace PDFPageContentLocal {

constexpr const char* kSource = "Source/HLPDF/PDFPageContent";

// The owner table's slot of a content stream; IndexError outside the object table.
int32_t& OwnerOf(std::vector<int32_t>& owners, const PDFObj& stream)
{
    const int32_t number = stream.GetRefObjNum();
    if (number < 0 || number >= static_cast<int32_t>(owners.size()))
        HLRaise(IndexError, nullptr, kSource, 120);
    // Returned by reference so that the first pass can enter an owner in the table; the second
    // pass only reads it.
    return owners[static_cast<size_t>(number)];
}

// A new indirect stream with the stream's dictionary and a copy of its data.
PDFObj CopyStream(PDFDoc& doc, const PDFObj& stream)
{
    const PDFObj copy = doc.CopyObject(stream.Resolve(), false, false, false, true);
    const PDFObj reference = doc.AddObject(copy, 0, 0);
    doc.SetModified(reference.GetRefObjNum(), true);
    return reference;
}

}  // namespace PDFPageContentLocal

void PDFMergePageContents(PDFDoc* doc, const PDFObj& page, bool readNow)
{
    if (!doc)
        HLRaise(PtrInvalid, nullptr, PDFPageContentLocal::kSource, 40);
    const PDFName contentsKey = PDFPredefinedName(kPDFName_Contents);
    const PDFObj contents = page.Get(contentsKey).Resolve();
    // A single stream needs no joining. An empty array does pass, and is replaced by a stream
    // without parts.
    if (contents.GetKind() != kPDFArray)
        return;
    HLArray<HLStream*> parts;
    parts.SetGrowthIncrement(10000);
    try {
        for (int32_t i = 0, n = contents.GetArraySize(); i < n; ++i) {
            // Without a separator the last token of one part would run into the first of the next:
            // "0 0 m" followed by "10 10 l" would read "0 0 m10 10 l".
            if (i > 0)
                parts.Add(new HLBuffer("\n", 1));
            const PDFObj element = contents.GetAt(i);
            element.CheckType(kPDFStream);
            HLStream* data = element.GetStreamData(2, 0);
            // A part left out would lose that part of the page without a word.
            if (!data)
                PDFRaiseError(kPDFErrInvalidContent, "Content stream cannot be decoded", PDFPageContentLocal::kSource,
                              60);
            parts.Add(data);
        }
    } catch (...) {
        // Until the joined stream takes the list over, the parts are held only here. If the third
        // element fails, two parts and two line feeds are in the list and have to be released.
        for (int32_t i = 0; i < parts.GetCount(); ++i)
            parts[i]->Release();
        throw;
    }
    HLConcatStream* joined = new HLConcatStream(parts, true);
    PDFObj dict;
    doc->NewDict(dict, false, 1);
    PDFObj stream;
    // A copy made now starts where the joined stream is (-1): it cannot seek back.
    doc->NewStream(stream, true, joined, true, readNow ? -1 : 0, false, dict, false, PDFObj(), 0, readNow);
    PDFObj target = page;
    // Just the page's entry changes. The old part streams are left alone, since other pages may
    // still refer to them.
    target.Set(contentsKey, stream);
}

void PDFResolveDuplicatePageStreams(PDFDoc* doc, const HLArray<PDFObj>& pages, HLReport* report)
{
    if (!doc)
        HLRaise(PtrInvalid, nullptr, PDFPageContentLocal::kSource, 90);
    const PDFName contentsKey = PDFPredefinedName(kPDFName_Contents);
    // Indexed by object number, with 0 for "no owner yet". That value is free for the purpose
    // because PDF reserves object number 0, so no page can have it.
    std::vector<int32_t> owners(static_cast<size_t>(doc->GetObjectCount()), 0);
    for (int32_t p = 0, n = pages.GetCount(); p < n; ++p) {
        const int32_t owner = pages.GetAt(p).GetRefObjNum();
        const PDFObj contents = pages.GetAt(p).Get(contentsKey);
        const PDFObj value = contents.Resolve();
        if (value.GetKind() == kPDFArray) {
            for (int32_t i = 0, m = value.GetArraySize(); i < m; ++i) {
                // The first page in list order keeps the original. If pages 4 and 9 both use
                // stream 12, slot 12 is set to 4 and stays so; in the second pass page 4 finds
                // itself there, and page 9 gets a copy.
                int32_t& slot = PDFPageContentLocal::OwnerOf(owners, value.GetAt(i));
                if (slot == 0)
                    slot = owner;
            }
        } else if (!value.IsNull()) {
            // Takes the entry as stored, not the resolved value, because the table needs the
            // object number of the reference.
            int32_t& slot = PDFPageContentLocal::OwnerOf(owners, contents);
            if (slot == 0)
                slot = owner;
        }
    }

    // No slot is written in this pass, so what counts as foreign does not depend on copies already
    // made.
    for (int32_t p = 0, n = pages.GetCount(); p < n; ++p) {
        PDFObj page = pages.GetAt(p);
        const int32_t self = page.GetRefObjNum();
        auto foreign = [&](const PDFObj& stream) {
            const int32_t owner = PDFPageContentLocal::OwnerOf(owners, stream);
            return owner != 0 && owner != self;
        };
        const PDFObj contents = page.Get(contentsKey);
        const PDFObj value = contents.Resolve();
        if (value.GetKind() == kPDFArray) {
            const int32_t m = value.GetArraySize();
            bool shared = false;
            // Stops at the first foreign stream: this only decides whether the page needs work,
            // which also limits the report to one line for each page changed.
            for (int32_t i = 0; i < m && !shared; ++i)
                shared = foreign(value.GetAt(i));
            if (!shared)
                continue;
            if (report)
                report->AddValue("Convert", "Resolved duplicate page stream (array)");
            // An indirect array may be shared itself: the page gets an array of its own.
            PDFObj target = value;
            if (contents.IsRef())
                doc->NewArray(target, false, m);
            for (int32_t i = 0; i < m; ++i) {
                // Each element is read before its slot is written, which matters for a direct
                // array, where target and value are the same one. A foreign stream listed twice in
                // the array is copied twice.
                const PDFObj element = value.GetAt(i);
                target.SetAt(i, foreign(element) ? PDFPageContentLocal::CopyStream(*doc, element) : element);
            }
            page.Set(contentsKey, target);
        } else if (!value.IsNull() && foreign(contents)) {
            if (report)
                report->AddValue("Convert", "Resolved duplicate page stream");
            page.Set(contentsKey, PDFPageContentLocal::CopyStream(*doc, contents));
        }
    }
}

void PDFPageToFormXObject(PDFDoc* doc, const PDFObj& pageValue, PDFObj& form)
{
    if (!doc)
        HLRaise(ArgErr, nullptr, PDFPageContentLocal::kSource, 140);
    const PDFName contentsKey = PDFPredefinedName(kPDFName_Contents);
    const PDFName resourcesKey = PDFPredefinedName(kPDFName_Resources);
    const PDFName mediaBoxKey = PDFPredefinedName(kPDFName_MediaBox);
    PDFObj page = pageValue;
    // Joined data left in the parts could be read only once, so the form could not be both
    // processed and written.
    PDFMergePageContents(doc, page, true);
    PDFObj xobject = page.Get(contentsKey);

    const PDFObj resourcesNode = PDFFindInheritingNode(page, resourcesKey);
    // The page's own Resources can move, as the page gets new ones below. Inherited ones belong to
    // a parent node that may serve other pages, so the form receives a copy.
    if (resourcesNode.IsSameEntry(page))
        page.MoveKey(resourcesKey, resourcesKey, xobject);
    else if (!resourcesNode.IsNull())
        xobject.Set(resourcesKey, doc->CopyObject(resourcesNode.Get(resourcesKey), false, false, false, true));
    // A form XObject must have a BBox. It is copied, not moved, because the page still needs its
    // MediaBox.
    const PDFObj boxNode = PDFFindInheritingNode(page, mediaBoxKey);
    if (!boxNode.IsNull())
        xobject.Set(PDFPredefinedName(kPDFName_BBox),
                    doc->CopyObject(boxNode.Get(mediaBoxKey), false, false, false, true));
    xobject.Set(PDFPredefinedName(kPDFName_Subtype), PDFObj::MakeName(PDFPredefinedName(kPDFName_Form), true));
    xobject.Set(PDFCachedName(kPDFCached_FormType), PDFObj(1));
    // The identity matrix keeps the form's coordinates equal to the page's, so the content lands
    // where it was.
    xobject.Set(PDFPredefinedName(kPDFName_Matrix), doc->ParseObject("[1 0 0 1 0 0]"));
    form = xobject;

    // The rectangle is an A4 page whatever the page's size: a larger page is not wholly cleared.
    static constexpr char kContent[] = "0 0 0 0 k  0 0 595.276 841.89 re f /Fm0 Do\n";
    // Leaves out the literal's terminating zero, which must go neither into the stream nor into
    // its Length.
    constexpr uint32_t kContentSize = sizeof kContent - 1;
    HLBuffer* data = new HLBuffer(kContent, kContentSize);
    PDFObj dict;
    doc->NewDict(dict, false, 1);
    dict.Set(PDFPredefinedName(kPDFName_Length), PDFObj(static_cast<int32_t>(kContentSize)));
    PDFObj stream;
    doc->NewStream(stream, true, data, true, 0, false, dict, false, PDFObj(), 0, false);
    // The old stream was fetched from this entry above and lives on as the form; replacing the
    // entry any earlier would have lost it.
    page.Set(contentsKey, stream);

    PDFObj forms;
    doc->NewDict(forms, false, 1);
    // The name has to match the operand of Do in kContent.
    forms.Set(doc->GetName("Fm0"), xobject);
    PDFObj resources;
    doc->NewDict(resources, false, 1);
    resources.Set(PDFPredefinedName(kPDFName_XObject), forms);
    // The page now has Resources of its own holding nothing but the form, which also hide any
    // inherited ones.
    page.Set(resourcesKey, resources);
}

int64_t PDFImageDataSize(int32_t width, int32_t height, int32_t components, int32_t bits)
{
    // The cast comes first so that the whole product is computed in 64 bits. For width 10, 3
    // components and 1 bit a row has 30 bits, (30 + 7) / 8 gives 4 bytes, and 5 rows take 20.
    const int64_t rowBits = static_cast<int64_t>(width) * components * bits;
    return static_cast<int64_t>(height) * ((rowBits + 7) / 8);
}
