/*
 * Turns a chain of transforms into a sampled grid with curve tables at both ends, and converts
 * single colours and pixel runs through it. A build fixes the value ranges, sizes the grid, then
 * hands over up to three lists (input curves, grid part, output curves); the curve and node hooks
 * evaluate those lists to get table entries. Codes of 8 and 16 bits are tied to colour values by
 * separate range pairs, so each step decodes with one pair and encodes with another. The lists
 * live until the link is complete, and after that conversions need the tables alone. Reading a
 * stored link rebuilds the ranges from the colour types its vectors carry.
 */
#include "HLColor/HLLinkGenericTrafo.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLLinkFromTrafoList.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLTools/HLParallelLoop.h"
#include "HLIO/HLGlobalData.h"

namespace {

constexpr const char* kHLLinkGenericTrafoSource = HLLinkGenericTrafo::kSource;

// Zero stands for the global setting, so a caller cannot ask for literally no options while that
// setting is non-zero. Resolving twice, as BuildFromTrafo and then BuildFromTrafoLists do, leaves
// a non-zero value unchanged.
int32_t HLLinkGenericTrafoOptions(int32_t options)
{
    return options ? options : HLGetGlobalInt(HLString("LinkDefaultOptions"), 0, false);
}

// Both pointers or neither: a hook with one of them null is a caller's fault.
bool HLLinkGenericTrafoHookArgs(const void* in, const void* out, int32_t line)
{
    // Two nulls ask for nothing: the hook returns at once and no list is evaluated.
    if (!in && !out)
        return false;
    if (!in || !out)
        HLRaise(ArgErr, nullptr, kHLLinkGenericTrafoSource, line);
    return true;
}

// A list that holds nothing is no curve at all: its table would only cost precision.
HLTrafo* HLLinkGenericTrafoGiven(HLTrafo* list)
{
    if (!list)
        return nullptr;
    // Only the top level is counted, so a list whose sole member is an empty list still passes as
    // a curve. A transform that is not a list is taken as it is.
    if (auto* chain = static_cast<HLTrafoList*>(list->DynamicCast("HLTrafoList")))
        return chain->GetCount() ? list : nullptr;
    return list;
}

// A stored range that the text kept within its six decimals of the type's own.
bool HLLinkGenericTrafoSameRange(const HLVector& a, const HLVector& b)
{
    if (a.GetDim() != b.GetDim())
        return false;
    // The tolerance is absolute near zero and relative for large values: 0.00001 around 0, about
    // 0.001 around 100. Rounding to six decimals moves a value by at most 0.0000005, well inside
    // both.
    for (int32_t i = 0; i < a.GetDim(); ++i)
        if (std::fabs(a.At(i) - b.At(i)) > 1e-5 * (1 + std::fabs(b.At(i))))
            return false;
    return true;
}

// Codes over one range through a list, into codes over another.
template <typename In, typename Out>
void HLLinkGenericTrafoThrough(HLTrafo* list, int32_t n, HLColorType type, const In* in, const HLVector& lo,
                               const HLVector& hi, Out* out, const HLVector& outLo, const HLVector& outHi)
{
    HLVector v(n, type);
    // The width of the code type picks the conversion at compile time, so one body serves 8-bit
    // and 16-bit codes on either side.
    if constexpr (sizeof(In) == 1)
        v.FromBytes(in, lo, hi);
    else
        v.FromWords(in, lo, hi);
    // Set after the codes are read in, so that the list sees this type whatever the fill left on
    // the vector.
    v.SetColorType(type);
    const HLVector r = list->DoTrafo(v);
    if constexpr (sizeof(Out) == 1)
        r.ToBytes(out, outLo, outHi);
    else
        r.ToWords(out, outLo, outHi);
}

}  // namespace

HLLinkGenericTrafo::HLLinkGenericTrafo() : HLLutTrafo(2) {}

HLLinkGenericTrafo::~HLLinkGenericTrafo() = default;

// One range serves the plain values and both code widths. This suits links built in ranges of the
// caller's choice, where no colour type prescribes separate encodings.
void HLLinkGenericTrafo::SetRanges(const HLVector& srcMin, const HLVector& srcMax, const HLVector& dstMin,
                                   const HLVector& dstMax)
{
    SetInputRange(srcMin, srcMax);
    outMin_ = dstMin;
    outMax_ = dstMax;
    inMin16_ = inMin8_ = srcMin;
    inMax16_ = inMax8_ = srcMax;
    outMin16_ = outMin8_ = dstMin;
    outMax16_ = outMax8_ = dstMax;
}

