// The linearisation routines of the profiler ("LinearizePrinter" corrects the curves of an
// existing printer profile to new measurements, "LinearizationDeviceLink" writes per-channel
// curves as a device link) and the separation routines that reach the device's inks without a
// second profile ("ColorSeparation", "InkSplitDeviceLink").
#include "Strandmere/Profiler/StrandProfilerLinearization.h"

#include <algorithm>
#include <memory>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"

namespace StrandProfilerLinearizationLocal {

constexpr const char* kSource = StrandProfiler::kSource;
// Both the table samplers and the curve fit take this count, so changing it alters the resolution
// of the written tables and of the fitted curves alike.
constexpr int32_t kTableEntries = 256;
// ICC numbers the absolute colorimetric intent 3. The role transforms and the prediction in
// LinearizePrinter both ask for it, so colours from either are on the same absolute footing.
constexpr int32_t kAbsoluteIntent = 3;
constexpr int32_t kExactChain = -3;
// HLMakeSampleTrafo control words: the chosen model, scattered interpolation, the chosen model
// with its smoother settings.
constexpr int32_t kChosenModel = 0;
constexpr int32_t kScatteredModel = 1;
constexpr int32_t kSmoothModel = 512;
// The grey-balance curve types.
constexpr int32_t kG7Curve = 0;
constexpr int32_t kTR015Curve = 1;
// Bits of "SaveProfilerData" that embed the measurements.
constexpr int32_t kEmbedFlags = 4 | 8;

// The deep copy of a profile: the copy's tags are clones, so that filtering the copy's tables or
// rewriting its texts never reaches the original.
HLICCProfile* CopyProfile(const HLICCProfile& profile)
{
    // The second argument of HLObjectPtr settles ownership throughout: true takes over the
    // reference that the new object starts with, false adds a reference of its own.
    HLObjectPtr<HLICCProfile> copy(new HLICCProfile(profile), true);
    // The clones are gathered first and added in a second loop, so the tag list is not altered
    // while it is being walked by index.
    HLArray<HLICCTag*> clones;
    for (int32_t i = 0; i < copy->GetTagCount(); ++i) {
        HLICCTag* clone = copy->GetTagAt(i)->Clone();
        // The array holds bare pointers, so the clones gathered so far must be released by hand
        // before the error leaves. The copy itself is released by its smart pointer.
        if (!clone) {
            for (int32_t j = 0; j < clones.GetCount(); ++j)
                clones.GetAt(j)->Release();
            HLRaise(MemFullErr, "tag not copied", kSource, 1330);
        }
        clones.Add(clone);
    }
    for (int32_t i = 0; i < clones.GetCount(); ++i)
        copy->AddTag(clones.GetAt(i), true);
    // The smart pointer gives up its reference when the function returns, so the extra AddRef is
    // the one the caller receives and must release.
    HLICCProfile* out = copy.Get();
    out->AddRef();
    return out;
}

// A member of a chain that takes any colour type, given the type that reaches it: the table
// sampler feeds a part of the chain in normalised units unless the part names its input type.
class TypedInputTrafo : public HLTrafo
{
public:
    // The wrapper takes its own reference to the member, which therefore belongs to the original
    // chain and to the typed one at the same time.
    TypedInputTrafo(HLTrafo* inner, HLColorType type) : inner_(inner, false), type_(type) {}
    // The input count follows from the given type and not from the wrapped member, so type and
    // dimension agree.
    int32_t GetSrcDim() const override { return HLColorTypeChannels(type_); }
    int32_t GetDstDim(int32_t n) const override { return inner_->GetDstDim(n); }
    // This fixed answer is the purpose of the class. The other calls, including the conversion
    // itself, go straight to the wrapped member, so values are not changed.
    HLColorType GetSrcType() const override { return type_; }
    HLColorType GetDstType(HLColorType type) const override { return inner_->GetDstType(type); }
    int32_t GetChannelInfo(int32_t index) override { return inner_->GetChannelInfo(index); }
    HLVector DoTrafo(const HLVector& in) override { return inner_->DoTrafo(in); }

private:
    HLObjectPtr<HLTrafo> inner_;
    HLColorType type_;
};

// The chain with every member of an open input type told the type it receives; other
// transforms are returned as they are. One reference for the caller.
HLTrafo* TypedChain(HLTrafo* trafo)
{
    // A transform that is not a list has no members to wrap. It gets one more reference so that
    // the caller can release the result in the same way in both cases.
    auto* chain = static_cast<HLTrafoList*>(trafo->DynamicCast("HLTrafoList"));
    if (!chain) {
        trafo->AddRef();
        return trafo;
    }
    // A new list is built and the given chain is left alone. Only the members are shared between
    // the two.
    HLObjectPtr<HLTrafoList> typed(new HLTrafoList(), true);
    // The running type starts as the chain's own input type. If that is open too, members stay
    // unwrapped until one of them reports a known output type.
    HLColorType type = chain->GetSrcType();
    for (int32_t i = 0; i < chain->GetCount(); ++i) {
        HLTrafo* member = chain->Get(i);
        if (!HLIsKnownColorType(member->GetSrcType()) && HLIsKnownColorType(type))
            typed->Append(new TypedInputTrafo(member, type), true);
        else
            typed->Append(member, false);
        // The type is carried on through the member itself. With an RGB start, for example, a
        // first member from RGB to RGB leaves RGB, and an open second member is then wrapped as
        // taking RGB.
        type = member->GetDstType(type);
    }
    HLTrafo* out = typed.Get();
    out->AddRef();
    return out;
}

// The result is a set of bits to be tested with kEmbedFlags, which is 12. A value of 5 gives 5 &
// 12 = 4, so the data are embedded, while 3 gives 0 and they are not.
int32_t SaveFlags(StrandProfiler& profiler)
{
    return static_cast<int32_t>(profiler.GetOption("SaveProfilerData", "0", false).ToInt64());
}

// The vector has as many entries as the text has numbers and carries no colour type, so callers
// check its length and set the type themselves. The store argument is handed on to GetOption.
HLVector OptionVector(StrandProfiler& profiler, const char* key, const char* def, bool store)
{
    HLVector v;
    v.FromString(profiler.GetOption(key, def, store));
    return v;
}

// The ink limits of "InkLimitChannel" in the device type; full ink for every channel when the
// count does not fit.
HLVector InkLimits(StrandProfiler& profiler, HLColorType type)
{
    // The default has four numbers and so fits a four-channel type only. For a six-channel type it
    // fails the length test, and the fallback of HLBlackOfType applies to the whole vector instead
    // of to the two channels without a number.
    HLVector limits = OptionVector(profiler, "InkLimitChannel", "100 100 100 100", true);
    if (limits.GetDim() != HLColorTypeChannels(type))
        return HLBlackOfType(type, 0);
    limits.SetColorType(type);
    return limits;
}

// Every column through the curves.
HLMatrix ApplyCurves(HLColorLinearization* curves, const HLMatrix& values)
{
    // A column is one patch and a row is one channel here. Starting from a copy keeps the size and
    // lets each column be overwritten in turn.
    HLMatrix out(values);
    for (int32_t i = 0; i < values.GetWidth(); ++i)
        out.SetCol(i, curves->ApplyCurves(values.GetCol(i)));
    return out;
}

HLVector SortedRow(const HLMatrix& m, int32_t row)
{
    // The row is a copy, so sorting it leaves the matrix in patch order. The smallest value comes
    // first and the largest last, which the curve fit relies on.
    HLVector v = m.GetRow(row);
    std::sort(v.GetData(), v.GetData() + v.GetDim());
    return v;
}

// The grey-balance kind of "LinearizationType": the curve type, the flags of Calculate and
// whether the NPDC target is asked for. False for the other kinds.
bool GrayBalanceKind(const HLString& type, int32_t& curveType, int32_t& flags, bool& npdcTarget)
{
    const char* prefix = nullptr;
    // The family is found anywhere in the text, with G7 tried first. The full names are compared
    // exactly further down, so a text with an unlisted ending still counts as grey balance.
    if (type.Find("G7") >= 0) {
        curveType = kG7Curve;
        prefix = "G7";
    } else if (type.Find("TR015") >= 0) {
        curveType = kTR015Curve;
        prefix = "TR015";
    } else {
        return false;
    }
    // Flags and target start neutral because the caller uses both whenever true is returned. For
    // example, "TR015-NPDC-Target" gives flags 0 and the target set, while "G7-GrayBalance+NPDC"
    // gives three flags and no target.
    const HLString name(prefix);
    flags = 0;
    npdcTarget = type == name + "-NPDC-Target";
    if (type == name + "-GrayBalance")
        flags = HLCalcGrayBalanceCurves::kGrayMY;
    else if (type == name + "-GrayBalance+NPDC")
        flags = HLCalcGrayBalanceCurves::kGrayCMYAveraged | HLCalcGrayBalanceCurves::kBlackCurve |
                HLCalcGrayBalanceCurves::kExtraChannels;
    return true;
}

// The colour-difference method of a tone-value linearisation: the named ones, else the number.
int32_t DifferenceMethod(const HLString& type)
{
    if (type == "Density")
        return kDeltaDensity;
    if (type == "ISO20654")
        return kDeltaISO20654;
    // The number is cut to an integer, so the default text "0" selects method 0.
    return static_cast<int32_t>(type.ToDouble());
}

// The device-to-PCS transform of a role, its device side typed: a profile's table chain leaves
// its input type open, which the data's type (else the profile's colour space) fills. One
// reference for the caller, or null.
HLTrafo* TypedRoleTrafo(StrandProfiler& profiler, const char* role, HLColorType dataType)
{
    HLObjectPtr<HLTrafo> trafo(profiler.GetRoleTrafo(role, kAbsoluteIntent, kExactChain), true);
    if (trafo.IsValid() && !HLIsKnownColorType(trafo->GetSrcType())) {
        // The data's type has precedence over the profile's colour space. If neither is known,
        // StrandTypedInput hands the transform back with its input still open.
        HLColorType type = dataType;
        if (!HLIsKnownColorType(type)) {
            HLObjectPtr<HLICCProfile> profile(profiler.GetRoleProfile(role), true);
            type = profile.IsValid() ? profile->GetColorSpace() : 0;
        }
        // StrandTypedInput returns a reference of its own, taken before Set lets go of the old
        // one, so the transform survives being replaced by the list that contains it.
        trafo.Set(StrandTypedInput(trafo.GetPtr(), type), true);
    }
    HLTrafo* out = trafo.GetPtr();
    if (out)
        out->AddRef();
    return out;
}

// The type of a model's inputs: its own, else the data's when the channels agree, else the
// device type of its channel count.
HLColorType ModelInputType(HLTrafo* model, HLColorType dataType)
{
    const HLColorType own = model->GetSrcType();
    if (HLIsKnownColorType(own))
        return own;
    // The channel counts must agree because the type decides how many rows the chart for this
    // model gets.
    if (HLIsKnownColorType(dataType) && HLColorTypeChannels(dataType) == model->GetSrcDim())
        return dataType;
    return HLColorTypeForChannels(model->GetSrcDim());
}

// The curves of the device type computed by the kind of "LinearizationType".
void CalcCurves(StrandProfiler& profiler, StrandLinearizationSteps& steps, HLColorLinearization* curves,
                HLTrafo* model, const HLMatrix& device, const HLMatrix& measured, const HLVector& limits)
{
    // The kinds are tried in a fixed order: grey balance, plain curves, a reference profile, and
    // last the tone-value targets. An earlier kind wins, so a grey-balance type, for example,
    // never looks at RefProfile.
    const HLString type = profiler.GetOption("LinearizationType", "0", false);
    int32_t curveType = 0, flags = 0;
    bool npdcTarget = false;
    if (GrayBalanceKind(type, curveType, flags, npdcTarget)) {
        // The caller's model is shared when there is one. Otherwise a model is made from the data,
        // because the grey-balance calculation is driven by a transform and not by the patches
        // themselves.
        HLObjectPtr<HLTrafo> driver(model, false);
        if (!driver.IsValid())
            driver.Set(steps.MakeModel(device, measured, kChosenModel), true);
        std::unique_ptr<HLCalcGrayBalanceCurves> balance(steps.NewGrayBalance(driver.GetPtr()));
        // Limits and curve type are set before either calculation starts, since both calculations
        // take them from this object.
        balance->SetLimits(profiler.GetOption("LinearizationReduceGrayLimit", "0", false).ToDouble(), limits);
        balance->SetCurveType(curveType);
        if (npdcTarget)
            balance->CalculateTargetDensity(curves);
        else
            balance->Calculate(curves, flags);
        return;
    }
    if (type == "Curves") {
        // Here the measured rows are taken directly as the output tones of the curves, and no
        // colour difference is involved.
        StrandFitCurvesToRows(curves, device, measured);
        return;
    }
    // A reference profile takes the place of the tone-value targets, so the LinearizationTVI
    // options have no effect on this path. The reference is evaluated at the very device values
    // that were measured, which is why the same matrix is passed for both sides.
    HLObjectPtr<HLTrafo> reference(TypedRoleTrafo(profiler, "RefProfile", device.GetColorType()), true);
    if (reference.IsValid()) {
        std::unique_ptr<HLCalcColorLinearization> calc(
            steps.NewRefLinearization(device, measured, device, reference->DoTrafoMatrix(device, nullptr)));
        calc->Calculate(curves);
        return;
    }
    HLObjectPtr<HLColorLinearization> targets(StrandToneValueTargets(profiler, device.GetColorType()), true);
    // The limits were typed by their own length, which need not be the data's channel count. On a
    // mismatch the fallback for the device type replaces all of them.
    HLVector typedLimits = limits;
    if (typedLimits.GetDim() != device.GetHeight())
        typedLimits = HLBlackOfType(device.GetColorType(), 0);
    std::unique_ptr<HLCalcColorLinearization> calc(
        steps.NewInkLimitLinearization(device, measured, typedLimits, DifferenceMethod(type)));
    calc->Calculate(curves);
    // The targets first, the measured linearisation after them, refitted on the data's tones.
    targets->ComposeWith(curves);
    // The targets now hold the composed curves. They are evaluated at the chart's tones before the
    // fit begins, so the set that took part in the composition can be overwritten with the result.
    StrandFitCurvesToRows(curves, device, ApplyCurves(targets.GetPtr(), device));
}

}  // namespace StrandProfilerLinearizationLocal

