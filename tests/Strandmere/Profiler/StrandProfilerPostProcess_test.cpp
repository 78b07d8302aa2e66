// Post-processing of computed profiles through the calculation driver, and the colorant tables
// of multicolour profiles; every profile is written and read back by LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandLutNodes.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kXYZ;

// The code doubles as the colour space signature in the profile header, where it is assigned
// without conversion.
constexpr HLColorType kPostSixInks = HLMakeColorTypeCode('6', 'C', 'L', 'R');
constexpr const char* kPostLutTags[6] = {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"};

// A profiler whose printer and device-link routines hand over a given profile as their result,
// so that the driver post-processes it.
class StrandPostProcessProbe : public StrandProfiler
{
public:
    // The probe keeps its own hold on the profile, so the caller's pointer stays usable after the
    // probe is gone.
    explicit StrandPostProcessProbe(HLICCProfile* profile) : given_(profile) {}
    void CalcPrinter(HLProgress*) override { result_ = *given_; }
    // Both routines hand over the same profile. A difference between a printer and a device-link
    // result therefore stems from the driver's later steps, not from the calculation.
    void CalcDeviceLink(HLProgress*) override { result_ = *given_; }

private:
    HLObjectPtr<HLICCProfile> given_;
};

// Compares tags by the bytes they have in a file, the strictest sign that a step left a table
// alone. A missing tag gives an empty block, so two missing tags compare as equal.
HLBytes PostTagBytes(HLICCProfile& profile, const char* signature)
{
    HLICCTag* tag = profile.FindTag(HLString(signature).ToSignature(), true);
    return tag ? HLTagFileBlock(*tag) : HLBytes();
}

// The profile computed by the driver with the options (its tags shared with the given one
// where the steps change them in place).
HLObjectPtr<HLICCProfile> PostProcessedProfile(HLICCProfile* profile,
                                               std::initializer_list<std::pair<const char*, const char*>> options)
{
    StrandPostProcessProbe probe(profile);
    for (const auto& [key, value] : options)
        probe.SetOption(key, value);
    probe.Calculate(nullptr);
    // The result is copied because the probe's own profile ends with this function. As tags may be
    // shared with the given profile, callers save the bytes or write the profile for comparison
    // before they call this.
    return HLObjectPtr<HLICCProfile>(new HLICCProfile(*probe.GetProfile()), true);
}

// Six inks mixing subtractively on a slightly dark paper: cyan, magenta, yellow, black, orange,
// green.
class PostSixInkTrafo : public HLTrafo
{
public:
    // The solids are given in Lab and converted once, because the mixing works on XYZ.
    PostSixInkTrafo()
    {
        const double solids[6][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93},
                                     {18, 0, 0},     {65, 55, 75}, {50, -65, 25}};
        for (int32_t i = 0; i < 6; ++i)
            solids_[i] = HLColorConvert(kXYZ, HLVector(3, kLab, solids[i][0], solids[i][1], solids[i][2]));
    }
    int32_t GetSrcDim() const override { return 6; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kPostSixInks; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector xyz = paper_;
        // Each ink scales X, Y and Z by a factor running from 1 without ink to solid / paper at
        // full ink, so a single ink at 100 prints exactly its solid. For black, L* 18 is Y = 2.52:
        // at 50 percent the factor is 1 - 0.5 * (1 - 2.52 / 90) = 0.514 and Y falls from 90 to
        // 46.3. The factors multiply, so the order of the inks does not matter.
        for (int32_t i = 0; i < 6; ++i) {
            // Ink is in percent; values outside 0 to 100 are clamped, which keeps the factors
            // between the paper and the solid.
            const double c = std::clamp(in.At(i), 0.0, 100.0) / 100;
            for (int32_t j = 0; j < 3; ++j)
                xyz[j] *= 1 - c * (1 - solids_[i].At(j) / paper_.At(j));
        }
        return HLColorConvert(kLab, xyz);
    }

private:
    // The paper is D50 at 90 percent, the same values PostSixInkProfile() writes as the white
    // point.
    HLVector paper_ = HLVector(3, kXYZ, 0.9 * 96.42, 90.0, 0.9 * 82.49);
    HLVector solids_[6];
};

