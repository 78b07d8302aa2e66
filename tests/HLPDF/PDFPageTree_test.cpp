#include "HLPDF/PDFPageTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFile.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFPageHelpers.h"
#include "HLPDF/PDFPageRange.h"
#include "HLTestSupport.h"
#include "PDFExternalTools.h"

namespace PDFPageTreeTest {

// A document of numbered objects in PDF syntax; object 1 is the catalog when it is added.
struct TreeDoc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    TreeDoc& Add(int32_t number, const std::string& text)
    {
        doc->AddObject(doc->ParseObject(HLString(text.c_str())), number, 0);
        if (number == 1)
            doc->SetRoot(doc->MakeRef(1, 0));
        return *this;
    }
    PDFObj Ref(int32_t number) const { return doc->MakeRef(number, 0); }
    PDFObj Obj(int32_t number) const { return Ref(number).Resolve(); }
};

PDFName Key(const char* text)
{
    return PDFNameIntern(HLString(text), nullptr);
}

int32_t RefNumber(const PDFObj& value)
{
    return value.IsRef() ? value.GetRefObjNum() : -1;
}

std::vector<int32_t> RefNumbers(const HLArray<PDFObj>& list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        out.push_back(RefNumber(list.GetAt(i)));
    return out;
}

std::vector<int32_t> KidNumbers(const TreeDoc& d, int32_t node)
{
    std::vector<int32_t> out;
    const PDFObj kids = d.Obj(node).Get(Key("Kids")).Resolve();
    for (int32_t i = 0; i < kids.GetArraySize(); ++i)
        out.push_back(RefNumber(kids.GetAt(i)));
    return out;
}

int32_t CountOf(const TreeDoc& d, int32_t node)
{
    return d.Obj(node).Get(Key("Count")).GetInt();
}

std::vector<int32_t> PageNumbers(TreeDoc& d)
{
    HLArray<PDFObj> pages;
    PDFGetPages(d.doc.GetPtr(), pages);
    return RefNumbers(pages);
}

// Pages 3, 5, 6 and 7: 3 and 7 directly under the root 2, 5 and 6 under the Pages node 4.
void FourPages(TreeDoc& d, const std::string& catalogExtra = "")
{
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>")
        .Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 7 0 R] /Count 4 >>")
        .Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>")
        .Add(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>")
        .Add(5, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 100 100] >>")
        .Add(6, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 100 100] >>")
        .Add(7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
}

}  // namespace PDFPageTreeTest

using namespace PDFPageTreeTest;
using namespace PDFExternalTools;

