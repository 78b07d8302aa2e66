// The multicolour generation: CMY or CMYK into the channels of a printer with extra process
// inks, one extra ink per hue sector. Sector s lies opposite primary s, between the other two;
// when a colour's two larger primaries span a sector that has an ink, the mode's rule moves part
// of that two-primary overprint into the ink.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLArray.h"

class HLColorLinearization;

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
    // The colour in the destination type (CMY gains a black of 0, further channels 0), through
    // the linearisation, one sector's rule and back; "Custom" runs the reference transform.
    HLVector DoTrafo(const HLVector& in) override;

    // With adopt the caller's reference passes to the generation.
    virtual void SetRefTrafo(HLTrafo* trafo, bool adopt);
    // A channel beyond the destination type widens it; a sector outside 0-2 raises IndexError.
    virtual void SetChannelInk(int32_t sector, int32_t ink);
    // Analyses a printer model: its type, linearisation and black channel. Extra inks beyond
    // CMYK are not assigned yet (UndefProc for a printer that has them); "Custom" does nothing.
    virtual void Calculate(HLTrafo* printer);
    // The rule of the mode for sector s with ink channel ink and primaries c1, c2 (ArgErr for a
    // mode without a rule); each returns v unchanged when its condition fails.
    virtual HLVector& ApplyMode(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2, int32_t s);
    virtual HLVector& ApplyStandard(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                    int32_t s);
    virtual HLVector& ApplyExtreme(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                   int32_t s);
    virtual HLVector& ApplySubstitute(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                      int32_t s);
    // Needs the fitted tone curves of the test rule; UndefProc until they are in.
    virtual HLVector& ApplyTest(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2, int32_t s);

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
    // The sector's start limit as a fraction, defaulted and raised away from clean overprints.
    double StartFraction(int32_t s, double fallback, double x1, double x2, double x) const;

    int32_t mode_ = kStandard;
    HLColorType dstType_;
    double defaultStart_ = -1.0;
    double defaultPreserve_ = -1.0;
    int32_t blackChannel_ = -1;
    HLArray<int32_t> sectorInk_;
    HLArray<double> startLimit_;
    HLArray<double> preserveLimit_;
    HLObjectPtr<HLTrafo> refTrafo_;
    HLObjectPtr<HLColorLinearization> linearization_;
};
