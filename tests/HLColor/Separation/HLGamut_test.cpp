#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLColor/Separation/HLGamutMeasures.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLCore/HLError.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// A linear RGB device: L follows the sum, a* and b* the channel differences, so its gamut is a
// parallelepiped with white (100, 0, 0) and black (0, 0, 0).
class GamutLinearRGBModel : public HLColorTypeTrafo
{
public:
    explicit GamutLinearRGBModel(HLColorType src = kRGB) : src_(src) {}
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector rgb = src_ == kRGB ? in : HLColorConvert(kRGB, in);
        const double r = rgb.At(0), g = rgb.At(1), b = rgb.At(2);
        return HLVector(3, kLab, 100 * (r + g + b) / 765, 0.3 * (r - g), 0.3 * (g - b));
    }

private:
    HLColorType src_;
};

// A CMYK printer whose Lab falls with the ink; records nothing, only converts.
class GamutCMYKModel : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const double k = in.At(3) / 100;
        const double c = in.At(0) / 100, m = in.At(1) / 100, y = in.At(2) / 100;
        return HLVector(3, kLab, 95 * (1 - k) * (1 - (c + m + y) / 4), 60 * (m - c / 2 - y / 2) * (1 - k),
                        60 * (y - m / 2) * (1 - k));
    }
};

// Samples on a Lab cylinder wall: L from 20 to 90, every 10 degrees of hue.
HLMatrix GamutCylinder(double chroma)
{
    HLMatrix m(3, 8 * 36, kLab);
    int32_t j = 0;
    for (int32_t l = 0; l < 8; ++l)
        for (int32_t h = 0; h < 36; ++h, ++j) {
            m.GetRef(0, j) = 20 + 10 * l;
            m.GetRef(1, j) = chroma * std::cos(h * 10 * M_PI / 180);
            m.GetRef(2, j) = chroma * std::sin(h * 10 * M_PI / 180);
        }
    return m;
}

}  // namespace

TEST(HLGamut, SetTrafoSamplesTheSurfaceAndANullTrafoEmptiesOnlySamplesAndFacets)
{
    GamutLinearRGBModel model;
    HLGamut gamut;
    gamut.SetTrafo(&model, 0, 0);
    // Quality 0: a 17-step surface chart (17^3 - 15^3 points) and a 5-step facet grid.
    EXPECT_EQ(gamut.GetSamples().GetWidth(), 17 * 17 * 17 - 15 * 15 * 15);
    EXPECT_EQ(gamut.GetSamples().GetColorType(), kLab);
    EXPECT_GT(gamut.GetFacetCount(), 0);
    EXPECT_LE(gamut.GetFacetCount(), 384);
    ExpectColor(gamut.GetBlack(), kLab, {0, 0, 0}, 1e-9);
    ExpectColor(gamut.GetWhite(), kLab, {100, 0, 0}, 1e-9);
    EXPECT_NEAR(gamut.GetMaximum().At(0), 100, 1e-9);

    gamut.SetTrafo(nullptr, 0, 0);
    EXPECT_EQ(gamut.GetSamples().GetWidth(), 0);
    EXPECT_EQ(gamut.GetSamples().GetHeight(), 0);
    EXPECT_EQ(gamut.GetFacetCount(), 0);
    ExpectColor(gamut.GetWhite(), kLab, {100, 0, 0}, 1e-9);
    EXPECT_NEAR(gamut.GetMaximum().At(0), 100, 1e-9);
    // Queries on the emptied gamut are refused rather than answered from stale rings.
    EXPECT_EQ(Raised([&] { gamut.TopPoint(kLab); }).GetCode(), PtrInvalid);
}

