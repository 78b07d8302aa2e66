/*
 * Builds colour charts as matrices with one row per channel and one column per patch.
 * HLGetPredefinedColorChart turns a chart code into a hand-laid patch list, a parsed CGATS text or
 * a call to one of the general generators, which can also be used directly. Regular grids are
 * walked with GridDigits, and ChannelValue or a level list turns the digits into channel values.
 * Random charts pass seeds down from HLGenerateRandomChart through HLRandomSpreadColor to
 * HLRandomColor, each starting a generator of its own, so no state survives a call. Patch order is
 * part of the result, as chart layouts depend on it.
 */
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLCore/HLRandom.h"

namespace HLPredefinedColorChartsLocal {

using HLPredefinedCharts::kSource;
// Every random generator here starts from this state, so a chart is the same on every request.
constexpr int32_t kRandomState = 123456789;

// The digits of consecutive grid indices, most significant first, one base per channel,
// counted up in place so that walking a grid costs no division and no allocation per point.
class GridDigits
{
public:
    // Starts at the first grid point, all digits 0, with the same base in every channel.
    GridDigits(int32_t n, int32_t base) : digits_(static_cast<size_t>(n), 0), bases_(static_cast<size_t>(n), base) {}
    // Takes one base per channel from the list, so the axes of the grid may have different
    // lengths.
    explicit GridDigits(const HLArray<int32_t>& bases)
        : digits_(static_cast<size_t>(bases.GetCount()), 0), bases_(static_cast<size_t>(bases.GetCount()))
    {
        for (int32_t i = 0; i < bases.GetCount(); ++i)
            bases_[static_cast<size_t>(i)] = bases.GetAt(i);
    }
    // The index is not checked; it must lie below the number of channels.
    int32_t operator[](int32_t i) const { return digits_[static_cast<size_t>(i)]; }
    // The digit's share of its range, 0 .. 1 (0 for a channel of one step).
    double Unit(int32_t i) const
    {
        // With base 5, digit 3 gives 3 / 4 = 0.75. The top digit gives exactly 1, which the
        // multi-channel chart relies on when it compares values with 100.
        const int32_t base = bases_[static_cast<size_t>(i)];
        return base > 1 ? static_cast<double>(digits_[static_cast<size_t>(i)]) / (base - 1) : 0;
    }
    // Steps to the next grid point like an odometer, the last channel fastest: with bases 3 and 3,
    // 0 2 becomes 1 0. Past the last point it wraps to all zeros, so the loops that call it once
    // more after their final patch do no harm.
    void Next()
    {
        // The test decrements after comparing, so the unsigned index ends cleanly at 0 and also
        // copes with no digits at all.
        for (size_t i = digits_.size(); i-- > 0;) {
            if (++digits_[i] < bases_[i])
                return;
            // This digit overflowed: reset it and let the loop carry into the channel to its left.
            digits_[i] = 0;
        }
    }
    // How many digits lie at an end of their range (0 or base - 1).
    int32_t CountEnds() const
    {
        // A channel of one step counts once, although its only digit is both the lower and the
        // upper end.
        int32_t f = 0;
        for (size_t i = 0; i < digits_.size(); ++i)
            f += digits_[i] == 0 || digits_[i] == bases_[i] - 1;
        return f;
    }

private:
    std::vector<int32_t> digits_;
    std::vector<int32_t> bases_;
};

// min + (max - min) x unit in channel i of the type.
inline double ChannelValue(HLColorType type, int32_t i, double unit)
{
    // The unit value is not clamped; a value outside 0 .. 1 leaves the channel's range.
    const double lo = HLColorTypeMin(type, i);
    return lo + unit * (HLColorTypeMax(type, i) - lo);
}

// A fresh generator at the common start state, with a non-zero seed applied on top.
HLRandom SeededRandom(int32_t seed)
{
    HLRandom random(kRandomState);
    if (seed != 0) {
        // The first value after seeding is drawn and dropped. Leaving this out would shift every
        // later draw and change each seeded chart. Seed 0 keeps the plain start state.
        random.SetSeed(seed);
        random.Next();
    }
    return random;
}

// The tone factors of the multi-channel chart's ramps.
constexpr double kToneFactors[25] = {0,    0.02, 0.03, 0.05, 0.07, 0.1,  0.15, 0.2,  0.25, 0.3,  0.35, 0.4, 0.45,
                                     0.5,  0.55, 0.6,  0.65, 0.7,  0.75, 0.8,  0.85, 0.9,  0.95, 0.98, 1};

// The base colour of line l of the multi-channel chart; empty when the line has none.
HLVector MultiChannelBase(HLColorType type, int32_t n, int32_t l)
{
    using HLColorTypes::kRGB;
    if (l < n)
        return HLChannelPrimary(type, l);
    if ((l == n || l == n + 1) && n >= 3)
        return HLColorConvert(type, HLVector(3, kRGB, l == n ? 255 : 0, l == n ? 0 : 255, 0));
    if (l == n + 2 && n >= 2)
        return HLColorConvert(type, HLVector(3, kRGB, 0, 0, 255));
    if (l == n + 3 && n >= 3)
        return HLBlackOfType(type, 3);
    // An empty vector tells the caller to skip the line without using up any patches.
    return HLVector();
}

}  // namespace HLPredefinedColorChartsLocal

