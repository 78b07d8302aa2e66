// The transforms behind the engine's trafo handles that are not colour transforms of their own: a
// transform whose conversion is the caller's function, and a transform over a trafo handle.
#pragma once
#include <cstdint>

#include "HLMath/HLTrafo.h"
#include "Strandmere/HLStrandmere.h"

// The transform of a trafo handle; null for a null handle or a holder without object.
HLTrafo* HLHandleTrafo(HLTrafoRef handle);
// One colour through the handle's transform: the source dimension's values read, the destination
// dimension's written. TrafoErr for a handle without transform, DimMismatch (nothing written) when
// the result has another dimension than the transform's destination.
void HLConvertThroughHandle(HLTrafoRef handle, const double* input, double* output);

// A conversion done by the caller's function. It answers to the class name of HLTrafo.
class HLCallbackTrafo : public HLTrafo
{
public:
    // The values pass through two arrays of this many doubles.
    static constexpr int32_t kMaxChannels = 16;

    // Raises ArgErr for a dimension outside 0 .. kMaxChannels.
    HLCallbackTrafo(int32_t srcDim, int32_t dstDim, HLColorType srcType, HLColorType dstType,
                    HLCustomTrafoProc callback, void* user);
    ~HLCallbackTrafo() override;

    int32_t GetSrcDim() const override { return srcDim_; }
    int32_t GetDstDim(int32_t) const override { return dstDim_; }
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType) const override { return dstType_; }
    // ArgErr for an input of another dimension than srcDim; the callback's non-zero answer is
    // raised as the code of an HLError.
    HLVector DoTrafo(const HLVector& in) override;

private:
    int32_t srcDim_;
    int32_t dstDim_;
    HLColorType srcType_;
    HLColorType dstType_;
    HLCustomTrafoProc callback_;
    void* user_;
};

// A transform that converts through a trafo handle, as a client of the exports would.
class HLTrafoRefTrafo : public HLTrafo
{
public:
    // With ownsHandle the handle is freed with the transform.
    HLTrafoRefTrafo(HLTrafoRef handle, bool ownsHandle);
    HLTrafoRefTrafo(const HLTrafoRefTrafo&) = delete;
    HLTrafoRefTrafo& operator=(const HLTrafoRefTrafo&) = delete;
    ~HLTrafoRefTrafo() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // A non-zero answer of HLDoTrafo is raised as the code of an HLError.
    HLVector DoTrafo(const HLVector& in) override;

private:
    HLTrafoRef handle_;
    bool ownsHandle_;
};
