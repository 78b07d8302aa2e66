/*
 * Builds a colour lookup grid from sample pairs and trains its nodes until it reproduces them. A
 * coarse grid is first filled from an interpolation of the samples, then resampled to finer sizes,
 * with training passes after each step that are undone when they do not help enough. Train splits
 * one such pass into several over different classes of samples; the class masks, value limits and
 * training flags it leaves in members steer AdaptSample, Error and AddToNode, which handle the
 * single samples and nodes. Schedule objects nest around these calls, so that the training sums
 * live until the outermost one ends.
 */
#include "HLColor/HLColorLutTrafo.h"

#include <algorithm>
#include <typeinfo>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLPatchClasses.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLFindInterpolationPoints.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLPointInterpolation.h"
#include "HLIO/HLProgress.h"

namespace HLColorLutTrafoLocal {

constexpr double kClassTolerance = 1e-8;
// The inherited pass collects every node's changes and applies their weighted mean at its end.
constexpr int32_t kCollect = HLHyperSquareTrafo::kTrainCollectWeighted;
// Samples of a non-device type get a separate grey pass only when more than this many of them are
// grey.
constexpr int32_t kNeutralLimit = 10;
// A cell of a grid with d inputs has 2^d corners; the stack arrays in AdaptSample have this size.
constexpr int32_t kMaxCorners = 1 << HLLutTrafo::kFastDims;
// Refining reserves the training sums of its final size up to this many nodes.
constexpr int64_t kReservedSumNodes = 1 << 22;

HLArray<int32_t> SameSizes(int32_t channels, int32_t points)
{
    HLArray<int32_t> sizes;
    sizes.SetCount(channels);
    for (int32_t i = 0; i < channels; ++i)
        sizes.ElementAt(i) = points;
    return sizes;
}

// Resets the class masks when the schedule ends, also by an error.
class MaskReset
{
public:
    explicit MaskReset(HLColorLutTrafo& grid) : grid_(grid) {}
    // Train takes masks that are still set for the caller's own and then runs a single pass, so
    // leftover masks would switch off the staged training of the next call.
    ~MaskReset() { grid_.SetClassMasks(0, 0, 0); }
    MaskReset(const MaskReset&) = delete;
    MaskReset& operator=(const MaskReset&) = delete;

private:
    HLColorLutTrafo& grid_;
};

}  // namespace HLColorLutTrafoLocal

// A schedule of training passes: the sums the passes collect into are kept from pass to pass and
// given back when the outermost schedule ends, also by an error.
class HLColorLutTrafoSchedule
{
public:
    explicit HLColorLutTrafoSchedule(HLColorLutTrafo& grid) : grid_(grid) { ++grid_.schedules_; }
    ~HLColorLutTrafoSchedule()
    {
        // Refine opens a schedule and TrainPasses another inside it: the count goes 2, 1 there and
        // the sums survive; they are released only when it reaches 0.
        if (--grid_.schedules_ == 0)
            grid_.ReleaseTrainingSums();
    }
    HLColorLutTrafoSchedule(const HLColorLutTrafoSchedule&) = delete;
    HLColorLutTrafoSchedule& operator=(const HLColorLutTrafoSchedule&) = delete;

private:
    HLColorLutTrafo& grid_;
};

HLColorLutTrafo::HLColorLutTrafo(HLColorType type)
    : HLTrafoLutTrafo(HLIsDeviceColorType(type) ? HLHyperSquareWeights::kSimplexBlack
                                                : HLHyperSquareWeights::kMultilinear)
{
}

HLColorLutTrafo::~HLColorLutTrafo() = default;

void HLColorLutTrafo::Init(int32_t srcDim, int32_t dstDim, HLColorType srcType, HLColorType dstType,
                           const HLArray<int32_t>& gridSizes, int32_t mode)
{
    SetInputRange(HLMinColorOfTypeEncoded(srcType, 0), HLMaxColorOfTypeEncoded(srcType, 0));
    HLTrafoLutTrafo::Init(srcDim, dstDim, srcType, dstType, gridSizes, mode);
}

