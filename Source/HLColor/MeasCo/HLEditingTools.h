// Small tools for an interactive caller: replace the colour of one sample of one chart, delete a
// range of samples from one chart, duplicate the considered charts. Unknown option keys are
// ignored rather than refused.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

// Replaces the colour of one sample; the other charts pass unchanged and unselected.
class MeasCoEdit : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoTool";

    MeasCoEdit() = default;
    HL_DECLARE_CLASS(MeasCoEdit, MeasCoTool)

    HLString GetName() const override { return HLString("Edit"); }
    // "ChartID" (list index), "ID" (sample), "Val" (the colour as text).
    void SetOption(const HLString& key, const HLString& value) override;
    // value2: chart, value: sample, text: the colour.
    void SetParameters(const MeasCoToolParams& params) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    // Only the chart of the "ChartID" entry is processed; it keeps its selected flag.
    MeasCoData Apply(const MeasCoData& data, HLProgress* progress) override;
    // The text is read in the sample's colour type or the type it names: a device colour goes to
    // the device data, a colorimetric one to the measurements (spectra are bent to it), converted
    // where the types agree in class. A sample outside the chart changes nothing.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    int32_t GetChartIndex() const { return chart_; }
    int32_t GetSample() const { return sample_; }
    const HLString& GetValue() const { return value_; }

private:
    int32_t chart_ = -1;
    int32_t sample_ = -1;
    HLString value_;
};

// Deletes the samples first to last (inclusive) from one chart, with their per-sample keywords.
class MeasCoDeleteColors : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoTool";

    MeasCoDeleteColors() = default;
    HL_DECLARE_CLASS(MeasCoDeleteColors, MeasCoTool)

    HLString GetName() const override { return HLString("Edit Color"); }
    // "ChartID", "FirstID", "LastID" (empty: the same as first).
    void SetOption(const HLString& key, const HLString& value) override;
    // value2: chart, value: first, text: last (empty: first); the two are put in order.
    void SetParameters(const MeasCoToolParams& params) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    MeasCoData Apply(const MeasCoData& data, HLProgress* progress) override;
    // A negative last is first; first and last are put in order. ArgErr for a first below 0 or a
    // last at or past a matrix's sample count. Afterwards last is -1, so that another run without
    // a new "LastID" deletes the single sample first.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    int32_t GetChartIndex() const { return chart_; }
    int32_t GetFirst() const { return first_; }
    int32_t GetLast() const { return last_; }

private:
    int32_t chart_ = -1;
    int32_t first_ = -1;
    int32_t last_ = -1;
};

// Each considered chart is followed by its copy, named "-Copy.txt"; the copies take the
// selection, their sources come back unselected (with nothing selected, the other way round).
class MeasCoDuplicate : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoTool";

    MeasCoDuplicate() = default;
    HL_DECLARE_CLASS(MeasCoDuplicate, MeasCoTool)

    HLString GetName() const override { return HLString("Duplicate"); }
    void SetOption(const HLString&, const HLString&) override {}
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    bool CanApply(const MeasCoData& data) const override { return data.Count() > 0; }
    MeasCoData Apply(const MeasCoData& data, HLProgress* progress) override;
};