// ---- the plain steps ----------------------------------------------------------------------------

StrandLinearizationSteps::~StrandLinearizationSteps() = default;

// The caller owns the returned object and keeps the model alive while using it. CalcCurves
// declares its model pointer first, so the calculation is destroyed before the model.
HLCalcGrayBalanceCurves* StrandLinearizationSteps::NewGrayBalance(HLTrafo* model)
{
    return new HLCalcGrayBalanceCurves(model, false);
}

// The method has to be set here, while the concrete class is known, because callers receive only
// the base type. The caller owns the result.
HLCalcColorLinearization* StrandLinearizationSteps::NewInkLimitLinearization(const HLMatrix& device,
                                                                             const HLMatrix& measured,
                                                                             const HLVector& limits, int32_t method)
{
    auto* calc = new HLCalcInkLimitColorLinearization(device, measured, limits);
    calc->SetDeltaEMethod(method);
    return calc;
}

// The first pair is the behaviour to be corrected and the second the one to be reached. The caller
// owns the result.
HLCalcColorLinearization* StrandLinearizationSteps::NewRefLinearization(const HLMatrix& device,
                                                                        const HLMatrix& measured,
                                                                        const HLMatrix& refDevice,
                                                                        const HLMatrix& refMeasured)
{
    return new HLCalcRefColorLinearization(device, measured, refDevice, refMeasured);
}

