/*
 * Rewrites the lookup tables stored in an ICC profile by pushing their curves or grid nodes
 * through a transform. A filter object holds a profile and a transform. It finds a tag by
 * signature, works out which colour space faces which side, then resamples one side's curves or
 * walks the grid, with FilterChannel and FilterNode as the points where a value changes. The free
 * functions below set up such filters for ink limiting, black lightness and channel order, while
 * smoothing and re-gridding work on the profile's own transforms. Profile and transform have to be
 * set before a filter method runs, and the changes land in the caller's profile.
 */
#include "HLColor/ICC/HLICCProfileFilters.h"

#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLLutSmoothing.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"
#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"

namespace HLICCProfileFiltersLocal {

constexpr const char* kSource = HLFilterICCProfile::kSource;
constexpr uint32_t kFilterProgressInterval = 200;
constexpr int32_t kFilterMinCurvePoints = 256;

// Decides the direction of a table for the callers below: these three signatures run from the data
// colour space to the PCS. Any other signature is treated as running the opposite way.
bool IsA2BSignature(uint32_t signature)
{
    return signature == HLICCSig("A2B0") || signature == HLICCSig("A2B1") || signature == HLICCSig("A2B2");
}

// A side of a 16-bit table with fewer entries than the filtered curves is rebuilt with their
// count; matrix, grid and the other side keep their words.
void FilterWidenSide(HLICCLutTag* tag, bool inputSide, int32_t entries)
{
    // Other table types return untouched, so their curves are later written at the entry count
    // they already have.
    if (tag->GetType() != HLICCSig("mft2"))
        return;
    const int32_t inputEntries = tag->GetInputEntries();
    const int32_t outputEntries = tag->GetOutputEntries();
    if ((inputSide ? inputEntries : outputEntries) >= entries)
        return;
    const int32_t inputs = tag->GetInputChannels();
    const int32_t outputs = tag->GetOutputChannels();
    const int32_t grid = tag->GetGridPoints();
    const int32_t nodes = static_cast<int32_t>(tag->GetGridNodeCount());
    const HLMatrix matrix = tag->GetMatrix();
    // Grid and opposite side are copied out as raw 16-bit words before Allocate reshapes the tag.
    // Raw words come back bit for bit, with no rounding through floating point.
    std::vector<uint16_t> gridWords(static_cast<size_t>(nodes) * outputs);
    for (int32_t k = 0; k < nodes; ++k)
        tag->RawGridNode16(k, gridWords.data() + static_cast<size_t>(k) * outputs, false);
    const int32_t otherCount = inputSide ? outputEntries : inputEntries;
    const int32_t otherChannels = inputSide ? outputs : inputs;
    std::vector<uint16_t> otherWords(static_cast<size_t>(otherCount) * otherChannels);
    // One lambda serves both directions: write false fills otherWords from the tag, write true
    // puts them back after Allocate. If the input side is widened, the words are those of the
    // output table, and the other way round.
    auto copyOtherSide = [&](bool write) {
        for (int32_t j = 0; j < otherCount; ++j) {
            uint16_t* words = otherWords.data() + static_cast<size_t>(j) * otherChannels;
            if (inputSide)
                tag->RawOutputEntry16(j, words, write);
            else
                tag->RawInputEntry16(j, words, write);
        }
    };
    copyOtherSide(false);
    // Just the chosen side gets the new count. Its entries are not filled here: FilterTagCurves
    // writes them straight afterwards, so a caller that widens a side must also set its tables.
    tag->Allocate(inputs, outputs, inputSide ? entries : inputEntries, inputSide ? outputEntries : entries, grid);
    tag->SetMatrix(matrix);
    for (int32_t k = 0; k < nodes; ++k)
        tag->RawGridNode16(k, gridWords.data() + static_cast<size_t>(k) * outputs, true);
    copyOtherSide(true);
}

// The curves of one side, or identity curves of the channel count when the tag has none.
HLObjectPtr<HLVectorLinearization> FilterSideCurves(HLICCLutTag* tag, bool inputSide, uint32_t type, int32_t channels)
{
    HLVectorLinearization* curves = inputSide ? static_cast<HLVectorLinearization*>(tag->CreateInputTrafo(type))
                                              : static_cast<HLVectorLinearization*>(tag->CreateOutputTrafo(type));
    if (curves)
        return HLObjectPtr<HLVectorLinearization>(curves, true);
    HLObjectPtr<HLVectorLinearization> identity(new HLVectorLinearization(), true);
    identity->SetChannelCount(channels);
    return identity;
}

}  // namespace HLICCProfileFiltersLocal

