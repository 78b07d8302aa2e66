/*
 * Picks representative patches by testing every patch of the chart against every summary class.
 * Filter drives the work: MakeColorInfo decides whether a patch belongs to a class and scores it,
 * Add keeps the best candidate for each pair of class and channel mask, and a sort puts the result
 * in order. GetChart and the entry getters read only what Filter or Add has stored, so a change of
 * the comparison colours or the difference method shows after the next Filter.
 */
#include "HLColor/MeasCo/HLFilterSummaryColors.h"

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLPatchClasses.h"
#include "HLCore/HLError.h"

// Pairs with the extern template declaration in the header, so that the sort is instantiated here
// alone.
template class HLSortArrayClass<HLFilterSummaryColors::ColorInfo>;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct SummaryRule
{
    const char* name;
    // Every bit must be set.
    int32_t required;
    // Scored by minus the colour difference; without comparison colours the class needs them.
    bool byDifference;
    bool needsComparison;
};

// Indexed by class code; entry 0 stands for no class.
constexpr SummaryRule kRules[] = {
    {"", 0, false, false},
    {"Substrate", kPatchWhite, true, false},
    {"Maximum", 0, true, true},
    {"Full Primary", kPatchFullPrimary, true, false},
    {"Full (CMY) Secondary", kPatchCMYonly | kPatchVertice | kPatchSecondary, true, false},
    {"Max. Primary", kPatchPrimary, true, true},
    {"Max. (CMY) Secondary", kPatchCMYonly | kPatchSecondary, true, true},
    {"Highlight", kPatchPrimary, false, false},
    {"Midtone", kPatchPrimary, false, false},
    {"Near Neutral", kPatchCMYonly, false, false},
    {"CMY Black", kPatchCMYonly | kPatchVertice, true, false},
    {"CMYK Black", kPatchCMYKonly | kPatchVertice, true, false},
    {"Max. Duplex", kPatchDuplex, true, true},
    {"Max. Triplex", kPatchTriplex, true, true},
};
// Entry 0 is not counted: 14 rows make 13 classes. The rows must stay in the order of
// HLSummaryColorClass, whose values index them.
constexpr int32_t kClassCount = static_cast<int32_t>(sizeof(kRules) / sizeof(kRules[0])) - 1;

// Device colours are classified as CMY when they are RGB.
HLVector AsInks(const HLVector& color)
{
    return color.GetColorType() == HLColorTypes::kRGB ? HLColorConvert(HLColorTypes::kCMY, color) : color;
}

// The distance from the near-neutral aim: equal thirds for RGB charts, 50/40/40 otherwise.
double NeutralOffset(const HLVector& inks, bool rgbChart)
{
    // Inks of 50, 40, 40 score 0 on an ink chart but about 14.1 on an RGB one. The caller must
    // make sure of three channels.
    const double aim = rgbChart ? 50 : 40;
    const double c = inks.At(0) - 50, m = inks.At(1) - aim, y = inks.At(2) - aim;
    return std::sqrt(c * c + m * m + y * y);
}

// The difference vector's component, NaN when the method gives fewer.
double Component(const HLVector& difference, int32_t index)
{
    return index < difference.GetDim() ? difference.At(index) : kNaN;
}

}  // namespace

HLFilterSummaryColors::HLFilterSummaryColors() = default;

HLFilterSummaryColors::HLFilterSummaryColors(const HLColorChart& chart, const HLMatrix& comparison, int32_t method)
    : HLColorChart(chart), comparisonData_(comparison), differenceMethod_(method)
{
}

const char* HLFilterSummaryColors::GetSummaryName(int32_t summaryClass)
{
    return summaryClass >= 1 && summaryClass <= kClassCount ? kRules[summaryClass].name : "";
}

int32_t HLFilterSummaryColors::GetChannelMask(const HLVector& color)
{
    const HLVector inks = AsInks(color);
    // Unsigned, so that setting bit 31 is well defined. CMYK inks 100, 0, 100, 0 set bits 0 and 2,
    // a mask of 5.
    uint32_t mask = 0;
    for (int32_t i = 0; i < inks.GetDim(); ++i)
        if (inks.At(i) > 0.1)
            mask |= uint32_t(1) << (i % 32);
    return static_cast<int32_t>(mask);
}