// A printer profile with device-to-PCS tables and no inverse, which is enough for colorant tables:
// these need the colour of each ink alone. The full-ink corners used for that are grid nodes, so
// no interpolation enters there.
HLObjectPtr<HLICCProfile> PostSixInkProfile()
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("prtr");
    header->colorSpace = kPostSixInks;
    header->pcs = kLab;
    profile->SetDescription("six inks");
    profile->SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 0.9 * 96.42, 90.0, 0.9 * 82.49));
    for (uint32_t signature : {HLICCSig("A2B0"), HLICCSig("A2B1")}) {
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        chain->Append(new PostSixInkTrafo(), true);
        HLFixtureAddTable(*profile, signature, 6, 3, 5, kPostSixInks, kLab, chain.Get());
    }
    return profile;
}

struct PostColorant
{
    std::string name;
    cmsCIELab lab;
};

// The colorant table LittleCMS reads ('clrt' or 'clot').
std::vector<PostColorant> PostLcmsColorants(const HLLcmsProfile& profile, bool output)
{
    std::vector<PostColorant> entries;
    const auto* list = static_cast<cmsNAMEDCOLORLIST*>(
        cmsReadTag(profile.Get(), output ? cmsSigColorantTableOutTag : cmsSigColorantTableTag));
    // A profile without the tag gives an empty list, which the device-link test relies on to show
    // that the input side has no table.
    if (!list)
        return entries;
    for (cmsUInt32Number i = 0; i < cmsNamedColorCount(list); ++i) {
        char name[cmsMAX_PATH] = "";
        // The words are decoded below: 65535 in the first is L* 100, and 32768 in the others is
        // 32768 / 256 - 128 = 0, the neutral axis.
        cmsUInt16Number pcs[3] = {};
        EXPECT_TRUE(cmsNamedColorInfo(list, i, name, nullptr, nullptr, pcs, nullptr));
        // The engine's 16-bit Lab: L* 0-100 over the full word, a* and b* as 128 + value / 256.
        const PostColorant entry{name, {pcs[0] * 100.0 / 65535, pcs[1] / 256.0 - 128, pcs[2] / 256.0 - 128}};
        entries.push_back(entry);
    }
    return entries;
}

void PostExpectLab(const cmsCIELab& lab, double l, double a, double b, double tolerance, const std::string& what)
{
    EXPECT_NEAR(lab.L, l, tolerance) << what;
    EXPECT_NEAR(lab.a, a, tolerance) << what;
    EXPECT_NEAR(lab.b, b, tolerance) << what;
}

// Names go into a set, which drops duplicates; equal sizes then mean that no two channels share a
// name.
void PostExpectDistinct(const std::vector<PostColorant>& entries)
{
    std::set<std::string> names;
    for (const PostColorant& entry : entries) {
        EXPECT_FALSE(entry.name.empty());
        names.insert(entry.name);
    }
    EXPECT_EQ(names.size(), entries.size());
}

}  // namespace

TEST(StrandProfilerPostProcess, WithoutOptionsTheTablesStay)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    // The bytes are saved before the run because a step that changes a tag in place would change
    // the given profile too, and the comparison would then see the same bytes twice.
    std::vector<HLBytes> before;
    for (const char* tag : kPostLutTags)
        before.push_back(PostTagBytes(*profile, tag));
    StrandPostProcessProbe probe(profile.Get());
    probe.Calculate(nullptr);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(PostTagBytes(*probe.GetProfile(), kPostLutTags[i]), before[i]) << kPostLutTags[i];
    EXPECT_EQ(probe.GetProfile()->FindTag(HLICCSig("clrt"), false), nullptr);
}

