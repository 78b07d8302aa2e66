/*
 * Reads, writes, checks and prints the two families of ICC table tags: 'mft1'/'mft2' with
 * fixed-layout tables, and 'mAB '/'mBA ' with elements found through offsets. Both work directly
 * on the tag's data block, which begins after the 8 bytes of type signature and reserved word, and
 * turn it to host byte order before its numbers are used. Sizes and offsets from the block are
 * checked against its length before memory is addressed through them, and damage raises
 * InvalidICCTag with the tag's name. Access to single 'mft1'/'mft2' entries passes through
 * EntryAddress and RawAccess, with scaled values converted on top. New blocks are built aside and
 * installed last, so a failed build leaves the old data in place.
 */
#include "HLColor/ICC/HLICCLutTags.h"

#include <algorithm>
#include <cstring>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLXStream.h"
#include "HLMath/HLMathTools.h"
#include "HLSystem/HLSystem.h"

namespace HLICCLutTagsLocal {

constexpr const char* kSource = "Source/HLColor/HLICCTag";
// Far above any block a tag can hold (32-bit lengths), yet small enough to multiply safely.
constexpr uint64_t kHuge = uint64_t(1) << 40;
// These select a table in EntryAddress, RawAccess, WriteEntry and ReadEntry; the tables lie in the
// block in this order.
constexpr int32_t kInputTable = 0;
constexpr int32_t kGridTable = 1;
constexpr int32_t kOutputTable = 2;
// Factors of the version-2 Lab encoding (L 100 at 65280 of 65535).
constexpr double kLabDown = 65280.0 / 65535.0;
// The exact reciprocal of kLabDown: 65280 times 1.00390625 is 65535.
constexpr double kLabUp = 1.00390625;

// Copying byte by byte works at any alignment; the word is stored in host order, so the block must
// be in host order too.
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t Get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Callers pass bases of at most 255, so a product stays below 2^48 before it is cut to kHuge and
// cannot wrap. 17 to the power 4 gives 83521; 255 to the power 15 gives kHuge. An exponent of 0
// gives 1, and a base of 0 with any higher exponent gives 0.
uint64_t SaturatedPower(uint64_t base, int32_t exponent)
{
    uint64_t result = 1;
    for (int32_t k = 0; k < exponent; ++k) {
        result *= base;
        if (result >= kHuge)
            return kHuge;
    }
    return result;
}

// Whether channel c of a table is one of the rescaled Lab channels.
bool IsRescaledChannel(bool lut8, int32_t c)
{
    // These are a* and b* in 'mft1' and L* in 'mft2'.
    return lut8 ? (c == 1 || c == 2) : c == 0;
}

// What is wrong with a table that cannot be used, naming its tag ("tag 'A2B0' is damaged: ...").
[[noreturn]] void RaiseDamaged(uint32_t signature, const HLString& what, int32_t line)
{
    const HLString detail = HLString("tag '") + HLICCSignatureText(signature) + "' is damaged: " + what;
    HLRaise(InvalidICCTag, detail.GetCString(), kSource, line);
}

// "its table needs N bytes, the tag holds M", counted as the profile's tag table counts the tag,
// with its type signature and reserved word; sizes from counts that saturated are no size.
HLString NeedText(const char* part, uint64_t needed, uint64_t held)
{
    HLString text;
    // A node count cut to kHuge makes the needed size at least kHuge as well, and the figure would
    // then mean nothing to a reader.
    if (needed >= kHuge)
        return text.Format("its %s is larger than any tag can hold", part);
    return text.Format("its %s needs %llu bytes, the tag holds %llu", part,
                       static_cast<unsigned long long>(needed + 8), static_cast<unsigned long long>(held + 8));
}

}  // namespace HLICCLutTagsLocal

// ---- 'mft1' / 'mft2' ----

HLICCLutTag::HLICCLutTag(uint32_t signature, uint32_t type) : HLICCTag(signature)
{
    // The signature says which tag of the profile this is, such as 'A2B0'; the type says how its
    // block is laid out and drives IsLut8 and IsLut16.
    type_ = type;
}

// The fixed part is 4 bytes of counts and 36 bytes of matrix; 'mft2' adds two 16-bit entry counts,
// which makes 44. The count getters return 0 when it is incomplete, so they can be called on an
// empty tag.
bool HLICCLutTag::HasHeader() const
{
    return data_ && ((IsLut8() && dataLength_ >= 40) || (IsLut16() && dataLength_ >= 44));
}

int32_t HLICCLutTag::GetInputChannels() const
{
    return HasHeader() ? data_[0] : 0;
}

int32_t HLICCLutTag::GetOutputChannels() const
{
    return HasHeader() ? data_[1] : 0;
}

int32_t HLICCLutTag::GetGridPoints() const
{
    return HasHeader() ? data_[2] : 0;
}

int32_t HLICCLutTag::GetInputEntries() const
{
    if (!HasHeader())
        return 0;
    // The tables of 'mft1' have 256 entries by definition; 'mft2' stores the number. CheckLayout
    // calls this before SwapByteOrder has moved anything, so the word is read through BlockWord16
    // and not straight from memory.
    return IsLut8() ? 256 : BlockWord16(40);
}

int32_t HLICCLutTag::GetOutputEntries() const
{
    if (!HasHeader())
        return 0;
    return IsLut8() ? 256 : BlockWord16(42);
}

// The grid size to the power of the inputs, cut to kHuge. Without a header both counts are 0 and
// the result is 1, so it says nothing about whether a grid exists.
uint64_t HLICCLutTag::GetGridNodeCount() const
{
    return HLICCLutTagsLocal::SaturatedPower(static_cast<uint64_t>(GetGridPoints()), GetInputChannels());
}

// The length the counts ask for, not the length held. An 'mft2' with 4 inputs, 3 outputs, 256
// entries per curve and 17 grid points needs 44 + 2 * (1024 + 768) + 2 * 3 * 83521 = 504754 bytes.
uint64_t HLICCLutTag::GetDataLength() const
{
    uint64_t i = static_cast<uint64_t>(GetInputChannels());
    uint64_t o = static_cast<uint64_t>(GetOutputChannels());
    uint64_t nodes = GetGridNodeCount();
    if (!HasHeader())
        return 0;
    if (IsLut8())
        return 40 + 256 * (i + o) + o * nodes;
    uint64_t n = static_cast<uint64_t>(GetInputEntries());
    uint64_t m = static_cast<uint64_t>(GetOutputEntries());
    return 44 + 2 * (i * n + o * m) + 2 * o * nodes;
}

