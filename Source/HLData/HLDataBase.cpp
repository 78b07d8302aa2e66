/*
 * Keeps an ordered tree of key/value entries in which an entry may also hold a counted
 * sub-database, with an optional info block beside the entries. Slash-separated paths are resolved
 * by one walker, FindOrCreate, which yields the level and the position of the entry; the typed
 * getters and setters are thin layers over it that convert to and from text. Copying, merging,
 * comparing and subtracting go down the tree recursively. Sorting is done in place by small sorter
 * objects that compare and swap entries of the database they were given.
 */
#include "HLData/HLDataBase.h"

#include <cstring>
#include <utility>

#include "HLCore/HLError.h"

namespace {

constexpr const char* kHLDataBaseSource = HLDataBase::kSource;

// The segment points into a longer path and has no terminator of its own. Comparing lengths first
// also keeps memcmp inside the key. The match is by bytes, so case counts.
bool KeyEquals(const HLString& key, const char* segment, int32_t n)
{
    return key.GetLength() == n && std::memcmp(key.GetCString(), segment, static_cast<size_t>(n)) == 0;
}

// A linear search in which the first match wins: of several entries with the same key, the later
// ones can be reached by position but not by path.
int32_t FindSegment(const HLArray<HLDBData>& entries, const char* segment, int32_t n)
{
    const HLDBData* e = entries.GetConstData();
    for (int32_t i = 0, count = entries.GetCount(); i < count; ++i)
        if (KeyEquals(e[i].GetKey(), segment, n))
            return i;
    return -1;
}

// The end of the path segment that starts at start: the separating "/" or the path's end.
// "\/" and "\\" are escape pairs that do not split; they stay in the segment as written.
int32_t SegmentEnd(const char* s, int32_t n, int32_t start)
{
    int32_t scan = start;
    for (;;) {
        const void* slashAt = std::memchr(s + scan, '/', static_cast<size_t>(n - scan));
        if (!slashAt)
            return n;
        int32_t slash = static_cast<int32_t>(static_cast<const char*>(slashAt) - s);
        const void* backslashAt = std::memchr(s + scan, '\\', static_cast<size_t>(slash - scan));
        if (!backslashAt)
            return slash;
        int32_t backslash = static_cast<int32_t>(static_cast<const char*>(backslashAt) - s);
        if (backslash == n - 1 || (s[backslash + 1] != '/' && s[backslash + 1] != '\\'))
            return slash;
        // Goes on behind the escape pair. In a\/b/c the slash at 2 belongs to the pair at 1, so
        // scanning resumes at 3 and the segment ends at 4. In a\\/b the pair is the two
        // backslashes, and the slash at 3 still separates.
        scan = backslash + 2;
    }
}

// The callers adopt the result, so the reference the new object starts with becomes the holder's
// and must not be released by hand.
HLDataBase* NewDataBase()
{
    return new HLDataBase;
}

}  // namespace

// ---- entries ---------------------------------------------------------------------------------

HLDBData::HLDBData() = default;

HLDBData::HLDBData(const HLString& key, const HLString& value) : key_(key), value_(value)
{
}

HLDBData::HLDBData(const HLString& key, const HLString& value, HLDataBase* db, bool adopt)
    : sub_(db, adopt), key_(key), value_(value)
{
}

// Copying an entry shares its sub-database instead of duplicating it: both entries then refer to
// one object, and a change made through one shows in the other. Independent trees come from
// AppendDeepCopies.
HLDBData::HLDBData(const HLDBData& other) = default;
HLDBData::HLDBData(HLDBData&& other) noexcept = default;
HLDBData& HLDBData::operator=(const HLDBData& other) = default;
HLDBData& HLDBData::operator=(HLDBData&& other) = default;
HLDBData::~HLDBData() = default;

void HLDBData::SetSubDataBase(HLDataBase* db, bool adopt)
{
    sub_.Set(db, adopt);
}

// ---- construction ----------------------------------------------------------------------------

HLDataBase::HLDataBase() = default;

// Copies the entries with their sub-databases but leaves out the info blocks at every level,
// unlike assignment, which takes them along.
HLDataBase::HLDataBase(const HLDataBase& other) : HLObject()
{
    AppendDeepCopies(other, false, entries_);
}