// The last argument of the range calls picks the encoding: 0 the plain values, 1 the 8-bit codes,
// 2 the 16-bit codes. They are kept apart because a type's range may differ between encodings.
// GetSrcDim relies on the input range set here, so the builders call this before they size the
// grid.
void HLLinkGenericTrafo::SetColorTypes(HLColorType srcType, HLColorType dstType)
{
    SetInputRange(HLMinColorOfTypeEncoded(srcType, 0), HLMaxColorOfTypeEncoded(srcType, 0));
    outMin_ = HLMinColorOfTypeEncoded(dstType, 0);
    outMax_ = HLMaxColorOfTypeEncoded(dstType, 0);
    inMin16_ = HLMinColorOfTypeEncoded(srcType, 2);
    inMax16_ = HLMaxColorOfTypeEncoded(srcType, 2);
    outMin16_ = HLMinColorOfTypeEncoded(dstType, 2);
    outMax16_ = HLMaxColorOfTypeEncoded(dstType, 2);
    inMin8_ = HLMinColorOfTypeEncoded(srcType, 1);
    inMax8_ = HLMaxColorOfTypeEncoded(srcType, 1);
    outMin8_ = HLMinColorOfTypeEncoded(dstType, 1);
    outMax8_ = HLMaxColorOfTypeEncoded(dstType, 1);
}

namespace {

// The channel pointers of one pixel converted in place, n channels in and m out: what a 1 x 1
// image hands the pixel converter, without walking an image for it once per colour. line is the
// image conversion's own error for more channels than a pixel holds.
template <typename T>
struct OnePixelPointers
{
    // Input and output pointers run over the same buffer, so it must have room for the larger of n
    // and m, and the input codes are gone after the conversion.
    OnePixelPointers(T* pixel, int32_t n, int32_t m, int32_t line)
    {
        // Tested before the loops because the arrays below have a fixed length.
        if (n > HLTrafo::kMaxPixelChannels || m > HLTrafo::kMaxPixelChannels)
            HLRaise(BufferTooSmall, nullptr, HLTrafo::kSource, line);
        for (int32_t c = 0; c < n; ++c) {
            in[c] = pixel + c;
            inSteps[c] = n;
        }
        for (int32_t o = 0; o < m; ++o) {
            out[o] = pixel + o;
            outSteps[o] = m;
        }
    }
    const T* in[HLTrafo::kMaxPixelChannels];
    T* out[HLTrafo::kMaxPixelChannels];
    int32_t inSteps[HLTrafo::kMaxPixelChannels];
    int32_t outSteps[HLTrafo::kMaxPixelChannels];
};

}  // namespace

// A single colour takes the same integer path as image pixels, so both agree, and the result is
// quantised to the link's sample width. In 8-bit mode an input range of 0 to 100 is therefore
// resolved in steps of 100 / 255, about 0.39.
HLVector HLLinkGenericTrafo::DoTrafo(const HLVector& in)
{
    const int32_t n = GetInputChannels();
    const int32_t m = GetOutputChannels();
    // The channel count comes from the link's setup and the source dimension from its ranges; the
    // colour has to match both, since the ranges scale it and the channels index it.
    if (in.GetDim() != n || in.GetDim() != GetSrcDim())
        HLRaise(DimMismatch, nullptr, kSource, 1610);
    HLVector out(m, GetDstType(0));
    if (sampleMode_ == kSampleMode8 || sampleMode_ == kSampleMode8To16) {
        uint8_t bytes[kMaxOutputs];
        in.ToBytes(bytes, inMin8_, inMax8_);
        if (sampleMode_ == kSampleMode8) {
            OnePixelPointers<uint8_t> pixel(bytes, n, GetDstDim(0), 432);
            ConvertPixels8(1, pixel.in, pixel.out, pixel.inSteps, pixel.outSteps, nullptr);
            out.FromBytes(bytes, outMin8_, outMax8_);
        } else {
            // Samples of different widths cannot be converted in place, so this mode writes to a
            // buffer of its own.
            uint16_t words[kMaxOutputs];
            ConvertPixels8To16(1, bytes, words, 0, 0, nullptr);
            out.FromWords(words, outMin16_, outMax16_);
        }
    } else {
        // Any other sample mode is handled with 16-bit codes on both sides.
        uint16_t words[kMaxOutputs];
        in.ToWords(words, inMin16_, inMax16_);
        OnePixelPointers<uint16_t> pixel(words, n, GetDstDim(0), 512);
        ConvertPixels16(1, pixel.in, pixel.out, pixel.inSteps, pixel.outSteps, nullptr);
        out.FromWords(words, outMin16_, outMax16_);
    }
    out.SetColorType(GetDstType(0));
    return out;
}

