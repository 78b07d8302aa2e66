/*
 * Encodes and decodes the ICC tags that hold numbers, names or bytes: XYZ values, sampled and
 * parametric curves, a 3x3 matrix, colorant and named-colour tables, raw data and display gamma. A
 * block is built whole and passed to SetData, or, for a colorant's name and colour, changed in
 * place. The numeric getters check the length and bring the block to host order before they read
 * data_ at fixed offsets. SwapByteOrder lists the words a type has to reverse and must match the
 * layout its getters and setters use. Named colours travel through an HLColorChart, display gamma
 * through a registered table of functions.
 */
#include "HLColor/ICC/HLICCNumericTags.h"

#include <algorithm>
#include <cstring>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"
#include "HLIO/HLXStream.h"
#include "HLMath/HLMathTools.h"

namespace HLICCNumericTagsLocal {

constexpr const char* kSource = "Source/HLColor/HLICCTag";

// These helpers copy bytes without swapping, so the block must already be in host order. memcpy
// also serves addresses that are not aligned for the word, as in the 38-byte colorant records.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
uint32_t Get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t Get16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// A PCS value has three channels: shorter vectors are filled with zeros, longer ones cut.
HLVector ThreeChannels(const HLVector& v)
{
    HLVector three = v;
    three.SetDim(3);
    return three;
}

// A curve block needs data and more than its first word: MissingICCTagData at the line given,
// InvalidICCTag two lines on.
void CheckCurveBlock(const uint8_t* data, uint32_t length, int32_t line)
{
    if (!data)
        HLRaise(MissingICCTagData, nullptr, kSource, line);
    if (length <= 3)
        HLRaise(InvalidICCTag, nullptr, kSource, line + 2);
}

// The display code's services; constant-initialised so that registration at load finds it.
const HLGammaServices* gGammaServices = nullptr;

}  // namespace HLICCNumericTagsLocal

// ---- 'XYZ ' ----

HLICCXYZTag::HLICCXYZTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("XYZ ");
}

void HLICCXYZTag::SwapByteOrder()
{
    // Swaps whole words the block really holds, three at most: 20 bytes give 3 words and 7 bytes
    // give 1. FlipByteOrder runs even when there was nothing to swap.
    if (data_)
        SwapWords32(0, std::min<uint32_t>(dataLength_ / 4, 3));
    FlipByteOrder();
}

HLVector HLICCXYZTag::GetXYZ()
{
    using namespace HLICCNumericTagsLocal;
    HLVector xyz(3, HLICCSig("XYZ "));
    if (!data_)
        return xyz;
    if (dataLength_ < 12)
        HLRaise(InvalidICCTag, nullptr, kSource, 1010);
    ToHostOrder();
    // The numbers have 16 fractional bits: a stored 63190 is 63190 / 65536 = 0.9642.
    for (int32_t i = 0; i < 3; ++i)
        xyz[i] = S15Fixed16ToDouble(static_cast<int32_t>(Get32(data_ + 4 * i)));
    return xyz;
}

void HLICCXYZTag::SetXYZ(const HLVector& color)
{
    using namespace HLICCNumericTagsLocal;
    uint32_t type = color.GetColorType();
    // A colour of type 0 is taken to be XYZ already; any other type is converted first. Missing
    // components are stored as 0 and those past the third are dropped.
    HLVector xyz = type == 0 || type == HLColorTypes::kXYZ ? color : HLColorConvert(HLColorTypes::kXYZ, color);
    uint8_t block[12];
    for (int32_t i = 0; i < 3; ++i)
        Put32(block + 4 * i, static_cast<uint32_t>(DoubleToS15Fixed16(i < xyz.GetDim() ? xyz.At(i) : 0.0)));
    SetData(block, 12, kHLICCHostOrder);
}

HLString HLICCXYZTag::GetSummary()
{
    HLVector xyz = GetXYZ();
    // Values are shown on a scale of 100, so a stored 0.9642 reads 96.42. The luminance tag holds
    // an absolute quantity and keeps its own scale.
    if (signature_ != HLICCSig("lumi"))
        xyz *= 100.0;
    return "XYZ = " + HLFormatColor(xyz);
}

