/*
 * Holds text in a reference-counted block that copies share until one of them writes. The block,
 * its count cell, the length and the capacity describe one state and have to change together. Text
 * is written into a block with a count of 1, which MakeUnique, SetBytes and Assign provide and
 * AppendBytes demands. Once a caller has been given write access the length is -1, meaning
 * unknown, and GetLength measures the text again. The methods from ToLower to ConvertLineEnds
 * leave the string as it is and return their result.
 */
#include "HLCore/HLString.h"

#include <cstring>
#include <string>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

constexpr const char* kHLStringSource = HLString::kSource;

// Changes A to Z only, whatever the locale. Bytes from 128 up pass through, so UTF-8 sequences
// stay whole.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

int32_t TextLength(const char* text)
{
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// strchr also finds the terminating zero, so a 0 byte is ruled out first; otherwise zeros inside a
// text would belong to every set.
bool InSet(const char* set, char c)
{
    return c != 0 && set && std::strchr(set, c) != nullptr;
}

}  // namespace

// ---- storage ---------------------------------------------------------------------------------

HLString::HLString(const HLString& other)
    : chars_(other.chars_), shared_(other.shared_), length_(other.length_), capacity_(other.capacity_)
{
    // A string without a block has no count cell either, so there is no share to count.
    if (shared_)
        HLAtomicIncrement(shared_);
}

// The share changes hands without touching the count. The source must be emptied, or both
// destructors would give back the same share.
HLString::HLString(HLString&& other) noexcept
    : chars_(other.chars_), shared_(other.shared_), length_(other.length_), capacity_(other.capacity_)
{
    other.chars_ = nullptr;
    other.shared_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
}

HLString::HLString(const char* text)
{
    // Null leaves the string without a block, while "" gets a block that holds just the
    // terminator.
    if (text)
        Assign(text, TextLength(text));
}

HLString::HLString(const char* bytes, int32_t n)
{
    // The length comes from the caller, so zero bytes inside the text are kept.
    if (n > 0)
        Assign(bytes, n);
}

HLString::HLString(char c)
{
    uint32_t bound = 13;
    chars_ = HLStringCharCache().Alloc(2, &bound);
    shared_ = HLStringCountCache().Alloc(1);
    *shared_ = 1;
    // The block's size is read back from bound, and one byte of it is set aside for the
    // terminator. ReleaseShare later frees capacity_ + 1 bytes, so the two must keep matching.
    capacity_ = static_cast<int32_t>(bound) - 1;
    chars_[0] = c;
    chars_[1] = 0;
    // A zero char gives an empty string that still owns a block.
    length_ = c ? 1 : 0;
}

