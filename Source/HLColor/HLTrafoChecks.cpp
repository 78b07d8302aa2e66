/*
 * Tests a transform against expected results, first on vectors and then on bytes. The 8-bit check
 * runs the vector check before anything else, then quantises both data sets once and passes the
 * bytes to the pixel check. That check converts the same source twice, by the image call and by
 * the per-channel call, and accepts only if the two buffers are identical.
 */
#include "HLColor/HLTrafoChecks.h"

#include <cstdlib>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLTrafo.h"

namespace {

constexpr const char* kTrafoChecksSource = "Source/HLColor/HLTrafoChecks";
// What an unwritten byte holds in both result buffers.
constexpr uint8_t kTrafoChecksUnwritten = 57;

// Every column quantised to bytes over the type's nominal range, pixel after pixel.
std::vector<uint8_t> TrafoChecksQuantise(const HLMatrix& data, HLColorType type, int32_t channels)
{
    const HLVector low = HLMinColorOfTypeEncoded(type, 0);
    const HLVector high = HLMaxColorOfTypeEncoded(type, 0);
    // Column c starts at byte c * channels, for instance byte 8 for column 2 of four channels. The
    // channel count passed in must therefore match the number of bytes a column yields.
    std::vector<uint8_t> bytes(static_cast<size_t>(data.GetWidth()) * channels);
    for (int32_t c = 0; c < data.GetWidth(); ++c)
        data.GetCol(c).ToBytes(bytes.data() + static_cast<size_t>(c) * channels, low, high);
    return bytes;
}

}  // namespace

bool HLTrafoMapsWithin(HLTrafo* trafo, const HLVector& input, const HLVector& target, double tolerance)
{
    if (!trafo)
        HLRaise(ArgErr, nullptr, kTrafoChecksSource, 20);
    return trafo->DoTrafo(input).MaxDistance(target) <= tolerance;
}

bool HLCheckTrafo(HLTrafo* trafo, const HLMatrix& src, const HLMatrix& dst, double tolerance)
{
    // An empty data set raises instead of passing without a single comparison. The loop follows
    // the width of src, so dst needs at least as many columns.
    if (!trafo || src.GetWidth() < 1)
        HLRaise(ArgErr, nullptr, kTrafoChecksSource, 36);
    for (int32_t j = 0; j < src.GetWidth(); ++j)
        if (trafo->DoTrafo(src.GetCol(j)).MaxDistance(dst.GetCol(j)) > tolerance)
            return false;
    return true;
}

bool HLCheckTrafo8Bit(HLTrafo* trafo, const HLMatrix& src, const HLMatrix& dst, double tolerance)
{
    if (!trafo || src.GetWidth() < 1)
        HLRaise(ArgErr, nullptr, kTrafoChecksSource, 52);
    if (!HLCheckTrafo(trafo, src, dst, tolerance))
        return false;
    // Without a direct 8-bit path there are no bytes to compare, and the vector check alone
    // decides.
    if (!trafo->CanConvertPixels8())
        return true;
    const int32_t n = trafo->GetSrcDim();
    const int32_t m = trafo->GetDstDim(n);
    const std::vector<uint8_t> srcBytes = TrafoChecksQuantise(src, trafo->GetSrcType(), n);
    const std::vector<uint8_t> dstBytes = TrafoChecksQuantise(dst, trafo->GetDstType(n), m);
    // Tolerance 0 asks for the very bytes; a colour comparison at 0 would only repeat that.
    if (tolerance == 0)
        return HLCheckTrafoPixels8(trafo, src.GetWidth(), srcBytes.data(), dstBytes.data(), 0, 0);
    // The flags value -1 has every bit set, including the one that selects the comparison as
    // colours.
    return HLCheckTrafoPixels8(trafo, src.GetWidth(), srcBytes.data(), dstBytes.data(), -1, tolerance);
}

bool HLCheckTrafoPixels8(HLTrafo* trafo, int32_t count, const uint8_t* srcBytes, const uint8_t* expectedBytes,
                         int32_t flags, double tolerance)
{
    // Null buffers are accepted only together with a count of 0.
    if (!trafo || count < 0 || (count > 0 && (!srcBytes || !expectedBytes)))
        HLRaise(ArgErr, nullptr, kTrafoChecksSource, 70);
    const int32_t n = trafo->GetSrcDim();
    const int32_t m = trafo->GetDstDim(n);
    // Without a fixed pixel layout the bytes cannot be checked, so the path does not qualify.
    if (n < 1 || m < 1 || n > HLTrafo::kMaxPixelChannels || m > HLTrafo::kMaxPixelChannels)
        return false;
    const size_t size = static_cast<size_t>(count) * m;
    std::vector<uint8_t> image(size, kTrafoChecksUnwritten);
    trafo->ConvertImage8(count, 1, srcBytes, image.data(), 0, 0, nullptr);

    if (!(flags & kHLCheckPixelsAsColors)) {
        // The bytes are promoted to int before the subtraction, so a negative difference does not
        // wrap. A tolerance of 1.5 accepts a difference of 1 and refuses 2.
        for (size_t i = 0; i < size; ++i)
            if (std::abs(image[i] - expectedBytes[i]) > tolerance)
                return false;
    } else if (tolerance >= 0) {
        const HLColorType type = trafo->GetDstType(n);
        const HLVector low = HLMinColorOfTypeEncoded(type, 0);
        const HLVector high = HLMaxColorOfTypeEncoded(type, 0);
        if (low.GetDim() != m)
            return false;  // the type does not describe these pixels
        HLVector result, expected;
        for (int32_t k = 0; k < count; ++k) {
            result.FromBytes(image.data() + static_cast<size_t>(k) * m, low, high);
            expected.FromBytes(expectedBytes + static_cast<size_t>(k) * m, low, high);
            if (result.MaxDistance(expected) > tolerance)
                return false;
        }
    }

    // Filled with the same value as image, so a byte that both calls leave alone compares equal. A
    // byte written by only one of them shows as a difference unless the value written is 57.
    std::vector<uint8_t> pixels(size, kTrafoChecksUnwritten);
    // These arrays have a fixed size; the earlier limit on n and m keeps the loops below within
    // them.
    const uint8_t* in[HLTrafo::kMaxPixelChannels];
    uint8_t* out[HLTrafo::kMaxPixelChannels];
    int32_t inSteps[HLTrafo::kMaxPixelChannels];
    int32_t outSteps[HLTrafo::kMaxPixelChannels];
    // Each channel starts at its own byte of the first pixel and steps by a whole pixel: for n =
    // 3, channel 1 reads bytes 1, 4, 7 and so on.
    for (int32_t c = 0; c < n; ++c) {
        in[c] = srcBytes + c;
        inSteps[c] = n;
    }
    for (int32_t c = 0; c < m; ++c) {
        out[c] = pixels.data() + c;
        outSteps[c] = m;
    }
    trafo->ConvertPixels8(count, in, out, inSteps, outSteps, nullptr);
    // The tolerance plays no part here: the two paths must agree byte for byte.
    return pixels == image;
}
