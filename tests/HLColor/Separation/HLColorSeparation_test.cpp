/*
 * Pins down the black strategies and the product model of the CMYK separations with worked
 * colours. A strategy picks the black for a CMY request, the model finds the inks that go with it,
 * and combining them must lead back to the request. Limits and the ink total come on top: they
 * compress requests, cap black or pull the finished colour under the total. Two tests let a
 * separation learn its black from a transform or from samples, and the last one counts allocations
 * on the paths taken for single colours.
 */
#include "HLColor/Separation/HLColorSeparation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/Separation/HLSeparationTestSupport.h"
#include "HLMath/HLAllocationCount.h"

namespace {

using namespace HLColorTypes;

// With 100 for each ink and a total of 400 nothing is restricted; where a limit is the subject,
// tests lower the total or pass other limits.
const HLVector kFull = SepCMYK(100, 100, 100, 100);

}  // namespace

TEST(HLColorSeparation, ProductModelSeparateAndCombine)
{
    HLColorSeparation s(0, kCMYK);
    struct Case
    {
        HLVector request;
        double black;
        std::vector<double> cmyk;
    };
    // The rows fit c (1 - 0.9 k) + 90 k - 0.1 (1 - k) P, with c from 0 to 100, k from 0 to 1 and P
    // the product of the three inks on the 0 to 100 scale. For the first row that is 34.32 x 0.757
    // + 24.33 - 0.073 x 4.04, about 50.
    const Case cases[] = {
        {SepCMY(50, 50, 50), 27.03, {34.32, 34.32, 34.32, 27.03}},
        {SepCMY(50, 50, 50), 0, {51.35, 51.35, 51.35, 0}},
        {SepCMY(90, 90, 90), 0, {100, 100, 100, 0}},
        {SepCMY(80, 40, 40), 17.47, {76.92, 29.46, 29.46, 17.47}},
    };
    for (const Case& c : cases) {
        // The product contains all three unknown inks, which is why separating means solving a
        // cubic. The rounded table checks the root to 0.005, and the way back checks it to 1e-6.
        const HLVector cmyk = s.Separate(c.request, c.black);
        ExpectColor(cmyk, kCMYK, c.cmyk, 0.005);
        ExpectColor(s.Combine(cmyk), kCMY,
                    {c.request.Get(0), c.request.Get(1), c.request.Get(2)}, 1e-6);
    }
    // Full black: the cubic degenerates to its linear case.
    ExpectColor(s.Separate(SepCMY(100, 100, 100), 100), kCMYK, {100, 100, 100, 100}, 1e-6);
    // At full black the weight of the product is 0, so what remains is 100 x 0.1 + 90 = 100.
    ExpectColor(s.Combine(kFull), kCMY, {100, 100, 100}, 1e-12);
    // The least black keeps the separated channels at 100.
    const double least = s.GetMinBlack(SepCMY(95, 95, 95));
    EXPECT_GT(least, 0);
    ExpectColor(s.Separate(SepCMY(95, 95, 95), least), kCMYK, {100, 100, 100, least}, 1e-6);
    EXPECT_EQ(s.GetMinBlack(SepCMY(80, 85, 90)), 0);
}

