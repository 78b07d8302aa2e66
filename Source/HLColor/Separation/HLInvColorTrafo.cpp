/*
 * Finds the device colour whose output through a forward transform comes closest to a wanted
 * colour, by a pattern search over the device channels. For each colour the target is set, a start
 * colour chosen, the error minimised and the result clipped; derived classes replace the start or
 * the whole course. One takes its start from the nearest entry of a sampled grid, and another
 * begins with a given separation and searches only when its error is too large. The colour
 * inversions keep target, step and error in members during a call, so parallel workers need copies
 * of their own.
 */
#include "HLColor/Separation/HLInvColorTrafo.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLCore/HLError.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLLink.h"
#include "HLIO/HLGlobalData.h"

// ---- HLInvTrafo

HLInvTrafo::HLInvTrafo() = default;
HLInvTrafo::~HLInvTrafo() = default;

// Source and destination are those of the forward transform, swapped. Without a forward transform
// the dimensions and types are 0.
int32_t HLInvTrafo::GetSrcDim() const
{
    return ref_.IsValid() ? ref_.GetPtr()->GetDstDim(0) : 0;
}

int32_t HLInvTrafo::GetDstDim(int32_t) const
{
    return ref_.IsValid() ? ref_.GetPtr()->GetSrcDim() : 0;
}

HLColorType HLInvTrafo::GetSrcType() const
{
    if (!ref_.IsValid())
        return 0;
    HLTrafo* forward = ref_.GetPtr();
    return forward->GetDstType(forward->GetSrcType());
}

HLColorType HLInvTrafo::GetDstType(HLColorType) const
{
    return ref_.IsValid() ? ref_.GetPtr()->GetSrcType() : 0;
}

HLVector HLInvTrafo::GetStartValue()
{
    return HLVector(GetDstDim(0), GetDstType(0));
}

HLVector HLInvTrafo::DoTrafo(const HLVector& in)
{
    HLVector start = GetStartValue();
    // The search works in place: start goes in as the first guess and comes out as the answer.
    HLTrafoErrorFunc error(ref_.Get(), false, in);
    HLMinimizeHookePlus search;
    search.Minimize(&error, start);
    return start;
}

// ---- HLInvColorTrafo

HLInvColorTrafo::HLInvColorTrafo() : errorLimit_(gInvColorDefaultErrLimit) {}
HLInvColorTrafo::~HLInvColorTrafo() = default;

double HLInvColorTrafo::DeviceRange() const
{
    return HLColorTypeRange(GetDstType(0));
}

void HLInvColorTrafo::SetErrorLimit(double limit)
{
    // A negative limit brings back the default, while 0 is kept and demands an exact match before
    // the search may stop early.
    errorLimit_ = limit < 0 ? gInvColorDefaultErrLimit : limit;
}

double HLInvColorTrafo::GetPrecision() const
{
    // A value that is zero or negative stands for a default relative to the device range: 0.1 for
    // channels that span 100.
    return precision_ > 0 ? precision_ : 0.001 * DeviceRange();
}

double HLInvColorTrafo::GetStartStep() const
{
    // Setting the start step to 0 therefore returns to half the device range, which
    // HLInvColorTrafoEx uses between colours.
    return startStep_ > 0 ? startStep_ : 0.5 * DeviceRange();
}

double HLInvColorTrafo::GetRho() const
{
    return rho_ > 0 ? rho_ : gInvColorDefaultRho;
}

void HLInvColorTrafo::SetClipTrafo(HLTrafo* trafo, bool adopt)
{
    clip_.Set(trafo, adopt);
}

void HLInvColorTrafo::SetColorDifferenceMethod(int32_t method)
{
    // A negative method leaves the current one in place. The target is converted for the method in
    // SetTarget, so a change takes effect with the next target.
    if (method >= 0)
        difference_.SetMethod(method);
}

void HLInvColorTrafo::SetBlackWeight(double weight, double threshold)
{
    blackWeight_ = weight;
    blackThreshold_ = threshold;
}