HLDataBase& HLDataBase::operator=(const HLDataBase& other)
{
    if (this == &other)
        return *this;
    // Build the copy before dropping anything: the other may live inside this tree.
    HLArray<HLDBData> copy;
    AppendDeepCopies(other, true, copy);
    // AppendDeepCopies covers the info blocks of sub-databases only, so the top one is copied
    // here. This too must come before the entries are replaced, as that may destroy other.
    HLObjectPtr<HLDataBase> info;
    if (other.info_.IsValid()) {
        HLDataBase* block = NewDataBase();
        info.Set(block, true);
        block->AppendDeepCopies(*other.info_.GetPtr(), true, block->entries_);
    }
    entries_ = std::move(copy);
    // Without an info block in the other database, the one held here stays.
    if (info.IsValid())
        info_ = std::move(info);
    return *this;
}

HLDataBase::~HLDataBase() = default;

// One entry for each of the other's entries, keys and duplicates exactly as they stand.
void HLDataBase::AppendDeepCopies(const HLDataBase& other, bool withInfo, HLArray<HLDBData>& out)
{
    int32_t n = other.GetCount();
    int32_t previousIncrement = out.GetGrowthIncrement();
    // Sized for the whole copy during the loop; the previous increment is put back at the end so
    // that later growth of the array is unaffected.
    out.SetGrowthIncrement(n);
    const HLDBData* e = other.entries_.GetConstData();
    for (int32_t i = 0; i < n; ++i) {
        HLObjectPtr<HLDataBase> sub;
        if (const HLDataBase* source = e[i].GetSubDataBase()) {
            HLDataBase* copy = NewDataBase();
            // The holder owns the copy before the recursion starts, so a failure further down
            // frees it.
            sub.Set(copy, true);
            copy->AppendDeepCopies(*source, withInfo, copy->entries_);
            if (withInfo && source->info_.IsValid()) {
                HLDataBase* info = NewDataBase();
                copy->info_.Set(info, true);
                info->AppendDeepCopies(*source->info_.GetPtr(), true, info->entries_);
            }
        }
        // The entry takes a reference of its own and the local holder drops its one at the end of
        // the pass, which leaves the entry as the sole owner.
        out.Add(HLDBData(e[i].GetKey(), e[i].GetValue(), sub.GetPtr(), false));
    }
    out.SetGrowthIncrement(previousIncrement);
}

// ---- entries by position ---------------------------------------------------------------------

HLString HLDataBase::GetKeyAt(int32_t index) const
{
    return entries_.GetAt(index).GetKey();
}

HLString HLDataBase::GetValueAt(int32_t index) const
{
    return entries_.GetAt(index).GetValue();
}

// The pointer is lent without a new reference. A caller that keeps it beyond the life of the entry
// must take its own.
HLDataBase* HLDataBase::GetSubDataBaseAt(int32_t index) const
{
    return entries_.GetAt(index).GetSubDataBase();
}

void HLDataBase::SetKeyAt(int32_t index, const HLString& key)
{
    entries_.ElementAt(index).SetKey(key);
}

void HLDataBase::SetValueAt(int32_t index, const HLString& value)
{
    entries_.ElementAt(index).SetValue(value);
}

void HLDataBase::SetSubDataBaseAt(int32_t index, HLDataBase* db, bool adopt)
{
    entries_.ElementAt(index).SetSubDataBase(db, adopt);
}

// An index equal to the count appends. The key is stored as given, without a search for an entry
// that already has it.
void HLDataBase::InsertAt(int32_t index, const HLString& key, const HLString& value, HLDataBase* db,
                          bool adopt)
{
    // Checked before the entry exists: an adopted database must survive a refused insertion.
    if (index < 0 || index > entries_.GetCount())
        HLRaise(IndexError, nullptr, HLArray<HLDBData>::kSource, 440);
    entries_.InsertAt(index, HLDBData(key, value, db, adopt));
}

void HLDataBase::RemoveAt(int32_t index)
{
    entries_.RemoveAt(index);
}

// Drops the entries only; the info block stays.
void HLDataBase::Clear()
{
    entries_.RemoveAll();
}

// Takes the key whole and looks at this level only: "a/b" is searched as one key here, while
// Contains("a/b") looks for b inside the sub-database of a.
int32_t HLDataBase::IndexOf(const HLString& key) const
{
    return FindSegment(entries_, key.GetCString(), key.GetLength());
}

