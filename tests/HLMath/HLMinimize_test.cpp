#include "HLMath/HLMinimize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLMath/HLMinimizeTestSupport.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLTestSupport.h"

namespace {

// Gives a test direct access to the steps of a minimiser outside Minimize.
template <typename M>
class Harness : public M
{
public:
    void Attach(HLErrorFunc* f, double error, double step)
    {
        this->errorFunc_ = f;
        this->error_ = error;
        this->step_ = step;
    }
};

// One residual, the error of a one-dimensional function of the first parameter.
class ScalarError : public HLErrorFunc
{
public:
    explicit ScalarError(std::function<double(double)> f) : f_(std::move(f)) {}
    double Calc(HLVector& residuals, HLVector& params) override
    {
        ++calls;
        residuals = HLVector(1, 0, f_(params.Get(0)));
        return std::fabs(residuals.Get(0));
    }
    int calls = 0;

private:
    std::function<double(double)> f_;
};

// Fails on the given call.
class FailingError : public RecordingLinearError
{
public:
    FailingError(int failAt) : RecordingLinearError(Identity(2), Vec({5, 5})), failAt_(failAt) {}
    double Calc(HLVector& residuals, HLVector& params) override
    {
        if (static_cast<int>(points.size()) + 1 == failAt_)
            HLRaise(MathErr, nullptr, "test", 1);
        return RecordingLinearError::Calc(residuals, params);
    }

private:
    int failAt_;
};

std::vector<std::unique_ptr<HLMinimize>> AllHookes()
{
    std::vector<std::unique_ptr<HLMinimize>> m;
    m.push_back(std::make_unique<HLMinimizeHooke>());
    m.push_back(std::make_unique<HLMinimizeHookeEx>());
    m.push_back(std::make_unique<HLMinimizeHookePlus>());
    return m;
}

HLMatrix Coupled3()
{
    HLMatrix m(3, 3);
    m.SetValues(3, 3, 2.0, 0.5, 0.0, 0.3, 1.0, 0.2, 0.0, 0.4, 1.5);
    return m;
}

}  // namespace

TEST(HLMinimize, ContractOfTheStartPoint)
{
    for (auto& m : AllHookes()) {
        // Dimension 0: one evaluation and no search.
        RecordingLinearError empty(HLMatrix(2, 0), Vec({3, 4}));
        HLVector none;
        EXPECT_DOUBLE_EQ(m->Minimize(&empty, none), 5.0);
        EXPECT_EQ(empty.points.size(), 1u);
        EXPECT_EQ(m->GetIterations(), 0);

        // A start at the error limit is not searched.
        RecordingLinearError near(Identity(2), Vec({1, 1}));
        HLVector p = Vec({1.003, 1.004});
        EXPECT_NEAR(m->Minimize(&near, p), 0.005, 1e-12);
        EXPECT_EQ(near.points.size(), 1u);

        // No iteration budget: the start error comes back unchanged.
        m->SetMaxIterations(0);
        RecordingLinearError far(Identity(2), Vec({3, 4}));
        HLVector q = Vec({0, 0});
        EXPECT_DOUBLE_EQ(m->Minimize(&far, q), 5.0);
        EXPECT_EQ(far.points.size(), 1u);
        EXPECT_DOUBLE_EQ(m->GetError(), 5.0);
        ExpectNear(q, Vec({0, 0}), 0);
    }
}

TEST(HLMinimize, EveryHookeVariantReachesTheErrorLimit)
{
    for (auto& m : AllHookes()) {
        RecordingLinearError f(Coupled3(), Coupled3() * Vec({3, -2, 5}));
        HLVector p = Vec({0, 0, 0});
        const double e = m->Minimize(&f, p);
        EXPECT_LE(e, 0.01);
        EXPECT_DOUBLE_EQ(m->GetError(), e);
        EXPECT_GT(m->GetIterations(), 0);
        ExpectNear(p, Vec({3, -2, 5}), 0.05);
    }
}

