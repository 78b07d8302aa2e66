// The spatial operations of HLPixMap and their line filters: separable resampling, the integer
// blur with Gaussian or triangle kernels, the 5 x 5 convolution of the 8-bit values, unsharp
// masking in horizontal strips and the estimate of a sharpening amount that keeps clipping rare.
// All of them work on the stored sample values, channel by channel, in integer arithmetic.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "HLColor/HLChannelBlendTrafo.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapTools.h"

namespace {

constexpr uint64_t kPixMapSharpenDefaultBudget = 104857600;  // 100 MiB
// Shared by all pixel maps: the number of bytes a strip in Sharpen should reach.
uint64_t gPixMapSharpenBudget = kPixMapSharpenDefaultBudget;

// Releases the map's lock on each way out of a scope, exceptions included. Unlock may raise here,
// and a destructor must not let that escape.
class PixMapFilterUnlock
{
public:
    explicit PixMapFilterUnlock(HLPixMap& map) : map_(map) {}
    PixMapFilterUnlock(const PixMapFilterUnlock&) = delete;
    PixMapFilterUnlock& operator=(const PixMapFilterUnlock&) = delete;
    ~PixMapFilterUnlock()
    {
        try {
            map_.Unlock();
        } catch (...) {
        }
    }

private:
    HLPixMap& map_;
};

class PixMapFilterDataUnlock
{
public:
    explicit PixMapFilterDataUnlock(HLPixMapData& data) : data_(data) {}
    PixMapFilterDataUnlock(const PixMapFilterDataUnlock&) = delete;
    PixMapFilterDataUnlock& operator=(const PixMapFilterDataUnlock&) = delete;
    ~PixMapFilterDataUnlock() { data_.Unlock(); }

private:
    HLPixMapData& data_;
};

const char* const kPixMapFilterSource = "Source/HLPixMap/HLPixMapFilters";

// Repeats the edge samples beyond the line: with s = 5, index -2 becomes 0 and index 7 becomes 4.
inline int64_t PixMapClampIndex(int64_t i, int32_t s)
{
    return i < 0 ? 0 : (i >= s ? s - 1 : i);
}

// B and C of the scaled reducing filters.
void PixMapScaledFilter(int32_t type, double* b, double* c)
{
    switch (type) {
    case 8: *b = 1.0; *c = 0.0; break;
    case 10: *b = 1.0 / 3.0; *c = 0.5; break;
    default: *b = 0.0; *c = 0.5; break;
    }
}

// The four interpolating weights of a cubic type at phase r and the divisor; 8-10 enlarge as 4-6.
void PixMapCubicWeights(int32_t type, int64_t r, int64_t w[4], int64_t* divisor)
{
    // r counts fifteenths of the distance between two samples, so W, X and Y are the cube, square
    // and first power of r / 15, each times 3375. In every case the four weights add up to the
    // divisor, which keeps a constant line constant; a change to one weight has to be balanced in
    // the others.
    const int64_t W = r * r * r, X = 15 * r * r, Y = 225 * r;
    switch (type) {
    case 4:
    case 8:
        w[0] = 3 * X - 3 * Y - W + 3375;
        w[1] = 3 * (W + 2 * (2250 - X));
        w[2] = 3 * (Y + X - W + 1125);
        w[3] = W;
        *divisor = 20250;
        break;
    case 6:
    case 10:
        w[0] = r * (Y - 2025) - 7 * W + 3375;
        w[1] = 21 * W + 36 * (1500 - X);
        w[2] = 9 * (3 * (X + 125) + Y) - 21 * W;
        w[3] = 7 * W - 90 * r * r;
        *divisor = 60750;
        break;
    case 7:
        // Weights and divisor are exactly twice those of the default case, so the quotient is the
        // same.
        w[0] = 6 * (2 * X - Y - W);
        w[1] = 18 * W + 30 * (1350 - X);
        w[2] = 6 * (4 * X + Y - 3 * W);
        w[3] = 6 * (W - X);
        *divisor = 40500;
        break;
    default:  // 0, 5, 9: Catmull-Rom
        // At r = 0 the weights are 0, 20250, 0, 0, so an output that falls on a sample returns it
        // unchanged. Between samples the outer weights turn negative and the result can leave the
        // sample range, which is why the callers clamp it.
        w[0] = 3 * (2 * X - Y - W);
        w[1] = 15 * (1350 - X) + 9 * W;
        w[2] = 3 * (4 * X + Y - 3 * W);
        w[3] = 3 * (W - X);
        *divisor = 20250;
        break;
    }
}

// One output of a four-tap table: the clamped sample indices and the integer weights.
struct PixMapTap
{
    int32_t index[4];
    int64_t weight[4];
};

void PixMapSetTap(PixMapTap& tap, const int64_t w[4], int64_t first, int32_t s)
{
    for (int32_t k = 0; k < 4; ++k) {
        tap.index[k] = int32_t(PixMapClampIndex(first + k, s));
        tap.weight[k] = w[k];
    }
}

// A single sample at full weight.
void PixMapSetSample(PixMapTap& tap, int64_t index, int64_t divisor, int32_t s)
{
    // The weight sits in the second tap, so the taps start one sample earlier. The other three
    // have weight 0 but still get clamped, readable indices.
    const int64_t w[4] = {0, divisor, 0, 0};
    PixMapSetTap(tap, w, index - 1, s);
}

// The taps of the enlarging types: output i lies between the samples j - 1 and j at the
// fraction acc / d of the running accumulator.
int64_t PixMapEnlargeTaps(PixMapTap* taps, int32_t d, int32_t s, int32_t type)
{
    int64_t divisor = type == 1 ? 1 : (type == 2 ? d : 0);
    if (type == 1) {
        // Repeats samples by rounding the position down: 2 samples enlarged to 5 give the indices
        // 0, 0, 0, 1, 1.
        for (int32_t i = 0; i < d; ++i)
            PixMapSetSample(taps[i], std::min<int64_t>(int64_t(i) * s / d, s - 1), 1, s);
        return divisor;
    }
    int64_t acc = d / 2, j = 0;
    int64_t w[4];
    for (int32_t i = 0; i < d; ++i) {
        if (type == 2) {
            if (j <= 0 || j >= s || acc == 0) {
                PixMapSetSample(taps[i], j <= 0 ? 0 : (j >= s ? s - 1 : j - 1), divisor, s);
            } else {
                const int64_t linear[4] = {0, d - acc, acc, 0};
                PixMapSetTap(taps[i], linear, j - 2, s);
            }
        } else {
            // acc is below d, so the phase stays within 0..30 for type 3 and 0..14 for the cubics.
            // The full step is never needed: it is phase 0 of the next pair.
            HLResampleIntegerWeights(type, (type == 3 ? 31 : 15) * acc / d, w, &divisor);
            PixMapSetTap(taps[i], w, j - 2, s);
        }
        acc += s;
        if (acc >= d) {
            acc -= d;
            ++j;
        }
    }
    return divisor;
}

// The taps of the cubics point-sampled at the output centres when reducing.
int64_t PixMapPointTaps(PixMapTap* taps, int32_t d, int32_t s, int32_t type)
{
    int64_t w[4], divisor = 1;
    for (int32_t i = 0; i < d; ++i) {
        // Finds the sample c whose centre lies at or before the output's centre, and the phase
        // from there on. For s = 8, d = 3, i = 0 the centre is at 1.33; sample 1 has its centre at
        // 1.5, so c drops to 0, t is 0.83 and r is 12. Only four samples are read however strong
        // the reduction is, so input between them has no influence.
        const double x = (i + 0.5) / d;
        int64_t c = int64_t(std::floor(s * x));
        if ((c + 0.5) / s > x)
            --c;
        const double t = s * x - (double(std::max<int64_t>(c, 0)) + 0.5);
        const int64_t r = std::clamp<int64_t>(int64_t(std::floor(15.0 * d * t)) / d, 0, 14);
        HLResampleIntegerWeights(type, r, w, &divisor);
        PixMapSetTap(taps[i], w, c - 1, s);
    }
    return divisor;
}

// A line through the cache's four-tap table, filled when the cache holds none for this pass.
void PixMapResampleTaps(HLResampleWeights& cache, int32_t* out, int32_t d, const int32_t* in, int32_t s,
                        int32_t type)
{
    // Type and both lengths form the key, so a cache used for another pass is refilled instead of
    // giving wrong indices. The table is kept as raw bytes, hence the size in bytes and the casts.
    if (cache.taps.empty() || cache.tapType != type || cache.tapIn != s || cache.tapOut != d) {
        cache.taps.resize(size_t(d) * sizeof(PixMapTap));
        auto* taps = reinterpret_cast<PixMapTap*>(cache.taps.data());
        cache.tapDivisor = d > s ? PixMapEnlargeTaps(taps, d, s, type) : PixMapPointTaps(taps, d, s, type);
        cache.tapType = type;
        cache.tapIn = s;
        cache.tapOut = d;
    }
    const auto* taps = reinterpret_cast<const PixMapTap*>(cache.taps.data());
    // The quotient in double precision truncates as the integer division does: the sums are
    // exact, and a quotient is an integer exactly or at least 1 / divisor away from one.
    const double divisor = double(cache.tapDivisor);
    for (int32_t i = 0; i < d; ++i) {
        const PixMapTap& t = taps[i];
        const int64_t sum = t.weight[0] * in[t.index[0]] + t.weight[1] * in[t.index[1]] +
                            t.weight[2] * in[t.index[2]] + t.weight[3] * in[t.index[3]];
        out[i] = int32_t(double(sum) / divisor);
    }
}

// Averages by area in integers, splitting an input that straddles two outputs. For 10, 20, 30, 40,
// 50 reduced to 2, each input weighs 2 and each output collects 5. The third sample gives 1 to the
// first output, (20 + 40 + 30) / 5 = 18, and 1 to the second, (30 + 80 + 100) / 5 = 42.
void PixMapReduceArea(int32_t* out, int32_t d, const int32_t* in, int32_t s)
{
    // Every input carries the weight d, every output collects s.
    int64_t sum = 0, have = 0;
    int32_t o = 0;
    for (int32_t k = 0; k < s && o < d; ++k) {
        const int64_t v = in[k];
        if (have + d < s) {
            sum += v * d;
            have += d;
            continue;
        }
        // d < s, so one input completes at most one output, and what is left of its weight starts
        // the next sum.
        const int64_t part = s - have;
        out[o++] = int32_t((sum + v * part) / s);
        have = d - part;
        sum = v * have;
    }
    for (; o < d; ++o)
        out[o] = int32_t(sum / s);
}

void PixMapReduceTriangle(int32_t* out, int32_t d, const int32_t* in, int32_t s)
{
    for (int32_t i = 0; i < d; ++i) {
        const int64_t first = int64_t(i) * s / d;
        const int64_t last = std::min<int64_t>(int64_t(i + 1) * s / d, s - 1);
        int64_t sum = 0, weights = 0;
        for (int64_t k = first; k <= last; ++k) {
            // The weight falls linearly with the distance from the output's centre, scaled by 2 *
            // d to stay an integer. Reducing 10, 20, 30, 40 to 2, output 0 weighs samples 0 to 2
            // by 4, 8, 4 and gives 320 / 16 = 20. Output 1 has just samples 2 and 3 with 4 and 8
            // and gives 440 / 12 = 36; dividing by the weights actually used evens out the cut
            // edge.
            const int64_t w = 2 * int64_t(s) - std::llabs(2 * k * d - (2 * int64_t(i) + 1) * s);
            if (w > 0) {
                sum += w * in[k];
                weights += w;
            }
        }
        out[i] = weights ? int32_t(sum / weights) : 0;
    }
}

void PixMapReduceScaled(HLResampleWeights& cache, int32_t* out, int32_t d, const int32_t* in, int32_t s,
                        int32_t type)
{
    double b = 0, c = 0.5;
    PixMapScaledFilter(type, &b, &c);
    const double r = double(d) / double(s);
    // The filter reaches 2 output pixels to each side, which is 2 / r input samples. Reducing 100
    // samples to 25 gives r = 0.25, hw = 8 and 17 taps per output.
    const int64_t hw = int64_t(std::floor(2.0 / r));
    const size_t taps = size_t(2 * hw + 1);
    const size_t need = taps * size_t(d);
    // The first line fills the weights and later lines reuse them. Only emptiness and size are
    // tested, so the caller has to clear the cache before a pass with other lengths or another
    // type; a table that happens to be large enough would be used without notice.
    const bool fill = cache.weights.empty();
    if (fill)
        cache.weights.resize(need);
    else if (cache.weights.size() < need)
        HLRaise(IndexError, "resampling weights of another ratio", kPixMapFilterSource, 230);
    double* weights = cache.weights.data();
    for (int32_t i = 0; i < d; ++i) {
        const int64_t o = int64_t(std::floor(s * ((i + 0.5) / d)));
        double* row = weights + size_t(i) * taps;
        double sum = 0, total = 0;
        for (int64_t k = 0; k < int64_t(taps); ++k) {
            const int64_t j = o - hw + k;
            // The distance is measured in output pixels, which widens the filter over the input as
            // the reduction grows and lets every input under it contribute.
            if (fill)
                row[k] = HLMitchellFilter(b, c, (i + 0.5) - (j + 0.5) * r);
            sum += row[k] * in[PixMapClampIndex(j, s)];
            total += row[k];
        }
        // Divided by the weights' own sum, so that a constant line stays constant; the small
        // allowance keeps a sum just below an integer from dropping a whole step.
        const double v = total != 0 ? sum / total : sum * r;
        out[i] = int32_t(std::trunc(v + (v >= 0 ? 1e-7 : -1e-7)));
    }
}

// A block of count neighbouring samples of every row, gathered into one line per sample.
template <typename T>
void PixMapGatherBlock(const T* image, size_t stride, size_t first, size_t count, int32_t rows, int32_t* lines)
{
    for (int32_t y = 0; y < rows; ++y) {
        const T* row = image + size_t(y) * stride + first;
        for (size_t j = 0; j < count; ++j)
            lines[j * size_t(rows) + y] = row[j];
    }
}

// The lines back into the rows, limited to 0..top.
template <typename T>
void PixMapScatterBlock(const int32_t* lines, T* image, size_t stride, size_t first, size_t count, int32_t rows,
                        int32_t top)
{
    for (int32_t y = 0; y < rows; ++y) {
        T* row = image + size_t(y) * stride + first;
        for (size_t j = 0; j < count; ++j)
            row[j] = T(std::clamp(lines[j * size_t(rows) + y], 0, top));
    }
}

}  // namespace

