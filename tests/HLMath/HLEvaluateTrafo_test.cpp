/*
 * Runs formula text as a colour transformation and checks the vectors, data sets and errors that
 * come out. Channels enter a formula as x0, x1 and so on, or as xi for a pass over each channel,
 * while a matrix formula sees the whole vector as x. A second vector supplies the y values.
 * Variables belong to the transformation and outlive a call, so several tests depend on how often
 * and in what order DoTrafo runs.
 */
#include "HLMath/HLEvaluateTrafo.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLTestSupport.h"

namespace {

constexpr HLColorType kEvaluateTrafoTestLab = 0x4C616220;   // "Lab "
constexpr HLColorType kEvaluateTrafoTestCMYK = 0x434D594B;  // "CMYK"

HLVector EvaluateTrafoTestValues(std::vector<double> v, HLColorType type = 0)
{
    return HLVector(static_cast<int32_t>(v.size()), type, v.data());
}

void EvaluateTrafoTestExpectValues(const HLVector& v, std::vector<double> expected)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < v.GetDim(); ++i)
        EXPECT_NEAR(v.Get(i), expected[static_cast<size_t>(i)], 1e-12) << i;
}

HLObjectPtr<HLEvaluateTrafo> Trafo(const char* formula)
{
    return HLObjectPtr<HLEvaluateTrafo>(new HLEvaluateTrafo(formula), true);
}

}  // namespace

TEST(HLEvaluateTrafo, ScalarChannels)
{
    HLVector out = Trafo("x1=0;x2=0;")->DoTrafo(EvaluateTrafoTestValues({50, 20, -10}, kEvaluateTrafoTestLab));
    EvaluateTrafoTestExpectValues(out, {50, 0, 0});
    EXPECT_EQ(out.GetColorType(), kEvaluateTrafoTestLab);

    // Statements run in order on the current values, and a newline separates them as a semicolon
    // does. x0 becomes 0.8 / 2 = 0.4 first, so x1 is 0.9 - 0.4 = 0.5; the old x0 would give 0.1.
    // Channels 2 and 3 are not assigned and pass through.
    HLObjectPtr<HLEvaluateTypeTrafo> typed(new HLEvaluateTypeTrafo("x0=x0/2\nx1 = x1-x0", 4, 4, kEvaluateTrafoTestCMYK, kEvaluateTrafoTestCMYK), true);
    EvaluateTrafoTestExpectValues(typed->DoTrafo(EvaluateTrafoTestValues({0.8, 0.9, 0.1, 0.2}, kEvaluateTrafoTestCMYK)), {0.4, 0.5, 0.1, 0.2});
    EXPECT_EQ(typed->GetSrcDim(), 4);
    // The typed form answers with the dimension and type it was constructed with, whatever the
    // argument says.
    EXPECT_EQ(typed->GetDstDim(3), 4);
    EXPECT_EQ(typed->GetDstType(kEvaluateTrafoTestLab), kEvaluateTrafoTestCMYK);
    EXPECT_TRUE(typed->DynamicCast("HLEvaluateTrafo"));
    EXPECT_TRUE(typed->DynamicCast("HLTrafo"));
}

TEST(HLEvaluateTrafo, PerChannelPassAndYVector)
{
    EvaluateTrafoTestExpectValues(Trafo("xi = xi * 2")->DoTrafo(EvaluateTrafoTestValues({1, 2, 3})), {2, 4, 6});
    auto t = Trafo("xi = xi + yi");
    // The y vector may be shorter than the input: its last value serves the remaining channels, so
    // the third one gives 3 + 20 = 23.
    t->SetYVector(EvaluateTrafoTestValues({10, 20}));
    EvaluateTrafoTestExpectValues(t->DoTrafo(EvaluateTrafoTestValues({1, 2, 3})), {11, 22, 23});
    auto y = Trafo("y0 = 5; x0 = x0 + y0");
    y->SetYVector(EvaluateTrafoTestValues({1}));
    EvaluateTrafoTestExpectValues(y->DoTrafo(EvaluateTrafoTestValues({1})), {6});
    EvaluateTrafoTestExpectValues(y->DoTrafo(EvaluateTrafoTestValues({1})), {6});  // y0 is set from the y vector again
    // Channels from 10 on pass through; formulas cannot name them.
    std::vector<double> eleven(11, 1.0);
    HLVector wide = Trafo("x0 = 7; x9 = 9")->DoTrafo(EvaluateTrafoTestValues(eleven));
    EXPECT_EQ(wide.Get(0), 7);
    EXPECT_EQ(wide.Get(9), 9);
    EXPECT_EQ(wide.Get(10), 1);
    // Variables keep their values between vectors.
    auto counter = Trafo("n = n + 1; x0 = n");
    // The formula reads n before assigning it, and reading an undefined variable raises, so n
    // needs a starting value. Two vectors then count it from 0 to 2.
    counter->SetVariable("n", 0);
    counter->DoTrafo(EvaluateTrafoTestValues({0}));
    EvaluateTrafoTestExpectValues(counter->DoTrafo(EvaluateTrafoTestValues({0})), {2});
    EXPECT_EQ(counter->GetVariable("n"), 2);
    EXPECT_TRUE(counter->UsesVariable("n"));
    EXPECT_FALSE(counter->UsesVariable("x1"));
}

