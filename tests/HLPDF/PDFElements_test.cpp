/*
 * Checks the elements of page content: a plain operator with operands, a paint element that adds a
 * graphics state and a path or resource, the position of text, and the list that keeps elements in
 * order. Helpers build elements from short operator names and capture what they write, so most
 * output is compared as exact text. In the state, index 0 is the filling side and index 1 the
 * stroking side; the operator decides which of them counts. List searches take a position they do
 * not include themselves, or -1 to cover the whole list.
 */
#include "HLPDF/PDFElements.h"

#include <gtest/gtest.h>

#include <string>

#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFElementList.h"
#include "HLTestSupport.h"

namespace {

// The size is passed along because the bytes of a buffer need not end in a zero.
std::string ElementText(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Each call writes into a fresh buffer, so the text holds the output of this one writer, and the
// returned copy outlives the buffer.
template <typename F>
std::string ElementWritten(F&& write)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    write(buffer.GetPtr());
    return ElementText(*buffer);
}

// Interning gives equal names for equal text, so an operator made here compares equal to one
// stored in an element earlier.
PDFName Op(const char* text)
{
    return PDFNameIntern(HLString(text), nullptr);
}

std::string Text(const HLString& text)
{
    return text.GetCString();
}

// The values are narrowed to float. Those used here, such as 0.5 and -12, are exact in that form,
// so results can be compared for equality.
HLArray<PDFObj> Reals(std::initializer_list<double> values)
{
    HLArray<PDFObj> operands;
    for (double v : values)
        operands.Add(PDFObj::MakeReal(static_cast<float>(v)));
    return operands;
}

// An indirect dictionary of the document with the entries of the text.
PDFObj IndirectDict(PDFDoc& doc, const char* entries)
{
    // The text is parsed into a direct dictionary and its entries are copied into a new indirect
    // one. Two calls with the same text therefore give two objects with different numbers.
    PDFObj ref;
    doc.NewDict(ref, true, 8);
    const PDFObj parsed = doc.ParseObject(HLString(entries));
    PDFObj dict = ref.Resolve();
    for (int32_t pos = parsed.GetFirstKeyPos(); parsed.IsValidKeyPos(pos); pos = parsed.GetNextKeyPos(pos))
        dict.Set(parsed.GetKeyAt(pos), parsed.GetValueAt(pos));
    return ref;
}

// The operand is the string Hello whatever the operator is; the tests vary just the operator and
// the rendering mode.
HLObjectPtr<PDFPaintElement> TextElement(const char* op, int32_t mode)
{
    PDFGraphicState state(nullptr, false);
    state.Reset();
    // Set after Reset, so the mode is the one thing in which this state can differ from a reset
    // one: mode 0 adds nothing to a dump, mode 3 adds a line.
    state.SetTextRenderingMode(mode);
    HLArray<PDFObj> operands;
    operands.Add(PDFObj::MakeString(HLString("Hello")));
    return HLObjectPtr<PDFPaintElement>(new PDFPaintElement(Op(op), operands, state, PDFTextPosition()), true);
}

HLObjectPtr<PDFPaintElement> PathElement(const char* op, const PDFGraphicState& state)
{
    HLObjectPtr<PDFPath> path(new PDFPath(), true);
    // The first argument counts the numbers after the second one: here x 0, y 0, width 10 and
    // height 10.
    path->AddSegment('r', HLVector(4, 0, 0, 0, 10, 10));
    // With false the element takes a reference of its own, so the path stays alive when the local
    // pointer goes.
    return HLObjectPtr<PDFPaintElement>(new PDFPaintElement(Op(op), path.Get(), false, state), true);
}

}  // namespace