// The mode is one of the HLMakeSampleTrafo control words above. The result carries one reference,
// which callers take over.
HLTrafo* StrandLinearizationSteps::MakeModel(const HLMatrix& device, const HLMatrix& measured, int32_t mode)
{
    return HLMakeSampleTrafo(device, measured, mode, 0, nullptr);
}

HLInkSplitTrafo* StrandLinearizationSteps::NewInkSplit()
{
    return new HLInkSplitTrafo();
}

void StrandLinearizationSteps::SetSplitCurve(HLInkSplitTrafo* split, int32_t j, int32_t k, double a, double b,
                                             double c, double d)
{
    split->SetSplitCurve(j, k, a, b, c, d);
}

void StrandLinearizationSteps::CalculateGeneration(HLMultiColorGeneration* generation, HLTrafo* model)
{
    generation->Calculate(model);
}

// The amount is a fraction: the device link divides its percentage by 100, and the separation
// passes a fixed 0.5.
void StrandLinearizationSteps::Smooth(HLColorLinearization* set, double amount)
{
    HLColorLinearization::Smooth(set, amount);
}

// The typed list exists only for the duration of the sampling, and the caller's chain keeps its
// own members unchanged.
void StrandLinearizationSteps::SampleChain(HLICCProfileAuto& profile, HLTrafo* chain, int32_t gridPoints,
                                           HLProgress* progress)
{
    using namespace StrandProfilerLinearizationLocal;
    HLObjectPtr<HLTrafo> typed(TypedChain(chain), true);
    profile.SetLinkFromTrafo(typed.GetPtr(), gridPoints, kTableEntries, kTableEntries, progress);
}

