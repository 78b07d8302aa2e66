#include <gtest/gtest.h>

#include <lcms2.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileListSupport.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/Spot/HLSpotColorsMgr.h"
#include "HLColor/Spot/HLSpotTestSupport.h"
#include "HLCore/HLHeapPeak.h"
#include "HLData/HLDataBase.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Scratch home and colour folder; no spot-colour manager before or after.
class SpotImports : public HLProfileListTest
{
protected:
    void SetUp() override
    {
        HLProfileListTest::SetUp();
        HLSpotColorsMgr::DeleteInstance();
    }
    void TearDown() override
    {
        HLSpotColorsMgr::DeleteInstance();
        HLProfileListTest::TearDown();
    }
    // The printer fixture installed in the colour folder under the file name.
    void InstallPrinter(const std::string& fileName)
    {
        HLWriteTestProfile(ColorFolder() + "/" + fileName, HLMakePrinterFixture().Get());
        Manager();
    }
};

HLMatrix Columns(HLColorType type, const std::vector<std::vector<double>>& columns)
{
    const int32_t h = HLColorTypeChannels(type);
    HLMatrix m(h, static_cast<int32_t>(columns.size()), type);
    for (size_t j = 0; j < columns.size(); ++j)
        for (int32_t i = 0; i < h; ++i)
            m.GetRef(i, static_cast<int32_t>(j)) = columns[j][static_cast<size_t>(i)];
    return m;
}

HLMatrix LabRamp(int32_t n)
{
    std::vector<std::vector<double>> cols;
    for (int32_t j = 0; j < n; ++j)
        cols.push_back({90.0 - 5 * j, 10.0 * j, -3.0 * j});
    return Columns(kLab, cols);
}

std::vector<double> Tones(const HLSpotColor& c, int32_t set = -1)
{
    std::vector<double> tones;
    for (int32_t i = 0; i < c.GetToneCount(set); ++i)
        tones.push_back(c.GetToneValue(i, set));
    return tones;
}

std::vector<std::string> Names(HLSpotColorsLib& lib)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < lib.GetCount(); ++i)
        names.push_back(lib.GetColorName(i).GetCString());
    return names;
}

std::string ReadAllText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(SpotImports, MultiChannelChartsGiveTheirExtraInks)
{
    // Six channels: paper, cyan, the two spots at 50 and 100, and a mix that is no ramp.
    const HLColorType six = HLColorTypeForChannels(6);
    const HLMatrix device = Columns(six, {{0, 0, 0, 0, 0, 0},
                                          {100, 0, 0, 0, 0, 0},
                                          {0, 0, 0, 0, 50, 0},
                                          {0, 0, 0, 0, 100, 0},
                                          {0, 0, 0, 0, 0, 100},
                                          {0, 0, 0, 0, 60, 60}});
    HLColorChart chart(device, LabRamp(6), nullptr);
    HLSetChannelInfo(chart.GetKeywords(), 4, "\"Orange\"", HLVector(), six, 2);
    HLSetChannelInfo(chart.GetKeywords(), 5, "Green", HLVector(), six, 2);
    HLObjectPtr<HLSpotColorsLib> lib(new HLSpotColorsLib(), true);
    int32_t count = 0;
    lib->ImportChart("six.txt", chart, &count, false, -1);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(Names(*lib), (std::vector<std::string>{"Orange", "Green"}));
    EXPECT_EQ(Tones(*lib->GetColor(0)), (std::vector<double>{0, 50, 100}));
    EXPECT_NEAR(lib->GetColor(0)->GetColorAtTone(100, -1).At(0), 75, 1e-9);
    EXPECT_TRUE(lib->IsModified());

    chart.SetKeyword("SPOT_ID 0", "\"Spot A\"");
    chart.SetKeyword("SPOT_ID 1", "Spot B");
    HLObjectPtr<HLSpotColorsLib> named(new HLSpotColorsLib(), true);
    named->ImportChart("six.txt", chart, nullptr, false, -1);
    EXPECT_EQ(Names(*named), (std::vector<std::string>{"Spot A", "Spot B"}));

    HLColorChart four(Columns(kCMYK, {{0, 0, 0, 0}, {100, 0, 0, 0}}), LabRamp(2), nullptr);
    HLObjectPtr<HLSpotColorsLib> none(new HLSpotColorsLib(), true);
    none->ImportChart("four.txt", four, &count, false, 0);
    EXPECT_EQ(none->GetCount(), 0);
    EXPECT_EQ(count, 2);
    ExpectSpotError(ArgErr, 2219, [&] { none->ImportChart("x", four, nullptr, false, 5); });
}

