// Ink-limit transforms: bring a device colour within the printing condition's limits (black by
// chromatic load, total coverage, hard per-channel limits), by clipping or by mapping the whole
// device cube multilinearly onto the limited corners. Both report the class name "HLCIETrafo".
#pragma once

#include <vector>

#include "HLColor/HLColorTrafo.h"

class HLInkLimitTrafo : public HLColorTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLInkLimitTrafo";

    // Flag bits.
    static constexpr int32_t kKeepGreyBalance = 1;
    static constexpr int32_t kSoftDarkness = 2;
    static constexpr int32_t kLargerDarkness = 4;

    // A non-empty limits vector becomes the ink maximum; the transform starts unprepared.
    explicit HLInkLimitTrafo(double total = 400, const HLVector& limits = HLVector());
    ~HLInkLimitTrafo() override;

    // Non-ink colours pass unchanged; RGB is limited as CMY and returned as RGB; a colour of
    // another ink type than the prepared one prepares the transform again.
    HLVector DoTrafo(const HLVector& in) override;

    virtual HLVector Apply(const HLVector& c);
    virtual void Prepare(HLColorType type);
    virtual HLVector LimitTotal(const HLVector& c);
    virtual HLVector ClipChannels(const HLVector& c);
    virtual HLVector LimitBlack(const HLVector& c);

    // 0 or less gives 200, up to 100 gives 100.
    void SetInkTotal(double total);
    double GetInkTotal() const { return total_; }
    // The ink values of the darkest allowed colour; RGB is taken as CMY.
    void SetLimits(const HLVector& inkMax);
    void SetChannelLimits(const HLVector& limits);
    void SetChannelLimit(double limit);
    HLVector GetLimits() const { return inkMax_; }
    HLVector GetChannelLimits() const { return channelLimits_; }
    void SetFlags(int32_t flags);
    int32_t GetFlags() const { return flags_; }
    bool IsLimiting() const { return active_; }
    // The ink type the transform is prepared for (0 before the first).
    HLColorType GetPreparedType() const { return PreparedType(); }
    // The limits, flags and prepared type of another ink limit taken over: its colour base cannot
    // be copied, so copies are made through this.
    void TakeLimitsOf(const HLInkLimitTrafo& other);

    // A new object: converting prepares the transform again for another ink type.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

protected:
    // The shared part of preparing: both vectors lengthened and typed, the ink maximum limited.
    void PrepareVectors(HLColorType type);
    void MarkUnprepared() { channelLimits_.SetColorType(0); }
    HLColorType PreparedType() const { return channelLimits_.GetColorType(); }

    HLVector channelLimits_;
    HLVector inkMax_;
    double total_ = 400;
    bool active_ = false;
    int32_t flags_ = kKeepGreyBalance;
};

// Maps the device cube onto the ink-limited corners, so that ramps towards the limit stay
// smooth; types of more than 16 channels raise DimMismatch.
class HLScaledInkLimitTrafo : public HLInkLimitTrafo
{
public:
    static constexpr int32_t kMaxChannels = 16;

    explicit HLScaledInkLimitTrafo(double total = 400);
    ~HLScaledInkLimitTrafo() override;

    HLVector Apply(const HLVector& c) override;
    void Prepare(HLColorType type) override;
    virtual void BuildCorners(HLColorType type);
    // A new object sharing the corners and owning its weights.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    const HLMatrix& GetCorners() const { return corners_; }

private:
    HLMatrix corners_;
    // Corner weights of the current colour, kept so that a colour costs no allocation.
    std::vector<double> weights_;
};

// The colour with its total brought down to the limit: black kept, the other channels scaled;
// with keepGreyBalance the grey component keeps its hue while it shrinks. Black above the limit
// is brought down to it, the other channels to 0.
HLVector HLScaleToInkTotal(const HLVector& color, double limit, bool keepGreyBalance);
// An ink vector whose sum exceeds the total with its first three values scaled so that the sum
// equals the total; the other values stay, and a scale below 0 (they alone exceed the total)
// empties the first three. Vectors within the total come back unchanged.
HLVector HLScaleInkVectorToTotal(const HLVector& vector, double total);