// Keeps those points of a regular grid where at most two channels lie strictly inside their range.
// For three channels that is the surface of the cube: 5 steps give 125 - 27 = 98 patches. For more
// channels it is the set of two-dimensional faces.
HLMatrix HLGenerateSurfaceGridChart(HLColorType type, int32_t steps)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = HLColorTypeChannels(type);
    if (n < 1)
        return HLMatrix(0, 0, type);
    int32_t s = steps;
    if (s < 2) {
        // Fewer than two steps selects a default that shrinks with the channel count and stays
        // within 3 .. 11: three channels get 11, four get 8, sixteen get 3.
        s = 33 / n;
        s = s <= 2 ? 3 : s >= 12 ? 11 : s;
    }
    // The walk visits every grid point once; bounding it like a one-row matrix keeps it finite.
    const int32_t total = HLGridPointCount(s, n, 1);
    // The first walk only counts, so that the matrix can be allocated at its exact size; the
    // second must apply the same test.
    int32_t count = 0;
    GridDigits digits(n, s);
    for (int32_t k = 0; k < total; ++k, digits.Next())
        count += digits.CountEnds() + 2 >= n;
    HLMatrix chart(n, count, type);
    HLVector unit(n, HLColorTypes::kNormClass);
    GridDigits walk(n, s);
    // The loop ends on the number of patches written, not on points visited. A skipped point still
    // advances the walk because continue runs the loop's last expression.
    for (int32_t j = 0; j < count; walk.Next()) {
        if (walk.CountEnds() + 2 < n)
            continue;
        for (int32_t i = 0; i < n; ++i)
            unit[i] = static_cast<double>(walk[i]) / (s - 1);
        chart.SetCol(j++, HLColorConvert(type, unit));
    }
    return chart;
}

// Interpolates from a to b channel by channel, in the colour type of a; b needs at least as many
// channels. Flags 1 and 2 drop the first and last patch, flags 4 and 8 crowd the patches towards a
// and towards b, both together towards both ends.
HLMatrix HLGenerateRamp(const HLVector& a, const HLVector& b, int32_t count, int32_t flags)
{
    const int32_t n = a.GetDim();
    HLMatrix ramp(n, count > 0 ? count : 0, a.GetColorType());
    for (int32_t i = 0; i < count; ++i) {
        // A single patch has no ends to span and takes the middle between a and b.
        double x = count > 1 ? static_cast<double>(i) / (count - 1) : 0.5;
        if (count <= 1 || (x > 0 && x < 1)) {
            // For x = 0.25 both flags give 2.5 x 0.0625 = 0.156, flag 4 alone about 0.144 and flag
            // 8 alone about 0.332. The ends are left out of this, so they stay exactly a and b.
            if ((flags & 4) && (flags & 8))
                x = (3 - 2 * x) * x * x;
            else if (flags & 4)
                x = std::pow(x, 1.4);
            else if (flags & 8)
                x = 1 - std::pow(1 - x, 1.4);
        }
        for (int32_t r = 0; r < n; ++r)
            ramp.GetRef(r, i) = x * b.At(r) + (1 - x) * a.At(r);
    }
    if (flags & 1)
        ramp.RemoveCol(0);
    // The width is read again because flag 1 may already have removed a column: 5 patches with
    // both flags leave the 3 inner ones.
    if (flags & 2)
        ramp.RemoveCol(ramp.GetWidth() - 1);
    return ramp;
}

// Builds a full grid with its own number of steps per channel, the first channel slowest. Channels
// without an entry in steps stay at their minimum, as do channels of one step.
HLMatrix HLGenerateMixedGridChart(HLColorType type, const HLArray<int32_t>& steps)
{
    const int32_t n = HLColorTypeChannels(type);
    const int32_t count = HLGridPointCount(steps, n);
    const int32_t given = steps.GetCount() < n ? steps.GetCount() : n;
    HLMatrix chart(n, count, type);
    for (int32_t i = given; i < n; ++i)
        for (int32_t k = 0; k < count; ++k)
            chart.GetRef(i, k) = HLColorTypeMin(type, i);
    HLPredefinedColorChartsLocal::GridDigits digits(steps);
    for (int32_t k = 0; k < count; ++k, digits.Next())
        for (int32_t i = 0; i < given; ++i)
            chart.GetRef(i, k) = HLPredefinedColorChartsLocal::ChannelValue(type, i, digits.Unit(i));
    return chart;
}

// Places patches along the edges of the colour cube only. There are 2^n corners and n x 2^(n-1)
// edges with steps - 2 inner points each, so RGB with 101 steps gives 8 + 3 x 4 x 99 = 1196
// patches.
HLMatrix HLGenerateEdgesChart(HLColorType type, int32_t steps)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = HLColorTypeChannels(type);
    // Two steps or fewer leave just the corners.
    const int32_t inner = steps > 2 ? steps - 2 : 0;
    const int32_t corners = HLGridPointCount(2, n, n);
    // The sum is formed in 64 bits so that a large step count reaches the size check instead of
    // overflowing first.
    const int32_t count = HLCheckedChartColumnCount(corners + int64_t(n) * (corners / 2) * inner, n);
    HLMatrix chart(n, count, type);
    GridDigits corner(n, 2);
    for (int32_t q = 0, k = 0; q < corners; ++q, corner.Next()) {
        for (int32_t i = 0; i < n; ++i)
            chart.GetRef(i, k) = ChannelValue(type, i, corner[i]);
        ++k;
        for (int32_t c = 0; c < n; ++c) {
            // An edge belongs to the corner at its lower end, where the edge's channel has digit
            // 0. Without this test each edge would be written twice, once from either end, and the
            // matrix would overrun.
            if (corner[c] != 0)
                continue;
            for (int32_t j = 1; j <= inner; ++j, ++k) {
                for (int32_t i = 0; i < n; ++i)
                    chart.GetRef(i, k) = ChannelValue(type, i, corner[i]);
                // Replaces channel c of the copied corner. With j from 1 to steps - 2 neither
                // corner is repeated.
                chart.GetRef(c, k) = ChannelValue(type, c, static_cast<double>(j) / (steps - 1));
            }
        }
    }
    return chart;
}

