// The profile generator behind a profiler handle: measurement data, an optional device
// transform, profiles given for roles and the text options; one calculation routine per profile
// type, chosen by the option "ProfileType".
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"
#include "Strandmere/HLStrandmere.h"

class HLChannelOrderTrafo;
class HLICCDeviceProfileLink;
class HLColorOrderTrafo;
class HLColorLinearization;
class HLColorSeparationBase;
class HLFilterICCProfile;
class HLSpotColor;
class HLMultiColorGeneration;
class HLProgress;

// Grid points per channel of the six tables and of the gamut table of a profile.
struct StrandGridSizes
{
    int32_t a2b[3];
    int32_t b2a[3];
    int32_t gamut;
};

// One entry of the profile-type table: the value of "ProfileType" and its routine.
class StrandProfiler;
struct StrandProfileType
{
    const char* name;
    void (StrandProfiler::*routine)(HLProgress* progress);
};

// Not reference counted: the handle owns the profiler and deletes it.
class StrandProfiler
{
public:
    static constexpr const char* kSource = "vmProfiler";

    StrandProfiler();
    StrandProfiler(const StrandProfiler&) = delete;
    StrandProfiler& operator=(const StrandProfiler&) = delete;
    virtual ~StrandProfiler();

    // Computes the result profile: prepares the data, runs the routine of "ProfileType" on a
    // fresh profile, post-processes it, times it and stores the options in it.
    virtual void Calculate(HLProgress* progress);
    virtual HLICCProfile* GetProfile();
    virtual void SetDCSData(int32_t count, const HLVectorDataSet* dataSet);
    virtual void SetPCSData(int32_t count, const HLVectorDataSet* dataSet);
    // Null clears the device transform; the profiler takes its own reference.
    virtual void SetTrafo(HLTrafo* trafo);
    // The option set, without data texts, empty values and keys beginning ".", into 'Info'
    // unless "SaveProfilerInfo" is 0 (StrandProfileTags.cpp).
    virtual void WriteProfilerInfo(HLICCProfile* profile);
    // Header fields, copyright, description, 'info' and the measurement text from the options;
    // the version follows the result's.
    virtual void SetProfileTags(HLICCProfile* profile);
    // "Rendering" as an engine intent code, or the default when it is empty.
    virtual int32_t GetRenderingOption(int32_t def);
    // The 'cprt' tag from "Copyright", in the record of the language "CopyrightLanguage" names
    // (English without one).
    void SetCopyrightTag(HLICCProfile* profile);
    // The data pair as CGATS text: flags 1 or 4 into 'targ', 2 or 8 into 'trg2'; nothing for data
    // sets of different widths, and nothing when the text cannot be made.
    virtual void EmbedMeasurementData(HLICCProfile* profile, const HLMatrix& device, const HLMatrix& measured,
                                      int32_t flags);
    // Writes the result (StrandProfilerSave.cpp): a text file type receives the 'targ' text alone;
    // otherwise an ICC file of the version "ProfileFormat" names, described by "Description" or
    // the file name, and a display profile is associated with the display "MntrID" names.
    virtual void SaveToFile(const HLFileSpec& spec);

    // Profiles by role (StrandProfilerRoles.cpp). An unknown role answers 3 and stores nothing.
    virtual int32_t SetRoleProfile(const HLString& role, HLICCProfile* profile);
    // A new reference for the caller, or null (no value, no profile file type, no object).
    virtual HLICCProfile* GetRoleProfile(const HLString& role);
    // The role's device-to-PCS transform, from its profile or a model of its measurement data; a
    // new reference for the caller, or null.
    virtual HLTrafo* GetRoleTrafo(const HLString& role, int32_t intent, int32_t quality);
    virtual bool IsSameProfile(const HLString& first, const HLString& second);
    // Charts from the texts of "DCSData" and "PCSData" replace the matrices they name.
    virtual void PrepareData();

