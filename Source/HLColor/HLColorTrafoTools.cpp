/*
 * Builds colour transforms from pairs of sample matrices, whose columns hold a device colour and
 * its measured colour, and tests or reshapes existing transforms. A sample fit runs in a fixed
 * order: corner samples are completed, spectra become Lab, channel curves are put in front, one
 * model is fitted to the curves' output, and a residual correction may wrap the result. Functions
 * that return a new transform hand the caller one reference, which is why smart pointers are given
 * an AddRef just before a return. The only state shared between calls is the hook for the test
 * chart generator, which must be connected before test colours are requested.
 */
#include "HLColor/HLColorTrafoTools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorLutTrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLDeviceFuncTrafo.h"
#include "HLColor/HLFastInkTrafo.h"
#include "HLColor/HLGridPointCount.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLSimpleInkTrafo.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/HLToneChanges.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLFindInterpolationPoints.h"
#include "HLMath/HLInterpolation.h"
#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLMinSqrTrafo.h"
#include "HLMath/HLPointInterpolation.h"

namespace HLColorTrafoToolsLocal {

constexpr const char* kSource = "Source/HLColor/HLColorTrafoTools";

// Corner loops run to 1 << n and cost one evaluation or search per corner, so this bound has to be
// checked before the shift is used.
void CheckCornerChannels(int32_t n)
{
    if (n > HLSampleTrafo::kMaxCornerChannels)
        HLRaise(DimMismatch, "too many channels for a corner enumeration", kSource, 40);
}

// The corner q of the type's nominal box.
HLVector Corner(HLColorType type, int32_t n, int32_t q)
{
    // With two steps the unit coordinates are 0 or 1, so every channel lands on its minimum or its
    // maximum.
    const HLVector unit = GridIndexToVector(q, n, 2);
    HLVector v(n, type);
    for (int32_t i = 0; i < n; ++i) {
        const double lo = HLColorTypeMin(type, i);
        v[i] = lo + unit.At(i) * (HLColorTypeMax(type, i) - lo);
    }
    return v;
}

// The largest absolute entry of wanted minus the transform's outputs.
double MaxError(HLTrafo* trafo, const HLMatrix& in, const HLMatrix& wanted)
{
    const HLMatrix out = trafo->DoTrafoMatrix(in, nullptr);
    double e = 0;
    for (int32_t r = 0; r < wanted.GetHeight(); ++r)
        for (int32_t j = 0; j < wanted.GetWidth(); ++j)
            e = std::fmax(e, std::fabs(wanted.Get(r, j) - out.Get(r, j)));
    return e;
}

// The mean colour distance between wanted and the transform's outputs.
double MeanError(HLTrafo* trafo, const HLMatrix& in, const HLMatrix& wanted)
{
    const HLMatrix out = trafo->DoTrafoMatrix(in, nullptr);
    const int32_t n = wanted.GetWidth();
    double sum = 0;
    for (int32_t j = 0; j < n; ++j)
        sum += out.GetCol(j).Distance(wanted.GetCol(j));
    // An empty sample set counts as a mean error of 0.
    return n > 0 ? sum / n : 0;
}

// Every curve turned end for end, y(x) -> 1 - y(1 - x): curves fitted on tones that count from
// an additive type's white serve values that put white at 1.
void MirrorCurves(HLColorLinearization& curves)
{
    for (int32_t c = 0; c < curves.GetChannelCount(); ++c) {
        HLCurveLinearization& curve = curves.GetCurve(c);
        if (curve.GetForm() == 0)
            continue;
        // The mirroring works on a table of values, so a curve of a lower form is resampled before
        // its values are read; form 0 was skipped above and stays as it is.
        if (curve.GetForm() < 2)
            curve.Resample(256);
        const HLVector v = curve.GetValues();
        const int32_t n = v.GetDim();
        HLVector mirrored(n);
        // Reversing the order and complementing the value keeps a rising curve rising: values 0,
        // 0.2, 1 become 0, 0.8, 1.
        for (int32_t i = 0; i < n; ++i)
            mirrored[i] = 1 - v.At(n - 1 - i);
        curve.SetValues(mirrored);
    }
}

// The caller takes over the creation reference of the returned set, either with a smart pointer or
// by appending it with the owning flag.
HLInterpolationPointSet* MakePointSet(double tolerance)
{
    return new HLInterpolationPointSet(new HLGeneralInterpolation(tolerance, 100), new HLAutoFindPoints(0.1), true);
}

[[noreturn]] void Unavailable(int32_t line)
{
    HLRaise(UndefProc, "the model is not available yet", kSource, line);
}

// Appends the fitted model of one mode to the list.
void AppendModel(HLTrafoList& list, int32_t mode, int32_t control, int32_t grid, const HLMatrix& r,
                 const HLMatrix& d, double tolerance, HLProgress* progress)
{
    using namespace HLSampleTrafo;
    // The models are fitted on r, which is the output of any curves already in the list, not
    // necessarily the raw samples. In most cases the new model joins the list before it is fitted,
    // so the list already owns it if the fit raises an error.
    const HLColorType type = r.GetColorType();
    const int32_t channels = r.GetHeight();
    switch (mode) {
    case 1: {
        HLInterpolationPointSet* set = MakePointSet(tolerance);
        list.Append(set, true);
        set->SetSamples(r, d);
        return;
    }
    // The point set is only a scaffold here: it is evaluated at the corners of the nominal box and
    // then released. What remains in the list is a scaling to 0..1 followed by an interpolation
    // between those corner colours, so samples inside the box act only through the corners.
    case 2: {
        HLObjectPtr<HLInterpolationPointSet> set(MakePointSet(tolerance), true);
        set->SetSamples(r, d);
        CheckCornerChannels(channels);
        const HLMatrix corners = set->DoTrafoMatrix(HLGenerateGridChart(type, 2), nullptr);
        list.Append(new HLDefaultColorTrafo(type, HLColorTypes::kNormClass), true);
        list.Append(new HLHyperSquareDataTrafo(2, corners), true);
        return;
    }
    case 3: {
        HLObjectPtr<HLColorMinSqrTrafo> poly(new HLColorMinSqrTrafo(), true);
        if (control & kSmooth)
            poly->SetMaxDegree(2);
        poly->Fit(r, d, HLMatrix(), progress);
        // Without a requested grid the points per channel fall as channels are added, which keeps
        // the node count moderate: 11 for three channels is 1331 nodes, 5 for four is 625, 3 for
        // seven is 2187.
        const int32_t c = grid ? HLLinkGridPoints(channels, grid)
                               : channels <= 3 ? 11 : channels == 4 ? 5 : channels <= 7 ? 3 : 2;
        HLColorLutTrafo* lut = HLMakeColorLutTrafo(r, d, 0, c, HLColorLutTrafo::kDefaultFlags, nullptr);
        list.Append(new HLCombinedInterpolation(lut, poly.GetPtr(), false), true);
        // The combination holds its own references, so the creation reference of the table is
        // dropped here and that of the polynomial by its smart pointer.
        lut->Release();
        return;
    }
    case 4:
        // Pairs of device types get the device function model; as soon as one side is not a device
        // type, a polynomial is fitted instead. Smoothing lowers the degree in both branches.
        if (HLIsDeviceColorType(type) && HLIsDeviceColorType(d.GetColorType())) {
            HLDeviceFuncTrafo* f = new HLDeviceFuncTrafo();
            list.Append(f, true);
            f->SetDegree(control & kSmooth ? 3 : 4);
            f->Fit(r, d, HLMatrix(), progress);
        } else {
            HLColorMinSqrTrafo* f = new HLColorMinSqrTrafo();
            list.Append(f, true);
            if (control & kSmooth)
                f->SetMaxDegree(3);
            f->Fit(r, d, HLMatrix(), progress);
        }
        return;
    case 5: {
        // A grid of 0 asks for a default that depends on the source type and the smoothing flag.
        // The value is a quality code, not a point count: HLLinkGridPoints turns it into points
        // per channel.
        if (grid == 0)
            grid = HLIsCIEColorType(type) ? (control & kSmooth ? -2 : -5) : (control & kSmooth ? 0 : -2);
        list.Append(HLMakeColorLutTrafo(r, d, 0, HLLinkGridPoints(channels, grid), HLColorLutTrafo::kDefaultFlags,
                                        progress),
                    true);
        return;
    }
    case 6: {
        HLSimpleInkTrafo* ink = new HLSimpleInkTrafo();
        list.Append(ink, true);
        ink->FitSamples(r, d);
        return;
    }
    case 7: {
        HLFastInkTrafo* ink = new HLFastInkTrafo();
        list.Append(ink, true);
        // Smoothing takes precedence over a requested grid. A positive grid, or the no-table code,
        // leaves the ink model's own sizes in force. The sizes have to be set before Build.
        if (control & kSmooth)
            ink->SetGridSizes(channels, -1, -1, -1, 2);
        else if (grid <= 0 && grid != kHLLinkNoTable)
            ink->SetGridSizes(channels, grid, grid, grid, grid);
        ink->Build(r, d, progress);
        return;
    }
    case 8: {
        HLSubstractiveInkTrafo* ink = new HLSubstractiveInkTrafo();
        list.Append(ink, true);
        ink->FitToChart(r, d);
        return;
    }
    default:
        Unavailable(180);
    }
}

}  // namespace HLColorTrafoToolsLocal

