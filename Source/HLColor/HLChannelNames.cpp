/*
 * Compares ink names leniently and keeps an ordered list of them with an optional colour type.
 * Searches, list equality and the set operations rest on HLEqualChannelNames without its wildcard
 * step, so they agree on what counts as the same ink. A colorType_ of 0 means that no type is
 * stated, and GetColorType then derives one from the names. Editing methods such as SetName,
 * Append and Remove therefore reset it to 0.
 */
#include "HLColor/HLChannelNames.h"

#include "HLCore/HLError.h"

namespace HLChannelNamesLocal {

// Counts back from the end, so leading and inner blanks still count: "Cyan" followed by a blank
// and a line end gives 4, and a text of blanks alone gives 0.
int32_t ReducedLength(const HLString& s)
{
    int32_t n = s.GetLength();
    while (n > 0) {
        char c = s[n - 1];
        if (c != 0 && c != '\t' && c != '\n' && c != '\r' && c != ' ')
            break;
        --n;
    }
    return n;
}

// Maps the ASCII letters only and does not consult the locale; other bytes have to match exactly.
char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Both the pattern and the name pass through here, so case and underscores do not matter to the
// matcher. Trailing blanks are not trimmed, unlike in the plain comparison.
HLString PatternForm(const HLString& s)
{
    return s.ReplaceChar('_', ' ').ToLower();
}

const char* const kCMYKNames[] = {"Cyan", "Magenta", "Yellow", "Black"};
const char* const kRGBNames[] = {"RGB_R", "RGB_G", "RGB_B"};

}  // namespace HLChannelNamesLocal

bool HLEqualChannelNames(const HLString& a, const HLString& b, bool wildcard)
{
    using namespace HLChannelNamesLocal;
    int32_t na = ReducedLength(a);
    int32_t nb = ReducedLength(b);
    // The reduced lengths must agree before characters are compared, which also keeps the index
    // valid in both texts. "Light_Cyan" and "light cyan " both reduce to 10 characters and are
    // equal.
    if (na == nb) {
        bool same = true;
        for (int32_t i = 0; i < na && same; ++i) {
            char x = a[i], y = b[i];
            same = x == y || Fold(x) == Fold(y) || (x == ' ' && y == '_') || (x == '_' && y == ' ');
        }
        if (same)
            return true;
    }
    if (!wildcard)
        return false;
    // Only b acts as the pattern, so with wildcard the order of the arguments matters.
    return HLStrMatch(PatternForm(b).GetCString(), PatternForm(a).GetCString());
}

bool HLSameChannelName(const HLString& a, const HLString& b)
{
    return HLEqualChannelNames(a, b, false);
}

// The spelling must be exact here, unlike in the CMYK test: "rgb_r" is refused while "cyan" counts
// as a CMYK name.
bool HLIsRGBChannelName(const HLString& name)
{
    for (const char* n : HLChannelNamesLocal::kRGBNames)
        if (name == n)
            return true;
    return false;
}

bool HLIsCMYKChannelName(const HLString& name)
{
    for (const char* n : HLChannelNamesLocal::kCMYKNames)
        if (HLEqualChannelNames(name, n, false))
            return true;
    return false;
}

HLChannelNames::HLChannelNames(const HLString& n1)
{
    names_.Add(n1);
}

// Each longer constructor delegates to the one with a name less and adds its last name, which
// keeps the argument order. The colour type stays 0.
HLChannelNames::HLChannelNames(const HLString& n1, const HLString& n2) : HLChannelNames(n1)
{
    names_.Add(n2);
}

HLChannelNames::HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3) : HLChannelNames(n1, n2)
{
    names_.Add(n3);
}

HLChannelNames::HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4)
    : HLChannelNames(n1, n2, n3)
{
    names_.Add(n4);
}

HLChannelNames::HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4,
                               const HLString& n5)
    : HLChannelNames(n1, n2, n3, n4)
{
    names_.Add(n5);
}

