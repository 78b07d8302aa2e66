/*
 * Finds device colours by numerical search: each error function turns search parameters into a
 * device colour, sends it through the held transform and rates the result by colour difference.
 * Search drives Calc and hands back only parameters, so each finder turns them into a colour once
 * more with the same ColorAt or MergeColor that Calc used. Calc reads the target and the ends from
 * members, which therefore have to be set before the search starts.
 */
#include "HLColor/HLColorFinding.h"

#include <cmath>

#include "HLColor/HLToneChanges.h"
#include "HLCore/HLError.h"

namespace HLColorFindingLocal {

constexpr const char* kSource = "Source/HLColor/HLColorFinding";

// The searches stop at a hundredth of the error, after 100 iterations at most.
HLVector Search(HLErrorFunc& function, HLVector params)
{
    HLMinimizeHookeEx minimizer;
    minimizer.SetErrorLimit(0.01);
    minimizer.SetMaxIterations(100);
    minimizer.SetStartStep(0.1);
    minimizer.Minimize(&function, params);
    return params;
}

HLVector Transformed(const HLObjectPtr<HLTrafo>& trafo, const HLVector& color, int32_t line)
{
    // Tested at each evaluation, as the constructors take the transform without a check; the error
    // carries the line number the caller passes.
    if (!trafo.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, line);
    return trafo.GetPtr()->DoTrafo(color);
}

HLVector PathColor(HLDoubleToVectorFunc* path, HLVector& params)
{
    if (!path)
        HLRaise(PtrInvalid, "no path", kSource, 33);
    // The limit works on the caller's vector: a probe at 1.3 is evaluated at 1 and stays at 1
    // there.
    params.Limit(0, 1);
    HLVector color;
    path->Evaluate(color, params.At(0));
    return color;
}

}  // namespace HLColorFindingLocal

// ---- HLBalanceColorTrafo

HLBalanceColorTrafo::HLBalanceColorTrafo(HLTrafo* trafo, HLDoubleToVectorFunc* path, int32_t method)
    : trafo_(trafo, false), path_(path), difference_(method)
{
}

HLBalanceColorTrafo::~HLBalanceColorTrafo() = default;

void HLBalanceColorTrafo::SetEnds(const HLVector& a, const HLVector& b)
{
    a_ = a;
    b_ = b;
}

HLVector HLBalanceColorTrafo::ColorAt(HLVector& params)
{
    return HLColorFindingLocal::PathColor(path_, params);
}

double HLBalanceColorTrafo::BalanceOf(const HLVector& color) const
{
    const double da = difference_.Distance(a_, color);
    const double db = difference_.Distance(b_, color);
    // Distances of 2 from A and 6 from B give 0.25; when both are 0 the test avoids dividing 0 by
    // 0.
    return da + db > 0 ? da / (da + db) : 0.5;
}

double HLBalanceColorTrafo::Calc(HLVector& residuals, HLVector& params)
{
    const HLVector color = HLColorFindingLocal::Transformed(trafo_, ColorAt(params), 71);
    // The residual keeps its sign, the returned error does not: a balance of 0.25 against a target
    // of 0.4 gives -0.15 and 0.15.
    const double r = BalanceOf(color) - target_;
    residuals = HLVector(1, 0, r);
    return std::fabs(r);
}

HLVector HLBalanceColorTrafo::FindBalance(double target)
{
    using namespace HLColorFindingLocal;
    // Calc measures against both ends, so they are settled before the search. Computed ends stay
    // for later calls; empty vectors passed to SetEnds make the next call compute them again.
    if (a_.GetDim() == 0) {
        HLVector start(1, 0, 0.0);
        a_ = Transformed(trafo_, ColorAt(start), 82);
    }
    if (b_.GetDim() == 0) {
        HLVector end(1, 0, 1.0);
        b_ = Transformed(trafo_, ColorAt(end), 86);
    }
    target_ = target;
    HLVector params = Search(*this, HLVector(1, 0, 0.5));
    return ColorAt(params);
}

// ---- HLNextColorTrafo