// The gate before any access to matrix, tables or grid: once it passes, every position computed
// from the counts lies inside the block. Spare bytes at the end are accepted.
void HLICCLutTag::CheckLayout() const
{
    using namespace HLICCLutTagsLocal;
    HLString what;
    if (!HasHeader())
        RaiseDamaged(signature_, "its header is cut short", 2010);
    if (GetInputChannels() < 1 || GetOutputChannels() < 1)
        RaiseDamaged(signature_,
                     what.Format("it has %d input and %d output channels", static_cast<int>(GetInputChannels()),
                                 static_cast<int>(GetOutputChannels())),
                     2010);
    if (GetDataLength() > dataLength_)
        RaiseDamaged(signature_, NeedText("table", GetDataLength(), dataLength_), 2010);
}

// Builds a zeroed block with the given counts and puts it in place of the old one. The old data is
// released only after the allocation has succeeded, so a raise leaves the tag as it was. Matrix
// and tables stay zero until they are filled.
void HLICCLutTag::ReplaceBlock(uint64_t length, uint32_t type, const uint8_t head[4], int32_t n, int32_t m)
{
    // Leaves room for the 8 bytes that SetSize adds, so the tag size still fits in 32 bits.
    if (length > 0xFFFFFFF0u)
        HLRaise(MemFullErr, nullptr, HLICCLutTagsLocal::kSource, 2020);
    HLScopedBuffer block(HLAlloc(static_cast<size_t>(length)));
    if (!block.Get())
        HLRaise(MemFullErr, nullptr, HLICCLutTagsLocal::kSource, 2022);
    uint8_t* p = block.GetBytes();
    std::memset(p, 0, static_cast<size_t>(length));
    std::memcpy(p, head, 4);
    // Only 'mft2' has the entry counts at 40 and 42; in 'mft1' the first input table begins there.
    if (type == HLICCSig("mft2")) {
        uint16_t entries[2] = {static_cast<uint16_t>(n), static_cast<uint16_t>(m)};
        std::memcpy(p + 40, entries, 4);
    }
    ClearData();
    data_ = static_cast<uint8_t*>(block.Detach());
    dataLength_ = static_cast<uint32_t>(length);
    // The entry counts above were stored as native words, so the block starts out in host order.
    byteOrder_ = kHLICCHostOrder;
    type_ = type;
    SetSize(dataLength_ + 8);
}

void HLICCLutTag::Allocate8(int32_t inputs, int32_t outputs, int32_t gridPoints)
{
    using namespace HLICCLutTagsLocal;
    // Each count is stored in one byte. Zero is accepted here, but CheckLayout refuses a tag
    // without input or output channels.
    if (inputs < 0 || inputs > 255 || outputs < 0 || outputs > 255 || gridPoints < 0 || gridPoints > 255)
        HLRaise(ArgErr, nullptr, kSource, 2030);
    uint64_t nodes = SaturatedPower(static_cast<uint64_t>(gridPoints), inputs);
    // A saturated node count cannot overflow this sum; the oversized length is refused in
    // ReplaceBlock.
    uint64_t length = 40 + 256 * static_cast<uint64_t>(inputs + outputs) + static_cast<uint64_t>(outputs) * nodes;
    const uint8_t head[4] = {static_cast<uint8_t>(inputs), static_cast<uint8_t>(outputs), static_cast<uint8_t>(gridPoints), 0};
    ReplaceBlock(length, HLICCSig("mft1"), head, 256, 256);
}

// As Allocate8 for 'mft2', with free entry counts that must fit 16 bits. Whatever the tables held
// before is lost, even when the sizes stay the same.
void HLICCLutTag::Allocate(int32_t inputs, int32_t outputs, int32_t inputEntries, int32_t outputEntries, int32_t gridPoints)
{
    using namespace HLICCLutTagsLocal;
    if (inputs < 0 || inputs > 255 || outputs < 0 || outputs > 255 || gridPoints < 0 || gridPoints > 255 ||
        inputEntries < 0 || inputEntries > 65535 || outputEntries < 0 || outputEntries > 65535)
        HLRaise(ArgErr, nullptr, kSource, 2040);
    uint64_t nodes = SaturatedPower(static_cast<uint64_t>(gridPoints), inputs);
    uint64_t i = static_cast<uint64_t>(inputs);
    uint64_t o = static_cast<uint64_t>(outputs);
    uint64_t length = 44 + 2 * (i * static_cast<uint64_t>(inputEntries) + o * static_cast<uint64_t>(outputEntries)) + 2 * o * nodes;
    const uint8_t head[4] = {static_cast<uint8_t>(inputs), static_cast<uint8_t>(outputs), static_cast<uint8_t>(gridPoints), 0};
    ReplaceBlock(length, HLICCSig("mft2"), head, inputEntries, outputEntries);
}

void HLICCLutTag::SetMatrix(const HLMatrix& matrix)
{
    using namespace HLICCLutTagsLocal;
    if (matrix.GetHeight() != 3 || matrix.GetWidth() != 3)
        HLRaise(DimMismatch, nullptr, kSource, 2050);
    // Any other type has no matrix at this place, so the call does nothing; a table type without
    // data raises instead.
    if (!IsLut8() && !IsLut16())
        return;
    if (!data_)
        HLRaise(PtrInvalid, nullptr, kSource, 2054);
    CheckLayout();
    ToHostOrder();
    // Nine s15Fixed16 numbers, row by row: 1.0 is stored as 65536, and the number of row 1, column
    // 2 stands at 4 + 4 * 5 = 24.
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            Put32(data_ + 4 + 4 * (3 * r + c), static_cast<uint32_t>(DoubleToS15Fixed16(matrix.Get(r, c))));
}

HLMatrix HLICCLutTag::GetMatrix()
{
    using namespace HLICCLutTagsLocal;
    HLMatrix matrix(3, 3);
    CheckLayout();
    ToHostOrder();
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            matrix.GetRef(r, c) = S15Fixed16ToDouble(static_cast<int32_t>(Get32(data_ + 4 + 4 * (3 * r + c))));
    return matrix;
}

