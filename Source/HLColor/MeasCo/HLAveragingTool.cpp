#include "HLColor/MeasCo/HLAveragingTool.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLError.h"
#include "HLMath/HLStatistic.h"

HLString MeasCoAverage::GetName() const
{
    switch (mode_) {
    case 1:
        return HLString("Average (Arithmetic)");
    case 2:
        return HLString("Average (Median)");
    case 3:
        return HLString("Average (Weighted)");
    default:
        return HLString("Average");
    }
}

void MeasCoAverage::SetOption(const HLString& key, const HLString& value)
{
    if (key != HLString("AveragingMode"))
        RaiseUnknownOption(60);
    mode_ = value.ToLong();
}

bool MeasCoAverage::CanApply(const MeasCoData& data) const
{
    int32_t n = data.NoneSelected() ? data.Count() : data.SelectedCount();
    if (n < 2 || !data.AllHaveCIE(false) || !data.SameCIECount(false))
        return false;
    if (data.AllHaveDCS(true))
        return data.SameDCS(false, 0.1) && data.SameDCSType(false);
    return true;
}

MeasCoData MeasCoAverage::Apply(const MeasCoData& data, HLProgress*)
{
    if (data.Count() <= 1)
        return data;
    if (mode_ < 0 || mode_ > 3)
        HLRaise(UndefProc, nullptr, kSource, 100);
    MeasCoData result;
    HLArray<HLMatrix> collected;
    int32_t first = -1;
    for (int32_t i = 0, n = data.Count(); i < n; ++i) {
        if (data.IsConsidered(i, false)) {
            collected.Add(data.GetCIE(i));
            if (first < 0)
                first = i;
        } else {
            result.AddChart(data.GetChart(i), false);
        }
    }
    int32_t m = collected.GetCount();
    if (m < 2)
        return data;
    HLColorType type = collected.GetAt(0).GetColorType();
    bool mixed = false;
    for (int32_t k = 1; k < m; ++k)
        mixed = mixed || collected.GetAt(k).GetColorType() != type;
    if (mixed)
        for (int32_t k = 0; k < m; ++k)
            collected.ElementAt(k) = HLColorConvertMatrix(HLColorTypes::kLab, collected.GetAt(k));
    const HLMatrix& head = collected.GetAt(0);
    for (int32_t k = 1; k < m; ++k)
        if (collected.GetAt(k).GetHeight() < head.GetHeight() || collected.GetAt(k).GetWidth() < head.GetWidth())
            HLRaise(IndexError, nullptr, kSource, 130);
    HLMatrix average = HLAverageMethod(mode_).AverageMatrices(collected);

    HLColorChart chart(data.GetChart(first));
    chart.AddData(average, true);
    HLString name = GetName();
    name += ".txt";
    chart.SetFileSpec(HLFileSpec(name));
    result.AddChart(chart, true);
    return result;
}
