#include "HLColor/MeasCo/HLReorderingTool.h"

#include <algorithm>
#include <cstdlib>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"

namespace {

// The mode "SortChannelWise" sets.
constexpr int32_t kSortChannelWise = 8;

// The row length of the chart's layout keywords (or the default for n patches), held within
// 1..n patches so that a stored length cannot call for more fillers than there are patches.
int32_t RowLength(const HLColorChart& chart, int32_t n)
{
    HLString text = chart.GetKeyword("LGOROWLENGTH");
    if (text.IsEmpty())
        text = chart.GetKeyword("HLORIENTATION");
    int32_t length = text.ToLong();
    if (length == 0)
        length = HLDefaultChartLayout(n);
    if (n > 0)
        length = length < 0 ? -std::clamp(-length, 1, n) : std::clamp(length, 1, n);
    return length;
}

// The sample of the chart's device data (else its main data) nearest to unprinted paper.
int32_t PaperPatch(const HLColorChart& chart)
{
    HLMatrix m = chart.GetData(HLColorTypes::kDeviceClass);
    if (m.GetWidth() < 1)
        m = chart.GetData(0);
    const HLVector paper = HLColorConvert(m.GetColorType(), HLVector(4, HLColorTypes::kCMYK, 0, 0, 0, 0));
    return FindNearestColumn(m, paper, nullptr);
}

// The matrix grown to end columns by copies of the filler column.
HLMatrix WithFillers(const HLMatrix& m, int32_t end, int32_t filler)
{
    const int32_t n = m.GetWidth(), h = m.GetHeight();
    HLMatrix grown(h, end, m.GetColorType());
    for (int32_t k = 0; k < end; ++k) {
        const int32_t from = k < n ? k : filler;
        for (int32_t r = 0; r < h; ++r)
            *grown.GetUncheckedPtr(r, k) = m.GetUnchecked(r, from);
    }
    return grown;
}

void NameFillers(HLDataBase& keywords, int32_t n, int32_t end)
{
    for (const char* name : {"SAMPLE_ID", "SAMPLE_NAME"}) {
        HLDataBase* level = keywords.FindSubDataBase(name);
        for (int32_t k = n; level && k < end; ++k)
            level->SetString(HLString().Format("%d", static_cast<int>(k)),
                             HLString().Format("Dummy_%d", static_cast<int>(k - n + 1)));
    }
}

// The channel-wise sort of the matrix with the order it made (new position to old). The old
// positions ride along as a last row: the sort compares channels first to last, so that row only
// decides between patches equal in every channel, where it keeps their order.
HLMatrix SortedWithOrder(const HLMatrix& m, int32_t& layout, HLDataBase* records, HLArray<int32_t>& order)
{
    const int32_t h = m.GetHeight(), n = m.GetWidth();
    HLMatrix withIndex(h + 1, n);
    withIndex.SetSubMatrix(0, 0, m);
    for (int32_t j = 0; j < n; ++j)
        withIndex.GetRef(h, j) = j;
    HLMatrix sorted;
    HLReorderChart(sorted, withIndex, layout, kSortChannelWise, records);
    order.RemoveAll();
    for (int32_t j = 0; j < n; ++j)
        order.Add(static_cast<int32_t>(sorted.Get(h, j)));
    HLMatrix out = sorted.GetSubMatrix(0, 0, h, n);
    out.SetColorType(m.GetColorType());
    return out;
}

HLMatrix InOrder(const HLMatrix& m, const HLArray<int32_t>& order)
{
    HLMatrix out(m.GetHeight(), m.GetWidth(), m.GetColorType());
    for (int32_t j = 0; j < m.GetWidth(); ++j)
        out.SetCol(j, m.GetCol(order[j]));
    return out;
}

}  // namespace

HLString MeasCoReorder::GetName() const
{
    static const char* const kLabels[] = {"(Swap Rows with Columns)", "(Rotate by 90\u00b0)",
                                          "(Rotate by 180\u00b0)",    "(Rotate by 270\u00b0)",
                                          "(Mirror Horizontally)",    "(Mirror Vertically)"};
    HLString name("Reorder Matrix ");
    name += mode_ >= 2 && mode_ <= 7 ? kLabels[mode_ - 2] : "(Unknown mode)";
    return name;
}

