// The tokenizer of HLString and the string tools built on it.
#include "HLCore/HLStringTools.h"

#include <cstring>
#include <utility>

#include "HLCore/HLError.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

// Splits text into tokens and uses that to parse lists, key=value text and options, next to
// helpers that format, shorten, sort and join strings. The reading position lives with the caller:
// GetToken takes it by reference and moves it past what it read, so successive calls walk the
// text. Several loops here take an empty token as the end of the list, so an empty field ends them
// as well as the end of the text does. The option functions edit the argument array they are
// given, and what they find is taken out.
constexpr const char* kToolsSource = "Source/HLCore/HLStringTools";
constexpr const char* kDefaultSeparators = " \t\n\r";

bool HLStringToolsInSet(const char* set, char c)
{
    // The test for 0 is needed because strchr counts the terminator as part of the set and would
    // report a zero byte as found.
    return c != 0 && std::strchr(set, c) != nullptr;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Null and the empty string both select the default set, so a caller cannot ask for "no
// separators" this way.
const char* Separators(const char* separators)
{
    return separators && *separators ? separators : kDefaultSeparators;
}

// Sets a token without allocating for the empty result and reusing the token's own block.
void SetToken(HLString& token, const char* bytes, int32_t n)
{
    // The block is emptied in place only while this token is its sole holder. When other strings
    // share it, the token is given a new empty string instead.
    if (n > 0)
        token.SetBytes(bytes, n);
    else if (token.GetShareCount() == 1)
        token.SetBytes(nullptr, 0);
    else
        token = HLString();
}

// Runs one replacement pass for each argument, each on the result of the pass before. The
// placeholder has a single digit, so count must not go above 9; the callers here pass 1 to 7.
HLString FormatArgs(const HLString& format, const HLStringArg* const* args, int count)
{
    HLString out = format;
    char placeholder[3] = {'%', '1', 0};
    for (int i = 0; i < count; ++i) {
        // Index 0 gives "%1", index 1 gives "%2"; the third byte stays 0 to end the string.
        placeholder[1] = static_cast<char>('1' + i);
        out = out.Replace(placeholder, args[i]->GetText().GetCString());
    }
    return out;
}

// The caller must pair the format with the exact type of the value, since nothing converts it
// here. The 64 bytes hold the longest 64-bit decimal number, which needs 20 characters.
HLString HLStringToolsNumber(const char* format, auto value)
{
    char buffer[64];
    HLPlatform::Format(buffer, sizeof buffer, format, value);
    return HLString(buffer);
}

// Drops bytes at the cut side until no UTF-8 character is left broken.
HLString TrimBrokenUTF8(HLString piece, bool atEnd)
{
    // One byte goes per pass and the whole piece is checked again. "ab" followed by two bytes of a
    // three-byte character takes two passes to become "ab". Errors that were in the text before
    // the cut count too, so the piece shrinks until those are gone as well.
    while (!piece.IsEmpty() && piece.CountUTF8Errors() > 0) {
        int32_t n = piece.GetLength();
        piece = atEnd ? piece.Left(n - 1) : piece.Mid(1);
    }
    return piece;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

}  // namespace

// ---- tokens of HLString ----------------------------------------------------------------------

HLString& HLString::GetToken(HLString& token, int32_t& position, bool keepQuoted, const char* separators) const
{
    if (position < 0)
        HLRaise(IndexError, nullptr, kSource, 1851);
    // Reading goes in three steps: skip leading blanks, settle whether the field is empty, then
    // look for its end. With "," as the set, "a,,b" gives "a", an empty token and "b", leaving the
    // position at 2, 3 and 4.
    const char* set = Separators(separators);
    const char* t = GetCString();
    const int32_t n = GetLength();
    int32_t p = position;
    char c = 0;
    bool found = false;
    while (p < n) {
        c = t[p++];
        // Only a character that is both blank and a separator is skipped. With the set "," the
        // text "a, b" gives " b" as its second token; with ", " it gives "b". A comma is never
        // skipped, which is what makes empty fields visible.
        if (!(IsBlank(c) && HLStringToolsInSet(set, c))) {
            found = true;
            break;
        }
    }
    // Stored before the empty return, so that the next call starts behind the separator just read
    // instead of meeting it again.
    position = p;
    // The end of the text, a terminator, or a separator that is not skipped: an empty field.
    if (!found || c == 0 || HLStringToolsInSet(set, c)) {
        SetToken(token, nullptr, 0);
        return token;
    }
    const int32_t start = p - 1;
    int32_t end = n;
    // A quoted token keeps both quotes and may contain separators. A backslash takes the meaning
    // from the character after it, so \" does not close the token. Without a closing quote the
    // token runs to a zero byte or the end of the text.
    if (keepQuoted && c == '"') {
        bool escaped = false;
        while (p < n) {
            c = t[p++];
            if (c == 0) {
                end = p - 1;
                break;
            }
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                // The closing quote belongs to the token, and the position stops right behind it.
                // The separator that follows is left for the next call.
                end = p;
                break;
            }
        }
    } else {
        while (p < n) {
            c = t[p++];
            if (c == 0 || HLStringToolsInSet(set, c)) {
                // p is already past the separator, so p - 1 leaves it out of the token while the
                // position still moves over it.
                end = p - 1;
                break;
            }
        }
    }
    position = p;
    SetToken(token, t + start, end - start);
    return token;
}

