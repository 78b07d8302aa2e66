/*
 * Generates colour charts as matrices with one point per column: full, mixed, surface, edge,
 * refined and jittered grids, and ramps between two colours. The grid charts first work out their
 * point count with HLGridPointCount, which raises before an oversized matrix is allocated, and
 * then step a GridDigits counter once per point to get the level of each channel. The digit order
 * therefore fixes the column order, the last channel changing fastest.
 */
#include "HLColor/HLPredefinedColorCharts.h"

#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLRandom.h"

namespace HLPredefinedColorChartsLocal {

constexpr const char* kSource = "Source/HLColor/HLPredefinedColorCharts";
// Every random generator here starts from this state, so a chart is the same on every request.
constexpr int32_t kRandomState = 123456789;

// The digits of consecutive grid indices, most significant first, one base per channel,
// counted up in place so that walking a grid costs no division and no allocation per point.
class GridDigits
{
public:
    GridDigits(int32_t n, int32_t base) : digits_(static_cast<size_t>(n), 0), bases_(static_cast<size_t>(n), base) {}
    explicit GridDigits(const HLArray<int32_t>& bases)
        : digits_(static_cast<size_t>(bases.GetCount()), 0), bases_(static_cast<size_t>(bases.GetCount()))
    {
        for (int32_t i = 0; i < bases.GetCount(); ++i)
            bases_[static_cast<size_t>(i)] = bases.GetAt(i);
    }
    int32_t operator[](int32_t i) const { return digits_[static_cast<size_t>(i)]; }
    // The digit's share of its range, 0 .. 1 (0 for a channel of one step).
    double Unit(int32_t i) const
    {
        // A channel with one step stays at 0, which also avoids dividing by base - 1 = 0.
        const int32_t base = bases_[static_cast<size_t>(i)];
        return base > 1 ? static_cast<double>(digits_[static_cast<size_t>(i)]) / (base - 1) : 0;
    }
    void Next()
    {
        // Counts up like an odometer: the last digit moves first and a full digit returns to 0 and
        // carries to the left. With base 3, (0, 2) is followed by (1, 0), and after the last point
        // the digits are all 0 again.
        for (size_t i = digits_.size(); i-- > 0;) {
            if (++digits_[i] < bases_[i])
                return;
            digits_[i] = 0;
        }
    }
    // How many digits lie at an end of their range (0 or base - 1).
    int32_t CountEnds() const
    {
        int32_t f = 0;
        for (size_t i = 0; i < digits_.size(); ++i)
            f += digits_[i] == 0 || digits_[i] == bases_[i] - 1;
        // A digit of base 1 is both 0 and base - 1 but still counts once.
        return f;
    }

private:
    std::vector<int32_t> digits_;
    std::vector<int32_t> bases_;
};

// A count of columns of the given height that one matrix can hold; MemFullErr otherwise.
int32_t CheckedColumnCount(int64_t count, int32_t height)
{
    // Divides the limit rather than multiplying the count, so the test itself cannot overflow; a
    // height of 0 is treated as 1.
    if (count > HLMatrix::kMaxElements / (height > 0 ? height : 1))
        HLRaise(MemFullErr, "the chart has more points than a matrix can hold", kSource, 100);
    return static_cast<int32_t>(count);
}

// min + (max - min) x unit in channel i of the type.
inline double ChannelValue(HLColorType type, int32_t i, double unit)
{
    const double lo = HLColorTypeMin(type, i);
    return lo + unit * (HLColorTypeMax(type, i) - lo);
}

}  // namespace HLPredefinedColorChartsLocal

int32_t HLGridPointCount(const HLArray<int32_t>& steps, int32_t height)
{
    // The product is checked after every factor, so it is stopped before it can outgrow 64 bits. A
    // step count of 0 or less makes the whole grid empty, and an empty list gives 1.
    int64_t count = 1;
    for (int32_t i = 0; i < steps.GetCount(); ++i) {
        count *= steps.GetAt(i) > 0 ? steps.GetAt(i) : 0;
        HLPredefinedColorChartsLocal::CheckedColumnCount(count, height);
    }
    return static_cast<int32_t>(count);
}

