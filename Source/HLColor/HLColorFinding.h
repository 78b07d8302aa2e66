// Device colours with a visual property, found by minimisation: the point on a path between two
// colours that lies at a given fraction between its ends as seen through a transform, the point
// on a path nearest a target colour, and the mixture of two to four colours that matches a
// target. Parameters are positions on a path or mixing weights and are always evaluated inside
// 0..1, wherever the minimiser probes. The error functions are plain objects, made on the stack.
#pragma once
#include <cstdint>

#include "HLColor/HLColorDifference.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLSpline.h"
#include "HLMath/HLTrafo.h"

// How far the transformed path colour lies between the transformed ends, against a target
// fraction.
class HLBalanceColorTrafo : public HLErrorFunc
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorFinding";

    // Takes a reference on the transform; the path stays the caller's.
    HLBalanceColorTrafo(HLTrafo* trafo, HLDoubleToVectorFunc* path, int32_t method);
    ~HLBalanceColorTrafo() override;
    HLBalanceColorTrafo(const HLBalanceColorTrafo&) = delete;
    HLBalanceColorTrafo& operator=(const HLBalanceColorTrafo&) = delete;

    // The ends in the transform's output type; empty ends are computed from the path's ends.
    void SetEnds(const HLVector& a, const HLVector& b);
    // The path colour at the first parameter, the parameters limited to 0..1 in place.
    HLVector ColorAt(HLVector& params);
    // 0 at end A, 1 at end B; 0.5 when the colour equals both.
    double BalanceOf(const HLVector& color) const;
    double Calc(HLVector& residuals, HLVector& params) override;
    // The device colour on the path at the target fraction.
    HLVector FindBalance(double target);

private:
    HLObjectPtr<HLTrafo> trafo_;
    HLDoubleToVectorFunc* path_;
    HLVector a_;
    HLVector b_;
    HLColorDifference difference_;
    double target_ = 0;
};

// The colour difference between the transformed path colour and a target colour.
class HLNextColorTrafo : public HLErrorFunc
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorFinding";

    HLNextColorTrafo(HLTrafo* trafo, HLDoubleToVectorFunc* path, int32_t method);
    ~HLNextColorTrafo() override;
    HLNextColorTrafo(const HLNextColorTrafo&) = delete;
    HLNextColorTrafo& operator=(const HLNextColorTrafo&) = delete;

    HLVector ColorAt(HLVector& params);
    double Calc(HLVector& residuals, HLVector& params) override;
    // The device colour on the path nearest the target; ArgErr when check is null (it is not
    // otherwise used).
    HLVector FindNextColor(HLTrafo* check, const HLVector& target);

private:
    HLObjectPtr<HLTrafo> trafo_;
    HLDoubleToVectorFunc* path_;
    HLVector target_;
    HLColorDifference difference_;
};

// The colour difference between a transformed mixture of two to four colours and a target. Two
// colours mix by one weight; three by two (C1 and C2 first, then C3); four bilinearly.
class HLMergeErrTrafo : public HLErrorFunc
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorFinding";

    // c3 and c4 may be empty.
    HLMergeErrTrafo(HLTrafo* trafo, const HLVector& c1, const HLVector& c2, const HLVector& c3,
                    const HLVector& c4, const HLVector& target, int32_t method);
    ~HLMergeErrTrafo() override;
    HLMergeErrTrafo(const HLMergeErrTrafo&) = delete;
    HLMergeErrTrafo& operator=(const HLMergeErrTrafo&) = delete;

    // The parameters limited to 0..1 in place; colours of different dimensions raise DimMismatch.
    HLVector MergeColor(HLVector& params) const;
    double Calc(HLVector& residuals, HLVector& params) override;

private:
    HLObjectPtr<HLTrafo> trafo_;
    HLVector c1_;
    HLVector c2_;
    HLVector c3_;
    HLVector c4_;
    HLVector target_;
    HLColorDifference difference_;
};

// The mixture of the colours (c3 and c4 may be empty) whose transformed colour comes nearest the
// target; ArgErr for a null transform.
HLVector HLFindMergeColor(HLTrafo* trafo, const HLVector& target, const HLVector& c1, const HLVector& c2,
                          const HLVector& c3, const HLVector& c4);

// A path from A through the overprint of A and B to B: the first half adds B to A, the second
// takes A away from the overprint, combining tone values as overprinted tone changes.
class HLOverprintColorFunc : public HLInterpolateVectorFunc
{
public:
    HLOverprintColorFunc(const HLVector& a, const HLVector& b);
    void Evaluate(HLVector& out, double t) override;
};
