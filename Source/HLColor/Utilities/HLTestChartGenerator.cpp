#include "HLColor/Utilities/HLTestChartGenerator.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/HLSortColors.h"
#include "HLCore/HLRandom.h"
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

namespace HLTestChartGeneratorLocal {

void RemoveDuplicates(HLMatrix& m)
{
    if (m.GetWidth() > 1)
        RemoveDuplicateColumns(m, m, 0.1);
}

// Keeps the first count patches.
void CutTo(HLMatrix& m, int32_t count)
{
    if (m.GetWidth() > count) {
        const HLColorType type = m.GetColorType();
        m.SetSize(m.GetHeight(), std::max(count, 0));
        m.SetColorType(type);
    }
}

// Every value rounded to the nearest of 256 levels of its channel's range.
HLMatrix Quantise(const HLMatrix& m)
{
    if (m.GetWidth() < 1)
        return m;
    HLLevelsTrafo levels(256, 0);
    HLMatrix out = levels.DoTrafoMatrix(m, nullptr);
    out.SetColorType(m.GetColorType());
    return out;
}

int64_t SumOfCubes(const HLArray<int32_t>& plan)
{
    int64_t sum = 0;
    for (int32_t i = 0; i < plan.GetCount(); ++i)
        sum += int64_t(plan[i]) * plan[i] * plan[i];
    return sum;
}

HLArray<int32_t> Counts6(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f)
{
    HLArray<int32_t> counts;
    for (int32_t v : {a, b, c, d, e, f})
        counts.Add(v);
    return counts;
}

HLArray<int32_t> SixCounts(int32_t value, int32_t first)
{
    HLArray<int32_t> counts;
    for (int32_t i = 0; i < 6; ++i)
        counts.Add(i == 0 ? first : value);
    return counts;
}

}  // namespace HLTestChartGeneratorLocal

HLMatrix HLTestChartGenerator::Generate(HLColorType type, int32_t minCount, int32_t maxCount)
{
    using namespace HLTestChartGeneratorLocal;
    if (minCount > kMaxPatchCount || maxCount > kMaxPatchCount)
        HLRaise(ArgErr, nullptr, kSource, 20);
    maxCount = std::max(maxCount, minCount);
    const int32_t n = HLColorTypeChannels(type);
    HLArray<int32_t> counts = SixCounts(maxCount, HLStepsPerChannel(n, maxCount));

    HLMatrix chart;
    if (maxCount == 1) {
        const HLVector primary = HLChannelPrimary(type, 0);
        chart = HLMatrix(primary.GetDim(), 1, type);
        chart.SetCol(0, primary);
        chart.SetColorType(type);
    } else if (n <= 3) {
        chart = FitChartParams(type, maxCount, counts);
    } else if (type == HLColorTypes::kCMYK) {
        chart = GenerateCMYK(type, maxCount);
    } else {
        chart = GenerateMultiInk(type, maxCount);
    }
    if (chart.GetWidth() < 1) {
        counts[0] = 2;
        chart = FitChartParams(type, maxCount, counts);
    }
    if (inkLimit > 0 && chart.GetWidth() > 0) {
        HLInkLimitTrafo limit(400);
        limit.SetInkTotal(inkLimit);
        HLMatrix limited = limit.DoTrafoMatrix(chart, nullptr);
        limited.SetColorType(chart.GetColorType());
        chart = limited;
    }
    RemoveDuplicates(chart);
    CutTo(chart, maxCount);
    if (chart.GetWidth() < 1)
        chart = HLMatrix(n, 0, type);

    if (chart.GetWidth() < minCount) {
        HLRandom random(123456789);
        random.SetSeed(chart.GetHeight() * chart.GetWidth() + random.GetSeed());
        // Without a limit every channel may be full; a total of 0 would scale each colour to paper.
        const double total = inkLimit > 0 ? inkLimit : 100.0 * chart.GetHeight();
        const HLColorType chartType = chart.GetColorType();
        HLMatrix filled(chart.GetHeight(), minCount, chartType);
        for (int32_t j = 0; j < chart.GetWidth(); ++j)
            for (int32_t c = 0; c < chart.GetHeight(); ++c)
                *filled.GetUncheckedPtr(c, j) = chart.GetUnchecked(c, j);
        for (int32_t j = chart.GetWidth(); j < minCount; ++j) {
            const HLVector color = HLRandomSpreadColor(chart, random.Next(), total, 4);
            for (int32_t c = 0; c < chart.GetHeight(); ++c)
                *filled.GetUncheckedPtr(c, j) = color.At(c);
            // The spread measure sees every patch so far.
            HLMatrix grown(chart.GetHeight(), j + 1, chartType);
            for (int32_t k = 0; k <= j; ++k)
                for (int32_t c = 0; c < chart.GetHeight(); ++c)
                    *grown.GetUncheckedPtr(c, k) = filled.GetUnchecked(c, k);
            chart = grown;
        }
        chart = filled;
    }
    return Quantise(chart);
}

