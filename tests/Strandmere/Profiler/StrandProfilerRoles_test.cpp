#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/HLColorTools.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerTestSupport.h"

namespace {

HLObjectPtr<HLICCProfile> StrandRoleProfile(const char* description)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->SetDescription(description);
    return profile;
}

// A CMY chart whose Lab darkens with the ink amounts: L* = 95 - 0.25 (C + M + Y).
HLColorChart StrandRoleChart()
{
    const int32_t steps = 3, n = steps * steps * steps;
    HLMatrix device(3, n, HLColorTypes::kCMY), lab(3, n, HLColorTypes::kLab);
    for (int32_t i = 0; i < n; ++i) {
        const double c = 50.0 * (i % steps), m = 50.0 * (i / steps % steps), y = 50.0 * (i / steps / steps);
        device.GetRef(0, i) = c;
        device.GetRef(1, i) = m;
        device.GetRef(2, i) = y;
        lab.GetRef(0, i) = 95 - 0.25 * (c + m + y);
        lab.GetRef(1, i) = 0.2 * (m - c);
        lab.GetRef(2, i) = 0.2 * (y - m);
    }
    return HLColorChart(device, lab, nullptr);
}

}  // namespace

TEST(StrandProfilerRoles, ObjectsAreHeldPerRoleAndReplacedWithTheirReferences)
{
    StrandProfiler profiler;
    HLObjectPtr<HLICCProfile> first = StrandRoleProfile("first"), second = StrandRoleProfile("second");
    EXPECT_EQ(profiler.SetRoleProfile("NoRole", first.Get()), ArgErr);
    EXPECT_FALSE(profiler.GetOptions().Contains("NoRole"));
    EXPECT_EQ(profiler.SetRoleProfile("refProfile", first.Get()), ArgErr);

    EXPECT_EQ(profiler.SetRoleProfile("RefProfile", first.Get()), 0);
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(profiler.GetOptions().GetString("RefProfile"), "HLICCProfileRef");
    EXPECT_EQ(profiler.SetRoleProfile("RefProfile", second.Get()), 0);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 2);
    HLObjectPtr<HLICCProfile> got(profiler.GetRoleProfile("RefProfile"), true);
    EXPECT_EQ(got.Get(), second.Get());
    EXPECT_EQ(second->GetRefCount(), 3);

    // The marker without an object, and for a name outside the eight roles, gives nothing.
    EXPECT_EQ(profiler.SetRoleProfile("AbstProfile", nullptr), 0);
    EXPECT_EQ(profiler.GetRoleProfile("AbstProfile"), nullptr);
    profiler.GetOptions().SetString("MultiColorGeneration", "HLICCProfileRef");
    EXPECT_EQ(profiler.GetRoleProfile("MultiColorGeneration"), nullptr);
    EXPECT_EQ(profiler.GetRoleProfile("SrcProfile"), nullptr);
}

TEST(StrandProfilerRoles, ProfileFilesAreFoundBesideOrInTheColourFolder)
{
    HLScratchFolder scratch;
    std::filesystem::create_directories(scratch.Path("home/data/icc"));
    HLICCProfile stored;
    stored.SetDescription("In the colour folder");
    stored.WriteToFile(HLFileSpec(scratch.Path("home/data/icc/target.icc").c_str()), kHLICCWriteVersion2, true, true);
    HLICCProfile beside;
    beside.SetDescription("By path");
    beside.WriteToFile(HLFileSpec(scratch.Path("beside.icc").c_str()), kHLICCWriteVersion2, true, true);

    StrandProfiler profiler;
    profiler.SetOption("DstProfile", "target.icc");
    HLObjectPtr<HLICCProfile> found(profiler.GetRoleProfile("DstProfile"), true);
    ASSERT_NE(found.Get(), nullptr);
    EXPECT_EQ(found->GetDescription(), "In the colour folder");
    // Files are read afresh on every call.
    HLObjectPtr<HLICCProfile> again(profiler.GetRoleProfile("DstProfile"), true);
    EXPECT_NE(again.Get(), found.Get());

    profiler.SetOption("SrcProfile", scratch.Path("beside.icc").c_str());
    HLObjectPtr<HLICCProfile> byPath(profiler.GetRoleProfile("SrcProfile"), true);
    ASSERT_NE(byPath.Get(), nullptr);
    EXPECT_EQ(byPath->GetDescription(), "By path");

    // A profile's role transform is its device-to-PCS transform: a matrix profile's white is D50.
    HLICCProfile matrix;
    StrandMatrixProfileTags(matrix);
    matrix.WriteToFile(HLFileSpec(scratch.Path("matrix.icc").c_str()), kHLICCWriteVersion2, true, true);
    profiler.SetOption("RefProfile", scratch.Path("matrix.icc").c_str());
    HLObjectPtr<HLTrafo> toPCS(profiler.GetRoleTrafo("RefProfile", 1, -3), true);
    ASSERT_NE(toPCS.GetPtr(), nullptr);
    const HLVector white =
        HLColorConvert(HLColorTypes::kLab, toPCS->DoTrafo(HLVector(3, HLColorTypes::kRGB, 255, 255, 255)));
    EXPECT_NEAR(white.At(0), 100, 0.1);
    EXPECT_NEAR(white.At(1), 0, 0.1);

    profiler.SetOption("RefProfile", "missing.icc");
    EXPECT_EQ(Raised([&] { profiler.GetRoleProfile("RefProfile"); }).GetCode(), FileNotOpen);
    scratch.Write("broken.icc", "not a profile at all, but long enough to look at its header bytes");
    profiler.SetOption("RefProfile", scratch.Path("broken.icc").c_str());
    EXPECT_NE(Raised([&] { profiler.GetRoleProfile("RefProfile"); }).GetCode(), NoErr);
}