void MeasCoReorder::SetOption(const HLString& key, const HLString& value)
{
    if (key == "SwapRowsCols") {
        mode_ = value.ToBool() ? 2 : 0;
    } else if (key == "Rotate") {
        if (value == "90")
            mode_ = 3;
        else if (value == "180")
            mode_ = 4;
        else if (value == "270")
            mode_ = 5;
    } else if (key == "Mirror") {
        if (value == "Horizontal")
            mode_ = 6;
        else if (value == "Vertical")
            mode_ = 7;
    } else if (key == "Mode") {
        static const char* const kWords[] = {"SwapRowsCols", "Rotate90", "Rotate180", "Rotate270",
                                             "MirrorH",      "MirrorV",  "SortChannelWise"};
        const auto* word = std::find_if(std::begin(kWords), std::end(kWords), [&](const char* w) { return value == w; });
        if (word == std::end(kWords))
            HLRaise(ArgErr, nullptr, kSource, 640);
        mode_ = static_cast<int32_t>(word - std::begin(kWords)) + 2;
    } else {
        RaiseUnknownOption(650);
    }
}

bool MeasCoReorder::CanApply(const MeasCoData& data) const
{
    return (data.SelectedCount() == 1 || data.Count() == 1) && (data.AllHaveCIE(false) || data.AllHaveDCS(false));
}

MeasCoData MeasCoReorder::Apply(const MeasCoData& data, HLProgress*)
{
    MeasCoData result;
    for (int32_t i = 0, n = data.Count(); i < n; ++i) {
        if (data.IsConsidered(i, false))
            result.AddChart(ProcessChart(data.GetChart(i), nullptr, nullptr), data.IsSelected(i));
        else
            result.AddChart(data.GetChart(i), false);
    }
    return result;
}

HLColorChart MeasCoReorder::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress*)
{
    HLColorChart result;
    const int32_t n = chart.GetData(0).GetWidth();
    const int32_t length = RowLength(chart, n);
    const int32_t rowLength = std::abs(length);
    HLDataBase keywords(*chart.GetKeywords());
    const int32_t filler = n > 0 && n % rowLength != 0 ? PaperPatch(chart) : -1;
    const int32_t end = rowLength * (n / rowLength + 1);
    int32_t returned = length;
    // The records move with the first matrix only: every matrix makes the same moves. Sorting
    // orders the first matrix by its own values and the others follow its order, so that each
    // patch keeps its device values and its measurements together.
    bool recordsMoved = false;
    HLArray<int32_t> order;
    for (int32_t i = 0, count = chart.GetDataCount(); i < count; ++i) {
        HLMatrix matrix = chart.GetDataAt(i);
        if (matrix.GetWidth() > 0) {
            if (filler >= 0 && matrix.GetWidth() == n) {
                matrix = WithFillers(matrix, end, std::min(filler, n - 1));
                if (!recordsMoved)
                    NameFillers(keywords, n, end);
            }
            int32_t layout = length;
            if (mode_ != kSortChannelWise) {
                HLReorderChart(matrix, matrix, layout, mode_, recordsMoved ? nullptr : &keywords);
            } else if (order.GetCount() == 0) {
                matrix = SortedWithOrder(matrix, layout, recordsMoved ? nullptr : &keywords, order);
            } else if (order.GetCount() == matrix.GetWidth()) {
                matrix = InOrder(matrix, order);
            } else {
                HLReorderChart(matrix, matrix, layout, mode_, nullptr);
            }
            recordsMoved = true;
            returned = layout;
        }
        result.AddData(matrix, false);
    }
    result.MergeKeywords(&keywords);
    const HLString value = HLString().Format("%d", static_cast<int>(returned));
    result.SetKeyword("LGOROWLENGTH", value);
    if (chart.GetKeywords()->Contains("HLORIENTATION"))
        result.SetKeyword("HLORIENTATION", value);
    HLFileSpec spec = chart.GetFileSpec();
    spec.SetFileName(spec.GetBaseName() + "-Reordered." + spec.GetExtension());
    result.SetFileSpec(spec);
    return result;
}
