// One spot ink printed over a background: the input is 'LabX', the background's Lab and the
// ink's tint X in percent. The Lab class predicts the overprint colour with a subtractive ink
// model whose substrate is the destination's paper; the device classes add the spot's device
// ramp on paper and, over other backgrounds, the inks found by an overprint inverse. The
// linearising class bends the tint by a tone curve for spot colours without a measured ramp.
// Everything is computed in the constructors; a conversion on paper is a spline evaluation.
#pragma once
#include <cstdint>

#include "HLColor/HLLinearization.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSpline.h"
#include "HLMath/HLTrafo.h"

class HLOptimizeOverprintInvColorTrafo;

// The error source of the spot-colour transforms.
constexpr const char* kHLSpotColorTrafoSource = "Source/HLColor/HLSpotColorTrafo";

// The tone transform of the current set's measured ramp: 'GRAY' tone in percent to Lab (through
// the measurement transform first when one is given), with a paper point at tone 0 added when
// the ramp starts above 0. One reference for the caller.
HLTrafo* HLMakeSpotToneRamp(const HLSpotColor& spot, HLTrafo* measurementTrafo);

class HLLabXToLabTrafo : public HLTrafo
{
public:
    // forward (destination device to Lab) is required; inverse serves the device classes. With
    // adopt the caller's references pass to the transform.
    HLLabXToLabTrafo(const HLSpotColor& spot, HLTrafo* forward, HLTrafo* inverse, HLTrafo* measurement, bool adopt);
    ~HLLabXToLabTrafo() override;
    HL_DECLARE_CLASS(HLLabXToLabTrafo, HLTrafo)

    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType) const override;
    HLVector DoTrafo(const HLVector& in) override;

    // The spot on the destination paper at a tint, as a reflectance spectrum.
    HLVector ToneColorAt(double tint);
    // Column i: the Lab colour at tint i percent (101 columns), empty without a usable value.
    const HLMatrix& GetToneColors() const { return toneColors_; }
    HLTrafo* GetToneRamp() const { return toneRamp_.GetPtr(); }
    const HLSpotColor& GetSpotColor() const { return spotColor_; }

protected:
    // The device value when the conversion asks for it and there is one, else the measured solid.
    HLVector SpotValue() const;

    HLSubstractiveInkTrafo inkModel_;
    HLObjectPtr<HLTrafo> measurementTrafo_;
    HLSpotColor spotColor_;
    HLObjectPtr<HLTrafo> forwardTrafo_;
    HLObjectPtr<HLTrafo> inverseTrafo_;
    HLObjectPtr<HLTrafo> toneRamp_;
    HLMatrix toneColors_;

private:
    void Setup();
    void FillToneColors();
    void FillToneColorsFromDevice(const HLVector& value);
    // The Lab colours of the paper and of the ramp at a fraction 0 .. 1.
    HLVector DestinationPaper();
    HLVector RampLab(double fraction);

    HLSmoothSpline toneSpline_{HLMatrix()};
};

class HLLabXToDCSBaseTrafo : public HLLabXToLabTrafo
{
public:
    HLLabXToDCSBaseTrafo(const HLSpotColor& spot, HLTrafo* forward, HLTrafo* inverse, HLTrafo* measurement,
                         bool adopt);
    ~HLLabXToDCSBaseTrafo() override;
    HL_DECLARE_CLASS(HLLabXToDCSBaseTrafo, HLLabXToLabTrafo)

    int32_t GetDstDim(int32_t) const override { return toneValues_.GetHeight(); }
    HLColorType GetDstType(HLColorType) const override { return toneValues_.GetColorType(); }
    HLVector DoTrafo(const HLVector& in) override = 0;

    // Column i: the device value of the spot at tint i percent on the paper.
    const HLMatrix& GetToneValues() const { return toneValues_; }

protected:
    // The device ramp at a fraction 0 .. 1, through the spline of the columns.
    HLVector DeviceRampAt(double fraction);
    HLVector DeviceWhite() const;

    HLMatrix toneValues_;

private:
    void FillToneValues();
    void FillToneValuesFromDevice(const HLVector& value);

    HLSmoothSpline valueSpline_{HLMatrix()};
};

class HLLabXToDCSOverprintTrafo : public HLLabXToDCSBaseTrafo
{
public:
    // With bit 0 of "SpotColorWorkflowOption" set (the default) an overprint inverse is built.
    HLLabXToDCSOverprintTrafo(const HLSpotColor& spot, HLTrafo* forward, HLTrafo* inverse, HLTrafo* measurement,
                              bool adopt);
    ~HLLabXToDCSOverprintTrafo() override;
    HL_DECLARE_CLASS(HLLabXToDCSOverprintTrafo, HLLabXToDCSBaseTrafo)

    HLVector DoTrafo(const HLVector& in) override;

    // Chooses the spot's dominant inks (and for the options 0, 1 and 5 black and the lowest inks
    // up to three) and builds the overprint inverse over them; without an ink above 1 % there is
    // none.
    void CalcOverprintTrafo();
    HLOptimizeOverprintInvColorTrafo* GetOverprintTrafo() const { return overprintTrafo_.GetPtr(); }

private:
    HLObjectPtr<HLOptimizeOverprintInvColorTrafo> overprintTrafo_;
};

class HLLinearizeLabXTrafo : public HLTrafo
{
public:
    explicit HLLinearizeLabXTrafo(const HLCurveLinearization& curve);
    ~HLLinearizeLabXTrafo() override;
    HL_DECLARE_CLASS(HLLinearizeLabXTrafo, HLTrafo)

    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType) const override;
    HLVector DoTrafo(const HLVector& in) override;

private:
    HLCurveLinearization curve_;
};
