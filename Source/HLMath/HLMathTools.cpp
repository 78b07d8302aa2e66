/*
 * Turns doubles into integer codes and back, and does small integer work on bit flags, byte runs,
 * digits, primes and grid indices. Nothing is kept between calls: results go out as return values
 * or into the caller's buffers. The range quantisers share one template and differ only in code
 * type and top code, while their inverses map a code linearly back between low and high. The index
 * functions peel digits off from the last axis backwards, and several rely on GrowPlace to keep
 * the place value from overflowing. PrimeFactors and Binomial can raise an error through HLRaise.
 */
#include "HLMath/HLMathTools.h"

#include <cmath>
#include <cstdint>

#include "HLMath/HLVector.h"

namespace {

constexpr const char* kHLMathToolsSource = "Source/HLMath/HLMathTools";

// t = (x - low) * M / (high - low) in extended precision; halves round up; a NaN gives 0.
template <typename Code>
Code HLMathToolsQuantise(double x, double low, double high, long double m)
{
    long double t = (static_cast<long double>(x) - low) * m / (static_cast<long double>(high) - low);
    if (t < 0)
        return 0;
    // Values within half a step of the top, and all above it, end here, so the cast below never
    // meets a number outside the code type. With m = 255, t = 254.5 already gives 255.
    if (t >= m - 0.5L)
        return static_cast<Code>(m);
    // Only a NaN is left that is not at least 0, for example 0 / 0 when x, low and high are equal.
    // Casting it to an integer would be undefined.
    if (!(t >= 0))
        return 0;
    return static_cast<Code>(t + 0.5L);
}

// The next place value. Once a place exceeds every 32-bit index the digits above it are 0, so it
// stops growing there instead of overflowing (which would end in a division by zero).
inline int64_t GrowPlace(int64_t place, int32_t radix)
{
    // With radix 10, 10^9 is still within range and grows once more to 10^10, where the place
    // stays; every 32-bit index divided by it gives 0.
    return place > INT32_MAX ? place : place * radix;
}

}  // namespace

uint8_t DoubleToByte(double x, double low, double high) { return HLMathToolsQuantise<uint8_t>(x, low, high, 255.0L); }
double ByteToDouble(uint8_t b, double low, double high) { return low + b / 255.0 * (high - low); }
uint16_t DoubleToWord(double x, double low, double high) { return HLMathToolsQuantise<uint16_t>(x, low, high, 65535.0L); }
double WordToDouble(uint16_t w, double low, double high) { return low + w / 65535.0 * (high - low); }
uint32_t DoubleToDWord(double x, double low, double high)
{
    return HLMathToolsQuantise<uint32_t>(x, low, high, 4294967295.0L);
}
double DWordToDouble(uint32_t u, double low, double high) { return low + u / 4294967295.0 * (high - low); }

uint8_t WordToByte(uint16_t w)
{
    // This limit is not covered by the division below, which would still give 254 for 65398 to
    // 65406.
    if (w > 65397)
        return 255;
    // Byte b stands for word b * 257, so adding 128 rounds to the nearest byte: 385 gives 1 and
    // 386 gives 2.
    return static_cast<uint8_t>((w + 128) / 257);
}

int32_t DoubleToS15Fixed16(double x)
{
    if (std::isnan(x))
        return 0;
    if (x < -32768.0)
        return INT32_MIN;
    if (x > 32767.0)
        return INT32_MAX;
    // Negative values round to nearest like positive ones (half away from zero), as ICC expects.
    return static_cast<int32_t>(RoundHalfAway(x * 65536.0));
}

int32_t DoubleToFixed8(double x)
{
    if (std::isnan(x))
        return 0;
    if (x < -256.0)
        return -32767;
    if (x > 255.0)
        return 32767;
    return static_cast<int32_t>(x * 256.0 + 0.5);
}

double Fixed8ToDouble(int32_t code)
{
    // Only the low 16 bits count, read as a signed number: 0xFF00 is -256 and gives -1.0, whatever
    // the upper half holds.
    return static_cast<int16_t>(static_cast<uint16_t>(code & 0xFFFF)) / 256.0;
}

// std::round rounds half away from zero exactly; floor(x + 0.5) would round the largest double
// below one half up, because the sum itself rounds to 1. NaN (and zero) give 0.
double RoundHalfAway(double x)
{
    return x > 0 || x < 0 ? std::round(x) : 0.0;
}

float RoundHalfAway(float x)
{
    return x > 0 || x < 0 ? std::round(x) : 0.0f;
}