// Starts with the full grid and then refines it n - 1 times, each time halving the spacing but
// adding points only near the outside, along the grey axis and next to the corners. From 5 steps
// RGB goes through 9 and 17 steps.
HLMatrix HLGenerateDynamicGridChart(HLColorType type, int32_t steps)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = HLColorTypeChannels(type);
    int32_t s = steps;
    int32_t width = 0;
    HLMatrix chart(n, HLGridPointCount(s, n, n), type);
    for (int32_t u = 0; u < n; ++u) {
        // Doubling the intervals puts the old grid on the even digits of the new one: 5 levels
        // become 9, then 17.
        if (u > 0)
            s = HLCheckedChartColumnCount(2 * int64_t(s) - 1, 1);
        const int32_t total = HLGridPointCount(s, n, 1);
        GridDigits digits(n, s);
        for (int32_t k = 0; k < total; ++k, digits.Next()) {
            if (u > 0) {
                // For one point, odd counts the digits new at this spacing, f those at an end of
                // the range, m those one step inside an end, same those equal to the first digit,
                // and mirrored those equal to it or to its mirror image.
                int32_t odd = 0, f = 0, m = 0, same = 0, mirrored = 0;
                const int32_t d0 = digits[0];
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t d = digits[i];
                    odd += d & 1;
                    if (d == 0 || d == s - 1)
                        ++f;
                    else if (d == 1 || d == s - 2)
                        ++m;
                    same += d == d0;
                    mirrored += d == d0 || d == s - 1 - d0;
                }
                // With 9 steps in RGB (u = 1), 0 1 4 passes since f = 1 and f + m = 2, while 0 3 4
                // fails with f + m = 1. The later the pass, the more channels must sit at an end,
                // so points gather at edges and then at corners.
                const bool nearFaces = f >= u && f + m > u;
                // Equal digits follow the grey axis, for instance 3 3 3; the last pass adds no
                // further ones by this rule.
                const bool grey = same == n && u + 1 < n;
                // Takes the points one step inward from the corners on the space diagonals, such
                // as 1 7 1 with 9 steps.
                const bool diagonal = mirrored == n && m > 0;
                // A point with only even digits lay on the previous grid. Dropping it here keeps
                // the chart free of repeated patches.
                if (!odd || !(nearFaces || grey || diagonal))
                    continue;
            }
            // The final count is not known beforehand, so the capacity doubles when full and the
            // surplus is cut off after the last pass.
            if (width == chart.GetWidth())
                chart.SetSize(n, HLCheckedChartColumnCount(width > 0 ? 2 * int64_t(width) : 1, n));
            for (int32_t i = 0; i < n; ++i)
                chart.GetRef(i, width) = ChannelValue(type, i, digits.Unit(i));
            ++width;
        }
    }
    chart.SetSize(n, width);
    chart.SetColorType(type);
    return chart;
}

// Builds the grid over the given levels, which are used as channel values without scaling, and
// shifts inner levels at random, separately for each patch and channel. The first and last level
// stay put, so the corners remain exact. The fixed start state makes the result repeatable.
HLMatrix HLGenerateJitteredGridChart(HLColorType type, const HLVector& levels, double jitter)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = HLColorTypeChannels(type);
    const int32_t c = levels.GetDim();
    const int32_t count = HLGridPointCount(c, n, n);
    HLMatrix chart(n, count, type);
    HLRandom random(kRandomState);
    GridDigits digits(n, c);
    for (int32_t k = 0; k < count; ++k, digits.Next()) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t d = digits[i];
            double value = levels.At(d);
            if (jitter > 0 && d > 0 && d < c - 1) {
                const double e = jitter * random.UniformRange(-1, 1);
                // A shift reaches at most halfway to an inner neighbour but all the way to an end
                // level, which itself never moves. With levels 0, 20, 40, 100 and jitter 1, level
                // 20 can rise to 30 and level 40 fall to 30, so ascending levels do not cross for
                // a jitter up to 1.
                if (e < 0)
                    value += e * (levels.At(d) - levels.At(d - 1)) * (d < 2 ? 1 : 0.5);
                else
                    value += e * (levels.At(d + 1) - levels.At(d)) * (d + 2 >= c ? 1 : 0.5);
            }
            chart.GetRef(i, k) = value;
        }
    }
    return chart;
}

// Draws one colour that depends only on the arguments. Below mode 1 every channel gets its own
// uniform value; otherwise n draws each pick a channel, so some channels may be left out and one
// picked twice keeps the later value.
HLVector HLRandomColor(HLColorType type, int32_t seed, double total, int32_t mode)
{
    const int32_t n = HLColorTypeChannels(type);
    HLRandom random = HLPredefinedColorChartsLocal::SeededRandom(seed);
    HLVector unit(n, HLColorTypes::kNormClass);
    if (mode < 1) {
        for (int32_t i = 0; i < n; ++i)
            unit[i] = random.Uniform();
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t channel = random.UniformInt(0, n - 1);
            unit[channel] = random.Uniform();
        }
    }
    HLVector color = HLColorConvert(type, unit);
    if (HLIsInkColorType(type)) {
        // Ink colours above the limit are scaled as a whole, which keeps the ratio of the inks:
        // 100/100/100/50 with a limit of 300 is multiplied by 300 / 350 and becomes about
        // 86/86/86/43.
        const double sum = color.Sum();
        if (sum > total)
            color *= total / sum;
    }
    return color;
}

// Tries up to 50 random colours and keeps the one whose nearest existing patch is farthest away.
// It stops early once an improvement exceeds a threshold that falls with every attempt.
HLVector HLRandomSpreadColor(const HLMatrix& existing, int32_t seed, double total, int32_t mode)
{
    const HLColorType type = existing.GetColorType();
    const int32_t n = existing.GetHeight(), w = existing.GetWidth();
    if (w == 0)
        return HLRandomColor(type, seed, total, mode);
    // Half the spacing of a regular grid of w points.
    double threshold = 0.5 * HLColorTypeRange(type);
    if (w > 1 && n > 0) {
        // The w-th part of the space corresponds to f points per axis. For 125 patches in three
        // channels f is 5, so the threshold is the range times 0.5 / 4, one eighth. Below two
        // points per axis it stays at half the range.
        const double f = std::pow(static_cast<double>(w), 1.0 / n);
        if (f >= 2)
            threshold /= f - 1;
    }
    HLRandom random = HLPredefinedColorChartsLocal::SeededRandom(seed);
    HLVector best;
    double bestDistance = 0;
    for (int32_t attempt = 0; attempt < 50; ++attempt) {
        HLVector candidate = HLRandomColor(type, random.Next(), total, mode);
        double distance = 0;
        FindNearestColumn(existing, candidate, &distance);
        // The first candidate is always taken, so the result is never empty, even when it
        // coincides with an existing patch.
        if (attempt == 0 || distance > bestDistance) {
            best = candidate;
            bestDistance = distance;
            if (bestDistance > threshold)
                break;
        }
        // Lowering the bar by 5 percent per attempt lets a crowded chart settle for less. It is
        // compared only when a candidate improves on the best, so an earlier best does not end the
        // search later.
        threshold *= 0.95;
    }
    return best;
}