// An even, piecewise cubic curve that is zero from distance 2 on. For b = 0 and c = 0.5 it is 1 at
// distance 0 and 0 at distance 1; for b = 1 and c = 0 it is 4/6 and 1/6, so even a sample hit
// exactly is mixed with its neighbours.
double HLMitchellFilter(double b, double c, double x)
{
    x = std::fabs(x);
    if (x < 1)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6;
    if (x < 2)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6;
    return 0;
}

// Types 11 and 100 exist only for reduction or equal length. HLResampleLine raises on whatever
// fails here, so callers that give up data first must ask beforehand.
bool HLResampleTypeValid(int32_t type, int32_t d, int32_t s)
{
    if (type >= 0 && type <= 10)
        return true;
    if (type == 11 || type == 100)
        return d <= s;
    return false;
}

void HLResampleIntegerWeights(int32_t type, int64_t r, int64_t weights[4], int64_t* divisor)
{
    // Here the phase counts 31 steps between two samples, not 15. The weights add up to 1922 at
    // any h; h = 0 gives 0, 1922, 0, 0 and h = 31 gives 0, 0, 1922, 0.
    if (type == 3) {
        const int64_t h = r;
        weights[0] = h * h - 31 * h;
        weights[1] = 1922 - 31 * h - h * h;
        weights[2] = 93 * h - h * h;
        weights[3] = h * h - 31 * h;
        *divisor = 1922;
        return;
    }
    PixMapCubicWeights(type, r, weights, divisor);
}

