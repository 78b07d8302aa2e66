// The spot-colour optimiser: the device values with which an output device reproduces a target
// colour with as few inks as its tolerances allow. It tries the colour with one and two inks
// (three when asked), keeps the best candidate, moves inks near the ends of their range to the
// ends and drops inks of small share while the colour stays within a relative and an absolute
// tolerance of the current solution, and finally snaps values next to the ends onto them. The
// forward (device-to-PCS) transform comes from the caller or from a profile through the
// conversion cache.
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLICCProfile;
class HLInvColorTrafoChannels;
class HLSpotColor;

// A copy of v with every channel whose bit is clear in mask at 0.
HLVector HLMaskChannels(const HLVector& v, int32_t mask);

// Answers to the class name of its base, "HLCIETrafo".
class SpotColorOptimizer : public HLColorTrafo
{
public:
    SpotColorOptimizer();
    ~SpotColorOptimizer() override;
    SpotColorOptimizer(const SpotColorOptimizer&) = delete;
    SpotColorOptimizer& operator=(const SpotColorOptimizer&) = delete;

    HLVector DoTrafo(const HLVector& in) override { return Optimize(in, HLVector()); }

    // Another transform drops the cached inverses; the black channel and the types follow it.
    void SetTrafo(HLTrafo* trafo, bool adopt);
    // The cached sampled transform of the profile and its darkest colour with its total ink.
    void SetProfile(HLICCProfile* profile, int32_t intent);
    void SetInkLimits(const HLVector& limits, double totalInk);
    // A positive tolerance opens every channel to the search; otherwise the mask restricts it.
    void SetOptions(int32_t mask, int32_t method, double tolerance, double deltaFactor, int32_t maxChannels,
                    bool keepFirstIfBetter, double minValue);
    void LoadClipOptions();

    // start may be empty (or of another type): the maximum-black inverse gives it then.
    HLVector Optimize(const HLVector& target, const HLVector& start);
    HLMatrix OptimizeMatrix(const HLMatrix& targets, const HLMatrix& starts);
    // Method -1 is the optimiser's own.
    double ColorDifference(const HLVector& a, const HLVector& b, int32_t method = -1) const;

    // The steps of the search, open for tests and callers that drive them.
    HLVector Search(const HLVector& target, const HLVector& start);
    HLVector InvertChannels(const HLVector& target, const HLVector& start, int32_t mask);
    // Tries a change from start over mask; an accepted one replaces current and resultMask.
    bool TryChannels(const HLVector& target, const HLVector& start, HLVector& current, int32_t mask,
                     int32_t& resultMask);
    bool IsAcceptable(const HLVector& target, const HLVector& oldColor, const HLVector& newColor) const;
    // The masks of every k channels of mask among channels 0 .. n - 1, in lexicographic order;
    // triples of three neighbouring chromatic channels are left out when black is allowed.
    void AddChannelSubsets(HLArray<int32_t>& list, int32_t k, int32_t mask, int32_t n) const;
    HLString FormatInfoLine(const char* prefix, const HLVector& target, const HLVector& device);

    int32_t GetChannelMask() const { return channelMask_; }
    double GetTolerance() const { return tolerance_; }
    double GetDeltaFactor() const { return deltaFactor_; }
    int32_t GetColorDifferenceMethod() const { return colorDifference_; }
    int32_t GetMaxChannels() const { return maxChannels_; }
    bool GetKeepFirstIfBetter() const { return keepFirstIfBetter_; }
    double GetMinValue() const { return minValue_; }
    int32_t GetBlackChannel() const { return blackChannel_; }
    const HLString& GetInfo() const { return info_; }
    HLTrafo* GetForwardTrafo() const { return forwardTrafo_.GetPtr(); }
    HLTrafo* GetInverseTrafo() const { return inverseTrafo_.GetPtr(); }
    const HLVector& GetInkLimits() const { return inkLimits_; }
    double GetTotalInk() const { return totalInk_; }
    double GetClipLo() const { return clipLo_; }

private:
    void BuildInverse();
    void DropInverses();
    HLTrafo* Forward(int32_t line) const;
    HLVector F(const HLVector& device) { return Forward(250)->DoTrafo(device); }
    double D(const HLVector& a, const HLVector& b) const { return ColorDifference(a, b, -1); }
    // The value's place in its channel's range, 0 .. 1.
    double Position(const HLVector& v, int32_t channel) const;
    void Trace(const char* prefix, const HLVector& target, const HLVector& device);
    void TraceText(const char* text);
    void ReduceChannels(const HLVector& target, HLVector& u, int32_t& w);

    int32_t channelMask_ = 0;
    HLObjectPtr<HLTrafo> forwardTrafo_;
    HLObjectPtr<HLTrafo> inverseTrafo_;
    HLObjectPtr<HLInvColorTrafoChannels> channelInverse_;
    HLVector inkLimits_;
    double totalInk_ = 0.0;
    double tolerance_ = 0.0;
    double deltaFactor_ = 1.0;
    int32_t colorDifference_ = 2;
    int32_t blackChannel_ = -1;
    int32_t maxChannels_ = 0;
    bool keepFirstIfBetter_ = false;
    bool saveInfo_ = false;
    HLString info_;
    double minValue_ = 0.0;
    double clipLo_ = 5;
    double clipHi_ = 95;
    double blackChannelClipLo_ = 10;
    double singleChannelClipLo_ = 50;
    double singleChannelClipHi_ = 95;
};

// Sets the optimiser up for one spot colour and optimises the target: colour-difference choice
// 0 takes the settings' method and tolerance (the colour's option, or defaultOption, widens the
// tolerance), 1 DeltaE-76 and 2 DeltaE-2000 without tolerance and from the colour's device value.
HLVector HLOptimizeSpotColor(SpotColorOptimizer* optimizer, const HLSpotColor* color, const HLVector& target,
                             int32_t differenceChoice, int32_t defaultOption, double minValue, HLTrafo* trafo,
                             const HLVector& inkLimits, double totalInk, HLICCProfile* profile);
// The same set-up with an explicit option and mask, without colour and optimisation.
void HLSetupSpotColorOptimizer(SpotColorOptimizer* optimizer, int32_t differenceChoice, int32_t option, int32_t mask,
                               double minValue, HLTrafo* trafo, const HLVector& inkLimits, double totalInk,
                               HLICCProfile* profile);
