// A colour chart: measurement and device data sets with their keywords and the file they came
// from. The engine keeps one empty chart from load to unload as the answer for a chart index
// outside a list.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLArray.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"

class HLColorChart : public HLObject
{
public:
    // An empty chart: no data, no keywords, no file.
    HLColorChart();
    ~HLColorChart() override;
    HL_DECLARE_CLASS(HLColorChart, HLObject)

    static constexpr const char* kSource = "Source/HLColor/HLColorChart";

    // Per-sample keyword kinds.
    static constexpr int32_t kSampleID = 0;    // "SAMPLE_ID/%d"
    static constexpr int32_t kSampleName = 1;  // "SAMPLE_NAME/%d"

    int32_t GetDataCount() const { return data_.GetCount(); }
    HLDataBase* GetKeywords() const { return keywords_.GetPtr(); }
    HLDataBase* GetDataBase() const { return keywords_.GetPtr(); }
    const HLFileSpec& GetFileSpec() const { return spec_; }

    // A copy of the matrix of the type; 0 and 'CIE ' prefer spectral data, then 'Lab '; another
    // class code ('DCS ', ...) takes the first matrix of that class. Empty when none fits.
    HLMatrix GetData(uint32_t type) const;
    // Adds the matrix, replacing the one of the same colour type. The flags are kept for callers
    // of the chart readers and change nothing here.
    void AddData(const HLMatrix& matrix, int32_t flags = 0);
    HLString GetSampleValue(int32_t kind, int32_t sample, const HLString& def = HLString()) const;
    void SetSampleValue(int32_t kind, int32_t sample, const HLString& value);

private:
    HLArray<HLMatrix> data_;
    HLObjectPtr<HLDataBase> keywords_;
    HLFileSpec spec_;
};

// The empty chart of the engine's load-time objects.
const HLColorChart& HLGetEmptyColorChart();
