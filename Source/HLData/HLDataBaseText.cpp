// The text form of HLDataBase: "key = value" lines, sub-databases as tab-indented brace blocks
// below their entry, the info block as a "_DBInfo" block before a level's entries.
#include <atomic>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"

namespace {

constexpr const char* kHLDataBaseTextSource = HLDataBase::kSource;
constexpr const char* kSeparators = " \t\n\r";
// Deeper nesting is refused, so a hostile text cannot exhaust the stack.
constexpr int32_t kMaxNesting = 256;

// The flag stands alone and guards no other data, so relaxed access is enough. ToText and every
// WriteLevel call load it separately, so it must keep its setting until a running writer has
// finished.
std::atomic<bool> gBracketForm{false};

// A zero byte counts as blank, so stray ones in the text are skipped and a 0 from
// NextSignificantChar can only mean the end of the text.
bool HLDataBaseTextIsBlank(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// An empty text needs no quotes by this test. That suits values, as a bare "key = " reads back as
// empty, but ToText has to check for an empty key itself.
bool NeedsQuotes(const HLString& text)
{
    const char* s = text.GetCString();
    for (int32_t i = 0, n = text.GetLength(); i < n; ++i)
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '"')
            return true;
    return false;
}

void AppendTabs(HLString& out, int32_t depth)
{
    static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    // Works in runs of up to 16 tabs: depth 20 appends 16, then 4. Depth 0 appends nothing.
    while (depth > 0) {
        int32_t k = depth < 16 ? depth : 16;
        out.AppendBytes(kTabs, k);
        depth -= k;
    }
}

}  // namespace

// ---- entry lines -----------------------------------------------------------------------------

HLString HLDBData::ToText(bool bracketForm) const
{
    const char* k = key_.GetCString();
    // Keys starting with a character the reader takes as structure are quoted so they read back.
    bool quoteKey = bracketForm || key_.IsEmpty() || NeedsQuotes(key_) || k[0] == '#' || k[0] == '{' ||
                    k[0] == '}' || k[0] == '<';
    HLString line = quoteKey ? key_.Quote() : key_;
    line += " = ";
    // The bracket form quotes every value because a bare one is read up to the line end and would
    // swallow the closing ">". A plain value such as "#1" may stay bare, since Parse looks for no
    // comments inside a value.
    if (bracketForm || NeedsQuotes(value_))
        line += value_.Quote();
    else
        line += value_;
    return line;
}

void HLDBData::Parse(const HLString& text, int32_t& position)
{
    HLString key = text.GetToken(position, true, kSeparators);
    if (key.GetLength() > 0 && key[0] == '"')
        key = key.Unquote();
    HLString equals = text.GetToken(position, false, kSeparators);
    if (equals != "=") {
        HLString detail("Missing \"=\" after \"");
        detail += key;
        detail += '"';
        HLRaise(FormatErr, detail.GetCString(), kHLDataBaseTextSource, 200);
    }
    const char* s = text.GetCString();
    int32_t n = text.GetLength();
    HLString value;
    // Step back onto the separator that ended "=", unless "=" closed the text.
    if (!(position >= n && s[n - 1] == '=')) {
        // With "k =" directly before a line end, that line end is the separator. Standing on it
        // again gives an empty value instead of taking the next line as the value.
        --position;
        while (position < n && (s[position] == ' ' || s[position] == '\t'))
            ++position;
        if (position < n && s[position] == '"') {
            value = text.GetToken(position, true, kSeparators).Unquote();
        } else if (position < n && s[position] != '\r' && s[position] != '\n') {
            // A bare value runs to the line end, so inner and trailing blanks belong to it. Only
            // one line end character is passed here; the "\n" of a "\r\n" is skipped later as a
            // blank.
            int32_t start = position;
            while (position < n && s[position] != '\r' && s[position] != '\n')
                ++position;
            value = HLString(s + start, position - start);
            if (position < n)
                ++position;
        }
    }
    // Both members are set only after the whole entry has been read, so a raised FormatErr leaves
    // the entry as it was, although the position has moved.
    key_ = key;
    value_ = value;
}

// ---- writing ---------------------------------------------------------------------------------

bool HLDataBase::SetBracketForm(bool on)
{
    return gBracketForm.exchange(on, std::memory_order_relaxed);
}

HLString HLDataBase::ToText() const
{
    HLString lineEnd = lineEnd_.IsEmpty() ? HLString("\r\n") : lineEnd_;
    HLString out;
    // The bracket form wraps the top level in braces of its own, so its entries start at depth 1.
    // FromText steps over that first "{", and the matching "}" ends the top ParseLevel.
    if (gBracketForm.load(std::memory_order_relaxed)) {
        out += "{";
        out += lineEnd;
        WriteLevel(out, 1, lineEnd);
        out += "}";
        out += lineEnd;
    } else {
        WriteLevel(out, 0, lineEnd);
    }
    return out;
}