HLFilterICCProfile::~HLFilterICCProfile() = default;

void HLFilterICCProfile::SetProfile(HLICCProfile* profile, bool adopt)
{
    profile_.Set(profile, adopt);
}

void HLFilterICCProfile::SetTrafo(HLTrafo* trafo, bool adopt)
{
    trafo_.Set(trafo, adopt);
}

// A null return leaves inputType and outputType as the caller set them, so they may be used only
// after a tag was found. The tag is borrowed from the profile, not handed over.
HLICCLutTag* HLFilterICCProfile::FindLutTag(uint32_t signature, uint32_t& inputType, uint32_t& outputType) const
{
    if (!profile_.GetPtr())
        return nullptr;
    HLICCTag* tag = profile_->FindTag(signature, true);
    if (!tag || !tag->DynamicCast("HLICCLutTag"))
        return nullptr;
    const bool a2b = HLICCProfileFiltersLocal::IsA2BSignature(signature);
    inputType = a2b ? profile_->GetColorSpace() : profile_->GetPCS();
    outputType = a2b ? profile_->GetPCS() : profile_->GetColorSpace();
    return static_cast<HLICCLutTag*>(tag->DynamicCast("HLICCLutTag"));
}

// Samples the existing curves combined with FilterChannel, then replaces that side's tables with
// the result. Without a transform the curves are still resampled and written back.
void HLFilterICCProfile::FilterTagCurves(uint32_t signature, bool inputSide)
{
    using namespace HLICCProfileFiltersLocal;
    uint32_t inputType = 0, outputType = 0;
    HLICCLutTag* tag = FindLutTag(signature, inputType, outputType);
    if (!tag)
        return;
    const uint32_t type = inputSide ? inputType : outputType;
    const int32_t channels = inputSide ? tag->GetInputChannels() : tag->GetOutputChannels();
    HLObjectPtr<HLVectorLinearization> curves = FilterSideCurves(tag, inputSide, type, channels);
    // Curve 0 sets the sample count for the whole side. Raising small counts to 256 also keeps the
    // divisor n - 1 below away from zero.
    int32_t n = curves->GetChannelCount() > 0 ? curves->GetCurve(0).GetForm() : 0;
    if (n < kFilterMinCurvePoints)
        n = kFilterMinCurvePoints;
    // Sampling yields one value per channel at a time, while SetValues wants a whole curve, so
    // results are gathered with a row per channel and a column per sample.
    HLMatrix rows(channels, n);
    const HLColorType norm = HLNormColorType(channels);
    for (int32_t i = 0; i < n; ++i) {
        HLVector x(channels, norm);
        // The same position goes to all channels at once. With n = 256, i = 0 gives 0, i = 51
        // gives 0.2 and i = 255 gives exactly 1, so both ends of the curve are sampled.
        x.Fill(static_cast<double>(i) / (n - 1));
        HLVector result;
        // The filter belongs on the outer side of the curve, where values are real colours. On
        // input the new curve is old(f(x)), on output it is f(old(x)). FilterChannel expects
        // colour units, hence the conversion from normalised values and back around it.
        if (inputSide)
            result = curves->DoTrafo(HLColorToNorm(FilterChannel(HLNormToColor(x, type))));
        else
            result = HLColorToNorm(FilterChannel(HLNormToColor(curves->DoTrafo(x), type)));
        for (int32_t c = 0; c < channels; ++c)
            rows.GetRef(c, i) = result.At(c);
    }
    HLObjectPtr<HLVectorLinearization> filtered(new HLVectorLinearization(), true);
    filtered->SetChannelCount(channels);
    for (int32_t c = 0; c < channels; ++c)
        filtered->GetCurve(c).SetValues(rows.GetRow(c));
    // Widening reallocates the tag, so it has to follow the reading of the old curves and precede
    // the writing of the new ones.
    FilterWidenSide(tag, inputSide, n);
    if (inputSide)
        tag->SetInputTables(filtered.GetPtr(), inputType, outputType);
    else
        tag->SetOutputTables(filtered.GetPtr(), inputType, outputType);
}