int32_t HLDataBase::IndexOfValue(const HLString& value) const
{
    const HLDBData* e = entries_.GetConstData();
    for (int32_t i = 0, n = GetCount(); i < n; ++i)
        if (e[i].GetValue() == value)
            return i;
    return -1;
}

// The path is resolved inside each entry's sub-database, and entries without one are passed over.
// The result is a position at this level.
int32_t HLDataBase::IndexOfSubValue(const HLString& keyPath, const HLString& value) const
{
    const HLDBData* e = entries_.GetConstData();
    for (int32_t i = 0, n = GetCount(); i < n; ++i) {
        const HLDataBase* sub = e[i].GetSubDataBase();
        if (sub && sub->GetString(keyPath) == value)
            return i;
    }
    return -1;
}

// Removes the first entry with this key. A later duplicate then becomes the one that lookups find;
// an absent key changes nothing.
void HLDataBase::Remove(const HLString& key)
{
    int32_t i = IndexOf(key);
    if (i >= 0)
        entries_.RemoveAt(i);
}

void HLDataBase::SwapEntries(int32_t i, int32_t j)
{
    if (i == j)
        return;
    HLDBData& a = entries_.ElementAt(i);
    HLDBData& b = entries_.ElementAt(j);
    // Key, value and sub-database change places together by moves, so no tree is copied.
    std::swap(a, b);
}

// ---- key paths -------------------------------------------------------------------------------

HLDataBase* HLDataBase::FindOrCreate(const HLString& path, int32_t& index, bool create)
{
    // Returns the level that holds the last segment's entry and sets index to its position there.
    // When something is missing and create is false, the result is null and index stays -1. For
    // "/a/b" the leading slash is skipped, a is entered, and the result is the sub-database of a
    // with the position of b.
    const char* s = path.GetCString();
    int32_t n = path.GetLength();
    int32_t start = (n > 0 && s[0] == '/') ? 1 : 0;
    HLDataBase* level = this;
    index = -1;
    for (;;) {
        int32_t end = SegmentEnd(s, n, start);
        int32_t length = end - start;
        // In "a/b/" n is 4 and the second segment ends at 3, so b is already the last one and the
        // trailing slash adds nothing. An empty path and "/" both give a segment of length 0,
        // which names an entry with an empty key.
        bool last = end >= n - 1;  // no separator, or a trailing one
        int32_t i = FindSegment(level->entries_, s + start, length);
        if (last) {
            if (i < 0) {
                if (!create)
                    return nullptr;
                level->entries_.Add(HLDBData(HLString(s + start, length), HLString()));
                i = level->GetCount() - 1;
            }
            index = i;
            return level;
        }
        if (i < 0) {
            if (!create)
                return nullptr;
            // A missing step on the way gets an empty value and a fresh sub-database, so the next
            // segment has a level to be looked up in.
            level->entries_.Add(HLDBData(HLString(s + start, length), HLString(), NewDataBase(), true));
            i = level->GetCount() - 1;
        }
        HLDataBase* sub = level->entries_.GetAt(i).GetSubDataBase();
        if (!sub) {
            if (!create)
                return nullptr;
            // An entry that held only a value keeps it and gains a sub-database, since an entry
            // can carry both.
            sub = NewDataBase();
            level->entries_.ElementAt(i).SetSubDataBase(sub, true);
        }
        level = sub;
        start = end + 1;
    }
}

HLDataBase* HLDataBase::Find(const HLString& path, int32_t& index) const
{
    // With create false the walk alters nothing, which is what makes dropping const acceptable
    // here. Passing true would let const readers add entries.
    return const_cast<HLDataBase*>(this)->FindOrCreate(path, index, false);
}

bool HLDataBase::Contains(const HLString& path) const
{
    int32_t index;
    return Find(path, index) != nullptr;
}

// ---- typed access ----------------------------------------------------------------------------

HLString HLDataBase::GetString(const HLString& path, const HLString& def) const
{
    // The default stands in only for a missing path. An entry that exists with an empty value
    // returns the empty text.
    int32_t index;
    const HLDataBase* level = Find(path, index);
    return level ? level->entries_.GetAt(index).GetValue() : def;
}

