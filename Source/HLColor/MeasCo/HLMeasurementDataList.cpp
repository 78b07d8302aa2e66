#include "HLColor/MeasCo/HLMeasurementDataList.h"

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

using namespace HLColorTypes;

MeasCoDataEntry::MeasCoDataEntry() : chart_(new HLColorChart(), true) {}

MeasCoDataEntry::MeasCoDataEntry(const HLColorChart& chart, bool selected, int32_t id)
    : chart_(new HLColorChart(chart), true), selected_(selected), id_(id)
{
}

HLColorChart& MeasCoDataEntry::GetChartForWrite()
{
    if (chart_->GetRefCount() > 1)
        chart_ = HLObjectPtr<HLColorChart>(new HLColorChart(*chart_), true);
    return *chart_;
}

void MeasCoDataEntry::AddData(const HLMatrix& matrix, bool replaceFamily)
{
    GetChartForWrite().AddData(matrix, replaceFamily);
}

MeasCoData::MeasCoData(const MeasCoData& other)
    : HLObject(other), entries_(other.entries_), current_(other.current_), nextId_(other.nextId_)
{
}

MeasCoData::MeasCoData(const HLColorChart& chart, bool selected)
{
    AddChart(chart, selected);
}

MeasCoData& MeasCoData::operator=(const MeasCoData& other)
{
    if (this != &other) {
        HLObject::operator=(other);
        entries_ = other.entries_;
        current_ = other.current_;
        nextId_ = other.nextId_;
    }
    return *this;
}

const MeasCoDataEntry& MeasCoData::EntryChecked(int32_t index, int32_t line) const
{
    if (!Inside(index))
        HLRaise(IndexError, nullptr, kSource, line);
    return entries_.GetAt(index);
}

MeasCoDataEntry& MeasCoData::EntryForWrite(int32_t index, int32_t line)
{
    if (!Inside(index))
        HLRaise(IndexError, nullptr, kSource, line);
    return entries_.ElementAt(index);
}

void MeasCoData::Select(int32_t index, bool flag)
{
    int32_t n = Count();
    if (index < 0) {
        for (int32_t i = 0; i < n; ++i)
            entries_.ElementAt(i).SetSelected(flag);
        return;
    }
    if (index >= n)
        return;
    if (flag)
        current_ = index;
    entries_.ElementAt(index).SetSelected(flag);
}

bool MeasCoData::IsSelected(int32_t index) const
{
    return EntryChecked(index, 120).IsSelected();
}

int32_t MeasCoData::NextSelected(int32_t index) const
{
    int32_t n = Count();
    if (NoneSelected())
        return index + 1 < n ? index + 1 : index;
    if (index >= n)
        return 0;
    for (int32_t i = index + 1; i < n; ++i)
        if (entries_.GetAt(i).IsSelected())
            return i;
    return index;
}

int32_t MeasCoData::SelectedCount() const
{
    int32_t count = 0;
    for (int32_t i = 0, n = Count(); i < n; ++i)
        count += entries_.GetAt(i).IsSelected() ? 1 : 0;
    return count;
}

bool MeasCoData::IsConsidered(int32_t index, bool all) const
{
    return all || NoneSelected() || entries_.GetAt(index).IsSelected();
}

void MeasCoData::AddChart(const HLColorChart& chart, bool selected)
{
    entries_.Add(MeasCoDataEntry(chart, selected, nextId_));
    ++nextId_;
    ++current_;
}

void MeasCoData::Remove(int32_t index)
{
    int32_t oldCount = Count();
    if (index < oldCount) {
        int32_t target = index;
        if (index < 0) {
            if (current_ < 0)
                HLRaise(IndexError, nullptr, kSource, 210);
            target = current_;
        }
        if (target < oldCount)
            entries_.RemoveAt(target);
    }
    if (current_ >= oldCount - 1)
        current_ = oldCount - 2;
}

void MeasCoData::RemoveAll()
{
    entries_.RemoveAll();
    current_ = -1;
    SetName(HLString());
}

const HLColorChart& MeasCoData::GetChart(int32_t index) const
{
    if (Count() < 1 || index >= Count())
        return HLGetEmptyColorChart();
    int32_t target = Resolve(index);
    return EntryChecked(target, 250).GetChart();
}

const HLColorChart& MeasCoData::GetChartChecked(int32_t index) const
{
    return EntryChecked(Resolve(index), 260).GetChart();
}

HLColorChart& MeasCoData::GetChartForWrite(int32_t index)
{
    return EntryForWrite(Resolve(index), 270).GetChartForWrite();
}

int32_t MeasCoData::GetId(int32_t index) const
{
    int32_t target = Resolve(index);
    return Inside(target) ? entries_.GetAt(target).GetId() : -1;
}

HLMatrix MeasCoData::GetDCS(int32_t index) const
{
    return GetChart(index).GetData(kDeviceClass);
}

HLMatrix MeasCoData::GetCIE(int32_t index) const
{
    return GetChart(index).GetData(kCIEClass);
}

void MeasCoData::SetDCS(int32_t index, const HLMatrix& matrix)
{
    EntryForWrite(index, 330).AddData(matrix, true);
}

void MeasCoData::SetCIE(int32_t index, const HLMatrix& matrix)
{
    EntryForWrite(index, 340).AddData(matrix, true);
}

