#include "HLMath/HLMinimizePSO.h"

#include "HLCore/HLError.h"
#include "HLCore/HLRandom.h"

namespace HLMinimizePSOLocal {

constexpr int32_t kSwarmSeed = 123456789;

// Uniform in [-1, 1).
double Symmetric(HLRandom& random)
{
    return random.UniformRange(-1.0, 1.0);
}

}  // namespace HLMinimizePSOLocal

void HLPSOParticle::Init(const HLVector& position, const HLVector& velocity)
{
    position_ = position;
    velocity_ = velocity;
    residuals_ = HLVector();
    error_ = HLMinimize::kLargestError;
    bestError_ = HLMinimize::kLargestError;
    bestPosition_ = position;
    bestResiduals_ = residuals_;
}

void HLPSOParticle::SetParams(double inertia, double c1, double c2)
{
    inertia_ = inertia == 0 ? 0.8 : inertia;
    c1_ = c1 == 0 ? 2.0 : c1;
    c2_ = c2 == 0 ? 2.0 : c2;
}

double HLPSOParticle::GetError(HLVector& residuals) const
{
    residuals = residuals_;
    return error_;
}

void HLPSOParticle::Evaluate(HLErrorFunc* errorFunc)
{
    if (!errorFunc)
        HLRaise(PtrInvalid, nullptr, kSource, 58);
    error_ = errorFunc->Calc(residuals_, position_);
    if (bestResiduals_.GetDim() != residuals_.GetDim() || bestError_ > error_) {
        bestPosition_ = position_;
        bestResiduals_ = residuals_;
        bestError_ = error_;
    }
}

void HLPSOParticle::Move(const HLVector& globalBest)
{
    HLRandom& random = HLSwarmRandom();
    const int32_t n = velocity_.GetDim();
    for (int32_t i = 0; i < n; ++i) {
        const double r1 = random.Uniform();
        const double r2 = random.Uniform();
        const double x = position_.Get(i);
        velocity_[i] = inertia_ * velocity_.GetUnchecked(i) + c1_ * r1 * (bestPosition_.Get(i) - x) +
                       c2_ * r2 * (globalBest.Get(i) - x);
    }
    position_ += velocity_;
}

double HLMinimizePSO::Search(HLVector& params)
{
    const int32_t n = params.GetDim();
    const int32_t count = 2 * n + 10;
    HLRandom random(HLMinimizePSOLocal::kSwarmSeed);
    HLVector swarmResiduals;
    error_ = Evaluate(swarmResiduals, params);
    particles_.SetCount(count);
    HLVector position;
    HLVector velocity(n, params.GetColorType());
    for (int32_t p = 0; p < count; ++p) {
        position = params;
        for (int32_t i = 0; i < n; ++i) {
            if (p > 0)
                position[i] += HLMinimizePSOLocal::Symmetric(random) * step_;
            velocity[i] = HLMinimizePSOLocal::Symmetric(random) * 0.5 * step_;
        }
        particles_[p].Init(position, velocity);
    }
    iterations_ = 0;
    HLVector candidate;
    HLVector candidateResiduals;
    while (iterations_ < maxIterations_) {
        const double progress = static_cast<double>(iterations_);
        const double w = stepFactor_ - (stepFactor_ / 3) * (progress / maxIterations_) -
                         (stepFactor_ / 3) * (progress / 100);
        for (int32_t p = 0; p < count; ++p) {
            particles_[p].SetParams(w, 0, 0);
            particles_[p].Evaluate(errorFunc_);
        }
        int32_t b = 0;
        for (int32_t p = 1; p < count; ++p)
            if (particles_[p].GetError() < particles_[b].GetError())
                b = p;
        const HLPSOParticle& best = particles_[b];
        // The same secant step as the probes of the pattern search, between the swarm's best
        // point and its best particle.
        const HLVector d = best.GetResiduals() - swarmResiduals;
        const double g = DotProduct(d, d);
        if (g != 0) {
            const double t = -DotProduct(swarmResiduals, d) / g;
            if (t != 0 && t != 1) {
                candidate = params + t * (best.GetPosition() - params);
                const double e = Evaluate(candidateResiduals, candidate);
                if (e < error_) {
                    params = candidate;
                    error_ = e;
                    swarmResiduals = candidateResiduals;
                }
            }
        }
        if (best.GetError() < error_) {
            error_ = best.GetError();
            params = best.GetPosition();
            swarmResiduals = best.GetResiduals();
        }
        if (IsDone())
            break;
        for (int32_t p = 0; p < count; ++p)
            particles_[p].Move(params);
        ++iterations_;
    }
    return error_;
}
