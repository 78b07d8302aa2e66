// The measurement-correction exports, called through the loaded library.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/HLStrandmere.h"
#include "StrandEngineLibrary.h"

namespace {

constexpr int32_t kCorrectionCMYK = 0x434D594B;  // 'CMYK'
constexpr int32_t kCorrectionLab = 0x4C616220;   // 'Lab '
constexpr int32_t kCorrectionXYZ = 0x58595A20;   // 'XYZ '

// A CMYK chart of count samples; lightness falls with the ink and shifts by lightShift, so that
// charts of one layout differ in their colours only.
std::string CorrectionChartText(int count, double lightShift)
{
    std::ostringstream text;
    text << "CGATS.17\nORIGINATOR\t\"test\"\nNUMBER_OF_FIELDS\t9\nBEGIN_DATA_FORMAT\n"
            "SAMPLE_ID\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tLAB_L\tLAB_A\tLAB_B\tSAMPLE_NAME\nEND_DATA_FORMAT\n"
         << "NUMBER_OF_SETS\t" << count << "\nBEGIN_DATA\n";
    for (int i = 0; i < count; ++i) {
        const double c = (i * 37) % 101, m = (i * 53) % 101, y = (i * 71) % 101, k = (i * 13) % 101;
        const double l = 95 - 0.2 * c - 0.25 * m - 0.05 * y - 0.6 * k + lightShift;
        text << i + 1 << '\t' << c << '\t' << m << '\t' << y << '\t' << k << '\t' << l << '\t' << 0.3 * m - 0.4 * c
             << '\t' << 0.5 * y - 0.3 * c << "\tP" << i + 1 << '\n';
    }
    text << "END_DATA\n";
    return text.str();
}

// 20 CMYK samples, and XYZ colours (largest Y 95) or Lab colours.
int32_t CorrectionDeviceSample(int32_t index, double* values, void*)
{
    for (int c = 0; c < 4; ++c)
        values[c] = (index * (c + 3)) % 101;
    return 0;
}

int32_t CorrectionCIESample(int32_t index, double* values, void*)
{
    const double y = 95 - 4 * index;
    values[0] = 0.96 * y;
    values[1] = y;
    values[2] = 0.82 * y;
    return 0;
}

int32_t CorrectionAnswer(int32_t, int32_t, int32_t user)
{
    return user;
}

}  // namespace

class StrandmereCorrection : public StrandEngineLibrary
{
protected:
    void SetUp() override
    {
        StrandEngineLibrary::SetUp();
        ASSERT_NE(handle_, nullptr);
        correction_ = STRAND_BIND(HLNewHLCorrectionRef)();
        ASSERT_NE(correction_, nullptr);
    }
    void TearDown() override
    {
        if (handle_)
            STRAND_BIND(HLFreeHLCorrectionRef)(correction_);
        StrandEngineLibrary::TearDown();
    }

    int32_t Do(const char* command, const std::string& data, HLProgressProc progress = nullptr, int32_t user = 0)
    {
        return STRAND_BIND(HLDoCorrection)(correction_, command, data.c_str(), progress, user);
    }

    // The first chart's text in the stored format; empty for a null answer.
    std::string Text()
    {
        int32_t length = -1;
        void* block = STRAND_BIND(HLCorrectionWriteToMemory)(correction_, &length);
        std::string text = block ? std::string(static_cast<const char*>(block), static_cast<size_t>(length)) : "";
        if (!block) {
            EXPECT_EQ(length, 0);
        }
        STRAND_BIND(HLFreeMemory)(block);
        return text;
    }

    int32_t SampleCount()
    {
        int32_t samples = -1;
        EXPECT_EQ(STRAND_BIND(HLCorrectionGetDataInfo)(correction_, &samples, nullptr, nullptr, nullptr, nullptr), 0);
        return samples;
    }

    // Device and colour values of one sample of the first chart.
    std::vector<double> Sample(int32_t index)
    {
        std::vector<double> values(8, -1);
        EXPECT_EQ(STRAND_BIND(HLCorrectionGetDataSample)(correction_, index, 4, 4, values.data(), values.data() + 4), 0);
        return values;
    }

    HLCorrectionRef correction_ = nullptr;
};

