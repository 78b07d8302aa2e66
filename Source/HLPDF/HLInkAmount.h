// How much ink a raster uses: the mean coverage of every channel in percent, weighted by the area
// the raster covers. A calculator adds up the samples of a run; a transform wrapper measures every
// pixel converted through it before and after the conversion, so the two amounts show what a
// conversion does to the ink.
#pragma once
#include <cstdint>
#include <vector>

#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class HLInkAmountCalculator : public HLObject
{
public:
    HLInkAmountCalculator();
    ~HLInkAmountCalculator() override;

    // Starts a run over a raster of first x second length (inches give percent x cm²); the
    // amounts of earlier runs stay.
    void Init(double firstLength, double secondLength, int32_t channels);
    // Interleaved samples, one per channel per pixel in channel order.
    void AddPixels8(const uint8_t* bytes, int32_t count);
    // Sample k of channel c at planes[c][steps[c] * k]; planes and steps cover every channel.
    void AddPlanes8(const uint8_t* const* planes, const int32_t* steps, int32_t count);
    // 16-bit samples count with their high byte.
    void AddPixels16(const uint16_t* words, int32_t count);
    void AddPlanes16(const uint16_t* const* planes, const int32_t* steps, int32_t count);
    // Adds the run's mean coverage times the area to the amounts; the run stays, so a second call
    // adds it again. Nothing without pixels.
    void Finish();
    // Grows the amounts to a longer vector, then adds it element by element.
    void AddAmounts(const HLVector& amounts);
    HLVector GetAmounts() const { return amounts_; }
    // Amounts, lengths and pixel count to 0; the next Init clears the sums.
    void Reset();

    int32_t GetChannelCount() const { return static_cast<int32_t>(sums_.size()); }
    int64_t GetPixelCount() const { return pixels_; }

private:
    void GrowAmounts(int32_t n);

    HLVector amounts_;
    std::vector<uint64_t> sums_;
    double secondLength_ = 0.0;
    double firstLength_ = 0.0;
    // 64 bits: one run may cover more than 2^31 pixels.
    int64_t pixels_ = 0;
};

// A transform that measures the pixels it converts: the input calculator sees the source pixels,
// the output calculator the converted ones; either may be absent. Vectors and data sets pass
// unmeasured. It reports the class name of its base.
class HLCalcInkAmountTrafo : public HLUseRefTrafo
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFTools";

    HLCalcInkAmountTrafo(HLTrafo* trafo, bool adoptTrafo, HLInkAmountCalculator* input, bool adoptInput,
                         HLInkAmountCalculator* output, bool adoptOutput);
    ~HLCalcInkAmountTrafo() override;

    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override;
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress* progress) override;

    HLInkAmountCalculator* GetInputCalculator() const { return input_.GetPtr(); }
    HLInkAmountCalculator* GetOutputCalculator() const { return output_.GetPtr(); }

private:
    // A calculator counting more channels than the pixels have would read past the planes.
    void CheckChannels(const HLInkAmountCalculator* calculator, int32_t channels) const;

    HLObjectPtr<HLInkAmountCalculator> input_;
    HLObjectPtr<HLInkAmountCalculator> output_;
};

// Runs two CMYK colours through an expression that takes half their ink away, directly and as a
// sampled device link, and checks that the output amount is half the input amount; both
// calculators are reset on success.
bool HLCheckInkAmountTrafo();
