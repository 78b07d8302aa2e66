// Helpers of the profile-list tests: small profiles written by the engine into a scratch tree
// whose colour folder ($XDG_DATA_HOME/icc) lies inside it, and a fresh list manager per test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLScratchFolder.h"

struct HLTestProfile
{
    uint32_t deviceClass = HLICCSig("prtr");
    uint32_t colorSpace = HLICCSig("CMYK");
    uint32_t pcs = HLICCSig("Lab ");
    uint32_t creator = 0;
    std::string description;  // no 'desc' tag when empty
    std::string targ;         // no 'targ' tag when empty
    int32_t version = kHLICCWriteVersion2;
};

inline HLObjectPtr<HLICCProfile> HLBuildTestProfile(const HLTestProfile& spec)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = spec.deviceClass;
    header->colorSpace = spec.colorSpace;
    header->pcs = spec.pcs;
    header->creator = spec.creator;
    if (!spec.description.empty())
        profile->SetDescription(spec.description.c_str());
    if (!spec.targ.empty())
        profile->AddTextTag(HLICCSig("targ"), spec.targ.c_str());
    return profile;
}

// Writes the profile through the engine's writer and checks that LittleCMS opens the file.
inline std::string HLWriteTestProfile(const std::string& path, HLICCProfile* profile,
                                      int32_t version = kHLICCWriteVersion2)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    profile->WriteToFile(HLFileSpec(path.c_str()), version, true, true);
    EXPECT_TRUE(HLLcmsProfile(path)) << path;
    return path;
}

inline std::string HLWriteTestProfile(const std::string& path, const HLTestProfile& spec)
{
    return HLWriteTestProfile(path, HLBuildTestProfile(spec).Get(), spec.version);
}

// Every test starts without a list instance and with the scratch tree as home.
class HLProfileListTest : public ::testing::Test
{
protected:
    void SetUp() override { HLProfileListMgr::DeleteInstance(); }
    void TearDown() override { HLProfileListMgr::DeleteInstance(); }

    std::string ColorFolder() const { return scratch_.Path("home/data/icc"); }
    std::string Path(const std::string& relative) const { return scratch_.Path(relative); }
    // The instance, created now, scanning the listed folders (relative to the scratch tree).
    HLProfileListMgr* Manager(std::initializer_list<const char*> folders = {})
    {
        HLProfileListMgr* manager = HLProfileListMgr::GetInstance();
        for (const char* folder : folders) {
            std::filesystem::create_directories(Path(folder));
            manager->AddFolder(HLFileSpec(Path(folder).c_str()));
        }
        return manager;
    }
    static std::string FileName(HLProfileListMgr* manager, int32_t index)
    {
        return manager->GetFileSpec(index).GetFileName().GetCString();
    }

    HLScratchFolder scratch_;
};
