/*
 * Checks which ICC profiles a pixel map takes and hands out, which class serves a file, and that
 * format conversion leaves a line on a debug channel. The profile tests follow reference counts
 * through set, replace, clear and destruction, so a leak or a double release shows up as a wrong
 * count. The file class tests swap the registered image classes through scoped objects, and the
 * last test redirects process-wide debug settings that it must put back itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../HLIO/HLScratchFolder.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFileType.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapPSD.h"
#include "HLPixMapTestClasses.h"
#include "HLTestSupport.h"
#include "HLTools/HLDebug.h"

namespace {

using namespace HLColorTypes;

// The array references accept only four characters plus the terminator, so "RGB " needs its
// trailing blank to compile. The caller owns the one reference of the new profile.
HLICCProfile* NewProfile(const char (&deviceClass)[5], const char (&space)[5])
{
    auto* profile = new HLICCProfile();
    profile->GetHeader()->deviceClass = HLFourCharCode(deviceClass);
    profile->GetHeader()->colorSpace = HLFourCharCode(space);
    return profile;
}

}  // namespace

TEST(HLPixMapProfile, CheckedProfileMatchesTheColorType)
{
    HLObjectPtr<HLICCProfile> cmyk(NewProfile("prtr", "CMYK"), true);
    HLObjectPtr<HLICCProfile> rgb(NewProfile("mntr", "RGB "), true);
    {
        HLPixMap map;
        map.Allocate(2, 2, kRGB, 1, 0, 0);
        EXPECT_EQ(map.GetProfile(false), nullptr);
        map.SetProfile(cmyk.GetPtr(), false);
        EXPECT_EQ(cmyk->GetRefCount(), 2);
        // With true the map hides a profile whose colour space does not fit its own type, here
        // CMYK on an RGB map; with false it returns whatever is attached.
        EXPECT_EQ(map.GetProfile(true), nullptr);
        EXPECT_EQ(map.GetProfile(false), cmyk.GetPtr());
        // The same profile again keeps one reference.
        map.SetProfile(cmyk.GetPtr(), false);
        EXPECT_EQ(cmyk->GetRefCount(), 2);
        // Passing true hands the caller's reference over. The map already holds this profile, so
        // the surplus one is dropped: 2, then 3 after AddRef, then 2 again.
        cmyk->AddRef();
        map.SetProfile(cmyk.GetPtr(), true);
        EXPECT_EQ(cmyk->GetRefCount(), 2);

        rgb->AddRef();
        map.SetProfile(rgb.GetPtr(), true);
        EXPECT_EQ(cmyk->GetRefCount(), 1);
        EXPECT_EQ(rgb->GetRefCount(), 2);
        EXPECT_EQ(map.GetProfile(true), rgb.GetPtr());
        map.Clear();
        EXPECT_EQ(map.GetProfile(false), nullptr);
        EXPECT_EQ(rgb->GetRefCount(), 1);
        // Attached once more after Clear, so that the destructor has a reference to give back.
        map.SetProfile(rgb.GetPtr(), false);
    }
    // The destructor releases it.
    EXPECT_EQ(rgb->GetRefCount(), 1);
}

TEST(HLPixMapProfile, LoadProfileKeepsDeviceProfilesOnly)
{
    HLScratchFolder scratch;
    struct Case
    {
        const char* deviceClass;
        bool attached;
    };
    const Case cases[] = {{"scnr", true}, {"mntr", true}, {"prtr", true}, {"link", false}, {"abst", false},
                          {"nmcl", false}};
    for (const Case& c : cases) {
        const std::string path = scratch.Path(std::string(c.deviceClass) + ".icc");
        // The table holds plain pointers, so the four characters are copied into a zero-filled
        // array of five, which keeps the terminator.
        char deviceClass[5] = {};
        std::memcpy(deviceClass, c.deviceClass, 4);
        HLObjectPtr<HLICCProfile> written(new HLICCProfile(), true);
        written->GetHeader()->deviceClass = HLFourCharCode(deviceClass);
        written->GetHeader()->colorSpace = HLFourCharCode("RGB ");
        written->WriteToFile(HLFileSpec(path.c_str()), 0, false, true);

        HLPixMap map;
        map.Allocate(1, 1, kRGB, 1, 0, 0);
        map.LoadProfile(HLFileSpec(path.c_str()));
        HLICCProfile* loaded = map.GetProfile(false);
        EXPECT_EQ(loaded != nullptr, c.attached) << c.deviceClass;
        if (loaded) {
            EXPECT_EQ(loaded->GetDeviceClass(), HLFourCharCode(deviceClass));
            // The map is the sole owner: loading leaves no extra reference behind, and GetProfile
            // adds none for the caller.
            EXPECT_EQ(loaded->GetRefCount(), 1);
        }
    }
    HLPixMap map;
    EXPECT_NE(Raised([&] { map.LoadProfile(HLFileSpec(scratch.Path("missing.icc").c_str())); }).GetCode(), 0);
    EXPECT_EQ(map.GetProfile(false), nullptr);
    EXPECT_FALSE(map.AcceptsProfile(nullptr));
}

TEST(HLPixMapFileClasses, CreateForFileByFileType)
{
    using namespace HLPixMapTest;
    HLScratchFolder scratch;
    // Without any image class registered but the built-in Photoshop documents.
    {
        TestImageClasses none({});
        WithoutTiffClass noTiff;
        for (const char* name : {"chart.txt", "chart.tif", "chart.pnm"})
            EXPECT_EQ(HLPixMap::CreateForFile(HLFileSpec(scratch.Path(name).c_str())), nullptr) << name;
        // No such file was written, so the extension alone selects the class.
        HLPixMap* psd = HLPixMap::CreateForFile(HLFileSpec(scratch.Path("chart.psd").c_str()));
        EXPECT_NE(dynamic_cast<HLPixMapPSD*>(psd), nullptr);
        if (psd)
            psd->Release();
        EXPECT_EQ(HLPixMap::CreateForFile(HLFileSpec()), nullptr);
        EXPECT_EQ(HLPixMap::CreateForFile(HLFileSpec(HLString(scratch.Path().c_str()) + "/")), nullptr);
    }
    // The class by type; ".pnm" shares JPEG 2000's type and goes to the PPM class; a factory that
    // gives nothing is no error.
    TestImageClasses classes({"PixMapPSD", "PixMapPPM"});
    // The JPEG 2000 class is registered with a factory that returns nothing, so a map for "a.pnm"
    // proves that the PPM class was asked.
    TestImageClasses failing({"PixMapJpeg2000", "PixMapJpeg"}, CreateNothing);
    WithoutTiffClass noTiff;
    for (const char* name : {"a.psd", "a.pnm", "a.ppm", "a.jp2", "a.jpg", "a.tif", "a.txt", "a.pdf"}) {
        HLPixMap* map = HLPixMap::CreateForFile(HLFileSpec(scratch.Path(name).c_str()));
        const std::string n(name);
        const bool expected = n == "a.psd" || n == "a.pnm" || n == "a.ppm";
        EXPECT_EQ(map != nullptr, expected) << name;
        if (map) {
            // This holds for "a.psd" too: a registered class takes precedence over the built-in
            // Photoshop one.
            EXPECT_NE(dynamic_cast<TestImageMap*>(map), nullptr);
            EXPECT_EQ(map->GetRefCount(), 1);
            map->Release();
        }
    }
    // A file without a known extension is sniffed.
    const std::string sniffed = scratch.Path("image");
    std::ofstream(sniffed, std::ios::binary) << "8BPS\x00\x01";
    HLPixMap* map = HLPixMap::CreateForFile(HLFileSpec(sniffed.c_str()));
    EXPECT_NE(map, nullptr);
    if (map)
        map->Release();
}

TEST(HLPixMapFileClasses, FormatConversionIsTimedOnThePixMapChannel)
{
    const bool wasOn = HLDebugIsChannelOn(kHLDebugChannelPixMap);
    HLStream* old = HLDebugGetChannelStream(kHLDebugChannelPixMap);
    // Keeps the previous stream alive while the channel points elsewhere; this reference is handed
    // back when the stream is restored with true.
    if (old)
        old->AddRef();
    auto* log = new HLBuffer();
    // With false the test keeps its own reference to the log, so it can still read the log and
    // must release it at the end.
    HLDebugSetChannelStream(kHLDebugChannelPixMap, log, false);
    HLDebugSetChannelOn(kHLDebugChannelPixMap, true);

    HLPixMap map;
    map.Allocate(3, 2, kRGB, 1, 0, 7);
    map.ConvertFormat(0);
    // The log accumulates, so this copy has to be taken before the second conversion to show that
    // the first one wrote no convert line.
    const HLString before = log->GetString();
    map.ConvertFormat(2);
    const HLString after = log->GetString();

    HLDebugSetChannelOn(kHLDebugChannelPixMap, wasOn);
    HLDebugSetChannelStream(kHLDebugChannelPixMap, old, true);
    log->Release();
    EXPECT_EQ(before.Find("PIXMAP CONVERT"), -1);
    EXPECT_NE(after.Find("PIXMAP CONVERT: "), -1) << after.GetCString();
}
