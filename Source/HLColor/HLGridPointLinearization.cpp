/*
 * Holds one row of grid positions between 0 and 1 per channel and reads colours through it: Map
 * normalises a colour, interpolates each channel in its row, forwards or backwards, and returns it
 * in its own type. SetDefaultPositions or SetFromHistogram has to fill the rows first, and both
 * replace the type along with them. SampleToLinearization and SetFromLinearization carry the
 * placement into a set of curves, the first by running colours through the virtual DoTrafo, the
 * second by reshaping the curves already there.
 */
#include "HLColor/HLGridPointLinearization.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLColorTools.h"
#include "HLCore/HLError.h"

namespace HLGridPointLinearizationLocal {

struct GridPointTable
{
    // The requested grid size, a search key and not the length of values: size 17 lists 9
    // positions, which SetDefaultPositions stretches with Resample.
    int32_t size;
    std::vector<int32_t> values;
};

// Positions in 1/255 by grid size: the chromatic channels of CMYK, its black, and the channels of
// many-ink types.
const GridPointTable kGridPointsCMY[] = {
    {5, {0, 51, 102, 179, 255}},
    {6, {0, 26, 51, 102, 179, 255}},
    {7, {0, 26, 51, 102, 179, 217, 255}},
    {8, {0, 26, 51, 77, 102, 179, 217, 255}},
    {9, {0, 26, 51, 77, 102, 140, 179, 217, 255}},
    {17, {0, 26, 51, 77, 102, 140, 179, 217, 255}},
    {10, {0, 13, 26, 51, 77, 102, 140, 179, 217, 255}},
    {11, {0, 13, 26, 51, 77, 102, 140, 179, 217, 236, 255}},
};
const GridPointTable kGridPointsBlack[] = {
    {5, {0, 51, 102, 179, 255}},
    {6, {0, 51, 102, 153, 204, 255}},
    {7, {0, 26, 51, 102, 153, 204, 255}},
    {8, {0, 26, 51, 77, 102, 153, 204, 255}},
    {9, {0, 26, 51, 77, 102, 153, 204, 230, 255}},
    {17, {0, 26, 51, 77, 102, 153, 204, 230, 255}},
    {10, {0, 26, 51, 77, 102, 153, 179, 204, 230, 255}},
    {11, {0, 26, 51, 77, 102, 128, 153, 179, 204, 230, 255}},
};
const GridPointTable kGridPointsMultiInk[] = {
    {3, {0, 26, 255}},
    {4, {0, 26, 128, 255}},
    {5, {0, 26, 128, 217, 255}},
    {6, {0, 26, 77, 128, 217, 255}},
    {11, {0, 26, 77, 128, 217, 255}},
    {7, {0, 26, 77, 128, 179, 217, 255}},
    {8, {0, 26, 51, 77, 128, 179, 217, 255}},
    {9, {0, 26, 51, 77, 102, 128, 179, 217, 255}},
    {17, {0, 26, 51, 77, 102, 128, 179, 217, 255}},
    {10, {0, 13, 26, 51, 77, 102, 128, 179, 217, 255}},
};

// A size that is not listed gives an empty vector, on which SetDefaultPositions falls back to
// other positions.
template <size_t N>
HLVector GridPointsBySize(const GridPointTable (&table)[N], int32_t n)
{
    for (const GridPointTable& entry : table) {
        if (entry.size != n)
            continue;
        HLVector v(static_cast<int32_t>(entry.values.size()));
        for (int32_t i = 0; i < v.GetDim(); ++i)
            v[i] = entry.values[i] / 255.0;
        return v;
    }
    return HLVector();
}

// A single point lands on 0, which avoids dividing by n - 1 = 0.
HLVector GridPointsEven(int32_t n)
{
    HLVector v(n);
    for (int32_t i = 0; i < n; ++i)
        v[i] = n > 1 ? static_cast<double>(i) / (n - 1) : 0;
    return v;
}

void GridPointsRemove(std::vector<double>& p, size_t k)
{
    p.erase(p.begin() + static_cast<std::ptrdiff_t>(k));
}

// The raw positions (0, the bins above the threshold, 1) merged, grown and thinned to n.
void GridPointsFit(std::vector<double>& p, int32_t n)
{
    // Merges crowded positions until the narrowest gap is at least half the mean gap. The left
    // point of the gap goes, or the right one in the first gap, so 0 and 1 both survive. With 0,
    // 0.4, 0.45, 1 the gap 0.05 is below 0.5 / 3, so 0.4 goes; the next narrowest, 0.45, passes
    // 0.5 / 2 and the loop ends.
    while (p.size() > 2) {
        size_t k = 0;
        for (size_t j = 1; j + 1 < p.size(); ++j)
            if (p[j + 1] - p[j] < p[k + 1] - p[k])
                k = j;
        if (p[k + 1] - p[k] >= 0.5 / static_cast<double>(p.size() - 1))
            break;
        GridPointsRemove(p, k < 1 ? 1 : k);
    }
    // With only the two ends left the samples give no usable placement, so the positions become
    // even.
    if (p.size() <= 2) {
        p.clear();
        for (int32_t i = 0; i < n; ++i)
            p.push_back(n > 1 ? static_cast<double>(i) / (n - 1) : 0);
    }
    // Each pass halves one cell. From 9 points on, a first cell of 0.09 or wider is split before
    // all others, then a last cell that wide.
    while (static_cast<int32_t>(p.size()) < n) {
        size_t count = p.size();
        size_t k = 0;
        if (count >= 9 && p[1] >= 0.09) {
            k = 0;
        } else if (count >= 9 && p[count - 2] <= 0.91) {
            k = count - 2;
        } else {
            double best = -1;
            for (size_t j = 0; j + 1 < count; ++j) {
                // Width decides; the small second term separates cells of similar width in favour
                // of those starting far from 0.6. Of two cells 0.2 wide, one starting at 0 scores
                // 0.206 and one at 0.4 scores 0.202.
                double score = (p[j + 1] - p[j]) + 0.01 * std::fabs(0.6 - p[j]);
                if (score > best) {
                    best = score;
                    k = j;
                }
            }
        }
        p.insert(p.begin() + static_cast<std::ptrdiff_t>(k) + 1, (p[k] + p[k + 1]) / 2);
    }
    // Drops the inner point whose two neighbours lie closest together, which leaves the smallest
    // new gap; the ends are not candidates.
    while (static_cast<int32_t>(p.size()) > n && p.size() > 2) {
        size_t k = 1;
        for (size_t j = 2; j + 1 < p.size(); ++j)
            if (p[j + 1] - p[j - 1] < p[k + 1] - p[k - 1])
                k = j;
        GridPointsRemove(p, k);
    }
}

}  // namespace HLGridPointLinearizationLocal

