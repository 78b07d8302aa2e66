// Tools on top of the tokenizer of HLString: token lists, key=value lookup in free text,
// numbered placeholders, abbreviation of texts and paths, variable expansion from a key/value
// store, and command-line option helpers.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLSort.h"

// Clears the array and appends the tokens of the text up to the first empty one, unquoted
// tokens left as read.
void HLTokenize(HLArray<HLString>& out, const HLString& text, bool keepQuoted = false,
                const char* separators = nullptr);

// The token after the first "key=" in the text; the default when the key is missing, or
// NotFound with the key as detail when it is required.
HLString HLGetKeyValue(const HLString& text, const char* key, bool required = false,
                       const HLString& defaultValue = HLString());

// A number argument shown in hexadecimal form: "0x" and eight digits.
struct HLHexArg
{
    uint32_t value;
};

// One argument of HLFormatArgs, turned into text when it is built.
class HLStringArg
{
public:
    HLStringArg(const HLString& text) : text_(text) {}
    HLStringArg(const char* text) : text_(text) {}
    HLStringArg(int value);
    HLStringArg(unsigned int value);
    HLStringArg(long value);
    HLStringArg(unsigned long value);
    HLStringArg(double value);
    HLStringArg(HLHexArg value);

    const HLString& GetText() const { return text_; }

private:
    HLString text_;
};

// The format with "%1" replaced by the first argument, then "%2" by the second, and so on.
HLString HLFormatArgs(const HLString& format, const HLStringArg& a1);
HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2);
HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3);
HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3, const HLStringArg& a4);
HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3, const HLStringArg& a4, const HLStringArg& a5);
HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3, const HLStringArg& a4, const HLStringArg& a5,
                      const HLStringArg& a6);
HLString HLFormatArgs(const HLString& format, const HLStringArg& a1, const HLStringArg& a2,
                      const HLStringArg& a3, const HLStringArg& a4, const HLStringArg& a5,
                      const HLStringArg& a6, const HLStringArg& a7);

// Sorts a string array in place, byte-wise or ignoring the case of A-Z; the array stays the
// caller's and must outlive the sorter.
class HLSortStringsClass : public HLSortClass
{
public:
    explicit HLSortStringsClass(HLArray<HLString>* array, bool ignoreCase = false)
        : array_(array), ignoreCase_(ignoreCase ? 1 : 0)
    {
    }
    ~HLSortStringsClass() override = default;
    int32_t GetCount() const override;
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;

private:
    HLArray<HLString>* array_;
    int32_t ignoreCase_;
};

// Flags of HLAbbreviate: which ends of the text are kept around the "...".
enum HLAbbreviateFlags : int32_t {
    kHLAbbreviateKeepStart = 0,
    kHLAbbreviateKeepEnd = 1,
    kHLAbbreviateKeepBoth = 2,
};

// The text cut to at most maximum bytes with "..." for the part left out; UTF-8 characters are
// never cut.
HLString HLAbbreviate(const HLString& text, int32_t maximum, int32_t flags = kHLAbbreviateKeepStart);
// A "/"-separated path cut to at most maximum bytes, keeping whole folder names at both ends.
HLString HLAbbreviatePath(const HLString& path, int32_t maximum);

HLString HLJoinStrings(const HLArray<HLString>& array, const char* separator);
// count -1 joins up to the end.
HLString HLJoinStringRange(const HLArray<HLString>& array, const char* separator, int32_t first,
                           int32_t count = -1);

// "-name=value", "--name=value" or "-name": false for anything shorter than 5 bytes or without
// a leading "-".
bool HLParseOption(const HLString& argument, HLString& name, HLString& value);
// Whether the argument starts with the option name (leading "--" ignored on both); the value
// is what follows its first "=".
bool HLMatchLongOption(const HLString& argument, const HLString& name, HLString& value);
// The value of an option in a program's arguments ("name value" or "--name=value"); what is
// found is removed from the array.
HLString HLGetOption(HLArray<HLString>& arguments, const HLString& name, bool required = false,
                     const HLString& defaultValue = HLString());
bool HLGetFlagOption(HLArray<HLString>& arguments, const HLString& name, bool defaultFlag = false);