// The address of channel 0 at one position of a table. In an 'mft2' with 4 inputs of 256 entries
// and 3 outputs, grid node 2 is value 4 * 256 + 2 * 3 = 1030 and so stands at byte 44 + 2060 =
// 2104. The pointer is good only until the block is replaced.
uint8_t* HLICCLutTag::EntryAddress(int32_t width, int32_t table, int32_t index)
{
    using namespace HLICCLutTagsLocal;
    // A wrong width would scale every position wrongly, so the 8-bit calls work on 'mft1' only and
    // the 16-bit calls on 'mft2' only.
    if ((width == 1 && !IsLut8()) || (width == 2 && !IsLut16()))
        RaiseDamaged(signature_, "its entries are not of the width its type gives", 2070);
    CheckLayout();
    ToHostOrder();
    uint64_t i = static_cast<uint64_t>(GetInputChannels());
    uint64_t o = static_cast<uint64_t>(GetOutputChannels());
    uint64_t n = static_cast<uint64_t>(GetInputEntries());
    uint64_t m = static_cast<uint64_t>(GetOutputEntries());
    uint64_t nodes = GetGridNodeCount();
    // The index is held against its own table; without this an index past the end would land in
    // the next table, still inside the block.
    uint64_t limit = table == kInputTable ? n : table == kGridTable ? nodes : m;
    if (index < 0 || static_cast<uint64_t>(index) >= limit)
        HLRaise(IndexError, nullptr, kSource, 2078);
    uint64_t k = static_cast<uint64_t>(index);
    uint64_t position = table == kInputTable ? k : table == kGridTable ? i * n + k * o : i * n + o * nodes + k;
    uint64_t base = width == 1 ? 40 : 44;
    return data_ + base + width * position;
}

// Copies one position of every channel between the block and a packed array, which needs room for
// one value of the given width per channel. With 256 entries, position 5 of input channel 2 is
// value 5 + 2 * 256 = 517 of the input tables.
void HLICCLutTag::RawAccess(int32_t width, int32_t table, int32_t index, void* values, bool write)
{
    using HLICCLutTagsLocal::kGridTable;
    uint8_t* first = EntryAddress(width, table, index);
    int32_t channels = table == HLICCLutTagsLocal::kInputTable ? GetInputChannels() : GetOutputChannels();
    // Tables keep a channel's entries together; a grid node keeps its channels together.
    size_t stride = table == kGridTable ? 1
                    : table == HLICCLutTagsLocal::kInputTable ? static_cast<size_t>(GetInputEntries())
                                                               : static_cast<size_t>(GetOutputEntries());
    auto* bytes = static_cast<uint8_t*>(values);
    for (int32_t c = 0; c < channels; ++c) {
        uint8_t* at = first + width * stride * static_cast<size_t>(c);
        if (write)
            std::memcpy(at, bytes + width * c, width);
        else
            std::memcpy(bytes + width * c, at, width);
    }
}

// The six raw calls move stored codes in host order without scaling. The array holds one value per
// input channel for input entries and one per output channel for output entries and grid nodes.
void HLICCLutTag::RawInputEntry8(int32_t j, uint8_t* bytes, bool write) { RawAccess(1, HLICCLutTagsLocal::kInputTable, j, bytes, write); }
void HLICCLutTag::RawOutputEntry8(int32_t j, uint8_t* bytes, bool write) { RawAccess(1, HLICCLutTagsLocal::kOutputTable, j, bytes, write); }
void HLICCLutTag::RawGridNode8(int32_t k, uint8_t* bytes, bool write) { RawAccess(1, HLICCLutTagsLocal::kGridTable, k, bytes, write); }
void HLICCLutTag::RawInputEntry16(int32_t j, uint16_t* words, bool write) { RawAccess(2, HLICCLutTagsLocal::kInputTable, j, words, write); }
void HLICCLutTag::RawOutputEntry16(int32_t j, uint16_t* words, bool write) { RawAccess(2, HLICCLutTagsLocal::kOutputTable, j, words, write); }
void HLICCLutTag::RawGridNode16(int32_t k, uint16_t* words, bool write) { RawAccess(2, HLICCLutTagsLocal::kGridTable, k, words, write); }

namespace HLICCLutTagsLocal {

// Values of one position of every channel, at most 255 channels of either width.
struct EntryValues
{
    uint8_t bytes[255];
    uint16_t words[255];
};

}  // namespace HLICCLutTagsLocal

// Scales a vector to codes and stores it at one position. The vector must have exactly one value
// per channel of that table. Grid nodes use the plain range of 0 to 1; rescaledHigh reaches only
// the Lab channels of the curve tables.
void HLICCLutTag::WriteEntry(int32_t table, int32_t index, const HLVector& v, double rescaledHigh)
{
    using namespace HLICCLutTagsLocal;
    int32_t channels = table == kInputTable ? GetInputChannels() : GetOutputChannels();
    if (v.GetDim() != channels)
        HLRaise(DimMismatch, nullptr, kSource, 2110);
    if (channels == 0)
        return;
    EntryValues values;
    for (int32_t c = 0; c < channels; ++c) {
        double high = table != kGridTable && IsRescaledChannel(IsLut8(), c) ? rescaledHigh : 1.0;
        // Both widths are filled and the tag's type decides below which of them is stored.
        values.bytes[c] = DoubleToByte(v.At(c), 0, high);
        values.words[c] = DoubleToWord(v.At(c), 0, high);
    }
    if (IsLut8())
        RawAccess(1, table, index, values.bytes, true);
    else
        RawAccess(2, table, index, values.words, true);
}

// The counterpart of WriteEntry. The vector is replaced by a new one with the table's channel
// count, so its old size and type do not matter; without channels it comes back empty.
void HLICCLutTag::ReadEntry(int32_t table, int32_t index, HLVector& v, double rescaledHigh)
{
    using namespace HLICCLutTagsLocal;
    int32_t channels = table == kInputTable ? GetInputChannels() : GetOutputChannels();
    v = HLVector(channels, HLNormColorType(channels));
    if (channels == 0)
        return;
    EntryValues values;
    if (IsLut8())
        RawAccess(1, table, index, values.bytes, false);
    else
        RawAccess(2, table, index, values.words, false);
    for (int32_t c = 0; c < channels; ++c) {
        double high = table != kGridTable && IsRescaledChannel(IsLut8(), c) ? rescaledHigh : 1.0;
        v[c] = IsLut8() ? ByteToDouble(values.bytes[c], 0, high) : WordToDouble(values.words[c], 0, high);
    }
}