void HLInvColorTrafo::SetBlackPoint(const HLVector& color, const HLVector& device)
{
    blackPoint_ = color;
    blackDevice_ = device;
}

HLVector HLInvColorTrafo::Clip(const HLVector& device)
{
    // The clip transform runs first, so whatever it returns is still brought into the channel
    // range by the limit that follows.
    HLVector out = clip_.IsValid() ? clip_.GetPtr()->DoTrafo(device) : device;
    // The raw precision: 0 clamps exactly.
    HLLimitColor(out, precision_);
    return out;
}

HLVector HLInvColorTrafo::Forward(const HLVector& device)
{
    return ref_.Get()->DoTrafo(device);
}

// Converts the wanted colour once into the type the difference method works in, so that the many
// evaluations of a search need to convert only the device's result.
void HLInvColorTrafo::SetTarget(const HLVector& color)
{
    const HLColorType type = GetSrcType();
    HLVector target = HLColorConvert(type, color);
    if (HLIsCIEColorType(type))
        target = HLColorConvert(difference_.GetColorType(HLColorTypes::kLab), target);
    target_ = target;
}

HLVector HLInvColorTrafo::GetStartVector()
{
    // A start vector set by the caller takes precedence; otherwise the plain conversion of the
    // target to the device type serves as the first guess.
    const HLVector& from = startVector_.GetDim() > 0 ? startVector_ : target_;
    return Clip(HLColorConvert(GetDstType(0), from));
}

double HLInvColorTrafo::Evaluate(HLVector& errors, HLVector& color, HLVector& device)
{
    // The clipped colour is written back to the caller, so the search goes on from a printable
    // colour and the error belongs to exactly that colour.
    device = Clip(device);
    // An empty colour asks for the forward transform; a caller that already has the result for
    // this device colour can pass it in.
    if (color.GetDim() == 0)
        color = Forward(device);
    if (color.GetColorType() != target_.GetColorType())
        color = HLColorConvert(target_.GetColorType(), color);
    difference_.Difference(errors, target_, color);
    double e = difference_.Reduce(errors);

    const int32_t n = device.GetDim();
    if (blackWeight_ > 0 && n > 3) {
        const double* d = device.GetData();
        // Makes ink cost something and black cost less than the other three. With weight 1, inks
        // 40, 30, 30, 20 give 0.04 + 0.24 - 0.02 = 0.26; moving 10 of each colour into black, to
        // 30, 20, 20, 30, lowers that to 0.20.
        double t = blackWeight_ * (0.001 * std::max({d[0], d[1], d[2]}) + 0.002 * device.Sum() - 0.001 * d[3]);
        if (blackThreshold_ > 0) {
            const HLVector& basis = refVector_.GetDim() > 3 ? refVector_ : device;
            // The cost is off while the smallest leading channel is at or below the threshold and
            // then fades in. A threshold of 20 gives half the cost at 25 and all of it from 30; a
            // threshold of 4 reaches the full cost at 8.
            const double h = basis.Min(0, std::min(3, basis.GetDim() - 1));
            const double divisor = blackThreshold_ >= 10 ? 10 : blackThreshold_;
            t = h <= blackThreshold_ ? 0 : t * std::min((h - blackThreshold_) / divisor, 1.0);
        }
        const int32_t k = errors.GetDim();
        errors.SetDim(k + 1);
        errors[k] = t;
        // Taking the maximum lets the ink cost count only where it exceeds the colour error. It is
        // also appended to the errors as an entry of its own.
        e = std::max(e, t);
    }
    // Pulls the result towards the reference colour, if that has as many channels. The distance is
    // joined to the error as a root of squares, so 3 and 4 give 5.
    if (distanceWeight_ > 0 && refVector_.GetDim() == n) {
        double square = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double delta = device.GetUnchecked(i) - refVector_.GetUnchecked(i);
            square += delta * delta;
        }
        const double s = distanceWeight_ * std::sqrt(square);
        const int32_t k = errors.GetDim();
        errors.SetDim(k + 1);
        errors[k] = s;
        return std::sqrt(s * s + e * e);
    }
    return e;
}

