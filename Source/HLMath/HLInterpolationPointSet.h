// Transforms defined by samples that interpolate locally: for every input a point finder picks
// the samples around it and a scattered-point interpolation through them gives the output. The
// combined set instead corrects a model transform by its residuals at the picked samples. The
// interpolation belongs to the set: every evaluation replaces its points.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLFindInterpolationPoints.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLPointInterpolation.h"
#include "HLMath/HLTrafo.h"

class HLInterpolationPointSet : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLInterpolationPointSet";

    // Both are required; with adopt the caller's references pass to the set.
    HLInterpolationPointSet(HLPointInterpolation* interpolation, HLFindInterpolationPoints* finder, bool adopt);
    HL_DECLARE_CLASS(HLInterpolationPointSet, HLTrafo)
    ~HLInterpolationPointSet() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    // The engine's scattered-point fit (general interpolation over automatically found points)
    // refills its working storage at every conversion: a worker gets a set of its own over the
    // same samples. Other interpolations and finders cannot be shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    // One sample per column, as many source as destination points.
    virtual void SetSamples(const HLMatrix& source, const HLMatrix& destination);
    virtual void SetSrcSamples(const HLMatrix& source);
    virtual void SetDstSamples(const HLMatrix& destination);
    // Room for up to count samples of srcDim and dstDim channels in the finder, the selections
    // and the interpolation, so that evaluations over such samples make no heap request.
    void Reserve(int32_t srcDim, int32_t dstDim, int32_t count);

    HLPointInterpolation* GetInterpolation() const { return interpolation_.GetPtr(); }
    HLFindInterpolationPoints* GetFinder() const { return finder_.GetPtr(); }

protected:
    // Finds the samples around the input and gives them to the interpolation.
    void PreparePoints(const HLVector& in);

    // Declared in this order so that the finder is released first.
    HLObjectPtr<HLPointInterpolation> interpolation_;
    HLObjectPtr<HLFindInterpolationPoints> finder_;
    // The selections, one matrix per size met, so that changing point counts are refilled in place.
    HLMatrixBySize selectedSrc_;
    HLMatrixBySize selectedDst_;
};

class HLCombinedInterpolationPointSet : public HLInterpolationPointSet
{
public:
    // The model's reference passes over with adopt as well; the interpolation is referenced
    // again by the embedded correction.
    HLCombinedInterpolationPointSet(HLPointInterpolation* interpolation, HLFindInterpolationPoints* finder,
                                    HLTrafo* model, bool adopt);
    HL_DECLARE_CLASS(HLCombinedInterpolationPointSet, HLInterpolationPointSet)
    ~HLCombinedInterpolationPointSet() override;

    HLVector DoTrafo(const HLVector& in) override;

    // The model whose residuals the set corrects; no reference is added.
    HLTrafo* GetModel() const { return combined_.GetSecondary(); }

protected:
    HLCombinedInterpolation combined_;
};