int32_t HLDataBase::GetInt(const HLString& path, int32_t def) const
{
    int32_t index;
    const HLDataBase* level = Find(path, index);
    // As with GetString, the default covers a missing path and not a text that fails to read as a
    // number.
    return level ? level->entries_.GetAt(index).GetValue().ToLong() : def;
}

int32_t HLDataBase::GetLong(const HLString& path, int32_t def) const
{
    return GetInt(path, def);
}

double HLDataBase::GetDouble(const HLString& path, double def) const
{
    int32_t index;
    const HLDataBase* level = Find(path, index);
    return level ? level->entries_.GetAt(index).GetValue().ToDouble() : def;
}

bool HLDataBase::GetBool(const HLString& path, bool def) const
{
    int32_t index;
    const HLDataBase* level = Find(path, index);
    if (!level)
        return def;
    const HLString& value = level->entries_.GetAt(index).GetValue();
    // Any other stored text, such as "yes", "2" or an empty value, reads as false and not as the
    // default.
    return value.CompareNoCase("true") == 0 || value == "1";
}

void HLDataBase::SetString(const HLString& path, const HLString& value)
{
    // The value may be an entry's own string, which creating the path can move.
    HLString copy(value);
    int32_t index;
    HLDataBase* level = FindOrCreate(path, index, true);
    level->entries_.ElementAt(index).SetValue(copy);
}

void HLDataBase::SetInt(const HLString& path, int32_t value)
{
    HLString text;
    SetString(path, text.Format("%d", value));
}

void HLDataBase::SetLong(const HLString& path, int32_t value)
{
    SetInt(path, value);
}

void HLDataBase::SetDouble(const HLString& path, double value, const char* format)
{
    int32_t index;
    HLDataBase* level = Find(path, index);
    // An equal stored number keeps its own spelling (1.50 stays when 1.5 is set).
    if (level && level->entries_.GetAt(index).GetValue().ToDouble() == value)
        return;
    // A given format must suit exactly one double. Without one, 2.5 is formatted as "2.500000" and
    // trimmed to "2.5"; decimals beyond the sixth are rounded away.
    HLString text;
    if (format)
        text.Format(format, value);
    else
        text = text.Format("%f", value).TrimZeros();
    SetString(path, text);
}

void HLDataBase::SetBool(const HLString& path, bool value)
{
    SetString(path, value ? "true" : "false");
}

// An existing entry wins over the default, even when its value is empty. The default is written
// only if store is set, and is returned either way.
HLString HLDataBase::GetOrSetString(const HLString& path, const HLString& def, bool store)
{
    int32_t index;
    if (const HLDataBase* level = Find(path, index))
        return level->entries_.GetAt(index).GetValue();
    if (store)
        SetString(path, def);
    return def;
}

int32_t HLDataBase::GetOrSetInt(const HLString& path, int32_t def, bool store)
{
    if (Contains(path))
        return GetInt(path, def);
    if (store)
        SetInt(path, def);
    return def;
}

int32_t HLDataBase::GetOrSetLong(const HLString& path, int32_t def, bool store)
{
    if (Contains(path))
        return GetLong(path, def);
    if (store)
        SetLong(path, def);
    return def;
}

double HLDataBase::GetOrSetDouble(const HLString& path, double def, bool store)
{
    if (Contains(path))
        return GetDouble(path, def);
    if (store)
        SetDouble(path, def, nullptr);
    // Returned unrounded, while later calls read the stored text: a default of 0.1234567 comes
    // back as such now and as 0.123457 once it has been stored.
    return def;
}

bool HLDataBase::GetOrSetBool(const HLString& path, bool def, bool store)
{
    if (Contains(path))
        return GetBool(path, def);
    if (store)
        SetBool(path, def);
    return def;
}

// ---- sub-databases and the info block --------------------------------------------------------

HLDataBase* HLDataBase::FindSubDataBase(const HLString& path) const
{
    int32_t index;
    const HLDataBase* level = Find(path, index);
    // Null has two meanings here: the path does not exist, or its entry has no sub-database.
    // Contains tells them apart.
    return level ? level->entries_.GetAt(index).GetSubDataBase() : nullptr;
}

