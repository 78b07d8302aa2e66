/*
 * Supplies the special treatment of black, the tone-value exceptions and the data-driven
 * corrections around a device link. The clip, pre-process, post-process and full-black steps
 * compare the colour passing through with a reference vector, which must be set for that colour
 * before it is converted; the pre-process step hands its input to the post-process step for this
 * purpose. Another group searches for colours that survive a profile's round trip. The remaining
 * functions turn measured charts into tone curves or into device values found by inverting a
 * destination transform, and fit or correct a link from those pairs.
 */
#include "HLColor/Separation/HLDeviceLinkAuxTrafos.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLCore/HLError.h"
#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLMath/HLTrafoList.h"

namespace HLDeviceLinkAuxTrafosLocal {

using namespace HLColorTypes;

// A source black from this level on counts as solid black.
constexpr double kSolidBlack = 99.6;
// The steps of the linearisation charts behind the tone-value exceptions.
constexpr int32_t kTVIChartSteps = 11;
// "PurePrimaries" and "LinearizeGray".
constexpr int32_t kTVIFlags = HLExceptionFlags::kPurePrimaries | HLExceptionFlags::kLinearizeGray;
constexpr double kTVITolerance = 0.4;
constexpr int32_t kDeltaE76 = 2;

// Curves work on fractions from 0 to 1, so callers divide ink percentages by 100 first. A missing
// curve counts as the identity.
double CurveOf(const HLObjectPtr<HLCurveLinearization>& curve, double x)
{
    return curve.IsValid() ? curve.GetPtr()->Apply(x) : x;
}

HLMatrix ThroughTrafo(HLTrafo* trafo, const HLMatrix& in)
{
    return trafo->DoTrafoMatrix(in, nullptr);
}

}  // namespace HLDeviceLinkAuxTrafosLocal

// HLDLClipColorTrafo

HLDLClipColorTrafo::HLDLClipColorTrafo() = default;

HLDLClipColorTrafo::~HLDLClipColorTrafo() = default;

// Derives from the source colour the most black that DoTrafo lets through. The limit is computed
// only here, so the ink limiter, black curve and exception have to be in place before the call;
// their setters do not refresh it.
void HLDLClipColorTrafo::SetRefVector(const HLVector& v)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    refVector_ = v;
    if (exception_.IsValid())
        exception_.GetPtr()->SetRefVector(v);
    blackLimit_ = 100;
    if (v.GetDim() <= 3)
        return;
    // The sum already holds a quarter of black, so black counts fully and every other ink by a
    // quarter: 40, 40, 40, 50 gives 42.5 + 37.5 = 80.
    const double b = std::min(0.25 * v.Sum() + 0.75 * v.At(3), 100.0);
    blackLimit_ = blackCurve_.IsValid() ? CurveOf(blackCurve_, b / 100) * 100 : b;
    // The limit never falls below what the ink limiter itself allows for black: 80 with a limiter
    // value of 90 becomes 90.
    if (blackLimit_ < 100 && inkLimit_.IsValid()) {
        const HLVector limits = inkLimit_.GetPtr()->GetLimits();
        if (limits.GetDim() > 3)
            blackLimit_ = std::max(blackLimit_, limits.At(3));
    }
}

// The order matters: the exception may change black, the cap then holds it down, and the ink
// limiter works on the capped value. Without an ink limiter the cap is not applied either.
HLVector HLDLClipColorTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = exception_.IsValid() ? exception_.GetPtr()->DoTrafo(in) : in;
    if (inkLimit_.IsValid()) {
        if (out.GetDim() > 3 && refVector_.GetDim() > 3)
            out[3] = std::min(out.At(3), blackLimit_);
        out = inkLimit_.GetPtr()->DoTrafo(out);
    }
    return out;
}