int32_t HLLinkGenericTrafo::GetChannelInfo(int32_t index)
{
    // The entry is forced to 1 just before it is read, so a value stored for it earlier does not
    // come through.
    if (index == 5)
        SetChannelInfo(5, 1);
    return HLLutTrafo::GetChannelInfo(index);
}

// Called after fills and conversions alike, because a node that is still to be computed needs its
// list. Once the three are gone the early return writes nothing, which is what lets several
// threads convert through one link.
void HLLinkGenericTrafo::ReleaseListsIfComplete()
{
    // Once released, conversions only read the link, so threads may share it.
    if (!IsComplete() || (!inputList_.IsValid() && !tableList_.IsValid() && !outputList_.IsValid()))
        return;
    inputList_.Set(nullptr);
    tableList_.Set(nullptr);
    outputList_.Set(nullptr);
}

// Kept apart from the release of the lists: AdaptSample still needs these curves on a finished
// link, so they go only when a new build begins.
void HLLinkGenericTrafo::ReleaseLinearizations()
{
    inputLin_.Set(nullptr);
    outputLin_.Set(nullptr);
}

void HLLinkGenericTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                        const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    Convert8(count, in, out, inSteps, outSteps, progress);
    // The conversion may be what completes the link, hence the check after it and not before.
    ReleaseListsIfComplete();
}

void HLLinkGenericTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                         const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    Convert16(count, in, out, inSteps, outSteps, progress);
    ReleaseListsIfComplete();
}

void HLLinkGenericTrafo::ConvertPlanes8To16(int32_t count, const uint8_t* const* in, uint16_t* const* out,
                                            const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    Convert8To16(count, in, out, inSteps, outSteps, progress);
    ReleaseListsIfComplete();
}

// Interleaved pixels are described as planes: each channel starts at its own offset and steps over
// a whole pixel. With 3 channels and srcExtra 1 the step is 4, so the first channel is read at 0,
// 4, 8 and the sample at 3 is skipped. Extra destination samples are stepped over too and keep
// their content.
void HLLinkGenericTrafo::ConvertPixels8To16(int32_t count, const uint8_t* src, uint16_t* dst, int32_t srcExtra,
                                            int32_t dstExtra, HLProgress* progress)
{
    const int32_t n = GetInputChannels();
    const int32_t m = GetOutputChannels();
    const uint8_t* in[kMaxInputs];
    uint16_t* out[kMaxOutputs];
    int32_t inSteps[kMaxInputs];
    int32_t outSteps[kMaxOutputs];
    for (int32_t c = 0; c < n; ++c) {
        in[c] = src + c;
        inSteps[c] = n + srcExtra;
    }
    for (int32_t o = 0; o < m; ++o) {
        out[o] = dst + o;
        outSteps[o] = m + dstExtra;
    }
    ConvertPlanes8To16(count, in, out, inSteps, outSteps, progress);
}

// The grid lies between the two curve sets, so a sample has to be moved there first: the input
// forward through the input curves, the wanted output backward through the output curves. The
// sampled curve sets are used because the lists may be gone by now. A set whose channel count does
// not match is passed over and the value goes in unchanged.
void HLLinkGenericTrafo::AdaptSample(const HLVector& in, const HLVector& wanted)
{
    HLVector x = in;
    HLVector y = wanted;
    if (inputLin_.GetPtr() && inputLin_->GetChannelCount() == in.GetDim())
        x = inputLin_->ApplyCurves(in);
    if (outputLin_.GetPtr() && outputLin_->GetChannelCount() == wanted.GetDim())
        y = outputLin_->ApplyInverseCurves(wanted);
    HLHyperSquareTrafo::AdaptSample(x, y);
}

