// Helpers of the library tests: files in the test folder, reference profiles written at test time
// (the CMYK printer fixture, an RGB display, a Lab profile without a way back from the PCS, and a
// CMYK printer whose paper is Lab 95 0 -2), and a counting profile reader.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/Spot/HLSpotReferenceProfile.h"
#include "HLColor/Spot/HLTrafoCacheMgr.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"

inline std::string SpotTestPath(const std::string& name)
{
    return testing::TempDir() + "hlspotlib_" + name;
}

inline HLFileSpec SpotTestSpec(const std::string& name)
{
    return HLFileSpec(HLString(SpotTestPath(name).c_str()));
}

inline HLFileSpec SpotWriteProfile(HLICCProfile& profile, const std::string& name)
{
    const HLFileSpec spec = SpotTestSpec(name);
    profile.WriteToFile(spec, kHLICCWriteVersion2, true, true);
    return spec;
}

inline HLFileSpec SpotWriteCMYKProfile()
{
    return SpotWriteProfile(*HLMakePrinterFixture(), "cmyk.icc");
}

inline HLFileSpec SpotWriteRGBProfile()
{
    return SpotWriteProfile(*HLMakeMatrixFixture(HLICCSig("mntr")), "rgb.icc");
}

// A printer whose media white is Lab 95 0 -2: absolute conversions print the paper there.
inline HLFileSpec SpotWritePaperProfile()
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    profile->SetDescription("paper fixture");
    profile->SetXYZTag(HLICCSig("wtpt"), HLColorConvert(HLColorTypes::kXYZ, HLVector(3, HLColorTypes::kLab, 95.0, 0.0, -2.0)));
    return SpotWriteProfile(*profile, "paper.icc");
}

// A Lab data-space profile with device-to-PCS tables only.
inline HLFileSpec SpotWriteLabProfile()
{
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("abst");
    header->colorSpace = kLab;
    header->pcs = kLab;
    profile->SetDescription("lab fixture");
    profile->SetXYZTag(HLICCSig("wtpt"), HLMakeD50White());
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(new HLDefaultColorTrafo(kLab, kLab), true);
    HLFixtureAddTable(*profile, HLICCSig("A2B0"), 3, 3, 9, kLab, kLab, chain.Get());
    return SpotWriteProfile(*profile, "lab.icc");
}

// Counts the profiles read while it lives; with fail set, every read raises IOErr.
class SpotCountingReader
{
public:
    SpotCountingReader()
    {
        HLSpotReferenceProfile::SetReader([this](const HLFileSpec& spec) -> HLICCProfile* {
            ++reads;
            if (fail)
                HLRaise(IOErr, nullptr, "test", 1);
            HLICCProfile* profile = new HLICCProfile();
            try {
                profile->ReadFromFile(spec, 2);
            } catch (...) {
                profile->Release();
                throw;
            }
            return profile;
        });
    }
    ~SpotCountingReader() { HLSpotReferenceProfile::SetReader(nullptr); }
    int reads = 0;
    bool fail = false;
};

// Each library test starts with an empty conversion cache, so profiles written again under one
// name are not answered from a transform of an earlier test.
class SpotLibraryTest : public testing::Test
{
protected:
    void SetUp() override { HLTrafoCacheMgr::GetInstance()->Clear(); }
    void TearDown() override { HLTrafoCacheMgr::GetInstance()->Clear(); }
};

inline bool SpotFileExists(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}