int32_t HLGridPointCount(int32_t steps, int32_t n, int32_t height)
{
    HLArray<int32_t> list(n);
    for (int32_t i = 0; i < n; ++i)
        list[i] = steps;
    return HLGridPointCount(list, height);
}

// Keeps the grid points with at least n - 2 channels at an end of their range. For three channels
// these are the faces of the cube: 3 steps give 27 points less the centre, 26. With one or two
// channels every point qualifies.
HLMatrix HLGenerateSurfaceGridChart(HLColorType type, int32_t steps)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = HLColorTypeChannels(type);
    if (n < 1)
        return HLMatrix(0, 0, type);
    int32_t s = steps;
    if (s < 2) {
        // The default gets coarser with more channels, between 3 and 11 steps: 33 / 3 = 11 for
        // RGB, 33 / 4 = 8 for CMYK.
        s = 33 / n;
        s = s <= 2 ? 3 : s >= 12 ? 11 : s;
    }
    // The walk visits every grid point once; bounding it like a one-row matrix keeps it finite.
    const int32_t total = HLGridPointCount(s, n, 1);
    // A first walk only counts, to size the matrix. The second one must apply the same test, since
    // it stops only after count points have been stored.
    int32_t count = 0;
    GridDigits digits(n, s);
    for (int32_t k = 0; k < total; ++k, digits.Next())
        count += digits.CountEnds() + 2 >= n;
    HLMatrix chart(n, count, type);
    HLVector unit(n, HLColorTypes::kNormClass);
    GridDigits walk(n, s);
    for (int32_t j = 0; j < count; walk.Next()) {
        if (walk.CountEnds() + 2 < n)
            continue;
        for (int32_t i = 0; i < n; ++i)
            unit[i] = static_cast<double>(walk[i]) / (s - 1);
        chart.SetCol(j++, HLColorConvert(type, unit));
    }
    return chart;
}

