// The link-profile exports, called through the loaded library; what they write is read by LittleCMS.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "StrandEngineLibrary.h"

namespace {

using namespace HLColorTypes;

class StrandmereLinkProfiles : public StrandEngineLibrary
{
protected:
    HLFileSpecRef Spec(const std::string& path)
    {
        HLFileSpecRef spec = STRAND_BIND(HLName2FileSpec)(STRAND_BIND(HLNewFileSpecRef)(), path.c_str());
        specs_.push_back(spec);
        return spec;
    }
    void TearDown() override
    {
        for (HLFileSpecRef spec : specs_)
            STRAND_BIND(HLFreeFileSpecRef)(spec);
        StrandEngineLibrary::TearDown();
    }

    // The printer fixture as a profile file.
    std::string WritePrinter(const char* name)
    {
        const std::string path = scratch_.Path(name);
        HLMakePrinterFixture()->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);
        return path;
    }

    HLScratchFolder scratch_;
    std::vector<HLFileSpecRef> specs_;
};

int32_t StrandAnswerSeven(int32_t, int32_t, int32_t)
{
    return 7;
}

// The ICC intent the header takes for an engine intent.
uint32_t StrandHeaderIntent(int32_t intent)
{
    HLICCProfile profile;
    return profile.SetRenderingIntent(intent);
}

// How far apart two CMYK colours print through the engine's conversion (the fixture's tables).
double StrandPrintedDistance(const double* a, const double* b)
{
    const HLVector x = HLColorConvert(kLab, HLVector(4, kCMYK, a[0], a[1], a[2], a[3]));
    const HLVector y = HLColorConvert(kLab, HLVector(4, kCMYK, b[0], b[1], b[2], b[3]));
    return std::sqrt(x.SquareDistance(y));
}

std::vector<double> StrandConvert(cmsHTRANSFORM t, const std::vector<double>& in, size_t channels)
{
    std::vector<double> out(channels);
    cmsDoTransform(t, in.data(), out.data(), 1);
    return out;
}

// A CMYK grid of four steps per ink and its Lab through the engine's conversion, as a CGATS chart.
void StrandWriteChart(const std::string& path)
{
    std::ofstream out(path);
    out << "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
           "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
           "NUMBER_OF_SETS 256\nBEGIN_DATA\n";
    const double steps[4] = {0, 100.0 / 3, 200.0 / 3, 100};
    int id = 1;
    for (double c : steps)
        for (double m : steps)
            for (double y : steps)
                for (double k : steps) {
                    const HLVector lab = HLColorConvert(kLab, HLVector(4, kCMYK, c, m, y, k));
                    out << id++ << ' ' << c << ' ' << m << ' ' << y << ' ' << k << ' ' << lab.At(0) << ' '
                        << lab.At(1) << ' ' << lab.At(2) << '\n';
                }
    out << "END_DATA\n";
}

}  // namespace