double HLInvColorTrafo::Calc(HLVector& residuals, HLVector& params)
{
    // The empty colour makes Evaluate run the forward transform for these parameters.
    HLVector color;
    return Evaluate(residuals, color, params);
}

HLVector HLInvColorTrafo::Minimize(const HLVector& start)
{
    HLVector c = start;
    HLVector residuals;
    if (blackPoint_.GetDim() > 0) {
        const HLVector target = HLColorConvert(HLColorTypes::kLab, target_);
        const HLVector black = HLColorConvert(HLColorTypes::kLab, blackPoint_);
        const double dL = target.At(0) - black.At(0);
        const double dC = std::hypot(target.At(1) - black.At(1), target.At(2) - black.At(2));
        // Colours no lighter than the black point and close to its axis go straight to black
        // without a search. The darker the target, the wider the allowed distance: 3 below black,
        // a colour offset of 3.5 passes as 3.5 - 3 < 1, whereas at equal lightness it must stay
        // under 1.
        if (dL <= 0 && dC + dL < 1) {
            c = blackDevice_.GetColorType() == start.GetColorType() ? blackDevice_
                                                                      : HLBlackOfType(start.GetColorType(), 1);
            // Calc records the error of the black and also clips it.
            lastError_ = Calc(residuals, c);
            return c;
        }
    }
    double e = Calc(residuals, c);
    // A start that is good enough is returned without searching, in the clipped form Calc has left
    // in c.
    if (e <= errorLimit_) {
        lastError_ = e;
        return c;
    }
    const double step = GetStartStep();
    const double rho = GetRho();
    // Every parameter the search reads is set before each use, so the kept search finds what a
    // new one would.
    HLMinimizeHookePlus& search = patternSearch_.hooke;
    search.SetMinStep(GetPrecision());
    search.SetErrorLimit(errorLimit_);
    // An optional first pass with the full start step and the squared step factor. It leaves its
    // result in c, where the next pass continues.
    if (errorLimit_ < e && (gInvColorFlags & 1)) {
        search.SetStepFactor(rho * rho);
        search.SetStartStep(step);
        e = search.Minimize(this, c);
    }
    if (errorLimit_ < e) {
        // The second pass takes a first step that suits the remaining error. With a start step of
        // 50 and an error of 2 it is min(25, 10) = 10.
        search.SetStartStep(std::min(step * 0.5, 5 * e));
        search.SetStepFactor(rho);
        e = search.Minimize(this, c);
    }
    lastError_ = e;
    return c;
}

HLVector HLInvColorTrafo::DoTrafo(const HLVector& in)
{
    // The order matters: the start is derived from the target, and a derived GetStartVector may
    // also set the start step that Minimize reads.
    SetTarget(in);
    HLVector s = GetStartVector();
    s = Minimize(s);
    s = Clip(s);
    result_ = s;
    return s;
}

// ---- HLFindNextColorTrafo

HLFindNextColorTrafo::HLFindNextColorTrafo() = default;

// The members are listed by hand, so a field added to the class must be added here as well or
// copies will lack its value.
HLFindNextColorTrafo::HLFindNextColorTrafo(const HLFindNextColorTrafo& other)
    : HLTrafo(other),
      gridSamples_(other.gridSamples_),
      surfaceSamples_(other.surfaceSamples_),
      surfaceColors_(other.surfaceColors_),
      gridPoints_(other.gridPoints_),
      surfacePoints_(other.surfacePoints_),
      lastPoints_(other.lastPoints_),
      difference_(other.difference_),
      threshold_(other.threshold_),
      gridColors_(other.gridColors_),
      surfaceCompare_(other.surfaceCompare_)
{
    // The copied tree shares the nodes, which queries only read, and has query buffers of its own.
    if (other.tree_.IsValid())
        tree_.Set(new HLKDVectorTree(*other.tree_), true);
}
HLFindNextColorTrafo::~HLFindNextColorTrafo() = default;

