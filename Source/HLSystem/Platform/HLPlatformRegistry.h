// Keys and values of the registry stand-in (the file named by RegistryFilePath), read as the
// system's device registry is read: open a key, count and name its sub-keys, query a typed value.
// The file holds the engine's key/value text: a key is an entry followed by a block of entries in
// braces, any entry is a value of its level, and names are compared ignoring letter case.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace HLPlatform {

// How the stand-in types a value by its text: "hex:" and an even number of hex digits is binary,
// "dword:" and a decimal number up to 4294967295 is a 32-bit value, anything else a string.
enum class RegistryValueType : int32_t { String, Binary, DWord };

struct RegistryValue
{
    RegistryValueType type = RegistryValueType::String;
    std::string text;            // the value as the file holds it
    std::vector<uint8_t> bytes;  // binary data; empty for the other types
    uint32_t dword = 0;
};

struct RegistryEntry;

// A key opened for reading keeps the file's contents as they were when it was opened.
class RegistryKey
{
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Key path parts separated by "\" or "/" (empty parts are skipped; the empty path is the
    // root); false when the file is missing or broken or the key does not exist.
    bool Open(const std::string& path);
    int32_t GetSubKeyCount() const;
    // False for an index outside 0 .. count - 1.
    bool GetSubKeyName(int32_t index, std::string& name) const;
    // False when the key holds no value of that name.
    bool QueryValue(const std::string& name, RegistryValue& value) const;

private:
    std::shared_ptr<const std::vector<RegistryEntry>> root_;
    const std::vector<RegistryEntry>* level_ = nullptr;
    std::vector<const RegistryEntry*> subKeys_;
};

}  // namespace HLPlatform