TEST(StrandProfilerPostProcess, EachSmoothOptionSmoothsItsTableOnly)
{
    for (int32_t chosen = 0; chosen < 6; ++chosen) {
        // Every table gets one wild node in the middle of its grid.
        HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
        std::vector<HLBytes> before;
        for (const char* tag : kPostLutTags) {
            auto* lut = static_cast<HLICCLutTag*>(profile->FindTag(HLString(tag).ToSignature(), true));
            // The index of the centre node is built one input at a time: with 17 points and three
            // inputs it is (8 * 17 + 8) * 17 + 8 = 2456.
            const int32_t inputs = lut->GetInputChannels(), g = lut->GetGridPoints();
            int32_t middle = 0;
            for (int32_t i = 0; i < inputs; ++i)
                middle = middle * g + g / 2;
            // Every output of the node goes to the top of the range, so smoothing can only pull it
            // down towards its neighbours.
            std::vector<uint16_t> wild(static_cast<size_t>(lut->GetOutputChannels()), 0xFFFF);
            lut->RawGridNode16(middle, wild.data(), true);
            // Taken after the node is spoiled, so that an unchosen table has to keep its wild node
            // too.
            before.push_back(PostTagBytes(*profile, tag));
        }
        const std::string option = std::string("Smooth") + kPostLutTags[chosen];
        // Written out before the driver runs, since smoothing may work on the very tags of this
        // profile.
        HLLcmsProfile wild(HLWriteProfileBytes(*profile));
        StrandPostProcessProbe probe(profile.Get());
        probe.SetOption(option.c_str(), "1");
        probe.Calculate(nullptr);
        HLLcmsProfile lcms(HLWriteProfileBytes(*probe.GetProfile()));
        ASSERT_TRUE(wild && lcms);
        for (int32_t i = 0; i < 6; ++i) {
            if (i != chosen) {
                EXPECT_EQ(PostTagBytes(*probe.GetProfile(), kPostLutTags[i]), before[i])
                    << option << " changes " << kPostLutTags[i];
                continue;
            }
            // StrandReadLutNodes takes a reference to an array of five characters, four letters
            // and the end mark. The cast makes one from the pointer and holds for signatures of
            // exactly four letters.
            const StrandLutNodes old = StrandReadLutNodes(wild.Get(), (const char(&)[5]) * kPostLutTags[i]);
            const StrandLutNodes nodes = StrandReadLutNodes(lcms.Get(), (const char(&)[5]) * kPostLutTags[i]);
            ASSERT_GT(nodes.Count(), 0) << kPostLutTags[i];
            // For an odd number of points per axis half the count, rounded down, is the centre
            // node: 4913 / 2 = 2456 for 17 points. An even grid would give another node than the
            // one spoiled above.
            const int32_t middle = nodes.Count() / 2;
            double drop = 0;
            // The largest fall over all outputs counts, as some channel may have neighbours that
            // are high themselves. Node values are on 0..1, so 0.1 is a tenth of the range.
            for (int32_t c = 0; c < nodes.outputs; ++c)
                drop = std::max(drop, old.At(middle, c) - nodes.At(middle, c));
            EXPECT_GT(drop, 0.1) << option << " leaves the wild node";
        }
    }
}