// Nodes are held as 16-bit codes. SetNodeByIndex encodes over the same range, and the two must
// stay paired for a value to survive being read and written back.
void HLLinkGenericTrafo::GetNodeByIndex(HLVector& out, int32_t node)
{
    uint16_t words[kMaxOutputs];
    HLLinkGeneric::GetNode(node, words);
    out.FromWords(words, outMin_, outMax_);
    out.SetColorType(GetDstType(0));
}

void HLLinkGenericTrafo::SetNodeByIndex(int32_t node, const HLVector& value)
{
    uint16_t words[kMaxOutputs];
    value.ToWords(words, outMin_, outMax_);
    HLLinkGeneric::SetNode(node, words);
}

// Codes enter and leave over the 16-bit input range, so the result serves directly as the grid
// coordinates that ComputeNode decodes. Without a list the base class supplies the curve.
void HLLinkGenericTrafo::InputCurves16(const uint16_t* in, uint16_t* out)
{
    if (!HLLinkGenericTrafoHookArgs(in, out, 1611))
        return;
    if (!inputList_.GetPtr()) {
        HLLinkGeneric::InputCurves16(in, out);
        return;
    }
    HLLinkGenericTrafoThrough(inputList_.GetPtr(), GetInputChannels(), GetSrcType(), in, inMin16_, inMax16_, out,
                              inMin16_, inMax16_);
}

void HLLinkGenericTrafo::InputCurves8(const uint8_t* in, uint16_t* out)
{
    if (!HLLinkGenericTrafoHookArgs(in, out, 1612))
        return;
    if (!inputList_.GetPtr()) {
        // Without a curve the byte is only widened: 257 maps 255 to 65535 and 128 to 32896, so
        // both ends of the scale are met exactly.
        for (int32_t c = 0; c < GetInputChannels(); ++c)
            out[c] = static_cast<uint16_t>(in[c] * 257);
        return;
    }
    // Decoded over the 8-bit range but encoded over the 16-bit one, so that 8-bit and 16-bit input
    // arrive at the same grid coordinates for the same colour.
    HLLinkGenericTrafoThrough(inputList_.GetPtr(), GetInputChannels(), GetSrcType(), in, inMin8_, inMax8_, out,
                              inMin16_, inMax16_);
}

// The coordinates are values behind the input curves and the results are values before the output
// curves; neither curve list may be applied here, or it would count twice.
void HLLinkGenericTrafo::ComputeNode(const uint16_t* coordinates, uint16_t* outputs)
{
    if (!HLLinkGenericTrafoHookArgs(coordinates, outputs, 1613))
        return;
    if (!tableList_.GetPtr()) {
        HLLinkGeneric::ComputeNode(coordinates, outputs);
        return;
    }
    HLLinkGenericTrafoThrough(tableList_.GetPtr(), GetInputChannels(), GetSrcType(), coordinates, inMin16_, inMax16_, outputs,
                              outMin16_, outMax16_);
}

bool HLLinkGenericTrafo::FillAllNodes(HLProgress* progress)
{
    HLTrafo* list = tableList_.GetPtr();
    const int32_t nodes = HLLinkGeneric::GetNodeCount();
    // False means that nothing was stored here and the nodes are still to be filled another way.
    if (!list || nodes < 2)
        return false;
    const int32_t n = GetInputChannels();
    const HLColorType type = GetSrcType();
    // The code buffers are local to the call and each call stores a different node, so workers
    // need no lock among themselves.
    auto fill = [&](HLTrafo* trafo, int32_t node) {
        uint16_t coordinates[kMaxInputs];
        uint16_t values[kMaxOutputs];
        CoordinatesOf(node, coordinates);
        HLLinkGenericTrafoThrough(trafo, n, type, coordinates, inMin16_, inMax16_, values, outMin16_, outMax16_);
        StoreNode(node, values);
    };
    // Node 0 is computed on the calling thread before the worker transforms are made, so whatever
    // the list prepares at first use is in place by then. The blocks therefore start at node 1.
    fill(list, 0);
    // A node costs about a microsecond: the workers take them in blocks, so that handing out an
    // index costs less than the work it stands for.
    constexpr int32_t kBlock = 64;
    // Rounded up over the nodes left after node 0. For 4913 nodes, 4912 remain and make 77 blocks;
    // the last starts at node 4865 and is cut off at 4913, so it holds 48 nodes.
    const int32_t blocks = (nodes - 1 + kBlock - 1) / kBlock;
    // No more workers than blocks, since a further copy of the list would have nothing to do.
    const HLWorkerTrafos trafos(list, std::min(HLGetWorkerCount(), blocks));
    HLParallelFor(
        blocks, trafos.GetCount(),
        [&](int32_t worker, int32_t block) {
            const int32_t last = std::min(nodes, 1 + (block + 1) * kBlock);
            for (int32_t node = 1 + block * kBlock; node < last; ++node)
                fill(trafos.Get(worker), node);
        },
        progress);
    return true;
}

