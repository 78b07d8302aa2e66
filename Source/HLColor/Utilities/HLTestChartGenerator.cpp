#include "HLColor/Utilities/HLTestChartGenerator.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"

namespace HLTestChartGeneratorLocal {

constexpr HLColorType k4CLR = HLMakeColorTypeCode('4', 'C', 'L', 'R');
constexpr HLColorType k5CLR = HLMakeColorTypeCode('5', 'C', 'L', 'R');

// The columns of m for which keep(column) holds, in order.
template <class Keep>
HLMatrix KeepColumns(const HLMatrix& m, Keep keep)
{
    int32_t count = 0;
    for (int32_t j = 0; j < m.GetWidth(); ++j)
        count += keep(j) ? 1 : 0;
    HLMatrix out(m.GetHeight(), count, m.GetColorType());
    for (int32_t j = 0, k = 0; j < m.GetWidth(); ++j) {
        if (!keep(j))
            continue;
        for (int32_t c = 0; c < m.GetHeight(); ++c)
            *out.GetUncheckedPtr(c, k) = m.GetUnchecked(c, j);
        ++k;
    }
    return out;
}

// The first ink is more than a grey component of the others (any of the listed channels used).
bool FirstAboveGreyComponent(const HLMatrix& m, int32_t j, int32_t usedChannels)
{
    bool used = false;
    for (int32_t c = 1; c <= usedChannels; ++c)
        used = used || m.GetUnchecked(c, j) > 0;
    return used && m.GetUnchecked(0, j) > std::min(m.GetUnchecked(1, j), m.GetUnchecked(2, j));
}

// Rows of the base grid placed into channels of a matrix of the type, all other channels 0.
HLMatrix PlaceRows(const HLMatrix& grid, HLColorType type, const int32_t* channels, int32_t rows)
{
    HLMatrix out(HLColorTypeChannels(type), grid.GetWidth(), type);
    out.Fill(0);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t j = 0; j < grid.GetWidth(); ++j)
            out.GetRef(channels[r], j) = grid.Get(r, j);
    return out;
}

void Append(HLMatrix& to, const HLMatrix& part)
{
    if (part.GetWidth() < 1)
        return;
    to = to.GetWidth() < 1 ? part : ConcatColumns(to, part);
}

}  // namespace HLTestChartGeneratorLocal

HLTestChartGenerator::HLTestChartGenerator() : inkLimit(400.0), highlightStep(0), jitter(0) {}

HLTestChartGenerator::HLTestChartGenerator(const HLMatrix& device, const HLMatrix& measured)
    : HLTestChartGenerator()
{
    SetData(device, measured);
}

HLTestChartGenerator::~HLTestChartGenerator() = default;

void HLTestChartGenerator::SetData(const HLMatrix& newDevice, const HLMatrix& newMeasured)
{
    device = newDevice;
    measured = newMeasured;
}

HLVector HLTestChartGenerator::GetLevels(int32_t n, double s) const
{
    if (n <= 0)
        return HLVector();
    HLVector levels(n);
    if (n > 3 && s > 0 && s < 100.0 / n) {
        levels[0] = 0;
        levels[1] = s;
        for (int32_t i = 2; i < n; ++i)
            levels[i] = (i - 1) * 100.0 / (n - 2);
        if (2 * levels.At(1) + levels.At(3) > 3 * levels.At(2))
            levels[2] = (2 * levels.At(1) + levels.At(3)) / 3;
    } else if (n > 1) {
        for (int32_t i = 0; i < n; ++i)
            levels[i] = i * 100.0 / (n - 1);
    }
    return levels;
}

int32_t HLStepsPerChannel(int32_t channels, int32_t patchCount)
{
    if (patchCount <= 1)
        return 0;
    if (channels < 2)
        return patchCount;
    return static_cast<int32_t>(std::pow(static_cast<double>(patchCount), 1.0 / channels));
}

int32_t HLTestChartGenerator::GetInkSector(int32_t channel) const
{
    if (device.GetWidth() < 1 || channel < 0 || channel >= device.GetHeight() ||
        measured.GetWidth() != device.GetWidth() || device.GetHeight() < 3)
        return -1;
    double distance = 0;
    const int32_t nearest = FindNearestColumn(device, HLChannelPrimary(device.GetColorType(), channel), &distance);
    if (nearest < 0 || distance > 20)
        return -1;
    return HLHueSectorOfColor(device, measured, measured.GetCol(nearest));
}