TEST(StrandProfilerPostProcess, MinimumOutputValuesLiftEveryNodeButThePaper)
{
    struct Case {
        const char* mode;
        double minimum;
    };
    // Both modes get the same option values, 0.02 for C, M and Y and 0 for black. Mode 17 limits
    // the minimum, so just 0.005 is guaranteed there.
    for (const Case& c : {Case{"16", 0.02}, Case{"17", 0.005}}) {
        HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
        const HLBytes a2b1 = PostTagBytes(*profile, "A2B1");
        // The comparison profile is serialised before post-processing, which can change the tables
        // it is made from.
        HLLcmsProfile before(HLWriteProfileBytes(*profile));
        HLObjectPtr<HLICCProfile> result = PostProcessedProfile(
            profile.Get(), {{"ClipMinOutValues", "0.02 0.02 0.02 0"}, {"ClipOutValuesMode", c.mode}});
        HLLcmsProfile after(HLWriteProfileBytes(*result));
        ASSERT_TRUE(before && after);
        EXPECT_EQ(PostTagBytes(*result, "A2B1"), a2b1);
        for (const char* tag : {"B2A0", "B2A1", "B2A2"}) {
            const StrandLutNodes old = StrandReadLutNodes(before.Get(), (const char(&)[5]) * tag);
            const StrandLutNodes nodes = StrandReadLutNodes(after.Get(), (const char(&)[5]) * tag);
            ASSERT_EQ(nodes.Count(), 17 * 17 * 17) << tag;
            // L* is the slowest index and a* and b* are neutral at 8 of 0 to 16, so the lightest
            // neutral node is number 4768. It must stay free of ink, or the minimum would tint the
            // bare paper.
            const int32_t paper = (16 * 17 + 8) * 17 + 8;
            // Both counts keep the test from passing on nothing: the first shows that many nodes
            // were below the minimum beforehand, the second that mode 17 really leaves values
            // under the full 0.02.
            int32_t lowBefore = 0, belowFull = 0;
            for (int32_t k = 0; k < nodes.Count(); ++k) {
                for (int32_t c3 = 0; c3 < 4; ++c3) {
                    if (k == paper) {
                        EXPECT_NEAR(nodes.At(k, c3), 0, 1.0 / 65535) << tag << " paper " << c3;
                        continue;
                    }
                    // The black minimum is 0, so black must come back as it was, apart from
                    // rounding in the 16-bit table.
                    if (c3 == 3) {
                        EXPECT_NEAR(nodes.At(k, 3), old.At(k, 3), 2.0 / 65535) << tag << " black " << k;
                        continue;
                    }
                    lowBefore += old.At(k, c3) < c.minimum ? 1 : 0;
                    belowFull += nodes.At(k, c3) < 0.019 ? 1 : 0;
                    // The margin of one and a half 16-bit steps allows for rounding when the node
                    // and its output curve are stored.
                    ASSERT_GE(nodes.At(k, c3), c.minimum - 1.5 / 65535) << tag << " node " << k << " " << c3;
                }
            }
            EXPECT_GT(lowBefore, 100) << tag;
            // The limited minimum is not lifted to the full one by the output curves.
            if (c.minimum < 0.02) {
                EXPECT_GT(belowFull, 100) << tag;
            }
        }
        // LittleCMS's transform through the processed table: a light colour away from the paper
        // carries the minimum.
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        // Without optimisation LittleCMS evaluates the profile's own table instead of a resampled
        // one, whose interpolation could blur the small minimum.
        cmsHTRANSFORM t = cmsCreateTransform(lab, TYPE_Lab_DBL, after.Get(), TYPE_CMYK_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(t, nullptr);
        const double in[3] = {85, 10, 30};
        double out[4] = {};
        cmsDoTransform(t, in, out, 1);
        // CMYK doubles are in percent, so the minimum of 0.02 appears as 2 and that of 0.005 as
        // 0.5. Black has no minimum and is left out.
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_GE(out[i], 100 * c.minimum - 0.01) << c.mode << " " << i;
        cmsDeleteTransform(t);
        cmsCloseProfile(lab);
    }
}

TEST(StrandProfilerPostProcess, OutputClippingLimitsTheTotalInk)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    HLLcmsProfile before(HLWriteProfileBytes(*profile));
    // The unprocessed profile is written in the statement before this one; the other way round
    // both could hold the clipped table.
    HLLcmsProfile after(
        HLWriteProfileBytes(*PostProcessedProfile(profile.Get(), {{"ClipMaxOutValues", "1"}, {"InkTotal", "250"}})));
    ASSERT_TRUE(before && after);
    const StrandLutNodes old = StrandReadLutNodes(before.Get(), "B2A1");
    const StrandLutNodes nodes = StrandReadLutNodes(after.Get(), "B2A1");
    ASSERT_EQ(nodes.Count(), old.Count());
    double highest = 0, highestBefore = 0;
    for (int32_t k = 0; k < nodes.Count(); ++k) {
        double sum = 0, sumBefore = 0;
        for (int32_t c = 0; c < 4; ++c) {
            // Node values on 0..1 are summed as percent, so full ink in all four channels would be
            // 400.
            sum += 100 * nodes.At(k, c);
            sumBefore += 100 * old.At(k, c);
        }
        highest = std::max(highest, sum);
        highestBefore = std::max(highestBefore, sumBefore);
        // Nodes well under the limit must not change. Those from 240 up are not compared, which
        // leaves room for an effect close to 250.
        if (sumBefore < 240) {
            EXPECT_NEAR(sum, sumBefore, 0.05) << k;
        }
    }
    // The fixture has to exceed the limit by itself, otherwise the check of the maximum would
    // prove nothing.
    EXPECT_GT(highestBefore, 300);
    EXPECT_LE(highest, 250.05);
}

