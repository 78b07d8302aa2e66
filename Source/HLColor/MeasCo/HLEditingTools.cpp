#include "HLColor/MeasCo/HLEditingTools.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLCore/HLError.h"

namespace {

// The chart of entry index goes through the tool; every other chart passes unchanged and
// unselected, and every entry keeps its info database.
MeasCoData ApplyToOneChart(MeasCoTool& tool, const MeasCoData& data, int32_t index)
{
    MeasCoData result;
    for (int32_t i = 0, n = data.Count(); i < n; ++i) {
        if (i == index)
            result.AddChart(tool.ProcessChart(data.GetChart(i), nullptr, nullptr), data.IsSelected(i));
        else
            result.AddChart(data.GetChart(i), false);
        result.GetEntryInfoForWrite(i) = data.GetEntryInfo(i);
    }
    return result;
}

bool IsDecimalKey(const HLString& key)
{
    if (key.IsEmpty())
        return false;
    for (int32_t i = 0, n = key.GetLength(); i < n; ++i)
        if (key[i] < '0' || key[i] > '9')
            return false;
    return true;
}

// The matrix without its columns first to last; columns past its width are not there to drop.
HLMatrix WithoutColumns(const HLMatrix& m, int32_t first, int32_t last)
{
    const int32_t w = m.GetWidth(), h = m.GetHeight();
    if (first >= w)
        return m;
    last = std::min(last, w - 1);
    HLMatrix result(h, w - (last - first + 1), m.GetColorType());
    for (int32_t j = 0, k = 0; j < w; ++j) {
        if (j >= first && j <= last)
            continue;
        for (int32_t r = 0; r < h; ++r)
            *result.GetUncheckedPtr(r, k) = m.GetUnchecked(r, j);
        ++k;
    }
    return result;
}

// The ids, names and locations of the deleted samples go; those after them move down with their
// patches.
void RemoveSampleKeys(HLDataBase* keywords, int32_t first, int32_t last)
{
    const int32_t count = last - first + 1;
    for (const char* name : {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC"}) {
        HLDataBase* level = keywords ? keywords->FindSubDataBase(name) : nullptr;
        if (!level)
            continue;
        std::vector<std::pair<int32_t, HLString>> moved;
        for (int32_t i = level->GetCount() - 1; i >= 0; --i) {
            const HLString key = level->GetKeyAt(i);
            if (!IsDecimalKey(key))
                continue;
            const int32_t k = key.ToLong();
            if (k < first)
                continue;
            if (k > last)
                moved.emplace_back(k - count, level->GetValueAt(i));
            level->RemoveAt(i);
        }
        std::sort(moved.begin(), moved.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [k, value] : moved)
            level->SetString(HLString().Format("%d", static_cast<int>(k)), value);
    }
}

}  // namespace

void MeasCoEdit::SetOption(const HLString& key, const HLString& value)
{
    if (key == "ChartID")
        chart_ = value.ToLong();
    else if (key == "ID")
        sample_ = value.ToLong();
    else if (key == "Val")
        value_ = value;
}

void MeasCoEdit::SetParameters(const MeasCoToolParams& params)
{
    chart_ = params.value2;
    sample_ = params.value;
    value_ = params.text;
}

MeasCoData MeasCoEdit::Apply(const MeasCoData& data, HLProgress*)
{
    return ApplyToOneChart(*this, data, chart_);
}

HLColorChart MeasCoEdit::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress*)
{
    using namespace HLColorTypes;
    HLColorChart result(chart);
    HLMatrix m = result.GetData(kCIEClass);
    if (m.GetWidth() < 1)
        m = result.GetData(kDeviceClass);
    if (sample_ < 0 || sample_ >= m.GetWidth())
        return result;
    // Three numbers for a spectral sample are a colour to bend its spectrum to, not a spectrum.
    const bool spectral = HLIsSpectralColorType(m.GetColorType());
    HLVector v = HLParseColor(spectral ? HLColorType(kCIEClass) : m.GetColorType(), value_, true);
    if (HLIsDeviceColorType(v.GetColorType()) && !HLIsDeviceColorType(m.GetColorType())) {
        m = result.GetData(kDeviceClass);
    } else if (spectral && v.GetDim() == 3) {
        if (HLIsCIEColorType(v.GetColorType()))
            v = HLColorConvert(kLab, v);
        else
            v.SetColorType(kLab);
        v = HLAdjustSpectrumToColor(m.GetCol(sample_), v);
    } else if (!HLIsCIEColorType(m.GetColorType()) && HLIsCIEColorType(v.GetColorType())) {
        m = HLColorConvertMatrix(v.GetColorType(), m);
    }
    if (HLCompatibleColorTypes(m.GetColorType(), v.GetColorType()))
        v = HLColorConvert(m.GetColorType(), v);
    // A colour of another channel count, or device data the chart does not have, cannot go in.
    if (v.GetDim() != m.GetHeight() || sample_ >= m.GetWidth())
        HLRaise(DimMismatch, nullptr, kSource, 420);
    m.SetCol(sample_, v);
    result.AddData(m, true);
    result.SetFileSpec(DerivedFileSpec(chart, "-Edit.txt"));
    return result;
}

