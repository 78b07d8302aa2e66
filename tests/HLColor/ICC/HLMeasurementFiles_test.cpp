/*
 * Checks how device values and their measured colours are obtained from a measurement file, which
 * may be a CGATS chart or an ICC profile. A chart delivers its own patches, converted to the
 * colour type asked for. A profile computes colours for the samples handed in, or for a predefined
 * chart when it is appended without data of its own. Appending adds to a device matrix and a
 * measured matrix whose columns belong together, so both must grow by the same count. Expected
 * values come from the engine's own transform with a tight tolerance and from LittleCMS with a
 * loose one.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <fstream>
#include <string>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCRGBFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/ICC/HLMeasurementFiles.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLLink.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

std::string MeasurementPath(const char* name)
{
    // The prefix keeps these files apart from those of other tests in the shared temporary folder.
    return testing::TempDir() + "hlmeasurementfiles_" + name;
}

HLFileSpec WriteText(const char* name, const std::string& text)
{
    const std::string path = MeasurementPath(name);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its name is returned. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << text;
    return HLFileSpec(path.c_str());
}

// A CGATS chart of the device type and one CIE type, one patch per row of values.
HLFileSpec WriteChart(const char* name, const char* deviceFields, const char* cieFields,
                      const std::vector<std::vector<double>>& rows)
{
    std::string text = "CGATS.17\nORIGINATOR\t\"measurement test\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID\t";
    // Each row must give its values in the order of the fields named here, device channels first;
    // NUMBER_OF_SETS has to agree with the rows written below.
    text += std::string(deviceFields) + "\t" + cieFields + "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" +
            std::to_string(rows.size()) + "\nBEGIN_DATA\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        text += std::to_string(i + 1);
        for (double v : rows[i])
            text += "\t" + std::to_string(v);
        text += "\n";
    }
    text += "END_DATA\n";
    return WriteText(name, text);
}

HLFileSpec MeasurementFilesWriteProfile(HLICCProfile& profile, const char* name)
{
    HLFileSpec spec(MeasurementPath(name).c_str());
    profile.WriteToFile(spec, kHLICCWriteVersion2, true, true);
    return spec;
}

HLObjectPtr<HLICCProfile> MakeGrayProfile()
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("prtr");
    header->colorSpace = kGray;
    header->pcs = kXYZ;
    profile->SetDescription("gray");
    // D50 white on the engine's scale, where Y of the white is 100.
    profile->SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 96.42, 100.0, 82.49));
    profile->SetCurveTag(HLICCSig("kTRC"), HLVector(1, 0, 1.8));
    return profile;
}

// The profile files the tests read, written once.
struct MeasurementProfiles
{
    // A test that needs a profile must go through Profiles(), so that the files exist before their
    // names are used.
    HLFileSpec cmyk, rgb, gray;
    MeasurementProfiles()
    {
        cmyk = MeasurementFilesWriteProfile(*HLMakePrinterFixture(), "cmyk.icc");
        rgb = MeasurementFilesWriteProfile(*HLMakeRGBLabFixture(17), "rgb.icc");
        gray = MeasurementFilesWriteProfile(*MakeGrayProfile(), "gray.icc");
    }
};

const MeasurementProfiles& Profiles()
{
    // A local static is built on the first call and kept, so the files are written once per run,
    // and not at all if no test asks for them.
    static const MeasurementProfiles profiles;
    return profiles;
}

// The engine's absolute colorimetric transform of a profile file applied to the samples.
HLMatrix EnginePrediction(const HLFileSpec& spec, const HLMatrix& samples, bool toPCS)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // Reading the file and not using the fixture in memory gives the prediction the same stored,
    // rounded tables that the tested code sees; otherwise a tolerance of 1e-9 could not hold.
    profile->ReadFromFile(spec, 2);
    HLObjectPtr<HLTrafo> trafo(toPCS ? profile->CreateDeviceToPCSTrafo(3, kHLLinkNoTable, nullptr)
                                     : profile->CreatePCSToDeviceTrafo(3, kHLLinkNoTable, nullptr),
                               true);
    return trafo->DoTrafoMatrix(samples, nullptr);
}

HLMatrix Columns(HLColorType type, const std::vector<std::vector<double>>& columns)
{
    // Each inner vector is one colour and becomes one column. The height comes from the type, so a
    // colour must not have more values than the type has channels.
    HLMatrix m(HLColorTypeChannels(type), static_cast<int32_t>(columns.size()), type);
    for (size_t j = 0; j < columns.size(); ++j)
        for (size_t i = 0; i < columns[j].size(); ++i)
            m.GetRef(static_cast<int32_t>(i), static_cast<int32_t>(j)) = columns[j][i];
    return m;
}

void ExpectMatricesNear(const HLMatrix& a, const HLMatrix& b, double tolerance)
{
    // A failed size check leaves this helper before the loops could read outside the smaller
    // matrix; the calling test still goes on. A tolerance of 0 asks for equal values.
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    for (int32_t j = 0; j < a.GetWidth(); ++j)
        for (int32_t i = 0; i < a.GetHeight(); ++i)
            EXPECT_NEAR(a.Get(i, j), b.Get(i, j), tolerance) << "row " << i << " column " << j;
}

const std::vector<std::vector<double>> kCMYKSamples = {
    {0, 0, 0, 0}, {100, 0, 0, 0}, {0, 60, 20, 0}, {30, 30, 30, 30}, {0, 0, 0, 100}, {80, 70, 60, 90}};

}  // namespace

TEST(HLMeasurementFiles, ChartDataConvertsAndMergesKeywords)
{
    HLColorChart chart;
    chart.ReadFile(HLFileSpec((TestDataFolder() + "/sample_chart.txt").c_str()));
    HLObjectPtr<HLDataBase> keywords(new HLDataBase(), true);
    const HLMatrix xyz = HLGetChartData(chart, kXYZ, HLMatrix(), keywords.Get());
    // The chart holds Lab, so the XYZ request above had to convert; these original values feed the
    // independent calculation below.
    const HLMatrix lab = chart.GetData(kLab);
    ASSERT_EQ(xyz.GetColorType(), kXYZ);
    ASSERT_EQ(xyz.GetWidth(), 8);
    // LittleCMS's D50 Lab to XYZ, on the engine's scale of Y = 100.
    for (int32_t j = 0; j < 8; ++j) {
        cmsCIELab in{lab.Get(0, j), lab.Get(1, j), lab.Get(2, j)};
        cmsCIEXYZ out;
        cmsLab2XYZ(cmsD50_XYZ(), &out, &in);
        EXPECT_NEAR(xyz.Get(0, j), 100 * out.X, 1e-3);
        EXPECT_NEAR(xyz.Get(1, j), 100 * out.Y, 1e-3);
        EXPECT_NEAR(xyz.Get(2, j), 100 * out.Z, 1e-3);
    }
    EXPECT_EQ(keywords->GetString("ORIGINATOR"), chart.GetKeyword("ORIGINATOR"));
    // Without this check two empty strings would pass the comparison above.
    EXPECT_FALSE(keywords->GetString("ORIGINATOR").IsEmpty());
    // A class in place of a type returns whichever type of that class the chart has. Null is
    // accepted when no keywords are wanted.
    EXPECT_EQ(HLGetChartData(chart, kDeviceClass, HLMatrix(), nullptr).GetColorType(), kCMYK);
    EXPECT_EQ(HLGetChartData(chart, kCIEClass, HLMatrix(), nullptr).GetColorType(), kLab);
}

TEST(HLMeasurementFiles, ProfileChartComputesTheReference)
{
    const HLFileSpec& spec = Profiles().cmyk;
    HLColorChart chart;
    chart.ReadFile(spec);
    const HLMatrix cmyk = Columns(kCMYK, kCMYKSamples);

    // Device reference: the absolute colorimetric prediction for exactly those samples.
    const HLMatrix lab = HLGetChartData(chart, kLab, cmyk, nullptr);
    // The reference decides the samples, so there is one result column for each of its columns, in
    // the same order.
    ASSERT_EQ(lab.GetWidth(), cmyk.GetWidth());
    EXPECT_EQ(lab.GetColorType(), kLab);
    ExpectMatricesNear(lab, EnginePrediction(spec, cmyk, true), 1e-9);
    // 'CIE ' keeps the PCS type, 'XYZ ' converts it.
    ExpectMatricesNear(HLGetChartData(chart, kCIEClass, cmyk, nullptr), lab, 1e-9);
    ExpectMatricesNear(HLGetChartData(chart, kXYZ, cmyk, nullptr), HLColorConvertMatrix(kXYZ, lab), 1e-9);
    HLLcmsProfile lcms(spec.GetPath().GetCString());
    ASSERT_TRUE(lcms);
    HLLcmsTransform toLab(lcms, TYPE_CMYK_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true);
    ASSERT_TRUE(toLab);
    for (int32_t j = 0; j < cmyk.GetWidth(); ++j) {
        // A separate colour engine interpolates and rounds in its own way, hence the tolerance of
        // 0.5 against 1e-9 for the engine's own transform.
        const HLVector expected = toLab.Apply(cmyk.GetCol(j), kLab);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(lab.Get(i, j), expected.At(i), 0.5) << "sample " << j;
    }

    // PCS reference with type 0: the device values of the PCS-to-device transform.
    const HLMatrix back = HLGetChartData(chart, 0, lab, nullptr);
    ASSERT_EQ(back.GetWidth(), lab.GetWidth());
    EXPECT_EQ(back.GetColorType(), kCMYK);
    // Compared with the transform and not with the original CMYK: four inks can reach the same Lab
    // colour in more than one mixture, so the way back need not return the first one.
    ExpectMatricesNear(back, EnginePrediction(spec, lab, false), 1e-9);

    // A reference of neither side computes nothing.
    EXPECT_EQ(HLGetChartData(chart, kLab, Columns(kRGB, {{1, 2, 3}}), nullptr).GetWidth(), 0);
}

TEST(HLMeasurementFiles, ReadMeasurementFileWithoutFile)
{
    HLObjectPtr<HLDataBase> keywords(new HLDataBase(), true);
    // A leftover entry shows that the keywords are emptied even when there is nothing to read. It
    // is set again before the second call because the first has removed it.
    keywords->SetString("LEFT", "over");
    EXPECT_EQ(HLReadMeasurementFile(HLFileSpec(), kLab, HLMatrix(), keywords.Get()).GetWidth(), 0);
    EXPECT_EQ(keywords->GetCount(), 0);
    keywords->SetString("LEFT", "over");
    const HLFileSpec missing(MeasurementPath("missing.txt").c_str());
    EXPECT_EQ(HLReadMeasurementFile(missing, kLab, HLMatrix(), keywords.Get()).GetWidth(), 0);
    EXPECT_EQ(keywords->GetCount(), 0);

    const HLFileSpec chart((TestDataFolder() + "/sample_chart.txt").c_str());
    const HLMatrix device = HLReadMeasurementFile(chart, kDeviceClass, HLMatrix(), keywords.Get());
    EXPECT_EQ(device.GetColorType(), kCMYK);
    EXPECT_EQ(device.GetWidth(), 8);
    EXPECT_FALSE(keywords->GetString("ORIGINATOR").IsEmpty());
}

TEST(HLMeasurementFiles, AppendChecksTypesAndSizes)
{
    // Three of the five patches have no C, M or Y; the Gray case further down depends on exactly
    // these rows.
    const HLFileSpec cmykLab = WriteChart("cmyk_lab.txt", "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K", "LAB_L\tLAB_A\tLAB_B",
                                          {{0, 0, 0, 0, 95, 0, -2},
                                           {100, 0, 0, 0, 55, -37, -50},
                                           {0, 0, 0, 50, 60, 0, 1},
                                           {0, 40, 0, 20, 50, 40, 0},
                                           {0, 0, 0, 100, 16, 0, 0}});
    const HLFileSpec cmykXYZ = WriteChart("cmyk_xyz.txt", "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K", "XYZ_X\tXYZ_Y\tXYZ_Z",
                                          {{0, 0, 0, 0, 80, 83, 70}, {0, 0, 100, 0, 70, 78, 9}});
    const HLFileSpec rgbLab =
        WriteChart("rgb_lab.txt", "RGB_R\tRGB_G\tRGB_B", "LAB_L\tLAB_A\tLAB_B", {{255, 255, 255, 100, 0, 0}});

    HLMatrix device, measured;
    HLMatrix one = Columns(kCMYK, {{0, 0, 0, 0}});
    // One device column against no measured column is refused before any file data is added.
    EXPECT_EQ(Raised([&] { HLAppendMeasurementFile(one, measured, cmykLab, nullptr); }).GetCode(), ArgErr);

    // XYZ first, Lab behind it: both become Lab.
    HLAppendMeasurementFile(device, measured, cmykXYZ, nullptr);
    ASSERT_EQ(measured.GetColorType(), kXYZ);
    // Keeps the XYZ values for comparison, since the next append turns the measured matrix into
    // Lab.
    const HLMatrix firstXYZ = measured;
    HLAppendMeasurementFile(device, measured, cmykLab, nullptr);
    // Two patches from the XYZ file and five from the Lab file.
    ASSERT_EQ(device.GetWidth(), 7);
    ASSERT_EQ(measured.GetWidth(), 7);
    EXPECT_EQ(device.GetColorType(), kCMYK);
    EXPECT_EQ(measured.GetColorType(), kLab);
    ExpectMatricesNear(measured.GetSubMatrix(0, 0, 3, 2), HLColorConvertMatrix(kLab, firstXYZ), 1e-9);
    // Column 3 is the second patch of the Lab file, behind the two XYZ patches: pure cyan with a*
    // = -37. The device check below looks at the same column, so the two matrices are still in
    // step.
    EXPECT_DOUBLE_EQ(measured.Get(1, 3), -37.0);
    EXPECT_DOUBLE_EQ(device.Get(0, 3), 100.0);

    // Another device type is refused and nothing changes.
    EXPECT_EQ(Raised([&] { HLAppendMeasurementFile(device, measured, rgbLab, nullptr); }).GetCode(), WrongDataType);
    EXPECT_EQ(device.GetWidth(), 7);
    EXPECT_EQ(measured.GetWidth(), 7);

    // CMYK behind Gray: only the patches without C, M and Y, their K as the gray value.
    HLMatrix gray = Columns(kGray, {{10}});
    HLMatrix grayLab = Columns(kLab, {{90, 0, 0}});
    HLAppendMeasurementFile(gray, grayLab, cmykLab, nullptr);
    // One patch was there; the pure cyan patch and the one with 40 magenta are dropped, and the K
    // values 0, 50 and 100 remain.
    ASSERT_EQ(gray.GetWidth(), 4);
    EXPECT_EQ(gray.GetColorType(), kGray);
    EXPECT_DOUBLE_EQ(gray.Get(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(gray.Get(0, 2), 50.0);
    EXPECT_DOUBLE_EQ(gray.Get(0, 3), 100.0);
    // The measured rows must be filtered along with the device rows: K 50 keeps its L* of 60 and K
    // 100 its 16.
    EXPECT_DOUBLE_EQ(grayLab.Get(0, 2), 60.0);
    EXPECT_DOUBLE_EQ(grayLab.Get(0, 3), 16.0);

    // A missing file changes nothing, a missing profile too: no predefined chart stands in for it.
    HLAppendMeasurementFile(device, measured, HLFileSpec(MeasurementPath("none.txt").c_str()), nullptr);
    HLAppendMeasurementFile(device, measured, HLFileSpec(MeasurementPath("none.icc").c_str()), nullptr);
    EXPECT_EQ(device.GetWidth(), 7);
    EXPECT_EQ(measured.GetWidth(), 7);
}

namespace {

// A conversion that puts every colour 1 L* above the shared conversion.
class LighterTrafo : public HLCIETrafo
{
public:
    LighterTrafo() : HLCIETrafo(kXYZ, kLab) {}
    HLVector ConvertTo(HLColorType type, const HLVector& in) override
    {
        // The shared conversion does the work, and then the first channel is raised whatever the
        // target type is; that channel is L* because the test converts to Lab.
        HLVector out = HLCIETrafo::ConvertTo(type, in);
        out[0] = out.At(0) + 1.0;
        return out;
    }
};

}  // namespace

TEST(HLMeasurementFiles, AppendConvertsThroughTheTransform)
{
    const HLFileSpec cmykXYZ = WriteChart("cmyk_xyz2.txt", "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K", "XYZ_X\tXYZ_Y\tXYZ_Z",
                                          {{0, 0, 0, 0, 80, 83, 70}, {0, 0, 100, 0, 70, 78, 9}});
    HLMatrix device, measured;
    HLObjectPtr<LighterTrafo> trafo(new LighterTrafo(), true);
    HLAppendMeasurementFile(device, measured, cmykXYZ, trafo.Get());
    // With a transform the XYZ patches become Lab even in an empty matrix, whereas the same kind
    // of file stays XYZ when null is passed.
    ASSERT_EQ(measured.GetColorType(), kLab);
    const HLMatrix plain = HLColorConvertMatrix(kLab, Columns(kXYZ, {{80, 83, 70}, {70, 78, 9}}));
    // A difference of exactly 1 shows that the given transform was used, and used once; the
    // unchanged b* below shows that nothing else was altered.
    EXPECT_NEAR(measured.Get(0, 0), plain.Get(0, 0) + 1.0, 1e-6);
    EXPECT_NEAR(measured.Get(0, 1), plain.Get(0, 1) + 1.0, 1e-6);
    EXPECT_NEAR(measured.Get(2, 1), plain.Get(2, 1), 1e-6);
}

TEST(HLMeasurementFiles, ProfilesWithoutDataBringTheirPredefinedChart)
{
    struct Case {
        const HLFileSpec* spec;
        // The number handed to HLGetPredefinedColorChart to get the expected device values.
        int32_t chart;
        int32_t patches;
        HLColorType device, pcs;
    };
    // The chart follows the profile's device space, and the measured type follows its PCS: the
    // gray profile has XYZ there and must not be turned into Lab.
    const Case cases[] = {{&Profiles().cmyk, 12, 1485, kCMYK, kLab},
                          {&Profiles().rgb, 4, 756, kRGB, kLab},
                          {&Profiles().gray, 14, 21, kGray, kXYZ}};
    for (const Case& c : cases) {
        // The matrix helper reports just row and column, so the patch count tells which profile
        // failed.
        SCOPED_TRACE(c.patches);
        HLMatrix device, measured;
        HLAppendMeasurementFile(device, measured, *c.spec, nullptr);
        ASSERT_EQ(device.GetWidth(), c.patches);
        ASSERT_EQ(measured.GetWidth(), c.patches);
        EXPECT_EQ(device.GetColorType(), c.device);
        EXPECT_EQ(measured.GetColorType(), c.pcs);
        // Tolerance 0: the device values must be those of the chart itself, not values that went
        // through a transform.
        ExpectMatricesNear(device, HLGetPredefinedColorChart(c.chart, nullptr), 0.0);
        ExpectMatricesNear(measured, EnginePrediction(*c.spec, device, true), 1e-9);
    }
    // LittleCMS agrees with the prediction for the CMYK profile.
    HLMatrix device, measured;
    HLAppendMeasurementFile(device, measured, Profiles().cmyk, nullptr);
    HLLcmsProfile lcms(Profiles().cmyk.GetPath().GetCString());
    HLLcmsTransform toLab(lcms, TYPE_CMYK_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true);
    ASSERT_TRUE(toLab);
    // Steps of 37 test 41 of the 1485 patches, from 0 to 1480, spread over the whole chart.
    for (int32_t j = 0; j < device.GetWidth(); j += 37) {
        const HLVector expected = toLab.Apply(device.GetCol(j), kLab);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(measured.Get(i, j), expected.At(i), 0.5) << "patch " << j;
    }
}

TEST(HLMeasurementFiles, MatchScore)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    const HLMatrix cmyk = Columns(kCMYK, kCMYKSamples);
    HLObjectPtr<HLTrafo> trafo(profile->CreateDeviceToPCSTrafo(3, kHLLinkNoTable, nullptr), true);
    const HLMatrix lab = trafo->DoTrafoMatrix(cmyk, nullptr);
    // The measured colours are the profile's own prediction, so no difference is left and the
    // score reaches 1.
    EXPECT_DOUBLE_EQ(HLProfileMatchScore(profile.Get(), cmyk, lab), 1.0);
    for (double offset : {19.0, 57.0}) {
        // A fresh matrix for each pass, so the second offset is not added to the first.
        HLMatrix shifted = lab;
        for (int32_t j = 0; j < shifted.GetWidth(); ++j)
            shifted.GetRef(0, j) += offset;
        // Moving L* alone makes the colour difference of each patch equal to the offset. The score
        // is 19 / (19 + difference): 0.5 for 19 and 0.25 for 57.
        EXPECT_NEAR(HLProfileMatchScore(profile.Get(), cmyk, shifted), 19.0 / (19.0 + offset), 1e-9);
    }
    // No profile or no patches gives a score of 0 and no error.
    EXPECT_EQ(HLProfileMatchScore(nullptr, cmyk, lab), 0.0);
    EXPECT_EQ(HLProfileMatchScore(profile.Get(), HLMatrix(), HLMatrix()), 0.0);

    // The header names both colour spaces but the profile has no tables to build a transform from.
    // That raises an error, unlike the null profile above.
    HLObjectPtr<HLICCProfile> bare(new HLICCProfile(), true);
    bare->GetHeader()->deviceClass = HLICCSig("prtr");
    bare->GetHeader()->colorSpace = kCMYK;
    bare->GetHeader()->pcs = kLab;
    ExpectError([&] { HLProfileMatchScore(bare.Get(), cmyk, lab); }, PtrInvalid, 1300);
}
