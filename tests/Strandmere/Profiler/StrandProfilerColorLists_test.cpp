#include "Strandmere/Profiler/StrandProfilerColorLists.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/Spot/HLSpotColorOptimizer.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "StrandProfilerDataProbe.h"

namespace {

using Colours = std::vector<std::vector<double>>;

// A named-colour profile as LittleCMS reads it back.
struct ColorListRead
{
    cmsProfileClassSignature deviceClass{};
    cmsColorSpaceSignature space{};
    std::vector<std::string> names;
    Colours lab;
    Colours device;
};

ColorListRead ColorListFromLcms(HLICCProfile& profile)
{
    ColorListRead read;
    HLLcmsProfile lcms(HLWriteProfileBytes(profile, 0));
    EXPECT_TRUE(lcms);
    if (!lcms)
        return read;
    read.deviceClass = cmsGetDeviceClass(lcms.Get());
    read.space = cmsGetColorSpace(lcms.Get());
    const auto* list = static_cast<const cmsNAMEDCOLORLIST*>(cmsReadTag(lcms.Get(), cmsSigNamedColor2Tag));
    EXPECT_NE(list, nullptr);
    if (!list)
        return read;
    const int channels = cmsChannelsOf(read.space);
    for (cmsUInt32Number i = 0; i < cmsNamedColorCount(list); ++i) {
        char name[cmsMAX_PATH] = "";
        cmsUInt16Number pcs[3] = {}, colorant[cmsMAXCHANNELS] = {};
        EXPECT_TRUE(cmsNamedColorInfo(list, i, name, nullptr, nullptr, pcs, colorant));
        cmsCIELab lab;
        cmsLabEncoded2FloatV2(&lab, pcs);
        read.names.push_back(name);
        read.lab.push_back({lab.L, lab.a, lab.b});
        std::vector<double> device;
        for (int k = 0; k < channels; ++k)
            device.push_back(colorant[k] * 100.0 / 65535.0);
        read.device.push_back(device);
    }
    return read;
}

// The colours through a profile by LittleCMS, absolute colorimetric, CMYK 0-100 against Lab.
Colours ColorListLcmsConvert(HLICCProfile& profile, bool toLab, const Colours& colours)
{
    HLLcmsProfile lcms(HLWriteProfileBytes(profile, 0));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = toLab ? cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                 INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE)
                            : cmsCreateTransform(lab, TYPE_Lab_DBL, lcms.Get(), TYPE_CMYK_DBL,
                                                 INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    Colours out;
    for (const auto& c : colours) {
        std::vector<double> o(toLab ? 3 : 4);
        cmsDoTransform(t, c.data(), o.data(), 1);
        out.push_back(o);
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    return out;
}

void ExpectColours(const Colours& got, const Colours& expected, double tolerance)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), expected[i].size()) << "colour " << i;
        for (size_t k = 0; k < got[i].size(); ++k)
            EXPECT_NEAR(got[i][k], expected[i][k], tolerance) << "colour " << i << " channel " << k;
    }
}

HLMatrix ColorListMatrix(HLColorType type, const Colours& colours)
{
    HLMatrix m(static_cast<int32_t>(colours.front().size()), static_cast<int32_t>(colours.size()), type);
    for (size_t j = 0; j < colours.size(); ++j)
        for (size_t i = 0; i < colours[j].size(); ++i)
            m.GetRef(static_cast<int32_t>(i), static_cast<int32_t>(j)) = colours[j][i];
    return m;
}

constexpr const char* kColorListDevice =
    "CGATS.17\nNUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\nSAMPLE_NAME CMYK_C CMYK_M CMYK_Y CMYK_K\n"
    "END_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\nPaper 0 0 0 0\nCyan 100 0 0 0\nDark 20 30 40 50\nEND_DATA\n";
constexpr const char* kColorListLab =
    "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_NAME LAB_L LAB_A LAB_B\n"
    "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\nOrange 60 30 50\nSlate 40 -5 -10\nEND_DATA\n";
const Colours kColorListDeviceValues = {{0, 0, 0, 0}, {100, 0, 0, 0}, {20, 30, 40, 50}};
const Colours kColorListLabValues = {{60, 30, 50}, {40, -5, -10}};

