/*
 * Adapts colours from a source white to a destination white in XYZ, by a luminance factor, by a
 * matrix or by blends built on that matrix. Setters only store whites and method; the transforms
 * call PrepareIfChanged before they use derived values, so several changes can be made before one
 * rebuild. The brightener correction inherits the matrix transform and mixes its result with the
 * input. The custom rendering transform instead holds a matrix transform, gives it a target white
 * computed from global settings and forwards each colour to it.
 */
#include "HLColor/HLWhiteXYZTrafo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "HLColor/HLCAM02Conditions.h"
#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"

namespace HLWhiteXYZTrafoLocal {

constexpr const char* kSource = HLXYZTrafoBase::kSource;

HLMatrix Matrix3(const double (&v)[9])
{
    HLMatrix m(3, 3);
    // The nine values are read row by row: v[5] goes to row 1, column 2.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            m.GetRef(r, c) = v[r * 3 + c];
    return m;
}

HLMatrix Identity3()
{
    HLMatrix m(3, 3);
    m.SetIdentity();
    return m;
}

HLMatrix TestMatrix()
{
    return Matrix3({1.14, -0.26, -0.18, -0.62, 1.14, 0.05, -0.02, 0.03, 1.0});
}

}  // namespace HLWhiteXYZTrafoLocal

HLMatrix HLVonKriesMatrix()
{
    return HLWhiteXYZTrafoLocal::Matrix3({0.40024, 0.7076, -0.08081, -0.2263, 1.16532, 0.0457, 0, 0, 0.91822});
}

HLMatrix HLBradfordMatrix()
{
    return HLWhiteXYZTrafoLocal::Matrix3({0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296});
}

HLMatrix HLLMSMatrix()
{
    return HLWhiteXYZTrafoLocal::Matrix3({0.3897, 0.689, -0.0787, -0.2298, 1.1834, 0.0464, 0, 0, 1});
}

HLWhiteYTrafo::HLWhiteYTrafo() : HLXYZTrafoBase(0) {}

HLWhiteYTrafo::~HLWhiteYTrafo() = default;

void HLWhiteYTrafo::Prepare()
{
    HLXYZTrafoBase::Prepare();
    double y = srcWhite_.At(1);
    // One factor for X, Y and Z keeps the chromaticity: a source Y of 80 and a destination Y of
    // 100 give 1.25. A source white without luminance gives 1, which leaves the XYZ values
    // unchanged.
    factor_ = y > 0 ? dstWhite_.At(1) / y : 1;
}

HLVector HLWhiteYTrafo::DoTrafo(const HLVector& in)
{
    PrepareIfChanged();
    HLVector out = HLCIEConvert(HLColorTypes::kXYZ, in);
    out *= factor_;
    return out;
}

HLWhiteXYZTrafo::HLWhiteXYZTrafo(const HLVector& srcWhite, const HLVector& dstWhite, int32_t method)
    : HLXYZTrafoBase(0), a_(HLWhiteXYZTrafoLocal::Identity3()), method_(method)
{
    std::fill(aValues_, aValues_ + 9, 0.0);
    aValues_[0] = aValues_[4] = aValues_[8] = 1;
    SetWhitePoints(srcWhite, dstWhite, method);
    // Called directly so that the matrix fits the whites as soon as the object exists. An unknown
    // method therefore raises already during construction.
    UpdateMatrix();
}

HLWhiteXYZTrafo::~HLWhiteXYZTrafo() = default;

void HLWhiteXYZTrafo::SetWhitePoints(const HLVector& srcWhite, const HLVector& dstWhite, int32_t method)
{
    // Setting the whites also switches clipping off, so clipping has to be turned on after this
    // call.
    clipping_ = false;
    method_ = method;
    HLXYZTrafoBase::SetWhitePoints(srcWhite, dstWhite);
}

void HLWhiteXYZTrafo::SetAdaptationMethod(int32_t method)
{
    method_ = method;
    // Only the flag is set here; the matrix is rebuilt on next use, with the whites left as they
    // are.
    changed_ = true;
}

