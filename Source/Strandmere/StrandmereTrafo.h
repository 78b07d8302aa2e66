// The transforms behind the engine's trafo handles that are not colour transforms of their own: a
// transform whose conversion is the caller's function, and a transform over a trafo handle.
#pragma once
#include <cstdint>

#include "HLMath/HLTrafo.h"
#include "Strandmere/HLStrandmere.h"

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

// A transform that converts through a trafo handle with the engine's exports.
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
