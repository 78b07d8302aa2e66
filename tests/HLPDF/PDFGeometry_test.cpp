/*
 * Checks rectangles, paths and clipping paths by their edges, their equality and the text they
 * write. Output goes through GeometryWritten into a memory buffer and is compared as an exact
 * string, while bounds go through ExpectRect. Within a test the objects are built up step by step
 * and later checks rely on earlier changes, so the order of statements matters. Copies that share
 * data until one side writes are tested by changing one side and checking that the other kept its
 * contents.
 */
#include "HLPDF/PDFGeometry.h"

#include <gtest/gtest.h>

#include <string>

#include "HLIO/HLBuffer.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFElementList.h"
#include "HLPDF/PDFGraphicState.h"
#include "HLTestSupport.h"

namespace {

// The string is built from the reported size and not from a terminator, and it is a copy that
// outlives the buffer.
std::string GeometryText(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Hands the callback a new buffer as its stream and returns what was written. The buffer is
// released on return, so the callback must not keep the pointer.
template <typename F>
std::string GeometryWritten(F&& write)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    write(buffer.GetPtr());
    return GeometryText(*buffer);
}

std::string RectText(const PDFRect& rect)
{
    return GeometryWritten([&](HLStream* s) { rect.Describe(s); });
}

// Requires a valid rectangle as well as matching edges, so an empty result cannot pass as 0 0 0 0.
void ExpectRect(const PDFRect& rect, double left, double bottom, double right, double top)
{
    EXPECT_TRUE(rect.IsValid());
    EXPECT_DOUBLE_EQ(rect.GetLeft(), left);
    EXPECT_DOUBLE_EQ(rect.GetBottom(), bottom);
    EXPECT_DOUBLE_EQ(rect.GetRight(), right);
    EXPECT_DOUBLE_EQ(rect.GetTop(), top);
}

// A path of one "re" segment.
HLObjectPtr<PDFPath> RectPath(double x, double y, double w, double h)
{
    HLObjectPtr<PDFPath> path(new PDFPath(), true);
    // The first number is the count of operands, and the operands follow the 0: corner, width and
    // height. The segment letter 'r' is written out as "re".
    path->AddSegment('r', HLVector(4, 0, x, y, w, h));
    return path;
}

}  // namespace

TEST(PDFRect, EdgesTextsArraysAndIntersection)
{
    PDFRect cleared;
    EXPECT_FALSE(cleared.IsValid());
    EXPECT_EQ(RectText(cleared), "empty");
    // The constructor takes corner, width and height. A height of -5 from y = 0 is normalised to
    // bottom -5 and top 0.
    EXPECT_EQ(RectText(PDFRect(0, 0, 10, -5)), "(LBRT) 0.000000 -5.000000 10.000000 0.000000");
    // A null stream is accepted and nothing is written.
    EXPECT_EQ(GeometryWritten([](HLStream*) { PDFRect(1, 1, 1, 1).Describe(nullptr); }), "");

    PDFDoc doc;
    PDFRect page(doc.ParseObject(HLString("[0 0 595 842]")));
    EXPECT_TRUE(page.IsValid());
    EXPECT_EQ(page.GetX(), 0);
    EXPECT_EQ(page.GetY(), 0);
    EXPECT_EQ(page.GetWidth(), 595);
    EXPECT_EQ(page.GetHeight(), 842);
    // A null object gives an invalid rectangle without raising, but an array with a name among its
    // numbers raises.
    EXPECT_FALSE(PDFRect(PDFObj()).IsValid());
    EXPECT_EQ(Raised([&] { PDFRect(doc.ParseObject(HLString("[0 0 /a 1]"))); }).GetCode(), PDFError);

    // Overlap; disjoint boxes meet in a zero-width box at the larger left edge; an invalid
    // rectangle changes nothing and an invalid one stays invalid.
    PDFRect a(0, 0, 10, 10);
    // The second box covers 5..15 by -5..5, which leaves 5..10 by 0..5.
    a.Intersect(PDFRect(5, -5, 10, 10));
    ExpectRect(a, 5, 0, 10, 5);
    PDFRect b(0, 0, 10, 10);
    // The box covers 20..25 by 2..5. The larger left edge is 20 and the smaller right edge 10, so
    // right is raised to 20 and the width becomes zero; the result still counts as valid.
    b.Intersect(PDFRect(20, 2, 5, 3));
    ExpectRect(b, 20, 2, 20, 5);
    PDFRect c(0, 0, 10, 10);
    c.Intersect(PDFRect());
    ExpectRect(c, 0, 0, 10, 10);
    PDFRect d;
    d.Intersect(PDFRect(0, 0, 1, 1));
    EXPECT_FALSE(d.IsValid());

    // Equality looks at all four edges (the right and top edges too).
    EXPECT_TRUE(PDFRect().IsEqual(PDFRect()));
    // An invalid rectangle differs from a valid one of zero size, even at the origin.
    EXPECT_FALSE(PDFRect().IsEqual(PDFRect(0, 0, 0, 0)));
    // Both describe the edges 0, -5, 10, 0, so the way a rectangle was given does not count.
    EXPECT_TRUE(PDFRect(0, 0, 10, -5).IsEqual(PDFRect(0, -5, 10, 5)));
    EXPECT_FALSE(PDFRect(0, 0, 10, 10).IsEqual(PDFRect(0, 0, 12, 10)));
    EXPECT_FALSE(PDFRect(0, 0, 10, 10).IsEqual(PDFRect(0, 0, 10, 12)));
}