// Works wholly in the 16-bit output range, on the codes that the grid delivers.
void HLLinkGenericTrafo::OutputCurves16(const uint16_t* in, uint16_t* out)
{
    if (!HLLinkGenericTrafoHookArgs(in, out, 1614))
        return;
    if (!outputList_.GetPtr()) {
        HLLinkGeneric::OutputCurves16(in, out);
        return;
    }
    HLLinkGenericTrafoThrough(outputList_.GetPtr(), GetOutputChannels(), GetDstType(0), in, outMin16_, outMax16_, out,
                              outMin16_, outMax16_);
}

void HLLinkGenericTrafo::OutputCurves8(const uint16_t* in, uint8_t* out)
{
    if (!HLLinkGenericTrafoHookArgs(in, out, 1615))
        return;
    if (!outputList_.GetPtr()) {
        // The high byte undoes the widening by 257 exactly: 32896 gives 128 again. Codes in
        // between are cut off, not rounded.
        for (int32_t o = 0; o < GetOutputChannels(); ++o)
            out[o] = static_cast<uint8_t>(in[o] >> 8);
        return;
    }
    // The narrower width comes with its own range, so the colour value is kept and not the code.
    HLLinkGenericTrafoThrough(outputList_.GetPtr(), GetOutputChannels(), GetDstType(0), in, outMin16_, outMax16_, out,
                              outMin8_, outMax8_);
}

// The curve lists must map a colour type onto itself, because FromTrafo raises ArgErr for one that
// changes it. The grid list is not tested for being empty; the split in BuildFromTrafo puts a
// converter there when nothing else is left.
void HLLinkGenericTrafo::FillFromTrafoLists(HLTrafo* inputCurves, HLTrafo* table, HLTrafo* outputCurves,
                                            HLProgress* progress)
{
    inputCurves = HLLinkGenericTrafoGiven(inputCurves);
    outputCurves = HLLinkGenericTrafoGiven(outputCurves);
    // FromTrafo gives its one reference to the caller; the true adopts it, so no release is needed
    // here.
    inputLin_.Set(inputCurves ? HLColorLinearization::FromTrafo(inputCurves) : nullptr, true);
    outputLin_.Set(outputCurves ? HLColorLinearization::FromTrafo(outputCurves) : nullptr, true);
    // The lists have to be in place before Prepare, since the hooks look them up while the tables
    // are being computed.
    inputList_.Set(inputCurves);
    tableList_.Set(table);
    outputList_.Set(outputCurves);
    Prepare(inputCurves != nullptr, outputCurves != nullptr, progress);
    ReleaseListsIfComplete();
}