// The input and output masks choose samples, a match with either being enough, and the node mask
// names the nodes to hold still; 0 means no restriction. Any mask set before Train replaces its
// staged passes by one pass with these masks.
void HLColorLutTrafo::SetClassMasks(int32_t inputMask, int32_t outputMask, int32_t nodeMask)
{
    inputMask_ = inputMask;
    outputMask_ = outputMask;
    nodeMask_ = nodeMask;
}

void HLColorLutTrafo::GetClassMasks(int32_t& inputMask, int32_t& outputMask, int32_t& nodeMask) const
{
    inputMask = inputMask_;
    outputMask = outputMask_;
    nodeMask = nodeMask_;
}

void HLColorLutTrafo::SetRateTrafo(HLTrafo* trafo, bool adopt)
{
    rateTrafo_.Set(trafo, adopt);
}

// ---- one set of passes -----------------------------------------------------------------------

void HLColorLutTrafo::Train(const HLMatrix& in, const HLMatrix& wanted, int32_t flags)
{
    if (in.GetWidth() <= 0)
        return;
    trainingFlags_ = flags;
    if (flags & (kClampToData | kClampWithMargin)) {
        const HLColorType type = wanted.GetColorType();
        // The limits that AddToNode keeps node values within: either the encoded range of the
        // colour type or, per channel, the smallest and largest wanted value.
        if (flags & kClampToTypeRange) {
            lowLimit_ = HLMinColorOfTypeEncoded(type, 0);
            highLimit_ = HLMaxColorOfTypeEncoded(type, 0);
        } else {
            const int32_t h = wanted.GetHeight(), w = wanted.GetWidth();
            lowLimit_ = HLVector(h, type);
            highLimit_ = HLVector(h, type);
            for (int32_t r = 0; r < h; ++r) {
                const double* row = wanted.GetUncheckedPtr(r, 0);
                // The test for an empty row is needed because min_element and max_element then
                // return the end pointer, which must not be read.
                lowLimit_[r] = w > 0 ? *std::min_element(row, row + w) : 0;
                highLimit_[r] = w > 0 ? *std::max_element(row, row + w) : 0;
            }
        }
        if (flags & kClampWithMargin) {
            const double margin = (flags & kClampToData) ? 0.025 : 0.05;
            // The span is taken before either limit moves, so both widen by the same amount:
            // 0..100 becomes -2.5..102.5 with the margin 0.025 and -5..105 with 0.05.
            const HLVector span = highLimit_ - lowLimit_;
            lowLimit_ -= span * margin;
            highLimit_ += span * margin;
        }
    } else {
        // Emptied so that limits from an earlier clamped training do not linger.
        lowLimit_ = HLVector();
        highLimit_ = HLVector();
    }
    flags |= HLColorLutTrafoLocal::kCollect;
    if (inputMask_ || outputMask_ || nodeMask_) {
        HLLutTrafo::Train(in, wanted, flags);
        return;
    }
    HLColorLutTrafoLocal::MaskReset reset(*this);
    // The samples' classes, for every pass of the schedule.
    const std::vector<int32_t> classes = HLGetColumnPatchClasses(in, HLColorLutTrafoLocal::kClassTolerance);
    if (HLIsDeviceColorType(in.GetColorType())) {
        // Corners first, then everything with the corners held, then edges and greys.
        MaskedPass(in, wanted, flags, kPatchVertice, 0, 0, classes);
        // An input mask of 0 lets all samples adapt the grid, while the node mask keeps the
        // corners as the first pass left them.
        MaskedPass(in, wanted, flags, 0, 0, kPatchVertice, classes);
        MaskedPass(in, wanted, flags, kPatchEdge | kPatchGray, 0, kPatchVertice, classes);
    } else if (std::count_if(classes.begin(), classes.end(), [](int32_t c) { return (c & kPatchGray) != 0; }) <=
               HLColorLutTrafoLocal::kNeutralLimit) {
        // With few greys the border is trained from its own samples first and then held while all
        // samples shape the inside.
        MaskedPass(in, wanted, flags, kPatchBorder, 0, 0, classes);
        MaskedPass(in, wanted, flags, 0, 0, kPatchBorder, classes);
    } else {
        // With enough greys the neutral nodes get their own pass between the two; the last pass
        // holds them together with the border, so coloured samples cannot tint them.
        MaskedPass(in, wanted, flags, kPatchBorder, 0, 0, classes);
        MaskedPass(in, wanted, flags, kPatchGray, 0, kPatchBorder, classes);
        MaskedPass(in, wanted, flags, 0, 0, kPatchBorder | kPatchGray, classes);
    }
}