// Each early return hands back an entry whose class is still 0, which Add drops. The class is
// tested before the patch, so an unknown class returns such an entry even for a patch outside the
// chart.
HLFilterSummaryColors::ColorInfo HLFilterSummaryColors::MakeColorInfo(int32_t patch, int32_t summaryClass) const
{
    ColorInfo info;
    if (summaryClass < 1 || summaryClass > kClassCount)
        return info;
    const HLMatrix device = GetData(HLColorTypes::kDeviceClass);
    if (patch < 0 || patch >= device.GetWidth())
        HLRaise(IndexError, "no such patch in the chart", kSource, 2410);
    const bool rgbChart = device.GetColorType() == HLColorTypes::kRGB;
    const HLVector inks = AsInks(device.GetCol(patch));
    const int32_t flags = HLGetPatchClasses(inks, 1e-8);
    const SummaryRule& rule = kRules[summaryClass];
    // A rule that requires 0, as for "Maximum", lets every patch through.
    if ((flags & rule.required) != rule.required)
        return info;
    const bool compared = comparisonData_.GetWidth() > 0;
    const double largest = inks.GetDim() > 0 ? inks.Max() : 0;
    double sum = 0;
    for (int32_t i = 0; i < inks.GetDim(); ++i)
        sum += inks.At(i);

    double score = 0;
    switch (summaryClass) {
    case kSummaryHighlight:
        // Judged by the strongest ink alone: a largest ink of 3 scores 1 and beats one of 10,
        // which scores 8.
        if (largest < 0.9 || largest > 10.1)
            return info;
        score = std::fabs(largest - 2);
        break;
    case kSummaryMidtone:
        if (largest < 29.9 || largest > 70.1)
            return info;
        score = std::fabs(largest - 50);
        break;
    case kSummaryNearNeutral:
        // NeutralOffset reads channels 0 to 2, so this test has to come first.
        if (inks.GetDim() < 3)
            return info;
        score = NeutralOffset(inks, rgbChart);
        if (score > 25.1)
            return info;
        break;
    case kSummaryCMYBlack:
    case kSummaryCMYKBlack:
        // Three full inks sum to 300 and pass for CMY, while two full inks reach only 200 and are
        // refused.
        if (sum < (summaryClass == kSummaryCMYBlack ? 299.9 : 399.9))
            return info;
        break;
    default:
        break;
    }
    if (rule.needsComparison && !compared)
        return info;

    info.patch = patch;
    info.summaryClass = summaryClass;
    info.name = rule.name;
    // The mask keeps solid cyan (1) and solid magenta (2) as separate entries. The other classes
    // stay at mask 0 and so get one entry for the whole chart.
    if (summaryClass == kSummaryFullPrimary || summaryClass == kSummaryFullSecondary ||
        summaryClass == kSummaryHighlight || summaryClass == kSummaryMidtone)
        info.channelMask = GetChannelMask(inks);
    // Without comparison colours the differences stay NaN, and classes with no aim of their own,
    // such as the solids, score 0.
    if (!compared) {
        info.score = score;
        return info;
    }

    const HLVector measured = GetData(HLColorTypes::kCIEClass).GetCol(patch);
    const HLVector comparison = comparisonData_.GetCol(patch);
    const HLColorDifference difference(differenceMethod_);
    info.difference = difference.Distance(measured, comparison);
    HLVector components;
    if (differenceMethod_ == kDeltaE76)
        info.secondDifference = HLColorDifference(kDeltaH).Distance(measured, comparison);
    else
        info.secondDifference = Component(difference.Difference(components, measured, comparison), 2);
    if (device.GetColorType() == HLColorTypes::kCMYK)
        info.lightnessDifference = -Component(HLColorDifference(kDeltaL).Difference(components, measured, comparison), 0);
    // Negated because the lowest score wins: a difference of 6 scores -6 and beats one of 2.
    // Highlight, midtone and near neutral keep their distance from the aim.
    info.score = rule.byDifference ? -info.difference : score;
    return info;
}