    // Device model and measurement preparation (StrandProfilerModel.cpp).
    // The device transform, the "DstProfile" model of a non-printer type, or a model of the
    // measurements (null without usable data); with an order transform the device channels are
    // reordered before the model. A new reference for the caller; srcType may be null.
    virtual HLTrafo* GetDeviceModel(int32_t mode, HLChannelOrderTrafo* order, HLColorType* srcType);
    // Ramp repair, duplicate merging, brightener correction, chromatic adaptation, measurement
    // correction, emission to XYZ, white point and compression, each where the types allow; both
    // matrices change in place and the adaptation matrix receives the 'chad' matrix used.
    virtual int32_t PrepareMeasurements(HLMatrix& device, HLMatrix& measured, HLMatrix& adaptation,
                                        HLProgress* progress);
    // Refuses measurements that cannot make a printer model: device values of another type than
    // the wanted one (0: any) or outside their type's range, a channel no patch prints, fewer
    // different patches than the corners of the device cube or, up to four channels, a corner
    // the model cannot fit from the patches beside it (nor solids printed far below 100 %), L*
    // outside 0 to 110, repeats of a patch measured far apart, or patches that all measure one
    // colour. The messages name the patch (from 1), the field, the counts and the pair of repeats
    // furthest apart.
    void CheckPrinterMeasurements(const HLMatrix& device, const HLMatrix& measured, HLColorType wanted) const;
    // Fits a subtractive ink model to the prepared data: the paper from the base when given,
    // the solids from the data or else the base; a channel without either is NotFound.
    virtual void SetUpInkModel(HLTrafo* inkModel, HLTrafo* base);
    // The ink-mixing model of the "MixInk..." options (defaults stored) over the reference
    // (may be null): inks from the data or the reference, fitted to the data unless
    // "MixInkCurveType" is set. A new reference for the caller.
    virtual class HLMergeInk2ColorTrafo* CreateMixInkModel(HLTrafo* reference);
    // A device link from "SrcProfile" through a spot-colour workflow whose extra inks are the
    // device channels beyond the source space, each characterised by its measured ramp; a ramp
    // of fewer than three patches takes its tone curve from "RefProfile".
    virtual void CalcMixInkConversion(HLProgress* progress);
    // The table steps of the conversion: the workflow from the source through the extra inks to
    // the destination (may be null), behind the per-channel curves (may be null), sampled into
    // the link with its channel tags.
    // The 'A2B0' of a direct link from the paired data (HLICCProfileLink::SetA2B0FromMeasurements).
    virtual void SetDirectLinkTable(HLICCDeviceProfileLink* link, const HLMatrix& device, const HLMatrix& measured,
                                    HLTrafo* exception, int32_t gridPoints, bool sameType, HLProgress* progress);
    // The role's profile as a 'data' tag of that signature: the object written out when the role
    // holds one, else the file the role names (found in the colour folders too); nothing for an
    // empty role. FileNotOpen for a named file that is missing.
    virtual void EmbedRoleProfile(HLICCProfile* profile, const HLString& role, uint32_t signature);
    virtual void CalcMixInkLinkTables(HLICCDeviceProfileLink* link, HLICCProfile* source,
                                      HLICCProfile* destination, const HLArray<HLSpotColor>& inks,
                                      HLColorLinearization* curves, HLProgress* progress);
    // The order of "ChannelOrder": empty none, "Auto" found from the data or the model, else the
    // listed channels; an order that trims to the identity gives null. A new reference.
    virtual HLColorOrderTrafo* CreateChannelOrderTrafo();
    // The generation of "MultiColorGeneration" (default stored): a multicolour profile gives the
    // "Custom" mode over its transform, a positive number that mode with the start, preserve and
    // ink-splitting options; otherwise null. A new reference.
    virtual HLMultiColorGeneration* CreateMultiColorGeneration(const HLString& def);

    // Measurement corrections (StrandProfilerCorrections.cpp).
    // The adaptation method that the option's text names, else the default.
    virtual int32_t GetAdaptationMethod(const HLString& option, int32_t def);
    // The method a text names ("Bradford", "von Kries" ...), else the default.
    static int32_t AdaptationMethodFromText(const HLString& text, int32_t def);
    virtual void CorrectBrightener(const HLMatrix& device, HLMatrix& measured);
    virtual void CorrectMeasurement(const HLMatrix& device, HLMatrix& measured, HLProgress* progress);
    virtual void CorrectWhitePoint(const HLMatrix& device, HLMatrix& measured);
    virtual void AdaptIllumination(const HLMatrix& device, HLMatrix& measured, HLMatrix& adaptation);
    virtual int32_t CompressMeasurement(const HLMatrix& device, HLMatrix& measured);

