// Conversions of HLString between its 8-bit text and the encodings met at the engine's borders:
// UTF-8, UTF-16 and UTF-32, Mac OS Roman, 7-bit ASCII, hexadecimal, percent and quoted forms.
#include "HLCore/HLString.h"

#include <bit>
#include <cstring>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

constexpr const char* kHLStringEncodingSource = HLString::kSource;

// Uses the header's byte-order codes, so comparing it with a byteOrder argument tells whether
// units must be swapped.
constexpr int32_t kHostByteOrder = std::endian::native == std::endian::little ? 1 : 0;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Length of the UTF-8 sequence a byte starts, indexed by the byte shifted right by 2
// (0 for a continuation byte).
constexpr uint8_t kUTF8Length[64] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6,
};

// Value bits a lead byte keeps, by sequence length.
constexpr uint8_t kUTF8Keep[7] = {0x3F, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

// True for bytes 0x80 to 0xBF, whose top two bits are 10; the other six bits carry value.
inline bool IsContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// Mac OS Roman bytes 128-255 to Latin-1. 0xCD is O with tilde (Latin-1 213); 0xD5, the right
// single quote, has no Latin-1 form and takes the one code left over, so the table stays
// one-to-one.
constexpr uint8_t kMacRomanToLatin1[128] = {
    196, 197, 199, 201, 209, 214, 220, 225, 224, 226, 228, 227, 229, 231, 233, 232,
    234, 235, 237, 236, 238, 239, 241, 243, 242, 244, 246, 245, 250, 249, 251, 252,
    190, 176, 162, 163, 167, 130, 182, 223, 174, 169, 142, 180, 168, 173, 198, 216,
    141, 177, 178, 179, 165, 181, 166, 135, 159, 185, 188, 170, 186, 189, 230, 248,
    191, 161, 172, 146, 128, 129, 140, 171, 187, 131, 160, 192, 195, 213, 145, 147,
    208, 132, 150, 148, 149, 144, 247, 215, 255, 153, 152, 164, 134, 221, 222, 151,
    136, 183, 137, 139, 138, 194, 202, 193, 203, 200, 205, 206, 207, 204, 211, 212,
    240, 210, 218, 219, 217, 155, 154, 133, 175, 157, 156, 158, 184, 253, 254, 143,
};

// A C++ function cannot return a bare array, so the struct wraps one for InvertMacRoman to return.
struct UpperTable
{
    uint8_t map[128];
};

// Builds the reverse table at compile time: entry 0 above is 196, so map[68] becomes 128. This
// relies on the source table holding each value from 128 to 255 exactly once; a duplicate would
// leave some other slot at 0 and turn that character into a zero byte.
constexpr UpperTable InvertMacRoman()
{
    UpperTable t{};
    for (int i = 0; i < 128; ++i)
        t.map[kMacRomanToLatin1[i] - 128] = static_cast<uint8_t>(128 + i);
    return t;
}

constexpr UpperTable kLatin1ToMacRoman = InvertMacRoman();

// Indexed by the byte minus 128. Each entry is below 128, which is what keeps the result of
// ToASCII within 7 bits.
constexpr uint8_t kLatin1ToASCII[128] = {
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
    32, 63, 99, 76, 111, 89, 124, 83, 63, 99, 97, 63, 45, 32, 82, 45,
    111, 63, 50, 51, 39, 109, 63, 46, 32, 49, 111, 62, 63, 63, 63, 63,
    65, 65, 65, 65, 65, 65, 65, 67, 69, 69, 69, 69, 73, 73, 73, 73,
    68, 78, 79, 79, 79, 79, 79, 120, 79, 85, 85, 85, 85, 89, 63, 115,
    97, 97, 97, 97, 97, 97, 97, 99, 101, 101, 101, 101, 105, 105, 105, 105,
    111, 110, 111, 111, 111, 111, 111, 47, 111, 117, 117, 117, 117, 121, 112, 121,
};

// Unsigned view of the characters, needed wherever bytes are compared with 0x80 or used as table
// indices, since plain char may be signed. The pointer belongs to the string and is good only
// while its block stays in place.
const uint8_t* Bytes(const HLString& s)
{
    return reinterpret_cast<const uint8_t*>(s.GetCString());
}

// Every byte of 0x80 and above mapped through a table of the upper half.
HLString MapUpperHalf(const HLString& source, const uint8_t* table)
{
    int32_t n = source.GetLength();
    if (n == 0)
        return HLString();
    // The edits go into a new string built from the characters, so the source keeps its text.
    HLString out(source.GetCString(), n);
    auto* d = reinterpret_cast<uint8_t*>(out.GetBuffer());
    for (int32_t i = 0; i < n; ++i)
        if (d[i] >= 0x80)
            d[i] = table[d[i] - 0x80];
    // The table replaces one byte with one byte, so the length is still n after the raw writes.
    out.SetLength(n);
    return out;
}

// Output of known maximum size written straight into a reserved block.
class Writer
{
public:
    // out_ must be built before d_, which points into its block; the order of the member
    // declarations guarantees this. The maximum has to cover the worst case of the caller, because
    // the Put methods do no bounds check.
    explicit Writer(int32_t maximum) : out_(HLString::Reserve{maximum}), d_(out_.GetBuffer()) {}
    void Put(char c) { d_[k_++] = c; }
    // High four bits first, in capitals: 0xE9 is written as "E9".
    void PutHex(uint8_t b)
    {
        d_[k_++] = kHexDigits[b >> 4];
        d_[k_++] = kHexDigits[b & 15];
    }
    // One code point as 1 to 4 bytes of UTF-8; values of 0x200000 and above are dropped.
    void PutUTF8(uint32_t v)
    {
        // Each range takes the shortest form that holds it. For example 0x20AC falls in the
        // three-byte range and becomes E2 82 AC. A lone surrogate such as 0xD800 is not singled
        // out and also takes three bytes.
        if (v < 0x80) {
            Put(static_cast<char>(v));
        } else if (v < 0x800) {
            Put(static_cast<char>(0xC0 | (v >> 6)));
            Put(static_cast<char>(0x80 | (v & 0x3F)));
        } else if (v < 0x10000) {
            Put(static_cast<char>(0xE0 | (v >> 12)));
            Put(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
            Put(static_cast<char>(0x80 | (v & 0x3F)));
        } else if (v < 0x200000) {
            // Four bytes carry 21 value bits, hence the limit of 0x200000: 0x1F600 becomes F0 9F
            // 98 80.
            Put(static_cast<char>(0xF0 | (v >> 18)));
            Put(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
            Put(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
            Put(static_cast<char>(0x80 | (v & 0x3F)));
        }
    }
    // Cuts the string to the bytes written and moves it out. The writer is used up afterwards: d_
    // still points into the block that now belongs to the result, so no Put may follow.
    HLString Finish()
    {
        if (!d_)
            return HLString();
        out_.SetLength(k_);
        return std::move(out_);
    }

private:
    HLString out_;
    char* d_;
    // Both the number of bytes written so far and the index of the next one.
    int32_t k_ = 0;
};

// Accepts both letter cases and gives -1 for any other byte, which FromHex turns into an error.
int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A null log switches reporting off. The format must take exactly one %ld, which is why the
// position is widened to long.
void AppendLogLine(HLString* log, const char* format, int32_t position)
{
    if (!log)
        return;
    char line[80];
    HLPlatform::Format(line, sizeof line, format, static_cast<long>(position));
    *log += line;
}

}  // namespace

// ---- 8-bit conversions -----------------------------------------------------------------------

int32_t HLString::CountUTF8Errors() const
{
    const uint8_t* s = Bytes(*this);
    int32_t n = GetLength();
    int32_t faults = 0;
    int32_t p = 0;
    while (p < n) {
        // Dropping the low two bits leaves enough to tell the lead bytes apart: 0xC3 gives index
        // 48 and length 2, while 0x80 gives index 32 and length 0.
        int32_t length = kUTF8Length[s[p] >> 2];
        ++p;
        // Stray continuation bytes count one fault each here, unlike in FromUTF8, where a run of
        // them is taken as one character.
        if (length == 0) {
            ++faults;
            continue;
        }
        for (int32_t i = 1; i < length; ++i, ++p) {
            // A sequence cut off by the end of the text or by a zero byte adds one fault and ends
            // the whole count.
            if (p >= n || s[p] == 0)
                return faults + 1;
            // The wrong byte is still consumed as part of the sequence, so it is not looked at
            // again as a lead byte: E2 41 42 gives two faults and no separate characters.
            if (!IsContinuation(s[p]))
                ++faults;
        }
    }
    return faults;
}

// Latin-1 codes equal the first 256 Unicode code points, so a high byte needs exactly two bytes:
// 0xE9 becomes C3 A9. The first pass counts the high bytes to get the exact output size, n + high.
HLString HLString::ToUTF8() const
{
    const uint8_t* s = Bytes(*this);
    int32_t n = GetLength();
    int32_t high = 0;
    for (int32_t i = 0; i < n; ++i)
        high += s[i] >= 0x80;
    // Pure 7-bit text reads the same in both encodings, so a plain copy will do.
    if (high == 0)
        return *this;
    Writer w(n + high);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t b = s[i];
        if (b < 0x80) {
            w.Put(static_cast<char>(b));
        } else {
            w.Put(static_cast<char>(0xC0 | (b >> 6)));
            w.Put(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return w.Finish();
}

HLString HLString::FromUTF8() const
{
    const uint8_t* s = Bytes(*this);
    int32_t n = GetLength();
    if (n == 0)
        return HLString();
    // Each pass of the loop reads at least one byte and writes exactly one, so n is enough room
    // even for faulty input.
    Writer w(n);
    int32_t p = 0;
    while (p < n) {
        uint8_t lead = s[p++];
        int32_t length = kUTF8Length[lead >> 2];
        // The value starts with the lead byte's own bits and gains six from each continuation
        // byte: C3 A9 starts at 3 and ends at (3 << 6) | 0x29 = 0xE9.
        uint32_t v = lead & kUTF8Keep[length];
        if (length == 0)
            length = 5;  // a stray continuation byte swallows the ones after it
        for (int32_t i = 1; i < length && p < n; ++i) {
            uint8_t c = s[p];
            // The byte that breaks the sequence is left unread and starts the next character, so a
            // damaged sequence does not take the following letter with it.
            if (c == 0 || !IsContinuation(c))
                break;
            v = (v << 6) | (c & 0x3F);
            ++p;
        }
        // 0x394, the Greek capital delta, is the one value above 0xFF with a replacement of its
        // own; the others become "?".
        if (v == 0x394)
            w.Put('d');
        else
            w.Put(v <= 0xFF ? static_cast<char>(v) : '?');
    }
    return w.Finish();
}

HLString HLString::ToMacRoman() const
{
    return MapUpperHalf(*this, kLatin1ToMacRoman.map);
}

HLString HLString::FromMacRoman() const
{
    return MapUpperHalf(*this, kMacRomanToLatin1);
}

HLString HLString::MacRomanToUTF8() const
{
    // Latin-1 serves as the middle step. The Mac OS Roman table is one-to-one, so the first step
    // merges no characters.
    return FromMacRoman().ToUTF8();
}

HLString HLString::UTF8ToMacRoman() const
{
    // Characters outside Latin-1 have already become "?" before the Mac OS Roman mapping sees
    // them.
    return FromUTF8().ToMacRoman();
}

HLString HLString::ToASCII() const
{
    return MapUpperHalf(*this, kLatin1ToASCII);
}

// ---- escapes ---------------------------------------------------------------------------------

HLString HLString::Quote() const
{
    const char* s = GetCString();
    int32_t n = GetLength();
    // Worst case: every character needs a backslash, plus the two quotes. An empty string gives
    // just the two quotes.
    Writer w(2 * n + 2);
    w.Put('"');
    for (int32_t i = 0; i < n; ++i) {
        if (s[i] == '"' || s[i] == '\\')
            w.Put('\\');
        w.Put(s[i]);
    }
    w.Put('"');
    return w.Finish();
}

HLString HLString::Unquote() const
{
    const char* s = GetCString();
    int32_t n = GetLength();
    // Text without a quote at both ends is returned as it is, with its backslashes untouched.
    if (n < 2 || s[0] != '"' || s[n - 1] != '"')
        return *this;
    if (n == 2)
        return HLString();
    Writer w(n - 2);
    int32_t end = n - 1;
    for (int32_t i = 1; i < end; ++i) {
        // Only an escaped quote or backslash loses its leading backslash; something like \n keeps
        // both characters. The test against end keeps the closing quote out, so a lone backslash
        // right before it stays in the text.
        if (s[i] == '\\' && i + 1 < end && (s[i + 1] == '"' || s[i + 1] == '\\'))
            ++i;
        w.Put(s[i]);
    }
    return w.Finish();
}

HLString HLString::PercentEncode() const
{
    const uint8_t* s = Bytes(*this);
    int32_t n = GetLength();
    if (n == 0)
        return HLString();
    Writer w(3 * n);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t b = s[i];
        // Blanks, control characters and the other punctuation pass through; URLEncode handles
        // more of them afterwards. 0xE9 becomes "%E9".
        if (b >= 0x80 || b == '%' || b == '&') {
            w.Put('%');
            w.PutHex(b);
        } else {
            w.Put(static_cast<char>(b));
        }
    }
    return w.Finish();
}

HLString HLString::PercentEncodeReplacing(const char* replacement) const
{
    HLString encoded = PercentEncode();
    // s points into encoded, which must therefore stay unchanged until the loop is done.
    const uint8_t* s = Bytes(encoded);
    int32_t n = encoded.GetLength();
    HLString out;
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Control characters are not touched by PercentEncode, so they can still be found here.
        // Each is replaced separately: "a", tab, line feed, "b" with "-" gives "a--b".
        if (s[i] >= 32)
            continue;
        out += HLString(encoded.GetCString() + start, i - start);
        out += replacement;
        start = i + 1;
    }
    // A hit sets start to at least 1, so 0 means nothing was replaced.
    if (start == 0)
        return encoded;
    out += HLString(encoded.GetCString() + start, n - start);
    return out;
}

HLString HLString::URLEncode() const
{
    static constexpr const char* kReserved[][2] = {
        {"$", "%24"}, {"&", "%26"}, {"+", "%2b"}, {",", "%2c"}, {"/", "%2f"},
        {":", "%3a"}, {";", "%3b"}, {"=", "%3d"}, {"?", "%3f"}, {"@", "%40"},
    };
    // The percent encoding has to come first: run later, it would encode the "%" of the escapes
    // added below a second time.
    HLString out = PercentEncode().Replace(" ", "%20").Replace("\t", "%20");
    out = out.ConvertLineEnds("\n").Replace("\n", "%0a");
    // None of the replacements contains a character from the list, so the order of the pairs does
    // not matter.
    for (const auto& pair : kReserved)
        out = out.Replace(pair[0], pair[1]);
    return out;
}

HLString HLString::ToHex() const
{
    HLString out;
    out.SetHex(GetCString(), GetLength());
    return out;
}

HLString& HLString::SetHex(const void* bytes, int32_t count)
{
    // Null or empty input clears the string rather than leaving the old text.
    if (!bytes || count < 1) {
        *this = HLString();
        return *this;
    }
    const auto* b = static_cast<const uint8_t*>(bytes);
    // The digits are collected in a separate block and assigned only at the end, so bytes may
    // point into this string's own characters.
    Writer w(2 * count);
    for (int32_t i = 0; i < count; ++i)
        w.PutHex(b[i]);
    *this = w.Finish();
    return *this;
}

HLString HLString::FromHex() const
{
    const uint8_t* s = Bytes(*this);
    int32_t n = GetLength();
    if (n == 0)
        return HLString();
    Writer w(n / 2 + 1);
    // Strictly two digits per byte, with no blanks allowed: "4a" gives 0x4A. An odd count, as in
    // "4A6", leaves the last digit without a partner and raises FormatErr just like a bad digit.
    for (int32_t i = 0; i < n; i += 2) {
        int high = HexValue(s[i]);
        if (high < 0)
            HLRaise(FormatErr, nullptr, kHLStringEncodingSource, 1312);
        int low = i + 1 < n ? HexValue(s[i + 1]) : -1;
        if (low < 0)
            HLRaise(FormatErr, nullptr, kHLStringEncodingSource, 1322);
        w.Put(static_cast<char>((high << 4) | low));
    }
    return w.Finish();
}

HLString HLHexDump(const void* bytes, int32_t count)
{
    if (!bytes || count < 1)
        return HLString();
    const auto* b = static_cast<const uint8_t*>(bytes);
    const int32_t perLine = count > 1024 ? 32 : 16;
    // The width follows from the largest offset, which is below count: up to 256 bytes, the
    // offsets fit in two digits.
    const char* offsetFormat = count <= 256 ? "0x%02x:" : count <= 65536 ? "0x%04x:" : "0x%08x:";
    // Per line: offset (at most 11), 5 characters per byte and the group blanks, one blank,
    // a line break.
    int32_t lines = (count + perLine - 1) / perLine;
    // Each byte takes two digits and one character, which is the perLine * 3. With 16 bytes per
    // line this makes 11 + 48 + 4 + 2 = 65 characters.
    int64_t maximum = static_cast<int64_t>(lines) * (11 + perLine * 3 + perLine / 4 + 2);
    HLString out(HLString::Reserve{static_cast<int32_t>(maximum)});
    char* d = out.GetBuffer();
    int32_t k = 0;
    for (int32_t start = 0; start < count; start += perLine) {
        // The break goes before each line but the first, so the dump does not end in one.
        if (start > 0)
            d[k++] = '\n';
        // 12 is the longest offset of 11 characters plus its terminating zero; the blank written
        // next takes the place of that zero.
        k += HLPlatform::Format(d + k, 12, offsetFormat, static_cast<unsigned>(start));
        for (int32_t i = 0; i < perLine; ++i) {
            if (i % 4 == 0)
                d[k++] = ' ';
            // A short last line is filled with blanks so that its character column lines up with
            // the lines above.
            if (start + i < count) {
                d[k++] = kHexDigits[b[start + i] >> 4];
                d[k++] = kHexDigits[b[start + i] & 15];
            } else {
                d[k++] = ' ';
                d[k++] = ' ';
            }
        }
        d[k++] = ' ';
        for (int32_t i = 0; i < perLine; ++i) {
            if (start + i >= count)
                d[k++] = ' ';
            else
                d[k++] = (b[start + i] < 32 || b[start + i] >= 128) ? '.' : static_cast<char>(b[start + i]);
        }
    }
    out.SetLength(k);
    return out;
}

// ---- wide text -------------------------------------------------------------------------------

HLString::HLString(const char16_t* text, int32_t count)
{
    // The default member values already make this an empty string, so the shared conversion can
    // assign to it.
    SetFromUTF16(text, count);
}

HLString& HLString::SetFromEncoded(const void* data, int32_t byteCount, int32_t unitSize, int32_t byteOrder)
{
    *this = HLString();
    // The string has been cleared by now, so empty input gives an empty result, and data must not
    // point into this string's own characters.
    if (!data || byteCount < 1)
        return *this;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t n = byteCount;
    bool swap = byteOrder != kHostByteOrder;
    int32_t skip = 0;
    // The 32-bit mark has to be tested before the 16-bit one, because in little-endian order FF FE
    // 00 00 begins with the 16-bit mark FF FE. A mark found here overrides the byteOrder argument:
    // read in host order, 0xFEFF means no swap and 0xFFFE0000 means swap.
    if (n > 3 && (unitSize == 0 || unitSize == 4)) {
        uint32_t word;
        // Copied rather than read through a cast pointer, since data need not be aligned.
        std::memcpy(&word, bytes, 4);
        if (word == 0x0000FEFFu || word == 0xFFFE0000u) {
            unitSize = 4;
            swap = word == 0xFFFE0000u;
            skip = 1;
        }
    }
    if (n > 1 && (unitSize == 0 || unitSize == 2)) {
        uint16_t unit;
        std::memcpy(&unit, bytes, 2);
        if (unit == 0xFEFF || unit == 0xFFFE) {
            unitSize = 2;
            swap = unit == 0xFFFE;
            skip += 1;
        }
    }
    if (unitSize == 0) {
        // The UTF-8 mark is looked for and dropped only when the unit size is left open; with unit
        // size 1 the bytes are taken as they stand. Size 0 without any mark is an argument error,
        // as there is nothing to go by.
        if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            if (n > 3)
                Assign(reinterpret_cast<const char*>(bytes + 3), n - 3);
            return *this;
        }
        HLRaise(ArgErr, nullptr, kHLStringEncodingSource, 1050);
    }
    if (unitSize == 1) {
        Assign(reinterpret_cast<const char*>(bytes), n);
        return *this;
    }
    if (unitSize != 2 && unitSize != 4)
        HLRaise(ArgErr, nullptr, kHLStringEncodingSource, 1050);

    // The division drops an incomplete unit at the end: 7 bytes of 16-bit text are 3 units.
    const int32_t units = n / unitSize;
    if (units <= skip)
        return *this;
    // Three bytes per 16-bit unit (a surrogate pair gives four for two), four per 32-bit unit.
    Writer w((units - skip) * (unitSize == 2 ? 3 : 4));
    if (unitSize == 2) {
        auto read = [&](int32_t i) {
            uint16_t u;
            std::memcpy(&u, bytes + 2 * static_cast<size_t>(i), 2);
            return swap ? HLSwap16(u) : u;
        };
        for (int32_t i = skip; i < units; ++i) {
            uint32_t v = read(i);
            // A zero unit ends the text, even when byteCount goes further.
            if (v == 0)
                break;
            // A surrogate pair is one character beyond the 16-bit range.
            if (v >= 0xD800 && v < 0xDC00 && i + 1 < units) {
                uint32_t low = read(i + 1);
                if (low >= 0xDC00 && low < 0xE000) {
                    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600. A high half without a matching low one keeps its own value and is
                    // encoded alone.
                    v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
            w.PutUTF8(v);
        }
    } else {
        for (int32_t i = skip; i < units; ++i) {
            uint32_t v;
            std::memcpy(&v, bytes + 4 * static_cast<size_t>(i), 4);
            if (swap)
                v = HLSwap32(v);
            if (v == 0)
                break;
            w.PutUTF8(v);
        }
    }
    *this = w.Finish();
    return *this;
}

HLString& HLString::SetFromUTF16(const HLArray<uint16_t>& units, int32_t byteOrder)
{
    return SetFromEncoded(units.GetConstData(), 2 * units.GetCount(), 2, byteOrder);
}

HLString& HLString::SetFromUTF16(const HLArray<uint16_t>& units)
{
    return SetFromUTF16(units, kHostByteOrder);
}

HLString& HLString::SetFromUTF16(const char16_t* units, int32_t count)
{
    // The count stops before the zero unit. A null pointer skips the scan and ends as an empty
    // string through the null test in SetFromEncoded.
    if (units && count < 0) {
        count = 0;
        while (units[count] != 0)
            ++count;
    }
    return SetFromEncoded(units, 2 * count, 2, kHostByteOrder);
}

HLString& HLString::SetFromUTF32(const HLArray<uint32_t>& units, int32_t byteOrder)
{
    return SetFromEncoded(units.GetConstData(), 4 * units.GetCount(), 4, byteOrder);
}

HLArray<uint32_t> HLString::ToUTF32(int32_t byteOrder, bool byteOrderMark, HLString* log) const
{
    HLArray<uint32_t> out;
    // The log is cleared before the empty test, so it holds only the messages of this call.
    if (log)
        *log = HLString();
    const uint8_t* s = Bytes(*this);
    const int32_t n = GetLength();
    // Empty text gives an array without any units, so neither a mark nor a closing zero can be
    // expected in it.
    if (n == 0)
        return out;
    const bool swap = byteOrder != kHostByteOrder;
    // Each character uses up at least one byte, so n units are enough, plus one for the mark and
    // one for the closing zero.
    out.SetCount(n + 2);
    uint32_t* units = out.GetData();
    int32_t k = 0;
    if (byteOrderMark)
        units[k++] = swap ? HLSwap32(0xFEFFu) : 0xFEFFu;
    int32_t p = 0;
    while (p < n) {
        uint8_t lead = s[p];
        int32_t length = kUTF8Length[lead >> 2];
        uint32_t v = lead & kUTF8Keep[length];
        // Same recovery as in FromUTF8: the stray byte and up to four continuation bytes after it
        // make one unit, with a single log line.
        if (length == 0) {
            AppendLogLine(log, "Bad UTF8 start character at %ld\n", p);
            length = 5;
        }
        ++p;
        // A sequence cut short by a zero byte or by the end of the text is kept with the bits read
        // so far and is not logged.
        for (int32_t i = 1; i < length && p < n && s[p] != 0; ++i) {
            if (!IsContinuation(s[p])) {
                AppendLogLine(log, "Unexpected UTF8 start character at %ld\n", p);
                break;
            }
            v = (v << 6) | (s[p] & 0x3F);
            ++p;
        }
        units[k++] = swap ? HLSwap32(v) : v;
    }
    // k is at least 1 here, since the text was not empty. Text that already ends in a zero byte
    // does not get a second zero.
    if (units[k - 1] != 0)
        units[k++] = 0;
    out.SetCount(k);
    return out;
}

HLArray<uint16_t> HLString::ToUTF16Array(int32_t byteOrder, bool byteOrderMark, HLString* log) const
{
    HLArray<uint16_t> out;
    // The intermediate units stay in host order because their values are compared and split below;
    // swapping waits until the output. The mark and the closing zero come along from there.
    HLArray<uint32_t> wide = ToUTF32(kHostByteOrder, byteOrderMark, log);
    const int32_t count = wide.GetCount();
    if (count == 0)
        return out;
    const bool swap = byteOrder != kHostByteOrder;
    // Worst case, where each code point needs a surrogate pair; the count is cut to k at the end.
    out.SetCount(2 * count);
    uint16_t* units = out.GetData();
    const uint32_t* source = wide.GetConstData();
    int32_t k = 0;
    auto put = [&](uint32_t u) { units[k++] = swap ? HLSwap16(static_cast<uint16_t>(u)) : static_cast<uint16_t>(u); };
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v = source[i];
        if (v < 0x10000) {
            put(v);
        } else if (v <= 0x10FFFF) {
            // Ten bits go to each half: 0x1F600 leaves 0xF600, giving 0xD800 + 0x3D = D83D and
            // 0xDC00 + 0x200 = DE00.
            v -= 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(0xFFFD);  // beyond Unicode: no 16-bit form
        }
    }
    out.SetCount(k);
    return out;
}

HLArray<uint16_t> HLString::ToUTF16(HLString* log) const
{
    return ToUTF16Array(kHostByteOrder, false, log);
}

HLArray<uint8_t> HLStringToUTF16BE(const HLString& text)
{
    HLArray<uint8_t> out;
    const int32_t n = text.GetLength();
    if (n == 0)
        return out;
    out.SetCount(2 * n);
    uint8_t* d = out.GetData();
    const char* s = text.GetCString();
    // The high byte comes first and is zero, as Latin-1 codes are also the 16-bit values: "A"
    // becomes 00 41. Writing single bytes makes the result independent of the host's byte order.
    // No mark or closing zero is added.
    for (int32_t i = 0; i < n; ++i) {
        d[2 * i] = 0;
        d[2 * i + 1] = static_cast<uint8_t>(s[i]);
    }
    return out;
}

HLString HLUTF16BEToString(const uint8_t* bytes, int32_t count)
{
    if (!bytes || count < 2)
        return HLString();
    // An odd byte at the end is ignored: 5 bytes give 2 characters.
    const int32_t n = count / 2;
    HLString out(HLString::Reserve{n});
    char* d = out.GetBuffer();
    for (int32_t i = 0; i < n; ++i)
        d[i] = static_cast<char>(bytes[2 * i + 1]);
    out.SetLength(n);
    return out;
}