TEST(HLGamut, SamplingChainOfAPrinterRunsThroughCMYAndTheGCRSeparation)
{
    GamutCMYKModel printer;
    HLObjectPtr<HLTrafoList> chain(HLMakeGamutSamplingChain(&printer, 0), true);
    ASSERT_EQ(chain->GetCount(), 4);
    EXPECT_EQ(chain->GetSrcType(), kRGB);
    EXPECT_EQ(chain->Get(0)->GetDstType(0), kCMY);
    auto* gcr = dynamic_cast<HLGCRSeparation*>(chain->Get(1));
    ASSERT_NE(gcr, nullptr);
    EXPECT_EQ(gcr->GetExponent(), 2);
    EXPECT_EQ(chain->Get(2)->GetDstType(0), kCMYK);
    EXPECT_EQ(chain->Get(3), &printer);
    // RGB black is CMY 100: the separation puts black in.
    EXPECT_GT(chain->Get(1)->DoTrafo(HLVector(3, kCMY, 100, 100, 100)).At(3), 50);

    // A three-channel device starts from RGB directly; a CIE input stays alone or gets the box.
    GamutLinearRGBModel cmyModel(kCMY);
    HLObjectPtr<HLTrafoList> cmy(HLMakeGamutSamplingChain(&cmyModel, 0), true);
    EXPECT_EQ(cmy->GetCount(), 2);
    HLTestTypedTrafo lab(kLab, kLab);
    EXPECT_EQ(HLObjectPtr<HLTrafoList>(HLMakeGamutSamplingChain(&lab, 0), true)->GetCount(), 1);
    EXPECT_EQ(HLObjectPtr<HLTrafoList>(HLMakeGamutSamplingChain(&lab, kLab), true)->GetCount(), 2);


    HLGamut gamut;
    gamut.SetTrafo(&printer, 0, 0);
    ExpectColor(gamut.GetWhite(), kLab, {95, 0, 0}, 1e-9);
    EXPECT_LT(gamut.GetBlack().At(0), 5);
}

namespace {

// The device colour the sampling chain gives the printer for an RGB colour: every member but
// the printer itself.
HLVector GamutChainDeviceColor(HLTrafoList* chain, double r, double g, double b)
{
    HLVector v(3, kRGB, r, g, b);
    for (int32_t i = 0; i + 1 < chain->GetCount(); ++i)
        v = chain->Get(i)->DoTrafo(v);
    return v;
}

}  // namespace

TEST(HLGamut, SamplingChainOfAMultiInkPrinterRunsThroughASubstitutingGeneration)
{
    struct Case {
        bool black;
        std::initializer_list<MultiColorTestInk> extra;
        int32_t inks[3];
    } cases[] = {
        {true, {kMultiColorOrange, kMultiColorGreen}, {4, 5, -1}},
        {true, {kMultiColorOrange, kMultiColorGreen, kMultiColorViolet}, {4, 5, 6}},
        // Without black the chain leaves the separation out: its black would become orange.
        {false, {kMultiColorOrange, kMultiColorViolet}, {3, -1, 4}},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(c.black, c.extra);
        const int32_t n = printer->GetSrcDim();
        HLObjectPtr<HLTrafoList> chain(HLMakeGamutSamplingChain(printer.GetPtr(), 0), true);
        ASSERT_EQ(chain->GetCount(), c.black ? 5 : 4) << n;
        EXPECT_EQ(chain->GetSrcType(), kRGB);
        EXPECT_EQ(dynamic_cast<HLGCRSeparation*>(chain->Get(1)) != nullptr, c.black) << n;
        auto* generation = dynamic_cast<HLMultiColorGeneration*>(chain->Get(chain->GetCount() - 3));
        ASSERT_NE(generation, nullptr) << n;
        EXPECT_EQ(generation->GetMode(), HLMultiColorGeneration::kSubstitute);
        EXPECT_EQ(generation->GetDstType(0), printer->GetSrcType());
        for (int32_t s = 0; s < 3; ++s)
            EXPECT_EQ(generation->GetSectorInk(s), c.inks[s]) << n << " sector " << s;
        EXPECT_EQ(chain->GetLast(), printer.GetPtr());

        // Red prints mostly with the orange ink; black uses no extra ink, but the black ink when
        // there is one.
        const HLVector red = GamutChainDeviceColor(chain.GetPtr(), 255, 0, 0);
        ASSERT_EQ(red.GetDim(), n);
        EXPECT_GT(red.At(c.inks[0]), 50) << n;
        const HLVector black = GamutChainDeviceColor(chain.GetPtr(), 0, 0, 0);
        for (int32_t i = 3; i < n; ++i)
            EXPECT_EQ(black.At(i) > 0, c.black && i == 3) << n << " channel " << i;
    }
}

TEST(HLGamut, ExtraInksWidenTheSampledGamut)
{
    HLObjectPtr<HLSubstractiveInkTrafo> cmyk = MultiColorTestPrinter(true, {});
    HLObjectPtr<HLSubstractiveInkTrafo> seven =
        MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen, kMultiColorViolet});
    HLGamut narrow, wide;
    narrow.SetTrafo(cmyk.GetPtr(), 9, 0);
    wide.SetTrafo(seven.GetPtr(), 9, 0);
    // The same paper and the same darkest black (black has no extra ink).
    EXPECT_LT(wide.GetWhite().Distance(narrow.GetWhite()), 0.01);
    EXPECT_LT(HLColorConvert(kLab, wide.GetBlack()).Distance(HLColorConvert(kLab, narrow.GetBlack())), 1.0);
    // The orange and green solids lie far outside CMYK; the substituting generation brings the
    // surface within a few units of them (it never prints an ink solid without its primaries).
    for (int32_t channel : {4, 5}) {
        const HLVector solid = MultiColorTestSolid(seven.GetPtr(), channel);
        const double outside = narrow.SignedDistance(solid, HLVector(), nullptr);
        EXPECT_GT(outside, 15) << channel;
        EXPECT_LT(std::fabs(wide.SignedDistance(solid, HLVector(), nullptr)), outside / 3) << channel;
    }
    EXPECT_GT(HLCalcGamutVolume(seven.GetPtr(), 0), 1.2 * HLCalcGamutVolume(cmyk.GetPtr(), 0));
}