TEST_F(SpotImports, TintRampsByName)
{
    const HLColorType one = HLColorTypeForChannels(1);
    struct Case
    {
        std::vector<const char*> names;  // null: no SAMPLE_NAME
        std::vector<std::string> colours;
    };
    const Case cases[] = {
        {{"A", "A", "A", "B", "B"}, {"A", "B"}},
        {{"A", "B", "A"}, {"A", "B", "A"}},
        {{nullptr, nullptr}, {"SpotColor"}},
        {{"", ""}, {}},
    };
    for (const Case& c : cases) {
        const int32_t n = static_cast<int32_t>(c.names.size());
        std::vector<std::vector<double>> tints;
        for (int32_t i = 0; i < n; ++i)
            tints.push_back({i % 2 ? 40.0 : 20.0 + i});
        HLColorChart chart(Columns(one, tints), LabRamp(n), nullptr);
        for (int32_t i = 0; i < n; ++i)
            if (c.names[static_cast<size_t>(i)])
                chart.SetSampleValue(kHLSampleName, i, c.names[static_cast<size_t>(i)]);
        HLObjectPtr<HLSpotColorsLib> lib(new HLSpotColorsLib(), true);
        int32_t count = 0;
        lib->ImportChart("ramp.txt", chart, &count, false, -1);
        EXPECT_EQ(Names(*lib), c.colours);
        EXPECT_EQ(count, static_cast<int32_t>(c.colours.size()));
        if (c.colours.size() == 2) {
            // 20, 40, 22 and tone 100 added; 40, 24 and 100.
            EXPECT_EQ(Tones(*lib->GetColor(0)), (std::vector<double>{20, 22, 40, 100}));
            EXPECT_EQ(Tones(*lib->GetColor(1)), (std::vector<double>{24, 40, 100}));
        }
    }
}

TEST_F(SpotImports, CxFSpotInksGetOneSetPerBackground)
{
    HLColorChart chart(HLMatrix(), LabRamp(4), nullptr);
    const char* ids[] = {"a/b", "s2", "s3", "s4"};
    for (int32_t i = 0; i < 4; ++i)
        chart.SetSampleValue(kHLSampleID, i, ids[i]);
    HLDataBase* kw = chart.GetKeywords();
    // As the CxF reader keys them: "/" made "_", a named spectrum after the reference.
    kw->SetString(".CxF/SpotInk/Ink1/Attributes/Name", "\"Red\"");
    kw->SetString(".CxF/SpotInk/Ink1/a_b/Background", "Substrate");
    kw->SetString(".CxF/SpotInk/Ink1/a_b/TintLevel", "100");
    kw->SetString(".CxF/SpotInk/Ink1/s2 (Spec)/Attributes/ObjectRef", "s2");
    kw->SetString(".CxF/SpotInk/Ink1/s2 (Spec)/Background", "Substrate");
    kw->SetString(".CxF/SpotInk/Ink1/s2 (Spec)/TintLevel", "50");
    kw->SetString(".CxF/SpotInk/Ink1/s3/Background", "Process_Black");
    kw->SetString(".CxF/SpotInk/Ink1/s3/TintLevel", "");
    kw->SetString(".CxF/SpotInk/Ink2/Attributes/Name", "Only on black");
    kw->SetString(".CxF/SpotInk/Ink2/s4/Background", "Process_Black");
    HLObjectPtr<HLSpotColorsLib> lib(new HLSpotColorsLib(), true);
    int32_t count = 0;
    lib->ImportChart("inks.cxf", chart, &count, false, -1);
    ASSERT_EQ(Names(*lib), (std::vector<std::string>{"Red"}));
    EXPECT_EQ(count, 1);
    HLSpotColor& red = *lib->GetColor(0);
    ASSERT_EQ(red.GetMeasurementCount(), 2);
    EXPECT_EQ(red.GetBackgroundName(0), HLString("Substrate"));
    EXPECT_EQ(Tones(red, 0), (std::vector<double>{50, 100}));
    EXPECT_EQ(red.GetBackgroundName(1), HLString("Process_Black"));
    EXPECT_EQ(Tones(red, 1), (std::vector<double>{100}));
    EXPECT_NEAR(red.GetColorAtTone(100, 1).At(0), 80, 1e-9);

    // Without spot inks mode 2 reads one colour per sample.
    HLColorChart plain(HLMatrix(), LabRamp(2), nullptr);
    HLObjectPtr<HLSpotColorsLib> byName(new HLSpotColorsLib(), true);
    byName->ImportChart("plain.txt", plain, nullptr, false, 2);
    EXPECT_EQ(Names(*byName), (std::vector<std::string>{"plain.txt 0", "plain.txt 1"}));
}

