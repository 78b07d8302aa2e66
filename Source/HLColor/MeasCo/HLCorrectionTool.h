// The base of the measurement-correction tools: options by string key, whether a tool can work on
// a list, and the loop that runs a tool's one-chart processing over the considered entries.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLArray.h"
#include "HLColor/MeasCo/HLMeasurementDataList.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLVector.h"

class HLColorLinearization;
class HLTrafo;

class HLTrafo;

// Chart repairs of the colour utilities, which sit above the measurement data: the utilities
// connect them at load. Each takes device values and measured colours of the same samples and
// returns new measured colours; a tool that needs one raises UndefProc while it is missing.
struct MeasCoRepairHandlers
{
    HLMatrix (*correctChannelRamps)(const HLMatrix& device, const HLMatrix& measured);
    // The measurements smoothed by the method over the device values.
    HLMatrix (*smooth)(int32_t method, const HLMatrix& measured, const HLMatrix& device, HLProgress* progress);

    // Error correction (MeasCoCorrect) and rescaling (MeasCoRescale).
    // The measurements refitted when a sample lies outside L* 0 .. the measured paper's L* + 0.5.
    HLMatrix (*adjustToPaperWhite)(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress);
    // The absolute colorimetric device-to-PCS transform of a profile, given by path or as the
    // file name of an installed profile; one reference for the caller, null when the profile has
    // none.
    HLTrafo* (*profileDeviceToPCS)(const HLString& profile);
    // MeasCoToneValue
    // The single-channel ramps that the channel tone curves find in a chart: per channel the
    // nominal tone values and their tone-value increases (percent), both empty for a channel
    // without a ramp; no channels at all when none has one. RGB and CMY charts report CMYK
    // channels, the fourth from the neutral patches.
    void (*channelToneCurves)(const HLMatrix& device, const HLMatrix& measured, HLArray<HLVector>& nominal,
                              HLArray<HLVector>& increases);
    // Grey-balance curves of a device model (device values to colour) into the set, with the
    // grey-balance calculator's target curve type and Calculate flags.
    void (*grayBalanceCurves)(HLTrafo* model, int32_t curveType, int32_t flags, HLColorLinearization* curves);
    // The exact device-to-PCS transform of the profile file for the intent (one reference for the
    // caller), null when the profile has none; a file that cannot be read raises the reader's error.
    // Its device colour type goes to deviceType: the profile's colour space where the transform
    // names none (the chains of table tags do not).
    HLTrafo* (*profileIntentToPCS)(const HLFileSpec& spec, int32_t intent, HLColorType& deviceType);
};
void HLConnectMeasCoRepairs(const MeasCoRepairHandlers& handlers);
const MeasCoRepairHandlers& HLGetMeasCoRepairs();

// Options of a tool in one call; a tool's own setter says which fields it reads.
struct MeasCoToolParams {
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    int32_t value = 0;
    int32_t value2 = 0;
    HLString text;
};

class MeasCoTool : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoTool";

    MeasCoTool() = default;
    ~MeasCoTool() override = default;
    HL_DECLARE_CLASS(MeasCoTool, HLObject)

    // The display name, which also names the charts a tool makes out of several.
    HLString GetName() const override = 0;
    // Keys are case-sensitive; an unknown key raises ArgErr.
    virtual void SetOption(const HLString& key, const HLString& value) = 0;
    virtual void SetParameters(const MeasCoToolParams& params);
    virtual HLString GetInfo(const HLString& key) const;
    virtual bool IsReady() const = 0;
    virtual HLString GetMessage() const = 0;
    // True when some considered chart can be processed.
    virtual bool CanApply(const MeasCoData& data) const;
    // True when every considered chart can be processed and they share one device colour type.
    virtual bool CanApplyAll(const MeasCoData& data) const;
    virtual bool CanProcess(const HLColorChart& chart) const;
    // Processes every considered chart that CanProcess accepts, each over an equal share of the
    // progress; the other charts come back unchanged and unselected. The input is not changed.
    virtual MeasCoData Apply(const MeasCoData& data, HLProgress* progress);
    // One chart; result values go into the info database when one is given. UndefProc here.
    virtual HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress);

    // The file spec of a chart a tool made from one chart: the input's base name and the suffix.
    static HLFileSpec DerivedFileSpec(const HLColorChart& chart, const char* suffix);

protected:
    [[noreturn]] static void RaiseUnknownOption(int32_t line);
    // "_<name>Quality", "_<name>AverageDelta" and "_<name>MaxDelta" into the info database: the
    // quality the function gives for the mean and the largest colour difference by the method
    // between the measured samples of the two charts, and those two (0 without samples).
    static void WriteChanges(HLDataBase& info, const char* name, const HLColorChart& before, const HLColorChart& after,
                             int32_t method, double (*quality)(double mean, double largest));
    // New colours of a chart that had spectra: the spectra bent to the colours, so that the
    // chart stays spectral. Other colours come back as they are.
    static HLMatrix KeepSpectra(const HLMatrix& spectra, const HLMatrix& colours, HLProgress* progress);
    // The last step of a tool that made new colours for a chart: the spectra kept as above over
    // the last range of the progress, which then moves to its end over half a second (at once
    // without a progress to show), and the colours stored in the result as its only measurements.
    static void StoreColours(HLColorChart& result, const HLMatrix& spectra, const HLMatrix& colours,
                             HLSubProgress& sub, HLProgress* progress);

    HLString message_;
};