HLChannelNames::HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4,
                               const HLString& n5, const HLString& n6)
    : HLChannelNames(n1, n2, n3, n4, n5)
{
    names_.Add(n6);
}

HLChannelNames::HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4,
                               const HLString& n5, const HLString& n6, const HLString& n7)
    : HLChannelNames(n1, n2, n3, n4, n5, n6)
{
    names_.Add(n7);
}

HLChannelNames::HLChannelNames(const HLString& n1, const HLString& n2, const HLString& n3, const HLString& n4,
                               const HLString& n5, const HLString& n6, const HLString& n7, const HLString& n8)
    : HLChannelNames(n1, n2, n3, n4, n5, n6, n7)
{
    names_.Add(n8);
}

HLString HLChannelNames::GetName(int32_t index) const
{
    return names_.GetAt(index);
}

void HLChannelNames::SetName(int32_t index, const HLString& name)
{
    names_.SetAt(index, name);
    colorType_ = 0;
}

// Shrinks from the end and grows with empty names: going from 3 to 5 keeps the first three and
// adds two empty ones. Zero or a negative count empties the list.
void HLChannelNames::SetCount(int32_t n)
{
    if (n <= 0)
        names_.RemoveAll();
    while (names_.GetCount() > n && names_.GetCount() > 0)
        names_.RemoveAt(names_.GetCount() - 1);
    while (names_.GetCount() < n)
        names_.Add(HLString());
    colorType_ = 0;
}

void HLChannelNames::Append(const HLString& name)
{
    names_.Add(name);
    colorType_ = 0;
}

void HLChannelNames::Insert(int32_t index, const HLString& name)
{
    names_.InsertAt(index, name);
    colorType_ = 0;
}

void HLChannelNames::Remove(int32_t index)
{
    // -1 is what Find returns for a missing name, so its result can be passed on directly; the
    // list and its colour type then stay as they are.
    if (index == -1)
        return;
    names_.RemoveAt(index);
    colorType_ = 0;
}

int32_t HLChannelNames::Find(const HLString& name, bool fromEnd) const
{
    int32_t n = names_.GetCount();
    for (int32_t k = 0; k < n; ++k) {
        // The direction decides which of several equal names is found, but the index returned
        // still counts from the front: of 5 names the backward search tries 4 first.
        int32_t i = fromEnd ? n - 1 - k : k;
        if (HLEqualChannelNames(names_.GetAt(i), name, false))
            return i;
    }
    return -1;
}

// Tests names and not occurrences, apart from the count check: a list of Cyan and Magenta contains
// a list of Cyan twice, but a list of Cyan alone does not.
bool HLChannelNames::ContainsAll(const HLChannelNames& other) const
{
    if (GetCount() < other.GetCount())
        return false;
    for (int32_t i = 0; i < other.GetCount(); ++i)
        if (!Contains(other.names_.GetAt(i)))
            return false;
    return true;
}

bool HLChannelNames::operator==(const HLChannelNames& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    // Types are compared only if both lists state one. GetColorType relies on this when it
    // compares an untyped list with the typed reference lists.
    if (colorType_ != 0 && other.colorType_ != 0 && colorType_ != other.colorType_)
        return false;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!HLEqualChannelNames(names_.GetAt(i), other.names_.GetAt(i), false))
            return false;
    return true;
}

// The first four names must be the process inks in this order. Without fourAllowed at least one
// more ink has to follow them, so a plain four-ink list gives false.
bool HLChannelNames::IsCMYKBased(bool fourAllowed) const
{
    if (GetCount() <= (fourAllowed ? 3 : 4))
        return false;
    for (int32_t i = 0; i < 4; ++i)
        if (!HLEqualChannelNames(names_.GetAt(i), HLChannelNamesLocal::kCMYKNames[i], false))
            return false;
    return true;
}