TEST_F(SpotImports, NamedColourListsAndTheirDeviceValues)
{
    InstallPrinter("Press.icc");
    HLVector spectrum = SpotSpectrum(0.5);
    HLMatrix cie = LabRamp(3);
    HLColorChart chart(Columns(kCMYK, {{10, 20, 30, 0}, {0, 50, 100, 0}, {5, 5, 5, 5}}), cie, nullptr);
    chart.SetKeyword("REFERENCE_PROFILE", "Press");
    const std::string list = Path("list.txt");
    chart.WriteFile(HLFileSpec(list.c_str()));
    chart.SetSampleValue(kHLSampleName, 1, "\"Named\"");

    HLObjectPtr<HLSpotColorsLib> lib(new HLSpotColorsLib(), true);
    int32_t count = 0;
    // Unnamed samples are named after the file; a second import updates them.
    lib->ImportChartFile(HLFileSpec(list.c_str()), &count, true);
    lib->ImportChartFile(HLFileSpec(list.c_str()), &count, true);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(Names(*lib), (std::vector<std::string>{"list.txt 0", "list.txt 1", "list.txt 2"}));
    lib->ImportChart("list.txt", chart, &count, true, -1);
    ASSERT_EQ(Names(*lib), (std::vector<std::string>{"list.txt 0", "list.txt 1", "list.txt 2", "Named"}));
    HLSpotColor& named = *lib->GetColor(3);
    EXPECT_EQ(named.GetDstValue(), named.GetOptimizedDstValue());
    EXPECT_EQ(named.GetLoadedDstValue(), named.GetDstValue());
    EXPECT_EQ(named.GetLoadedName(), HLString("Named"));
    EXPECT_EQ(named.GetConversion(), 4);
    EXPECT_EQ(named.GetActiveChannels(), -1);
    EXPECT_NEAR(named.GetDstValueVector().At(2), 100, 1e-9);
    EXPECT_EQ(lib->GetRefProfileSpec().GetFileName(), HLString("Press.icc"));

    // "Press.ICC" is looked for as "Press.ICC.icc": none, so the profile goes.
    chart.SetKeyword("REFERENCE_PROFILE", "Press.ICC");
    lib->ImportChart("list.txt", chart, nullptr, true, 3);
    EXPECT_TRUE(lib->GetRefProfileSpec().GetFileName().IsEmpty());
    chart.SetKeyword("REFERENCE_PROFILE", "Press.icc");
    lib->ImportChart("list.txt", chart, nullptr, true, 3);
    EXPECT_EQ(lib->GetRefProfileSpec().GetFileName(), HLString("Press.icc"));

    // Spectral solids stay spectral; device values asked of a chart without them raise.
    HLMatrix spectra(36, 1, kRefl);
    spectra.SetCol(0, spectrum);
    HLColorChart spectral(HLMatrix(), spectra, nullptr);
    HLObjectPtr<HLSpotColorsLib> s(new HLSpotColorsLib(), true);
    s->ImportChart("s", spectral, nullptr, false, 3);
    EXPECT_EQ(s->GetColor(0)->GetSolidColor(-1).GetColorType(), kRefl);
    ExpectSpotError(IndexError, 0, [&] { s->ImportChart("s", spectral, nullptr, true, 3); });
}