// Returns one column per grid point, with each unit coordinate scaled to the nominal range of its
// channel: 0.5 on a channel running from 0 to 100 becomes 50. Fewer than two steps cannot reach
// both ends of a range and raise an error, as does a type without channels.
HLMatrix HLGenerateGridChart(HLColorType type, int32_t steps)
{
    const int32_t n = HLColorTypeChannels(type);
    if (steps < 2)
        HLRaise(ArgErr, nullptr, HLColorTrafoToolsLocal::kSource, 200);
    if (n < 1)
        HLRaise(DimMismatch, nullptr, HLColorTrafoToolsLocal::kSource, 202);
    const int32_t count = HLGridPointCount(steps, n, n);
    HLMatrix chart(n, count, type);
    for (int32_t q = 0; q < count; ++q) {
        const HLVector unit = GridIndexToVector(q, n, steps);
        for (int32_t i = 0; i < n; ++i) {
            const double lo = HLColorTypeMin(type, i);
            chart.GetRef(i, q) = lo + unit.At(i) * (HLColorTypeMax(type, i) - lo);
        }
    }
    return chart;
}

// A corner counts as present when some sample lies closer than 0.1 to it. An empty chart has no
// nearest column and therefore gives false.
bool HLHasAllVertices(const HLMatrix& device)
{
    const HLColorType type = device.GetColorType();
    const int32_t n = device.GetHeight();
    HLColorTrafoToolsLocal::CheckCornerChannels(n);
    for (int32_t q = 0; q < (1 << n); ++q) {
        double distance = 0;
        if (FindNearestColumn(device, HLColorTrafoToolsLocal::Corner(type, n, q), &distance) < 0 || distance >= 0.1)
            return false;
    }
    return true;
}