    // Separation set-up (StrandProfilerSeparation.cpp).
    // The black generation of "BlackGeneration" under the resolved ink maximum and total (both
    // out; the total also in); null when a multicolour generation profile replaces it, when the
    // printer's black is not its fourth channel and black is switched off, or for a type without
    // separation. A new reference for the caller.
    HLColorSeparationBase* MakeSeparation(HLVector& inkMax, double& inkTotal, int32_t defaultMode,
                                          HLChannelOrderTrafo* order);
    // Resolves "InkMax" (its mode word, else the default mode), "InkTotal" and the automatic black
    // point, and stores ".LastBlackPoint", ".LastBlackPointLab", ".LastBlackTAC" and ".LastInkTotal".
    virtual void SetupCMYKSeparation(HLVector& inkMax, double& inkTotal, int32_t defaultMode,
                                     HLChannelOrderTrafo* order);
    // Stores what a separation resolved to: ".LastBlackPoint", ".LastBlackPointLab" (through the
    // model, none without one), ".LastBlackTAC" and ".LastInkTotal".
    void RecordSeparationResults(const HLVector& blackPoint, double blackSum, double inkTotal, HLTrafo* model);
    // The black-generation options of a printer profile of four or more channels, taken from its
    // 'Info' tag when this profiler made it, else estimated from its tables. Flags: 1
    // "BlackGeneration", 2 "BlackStart", 4 "BlackWidth", 8 "InkMax", 16 "InkTotal"; 0 all.
    virtual void BlackGenerationFromProfile(HLICCProfile* profile, int32_t flags);

    // The printer road (StrandProfilerPrinter.cpp).
    // The compression methods, chroma factors, merge weights and out-of-gamut methods of the
    // rendering intents as the options give them; -1 keeps a printer profile's method.
    struct PrinterRendering
    {
        int32_t perceptual1;
        int32_t perceptual2;
        int32_t saturation1;
        int32_t saturation2;
        double perceptualChroma;
        double saturationChroma;
        double perceptualWeight;
        double saturationWeight;
        int32_t oogMethods[3];
    };
    virtual PrinterRendering GetPrinterRendering();
    // Those settings and, for a gamut-compression perceptual method, the "RefGamutProfile" gamut.
    virtual void SetPrinterRendering(class HLICCProfilePrtr* profile);
    // Separation, rendering settings and every table of the printer profile, from the device
    // transform or else from the prepared measurements.
    virtual void CalcPrinterTables(class HLICCProfilePrtr* profile, HLProgress* progress);
    // A CMYK profile without a separation becomes '4CLR' unless "DCSDataType" is "CMYK" or the
    // reference profile is a CMYK one.
    virtual void LabelPrinterColorSpace(class HLICCProfilePrtr* profile, class HLColorTrafo* separation);
    // Whether "RefProfile" is a CMYK profile: its fourth channel is black by its colour space,
    // whatever its name in the colorant table or its colour.
    bool ReferenceIsCMYK();
    // The reference profile's 'Info' options that the store lacks, without the keys that name the
    // profiles, files and displays of the reference's own calculation; failures are ignored.
    virtual void MergeReferenceInfo();
    // The absolute colorimetric device-to-PCS transform of "RefProfile", its device values typed
    // as the profile's colour space; null without a reference. A new reference.
    virtual HLTrafo* GetReferenceTrafo();
    // The printer model from the reference transform and the measurements ("MeasurementScaling",
    // "MeasurementCorrection"); a new reference.
    virtual HLTrafo* MakeReferenceModel(HLTrafo* reference);
    // The "RefGamutProfile" profile as the 'PSRC' data tag when bit 0 of "SaveProfiles" is set.
    virtual void EmbedRefGamutProfile(HLICCProfile* profile);
    // The file of a role's profile, looked for in the colour folders too; false when the role
    // names no profile file (an object, no value, another file type). FileNotOpen when missing.
    virtual bool GetRoleProfileSpec(const HLString& role, HLFileSpec& spec);

