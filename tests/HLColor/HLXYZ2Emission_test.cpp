/*
 * Checks the search for an emission spectrum that gives a wanted XYZ under a set of weights while
 * each band stays between 0 and an upper bound, which is the white's spectrum unless a brighter
 * start raises it. The tests reach the search in two ways: through a finder object with its own
 * weights and white, and through the free function HLSpectrumFromXYZ. Since many spectra share one
 * XYZ, results are usually multiplied by the weights again and compared as colours, not band by
 * band. The later tests cover changing a finder's settings and calling the free function from two
 * threads with different weights.
 */
#include "HLColor/HLXYZ2Emission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

namespace {

// A smooth reflectance with a peak at the wavelength, between low and high.
HLVector Bump(double nm, double low, double high)
{
    HLVector r(kHLSpectralBands, HLColorTypes::kRefl);
    for (int32_t i = 0; i < kHLSpectralBands; ++i) {
        // The 60 sets the width in nm: at that distance from the peak the bump has fallen to 1/e,
        // so Bump(530, 0.1, 0.8) gives about 0.36 at 470 and 590 nm.
        const double d = (kHLSpectralFirstNM + kHLSpectralStepNM * i - nm) / 60.0;
        r[i] = low + (high - low) * std::exp(-d * d);
    }
    return r;
}

void ExpectWithinBounds(const HLVector& s, const HLVector& high)
{
    // The sizes must agree before the loop reads both vectors. A failed ASSERT leaves this helper
    // only; the calling test goes on.
    ASSERT_EQ(s.GetDim(), high.GetDim());
    for (int32_t i = 0; i < s.GetDim(); ++i) {
        EXPECT_GE(s.At(i), 0) << i;
        EXPECT_LE(s.At(i), high.At(i)) << i;
    }
}

}  // namespace

TEST(HLXYZ2EmissionTest, TheWhiteComesBackAsItsSpectrum)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    const HLVector white = HLDaylight5000Spectrum();
    const HLVector s = HLSpectrumFromXYZ(w * white, w);
    EXPECT_EQ(s.GetColorType(), HLColorTypes::kEmis);
    EXPECT_LT(s.MaxDistance(white), 1e-9);
    const HLVector zero = HLSpectrumFromXYZ(XYZ(0, 0, 0), w);
    ASSERT_EQ(zero.GetDim(), 36);
    EXPECT_EQ(zero.AbsSum(), 0);
    EXPECT_EQ(Raised([&] { HLSpectrumFromXYZ(HLVector(2, 0, 1, 1), w); }).GetCode(), DimMismatch);
}

TEST(HLXYZ2EmissionTest, ReachableColoursAreMet)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    const HLVector white = HLDaylight5000Spectrum();
    HLXYZ2Emission finder;
    for (double nm : {450.0, 530.0, 600.0, 680.0}) {
        SCOPED_TRACE(nm);
        // The colour of a real surface under the white, found from the white and from a start.
        const HLVector target = HLReflectanceToXYZ(Bump(nm, 0.1, 0.8), white, w);
        for (const HLVector& start : {HLVector(), HLReflectanceToEmission(Bump(550, 0.3, 0.5), white)}) {
            const HLVector s = finder.Convert(target, start);
            // The target comes from a reflectance of at most 0.8, so at least one spectrum below
            // the white meets it; which one is found does not matter.
            EXPECT_LT((w * s).Distance(target), 1e-3);
            ExpectWithinBounds(s, start.GetDim() == 36 ? ElementMax(white, start) : white);
        }
        EXPECT_LT((w * HLSpectrumFromXYZ(target, w)).Distance(target), 1e-3);
    }
}

TEST(HLXYZ2EmissionTest, UnreachableTargetEndsWithinTheBounds)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    HLXYZ2Emission finder;
    const HLVector s = finder.Convert(XYZ(500, 10, 10), HLVector());
    ExpectWithinBounds(s, HLDaylight5000Spectrum());
    // Shows that the target really was missed, so the bounds checked above did limit the search.
    EXPECT_GT((w * s).Distance(XYZ(500, 10, 10)), 1);
    EXPECT_TRUE(s == HLSpectrumFromXYZ(XYZ(500, 10, 10), w));
}

