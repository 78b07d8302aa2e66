/*
 * Checks how PDFOptionalContent turns keys and layer names into optional content groups, and how
 * it writes them to the catalog. GetMembership creates or finds a membership for a key, and
 * WriteProperties then stores the groups together with the order in which a viewer's panel shows
 * them. The Layers fixture supplies a one-page document and reads the written names back, so the
 * tests can compare creation order with panel order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFLayers.h"
#include "HLPDF/PDFNameCache.h"
#include "HLTestSupport.h"
#include "PDFPageToolsFixture.h"

namespace PDFLayersTest {

using PDFPageToolsTest::Text;

struct Layers
{
    // The document comes before the content that points at it, so it is destroyed after it. A
    // copied Layers would still point at the document of the original.
    PDFDoc doc;
    PDFOptionalContent content;

    Layers()
    {
        PDFPageToolsTest::OpenObjects(doc, {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
        content.document = &doc;
    }

    // Looked up in the catalog on each call, so it gives the current entry after properties have
    // been written again.
    PDFObj Properties() { return doc.GetRoot().Get(PDFCachedName(kPDFCached_OCProperties)); }

    // The layer names of an array of groups, in its order.
    std::vector<std::string> Names(const PDFObj& groups)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < groups.GetArraySize(); ++i)
            names.push_back(groups.GetAt(i).Resolve().Get(PDFPredefinedName(kPDFName_Name)).GetString().GetCString());
        return names;
    }
    std::vector<std::string> Groups() { return Names(Properties().Get(PDFCachedName(kPDFCached_OCGs))); }
    std::vector<std::string> Order()
    {
        return Names(Properties().Get(PDFPredefinedName(kPDFName_D)).Get(PDFCachedName(kPDFCached_Order)));
    }
};

TEST(PDFLayers, MembershipIsAnIndirectOCMDOfOneGroup)
{
    Layers layers;
    const PDFObj membership = layers.content.GetMembership(1, "Text");
    ASSERT_TRUE(membership.IsRef());
    const PDFObj group = membership.Get(PDFCachedName(kPDFCached_OCGs));
    ASSERT_TRUE(group.IsRef()) << "the group itself, not an array";
    // The number of the group is taken from the reference, so the check doesn't depend on how many
    // objects the document already has.
    EXPECT_EQ(Text(layers.doc, membership), "<</OCGs " + std::to_string(group.GetRefObjNum()) + " 0 R/Type/OCMD>>");
    EXPECT_EQ(Text(layers.doc, group), "<</Name(Text)/Type/OCG>>");

    // A key met before gives its membership back, whatever name comes with it.
    EXPECT_TRUE(layers.content.GetMembership(1, "Other").IsSameEntry(membership));
    // The key alone identifies a membership; an equal name under another key makes a new one.
    EXPECT_FALSE(layers.content.GetMembership(2, "Text").IsSameEntry(membership));
}

TEST(PDFLayers, PanelOrder)
{
    struct Case
    {
        std::vector<std::string> made;
        std::vector<std::string> order;
    };
    // The first two cases show the rule: names such as Image, Vector, Shading and Text have fixed
    // places, free names like Zeta and Alpha follow in creation order, then come the Image[...]
    // layers and finally the Form[...] ones.
    const Case cases[] = {
        {{"Text", "Image[Im1]", "Vector", "Form[Fm0]", "Background"},
         {"Vector", "Text", "Background", "Image[Im1]", "Form[Fm0]"}},
        {{"Form[A]", "Inline image", "Shading", "Zeta", "Image", "Image[B]", "Alpha"},
         {"Image", "Shading", "Inline image", "Zeta", "Alpha", "Image[B]", "Form[A]"}},
        // A name holding both markers counts as an image layer.
        {{"Form[Image[x]]", "Form[y]"}, {"Form[Image[x]]", "Form[y]"}},
        {{"Form[y]", "Form[Image[x]]"}, {"Form[Image[x]]", "Form[y]"}},
    };
    for (const Case& c : cases) {
        Layers layers;
        // Distinct keys make a group for every name, so the group list can be compared with the
        // made names directly.
        for (size_t i = 0; i < c.made.size(); ++i)
            layers.content.GetMembership(i + 1, c.made[i].c_str());
        layers.content.WriteProperties();
        EXPECT_EQ(layers.Groups(), c.made);
        EXPECT_EQ(layers.Order(), c.order) << c.made[0];
    }
}

TEST(PDFLayers, EqualNamesShowOnlyTheLaterGroupInOrder)
{
    Layers layers;
    layers.content.GetMembership(10, "Ink");
    layers.content.GetMembership(20, "Paper");
    const PDFObj later = layers.content.GetMembership(30, "Ink");
    layers.content.WriteProperties();
    // All three groups stay registered, although the order shows just two: the group of key 30
    // takes the place that key 10 had opened, ahead of Paper.
    EXPECT_EQ(layers.Groups(), (std::vector<std::string>{"Ink", "Paper", "Ink"}));
    const PDFObj order = layers.Properties().Get(PDFPredefinedName(kPDFName_D)).Get(PDFCachedName(kPDFCached_Order));
    ASSERT_EQ(order.GetArraySize(), 2);
    EXPECT_TRUE(order.GetAt(0).IsSameEntry(later.Get(PDFCachedName(kPDFCached_OCGs))));
    // The name keeps the place of its first group.
    EXPECT_EQ(layers.Names(order), (std::vector<std::string>{"Ink", "Paper"}));
}

TEST(PDFLayers, WritingWithoutMembershipsLeavesTheCatalogAloneAndWritingAgainReplaces)
{
    Layers layers;
    layers.content.WriteProperties();
    // With no membership there is nothing to describe, so the key must not appear at all, not even
    // with an empty dictionary.
    EXPECT_FALSE(layers.doc.GetRoot().HasKey(PDFCachedName(kPDFCached_OCProperties)));

    layers.content.GetMembership(1, "Text");
    layers.content.WriteProperties();
    const PDFObj first = layers.Properties();
    layers.content.GetMembership(2, "Image");
    layers.content.WriteProperties();
    // The second write puts a new entry in the catalog, so properties fetched earlier are out of
    // date.
    EXPECT_FALSE(layers.Properties().IsSameEntry(first));
    EXPECT_EQ(layers.Order(), (std::vector<std::string>{"Image", "Text"}));
    // Position 2 is directly after the opening brackets. Together with the size of 1 this shows
    // that /Order is the only key.
    EXPECT_EQ(Text(layers.doc, layers.Properties().Get(PDFPredefinedName(kPDFName_D))).find("/Order"), 2u);
    EXPECT_EQ(layers.Properties().Get(PDFPredefinedName(kPDFName_D)).GetDictSize(), 1);
    EXPECT_EQ(PDFPageToolsTest::QpdfComplaints(layers.doc, "layers"), "");
}

TEST(PDFLayers, WithoutDocument)
{
    PDFOptionalContent content;
    EXPECT_EQ(Raised([&] { content.GetMembership(1, "Text"); }).GetCode(), PtrInvalid);
    // Raises even though there are no memberships, so the document is needed before the case of
    // nothing to write is considered.
    EXPECT_EQ(Raised([&] { content.WriteProperties(); }).GetCode(), PtrInvalid);
}

}  // namespace PDFLayersTest