TEST_F(StrandmereCorrection, CommandsStoreOptionsAndLeaveChartsOnFailure)
{
    EXPECT_EQ(Do("", ""), 0);
    EXPECT_EQ(Do("AddData", CorrectionChartText(20, 0)), 0);
    const std::string before = Text();
    ASSERT_NE(before.find("NUMBER_OF_SETS"), std::string::npos);
    // The chart text of "AddData" is no option: a text export of format "AddData" is not asked.
    EXPECT_EQ(SampleCount(), 20);

    // Unknown commands (case counts) change nothing.
    EXPECT_EQ(Do("smooth", "10"), 3);
    EXPECT_EQ(Do("Format", "XML"), 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Do("format", "CGATS"), 3);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Do("Format", ""), 0);
    EXPECT_EQ(Text(), before);

    // "Merge" on one chart succeeds without a tool.
    EXPECT_EQ(Do("Merge", ""), 0);
    EXPECT_EQ(Text(), before);

    // An aborting callback ends "Smooth" with its answer and keeps the chart.
    EXPECT_EQ(Do("Smooth", "", CorrectionAnswer, 18273645), 18273645);
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(SampleCount(), 20);
    EXPECT_EQ(STRAND_BIND(HLDoCorrection)(correction_, "Merge", nullptr, nullptr, 0), 0);
    EXPECT_EQ(STRAND_BIND(HLDoCorrection)(correction_, nullptr, "", nullptr, 0), 3);
    // Without a stored mode the tone-value tool is handed "0", which it refuses.
    EXPECT_EQ(Do("ToneValue", ""), 3);
    EXPECT_EQ(Text(), before);
    // Run to its end, smoothing replaces the chart by the tool's result.
    EXPECT_EQ(Do("SmoothAmount", "100"), 0);
    EXPECT_EQ(Do("Smooth", ""), 0);
    EXPECT_NE(Text(), before);
    EXPECT_EQ(SampleCount(), 20);
}

