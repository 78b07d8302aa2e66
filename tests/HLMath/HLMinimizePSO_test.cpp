/*
 * Checks a particle swarm minimiser at two levels: whole runs through Minimize, and a single
 * HLPSOParticle driven by hand. The swarm tests read particles, parameters or iteration counts
 * back after a run, while the particle test copies the engine-wide generator first so that it can
 * predict the random factors Move will draw.
 */
#include "HLMath/HLMinimizePSO.h"

#include <gtest/gtest.h>

#include "HLCore/HLError.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLMath/HLMinimizeTestSupport.h"
#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

TEST(HLMinimizePSO, StartSwarmIsReproducibleAndStartsAtTheParameters)
{
    RecordingLinearError f(Identity(3), Vec({5, 5, 5}));
    HLMinimizePSO swarm;
    // With no iterations allowed the swarm stays as initialised, so the particles read below show
    // the start state.
    swarm.SetMaxIterations(0);
    HLVector p = Vec({1, 2, 3});
    swarm.Minimize(&f, p);
    const HLArray<HLPSOParticle> first = swarm.GetParticles();
    ASSERT_EQ(first.GetCount(), 16);
    ExpectNear(first[0].GetPosition(), Vec({1, 2, 3}), 0);
    for (int32_t i = 1; i < 16; ++i) {
        const HLVector offset = first[i].GetPosition() - Vec({1, 2, 3});
        EXPECT_LT(offset.MaxAbs(), 1.0);
        EXPECT_GT(offset.Norm(), 0);
        EXPECT_LT(first[i].GetVelocity().MaxAbs(), 0.5);
    }

    // A second swarm in the same process must repeat the first exactly, so its start may not
    // depend on how many numbers were drawn before.
    HLMinimizePSO again;
    again.SetMaxIterations(0);
    HLVector q = Vec({1, 2, 3});
    again.Minimize(&f, q);
    for (int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(again.GetParticles()[i].GetPosition(), first[i].GetPosition());
        EXPECT_EQ(again.GetParticles()[i].GetVelocity(), first[i].GetVelocity());
    }
}

TEST(HLMinimizePSO, InertiaFollowsTheStepFactorAndZeroTakesTheDefaults)
{
    RecordingLinearError f(Identity(2), Vec({5, 5}));
    HLMinimizePSO swarm;
    swarm.SetMaxIterations(1);
    HLVector p = Vec({0, 0});
    swarm.Minimize(&f, p);
    EXPECT_DOUBLE_EQ(swarm.GetParticles()[0].GetInertia(), 0.7);
    EXPECT_DOUBLE_EQ(swarm.GetParticles()[0].GetC1(), 2.0);

    HLPSOParticle particle;
    // Zero selects a default rather than switching a term off: 0, 0, 0 becomes 0.8, 2, 2.
    particle.SetParams(0, 0, 0);
    EXPECT_DOUBLE_EQ(particle.GetInertia(), 0.8);
    EXPECT_DOUBLE_EQ(particle.GetC1(), 2.0);
    EXPECT_DOUBLE_EQ(particle.GetC2(), 2.0);
    particle.SetParams(0.3, 1.5, 0.5);
    EXPECT_DOUBLE_EQ(particle.GetInertia(), 0.3);
    EXPECT_DOUBLE_EQ(particle.GetC2(), 0.5);
}

TEST(HLMinimizePSO, ParticleKeepsItsBestAndMovesWithTheEngineGenerator)
{
    HLPSOParticle particle;
    EXPECT_EQ(Raised([&] { particle.Evaluate(nullptr); }).GetCode(), PtrInvalid);

    RecordingLinearError f(Identity(1), Vec({0}));
    particle.Init(Vec({1}), Vec({0.25}));
    particle.SetParams(0.5, 1, 1);
    particle.Evaluate(&f);
    EXPECT_DOUBLE_EQ(particle.GetBestError(), 1.0);
    HLVector residuals;
    EXPECT_DOUBLE_EQ(particle.GetError(residuals), 1.0);
    ExpectNear(residuals, Vec({-1}), 0);

    // r1 then r2 from the engine-wide generator: velocity = 0.5 v + r1 (best - x) + r2 (g - x).
    HLRandom expected = HLSwarmRandom();
    expected.Uniform();  // r1 weighs best - x, which is 0 here
    const double r2 = expected.Uniform();
    particle.Move(Vec({3}));
    // 0.125 is 0.5 x 0.25, and g - x is 3 - 1 = 2.
    EXPECT_DOUBLE_EQ(particle.GetVelocity().Get(0), 0.125 + r2 * 2);
    EXPECT_DOUBLE_EQ(particle.GetPosition().Get(0), 1 + 0.125 + r2 * 2);
    // The copy has drawn twice, so equal seeds show that Move took two numbers from the shared
    // generator for one dimension.
    EXPECT_EQ(HLSwarmRandom().GetSeed(), expected.GetSeed());

    // A worse position keeps the personal best.
    particle.SetPosition(Vec({4}));
    particle.Evaluate(&f);
    EXPECT_DOUBLE_EQ(particle.GetError(), 4.0);
    EXPECT_DOUBLE_EQ(particle.GetBestError(), 1.0);
}

TEST(HLMinimizePSO, SwarmReachesTheErrorLimit)
{
    HLMatrix m(2, 2);
    m.SetValues(2, 2, 1.0, 0.3, 0.2, 1.0);
    RecordingLinearError f(m, m * Vec({0.7, -0.4}));
    HLMinimizePSO swarm;
    swarm.SetMaxIterations(200);
    HLVector p = Vec({0, 0});
    EXPECT_LE(swarm.Minimize(&f, p), 0.01);
    EXPECT_LT(swarm.GetIterations(), 200);
    // The matrix shrinks no vector below about 0.75 of its length, so an error of 0.01 leaves p at
    // most about 0.0133 away.
    ExpectNear(p, Vec({0.7, -0.4}), 0.02);

    // A start step below the minimum step stops after the first round.
    HLMinimizePSO tiny;
    tiny.SetStartStep(0.001);
    HLVector q = Vec({0, 0});
    tiny.Minimize(&f, q);
    EXPECT_EQ(tiny.GetIterations(), 0);
}
