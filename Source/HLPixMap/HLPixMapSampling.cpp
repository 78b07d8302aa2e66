// Channel views and the sampling of chart patches from images.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLMatrix.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapTools.h"

namespace HLPixMapSamplingLocal {

double ValueSum(const HLVector& v)
{
    double sum = 0;
    for (int32_t i = 0; i < v.GetDim(); ++i)
        sum += v.Get(i);
    return sum;
}

// Adds weight x the pixel to the sums.
void Accumulate(std::vector<double>& sums, HLPixMap& map, int32_t x, int32_t y, double weight)
{
    const HLVector v = map.GetPixel(x, y);
    for (int32_t i = 0; i < v.GetDim() && i < int32_t(sums.size()); ++i)
        sums[size_t(i)] += weight * v.Get(i);
}

HLVector FromSums(const std::vector<double>& sums, HLColorType type, double scale)
{
    HLVector v(int32_t(sums.size()), type);
    for (size_t i = 0; i < sums.size(); ++i)
        v.GetRef(int32_t(i)) = sums[i] * scale;
    return v;
}

}  // namespace HLPixMapSamplingLocal

void HLPixMapShowChannels(HLPixMap& map, int32_t code)
{
    using namespace HLColorTypes;
    if (code == 0)
        return;
    map.ConvertFormat(0);
    if (map.GetFormat() != HLPixMap::kFormat8 && map.GetFormat() != HLPixMap::kFormat16)
        HLRaise(FormatErr, "channel views need 8- or 16-bit samples", HLPixMapStream::kSource, 1258);
    const int32_t n = map.GetChannels();
    const int32_t z = map.GetSampleBytes();
    const bool rgb = map.GetColorType() == kRGB;
    // For each channel: -1 zeroed, otherwise the channel whose value it takes.
    std::vector<int32_t> source(static_cast<size_t>(n));
    for (int32_t c = 0; c < n; ++c)
        source[size_t(c)] = c;
    const int32_t k = code % 100;
    bool changes = true;
    if (code == 2 || code == 3) {
        for (int32_t c = code == 2 ? 4 : 3; c < n; ++c)
            source[size_t(c)] = -1;
    } else if (code >= 100 && code < 200 && k < n) {
        for (int32_t c = 0; c < n; ++c)
            if (c != k && (!rgb || c < 3))
                source[size_t(c)] = -1;
    } else if (code >= 200 && code < 300 && k < n) {
        for (int32_t c = 0; c < n; ++c)
            source[size_t(c)] = rgb ? (c < 3 ? k : c) : (c == 3 ? k : -1);
    } else if (code >= 300 && code < 400 && k < n) {
        source[size_t(k)] = -1;
    } else {
        changes = false;
    }
    if (!changes || map.GetImageBytes() == 0)
        return;
    uint8_t* p = map.GetAllDataReadWrite();
    const int64_t pixels = int64_t(map.GetWidth()) * map.GetHeight();
    std::vector<uint8_t> pixel(size_t(n * z));
    for (int64_t i = 0; i < pixels; ++i, p += n * z) {
        std::memcpy(pixel.data(), p, pixel.size());
        for (int32_t c = 0; c < n; ++c) {
            const int32_t from = source[size_t(c)];
            if (from < 0)
                std::memset(p + c * z, 0, size_t(z));
            else if (from != c)
                std::memcpy(p + c * z, pixel.data() + from * z, size_t(z));
        }
    }
    map.Unlock();
}

HLVector HLPixMapSamplePatch(HLPixMap& map, int32_t x, int32_t y, int32_t filter, int32_t radius)
{
    using namespace HLPixMapSamplingLocal;
    if (filter > 5)
        HLRaise(ArgErr, "unknown patch filter", HLPixMapStream::kSource, 591);
    const int32_t w = map.GetWidth();
    const int32_t h = map.GetHeight();
    const int32_t n = map.GetChannels();
    const HLColorType type = map.GetColorType();
    switch (filter) {
    case 1:
    case 2: {
        if (w < 3 || h < 3)
            return map.GetPixel(x, y);
        // The position is checked before it is clamped, so that outside still raises.
        (void)map.GetPixel(x, y);
        const int32_t cx = std::clamp(x, 1, w - 2);
        const int32_t cy = std::clamp(y, 1, h - 2);
        std::vector<double> sums(size_t(n), 0.0);
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t ring = std::abs(dx) + std::abs(dy);
                const double weight = filter == 1 ? 1.0 : ring == 0 ? 0.2 : ring == 1 ? 0.12 : 0.08;
                Accumulate(sums, map, cx + dx, cy + dy, weight);
            }
        return FromSums(sums, type, filter == 1 ? 0.1111111111111111 : 1.0);
    }
    case 3:
    case 4: {
        HLVector best = map.GetPixel(x, y);
        double bestSum = ValueSum(best);
        for (int32_t d = -radius; d <= radius; ++d) {
            if (d == 0)
                continue;
            for (int32_t py : {y + d, y - d}) {
                const int32_t px = x + d;
                if (px < 0 || px >= w || py < 0 || py >= h)
                    continue;
                HLVector v = map.GetPixel(px, py);
                const double sum = ValueSum(v);
                if (sum < bestSum) {
                    bestSum = sum;
                    best = v;
                }
            }
        }
        return best;
    }
    case 5: {
        std::vector<double> sums(size_t(n), 0.0);
        for (int32_t dy = -radius; dy <= radius; ++dy)
            for (int32_t dx = -radius; dx <= radius; ++dx)
                Accumulate(sums, map, x + dx, y + dy, 1.0);
        const double side = 2.0 * radius + 1;
        return FromSums(sums, type, 1.0 / (side * side));
    }
    default: return map.GetPixel(x, y);
    }
}