// Flag 1 puts the corners of the colour space first, flag 2 spreads the random colours apart.
// Spreading compares every candidate with all earlier patches, so its cost grows with the square
// of the count.
HLMatrix HLGenerateRandomChart(HLColorType type, int32_t count, int32_t flags, int32_t seed, int32_t mode)
{
    const int32_t n = HLColorTypeChannels(type);
    const HLMatrix start = (flags & 1) ? HLGenerateGridChart(type, 2) : HLMatrix(n, 0, type);
    const int32_t first = start.GetWidth();
    // When the corners alone exceed the request, only the first count of them are returned; zero
    // or a negative count gives a chart without patches.
    if (count < first)
        return count > 0 ? start.GetSubMatrix(0, 0, n, count) : HLMatrix(n, 0, type);
    HLMatrix chart(n, count, type);
    if (first)
        chart.SetSubMatrix(0, 0, start);
    HLRandom random = HLPredefinedColorChartsLocal::SeededRandom(seed);
    for (int32_t k = first; k < count; ++k) {
        // Each new colour keeps away from every earlier one, so it is measured against them all.
        const HLVector color = (flags & 2) ? HLRandomSpreadColor(chart.GetSubMatrix(0, 0, n, k), random.Next(), 400, mode)
                                           : HLRandomColor(type, random.Next(), 400, mode);
        chart.SetCol(k, color);
    }
    return chart;
}

// Lays out nine a/b planes as 3 x 3 tiles of s x s patches, L rising by 12.5 from 0 to 100,
// followed by one row of neutral patches. With s = 9 the side is 27 and the chart has 27 x 27 + 27
// = 756 patches; s = 17 gives 2652.
HLMatrix HLGenerateLabChart(int32_t steps)
{
    const int32_t s = steps > 0 ? steps : 0;
    const int32_t side = HLCheckedChartColumnCount(3 * int64_t(s), 3);
    const int32_t count = HLCheckedChartColumnCount(int64_t(side) * side + side, 3);
    HLMatrix chart(3, count, HLColorTypes::kLab);
    chart.Fill(0);
    const double step = s > 1 ? 256.0 / (s - 1) : 0;
    for (int32_t t = 0; t < 9; ++t)
        for (int32_t k = 0; k < s; ++k)
            for (int32_t j = 0; j < s; ++j) {
                // The tile gives the block of rows and columns, k and j the place within it. For s
                // = 9, tile 4 starts at row 9, column 9, which is position 9 x 27 + 9 = 252.
                const int32_t position = ((t / 3) * s + k) * side + (t % 3) * s + j;
                chart.GetRef(0, position) = 12.5 * t;
                // With s = 9 the step is 32, and the last value, 128, is cut to 127. The b axis
                // runs the other way, from 127 down to -128.
                chart.GetRef(1, position) = std::fmin(127, std::fmax(-128, k * step - 128));
                chart.GetRef(2, position) = std::fmin(127, std::fmax(-128, 128 - j * step));
            }
    // Only L is written; a and b keep the 0 from the fill.
    for (int32_t j = 0; j < side; ++j)
        chart.GetRef(0, side * side + j) = side > 1 ? j * 100.0 / (side - 1) : 0;
    return chart;
}

// Writes tone ramps of 25 patches for the primaries and mixed colours, then a coarse grid over all
// channels, in rows of 25. The grid thins out as channels are added to hold down its size.
HLMatrix HLGenerateMultiChannelChart(int32_t channels, int32_t* patchesPerRow)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = channels;
    const HLColorType type = HLNColorTypeForChannels(n);
    // Two channels get 7 steps, five get 4, and six or more get 3. A single channel has no grid,
    // since its ramp already covers it.
    const int32_t s = n > 1 ? (9 - n > 3 ? 9 - n : 3) : 0;
    const int32_t gridPoints = n > 1 ? HLGridPointCount(s, n, n) : 0;
    // An upper bound: all ramp lines and all grid points, rounded up to full rows. For five
    // channels that is 18 x 25 + 1024 = 1474, rounded to 1475.
    const int32_t capacity = HLCheckedChartColumnCount(((int64_t(2 * n + 8) * 25 + gridPoints + 24) / 25) * 25, n);
    HLMatrix chart(n, capacity, type);
    chart.Fill(0);
    int32_t width = 0;
    for (int32_t i = 0; i < 2 * n + 8; ++i) {
        // The second round repeats the ramps with the fourth channel added, so it needs more than
        // three channels.
        if (i >= n + 4 && n <= 3)
            break;
        HLVector base = MultiChannelBase(type, n, i % (n + 4));
        if (base.GetDim() == 0)
            continue;
        // Set before the tone factor is applied, so the fourth channel rises along the ramp with
        // the others instead of staying at 100.
        if (i >= n + 4)
            base[3] = 100;
        for (double t : kToneFactors) {
            for (int32_t r = 0; r < n; ++r)
                chart.GetRef(r, width) = t * base.At(r);
            ++width;
        }
    }
    if (n > 1) {
        GridDigits digits(n, s);
        for (int32_t k = 0; k < gridPoints; ++k, digits.Next()) {
            // The same coordinates as the plain grid: digit / (s - 1), then x 100.
            double sum = 0;
            bool ends = true;
            for (int32_t r = 0; r < n; ++r) {
                const double v = digits.Unit(r) * 100;
                sum += v;
                ends = ends && (v == 0 || v == 100);
            }
            // Corners are kept whatever their sum, so even all channels at 100 appear; any other
            // point is dropped above a sum of 300.
            if (!ends && sum > 300)
                continue;
            for (int32_t r = 0; r < n; ++r)
                chart.GetRef(r, width) = digits.Unit(r) * 100;
            ++width;
        }
    }
    // Rounds up to whole rows. The capacity is a multiple of 25 too, so the added patches are
    // columns still zero from the fill.
    chart.SetSize(n, (width + 24) / 25 * 25);
    chart.SetColorType(type);
    if (patchesPerRow)
        *patchesPerRow = 25;
    return chart;
}