void HLICCXYZTag::SetText(const HLString& text)
{
    // The numbers are taken in the stored scale, as Dump writes them, not in the hundredfold scale
    // of GetSummary.
    HLVector xyz;
    xyz.FromString(text);
    xyz.SetColorType(HLICCSig("XYZ "));
    SetXYZ(xyz);
}

void HLICCXYZTag::Dump(HLXStream* stream)
{
    stream->WriteString(GetXYZ().ToString("%f "));
}

// ---- 'curv' ----

HLICCCurveTag::HLICCCurveTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("curv");
}

void HLICCCurveTag::SwapByteOrder()
{
    // The layout is a 32-bit count followed by 16-bit entries; an odd byte at the end stays as it
    // is.
    if (data_ && dataLength_ >= 4) {
        SwapWords32(0, 1);
        SwapWords16(4, (dataLength_ - 4) / 2);
    }
    FlipByteOrder();
}

void HLICCCurveTag::SetCurve(const HLVector& curve, double low, double high)
{
    using namespace HLICCNumericTagsLocal;
    uint32_t n = static_cast<uint32_t>(curve.GetDim());
    uint32_t length = 4 + 2 * n;
    HLScopedBuffer block(HLAlloc(length));
    uint8_t* p = block.GetBytes();
    Put32(p, n);
    // A single entry is a gamma exponent with 8 fractional bits, and low and high do not apply to
    // it: 2.2 is stored as 563 and reads back as 2.19922. With no entries the block is just the
    // count 0.
    if (n == 1)
        Put16(p + 4, static_cast<uint16_t>(DoubleToFixed8(curve.At(0)) & 0xFFFF));
    else
        for (uint32_t i = 0; i < n; ++i)
            Put16(p + 4 + 2 * i, DoubleToWord(curve.At(static_cast<int32_t>(i)), low, high));
    SetData(p, length, kHLICCHostOrder);
}

void HLICCCurveTag::GetCurve(HLVector& curve, double low, double high)
{
    using namespace HLICCNumericTagsLocal;
    CheckCurveBlock(data_, dataLength_, 1110);
    ToHostOrder();
    // The count is held in 64 bits so that the length check cannot wrap: 0x80000000 entries would
    // make 2 * n zero in 32 bits and pass with a block of 4 bytes. Once the check holds, n also
    // fits the int32_t of SetDim.
    uint64_t n = Get32(data_);
    if (dataLength_ < 4 + 2 * n)
        HLRaise(InvalidICCTag, nullptr, kSource, 1116);
    curve.SetDim(static_cast<int32_t>(n));
    // Mirrors SetCurve: one entry comes back as the exponent itself, not scaled to low..high, so
    // callers must look at the dimension before using the values.
    if (n == 1) {
        curve[0] = Fixed8ToDouble(Get16(data_ + 4));
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        curve[static_cast<int32_t>(i)] = WordToDouble(Get16(data_ + 4 + 2 * i), low, high);
}

void HLICCCurveTag::Dump(HLXStream* stream)
{
    HLVector curve;
    GetCurve(curve, 0, 1);
    for (int32_t i = 0; i < curve.GetDim(); ++i)
        stream->Printf("%d\t%.5f\n", static_cast<int>(i), curve.At(i));
}

// ---- 'para' ----

HLICCParametricCurveTag::HLICCParametricCurveTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("para");
}

int32_t HLICCParametricCurveTag::GetParameterCount(int32_t type)
{
    // Indexed by the function type, from the lone exponent of type 0 to the seven values of type
    // 4. GetParameters passes the type found in the block, so an unknown one there raises ArgErr
    // as well.
    static const int32_t kCounts[] = {1, 3, 4, 5, 7};
    if (type < 0 || type > 4)
        HLRaise(ArgErr, nullptr, HLICCNumericTagsLocal::kSource, 1210);
    return kCounts[type];
}

void HLICCParametricCurveTag::SwapByteOrder()
{
    // The type is a 16-bit word; the two bytes after it are reserved and written as 0, so swapping
    // resumes at byte 4.
    if (data_ && dataLength_ >= 4) {
        SwapWords16(0, 1);
        SwapWords32(4, (dataLength_ - 4) / 4);
    }
    FlipByteOrder();
}