HLMatrix MeasCoData::GetData(int32_t index, HLColorType type) const
{
    return Inside(index) ? GetChart(index).GetData(type) : HLMatrix();
}

HLMatrix MeasCoData::GetDataByName(int32_t index, const HLString& name) const
{
    if (!Inside(index))
        return HLMatrix();
    HLColorType t = HLColorTypeFromName(name);
    if (name.Find("DCS") >= 0 || HLIsDeviceColorType(t))
        return GetDCS(index);
    if (name.Find("CIE") >= 0 || HLIsCIEColorType(t))
        return GetCIE(index);
    return HLMatrix();
}

HLString MeasCoData::GetDCSName(int32_t index) const
{
    HLColorType t = Inside(index) ? GetDCS(index).GetColorType() : kNone;
    return HLColorSpaceName(HLIsDeviceColorType(t) ? t : kNone);
}

HLString MeasCoData::GetCIEName(int32_t index) const
{
    HLColorType t = Inside(index) ? GetCIE(index).GetColorType() : kNone;
    return HLColorSpaceName(HLIsCIEColorType(t) ? t : kNone);
}

const HLDataBase& MeasCoData::GetEntryInfo(int32_t index) const
{
    return EntryChecked(index, 420).GetInfo();
}

HLDataBase& MeasCoData::GetEntryInfoForWrite(int32_t index)
{
    return EntryForWrite(index, 430).GetInfo();
}

HLFileSpec MeasCoData::GetFileSpec(int32_t index) const
{
    return EntryChecked(index, 440).GetChart().GetFileSpec();
}

HLString MeasCoData::GetFileName(int32_t index) const
{
    return GetFileSpec(index).GetFileName();
}

bool MeasCoData::HasData(HLColorType type, bool all) const
{
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        if (!IsConsidered(i, all))
            continue;
        HLMatrix dcs = GetDCS(i);
        HLMatrix cie = GetCIE(i);
        if (dcs.GetColorType() == type || cie.GetColorType() == type)
            return true;
        if ((type == kDeviceClass && dcs.GetWidth() > 0) || (type == kCIEClass && cie.GetWidth() > 0))
            return true;
    }
    return false;
}

bool MeasCoData::AllHaveDCS(bool all) const
{
    if (Count() < 1)
        return false;
    for (int32_t i = 0, n = Count(); i < n; ++i)
        if (IsConsidered(i, all) && GetDCS(i).GetWidth() < 1)
            return false;
    return true;
}

bool MeasCoData::AllHaveCIE(bool all) const
{
    if (Count() < 1)
        return false;
    for (int32_t i = 0, n = Count(); i < n; ++i)
        if (IsConsidered(i, all) && GetCIE(i).GetWidth() < 1)
            return false;
    return true;
}

bool MeasCoData::SameCIEClass(bool all) const
{
    if (Count() < 1)
        return false;
    int32_t reference = all || NoneSelected() ? 0 : NextSelected(-1);
    bool cie = HLIsCIEColorType(GetCIE(reference).GetColorType());
    for (int32_t i = 0, n = Count(); i < n; ++i)
        if (IsConsidered(i, all) && HLIsCIEColorType(GetCIE(i).GetColorType()) != cie)
            return false;
    return true;
}

// Device values come from decimal text, so 50.1 against 50 must count as 0.1 apart, not as the
// 0.1000000000000014 of their binary forms.
static constexpr double kRounding = 1e-9;

bool MeasCoData::SameDCS(bool all, double tolerance) const
{
    HLMatrix reference;
    bool found = false;
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        if (!IsConsidered(i, all))
            continue;
        HLMatrix dcs = GetDCS(i);
        if (!found) {
            if (dcs.GetColorType() != kNone) {
                reference = dcs;
                found = true;
            }
            continue;
        }
        if (dcs.GetColorType() != reference.GetColorType() || dcs.GetHeight() != reference.GetHeight() ||
            dcs.GetWidth() != reference.GetWidth())
            return false;
        for (int32_t r = 0, h = dcs.GetHeight(); r < h; ++r)
            for (int32_t c = 0, w = dcs.GetWidth(); c < w; ++c)
                if (!(std::fabs(dcs.GetUnchecked(r, c) - reference.GetUnchecked(r, c)) <= tolerance + kRounding))
                    return false;
    }
    return found;
}

bool MeasCoData::SameDCSType(bool all) const
{
    HLColorType type = kNone;
    bool first = true;
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        if (!IsConsidered(i, all))
            continue;
        HLColorType t = GetDCS(i).GetColorType();
        if (first)
            type = t;
        else if (t != type)
            return false;
        first = false;
    }
    return !first && type != kNone;
}

// Every considered entry, entry 0 included, is compared with the first considered one, so a
// smaller first chart cannot slip past the check and be averaged with larger ones.
bool MeasCoData::SameCIECount(bool all) const
{
    if (Count() < 2)
        return false;
    int32_t count = -1;
    for (int32_t i = 0, n = Count(); i < n; ++i) {
        if (!IsConsidered(i, all))
            continue;
        int32_t w = GetCIE(i).GetWidth();
        if (count < 0)
            count = w;
        else if (w != count)
            return false;
    }
    return count > 0;
}
