// The multicolour generation: CMY or CMYK into the channels of a printer with extra process
// inks, one extra ink per hue sector. For now it holds its mode, limits, sector inks and the
// reference transform of the "Custom" mode; analysing a printer (Calculate) and converting raise
// UndefProc until the generation rules are in.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLArray.h"

class HLMultiColorGeneration : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLMCColorSeparation";

    enum Mode : int32_t {
        kCIEBased = 0,
        kPreserve = 1,
        kStandard = 2,
        kExtreme = 3,
        kSubstitute = 4,
        kNone = 5,
        kCustom = 6,
        kTest = 7,
    };
    // Added to the mode: the inks are split onto further channels last.
    static constexpr int32_t kInkSplitting = 0x100;

    // Mode 2 ("Standard").
    HLMultiColorGeneration();
    explicit HLMultiColorGeneration(int32_t mode);
    HL_DECLARE_CLASS(HLMultiColorGeneration, HLColorTypeTrafo)
    ~HLMultiColorGeneration() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    // "Custom": the reference transform's types (PtrInvalid without one); otherwise CMY, or CMYK
    // when the device has a black channel, to the destination type.
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // Raises UndefProc for now.
    HLVector DoTrafo(const HLVector& in) override;

    // With adopt the caller's reference passes to the generation.
    virtual void SetRefTrafo(HLTrafo* trafo, bool adopt);
    // A channel beyond the destination type widens it; a sector outside 0-2 raises IndexError.
    virtual void SetChannelInk(int32_t sector, int32_t ink);
    // Analyses a printer model; raises UndefProc for now (except in mode "Custom").
    virtual void Calculate(HLTrafo* printer);

    void Reset();
    // Refills the per-sector limits from the two defaults.
    void SetMode(int32_t mode);
    void SetStartLimit(double percent);
    void SetPreserveLimit(double percent);
    // The separation mode without the ink-splitting bit.
    int32_t GetMode() const { return mode_ & 0xFF; }
    int32_t GetModeWithFlags() const { return mode_; }
    bool IsInkSplitting() const { return (mode_ & kInkSplitting) != 0; }
    double GetStartLimit() const { return defaultStart_; }
    double GetPreserveLimit() const { return defaultPreserve_; }
    // IndexError outside the three sectors.
    double GetSectorStartLimit(int32_t sector) const { return startLimit_.GetAt(sector); }
    double GetSectorPreserveLimit(int32_t sector) const { return preserveLimit_.GetAt(sector); }
    int32_t GetSectorInk(int32_t sector) const { return sectorInk_.GetAt(sector); }
    int32_t GetBlackChannel() const { return blackChannel_; }
    HLTrafo* GetRefTrafo() const { return refTrafo_.GetPtr(); }

    // The name of a mode code, null outside 0-7.
    static const char* GetModeName(int32_t code);

private:
    void FillLimits();

    int32_t mode_ = kStandard;
    HLColorType dstType_;
    double defaultStart_ = -1.0;
    double defaultPreserve_ = -1.0;
    int32_t blackChannel_ = -1;
    HLArray<int32_t> sectorInk_;
    HLArray<double> startLimit_;
    HLArray<double> preserveLimit_;
    HLObjectPtr<HLTrafo> refTrafo_;
};