// A "NamedColors" calculation of the chart text under the key, with the mode unless null and
// the reference unless null.
void ColorListNamed(StrandProfiler& profiler, const char* key, const char* text, const char* mode,
                    HLICCProfile* reference)
{
    profiler.SetOption("ProfileType", "NamedColors");
    profiler.SetOption(key, text);
    if (mode)
        profiler.SetOption("CalculateDCSMode", mode);
    if (reference)
        profiler.SetRoleProfile("RefProfile", reference);
    profiler.Calculate(nullptr);
}

}  // namespace

TEST(StrandProfilerNamedColors, DeviceValuesAloneGiveANamedProfileWithoutMeasurements)
{
    StrandProfiler profiler;
    ColorListNamed(profiler, "DCSData", kColorListDevice, nullptr, nullptr);
    const ColorListRead read = ColorListFromLcms(*profiler.GetProfile());
    EXPECT_EQ(read.deviceClass, cmsSigNamedColorClass);
    EXPECT_EQ(read.space, cmsSigCmykData);
    EXPECT_EQ(read.names, (std::vector<std::string>{"Paper", "Cyan", "Dark"}));
    ExpectColours(read.device, kColorListDeviceValues, 0.01);
    EXPECT_EQ(profiler.GetPCSData().GetWidth(), 0);
    EXPECT_EQ(profiler.GetOption("CalculateDCSMode", "unset", false), HLString("unset"));

    // Data sets come without names: the colours are numbered.
    StrandProfilerDataProbe sets;
    sets.SetData(ColorListMatrix(HLColorTypes::kCMYK, kColorListDeviceValues), HLMatrix());
    sets.SetOption("ProfileType", "NamedColors");
    sets.Calculate(nullptr);
    const ColorListRead numbered = ColorListFromLcms(*sets.GetProfile());
    EXPECT_EQ(numbered.names, (std::vector<std::string>{"Color0", "Color1", "Color2"}));
    ExpectColours(numbered.device, kColorListDeviceValues, 0.01);
}

TEST(StrandProfilerNamedColors, AReferenceFillsTheMissingSide)
{
    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    // Lab only: the device values through the reference's inverse, absolute colorimetric when
    // "Rendering" is empty; the names come from "PCSData" as "DCSData" is empty.
    {
        StrandProfiler profiler;
        ColorListNamed(profiler, "PCSData", kColorListLab, "1", reference.GetPtr());
        const ColorListRead read = ColorListFromLcms(*profiler.GetProfile());
        EXPECT_EQ(read.names, (std::vector<std::string>{"Orange", "Slate"}));
        EXPECT_EQ(read.space, cmsSigCmykData);
        ExpectColours(read.device, ColorListLcmsConvert(*reference.GetPtr(), false, kColorListLabValues), 0.5);
        ExpectColours(read.lab, kColorListLabValues, 0.01);
        ASSERT_EQ(profiler.GetDCSData().GetWidth(), 2);
        EXPECT_EQ(profiler.GetDCSData().GetColorType(), HLColorTypes::kCMYK);
    }
    // Device values only: Lab through the reference, which also becomes the profiler's data.
    {
        StrandProfiler profiler;
        ColorListNamed(profiler, "DCSData", kColorListDevice, nullptr, reference.GetPtr());
        const ColorListRead read = ColorListFromLcms(*profiler.GetProfile());
        ExpectColours(read.lab, ColorListLcmsConvert(*reference.GetPtr(), true, kColorListDeviceValues), 0.3);
        EXPECT_EQ(profiler.GetPCSData().GetWidth(), 3);
    }
}

TEST(StrandProfilerNamedColors, CalculateDCSModeChoosesHowDeviceValuesAreFound)
{
    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    auto run = [&](const char* mode, StrandProfiler& profiler) {
        ColorListNamed(profiler, "PCSData", kColorListLab, mode, reference.GetPtr());
    };
    StrandProfiler unknown;
    EXPECT_EQ(Raised([&] { run("5", unknown); }).GetCode(), ArgErr);
    StrandProfiler none;
    run(nullptr, none);
    EXPECT_EQ(none.GetOption("CalculateDCSMode", "", false), HLString("0"));
    EXPECT_EQ(none.GetDCSData().GetWidth(), 0);
    const ColorListRead read = ColorListFromLcms(*none.GetProfile());
    EXPECT_EQ(read.names.size(), 2u);
    ExpectColours(read.lab, kColorListLabValues, 0.01);
}