// Appends a device column and a measured column for each corner that has no sample, predicting the
// colour with the transform. Both matrices are changed in place and must have paired columns. They
// grow inside the loop, so a corner added early can serve as the nearest sample of a later one.
void HLAddMissingCornerSamples(HLTrafo* trafo, HLMatrix& device, HLMatrix& measured, int32_t skipBlack)
{
    if (!trafo || HLHasAllVertices(device))
        return;
    const HLColorType type = device.GetColorType();
    const HLColorType measuredType = measured.GetColorType();
    const int32_t n = device.GetHeight();
    for (int32_t q = 0; q < (1 << n); ++q) {
        // With skipBlack equal to 1, corners that have the fourth channel at full are left out;
        // this applies from four channels up.
        if (n >= 4 && skipBlack == 1 && GridIndexToVector(q, n, 2).At(3) == 1)
            continue;
        const HLVector corner = HLColorTrafoToolsLocal::Corner(type, n, q);
        double x = 0;
        const int32_t r = FindNearestColumn(device, corner, &x);
        if (r >= 0 && x < 0.1)
            continue;
        HLVector colour = HLColorConvert(measuredType, trafo->DoTrafo(corner));
        // When a usable neighbour exists, only the model's step from that neighbour to the corner
        // is trusted, and it is added to the neighbour's measurement. If the model gives 30 at the
        // neighbour and 20 at the corner while 33 was measured, the corner gets 33 + (20 - 30) =
        // 23. Far neighbours count only for more than four channels and a corner sum of at least
        // 400. Otherwise the bare prediction is stored.
        if (r >= 0 && (x <= 100 || (n > 4 && corner.Sum() >= 400))) {
            HLVector shift = colour;
            shift -= HLColorConvert(measuredType, trafo->DoTrafo(device.GetCol(r)));
            colour = measured.GetCol(r);
            colour += shift;
        }
        const int32_t w = device.GetWidth();
        HLMatrix d(n, w + 1, type), m(measured.GetHeight(), w + 1, measuredType);
        // An empty sample set has nothing to carry over; the first corner then becomes column 0.
        if (w) {
            d.SetSubMatrix(0, 0, device);
            m.SetSubMatrix(0, 0, measured);
        }
        d.SetCol(w, corner);
        m.SetCol(w, colour);
        device = d;
        measured = m;
    }
}

void HLCompleteCornerSamples(HLMatrix& device, HLMatrix& measured)
{
    if (HLHasAllVertices(device))
        return;
    // Between two device types the engine's plain converter can predict the corners, so no model
    // has to be fitted.
    if (HLIsDeviceColorType(device.GetColorType()) && HLIsDeviceColorType(measured.GetColorType())) {
        HLDefaultColorTrafo model(device.GetColorType(), measured.GetColorType());
        HLAddMissingCornerSamples(&model, device, measured, 0);
        return;
    }
    // Other data: corners predicted by a subtractive ink model fitted to the chart, RGB
    // taken as CMY while it is fitted.
    const HLColorType type = device.GetColorType();
    const bool rgb = type == HLColorTypes::kRGB;
    if (rgb)
        device = HLColorConvertMatrix(HLColorTypes::kCMY, device);
    HLObjectPtr<HLSubstractiveInkTrafo> model(new HLSubstractiveInkTrafo(), true);
    model->FitToChart(device, measured);
    HLAddMissingCornerSamples(model.GetPtr(), device, measured, 0);
    // The whole matrix goes back to RGB, because the corners were appended while it was in CMY and
    // the caller expects its original type.
    if (rgb)
        device = HLColorConvertMatrix(type, device);
}

