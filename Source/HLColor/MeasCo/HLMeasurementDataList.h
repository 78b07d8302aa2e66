// The list of charts that flows through the measurement-correction tools: each entry holds a
// chart, a selected flag, an id and a database of per-entry results. Copies of a list share their
// entries, and the entries share their charts, until one side writes.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"

class MeasCoDataEntry
{
public:
    MeasCoDataEntry();
    MeasCoDataEntry(const HLColorChart& chart, bool selected, int32_t id);

    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected) { selected_ = selected; }
    int32_t GetId() const { return id_; }
    const HLColorChart& GetChart() const { return *chart_; }
    // The chart, first copied when another entry still shares it.
    HLColorChart& GetChartForWrite();
    void AddData(const HLMatrix& matrix, bool replaceFamily);
    const HLDataBase& GetInfo() const { return info_; }
    HLDataBase& GetInfo() { return info_; }
    void SetInfo(const HLDataBase& info) { info_ = info; }

private:
    HLDataBase info_;
    HLObjectPtr<HLColorChart> chart_;
    bool selected_ = false;
    int32_t id_ = 0;
};

class MeasCoData : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoData";

    MeasCoData() = default;
    MeasCoData(const MeasCoData& other);
    MeasCoData(const HLColorChart& chart, bool selected);
    MeasCoData& operator=(const MeasCoData& other);
    ~MeasCoData() override = default;
    HL_DECLARE_CLASS(MeasCoData, HLObject)

    // A negative index sets every flag; a valid index set true also becomes current.
    virtual void Select(int32_t index, bool flag);
    virtual bool IsSelected(int32_t index) const;
    virtual bool NoneSelected() const { return SelectedCount() < 1; }
    // The next considered index after index, or index itself at the end; 0 at or past Count().
    virtual int32_t NextSelected(int32_t index) const;
    virtual int32_t SelectedCount() const;
    virtual int32_t Count() const { return entries_.GetCount(); }
    virtual void AddChart(const HLColorChart& chart, bool selected);
    // A negative index removes the current entry.
    virtual void Remove(int32_t index);
    virtual void RemoveAll();
    // The shared empty chart for an index at or past the end; negative means current.
    virtual const HLColorChart& GetChart(int32_t index) const;
    virtual const HLColorChart& GetChartChecked(int32_t index) const;
    virtual HLColorChart& GetChartForWrite(int32_t index);
    virtual void SetCurrent(int32_t index) { current_ = index; }
    virtual int32_t GetCurrent() const { return current_; }
    virtual int32_t GetId(int32_t index) const;
    virtual HLMatrix GetDCS(int32_t index) const;
    virtual HLMatrix GetCIE(int32_t index) const;
    virtual void SetDCS(int32_t index, const HLMatrix& matrix);
    virtual void SetCIE(int32_t index, const HLMatrix& matrix);

    HLMatrix GetData(int32_t index, HLColorType type) const;
    HLMatrix GetDataByName(int32_t index, const HLString& name) const;
    HLString GetDCSName(int32_t index) const;
    HLString GetCIEName(int32_t index) const;
    const HLDataBase& GetEntryInfo(int32_t index) const;
    HLDataBase& GetEntryInfoForWrite(int32_t index);
    HLFileSpec GetFileSpec(int32_t index) const;
    HLString GetFileName(int32_t index) const;

    // Whether an entry counts under the selection rule: selected, or anything when none is.
    bool IsConsidered(int32_t index, bool all) const;

    // Checks of the tools' CanApply over the considered entries (every entry with all).
    bool HasData(HLColorType type, bool all) const;
    bool AllHaveDCS(bool all) const;
    bool AllHaveCIE(bool all) const;
    bool SameCIEClass(bool all) const;
    bool SameDCS(bool all, double tolerance) const;
    bool SameDCSType(bool all) const;
    bool SameCIECount(bool all) const;

private:
    const MeasCoDataEntry& EntryChecked(int32_t index, int32_t line) const;
    MeasCoDataEntry& EntryForWrite(int32_t index, int32_t line);
    int32_t Resolve(int32_t index) const { return index < 0 ? current_ : index; }
    bool Inside(int32_t index) const { return index >= 0 && index < entries_.GetCount(); }

    HLArray<MeasCoDataEntry> entries_;
    int32_t current_ = -1;
    int32_t nextId_ = 0;
};