void HLColorLutTrafo::MaskedPass(const HLMatrix& in, const HLMatrix& wanted, int32_t flags, int32_t inputMask,
                                 int32_t outputMask, int32_t nodeMask, const std::vector<int32_t>& classes)
{
    SetClassMasks(inputMask, outputMask, nodeMask);
    // Preselection works only from the input classes. With an output mask a sample may also
    // qualify by its wanted colour, which the classes do not tell, so all samples go in and
    // AdaptSample sorts them out.
    if (!inputMask || outputMask || static_cast<int32_t>(classes.size()) != in.GetWidth()) {
        HLLutTrafo::Train(in, wanted, flags);
        return;
    }
    HLArray<int32_t> kept;
    for (int32_t i = 0; i < in.GetWidth(); ++i)
        if (classes[static_cast<size_t>(i)] & inputMask)
            kept.Add(i);
    // Nothing would be dropped, so the copies of both matrices are spared.
    if (kept.GetCount() == in.GetWidth()) {
        HLLutTrafo::Train(in, wanted, flags);
        return;
    }
    if (kept.GetCount() == 0) {
        // What a pass in which every sample is passed over does.
        trainingFlags_ = flags;
        if (flags & kTrainCollect) {
            // Cleared before applying, so that sums left by an earlier pass cannot move the nodes
            // a second time.
            ClearCollections();
            ApplyTraining();
            ClearCollections();
        }
        return;
    }
    // The kept samples in their order: each adapts the grid as it did among the others.
    HLLutTrafo::Train(SelectColumns(in, kept), SelectColumns(wanted, kept), flags);
}

HLVector HLColorLutTrafo::Error(const HLVector& current, const HLVector& wanted)
{
    // With a margin, node values may lie beyond the type's range. Both colours are then limited
    // before they are compared: where HLLimitColor limits to 100, a current 103 and a wanted 101
    // count as equal and cause no correction.
    if (!(trainingFlags_ & kClampWithMargin))
        return wanted - current;
    HLVector c = current, w = wanted;
    HLLimitColor(c, 0);
    HLLimitColor(w, 0);
    return w - c;
}

