/*
 * Checks the conversion between XYZ and kLcs colours, first by its separate steps and then as a
 * whole. Lightness response, chroma compression, s narrowing and hue correction are tested against
 * their inverses, then XYZToLcs and LcsToXYZ make a round trip over a grid for three whites. A
 * model is tied to the white it was given, and the steps on c and s change their arguments in
 * place.
 */
#include "HLColor/HLLcsModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

double Chroma(double c, double s)
{
    return std::sqrt(c * c + s * s);
}

}  // namespace

TEST(HLLcsModel, LightnessResponse)
{
    EXPECT_NEAR(HLLcsLightness(1), 1, 1e-15);
    EXPECT_EQ(HLLcsLightness(0), 0);
    // The two branches meet at the break point.
    EXPECT_NEAR(HLLcsLightness(0.008856451679), 1.16 * std::cbrt(0.008856451679) - 0.16, 1e-9);
    // The break at 0.008856 is (6/29)^3, where the response is 1.16 * 6/29 - 0.16 = 0.08. The
    // samples lie on both sides of it and reach below 0 and above 1, so the inverse must choose
    // the matching branch from the lightness alone.
    for (double x : {-0.1, 0.001, 0.008, 0.02, 0.18, 0.5, 1.0, 1.5})
        EXPECT_NEAR(HLLcsLightnessInverse(HLLcsLightness(x)), x, 1e-9) << x;
}

TEST(HLLcsModel, WhiteAndBlack)
{
    const HLLcsModel model(HLMakeD50White());
    const HLVector white = model.XYZToLcs(HLMakeD50White());
    EXPECT_EQ(white.GetColorType(), kLcs);
    EXPECT_NEAR(white.Get(0), 100, 1e-9);
    // The cone matrix's rows sum to 1 only within 1e-5, so the white keeps a trace of chroma.
    double c = white.Get(1), s = white.Get(2);
    // XYZToLcs leaves the hue corrections in c and s, so they are taken out before the small
    // remainder is compared.
    model.UncorrectHues(c, s);
    EXPECT_NEAR(c, 0.0024, 1e-4);
    EXPECT_NEAR(s, 0.0003, 1e-4);
    const HLVector black = model.XYZToLcs(XYZ(0, 0, 0));
    EXPECT_EQ(black.Get(0), 0);
    EXPECT_NEAR(Chroma(black.Get(1), black.Get(2)), 0, 1e-12);
}

TEST(HLLcsModel, ChromaCompressionAndSNarrowing)
{
    const HLLcsModel model(HLMakeD50White());
    double c = 90, s = 120;  // chroma 150
    model.CompressChroma(c, s);
    // Chroma 150 becomes 200 - 10000 / 150 = 133.33 while s / c stays, so the hue holds; expanding
    // gives 10000 / (200 - 133.33) = 150.
    EXPECT_NEAR(Chroma(c, s), 200 - 10000.0 / 150, 1e-9);
    EXPECT_NEAR(s / c, 120.0 / 90, 1e-12);
    model.ExpandChroma(c, s);
    EXPECT_NEAR(c, 90, 1e-9);
    EXPECT_NEAR(s, 120, 1e-9);
    double c100 = 60, s100 = -80;
    model.CompressChroma(c100, s100);
    EXPECT_EQ(c100, 60);
    EXPECT_EQ(s100, -80);
    model.ExpandChroma(c100, s100);
    EXPECT_EQ(c100, 60);
    EXPECT_EQ(s100, -80);

    double narrowed = 40;
    // At c = 125 s is halved; at c = -125 and at 0 it must stay exactly as it was.
    model.NarrowS(125, narrowed);
    EXPECT_DOUBLE_EQ(narrowed, 20);
    model.WidenS(125, narrowed);
    EXPECT_DOUBLE_EQ(narrowed, 40);
    double untouched = 40;
    model.NarrowS(-125, untouched);
    model.NarrowS(0, untouched);
    EXPECT_EQ(untouched, 40);

    // No compressed colour reaches chroma 200; such a value expands as chroma 199.999 would.
    double c200 = 0, s200 = 250;
    model.ExpandChroma(c200, s200);
    EXPECT_EQ(c200, 0);
    // The cap at 199.999 limits the result to 10000 / 0.001 = 10 million; at exactly 200 the
    // formula would divide by zero.
    EXPECT_NEAR(s200, 10000 / (200 - 199.999), 1e-3);
    double cAt = 200, sAt = 0;
    model.ExpandChroma(cAt, sAt);
    EXPECT_TRUE(std::isfinite(cAt));
    EXPECT_GT(cAt, 0);
}

