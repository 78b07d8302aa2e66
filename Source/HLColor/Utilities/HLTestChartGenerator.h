// The device values of a printer test chart: a grid over the inks, tone ramps per ink with finer
// steps in the highlights and shadows, a grey ramp with three slightly off-grey ramps around it,
// and for n-colour types each extra ink combined with the base inks inside its hue sector.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLTestChartGenerator
{
public:
    static constexpr const char* kSource = "Source/HLColor/Utilities/HLTestChartGenerator";

    HLTestChartGenerator();
    // Existing patches and their measurements tell the generator each extra ink's hue sector.
    HLTestChartGenerator(const HLMatrix& device, const HLMatrix& measured);
    ~HLTestChartGenerator();

    void SetData(const HLMatrix& device, const HLMatrix& measured);
    // Percent of total ink; 0 or less switches the limit off.
    void SetInkLimit(double limit) { inkLimit = limit; }
    // The first non-zero grid level (0: evenly spaced levels).
    void SetHighlightStep(double step) { highlightStep = step; }
    // The grid generator's random displacement (0: none).
    void SetJitter(double jitter) { this->jitter = jitter; }
    double GetInkLimit() const { return inkLimit; }

    // Count levels 0..100; a highlight step below 100 / count becomes the first non-zero level.
    HLVector GetLevels(int32_t count, double highlightStep) const;
    // The hue sector of channel's solid among the first three measured primaries: 0 opposite
    // channel 0, 1 opposite channel 1, 2 opposite channel 2; -1 without a patch within a device
    // distance of 20 of the solid or without such a channel.
    int32_t GetInkSector(int32_t channel) const;

    // Grids over three base inks and an additional ink in the fourth channel ('4CLR'); only
    // patches that use the additional ink remain.
    HLMatrix MakeFourInkGrid(int32_t count) const;
    // The same with a stepped fourth ink and the additional ink in the fifth channel ('5CLR'),
    // within 400 % total.
    HLMatrix MakeFiveInkGrid(int32_t count) const;
    // The grids without patches where the first ink (opposite the additional ink's hue) is more
    // than a grey component.
    HLMatrix MakeSectorFourInkGrid(int32_t count) const;
    HLMatrix MakeSectorFiveInkGrid(int32_t count) const;

    // Counts: grid steps, grey-ramp steps, channel-ramp steps, near-grey-ramp steps, highlight and
    // shadow refinement steps. A counts array too short for the parts it switches on raises
    // IndexError.
    HLMatrix MakeBaseLayout(HLColorType type, const HLArray<int32_t>& counts) const;
    // The extra ink of the channel with the base inks: within its sector when the sector is 0..2,
    // with the black channel when it is not -1.
    HLMatrix MakeExtraInkLayout(HLColorType type, int32_t steps, int32_t channel, int32_t sector,
                                int32_t blackChannel) const;
    // Every pair of extra inks (channels from 3 on, the skipped one left out) over steps levels.
    HLMatrix MakeExtraInkPairs(HLColorType type, int32_t steps, int32_t skipped) const;

    // Patch counts above this raise ArgErr before anything is built.
    static constexpr int32_t kMaxPatchCount = 100000;

    // The whole chart: the layout for the channel count within the ink limit, without
    // duplicates, cut to maxCount (raised to minCount when below it), filled with spread random
    // colours up to minCount and quantised to 256 levels per channel.
    HLMatrix Generate(HLColorType type, int32_t minCount, int32_t maxCount);
    // The grid-and-ramp layout for up to three channels, reduced step by step until it has at
    // most maxCount patches; where it cannot shrink further it is ordered by priority and cut.
    // Fewer than six counts raise IndexError.
    HLMatrix FitChartParams(HLColorType type, int32_t maxCount, const HLArray<int32_t>& counts) const;
    // The CMY grid size of each black layer of a CMYK grid of at most budget patches (empty for
    // a budget of 15 or less).
    static HLArray<int32_t> PlanBlackLayers(int32_t budget);
    // Black-layered CMY grids with grey axis and ramps, within maxCount where the plan allows.
    HLMatrix GenerateCMYK(HLColorType type, int32_t maxCount) const;
    // Types of more than three channels that are not plain CMYK: the extra inks within their
    // sectors and in pairs, in front of a CMYK part of the remaining budget.
    HLMatrix GenerateMultiInk(HLColorType type, int32_t maxCount) const;
    // Ramps and grey axis only, no ink limit, filled with paper up to minCount, quantised.
    HLMatrix GenerateRamps(HLColorType type, int32_t minCount, int32_t maxCount) const;

private:
    HLMatrix device;
    HLMatrix measured;
    double inkLimit;
    double highlightStep;
    double jitter;
};

// Steps per channel of a grid of about the patch count over the channels.
int32_t HLStepsPerChannel(int32_t channels, int32_t patchCount);