void HLColorLutTrafo::AdaptSample(const HLVector& in, const HLVector& wanted)
{
    if (inputMask_ || outputMask_) {
        const bool byInput =
            inputMask_ && (HLGetPatchClasses(in, HLColorLutTrafoLocal::kClassTolerance) & inputMask_);
        const bool byOutput =
            outputMask_ && (HLGetPatchClasses(wanted, HLColorLutTrafoLocal::kClassTolerance) & outputMask_);
        if (!byInput && !byOutput)
            return;
    }
    // The inherited adaptation on stack arrays, so a training pass costs no heap request per
    // sample; grids of more inputs than the fast lookup takes use the inherited one.
    double w[HLColorLutTrafoLocal::kMaxCorners];
    double a[HLColorLutTrafoLocal::kMaxCorners];
    int32_t offsets[HLColorLutTrafoLocal::kMaxCorners];
    int32_t cell = 0, corners = 0;
    int64_t nodes = 0;
    if (!LocateFast(in, cell, w, offsets, corners, nodes)) {
        HLTrafoLutTrafo::AdaptSample(in, wanted);
        return;
    }
    double sum = 0, squares = 0, largest = w[0];
    for (int32_t k = 0; k < corners; ++k) {
        sum += w[k];
        squares += w[k] * w[k];
        largest = std::max(largest, w[k]);
    }
    // Written as a negation so that a NaN sum also ends here.
    if (!(sum > 0))
        return;
    HLVector node, current;
    // Corner 0 is read even with weight 0, because the interpolated colour takes its size and type
    // from it; the other corners are skipped when they add nothing.
    for (int32_t k = 0; k < corners; ++k) {
        if (k != 0 && w[k] == 0)
            continue;
        GetNodeByIndex(node, cell + offsets[k]);
        if (k == 0) {
            current = HLVector(node.GetDim(), node.GetColorType());
            current.Detach();
        }
        const int32_t d = std::min(node.GetDim(), current.GetDim());
        double* c = current.GetData();
        const double* v = node.GetData();
        for (int32_t i = 0; i < d; ++i)
            c[i] += w[k] * v[i];
    }
    const HLVector error = Error(current, wanted);
    // Dividing by the sum of squares makes the full correction close the error exactly. Weights
    // 0.75 and 0.25 give squares 0.625 and shares 1.2 and 0.4, and 0.75 * 1.2 + 0.25 * 0.4 = 1.
    // Dividing by the largest weight gives shares 1 and 0.333, which close 0.833 of it but move no
    // node by more than the error. kTrainClamp cuts the 1.2 to 1.
    const double h = (trainingFlags_ & kTrainNormaliseByMax) ? largest : squares;
    for (int32_t k = 0; k < corners; ++k) {
        a[k] = h > 0 ? w[k] * (sum / h) : w[k];
        if (trainingFlags_ & kTrainClamp)
            a[k] = std::clamp(a[k], 0.0, 1.0);
    }
    // The rate scales the weight with which a correction counts, not the correction itself.
    const double rate = GetAdaptRate(in, current, wanted);
    for (int32_t k = 0; k < corners; ++k)
        if (a[k] != 0)
            AddToNode(k, w[k] * rate, a[k] * error, cell);
}

void HLColorLutTrafo::AddToNode(int32_t corner, double rate, const HLVector& delta, int32_t cell)
{
    // Held nodes are recognised by the class of their position in the grid, not by their value.
    if (nodeMask_) {
        HLVector position;
        GetNodePosition(position, corner, cell);
        if (HLGetPatchClasses(position, HLColorLutTrafoLocal::kClassTolerance) & nodeMask_)
            return;
    }
    if (!(trainingFlags_ & (kClampToData | kClampWithMargin)) || lowLimit_.GetDim() == 0 ||
        highLimit_.GetDim() == 0) {
        HLTrafoLutTrafo::AddToNode(corner, rate, delta, cell);
        return;
    }
    // The resulting node value is limited and the change derived from it: a node at 98 with a
    // change of 5 and a limit of 100 passes on 2. A node already outside is drawn back to the
    // limit.
    HLVector value;
    GetNode(value, corner, cell);
    HLVector moved = value + delta;
    moved.LimitToVectors(lowLimit_, highLimit_);
    HLTrafoLutTrafo::AddToNode(corner, rate, moved - value, cell);
}

bool HLColorLutTrafo::StoresConcurrently()
{
    // The exact type is compared, so a derived class gets false unless it answers for its own
    // overrides.
    return typeid(*this) == typeid(HLColorLutTrafo);
}

bool HLColorLutTrafo::AdaptsConcurrently()
{
    // A rate transform is one shared object that GetAdaptRate calls for the samples, so with it
    // the adaptation does not run in parallel.
    return !rateTrafo_.GetPtr() && HLTrafoLutTrafo::AdaptsConcurrently();
}

