// Derivative-free minimisers: an error function turns a parameter vector into a residual vector
// and a scalar error, and a minimiser moves the parameters until the error is small enough, the
// step has become too small or the iteration budget is spent. The Hooke-Jeeves pattern search
// comes plain, with secant probes, and with a corner exploration that models the inverse of the
// error function; the inverse colour transforms use the last one.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLInterpolationPointSet;
class HLTrafo;

class HLErrorFunc
{
public:
    virtual ~HLErrorFunc() = default;
    // Fills the residuals for the parameters and returns the error; it may move the parameters
    // into its domain, and the minimisers keep the moved vector. The secant and model steps
    // assume that the error is the Euclidean length of the residuals.
    virtual double Calc(HLVector& residuals, HLVector& params) = 0;
};

class HLMinimize
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLMinimize";
    static constexpr double kLargestError = 1.7976931348623157e308;

    HLMinimize() = default;
    virtual ~HLMinimize() = default;

    // On return params holds the best parameters found; the result is the best error.
    virtual double Minimize(HLErrorFunc* errorFunc, HLVector& params);
    // The setters store their value unchecked.
    virtual void SetStartStep(double step) { startStep_ = step; }
    virtual void SetMinStep(double step) { minStep_ = step; }
    virtual void SetStepFactor(double factor) { stepFactor_ = factor; }
    virtual void SetErrorLimit(double limit) { errorLimit_ = limit; }
    virtual void SetMaxIterations(int32_t n) { maxIterations_ = n; }
    virtual int32_t GetIterations() const { return iterations_; }
    virtual double GetError() const { return error_; }
    virtual bool IsDone() const;
    virtual double Search(HLVector& params) = 0;
    // Raises PtrInvalid outside a minimisation (no error function).
    virtual double Evaluate(HLVector& residuals, HLVector& params);

    double GetStep() const { return step_; }

protected:
    HLErrorFunc* errorFunc_ = nullptr;
    int32_t iterations_ = 0;
    int32_t maxIterations_ = 1000;
    double startStep_ = 1.0;
    double minStep_ = 0.01;
    double step_ = 1.0;
    double stepFactor_ = 0.7;
    double errorLimit_ = 0.01;
    double error_ = kLargestError;
};

// Hooke-Jeeves: coordinate probes of +-step, then pattern moves along the improvement.
class HLMinimizeHooke : public HLMinimize
{
public:
    double Search(HLVector& params) override;
    // Improves params in place from the error field as the best so far; returns the best error.
    virtual double Explore(HLVector& residuals, HLVector& params);

protected:
    // The pattern moves after an improving exploration: params and the error field advance
    // along trial - params while each move improves by a hundredth of the error limit. Returns
    // the number of moves taken.
    int32_t PatternMoves(HLVector& residuals, HLVector& params, HLVector& trial, double e);
    // The search loop: exploration, pattern moves and the step schedule, either the plain one
    // (shrink by the factor after every step without a pattern move) or the alternating one.
    double PatternSearch(HLVector& params, bool alternating);
};

// Each probe also tries the point where the residuals, taken as linear along the probe, vanish.
class HLMinimizeHookeEx : public HLMinimizeHooke
{
public:
    double Explore(HLVector& residuals, HLVector& params) override;
    virtual double Probe(HLVector& params, double bestError, HLVector& bestResiduals, const HLVector& trial);
};

// When the probes fail, every corner of the cube of half-width step around the point is tried,
// and an inverse model of the sampled corners predicts the parameters of zero residuals.
class HLMinimizeHookePlus : public HLMinimizeHookeEx
{
public:
    // The corner step costs 2^n evaluations: more parameters are refused with DimMismatch.
    static constexpr int32_t kMaxParams = 16;
    // Up to this many parameters the first search takes the corner step's storage at once
    // (beyond it the storage grows as the steps need it).
    static constexpr int32_t kMaxReservedParams = 4;

    HLMinimizeHookePlus();
    ~HLMinimizeHookePlus() override;
    HLMinimizeHookePlus(const HLMinimizeHookePlus&) = delete;
    HLMinimizeHookePlus& operator=(const HLMinimizeHookePlus&) = delete;

    double Search(HLVector& params) override;
    double Explore(HLVector& residuals, HLVector& params) override;
    virtual double ModelStep(HLVector& residuals, HLVector& paramsOut, const HLMatrix& cornerParams,
                             const HLMatrix& cornerResiduals);

protected:
    HLObjectPtr<HLInterpolationPointSet> pointSet_;
    // Two sets of corner samples taken in turn: the point set keeps the last set it was given,
    // so the other one is free to be refilled in place without a heap request.
    HLMatrix cornerParams_[2];
    HLMatrix cornerResiduals_[2];
    int32_t cornerSet_ = 0;

private:
    void ReserveCornerStep(int32_t params, int32_t residuals);

    // The parameter and residual counts the corner step's storage was taken for.
    int32_t reservedParams_ = -1;
    int32_t reservedResiduals_ = -1;
};

// The distance of a transform's output from a target.
class HLTrafoErrorFunc : public HLErrorFunc
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLMinimize";

    HLTrafoErrorFunc() = default;
    HLTrafoErrorFunc(HLTrafo* trafo, bool adopt, const HLVector& target);
    ~HLTrafoErrorFunc() override;

    // residuals = target - transform(params); PtrInvalid without a transform.
    double Calc(HLVector& residuals, HLVector& params) override;
    // With adopt the caller's reference passes to the error function.
    virtual void SetTrafo(HLTrafo* trafo, bool adopt);
    virtual void SetTarget(const HLVector& target) { target_ = target; }

protected:
    HLObjectPtr<HLTrafo> trafo_;
    HLVector target_;
};

// The distance of matrix x params from a target, with the parameters clamped to [low, high].
class HLMatrixErrorFunc : public HLErrorFunc
{
public:
    HLMatrixErrorFunc() = default;

    // Clamps params in place first, so accepted parameters always lie inside the bounds.
    double Calc(HLVector& residuals, HLVector& params) override;
    virtual void Set(const HLMatrix& matrix, const HLVector& target, double low, double high);

protected:
    HLMatrix matrix_;
    HLVector target_;
    double low_ = 0;
    double high_ = 0;
};

// A non-negative x with matrix x x close to the target, from the start x; returns the error.
double HLSolveNonNegative(const HLMatrix& matrix, const HLVector& target, HLVector& x, double errorLimit);
