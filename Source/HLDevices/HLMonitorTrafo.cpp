#include "HLDevices/HLMonitorTrafo.h"

#include <vector>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLOptimizeColorants.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLSortClasses.h"
#include "HLMath/HLTrafoList.h"
#include "HLMath/HLTrafoStatistics.h"
#include "HLTools/HLDebug.h"

namespace HLMonitorTrafoLocal {

constexpr const char* kSource = "Source/HLDevices/HLMonitorTrafo";
constexpr int32_t kMonitorChannel = 14;
constexpr double kNeutralSpread = 0.5;
constexpr int32_t kFitFromPoints = 10;
constexpr int32_t kCurveEntries = 256;

// Columns as a data set of the type.
HLMatrix ColumnsToMatrix(const std::vector<HLVector>& columns, HLColorType type)
{
    HLMatrix m(3, static_cast<int32_t>(columns.size()), type);
    for (size_t i = 0; i < columns.size(); ++i)
        m.SetCol(static_cast<int32_t>(i), columns[i]);
    return m;
}

// The first n values, sorted ascending.
HLVector SortedHead(const HLVector& v, int32_t n)
{
    HLVector head(n, v.GetColorType(), v.GetData());
    HLSortVector(&head).Sort();
    return head;
}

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

// The correction basis.

double HLCorrectionWeight(double t)
{
    return t * (1 - t);
}

double HLCorrectionWeight2(double t)
{
    return t * (1 - t) * (2 * t - 1);
}

HLVector HLRGBCorrectionParamTrafo::DoTrafo(const HLVector& in)
{
    if (in.GetDim() < 3)
        HLRaise(DimMismatch, nullptr, HLMonitorTrafoLocal::kSource, 410);
    double x[3];
    HLVector rgb(3, in.GetColorType(), in.GetData());
    Normalise(rgb, x, 1.0, 412);
    const bool second = GetSampleCount() >= kSecondWeightSamples;
    HLVector terms(second ? 24 : 12);
    const double scale = (rgb.Max() - rgb.Min()) / (GetRangeMax() - GetRangeMin());
    int32_t k = 0;
    for (int32_t j = 0; j < 3; ++j) {
        const double xp = x[(j + 2) % 3];
        const double xq = x[(j + 1) % 3];
        const double products[4] = {xp * xq, (1 - xp) * xq, xp * (1 - xq), (1 - xp) * (1 - xq)};
        const double w1 = HLCorrectionWeight(x[j]);
        for (double p : products)
            terms[k++] = w1 * p * scale;
        if (second) {
            const double w2 = HLCorrectionWeight2(x[j]);
            for (double p : products)
                terms[k++] = w2 * p * scale;
        }
    }
    return terms;
}

void HLRGBMinSqrCorrectionTrafo::Fit(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights,
                                     HLProgress* progress)
{
    if (src.GetHeight() != dst.GetHeight() || src.GetWidth() != dst.GetWidth())
        HLRaise(DimMismatch, nullptr, HLMonitorTrafoLocal::kSource, 440);
    HLMatrix difference = dst - src;
    difference.SetColorType(src.GetColorType());
    HLMinSqrTrafo::Fit(src, difference, weights, progress);
}

HLVector HLRGBMinSqrCorrectionTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = in + HLMinSqrTrafo::DoTrafo(in);
    out.SetColorType(in.GetColorType());
    return out;
}

// The fits.

void HLMonitorTrafo::SetPrimariesFromPatches(const HLMatrix& device, const HLMatrix& measured)
{
    using namespace HLColorTypes;
    const HLVector targets[5] = {HLVector(3, kRGB, 255, 0, 0), HLVector(3, kRGB, 0, 255, 0), HLVector(3, kRGB, 0, 0, 255),
                                 HLVector(3, kRGB, 255, 255, 255), HLVector(3, kRGB, 0, 0, 0)};
    HLVector found[5];
    for (int32_t i = 0; i < 5; ++i) {
        double distance = 0;
        found[i] = measured.GetCol(FindNearestColumn(device, targets[i], &distance));
    }
    matrix_->SetPrimaries(found[0], found[1], found[2]);
    matrix_->SetWhite(found[3]);
    matrix_->SetBlack(found[4]);
}

void HLMonitorTrafo::FitToneCurves(const HLMatrix& device, const HLMatrix& measured)
{
    using namespace HLMonitorTrafoLocal;
    const int32_t n = device.GetWidth();
    HLVector d(n), response[3] = {HLVector(n), HLVector(n), HLVector(n)};
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        const HLVector c = device.GetCol(i);
        if (c.Max() - c.Min() > kNeutralSpread)
            continue;
        HLVector linear = HLColorConvert(HLColorTypes::kXYZ, measured.GetCol(i));
        if (matrix_.IsValid())
            linear = matrix_->ConvertTo(HLColorTypes::kRGB, linear);
        d[k] = c.Mean();
        for (int32_t j = 0; j < 3; ++j)
            response[j][k] = linear.At(j);
        ++k;
    }
    // Degenerate data would turn the curves into NaN: they are refused before anything changes.
    if (k == 0)
        HLRaise(DimMismatch, nullptr, kSource, 520);
    d = SortedHead(d, k);
    if (d.Max() <= 0)
        HLRaise(DimMismatch, nullptr, kSource, 524);
    d /= d.Max();
    for (HLVector& r : response) {
        r = SortedHead(r, k);
        const double low = r.Min();
        for (int32_t i = 0; i < k; ++i)
            r[i] -= low;
        if (r.Max() <= 0)
            HLRaise(DimMismatch, nullptr, kSource, 530);
        r /= r.Max();
    }
    if (!toneCurves_.IsValid())
        toneCurves_.Set(HLMonitorTrafoLocal::NewRGBCurves(), true);
    toneCurves_->SetChannelCount(3);
    for (int32_t j = 0; j < 3; ++j) {
        HLCurveLinearization& curve = toneCurves_->GetCurve(j);
        if (k >= kFitFromPoints)
            curve.Fit(d, response[j], 0, kCurveEntries);
        else
            curve.Interpolate(d, response[j], kCurveEntries);
    }
    HLColorLinearization::LimitSlope(toneCurves_.GetPtr(), 0.01, 10);
}