TEST(StrandProfilerPostProcess, MaximumInputValuesAloneClipTheDeviceToPCSTables)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    const HLBytes b2a1 = PostTagBytes(*profile, "B2A1");
    HLLcmsProfile before(HLWriteProfileBytes(*profile));
    HLObjectPtr<HLICCProfile> result = PostProcessedProfile(profile.Get(), {{"ClipMaxInValues", "0.5"}});
    HLLcmsProfile after(HLWriteProfileBytes(*result));
    ASSERT_TRUE(before && after);
    // The cap concerns device values going in; the PCS-to-device table has none on its input side
    // and keeps its bytes.
    EXPECT_EQ(PostTagBytes(*result, "B2A1"), b2a1);
    // Each table as LittleCMS reads it (its own float units, no intent handling around it): full
    // cyan prints as half cyan, colours below the cap stay.
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) {
        // The pipelines belong to the opened profiles, so they are not freed here and last as long
        // as before and after do.
        const auto* clipped = static_cast<const cmsPipeline*>(cmsReadTag(after.Get(), tag));
        const auto* original = static_cast<const cmsPipeline*>(cmsReadTag(before.Get(), tag));
        ASSERT_TRUE(clipped && original);
        // The pipeline takes ink on 0..1. A cap of 0.5 turns full cyan into half cyan, while the
        // third colour, with 0.4 as its highest value, lies under the cap and must pass unchanged.
        const cmsFloat32Number full[4] = {1, 0, 0, 0}, half[4] = {0.5f, 0, 0, 0}, low[4] = {0.3f, 0, 0.4f, 0.2f};
        cmsFloat32Number out[3], old[3], fullOld[3];
        cmsPipelineEvalFloat(full, out, clipped);
        cmsPipelineEvalFloat(half, old, original);
        cmsPipelineEvalFloat(full, fullOld, original);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], old[i], 0.002) << tag << " full cyan " << i;
        // Shows that half and full cyan differ visibly in the original table; if they did not, the
        // match above would hold without any clipping.
        EXPECT_GT(std::abs(fullOld[1] - old[1]), 0.02) << tag;
        cmsPipelineEvalFloat(low, out, clipped);
        cmsPipelineEvalFloat(low, old, original);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], old[i], 0.002) << tag << " below the cap " << i;
    }
}

TEST(StrandProfilerPostProcess, BlackPointCorrectionBitsChooseTheIntent)
{
    // A profile of perceptual tables only, whose detected black lies short of full ink: variant 0
    // lifts its 'A2B0', variant 2 would work on the 'A2B2' that it lacks.
    struct Case {
        const char* bits;
        bool changes;
    };
    // The option is a bit mask in which bit n asks for variant n. "5" is 1 + 4, variants 0 and 2:
    // the missing 'A2B2' must not keep variant 0 from lifting 'A2B0'. "2" asks for variant 1,
    // which leaves 'A2B0' alone.
    for (const Case& c : {Case{"1", true}, Case{"4", false}, Case{"5", true}, Case{"2", false}}) {
        HLPrinterFixtureOptions options;
        options.allIntents = false;
        HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
        const HLBytes a2b0 = PostTagBytes(*profile, "A2B0");
        // Only the device-to-PCS side is corrected, so the inverse table must keep its bytes for
        // every mask.
        const HLBytes b2a0 = PostTagBytes(*profile, "B2A0");
        HLObjectPtr<HLICCProfile> result = PostProcessedProfile(profile.Get(), {{"BPCCorrection", c.bits}});
        HLLcmsProfile lcms(HLWriteProfileBytes(*result));
        ASSERT_TRUE(lcms);
        EXPECT_EQ(PostTagBytes(*result, "A2B0") != a2b0, c.changes) << c.bits;
        EXPECT_EQ(PostTagBytes(*result, "B2A0"), b2a0) << c.bits;
    }
}