TEST(PDFPageTree, InheritedLookupsFollowTheParentChain)
{
    // Page 4 under 3 under 2; a null entry counts as absent for these lookups.
    TreeDoc d;
    d.Add(2, "<< /Type /Pages /Rotate 90 /MediaBox [0 0 10 10] >>")
        .Add(3, "<< /Type /Pages /Parent 2 0 R /Rotate null /CropBox 9 0 R >>")
        .Add(4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 5 5] >>")
        .Add(9, "[1 1 2 2]");
    struct Case
    {
        const char* key;
        int32_t holder;  // object number of the node, 0 for none
    } cases[] = {{"Rotate", 2}, {"MediaBox", 4}, {"CropBox", 3}, {"Resources", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const PDFObj node = PDFFindInheritingNode(d.Ref(4), Key(c.key));
        const PDFObj value = PDFGetInheritedValue(d.Ref(4), Key(c.key));
        if (c.holder == 0) {
            EXPECT_TRUE(node.IsNull());
            EXPECT_TRUE(value.IsNull());
            continue;
        }
        EXPECT_EQ(RefNumber(node), c.holder);
        EXPECT_TRUE(value.IsEqual(d.Obj(c.holder).Get(Key(c.key))));
    }
    EXPECT_EQ(PDFGetInheritedValue(d.Ref(4), Key("Rotate")).GetInt(), 90);
    // The value comes as stored: a reference stays one.
    EXPECT_EQ(RefNumber(PDFGetInheritedValue(d.Ref(4), Key("CropBox"))), 9);
    // A direct node is its own holder.
    const PDFObj page = d.Obj(4);
    EXPECT_TRUE(PDFFindInheritingNode(page, Key("MediaBox")).IsEqual(page));
}

TEST(PDFPageTree, InheritedLookupsEndOnLoopingAndBrokenChains)
{
    TreeDoc loop;
    loop.Add(1, "<< /Parent 2 0 R >>").Add(2, "<< /Parent 3 0 R >>").Add(3, "<< /Parent 1 0 R >>");
    EXPECT_TRUE(PDFFindInheritingNode(loop.Ref(1), Key("Rotate")).IsNull());
    EXPECT_TRUE(PDFGetInheritedValue(loop.Ref(2), Key("Rotate")).IsNull());
    // A node that points at itself.
    TreeDoc self;
    self.Add(1, "<< /Parent 1 0 R >>");
    EXPECT_TRUE(PDFGetInheritedValue(self.Ref(1), Key("Rotate")).IsNull());
    // A Parent that is missing or no dictionary ends the chain.
    TreeDoc broken;
    broken.Add(1, "<< /Parent 7 0 R >>").Add(2, "<< /Parent 3 0 R >>").Add(3, "42");
    EXPECT_TRUE(PDFGetInheritedValue(broken.Ref(1), Key("Rotate")).IsNull());
    EXPECT_TRUE(PDFFindInheritingNode(broken.Ref(2), Key("Rotate")).IsNull());
}

TEST(PDFPageTree, LongParentChainsAreWalkedToTheirRoot)
{
    // Every object but the top one is a node of the chain, so the bound must not cut it short.
    const int32_t n = 3000;
    TreeDoc d;
    d.Add(n, "<< /Rotate 180 >>");
    for (int32_t i = n - 1; i >= 1; --i)
        d.Add(i, "<< /Parent " + std::to_string(i + 1) + " 0 R >>");
    EXPECT_EQ(RefNumber(PDFFindInheritingNode(d.Ref(1), Key("Rotate"))), n);
    EXPECT_EQ(PDFGetInheritedValue(d.Ref(1), Key("Rotate")).GetInt(), 180);
    // A direct page in front of the chain takes one step more.
    const PDFObj direct = d.doc->ParseObject(HLString("<< /Parent 1 0 R >>"));
    EXPECT_EQ(PDFGetInheritedValue(direct, Key("Rotate")).GetInt(), 180);
}

TEST(PDFPageTree, PagesComeInDepthFirstKidsOrder)
{
    // 8 is a template holding a page and 9 has no type: neither is collected nor entered, but the
    // recount takes each as one page.
    TreeDoc d;
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 8 0 R 9 0 R 11 0 R] /Count 1 >>")
        .Add(3, "<< /Type /Page /Parent 2 0 R >>")
        .Add(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] >>")
        .Add(5, "<< /Type /Page /Parent 4 0 R >>")
        .Add(6, "<< /Type /Pages /Parent 4 0 R /Kids [7 0 R] >>")
        .Add(7, "<< /Type /Page /Parent 6 0 R >>")
        .Add(8, "<< /Type /Template /Kids [10 0 R] >>")
        .Add(9, "<< /Kids [10 0 R] >>")
        .Add(10, "<< /Type /Page >>")
        .Add(11, "<< /Type /Page /Parent 2 0 R >>");
    EXPECT_EQ(PageNumbers(d), (std::vector<int32_t>{3, 5, 7, 11}));
    // The list is appended to.
    HLArray<PDFObj> pages;
    PDFCollectPages(d.Ref(4), pages);
    PDFCollectPages(d.Ref(6), pages);
    EXPECT_EQ(RefNumbers(pages), (std::vector<int32_t>{5, 7, 7}));
    // A node without Kids gives nothing.
    PDFCollectPages(d.Ref(3), pages);
    EXPECT_EQ(pages.GetCount(), 3);

    EXPECT_EQ(PDFRecountPageTree(d.Ref(2)), 6);
    EXPECT_EQ(CountOf(d, 2), 6);
    EXPECT_EQ(CountOf(d, 4), 2);
    EXPECT_EQ(CountOf(d, 6), 1);
    EXPECT_EQ(Raised([&] { PDFGetPages(nullptr, pages); }).GetCode(), ArgErr);
    // A Pages node without a Kids array cannot be counted.
    TreeDoc bad;
    bad.Add(2, "<< /Type /Pages /Kids [3 0 R] >>").Add(3, "<< /Type /Pages >>");
    EXPECT_EQ(Raised([&] { PDFRecountPageTree(bad.Ref(2)); }).GetCode(), PDFError);
}