// Arranges a full grid over all channels as a rectangle by splitting each channel's levels between
// the two directions. An empty step list means 3 steps, and a short one repeats its last entry.
// Below two channels the plain grid is returned and patchesPerRow is left untouched.
HLMatrix HLGenerateTestGridChart(HLColorType type, const HLArray<int32_t>& steps, int32_t* patchesPerRow)
{
    const int32_t n = HLColorTypeChannels(type);
    auto stepsOf = [&](int32_t i) {
        const int32_t count = steps.GetCount();
        return count == 0 ? 3 : steps.GetAt(i < count ? i : count - 1);
    };
    if (n < 2)
        return HLGenerateGridChart(type, stepsOf(0));
    // Each channel's levels split into a factor along the rows (r) and one down the columns (q).
    std::vector<int32_t> r(static_cast<size_t>(n)), q(static_cast<size_t>(n));
    int64_t w = 1, h = 1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t c = stepsOf(i) > 1 ? stepsOf(i) : 1;
        int32_t ri = 1;
        // Channel 0 runs entirely down the columns and channel 1 entirely along the rows. Later
        // channels are split near the square root, except that from the fourth channel on those of
        // at most 3 levels go whole, alternating with the direction of the channel before.
        if (i == 1)
            ri = c;
        else if (i == 2 || (i >= 3 && c > 3))
            ri = static_cast<int32_t>(std::sqrt(static_cast<double>(c)));
        else if (i >= 3)
            ri = r[static_cast<size_t>(i - 1)] == 1 ? c : 1;
        r[static_cast<size_t>(i)] = ri;
        // Rounding up can add levels: 5 splits into 2 x 3 and yields 6. The steps 6, 6, 6, 5, 5
        // thus give 48 patches per row, 162 rows and 6^5 = 7776 patches.
        q[static_cast<size_t>(i)] = (c + ri - 1) / ri;
        w = HLCheckedChartColumnCount(w * ri, n);
        h = HLCheckedChartColumnCount(h * q[static_cast<size_t>(i)], n);
    }
    const int32_t width = static_cast<int32_t>(w);
    const int32_t count = HLCheckedChartColumnCount(w * h, n);
    HLMatrix chart(n, count, type);
    for (int32_t k = 0; k < count; ++k) {
        int32_t x = k % width, y = k / width;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t ri = r[static_cast<size_t>(i)], qi = q[static_cast<size_t>(i)];
            // Column and row are taken apart digit by digit, channel 0 first, so the early
            // channels change fastest. The divisions below must follow this line, as they remove
            // the digits just used.
            const int32_t level = (x % ri) * qi + y % qi;
            x /= ri;
            y /= qi;
            // The actual number of levels, not the requested one, so that the top level still
            // lands on the channel's maximum.
            const int32_t levels = ri * qi;
            chart.GetRef(i, k) =
                HLPredefinedColorChartsLocal::ChannelValue(type, i, levels > 1 ? static_cast<double>(level) / (levels - 1) : 0);
        }
    }
    if (patchesPerRow)
        *patchesPerRow = width;
    return chart;
}