// The reference vector and black limit change from colour to colour, so workers cannot share this
// object. Each gets a duplicate with its own ink limiter and exception, while the black curve is
// only read during conversion and is not duplicated separately.
HLTrafo* HLDLClipColorTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    if (typeid(*this) != typeid(HLDLClipColorTrafo))
        return nullptr;
    auto* inkLimit = dynamic_cast<HLInkLimitTrafo*>(copies.Copy(inkLimit_.GetPtr()));
    auto* exception = dynamic_cast<HLColorException*>(copies.Copy(exception_.GetPtr()));
    // A null copy counts as a failure only where the original holds that part.
    if ((inkLimit_.IsValid() && !inkLimit) || (exception_.IsValid() && !exception))
        return nullptr;
    auto* copy = new HLDLClipColorTrafo(*this);
    copy->inkLimit_.Set(inkLimit, false);
    copy->exception_.Set(exception, false);
    return WithWorkerRef(copy, copies);
}

void HLDLClipColorTrafo::SetInkLimit(HLInkLimitTrafo* trafo, bool adopt)
{
    inkLimit_.Set(trafo, adopt);
}

void HLDLClipColorTrafo::SetBlackCurve(HLCurveLinearization* curve, bool adopt)
{
    blackCurve_.Set(curve, adopt);
}

void HLDLClipColorTrafo::SetException(HLColorException* exception, bool adopt)
{
    exception_.Set(exception, adopt);
}

// HLPostProcessColorTrafo

HLPostProcessColorTrafo::HLPostProcessColorTrafo(int32_t flags, double black, HLCurveLinearization* curve)
    : flags_(flags), black_(black), curve_(curve)
{
}

HLPostProcessColorTrafo::~HLPostProcessColorTrafo() = default;

// Uses the source colour in refVector_ to restore black in the converted result. Colours of three
// or fewer channels, on either side, pass unchanged.
HLVector HLPostProcessColorTrafo::DoTrafo(const HLVector& in)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    HLVector out = in;
    const HLVector& r = refVector_;
    if (out.GetDim() <= 3 || r.GetDim() <= 3)
        return out;
    if ((flags_ & (HLExceptionFlags::kBlackOverprint | HLExceptionFlags::kPreserve100Black)) &&
        r.At(3) >= kSolidBlack) {
        out[3] = 100;
        // Inks the source did not use are cleared: a source of 50, 0, 0, 100 keeps the converted
        // first ink and loses the second and third.
        for (int32_t i = 0; i < 3; ++i) {
            if (r.At(i) <= 0)
                out[i] = 0;
        }
        return out;
    }
    if (black_ < 100 && r.At(3) > black_) {
        const double e = CurveOf(curve_, r.At(3) / 100);
        const double d = CurveOf(curve_, black_ / 100);
        // The share rises from 0 at black_ to 1 at solid black, so the step joins smoothly where
        // it starts. Without a curve, black_ = 80 and a source black of 90 give 0.5, which lifts a
        // converted black of 70 to 85. If the curve already reaches 1 at black_, the plain ratio
        // avoids dividing by zero.
        const double share = d < 1 ? (e - d) / (1 - d) : (r.At(3) - black_) / (100 - black_);
        out[3] += share * (100 - out.At(3));
    }
    return out;
}

// HLPreProcessColorTrafo

HLPreProcessColorTrafo::HLPreProcessColorTrafo(int32_t flags, double black, HLPostProcessColorTrafo* post)
    : flags_(flags), black_(black), post_(post)
{
}

HLPreProcessColorTrafo::~HLPreProcessColorTrafo() = default;

// Reduces black before the conversion to the part the link is to handle; the post-process step
// adds the rest back from the untouched input.
HLVector HLPreProcessColorTrafo::DoTrafo(const HLVector& in)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    HLVector out = in;
    // Has to run before black is changed below, or the post-process step would see the reduced
    // black as its reference.
    if (post_.IsValid())
        post_.GetPtr()->SetRefVector(out);
    if (out.GetDim() <= 3)
        return out;
    if ((flags_ & HLExceptionFlags::kBlackOverprint) && in.At(3) > kSolidBlack) {
        const double m = std::min({out.At(0), out.At(1), out.At(2)});
        // Solid black is replaced by an amount that follows the smallest of the other three inks:
        // 100 gives 80, 50 gives 20 and 0 gives none.
        out[3] = 0.008 * m * m;
    } else if (out.At(3) > black_) {
        out[3] = black_;
    }
    return out;
}