TEST(PDFPageTree, KidsCyclesEnd)
{
    // 4 lists the root again and itself; 3 is listed twice.
    TreeDoc d;
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Add(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] >>")
        .Add(3, "<< /Type /Page /Parent 2 0 R >>")
        .Add(4, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 2 0 R 4 0 R 3 0 R] >>")
        .Add(5, "<< /Type /Page /Parent 4 0 R >>");
    EXPECT_EQ(PageNumbers(d), (std::vector<int32_t>{3, 5}));
    // A Pages node met again counts nothing and stays where it is.
    EXPECT_EQ(PDFRecountPageTree(d.Ref(2)), 3);
    EXPECT_EQ(KidNumbers(d, 4), (std::vector<int32_t>{5, 2, 4, 3}));
}

TEST(PDFPageTree, DeepTreesNeedNoCallStack)
{
    // A chain of 100,000 Pages nodes above one page.
    const int32_t depth = 100000;
    TreeDoc d;
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (int32_t i = 2; i < depth + 2; ++i)
        d.Add(i, "<< /Type /Pages /Kids [" + std::to_string(i + 1) + " 0 R] >>");
    d.Add(depth + 2, "<< /Type /Page /Parent " + std::to_string(depth + 1) + " 0 R /Rotate 0 >>");
    EXPECT_EQ(PageNumbers(d), (std::vector<int32_t>{depth + 2}));
    EXPECT_EQ(PDFRecountPageTree(d.Ref(2)), 1);
    EXPECT_EQ(CountOf(d, 2), 1);
    int32_t deleted = -1;
    PDFDeletePages(d.doc.GetPtr(), PDFPageRange(HLString("1"), PDFPageRange::kDeleteInside), &deleted);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(KidNumbers(d, 2).empty());
}