TEST_F(StrandmereLinkProfiles, NullArgumentsAndAWrongModeAnswerThreeBeforeAnyFileIsRead)
{
    HLFileSpecRef missing = Spec(scratch_.Path("missing.icc"));
    HLFileSpecRef output = Spec(scratch_.Path("out.icc"));
    HLTrafoRef trafo = reinterpret_cast<HLTrafoRef>(0x1);
    EXPECT_EQ(STRAND_BIND(HLLinkProfiles2Trafo)(&trafo, nullptr, missing, 0, 0), 3);
    EXPECT_EQ(STRAND_BIND(HLLinkProfiles2Trafo)(&trafo, missing, nullptr, 0, 0), 3);
    EXPECT_EQ(STRAND_BIND(HLLinkProfiles2Trafo)(nullptr, missing, missing, 0, 0), 3);
    EXPECT_EQ(trafo, reinterpret_cast<HLTrafoRef>(0x1));
    EXPECT_EQ(STRAND_BIND(HLLinkProfiles)(output, nullptr, missing, 9, 0, 0, nullptr, 0), 3);
    EXPECT_EQ(STRAND_BIND(HLLinkProfiles)(output, missing, nullptr, 9, 0, 0, nullptr, 0), 3);
    EXPECT_EQ(STRAND_BIND(HLLinkProfiles)(nullptr, missing, missing, 9, 0, 0, nullptr, 0), 3);
    const HLVectorDataSet none = {0, nullptr, nullptr};
    EXPECT_EQ(STRAND_BIND(HLLinkProfilesEx)(output, missing, missing, 1, &none, &none, &none, 9, 2, nullptr, 0), 3);
    EXPECT_EQ(STRAND_BIND(HLLinkProfilesEx)(nullptr, missing, missing, 1, &none, &none, &none, 9, 3, nullptr, 0), 3);
    // With mode 3 the missing files are read, and that fails otherwise.
    const int32_t unread = STRAND_BIND(HLLinkProfilesEx)(output, missing, missing, 1, &none, &none, &none, 9, 3, nullptr, 0);
    EXPECT_NE(unread, 0);
    EXPECT_NE(unread, 3);
    EXPECT_FALSE(std::filesystem::exists(scratch_.Path("out.icc")));
}

TEST_F(StrandmereLinkProfiles, AChartAsSourceIsModelledAndAFailedLinkLeavesNoHandle)
{
    const std::string chart = scratch_.Path("press.txt");
    StrandWriteChart(chart);
    HLFileSpecRef source = Spec(chart);
    HLFileSpecRef printer = Spec(WritePrinter("printer.icc"));
    HLTrafoRef trafo = nullptr;
    ASSERT_EQ(STRAND_BIND(HLLinkProfiles2Trafo)(&trafo, source, printer, 1, 0), 0);
    ASSERT_NE(trafo, nullptr);
    // The chart measures the fixture's own conversion: the link's colours print as its inputs.
    for (const std::vector<double>& in : {std::vector<double>{50, 40, 30, 0}, {20, 60, 10, 10}, {0, 0, 0, 0}}) {
        double out[4] = {};
        ASSERT_EQ(STRAND_BIND(HLDoTrafo)(trafo, in.data(), out), 0);
        EXPECT_LT(StrandPrintedDistance(in.data(), out), 3) << in[0] << " " << in[1];
    }
    STRAND_BIND(HLFreeHLTrafoRef)(trafo);

    HLFileSpecRef missing = Spec(scratch_.Path("missing.icc"));
    trafo = reinterpret_cast<HLTrafoRef>(0x1);
    EXPECT_NE(STRAND_BIND(HLLinkProfiles2Trafo)(&trafo, missing, missing, 1, 0), 0);
    EXPECT_EQ(trafo, nullptr);
}

TEST_F(StrandmereLinkProfiles, ALinkProfileIsNamedAfterItsFileAndCarriesTheIntent)
{
    const std::string path = scratch_.Path("press link.icc");
    HLFileSpecRef output = Spec(path);
    HLFileSpecRef printer = Spec(WritePrinter("printer.icc"));
    ASSERT_EQ(STRAND_BIND(HLLinkProfiles)(output, printer, printer, 9, 1, 0, nullptr, 0), 0);
    HLLcmsProfile lcms(path);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigCmykData);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "press link.icc");
    EXPECT_FALSE(lcms.Text(cmsSigCopyrightTag).empty());
    EXPECT_TRUE(cmsIsTag(lcms.Get(), cmsSigProfileSequenceDescTag));
    EXPECT_EQ(cmsGetHeaderRenderingIntent(lcms.Get()), StrandHeaderIntent(1));
    cmsHTRANSFORM t = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    for (const std::vector<double>& in : {std::vector<double>{50, 40, 30, 0}, {0, 80, 20, 40}}) {
        const std::vector<double> out = StrandConvert(t, in, 4);
        EXPECT_LT(StrandPrintedDistance(in.data(), out.data()), 2) << in[0] << " " << in[1];
    }
    cmsDeleteTransform(t);

    // The callback's answer stops the call and no file is written.
    const std::string stopped = scratch_.Path("stopped.icc");
    EXPECT_EQ(STRAND_BIND(HLLinkProfiles)(Spec(stopped), printer, printer, 9, 1, 0, StrandAnswerSeven, 0), 7);
    EXPECT_FALSE(std::filesystem::exists(stopped));
}