namespace HLPredefinedColorChartsLocal {

// The index of a name is its chart code. Entries must stay in the order of the codes, and the
// array size and the limit 40 in both lookup functions must grow with the list.
constexpr const char* kChartNames[41] = {
    "UndefinedChart",      "CMYK-500",           "CMYK-224",       "CMYK-Large",
    "RGB-756",             "RGB-Large",          "CMY-756",        "CMY-Large",
    "RGB-Random",          "CMYK-Random",        "Lab-Random",     "CMYK-ECI-Base",
    "ECI-2002",            "IT8.7-3",            "Gray-21",        "ECI-Gray",
    "CMYK-InterpolationChart", "CMYK-256",       "MediaWedge-V2",  "MediaWedge-V3",
    "RGB-Surface-Grid-2",  "RGB-Surface-Grid-5", "RGB-Surface-Grid-9", "RGB-Surface-Grid-17",
    "Lab-756",             "Lab-2652",           "RGB-Grid-17",    "MultiChannel-5",
    "MultiChannel-6",      "MultiChannel-7",     "MultiChannel-8", "IT8.7-4",
    "MultiChannel-1",      "MultiChannel-2",     "MultiChannel-3", "MultiChannel-4",
    "5CLRTestGrid",        "6CLRTestGrid",       "7CLRTestGrid",   "RGBEdges",
    "RGBDynamicGrid",
};

using Levels = std::vector<double>;
// The level lists are ascending percentages that include 0 and 100. Their lengths enter the fixed
// chart sizes below, so adding a level changes the patch counts those functions allocate.
const Levels kL9 = {0, 10, 20, 30, 40, 55, 70, 85, 100};
const Levels kL6 = {0, 10, 20, 40, 70, 100};
const Levels kL5 = {0, 20, 40, 70, 100};
const Levels kL4 = {0, 40, 70, 100};
const Levels kL3 = {0, 40, 100};
const Levels kL2 = {0, 100};
// The grey-balance sextet, C/M/Y.
constexpr double kG6[6][3] = {{100, 85, 85}, {80, 65, 65}, {60, 45, 45}, {40, 27, 27}, {20, 12, 12}, {10, 6, 6}};

// Writes the values into column position of an all-zero chart.
void SetPatch(HLMatrix& chart, int32_t position, std::initializer_list<double> values)
{
    // Channels beyond the list keep what they held; the list must not be longer than the chart is
    // high.
    int32_t r = 0;
    for (double v : values)
        chart.GetRef(r++, position) = v;
}

// Appends the grid over the level lists at position, the first axis slowest: axis a feeds
// channel channels[a]; the other channels keep the values of fixed.
void AppendLevelGrid(HLMatrix& chart, int32_t& position, std::initializer_list<double> fixed,
                     std::initializer_list<int32_t> channels, std::initializer_list<const Levels*> levels)
{
    // Advances the caller's position past the grid, so successive calls fill the chart without
    // gaps. The channel order sets the patch order: 3, 0, 1, 2 makes K slowest and Y fastest.
    HLArray<int32_t> sizes(static_cast<int32_t>(levels.size()));
    int32_t a = 0;
    for (const Levels* l : levels)
        sizes[a++] = static_cast<int32_t>(l->size());
    const int32_t count = HLGridPointCount(sizes, chart.GetHeight());
    GridDigits digits(sizes);
    for (int32_t k = 0; k < count; ++k, digits.Next(), ++position) {
        // The fixed values go in first, because the loop below overwrites the channels that belong
        // to an axis.
        SetPatch(chart, position, fixed);
        a = 0;
        auto channel = channels.begin();
        for (const Levels* l : levels)
            chart.GetRef(*channel++, position) = (*l)[static_cast<size_t>(digits[a++])];
    }
}

// The reader fills the chart through the pointer it is given, taking the fields as CMYK.
HLMatrix ParseChartText(const char* text)
{
    HLMatrix chart;
    IT8Format2MatrixReader reader(&chart, HLColorTypes::kCMYK, nullptr, false);
    reader.ParseText(HLString(text));
    return chart;
}

// Rows of the s x s x s CMY grid over the levels, twice: C by row, M falling along the row and Y
// slowest along it; K is one value in the first half of the rows and another in the second.
void SetGridRows(HLMatrix& chart, int32_t rowLength, int32_t firstRow, int32_t rows, const Levels& levels,
                 double firstK, double secondK)
{
    // Each row takes s x s patches and leaves the rest of rowLength for other patches. The number
    // of rows must be 2s, so that C runs through all levels once for each K value.
    const int32_t s = static_cast<int32_t>(levels.size());
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t i = 0; i < s * s; ++i)
            SetPatch(chart, rowLength * (firstRow + row) + i,
                     {levels[static_cast<size_t>(row % s)], levels[static_cast<size_t>(s - 1 - i % s)],
                      levels[static_cast<size_t>(i / s)], row < rows / 2 ? firstK : secondK});
}

// Fills 20 rows of 25: ten with the five-level grids at K 0 and 20, eight with four-level grids at
// K 40, 60 and 80, and two with ramps and grey patches.
HLMatrix MakeCMYK500()
{
    HLMatrix chart(4, 500, HLColorTypes::kCMYK);
    chart.Fill(0);
    SetGridRows(chart, 25, 0, 10, kL5, 0, 20);
    for (int32_t row = 10; row < 18; ++row) {
        const int32_t c = row - 10;
        // Y combines the row half with the block of four. Row 15, i = 13 gives C 40, M 70, Y 100,
        // K 60.
        for (int32_t i = 0; i < 24; ++i)
            SetPatch(chart, 25 * row + i,
                     {kL4[c % 4], kL4[3 - i % 4], kL4[c / 4 + 2 * ((i / 4) % 2)], i < 8 ? 40.0 : i < 16 ? 60.0 : 80.0});
        const int32_t p = c;
        // The 25th patch of each of these rows is a corner at K 100. The bits of p switch C, M and
        // Y off, so p = 0 is 100/100/100/100 and p = 7 is K alone.
        SetPatch(chart, 274 + 25 * p, {p & 1 ? 0.0 : 100.0, p & 2 ? 0.0 : 100.0, p & 4 ? 0.0 : 100.0, 100});
    }
    // From here positions 450 to 499 are each written once, though not in ascending order; moving
    // one group means moving its neighbours.
    const double ramp[7] = {90, 80, 60, 50, 30, 10, 3};
    for (int32_t j = 0; j < 7; ++j) {
        SetPatch(chart, 450 + j, {ramp[j], 0, 0, 0});
        SetPatch(chart, 457 + j, {0, 0, ramp[j], 0});
        SetPatch(chart, 475 + j, {0, ramp[j], 0, 0});
    }
    const double black[6] = {90, 50, 30, 10, 7, 3};
    for (int32_t j = 0; j < 6; ++j)
        SetPatch(chart, 483 + j, {0, 0, 0, black[j]});
    SetPatch(chart, 482, {10, 40, 40, 0});
    for (int32_t j = 0; j < 6; ++j) {
        SetPatch(chart, 464 + j, {kG6[j][0], kG6[j][1], kG6[j][2], 0});
        SetPatch(chart, 489 + j, {kG6[j][0], kG6[j][1], kG6[j][2], 20});
    }
    // Only five patches fit at K 40 and 60, so the lightest of the sextet is left out.
    for (int32_t j = 0; j < 5; ++j) {
        SetPatch(chart, 470 + j, {kG6[j][0], kG6[j][1], kG6[j][2], 40});
        SetPatch(chart, 495 + j, {kG6[j][0], kG6[j][1], kG6[j][2], 60});
    }
    return chart;
}