// Runs the transform once per channel and takes back just that channel's result, so that influence
// between channels is dropped, as a one-dimensional curve cannot express it. For (50, 20, -10) the
// transform sees (50, 0, 0), (0, 20, 0) and (0, 0, -10). It must return at least as many channels
// as it is given.
HLVector HLFilterICCProfile::FilterChannel(const HLVector& value)
{
    if (!trafo_.GetPtr())
        return value;
    HLVector out = value;
    HLVector single(value.GetDim(), value.GetColorType());
    for (int32_t c = 0; c < value.GetDim(); ++c) {
        single.Fill(0);
        single[c] = value.At(c);
        out[c] = trafo_->DoTrafo(single).At(c);
    }
    return out;
}

HLVector HLFilterICCProfile::NodeInput(const HLVector& coordinates, HLVectorLinearization& inputCurves)
{
    return inputCurves.DoTrafo(coordinates);
}

// The empty vector is a signal to FilterTagGrid to skip the node, not a colour.
HLVector HLFilterICCProfile::FilterNode(const HLVector&, const HLVector& value)
{
    return trafo_.GetPtr() ? trafo_->DoTrafo(value) : HLVector();
}

// Visits the nodes one by one, reading and storing each through the same grid transform, so a
// node's new value depends on that node alone unless FilterNode looks elsewhere. A missing tag
// ends the call without any progress report.
void HLFilterICCProfile::FilterTagGrid(uint32_t signature, bool throughCurves, HLProgress* progress)
{
    using namespace HLICCProfileFiltersLocal;
    uint32_t inputType = 0, outputType = 0;
    HLICCLutTag* tag = FindLutTag(signature, inputType, outputType);
    if (!tag)
        return;
    const int32_t n = tag->GetInputChannels();
    const int32_t g = tag->GetGridPoints();
    HLObjectPtr<HLICCLutLutTrafo> grid(tag->CreateLutTrafo(HLICCLutWeightMode::kMultilinear), true);
    HLObjectPtr<HLVectorLinearization> inCurves, outCurves;
    if (throughCurves) {
        inCurves = FilterSideCurves(tag, true, inputType, n);
        outCurves = FilterSideCurves(tag, false, outputType, tag->GetOutputChannels());
    }
    const int32_t nodes = grid->GetNodeCount();
    // The clock starts before the first node, so a walk shorter than the interval reports just the
    // final 1.0.
    uint32_t last = HLClock();
    HLVector y;
    for (int32_t s = 0; s < nodes; ++s) {
        if (progress && HLElapsedTicks(last) > kFilterProgressInterval) {
            progress->SetProgress(static_cast<double>(s) / nodes);
            last = HLClock();
        }
        HLVector x = GridIndexToVector(s, n, g);
        grid->GetNodeByIndex(y, s);
        if (throughCurves) {
            x = NodeInput(x, *inCurves);
            y = outCurves->DoTrafo(y);
        }
        const HLVector z = FilterNode(HLNormToColor(x, inputType), HLNormToColor(y, outputType));
        if (z.GetDim() == 0)
            continue;
        HLVector stored = HLColorToNorm(z);
        // The output curves stay in the tag and will be applied again on reading, so they are
        // undone before storing. With a curve that squares, a stored 0.7 is seen as 0.49; if the
        // filter turns that into 0.36, the node must hold 0.6.
        if (throughCurves)
            stored = outCurves->ApplyInverseCurves(stored);
        grid->SetNodeByIndex(s, stored);
    }
    if (progress)
        progress->SetProgress(1.0);
}

