// The profiler's small filters and transforms: the minimum-value node rule on its own and on the
// grid of a printer profile that LittleCMS reads back, the CMY channel transforms, the link
// object and the filter that prints the greys of a printer profile with black ink.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandLutNodes.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

HLVector FiltersValues(std::vector<double> values)
{
    HLVector v(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[static_cast<int32_t>(i)] = values[i];
    return v;
}

HLVector FiltersColor(HLColorType type, std::vector<double> values)
{
    HLVector v = FiltersValues(values);
    v.SetColorType(type);
    return v;
}

}  // namespace

TEST(HLSMXFilterICCProfile, NodeRuleRaisesChannelsPerMode)
{
    struct Case {
        const char* what;
        int32_t mode;
        std::vector<double> values;
        HLVector input;
        std::vector<double> output;
        std::vector<double> expected;
    };
    const HLVector grey = FiltersColor(kLab, {50, 0, 0});
    const HLVector white = FiltersColor(kLab, {100, 0.05, -0.05});
    const HLVector nearWhite = FiltersColor(kLab, {99.5, 0, 0});
    const HLVector none = FiltersColor(kCMYK, {0, 0, 0, 0});
    const HLVector magenta = FiltersColor(kCMYK, {0, 5, 0, 0});
    const std::vector<Case> cases = {
        {"black floor", 0, {0, 0, 0, 100}, grey, {10, 20, 30, 40}, {10, 20, 30, 100}},
        {"one value for all", 0, {15}, grey, {10, 20, 30, 5}, {15, 20, 30, 15}},
        {"last value repeats", 0, {0, 25}, grey, {10, 20, 30, 40}, {10, 25, 30, 40}},
        {"nothing lowered", 0, {5, 5, 5, 5}, grey, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"paper white stays", 1, {10}, white, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"near white is raised", 1, {10}, nearWhite, {0, 0, 0, 0}, {10, 10, 10, 10}},
        {"unused inks stay", 2, {10}, none, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"used ink raised only", 2, {10, 10, 10, 10}, none, {20, 0, 0, 0}, {20, 0, 0, 0}},
        {"input or output above 0", 2, {10}, magenta, {5, 0, 0, 0}, {10, 10, 0, 0}},
        {"unknown mode", 3, {10}, grey, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"no values", 0, {}, grey, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        HLSMXFilterICCProfile filter;
        filter.SetValues(FiltersValues(c.values), c.mode);
        EXPECT_EQ(filter.GetMode(), c.mode);
        const HLVector out = filter.FilterNode(c.input, FiltersColor(kCMYK, c.output));
        ASSERT_EQ(out.GetDim(), 4) << c.what;
        EXPECT_EQ(out.GetColorType(), kCMYK) << c.what;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(out.At(i), c.expected[i]) << c.what << " channel " << i;
    }
    HLSMXFilterICCProfile fresh;
    EXPECT_EQ(fresh.GetValues().GetDim(), 0);
    EXPECT_EQ(fresh.GetMode(), 0);
}

TEST(HLSMXFilterICCProfile, GridOfAPrinterTableAsLittleCMSReadsIt)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    const HLBytes original = HLWriteProfileBytes(*profile);
    HLSMXFilterICCProfile filter;
    filter.SetProfile(profile.Get(), false);
    filter.SetValues(FiltersValues({0, 0, 0, 100}), 0);
    filter.FilterTagGrid(HLICCSig("B2A0"), true, nullptr);
    filter.SetValues(FiltersValues({0.5}), 1);
    filter.FilterTagGrid(HLICCSig("B2A1"), true, nullptr);
    // A tag the profile lacks is skipped.
    filter.FilterTagGrid(HLICCSig("B2A7"), true, nullptr);

    HLLcmsProfile before(original), after(HLWriteProfileBytes(*profile));
    ASSERT_TRUE(before && after);
    const StrandLutNodes old0 = StrandReadLutNodes(before.Get(), "B2A0");
    const StrandLutNodes new0 = StrandReadLutNodes(after.Get(), "B2A0");
    ASSERT_EQ(new0.Count(), 17 * 17 * 17);
    int32_t blackBefore = 0;
    for (int32_t k = 0; k < new0.Count(); ++k) {
        blackBefore += old0.At(k, 3) > 0.999 ? 1 : 0;
        EXPECT_GE(new0.At(k, 3), 1 - 1e-6) << k;
        for (int32_t c = 0; c < 3; ++c)
            ASSERT_NEAR(new0.At(k, c), old0.At(k, c), 1.0 / 65535) << k;
    }
    EXPECT_LT(blackBefore, new0.Count() / 2);

    // Mode 1: the node of L* 100, a* = b* = 0 is the paper and keeps no ink; every other node
    // carries at least 0.5 % of each ink.
    const StrandLutNodes old1 = StrandReadLutNodes(before.Get(), "B2A1");
    const StrandLutNodes new1 = StrandReadLutNodes(after.Get(), "B2A1");
    const int32_t paper = (16 * 17 + 8) * 17 + 8;
    ASSERT_EQ(new1.Count(), 17 * 17 * 17);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(old1.At(paper, c), 0, 1.0 / 65535);
        EXPECT_NEAR(new1.At(paper, c), 0, 1.0 / 65535) << c;
    }
    for (int32_t k = 0; k < new1.Count(); ++k) {
        if (k == paper)
            continue;
        for (int32_t c = 0; c < 4; ++c)
            ASSERT_GE(new1.At(k, c), 0.005 - 1.0 / 65535) << k << " " << c;
    }

    // The transform LittleCMS builds from the filtered table prints every colour with full black.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t =
        cmsCreateTransform(lab, TYPE_Lab_DBL, after.Get(), TYPE_CMYK_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    const double in[6] = {70, 20, -10, 30, -40, 50};
    double out[8] = {};
    cmsDoTransform(t, in, out, 2);
    EXPECT_NEAR(out[3], 100, 0.01);
    EXPECT_NEAR(out[7], 100, 0.01);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
}