void HLWhiteXYZTrafo::SetCustomMatrix(const HLMatrix& c)
{
    // The matrix stays stored when another method is selected later, and takes effect again once
    // the custom method is chosen.
    c_ = c;
    method_ = HLAdaptationMethods::kCustom;
    changed_ = true;
}

HLMatrix HLWhiteXYZTrafo::GetMatrix()
{
    // Brings the matrix up to date first, so a method or white that was just set is already
    // reflected in the result.
    PrepareIfChanged();
    return a_;
}

void HLWhiteXYZTrafo::Prepare()
{
    HLXYZTrafoBase::Prepare();
    UpdateMatrix();
}

void HLWhiteXYZTrafo::UpdateMatrix()
{
    HLMatrix m;
    switch (method_) {
    case HLAdaptationMethods::kWrongVonKries: m = HLWhiteXYZTrafoLocal::Identity3(); break;
    case HLAdaptationMethods::kVonKries: m = HLVonKriesMatrix(); break;
    case HLAdaptationMethods::kBradford: m = HLBradfordMatrix(); break;
    case HLAdaptationMethods::kLMS: m = HLLMSMatrix(); break;
    case HLAdaptationMethods::kCAT02: m = HLCAT02Matrix(); break;
    case HLAdaptationMethods::kTest: m = HLWhiteXYZTrafoLocal::TestMatrix(); break;
    case HLAdaptationMethods::kCustom: m = c_; break;
    default: HLRaise(UnexpectedErr, nullptr, HLWhiteXYZTrafoLocal::kSource, 1053);
    }
    // Both whites are taken into the response space of m, and each response gets the ratio of
    // destination to source. No response of the source white may be 0, as it is a divisor.
    HLVector s = m * srcWhite_;
    HLVector d = m * dstWhite_;
    HLMatrix diagonal(3, 3);
    diagonal.Fill(0);
    for (int32_t i = 0; i < 3; ++i)
        diagonal.GetRef(i, i) = d.At(i) / s.At(i);
    // The product maps the source white onto the destination white for any invertible m; the
    // methods differ only in what they do to other colours. With the identity, a white Z going
    // from 80 to 100 simply multiplies every Z by 1.25.
    HLMatrix a = Inverse(m) * (diagonal * m);
    a.SetColorType(0);
    // aValues_ repeats the matrix row by row for Adapt, so it must be refreshed whenever a_ is.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            aValues_[r * 3 + c] = a.Get(r, c);
    a_ = a;
}

void HLWhiteXYZTrafo::Adapt(const double* in, double* out) const
{
    // The input is copied first, so in and out may point to the same array.
    double x[3] = {in[0], in[1], in[2]};
    if (clipping_) {
        for (double& v : x)
            v = std::clamp(v, 0.0, 200.0);
    }
    for (int32_t r = 0; r < 3; ++r) {
        const double* row = aValues_ + r * 3;
        double v = row[0] * x[0] + row[1] * x[1] + row[2] * x[2];
        // Clipping acts on the input and again on the result, because the matrix can take values
        // inside 0 to 200 outside it.
        out[r] = clipping_ ? std::clamp(v, 0.0, 200.0) : v;
    }
}

HLVector HLWhiteXYZTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = HLCIEConvert(HLColorTypes::kXYZ, in);
    PrepareIfChanged();
    double values[3];
    Adapt(out.GetData(), values);
    out.SetDimAndType(3, HLColorTypes::kXYZ);
    out.SetValues(3, values);
    return out;
}

double HLWhiteXYZTrafo::AdaptationError(const HLMatrix& samples, const HLMatrix& reference)
{
    // The single worst XYZ component over all samples is the error, so one outlier can decide
    // between methods.
    HLMatrix result = HLCIEConvertMatrix(HLColorTypes::kXYZ, DoTrafoMatrix(samples, nullptr));
    HLMatrix expected = HLCIEConvertMatrix(HLColorTypes::kXYZ, reference);
    return std::fabs((result - expected).MaxAbs());
}

