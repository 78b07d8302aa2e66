/*
 * Sets a page's original Contents and Resources aside in its PieceInfo dictionary and puts them
 * back, keeps private values on PDF objects, and adds note annotations with a popup. Saving and
 * restoring are a pair: PDFSavePageToPiece moves the entries away once, so that new content can be
 * set on the page, and PDFRestorePageFromPiece moves them back and removes dictionaries left
 * empty. The modification date written along the way comes from a clock that can be replaced for
 * the whole process.
 */
#include "HLPDF/PDFPagePieces.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLDateTime.h"
#include "HLCore/HLError.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNameCache.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFPageTree.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace PDFPagePiecesLocal {

constexpr const char* kSource = "Source/HLPDF/PDFPagePieces";

// Null selects the platform's clock. A function installed here must return seconds in the same
// sense, since either value goes unchanged into HLUTCDateTime.
PDFPieceClock pieceClock = nullptr;

PDFName Key(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// The dictionary under the key, made as a new direct one when absent or null.
PDFObj SubDict(PDFDoc& doc, PDFObj parent, PDFName key)
{
    PDFObj value = parent.Get(key);
    if (!value.Resolve().IsNull())
        return value;
    doc.NewDict(value, false, 2);
    // Callers go on writing into the returned value, so it has to be stored under the parent first
    // and remain a handle to what is stored there.
    parent.Set(key, value);
    return value;
}

void SetLastModified(PDFDoc& doc, PDFObj tools)
{
    const int64_t now = pieceClock ? pieceClock() : HLPlatform::CurrentTimeSeconds();
    const HLDateTime date = HLUTCDateTime(now);
    HLString text;
    // PDF date syntax with fixed widths: month 3 and day 5 become "0305". The offset is constant
    // because the time was converted as UTC.
    text.Format("D:%04d%02d%02d%02d%02d%02d+00'00'", date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(),
                date.GetMinute(), date.GetSecond());
    PDFObj value;
    doc.NewString(value, false, text);
    tools.Set(Key(kPDFName_LastModified), value);
}

bool IsDictOrStream(const PDFObj& value)
{
    const int32_t kind = value.GetKind();
    return kind == kPDFDictionary || kind == kPDFStream;
}

PDFObj NewString(PDFDoc& doc, const HLString& text)
{
    PDFObj value;
    doc.NewString(value, false, text);
    return value;
}

PDFObj NewRect(PDFDoc& doc, double left, double bottom, double right, double top)
{
    PDFObj rect;
    doc.NewArray(rect, false, 4);
    // The order is that of a PDF rectangle: lower left corner, then upper right.
    for (const double v : {left, bottom, right, top})
        rect.Append(PDFObj::MakeReal(static_cast<float>(v)));
    return rect;
}

PDFObj MakeName(PDFName name)
{
    return PDFObj::MakeName(name, true);
}

}  // namespace PDFPagePiecesLocal

PDFPieceClock PDFSetPieceClock(PDFPieceClock clock)
{
    const PDFPieceClock previous = PDFPagePiecesLocal::pieceClock;
    PDFPagePiecesLocal::pieceClock = clock;
    return previous;
}

void PDFSavePageToPiece(PDFDoc* doc, const PDFObj& pageValue)
{
    PDFObj page = pageValue;
    if (!doc)
        HLRaise(PtrInvalid, nullptr, PDFPagePiecesLocal::kSource, 60);
    const PDFName contents = PDFPagePiecesLocal::Key(kPDFName_Contents);
    const PDFName resources = PDFPagePiecesLocal::Key(kPDFName_Resources);
    // Each level is created if absent, so a first save can add three nested dictionaries:
    // PieceInfo, HLPDFTools and Private.
    PDFObj pieces = PDFPagePiecesLocal::SubDict(*doc, page, PDFPagePiecesLocal::Key(kPDFName_PieceInfo));
    PDFObj tools = PDFPagePiecesLocal::SubDict(*doc, pieces, PDFPagePiecesLocal::Key(kPDFName_HLPDFTools));
    PDFObj stash = PDFPagePiecesLocal::SubDict(*doc, tools, PDFPagePiecesLocal::Key(kPDFName_Private));
    // Moving again would put the changed content over the original one.
    if (stash.Get(contents).Resolve().IsNull()) {
        page.MoveKey(contents, contents, stash);
        if (page.HasKey(resources)) {
            page.MoveKey(resources, resources, stash);
        } else {
            // Inherited Resources sit on a page tree node that other pages may use, so they are
            // cloned and not moved. Once restored, the page therefore has a Resources entry of its
            // own.
            const PDFObj inherited = PDFGetInheritedValue(page, resources).Resolve();
            stash.Set(resources, inherited.Clone(false, false));
        }
    }
    // Also runs when the content was already set aside; a repeated save changes nothing but this
    // date.
    PDFPagePiecesLocal::SetLastModified(*doc, tools);
}

