/*
 * Checks how function dictionaries become transforms and what those transforms compute. Apart from
 * the clipping and interpolation helpers, the tests parse PDF syntax through a FunctionDoc, pass
 * the object to the factory, directly or through Make, and then evaluate the result with DoTrafo
 * or read its accessors. Errors can surface while the factory builds the function or later on
 * evaluation; wrapping just one of these calls in Raised pins down which it is. The case tables
 * take a new document per row, so nothing carries over between rows.
 */
#include "HLPDF/PDFFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "PDFFunctionTestSupport.h"

namespace PDFFunctionsTest {

using namespace PDFFunctionTestSupport;

// Limits come as one pair per value, and the smaller number of a pair is the lower limit wherever
// it stands.
TEST(PDFFunctions, ClipToLimitsTakesEitherOrderOfAPair)
{
    // The pairs are (0, 1), (1, 0) and (-1, 1): -0.5 rises to 0, 2 falls to 1 although its pair is
    // reversed, and 0.25 is inside and stays.
    const HLVector clipped = PDFClipToLimits(Vec({0, 1, 1, 0, -1, 1}), Vec({-0.5, 2, 0.25}));
    EXPECT_EQ(clipped, Vec({0, 1, 0.25}));
    // Two values against a single pair is a count mismatch and raises instead of leaving the
    // second value unclipped.
    EXPECT_EQ(Raised([] { PDFClipToLimits(Vec({0, 1}), Vec({0.5, 0.5})); }).GetCode(), IndexError);
    // A quarter of the way from 0 to 1 gives 10 + 0.25 * 10 = 12.5. The next line has a falling
    // target: 3 is halfway from 2 to 4, so the result is halfway from 1 down to 0.
    EXPECT_DOUBLE_EQ(PDFInterpolate(0.25, 0, 1, 10, 20), 12.5);
    EXPECT_DOUBLE_EQ(PDFInterpolate(3, 2, 4, 1, 0), 0.5);
}

// An output is C0 + x^N * (C1 - C0), with x first clipped to Domain and the result clipped to
// Range.
TEST(PDFFunctions, ExponentialFunctions)
{
    struct Case { const char* dict; std::vector<double> in, out; };
    // With N 0 the power is 1 even at x = 0, so C1 results. Without C0 and C1 the output runs from
    // 0 to 1. Inputs 2 and -3 are clipped to 1 and 0 before the power. On Domain [0 4] the input 3
    // yields 1 when no Range is given, because the Range derived from C0 and C1 is [0 1]; an
    // explicit [0 10] lets the 3 through.
    const Case cases[] = {
        {"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0.5] /N 1 >>", {0.25}, {0.75, 0.25, 0.125}},
        {"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0.5] /N 0 >>", {0.0}, {0, 1, 0.5}},
        {"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0.5] /N 0 >>", {0.7}, {0, 1, 0.5}},
        {"<< /FunctionType 2 /Domain [0 1] /N 2 >>", {0.5}, {0.25}},
        {"<< /FunctionType 2 /Domain [0 1] /N 2 >>", {2.0}, {1}},
        {"<< /FunctionType 2 /Domain [1 0] /N 2 >>", {-3.0}, {0}},
        {"<< /FunctionType 2 /Domain [0 4] /N 1 >>", {3.0}, {1}},
        {"<< /FunctionType 2 /Domain [0 4] /Range [0 10] /N 1 >>", {3.0}, {3}},
        {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>", {1.0}, {0, 0.2, 1, 0}},
    };
    for (const Case& c : cases) {
        FunctionDoc d;
        HLObjectPtr<PDFFunctionTrafo> f = Make(d.Parse(c.dict));
        ASSERT_TRUE(f.GetPtr()) << c.dict;
        EXPECT_EQ(f->GetSrcDim(), 1);
        EXPECT_EQ(f->GetDstDim(0), static_cast<int32_t>(c.out.size()));
        const HLVector in = VecOf(c.in);
        const HLVector out = f->DoTrafo(in);
        // A wrong dimension has to end the test here, since the loop below indexes the output by
        // the expected count.
        ASSERT_EQ(out.GetDim(), static_cast<int32_t>(c.out.size())) << c.dict;
        for (size_t j = 0; j < c.out.size(); ++j)
            EXPECT_NEAR(out.Get(static_cast<int32_t>(j)), c.out[j], 1e-6) << c.dict << " output " << j;
    }
}

// A limit pair is handed out as written; its order is sorted out at clipping and not in the
// accessors.
TEST(PDFFunctions, DomainAndRangeAccessors)
{
    FunctionDoc d;
    HLObjectPtr<PDFFunctionTrafo> f =
        Make(d.Parse("<< /FunctionType 2 /Domain [0 1 5] /Range [4 2 0 8] /C0 [0 0] /C1 [1 1] /N 1 >>"));
    // Three Domain numbers make one whole pair, so there is one input, yet GetDomain still returns
    // the 5.
    EXPECT_EQ(f->GetSrcDim(), 1);
    EXPECT_EQ(f->GetDomain(), Vec({0, 1, 5}));
    EXPECT_EQ(f->GetDomainMins(), Vec({0}));
    EXPECT_EQ(f->GetDomainMaxs(), Vec({1}));
    // The pair 4 2 is not swapped: the "min" is its first number, 4, and the "max" its second, 2.
    EXPECT_EQ(f->GetRangeMins(), Vec({4, 0}));
    EXPECT_EQ(f->GetRangeMaxs(), Vec({2, 8}));
    // 5 is clipped into 2..4 and gives 4, and 9 into 0..8 gives 8.
    EXPECT_EQ(f->ClipToRange(Vec({5, 9})), Vec({4, 8}));
    // The odd Domain element belongs to no input.
    EXPECT_EQ(Raised([&] { f->ClipToDomain(Vec({0.5, 0.5})); }).GetCode(), IndexError);
    // A transform without a dictionary has no limits and no formula, so values pass through
    // unchanged. Its dimensions are whatever the setters stored, and GetDstDim returns the stored
    // 2 for the argument 7.
    HLObjectPtr<PDFFunctionTrafo> bare(new PDFFunctionTrafo, true);
    EXPECT_EQ(bare->ClipToRange(Vec({5, 9})), Vec({5, 9}));
    EXPECT_EQ(bare->DoTrafo(Vec({5, 9})), Vec({5, 9}));
    bare->SetSrcDim(3);
    bare->SetDstDim(2);
    EXPECT_EQ(bare->GetSrcDim(), 3);
    EXPECT_EQ(bare->GetDstDim(7), 2);
}

// An unsupported FunctionType is reported by a null result, whereas a missing required entry
// raises. Callers must handle both.
TEST(PDFFunctions, FactoryAndEntryErrors)
{
    FunctionDoc d;
    EXPECT_EQ(Make(d.Parse("<< /FunctionType 1 /Domain [0 1] >>")).GetPtr(), nullptr);
    EXPECT_EQ(Make(d.Parse("<< /FunctionType 5 /Domain [0 1] >>")).GetPtr(), nullptr);
    EXPECT_EQ(Raised([&] { Make(d.Parse("<< /Domain [0 1] /N 1 >>")); }).GetCode(), PDFError);
    // C0 longer than C1 fails where the Range is derived, or else on evaluation.
    EXPECT_EQ(Raised([&] { Make(d.Parse("<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1] /N 1 >>")); }).GetCode(),
              IndexError);
    // With an explicit Range nothing has to be derived from C0 and C1, so construction succeeds
    // and the length mismatch shows up in DoTrafo.
    HLObjectPtr<PDFFunctionTrafo> ranged =
        Make(d.Parse("<< /FunctionType 2 /Domain [0 1] /Range [0 1 0 1] /C0 [0 0] /C1 [1] /N 1 >>"));
    EXPECT_EQ(Raised([&] { ranged->DoTrafo(Vec({0.5})); }).GetCode(), IndexError);
    // Domain is missing here and N on the next line; both are required when the function is built.
    EXPECT_EQ(Raised([&] { Make(d.Parse("<< /FunctionType 2 /C1 [1] /N 1 >>")); }).GetCode(), PDFError);
    EXPECT_EQ(Raised([&] { Make(d.Parse("<< /FunctionType 2 /Domain [0 1] >>")); }).GetCode(), PDFError);
    HLObjectPtr<PDFFunctionTrafo> plain = Make(d.Parse("<< /FunctionType 2 /Domain [0 1] /N 1 >>"));
    // The input must have exactly as many values as Domain has pairs; zero and two both fail for
    // this one-input function.
    EXPECT_EQ(Raised([&] { plain->DoTrafo(HLVector()); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { plain->DoTrafo(Vec({0.5, 0.5})); }).GetCode(), IndexError);
}

// Passing true as the last factory argument hands over one reference to the trace stream, whether
// or not a function comes back.
TEST(PDFFunctions, AdoptedTraceStreamIsKeptOrReleased)
{
    FunctionDoc d;
    HLObjectPtr<HLBuffer> trace(new HLBuffer, true);
    // This extra reference is the one the factory takes over. Without it, releasing the function
    // would use up the reference held by the test's own pointer.
    trace->AddRef();
    HLObjectPtr<PDFFunctionTrafo> f(
        PDFCreateFunctionTrafo(d.Parse("<< /FunctionType 2 /Domain [0 1] /N 1 >>"), trace.GetPtr(), true), true);
    EXPECT_EQ(f->GetTraceStream(), trace.GetPtr());
    // The count stays at 2, one for the test and one for the function, so the factory adopted the
    // reference without adding another.
    EXPECT_EQ(trace->GetRefCount(), 2);
    f.Release();
    EXPECT_EQ(trace->GetRefCount(), 1);
    // An unsupported type gives the adopted reference back as well.
    trace->AddRef();
    EXPECT_EQ(PDFCreateFunctionTrafo(d.Parse("<< /FunctionType 1 >>"), trace.GetPtr(), true), nullptr);
    EXPECT_EQ(trace->GetRefCount(), 1);
}

// The input is clipped to Domain, Bounds select the sub-function, and Encode maps the chosen
// subdomain onto that function's input.
TEST(PDFFunctions, StitchingChoosesTheSubdomain)
{
    // The two sub-functions have outputs far apart, 0 to 10 and 100 to 200, so a result shows
    // which one was chosen.
    const std::string exponents = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [10] /N 1 >>"
                                  " << /FunctionType 2 /Domain [0 1] /C0 [100] /C1 [200] /N 1 >>";
    struct Case { std::string dict; double in, out; };
    // With the bound 0.5, input 0.25 is halfway through the first subdomain and gives 5, while 0.5
    // itself belongs to the second and gives 100. Input 7 is clipped to 1. A reversed Encode runs
    // backwards, though 0.75 is the midpoint and gives 150 either way. In the last row 0.5 is
    // halfway through [0, 1), so Encode 0.3 to 0.6 gives 0.45.
    const Case cases[] = {
        {"<< /FunctionType 3 /Domain [0 1] /Functions [" + exponents + "] /Bounds [0.5] /Encode [0 1 0 1] >>", 0.25, 5},
        {"<< /FunctionType 3 /Domain [0 1] /Functions [" + exponents + "] /Bounds [0.5] /Encode [0 1 0 1] >>", 0.5, 100},
        {"<< /FunctionType 3 /Domain [0 1] /Functions [" + exponents + "] /Bounds [0.5] /Encode [0 1 0 1] >>", 1, 200},
        {"<< /FunctionType 3 /Domain [0 1] /Functions [" + exponents + "] /Bounds [0.5] /Encode [0 1 0 1] >>", 7, 200},
        {"<< /FunctionType 3 /Domain [0 1] /Functions [" + exponents + "] /Bounds [0.5] /Encode [1 0 1 0] >>", 0.75, 150},
        // One sub-function covers the whole Domain and reads no Bounds.
        {"<< /FunctionType 3 /Domain [0 2] /Functions [<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [10] /N 1 >>]"
         " /Encode [0 1] >>", 1, 5},
        // An unsupported sub-function gives the encoded value, clipped to Range.
        {"<< /FunctionType 3 /Domain [0 1] /Range [0 0.5] /Functions [<< /FunctionType 1 >>] /Encode [0 1] >>", 0.25, 0.25},
        {"<< /FunctionType 3 /Domain [0 1] /Range [0 0.5] /Functions [<< /FunctionType 1 >>] /Encode [0 1] >>", 0.75, 0.5},
        // A subdomain of no width gives the start of its encoding.
        {"<< /FunctionType 3 /Domain [0 1] /Range [0 1] /Functions [<< /FunctionType 1 >> << /FunctionType 1 >>]"
         " /Bounds [1] /Encode [0.3 0.6 0.2 0.9] >>", 1, 0.2},
        {"<< /FunctionType 3 /Domain [0 1] /Range [0 1] /Functions [<< /FunctionType 1 >> << /FunctionType 1 >>]"
         " /Bounds [1] /Encode [0.3 0.6 0.2 0.9] >>", 0.5, 0.45},
    };
    for (const Case& c : cases) {
        FunctionDoc d;
        HLObjectPtr<PDFFunctionTrafo> f = Make(d.Parse(c.dict));
        const HLVector out = f->DoTrafo(Vec({c.in}));
        ASSERT_EQ(out.GetDim(), 1) << c.dict;
        EXPECT_NEAR(out.Get(0), c.out, 1e-6) << c.dict << " at " << c.in;
    }
}

// Without a Range entry, the limits of each output span those of the supported sub-functions.
TEST(PDFFunctions, StitchingRangeIsTheUnionOfTheSubFunctions)
{
    FunctionDoc d;
    HLObjectPtr<PDFFunctionTrafo> f = Make(d.Parse(
        "<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /C0 [0 5] /C1 [1 6] /N 1 >>"
        " << /FunctionType 1 >> << /FunctionType 2 /Domain [0 1] /C0 [-2 9] /C1 [0.5 7] /N 1 >>]"
        " /Bounds [0.3 0.6] /Encode [0 1 0 1 0 1] >>"));
    EXPECT_EQ(f->GetDstDim(0), 2);
    // The first output spans 0..1 and -2..0.5, together -2..1. The second spans 5..6 and 7..9,
    // together 5..9, although C0 is the larger end there. The unsupported function in the middle
    // adds nothing.
    EXPECT_EQ(f->GetRange(), Vec({-2, 1, 5, 9}));
}

TEST(PDFFunctions, StitchingErrorsAndNesting)
{
    FunctionDoc d;
    // An empty Functions array is accepted at construction and fails when there is no sub-function
    // to evaluate.
    HLObjectPtr<PDFFunctionTrafo> empty =
        Make(d.Parse("<< /FunctionType 3 /Domain [0 1] /Functions [] /Encode [] >>"));
    EXPECT_EQ(Raised([&] { empty->DoTrafo(Vec({0.5})); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { Make(d.Parse("<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 1 >>"
                                        " << /FunctionType 1 >>] /Encode [0 1 0 1] >>")); })
                  .GetCode(),
              PDFError);

    // A function that names itself, directly or through another one, ends with the nesting error.
    d.Add(5, "<< /FunctionType 3 /Domain [0 1] /Functions [5 0 R] /Encode [0 1] >>");
    // Objects 6 and 7 name each other, so the loop can enter the cycle from either side.
    d.Add(6, "<< /FunctionType 3 /Domain [0 1] /Functions [7 0 R] /Encode [0 1] >>");
    d.Add(7, "<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 1 >> 6 0 R] /Bounds [0.5]"
             " /Encode [0 1 0 1] >>");
    for (int32_t number : {5, 6, 7}) {
        const HLError error = Raised([&] { Make(d.doc->MakeRef(number, 0)); });
        EXPECT_EQ(error.GetCode(), PDFError) << number;
        // The detail text is compared too, because PDFError is also the code for missing entries.
        EXPECT_STREQ(error.GetDetail(), "Invalid function (nesting)") << number;
    }
    // The same sub-function twice side by side is no cycle.
    d.Add(8, "<< /FunctionType 2 /Domain [0 1] /N 1 >>");
    EXPECT_TRUE(Make(d.Parse("<< /FunctionType 3 /Domain [0 1] /Functions [8 0 R 8 0 R] /Bounds [0.5]"
                             " /Encode [0 1 0 1] >>"))
                    .GetPtr());

    // Chains of stitching functions: 16 levels below the outermost are allowed, 17 are not.
    for (int32_t levels : {16, 17}) {
        // A new document per chain lets both runs use the object numbers from 100 upwards.
        FunctionDoc chain;
        chain.Add(100, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
        // Object 100 + i names object 99 + i, so the top object has exactly the given number of
        // levels below it, ending at the exponential function 100.
        for (int32_t i = 1; i <= levels; ++i)
            chain.Add(100 + i, "<< /FunctionType 3 /Domain [0 1] /Functions [" + std::to_string(99 + i) +
                                   " 0 R] /Encode [0 0.5] >>");
        PDFObj top = chain.doc->MakeRef(100 + levels, 0);
        if (levels == 16) {
            HLObjectPtr<PDFFunctionTrafo> f = Make(top);
            // Each level halves the encoded input.
            EXPECT_NEAR(f->DoTrafo(Vec({1})).Get(0), 1.0 / 65536, 1e-12);
        } else {
            EXPECT_STREQ(Raised([&] { Make(top); }).GetDetail(), "Invalid function (nesting)");
        }
    }
}

}  // namespace PDFFunctionsTest