TEST(PDFPath, BoundsTextAndContentForm)
{
    PDFPath empty;
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { empty.Describe(s); }), "empty path\n");
    // A path without segments has valid bounds of zero size, unlike an empty clipping path, whose
    // bounds are invalid.
    ExpectRect(empty.GetBounds(nullptr), 0, 0, 0, 0);

    PDFPath line;
    EXPECT_EQ(line.AddSegment('m', HLVector(2, 0, 10, 20)), 2);
    line.AddSegment('l', HLVector(2, 0, 30, 40));
    // Describe puts the operator before its operands with six decimals; Write uses content stream
    // order, operands first, with short numbers.
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { line.Describe(s); }),
              "m 10.000000 20.000000 l 30.000000 40.000000\n");
    PDFDoc doc;
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { line.Write(&doc, s); }), "10 20 m\n30 40 l\n");
    // Without a document Write leaves the stream untouched.
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { line.Write(nullptr, s); }), "");
    ExpectRect(line.GetBounds(nullptr), 10, 20, 30, 40);

    // A rectangle of negative extent is normalised; an odd third operand is passed over; the
    // points go through the state's matrix.
    HLObjectPtr<PDFPath> flipped = RectPath(10, 10, -4, -6);
    // From x = 10 a width of -4 reaches 6, and from y = 10 a height of -6 reaches 4. Only the
    // bounds are normalised: Write still gives the operands as they were added.
    ExpectRect(flipped->GetBounds(nullptr), 6, 4, 10, 10);
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { flipped->Write(&doc, s); }), "10 10 -4 -6 re\n");
    PDFPath odd;
    // The pair (1, 2) is the one point; 99 has no partner, and the closing 'h' has no operands and
    // adds no point.
    odd.AddSegment('m', HLVector(3, 0, 1, 2, 99));
    odd.AddSegment('h', HLVector());
    ExpectRect(odd.GetBounds(nullptr), 1, 2, 1, 2);
    PDFGraphicState state(nullptr, false);
    HLArray<PDFObj> cm;
    // The matrix doubles and then shifts by (10, 20): (10, 20) becomes (30, 60) and (30, 40)
    // becomes (70, 100).
    for (double v : {2.0, 0.0, 0.0, 2.0, 10.0, 20.0})
        cm.Add(PDFObj::MakeReal(static_cast<float>(v)));
    state.ConcatMatrix(cm);
    ExpectRect(line.GetBounds(&state), 30, 60, 70, 100);

    // A rectangle segment without its four operands.
    PDFPath shortRect;
    // AddSegment does not check the operand count, so the error appears when the bounds are
    // computed.
    shortRect.AddSegment('r', HLVector(2, 0, 1, 1));
    EXPECT_EQ(Raised([&] { shortRect.GetBounds(nullptr); }).GetCode(), IndexError);

    // Copies share until written; deep ones are their own; equality is by segments and values.
    PDFPath shared(line, false);
    PDFPath deep(line, true);
    EXPECT_TRUE(shared.IsEqual(line));
    EXPECT_TRUE(deep.IsEqual(line));
    // Writing to the shared copy must detach it first; otherwise the new segment would also show
    // up in line, which still has two.
    shared.AddSegment('l', HLVector(2, 0, 1, 1));
    EXPECT_FALSE(shared.IsEqual(line));
    EXPECT_EQ(line.GetSegments().GetCount(), 2);
    // The operators are the same as in line and one coordinate differs, 21 for 20, so equality
    // must compare values too.
    PDFPath moved;
    moved.AddSegment('m', HLVector(2, 0, 10, 21));
    moved.AddSegment('l', HLVector(2, 0, 30, 40));
    EXPECT_FALSE(moved.IsEqual(line));
    deep.Clear(true);
    EXPECT_EQ(deep.GetSegments().GetCount(), 0);
    EXPECT_EQ(deep.GetCoordinates().GetCount(), 0);
    EXPECT_STREQ(line.GetClassName(), "PDFPath");
}