float CeilFloat(float x) { return static_cast<float>(std::ceil(static_cast<double>(x))); }
float FloorFloat(float x) { return static_cast<float>(std::floor(static_cast<double>(x))); }

double LinearInterpolate(double x0, double y0, double x1, double y1, double x)
{
    // Points this close in x would divide by almost zero, so the mean of both y values is returned
    // whatever x is.
    if (std::fabs(x1 - x0) <= 1e-8)
        return (y0 + y1) / 2;
    // Nothing is clamped, so an x outside the two points extrapolates. From (0, 10) to (4, 30), x
    // = 1 gives 10 + 0.25 * 20 = 15.
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

// The bit number counts modulo 32, so 33 tests bit 1, and an undefined shift by 32 or more cannot
// occur.
bool IsBitSet(uint32_t flags, int32_t n) { return (flags >> (n & 31)) & 1u; }
uint32_t SetBit(uint32_t flags, int32_t n, bool on)
{
    uint32_t bit = 1u << (n & 31);
    return on ? (flags | bit) : (flags & ~bit);
}
uint32_t ToggleBit(uint32_t flags, int32_t n) { return flags ^ (1u << (n & 31)); }

int32_t TestMask(uint32_t value, uint32_t mask)
{
    uint32_t common = value & mask;
    if (common == mask)
        return 1;
    return common ? 2 : 3;
}

int32_t CountBits(int32_t n)
{
    return __builtin_popcount(static_cast<uint32_t>(n));
}

void AddBytesSaturated(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        // The sum is an int, so 200 + 100 reaches 300 and is cut to 255 instead of wrapping to 44.
        int32_t v = a[i] + b[i];
        out[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

void MinBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = a[i] < b[i] ? a[i] : b[i];
}

void MaxBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = a[i] > b[i] ? a[i] : b[i];
}

void BlendBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t ka, int32_t kb, int32_t divisor, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        // The products are 64-bit because the weights may be any 32-bit value. The quotient drops
        // its fraction before the clamp: (10 + 13) / 2 gives 11. The divisor must not be 0.
        int64_t v = (static_cast<int64_t>(ka) * a[i] + static_cast<int64_t>(kb) * b[i]) / divisor;
        out[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

void FillBytes(uint8_t* buffer, uint8_t value, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = value;
}

void CopyBytes(uint8_t* destination, const uint8_t* source, int32_t count)
{
    // The copy runs upwards, so overlapping ranges come out right only when the destination starts
    // at or before the source.
    for (int32_t i = 0; i < count; ++i)
        destination[i] = source[i];
}

int32_t DigitSum(int32_t n, int32_t base)
{
    // Base 1 would loop for ever, as n / 1 never shrinks, and base 0 would divide by zero.
    if (base < 2)
        return 0;
    int32_t sum = 0;
    while (n != 0) {
        sum += n % base;
        n /= base;
    }
    return sum;
}

int32_t DigitalRoot(int32_t n, int32_t base)
{
    if (base < 2)
        return 0;
    // A digit sum is smaller than any number of two or more digits, so this ends: 9875 gives 29,
    // 11, then 2. A negative n comes back unchanged.
    while (n >= base)
        n = DigitSum(n, base);
    return n;
}

bool IsComposite(int32_t n)
{
    if (n <= 1)
        return false;
    // The 64-bit counter keeps i * i from overflowing when n is near INT32_MAX.
    for (int64_t i = 2; i * i <= n; ++i)
        if (n % i == 0)
            return true;
    return false;
}

void PrimeFactors(int32_t n, int32_t* count, int32_t capacity, int32_t* factors)
{
    // Widening before the negation lets INT32_MIN through as 2147483648.
    int64_t value = n < 0 ? -static_cast<int64_t>(n) : n;
    int32_t found = 0;
    if (count)
        *count = 0;
    auto record = [&](int64_t factor, int32_t line) {
        if (!factors)
            return;
        if (found >= capacity)
            HLRaise(BufferTooSmall, nullptr, kHLMathToolsSource, line);
        factors[found++] = static_cast<int32_t>(factor);
        // Updated after every stored factor, so the caller's count is right even when the next
        // factor raises.
        if (count)
            *count = found;
    };
    // The bound comes from the full value: 14 gives 4, so 2 is divided out, 3 fails, and the
    // remaining 7 is recorded after the loop.
    int64_t bound = static_cast<int64_t>(std::sqrt(static_cast<double>(value))) + 1;
    if (value > 1)
        for (int64_t i = 2; i < bound && value > 1;) {
            if (value % i == 0) {
                record(i, 1248);
                value /= i;
            } else {
                ++i;
            }
        }
    if (value != 1)
        record(value, 1260);
}

int32_t Binomial(int32_t n, int32_t k)
{
    // The largest coefficient allowed, Binomial(30, 15) = 155117520, fits the result type.
    if (n > 30)
        HLRaise(UndefProc, nullptr, kHLMathToolsSource, 1590);
    if (k == 0 || k == n || n == 0)
        return 1;
    if (n < k || k < 0)
        return 0;
    int64_t c = 1;
    // Each division is exact, because c is itself a binomial coefficient after every step. For n =
    // 5, k = 2 it goes 1 * 4 / 1 = 4, then 4 * 5 / 2 = 10.
    for (int32_t i = 1; i <= k; ++i)
        c = c * (n - k + i) / i;
    return static_cast<int32_t>(c);
}

double Bernstein(int32_t n, int32_t i, double t)
{
    double rest = i >= n ? 1.0 : std::pow(1.0 - t, n - i);
    return Binomial(n, i) * std::pow(t, i) * rest;
}

int32_t MixedRadixIndex(const HLArray<int32_t>& radices, const HLArray<int32_t>& digits)
{
    int32_t index = 0, place = 1;
    // Radices 2, 3, 4 with digits 1, 2, 3 give 3 + 2 * 4 + 1 * 12 = 23; IndexToMixedRadix turns 23
    // back into these digits.
    for (int32_t i = radices.GetCount() - 1; i >= 0; --i) {
        index += digits.GetAt(i) * place;
        place *= radices.GetAt(i);
    }
    return index;
}

int32_t ArrayProduct(const HLArray<int32_t>& values)
{
    if (values.GetCount() == 0)
        return 0;
    int32_t product = 1;
    for (int32_t v : values)
        product *= v;
    return product;
}

HLArray<int32_t> IndexToDigits(int32_t index, int32_t n, int32_t base)
{
    HLArray<int32_t> digits(n);
    int64_t place = 1;
    // Index 123 in base 10 with n = 3 gives 1, 2, 3. With n = 2 the hundreds are dropped.
    for (int32_t i = n - 1; i >= 0; --i) {
        int32_t digit = static_cast<int32_t>((index / place) % base);
        digits[i] = digit;
        index -= static_cast<int32_t>(place * digit);
        place = GrowPlace(place, base);
    }
    return digits;
}

HLArray<int32_t> IndexToMixedRadix(int32_t index, const HLArray<int32_t>& radices)
{
    int32_t n = radices.GetCount();
    HLArray<int32_t> digits(n);
    int64_t place = 1;
    for (int32_t i = n - 1; i >= 0; --i) {
        int32_t radix = radices.GetAt(i);
        int32_t digit = static_cast<int32_t>((index / place) % radix);
        digits[i] = digit;
        index -= static_cast<int32_t>(place * digit);
        place = GrowPlace(place, radix);
    }
    return digits;
}

HLVector GridIndexToVector(int32_t index, int32_t n, int32_t steps)
{
    HLVector v(n, 0, HLVector::Uninitialized{});
    double* out = v.GetData();
    for (int32_t i = n - 1; i >= 0; --i) {
        // Index 5 with n = 2 and steps = 3 has the digits 1 and 2, which become 0.5 and 1.
        out[i] = static_cast<double>(index % steps) / (steps - 1);
        index /= steps;
    }
    return v;
}

HLVector MixedGridIndexToVector(int32_t index, const HLArray<int32_t>& radices)
{
    int32_t n = radices.GetCount();
    HLVector v(n, 0, HLVector::Uninitialized{});
    double* out = v.GetData();
    int64_t place = 1;
    for (int32_t i = n - 1; i >= 0; --i) {
        int32_t radix = radices.GetAt(i);
        int32_t digit = static_cast<int32_t>((index / place) % radix);
        out[i] = static_cast<double>(digit) / (radix - 1);
        index -= static_cast<int32_t>(place * digit);
        place = GrowPlace(place, radix);
    }
    return v;
}

HLVector DigitsToVector(const HLArray<int32_t>& radices, const HLArray<int32_t>& digits)
{
    int32_t n = radices.GetCount();
    HLVector v(n, 0, HLVector::Uninitialized{});
    double* out = v.GetData();
    for (int32_t i = 0; i < n; ++i)
        out[i] = static_cast<double>(digits.GetAt(i)) / (radices.GetAt(i) - 1);
    return v;
}