// Picks the method by direction and type. in and out must be separate lines, as outputs are
// written while inputs are still to be read. The results are not limited to the sample range. The
// cache may serve many lines, as long as lengths and type stay the same.
void HLResampleLine(HLResampleWeights& cache, int32_t* out, int32_t d, const int32_t* in, int32_t s, int32_t type)
{
    if (d <= 0)
        return;
    if (s <= 0) {
        std::fill(out, out + d, 0);
        return;
    }
    if (!HLResampleTypeValid(type, d, s))
        HLRaise(ArgErr, "no such resampling filter for this direction", kPixMapFilterSource, 300);
    if (d == s) {
        std::copy(in, in + s, out);
        return;
    }
    if (d > s) {
        PixMapResampleTaps(cache, out, d, in, s, type);
        return;
    }
    switch (type) {
    case 1:
        // A single output takes the middle sample, as the general formula would divide by d - 1 =
        // 0. For s = 10 and d = 3 that formula gives 1, 5 and 10, and the clamp turns the last
        // into 9.
        if (d == 1) {
            out[0] = in[s / 2];
        } else {
            for (int32_t i = 0; i < d; ++i)
                out[i] = in[PixMapClampIndex(s / (2 * int64_t(d)) + int64_t(i) * (s - 1) / (d - 1), s)];
        }
        break;
    case 2: PixMapReduceArea(out, d, in, s); break;
    case 3: PixMapReduceTriangle(out, d, in, s); break;
    case 4:
    case 5:
    case 6:
    case 7: PixMapResampleTaps(cache, out, d, in, s, type); break;
    // Types 0, 8 to 11 and 100 get here and share the scaled filter, which differs only in B and
    // C.
    default: PixMapReduceScaled(cache, out, d, in, s, type); break;
    }
}