TEST(StrandProfilerPostProcess, PureBlackExceptionOnlyForPrinters)
{
    // Exception bits 1 and 4 make the greys of a printer profile's B2A tables black (the fixture's
    // perceptual table prints its greys with unequal C, M and Y, which bit 4 evens out); other
    // bits and other profile types leave the tables as they were.
    struct Case {
        const char* type;
        const char* exceptions;
        bool filtered;
    };
    const Case cases[] = {{"Printer", "1", true}, {"Printer", "4", true},   {"Printer", "5", true},
                          {"Printer", "2", false}, {"Printer", "", false}, {"DeviceLink", "1", false}};
    // Held for the whole test because the options take a plain pointer to it and each case builds
    // a fixture from them.
    HLObjectPtr<HLTrafo> shift(new HLFixtureRedShiftTrafo(12), true);
    HLPrinterFixtureOptions options;
    options.perceptualB2A = shift.Get();
    // This fixture never goes through the driver and serves as the reference. Each case makes a
    // new one from the same options, since the filter may change the tables of the profile it is
    // given.
    HLObjectPtr<HLICCProfile> plain = HLMakePrinterFixture(options);
    for (const Case& c : cases) {
        HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
        StrandPostProcessProbe probe(profile.Get());
        probe.SetOption("ProfileType", c.type);
        probe.SetOption("Exceptions", c.exceptions);
        EXPECT_NO_THROW(probe.Calculate(nullptr)) << c.type << " " << c.exceptions;
        const bool same = PostTagBytes(*probe.GetProfile(), "B2A0") == PostTagBytes(*plain, "B2A0");
        EXPECT_EQ(same, !c.filtered) << c.type << " " << c.exceptions;
        // The exceptions concern the greys on the way to ink; the device-to-PCS table stays the
        // same in each case.
        EXPECT_EQ(PostTagBytes(*probe.GetProfile(), "A2B1") == PostTagBytes(*plain, "A2B1"), true);
    }
}

