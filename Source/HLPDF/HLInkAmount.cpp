/*
 * Turns raster samples into ink amounts in three stages: the Add methods collect raw sums per
 * channel and count pixels, Finish scales them to percent times area, and amounts_ gathers the
 * results of several runs. Init has to come before the samples of a run, because it sets the
 * channel count and the two lengths that Finish multiplies. HLCalcInkAmountTrafo feeds one
 * calculator before and another after the conversion it delegates to its base.
 * HLCheckInkAmountTrafo drives this chain with two known colours and compares the ratio of the
 * totals.
 */
#include "HLPDF/HLInkAmount.h"

#include <cstddef>

#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/HLTrafoChecks.h"
#include "HLCore/HLError.h"
#include "HLMath/HLEvaluateTrafo.h"
#include "HLMath/HLMatrix.h"

namespace {

// The per-pixel work is one addition per channel; each channel is summed in a register.
template <typename T, int Shift>
void InkAmountAddPlanes(std::vector<uint64_t>& sums, const T* const* planes, const int32_t* steps, int32_t count)
{
    // The channel count comes from sums, so after an Init with 0 channels no plane is read.
    for (size_t c = 0; c < sums.size(); ++c) {
        const T* p = planes[c];
        // Widened before the multiplication, so k * step is computed in pointer width and not in
        // 32 bits.
        const ptrdiff_t step = static_cast<ptrdiff_t>(steps[c]);
        uint64_t sum = 0;
        for (int32_t k = 0; k < count; ++k)
            sum += static_cast<uint32_t>(p[k * step]) >> Shift;
        sums[c] += sum;
    }
}

// sums.size() is both the number of channels and the distance between two pixels, so it must equal
// the channel count of the interleaved data. With 4 channels, channel 1 reads samples 1, 5, 9 and
// so on.
template <typename T, int Shift>
void InkAmountAddPixels(std::vector<uint64_t>& sums, const T* samples, int32_t count)
{
    const size_t n = sums.size();
    for (size_t c = 0; c < n; ++c) {
        const T* p = samples + c;
        uint64_t sum = 0;
        for (int32_t k = 0; k < count; ++k)
            sum += static_cast<uint32_t>(p[static_cast<size_t>(k) * n]) >> Shift;
        sums[c] += sum;
    }
}

}  // namespace

HLInkAmountCalculator::HLInkAmountCalculator() = default;

HLInkAmountCalculator::~HLInkAmountCalculator() = default;

// Zeroes the sums and the pixel count together, since Finish divides one by the other. A negative
// channel count is taken as 0.
void HLInkAmountCalculator::Init(double firstLength, double secondLength, int32_t channels)
{
    firstLength_ = firstLength;
    secondLength_ = secondLength;
    pixels_ = 0;
    sums_.assign(channels > 0 ? static_cast<size_t>(channels) : 0, 0);
}

void HLInkAmountCalculator::AddPixels8(const uint8_t* bytes, int32_t count)
{
    // A negative count would skip the summing loop but still lower pixels_, which would raise the
    // mean that Finish computes.
    if (count <= 0)
        return;
    InkAmountAddPixels<uint8_t, 0>(sums_, bytes, count);
    pixels_ += count;
}

void HLInkAmountCalculator::AddPlanes8(const uint8_t* const* planes, const int32_t* steps, int32_t count)
{
    if (count <= 0)
        return;
    InkAmountAddPlanes<uint8_t, 0>(sums_, planes, steps, count);
    pixels_ += count;
}

void HLInkAmountCalculator::AddPixels16(const uint16_t* words, int32_t count)
{
    if (count <= 0)
        return;
    // The shift by 8 brings 65535 to 255, so Finish can use one scale for both sample depths.
    InkAmountAddPixels<uint16_t, 8>(sums_, words, count);
    pixels_ += count;
}

void HLInkAmountCalculator::AddPlanes16(const uint16_t* const* planes, const int32_t* steps, int32_t count)
{
    if (count <= 0)
        return;
    InkAmountAddPlanes<uint16_t, 8>(sums_, planes, steps, count);
    pixels_ += count;
}

// The amounts grow but do not shrink: a run with fewer channels adds to the leading elements. Both
// callers add with +=, so they rely on SetDim keeping the old elements and starting new ones at 0.
void HLInkAmountCalculator::GrowAmounts(int32_t n)
{
    if (amounts_.GetDim() < n)
        amounts_.SetDim(n);
}

void HLInkAmountCalculator::Finish()
{
    // Keeps the division by the pixel count below away from 0; the amounts are not even grown.
    if (pixels_ < 1)
        return;
    const int32_t n = GetChannelCount();
    GrowAmounts(n);
    const double area = (firstLength_ * 2.54) * (secondLength_ * 2.54);
    const double pixels = static_cast<double>(pixels_);
    // Dividing by 2.55 maps 255 to 100 percent. A channel at 255 throughout on a raster of 1 by 1
    // inch adds 100 * 2.54 * 2.54 = 645.16.
    for (int32_t c = 0; c < n; ++c)
        amounts_[c] += static_cast<double>(sums_[c]) / 2.55 / pixels * area;
}

void HLInkAmountCalculator::AddAmounts(const HLVector& amounts)
{
    GrowAmounts(amounts.GetDim());
    for (int32_t i = 0; i < amounts.GetDim(); ++i)
        amounts_[i] += amounts.GetUnchecked(i);
}

