// Turns several charts into one: links their samples, links them merging device channels by
// name, or joins a chart of device values only with a chart of measured colours only.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoCombine : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoCombine";
    enum Mode : int32_t { kLink = 0, kMergeCieDcs = 1, kChannelNameMerge = 2 };

    MeasCoCombine() = default;
    HL_DECLARE_CLASS(MeasCoCombine, MeasCoTool)

    // "Link", "MergeCieDcs", "ChannelNameMerge", else "Unknown Link Command".
    HLString GetName() const override;
    // "Mode".
    void SetOption(const HLString& key, const HLString& value) override;
    void SetParameters(const MeasCoToolParams&) override {}
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    // Any of the three checks, whatever the mode.
    bool CanApply(const MeasCoData& data) const override;
    // Mode 1 on two charts that can be joined puts the joined chart first and the other charts
    // after it; otherwise the considered charts are linked into one that follows the others. The
    // combined chart is selected; the charts that went into it are dropped.
    MeasCoData Apply(const MeasCoData& data, HLProgress* progress) override;

    // Two considered charts of one matrix each, of the same sample count, one of device values
    // and one of measured colours.
    virtual bool CanMergeCieDcs(const MeasCoData& data) const;
    // More than one considered chart, measured data of one class, and either one shared device
    // type or no device samples at all.
    virtual bool CanLink(const MeasCoData& data) const;
    // Two or more considered charts of one measured class, and no RGB data anywhere in the list.
    virtual bool CanChannelNameMerge(const MeasCoData& data) const;

    int32_t GetMode() const { return mode_; }

private:
    int32_t mode_ = kLink;
};
