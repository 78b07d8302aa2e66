/*
 * Exercises the option store of StrandProfiler: setting, reading, importing and exporting, without
 * calculating a profile. SetOption translates old names to their successors, stores the result and
 * answers 0 for a known key and value or 3 otherwise; GetOption reads through the same translation
 * and falls back to the caller's default. ImportOptions merges a text file or the information in
 * an ICC profile over what is stored, and ExportOptions writes the text form. The tests look into
 * the store with GetOptions(), which translates nothing and so shows the name an option is really
 * kept under.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"

TEST(StrandProfilerOptions, SetAnswersWhetherKeyAndValueAreKnownAndStoresAlways)
{
    struct Case {
        const char* key;
        const char* value;
        int32_t result;
        const char* storedKey;
        const char* storedValue;
    };
    // Renaming and acceptance are separate: "Adaption" is stored as "Adaptation" although the
    // answer is 3. The old spelling is also replaced where it is a value, as for "ProfileType" and
    // "Rendering". Names are case-sensitive ("inkmax", "gcr" and "LinK" are unknown), and numbered
    // keys such as "DstChannelInfo9" count as known.
    const Case cases[] = {
        {"DLOptimizationMode", "dE2000", 0, "OOGMethod", "dE2000"},
        {"OptimizationMode", "dE94", 0, "OOGMethod", "dE94"},
        {"DLOptimizationLimit", "2", 0, "OptimizationLimit", "2"},
        {"DLSaveInk", "1", 0, "DLReplaceCMY", "1"},
        {"AdaptionType", "Bradford", 0, "AdaptationType", "Bradford"},
        {"Adaption", "1", 3, "Adaptation", "1"},
        {"ProfileType", "Adaption", 0, "ProfileType", "Adaptation"},
        {"ProfileType", "printer", 3, "ProfileType", "printer"},
        {"ProfileType", "InkSplitDeviceLink", 0, "ProfileType", "InkSplitDeviceLink"},
        {"Rendering", "Adaption", 0, "Rendering", "Adaptation"},
        {"BlackGeneration", "GCR3", 3, "BlackGeneration", "GCR3"},
        {"BlackGeneration", "", 0, "BlackGeneration", ""},
        {"BlackGeneration", "2", 0, "BlackGeneration", "2"},
        {"BlackGeneration", "RefProfile", 0, "BlackGeneration", "RefProfile"},
        {"BlackGeneration", "MuchK", 0, "BlackGeneration", "MuchK"},
        {"BlackGeneration", "gcr", 3, "BlackGeneration", "gcr"},
        {"BlackGeneration", "LinK", 3, "BlackGeneration", "LinK"},
        {"SmoothA2B2", "1", 0, "SmoothA2B2", "1"},
        {"ChannelOrder", "KCMY", 0, "ChannelOrder", "KCMY"},
        {"ChannelInfo0", "Cyan", 0, "ChannelInfo0", "Cyan"},
        {"DstChannelInfo9", "Orange", 0, "DstChannelInfo9", "Orange"},
        {"MeasurementCompression", "1", 0, "MeasurementCompression", "1"},
        {"CorrectionRedChroma", "5", 0, "CorrectionRedChroma", "5"},
        {"CorrectionXYZMatrix", "1 0 0 0 1 0 0 0 1", 0, "CorrectionXYZMatrix", "1 0 0 0 1 0 0 0 1"},
        {"ChromaCompressionSpace", "Lab", 0, "ChromaCompressionSpace", "Lab"},
        {"ChromaCompressionMode", "0", 0, "ChromaCompressionMode", "0"},
        {"InkSplitPreserveChannels", "1", 0, "InkSplitPreserveChannels", "1"},
        {"MntrFormat", "2", 0, "MntrFormat", "2"},
        {"RefProfileData", "CGATS.17", 0, "RefProfileData", "CGATS.17"},
        {"CalcBestMatch", "x", 3, "CalcBestMatch", "x"},
        {"ProfilingTime", "1.5", 3, "ProfilingTime", "1.5"},
        {"DLExceptions-Auto", "1", 3, "DLExceptions-Auto", "1"},
        {"correctionredchroma", "5", 3, "correctionredchroma", "5"},
        {"Unknown", "value", 3, "Unknown", "value"},
        {"inkmax", "300", 3, "inkmax", "300"},
    };
    for (const Case& c : cases) {
        StrandProfiler profiler;
        EXPECT_EQ(profiler.SetOption(c.key, c.value), c.result) << c.key << " = " << c.value;
        // With a new profiler per row, a count of 1 shows that a renamed option is not stored
        // under its old key as well.
        EXPECT_EQ(profiler.GetOptions().GetCount(), 1) << c.key;
        EXPECT_TRUE(profiler.GetOptions().Contains(c.storedKey)) << c.key;
        EXPECT_EQ(profiler.GetOptions().GetString(c.storedKey), c.storedValue) << c.key;
    }
}

TEST(StrandProfilerOptions, EveryProfileTypeNameIsAcceptedExactly)
{
    StrandProfiler profiler;
    int32_t count = 0;
    const StrandProfileType* types = StrandProfiler::GetProfileTypes(count);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(profiler.SetOption("ProfileType", types[i].name), 0) << types[i].name;
        // Relies on each type name having a lower-case letter; one written in capitals throughout
        // would be accepted here and fail the test.
        EXPECT_EQ(profiler.SetOption("ProfileType", HLString(types[i].name).ToUpper()), 3) << types[i].name;
    }
}

TEST(StrandProfilerOptions, GetFallsBackToTheDefaultAndStoresItOnlyWhenAsked)
{
    StrandProfiler profiler;
    // With false as the last argument the default is returned but not stored, which the count of 0
    // confirms; with true the next read finds it in the options.
    EXPECT_EQ(profiler.GetOption("Creator", "Hrln", false), "Hrln");
    EXPECT_EQ(profiler.GetOptions().GetCount(), 0);
    EXPECT_EQ(profiler.GetOption("SaveProfilerInfo", "1", true), "1");
    EXPECT_EQ(profiler.GetOptions().GetString("SaveProfilerInfo"), "1");

    // A stored empty value reads as the default.
    profiler.SetOption("Copyright", "");
    EXPECT_EQ(profiler.GetOption("Copyright", "Free", false), "Free");
    profiler.SetOption("Copyright", "Mine");
    EXPECT_EQ(profiler.GetOption("Copyright", "Free", false), "Mine");
}

TEST(StrandProfilerOptions, OldKeysAreReadThroughTheirSuccessors)
{
    StrandProfiler profiler;
    EXPECT_EQ(profiler.SetOption("DLOptimizationMode", "dE2000"), 0);
    EXPECT_EQ(profiler.GetOption("DLOptimizationMode", "", false), "dE2000");
    EXPECT_EQ(profiler.GetOption("OptimizationMode", "", false), "dE2000");
    // Also with a default of its own, which a missing old key must not answer instead.
    profiler.SetOption("DLOptimizationLimit", "3.5");
    EXPECT_EQ(profiler.GetOption("DLOptimizationLimit", "1", false), "3.5");
    // Storing is requested here, but the successor already has a value. Neither the default "dE76"
    // nor the old key may end up in the options.
    EXPECT_EQ(profiler.GetOption("DLOptimizationMode", "dE76", true), "dE2000");
    EXPECT_FALSE(profiler.GetOptions().Contains("DLOptimizationMode"));
    // Successors are not read through the old keys.
    StrandProfiler other;
    // Writes to the database directly, since SetOption would rename the key. This is the one way
    // to get an old key stored, and reading the successor must then ignore it.
    other.GetOptions().SetString("DLOptimizationMode", "dE76");
    EXPECT_EQ(other.GetOption("OOGMethod", "none", false), "none");
}

TEST(StrandProfilerOptions, ImportMergesAFileOverTheOptionsAndExportWritesThemBack)
{
    HLScratchFolder scratch;
    StrandProfiler source;
    source.SetOption("InkTotal", "320");
    source.SetOption("ProfileType", "DeviceLink");
    // The value has a two-byte UTF-8 character and a comma, so it shows that neither is altered on
    // the way through the text file.
    source.SetOption("Description", "K\xC3\xB6ln 1,5");
    const HLFileSpec file(scratch.Path("options.txt").c_str());
    source.ExportOptions(file);

    StrandProfiler target;
    target.SetOption("InkTotal", "300");
    target.SetOption("InkMax", "95");
    // "InkTotal" is in both and the file wins, 320 over 300; "InkMax" is missing from the file and
    // stays. With the two other imported options that makes 4.
    target.ImportOptions(file);
    EXPECT_EQ(target.GetOptions().GetString("InkTotal"), "320");
    EXPECT_EQ(target.GetOptions().GetString("InkMax"), "95");
    EXPECT_EQ(target.GetOptions().GetString("ProfileType"), "DeviceLink");
    EXPECT_EQ(target.GetOptions().GetString("Description"), "K\xC3\xB6ln 1,5");
    EXPECT_EQ(target.GetOptions().GetCount(), 4);

    // Unknown names are imported unchecked.
    const std::string path = scratch.Write("more.txt", "NotAnOption = 1\n");
    // SetOption would answer 3 for this key; the import takes it without complaint.
    target.ImportOptions(HLFileSpec(path.c_str()));
    EXPECT_EQ(target.GetOptions().GetString("NotAnOption"), "1");
}

TEST(StrandProfilerOptions, ImportOfWhatCannotBeReadChangesNothing)
{
    HLScratchFolder scratch;
    StrandProfiler profiler;
    profiler.SetOption("InkTotal", "300");
    // A missing file raises an error, whereas a folder and an empty file spec are passed over
    // silently. In none of these cases may the stored option change.
    EXPECT_EQ(Raised([&] { profiler.ImportOptions(HLFileSpec(scratch.Path("missing.txt").c_str())); }).GetCode(),
              FileNotOpen);
    profiler.ImportOptions(HLFileSpec((scratch.Path() + "/").c_str()));
    profiler.ImportOptions(HLFileSpec());
    EXPECT_EQ(profiler.GetOptions().GetCount(), 1);

    // A file named as a profile that is none is the profile reader's error.
    const std::string notAProfile = scratch.Path("options.icc");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the import opens the file.
    std::ofstream(notAProfile) << "InkTotal = 280\n";
    // The text would be a valid option file; the ".icc" name sends it to the profile reader. After
    // the error "InkTotal" must still be 300, not 280.
    EXPECT_NE(Raised([&] { profiler.ImportOptions(HLFileSpec(notAProfile.c_str())); }).GetCode(), NoErr);
    EXPECT_EQ(profiler.GetOptions().GetString("InkTotal"), "300");
    EXPECT_EQ(profiler.GetOptions().GetCount(), 1);
}

TEST(StrandProfilerOptions, ImportOfAProfileMergesItsInfoAndNamesItsSpaces)
{
    HLScratchFolder scratch;
    HLDataBase stored;
    stored.SetString("InkTotal", "280");
    stored.SetString("ProfileType", "Printer");
    HLICCProfile profile;
    // The colour space and PCS of the header become "SrcType" and "DstType" on import. The
    // signature "Lab " has a trailing blank, which the option value "Lab" lacks.
    profile.GetHeader()->deviceClass = HLICCSig("prtr");
    profile.GetHeader()->colorSpace = HLICCSig("CMYK");
    profile.GetHeader()->pcs = HLICCSig("Lab ");
    HLWriteProfileInfoTag(&profile, stored, false);
    const HLFileSpec withInfo(scratch.Path("printer.icc").c_str());
    profile.WriteToFile(withInfo, kHLICCWriteVersion2, true, true);

    StrandProfiler profiler;
    profiler.SetOption("InkTotal", "300");
    profiler.SetOption("InkMax", "95");
    profiler.ImportOptions(withInfo);
    EXPECT_EQ(profiler.GetOptions().GetString("InkTotal"), "280");
    EXPECT_EQ(profiler.GetOptions().GetString("InkMax"), "95");
    EXPECT_EQ(profiler.GetOptions().GetString("ProfileType"), "Printer");
    EXPECT_EQ(profiler.GetOptions().GetString("SrcType"), "CMYK");
    EXPECT_EQ(profiler.GetOptions().GetString("DstType"), "Lab");

    // Spaces the profile's options name themselves are kept; no 'Info' adds only the spaces.
    stored.SetString("SrcType", "Own");
    // The options now name "SrcType" themselves, so "Own" must win over the "CMYK" of the header.
    HLWriteProfileInfoTag(&profile, stored, true);
    profile.WriteToFile(withInfo, kHLICCWriteVersion2, true, true);
    StrandProfiler second;
    second.ImportOptions(withInfo);
    EXPECT_EQ(second.GetOptions().GetString("SrcType"), "Own");
    EXPECT_EQ(second.GetOptions().GetString("InkTotal"), "280");
    // Nothing is set on this profile, so the two imported options, "RGB" and "XYZ", come from the
    // header of a new profile.
    HLICCProfile bare;
    const HLFileSpec withoutInfo(scratch.Path("bare.icc").c_str());
    bare.WriteToFile(withoutInfo, kHLICCWriteVersion2, true, true);
    StrandProfiler third;
    third.ImportOptions(withoutInfo);
    EXPECT_EQ(third.GetOptions().GetCount(), 2);
    EXPECT_EQ(third.GetOptions().GetString("SrcType"), "RGB");
    EXPECT_EQ(third.GetOptions().GetString("DstType"), "XYZ");
}
