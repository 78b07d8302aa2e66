/*
 * Runs the profiler's device-link routine with links that record their settings instead of
 * computing, then compares those settings, the options stored back and the written profile with
 * expected values. The factory override gives the routine a StrandRecordedLink and keeps hold of
 * it; RunDeviceLink sets type, roles and options before Calculate, and the tests read the links
 * afterwards. The printer profiles are shared between tests, so a test that needs a changed one
 * alters a copy. One file test uses the plain profiler instead and compares its computed table
 * with LittleCMS.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCSpecialProfiles.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLIO/HLProgress.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "StrandLinkTestSupport.h"

namespace {

// A link that keeps what it was given and, built, passes CMYK through: the routine's table is
// sampled from it without the cost of a computed link.
class StrandRecordedLink : public HLDeviceLinkTrafo
{
public:
    // Stays -1 when the link was not built or got no HLSubProgress, so a comparison with 0.1 or
    // 0.9 then fails.
    double buildEnd = -1;

    void Build(HLProgress* progress) override
    {
        // The routine passes a sub-progress even though the tests call Calculate with null. The
        // end of its range tells which share of the run was reserved for building: 0.9 for a slow
        // build, 0.1 for a quick one.
        if (auto* sub = dynamic_cast<HLSubProgress*>(progress))
            sub->GetRange(nullptr, &buildEnd);
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        // As CMYK passes unchanged, a difference between input and output of the written table
        // comes from what the routine puts around the link, such as a channel order or a following
        // transform.
        chain->Append(new HLDefaultColorTrafo(HLColorTypes::kCMYK, HLColorTypes::kCMYK), true);
        SetChain(chain.GetPtr(), false);
    }
};

// The profiler with recorded links, in the order the routine asked for them.
class StrandDeviceLinkProbe : public StrandProfiler
{
public:
    // Entry 0 is the main link; entry 1 exists only when the run adds a separate ink-saving link.
    std::vector<HLObjectPtr<StrandRecordedLink>> links;

protected:
    HLDeviceLinkTrafo* CreateDeviceLinkTrafo() override
    {
        auto* link = new StrandRecordedLink();
        // Keeping the link here lets the tests read its settings after Calculate has returned.
        links.emplace_back(link);
        return link;
    }
};

// Two CMYK printing conditions: the printer fixture and one with perceptual tables alone, on
// coarser grids, whose black prints lighter.
struct StrandLinkProfiles
{
    HLObjectPtr<HLICCProfile> first = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfile> second = StrandMakeSecondPrinter();

    // The embedding test tells the destination from the source by this description.
    StrandLinkProfiles() { second->SetDescription("second printer"); }
};

// Built on the first call and then shared. The const reference doesn't protect the profiles behind
// the pointers, so a test must not modify them in place.
const StrandLinkProfiles& LinkProfiles()
{
    static const StrandLinkProfiles profiles;
    return profiles;
}

// A "DeviceLink" run between the two objects (the same one at both ends when same is set).
void RunDeviceLink(StrandDeviceLinkProbe& profiler, bool same, const StrandLinkOptions& options)
{
    // Roles set on the profiler before this function stay in force, which is how the tests add
    // "DLMergeProfile", "Dst2DstProfile" or "AbstProfile".
    profiler.SetOption("ProfileType", "DeviceLink");
    profiler.SetRoleProfile("SrcProfile", LinkProfiles().first.Get());
    profiler.SetRoleProfile("DstProfile", same ? LinkProfiles().first.Get() : LinkProfiles().second.Get());
    // Options come after the type, in the order listed, so a repeated key ends with its last
    // value.
    for (const auto& [key, value] : options)
        profiler.SetOption(key, value);
    profiler.Calculate(nullptr);
}

size_t StrandSequenceCount(const HLLcmsProfile& profile, cmsTagSignature signature)
{
    const auto* sequence = static_cast<const cmsSEQ*>(cmsReadTag(profile.Get(), signature));
    // The largest size_t marks a tag that gave no object, which keeps it apart from a count that
    // was really read.
    return sequence ? sequence->n : size_t(-1);
}

}  // namespace

// Follows single options through the routine to the link's getters, and checks what a run without
// them falls back to.
TEST(StrandProfilerDeviceLinkType, QualityProgressAndAmountsReachTheLink)
{
    struct Case
    {
        StrandLinkOptions options;
        // In the rows that set "DLQuality" the level is 4 minus the option: "1" gives 3, "3" gives
        // 1 and "4" gives 0. Without it, grid 5 gives 3 and grid 3 gives 0.
        int32_t quality;
        // The build gets the short range up to 0.1 in the rows with level 0 and in the one with
        // "DLType" 0, even though that one has level 1.
        double buildEnd;
        int32_t preferBlack;
        // A percentage as in the option, 100 by default; "auto" arrives as -1.
        double bypass;
        // The compression works as a ratio in both directions: "25" gives 1 + 0.25 = 1.25, and
        // "-25" gives 1 / 1.25 = 0.8, not 0.75.
        double chroma;
    };
    const Case cases[] = {
        // Without "DLQuality" the grid sets the level; a small grid keeps the others quick.
        {{}, 1, 0.9, 0, 100, 1.0},
        {{{"DLQuality", "1"}, {"GridA2B0", "3"}}, 3, 0.9, 0, 100, 1.0},
        {{{"DLQuality", "4"}, {"GridA2B0", "3"}}, 0, 0.1, 0, 100, 1.0},
        {{{"GridA2B0", "5"}}, 3, 0.9, 0, 100, 1.0},
        {{{"GridA2B0", "3"}}, 0, 0.1, 0, 100, 1.0},
        {{{"PreferBlackTAC", "1"}, {"DLBypassBlack", "auto"}, {"DLQuality", "3"}, {"GridA2B0", "3"}}, 1, 0.9, 2, -1,
         1.0},
        {{{"DLBypassBlack", "60"}, {"ChromaCompression", "-25"}, {"DLQuality", "3"}, {"GridA2B0", "3"}}, 1, 0.9, 0,
         60, 0.8},
        {{{"ChromaCompression", "25"}, {"DLType", "0"}, {"DLQuality", "3"}, {"GridA2B0", "3"}}, 1, 0.1, 0, 100, 1.25},
    };
    for (const Case& c : cases) {
        // The label is only the first option's name, so rows that begin with the same option share
        // it; the values in the failure message tell them apart.
        const std::string label = c.options.empty() ? std::string("defaults") : c.options[0].first;
        StrandDeviceLinkProbe profiler;
        RunDeviceLink(profiler, false, c.options);
        // Stops the test here if no link was made, because links[0] is read next.
        ASSERT_EQ(profiler.links.size(), 1u) << label;
        const StrandRecordedLink& link = *profiler.links[0].Get();
        EXPECT_EQ(link.GetQuality(), c.quality) << label;
        EXPECT_DOUBLE_EQ(link.buildEnd, c.buildEnd) << label;
        EXPECT_EQ(link.GetPreferBlackMode(), c.preferBlack) << label;
        EXPECT_DOUBLE_EQ(link.GetBypassBlack(), c.bypass) << label;
        EXPECT_DOUBLE_EQ(link.GetChromaFactor(), c.chroma) << label;
    }

    // The defaults of the other settings, the three amounts stored back.
    StrandDeviceLinkProbe profiler;
    RunDeviceLink(profiler, false, {{"GridA2B0", "3"}});
    const StrandRecordedLink& link = *profiler.links[0].Get();
    EXPECT_EQ(link.GetMethod(), HLDeviceLinkMethod::kKeepSeparation);
    EXPECT_EQ(link.GetIntent1(), 0);
    EXPECT_EQ(link.GetOOGMethod(), 21);
    EXPECT_DOUBLE_EQ(link.GetInkRange(), 0.2);
    EXPECT_DOUBLE_EQ(link.GetInkRangeClipping(), 1.0);
    EXPECT_DOUBLE_EQ(link.GetExceptionRange(), 0.01);
    EXPECT_EQ(link.GetExceptionFlags(), 0);
    EXPECT_EQ(link.GetOptimisationFlags(), 0);
    EXPECT_TRUE(link.GetExceptionList().IsEmpty());
    // Amounts are stored as short decimal text: 0.2 as "0.2", but 1.0 as "1".
    EXPECT_EQ(profiler.GetOption("DLBypassBlack", "", false), HLString("100"));
    EXPECT_EQ(profiler.GetOption("DLOptimizeInkRange", "", false), HLString("0.2"));
    EXPECT_EQ(profiler.GetOption("DLOptimizeInkRangeClipping", "", false), HLString("1"));
    // The fallback handed to GetOption comes back, so this run stored no automatic exceptions.
    EXPECT_EQ(profiler.GetOption("DLExceptions-Auto", "none", false), HLString("none"));
    EXPECT_NE(link.GetSrcTrafo(), nullptr);
    EXPECT_NE(link.GetDstInverseTrafo(), nullptr);
}

// With a display as destination the length of the build range depends on the rendering.
TEST(StrandProfilerDeviceLinkType, LinksToThreeChannelsAreQuickForTheColorimetricIntents)
{
    HLObjectPtr<HLICCProfile> display = HLMakeMatrixFixture(HLICCSig("mntr"));
    // "DLQuality" 3 with this grid gives the long range up to 0.9 for a CMYK destination in the
    // first test. The 0.1 for "1" and "10" therefore comes from rendering and destination, not
    // from the quality.
    for (const auto& [rendering, end] : {std::pair<const char*, double>{"1", 0.1}, {"10", 0.1}, {"11", 0.9}}) {
        StrandDeviceLinkProbe profiler;
        // Set up by hand, since RunDeviceLink takes its destination from the two CMYK fixtures.
        profiler.SetOption("ProfileType", "DeviceLink");
        profiler.SetOption("GridA2B0", "3");
        profiler.SetOption("DLQuality", "3");
        profiler.SetOption("Rendering", rendering);
        profiler.SetRoleProfile("SrcProfile", LinkProfiles().first.Get());
        profiler.SetRoleProfile("DstProfile", display.Get());
        profiler.Calculate(nullptr);
        ASSERT_EQ(profiler.links.size(), 1u) << rendering;
        EXPECT_DOUBLE_EQ(profiler.links[0]->buildEnd, end) << rendering;
    }
}

TEST(StrandProfilerDeviceLinkType, OptionTextsAndAmountsAsTheLinkReceivesThem)
{
    StrandDeviceLinkProbe profiler;
    RunDeviceLink(profiler, false,
                  {{"DLExceptionList", "Spot CMYK 30 40 50 0 Border Auto\n"}, {"DLExceptionRange", "3"},
                   {"DLExceptions", "1"}, {"DLOptimizeExceptions", "4"}, {"DLReplaceCMY", "20"}, {"DLAddBlack", "10"},
                   {"DLAddCMY", "-5"}, {"Rendering", "9"}, {"PerceptualCompression2", "10"},
                   {"PerceptualCompressionMergeFactor", "30"}, {"OOGMethod", "2"}, {"DLType", "12"},
                   {"DLOptimizeInkRange", "0.5"}, {"DLOptimizeInkRangeClipping", "0.25"}});
    ASSERT_EQ(profiler.links.size(), 1u);
    const StrandRecordedLink& link = *profiler.links[0].Get();
    // The rules are read against the grid of the table: 11 points for CMYK at the default size.
    EXPECT_EQ(link.GetExceptionList(), HLString("GridSize 11\nSpot CMYK 30 40 50 0 Border Auto\n"));
    // Options in percent reach the link as fractions: 3 becomes 0.03, 20 becomes 0.2, and -5
    // becomes -0.05 with its sign kept. The two ink ranges further down are fractions already and
    // pass as written.
    EXPECT_DOUBLE_EQ(link.GetExceptionRange(), 0.03);
    // Different profiles add no exceptions of their own.
    EXPECT_EQ(link.GetExceptionFlags(), 1);
    EXPECT_EQ(link.GetOptimisationFlags(), 4);
    EXPECT_DOUBLE_EQ(link.GetReplaceCMY(), 0.2);
    EXPECT_DOUBLE_EQ(link.GetAddBlack(), 0.1);
    EXPECT_DOUBLE_EQ(link.GetAddCMY(), -0.05);
    // "Rendering" supplies the first intent and "PerceptualCompression2" the second; the merge
    // factor of 30 percent becomes a mix of 0.3 between them.
    EXPECT_EQ(link.GetIntent1(), 9);
    EXPECT_EQ(link.GetIntent2(), 10);
    EXPECT_DOUBLE_EQ(link.GetMixFactor(), 0.3);
    // An explicit method replaces the 21 that the defaults give for the same two profiles.
    EXPECT_EQ(link.GetOOGMethod(), 2);
    EXPECT_EQ(link.GetMethod(), HLDeviceLinkMethod::kOptimizeBlack);
    EXPECT_DOUBLE_EQ(link.GetInkRange(), 0.5);
    EXPECT_DOUBLE_EQ(link.GetInkRangeClipping(), 0.25);
    // The ink limits of the destination's separation reach the link.
    EXPECT_EQ(link.GetDstInkLimits().GetDim(), 4);
    // Only the sign is checked, because the amount depends on the second fixture.
    EXPECT_GT(link.GetTotalInk(), 0.0);
}

// When source and destination are the same profile the routine adds exception and optimisation
// flags of its own, depending on "DLType"; for two different profiles only the flags given in the
// options arrive.
TEST(StrandProfilerDeviceLinkType, OnePrintingConditionKeepsPureAndSpecialColours)
{
    using namespace HLExceptionFlags;
    struct Case
    {
        const char* name;
        // True puts the first fixture at both ends.
        bool same;
        StrandLinkOptions options;
        int32_t exceptions;
        int32_t optimisation;
        // Each row with one profile at both ends gets method 2, even "no clipping", whose flags
        // are all zero. The method thus follows from the equal ends and not from the flags.
        int32_t oogMethod;
    };
    // Adding CMY takes the same bit, 0x2000, out of both masks: 0xB1F0 becomes 0x91F0 and 0x82200
    // becomes 0x80200. A clipping range of 0 switches off both sets altogether.
    const Case cases[] = {
        {"InkSaving", true, {{"DLType", "8"}}, 0xB1F0, 0x82200, 2},
        {"InkSaving adding CMY", true, {{"DLType", "8"}, {"DLAddCMY", "5"}}, 0x91F0, 0x80200, 2},
        {"MaximizeBlack", true, {{"DLType", "2"}}, 0xB1F0, 0x82200, 2},
        {"MinimizeBlack", true, {{"DLType", "3"}}, 0x10F0, 0, 2},
        {"no clipping", true, {{"DLType", "8"}, {"DLOptimizeInkRangeClipping", "0"}}, 0, 0, 2},
        {"two conditions", false, {{"DLType", "8"}, {"DLExceptions", "1"}, {"DLOptimizeExceptions", "2"}}, 1, 2, 21},
    };
    for (const Case& c : cases) {
        StrandDeviceLinkProbe profiler;
        RunDeviceLink(profiler, c.same, c.options);
        ASSERT_EQ(profiler.links.size(), 1u) << c.name;
        const StrandRecordedLink& link = *profiler.links[0].Get();
        EXPECT_EQ(link.GetExceptionFlags(), c.exceptions) << c.name;
        EXPECT_EQ(link.GetOptimisationFlags(), c.optimisation) << c.name;
        EXPECT_EQ(link.GetOOGMethod(), c.oogMethod) << c.name;
    }
}

// "DLApplyInkSave" splits the work over two links: the first converts from source to destination,
// the second saves ink within the destination.
TEST(StrandProfilerDeviceLinkType, InkSavingIsASecondLinkOnTheDestination)
{
    const StrandLinkOptions options = {{"DLApplyInkSave", "1"}, {"DLReplaceCMY", "30"}, {"DLAddBlack", "10"},
                                       {"DLAddCMY", "5"}, {"Rendering", "0"}, {"DLType", "1"}};
    StrandDeviceLinkProbe profiler;
    RunDeviceLink(profiler, false, options);
    ASSERT_EQ(profiler.links.size(), 2u);
    const StrandRecordedLink& first = *profiler.links[0].Get();
    const StrandRecordedLink& second = *profiler.links[1].Get();
    EXPECT_EQ(first.GetMethod(), HLDeviceLinkMethod::kKeepSeparation);
    // The amounts are divided between the links. The additions of black and CMY act in the first,
    // the replacement of CMY only in the second, so that none of them is applied twice.
    EXPECT_DOUBLE_EQ(first.GetReplaceCMY(), 0.0);
    EXPECT_DOUBLE_EQ(first.GetAddBlack(), 0.1);
    EXPECT_DOUBLE_EQ(first.GetAddCMY(), 0.05);
    // The two builds share the usual range of 0.9 in equal parts, the first ending at 0.45 and the
    // second at 0.9.
    EXPECT_DOUBLE_EQ(first.buildEnd, 0.45);
    EXPECT_EQ(second.GetMethod(), HLDeviceLinkMethod::kInkSaving2);
    // The second link uses intent 1 although the options ask for rendering "0".
    EXPECT_EQ(second.GetIntent1(), 1);
    EXPECT_DOUBLE_EQ(second.GetReplaceCMY(), 0.3);
    EXPECT_DOUBLE_EQ(second.GetAddBlack(), 0.0);
    EXPECT_DOUBLE_EQ(second.GetAddCMY(), 0.0);
    // The second link has one printing condition at both ends and so gets the same method 2 as the
    // single links of that kind.
    EXPECT_EQ(second.GetOOGMethod(), 2);
    EXPECT_DOUBLE_EQ(second.buildEnd, 0.9);
    EXPECT_EQ(second.GetMergeTrafo(), nullptr);
    // Both ends of the second link are the destination, whose black prints lighter than the source's.
    const HLVector black(4, HLColorTypes::kCMYK, 100.0, 100.0, 100.0, 100.0);
    // Gives the L* a device-to-colour transform predicts for full ink on all four channels, which
    // is enough to tell the two fixtures apart.
    const auto lightness = [&](HLTrafo* trafo) {
        return HLColorConvert(HLColorTypes::kLab, trafo->DoTrafo(black)).At(0);
    };
    // Equal lightness shows that both ends agree; the next check, with more than 5 L* between
    // them, shows that they are the destination and not the source.
    EXPECT_NEAR(lightness(second.GetSrcTrafo()), lightness(second.GetDstTrafo()), 1e-9);
    EXPECT_GT(lightness(second.GetDstTrafo()), lightness(first.GetSrcTrafo()) + 5);
    EXPECT_NEAR(lightness(first.GetDstTrafo()), lightness(second.GetDstTrafo()), 1e-9);

    // One printing condition needs no second link.
    StrandDeviceLinkProbe same;
    RunDeviceLink(same, true, options);
    ASSERT_EQ(same.links.size(), 1u);
    // With a single link the replacement isn't held back for a second one, so it gets the 0.3
    // itself.
    EXPECT_DOUBLE_EQ(same.links[0]->GetReplaceCMY(), 0.3);
}

// Checks that the "-Auto" options hold the flags the link really got, not the text that was put
// in.
TEST(StrandProfilerDeviceLinkType, AutomaticExceptionsAreStoredAsTheLinkUsesThem)
{
    using namespace HLExceptionFlags;
    StrandDeviceLinkProbe profiler;
    HLString flags;
    // Options are text, so the combined flags are passed as a decimal number.
    flags.Format("%d", int(kAutoOff | kPurePrimaries));
    RunDeviceLink(profiler, false, {{"DLExceptions", flags.GetCString()}, {"GridA2B0", "3"}});
    ASSERT_EQ(profiler.links.size(), 1u);
    const StrandRecordedLink& link = *profiler.links[0].Get();
    HLString stored;
    // The expected text is made from the link's own getter, so the test demands agreement between
    // option and link without fixing the number.
    EXPECT_EQ(profiler.GetOption("DLExceptions-Auto", "", false), stored.Format("%d", int(link.GetExceptionFlags())));
    EXPECT_EQ(profiler.GetOption("DLOptimizeExceptions-Auto", "", false),
              stored.Format("%d", int(link.GetOptimisationFlags())));
    // "AutoOff" opens the primaries into their members before the rejected ones go.
    EXPECT_NE(link.GetExceptionFlags() & (kPureC | kPureM | kPureY), 0);
}

TEST(StrandProfilerDeviceLinkType, ChannelOrderReordersACopyOfTheDestination)
{
    const HLObjectPtr<HLICCProfile>& destination = LinkProfiles().second;
    HLObjectPtr<HLTrafo> before(destination->CreateDeviceToPCSTrafo(1, 0, nullptr), true);
    const HLVector c(4, HLColorTypes::kCMYK, 10.0, 60.0, 30.0, 20.0);
    // The colour c with its first two channels exchanged, as the order "1 0 2 3" does.
    const HLVector swapped(4, HLColorTypes::kCMYK, 60.0, 10.0, 30.0, 20.0);
    const HLVector printed = before->DoTrafo(c);

    StrandDeviceLinkProbe profiler;
    RunDeviceLink(profiler, false, {{"ChannelOrder", "1 0 2 3"}, {"GridA2B0", "5"}});
    ASSERT_EQ(profiler.links.size(), 1u);
    // The link works on the reordered destination ...
    HLTrafo* linkDestination = profiler.links[0]->GetDstTrafo();
    ASSERT_NE(linkDestination, nullptr);
    // The reordered destination given 60, 10, 30, 20 has to print what the untouched one prints
    // for 10, 60, 30, 20.
    EXPECT_LT(linkDestination->DoTrafo(swapped).Distance(printed), 0.05);
    // ... the role's profile stays as it was ...
    HLObjectPtr<HLTrafo> after(destination->CreateDeviceToPCSTrafo(1, 0, nullptr), true);
    // The far tighter bound than above is possible because this is the same profile read twice,
    // before and after the run.
    EXPECT_LT(after->DoTrafo(c).Distance(printed), 1e-9);
    // ... and the table turns the link's output back into the device's order.
    const auto out = StrandLinkConvert(HLWriteProfileBytes(*profiler.GetProfile(), 0), TYPE_CMYK_DBL,
                                       {{10, 60, 30, 20}, {0, 0, 0, 0}});
    ASSERT_EQ(out.size(), 2u);
    // The recorded link changes nothing, so only the reordering shows: 10, 60 comes out as 60, 10
    // while yellow and black keep their places.
    StrandExpectColour(out[0], {60, 10, 30, 20}, 0.05);
    StrandExpectColour(out[1], {0, 0, 0, 0}, 0.05);
}

TEST(StrandProfilerDeviceLinkType, PerceptualLinksToMarkedProfilesMapTheGamutTheirOwnWay)
{
    // A copy takes the mark, since the fixture itself is shared with the other tests.
    HLObjectPtr<HLICCProfile> marked(new HLICCProfile(*LinkProfiles().second), true);
    // The creator in the header is the only difference from the unmarked destination.
    marked->GetHeader()->creator = HLICCSig("HDM ");
    const struct
    {
        const char* rendering;
        const char* method;
        int32_t expected;
    } cases[] = {{"0", nullptr, 20}, {"1", nullptr, 21}, {"0", "3", 3}};
    // The mark matters for rendering "0", where the method becomes 20. Rendering "1" keeps 21, and
    // an explicit "OOGMethod" of "3" wins over the mark.
    for (const auto& c : cases) {
        StrandDeviceLinkProbe profiler;
        profiler.SetOption("ProfileType", "DeviceLink");
        profiler.SetOption("GridA2B0", "3");
        profiler.SetOption("Rendering", c.rendering);
        // A null method leaves the option unset, so that the routine has to choose.
        if (c.method)
            profiler.SetOption("OOGMethod", c.method);
        profiler.SetRoleProfile("SrcProfile", LinkProfiles().first.Get());
        profiler.SetRoleProfile("DstProfile", marked.Get());
        profiler.Calculate(nullptr);
        ASSERT_EQ(profiler.links.size(), 1u);
        EXPECT_EQ(profiler.links[0]->GetOOGMethod(), c.expected) << c.rendering << " " << (c.method ? c.method : "");
    }
}

// The same limiting profile is used in two roles: one hands it to the link as a transform to
// merge, the other applies it after the link when the table is sampled.
TEST(StrandProfilerDeviceLinkType, TransformsBehindAndMergedIntoTheLink)
{
    // An ink limit of 300 % as a link of its own.
    StrandProfiler limiter;
    limiter.SetOption("ProfileType", "InkLimitDeviceLink");
    limiter.SetOption("InkLimitMode", "clip");
    limiter.SetOption("InkTotal", "300");
    limiter.Calculate(nullptr);
    HLObjectPtr<HLICCProfile> limit(new HLICCProfile(*limiter.GetProfile()), true);

    StrandDeviceLinkProbe merged;
    // The role has to be set before RunDeviceLink, which already calculates.
    merged.SetRoleProfile("DLMergeProfile", limit.Get());
    RunDeviceLink(merged, false, {{"GridA2B0", "3"}});
    ASSERT_EQ(merged.links.size(), 1u);
    HLTrafo* merge = merged.links[0]->GetMergeTrafo();
    ASSERT_NE(merge, nullptr);
    const HLVector full(4, HLColorTypes::kCMYK, 100.0, 100.0, 100.0, 100.0);
    // Full ink is 400 %. Black stays at 100, so the CMY inks must drop from 300 to 200 together:
    // 72.22 + 63.89 + 63.89 = 200.
    EXPECT_LT(merge->DoTrafo(full).Distance(HLVector(4, 0, 72.22, 63.89, 63.89, 100.0)), 0.1);

    // "Dst2DstProfile" follows the link in the table.
    StrandDeviceLinkProbe profiler;
    profiler.SetRoleProfile("Dst2DstProfile", limit.Get());
    RunDeviceLink(profiler, false, {{"GridA2B0", "5"}});
    // This role must not reach the link as a merge transform, or the limit would be applied in the
    // wrong place.
    EXPECT_EQ(profiler.links[0]->GetMergeTrafo(), nullptr);
    const auto out = StrandLinkConvert(HLWriteProfileBytes(*profiler.GetProfile(), 0), TYPE_CMYK_DBL,
                                       {{100, 100, 100, 100}, {40, 30, 20, 10}});
    ASSERT_EQ(out.size(), 2u);
    StrandExpectColour(out[0], {72.22, 63.89, 63.89, 100}, 0.1);
    // A total of 100 % lies within the limit of 300 %, so the colour passes unchanged.
    StrandExpectColour(out[1], {40, 30, 20, 10}, 0.1);
}

TEST(StrandProfilerDeviceLinkType, AChartAtTheSourceIsAModelAndNoEmbeddedProfile)
{
    const std::string chart = TestDataFolder() + "/sample_chart.txt";
    StrandDeviceLinkProbe profiler;
    profiler.SetOption("ProfileType", "DeviceLink");
    // The source is named by an option holding a file path, not set as a profile object like the
    // destination.
    profiler.SetOption("SrcProfile", chart.c_str());
    profiler.SetRoleProfile("DstProfile", LinkProfiles().second.Get());
    // The value 3 asks for both profiles to be embedded, so an empty "PSRC" below is due to the
    // chart and not to the option.
    profiler.SetOption("SaveProfiles", "3");
    profiler.SetOption("GridA2B0", "3");
    profiler.SetOption("Rendering", "3");
    profiler.Calculate(nullptr);
    ASSERT_EQ(profiler.links.size(), 1u);
    HLTrafo* source = profiler.links[0]->GetSrcTrafo();
    ASSERT_NE(source, nullptr);
    // The chart's cyan patch as measured.
    const HLVector full(4, HLColorTypes::kCMYK, 100.0, 0.0, 0.0, 0.0);
    const HLVector cyan = HLColorConvert(HLColorTypes::kLab, source->DoTrafo(full));
    EXPECT_LT(cyan.Distance(HLVector(3, HLColorTypes::kLab, 55.0, -37.0, -50.0)), 1.0);

    HLLcmsProfile link(HLWriteProfileBytes(*profiler.GetProfile(), 0));
    ASSERT_TRUE(link);
    EXPECT_TRUE(StrandDataTagContents(link, HLICCSig("PSRC")).empty());
    EXPECT_FALSE(StrandDataTagContents(link, HLICCSig("PDST")).empty());
    // The sequence names the chart's file; the destination object has no file to name.
    const auto* sequence = static_cast<const cmsSEQ*>(cmsReadTag(link.Get(), cmsSigProfileSequenceIdTag));
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->n, 1u);
    // Starting with an empty string makes the comparison fail cleanly if no description is read.
    char name[256] = "";
    cmsMLUgetASCII(sequence->seq[0].Description, cmsNoLanguage, cmsNoCountry, name, sizeof name);
    EXPECT_STREQ(name, "sample_chart.txt");
}

TEST(StrandProfilerDeviceLinkType, AnAbstractProfileJoinsTheSequenceAndKeepsTheColoursFree)
{
    HLObjectPtr<HLICCProfileAbst> abstract(new HLICCProfileAbst(), true);
    // The abstract profile maps Lab to itself, so the effects checked below come from its presence
    // and not from a change of colour.
    HLDefaultColorTrafo same(HLColorTypes::kLab, HLColorTypes::kLab);
    abstract->SetTrafo(&same, 5, nullptr);
    abstract->SetDescription("abstract");
    StrandDeviceLinkProbe profiler;
    profiler.SetRoleProfile("AbstProfile", abstract.Get());
    // Without the abstract profile the same ends and "DLType" 8 would give the flags 0xB1F0 and
    // 0x82200, as in the table of cases above.
    RunDeviceLink(profiler, true, {{"DLType", "8"}, {"GridA2B0", "3"}});
    ASSERT_EQ(profiler.links.size(), 1u);
    EXPECT_NE(profiler.links[0]->GetAbstractTrafo(), nullptr);
    // One printing condition through an abstract profile is no reprint: no exceptions of its own.
    EXPECT_EQ(profiler.links[0]->GetExceptionFlags(), 0);
    EXPECT_EQ(profiler.links[0]->GetOptimisationFlags(), 0);
    HLLcmsProfile link(HLWriteProfileBytes(*profiler.GetProfile(), 0));
    ASSERT_TRUE(link);
    const auto* sequence = static_cast<const cmsSEQ*>(cmsReadTag(link.Get(), cmsSigProfileSequenceIdTag));
    ASSERT_NE(sequence, nullptr);
    // The sequence runs source, abstract, destination, so entry 1 is the abstract profile.
    ASSERT_EQ(sequence->n, 3u);
    char name[256] = "";
    cmsMLUgetASCII(sequence->seq[1].Description, cmsNoLanguage, cmsNoCountry, name, sizeof name);
    EXPECT_STREQ(name, "abstract");
}

// Each pass sets one end only. The error has to come before the routine asks for a link, hence the
// empty list.
TEST(StrandProfilerDeviceLinkType, MissingEndsStopTheRoutine)
{
    for (const char* role : {"SrcProfile", "DstProfile"}) {
        StrandDeviceLinkProbe profiler;
        profiler.SetOption("ProfileType", "DeviceLink");
        profiler.SetRoleProfile(role, LinkProfiles().first.Get());
        EXPECT_EQ(Raised([&] { profiler.Calculate(nullptr); }).GetCode(), ArgErr) << role;
        EXPECT_TRUE(profiler.links.empty()) << role;
    }
}

// The written link of two profile files, computed: LittleCMS reads it as a CMYK link whose table
// converts as its own chain of the two files does, with both files embedded.
TEST(StrandProfilerDeviceLinkFile, WrittenLinkConvertsAsLittleCMSChainsItsProfiles)
{
    HLScratchFolder scratch;
    const std::string source = scratch.Path("source.icc");
    // The folder has to exist before the destination is written into it.
    std::filesystem::create_directories(scratch.Path("home/data/icc"));
    // The destination is named as the colour folder holds it.
    const std::string destination = scratch.Path("home/data/icc/destination.icc");
    LinkProfiles().first->WriteToFile(HLFileSpec(source.c_str()), kHLICCWriteVersion2, true, true);
    LinkProfiles().second->WriteToFile(HLFileSpec(destination.c_str()), kHLICCWriteVersion2, true, true);

    StrandProfiler profiler;
    profiler.SetOption("ProfileType", "DeviceLink");
    profiler.SetOption("SrcProfile", source.c_str());
    profiler.SetOption("DstProfile", "destination.icc");
    // "DLType" 0 with rendering "1" is compared with a relative colorimetric chain further down;
    // another type or rendering would need another reference.
    profiler.SetOption("DLType", "0");
    profiler.SetOption("Rendering", "1");
    profiler.SetOption("SaveProfiles", "3");
    profiler.Calculate(nullptr);

    const HLBytes bytes = HLWriteProfileBytes(*profiler.GetProfile(), kHLICCWriteVersion2);
    HLLcmsProfile link(bytes);
    ASSERT_TRUE(link);
    EXPECT_EQ(cmsGetDeviceClass(link.Get()), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(link.Get()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(link.Get()), cmsSigCmykData);
    const std::string table = StrandRawTag(link, HLICCSig("A2B0"));
    // An "mft2" tag has a header of 52 bytes, so this guards the fixed offsets below: input
    // channels, output channels and grid points at 8 to 10, and the lengths of the input and
    // output tables at 48 and 50.
    ASSERT_GE(table.size(), 52u);
    EXPECT_EQ(table.substr(0, 4), "mft2");
    EXPECT_EQ(int(uint8_t(table[8])), 4);
    EXPECT_EQ(int(uint8_t(table[9])), 4);
    EXPECT_EQ(int(uint8_t(table[10])), 11);
    EXPECT_EQ(HLBigEndian16At(HLBytes(table.begin(), table.end()), 48), 256);
    EXPECT_EQ(HLBigEndian16At(HLBytes(table.begin(), table.end()), 50), 256);
    // LittleCMS gives no object for an empty sequence: its raw bytes show the count.
    const std::string sequence = StrandRawTag(link, HLICCSig("pseq"));
    // Twelve bytes are the signature, four reserved bytes and the count, with no entries after
    // them.
    ASSERT_EQ(sequence.size(), 12u);
    EXPECT_EQ(sequence.substr(0, 4), "pseq");
    EXPECT_EQ(HLBigEndian32At(HLBytes(sequence.begin(), sequence.end()), 8), 0u);
    EXPECT_EQ(StrandSequenceCount(link, cmsSigProfileSequenceIdTag), 2u);
    // Profiles named by file are embedded byte for byte.
    EXPECT_EQ(StrandDataTagContents(link, HLICCSig("PSRC")), HLScratchFolder::Read(source));
    EXPECT_EQ(StrandDataTagContents(link, HLICCSig("PDST")), HLScratchFolder::Read(destination));

    HLLcmsProfile first(source), second(destination);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // The flag keeps LittleCMS from replacing the chain by a resampled table, so the reference
    // holds no interpolation error of that kind.
    cmsHTRANSFORM chain = cmsCreateTransform(first.Get(), TYPE_CMYK_DBL, second.Get(), TYPE_CMYK_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(chain, nullptr);
    const std::vector<std::vector<double>> colours = {
        {0, 0, 0, 0}, {30, 20, 10, 5}, {60, 10, 40, 20}, {100, 0, 0, 0}, {20, 80, 30, 0}, {50, 40, 40, 60}};
    const auto out = StrandLinkConvert(bytes, TYPE_CMYK_DBL, colours);
    ASSERT_EQ(out.size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        // cmsDoTransform writes into this buffer, so it needs its four values beforehand.
        std::vector<double> expected(4);
        cmsDoTransform(chain, colours[i].data(), expected.data(), 1);
        // The link interpolates between 11 grid points per channel while the chain goes through
        // both profiles, hence the wide tolerance.
        StrandExpectColour(out[i], expected, 0.75);
    }
    cmsDeleteTransform(chain);
}

TEST(StrandProfilerDeviceLinkFile, RolesSetAsObjectsAreEmbeddedAsTheyWouldBeWritten)
{
    for (const char* save : {"0", "1", "2", "3"}) {
        StrandDeviceLinkProbe profiler;
        RunDeviceLink(profiler, false, {{"SaveProfiles", save}, {"GridA2B0", "3"}});
        const HLBytes bytes = HLWriteProfileBytes(*profiler.GetProfile(), 0);
        HLLcmsProfile link(bytes);
        ASSERT_TRUE(link) << save;
        EXPECT_EQ(StrandSequenceCount(link, cmsSigProfileSequenceIdTag), 2u) << save;
        // The digit serves as a bit mask, bit 0 for the source and bit 1 for the destination: "2"
        // embeds only "PDST", "3" both.
        const int bits = save[0] - '0';
        const std::pair<uint32_t, const char*> roles[] = {{HLICCSig("PSRC"), "printer fixture"},
                                                          {HLICCSig("PDST"), "second printer"}};
        for (int i = 0; i < 2; ++i) {
            const std::string embedded = StrandDataTagContents(link, roles[i].first);
            EXPECT_EQ(embedded.empty(), (bits & (1 << i)) == 0) << save << " " << i;
            if (embedded.empty())
                continue;
            // Opening the embedded bytes on their own shows that a complete profile was stored,
            // although no file existed to copy.
            HLLcmsProfile inner(HLBytes(embedded.begin(), embedded.end()));
            ASSERT_TRUE(inner) << save << " " << i;
            EXPECT_EQ(inner.Text(cmsSigProfileDescriptionTag), roles[i].second);
            EXPECT_EQ(cmsGetColorSpace(inner.Get()), cmsSigCmykData);
        }
    }
}
