// The colour-exception transform that keeps pure colours pure in device-to-device transforms,
// its 32-bit flag set with the rules that say which flags make sense for a pair of colour types,
// and the purification that forces a device colour into a pure ink structure.
//
// The transform decides, per source colour, how strongly the converting transform's result is
// pulled towards the mapped source (the source carried channel by channel into the destination
// type) or towards fixed pure colours. All weights come from one linear falloff; corrections blend
// with the squared weight, and the per-channel handler merges several corrections channel by
// channel, keeping the largest change.
#pragma once
#include <cstdint>

#include "HLColor/HLInkLimitTrafo.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class HLColorLinearization;
class HLCurveLinearization;
class HLMatrix;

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

constexpr int32_t kPrimaryFamily = kPurePrimaries | kPureC | kPureM | kPureY;
constexpr int32_t kSecondaryFamily = kPureSecondaries | kPureMY | kPureCY | kPureCM;
// Flags that on their own change no colour inside the exception transform.
constexpr int32_t kPassive = kPurify | kFilterExceptions | kAutoOn | kAutoOff | kNoLinearization;
}  // namespace HLExceptionFlags

// The name of one flag; "None" for 0 and "Unknown" for anything that is not exactly one flag.
const char* HLExceptionFlagName(int32_t flag);
// The fixed help text that lists the flags with their values.
const char* HLExceptionFlagsHelp();
// The flags that make sense for the two colour types and the intent; the current flags only
// matter through FilterExceptions.
int32_t HLExceptionAllowedFlags(int32_t current, HLColorType srcType, HLColorType dstType, int32_t intent);
// The flags the given ones imply (the destination type is not used).
int32_t HLExceptionImpliedFlags(int32_t flags, HLColorType srcType, HLColorType dstType, int32_t intent);
// The allowed flags minus those the allowed part of the given flags implies already.
int32_t HLExceptionSelectableFlags(int32_t current, HLColorType srcType, HLColorType dstType, int32_t intent);
// The flag set a link uses for a request, adjusted to the two colour types and the intent;
// implied flags are added even where they are not allowed.
int32_t HLExceptionNormalizeFlags(int32_t current, HLColorType srcType, HLColorType dstType, int32_t intent,
                                  int32_t requested);

// The device colour forced into the pure ink structure the flags ask for, the main, second and
// third ink read from the source colour; RGB is worked on as CMY. Colours of fewer than three
// channels come back unchanged. Mode bit 1 orders the inks over all channels of a many-ink colour.
HLVector HLPurifyColor(const HLVector& color, const HLVector& source, int32_t flags, int32_t mode);

// One "Spot" or "Range" line of the option text: a box with a radius around it and a falloff
// width beyond.
struct HLExceptionArea
{
    HLVector low;
    HLVector high;
    double width = 0;
    double radius = 0;
    bool respectInkLimit = true;
};

class HLColorException : public HLRefTrafo
{
public:
    static constexpr const char* kSource = "HLColorExceptions";

    HLColorException(HLColorType srcType, HLColorType dstType);
    ~HLColorException() override;
    HLColorException& operator=(const HLColorException&) = delete;

    // A new object sharing the linearisations and areas: converting sets the reference vector
    // and rebuilds the work colours and the ink limit for other colour types.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    int32_t GetSrcDim() const override;
    // The destination's channel count whatever the argument.
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // With a reference vector the input is the result for that source; else the referenced
    // transform (or the identity) gives the result for the input.
    HLVector DoTrafo(const HLVector& in) override;

    // Each may be null; with adopt the caller's references pass to the object.
    virtual void SetLinearizations(HLColorLinearization* source, HLColorLinearization* destination,
                                   HLCurveLinearization* grey, bool adopt);
    virtual void SetFlags(int32_t flags)
    {
        flags_ = flags;
        sourcePart_.valid = false;
    }
    virtual int32_t GetFlags() const { return flags_; }
    virtual void SetInkChannelMode(int32_t mode)
    {
        inkChannelMode_ = mode;
        sourcePart_.valid = false;
    }
    virtual int32_t GetInkChannelMode() const { return inkChannelMode_; }
    // A fraction of a colour type's value range; set it before SetOptions, which fixes the
    // area widths with it.
    virtual void SetTolerance(double tolerance)
    {
        tolerance_ = tolerance;
        sourcePart_.valid = false;
    }
    virtual double GetTolerance() const { return tolerance_; }
    // Replaces the areas; the total-ink range changes only with a "TAC" line.
    virtual void SetOptions(const HLString& options);
    // Black's own limit is always 100; the total goes to the ink-limit member.
    virtual void SetInkLimits(const HLVector& limits, double totalInk);
    // The colour the converting transform produced for the source, corrected, in its own type.
    virtual HLVector ApplyExceptions(const HLVector& source, const HLVector& color);
    // Column by column over the smaller width; later result columns stay.
    virtual HLMatrix ApplyExceptionsMatrix(const HLMatrix& sources, const HLMatrix& results);
    // The samples that the exceptions change (or, with unchangedWanted, leave alone) when a
    // slightly distorted copy of the data passes through them.
    virtual HLArray<int32_t>& FindExceptionSamples(HLArray<int32_t>& indices, const HLMatrix& data,
                                                   bool unchangedWanted);
    // How strongly the areas and the total-ink range claim the colour, 0..1; respectInkLimit
    // tells whether the ink limit applies to corrections of it.
    virtual double GetAreaWeight(const HLVector& color, bool& respectInkLimit) const;
    // 1 at distance 0, falling linearly to 0 at the width.
    virtual double Falloff(double distance, double width) const;
    // The source carried channel by channel into the result's colour type.
    virtual HLVector MapSource(const HLVector& source, const HLVector& result);
    // The result with the contamination that the source does not justify removed.
    virtual HLVector MapSourcePurified(const HLVector& source, const HLVector& result);
    // The handlers by source type and the per-channel handler: source, working result, mapped
    // source in, corrected result out.
    virtual HLVector ProcessGray(const HLVector& s, const HLVector& f, const HLVector& g);
    virtual HLVector ProcessRGB(const HLVector& s, const HLVector& f, const HLVector& g);
    virtual HLVector ProcessInks(const HLVector& s, const HLVector& f, const HLVector& g);
    virtual HLVector ProcessFiltered(const HLVector& s, const HLVector& f, const HLVector& g);
    // Per channel the candidate that lies farther from the reference; the first on a tie.
    virtual HLVector PickLargerChange(const HLVector& reference, const HLVector& first,
                                      const HLVector& second) const;