HLNextColorTrafo::HLNextColorTrafo(HLTrafo* trafo, HLDoubleToVectorFunc* path, int32_t method)
    : trafo_(trafo, false), path_(path), difference_(method)
{
}

HLNextColorTrafo::~HLNextColorTrafo() = default;

HLVector HLNextColorTrafo::ColorAt(HLVector& params)
{
    return HLColorFindingLocal::PathColor(path_, params);
}

double HLNextColorTrafo::Calc(HLVector& residuals, HLVector& params)
{
    const HLVector color = HLColorFindingLocal::Transformed(trafo_, ColorAt(params), 109);
    difference_.Difference(residuals, color, target_);
    return difference_.Reduce(residuals);
}

HLVector HLNextColorTrafo::FindNextColor(HLTrafo* check, const HLVector& target)
{
    if (!check)
        HLRaise(ArgErr, nullptr, kSource, 117);
    target_ = target;
    HLVector params = HLColorFindingLocal::Search(*this, HLVector(1, 0, 0.5));
    return ColorAt(params);
}

// ---- HLMergeErrTrafo

HLMergeErrTrafo::HLMergeErrTrafo(HLTrafo* trafo, const HLVector& c1, const HLVector& c2, const HLVector& c3,
                                 const HLVector& c4, const HLVector& target, int32_t method)
    : trafo_(trafo, false), c1_(c1), c2_(c2), c3_(c3), c4_(c4), target_(target), difference_(method)
{
}

HLMergeErrTrafo::~HLMergeErrTrafo() = default;

HLVector HLMergeErrTrafo::MergeColor(HLVector& params) const
{
    params.Limit(0, 1);
    const double u = params.At(0);
    // Without c3 the second parameter is not read and c4 is ignored, so one parameter is enough.
    if (c3_.GetDim() == 0)
        return c1_ * (1 - u) + c2_ * u;
    const double v = params.At(1);
    // With u = 0.25 and v = 0.5, three colours get 0.375, 0.375 and 0.25, four get 0.375, 0.375,
    // 0.125 and 0.125; the weights sum to 1 in both cases.
    if (c4_.GetDim() == 0)
        return c1_ * ((1 - u) * (1 - v)) + c2_ * ((1 - u) * v) + c3_ * u;
    return c1_ * ((1 - u) * (1 - v)) + c2_ * ((1 - u) * v) + c3_ * (u * (1 - v)) + c4_ * (u * v);
}

double HLMergeErrTrafo::Calc(HLVector& residuals, HLVector& params)
{
    const HLVector color = HLColorFindingLocal::Transformed(trafo_, MergeColor(params), 147);
    difference_.Difference(residuals, color, target_);
    return difference_.Reduce(residuals);
}

HLVector HLFindMergeColor(HLTrafo* trafo, const HLVector& target, const HLVector& c1, const HLVector& c2,
                          const HLVector& c3, const HLVector& c4)
{
    if (!trafo)
        HLRaise(ArgErr, nullptr, HLColorFindingLocal::kSource, 156);
    HLMergeErrTrafo function(trafo, c1, c2, c3, c4, target, kDeltaAuto);
    // The number of parameters has to match what MergeColor reads for the given colours.
    const HLVector start = c3.GetDim() == 0 ? HLVector(1, 0, 0.5) : HLVector(2, 0, 0.5, 0.5);
    HLVector params = HLColorFindingLocal::Search(function, start);
    return function.MergeColor(params);
}

// ---- HLOverprintColorFunc

HLOverprintColorFunc::HLOverprintColorFunc(const HLVector& a, const HLVector& b) : HLInterpolateVectorFunc(a, b) {}

void HLOverprintColorFunc::Evaluate(HLVector& out, double t)
{
    // At t = 0.25 A counts fully and B by half, at 0.75 the reverse; both weights are 1 at 0.5, so
    // the halves meet without a jump.
    const double wa = t < 0.5 ? 1 : 2 * (1 - t);
    const double wb = t < 0.5 ? 2 * t : 1;
    out = HLCombinePercentChanges(a_ * wa, b_ * wb);
}