HLString HLString::GetToken(int32_t& position, bool keepQuoted, const char* separators) const
{
    HLString token;
    GetToken(token, position, keepQuoted, separators);
    return token;
}

// Unlike CountTokens and FindToken, this steps over empty fields: in "a,,b" with ",", index 1 is
// empty and index 2 is "b". A negative index or one past the last token gives an empty string.
HLString HLString::GetTokenAt(int32_t n, bool keepQuoted, const char* separators) const
{
    HLString token;
    if (n < 0)
        return token;
    const int32_t length = GetLength();
    int32_t p = 0;
    for (int32_t i = 0;; ++i) {
        GetToken(token, p, keepQuoted, separators);
        // Compared before the end test, because reading the last token already moves the position
        // to the end of the text.
        if (i == n)
            return token;
        if (p >= length)
            return HLString();
    }
}

// Counts up to the first empty token, so "a,,b" with "," counts 1.
int32_t HLString::CountTokens(bool keepQuoted, const char* separators) const
{
    HLString token;
    int32_t p = 0;
    int32_t count = 0;
    while (!GetToken(token, p, keepQuoted, separators).IsEmpty())
        ++count;
    return count;
}

// The index counts tokens from 0, and the search ends at the first empty token even if the text
// goes on.
int32_t HLString::FindToken(const char* text, bool keepQuoted, const char* separators) const
{
    HLString token;
    int32_t p = 0;
    for (int32_t i = 0; !GetToken(token, p, keepQuoted, separators).IsEmpty(); ++i)
        if (token == text)
            return i;
    return -1;
}

void HLString::Split(HLArray<HLString>& out, const char* separators) const
{
    out.RemoveAll();
    int32_t p = 0;
    for (;;) {
        HLString token = GetToken(p, true, separators);
        // Emptiness is tested before Unquote. A token of two quotes with nothing between them is
        // not empty yet, so it does not end the list.
        if (token.IsEmpty())
            return;
        out.Add(token.Unquote());
    }
}

// Keeps empty fields and knows no quotes, unlike Split: "a,,b" gives "a", "" and "b". A separator
// at the very end adds no last empty field, so "a," gives just "a", and an empty text gives an
// empty array.
void HLString::SplitAt(HLArray<HLString>& out, char separator) const
{
    out.RemoveAll();
    const char* t = GetCString();
    const int32_t n = GetLength();
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (t[i] == separator) {
            out.Add(HLString(t + start, i - start));
            start = i + 1;
        }
    }
    if (start < n)
        out.Add(HLString(t + start, n - start));
}