TEST(PDFElement, FlagsPrintOperandsAndPaintGetters)
{
    PDFElement element(Op("cm"), Reals({1, 0, 0, 1, 0, 0}));
    // The second argument is a mask of the bits that may change; with 0 the call changes nothing,
    // neither here nor at the later repeat.
    element.SetFlags(1, 0);
    EXPECT_EQ(element.TestFlags(-1), 0);
    element.SetFlags(1);
    // Within mask 6 the bits become 4: bit 4 goes on, bit 2 goes off, and bit 1 lies outside the
    // mask and stays, which gives 5.
    element.SetFlags(4, 6);
    EXPECT_EQ(element.TestFlags(-1), 5);
    element.SetFlags(1, 0);
    EXPECT_EQ(element.TestFlags(1), 1);
    EXPECT_EQ(Text(element.Describe()), "cm");
    // A plain element is no paint element: false asks for null in that case, true for an error.
    EXPECT_EQ(element.GetPaintElement(false), nullptr);
    EXPECT_EQ(Raised([&] { element.GetPaintElement(true); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { element.GetConstPaintElement(true); }).GetCode(), PtrInvalid);
    EXPECT_EQ(ElementWritten([](HLStream* s) { PDFElement().Print(s); }), "null\n");
    // Print writes the operator alone and leaves out its six operands.
    EXPECT_EQ(ElementWritten([&](HLStream* s) { element.Print(s); }), "cm\n");

    PDFDoc doc;
    HLArray<PDFObj> operands;
    operands.Add(PDFObj::MakeName(Op("Im1"), true));
    operands.Add(PDFObj::MakeReal(2.5f));
    PDFElement doOp(Op("Do"), operands);
    // A blank follows every operand, the last one too, so one stands before the line end. Without
    // a document nothing is written, not even the line end.
    EXPECT_EQ(ElementWritten([&](HLStream* s) { doOp.WriteOperands(&doc, s); }), "/Im1 2.5 \n");
    EXPECT_EQ(ElementWritten([&](HLStream* s) { doOp.WriteOperands(nullptr, s); }), "");

    // The operands are the element's own copy; copies of the element share them.
    operands.Add(PDFObj::MakeInt(1));
    EXPECT_EQ(doOp.GetOperands().GetCount(), 2);
    PDFElement copy(doOp);
    EXPECT_TRUE(copy.OperandsEqual(doOp));

    // References must name the same object, even when the objects hold the same values.
    const PDFObj a = IndirectDict(doc, "<< /A 1 >>");
    const PDFObj b = IndirectDict(doc, "<< /A 1 >>");
    EXPECT_FALSE(PDFElement(Op("gs"), a).OperandsEqual(PDFElement(Op("gs"), b)));
    EXPECT_TRUE(PDFElement(Op("gs"), a).OperandsEqual(PDFElement(Op("gs"), a)));
    EXPECT_FALSE(PDFElement(Op("w"), PDFObj::MakeInt(1)).OperandsEqual(PDFElement(Op("w"), PDFObj::MakeInt(2))));
}

TEST(PDFPaintElement, WhatItPaintsWithAndOverprint)
{
    PDFGraphicState state(nullptr, false);
    // Overprint is off for filling and on for stroking, so the two sides differ and each operator
    // shows which of them it asks.
    state.SetOverprint(0, false);
    state.SetOverprint(1, true);
    struct Case {
        const char* op;
        bool filling, stroking, pathPainting, overprint, mixed;
    };
    // "B" fills and strokes, so it uses the stroke side's overprint and counts as mixed. "f" sees
    // just the fill side, which is off; "S" sees just the stroke side, so nothing can be mixed.
    // "n" paints no side at all but is still a path-painting operator.
    const Case cases[] = {
        {"B", true, true, true, true, true},   {"b*", true, true, true, true, true},
        {"f", true, false, true, false, false}, {"S", false, true, true, true, false},
        {"n", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        HLObjectPtr<PDFPaintElement> e = PathElement(c.op, state);
        EXPECT_EQ(e->IsFilling(), c.filling) << c.op;
        EXPECT_EQ(e->IsStroking(), c.stroking) << c.op;
        EXPECT_EQ(e->IsPathPainting(), c.pathPainting) << c.op;
        EXPECT_EQ(e->UsesOverprint(), c.overprint) << c.op;
        EXPECT_EQ(e->HasMixedOverprint(), c.mixed) << c.op;
        EXPECT_EQ(e->GetPaintElement(true), e.Get());
    }
    // The other way round: now "f" overprints and "S" does not.
    PDFGraphicState fillOnly(nullptr, false);
    fillOnly.SetOverprint(0, true);
    EXPECT_TRUE(PathElement("f", fillOnly)->UsesOverprint());
    EXPECT_FALSE(PathElement("S", fillOnly)->UsesOverprint());

    struct TextCase {
        const char* op;
        int32_t mode;
        bool filling, stroking;
    };
    // The modes are those of PDF text: 0 fills, 1 strokes, 2 does both, 3 does neither, and 4 to 7
    // repeat these while adding to the clip. So 4 fills, and 7 paints nothing.
    const TextCase texts[] = {{"TJ", 2, true, true}, {"TJ", 3, false, false}, {"TJ", 7, false, false},
                              {"Tj", 4, true, false}, {"'", 1, false, true}};
    for (const TextCase& c : texts) {
        HLObjectPtr<PDFPaintElement> e = TextElement(c.op, c.mode);
        EXPECT_TRUE(e->IsTextShowing());
        EXPECT_EQ(e->IsFilling(), c.filling) << c.op << c.mode;
        EXPECT_EQ(e->IsStroking(), c.stroking) << c.op << c.mode;
    }

    PDFDoc doc;
    const PDFObj form = doc.ParseObject(HLString("<< /Subtype /Form /BBox [0 0 10 10] >>"));
    PDFPaintElement formElement(Op("Do"), PDFObj::MakeName(Op("Fm0"), true), form, state);
    EXPECT_TRUE(formElement.IsForm());
    // A form counts as both, because its own content and not the Do operator decides what gets
    // painted.
    EXPECT_TRUE(formElement.IsFilling());
    EXPECT_TRUE(formElement.IsStroking());

    // Colour spaces: an image's own, an inline image none, a stroke-only element no fill space.
    const PDFObj image = doc.ParseObject(HLString("<< /Subtype /Image /ColorSpace /DeviceRGB >>"));
    PDFPaintElement imageElement(Op("Do"), PDFObj::MakeName(Op("Im1"), true), image, state);
    EXPECT_TRUE(imageElement.IsImage());
    EXPECT_TRUE(imageElement.GetColorSpace(0).IsName(Op("DeviceRGB")));
    PDFPaintElement inlineImage(Op("BI"), PDFObj(), PDFObj(), state);
    EXPECT_TRUE(inlineImage.IsInlineImage());
    // Asking an inline image for its colour space raises and does not give null.
    EXPECT_EQ(Raised([&] { inlineImage.GetColorSpace(0); }).GetCode(), UndefProc);
    PDFGraphicState spaces(nullptr, false);
    spaces.SetColorSpace(0, Op("DeviceGray"), PDFObj::MakeName(Op("DeviceGray"), false));
    spaces.SetColorSpace(1, Op("DeviceCMYK"), PDFObj::MakeName(Op("DeviceCMYK"), false));
    HLObjectPtr<PDFPaintElement> stroke = PathElement("S", spaces);
    // The state does have DeviceGray for filling, but "S" never fills, so index 0 gives null.
    EXPECT_TRUE(stroke->GetColorSpace(0).IsNull());
    EXPECT_TRUE(stroke->GetColorSpace(1).IsName(Op("DeviceCMYK")));
    EXPECT_TRUE(PathElement("f", spaces)->GetColorSpace(0).IsName(Op("DeviceGray")));
    // An index that is neither 0 nor 1 gives null as well and raises nothing.
    EXPECT_TRUE(stroke->GetColorSpace(2).IsNull());
}

TEST(PDFPaintElement, BoundsClippedAndCached)
{
    PDFDoc doc;
    PDFGraphicState placed(nullptr, false);
    // An image fills the unit square, which this matrix places: (0, 0) goes to (10, 20) and (1, 1)
    // to (110, 70), so the bounds are 100 wide and 50 high.
    placed.ConcatMatrix(Reals({100, 0, 0, 50, 10, 20}));
    const PDFObj image = doc.ParseObject(HLString("<< /Subtype /Image >>"));
    PDFPaintElement imageElement(Op("Do"), PDFObj::MakeName(Op("Im1"), true), image, placed);
    PDFRect bounds = imageElement.GetBounds(false);
    EXPECT_EQ(bounds.GetX(), 10);
    EXPECT_EQ(bounds.GetY(), 20);
    EXPECT_EQ(bounds.GetWidth(), 100);
    EXPECT_EQ(bounds.GetHeight(), 50);

    PDFGraphicState identity(nullptr, false);
    PDFPaintElement shading(Op("sh"), PDFObj::MakeName(Op("Sh0"), true),
                            doc.ParseObject(HLString("<< /ShadingType 2 /BBox [10 10 110 60] >>")), identity);
    bounds = shading.GetBounds(false);
    EXPECT_EQ(bounds.GetX(), 10);
    EXPECT_EQ(bounds.GetWidth(), 100);
    EXPECT_EQ(bounds.GetHeight(), 50);

    // No bounds of their own: clipping gives them the clip's; a clipped image is the overlap.
    PDFGraphicState clipped(nullptr, false);
    HLObjectPtr<PDFPath> clipPath(new PDFPath(), true);
    // This clip covers x 50 to 150 and y 0 to 30.
    clipPath->AddSegment('r', HLVector(4, 0, 50, 0, 100, 30));
    clipped.GetClippingPath().AddPath(clipPath.Get(), false, false);
    PDFPaintElement bare(Op("sh"), PDFObj::MakeName(Op("Sh1"), true),
                         doc.ParseObject(HLString("<< /ShadingType 2 >>")), clipped);
    EXPECT_FALSE(bare.GetBounds(false).IsValid());
    bounds = bare.GetBounds(true);
    EXPECT_TRUE(bounds.IsValid());
    EXPECT_EQ(bounds.GetX(), 50);
    EXPECT_EQ(bounds.GetWidth(), 100);
    // Text has no bounds here, and without a clipping path there is nothing to take in their
    // place.
    EXPECT_FALSE(TextElement("Tj", 0)->GetBounds(true).IsValid());
    PDFGraphicState placedClip = placed;
    placedClip.GetClippingPath().AddPath(clipPath.Get(), false, false);
    PDFPaintElement clippedImage(Op("Do"), PDFObj::MakeName(Op("Im1"), true), image, placedClip);
    // The image spans x 10 to 110 and y 20 to 70; its overlap with the clip is x 50 to 110 and y
    // 20 to 30.
    bounds = clippedImage.GetBounds(true);
    EXPECT_EQ(bounds.GetLeft(), 50);
    EXPECT_EQ(bounds.GetRight(), 110);
    EXPECT_EQ(bounds.GetBottom(), 20);
    EXPECT_EQ(bounds.GetTop(), 30);

    // A path operator without a path can be constructed; the error comes once its bounds are asked
    // for.
    PDFPaintElement noPath(Op("f"), nullptr, false, identity);
    EXPECT_EQ(Raised([&] { noPath.GetBounds(false); }).GetCode(), PtrInvalid);
    HLObjectPtr<PDFPaintElement> cached = PathElement("f", identity);
    EXPECT_EQ(cached->GetBounds(false).GetWidth(), 10);
    // The added point at (500, 500) would widen the bounds, but they were kept from the first
    // call. Whoever changes a path after its bounds were read goes on getting the earlier ones.
    cached->GetPath()->AddSegment('l', HLVector(2, 0, 500, 500));
    EXPECT_EQ(cached->GetBounds(false).GetWidth(), 10);
}

TEST(PDFPaintElement, DescriptionsDumpsAndContentFragment)
{
    PDFDoc doc;
    PDFGraphicState state(nullptr, false);
    // Made indirect so that descriptions have an object number to show; a direct resource is shown
    // as "direct object".
    const PDFObj image = IndirectDict(doc, "<< /Subtype /Image /Width 100 /Height 50 /ColorSpace /DeviceRGB >>");
    const std::string number = std::to_string(image.GetRefObjNum());
    PDFPaintElement named(Op("Do"), PDFObj::MakeName(Op("Im1"), true), image, state);
    EXPECT_EQ(Text(named.Describe()), "Image [" + number + ",Im1]");
    // A null operand is described as "unnamed". That differs from having no operand at all, which
    // raises an index error further down.
    PDFPaintElement unnamed(Op("Do"), PDFObj(), image, state);
    EXPECT_EQ(Text(unnamed.Describe()), "Image [" + number + ",unnamed]");
    PDFPaintElement form(Op("Do"), PDFObj::MakeName(Op("Fm0"), true), doc.ParseObject(HLString("<< /Subtype /Form >>")),
                         state);
    EXPECT_EQ(Text(form.Describe()), "Form [direct object,Fm0]");
    PDFPaintElement shading(Op("sh"), PDFObj::MakeName(Op("Sh0"), true),
                            doc.ParseObject(HLString("<< /ShadingType 2 /ColorSpace /DeviceCMYK >>")), state);
    EXPECT_EQ(Text(shading.Describe()), "Shading Type 2 [direct object,Sh0]");
    EXPECT_EQ(Text(TextElement("Tj", 0)->Describe()), "Text");
    // "Tj" is described as "Text", while the quote operator is described by its own name.
    EXPECT_EQ(Text(TextElement("'", 0)->Describe()), "'");
    PDFPaintElement noOperand(Op("sh"), HLArray<PDFObj>(), state, PDFTextPosition());
    noOperand.SetResource(doc.ParseObject(HLString("<< /ShadingType 2 >>")));
    EXPECT_EQ(Raised([&] { noOperand.Describe(); }).GetCode(), IndexError);

    const std::string imageDump = ElementWritten([&](HLStream* s) { named.Dump(s); });
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // dump begins with the line and leaves the rest of it open.
    EXPECT_EQ(imageDump.rfind("Image[" + number + "] 100x50, DeviceRGB\n", 0), 0u) << imageDump;
    EXPECT_EQ(ElementWritten([&](HLStream* s) { shading.Dump(s); }).rfind("Shading[direct object] Type 2, DeviceCMYK\n", 0),
              0u);
    EXPECT_EQ(ElementWritten([&](HLStream* s) { TextElement("Tj", 0)->Dump(s); }), "Text operator: (Hello) Tj\n");
    // Mode 3 differs from the reset state and gets a line of its own; mode 0 above does not.
    EXPECT_EQ(ElementWritten([&](HLStream* s) { TextElement("Tj", 3)->Dump(s); }),
              "Text operator: (Hello) Tj\ntext render mode:   3\n");
    // The state's differences follow each dump: here the fill colour space.
    PDFGraphicState gray(nullptr, false);
    gray.Reset();
    gray.SetColorSpace(0, Op("CS0"), PDFObj::MakeName(Op("DeviceCMYK"), false));
    EXPECT_EQ(ElementWritten([&](HLStream* s) { PathElement("f", gray)->Dump(s); }),
              "Paint operator: f\nPath: r 0.000000 0.000000 10.000000 10.000000\ncs:   CS0\n");
    // "n" lists both sides, "S" only the stroke side.
    gray.SetColorSpace(1, Op("CS1"), PDFObj::MakeName(Op("DeviceCMYK"), false));
    const std::string n = ElementWritten([&](HLStream* s) { PathElement("n", gray)->Dump(s); });
    EXPECT_NE(n.find("cs:   CS0\n"), std::string::npos);
    EXPECT_NE(n.find("CS:   CS1\n"), std::string::npos);
    // The search respects case, so the "CS:" line of the stroke side does not count as a match.
    EXPECT_EQ(ElementWritten([&](HLStream* s) { PathElement("S", gray)->Dump(s); }).find("cs:"), std::string::npos);

    gray.SetColor(0, Reals({0.5}));
    // No state is passed to compare with, so the fragment sets the colour space and colour itself.
    // They stand between q and Q and do not reach the content that follows.
    EXPECT_EQ(ElementWritten([&](HLStream* s) { PathElement("f", gray)->Write(&doc, s, nullptr); }),
              "% BeginPaintElement\nq\n0 0 10 10 re\n/CS0 cs\n0.5 scn\nf\nQ\n% EndPaintElement\n");
    // Compared with the very state it was built with, the element has no differences to write, so
    // no state operators appear.
    EXPECT_EQ(ElementWritten([&](HLStream* s) { named.Write(&doc, s, &state); }),
              "% BeginPaintElement\nq\nDo\nQ\n% EndPaintElement\n");
}

TEST(PDFTextPosition, MatricesAndChains)
{
    PDFTextPosition position;
    // Before any text has begun the matrix is not the identity: its height is 0, and the position
    // is not absolute.
    EXPECT_EQ(position.GetTextMatrix().GetHeight(), 0);
    EXPECT_FALSE(position.IsAbsolute());
    position.SetTextMatrix(1, 0, 0, 1, 72, 700);
    // The move is added to the line's start, 700 - 12 = 688, and both the text matrix and the line
    // matrix take the result.
    position.MoveTextLine(0, -12);
    EXPECT_EQ(position.GetTextMatrix().Get(2, 0), 72);
    EXPECT_EQ(position.GetTextMatrix().Get(2, 1), 688);
    EXPECT_EQ(position.GetLineMatrix().Get(2, 1), 688);
    EXPECT_TRUE(position.IsAbsolute());
    PDFTextPosition begun;
    begun.BeginText();
    EXPECT_TRUE(begun.GetTextMatrix().IsIdentity());
    EXPECT_TRUE(begun.GetLineMatrix().IsIdentity());

    // Absolute positions compare their text matrices only.
    PDFTextPosition other;
    // Set straight to the place that position reached by moving, so the two are equal however they
    // got there.
    other.SetTextMatrix(1, 0, 0, 1, 72, 688);
    EXPECT_TRUE(other.IsEqual(position));
    EXPECT_FALSE(begun.IsEqual(position));

    // Relative positions need the same positioning operator and operands down the chain.
    PDFTextPosition moved = position;
    // The position as it was becomes the previous one, and the operator is kept as the step from
    // there. With true the new element's reference is handed over.
    moved.MakeRelative(new PDFElement(Op("Td"), Reals({0, -12})), true);
    EXPECT_FALSE(moved.IsAbsolute());
    ASSERT_NE(moved.GetPrevious(), nullptr);
    EXPECT_TRUE(moved.GetPrevious()->IsAbsolute());
    EXPECT_FALSE(moved.IsEqual(position));
    PDFTextPosition same = other;
    // A second Td element with equal operands: steps are compared by operator and operands, not by
    // being the same element.
    HLObjectPtr<PDFElement> td(new PDFElement(Op("Td"), moved.GetPositioning()->GetOperands()), true);
    // With false the test keeps its own reference, which it needs because td is used again below.
    same.MakeRelative(td.Get(), false);
    EXPECT_TRUE(same.IsEqual(moved));
    PDFTextPosition otherOperands = other;
    otherOperands.MakeRelative(new PDFElement(Op("Td"), Reals({0, -11})), true);
    EXPECT_FALSE(otherOperands.IsEqual(moved));
    PDFTextPosition otherOp = other;
    // The operands are the same, so the operator alone makes the difference.
    otherOp.MakeRelative(new PDFElement(Op("TD"), moved.GetPositioning()->GetOperands()), true);
    EXPECT_FALSE(otherOp.IsEqual(moved));
    // The last step matches that of moved, but the chain starts at (0, 0) and not at (72, 688), so
    // comparing just the last step would not be enough.
    PDFTextPosition earlier;
    earlier.SetTextMatrix(1, 0, 0, 1, 0, 0);
    earlier.MakeRelative(td.Get(), false);
    EXPECT_FALSE(earlier.IsEqual(moved));
    // Setting a matrix ends the chain.
    moved.BeginText();
    EXPECT_EQ(moved.GetPrevious(), nullptr);
    EXPECT_EQ(moved.GetPositioning(), nullptr);
}

TEST(PDFElementList, BuildingRemovingAndTheSaveIndex)
{
    PDFElementList list;
    list.RemoveAll();
    list.AppendOperator(Op("q"));
    list.AppendOperator(Op("Q"));
    list.AppendOperator(Op("q"));
    // The index holds the positions of "q" alone, here 0 and 2; "Q" is left out.
    ASSERT_EQ(list.GetQIndex().GetCount(), 2);
    EXPECT_EQ(list.GetQIndex().GetAt(1), 2);
    // The search starts before the given position, so from 2 it skips the "q" standing there and
    // finds 0. With -1 it starts at the end and includes the last element.
    EXPECT_EQ(list.FindPreviousOperator(Op("q"), 2), 0);
    EXPECT_EQ(list.FindPreviousOperator(Op("q"), -1), 2);
    // Inserting shifts the positions behind it, so the index no longer holds. Searches must still
    // be right: the two "q" are now at 1 and 3.
    list.InsertElement(0, new PDFElement(Op("cm")));
    EXPECT_FALSE(list.IsQIndexValid());
    EXPECT_EQ(list.FindPreviousOperator(Op("q"), 3), 1);
    EXPECT_EQ(list.FindPreviousOperator(Op("q"), -1), 3);

    // "q" appended with operands is indexed like the others.
    PDFElementList appended;
    appended.RemoveAll();
    appended.AppendOperator(Op("Q"));
    appended.Append(Op("q"), HLArray<PDFObj>());
    appended.AppendOperator(Op("BT"));
    EXPECT_TRUE(appended.IsQIndexValid());
    EXPECT_EQ(appended.FindPreviousOperator(Op("q"), -1), 1);
    PDFElementList fresh;
    // This list is used without RemoveAll first, and the searches work all the same.
    fresh.AppendOperator(Op("q"));
    fresh.AppendOperator(Op("w"));
    EXPECT_EQ(fresh.FindPreviousOperator(Op("q"), -1), 0);
    // The forward search leaves out its starting position too, and -1 means before the first
    // element.
    EXPECT_EQ(fresh.FindNextOperator(Op("w"), 1), -1);
    EXPECT_EQ(fresh.FindNextOperator(Op("w"), -1), 1);
    EXPECT_EQ(fresh.FindNextPaintElement(-1, false), -1);
    // The count itself is already out of range, and for reading an element -1 has no special
    // meaning.
    EXPECT_EQ(Raised([&] { fresh.GetElement(2); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { fresh.IsPaintElement(-1, false); }).GetCode(), IndexError);

    PDFElementList ten;
    for (int32_t i = 0; i < 10; ++i)
        ten.Append(Op("w"), Reals({static_cast<double>(i)}));
    // The arguments are a position and a count: 2, 3 and 4 go, so position i now holds the value i
    // + 3.
    ten.RemoveElements(2, 3);
    ASSERT_EQ(ten.GetCount(), 7);
    for (int32_t i = 2; i < 7; ++i)
        EXPECT_EQ(ten.GetElement(i)->GetOperands().GetAt(0).GetReal(), i + 3);
    // Three elements from position 5 would reach to 8, but 7 are left.
    EXPECT_EQ(Raised([&] { ten.RemoveElements(5, 3); }).GetCode(), IndexError);

    // Marked elements go; the order and the save search stay right.
    PDFElementList marked;
    marked.RemoveAll();
    for (const char* op : {"q", "w", "q", "J", "q"})
        marked.AppendOperator(Op(op));
    // Marking positions 1 and 2 of q, w, q, J, q leaves q, J, q, so an indexed "q" disappears and
    // another one moves from 4 to 2.
    marked.GetElement(1)->SetFlags(kPDFElementMarked);
    marked.GetElement(2)->SetFlags(kPDFElementMarked);
    EXPECT_EQ(marked.RemoveMarked(), 2);
    ASSERT_EQ(marked.GetCount(), 3);
    EXPECT_EQ(marked.GetElement(1)->GetOperator(), Op("J"));
    EXPECT_EQ(marked.FindPreviousOperator(Op("q"), 2), 0);
    EXPECT_EQ(marked.FindPreviousOperator(Op("q"), -1), 2);

    // Replacing and removing take the list's reference with them.
    HLObjectPtr<PDFElement> kept(new PDFElement(Op("d")), true);
    // With false the list adds its own reference, making 2; removing the element gives that one
    // back.
    marked.SetElement(0, kept.Get(), false);
    EXPECT_EQ(kept->GetRefCount(), 2);
    marked.RemoveElement(0);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST(PDFElementList, PaintElementsEqualityAndDump)
{
    PDFDoc doc;
    PDFGraphicState red(nullptr, false);
    red.SetColor(0, Reals({1}));
    PDFGraphicState blue(nullptr, false);
    blue.SetColor(0, Reals({0}));
    // Builds five elements: w, f, q, Q and the image. The paint elements are at 1 and 4, the
    // positions used below.
    auto build = [&](PDFElementList& list, const PDFGraphicState& state, double width) {
        list.Append(Op("w"), Reals({width}));
        HLObjectPtr<PDFPath> path(new PDFPath(), true);
        path->AddSegment('r', HLVector(4, 0, 0, 0, 1, 1));
        list.AppendPathPaint(Op("f"), path.Get(), false, state);
        list.AppendOperator(Op("q"));
        list.AppendOperator(Op("Q"));
        list.AppendXObject(Op("Im1"), doc.ParseObject(HLString("<< /Subtype /Image /Width 2 /Height 3 >>")), state);
    };
    PDFElementList a, b, c;
    build(a, red, 1);
    build(b, blue, 1);
    build(c, red, 2);
    // The two lists differ in their fill colour alone and still count as equal: the states of
    // paint elements are not compared. The width operand of c is, and makes it unequal.
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(&c));
    EXPECT_FALSE(a.IsEqual(nullptr));
    PDFElementList empty;
    // A missing list equals an empty one but not one with elements.
    EXPECT_TRUE(empty.IsEqual(nullptr));

    EXPECT_TRUE(a.IsPaintElement(1, true));
    EXPECT_FALSE(a.IsPaintElement(0, false));
    // Starts after position 1, so the path there is passed over and the image is found.
    EXPECT_EQ(a.FindNextPaintElement(1, false), 4);
    EXPECT_EQ(a.FindPreviousPaintElement(4, false), 1);
    EXPECT_EQ(a.FindPreviousPaintElement(-1, true), 4);
    EXPECT_EQ(a.FindNextPaintElement(4, false), -1);

    const std::string dump = ElementWritten([&](HLStream* s) { a.Dump(s); });
    const std::string first = ElementWritten([&](HLStream* s) { a.GetElement(1)->GetPaintElement(true)->Dump(s); });
    const std::string second = ElementWritten([&](HLStream* s) { a.GetElement(4)->GetPaintElement(true)->Dump(s); });
    // The lines are put together from the elements' own dumps, so this checks the counts, the
    // positions and the order. Elements that do not paint are counted in the first line but not
    // listed.
    EXPECT_EQ(dump, "Number of Elements: 5\nNumber of paint elements: 2\nPaint element list:\n1: \t" + first + "4: \t" +
                        second);
}