void StrandLinearizationSteps::SampleCurves(HLICCProfileAuto& profile, HLColorLinearization* curves,
                                            HLProgress* progress)
{
    using namespace StrandProfilerLinearizationLocal;
    // Only the curves are given and the other two transforms are null, so the curve tables carry
    // the whole result. Two grid points are enough for what lies between them, as linear
    // interpolation from end to end reproduces a straight line exactly.
    profile.SetLinkFromTrafos(nullptr, nullptr, curves, 2, kTableEntries, kTableEntries, progress);
}

// ---- curve helpers ------------------------------------------------------------------------------

HLColorLinearization* StrandToneValueTargets(StrandProfiler& profiler, HLColorType type)
{
    using namespace StrandProfilerLinearizationLocal;
    // The midtone values are in percent, one for each channel. They alone are read with the store
    // argument set, while the quarter, three-quarter and per-channel options are read without it.
    const HLVector mid = OptionVector(profiler, "LinearizationTVI", "0 0 0 0", true);
    const HLVector quarter = OptionVector(profiler, "LinearizationTVI25", "", false);
    const HLVector threeQuarter = OptionVector(profiler, "LinearizationTVI75", "", false);
    HLObjectPtr<HLColorLinearization> targets(new HLColorLinearization(type), true);
    for (int32_t i = 0; i < targets->GetChannelCount(); ++i) {
        HLString key;
        // Channel numbers in the option names start at 0, so the first channel is read from
        // "LinearizationTVIChannel0".
        key.Format("LinearizationTVIChannel%d", static_cast<int>(i));
        const HLVector channel = OptionVector(profiler, key.GetCString(), "", false);
        HLVector tones, increases;
        // A channel's own curve replaces the three-point values for that channel only. Its numbers
        // are pairs of tone and increase in percent: "0 0 50 14 100 0" gives tones 0, 0.5, 1 and
        // increases 0, 0.14, 0.
        if (channel.GetDim() > 0) {
            const int32_t n = channel.GetDim();
            if (n < 4 || n % 2 != 0)
                HLRaise(ArgErr, "a tone-value curve takes pairs, at least two", kSource, 1331);
            // Index 1 is the increase of the first pair and index n - 1 that of the last. Both
            // must be zero, which matches the fixed zero ends of the five-point form below.
            if (channel.At(1) != 0 || channel.At(n - 1) != 0)
                HLRaise(ArgErr, "a tone-value curve has no increase at its ends", kSource, 1332);
            tones = HLVector(n / 2);
            increases = HLVector(n / 2);
            for (int32_t p = 0; p < n / 2; ++p) {
                tones[p] = 0.01 * channel.At(2 * p);
                increases[p] = 0.01 * channel.At(2 * p + 1);
            }
        } else {
            // Each value falls back separately. A midtone of 16 alone gives 0.16 in the middle and
            // 0.75 * 0.16 = 0.12 at both quarters. A channel past the end of the list, such as the
            // fifth with the four default numbers, gets no increase.
            const double i50 = i < mid.GetDim() ? 0.01 * mid.At(i) : 0;
            const double i25 = i < quarter.GetDim() ? 0.01 * quarter.At(i) : 0.75 * i50;
            const double i75 = i < threeQuarter.GetDim() ? 0.01 * threeQuarter.At(i) : 0.75 * i50;
            tones = HLVector(5);
            tones.SetValuesList(5, 0.0, 0.25, 0.5, 0.75, 1.0);
            increases = HLVector(5);
            increases.SetValuesList(5, 0.0, i25, i50, i75, 0.0);
        }
        HLColorLinearization::SetToneValueIncrease(targets.GetPtr(), i, tones, increases);
    }
    HLColorLinearization* out = targets.Get();
    out->AddRef();
    return out;
}