// Resampling of pixel maps.

void HLPixMap::Resize(int32_t width, int32_t height, int32_t filter, HLProgress* progress)
{
    if (width == width_ && height == height_)
        return;
    ConvertFormat(0);
    if (width <= 0 || height <= 0)
        HLRaise(GeneralErr, "a pixel map cannot be resampled to no pixels", kSource, 1300);
    // An unknown filter fails before the pixels are given up.
    if (!HLResampleTypeValid(filter, width, width_) || !HLResampleTypeValid(filter, height, height_))
        HLRaise(ArgErr, "no such resampling filter for this direction", kSource, 1303);
    // The old pixels go to a map of their own, because Allocate replaces the storage of this one
    // and ResampleFrom refuses to read from its own target.
    HLObjectPtr<HLPixMap> old(new HLPixMap(), true);
    old->SetSize(width_, height_, colorType_, format_);
    old->SetData(data_, false, format_);
    Allocate(width, height, colorType_, format_, 0, -1);
    ResampleFrom(old.GetPtr(), filter, progress);
}

// Works in two passes: every source row is brought to the new width in an intermediate image, then
// every column of that to the new height. Both maps need the same sample format and channel count,
// and this one must already have its final size and storage. Each pass reports half of the
// progress.
void HLPixMap::ResampleFrom(HLPixMap* source, int32_t filter, HLProgress* progress)
{
    if (!source || source == this)
        HLRaise(ArgErr, "the source must be another pixel map", kSource, 1315);
    const int32_t w = width_, h = height_, sw = source->GetWidth(), sh = source->GetHeight();
    const int32_t c = source->GetChannels();
    if ((format_ != kFormat8 && format_ != kFormat16) || source->GetFormat() != format_ || c != channels_)
        HLRaise(FormatErr, "the pixel maps differ in their sample format", kSource, 1319);
    if (w <= 0 || h <= 0 || !data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 1321);
    if (!HLResampleTypeValid(filter, w, sw) || !HLResampleTypeValid(filter, h, sh))
        HLRaise(ArgErr, "no such resampling filter for this direction", kSource, 1323);
    const bool wide = format_ == kFormat16;
    const int32_t top = wide ? 65535 : 255;
    const size_t sample = wide ? 2 : 1;
    // The intermediate image: every source row resampled to the new width.
    uint64_t interSize = 0;
    // The product is checked in 64 bits, since a wrapped size would reserve too little for the
    // writes below.
    if (__builtin_mul_overflow(uint64_t(w) * uint64_t(c), uint64_t(sh), &interSize) ||
        __builtin_mul_overflow(interSize, uint64_t(sample), &interSize))
        HLRaise(MemFullErr, "pixel-map size too large", kSource, 1331);
    const size_t lineSize = size_t(std::max(std::max(w, h), std::max(sw, sh)));
    std::vector<int32_t> line(lineSize), result(lineSize);
    HLResampleWeights cache;
    HLObjectPtr<HLPixMapData> inter(NewPixelData(interSize, -1), true);
    if (interSize && sh > 0 && sw > 0) {
        uint8_t* ib = inter->LockWrite(0, interSize);
        if (!ib)
            HLRaise(BufferError, "no intermediate pixels", kSource, 1339);
        // This lock has to end with the block: the intermediate image is locked again for reading,
        // and the memory storage refuses a second lock.
        PixMapFilterDataUnlock unlockInter(*inter);
        for (int32_t r = 0; r < sh; ++r) {
            const uint8_t* row = source->GetRowData(r);
            PixMapFilterUnlock unlockRow(*source);
            for (int32_t k = 0; k < c; ++k) {
                if (wide) {
                    const auto* words = reinterpret_cast<const uint16_t*>(row);
                    for (int32_t x = 0; x < sw; ++x)
                        line[x] = words[size_t(x) * c + k];
                } else {
                    for (int32_t x = 0; x < sw; ++x)
                        line[x] = row[size_t(x) * c + k];
                }
                // All rows and channels share the same two lengths, so the weights are worked out
                // once for the pass.
                HLResampleLine(cache, result.data(), w, line.data(), sw, filter);
                const size_t base = size_t(r) * size_t(w) * c + k;
                if (wide) {
                    auto* words = reinterpret_cast<uint16_t*>(ib);
                    for (int32_t x = 0; x < w; ++x)
                        words[base + size_t(x) * c] = uint16_t(std::clamp(result[x], 0, top));
                } else {
                    for (int32_t x = 0; x < w; ++x)
                        ib[base + size_t(x) * c] = uint8_t(std::clamp(result[x], 0, top));
                }
            }
            if (progress)
                progress->SetProgress(0.5 * (r + 1) / sh);
        }
    }
    // The columns have other lengths than the rows, and the scaled filter does not notice that by
    // itself.
    cache.Clear();
    const uint8_t* ib = interSize ? inter->LockRead(0, interSize) : nullptr;
    if (interSize && !ib)
        HLRaise(BufferError, "no intermediate pixels", kSource, 1370);
    struct InterUnlock
    {
        HLPixMapData* data;
        ~InterUnlock()
        {
            if (data)
                data->Unlock();
        }
    } unlockInter{ib ? inter.GetPtr() : nullptr};
    // Write access is enough, as the blocks below cover every sample of the result.
    uint8_t* out = GetAllDataWrite();
    PixMapFilterUnlock unlockThis(*this);
    // The columns go in blocks of neighbouring pixels, so that every row of the intermediate
    // and of the result is walked once per block rather than once per column.
    const size_t stride = size_t(w) * c;
    const int32_t blockPixels = 16;
    const size_t blockSamples = size_t(blockPixels) * c;
    std::vector<int32_t> columns(blockSamples * size_t(std::max(sh, 1))), results(blockSamples * size_t(h));
    for (int32_t x0 = 0; x0 < w; x0 += blockPixels) {
        const size_t first = size_t(x0) * c;
        // The lines are counted in samples, so each channel of a pixel is a line of its own: a
        // full block of a three-channel image has 48 of them.
        const size_t count = size_t(std::min(blockPixels, w - x0)) * c;
        if (ib) {
            if (wide)
                PixMapGatherBlock(reinterpret_cast<const uint16_t*>(ib), stride, first, count, sh, columns.data());
            else
                PixMapGatherBlock(ib, stride, first, count, sh, columns.data());
        }
        // Without an intermediate image the input length is 0, and HLResampleLine then writes
        // zeros.
        for (size_t j = 0; j < count; ++j)
            HLResampleLine(cache, results.data() + j * size_t(h), h, columns.data() + j * size_t(sh), ib ? sh : 0,
                           filter);
        if (wide)
            PixMapScatterBlock(results.data(), reinterpret_cast<uint16_t*>(out), stride, first, count, h, top);
        else
            PixMapScatterBlock(results.data(), out, stride, first, count, h, top);
        if (progress)
            progress->SetProgress(0.5 + 0.5 * std::min(x0 + blockPixels, w) / w);
    }
}

