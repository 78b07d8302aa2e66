#include "HLSystem/Platform/HLPlatformRegistry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HLSystem/Platform/HLPlatformSystem.h"

namespace HLPlatform {

struct RegistryEntry
{
    std::string key;
    std::string value;
    std::vector<RegistryEntry> children;
};

namespace HLPlatformRegistryLocal {

// A minimal reader of the engine's key/value text, enough for the registry stand-in: entries "key = value", quoted keys and values, sub-blocks in braces after their
// entry, the bracket form, "#" line and "#{" ... "#}" block comments and a byte-order mark.
class RegistryText
{
public:
    explicit RegistryText(const std::string& text) : t_(text)
    {
        if (t_.compare(0, 3, "\xEF\xBB\xBF") == 0)
            p_ = 3;
        size_t start = p_;
        if (NextSignificant() != '{')
            p_ = start;
        ok_ = ParseLevel(root_);
    }

    bool IsValid() const { return ok_; }
    std::vector<RegistryEntry>& Root() { return root_; }

private:
    static constexpr int kEnd = -1;

    bool AtEnd() const { return p_ >= t_.size(); }

    void SkipLine()
    {
        while (!AtEnd() && t_[p_] != '\n' && t_[p_] != '\r')
            ++p_;
        if (AtEnd())
            return;
        char first = t_[p_++];
        if (!AtEnd() && (t_[p_] == '\n' || t_[p_] == '\r') && t_[p_] != first)
            ++p_;
    }

