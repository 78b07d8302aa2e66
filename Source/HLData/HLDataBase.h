// The engine-wide ordered, hierarchical key/value store. One database is one level of entries;
// each entry has a key, a text value and optionally a sub-database, so trees of any depth are
// built from levels. Key paths ("Colors/Cyan/L") walk through the sub-databases.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLSort.h"

class HLFileSpec;
class HLDataBase;
class HLStream;

// One entry. Copies share the sub-database; they never copy it.
class HLDBData
{
public:
    HLDBData();
    HLDBData(const HLString& key, const HLString& value);
    // With adopt the entry takes over the caller's reference to db, otherwise it adds one.
    HLDBData(const HLString& key, const HLString& value, HLDataBase* db, bool adopt);
    HLDBData(const HLDBData& other);
    HLDBData(HLDBData&& other) noexcept;
    HLDBData& operator=(const HLDBData& other);
    HLDBData& operator=(HLDBData&& other);
    virtual ~HLDBData();

    // One entry line of the text form, without indentation, brackets and line end.
    virtual HLString ToText(bool bracketForm) const;
    // Reads one entry from the position and leaves the position behind it.
    virtual void Parse(const HLString& text, int32_t& position);

    const HLString& GetKey() const { return key_; }
    HLString& GetKey() { return key_; }
    void SetKey(const HLString& key) { key_ = key; }
    const HLString& GetValue() const { return value_; }
    HLString& GetValue() { return value_; }
    void SetValue(const HLString& value) { value_ = value; }
    HLDataBase* GetSubDataBase() const { return sub_.GetPtr(); }
    void SetSubDataBase(HLDataBase* db, bool adopt);

private:
    HLObjectPtr<HLDataBase> sub_;
    HLString key_;
    HLString value_;
};

