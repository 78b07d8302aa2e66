#include "HLPDF/Expand2DstTrafo.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/HLTrafoChecks.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"

Expand2DstTrafo::Expand2DstTrafo(const HLChannelNames& source, const HLChannelNames& passed,
                                 const HLChannelNames& kept, const HLChannelNames& trafoIn,
                                 const HLChannelNames& trafoOut, HLTrafo* trafo, bool adopt)
    : trafo_(trafo, adopt), srcType_(source.GetColorType())
{
    // A name the source holds several times feeds the inputs of that name in turn; an input that
    // finds no unused one falls back to the first.
    HLChannelNames unused = source;
    const int32_t inputs = trafoIn.GetCount();
    inputMap_.SetCount(inputs);
    fill_.SetCount(inputs);
    const HLChannelNames rgb = HLGetRGBChannelNames();
    for (int32_t j = 0; j < inputs; ++j) {
        const HLString name = trafoIn.GetName(j);
        int32_t index = unused.Find(name, false);
        if (index < 0)
            index = source.Find(name, false);
        else
            unused.SetName(index, HLString());
        inputMap_[j] = index;
        fill_[j] = rgb.Contains(name) ? 1 : 0;
    }

    int32_t passedCount = 0;
    passThrough_.SetCount(source.GetCount());
    for (int32_t m = 0; m < source.GetCount(); ++m) {
        passThrough_[m] = passed.Contains(source.GetName(m)) ? 1 : 0;
        passedCount += passThrough_[m];
    }

    int32_t keptCount = 0;
    keptOutputs_.SetCount(trafoOut.GetCount());
    for (int32_t j = 0; j < trafoOut.GetCount(); ++j) {
        keptOutputs_[j] = kept.Find(trafoOut.GetName(j), false);
        if (keptOutputs_[j] != -1)
            ++keptCount;
    }
    dstType_ = HLNColorTypeForChannels(keptCount + passedCount);
}

Expand2DstTrafo::~Expand2DstTrafo() = default;

void Expand2DstTrafo::SetPostTrafo(HLTrafo* trafo, bool adopt)
{
    post_.Set(trafo, adopt);
}

int32_t Expand2DstTrafo::GetSrcDim() const
{
    return HLColorTypeChannels(srcType_);
}

int32_t Expand2DstTrafo::GetDstDim(int32_t) const
{
    return HLColorTypeChannels(dstType_);
}

HLColorType Expand2DstTrafo::GetSrcType() const
{
    return srcType_;
}

HLColorType Expand2DstTrafo::GetDstType(HLColorType) const
{
    return dstType_;
}

HLVector Expand2DstTrafo::DoTrafo(const HLVector& in)
{
    if (!trafo_.IsValid())
        return in;
    const int32_t inputs = inputMap_.GetCount();
    HLVector trafoIn(inputs, HLNColorTypeForChannels(inputs), HLVector::Uninitialized{});
    double* values = trafoIn.GetData();
    const int32_t* map = inputMap_.GetConstData();
    const uint8_t* fill = fill_.GetConstData();
    for (int32_t j = 0; j < inputs; ++j)
        values[j] = map[j] >= 0 ? in.Get(map[j]) : (fill[j] ? 255.0 : 0.0);

    const HLVector trafoOut = trafo_->DoTrafo(trafoIn);
    HLVector result(HLColorTypeChannels(dstType_), dstType_);
    int32_t next = 0;
    bool moved = false;
    const int32_t outputs = trafoOut.GetDim();
    if (outputs > keptOutputs_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 2410);
    const int32_t* kept = keptOutputs_.GetConstData();
    for (int32_t j = 0; j < outputs; ++j) {
        if (kept[j] == -1)
            continue;
        moved = moved || next != j;
        result[next++] = trafoOut.GetUnchecked(j);
    }
    if (in.GetDim() > passThrough_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 2420);
    const uint8_t* passed = passThrough_.GetConstData();
    bool anyPassed = false;
    for (int32_t m = 0; m < in.GetDim(); ++m) {
        if (!passed[m])
            continue;
        anyPassed = true;
        result[next++] = in.GetUnchecked(m);
    }
    // Nothing rearranged: the colour is still what the wrapped transform said it is.
    if (!moved && !anyPassed && result.GetDim() == outputs)
        result.SetColorType(trafoOut.GetColorType());
    if (post_.IsValid())
        return post_->DoTrafo(result);
    return result;
}

bool Expand2DstTrafo::CanConvertPixels8() const
{
    return trafo_.IsValid() && trafo_->CanConvertPixels8();
}

bool Expand2DstTrafo::CanConvertPixels16() const
{
    return trafo_.IsValid() && trafo_->CanConvertPixels16();
}

void Expand2DstTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                     const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    ConvertPixels<uint8_t>(count, in, out, inSteps, outSteps, progress);
}

void Expand2DstTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                      const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    ConvertPixels<uint16_t>(count, in, out, inSteps, outSteps, progress);
}