void HLMonitorTrafo::FitPrimaries(const HLMatrix& device, const HLMatrix& measured, bool zeroBlack)
{
    if (device.GetHeight() != 3 || !matrix_.IsValid())
        return;
    HLMatrix linear = device;
    if (calibrationCurves_.IsValid())
        linear = calibrationCurves_->DoTrafoMatrix(linear, nullptr);
    if (toneCurves_.IsValid())
        linear = toneCurves_->DoTrafoMatrix(linear, nullptr);
    HLOptimizeColorants().Optimize(matrix_.GetPtr(), linear, measured, zeroBlack);
}

void HLMonitorTrafo::FitCorrection(const HLMatrix& device, const HLMatrix& measured)
{
    using namespace HLColorTypes;
    if (device.GetHeight() != 3)
        return;
    HLVector limit(3, kRGB, 255, 255, 255);
    if (calibrationCurves_.IsValid())
        limit = calibrationCurves_->DoTrafo(limit);
    std::vector<HLVector> src, dst;
    for (int32_t i = 0; i < device.GetWidth(); ++i) {
        HLVector v = device.GetCol(i);
        v.SetColorType(kRGB);
        if (v.At(0) > limit.At(0) + 1.0 || v.At(1) > limit.At(1) + 1.0 || v.At(2) > limit.At(2) + 1.0)
            continue;
        if (calibrationCurves_.IsValid())
            v = calibrationCurves_->ApplyInverseCurves(v);
        HLVector m = measured.GetCol(i);
        if (matrix_.IsValid())
            m = matrix_->ConvertTo(kRGB, m);
        if (toneCurves_.IsValid())
            m = toneCurves_->ApplyInverseCurves(m);
        src.push_back(v);
        dst.push_back(m);
    }
    if (static_cast<int32_t>(src.size()) < kMinCorrectionPatches) {
        RemoveCorrection();
        return;
    }
    const HLMatrix source = HLMonitorTrafoLocal::ColumnsToMatrix(src, kRGB);
    if (source.Max() <= source.Min())
        HLRaise(DimMismatch, nullptr, HLMonitorTrafoLocal::kSource, 610);
    HLObjectPtr<HLRGBMinSqrCorrectionTrafo> correction(dynamic_cast<HLRGBMinSqrCorrectionTrafo*>(correction_.GetPtr()),
                                                       false);
    if (!correction.IsValid())
        correction.Set(new HLRGBMinSqrCorrectionTrafo(), true);
    correction->SetParamTrafo(new HLRGBCorrectionParamTrafo(), true);
    correction->Fit(source, HLMonitorTrafoLocal::ColumnsToMatrix(dst, kRGB), HLMatrix(), nullptr);
    HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo(), true);
    inverse->SetRefTrafo(correction.GetPtr(), false);
    correction_.Set(correction.GetPtr(), false);
    inverseCorrection_.Set(inverse.GetPtr(), false);
}

HLString HLMonitorTrafo::ReportErrors(const HLMatrix& device, const HLMatrix& measured, bool writeFiles)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLCIETrafo> toLab(new HLCIETrafo(kXYZ, kLab), true);
    HLObjectPtr<HLTrafoList> plain(new HLTrafoList(calibrationCurves_.GetPtr(), toneCurves_.GetPtr(), matrix_.GetPtr(),
                                                   toLab.GetPtr()),
                                   true);
    HLObjectPtr<HLTrafoList> corrected(new HLTrafoList(calibrationCurves_.GetPtr(), correction_.GetPtr(),
                                                       toneCurves_.GetPtr(), matrix_.GetPtr(), toLab.GetPtr()),
                                       true);
    const HLMatrix reference = toLab->ConvertMatrix(kLab, measured);
    const HLStatistic without = TrafoErrorStatistic(*plain, device, reference);
    const HLStatistic with = TrafoErrorStatistic(*corrected, device, reference);
    HLString report, line;
    report += line.Format("HLMonitorTrafo dE without Correction avg/max = %5.1f / %5.1f\n", without.GetMean(),
                          without.GetMax());
    report += line.Format("HLMonitorTrafo dE with Correction avg/max = %5.1f / %5.1f\n", with.GetMean(), with.GetMax());
    HLDebugWriteString(HLMonitorTrafoLocal::kMonitorChannel, report);
    if (writeFiles) {
        HLColorChart(device, HLMatrix(), nullptr).WriteFile(HLFileSpec("monitorRGBSet.txt"));
        HLColorChart(HLMatrix(), measured, nullptr).WriteFile(HLFileSpec("CIESet.txt"));
        HLColorChart(HLMatrix(), plain->DoTrafoMatrix(device, nullptr), nullptr).WriteFile(HLFileSpec("noCorrCIE.txt"));
        HLColorChart(HLMatrix(), corrected->DoTrafoMatrix(device, nullptr), nullptr)
            .WriteFile(HLFileSpec("CorrCIE.txt"));
    }
    return report;
}