HLDataBase* HLDataBase::GetSubDataBase(const HLString& path, bool create)
{
    if (!create)
        return FindSubDataBase(path);
    int32_t index;
    HLDataBase* level = FindOrCreate(path, index, true);
    // This reference points into the level's array, so nothing may be added to that level while it
    // is in use. Only the entry's own sub-database is set below.
    HLDBData& entry = level->entries_.ElementAt(index);
    if (!entry.GetSubDataBase())
        entry.SetSubDataBase(NewDataBase(), true);
    return entry.GetSubDataBase();
}

// Creates the path if needed, even when db is null, which detaches the present sub-database. The
// database must not be this one or one that contains it: such a cycle of references would never be
// freed, and the recursive walks would not end.
void HLDataBase::SetSubDataBase(const HLString& path, HLDataBase* db, bool adopt)
{
    int32_t index;
    HLDataBase* level = FindOrCreate(path, index, true);
    level->entries_.ElementAt(index).SetSubDataBase(db, adopt);
}

void HLDataBase::SetInfo(const HLString& path, const HLString& value)
{
    // The info block is made at the first write. It is a database of its own beside the entries,
    // so its keys are not found by ordinary paths.
    if (!info_.IsValid())
        info_.Set(NewDataBase(), true);
    info_->SetString(path, value);
}

HLString HLDataBase::GetInfo(const HLString& path, const HLString& def) const
{
    return info_.IsValid() ? info_->GetString(path, def) : def;
}

void HLDataBase::SetInfoDataBase(HLDataBase* db, bool adopt)
{
    info_.Set(db, adopt);
}

// ---- whole databases -------------------------------------------------------------------------

void HLDataBase::Merge(const HLDataBase* other, bool append, bool withInfo)
{
    if (!other)
        return;
    // Puts the growth increment back on every way out, including an error raised in the middle of
    // the merge.
    struct GrowthGuard
    {
        HLArray<HLDBData>& entries;
        int32_t previous;
        ~GrowthGuard() { entries.SetGrowthIncrement(previous); }
    } guard{entries_, entries_.GetGrowthIncrement()};
    entries_.SetGrowthIncrement(other->GetCount() - GetCount());

    // Counted once: merging a database into itself must not chase its own appended entries.
    int32_t n = other->GetCount();
    for (int32_t i = 0; i < n && i < other->GetCount(); ++i) {
        const HLDBData& source = other->entries_.GetAt(i);
        // Key and value are copied and the sub-database is held, because in a merge into itself
        // the additions below may move the array that source refers into.
        HLString key = source.GetKey();
        HLString value = source.GetValue();
        HLObjectPtr<HLDataBase> sub(source.GetSubDataBase());
        // Merging b=3, c=4 into a=1, b=2 gives a=1, b=3, c=4. With append it gives a=1, b=2, b=3,
        // c=4, and the path "b" still reads 2.
        if (append)
            entries_.Add(HLDBData(key, value));
        else
            SetString(key, value);
        if (sub.IsValid())
            GetSubDataBase(key, true)->Merge(sub.GetPtr(), append, withInfo);
    }
    if (withInfo && other->info_.IsValid()) {
        // The info block is replaced as a whole, not merged. The copy constructor used here leaves
        // out info blocks nested inside it.
        HLDataBase* info = new HLDataBase(*other->info_.GetPtr());
        info_.Set(info, true);
    }
}

// The positional mode pairs entries by index, so order matters; the other mode looks up each key
// in the other database, so a=1, b=2 equals b=2, a=1. Sub-databases are compared in the same mode,
// and info blocks are not compared.
bool HLDataBase::Equals(const HLDataBase* other, bool positional) const
{
    if (!other)
        return false;
    int32_t n = GetCount();
    if (n != other->GetCount())
        return false;
    const HLDBData* e = entries_.GetConstData();
    for (int32_t i = 0; i < n; ++i) {
        const HLDataBase* otherSub;
        if (positional) {
            const HLDBData& o = other->entries_.GetAt(i);
            if (e[i].GetValue() != o.GetValue())
                return false;
            otherSub = o.GetSubDataBase();
        } else {
            if (e[i].GetValue() != other->GetString(e[i].GetKey()))
                return false;
            otherSub = other->FindSubDataBase(e[i].GetKey());
        }
        const HLDataBase* sub = e[i].GetSubDataBase();
        if (!sub && !otherSub)
            continue;
        // An entry with a sub-database never equals one without. The null tests come first because
        // the recursion is called on sub.
        if (!sub || !otherSub || !sub->Equals(otherSub, positional))
            return false;
    }
    return true;
}

