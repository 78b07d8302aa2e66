/*
 * Checks a transform between device RGB and XYZ whose arithmetic sits in an exchangeable matrix
 * model. The transform holds the colours (primaries, white and black), and the tests change them
 * through setters, measured data or another transform, then convert colours both ways to see that
 * the model was refitted. A synthetic display supplies measurements that are additive above its
 * black, so expected values follow from sums of its primaries. Later tests drive the models
 * directly, share one between two transforms, and pin the errors for a missing model or an
 * impossible fit.
 */
#include "HLColor/HLRGBXYZTrafo.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"

namespace {

// Device values run from 0 to 255, not from 0 to 1; the expected matrices and weights below depend
// on that scale.
HLVector RGBXYZTestRGB(double r, double g, double b)
{
    return HLVector(3, HLColorTypes::kRGB, r, g, b);
}

// The XYZ of a chromaticity at luminance y.
HLVector RGBXYZTestChromaticity(double x, double y, double luminance)
{
    // Solves x = X / (X + Y + Z) and its y counterpart for a given Y, so y must not be 0. For x
    // 0.3127, y 0.3290 and luminance 100 this gives about (95.05, 100, 108.91).
    return XYZ(x / y * luminance, luminance, (1 - x - y) / y * luminance);
}

void ExpectSameXYZ(const HLVector& v, const HLVector& expected, double tolerance)
{
    // The colour type is demanded of v alone; expected contributes just its three numbers. A
    // tolerance of 0 is used where both sides must come out of the same arithmetic.
    ExpectColor(v, HLColorTypes::kXYZ, {expected.At(0), expected.At(1), expected.At(2)}, tolerance);
}

// A display with a bluish black, as measured: device samples and their XYZ, in scrambled order
// with a few mid tones.
struct RGBXYZTestDisplay
{
    // The primaries are full measurements, so each of them already contains the light of the
    // black.
    HLVector red = XYZ(41.5, 21.8, 2.6);
    HLVector green = XYZ(36.2, 71.9, 12.4);
    HLVector blue = XYZ(18.6, 7.8, 95.6);
    HLVector black = XYZ(0.4, 0.45, 0.9);
    HLMatrix device{3, 7, HLColorTypes::kRGB};
    HLMatrix xyz{3, 7, HLColorTypes::kXYZ};

    RGBXYZTestDisplay()
    {
        // Summing three primaries counts the black three times, while a white contains it once, so
        // two blacks come off: X is 41.5 + 36.2 + 18.6 - 0.8 = 95.5. The display is thus exactly
        // additive, and a fit to it needs no rescaling of the primaries.
        HLVector white = red + green + blue - black * 2;
        // Column order matters to the tests: white is column 3 and black column 4, and one test
        // overwrites both by index. Pure red is missing on purpose of the nearest-sample search;
        // (250, 3, 0) is the closest to it, about 5.8 away.
        const HLVector d[7] = {RGBXYZTestRGB(128, 128, 128), RGBXYZTestRGB(0, 0, 255), RGBXYZTestRGB(250, 3, 0),
                               RGBXYZTestRGB(255, 255, 255), RGBXYZTestRGB(0, 0, 0), RGBXYZTestRGB(0, 255, 0),
                               RGBXYZTestRGB(10, 200, 30)};
        const HLVector x[7] = {XYZ(20, 21, 22), blue, red, white, black, green, XYZ(30, 50, 10)};
        for (int32_t c = 0; c < 7; ++c) {
            device.SetCol(c, d[c]);
            xyz.SetCol(c, x[c]);
        }
    }
};

HLRGBXYZMatrixOffsetTrafo& RGBXYZTestMatrixModel(HLRGBXYZBaseTrafo& t)
{
    // GetModel returns a base pointer, and the matrices are reachable only through the concrete
    // type, so the transform passed in must hold a matrix model.
    auto* model = dynamic_cast<HLRGBXYZMatrixOffsetTrafo*>(t.GetModel());
    EXPECT_NE(model, nullptr);
    return *model;
}

}  // namespace