// A Pascal string has its length, 0 to 255, in the first byte and the text behind it without a
// terminator.
HLString::HLString(const unsigned char* pascal)
{
    if (pascal && pascal[0] > 0)
        Assign(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

// Makes room for n bytes but leaves those before the terminator unset; the caller has to write the
// text and set the length, as SetLength does.
HLString::HLString(Reserve reserve)
{
    if (reserve.n > 0) {
        Assign(nullptr, reserve.n);
        chars_[reserve.n] = 0;
        length_ = 0;
    }
}

HLString::~HLString()
{
    ReleaseBlock();
}

// Works on the values passed in, not on the fields, so that Assign and MakeUnique can give back an
// old block when the fields already describe the new one. The holder that brings the count to 0
// frees both the cell and the block.
void HLString::ReleaseShare(char* chars, int32_t* shared, int32_t capacity)
{
    if (shared && HLAtomicDecrement(shared) == 0) {
        HLStringCountCache().Free(shared, 1);
        HLStringCharCache().Free(chars, static_cast<uint32_t>(capacity) + 1);
    }
}

void HLString::ReleaseBlock()
{
    ReleaseShare(chars_, shared_, capacity_);
    chars_ = nullptr;
    shared_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

HLString& HLString::operator=(const HLString& other)
{
    if (this == &other)
        return *this;
    // Taking the new share first keeps the count above 0 throughout, also when both strings
    // already hold the same block.
    if (other.shared_)
        HLAtomicIncrement(other.shared_);
    ReleaseBlock();
    chars_ = other.chars_;
    shared_ = other.shared_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    return *this;
}

HLString& HLString::operator=(HLString&& other) noexcept
{
    // Without this test a string moved onto itself would release its block and end up empty.
    if (this == &other)
        return *this;
    ReleaseBlock();
    chars_ = other.chars_;
    shared_ = other.shared_;
    length_ = other.length_;
    capacity_ = other.capacity_;
    other.chars_ = nullptr;
    other.shared_ = nullptr;
    other.length_ = 0;
    other.capacity_ = 0;
    return *this;
}

HLString& HLString::operator=(const char* text)
{
    // The temporary copies the text before the old block is released, so text may point into this
    // string.
    return *this = HLString(text);
}

HLString& HLString::operator=(const unsigned char* pascal)
{
    return *this = HLString(pascal);
}

HLString& HLString::operator=(char c)
{
    return *this = HLString(c);
}

void HLString::Assign(const char* bytes, int32_t n)
{
    // The source may lie inside this string's own block: keep it alive until it is copied.
    char* oldChars = chars_;
    int32_t* oldShared = shared_;
    int32_t oldCapacity = capacity_;
    chars_ = nullptr;
    shared_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    if (n < 0)
        n = 0;
    uint32_t need = static_cast<uint32_t>(n) + 1;
    // The bound is about half as much again plus ten, to leave room for later appends: n = 100
    // needs 101 bytes and gives a bound of (303 >> 1) + 10 = 161.
    uint32_t bound = ((3u * static_cast<uint32_t>(n) + 3u) >> 1) + 10u;
    char* block = HLStringCharCache().Alloc(need, &bound);
    int32_t* cell = HLStringCountCache().Alloc(1);
    *cell = 1;
    chars_ = block;
    shared_ = cell;
    capacity_ = static_cast<int32_t>(bound) - 1;
    if (bytes && n > 0)
        std::memcpy(chars_, bytes, static_cast<size_t>(n));
    chars_[n] = 0;
    // With null bytes the call just reserves room, so the length is 0 whatever n says.
    length_ = bytes ? n : 0;
    ReleaseShare(oldChars, oldShared, oldCapacity);
}

// Gives this string a block that no other string holds, ready to be written. forgetLength is for
// callers that hand out a pointer or reference into the block.
void HLString::MakeUnique(bool forgetLength)
{
    if (chars_) {
        // The increment returns the count plus one: 2 means this string is alone, and the extra
        // count is taken back; 3 or more means the block is shared. In that case the extra count
        // keeps the old block alive while it is copied.
        if (HLAtomicIncrement(shared_) >= 3) {
            char* oldChars = chars_;
            int32_t* oldShared = shared_;
            int32_t oldCapacity = capacity_;
            int32_t n = GetLength();
            // Assign releases our share once; the temporary increment is given back here.
            Assign(oldChars, n);
            ReleaseShare(oldChars, oldShared, oldCapacity);
        } else {
            HLAtomicDecrement(shared_);
        }
    } else {
        // A string without a block gets an empty one, so the caller can write through chars_ in
        // either case.
        uint32_t bound = 11;
        chars_ = HLStringCharCache().Alloc(1, &bound);
        shared_ = HLStringCountCache().Alloc(1);
        *shared_ = 1;
        capacity_ = static_cast<int32_t>(bound) - 1;
        chars_[0] = 0;
        length_ = 0;
    }
    if (!chars_)
        HLRaise(GeneralErr, nullptr, kHLStringSource, 304);
    // The text may now change length without the string being told; -1 makes the next GetLength
    // measure it.
    if (forgetLength)
        length_ = -1;
}

void HLString::SetBytes(const char* bytes, int32_t n)
{
    if (n < 0)
        n = 0;
    // Writing in place needs a sole holder, since other strings would see the change. The copy is
    // a memmove because the source may overlap the block.
    if (chars_ && *shared_ == 1 && n < capacity_) {
        if (n > 0 && bytes)
            std::memmove(chars_, bytes, static_cast<size_t>(n));
        chars_[n] = 0;
        length_ = n;
        return;
    }
    Assign(bytes, n);
}

// Expects the caller to have called MakeUnique when there is a block. The length and terminator
// are updated last, after the bytes are in place.
void HLString::AppendBytes(const char* bytes, int32_t n)
{
    if (!chars_) {
        Assign(bytes, n);
        return;
    }
    if (*shared_ != 1)
        HLRaise(UnexpectedErr, nullptr, kHLStringSource, 163);
    int32_t length = GetLength();
    if (n < 0)
        n = 0;
    if (static_cast<int64_t>(length) + n > capacity_) {
        // c is the room needed and b the bound. Raising c to at least one and a half times the
        // capacity spares a run of short appends a new block each time. With length and capacity
        // 20 and one byte to add, c is 22 and b is 44; as 44 is below 60, c becomes 30 and b
        // stays.
        int64_t c = static_cast<int64_t>(length) + n + 1;
        int64_t b = 2 * c;
        if (b < 3 * static_cast<int64_t>(capacity_))
            c = 3 * static_cast<int64_t>(capacity_) / 2;
        if (c < 10)
            c = 10;
        if (b < c + 10)
            b = c + 10;
        // The sums are made in 64 bits so that this test sees their true values before they are
        // narrowed.
        if (c > INT32_MAX || b > UINT32_MAX)
            throw std::bad_alloc();
        uint32_t bound = static_cast<uint32_t>(b);
        char* block = HLStringCharCache().Alloc(static_cast<uint32_t>(c), &bound);
        // The bytes to append may lie in the old block: copy them before it goes back.
        std::memcpy(block, chars_, static_cast<size_t>(length) + 1);
        if (bytes && n > 0)
            std::memcpy(block + length, bytes, static_cast<size_t>(n));
        // Just the block is replaced; the count cell stays in use with its count of 1.
        HLStringCharCache().Free(chars_, static_cast<uint32_t>(capacity_) + 1);
        chars_ = block;
        capacity_ = static_cast<int32_t>(bound) - 1;
        // Null bytes ask for room only, so the text and its length stay as they were.
        if (!bytes)
            return;
    } else {
        if (!bytes)
            return;
        if (n > 0)
            std::memmove(chars_ + length, bytes, static_cast<size_t>(n));
    }
    if (length_ < 0)
        HLRaise(GeneralErr, nullptr, kHLStringSource, 194);
    if (length + n > capacity_)
        HLRaise(BufferTooSmall, nullptr, kHLStringSource, 196);
    length_ = length + n;
    chars_[length_] = 0;
}

// ---- reading ---------------------------------------------------------------------------------

int32_t HLString::GetLength() const
{
    if (!chars_)
        return 0;
    // The text is measured up to its first zero, and the result is kept until write access is
    // given out again.
    if (length_ < 0)
        length_ = TextLength(chars_);
    return length_;
}

char HLString::GetAt(int32_t position) const
{
    // The limit is the capacity, not the length, so a position at or behind the end of the text is
    // accepted as long as it is below the capacity.
    if (position < 0 || position >= capacity_ || !chars_)
        HLRaise(IndexError, nullptr, kHLStringSource, 2045);
    return chars_[position];
}

char HLString::operator[](int32_t position) const
{
    if (position < 0 || position >= capacity_ || !chars_)
        HLRaise(IndexError, nullptr, kHLStringSource, 2062);
    return chars_[position];
}

// The reference points straight into the block, so it must not be used after the string has
// changed or released that block. Writing a zero through it shortens the text, which is why the
// length is forgotten.
char& HLString::GetCharRef(int32_t position)
{
    if (position < 0 || position >= capacity_ || !chars_)
        HLRaise(IndexError, nullptr, kHLStringSource, 2036);
    MakeUnique(true);
    // A private copy of a shared block holds only the text, so it may have less room.
    if (position >= capacity_)
        HLRaise(IndexError, nullptr, kHLStringSource, 2036);
    return chars_[position];
}

char* HLString::GetBuffer(int32_t* length)
{
    if (!chars_) {
        if (length)
            *length = 0;
        return nullptr;
    }
    // The length has to be read before MakeUnique forgets it. Calling GetLength afterwards would
    // store it again, and what the caller then writes would go unnoticed.
    int32_t n = GetLength();
    MakeUnique(true);
    if (length)
        *length = n;
    return chars_;
}

// The buffer needs one byte more than the text copied, for the length in front. Text beyond
// maxLength or 255 bytes is cut without notice.
void HLString::CopyToPascal(unsigned char* buffer, int32_t maxLength) const
{
    if (!buffer)
        return;
    int32_t n = GetLength();
    if (n > maxLength)
        n = maxLength;
    if (n > 255)
        n = 255;
    if (n < 0)
        n = 0;
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer + 1, GetCString(), static_cast<size_t>(n));
}

// ---- appending -------------------------------------------------------------------------------

HLString& HLString::Append(const HLString& other)
{
    // Keep the other's block alive in case it is this string's own.
    HLString source(other);
    int32_t n = source.GetLength();
    if (n <= 0)
        return *this;
    // When a string is appended to itself, source counts as a second holder, so MakeUnique moves
    // this string to a new block and the bytes to append stay where they are.
    if (chars_)
        MakeUnique();
    AppendBytes(source.GetCString(), n);
    return *this;
}

HLString& HLString::operator+=(const char* text)
{
    int32_t n = TextLength(text);
    if (n <= 0)
        return *this;
    if (chars_) {
        // The text may point into this string's block, which making unique may replace.
        if (text >= chars_ && text <= chars_ + capacity_)
            return Append(HLString(text, n));
        MakeUnique();
    }
    AppendBytes(text, n);
    return *this;
}

HLString& HLString::operator+=(const unsigned char* pascal)
{
    if (!pascal || pascal[0] == 0)
        return *this;
    return Append(HLString(pascal));
}

HLString& HLString::operator+=(char c)
{
    // A zero adds nothing, in line with the char constructor, which makes an empty string of it.
    if (c == 0)
        return *this;
    if (chars_)
        MakeUnique();
    AppendBytes(&c, 1);
    return *this;
}

// Numbers are written as text and go through the append for C strings. The longest 64-bit value
// takes 20 characters, so 32 bytes are enough.
HLString& HLString::operator<<(unsigned int value)
{
    char buffer[32];
    HLPlatform::Format(buffer, sizeof buffer, "%u", value);
    return *this += buffer;
}

HLString& HLString::operator<<(unsigned long value)
{
    char buffer[32];
    HLPlatform::Format(buffer, sizeof buffer, "%lu", value);
    return *this += buffer;
}

HLString& HLString::operator<<(long value)
{
    char buffer[32];
    HLPlatform::Format(buffer, sizeof buffer, "%ld", value);
    return *this += buffer;
}

HLString& HLString::operator<<(int value)
{
    return *this << static_cast<long>(value);
}

HLString& HLString::operator<<(double value)
{
    // %f writes out all digits before the point, 309 of them for the largest double, hence the
    // larger buffer.
    char buffer[512];
    HLPlatform::Format(buffer, sizeof buffer, "%f", value);
    return *this += buffer;
}

HLString operator+(const HLString& a, const HLString& b)
{
    HLString result(a);
    result += b;
    return result;
}

HLString operator+(char c, const HLString& s)
{
    HLString result(c);
    result += s;
    return result;
}

HLString operator+(const HLString& s, char c)
{
    HLString result(s);
    result += c;
    return result;
}

// ---- comparing -------------------------------------------------------------------------------

namespace {

// memcmp takes bytes as unsigned, so those from 128 up sort behind ASCII. When the common part is
// equal the shorter text comes first: "ab" and "abc" tie on two bytes, and the lengths 2 and 3
// give -1.
int32_t CompareUnsigned(const char* a, int32_t na, const char* b, int32_t nb)
{
    int32_t n = na < nb ? na : nb;
    int r = std::memcmp(a, b, static_cast<size_t>(n));
    if (r == 0)
        r = (na > nb) - (na < nb);
    return (r > 0) - (r < 0);
}

}  // namespace

int32_t HLString::Compare(const HLString& other) const
{
    return CompareUnsigned(GetCString(), GetLength(), other.GetCString(), other.GetLength());
}

int32_t HLString::Compare(const char* text) const
{
    // Null has no place in the order and raises an error, whereas operator== treats null as equal
    // to an empty string.
    if (!text)
        HLRaise(ArgErr, nullptr, kHLStringSource, 1824);
    return CompareUnsigned(GetCString(), GetLength(), text, TextLength(text));
}

int32_t HLString::CompareNoCase(const HLString& other) const
{
    return HLStrCaseCompare(GetCString(), other.GetCString());
}

int32_t HLString::CompareNoCase(const char* text) const
{
    if (!text)
        HLRaise(ArgErr, nullptr, kHLStringSource, 1831);
    return HLStrCaseCompare(GetCString(), text);
}

bool HLString::Match(const char* pattern) const
{
    return HLStrMatch(pattern, GetCString());
}

int32_t HLStrCaseCompare(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        // Bytes count as signed here, so those from 128 up sort before ASCII, the reverse of
        // Compare. The result is the difference of two bytes rather than -1, 0 or 1, so callers
        // should test its sign.
        signed char ca = static_cast<signed char>(LowerAscii(*a));
        signed char cb = static_cast<signed char>(LowerAscii(*b));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            return 0;
    }
}

bool operator==(const HLString& a, const HLString& b)
{
    if (a.SharesBlockWith(b))
        return true;
    int32_t n = a.GetLength();
    // Equal lengths are required before memcmp runs, so it stays within both texts, and zeros
    // inside them take part in the comparison.
    return n == b.GetLength() && std::memcmp(a.GetCString(), b.GetCString(), static_cast<size_t>(n)) == 0;
}

bool operator!=(const HLString& a, const HLString& b)
{
    return !(a == b);
}

bool operator==(const HLString& a, const char* b)
{
    if (!b)
        return a.IsEmpty();
    // strcmp stops at the first zero; the length test tells a string with a zero inside from the
    // text in front of that zero.
    return std::strcmp(a.GetCString(), b) == 0 && a.GetLength() == TextLength(b);
}

bool operator==(const char* a, const HLString& b)
{
    return b == a;
}

bool operator!=(const HLString& a, const char* b)
{
    return !(a == b);
}

bool operator!=(const char* a, const HLString& b)
{
    return !(b == a);
}

bool operator<(const HLString& a, const HLString& b) { return a.Compare(b) < 0; }
bool operator<=(const HLString& a, const HLString& b) { return a.Compare(b) <= 0; }
bool operator>(const HLString& a, const HLString& b) { return a.Compare(b) > 0; }
bool operator>=(const HLString& a, const HLString& b) { return a.Compare(b) >= 0; }

namespace {

// Matches the rest of a pattern, where * stands for any run of bytes and ? for one byte. budget is
// the number of text bytes the stars may still take; going below 0 means too few bytes are left
// for the rest of the pattern.
bool MatchFrom(const char* p, const char* t, int32_t budget)
{
    for (;;) {
        if (*p == 0)
            return *t == 0;
        if (*t == 0) {
            // At the end of the text the rest of the pattern may consist of stars only, each
            // matching nothing.
            if (*p != '*')
                return false;
            ++p;
            continue;
        }
        if (budget < 0)
            return false;
        if (std::strcmp(p, t) == 0)
            return true;
        if (*p == '*') {
            // The star is first tried as matching nothing. If that fails it takes one byte and p
            // stays on it for the next round.
            if (MatchFrom(p + 1, t, budget))
                return true;
            ++t;
            --budget;
            continue;
        }
        if (*p != '?' && *p != *t)
            return false;
        ++p;
        ++t;
    }
}

}  // namespace

bool HLStrMatch(const char* pattern, const char* text)
{
    // Equal pointers match at once, two nulls included; after that a single null matches nothing.
    if (pattern == text)
        return true;
    if (!pattern || !text)
        return false;
    if (std::strcmp(pattern, text) == 0)
        return true;
    int32_t stars = 0;
    for (const char* p = pattern; *p; ++p)
        stars += *p == '*';
    // Text bytes minus the pattern bytes that are not stars: "a*c" against "abbc" gives 4 + 1 - 3
    // = 2, the two bytes the star has to take. A negative value means the text is too short.
    int32_t budget = TextLength(text) + stars - TextLength(pattern);
    return MatchFrom(pattern, text, budget);
}

// ---- searching -------------------------------------------------------------------------------

bool HLString::EqualsAt(int32_t position, const char* text, int32_t n, bool ignoreCase) const
{
    // The callers see to it that position + n stays within the text, as no bound is tested here.
    const char* s = GetCString() + position;
    if (!ignoreCase)
        return std::memcmp(s, text, static_cast<size_t>(n)) == 0;
    for (int32_t i = 0; i < n; ++i)
        if (LowerAscii(s[i]) != LowerAscii(text[i]))
            return false;
    return true;
}

int32_t HLString::Find(const char* text, int32_t start, bool ignoreCase) const
{
    if (!text || start < 0)
        return -1;
    int32_t n = TextLength(text);
    int32_t length = GetLength();
    // An empty text is found at start itself up to the end of the string: in a string of 3 bytes
    // start 3 gives 3 and start 4 gives -1.
    for (int32_t i = start; i <= length - n; ++i)
        if (EqualsAt(i, text, n, ignoreCase))
            return i;
    return -1;
}

int32_t HLString::ReverseFind(const char* text, bool ignoreCase) const
{
    if (!text)
        return -1;
    int32_t n = TextLength(text);
    // A text longer than the string makes i negative from the outset, which leads to -1. An empty
    // text is found at the very end.
    for (int32_t i = GetLength() - n; i >= 0; --i)
        if (EqualsAt(i, text, n, ignoreCase))
            return i;
    return -1;
}

int32_t HLString::FindChar(char c, int32_t start) const
{
    if (start < 0)
        return -1;
    int32_t length = GetLength();
    const char* s = GetCString();
    // The terminator lies outside the range, so a search for 0 finds only zeros inside the text.
    for (int32_t i = start; i < length; ++i)
        if (s[i] == c)
            return i;
    return -1;
}

int32_t HLString::ReverseFindChar(char c) const
{
    const char* s = GetCString();
    for (int32_t i = GetLength() - 1; i >= 0; --i)
        if (s[i] == c)
            return i;
    return -1;
}

int32_t HLString::FindOneOf(const char* set) const
{
    if (!set || !*set)
        return -1;
    const char* s = GetCString();
    int32_t length = GetLength();
    for (int32_t i = 0; i < length; ++i)
        if (InSet(set, s[i]))
            return i;
    return -1;
}

// ---- sub-strings -----------------------------------------------------------------------------

HLString HLString::Mid(int32_t start, int32_t count) const
{
    int32_t length = GetLength();
    if (start >= length || count == 0)
        return HLString();
    // A negative start moves to 0 without shortening count, so start -2 and count 3 on "abcdef"
    // give "abc".
    if (start < 0)
        start = 0;
    // Only -1 means "to the end"; any other negative count leaves nothing.
    if (count == -1 || static_cast<int64_t>(start) + count > length)
        count = length - start;
    if (count <= 0)
        return HLString();
    return HLString(GetCString() + start, count);
}

HLString HLString::Right(int32_t n) const
{
    int32_t length = GetLength();
    // Asking for more than there is returns a string on the same block, while the exact length
    // goes through Mid and copies.
    if (n > length)
        return *this;
    if (n == length)
        return Mid(0, n);
    if (n <= 0)
        return HLString();
    return Mid(length - n, n);
}

// Stretching does not fill the new bytes; the caller has to write them, and until then the old
// terminator still stands where the text ended.
void HLString::SetLength(int32_t n)
{
    if (n < 0)
        n = 0;
    MakeUnique();
    if (capacity_ < n) {
        int32_t length = GetLength();
        HLString grown(Reserve{n});
        std::memcpy(grown.chars_, chars_, static_cast<size_t>(length) + 1);
        *this = std::move(grown);
    }
    length_ = n;
    chars_[n] = 0;
}

// ---- numbers ---------------------------------------------------------------------------------

int32_t HLString::ToLong() const
{
    // Converting in 64 bits first lets values outside the int32 range end at its limits instead of
    // wrapping: "3000000000" gives 2147483647.
    long long v = HLPlatform::StrToLL(GetCString(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint32_t HLString::ToULong() const
{
    const char* s = GetCString();
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    // The sign is taken off by hand so that the range test sees the magnitude. "-2" then wraps in
    // 32 bits to 4294967294, where a 64-bit negation would exceed the limit and be clamped.
    if (*s == '-') {
        // The platform conversion negates a leading minus in unsigned arithmetic.
        unsigned long long v = HLPlatform::StrToULL(s + 1, nullptr, 10);
        return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(0u - static_cast<uint32_t>(v));
    }
    unsigned long long v = HLPlatform::StrToULL(s, nullptr, 10);
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

// Expects digits after an optional minus, the form IsInteger tests for; another byte would go in
// as its distance from '0'. Adding up unsigned and negating at the end lets the lowest int64
// through without signed overflow, and larger values wrap.
int64_t HLString::ToInt64() const
{
    const char* s = GetCString();
    bool negative = *s == '-';
    if (negative)
        ++s;
    uint64_t v = 0;
    for (; *s; ++s)
        v = v * 10 + static_cast<uint64_t>(static_cast<int64_t>(*s - '0'));
    return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

// Takes digits without a sign, and values beyond 64 bits wrap.
uint64_t HLString::ToUInt64() const
{
    uint64_t v = 0;
    for (const char* s = GetCString(); *s; ++s)
        v = v * 10 + static_cast<uint64_t>(static_cast<int64_t>(*s - '0'));
    return v;
}

// Empty text counts as an integer, but a lone minus does not, nor does a plus sign or white space.
// The size of the number is not tested, so a conversion can still clamp or wrap.
bool HLString::IsInteger() const
{
    const char* s = GetCString();
    if (!*s)
        return true;
    if (*s == '-')
        ++s;
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// The first comma is taken as a decimal point, so "3,14" reads as 3.14. The change is made in a
// copy because the block may be shared.
double HLString::ToDouble() const
{
    const char* s = GetCString();
    const char* comma = std::strchr(s, ',');
    if (!comma)
        return HLPlatform::StrToD(s, nullptr);
    std::string copy(s);
    copy[static_cast<size_t>(comma - s)] = '.';
    return HLPlatform::StrToD(copy.c_str(), nullptr);
}

// True for a number other than 0 and for "true" or "yes" in upper or lower case; other text, the
// empty string included, is false.
bool HLString::ToBool() const
{
    if (ToLong() != 0)
        return true;
    return CompareNoCase("true") == 0 || CompareNoCase("yes") == 0;
}

// Packs the first four bytes with the first one highest and fills up with spaces: "AB" gives
// 0x41422020. Empty text gives 0 rather than four spaces.
uint32_t HLString::ToSignature() const
{
    if (IsEmpty())
        return 0;
    const char* s = GetCString();
    int32_t n = GetLength();
    uint32_t v = 0;
    for (int32_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(i < n ? s[i] : ' ');
    return v;
}

// Like the setters below it, this changes the string itself and returns a copy. The copy shares
// the block, so as long as it is kept the next write has to move to another block.
HLString HLString::SetLong(int32_t value)
{
    return Format("%d", value);
}

HLString HLString::SetULong(uint32_t value)
{
    return Format("%u", value);
}

HLString HLString::SetUInt(uint32_t value)
{
    return Format("%u", value);
}

// The format goes on unchecked, so one from the caller must contain a single conversion, and that
// for a double.
HLString HLString::SetDouble(double value, const char* format)
{
    return Format(format ? format : "%f", value);
}

HLString HLString::SetInt64(int64_t value)
{
    return Format("%lld", static_cast<long long>(value));
}

HLString HLString::SetUInt64(uint64_t value)
{
    return Format("%llu", static_cast<unsigned long long>(value));
}

HLString HLString::SetBool(bool value)
{
    *this = value ? "1" : "0";
    return *this;
}

HLString HLString::SetSignature(uint32_t signature)
{
    char bytes[4];
    for (int32_t i = 0; i < 4; ++i) {
        unsigned char c = static_cast<unsigned char>(signature >> (24 - 8 * i));
        // Bytes outside 32 .. 127 turn into '?', so a signature containing them does not come back
        // from ToSignature unchanged.
        bytes[i] = (c < 32 || c > 127) ? '?' : static_cast<char>(c);
    }
    Assign(bytes, 4);
    return *this;
}

// ---- formatting ------------------------------------------------------------------------------

HLString& HLString::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatV(format, arguments);
    va_end(arguments);
    return *this;
}

HLString& HLString::FormatV(const char* format, va_list arguments)
{
    // The text is built outside the string, so the arguments may point into this string's own
    // block.
    char buffer[4096];
    int n = HLPlatform::FormatV(buffer, 4095, format ? format : "", arguments);
    if (n < 0)
        n = 0;
    // A count larger than the buffer is limited before it serves as an index; longer results are
    // thus cut to 4094 bytes.
    if (n > 4094)
        n = 4094;
    buffer[n] = 0;
    SetBytes(buffer, n);
    return *this;
}

// ---- edit copies -----------------------------------------------------------------------------

HLString HLString::ToLower() const
{
    // Building from bytes instead of copying the string gives the result its own block from the
    // start. For empty text there is no block and GetBuffer returns null, which the loop tests
    // for.
    HLString result(GetCString(), GetLength());
    char* s = result.GetBuffer();
    for (int32_t i = 0; s && s[i]; ++i)
        s[i] = LowerAscii(s[i]);
    // GetBuffer left the length unknown. Restoring it from the source keeps bytes behind a zero
    // inside the text, although the loop stops at that zero.
    result.length_ = GetLength();
    return result;
}

HLString HLString::ToUpper() const
{
    HLString result(GetCString(), GetLength());
    char* s = result.GetBuffer();
    for (int32_t i = 0; s && s[i]; ++i)
        s[i] = UpperAscii(s[i]);
    result.length_ = GetLength();
    return result;
}

// The order of bytes is reversed, not of characters, so a multi-byte character does not survive.
// Passing n along keeps zeros inside the text.
HLString HLString::Reverse() const
{
    int32_t n = GetLength();
    std::string copy(GetCString(), static_cast<size_t>(n));
    return HLString(std::string(copy.rbegin(), copy.rend()).c_str(), n);
}

// The two ends cannot cross, so text made up wholly of bytes from set gives an empty string when
// either side is trimmed. A null set trims nothing.
HLString HLString::Trim(const char* set, bool leading, bool trailing) const
{
    const char* s = GetCString();
    int32_t begin = 0, end = GetLength();
    if (leading)
        while (begin < end && InSet(set, s[begin]))
            ++begin;
    if (trailing)
        while (end > begin && InSet(set, s[end - 1]))
            --end;
    return HLString(s + begin, end - begin);
}

// Drops zeros at the end of the text down to the decimal point, and the point too if nothing is
// left behind it: "2.500" gives "2.5", "3.000" gives "3" and ".00" gives "0". Text without a
// point, such as "100", keeps its zeros.
HLString HLString::TrimZeros() const
{
    const char* s = GetCString();
    int32_t n = GetLength();
    const char* point = std::strchr(s, '.');
    if (!point)
        return HLString(s, n);
    int32_t p = static_cast<int32_t>(point - s);
    int32_t end = n;
    while (end > p + 1 && s[end - 1] == '0')
        --end;
    if (end == p + 1) {
        if (p == 0)
            return HLString("0");
        end = p;
    }
    return HLString(s, end);
}

// remove decides whether the bytes in set are dropped or are the ones kept. A zero byte belongs to
// no set, so it stays when removing and goes when keeping.
HLString HLString::FilterChars(const char* set, bool remove) const
{
    const char* s = GetCString();
    int32_t n = GetLength();
    std::string out;
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        if (InSet(set, s[i]) != remove)
            out += s[i];
    return HLString(out.data(), static_cast<int32_t>(out.size()));
}

HLString HLString::ReplaceChar(char a, char b) const
{
    int32_t n = GetLength();
    std::string out(GetCString(), static_cast<size_t>(n));
    for (char& c : out)
        if (c == a)
            c = b;
    return HLString(out.data(), n);
}

HLString HLString::Replace(const char* find, const char* replacement, bool ignoreCase) const
{
    int32_t nf = TextLength(find);
    if (nf == 0)
        return *this;
    if (!replacement)
        replacement = "";
    std::string out;
    const char* s = GetCString();
    int32_t n = GetLength();
    int32_t from = 0;
    for (int32_t at = Find(find, 0, ignoreCase); at >= 0; at = Find(find, from, ignoreCase)) {
        out.append(s + from, static_cast<size_t>(at - from));
        out.append(replacement);
        // The search resumes behind the match in the source, so a replacement is not searched
        // again: replacing "aa" by "a" in "aaa" gives "aa".
        from = at + nf;
    }
    // A match moves from past 0, because find is not empty; 0 therefore means nothing was found.
    if (from == 0)
        return *this;
    out.append(s + from, static_cast<size_t>(n - from));
    return HLString(out.data(), static_cast<int32_t>(out.size()));
}

HLString HLString::ReplaceLast(const char* find, const char* replacement, bool ignoreCase) const
{
    int32_t nf = TextLength(find);
    if (nf == 0)
        return *this;
    // Overlapping matches count from the right: replacing the last "aa" in "aaa" by "b" finds
    // position 1 and gives "ab".
    int32_t at = ReverseFind(find, ignoreCase);
    if (at < 0)
        return *this;
    std::string out(GetCString(), static_cast<size_t>(at));
    out.append(replacement ? replacement : "");
    out.append(GetCString() + at + nf);
    return HLString(out.data(), static_cast<int32_t>(out.size()));
}

// The length is tested ahead of EqualsAt, which would otherwise read past the text. A prefix equal
// to the whole string leaves an empty one.
HLString HLString::RemovePrefix(const char* text, bool ignoreCase) const
{
    int32_t nt = TextLength(text);
    if (nt == 0 || nt > GetLength() || !EqualsAt(0, text, nt, ignoreCase))
        return *this;
    return Mid(nt);
}

HLString HLString::RemoveSuffix(const char* text, bool ignoreCase) const
{
    int32_t nt = TextLength(text);
    int32_t n = GetLength();
    // A suffix as long as the whole string is left in place, unlike a prefix of that length.
    if (nt == 0 || nt >= n || !EqualsAt(n - nt, text, nt, ignoreCase))
        return *this;
    return Left(n - nt);
}

HLString HLString::ConvertLineEnds(const char* lineEnd) const
{
    if (!lineEnd)
        lineEnd = "";
    const char* s = GetCString();
    int32_t n = GetLength();
    std::string out;
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (s[i] == '\r') {
            out.append(lineEnd);
            // A carriage return with a line feed behind it is one line end, so the second byte is
            // skipped; otherwise it would be converted again as a line of its own.
            if (i + 1 < n && s[i + 1] == '\n')
                ++i;
        } else if (s[i] == '\n') {
            out.append(lineEnd);
        } else {
            out += s[i];
        }
    }
    return HLString(out.data(), static_cast<int32_t>(out.size()));
}

// The first line end found decides for the whole text, even if others follow. Text without one
// reports a carriage return and line feed.
HLString HLString::GetLineEnd() const
{
    const char* s = GetCString();
    for (int32_t i = 0, n = GetLength(); i < n; ++i) {
        if (s[i] == '\n')
            return HLString("\n");
        if (s[i] == '\r')
            return HLString((i + 1 < n && s[i + 1] == '\n') ? "\r\n" : "\r");
    }
    return HLString("\r\n");
}
