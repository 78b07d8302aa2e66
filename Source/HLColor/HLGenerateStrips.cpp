#include "HLColor/HLGenerateStrips.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSortColors.h"

namespace HLGenerateStripsLocal {

// The patches darkest first.
HLMatrix SortedByLightness(const HLMatrix& patches)
{
    HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, patches);
    HLMatrix device = patches;
    HLSortColorsByChannel sorter(&lab, &device, 0);
    sorter.Sort(false);
    return device;
}

void CopyColumn(HLMatrix& to, int32_t toColumn, const HLMatrix& from, int32_t fromColumn)
{
    for (int32_t c = 0; c < from.GetHeight(); ++c)
        *to.GetUncheckedPtr(c, toColumn) = from.GetUnchecked(c, fromColumn);
}

// Whether exchanging b and c raises the smaller of the differences at the two outer joints: a is
// the patch before b, e the one after c.
bool ExchangeRaisesContrast(const HLColorDifference& dE, const HLMatrix& work, int32_t a, int32_t b,
                            int32_t c, int32_t e)
{
    const HLVector va = work.GetCol(a), vb = work.GetCol(b), vc = work.GetCol(c), ve = work.GetCol(e);
    return std::min(dE.Distance(va, vc), dE.Distance(vb, ve)) > std::min(dE.Distance(va, vb), dE.Distance(vc, ve));
}

void SwapColumns(HLMatrix& m, int32_t p, int32_t q)
{
    for (int32_t c = 0; c < m.GetHeight(); ++c)
        std::swap(*m.GetUncheckedPtr(c, p), *m.GetUncheckedPtr(c, q));
}

}  // namespace HLGenerateStripsLocal

HLGenerateStrips::HLGenerateStrips() : stripLength(0) {}

HLGenerateStrips::~HLGenerateStrips() = default;

void HLGenerateStrips::SetData(const HLMatrix& patches, int32_t length)
{
    chart = patches;
    stripLength = length >= 1 ? length : static_cast<int32_t>(std::sqrt(static_cast<double>(patches.GetWidth())));
}

void HLGenerateStrips::Generate()
{
    using namespace HLGenerateStripsLocal;
    const int32_t n = chart.GetWidth();
    if (n < 1 || stripLength < 1)
        return;
    const HLMatrix sorted = SortedByLightness(chart);
    const int32_t strips = (n + stripLength - 1) / stripLength;
    HLMatrix result(chart.GetHeight(), n, chart.GetColorType());
    int32_t filled = 0;
    for (int32_t i = 0; i < strips; ++i) {
        const int32_t m = (n - i + strips - 1) / strips;
        HLMatrix strip(chart.GetHeight(), m, chart.GetColorType());
        for (int32_t k = 0; k < m; ++k)
            CopyColumn(strip, k, sorted, i + k * strips);
        const HLMatrix ordered = OrderStrip(strip, i);
        for (int32_t k = 0; k < ordered.GetWidth() && filled < n; ++k)
            CopyColumn(result, filled++, ordered, k);
    }
    chart = result;
}

HLMatrix HLGenerateStrips::OrderStrip(const HLMatrix& strip, int32_t)
{
    using namespace HLGenerateStripsLocal;
    const int32_t m = strip.GetWidth();
    if (m < 1)
        return strip;
    const HLMatrix sorted = SortedByLightness(strip);
    HLMatrix out(strip.GetHeight(), m, strip.GetColorType());
    int32_t position = 0, pass = 0;
    for (int32_t k = 1; k < m; ++k) {
        if (position > m - 2)
            position = ++pass;
        CopyColumn(out, position, sorted, k);
        position += 3;
    }
    CopyColumn(out, m - 1, sorted, 0);
    if (m < 4)
        return out;

    // The differences are taken in the method's own working type, converted once.
    const HLColorDifference dE(kDeltaSort);
    HLMatrix work = HLColorConvertMatrix(dE.GetColorType(HLColorTypes::kLab), out);
    for (int32_t round = 0; round < m; ++round) {
        for (int32_t d = 2; d + 1 < m; ++d) {
            if (ExchangeRaisesContrast(dE, work, d - 2, d - 1, d, d + 1)) {
                SwapColumns(work, d - 1, d);
                SwapColumns(out, d - 1, d);
            }
        }
        for (int32_t d = 3; d + 1 < m; ++d) {
            if (ExchangeRaisesContrast(dE, work, d - 3, d - 2, d, d + 1)) {
                SwapColumns(work, d - 2, d);
                SwapColumns(out, d - 2, d);
            }
        }
    }
    return out;
}