// Blur kernels and line filters.

int32_t HLGaussKernel(int32_t* weights, double sigma)
{
    const double s = std::max(sigma, 0.1);
    const double e = std::clamp(1000.0 / s, 1.0, 100.0);
    weights[0] = int32_t(e);
    int32_t length = weights[0] == 0 ? 0 : kHLBlurKernelSize;
    for (int32_t k = 1; k < kHLBlurKernelSize; ++k) {
        weights[k] = int32_t(e * std::exp(-double(k) * k / (2 * s * s)));
        if (weights[k] == 0 && length == kHLBlurKernelSize)
            length = k;
    }
    return length;
}

// Weights fall from half to 1: a radius of 3.7 gives 3, 2, 1 and length 3. A radius below 1 gives
// length 0.
int32_t HLTriangleKernel(int32_t* weights, double radius)
{
    // The half-width is limited to the kernel's 255 weights.
    const int32_t half = int32_t(std::min(std::max(radius, 0.1), double(kHLBlurKernelSize)));
    for (int32_t k = 0; k < kHLBlurKernelSize; ++k)
        weights[k] = k < half ? half - k : 0;
    return half;
}

void HLMakeBlurKernel(double& radius, int32_t& mode, int32_t& length, int32_t* weights)
{
    if (mode == 0 || mode == 2) {
        if (radius < 2) {
            mode = 5;
        } else {
            radius *= 2.3;
            mode = 4;
        }
    }
    if (mode == 5) {
        // The two pieces meet without a jump: both give 0.33 at radius 0.1, and the second reaches
        // 1 at radius 1, from where the radius is used as it is. A radius of 0.5 becomes about
        // 0.63.
        if (radius < 0.1)
            radius *= 3.3;
        else if (radius < 1)
            radius = (radius - 0.1) * (1 - 0.33) / 0.9 + 0.33;
        mode = 1;
    }
    switch (mode) {
    case 1: length = HLGaussKernel(weights, radius); break;
    case 3:
    case 4: length = HLTriangleKernel(weights, radius); break;
    default:
        std::fill(weights, weights + kHLBlurKernelSize, 0);
        length = 0;
        break;
    }
}

