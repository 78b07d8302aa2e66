// The findings of an analysis as keys with values. A key holds either one value (set, read or
// counted up) or a list of values, added to in order and by default without duplicates. The
// record is an ordinary database; whoever wants a file writes it in the database text form.
//
// Layout: the top-level entry "_Values" holds the single values, one entry per key, with each
// "/" of a key stored as "\/" so that the key stays one entry. Every other top-level key path
// names a list whose entries are called "0", "1", "2" ... in the order of adding; an entry holds
// a value text or, when added as a database, a sub-database.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLData/HLDataBase.h"

class HLReport : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLTools/HLReport";
    static constexpr const char* kSingleValues = "_Values";

    HLReport() = default;
    HL_DECLARE_CLASS(HLReport, HLObject)

    // The record becomes a copy of the database; null empties it.
    void SetDataBase(const HLDataBase* db);
    // The database becomes a copy of the record.
    void GetDataBase(HLDataBase& db) const;
    // The record itself, for reading in place.
    const HLDataBase& GetRecord() const { return record_; }
    void Clear();

    // Single values.
    void SetValue(const HLString& key, const HLString& value);
    HLString GetValue(const HLString& key, const HLString& def = HLString()) const;
    bool HasValue(const HLString& key) const;
    // The value read as an integer (0 when absent or not a number) plus 1.
    void IncrementValue(const HLString& key);
    int32_t GetSingleValueCount() const;
    // By position; IndexError without single values or for a position outside them.
    HLString GetSingleValueKeyAt(int32_t index) const;
    HLString GetSingleValueAt(int32_t index) const;

    // Value lists.
    void AddValue(const HLString& key, const HLString& value, bool allowDuplicates = false);
    // Appends a copy of the database; no duplicate test is made.
    void AddDataBase(const HLString& key, const HLDataBase& db);
    int32_t GetValueCount(const HLString& key) const;
    // "" when the key has no list; IndexError for a position outside the list.
    HLString GetValueAt(const HLString& key, int32_t index) const;
    // Borrowed; null when the key has no list or the entry holds no database.
    HLDataBase* GetValueDataBaseAt(const HLString& key, int32_t index) const;
    void RemoveValueAt(const HLString& key, int32_t index);
    // The level that holds the key's list (borrowed), null when absent.
    HLDataBase* GetValueList(const HLString& key) const;

    // Takes over every value of the other report, each key behind the prefix; lists gain only the
    // values they do not hold yet. Null does nothing.
    void Merge(const HLReport* other, const HLString& prefix);

private:
    static HLString EscapeKey(const HLString& key);
    HLDataBase* SingleValues() const;
    HLDataBase& RequireSingleValues(int32_t line) const;
    // The key's list, created empty when missing, and the name its next entry gets.
    HLDataBase* ListForAdding(const HLString& key, HLString& entryName);

    HLDataBase record_;
};
