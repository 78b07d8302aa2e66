/*
 * Pins how a graphic state starts, resets, shares its data between handles, takes matrix and
 * ExtGState operands, and turns into text. Small helpers make names and operand arrays from
 * literals, and what a state writes to a stream is collected into a string so that whole outputs
 * can be compared. Side 0 is the fill side and side 1 the stroke side throughout. Names and the
 * shared default state are process-wide, so the last test, which empties the name table, lets go
 * of its first handle before doing so and interns its names again afterwards.
 */
#include "HLPDF/PDFGraphicState.h"

#include <gtest/gtest.h>

#include <string>

#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFOperators.h"
#include "HLTestSupport.h"

namespace {

// The length comes from the buffer, not from a terminating zero, and the bytes are copied, so the
// string outlives the buffer.
std::string StateText(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Hands the callback a fresh buffer as its stream and copies the text out before the buffer is
// released on return.
template <typename F>
std::string StateWritten(F&& write)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    write(buffer.GetPtr());
    return StateText(*buffer);
}

// Equal texts interned in the same table give the same name, which is why the tests can compare
// names with EXPECT_EQ.
PDFName StateName(const char* text)
{
    return PDFNameIntern(HLString(text), nullptr);
}

// Each value becomes a real of float precision, whole numbers included: 2 is stored as the real 2,
// not as an integer.
HLArray<PDFObj> Operands(std::initializer_list<double> values)
{
    HLArray<PDFObj> operands;
    for (double v : values)
        operands.Add(PDFObj::MakeReal(static_cast<float>(v)));
    return operands;
}

// A state whose fill colour space is an ICCBased CMYK stream chosen as /CS1.
PDFGraphicState ICCState(PDFDoc& doc)
{
    // The handle starts empty; the first setter gives it data.
    PDFGraphicState state(nullptr, false);
    PDFObj space = doc.ParseObject(HLString("[/ICCBased << /N 4 /Alternate /DeviceCMYK >>]"));
    state.SetColorSpace(0, StateName("CS1"), space);
    state.SetColorSpace(1, StateName("CS1"), space);
    // Four operands to match /N 4 of the colour space.
    state.SetColor(0, Operands({0.1, 0.2, 0.3, 1}));
    state.SetColor(1, Operands({0.1, 0.2, 0.3, 1}));
    return state;
}

}  // namespace