    // Display profiles (StrandProfilerMonitor.cpp).
    // Tests "SrcProfile" against the measurements ("MntrMode" "Test") or profiles the display,
    // calibrated to the targets unless the mode is "Init" or "Profile"; the profile handed in is
    // replaced whole.
    virtual void CalcMonitorProfile(HLICCProfile* profile, HLProgress* progress);
    // The calibration targets of "MntrCurve" (stored), "MntrWhite", "MntrLuminance",
    // "MntrBrightness" (a percentage) and "MntrBlackXYZ", in this order.
    virtual void SetMonitorTargets(class MonitorCalibrationTargets& targets);
    // The targets a display profile was made for; method receives its adaptation method
    // ("AdaptationType" of its options, else "ChromaticAdaptation", else Bradford).
    virtual void SetMonitorTargetsFromProfile(HLICCProfile* profile, class MonitorCalibrationTargets& targets,
                                              int32_t& method);

    // The routines of the profile types. Each leaves its profile in the result.
    virtual void CalcPrinter(HLProgress* progress);
    virtual void CalcLinearizePrinter(HLProgress* progress);
    virtual void CalcMergePrinter(HLProgress* progress);
    virtual void CalcMonitor(HLProgress* progress);
    virtual void CalcAdaptation(HLProgress* progress);
    virtual void CalcChromaCorrection(HLProgress* progress);
    virtual void CalcCorrection(HLProgress* progress);
    virtual void CalcDeviceLink(HLProgress* progress);
    virtual void CalcDirectLink(HLProgress* progress);
    virtual void CalcOptimizeDeviceLink(HLProgress* progress);
    virtual void CalcOptimizeColors(HLProgress* progress);
    virtual void CalcNamedColors(HLProgress* progress);
    virtual void CalcTestchartColors(HLProgress* progress);
    virtual void CalcMergeDeviceLink(HLProgress* progress);
    virtual void CalcInkLimitDeviceLink(HLProgress* progress);
    // The automatic ink total of the measurements or of the reference profile as the printer
    // road resolves it (stored as ".LastInkTotal"); ArgErr without either.
    double AutomaticInkTotal();
    virtual void CalcLinearizationDeviceLink(HLProgress* progress);
    virtual void CalcInkSplitDeviceLink(HLProgress* progress);
    virtual void CalcPreviewProfile(HLProgress* progress);
    virtual void CalcColorSeparation(HLProgress* progress);
    virtual void CalcEditProfile(HLProgress* progress);
    virtual void PostProcess();
    // Called with the chain "OptimizeDeviceLink" samples into its table, before the sampling;
    // the profiler does nothing with it.
    virtual void OnOptimizedChain(HLTrafo* chain);
    // A new link for "DeviceLink" to set up and build; the caller owns the reference.
    virtual class HLDeviceLinkTrafo* CreateDeviceLinkTrafo();
    // The best-match report of "CalcBestMatch": a header and one tab-separated line per device
    // channel; a failure becomes the text "Error = " and its message.
    virtual HLString CalcBestMatch();
    // The profile sampled from the device transform: a device link, or an abstract profile
    // from CIE to CIE; a transform that acts per channel goes into the output curves.
    virtual void CalcLinkFromTrafo(HLProgress* progress);

    // Post-processing and colorant tags (StrandProfilerPostProcess.cpp).
    // A colorant table for a multicolour space: with outputSide false 'clrt' for the colour space
    // from the "ChannelInfo" options, with true 'clot' for the space in the PCS field from the
    // "DstChannelInfo" options. The reference's 'clrt' is taken over when it has one (may be null);
    // a channel without colour values is shown at full strength through the reference's, the
    // given (may be null) or the profile's own transform. Other spaces get no table.
    virtual void SetChannelInfoTags(HLICCProfile* profile, HLICCProfile* reference, HLTrafo* trafo, bool outputSide);
    // The tags every profile of its class must carry and a routine that took the profile from
    // another file may lack: the copyright from the options, the PCS white as media white but
    // for a device link, and an output profile's gamut tag from its colorimetric tables.
    virtual void CompleteRequiredTags(HLICCProfile* profile);

    // Options (StrandProfilerOptions.cpp). SetOption stores the value under the key (after the
    // aliases) in every case and answers 0 when key and value are known, else 3.
    int32_t SetOption(const HLString& key, const HLString& value);
    // The stored value, else the default (stored too when asked); a few old keys fall back to
    // their successors.
    HLString GetOption(const HLString& key, const HLString& def, bool storeDefault);
    // Merges an option text file into the options; a file spec without a file name does nothing.
    void ImportOptions(const HLFileSpec& spec);
    // Writes the options as key/value text.
    void ExportOptions(const HLFileSpec& spec) const;