TEST(HLEvaluateTrafo, MatrixMode)
{
    auto twice = Trafo("x = x * [2]");
    EXPECT_TRUE(twice->IsMatrixMode());
    HLVector out = twice->DoTrafo(EvaluateTrafoTestValues({1, 2, 3}, kEvaluateTrafoTestLab));
    EvaluateTrafoTestExpectValues(out, {2, 4, 6});
    EXPECT_EQ(out.GetColorType(), kEvaluateTrafoTestLab);
    // A 2 x 3 matrix times three channels leaves two, so the output dimension follows from the
    // formula and not from the input.
    EvaluateTrafoTestExpectValues(Trafo("x = [1 0 0; 0 1 0] * x")->DoTrafo(EvaluateTrafoTestValues({4, 5, 6})), {4, 5});
    // Without a matrix literal the formula stays in scalar mode, even though it calls trans. Only
    // the numbered channels are defined there, so the plain name x is reported as undefined.
    auto scalar = Trafo("x = trans(trans(x)) * 2");
    EXPECT_FALSE(scalar->IsMatrixMode());
    try {
        scalar->DoTrafo(EvaluateTrafoTestValues({1}));
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), StringInvalid);
        EXPECT_STREQ(e.GetDetail(), "Undefined: x");
    }
}

// A worker copy parses in a parser of its own and starts from the variables and y vector the
// original holds, so both answer alike from there while the original's variables run on alone.
TEST(HLEvaluateTrafo, AWorkerCopyStartsFromTheOriginalsVariablesWithAParserOfItsOwn)
{
    // One formula per mode. In the scalar one n goes from 4 to 5 and x0 becomes 5 + 2 + 10 = 17;
    // the second run gives 18.
    for (const char* formula : {"n = n + 1; x0 = n + x1 + y0", "x = x * [2]"}) {
        auto original = Trafo(formula);
        original->SetVariable("n", 4);
        original->SetYVector(EvaluateTrafoTestValues({10}));
        HLObjectPtr<HLTrafo> copy(HLMakeWorkerCopy(original.GetPtr()), true);
        ASSERT_TRUE(copy.IsValid()) << formula;
        EXPECT_NE(copy.GetPtr(), original.GetPtr());
        const HLVector in = EvaluateTrafoTestValues({1, 2});
        // The copy runs before the original on purpose: if they shared n, the original would
        // already start from 5 and answer 18 instead of 17.
        const HLVector fromCopy = copy->DoTrafo(in);
        const HLVector fromOriginal = original->DoTrafo(in);
        EvaluateTrafoTestExpectValues(fromCopy, {fromOriginal.Get(0), fromOriginal.Get(1)});
        EXPECT_EQ(copy->DoTrafo(in).Get(0), original->DoTrafo(in).Get(0)) << formula;
    }
    HLObjectPtr<HLTrafo> typed(new HLEvaluateTypeTrafo("x0 = 1 - x0", 1, 1, 0, 0), true);
    HLObjectPtr<HLTrafo> typedCopy(HLMakeWorkerCopy(typed.GetPtr()), true);
    ASSERT_TRUE(typedCopy.IsValid());
    // The copy must keep the derived class, or the fixed dimensions and types would be lost.
    EXPECT_NE(dynamic_cast<HLEvaluateTypeTrafo*>(typedCopy.GetPtr()), nullptr);
    EXPECT_EQ(typedCopy->GetSrcDim(), 1);
}

TEST(HLEvaluateTrafo, FormulaErrors)
{
    // An unknown character already raises in the constructor. An incomplete expression is accepted
    // there and raises on each DoTrafo, so the first failure must not change what the second call
    // reports.
    ExpectError([] { Trafo("x0 = $"); }, FormatErr, 442, "HLEvaluate");
    auto broken = Trafo("x0 = (");
    ExpectError([&] { broken->DoTrafo(EvaluateTrafoTestValues({1})); }, FormatErr, 696, "HLEvaluate");
    ExpectError([&] { broken->DoTrafo(EvaluateTrafoTestValues({2})); }, FormatErr, 696, "HLEvaluate");
}

TEST(HLEvaluateTrafo, DataSets)
{
    HLMatrix in(3, 4, kEvaluateTrafoTestLab);
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 3; ++r)
            in.GetRef(r, c) = r + 10 * c;
    HLMatrix out = Trafo("x1 = x0 + x2")->DoTrafoMatrix(in, nullptr);
    ASSERT_EQ(out.GetWidth(), 4);
    EXPECT_EQ(out.GetColorType(), kEvaluateTrafoTestLab);
    // Column 3 holds 30, 31, 32, and the formula replaces its middle value with 30 + 32 = 62.
    EXPECT_DOUBLE_EQ(out.Get(1, 3), 30 + 32);
    HLObjectPtr<HLEvaluateTypeTrafo> typed(new HLEvaluateTypeTrafo("x0 = x0", 3, 3, kEvaluateTrafoTestLab, kEvaluateTrafoTestCMYK), true);
    // With no columns there is no result to take the type from, yet the output still carries the
    // destination type.
    HLMatrix empty = typed->DoTrafoMatrix(HLMatrix(3, 0, kEvaluateTrafoTestLab), nullptr);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetColorType(), kEvaluateTrafoTestCMYK);
    // A formula that changes the channel count in matrix mode fits the first result's size.
    HLMatrix fewer = Trafo("x = [1 0 0; 0 1 0] * x")->DoTrafoMatrix(in, nullptr);
    EXPECT_EQ(fewer.GetHeight(), 2);
}