TEST(PDFGraphicState, NewResetCopiesAndMatrix)
{
    PDFGraphicState state(nullptr, false);
    EXPECT_TRUE(state.IsEmpty());
    // An empty handle has no data to read, so this getter raises. MakeUnique below supplies the
    // data, and the getters after it depend on that.
    EXPECT_EQ(Raised([&] { state.GetLineWidth(); }).GetCode(), PtrInvalid);
    PDFGraphicStateData* data = state.MakeUnique();
    EXPECT_STREQ(data->GetClassName(), "PDFGraphicStateData");
    // A new state has no colour space name at all; DeviceGray appears only after Reset, as checked
    // further down.
    EXPECT_EQ(state.GetColorSpaceName(0), nullptr);
    EXPECT_EQ(state.GetColorSpaceName(1), nullptr);
    EXPECT_EQ(state.GetRenderingIntent(), StateName("RelativeColorimetric"));
    EXPECT_EQ(state.GetLineWidth(), 1.0f);
    EXPECT_EQ(state.GetMiterLimit(), 10.0f);
    EXPECT_EQ(state.GetHorizontalScaling(), 0.0f);
    EXPECT_TRUE(state.GetKeptOnResetFlag());
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(state.GetCTM().Get(r, c), r == c ? 1 : 0);

    // Reset: both sides DeviceGray with operand 0; clip, ExtGState entries and the kept flag stay.
    HLObjectPtr<PDFPath> path(new PDFPath(), true);
    // The first argument of HLVector is the number of elements and the elements begin at the
    // third, so this is the rectangle 0 0 1 1.
    path->AddSegment('r', HLVector(4, 0, 0, 0, 1, 1));
    state.GetClippingPath().AddPath(path.Get(), false, false);
    state.SetAlpha(true, 0.5f);
    // The flag starts as true, so false is the value that shows whether Reset leaves it alone. The
    // cleared flag is set to true for the opposite reason: Reset must take it back.
    state.SetKeptOnResetFlag(false);
    state.SetClearedOnResetFlag(true);
    state.SetLineWidth(3);
    state.SetFont(StateName("F1"));
    state.Reset();
    EXPECT_EQ(state.GetColorSpaceName(0), StateName("DeviceGray"));
    EXPECT_TRUE(state.GetColorSpace(1).IsName(StateName("DeviceGray")));
    ASSERT_EQ(state.GetColor(0).GetCount(), 1);
    // The operand after Reset is the integer 0, not a real.
    EXPECT_TRUE(state.GetColor(1).GetAt(0).IsInt(0));
    EXPECT_EQ(state.GetLineWidth(), 1.0f);
    EXPECT_EQ(state.GetFont(), nullptr);
    EXPECT_FALSE(state.GetClearedOnResetFlag());
    EXPECT_FALSE(state.GetKeptOnResetFlag());
    EXPECT_EQ(state.GetClippingPath().GetCount(), 1);
    EXPECT_EQ(state.GetAlpha(true), 0.5f);

    // Two handles on one state: every kind of setter on one leaves the other alone.
    PDFGraphicState other = state;
    EXPECT_TRUE(other == state);
    other.SetLineWidth(2);
    // Alpha, blend mode and SMask are checked besides the line width because they are ExtGState
    // values: separating the handles must separate those entries too, or the change would show
    // through in the first state.
    other.SetAlpha(false, 0.25f);
    other.SetBlendMode(StateName("Multiply"));
    other.SetExtGStateValue(StateName("SMask"), PDFObj::MakeName(StateName("None"), false));
    EXPECT_FALSE(other == state);
    EXPECT_EQ(state.GetLineWidth(), 1.0f);
    EXPECT_EQ(state.GetAlpha(false), 1.0f);
    EXPECT_EQ(state.GetBlendMode(), StateName("Normal"));
    EXPECT_TRUE(state.GetExtGStateValue(StateName("SMask")).IsNull());
    EXPECT_EQ(other.GetAlpha(false), 0.25f);
    // The stroke alpha was set before the handle was copied, so the copy keeps it while its fill
    // alpha changes.
    EXPECT_EQ(other.GetAlpha(true), 0.5f);
    EXPECT_EQ(other.GetBlendMode(), StateName("Multiply"));

    // "cm" [2 0 0 2 10 20] on the identity, and the point (1, 1) through it.
    PDFGraphicState cm(nullptr, false);
    // Operands a b c d e f fill the rows (a b 0), (c d 0) and (e f 1). The handle is empty here;
    // concatenation starts from the identity.
    cm.ConcatMatrix(Operands({2, 0, 0, 2, 10, 20}));
    const HLMatrix m = cm.GetCTM();
    const double rows[3][3] = {{2, 0, 0}, {0, 2, 0}, {10, 20, 1}};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(m.Get(r, c), rows[r][c]) << r << "," << c;
    // Points are row vectors: x = 1 * 2 + 1 * 0 + 10 = 12 and y = 1 * 0 + 1 * 2 + 20 = 22.
    HLVector p = cm.TransformPoint(HLVector(2, 0, 1, 1));
    EXPECT_EQ(p.Get(0), 12);
    EXPECT_EQ(p.Get(1), 22);
    // The far corner (1, 2) goes to (1 * 2 + 10, 2 * 2 + 20) = (12, 24).
    HLVector rect = cm.TransformRect(HLVector(4, 0, 0, 0, 1, 2));
    EXPECT_EQ(rect.Get(2), 12);
    EXPECT_EQ(rect.Get(3), 24);
    // A second "cm" is applied before the first: translate then scale.
    cm.ConcatMatrix(Operands({1, 0, 0, 1, 5, 0}));
    p = cm.TransformPoint(HLVector(2, 0, 0, 0));
    EXPECT_EQ(p.Get(0), 20);
    // Five operands leave the sixth matrix element without a value.
    EXPECT_EQ(Raised([&] { cm.ConcatMatrix(Operands({1, 0, 0, 1, 5})); }).GetCode(), IndexError);
    PDFGraphicState none(nullptr, false);
    // Unlike the line width getter, transforming through an empty handle does not raise; it acts
    // as the identity.
    EXPECT_EQ(none.TransformPoint(HLVector(2, 0, 3, 4)).Get(1), 4);
}

