#include "HLColor/Utilities/HLReplaceColorTrafo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"

namespace HLReplaceColorTrafoLocal {

constexpr const char* kSource = HLReplaceColorTrafo::kSource;

// The type's per-channel span and minimum; normalised and unknown types count as 0..1 already.
void ChannelLimits(HLColorType type, int32_t channel, double& min, double& span)
{
    if (HLIsKnownColorType(type) && !HLIsNormColorType(type)) {
        min = HLColorTypeMin(type, channel);
        span = HLColorTypeMax(type, channel) - min;
    } else {
        min = 0;
        span = 1;
    }
}

// Channel c of a colour scaled to 0..1 by its type's limits.
double Normalised(const HLVector& color, int32_t c)
{
    double min = 0, span = 1;
    ChannelLimits(color.GetColorType(), c, min, span);
    return (color.GetUnchecked(c) - min) / span;
}

// A colour as bytes 0..255 of its normalised values, or a direction as signed bytes
// -255..255. Directions are differences, so they are scaled by the span alone, without the
// minimum of a colour.
void ToBytes(const HLVector& color, bool direction, HLVectorTmpl<int32_t>& bytes)
{
    const int32_t n = color.GetDim();
    bytes.SetDim(n);
    for (int32_t i = 0; i < n; ++i) {
        if (!direction) {
            bytes[i] = DoubleToByte(Normalised(color, i), 0, 1);
            continue;
        }
        double min = 0, span = 1;
        ChannelLimits(color.GetColorType(), i, min, span);
        const double v = color.GetUnchecked(i);
        const int32_t b = DoubleToByte(std::fabs(v) / span, 0, 1);
        bytes[i] = v < 0 ? -b : b;
    }
}

// The pixel width's matching and conversion calls, so one run walker serves both widths.
struct Pixels8
{
    static bool Match(HLReplaceColorTrafo& t, const HLColorReplacement& r, const uint8_t* in, uint8_t* out,
                      int32_t n, int32_t m)
    {
        return t.Match8(r, in, out, n, m);
    }
    static void Convert(HLTrafo& t, int32_t count, const uint8_t* const* in, uint8_t* const* out,
                        const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
    {
        t.ConvertPixels8(count, in, out, inSteps, outSteps, progress);
    }
    static bool CanConvert(const HLTrafo& t) { return t.CanConvertPixels8(); }
};

struct Pixels16
{
    static bool Match(HLReplaceColorTrafo& t, const HLColorReplacement& r, const uint16_t* in, uint16_t* out,
                      int32_t n, int32_t m)
    {
        return t.Match16(r, in, out, n, m);
    }
    static void Convert(HLTrafo& t, int32_t count, const uint16_t* const* in, uint16_t* const* out,
                        const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
    {
        t.ConvertPixels16(count, in, out, inSteps, outSteps, progress);
    }
    static bool CanConvert(const HLTrafo& t) { return t.CanConvertPixels16(); }
};

template <typename P>
using PixelsOf = std::conditional_t<sizeof(P) == 1, Pixels8, Pixels16>;

// The 8-bit match of Match8 and Match16 on input values whose high byte is taken by the shift.
// Results are written only after every test has passed, so the output may be the input.
template <int Shift, typename P>
bool MatchBytes(const HLColorReplacement& r, const P* x, P* out, int32_t n, int32_t m)
{
    const int32_t* src = r.sourceBytes.Data();
    const int32_t* dst = r.destinationBytes.Data();
    if (n != r.sourceBytes.GetDim())
        return false;
    const int32_t dstDim = r.destinationBytes.GetDim();
    if (m == 0)
        m = dstDim;
    else if (m != dstDim)
        return false;
    const int32_t tol = r.byteTolerance;
    constexpr int32_t kScale = Shift == 0 ? 1 : 257;
    if (r.kind == 1) {
        for (int32_t j = 0; j < n; ++j) {
            if (std::abs(static_cast<int32_t>(x[j] >> Shift) - src[j]) > tol)
                return false;
        }
        for (int32_t j = 0; j < m; ++j)
            out[j] = static_cast<P>(dst[j] * kScale);
        return true;
    }
    if (r.kind != 2)
        HLRaise(UndefProc, nullptr, kSource, 310);
    const int32_t* g = r.sourceDirectionBytes.Data();
    const int32_t* h = r.destinationDirectionBytes.Data();
    const int64_t square = r.directionSquare;
    // The difference must lie between 0 and the direction, widened by the tolerance so that a
    // channel the gradient does not move may still stray as far as the projection allows.
    int64_t c = 0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t d = static_cast<int32_t>(x[j] >> Shift) - src[j];
        if (d < std::min(0, g[j]) - tol || d > std::max(0, g[j]) + tol)
            return false;
        c += static_cast<int64_t>(d) * g[j];
    }
    if (square > 0) {
        for (int32_t j = 0; j < n; ++j) {
            const int64_t p = src[j] + g[j] * c / square;
            if (std::llabs(p - static_cast<int32_t>(x[j] >> Shift)) > tol)
                return false;
        }
    }
    for (int32_t j = 0; j < m; ++j) {
        int64_t v = dst[j];
        if (square > 0)
            v += h[j] * c / square;
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out[j] = static_cast<P>(v * kScale);
    }
    return true;
}

template <typename P>
bool EqualPixel(const P* const* in, const int32_t* steps, int64_t k, const P* pixel, int32_t n)
{
    for (int32_t c = 0; c < n; ++c) {
        if (in[c][k * steps[c]] != pixel[c])
            return false;
    }
    return true;
}

}  // namespace HLReplaceColorTrafoLocal

void HLColorReplacement::Prepare()
{
    using HLReplaceColorTrafoLocal::ToBytes;
    ToBytes(source, false, sourceBytes);
    ToBytes(destination, false, destinationBytes);
    ToBytes(sourceDirection, true, sourceDirectionBytes);
    ToBytes(destinationDirection, true, destinationDirectionBytes);
    directionSquare = sourceDirectionBytes * sourceDirectionBytes;
    byteTolerance = DoubleToByte(tolerance, 0, HLColorTypeRange(source.GetColorType()));
}

HLReplaceColorTrafo::HLReplaceColorTrafo(HLTrafo* trafo, bool adopt) : HLRefTrafo(trafo, adopt)
{
}

HLReplaceColorTrafo::HLReplaceColorTrafo(int32_t replaceMode) : replaceMode_(replaceMode)
{
}

HLReplaceColorTrafo::~HLReplaceColorTrafo() = default;

int32_t HLReplaceColorTrafo::GetSrcDim() const
{
    return ref_.GetPtr() ? ref_->GetSrcDim() : 0;
}

int32_t HLReplaceColorTrafo::GetDstDim(int32_t n) const
{
    return ref_.GetPtr() ? ref_->GetDstDim(n) : 0;
}

HLColorType HLReplaceColorTrafo::GetSrcType() const
{
    return ref_.GetPtr() ? ref_->GetSrcType() : 0;
}

HLColorType HLReplaceColorTrafo::GetDstType(HLColorType type) const
{
    return ref_.GetPtr() ? ref_->GetDstType(type) : 0;
}

void HLReplaceColorTrafo::SetReplaceMode(int32_t mode)
{
    replaceMode_ = mode;
}

int32_t HLReplaceColorTrafo::GetReplaceMode() const
{
    return replaceMode_;
}

void HLReplaceColorTrafo::RemoveAll()
{
    final_.RemoveAll();
    preTrafo_.RemoveAll();
    postTrafo_.RemoveAll();
}

HLArray<HLColorReplacement>& HLReplaceColorTrafo::ListFor(int32_t mode, int32_t line)
{
    if (mode == kFinal)
        return final_;
    if (mode == kPreTrafo)
        return preTrafo_;
    if (mode == kPostTrafo)
        return postTrafo_;
    HLRaise(ArgErr, "replace mode must be 1, 2 or 4", kSource, line);
}

const HLArray<HLColorReplacement>& HLReplaceColorTrafo::GetReplacements(int32_t mode) const
{
    return const_cast<HLReplaceColorTrafo*>(this)->ListFor(mode, 110);
}

void HLReplaceColorTrafo::AddReplaceColor(const HLVector& source, const HLVector& destination, int32_t mode,
                                          double tolerance)
{
    HLArray<HLColorReplacement>& list = ListFor(mode, 120);
    HLColorReplacement record;
    record.kind = 1;
    record.source = source;
    record.destination = destination;
    record.tolerance = tolerance;
    record.Prepare();
    list.Add(record);
}

void HLReplaceColorTrafo::AddReplaceGradient(const HLVector& lowSource, const HLVector& highSource,
                                             const HLVector& lowDestination, const HLVector& highDestination,
                                             int32_t mode, double tolerance)
{
    HLArray<HLColorReplacement>& list = ListFor(mode, 130);
    if (lowSource.MaxDistance(highSource) <= tolerance)
        return AddReplaceColor(lowSource, lowDestination, mode, tolerance);
    HLColorReplacement record;
    record.kind = 2;
    record.source = lowSource;
    record.destination = lowDestination;
    record.sourceDirection = highSource - lowSource;
    record.destinationDirection = highDestination - lowDestination;
    record.tolerance = tolerance;
    record.Prepare();
    list.Add(record);
}

bool HLReplaceColorTrafo::Match(const HLColorReplacement& record, const HLVector& input, HLVector& output,
                                HLColorType type)
{
    const int32_t n = input.GetDim();
    if (n != record.source.GetDim())
        return false;
    if (type != 0 && type != record.destination.GetColorType())
        return false;
    if (record.kind == 1) {
        if (input.MaxDistance(record.source) > record.tolerance)
            return false;
        output = record.destination;
        return true;
    }
    if (record.kind != 2)
        HLRaise(UndefProc, nullptr, kSource, 210);
    // The position s of the projection onto the source line, without limits: colours beyond
    // either end match the correspondingly extended destination.
    const double* x = input.GetData();
    const double* src = record.source.GetData();
    const double* g = record.sourceDirection.GetData();
    double q = 0, c = 0;
    for (int32_t j = 0; j < n; ++j) {
        q += g[j] * g[j];
        c += (x[j] - src[j]) * g[j];
    }
    const double s = q > 0 ? c / q : 0;
    for (int32_t j = 0; j < n; ++j) {
        if (std::fabs(x[j] - (src[j] + s * g[j])) > record.tolerance)
            return false;
    }
    HLVector result(record.destination);
    result.Detach();
    double* r = result.GetData();
    const double* h = record.destinationDirection.GetData();
    for (int32_t j = 0; j < result.GetDim(); ++j)
        r[j] += s * h[j];
    output = std::move(result);
    return true;
}

bool HLReplaceColorTrafo::Match8(const HLColorReplacement& record, const uint8_t* input, uint8_t* output,
                                 int32_t inCount, int32_t outCount)
{
    return HLReplaceColorTrafoLocal::MatchBytes<0>(record, input, output, inCount, outCount);
}

bool HLReplaceColorTrafo::Match16(const HLColorReplacement& record, const uint16_t* input, uint16_t* output,
                                  int32_t inCount, int32_t outCount)
{
    return HLReplaceColorTrafoLocal::MatchBytes<8>(record, input, output, inCount, outCount);
}

HLVector HLReplaceColorTrafo::DoTrafo(const HLVector& in)
{
    HLVector out(in);
    const HLColorType s = in.GetColorType();
    const HLColorType d = GetDstType(s);
    if (replaceMode_ & kFinal) {
        for (int32_t i = 0; i < final_.GetCount(); ++i) {
            if (Match(final_.GetConstData()[i], out, out, d))
                return out;
        }
    }
    if (replaceMode_ & kPreTrafo) {
        for (int32_t i = 0; i < preTrafo_.GetCount(); ++i) {
            if (Match(preTrafo_.GetConstData()[i], out, out, s))
                break;
        }
    }
    if (ref_.GetPtr())
        out = ref_->DoTrafo(out);
    if (replaceMode_ & kPostTrafo) {
        for (int32_t i = 0; i < postTrafo_.GetCount(); ++i) {
            if (Match(postTrafo_.GetConstData()[i], out, out, d))
                break;
        }
    }
    return out;
}

template <typename P>
bool HLReplaceColorTrafo::CanConvertPixels8Or16() const
{
    return ref_.GetPtr() && GetSrcDim() <= kMaxChannels && GetDstDim(0) <= kMaxChannels &&
           HLReplaceColorTrafoLocal::PixelsOf<P>::CanConvert(*ref_);
}

bool HLReplaceColorTrafo::CanConvertPixels8() const
{
    return CanConvertPixels8Or16<uint8_t>();
}

bool HLReplaceColorTrafo::CanConvertPixels16() const
{
    return CanConvertPixels8Or16<uint16_t>();
}

template <typename P>
bool HLReplaceColorTrafo::MatchList(const HLArray<HLColorReplacement>& list, const P* input, P* output,
                                    int32_t inCount, int32_t outCount)
{
    const HLColorReplacement* records = list.GetConstData();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (HLReplaceColorTrafoLocal::PixelsOf<P>::Match(*this, records[i], input, output, inCount, outCount))
            return true;
    }
    return false;
}