HLMatrix HLTestChartGenerator::MakeFourInkGrid(int32_t count) const
{
    using namespace HLTestChartGeneratorLocal;
    const HLMatrix grid = HLGenerateJitteredGridChart(k4CLR, GetLevels(count, highlightStep), jitter);
    return KeepColumns(grid, [&](int32_t j) { return grid.Get(3, j) > 0; });
}

HLMatrix HLTestChartGenerator::MakeFiveInkGrid(int32_t n) const
{
    using namespace HLTestChartGeneratorLocal;
    HLMatrix all(5, 0, k5CLR);
    for (int32_t i = 0; n >= 2 && i < n; ++i) {
        const HLMatrix four = MakeFourInkGrid((n * n - i * n + 2 * i) / n);
        HLMatrix five(5, four.GetWidth(), k5CLR);
        for (int32_t j = 0; j < four.GetWidth(); ++j) {
            for (int32_t c = 0; c < 3; ++c)
                *five.GetUncheckedPtr(c, j) = four.GetUnchecked(c, j);
            *five.GetUncheckedPtr(3, j) = 100.0 * i / (n - 1);
            *five.GetUncheckedPtr(4, j) = four.GetUnchecked(3, j);
        }
        Append(all, five);
    }
    return KeepColumns(all, [&](int32_t j) {
        double sum = 0;
        for (int32_t c = 0; c < 5; ++c)
            sum += all.GetUnchecked(c, j);
        return sum <= 400;
    });
}

HLMatrix HLTestChartGenerator::MakeSectorFourInkGrid(int32_t count) const
{
    using namespace HLTestChartGeneratorLocal;
    const HLMatrix grid = MakeFourInkGrid(count);
    return KeepColumns(grid, [&](int32_t j) { return !FirstAboveGreyComponent(grid, j, 2); });
}

HLMatrix HLTestChartGenerator::MakeSectorFiveInkGrid(int32_t count) const
{
    using namespace HLTestChartGeneratorLocal;
    const HLMatrix grid = MakeFiveInkGrid(count);
    return KeepColumns(grid, [&](int32_t j) { return !FirstAboveGreyComponent(grid, j, 3); });
}

HLMatrix HLTestChartGenerator::MakeExtraInkLayout(HLColorType type, int32_t steps, int32_t c, int32_t d,
                                                  int32_t e) const
{
    using namespace HLTestChartGeneratorLocal;
    const int32_t n = HLColorTypeChannels(type);
    if (steps <= 1)
        return HLMatrix(n, 0, type);
    if (d >= 0) {
        const int32_t base[3] = {d % 3, (d + 1) % 3, (d + 2) % 3};
        if (e < 0) {
            const int32_t rows[4] = {base[0], base[1], base[2], c};
            return PlaceRows(MakeSectorFourInkGrid(steps), type, rows, 4);
        }
        const int32_t rows[5] = {base[0], base[1], base[2], e, c};
        return PlaceRows(MakeSectorFiveInkGrid(steps), type, rows, 5);
    }
    if (e < 0) {
        const int32_t rows[4] = {0, 1, 2, c};
        return PlaceRows(MakeFourInkGrid(steps), type, rows, 4);
    }
    const int32_t rows[5] = {(e + 1) % 4, (e + 2) % 4, (e + 3) % 4, e, c};
    return PlaceRows(MakeFiveInkGrid(steps), type, rows, 5);
}