// Clears the samples and the tree but keeps the difference method, so a method set before Build is
// still in force after it.
void HLFindNextColorTrafo::Reset()
{
    gridPoints_ = 0;
    surfacePoints_ = 0;
    gridSamples_ = HLMatrix();
    surfaceSamples_ = HLMatrix();
    surfaceColors_ = HLMatrix();
    gridColors_ = HLMatrix();
    surfaceCompare_ = HLMatrix();
    tree_.Set(nullptr);
    threshold_ = 0;
}

// Has to be called before Build, because the surface colours and the threshold are worked out
// there with the method then in force.
void HLFindNextColorTrafo::SetColorDifferenceMethod(int32_t method)
{
    if (method >= 0)
        difference_.SetMethod(method);
}

void HLFindNextColorTrafo::BuildGrid(HLTrafo* trafo, int32_t quality)
{
    if (!trafo)
        return;
    const int32_t n = HLLinkGridPoints(trafo->GetSrcDim(), quality);
    gridPoints_ = n;
    gridSamples_ = HLGenerateGridChart(trafo->GetSrcType(), n);
    // The tree measures plain distances between coordinates, so the colours are stored in a
    // cartesian type rather than one with a hue angle.
    const HLColorType cartesian =
        HLCartesianColorType(trafo->GetDstType(trafo->GetSrcType()), HLColorTypes::kLab);
    gridColors_ = HLColorConvertMatrix(cartesian, trafo->DoTrafoMatrix(gridSamples_, nullptr));
    if (!tree_.IsValid())
        tree_.Set(new HLKDVectorTree, true);
    tree_->Build(gridColors_);
}

void HLFindNextColorTrafo::BuildSurface(HLTrafo* trafo, int32_t quality)
{
    if (!trafo)
        return;
    const int32_t m = HLLinkGridPoints(trafo->GetSrcDim(), quality);
    surfacePoints_ = m;
    surfaceSamples_ = HLGenerateSurfaceGridChart(trafo->GetSrcType(), m);
    surfaceColors_ = trafo->DoTrafoMatrix(surfaceSamples_, nullptr);
    // A second set of the surface colours in the difference method's own type, which saves
    // converting them again for each query.
    surfaceCompare_ = HLColorConvertMatrix(difference_.GetColorType(surfaceColors_.GetColorType()), surfaceColors_);
}

// With a null transform this only empties the finder, which is how HLInvColorTrafoEx discards a
// grid that no longer fits.
void HLFindNextColorTrafo::Build(HLTrafo* trafo, int32_t gridQuality, int32_t surfaceQuality)
{
    Reset();
    if (!trafo)
        return;
    BuildGrid(trafo, gridQuality);
    BuildSurface(trafo, surfaceQuality);
    const HLColorType type = trafo->GetSrcType();
    const HLVector white = trafo->DoTrafo(HLWhiteOfType(type));
    const HLVector black = trafo->DoTrafo(HLBlackOfType(type, 0));
    // The error above which a grid hit counts as poor, tied to the grid spacing: a white to black
    // distance of 100 and 9 points per channel give 200 / 10 = 20.
    threshold_ = 2 * difference_.Distance(white, black) / (gridPoints_ + 1);
}