void HLICCParametricCurveTag::SetParameters(int32_t type, const HLVector& parameters)
{
    using namespace HLICCNumericTagsLocal;
    // The number of parameters is taken from the vector, not checked against type. The caller must
    // supply what GetParameterCount gives, because GetParameters raises on a shorter block.
    uint32_t n = static_cast<uint32_t>(parameters.GetDim());
    uint32_t length = 4 + 4 * n;
    HLScopedBuffer block(HLAlloc(length));
    uint8_t* p = block.GetBytes();
    Put16(p, static_cast<uint16_t>(type));
    Put16(p + 2, 0);
    for (uint32_t i = 0; i < n; ++i)
        Put32(p + 4 + 4 * i, static_cast<uint32_t>(DoubleToS15Fixed16(parameters.At(static_cast<int32_t>(i)))));
    SetData(p, length, kHLICCHostOrder);
}

void HLICCParametricCurveTag::GetParameters(int32_t& type, HLVector& parameters)
{
    using namespace HLICCNumericTagsLocal;
    CheckCurveBlock(data_, dataLength_, 1250);
    ToHostOrder();
    type = Get16(data_);
    int32_t count = GetParameterCount(type);
    // Type 3 has 5 parameters and so needs 4 + 20 = 24 bytes. Bytes beyond that are ignored.
    if (dataLength_ < 4 + 4 * static_cast<uint32_t>(count))
        HLRaise(InvalidICCTag, nullptr, kSource, 1257);
    parameters.SetDim(count);
    for (int32_t i = 0; i < count; ++i)
        parameters[i] = S15Fixed16ToDouble(static_cast<int32_t>(Get32(data_ + 4 + 4 * i)));
}

void HLICCParametricCurveTag::Dump(HLXStream* stream)
{
    int32_t type = 0;
    HLVector parameters;
    GetParameters(type, parameters);
    stream->Printf("Function type: %d\n", static_cast<int>(type));
    stream->WriteString("Parameters:");
    for (int32_t i = 0; i < parameters.GetDim(); ++i)
        stream->Printf(" %f", parameters.At(i));
    stream->WriteString("\n");
}

// ---- 'chad' ----

HLChromaticAdaptationTag::HLChromaticAdaptationTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("sf32");
}

void HLChromaticAdaptationTag::SwapByteOrder()
{
    if (data_)
        SwapWords32(0, dataLength_ / 4);
    FlipByteOrder();
}

void HLChromaticAdaptationTag::SetMatrix(const HLMatrix& matrix)
{
    using namespace HLICCNumericTagsLocal;
    uint8_t block[36];
    // Stored row by row: row 1, column 2 is word 5, at byte 20. GetMatrix must use the same order,
    // or the matrix would come back transposed.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            Put32(block + 4 * (3 * r + c), static_cast<uint32_t>(DoubleToS15Fixed16(matrix.Get(r, c))));
    SetData(block, 36, kHLICCHostOrder);
}

HLMatrix HLChromaticAdaptationTag::GetMatrix()
{
    using namespace HLICCNumericTagsLocal;
    HLMatrix matrix(3, 3);
    // A tag without data stands for no adaptation, while a block that is there but too short
    // raises.
    if (!data_) {
        matrix.SetIdentity();
        return matrix;
    }
    if (dataLength_ < 36)
        HLRaise(InvalidICCTag, nullptr, kSource, 1330);
    ToHostOrder();
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            matrix.GetRef(r, c) = S15Fixed16ToDouble(static_cast<int32_t>(Get32(data_ + 4 * (3 * r + c))));
    return matrix;
}

void HLChromaticAdaptationTag::Dump(HLXStream* stream)
{
    stream->WriteString(GetMatrix().ToString());
}

// ---- 'clrt' ----

HLColorantTableTag::HLColorantTableTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("clrt");
    // Gives a new tag a valid block with a count of 0. Four zero bytes read the same in both byte
    // orders.
    const uint8_t empty[4] = {0, 0, 0, 0};
    SetData(empty, 4, kHLICCFileOrder);
}

void HLColorantTableTag::SwapByteOrder()
{
    if (data_ && dataLength_ >= 4) {
        // The count is read before its own word is swapped and is limited to the records that fit:
        // 100 bytes hold (100 - 4) / 38 = 2. GetCount cannot stand in for this, as it asks for
        // host order itself. In each 38-byte record only the three words after the 32-byte name
        // are swapped.
        uint64_t count = std::min<uint64_t>(BlockWord32(0), (dataLength_ - 4) / 38);
        SwapWords32(0, 1);
        for (uint64_t i = 0; i < count; ++i)
            SwapWords16(static_cast<uint32_t>(36 + 38 * i), 3);
    }
    FlipByteOrder();
}