void MeasCoDeleteColors::SetOption(const HLString& key, const HLString& value)
{
    if (key == "ChartID")
        chart_ = value.ToLong();
    else if (key == "FirstID")
        first_ = value.ToLong();
    else if (key == "LastID")
        last_ = value.IsEmpty() ? first_ : value.ToLong();
}

void MeasCoDeleteColors::SetParameters(const MeasCoToolParams& params)
{
    chart_ = params.value2;
    first_ = params.value;
    last_ = params.text.IsEmpty() ? first_ : params.text.ToLong();
    if (last_ < first_)
        std::swap(first_, last_);
}

MeasCoData MeasCoDeleteColors::Apply(const MeasCoData& data, HLProgress*)
{
    return ApplyToOneChart(*this, data, chart_);
}

HLColorChart MeasCoDeleteColors::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress*)
{
    using namespace HLColorTypes;
    HLColorChart result(chart);
    HLMatrix dcs = result.GetData(kDeviceClass), cie = result.GetData(kCIEClass);
    int32_t first = first_, last = last_ < 0 ? first_ : last_;
    if (last < first)
        std::swap(first, last);
    const int32_t widest = std::max(dcs.GetWidth(), cie.GetWidth());
    const bool outside = (dcs.GetWidth() > 0 && last >= dcs.GetWidth()) ||
                         (cie.GetWidth() > 0 && last >= cie.GetWidth()) || last >= widest;
    if (first < 0 || outside)
        HLRaise(ArgErr, nullptr, kSource, 520);
    first_ = first;
    dcs = WithoutColumns(dcs, first, last);
    cie = WithoutColumns(cie, first, last);
    result.AddData(dcs, true);
    result.AddData(cie, true);
    RemoveSampleKeys(result.GetKeywords(), first, last);
    result.SetFileSpec(DerivedFileSpec(chart, "-Delete.txt"));
    last_ = -1;
    return result;
}

MeasCoData MeasCoDuplicate::Apply(const MeasCoData& data, HLProgress*)
{
    MeasCoData result;
    for (int32_t i = 0, n = data.Count(); i < n; ++i) {
        const bool selected = data.IsSelected(i);
        const HLColorChart& chart = data.GetChart(i);
        const bool duplicated = data.IsConsidered(i, false) && CanProcess(chart);
        result.AddChart(chart, duplicated && !selected);
        const int32_t source = result.Count() - 1;
        if (duplicated) {
            HLColorChart copy(chart);
            copy.SetFileSpec(DerivedFileSpec(chart, "-Copy.txt"));
            result.AddChart(copy, selected);
        }
        result.GetEntryInfoForWrite(source) = data.GetEntryInfo(i);
    }
    return result;
}