void PDFRestorePageFromPiece(PDFDoc* doc, const PDFObj& pageValue)
{
    PDFObj page = pageValue;
    if (!doc)
        HLRaise(PtrInvalid, nullptr, PDFPagePiecesLocal::kSource, 90);
    const PDFName piecesKey = PDFPagePiecesLocal::Key(kPDFName_PieceInfo);
    const PDFName toolsKey = PDFPagePiecesLocal::Key(kPDFName_HLPDFTools);
    PDFObj pieces = page.Get(piecesKey);
    if (pieces.Resolve().IsNull())
        return;
    PDFObj tools = pieces.Get(toolsKey);
    if (tools.Resolve().IsNull())
        return;
    PDFObj stash = tools.Get(PDFPagePiecesLocal::Key(kPDFName_Private));
    if (stash.Resolve().IsNull())
        return;
    // Moving, not copying, empties the stash. PDFSavePageToPiece tests the stashed Contents, so a
    // copy left behind would make the next save keep the old content.
    stash.MoveKey(PDFPagePiecesLocal::Key(kPDFName_Resources), PDFPagePiecesLocal::Key(kPDFName_Resources), page);
    stash.MoveKey(PDFPagePiecesLocal::Key(kPDFName_Contents), PDFPagePiecesLocal::Key(kPDFName_Contents), page);
    // Other entries under Private keep the whole HLPDFTools dictionary alive with a new date.
    // Otherwise it goes, together with its LastModified.
    if (stash.GetDictSize() > 0)
        PDFPagePiecesLocal::SetLastModified(*doc, tools);
    else
        pieces.RemoveKey(toolsKey);
    // Pieces stored under other keys stay; PieceInfo itself is removed only once nothing is left
    // in it.
    if (pieces.GetDictSize() == 0)
        page.RemoveKey(piecesKey);
}

PDFObj PDFGetPrivateValue(const PDFObj& object, PDFName key)
{
    const PDFObj value = object.Resolve();
    if (!PDFPagePiecesLocal::IsDictOrStream(value))
        return PDFObj::GetNull();
    const PDFObj values = value.Get(PDFPagePiecesLocal::Key(kPDFName__HL_VALUES)).Resolve();
    if (values.GetKind() != kPDFDictionary)
        return PDFObj::GetNull();
    // Handed out as stored, so the result may be a reference that the caller has to resolve.
    return values.Get(key);
}

void PDFSetPrivateValue(const PDFObj& object, PDFName key, const PDFObj& value)
{
    PDFObj target = object.Resolve();
    if (!PDFPagePiecesLocal::IsDictOrStream(target))
        return;
    PDFObj values = target.Get(PDFPagePiecesLocal::Key(kPDFName__HL_VALUES)).Resolve();
    // Any value under the key that is not a dictionary, null included, is replaced by a new
    // dictionary. An object that is neither dictionary nor stream was already passed over without
    // an error.
    if (values.GetKind() != kPDFDictionary) {
        values = PDFObj::MakeDict(1);
        target.Set(PDFPagePiecesLocal::Key(kPDFName__HL_VALUES), values);
    }
    values.Set(key, value);
}