int32_t HLColorantTableTag::GetCount()
{
    if (!ToHostOrder() || dataLength_ < 4)
        return 0;
    // Only the entries the block holds count.
    uint64_t count = std::min<uint64_t>(BlockWord32(0), (dataLength_ - 4) / 38);
    return static_cast<int32_t>(count);
}

void HLColorantTableTag::SetCount(int32_t n)
{
    if (n < 0 || n > 0x10000)
        HLRaise(ArgErr, nullptr, HLICCNumericTagsLocal::kSource, 1410);
    // Starts a fresh table: all names and colours set before are lost, so SetCount has to come
    // before SetName and SetColor. The upper limit keeps the length far from overflowing.
    uint32_t length = 4 + 38 * static_cast<uint32_t>(n);
    HLScopedBuffer block(HLAlloc(length));
    std::memset(block.Get(), 0, length);
    HLICCNumericTagsLocal::Put32(block.GetBytes(), static_cast<uint32_t>(n));
    SetData(block.Get(), length, kHLICCHostOrder);
}

HLVector HLColorantTableTag::GetColor(int32_t index, uint32_t colorType)
{
    using namespace HLICCNumericTagsLocal;
    // The table does not store its colour type, so colorType must be the one SetColor was given;
    // another one would decode the same words over a different range.
    const uint8_t* entry = EntryAt(index);
    uint16_t words[3] = {Get16(entry + 32), Get16(entry + 34), Get16(entry + 36)};
    HLVector color(3, colorType);
    color.FromWords(words, ThreeChannels(HLMinColorOfTypeEncoded(colorType, 2)),
                    ThreeChannels(HLMaxColorOfTypeEncoded(colorType, 2)));
    return color;
}

void HLColorantTableTag::SetColor(int32_t index, const HLVector& color)
{
    using namespace HLICCNumericTagsLocal;
    // Writes straight into the block, which EntryAt has brought to host order. The colour's own
    // type selects the encoding range, and its vector is cut or filled to three channels.
    uint8_t* entry = EntryAt(index);
    HLVector three = ThreeChannels(color);
    uint16_t words[3];
    three.ToWords(words, ThreeChannels(HLMinColorOfTypeEncoded(color.GetColorType(), 2)),
                  ThreeChannels(HLMaxColorOfTypeEncoded(color.GetColorType(), 2)));
    for (int32_t i = 0; i < 3; ++i)
        Put16(entry + 32 + 2 * i, words[i]);
}

uint8_t* HLColorantTableTag::EntryAt(int32_t index)
{
    // GetCount has to run before data_ is used, since it brings the block to host order. As it
    // counts only complete records, an accepted index has all its 38 bytes. The pointer is good
    // until the block is replaced or swapped.
    if (index < 0 || index >= GetCount())
        HLRaise(IndexError, nullptr, HLICCNumericTagsLocal::kSource, 1420);
    return data_ + 4 + 38 * static_cast<uint32_t>(index);
}

HLString HLColorantTableTag::GetName(int32_t index)
{
    const char* name = reinterpret_cast<const char*>(EntryAt(index));
    // A name of the full 32 bytes has no ending zero, so the search stops at the field's end.
    const void* zero = std::memchr(name, 0, 32);
    return HLString(name, zero ? static_cast<int32_t>(static_cast<const char*>(zero) - name) : 32);
}

void HLColorantTableTag::SetName(int32_t index, const HLString& name)
{
    uint8_t* entry = EntryAt(index);
    HLString ascii = name.FromUTF8().ToASCII();
    // Clearing the field first removes the rest of a longer old name. Text past 32 bytes is cut,
    // and exactly 32 leave no room for a zero, which GetName allows for.
    std::memset(entry, 0, 32);
    std::memcpy(entry, ascii.GetCString(), std::min<int32_t>(ascii.GetLength(), 32));
}

int32_t HLColorantTableTag::FindName(const HLString& name)
{
    // The comparison is exact and the first of several equal names wins. A name that SetName had
    // to cut is found only by its cut form.
    int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i)
        if (GetName(i) == name)
            return i;
    return -1;
}