// Averages each sample with its neighbours, using the half kernel on both sides. The weights must
// not be negative, as they are multiplied unsigned, and out must not be in.
void HLConvolveLine(uint32_t* out, const uint32_t* in, int32_t n, const int32_t* weights, int32_t length)
{
    length = std::min(length, kHLBlurKernelSize);
    if (length <= 0) {
        std::fill(out, out + std::max(n, 0), 0u);
        return;
    }
    int64_t full = weights[0];
    for (int32_t k = 1; k < length; ++k)
        full += 2 * int64_t(weights[k]);
    for (int32_t i = 0; i < n; ++i) {
        uint64_t sum = uint64_t(weights[0]) * in[i];
        int64_t total = weights[0];
        // Away from the ends all neighbours exist and the divisor is constant. Near an end only
        // the weights that meet a sample count: with 100, 60, 13, 1 the divisor is 248 inside and
        // 174 at the first sample of a long enough line. The edges therefore do not darken.
        if (i >= length - 1 && i + length - 1 < n) {
            for (int32_t k = 1; k < length; ++k)
                sum += uint64_t(weights[k]) * (uint64_t(in[i - k]) + in[i + k]);
            total = full;
        } else {
            for (int32_t k = 1; k < length; ++k) {
                if (i - k >= 0) {
                    sum += uint64_t(weights[k]) * in[i - k];
                    total += weights[k];
                }
                if (i + k < n) {
                    sum += uint64_t(weights[k]) * in[i + k];
                    total += weights[k];
                }
            }
        }
        out[i] = uint32_t(total > 0 ? sum / uint64_t(total) : sum);
    }
}

void HLTriangleAverageLine(uint32_t* out, const uint32_t* in, int32_t n, int32_t length)
{
    if (n <= 0)
        return;
    if (length <= 1) {
        std::copy(in, in + n, out);
        return;
    }
    const int64_t l = length;
    // The weighted sum and weight sum at position 0, then the running sums of the samples
    // i..i + L - 1 (ahead) and i - L..i - 1 (behind), limited to the line.
    int64_t sum = 0, total = 0, ahead = 0, aheadCount = 0, behind = 0, behindCount = 0;
    for (int64_t k = 0; k < std::min<int64_t>(l, n); ++k) {
        sum += (l - k) * in[k];
        total += l - k;
        ahead += in[k];
        ++aheadCount;
    }
    for (int32_t i = 0;; ++i) {
        out[i] = uint32_t(sum / total);
        if (i + 1 >= n)
            break;
        // Moving to i + 1: the window ahead loses sample i and gains i + L; behind gains i and
        // loses i - L.
        ahead -= in[i];
        --aheadCount;
        if (i + l < n) {
            ahead += in[i + l];
            ++aheadCount;
        }
        behind += in[i];
        ++behindCount;
        if (i - l >= 0) {
            behind -= in[i - l];
            --behindCount;
        }
        // One step to the right raises the weight of each sample ahead by one and lowers that of
        // each sample behind by one, so the difference of the two running sums is the whole
        // change.
        sum += ahead - behind;
        total += aheadCount - behindCount;
    }
}

// Sorts samples by the sharpening percentage at which they would reach the end of their range. For
// a value of 240 smoothed to 210 the deviation is 30 and the headroom 15, so bin 50 is raised.
// Deviations below the threshold go to bin 100. The histogram needs 101 entries and is added to,
// not cleared, so that several lines can be collected.
int64_t HLSharpenHeadroomHistogram(const uint32_t* line, int32_t n, int64_t* histogram, const uint32_t* smoothed,
                                   uint32_t threshold)
{
    // The range is taken from the line itself: a single value above 255 makes it 65535.
    uint32_t top = 255;
    for (int32_t i = 0; i < n; ++i)
        if (line[i] > 255) {
            top = 65535;
            break;
        }
    int64_t counted = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = line[i], b = smoothed[i];
        // Samples without deviation do not change under sharpening; skipping them also keeps the
        // division below from meeting a zero.
        if (v == b)
            continue;
        const uint32_t deviation = v > b ? v - b : b - v;
        const uint32_t headroom = v > b ? (v <= top ? top - v : 0) : v;
        const uint32_t bin = deviation < threshold ? 100u : std::min<uint32_t>(headroom * 100u / deviation, 100u);
        ++histogram[bin];
        ++counted;
    }
    return counted;
}

void HLSetSharpenStripBudget(uint64_t bytes)
{
    gPixMapSharpenBudget = bytes ? bytes : kPixMapSharpenDefaultBudget;
}

uint64_t HLGetSharpenStripBudget()
{
    return gPixMapSharpenBudget;
}

// Filters of pixel maps.