void HLDataBase::WriteLevel(HLString& out, int32_t depth, const HLString& lineEnd) const
{
    bool bracketForm = gBracketForm.load(std::memory_order_relaxed);
    // The braces stand at the depth of the entry they belong to and the contents one deeper: at
    // depth 1, one tab before each brace and two before the inner entries.
    auto writeBlock = [&](const HLDataBase& block) {
        AppendTabs(out, depth);
        out += "{";
        out += lineEnd;
        block.WriteLevel(out, depth + 1, lineEnd);
        AppendTabs(out, depth);
        out += "}";
        out += lineEnd;
    };
    // The reader has no special syntax for this block. It arrives as an ordinary entry named
    // "_DBInfo", which ParseLevel moves out of the entries, so that key is reserved on every
    // level.
    if (const HLDataBase* info = info_.GetPtr()) {
        AppendTabs(out, depth);
        out += bracketForm ? "<\"_DBInfo\" = \"\">" : "_DBInfo =";
        out += lineEnd;
        writeBlock(*info);
    }
    const HLDBData* e = entries_.GetConstData();
    for (int32_t i = 0, n = GetCount(); i < n; ++i) {
        AppendTabs(out, depth);
        if (bracketForm)
            out += "<";
        out += e[i].ToText(bracketForm);
        if (bracketForm)
            out += ">";
        out += lineEnd;
        // The block must directly follow its entry line, because the reader attaches a block to
        // the last entry read. An empty sub-database still writes its braces and so reads back as
        // empty, not as none.
        if (const HLDataBase* sub = e[i].GetSubDataBase())
            writeBlock(*sub);
    }
}

// ---- reading ---------------------------------------------------------------------------------

void HLDataBase::SkipLine(const HLString& text, int32_t& position)
{
    const char* s = text.GetCString();
    int32_t n = text.GetLength();
    int32_t p = position;
    while (p < n && s[p] != '\r' && s[p] != '\n')
        ++p;
    if (p < n) {
        // Two different line end characters in a row count as one line end, two equal ones as two:
        // "\r\n" is passed whole, while of "\n\n" only the first is passed.
        char c = s[p++];
        if (p < n && (s[p] == '\r' || s[p] == '\n') && s[p] != c)
            ++p;
    }
    position = p;
}

// The next character that is neither blank nor inside a comment, 0 at the end of the text.
char HLDataBase::NextSignificantChar(const HLString& text, int32_t& position)
{
    const char* s = text.GetCString();
    int32_t n = text.GetLength();
    while (position < n) {
        char c = s[position];
        if (HLDataBaseTextIsBlank(c)) {
            ++position;
            continue;
        }
        // The character is consumed, so the position ends up behind it. A caller that needs it as
        // part of a token has to step back by one.
        if (c != '#')
            return s[position++];
        if (position + 1 >= n) {
            position = n;
            return 0;
        }
        if (s[position + 1] != '{') {
            SkipLine(text, position);
            continue;
        }
        // A block comment ends at a line starting with "#}"; reading resumes right behind it.
        SkipLine(text, position);
        // Each pass starts at the beginning of a line, so an indented "#}" does not close the
        // comment. An unclosed comment runs to the end of the text.
        for (;;) {
            if (position >= n)
                return 0;
            if (s[position] == '#' && position + 1 < n && s[position + 1] == '}') {
                position += 2;
                break;
            }
            SkipLine(text, position);
        }
    }
    return 0;
}

void HLDataBase::ParseLevel(const HLString& text, int32_t& position, int32_t depth)
{
    for (;;) {
        // The end of the text closes a level just as "}" does, so missing closing braces at the
        // end are accepted.
        char c = NextSignificantChar(text, position);
        if (c == 0 || c == '}')
            break;
        if (c == '{') {
            // A block needs an entry before it on the same level to attach to.
            if (GetCount() < 1)
                HLRaise(IndexError, nullptr, kHLDataBaseTextSource, 1052);
            // The top level has depth 0, so depth 255 is the deepest one allowed and a "{" found
            // there raises.
            if (depth + 1 >= kMaxNesting)
                HLRaise(FormatErr, "Blocks nested too deeply", kHLDataBaseTextSource, 1056);
            // The block is attached only once it has been read whole.
            HLObjectPtr<HLDataBase> block(new HLDataBase, true);
            block->ParseLevel(text, position, depth + 1);
            // The local pointer keeps and later releases its own reference, so the entry must add
            // one instead of adopting.
            entries_.Last().SetSubDataBase(block.GetPtr(), false);
            continue;
        }
        HLDBData entry;
        if (c == '<') {
            entry.Parse(text, position);
            entries_.Add(entry);
            if (NextSignificantChar(text, position) != '>')
                HLRaise(FormatErr, nullptr, kHLDataBaseTextSource, 1078);
            continue;
        }
        // The first character of the key was consumed by the look-ahead: for "Gamma" the position
        // is on the first "a", and Parse needs the "G" too.
        --position;
        entry.Parse(text, position);
        entries_.Add(entry);
    }
    int32_t infoIndex = IndexOf("_DBInfo");
    if (infoIndex >= 0) {
        // The info pointer takes its reference before the entry is removed, as the entry may hold
        // the only other one.
        info_.Set(entries_.GetAt(infoIndex).GetSubDataBase(), false);
        entries_.RemoveAt(infoIndex);
    }
}

void HLDataBase::FromText(const HLString& text)
{
    // The old entries go first, so when the text raises part-way the top level holds what was read
    // up to then, not its former entries.
    entries_.RemoveAll();
    lineEnd_ = text.GetLineEnd();
    const char* s = text.GetCString();
    int32_t n = text.GetLength();
    // A leading UTF-8 byte order mark is skipped, otherwise it would become part of the first key.
    int32_t start = (n >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) ? 3 : 0;
    int32_t position = start;
    // Without an opening brace the look-ahead has eaten the start of the first entry, so reading
    // begins again at the start.
    if (NextSignificantChar(text, position) != '{')
        position = start;
    ParseLevel(text, position, 0);
}
