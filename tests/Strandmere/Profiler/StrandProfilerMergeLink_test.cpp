// The profile type "MergeDeviceLink": the hand-over to the mix-ink conversion, its fixed
// exception flags and quality level, the model its source side is built from, and a link
// through that model that LittleCMS reads back.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>

#include "StrandProfilerDataProbe.h"
#include "StrandProfilerTestSupport.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerMergeLink.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

// Logs the conversion and the references the mixing model is made over; with stopAtModel the
// calculation ends there (FileNotOpen), before any link is computed.
class MergeLinkProbe : public StrandProfilerDataProbe
{
public:
    void CalcMixInkConversion(HLProgress*) override { log += "conversion "; }
    HLMergeInk2ColorTrafo* CreateMixInkModel(HLTrafo* reference) override
    {
        log += "model ";
        auto* chain = dynamic_cast<HLTrafoList*>(reference);
        referenceMembers = reference == nullptr ? -1 : chain ? chain->GetCount() : 1;
        if (chain && chain->GetCount() > 0) {
            firstSrcType = chain->Get(0)->GetSrcType();
            firstDstType = chain->Get(0)->GetDstType(0);
        }
        if (chain && chain->GetCount() > 1) {
            const HLVector white = chain->Get(1)->DoTrafo(HLVector(3, kRGB, 255, 255, 255));
            secondWhiteL = HLColorConvert(kLab, white).At(0);
        }
        if (stopAtModel)
            HLRaise(FileNotOpen, "stopped at the model", kSource, 1);
        return StrandProfilerDataProbe::CreateMixInkModel(reference);
    }
    bool stopAtModel = false;
    std::string log;
    int32_t referenceMembers = -2;
    HLColorType firstSrcType = 0;
    HLColorType firstDstType = 0;
    double secondWhiteL = -1;
};

// A two-step CMYK chart printed by the preset ink model, measured as spectra (the mixing model
// takes no other colours).
void MergeLinkSetChart(StrandProfilerDataProbe& probe)
{
    HLCMYKInkModelTrafo printer;
    const HLMatrix device = HLGenerateGridChart(kCMYK, 2);
    probe.SetData(device, printer.DoTrafoMatrix(device, nullptr));
}

// Computes a small merged link into the printer profile file: 5 grid points, the cheapest
// quality, the rendering given; the link is saved as merged.icc beside it and its path returned.
std::string MergeLinkCalculate(MergeLinkProbe& probe, HLScratchFolder& scratch, const std::string& printerPath,
                               const char* rendering)
{
    probe.SetOption("DstProfile", printerPath.c_str());
    probe.SetOption("GridA2B0", "5");
    probe.SetOption("DLQuality", "4");
    probe.SetOption("Rendering", rendering);
    probe.SetOption("ProfileType", "MergeDeviceLink");
    probe.Calculate(nullptr);
    const std::string path = scratch.Path("merged.icc");
    probe.SaveToFile(HLFileSpec(path.c_str()));
    return path;
}

}  // namespace

TEST(StrandProfilerMergeLink, MergeMethodHandsTheCalculationToTheConversion)
{
    MergeLinkProbe probe;
    MergeLinkSetChart(probe);
    probe.SetOption("MergeMethod", "1");
    probe.CalcMergeDeviceLink(nullptr);
    EXPECT_EQ(probe.log, "conversion ");

    // Absent, the method is stored as 0 and the link is built over the mixing model.
    MergeLinkProbe plain;
    MergeLinkSetChart(plain);
    plain.stopAtModel = true;
    EXPECT_EQ(Raised([&] { plain.CalcMergeDeviceLink(nullptr); }).GetCode(), FileNotOpen);
    EXPECT_EQ(plain.log, "model ");
    EXPECT_EQ(plain.GetOptions().GetString("MergeMethod"), "0");
    EXPECT_EQ(plain.GetOptions().GetString("OOGMethod"), "dE00");
}

