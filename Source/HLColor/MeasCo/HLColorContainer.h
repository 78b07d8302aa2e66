// A list of charts kept compactly (device and measured data, channel names, a name and the date
// it was added) and stored as one key/value file; it builds one chart from all its entries for a
// chosen set of inks.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLMath/HLMatrix.h"

class HLColorChart;
class HLDataBase;
class HLFileSpec;

struct HLColorContainerEntry {
    HLMatrix device;
    HLMatrix measured;
    HLArray<HLString> channelNames;
    HLString name;
    // ISO 8601 with "-" between the date parts and ":" between the time parts.
    HLString importDate;
};

class HLColorContainer : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorContainer";

    HLColorContainer();
    ~HLColorContainer() override;

    int32_t GetCount() const { return entries_.GetCount(); }
    // IndexError outside the list.
    const HLColorContainerEntry& GetEntry(int32_t index) const;

    // The chart's device data, measured data and channel names, dated now.
    void Add(const HLColorChart& chart, const HLString& name);
    // The chart file, under its file name.
    void AddFile(const HLFileSpec& spec);
    void Clear();
    void Save(const HLFileSpec& spec) const;
    // Replaces the entries only once the whole file has been read.
    void Load(const HLFileSpec& spec);
    // A new chart of one entry, one reference for the caller; IndexError outside the list.
    HLColorChart* GetChart(int32_t index) const;
    // The first entry's names, then every later name not yet listed.
    HLArray<HLString> GetAllChannelNames() const;
    // One chart of the samples of all entries that print with the named inks alone, the device
    // rows in the order of the names; with measuredOnly only entries with measurements count.
    // One reference for the caller.
    HLColorChart* MakeChart(const HLArray<HLString>& names, bool measuredOnly) const;

    // The key/value form of the file and back.
    void ToDataBase(HLDataBase& db) const;
    void FromDataBase(const HLDataBase& db);

private:
    HLArray<HLColorContainerEntry> entries_;
};