TEST(StrandProfilerChannelInfo, SixColourTableFromOptionsAndTheProfile)
{
    HLObjectPtr<HLICCProfile> profile = PostSixInkProfile();
    StrandProfiler profiler;
    // Channels are counted from 0, so this is the fifth ink. The value holds the name, the colour
    // space and the three coordinates.
    profiler.SetOption("ChannelInfo4", "Orange,Lab,60 50 70");
    // The last argument picks the side: false writes the input table 'clrt', true the output table
    // 'clot'.
    profiler.SetChannelInfoTags(profile.Get(), nullptr, nullptr, false);
    EXPECT_EQ(profile->FindTag(HLICCSig("clot"), false), nullptr);

    HLLcmsProfile lcms(HLWriteProfileBytes(*profile));
    ASSERT_TRUE(lcms);
    const std::vector<PostColorant> entries = PostLcmsColorants(lcms, false);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[4].name, "Orange");
    PostExpectLab(entries[4].lab, 60, 50, 70, 0.01, "Orange");
    PostExpectDistinct(entries);

    // The other channels show the ink alone through the profile's colorimetric table, as
    // LittleCMS evaluates it.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // A byte count of 0 stands for double in LittleCMS formats, and ink spaces are then given in
    // percent; hence the 100 for a full ink below.
    const cmsUInt32Number sixFloat = COLORSPACE_SH(PT_MCH6) | CHANNELS_SH(6) | BYTES_SH(0) | FLOAT_SH(1);
    cmsHTRANSFORM t =
        cmsCreateTransform(lcms.Get(), sixFloat, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    // Channel 4 is left out because the option replaced its colour.
    for (int32_t i : {0, 1, 2, 3, 5}) {
        double ink[6] = {};
        ink[i] = 100;
        cmsCIELab full{};
        cmsDoTransform(t, ink, &full, 1);
        PostExpectLab(entries[i].lab, full.L, full.a, full.b, 0.05, "channel " + std::to_string(i));
        const HLString hue = HLColorNameOfColor(HLVector(3, kLab, full.L, full.a, full.b));
        // A colour without a hue name falls back to its number counted from 1, so the fourth ink
        // would be "Channel 4". The name is compared as a prefix, which leaves room for an ending
        // that keeps equal names apart.
        const std::string expected = hue.IsEmpty() ? "Channel " + std::to_string(i + 1) : hue.GetCString();
        EXPECT_EQ(entries[i].name.rfind(expected, 0), 0u) << entries[i].name << " for " << expected;
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    // The last ink must bear the plain hue name, with nothing appended.
    EXPECT_EQ(entries[5].name, HLColorNameOfColor(HLVector(3, kLab, entries[5].lab.L, entries[5].lab.a,
                                                           entries[5].lab.b)).GetCString());
}

TEST(StrandProfilerChannelInfo, GivenTransformAndReferenceTable)
{
    // Every channel through a transform that answers one grey: the names stay distinct.
    HLObjectPtr<HLICCProfile> reference = PostSixInkProfile();
    // This profile has tables of its own, yet the entries below must all be the grey: a transform
    // passed in takes precedence. Six equal colours would also get six equal names unless the
    // profiler tells them apart.
    HLObjectPtr<HLTrafo> grey(new HLFixtureConstantTrafo(kPostSixInks, HLVector(3, kLab, 50.0, 0.0, 0.0)), true);
    StrandProfiler first;
    first.SetChannelInfoTags(reference.Get(), nullptr, grey.Get(), false);
    const std::vector<PostColorant> greys = PostLcmsColorants(HLLcmsProfile(HLWriteProfileBytes(*reference)), false);
    ASSERT_EQ(greys.size(), 6u);
    for (const PostColorant& entry : greys)
        PostExpectLab(entry.lab, 50, 0, 0, 0.01, entry.name);
    PostExpectDistinct(greys);

    // A profile without tables takes the reference's table over; an option still replaces its
    // entry (fields separated by ";").
    HLObjectPtr<HLICCProfile> target(new HLICCProfile(), true);
    target->GetHeader()->deviceClass = HLICCSig("prtr");
    target->GetHeader()->colorSpace = kPostSixInks;
    target->GetHeader()->pcs = kLab;
    target->SetDescription("target");
    StrandProfiler second;
    // The semicolons let the same three fields be given in another notation than the commas used
    // elsewhere.
    second.SetOption("ChannelInfo2", "Violet;Lab;30 40 -60");
    // With neither tables nor a transform the colours can come from the reference alone. The
    // option is applied on top, so entry 2 is skipped in the comparison and checked by itself.
    second.SetChannelInfoTags(target.Get(), reference.Get(), nullptr, false);
    const std::vector<PostColorant> taken = PostLcmsColorants(HLLcmsProfile(HLWriteProfileBytes(*target)), false);
    ASSERT_EQ(taken.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        if (i == 2)
            continue;
        EXPECT_EQ(taken[i].name, greys[i].name);
        PostExpectLab(taken[i].lab, 50, 0, 0, 0.01, taken[i].name);
    }
    EXPECT_EQ(taken[2].name, "Violet");
    PostExpectLab(taken[2].lab, 30, 40, -60, 0.01, "Violet");
}

TEST(StrandProfilerChannelInfo, OutputSideOfALinkAndSpacesWithoutTable)
{
    HLObjectPtr<HLICCDeviceProfileLink> link(new HLICCDeviceProfileLink(), true);
    link->GetHeader()->colorSpace = kCMYK;
    link->GetHeader()->pcs = kPostSixInks;
    link->SetDescription("to six inks");
    // A plain conversion from CMYK to six inks gives the link a table, so its output side is a
    // multicolour space and its input side is not.
    HLObjectPtr<HLTrafo> split(new HLDefaultColorTrafo(kCMYK, kPostSixInks), true);
    link->SetA2B0FromTrafo(split.Get(), 2, 2, 5, nullptr);
    ASSERT_EQ(link->GetPCS(), kPostSixInks);
    StrandProfiler profiler;
    profiler.SetOption("DstChannelInfo1", "Red,Lab,50 60 40");
    profiler.SetOption("ChannelInfo0", "Cyan,Lab,55 -37 -50");
    // The input side is CMYK, which gets no table even though "ChannelInfo0" is set. The second
    // call reads the "DstChannelInfo" keys for the output side.
    profiler.SetChannelInfoTags(link.Get(), nullptr, nullptr, false);
    profiler.SetChannelInfoTags(link.Get(), nullptr, nullptr, true);
    EXPECT_EQ(link->FindTag(HLICCSig("clrt"), false), nullptr);
    ASSERT_NE(link->FindTag(HLICCSig("clot"), true), nullptr);

    HLLcmsProfile lcms(HLWriteProfileBytes(*link));
    ASSERT_TRUE(lcms);
    EXPECT_TRUE(cmsIsTag(lcms.Get(), cmsSigColorantTableOutTag));
    EXPECT_TRUE(PostLcmsColorants(lcms, false).empty());
    const std::vector<PostColorant> entries = PostLcmsColorants(lcms, true);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].name, "Red");
    PostExpectLab(entries[1].lab, 50, 60, 40, 0.01, "Red");
    PostExpectDistinct(entries);
    // Without a PCS of its own the link shows its inks through the plain conversion.
    const HLVector solid = HLColorConvert(kLab, HLChannelPrimary(kPostSixInks, 0));
    PostExpectLab(entries[0].lab, solid.At(0), solid.At(1), solid.At(2), 0.01, entries[0].name);

    // CMYK and RGB profiles get no colorant table, whatever the options say.
    for (HLObjectPtr<HLICCProfile> other : {HLMakePrinterFixture(), HLMakeMatrixFixture(HLICCSig("mntr"))}) {
        profiler.SetChannelInfoTags(other.Get(), nullptr, nullptr, false);
        profiler.SetChannelInfoTags(other.Get(), nullptr, nullptr, true);
        EXPECT_EQ(other->FindTag(HLICCSig("clrt"), false), nullptr);
        EXPECT_EQ(other->FindTag(HLICCSig("clot"), false), nullptr);
    }
    // A missing profile is an argument error, unlike the missing reference and transform, which
    // the calls above leave null.
    EXPECT_EQ(Raised([&] { profiler.SetChannelInfoTags(nullptr, nullptr, nullptr, false); }).GetCode(), ArgErr);
}