TEST(HLColorSeparation, GCRCurvesOnNeutrals)
{
    struct Curve
    {
        double exponent;
        std::vector<double> blacks;
    };
    // The table fits g^n / (0.9 + 0.1 g^n) for a grey g from 0 to 1. With n = 2 and g = 0.5 that
    // is 0.25 / 0.925 = 0.2703. A lower exponent brings black in earlier, and 100 gives 100 in all
    // four rows.
    const double greys[] = {10, 25, 50, 75, 90, 100};
    const Curve curves[] = {{3, {0.11, 1.73, 13.70, 44.78, 74.93, 100}},
                            {2, {1.11, 6.90, 27.03, 58.82, 82.57, 100}},
                            {1.5, {3.50, 13.70, 37.80, 67.31, 86.65, 100}},
                            {1, {10.99, 27.03, 52.63, 76.92, 90.91, 100}}};
    for (const Curve& c : curves) {
        HLGCRSeparation gcr(kFull, c.exponent, 0, 100, 400);
        HLSmoothSeparation smooth(kFull, c.exponent, 0, 100, 400);
        for (int32_t i = 0; i < 6; ++i) {
            const HLVector grey = SepCMY(greys[i], greys[i], greys[i]);
            // Plain and smooth curves share one table because they have to agree on neutrals; they
            // part only off the neutral axis, as checked further down.
            EXPECT_NEAR(gcr.GetBlack(grey), c.blacks[i], 0.005) << c.exponent << " " << greys[i];
            EXPECT_NEAR(smooth.GetBlack(grey), c.blacks[i], 0.005) << c.exponent << " " << greys[i];
        }
    }
    HLGCRSeparation gcr(kFull, 2, 0, 100, 400);
    // The least channel counts: 0.4^2 = 0.16 and 0.16 / 0.916 = 0.1747.
    EXPECT_NEAR(gcr.GetBlack(SepCMY(80, 40, 40)), 17.47, 0.005);
    gcr.SetBlackWidth(50);
    EXPECT_NEAR(gcr.GetBlack(SepCMY(80, 40, 40)), 14.67, 0.005);
    gcr.SetBlackWidth(100);
    gcr.SetBlackStart(20);
    EXPECT_NEAR(gcr.GetBlack(SepCMY(50, 50, 50)), 15.82, 0.005);
    // A start of 100 leaves no span above it, so even the darkest neutral gets no black.
    gcr.SetBlackStart(100);
    EXPECT_EQ(gcr.GetBlack(SepCMY(100, 100, 100)), 0);
    // Off the neutral axis the smooth curve differs.
    HLSmoothSeparation smooth(kFull, 2, 0, 100, 400);
    EXPECT_GT(std::fabs(smooth.GetBlack(SepCMY(80, 40, 40)) - 17.47), 0.1);
    // The separated colour of the GCR black combines back to the request.
    HLGCRSeparation plain(kFull, 2, 0, 100, 400);
    const HLVector cmyk = plain.CMYToCMYK(SepCMY(80, 40, 40));
    ExpectColor(cmyk, kCMYK, {76.92, 29.46, 29.46, 17.47}, 0.005);
    ExpectColor(plain.CMYKToCMY(cmyk), kCMY, {80, 40, 40}, 1e-6);
}

TEST(HLColorSeparation, MinMaxAndMuchBlack)
{
    HLMinKSeparation minK(kFull, 400);
    // The start follows from the K limit: 60 for a limit of 100 and 80 for a limit of 0. Empty
    // limits give 80 as well.
    EXPECT_EQ(minK.GetBlackStart(), 60);
    EXPECT_EQ(minK.GetBlackWidth(), 0);
    const double greys[] = {50, 70, 80, 90, 100};
    const double blacks[] = {0, 19.94, 47.59, 74.85, 100};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(minK.GetBlack(SepCMY(greys[i], greys[i], greys[i])), blacks[i], 0.005) << greys[i];
    // One dark ink is not enough: the least channel, 40, lies below the start.
    EXPECT_EQ(minK.GetBlack(SepCMY(80, 40, 40)), 0);
    EXPECT_EQ(HLMinKSeparation(SepCMYK(100, 100, 100, 0), 400).GetBlackStart(), 80);
    EXPECT_EQ(HLMinKSeparation(HLVector(), 400).GetBlackStart(), 80);

    HLMaxKSeparation maxK(kFull, 400, 50);
    EXPECT_NEAR(maxK.GetBlack(SepCMY(90, 90, 90)), 79.46, 0.005);
    // A request exactly at the start still gets no black.
    EXPECT_EQ(maxK.GetBlack(SepCMY(50, 50, 50)), 0);
    HLMaxKSeparation fullK(SepCMYK(100, 100, 100, 80), 400, 0);
    // The K limit scales the maximum black instead of cutting it off at 80.
    EXPECT_NEAR(fullK.GetBlack(SepCMY(45, 50, 60)), fullK.GetMaxBlack(SepCMY(45, 50, 60)) * 0.8, 1e-12);
    HLMuchKSeparation muchK(kFull, 400, 50);
    EXPECT_NEAR(muchK.GetBlack(SepCMY(95, 95, 95)), 89.73, 0.005);
    EXPECT_NEAR(muchK.GetBlack(SepCMY(90, 90, 90)), 79.46, 0.005);
    EXPECT_NEAR(muchK.GetBlack(SepCMY(100, 100, 100)), 100, 1e-9);
}

