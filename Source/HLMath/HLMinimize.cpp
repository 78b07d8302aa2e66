#include "HLMath/HLMinimize.h"


#include "HLCore/HLError.h"
#include "HLMath/HLFindInterpolationPoints.h"
#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLPointInterpolation.h"
#include "HLMath/HLTrafo.h"

namespace HLMinimizeLocal {

// Sets the minimiser's error function back to null however the minimisation ends.
struct ErrorFuncScope
{
    HLErrorFunc*& slot;
    ~ErrorFuncScope() { slot = nullptr; }
};

// trial = params with +-step in the coordinate of probe i (plus for even i).
void ProbePoint(HLVector& trial, const HLVector& params, int32_t i, double step)
{
    trial = params;
    trial[i / 2] += (i % 2 == 0) ? step : -step;
}

}  // namespace HLMinimizeLocal

double HLMinimize::Minimize(HLErrorFunc* errorFunc, HLVector& params)
{
    step_ = startStep_;
    errorFunc_ = errorFunc;
    iterations_ = 0;
    HLMinimizeLocal::ErrorFuncScope scope{errorFunc_};
    HLVector residuals;
    error_ = Evaluate(residuals, params);
    if (error_ > errorLimit_ && params.GetDim() > 0)
        error_ = Search(params);
    return error_;
}

bool HLMinimize::IsDone() const
{
    return iterations_ >= maxIterations_ || error_ <= errorLimit_ || step_ < minStep_;
}

double HLMinimize::Evaluate(HLVector& residuals, HLVector& params)
{
    if (!errorFunc_)
        HLRaise(PtrInvalid, nullptr, kSource, 61);
    return errorFunc_->Calc(residuals, params);
}

double HLMinimizeHooke::Explore(HLVector& residuals, HLVector& params)
{
    double best = error_;
    const int32_t probes = 2 * params.GetDim();
    HLVector trial;
    HLVector scratch;
    for (int32_t i = 0; i < probes; ++i) {
        HLMinimizeLocal::ProbePoint(trial, params, i, step_);
        const double e = Evaluate(scratch, trial);
        if (e < best) {
            best = e;
            params = trial;
            residuals = scratch;
            // A successful plus probe makes the minus probe of the coordinate pointless.
            if (i % 2 == 0)
                ++i;
        }
    }
    return best;
}

int32_t HLMinimizeHooke::PatternMoves(HLVector& residuals, HLVector& params, HLVector& trial, double e)
{
    const HLVector delta = trial - params;
    int32_t k = 0;
    while (true) {
        params = trial;
        error_ = e;
        if (k >= maxIterations_)
            break;
        trial = params + delta;
        e = Evaluate(residuals, trial);
        if (e + 0.01 * errorLimit_ >= error_ || trial.Distance(params) < 0.5 * minStep_)
            break;
        ++k;
    }
    return k;
}

double HLMinimizeHooke::Search(HLVector& params)
{
    return PatternSearch(params, false);
}

double HLMinimizeHooke::PatternSearch(HLVector& params, bool alternating)
{
    iterations_ = 0;
    if (maxIterations_ <= 0)
        return error_;
    const double shrink = alternating ? stepFactor_ * stepFactor_ : stepFactor_;
    bool mayShrink = true;
    HLVector residuals;
    HLVector trial;
    do {
        if (IsDone())
            break;
        trial = params;
        const double e = Explore(residuals, trial);
        const bool improved = e < error_;
        const bool moved = improved && PatternMoves(residuals, params, trial, e) > 0;
        if (!alternating) {
            if (!moved)
                step_ *= shrink;
        } else if (moved) {
            mayShrink = true;
        } else if (mayShrink) {
            step_ *= shrink;
            mayShrink = false;
        } else if (!improved) {
            // A failure right after a shrink widens again, so the step shrinks by the factor
            // every two failures while it alternates.
            step_ /= stepFactor_;
            mayShrink = true;
        }
        ++iterations_;
    } while (iterations_ < maxIterations_);
    return error_;
}

double HLMinimizeHookeEx::Explore(HLVector& residuals, HLVector& params)
{
    double best = Evaluate(residuals, params);
    const int32_t probes = 2 * params.GetDim();
    HLVector trial;
    for (int32_t i = 0; i < probes; ++i) {
        HLMinimizeLocal::ProbePoint(trial, params, i, step_);
        best = Probe(params, best, residuals, trial);
    }
    return best;
}

double HLMinimizeHookeEx::Probe(HLVector& params, double bestError, HLVector& bestResiduals, const HLVector& trial)
{
    HLVector probe = trial;
    HLVector rT;
    const double eT = Evaluate(rT, probe);
    // The residuals taken as linear along the probe vanish closest at t.
    const HLVector d = rT - bestResiduals;
    const double g = DotProduct(d, d);
    double t = 0;
    HLVector candidate;
    if (g != 0) {
        t = -DotProduct(bestResiduals, d) / g;
        candidate = params + t * (probe - params);
    }
    if (eT < bestError) {
        bestError = eT;
        bestResiduals = rT;
        params = probe;
    }
    if (t != 0 && t != 1) {
        const double eC = Evaluate(rT, candidate);
        if (eC < bestError) {
            bestError = eC;
            bestResiduals = rT;
            params = candidate;
        }
    }
    return bestError;
}