// Each curve is fitted through its channel's inputs and outputs after both were sorted separately.
// Values are thus paired by rank and not by patch, which presumes that the output rises with the
// input.
void StrandFitCurvesToRows(HLColorLinearization* set, const HLMatrix& inputs, const HLMatrix& outputs)
{
    using namespace StrandProfilerLinearizationLocal;
    if (inputs.GetWidth() != outputs.GetWidth())
        HLRaise(DimMismatch, "curve inputs and outputs differ in number", kSource, 1333);
    // The smallest of the three counts is used, so no row or curve out of range is touched. Curves
    // beyond that count keep what they had.
    const int32_t channels = std::min(set->GetChannelCount(), std::min(inputs.GetHeight(), outputs.GetHeight()));
    for (int32_t i = 0; i < channels; ++i) {
        HLVector x = SortedRow(inputs, i);
        HLVector y = SortedRow(outputs, i);
        // An empty row yields 0 and is turned away by the next test, before x.At(0) is read.
        const double top = x.GetDim() > 0 ? x.At(x.GetDim() - 1) : 0;
        // Written as a negation, the first test also catches a NaN. The second catches a channel
        // that has the same value in all patches, from which no curve can be fitted.
        if (!(top > 0) || x.At(0) == top)
            HLRaise(ArgErr, "a channel's inputs do not spread over a range", kSource, 1334);
        // Both rows are divided by the largest input, so the inputs end at 1 while the outputs
        // keep their relation to them. Inputs 0, 50, 100 with outputs 0, 60, 90 become 0, 0.5, 1
        // and 0, 0.6, 0.9.
        x /= top;
        y /= top;
        set->GetCurve(i).Fit(x, y, 0, kTableEntries);
    }
}

// An open input is closed by putting a transform from the type to itself in front, so that the
// list reports a known source type. In the other cases the same transform comes back with one more
// reference, and null stays null.
HLTrafo* StrandTypedInput(HLTrafo* trafo, HLColorType type)
{
    if (trafo && !HLIsKnownColorType(trafo->GetSrcType()) && HLIsKnownColorType(type)) {
        auto* typed = new HLTrafoList();
        typed->Append(new HLDefaultColorTrafo(type, type), true);
        typed->Append(trafo, false);
        return typed;
    }
    if (trafo)
        trafo->AddRef();
    return trafo;
}

// ---- the routines -------------------------------------------------------------------------------