TEST(HLColorSeparation, LinearPreferredAndImportedBlack)
{
    // For the neutral 50 the two terms are 0.55 x 50 = 27.5 and 0.45 x 25^2 / 100 = 2.8125.
    HLLinearKSeparation lin(kFull, 0, 100, 400);
    // 0.55 n + 0.45 (x mid)^2 of the neutral 50.
    EXPECT_NEAR(lin.GetBlack(SepCMY(50, 50, 50)), 30.3125, 1e-9);
    EXPECT_NEAR(lin.GetBlack(SepCMY(100, 100, 100)), 100, 1e-9);
    // Never more than the maximum black.
    EXPECT_NEAR(HLLinearKSeparation(kFull, 0, 100, 400).GetBlack(SepCMY(0, 100, 100)), 0, 1e-12);
    HLLinearKSeparation level(kFull, 50, 100, 400);
    EXPECT_EQ(level.GetBlack(SepCMY(40, 40, 40)), 0);

    HLPreferKSeparation prefer(kFull, 30, 400);
    EXPECT_NEAR(prefer.GetBlack(SepCMY(50, 50, 50)), 30, 1e-12);
    // A neutral 20 can hold no more than 20 / 0.9 = 22.22 black, so this maximum wins over the
    // preferred 30.
    EXPECT_NEAR(prefer.GetBlack(SepCMY(20, 20, 20)), 200.0 / 9, 1e-9);
    prefer.SetPreferredBlack(0);
    // At 98 the inks alone would have to exceed 100, so the least black wins over the preferred 0.
    const double least = prefer.GetMinBlack(SepCMY(98, 98, 98));
    EXPECT_GT(least, 0);
    EXPECT_NEAR(prefer.GetBlack(SepCMY(98, 98, 98)), least, 1e-12);
    // The K limit of 25 has the last word over the preferred 30.
    HLPreferKSeparation capped(SepCMYK(100, 100, 100, 25), 30, 400);
    EXPECT_LE(capped.GetBlack(SepCMY(60, 60, 60)), 25);

    // As long as there is no table, black is the maximum black scaled by the K limit: 45 - 2.25 =
    // 42.75, then 42.75 / 0.9 = 47.5, and half of that is 23.75.
    HLImportSeparation import(SepCMYK(100, 100, 100, 50), 400);
    EXPECT_FALSE(import.HasBlackTable());
        // The neutral 45 is compressed by 5 x 0.45 (limits combine to 95), then half its maximum black.
    EXPECT_NEAR(import.GetBlack(SepCMY(45, 45, 45)), 23.75, 1e-9);
    // Without a transform the separation keeps no black table.
    import.ImportFromTrafo(nullptr, HLVector(), 300);
    EXPECT_FALSE(import.HasBlackTable());
}

