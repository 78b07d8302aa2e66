// The small transforms a device link places around its inversion and its chain (the candidate
// clip, the black bypass before and after the link, the full-black guard), the round-trip
// stabiliser of device values through a profile, the builders of tone-value exceptions and of
// links from measured data, and the shadow-contrast measure. The clip runs for every candidate of
// every inversion and the others once per colour: none of them makes a heap request for colours
// of up to eight channels.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class HLColorException;
class HLCurveLinearization;
class HLFileSpec;
class HLICCProfile;
class HLInkLimitTrafo;
class HLMatrix;
class HLProgress;

// Limits each inversion candidate to the ink limits and to the black the source colour (its
// reference vector) justifies.
class HLDLClipColorTrafo : public HLRefTrafo
{
public:
    HLDLClipColorTrafo();
    ~HLDLClipColorTrafo() override;

    void SetRefVector(const HLVector& v) override;
    HLVector DoTrafo(const HLVector& in) override;

    void SetInkLimit(HLInkLimitTrafo* trafo, bool adopt);
    void SetBlackCurve(HLCurveLinearization* curve, bool adopt);
    HLCurveLinearization* GetBlackCurve() const { return blackCurve_.GetPtr(); }
    void SetException(HLColorException* exception, bool adopt);
    HLColorException* GetException() const { return exception_.GetPtr(); }
    double GetBlackLimit() const { return blackLimit_; }
    // A new object with the worker copies of its ink limit and exception: the reference vector
    // and the black limit change with every colour. The black curve is shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

private:
    HLObjectPtr<HLInkLimitTrafo> inkLimit_;
    HLObjectPtr<HLCurveLinearization> blackCurve_;
    HLObjectPtr<HLColorException> exception_;
    double blackLimit_ = 100;
};

// Adds back, after the link, the share of the source black above the bypass level.
class HLPostProcessColorTrafo : public HLRefTrafo
{
public:
    HLPostProcessColorTrafo(int32_t flags, double black, HLCurveLinearization* curve);
    ~HLPostProcessColorTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
    void SetFlags(int32_t flags) { flags_ = flags; }
    void SetBlack(double black) { black_ = black; }

private:
    int32_t flags_;
    double black_;
    HLObjectPtr<HLCurveLinearization> curve_;
};

// Caps the source black at the bypass level before the link and hands the source colour to the
// post-processing.
class HLPreProcessColorTrafo : public HLTrafo
{
public:
    HLPreProcessColorTrafo(int32_t flags, double black, HLPostProcessColorTrafo* post);
    ~HLPreProcessColorTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
    void SetFlags(int32_t flags) { flags_ = flags; }
    void SetBlack(double black) { black_ = black; }

private:
    int32_t flags_;
    double black_;
    HLObjectPtr<HLPostProcessColorTrafo> post_;
};

// A CMYK source within 0.1 of full ink on every channel gives full ink on every channel.
class HLFullBlackColorTrafo : public HLRefTrafo
{
public:
    HLFullBlackColorTrafo();
    ~HLFullBlackColorTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;

private:
    HLVector fullBlack_;
};

// Searches the PCS value whose round trip through a profile reproduces the target: the error of
// a candidate x for the target t is d(t, round trip(x)) + 0.2 d(t, x), by "DeltaE-76".
class HLInvColorTrafoDCSIntegrity : public HLInvColorTrafo
{
public:
    HLInvColorTrafoDCSIntegrity();
    ~HLInvColorTrafoDCSIntegrity() override;

    double Evaluate(HLVector& errors, HLVector& color, HLVector& device) override;
    static double IntegrityError(const HLVector& target, const HLVector& roundTrip, const HLVector& candidate);

    // Tuning values of the search, stored for it; the search does not read them yet.
    void SetClipMargin(double margin) { clipMargin_ = margin; }
    void SetTuningB(double b) { tuningB_ = b; }
    void SetTuningC(double c) { tuningC_ = c; }
    double GetClipMargin() const { return clipMargin_; }
    double GetTuningB() const { return tuningB_; }
    double GetTuningC() const { return tuningC_; }

private:
    double clipMargin_ = 0;
    double tuningB_ = 0;
    double tuningC_ = 0;
};