// The Lab rescaling applies where a Lab side meets a non-Lab side: on the input tables when the
// input is Lab, on the output tables when the output is.
void HLICCLutTag::SetInputEntry(int32_t j, const HLVector& v, uint32_t inputType, uint32_t outputType)
{
    // CMYK to Lab leaves the input tables plain and rescales the output tables; Lab to Lab
    // rescales neither.
    bool rescale = inputType == HLColorTypes::kLab && outputType != HLColorTypes::kLab;
    WriteEntry(HLICCLutTagsLocal::kInputTable, j, v, rescale ? HLICCLutTagsLocal::kLabDown : 1.0);
}

void HLICCLutTag::GetInputEntry(HLVector& v, int32_t j, uint32_t inputType, uint32_t outputType)
{
    bool rescale = inputType == HLColorTypes::kLab && outputType != HLColorTypes::kLab;
    ReadEntry(HLICCLutTagsLocal::kInputTable, j, v, rescale ? HLICCLutTagsLocal::kLabUp : 1.0);
}

void HLICCLutTag::SetOutputEntry(int32_t j, const HLVector& v, uint32_t inputType, uint32_t outputType)
{
    bool rescale = outputType == HLColorTypes::kLab && inputType != HLColorTypes::kLab;
    WriteEntry(HLICCLutTagsLocal::kOutputTable, j, v, rescale ? HLICCLutTagsLocal::kLabUp : 1.0);
}

void HLICCLutTag::GetOutputEntry(HLVector& v, int32_t j, uint32_t inputType, uint32_t outputType)
{
    bool rescale = outputType == HLColorTypes::kLab && inputType != HLColorTypes::kLab;
    ReadEntry(HLICCLutTagsLocal::kOutputTable, j, v, rescale ? HLICCLutTagsLocal::kLabDown : 1.0);
}

void HLICCLutTag::SetGridNode(int32_t k, const HLVector& v)
{
    WriteEntry(HLICCLutTagsLocal::kGridTable, k, v, 1.0);
}

void HLICCLutTag::GetGridNode(HLVector& v, int32_t k)
{
    ReadEntry(HLICCLutTagsLocal::kGridTable, k, v, 1.0);
}

// The position of node k along input d, with the first input varying slowest. With 9 points and 3
// inputs, node 100 has the coordinates 1, 2, 1, since 81 + 2 * 9 + 1 = 100. An input that does not
// exist gives 0.
int32_t HLICCLutTag::GetNodeCoordinate(int32_t k, int32_t d) const
{
    int32_t g = GetGridPoints();
    int32_t i = GetInputChannels();
    if (g < 1 || d < 0 || d >= i)
        return 0;
    // The number of nodes between two steps of input d: 81, 9 and 1 for 9 points and 3 inputs.
    uint64_t divisor = HLICCLutTagsLocal::SaturatedPower(static_cast<uint64_t>(g), i - 1 - d);
    return static_cast<int32_t>((static_cast<uint64_t>(k) / divisor) % static_cast<uint64_t>(g));
}

void HLICCLutTag::SwapByteOrder()
{
    if (data_ && (IsLut8() || IsLut16())) {
        // The whole layout is checked before a word moves, so a bad block stays as it was.
        CheckLayout();
        // The nine matrix numbers are 32-bit in both types. The 16-bit run of 'mft2' begins with
        // the two entry counts and covers all tables; 'mft1' tables are single bytes and need no
        // swap.
        SwapWords32(4, 9);
        if (IsLut16())
            SwapWords16(40, (dataLength_ - 40) / 2);
    }
    // Comes last, because the layout check above still has to read the entry counts in the block's
    // old order.
    FlipByteOrder();
}

// Input and Output are curve lengths, not channel counts: "Input: 256, Output: 256, LUT: 17
// points".
HLString HLICCLutTag::GetSummary()
{
    HLString text;
    text.Format("Input: %d, Output: %d, LUT: %d points", static_cast<int>(GetInputEntries()),
                static_cast<int>(GetOutputEntries()), static_cast<int>(GetGridPoints()));
    return text;
}

// Prints the tag as tab-separated text that SetText can read back. The labels must stay in step
// with the key list there. Matrix numbers are given to four decimals, so they can come back
// slightly rounded, while table codes are printed in full.
void HLICCLutTag::Dump(HLXStream* stream)
{
    CheckLayout();
    int32_t i = GetInputChannels();
    int32_t o = GetOutputChannels();
    int32_t n = GetInputEntries();
    int32_t m = GetOutputEntries();
    int32_t g = GetGridPoints();
    stream->Printf("Input channels:     \t%d\n", static_cast<int>(i));
    stream->Printf("Output channels:    \t%d\n", static_cast<int>(o));
    stream->Printf("Input curve length: \t%d\n", static_cast<int>(n));
    stream->Printf("Output curve length:\t%d\n", static_cast<int>(m));
    stream->Printf("Grid size:          \t%d\n", static_cast<int>(g));
    HLMatrix matrix = GetMatrix();
    for (int32_t r = 0; r < 3; ++r)
        stream->Printf(r == 0 ? "Matrix:             \t%.4f %.4f %.4f\n" : "                    \t%.4f %.4f %.4f\n",
                       matrix.Get(r, 0), matrix.Get(r, 1), matrix.Get(r, 2));

    HLICCLutTagsLocal::EntryValues values;
    // One line per position: the index (and a node's coordinates), then the raw value of every
    // channel.
    HLString text, number;
    // Completes the line already begun in text, which holds the index and, for a node, its
    // coordinates.
    auto appendValues = [&](int32_t channels) {
        for (int32_t c = 0; c < channels; ++c)
            text += number.Format("\t%d", IsLut8() ? static_cast<int>(values.bytes[c]) : static_cast<int>(values.words[c]));
        text += "\n";
        stream->WriteString(text);
    };
    stream->WriteString("\nInputCurves:\n");
    for (int32_t j = 0; j < n; ++j) {
        if (IsLut8())
            RawInputEntry8(j, values.bytes, false);
        else
            RawInputEntry16(j, values.words, false);
        text.Format("%d", static_cast<int>(j));
        appendValues(i);
    }
    stream->WriteString("\nLUT:\n");
    uint64_t nodes = GetGridNodeCount();
    for (uint64_t k = 0; k < nodes; ++k) {
        int32_t node = static_cast<int32_t>(k);
        if (IsLut8())
            RawGridNode8(node, values.bytes, false);
        else
            RawGridNode16(node, values.words, false);
        text.Format("%d", static_cast<int>(node));
        // A node line has 1 + inputs + outputs numbers, the count that SetText expects of it.
        for (int32_t d = 0; d < i; ++d)
            text += number.Format("\t%d", static_cast<int>(GetNodeCoordinate(node, d)));
        appendValues(o);
    }
    stream->WriteString("\nOutputCurves:\n");
    for (int32_t j = 0; j < m; ++j) {
        if (IsLut8())
            RawOutputEntry8(j, values.bytes, false);
        else
            RawOutputEntry16(j, values.words, false);
        text.Format("%d", static_cast<int>(j));
        appendValues(o);
    }
}