// HLFullBlackColorTrafo

HLFullBlackColorTrafo::HLFullBlackColorTrafo() = default;

HLFullBlackColorTrafo::~HLFullBlackColorTrafo() = default;

HLVector HLFullBlackColorTrafo::DoTrafo(const HLVector& in)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    HLVector out = in;
    if (refVector_.GetColorType() != kCMYK || out.GetColorType() != kCMYK)
        return out;
    // Filled at the first CMYK colour and kept for later ones.
    if (fullBlack_.GetColorType() != kCMYK)
        fullBlack_ = HLBlackOfType(kCMYK, 0);
    double squares = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const double d = refVector_.At(i) - fullBlack_.At(i);
        squares += d * d;
    }
    // The distance is taken over all four inks together: 0.04 off in each gives 0.08 and still
    // counts as full black, which then prints as 100 in every channel.
    if (std::sqrt(squares) < 0.1) {
        for (int32_t i = 0; i < out.GetDim(); ++i)
            out[i] = 100;
    }
    return out;
}

// HLInvColorTrafoDCSIntegrity

HLInvColorTrafoDCSIntegrity::HLInvColorTrafoDCSIntegrity() = default;

HLInvColorTrafoDCSIntegrity::~HLInvColorTrafoDCSIntegrity() = default;

// The round-trip error dominates; the fifth of the candidate's own distance favours, among
// candidates that return equally well, the one closest to the target. Distances of 2 and 5 give 2
// + 0.2 * 5 = 3.
double HLInvColorTrafoDCSIntegrity::IntegrityError(const HLVector& target, const HLVector& roundTrip,
                                                   const HLVector& candidate)
{
    const HLColorDifference difference(HLDeviceLinkAuxTrafosLocal::kDeltaE76);
    return difference.Distance(target, roundTrip) + 0.2 * difference.Distance(target, candidate);
}

// In this search the device argument is itself a PCS colour, as the reference table leads from PCS
// to PCS; that is why it can be compared with the target directly. An empty color is filled with
// the forward result and goes back to the caller.
double HLInvColorTrafoDCSIntegrity::Evaluate(HLVector& errors, HLVector& color, HLVector& device)
{
    if (color.GetDim() == 0)
        color = Forward(device);
    const double e = IntegrityError(target_, color, device);
    errors.SetDim(1);
    errors[0] = e;
    return e;
}

// HLOptimizeDCSIntegrityTrafo

HLOptimizeDCSIntegrityTrafo::HLOptimizeDCSIntegrityTrafo() = default;

HLOptimizeDCSIntegrityTrafo::~HLOptimizeDCSIntegrityTrafo() = default;

// Prepares a search for the PCS colour that, sent to the device and back, returns as the wanted
// one. Everything DoTrafo needs is set here, so this or SetFromFileSpec must come first.
void HLOptimizeDCSIntegrityTrafo::SetProfile(HLICCProfile& profile)
{
    using namespace HLRenderingIntents;
    toPCS_.Set(profile.CreateDeviceToPCSTrafo(kRelativeColorimetric, -3, nullptr), true);
    toDevice_.Set(profile.CreatePCSToDeviceTrafo(kRelativeColorimetric, -3, nullptr), true);
    // The profile's own transforms carry no colour types: the PCS ends give the table its sides.
    const HLColorType pcs = profile.GetPCS();
    HLObjectPtr<HLTrafoList> roundTrip(new HLTrafoList(), true);
    roundTrip.GetPtr()->Append(new HLDefaultColorTrafo(pcs, pcs), true);
    roundTrip.GetPtr()->Append(toDevice_.GetPtr(), false);
    roundTrip.GetPtr()->Append(toPCS_.GetPtr(), false);
    roundTrip.GetPtr()->Append(new HLDefaultColorTrafo(pcs, pcs), true);
    // The round trip is put into one table, and the search evaluates that instead of running both
    // profile transforms for each candidate.
    HLObjectPtr<HLLinkGenericTrafo> table(new HLLinkGenericTrafo(), true);
    table.GetPtr()->BuildFromTrafo(roundTrip.GetPtr(), -2, 0, nullptr);
    inversion_.Set(new HLInvColorTrafoDCSIntegrity(), true);
    HLInvColorTrafoDCSIntegrity* inversion = inversion_.GetPtr();
    inversion->SetRefTrafo(table.GetPtr(), false);
    inversion->SetClipMargin(0.05);
    inversion->SetTuningB(8);
    inversion->SetTuningC(0.5);
}