TEST(StrandProfilerNamedColors, TheSpotColorOptimizerTakesTheReferenceAndTheOptions)
{
    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    struct Case {
        const char* maxChannels;
        int32_t expected;
    };
    for (const Case c : {Case{"4", 0}, Case{"3", 3}, Case{nullptr, 0}}) {
        StrandProfiler profiler;
        if (c.maxChannels)
            profiler.SetOption("MaxChannels", c.maxChannels);
        HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
        StrandSetUpColorListOptimizer(profiler, *optimizer.GetPtr(), reference.GetPtr(), 1);
        EXPECT_EQ(optimizer->GetMaxChannels(), c.expected);
        EXPECT_EQ(optimizer->GetColorDifferenceMethod(), HLColorDifferenceMethodFromName("dE00"));
        EXPECT_EQ(optimizer->GetTolerance(), 2.0);
        EXPECT_EQ(optimizer->GetDeltaFactor(), 0.1);
        EXPECT_EQ(optimizer->GetChannelMask(), -1);
        EXPECT_EQ(optimizer->GetMinValue(), 0.0);
        EXPECT_FALSE(optimizer->GetKeepFirstIfBetter());
        EXPECT_NE(optimizer->GetForwardTrafo(), nullptr);
        EXPECT_EQ(profiler.GetOption("OOGMethod", "", false), HLString("dE00"));
        EXPECT_EQ(profiler.GetOption("ClipAbsTolerance", "", false), HLString("2"));
        EXPECT_EQ(profiler.GetOption("ClipRelTolerance", "", false), HLString("0.1"));
    }
    StrandProfiler profiler;
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    EXPECT_EQ(Raised([&] { StrandSetUpColorListOptimizer(profiler, *optimizer.GetPtr(), nullptr, 1); }).GetCode(),
              ArgErr);

    // The whole road: a printable colour comes back close to its Lab value.
    StrandProfiler road;
    ColorListNamed(road, "PCSData", kColorListLab, "2", reference.GetPtr());
    const ColorListRead read = ColorListFromLcms(*road.GetProfile());
    const Colours printed = ColorListLcmsConvert(*reference.GetPtr(), true, read.device);
    ASSERT_EQ(printed.size(), 2u);
    for (size_t i = 0; i < printed.size(); ++i) {
        const HLVector a(3, HLColorTypes::kLab, printed[i][0], printed[i][1], printed[i][2]);
        const HLVector b(3, HLColorTypes::kLab, kColorListLabValues[i][0], kColorListLabValues[i][1],
                         kColorListLabValues[i][2]);
        EXPECT_LT(a.Distance(b), 3.0) << i;
    }
}

namespace {

const Colours kColorListPrinted = {{20, 30, 40, 10}, {50, 20, 10, 0}, {10, 60, 20, 5}};

// A named-colour profile of the device values whose targets the printer fixture prints.
HLObjectPtr<HLICCProfile> ColorListSource(HLICCProfile& printer, const Colours& device)
{
    HLObjectPtr<HLICCProfile> source(new HLICCProfileAuto(), true);
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    if (!device.empty()) {
        chart->AddData(ColorListMatrix(HLColorTypes::kCMYK, device));
        chart->AddData(ColorListMatrix(HLColorTypes::kLab, ColorListLcmsConvert(printer, true, device)));
    }
    HLSetProfileNamedColors(source.GetPtr(), chart.GetPtr());
    return source;
}

// The targets with the second colour measured 3 too light and the third 2 too red.
HLMatrix ColorListMeasured(HLICCProfile& printer)
{
    Colours lab = ColorListLcmsConvert(printer, true, kColorListPrinted);
    lab[1][0] += 3;
    lab[2][1] += 2;
    return ColorListMatrix(HLColorTypes::kLab, lab);
}

ColorListRead ColorListOptimize(HLICCProfile& printer, bool withDevice)
{
    StrandProfilerDataProbe profiler;
    profiler.SetOption("ProfileType", "OptimizeColors");
    profiler.SetOption("OptimizationLimit", "0.5");
    HLObjectPtr<HLICCProfile> source = ColorListSource(printer, kColorListPrinted);
    profiler.SetRoleProfile("SrcProfile", source.GetPtr());
    profiler.SetRoleProfile("DstProfile", &printer);
    profiler.SetData(withDevice ? ColorListMatrix(HLColorTypes::kCMYK, kColorListPrinted) : HLMatrix(),
                     ColorListMeasured(printer));
    profiler.Calculate(nullptr);
    EXPECT_EQ(profiler.GetOption("OOGMethod", "", false), HLString("dE00"));
    return ColorListFromLcms(*profiler.GetProfile());
}

}  // namespace