// Fills 14 rows of 16. The first eight hold four-level grids at K 0 and 40; the last six use nine
// columns for three-level grids at K 20 and 60, and the seven columns on the right for everything
// else.
HLMatrix MakeCMYK224()
{
    HLMatrix chart(4, 224, HLColorTypes::kCMYK);
    chart.Fill(0);
    SetGridRows(chart, 16, 0, 8, kL4, 0, 40);
    SetGridRows(chart, 16, 8, 6, kL3, 20, 60);
    const double alone[4] = {80, 60, 20, 10};
    for (int32_t row = 8; row < 12; ++row) {
        // Columns 9 to 12 carry the eight CMY corners at K 80 in rows 8 and 9 and again at K 100
        // in rows 10 and 11.
        for (int32_t j = 0; j < 4; ++j)
            SetPatch(chart, 16 * row + 9 + j, {kL2[(row - 8) % 2], kL2[1 - j % 2], kL2[j / 2], row < 10 ? 80.0 : 100.0});
        for (int32_t j = 0; j < 3; ++j) {
            SetPatch(chart, 16 * row + 13 + j, {0, 0, 0, 0});
            // The index j selects both the ink and the column, giving one patch each of C, M and Y
            // alone at the row's value.
            chart.GetRef(j, 16 * row + 13 + j) = alone[row - 8];
        }
    }
    SetPatch(chart, 201, {100, 85, 85, 40});
    SetPatch(chart, 202, {80, 65, 65, 40});
    SetPatch(chart, 203, {60, 45, 45, 40});
    SetPatch(chart, 204, {40, 70, 70, 20});
    SetPatch(chart, 205, {20, 70, 70, 0});
    SetPatch(chart, 206, {10, 40, 40, 0});
    SetPatch(chart, 207, {0, 0, 0, 70});
    for (int32_t j = 0; j < 6; ++j)
        SetPatch(chart, 217 + j, {kG6[j][0], kG6[j][1], kG6[j][2], 0});
    SetPatch(chart, 223, {0, 0, 0, 10});
    return chart;
}

// The size is 9^4 = 6561 grid patches, 4 x 16 = 64 ramp patches, 2^4 = 16 corners and one blank
// patch, 6642 in all.
HLMatrix MakeCMYKLarge()
{
    HLMatrix chart(4, 6642, HLColorTypes::kCMYK);
    chart.Fill(0);
    int32_t position = 0;
    AppendLevelGrid(chart, position, {0, 0, 0, 0}, {3, 0, 1, 2}, {&kL9, &kL9, &kL9, &kL9});
    const double ramp[16] = {2, 4, 6, 8, 15, 25, 35, 45, 55, 65, 75, 85, 92, 94, 96, 98};
    for (int32_t ink = 0; ink < 4; ++ink)
        for (double v : ramp)
            chart.GetRef(ink, position++) = v;
    AppendLevelGrid(chart, position, {0, 0, 0, 0}, {3, 0, 1, 2}, {&kL2, &kL2, &kL2, &kL2});
    return chart;  // the last patch stays 0/0/0/0
}

// CMY grids stacked by K; the K 100 grid over L4 or, for the smaller chart, L3.
HLMatrix MakeStackedCMYGrids(const Levels& top)
{
    // The terms follow the stack below and must change with it. With three levels on top the chart
    // has 1259 + 27 = 1286 patches, with four 1259 + 64 = 1323.
    const int32_t count = 729 + 216 + 2 * 125 + 64 + static_cast<int32_t>(top.size() * top.size() * top.size());
    HLMatrix chart(4, count, HLColorTypes::kCMYK);
    int32_t position = 0;
    const struct {
        double k;
        const Levels* levels;
    } stack[6] = {{0, &kL9}, {20, &kL6}, {40, &kL5}, {60, &kL5}, {80, &kL4}, {100, &top}};
    for (const auto& s : stack)
        AppendLevelGrid(chart, position, {0, 0, 0, s.k}, {0, 1, 2}, {s.levels, s.levels, s.levels});
    return chart;
}

HLMatrix MakeCMYK256()
{
    const Levels thirds = {0, 100.0 / 3, 200.0 / 3, 100};
    HLMatrix chart(4, 256, HLColorTypes::kCMYK);
    int32_t position = 0;
    AppendLevelGrid(chart, position, {0, 0, 0, 0}, {3, 0, 1, 2}, {&thirds, &thirds, &thirds, &thirds});
    return chart;
}

// The side^3 RGB grid laid out as a square of tiles (side = tiles^2 levels), then greys.
HLMatrix MakeRGBTiles(int32_t levels, int32_t tiles, int32_t greys)
{
    // Red is constant within a tile, green changes by row and blue by column. For 9 levels and 3
    // tiles, row 10, column 20 lies in tile 5: red 5 x 255 / 8 = 159.4, green 31.9, blue 63.8. The
    // number of levels must equal tiles squared, or red would not run exactly from 0 to 255.
    const int32_t side = levels * tiles;
    HLMatrix chart(3, side * side + greys, HLColorTypes::kRGB);
    auto level = [&](int32_t k) { return k * 255.0 / (levels - 1); };
    for (int32_t p = 0; p < side; ++p)
        for (int32_t j = 0; j < side; ++j)
            SetPatch(chart, side * p + j, {level(tiles * (p / levels) + j / levels), level(p % levels), level(j % levels)});
    for (int32_t j = 0; j < greys; ++j) {
        const double g = j * 255.0 / (greys - 1);
        SetPatch(chart, side * side + j, {g, g, g});
    }
    return chart;
}

// The size is 17^3 = 4913 grid patches, 85 greys and 6 x 85 single-channel ramps, 5508 in all.
HLMatrix MakeRGBGrid17()
{
    HLMatrix chart(3, 5508, HLColorTypes::kRGB);
    Levels sixteenths;
    // The last level is 255 because 16 x 16 would exceed the range.
    for (int32_t k = 0; k <= 16; ++k)
        sixteenths.push_back(k < 16 ? 16.0 * k : 255.0);
    int32_t position = 0;
    AppendLevelGrid(chart, position, {0, 0, 0}, {0, 1, 2}, {&sixteenths, &sixteenths, &sixteenths});
    for (int32_t v = 0; v <= 252; v += 3)
        SetPatch(chart, position++, {double(v), double(v), double(v)});
    // Each channel is ramped twice, once with the others at 0 and once with them at 255.
    for (double others : {0.0, 255.0})
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t v = 0; v <= 252; v += 3) {
                SetPatch(chart, position, {others, others, others});
                chart.GetRef(c, position++) = v;
            }
    return chart;
}

