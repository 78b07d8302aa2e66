// Tone curves on [0, 1] and per-channel sets of them. One value vector holds a whole curve: a
// sampled table, a pure gamma, the identity or one of four built-in curves (CIE lightness and
// sRGB, each encoding and decoding). Curve sets are transforms; the colour-typed set applies its
// curves to values normalised over the type's channel ranges.
#pragma once
#include <cstdint>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class HLCurveLinearization : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLLinearization";
    // Built-in curve codes (the form of a curve that holds no values).
    static constexpr int32_t kLightnessDecode = -2;
    static constexpr int32_t kLightnessEncode = -3;
    static constexpr int32_t kSRGBDecode = -4;
    static constexpr int32_t kSRGBEncode = -5;

    HLCurveLinearization() = default;
    HL_DECLARE_CLASS(HLCurveLinearization, HLObject)

    virtual bool IsIdentity(double tolerance) const;
    virtual void SetIdentity();
    virtual double Apply(double x) const { return Evaluate(x); }
    virtual double ApplyInverse(double y) const { return EvaluateInverse(y); }
    // The dimension of the vector chooses the form (2 or more a table, 1 a gamma, 0 the identity).
    virtual void SetValues(const HLVector& values);
    virtual HLVector GetValues() const { return values_; }
    // g > 0 a gamma, 0 the CIE lightness decoding, below 0 the built-in code nearest to g; an
    // unknown code fails at first use.
    virtual void SetGamma(double g);
    virtual void SetGammaFromMidtone(double y);
    // The builders below make tables of count entries; a count of 1 or less means 256.
    // FitGamma over inputs spread evenly on [0, 1]; one output or none becomes the values.
    virtual void FitGammaToOutputs(const HLVector& outputs, int32_t count);
    // A table of count entries whose exponent varies from point to point so that the curve,
    // scaled to the largest output, meets every measured point. Points with an output of 0 or
    // below take the exponent of the nearest usable point.
    virtual void FitGamma(const HLVector& inputs, const HLVector& outputs, int32_t count);
    // The same with a locally varying quadratic term over the straight line to the largest output.
    virtual void FitQuadratic(const HLVector& inputs, const HLVector& outputs, int32_t count);
    // A table of count entries read from the outputs where the inputs reach each position.
    virtual void SetFromVectors(const HLVector& inputs, const HLVector& outputs, int32_t count);
    // A table of an ICC parametric curve of type 0-4.
    virtual void SetFromParametric(int32_t type, const HLVector& parameters, int32_t count);
    // A table of count entries through the pairs; with two pairs or fewer the outputs become
    // the values.
    virtual void Interpolate(const HLVector& inputs, const HLVector& outputs, int32_t count);
    // Kind 0 and 3 a smoothing spline, 1 a Bezier curve through the points (its peak kept at
    // the largest output), 2 a Bezier curve fitted to them; count table entries.
    virtual void Fit(const HLVector& inputs, const HLVector& outputs, int32_t kind, int32_t count);
    // The curve that spaces the blend from one colour to the other evenly in the transform's
    // output: at t the share of the way its image has travelled. No transform: the identity.
    virtual void SetFromTrafo(HLTrafo* trafo, const HLVector& from, const HLVector& to, int32_t kind, int32_t count);
    virtual bool IsGamma() const { return code_ == 0 && values_.GetDim() == 1 && values_.At(0) > 0; }
    virtual void Resample(int32_t count);
    virtual void Invert();
    // This curve followed by the other.
    virtual void SetFromCurve(const HLCurveLinearization& other, int32_t count);
    // The values one after another in the printf format ("%f " by default) in the C locale,
    // trailing blanks removed; the identity writes nothing. Reading sets the form from the count.
    virtual HLString ToString(const char* format = nullptr) const;
    virtual void FromString(const HLString& text);

    // The form: the value count, or the built-in (or unknown) code when negative.
    int32_t GetForm() const { return code_ ? code_ : values_.GetDim(); }

    // The non-virtual evaluation behind Apply, for per-colour paths.
    double Evaluate(double x) const;
    double EvaluateInverse(double y) const;

private:
    HLVector values_;
    int32_t code_ = 0;
};

class HLVectorLinearization : public HLTrafo
{
public:
    // Converting only reads the curves: shared (also the colour class).
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    static constexpr const char* kSource = "Source/HLColor/HLLinearization";

    HLVectorLinearization() = default;
    HL_DECLARE_CLASS(HLVectorLinearization, HLTrafo)

    int32_t GetSrcDim() const override { return GetChannelCount(); }
    int32_t GetDstDim(int32_t) const override { return GetChannelCount(); }
    HLVector DoTrafo(const HLVector& in) override { return ApplyCurves(in); }
    int32_t GetChannelInfo(int32_t index) override;

    virtual void SetIdentity();
    // An empty set is the identity.
    virtual bool IsIdentity(double tolerance) const;
    // Values beyond the channel count pass unchanged; fewer values than curves raise IndexError.
    virtual HLVector ApplyCurves(const HLVector& in);
    virtual HLVector ApplyInverseCurves(const HLVector& in);
    virtual void Invert();
    // Keeps existing curves and adds identity curves; zero or less empties the set.
    virtual void SetChannelCount(int32_t count);
    virtual int32_t GetChannelCount() const { return static_cast<int32_t>(curves_.size()); }
    virtual void SetGamma(double g);
    // The digit '0' + count, a blank, then every curve's text without separator. Reading cuts the
    // curve texts by length, so it reads back sets whose tables have equal sizes.
    virtual HLString ToString(const char* format = nullptr) const;
    virtual void FromString(const HLString& text);
    // Every own curve followed by the other set's curve of its channel; null does nothing.
    virtual void ComposeWith(const HLVectorLinearization* other);