HLMatrix& HLPixMapSampleChart(HLMatrix& samples, HLPixMap& map, int32_t filter, HLDataBase* info, int32_t a,
                              int32_t b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                              int32_t x4, int32_t y4)
{
    const int32_t w = map.GetWidth();
    const int32_t h = map.GetHeight();
    if (w == 0 || h == 0) {
        samples.SetSize(0, 0);
        return samples;
    }
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    if (x2 < 0)
        x2 = w - 1;
    if (y2 < 0)
        y2 = h - 1;
    if (x3 < 0)
        x3 = x2;
    if (y3 < 0)
        y3 = y1;
    if (x4 < 0)
        x4 = x1;
    if (y4 < 0)
        y4 = y2;
    if (a < 1 && b >= 1) {
        a = int32_t(int64_t(w) * b / h);
    } else if (b < 1 && a >= 1) {
        b = int32_t(int64_t(h) * a / w);
    } else if (a < 1 && b < 1) {
        const int64_t sx = int64_t(std::max({x1, x2, x3, x4})) - std::min({x1, x2, x3, x4}) + 1;
        const int64_t sy = int64_t(std::max({y1, y2, y3, y4})) - std::min({y1, y2, y3, y4}) + 1;
        int64_t c = 1;
        while (1000 * c * c < sx * sy)
            ++c;
        a = int32_t(sx / c);
        b = int32_t(sy / c);
    }
    a = std::max(a, 1);
    b = std::max(b, 1);

    int32_t radius = 0;
    if (filter != 0) {
        auto edge = [](int64_t dx, int64_t dy) { return int64_t(std::sqrt(double(dx * dx + dy * dy))); };
        const int64_t horizontal = edge(std::min(x4 - x2, x1 - x3), std::min(y4 - y2, y1 - y3));
        const int64_t vertical = edge(std::min(x3 - x2, x1 - x4), std::min(y3 - y2, y1 - y4));
        const int64_t e = std::min(horizontal / a, vertical / b);
        if ((filter == 1 || filter == 2) && e < 3)
            filter = 0;
        if (filter == 4) {
            if (e >= 7)
                radius = 3;
            else
                filter = 3;
        }
        if (filter == 3) {
            if (e < 5)
                filter = 0;
            else
                radius = 2;
        }
        if (filter == 5)
            radius = int32_t(e / 6);
    }

    const int32_t n = map.GetChannels();
    samples.SetSize(n, a * b);
    samples.SetColorType(map.GetColorType());
    for (int32_t k = 0; k < a; ++k) {
        const int64_t along = 2 * int64_t(k) + 1;
        const int64_t topX = x1 + (int64_t(x3) - x1 + 1) * along / (2 * a);
        const int64_t topY = y1 + (int64_t(y3) - y1 + 1) * along / (2 * a);
        const int64_t bottomX = x4 + (int64_t(x2) - x4 + 1) * along / (2 * a);
        const int64_t bottomY = y4 + (int64_t(y2) - y4 + 1) * along / (2 * a);
        for (int32_t i = 0; i < b; ++i) {
            const int64_t down = 2 * int64_t(i) + 1;
            const int64_t x = topX + (bottomX - topX + 1) * down / (2 * b);
            const int64_t y = topY + (bottomY - topY + 1) * down / (2 * b);
            samples.SetCol(k * b + i, HLPixMapSamplePatch(map, int32_t(x), int32_t(y), filter, radius));
        }
    }
    if (info) {
        info->SetInt("Width", a);
        info->SetInt("Height", b);
        info->SetInt("LGOROWLENGTH", b);
    }
    return samples;
}