TEST(HLGamut, FacetQueriesMeetTheExactSurfaceOfALinearDevice)
{
    GamutLinearRGBModel model;
    HLGamut gamut;
    gamut.SetTrafo(&model, 0, 0);
    ExpectColor(gamut.TopPoint(kLab), kLab, {100, 0, 0}, 1e-6);
    ExpectColor(gamut.BottomPoint(kLab), kLab, {0, 0, 0}, 1e-6);
    // Along +a* from mid-grey: r - g grows until r = 255 or g = 0 with the sum fixed.
    const HLVector edge = gamut.FindBoundary(HLVector(3, kLab, 50, 0, 0), HLVector(3, kLab, 0, 1, 0));
    // With L 50 (sum 382.5) and b* 0 (g = b): r + 2g = 382.5 and r = 255 -> g = 63.75.
    EXPECT_NEAR(edge.At(1), 0.3 * (255 - 63.75), 1e-6);
    EXPECT_NEAR(edge.At(0), 50, 1e-6);
    // Inside negative, outside positive, the boundary reported.
    HLVector boundary;
    EXPECT_LT(gamut.SignedDistance(HLVector(3, kLab, 50, 10, 0), HLVector(), &boundary), 0);
    EXPECT_NEAR(boundary.At(1), edge.At(1), 1e-6);
    EXPECT_NEAR(gamut.SignedDistance(HLVector(3, kLab, 50, 67.375, 0), HLVector(3, kLab, 50, 0, 0), nullptr), 10,
                1e-6);
    // Within distance 1 of the centre the direction is shifted, the answer stays finite.
    EXPECT_TRUE(std::isfinite(gamut.SignedDistance(gamut.GetMedian(), HLVector(), nullptr)));
    EXPECT_EQ(Raised([&] { gamut.FindBoundary(HLVector(3, kLab, 50, 0, 0), HLVector(3, kLCh, 0, 1, 0)); })
                  .GetLine(),
              254);
    EXPECT_EQ(Raised([&] { gamut.FindBoundary(HLVector(3, kLab, 50, 0, 0), HLVector(3, kLCh, 0, 1, 0)); })
                  .GetCode(),
              WrongDataType);

    HLMatrix colors(3, 3, kLab);
    colors.SetCol(0, HLVector(3, kLab, 50, 10, 0));
    colors.SetCol(1, HLVector(3, kLab, 50, 90, 0));
    colors.SetCol(2, HLVector(3, kLab, 50, -5, 5));
    EXPECT_EQ(gamut.FilterColors(colors, true, 0).GetWidth(), 1);
    EXPECT_EQ(gamut.FilterColors(colors, false, 0).GetWidth(), 2);
    // The nearest surface point is no farther than the crossing on the way there.
    const HLVector far(3, kLab, 50, 90, 0);
    const HLVector nearest = gamut.NearestBoundaryPoint(far);
    EXPECT_LT(nearest.Distance(far), edge.Distance(far));
    EXPECT_NEAR(gamut.SignedDistance(nearest, HLVector(3, kLab, 50, 0, 0), nullptr), 0, 1e-6);
}

TEST(HLGamut, SlicesExistOnlyStrictlyBetweenBlackAndWhite)
{
    GamutLinearRGBModel model;
    HLGamut gamut;
    gamut.SetTrafo(&model, 0, 0);
    for (double l : {100.0, 120.0, 0.0, -5.0})
        EXPECT_EQ(gamut.SliceAtLightness(l).GetWidth(), 0) << l;
    const HLMatrix slice = gamut.SliceAtLightness(50);
    ASSERT_EQ(slice.GetWidth(), 32);
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_NEAR(slice.Get(0, i), 50, 1e-6);
    EXPECT_NEAR(slice.Get(1, 0), 0.3 * (255 - 63.75), 1e-6);
}