TEST(HLProfilerChannelTrafos, InvertAndCMYToRGBChangeTheFirstThreeChannels)
{
    struct Case {
        bool toRGB;
        HLColorType type;
        std::vector<double> in;
        std::vector<double> expected;
    };
    const HLColorType six = HLMakeColorTypeCode('6', 'C', 'L', 'R');
    const std::vector<Case> cases = {
        {false, HLNormColorType(2), {30, 40}, {30, 40}},
        {false, kCMYK, {10, 20, 30, 40}, {90, 80, 70, 40}},
        {false, six, {0, 100, 25, 10, 20, 30}, {100, 0, 75, 10, 20, 30}},
        {true, HLColorTypes::kCMY, {0, 50, 100}, {255, 127.5, 0}},
        {true, kCMYK, {20, 0, 0, 60}, {204, 255, 255, 60}},
        {true, HLNormColorType(2), {30, 40}, {30, 40}},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLDefaultColorTrafo> trafo(
            c.toRGB ? static_cast<HLDefaultColorTrafo*>(new HLCMYXToRGBXTrafo(c.type)) : new HLInvertCMYTrafo(c.type),
            true);
        EXPECT_EQ(trafo->GetSrcType(), c.type);
        EXPECT_EQ(trafo->GetDstType(0), c.type);
        const HLVector out = trafo->DoTrafo(FiltersColor(c.type, c.in));
        ASSERT_EQ(out.GetDim(), static_cast<int32_t>(c.expected.size()));
        for (int32_t i = 0; i < out.GetDim(); ++i)
            EXPECT_NEAR(out.At(i), c.expected[i], 1e-12) << c.toRGB << " " << i;
    }
    // The plain converter of one type to itself reads 1 as channel info 1; the RGB one reads 0
    // until it is set.
    HLCMYXToRGBXTrafo rgb(kCMYK);
    HLInvertCMYTrafo invert(kCMYK);
    EXPECT_EQ(invert.GetChannelInfo(1), 1);
    EXPECT_EQ(rgb.GetChannelInfo(1), 0);
    rgb.SetChannelInfo(1, 1);
    EXPECT_EQ(rgb.GetChannelInfo(1), 1);
    EXPECT_EQ(rgb.GetChannelInfo(0), HLDefaultColorTrafo(kCMYK, kCMYK).GetChannelInfo(0));
}

TEST(HLICCDeviceProfileLink, IsALinkThatLittleCMSOpens)
{
    HLObjectPtr<HLICCDeviceProfileLink> link(new HLICCDeviceProfileLink(), true);
    EXPECT_EQ(link->GetDeviceClass(), HLICCSig("link"));
    link->GetHeader()->colorSpace = kCMYK;
    link->GetHeader()->pcs = kCMYK;
    HLObjectPtr<HLDefaultColorTrafo> identity(new HLDefaultColorTrafo(kCMYK, kCMYK), true);
    link->SetA2B0FromTrafo(identity.Get(), 2, 2, 5, nullptr);
    link->SetDescription("link");
    HLLcmsProfile lcms(HLWriteProfileBytes(*link));
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    cmsHTRANSFORM t = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    const double in[4] = {10, 20, 30, 40};
    double out[4] = {};
    cmsDoTransform(t, in, out, 1);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], in[i], 0.01);
    cmsDeleteTransform(t);
}

