/*
 * Checks the conversion of colour values between the PDF scale and the engine's scale in both
 * directions, the tint functions of Separation and DeviceN spaces, and the heap use of function
 * evaluation. The conversion tests walk tables of cases: each case gets its own FunctionDoc to
 * parse the space, builds a transform from it, fills an HLVector and passes the result to
 * ExpectValues. On the engine's scale gray is inverted and runs from 0 to 100, RGB runs to 255,
 * inks are percentages, and Lab values are the same on both sides.
 */
#include "HLPDF/PDFColorTrafos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "PDFFunctionTestSupport.h"

namespace PDFColorTrafosTest {

using namespace PDFFunctionTestSupport;
using namespace HLColorTypes;

const HLColorType k2CLR = HLColorTypeForInks(2), k3CLR = HLColorTypeForInks(3);

// The ASSERT on the dimension leaves only this helper, so the loop never reads past the end of a
// result that is too short, and the caller goes on with its next case.
void ExpectValues(const HLVector& out, HLColorType type, const std::vector<double>& values, const std::string& what)
{
    ASSERT_EQ(out.GetDim(), static_cast<int32_t>(values.size())) << what;
    EXPECT_EQ(out.GetColorType(), type) << what;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(out.Get(static_cast<int32_t>(i)), values[i], 1e-5) << what << " value " << i;
}

// Gray 0.25 becomes (1 - 0.25) * 100 = 75, RGB 0.5 becomes 0.5 * 255 = 127.5 and CMYK 0.1 becomes
// 10. Pattern has no colour type, so its expected type is 0 and its values pass through.
TEST(PDFColorTrafos, PDFValuesToEngineValues)
{
    struct Case { const char* space; std::vector<double> in; HLColorType type; std::vector<double> out; };
    const Case cases[] = {
        {"/DeviceGray", {0}, kGray, {100}},
        {"/DeviceGray", {1}, kGray, {0}},
        {"[/DeviceGray]", {0.25}, kGray, {75}},
        {"[/CalGray << >>]", {0.25}, kGray, {75}},
        {"[/CalRGB << >>]", {1, 0.5, 0}, kRGB, {255, 127.5, 0}},
        {"/DeviceRGB", {0.2, 0.4, 1}, kRGB, {51, 102, 255}},
        {"/DeviceCMYK", {0.1, 0.2, 0.3, 0.4}, kCMYK, {10, 20, 30, 40}},
        {"[/Lab << /WhitePoint [0.9642 1 0.8249] >>]", {50, 20, -30}, kLab, {50, 20, -30}},
        {"/Pattern", {0.3, 7}, 0, {0.3, 7}},
    };
    for (const Case& c : cases) {
        FunctionDoc d;
        HLObjectPtr<PDF2ColorTrafo> t(new PDF2ColorTrafo(d.Parse(c.space)), true);
        // The input carries type 0, so the scale can come only from the space the transform was
        // built with.
        HLVector in(static_cast<int32_t>(c.in.size()), 0);
        for (size_t i = 0; i < c.in.size(); ++i)
            in[static_cast<int32_t>(i)] = c.in[i];
        ExpectValues(t->DoTrafo(in), c.type, c.out, c.space);
    }
    // RGB-named channels of an n-colour type are percentages like the others.
    HLObjectPtr<PDF2ColorTrafo> inks(new PDF2ColorTrafo(k2CLR), true);
    ExpectValues(inks->DoTrafo(Vec({0.5, 1})), k2CLR, {50, 100}, "2CLR");
    // Three values for a two-channel transform raise an error instead of being cut to fit.
    EXPECT_EQ(Raised([&] { inks->DoTrafo(Vec({0.5, 1, 1})); }).GetCode(), IndexError);
}

// The result type depends on how the transform was built. An ink type given together with a space
// is kept, while the same type without a space yields the HLNormColorType of its channel count.
TEST(PDFColorTrafos, EngineValuesToPDFValues)
{
    // A null space selects the constructor that takes only the type. Within DeviceN the channel
    // name picks the scale: RGB_G turns 51 into 51 / 255 = 0.2, while its neighbour Cyan turns 50
    // into 0.5.
    struct Case { HLColorType type; const char* space; std::vector<double> in; HLColorType outType; std::vector<double> out; };
    const HLColorType norm3 = HLNormColorType(3), norm4 = HLNormColorType(4), norm1 = HLNormColorType(1);
    const Case cases[] = {
        {kGray, nullptr, {25}, norm1, {0.75}},
        {kRGB, nullptr, {255, 51, 0}, norm3, {1, 0.2, 0}},
        {kCMYK, nullptr, {50, 0, 100, 25}, norm4, {0.5, 0, 1, 0.25}},
        {k3CLR, "/DeviceRGB", {255, 51, 0}, k3CLR, {1, 0.2, 0}},
        {k2CLR, "[/DeviceN [/Cyan /Orange] /DeviceCMYK null]", {50, 100}, k2CLR, {0.5, 1}},
        {k3CLR, "[/DeviceN [/Cyan /RGB_G /Orange] /DeviceCMYK null]", {50, 51, 100}, k3CLR, {0.5, 0.2, 1}},
        {k2CLR, nullptr, {50, 100}, HLNormColorType(2), {0.5, 1}},
        {0, "[/CalRGB << >>]", {255, 0, 51}, norm3, {1, 0, 0.2}},
        {0, "[/CalGray << >>]", {25}, norm1, {0.75}},
        {0, "/Pattern", {3, 4}, 0, {3, 4}},
        {kLab, "[/Lab << >>]", {50, 20, -30}, kLab, {50, 20, -30}},
    };
    for (const Case& c : cases) {
        FunctionDoc d;
        const std::string what = std::string(c.space ? c.space : "no space") + " " + std::to_string(c.type);
        HLObjectPtr<Color2PDFTrafo> t(c.space ? new Color2PDFTrafo(c.type, d.Parse(c.space)) : new Color2PDFTrafo(c.type),
                                      true);
        // A case whose type is 0 still needs a typed input, so it borrows the expected output
        // type: the CalRGB row feeds a norm3 vector. Pattern stays at 0.
        HLVector in(static_cast<int32_t>(c.in.size()), c.outType == 0 ? 0 : (c.type ? c.type : c.outType));
        for (size_t i = 0; i < c.in.size(); ++i)
            in[static_cast<int32_t>(i)] = c.in[i];
        ExpectValues(t->DoTrafo(in), c.outType, c.out, what);
    }
    FunctionDoc d;
    HLObjectPtr<Color2PDFTrafo> named(new Color2PDFTrafo(k2CLR, d.Parse("[/DeviceN [/Cyan /Orange] /DeviceCMYK null]")),
                                      true);
    EXPECT_EQ(named->GetChannelNames().GetCount(), 2);
    EXPECT_EQ(Raised([&] { named->DoTrafo(Vec({1, 2, 3})); }).GetCode(), IndexError);
    // Both answer to the transform root's class names only.
    HLObjectPtr<PDF2ColorTrafo> forward(new PDF2ColorTrafo(kRGB), true);
    // The casts give both pointers one common type, which the braced list needs.
    for (HLTrafo* t : {static_cast<HLTrafo*>(forward.GetPtr()), static_cast<HLTrafo*>(named.GetPtr())}) {
        EXPECT_STREQ(t->GetClassName(), "HLTrafo");
        EXPECT_EQ(t->DynamicCast("PDF2ColorTrafo"), nullptr);
        EXPECT_EQ(t->DynamicCast("Color2PDFTrafo"), nullptr);
        EXPECT_NE(t->DynamicCast("HLTrafo"), nullptr);
    }
}

// Inks arrive as percentages, go through the tint function as 0 to 1, and leave on the engine's
// scale of the alternate space. Gold at 50 gives 0.5 * 0.2 = 0.1, hence 10 for magenta. In the
// stitched RGB case 75 falls in the second half, where 0.75 is encoded to 0.5, so red is halfway
// to black at 127.5.
TEST(PDFColorTrafos, TintTransformsOfSeparationAndDeviceN)
{
    struct Case { std::string space; std::vector<double> inks; int32_t members; HLColorType type; std::vector<double> out; };
    // For gray, 25 becomes 0.25, the calculator returns 0.75, and the inversion brings it back to
    // 25. The DeviceN mix of 50 and 50 lies midway between the two pure inks. With FunctionType 1
    // the list has just two members and the single value comes out unchanged.
    const Case cases[] = {
        {"[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>]",
         {100}, 3, kCMYK, {0, 20, 100, 0}},
        {"[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>]",
         {50}, 3, kCMYK, {0, 10, 50, 0}},
        {"[/Separation /Gold [/Lab << >>] << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [70 10 60] /N 1 >>]",
         {100}, 4, kLab, {70, 10, 60}},
        {"[/Separation /Ink /DeviceGray @4]", {25}, 3, kGray, {25}},
        {"[/Separation /Ink /DeviceRGB << /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions"
         " [<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>"
         " << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 0] /N 1 >>] >>]",
         {75}, 3, kRGB, {127.5, 0, 0}},
        {"[/DeviceN [/Cyan /Orange] /DeviceCMYK @0]", {100, 0}, 3, kCMYK, {100, 0, 0, 0}},
        {"[/DeviceN [/Cyan /Orange] /DeviceCMYK @0]", {0, 100}, 3, kCMYK, {0, 60, 100, 0}},
        {"[/DeviceN [/Cyan /Orange] /DeviceCMYK @0]", {50, 50}, 3, kCMYK, {50, 30, 50, 0}},
        {"[/Separation /Odd /DeviceCMYK << /FunctionType 1 /Domain [0 1] >>]", {100}, 2, kCMYK, {100}},
    };
    for (const Case& c : cases) {
        FunctionDoc d;
        // @4 and @0 stand for a calculator and a sampled tint function of the document.
        const PDFObj calculator = d.Program("{ 1 exch sub }");
        // Two by two grid points with four one-byte outputs make 16 bytes. The length is passed
        // explicitly because the literal contains zero bytes, at which the string would otherwise
        // end.
        const PDFObj sampled = d.Stream("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [2 2]"
                                        " /BitsPerSample 8 >>",
                                        std::string("\0\0\0\0\xff\0\0\0\0\x99\xff\0\xff\x99\xff\0", 16));
        std::string space = c.space;
        // Object numbers exist only once the functions are in the document, so the marks are
        // replaced by references here. Both marks are two characters long, which the replace call
        // relies on.
        for (auto [mark, function] : {std::pair<const char*, PDFObj>{"@4", calculator}, {"@0", sampled}})
            if (size_t at = space.find(mark); at != std::string::npos)
                space.replace(at, 2, std::to_string(function.GetRefObjNum()) + " 0 R");
        SCOPED_TRACE(space);
        HLObjectPtr<HLTrafoList> tint(PDFMakeTintTrafo(d.Parse(space)), true);
        ASSERT_TRUE(tint.GetPtr()) << c.space;
        EXPECT_EQ(tint->GetCount(), c.members) << c.space;
        HLVector inks(static_cast<int32_t>(c.inks.size()), HLColorTypeForInks(static_cast<int32_t>(c.inks.size())));
        for (size_t i = 0; i < c.inks.size(); ++i)
            inks[static_cast<int32_t>(i)] = c.inks[i];
        ExpectValues(tint->DoTrafo(inks), c.type, c.out, c.space);
    }
    FunctionDoc d;
    // Spaces without a usable tint function, such as a Separation that lacks its third operand,
    // are answered with null and not with an error.
    for (const char* space : {"/DeviceRGB", "[/Separation /A /DeviceRGB]", "[/Indexed /DeviceRGB 1 <00>]", "3"})
        EXPECT_EQ(PDFMakeTintTrafo(d.Parse(space)), nullptr) << space;
}

TEST(PDFColorTrafos, FunctionsEvaluateWithoutHeapAllocation)
{
    FunctionDoc d;
    std::string samples;
    // Three samples in each of four dimensions are 81 grid points, each with four one-byte
    // outputs.
    for (int32_t i = 0; i < 81 * 4; ++i)
        samples += static_cast<char>((i * 37) & 0xff);
    HLObjectPtr<PDFFunctionTrafo> sampled = Make(d.Stream(
        "<< /FunctionType 0 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [3 3 3 3] /BitsPerSample 8 >>",
        samples));
    HLObjectPtr<PDFFunctionTrafo> exponential =
        Make(d.Parse("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1.5 >>"));
    // Each "4 1 roll" moves the finished top value to the bottom, so the four inputs are handled
    // from last to first. For 0.2 0.7 0.4 0.9 the results are 0.04 0.2 0.6 0.1; the first is 0.2
    // times the already converted second value.
    HLObjectPtr<PDFFunctionTrafo> calculator = Make(d.Program(
        "{ 1 exch sub 4 1 roll 1 exch sub 4 1 roll dup 0.5 gt { 0.5 sub } { 2 mul } ifelse 4 1 roll 3 index mul"
        " 4 1 roll }",
        "[0 1 0 1 0 1 0 1]", "[0 1 0 1 0 1 0 1]"));
    const HLVector four = Vec({0.2, 0.7, 0.4, 0.9}), one = Vec({0.6});
    // One evaluation of each function runs before counting starts, so set-up on first use would
    // not be counted. The input vectors are built beforehand for the same reason.
    double sum = sampled->DoTrafo(four).Get(0) + exponential->DoTrafo(one).Get(1) + calculator->DoTrafo(four).Get(2);
    EXPECT_EQ(HLAllocationsDuring([&] {
                  for (int32_t i = 0; i < 50; ++i)
                      sum += sampled->DoTrafo(four).Get(3) + exponential->DoTrafo(one).Get(2) +
                             calculator->DoTrafo(four).Get(1);
              }),
              0);
    // Using the sum keeps the evaluations from being dropped as unused.
    EXPECT_GT(sum, 0.0);
}

}  // namespace PDFColorTrafosTest