TEST(HLMinimize, EvaluatingWithoutErrorFunctionRaisesAndErrorsPassThrough)
{
    HLMinimizeHooke m;
    HLVector r;
    HLVector p = Vec({1});
    EXPECT_EQ(Raised([&] { m.Evaluate(r, p); }).GetCode(), PtrInvalid);

    for (auto& h : AllHookes()) {
        FailingError f(4);
        HLVector q = Vec({0, 0});
        EXPECT_EQ(Raised([&] { h->Minimize(&f, q); }).GetCode(), MathErr);
        // The error function is forgotten after the failure, and q holds an evaluated point.
        EXPECT_EQ(Raised([&] { h->Evaluate(r, q); }).GetCode(), PtrInvalid);
        bool evaluated = false;
        for (const HLVector& point : f.points)
            evaluated = evaluated || point == q;
        EXPECT_TRUE(evaluated);
    }

    HLTrafoErrorFunc noTrafo;
    EXPECT_EQ(Raised([&] { noTrafo.Calc(r, p); }).GetCode(), PtrInvalid);
}

TEST(HLMinimize, HookeShrinksAfterAFailedFirstPatternMove)
{
    // The pattern move to 2 improves by 0.001, less than a hundredth of the error limit 1.
    ScalarError f([](double p) { return p <= 1 ? 10 - 5 * p : 5 - 0.001 * (p - 1); });
    HLMinimizeHooke m;
    m.SetErrorLimit(1);
    m.SetMaxIterations(1);
    HLVector p = Vec({0});
    EXPECT_DOUBLE_EQ(m.Minimize(&f, p), 5.0);
    EXPECT_DOUBLE_EQ(p.Get(0), 1.0);
    EXPECT_DOUBLE_EQ(m.GetStep(), 0.7);
    // Start, the plus probe (the minus probe is skipped) and the pattern move.
    EXPECT_EQ(f.calls, 3);

    // A pattern move that does improve enough is taken and keeps the step.
    ScalarError g([](double p) { return 10 - 3 * p; });
    m.SetMaxIterations(1);
    HLVector q = Vec({0});
    m.Minimize(&g, q);
    EXPECT_GT(q.Get(0), 1.0);
    EXPECT_DOUBLE_EQ(m.GetStep(), 1.0);
}

TEST(HLMinimize, ProbeEvaluatesTheSecantCandidateOnlyWhenItIsNew)
{
    struct Case
    {
        std::function<double(double)> f;
        double trial;
        int evaluations;
        double params;
        double error;
    };
    const Case cases[] = {
        {[](double) { return 2.0; }, 1.0, 1, 0.0, 2.0},       // same residuals: g = 0
        {[](double p) { return 1 - p; }, 1.0, 1, 1.0, 0.0},   // t exactly 1
        {[](double p) { return 2 - p; }, 0.5, 2, 2.0, 0.0},   // t = 4: the candidate is the root
        {[](double p) { return 2 - p; }, -0.5, 2, 2.0, 0.0},  // a worse trial still gives the root
    };
    for (const Case& c : cases) {
        ScalarError f(c.f);
        Harness<HLMinimizeHookeEx> m;
        m.Attach(&f, 0, 1);
        HLVector params = Vec({0});
        HLVector best(1, 0, c.f(0));
        const double e = m.Probe(params, std::fabs(c.f(0)), best, Vec({c.trial}));
        EXPECT_EQ(f.calls, c.evaluations);
        EXPECT_NEAR(params.Get(0), c.params, 1e-12);
        EXPECT_NEAR(e, c.error, 1e-12);
    }

    // t exactly 0: the base residuals are orthogonal to their change along the probe.
    class Orthogonal : public HLErrorFunc
    {
    public:
        double Calc(HLVector& residuals, HLVector& params) override
        {
            ++calls;
            residuals = Vec({1, params.Get(0)});
            return residuals.Norm();
        }
        int calls = 0;
    } g;
    Harness<HLMinimizeHookeEx> m;
    m.Attach(&g, 1, 1);
    HLVector params = Vec({0});
    HLVector best = Vec({1, 0});
    EXPECT_DOUBLE_EQ(m.Probe(params, 1, best, Vec({1})), 1.0);
    EXPECT_EQ(g.calls, 1);
    EXPECT_DOUBLE_EQ(params.Get(0), 0.0);
}