TEST(StrandProfilerRoles, MeasurementDataGiveAModelAndNoProfile)
{
    HLScratchFolder scratch;
    const std::string path = scratch.Path("chart.txt");
    StrandRoleChart().WriteFile(HLFileSpec(path.c_str()));
    StrandProfiler profiler;
    profiler.SetOption("DstProfile", path.c_str());
    EXPECT_EQ(profiler.GetRoleProfile("DstProfile"), nullptr);
    for (int32_t quality : {-3, 0}) {
        // Relative colorimetric: the paper white maps to D50, so the white patch reads L* 100.
        HLObjectPtr<HLTrafo> model(profiler.GetRoleTrafo("DstProfile", 1, quality), true);
        ASSERT_NE(model.Get(), nullptr) << quality;
        const HLVector white =
            HLColorConvert(HLColorTypes::kLab, model->DoTrafo(HLVector(3, HLColorTypes::kCMY, 0, 0, 0)));
        EXPECT_NEAR(white.At(0), 100, 0.5) << quality;
        EXPECT_NEAR(white.At(1), 0, 0.5) << quality;
    }
    // The same data as option text.
    profiler.SetOption("RefProfile", "ProfileData");
    profiler.GetOptions().SetString("RefProfileData", StrandRoleChart().WriteText());
    HLObjectPtr<HLTrafo> fromText(profiler.GetRoleTrafo("RefProfile", 1, -3), true);
    ASSERT_NE(fromText.Get(), nullptr);

    EXPECT_EQ(profiler.GetRoleTrafo("AbstProfile", 1, -3), nullptr);
    profiler.SetOption("AbstProfile", scratch.Path("nothing.txt").c_str());
    EXPECT_NE(Raised([&] { profiler.GetRoleTrafo("AbstProfile", 1, -3); }).GetCode(), NoErr);
}

TEST(StrandProfilerRoles, SameProfileByValueObjectOrDescription)
{
    StrandProfiler profiler;
    EXPECT_TRUE(profiler.IsSameProfile("SrcProfile", "DstProfile"));
    profiler.SetOption("SrcProfile", "a.icc");
    EXPECT_FALSE(profiler.IsSameProfile("SrcProfile", "DstProfile"));
    profiler.SetOption("DstProfile", "a.icc");
    EXPECT_TRUE(profiler.IsSameProfile("SrcProfile", "DstProfile"));

    HLObjectPtr<HLICCProfile> one = StrandRoleProfile("same"), two = StrandRoleProfile("same"),
                              other = StrandRoleProfile("other");
    profiler.SetRoleProfile("SrcProfile", one.Get());
    profiler.SetRoleProfile("DstProfile", two.Get());
    EXPECT_TRUE(profiler.IsSameProfile("SrcProfile", "DstProfile"));
    profiler.SetRoleProfile("DstProfile", other.Get());
    EXPECT_FALSE(profiler.IsSameProfile("SrcProfile", "DstProfile"));
    profiler.SetRoleProfile("DstProfile", nullptr);
    EXPECT_FALSE(profiler.IsSameProfile("SrcProfile", "DstProfile"));
    profiler.SetRoleProfile("SrcProfile", nullptr);
    EXPECT_TRUE(profiler.IsSameProfile("SrcProfile", "DstProfile"));
    // The marker counts only for the source and destination pair.
    profiler.SetRoleProfile("RefProfile", one.Get());
    profiler.SetRoleProfile("AbstProfile", one.Get());
    EXPECT_FALSE(profiler.IsSameProfile("RefProfile", "AbstProfile"));
}

TEST(StrandProfilerRoles, PathsAreUTF8AndOnlyOtherTextIsLatin1)
{
    HLScratchFolder scratch;
    const std::string folder = scratch.Path("\u03a9");
    std::filesystem::create_directories(folder);
    HLICCProfile stored;
    StrandMatrixProfileTags(stored);
    stored.SetDescription("Pr\u00e9ss");
    const std::string named = folder + "/pr\u00e9ss.icc", bare = folder + "/r\u00e9f", latin = scratch.Path("pr\u00e9ss.icc");
    for (const std::string& path : {named, bare, latin})
        stored.WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    const std::string chart = folder + "/donn\u00e9es.txt";
    StrandRoleChart().WriteFile(HLFileSpec(chart.c_str()));

    StrandProfiler profiler;
    // "pr\xe9ss.icc" is no UTF-8: it is read as Latin-1 and names the same file as UTF-8.
    const std::string latinText = scratch.Path("pr\xe9ss.icc");
    for (const std::string& path : {named, bare, latinText}) {
        profiler.SetOption("DstProfile", path.c_str());
        HLObjectPtr<HLICCProfile> found(profiler.GetRoleProfile("DstProfile"), true);
        ASSERT_NE(found.Get(), nullptr) << path;
        EXPECT_EQ(found->GetDescription(), "Pr\u00e9ss") << path;
        HLObjectPtr<HLTrafo> toPCS(profiler.GetRoleTrafo("DstProfile", 1, -3), true);
        ASSERT_NE(toPCS.Get(), nullptr) << path;
        EXPECT_EQ(toPCS->GetSrcType(), HLColorTypes::kRGB) << path;
    }
    // Measurement data at such a path give their model.
    profiler.SetOption("RefProfile", chart.c_str());
    HLObjectPtr<HLTrafo> model(profiler.GetRoleTrafo("RefProfile", 1, -3), true);
    ASSERT_NE(model.Get(), nullptr);
    EXPECT_EQ(model->GetSrcType(), HLColorTypes::kCMY);
}