HLString HLColorantTableTag::GetSummary()
{
    HLString summary;
    int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0)
            summary += ", ";
        summary += GetName(i);
    }
    return summary;
}

void HLColorantTableTag::Dump(HLXStream* stream)
{
    int32_t n = GetCount();
    stream->Printf("Number of colorants: %d\n", static_cast<int>(n));
    // The table carries no colour type of its own; this listing reads the words as Lab.
    for (int32_t i = 0; i < n; ++i)
        stream->Printf("%d: %s, %s\n", static_cast<int>(i), GetName(i).GetCString(),
                       GetColor(i, HLICCSig("Lab ")).ToString("%f ").GetCString());
}

// ---- 'ncl2' ----

HLNamedColor2TypeTag::HLNamedColor2TypeTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("ncl2");
}

void HLNamedColor2TypeTag::SwapByteOrder()
{
    // A header of 76 bytes holds the count at 4, the coordinates at 8, and the prefix and suffix
    // texts at 12 and 44. Each record is a 32-byte name, three PCS words and the device words.
    // With 4 coordinates a record takes 46 bytes, so the words of record 1 start at 108 + 46 =
    // 154. Count and coordinates are read before they are swapped.
    if (data_ && dataLength_ > 75) {
        uint64_t count = BlockWord32(4);
        uint64_t coordinates = std::min<uint64_t>(BlockWord32(8), 16);
        uint64_t stride = 38 + 2 * coordinates;
        count = std::min<uint64_t>(count, (dataLength_ - 76) / stride);
        SwapWords32(4, 2);
        for (uint64_t i = 0; i < count; ++i)
            SwapWords16(static_cast<uint32_t>(108 + i * stride), static_cast<uint32_t>(3 + coordinates));
    }
    FlipByteOrder();
}

void HLNamedColor2TypeTag::SetColorTypes(uint32_t deviceType, uint32_t pcsType)
{
    // A record has exactly three PCS words, so other channel counts are refused. Neither type is
    // stored in the block: both must be set before ToColorChart or FillFromChart can use the right
    // ranges.
    if (HLColorTypeChannels(pcsType) != 3)
        HLRaise(ArgErr, nullptr, HLICCNumericTagsLocal::kSource, 1540);
    deviceType_ = deviceType;
    pcsType_ = pcsType;
}

namespace HLICCNumericTagsLocal {

// The PCS range of a named colour: encoding 2, but version-2 Lab puts L 100 at 65280.
void NamedColorPCSRange(uint32_t pcsType, HLVector& low, HLVector& high)
{
    low = ThreeChannels(HLMinColorOfTypeEncoded(pcsType, 2));
    high = ThreeChannels(HLMaxColorOfTypeEncoded(pcsType, 2));
    // The top becomes 100.390625, so that word 65280 decodes to 100.390625 * 65280 / 65535 = 100.
    if (pcsType == HLColorTypes::kLab)
        high[0] = 100.0 * 1.00390625;
}

// The device range of a named colour: encoding 2 of the device type over its coordinates.
void NamedColorDeviceRange(uint32_t deviceType, uint32_t coordinates, HLVector& low, HLVector& high)
{
    // Without device coordinates the ranges stay empty; the callers then skip the device part
    // altogether.
    if (coordinates == 0)
        return;
    low = HLMinColorOfTypeEncoded(deviceType, 2);
    high = HLMaxColorOfTypeEncoded(deviceType, 2);
    low.SetDim(static_cast<int32_t>(coordinates));
    high.SetDim(static_cast<int32_t>(coordinates));
}

// A text of at most 32 bytes, ending at its first zero.
HLString FixedText(const uint8_t* bytes)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const void* zero = std::memchr(text, 0, 32);
    return HLString(text, zero ? static_cast<int32_t>(static_cast<const char*>(zero) - text) : 32);
}

// Sizes the word buffers of reading and writing. SwapByteOrder has the same limit as a literal 16,
// and the two must stay equal or records would be swapped with one stride and read with another.
constexpr uint32_t kMaxDeviceCoordinates = 16;

}  // namespace HLICCNumericTagsLocal