// Reads the text form line by line. A line with a known label opens a section, and the lines after
// it belong to that section until the next label; anything before the first label is skipped.
// Table rows may be missing or in any order, since each row carries its own index. Rows are stored
// as they are read, so an error in a late row leaves the earlier ones written.
void HLICCLutTag::SetText(const HLString& text)
{
    static const char* const kKeys[] = {"Input channels:", "Output channels:", "Input curve length:",
                                        "Output curve length:", "Grid size:", "Matrix:",
                                        "InputCurves:", "LUT:", "OutputCurves:"};
    enum { kNone = -1, kInputs, kOutputs, kInEntries, kOutEntries, kGrid, kMatrixKey, kInCurves, kLut, kOutCurves };
    // Starts from the tag's present sizes, so a size the text does not mention is kept.
    int32_t geometry[5] = {GetInputChannels(), GetOutputChannels(), GetInputEntries(), GetOutputEntries(), GetGridPoints()};
    int32_t section = kNone;
    // Three means that no matrix is being read; the "Matrix:" label sets it to 0.
    int32_t matrixRow = 3;
    HLMatrix matrix(3, 3);
    HLArray<HLString> lines;
    text.SplitAt(lines, '\n');
    HLArray<int32_t> numbers;
    HLArray<double> reals;
    HLICCLutTagsLocal::EntryValues values;
    for (int32_t l = 0; l < lines.GetCount(); ++l) {
        const HLString& row = lines.GetAt(l);
        int32_t found = kNone;
        for (int32_t key = 0; key < 9 && found == kNone; ++key)
            if (row.Find(kKeys[key], 0, true) >= 0)
                found = key;
        if (found != kNone) {
            section = found;
            if (found == kMatrixKey)
                matrixRow = 0;
        }
        if (section == kNone)
            continue;
        HLStringToIntArray(numbers, row);
        if (section <= kGrid) {
            // The value is the last number of the line.
            if (numbers.GetCount() > 0)
                geometry[section] = numbers.GetAt(numbers.GetCount() - 1);
            continue;
        }
        // Sizes are applied only when the first matrix or table section begins, after the size
        // lines have been collected; a text of size lines alone changes nothing. Allocating clears
        // matrix and tables, so it happens only on a real difference, and entries missing from the
        // text otherwise keep their values. Entry counts are not compared for 'mft1', where they
        // are fixed.
        if (geometry[0] != GetInputChannels() || geometry[1] != GetOutputChannels() || geometry[4] != GetGridPoints() ||
            (!IsLut8() && (geometry[2] != GetInputEntries() || geometry[3] != GetOutputEntries())) || !data_) {
            if (IsLut8())
                Allocate8(geometry[0], geometry[1], geometry[4]);
            else
                Allocate(geometry[0], geometry[1], geometry[2], geometry[3], geometry[4]);
        }
        int32_t i = GetInputChannels();
        int32_t o = GetOutputChannels();
        if (section == kMatrixKey) {
            if (matrixRow < 3) {
                HLStringToDoubleArray(reals, row);
                int32_t count = reals.GetCount();
                // The first row shares its line with the label, so the last three numbers are
                // taken. A row with fewer than three becomes zeros.
                for (int32_t c = 0; c < 3; ++c)
                    matrix.GetRef(matrixRow, c) = count >= 3 ? reals.GetAt(count - 3 + c) : 0.0;
                // The matrix is stored once its third row is in; a shorter one leaves the tag's
                // matrix as it is.
                if (++matrixRow == 3)
                    SetMatrix(matrix);
            }
            continue;
        }
        int32_t channels = section == kInCurves ? i : o;
        // A grid row also carries the node's coordinates: 1 + 4 + 3 = 8 numbers for 4 inputs and 3
        // outputs. Rows of another length, such as the label line itself or a blank line, are
        // skipped.
        int32_t expected = section == kLut ? 1 + i + o : channels + 1;
        if (numbers.GetCount() != expected || channels < 1)
            continue;
        for (int32_t c = 0; c < channels; ++c) {
            // The values are the last numbers of the row. Grid coordinates are passed over; the
            // index alone names the node.
            int32_t value = numbers.GetAt(expected - channels + c);
            // Only the low bits are kept: 300 becomes 44 in an 'mft1' table.
            values.bytes[c] = static_cast<uint8_t>(value & 0xFF);
            values.words[c] = static_cast<uint16_t>(value & 0xFFFF);
        }
        // An index outside the table raises IndexError in EntryAddress.
        int32_t index = numbers.GetAt(0);
        if (section == kInCurves)
            IsLut8() ? RawInputEntry8(index, values.bytes, true) : RawInputEntry16(index, values.words, true);
        else if (section == kLut)
            IsLut8() ? RawGridNode8(index, values.bytes, true) : RawGridNode16(index, values.words, true);
        else
            IsLut8() ? RawOutputEntry8(index, values.bytes, true) : RawOutputEntry16(index, values.words, true);
    }
}

// ---- 'mAB ' / 'mBA ' ----