    // Grid points of the tables for a device colour type, from "ProfileSize" and the "Grid..."
    // overrides.
    StrandGridSizes GetGridSizes(HLColorType deviceType);

    const HLMatrix& GetDCSData() const { return dcsData_; }
    const HLMatrix& GetPCSData() const { return pcsData_; }
    HLTrafo* GetTrafo() const { return deviceTrafo_.GetPtr(); }
    HLDataBase& GetOptions() { return options_; }
    const HLDataBase& GetOptions() const { return options_; }

    // The profile-type table in its order; count receives its length.
    static const StrandProfileType* GetProfileTypes(int32_t& count);

protected:
    // The four "MixInk..." options: mode, curve type, curve correction and opacity (both x 0.01).
    struct MixInkSettings
    {
        int32_t mode;
        int32_t curveType;
        double curveCorrection;
        double opacity;
    };
    MixInkSettings GetMixInkSettings(bool storeDefaults);
    // The common part of the ink set-up: prepares copies of the data (returned in device and
    // measured), takes the paper from the base when given and one ink per device channel. When
    // the model mixes channels of its own (more than the base takes), every colour it is given
    // must be spectral (ArgErr otherwise).
    void AddModelInks(class HLSubstractiveInkTrafo* model, HLTrafo* base, HLMatrix& device, HLMatrix& measured);
    // The fit of an ink model to the prepared data.
    virtual void FitInkModel(class HLSubstractiveInkTrafo* model, const HLMatrix& device, const HLMatrix& measured);
    // Mode, opacity and curve type on every ink, the tone correction without a reference worked
    // with curve correction 0, then the curve correction of the settings.
    static void ApplyMixInkSettings(class HLMergeInk2ColorTrafo* model, const MixInkSettings& settings);

    // The chart-preparation steps of the measurement correction, one call each.
    virtual HLMatrix SmoothMeasurements(int32_t method, const HLMatrix& device, const HLMatrix& measured,
                                        HLProgress* progress);
    virtual HLMatrix RepairMonotony(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress);
    virtual HLMatrix RepairPaperWhite(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress);
    // The filter that re-computes the tables of an edited profile; the caller owns it.
    virtual HLFilterICCProfile* MakeProfileFilter();

    // The object field of one of the eight roles; null for any other name.
    HLObjectPtr<HLICCProfile>* RoleField(const HLString& role);

    // The references come last, so they are released before the values go.
    HLICCProfile result_;
    HLMatrix dcsData_;
    HLMatrix pcsData_;
    HLDataBase options_;
    HLObjectPtr<HLTrafo> deviceTrafo_;
    HLObjectPtr<HLICCProfile> srcProfile_;
    HLObjectPtr<HLICCProfile> dstProfile_;
    HLObjectPtr<HLICCProfile> refProfile_;
    HLObjectPtr<HLICCProfile> abstProfile_;
    HLObjectPtr<HLICCProfile> src2DstProfile_;
    HLObjectPtr<HLICCProfile> dst2DstProfile_;
    HLObjectPtr<HLICCProfile> dlMergeProfile_;
    HLObjectPtr<HLICCProfile> refGamutProfile_;
    // The device model SetupCMYKSeparation fitted, with its mode and channel order, which
    // MakeSeparation uses again instead of fitting the same model a second time; empty outside
    // MakeSeparation.
    struct SetupModel
    {
        int32_t mode = -1;
        HLChannelOrderTrafo* order = nullptr;
        HLObjectPtr<HLTrafo> model;
    };
    SetupModel setupModel_;
};

// The profiler of mixed inks, built on the device-to-PCS transform of a base profile.
class StrandMixProfiler : public StrandProfiler
{
public:
    StrandMixProfiler();
    ~StrandMixProfiler() override;

    // Reads the profile file; on success its transform replaces the base transform.
    virtual void SetBaseProfile(const HLFileSpec& spec);
    HLTrafo* GetBaseTrafo() const { return baseTrafo_.GetPtr(); }
    // The tables of the mix model over the base transform; no gamut-compression option is read.
    void CalcPrinterTables(class HLICCProfilePrtr* profile, HLProgress* progress) override;

private:
    HLObjectPtr<HLTrafo> baseTrafo_;
};