// A clip is a list of paths and text lists whose bounds are the intersection of its entries.
TEST(PDFClippingPath, BoundsEqualityTextAndContent)
{
    PDFClippingPath clip;
    EXPECT_FALSE(clip.GetBounds(nullptr).IsValid());
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { clip.Describe(s); }), "empty cliping path\n");
    PDFDoc doc;
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { clip.Write(&doc, s); }), "");

    HLObjectPtr<PDFPath> a = RectPath(0, 0, 10, 10);
    HLObjectPtr<PDFPath> b = RectPath(5, 5, 10, 10);
    clip.AddPath(a.Get(), false, false);
    // The clip holds its own counted reference next to the one held by the test.
    EXPECT_EQ(a->GetRefCount(), 2);
    // The cache is filled here and must be forgotten when the clip grows.
    ExpectRect(clip.GetCachedBounds(nullptr), 0, 0, 10, 10);
    // The last argument selects the even-odd rule, written as W* instead of W. The boxes 0..10 and
    // 5..15 intersect in 5..10.
    clip.AddPath(b.Get(), false, true);
    ExpectRect(clip.GetCachedBounds(nullptr), 5, 5, 10, 10);
    // A null path is ignored and adds no entry.
    clip.AddPath(nullptr, false, false);
    EXPECT_EQ(clip.GetCount(), 2);

    EXPECT_EQ(GeometryWritten([&](HLStream* s) { clip.Describe(s); }),
              "W \tr 0.000000 0.000000 10.000000 10.000000\nW* \tr 5.000000 5.000000 10.000000 10.000000\n");
    // Each path is followed by its clipping operator and by n, which ends the path without
    // painting it.
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { clip.Write(&doc, s); }),
              "0 0 10 10 re\nW n\t5 5 10 10 re\nW* n\t");

    // Copies share their entries until one side writes.
    PDFClippingPath copy(clip);
    EXPECT_TRUE(copy.IsEqual(clip));
    HLObjectPtr<PDFElementList> text(new PDFElementList(), true);
    // Adding to the copy detaches its list, so clip keeps two entries. A text clip has no box to
    // intersect, which makes the bounds of the whole copy invalid, cached or not, and it adds
    // nothing to the written content.
    copy.AddTextClip(text.Get(), false);
    EXPECT_EQ(clip.GetCount(), 2);
    EXPECT_FALSE(copy.IsEqual(clip));
    EXPECT_FALSE(copy.GetBounds(nullptr).IsValid());
    EXPECT_FALSE(copy.GetCachedBounds(nullptr).IsValid());
    EXPECT_EQ(GeometryWritten([&](HLStream* s) { copy.Write(&doc, s); }),
              "0 0 10 10 re\nW n\t5 5 10 10 re\nW* n\t");

    // A text clip describes its list, every line indented; clips with equal lists are equal.
    text->AppendOperator(PDFPredefinedName(kPDFName_BT));
    // The operator was appended after the list had joined the clip, yet it is described, so the
    // clip refers to the list itself and not to a snapshot.
    const std::string described = GeometryWritten([&](HLStream* s) { copy.Describe(s); });
    EXPECT_NE(described.find("\nText clipping\tNumber of Elements: 1\n\tNumber of paint elements: 0\n"
                             "\tPaint element list:\n"),
              std::string::npos)
        << described;
    // This clip starts from the same two paths but gets a separate text list. Equality therefore
    // follows the contents: unequal while text2 is empty, equal once both hold BT, unequal again
    // after ET.
    PDFClippingPath other(clip);
    HLObjectPtr<PDFElementList> text2(new PDFElementList(), true);
    other.AddTextClip(text2.Get(), false);
    EXPECT_FALSE(other.IsEqual(copy));
    text2->AppendOperator(PDFPredefinedName(kPDFName_BT));
    EXPECT_TRUE(other.IsEqual(copy));
    text2->AppendOperator(PDFPredefinedName(kPDFName_ET));
    EXPECT_FALSE(other.IsEqual(copy));

    // The even-odd flag and the path values count.
    PDFClippingPath evenOdd;
    // The temporary pointer gives up its reference at the end of this statement; the clip's own
    // reference keeps the path alive for the comparison.
    evenOdd.AddPath(RectPath(0, 0, 10, 10).Get(), false, true);
    PDFClippingPath nonZero;
    nonZero.AddPath(RectPath(0, 0, 10, 10).Get(), false, false);
    EXPECT_FALSE(evenOdd.IsEqual(nonZero));
}
