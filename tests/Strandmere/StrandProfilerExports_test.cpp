// The profiler exports, called through the loaded library.
#include <gtest/gtest.h>
#include <lcms2.h>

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
    EXPECT_EQ(STRAND_BIND(HLSetProfilerTrafo)(profiler, nullptr), 0);
    EXPECT_EQ(STRAND_BIND(HLSetProfilerTrafo)(nullptr, nullptr), 3);
    EXPECT_EQ(STRAND_BIND(HLSetProfilerData)(nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(STRAND_BIND(HLSetProfilerData)(profiler, 0, nullptr, nullptr), 0);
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
    {
        // A newly loaded engine has no save error; the library the other tests use may keep one.
        StrandEnginePrivateCopy fresh(LibraryPath());
        ASSERT_NE(fresh.handle(), nullptr) << fresh.error();
        char text[1100] = "kept";
        EXPECT_EQ(STRAND_BIND_IN(fresh, HLGetProfilerOption)(nullptr, "LastErrorString", text), 0);
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(STRAND_BIND(HLSetProfilerOption)(profiler, "ProfileType", "Nothing"), 3);
    EXPECT_EQ(save(profiler, spec, nullptr, 0), 3);
    const std::string known = LastSaveError();
    EXPECT_EQ(known.rfind("Error=3 (", 0), 0u) << known;
    // A missing file spec is refused before the save starts, so it leaves the text as it was.
    EXPECT_EQ(save(profiler, nullptr, nullptr, 0), 3);
    EXPECT_EQ(LastSaveError(), known);
    EXPECT_EQ(save(nullptr, spec, nullptr, 0), 3);
    EXPECT_EQ(LastSaveError().rfind("Error=3 (", 0), 0u);
    // A printer profile without measurements or a model is not written.
    EXPECT_EQ(STRAND_BIND(HLSetProfilerOption)(profiler, "ProfileType", "Printer"), 0);
    EXPECT_EQ(save(profiler, spec, nullptr, 0), 23);
    EXPECT_EQ(LastSaveError().rfind("Error=23 (", 0), 0u) << LastSaveError();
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

TEST_F(StrandProfilerExports, ProfilerSeparationAsATransformHandle)
{
    auto* getSeparation = STRAND_BIND(HLGetProfilerSeparation);
    auto* setOption = STRAND_BIND(HLSetProfilerOption);
    EXPECT_EQ(getSeparation(nullptr), nullptr);

    HLProfilerRef profiler = STRAND_BIND(HLNewHLProfilerRef)();
    ASSERT_NE(profiler, nullptr);
    EXPECT_EQ(setOption(profiler, "BlackGeneration", "GCRMax"), 0);
    EXPECT_EQ(setOption(profiler, "InkTotal", "300"), 0);
    HLTrafoRef separation = getSeparation(profiler);
    ASSERT_NE(separation, nullptr);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcType)(separation), 0x434D5920u);  // 'CMY '
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstType)(separation), 0x434D594Bu);  // 'CMYK'
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcDim)(separation), 3);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstDim)(separation), 4);
    // Full CMY under a total of 300: black takes the grey, the sum keeps to the total.
    const double cmy[3] = {100, 100, 100};
    double cmyk[4] = {};
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(separation, cmy, cmyk), 0);
    EXPECT_GT(cmyk[3], 50);
    EXPECT_LE(cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3], 300.5);
    STRAND_BIND(HLFreeHLTrafoRef)(separation);
    char text[64] = "";
    EXPECT_EQ(STRAND_BIND(HLGetProfilerOption)(profiler, ".LastInkTotal", text), 0);
    EXPECT_STREQ(text, "300.0 ");

    // No black without a printer to find the black channel in: no separation. An error is no
    // separation either, and does not escape.
    EXPECT_EQ(setOption(profiler, "InkMax", "100 100 100 0 Lock"), 0);
    EXPECT_EQ(getSeparation(profiler), nullptr);
    EXPECT_EQ(setOption(profiler, "InkMax", "Auto"), 0);
    // A missing file is stored all the same (answer 3).
    setOption(profiler, "BlackGeneration", "/nonexistent/black.icc");
    EXPECT_EQ(getSeparation(profiler), nullptr);
    STRAND_BIND(HLFreeHLProfilerRef)(profiler);
}

// A printer profile needs a reference with device values and their colours; a profile without
// them is refused by the engine for every client, the text saying what it is, and no file is written.
TEST_F(StrandProfilerExports, APrinterReferenceWithoutDeviceValuesIsRefused)
{
    HLScratchFolder scratch;
    struct Case
    {
        const char* name;
        cmsHPROFILE profile;
        const char* words;
    };
    cmsHPROFILE space = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(space, cmsSigColorSpaceClass);
    cmsSetColorSpace(space, cmsSigLabData);
    cmsSetPCS(space, cmsSigLabData);
    const Case cases[] = {
        {"lab.icc", cmsCreateLab4Profile(nullptr), "the reference is an abstract profile, which turns colours into colours"},
        {"space.icc", space, "the reference's colour space is Lab, which has no device values"},
        {"ink.icc", cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 300), "the reference is a device link"},
    };
    for (const Case& c : cases) {
        const std::string reference = scratch.Path(c.name), output = scratch.Path("out.icc");
        ASSERT_TRUE(cmsSaveProfileToFile(c.profile, reference.c_str())) << c.name;
        cmsCloseProfile(c.profile);
        HLProfilerRef profiler = STRAND_BIND(HLNewHLProfilerRef)();
        HLFileSpecRef spec = STRAND_BIND(HLNewFileSpecRef)();
        STRAND_BIND(HLName2FileSpec)(spec, output.c_str());
        STRAND_BIND(HLSetProfilerOption)(profiler, "RefProfile", reference.c_str());
        EXPECT_EQ(STRAND_BIND(HLSaveProfile)(profiler, spec, nullptr, 0), 36) << c.name;
        EXPECT_NE(LastSaveError().find(c.words), std::string::npos) << LastSaveError();
        EXPECT_FALSE(HLScratchFolder::Exists(output)) << c.name;
        STRAND_BIND(HLFreeFileSpecRef)(spec);
        STRAND_BIND(HLFreeHLProfilerRef)(profiler);
    }
}
