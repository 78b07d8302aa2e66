// Transforms on normalised channel values (0 ... 1) for the pixel maps' channel editing: one
// operation with a value on a single channel, and the blend of a base channel with a blend
// channel by one of 23 modes. Each result is mixed with the unchanged base value by an opacity.
// The pixel maps never run them per pixel: they build a device link over the unit range and
// apply that table to the image.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLMath/HLTrafo.h"

class HLLinkGenericTrafo;

// What both channel transforms hold: the operation, its value and the opacity that mixes the
// result with the base value (0 keeps the base, 1 takes the result alone). It reports the class
// name of its base.
class HLChannelOperationTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLChannelBlendTrafo";

    HLChannelOperationTrafo(double opacity, int32_t mode, double value);
    ~HLChannelOperationTrafo() override;

    int32_t GetDstDim(int32_t) const override { return 1; }
    HLColorType GetDstType(HLColorType) const override;

    // This argument order, unlike the constructor's.
    virtual void SetOperation(int32_t mode, double opacity, double value);

protected:
    double opacity_;
    double value_;
    int32_t mode_;
};

// One channel in, one out: 0 keeps x, 1 multiplies by the value, 2 adds it, 3 raises x to it.
class HLApplyChannelTrafo : public HLChannelOperationTrafo
{
public:
    HLApplyChannelTrafo(double opacity, int32_t mode, double value);
    ~HLApplyChannelTrafo() override;

    int32_t GetSrcDim() const override { return 1; }
    HLColorType GetSrcType() const override;
    // An unknown mode raises ArgErr, unless the opacity is 0; nothing is clamped.
    HLVector DoTrafo(const HLVector& in) override;

    // The transform becomes the link's input curves, on a 2-point grid over 0 ... 1.
    virtual void BuildLink(HLLinkGenericTrafo* link);

    // The operation on one value; the per-value core of DoTrafo.
    double Apply(double x) const;
};

// Base x and blend y in, one channel out, by the modes HLBlendModeName names; the value is the
// threshold of "Unsharpen". Only the modes 7-10 limit their result to 0 ... 1.
class HLMergeChannelTrafo : public HLChannelOperationTrafo
{
public:
    static constexpr int32_t kModeCount = 23;
    static constexpr int32_t kLinkGridPoints = 65;

    HLMergeChannelTrafo(double opacity, int32_t mode, double value);
    ~HLMergeChannelTrafo() override;

    int32_t GetSrcDim() const override { return 2; }
    HLColorType GetSrcType() const override;
    HLVector DoTrafo(const HLVector& in) override;

    // The transform becomes the link's table, sampled on a 65 x 65 grid over the unit square.
    virtual void BuildLink(HLLinkGenericTrafo* link);

    double Blend(double x, double y) const;
};

// "Unknown" for 17, 18 and any code outside 0-22.
HLString HLBlendModeName(int32_t mode);
// The first mode whose name equals the text exactly (so "Unknown" gives 17); -1 when none does.
int32_t HLBlendModeFromName(const HLString& name);
