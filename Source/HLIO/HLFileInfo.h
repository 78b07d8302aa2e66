// A file spec with what a directory listing tells of the entry: its dates, its size and whether
// it is a file or a folder.
#pragma once
#include <cstdint>

#include "HLCore/HLDateTime.h"
#include "HLIO/HLFileSpec.h"

class HLFileInfo : public HLFileSpec
{
public:
    HLFileInfo() = default;
    // Dates all zero, a file, size 0.
    explicit HLFileInfo(const HLFileSpec& spec) : HLFileSpec(spec) {}
    explicit HLFileInfo(const HLString& path) : HLFileSpec(path, 0) {}

    const HLDateTime& GetCreationTime() const { return creationTime_; }
    void SetCreationTime(const HLDateTime& time) { creationTime_ = time; }
    const HLDateTime& GetModificationTime() const { return modificationTime_; }
    void SetModificationTime(const HLDateTime& time) { modificationTime_ = time; }
    bool IsFile() const { return isFile_; }
    void SetIsFile(bool isFile) { isFile_ = isFile; }
    uint64_t GetSize() const { return size_; }
    // The size from its low and high 32-bit words.
    void SetSize(uint32_t low, uint32_t high) { size_ = (static_cast<uint64_t>(high) << 32) | low; }
    void SetSize(uint64_t size) { size_ = size; }

private:
    HLDateTime creationTime_;
    HLDateTime modificationTime_;
    bool isFile_ = true;
    uint64_t size_ = 0;
};