HLVector HLFindNextColorTrafo::DoTrafo(const HLVector& in)
{
    HLKDVectorTree* tree = tree_.Get();
    // The query must be in the type the tree was built from, or its coordinates could not be
    // compared.
    const HLVector position = HLColorConvert(gridColors_.GetColorType(), in);
    tree->NearestQuery(position);
    const int32_t best = tree->GetBestIndex();
    if (best < 0)
        HLRaise(IndexError, nullptr, HLArray<int>::kSource, 358);
    HLVector result = gridSamples_.GetCol(best);
    // Tells the caller how fine the grid was that the result comes from; it is changed below if a
    // surface sample wins.
    lastPoints_ = gridPoints_;
    const HLColorType type = result.GetColorType();
    if (!HLIsDeviceColorType(type) || surfaceColors_.GetWidth() == 0)
        return result;
    bool surface = false;
    // Only a hit with a channel at the end of its range can mean that the colour lies outside what
    // the device reaches. Other hits are returned without going through the surface samples.
    for (int32_t i = 0; i < result.GetDim() && !surface; ++i)
        surface = result.GetUnchecked(i) <= HLColorTypeMin(type, i) || result.GetUnchecked(i) >= HLColorTypeMax(type, i);
    if (!surface)
        return result;
    double nearest = difference_.Distance(in, gridColors_.GetCol(best));
    if (nearest <= threshold_)
        return result;
    // The surface colours were converted once into the method's working type; so is the colour.
    const HLVector wanted = HLColorConvert(surfaceCompare_.GetColorType(), in);
    int32_t found = -1;
    for (int32_t j = 0; j < surfaceCompare_.GetWidth(); ++j) {
        const double d = difference_.Distance(wanted, surfaceCompare_.GetCol(j));
        // A surface sample has to be strictly nearer than the grid hit to replace it, so on a tie
        // the grid colour stays.
        if (d < nearest) {
            nearest = d;
            found = j;
        }
    }
    if (found >= 0) {
        result = surfaceSamples_.GetCol(found);
        lastPoints_ = surfacePoints_;
    }
    return result;
}

HLTrafo* HLInvColorTrafo::WithWorkerMembers(HLInvColorTrafo* copy, HLWorkerCopies& copies)
{
    // Takes charge of the new copy, so that the early return below releases it.
    HLObjectPtr<HLInvColorTrafo> held(copy, true);
    HLTrafo* forward = copies.Copy(copy->ref_.GetPtr());
    HLTrafo* clip = copies.Copy(copy->clip_.GetPtr());
    // A member that is set but cannot be copied makes the whole copy fail, since sharing it
    // between workers is not an option here.
    if ((copy->ref_.GetPtr() && !forward) || (copy->clip_.GetPtr() && !clip))
        return nullptr;
    // Set directly: SetRefTrafo would reset a start finder the copy took over.
    copy->ref_.Set(forward, false);
    copy->clip_.Set(clip, false);
    // Makes up for the reference that held gives back at the end of the method, so the caller
    // receives the copy with one of its own.
    copy->AddRef();
    return copy;
}

// ---- HLInvColorTrafoEx

HLInvColorTrafoEx::HLInvColorTrafoEx() = default;
HLInvColorTrafoEx::~HLInvColorTrafoEx() = default;

void HLInvColorTrafoEx::SetRefTrafo(HLTrafo* trafo, bool adopt)
{
    // The grid was sampled through the previous transform. Emptying the finder makes the next
    // start search or worker copy build a new one.
    finder_.Build(nullptr, 0, 0);
    HLInvColorTrafo::SetRefTrafo(trafo, adopt);
}

void HLInvColorTrafoEx::PrepareStartValues(int32_t gridQuality)
{
    // The method goes in before Build, which already uses it for the surface colours and the
    // threshold.
    finder_.SetColorDifferenceMethod(difference_.GetMethod());
    finder_.Build(ref_.GetPtr(), gridQuality, -1);
}

HLTrafo* HLInvColorTrafoEx::MakeWorkerCopy(HLWorkerCopies& copies)
{
    if (typeid(*this) != typeid(HLInvColorTrafoEx))
        return nullptr;
    // Builds the grid before copying, so that the workers take over the finished samples and do
    // not each run the forward transform over the whole grid.
    if (finder_.GetSrcType() == 0 && ref_.GetPtr())
        PrepareStartValues(0);
    return WithWorkerMembers(new HLInvColorTrafoEx(*this), copies);
}

