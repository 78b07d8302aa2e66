#include "HLColor/Separation/HLDeviceValueRefiner.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLInvTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

HLMatrix RefinerColumns(HLColorType type, const std::vector<HLVector>& colours)
{
    HLMatrix m(colours.front().GetDim(), static_cast<int32_t>(colours.size()), type);
    for (size_t i = 0; i < colours.size(); ++i)
        m.SetCol(static_cast<int32_t>(i), colours[i]);
    return m;
}

HLMatrix RefinerPredict(HLTrafo& model, const HLMatrix& device, const HLVector& shift)
{
    HLMatrix out(3, device.GetWidth(), kLab);
    for (int32_t i = 0; i < device.GetWidth(); ++i)
        out.SetCol(i, model.DoTrafo(device.GetCol(i)) + shift);
    return out;
}

// Mid-range CMYK samples whose colours the printer can reach a few L* either side of.
HLMatrix RefinerSamples()
{
    std::vector<HLVector> colours;
    for (double c : {15.0, 45.0, 75.0})
        for (double m : {15.0, 45.0, 75.0})
            for (double y : {15.0, 60.0})
                for (double k : {0.0, 30.0})
                    colours.push_back(InvTestCMYK(c, m, y, k));
    return RefinerColumns(kCMYK, colours);
}

}  // namespace

TEST(HLDeviceValueRefiner, MeasurementsWithinTheLimitKeepTheDeviceValues)
{
    InvTestPrinter model(kCMYK);
    const HLMatrix device = RefinerColumns(kCMYK, {InvTestCMYK(20, 40, 60, 10), InvTestCMYK(70, 10, 30, 0)});
    const HLMatrix targets = RefinerPredict(model, device, InvTestLab(0, 0, 0));
    const HLMatrix measured = RefinerPredict(model, device, InvTestLab(1.5, -1, 0.5));
    HLDeviceValueRefiner refiner(-1, 2.0);
    const HLMatrix result = refiner.Refine(&model, device, measured, targets, nullptr, nullptr);
    ASSERT_EQ(result.GetWidth(), 2);
    EXPECT_EQ(result.GetColorType(), kCMYK);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(result.Get(c, i), device.Get(c, i));
}

TEST(HLDeviceValueRefiner, APredictionOnItsTargetIsSearchedAtTheWholeMeasuredDeviation)
{
    InvTestSettingsGuard guard;
    InvTestPrinter model(kCMYK);
    const HLVector f = InvTestCMYK(30, 40, 50, 20);
    const HLMatrix device = RefinerColumns(kCMYK, {f});
    const HLMatrix targets = RefinerPredict(model, device, InvTestLab(0, 0, 0));
    const HLMatrix measured = RefinerPredict(model, device, InvTestLab(3, 0, 0));
    HLDeviceValueRefiner refiner(-1, 0.5);
    HLMatrix corrected;
    const HLMatrix result = refiner.Refine(&model, device, measured, targets, &corrected, nullptr);
    const HLVector c = model.DoTrafo(f);
    ASSERT_EQ(corrected.GetWidth(), 1);
    EXPECT_EQ(corrected.GetColorType(), kLab);
    EXPECT_NEAR(corrected.Get(0, 0), c.At(0) - 3, 1e-9);
    EXPECT_NEAR(corrected.Get(1, 0), c.At(1), 1e-9);
    EXPECT_NEAR(corrected.Get(2, 0), c.At(2), 1e-9);
    // The new device value prints the corrected target and keeps the black ratio roughly.
    const HLVector printed = model.DoTrafo(result.GetCol(0));
    EXPECT_NEAR(printed.At(0), c.At(0) - 3, 1.0);
    EXPECT_GT(result.Get(3, 0), f.At(3));
    EXPECT_GT(result.Get(0, 0), f.At(0));
}

TEST(HLDeviceValueRefiner, AnUnreachableTargetIsTriedAtHalvedSharesAndTheSampleKeepsItsValue)
{
    InvTestSettingsGuard guard;
    InvTestPrinter model(kCMYK);
    const HLVector f = InvTestCMYK(20, 20, 20, 0);
    const HLMatrix device = RefinerColumns(kCMYK, {f});
    const HLVector c = model.DoTrafo(f);
    // Target and measurement equally far from the prediction: r = 0.5; the shift is so large that
    // even an eighth of it lies far outside the printer's colours.
    const HLVector v = InvTestLab(0, 0, 900);
    const HLMatrix targets = RefinerColumns(kLab, {c + v});
    const HLMatrix measured = RefinerColumns(kLab, {c + 2 * v});
    HLDeviceValueRefiner refiner(-1, 0.5);
    HLMatrix corrected;
    const HLMatrix result = refiner.Refine(&model, device, measured, targets, &corrected, nullptr);
    for (int32_t ch = 0; ch < 4; ++ch)
        EXPECT_EQ(result.Get(ch, 0), f.At(ch));
    // The last attempt was r = 0.125 (0.0625 is not tried).
    EXPECT_NEAR(corrected.Get(2, 0), c.At(2) - 0.125 * 900, 1e-6);
    EXPECT_NEAR(corrected.Get(0, 0), c.At(0), 1e-9);
}