bool HLDataBase::Subtract(const HLDataBase* other, bool* isSubset)
{
    if (!other)
        HLRaise(ArgErr, nullptr, kHLDataBaseSource, 457);
    // Passing isSubset turns the call into a trial: it reports the outcome and removes nothing.
    // The return value says whether entries are left, or would be.
    bool dryRun = isSubset != nullptr;
    // Every key of the other database must exist here before any entry is touched. Only the keys
    // count for this; a differing value does not fail the test.
    for (int32_t i = 0, n = other->GetCount(); i < n; ++i) {
        if (!Contains(other->entries_.GetAt(i).GetKey())) {
            if (isSubset)
                *isSubset = false;
            return true;
        }
    }
    bool anyLeft = false;
    // Runs backwards so that a removal does not shift the entries still to be visited. Taking a=1,
    // b=9 from a=1, b=2, c=3 removes a, keeps b for its different value and c for its missing
    // counterpart, and returns true.
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        const HLDBData& entry = entries_.GetAt(i);
        int32_t otherIndex;
        const HLDataBase* level = other->Find(entry.GetKey(), otherIndex);
        if (!level || level->entries_.GetAt(otherIndex).GetValue() != entry.GetValue()) {
            anyLeft = true;
            continue;
        }
        HLDataBase* s = entry.GetSubDataBase();
        const HLDataBase* t = level->entries_.GetAt(otherIndex).GetSubDataBase();
        if ((s == nullptr) != (t == nullptr)) {
            anyLeft = true;
            continue;
        }
        if (s) {
            bool subset = true;
            // Tried first without changes: if nothing would remain, the entry is removed whole
            // below, sub-database included. Otherwise the real subtraction follows and the entry
            // stays with what is left.
            bool remains = s->Subtract(t, &subset);
            if (!subset) {
                if (isSubset)
                    *isSubset = false;
                return true;
            }
            if (remains) {
                if (!dryRun)
                    s->Subtract(t, nullptr);
                anyLeft = true;
                continue;
            }
        }
        if (!dryRun)
            entries_.RemoveAt(i);
    }
    if (isSubset)
        *isSubset = true;
    return anyLeft;
}

void HLDataBase::SortByKey()
{
    // The sorter refers to this database and reorders its entries in place, so it must not outlive
    // it. Positions obtained before the sort no longer hold afterwards.
    HLSortDB sorter(this);
    sorter.QuickSort(0, -1);
}

void HLDataBase::SortBySubDataBaseKey(const HLString& keyPath)
{
    HLSortDBBySubDBKey sorter(this, keyPath);
    sorter.QuickSort(0, -1);
}

// ---- sorters ---------------------------------------------------------------------------------

int32_t HLSortDB::GetCount() const
{
    return db_->GetCount();
}

int32_t HLSortDB::Compare(int32_t i, int32_t j) const
{
    const HLString& a = db_->EntryAt(i).GetKey();
    const HLString& b = db_->EntryAt(j).GetKey();
    // Keys are compared as numbers first, so "9" comes before "10". Keys with equal numbers, such
    // as "07" and "7", are then ordered as text.
    int32_t na = a.ToLong(), nb = b.ToLong();
    if (na != nb)
        return na < nb ? -1 : 1;
    int32_t c = a.Compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void HLSortDB::Swap(int32_t i, int32_t j)
{
    db_->SwapEntries(i, j);
}

int32_t HLSortDBBySubDBKey::GetCount() const
{
    return db_->GetCount();
}

int32_t HLSortDBBySubDBKey::Compare(int32_t i, int32_t j) const
{
    if (i == j)
        return 0;
    const HLDataBase* a = db_->EntryAt(i).GetSubDataBase();
    const HLDataBase* b = db_->EntryAt(j).GetSubDataBase();
    // Also true when both are null, so the next test only has to deal with one missing
    // sub-database, and that entry sorts first.
    if (a == b)
        return 0;
    if (!a || !b)
        return a ? 1 : -1;
    // Compared as text, unlike the keys in HLSortDB: "10" comes before "9" here.
    int32_t c = a->GetString(keyPath_).Compare(b->GetString(keyPath_));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void HLSortDBBySubDBKey::Swap(int32_t i, int32_t j)
{
    db_->SwapEntries(i, j);
}