void HLOptimizeDCSIntegrityTrafo::SetFromFileSpec(const HLFileSpec& spec)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile.GetPtr()->ReadFromFile(spec, 2);
    SetProfile(*profile.GetPtr());
}

HLColorType HLOptimizeDCSIntegrityTrafo::GetSrcType() const
{
    return toPCS_.IsValid() ? toPCS_.GetPtr()->GetSrcType() : HLColorTypeTrafo::GetSrcType();
}

// Input and output are the same device space, so the answer is the source type of the
// device-to-PCS transform whatever type is asked about.
HLColorType HLOptimizeDCSIntegrityTrafo::GetDstType(HLColorType type) const
{
    return toPCS_.IsValid() ? toPCS_.GetPtr()->GetSrcType() : type;
}

// Takes the device colour to the PCS, replaces it with the colour whose round trip comes closest
// to it, and converts that back to the device.
HLVector HLOptimizeDCSIntegrityTrafo::DoTrafo(const HLVector& in)
{
    if (!toPCS_.IsValid() || !toDevice_.IsValid() || !inversion_.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 3021);
    const HLVector pcs = toPCS_.GetPtr()->DoTrafo(in);
    HLInvColorTrafoDCSIntegrity* inversion = inversion_.GetPtr();
    // The uncorrected colour is the starting point and must be set anew for each colour, or the
    // search would begin at the previous one.
    inversion->SetStartVector(pcs);
    return toDevice_.GetPtr()->DoTrafo(inversion->DoTrafo(pcs));
}

// Tone-value exceptions

HLColorException* HLMakeTVIException(const HLMatrix& device1, const HLMatrix& cie1, const HLMatrix& device2,
                                     const HLMatrix& cie2)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    // One calculator serves both sides in turn, so each SetData must be followed by its Calculate
    // before the next data are set.
    HLCalcColorLinearization calc;
    calc.SetDeltaEMethod(26);
    HLObjectPtr<HLColorLinearization> first(new HLColorLinearization(device1.GetColorType()), true);
    calc.SetData(device1, cie1);
    calc.Calculate(first.GetPtr());
    HLObjectPtr<HLColorLinearization> second(new HLColorLinearization(device2.GetColorType()), true);
    calc.SetData(device2, cie2);
    calc.Calculate(second.GetPtr());
    auto* exception = new HLColorException(device1.GetColorType(), device2.GetColorType());
    exception->SetLinearizations(first.GetPtr(), second.GetPtr(), nullptr, false);
    exception->SetFlags(kTVIFlags);
    exception->SetTolerance(kTVITolerance);
    return exception;
}

// Prints an 11-step chart in each transform's own source type through that transform and compares
// the resulting tones. A missing transform gives null, and a caller must be ready for that.
HLColorException* HLMakeTVIExceptionFromTrafos(HLTrafo* trafo1, HLTrafo* trafo2)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    if (!trafo1 || !trafo2)
        return nullptr;
    const HLMatrix chart1 = HLCalcColorLinearization::MakeChart(trafo1->GetSrcType(), kTVIChartSteps);
    const HLMatrix chart2 = HLCalcColorLinearization::MakeChart(trafo2->GetSrcType(), kTVIChartSteps);
    return HLMakeTVIException(chart1, ThroughTrafo(trafo1, chart1), chart2, ThroughTrafo(trafo2, chart2));
}