// Fits a transform to the samples. The mode bits of control choose the model, with 0 choosing by
// type and channel count, and the other bits switch smoothing, curves, spectra and residual
// correction. The result is the bare chain, the chain inside a residual correction, or plain
// channel curves where these fit at least as well.
HLTrafo* HLMakeSampleTrafo(const HLMatrix& source, const HLMatrix& destination, int32_t control, int32_t grid,
                           HLProgress* progress)
{
    using namespace HLSampleTrafo;
    const HLColorType srcType = source.GetColorType(), dstType = destination.GetColorType();
    int32_t mode = control & kModeMask;
    if (mode > 8)
        HLRaise(UnexpectedErr, nullptr, HLColorTrafoToolsLocal::kSource, 527);
    const double tolerance = source.GetHeight() > 4 ? 0.1 : 0.01;
    // Corner completion and type conversion rewrite these copies; the caller's matrices stay
    // untouched.
    HLMatrix s(source), d(destination);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    HLObjectPtr<HLColorLinearization> candidate;
    const bool deviceSource = HLIsDeviceColorType(srcType);
    // Curves the automatic mode adds to an RGB model stay only where they help it fit the
    // samples; the ink types keep theirs, which serve the model between grid samples.
    bool automaticCurves = false;
    if (mode == 0) {
        if (deviceSource) {
            // Up to four source channels a table is fitted directly; beyond that the ink model of
            // mode 7 takes over. Sources that are not device types get the table as well.
            mode = source.GetHeight() <= 4 ? 5 : 7;
            if (HLIsCIEColorType(dstType) && !(control & kLinearize)) {
                control |= kLinearize;
                automaticCurves = srcType == HLColorTypes::kRGB;
            }
            // Equal source and destination types may need no more than one curve per channel.
            // These curves are returned at once if their largest error is below 0.5 % of the
            // type's range, for example 0.5 on a range of 100. Otherwise they are kept and compete
            // with the finished chain at the end.
            if (dstType == srcType) {
                candidate.Set(new HLColorLinearization(srcType), true);
                HLCalcLinearizationCurves(s, d).Calculate(candidate.GetPtr());
                if (HLColorTypeRange(srcType) * 0.005 > HLColorTrafoToolsLocal::MaxError(candidate.GetPtr(), s, d)) {
                    candidate->AddRef();
                    return candidate.GetPtr();
                }
            }
        } else {
            mode = 5;
        }
    }
    // Mode 1 is itself a point interpolation with the same settings as the residual correction, so
    // wrapping a second one around it is ruled out.
    if (mode == 1)
        control &= ~kResidualCorrection;
    // This must come before the curves and the model are fitted, so that both see the added
    // corners. It also precedes the spectral conversion, so corners are still predicted in the
    // type that was measured.
    if (deviceSource && HLIsCIEColorType(dstType))
        HLCompleteCornerSamples(s, d);
    if (!(control & kKeepSpectral)) {
        if (HLIsSpectralColorType(s.GetColorType()))
            s = HLColorConvertMatrix(HLColorTypes::kLab, s);
        if (HLIsSpectralColorType(d.GetColorType()))
            d = HLColorConvertMatrix(HLColorTypes::kLab, d);
    }
    if ((control & kLinearize) && deviceSource && HLIsCIEColorType(dstType)) {
        HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(srcType), true);
        HLCalcColorLinearization calc(s, d);
        if (srcType == HLColorTypes::kRGB) {
            calc.CalculateCombined(curves.GetPtr());
            HLColorTrafoToolsLocal::MirrorCurves(*curves);
        } else {
            calc.Calculate(curves.GetPtr());
        }
        // Identity curves are left out, which keeps the list empty; the model is then fitted on
        // the samples themselves and no comparison with a plain model follows.
        if (!curves->IsIdentity(0)) {
            // The slope is limited before the inversion because a flat stretch has no usable
            // inverse. Slopes of 0.2 and 10 turn into 5 and 0.1 once inverted.
            HLColorLinearization::LimitSlope(curves.GetPtr(), 0.2, 10);
            HLColorLinearization::Smooth(curves.GetPtr(), 0.25);
            curves->Invert();
            list->Append(curves.GetPtr(), false);
        }
    }
    // The model must be fitted on what the curves deliver, since it will receive exactly that when
    // the chain runs.
    const HLMatrix r = list->GetCount() ? list->DoTrafoMatrix(s, nullptr) : s;
    HLColorTrafoToolsLocal::AppendModel(*list, mode, control, grid, r, d, tolerance, progress);
    // Automatic curves occur only for RGB, where the model is a single table, so a count above one
    // means that curves were really added. The same model is then fitted without them and replaces
    // the chain if its mean error is smaller; a tie keeps the curves. No progress is passed to
    // this second fit.
    if (automaticCurves && list->GetCount() > 1) {
        HLObjectPtr<HLTrafoList> plain(new HLTrafoList(), true);
        HLColorTrafoToolsLocal::AppendModel(*plain, mode, control, grid, s, d, tolerance, nullptr);
        if (HLColorTrafoToolsLocal::MeanError(plain.GetPtr(), s, d) < HLColorTrafoToolsLocal::MeanError(list.GetPtr(), s, d))
            list = plain;
    }
    HLObjectPtr<HLTrafoList> result(list);
    if (control & kResidualCorrection) {
        const HLColorType t = list->GetDstType(s.GetColorType());
        // The point set takes over a reference to the chain, while the smart pointer will still
        // release its own. This extra reference covers both.
        list->AddRef();
        HLCombinedInterpolationPointSet* set = new HLCombinedInterpolationPointSet(
            new HLGeneralInterpolation(tolerance, 100), new HLAutoFindPoints(0.1), list.GetPtr(), true);
        result.Set(new HLTrafoList(), true);
        result->Append(set, true);
        // The correction works in the chain's output type, so the wanted colours are converted to
        // that type first.
        set->SetSamples(s, HLColorConvertMatrix(t, d));
    }
    // A spectral destination ends in Lab here, unless the chain already delivers the spectral type
    // itself.
    if (result->GetDstType(0) != dstType)
        result->Append(new HLDefaultColorTrafo(0, HLIsSpectralColorType(dstType) ? HLColorTypes::kLab : dstType), true);
    // On equal errors the plain curves win: the chain has to be strictly better to be returned.
    if (candidate.IsValid() &&
        HLColorTrafoToolsLocal::MaxError(result.GetPtr(), s, d) >= HLColorTrafoToolsLocal::MaxError(candidate.GetPtr(), s, d)) {
        candidate->AddRef();
        return candidate.GetPtr();
    }
    result->AddRef();
    return result.GetPtr();
}