    // Whether the transform changes any colour at all.
    bool IsActive() const;
    void SetColorTypes(HLColorType srcType, HLColorType dstType);
    // Rebuilds the work colours whose type differs from the given types.
    void MakeWorkColors(HLColorType srcType, HLColorType dstType);

    HLColorLinearization* GetSourceLinearization() const { return srcLinearization_.GetPtr(); }
    HLColorLinearization* GetDestinationLinearization() const { return dstLinearization_.GetPtr(); }
    HLCurveLinearization* GetGreyCurve() const { return greyCurve_.GetPtr(); }
    const HLInkLimitTrafo& GetInkLimit() const { return inkLimit_; }
    const HLArray<HLExceptionArea>& GetAreas() const { return areas_; }
    double GetTotalInkMin() const { return tacMin_; }
    double GetTotalInkMax() const { return tacMax_; }

    // Whether a link needs an exception transform for the flags, ink-channel mode and option text.
    static bool IsRequired(int32_t flags, int32_t mode, const HLString& options);

private:
    // What the per-channel handler takes from the source alone: the source as CMY, its black,
    // the mapped source made ready (black and ink limit), the weights of the special colours.
    struct FilteredSource
    {
        HLVector K;
        double k = 0;
        HLVector l;
        bool respect = true;
        double G = 0, B = 0, Wh = 0, R = 0, Gr = 0, Bl = 0, C = 0, M = 0, Y = 0, N = 0, O = 0, D = 0, T = 0, A = 0;
    };
    // The parts of a correction that depend on the source and the result's type and size alone,
    // for the last reference vector corrected: an inverse search corrects many candidate results
    // for the source it holds. Any change of the settings drops it.
    struct SourcePart
    {
        bool valid = false;
        bool filtered = false;
        HLVector source;
        HLColorType resultType = 0;
        int32_t resultDim = 0;
        HLVector mapped;
        FilteredSource weights;
    };

    // For the worker copy; the ink-limit member cannot be copied as it stands.
    HLColorException(const HLColorException& other);
    // The source part for the source and the result, made when it is not the last one.
    const SourcePart& SourcePartOf(const HLVector& s, const HLVector& r, bool filtered);
    void WeighFiltered(const HLVector& s, const HLVector& g, int32_t nd, FilteredSource& w);
    HLVector MergeFiltered(const HLVector& s, const HLVector& f, const FilteredSource& w);
    bool Has(int32_t mask) const { return (flags_ & mask) != 0; }
    // The weights of black, white and the full-scale primaries that the RGB and ink handlers
    // share, w accumulated; the target moves as each of them asks.
    double SpecialColorWeight(const HLVector& s, HLVector& t, double w, double w0, bool rgbSource);
    void FinishCorrection(HLVector& out, const HLVector& s, const HLVector& inks, double k, bool respect);
    // The colour through the ink-limit member.
    HLVector Limited(const HLVector& c);
    // With ClipToEdge, values near the ends of the range snapped to them, then limited when the
    // ink limit applies.
    void ClipToEdge(HLVector& out, bool respect);

    int32_t flags_ = 0;
    int32_t inkChannelMode_ = 0;
    double tolerance_ = 0.01;
    HLVector srcWhite_;
    HLVector srcBlackOnly_;
    HLVector srcFullBlack_;
    HLVector srcCyan_;
    HLVector srcMagenta_;
    HLVector srcYellow_;
    HLVector srcRed_;
    HLVector srcGreen_;
    HLVector srcBlue_;
    HLVector dstWhite_;
    HLVector dstBlackOnly_;
    HLVector dstFullBlack_;
    HLInkLimitTrafo inkLimit_;
    HLObjectPtr<HLColorLinearization> srcLinearization_;
    HLObjectPtr<HLColorLinearization> dstLinearization_;
    HLObjectPtr<HLCurveLinearization> greyCurve_;
    HLArray<HLExceptionArea> areas_;
    double tacMin_ = -1.0;
    double tacMax_ = -1.0;
    SourcePart sourcePart_;
};