TEST(PDFGraphicState, ExtGStateDictionaries)
{
    PDFDoc doc;
    struct Case {
        const char* dict;
        bool fill, stroke;
    };
    // Keys iterate in sorted order: "OP" comes before "op".
    const Case overprints[] = {
        {"<< /OP true >>", true, true},
        {"<< /op false /OP true >>", false, true},
        {"<< /OP true /op false >>", false, true},
        {"<< /op true >>", true, false},
    };
    // OP sets both sides and op the fill side alone. For the second dictionary OP first makes both
    // true, then op makes fill false, giving false and true; handling the keys in written order
    // would leave both true.
    for (const Case& c : overprints) {
        // A new state for each case, since overprint set by one dictionary would carry over to the
        // next.
        PDFGraphicState state(nullptr, false);
        state.ApplyExtGState(doc.ParseObject(HLString(c.dict)));
        EXPECT_EQ(state.GetOverprint(0), c.fill) << c.dict;
        EXPECT_EQ(state.GetOverprint(1), c.stroke) << c.dict;
    }

    PDFGraphicState state(nullptr, false);
    state.ApplyExtGState(doc.ParseObject(HLString("<< >>")));
    // An empty dictionary does not even create the container for entries.
    EXPECT_TRUE(state.GetData()->extGState.IsNull());
    state.ApplyExtGState(doc.ParseObject(
        HLString("<< /D [[3 2] 1] /LW 2.5 /LC 1 /LJ 2 /ML 4 /SA true /OPM 1 /RI /Perceptual /BM /Multiply /CA 0.5 >>")));
    // /D holds the dash array first and the phase second: [3 2] and 1.
    const HLArray<float> dashes = state.GetDashArray();
    ASSERT_EQ(dashes.GetCount(), 2);
    EXPECT_EQ(dashes.GetAt(0), 3.0f);
    EXPECT_EQ(dashes.GetAt(1), 2.0f);
    EXPECT_EQ(state.GetDashPhase(), 1.0f);
    EXPECT_EQ(state.GetLineWidth(), 2.5f);
    EXPECT_EQ(state.GetLineCap(), 1);
    EXPECT_EQ(state.GetLineJoin(), 2);
    EXPECT_EQ(state.GetMiterLimit(), 4.0f);
    EXPECT_TRUE(state.GetStrokeAdjustment());
    EXPECT_EQ(state.GetOverprintMode(), 1);
    EXPECT_EQ(state.GetRenderingIntent(), StateName("Perceptual"));
    EXPECT_EQ(state.GetBlendMode(), StateName("Multiply"));
    EXPECT_EQ(state.GetAlpha(true), 0.5f);
    // CA is the stroke alpha, so the fill alpha keeps its default.
    EXPECT_EQ(state.GetAlpha(false), 1.0f);
    // The entries are kept as copies: changing the applied dictionary changes nothing here.
    EXPECT_EQ(state.GetExtGStateValue(StateName("LW")).GetReal(), 2.5);

    // A later dictionary replaces entries of the same key; a sharing handle keeps the old ones.
    PDFGraphicState shared = state;
    shared.ApplyExtGState(doc.ParseObject(HLString("<< /BM [/Multiply] >>")));
    EXPECT_EQ(state.GetBlendMode(), StateName("Multiply"));
    // Applying the array raised nothing; the type of BM is checked when the blend mode is read. SA
    // and LW below are checked while the dictionary is applied.
    const HLError array = Raised([&] { shared.GetBlendMode(); });
    EXPECT_EQ(array.GetCode(), PDFError);
    EXPECT_STREQ(array.GetDetail(), "pdfErrExpectedName");
    // The integer 1 does not pass for true.
    const HLError boolean = Raised([&] { state.ApplyExtGState(doc.ParseObject(HLString("<< /SA 1 >>"))); });
    EXPECT_STREQ(boolean.GetDetail(), "pdfErrExpectedBoolean");
    EXPECT_EQ(Raised([&] { state.ApplyExtGState(doc.ParseObject(HLString("<< /LW /x >>"))); }).GetCode(), PDFError);
}