// A quality of 1 or more is used as the grid size as it stands; below 1 a size is chosen for the
// source. A source that is itself a link is copied and resampled, not split and sampled anew.
void HLLinkGenericTrafo::BuildFromTrafo(HLTrafo* source, int32_t quality, int32_t options, HLProgress* progress)
{
    options = HLLinkGenericTrafoOptions(options);
    if (!source)
        HLRaise(ArgErr, nullptr, kSource, 1616);
    const int32_t n = source->GetSrcDim();
    if (quality < 1)
        quality = HLLinkGridPointsForTrafo(source, quality);
    SetGridSizes(n, quality);
    if (auto* link = static_cast<HLLinkGenericTrafo*>(source->DynamicCast("HLLinkGenericTrafo"))) {
        if (link == this)
            return;
        SetInputRange(link->GetInputMinimum(), link->GetInputMaximum());
        outMin_ = link->outMin_;
        outMax_ = link->outMax_;
        inMin16_ = link->inMin16_;
        inMax16_ = link->inMax16_;
        outMin16_ = link->outMin16_;
        outMax16_ = link->outMax16_;
        inMin8_ = link->inMin8_;
        inMax8_ = link->inMax8_;
        outMin8_ = link->outMin8_;
        outMax8_ = link->outMax8_;
        sampleMode_ = link->sampleMode_;
        // The curve sets and lists come along with the ranges, because a source that is not
        // complete still needs its lists for the nodes to come. If the copy turns out complete
        // they are dropped again below.
        inputLin_ = link->inputLin_;
        outputLin_ = link->outputLin_;
        inputList_ = link->inputList_;
        tableList_ = link->tableList_;
        outputList_ = link->outputList_;
        CopyResampled(link, GetGridSize(0));
        ReleaseListsIfComplete();
        return;
    }
    const HLColorType srcType = source->GetSrcType();
    const HLColorType dstType = source->GetDstType(srcType);
    HLObjectPtr<HLTrafoList> inputCurves(new HLTrafoList(), true);
    HLObjectPtr<HLTrafoList> table(new HLTrafoList(), true);
    HLObjectPtr<HLTrafoList> outputCurves(new HLTrafoList(), true);
    // The size matters for the split as well: an input curve with a table stays out of the grid
    // only if the grid meets all its nodes. With 33 grid points a curve of 17 entries fits, as 32
    // is a multiple of 16, while one of 256 entries goes into the grid.
    HLLinkFromTrafoList(source, inputCurves.GetPtr(), table.GetPtr(), outputCurves.GetPtr(), quality);
    BuildFromTrafoLists(inputCurves.GetPtr(), table.GetPtr(), outputCurves.GetPtr(), srcType, dstType, quality,
                        options, progress);
}

void HLLinkGenericTrafo::BuildFromTrafoLists(HLTrafo* inputCurves, HLTrafo* table, HLTrafo* outputCurves,
                                             HLColorType srcType, HLColorType dstType, int32_t grid, int32_t options,
                                             HLProgress* progress)
{
    options = HLLinkGenericTrafoOptions(options);
    // The order counts: the types give the source dimension, the dimension sizes the grid, and
    // Setup takes the resulting size.
    SetColorTypes(srcType, dstType);
    SetGridSizes(GetSrcDim(), grid);
    Setup(HLColorTypeChannels(srcType), HLColorTypeChannels(dstType), GetGridSize(0), options);
    ReleaseLinearizations();
    FillFromTrafoLists(inputCurves, table, outputCurves, progress);
}

// Builds in ranges given by the caller. They replace the types' own ranges for all encodings, and
// the types remain only as tags on the vectors.
void HLLinkGenericTrafo::BuildFromTrafoListsInRanges(HLTrafo* inputCurves, HLTrafo* table, HLTrafo* outputCurves,
                                                     const HLVector& srcMin, const HLVector& srcMax,
                                                     const HLVector& dstMin, const HLVector& dstMax, int32_t grid,
                                                     int32_t options, HLProgress* progress)
{
    options = HLLinkGenericTrafoOptions(options);
    // Dimensions and types are read from a single part, the grid list when there is one. The other
    // lists have to agree with it.
    HLTrafo* reference = table ? table : (inputCurves ? inputCurves : outputCurves);
    if (!reference)
        HLRaise(ArgErr, nullptr, kSource, 1617);
    const int32_t n = reference->GetSrcDim();
    const int32_t m = reference->GetDstDim(n);
    const HLColorType srcType = reference->GetSrcType();
    const HLColorType dstType = reference->GetDstType(srcType);
    SetGridSizes(n, grid);
    if (n == 0 || m == 0)
        HLRaise(DimMismatch, nullptr, kSource, 1618);
    // Checked before SetRanges, so vectors of the wrong length never become the link's ranges.
    if (srcMin.GetDim() != n || srcMax.GetDim() != n || dstMin.GetDim() != m || dstMax.GetDim() != m)
        HLRaise(DimMismatch, nullptr, kSource, 1619);
    // Copies, because the caller's vectors are constant and need a type tag. The tags matter
    // beyond this call: Read recovers the link's colour types from the stored vectors.
    HLVector lo = srcMin, hi = srcMax, outLo = dstMin, outHi = dstMax;
    lo.SetColorType(srcType);
    hi.SetColorType(srcType);
    outLo.SetColorType(dstType);
    outHi.SetColorType(dstType);
    SetRanges(lo, hi, outLo, outHi);
    Setup(n, m, GetGridSize(0), options);
    ReleaseLinearizations();
    FillFromTrafoLists(inputCurves, table, outputCurves, progress);
}

