#include "HLCore/HLRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(HLRandom, FollowsTheMinimalStandardSequence)
{
    HLRandom random(1);
    EXPECT_EQ(random.Next(), 48271);
    EXPECT_EQ(random.Next(), static_cast<int32_t>(48271LL * 48271 % 2147483647));
    // The standard library's generator with the same constants is an independent oracle.
    std::minstd_rand oracle(1);
    random.SetSeed(1);
    int32_t state = 0;
    for (int32_t k = 0; k < 10000; ++k) {
        state = random.Next();
        ASSERT_EQ(static_cast<uint32_t>(state), oracle()) << k;
    }
    EXPECT_EQ(state, 399268537);
    EXPECT_EQ(random.GetSeed(), 399268537);
    EXPECT_EQ(NextRandom(1), 48271);
    EXPECT_EQ(NextRandom(2147483646), static_cast<int32_t>(48271LL * 2147483646 % 2147483647));
}

TEST(HLRandom, SeedsAreReducedAndTheZeroStateIsAFixedPoint)
{
    HLRandom random(7);
    EXPECT_EQ(random.GetSeed(), 7);
    random.SetSeed(-5);
    EXPECT_EQ(random.GetSeed(), 5);
    random.SetSeed(INT32_MIN);
    EXPECT_EQ(random.GetSeed(), 1);  // 2^31 mod (2^31 - 1)
    for (int32_t seed : {0, 2147483647, -2147483647}) {
        random.SetSeed(seed);
        EXPECT_EQ(random.GetSeed(), 0);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(random.Next(), 2147483647);
        EXPECT_EQ(random.Uniform(), 1.0);
    }
    // Deviates of the fixed point stay defined instead of overflowing.
    HLRandom stuck(2147483647);
    EXPECT_EQ(stuck.Geometric(0.5), INT32_MAX);
    EXPECT_EQ(stuck.Poisson(3), 0);
    // Constructor seeds are not reduced: the step wraps them into range.
    HLRandom unreduced(-5);
    EXPECT_EQ(unreduced.GetSeed(), -5);
    int32_t next = unreduced.Next();
    EXPECT_GE(next, 1);
}

TEST(HLRandom, IntegerAndBooleanDeviatesStayInRange)
{
    HLRandom random(12345);
    bool seen[10] = {};
    int32_t bits = 0;
    for (int32_t k = 0; k < 20000; ++k) {
        EXPECT_EQ(random.UniformInt(3, 3), 3);
        int32_t digit = random.UniformInt(0, 9);
        ASSERT_GE(digit, 0);
        ASSERT_LE(digit, 9);
        seen[digit] = true;
        EXPECT_FALSE(random.Chance(0));
        EXPECT_TRUE(random.Chance(1));
        bits += random.Bit();
        double u = random.UniformRange(-2, 6);
        ASSERT_GT(u, -2);
        ASSERT_LT(u, 6);
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    EXPECT_NEAR(bits / 20000.0, 0.5, 0.02);
    int32_t wide = random.UniformInt(INT32_MIN, INT32_MAX);
    (void)wide;
    EXPECT_EQ(random.Binomial(0, 0.5), 0);
    EXPECT_EQ(random.Binomial(20, 1), 20);
    EXPECT_EQ(random.NegativeBinomial(0, 0.5), 0);
    EXPECT_EQ(random.Erlang(0, 3), 0);
    EXPECT_EQ(random.ChiSquare(0), 0);
    EXPECT_EQ(random.Poisson(0), -1);
    EXPECT_EQ(random.Poisson(-1), -1);
}

TEST(HLRandom, ContinuousDeviatesHaveTheirMoments)
{
    HLRandom random(987654321);
    const int32_t n = 200000;
    double sum = 0, square = 0, expSum = 0, poissonSum = 0, geometricSum = 0, chiSum = 0;
    for (int32_t k = 0; k < n; ++k) {
        double z = random.Normal(2, 3);
        sum += z;
        square += (z - 2) * (z - 2);
        expSum += random.Exponential(4);
        poissonSum += random.Poisson(3.5);
        geometricSum += random.Geometric(0.5);
        chiSum += random.ChiSquare(3);
    }
    EXPECT_NEAR(sum / n, 2, 0.03);
    EXPECT_NEAR(std::sqrt(square / n), 3, 0.03);
    EXPECT_NEAR(expSum / n, 4, 0.05);
    EXPECT_NEAR(poissonSum / n, 3.5, 0.03);
    // floor of an exponential with rate ln 2: mean q / (1 - q) = 1.
    EXPECT_NEAR(geometricSum / n, 1, 0.02);
    EXPECT_NEAR(chiSum / n, 3, 0.05);
    EXPECT_GT(random.LogNormal(0, 1), 0);
}

TEST(HLRandom, NormalDeviateIsTheQuantileOfTheUniformDraw)
{
    // Odeh and Evans' approximation agrees with the exact normal quantile to about 1e-7.
    for (int32_t seed : {1, 77, 4711, 1000000, 2147483000}) {
        HLRandom draw(seed);
        HLRandom normal(seed);
        double u = draw.Uniform();
        double z = normal.Normal(0, 1);
        // Exact quantile by bisection on the normal distribution function.
        double lo = -10, hi = 10;
        for (int32_t k = 0; k < 200; ++k) {
            double mid = (lo + hi) / 2;
            if (0.5 * std::erfc(-mid / std::sqrt(2.0)) < u)
                lo = mid;
            else
                hi = mid;
        }
        EXPECT_NEAR(z, lo, 1e-6) << seed;
    }
}

TEST(HLRandom, EqualSeedsGiveEqualSequencesAndRandomizeMovesOn)
{
    HLRandom a(424242), b(424242);
    for (int32_t k = 0; k < 100; ++k) {
        EXPECT_EQ(a.Normal(0, 1), b.Normal(0, 1));
        EXPECT_EQ(a.StudentT(4), b.StudentT(4));
        EXPECT_EQ(a.NegativeBinomial(3, 0.3), b.NegativeBinomial(3, 0.3));
        EXPECT_EQ(a.Binomial(5, 0.4), b.Binomial(5, 0.4));
    }
    HLRandom copy = a;
    EXPECT_EQ(copy.Next(), a.Next());

    HLRandom r1(0), r2(0);
    r1.Randomize();
    r2.Randomize();
    EXPECT_GE(r1.GetSeed(), 0);
    EXPECT_LT(r1.GetSeed(), 2147483647);
    EXPECT_NE(r1.GetSeed(), r2.GetSeed());
}
