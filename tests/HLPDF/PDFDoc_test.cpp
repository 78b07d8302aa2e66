/*
 * Checks a PDF document's object table from the outside: creating objects, reading them from a
 * source on demand, deleting, walking, sweeping and renumbering them. An indirect value comes back
 * as a reference whose number is its table entry, and later calls are checked against that entry's
 * flags, generation and offset. A new document already holds entry 0, so its first indirect object
 * is number 1 and the following ones count up from there; the literal numbers in the expectations
 * rest on this creation order. Direct values belong to a document too but take no number. Raised
 * hands back the error of a call so that its code can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The heap is followed by the image codecs' tests of this program.
#define HL_HEAP_PEAK_FOLLOWED_ELSEWHERE
#include "HLCore/HLHeapPeak.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLTestSupport.h"
#include "HLTools/HLModuleMgr.h"

namespace PDFDocTest {

PDFName Name(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// Records every value the walk shows it; answers false from the given visit on.
class Recorder : public ObjEnum
{
public:
    // The default of -1 lets a walk run to its end, since the count of values seen never equals
    // it.
    explicit Recorder(int32_t stopAt = -1) : stopAt_(stopAt) {}
    bool Visit(const PDFObj& value) override
    {
        // References are logged by number and direct values by type name, so a test can tell which
        // object was visited and not just its kind.
        seen.push_back(value.IsRef() ? "ref " + std::to_string(value.GetRefObjNum()) : PDFObj::GetTypeName(value.GetKind()));
        // The count is compared for equality: with stopAt_ 3, visits 1 and 2 answer true and visit
        // 3 answers false.
        return static_cast<int32_t>(seen.size()) != stopAt_;
    }
    std::vector<std::string> seen;

private:
    int32_t stopAt_;
};

// Counts exact matches; each comparison adds 1 or 0, so a string that is absent gives 0.
int32_t CountOf(const std::vector<std::string>& seen, const std::string& what)
{
    int32_t n = 0;
    for (const std::string& s : seen)
        n += s == what;
    return n;
}

// A catalog, a page tree of two pages that name their parent, and an image used by page 2:
// objects 1 catalog, 2 pages, 3 and 4 pages, 5 image.
struct PageTree
{
    // Declared before the values so that it is destroyed after them: members go in reverse order
    // of declaration.
    PDFDoc doc;
    PDFObj catalog, pages, page1, page2, image;

    PageTree()
    {
        // The order of these four calls and of NewStream below fixes the object numbers that the
        // tests use as literals.
        doc.NewDict(catalog, true, 2);
        doc.NewDict(pages, true, 2);
        doc.NewDict(page1, true, 2);
        doc.NewDict(page2, true, 2);
        HLObjectPtr<HLBuffer> pixels(new HLBuffer("\x01\x02\x03", 3), true);
        PDFObj imageDict;
        // Made direct, so it takes no number and the image stream becomes object 5.
        doc.NewDict(imageDict, false, 2);
        imageDict.Set(Name(kPDFName_Subtype), PDFObj(Name(kPDFName_Image)));
        imageDict.Set(Name(kPDFName_Length), PDFObj(3));
        doc.NewStream(image, true, pixels.GetPtr(), false, 0, false, imageDict, false, PDFObj(), -1, true);
        doc.SetRoot(catalog);
        catalog.Set(Name(kPDFName_Type), PDFObj(Name(kPDFName_Catalog)));
        catalog.Set(Name(kPDFName_Pages), pages);
        PDFObj kids;
        // The array is direct as well: a walk shows it as "array", not as a reference.
        doc.NewArray(kids, false, 2);
        kids.Append(page1);
        kids.Append(page2);
        pages.Set(Name(kPDFName_Kids), kids);
        // The parent links close cycles (2 to 3 and back to 2), so a walk over this tree ends only
        // if it remembers which objects it has visited.
        page1.Set(Name(kPDFName_Parent), pages);
        page2.Set(Name(kPDFName_Parent), pages);
        page2.Set(Name(kPDFName_XObject), image);
    }
};

}  // namespace PDFDocTest

using PDFDocTest::Name;

TEST(PDFDoc, ConstructionNeedsEveryFilterModule)
{
    // One absent module is enough to make the constructor raise.
    HLGetModuleMgr()->UnregisterModule("JPXEncode");
    const HLError missing = Raised([] { PDFDoc doc; });
    // The module manager is shared beyond this test, so the modules are registered again before
    // anything is checked and before the next document is constructed.
    HLRegisterInternalModules(*HLGetModuleMgr());
    EXPECT_EQ(missing.GetCode(), ObjectNotFound);
    EXPECT_STREQ(missing.GetFile(), "PDFDoc");

    PDFDoc doc;
    // The one entry of a new document is number 0, free and with generation 65535, which is the
    // head of the free list in a PDF cross-reference table.
    EXPECT_EQ(doc.GetObjectCount(), 1);
    EXPECT_EQ(doc.GetGeneration(0), 65535);
    EXPECT_TRUE(doc.TestEntryFlags(0, kPDFEntryFree));
    EXPECT_EQ(doc.GetVersion(), HLString("1.4"));
    EXPECT_TRUE(doc.GetRoot().IsNull());
    EXPECT_TRUE(doc.IsReadable());
    EXPECT_NE(doc.GetNameContext(), nullptr);
    EXPECT_EQ(doc.GetClassName(), std::string("HLObject"));
}

TEST(PDFDoc, ObjectsReferencesAndTrailerValues)
{
    PDFDoc doc;
    // Entry 0 exists but is free, while 1 and -3 lie outside the table; reading gives null in all
    // three cases and raises nothing.
    EXPECT_TRUE(doc.GetObject(0).IsNull());
    EXPECT_TRUE(doc.GetObject(1).IsNull());
    EXPECT_TRUE(doc.GetObject(-3).IsNull());
    EXPECT_EQ(doc.GetObjectCount(), 1) << "reading beyond the table does not grow it";

    // The first call makes the information dictionary and the table grows from 1 to 2 entries; the
    // second call finds it and returns the same number.
    const PDFObj info = doc.GetInfo();
    ASSERT_TRUE(info.IsRef());
    EXPECT_EQ(doc.GetObjectCount(), 2);
    EXPECT_EQ(info.Resolve().GetKind(), kPDFDictionary);
    const PDFObj again = doc.GetInfo();
    EXPECT_EQ(again.GetRefObjNum(), info.GetRefObjNum());
    EXPECT_EQ(doc.GetObjectCount(), 2);

    PDFObj text;
    doc.NewString(text, true, HLString("abc"));
    // GetObjectRef looks the number up and gives null for 40, which has no entry. MakeRef builds a
    // reference without that check, so a reference to 40 can be made and RefExists has to tell
    // that it leads nowhere.
    const PDFObj fromTable = doc.GetObjectRef(text.GetRefObjNum());
    const PDFObj made = doc.MakeRef(text.GetRefObjNum(), 0);
    EXPECT_EQ(fromTable.GetRefObjNum(), made.GetRefObjNum());
    EXPECT_EQ(fromTable.GetRefGeneration(), made.GetRefGeneration());
    EXPECT_TRUE(fromTable.Compare(made, 1, 2, nullptr));
    EXPECT_TRUE(doc.GetObjectRef(40).IsNull());

    // The operations of the values on references reach the table.
    EXPECT_EQ(made.Resolve().GetString(), HLString("abc"));
    EXPECT_TRUE(made.RefExists());
    EXPECT_FALSE(doc.MakeRef(40, 0).RefExists());
    // Marking the value marks both its entry and the document. Taking the mark back clears the
    // entry alone, because other objects may still have changed.
    made.SetModified(true);
    EXPECT_TRUE(doc.IsObjectModified(made.GetRefObjNum()));
    EXPECT_TRUE(doc.IsModified());
    made.SetModified(false);
    EXPECT_FALSE(doc.IsObjectModified(made.GetRefObjNum()));
    EXPECT_TRUE(doc.IsModified());

    // A root has to be a reference, so the direct integer 3 is refused. What the reference leads
    // to is not checked here: the string object is accepted just below.
    const HLError notRef = Raised([&] { doc.SetRoot(PDFObj(3)); });
    EXPECT_EQ(notRef.GetCode(), PDFError);
    EXPECT_STREQ(notRef.GetDetail(), "pdfErrInvalidObj");
    doc.SetRoot(made);
    EXPECT_EQ(doc.GetRoot().GetRefObjNum(), made.GetRefObjNum());

    PDFObj real;
    doc.NewReal(real, false, 0.1f);
    // The value is kept in single precision, so it equals 0.1f widened to double and not the
    // double 0.1.
    EXPECT_EQ(real.GetReal(), static_cast<double>(0.1f));
    // A direct value has no table entry but still knows the document that made it.
    EXPECT_EQ(real.GetDoc(false), &doc);
    PDFObj name;
    doc.NewName(name, false, doc.GetName(HLString("OwnName")), true);
    EXPECT_TRUE(name.GetNameFlag());
    // Asking the document for the same text twice gives names that compare equal.
    EXPECT_EQ(name.GetName(), doc.GetName(HLString("OwnName")));
}

TEST(PDFDoc, NewStreamAddsALengthOnlyWhenThereIsNone)
{
    PDFDoc doc;
    HLObjectPtr<HLBuffer> data(new HLBuffer("hello", 5), true);
    PDFObj stream;
    // A null value is passed for the dictionary, so the stream gets one of its own, and that is
    // where the Length is added.
    doc.NewStream(stream, true, data.GetPtr(), false, 0, false, PDFObj(), false, PDFObj(), -1, false);
    ASSERT_TRUE(stream.IsRef());
    // The Length is held directly: no object is made that a saved file would carry unreferenced.
    EXPECT_EQ(doc.GetObjectCount(), 2) << "the stream alone";
    const PDFObj length = stream.GetStreamDict().Get(Name(kPDFName_Length));
    // The added Length is the placeholder -1 and not 5, the size of the data.
    EXPECT_TRUE(length.IsInt(-1));
    const PDFStream* body = static_cast<const PDFStream*>(stream.Resolve().GetBody(true));
    EXPECT_TRUE(body->IsMadeInMemory());
    HLObjectPtr<HLStream> read(stream.GetStreamData(1, 0), true);
    // The array is larger than the data, so the read comes up short and got, here 5, tells how
    // many bytes count.
    char bytes[8] = {};
    uint32_t got = 0;
    read->Read(bytes, sizeof bytes, &got);
    EXPECT_EQ(std::string(bytes, got), "hello");

    PDFObj dict;
    doc.NewDict(dict, false, 1);
    dict.Set(Name(kPDFName_Length), PDFObj(3));
    PDFObj withLength;
    doc.NewStream(withLength, false, data.GetPtr(), false, 1, true, dict, false, PDFObj(), -1, false);
    // Still 2: both this stream and its dictionary are direct.
    EXPECT_EQ(doc.GetObjectCount(), 2);
    EXPECT_TRUE(withLength.GetStreamDict().Get(Name(kPDFName_Length)).IsInt(3));
    // This stream was made with 1 and true as its fifth and sixth arguments and does not count as
    // made in memory; the one above, made with 0 and false, does.
    EXPECT_FALSE(static_cast<const PDFStream*>(withLength.GetBody(true))->IsMadeInMemory());
    EXPECT_EQ(withLength.GetDoc(false), &doc);
}

TEST(PDFDoc, ObjectsAreReadFromTheSourceWhenFirstAskedFor)
{
    PDFDoc doc;
    // Object 1 takes 8 + 6 + 7 bytes, so "2 0 obj" starts at offset 21.
    const std::string file = "1 0 obj\n(one)\nendobj\n2 0 obj\n<</A 1 0 R>>\nendobj\n";
    HLObjectPtr<HLBuffer> source(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true);
    doc.SetSource(source.GetPtr(), false);
    // Object 3 is given the offset of object 2 on purpose, so the number found in the file does
    // not match the entry.
    for (int32_t n : {1, 2, 3}) {
        // Setting flags on a number beyond the table makes the entry. The modified mark is set as
        // well, to show that loading clears it.
        doc.SetEntryFlags(n, kPDFEntryDefined | kPDFEntryInFile | kPDFEntryModified);
        doc.SetOffset(n, n == 1 ? 0 : static_cast<int64_t>(file.find("2 0 obj")));
    }
    PDFObj two = doc.GetObject(2);
    ASSERT_EQ(two.GetKind(), kPDFDictionary);
    EXPECT_TRUE(doc.TestEntryFlags(2, kPDFEntryInMemory));
    EXPECT_FALSE(doc.IsObjectModified(2));
    // The entry A is the reference 1 0 R; resolving it is what loads object 1.
    EXPECT_EQ(two.Get(doc.GetName(HLString("A"))).Resolve().GetString(), HLString("one"));
    // The value is kept: changing it changes the document's object.
    two.Set(Name(kPDFName_B), PDFObj(7));
    EXPECT_TRUE(doc.GetObject(2).Get(Name(kPDFName_B)).IsInt(7));
    EXPECT_TRUE(doc.GetObject(3).IsNull()) << "its offset holds object 2";
    // A bad place in the file raises and leaves the entry as it was.
    doc.SetEntryFlags(4, kPDFEntryDefined | kPDFEntryInFile);
    // Offset 3 is the blank before "obj" in "1 0 obj", so no object number can be read there.
    doc.SetOffset(4, 3);
    EXPECT_EQ(Raised([&] { doc.GetObject(4); }).GetCode(), PDFError);
    EXPECT_FALSE(doc.TestEntryFlags(4, kPDFEntryInMemory));

    // Object 1 is already in memory by now, yet the free flag decides and it reads as null.
    doc.SetEntryFlags(1, kPDFEntryFree);
    EXPECT_TRUE(doc.GetObject(1).IsNull()) << "a free entry is null";
    // Marked so that Close has something to clear. Close empties the table and lets go of the
    // source, but keeps the version.
    doc.SetModified(2, true);
    doc.SetVersion(HLString("1.7"));
    doc.Close();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetVersion(), HLString("1.7"));
    EXPECT_TRUE(doc.GetObjectRef(2).IsNull());
    EXPECT_EQ(doc.GetSource(), nullptr);
    EXPECT_EQ(doc.GetObjectCount(), 1);
    // The document held a reference of its own to the source; after Close just the one of this
    // test's pointer is left.
    EXPECT_EQ(source->GetRefCount(), 1);
}

TEST(PDFDoc, TableOperations)
{
    PDFDoc doc;
    PDFObj a;
    PDFObj b;
    PDFObj c;
    doc.NewInt(a, true, 1);
    doc.NewInt(b, true, 2);
    doc.NewInt(c, true, 3);
    // The root is the object about to be deleted, to show that deleting it also resets the catalog
    // number to 0.
    doc.SetRoot(b);
    // Deleting keeps the entry: it turns free and modified, loses its value, and its generation
    // goes from 0 to 1, so an old reference 2 0 no longer fits the number's next use.
    doc.DeleteObject(b);
    EXPECT_TRUE(doc.TestEntryFlags(2, kPDFEntryFree));
    EXPECT_TRUE(doc.TestEntryFlags(2, kPDFEntryModified));
    EXPECT_TRUE(doc.TestEntryFlags(2, kPDFEntryDefined));
    EXPECT_FALSE(doc.TestEntryFlags(2, kPDFEntryInMemory));
    EXPECT_EQ(doc.GetGeneration(2), 1);
    EXPECT_EQ(doc.GetCatalogNumber(), 0);
    EXPECT_FALSE(doc.IsModified()) << "deleting leaves the document's mark alone";
    doc.DeleteObject(PDFObj(2));
    EXPECT_EQ(doc.GetGeneration(2), 1) << "a value that is no reference deletes nothing";
    doc.DeleteObject(c);

    // With false the free number 2 is handed out again; with true a new one is made at the end,
    // which is 4 after entries 0 to 3. Allocating does not clear the free flag, so 2 still appears
    // in the chain below.
    EXPECT_EQ(doc.AllocateObjectNumber(false), 2);
    EXPECT_EQ(doc.GetGeneration(2), 1);
    EXPECT_EQ(doc.AllocateObjectNumber(true), 4);
    EXPECT_EQ(doc.GetObjectCount(), 5);
    // The table grows to 8 entries; 5 and 6 come into being without the free flag.
    doc.SetEntryFlags(7, kPDFEntryFree);
    doc.LinkFreeEntries();
    // The offset of a free entry holds the number of the next free one: 0 to 2, 2 to 3, 3 to 7,
    // and 65535 ends the chain.
    EXPECT_EQ(doc.GetOffset(0), 2);
    EXPECT_EQ(doc.GetOffset(2), 3);
    EXPECT_EQ(doc.GetOffset(3), 7);
    EXPECT_EQ(doc.GetOffset(7), 65535);

    // AddObject makes the entry defined and in memory, not modified; free entries are not reused.
    const PDFObj added = doc.AddObject(PDFObj(9), 3, 2);
    EXPECT_EQ(added.GetRefGeneration(), 2);
    EXPECT_FALSE(doc.TestEntryFlags(3, kPDFEntryFree));
    // This mark was left by the deletion of c; AddObject does not take it away.
    EXPECT_TRUE(doc.TestEntryFlags(3, kPDFEntryModified));
    // Number 0 asks for a new entry; the table ran from 0 to 7, so it becomes 8.
    EXPECT_EQ(doc.AddObject(PDFObj(10), 0, 0).GetRefObjNum(), 8);
    doc.SetObject(PDFObj(11), 3);
    EXPECT_TRUE(doc.GetObject(3).IsInt(11));

    EXPECT_TRUE(doc.IsAvailable(1));
    EXPECT_FALSE(doc.IsAvailable(20));
    doc.ClearEntryFlags(5000, kPDFEntryModified);
    EXPECT_EQ(doc.GetObjectCount(), 9) << "clearing beyond the table does not grow it";
    // A number above the limit is refused before the table grows, so the count stays at 9.
    const HLError huge = Raised([&] { doc.SetEntryFlags(PDFDoc::kMaxObjectNumber + 1, kPDFEntryMarked); });
    EXPECT_EQ(huge.GetCode(), PDFError);
    EXPECT_EQ(doc.GetObjectCount(), 9);

    // Ten digits and the closing zero, the width of an offset in a cross-reference table.
    char digits[11];
    PDFFormatOffset(1234, digits);
    EXPECT_STREQ(digits, "0000001234");
    // Eleven digits do not fit: the leading 9 is dropped and the last ten are kept.
    PDFFormatOffset(98765432101LL, digits);
    EXPECT_STREQ(digits, "8765432101");
    HLBuffer tabs;
    PDFWriteTabs(&tabs, 20);
    EXPECT_EQ(tabs.GetSize(), 20u);
}

TEST(PDFDoc, TableHoldsOnlyTheEntriesWritten)
{
    // A million entries grown at once, four written: the table holds their blocks only.
    PDFDoc doc;
    const int64_t peak = HLHeapPeakDuring([&] {
        doc.GrowTable(1000000, kPDFEntryFree);
        for (int32_t n : {1, 500000, 999999, 999998})
            doc.AddObject(PDFObj(n), n, 0);
        // These calls run over the whole table and are measured too, since touching an entry that
        // was never written must not make room for it.
        doc.LinkFreeEntries();
        doc.ClearEntryFlagsOnAll(kPDFEntryModified);
        for (int32_t n = 1; n < doc.GetObjectCount(); n += 999)
            doc.GetObject(n);
    });
    // The limit is 1 MiB for a million entries, about one byte each, which a table storing every
    // entry separately could not meet.
    EXPECT_LT(peak, int64_t(1) << 20);
    const struct
    {
        int32_t number;
        uint32_t flags;
    } entries[] = {
        {2, kPDFEntryFree},
        {499999, kPDFEntryFree},
        {500000, kPDFEntryDefined | kPDFEntryInMemory},
        {999997, kPDFEntryFree},
        {999999, kPDFEntryDefined | kPDFEntryInMemory},
    };
    // Written entries are checked beside unwritten neighbours such as 499999 and 500000. The flags
    // are compared whole, so a leftover modified mark would show.
    for (const auto& e : entries)
        EXPECT_EQ(doc.GetEntry(e.number).flags, e.flags) << e.number;
    EXPECT_TRUE(doc.GetObject(500000).IsInt(500000));
    EXPECT_TRUE(doc.GetObject(500001).IsNull());

    // Entries dropped and grown again are new ones, whatever they read as before.
    doc.SetObjectCount(3);
    doc.GrowTable(600000, 0);
    EXPECT_EQ(doc.GetObjectCount(), 600000);
    EXPECT_EQ(doc.GetEntry(2).flags, kPDFEntryFree);
    for (int32_t n : {3, 300, 500000})
        EXPECT_EQ(doc.GetEntry(n).flags, 0u) << n;
    EXPECT_TRUE(doc.GetObject(500000).IsNull());
    doc.GrowTable(10, kPDFEntryFree);
    EXPECT_EQ(doc.GetObjectCount(), 600000) << "growing never shrinks";
    // The argument is a count, so this would make kMaxObjectNumber + 1 the highest number, one too
    // many.
    EXPECT_EQ(Raised([&] { doc.GrowTable(PDFDoc::kMaxObjectNumber + 2, 0); }).GetCode(), PDFError);
}

TEST(PDFDoc, WalkVisitsEveryIndirectObjectOnce)
{
    PDFDocTest::PageTree tree;
    PDFDocTest::Recorder all;
    EXPECT_TRUE(tree.doc.WalkObjects(tree.doc.GetRoot(), all, false));
    for (int32_t n = 1; n <= 5; ++n)
        EXPECT_EQ(PDFDocTest::CountOf(all.seen, "ref " + std::to_string(n)), 1) << n;
    EXPECT_EQ(PDFDocTest::CountOf(all.seen, "array"), 1);
    // Without clearing the visited flags a second walk sees nothing new.
    PDFDocTest::Recorder second;
    // A walk that shows nothing still answers true, because the visitor never stopped it.
    EXPECT_TRUE(tree.doc.WalkObjects(tree.doc.GetRoot(), second, false));
    EXPECT_TRUE(second.seen.empty());

    tree.doc.ClearEntryFlagsOnAll(kPDFEntryVisited);
    PDFDocTest::Recorder stopFirst(1);
    EXPECT_FALSE(tree.doc.WalkObjects(tree.doc.GetRoot(), stopFirst, false));
    EXPECT_EQ(stopFirst.seen.size(), 1u);
    // The stopped walk also left visited flags behind, so they are cleared before the next one.
    tree.doc.ClearEntryFlagsOnAll(kPDFEntryVisited);
    PDFDocTest::Recorder stopThird(3);
    EXPECT_FALSE(tree.doc.WalkObjects(tree.doc.GetRoot(), stopThird, false));
    EXPECT_EQ(stopThird.seen.size(), 3u);

    PDFDocTest::Recorder each;
    // Goes through the table in order of number, not along references, and is not held back by the
    // visited flags of the stopped walk.
    tree.doc.ForEachObject(each);
    EXPECT_EQ(each.seen, (std::vector<std::string>{"ref 1", "ref 2", "ref 3", "ref 4", "ref 5"}));
}

TEST(PDFDoc, SweepFindsWhatNothingReaches)
{
    PDFDocTest::PageTree tree;
    // With false the sweep counts and frees nothing; here the root reaches all five objects.
    EXPECT_EQ(tree.doc.SweepUnused(false), 0);
    // This was the one reference to the image, object 5.
    tree.page2.RemoveKey(Name(kPDFName_XObject));
    // Reached only through the private values, which the sweep does not follow.
    PDFObj hidden;
    tree.doc.NewInt(hidden, true, 5);
    PDFObj values;
    tree.doc.NewArray(values, false, 1);
    values.Append(hidden);
    tree.page1.Set(Name(kPDFName__HL_VALUES), values);
    // The two are the image and the hidden integer; entry 5 is still in use because this was a
    // count only.
    EXPECT_EQ(tree.doc.SweepUnused(false), 2);
    EXPECT_FALSE(tree.doc.TestEntryFlags(5, kPDFEntryFree));

    tree.page1.RemoveKey(Name(kPDFName__HL_VALUES));
    // With the hidden integer deleted by hand, the image is all that is left for the freeing
    // sweep, which treats it as DeleteObject would: free, modified, generation 1.
    tree.doc.DeleteObject(hidden);
    EXPECT_EQ(tree.doc.SweepUnused(true), 1);
    EXPECT_TRUE(tree.doc.TestEntryFlags(5, kPDFEntryFree));
    EXPECT_TRUE(tree.doc.TestEntryFlags(5, kPDFEntryModified));
    EXPECT_EQ(tree.doc.GetGeneration(5), 1);
    EXPECT_EQ(tree.doc.SweepUnused(false), 0);

    // An object stream nothing refers to keeps itself and what its dictionary names.
    PDFObj extends;
    // Named by nothing but the object stream's dictionary, so it survives only if the sweep
    // follows that dictionary.
    tree.doc.NewDict(extends, true, 1);
    PDFObj dict;
    tree.doc.NewDict(dict, false, 3);
    dict.Set(Name(kPDFName_Type), PDFObj(Name(kPDFName_ObjStm)));
    dict.Set(Name(kPDFName_Length), PDFObj(0));
    dict.Set(tree.doc.GetName(HLString("Extends")), extends);
    HLObjectPtr<HLBuffer> empty(new HLBuffer("", 0), true);
    PDFObj objectStream;
    tree.doc.NewStream(objectStream, true, empty.GetPtr(), false, 0, false, dict, false, PDFObj(), -1, true);
    EXPECT_EQ(tree.doc.SweepUnused(false), 0);
}

TEST(PDFDoc, RenumberingClosesTheGaps)
{
    PDFDoc doc;
    // The objects form a ring, 5 to 1 to 3 and back to 5, so references pointing both up and down
    // in number have to be rewritten.
    PDFObj one, two, three, four, five;
    doc.NewDict(one, true, 2);
    doc.NewInt(two, true, 2);
    doc.NewArray(three, true, 2);
    doc.NewInt(four, true, 4);
    doc.NewDict(five, true, 2);
    one.Set(Name(kPDFName_Kids), three);
    three.Append(five);
    three.Append(four);
    // A direct dictionary inside the array: renumbering has to go down into direct values to find
    // its reference.
    PDFObj nested;
    doc.NewDict(nested, false, 1);
    nested.Set(Name(kPDFName_Parent), five);
    three.Append(nested);
    five.Set(Name(kPDFName_Parent), one);
    doc.SetRoot(five);
    // Object 6 only points to 5; object 7 shares its body with 1, which is rewritten once.
    doc.AddObject(five, 0, 0);
    doc.AddObject(one.Resolve(), 0, 0);
    doc.DeleteObject(two);
    doc.DeleteObject(four);

    // Numbers 2 and 4 are free, so 3 becomes 2, 5 becomes 3, 6 becomes 4 and 7 becomes 5; the
    // count drops from 8 to 6.
    EXPECT_EQ(doc.RenumberObjects(), 2);
    EXPECT_EQ(doc.GetObjectCount(), 6);
    EXPECT_EQ(doc.GetObject(4).GetRefObjNum(), 3) << "a value that is itself a reference";
    // Old object 7 shares this dictionary with object 1. Rewriting it twice would look up the new
    // number 2 as if it were the old, freed one.
    EXPECT_EQ(doc.GetObject(5).Get(Name(kPDFName_Kids)).GetRefObjNum(), 2);
    EXPECT_EQ(doc.GetCatalogNumber(), 3);
    const PDFObj kids = doc.GetObject(1).Get(Name(kPDFName_Kids));
    EXPECT_EQ(kids.GetRefObjNum(), 2);
    const PDFObj array = doc.GetObject(2);
    // The array keeps its size: a reference to a freed object turns into null in place, so the
    // later elements do not shift.
    ASSERT_EQ(array.GetArraySize(), 3);
    EXPECT_EQ(array.GetAt(0).GetRefObjNum(), 3);
    EXPECT_EQ(array.GetAt(1).GetKind(), kPDFNull) << "the reference to the freed object";
    EXPECT_EQ(array.GetAt(2).Get(Name(kPDFName_Parent)).GetRefObjNum(), 3);
    EXPECT_EQ(doc.GetObject(3).Get(Name(kPDFName_Parent)).GetRefObjNum(), 1);
    EXPECT_EQ(doc.RenumberObjects(), 0);

    // A document holding an object stream is left as it is.
    PDFDoc packed;
    PDFObj dict;
    packed.NewDict(dict, false, 1);
    dict.Set(Name(kPDFName_Type), PDFObj(Name(kPDFName_ObjStm)));
    HLObjectPtr<HLBuffer> data(new HLBuffer("", 0), true);
    PDFObj gap, objectStream;
    packed.NewInt(gap, true, 1);
    packed.NewStream(objectStream, true, data.GetPtr(), false, 0, false, dict, false, PDFObj(), -1, true);
    // Leaves a gap at number 1, which renumbering would close if the object stream at number 2 did
    // not prevent it.
    packed.DeleteObject(gap);
    const int32_t count = packed.GetObjectCount();
    EXPECT_EQ(packed.RenumberObjects(), 0);
    EXPECT_EQ(packed.GetObjectCount(), count);
    EXPECT_TRUE(packed.GetObjectRef(2).IsRef());
}

TEST(PDFDoc, StreamsWithAnIndirectDictionaryOutliveTheirDocument)
{
    // Gives a direct stream whose dictionary is a reference to the given object. Releasing the
    // last such value also deletes that object from the document.
    const auto streamOver = [](PDFDoc& doc, int32_t number) {
        HLObjectPtr<HLBuffer> data(new HLBuffer("x", 1), true);
        PDFObj stream;
        doc.NewStream(stream, false, data.GetPtr(), false, 0, false, PDFObj(), false, PDFObj(), -1, true);
        stream.SetStreamDict(doc.MakeRef(number, 0));
        return stream;
    };
    {
        PDFDoc doc;
        PDFObj nine;
        for (int32_t i = 0; i < 9; ++i)
            doc.NewInt(nine, true, i);
        ASSERT_EQ(nine.GetRefObjNum(), 9);
        // The returned value is dropped at the end of this statement, and object 9 goes with it.
        streamOver(doc, 9);
        EXPECT_TRUE(doc.TestEntryFlags(9, kPDFEntryFree)) << "the last value took object 9 along";
    }
    // Declared outside the block so that it outlives the document made inside.
    PDFObj survivor;
    {
        HLObjectPtr<PDFDoc> doc(new PDFDoc(), true);
        PDFObj value;
        doc->NewInt(value, true, 1);
        survivor = streamOver(*doc.Get(), 1);
        // Held by the table: released while the table is reset.
        PDFObj held = streamOver(*doc.Get(), 1);
        doc->AddObject(held, 0, 0);
        // Drops the local handle, so the table holds the stream alone and Reset is what releases
        // it, while the entry of object 1 is being emptied too.
        held = PDFObj();
        doc->Reset();
        EXPECT_EQ(doc->GetObjectCount(), 1);
    }
    survivor = PDFObj();  // its document is gone: nothing is touched
    // Nothing is left to compare; the test passes by getting here without a crash.
    SUCCEED();
}