TEST(HLDeviceValueRefiner, FailuresNameTheInverse)
{
    HLDeviceValueRefiner refiner(-1, 1);
    const HLMatrix device = RefinerColumns(kCMYK, {InvTestCMYK(1, 2, 3, 4)});
    ExpectError([&] { refiner.Refine(nullptr, device, device, device, nullptr, nullptr); }, ArgErr, 1467);
    InvTestPrinter model(kCMYK);
    const HLDeviceLinkOptimizer optimizer(-1, 0);
    HLDefaultColorTrafo identity(kCMYK, kCMYK);
    ExpectError([&] { optimizer.Optimize(nullptr, &model, device, device, device, nullptr); }, ArgErr, 100);
    ExpectError([&] { optimizer.Optimize(&identity, nullptr, device, device, device, nullptr); }, ArgErr, 100);
    ExpectError(
        [&] { optimizer.CorrectFromMeasurements(nullptr, device, device, device, device, nullptr); }, ArgErr, 200);
}

TEST(HLDeviceLinkOptimizer, AnIdentityLinkPrintedTooLightIsCorrectedTowardsItsTargets)
{
    InvTestSettingsGuard guard;
    InvTestPrinter model(kCMYK);
    HLDefaultColorTrafo identity(kCMYK, kCMYK);
    const HLMatrix input = RefinerSamples();
    const HLVector lighter = InvTestLab(2, 0, 0);
    const HLMatrix targets = RefinerPredict(model, input, InvTestLab(0, 0, 0));
    const HLMatrix measured = RefinerPredict(model, input, lighter);

    const HLDeviceLinkOptimizer optimizer(-1, 0);
    HLObjectPtr<HLTrafo> link(optimizer.Optimize(&identity, &model, input, measured, targets, nullptr), true);
    ASSERT_TRUE(link.IsValid());
    double before = 0, after = 0;
    for (int32_t i = 0; i < input.GetWidth(); ++i) {
        const HLVector out = link->DoTrafo(input.GetCol(i));
        for (int32_t c = 0; c < 4; ++c) {
            EXPECT_GE(out.At(c), 0.0);
            EXPECT_LE(out.At(c), 100.0);
        }
        before += measured.GetCol(i).Distance(targets.GetCol(i));
        after += (model.DoTrafo(out) + lighter).Distance(targets.GetCol(i));
    }
    before /= input.GetWidth();
    after /= input.GetWidth();
    EXPECT_NEAR(before, 2.0, 1e-9);
    EXPECT_LT(after, 0.5);
    EXPECT_GT(after, 1e-6) << "the print cannot be exact through the interpolated correction";

    // A limit above the deviation leaves the link as it was.
    const HLDeviceLinkOptimizer lenient(-1, 5);
    HLObjectPtr<HLTrafo> same(lenient.Optimize(&identity, &model, input, measured, targets, nullptr), true);
    for (int32_t i = 0; i < input.GetWidth(); ++i)
        EXPECT_LT(same->DoTrafo(input.GetCol(i)).Distance(input.GetCol(i)), 1e-3) << i;
}

TEST(HLDeviceLinkOptimizer, ACorrectionFromMeasurementsMapsTheFirstValuesOntoRefinedSecondOnes)
{
    InvTestSettingsGuard guard;
    InvTestPrinter model(kCMYK);
    // The second values are what a link made of the first ones: a little lighter on every channel.
    const HLMatrix second = RefinerSamples();
    HLMatrix first(second);
    for (int32_t i = 0; i < first.GetWidth(); ++i)
        for (int32_t c = 0; c < 4; ++c)
            first.GetRef(c, i) = (second.Get(c, i) - 5) / 0.8;
    const HLVector lighter = InvTestLab(2, 0, 0);
    const HLMatrix targets = RefinerPredict(model, second, InvTestLab(0, 0, 0));
    const HLMatrix measured = RefinerPredict(model, second, lighter);

    const HLDeviceLinkOptimizer optimizer(-1, 0);
    HLObjectPtr<HLTrafo> correction(
        optimizer.CorrectFromMeasurements(&model, first, second, measured, targets, nullptr), true);
    ASSERT_TRUE(correction.IsValid());
    double after = 0;
    for (int32_t i = 0; i < first.GetWidth(); ++i)
        after += (model.DoTrafo(correction->DoTrafo(first.GetCol(i))) + lighter).Distance(targets.GetCol(i));
    after /= first.GetWidth();
    EXPECT_LT(after, 0.5) << "2.0 before the correction";

    // Within the limit the first values simply become the second ones.
    const HLDeviceLinkOptimizer lenient(-1, 5);
    HLObjectPtr<HLTrafo> same(lenient.CorrectFromMeasurements(&model, first, second, measured, targets, nullptr),
                              true);
    for (int32_t i = 0; i < first.GetWidth(); ++i)
        EXPECT_LT(same->DoTrafo(first.GetCol(i)).Distance(second.GetCol(i)), 0.1) << i;
}
