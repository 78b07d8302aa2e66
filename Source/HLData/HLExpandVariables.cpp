/*
 * Replaces "$name" and "$(name)" in a text by values looked up in a database, either for one text
 * or for every value of a database. The scan walks the source text once and copies the stretches
 * between placeholders to the output. The database function runs each value through the text
 * function and calls itself for sub-databases.
 */
#include "HLData/HLExpandVariables.h"

#include <cstring>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"

namespace {

// Characters that end a bare "$name"; the double quote is listed twice, as it always was.
constexpr const char kNameEnds[] = " \t\n\r.,#+-*/()[]{}\\!$%&=?<>_\"\"";
static_assert(sizeof kNameEnds - 1 == 29);

// "_" and "/" end a bare name: "$ink_1" looks up "ink" and keeps "_1" as text, and a key path
// needs the form "$(Colors/Cyan)".
bool EndsName(char c)
{
    return c == 0 || std::strchr(kNameEnds, c) != nullptr;
}

}  // namespace

HLString HLExpandVariables(const HLString& text, const HLDataBase* variables, bool strict)
{
    const char* s = text.GetCString();
    int32_t n = text.GetLength();
    if (!std::memchr(s, '$', static_cast<size_t>(n)))
        return text;
    HLString out(HLString::Reserve{n + 16});
    // Everything before this offset is already in the output or was replaced.
    int32_t copied = 0;
    for (int32_t p = 0; p < n; ++p) {
        if (s[p] != '$')
            continue;
        int32_t nameStart, nameEnd, spanEnd;
        if (p + 1 < n && s[p + 1] == '(') {
            nameStart = p + 2;
            const void* close = std::memchr(s + nameStart, ')', static_cast<size_t>(n - nameStart));
            // Without a closing ")" the name runs to the end of the text.
            nameEnd = close ? static_cast<int32_t>(static_cast<const char*>(close) - s) : n;
            spanEnd = close ? nameEnd + 1 : n;
        } else {
            nameStart = p + 1;
            nameEnd = nameStart;
            while (nameEnd < n && !EndsName(s[nameEnd]))
                ++nameEnd;
            if (nameEnd == nameStart)
                continue;  // a lone "$" is text
            spanEnd = nameEnd;
        }
        HLString name(s + nameStart, nameEnd - nameStart);
        out.AppendBytes(s + copied, p - copied);
        // Testing for the entry first lets an empty value replace its placeholder instead of
        // counting as missing. Without a database every name is missing.
        if (variables && variables->Contains(name)) {
            out += variables->GetString(name);
        } else {
            // The parentheses are not restored: a missing "$(a)" becomes "$a".
            HLString placeholder = HLString("$") + name;
            if (strict)
                HLRaise(NotFound, placeholder.GetCString(), nullptr, 0);
            out += placeholder;
        }
        copied = spanEnd;
        // The loop adds one: in "a$x,b" the span ends at 3, p becomes 2, and scanning goes on at
        // the comma.
        p = spanEnd - 1;
    }
    out.AppendBytes(s + copied, n - copied);
    return out;
}

int32_t HLExpandVariablesInDataBase(HLDataBase* store, const HLDataBase* variables, bool strict,
                                    bool recursive)
{
    if (!store)
        return 0;
    // Values are replaced by position: a key holding "/" or a repeated key must keep its entry.
    for (int32_t i = 0, n = store->GetCount(); i < n; ++i) {
        // When strict raises here, the entries before this one are already expanded.
        store->SetValueAt(i, HLExpandVariables(store->GetValueAt(i), variables, strict));
        if (recursive)
            if (HLDataBase* sub = store->GetSubDataBaseAt(i))
                HLExpandVariablesInDataBase(sub, variables, strict, recursive);
    }
    return store->GetCount();
}
