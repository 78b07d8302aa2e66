// The engine's pseudo-random generator: the minimal standard generator of Park and Miller
// (multiplier 48271, modulus 2^31 - 1) with one integer of state, so a seed reproduces every
// sequence, and the deviates built on it.
#pragma once
#include <cstdint>

// The state that follows x: 48271 * x mod (2^31 - 1) by Schrage's decomposition.
int32_t NextRandom(int32_t x);

class HLRandom
{
public:
    static constexpr int32_t kModulus = 2147483647;

    // The seed becomes the state as it is.
    constexpr explicit HLRandom(int32_t seed) : state_(seed) {}

    // The state becomes |seed| mod (2^31 - 1); a multiple of the modulus gives the fixed point 0.
    void SetSeed(int32_t seed);
    int32_t GetSeed() const { return state_; }
    // Seeds from a process-wide counter and the clock.
    void Randomize();

    int32_t Next()
    {
        state_ = NextRandom(state_);
        return state_;
    }
    // state / (2^31 - 1) after one step: a number in (0, 1).
    double Uniform() { return Next() / static_cast<double>(kModulus); }
    double UniformRange(double a, double b) { return a + (b - a) * Uniform(); }
    // a .. b inclusive.
    int32_t UniformInt(int32_t a, int32_t b);
    bool Bit();
    // True with probability p.
    bool Chance(double p);
    int32_t Binomial(int32_t n, double p);
    int32_t Geometric(double q);
    int32_t NegativeBinomial(int32_t count, double q);
    double Exponential(double mean);
    double Erlang(int32_t count, double mean);
    double Normal(double mean, double deviation);
    double LogNormal(double mu, double sigma);
    double ChiSquare(int32_t count);
    double StudentT(int32_t count);
    // -1 for lambda <= 0.
    int32_t Poisson(double lambda);

private:
    // A standard normal deviate from one draw.
    double StandardNormal();

    int32_t state_;
};