// Device values that survive the round trip through a profile: device -> PCS, the PCS value whose
// round trip reproduces it, back to device.
class HLOptimizeDCSIntegrityTrafo : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "DeviceLinkTrafo";

    HLOptimizeDCSIntegrityTrafo();
    ~HLOptimizeDCSIntegrityTrafo() override;

    void SetProfile(HLICCProfile& profile);
    void SetFromFileSpec(const HLFileSpec& spec);
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // PtrInvalid without profile.
    HLVector DoTrafo(const HLVector& in) override;
    HLInvColorTrafoDCSIntegrity* GetInversion() const { return inversion_.GetPtr(); }

private:
    HLObjectPtr<HLTrafo> toPCS_;
    HLObjectPtr<HLTrafo> toDevice_;
    HLObjectPtr<HLInvColorTrafoDCSIntegrity> inversion_;
};

// Exceptions that keep the tone-value increase of the first device (its linearisation) in the
// second; the caller receives the one reference.
HLColorException* HLMakeTVIException(const HLMatrix& device1, const HLMatrix& cie1, const HLMatrix& device2,
                                     const HLMatrix& cie2);
// Null when either is null.
HLColorException* HLMakeTVIExceptionFromTrafos(HLTrafo* trafo1, HLTrafo* trafo2);
// The link chain keeps the source's tone-value increase; null when any is null.
HLColorException* HLMakePreserveTVIException(HLTrafo* chain, HLTrafo* sourceTrafo, HLTrafo* dstModel);

// The inversion settings of links made from measured data.
class HLInvertSettings
{
public:
    static constexpr const char* kSource = "DeviceLinkTrafo";

    // value: the destination's ink total, or 0 to take the most ink of the data's device values.
    HLInvertSettings(int32_t method, double value) : method_(method), value_(value) {}
    // The destination device values (one column per target, of dstTrafo's source type) whose
    // colours through dstTrafo reproduce the wanted colours, found by the inverse colour search
    // the printer tables use (four inks through a black generation within the ink total). With
    // device values the destination printed and the colours measured for them, each target moves
    // by what dstTrafo misses there: wanted + dstTrafo(device) - measured. ArgErr without
    // dstTrafo, without wanted colours, or when the given matrices differ in width.
    HLMatrix InvertData(HLTrafo* dstTrafo, const HLMatrix& device, const HLMatrix& measured, const HLMatrix& wanted,
                        HLProgress* progress);
    // A link from the source device values to destination values that print the source's colours
    // cie, corrected by the destination's device values data2 and their measurements data3 (one
    // column per source patch); for five and more source channels behind curves that bring the
    // extra inks' tones of data3 to those of cie. One reference for the caller.
    HLTrafo* MakeLinkFromData(HLTrafo* dstTrafo, const HLMatrix& device, const HLMatrix& data2,
                              const HLMatrix& data3, const HLMatrix& cie, HLProgress* progress);
    // The link corrected by its output for the source device values measured on the destination
    // (data2) against the colours wanted for them (data3): the link's values move by the
    // residuals at the patches. One reference for the caller.
    HLTrafo* CorrectLinkWithData(HLTrafo* link, HLTrafo* dstTrafo, const HLMatrix& device, const HLMatrix& data2,
                                 const HLMatrix& data3, HLProgress* progress);
    int32_t GetMethod() const { return method_; }
    double GetValue() const { return value_; }

private:
    int32_t method_;
    double value_;
};

// The smallest colour difference along the twelve edges of the CMY cube at black k; 100 without a
// transform of at least four inputs.
double HLShadowContrast(HLTrafo* trafo, double black);
// HLShadowContrast at count blacks evenly from 0 to 100.
HLVector& HLShadowContrastCurve(HLVector& out, HLTrafo* trafo, int32_t count);