void HLPixMap::Blur(double radius, int32_t mode, HLProgress* progress)
{
    ConvertFormat(0);
    int32_t weights[kHLBlurKernelSize];
    int32_t length = 0;
    HLMakeBlurKernel(radius, mode, length, weights);
    // A kernel with at most its centre weight would change nothing, so the pixels are not even
    // locked.
    if (length <= 1)
        return;
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 1560);
    if (GetImageBytes() == 0)
        return;
    uint8_t* bytes = GetAllDataReadWrite();
    PixMapFilterUnlock unlock(*this);
    const bool wide = format_ == kFormat16;
    auto* words = reinterpret_cast<uint16_t*>(bytes);
    const size_t lineSize = size_t(std::max(width_, height_));
    std::vector<uint32_t> in(lineSize), out(lineSize);
    const size_t pixel = size_t(channels_);
    // One pass over a line of count samples, step samples apart, from the sample first on.
    auto pass = [&](size_t first, size_t step, int32_t count) {
        if (wide)
            for (int32_t i = 0; i < count; ++i)
                in[i] = words[first + size_t(i) * step];
        else
            for (int32_t i = 0; i < count; ++i)
                in[i] = bytes[first + size_t(i) * step];
        if (mode == 4)
            HLTriangleAverageLine(out.data(), in.data(), count, length);
        else
            HLConvolveLine(out.data(), in.data(), count, weights, length);
        if (wide)
            for (int32_t i = 0; i < count; ++i)
                words[first + size_t(i) * step] = uint16_t(out[i]);
        else
            for (int32_t i = 0; i < count; ++i)
                bytes[first + size_t(i) * step] = uint8_t(out[i]);
    };
    const size_t rowSamples = size_t(width_) * pixel;
    for (int32_t c = 0; c < channels_; ++c) {
        for (int32_t row = 0; row < height_; ++row) {
            pass(size_t(row) * rowSamples + c, pixel, width_);
            if (progress)
                progress->SetProgress((c + 0.5 * (row + 1) / height_) / channels_);
        }
        // Reads the samples the row loop has just blurred; the two passes together give the
        // two-dimensional blur, so the channel's rows must be finished first.
        for (int32_t col = 0; col < width_; ++col) {
            pass(size_t(col) * pixel + c, rowSamples, height_);
            if (progress)
                progress->SetProgress((c + 0.5 + 0.5 * (col + 1) / width_) / channels_);
        }
    }
}

void HLPixMap::Convolve5x5(const int32_t kernel[25], int32_t divisor)
{
    // 16-bit images are filtered on 8-bit copies of their rows and written back through the
    // 8-bit rectangle access, as the filter is meant for 8-bit work.
    if (width_ < 5 || height_ < 5)
        return;
    if (!kernel)
        HLRaise(ArgErr, "no kernel", kSource, 1612);
    const size_t rowBytes = size_t(width_) * size_t(channels_);
    std::vector<uint8_t> ring(5 * rowBytes), result(rowBytes);
    // Keeps the five unfiltered rows around the current one, because WriteRect8 overwrites the
    // image row by row while the next rows still need the old values. Row r + 2 takes the slot of
    // row r - 3: at r = 4, row 6 goes to slot 1, where row 1 is no longer needed.
    auto slot = [&](int32_t row) { return ring.data() + size_t(row % 5) * rowBytes; };
    ReadRect8(0, 0, width_, 1, slot(0));
    ReadRect8(0, 1, width_, 1, slot(1));
    const int32_t ch = channels_;
    for (int32_t r = 0; r < height_; ++r) {
        if (r + 2 < height_)
            ReadRect8(0, r + 2, width_, 1, slot(r + 2));
        const uint8_t* rows[5];
        for (int32_t dy = 0; dy < 5; ++dy)
            rows[dy] = slot(std::clamp(r + dy - 2, 0, height_ - 1));
        for (int32_t x = 0; x < width_; ++x) {
            size_t cols[5];
            for (int32_t dx = 0; dx < 5; ++dx)
                cols[dx] = size_t(std::clamp(x + dx - 2, 0, width_ - 1)) * size_t(ch);
            for (int32_t k = 0; k < ch; ++k) {
                int64_t sum = 0;
                for (int32_t dy = 0; dy < 5; ++dy)
                    for (int32_t dx = 0; dx < 5; ++dx)
                        sum += int64_t(kernel[dy * 5 + dx]) * rows[dy][cols[dx] + k];
                // A divisor of 0 leaves the sum undivided.
                if (divisor != 0)
                    sum /= divisor;
                result[size_t(x) * ch + k] = uint8_t(std::clamp<int64_t>(sum, 0, 255));
            }
        }
        WriteRect8(0, r, width_, 1, result.data());
    }
}