int32_t HLFilterSummaryColors::Filter()
{
    entries_.RemoveAll();
    const int32_t n = GetData(HLColorTypes::kDeviceClass).GetWidth();
    for (int32_t i = 0; i < n; ++i)
        for (int32_t c = 1; c <= kClassCount; ++c)
            Add(MakeColorInfo(i, c));
    // Add appends entries as it meets them, so they are ordered only here. No two share class and
    // mask, which leaves no ties to order.
    HLSortArrayClass<ColorInfo>(&entries_).ShellSort(0, -1);
    return entries_.GetCount();
}

void HLFilterSummaryColors::Add(const ColorInfo& info)
{
    if (info.summaryClass < 1)
        return;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const ColorInfo& entry = entries_.GetAt(i);
        if (entry.summaryClass == info.summaryClass && entry.channelMask == info.channelMask) {
            // Strictly greater, so on equal scores the entry added first stays; under Filter that
            // is the patch with the lower index.
            if (entry.score > info.score)
                entries_.ElementAt(i) = info;
            return;
        }
    }
    entries_.Add(info);
}

HLColorChart& HLFilterSummaryColors::GetChart(HLColorChart& result) const
{
    // The result must be a chart other than this one, since it is cleared before the device values
    // are read.
    result.Clear();
    const HLMatrix device = GetData(HLColorTypes::kDeviceClass);
    HLMatrix picked(device.GetHeight(), entries_.GetCount(), device.GetColorType());
    int32_t k = 0;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const ColorInfo& entry = entries_.GetAt(i);
        // MakeColorInfo never yields a negative patch, but Add is public and checks only the
        // class. k counts the columns really filled, and the matrix is cut to it below.
        if (entry.patch < 0)
            continue;
        picked.SetCol(k, device.GetCol(entry.patch));
        result.SetSampleValue(kSampleName, k, entry.name);
        ++k;
    }
    result.AddData(picked.GetSubMatrix(0, 0, picked.GetHeight(), k));
    if (HLIsMultiColorType(device.GetColorType())) {
        const HLArray<HLString> names = GetChannelNames();
        const HLArray<HLVector> colors = GetChannelColors(0);
        for (int32_t i = 0; i < names.GetCount(); ++i)
            result.SetChannelInfo(i, names.GetAt(i), i < colors.GetCount() ? colors.GetAt(i) : HLVector(),
                                  device.GetColorType(), 2);
    }
    return result;
}

HLString HLFilterSummaryColors::GetEntryName(int32_t n) const
{
    return HasEntry(n) ? entries_.GetAt(n).name : HLString();
}

int32_t HLFilterSummaryColors::GetEntryClass(int32_t n) const
{
    return HasEntry(n) ? entries_.GetAt(n).summaryClass : -1;
}

int32_t HLFilterSummaryColors::GetEntryPatch(int32_t n) const
{
    return HasEntry(n) ? entries_.GetAt(n).patch : -1;
}

HLVector HLFilterSummaryColors::GetEntryColor(int32_t n, HLColorType type) const
{
    if (!HasEntry(n))
        return HLVector();
    const HLMatrix data = GetData(type);
    const int32_t patch = entries_.GetAt(n).patch;
    // A chart without data of this type has width 0 and ends in the empty vector too.
    return patch >= 0 && patch < data.GetWidth() ? data.GetCol(patch) : HLVector();
}

double HLFilterSummaryColors::GetEntryDifference(int32_t n, int32_t method) const
{
    if (!HasEntry(n))
        return kNaN;
    // The method only selects among stored values and computes nothing: apart from the two special
    // codes, any method returns the difference measured when the entry was made.
    const ColorInfo& entry = entries_.GetAt(n);
    return method == kDeltaH ? entry.secondDifference
                             : (method == kDeltaL ? entry.lightnessDifference : entry.difference);
}
