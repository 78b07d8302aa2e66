/*
 * Ink models that predict the spectrum of overprinted inks are tested from single tints up to
 * fitted charts. A model holds a substrate and a list of inks; a print turns each amount into a
 * tint and lays it over the colour below, in index order or in a stored order. The tests rebuild
 * such prints by hand from InkAtAmount, MixInk and MixInkOver and compare the spectra.
 * HLMergeInk2ColorTrafo lets a reference transform print the first channels and lays its extra
 * inks on top. Further tests cover fitting, spectrum adjustment, errors, heap use and reference
 * counting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLRenderingTestSupport.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/HLXYZ2Emission.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

// Paper and three inks of two-level reflectance, one per CMY channel.
struct MixInkFixture
{
    HLMixInkTrafo model;
    MixInkFixture()
    {
        model.SetSubstrate(TwoLevelReflectance(0.85, 0.9));
        // AddInk appends, so the order of these calls ties ink 0, 1 and 2 to the three channels.
        model.AddInk(TwoLevelReflectance(0.3, 0.8));
        model.AddInk(TwoLevelReflectance(0.7, 0.2));
        model.AddInk(TwoLevelReflectance(0.5, 0.6));
    }
};

// Amounts in a device colour run from 0 to 100, while InkAtAmount and MixInkOver take fractions
// from 0 to 1: 60 here is 0.6 there.
HLVector MixInkCMY(double c, double m, double y) { return HLVector(3, HLColorTypes::kCMY, c, m, y); }

}  // namespace

TEST(HLMixInkTrafo, EmptyModel)
{
    HLMixInkTrafo model;
    EXPECT_EQ(model.GetSrcDim(), 0);
    EXPECT_EQ(model.GetSrcType(), 0u);
    HLVector out = model.DoTrafo(HLVector());
    // With no inks and no substrate set, the model answers with a flat reflectance of 1, that is,
    // an ideal white.
    EXPECT_EQ(out, HLMakeConstantSpectrum(HLColorTypes::kRefl, 1.0));
    EXPECT_EQ(out.GetDim(), 36);
    EXPECT_EQ(model.GetOpacity(-1), 0.0);
    // Index -1 addresses the inks as a group. With no inks there is nothing to store the value in,
    // so it reads back as 0.
    model.SetOpacity(-1, 0.5);
    EXPECT_EQ(model.GetOpacity(-1), 0.0);
    EXPECT_STREQ(model.GetClassName(), "HLTrafo");
}

TEST(HLMixInkTrafo, ConfigurationAndErrors)
{
    MixInkFixture f;
    EXPECT_EQ(f.model.GetSrcType(), HLColorTypes::kCMY);
    f.model.SetOpacity(-1, 0.2);
    f.model.SetOpacity(1, 0.5);
    // Reading with -1 gives the mean over the inks: (0.2 + 0.5 + 0.2) / 3 = 0.3.
    EXPECT_NEAR(f.model.GetOpacity(-1), 0.3, 1e-12);
    EXPECT_EQ(f.model.GetOpacity(1), 0.5);
    EXPECT_EQ(Raised([&] { f.model.SetCurveType(3, 1); }).GetCode(), IndexError);
    // GetMixMode has no group reading, so -1 is an index error here although GetOpacity accepts
    // it.
    EXPECT_EQ(Raised([&] { f.model.GetMixMode(-1); }).GetCode(), IndexError);
    // It has the 36 bands of a spectrum but no colour type, and the missing type alone makes the
    // setters refuse it.
    HLVector untyped(36);
    // The line and file an error carries are part of what is compared, so these numbers have to
    // agree with the values raised by the model. The text in the first field only labels a
    // failure.
    struct { const char* what; int32_t line; std::function<void()> call; } cases[] = {
        {"substrate", 260, [&] { f.model.SetSubstrate(untyped); }},
        {"add", 60, [&] { f.model.AddInk(untyped); }},
        {"set colour", 72, [&] { f.model.SetInkColor(0, untyped); }},
        {"copy", 275, [&] { f.model.CopyInk(3, &f.model, 0); }},
    };
    for (auto& c : cases) {
        HLError e = Raised(c.call);
        EXPECT_EQ(e.GetCode(), ArgErr) << c.what;
        EXPECT_EQ(e.GetLine(), c.line) << c.what;
        EXPECT_STREQ(e.GetFile(), "MixColors") << c.what;
    }
    // The refused calls above may not leave a half-added ink behind.
    EXPECT_EQ(f.model.GetSrcDim(), 3);
    // A Lab ink colour is stored as a reflectance spectrum.
    f.model.SetInkColor(2, HLVector(3, HLColorTypes::kLab, 60, 10, -20));
    EXPECT_EQ(f.model.GetInkColor(2).GetColorType(), HLColorTypes::kRefl);
    EXPECT_EQ(f.model.GetInkColor(2).GetDim(), 36);
    // Copying within one model is allowed and takes the opacity along with the colour: ink 0 had
    // 0.2 and now has the 0.5 of ink 1.
    f.model.CopyInk(0, &f.model, 1);
    EXPECT_EQ(f.model.GetInkColor(0), f.model.GetInkColor(1));
    EXPECT_EQ(f.model.GetOpacity(0), 0.5);
    // A source index out of range is an IndexError, whereas the destination index 3 in the table
    // above gives ArgErr.
    EXPECT_EQ(Raised([&] { f.model.CopyInk(0, &f.model, 7); }).GetCode(), IndexError);
}

TEST(HLMixInkTrafo, SpectralOnlyRefusesEveryColourThatIsNotASpectrum)
{
    const HLVector lab(3, HLColorTypes::kLab, 60, 10, -20);
    const HLVector xyz(3, HLColorTypes::kXYZ, 40, 42, 30);
    const HLVector spectrum = TwoLevelReflectance(0.4, 0.6);
    struct Case
    {
        const char* what;
        // Points at the colours declared above, which outlive the table.
        const HLVector* color;
        int32_t line;  // 0: taken
        const char* text;
        std::function<void(HLMixInkTrafo&, const HLVector&)> call;
    };
    const auto substrate = [](HLMixInkTrafo& m, const HLVector& c) { m.SetSubstrate(c); };
    const auto add = [](HLMixInkTrafo& m, const HLVector& c) { m.AddInk(c); };
    const auto set = [](HLMixInkTrafo& m, const HLVector& c) { m.SetInkColor(1, c); };
    const Case cases[] = {
        {"Lab substrate", &lab, 261, "the substrate colour is Lab, not a spectrum", substrate},
        {"XYZ ink added", &xyz, 61, "the colour of ink 3 is XYZ, not a spectrum", add},
        {"Lab ink set", &lab, 73, "the colour of ink 1 is Lab, not a spectrum", set},
        {"spectral substrate", &spectrum, 0, "", substrate},
        {"spectral ink added", &spectrum, 0, "", add},
        {"spectral ink set", &spectrum, 0, "", set},
    };
    for (const Case& c : cases) {
        // A new model per case, so that a colour accepted in one case cannot influence the next.
        // The switch is set after the fixture has added its inks.
        MixInkFixture f;
        f.model.SetSpectralOnly(true);
        const HLVector before = f.model.DoTrafo(MixInkCMY(40, 30, 20));
        // For an accepted colour the call itself is the check: an error raised here would end the
        // test as failed.
        if (c.line == 0) {
            c.call(f.model, *c.color);
            continue;
        }
        const HLError e = Raised([&] { c.call(f.model, *c.color); });
        EXPECT_EQ(e.GetCode(), ArgErr) << c.what;
        EXPECT_EQ(e.GetLine(), c.line) << c.what;
        // rfind with position 0 can match only at the start, so this compares the beginning of the
        // detail text and leaves open what follows it.
        EXPECT_EQ(std::string(e.GetDetail()).rfind(c.text, 0), 0u) << c.what << ": " << e.GetDetail();
        // A refused colour leaves the model as it was.
        EXPECT_EQ(f.model.GetInkCount(), 3) << c.what;
        EXPECT_EQ(f.model.DoTrafo(MixInkCMY(40, 30, 20)), before) << c.what;
    }
    // Without the switch a Lab colour is taken, as the models of colour lists need.
    MixInkFixture open;
    open.model.AddInk(lab);
    EXPECT_EQ(open.model.GetInkCount(), 4);
}

TEST(HLMixInkTrafo, SmallAmountsAndExactEnds)
{
    MixInkFixture f;
    EXPECT_EQ(f.model.DoTrafo(MixInkCMY(0, 0, 0)), f.model.GetSubstrate());
    // An amount of 0.1, the fraction 0.001, still counts as no ink and returns the substrate bit
    // for bit; 0.11 is already printed.
    EXPECT_EQ(f.model.DoTrafo(MixInkCMY(0.1, 0, 0)), f.model.GetSubstrate());
    EXPECT_NE(f.model.DoTrafo(MixInkCMY(0.11, 0, 0)), f.model.GetSubstrate());
    // The setter accepts an unknown curve type. The ends 0 and 1 return paper and solid before the
    // curve is consulted, so only an amount between them raises.
    f.model.SetCurveType(0, 9);
    EXPECT_EQ(f.model.InkAtAmount(0, 0), f.model.GetSubstrate());
    EXPECT_EQ(f.model.InkAtAmount(0, 1), f.model.GetInkColor(0));
    HLError e = Raised([&] { f.model.InkAtAmount(0, 0.5); });
    EXPECT_EQ(e.GetCode(), ArgErr);
    EXPECT_EQ(e.GetLine(), 652);
    EXPECT_EQ(Raised([&] { f.model.InkAtAmount(3, 0.5); }).GetCode(), IndexError);
}

TEST(HLMixInkTrafo, ToneCurvesOfOneInk)
{
    MixInkFixture f;
    HLVector solid = f.model.GetInkColor(0), paper = f.model.GetSubstrate();
    // Automatic on a reflectance ink is Yule-Nielsen with the ink's factor.
    ExpectSpectrumNear(f.model.InkAtAmount(0, 0.5), HLYuleNielsenBlend(solid, paper, 0.5, 2), 1e-12);
    // Curve correction 0.4 at 0.5 evaluates at 0.6.
    HLVector at06 = f.model.InkAtAmount(0, 0.6);
    // At amount 0.5 the correction adds a quarter of its value: 0.5 + 0.4 / 4 = 0.6. The
    // correction of 4 used further down gives 0.5 + 4 / 4 = 1.5 in the same way.
    f.model.SetCurveCorrection(0, 0.4);
    ExpectSpectrumNear(f.model.InkAtAmount(0, 0.5), at06, 1e-12);
    // Measured tone curve without tone data: linear in reflectance.
    f.model.SetCurveCorrection(0, 0);
    f.model.SetCurveType(0, 5);
    // The correction was set back to 0 first; otherwise the amount 0.25 would be bent before the
    // linear blend.
    ExpectSpectrumNear(f.model.InkAtAmount(0, 0.25), paper + (solid - paper) * 0.25, 1e-12);
    // Beyond the ends of the tone curve: the Yule-Nielsen spectrum at t'.
    f.model.SetCurveCorrection(0, 4);
    // The curve type is still 5, but 1.5 lies outside its range, so the blend is extended past the
    // solid ink instead of being cut off at 1.
    ExpectSpectrumNear(f.model.InkAtAmount(0, 0.5), HLYuleNielsenBlend(solid, paper, 1.5, 2), 1e-12);
    // Linear in Lab: a spectrum whose Lab lies half way between paper and solid.
    f.model.SetCurveCorrection(0, 0);
    f.model.SetCurveType(0, 1);
    // Being linear in Lab, this tint needs a spectrum made to fit a Lab colour, hence the wide
    // tolerance of 0.05 against 1e-12 for the direct blends.
    HLVector mid = f.model.InkAtAmount(0, 0.5);
    EXPECT_EQ(mid.GetColorType(), HLColorTypes::kRefl);
    HLVector labP = HLColorConvert(HLColorTypes::kLab, paper), labS = HLColorConvert(HLColorTypes::kLab, solid);
    HLVector labM = HLColorConvert(HLColorTypes::kLab, mid);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(labM.At(i), 0.5 * (labP.At(i) + labS.At(i)), 0.05) << i;
}

TEST(HLMixInkTrafo, OverprintAndOrder)
{
    MixInkFixture f;
    // On bare substrate, transparent without interaction: the ink alone.
    ExpectSpectrumNear(f.model.DoTrafo(MixInkCMY(0, 60, 0)), f.model.InkAtAmount(1, 0.6), 1e-12);
    // Two transparent inks multiply relative to the paper.
    HLVector both = f.model.DoTrafo(MixInkCMY(100, 100, 0));
    HLVector c = f.model.GetInkColor(0), m = f.model.GetInkColor(1), p = f.model.GetSubstrate();
    // For reflectances 0.3 and 0.7 on a paper of 0.85 this gives 0.3 * 0.7 / 0.85 = 0.247.
    // Dividing by the paper keeps it from being counted twice, as both ink colours were taken on
    // paper.
    EXPECT_NEAR(both.At(0), c.At(0) * m.At(0) / p.At(0), 1e-12);
    // Mix correction vanishes where the colour below is the substrate.
    HLVector at = f.model.InkAtAmount(1, 0.5);
    // The last argument is the mix correction. The first and third are both the paper, so 0.5 and
    // 0 have to give the same spectrum.
    ExpectSpectrumNear(f.model.MixInk(p, at, p, 0, m, 0.5), f.model.MixInk(p, at, p, 0, m, 0), 1e-12);
    // An opaque ink at full amount covers anything.
    f.model.SetOpacity(2, 1.0);
    ExpectSpectrumNear(f.model.DoTrafo(MixInkCMY(100, 70, 100)), f.model.GetInkColor(2), 1e-12);
    // Replacement hides what lies below.
    f.model.SetOpacity(2, 0.0);
    // The opacity goes back to 0 first, so that the hiding can come from the mix mode alone. Even
    // at 40 percent the result is the tint on paper, without a trace of the inks below.
    f.model.SetMixMode(2, 1);
    ExpectSpectrumNear(f.model.DoTrafo(MixInkCMY(100, 70, 40)), f.model.InkAtAmount(2, 0.4), 1e-12);
    // Order (2, 0, 1) lays ink 2 first: its replacement no longer hides inks 0 and 1.
    HLArray<int32_t> order;
    order.Add(2);
    order.Add(0);
    order.Add(1);
    HLVector amounts = MixInkCMY(100, 70, 40);
    // Built by hand in print order: the tint of ink 2 comes first, then inks 0 and 1 are mixed
    // onto what is already there.
    HLVector want = f.model.InkAtAmount(2, 0.4);
    want = f.model.MixInk(want, f.model.InkAtAmount(0, 1.0), p, 0, c, 0);
    want = f.model.MixInk(want, f.model.InkAtAmount(1, 0.7), p, 0, m, 0);
    ExpectSpectrumNear(f.model.DoTrafoInOrder(amounts, order), want, 1e-12);
    HLArray<int32_t> identity;
    for (int32_t i = 0; i < 3; ++i)
        identity.Add(i);
    // Both routes have to give exactly the same spectrum, not just a close one.
    EXPECT_EQ(f.model.DoTrafoInOrder(amounts, identity), f.model.DoTrafoInIndexOrder(amounts));
    HLArray<int32_t> bad;
    bad.Add(5);
    EXPECT_EQ(Raised([&] { f.model.DoTrafoInOrder(amounts, bad); }).GetCode(), IndexError);
}

TEST(HLMixInkTrafo, AdditiveMix)
{
    MixInkFixture f;
    EXPECT_EQ(f.model.MixAdditive(HLVector()).GetDim(), 0);
    HLVector sum = f.model.MixAdditive(MixInkCMY(50, 50, 0));
    EXPECT_EQ(sum.GetColorType(), HLColorTypes::kXYZ);
    // The XYZ values of the solids are added, each weighted by its amount / 100. The third ink has
    // amount 0 and adds nothing, and the paper does not enter the sum.
    HLVector want = (HLColorConvert(HLColorTypes::kXYZ, f.model.GetInkColor(0)) +
                     HLColorConvert(HLColorTypes::kXYZ, f.model.GetInkColor(1))) * 0.5;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(sum.At(i), want.At(i), 1e-9);
}

TEST(HLYuleNielsenBlend, LinearAtOneAndFactorChecked)
{
    HLVector a = TwoLevelReflectance(0.2, 0.6), b = TwoLevelReflectance(0.9, 0.8);
    // With n = 1 the root and the power fall away, and 0.3 is the share of the first colour.
    HLVector linear = HLYuleNielsenBlend(a, b, 0.3, 1);
    ExpectSpectrumNear(linear, a * 0.3 + b * 0.7, 1e-12);
    // The blend needs the exponent 1 / n, so zero and negative factors are refused.
    for (double n : {0.0, -1.0}) {
        HLError e = Raised([&] { HLYuleNielsenBlend(a, b, 0.3, n); });
        EXPECT_EQ(e.GetCode(), ArgErr) << n;
    }
}

TEST(HLFitYuleNielsenFactor, NullEmptyRangeAndKnownFactor)
{
    // Without a model there is nothing to fit, and the usual factor 2 comes back. A null error
    // pointer is accepted.
    EXPECT_EQ(HLFitYuleNielsenFactor(nullptr, 0, -1, nullptr), 2.0);
    MixInkFixture f;
    // Starts at -1 so that the 0 below can only have been written by the function. The ink range 2
    // to 1 is empty and gives the factor 1.
    double error = -1;
    EXPECT_EQ(HLFitYuleNielsenFactor(&f.model, 2, 1, &error), 1.0);
    EXPECT_EQ(error, 0.0);
    // Tints made as n = 1.7 blends are found to be exactly that, not the first value tried.
    f.model.SetYuleNielsenFactor(-1, 1.7);
    // First and last ink are both included, so 0, 0 fits ink 0 alone.
    EXPECT_NEAR(HLFitYuleNielsenFactor(&f.model, 0, 0, &error), 1.7, 1e-9);
    EXPECT_LT(error, 1e-6);
}

TEST(HLAdjustSpectrumToColor, ColorimetricAndSpectralReference)
{
    HLVector lab(3, HLColorTypes::kLab, 60, 20, -10);
    // A Lab reference has no spectrum to bend, so a Lab colour comes back unchanged.
    EXPECT_EQ(HLAdjustSpectrumToColor(lab, lab), lab);
    HLVector spectral = HLAdjustSpectrumToColor(TwoLevelReflectance(0.4, 0.6), lab);
    EXPECT_EQ(spectral.GetColorType(), HLColorTypes::kRefl);
    HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, spectral), want = HLColorConvert(HLColorTypes::kXYZ, lab);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(xyz.At(i), want.At(i), 1e-3 * std::max(1.0, std::fabs(want.At(i)))) << i;
}

TEST(HLCMYKInkModelTrafo, BuiltInSet)
{
    HLCMYKInkModelTrafo model;
    EXPECT_EQ(model.GetSrcDim(), 4);
    EXPECT_EQ(model.GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(model.GetPreset(), 0);
    // The model reports this name as its class, and the cast by name works for it as well as for
    // HLTrafo.
    EXPECT_STREQ(model.GetClassName(), "HLSubstractiveInkTrafo");
    EXPECT_NE(model.DynamicCast("HLSubstractiveInkTrafo"), nullptr);
    EXPECT_NE(model.DynamicCast("HLTrafo"), nullptr);
    auto cmyk = [](double c, double m, double y, double k) { return HLVector(4, HLColorTypes::kCMYK, c, m, y, k); };
    HLVector paper = model.DoTrafo(cmyk(0, 0, 0, 0));
    EXPECT_EQ(paper, model.GetSubstrate());
    EXPECT_EQ(paper.At(0), 0.38835);
    EXPECT_EQ(paper.At(35), 0.89051);
    ExpectSpectrumNear(model.DoTrafo(cmyk(100, 0, 0, 0)), model.GetInkColor(0), 1e-12);
    // The transparent overprint in one band: cyan times magenta divided by paper, about 0.007123.
    EXPECT_NEAR(model.DoTrafo(cmyk(100, 100, 0, 0)).At(17), 0.21537 * 0.029036 / 0.87793, 1e-8);
    // Half cyan in the same band, with n = 2: the roots of 0.21537 and 0.87793 are 0.46408 and
    // 0.93698, their mean is 0.70053, and its square is 0.490742.
    EXPECT_NEAR(model.DoTrafo(cmyk(50, 0, 0, 0)).At(17), 0.490742, 1e-6);

    // An unknown preset is refused before the inks are touched, so the model keeps its four.
    HLError e = Raised([&] { model.SetPreset(1); });
    EXPECT_EQ(e.GetCode(), ArgErr);
    EXPECT_EQ(e.GetLine(), 1256);
    EXPECT_EQ(model.GetInkCount(), 4);
    HLVector flat = HLMakeConstantSpectrum(HLColorTypes::kRefl, 0.5);
    model.SetInks(flat, flat, flat, flat, HLMakeConstantSpectrum(HLColorTypes::kRefl, 0.9));
    // Inks set by hand turn the preset number into -1. Selecting -1 again keeps those inks, while
    // selecting 0 brings the built-in ones back.
    EXPECT_EQ(model.GetPreset(), -1);
    model.SetPreset(-1);
    EXPECT_EQ(model.GetSubstrate().At(0), 0.9);
    model.SetPreset(0);
    EXPECT_EQ(model.GetPreset(), 0);
    EXPECT_EQ(model.GetSubstrate().At(0), 0.38835);
}

TEST(HLSubstractiveInkTrafo, StoredOrderAndSingleStep)
{
    HLCMYKInkModelTrafo model;
    model.SetMixMode(0, 1);
    HLVector amounts(4, HLColorTypes::kCMYK, 40, 100, 0, 0);
    HLArray<int32_t> identity;
    for (int32_t i = 0; i < 4; ++i)
        identity.Add(i);
    model.SetInkOrder(identity);
    // The index order is stored as an empty array, so an empty order means "print by index".
    EXPECT_EQ(model.GetInkOrder().GetCount(), 0);
    HLArray<int32_t> cyanLast;
    // An order may name fewer inks than the model has; cyan and magenta are the only ones with an
    // amount here.
    cyanLast.Add(1);
    cyanLast.Add(0);
    model.SetInkOrder(cyanLast);
    EXPECT_EQ(model.GetInkOrder().GetCount(), 2);
    // Cyan replaces what lies below when printed last; printed first it is overprinted.
    ExpectSpectrumNear(model.DoTrafo(amounts), model.InkAtAmount(0, 0.4), 1e-12);
    // DoTrafoInIndexOrder passes over the stored order: cyan goes down first and replaces only
    // bare paper, then solid magenta is mixed over it.
    HLVector inOrder = model.DoTrafoInIndexOrder(amounts);
    ExpectSpectrumNear(inOrder, model.MixInkOver(model.InkAtAmount(0, 0.4), 1, 1.0, HLVector()), 1e-12);
    HLVector under = model.GetSubstrate();
    // The same cut as in a whole print: at 0.001 the colour below comes back unchanged.
    EXPECT_EQ(model.MixInkOver(under, 2, 0.001, HLVector()), under);
    EXPECT_EQ(Raised([&] { model.MixInkOver(under, 9, 0.5, under); }).GetCode(), IndexError);
}

TEST(HLCalcInkOpacity, OpaqueAndTransparentOverprints)
{
    HLVector paper = TwoLevelReflectance(0.88, 0.9), top = TwoLevelReflectance(0.2, 0.7),
             bottom = TwoLevelReflectance(0.6, 0.15);
    // The arguments are top ink, paper, bottom ink and measured overprint. An overprint that looks
    // just like the top ink means that the ink hides what is below.
    EXPECT_GE(HLCalcInkOpacity(top, paper, bottom, top), 0.9);
    HLVector product = ElementQuotient(ElementProduct(top, bottom), paper);
    // The type is set by hand so that the computed product is taken as a reflectance, like the
    // other three colours.
    product.SetColorType(HLColorTypes::kRefl);
    EXPECT_LE(HLCalcInkOpacity(top, paper, bottom, product), 0.1);
}

namespace {

// Every combination of 0, 50 and 100 of the fixture's three inks, printed by the model.
void MixInkChart(HLMixInkTrafo& model, HLMatrix& device, HLMatrix& colors, bool overprints)
{
    std::vector<HLVector> samples;
    for (int32_t i = 0; i < 27; ++i) {
        // i is read as three digits in base 3, the first ink running fastest: 14 gives 2, 1, 1 and
        // so the amounts (100, 50, 50).
        HLVector v = MixInkCMY(50.0 * (i % 3), 50.0 * (i / 3 % 3), 50.0 * (i / 9));
        int32_t inks = (v.At(0) > 0) + (v.At(1) > 0) + (v.At(2) > 0);
        // Without overprints 7 of the 27 patches remain: the paper and two steps for each of the
        // three inks.
        if (overprints || inks <= 1)
            samples.push_back(v);
    }
    // One column per patch in both matrices; column i of the colours belongs to column i of the
    // amounts.
    device = HLMatrix(3, static_cast<int32_t>(samples.size()), HLColorTypes::kCMY);
    colors = HLMatrix(36, static_cast<int32_t>(samples.size()), HLColorTypes::kRefl);
    for (size_t i = 0; i < samples.size(); ++i) {
        device.SetCol(static_cast<int32_t>(i), samples[i]);
        colors.SetCol(static_cast<int32_t>(i), model.DoTrafo(samples[i]));
    }
}

}  // namespace

TEST(HLSubstractiveInkTrafo, FitToChart)
{
    MixInkFixture f;
    f.model.SetCurveType(-1, 3);
    HLMatrix device, colors;
    // Without overprints nothing is fitted and the identity order stays.
    MixInkChart(f.model, device, colors, false);
    HLSubstractiveInkTrafo plain;
    // The number of inks comes from the chart's channels, the substrate from its paper patch and
    // the ink colours from the solid patches.
    plain.FitToChart(device, colors);
    EXPECT_EQ(plain.GetInkCount(), 3);
    EXPECT_EQ(plain.GetInkOrder().GetCount(), 0);
    EXPECT_EQ(plain.GetOpacity(-1), 0.0);
    EXPECT_EQ(plain.GetMixCorrection(-1), 0.0);
    ExpectSpectrumNear(plain.GetSubstrate(), f.model.GetSubstrate(), 1e-12);
    ExpectSpectrumNear(plain.GetInkColor(1), f.model.GetInkColor(1), 1e-12);
    // The steps 0, 50 and 100 of the ink become its tone values.
    EXPECT_EQ(plain.GetInk(1).toneValues.GetDim(), 3);

    // A chart printed with an opaque share is fitted to predict its overprints closely.
    f.model.SetOpacity(2, 0.6);
    MixInkChart(f.model, device, colors, true);
    HLSubstractiveInkTrafo fitted;
    fitted.FitToChart(device, colors);
    // The opacity need not come back as the 0.6 used for printing. What counts is the loop below,
    // where the fitted model has to stay within 2 dE76 of each patch.
    EXPECT_GT(fitted.GetOpacity(2), 0.2);
    HLColorDifference de(kDeltaE76);
    for (int32_t i = 0; i < device.GetWidth(); ++i)
        EXPECT_LT(de.Distance(fitted.DoTrafo(device.GetCol(i)), colors.GetCol(i)), 2.0) << i;

    // One channel: inks and substrate from the chart, nothing fitted.
    HLMatrix one(1, 2, HLColorTypes::kGray), oneColors(36, 2, HLColorTypes::kRefl);
    // White of the type is the paper patch and the primary of channel 0 the solid; going through
    // these helpers keeps the test independent of which end of the grey scale carries ink.
    one.SetCol(0, HLWhiteOfType(HLColorTypes::kGray));
    one.SetCol(1, HLChannelPrimary(HLColorTypes::kGray, 0));
    oneColors.SetCol(0, f.model.GetSubstrate());
    oneColors.SetCol(1, f.model.GetInkColor(0));
    HLSubstractiveInkTrafo single;
    single.FitToChart(one, oneColors);
    EXPECT_EQ(single.GetInkCount(), 1);
    EXPECT_EQ(single.GetOpacity(0), 0.0);
    EXPECT_EQ(single.GetInkOrder().GetCount(), 0);

    // No paper patch: the substrate stays flat.
    HLMatrix noPaper(1, 1, HLColorTypes::kGray), noPaperColors(36, 1, HLColorTypes::kRefl);
    noPaper.SetCol(0, HLChannelPrimary(HLColorTypes::kGray, 0));
    noPaperColors.SetCol(0, f.model.GetInkColor(0));
    HLSubstractiveInkTrafo bare;
    bare.FitToChart(noPaper, noPaperColors);
    // The flat spectrum of 1 is the same one an empty model starts with.
    EXPECT_EQ(bare.GetSubstrate(), HLMakeConstantSpectrum(HLColorTypes::kRefl, 1.0));
}

TEST(HLChangeChartInkOrder, EqualOrdersKeepTheColors)
{
    MixInkFixture f;
    // The opacity is what makes the order matter. Fully transparent inks multiply, and a product
    // is the same in either order, so nothing would move in the second half.
    f.model.SetOpacity(-1, 0.4);
    HLMatrix device, spectra;
    MixInkChart(f.model, device, spectra, true);
    HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, spectra);
    HLArray<int32_t> order;
    order.Add(2);
    order.Add(1);
    order.Add(0);
    // The function rewrites the colours in place, so it works on a copy and lab stays for
    // comparison.
    HLMatrix same = lab;
    HLChangeChartInkOrder(device, same, order, order);
    for (int32_t j = 0; j < lab.GetWidth(); ++j)
        EXPECT_NEAR(same.GetCol(j).Distance(lab.GetCol(j)), 0, 1e-9) << j;
    // Another order changes the overprints but not the single inks.
    HLMatrix changed = lab;
    // The orders are passed as old, then new; the empty array stands for the index order.
    HLChangeChartInkOrder(device, changed, HLArray<int32_t>(), order);
    double moved = 0;
    for (int32_t j = 0; j < lab.GetWidth(); ++j) {
        int32_t inks = (device.Get(0, j) > 0) + (device.Get(1, j) > 0) + (device.Get(2, j) > 0);
        double d = changed.GetCol(j).Distance(lab.GetCol(j));
        // Paper and single-ink patches have no order of inks, so they have to stay where they
        // were.
        if (inks <= 1)
            EXPECT_NEAR(d, 0, 1e-9) << j;
        moved = std::max(moved, d);
    }
    EXPECT_GT(moved, 0.5);
}

TEST(HLAdjustSpectrumToColor, NearestAndMany)
{
    HLMatrix refs(36, 2, HLColorTypes::kRefl);
    refs.SetCol(0, TwoLevelReflectance(0.1, 0.2));
    refs.SetCol(1, TwoLevelReflectance(0.8, 0.7));
    HLVector light(3, HLColorTypes::kLab, 85, 2, -3);
    HLVector fromNearest = HLAdjustSpectrumToNearest(refs, light);
    EXPECT_NEAR(HLColorConvert(HLColorTypes::kLab, fromNearest).Distance(light), 0, 0.05);
    // A spectrum that is itself among the references comes back exactly, without being bent.
    EXPECT_EQ(HLAdjustSpectrumToNearest(refs, refs.GetCol(0)), refs.GetCol(0));
    HLMatrix targets(3, 2, HLColorTypes::kLab);
    targets.SetCol(0, HLVector(3, HLColorTypes::kLab, 40, 5, 5));
    targets.SetCol(1, light);
    // Reference and target are paired column by column: the dark spectrum is bent to the first Lab
    // colour, the light one to the second.
    HLMatrix bent = HLAdjustSpectraToColors(refs, targets, nullptr);
    EXPECT_EQ(bent.GetColorType(), HLColorTypes::kRefl);
    for (int32_t j = 0; j < 2; ++j)
        EXPECT_NEAR(HLColorConvert(HLColorTypes::kLab, bent.GetCol(j)).Distance(targets.GetCol(j)), 0, 0.05) << j;
    // Two references against a single target column: the counts have to agree.
    EXPECT_EQ(Raised([&] { HLAdjustSpectraToColors(refs, targets.GetSubMatrix(0, 0, 3, 1), nullptr); }).GetCode(),
              IndexError);
    // The shared finder is one object.
    EXPECT_EQ(&HLGetSharedXYZ2Emission(), &HLGetSharedXYZ2Emission());
}

TEST(HLMixInkTrafo, InPlacePrintMatchesTheStepByStepPrint)
{
    // Each setting printed by DoTrafo against the same inks laid one by one with MixInkOver,
    // which goes through InkAtAmount and MixInk.
    struct { const char* what; double opacity, correction, curveCorrection, factor; int32_t mixMode, curveType; } cases[] = {
        {"transparent", 0, 0, 0, 2, 0, 0},
        {"opaque share and interaction", 0.4, -0.6, 0, 2, 0, 3},
        {"bent tone curve", 0.2, 0.3, 0.5, 1.4, 0, 0},
        {"replacement", 0, 0, 0, 2, 1, 3},
        {"linear in Lab", 0.3, 0.2, 0, 2, 0, 1},
        {"measured curve without tone data", 0.5, -0.2, 0.3, 2, 0, 5},
    };
    for (const auto& c : cases) {
        HLSubstractiveInkTrafo model;
        model.SetSubstrate(TwoLevelReflectance(0.85, 0.9));
        model.AddInk(TwoLevelReflectance(0.3, 0.8));
        model.AddInk(TwoLevelReflectance(0.7, 0.2));
        model.AddInk(TwoLevelReflectance(0.5, 0.6));
        model.SetOpacity(-1, c.opacity);
        // The settings go to the inks as a group, so they have to follow the AddInk calls; set
        // earlier, they would find no ink to act on.
        model.SetMixCorrection(-1, c.correction);
        model.SetCurveCorrection(-1, c.curveCorrection);
        model.SetYuleNielsenFactor(-1, c.factor);
        // Only ink 1 gets the mix mode. It is printed last in the order below, so a replacement
        // there hides both other inks.
        model.SetMixMode(1, c.mixMode);
        model.SetCurveType(-1, c.curveType);
        HLArray<int32_t> order;
        order.Add(2);
        order.Add(0);
        order.Add(1);
        model.SetInkOrder(order);
        const double amounts[3] = {35, 100, 60};
        HLVector want = model.GetSubstrate();
        // The amounts are indexed by ink and not by print position, so the first ink laid is ink 2
        // with 60.
        for (int32_t k : {2, 0, 1})
            want = model.MixInkOver(want, k, amounts[k] / 100, HLVector());
        HLVector got = model.DoTrafo(MixInkCMY(amounts[0], amounts[1], amounts[2]));
        EXPECT_EQ(got.GetColorType(), HLColorTypes::kRefl) << c.what;
        ASSERT_EQ(got.GetDim(), want.GetDim()) << c.what;
        for (int32_t i = 0; i < got.GetDim(); ++i)
            EXPECT_NEAR(got.At(i), want.At(i), 1e-12) << c.what << " band " << i;
    }
}

TEST(HLMixInkTrafo, InksOfAnotherBandCountRaise)
{
    MixInkFixture f;
    HLVector shorter(31, HLColorTypes::kRefl);
    shorter.Fill(0.5);
    f.model.SetInkColor(1, shorter);
    // The shorter spectrum is accepted when it is set. Ink 1 has amount 0 here and is never mixed,
    // so the difference in bands is noticed only when the ink is really printed.
    EXPECT_EQ(f.model.DoTrafo(MixInkCMY(50, 0, 0)).GetDim(), 36);
    EXPECT_EQ(Raised([&] { f.model.DoTrafo(MixInkCMY(50, 50, 0)); }).GetCode(), DimMismatch);
}

namespace {

// A one-channel reference that answers in Lab: lightness falls with the channel.
class MergeInkLabReference : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 1; }
    HLColorType GetSrcType() const override { return HLColorTypes::kGray; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Paper has lightness 90, and each 2 percent of the channel takes 1 off: 30 gives 75.
        return HLVector(3, HLColorTypes::kLab, 90 - 0.5 * in.At(0), 5, -10);
    }
};

HLVector MergeInkSix(double c, double m, double y, double k, double e, double f)
{
    // Six channels have no named type such as kCMYK here, so the type is looked up by channel
    // count.
    HLVector v(6, HLColorTypeForChannels(6));
    const double values[6] = {c, m, y, k, e, f};
    for (int32_t i = 0; i < 6; ++i)
        v[i] = values[i];
    return v;
}

// The CMYK preset model as reference, its paper and solids taken over, and two extra inks.
struct MergeInkFixture
{
    // Declared before the model and therefore destroyed after it, so the reference is still there
    // while the model lets go of it.
    HLObjectPtr<HLCMYKInkModelTrafo> reference{new HLCMYKInkModelTrafo, true};
    HLMergeInk2ColorTrafo model;
    MergeInkFixture()
    {
        model.SetRefTrafo(reference.GetPtr(), false);
        // Has to come before AddInk: the reference's inks take the places 0 to 3, and the two
        // extra inks then become 4 and 5.
        model.SetFromTrafo();
        model.AddInk(TwoLevelReflectance(0.75, 0.1));
        model.AddInk(TwoLevelReflectance(0.2, 0.5));
    }
};

}  // namespace

TEST(HLMergeInk2ColorTrafo, WithoutReferenceAllInksInIndexOrder)
{
    HLMergeInk2ColorTrafo model;
    EXPECT_EQ(model.GetRefTrafo(), nullptr);
    EXPECT_EQ(model.GetToneCorrection(), nullptr);
    EXPECT_STREQ(model.GetClassName(), "HLSubstractiveInkTrafo");
    // Without a reference there is nothing to take over; the call is accepted and leaves the model
    // empty.
    model.SetFromTrafo();
    EXPECT_EQ(model.GetInkCount(), 0);
    model.SetSubstrate(TwoLevelReflectance(0.85, 0.9));
    model.AddInk(TwoLevelReflectance(0.3, 0.8));
    model.AddInk(TwoLevelReflectance(0.7, 0.2));
    model.AddInk(TwoLevelReflectance(0.5, 0.6));
    EXPECT_EQ(model.GetDstDim(3), 3);
    // With no reference to ask, the output type and dimension are reported as those passed in.
    EXPECT_EQ(model.GetDstType(HLColorTypes::kCMY), HLColorTypes::kCMY);
    // Ink 2 replaces what lies below: printed last in index order it hides the others, where
    // the stored order would have printed it first.
    model.SetMixMode(2, 1);
    HLArray<int32_t> order;
    order.Add(2);
    order.Add(0);
    order.Add(1);
    model.SetInkOrder(order);
    HLVector amounts = MixInkCMY(100, 70, 40);
    // DoTrafo of this model goes by index even though an order is stored; the next check prints in
    // that order explicitly and has to differ.
    ExpectSpectrumNear(model.DoTrafo(amounts), model.InkAtAmount(2, 0.4), 1e-12);
    EXPECT_GT(model.DoTrafo(amounts).Distance(model.DoTrafoInOrder(amounts, order)), 0.01);
    HLVector four(4, HLColorTypes::kCMYK, 10, 10, 10, 10);
    // The fourth channel has no ink to go with it.
    EXPECT_EQ(Raised([&] { model.DoTrafo(four); }).GetCode(), IndexError);
}

TEST(HLMergeInk2ColorTrafo, ExtraInksOverTheReference)
{
    MergeInkFixture f;
    HLCMYKInkModelTrafo& ref = *f.reference;
    // One reference is held by the fixture's pointer, the other by the model, which adds its own
    // when adopt is false.
    EXPECT_EQ(f.reference->GetRefCount(), 2);
    ExpectSpectrumNear(f.model.GetSubstrate(), ref.GetSubstrate(), 1e-12);
    for (int32_t i = 0; i < 4; ++i)
        ExpectSpectrumNear(f.model.GetInkColor(i), ref.GetInkColor(i), 1e-12);
    EXPECT_EQ(f.model.GetSrcType(), HLColorTypeForChannels(6));
    EXPECT_EQ(f.model.GetDstType(HLColorTypes::kCMYK), ref.GetDstType(0));
    EXPECT_EQ(f.model.GetDstDim(6), ref.GetDstDim(0));

    // Inks 4 and 5 are laid over the reference's colour of the first four channels.
    HLVector amounts = MergeInkSix(40, 70, 20, 10, 60, 30);
    HLVector want = ref.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 40, 70, 20, 10));
    want = f.model.MixInkOver(want, 4, 0.6, HLVector());
    want = f.model.MixInkOver(want, 5, 0.3, HLVector());
    HLVector got = f.model.DoTrafo(amounts);
    ExpectSpectrumNear(got, want, 1e-12);
    // With both extra inks at 0 the reference's own colour comes through.
    ExpectSpectrumNear(f.model.DoTrafo(MergeInkSix(40, 70, 20, 10, 0, 0)),
                         ref.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 40, 70, 20, 10)), 1e-12);
    // Inks 0 .. 3 of the model are not printed.
    f.model.SetInkColor(0, TwoLevelReflectance(0.5, 0.5));
    ExpectSpectrumNear(f.model.DoTrafo(amounts), got, 1e-12);
    // Taking the reference again replaces the four inks and keeps the extra ones.
    f.model.SetFromTrafo();
    EXPECT_EQ(f.model.GetInkCount(), 6);
    ExpectSpectrumNear(f.model.GetInkColor(0), ref.GetInkColor(0), 1e-12);

    f.model.SetRefTrafo(nullptr, false);
    EXPECT_EQ(f.reference->GetRefCount(), 1);
    // With adopt the model holds the caller's reference and releases it at its end.
    HLTrafo* adopted = new HLCMYKInkModelTrafo;
    // The new object starts with one reference, which the holder takes over. This second one keeps
    // it alive past the inner block, so that its count can still be read, and is released by hand
    // at the end.
    adopted->AddRef();
    {
        HLMergeInk2ColorTrafo holder;
        holder.SetRefTrafo(adopted, true);
        EXPECT_EQ(adopted->GetRefCount(), 2);
    }
    EXPECT_EQ(adopted->GetRefCount(), 1);
    adopted->Release();
}

TEST(HLMergeInk2ColorTrafo, ColorimetricReferenceIsConvertedToTheSubstrateType)
{
    HLMergeInk2ColorTrafo model;
    model.SetRefTrafo(new MergeInkLabReference, true);
    model.SetFromTrafo();
    model.AddInk(TwoLevelReflectance(0.4, 0.7));
    // One ink from the single reference channel and one added.
    ASSERT_EQ(model.GetInkCount(), 2);
    HLVector two(2, HLColorTypeForChannels(2), 30, 0);
    HLVector out = model.DoTrafo(two);
    EXPECT_EQ(out.GetColorType(), HLColorTypes::kRefl);
    // The reference answers 90 - 0.5 * 30 = 75 in Lab. That has to become a spectrum, since the
    // extra ink can only be laid over a reflectance; converted back it may differ by 0.05.
    EXPECT_NEAR(HLColorConvert(HLColorTypes::kLab, out).Distance(HLVector(3, HLColorTypes::kLab, 75, 5, -10)), 0, 0.05);
    two[1] = 80;
    EXPECT_LT(HLColorConvert(HLColorTypes::kLab, model.DoTrafo(two)).At(0), 70);
}

namespace {

// The visual position (relative Lab distance from paper) along the blend of one channel.
double MergeInkBlendAt(HLTrafo* trafo, int32_t channel, double x)
{
    HLCurveLinearization curve;
    HLColorType type = trafo->GetSrcType();
    // The curve runs from the white of the source type to the full primary of the channel. It is
    // measured through DoTrafo's public side only, so models and plain references can be compared
    // in the same way.
    HLCalcBlendCurve(&curve, trafo, HLWhiteOfType(type), HLChannelPrimary(type, channel), HLColorTypes::kLab);
    return curve.Evaluate(x);
}

}  // namespace

TEST(HLMergeInk2ColorTrafo, ToneCorrectionFollowsTheReference)
{
    // Without any reference the model's own response of channel 0 is straightened.
    HLMergeInk2ColorTrafo own;
    own.SetSubstrate(TwoLevelReflectance(0.85, 0.9));
    own.AddInk(TwoLevelReflectance(0.05, 0.1));
    own.AddInk(TwoLevelReflectance(0.7, 0.2));
    // A factor of 1 makes the very dark ink linear in reflectance, which is far from even to the
    // eye. The bend has to exceed 0.05 first, or the correction would have nothing to prove.
    own.SetYuleNielsenFactor(0, 1.0);
    double bend = 0;
    for (double x : {0.25, 0.5, 0.75})
        bend = std::max(bend, std::fabs(MergeInkBlendAt(&own, 0, x) - x));
    EXPECT_GT(bend, 0.05);
    // With no transform given and both channels at -1 the model picks its own target: an even
    // response here, and the reference's last channel in the second part.
    own.CalcToneCorrection(nullptr, -1, -1);
    const HLCurveLinearization* curve = own.GetToneCorrection();
    ASSERT_NE(curve, nullptr);
    for (double x : {0.1, 0.25, 0.5, 0.75, 0.9})
        EXPECT_NEAR(MergeInkBlendAt(&own, 0, x), x, 0.02) << x;
    // The ends stay; between them the ink is looked up at the corrected amount.
    EXPECT_EQ(own.InkAtAmount(0, 0), own.GetSubstrate());
    EXPECT_EQ(own.InkAtAmount(0, 1), own.GetInkColor(0));
    ExpectSpectrumNear(own.InkAtAmount(0, 0.5),
                         HLYuleNielsenBlend(own.GetInkColor(0), own.GetSubstrate(), curve->Evaluate(0.5), 1.0), 1e-12);

    // With the CMYK reference the first extra ink follows the reference's black.
    MergeInkFixture f;
    double apart = 0;
    for (double x : {0.25, 0.5, 0.75})
        apart = std::max(apart, std::fabs(MergeInkBlendAt(&f.model, 4, x) - MergeInkBlendAt(f.reference.GetPtr(), 3, x)));
    // Before the correction the two inks have to respond differently, otherwise the match below
    // would mean nothing.
    EXPECT_GT(apart, 0.05);
    f.model.CalcToneCorrection(nullptr, -1, -1);
    ASSERT_NE(f.model.GetToneCorrection(), nullptr);
    for (double x : {0.1, 0.25, 0.5, 0.75, 0.9})
        EXPECT_NEAR(MergeInkBlendAt(&f.model, 4, x), MergeInkBlendAt(f.reference.GetPtr(), 3, x), 0.02) << x;
    // An explicit reference channel: the second extra ink follows cyan.
    f.model.CalcToneCorrection(f.reference.GetPtr(), 0, 5);
    for (double x : {0.25, 0.5, 0.75})
        EXPECT_NEAR(MergeInkBlendAt(&f.model, 5, x), MergeInkBlendAt(f.reference.GetPtr(), 0, x), 0.02) << x;
}

TEST(HLMergeInk2ColorTrafo, InkModelsPrintWithoutHeapRequests)
{
    MergeInkFixture f;
    f.model.CalcToneCorrection(nullptr, -1, -1);
    // Opacity and mix correction are switched on so that these steps of the print are counted too.
    f.model.SetOpacity(4, 0.3);
    f.model.SetMixCorrection(5, 0.2);
    struct { const char* what; HLTrafo* trafo; HLVector amounts; int32_t vary; } cases[] = {
        {"CMYK preset", f.reference.GetPtr(), HLVector(4, HLColorTypes::kCMYK, 40, 70, 20, 10), 3},
        {"merged", &f.model, MergeInkSix(40, 70, 20, 10, 60, 30), 4},
    };
    for (auto& c : cases) {
        // The first print is made outside the count, so that one-time set-up does not show up in
        // it.
        double probe = c.trafo->DoTrafo(c.amounts).At(17);
        gAllocations = 0;
        gCountAllocations = true;
        for (int32_t i = 0; i < 50; ++i) {
            // The varied channel runs from 0 to 49 and so covers the skipped ink as well as real
            // tints. In the merged model it is the first extra ink.
            c.amounts[c.vary] = i;
            probe += c.trafo->DoTrafo(c.amounts).At(17);
        }
        gCountAllocations = false;
        EXPECT_EQ(gAllocations.load(), 0) << c.what;
        EXPECT_GT(probe, 0) << c.what;
    }
}

namespace {

// A model whose owner can pretend to have released it too often; it lives on the stack, so
// nothing is ever deleted through it.
class MixInkOverReleasedModel : public HLSubstractiveInkTrafo
{
public:
    // Reporting 0 imitates a model that is already gone while the object itself stays valid for
    // the test to inspect.
    int32_t GetRefCount() const override { return overReleased ? 0 : HLSubstractiveInkTrafo::GetRefCount(); }
    int32_t Release() override
    {
        // Counted before passing on, so the test can tell whether the destructor below called it.
        ++releases;
        return HLSubstractiveInkTrafo::Release();
    }
    bool overReleased = false;
    int32_t releases = 0;
};

}  // namespace

TEST(HLCorrectionAndOpacityErrorTrafo, ReleasedModelRaisesPtrInvalid)
{
    MixInkOverReleasedModel model;
    model.AddInk(TwoLevelReflectance(0.3, 0.8));
    model.AddInk(TwoLevelReflectance(0.7, 0.2));
    HLMatrix device(2, 1, HLColorTypeForChannels(2)), colors(36, 1, HLColorTypes::kRefl);
    device.SetCol(0, HLVector(2, HLColorTypeForChannels(2), 100, 100));
    colors.SetCol(0, TwoLevelReflectance(0.2, 0.2));
    // Made with new so that the test chooses the moment of destruction, after the debug output is
    // being captured. The last argument names the ink whose parameters are varied.
    auto* error = new HLCorrectionAndOpacityErrorTrafo(&model, device, colors, 1);
    HLVector errors, params(2, 0, 0.5, 0.0);
    EXPECT_GT(error->Calc(errors, params), 0);
    // Calc writes the trial parameters into the model itself: the first one, 0.5, is now the
    // opacity of ink 1.
    EXPECT_EQ(model.GetOpacity(1), 0.5);
    model.overReleased = true;
    // The count is looked at again on each calculation, so a model lost after construction raises
    // instead of being used.
    HLError e = Raised([&] { error->Calc(errors, params); });
    EXPECT_EQ(e.GetCode(), PtrInvalid);
    // Destroyed, it reports instead of releasing the model once more.
    CaptureDebugOutput debug;
    int32_t before = model.releases;
    delete error;
    EXPECT_EQ(model.releases, before);
    // An ASSERT, because the next line reads the first entry and there has to be one.
    ASSERT_EQ(debug.lines.size(), 1u);
    EXPECT_NE(debug.lines[0].find("already released"), std::string::npos);
}
