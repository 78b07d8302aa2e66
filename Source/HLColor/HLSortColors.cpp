/*
 * Reorders the columns of a colour matrix, and with them a second matrix and the sample records,
 * by sorting an index instead of the data. Sort starts from the identity index, lets ShellSort or
 * the random swaps rearrange it, and ends with Apply, which moves the columns. Until then the
 * matrices are unchanged, so each Compare that looks at colours first turns its positions into
 * columns with PatchAt. The derived classes differ in their Compare, except the random one, which
 * replaces Sort.
 */
#include "HLColor/HLSortColors.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLRandom.h"
#include "HLData/HLDataBase.h"

namespace HLSortColorsLocal {

// A NaN is neither smaller nor greater, so it counts as equal to everything.
int32_t Sign(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The first differing channel decides, walked forwards or backwards.
int32_t CompareChannels(const HLMatrix& m, int32_t a, int32_t b, bool lastFirst)
{
    const int32_t h = m.GetHeight();
    for (int32_t k = 0; k < h; ++k) {
        const int32_t c = lastFirst ? h - 1 - k : k;
        if (const int32_t s = Sign(m.GetUnchecked(c, a), m.GetUnchecked(c, b)))
            return s;
    }
    return 0;
}

// The last channel above 0.01 (0 when none) and the number of such channels.
void UsedChannels(const HLMatrix& m, int32_t p, int32_t& last, int32_t& count)
{
    // Channel 0 alone and no channel at all both give 0 here; the count tells them apart. (0, 40,
    // 0, 10) gives last 3 and count 2.
    last = 0;
    count = 0;
    for (int32_t c = 0; c < m.GetHeight(); ++c) {
        if (m.GetUnchecked(c, p) > 0.01) {
            last = c;
            ++count;
        }
    }
}

// The root is left out because the callers compare distances with each other, and squaring keeps
// their order.
double SquaredDistance(const HLMatrix& m, int32_t p, const HLVector& middle)
{
    double sum = 0;
    for (int32_t c = 0; c < m.GetHeight(); ++c) {
        const double d = m.GetUnchecked(c, p) - middle.At(c);
        sum += d * d;
    }
    return sum;
}

HLMatrix Reordered(const HLMatrix& m, const HLArray<int32_t>& index)
{
    HLMatrix out(m.GetHeight(), m.GetWidth(), m.GetColorType());
    for (int32_t j = 0; j < m.GetWidth(); ++j) {
        // The index says where a column comes from: with 2, 0, 1 the new column 0 is the old
        // column 2.
        const int32_t from = index[j];
        for (int32_t c = 0; c < m.GetHeight(); ++c)
            *out.GetUncheckedPtr(c, j) = m.Get(c, from);
    }
    return out;
}

}  // namespace HLSortColorsLocal

// The pointers are kept, and Apply writes the sorted data back through them, so the objects must
// still exist when Sort runs.
HLSortColors::HLSortColors(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records)
    : primary(primary), secondary(secondary), records(records), parameter(0)
{
}

HLSortColors::~HLSortColors() = default;

int32_t HLSortColors::GetCount() const
{
    return primary ? primary->GetWidth() : 0;
}

void HLSortColors::Swap(int32_t i, int32_t j)
{
    std::swap(index.ElementAt(i), index.ElementAt(j));
}

void HLSortColors::StartIndex()
{
    const int32_t n = GetCount();
    index.RemoveAll();
    for (int32_t k = 0; k < n; ++k)
        index.Add(k);
}

void HLSortColors::Sort(bool reverse)
{
    StartIndex();
    ShellSort(0, -1);
    // Turns the finished order round as a whole, so patches that compare equal are reversed as
    // well.
    if (reverse)
        Reverse();
    Apply();
}

void HLSortColors::Reverse()
{
    for (int32_t i = 0, j = index.GetCount() - 1; i < j; ++i, --j)
        Swap(i, j);
}

void HLSortColors::Apply()
{
    using HLSortColorsLocal::Reordered;
    if (!primary)
        return;
    const int32_t n = primary->GetWidth();
    // Checked before anything is changed: each column looks up its source in the index, so
    // StartIndex must have run for the current width.
    if (index.GetCount() < n)
        HLRaise(IndexError, nullptr, kSource, 170);
    // A secondary of another width has no column for each patch and is left alone; one that is the
    // primary itself needs no second pass.
    const bool secondaryToo = secondary && secondary != primary && secondary->GetWidth() == n;
    HLMatrix newPrimary = Reordered(*primary, index);
    HLMatrix newSecondary;
    if (secondaryToo)
        newSecondary = Reordered(*secondary, index);
    if (records) {
        // Reads from a snapshot, because the records are overwritten in place. With index 1, 0 the
        // first copy would otherwise destroy sample 0 before the second copy needs it.
        const HLDataBase before(*records);
        for (int32_t j = 0; j < n; ++j)
            HLCopySampleKeywords(&before, records, index[j], j);
    }
    *primary = std::move(newPrimary);
    if (secondaryToo)
        *secondary = std::move(newSecondary);
}

HLSortColorsByChannel::HLSortColorsByChannel(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records,
                                             int32_t channel)
    : HLSortColors(primary, secondary, records)
{
    parameter = channel;
}

HLSortColorsByChannel::HLSortColorsByChannel(HLMatrix* primary, HLMatrix* secondary, int32_t channel)
    : HLSortColorsByChannel(primary, secondary, nullptr, channel)
{
}

HLSortColorsByChannel::~HLSortColorsByChannel() = default;

int32_t HLSortColorsByChannel::Compare(int32_t i, int32_t j) const
{
    using namespace HLSortColorsLocal;
    const int32_t a = PatchAt(i), b = PatchAt(j);
    const HLMatrix& m = *primary;
    // From 0 up the parameter is a channel number; negative values choose one of the combined
    // orders below.
    if (parameter >= 0)
        return Sign(m.Get(parameter, a), m.Get(parameter, b));
    switch (parameter) {
    case -1:
        return CompareChannels(m, a, b, false);
    case -2:
        return CompareChannels(m, a, b, true);
    // Groups patches by the last channel they use, then by how many they use. (0, 80, 0, 0) comes
    // before (50, 50, 0, 0), since both end at channel 1 but the first uses one channel, and both
    // come before any patch with channel 3.
    case -3: {
        int32_t lastA, countA, lastB, countB;
        UsedChannels(m, a, lastA, countA);
        UsedChannels(m, b, lastB, countB);
        if (lastA != lastB)
            return lastA < lastB ? -1 : 1;
        if (countA != countB)
            return countA < countB ? -1 : 1;
        return CompareChannels(m, a, b, true);
    }
    default:
        // Other negative parameters make all patches equal.
        return 0;
    }
}

HLRandomizeColors::HLRandomizeColors(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records, int32_t seed)
    : HLSortColors(primary, secondary, records)
{
    parameter = seed;
}

HLRandomizeColors::HLRandomizeColors(HLMatrix* primary, HLMatrix* secondary, int32_t seed)
    : HLRandomizeColors(primary, secondary, nullptr, seed)
{
}

HLRandomizeColors::~HLRandomizeColors() = default;

// Sort below does not compare, so there is no order to report.
int32_t HLRandomizeColors::Compare(int32_t, int32_t) const
{
    return 0;
}

// The reverse flag is ignored. A seed of -1 lets the generator randomise itself; other values are
// used as the seed.
void HLRandomizeColors::Sort(bool)
{
    StartIndex();
    const int32_t n = index.GetCount();
    HLRandom random(123456789);
    if (parameter == -1)
        random.Randomize();
    else
        random.SetSeed(parameter);
    for (int32_t j = 0; j < n; ++j) {
        int32_t b = static_cast<int32_t>(random.UniformRange(0, n));
        // Keeps the position inside the index even if the draw returns its upper end n.
        b = b < 0 ? 0 : (b > n - 1 ? n - 1 : b);
        // Swapping keeps every column in the index exactly once, whatever is drawn, so no patch is
        // lost or doubled.
        Swap(j, b);
    }
    Apply();
}

HLSortColorsByPriority::HLSortColorsByPriority(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records)
    : HLSortColors(primary, secondary, records)
{
    const HLColorType type = primary ? primary->GetColorType() : 0;
    // The range is taken from the primary's type at construction, or from type 0 without a
    // primary; a later change of type is not followed.
    lowest = HLMinColorOfType(type);
    highest = HLMaxColorOfType(type);
    middle = (lowest + highest) * 0.5;
}

HLSortColorsByPriority::~HLSortColorsByPriority() = default;

int32_t HLSortColorsByPriority::Compare(int32_t i, int32_t j) const
{
    using namespace HLSortColorsLocal;
    const int32_t a = PatchAt(i), b = PatchAt(j);
    const HLMatrix& m = *primary;
    // The arguments are swapped to put the patch farthest from the middle first. In a single
    // channel of 0 to 100, the values 0 and 100 tie at 2500 and both precede 50.
    if (const int32_t s = Sign(SquaredDistance(m, b, middle), SquaredDistance(m, a, middle)))
        return s;
    double sumA = 0, sumB = 0;
    for (int32_t c = 0; c < m.GetHeight(); ++c) {
        sumA += m.GetUnchecked(c, a);
        sumB += m.GetUnchecked(c, b);
    }
    // On equal distance the smaller channel sum goes first, so 0 comes before 100.
    if (const int32_t s = Sign(sumA, sumB))
        return s;
    return CompareChannels(m, a, b, true);
}

HLSortForOptimization::HLSortForOptimization(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records)
    : HLSortColorsByPriority(primary, secondary, records)
{
}

HLSortForOptimization::~HLSortForOptimization() = default;

int32_t HLSortForOptimization::Compare(int32_t i, int32_t j) const
{
    using namespace HLSortColorsLocal;
    const int32_t a = PatchAt(i), b = PatchAt(j);
    const HLMatrix& m = *primary;
    double extremeA = 0, extremeB = 0;
    int32_t cornersA = 0, cornersB = 0;
    for (int32_t c = 0; c < m.GetHeight(); ++c) {
        const double va = m.GetUnchecked(c, a), vb = m.GetUnchecked(c, b);
        // Compares the largest deviation in one channel, not the total. With channels of 0 to 100,
        // (100, 50) reaches 50 and precedes (90, 90) with 40, although its squared distance is
        // smaller, 2500 against 3200.
        extremeA = std::max(extremeA, std::fabs(va - middle.At(c)));
        extremeB = std::max(extremeB, std::fabs(vb - middle.At(c)));
        // Counts channels exactly at an end of the range; a value just short of it does not count.
        // With equal deviation (100, 100) has two and precedes (100, 50) with one.
        cornersA += (va == lowest.At(c) || va == highest.At(c)) ? 1 : 0;
        cornersB += (vb == lowest.At(c) || vb == highest.At(c)) ? 1 : 0;
    }
    if (const int32_t s = Sign(extremeB, extremeA))
        return s;
    if (cornersA != cornersB)
        return cornersA > cornersB ? -1 : 1;
    // The last criterion; patches still equal here have no further channel comparison to separate
    // them.
    return Sign(SquaredDistance(m, b, middle), SquaredDistance(m, a, middle));
}
