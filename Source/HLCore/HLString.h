// The engine's 8-bit string: the character block is shared between copies and copied only
// before a write; blocks and count cells are recycled through the string caches.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "HLCore/HLArray.h"

class HLString
{
public:
    static constexpr const char* kSource = "Source/HLCore/HLString";

    // Tag of the reserving constructor: a block for at least n characters whose caller fills
    // it and sets the length.
    struct Reserve
    {
        int32_t n;
    };

    constexpr HLString() = default;
    HLString(const HLString& other);
    HLString(HLString&& other) noexcept;
    HLString(const char* text);
    HLString(const char* bytes, int32_t n);
    explicit HLString(char c);
    explicit HLString(const unsigned char* pascal);
    explicit HLString(Reserve reserve);
    ~HLString();

    HLString& operator=(const HLString& other);
    HLString& operator=(HLString&& other) noexcept;
    HLString& operator=(const char* text);
    HLString& operator=(const unsigned char* pascal);
    HLString& operator=(char c);

    // Storage.
    void Assign(const char* bytes, int32_t n);
    void MakeUnique(bool forgetLength = false);
    void SetBytes(const char* bytes, int32_t n);
    void AppendBytes(const char* bytes, int32_t n);

    // Reading.
    const char* GetCString() const { return chars_ ? chars_ : ""; }
    int32_t GetLength() const;
    bool IsEmpty() const { return !chars_ || GetLength() < 1; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetShareCount() const { return shared_ ? *shared_ : 0; }
    char GetAt(int32_t position) const;
    char operator[](int32_t position) const;
    char& GetCharRef(int32_t position);
    char* GetBuffer(int32_t* length = nullptr);
    void CopyToPascal(unsigned char* buffer, int32_t maxLength) const;

    // Appending.
    HLString& Append(const HLString& other);
    HLString& operator+=(const HLString& other) { return Append(other); }
    HLString& operator+=(const char* text);
    HLString& operator+=(const unsigned char* pascal);
    HLString& operator+=(char c);
    HLString& operator<<(unsigned int value);
    HLString& operator<<(unsigned long value);
    HLString& operator<<(long value);
    HLString& operator<<(int value);
    HLString& operator<<(double value);

    // Comparing.
    int32_t Compare(const HLString& other) const;
    int32_t Compare(const char* text) const;
    int32_t CompareNoCase(const HLString& other) const;
    int32_t CompareNoCase(const char* text) const;
    bool Match(const char* pattern) const;
    bool SharesBlockWith(const HLString& other) const { return chars_ && chars_ == other.chars_; }

    // Searching: byte positions, -1 when not found.
    int32_t Find(const char* text, int32_t start = 0, bool ignoreCase = false) const;
    int32_t ReverseFind(const char* text, bool ignoreCase = false) const;
    int32_t FindChar(char c, int32_t start = 0) const;
    int32_t ReverseFindChar(char c) const;
    int32_t FindOneOf(const char* set) const;

    // Sub-strings.
    HLString Mid(int32_t start, int32_t count = -1) const;
    HLString Left(int32_t n) const { return Mid(0, n); }
    HLString Right(int32_t n) const;
    void SetLength(int32_t n);

    // Numbers.
    int32_t ToLong() const;
    uint32_t ToULong() const;
    int64_t ToInt64() const;
    uint64_t ToUInt64() const;
    bool IsInteger() const;
    double ToDouble() const;
    bool ToBool() const;
    uint32_t ToSignature() const;
    HLString SetLong(int32_t value);
    HLString SetULong(uint32_t value);
    HLString SetUInt(uint32_t value);
    HLString SetDouble(double value, const char* format = nullptr);
    HLString SetInt64(int64_t value);
    HLString SetUInt64(uint64_t value);
    HLString SetBool(bool value);
    HLString SetSignature(uint32_t signature);

    // printf-style formatting; the result is cut after 4094 characters.
    HLString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    HLString& FormatV(const char* format, va_list arguments);

    // Edit copies: each returns a new string and leaves this one unchanged.
    HLString ToLower() const;
    HLString ToUpper() const;
    HLString Reverse() const;
    HLString Trim(const char* set = " \t\r\n", bool leading = true, bool trailing = true) const;
    HLString TrimZeros() const;
    HLString FilterChars(const char* set, bool remove) const;
    HLString ReplaceChar(char a, char b) const;
    HLString Replace(const char* find, const char* replacement, bool ignoreCase = false) const;
    HLString ReplaceLast(const char* find, const char* replacement, bool ignoreCase = false) const;
    HLString RemovePrefix(const char* text, bool ignoreCase = false) const;
    HLString RemoveSuffix(const char* text, bool ignoreCase = false) const;
    HLString ConvertLineEnds(const char* lineEnd) const;
    HLString GetLineEnd() const;

    // ---- text encodings and escapes (HLStringEncoding.cpp) ----
    // Byte orders are the host byte-order codes: 0 big-endian, 1 little-endian.

    // From 16-bit text in host order; a count of -1 reads up to the first 0 unit.
    explicit HLString(const char16_t* text, int32_t count = -1);

    int32_t CountUTF8Errors() const;
    HLString ToUTF8() const;        // Latin-1 to UTF-8
    HLString FromUTF8() const;      // UTF-8 to Latin-1, "?" outside it
    HLString ToMacRoman() const;    // Latin-1 to Mac OS Roman
    HLString FromMacRoman() const;  // Mac OS Roman to Latin-1
    HLString MacRomanToUTF8() const;
    HLString UTF8ToMacRoman() const;
    HLString ToASCII() const;       // Latin-1 to 7 bits, accents dropped

    HLString Quote() const;
    HLString Unquote() const;
    HLString PercentEncode() const;
    HLString PercentEncodeReplacing(const char* replacement) const;
    HLString URLEncode() const;     // for "mailto:" links
    HLString ToHex() const;
    HLString& SetHex(const void* bytes, int32_t count);
    HLString FromHex() const;

    // 8-, 16- or 32-bit text (unit size 1, 2, 4, or 0 to go by the byte-order mark) to UTF-8.
    HLString& SetFromEncoded(const void* data, int32_t byteCount, int32_t unitSize, int32_t byteOrder);
    HLString& SetFromUTF16(const HLArray<uint16_t>& units, int32_t byteOrder);
    HLString& SetFromUTF16(const HLArray<uint16_t>& units);
    HLString& SetFromUTF16(const char16_t* units, int32_t count = -1);
    HLString& SetFromUTF32(const HLArray<uint32_t>& units, int32_t byteOrder);
    // Zero-terminated code units; decoding faults go to the log as lines, never raised.
    HLArray<uint32_t> ToUTF32(int32_t byteOrder, bool byteOrderMark, HLString* log = nullptr) const;
    HLArray<uint16_t> ToUTF16Array(int32_t byteOrder, bool byteOrderMark, HLString* log = nullptr) const;
    HLArray<uint16_t> ToUTF16(HLString* log = nullptr) const;

    // ---- tokens (HLStringTools.cpp) ----
    // Empty or null separators mean blank, tab, line feed and carriage return.

    HLString GetToken(int32_t& position, bool keepQuoted = false, const char* separators = nullptr) const;
    // The same into a token whose block is reused while it has room.
    HLString& GetToken(HLString& token, int32_t& position, bool keepQuoted = false,
                       const char* separators = nullptr) const;
    HLString GetTokenAt(int32_t n, bool keepQuoted = false, const char* separators = nullptr) const;
    int32_t CountTokens(bool keepQuoted = false, const char* separators = nullptr) const;
    int32_t FindToken(const char* token, bool keepQuoted = false, const char* separators = nullptr) const;
    void Split(HLArray<HLString>& out, const char* separators = nullptr) const;
    void SplitAt(HLArray<HLString>& out, char separator) const;
    HLString& Join(const HLArray<HLString>& array, const char* separators);

private:
    void ReleaseBlock();
    static void ReleaseShare(char* chars, int32_t* shared, int32_t capacity);
    bool EqualsAt(int32_t position, const char* text, int32_t n, bool ignoreCase) const;

    char* chars_ = nullptr;
    int32_t* shared_ = nullptr;
    mutable int32_t length_ = 0;
    int32_t capacity_ = 0;
};

HLString operator+(const HLString& a, const HLString& b);
HLString operator+(char c, const HLString& s);
HLString operator+(const HLString& s, char c);

bool operator==(const HLString& a, const HLString& b);
bool operator!=(const HLString& a, const HLString& b);
bool operator==(const HLString& a, const char* b);
bool operator==(const char* a, const HLString& b);
bool operator!=(const HLString& a, const char* b);
bool operator!=(const char* a, const HLString& b);
bool operator<(const HLString& a, const HLString& b);
bool operator<=(const HLString& a, const HLString& b);
bool operator>(const HLString& a, const HLString& b);
bool operator>=(const HLString& a, const HLString& b);

// A-Z lowered, bytes compared as signed values: the difference of the first differing pair.
int32_t HLStrCaseCompare(const char* a, const char* b);
// Wildcard match: "*" any run of bytes, "?" any one byte, other bytes exactly.
bool HLStrMatch(const char* pattern, const char* text);

// The bytes of a standard-library string, zero bytes included.
inline HLString HLStringFromStd(const std::string& text)
{
    return HLString(text.data(), static_cast<int32_t>(text.size()));
}

// Multi-line hexadecimal dump with offsets and the bytes as characters.
HLString HLHexDump(const void* bytes, int32_t count);
// Latin-1 text as big-endian 16-bit units, and back (the high bytes ignored).
HLArray<uint8_t> HLStringToUTF16BE(const HLString& text);
HLString HLUTF16BEToString(const uint8_t* bytes, int32_t count);