HLLinearizeGridPoints::HLLinearizeGridPoints() : type_(0) {}

HLLinearizeGridPoints::HLLinearizeGridPoints(int32_t gridPoints, HLColorType type, HLColorType partner) : type_(0)
{
    SetDefaultPositions(gridPoints, type, partner);
}

HLLinearizeGridPoints::~HLLinearizeGridPoints() = default;

int32_t HLLinearizeGridPoints::GetSrcDim() const
{
    return HLColorTypeChannels(type_);
}

int32_t HLLinearizeGridPoints::GetDstDim(int32_t) const
{
    return HLColorTypeChannels(type_);
}

const HLVector& HLLinearizeGridPoints::GetPositions(int32_t channel) const
{
    if (channel < 0 || channel >= GetPositionCount())
        HLRaise(IndexError, nullptr, kSource, 1540);
    return positions_[channel];
}

// Channels without a row keep their value, so an object without positions changes no channel. The
// type of the input is not compared with type_.
HLVector HLLinearizeGridPoints::Map(const HLVector& in, bool inverse) const
{
    HLVector v = HLColorToNorm(in);
    const int32_t count = std::min(v.GetDim(), GetPositionCount());
    for (int32_t i = 0; i < count; ++i) {
        const HLVector& p = positions_[i];
        v[i] = inverse ? p.InverseInterpolate(v.At(i)) : p.Interpolate(v.At(i));
    }
    return HLNormToColor(v, in.GetColorType());
}