TEST_F(StrandmereCorrection, AveragingTakesTheModeByItsExactName)
{
    for (double shift : {0.0, 1.0, 10.0})
        ASSERT_EQ(Do("AddData", CorrectionChartText(12, shift)), 0);
    const std::vector<double> first = Sample(3);
    EXPECT_EQ(Do("AveragingMode", "median"), 0);
    EXPECT_EQ(Do("Averaging", ""), 3);
    EXPECT_EQ(Sample(3), first);
    EXPECT_EQ(Do("AveragingMode", "Median"), 0);
    ASSERT_EQ(Do("Averaging", ""), 0);
    // One chart is left: the median of lightness shifts 0, 1 and 10 is the middle one.
    const std::vector<double> averaged = Sample(3);
    EXPECT_NEAR(averaged[4], first[4] + 1, 0.05);
    for (int c = 0; c < 4; ++c)
        EXPECT_DOUBLE_EQ(averaged[c], first[c]);
    int32_t charts = 0;
    EXPECT_EQ(Do("Merge", ""), 0);  // one chart left: nothing to merge
    EXPECT_EQ(STRAND_BIND(HLCorrectionGetDataInfo)(correction_, &charts, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(charts, 12);
}

TEST_F(StrandmereCorrection, ColorSpaceConvertsTheFirstChart)
{
    EXPECT_EQ(Do("ColorSpace", ""), 7);
    ASSERT_EQ(Do("AddData", CorrectionChartText(20, 0)), 0);
    const std::vector<double> lab = Sample(5);
    EXPECT_EQ(Do("ColorSpacePCS", "RGB"), 0);
    EXPECT_EQ(Do("ColorSpace", ""), 46);
    EXPECT_EQ(Sample(5), lab);
    EXPECT_EQ(Do("ColorSpacePCS", "XYZ"), 0);
    ASSERT_EQ(Do("ColorSpace", ""), 0);
    int32_t cieType = 0, cieChannels = 0;
    EXPECT_EQ(STRAND_BIND(HLCorrectionGetDataInfo)(correction_, nullptr, nullptr, &cieChannels, nullptr, &cieType), 0);
    EXPECT_EQ(cieType, kCorrectionXYZ);
    EXPECT_EQ(cieChannels, 3);
    // Against LittleCMS's Lab to XYZ of D50 (0..1 scale).
    const std::vector<double> xyz = Sample(5);
    cmsCIELab in{lab[4], lab[5], lab[6]};
    cmsCIEXYZ out;
    cmsLab2XYZ(cmsD50_XYZ(), &out, &in);
    EXPECT_NEAR(xyz[4], out.X * 100, 0.05);
    EXPECT_NEAR(xyz[5], out.Y * 100, 0.05);
    EXPECT_NEAR(xyz[6], out.Z * 100, 0.05);
}

TEST_F(StrandmereCorrection, DataInSamplesOutAndTheirErrors)
{
    auto info = STRAND_BIND(HLCorrectionGetDataInfo);
    int32_t counts[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(info(correction_, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]), 0);
    for (int32_t c : counts)
        EXPECT_EQ(c, 0);

    auto setData = STRAND_BIND(HLCorrectionSetData);
    const HLVectorDataSet device{static_cast<uint32_t>(kCorrectionCMYK), CorrectionDeviceSample, nullptr};
    const HLVectorDataSet cie{static_cast<uint32_t>(kCorrectionXYZ), CorrectionCIESample, nullptr};
    EXPECT_EQ(setData(correction_, 0, &device, &cie), 19);
    ASSERT_EQ(setData(correction_, 20, &device, &cie), 0);
    EXPECT_EQ(info(correction_, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4]), 0);
    EXPECT_EQ(counts[0], 20);
    EXPECT_EQ(counts[1], 4);
    EXPECT_EQ(counts[2], 3);
    EXPECT_EQ(counts[3], kCorrectionCMYK);
    EXPECT_EQ(counts[4], kCorrectionLab);

    auto sample = STRAND_BIND(HLCorrectionGetDataSample);
    double values[4];
    double colour[3];
    EXPECT_EQ(sample(correction_, 0, 3, 3, values, colour), 23);
    EXPECT_EQ(sample(correction_, 20, 4, 3, values, colour), 7);
    EXPECT_EQ(sample(correction_, -1, 4, 3, values, colour), 7);
    EXPECT_EQ(sample(nullptr, 0, 4, 3, values, colour), 3);
    ASSERT_EQ(sample(correction_, 2, 4, 3, values, colour), 0);
    EXPECT_DOUBLE_EQ(values[1], 8);
    // Y 87 of a white of Y 100 (the XYZ stored as Lab): L* against LittleCMS.
    cmsCIEXYZ xyz{0.96 * 0.87, 0.87, 0.82 * 0.87};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    EXPECT_NEAR(colour[0], lab.L, 0.05);
    // A part of length 0 or a null buffer is skipped.
    EXPECT_EQ(sample(correction_, 2, 0, 3, values, nullptr), 0);

    EXPECT_EQ(STRAND_BIND(HLCorrectionReadData)(correction_, nullptr), 3);
    EXPECT_EQ(STRAND_BIND(HLCorrectionWriteData)(correction_, nullptr), 3);
    EXPECT_EQ(setData(nullptr, 20, &device, &cie), 3);
    EXPECT_EQ(STRAND_BIND(HLDoCorrection)(nullptr, "", "", nullptr, 0), 3);
    int32_t length = -1;
    EXPECT_EQ(STRAND_BIND(HLCorrectionWriteToMemory)(nullptr, &length), nullptr);
    EXPECT_EQ(length, 0);
    STRAND_BIND(HLFreeHLCorrectionRef)(nullptr);
}

TEST_F(StrandmereCorrection, TextsReadByIndependentReaders)
{
    ASSERT_EQ(Do("AddData", CorrectionChartText(20, 0)), 0);
    const std::string cgats = Text();
    cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, cgats.data(), static_cast<cmsUInt32Number>(cgats.size()));
    ASSERT_NE(it8, nullptr);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 20);
    cmsIT8Free(it8);

    ASSERT_EQ(Do("Format", "cxf"), 0);
    const std::string cxf = Text();
    ASSERT_FALSE(cxf.empty());
    EXPECT_EQ(cxf.find('\r'), std::string::npos);
    EXPECT_NE(cxf.find("\n    <"), std::string::npos);
    EXPECT_EQ(cxf.find('\t'), std::string::npos);
    HLScratchFolder folder;
    const std::string path = folder.Write("chart.cxf", cxf);
    const std::string check = "xmllint --noout '" + path + "' 2>/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(StrandmereCorrection, SaveFileWritesTheFirstChartForReadData)
{
    ASSERT_EQ(Do("AddData", CorrectionChartText(20, 0)), 0);
    ASSERT_EQ(Do("AddData", CorrectionChartText(12, 3)), 0);
    HLScratchFolder folder;
    const std::string path = folder.Path("saved.txt");
    auto newSpec = STRAND_BIND(HLNewFileSpecRef);
    HLFileSpecRef spec = STRAND_BIND(HLName2FileSpec)(newSpec(), path.c_str());
    ASSERT_EQ(STRAND_BIND(HLCorrectionWriteData)(correction_, spec), 0);

    HLCorrectionRef other = STRAND_BIND(HLNewHLCorrectionRef)();
    ASSERT_EQ(STRAND_BIND(HLCorrectionReadData)(other, spec), 0);
    int32_t samples = 0;
    EXPECT_EQ(STRAND_BIND(HLCorrectionGetDataInfo)(other, &samples, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(samples, 20);
    STRAND_BIND(HLFreeHLCorrectionRef)(other);
    STRAND_BIND(HLFreeFileSpecRef)(spec);
}