HLColorException* HLMakePreserveTVIException(HLTrafo* chain, HLTrafo* sourceTrafo, HLTrafo* dstModel)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    if (!chain || !sourceTrafo || !dstModel)
        return nullptr;
    const HLMatrix chart = HLCalcColorLinearization::MakeChart(sourceTrafo->GetSrcType(), kTVIChartSteps);
    const HLMatrix cie1 = ThroughTrafo(sourceTrafo, chart);
    // The same source chart goes through the link and then the destination model, so both sets of
    // colours belong to identical source values and their tones can be compared step by step.
    const HLMatrix cie2 = ThroughTrafo(dstModel, ThroughTrafo(chain, chart));
    return HLMakeTVIException(chart, cie1, chart, cie2);
}

// HLInvertSettings

namespace HLDeviceLinkAuxTrafosLocal {

// The error limit of the colour searches while the data are inverted (as the printer tables'
// searches use it).
constexpr double kInvertTolerance = 0.1;

// Column col of m converted to 'Lab '.
HLVector LabColumn(const HLMatrix& m, int32_t col)
{
    HLVector v(m.GetHeight(), m.GetColorType());
    for (int32_t row = 0; row < m.GetHeight(); ++row)
        v[row] = m.Get(row, col);
    return HLColorConvert(HLColorTypes::kLab, v);
}

// The ink total of the most inked column; 0 for an empty matrix.
double MostInk(const HLMatrix& device)
{
    double most = 0;
    for (int32_t col = 0; col < device.GetWidth(); ++col) {
        double sum = 0;
        for (int32_t row = 0; row < device.GetHeight(); ++row)
            sum += device.Get(row, col);
        most = std::max(most, sum);
    }
    return most;
}

// The source's linearisation for five and more channels: the curves that bring the tones of the
// first data to those of the second, with the four process channels left as they are.
HLObjectPtr<HLColorLinearization> ExtraInkLinearization(const HLMatrix& device, const HLMatrix& measured,
                                                        const HLMatrix& refMeasured)
{
    HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(device.GetColorType()), true);
    HLCalcRefColorLinearization calc(device, measured, device, refMeasured);
    calc.Calculate(curves.Get());
    for (int32_t i = 0; i < 4 && i < curves->GetChannelCount(); ++i)
        curves->GetCurve(i).SetIdentity();
    return curves;
}

}  // namespace HLDeviceLinkAuxTrafosLocal

