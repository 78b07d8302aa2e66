// The batch driver as a user runs it: its exit codes, the engine's message on failure, and the
// main job's profile.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

namespace {

// The program's exit code with its standard error in errors.
int TonalystBatchRun(const HLScratchFolder& scratch, const std::string& arguments, std::string& errors)
{
    const std::string log = scratch.Path("stderr.txt");
    const std::string command = "'" + TestBinFolder() + "/tonalyst-batch' " + arguments + " 2>'" + log + "'";
    const int status = std::system(command.c_str());
    errors = HLScratchFolder::Read(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TonalystBatch, UsageAndFailuresGiveTheirExitCodes)
{
    HLScratchFolder scratch;
    std::string errors;
    EXPECT_EQ(TonalystBatchRun(scratch, "", errors), 2);
    EXPECT_NE(errors.find("usage: tonalyst-batch INPUT OUTPUT"), std::string::npos) << errors;
    EXPECT_EQ(TonalystBatchRun(scratch, "in.txt out.icc --intent x", errors), 2);
    EXPECT_EQ(TonalystBatchRun(scratch, "in.txt out.icc --unknown", errors), 2);

    // A missing input: the engine finds no data (or no profile) and says so; nothing is written.
    const std::string output = scratch.Path("out.icc");
    EXPECT_EQ(TonalystBatchRun(scratch, "'" + scratch.Path("missing.txt") + "' '" + output + "'", errors), 1);
    EXPECT_NE(errors.find("cannot read"), std::string::npos) << errors;
    EXPECT_NE(errors.find("code 23: Error=23 ("), std::string::npos) << errors;
    EXPECT_EQ(TonalystBatchRun(scratch, "'" + scratch.Path("missing.icc") + "' '" + output + "'", errors), 1);
    EXPECT_NE(errors.find("code 12: Error=12 ("), std::string::npos) << errors;
    EXPECT_FALSE(HLScratchFolder::Exists(output));
}

TEST(TonalystBatch, MainJobWritesTheProfile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    HLScratchFolder scratch;
    std::string errors;
    const std::string output = scratch.Path("PSO_Uncoated_ECI2002.icc");
    ASSERT_EQ(TonalystBatchRun(scratch, "'" + TestDataFolder() + "/PSO_Uncoated_ECI2002.txt' '" + output + "'", errors), 0)
        << errors;
    EXPECT_NE(errors.find("100%"), std::string::npos);
    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(profile), 0x02400000u);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigOutputClass);
    char copyright[400] = "";
    cmsGetProfileInfoASCII(profile, cmsInfoCopyright, cmsNoLanguage, cmsNoCountry, copyright, sizeof copyright);
    EXPECT_EQ(std::string(copyright).rfind("Copyright (c) Velmora\nApplication: Velmora Tonalyst, version number: 2.0", 0),
              0u)
        << copyright;
    cmsCloseProfile(profile);
}

TEST(TonalystBatch, ReferenceProfileAtANonAsciiPathWritesTheProfile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the end-to-end profile is computed by the printer road tests under the sanitizers";
#endif
    // The path reaches the engine as UTF-8 and must not be read as Latin-1 once more.
    HLScratchFolder scratch;
    const std::string folder = scratch.Path("\u03a9");
    std::filesystem::create_directories(folder);
    const std::string input = folder + "/pr\u00e9ss.icc";
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(input.c_str()), kHLICCWriteVersion2, true, true);
    ASSERT_TRUE(HLScratchFolder::Exists(input));
    std::string errors;
    const std::string output = scratch.Path("remade.icc");
    ASSERT_EQ(TonalystBatchRun(scratch, "'" + input + "' '" + output + "'", errors), 0) << errors;
    cmsHPROFILE profile = cmsOpenProfileFromFile(output.c_str(), "r");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigCmykData);
    cmsCloseProfile(profile);
}