void HLNamedColor2TypeTag::ToColorChart(HLColorChart* chart)
{
    using namespace HLICCNumericTagsLocal;
    if (!chart || !data_ || dataLength_ <= 75)
        return;
    ToHostOrder();
    // Both limits match SwapByteOrder: at most 16 coordinates, and no more records than the block
    // holds whole.
    uint32_t coordinates = std::min<uint32_t>(Get32(data_ + 8), kMaxDeviceCoordinates);
    uint64_t stride = 38 + 2 * coordinates;
    int32_t n = static_cast<int32_t>(std::min<uint64_t>(Get32(data_ + 4), (dataLength_ - 76) / stride));
    HLString prefix = FixedText(data_ + 12);
    HLString suffix = FixedText(data_ + 44);
    HLMatrix pcs(3, n, pcsType_);
    HLMatrix device(static_cast<int32_t>(coordinates), n, deviceType_);
    HLVector pcsLow, pcsHigh;
    NamedColorPCSRange(pcsType_, pcsLow, pcsHigh);
    HLVector deviceLow, deviceHigh;
    NamedColorDeviceRange(deviceType_, coordinates, deviceLow, deviceHigh);
    uint16_t words[3 + kMaxDeviceCoordinates];
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* color = data_ + 76 + i * stride;
        HLString root = FixedText(color);
        // A record without a root name leaves its sample unnamed, rather than naming it by prefix
        // and suffix alone.
        if (!root.IsEmpty()) {
            // Quotes and blanks go from the ends and inner spaces become underscores, so "Deep " +
            // "Red 1" gives Deep_Red_1.
            HLString name = (prefix + root + suffix).Trim("\" ").ReplaceChar(' ', '_');
            chart->SetSampleValue(HLColorChart::kSampleName, i, name);
        }
        // The three PCS words come first, which is why the device values are decoded from words +
        // 3.
        for (uint32_t k = 0; k < 3 + coordinates; ++k)
            words[k] = Get16(color + 32 + 2 * k);
        HLVector value(3, pcsType_);
        value.FromWords(words, pcsLow, pcsHigh);
        pcs.SetCol(i, value);
        if (coordinates > 0) {
            HLVector deviceValue(static_cast<int32_t>(coordinates), deviceType_);
            deviceValue.FromWords(words + 3, deviceLow, deviceHigh);
            device.SetCol(i, deviceValue);
        }
    }
    // A device matrix with no rows or columns is not handed to the chart; the PCS matrix is added
    // in any case.
    if (coordinates > 0 && n > 0)
        chart->AddData(device);
    chart->AddData(pcs);
}