    int NextSignificant()
    {
        for (;;) {
            if (AtEnd())
                return kEnd;
            char c = t_[p_++];
            if (c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ')
                continue;
            if (c != '#')
                return static_cast<unsigned char>(c);
            if (AtEnd())
                return kEnd;
            if (t_[p_] != '{') {
                SkipLine();
                continue;
            }
            SkipLine();
            for (;;) {
                if (AtEnd())
                    return kEnd;
                if (t_[p_] == '#' && p_ + 1 < t_.size() && t_[p_ + 1] == '}') {
                    p_ += 2;
                    break;
                }
                SkipLine();
            }
        }
    }

    static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::string Token(bool quoted)
    {
        while (!AtEnd() && (IsSeparator(t_[p_]) || t_[p_] == '\0'))
            ++p_;
        std::string token;
        if (AtEnd() || t_[p_] == '\0')
            return token;
        if (quoted && t_[p_] == '"') {
            token += t_[p_++];
            bool escaped = false;
            while (!AtEnd() && t_[p_] != '\0') {
                char c = t_[p_++];
                token += c;
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    break;
            }
            return token;
        }
        while (!AtEnd()) {
            char c = t_[p_++];
            if (IsSeparator(c))
                break;
            token += c;
        }
        return token;
    }

    static std::string Unquote(const std::string& token)
    {
        if (token.size() < 2 || token.front() != '"' || token.back() != '"')
            return token;
        std::string inner;
        for (size_t i = 1; i + 1 < token.size(); ++i) {
            if (token[i] == '\\' && i + 2 < token.size() && (token[i + 1] == '"' || token[i + 1] == '\\'))
                ++i;
            inner += token[i];
        }
        return inner;
    }

    bool ParseEntry(RegistryEntry& entry)
    {
        entry.key = Unquote(Token(true));
        if (Token(false) != "=")
            return false;
        if (AtEnd())
            return true;
        --p_;  // back onto the separator that ended "="
        while (!AtEnd() && (t_[p_] == ' ' || t_[p_] == '\t'))
            ++p_;
        if (AtEnd() || t_[p_] == '\n' || t_[p_] == '\r')
            return true;
        if (t_[p_] == '"') {
            entry.value = Unquote(Token(true));
            return true;
        }
        size_t start = p_;
        while (!AtEnd() && t_[p_] != '\n' && t_[p_] != '\r')
            ++p_;
        entry.value.assign(t_, start, p_ - start);
        if (!AtEnd())
            ++p_;
        return true;
    }

    bool ParseLevel(std::vector<RegistryEntry>& level)
    {
        for (;;) {
            int c = NextSignificant();
            if (c == kEnd || c == '}')
                return true;
            if (c == '{') {
                if (level.empty())
                    return false;
                std::vector<RegistryEntry> children;
                if (!ParseLevel(children))
                    return false;
                level.back().children = std::move(children);
                continue;
            }
            RegistryEntry entry;
            if (c != '<')
                --p_;
            if (!ParseEntry(entry))
                return false;
            if (c == '<' && NextSignificant() != '>')
                return false;
            level.push_back(std::move(entry));
        }
    }

    const std::string& t_;
    size_t p_ = 0;
    bool ok_ = false;
    std::vector<RegistryEntry> root_;
};

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Keys are the entries that carry a block; any entry of the level is a value.
const RegistryEntry* FindEntry(const std::vector<RegistryEntry>& level, const std::string& name, bool key)
{
    for (const RegistryEntry& entry : level)
        if (EqualsNoCase(entry.key, name) && (!key || !entry.children.empty()))
            return &entry;
    return nullptr;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool ParseBinary(const std::string& digits, std::vector<uint8_t>& bytes)
{
    if (digits.size() % 2 != 0)
        return false;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        int high = HexDigit(digits[i]);
        int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

bool ParseDWord(const std::string& digits, uint32_t& value)
{
    if (digits.empty())
        return false;
    uint64_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number > UINT32_MAX)
            return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

void TypeValue(const std::string& text, RegistryValue& value)
{
    value = RegistryValue();
    value.text = text;
    if (text.compare(0, 4, "hex:") == 0 && ParseBinary(text.substr(4), value.bytes)) {
        value.type = RegistryValueType::Binary;
    } else if (text.compare(0, 6, "dword:") == 0 && ParseDWord(text.substr(6), value.dword)) {
        value.type = RegistryValueType::DWord;
    } else {
        value.bytes.clear();
        value.type = RegistryValueType::String;
    }
}

}  // namespace HLPlatformRegistryLocal

RegistryKey::RegistryKey() = default;
RegistryKey::~RegistryKey() = default;

bool RegistryKey::Open(const std::string& path)
{
    using namespace HLPlatformRegistryLocal;
    root_.reset();
    level_ = nullptr;
    subKeys_.clear();
    std::string text;
    if (!ReadRegistryFile(text))
        return false;
    RegistryText registry(text);
    if (!registry.IsValid())
        return false;
    auto root = std::make_shared<std::vector<RegistryEntry>>(std::move(registry.Root()));
    const std::vector<RegistryEntry>* level = root.get();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            const RegistryEntry* key = FindEntry(*level, path.substr(start, end - start), true);
            if (!key)
                return false;
            level = &key->children;
        }
        start = end + 1;
    }
    root_ = std::move(root);
    level_ = level;
    for (const RegistryEntry& entry : *level_)
        if (!entry.children.empty())
            subKeys_.push_back(&entry);
    return true;
}

int32_t RegistryKey::GetSubKeyCount() const
{
    return static_cast<int32_t>(subKeys_.size());
}

bool RegistryKey::GetSubKeyName(int32_t index, std::string& name) const
{
    if (index < 0 || static_cast<size_t>(index) >= subKeys_.size())
        return false;
    name = subKeys_[static_cast<size_t>(index)]->key;
    return true;
}

bool RegistryKey::QueryValue(const std::string& name, RegistryValue& value) const
{
    if (!level_)
        return false;
    const RegistryEntry* entry = HLPlatformRegistryLocal::FindEntry(*level_, name, false);
    if (!entry)
        return false;
    HLPlatformRegistryLocal::TypeValue(entry->value, value);
    return true;
}

}  // namespace HLPlatform