TEST(HLLcsModel, RoundTripOverXYZGrid)
{
    for (const HLVector& white : {HLMakeD50White(), HLMakeD65White(), HLMakeAWhite()}) {
        const HLLcsModel model(white);
        // The grid takes in black and triples no real surface has, such as Z at 120 with Y at 0,
        // and the inverse must hold for them too.
        for (double x = 0; x <= 120; x += 7.5)
            for (double y = 0; y <= 120; y += 7.5)
                for (double z = 0; z <= 120; z += 7.5) {
                    const HLVector back = model.LcsToXYZ(model.XYZToLcs(XYZ(x, y, z)));
                    ASSERT_EQ(back.GetColorType(), kXYZ);
                    EXPECT_NEAR(back.Get(0), x, 1e-9) << x << " " << y << " " << z;
                    EXPECT_NEAR(back.Get(1), y, 1e-9) << x << " " << y << " " << z;
                    EXPECT_NEAR(back.Get(2), z, 1e-9) << x << " " << y << " " << z;
                }
    }
}

// Where two correction wedges overlap (hues of about 220-315 degrees), only undoing the
// corrections last to first gives the pair back; first to last misses by up to about 1.
TEST(HLLcsModel, HueCorrectionsUndoneInReverseOrder)
{
    const HLLcsModel model(HLMakeD50White());
    const HLHueCorrectionTrafo corrections[] = {
        HLHueCorrectionTrafo(-66, -20, -14, false), HLHueCorrectionTrafo(100, -23, -16, false),
        HLHueCorrectionTrafo(-23, 83, 8, false), HLHueCorrectionTrafo(0, -100, 10, false)};
    double worstForward = 0;
    for (double hue = 200; hue <= 330; hue += 2.5)
        for (double chroma : {10.0, 30.0, 50.0, 70.0}) {
            const double c0 = chroma * std::cos(hue * M_PI / 180), s0 = chroma * std::sin(hue * M_PI / 180);
            double c = c0, s = s0;
            model.CorrectHues(c, s);
            double cr = c, sr = s;
            model.UncorrectHues(cr, sr);
            EXPECT_NEAR(cr, c0, 1e-9) << hue << " " << chroma;
            EXPECT_NEAR(sr, s0, 1e-9) << hue << " " << chroma;
            for (const HLHueCorrectionTrafo& h : corrections)
                h.Uncorrect(c, s);
            worstForward = std::max(worstForward, std::hypot(c - c0, s - s0));
        }
    // Shows that the order matters on these hues: if the wrong order also came back, the checks
    // above would not prove the reverse one.
    EXPECT_GT(worstForward, 0.1);
}

TEST(HLLcsModel, SetWhite)
{
    HLLcsModel model(HLMakeD50White());
    const HLVector sample = XYZ(30, 25, 10);
    const HLVector before = model.XYZToLcs(sample);
    model.SetWhite(HLMakeD50White());
    EXPECT_TRUE(VectorEqual(model.XYZToLcs(sample), before));
    model.SetWhite(HLMakeD65White());
    EXPECT_NEAR(model.XYZToLcs(HLMakeD65White()).Get(0), 100, 1e-9);
    EXPECT_FALSE(VectorEqual(model.XYZToLcs(sample), before));
    // A model moved to a new white must equal one built for it, so nothing derived from the D50
    // white may survive SetWhite.
    EXPECT_TRUE(VectorEqual(model.XYZToLcs(sample), HLLcsModel(HLMakeD65White()).XYZToLcs(sample)));
}

TEST(HLLcsModel, Errors)
{
    // A black white has no cone response to adapt to.
    const HLLcsModel model(XYZ(0, 0, 0));
    // Building the model with a black white succeeds; the error comes only at the conversion.
    EXPECT_EQ(Raised([&] { model.XYZToLcs(XYZ(30, 25, 10)); }).GetCode(), DivZero);
    const HLLcsModel plain(HLMakeD50White());
    EXPECT_EQ(Raised([&] { plain.XYZToLcs(HLVector(2, kXYZ)); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { plain.LcsToXYZ(HLVector(2, kLcs)); }).GetCode(), IndexError);
}