// Refines an existing model with measured samples in stages: paper white, missing corners, tone
// curves, then interpolation of what is left. Without a model it falls back to a fit of the
// samples alone; without samples the model itself comes back with one more reference, so the
// caller releases the result in every case.
HLTrafo* HLMakeSampleCorrectionTrafo(HLTrafo* model, const HLMatrix& device, const HLMatrix& measured)
{
    if (!model)
        return HLMakeSampleTrafo(device, measured, 0, 0, nullptr);
    if (device.GetWidth() == 0 && measured.GetWidth() == 0) {
        model->AddRef();
        return model;
    }
    if (device.GetColorType() != model->GetSrcType())
        HLRaise(WrongDataType, nullptr, HLColorTrafoToolsLocal::kSource, 1085);
    const HLColorType type = device.GetColorType();
    HLMatrix s(device);
    HLMatrix d = HLColorConvertMatrix(model->GetDstType(type), measured);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(model), true);
    // Paper white: a measured paper pulls the model's white onto it.
    double paperDistance = 0;
    const int32_t paper = FindNearestColumn(s, HLWhiteOfType(type), &paperDistance);
    if (paper >= 0 && paperDistance < 0.1) {
        HLPaperXYZTrafo* toPaper = new HLPaperXYZTrafo(0);
        list->Append(toPaper, true);
        const HLVector black = model->DoTrafo(HLBlackOfType(type, 1));
        // Black is the same on both sides, so only the white end moves: the model's white goes to
        // the measured paper and the model's black stays in place.
        toPaper->SetReferencePoints(black, model->DoTrafo(HLWhiteOfType(type)), black, d.GetCol(paper));
        // Brings the chain back to the type of the samples, which the corner prediction and the
        // residuals below rely on.
        list->Append(new HLCIETrafo(0, d.GetColorType()), true);
    }
    // Runs after the paper step, so the predicted corners already refer to the measured paper.
    HLAddMissingCornerSamples(list.GetPtr(), s, d, 0);
    if (HLIsInkColorType(type)) {
        int32_t ramps = 0;
        for (int32_t j = 0; j < s.GetWidth(); ++j) {
            int32_t inked = 0;
            for (int32_t c = 0; c < s.GetHeight(); ++c)
                inked += std::fabs(s.Get(c, j)) > 0.01;
            // Counts patches with exactly one ink above 0.01. The curves are used only when there
            // are at least two such patches per channel on average, so eight for four inks.
            ramps += inked == 1;
        }
        if (ramps >= 2 * s.GetHeight()) {
            HLObjectPtr<HLColorLinearization> a(new HLColorLinearization(type), true);
            HLObjectPtr<HLColorLinearization> b(new HLColorLinearization(type), true);
            // Both curve sets come from the same patches, one from the model's own output and one
            // from the measurement. They are calculated before either is prepended, as otherwise
            // the chain evaluated here would already contain a correction.
            HLCalcColorLinearization(s, list->DoTrafoMatrix(s, nullptr)).Calculate(a.GetPtr());
            HLCalcColorLinearization(s, d).Calculate(b.GetPtr());
            HLColorLinearization::LimitSlope(a.GetPtr(), 0.1, 10);
            HLColorLinearization::LimitSlope(b.GetPtr(), 0.1, 10);
            b->Invert();
            list->Prepend(a.GetPtr(), false);
            // An input now passes the inverted measured curves, then the model's curves, then the
            // model. If the measurement agrees with the model, the two curve sets cancel out and
            // the model is left as it was.
            list->Prepend(b.GetPtr(), false);
        }
    }
    list->AddRef();
    HLCombinedInterpolationPointSet* set = new HLCombinedInterpolationPointSet(
        new HLGeneralInterpolation(0.1, 100), new HLAutoFindPoints(0.1), list.GetPtr(), true);
    // Comes last because the set interpolates the differences that the finished chain still leaves
    // at the samples.
    set->SetSamples(s, d);
    return set;
}

HLMatrix HLFindBestChartLayout(const HLMatrix& reference, const HLMatrix& chart, int32_t rowLength)
{
    // The unturned input chart is the fallback if no layout scores above the starting value. Each
    // layout is made from the original chart, so turns do not add up, and on equal scores the
    // earlier one is kept.
    HLMatrix best = chart;
    double bestSimilarity = -1;
    // The patch grid as it is, then turned by a quarter, a half and three quarters.
    for (int32_t mode : {0, 3, 4, 5}) {
        HLMatrix candidate;
        int32_t length = rowLength;
        HLReorderChart(candidate, chart, length, mode, nullptr);
        const double similarity = HLGetColorSetSimilarity(reference, candidate, false);
        if (similarity > bestSimilarity) {
            bestSimilarity = similarity;
            best = candidate;
        }
    }
    return best;
}

// Null until a generator is connected; HLMakeTestColors raises an error as long as it is.
static HLTestChartMaker gHLTestChartMaker = nullptr;

void HLConnectTestChartMaker(HLTestChartMaker maker)
{
    gHLTestChartMaker = maker;
}

HLMatrix HLMakeTestColors(HLTrafo* trafo, int32_t count)
{
    if (!trafo)
        return HLMatrix();
    const int32_t channels = trafo->GetSrcDim();
    const HLColorType type = trafo->GetSrcType();
    HLMatrix corners, colours;
    if (HLIsMultiColorType(type)) {
        corners = HLGenerateGridChart(type, 2);
        colours = trafo->DoTrafoMatrix(corners, nullptr);
    }
    // One channel asks for 11 colours and two for 100, whatever count says. From three channels
    // on, count, or 1000 if it is not positive, is multiplied by the channels above two: four
    // channels with count 0 ask for 2000. The product is 64 bits wide, so a huge count is capped
    // on passing and does not wrap.
    int64_t wanted = 11;
    if (channels == 2)
        wanted = 100;
    else if (channels > 2)
        wanted = int64_t(count > 0 ? count : 1000) * (channels - 2);
    if (!gHLTestChartMaker)
        HLColorTrafoToolsLocal::Unavailable(1350);
    // Counts beyond the generator's bound are refused there.
    return gHLTestChartMaker(type, corners, colours, static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX)));
}