HLVector HLInvColorTrafoEx::GetStartVector()
{
    const HLColorType device = GetDstType(0);
    if (startVector_.GetDim() > 0) {
        HLVector start = Clip(HLColorConvert(device, startVector_));
        // A start given by the caller says nothing about how near it is, so the search gets the
        // default step back in place of one left from a grid start.
        SetStartStep(0);
        return start;
    }
    // A source type of 0 means that no grid has been built yet, so the first colour pays for
    // building it.
    if (finder_.GetSrcType() == 0)
        PrepareStartValues(0);
    HLVector wanted = target_;
    if (HLIsKnownColorType(wanted.GetColorType()) && finder_.GetSrcType() != 0)
        wanted = HLColorConvert(finder_.GetSrcType(), wanted);
    HLVector start = finder_.GetSrcType() != 0 ? finder_.DoTrafo(wanted) : HLVector();
    if (start.GetDim() > 0) {
        const int32_t e = finder_.GetLastPoints();
        // The answer lies within about one grid step of the start, so the first search step is
        // three quarters of the spacing: 9 points over a range of 100 give 75 / 8, about 9.4,
        // instead of 50.
        if (e > 2)
            SetStartStep(HLColorTypeRange(device) * 0.75 / (e - 1));
        return start;
    }
    SetStartStep(0);
    return HLInvColorTrafo::GetStartVector();
}

// ---- HLInvColorTrafoFreeBlack

HLInvColorTrafoFreeBlack::HLInvColorTrafoFreeBlack() = default;

// Every parameter the two searches read is set before each use, so new ones find what the
// original's find.
HLInvColorTrafoFreeBlack::HLInvColorTrafoFreeBlack(const HLInvColorTrafoFreeBlack& other)
    : HLInvColorTrafo(other),
      separationInverse_(other.separationInverse_),
      residuals_(other.residuals_),
      color_(other.color_),
      inkTotal_(other.inkTotal_),
      black_(other.black_),
      separationError_(other.separationError_)
{
    for (int32_t i = 0; i < 4; ++i)
        inkMax_[i] = other.inkMax_[i];
}
HLInvColorTrafoFreeBlack::~HLInvColorTrafoFreeBlack() = default;

HLTrafo* HLInvColorTrafoFreeBlack::MakeWorkerCopy(HLWorkerCopies& copies)
{
    if (typeid(*this) != typeid(HLInvColorTrafoFreeBlack))
        return nullptr;
    // The separation is copied before the new object exists, so a failure at this point leaves
    // nothing to release.
    HLTrafo* separation = copies.Copy(separationInverse_.GetPtr());
    if (separationInverse_.GetPtr() && !separation)
        return nullptr;
    auto* copy = new HLInvColorTrafoFreeBlack(*this);
    copy->separationInverse_.Set(separation, false);
    return WithWorkerMembers(copy, copies);
}

void HLInvColorTrafoFreeBlack::SetSeparationInverse(HLTrafo* inverse, bool adopt)
{
    separationInverse_.Set(inverse, adopt);
}

void HLInvColorTrafoFreeBlack::SetInkLimits(const HLVector& inkMax, double total)
{
    // Channels without a given limit may go up to 100, and a total that is zero or negative stands
    // for 400, the sum of four full inks.
    for (int32_t i = 0; i < 4; ++i)
        inkMax_[i] = i < inkMax.GetDim() ? std::clamp(inkMax.At(i), 0.0, 100.0) : 100.0;
    inkTotal_ = total > 0 ? total : 400;
}

void HLInvColorTrafoFreeBlack::LimitInks(HLVector& device) const
{
    ClipChannels(device);
    double* d = device.GetData();
    if (device.GetDim() < 4)
        return;
    // Black keeps its amount and the three colours share what is left, in their old proportions.
    // With a total of 300, inks 90, 90, 90, 60 leave room for 240 against 270, so each colour
    // drops to 80. The division is reached only when the colour sum is above zero.
    const double cmy = d[0] + d[1] + d[2];
    const double room = std::max(inkTotal_ - d[3], 0.0);
    if (cmy > room) {
        const double f = room / cmy;
        for (int32_t i = 0; i < 3; ++i)
            d[i] *= f;
    }
}