    // IndexError outside the channels.
    HLCurveLinearization& GetCurve(int32_t i);
    const HLCurveLinearization& GetCurve(int32_t i) const;

protected:
    // The curves applied in place to the first channels of v.
    void ApplyInPlace(HLVector& v, bool inverse) const;

private:
    std::vector<HLCurveLinearization> curves_;
};

class HLColorLinearization : public HLVectorLinearization
{
public:
    HLColorLinearization() = default;
    // The type's channel count of identity curves.
    explicit HLColorLinearization(HLColorType type);
    HL_DECLARE_CLASS(HLColorLinearization, HLVectorLinearization)

    HLColorType GetSrcType() const override { return type_; }
    HLColorType GetDstType(HLColorType) const override { return type_; }
    // Inputs of a known colour type are normalised over its ranges, passed through the curves and
    // scaled back; other inputs go through the curves as they are.
    HLVector ApplyCurves(const HLVector& in) override;
    HLVector ApplyInverseCurves(const HLVector& in) override;
    virtual void SetColorType(HLColorType type);

    // The transform's response on each channel alone (the others at their minimum), as curves of
    // 256 entries over the type's nominal range; an unknown type reads as the normalised type of
    // the channel count. Null for null or a transform without inputs; ArgErr when the transform
    // changes the colour type. The caller receives the one reference.
    static HLColorLinearization* FromTrafo(HLTrafo* trafo);
    // Every table of more than one entry respaced so that its steps lie between minSlope and
    // maxSlope times the straight line from its lowest to its highest value (sorted ascending).
    static void LimitSlope(HLColorLinearization* set, double minSlope, double maxSlope);
    // Every table refitted as a Bezier curve through fewer points: amount 1 leaves a straight
    // line, amounts near 0 keep 100 points.
    static void Smooth(HLColorLinearization* set, double amount);

    // Whole-set tools of the linearisation step and of table clipping. A null set does nothing.

    // An 'RGB ' set from a display's video-card ramps: one table per channel, entries / 65535.
    // The ramps are read from the display's gamma object by the caller (three pointers to entries
    // 16-bit values each), so that the colour code does not depend on the device layer.
    static HLColorLinearization* FromGammaRamp(const uint16_t* const ramps[3], int32_t entries);
    // Curves first .. last resampled to 256 entries and all given their mean table.
    static void AverageCurves(HLColorLinearization* set, int32_t first, int32_t last);
    // Curve channel (every curve when below 0) set from tone-value increases at the positions; the
    // end positions keep no increase. One position stands between 0 and 1.
    static void SetToneValueIncrease(HLColorLinearization* set, int32_t channel, const HLVector& positions,
                                     const HLVector& increases);
    // Every table sorted ascending and stretched onto 0..1; a flat table becomes (0, 1).
    static void Normalize(HLColorLinearization* set);

private:
    HLVector Normalized(const HLVector& in, bool inverse);

    HLColorType type_ = 0;
};

// Clip curves for the input or output values of profile tables: per channel, 1024 entries that
// floor (lo > 0), cut a dead zone (lo < 0), cap (hi < 1) or snap to 1 (hi > 1). Flags bit 1 blends
// linearly into the clip, bit 2 through a smooth shape, otherwise the clip is hard; 0x10 pins the
// first entry to 0 and 0x20 the last to 1. Missing channels of lo and hi repeat their last value
// (0 and 1 when empty). The caller receives the one reference.
HLColorLinearization* HLMakeClipLinearization(HLColorType type, const HLVector& lo, const HLVector& hi,
                                              int32_t flags);

// The curve from the blend fraction between two device colours to the visual position of the
// transformed blend between the transformed ends, measured in the colour type (0: the
// transform's output type). A null transform, equal ends or ends the transform maps onto one
// colour give the identity.
void HLCalcBlendCurve(HLCurveLinearization* curve, HLTrafo* trafo, const HLVector& from, const HLVector& to,
                      HLColorType type);
// The same from the paper to the darkest single ink: black alone for four or more channels,
// the second ink for two, the third for three.
void HLCalcChannelBlendCurve(HLCurveLinearization* curve, HLTrafo* trafo, HLColorType type);

// Each channel replaced by the visual position of the colour between that channel's minimum and
// maximum (the other channels kept), mixed 9 : 1 with the nominal position.
class HLMultiLinearization : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLLinearization";

    HLMultiLinearization() = default;
    HL_DECLARE_CLASS(HLMultiLinearization, HLTrafo)

    int32_t GetSrcDim() const override { return ref_.GetPtr() ? ref_->GetSrcDim() : 0; }
    int32_t GetDstDim(int32_t) const override { return GetSrcDim(); }
    HLColorType GetSrcType() const override { return ref_.GetPtr() ? ref_->GetSrcType() : 0; }
    HLColorType GetDstType(HLColorType) const override { return GetSrcType(); }
    // ArgErr without a reference transform.
    HLVector DoTrafo(const HLVector& in) override;
    virtual void SetTrafo(HLTrafo* trafo, bool adopt);
    // Negative methods are ignored.
    void SetDeltaEMethod(int32_t method)
    {
        if (method >= 0)
            difference_.SetMethod(method);
    }

private:
    HLObjectPtr<HLTrafo> ref_;
    HLColorDifference difference_{0};
};
