// A transform that knows only some channels of a colour, applied to a colour with more channels,
// channels addressed by name: the wrapped transform's inputs are fed from the source channels of
// the same name (missing RGB channels white, missing inks 0), the outputs to keep are collected
// in order, and the source channels to pass through (spot inks of a DeviceN colour) are appended
// unchanged. An optional post transform is applied to the finished colour.
#pragma once
#include <cstdint>

#include "HLColor/HLChannelNames.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

class Expand2DstTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFTools";

    // source: the channels of the input colour; passed: the source channels carried over; kept:
    // the outputs of the wrapped transform to keep; trafoIn and trafoOut: the wrapped transform's
    // channels. With adopt the caller's reference to the transform passes to the object.
    Expand2DstTrafo(const HLChannelNames& source, const HLChannelNames& passed, const HLChannelNames& kept,
                    const HLChannelNames& trafoIn, const HLChannelNames& trafoOut, HLTrafo* trafo, bool adopt);
    HL_DECLARE_CLASS(Expand2DstTrafo, HLTrafo)
    ~Expand2DstTrafo() override;

    // Null removes the post transform.
    virtual void SetPostTrafo(HLTrafo* trafo, bool adopt);

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // Without a wrapped transform a copy of the input.
    HLVector DoTrafo(const HLVector& in) override;
    bool CanConvertPixels8() const override;
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override;
    bool CanConvertPixels16() const override;
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress* progress) override;

    HLTrafo* GetTrafo() const { return trafo_.GetPtr(); }
    HLTrafo* GetPostTrafo() const { return post_.GetPtr(); }

private:
    template <typename T>
    void ConvertPixels(int32_t count, const T* const* in, T* const* out, const int32_t* inSteps,
                       const int32_t* outSteps, HLProgress* progress);

    HLObjectPtr<HLTrafo> trafo_;
    HLColorType srcType_ = 0;
    HLColorType dstType_ = 0;
    // Per wrapped input: the source channel that feeds it, or -1.
    HLArray<int32_t> inputMap_;
    // Per wrapped output: its index among the kept names, or -1 when it is dropped.
    HLArray<int32_t> keptOutputs_;
    // Per source channel: 1 when it is carried over unchanged.
    HLArray<uint8_t> passThrough_;
    HLObjectPtr<HLTrafo> post_;
    // Per wrapped input: 1 for an RGB channel, which is white (full) when the source lacks it.
    HLArray<uint8_t> fill_;
};

// Builds a CMYK + two spot case around a sampled device link and checks vectors and 8-bit pixels
// against the known results; false when the link has no 8-bit path.
bool HLCheckExpand2DstTrafo();