void HLInvColorTrafoFreeBlack::ClipChannels(HLVector& device) const
{
    double* d = device.GetData();
    // Only the first four channels have limits; further ones are left as they are.
    const int32_t n = std::min(device.GetDim(), 4);
    for (int32_t i = 0; i < n; ++i)
        d[i] = std::clamp(d[i], 0.0, inkMax_[i]);
}

// The pure colour error, without the pull on black or the cost of excess ink. It leaves the single
// differences in residuals_, from where Calc picks them up.
double HLInvColorTrafoFreeBlack::ColorError(HLVector& device)
{
    color_ = Forward(device);
    if (color_.GetColorType() != target_.GetColorType())
        color_ = HLColorConvert(target_.GetColorType(), color_);
    difference_.Difference(residuals_, target_, color_);
    return difference_.Reduce(residuals_);
}

double HLInvColorTrafoFreeBlack::Calc(HLVector& residuals, HLVector& params)
{
    // Inside the channel range; ink above the total costs kOverTotal per percent, so the
    // search can slide along the total, which a clipped colour would hide from it.
    ClipChannels(params);
    const double e = ColorError(params);
    const int32_t k = residuals_.GetDim();
    residuals = residuals_;
    residuals.SetDim(k + 2);
    // Draws black towards the amount the separation chose, so the search repairs the colour mainly
    // with the other inks.
    residuals[k] = kBlackPull * (params.At(3) - black_);
    residuals[k + 1] = kOverTotal * std::max(params.Sum() - inkTotal_, 0.0);
    return std::sqrt(e * e + residuals.At(k) * residuals.At(k) + residuals.At(k + 1) * residuals.At(k + 1));
}

HLVector HLInvColorTrafoFreeBlack::DoTrafo(const HLVector& in)
{
    if (!separationInverse_.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 420);
    SetTarget(in);
    const HLColorType device = GetDstType(0);
    HLVector answer = HLColorConvert(device, separationInverse_->DoTrafo(in));
    // Measures how well the separation's own answer prints. An answer without exactly four
    // channels cannot be refined and is returned with an error of 0.
    separationError_ = answer.GetDim() == 4 ? ColorError(answer) : 0;
    lastError_ = separationError_;
    if (answer.GetDim() != 4 || separationError_ <= errorLimit_) {
        result_ = answer;
        return answer;
    }
    // Has to be set before the search starts, because Calc measures the black of each trial
    // against it.
    black_ = answer.At(3);
    HLVector c = answer;
    search_.SetStartStep(0.1 * DeviceRange());
    search_.SetMinStep(GetPrecision());
    search_.SetStepFactor(0.5);
    search_.SetErrorLimit(errorLimit_);
    // Where single inks fail to keep the colour while another moves (along the total, and below
    // it where colour inks near their maximum must trade with black) moves of several inks go on
    // from the stall. Below the total such a valley is short, so that search is cut short, and a
    // stall further than kInsideCornerReach from the colour is one no inks print.
    const double stall = search_.Minimize(this, c);
    // A sum within 1 percent of the total counts as lying on it, since the search approaches that
    // limit through a cost and rarely meets it exactly.
    const bool onTotal = c.Sum() >= inkTotal_ - 1;
    if (stall > errorLimit_ && (onTotal || stall <= kInsideCornerReach)) {
        cornerSearch_.SetStartStep(0.1 * DeviceRange());
        cornerSearch_.SetMinStep(GetPrecision());
        cornerSearch_.SetStepFactor(GetRho());
        cornerSearch_.SetErrorLimit(errorLimit_);
        cornerSearch_.SetMaxIterations(onTotal ? kCornerIterations : kInsideCornerIterations);
        cornerSearch_.Minimize(this, c);
    }
    // The search may end slightly above the total, where ink is costly but not forbidden, so the
    // limits are enforced here and the error is measured again for the colour that is really
    // returned.
    LimitInks(c);
    const double e = ColorError(c);
    // The refined colour replaces the separation's answer only if it prints closer after limiting,
    // so the result has no larger error than the separation alone.
    if (e < separationError_) {
        answer = c;
        lastError_ = e;
    }
    result_ = answer;
    return answer;
}
