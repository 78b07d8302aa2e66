// A colour chart: measurement and device data sets with their keywords and the file they came
// from. The engine keeps one empty chart from load to unload as the answer for a chart index
// outside a list.
#pragma once
#include <cstdint>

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

    int32_t GetDataCount() const { return data_.GetCount(); }
    HLDataBase* GetKeywords() const { return keywords_.GetPtr(); }
    const HLFileSpec& GetFileSpec() const { return spec_; }

private:
    HLArray<HLMatrix> data_;
    HLObjectPtr<HLDataBase> keywords_;
    HLFileSpec spec_;
};

// The empty chart of the engine's load-time objects.
const HLColorChart& HLGetEmptyColorChart();
