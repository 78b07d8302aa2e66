/*
 * Checks that saving a page moves its contents and resources into a private entry under the page's
 * PieceInfo and that restoring brings them back, and also covers private values on objects and
 * note annotations with their popups. The tests build a small document in memory, call the tool
 * and compare results mostly as compact PDF text, where dictionary entries come out in
 * alphabetical order whatever order the source had. Saving stamps the stash with a date, so tests
 * that compare dates must install the fixed clock before they save. That clock reads a global,
 * which a test may change between two saves.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNameCache.h"
#include "HLPDF/PDFPagePieces.h"
#include "HLTestSupport.h"
#include "PDFPageToolsFixture.h"

namespace PDFPagePiecesTest {

using PDFPageToolsTest::Text;

PDFName Key(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// Global because TestClock takes no argument and has nowhere else to read the time from.
int64_t clockNow = 1709622489;  // 5 March 2024, 07:08:09 UTC
int64_t TestClock()
{
    return clockNow;
}

// The test clock for the scope of a test.
struct Clock
{
    // The clock that was installed before. The destructor puts it back, so tests that run later do
    // not see the fixed time.
    PDFPieceClock before;
    explicit Clock(int64_t now) : before(PDFSetPieceClock(TestClock)) { clockNow = now; }
    ~Clock() { PDFSetPieceClock(before); }
};

// Catalog 1, Pages 2 with the node's entries, page 3 with its entries, content stream 4.
struct OnePage
{
    // Declared before page, so it is destroyed after the reference that was taken from it.
    PDFDoc doc;
    PDFObj page;

    explicit OnePage(const std::string& pageEntries, const std::string& nodeEntries = "")
    {
        // Object numbers follow from the position in this list, starting at 1. The fifth entry is
        // a spare dictionary that the tests use as a neutral target for references such as 5 0 R.
        PDFPageToolsTest::OpenObjects(doc, {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 " + nodeEntries + " >>",
                                            "<< /Type /Page /Parent 2 0 R " + pageEntries + " >>",
                                            PDFPageToolsTest::StreamObject("", "0 g"), "<< /Kind /Other >>"});
        page = doc.GetObjectRef(3);
    }
    std::string PageText() { return Text(doc, page); }
    PDFObj Tools() { return page.Get(Key(kPDFName_PieceInfo)).Get(Key(kPDFName_HLPDFTools)); }
    PDFObj Private() { return Tools().Get(Key(kPDFName_Private)); }
    std::string LastModified() { return Tools().Get(Key(kPDFName_LastModified)).GetString().GetCString(); }
};

TEST(PDFPagePieces, SaveThenRestoreLeavesThePageAsItWas)
{
    Clock clock(1709622489);
    OnePage one("/Contents 4 0 R /Resources << /ProcSet [/PDF] >>");
    const std::string before = one.PageText();
    // Taken before the save, so that the entry itself can be recognised afterwards and not just an
    // equal text.
    const PDFObj resources = one.page.Get(Key(kPDFName_Resources));
    PDFSavePageToPiece(&one.doc, one.page);
    EXPECT_EQ(one.PageText(), "<</Parent 2 0 R/PieceInfo<</HLPDFTools<</LastModified(D:20240305070809+00'00')"
                              "/Private<</Contents 4 0 R/Resources<</ProcSet[/PDF]>>>>>>>>/Type/Page>>");
    EXPECT_TRUE(one.Private().Get(Key(kPDFName_Resources)).IsSameEntry(resources)) << "moved, not copied";
    // A page without Contents and Resources must still pass as a well-formed file. The result is
    // also empty where qpdf is not installed.
    EXPECT_EQ(PDFPageToolsTest::QpdfComplaints(one.doc, "stashed"), "");
    PDFRestorePageFromPiece(&one.doc, one.page);
    EXPECT_EQ(one.PageText(), before);
    EXPECT_TRUE(one.page.Get(Key(kPDFName_Resources)).IsSameEntry(resources));
}

TEST(PDFPagePieces, AnotherApplicationsDataStays)
{
    Clock clock(1709622489);
    OnePage one("/Contents 4 0 R /PieceInfo << /Other << /LastModified (D:2001) /Data 5 0 R >> >>");
    PDFSavePageToPiece(&one.doc, one.page);
    // The other application's entry and the tool's own now stand side by side. Restoring takes out
    // just the tool's, and PieceInfo stays because it still has content.
    EXPECT_EQ(one.page.Get(Key(kPDFName_PieceInfo)).GetDictSize(), 2);
    PDFRestorePageFromPiece(&one.doc, one.page);
    EXPECT_EQ(Text(one.doc, one.page.Get(Key(kPDFName_PieceInfo))),
              "<</Other<</Data 5 0 R/LastModified(D:2001)>>>>");
}

TEST(PDFPagePieces, InheritedResourcesAreCopied)
{
    Clock clock(1709622489);
    // The resources belong to the Pages node here, which could serve further pages. Moving them
    // would take them away from those, hence the comparisons of the node's text before and after.
    OnePage one("/Contents 4 0 R", "/Resources << /Font << /F1 5 0 R >> >>");
    const PDFObj node = one.doc.GetObjectRef(2);
    const std::string nodeBefore = Text(one.doc, node);
    PDFSavePageToPiece(&one.doc, one.page);
    EXPECT_EQ(Text(one.doc, node), nodeBefore);
    const PDFObj copy = one.Private().Get(Key(kPDFName_Resources));
    // The copy keeps 5 0 R as a reference, so the font object itself is not duplicated.
    EXPECT_EQ(Text(one.doc, copy), "<</Font<</F1 5 0 R>>>>");
    EXPECT_FALSE(copy.IsSameEntry(node.Get(Key(kPDFName_Resources))));
    PDFRestorePageFromPiece(&one.doc, one.page);
    // The round trip is not exact in this case: the page ends up with its own Resources, equal to
    // the inherited ones.
    EXPECT_EQ(one.PageText(), "<</Contents 4 0 R/Parent 2 0 R/Resources<</Font<</F1 5 0 R>>>>/Type/Page>>");
    EXPECT_EQ(Text(one.doc, node), nodeBefore);
}

TEST(PDFPagePieces, ASecondSaveKeepsTheFirstStash)
{
    Clock clock(1709622489);
    OnePage one("/Contents 4 0 R /Resources << /ProcSet [/PDF] >>");
    PDFSavePageToPiece(&one.doc, one.page);
    // The tool writes new content, then saves again.
    one.page.Set(Key(kPDFName_Contents), one.doc.GetObjectRef(5));
    // One day and one hour later, so 5 March 07:08:09 becomes 6 March 08:08:09. The second save
    // renews the date but must leave the stashed entries alone, or the tool's own output would
    // replace the original content.
    clockNow = 1709622489 + 86400 + 3600;
    PDFSavePageToPiece(&one.doc, one.page);
    EXPECT_EQ(one.LastModified(), "D:20240306080809+00'00'");
    EXPECT_EQ(one.Private().Get(Key(kPDFName_Contents)).GetRefObjNum(), 4);
    EXPECT_EQ(Text(one.doc, one.Private().Get(Key(kPDFName_Resources))), "<</ProcSet[/PDF]>>");
    PDFRestorePageFromPiece(&one.doc, one.page);
    EXPECT_EQ(one.page.Get(Key(kPDFName_Contents)).GetRefObjNum(), 4) << "the original content comes back";
    // One restore undoes both saves, since the stashes do not nest.
    EXPECT_FALSE(one.page.HasKey(Key(kPDFName_PieceInfo)));
}

TEST(PDFPagePieces, DatesAreUTCWhateverTheLocalZone)
{
    struct Case
    {
        int64_t now;
        const char* date;
    };
    // The dates cover the epoch, the second before it, the leap day of 2000 and the last second of
    // 28 February 2100, a year without a leap day.
    const Case cases[] = {{1709622489, "D:20240305070809+00'00'"},
                          {0, "D:19700101000000+00'00'"},
                          {951782400, "D:20000229000000+00'00'"},
                          {4107542399, "D:21000228235959+00'00'"},
                          {-1, "D:19691231235959+00'00'"}};
    // In POSIX notation the sign counts westwards, so this zone lies 5:30 ahead of UTC. Local time
    // would turn the first case into 12:38:09.
    HLScopedEnv zone("TZ", "XYZ-05:30");
    tzset();
    for (const Case& c : cases) {
        Clock clock(c.now);
        OnePage one("/Contents 4 0 R");
        PDFSavePageToPiece(&one.doc, one.page);
        EXPECT_EQ(one.LastModified(), c.date);
    }
}

TEST(PDFPagePieces, RestoreWithoutStashAndBadEntries)
{
    // Three ways of having no stash: no PieceInfo, no entry of the tool, and an entry without
    // Private. Restoring must leave even that incomplete entry in place.
    for (const char* entries : {"/Contents 4 0 R", "/Contents 4 0 R /PieceInfo << /Other << >> >>",
                                "/Contents 4 0 R /PieceInfo << /HLPDFTools << /LastModified (x) >> >>"}) {
        OnePage one(entries);
        const std::string before = one.PageText();
        PDFRestorePageFromPiece(&one.doc, one.page);
        EXPECT_EQ(one.PageText(), before);
    }
    // A PieceInfo that is no dictionary raises an error in both directions.
    OnePage bad("/Contents 4 0 R /PieceInfo 7");
    EXPECT_EQ(Raised([&] { PDFSavePageToPiece(&bad.doc, bad.page); }).GetCode(), PDFError);
    EXPECT_EQ(Raised([&] { PDFRestorePageFromPiece(&bad.doc, bad.page); }).GetCode(), PDFError);
}

TEST(PDFPagePieces, PrivateValues)
{
    OnePage one("/Contents 4 0 R");
    const PDFName key = one.doc.GetName("Gain");
    // Reading is lenient: a number, an object without private values and null all give null.
    EXPECT_TRUE(PDFGetPrivateValue(PDFObj(5), key).IsNull());
    EXPECT_TRUE(PDFGetPrivateValue(one.page, key).IsNull());
    EXPECT_TRUE(PDFGetPrivateValue(PDFObj::GetNull(), key).IsNull());

    PDFObj array;
    one.doc.NewArray(array, false, 1);
    // Writing to something that is neither dictionary nor stream does nothing and raises no error.
    PDFSetPrivateValue(array, key, PDFObj(1));
    EXPECT_EQ(array.GetArraySize(), 0);
    PDFSetPrivateValue(PDFObj(3), key, PDFObj(1));

    // Through the reference of a dictionary and of a stream.
    for (const int32_t number : {3, 4}) {
        const PDFObj object = one.doc.GetObjectRef(number);
        PDFSetPrivateValue(object, key, PDFObj(7));
        EXPECT_EQ(PDFGetPrivateValue(object, key).GetInt(), 7);
        EXPECT_EQ(PDFGetPrivateValue(object.Resolve(), key).GetInt(), 7);
        EXPECT_TRUE(PDFGetPrivateValue(object, one.doc.GetName("Other")).IsNull());
    }
    // A value under the private key that is no dictionary gives way to one.
    PDFObj odd = one.doc.GetObjectRef(5);
    odd.Set(Key(kPDFName__HL_VALUES), PDFObj(9));
    EXPECT_TRUE(PDFGetPrivateValue(odd, key).IsNull());
    PDFSetPrivateValue(odd, key, PDFObj(2));
    EXPECT_EQ(PDFGetPrivateValue(odd, key).GetInt(), 2);

    // Private values live in memory only: by now objects 3, 4 and 5 carry some, and the key must
    // not reach the saved file.
    const std::string file = PDFPageToolsTest::Saved(one.doc);
    EXPECT_EQ(file.find("_HL_VALUES"), std::string::npos);
    EXPECT_EQ(PDFPageToolsTest::QpdfComplaintsOf(file, "private"), "");
}

std::string Annots(OnePage& one)
{
    return Text(one.doc, one.page.Get(PDFCachedName(kPDFCached_Annots)));
}

TEST(PDFPagePieces, NoteAtTheTopLeftCorner)
{
    // The same annotation is listed twice, and both entries must survive, which puts the new note
    // at index 2 and its popup at index 3.
    OnePage one("/Contents 4 0 R /MediaBox [0 0 595 842] /Annots [5 0 R 5 0 R]");
    PDFAddNoteAnnotation(one.page, -1, -1, "Title", "Some text", HLVector(3, HLColorTypes::kRGB, 255, 0, 51), false);
    const PDFObj annots = one.page.Get(PDFCachedName(kPDFCached_Annots));
    ASSERT_EQ(annots.GetArraySize(), 4);
    const PDFObj note = annots.GetAt(2);
    const PDFObj popup = annots.GetAt(3);
    ASSERT_TRUE(note.IsRef());
    ASSERT_TRUE(popup.IsRef());
    // Note and popup refer to each other, and their numbers are given out during the call, so the
    // expected texts are put together from them.
    const std::string n = std::to_string(note.GetRefObjNum());
    const std::string p = std::to_string(popup.GetRefObjNum());
    // With -1 for both coordinates the note goes to the top left: 842 - 18 = 824 for its lower
    // edge. Colour parts are divided by 255, so 51 becomes 0.2.
    EXPECT_EQ(Text(one.doc, note), "<</C[1 0 0.2]/Contents(Some text)/F 28/Name/Comment/P 3 0 R/Popup " + p +
                                       " 0 R/Rect[0 824 20 842]/Subj(Notiz)/Subtype/Text/T(Title)/Type/Annot>>");
    EXPECT_EQ(Text(one.doc, popup), "<</F 28/Open false/Parent " + n +
                                        " 0 R/Rect[100 824 400 924]/Subtype/Popup/Type/Annot>>");
    EXPECT_EQ(PDFPageToolsTest::QpdfComplaints(one.doc, "note"), "");
}

TEST(PDFPagePieces, NotePlacesAndFlags)
{
    struct Case
    {
        std::string page, node;
        double x, y;
        bool open;
        const char* rect;
        const char* popupRect;
    };
    // The note measures 20 by 18 from its lower left corner, and the popup 300 by 100, starting
    // 100 further right. Each -1 is replaced on its own, as the third case shows with x at the
    // left edge and y kept at 5.5. The box may be inherited, and without one -1 is used as a plain
    // coordinate.
    const Case cases[] = {
        {"/MediaBox [10 20 200 300]", "", 50, 60, true, "[50 60 70 78]", "[150 60 450 160]"},
        {"", "/MediaBox [0 0 612 792]", -1, -1, true, "[0 774 20 792]", "[100 774 400 874]"},
        {"", "/MediaBox [0 0 612 792]", -1, 5.5, false, "[0 5.5 20 23.5]", "[100 5.5 400 105.5]"},
        {"", "", -1, -1, false, "[-1 -1 19 17]", "[99 -1 399 99]"},
    };
    for (const Case& c : cases) {
        OnePage one(c.page, c.node);
        PDFAddNoteAnnotation(one.page, c.x, c.y, "", "", HLVector(3, HLColorTypes::kRGB, 0, 0, 0), c.open);
        const PDFObj annots = one.page.Get(PDFCachedName(kPDFCached_Annots));
        ASSERT_EQ(annots.GetArraySize(), 2) << c.rect;
        EXPECT_FALSE(annots.IsRef()) << "a new direct array";
        const PDFObj note = annots.GetAt(0);
        EXPECT_EQ(Text(one.doc, note.Get(PDFCachedName(kPDFCached_Rect))), c.rect);
        EXPECT_EQ(Text(one.doc, annots.GetAt(1).Get(PDFCachedName(kPDFCached_Rect))), c.popupRect);
        // The note has an Open entry just when it is to be open, unlike the popup, which states
        // false as well.
        EXPECT_EQ(note.Resolve().HasKey(PDFCachedName(kPDFCached_Open)), c.open);
        if (c.open)
            EXPECT_TRUE(note.Get(PDFCachedName(kPDFCached_Open)).IsBool(true));
    }
}

TEST(PDFPagePieces, NoteErrors)
{
    // A dictionary that belongs to no document offers no place to create the annotation objects
    // in.
    const PDFObj loose = PDFObj::MakeDict(1);
    EXPECT_EQ(Raised([&] { PDFAddNoteAnnotation(loose, -1, -1, "", "", HLVector(3, HLColorTypes::kRGB), false); })
                  .GetCode(),
              PtrInvalid);

    OnePage one("/Annots [5 0 R]");
    // The colour must be converted before anything is created. Otherwise the failure would leave
    // orphaned objects or a changed Annots array behind.
    const int32_t count = one.doc.GetObjectCount();
    const HLVector odd(3, HLMakeColorTypeCode('Q', 'Q', 'Q', 'Q'));
    Raised([&] { PDFAddNoteAnnotation(one.page, -1, -1, "", "", odd, false); });
    EXPECT_EQ(Annots(one), "[5 0 R]");
    EXPECT_EQ(one.doc.GetObjectCount(), count) << "nothing made";

    OnePage notArray("/Annots 7");
    EXPECT_EQ(Raised([&] {
                  PDFAddNoteAnnotation(notArray.page, -1, -1, "", "", HLVector(3, HLColorTypes::kRGB), false);
              }).GetCode(),
              PDFError);
}

}  // namespace PDFPagePiecesTest