namespace {

// The CMYK that LittleCMS finds for a Lab colour through the profile's colorimetric B2A table.
std::vector<double> GreyFilterLcmsCMYK(HLICCProfile& profile, double l, double a, double b,
                                       int intent = INTENT_RELATIVE_COLORIMETRIC)
{
    HLLcmsProfile lcms(HLWriteProfileBytes(profile));
    EXPECT_TRUE(lcms);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t =
        cmsCreateTransform(lab, TYPE_Lab_DBL, lcms.Get(), TYPE_CMYK_DBL, intent, cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    cmsCIELab in{l, a, b};
    std::vector<double> out(4, -1);
    if (t)
        cmsDoTransform(t, &in, out.data(), 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    return out;
}

// The Lab colour that LittleCMS prints a CMYK colour at through the profile's colorimetric A2B table.
std::vector<double> GreyFilterLcmsLab(HLICCProfile& profile, const std::vector<double>& cmyk)
{
    HLLcmsProfile lcms(HLWriteProfileBytes(profile));
    EXPECT_TRUE(lcms);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    cmsCIELab out{-1, 0, 0};
    if (t)
        cmsDoTransform(t, cmyk.data(), &out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    return {out.L, out.a, out.b};
}

}  // namespace

TEST(HLFilterLabGrayToPureBlack, BlackestGreysBecomePureBlack)
{
    HLObjectPtr<HLICCProfile> plain = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    HLFilterLabGrayToPureBlack filter;
    filter.SetProfile(profile.Get(), false);
    EXPECT_EQ(filter.GetPureBlack().GetDim(), 4);
    EXPECT_EQ(filter.GetPureBlack().At(3), 100);
    EXPECT_EQ(filter.GetPureBlack().At(0), 0);
    filter.FilterTags(HLFilterLabGrayToPureBlack::kPureBlackFlag, nullptr);

    // The black node of the table prints black ink alone, as LittleCMS reads the written profile.
    const std::vector<double> black = GreyFilterLcmsCMYK(*profile, 0, 0, 0);
    const std::vector<double> expected = {0, 0, 0, 100};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(black[i], expected[i], 0.05) << i;
    const std::vector<double> before = GreyFilterLcmsCMYK(*plain, 0, 0, 0);
    EXPECT_GT(before[0], 1);
    // Chromatic colours and lighter greys keep their separation.
    for (const auto& lab : std::vector<std::vector<double>>{{50, 40, 30}, {25, -20, 10}, {50, 0, 0}}) {
        const std::vector<double> kept = GreyFilterLcmsCMYK(*profile, lab[0], lab[1], lab[2]);
        const std::vector<double> was = GreyFilterLcmsCMYK(*plain, lab[0], lab[1], lab[2]);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(kept[i], was[i], 1e-3) << lab[0] << " channel " << i;
    }
}

TEST(HLFilterLabGrayToPureBlack, BlackOnlyGreysPrintNeutralWithBlackInkThroughTheLink)
{
    HLObjectPtr<HLFixtureRedShiftTrafo> shift(new HLFixtureRedShiftTrafo(12), true);
    HLPrinterFixtureOptions options;
    options.perceptualB2A = shift.Get();
    HLObjectPtr<HLICCProfile> plain = HLMakePrinterFixture(options);
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
    HLFilterLabGrayToPureBlack filter;
    filter.SetProfile(profile.Get(), false);
    filter.FilterTags(HLFilterLabGrayToPureBlack::kBlackOnlyFlag, nullptr);
    ASSERT_NE(filter.GetDeviceLink(), nullptr);

    // The perceptual table printed its greys red; through the black-only link each grey node is
    // black ink alone that prints the grey it stands for, neutral, as LittleCMS reads both tables.
    const std::vector<double> darkest = GreyFilterLcmsLab(*plain, {0, 0, 0, 100});
    double lighter = -1;
    for (double l : {0.0, 6.25, 12.5, 25.0, 37.5, 50.0, 62.5, 75.0, 87.5, 93.75}) {
        const std::vector<double> was = GreyFilterLcmsCMYK(*plain, l, 0, 0, INTENT_PERCEPTUAL);
        ASSERT_GT(GreyFilterLcmsLab(*plain, was)[1], 5) << l;
        const std::vector<double> grey = GreyFilterLcmsCMYK(*profile, l, 0, 0, INTENT_PERCEPTUAL);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_LT(grey[i], 0.1) << l << " channel " << i;
        const std::vector<double> printed = GreyFilterLcmsLab(*profile, grey);
        EXPECT_NEAR(printed[1], 0, 0.1) << l;
        EXPECT_NEAR(printed[2], 0, 0.1) << l;
        EXPECT_GT(printed[0], lighter) << l;
        lighter = printed[0];
        // Black ink alone reaches no darker than its solid: the dark greys are compressed into its
        // range, no lighter than a straight scale onto it.
        if (l >= 37.5) {
            EXPECT_NEAR(printed[0], l, 0.6) << l;
        } else {
            EXPECT_GT(printed[0], std::max(l, darkest[0]) - 0.1) << l;
            EXPECT_LT(printed[0], darkest[0] + l * (100 - darkest[0]) / 100 + 2.5) << l;
        }
    }
    EXPECT_NEAR(GreyFilterLcmsLab(*profile, GreyFilterLcmsCMYK(*profile, 0, 0, 0, INTENT_PERCEPTUAL))[0], darkest[0],
                2);
    // A chromatic colour keeps its separation.
    const std::vector<double> red = GreyFilterLcmsCMYK(*profile, 50, 40, 20, INTENT_PERCEPTUAL);
    const std::vector<double> redWas = GreyFilterLcmsCMYK(*plain, 50, 40, 20, INTENT_PERCEPTUAL);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(red[i], redWas[i], 1e-3) << i;

    // Entry by entry: chromatic entries stay, the blackest grey follows flag 1 only.
    HLVector out;
    const HLVector device(4, kCMYK, 10, 20, 30, 40);
    EXPECT_EQ(filter.FilterEntry(out, HLVector(3, kLab, 50, 1.5, 0), device).GetDim(), 0);
    EXPECT_EQ(filter.FilterEntry(out, HLVector(4, kCMYK, 0, 0, 0, 0), device).GetDim(), 0);
    // A grey entry takes the link's black that prints at the lightness of the entry's own CMYK.
    filter.FilterEntry(out, HLVector(3, kLab, 50, 0.5, 0.5), device);
    ASSERT_EQ(out.GetDim(), 4);
    EXPECT_EQ(out.GetColorType(), kCMYK);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_LT(out.At(i), 0.1) << i;
    EXPECT_NEAR(GreyFilterLcmsLab(*plain, {0, 0, 0, out.At(3)})[0], GreyFilterLcmsLab(*plain, {10, 20, 30, 40})[0], 0.5);
    filter.FilterTags(HLFilterLabGrayToPureBlack::kPureBlackFlag | HLFilterLabGrayToPureBlack::kBlackOnlyFlag, nullptr);
    EXPECT_EQ(filter.FilterEntry(out, HLVector(3, kLab, 0.5, 0.5, 0.5), device).At(3), 100);

    HLFilterLabGrayToPureBlack empty;
    EXPECT_EQ(Raised([&] { empty.FilterTags(1, nullptr); }).GetCode(), PtrInvalid);
}

namespace {

constexpr double kDarkerGamma = 1.15;

// A press that prints the fixture's colours darker: XYZ scaled by (Y / Y of paper)^(gamma - 1),
// absolute colours as a measuring instrument gives them.
class FiltersDarkerPress : public HLTrafo
{
public:
    explicit FiltersDarkerPress(HLICCProfile& profile)
        : absolute_(profile.CreateDeviceToPCSTrafo(HLRenderingIntents::kAbsoluteColorimetric, -3, nullptr), true)
    {
        paperY_ = HLColorConvert(HLColorTypes::kXYZ, absolute_->DoTrafo(HLVector(4, kCMYK))).At(1);
    }
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, absolute_->DoTrafo(in));
        const double f = std::pow(xyz.At(1) / paperY_, kDarkerGamma - 1);
        for (int32_t k = 0; k < 3; ++k)
            xyz[k] *= f;
        return HLColorConvert(kLab, xyz);
    }

private:
    HLObjectPtr<HLTrafo> absolute_;
    double paperY_ = 1;
};

// The same darkening of a media-relative colour, whose white is D50, done by LittleCMS.
cmsCIELab FiltersDarker(const cmsCIELab& lab)
{
    return HLDarkerPressColour(lab, *cmsD50_XYZ(), kDarkerGamma);
}

}  // namespace

// The edit filter re-computes the colorimetric tables of the fixture from a model of a darker
// press: the A2B1 table becomes the darker colours, the B2A1 separations print on the darker
// press what the old ones printed. Without a model nothing changes.
TEST(HLEditFilterICCProfile, TablesFollowTheModelOfADarkerPress)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    const HLBytes original = HLWriteProfileBytes(*profile);
    {
        HLEditFilterICCProfile idle;
        idle.SetProfile(profile.Get(), false);
        idle.FilterTagGrid(HLICCSig("A2B1"), true, nullptr);
        idle.FilterTagCurves(HLICCSig("B2A1"), true);
        EXPECT_EQ(HLWriteProfileBytes(*profile), original);
    }
    // The press is a profile of its own: the filter rewrites the tables of the one it edits.
    HLObjectPtr<HLTrafo> press(new FiltersDarkerPress(*HLMakePrinterFixture()), true);
    HLEditFilterICCProfile filter;
    filter.SetProfile(profile.Get(), false);
    filter.SetTrafo(press.Get(), false);
    filter.FilterTagGrid(HLICCSig("A2B1"), true, nullptr);
    filter.FilterTagCurves(HLICCSig("B2A1"), true);
    filter.FilterTagGrid(HLICCSig("B2A1"), true, nullptr);