bool HLChannelNames::IsRGBBased(bool threeAllowed) const
{
    if (GetCount() <= (threeAllowed ? 2 : 3))
        return false;
    for (int32_t i = 0; i < 3; ++i)
        if (names_.GetAt(i) != HLChannelNamesLocal::kRGBNames[i])
            return false;
    return true;
}

void HLChannelNames::SetCMYK()
{
    names_.RemoveAll();
    for (const char* n : HLChannelNamesLocal::kCMYKNames)
        names_.Add(n);
    colorType_ = HLColorTypes::kCMYK;
}

void HLChannelNames::AddNames(const HLChannelNames& other, bool flagA, bool flagB)
{
    // Walking this array and not other.names_ matters when other is this very list, since Append
    // would lengthen the list being walked. Without a flag, a name repeated in other is added
    // once, because Contains sees the names already appended.
    HLArray<HLString> add = other.names_;
    for (int32_t i = 0; i < add.GetCount(); ++i)
        if (flagA || flagB || !Contains(add.GetAt(i)))
            Append(add.GetAt(i));
}

void HLChannelNames::RemoveNames(const HLChannelNames& other)
{
    HLArray<HLString> remove = other.names_;
    for (int32_t i = 0; i < remove.GetCount(); ++i) {
        // One entry goes for each name in other: taking Cyan from Cyan, Black, Cyan leaves Black,
        // Cyan.
        int32_t at = Find(remove.GetAt(i), false);
        if (at >= 0)
            Remove(at);
    }
}

void HLChannelNames::KeepNames(const HLChannelNames& other)
{
    // Runs backwards so that a removal does not shift the entries still to be tested.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (!other.Contains(names_.GetAt(i)))
            Remove(i);
}

// Order, spelling and repeats come from other, not from this list, and the result states no colour
// type.
HLChannelNames HLChannelNames::Intersect(const HLChannelNames& other) const
{
    HLChannelNames out;
    for (int32_t i = 0; i < other.GetCount(); ++i)
        if (Contains(other.names_.GetAt(i)))
            out.Append(other.names_.GetAt(i));
    return out;
}

void HLChannelNames::SetNames(const HLArray<HLString>& names)
{
    names_ = names;
    colorType_ = 0;
}

void HLChannelNames::Save(HLDataBase& db) const
{
    // Clearing first prevents names left over from a longer list from being read back, but it also
    // drops whatever else the database held.
    db.Clear();
    HLString key;
    for (int32_t i = 0; i < GetCount(); ++i)
        db.SetString(key.Format("Ink%d", static_cast<int>(i)), names_.GetAt(i));
}

void HLChannelNames::ReadInkNames(const HLDataBase& db)
{
    names_.RemoveAll();
    HLString key;
    // Reading ends at the first missing key, so the numbering must have no gap: Ink0, Ink1 and
    // Ink3 give two names.
    for (int32_t i = 0;; ++i) {
        key.Format("Ink%d", static_cast<int>(i));
        if (!db.Contains(key))
            break;
        names_.Add(db.GetString(key, HLString()));
    }
}

HLColorType HLChannelNames::GetColorType() const
{
    // A stated type wins over the names. Past this point the own type is 0, so the two comparisons
    // below are decided by names and order alone, and any other list that is not empty gets a type
    // by its channel count.
    if (colorType_ != 0)
        return colorType_;
    if (*this == HLGetCMYKChannelNames())
        return HLColorTypes::kCMYK;
    if (*this == HLGetRGBChannelNames())
        return HLColorTypes::kRGB;
    if (GetCount() == 0)
        return 0;
    return HLNColorTypeForChannels(GetCount());
}

HLChannelNames HLGetCMYKChannelNames()
{
    HLChannelNames names;
    names.SetCMYK();
    return names;
}

HLChannelNames HLGetRGBChannelNames()
{
    HLChannelNames names("RGB_R", "RGB_G", "RGB_B");
    // Has to follow the construction, because the constructors leave the type at 0.
    names.SetColorType(HLColorTypes::kRGB);
    return names;
}