// The sums keep their old values, but with both lengths at 0 the area is 0, so a Finish before the
// next Init adds nothing to the amounts.
void HLInkAmountCalculator::Reset()
{
    amounts_.Fill(0.0);
    firstLength_ = 0.0;
    secondLength_ = 0.0;
    pixels_ = 0;
}

HLCalcInkAmountTrafo::HLCalcInkAmountTrafo(HLTrafo* trafo, bool adoptTrafo, HLInkAmountCalculator* input,
                                           bool adoptInput, HLInkAmountCalculator* output, bool adoptOutput)
    : HLUseRefTrafo(trafo, adoptTrafo), input_(input, adoptInput), output_(output, adoptOutput)
{
}

HLCalcInkAmountTrafo::~HLCalcInkAmountTrafo() = default;

// A calculator with fewer channels than the pixels passes; it then measures the leading planes.
void HLCalcInkAmountTrafo::CheckChannels(const HLInkAmountCalculator* calculator, int32_t channels) const
{
    if (calculator->GetChannelCount() > channels)
        HLRaise(IndexError, nullptr, kSource, 2590);
}

// The source is measured before the base converts, because in and out may share memory and the
// source samples would then be overwritten. Both calculators must have had their Init, or they
// count pixels without summing channels.
void HLCalcInkAmountTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                          const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    const int32_t srcDim = GetSrcDim();
    if (input_.IsValid()) {
        CheckChannels(input_.GetPtr(), srcDim);
        input_->AddPlanes8(in, inSteps, count);
    }
    HLUseRefTrafo::ConvertPixels8(count, in, out, inSteps, outSteps, progress);
    // This check comes after the conversion: if it raises, the output pixels are already written
    // and the input calculator has counted them.
    if (output_.IsValid()) {
        CheckChannels(output_.GetPtr(), GetDstDim(srcDim));
        output_->AddPlanes8(out, outSteps, count);
    }
}

// Follows the order of ConvertPixels8. Since 16-bit samples are reduced to the 0 to 255 scale, one
// run may mix both depths.
void HLCalcInkAmountTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                           const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    const int32_t srcDim = GetSrcDim();
    if (input_.IsValid()) {
        CheckChannels(input_.GetPtr(), srcDim);
        input_->AddPlanes16(in, inSteps, count);
    }
    HLUseRefTrafo::ConvertPixels16(count, in, out, inSteps, outSteps, progress);
    if (output_.IsValid()) {
        CheckChannels(output_.GetPtr(), GetDstDim(srcDim));
        output_->AddPlanes16(out, outSteps, count);
    }
}

// The expression turns 100, 80 into 50, 30 and 60, 80 into 30, 50, so the ink falls from 320 to
// 160 and the expected ratio is 0.5.
bool HLCheckInkAmountTrafo()
{
    using HLColorTypes::kCMYK;
    HLObjectPtr<HLTrafo> expression(new HLEvaluateTypeTrafo(HLString("x0=x0/2\nx1 = x1-x0"), 4, 4, kCMYK, kCMYK),
                                    true);
    HLObjectPtr<HLInkAmountCalculator> input(new HLInkAmountCalculator(), true);
    HLObjectPtr<HLInkAmountCalculator> output(new HLInkAmountCalculator(), true);
    HLObjectPtr<HLCalcInkAmountTrafo> measured(
        new HLCalcInkAmountTrafo(expression.GetPtr(), false, input.GetPtr(), false, output.GetPtr(), false), true);

    HLMatrix samples(4, 2, kCMYK);
    samples.SetCol(0, HLVector(4, kCMYK, 100, 80, 0, 0));
    samples.SetCol(1, HLVector(4, kCMYK, 60, 80, 0, 0));
    const HLMatrix expected = expression->DoTrafoMatrix(samples, nullptr);
    double sampleSum = 0.0, expectedSum = 0.0;
    for (int32_t c = 0; c < samples.GetWidth(); ++c) {
        sampleSum += samples.GetCol(c).Sum();
        expectedSum += expected.GetCol(c).Sum();
    }
    const double ratio = expectedSum / sampleSum;
    // Tolerance 0 on the vector path: the wrapper must hand vectors through to the expression
    // unchanged.
    if (!HLCheckTrafo(expression.GetPtr(), samples, expected, 0.0) ||
        !HLCheckTrafo(measured.GetPtr(), samples, expected, 0.0))
        return false;

    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(expression.GetPtr(), 0, 0, nullptr);
    // The wrapper now measures the sampled link instead of the expression, while its calculators
    // stay the same.
    measured->SetRefTrafo(link.GetPtr(), false);
    if (link->CanConvertPixels8()) {
        // Equal lengths on both sides make the area cancel out of the ratio taken below.
        input->Init(1.0, 1.0, 4);
        output->Init(1.0, 1.0, 4);
        if (!HLCheckTrafo(link.GetPtr(), samples, expected, 0.5) ||
            !HLCheckTrafo8Bit(measured.GetPtr(), samples, expected, 0.5))
            return false;
    }
    input->Finish();
    output->Finish();
    // A calculator without a finished run may have an empty vector; it counts as 0 without asking
    // for its sum.
    const auto total = [](const HLVector& amounts) { return amounts.GetDim() > 0 ? amounts.Sum() : 0.0; };
    const double in = total(input->GetAmounts());
    if (in <= 0.0)
        return false;
    // The margin of 0.01 leaves room for the rounding to 8 bits and for the sampling of the link.
    const double found = total(output->GetAmounts()) / in;
    if (found < ratio - 0.01 || found > ratio + 0.01)
        return false;
    input->Reset();
    output->Reset();
    return true;
}
