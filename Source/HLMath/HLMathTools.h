// Stateless numeric helpers: quantisation to 8/16/32-bit codes, ICC fixed-point numbers,
// rounding, interpolation, bit flags, byte arrays, small integer arithmetic and grid indices.
// In every grid helper the LAST axis varies fastest.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"

uint8_t DoubleToByte(double x, double low, double high);
double ByteToDouble(uint8_t b, double low, double high);
uint16_t DoubleToWord(double x, double low, double high);
double WordToDouble(uint16_t w, double low, double high);
uint32_t DoubleToDWord(double x, double low, double high);
double DWordToDouble(uint32_t u, double low, double high);

uint8_t WordToByte(uint16_t w);
inline uint16_t ByteToWord(uint8_t b) { return static_cast<uint16_t>(b * 257); }

int32_t DoubleToS15Fixed16(double x);
inline double S15Fixed16ToDouble(int32_t i) { return i / 65536.0; }
int32_t DoubleToFixed8(double x);
double Fixed8ToDouble(int32_t code);

double RoundHalfAway(double x);
float RoundHalfAway(float x);
float CeilFloat(float x);
float FloorFloat(float x);
double LinearInterpolate(double x0, double y0, double x1, double y1, double x);

bool IsBitSet(uint32_t flags, int32_t n);
uint32_t SetBit(uint32_t flags, int32_t n, bool on);
uint32_t ToggleBit(uint32_t flags, int32_t n);
// 1 when every bit of mask is set in value (also for mask 0), 2 when some are, 3 when none is.
int32_t TestMask(uint32_t value, uint32_t mask);
inline uint32_t MergeBits(uint32_t a, uint32_t b, uint32_t mask) { return (a & ~mask) | (b & mask); }
int32_t CountBits(int32_t n);

// Element-wise byte arrays; the output may be one of the inputs; n < 1 does nothing.
void AddBytesSaturated(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n);
void MinBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n);
void MaxBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n);
void BlendBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t ka, int32_t kb, int32_t divisor, int32_t n);
void FillBytes(uint8_t* buffer, uint8_t value, int32_t count);
void CopyBytes(uint8_t* destination, const uint8_t* source, int32_t count);

int32_t DigitSum(int32_t n, int32_t base);
int32_t DigitalRoot(int32_t n, int32_t base);
bool IsComposite(int32_t n);
// Prime factors of |n| in ascending order, repeated factors repeated; a remaining value other
// than 1 (a large prime, or 0) ends the list. A full factor array raises BufferTooSmall.
void PrimeFactors(int32_t n, int32_t* count, int32_t capacity, int32_t* factors);
int32_t Binomial(int32_t n, int32_t k);
double Bernstein(int32_t n, int32_t i, double t);

class HLVector;
// Grid coordinates in [0, 1] (colour type 0) of a linear grid index; a radix or step count of 1
// gives 0 / 0 coordinates.
HLVector GridIndexToVector(int32_t index, int32_t n, int32_t steps);
HLVector MixedGridIndexToVector(int32_t index, const HLArray<int32_t>& radices);
HLVector DigitsToVector(const HLArray<int32_t>& radices, const HLArray<int32_t>& digits);
int32_t MixedRadixIndex(const HLArray<int32_t>& radices, const HLArray<int32_t>& digits);
// Product of all entries; an empty array gives 0.
int32_t ArrayProduct(const HLArray<int32_t>& values);
HLArray<int32_t> IndexToDigits(int32_t index, int32_t n, int32_t base);
HLArray<int32_t> IndexToMixedRadix(int32_t index, const HLArray<int32_t>& radices);

// Units: the hundreds give the quantity (100 length, 200 volume, 300 area, 400 temperature,
// 500 weight, 600 angle); a value converts through the quantity's base unit.
HLString UnitName(int32_t code);
HLString UnitSymbol(int32_t code);
int32_t UnitFromName(const HLString& name);
// Flags bit 0 rounds the result half away from zero.
double ConvertUnit(double x, int32_t from, int32_t to, uint32_t flags);