namespace HLICCLutTagsLocal {

// Where each element's offset stands in the header, by element number.
constexpr uint32_t kOffsetSlot[5] = {20, 4, 12, 8, 16};
constexpr uint32_t kHeaderLength = 24;  // data bytes before the first element
// Twelve 32-bit numbers: a 3 by 3 matrix and three offsets.
constexpr uint32_t kMatrixLength = 48;
// Sixteen grid sizes, one byte each, then the precision byte and three bytes of padding.
constexpr uint32_t kCLUTHeaderLength = 20;

// For curve data, which stays in file order when the rest of the block is turned to host order.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Rounds up to a multiple of 4: 10 becomes 12, and 12 stays 12.
uint32_t PadTo4(uint64_t n)
{
    return static_cast<uint32_t>((n + 3) & ~uint64_t(3));
}

}  // namespace HLICCLutTagsLocal

HLICC4LutTag::HLICC4LutTag(uint32_t signature, uint32_t type) : HLICCTag(signature)
{
    type_ = type;
}

int32_t HLICC4LutTag::GetInputChannels() const
{
    return data_ && dataLength_ >= HLICCLutTagsLocal::kHeaderLength ? data_[0] : 0;
}

int32_t HLICC4LutTag::GetOutputChannels() const
{
    return data_ && dataLength_ >= HLICCLutTagsLocal::kHeaderLength ? data_[1] : 0;
}

// The offset as stored, counted from the start of the tag including its first 8 bytes. Zero means
// that the element is absent, and is also the answer for an unknown element or a block without a
// full header.
uint32_t HLICC4LutTag::GetElementOffset(int32_t element) const
{
    if (element < 0 || element > 4 || !data_ || dataLength_ < HLICCLutTagsLocal::kHeaderLength)
        return 0;
    return BlockWord32(HLICCLutTagsLocal::kOffsetSlot[element]);
}

// A curves stand on the device side, B and M curves on the PCS side. An 'mAB ' from CMYK to Lab
// therefore has 4 A curves, 3 B curves and 3 M curves.
int32_t HLICC4LutTag::GetCurveCount(int32_t element) const
{
    if (element == kACurves)
        return IsAToB() ? GetInputChannels() : GetOutputChannels();
    if (element == kBCurves || element == kMCurves)
        return IsAToB() ? GetOutputChannels() : GetInputChannels();
    return 0;
}

// Turns a stored offset into a position in data_. The smallest valid offset is 32, which gives
// position 24, so a result of 0 can only mean that the element is absent. Only the matrix is
// checked to its end here, because the length of curves and grid depends on their content.
uint32_t HLICC4LutTag::ElementPosition(int32_t element) const
{
    using namespace HLICCLutTagsLocal;
    uint32_t offset = GetElementOffset(element);
    if (offset == 0)
        return 0;
    // An element starts behind the header and inside the block; the matrix is read whole.
    if (offset < 8 + kHeaderLength || static_cast<uint64_t>(offset) - 8 >= dataLength_ ||
        (element == kMatrix && static_cast<uint64_t>(offset) - 8 + kMatrixLength > dataLength_))
        RaiseDamaged(signature_, "an element's offset lies outside the tag", 2210);
    return offset - 8;
}

// Checks the grid element to its last value and returns its node count, with the bytes per value
// in precision. Each input has its own grid size, so the count is a product and not a power.
uint64_t HLICC4LutTag::CheckCLUT(uint32_t position, int32_t& precision) const
{
    using namespace HLICCLutTagsLocal;
    int32_t i = GetInputChannels();
    int32_t o = GetOutputChannels();
    if (static_cast<uint64_t>(position) + kCLUTHeaderLength > dataLength_ || i < 1 || i > 16 || o < 1)
        RaiseDamaged(signature_, "its grid header or channel counts are broken", 2220);
    precision = data_[position + 16];
    if (precision != 1 && precision != 2)
        RaiseDamaged(signature_, "its grid precision is neither 1 nor 2 bytes", 2223);
    uint64_t nodes = 1;
    // Cutting to kHuge after each factor keeps the product from wrapping; a size byte of 0 gives a
    // grid without nodes.
    for (int32_t d = 0; d < i; ++d)
        nodes = std::min(nodes * data_[position + d], kHuge);
    uint64_t values = static_cast<uint64_t>(o) * nodes * static_cast<uint64_t>(precision);
    if (static_cast<uint64_t>(position) + kCLUTHeaderLength + values > dataLength_)
        RaiseDamaged(signature_, NeedText("grid", position + kCLUTHeaderLength + values, dataLength_), 2228);
    return nodes;
}

// A pointer into the tag's own block, or null when the element is absent or the block cannot be
// turned to host order. It ends with the block. A grid has been checked to its end; for curves
// only the start is known to be inside, and ParseCurves checks the rest.
uint8_t* HLICC4LutTag::GetElement(int32_t element)
{
    if (!ToHostOrder())
        return nullptr;
    uint32_t position = ElementPosition(element);
    if (position == 0)
        return nullptr;
    if (element == kCLUT) {
        int32_t precision = 0;
        CheckCLUT(position, precision);
    }
    return data_ + position;
}

// Splits a run of curves lying back to back into one tag each. No table says where a curve begins,
// so each length has to be worked out to find the next one.
void HLICC4LutTag::ParseCurves(uint32_t position, int32_t count, HLICCCurveTagArray& curves)
{
    using namespace HLICCLutTagsLocal;
    curves.RemoveAll();
    curves.SetCount(std::max(count, 0));
    uint64_t at = position;
    for (int32_t c = 0; c < count; ++c) {
        // Curve elements keep file order inside the block whatever order its numbers are in.
        if (!data_ || at + 12 > dataLength_)
            RaiseDamaged(signature_, "a curve lies outside the tag", 2240);
        const uint8_t* element = data_ + at;
        // The 12 bytes tested above cover signature, reserved word and the first data word, so
        // this cannot go below zero.
        uint64_t available = dataLength_ - at - 8;
        HLICCTag* tag = nullptr;
        uint64_t length = 0;
        if (BigEndian32(element) == HLICCSig("para")) {
            int32_t function = (element[8] << 8) | element[9];
            // A function word and one 32-bit number per parameter: five parameters take 4 + 20 =
            // 24 bytes.
            length = 4 + 4 * static_cast<uint64_t>(HLICCParametricCurveTag::GetParameterCount(function));
            if (length > available)
                RaiseDamaged(signature_, "a parametric curve is cut short", 2248);
            tag = new HLICCParametricCurveTag(signature_);
            tag->SetData(element + 8, static_cast<uint32_t>(length), kHLICCFileOrder);
        } else {
            // Any signature other than 'para' is read as a sampled curve with a count and 16-bit
            // entries. Three entries use 10 bytes and are padded to 12.
            uint64_t entries = BigEndian32(element + 8);
            uint64_t used = 4 + 2 * entries;
            // Tested without the padding, so a last curve whose padding is missing from the block
            // is still read.
            if (used > available)
                RaiseDamaged(signature_, "a curve's entries run beyond the tag", 2255);
            length = PadTo4(used);
            // The padding bytes are zero whether or not the block holds them.
            HLScopedBuffer block(HLAlloc(static_cast<size_t>(length)));
            std::memset(block.Get(), 0, static_cast<size_t>(length));
            std::memcpy(block.Get(), element + 8, static_cast<size_t>(used));
            tag = new HLICCCurveTag(signature_);
            tag->SetData(block.Get(), static_cast<uint32_t>(length), kHLICCFileOrder);
        }
        curves.ElementAt(c).Set(tag, true);
        at += 8 + length;
    }
}