// The layout is begin marker, link, four range vectors, end marker, and Read depends on that
// order. The 8-bit and 16-bit ranges are not written, as Read derives them.
void HLLinkGenericTrafo::Write(HLStream* stream)
{
    HLStreamWriteLong(stream, kBeginMarker, kHLLittleEndian);
    HLLinkGeneric::Write(stream);
    GetInputMinimum().Write(stream, "%f");
    GetInputMaximum().Write(stream, "%f");
    outMin_.Write(stream, "%f");
    outMax_.Write(stream, "%f");
    HLStreamWriteLong(stream, kEndMarker, kHLLittleEndian);
}

void HLLinkGenericTrafo::Read(HLStream* stream)
{
    if (HLStreamReadLong(stream, false, kHLLittleEndian) != kBeginMarker)
        HLRaise(FormatErr, nullptr, kSource, 1620);
    HLLinkGeneric::Read(stream);
    HLVector lo, hi, outLo, outHi;
    lo.Read(stream);
    hi.Read(stream);
    outLo.Read(stream);
    outHi.Read(stream);
    // First assume the types' own ranges, including their separate 8-bit and 16-bit ones. They
    // stay when the stored plain range agrees within the tolerance: for a maximum of 100, a stored
    // 100.000000 keeps them and a stored 95 replaces them. An exact comparison could lose the
    // separate encodings through rounding in the text alone.
    SetColorTypes(lo.GetColorType(), outLo.GetColorType());
    // Ranges of their own (a link built in given ranges) stand for every encoding, as they did.
    if (!HLLinkGenericTrafoSameRange(lo, GetInputMinimum()) || !HLLinkGenericTrafoSameRange(hi, GetInputMaximum())) {
        SetInputRange(lo, hi);
        inMin16_ = inMin8_ = lo;
        inMax16_ = inMax8_ = hi;
    }
    // Input and output are judged separately, so a link may have a range of its own on one side
    // and the type's on the other.
    if (!HLLinkGenericTrafoSameRange(outLo, outMin_) || !HLLinkGenericTrafoSameRange(outHi, outMax_)) {
        outMin_ = outMin16_ = outMin8_ = outLo;
        outMax_ = outMax16_ = outMax8_ = outHi;
    }
    // The vectors come from outside: they must describe the table that was read.
    if (GetSrcDim() != GetInputChannels() || hi.GetDim() != lo.GetDim() || GetDstDim(0) != GetOutputChannels() ||
        outHi.GetDim() != outLo.GetDim())
        HLRaise(FormatErr, nullptr, kSource, 1621);
    if (HLStreamReadLong(stream, false, kHLLittleEndian) != kEndMarker)
        HLRaise(FormatErr, nullptr, kSource, 1622);
    // The sizes follow from the table just read, so they are set last, once the vectors and the
    // end marker have passed.
    SetGridSizes(GetInputChannels(), GetGridPoints());
}

void HLLinkGenericTrafo::LoadFromFile(const HLFileSpec* spec)
{
    if (!spec)
        HLRaise(ArgErr, nullptr, kSource, 1623);
    HLFile file(*spec, 1);
    file.Open(1);
    Read(&file);
    file.Close();
}

void HLLinkGenericTrafo::SaveToFile(const HLFileSpec* spec)
{
    if (!spec)
        HLRaise(ArgErr, nullptr, kSource, 1624);
    // Written beside the file and put in its place when whole, so a failed save keeps the old one.
    HLSafeReplaceFile(*spec, [this](HLStream* stream) { Write(stream); });
}

HLTrafo* HLLinkGenericTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // Sharing needs a complete link, because an incomplete one may still change while it converts.
    // The exact type is compared because a derived class could hold state of its own that sharing
    // does not account for.
    return typeid(*this) == typeid(HLLinkGenericTrafo) && IsComplete() ? ShareWithWorkers() : nullptr;
}