void HLWhiteXYZTrafo::ChooseAdaptationMethod(const HLMatrix& samples, const HLMatrix& reference,
                                             const HLArray<int32_t>& methods)
{
    int32_t n = methods.GetCount();
    // An empty list leaves the current method alone, and a list of one is applied without looking
    // at the samples.
    if (n < 1)
        return;
    SetAdaptationMethod(methods.GetAt(0));
    if (n == 1)
        return;
    double best = AdaptationError(samples, reference);
    int32_t bestIndex = 0;
    for (int32_t i = 1; i < n; ++i) {
        SetAdaptationMethod(methods.GetAt(i));
        double e = AdaptationError(samples, reference);
        // The strict comparison keeps the earlier method when errors are equal, so the order of
        // the list is a preference.
        if (e < best) {
            best = e;
            bestIndex = i;
        }
    }
    // The loop leaves the last method tried in place, so the best one has to be set again.
    SetAdaptationMethod(methods.GetAt(bestIndex));
}

// Equal whites give an identity matrix, so XYZ values pass through unchanged until a paper white
// is set.
HLBrightenerCorrectionTrafo::HLBrightenerCorrectionTrafo()
    : HLWhiteXYZTrafo(HLMakeD50White(), HLMakeD50White(), HLAdaptationMethods::kWrongVonKries)
{
}

HLBrightenerCorrectionTrafo::~HLBrightenerCorrectionTrafo() = default;

void HLBrightenerCorrectionTrafo::SetPaperWhite(const HLVector& paper, double strength)
{
    HLVector corrected = paper;
    HLVector correction;
    if (!HLIsSpectralColorType(paper.GetColorType())) {
        corrected = HLColorConvert(HLColorTypes::kLab, paper);
        double b = corrected.At(2);
        // Only a negative b, a bluish paper, is moved towards 0, and at most the first 10 units
        // count. At strength 1, -8 becomes -4, -20 becomes -15 and a positive b stays.
        corrected[2] = b - std::clamp(b, -10.0, 0.0) * strength * 0.5;
    } else {
        const int32_t bands = paper.GetDim();
        const HLVector& v = paper;
        // The search for a bump covers bands from 3 up to, but not including, q; 36 bands give q =
        // 16.
        const int32_t q = std::min(bands / 2, 16);
        int32_t p = q;
        for (int32_t j = 3; j < q; ++j) {
            // A peak must exceed both following bands, so a dip of a single band is not enough. If
            // none is found, p stays at q.
            if (v.At(j + 1) < v.At(j) && v.At(j + 2) < v.At(j)) {
                p = j;
                break;
            }
        }
        int32_t s = p;
        if (p < q) {
            s = q;
            for (int32_t j = p; j < q; ++j) {
                // The valley after the peak is the first band below both of its successors, or q
                // if there is none.
                if (v.At(j + 1) > v.At(j) && v.At(j + 2) > v.At(j)) {
                    s = j;
                    break;
                }
            }
        }
        correction = HLVector(bands, HLColorTypes::kRefl);
        correction.Fill(1);
        // Corrects only a real bump, whose peak and valley lie above band 3 with the valley below
        // the peak. Without a peak s equals p, so the last test fails and the correction stays 1
        // in every band.
        if (v.At(p) > v.At(3) && v.At(s) > v.At(3) && v.At(s) < v.At(p)) {
            for (int32_t j = 3; j <= s; ++j) {
                double factor = 1;
                if (v.At(j) > 0) {
                    // Each band is pulled towards the level of band s. At j = s the second factor
                    // is 0.8 + 0.6 / 3 = 1, so the correction joins the untouched bands without a
                    // step; at o = 0.25 it is about 0.93.
                    double o = static_cast<double>(j) / s;
                    factor = (v.At(s) / v.At(j)) * (0.8 + 0.6 * o / (2 * o * o + 1));
                }
                factor = std::clamp(factor, 0.5, 2.0);
                // The limits apply before the blend: a factor of 0.8 at strength 0.5 gives 0.9.
                correction[j] = strength * factor + (1 - strength);
            }
            corrected = ElementProduct(correction, paper);
        }
    }
    HLVector paperXYZ = HLColorConvert(HLColorTypes::kXYZ, paper);
    HLVector correctedXYZ = HLColorConvert(HLColorTypes::kXYZ, corrected);
    // Assigned for every paper, so a non-spectral one replaces the correction left by an earlier
    // spectral one.
    correction_ = correction;
    SetWhitePoints(paperXYZ, correctedXYZ, HLAdaptationMethods::kWrongVonKries);
}