// Finds the device values that should print each wanted colour, one column per colour, by
// searching the inverse of the destination transform. When device values and their measurements
// are given, the targets are first shifted by the model's error at those patches.
HLMatrix HLInvertSettings::InvertData(HLTrafo* dstTrafo, const HLMatrix& device, const HLMatrix& measured,
                                      const HLMatrix& wanted, HLProgress* progress)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    using HLColorTypes::kLab;
    if (!dstTrafo)
        HLRaise(ArgErr, nullptr, kSource, 960);
    const int32_t n = wanted.GetWidth();
    // One filled matrix is enough to ask for the correction, so passing device values without
    // measurements, or the reverse, fails the width check below.
    const bool corrected = device.GetWidth() > 0 || measured.GetWidth() > 0;
    if (n == 0 || (corrected && (device.GetWidth() != n || measured.GetWidth() != n)))
        HLRaise(ArgErr, nullptr, kSource, 961);
    // A profile's table transform may take untyped device values: the data name their type.
    const HLColorType type = dstTrafo->GetSrcType() ? dstTrafo->GetSrcType() : device.GetColorType();
    const int32_t channels = HLColorTypeChannels(type);
    if (!HLIsDeviceColorType(type) || (corrected && device.GetHeight() != channels))
        HLRaise(DimMismatch, nullptr, kSource, 962);

    // The typed first step gives the chain a device type even if the destination transform names
    // none, and the last step brings its results to Lab, where the targets are held.
    HLObjectPtr<HLTrafoList> forward(new HLTrafoList(), true);
    forward->Append(new HLDefaultColorTrafo(type, type), true);
    forward->Append(dstTrafo, false);
    forward->Append(new HLDefaultColorTrafo(0, kLab), true);
    HLMatrix targets(3, n, kLab);
    const HLMatrix printed = corrected ? ThroughTrafo(forward.Get(), device) : HLMatrix();
    for (int32_t col = 0; col < n; ++col) {
        HLVector t = LabColumn(wanted, col);
        if (corrected) {
            const HLVector model = LabColumn(printed, col);
            const HLVector real = LabColumn(measured, col);
            // The target moves by the model's error at that patch: with 50 wanted, 48 predicted
            // and 51 measured, it becomes 47, since the model reads 3 lower than the real print.
            for (int32_t i = 0; i < 3; ++i)
                t[i] += model.At(i) - real.At(i);
        }
        for (int32_t i = 0; i < 3; ++i)
            targets.GetRef(i, col) = t.At(i);
    }

    // Four inks follow a black generation whose total is the destination's limit: the value of
    // the settings when it has one, else the most ink the destination printed for the data.
    double inkTotal = value_ > 0 ? value_ : MostInk(device);
    // With neither a set value nor printed data there is no limit to derive, so every channel may
    // be full: 400 for four inks.
    if (inkTotal <= 0)
        inkTotal = 100.0 * channels;
    // Only four-ink devices get a black generation; for others the pointer stays null and the
    // search has no such rule to follow.
    HLObjectPtr<HLColorSeparationBase> separation;
    if (channels == 4 && HLIsInkColorType(type))
        separation.Set(HLNewSeparation("GCR", HLVector(), 0, 100, inkTotal), true);
    HLInvColorTrafoBuilder builder(method_, separation.GetPtr(), nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(forward.Get()), true);
    if (!chain.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 963);
    // The chain may also hold steps that are not searches; the cast passes over them.
    for (int32_t i = 0; i < chain->GetCount(); ++i)
        if (auto* search = dynamic_cast<HLInvColorTrafo*>(chain->Get(i)))
            search->SetErrorLimit(kInvertTolerance);
    HLObjectPtr<HLTrafo> inverse(chain.Get());
    if (separation.IsValid()) {
        // As for the colorimetric printer table: where the black generation's answer misses the
        // colour, black is searched too, within each ink's range and the total.
        HLObjectPtr<HLInvColorTrafoFreeBlack> free(new HLInvColorTrafoFreeBlack(), true);
        free->SetRefTrafo(forward.Get(), false);
        free->SetColorDifferenceMethod(method_);
        free->SetSeparationInverse(chain.Get(), false);
        free->SetInkLimits(HLVector(4, type, 100, 100, 100, 100), inkTotal);
        free->SetErrorLimit(kInvertTolerance);
        // From here the free-black search stands in for the plain chain, which it uses as its
        // separation inverse.
        inverse = HLObjectPtr<HLTrafo>(free.Get());
    }
    HLMatrix result = HLParallelTrafoMatrix(inverse.Get(), targets, progress);
    // Labels the values with the type settled above, which may have come from the data.
    result.SetColorType(type);
    return result;
}

HLTrafo* HLInvertSettings::MakeLinkFromData(HLTrafo* dstTrafo, const HLMatrix& device, const HLMatrix& data2,
                                            const HLMatrix& data3, const HLMatrix& cie, HLProgress* progress)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    // Builds a new link from the device values to the destination values that reproduce cie. data2
    // and data3 are the destination values and their measurements for the model correction; both
    // may be empty for four or fewer channels.
    if (!dstTrafo)
        HLRaise(ArgErr, nullptr, kSource, 935);
    // Columns pair a device value with its wanted colour, so the counts must agree.
    if (device.GetWidth() != cie.GetWidth())
        HLRaise(ArgErr, nullptr, kSource, 937);
    HLMatrix target = InvertData(dstTrafo, data2, data3, cie, progress);
    HLObjectPtr<HLColorLinearization> curves;
    HLMatrix source = device;
    if (device.GetHeight() > 4) {
        curves = ExtraInkLinearization(device, data3, cie);
        // The link learns the linearised values it is given behind the curves.
        source = ThroughTrafo(curves.Get(), device);
        source.SetColorType(device.GetColorType());
    }
    // Works on source and target as matching pairs, so it comes after the inversion and before the
    // link is fitted.
    HLCompleteCornerSamples(source, target);
    HLObjectPtr<HLTrafo> link(HLMakeSampleTrafo(source, target, 1, 0, nullptr), true);
    if (!link.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 938);
    if (!curves.IsValid()) {
        // The local pointer gives up its reference on return; the extra one goes to the caller.
        link->AddRef();
        return link.Get();
    }
    // The curves come first because the link was fitted to values that had already passed through
    // them.
    return new HLTrafoList(curves.Get(), link.Get());
}

