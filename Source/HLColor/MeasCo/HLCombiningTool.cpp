#include "HLColor/MeasCo/HLCombiningTool.h"

#include "HLColor/HLColors.h"
#include "HLCore/HLTemplates.h"

namespace {

int32_t ConsideredCount(const MeasCoData& data)
{
    return data.NoneSelected() ? data.Count() : data.SelectedCount();
}

HLFileSpec NamedFileSpec(const HLString& name)
{
    HLString file = name;
    file += ".txt";
    return HLFileSpec(file);
}

}  // namespace

HLString MeasCoCombine::GetName() const
{
    switch (mode_) {
    case kLink: return HLString("Link");
    case kMergeCieDcs: return HLString("MergeCieDcs");
    case kChannelNameMerge: return HLString("ChannelNameMerge");
    default: return HLString("Unknown Link Command");
    }
}

void MeasCoCombine::SetOption(const HLString& key, const HLString& value)
{
    if (key == "Mode")
        mode_ = value.ToLong();
    else
        RaiseUnknownOption(60);
}

bool MeasCoCombine::CanApply(const MeasCoData& data) const
{
    return CanMergeCieDcs(data) || CanLink(data) || CanChannelNameMerge(data);
}

bool MeasCoCombine::CanMergeCieDcs(const MeasCoData& data) const
{
    if (ConsideredCount(data) != 2)
        return false;
    const int32_t a = data.NextSelected(-1), b = data.NextSelected(a);
    const HLColorChart& first = data.GetChart(a);
    const HLColorChart& second = data.GetChart(b);
    if (a == b || first.GetDataCount() != 1 || second.GetDataCount() != 1)
        return false;
    const HLMatrix m = first.GetData(0), n = second.GetData(0);
    if (m.GetWidth() != n.GetWidth())
        return false;
    const HLColorType s = m.GetColorType(), t = n.GetColorType();
    return (HLIsDeviceColorType(s) && HLIsCIEColorType(t)) || (HLIsCIEColorType(s) && HLIsDeviceColorType(t));
}

bool MeasCoCombine::CanLink(const MeasCoData& data) const
{
    if (ConsideredCount(data) <= 1 || !data.SameCIEClass(false))
        return false;
    if (data.AllHaveDCS(false))
        return data.SameDCSType(false);
    for (int32_t i = 0, n = data.Count(); i < n; ++i)
        if (data.IsConsidered(i, false) && data.GetDCS(i).GetWidth() > 0)
            return false;
    return true;
}

bool MeasCoCombine::CanChannelNameMerge(const MeasCoData& data) const
{
    return ConsideredCount(data) >= 2 && data.SameCIEClass(false) && !data.HasData(HLColorTypes::kRGB, true);
}

MeasCoData MeasCoCombine::Apply(const MeasCoData& data, HLProgress*)
{
    if (data.Count() <= 1)
        return data;
    MeasCoData result;
    if (mode_ == kMergeCieDcs && CanMergeCieDcs(data)) {
        const int32_t g = data.NextSelected(-1), h = data.NextSelected(g);
        const HLColorChart& a = data.GetChart(g);
        const HLColorChart& b = data.GetChart(h);
        HLColorChart merged(a.GetData(0), b.GetData(0), a.GetKeywords());
        merged.MergeKeywords(b.GetKeywords());
        merged.SetFileSpec(NamedFileSpec(GetName()));
        result.AddChart(merged, true);
        for (int32_t i = 0, n = data.Count(); i < n; ++i)
            if (i != g && i != h)
                result.AddChart(data.GetChart(i), false);
        return result;
    }
    HLObjectPtr<HLColorChart> combined(new HLColorChart(), true);
    for (int32_t i = 0, n = data.Count(); i < n; ++i) {
        const HLColorChart& chart = data.GetChart(i);
        if (!data.IsConsidered(i, false))
            result.AddChart(chart, false);
        else if (combined->GetDataCount() == 0)
            combined.Set(new HLColorChart(chart), true);
        else
            combined->AppendChart(chart, mode_ == kChannelNameMerge ? 1 : 0);
    }
    combined->SetFileSpec(NamedFileSpec(GetName()));
    result.AddChart(*combined, true);
    return result;
}
