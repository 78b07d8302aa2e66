/*
 * Stores findings in one database, record_, in two shapes: single values together under one
 * reserved entry, and lists under their own keys. Single-value keys are escaped on the way in and
 * restored on the way out, while list keys are used as paths. Reading leaves the record as it is;
 * the first write creates the level it needs. Merge is built on the public setters and so keeps
 * their rules.
 */
#include "HLTools/HLReport.h"

#include "HLCore/HLError.h"

// "a/b" is stored as "a\/b"; unescaped, it would be taken as entry b below a. Each access by key
// must use this, and GetSingleValueKeyAt undoes it.
HLString HLReport::EscapeKey(const HLString& key)
{
    return key.Replace("/", "\\/");
}

HLDataBase* HLReport::SingleValues() const
{
    int32_t at = record_.IndexOf(kSingleValues);
    return at < 0 ? nullptr : record_.GetSubDataBaseAt(at);
}

// For access by position, where no default can stand in. The line is handed to HLRaise, so each
// caller passes its own number.
HLDataBase& HLReport::RequireSingleValues(int32_t line) const
{
    HLDataBase* values = SingleValues();
    if (!values)
        HLRaise(IndexError, nullptr, kSource, line);
    return *values;
}

void HLReport::SetDataBase(const HLDataBase* db)
{
    if (db)
        record_ = *db;
    else
        record_.Clear();
}

void HLReport::GetDataBase(HLDataBase& db) const
{
    db = record_;
}

void HLReport::Clear()
{
    record_.Clear();
}

// ---- single values ---------------------------------------------------------------------------

void HLReport::SetValue(const HLString& key, const HLString& value)
{
    // Looked up first, and created only by the first value written.
    HLDataBase* values = SingleValues();
    if (!values)
        values = record_.GetSubDataBase(kSingleValues, true);
    values->SetString(EscapeKey(key), value);
}

HLString HLReport::GetValue(const HLString& key, const HLString& def) const
{
    const HLDataBase* values = SingleValues();
    return values ? values->GetString(EscapeKey(key), def) : def;
}

bool HLReport::HasValue(const HLString& key) const
{
    const HLDataBase* values = SingleValues();
    return values && values->Contains(EscapeKey(key));
}

// The count is kept as text: a missing value becomes "1", and "4" becomes "5".
void HLReport::IncrementValue(const HLString& key)
{
    int32_t count = GetValue(key).ToLong();
    HLString text;
    text.Format("%d", count + 1);
    SetValue(key, text);
}

int32_t HLReport::GetSingleValueCount() const
{
    const HLDataBase* values = SingleValues();
    return values ? values->GetCount() : 0;
}

HLString HLReport::GetSingleValueKeyAt(int32_t index) const
{
    return RequireSingleValues(87).GetKeyAt(index).Replace("\\/", "/");
}

HLString HLReport::GetSingleValueAt(int32_t index) const
{
    return RequireSingleValues(93).GetValueAt(index);
}

// ---- value lists -----------------------------------------------------------------------------

HLDataBase* HLReport::GetValueList(const HLString& key) const
{
    return record_.FindSubDataBase(key);
}

// The lowest number tried is the entry count. After adding "0", "1", "2" and removing "1", two
// entries remain and "2" is taken, so the next one is called "3". Names can therefore differ from
// positions.
HLDataBase* HLReport::ListForAdding(const HLString& key, HLString& entryName)
{
    HLDataBase* list = record_.GetSubDataBase(key, true);
    // The count names the next entry unless an entry of that name survived a removal.
    for (int32_t n = list->GetCount();; ++n) {
        entryName.Format("%d", n);
        if (list->IndexOf(entryName) < 0)
            return list;
    }
}

void HLReport::AddValue(const HLString& key, const HLString& value, bool allowDuplicates)
{
    HLString entryName;
    // The list may be created here, but the duplicate test below cannot leave it empty: a new list
    // holds no value to match.
    HLDataBase* list = ListForAdding(key, entryName);
    if (!allowDuplicates && list->IndexOfValue(value) >= 0)
        return;
    list->InsertAt(list->GetCount(), entryName, value);
}

void HLReport::AddDataBase(const HLString& key, const HLDataBase& db)
{
    HLString entryName;
    HLDataBase* list = ListForAdding(key, entryName);
    // The list gets its own copy, so the caller may change or destroy db afterwards.
    list->InsertAt(list->GetCount(), entryName, HLString(), new HLDataBase(db), true);
}

int32_t HLReport::GetValueCount(const HLString& key) const
{
    const HLDataBase* list = GetValueList(key);
    return list ? list->GetCount() : 0;
}

HLString HLReport::GetValueAt(const HLString& key, int32_t index) const
{
    const HLDataBase* list = GetValueList(key);
    return list ? list->GetValueAt(index) : HLString();
}

HLDataBase* HLReport::GetValueDataBaseAt(const HLString& key, int32_t index) const
{
    const HLDataBase* list = GetValueList(key);
    return list ? list->GetSubDataBaseAt(index) : nullptr;
}

// The entries behind it move up one position but keep their names, which ListForAdding allows for.
void HLReport::RemoveValueAt(const HLString& key, int32_t index)
{
    if (HLDataBase* list = GetValueList(key))
        list->RemoveAt(index);
}

// ---- merging ---------------------------------------------------------------------------------

void HLReport::Merge(const HLReport* other, const HLString& prefix)
{
    if (!other)
        return;
    // Writing would change the record while it is being read, so a copy serves as the source. It
    // has another address, so the inner call does not come here again.
    if (other == this) {
        HLReport copy(*this);
        Merge(&copy, prefix);
        return;
    }
    // Keys arrive restored and SetValue escapes them again together with the prefix. A value
    // already under the resulting key is replaced.
    for (int32_t i = 0, n = other->GetSingleValueCount(); i < n; ++i)
        SetValue(prefix + other->GetSingleValueKeyAt(i), other->GetSingleValueAt(i));
    const HLDataBase& record = other->record_;
    for (int32_t i = 0, n = record.GetCount(); i < n; ++i) {
        HLString key = record.GetKeyAt(i);
        const HLDataBase* list = record.GetSubDataBaseAt(i);
        // The single values were handled above, and an entry without a sub-database is no list.
        if (key == kSingleValues || !list)
            continue;
        for (int32_t j = 0, m = list->GetCount(); j < m; ++j)
            AddValue(prefix + key, list->GetValueAt(j), false);
    }
}
