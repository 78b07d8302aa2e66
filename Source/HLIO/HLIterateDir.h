// Folder walks: every entry of a folder, optionally of its subfolders, is handed to a handler of
// a subclass; the file-list collector and the sorter of file lists are built on it.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLIO/HLFileInfo.h"
#include "HLIO/HLFileSpec.h"
#include "HLCore/HLSort.h"

class HLIterateDir
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLIterateDir";

    explicit HLIterateDir(int32_t flags = 0) : flags_(flags) {}
    virtual ~HLIterateDir();

    // Walks the folder down to depth levels (1: its own entries only, below 1: nothing). A
    // folder is reported before its contents; a symbolic link to a folder is reported but not
    // entered. Only an error of the top folder raises, and only when asked, with the Windows
    // error number as its code.
    virtual void Iterate(const HLFileSpec& folder, int32_t depth, bool throwOnError);
    // Ends the walk after the current entry; may be called from the handler.
    virtual void Stop() { stopped_ = true; }
    virtual bool IsStopped() const { return stopped_; }
    virtual void Visit(HLFileInfo* entry);
    // The entry is rebuilt for every call: a handler copies what it keeps.
    virtual void ProcessEntry(HLFileInfo* entry) = 0;

    int32_t GetFlags() const { return flags_; }

private:
    int32_t Walk(const HLString& folder, int32_t depth);

    bool stopped_ = false;
    int32_t flags_;
};

// Collects the entries of a walk: files with their infos, folders as file specs, in visiting order.
// A second walk appends to the lists.
class HLIterateDirGetFiles : public HLIterateDir
{
public:
    explicit HLIterateDirGetFiles(int32_t flags = 0);

    void ProcessEntry(HLFileInfo* entry) override;

    int32_t GetFileCount() const { return files_.GetCount(); }
    int32_t GetFolderCount() const { return folders_.GetCount(); }
    // IndexError outside the lists.
    HLFileInfo GetFileInfo(int32_t n) const;
    HLFileSpec GetFileSpec(int32_t n) const;
    HLFileSpec GetFolderSpec(int32_t n) const;
    HLArray<HLFileInfo>& GetFiles() { return files_; }
    HLArray<HLFileSpec>& GetFolders() { return folders_; }
    void Clear();
    void SortFiles(bool ignoreCase, bool byFileName, bool natural);

private:
    HLArray<HLFileInfo> files_;
    HLArray<HLFileSpec> folders_;
};

// Sorts a file list by whole path or file name, optionally ignoring ASCII case, optionally
// comparing runs of digits by their value.
class HLSortFileInfoClass : public HLSortClass
{
public:
    HLSortFileInfoClass(HLArray<HLFileInfo>* list, bool ignoreCase, bool byFileName, bool natural);

    int32_t GetCount() const override;
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;

    // The natural order of two keys: digit runs compare by value, a longer run sorts after a
    // shorter one, and a key that is a prefix of the other sorts first.
    static int32_t CompareNatural(const char* a, const char* b, bool ignoreCase);

private:
    HLArray<HLFileInfo>* list_;
    bool ignoreCase_;
    bool byFileName_;
    bool natural_;
};