TEST_F(SpotImports, ChartsIntoAManagersLibrary)
{
    InstallPrinter("Press.icc");
    HLSpotColorsMgr mgr;
    HLColorChart chart(Columns(kCMYK, {{10, 20, 30, 0}}), LabRamp(1), nullptr);
    chart.SetKeyword("REFERENCE_PROFILE", "Press");
    mgr.ImportChartToLibrary("Inks", chart);
    HLSpotColorsLib* lib = mgr.FindLibrary("Inks", true);
    ASSERT_EQ(lib->GetCount(), 1);
    EXPECT_EQ(lib->GetColor(0)->GetDstValueVector().At(1), 20);
    EXPECT_EQ(lib->GetColor(0)->GetConversion(), 4);
    EXPECT_EQ(lib->GetRefProfileSpec().GetFileName(), HLString("Press.icc"));
    // Without device data the library's reference profile gives the device value.
    HLColorChart labOnly(HLMatrix(), Columns(kLab, {{50, 60, 40}}), nullptr);
    labOnly.SetSampleValue(kHLSampleName, 0, "Warm");
    labOnly.SetKeyword("REFERENCE_PROFILE", "Press");
    mgr.ImportChartToLibrary("Inks", labOnly);
    const int32_t warm = lib->FindColor("Warm", -1, 0, true);
    EXPECT_EQ(lib->GetColor(warm)->GetDstValueVector().GetDim(), 4);
    EXPECT_EQ(lib->GetColor(warm)->GetConversion(), 4);
}

TEST_F(SpotImports, LibrariesAsChartsReadBackElsewhere)
{
    InstallPrinter("Press.icc");
    HLSpotColorsMgr mgr;
    HLColorChart untouched;
    mgr.NewLibrary("Empty", false, false);
    mgr.LibraryToChart("Empty", untouched, true, true);
    EXPECT_EQ(untouched.GetDataCount(), 0);

    HLSpotColorsLib* lib = mgr.NewLibrary("Press inks", false, false);
    HLSpotColor spectral("Spectral", SpotSpectrum(0.7));
    spectral.SetDstValueVector(HLVector(4, kCMYK, 1.0, 2.0, 3.0, 4.0));
    HLSpotColor lab("Lab colour", SpotLab(55, 30, -20));
    lab.SetDstValueVector(HLVector(4, kCMYK, 0.0, 60.0, 10.0, 0.0));
    lib->AddColor(spectral);
    lib->AddColor(lab);
    lib->SetRefProfile(HLFileSpec((ColorFolder() + "/Press.icc").c_str()));
    HLColorChart chart;
    mgr.LibraryToChart("Press inks", chart, true, true);
    const HLMatrix cie = chart.GetData(kCIEClass);
    EXPECT_EQ(cie.GetColorType(), kLab);
    EXPECT_EQ(chart.GetKeyword("REFERENCE_PROFILE"), HLString("Press"));
    EXPECT_EQ(chart.GetSampleValue(kHLSampleName, 1), HLString("\"Lab colour\""));
    const std::string path = Path("export.txt");
    chart.WriteFile(HLFileSpec(path.c_str()));

    // LittleCMS reads the same names and Lab values.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr) << ReadAllText(path);
    const char* sampleNames[] = {"Spectral", "Lab colour"};
    for (int32_t i = 0; i < 2; ++i) {
        const char* name = cmsIT8GetDataRowCol(it8, i, cmsIT8FindDataFormat(it8, "SAMPLE_NAME"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), sampleNames[i]);
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_L")), cie.Get(0, i), 0.01);
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_B")), cie.Get(2, i), 0.01);
    }
    cmsIT8Free(it8);

    // Imported into another manager, the chart finds the profile again.
    HLSpotColorsMgr other;
    HLColorChart back;
    back.ReadFile(HLFileSpec(path.c_str()));
    other.ImportChartToLibrary("Back", back);
    EXPECT_EQ(other.FindLibrary("Back", true)->GetRefProfileSpec().GetFileName(), HLString("Press.icc"));
    EXPECT_EQ(other.FindLibrary("Back", true)->GetCount(), 2);

    // Only spectral colours give Lab too; a colour without a solid raises.
    HLSpotColorsLib* spectra = mgr.NewLibrary("Spectra", false, false);
    spectra->AddColor(spectral);
    HLColorChart spectralChart;
    spectra->ToChart(spectralChart, true, false);
    EXPECT_EQ(spectralChart.GetData(kCIEClass).GetColorType(), kLab);
    HLSpotColor noSolid("Half", SpotLab(50, 0, 0));
    noSolid.RemoveTone(0, -1);
    noSolid.SetColorAtTone(50, SpotLab(70, 0, 0), false, -1);
    spectra->AddColor(noSolid);
    ExpectSpotError(NotFound, 0, [&] { spectra->ToChart(spectralChart, true, false); });
}

