#include <gtest/gtest.h>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLRenderingTestSupport.h"

TEST(HLICC4PerceptualBlackPointTrafos, MapTheReferenceBlackAndUndoEachOther)
{
    HLICC4ToZeroPerceptualBlackPointTrafo toZero;
    HLZeroToICC4PerceptualBlackPointTrafo fromZero;
    ExpectColor(toZero.DoTrafo(RenderXYZ(0.336, 0.34731, 0.287)), HLColorTypes::kXYZ, {0, 0, 0}, 1e-12);
    ExpectColor(toZero.DoTrafo(HLMakeD50White()), HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-12);
    ExpectColor(fromZero.DoTrafo(RenderXYZ(0, 0, 0)), HLColorTypes::kXYZ, {0.336, 0.34731, 0.287}, 1e-12);
    for (const HLVector& c : {RenderXYZ(1, 2, 3), RenderXYZ(40, 50, 30), RenderXYZ(-1, 0.1, 100)}) {
        HLVector back = fromZero.DoTrafo(toZero.DoTrafo(c));
        ExpectColor(back, HLColorTypes::kXYZ, {c.At(0), c.At(1), c.At(2)}, 1e-12);
    }
}

TEST(HLXYZLinearBlackWhiteTrafo, CoincidingSourcePointsGiveTheMean)
{
    HLXYZLinearBlackWhiteTrafo t;
    t.SetReferencePoints(RenderXYZ(5, 1, 1), RenderXYZ(5, 90, 80), RenderXYZ(2, 0, 0), RenderXYZ(8, 100, 82));
    HLVector out = t.DoTrafo(RenderXYZ(70, 1, 80));
    EXPECT_DOUBLE_EQ(out.At(0), 5);
    EXPECT_DOUBLE_EQ(out.At(1), 0);
    EXPECT_NEAR(out.At(2), 82, 1e-12);
}

TEST(HLICC4LScalingTrafos, ScaleLightnessOnly)
{
    HLICC4ToZeroLScalingTrafo toZero;
    HLZeroToICC4LScalingTrafo fromZero;
    EXPECT_EQ(toZero.GetSrcType(), HLColorTypes::kLab);
    EXPECT_EQ(fromZero.GetDstType(0), HLColorTypes::kLab);
    ExpectColor(toZero.DoTrafo(HLVector(3, HLColorTypes::kLab, 800.0 / 255, 5, -7)), HLColorTypes::kLab, {0, 5, -7},
                1e-12);
    ExpectColor(toZero.DoTrafo(HLVector(3, HLColorTypes::kLab, 100, 0, 0)), HLColorTypes::kLab, {100, 0, 0}, 1e-12);
    EXPECT_NEAR(toZero.DoTrafo(HLVector(3, HLColorTypes::kLab, 0, 0, 0)).At(0), -3.2389, 1e-4);
    EXPECT_NEAR(toZero.DoTrafo(HLVector(3, HLColorTypes::kLab, 0, 0, 0)).At(0), -800.0 / 255 * 100 / (100 - 800.0 / 255),
                1e-12);
    HLVector lab(3, HLColorTypes::kLab, 37, 12, 3);
    ExpectColor(fromZero.DoTrafo(toZero.DoTrafo(lab)), HLColorTypes::kLab, {37, 12, 3}, 1e-12);
    // XYZ in: converted to Lab first.
    EXPECT_EQ(toZero.DoTrafo(HLMakeD50White()).GetColorType(), HLColorTypes::kLab);
}