double HLColorLutTrafo::GetAdaptRate(const HLVector& in, const HLVector& current, const HLVector& wanted)
{
    HLTrafo* rate = rateTrafo_.GetPtr();
    if (!rate)
        return 1.0;
    // The rate is the colour difference seen through the rate transform per unit of plain
    // distance: a distance of 10 that shows as a difference of 5 counts with 0.5. Equal colours,
    // or a NaN distance, give 1 instead of a division by 0.
    const double e = current.Distance(wanted);
    if (!(e > 0))
        return 1.0;
    const HLColorDifference difference(kDeltaAuto);
    return difference.Distance(rate->DoTrafo(current), rate->DoTrafo(wanted)) / e;
}

// ---- cycles, fitting and growth --------------------------------------------------------------

HLObjectPtr<HLColorLutTrafo> HLColorLutTrafo::MakeScratch(HLColorType type, int32_t line) const
{
    HLHyperSquareWeights* weights = GetWeights();
    if (!weights)
        HLRaise(PtrInvalid, nullptr, kSource, line);
    HLObjectPtr<HLColorLutTrafo> scratch(new HLColorLutTrafo(type), true);
    HLHyperSquareWeights* scratchWeights = scratch->GetWeights();
    if (!scratchWeights)
        HLRaise(PtrInvalid, nullptr, kSource, line);
    // The constructor picks the weight mode from the colour type alone; the copy must interpolate
    // like this grid, whose mode may have been changed since.
    scratchWeights->SetWeightMode(weights->GetWeightMode());
    return scratch;
}

double HLColorLutTrafo::RMSError(const HLMatrix& in, const HLMatrix& wanted)
{
    return ColumnDistanceRMS(wanted, HLParallelTrafoMatrix(this, in, nullptr));
}

void HLColorLutTrafo::TrainPasses(const HLMatrix& in, const HLMatrix& wanted, int32_t passes, double factor,
                                  int32_t flags, HLProgress* progress)
{
    if (in.GetWidth() <= 0)
        return;
    const HLColorLutTrafoSchedule schedule(*this);
    HLObjectPtr<HLColorLutTrafo> scratch = MakeScratch(in.GetColorType(), 960);
    // The error is measured over all samples before and after each pass, whatever classes the pass
    // trained.
    double before = RMSError(in, wanted);
    for (int32_t i = 0; i < passes; ++i) {
        if (progress)
            progress->SetProgress((i + 1.0) / (passes + 1.0));
        // The roll-back copy holds this grid's nodes exactly.
        scratch->HLTrafoLutTrafo::operator=(*this);
        Train(in, wanted, flags);
        const double after = RMSError(in, wanted);
        // A factor of 1.0 undoes a pass only when the error grew; 1.1 asks for a real gain. From
        // an error of 10, 9.2 gives 10.12 and is undone, while 9.0 gives 9.9 and is kept. The
        // first undone pass ends the loop, as another would start from the same nodes.
        if (factor * after > before) {
            // Only the inherited part is assigned, so members that this class adds itself keep
            // their values.
            HLTrafoLutTrafo::operator=(*scratch);
            break;
        }
        before = after;
    }
    if (progress)
        progress->SetProgress(1.0);
}

void HLColorLutTrafo::FitFromSamples(const HLMatrix& in, const HLMatrix& wanted, int32_t gridPoints)
{
    // Three points put a node in the middle of each axis, which two cannot.
    if (gridPoints < 2)
        gridPoints = HLIsCIEColorType(in.GetColorType()) ? 3 : 2;
    const HLColorLutTrafoSchedule schedule(*this);
    HLObjectPtr<HLInterpolationPointSet> points(
        new HLInterpolationPointSet(new HLGeneralInterpolation(0.1, 100), new HLAutoFindPoints(0.1), true), true);
    // The samples must be in place before SetTrafo evaluates the interpolation to fill the nodes.
    points->SetSamples(in, wanted);
    SetTrafo(points.GetPtr(), HLColorLutTrafoLocal::SameSizes(in.GetHeight(), gridPoints), kFilled);
    TrainPasses(in, wanted, 1, 1.0, kDefaultFlags, nullptr);
}