void PDFAddNoteAnnotation(const PDFObj& pageValue, double x, double y, const HLString& title, const HLString& contents,
                          const HLVector& color, bool open)
{
    using PDFPagePiecesLocal::MakeName;
    using PDFPagePiecesLocal::NewRect;
    using PDFPagePiecesLocal::NewString;
    PDFDoc* doc = pageValue.GetDoc(false);
    if (!doc)
        HLRaise(PtrInvalid, nullptr, PDFPagePiecesLocal::kSource, 160);
    const HLVector rgb = HLColorConvert(HLColorTypes::kRGB, color);
    PDFObj page = pageValue;
    const PDFName type = PDFPredefinedName(kPDFName_Type);
    const PDFName subtype = PDFPredefinedName(kPDFName_Subtype);
    const PDFName flags = PDFPredefinedName(kPDFName_F);
    const PDFName open_ = PDFCachedName(kPDFCached_Open);
    const PDFName rect = PDFCachedName(kPDFCached_Rect);
    const PDFName annot = PDFCachedName(kPDFCached_Annot);

    PDFObj note;
    // Made as an indirect object, like the popup below, because the two refer to each other and
    // the page's Annots array lists both.
    doc->NewDict(note, true, 12);
    PDFObj components;
    doc->NewArray(components, false, 3);
    // The converted components run to 255, while PDF wants 0 to 1: 255 becomes 1.0 and 51 becomes
    // 0.2.
    for (int32_t i = 0; i < 3; ++i)
        components.Append(PDFObj::MakeReal(static_cast<float>(rgb.Get(i) / 255.0)));
    note.Set(PDFCachedName(kPDFCached_C), components);
    note.Set(PDFPredefinedName(kPDFName_Contents), NewString(*doc, contents));
    // Print, no zoom, no rotate.
    note.Set(flags, PDFObj(28));
    note.Set(PDFPredefinedName(kPDFName_Name), MakeName(doc->GetName("Comment")));
    note.Set(PDFCachedName(kPDFCached_P), page);
    note.Set(PDFCachedName(kPDFCached_Subj), NewString(*doc, "Notiz"));
    note.Set(subtype, MakeName(PDFCachedName(kPDFCached_Text)));
    note.Set(PDFCachedName(kPDFCached_T), NewString(*doc, title));
    note.Set(type, MakeName(annot));
    if (open)
        note.Set(open_, PDFObj::MakeBool(true));

    const PDFObj box = PDFGetInheritedValue(page, PDFPredefinedName(kPDFName_MediaBox));
    // A coordinate of -1 asks for the default place in the upper left corner, where 18 is the
    // note's height. With a box of [0 0 595 842] and both at -1, x is 0 and y is 824, so the note
    // covers 0 824 20 842. Without a MediaBox, -1 is used as an ordinary coordinate.
    if (!box.Resolve().IsNull()) {
        if (x == -1)
            x = box.GetAt(0).GetInt();
        if (y == -1)
            y = box.GetAt(3).GetInt() - 18;
    }
    note.Set(rect, NewRect(*doc, x, y, x + 20, y + 18));

    PDFObj popup;
    doc->NewDict(popup, true, 6);
    popup.Set(open_, PDFObj::MakeBool(false));
    popup.Set(flags, PDFObj(28));
    popup.Set(type, MakeName(annot));
    popup.Set(subtype, MakeName(PDFCachedName(kPDFCached_Popup)));
    popup.Set(PDFPredefinedName(kPDFName_Parent), note);
    // The popup is 300 wide and 100 high and starts 100 to the right of the note's left edge, on
    // the same bottom line.
    popup.Set(rect, NewRect(*doc, x + 100, y, x + 400, y + 100));
    // Closes the link in both directions: the popup names the note as Parent, and the note names
    // its Popup. It can be set only now that the popup exists.
    note.Set(PDFCachedName(kPDFCached_Popup), popup);

    const PDFName annotsKey = PDFCachedName(kPDFCached_Annots);
    PDFObj annots = page.Get(annotsKey);
    if (annots.Resolve().IsNull()) {
        doc->NewArray(annots, false, 2);
        // A new array is attached to the page before the two entries are appended; an existing one
        // is extended in place, keeping the annotations already there.
        page.Set(annotsKey, annots);
    }
    annots.Append(note);
    annots.Append(popup);
}