// Replaces a transform by an interpolation between its colours at the 2^n corners of the device
// box; four channels take 16 evaluations. A null transform gives null, otherwise the caller owns
// the new list.
HLTrafoList* HLMakeCornerModel(int32_t weightMode, HLTrafo* trafo)
{
    if (!trafo)
        return nullptr;
    const int32_t n = trafo->GetSrcDim();
    HLColorTrafoToolsLocal::CheckCornerChannels(n);
    const HLColorType type = trafo->GetSrcType();
    const HLColorType norm = HLColorTypes::kNormClass;
    HLTrafoList sampler(new HLDefaultColorTrafo(norm, type), trafo, nullptr, nullptr, nullptr, nullptr, false);
    // The list was told not to take over its members, so the creation reference of the converter
    // is given up here and the list's own reference keeps it alive.
    sampler.Get(0)->Release();
    HLMatrix unitCorners(n, 1 << n, norm);
    for (int32_t q = 0; q < (1 << n); ++q)
        unitCorners.SetCol(q, GridIndexToVector(q, n, 2));
    const HLMatrix corners = sampler.DoTrafoMatrix(unitCorners, nullptr);
    HLTrafoList* model = new HLTrafoList();
    model->Append(new HLDefaultColorTrafo(type, norm), true);
    HLHyperSquareDataTrafo* cell = new HLHyperSquareDataTrafo(weightMode, corners);
    model->Append(cell, true);
    // The cell edges follow the transform.
    if (weightMode == 5)
        cell->SetWeights(new HLLinearizeEdgesWeights(new HLTrafoList(sampler.Get(0), trafo), true), true);
    return model;
}

HLTrafoList* HLMakeCornerModelFromSamples(int32_t weightMode, const HLMatrix& source, const HLMatrix& destination)
{
    // The fitted model condenses the samples before its corners are read, so the samples need not
    // contain the corners themselves.
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(source, destination, 0x401, 0, nullptr), true);
    return HLMakeCornerModel(weightMode, model.GetPtr());
}

// The caller sizes deviations, and that size sets the number of tones tested. Without positions
// the tones run evenly from 0 to 1, which needs at least two of them; otherwise positions supplies
// the tone for each entry.
void HLToneValueDeviation(int32_t channel, HLTrafo* trafo, const HLVector& positions, HLVector& deviations,
                          int32_t kind)
{
    if (!trafo)
        HLRaise(ArgErr, nullptr, HLColorTrafoToolsLocal::kSource, 1450);
    const HLColorType type = trafo->GetSrcType();
    const HLVector white = HLWhiteOfType(type), solid = HLChannelPrimary(type, channel);
    const HLVector o = trafo->DoTrafo(white), m = trafo->DoTrafo(solid);
    const int32_t n = deviations.GetDim();
    if (positions.GetDim() == 0 && n < 2)
        HLRaise(ArgErr, nullptr, HLColorTrafoToolsLocal::kSource, 1455);
    const HLColorDifference difference(0);
    for (int32_t i = 0; i < n; ++i) {
        const double r = positions.GetDim() ? positions.At(i) : static_cast<double>(i) / (n - 1);
        // Computes white + r * (solid - white), so r = 0 is paper and r = 1 the solid in any type,
        // including those whose white is not zero.
        HLVector in = solid;
        in -= white;
        in *= r;
        in += white;
        const HLVector l = trafo->DoTrafo(in);
        double deviation;
        if (kind == 1) {
            deviation = HLColorimetricToneValue(o, m, l, r, channel) - r;
        } else if (kind == 2) {
            deviation = HLDensityToneValue(o, m, l, r, channel) - r;
        } else {
            const double a = difference.Distance(l, o), b = difference.Distance(l, m);
            // The tone is the share of the distance from paper: 30 from paper and 20 from the
            // solid give 30 / 50 = 0.6, a deviation of 0.1 at r = 0.5. If both distances are 0 the
            // tone counts as 0.
            deviation = (a + b > 0 ? a / (a + b) : 0) - r;
        }
        deviations[i] = deviation;
    }
}

bool HLIsGrayRampStraight(HLTrafo* trafo, double tolerance)
{
    if (!trafo)
        return false;
    const HLColorType src = trafo->GetSrcType(), dst = trafo->GetDstType(0);
    const HLVector ws = HLWhiteOfType(src), bs = HLBlackOfType(src, 2);
    const HLVector wd = HLWhiteOfType(dst), bd = HLBlackOfType(dst, 2);
    const double h = wd.Distance(bd);
    // Where white and black of the destination coincide there is no line to leave, and the
    // division by h below must not be reached.
    if (h <= 0)
        return true;
    // Ten additions of 0.1 in double precision end just below 1, so the black end is still tested
    // and the loop covers eleven points.
    for (double s = 0; s <= 1; s += 0.1) {
        HLVector in = bs;
        in -= ws;
        in *= s;
        in += ws;
        const HLVector f = trafo->DoTrafo(in);
        const double e = wd.Distance(f);
        HLVector g = bd;
        g -= wd;
        // The reference point lies on the straight line as far from white as the output is. With h
        // = 100 and an output 40 away from white, it sits at 40 % of the line; a gap of 3 between
        // the two is then compared as 0.03.
        g *= e / h;
        g += wd;
        if (g.Distance(f) / h > tolerance)
            return false;
    }
    return true;
}

// Returns the largest colour distance between matching primaries, or -1 if the transforms cannot
// be compared: one is null, the source types differ, or the channels seem to be in another order.
double HLComparePrimaries(HLTrafo* first, HLTrafo* second)
{
    if (first && first == second)
        return 0;
    if (!first || !second || first->GetSrcType() != second->GetSrcType())
        return -1;
    const HLColorType type = first->GetSrcType();
    const HLColorDifference difference(0);
    const int32_t n = first->GetSrcDim();
    double result = 0;
    for (int32_t i = 0; i < n && result >= 0; ++i) {
        const HLVector a = first->DoTrafo(HLChannelPrimary(type, i));
        const double own = difference.Distance(a, second->DoTrafo(HLChannelPrimary(type, i)));
        result = std::fmax(result, own);
        // A primary must not be nearer to a different channel of the second transform than to its
        // own. If channel 0 is 4 away from its counterpart but 3 away from channel 2, the result
        // is -1; equal distances pass.
        for (int32_t j = 0; j < n; ++j)
            if (j != i && own > difference.Distance(a, second->DoTrafo(HLChannelPrimary(type, j))))
                return -1;
    }
    return result;
}

