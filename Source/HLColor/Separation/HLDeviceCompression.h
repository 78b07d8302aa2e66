// Device and colour values reshaped around the edges of their range: a compression towards the
// middle of the range (or a desaturation) that an amount of the opposite sign undoes, a linear
// squeeze of every channel into a sub-range, and the extension of a transform that is only
// meaningful inside the device range to values beyond it.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLVector.h"

// The colour converted to the destination type, then pulled towards the middle of the range by
// the amount (mode 0), towards the middle with the extreme channel kept (mode 1) or towards the
// mean of its first three channels (mode 2). In mode 0 the amounts a and -a / (1 - 2a) undo
// each other.
class HLColorCompressionTrafo : public HLColorTrafo
{
public:
    // Converting only reads the amount and the mode: shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLColorCompressionTrafo(HLColorType srcType, HLColorType dstType);
    ~HLColorCompressionTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

    // Channel info 1 (separable) becomes 1 for a non-negative amount in mode 0, else 0.
    void SetCompression(double amount, int32_t mode);
    double GetAmount() const { return amount_; }
    int32_t GetMode() const { return mode_; }

private:
    double amount_ = 0;
    int32_t mode_ = 0;
};

// Every channel mapped linearly from the type's nominal range into low..high of it (fractions
// per channel).
class HLChannelCompressionTrafo : public HLColorTrafo
{
public:
    HLChannelCompressionTrafo(HLColorType srcType, HLColorType dstType);
    ~HLChannelCompressionTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

    // Channel info 1 becomes 1 when the fractions stay within 0..1, else 0.
    void SetRange(const HLVector& low, const HLVector& high);

private:
    HLVector min_;
    HLVector max_;
    HLVector low_;
    HLVector high_;
};

// How HLExtrapolationTrafo extends its inner transform f beyond the range (w is the input limited
// to its type's range, m the middle value: 128 for RGB, else 50).
namespace HLExtrapolationMode {
constexpr int32_t kPointReflection = 0;  // 2 f(w) - f(2w - x)
constexpr int32_t kClip = 1;             // f(w)
constexpr int32_t kChannelReflection = 2;
constexpr int32_t kCMYExcessToBlack = 3;
constexpr int32_t kChannelSlope = 4;
constexpr int32_t kRadial = 5;
}  // namespace HLExtrapolationMode

// A transform extended to device values outside its range; its types are those of the inner
// transform.
class HLExtrapolationTrafo : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/DeviceCompression";

    HLExtrapolationTrafo();
    ~HLExtrapolationTrafo() override;

    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // No inner transform raises ArgErr, a mode outside 0-5 UndefProc; mode 3 needs a 'CMY '
    // input and an inner result of four or more channels (WrongDataType).
    HLVector DoTrafo(const HLVector& in) override;

    // With adopt the caller's reference passes to the transform.
    virtual void SetTrafo(HLTrafo* inner, bool adopt);
    virtual void SetMode(int32_t mode);

    HLTrafo* GetTrafo() const { return inner_.GetPtr(); }
    int32_t GetMode() const { return mode_; }

private:
    HLVector CMYExcessToBlack(const HLVector& x, const HLVector& w);

    int32_t mode_ = 0;
    HLObjectPtr<HLTrafo> inner_;
};
