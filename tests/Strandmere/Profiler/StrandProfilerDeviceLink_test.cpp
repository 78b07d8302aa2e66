#include <gtest/gtest.h>

#include <lcms2.h>

#include <string>
#include <utility>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

using StrandLinkOptions = std::vector<std::pair<const char*, const char*>>;

// The ink-limit link of the options, written and opened by LittleCMS.
HLBytes StrandInkLimitLink(StrandProfiler& profiler, const StrandLinkOptions& options)
{
    profiler.SetOption("ProfileType", "InkLimitDeviceLink");
    for (const auto& [key, value] : options)
        profiler.SetOption(key, value);
    profiler.Calculate(nullptr);
    return HLWriteProfileBytes(*profiler.GetProfile(), 0);
}

// The colours converted by LittleCMS through the link's table (doubles, 0-100 for inks, 0-1 for RGB).
std::vector<std::vector<double>> StrandLinkConvert(const HLBytes& bytes, cmsUInt32Number format,
                                                   const std::vector<std::vector<double>>& colours)
{
    HLLcmsProfile lcms(bytes);
    EXPECT_TRUE(lcms);
    if (!lcms)
        return {};
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    cmsHTRANSFORM t = cmsCreateTransform(lcms.Get(), format, nullptr, format, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    std::vector<std::vector<double>> out;
    for (const auto& c : colours) {
        std::vector<double> o(c.size());
        cmsDoTransform(t, c.data(), o.data(), 1);
        out.push_back(o);
    }
    cmsDeleteTransform(t);
    return out;
}

void StrandExpectColour(const std::vector<double>& got, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "channel " << i;
}

}  // namespace

TEST(StrandProfilerInkLimitLink, ClipLimitsTheTotalAndKeepsColoursWithinIt)
{
    StrandProfiler profiler;
    const HLBytes bytes = StrandInkLimitLink(profiler, {{"InkLimitMode", "clip"}, {"InkTotal", "300"}});
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigCmykData);
    EXPECT_TRUE(cmsIsTag(lcms.Get(), cmsSigProfileSequenceDescTag));
    const auto out = StrandLinkConvert(bytes, TYPE_CMYK_DBL, {{100, 100, 100, 100}, {40, 30, 20, 10}, {0, 0, 0, 0}});
    ASSERT_EQ(out.size(), 3u);
    StrandExpectColour(out[0], {72.22, 63.89, 63.89, 100}, 0.05);
    StrandExpectColour(out[1], {40, 30, 20, 10}, 0.05);
    StrandExpectColour(out[2], {0, 0, 0, 0}, 0.05);
    // The defaults are stored back.
    EXPECT_EQ(profiler.GetOption("InkLimitChannel", "", false), HLString("100 100 100 100"));
    EXPECT_EQ(profiler.GetOption("InkMax", "", false), HLString("100 100 100 100"));
}

TEST(StrandProfilerInkLimitLink, OtherModesScaleTheWholeRangeAndDefaultsLimitNothing)
{
    StrandProfiler scaled;
    // Only the exact text "clip" clips.
    const auto s = StrandLinkConvert(StrandInkLimitLink(scaled, {{"InkLimitMode", "Clip"}, {"InkTotal", "300"}}),
                                     TYPE_CMYK_DBL, {{100, 100, 100, 100}, {0, 0, 0, 0}, {80, 70, 60, 20}});
    ASSERT_EQ(s.size(), 3u);
    StrandExpectColour(s[0], {72.22, 63.89, 63.89, 100}, 0.05);
    StrandExpectColour(s[1], {0, 0, 0, 0}, 0.05);
    // Scaling moves colours within the total too (clipping keeps this one, of 230 %).
    EXPECT_LT(s[2][0] + s[2][1] + s[2][2] + s[2][3], 225.0);
    EXPECT_NEAR(s[2][3], 20, 0.05);

    const std::vector<std::vector<double>> colours = {{100, 100, 100, 100}, {40, 30, 20, 10}, {0, 100, 100, 0}};
    for (const char* total : {"400", "Auto", "0"}) {
        StrandProfiler profiler;
        StrandLinkOptions options;
        if (std::string(total) != "400")
            options.push_back({"InkTotal", total});
        const auto out = StrandLinkConvert(StrandInkLimitLink(profiler, options), TYPE_CMYK_DBL, colours);
        ASSERT_EQ(out.size(), colours.size()) << total;
        for (size_t i = 0; i < colours.size(); ++i)
            StrandExpectColour(out[i], colours[i], 0.05);
    }
}

TEST(StrandProfilerInkLimitLink, RGBLinkUsesTheRGBGrid)
{
    StrandProfiler profiler;
    const HLBytes bytes = StrandInkLimitLink(profiler, {{"InkLimitRGB", "1"}, {"InkLimitMode", "clip"}});
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigRgbData);
    const auto* lut = static_cast<const cmsPipeline*>(cmsReadTag(lcms.Get(), cmsSigAToB0Tag));
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(cmsPipelineInputChannels(lut), 3u);
    EXPECT_EQ(cmsPipelineOutputChannels(lut), 3u);
    const StrandGridSizes rgb = profiler.GetGridSizes(HLColorTypes::kRGB);
    const auto* table = dynamic_cast<const HLICCLutTag*>(profiler.GetProfile()->FindTag(0x41324230, true));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetGridPoints(), rgb.a2b[0]);
    EXPECT_NE(rgb.a2b[0], profiler.GetGridSizes(HLColorTypes::kCMYK).a2b[0]);
    // Within the total (300 for three channels) every RGB colour passes unchanged.
    const auto out = StrandLinkConvert(bytes, TYPE_RGB_DBL, {{0.2, 0.5, 0.9}, {1, 1, 1}});
    ASSERT_EQ(out.size(), 2u);
    StrandExpectColour(out[0], {0.2, 0.5, 0.9}, 0.001);
    StrandExpectColour(out[1], {1, 1, 1}, 0.001);
}
