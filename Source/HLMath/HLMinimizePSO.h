// The particle-swarm minimiser: 2n + 10 particles around the start point, each drawn towards its
// own best point and the swarm's best, with a secant step between the swarm's best and its best
// particle after every round. The start swarm is the same on every call.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLVector.h"

class HLRandom;

// The engine-wide generator of the particle moves, seeded 123456789 at load.
HLRandom& HLSwarmRandom();

class HLPSOParticle
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLMinimizePSO";

    HLPSOParticle() = default;
    HLPSOParticle(const HLPSOParticle&) = default;
    HLPSOParticle& operator=(const HLPSOParticle&) = default;
    virtual ~HLPSOParticle() = default;

    virtual void Init(const HLVector& position, const HLVector& velocity);
    // A 0 argument takes its default: inertia 0.8, c1 2, c2 2.
    virtual void SetParams(double inertia, double c1, double c2);
    virtual void SetPosition(const HLVector& position) { position_ = position; }
    virtual HLVector GetPosition() const { return position_; }
    virtual double GetError(HLVector& residuals) const;
    // PtrInvalid without an error function.
    virtual void Evaluate(HLErrorFunc* errorFunc);
    virtual void Move(const HLVector& globalBest);

    double GetError() const { return error_; }
    double GetBestError() const { return bestError_; }
    const HLVector& GetVelocity() const { return velocity_; }
    const HLVector& GetResiduals() const { return residuals_; }
    double GetInertia() const { return inertia_; }
    double GetC1() const { return c1_; }
    double GetC2() const { return c2_; }

private:
    HLVector position_;
    HLVector velocity_;
    HLVector residuals_;
    HLVector bestPosition_;
    HLVector bestResiduals_;
    double c1_ = 0;
    double c2_ = 0;
    double inertia_ = 0;
    double error_ = HLMinimize::kLargestError;
    double bestError_ = HLMinimize::kLargestError;
};

class HLMinimizePSO : public HLMinimize
{
public:
    double Search(HLVector& params) override;

    const HLArray<HLPSOParticle>& GetParticles() const { return particles_; }

protected:
    HLArray<HLPSOParticle> particles_;
};