// Blurs a copy of the image strip by strip and merges each strip with the original, so that large
// images need no full-size copy. Each strip carries extra rows above and below, since the blur at
// a strip's edge would otherwise miss its neighbours. An amount of 0 leaves the map unchanged.
void HLPixMap::Sharpen(double radius, double amount, double threshold, int32_t blurMode, HLProgress* progress)
{
    if (amount == 0)
        return;
    ConvertFormat(0);
    GetSampleBytes();
    // HLMakeBlurKernel alters its arguments and is called here just for the length. Blur calls it
    // again and needs the caller's own radius and mode.
    double kernelRadius = radius;
    int32_t kernelMode = blurMode;
    int32_t weights[kHLBlurKernelSize];
    int32_t length = 0;
    HLMakeBlurKernel(kernelRadius, kernelMode, length, weights);
    // A kernel reaches length - 1 rows to each side, so this overlap covers it.
    const int32_t o = length + 1;
    HLObjectPtr<HLMergeChannelTrafo> blend(new HLMergeChannelTrafo(amount, 22, threshold), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    blend->BuildLink(link.GetPtr());
    const int64_t rowBytes = GetRowBytes();
    if (rowBytes == 0 || height_ == 0)
        return;
    // The strip: the first of 1000, 1100, 1200, ... rows that fills the budget.
    const uint64_t budget = gPixMapSharpenBudget;
    uint64_t strip = 1000;
    // Rounds the missing bytes up to whole steps of 100 rows. With rows of 30000 bytes and the
    // default budget, 1000 rows leave 74857600 bytes, which takes 25 steps: 3500 rows, or
    // 105000000 bytes.
    if (strip * uint64_t(rowBytes) < budget)
        strip += 100 * ((budget - strip * uint64_t(rowBytes) + 100 * uint64_t(rowBytes) - 1) / (100 * uint64_t(rowBytes)));
    const int32_t stripRows = int32_t(std::min<uint64_t>(strip, uint64_t(height_)));
    HLObjectPtr<HLPixMap> work(new HLPixMap(), true), saved(new HLPixMap(), true);
    work->SetAllocationLimit(1000000);
    saved->SetAllocationLimit(1000000);
    for (int32_t s0 = 0; s0 < height_;) {
        int32_t k = std::min(stripRows, height_ - s0);
        // A remainder of at most o rows joins this strip, so each further strip has more than o
        // rows. With 2005 rows, o = 10 and strips of 1000, the second strip takes 1005.
        if (s0 + k >= height_ - o)
            k = height_ - s0;
        const int32_t above = s0 == 0 ? 0 : std::min(o, saved->GetHeight());
        const int32_t below = std::min(o, height_ - (s0 + k));
        const int32_t rows = above + k + below;
        if (work->GetHeight() != rows || work->GetWidth() != width_ || !work->GetData())
            work->Allocate(width_, rows, colorType_, format_, 0, -1);
        // The rows above were already sharpened in this map, so their old values come from saved.
        // This paste has to precede the CopyRect below, which replaces them with the rows for the
        // next strip.
        if (above)
            work->PasteRect(saved.GetPtr(), 0, saved->GetHeight() - above, width_, above, 0, 0);
        work->PasteRect(this, 0, s0, width_, k + below, 0, above);
        // Must happen before MergeRows changes this strip. With s0 = 0, k = 1000 and o = 10, rows
        // 990 to 999 are kept.
        if (s0 + k < height_)
            saved->CopyRect(this, 0, s0 + k - o, width_, o);
        const double start = double(s0) / height_, span = double(k) / height_;
        if (progress)
            progress->SetProgress(start + 0.1 * span);
        if (progress) {
            HLSubProgress blurProgress(progress, start + 0.1 * span, start + 0.6 * span);
            work->Blur(radius, blurMode, &blurProgress);
        } else {
            work->Blur(radius, blurMode, nullptr);
        }
        for (int32_t c = 0; c < channels_; ++c) {
            if (progress) {
                HLSubProgress mergeProgress(progress, start + (0.6 + 0.4 * c / channels_) * span,
                                            start + (0.6 + 0.4 * (c + 1) / channels_) * span);
                MergeRows(work.GetPtr(), link.GetPtr(), c, c, s0, above, k, &mergeProgress);
            } else {
                // Row above of the blurred strip corresponds to row s0 of the image; the overlap
                // rows before and after the k rows are left out.
                MergeRows(work.GetPtr(), link.GetPtr(), c, c, s0, above, k, nullptr);
            }
        }
        s0 += k;
    }
}

// Returns a percentage at which about one in a hundred of the deviating samples would reach the
// end of its range, judged from sample lines. It returns 0 when the kernel is too short to blur,
// and 101 when the image is empty or no sample deviates.
double HLPixMap::EstimateSharpenAmount(int32_t channel, double sigma, double threshold)
{
    ConvertFormat(0);
    const uint32_t t = uint32_t(std::max(0.0, std::trunc(threshold * 255)));
    int32_t weights[kHLBlurKernelSize];
    const int32_t length = HLGaussKernel(weights, sigma);
    if (length < 2)
        return 0;
    if (channel < 0 || channel >= channels_)
        HLRaise(IndexError, "no such channel", kSource, 1700);
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 1702);
    if (GetImageBytes() == 0)
        return 101;
    // About eleven rows and eleven columns stand for the image, starting half a step in: a width
    // of 1100 gives columns 50, 150 up to 1050. Below 22 pixels the step is 1 and each line is
    // taken.
    const int32_t sx = std::max(width_ / 11, 1), sy = std::max(height_ / 11, 1);
    const uint8_t* bytes = GetAllData();
    PixMapFilterUnlock unlock(*this);
    const bool wide = format_ == kFormat16;
    const auto* words = reinterpret_cast<const uint16_t*>(bytes);
    const size_t lineSize = size_t(std::max(width_, height_));
    std::vector<uint32_t> line(lineSize), smooth(lineSize);
    int64_t histogram[101] = {};
    int64_t total = 0;
    // Each line is smoothed only along its own direction, unlike in Blur, so no blurred copy of
    // the image is needed.
    auto count = [&](size_t first, size_t step, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            line[i] = wide ? words[first + size_t(i) * step] : bytes[first + size_t(i) * step];
        HLConvolveLine(smooth.data(), line.data(), n, weights, length);
        total += HLSharpenHeadroomHistogram(line.data(), n, histogram, smooth.data(), t);
    };
    const size_t pixel = size_t(channels_), rowSamples = size_t(width_) * pixel;
    for (int32_t row = sy / 2; row < height_; row += sy)
        count(size_t(row) * rowSamples + channel, pixel, width_);
    for (int32_t col = sx / 2; col < width_; col += sx)
        count(size_t(col) * pixel + channel, rowSamples, height_);
    if (total == 0)
        return 101;
    int64_t cumulative = 0;
    for (int32_t bin = 0; bin <= 100; ++bin) {
        cumulative += histogram[bin];
        // Stops at the first bin by which one percent of the counted samples is reached: with 5000
        // counted, the bin where the running count gets to 50.
        if (cumulative * 100 >= total)
            return bin;
    }
    return 100;
}