HLMatrix HLTestChartGenerator::MakeBaseLayout(HLColorType type, const HLArray<int32_t>& counts) const
{
    using namespace HLTestChartGeneratorLocal;
    const int32_t n = HLColorTypeChannels(type);
    const bool rgb = type == HLColorTypes::kRGB;
    const HLVector white = HLWhiteOfType(type);
    const HLVector black3 = HLBlackOfType(type, 3);
    const int32_t gridSteps = counts[0], greySteps = counts[1], rampSteps = counts[2], nearGreySteps = counts[3];

    HLMatrix grid(n, 0, type), ramps(n, 0, type), greys(n, 0, type);
    if (gridSteps >= 2) {
        HLVector levels = GetLevels(gridSteps, highlightStep);
        if (rgb)
            for (int32_t i = 0; i < levels.GetDim(); ++i)
                levels[i] = 255 - 2.55 * levels.At(i);
        grid = HLGenerateJitteredGridChart(type, levels, jitter);
    }
    if (greySteps > 0)
        Append(greys, HLGenerateRamp(white, black3, greySteps, 0));
    if (rampSteps > 1) {
        const int32_t highlights = counts[4], shadows = counts[5];
        for (int32_t p = 0; p < n; ++p) {
            const HLVector full = rgb ? HLColorConvert(HLColorTypes::kRGB, HLChannelPrimary(HLColorTypes::kCMY, p)) : HLChannelPrimary(type, p);
            const HLMatrix r = HLGenerateRamp(white, full, rampSteps, 0);
            if (highlights >= 1)
                Append(ramps, HLGenerateRamp(r.GetCol(0), r.GetCol(1), highlights + 2, 4));
            Append(ramps, r);
            if (shadows > 0)
                Append(ramps, HLGenerateRamp(r.GetCol(rampSteps - 2), r.GetCol(rampSteps - 1), shadows + 2, 0));
        }
    }
    if (nearGreySteps >= 3 && n >= 3) {
        HLVector a = rgb ? HLVector(3, HLColorTypes::kRGB) : white;
        HLVector z = rgb ? white : black3;
        const double l = gridSteps < 2 ? (z.At(0) - a.At(0)) * 0.1 : (z.At(0) - a.At(0)) / (2.0 * gridSteps - 2);
        // Each ramp is lifted in one channel at the light end and in the two others at the dark
        // end, each change applied to what the ramp before left.
        static const int32_t kLight[3][3] = {{1, 0, 0}, {-1, 1, 0}, {0, -1, 1}};
        static const int32_t kDark[3][3] = {{0, -1, -1}, {-1, 1, 0}, {0, -1, 1}};
        for (int32_t k = 0; k < 3; ++k) {
            for (int32_t c = 0; c < 3; ++c) {
                a[c] = a.At(c) + kLight[k][c] * l;
                z[c] = z.At(c) + kDark[k][c] * l;
            }
            Append(greys, HLGenerateRamp(a, z, nearGreySteps, 3));
        }
    }
    if (HLIsInkColorType(type) && n >= 3) {
        for (int32_t j = 0; j < greys.GetWidth(); ++j) {
            const double m = std::min({greys.Get(0, j), greys.Get(1, j), greys.Get(2, j)});
            const double s = m * (1 - m / 100);
            greys.GetRef(0, j) += 0.25 * s;
            greys.GetRef(1, j) -= 0.125 * s;
            greys.GetRef(2, j) -= 0.125 * s;
        }
    }
    HLMatrix result(n, 0, type);
    Append(result, grid);
    Append(result, ramps);
    Append(result, greys);
    return result;
}

HLMatrix HLTestChartGenerator::MakeExtraInkPairs(HLColorType type, int32_t b, int32_t s) const
{
    const int32_t n = HLColorTypeChannels(type);
    if (b < 2 || n < 5 || (n == 5 && s >= 0))
        return HLMatrix(n, 0, type);
    int32_t pairs = 0;
    for (int32_t q = 3; q <= n - 2; ++q)
        for (int32_t j = q + 1; j <= n - 1; ++j)
            pairs += (q == s || j == s) ? 0 : 1;
    const int64_t per = int64_t(b - 1) * (b - 1);
    if (per * pairs * n > HLMatrix::kMaxElements)
        HLRaise(ArgErr, nullptr, kSource, 250);
    HLMatrix out(n, static_cast<int32_t>(pairs * per), type);
    out.Fill(0);
    int32_t column = 0;
    for (int32_t q = 3; q <= n - 2; ++q) {
        for (int32_t j = q + 1; j <= n - 1; ++j) {
            if (q == s || j == s)
                continue;
            for (int32_t u = 1; u < b; ++u) {
                for (int32_t w = 1; w < b; ++w) {
                    *out.GetUncheckedPtr(q, column) = 100.0 * u / (b - 1);
                    *out.GetUncheckedPtr(j, column) = 100.0 * w / (b - 1);
                    ++column;
                }
            }
        }
    }
    return out;
}

HLMatrix HLTestChartGenerator::Generate(HLColorType, int32_t)
{
    HLRaise(UndefProc, nullptr, kSource, 1);
}