TEST(StrandProfilerMergeLink, ExceptionFlagsFollowTheProfilesTheSourceAndTheMethod)
{
    struct Case
    {
        bool same;
        bool abstract;
        HLColorType source;
        int32_t method;
        uint32_t flags;
        uint32_t optimisation;
    };
    const Case cases[] = {
        {true, false, kCMYK, 2, 0x8000B1F0u, 0x82200u}, {true, false, kCMYK, 1, 0x8000B1F0u, 0x82200u},
        {true, false, kCMYK, 14, 0x8000B1F0u, 0x82200u}, {true, false, kCMYK, 3, 0x800010F0u, 0},
        {true, false, kRGB, 2, 0x800010F0u, 0},          {true, true, kCMYK, 2, 0x80000000u, 0},
        {false, false, kCMYK, 2, 0, 0},                   {false, true, kRGB, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const StrandMergeLinkExceptions e = StrandMergeLinkExceptionFlags(c.same, c.abstract, c.source, c.method);
        EXPECT_EQ(uint32_t(e.flags), c.flags) << c.same << c.abstract << " " << c.method;
        EXPECT_EQ(uint32_t(e.optimisation), c.optimisation) << c.same << c.abstract << " " << c.method;
    }
}

TEST(StrandProfilerMergeLink, QualityLevelFollowsTheOptionOrTheGridSize)
{
    const int32_t cases[][3] = {{0, 3, 0}, {0, 4, 3}, {0, 5, 3}, {0, 6, 2}, {0, 7, 1},
                                {0, 11, 1}, {1, 11, 3}, {4, 11, 0}, {3, 2, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(StrandLinkQualityLevel(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(StrandProfilerMergeLink, AnRGBSourceIsMixedAsCMYThroughTheSourceAndTheTableTakesRGB)
{
    HLScratchFolder scratch;
    const std::string printerPath = scratch.Path("printer.icc");
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    printer->WriteToFile(HLFileSpec(printerPath.c_str()), kHLICCWriteVersion2, true, true);

    // A CMYK source: the model comes from the measured inks alone.
    MergeLinkProbe cmyk;
    MergeLinkSetChart(cmyk);
    cmyk.stopAtModel = true;
    cmyk.SetOption("SrcProfile", printerPath.c_str());
    EXPECT_EQ(Raised([&] { cmyk.CalcMergeDeviceLink(nullptr); }).GetCode(), FileNotOpen);
    EXPECT_EQ(cmyk.referenceMembers, -1);

    // An RGB source, measured as the CMY form of a display: the model goes CMY -> RGB, then
    // through the source's own transform to colours.
    HLICCProfile display;
    StrandMatrixProfileTags(display);
    display.GetHeader()->deviceClass = HLICCSig("mntr");
    display.GetHeader()->colorSpace = HLICCSig("RGB ");
    display.GetHeader()->pcs = HLICCSig("XYZ ");
    const std::string displayPath = scratch.Path("display.icc");
    display.WriteToFile(HLFileSpec(displayPath.c_str()), kHLICCWriteVersion2, true, true);
    const HLLcmsProfile source(displayPath);
    const HLLcmsTransform shown(source, TYPE_RGB_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_TRUE(shown);
    MergeLinkProbe rgb;
    const HLMatrix device = HLGenerateGridChart(kCMY, 3);
    HLMatrix measured(3, device.GetWidth(), kLab);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const HLVector value(3, kRGB, 1 - device.Get(0, j) / 100, 1 - device.Get(1, j) / 100, 1 - device.Get(2, j) / 100);
        measured.SetCol(j, shown.Apply(value, kLab));
    }
    rgb.SetData(device, measured);
    rgb.SetOption("SrcProfile", displayPath.c_str());
    const std::string path = MergeLinkCalculate(rgb, scratch, printerPath, "1");
    ASSERT_EQ(rgb.referenceMembers, 2);
    EXPECT_EQ(rgb.firstSrcType, kCMY);
    EXPECT_EQ(rgb.firstDstType, kRGB);
    EXPECT_NEAR(rgb.secondWhiteL, 100, 0.5);

    const HLLcmsProfile link(path);
    ASSERT_TRUE(link);
    EXPECT_EQ(cmsGetColorSpace(link.Get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(link.Get()), cmsSigCmykData);
    cmsHTRANSFORM t = cmsCreateTransform(link.Get(), TYPE_RGB_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    ASSERT_NE(t, nullptr);
    const HLLcmsProfile destination(printerPath);
    const HLLcmsTransform print(destination, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_TRUE(print);
    // White takes no ink; colours the printer can reach print as the display shows them.
    const double colors[][3] = {{1, 1, 1}, {0.8, 0.7, 0.6}, {0.5, 0.5, 0.5}, {0.3, 0.4, 0.6}};
    for (const auto& c : colors) {
        double out[4] = {};
        cmsDoTransform(t, c, out, 1);
        const HLVector p = print.Apply(HLVector(4, kCMYK, out[0], out[1], out[2], out[3]), kLab);
        const HLVector q = shown.Apply(HLVector(3, kRGB, c[0], c[1], c[2]), kLab);
        const cmsCIELab printed{p.At(0), p.At(1), p.At(2)}, wanted{q.At(0), q.At(1), q.At(2)};
        EXPECT_LT(cmsDeltaE(&printed, &wanted), 3.5) << c[0] << "/" << c[1] << "/" << c[2];
        if (c[0] == 1)
            EXPECT_LT(out[0] + out[1] + out[2] + out[3], 0.5);
    }
    cmsDeleteTransform(t);
}

TEST(StrandProfilerMergeLink, TheLinkPrintsTheColoursOfTheMixingModelOnTheDestination)
{
    HLScratchFolder scratch;
    const std::string printerPath = scratch.Path("printer.icc");
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    printer->WriteToFile(HLFileSpec(printerPath.c_str()), kHLICCWriteVersion2, true, true);

    MergeLinkProbe probe;
    MergeLinkSetChart(probe);
    const std::string path = MergeLinkCalculate(probe, scratch, printerPath, "3");
    EXPECT_EQ(probe.log, "model ");

    cmsHPROFILE link = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(link), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(link), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(link), cmsSigCmykData);
    cmsHTRANSFORM t = cmsCreateTransform(link, TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    ASSERT_NE(t, nullptr);
    const HLLcmsProfile destination(printerPath);
    const HLLcmsTransform print(destination, TYPE_CMYK_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true);
    ASSERT_TRUE(print);

    // What the model predicts for a colour, absolutely, the destination prints from the link's
    // values; the paper of the model is darker than the destination's and takes some ink.
    probe.stopAtModel = false;
    HLObjectPtr<HLMergeInk2ColorTrafo> model(probe.CreateMixInkModel(nullptr), true);
    const double colors[][4] = {{0, 0, 0, 0}, {30, 20, 10, 0}, {0, 40, 40, 0}, {50, 0, 20, 10}, {20, 20, 20, 20}};
    for (const auto& c : colors) {
        double out[4] = {};
        cmsDoTransform(t, c, out, 1);
        const HLVector p = print.Apply(HLVector(4, kCMYK, out[0], out[1], out[2], out[3]), kLab);
        const HLVector lab = HLColorConvert(kLab, model->DoTrafo(HLVector(4, kCMYK, c[0], c[1], c[2], c[3])));
        const cmsCIELab printed{p.At(0), p.At(1), p.At(2)}, predicted{lab.At(0), lab.At(1), lab.At(2)};
        EXPECT_LT(cmsDeltaE(&printed, &predicted), 2.5) << c[0] << "/" << c[1] << "/" << c[2] << "/" << c[3];
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(link);
}