// A profile a routine takes over from a file that lacks tags its class requires gets them: the
// copyright from the options, the PCS white, and for an output profile of tables the gamut tag
// of its colorimetric round trip, which LittleCMS reads as in gamut for a mid grey and out of it
// for a colour no print reaches. Tags the profile has stay as they were.
TEST(StrandProfilerPostProcess, MissingRequiredTagsAreCompleted)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    // The fixture is a complete profile, so the three tags are taken out to imitate a file without
    // them.
    profile->RemoveTag(HLICCSig("cprt"));
    profile->RemoveTag(HLICCSig("wtpt"));
    profile->RemoveTag(HLICCSig("gamt"));
    HLObjectPtr<HLICCProfile> completed =
        PostProcessedProfile(profile.Get(), {{"Copyright", "Copyright test"}, {"GridGamut", "9"}});
    HLLcmsProfile lcms(HLWriteProfileBytes(*completed, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    char copyright[64] = "";
    cmsGetProfileInfoASCII(lcms.Get(), cmsInfoCopyright, cmsNoLanguage, cmsNoCountry, copyright, sizeof copyright);
    EXPECT_STREQ(copyright, "Copyright test");
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigMediaWhitePointTag));
    ASSERT_NE(white, nullptr);
    EXPECT_NEAR(white->X, 0.9642, 1e-3);
    EXPECT_NEAR(white->Z, 0.8249, 1e-3);
    const auto* gamut = static_cast<const cmsPipeline*>(cmsReadTag(lcms.Get(), cmsSigGamutTag));
    ASSERT_NE(gamut, nullptr);
    // Returns the gamut tag's answer for a Lab colour, 0 meaning that it can be printed. The
    // colour is encoded in the version 2 way, L* 100 as 0xFF00, to match the profile version
    // written above.
    const auto marked = [gamut](double L, double a, double b) {
        const cmsCIELab lab{L, a, b};
        cmsUInt16Number encoded[3];
        cmsFloat2LabEncodedV2(encoded, &lab);
        cmsUInt16Number out[1] = {0};
        cmsPipelineEval16(encoded, out, gamut);
        return out[0];
    };
    EXPECT_EQ(marked(50, 0, 0), 0);
    EXPECT_GT(marked(50, 0, -120), 0);

    // A profile with every tag keeps its own.
    HLObjectPtr<HLICCProfile> whole = HLMakePrinterFixture();
    whole->SetCopyright("its own");
    whole->SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 90, 95, 80));
    // The second pass runs without "GridGamut"; the gamut tag made in the first one must come
    // through with the same bytes and not be calculated anew.
    HLObjectPtr<HLICCProfile> kept = PostProcessedProfile(completed.Get(), {{"Copyright", "Copyright test"}});
    EXPECT_EQ(PostTagBytes(*kept, "gamt"), PostTagBytes(*completed, "gamt"));
    HLObjectPtr<HLICCProfile> own = PostProcessedProfile(whole.Get(), {{"Copyright", "Copyright test"}});
    EXPECT_EQ(own->GetText(HLICCSig("cprt")), "its own");
    EXPECT_EQ(PostTagBytes(*own, "wtpt"), PostTagBytes(*whole, "wtpt"));
}