int32_t HLColorLutTrafo::NextGridSize(int32_t n, int32_t target, bool cie)
{
    int32_t next = 0;
    if (cie) {
        // The n + 1 guarantees progress where the integer division gives n back, as 3 * 9 / 8
        // does. CIE sizes are rounded up to odd ones to keep a middle node: 3 goes to 5, 9 to 11,
        // 17 to 19. Other types go from 2 to 3 and from 8 to 10. The cap at the target comes last
        // and may leave an even size.
        next = std::max(n * 9 / 8, n + 1);
        if (next % 2 == 0)
            ++next;
    } else {
        next = std::max(n * 5 / 4, n + 1);
    }
    return std::min(next, target);
}

void HLColorLutTrafo::Refine(const HLMatrix& in, const HLMatrix& wanted, int32_t quality, int32_t flags,
                             HLProgress* progress)
{
    const int32_t channels = in.GetHeight();
    const int32_t target = HLLinkGridPoints(channels, quality);
    int32_t n = GetGridSize(0);
    HLSubProgress sub(progress, 0, 1);
    const HLColorType type = in.GetColorType();
    const bool cie = HLIsCIEColorType(type);
    const HLColorLutTrafoSchedule schedule(*this);
    // The sums of the last size hold those of every size before it.
    int64_t targetNodes = 1;
    // Multiplication stops once the limit is passed, which keeps the product from overflowing with
    // many channels. Four channels of 33 points need 1185921 nodes and are reserved; five need
    // 39135393 and are not.
    for (int32_t i = 0; i < channels && targetNodes <= HLColorLutTrafoLocal::kReservedSumNodes; ++i)
        targetNodes *= target;
    if (n < target && targetNodes <= HLColorLutTrafoLocal::kReservedSumNodes)
        ReserveTrainingSums(static_cast<int32_t>(targetNodes), wanted.GetHeight());
    while (n < target) {
        const int32_t next = NextGridSize(n, target, cie);
        const HLArray<int32_t> sizes = HLColorLutTrafoLocal::SameSizes(channels, next);
        {
            // The grid cannot be resized while it is its own source, so a scratch grid samples it
            // at the new size and is copied back node by node. The block frees the scratch grid
            // before training starts.
            HLObjectPtr<HLColorLutTrafo> finer = MakeScratch(type, 1108);
            finer->SetTrafo(this, sizes, kFilled);
            SetTrafo(finer.GetPtr(), sizes, kFilled);
        }
        sub.NextRange(static_cast<double>(next) / target);
        // The first pass after a resize is kept unless it makes the error worse; the two that
        // follow must each earn their place with a clear gain.
        TrainPasses(in, wanted, 1, 1.0, flags, nullptr);
        TrainPasses(in, wanted, 2, 1.1, flags, &sub);
        n = next;
    }
    if (progress)
        progress->SetProgress(1.0);
}

HLColorLutTrafo* HLMakeColorLutTrafo(const HLMatrix& in, const HLMatrix& wanted, int32_t gridPoints, int32_t quality,
                                     int32_t flags, HLProgress* progress)
{
    // A high quality starts from 3 points for device colours too, where FitFromSamples would
    // choose 2.
    if (gridPoints < 2 && quality > 3)
        gridPoints = 3;
    HLObjectPtr<HLColorLutTrafo> grid(new HLColorLutTrafo(in.GetColorType()), true);
    grid->FitFromSamples(in, wanted, gridPoints);
    grid->Refine(in, wanted, quality, flags, progress);
    HLColorLutTrafo* result = grid.GetPtr();
    // The local pointer drops its reference on return, so this one keeps the grid alive and passes
    // to the caller, who must release it.
    result->AddRef();
    return result;
}