TEST(HLRGBXYZTrafo, NewTransformIsFittedToTheSimpleModelPrimaries)
{
    HLRGBXYZMatrixTrafo t(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    HLDefaultColorTrafo simple(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    // The reported class name is not the C++ class name; the test pins the string as it is.
    EXPECT_STREQ(t.GetClassName(), "HLCIETrafo");
    EXPECT_FALSE(t.GetClipRGB());
    EXPECT_FALSE(t.GetClipXYZ());
    HLVector red = simple.RGBToXYZ(RGBXYZTestRGB(255, 0, 0));
    HLVector green = simple.RGBToXYZ(RGBXYZTestRGB(0, 255, 0));
    HLVector blue = simple.RGBToXYZ(RGBXYZTestRGB(0, 0, 255));
    ExpectSameXYZ(t.DoTrafo(RGBXYZTestRGB(255, 0, 0)), red, 1e-9);
    ExpectSameXYZ(t.DoTrafo(RGBXYZTestRGB(0, 0, 255)), blue, 1e-9);
    ExpectSameXYZ(t.DoTrafo(RGBXYZTestRGB(255, 255, 255)), red + green + blue, 1e-9);
    // Linear in between, and back.
    HLVector mid = t.DoTrafo(RGBXYZTestRGB(51, 102, 204));
    // Without a black offset the weights are plain fractions of 255: 51 / 255 = 0.2, 102 / 255 =
    // 0.4 and 204 / 255 = 0.8.
    ExpectSameXYZ(mid, red * 0.2 + green * 0.4 + blue * 0.8, 1e-9);
    ExpectColor(t.XYZToRGB(mid), HLColorTypes::kRGB, {51, 102, 204}, 1e-9);
}

TEST(HLRGBXYZTrafo, SRGBPrimariesAndD65WhiteGiveThePublishedMatrix)
{
    // IEC 61966-2-1 chromaticities at arbitrary luminances; the white decides the scale.
    HLRGBXYZMatrixTrafo t(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    // The luminances 5, 1 and 30 are deliberately out of proportion. SetWhite must come
    // afterwards, as it rescales the primaries until they add up to the white.
    t.SetPrimaries(RGBXYZTestChromaticity(0.64, 0.33, 5), RGBXYZTestChromaticity(0.30, 0.60, 1),
                   RGBXYZTestChromaticity(0.15, 0.06, 30));
    t.SetWhite(RGBXYZTestChromaticity(0.3127, 0.3290, 100));
    // The model maps 0..255 to a white of Y 100, the published matrix maps 0..1 to Y 1, hence the
    // factor 255 / 100. Green's Y entry, about 0.2805 in the model, becomes 0.7152.
    HLMatrix m = RGBXYZTestMatrixModel(t).GetMatrix() * 2.55;
    const double published[3][3] = {
        {0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(m.Get(r, c), published[r][c], 1e-4) << r << ", " << c;
    // Checks that the inverse was refreshed along with the matrix when the white changed.
    HLMatrix product = RGBXYZTestMatrixModel(t).GetMatrix() * RGBXYZTestMatrixModel(t).GetInverseMatrix();
    EXPECT_TRUE(product.IsIdentity(1e-12));
}

TEST(HLRGBXYZTrafo, ClippingLimitsRGBBeforeAndXYZAfterTheModel)
{
    HLRGBXYZMatrixTrafo t(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    HLVector unclipped = t.RGBToXYZ(RGBXYZTestRGB(300, -5, 10));
    t.SetClipRGB(true);
    HLVector clipped = t.RGBToXYZ(RGBXYZTestRGB(300, -5, 10));
    // Clipping turns (300, -5, 10) into (255, 0, 10) before the matrix, so both calls compute the
    // same thing and must agree exactly. The next check shows that the limit made a real
    // difference.
    ExpectSameXYZ(clipped, t.RGBToXYZ(RGBXYZTestRGB(255, 0, 10)), 0);
    EXPECT_GT((unclipped - clipped).MaxAbs(), 1);
    // Back: an XYZ outside the gamut gives RGB within 0..255.
    HLVector rgb = t.XYZToRGB(XYZ(150, 20, 1));
    EXPECT_EQ(rgb.Max(), 255);
    EXPECT_EQ(rgb.Min(), 0);
    // RGB clipping goes off again so that the remaining checks see the XYZ limit alone.
    t.SetClipRGB(false);

    // All three components exceed 200, so the clipped white has to be 200 in each of them.
    t.SetWhite(XYZ(300, 310, 250));
    ASSERT_GT(t.RGBToXYZ(RGBXYZTestRGB(255, 255, 255)).Max(), 200);
    t.SetClipXYZ(true);
    HLVector white = t.RGBToXYZ(RGBXYZTestRGB(255, 255, 255));
    ExpectColor(white, HLColorTypes::kXYZ, {200, 200, 200});
    // The XYZ side is limited before the way back.
    HLVector limited = t.XYZToRGB(XYZ(200, 200, 200));
    ExpectColor(t.XYZToRGB(XYZ(300, 310, 250)), HLColorTypes::kRGB, {limited.At(0), limited.At(1), limited.At(2)}, 0);
}

TEST(HLRGBXYZTrafo, BlackCompensatingModelReachesTheMeasuredBlack)
{
    RGBXYZTestDisplay display;
    HLRGBXYZMatrixTrafo t(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    t.SetPrimaries(display.red, display.green, display.blue);
    t.SetBlack(display.black);
    // Read after SetBlack, so it is the white that belongs to the black now in use.
    HLVector white = t.GetWhite();
    ExpectSameXYZ(t.RGBToXYZ(RGBXYZTestRGB(0, 0, 0)), display.black, 1e-12);
    ExpectColor(t.XYZToRGB(display.black), HLColorTypes::kRGB, {0, 0, 0}, 1e-9);
    ExpectSameXYZ(t.RGBToXYZ(RGBXYZTestRGB(255, 255, 255)), white, 1e-9);
    // The black is not neutral; the model's matrix starts from the neutral black of the white.
    auto* model = dynamic_cast<HLRGBXYZMatrixBPCTrafo*>(t.GetModel());
    ASSERT_NE(model, nullptr);
    HLVector neutral = model->GetNeutralBlack();
    // The neutral black keeps the X + Y + Z of the measured black, 0.4 + 0.45 + 0.9 = 1.75, but
    // takes the X to Y ratio of the white.
    EXPECT_NEAR(neutral.Sum(), display.black.Sum(), 1e-12);
    EXPECT_NEAR(neutral.At(0) / neutral.At(1), white.At(0) / white.At(1), 1e-12);
    // Light colours lie beyond the shift and convert both ways exactly.
    HLVector light = t.RGBToXYZ(RGBXYZTestRGB(200, 180, 220));
    ExpectSameXYZ(light, model->GetMatrix() * RGBXYZTestRGB(200, 180, 220) + neutral, 1e-9);
    ExpectColor(t.XYZToRGB(light), HLColorTypes::kRGB, {200, 180, 220}, 1e-9);
}

TEST(HLRGBXYZTrafo, SetBlackKeepsTheImpliedWhite)
{
    RGBXYZTestDisplay display;
    HLRGBXYZMatrixTrafo t(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    t.SetPrimaries(display.red, display.green, display.blue);
    HLVector white = t.GetWhite();
    // The white implied by the primaries is their sum less two blacks, so a new black alone would
    // move it; the primaries have to be adjusted in step. The blacks are set one after another on
    // the same transform, and ending with zero shows that earlier ones leave nothing behind.
    for (const HLVector& black : {display.black, XYZ(2, 1, 3), XYZ(0, 0, 0)}) {
        t.SetBlack(black);
        ExpectSameXYZ(t.GetWhite(), white, 1e-9);
        HLVector stored;
        t.GetBlack(stored);
        ExpectSameXYZ(stored, black, 0);
        ExpectSameXYZ(t.RGBToXYZ(RGBXYZTestRGB(255, 255, 255)), white, 1e-9);
    }
}

TEST(HLRGBXYZTrafo, SetWhiteScalesTheBlackByTheWhitesSums)
{
    RGBXYZTestDisplay display;
    HLRGBXYZMatrixTrafo t(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    t.SetPrimaries(display.red, display.green, display.blue);
    t.SetBlack(display.black);
    HLVector white = t.GetWhite();
    // Doubling the white doubles its component sum, so the black goes from (0.4, 0.45, 0.9) to
    // (0.8, 0.9, 1.8).
    t.SetWhite(white * 2);
    HLVector black;
    t.GetBlack(black);
    ExpectSameXYZ(black, display.black * 2, 1e-12);
    ExpectSameXYZ(t.GetWhite(), white * 2, 1e-9);
    // A white given as Lab goes through the shared converter.
    t.SetWhite(HLVector(3, HLColorTypes::kLab, 100, 0, 0));
    // Lab (100, 0, 0) is by definition the reference white itself, which is D50 here.
    ExpectSameXYZ(t.GetWhite(), HLMakeD50White(), 1e-9);
}

TEST(HLRGBXYZTrafo, WhiteFromTemperatureAndAdaptation)
{
    HLRGBXYZMatrixTrafo t(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    t.SetWhiteTemperature(6500);
    ExpectSameXYZ(t.GetWhite(), HLTemperatureToXYZ(6500), 1e-9);

    RGBXYZTestDisplay display;
    t.SetPrimaries(display.red, display.green, display.blue);
    HLVector oldWhite = t.GetWhite();
    HLVector red, green, blue;
    t.GetPrimaries(red, green, blue);
    // The expected red is built from the white and primaries read before AdaptWhite replaces them.
    // The last argument must match the one given to AdaptWhite, or the two adaptations would
    // differ.
    HLWhiteXYZTrafo bradford(oldWhite, HLMakeD50White(), 2);
    HLVector expectedRed = bradford.DoTrafo(red);
    t.AdaptWhite(HLMakeD50White(), 2);
    ExpectSameXYZ(t.GetWhite(), HLMakeD50White(), 1e-9);
    t.GetPrimaries(red, green, blue);
    // Bradford maps white onto white, so the final rescaling leaves the adapted primaries.
    ExpectSameXYZ(red, expectedRed, 1e-9);
}

TEST(HLRGBXYZTrafo, ColoursFromAnotherTransformAndFromData)
{
    // Measurements whose white is the additive sum are taken as they are.
    RGBXYZTestDisplay display;
    HLRGBXYZMatrixTrafo fromData(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    fromData.SetFromData(display.device, display.xyz);
    HLVector red, green, blue, black;
    fromData.GetPrimaries(red, green, blue);
    fromData.GetBlack(black);
    ExpectSameXYZ(red, display.red, 1e-9);
    ExpectSameXYZ(green, display.green, 1e-9);
    ExpectSameXYZ(blue, display.blue, 1e-9);
    ExpectSameXYZ(black, display.black, 1e-12);

    // Another transform is asked for what it gives the device colours. The black-compensating
    // model gives the measured black and white, but primaries that no longer add up to that
    // white: they keep their direction from the black and are scaled to it.
    HLRGBXYZMatrixTrafo copy(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    copy.SetFromTrafo(fromData);
    copy.GetPrimaries(red, green, blue);
    copy.GetBlack(black);
    ExpectSameXYZ(black, display.black, 1e-12);
    ExpectSameXYZ(copy.GetWhite(), fromData.GetWhite(), 1e-9);
    HLVector sourceRed = fromData.RGBToXYZ(RGBXYZTestRGB(255, 0, 0));
    // Makes sure the source's converted red really differs from the measured one; otherwise the
    // direction checks that follow would prove little.
    EXPECT_GT((sourceRed - display.red).MaxAbs(), 1e-3);
    // A cross product of zero means the two vectors are parallel, so this compares directions from
    // the black and ignores the scaling.
    EXPECT_LT(CrossProduct(red - black, sourceRed - black).MaxAbs(), 1e-9);
    EXPECT_LT(CrossProduct(blue - black, fromData.RGBToXYZ(RGBXYZTestRGB(0, 0, 255)) - black).MaxAbs(), 1e-9);
    ExpectSameXYZ(copy.RGBToXYZ(RGBXYZTestRGB(0, 0, 0)), display.black, 1e-12);
}

TEST(HLRGBXYZTrafo, ModelsFitTheNearestSamples)
{
    RGBXYZTestDisplay display;
    HLRGBXYZMatrixOffsetTrafo offset;
    // Before any fit, a model has a D50 white and an identity matrix.
    ExpectSameXYZ(offset.GetWhite(), HLMakeD50White(), 0);
    EXPECT_TRUE(offset.GetMatrix().IsIdentity());
    offset.Fit(display.device, display.xyz);
    HLVector white = display.red + display.green + display.blue - display.black * 2;
    ExpectSameXYZ(offset.GetWhite(), white, 1e-12);
    ExpectSameXYZ(offset.RGBToXYZ(RGBXYZTestRGB(0, 0, 0)), display.black, 1e-12);
    ExpectSameXYZ(offset.RGBToXYZ(RGBXYZTestRGB(255, 255, 255)), white, 1e-9);
    // The sample (250, 3, 0) stands in for red: its XYZ is taken as the red primary.
    ExpectSameXYZ(offset.RGBToXYZ(RGBXYZTestRGB(255, 0, 0)), display.red, 1e-9);
    ExpectColor(offset.XYZToRGB(display.green), HLColorTypes::kRGB, {0, 255, 0}, 1e-9);

    // With a zero black both models are the same matrix.
    HLMatrix xyz = display.xyz;
    xyz.SetCol(4, XYZ(0, 0, 0));
    HLVector noBlackWhite = display.red + display.green + display.blue;
    // The white column has to follow the black: with a zero black the primaries add up to their
    // plain sum, (96.3, 101.5, 110.6), and the old white would force them to be rescaled.
    xyz.SetCol(3, noBlackWhite);
    HLRGBXYZMatrixOffsetTrafo plain;
    HLRGBXYZMatrixBPCTrafo bpc;
    plain.Fit(display.device, xyz);
    bpc.Fit(display.device, xyz);
    ExpectSameXYZ(bpc.GetNeutralBlack(), XYZ(0, 0, 0), 0);
    // (5, 2, 1) lies close to black, where the two models would part if any black shift remained.
    for (const HLVector& rgb : {RGBXYZTestRGB(0, 0, 0), RGBXYZTestRGB(5, 2, 1), RGBXYZTestRGB(255, 255, 255)}) {
        ExpectSameXYZ(bpc.RGBToXYZ(rgb), plain.RGBToXYZ(rgb), 1e-12);
        // The way back uses the other model on purpose, so the inverses are compared as well.
        HLVector back = bpc.XYZToRGB(plain.RGBToXYZ(rgb));
        ExpectColor(back, HLColorTypes::kRGB, {rgb.At(0), rgb.At(1), rgb.At(2)}, 1e-9);
    }
    ExpectSameXYZ(bpc.RGBToXYZ(RGBXYZTestRGB(255, 255, 255)), noBlackWhite, 1e-9);
}

TEST(HLRGBXYZTrafo, ConvertToWithoutTypeChoosesBySourceColour)
{
    // With type 0 nothing is requested, so the source decides: RGB goes to XYZ, Lab goes to RGB,
    // and CMYK gets whatever the plain converter chooses.
    HLRGBXYZMatrixTrafo t(0, 0);
    EXPECT_EQ(t.ConvertTo(0, RGBXYZTestRGB(10, 20, 30)).GetColorType(), HLColorTypes::kXYZ);
    EXPECT_EQ(t.ConvertTo(0, HLVector(3, HLColorTypes::kLab, 50, 10, 10)).GetColorType(), HLColorTypes::kRGB);
    HLVector cmyk(4, HLColorTypes::kCMYK, 10, 20, 30, 40);
    HLDefaultColorTrafo plain(0, 0);
    EXPECT_EQ(t.ConvertTo(0, cmyk).GetColorType(), plain.ConvertTo(0, cmyk).GetColorType());
    // Conversions of other types reach the model through the device steps.
    HLVector lab = t.ConvertTo(HLColorTypes::kLab, RGBXYZTestRGB(255, 255, 255));
    // Device white must arrive as this transform's own white, which shows that the Lab result
    // passed through its model.
    HLVector expected = HLColorConvert(HLColorTypes::kLab, t.GetWhite());
    ExpectColor(lab, HLColorTypes::kLab, {expected.At(0), expected.At(1), expected.At(2)}, 1e-9);
}

TEST(HLRGBXYZTrafo, ModelsAreCountedAndRequired)
{
    HLRGBXYZBaseTrafo bare(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    EXPECT_EQ(bare.GetModel(), nullptr);
    ExpectError([&] { bare.DoTrafo(RGBXYZTestRGB(1, 2, 3)); }, UndefProc, 166, "AddRGBTrafo");
    ExpectError([&] { bare.XYZToRGB(XYZ(1, 2, 3)); }, UndefProc, 186, "AddRGBTrafo");
    // Lab to RGB fails with the same number, 186, as XYZToRGB, so it takes that route; the forward
    // direction reports 166.
    ExpectError([&] { bare.ConvertTo(HLColorTypes::kRGB, HLVector(3, HLColorTypes::kLab, 50, 0, 0)); }, UndefProc,
                186, "AddRGBTrafo");

    // The count follows the holders: 1 with the first transform, 2 with both, 1 after the second
    // lets go. The test itself never deletes the model.
    auto* shared = new HLRGBXYZMatrixOffsetTrafo();
    bare.SetModel(shared, true);
    EXPECT_EQ(shared->GetRefCount(), 1);
    HLRGBXYZMatrixTrafo other(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    other.SetModel(shared, false);
    EXPECT_EQ(shared->GetRefCount(), 2);
    // The last refit wins for every holder: the model now carries the other transform's colours.
    ExpectSameXYZ(bare.RGBToXYZ(RGBXYZTestRGB(255, 255, 255)), other.GetWhite(), 1e-9);
    // Passing null detaches the model, and the transform then fails just like one that never had
    // any.
    other.SetModel(nullptr, false);
    EXPECT_EQ(shared->GetRefCount(), 1);
    ExpectError([&] { other.RGBToXYZ(RGBXYZTestRGB(1, 2, 3)); }, UndefProc, 166);
}

TEST(HLRGBXYZTrafo, FitErrorsPassThrough)
{
    // The second primary is twice the first, (20, 10, 2) against (10, 5, 1), so the three span
    // only a plane and the matrix has no inverse to find scale factors with.
    HLRGBXYZMatrixTrafo t(HLColorTypes::kRGB, HLColorTypes::kXYZ);
    // Linearly dependent primaries cannot be scaled to a white.
    EXPECT_EQ(Raised([&] { t.SetPrimaries(XYZ(10, 5, 1), XYZ(20, 10, 2), XYZ(5, 5, 40)); }).GetCode(),
              SingularMatrixErr);
    HLRGBXYZMatrixOffsetTrafo model;
    // Two device samples face an empty XYZ matrix, so whichever sample is nearest has no
    // measurement to read.
    HLMatrix device(3, 2, HLColorTypes::kRGB);
    device.Fill(0);
    EXPECT_EQ(Raised([&] { model.Fit(device, HLMatrix()); }).GetCode(), IndexError);
}
