// The profiler exports, called through the loaded library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HLIO/HLScratchFolder.h"
#include "Strandmere/HLStrandmere.h"
#include "StrandEngineLibrary.h"

class StrandProfilerExports : public StrandEngineLibrary
{
protected:
    std::string LastSaveError()
    {
        char text[1100] = {};
        EXPECT_EQ(STRAND_BIND(HLGetProfilerOption)(nullptr, "LastErrorString", text), 0);
        return text;
    }
};

TEST_F(StrandProfilerExports, NullArgumentsAndOptions)
{
    auto* setOption = STRAND_BIND(HLSetProfilerOption);
    auto* getOption = STRAND_BIND(HLGetProfilerOption);
    auto* getOptionEx = STRAND_BIND(HLGetProfilerOptionEx);
    char buffer[200] = "";
    EXPECT_EQ(getOption(nullptr, "Version", buffer), 0);
    char version[200] = "";
    EXPECT_EQ(STRAND_BIND(HLStrandmereGetInfo)("Version", version, sizeof version), 0);
    EXPECT_STREQ(buffer, version);
    EXPECT_EQ(setOption(nullptr, "InkTotal", "300"), 3);
    EXPECT_EQ(getOption(nullptr, "InkTotal", buffer), 3);
    EXPECT_EQ(STRAND_BIND(HLSetOptionProfile)(nullptr, "RefProfile", nullptr), 3);
    EXPECT_EQ(STRAND_BIND(HLCalcProfile)(nullptr, nullptr, nullptr, 0), 3);
    EXPECT_EQ(STRAND_BIND(HLImportProfilerOptions)(nullptr, nullptr), 0);

    HLProfilerRef profiler = STRAND_BIND(HLNewHLProfilerRef)();
    ASSERT_NE(profiler, nullptr);
    EXPECT_EQ(setOption(profiler, "InkTotal", "300"), 0);
    EXPECT_EQ(setOption(profiler, "NotAnOption", "1"), 3);
    EXPECT_EQ(getOption(profiler, "NotAnOption", buffer), 0);
    EXPECT_STREQ(buffer, "1");
    EXPECT_EQ(getOption(profiler, "NeverSet", buffer), 0);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "kept");
    EXPECT_EQ(getOptionEx(profiler, "InkTotal", buffer, 3), 6);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(getOptionEx(profiler, "InkTotal", buffer, 4), 0);
    EXPECT_STREQ(buffer, "300");
    EXPECT_EQ(STRAND_BIND(HLSetOptionProfile)(profiler, "Unknown", nullptr), 3);
    EXPECT_EQ(STRAND_BIND(HLSetOptionProfile)(profiler, "RefProfile", nullptr), 0);
    // A plain profiler has no base profile to take.
    HLFileSpecRef spec = STRAND_BIND(HLNewFileSpecRef)();
    EXPECT_EQ(STRAND_BIND(HLSetMixProfilerProfile)(profiler, spec), 3);
    STRAND_BIND(HLFreeFileSpecRef)(spec);
    STRAND_BIND(HLFreeHLProfilerRef)(profiler);
    STRAND_BIND(HLFreeHLProfilerRef)(nullptr);
}

TEST_F(StrandProfilerExports, FailedSavesLeaveTheirTextAndNullSpecsDoNot)
{
    HLScratchFolder scratch;
    auto* save = STRAND_BIND(HLSaveProfile);
    HLProfilerRef profiler = STRAND_BIND(HLNewHLProfilerRef)();
    HLFileSpecRef spec = STRAND_BIND(HLNewFileSpecRef)();
    STRAND_BIND(HLName2FileSpec)(spec, scratch.Path("out.icc").c_str());
    EXPECT_EQ(LastSaveError(), "");
    EXPECT_EQ(save(profiler, nullptr, nullptr, 0), 3);
    EXPECT_EQ(LastSaveError(), "");
    EXPECT_EQ(STRAND_BIND(HLSetProfilerOption)(profiler, "ProfileType", "Nothing"), 3);
    EXPECT_EQ(save(profiler, spec, nullptr, 0), 3);
    EXPECT_EQ(LastSaveError().rfind("Error=3 (", 0), 0u) << LastSaveError();
    EXPECT_EQ(save(nullptr, spec, nullptr, 0), 3);
    EXPECT_EQ(LastSaveError().rfind("Error=3 (", 0), 0u);
    // The printer routine comes with its own road: until then a save stops there.
    EXPECT_EQ(STRAND_BIND(HLSetProfilerOption)(profiler, "ProfileType", "Printer"), 0);
    EXPECT_EQ(save(profiler, spec, nullptr, 0), 1);
    EXPECT_FALSE(HLScratchFolder::Exists(scratch.Path("out.icc")));

    // Options go out to a file and come back.
    EXPECT_EQ(STRAND_BIND(HLSetProfilerOption)(profiler, "InkTotal", "280"), 0);
    HLFileSpecRef options = STRAND_BIND(HLNewFileSpecRef)();
    STRAND_BIND(HLName2FileSpec)(options, scratch.Path("options.txt").c_str());
    EXPECT_EQ(STRAND_BIND(HLExportProfilerOptions)(profiler, options), 0);
    HLProfilerRef second = STRAND_BIND(HLNewMixProfilerRef)();
    EXPECT_EQ(STRAND_BIND(HLImportProfilerOptions)(second, options), 0);
    char buffer[100] = "";
    EXPECT_EQ(STRAND_BIND(HLGetProfilerOption)(second, "InkTotal", buffer), 0);
    EXPECT_STREQ(buffer, "280");
    STRAND_BIND(HLFreeHLProfilerRef)(second);
    STRAND_BIND(HLFreeFileSpecRef)(options);
    STRAND_BIND(HLFreeFileSpecRef)(spec);
    STRAND_BIND(HLFreeHLProfilerRef)(profiler);
}
