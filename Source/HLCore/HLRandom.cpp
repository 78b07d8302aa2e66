/*
 * Steps one integer state and turns the draws into deviates. Next and Uniform supply the draws;
 * the other methods scale them, put them through an inverse distribution function, or count and
 * add several of them. The number and order of draws in a method are part of the sequence a seed
 * reproduces, so changing them alters what later calls return.
 */
#include "HLCore/HLRandom.h"

#include <cmath>

#include "HLSystem/Platform/HLPlatform.h"

namespace {

constexpr int64_t kModulus = HLRandom::kModulus;
constexpr uint32_t kMultiplier = 48271;
constexpr int32_t kQuotient = 44488;  // kModulus div kMultiplier

// The process-wide counter behind Randomize; any fixed start serves.
int32_t gRandomizeCounter = 0x2F6B1D37;

// The 64-bit argument leaves room to negate the lowest int32: its magnitude 2147483648 reduces to
// 1.
int32_t ReduceAbs(int64_t value)
{
    if (value < 0)
        value = -value;
    return static_cast<int32_t>(value % kModulus);
}

// Truncation towards 0 into the int32 range; a NaN counts as 0. Degenerate arguments (a state
// at the fixed point, q = 1) give infinite quotients that must not reach an integer cast.
int32_t TruncateToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t NextRandom(int32_t x)
{
    // 48271 x - M (x div q) wraps in 32 bits to the exact Schrage result, which lies in (-M, M).
    uint32_t product = kMultiplier * static_cast<uint32_t>(x);
    uint32_t folded = static_cast<uint32_t>(kModulus) * static_cast<uint32_t>(x / kQuotient);
    int32_t next = static_cast<int32_t>(product - folded);
    // For x = 44488 the product is 2147480248 and folded is 2147483647, so next is -3399 and
    // adding the modulus gives 2147480248. A result of 0 becomes the modulus itself, which then
    // steps to itself.
    if (next < 1)
        next = static_cast<int32_t>(static_cast<uint32_t>(next) + static_cast<uint32_t>(kModulus));
    return next;
}

void HLRandom::SetSeed(int32_t seed)
{
    state_ = ReduceAbs(seed);
}

void HLRandom::Randomize()
{
    int32_t counter = ++gRandomizeCounter;
    // The counter moves on at each call, so two calls within one second still start from different
    // states.
    state_ = NextRandom(ReduceAbs(counter));
    uint32_t seconds = static_cast<uint32_t>(HLPlatform::CurrentTimeSeconds());
    state_ = ReduceAbs(static_cast<int64_t>(static_cast<int32_t>(seconds)) + state_);
}

int32_t HLRandom::UniformInt(int32_t a, int32_t b)
{
    Next();
    int64_t span = static_cast<int64_t>(b) - a + 1;
    // The product of state and span fits in 64 bits even for the full int32 range. For 1 .. 6 a
    // state of 1073741824 gives 1 + 3 = 4.
    return static_cast<int32_t>(a + static_cast<int64_t>(state_) * span / kModulus);
}

bool HLRandom::Bit()
{
    return Next() < (1 << 30) - 1;
}

bool HLRandom::Chance(double p)
{
    return Uniform() >= 1 - p;
}

int32_t HLRandom::Binomial(int32_t n, double p)
{
    int32_t hits = 0;
    for (int32_t i = 0; i < n; ++i)
        hits += Chance(p);
    return hits;
}

int32_t HLRandom::Geometric(double q)
{
    // Inverts the distribution of the failures before a success when a failure has probability q:
    // a uniform value of 0.75 with q = 0.5 gives log 0.25 / log 0.5 = 2.
    return TruncateToInt(std::log(1 - Uniform()) / std::log(q));
}

int32_t HLRandom::NegativeBinomial(int32_t count, double q)
{
    double logQ = std::log(q);
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += TruncateToInt(std::log(1 - Uniform()) / logQ);
    return sum;
}

double HLRandom::Exponential(double mean)
{
    return -mean * std::log(1 - Uniform());
}

double HLRandom::Erlang(int32_t count, double mean)
{
    double sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += Exponential(mean);
    return sum;
}

double HLRandom::StandardNormal()
{
    // Odeh and Evans' rational approximation of the normal quantile.
    double u = Uniform();
    // The formula covers one tail, so the smaller of u and 1 - u goes in; the return restores the
    // sign, negative for u below 0.5.
    double t = std::sqrt(-2 * std::log(u < 1 - u ? u : 1 - u));
    double p = (((0.0000453642210148 * t + 0.0204231210245) * t + 0.342242088547) * t + 1) * t +
               0.322232431088;
    double q = (((0.0038560700634 * t + 0.10353775285) * t + 0.531103462366) * t + 0.588581570495) * t +
               0.099348462606;
    double g = p / q;
    return u < 0.5 ? g - t : t - g;
}

double HLRandom::Normal(double mean, double deviation)
{
    return mean + deviation * StandardNormal();
}

double HLRandom::LogNormal(double mu, double sigma)
{
    return std::exp(mu + sigma * StandardNormal());
}

double HLRandom::ChiSquare(int32_t count)
{
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        double z = StandardNormal();
        sum += z * z;
    }
    return sum;
}

double HLRandom::StudentT(int32_t count)
{
    // The normal deviate is drawn before the chi-square ones, and swapping them would change the
    // sequence. count also divides, so it must be positive.
    double z = StandardNormal();
    return z / std::sqrt(ChiSquare(count) / count);
}

int32_t HLRandom::Poisson(double lambda)
{
    // Written as a negation so that a NaN takes this exit too.
    if (!(lambda > 0))
        return -1;
    int32_t draws = 0;
    double sum = 0;
    // Adds exponential gaps of mean 1 until they reach lambda; the last gap ends outside and is
    // not counted. For lambda = 2 the gaps 0.7, 0.9 and 0.6 give 3 - 1 = 2.
    while (sum < lambda) {
        sum += -std::log(1 - Uniform());
        ++draws;
    }
    return draws - 1;
}
