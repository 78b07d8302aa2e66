// The multicolour generation: CMY or CMYK into the channels of a printer with extra process
// inks, one extra ink per hue sector. Sector s lies opposite primary s, between the other two;
// when a colour's two larger primaries span a sector that has an ink, the mode's rule moves part
// of that two-primary overprint into the ink.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLLinearization.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"

class HLColorLinearization;
class HLInkSplitTrafo;

// How much the ink's solid looks like a tint of the primary on the paper, 0..1: the tint t x primary
// whose colour through the transform lies nearest to the ink's solid is searched from t = 0.5
// (Hooke-Jeeves, distances in Lab, delta E 1976). When the ink lies nearer to that mixture than both the
// paper and the primary's solid do, the answer is 1 - its distance / the smaller of theirs, else
// 0; 0 also for channels outside the transform's inputs or equal channels. The mixture's colour
// (Lab) goes to mixture when given.
double HLInkMixSimilarity(HLTrafo* trafo, int32_t primary, int32_t ink, HLVector* mixture = nullptr);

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
    // A generation of its own (the test rule fits its curves as it meets new limits), with the
    // worker copies of its reference and its ink split.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HL_DECLARE_CLASS(HLMultiColorGeneration, HLColorTypeTrafo)
    ~HLMultiColorGeneration() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    // "Custom": the reference transform's types (PtrInvalid without one); otherwise CMY, or CMYK
    // when the device has a black channel, to the destination type.
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // The colour in the destination type (CMY gains a black of 0, further channels 0), its inks on
    // the channels the analysis found for them, through the linearisation, one sector's rule and
    // back; "Custom" runs the reference transform. The ink split, when there is one, comes last.
    HLVector DoTrafo(const HLVector& in) override;

    // With adopt the caller's reference passes to the generation.
    virtual void SetRefTrafo(HLTrafo* trafo, bool adopt);
    // A channel beyond the destination type widens it; a sector outside 0-2 raises IndexError.
    virtual void SetChannelInk(int32_t sector, int32_t ink);
    // Analyses a printer model (device to CIE): its type, linearisation and the channels of cyan,
    // magenta, yellow and black (the primaries stay on 0-2 unless all three are found), then
    // gives each sector the most chromatic extra ink that lies outside the gamut of cyan, magenta
    // and yellow and is no tint of a neighbouring primary; in "Standard", "Substitute" and "Test"
    // the automatic (negative) limits of inked sectors are then searched for the largest gamut
    // volume. "Custom" does nothing; null only resets. With ink splitting the inks that are
    // tints of cyan, magenta or yellow are split off them first and serve no sector.
    virtual void Calculate(HLTrafo* printer);
    // The rule of the mode for sector s with ink channel ink and primaries on channels c1, c2 (ArgErr for a
    // mode without a rule); each returns v unchanged when its condition fails.
    virtual HLVector& ApplyMode(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2, int32_t s);
    virtual HLVector& ApplyStandard(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                    int32_t s);
    virtual HLVector& ApplyExtreme(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                   int32_t s);
    virtual HLVector& ApplySubstitute(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                      int32_t s);
    // The rule of four tone curves, fitted on first use (the first also whenever the sector's
    // preserve limit has changed).
    virtual HLVector& ApplyTest(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2, int32_t s);
    // The gamut volume of this generation followed by the printer model.
    virtual double GamutVolume(HLTrafo* printer);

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
    // Null unless Calculate found a split.
    HLInkSplitTrafo* GetInkSplit() const { return inkSplit_.GetPtr(); }

    // The name of a mode code, null outside 0-7.
    static const char* GetModeName(int32_t code);

private:
    void FillLimits();
    // Cyan, magenta, yellow and black on channels 0-3, as before any analysis.
    void SetDefaultChannels();
    // A channel that serves as an extra ink: set and none of the three primaries' channels.
    bool IsExtraInk(int32_t ink) const;
    // The first sector whose ink the colour reaches takes it by the mode's rule, in linear values.
    void ApplySectorRule(HLVector& out);
    // The working values of a rule as fractions: the two primaries, the sector's own primary,
    // black, their smaller and larger primary, and the start limit, defaulted and raised away
    // from clean overprints.
    struct RuleFractions {
        double x1, x2, x, k, mn, mx, t;
    };
    RuleFractions ReadFractions(const HLVector& in, int32_t c1, int32_t c2, int32_t s, double startFallback) const;
    double PreserveFraction(int32_t s, double fallback) const;
    // Gives each sector its extra ink among the printer's channels beyond the primaries.
    void AssignInks(HLTrafo* printer);
    // The limit of sector s in the array searched between 20 and 50 % for the largest volume.
    void SearchLimit(HLArray<double>& limits, int32_t s, HLTrafo* printer);
    // The test rule's curve A for a preserve fraction o, and B5, C and D.
    const HLCurveLinearization& TestCurveA(int32_t s, double o);
    void FitTestCurves();

    int32_t mode_ = kStandard;
    HLColorType dstType_;
    double defaultStart_ = -1.0;
    double defaultPreserve_ = -1.0;
    int32_t blackChannel_ = -1;
    // The device channels of cyan, magenta, yellow and black (-1: the input's black is dropped).
    int32_t channels_[4] = {0, 1, 2, 3};
    HLArray<int32_t> sectorInk_;
    HLArray<double> startLimit_;
    HLArray<double> preserveLimit_;
    HLObjectPtr<HLTrafo> refTrafo_;
    HLObjectPtr<HLColorLinearization> linearization_;
    HLObjectPtr<HLInkSplitTrafo> inkSplit_;
    // The test rule's curves: A per sector with the preserve fraction it was fitted for.
    HLCurveLinearization testA_[3];
    double testAPreserve_[3] = {-1.0, -1.0, -1.0};
    HLCurveLinearization testB5_, testC_, testD_;
    bool testCurvesFitted_ = false;
};