// Bits 1 and 2 of flags drop the first and last point, bits 4 and 8 crowd the points towards a and
// towards b. The colours are mixed linearly by x, and only the spacing of x is changed.
HLMatrix HLGenerateRamp(const HLVector& a, const HLVector& b, int32_t count, int32_t flags)
{
    const int32_t n = a.GetDim();
    HLMatrix ramp(n, count > 0 ? count : 0, a.GetColorType());
    for (int32_t i = 0; i < count; ++i) {
        // A single point lies halfway between a and b.
        double x = count > 1 ? static_cast<double>(i) / (count - 1) : 0.5;
        // The ends skip the shaping and so stay exactly a and b. Both bits together give an
        // S-curve that moves x = 0.25 to 0.15625; bit 4 alone moves x = 0.5 to about 0.38.
        if (count <= 1 || (x > 0 && x < 1)) {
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
    // Dropped after the spacing is done, so count includes the ends: 5 points with flags 3 leave
    // those at 0.25, 0.5 and 0.75. The width is read again for the last column, as the first
    // removal has changed it.
    if (flags & 1)
        ramp.RemoveCol(0);
    if (flags & 2)
        ramp.RemoveCol(ramp.GetWidth() - 1);
    return ramp;
}

HLMatrix HLGenerateMixedGridChart(HLColorType type, const HLArray<int32_t>& steps)
{
    const int32_t n = HLColorTypeChannels(type);
    const int32_t count = HLGridPointCount(steps, n);
    const int32_t given = steps.GetCount() < n ? steps.GetCount() : n;
    HLMatrix chart(n, count, type);
    // Channels without a step count stay at their minimum in every column.
    for (int32_t i = given; i < n; ++i)
        for (int32_t k = 0; k < count; ++k)
            chart.GetRef(i, k) = HLColorTypeMin(type, i);
    HLPredefinedColorChartsLocal::GridDigits digits(steps);
    for (int32_t k = 0; k < count; ++k, digits.Next())
        for (int32_t i = 0; i < given; ++i)
            chart.GetRef(i, k) = HLPredefinedColorChartsLocal::ChannelValue(type, i, digits.Unit(i));
    return chart;
}

// Lists the corners of the device cube, each followed by the inner points of the edges that start
// there. With 3 channels and 5 steps there are 8 corners and 12 edges of 3 inner points, 44
// columns in all.
HLMatrix HLGenerateEdgesChart(HLColorType type, int32_t steps)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = HLColorTypeChannels(type);
    const int32_t inner = steps > 2 ? steps - 2 : 0;
    const int32_t corners = HLGridPointCount(2, n, n);
    // Each channel has one edge per corner at which it is 0, which is half of the corners.
    const int32_t count = CheckedColumnCount(corners + int64_t(n) * (corners / 2) * inner, n);
    HLMatrix chart(n, count, type);
    GridDigits corner(n, 2);
    for (int32_t q = 0, k = 0; q < corners; ++q, corner.Next()) {
        for (int32_t i = 0; i < n; ++i)
            chart.GetRef(i, k) = ChannelValue(type, i, corner[i]);
        ++k;
        for (int32_t c = 0; c < n; ++c) {
            // An edge is written only from its lower end, otherwise it would appear twice.
            if (corner[c] != 0)
                continue;
            for (int32_t j = 1; j <= inner; ++j, ++k) {
                for (int32_t i = 0; i < n; ++i)
                    chart.GetRef(i, k) = ChannelValue(type, i, corner[i]);
                // Only channel c moves along the edge. The divisor is at least 2, since the loop
                // runs only for 3 steps or more.
                chart.GetRef(c, k) = ChannelValue(type, c, static_cast<double>(j) / (steps - 1));
            }
        }
    }
    return chart;
}

// Starts with a full grid, then for each further channel halves the spacing and adds only selected
// new points, so the chart is densest near the faces, edges and corners. Three channels with 3
// steps go through grids of 3, 5 and 9 levels.
HLMatrix HLGenerateDynamicGridChart(HLColorType type, int32_t steps)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = HLColorTypeChannels(type);
    int32_t s = steps;
    int32_t width = 0;
    HLMatrix chart(n, HLGridPointCount(s, n, n), type);
    for (int32_t u = 0; u < n; ++u) {
        // 2s - 1 levels keep the old ones, which now have even digits.
        if (u > 0)
            s = CheckedColumnCount(2 * int64_t(s) - 1, 1);
        const int32_t total = HLGridPointCount(s, n, 1);
        GridDigits digits(n, s);
        for (int32_t k = 0; k < total; ++k, digits.Next()) {
            if (u > 0) {
                // In these counts f is the channels at an end and m those one step from it; same
                // and mirrored compare each digit with the first one and with its mirror image.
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
                // In round u at least u channels must be at an end and one more at an end or next
                // to it. With 5 levels in round 1, digits (0, 1, 2) give f = 1 and m = 1 and are
                // kept.
                const bool nearFaces = f >= u && f + m > u;
                // The grey axis is refined in every round but the last.
                const bool grey = same == n && u + 1 < n;
                // Picks the points one step inside the corners on the cube's space diagonals.
                const bool diagonal = mirrored == n && m > 0;
                // A point whose digits are all even belongs to the previous grid, so requiring an
                // odd digit prevents duplicates.
                if (!odd || !(nearFaces || grey || diagonal))
                    continue;
            }
            // The width doubles when the matrix is full, so that it is not resized for every
            // point; the columns already written must survive SetSize. The unused rest is cut off
            // after the loops.
            if (width == chart.GetWidth())
                chart.SetSize(n, CheckedColumnCount(width > 0 ? 2 * int64_t(width) : 1, n));
            for (int32_t i = 0; i < n; ++i)
                chart.GetRef(i, width) = ChannelValue(type, i, digits.Unit(i));
            ++width;
        }
    }
    chart.SetSize(n, width);
    chart.SetColorType(type);
    return chart;
}

// The levels are channel values, not shares of the range, and serve every channel alike; they are
// expected in ascending order. The random numbers are drawn in loop order, so changing the loops
// changes the chart.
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
            // The first and last level never move, so the chart keeps its full extent.
            if (jitter > 0 && d > 0 && d < c - 1) {
                const double e = jitter * random.UniformRange(-1, 1);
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