template <typename P>
void HLReplaceColorTrafo::ConvertRuns(int32_t count, const P* const* in, P* const* out, const int32_t* inSteps,
                                      const int32_t* outSteps, HLProgress* progress)
{
    using namespace HLReplaceColorTrafoLocal;
    if (count <= 0 || !in || !out)
        return;
    if (!ref_.GetPtr())
        HLRaise(UnexpectedErr, "no referenced transform", kSource, 410);
    if (replaceMode_ == 0)
        return PixelsOf<P>::Convert(*ref_, count, in, out, inSteps, outSteps, progress);
    if (!CanConvertPixels8Or16<P>())
        HLRaise(UnexpectedErr, "the referenced transform cannot convert these pixels", kSource, 420);
    const int32_t n = GetSrcDim();
    const int32_t m = GetDstDim(0);
    // The referenced transform sees one pixel in buffers of its own, apart from each other, so it
    // never reads a channel it has already written, whatever the two channel counts.
    P inPixel[kMaxChannels] = {};
    P outPixel[kMaxChannels] = {};
    const P* inPtr[kMaxChannels];
    P* outPtr[kMaxChannels];
    int32_t ones[kMaxChannels];
    for (int32_t c = 0; c < kMaxChannels; ++c) {
        inPtr[c] = inPixel + c;
        outPtr[c] = outPixel + c;
        ones[c] = 1;
    }
    HLTrafo& ref = *ref_;
    int64_t u = 0;
    while (u < count) {
        for (int32_t c = 0; c < n; ++c)
            inPixel[c] = in[c][u * inSteps[c]];
        int64_t end = u + 1;
        while (end < count && EqualPixel(in, inSteps, end, inPixel, n))
            ++end;
        if (!((replaceMode_ & kFinal) && MatchList(final_, inPixel, outPixel, n, m))) {
            if (replaceMode_ & kPreTrafo)
                MatchList(preTrafo_, inPixel, inPixel, n, n);
            PixelsOf<P>::Convert(ref, 1, inPtr, outPtr, ones, ones, progress);
            if (replaceMode_ & kPostTrafo)
                MatchList(postTrafo_, outPixel, outPixel, m, m);
        }
        for (int64_t k = u; k < end; ++k) {
            for (int32_t c = 0; c < m; ++c)
                out[c][k * outSteps[c]] = outPixel[c];
        }
        u = end;
    }
}

void HLReplaceColorTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                         const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    ConvertRuns(count, in, out, inSteps, outSteps, progress);
}

void HLReplaceColorTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                          const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    ConvertRuns(count, in, out, inSteps, outSteps, progress);
}

int32_t HLReplaceColorTrafo::TestConversion(const HLVector& input, const HLVector& expected)
{
    using HLReplaceColorTrafoLocal::Normalised;
    int32_t result = 0;
    try {
        const HLVector r = DoTrafo(input);
        if (r.GetDim() != expected.GetDim() || r.Distance(expected) > 0)
            result |= 1;
        const int32_t n = GetSrcDim();
        const int32_t m = GetDstDim(0);
        if (CanConvertPixels8()) {
            uint8_t in8[kMaxChannels] = {}, out8[kMaxChannels] = {};
            for (int32_t c = 0; c < n && c < input.GetDim(); ++c)
                in8[c] = DoubleToByte(Normalised(input, c), 0, 1);
            ConvertImage8(1, 1, in8, out8, 0, 0, nullptr);
            bool differs = expected.GetDim() != m;
            for (int32_t c = 0; c < m && c < expected.GetDim(); ++c)
                differs |= std::abs(DoubleToByte(Normalised(expected, c), 0, 1) - out8[c]) > 1;
            if (differs)
                result |= 2;
        }
        if (CanConvertPixels16()) {
            uint16_t in16[kMaxChannels] = {}, out16[kMaxChannels] = {};
            for (int32_t c = 0; c < n && c < input.GetDim(); ++c)
                in16[c] = DoubleToWord(Normalised(input, c), 0, 1);
            ConvertImage16(1, 1, in16, out16, 0, 0, nullptr);
            bool differs = expected.GetDim() != m;
            for (int32_t c = 0; c < m && c < expected.GetDim(); ++c)
                differs |= std::abs(DoubleToWord(Normalised(expected, c), 0, 1) - out16[c]) > 255;
            if (differs)
                result |= 4;
        }
    } catch (const HLError&) {
        result |= 8;
    }
    return result;
}