TEST(PDFPageTree, DeletingPagesKeepsTheTreeConsistent)
{
    struct Case
    {
        const char* range;
        int32_t mode;
        std::vector<int32_t> left;      // pages left, in order
        std::vector<int32_t> rootKids;  // the root's Kids afterwards
        int32_t deleted;
    } cases[] = {
        // Every page of the intermediate node 4: it goes, and the root counts 2.
        {"2-3", PDFPageRange::kDeleteInside, {3, 7}, {3, 7}, 2},
        // Everything but page 2: n - 1 pages.
        {"2", PDFPageRange::kDeleteOutside, {5}, {4}, 3},
        {"1, last", PDFPageRange::kDeleteInside, {5, 6}, {4}, 2},
        // Modes that only choose pages to process delete nothing.
        {"1-4", PDFPageRange::kProcessInside, {3, 5, 6, 7}, {3, 4, 7}, 0},
        {"1-4", PDFPageRange::kAllPages, {3, 5, 6, 7}, {3, 4, 7}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " mode " + std::to_string(c.mode));
        TreeDoc d;
        FourPages(d);
        int32_t deleted = -1;
        PDFDeletePages(d.doc.GetPtr(), PDFPageRange(HLString(c.range), c.mode), &deleted);
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(PageNumbers(d), c.left);
        EXPECT_EQ(KidNumbers(d, 2), c.rootKids);
        EXPECT_EQ(CountOf(d, 2), static_cast<int32_t>(c.left.size()));
    }
    // Deeper: emptying 12 removes it from 11, which empties too, and the root counts what is left.
    TreeDoc deep;
    deep.Add(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Add(2, "<< /Type /Pages /Kids [3 0 R 11 0 R] >>")
        .Add(3, "<< /Type /Page /Parent 2 0 R >>")
        .Add(11, "<< /Type /Pages /Parent 2 0 R /Kids [12 0 R] >>")
        .Add(12, "<< /Type /Pages /Parent 11 0 R /Kids [13 0 R 14 0 R] >>")
        .Add(13, "<< /Type /Page /Parent 12 0 R >>")
        .Add(14, "<< /Type /Page /Parent 12 0 R >>");
    PDFDeletePages(deep.doc.GetPtr(), PDFPageRange(HLString("1"), PDFPageRange::kDeleteOutside), nullptr);
    EXPECT_EQ(KidNumbers(deep, 2), (std::vector<int32_t>{3}));
    EXPECT_EQ(CountOf(deep, 2), 1);

    EXPECT_EQ(Raised([] { PDFDeletePages(nullptr, PDFPageRange(), nullptr); }).GetCode(), ArgErr);
    TreeDoc d;
    FourPages(d);
    EXPECT_EQ(Raised([&] { PDFDeletePages(d.doc.GetPtr(), PDFPageRange(HLString("1"), 7), nullptr); }).GetCode(),
              ArgErr);
}

TEST(PDFPageTree, OnlyPagesRemovedFromAKidsArrayCount)
{
    // Page 6 names the root as its parent, which does not list it: it cannot be removed.
    TreeDoc d;
    FourPages(d);
    d.Add(6, "<< /Type /Page /Parent 2 0 R >>");
    int32_t deleted = -1;
    PDFDeletePages(d.doc.GetPtr(), PDFPageRange(HLString("2-3"), PDFPageRange::kDeleteInside), &deleted);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(PageNumbers(d), (std::vector<int32_t>{3, 6, 7}));
    EXPECT_EQ(CountOf(d, 4), 1);
}

TEST(PDFPageTree, OpenActionsOfDeletedPagesGo)
{
    struct Case
    {
        const char* openAction;
        bool kept;
    } cases[] = {
        {"<< /S /GoTo /D [5 0 R /Fit] >>", false},
        {"10 0 R", false},
        {"<< /S /GoTo /D [3 0 R /Fit] >>", true},
        {"<< /S /GoTo /D [] >>", true},
        {"[5 0 R /Fit]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openAction);
        TreeDoc d;
        FourPages(d, std::string("/OpenAction ") + c.openAction);
        d.Add(10, "<< /S /GoTo /D 11 0 R >>").Add(11, "[6 0 R /XYZ 0 0 0]");
        PDFDeletePages(d.doc.GetPtr(), PDFPageRange(HLString("2-3"), PDFPageRange::kDeleteInside), nullptr);
        EXPECT_EQ(d.Obj(1).HasKey(d.doc->GetName(HLString("OpenAction"))), c.kept);
    }
}

TEST(PDFPageTree, SavedAfterDeletingPagesTheFilePassesChecks)
{
    if (!HasTool("qpdf") || !HasTool("pdfinfo"))
        GTEST_SKIP() << "qpdf and pdfinfo are needed";
    TreeDoc d;
    FourPages(d, "/OpenAction << /S /GoTo /D [5 0 R /Fit] >>");
    int32_t deleted = 0;
    PDFDeletePages(d.doc.GetPtr(), PDFPageRange(HLString("2-3"), PDFPageRange::kDeleteInside), &deleted);
    ASSERT_EQ(deleted, 2);
    const std::string path =
        testing::TempDir() + "PDFPageTree_" + std::to_string(HLPlatform::ProcessId()) + "_deleted.pdf";
    d.doc->SaveFile(HLFileSpec(path.c_str()), 0, false);
    bool ok = false;
    const std::string check = RunTool("qpdf --check '" + path + "'", ok);
    EXPECT_TRUE(ok) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    const std::string info = RunTool("pdfinfo '" + path + "'", ok);
    EXPECT_TRUE(ok) << info;
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    std::remove(path.c_str());
}

TEST(PDFPageTree, ResourcesAndTheirCategories)
{
    TreeDoc d;
    d.Add(2, "<< /Type /Pages /Resources << /Font << /F1 9 0 R >> >> >>")
        .Add(3, "<< /Type /Pages /Parent 2 0 R /Resources 7 >>")
        .Add(4, "<< /Type /Page /Parent 3 0 R >>")
        .Add(5, "<< /Type /Page /Resources 6 0 R >>")
        .Add(6, "<< /ColorSpace << /CS0 /DeviceRGB >> >>")
        .Add(8, "<< /Type /Page /Parent 8 0 R /Resources 5 >>");
    // A Resources value that is no dictionary is passed over; the chain's last one is the answer.
    EXPECT_TRUE(PDFGetInheritedResources(d.Ref(4)).IsEqual(d.Obj(2).Get(Key("Resources"))));
    EXPECT_EQ(RefNumber(PDFGetInheritedResources(d.Ref(5))), 6);
    EXPECT_EQ(PDFGetInheritedResources(d.Ref(8)).GetInt(), 5);

    // An inherited category is found; a missing one is made where the resources are.
    const PDFObj fonts = PDFGetResourceCategory(d.Ref(4), Key("Font"), false);
    EXPECT_EQ(fonts.Resolve().GetDictSize(), 1);
    EXPECT_TRUE(PDFGetResourceCategory(d.Ref(4), Key("XObject"), false).IsNull());
    const PDFObj forms = PDFGetResourceCategory(d.Ref(4), Key("XObject"), true);
    EXPECT_EQ(forms.GetKind(), kPDFDictionary);
    EXPECT_TRUE(d.Obj(2).Get(Key("Resources")).Get(Key("XObject")).IsEqual(forms));
    EXPECT_FALSE(d.Obj(4).HasKey(Key("Resources")));
    EXPECT_EQ(RefNumber(PDFGetResourceCategory(d.Ref(5), Key("ColorSpace"), true)), -1);
    EXPECT_EQ(PDFGetResourceCategory(d.Ref(5), Key("ColorSpace"), true).Get(Key("CS0")).GetName(), Key("DeviceRGB"));

    // A page without resources anywhere gets its own, with the empty category.
    TreeDoc bare;
    bare.Add(2, "<< /Type /Pages >>").Add(3, "<< /Type /Page /Parent 2 0 R >>");
    EXPECT_TRUE(PDFGetResourceCategory(bare.Ref(3), Key("ColorSpace"), false).IsNull());
    EXPECT_FALSE(bare.Obj(3).HasKey(Key("Resources")));
    const PDFObj spaces = PDFGetResourceCategory(bare.Ref(3), Key("ColorSpace"), true);
    EXPECT_EQ(spaces.GetKind(), kPDFDictionary);
    EXPECT_EQ(spaces.GetDictSize(), 0);
    const PDFObj own = bare.Obj(3).Get(Key("Resources"));
    EXPECT_EQ(own.GetKind(), kPDFDictionary);
    EXPECT_TRUE(own.Get(Key("ColorSpace")).IsEqual(spaces));
    EXPECT_FALSE(bare.Obj(2).HasKey(Key("Resources")));
}

TEST(PDFPageTree, InheritedEntriesCountNullValues)
{
    // 3 holds Rotate, but as a reference to no object: a null value.
    TreeDoc d;
    d.Add(2, "<< /Rotate 90 /CropBox [0 0 1 1] >>")
        .Add(3, "<< /Parent 2 0 R /Rotate 99 0 R >>")
        .Add(4, "<< /Parent 4 0 R >>");
    EXPECT_EQ(RefNumber(PDFGetInheritedEntry(d.Ref(3), Key("Rotate"))), 99);
    EXPECT_TRUE(PDFGetInheritedEntry(d.Ref(3), Key("Rotate")).IsNull());
    EXPECT_EQ(PDFGetInheritedValue(d.Ref(3), Key("Rotate")).GetInt(), 90);
    EXPECT_EQ(PDFGetInheritedEntry(d.Ref(3), Key("CropBox")).Resolve().GetArraySize(), 4);
    EXPECT_TRUE(PDFGetInheritedEntry(d.Ref(4), Key("Rotate")).IsNull());
    const PDFObj detached = PDFObj::MakeDict(0);
    EXPECT_EQ(Raised([&] { PDFGetInheritedEntry(detached, Key("Rotate")); }).GetCode(), ArgErr);
}

TEST(PDFPageTree, RequiredEntriesNameWhatIsWrong)
{
    TreeDoc d;
    d.Add(2, "<< /Size 3.0 /Count 4 /Index 9 0 R /W 10 0 R >>").Add(9, "[0 3]");
    struct Case
    {
        const char* key;
        int32_t kind;
        const char* message;  // null when the entry is accepted
    } cases[] = {
        {"Size", kPDFInteger, "Entry \"Size\" has type real - expected: int"},
        {"Prev", kPDFInteger, "Entry \"Prev\" not found or null - expected: int"},
        {"W", kPDFArray, "Entry \"W\" not found or null - expected: array"},
        {"Count", kPDFArray, "Entry \"Count\" has type int - expected: array"},
        {"Count", kPDFInteger, nullptr},
        {"Index", kPDFArray, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (!c.message) {
            EXPECT_TRUE(PDFGetRequiredEntry(d.Obj(2), Key(c.key), c.kind).IsEqual(d.Obj(2).Get(Key(c.key))));
            continue;
        }
        const HLError error = Raised([&] { PDFGetRequiredEntry(d.Obj(2), Key(c.key), c.kind); });
        EXPECT_EQ(error.GetCode(), PDFError);
        EXPECT_STREQ(error.GetDetail(), c.message);
    }
    // A reference stays one.
    EXPECT_EQ(RefNumber(PDFGetRequiredEntry(d.Obj(2), Key("Index"), kPDFArray)), 9);
}