HLString& HLString::Join(const HLArray<HLString>& array, const char* separators)
{
    const char* set = separators ? separators : "";
    // Built apart from this string, so the array may hold or share the text that is being
    // replaced.
    HLString out;
    for (int32_t i = 0; i < array.GetCount(); ++i) {
        if (i > 0)
            out += set;
        const HLString& element = array.GetAt(i);
        // The separators string goes whole between two elements, but a single one of its
        // characters inside an element is enough to have that element quoted. Split can then read
        // it as one token.
        if (element.FindOneOf(set) >= 0)
            out += element.Quote();
        else
            out += element;
    }
    *this = out;
    return *this;
}

// ---- token lists -----------------------------------------------------------------------------

void HLTokenize(HLArray<HLString>& out, const HLString& text, bool keepQuoted, const char* separators)
{
    out.RemoveAll();
    int32_t p = 0;
    for (;;) {
        HLString token = text.GetToken(p, keepQuoted, separators);
        if (token.IsEmpty())
            return;
        out.Add(token);
    }
}

HLString HLGetKeyValue(const HLString& text, const char* key, bool required, const HLString& defaultValue)
{
    // The "=" is part of the pattern, so the key alone, without a value sign, is not a match. For
    // "port=80 host=x" and "port" the match is at 0, reading starts at 5 and the result is "80".
    HLString pattern = HLString(key) + '=';
    int32_t at = text.Find(pattern.GetCString());
    if (at < 0) {
        if (required)
            HLRaise(NotFound, key, kToolsSource, 596);
        return defaultValue;
    }
    int32_t p = at + pattern.GetLength();
    // Quotes have no special meaning here: a value ends at the first blank, even inside quotes.
    return text.GetToken(p, false, " \n\r\t");
}

// ---- sorting --------------------------------------------------------------------------------

int32_t HLSortStringsClass::GetCount() const
{
    return array_ ? array_->GetCount() : 0;
}

int32_t HLSortStringsClass::Compare(int32_t i, int32_t j) const
{
    const int32_t count = GetCount();
    // GetCount gives 0 for a null array, so this range check also covers that case before array_
    // is used.
    if (i < 0 || i >= count || j < 0 || j >= count)
        HLRaise(IndexError, nullptr, HLArray<HLString>::kSource, 348);
    const HLString& a = array_->GetAt(i);
    const HLString& b = array_->GetAt(j);
    return ignoreCase_ ? a.CompareNoCase(b) : a.Compare(b);
}

void HLSortStringsClass::Swap(int32_t i, int32_t j)
{
    if (!array_)
        HLRaise(IndexError, nullptr, HLArray<HLString>::kSource, 348);
    HLString& a = array_->ElementAt(i);
    HLString& b = array_->ElementAt(j);
    std::swap(a, b);
}

// ---- numbered placeholders -------------------------------------------------------------------

HLStringArg::HLStringArg(int value) : text_(HLStringToolsNumber("%ld", static_cast<long>(value))) {}
// The integer constructors widen to long or unsigned long so that the argument has the size which
// "%ld" and "%lu" expect on each platform.
HLStringArg::HLStringArg(unsigned int value) : text_(HLStringToolsNumber("%lu", static_cast<unsigned long>(value))) {}
HLStringArg::HLStringArg(long value) : text_(HLStringToolsNumber("%ld", value)) {}
HLStringArg::HLStringArg(unsigned long value) : text_(HLStringToolsNumber("%lu", value)) {}
// "%g" keeps six significant digits: 1234567.0 becomes "1.23457e+06".
HLStringArg::HLStringArg(double value) : text_(HLStringToolsNumber("%g", value)) {}
HLStringArg::HLStringArg(HLHexArg value) : text_(HLStringToolsNumber("0x%08X", static_cast<unsigned>(value.value))) {}

HLString HLFormatArgs(const HLString& format, const HLStringArg& a1)
{
    const HLStringArg* args[] = {&a1};
    return FormatArgs(format, args, 1);
}

HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2)
{
    const HLStringArg* args[] = {&a1, &a2};
    return FormatArgs(format, args, 2);
}

HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3)
{
    const HLStringArg* args[] = {&a1, &a2, &a3};
    return FormatArgs(format, args, 3);
}

HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3, const HLStringArg& a4)
{
    const HLStringArg* args[] = {&a1, &a2, &a3, &a4};
    return FormatArgs(format, args, 4);
}

HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3, const HLStringArg& a4, const HLStringArg& a5)
{
    const HLStringArg* args[] = {&a1, &a2, &a3, &a4, &a5};
    return FormatArgs(format, args, 5);
}

HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3, const HLStringArg& a4, const HLStringArg& a5,
                      const HLStringArg& a6)
{
    const HLStringArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6};
    return FormatArgs(format, args, 6);
}

HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3, const HLStringArg& a4, const HLStringArg& a5,
                      const HLStringArg& a6, const HLStringArg& a7)
{
    const HLStringArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7};
    return FormatArgs(format, args, 7);
}

// ---- abbreviation ----------------------------------------------------------------------------

HLString HLAbbreviate(const HLString& text, int32_t maximum, int32_t flags)
{
    if (maximum <= 0)
        return HLString();
    const int32_t length = text.GetLength();
    if (length <= maximum)
        return text;
    HLString head, tail;
    // The end flag is tested first and wins if both flags are set. For 20 bytes and a maximum of
    // 10, keeping the end takes the 7 bytes from offset 13. Keeping both takes 3 bytes at each
    // side, 9 in all with the dots, and keeping the start takes the first 7.
    if (flags & kHLAbbreviateKeepEnd) {
        tail = text.Mid(Clamp(length - maximum + 3, 0, length));
    } else if (flags & kHLAbbreviateKeepBoth) {
        int32_t c = (maximum - 3) / 2;
        head = text.Left(Clamp(c, 0, length / 2));
        tail = text.Mid(Clamp(length - c, length / 2, length));
    } else {
        head = text.Left(Clamp(maximum - 3, 0, length));
    }
    HLString result = TrimBrokenUTF8(head, true) + "..." + TrimBrokenUTF8(tail, false);
    // Reached with a maximum of 1 or 2, where head and tail are empty and the dots alone are too
    // long. The cut therefore falls within the dots and splits no character.
    if (result.GetLength() > maximum)
        result = result.Left(maximum);
    return result;
}

HLString HLAbbreviatePath(const HLString& path, int32_t maximum)
{
    const int32_t length = path.GetLength();
    if (length <= maximum)
        return path;
    HLString result = path;
    int32_t d = path.ReverseFindChar('/');
    if (d >= 0) {
        // h is the slash that ends the head and d the slash that starts the tail. Whichever side
        // is shorter grows by one folder, until the next step would exceed the maximum. With
        // "/usr/local/share/doc/a.txt" (26 bytes) and a maximum of 20, h goes 0, 4, 10 while d
        // stays at 20, which gives "/usr/local/.../a.txt", exactly 20 bytes.
        int32_t h = 0;
        for (;;) {
            if (h < length - d) {
                int32_t next = path.FindChar('/', h + 1);
                if (next < 0 || next > d)
                    next = d;
                // This also ends the loop: if next reaches d, the sum is length + 4, which is
                // above the maximum because the path was longer than that to begin with.
                if ((next + 1) + 3 + (length - d) > maximum)
                    break;
                h = next;
            } else {
                int32_t previous = -1;
                const char* t = path.GetCString();
                for (int32_t i = d - 1; i >= 0; --i)
                    if (t[i] == '/') {
                        previous = i;
                        break;
                    }
                // The same sum keeps the tail from growing back over the head, since a previous at
                // or before h makes it at least length + 4.
                if (previous < 0 || (h + 1) + 3 + (length - previous) > maximum)
                    break;
                d = previous;
            }
        }
        // h is still 0 when not even the first folder fitted beside the last part. The name after
        // the last slash is then used alone.
        if (h < 1)
            result = path.Mid(d + 1);
        else
            result = path.Left(h + 1) + "..." + path.Mid(d);
    }
    if (result.GetLength() > maximum) {
        if (maximum > 2) {
            // Still too long, as with a single long name: cut in the middle by bytes. A maximum of
            // 10 keeps 3 bytes at each end, 9 in all with the dots.
            int32_t keep = maximum / 2 - 2;
            result = result.Left(keep) + "..." + result.Right(keep);
        } else {
            result = result.Left(maximum);
        }
    }
    return result;
}