TEST(HLXYZ2EmissionTest, StartsThatCannotServeGiveWayToTheWhite)
{
    HLXYZ2Emission finder;
    const HLVector target = XYZ(40, 30, 20);
    const HLVector fromWhite = finder.Convert(target, HLVector());
    HLVector wrongLength(10, HLColorTypes::kEmis);
    wrongLength.Fill(50);
    EXPECT_TRUE(finder.Convert(target, wrongLength) == fromWhite);
    // A start without any colour has no scale towards the target.
    EXPECT_TRUE(finder.Convert(target, HLZeroEmission()) == fromWhite);
    // A start of the right length is used and raises the bounds where it is above the white.
    HLVector bright = HLDaylight5000Spectrum() * 3;
    // This start is three times the white in each band, so the upper bound becomes the start
    // itself.
    const HLVector s = finder.Convert(XYZ(200, 150, 100), bright);
    ExpectWithinBounds(s, bright);
    // The bounds check alone would also pass if the start were ignored, since a spectrum below the
    // white is below three times the white too.
    EXPECT_GT(s.Max(), HLDaylight5000Spectrum().Max());
}

TEST(HLXYZ2EmissionTest, WeightsAndWhiteOfAFinder)
{
    HLXYZ2Emission finder;
    EXPECT_TRUE(MatrixEqual(finder.GetWeights(), HLDefaultSpectralWeights()));
    EXPECT_TRUE(finder.GetWhiteSpectrum() == HLDaylight5000Spectrum());
    const HLMatrix correction = finder.GetCorrection();
    EXPECT_EQ(correction.GetHeight(), 36);
    EXPECT_EQ(correction.GetWidth(), 3);
    // A new white alone keeps the correction; new weights replace it.
    finder.SetWhiteSpectrum(HLDaylight6500Spectrum());
    EXPECT_TRUE(MatrixEqual(finder.GetCorrection(), correction));
    // The target further down is lit by this white, so it has to be restored before the finder
    // converts it.
    finder.SetWhiteSpectrum(HLDaylight5000Spectrum());
    const HLMatrix w10 = HLSpectralWeights10();
    finder.SetWeights(w10);
    EXPECT_FALSE(MatrixEqual(finder.GetCorrection(), correction));
    const HLVector target = HLReflectanceToXYZ(Bump(500, 0.2, 0.7), HLDaylight5000Spectrum(), w10);
    EXPECT_LT((w10 * finder.Convert(target, HLVector())).Distance(target), 1e-3);
    EXPECT_LT((w10 * HLSpectrumFromXYZ(target, w10)).Distance(target), 1e-3);
    // The shared finder goes back to the default weights when asked for them.
    const HLMatrix w = HLDefaultSpectralWeights();
    // Needs the call with w10 before it; otherwise there would be no change of weights to undo.
    EXPECT_LT(HLSpectrumFromXYZ(w * HLDaylight5000Spectrum(), w).MaxDistance(HLDaylight5000Spectrum()), 1e-9);

    const HLMatrix blocks = HLBlockFilters();
    ASSERT_EQ(blocks.GetHeight(), 3);
    ASSERT_EQ(blocks.GetWidth(), 36);
    EXPECT_EQ(blocks.Get(0, 17), 0);
    // Columns 17 and 18 together pin the band where row 0 sets in, so a table shifted by one band
    // fails.
    EXPECT_EQ(blocks.Get(0, 18), 0.08096);
    EXPECT_EQ(blocks.Get(1, 17), 1);
    EXPECT_EQ(blocks.Get(2, 7), 1);
    EXPECT_EQ(blocks.Get(2, 17), 0.00788);
}

// Both threads use the one shared finder but ask for different weights. If choosing the weights
// and searching were not a single step for other callers, a thread could get a result computed
// with the other's weights.
TEST(HLXYZ2EmissionTest, ConcurrentCallersGetTheSingleThreadResults)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    const HLMatrix w10 = HLSpectralWeights10();
    const HLVector targets[2] = {XYZ(30, 20, 60), XYZ(70, 60, 10)};
    const HLVector expected[2] = {HLSpectrumFromXYZ(targets[0], w), HLSpectrumFromXYZ(targets[1], w10)};
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the counts are read only after the joins, so they
    // need no lock.
    std::vector<int32_t> wrong(2, 0);
    for (int32_t k = 0; k < 2; ++k)
        threads.emplace_back([&, k] {
            for (int32_t round = 0; round < 50; ++round)
                if (HLSpectrumFromXYZ(targets[k], k == 0 ? w : w10) != expected[k])
                    ++wrong[k];
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}