TEST(StrandProfilerOptimizeColors, MeasuredDeviationsMoveTheDeviceValues)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    const Colours targets = ColorListLcmsConvert(*printer.GetPtr(), true, kColorListPrinted);
    const ColorListRead matched = ColorListOptimize(*printer.GetPtr(), true);
    EXPECT_EQ(matched.deviceClass, cmsSigNamedColorClass);
    ASSERT_EQ(matched.device.size(), 3u);
    // Measured on target: the device values stay.
    ExpectColours({matched.device[0]}, {kColorListPrinted[0]}, 0.01);
    // The others print the target shifted against the measured deviation.
    const Colours printed = ColorListLcmsConvert(*printer.GetPtr(), true, matched.device);
    EXPECT_NEAR(printed[1][0], targets[1][0] - 3, 0.6);
    EXPECT_NEAR(printed[1][1], targets[1][1], 0.6);
    EXPECT_NEAR(printed[2][1], targets[2][1] - 2, 0.6);
    EXPECT_NEAR(printed[2][0], targets[2][0], 0.6);
    // The targets themselves stay in the profile.
    ExpectColours(matched.lab, targets, 0.01);

    // Without device data of the profiler the measurements pair with the colours by order.
    const ColorListRead byOrder = ColorListOptimize(*printer.GetPtr(), false);
    ExpectColours(byOrder.device, matched.device, 1e-9);
}

TEST(StrandProfilerOptimizeColors, WithoutDestinationOrNamedColoursNothingIsComputed)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfile> named = ColorListSource(*printer.GetPtr(), kColorListPrinted);
    HLObjectPtr<HLICCProfile> empty = ColorListSource(*printer.GetPtr(), {});
    struct Case {
        const char* what;
        HLICCProfile* source;
        HLICCProfile* destination;
    };
    for (const Case& c : {Case{"no destination", named.GetPtr(), nullptr},
                          Case{"source of another class", printer.GetPtr(), printer.GetPtr()},
                          Case{"no colours", empty.GetPtr(), printer.GetPtr()}, Case{"no source", nullptr, printer.GetPtr()}}) {
        StrandProfiler profiler;
        profiler.SetOption("ProfileType", "OptimizeColors");
        if (c.source)
            profiler.SetRoleProfile("SrcProfile", c.source);
        if (c.destination)
            profiler.SetRoleProfile("DstProfile", c.destination);
        EXPECT_EQ(Raised([&] { profiler.Calculate(nullptr); }).GetCode(), ArgErr) << c.what;
    }
}

TEST(StrandProfilerOptimizeColors, TargetsMoveToThePaperUnlessTheIntentIsAbsolute)
{
    using namespace HLColorTypes;
    const HLVector dstBlack(3, kLab, 10.0, 0.0, 0.0);
    const HLVector dstWhite(3, kLab, 95.0, 0.0, -2.0);
    const HLVector paper(3, kLab, 92.0, 1.0, 3.0);
    const HLMatrix targets = ColorListMatrix(kLab, {{95, 0, -2}, {50, 20, -20}, {10, 0, 0}});
    for (const int32_t intent : {3, 18}) {
        const HLMatrix kept = StrandPaperRelativeTargets(targets, intent, dstBlack, dstWhite, paper);
        EXPECT_TRUE(kept.SharesBlockWith(targets)) << intent;
    }
    const HLMatrix moved = StrandPaperRelativeTargets(targets, 1, dstBlack, dstWhite, paper);
    EXPECT_EQ(moved.GetColorType(), kLab);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(moved.Get(i, 0), paper.At(i), 0.05) << i;
    // The darker paper darkens the other colours too.
    EXPECT_LT(moved.Get(0, 1), 50.0);
    EXPECT_LT(moved.Get(0, 2), 10.0);
}