// Corrects an existing link from a print made with it: data2 holds what was measured and data3
// what was wanted. New destination values are found for each patch and laid over the link as
// samples.
HLTrafo* HLInvertSettings::CorrectLinkWithData(HLTrafo* link, HLTrafo* dstTrafo, const HLMatrix& device,
                                               const HLMatrix& data2, const HLMatrix& data3, HLProgress* progress)
{
    using namespace HLDeviceLinkAuxTrafosLocal;
    if (!link || !dstTrafo)
        HLRaise(ArgErr, nullptr, kSource, 880);
    HLObjectPtr<HLColorLinearization> curves;
    HLMatrix source = device;
    if (device.GetHeight() >= 5) {
        curves = ExtraInkLinearization(device, data2, data3);
        source = ThroughTrafo(curves.Get(), device);
        source.SetColorType(device.GetColorType());
    }
    // These are the destination values the link gives for the patches, and InvertData uses them to
    // compare the model's prediction with the measurement.
    const HLMatrix out = ThroughTrafo(link, source);
    HLMatrix target = InvertData(dstTrafo, out, data2, data3, progress);
    HLCompleteCornerSamples(source, target);
    // The point set below adopts a reference to the link; this extra one keeps the caller's own
    // intact.
    link->AddRef();
    HLObjectPtr<HLCombinedInterpolationPointSet> corrected(
        new HLCombinedInterpolationPointSet(new HLGeneralInterpolation(0.1, 100), new HLAutoFindPoints(0.1), link,
                                            true),
        true);
    corrected->SetSamples(source, target);
    if (!curves.IsValid()) {
        // As in MakeLinkFromData, the caller receives a reference that outlives the local pointer.
        corrected->AddRef();
        return corrected.Get();
    }
    return new HLTrafoList(curves.Get(), corrected.Get());
}

// Shadow contrast

double HLShadowContrast(HLTrafo* trafo, double black)
{
    // Answers 100 for a missing transform or one without a fourth channel, so a caller cannot tell
    // this from a measured contrast of 100.
    if (!trafo || trafo->GetSrcDim() < 4)
        return 100;
    const HLColorType type = trafo->GetSrcType();
    const int32_t n = trafo->GetSrcDim();
    // The corners are the eight combinations of minimum and maximum of the first three channels at
    // the given black; bit i of the index sets channel i, so index 5 has the first and third at
    // maximum.
    HLVector corners[8];
    for (int32_t c = 0; c < 8; ++c) {
        HLVector v(n, type);
        for (int32_t i = 0; i < 3; ++i)
            v[i] = (c >> i) & 1 ? HLColorTypeMax(type, i) : HLColorTypeMin(type, i);
        v[3] = black;
        corners[c] = trafo->DoTrafo(v);
    }
    const HLColorDifference difference(0);
    double smallest = -1;
    for (int32_t c = 0; c < 8; ++c) {
        for (int32_t bit = 1; bit < 8; bit <<= 1) {
            // Neighbours differ in one bit, and skipping set bits visits each of the cube's 12
            // edges once: corner 1 is compared with 3 and 5 here, and with 0 when c was 0.
            if (c & bit)
                continue;
            const double d = difference.Distance(corners[c], corners[c | bit]);
            // The starting value -1 means no distance yet, as distances are not negative.
            if (smallest < 0 || d < smallest)
                smallest = d;
        }
    }
    return smallest;
}

HLVector& HLShadowContrastCurve(HLVector& out, HLTrafo* trafo, int32_t count)
{
    // A count of zero or less gives an empty vector. Five steps sample black at 0, 25, 50, 75 and
    // 100; a single step samples only 0, which also avoids dividing by zero.
    out = HLVector(std::max(count, 0));
    for (int32_t i = 0; i < count; ++i)
        out[i] = HLShadowContrast(trafo, count > 1 ? 100.0 * i / (count - 1) : 0);
    return out;
}
