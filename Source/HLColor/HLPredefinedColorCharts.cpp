#include "HLColor/HLPredefinedColorCharts.h"

#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace HLPredefinedColorChartsLocal {

constexpr const char* kSource = "Source/HLColor/HLPredefinedColorCharts";

// The base-s digits of consecutive grid indices, most significant first, counted up in place so
// that walking a grid costs no division and no allocation per point.
class GridDigits
{
public:
    GridDigits(int32_t n, int32_t base) : digits_(static_cast<size_t>(n), 0), base_(base) {}
    int32_t operator[](int32_t i) const { return digits_[static_cast<size_t>(i)]; }
    void Next()
    {
        for (size_t i = digits_.size(); i-- > 0;) {
            if (++digits_[i] < base_)
                return;
            digits_[i] = 0;
        }
    }
    // How many digits lie at an end of the range (0 or base - 1).
    int32_t CountEnds() const
    {
        int32_t f = 0;
        for (int32_t d : digits_)
            f += d == 0 || d == base_ - 1;
        return f;
    }

private:
    std::vector<int32_t> digits_;
    int32_t base_;
};

}  // namespace HLPredefinedColorChartsLocal

int32_t HLGridPointCount(const HLArray<int32_t>& steps, int32_t height)
{
    const int64_t limit = HLMatrix::kMaxElements / (height > 0 ? height : 1);
    int64_t count = 1;
    for (int32_t i = 0; i < steps.GetCount(); ++i) {
        const int64_t s = steps.GetAt(i) > 0 ? steps.GetAt(i) : 0;
        count *= s;
        if (count > limit)
            HLRaise(MemFullErr, "the grid has more points than a matrix can hold", HLPredefinedColorChartsLocal::kSource,
                    100);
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

HLMatrix HLGenerateSurfaceGridChart(HLColorType type, int32_t steps)
{
    using namespace HLPredefinedColorChartsLocal;
    const int32_t n = HLColorTypeChannels(type);
    if (n < 1)
        return HLMatrix(0, 0, type);
    int32_t s = steps;
    if (s < 2) {
        s = 33 / n;
        s = s <= 2 ? 3 : s >= 12 ? 11 : s;
    }
    // The walk visits every grid point once; bounding it like a one-row matrix keeps it finite.
    const int32_t total = HLGridPointCount(s, n, 1);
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