namespace {

using ColorListOptions = std::vector<std::pair<const char*, const char*>>;

// The test chart of the options over a small patch budget, read back by LittleCMS.
ColorListRead ColorListChart(StrandProfiler& profiler, const ColorListOptions& options)
{
    profiler.SetOption("ProfileType", "TestchartColors");
    profiler.SetOption("MinPatchCount", "40");
    profiler.SetOption("MaxPatchCount", "60");
    for (const auto& [key, value] : options)
        profiler.SetOption(key, value);
    profiler.Calculate(nullptr);
    return ColorListFromLcms(*profiler.GetProfile());
}

double ColorListInk(const std::vector<double>& c)
{
    double sum = 0;
    for (const double v : c)
        sum += v;
    return sum;
}

}  // namespace

TEST(StrandProfilerTestchartColors, TheGeneratorWorksWithinTheBudgetAndTheInkTotal)
{
    StrandProfiler plain;
    const ColorListRead chart = ColorListChart(plain, {});
    EXPECT_EQ(chart.deviceClass, cmsSigNamedColorClass);
    EXPECT_EQ(chart.space, cmsSigCmykData);
    EXPECT_GE(chart.device.size(), 40u);
    EXPECT_LE(chart.device.size(), 60u);
    EXPECT_EQ(plain.GetOption("DCSDataType", "", false), HLString("CMYK"));
    EXPECT_EQ(plain.GetOption("InkTotal", "", false), HLString("400"));
    EXPECT_EQ(plain.GetOption("StripLength", "unset", false), HLString("unset"));

    StrandProfiler limited;
    const ColorListRead within = ColorListChart(limited, {{"InkTotal", "250"}});
    double most = 0;
    for (const auto& c : within.device)
        most = std::max(most, ColorListInk(c));
    EXPECT_LE(most, 250.5);
    EXPECT_GT(most, 200.0);

    // An imported "Auto" reads as 0, which switches the limit off.
    StrandProfiler unlimited;
    const ColorListRead free = ColorListChart(unlimited, {{"InkTotal", "Auto"}});
    most = 0;
    for (const auto& c : free.device)
        most = std::max(most, ColorListInk(c));
    EXPECT_GT(most, 300.0);

    // A data type that is not a device type takes "DCSDataType".
    StrandProfilerDataProbe rgb;
    rgb.SetData(ColorListMatrix(HLColorTypes::kLab, {{50, 0, 0}}), HLMatrix());
    EXPECT_EQ(ColorListChart(rgb, {{"DCSDataType", "RGB"}}).space, cmsSigRgbData);
}

TEST(StrandProfilerTestchartColors, OrderAndChannelOrderRearrangeTheChart)
{
    StrandProfiler plainProfiler;
    const ColorListRead plain = ColorListChart(plainProfiler, {});
    StrandProfiler again;
    ExpectColours(ColorListChart(again, {{"Order", "as generated"}}).device, plain.device, 1e-9);

    StrandProfiler strips;
    const ColorListRead stripped = ColorListChart(strips, {{"Order", "strips"}});
    EXPECT_EQ(strips.GetOption("StripLength", "", false), HLString("20"));
    HLMatrix expected;
    int32_t length = 20;
    HLReorderChart(expected, ColorListMatrix(HLColorTypes::kCMYK, plain.device), length, 11, nullptr);
    Colours expectedColours;
    for (int32_t j = 0; j < expected.GetWidth(); ++j) {
        const HLVector c = expected.GetCol(j);
        expectedColours.push_back({c.At(0), c.At(1), c.At(2), c.At(3)});
    }
    SCOPED_TRACE("strips");
    ExpectColours(stripped.device, expectedColours, 0.01);

    StrandProfiler random;
    Colours shuffled = ColorListChart(random, {{"Order", "Random"}}).device;
    EXPECT_NE(shuffled, plain.device);
    Colours sortedPlain = plain.device;
    std::sort(sortedPlain.begin(), sortedPlain.end());
    std::sort(shuffled.begin(), shuffled.end());
    ExpectColours(shuffled, sortedPlain, 1e-9);

    SCOPED_TRACE("channel order");
    // The order puts generated channel 0 at place 1, 1 at 2 and 2 at 0.
    StrandProfiler ordered;
    const ColorListRead turned = ColorListChart(ordered, {{"ChannelOrder", "1 2 0"}});
    Colours rotated;
    for (const auto& c : plain.device)
        rotated.push_back({c[2], c[0], c[1], c[3]});
    ExpectColours(turned.device, rotated, 0.01);
}