HLMatrix HLTestChartGenerator::FitChartParams(HLColorType type, int32_t maxCount, const HLArray<int32_t>& params) const
{
    using namespace HLTestChartGeneratorLocal;
    if (params.GetCount() < 6)
        HLRaise(IndexError, nullptr, kSource, 21);
    const int32_t n = HLColorTypeChannels(type);
    int32_t primSteps = params[2];
    if (n > 0 && params[2] >= (maxCount + n - 1) / n)
        primSteps = (maxCount + n - 1) / n;
    // With a grid the ramps follow its size; without one they use primSteps with refinements.
    const auto start = [primSteps](int32_t grid) {
        const int32_t ramp = grid >= 2 ? 2 * grid - 1 : primSteps;
        return Counts6(grid >= 2 ? grid : 0, ramp, ramp, ramp, 4, 1);
    };
    HLArray<int32_t> cur = start(params[0]);
    for (;;) {
        for (int32_t i = 0; i < 6; ++i)
            cur[i] = std::min(cur[i], params[i]);
        HLMatrix chart = MakeBaseLayout(type, cur);
        RemoveDuplicates(chart);
        if (chart.GetWidth() <= maxCount)
            return chart;
        if (cur[0] <= 2 && cur[4] <= 0) {
            HLSortColorsByPriority sorter(&chart, &chart, nullptr);
            sorter.Sort(false);
            CutTo(chart, maxCount);
            return chart;
        }
        if (cur[0] > 2) {
            cur[0] -= 1;
            cur[2] = 2 * cur[0] - 1;
            cur[1] = cur[2];
            cur[3] = cur[2];
        } else if (cur[0] == 2 && cur[3] > 0) {
            cur[3] = 0;
            cur[4] = 0;
            cur[5] = 0;
        } else if (cur[0] == 2 && cur[2] > 0) {
            cur[2] -= 1;
            cur[1] = cur[2];
        } else if (cur[0] == 2) {
            cur = start(0);
        } else if (cur[2] > 3) {
            cur[2] -= 1;
            cur[1] = cur[2];
        } else if (cur[2] > 1 && cur[4] > 0) {
            cur[4] -= 1;
            if (cur[5] > 0)
                cur[5] = -1;
            cur[3] = 0;
        } else if (cur[2] > 1 && cur[1] > 0) {
            cur[1] = 0;
        } else if (cur[2] <= 1) {
            return chart;
        } else {
            cur[2] -= 1;
        }
    }
}

HLArray<int32_t> HLTestChartGenerator::PlanBlackLayers(int32_t budget)
{
    using namespace HLTestChartGeneratorLocal;
    HLArray<int32_t> plan;
    if (budget <= 15)
        return plan;
    int32_t top = static_cast<int32_t>(std::pow(static_cast<double>(budget), 1.0 / 3.0));
    int32_t layers = 0, last = 0;
    while (top > 1) {
        if (plan.GetCount() == 0) {
            if (layers < 2)
                layers = (top + 1) / 2 + 1;
            if (last < 2)
                last = top / 6 + 2;
            const int32_t step = (top - last) / (layers - 1);
            for (int32_t i = 0; i < layers - 1; ++i)
                plan.Add(top - i * step);
            plan.Add(last);
        }
        if (SumOfCubes(plan) <= budget)
            return plan;
        bool lowered = false;
        for (int32_t i = layers - 2; i >= 1 && !lowered; --i) {
            if (plan[i] - plan[i + 1] > plan[i - 1] - plan[i]) {
                plan[i] -= 1;
                lowered = true;
            }
        }
        if (lowered)
            continue;
        plan = HLArray<int32_t>();
        if (last > 2 && last - 1 == (top - 1) / 6 + 2) {
            last -= 1;
        } else if (layers > 2 && layers - 1 == top / 2 + 1) {
            layers -= 1;
            last = 0;
        } else {
            top -= 1;
            layers = 0;
            last = 0;
        }
    }
    return HLArray<int32_t>();
}