HLVector HLLUTTACFilterICCProfile::FilterNode(const HLVector&, const HLVector& value)
{
    return trafo_.GetPtr() ? trafo_->DoTrafo(value) : value;
}

// Ignores the old node value and evaluates the transform at the node's position, so the transform
// has to contain the old table itself, as the chain in HLApplyInputChannelOrder does.
HLVector HLLUTInputChannelOrderFilterICCProfile::FilterNode(const HLVector& coordinates, const HLVector& value)
{
    return trafo_.GetPtr() ? trafo_->DoTrafo(coordinates) : value;
}

// Works in Lab whatever the input type and converts back at the end. With amount 1, L* 10 has the
// factor 1 + 10000 / 20000 and becomes 15, while L* 50 moves only to about 50.08. L* 0 stays 0,
// because the lift is a factor.
HLVector HLBPCLCorrection::DoTrafo(const HLVector& in)
{
    HLVector lab = HLColorConvert(HLColorTypes::kLab, in);
    const double l = lab.At(0);
    const double l2 = l * l;
    lab[0] = l * (1 + amount_ * 10000 / (l2 * l2 + 10000));
    return HLColorConvert(in.GetColorType(), lab);
}

// The walk goes through the curves because the limit applies to the ink that comes out of the
// table, not to the raw grid values. The filter adopts the new limit transform but merely borrows
// the profile.
void HLApplyTACToProfileTag(HLICCProfile* profile, uint32_t signature, double total)
{
    if (!profile || !profile->FindTag(signature, true))
        return;
    HLLUTTACFilterICCProfile filter;
    filter.SetProfile(profile, false);
    filter.SetTrafo(new HLInkLimitTrafo(total), true);
    filter.FilterTagGrid(signature, true, nullptr);
}