// The list object itself is kept and only its contents are exchanged, so whoever holds the list
// uses the table from then on.
void HLReplaceListByLut(HLTrafoList* list, int32_t quality)
{
    if (!list)
        return;
    const int32_t channels = list->GetSrcDim();
    HLObjectPtr<HLColorLutTrafo> lut(new HLColorLutTrafo(list->GetSrcType()), true);
    HLArray<int32_t> sizes;
    sizes.SetCount(channels);
    for (int32_t i = 0; i < channels; ++i)
        sizes.ElementAt(i) = HLLinkGridPoints(channels, quality);
    // A filled table lets go of the list before the list is emptied, so no cycle remains.
    lut->SetTrafo(list, sizes, HLTrafoLutTrafo::kFilled);
    list->Clear();
    list->Append(lut.GetPtr(), false);
}

void HLFindCMYKChannels(HLTrafo* trafo, int32_t& c, int32_t& m, int32_t& y, int32_t& k)
{
    // Set first, so that the outputs read -1 for a null transform too.
    c = m = y = k = -1;
    if (!trafo)
        return;
    const int32_t n = trafo->GetSrcDim();
    const HLColorType type = trafo->GetSrcType();
    HLMatrix lab(3, n, HLColorTypes::kLab);
    for (int32_t i = 0; i < n; ++i)
        lab.SetCol(i, HLColorConvert(HLColorTypes::kLab, trafo->DoTrafo(HLChannelPrimary(type, i))));
    HLIdentifyCMYKColors(lab, c, m, y, k);
}

// The transform needs at least three source channels, as the primaries of channels 0 to 2 bound
// the sectors. They are evaluated anew on each call.
int32_t HLFindHueSector(HLTrafo* trafo, const HLVector& color)
{
    if (!trafo)
        HLRaise(ArgErr, nullptr, HLColorTrafoToolsLocal::kSource, 1400);
    const HLColorType type = trafo->GetSrcType();
    return HLHueSector(trafo->DoTrafo(HLChannelPrimary(type, 0)), trafo->DoTrafo(HLChannelPrimary(type, 1)),
                       trafo->DoTrafo(HLChannelPrimary(type, 2)), color);
}

namespace HLColorTrafoToolsLocal {

// Separability sampling refuses grids beyond this many points: the link then keeps a table.
constexpr int64_t kMaxSeparablePoints = int64_t(1) << 24;

// Every point of the grid (the table's own nodes, or quality points per channel over the type's
// nominal range, 0..1 for an unknown type) must give each output within the tolerance of the
// value that output has on its own channel's axis. The axes come first, each point checked at
// once against the origin, so that a transform mixing its channels costs few evaluations; the
// grid then skips the axis points, and every point is evaluated once.
bool SampleSeparable(HLTrafo* trafo, HLLutTrafo* lut, HLColorType type, int32_t n, int32_t quality,
                     double tolerance)
{
    std::vector<int32_t> sizes(n);
    for (int32_t i = 0; i < n; ++i)
        sizes[i] = lut ? lut->GetGridSize(i) : std::max(2, HLLinkGridPoints(n, quality));
    int64_t points = 1;
    for (int32_t i = 0; i < n; ++i) {
        // Dividing the bound before multiplying keeps the product from overflowing. Six channels
        // of 17 points stop at the sixth: 17^5 = 1419857 is more than 2^24 / 17.
        if (sizes[i] < 1 || points > kMaxSeparablePoints / sizes[i])
            return false;
        points *= sizes[i];
    }
    // Axis j of channel i starts at offsets[i]; a node's number has the last channel fastest.
    std::vector<int32_t> offsets(n), strides(n);
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        offsets[i] = total;
        total += sizes[i];
    }
    // Strides follow the node numbering: sizes 3 and 4 give strides 4 and 1, so node 5 has the
    // digits 1 and 1.
    int32_t stride = 1;
    for (int32_t i = n - 1; i >= 0; --i) {
        strides[i] = stride;
        stride *= sizes[i];
    }
    std::vector<double> positions(lut ? 0 : total), axis(total);
    const bool known = HLIsKnownColorType(type);
    for (int32_t i = 0; i < n && !lut; ++i) {
        const double low = known ? HLColorTypeMin(type, i) : 0;
        const double span = known ? HLColorTypeMax(type, i) - low : 1;
        for (int32_t j = 0; j < sizes[i]; ++j)
            positions[offsets[i] + j] = sizes[i] > 1 ? low + span * j / (sizes[i] - 1) : low;
    }
    std::vector<int32_t> digits(n, 0);
    HLVector in(n, type), out;
    // A table is read by node number, a transform is evaluated at the current digits. Callers must
    // therefore keep node and digits in step. An output whose length differs from the channel
    // count ends the test.
    auto evaluate = [&](int64_t node) -> bool {
        if (lut) {
            lut->GetNodeByIndex(out, static_cast<int32_t>(node));
        } else {
            for (int32_t i = 0; i < n; ++i)
                in[i] = positions[offsets[i] + digits[i]];
            out = trafo->DoTrafo(in);
        }
        return out.GetDim() == n;
    };
    // Compares the last output with the stored axis values. Written as a negated <=, the test also
    // treats a NaN as a mismatch.
    auto matches = [&](int32_t skip) {
        for (int32_t i = 0; i < n; ++i)
            if (i != skip && !(std::fabs(out.GetUnchecked(i) - axis[offsets[i] + digits[i]]) <= tolerance))
                return false;
        return true;
    };
    if (!evaluate(0))
        return false;
    for (int32_t i = 0; i < n; ++i)
        axis[offsets[i]] = out.GetUnchecked(i);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 1; j < sizes[i]; ++j) {
            digits[i] = j;
            // Channel i is skipped because its value at this point is only about to be recorded;
            // the other channels must still show their origin values.
            if (!evaluate(static_cast<int64_t>(j) * strides[i]) || !matches(i))
                return false;
            axis[offsets[i] + j] = out.GetUnchecked(i);
        }
        // Back to the origin, so the next axis starts clean and the full pass begins with all
        // digits at 0.
        digits[i] = 0;
    }
    for (int64_t node = 0; node < points; ++node) {
        int32_t moved = 0;
        for (int32_t i = 0; i < n; ++i)
            moved += digits[i] != 0;
        // With at most one digit off the origin the node was already handled in the axis pass;
        // only the digits are advanced for it.
        if (moved > 1 && (!evaluate(node) || !matches(-1)))
            return false;
        // Counts up like an odometer: the last channel moves first and a full digit resets and
        // carries to the left, in the same order as the strides.
        for (int32_t i = n - 1; i >= 0 && ++digits[i] == sizes[i]; --i)
            digits[i] = 0;
    }
    return true;
}

}  // namespace HLColorTrafoToolsLocal