void HLNamedColor2TypeTag::FillFromChart(HLColorChart* chart)
{
    using namespace HLICCNumericTagsLocal;
    if (!chart)
        HLRaise(ArgErr, nullptr, kSource, 1600);
    HLMatrix device = chart->GetData(deviceType_);
    HLMatrix measured = chart->GetData(HLColorTypes::kCIEClass);
    // Measured colours may come in another CIE type, but the record is encoded in the range of
    // pcsType_, so they are converted first.
    if (measured.GetWidth() > 0 && measured.GetColorType() != pcsType_)
        measured = HLColorConvertMatrix(pcsType_, measured);
    // Either set may be shorter or missing: the longer one decides the number of records, and the
    // loop fills in the other side.
    int32_t n = std::max(device.GetWidth(), measured.GetWidth());
    uint32_t coordinates = device.GetWidth() > 0 ? static_cast<uint32_t>(device.GetHeight()) : 0;
    // The decoders read at most 16 device coordinates; a longer record would not read back.
    if (coordinates > kMaxDeviceCoordinates)
        HLRaise(DimMismatch, nullptr, kSource, 1610);
    uint64_t stride = 38 + 2 * coordinates;
    // Worked out in 64 bits and checked before it is narrowed, so a huge chart raises instead of
    // getting too small a block.
    uint64_t length64 = 76 + static_cast<uint64_t>(n) * stride;
    if (length64 > 0x7FFFFFF0u)
        HLRaise(MemFullErr, nullptr, kSource, 1614);
    uint32_t length = static_cast<uint32_t>(length64);
    HLScopedBuffer block(HLAlloc(length));
    uint8_t* p = block.GetBytes();
    // The zeros supply the empty prefix and suffix, the first header word and the padding behind
    // each name.
    std::memset(p, 0, length);
    Put32(p + 4, static_cast<uint32_t>(n));
    Put32(p + 8, coordinates);
    HLVector pcsLow, pcsHigh;
    NamedColorPCSRange(pcsType_, pcsLow, pcsHigh);
    HLVector deviceLow, deviceHigh;
    NamedColorDeviceRange(deviceType_, coordinates, deviceLow, deviceHigh);
    uint16_t words[3 + kMaxDeviceCoordinates];
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* color = p + 76 + i * stride;
        HLString name = chart->GetSampleValue(HLColorChart::kSampleName, i);
        // The sample name is preferred, then the sample ID, then a name made from the index, such
        // as Color0, so a record is not left without a root name.
        if (name.IsEmpty())
            name = chart->GetSampleValue(HLColorChart::kSampleID, i);
        if (name.IsEmpty())
            name.Format("Color%d", static_cast<int>(i));
        // At most 31 bytes are copied, so the cleared field always keeps an ending zero.
        std::memcpy(color, name.GetCString(), std::min<int32_t>(name.GetLength(), 31));
        HLVector deviceValue;
        if (coordinates > 0) {
            deviceValue = HLVector(static_cast<int32_t>(coordinates), deviceType_);
            if (i < device.GetWidth()) {
                deviceValue = device.GetCol(i);
                // The type has to be set here because the conversion to the PCS below goes by the
                // colour type of the vector.
                deviceValue.SetColorType(deviceType_);
            }
            deviceValue.ToWords(words + 3, deviceLow, deviceHigh);
        }
        // A measured colour has priority. Where the measured set is too short, the PCS value is
        // computed from the device value, which is why the device part is handled first. A sample
        // with neither keeps the fresh vector.
        HLVector pcsValue(3, pcsType_);
        if (i < measured.GetWidth())
            pcsValue = ThreeChannels(measured.GetCol(i));
        else if (coordinates > 0 && i < device.GetWidth())
            pcsValue = ThreeChannels(HLColorConvert(pcsType_, deviceValue));
        pcsValue.ToWords(words, pcsLow, pcsHigh);
        for (uint32_t k = 0; k < 3 + coordinates; ++k)
            Put16(color + 32 + 2 * k, words[k]);
    }
    SetData(p, length, kHLICCHostOrder);
}

void HLSetProfileNamedColors(HLICCProfileBasic* profile, HLColorChart* chart)
{
    if (!profile || !chart)
        HLRaise(ArgErr, nullptr, HLICCNumericTagsLocal::kSource, 1680);
    // The header is filled in first and the tag takes its types from it, so the encoding of the
    // colours agrees with the colour spaces the profile declares.
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("nmcl");
    uint32_t deviceType = chart->GetData(HLColorTypes::kDeviceClass).GetColorType();
    // A chart without a known device type is declared as CMYK. The PCS can be only XYZ or Lab, and
    // any other measured type falls back to Lab, to which FillFromChart then converts.
    header->colorSpace = HLIsKnownColorType(deviceType) ? deviceType : HLColorTypes::kCMYK;
    uint32_t measuredType = chart->GetData(HLColorTypes::kCIEClass).GetColorType();
    header->pcs = measuredType == HLColorTypes::kXYZ || measuredType == HLColorTypes::kLab ? measuredType : HLColorTypes::kLab;
    HLObjectPtr<HLNamedColor2TypeTag> tag(new HLNamedColor2TypeTag(HLICCSig("ncl2")), true);
    tag->SetColorTypes(header->colorSpace, header->pcs);
    tag->FillFromChart(chart);
    // The extra reference is the one AddTag takes over when its second argument is true; the
    // holder still releases its own at the end. The white tag below is passed with false and gets
    // no such extra reference.
    HLNamedColor2TypeTag* added = tag.GetPtr();
    added->AddRef();
    profile->AddTag(added, true);
    // A named-colour profile must carry its media white. The colours are stored as given, so the
    // PCS white is the one that leaves them the same in every rendering intent.
    if (!profile->FindTag(HLICCSig("wtpt"), true)) {
        HLObjectPtr<HLICCXYZTag> white(new HLICCXYZTag(HLICCSig("wtpt")), true);
        // The factor brings the white from a scale of 100 to the scale of the tag, where Y is 1.0.
        white->SetXYZ(HLMakeD50White() * 0.01);
        profile->AddTag(white.Get(), false);
    }
}