// An absent element, or one that is not a set of curves, gives an empty array; damage raises.
HLICCCurveTagArray HLICC4LutTag::GetCurves(int32_t element)
{
    HLICCCurveTagArray curves;
    if (element < kACurves || element > kMCurves || !ToHostOrder())
        return curves;
    uint32_t position = ElementPosition(element);
    if (position != 0)
        ParseCurves(position, GetCurveCount(element), curves);
    return curves;
}

// The matrix row by row and then the three offsets, as raw s15Fixed16 numbers. Without a matrix
// element this is the identity: 65536 at places 0, 4 and 8 and zero elsewhere.
HLArray<int32_t> HLICC4LutTag::GetMatrix()
{
    HLArray<int32_t> numbers(12);
    for (int32_t k = 0; k < 12; ++k)
        numbers.SetAt(k, k % 4 == 0 && k < 9 ? 65536 : 0);
    const uint8_t* element = GetElement(kMatrix);
    if (element)
        for (int32_t k = 0; k < 12; ++k)
            numbers.SetAt(k, static_cast<int32_t>(HLICCLutTagsLocal::Get32(element + 4 * k)));
    return numbers;
}

// Gives direct access to the grid values without a copy: nodes times output channels values of
// precision bytes each, words in host order. Without a grid it returns null and both numbers are
// 0.
const uint8_t* HLICC4LutTag::GetCLUTValues(int32_t& precision, uint64_t& nodes)
{
    precision = 0;
    nodes = 0;
    uint8_t* element = GetElement(kCLUT);
    if (!element)
        return nullptr;
    nodes = CheckCLUT(static_cast<uint32_t>(element - data_), precision);
    return element + HLICCLutTagsLocal::kCLUTHeaderLength;
}

HLCLUT HLICC4LutTag::GetCLUT()
{
    HLCLUT clut;
    uint8_t* element = GetElement(kCLUT);
    if (!element)
        return clut;
    int32_t precision = 0;
    uint64_t nodes = CheckCLUT(static_cast<uint32_t>(element - data_), precision);
    int32_t i = GetInputChannels();
    clut.SetInputChannels(i);
    for (int32_t d = 0; d < i; ++d)
        clut.SetGridPoints(d, element[d]);
    clut.SetOutputChannels(GetOutputChannels());
    clut.SetElementType(precision);
    // A 9 by 9 by 9 grid with 3 outputs in words has 729 * 3 * 2 = 4374 bytes.
    clut.SetData(element + HLICCLutTagsLocal::kCLUTHeaderLength,
                 static_cast<size_t>(nodes * static_cast<uint64_t>(GetOutputChannels() * precision)));
    return clut;
}

// Builds the block in a buffer as header, A, B and M curves, matrix and grid, and installs it in
// one step at the end, so a raise on the way leaves the tag unchanged. A null argument leaves its
// element out. Each curve set must hold as many curves as GetCurveCount gives for it, since
// ParseCurves will read that many.
void HLICC4LutTag::SetElements(int32_t inputs, int32_t outputs, const HLICCCurveTagArray* aCurves,
                               const HLICCCurveTagArray* bCurves, const HLICCCurveTagArray* mCurves,
                               const HLArray<int32_t>* matrix, const HLCLUT* clut)
{
    using namespace HLICCLutTagsLocal;
    if (inputs < 0 || inputs > 255 || outputs < 0 || outputs > 255)
        HLRaise(ArgErr, nullptr, kSource, 2300);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    // The offset fields stay zero for now; they are filled in once all elements have their place.
    uint8_t header[kHeaderLength] = {static_cast<uint8_t>(inputs), static_cast<uint8_t>(outputs)};
    uint32_t written = 0;
    buffer->Write(header, kHeaderLength, &written);
    uint32_t offsets[5] = {};

    const HLICCCurveTagArray* sets[3] = {aCurves, bCurves, mCurves};
    for (int32_t element = kACurves; element <= kMCurves; ++element) {
        if (!sets[element])
            continue;
        // Stored offsets count the tag's first 8 bytes, which the buffer does not hold: the first
        // element, at 24, gets offset 32.
        offsets[element] = static_cast<uint32_t>(buffer->Tell()) + 8;
        for (int32_t c = 0; c < sets[element]->GetCount(); ++c) {
            HLICCTag* curve = sets[element]->GetAt(c).GetPtr();
            if (!curve)
                HLRaise(ArgErr, nullptr, kSource, 2312);
            int64_t before = buffer->Tell();
            curve->Write(buffer.Get());
            // ParseCurves finds a curve by the padded length of those before it, so a curve that
            // writes more or less than that would make the rest of the set unreadable.
            if (buffer->Tell() - before != static_cast<int64_t>(curve->GetPaddedSize()))
                HLRaise(UnexpectedErr, nullptr, kSource, 2316);
        }
    }
    if (matrix) {
        if (matrix->GetCount() < 12)
            HLRaise(IndexError, nullptr, kSource, 2320);
        offsets[kMatrix] = static_cast<uint32_t>(buffer->Tell()) + 8;
        for (int32_t k = 0; k < 12; ++k) {
            uint32_t word = static_cast<uint32_t>(matrix->GetAt(k));
            buffer->Write(&word, 4, &written);
        }
    }
    if (clut) {
        int32_t precision = clut->GetElementType();
        // The grid header has room for 16 inputs.
        if (inputs > 16 || inputs < 1 || (precision != 1 && precision != 2))
            HLRaise(ArgErr, nullptr, kSource, 2330);
        uint8_t grid[kCLUTHeaderLength] = {};
        uint64_t nodes = 1;
        for (int32_t d = 0; d < inputs; ++d) {
            int32_t points = clut->GetGridPoints(d);
            if (points < 0 || points > 255)
                HLRaise(ArgErr, nullptr, kSource, 2335);
            grid[d] = static_cast<uint8_t>(points);
            nodes = std::min(nodes * static_cast<uint64_t>(points), kHuge);
        }
        grid[16] = static_cast<uint8_t>(precision);
        uint64_t count = static_cast<uint64_t>(outputs) * nodes * static_cast<uint64_t>(precision);
        // The grid object must hold at least the values its own sizes call for; surplus data is
        // not written.
        if (count > 0xFFFF0000u || count > clut->GetDataSize() || (count > 0 && !clut->GetData()))
            HLRaise(ArgErr, nullptr, kSource, 2340);
        offsets[kCLUT] = static_cast<uint32_t>(buffer->Tell()) + 8;
        buffer->Write(grid, kCLUTHeaderLength, &written);
        if (count > 0)
            buffer->Write(clut->GetData(), static_cast<uint32_t>(count), &written);
        static const uint8_t kZeros[4] = {};
        // A 3 by 3 by 3 byte grid with 3 outputs takes 20 + 81 = 101 bytes and gets 3 bytes of
        // padding.
        uint32_t pad = PadTo4(kCLUTHeaderLength + count) - static_cast<uint32_t>(kCLUTHeaderLength + count);
        if (pad > 0)
            buffer->Write(kZeros, pad, &written);
    }
    uint32_t size = 0;
    uint8_t* bytes = buffer->GetData(&size);
    for (int32_t element = 0; element < 5; ++element)
        std::memcpy(bytes + kOffsetSlot[element], &offsets[element], 4);
    // Marked as host order because offsets, matrix and 16-bit grid values are native words.
    SetData(bytes, size, kHLICCHostOrder);
}