TEST(HLMinimize, HookePlusSamplesSixteenCornersOnEveryFailureAndAlternatesItsStep)
{
    // Started at the optimum with an error limit it can never reach, every exploration fails.
    const HLVector target = Vec({1, 2, 3, 4});
    RecordingLinearError f(Identity(4), target);
    HLMinimizeHookePlus m;
    m.SetErrorLimit(-1);
    m.SetMinStep(1e-6);
    m.SetMaxIterations(5);
    HLVector p = target;
    m.Minimize(&f, p);
    ExpectNear(p, target, 0);

    // The corner runs: all four coordinates off the point by the same step.
    std::vector<double> steps;
    std::vector<std::vector<int>> patterns;
    for (const HLVector& point : f.points) {
        const double c = std::fabs(point.Get(0) - target.Get(0));
        bool corner = c > 0;
        int pattern = 0;
        for (int32_t i = 0; i < 4 && corner; ++i) {
            const double d = point.Get(i) - target.Get(i);
            corner = std::fabs(std::fabs(d) - c) < 1e-12;
            pattern |= (d > 0) << i;
        }
        if (!corner)
            continue;
        if (steps.empty() || std::fabs(steps.back() - c) > 1e-12 || patterns.back().size() == 16) {
            steps.push_back(c);
            patterns.emplace_back();
        }
        patterns.back().push_back(pattern);
    }
    const double expected[] = {1, 0.49, 0.7, 0.343, 0.49};
    ASSERT_EQ(steps.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(steps[k], expected[k], 1e-12) << k;
        ASSERT_EQ(patterns[k].size(), 16u) << k;
        for (int bits = 0; bits < 16; ++bits)
            EXPECT_EQ(patterns[k][bits], bits);
    }
    // Per failure: base and 8 probes, 16 corners, one model step.
    EXPECT_EQ(f.points.size(), 1u + 5u * 26u);
}

TEST(HLMinimize, HookePlusInvertsAMatrixTransformAndRefusesSeventeenParameters)
{
    const HLMatrix matrix = Coupled3();
    const HLVector wanted = Vec({10, 20, 30});
    HLTrafoErrorFunc f(new HLMatrixTrafo(matrix), true, matrix * wanted);
    HLMinimizeHookePlus m;
    HLVector p = Vec({0, 0, 0});
    EXPECT_LE(m.Minimize(&f, p), 0.01);
    ExpectNear(p, wanted, 0.02);

    RecordingLinearError big(Identity(17), HLVector(17, 0, 1.0));
    HLVector start(17);
    EXPECT_EQ(Raised([&] { m.Minimize(&big, start); }).GetCode(), DimMismatch);
}

TEST(HLMinimize, MatrixErrorFunctionKeepsTheParametersInsideItsBounds)
{
    HLMatrixErrorFunc f;
    f.Set(Identity(2), Vec({-1, 3}), 0, 2);
    HLVector r;
    HLVector trial = Vec({-5, 7});
    EXPECT_DOUBLE_EQ(f.Calc(r, trial), std::sqrt(2.0));
    ExpectNear(trial, Vec({0, 2}), 0);
    ExpectNear(r, Vec({-1, 1}), 0);

    for (auto& m : AllHookes()) {
        HLVector p = Vec({1, 1});
        m->Minimize(&f, p);
        ExpectNear(p, Vec({0, 2}), 1e-9);
    }
}

TEST(HLMinimize, SolveNonNegativeFromAZeroStartAndFromASpread)
{
    HLVector x = Vec({0, 0});
    EXPECT_LE(HLSolveNonNegative(Identity(2), Vec({1, 1}), x, 0.01), 0.01);
    ExpectNear(x, Vec({1, 1}), 0.01);

    HLMatrix mix(2, 2);
    mix.SetValues(2, 2, 1.0, 0.5, 0.2, 1.0);
    HLVector y = Vec({0, 4});
    EXPECT_LE(HLSolveNonNegative(mix, mix * Vec({3, 1}), y, 0.001), 0.001);
    ExpectNear(y, Vec({3, 1}), 0.01);

    // A negative solution component stays at 0.
    HLVector z = Vec({0, 0});
    HLSolveNonNegative(Identity(2), Vec({-1, 2}), z, 0.01);
    EXPECT_EQ(z.Get(0), 0.0);
    EXPECT_NEAR(z.Get(1), 2.0, 0.01);
}

TEST(HLMinimize, HookePlusCopesWithFewerResidualsThanParameters)
{
    // One residual for three parameters: the corner model is underdetermined.
    HLMatrix row(1, 3);
    row.SetValues(1, 3, 1.0, 2.0, -1.0);
    RecordingLinearError f(row, Vec({4}));
    HLMinimizeHookePlus m;
    HLVector p = Vec({0, 0, 0});
    EXPECT_LE(m.Minimize(&f, p), 0.01);
    EXPECT_NEAR(p.Get(0) + 2 * p.Get(1) - p.Get(2), 4, 0.01);
}