    HLLcmsProfile before(original), after(HLWriteProfileBytes(*profile));
    ASSERT_TRUE(before && after);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const auto transform = [&](cmsHPROFILE from, cmsUInt32Number in, cmsHPROFILE to, cmsUInt32Number out) {
        return cmsCreateTransform(from, in, to, out, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    };
    cmsHTRANSFORM oldForward = transform(before.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL);
    cmsHTRANSFORM newForward = transform(after.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL);
    cmsHTRANSFORM oldInverse = transform(lab, TYPE_Lab_DBL, before.Get(), TYPE_CMYK_DBL);
    cmsHTRANSFORM newInverse = transform(lab, TYPE_Lab_DBL, after.Get(), TYPE_CMYK_DBL);
    ASSERT_TRUE(oldForward && newForward && oldInverse && newInverse);
    std::vector<double> forwardBefore, forwardAfter, inverseBefore, inverseAfter;
    for (int32_t i = 0; i < 9 * 9 * 9 * 9; ++i) {
        const double device[4] = {i / 729 * 12.5, i / 81 % 9 * 12.5, i / 9 % 9 * 12.5, i % 9 * 12.5};
        cmsCIELab was, now;
        cmsDoTransform(oldForward, device, &was, 1);
        cmsDoTransform(newForward, device, &now, 1);
        const cmsCIELab darker = FiltersDarker(was);
        forwardBefore.push_back(cmsCIE2000DeltaE(&was, &darker, 1, 1, 1));
        forwardAfter.push_back(cmsCIE2000DeltaE(&now, &darker, 1, 1, 1));
        // Colours inside the gamut of both presses separated by each table and printed on the
        // darker press, against what the old separation printed on the old press. (A darker
        // press cannot print the old solids, which are lighter than all it can print of them.)
        if (*std::max_element(device, device + 4) > 75)
            continue;
        double separation[4];
        cmsDoTransform(oldInverse, &was, separation, 1);
        cmsCIELab target;
        cmsDoTransform(oldForward, separation, &target, 1);
        for (const auto& [inverse, errors] :
             {std::make_pair(oldInverse, &inverseBefore), std::make_pair(newInverse, &inverseAfter)}) {
            cmsDoTransform(inverse, &was, separation, 1);
            cmsCIELab printed;
            cmsDoTransform(oldForward, separation, &printed, 1);
            printed = FiltersDarker(printed);
            errors->push_back(cmsCIE2000DeltaE(&printed, &target, 1, 1, 1));
        }
    }
    EXPECT_GT(HLMean(forwardBefore), 2.0);
    EXPECT_LT(HLMean(forwardAfter), 0.3);
    EXPECT_GT(HLMean(inverseBefore), 2.0);
    EXPECT_LT(HLMean(inverseAfter), 0.5);
    for (cmsHTRANSFORM t : {oldForward, newForward, oldInverse, newInverse})
        cmsDeleteTransform(t);
    cmsCloseProfile(lab);
}
