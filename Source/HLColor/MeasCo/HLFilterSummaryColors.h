// The summary colours of a chart: one representative patch for each of thirteen summary classes
// (paper, the worst patch, solids, overprints, highlight and midtone tints, the near-neutral patch,
// the blacks, duplex and triplex maxima), one per class and channel mask, the patch with the
// lowest score winning. With comparison colours (a second measurement of the same patches) the
// score of most classes is minus the colour difference, so the patch that differs most wins.
#pragma once
#include <cstdint>
#include <limits>

#include "HLColor/HLColorDifference.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSortClasses.h"
#include "HLMath/HLVector.h"

enum HLSummaryColorClass : int32_t {
    kSummarySubstrate = 1,
    kSummaryMaximum = 2,
    kSummaryFullPrimary = 3,
    kSummaryFullSecondary = 4,
    kSummaryMaxPrimary = 5,
    kSummaryMaxSecondary = 6,
    kSummaryHighlight = 7,
    kSummaryMidtone = 8,
    kSummaryNearNeutral = 9,
    kSummaryCMYBlack = 10,
    kSummaryCMYKBlack = 11,
    kSummaryMaxDuplex = 12,
    kSummaryMaxTriplex = 13,
};

class HLFilterSummaryColors : public HLColorChart
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorTools";

    // One summary entry. The differences are quiet NaN until measured against comparison colours.
    struct ColorInfo
    {
        int32_t patch = 0;
        // 0: the patch does not belong to the class asked for.
        int32_t summaryClass = 0;
        // Bit i for channel i above 0.1 (modulo 32), for the solid, overprint and tint classes.
        int32_t channelMask = 0;
        // Lower is better.
        double score = 0;
        double difference = std::numeric_limits<double>::quiet_NaN();
        // The hue difference for "DeltaE-76", else the third component of the method's difference.
        double secondDifference = std::numeric_limits<double>::quiet_NaN();
        // Minus the lightness difference (chart minus comparison), CMYK charts only.
        double lightnessDifference = std::numeric_limits<double>::quiet_NaN();
        HLString name;

        // By class, then by channel mask.
        bool operator<(const ColorInfo& other) const
        {
            return summaryClass != other.summaryClass ? summaryClass < other.summaryClass
                                                      : channelMask < other.channelMask;
        }
    };

    // An empty chart without comparison colours, compared by "DeltaE-76".
    HLFilterSummaryColors();
    HLFilterSummaryColors(const HLColorChart& chart, const HLMatrix& comparison, int32_t method = kDeltaE76);
    HL_DECLARE_CLASS(HLFilterSummaryColors, HLColorChart)

    // "Substrate" ... "Max. Triplex" for 1 .. 13, "" for any other code.
    static const char* GetSummaryName(int32_t summaryClass);
    // Bit i set for channel i above 0.1 (bit i modulo 32); RGB colours count as CMY.
    static int32_t GetChannelMask(const HLVector& color);

    void SetColorDifferenceMethod(int32_t method) { differenceMethod_ = method; }
    int32_t GetColorDifferenceMethod() const { return differenceMethod_; }
    // One comparison colour per patch; an empty matrix compares nothing.
    void SetComparisonData(const HLMatrix& comparison) { comparisonData_ = comparison; }
    const HLMatrix& GetComparisonData() const { return comparisonData_; }

    // The entry of patch p for the summary class (summaryClass 0 when the patch does not belong
    // to it). A patch outside the chart or the comparison colours raises IndexError.
    ColorInfo MakeColorInfo(int32_t patch, int32_t summaryClass) const;
    // Collects the entries over the whole chart, sorted by class and channel mask; returns
    // their count.
    int32_t Filter();
    // Keeps the entry unless one of its class and channel mask has a lower or equal score.
    void Add(const ColorInfo& info);
    // The device values of the entries' patches, each sample named by its class; many-ink
    // charts pass their channel names on. Measured data stay behind.
    HLColorChart& GetChart(HLColorChart& result) const;

    const HLArray<ColorInfo>& GetEntries() const { return entries_; }
    int32_t GetEntryCount() const { return entries_.GetCount(); }
    // Outside 0 .. count - 1: "", -1, -1, an empty vector and NaN.
    HLString GetEntryName(int32_t n) const;
    int32_t GetEntryClass(int32_t n) const;
    int32_t GetEntryPatch(int32_t n) const;
    // The chart's colour of the type for the entry's patch; empty when the chart has none.
    HLVector GetEntryColor(int32_t n, HLColorType type) const;
    // Method 18 gives the second difference, 16 the lightness difference, any other the
    // difference.
    double GetEntryDifference(int32_t n, int32_t method) const;

private:
    bool HasEntry(int32_t n) const { return n >= 0 && n < entries_.GetCount(); }

    HLMatrix comparisonData_;
    HLArray<ColorInfo> entries_;
    int32_t differenceMethod_ = kDeltaE76;
};

extern template class HLSortArrayClass<HLFilterSummaryColors::ColorInfo>;