TEST(HLBlackCompensationTrafo, UsesOnlyTheLuminanceOfTheBlacks)
{
    HLBlackCompensationTrafo t(0);
    t.SetReferencePoints(RenderXYZ(1, 2, 5), HLMakeD50White(), RenderXYZ(4, 2, 0.5), HLMakeD50White());
    for (const HLVector& c : {RenderXYZ(1, 2, 3), RenderXYZ(40, 50, 30)})
        ExpectColor(t.DoTrafo(c), HLColorTypes::kXYZ, {c.At(0), c.At(1), c.At(2)}, 1e-12);

    // Compensation from a 5 % black to zero keeps the white and maps the luminance black to 0.
    HLBlackCompensationTrafo bpc(0);
    HLVector d50 = HLMakeD50White();
    bpc.SetReferencePoints(d50 * 0.05, d50, HLMakeXYZBlack(), d50);
    ExpectColor(bpc.DoTrafo(d50 * 0.05), HLColorTypes::kXYZ, {0, 0, 0}, 1e-12);
    ExpectColor(bpc.DoTrafo(d50), HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-12);
    HLBlackCompensationTrafo neutral(1);
    neutral.SetReferencePoints(RenderXYZ(4, 5, 7), d50, HLMakeXYZBlack(), d50);
    ExpectColor(neutral.DoTrafo(RenderXYZ(4, 5, 7)), HLColorTypes::kXYZ, {0, 0, 0}, 1e-9);
}

TEST(HLPaperXYZTrafo, WeightsByNeutralityAndRefusesUnknownModes)
{
    HLPaperXYZTrafo one(1);
    HLVector paperBlack = RenderXYZ(2, 2, 2), paperWhite = RenderXYZ(90, 92, 70);
    HLVector dstBlack = RenderXYZ(0, 0, 0), dstWhite = HLMakeD50White();
    one.SetReferencePoints(paperBlack, paperWhite, dstBlack, dstWhite);
    // h = (1, 0, 0): w = 0, the colour stays absolute.
    HLVector red = RenderXYZ(90, 2, 2);
    ExpectColor(one.DoTrafo(red), HLColorTypes::kXYZ, {90, 2, 2}, 1e-12);
    // h = (0.5, 0.5, 0.5): w = 1, fully onto the destination paper.
    HLVector grey = RenderXYZ(46, 47, 36);
    ExpectColor(one.DoTrafo(grey), HLColorTypes::kXYZ, {0.5 * 96.42, 50, 0.5 * 82.49}, 1e-12);

    HLPaperXYZTrafo zero(0);
    zero.SetReferencePoints(paperBlack, paperWhite, dstBlack, dstWhite);
    ExpectColor(zero.DoTrafo(grey), HLColorTypes::kXYZ, {0.5 * 96.42, 50, 0.5 * 82.49}, 1e-12);
    // A saturated colour (u = 1) keeps w = v^2 of its full mapping.
    HLVector mapped = zero.DoTrafo(red);
    EXPECT_NEAR(mapped.At(0), 96.42, 1e-12);

    HLPaperXYZTrafo two(2);
    ExpectError([&] { two.DoTrafo(grey); }, ArgErr, 943, "CIETools");
}

TEST(HLBlackOffsetTrafo, CarriesBlackAndWhiteWhateverThePrimaries)
{
    HLBlackOffsetTrafo t;
    HLVector sB = RenderXYZ(1.5, 1.6, 1.2), sW = RenderXYZ(90, 93, 75), dB = RenderXYZ(0.3, 0.35, 0.4), dW = HLMakeD50White();
    t.SetReferencePoints(sB, sW, dB, dW);
    ExpectColor(t.DoTrafo(sB), HLColorTypes::kXYZ, {0.3, 0.35, 0.4}, 1e-12);
    ExpectColor(t.DoTrafo(sW), HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-9);
    t.SetPrimaries(RenderXYZ(40, 20, 2), RenderXYZ(35, 70, 10), RenderXYZ(15, 6, 75));
    ExpectColor(t.DoTrafo(sB), HLColorTypes::kXYZ, {0.3, 0.35, 0.4}, 1e-12);
    ExpectColor(t.DoTrafo(sW), HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-9);
    EXPECT_FALSE(t.GetMatrix().IsEmpty());
}
