#include "HLSystem/Platform/HLPlatformRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLIO/HLScratchFolder.h"
#include "HLSystem/Platform/HLPlatformSystem.h"

namespace {

using HLPlatform::RegistryKey;
using HLPlatform::RegistryValue;
using HLPlatform::RegistryValueType;

void WriteRegistry(const HLScratchFolder& scratch, const std::string& text)
{
    scratch.Write(std::string("home/config/") + HL_VENDOR_NAME + "/registry.txt", text);
}

TEST(HLPlatformRegistry, KeysListTheirSubKeysInFileOrder)
{
    HLScratchFolder scratch;
    RegistryKey key;
    EXPECT_FALSE(key.Open("")) << "no registry file";
    WriteRegistry(scratch, "Root = \n{\n"
                           "\tZeta = \n\t{\n\t\tv = 1\n\t}\n"
                           "\tplain = value\n"
                           "\tEmpty = \n\t{\n\t}\n"
                           "\t\"Device Parameters\" = \n\t{\n\t\tEDID = hex:00ff\n\t}\n"
                           "\tAlpha = \n\t{\n\t\tv = 2\n\t}\n"
                           "}\n");
    ASSERT_TRUE(key.Open("root"));
    ASSERT_EQ(key.GetSubKeyCount(), 3) << "a value and an empty block are no keys";
    std::vector<std::string> names(3);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(key.GetSubKeyName(i, names[i])) << i;
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Device Parameters", "Alpha"}));
    std::string name = "kept";
    EXPECT_FALSE(key.GetSubKeyName(3, name));
    EXPECT_FALSE(key.GetSubKeyName(-1, name));
    EXPECT_EQ(name, "kept");

    RegistryValue value;
    ASSERT_TRUE(key.QueryValue("PLAIN", value));
    EXPECT_EQ(value.type, RegistryValueType::String);
    EXPECT_EQ(value.text, "value");
    EXPECT_FALSE(key.QueryValue("missing", value));
    ASSERT_TRUE(key.Open("/Root\\\\device parameters/"));
    ASSERT_TRUE(key.QueryValue("edid", value));
    EXPECT_EQ(value.type, RegistryValueType::Binary);
    EXPECT_EQ(key.GetSubKeyCount(), 0);
    for (const char* missing : {"Root\\plain", "Root\\Empty", "Other", "Root\\Zeta\\v"})
        EXPECT_FALSE(key.Open(missing)) << missing;
    EXPECT_FALSE(key.QueryValue("edid", value)) << "a failed open leaves no key";

    // An open key keeps what the file held when it was opened.
    ASSERT_TRUE(key.Open("Root\\Alpha"));
    WriteRegistry(scratch, "Root = \n{\n\tv = 9\n}\n");
    ASSERT_TRUE(key.QueryValue("v", value));
    EXPECT_EQ(value.text, "2");
    WriteRegistry(scratch, "Root = \n{\n\tbroken\n}\n");
    EXPECT_FALSE(key.Open("Root"));
}

TEST(HLPlatformRegistry, ValuesAreTypedByTheirText)
{
    HLScratchFolder scratch;
    struct Case
    {
        const char* text;
        RegistryValueType type;
        std::vector<uint8_t> bytes;
        uint32_t dword;
    } cases[] = {
        {"hex:00aFFf10", RegistryValueType::Binary, {0x00, 0xAF, 0xFF, 0x10}, 0},
        {"hex:", RegistryValueType::Binary, {}, 0},
        {"hex:abc", RegistryValueType::String, {}, 0},  // odd digit count
        {"hex:zz", RegistryValueType::String, {}, 0},
        {"HEX:00", RegistryValueType::String, {}, 0},
        {"dword:2", RegistryValueType::DWord, {}, 2},
        {"dword:4294967295", RegistryValueType::DWord, {}, 4294967295u},
        {"dword:4294967296", RegistryValueType::String, {}, 0},
        {"dword:-1", RegistryValueType::String, {}, 0},
        {"dword:", RegistryValueType::String, {}, 0},
        {"dword:2x", RegistryValueType::String, {}, 0},
        {"{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001", RegistryValueType::String, {}, 0},
    };
    for (const Case& c : cases) {
        WriteRegistry(scratch, std::string("Key = \n{\n\tValue = ") + c.text + "\n}\n");
        RegistryKey key;
        RegistryValue value;
        ASSERT_TRUE(key.Open("Key")) << c.text;
        ASSERT_TRUE(key.QueryValue("Value", value)) << c.text;
        EXPECT_EQ(value.type, c.type) << c.text;
        EXPECT_EQ(value.text, c.text);
        EXPECT_EQ(value.bytes, c.bytes) << c.text;
        EXPECT_EQ(value.dword, c.dword) << c.text;
    }
}

}  // namespace