namespace {

TEST_F(SpotImports, LibrariesWithoutDeviceValuesGiveChartsOfTheirCIESide)
{
    // A library of Lab colours alone, as a library is saved whose colours have no device values.
    const std::string source = TestDataFolder() + "/hostile/spot_library_without_device_values.txt";
    const int64_t size = int64_t(ReadAllText(source).size());
    HLSpotColorsMgr mgr;
    HLSpotColorsLib* lib = mgr.NewLibrary("Lab colours", false, false);
    HLColorChart chart;
    const int64_t peak = HLHeapPeakDuring([&] {
        lib->LoadFile(HLFileSpec(source.c_str()), 0, nullptr, nullptr);
        mgr.LibraryToChart("Lab colours", chart, true, true);
    });
    EXPECT_LE(peak, HLHeapBoundFor(size));
    ASSERT_EQ(lib->GetCount(), 3);
    // The device side, of a colour type without channels, is left out.
    EXPECT_EQ(chart.GetDataCount(), 1);
    EXPECT_EQ(chart.GetData(kDeviceClass).GetHeight(), 0);
    // Asked for the device side alone, the chart gets its names and no data.
    HLColorChart deviceOnly;
    lib->ToChart(deviceOnly, false, true);
    EXPECT_EQ(deviceOnly.GetDataCount(), 0);
    EXPECT_EQ(deviceOnly.GetSampleValue(kHLSampleName, 2), HLString("\"Blue 072\""));

    // LittleCMS reads the names and the Lab values of the library's file.
    const std::string path = Path("lab.txt");
    chart.WriteFile(HLFileSpec(path.c_str()));
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr) << ReadAllText(path);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 3);
    EXPECT_LT(cmsIT8FindDataFormat(it8, "CMYK_C"), 0);
    const struct
    {
        const char* name;
        double l, a, b;
    } expected[] = {{"PANTONE 123 C", 80, 10, 80}, {"Gold", 70, 5, 40}, {"Blue 072", 30, 20, -70}};
    for (int32_t i = 0; i < 3; ++i) {
        const char* name = cmsIT8GetDataRowCol(it8, i, cmsIT8FindDataFormat(it8, "SAMPLE_NAME"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), expected[i].name);
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_L")), expected[i].l, 0.01);
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_A")), expected[i].a, 0.01);
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_B")), expected[i].b, 0.01);
    }
    cmsIT8Free(it8);
}

}  // namespace