// Swaps the offsets, the matrix and a 16-bit grid. Curves are left alone, because ParseCurves
// reads them in file order in either state.
void HLICC4LutTag::SwapByteOrder()
{
    using namespace HLICCLutTagsLocal;
    if (!data_) {
        FlipByteOrder();
        return;
    }
    if (dataLength_ < kHeaderLength)
        RaiseDamaged(signature_, "its header is cut short", 2400);
    // Everything is located before anything moves, so a bad block stays as it was.
    uint32_t matrix = ElementPosition(kMatrix);
    uint32_t clut = ElementPosition(kCLUT);
    int32_t precision = 0;
    uint64_t nodes = clut ? CheckCLUT(clut, precision) : 0;
    // The five offset words fill bytes 4 to 23. Element positions had to be fetched before this,
    // as they are read from these same words.
    SwapWords32(4, 5);
    if (matrix)
        SwapWords32(matrix, 12);
    // A grid of single bytes has no order to change.
    if (clut && precision == 2)
        SwapWords16(clut + kCLUTHeaderLength, static_cast<uint32_t>(nodes * static_cast<uint64_t>(GetOutputChannels())));
    FlipByteOrder();
}

void HLICC4LutTag::Dump(HLXStream* stream)
{
    // The channel counts printed below come from the grid element, not from the tag's header
    // bytes.
    HLCLUT clut = GetCLUT();
    int32_t i = clut.GetInputChannels();
    int32_t o = clut.GetOutputChannels();
    stream->Printf("Input channels: %d\n", static_cast<int>(i));
    stream->Printf("Output channels: %d\n", static_cast<int>(o));
    HLString text("Grid size:"), number;
    for (int32_t d = 0; d < i; ++d)
        text += number.Format(" %d", static_cast<int>(clut.GetGridPoints(d)));
    stream->WriteString(text + "\n");
    stream->Printf("Precision: %d\n", static_cast<int>(clut.GetElementType()));

    static const char* const kSetNames[3] = {"A", "B", "M"};
    for (int32_t element = kACurves; element <= kMCurves; ++element) {
        stream->Printf("%s curves:\n", kSetNames[element]);
        if (GetElementOffset(element) == 0) {
            stream->WriteString("None\n");
        } else {
            HLICCCurveTagArray curves = GetCurves(element);
            for (int32_t c = 0; c < curves.GetCount(); ++c) {
                stream->Printf("%s curve %d\n", kSetNames[element], static_cast<int>(c));
                curves.GetAt(c)->Dump(stream);
            }
        }
        stream->WriteString("\n");
    }
    stream->WriteString("Matrix:\n");
    if (HasMatrix()) {
        HLArray<int32_t> matrix = GetMatrix();
        // Numbers 0 to 8 are the matrix row by row, 9 to 11 the offsets.
        for (int32_t k = 0; k < 12; ++k)
            stream->Printf("%d\t%f\n", static_cast<int>(k), S15Fixed16ToDouble(matrix.GetAt(k)));
    } else {
        stream->WriteString("None\n");
    }
    stream->WriteString("\n");
    stream->WriteString("LUT:\n");
    int32_t nodes = clut.GetGridPointCount();
    HLArray<int32_t> position(i);
    HLArray<uint8_t> bytes(o);
    HLArray<uint16_t> words(o);
    for (int32_t k = 0; k < nodes; ++k) {
        text.Format("%d", static_cast<int>(k));
        // Each grid line gives the node index, its position along each input and then the raw
        // output values, in the same column order as the 'mft1'/'mft2' dump.
        clut.IndexToGridPosition(k, position);
        for (int32_t d = 0; d < i; ++d)
            text += number.Format("\t%d", static_cast<int>(position.GetAt(d)));
        if (clut.GetElementType() == HLCLUT::kBytes) {
            clut.GetGridPointBytes(k, bytes);
            for (int32_t c = 0; c < o; ++c)
                text += number.Format("\t%d", static_cast<int>(bytes.GetAt(c)));
        } else if (clut.GetElementType() == HLCLUT::kWords) {
            clut.GetGridPointWords(k, words);
            for (int32_t c = 0; c < o; ++c)
                text += number.Format("\t%d", static_cast<int>(words.GetAt(c)));
        }
        stream->WriteString(text + "\n");
    }
}