class HLDataBase : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLData/HLDataBase";

    HLDataBase();
    // Deep copies of the entries, one for one; info blocks and the line end are not copied.
    HLDataBase(const HLDataBase& other);
    // Replaces the entries by deep copies of the other's, info blocks included; the line end stays,
    // and so does the info block when the other has none.
    HLDataBase& operator=(const HLDataBase& other);
    ~HLDataBase() override;

    HL_DECLARE_CLASS(HLDataBase, HLObject)

    // Entries by position on this level; positions outside raise IndexError.
    int32_t GetCount() const { return entries_.GetCount(); }
    HLString GetKeyAt(int32_t index) const;
    HLString GetValueAt(int32_t index) const;
    HLDataBase* GetSubDataBaseAt(int32_t index) const;
    void SetKeyAt(int32_t index, const HLString& key);
    void SetValueAt(int32_t index, const HLString& value);
    void SetSubDataBaseAt(int32_t index, HLDataBase* db, bool adopt);
    void InsertAt(int32_t index, const HLString& key, const HLString& value, HLDataBase* db = nullptr,
                  bool adopt = false);
    void RemoveAt(int32_t index);
    void Clear();
    int32_t IndexOf(const HLString& key) const;
    int32_t IndexOfValue(const HLString& value) const;
    int32_t IndexOfSubValue(const HLString& keyPath, const HLString& value) const;
    void Remove(const HLString& key);

    // Key paths: the level holding the named entry and its index there; null and -1 when missing.
    HLDataBase* Find(const HLString& path, int32_t& index) const;
    HLDataBase* FindOrCreate(const HLString& path, int32_t& index, bool create);
    bool Contains(const HLString& path) const;

    HLString GetString(const HLString& path, const HLString& def = HLString()) const;
    int32_t GetInt(const HLString& path, int32_t def = 0) const;
    int32_t GetLong(const HLString& path, int32_t def = 0) const;
    double GetDouble(const HLString& path, double def = 0.0) const;
    bool GetBool(const HLString& path, bool def = false) const;

    void SetString(const HLString& path, const HLString& value);
    void SetInt(const HLString& path, int32_t value);
    void SetLong(const HLString& path, int32_t value);
    void SetDouble(const HLString& path, double value, const char* format = nullptr);
    void SetBool(const HLString& path, bool value);

    HLString GetOrSetString(const HLString& path, const HLString& def, bool store);
    int32_t GetOrSetInt(const HLString& path, int32_t def, bool store);
    int32_t GetOrSetLong(const HLString& path, int32_t def, bool store);
    double GetOrSetDouble(const HLString& path, double def, bool store);
    bool GetOrSetBool(const HLString& path, bool def, bool store);

    // Sub-databases by path; the pointers are borrowed.
    HLDataBase* FindSubDataBase(const HLString& path) const;
    HLDataBase* GetSubDataBase(const HLString& path, bool create);
    void SetSubDataBase(const HLString& path, HLDataBase* db, bool adopt);

    // The info block, kept apart from the entries.
    void SetInfo(const HLString& path, const HLString& value);
    HLString GetInfo(const HLString& path, const HLString& def = HLString()) const;
    HLDataBase* GetInfoDataBase() const { return info_.GetPtr(); }
    void SetInfoDataBase(HLDataBase* db, bool adopt);

    // Whole databases.
    void Merge(const HLDataBase* other, bool append, bool withInfo);
    bool Equals(const HLDataBase* other, bool positional) const;
    bool Subtract(const HLDataBase* other, bool* isSubset);
    void SortByKey();
    void SortBySubDataBaseKey(const HLString& keyPath);

    // The text form.
    HLString ToText() const;
    void FromText(const HLString& text);
    const HLString& GetLineEnd() const { return lineEnd_; }
    void SetLineEnd(const HLString& lineEnd) { lineEnd_ = lineEnd; }
    // Process-wide switch of the bracket form for all writers; returns the previous setting.
    static bool SetBracketForm(bool on);
    // The byte halves of reading and writing a file: every remaining byte of the stream read as
    // the text form, or the text form written as it is. The name is the file name that the
    // "DataBase" debug channel reports.
    void ReadStream(HLStream* stream, const HLString& name);
    // Reads the file's bytes as the text form.
    void ReadFile(const HLFileSpec& spec);
    // Writes the text form into a new file beside the target and renames it over the target, so a
    // failure part-way never destroys the old file.
    void WriteFile(const HLFileSpec& spec) const;
    void WriteStream(HLStream* stream, const HLString& name) const;

    // Direct access to the entries for the sorters and the text reader.
    HLDBData& EntryAt(int32_t index) { return entries_.ElementAt(index); }
    const HLDBData& EntryAt(int32_t index) const { return entries_.GetAt(index); }
    void SwapEntries(int32_t i, int32_t j);

private:
    static char NextSignificantChar(const HLString& text, int32_t& position);
    static void SkipLine(const HLString& text, int32_t& position);
    void ParseLevel(const HLString& text, int32_t& position, int32_t depth);
    void WriteLevel(HLString& out, int32_t depth, const HLString& lineEnd) const;
    static void AppendDeepCopies(const HLDataBase& other, bool withInfo, HLArray<HLDBData>& out);

    HLArray<HLDBData> entries_;
    HLString lineEnd_;
    HLObjectPtr<HLDataBase> info_;
};

// Sorts a level by the numeric value of its keys first (smaller first), then byte by byte.
class HLSortDB : public HLSortClass
{
public:
    explicit HLSortDB(HLDataBase* db) : db_(db) {}
    int32_t GetCount() const override;
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;

private:
    HLDataBase* db_;  // borrowed
};

// Sorts a level by one value of the entries' sub-databases; entries without one come first.
class HLSortDBBySubDBKey : public HLSortClass
{
public:
    HLSortDBBySubDBKey(HLDataBase* db, const HLString& keyPath) : db_(db), keyPath_(keyPath) {}
    int32_t GetCount() const override;
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;

private:
    HLDataBase* db_;  // borrowed
    HLString keyPath_;
};