// ---- joining ---------------------------------------------------------------------------------

HLString HLJoinStrings(const HLArray<HLString>& array, const char* separator)
{
    return HLJoinStringRange(array, separator, 0, -1);
}

template <>
HLString HLArray<HLString>::JoinStrings(const char* separator) const
{
    return HLJoinStringRange(*this, separator, 0, -1);
}

// A negative count means all elements from first on: 5 elements with first 2 join 3. If first lies
// beyond the end, the count stays negative and the result is empty. Elements go in unchanged,
// without the quoting of HLString::Join.
HLString HLJoinStringRange(const HLArray<HLString>& array, const char* separator, int32_t first, int32_t count)
{
    if (count < 0)
        count = array.GetCount() - first;
    HLString out;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            out += separator;
        out += array.GetAt(first + i);
    }
    return out;
}

// ---- command-line options --------------------------------------------------------------------

bool HLParseOption(const HLString& argument, HLString& name, HLString& value)
{
    const int32_t length = argument.GetLength();
    const char* t = argument.GetCString();
    // On false, name and value keep what they held before.
    if (length < 5 || t[0] != '-')
        return false;
    int32_t start = t[1] == '-' ? 2 : 1;
    int32_t equals = argument.FindChar('=', start);
    // "--size=10" has start 2 and equals 6, which gives "size" and "10". The first "=" splits, so
    // a value may contain more of them.
    if (equals >= 0 && equals < length - 1) {
        name = argument.Mid(start, equals - start);
        value = argument.Mid(equals + 1);
    } else {
        name = argument.Mid(start);
        value = HLString();
    }
    return true;
}

bool HLMatchLongOption(const HLString& argument, const HLString& name, HLString& value)
{
    HLString a = argument.RemovePrefix("--");
    HLString n = name.RemovePrefix("--");
    if (a.Left(n.GetLength()) != n)
        return false;
    int32_t equals = a.FindChar('=');
    // An option without "=" and one with nothing after it both give true and an empty value; the
    // caller cannot tell them apart.
    if (equals < 0 || equals == a.GetLength() - 1)
        value = HLString();
    else
        value = a.Mid(equals + 1);
    return true;
}

HLString HLGetOption(HLArray<HLString>& arguments, const HLString& name, bool required, const HLString& defaultValue)
{
    // Starts at 1 because element 0 of a program's arguments is the program itself. The first
    // match wins, and later ones stay in the array.
    for (int32_t i = 1; i < arguments.GetCount(); ++i) {
        // The exact name has to be tested first: HLMatchLongOption would accept it too, but with
        // an empty value, and the argument that follows would not be used.
        if (arguments.GetAt(i) == name) {
            HLString value = arguments.ElementAt(i + 1);
            // The value goes before the name; removing the name first would move the value down to
            // i.
            arguments.RemoveAt(i + 1);
            arguments.RemoveAt(i);
            return value;
        }
        HLString value;
        if (HLMatchLongOption(arguments.GetAt(i), name, value)) {
            arguments.RemoveAt(i);
            return value;
        }
    }
    if (required)
        HLRaise(NotFound, name.GetCString(), kToolsSource, 564);
    return defaultValue;
}

// The default is passed as "1" or "0" so that it goes through the same ToBool as a given value. A
// flag is read like other options, as "--name 1" or "--name=1".
bool HLGetFlagOption(HLArray<HLString>& arguments, const HLString& name, bool defaultFlag)
{
    return HLGetOption(arguments, name, false, defaultFlag ? "1" : "0").ToBool();
}