void StrandCalcLinearizePrinter(StrandProfiler& profiler, StrandLinearizationSteps& steps, HLProgress* progress)
{
    using namespace StrandProfilerLinearizationLocal;
    (void)steps;
    HLObjectPtr<HLICCProfile> reference(profiler.GetRoleProfile("RefProfile"), true);
    if (!reference.IsValid())
        HLRaise(ArgErr, "LinearizePrinter needs a RefProfile", kSource, 1335);
    // The device values are sent through the profile's own device-to-PCS transform further down,
    // so they must be in its colour space.
    if (profiler.GetDCSData().GetColorType() != reference->GetColorSpace())
        HLRaise(ArgErr, "the data are not in the profile's colour space", kSource, 1336);
    // A profile object given for the role stays as it is: the routine works on its own copy.
    HLObjectPtr<HLICCProfile> profile(CopyProfile(*reference), true);

    // These are working copies, because PrepareMeasurements may change them. The embedding below
    // goes back to the profiler for the data as they were given.
    HLMatrix device(profiler.GetDCSData());
    HLMatrix measured(profiler.GetPCSData());
    HLMatrix adaptation;
    HLSubProgress sub(progress, 0, 1);
    profiler.PrepareMeasurements(device, measured, adaptation, &sub);
    const int32_t save = SaveFlags(profiler);
    if (save & kEmbedFlags)
        profiler.EmbedMeasurementData(profile.GetPtr(), profiler.GetDCSData(), profiler.GetPCSData(), save);
    HLVector black, white;
    HLGetBlackAndWhitePoint(device, measured, black, white);
    // The white must be written before the prediction is made. An absolute ICC conversion scales
    // by the profile's white point, so the prediction then refers to the newly measured white.
    profile->SetXYZTag(HLICCSig("wtpt"), white);

    // The reference's response R to the measured device values, inverted, after the measured one.
    HLObjectPtr<HLTrafo> prediction(profile->CreateDeviceToPCSTrafo(kAbsoluteIntent, kExactChain, nullptr), true);
    HLObjectPtr<HLColorLinearization> predicted(new HLColorLinearization(device.GetColorType()), true);
    HLCalcColorLinearization(device, prediction->DoTrafoMatrix(device, nullptr)).Calculate(predicted.GetPtr());
    // The inverse undoes the reference's response. If the new measurements equal the prediction,
    // the two curve sets cancel in the composition and the correction is the identity.
    predicted->Invert();
    HLObjectPtr<HLColorLinearization> correction(new HLColorLinearization(device.GetColorType()), true);
    HLCalcColorLinearization(device, measured).Calculate(correction.GetPtr());
    correction->ComposeWith(predicted.GetPtr());

    // The three signatures of each direction belong to the ICC perceptual, colorimetric and
    // saturation tables, so all three intents receive the same correction.
    static constexpr uint32_t kB2A[3] = {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")};
    static constexpr uint32_t kA2B[3] = {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2")};
    HLFilterICCProfile filter;
    // The filter works directly on the working copy. Had the tags been shared, these edits would
    // have reached the caller's RefProfile.
    filter.SetProfile(profile.GetPtr(), false);
    filter.SetTrafo(correction.GetPtr(), false);
    for (const uint32_t signature : kB2A)
        filter.FilterTagCurves(signature, false);
    // The two directions need opposite curves: the ink side is the output of a B2A table and the
    // input of an A2B table. The inversion happens in place, so it must wait until the B2A tables
    // are done.
    correction->Invert();
    filter.SetTrafo(correction.GetPtr(), false);
    for (const uint32_t signature : kA2B)
        filter.FilterTagCurves(signature, true);

    // The general tags are written on the finished copy, and only then is it assigned to the
    // profiler's result. An error raised earlier leaves that result as it was.
    profiler.SetProfileTags(profile.GetPtr());
    profiler.SetChannelInfoTags(profile.GetPtr(), nullptr, nullptr, false);
    *profiler.GetProfile() = *profile;
}

void StrandCalcLinearizationDeviceLink(StrandProfiler& profiler, StrandLinearizationSteps& steps,
                                       HLProgress* progress)
{
    using namespace StrandProfilerLinearizationLocal;
    HLMatrix device(profiler.GetDCSData());
    HLMatrix measured(profiler.GetPCSData());
    HLMatrix adaptation;
    HLSubProgress sub(progress, 0, 1);
    profiler.PrepareMeasurements(device, measured, adaptation, &sub);
    // Colorimetric measurements are brought to Lab, while spectral ones and values of other types,
    // such as densities, stay as they are.
    if (HLIsCIEColorType(measured.GetColorType()) && !HLIsSpectralColorType(measured.GetColorType()))
        measured = HLColorConvertMatrix(HLColorTypes::kLab, measured);
    // The type follows from the number of limits given and not from the data. CalcCurves compares
    // the count with the channels actually used.
    HLVector limits = OptionVector(profiler, "InkLimitChannel", "100 100 100 100", true);
    if (limits.GetDim() > 0)
        limits.SetColorType(HLColorTypeForChannels(limits.GetDim()));

    // A source profile counts only as a conversion within one colour space.
    HLObjectPtr<HLTrafo> source(TypedRoleTrafo(profiler, "SrcProfile", device.GetColorType()), true);
    // A CMYK-to-CMYK conversion is kept, for example, while a profile that goes from CMYK to Lab
    // is dropped as if none had been given.
    if (source.IsValid() && source->GetSrcType() != source->GetDstType(source->GetSrcType()))
        source.Set(nullptr, false);
    HLObjectPtr<HLTrafo> model(TypedRoleTrafo(profiler, "DstProfile", device.GetColorType()), true);
    if (model.IsValid()) {
        // The source conversion comes first, so the model predicts the colour that results when
        // the source is applied before printing.
        if (source.IsValid())
            model.Set(new HLTrafoList(source.GetPtr(), model.GetPtr()), true);
        // With both a model and patches present, the patches correct the model. With no patches
        // the profile's prediction is used alone.
        if (device.GetWidth() > 0)
            model.Set(HLMakeSampleCorrectionTrafo(model.GetPtr(), device, measured), true);
        // From here on the calculation sees a generated chart and the model's colours for it in
        // place of the measured patches. The model's input type must be worked out before device
        // is overwritten, as it may come from the data.
        device = HLCalcColorLinearization::MakeChart(ModelInputType(model.GetPtr(), device.GetColorType()), 0);
        measured = model->DoTrafoMatrix(device, nullptr);
    }

    // The type is read only now because the chart may have replaced the data and brought another
    // type.
    const HLColorType deviceType = device.GetColorType();
    HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(deviceType), true);
    CalcCurves(profiler, steps, curves.GetPtr(), model.GetPtr(), device, measured, limits);
    // The source is folded into the curves, applied after them, so the written link needs no
    // separate stage for it. If its output is reported in another type, a default conversion
    // brings it back to the device type first.
    if (source.IsValid()) {
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(curves.GetPtr(), source.GetPtr()), true);
        if (chain->GetDstType(deviceType) != deviceType)
            chain->Append(new HLDefaultColorTrafo(deviceType, deviceType), true);
        curves.Set(HLColorLinearization::FromTrafo(chain.GetPtr()), true);
    }
    // The slopes are limited after the source was folded in, so the limits apply to the combined
    // curves. Smoothing follows as the last change before sampling.
    HLColorLinearization::LimitSlope(curves.GetPtr(),
                                     profiler.GetOption("LinearizationMinSlope", "0", true).ToDouble(),
                                     profiler.GetOption("LinearizationMaxSlope", "100", true).ToDouble());
    // The option is a percentage: 25 becomes 0.25, and 0 leaves the curves unsmoothed.
    const double smoothing = 0.01 * profiler.GetOption("LinearizationSmoothing", "0", false).ToDouble();
    if (smoothing > 0)
        steps.Smooth(curves.GetPtr(), smoothing);

    HLICCProfileAuto profile;
    const int32_t save = SaveFlags(profiler);
    if (save & kEmbedFlags)
        profiler.EmbedMeasurementData(&profile, profiler.GetDCSData(), profiler.GetPCSData(), save);
    profiler.SetProfileTags(&profile);
    steps.SampleCurves(profile, curves.GetPtr(), &sub);
    // The information tags need a model from device values to colour, so they are left out when
    // the measurements are not colours, as with densities, or when there are no patches.
    if (HLIsDeviceColorType(deviceType) && HLIsCIEColorType(measured.GetColorType()) && device.GetWidth() > 0) {
        HLObjectPtr<HLTrafo> sampled(steps.MakeModel(device, measured, kScatteredModel), true);
        profiler.SetChannelInfoTags(&profile, nullptr, sampled.GetPtr(), false);
        profiler.SetChannelInfoTags(&profile, nullptr, sampled.GetPtr(), true);
    }
    *profiler.GetProfile() = profile;
}

