// A small transform with 8- and 16-bit pixel paths for the PDF transform tests: each output is
// the input of the same index divided by a whole number (integer division on pixels), outputs
// beyond the inputs are 0. With divisor 1 it shows exactly what reached its inputs.
#pragma once
#include <cstdint>

#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class PDFTestDivideTrafo : public HLTrafo
{
public:
    PDFTestDivideTrafo(int32_t inputs, int32_t outputs, HLColorType srcType, HLColorType dstType, int32_t divisor)
        : inputs_(inputs), outputs_(outputs), srcType_(srcType), dstType_(dstType), divisor_(divisor)
    {
    }

    int32_t GetSrcDim() const override { return inputs_; }
    int32_t GetDstDim(int32_t) const override { return outputs_; }
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType) const override { return dstType_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(outputs_, dstType_);
        for (int32_t j = 0; j < outputs_ && j < inputs_; ++j)
            out[j] = in.Get(j) / divisor_;
        return out;
    }
    bool CanConvertPixels8() const override { return true; }
    bool CanConvertPixels16() const override { return true; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        Convert(count, in, out, inSteps, outSteps);
    }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress*) override
    {
        Convert(count, in, out, inSteps, outSteps);
    }

private:
    template <typename T>
    void Convert(int32_t count, const T* const* in, T* const* out, const int32_t* inSteps, const int32_t* outSteps)
    {
        // Read every pixel before writing it, so the conversion also works in place.
        for (int32_t k = 0; k < count; ++k) {
            T values[HLTrafo::kMaxPixelChannels] = {};
            for (int32_t j = 0; j < outputs_ && j < inputs_; ++j)
                values[j] = static_cast<T>(in[j][k * inSteps[j]] / divisor_);
            for (int32_t j = 0; j < outputs_; ++j)
                out[j][k * outSteps[j]] = values[j];
        }
    }

    int32_t inputs_;
    int32_t outputs_;
    HLColorType srcType_;
    HLColorType dstType_;
    int32_t divisor_;
};