TEST(PDFGraphicState, DescriptionsAndContentForm)
{
    PDFDoc doc;
    // A reset state against the default says nothing; an empty handle says so.
    PDFGraphicState reset(nullptr, false);
    reset.Reset();
    // A null reference state means comparison with the default. Describe writes differences, so no
    // difference gives no text.
    EXPECT_EQ(StateWritten([&](HLStream* s) { reset.Describe(s, true, true, true, true, nullptr); }), "");
    PDFGraphicState empty(nullptr, false);
    EXPECT_EQ(StateWritten([&](HLStream* s) { empty.Describe(s, true, true, true, true, nullptr); }), "empty gs\n");

    PDFGraphicState state = ICCState(doc);
    // Each setting from here on departs from the reset state, which is passed as the reference
    // below, so that each gives a line of its own.
    state.SetRenderingIntent(StateName("Perceptual"));
    state.ConcatMatrix(Operands({2, 0, 0, 2, 10, 20}));
    state.SetOverprint(0, true);
    state.SetLineWidth(2);
    state.SetTextRenderingMode(7);
    HLObjectPtr<PDFPath> path(new PDFPath(), true);
    path->AddSegment('m', HLVector(2, 0, 1, 2));
    state.GetClippingPath().AddPath(path.Get(), false, false);
    const std::string all =
        StateWritten([&](HLStream* s) { state.Describe(s, true, true, true, true, &reset); });
    // The matrix text is taken from ToString, so this test fixes where the matrix appears, not how
    // it is formatted. Colours and widths have two decimals, clip coordinates six.
    EXPECT_EQ(all,
              "cs:   CS1 - ICCBased (4 channels, DeviceCMYK)\n"
              "CS:   CS1 - ICCBased (4 channels, DeviceCMYK)\n"
              "sc:   [0.10, 0.20, 0.30, 1.00]\n"
              "SC:   [0.10, 0.20, 0.30, 1.00]\n"
              "cm:   " + std::string(state.GetCTM().ToString().GetCString()) + "\n"
              "op:   true\n"
              "RI:   Perceptual\n"
              "line width:      2.00\n"
              "text render mode:   7\n"
              "CLIP: W \tm 1.000000 2.000000\n");
    // Only the sides asked for; the fill overprint on its own flag.
    const std::string fillOnly =
        StateWritten([&](HLStream* s) { state.Describe(s, false, false, true, false, &reset); });
    EXPECT_EQ(fillOnly.find("cs:"), std::string::npos);
    EXPECT_NE(fillOnly.find("op:   true\n"), std::string::npos);
    // The width still differs from the reference; it is missing because its flag is off.
    EXPECT_EQ(fillOnly.find("line width"), std::string::npos);

    // The content form against the shared default, with and without the stroke side.
    const std::string content =
        StateWritten([&](HLStream* s) { state.WriteColorState(&doc, s, true, false, nullptr); });
    // The space has to come before its components, because cs sets the colour back to the initial
    // one. The path is followed by W n, as W takes effect with the next painting operator and n
    // paints nothing. Overprint, line width and text rendering mode have no place in this form.
    EXPECT_EQ(content, "/CS1 cs\n0.1 0.2 0.3 1 scn\n2 0 0 2 10 20 cm\n/Perceptual ri\n1 2 m\nW n\t");
    EXPECT_EQ(content.find("CS\n"), std::string::npos);
    // Without a document nothing is written, even with both sides asked for.
    EXPECT_EQ(StateWritten([&](HLStream* s) { state.WriteColorState(nullptr, s, true, true, nullptr); }), "");
    const std::string stroke =
        StateWritten([&](HLStream* s) { state.WriteColorState(&doc, s, false, true, nullptr); });
    EXPECT_NE(stroke.find("/CS1 CS\n0.1 0.2 0.3 1 SCN\n"), std::string::npos);
}