void StrandCalcColorSeparation(StrandProfiler& profiler, StrandLinearizationSteps& steps, HLProgress* progress)
{
    using namespace StrandProfilerLinearizationLocal;
    HLICCProfileAuto profile;
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    HLMatrix device(profiler.GetDCSData());
    HLMatrix measured(profiler.GetPCSData());
    HLMatrix adaptation;
    HLSubProgress sub(progress, 0, 1);
    HLObjectPtr<HLColorOrderTrafo> order(profiler.CreateChannelOrderTrafo(), true);
    if (order.IsValid()) {
        // The data are in the device's channel order, while the chain works in the other order
        // until its last stage. The inverted transform brings the data into the working order, and
        // the second Invert restores it for its later uses in the forward direction.
        order->Invert();
        device = order->DoTrafoMatrix(device, nullptr);
        order->Invert();
    }
    if (device.GetWidth() == 0)
        HLRaise(DimMismatch, "no device data to separate into", kSource, 1339);
    // The preparation follows the reordering, so the models and curves below are all built on data
    // in the working order.
    profiler.PrepareMeasurements(device, measured, adaptation, &sub);
    const HLColorType sourceType = HLColorTypeFromName(profiler.GetOption("SrcSpace", "RGB", true));
    if (!HLIsKnownColorType(sourceType))
        HLRaise(ArgErr, "SrcSpace names no colour space", kSource, 1337);
    const HLColorType deviceType = device.GetColorType();
    // This first member changes no type but fixes the chain's input. Without it, GetDstType and
    // the typing of later members would have no known type to start from.
    chain->Append(new HLDefaultColorTrafo(sourceType, sourceType), true);

    HLObjectPtr<HLTrafo> model;
    // A device with up to three channels needs neither black generation nor extra inks, so its
    // chain consists of type conversions and the channel order only.
    if (device.GetHeight() > 3) {
        // A source that already has four channels brings its own black and skips the separation,
        // while an RGB source goes through it.
        if (HLColorTypeChannels(sourceType) < 4) {
            HLVector inkMax;
            double inkTotal = 0;
            chain->Append(profiler.MakeSeparation(inkMax, inkTotal, 0, order.GetPtr()), true);
        }
        // With more than four inks the generation extends the four-ink stage. For RGB to six inks
        // the chain is separation first, generation second. The model is kept beyond this block
        // for the information tags.
        if (device.GetHeight() > 4) {
            HLObjectPtr<HLMultiColorGeneration> generation(profiler.CreateMultiColorGeneration("4"), true);
            model.Set(steps.MakeModel(device, measured, kSmoothModel), true);
            if (generation.IsValid()) {
                // The generation is calculated from the model before it joins the chain, so what
                // is sampled later is its finished state.
                steps.CalculateGeneration(generation.GetPtr(), model.GetPtr());
                chain->Append(generation.GetPtr(), false);
            }
        }
        if (profiler.GetOption("ColorSeparationLinearization", "0", false).ToDouble() != 0) {
            HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(deviceType), true);
            std::unique_ptr<HLCalcColorLinearization> calc(
                steps.NewInkLimitLinearization(device, measured, InkLimits(profiler, deviceType), -1));
            calc->Calculate(curves.GetPtr());
            steps.Smooth(curves.GetPtr(), 0.5);
            // The curves are of the device type, so whatever the chain delivers at this point must
            // be converted to that type before it reaches them.
            const HLColorType out = chain->GetDstType(sourceType);
            if (out != deviceType)
                chain->Append(new HLDefaultColorTrafo(out, deviceType), true);
            chain->Append(curves.GetPtr(), false);
        }
    }
    // The channel order comes last because all ink stages above were built on reordered data.
    chain->Append(order.GetPtr(), false);
    // The output type is asked for again, since the stages added in between may have changed it.
    // The link must end in the device type.
    const HLColorType out = chain->GetDstType(sourceType);
    if (out != deviceType)
        chain->Append(new HLDefaultColorTrafo(out, deviceType), true);

    steps.SampleChain(profile, chain.GetPtr(), profiler.GetGridSizes(sourceType).a2b[0], &sub);
    if (model.IsValid())
        profiler.SetChannelInfoTags(&profile, nullptr, model.GetPtr(), true);
    // The assignment replaces the whole result, so the embedded data and the general tags are
    // added to it afterwards and not before.
    HLICCProfile* result = profiler.GetProfile();
    *result = profile;
    const int32_t save = SaveFlags(profiler);
    if (save & kEmbedFlags)
        profiler.EmbedMeasurementData(result, profiler.GetDCSData(), profiler.GetPCSData(), save);
    profiler.SetProfileTags(result);
}