TEST(StrandProfilerOptimizeColors, ARelativeIntentAimsAtTheMeasuredPaper)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    const Colours device = {{0, 0, 0, 0}, {20, 30, 40, 10}};
    HLObjectPtr<HLICCProfile> source = ColorListSource(*printer.GetPtr(), device);
    // The paper prints 3 darker than the destination's white; the other colour hits its target.
    Colours measured = ColorListLcmsConvert(*printer.GetPtr(), true, device);
    const Colours targets = measured;
    measured[0][0] -= 3;
    auto optimize = [&](const char* intent) {
        StrandProfilerDataProbe profiler;
        profiler.SetOption("ProfileType", "OptimizeColors");
        profiler.SetOption("OptimizationLimit", "0.5");
        profiler.SetOption("Rendering", intent);
        profiler.SetRoleProfile("SrcProfile", source.GetPtr());
        profiler.SetRoleProfile("DstProfile", printer.GetPtr());
        profiler.SetData(ColorListMatrix(HLColorTypes::kCMYK, device), ColorListMatrix(HLColorTypes::kLab, measured));
        profiler.Calculate(nullptr);
        return ColorListFromLcms(*profiler.GetProfile());
    };
    // Absolute: the colour on target stays.
    ExpectColours(optimize("3").device, device, 0.01);
    // Relative to the darker paper the colour is too light now: it darkens; the paper stays.
    const ColorListRead relative = optimize("1");
    ExpectColours({relative.device[0]}, {device[0]}, 0.01);
    const Colours printed = ColorListLcmsConvert(*printer.GetPtr(), true, relative.device);
    EXPECT_LT(printed[1][0], targets[1][0] - 1.0);
}

TEST(StrandProfilerNamedColors, AReferenceWithoutTheTransformIsRefused)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    // A named-colour profile has no tables in either direction.
    HLObjectPtr<HLICCProfile> named = ColorListSource(*printer.GetPtr(), kColorListPrinted);
    StrandProfiler deviceOnly;
    EXPECT_EQ(Raised([&] { ColorListNamed(deviceOnly, "DCSData", kColorListDevice, nullptr, named.GetPtr()); })
                  .GetCode(),
              PtrInvalid);
    StrandProfiler labOnly;
    EXPECT_EQ(Raised([&] { ColorListNamed(labOnly, "PCSData", kColorListLab, "1", named.GetPtr()); }).GetCode(),
              PtrInvalid);
}

TEST(StrandProfilerOptimizeColors, NamedColoursOfOneDeviceValueShareTheirMeasurement)
{
    // The measurement preparation merges samples of one device value; both names keep a colour.
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    const Colours device = {{20, 30, 40, 10}, {20, 30, 40, 10}, {50, 20, 10, 0}};
    HLObjectPtr<HLICCProfile> source = ColorListSource(*printer.GetPtr(), device);
    Colours measured = ColorListLcmsConvert(*printer.GetPtr(), true, device);
    const Colours targets = measured;
    measured[0][0] += 2;
    measured[1][0] += 2;
    StrandProfilerDataProbe profiler;
    profiler.SetOption("ProfileType", "OptimizeColors");
    profiler.SetOption("OptimizationLimit", "0.5");
    profiler.SetRoleProfile("SrcProfile", source.GetPtr());
    profiler.SetRoleProfile("DstProfile", printer.GetPtr());
    profiler.SetData(HLMatrix(), ColorListMatrix(HLColorTypes::kLab, measured));
    profiler.Calculate(nullptr);
    const ColorListRead read = ColorListFromLcms(*profiler.GetProfile());
    ASSERT_EQ(read.device.size(), 3u);
    ExpectColours({read.device[1]}, {read.device[0]}, 1e-9);
    ExpectColours({read.device[2]}, {device[2]}, 0.01);
    const Colours printed = ColorListLcmsConvert(*printer.GetPtr(), true, {read.device[0]});
    EXPECT_NEAR(printed[0][0], targets[0][0] - 2, 0.6);
}