TEST(HLColorSeparation, ImportedBlackFollowsATransform)
{
    // A Lab to CMYK transform with the default black generation.
    HLDefaultColorTrafo printer(HLColorTypes::kLab, kCMYK);
    HLImportSeparation import(kFull, 400);
    import.ImportFromTrafo(&printer, HLVector(), 250);
    ASSERT_TRUE(import.HasBlackTable());
    // Limits of fewer than four values come from the transform's black; the total is the
    // largest of their sum, the given total and the largest sample.
    const HLVector black = printer.DoTrafo(HLVector(3, HLColorTypes::kLab, 0.0, 0.0, 0.0));
    EXPECT_LT(import.GetLimits().Distance(black), 1e-9);
    EXPECT_GE(import.GetInkTotal(), std::max(250.0, black.Sum()) - 1e-9);
    for (const HLVector& lab : {HLVector(3, HLColorTypes::kLab, 30.0, 0.0, 0.0), HLVector(3, HLColorTypes::kLab, 50.0, 20.0, -20.0),
                                HLVector(3, HLColorTypes::kLab, 70.0, -10.0, 30.0)}) {
        const HLVector cmyk = printer.DoTrafo(lab);
        const HLVector cmy = import.CMYKToCMY(cmyk);
        // A colour cannot take more than its maximum black, so the expectation is capped in the
        // same way. The tolerance of 3 allows for the table being an approximation.
        EXPECT_NEAR(import.GetBlack(cmy), std::min(cmyk.At(3), import.GetMaxBlack(cmy)), 3)
            << lab.ToString().GetCString();
    }
    // A null transform drops the table.
    import.ImportFromTrafo(nullptr, HLVector(), 300);
    EXPECT_FALSE(import.HasBlackTable());
    // Given limits stand.
    HLImportSeparation limited(kFull, 400);
    limited.ImportFromTrafo(&printer, SepCMYK(90, 90, 90, 80), 300);
    EXPECT_LT(limited.GetLimits().Distance(SepCMYK(90, 90, 90, 80)), 1e-12);
    // The given limits sum to 90 + 90 + 90 + 80 = 350, more than the given total of 300, so the
    // total has to rise to at least that.
    EXPECT_GE(limited.GetInkTotal(), 350 - 1e-9);
}

TEST(HLColorSeparation, ImportedBlackFollowsTheSamples)
{
    // CMYK samples of a GCR separation over a CMY grid teach the import that separation's black.
    HLGCRSeparation source(kFull, 2, 0, 100, 400);
    // One column holds one colour: six steps of 20 from 0 to 100 per channel make 216. The import
    // receives just the CMYK values, not the requests behind them.
    HLMatrix samples(4, 6 * 6 * 6, kCMYK);
    int32_t j = 0;
    for (int32_t c = 0; c < 6; ++c)
        for (int32_t m = 0; m < 6; ++m)
            for (int32_t y = 0; y < 6; ++y)
                samples.SetCol(j++, source.CMYToCMYK(SepCMY(c * 20, m * 20, y * 20)));
    HLImportSeparation import(kFull, 400);
    import.ImportSamples(samples);
    ASSERT_TRUE(import.HasBlackTable());
    // 80, 40, 40 lies on the sample grid while the other three fall between its steps, so the
    // check also covers blacks that the table has to estimate.
    for (const HLVector& cmy : {SepCMY(50, 50, 50), SepCMY(80, 40, 40), SepCMY(90, 90, 90), SepCMY(30, 70, 10)})
        EXPECT_NEAR(import.GetBlack(cmy), source.GetBlack(cmy), 3) << cmy.ToString().GetCString();
    // Never beyond the maximum black.
    EXPECT_LE(import.GetBlack(SepCMY(0, 100, 100)), import.GetMaxBlack(SepCMY(0, 100, 100)));
}