void StrandCalcInkSplitDeviceLink(StrandProfiler& profiler, StrandLinearizationSteps& steps, HLProgress* progress)
{
    using namespace StrandProfilerLinearizationLocal;
    HLObjectPtr<HLInkSplitTrafo> split(steps.NewInkSplit(), true);
    HLICCProfileAuto profile;
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    HLSubProgress sub(progress, 0, 1);
    const bool preserve = profiler.GetOption("InkSplitPreserveChannels", "1", true).ToDouble() != 0;

    HLObjectPtr<HLTrafo> model;
    const HLMatrix& dcs = profiler.GetDCSData();
    const HLMatrix& pcs = profiler.GetPCSData();
    // A model is made only when there are patches, as many colours as device values, and a known
    // colour type. Otherwise it stays null and the split must be described completely by the
    // options.
    if (dcs.GetWidth() > 0 && pcs.GetWidth() == dcs.GetWidth() && HLIsKnownColorType(pcs.GetColorType())) {
        HLMatrix device(dcs);
        HLMatrix measured(pcs);
        HLMatrix adaptation;
        profiler.PrepareMeasurements(device, measured, adaptation, &sub);
        model.Set(steps.MakeModel(device, measured, kSmoothModel), true);
    }

    const HLString channels = profiler.GetOption("InkSplitChannels", "", false);
    if (channels == "Auto") {
        const HLColorType sourceType = HLColorTypeFromName(profiler.GetOption("SrcSpace", "CMYK", true));
        if (!model.IsValid())
            HLRaise(PtrInvalid, "an automatic ink split needs measurement data", kSource, 1338);
        // The size must be set before the automatic calculation: the inputs come from the source
        // space, the outputs from the number of inks the model takes.
        split->SetSize(HLColorTypeChannels(sourceType), model->GetSrcDim(), preserve);
        split->CalcAuto(model.GetPtr(), -1, -1, -1);
    } else {
        // The first two numbers are the input and output counts, the rest are pairs for SetEntry.
        // "4 6 4 0 5 1" sets the size to 4 and 6 and then the entries (4, 0) and (5, 1) to 1.
        HLVector numbers;
        numbers.FromString(channels);
        if (numbers.GetDim() < 2 || numbers.At(0) < 1 || numbers.At(1) < 1)
            HLRaise(ArgErr, "InkSplitChannels gives no channel counts", kSource, 1340);
        split->SetSize(static_cast<int32_t>(numbers.At(0)), static_cast<int32_t>(numbers.At(1)), preserve);
        // The bound i + 1 leaves out a last number that has no partner.
        for (int32_t i = 2; i + 1 < numbers.GetDim(); i += 2)
            split->SetEntry(static_cast<int32_t>(numbers.At(i)), static_cast<int32_t>(numbers.At(i + 1)), 1.0);
        // A transform held by the profiler supplies the output curves. They are set before the
        // InkSplitCurves groups so that a group can still replace a single ink's curve.
        if (profiler.GetTrafo())
            split->SetOutputCurves(HLColorLinearization::FromTrafo(profiler.GetTrafo()), true);
        HLVector groups;
        groups.FromString(profiler.GetOption("InkSplitCurves", "", false));
        // A single ink's curve replaces one of the output curves, which start as the identity.
        if (groups.GetDim() >= 6 && !split->GetOutputCurves())
            split->SetOutputCurves(new HLColorLinearization(split->GetDstType(0)), true);
        // Each group is six numbers: two indices and the four curve values. An incomplete group at
        // the end is ignored.
        for (int32_t i = 0; i + 5 < groups.GetDim(); i += 6) {
            const int32_t j = static_cast<int32_t>(groups.At(i));
            const int32_t k = static_cast<int32_t>(groups.At(i + 1));
            const double a = groups.At(i + 2), b = groups.At(i + 3);
            // When both indices are the same, the second value is used for the third and fourth as
            // well, whatever the text says. "2 2 0.3 0.8 0 0" is therefore set with 0.3, 0.8, 0.8,
            // 0.8.
            const double c = j == k ? b : groups.At(i + 4);
            const double d = j == k ? b : groups.At(i + 5);
            // A negative value asks for the curve to be calculated from the model instead of being
            // set. The first value is not passed on in that case, so "0 4 -1 0.5 0.2 0.9" hands
            // over 0.5, 0.2 and 0.9.
            if (a < 0 || b < 0 || c < 0 || d < 0)
                split->CalcSplitCurve(model.GetPtr(), j, k, b, c, d);
            else
                steps.SetSplitCurve(split.GetPtr(), j, k, a, b, c, d);
        }
    }
    // The input curves are calculated last, when entries, output curves and split curves are all
    // in place and the model can be driven through the complete split.
    if (model.IsValid() && profiler.GetOption("InkSplitLinearization", "0", false).ToDouble() != 0)
        split->CalcInputCurves(model.GetPtr(), OptionVector(profiler, "InkLimitChannel", "100 100 100 100", true));

    profiler.SetProfileTags(&profile);
    split->AppendTo(chain.GetPtr());
    // Two points per axis keep the table small, 2^4 = 16 nodes for four inputs, but it can hold
    // only what is linear between its corners. Any curvature of the split has to be carried by the
    // curves around it.
    steps.SampleChain(profile, chain.GetPtr(), 2, &sub);
    if (model.IsValid())
        profiler.SetChannelInfoTags(&profile, nullptr, model.GetPtr(), true);
    *profiler.GetProfile() = profile;
}

// ---- the profiler's entries ---------------------------------------------------------------------

void StrandProfiler::CalcLinearizePrinter(HLProgress* progress)
{
    // The plain steps live on the stack for this one call. The routine takes them by reference, so
    // a caller can run it with another steps object, and the result is left in the profiler's
    // profile.
    StrandLinearizationSteps steps;
    StrandCalcLinearizePrinter(*this, steps, progress);
}

void StrandProfiler::CalcLinearizationDeviceLink(HLProgress* progress)
{
    StrandLinearizationSteps steps;
    StrandCalcLinearizationDeviceLink(*this, steps, progress);
}

void StrandProfiler::CalcInkSplitDeviceLink(HLProgress* progress)
{
    StrandLinearizationSteps steps;
    StrandCalcInkSplitDeviceLink(*this, steps, progress);
}

void StrandProfiler::CalcColorSeparation(HLProgress* progress)
{
    StrandLinearizationSteps steps;
    StrandCalcColorSeparation(*this, steps, progress);
}
