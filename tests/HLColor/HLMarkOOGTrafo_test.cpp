/*
 * The marking transform sends a colour through a forward and a back transform and replaces the
 * output with a mark colour when the round trip strays beyond a limit. The tests steer that error
 * with a back transform that shifts lightness by a chosen amount. Limit, method and mark colour
 * come from global settings read at the first conversion, so they have to be set before it.
 */
#include <gtest/gtest.h>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMarkOOGTrafo.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"

namespace {

// CMYK back to Lab with the lightness off by a settable amount.
class MarkOOGBackTrafo : public HLColorTypeTrafo
{
public:
    explicit MarkOOGBackTrafo(double offset) : offset_(offset) {}
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        return HLVector(3, HLColorTypes::kLab, in.At(0) + offset_, in.At(1), in.At(2));
    }
    void SetOffset(double offset) { offset_ = offset; }

private:
    double offset_;
};

// Restores the global settings the marking reads.
class HLMarkOOGTrafoTest : public ::testing::Test
{
protected:
    // The globals outlive a test, and a conversion also writes missing defaults into them, so
    // without this a later test would start from values left behind.
    void TearDown() override
    {
        HLRemoveGlobal("OOGLimit");
        HLRemoveGlobal("OOGMethod");
        HLRemoveGlobal("OOGColor");
    }
};

}  // namespace

TEST_F(HLMarkOOGTrafoTest, RoundTripsBeyondTheLimitGiveTheMarkColourInTheOutputType)
{
    HLSetGlobalDouble("OOGLimit", 5);
    // The transform takes over both objects, so this raw pointer is good only while t lives. The
    // round trip of (50, 10, 20) comes back as (54.9, 10, 20), a dE76 of 4.9 and below the limit
    // of 5; with 5.1 it is marked.
    auto* back = new MarkOOGBackTrafo(4.9);
    HLMarkOOGTrafo t(new HLTestTypedTrafo(HLColorTypes::kLab, HLColorTypes::kCMYK), back, true);
    EXPECT_EQ(t.GetSrcType(), HLColorTypes::kLab);
    EXPECT_EQ(t.GetDstType(0), HLColorTypes::kCMYK);
    EXPECT_EQ(t.GetDstDim(3), 4);
    const HLVector in(3, HLColorTypes::kLab, 50, 10, 20);
    ExpectColor(t.DoTrafo(in), HLColorTypes::kCMYK, {50, 10, 20, 0});
    back->SetOffset(5.1);
    HLVector magenta = HLColorConvert(HLColorTypes::kCMYK, HLVector(3, HLColorTypes::kRGB, 255, 0, 255));
    ExpectColor(t.DoTrafo(in), HLColorTypes::kCMYK, {magenta.At(0), magenta.At(1), magenta.At(2), magenta.At(3)},
                1e-9);
    EXPECT_EQ(t.GetLimit(), 5);
    EXPECT_EQ(t.GetMethod(), HLColorDifferenceMethodFromName("dE76"));
}

TEST_F(HLMarkOOGTrafoTest, SettingsAreReadOnceAndDefaultsAreWritten)
{
    HLRemoveGlobal("OOGLimit");
    auto* back = new MarkOOGBackTrafo(4.9);
    HLMarkOOGTrafo t(new HLTestTypedTrafo(HLColorTypes::kLab, HLColorTypes::kCMYK), back, true);
    const HLVector in(3, HLColorTypes::kLab, 50, 0, 0);
    ExpectColor(t.DoTrafo(in), HLColorTypes::kCMYK, {50, 0, 0, 0});
    // The fallback of -1 would come back if the setting were still absent, so 5 proves that the
    // default was stored.
    EXPECT_EQ(HLGetGlobalDouble("OOGLimit", -1, false), 5);
    EXPECT_EQ(HLGetGlobalString("OOGMethod", "", false), HLString("dE76"));
    // A limit changed after the first call is not seen.
    HLSetGlobalDouble("OOGLimit", 1);
    // The error is still 4.9, which a limit of 1 would have marked.
    ExpectColor(t.DoTrafo(in), HLColorTypes::kCMYK, {50, 0, 0, 0});
}

TEST_F(HLMarkOOGTrafoTest, OwnMarkColourAndAnUnparsableSettingFallBackToMagenta)
{
    HLMarkOOGTrafo own(new HLTestTypedTrafo(HLColorTypes::kLab, HLColorTypes::kCMYK), new MarkOOGBackTrafo(10), true);
    own.SetLimit(1);
    own.SetMarkColor(HLVector(4, HLColorTypes::kCMYK, 0, 100, 0, 0));
    ExpectColor(own.DoTrafo(HLVector(3, HLColorTypes::kLab, 50, 0, 0)), HLColorTypes::kCMYK, {0, 100, 0, 0});

    HLSetGlobalString("OOGColor", "not a colour");
    HLMarkOOGTrafo fallback(new HLTestTypedTrafo(HLColorTypes::kLab, HLColorTypes::kRGB), new MarkOOGBackTrafo(10),
                            true);
    fallback.SetLimit(1);
    ExpectColor(fallback.DoTrafo(HLVector(3, HLColorTypes::kLab, 50, 0, 0)), HLColorTypes::kRGB, {255, 0, 255}, 1e-9);
}

TEST_F(HLMarkOOGTrafoTest, MissingTransformsAndUnknownMethodsRaise)
{
    HLMarkOOGTrafo noBack(new HLTestTypedTrafo(HLColorTypes::kLab, HLColorTypes::kCMYK), nullptr, true);
    EXPECT_EQ(Raised([&] { noBack.DoTrafo(HLVector(3, HLColorTypes::kLab, 50, 0, 0)); }).GetCode(), PtrInvalid);
    HLMarkOOGTrafo noForward(nullptr, nullptr, true);
    // Without a forward transform the output type is simply the type asked about; only a
    // conversion raises.
    EXPECT_EQ(noForward.GetDstType(HLColorTypes::kRGB), HLColorTypes::kRGB);
    EXPECT_EQ(Raised([&] { noForward.DoTrafo(HLVector(3, HLColorTypes::kLab, 50, 0, 0)); }).GetCode(), PtrInvalid);

    HLSetGlobalString("OOGMethod", "no such method");
    HLMarkOOGTrafo t(new HLTestTypedTrafo(HLColorTypes::kLab, HLColorTypes::kCMYK), new MarkOOGBackTrafo(0), true);
    // The back transform has no error here, so the method name is checked even for a colour that
    // would not be marked.
    EXPECT_EQ(Raised([&] { t.DoTrafo(HLVector(3, HLColorTypes::kLab, 50, 0, 0)); }).GetCode(), ArgErr);
}