template <typename T>
void Expand2DstTrafo::ConvertPixels(int32_t count, const T* const* in, T* const* out, const int32_t* inSteps,
                                    const int32_t* outSteps, HLProgress* progress)
{
    if (!trafo_.IsValid())
        HLRaise(PtrInvalid, nullptr, kSource, 2440);
    if (count <= 0)
        return;
    const int32_t inputs = inputMap_.GetCount();
    const int32_t outputs = keptOutputs_.GetCount();
    const int32_t srcChannels = GetSrcDim();
    const int32_t* map = inputMap_.GetConstData();
    for (int32_t j = 0; j < inputs; ++j)
        if (map[j] >= srcChannels)
            HLRaise(IndexError, nullptr, kSource, 2450);
    // The wrapped transform reads and writes its own channel counts per pixel; the buffers hold
    // at least those, so names and transform that disagree cannot run past them.
    const int32_t trafoIn = trafo_->GetSrcDim();
    const int32_t trafoOut = trafo_->GetDstDim(0);
    const int32_t inStride = std::max(inputs, trafoIn);
    const int32_t outStride = std::max(outputs, trafoOut);
    std::vector<T> inBuffer(static_cast<size_t>(count) * inStride);
    std::vector<T> outBuffer(static_cast<size_t>(count) * outStride);

    const T full = std::numeric_limits<T>::max();
    const uint8_t* fill = fill_.GetConstData();
    for (int32_t j = 0; j < inputs; ++j) {
        T* column = inBuffer.data() + j;
        if (map[j] >= 0) {
            const T* plane = in[map[j]];
            const ptrdiff_t step = static_cast<ptrdiff_t>(inSteps[map[j]]);
            for (int32_t k = 0; k < count; ++k)
                column[static_cast<size_t>(k) * inStride] = plane[k * step];
        } else if (fill[j]) {
            for (int32_t k = 0; k < count; ++k)
                column[static_cast<size_t>(k) * inStride] = full;
        }
    }
    if constexpr (sizeof(T) == 1)
        trafo_->ConvertImage8(count, 1, inBuffer.data(), outBuffer.data(), inStride - trafoIn, outStride - trafoOut,
                              progress);
    else
        trafo_->ConvertImage16(count, 1, inBuffer.data(), outBuffer.data(), inStride - trafoIn, outStride - trafoOut,
                               progress);

    int32_t plane = 0;
    const int32_t* kept = keptOutputs_.GetConstData();
    for (int32_t j = 0; j < outputs; ++j) {
        if (kept[j] == -1)
            continue;
        const T* column = outBuffer.data() + j;
        T* dst = out[plane];
        const ptrdiff_t step = static_cast<ptrdiff_t>(outSteps[plane]);
        for (int32_t k = 0; k < count; ++k)
            dst[k * step] = column[static_cast<size_t>(k) * outStride];
        ++plane;
    }
    const int32_t passing = std::min(srcChannels, passThrough_.GetCount());
    const uint8_t* passed = passThrough_.GetConstData();
    for (int32_t m = 0; m < passing; ++m) {
        if (!passed[m])
            continue;
        const T* src = in[m];
        const ptrdiff_t srcStep = static_cast<ptrdiff_t>(inSteps[m]);
        T* dst = out[plane];
        const ptrdiff_t dstStep = static_cast<ptrdiff_t>(outSteps[plane]);
        for (int32_t k = 0; k < count; ++k)
            dst[k * dstStep] = src[k * srcStep];
        ++plane;
    }
    if (post_.IsValid()) {
        if constexpr (sizeof(T) == 1)
            post_->ConvertPixels8(count, out, out, outSteps, outSteps, nullptr);
        else
            post_->ConvertPixels16(count, out, out, outSteps, outSteps, nullptr);
    }
}

bool HLCheckExpand2DstTrafo()
{
    const HLChannelNames source("Cyan", "Magenta", "Yellow", "Black", "Testfarbe1", "Testfarbe2");
    const HLChannelNames passed("Testfarbe1");
    const HLChannelNames kept("Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Violet");
    const HLChannelNames trafoIn("Cyan", "Magenta", "Yellow", "Black", "Testfarbe2");
    const HLChannelNames trafoOut("Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Violet");

    HLObjectPtr<HLTrafo> convert(new HLDefaultColorTrafo(trafoIn.GetColorType(), trafoOut.GetColorType()), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(convert.GetPtr(), 0, 0, nullptr);
    HLObjectPtr<Expand2DstTrafo> expand(
        new Expand2DstTrafo(source, passed, kept, trafoIn, trafoOut, link.GetPtr(), false), true);
    if (!link->CanConvertPixels8())
        return false;

    const HLColorType srcType = expand->GetSrcType();
    const HLColorType dstType = expand->GetDstType(srcType);
    HLMatrix samples(6, 2, srcType);
    HLMatrix expected(8, 2, dstType);
    const double in[2][6] = {{0, 50, 100, 0, 23, 45}, {10, 20, 30, 40, 50, 60}};
    const double want[2][8] = {{0, 50, 100, 0, 45, 0, 0, 23}, {10, 20, 30, 40, 60, 0, 0, 50}};
    for (int32_t c = 0; c < 2; ++c) {
        samples.SetCol(c, HLVector(6, srcType, in[c]));
        expected.SetCol(c, HLVector(8, dstType, want[c]));
    }
    return HLCheckTrafo8Bit(expand.GetPtr(), samples, expected, 1.0);
}
