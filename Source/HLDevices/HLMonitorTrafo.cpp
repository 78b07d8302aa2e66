#include "HLDevices/HLMonitorTrafo.h"

#include "HLColor/HLColors.h"

namespace HLMonitorTrafoLocal {

// A new 'RGB ' set of three curves with one reference for the holder.
HLColorLinearization* NewRGBCurves()
{
    return new HLColorLinearization(HLColorTypes::kRGB);
}

// A copy that shares the curves and keeps the colour type, as three channels.
HLColorLinearization* CopyCurves(const HLColorLinearization& curves)
{
    HLColorLinearization* copy = NewRGBCurves();
    copy->SetColorType(curves.GetSrcType());
    copy->SetChannelCount(curves.GetChannelCount());
    for (int32_t c = 0; c < curves.GetChannelCount(); ++c)
        copy->GetCurve(c) = curves.GetCurve(c);
    return copy;
}

}  // namespace HLMonitorTrafoLocal

HLMonitorTrafo::HLMonitorTrafo() : HLColorTrafo(HLColorTypes::kRGB, HLColorTypes::kXYZ)
{
    Reset();
}

HLMonitorTrafo::~HLMonitorTrafo() = default;

void HLMonitorTrafo::Reset()
{
    ResetMatrix();
    ResetToneCurves();
    RemoveCorrection();
    ResetCalibrationCurves();
}

void HLMonitorTrafo::ResetMatrix()
{
    using namespace HLColorTypes;
    if (!matrix_.IsValid())
        matrix_.Set(new HLRGBXYZMatrixTrafo(0, 0), true);
    // Converted by the model itself: a new model keeps the default primaries it starts with.
    matrix_->SetPrimaries(HLVector(3, kRGB, 255, 0, 0), HLVector(3, kRGB, 0, 255, 0), HLVector(3, kRGB, 0, 0, 255));
    matrix_->SetWhite(HLMakeD50White());
    matrix_->SetBlack(HLVector(3, kXYZ, 0, 0, 0));
}

void HLMonitorTrafo::ResetToneCurves()
{
    if (!toneCurves_.IsValid())
        toneCurves_.Set(HLMonitorTrafoLocal::NewRGBCurves(), true);
    toneCurves_->SetChannelCount(3);
    toneCurves_->SetGamma(2.0);
}

void HLMonitorTrafo::ResetCalibrationCurves()
{
    if (!calibrationCurves_.IsValid())
        calibrationCurves_.Set(HLMonitorTrafoLocal::NewRGBCurves(), true);
    calibrationCurves_->SetChannelCount(3);
    calibrationCurves_->SetGamma(1.0);
}

void HLMonitorTrafo::RemoveCorrection()
{
    correction_.Release();
    inverseCorrection_.Release();
}

HLVector HLMonitorTrafo::RGBToXYZ(const HLVector& rgb)
{
    HLVector v = rgb;
    if (calibrationCurves_.IsValid())
        v = calibrationCurves_->DoTrafo(v);
    if (correction_.IsValid())
        v = correction_->DoTrafo(v);
    if (toneCurves_.IsValid())
        v = toneCurves_->DoTrafo(v);
    if (matrix_.IsValid())
        v = matrix_->DoTrafo(v);
    return v;
}

HLVector HLMonitorTrafo::XYZToRGB(const HLVector& xyz)
{
    HLVector v = xyz;
    if (matrix_.IsValid())
        v = matrix_->DoTrafo(v);
    if (toneCurves_.IsValid())
        v = toneCurves_->ApplyInverseCurves(v);
    if (inverseCorrection_.IsValid())
        v = inverseCorrection_->DoTrafo(v);
    if (calibrationCurves_.IsValid())
        v = calibrationCurves_->ApplyInverseCurves(v);
    return v;
}

void HLMonitorTrafo::SetToneCurves(const HLColorLinearization* curves)
{
    if (curves)
        toneCurves_.Set(HLMonitorTrafoLocal::CopyCurves(*curves), true);
    else
        toneCurves_.Release();
}

void HLMonitorTrafo::SetCalibrationCurves(const HLColorLinearization* curves)
{
    if (curves)
        calibrationCurves_.Set(HLMonitorTrafoLocal::CopyCurves(*curves), true);
    else
        calibrationCurves_.Release();
}

void HLMonitorTrafo::SetToneCurveAll(const HLCurveLinearization& curve)
{
    if (!toneCurves_.IsValid())
        toneCurves_.Set(HLMonitorTrafoLocal::NewRGBCurves(), true);
    toneCurves_->SetChannelCount(3);
    for (int32_t c = 0; c < 3; ++c)
        toneCurves_->GetCurve(c) = curve;
}

void HLMonitorTrafo::SetToneGamma(double gamma)
{
    if (!toneCurves_.IsValid())
        toneCurves_.Set(HLMonitorTrafoLocal::NewRGBCurves(), true);
    toneCurves_->SetChannelCount(3);
    toneCurves_->SetGamma(gamma);
}

void HLMonitorTrafo::SetCalibrationGammas(const HLVector& gammas)
{
    if (!calibrationCurves_.IsValid())
        calibrationCurves_.Set(HLMonitorTrafoLocal::NewRGBCurves(), true);
    calibrationCurves_->SetChannelCount(3);
    for (int32_t c = 0; c < 3; ++c)
        calibrationCurves_->GetCurve(c).SetGamma(gammas.At(c));
}

void HLMonitorTrafo::SetCorrection(HLTrafo* correction, HLTrafo* inverse, bool adopt)
{
    // The adopted references go with the holders even when the pair is incomplete.
    HLObjectPtr<HLTrafo> forward(correction, adopt);
    HLObjectPtr<HLTrafo> backward(inverse, adopt);
    if (!correction || !inverse) {
        RemoveCorrection();
        return;
    }
    correction_ = forward;
    inverseCorrection_ = backward;
}

void HLMonitorTrafo::SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue)
{
    matrix_->SetPrimaries(red, green, blue);
}

void HLMonitorTrafo::SetBlack(const HLVector& black)
{
    matrix_->SetBlack(black);
}

void HLMonitorTrafo::SetWhite(const HLVector& white)
{
    matrix_->SetWhite(white);
}