TEST(HLGamut, RingsTakeEachExtremeOnceAndMeetTheirColoursAtTheirHues)
{
    // Four extremes: hue 0 and hue 360 both choose the first one, which enters once.
    HLMatrix samples(3, 5, kLab);
    samples.SetCol(0, HLVector(3, kLab, 50, 40, 0));
    samples.SetCol(1, HLVector(3, kLab, 60, 0, 40));
    samples.SetCol(2, HLVector(3, kLab, 50, -40, 0));
    samples.SetCol(3, HLVector(3, kLab, 40, 0, -40));
    samples.SetCol(4, HLVector(3, kLab, 50, 0, 0));
    const HLMatrix ring = HLCalcCuspRing(samples);
    ASSERT_EQ(ring.GetWidth(), 4);
    ExpectColor(ring.GetCol(0), kLab, {50, 40, 0}, 0);
    ExpectColor(ring.GetCol(3), kLab, {40, 0, -40}, 0);
    // At a ring colour's exact hue that colour comes back; between, the segment crossing.
    ExpectColor(HLRingPointAtHue(ring, HLVector(3, kLab, 10, 0, 5), 0), kLab, {60, 0, 40}, 0);
    ExpectColor(HLRingPointAtHue(ring, HLVector(3, kLab, 0, 1, 1), 0), kLab, {55, 20, 20}, 1e-9);
    // Pushed 10 away from the centroid (the origin here).
    ExpectColor(HLRingPointAtHue(ring, HLVector(3, kLab, 10, 0, 5), 10), kLab, {60, 0, 50}, 1e-9);
    // The nearest ring point lies on the polygon, pulled up to 5 towards the colour.
    ExpectColor(HLNearestRingPoint(ring, HLVector(3, kLab, 0, 40, 40), 0), kLab, {55, 20, 20}, 1e-9);
    const HLVector pulled = HLNearestRingPoint(ring, HLVector(3, kLab, 0, 40, 40), 5);
    EXPECT_NEAR(pulled.At(1), 20 + 5 / std::sqrt(2.0), 1e-9);

    HLVector hues, chromas;
    HLHueChromaTable(ring, hues, chromas);
    ASSERT_EQ(hues.GetDim(), 5);
    EXPECT_NEAR(hues.At(0), 0, 1e-12);
    EXPECT_NEAR(hues.At(3), 1.5 * M_PI, 1e-12);
    EXPECT_NEAR(hues.At(4), 2 * M_PI, 1e-12);
    EXPECT_NEAR(chromas.At(4), 40, 1e-12);

    HLGamut gamut(samples, HLVector(), HLVector());
    // Black: smallest L + C/2.
    ExpectColor(gamut.GetBlack(), kLab, {50, 0, 0}, 0);
    // A chroma axis at 0 counts as positive: the fourth quadrant stays empty.
    EXPECT_NEAR(gamut.MeanQuadrantChroma(kLab), 30, 1e-9);
    EXPECT_NEAR(HLVector(gamut.MostChromaticRingPoint(kLab)).Sub(1).Norm(), 40, 1e-9);
}

TEST(HLGamut, ChromaRatiosPerHueAgainstAnotherGamut)
{
    HLGamut other(GamutCylinder(40), HLVector(), HLVector());
    struct Case
    {
        double chroma;
        double ratio;
    };
    for (const Case& c : {Case{40, 1}, Case{80, 1.25}, Case{20, 0.8 + 0.2 * 21 / 41}}) {
        HLGamut gamut(GamutCylinder(c.chroma), HLVector(), HLVector());
        HLVector reference, ratios;
        gamut.CalcChromaRatios(other, kLab, reference, ratios);
        ASSERT_EQ(ratios.GetDim(), 17);
        for (int32_t i = 0; i < 17; ++i) {
            EXPECT_NEAR(ratios.At(i), c.ratio, 0.002) << c.chroma << " at " << i;
            EXPECT_NEAR(reference.At(i), 40, 0.5) << i;
        }
    }
    HLGamut empty;
    HLVector reference, ratios;
    EXPECT_EQ(Raised([&] { other.CalcChromaRatios(empty, kLab, reference, ratios); }).GetCode(), PtrInvalid);
}

TEST(HLGamut, CompareVolumeOfNestedGamuts)
{
    GamutLinearRGBModel model;
    HLGamut big;
    big.SetTrafo(&model, 0, 0);
    double otherVolume = -1, intersection = -1, unionVolume = -1;
    const double own = big.CompareVolume(&big, &otherVolume, &intersection, &unionVolume);
    EXPECT_GT(own, 0);
    EXPECT_DOUBLE_EQ(otherVolume, own);
    EXPECT_DOUBLE_EQ(intersection, own);
    EXPECT_DOUBLE_EQ(unionVolume, own);
    EXPECT_DOUBLE_EQ(big.CompareVolume(nullptr, &otherVolume, nullptr, nullptr), own);
    EXPECT_EQ(otherVolume, 0);
}