HLMatrix MakeGrayList(std::initializer_list<double> values)
{
    HLMatrix chart(1, static_cast<int32_t>(values.size()), HLColorTypes::kGray);
    int32_t k = 0;
    for (double v : values)
        chart.GetRef(0, k++) = v;
    return chart;
}

HLMatrix MakeTestGrid(int32_t channels, std::initializer_list<int32_t> list, int32_t* patchesPerRow)
{
    HLArray<int32_t> steps(static_cast<int32_t>(list.size()));
    int32_t i = 0;
    for (int32_t s : list)
        steps[i++] = s;
    return HLGenerateTestGridChart(HLNColorTypeForChannels(channels), steps, patchesPerRow);
}

}  // namespace HLPredefinedColorChartsLocal

// Code 0 and codes outside the table all give "UndefinedChart".
const char* HLPredefinedChartName(int32_t code)
{
    return HLPredefinedColorChartsLocal::kChartNames[code >= 1 && code <= 40 ? code : 0];
}

// The comparison is exact, including case. An unknown name gives -1, whereas "UndefinedChart"
// gives 0, a code for which no chart can be built.
int32_t HLPredefinedChartFromName(const HLString& name)
{
    for (int32_t code = 0; code <= 40; ++code)
        if (std::strcmp(name.GetCString(), HLPredefinedColorChartsLocal::kChartNames[code]) == 0)
            return code;
    return -1;
}

HLMatrix HLGetPredefinedColorChart(int32_t code, int32_t* patchesPerRow)
{
    using namespace HLPredefinedColorChartsLocal;
    using namespace HLColorTypes;
    // Cleared first, so 0 means that the chart reports no row length; only the multi-channel
    // charts and the test grids fill it in.
    if (patchesPerRow)
        *patchesPerRow = 0;
    switch (code) {
    case kHLChartCMYK500: return MakeCMYK500();
    case kHLChartCMYK224: return MakeCMYK224();
    case kHLChartCMYKLarge: return MakeCMYKLarge();
    case kHLChartRGB756: return MakeRGBTiles(9, 3, 27);
    case kHLChartRGBLarge: return MakeRGBTiles(16, 4, 64);
    // Converting the RGB chart keeps the patch order, so RGB and CMY patches correspond by
    // position.
    case kHLChartCMY756: return HLColorConvertMatrix(kCMY, MakeRGBTiles(9, 3, 27));
    case kHLChartCMYLarge: return HLColorConvertMatrix(kCMY, MakeRGBTiles(16, 4, 64));
    // Flag 1 puts the corners in front, and seed 0 makes every request return the same colours.
    case kHLChartRGBRandom: return HLGenerateRandomChart(kRGB, 1000, 1, 0, 0);
    case kHLChartCMYKRandom: return HLGenerateRandomChart(kCMYK, 10000, 1, 0, 0);
    case kHLChartLabRandom: return HLGenerateRandomChart(kLab, 1000, 0, 0, 0);
    case kHLChartCMYKECIBase: return MakeStackedCMYGrids(kL3);
    case kHLChartECI2002: return ParseChartText(HLGetECI2002ChartText());
    case kHLChartIT873: return ParseChartText(HLGetIT873ChartText());
    case kHLChartGray21:
        return MakeGrayList({0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100});
    case kHLChartECIGray:
        return MakeGrayList({0, 2, 4, 7, 10, 15, 20, 25, 30, 40, 45, 50, 60, 70, 75, 80, 85, 90, 95, 98, 100});
    case kHLChartCMYKInterpolation: return MakeStackedCMYGrids(kL4);
    case kHLChartCMYK256: return MakeCMYK256();
    case kHLChartMediaWedgeV2: return ParseChartText(HLGetMediaWedgeV2ChartText());
    case kHLChartMediaWedgeV3: return ParseChartText(HLGetMediaWedgeV3ChartText());
    case kHLChartRGBSurfaceGrid2: return HLGenerateSurfaceGridChart(kRGB, 2);
    case kHLChartRGBSurfaceGrid5: return HLGenerateSurfaceGridChart(kRGB, 5);
    case kHLChartRGBSurfaceGrid9: return HLGenerateSurfaceGridChart(kRGB, 9);
    case kHLChartRGBSurfaceGrid17: return HLGenerateSurfaceGridChart(kRGB, 17);
    case kHLChartLab756: return HLGenerateLabChart(9);
    case kHLChartLab2652: return HLGenerateLabChart(17);
    case kHLChartRGBGrid17: return MakeRGBGrid17();
    case kHLChartMultiChannel5:
    case kHLChartMultiChannel6:
    case kHLChartMultiChannel7:
    // Derives the channel count from the code, so the codes of these four charts must stay
    // consecutive; the same holds for the charts with 1 to 4 channels.
    case kHLChartMultiChannel8: return HLGenerateMultiChannelChart(code - kHLChartMultiChannel5 + 5, patchesPerRow);
    case kHLChartIT874:
        return ConcatColumns(ParseChartText(HLGetECI2002ChartText()), ParseChartText(HLGetIT874SupplementChartText()));
    case kHLChartMultiChannel1:
    case kHLChartMultiChannel2:
    case kHLChartMultiChannel3:
    case kHLChartMultiChannel4: return HLGenerateMultiChannelChart(code - kHLChartMultiChannel1 + 1, patchesPerRow);
    case kHLChart5CLRTestGrid: return MakeTestGrid(5, {6, 6, 6, 5}, patchesPerRow);
    case kHLChart6CLRTestGrid: return MakeTestGrid(6, {5, 5, 5, 4}, patchesPerRow);
    case kHLChart7CLRTestGrid: return MakeTestGrid(7, {5, 5, 5, 4, 3}, patchesPerRow);
    case kHLChartRGBEdges: return HLGenerateEdgesChart(kRGB, 101);
    case kHLChartRGBDynamicGrid: return HLGenerateDynamicGridChart(kRGB, 5);
    // Raises instead of returning an empty matrix, so callers need not check the result for an
    // unknown code.
    default: HLRaise(ArgErr, "no predefined chart has this code", kSource, 4199);
    }
}