void HLNamedColor2TypeTag::Dump(HLXStream* stream)
{
    // Decodes through a temporary chart, so the text has the chart's own format, which SetText
    // reads back.
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    ToColorChart(chart.Get());
    stream->WriteString(chart->WriteText());
}

void HLNamedColor2TypeTag::SetText(const HLString& text)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    // SetColorTypes must have run before, since FillFromChart picks and encodes the chart's data
    // by those two types.
    chart->ReadText(text, 0);
    FillFromChart(chart.Get());
}

// ---- 'data' ----

HLDataTag::HLDataTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("data");
}

void HLDataTag::SwapByteOrder()
{
    // Just the leading flag is a number; the bytes after it have no byte order and must not be
    // touched.
    if (data_ && dataLength_ >= 4)
        SwapWords32(0, 1);
    FlipByteOrder();
}

void HLDataTag::SetFromBuffer(HLBuffer* buffer)
{
    uint32_t n = 0;
    const uint8_t* bytes = buffer ? buffer->GetData(&n) : nullptr;
    // A missing buffer, or one without bytes, still gives a valid block of 4 bytes that holds the
    // flag alone.
    if (!bytes)
        n = 0;
    HLScopedBuffer block(HLAlloc(4 + static_cast<size_t>(n)));
    // The flag value 1 marks the contents as binary data, 0 would mean text.
    HLICCNumericTagsLocal::Put32(block.GetBytes(), 1);
    if (n > 0)
        std::memcpy(block.GetBytes() + 4, bytes, n);
    SetData(block.Get(), 4 + n, kHLICCHostOrder);
}

void HLDataTag::WriteContents(HLStream* stream)
{
    // The flag is left out of the output, and a block with nothing behind it writes nothing. The
    // contents are plain bytes, so no byte order has to be set first.
    if (!data_ || dataLength_ <= 4)
        return;
    uint32_t written = 0;
    stream->Write(data_ + 4, dataLength_ - 4, &written);
}

// ---- 'vcgt' ----

void HLRegisterGammaServices(const HLGammaServices* services)
{
    // The pointer itself is kept, so the table must outlive its use here. Registering null takes
    // the services away again.
    HLICCNumericTagsLocal::gGammaServices = services;
}

const HLGammaServices* HLGetGammaServices()
{
    return HLICCNumericTagsLocal::gGammaServices;
}

HLICCGammaTag::HLICCGammaTag(uint32_t signature) : HLICCTag(signature)
{
    type_ = HLICCSig("vcgt");
}

void HLICCGammaTag::SetFromGamma(HLGamma* gamma)
{
    const HLGammaServices* services = HLGetGammaServices();
    // Without registered services a gamma object cannot be read, so that case raises just like a
    // missing object.
    if (!gamma || !services)
        HLRaise(ArgErr, nullptr, HLICCNumericTagsLocal::kSource, 1710);
    uint32_t length = 0;
    const uint8_t* data = services->getVCGTData(gamma, &length);
    // The bytes are stored under the label of file order, with no conversion on this side.
    SetData(data, length, kHLICCFileOrder);
}

void HLICCGammaTag::ApplyToGamma(HLGamma* gamma)
{
    const HLGammaServices* services = HLGetGammaServices();
    if (!gamma || !services)
        HLRaise(ArgErr, nullptr, HLICCNumericTagsLocal::kSource, 1720);
    uint32_t length = 0;
    const uint8_t* data = GetData(&length, kHLICCHostOrder);
    services->setFromVCGTData(gamma, data, length);
}

void HLICCGammaTag::SetFromDisplay(int32_t display)
{
    const HLGammaServices* services = HLGetGammaServices();
    // No services, or no gamma object from them, ends quietly and leaves the tag as it was,
    // whereas SetFromGamma raises when called without services.
    HLGamma* gamma = services ? services->create() : nullptr;
    if (!gamma)
        return;
    // The gamma object goes also when the display cannot be read.
    struct Disposer
    {
        const HLGammaServices* services;
        HLGamma* gamma;
        ~Disposer() { services->dispose(gamma); }
    } disposer{services, gamma};
    // The display has to be chosen before load reads its curves. SetFromGamma comes last, while
    // the disposer still keeps the gamma object alive.
    services->setMonitor(gamma, display);
    services->load(gamma);
    SetFromGamma(gamma);
}
