#include "HLPDF/PDFPageTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLTestSupport.h"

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

}  // namespace PDFPageTreeTest

using namespace PDFPageTreeTest;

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
