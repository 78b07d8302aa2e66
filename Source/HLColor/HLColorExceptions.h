// The colour-exception transform that keeps pure colours pure in device links, and its flag set.
// The corrections themselves are not built yet: ApplyExceptions answers the colour it is given,
// IsRequired is false and flag normalisation only merges the two sets, so that device links and
// their builders can hold, configure and chain exceptions already.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class HLColorLinearization;
class HLCurveLinearization;

namespace HLExceptionFlags {
constexpr int32_t kPureBlack = 0x1;
constexpr int32_t kBlackOverprint = 0x2;
constexpr int32_t kLinearizeGray = 0x4;
constexpr int32_t kIgnoreGray = 0x8;
constexpr int32_t kFullCMY = 0x10;
constexpr int32_t kPurePrimaries = 0x20;
constexpr int32_t kFullRGB = 0x40;
constexpr int32_t kPureWhite = 0x80;
constexpr int32_t kDuplex = 0x100;
constexpr int32_t kTriplex = 0x200;
constexpr int32_t kFullBlack = 0x400;
constexpr int32_t kPurify = 0x800;
constexpr int32_t kPureSecondaries = 0x1000;
constexpr int32_t kLimitPrimaries = 0x2000;
constexpr int32_t kPreserveZeroBlack = 0x4000;
constexpr int32_t kTriplexBelowTAC = 0x8000;
constexpr int32_t kClipToEdge = 0x10000;
constexpr int32_t kPreserve100Black = 0x20000;
constexpr int32_t kFullBlackToBlack = 0x40000;
constexpr int32_t kFilterExceptions = 0x80000;
constexpr int32_t kPureC = 0x100000;
constexpr int32_t kPureM = 0x200000;
constexpr int32_t kPureY = 0x400000;
constexpr int32_t kPureMY = 0x800000;
constexpr int32_t kPureCY = 0x1000000;
constexpr int32_t kPureCM = 0x2000000;
constexpr int32_t kMaxCMY = 0x4000000;
constexpr int32_t kMaxRGB = 0x8000000;
constexpr int32_t kAutoOn = 0x10000000;
constexpr int32_t kAutoOff = 0x20000000;
constexpr int32_t kPreserveTVI = 0x40000000;
constexpr int32_t kNoLinearization = static_cast<int32_t>(0x80000000u);
}  // namespace HLExceptionFlags

class HLColorException : public HLRefTrafo
{
public:
    HLColorException(HLColorType srcType, HLColorType dstType);
    ~HLColorException() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType) const override { return dstType_; }
    // The input corrected with the reference vector (the source colour) as reference.
    HLVector DoTrafo(const HLVector& in) override;

    // Each may be null; with adopt the caller's references pass to the object.
    virtual void SetLinearizations(HLColorLinearization* source, HLColorLinearization* destination,
                                   HLCurveLinearization* grey, bool adopt);
    virtual void SetFlags(int32_t flags) { flags_ = flags; }
    virtual int32_t GetFlags() const { return flags_; }
    virtual void SetInkChannelMode(int32_t mode) { inkChannelMode_ = mode; }
    virtual int32_t GetInkChannelMode() const { return inkChannelMode_; }
    virtual void SetTolerance(double tolerance) { tolerance_ = tolerance; }
    virtual double GetTolerance() const { return tolerance_; }
    virtual void SetOptions(const HLString& options) { options_ = options; }
    virtual const HLString& GetOptions() const { return options_; }
    virtual void SetInkLimits(const HLVector& limits, double totalInk);
    // The colour the converting transform produced for the source, corrected.
    virtual HLVector ApplyExceptions(const HLVector& source, const HLVector& color);

    HLColorLinearization* GetSourceLinearization() const { return srcLinearization_.GetPtr(); }
    HLColorLinearization* GetDestinationLinearization() const { return dstLinearization_.GetPtr(); }
    HLCurveLinearization* GetGreyCurve() const { return greyCurve_.GetPtr(); }
    const HLVector& GetInkLimits() const { return inkLimits_; }
    double GetTotalInk() const { return totalInk_; }

    // Whether a link needs an exception transform for the flags, ink-channel mode and option text.
    static bool IsRequired(int32_t flags, int32_t mode, const HLString& options);

private:
    HLColorType srcType_;
    HLColorType dstType_;
    int32_t flags_ = 0;
    int32_t inkChannelMode_ = 0;
    double tolerance_ = 0.01;
    HLString options_;
    HLVector inkLimits_;
    double totalInk_ = 400;
    HLObjectPtr<HLColorLinearization> srcLinearization_;
    HLObjectPtr<HLColorLinearization> dstLinearization_;
    HLObjectPtr<HLCurveLinearization> greyCurve_;
};

// The flag set a link uses for a request, adjusted to the two colour types and the intent.
int32_t HLExceptionNormalizeFlags(int32_t current, HLColorType srcType, HLColorType dstType, int32_t intent,
                                  int32_t requested);