TEST(HLColorSeparation, InkLimits)
{
    HLGCRSeparation open(kFull, 2, 0, 100, 400);
    EXPECT_FALSE(open.HasInkLimitTrafo());
    double total = 0;
    ExpectColor(open.GetBlackPoint(&total), kCMYK, {100, 100, 100, 100}, 1e-6);
    EXPECT_NEAR(total, 400, 1e-6);
    ExpectColor(open.GetMaxInk(&total), kCMYK, {100, 100, 100, 100});
    EXPECT_EQ(total, 400);

    HLGCRSeparation limited(kFull, 2, 0, 100, 300);
    EXPECT_TRUE(limited.HasInkLimitTrafo());
    // The excess of 100 is taken from C, M and Y, by 27.78, 36.11 and 36.11, while black stays at
    // 100.
    ExpectColor(limited.GetBlackPoint(&total), kCMYK, {72.22, 63.89, 63.89, 100}, 0.005);
    EXPECT_NEAR(total, 300, 1e-6);
    // Colours within the total keep their separation.
    ExpectColor(limited.CMYToCMYK(SepCMY(80, 40, 40)), kCMYK, {76.92, 29.46, 29.46, 17.47}, 0.005);
    // A total of 0 switches the limit off; it does not stand for no ink.
    limited.SetLimits(kFull, 0);
    EXPECT_FALSE(limited.HasInkLimitTrafo());

    // A K limit lowers black; the limits' CMY equivalent compresses neutral requests.
    HLInkLimitSeparation s(SepCMYK(90, 90, 90, 80), 400);
    // 90 of each with black 80: product 72.9, s = 0.28, d = 72 - 1.458.
    ExpectColor(s.GetLimitsCMY(), kCMY, {95.742, 95.742, 95.742}, 1e-9);
    // The CMY equivalent of the limits, 95.742, is the darkest neutral left after compression. The
    // request 0, 100, 100 below has no grey part and so passes unchanged.
    const double l = s.GetLimitsCMY().Get(0);
    ExpectColor(s.CompressGrey(SepCMY(100, 100, 100)), kCMY, {l, l, l}, 1e-9);
    ExpectColor(s.CompressGrey(SepCMY(0, 100, 100)), kCMY, {0, 100, 100});
    EXPECT_NEAR(s.GetBlack(SepCMY(100, 100, 100)), 80, 1e-9);
    // In numbers: 80 - 4.258 x 0.8 = 76.59 after compression, 76.59 / 0.9 = 85.10 as maximum
    // black, and 80 percent of that is 68.08.
    EXPECT_NEAR(s.GetBlack(SepCMY(80, 80, 80)), (80 - (100 - l) * 0.8) / 0.9 * 0.8, 1e-9);
    // Combining undoes the compression of the darkest request.
    ExpectColor(s.CMYKToCMY(s.CMYToCMYK(SepCMY(100, 100, 100))), kCMY, {100, 100, 100}, 1e-6);

    // Limits of 0 combine to CMY 0, which leaves nothing to divide by when the compression is
    // undone, so combining raises an error.
    HLInkLimitSeparation zero(SepCMYK(0, 0, 0, 0), 400);
    EXPECT_EQ(Raised([&] { zero.CMYKToCMY(SepCMYK(10, 10, 10, 10)); }).GetCode(), DivZero);
}

TEST(HLColorSeparation, PerColourPathsDoNotAllocate)
{
    HLGCRSeparation open(kFull, 2, 0, 100, 400);
    HLGCRSeparation limited(kFull, 2, 0, 100, 300);
    HLColorSeparation product(0, kCMYK);
    HLInkLimitTrafo clip(300);
    HLScaledInkLimitTrafo scaled(300);
    const HLVector cmy = SepCMY(80, 60, 40);
    const HLVector cmyk = SepCMYK(90, 80, 70, 60);
    // The first colour prepares the limit transforms, the first RGB colour the shared converter.
    double sum = limited.CMYToCMYK(cmy).Sum() + clip.DoTrafo(cmyk).Sum() + scaled.DoTrafo(cmyk).Sum();
    sum += clip.DoTrafo(HLVector(3, kRGB, 10, 20, 30)).Sum();
    // Counting starts after the warm-up. Keep assertions and other code that may allocate out of
    // the stretch where the flag is set, as they would be counted too.
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 50; ++i) {
        sum += open.CMYToCMYK(cmy).Get(3) + limited.CMYToCMYK(cmy).Get(3) + open.CMYKToCMY(cmyk).Get(0);
        sum += product.Separate(cmy, 30).Get(0) + product.Combine(cmyk).Get(0) + open.GetBlack(cmy);
        sum += clip.DoTrafo(cmyk).Get(0) + scaled.DoTrafo(cmyk).Get(0);
        sum += clip.DoTrafo(HLVector(3, kRGB, 10, 20, 30)).Get(0);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // Using the sum keeps the loop's results alive, and a NaN or infinity from one of the calls
    // would show up here.
    EXPECT_TRUE(std::isfinite(sum));
}