void HLApplyBPCLCorrection(HLICCProfile* profile, int32_t intent)
{
    using namespace HLICCProfileFiltersLocal;
    if (!profile || (intent != 0 && intent != 2))
        return;
    const uint32_t signature = intent == 0 ? HLICCSig("A2B0") : HLICCSig("A2B2");
    HLICCTag* current = profile->FindTag(signature, true);
    if (!current)
        return;
    // The untouched copy is the source for undoing each trial, so it has to exist before the first
    // rewrite.
    HLObjectPtr<HLICCTag> kept(current->Clone(), true);
    if (!kept.GetPtr())
        HLRaise(MemFullErr, nullptr, kSource, 380);
    // Every trial rewrites the tag object in place and is undone into the same object, so that a
    // target no amount reaches (or an error) leaves the profile as it was, tag order included.
    struct Undo
    {
        HLICCTag* tag;
        HLICCTag* kept;
        bool armed = false;
        void Run()
        {
            // The bytes are fetched and set in one byte order, the copy's own, so they are not
            // swapped on the way. Clearing armed afterwards stops the destructor from restoring a
            // second time.
            uint32_t length = 0;
            const int32_t order = kept->GetByteOrder();
            const uint8_t* data = kept->GetData(&length, order);
            tag->SetType(kept->GetType());
            tag->SetData(data, data ? length : 0, order);
            tag->SetSize(kept->GetSize());
            armed = false;
        }
        // Covers the way out through an exception in the middle of a trial.
        ~Undo()
        {
            if (armed)
                Run();
        }
    } undo{current, kept.GetPtr()};
    const HLVector target = profile->GetDeviceBlack(0, nullptr);
    // The sense of the darkness test below depends on this: less RGB is darker, while more ink is
    // darker.
    const bool rgb = target.GetColorType() == HLColorTypes::kRGB;
    HLFilterICCProfile filter;
    filter.SetProfile(profile, false);
    HLObjectPtr<HLBPCLCorrection> correction(new HLBPCLCorrection(), true);
    filter.SetTrafo(correction.GetPtr(), false);
    // Round 0 tests the tag as it stands and ends at once if its black already reaches the target.
    // Rounds 1 to 99 try amounts from 1/99 up to 1, so the smallest sufficient amount wins.
    for (int32_t i = 0; i < 100; ++i) {
        if (i > 0) {
            correction->SetAmount(i / 99.0);
            // Armed before the rewrite, so that an error halfway through it is undone too.
            undo.armed = true;
            filter.FilterTagCurves(signature, true);
        }
        // The black is read back through the table the trial rewrote: the colorimetric table,
        // which the usual detection reads through, does not change.
        HLVector black, device;
        profile->DetectDestinationBlackPointThrough(black, intent, intent, &device, false);
        // An exact match counts, as does a black at least as dark by channel sum. For an RGB
        // target summing to 30, a device sum of 30 or less passes; for an ink target summing to
        // 300, a device sum of 300 or more does. Differing channel counts do not match.
        const bool reached = device.GetDim() == target.GetDim() &&
                             (device.SquareDistance(target) <= 0 ||
                              (rgb ? target.Sum() >= device.Sum() : target.Sum() <= device.Sum()));
        if (reached) {
            // Disarming keeps the successful trial in the profile; otherwise the destructor would
            // take it back on return.
            undo.armed = false;
            return;
        }
        // Each amount starts from the original curves; without this the lifts would pile up from
        // round to round.
        if (undo.armed)
            undo.Run();
    }
}