TEST(HLGamut, BareSamplesAreSearchedByBisection)
{
    // Without facets the boundary search bisects on the samples: it must stay on the ray and
    // end near the surface, not run off where no sample is near.
    GamutLinearRGBModel model;
    HLGamut sampled;
    sampled.SetTrafo(&model, 0, 0);
    HLGamut bare(sampled.GetSamples(), HLVector(), HLVector());
    EXPECT_EQ(bare.GetFacetCount(), 0);
    const HLVector top = bare.FindBoundary(HLVector(3, kLab, 50, 0, 0), HLVector(3, kLab, 1, 0, 0));
    EXPECT_NEAR(top.At(1), 0, 1e-9);
    EXPECT_GT(top.At(0), 50);
    EXPECT_LE(top.At(0), 100.5);
    // Nearest boundary point without facets: the nearest sample.
    ExpectColor(bare.NearestBoundaryPoint(HLVector(3, kLab, 101, 0, 0)), kLab, {100, 0, 0}, 1e-9);
}

TEST(HLGamut, BisectionTreatsPointsWithoutNeighboursAsOutside)
{
    // One sample: no probe has two neighbours to train on, so every probe counts as outside and
    // the search closes in on its start, even where a fit to the lone sample would reproduce it.
    HLMatrix single(3, 1, kLab);
    single.SetCol(0, HLVector(3, kLab, 80, 0, 0));
    HLGamut gamut(single, HLVector(3, kLab, 80, 0, 0), HLVector(3, kLab, 80, 0, 0));
    for (double start : {40.0, 79.9}) {
        const HLVector b = gamut.FindBoundary(HLVector(3, kLab, start, 0, 0), HLVector(3, kLab, 1, 0, 0));
        EXPECT_NEAR(b.At(0), start, (80 - start) / 1024 + 1e-9) << start;
        EXPECT_TRUE(std::isfinite(b.At(1)) && std::isfinite(b.At(2)));
    }
}

TEST(HLGamut, SurfaceColoursLieOnTheBoundaryWhereTheRayGrazesAnEdge)
{
    // Cyan and cyan-magenta ramps on the surface of a CMY printer's cube lie within the facets'
    // sag of the boundary, also where the ray from the median grazes a facet edge and misses the
    // crossings in front of it: a crossing behind the start is no boundary.
    HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(false, {});
    HLGamut gamut;
    gamut.SetTrafo(printer.GetPtr(), 11, 0);
    for (double c = 0; c <= 100; c += 2.5)
        for (double m : {0.0, 10.0, 37.5, 100.0}) {
            const HLVector lab = HLColorConvert(kLab, printer->DoTrafo(HLVector(3, HLColorTypes::kCMY, c, m, 0)));
            EXPECT_LT(std::fabs(gamut.SignedDistance(lab, HLVector(), nullptr)), 2.5) << c << " " << m;
        }
}

TEST(HLGamut, MapToGamutMovesOnlyOutsideColoursToTheBoundary)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(false, {});
    HLGamut gamut;
    gamut.SetTrafo(printer.GetPtr(), 11, 0);
    for (const HLVector& lab : {HLVector(3, kLab, 50, 0, 0), HLVector(3, kLab, 60, 100, 0), HLVector(3, kLab, 70, -90, 80)}) {
        HLVector boundary;
        const double expected = gamut.SignedDistance(lab, HLVector(), &boundary);
        double distance = 0;
        const HLVector mapped = gamut.MapToGamut(lab, 0, &distance);
        EXPECT_EQ(distance, expected);
        EXPECT_EQ(mapped.GetColorType(), kLab);
        EXPECT_LT(mapped.Distance(expected > 0 ? HLColorConvert(kLab, boundary) : lab), 1e-9);
        EXPECT_LE(gamut.SignedDistance(mapped, HLVector(), nullptr), 1e-6);
    }
    const HLVector lch = HLColorConvert(HLColorTypes::kLCh, HLVector(3, kLab, 60, 100, 0));
    EXPECT_EQ(gamut.MapToGamut(lch, 0).GetColorType(), HLColorTypes::kLCh);
    EXPECT_EQ(Raised([&] { gamut.MapToGamut(lch, 1); }).GetCode(), ArgErr);
}