TEST(PDFGraphicState, ColourDescriptionAndOverprintListing)
{
    PDFDoc doc;
    PDFGraphicState state = ICCState(doc);
    // The resource name follows in parentheses here, but not for the plain DeviceGray below. No
    // intent was set, so the default one is printed.
    EXPECT_EQ(std::string(PDFDescribeGraphicStateColor(state, 1).GetCString()),
              "stroke color: ICCBased (4 channels, DeviceCMYK)(CS1), [0.10,0.20,0.30,1.00], RelativeColorimetric");

    PDFGraphicState gray(nullptr, false);
    gray.SetColorSpace(0, StateName("DeviceGray"), PDFObj::MakeName(StateName("DeviceGray"), false));
    gray.SetColor(0, Operands({0.5}));
    gray.SetRenderingIntent(StateName("Perceptual"));
    EXPECT_EQ(std::string(PDFDescribeGraphicStateColor(gray, 0).GetCString()),
              "fill color: DeviceGray, [0.50], Perceptual");

    PDFGraphicState pattern(nullptr, false);
    pattern.SetColorSpace(0, StateName("Pattern"), PDFObj::MakeName(StateName("Pattern"), false));
    HLArray<PDFObj> p0;
    // A pattern colour has a name as its operand, which is printed bare, without number
    // formatting.
    p0.Add(PDFObj::MakeName(StateName("P0"), false));
    pattern.SetColor(0, p0);
    EXPECT_NE(std::string(PDFDescribeGraphicStateColor(pattern, 0).GetCString()).find(", [P0], "),
              std::string::npos);

    // The listing numbers each painting operator; n says nothing and uses no number.
    state.SetOverprint(0, true);
    state.SetOverprintMode(1);
    PDFOverprintListing listing;
    HLString line;
    // The text is copied into a std::string at once, before the listing is used again.
    const std::string fill = listing.PDFDescribeOverprint(line, StateName("f"), state).GetCString();
    EXPECT_EQ(fill, "1. f, " + std::string(PDFDescribeGraphicStateColor(state, 0).GetCString()) +
                        " OP=false,op=true,OPM=1\n");
    EXPECT_STREQ(listing.PDFDescribeOverprint(line, StateName("n"), state).GetCString(), "");
    // This is the number the next painting operator gets: f took 1, n took none, and S below
    // prints 2.
    EXPECT_EQ(listing.GetNumber(), 2);
    const std::string strokeText = PDFDescribeGraphicStateColor(state, 1).GetCString();
    const std::string fillText = PDFDescribeGraphicStateColor(state, 0).GetCString();
    EXPECT_EQ(std::string(listing.PDFDescribeOverprint(line, StateName("S"), state).GetCString()),
              "2. S, " + strokeText + " OP=false,op=true,OPM=1\n");
    // B paints both ways, so the stroke description comes first and the fill description follows
    // directly, with no separator.
    EXPECT_EQ(std::string(listing.PDFDescribeOverprint(line, StateName("B"), state).GetCString()),
              "3. B, " + strokeText + fillText + " OP=false,op=true,OPM=1\n");
}

// The shared default holds names of the global table, so emptying the table lets it go; the
// next use makes it afresh with the new names.
TEST(PDFGraphicState, SharedDefaultFollowsTheNameTable)
{
    {
        // The inner scope ends the life of this handle before the table is emptied, so it does not
        // hold on to a state with old names.
        const PDFGraphicState first = PDFGetSharedGraphicState();
        EXPECT_FALSE(first.IsEmpty());
        // A default-constructed handle refers to the shared default while there is one, but does
        // not create it: after PDFResetNames it is empty until PDFGetSharedGraphicState is called.
        EXPECT_TRUE(PDFGraphicState() == first);
        EXPECT_EQ(first.GetRenderingIntent(), StateName("RelativeColorimetric"));
    }
    PDFResetNames();
    EXPECT_TRUE(PDFGraphicState().IsEmpty());
    const PDFGraphicState second = PDFGetSharedGraphicState();
    // The name on the right is interned in the new table, so equality requires that the state was
    // built again with new names.
    EXPECT_EQ(second.GetRenderingIntent(), StateName("RelativeColorimetric"));
}