void HLApplyInputChannelOrder(HLICCProfile* profile, HLChannelOrderTrafo* order)
{
    if (!profile || !order)
        return;
    for (uint32_t signature : {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2")}) {
        HLICCTag* tag = profile->FindTag(signature, true);
        if (!tag || !tag->DynamicCast("HLICCLutTag"))
            continue;
        // The nodes are read from a copy, so that rewriting them does not disturb the evaluation.
        HLObjectPtr<HLICCTag> copy(tag->Clone(), true);
        // The pointer is borrowed from copy, which is declared before the chain and so outlives
        // it.
        HLICCLutTag* lut = static_cast<HLICCLutTag*>(copy->DynamicCast("HLICCLutTag"));
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        const HLColorType type = profile->GetColorSpace();
        // FilterNode receives coordinates in the data colour space, so they are first brought to
        // the normalised type. Then the channels are reordered and the old grid is looked up at
        // that place: new(x) = old(order(x)).
        chain->Append(new HLDefaultColorTrafo(type, HLNormColorTypeOf(type)), true);
        // Not adopted: the object belongs to the caller and is needed again for the next signature
        // and for the B2A tables.
        chain->Append(order, false);
        chain->Append(lut->CreateLutTrafo(HLICCLutWeightMode::kMultilinear), true);
        HLLUTInputChannelOrderFilterICCProfile filter;
        filter.SetProfile(profile, false);
        filter.SetTrafo(chain.GetPtr(), false);
        filter.FilterTagGrid(signature, false, nullptr);
    }
    // The caller's object ends as it came, also when a B2A step raises.
    struct OrderRestore
    {
        HLChannelOrderTrafo* order;
        ~OrderRestore() { order->Invert(); }
    };
    // The B2A tables need the inverse order to stay consistent with the A2B ones. If the order
    // turns (a, b, c) into (b, c, a), an old B2A result (p, q, r) must become (r, p, q), which the
    // order turns back into (p, q, r).
    order->Invert();
    // Created after the inversion, so that its destructor's second Invert brings the order back.
    const OrderRestore restore{order};
    HLFilterICCProfile filter;
    filter.SetProfile(profile, false);
    filter.SetTrafo(order, false);
    // A profile may lack some of these tables; FilterTagGrid passes over a missing one silently.
    for (uint32_t signature : {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")})
        filter.FilterTagGrid(signature, false, nullptr);
}

void HLSmoothProfileTag(HLICCProfile* profile, uint32_t signature)
{
    if (!profile || !profile->FindTag(signature, true))
        return;
    // The type of the input side counts, since the smoothing neighbourhood lies among the grid's
    // input coordinates.
    const HLColorType type =
        HLICCProfileFiltersLocal::IsA2BSignature(signature) ? profile->GetColorSpace() : profile->GetPCS();
    using namespace HLColorTypes;
    // The tests run in order, with the channel count last: Lab gives 3, RGB 2, CMYK 4, and a type
    // such as gray falls through to 0.
    const int32_t mode = type == kLab || type == kLcs || type == kLuv ? 3
                         : type == kRGB                              ? 2
                         : HLColorTypeChannels(type) > 3            ? 4
                                                                     : 0;
    HLObjectPtr<HLTrafo> trafo(profile->CreateLutTrafo(signature), true);
    HLSmoothTrafoLuts(trafo.GetPtr(), mode, 1.0);
}

void HLResampleLUTTagGrid(HLICCProfile* profile, uint32_t signature, int32_t gridPoints, HLProgress* progress)
{
    using namespace HLICCProfileFiltersLocal;
    if (!profile)
        HLRaise(ArgErr, nullptr, kSource, 400);
    HLICCTag* tag = profile->FindTag(signature, true);
    if (!tag || !tag->DynamicCast("HLICCLutTag") || tag->GetType() != HLICCSig("mft2"))
        HLRaise(UndefProc, nullptr, kSource, 403);
    HLICCLutTag* old = static_cast<HLICCLutTag*>(tag->DynamicCast("HLICCLutTag"));
    // An equal grid size leaves the tag wholly as it is, so its curves are not folded into the
    // grid in that case.
    if (old->GetGridPoints() == gridPoints)
        return;
    const bool a2b = IsA2BSignature(signature);
    const uint32_t inputType = a2b ? profile->GetColorSpace() : profile->GetPCS();
    const uint32_t outputType = a2b ? profile->GetPCS() : profile->GetColorSpace();
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    // The chain evaluates the old tag, curves included, and must be built while that tag is still
    // in the profile.
    chain->Append(profile->CreateLutTrafo(signature), true);
    HLNormalizeTrafoList(chain.GetPtr());
    // The new tag's two-entry input tables cannot hold the version-2 Lab encoding (L* 100 at
    // 65280 of 65535), so its grid coordinates are in that encoding: a node at L coordinate x
    // stands for L* = 100 x 65535 / 65280, which the old chain takes in the engine's scale.
    if (inputType == HLColorTypes::kLab && outputType != HLColorTypes::kLab)
        chain->Prepend(new HLFactorTrafo(HLVector(1, 0, 65535.0 / 65280.0)), true);
    HLObjectPtr<HLICCLutTag> fresh(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    // Two entries per table are enough for straight lines, since the old curves are already part
    // of the sampled values.
    fresh->Allocate(old->GetInputChannels(), old->GetOutputChannels(), 2, 2, gridPoints);
    fresh->FillDefault(inputType, outputType);
    fresh->SetCLUT(chain.GetPtr(), progress);
    // The old tag goes only once the new one is completely filled, so an error during sampling
    // leaves the profile with its former table. The pointers tag and old must not be used after
    // this.
    profile->RemoveTag(signature);
    profile->AddTag(fresh.GetPtr(), false);
}