HLMinimizeHookePlus::HLMinimizeHookePlus()
{
    pointSet_.Set(new HLInterpolationPointSet(new HLGeneralExtrapolation(), new HLAutoFindPoints(0.1), true), true);
}

HLMinimizeHookePlus::~HLMinimizeHookePlus() = default;

double HLMinimizeHookePlus::Search(HLVector& params)
{
    if (params.GetDim() > kMaxParams)
        HLRaise(DimMismatch, nullptr, kSource, 181);
    return PatternSearch(params, true);
}

double HLMinimizeHookePlus::Explore(HLVector& residuals, HLVector& params)
{
    const HLColorType type = params.GetColorType();
    const int32_t n = params.GetDim();
    double best = HLMinimizeHookeEx::Explore(residuals, params);
    if (n <= kMaxReservedParams && (n != reservedParams_ || residuals.GetDim() != reservedResiduals_))
        ReserveCornerStep(n, residuals.GetDim());
    if (best < error_)
        return best;
    if (n > kMaxParams)
        HLRaise(DimMismatch, nullptr, kSource, 216);
    const int32_t corners = int32_t(1) << n;
    cornerSet_ = 1 - cornerSet_;
    HLMatrix& cornerParams = cornerParams_[cornerSet_];
    HLMatrix& cornerResiduals = cornerResiduals_[cornerSet_];
    cornerParams.SetSize(n, corners + 1);
    cornerParams.SetColorType(type);
    cornerResiduals.SetSize(residuals.GetDim(), corners + 1);
    cornerParams.SetCol(0, params);
    cornerResiduals.SetCol(0, residuals);
    HLVector trial;
    HLVector rT;
    for (int32_t k = 0; k < corners; ++k) {
        trial = params;
        for (int32_t i = 0; i < n; ++i)
            trial[i] += ((k >> i) & 1) ? step_ : -step_;
        const double e = Evaluate(rT, trial);
        cornerParams.SetCol(k + 1, trial);
        cornerResiduals.SetCol(k + 1, rT);
        if (e < best) {
            best = e;
            residuals = rT;
            params = trial;
        }
    }
    const double m = ModelStep(rT, trial, cornerParams, cornerResiduals);
    if (m < best) {
        best = m;
        residuals = rT;
        params = trial;
    }
    params.SetColorType(type);
    return best;
}

void HLMinimizeHookePlus::ReserveCornerStep(int32_t params, int32_t residuals)
{
    // The first search of a size takes every block the corner steps will need, so that the
    // steps (and the colours that fall back to them) make no heap request.
    const int32_t samples = (int32_t(1) << params) + 1;
    for (int32_t set = 0; set < 2; ++set) {
        cornerParams_[set].SetSize(params, samples);
        cornerResiduals_[set].SetSize(residuals, samples);
    }
    if (pointSet_.IsValid())
        pointSet_->Reserve(residuals, params, samples);
    reservedParams_ = params;
    reservedResiduals_ = residuals;
}

double HLMinimizeHookePlus::ModelStep(HLVector& residuals, HLVector& paramsOut, const HLMatrix& cornerParams,
                                      const HLMatrix& cornerResiduals)
{
    if (!pointSet_.IsValid())
        HLRaise(UnexpectedErr, nullptr, kSource, 252);
    pointSet_->SetSamples(cornerResiduals, cornerParams);
    paramsOut = pointSet_->DoTrafo(HLVector(cornerResiduals.GetHeight()));
    return Evaluate(residuals, paramsOut);
}

HLTrafoErrorFunc::HLTrafoErrorFunc(HLTrafo* trafo, bool adopt, const HLVector& target) : target_(target)
{
    trafo_.Set(trafo, adopt);
}

HLTrafoErrorFunc::~HLTrafoErrorFunc() = default;

double HLTrafoErrorFunc::Calc(HLVector& residuals, HLVector& params)
{
    if (!trafo_.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 275);
    residuals = target_ - trafo_->DoTrafo(params);
    return residuals.Norm();
}

void HLTrafoErrorFunc::SetTrafo(HLTrafo* trafo, bool adopt)
{
    trafo_.Set(trafo, adopt);
}

double HLMatrixErrorFunc::Calc(HLVector& residuals, HLVector& params)
{
    const int32_t n = params.GetDim();
    for (int32_t i = 0; i < n; ++i) {
        const double v = params.GetUnchecked(i);
        params[i] = v < low_ ? low_ : (v > high_ ? high_ : v);
    }
    residuals = target_ - matrix_ * params;
    return residuals.Norm();
}

void HLMatrixErrorFunc::Set(const HLMatrix& matrix, const HLVector& target, double low, double high)
{
    matrix_ = matrix;
    target_ = target;
    low_ = low;
    high_ = high;
}

double HLSolveNonNegative(const HLMatrix& matrix, const HLVector& target, HLVector& x, double errorLimit)
{
    HLMatrixErrorFunc errorFunc;
    errorFunc.Set(matrix, target, 0, HLMinimize::kLargestError);
    HLMinimizeHookePlus minimizer;
    const double span = x.GetDim() > 0 ? x.Max() - x.Min() : 0;
    // A start whose values are all equal (the usual zero start) has no span to scale the steps
    // from: the minimiser's own defaults serve then.
    if (span > 0) {
        minimizer.SetStartStep(0.01 * span);
        minimizer.SetMinStep(0.001 * span);
    }
    minimizer.SetErrorLimit(errorLimit);
    return minimizer.Minimize(&errorFunc, x);
}