HLVector HLLinearizeGridPoints::DoTrafo(const HLVector& in)
{
    return Map(in, false);
}

// A value on an inner position gets that position as both low and high. Beyond the ends, the side
// without a position keeps the value itself.
void HLLinearizeGridPoints::GetGridCell(const HLVector& in, HLVector& low, HLVector& high) const
{
    HLVector v = HLColorToNorm(in);
    low = v;
    high = v;
    const int32_t count = std::min(v.GetDim(), GetPositionCount());
    for (int32_t i = 0; i < count; ++i) {
        const HLVector& p = positions_[i];
        const double x = v.At(i);
        const int32_t m = p.GetDim();
        for (int32_t j = 0; j < m && p.At(j) <= x; ++j)
            low[i] = p.At(j);
        // Stops at index 1, so a value on the first position still gets a cell with width: for
        // positions 0, 0.5, 1 the input 0 yields low 0 and high 0.5.
        for (int32_t k = m - 1; k >= 1 && p.At(k) >= x; --k)
            high[i] = p.At(k);
    }
    low = HLNormToColor(low, in.GetColorType());
    high = HLNormToColor(high, in.GetColorType());
}

void HLLinearizeGridPoints::SetDefaultPositions(int32_t gridPoints, HLColorType type, HLColorType partner)
{
    using namespace HLGridPointLinearizationLocal;
    type_ = type;
    positions_.clear();
    const int32_t channels = HLColorTypeChannels(type);
    HLVector a;
    HLVector b;
    HLVector c;
    if (type == HLColorTypes::kCMYK) {
        a = GridPointsBySize(kGridPointsCMY, gridPoints);
        b = GridPointsBySize(kGridPointsBlack, gridPoints);
    } else if (channels > 4) {
        a = GridPointsBySize(kGridPointsMultiInk, gridPoints);
    }
    // Between two ink types black is treated like the other inks, so the black table just read is
    // replaced, and the channels after the fourth follow the same row.
    if (HLIsInkColorType(type) && HLIsInkColorType(partner)) {
        b = a;
        c = a;
    }
    // The fallbacks depend on this order: b may copy a only after a is certain to hold something.
    // The two-point row 0, 1 is stretched to the grid size below.
    if (!a.GetDim())
        a = GridPointsEven(2);
    if (!b.GetDim())
        b = a;
    if (!c.GetDim())
        c = GridPointsEven(2);
    a = a.Resample(gridPoints);
    b = b.Resample(gridPoints);
    c = c.Resample(gridPoints);
    // The first three channels use a, the fourth b and the rest c, which is even unless both types
    // are ink types.
    for (int32_t i = 0; i < channels; ++i)
        positions_.push_back(i < 3 ? a : i == 3 ? b : c);
}

void HLLinearizeGridPoints::SetFromHistogram(int32_t gridPoints, const HLMatrix& samples, int32_t mode)
{
    using namespace HLGridPointLinearizationLocal;
    HLMatrix histogram = HLChannelHistogram(samples, 256);
    type_ = samples.GetColorType();
    positions_.clear();
    const int32_t h = samples.GetHeight();
    const int32_t w = samples.GetWidth();
    if (mode == 5)
        HLRaise(ArgErr, nullptr, kSource, 1601);
    // Any other mode gives 0, and each channel keeps its own histogram. Averaged channels end up
    // with identical rows and therefore identical nodes.
    int32_t averaged = mode == 1 ? std::min(h, 3) : mode == 2 ? std::min(h, 4) : mode == 3 ? h : 0;
    if (h >= 2 && averaged > 0) {
        for (int32_t bin = 0; bin < 256; ++bin) {
            double sum = 0;
            for (int32_t r = 0; r < averaged; ++r)
                sum += histogram.Get(r, bin);
            for (int32_t r = 0; r < averaged; ++r)
                histogram.GetRef(r, bin) = sum / averaged;
        }
    }
    // The threshold grows with the root of the amount of data: 3 channels of 600 samples give
    // sqrt(900), so a bin needs more than 30 to become a node. The product is formed in 64 bits
    // because h * w may exceed 32.
    const double threshold = std::sqrt(static_cast<double>(static_cast<int64_t>(h) * w / 2));
    for (int32_t i = 0; i < h; ++i) {
        std::vector<double> p{0.0};
        // Bins 0 and 255 are left out because the ends are added regardless of their counts.
        for (int32_t bin = 1; bin <= 254; ++bin)
            if (histogram.Get(i, bin) > threshold)
                p.push_back(bin / 255.0);
        p.push_back(1.0);
        // Without fitting, the rows of different channels may differ in length.
        if (gridPoints > 0)
            GridPointsFit(p, gridPoints);
        positions_.emplace_back(static_cast<int32_t>(p.size()), 0, p.data());
    }
}