HLColorType HLBrightenerCorrectionTrafo::GetDstType(HLColorType type) const
{
    if (type == HLColorTypes::kRefl && correction_.GetColorType() == HLColorTypes::kRefl)
        return HLColorTypes::kRefl;
    return HLColorTypes::kXYZ;
}

HLVector HLBrightenerCorrectionTrafo::DoTrafo(const HLVector& in)
{
    PrepareIfChanged();
    HLVector x = HLCIEConvert(HLColorTypes::kXYZ, in);
    // t is the colour's Z relative to the paper's. The weight r rises from 0 at black to 1 at the
    // paper, with t = 0.5 giving 0.75, so dark colours are corrected less.
    double t = std::clamp(x.At(2) / srcWhite_.At(2), 0.0, 1.0);
    double r = 1 - (1 - t) * (1 - t);
    // A colour with more Z than X is corrected less: X = 20 and Z = 40 halve the weight.
    if (x.At(2) > 0 && x.At(2) > x.At(0))
        r *= x.At(0) / x.At(2);
    // The correction is applied by band index, so the band counts must match; any other input
    // takes the matrix route in XYZ.
    if (in.GetColorType() == HLColorTypes::kRefl && correction_.GetColorType() == HLColorTypes::kRefl &&
        in.GetDim() == correction_.GetDim()) {
        HLVector out = in;
        for (int32_t j = 0; j < out.GetDim(); ++j)
            out[j] = r * correction_.At(j) * in.At(j) + (1 - r) * in.At(j);
        return out;
    }
    double adapted[3];
    Adapt(x.GetData(), adapted);
    HLVector out(3, HLColorTypes::kXYZ);
    for (int32_t i = 0; i < 3; ++i)
        out[i] = r * adapted[i] + (1 - r) * x.At(i);
    return out;
}

HLCustomRenderingXYZTrafo::HLCustomRenderingXYZTrafo(int32_t intentCode, int32_t neutralBlackFlag)
    : HLXYZTrafoBase(neutralBlackFlag),
      intentCode_(intentCode),
      white_(HLMakeD50White(), HLMakeD50White(), HLAdaptationMethods::kWrongVonKries)
{
}

HLCustomRenderingXYZTrafo::~HLCustomRenderingXYZTrafo() = default;

void HLCustomRenderingXYZTrafo::Prepare()
{
    char modeKey[48];
    char factorKey[48];
    // Intent codes count from 21, so code 23 reads the settings of CustomIntent2.
    const int index = static_cast<int>(intentCode_ - 21);
    std::snprintf(modeKey, sizeof modeKey, "CustomIntent%d/mode", index);
    std::snprintf(factorKey, sizeof factorKey, "CustomIntent%d/factor", index);
    mode_ = HLGetGlobalInt(modeKey, 0, true);
    HLVector target;
    if (mode_ == 0) {
        double f = HLGetGlobalDouble(factorKey, 0.5, true);
        // The target lies on the line between the whites: factor 0 keeps the source white, 1
        // reaches the destination, and 0.5 takes a Z of 80 and 100 to 90.
        target = srcWhite_ + f * (dstWhite_ - srcWhite_);
    } else if (mode_ == 1) {
        double f = HLGetGlobalDouble(factorKey, 1.0, true);
        // In this mode the destination white has no influence; X, Y and Z are all multiplied by f.
        target = f * srcWhite_;
    } else {
        HLRaise(ArgErr, nullptr, HLWhiteXYZTrafoLocal::kSource, 686);
    }
    white_.SetWhitePoints(srcWhite_, target, HLAdaptationMethods::kWrongVonKries);
}

HLVector HLCustomRenderingXYZTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = in;
    // Must run before white_ is used, because Prepare is what hands it the current whites.
    PrepareIfChanged();
    return white_.DoTrafo(out);
}