TEST_F(StrandmereLinkProfiles, MeasurementsOfAPerfectPrintGiveAnIdentityCorrection)
{
    const std::string printerPath = WritePrinter("printer.icc");
    HLFileSpecRef printer = Spec(printerPath);
    HLMatrix device(4, 0, kCMYK);
    std::vector<HLVector> patches;
    const double steps[3] = {0, 50, 100};
    for (double c : steps)
        for (double m : steps)
            for (double y : steps)
                for (double k : {0.0, 60.0})
                    patches.push_back(HLVector(4, kCMYK, c, m, y, k));
    device = HLMatrix(4, static_cast<int32_t>(patches.size()), kCMYK);
    for (size_t i = 0; i < patches.size(); ++i)
        device.SetCol(static_cast<int32_t>(i), patches[i]);
    HLObjectPtr<HLICCProfile> fixture = HLMakePrinterFixture();
    HLObjectPtr<HLTrafo> model(fixture->CreateDeviceToPCSTrafo(3, -3, nullptr), true);
    const HLMatrix measured = HLColorConvertMatrix(kLab, model->DoTrafoMatrix(device, nullptr));
    const HLVectorDataSet deviceSet = HLMatrixToDataSet(device);
    const HLVectorDataSet measuredSet = HLMatrixToDataSet(measured);

    const std::string path = scratch_.Path("correction.icc");
    ASSERT_EQ(STRAND_BIND(HLLinkProfilesEx)(Spec(path), printer, printer, device.GetWidth(), &deviceSet, &deviceSet,
                                            &measuredSet, 9, 3, nullptr, 0),
              0);
    HLLcmsProfile lcms(path);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    EXPECT_EQ(cmsGetHeaderRenderingIntent(lcms.Get()), StrandHeaderIntent(3));
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "correction.icc");
    cmsHTRANSFORM t = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    for (const std::vector<double>& in :
         {std::vector<double>{50, 50, 50, 0}, {25, 75, 0, 60}, {100, 0, 50, 0}, {0, 0, 0, 0}}) {
        const std::vector<double> out = StrandConvert(t, in, 4);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[c], in[c], 1.5) << c;
    }
    cmsDeleteTransform(t);
}

TEST_F(StrandmereLinkProfiles, ACMYKLinkOfASeparatingMethodIsWrittenThroughItsModel)
{
    HLFileSpecRef printer = Spec(WritePrinter("printer.icc"));
    HLTrafoRef trafo = nullptr;
    ASSERT_EQ(STRAND_BIND(HLLinkProfiles2Trafo)(&trafo, printer, printer, 1, 1), 0);
    const std::string path = scratch_.Path("separated.icc");
    ASSERT_EQ(STRAND_BIND(HLLinkProfiles)(Spec(path), printer, printer, 9, 1, 1, nullptr, 0), 0);
    HLLcmsProfile lcms(path);
    ASSERT_TRUE(lcms);
    cmsHTRANSFORM t = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    // The model fitted to the link's answers on the chart reproduces the link itself.
    for (const std::vector<double>& in : {std::vector<double>{50, 40, 30, 0}, {10, 70, 90, 20}, {100, 100, 0, 0}}) {
        double direct[4] = {};
        ASSERT_EQ(STRAND_BIND(HLDoTrafo)(trafo, in.data(), direct), 0);
        const std::vector<double> out = StrandConvert(t, in, 4);
        EXPECT_LT(StrandPrintedDistance(direct, out.data()), 2) << in[0] << " " << in[1];
    }
    cmsDeleteTransform(t);
    STRAND_BIND(HLFreeHLTrafoRef)(trafo);
}