// DoTrafo is virtual, so the same loop yields the opposite curves for HLDeLinearizeGridPoints.
void HLLinearizeGridPoints::SampleToLinearization(HLVectorLinearization& set)
{
    const int32_t channels = set.GetChannelCount();
    const int32_t dim = std::max(channels, HLColorTypeChannels(type_));
    for (int32_t i = 0; i < channels; ++i) {
        HLVector x(dim);
        HLVector table(256);
        for (int32_t j = 0; j < 256; ++j) {
            x[i] = j / 255.0;
            // The result may overwrite x, since x[i] is set afresh for each entry and Map handles
            // the channels independently.
            x = DoTrafo(x);
            table[j] = x.At(i);
        }
        set.GetCurve(i).SetValues(table);
    }
}

// The output for x is its cell number plus the share of the curve's rise within that cell, divided
// by the number of cells. With nodes 0, 0.25, 1 and a straight curve, x = 0.5 lies in cell 1 at
// (0.5 - 0.25) / 0.75 = 1/3 and becomes (1 + 1/3) / 2 = 0.667.
void HLLinearizeGridPoints::SetFromLinearization(HLVectorLinearization& set) const
{
    const int32_t count = std::min(set.GetChannelCount(), GetPositionCount());
    for (int32_t i = 0; i < count; ++i) {
        HLCurveLinearization& curve = set.GetCurve(i);
        const HLVector& p = positions_[i];
        const int32_t m = p.GetDim();
        // Fewer than two nodes enclose no cell, so the curve stays as it is.
        if (m < 2)
            continue;
        // Gives the table at least as many entries as there are nodes, which also keeps e - 1
        // above zero.
        if (curve.GetForm() < m)
            curve.Resample(256);
        const int32_t e = curve.GetForm();
        HLVector table(e);
        for (int32_t j = 0; j < e; ++j) {
            const double x = static_cast<double>(j) / (e - 1);
            int32_t q = 0;
            // The search starts at m - 2, so x = 1 falls into the last cell and q + 1 remains a
            // valid index.
            if (m >= 3)
                for (int32_t k = m - 2; k >= 0; --k)
                    if (p.At(k) <= x) {
                        q = k;
                        break;
                    }
            const double k0 = curve.Apply(p.At(q));
            const double k1 = curve.Apply(p.At(q + 1));
            // A flat cell maps every input to the cell's start instead of dividing by zero.
            const double fraction = k1 != k0 ? (curve.Apply(x) - k0) / (k1 - k0) : 0;
            table[j] = (q + fraction) / (m - 1);
        }
        // Stored only after the loop, because every entry is computed from the old shape of the
        // curve.
        curve.SetValues(table);
    }
}

HLDeLinearizeGridPoints::HLDeLinearizeGridPoints() = default;

HLDeLinearizeGridPoints::HLDeLinearizeGridPoints(int32_t gridPoints, HLColorType type, HLColorType partner)
    : HLLinearizeGridPoints(gridPoints, type, partner)
{
}

HLDeLinearizeGridPoints::~HLDeLinearizeGridPoints() = default;

HLVector HLDeLinearizeGridPoints::DoTrafo(const HLVector& in)
{
    return Map(in, true);
}