HLMatrix HLTestChartGenerator::GenerateCMYK(HLColorType type, int32_t maxCount) const
{
    using namespace HLTestChartGeneratorLocal;
    const int32_t n = HLColorTypeChannels(type);
    HLRandom random(123456789);
    int32_t budget = maxCount;
    HLMatrix result(n, 0, type);
    for (;;) {
        result = HLMatrix(n, 0, type);
        const HLArray<int32_t> plan = PlanBlackLayers(budget);
        const int32_t layers = plan.GetCount();
        if (layers < 1 || n < 4)
            break;
        const HLVector black = GetLevels(layers, highlightStep);
        for (int32_t i = 0; i < layers; ++i) {
            double h = highlightStep;
            if (highlightStep > 0 && plan[i] > 1 && i > 1)
                h += (100.0 / (plan[i] - 1) - h) * black.At(i) * 0.01;
            const HLMatrix cmy = HLGenerateJitteredGridChart(HLColorTypes::kCMY, GetLevels(plan[i], h), jitter);
            HLMatrix grid(n, cmy.GetWidth(), type);
            grid.Fill(0);
            const bool jittered = jitter > 0 && i > 0 && i + 1 < layers;
            for (int32_t j = 0; j < cmy.GetWidth(); ++j) {
                for (int32_t c = 0; c < 3; ++c)
                    *grid.GetUncheckedPtr(c, j) = cmy.GetUnchecked(c, j);
                double k = black.At(i);
                if (jittered) {
                    const double v = jitter * random.UniformRange(-1, 1);
                    if (v < 0)
                        k += v * (i < 2 ? 1.0 : 0.5) * (black.At(i) - black.At(i - 1));
                    else
                        k += v * (i + 2 < layers ? 0.5 : 1.0) * (black.At(i + 1) - black.At(i));
                }
                *grid.GetUncheckedPtr(3, j) = k;
            }
            Append(result, grid);
        }
        const int32_t s = plan[0];
        Append(result, MakeBaseLayout(type, Counts6(0, 3 * s - 2, 2 * s - 1, 2 * s - 1, 2, 1)));
        RemoveDuplicates(result);
        if (maxCount >= result.GetWidth())
            break;
        const int64_t next = SumOfCubes(plan) - 1;
        if (next < 0)
            break;
        budget = static_cast<int32_t>(next);
    }
    if (result.GetWidth() < 1)
        result = FitChartParams(type, maxCount, SixCounts(maxCount, 2));
    return result;
}

HLMatrix HLTestChartGenerator::GenerateMultiInk(HLColorType type, int32_t maxCount) const
{
    using namespace HLTestChartGeneratorLocal;
    const int32_t n = HLColorTypeChannels(type);
    if (n <= 3)
        return FitChartParams(type, maxCount, SixCounts(maxCount, HLStepsPerChannel(n, maxCount)));
    int32_t cyan = 0, magenta = 1, yellow = 2, black = 3;
    if (device.GetWidth() > 0)
        HLIdentifyInkChannels(device, measured, cyan, magenta, yellow, black);
    if (n == 4 && cyan == 0 && magenta == 1 && yellow == 2 && black == 3)
        return GenerateCMYK(type, maxCount);
    int32_t g, first, quota;
    if (black < 0 || n <= 4) {
        g = maxCount / (n - 3);
        first = 3;
        quota = static_cast<int32_t>(int64_t(maxCount) * (n - 3) / (n - 1));
    } else {
        g = maxCount / (n - 4);
        first = 4;
        quota = static_cast<int32_t>(int64_t(maxCount) * (n - 4) / (n - 2));
    }
    int32_t r = g > 1 ? static_cast<int32_t>(std::pow(static_cast<double>(g), 0.25)) : 0;
    HLMatrix part(n, 0, type);
    for (; r >= 1; --r) {
        part = HLMatrix(n, 0, type);
        for (int32_t i = first; i < n && part.GetWidth() <= quota; ++i)
            Append(part, MakeExtraInkLayout(type, r, i, GetInkSector(i), black));
        if (part.GetWidth() > quota)
            continue;
        Append(part, MakeExtraInkPairs(type, r, black));
        HLMatrix whole = GenerateCMYK(type, maxCount - part.GetWidth());
        Append(whole, part);
        part = whole;
        RemoveDuplicates(part);
        if (part.GetWidth() <= maxCount)
            break;
    }
    // An extra-ink part above the budget stays as it is; the caller cuts it.
    if (part.GetWidth() < 1)
        part = GenerateCMYK(type, maxCount);
    return part;
}

HLMatrix HLTestChartGenerator::GenerateRamps(HLColorType type, int32_t minCount, int32_t maxCount) const
{
    using namespace HLTestChartGeneratorLocal;
    maxCount = std::max(maxCount, minCount);
    HLArray<int32_t> counts = SixCounts(maxCount, 0);
    counts[3] = 0;
    HLMatrix chart = FitChartParams(type, maxCount, counts);
    RemoveDuplicates(chart);
    CutTo(chart, maxCount);
    if (chart.GetWidth() < 1)
        chart = HLMatrix(HLColorTypeChannels(type), 0, type);
    if (chart.GetWidth() < minCount) {
        const HLVector paper = HLWhiteOfType(type);
        HLMatrix filled(chart.GetHeight(), minCount, type);
        for (int32_t j = 0; j < minCount; ++j)
            for (int32_t c = 0; c < chart.GetHeight(); ++c)
                *filled.GetUncheckedPtr(c, j) = j < chart.GetWidth() ? chart.GetUnchecked(c, j) : paper.At(c);
        chart = filled;
    }
    return Quantise(chart);
}