bool HLIsTrafoPerChannel(HLTrafo* trafo, double tolerance, int32_t)
{
    if (!trafo)
        return true;
    const int32_t info = trafo->GetChannelInfo(1);
    // An answer already known to the transform is taken as it is; sampling is reserved for other
    // values.
    if (info == 0 || info == 1)
        return info == 1;
    const HLColorType type = trafo->GetSrcType();
    // The link splitter also passes members of untyped inputs and members that relabel their
    // output; those are sampled here with the same grid, the rest as separability says.
    if (HLIsKnownColorType(type) && trafo->GetDstType(type) == type)
        return HLIsSeparableTrafo(trafo, tolerance, 0);
    int32_t n = trafo->GetSrcDim();
    if (n == 0)
        n = HLColorTypeChannels(type);
    if (n < 1 || trafo->GetDstDim(n) != n)
        return false;
    return HLColorTrafoToolsLocal::SampleSeparable(trafo, nullptr, type, n, 0, tolerance);
}

bool HLIsSeparableTrafo(HLTrafo* trafo, double tolerance, int32_t quality)
{
    using namespace HLColorTrafoToolsLocal;
    if (!trafo)
        return true;
    const int32_t info = trafo->GetChannelInfo(1);
    if (info != -1)
        return info == 1;
    int32_t n = trafo->GetSrcDim();
    HLColorType srcType = trafo->GetSrcType();
    HLLutTrafo* lut = nullptr;
    // A table is judged at its own nodes, with no interpolation and without regard to quality. Its
    // grid also supplies the channel count and the input type where the transform leaves them
    // open.
    if (HLCastBase* cast = trafo->DynamicCast("HLLutTrafo")) {
        lut = static_cast<HLLutTrafo*>(cast);
        if (n == 0)
            n = lut->GetGridSizeArray().GetCount();
        if (srcType == 0)
            srcType = lut->GetInputMinimum().GetColorType();
        if (n != lut->GetGridSizeArray().GetCount())
            return false;
    } else {
        if (!HLIsKnownColorType(srcType))
            return false;
        if (n == 0)
            n = HLColorTypeChannels(srcType);
    }
    if (n < 1)
        return false;
    int32_t m = trafo->GetDstDim(n);
    HLColorType dstType = trafo->GetDstType(srcType);
    // A table that does not state its output size is asked through its first node, which gives
    // both the size and the type.
    if (lut && m == 0 && lut->GetNodeCount() > 0) {
        HLVector node;
        lut->GetNodeByIndex(node, 0);
        m = node.GetDim();
        dstType = node.GetColorType();
    }
    // A negative tolerance stands for 0.1 % of the destination range, so 0.1 on a range of 100.
    // For an unknown type it becomes 0 and the values must match exactly.
    if (tolerance < 0)
        tolerance = 0.001 * (HLIsKnownColorType(dstType) ? HLColorTypeRange(dstType) : 0);
    if (m != n || dstType != srcType)
        return false;
    // The answer is not stored in the transform, so each call that gets this far samples again.
    return SampleSeparable(trafo, lut, srcType, n, quality, tolerance);
}

HLUseRefVectorTrafo::HLUseRefVectorTrafo() = default;
HLUseRefVectorTrafo::~HLUseRefVectorTrafo() = default;

int32_t HLUseRefVectorTrafo::GetDstDim(int32_t) const
{
    return refVector_.GetDim();
}

HLColorType HLUseRefVectorTrafo::GetDstType(HLColorType) const
{
    return refVector_.GetColorType();
}

// The input is ignored; size and type are likewise read from the stored vector and follow it when
// it changes.
HLVector HLUseRefVectorTrafo::DoTrafo(const HLVector&)
{
    return refVector_;
}

int32_t HLUseRefVectorTrafo::GetChannelInfo(int32_t index)
{
    // A constant does not pass its channels through, so an undecided -1 is settled as 0 on the
    // first query. A value that was set earlier is kept.
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, 0);
    return HLTrafo::GetChannelInfo(index);
}

void HLFlattenTrafoList(HLTrafoList* list)
{
    if (!list)
        return;
    // The copy holds the members while the list is cleared; without it they could be destroyed
    // before they are written back. The list object stays the same for its other holders.
    HLObjectPtr<HLTrafoList> copy(new HLTrafoList(), true);
    copy->AppendList(list, false);
    list->Clear();
    list->AppendList(copy.GetPtr(), true);
}
