#include "HLColor/MeasCo/HLToneValueTool.h"

#include <gtest/gtest.h>

#include <string>

#include "HLColor/HLCGATSDataBlock.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/MeasCo/HLRedundancyTool.h"
#include "HLColor/Utilities/HLChannelToneCurves.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// The printed fixture, read once.
struct ToneFixture {
    HLMatrix cmyk;
    HLMatrix lab;
};
const ToneFixture& ReadToneFixture()
{
    static const ToneFixture fixture = [] {
        ToneFixture f;
        EXPECT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", f.cmyk, f.lab));
        return f;
    }();
    return fixture;
}
const HLMatrix& ToneFixtureDevice()
{
    return ReadToneFixture().cmyk;
}
const HLMatrix& ToneFixtureLab()
{
    return ReadToneFixture().lab;
}

HLColorChart ToneNamedChart(const HLMatrix& device, const HLMatrix& measured, const char* file)
{
    HLColorChart chart(device, measured, nullptr);
    chart.SetFileSpec(HLFileSpec(file));
    return chart;
}

HLColorChart TonePressChart()
{
    return ToneNamedChart(ToneFixtureDevice(), ToneFixtureLab(), "/prints/press.txt");
}

// The fixture without the patches for which drop answers true.
template <typename Drop>
HLColorChart TonePressChartWithout(Drop drop)
{
    const HLMatrix& device = ToneFixtureDevice();
    const HLMatrix& lab = ToneFixtureLab();
    int32_t kept = 0;
    for (int32_t i = 0; i < device.GetWidth(); ++i)
        kept += drop(device.GetCol(i)) ? 0 : 1;
    HLMatrix d(device.GetHeight(), kept, device.GetColorType()), m(3, kept, kLab);
    for (int32_t i = 0, k = 0; i < device.GetWidth(); ++i) {
        if (drop(device.GetCol(i)))
            continue;
        d.SetCol(k, device.GetCol(i));
        m.SetCol(k++, lab.GetCol(i));
    }
    return ToneNamedChart(d, m, "press.txt");
}

bool IsToneCyan10(const HLVector& v)
{
    return v.At(0) == 10 && v.At(1) == 0 && v.At(2) == 0 && v.At(3) == 0;
}

HLChannelToneCurves ChartToneCurves(const HLColorChart& chart, HLColorType cieType)
{
    HLChannelToneCurves curves;
    curves.Calculate(chart.GetData(HLColorTypes::kDeviceClass),
                     HLColorConvertMatrix(cieType, chart.GetData(HLColorTypes::kCIEClass)));
    return curves;
}

// Manual targets: every channel of the curves active (or only the listed one) at its own values.
HLDataBase ToneTargetsFrom(const HLChannelToneCurves& curves, int32_t only = -1)
{
    HLDataBase db;
    for (int32_t i = 0; i < curves.GetChannelCount(); ++i) {
        if (curves.GetNominalValues(i).GetDim() == 0)
            continue;
        HLString key;
        db.SetString(key.Format("%d/Act", i), only < 0 || only == i ? "true" : "false");
        db.SetString(key.Format("%d/TV", i), curves.GetNominalValues(i).ToString("%.10g", " "));
        db.SetString(key.Format("%d/TVI", i), curves.GetToneValueIncreases(i).ToString("%.10g", " "));
    }
    return db;
}

HLColorChart RunToneTool(const char* mode, const HLColorChart& chart, const HLString& params = HLString())
{
    MeasCoToneValue tool;
    tool.SetOption("ToneValueMode", mode);
    tool.SetOption("ToneValueParams", params);
    return tool.ProcessChart(chart, nullptr, nullptr);
}

// The largest difference of the two charts' tone-value increases of a channel, step by step.
double LargestIncreaseChange(const HLChannelToneCurves& a, const HLChannelToneCurves& b, int32_t channel)
{
    const HLVector& x = a.GetToneValueIncreases(channel);
    const HLVector& y = b.GetToneValueIncreases(channel);
    EXPECT_EQ(x.GetDim(), y.GetDim()) << channel;
    return x.GetDim() == y.GetDim() ? x.MaxDistance(y) : 1e9;
}

}  // namespace

TEST(MeasCoToneValueTest, OptionsTakeExactModeWordsAndShareOneParameterField)
{
    const struct {
        const char* word;
        int32_t mode;  // -1: refused
    } cases[] = {{"Profile", 0}, {"G7", 1},  {"Manual", 2},  {"TR015", 3}, {"ISO20654", 4},
                 {"g7", -1},     {"0", -1},  {"manual", -1}, {"", -1}};
    for (const auto& c : cases) {
        MeasCoToneValue tool;
        tool.SetOption("ToneValueMode", "TR015");
        if (c.mode < 0) {
            ExpectError([&] { tool.SetOption("ToneValueMode", c.word); }, ArgErr, 330, "MeasCoToneValue");
            EXPECT_EQ(tool.GetMode(), 3) << c.word;
        } else {
            tool.SetOption("ToneValueMode", c.word);
            EXPECT_EQ(tool.GetMode(), c.mode) << c.word;
        }
    }
    MeasCoToneValue tool;
    EXPECT_EQ(tool.GetName(), HLString("Tone Value Correction"));
    EXPECT_TRUE(tool.IsReady());
    EXPECT_EQ(tool.GetMode(), 0);
    tool.SetOption("ToneValueProfile", "/profiles/press.icc");
    tool.SetOption("ToneValueParams", "0/Act=true");
    EXPECT_EQ(tool.GetParams(), HLString("0/Act=true"));
    EXPECT_FALSE(tool.GetAlwaysUseXYZ());
    tool.SetOption("TVAlwaysUseXYZ", "yes");
    EXPECT_TRUE(tool.GetAlwaysUseXYZ());
    ExpectError([&] { tool.SetOption("ToneValue", "G7"); }, ArgErr, 340, "MeasCoTool");
    ExpectError([&] { tool.SetParameters(MeasCoToolParams()); }, ArgErr, 90, "MeasCoTool");
}

TEST(MeasCoToneValueTest, WorksOnOneChartWithChannelRamps)
{
    MeasCoToneValue tool;
    const HLColorChart press = TonePressChart();
    EXPECT_TRUE(tool.CanProcess(press));
    MeasCoData data;
    data.AddChart(press, false);
    EXPECT_TRUE(tool.CanApply(data));
    data.AddChart(press, false);
    EXPECT_FALSE(tool.CanApply(data));
    data.Select(1, true);
    EXPECT_TRUE(tool.CanApply(data));
    data.Select(0, true);
    EXPECT_FALSE(tool.CanApply(data));

    // RGB data and charts whose patches all carry two inks have no usable ramp for the tool.
    HLMatrix rgb = HLColorConvertMatrix(HLColorTypes::kCMY, ToneFixtureDevice());
    rgb.SetColorType(HLColorTypes::kRGB);
    EXPECT_FALSE(tool.CanProcess(ToneNamedChart(rgb, ToneFixtureLab(), "rgb.txt")));
    const HLColorChart twoInks = TonePressChartWithout([](const HLVector& v) {
        int32_t inks = 0;
        for (int32_t c = 0; c < 4; ++c)
            inks += v.At(c) > 0 ? 1 : 0;
        return inks != 2;
    });
    ASSERT_GT(twoInks.GetData(kCMYK).GetWidth(), 10);
    EXPECT_FALSE(tool.CanProcess(twoInks));
    EXPECT_FALSE(tool.CanProcess(ToneNamedChart(ToneFixtureDevice(), HLMatrix(), "bare.txt")));
}

TEST(MeasCoToneValueTest, ManualTargetsTheChartMeetsLeaveItUnchanged)
{
    const HLColorChart press = TonePressChart();
    // The pre-check compares the increases of the chart with repeats averaged, in XYZ.
    const HLColorChart averaged = MeasCoRemove().ProcessChart(press, nullptr, nullptr);
    const HLChannelToneCurves curves = ChartToneCurves(averaged, HLColorTypes::kXYZ);
    ASSERT_EQ(curves.GetChannelCount(), 4);
    const HLDataBase targets = ToneTargetsFrom(curves);
    EXPECT_FALSE(MeasCoToneValue::NeedsManualCorrection(targets.ToText(), press));

    const HLColorChart result = RunToneTool("Manual", press, targets.ToText());
    EXPECT_EQ(result.GetFileSpec().GetPath(), HLString("press"));
    EXPECT_EQ(result.GetData(kLab).ToString("%.12g "), press.GetData(kLab).ToString("%.12g "));
    EXPECT_EQ(result.GetData(kCMYK).ToString("%.12g "), press.GetData(kCMYK).ToString("%.12g "));

    // One increase off by 0.02, or one value fewer, is a difference; so is an active channel
    // whose targets give no values at all.
    HLDataBase changed = targets;
    HLVector tvi = curves.GetToneValueIncreases(2);
    tvi[3] += 0.02;
    changed.SetString("2/TVI", tvi.ToString("%.10g", " "));
    EXPECT_TRUE(MeasCoToneValue::NeedsManualCorrection(changed.ToText(), press));
    HLDataBase shorter = targets;
    HLVector fewer(tvi.GetDim() - 1);
    for (int32_t i = 0; i < fewer.GetDim(); ++i)
        fewer[i] = curves.GetToneValueIncreases(1).At(i);
    shorter.SetString("1/TVI", fewer.ToString("%.10g", " "));
    EXPECT_TRUE(MeasCoToneValue::NeedsManualCorrection(shorter.ToText(), press));
    // Inactive channels are not compared; measured in Lab the increases are the same.
    changed.SetString("2/Act", "0");
    EXPECT_FALSE(MeasCoToneValue::NeedsManualCorrection(changed.ToText(), press));
    HLDataBase lab = targets;
    lab.SetString("TVAlwaysUseXYZ", "false");
    EXPECT_FALSE(MeasCoToneValue::NeedsManualCorrection(lab.ToText(), press));
}

TEST(MeasCoToneValueTest, ManualModeCompletesRampsAndCorrectsOnlyActiveChannels)
{
    const HLColorChart press = TonePressChart();
    const HLColorChart chart = TonePressChartWithout(IsToneCyan10);
    ASSERT_EQ(chart.GetData(kCMYK).GetWidth(), 1483);
    const HLChannelToneCurves full = ChartToneCurves(press, kLab);
    // Cyan at the press's own increases, on a ramp that lacks the 10 % step.
    HLVector tv(11), tvi(11);
    for (int32_t i = 0; i < 11; ++i) {
        tv[i] = 10.0 * i;
        tvi[i] = full.GetToneValueIncrease(0, tv.At(i));
    }
    HLDataBase targets;
    targets.SetString("0/Act", "true");
    targets.SetString("0/TV", tv.ToString("%.10g", " "));
    targets.SetString("0/TVI", tvi.ToString("%.10g", " "));
    const HLColorChart result = RunToneTool("Manual", chart, targets.ToText());
    EXPECT_EQ(result.GetFileSpec().GetPath(), HLString("press-TVI.txt"));
    const HLMatrix device = result.GetData(kCMYK);
    const HLMatrix lab = result.GetData(kLab);
    ASSERT_EQ(device.GetWidth(), 1484);
    ASSERT_EQ(lab.GetWidth(), 1484);
    EXPECT_TRUE(IsToneCyan10(device.GetCol(1483)));
    EXPECT_EQ(device.GetSubMatrix(0, 0, 4, 1483).ToString("%.12g "), chart.GetData(kCMYK).ToString("%.12g "));
    // The new patch gets the model's colour, near what the press printed there.
    int32_t printed = 0;
    while (!IsToneCyan10(ToneFixtureDevice().GetCol(printed)))
        ++printed;
    EXPECT_LT(lab.GetCol(1483).Distance(ToneFixtureLab().GetCol(printed)), 1.5);
    EXPECT_LT(lab.GetCol(1483).At(0), lab.GetCol(0).At(0));

    // Black alone, given without entries for the other channels: black's increases change,
    // cyan keeps its tone values as printed.
    const HLChannelToneCurves before = ChartToneCurves(press, kLab);
    HLVector blackTvi = before.GetToneValueIncreases(3);
    for (int32_t i = 1; i + 1 < blackTvi.GetDim(); ++i)
        blackTvi[i] += 5;
    HLDataBase black;
    black.SetString("3/Act", "1");
    black.SetString("3/TV", before.GetNominalValues(3).ToString("%.10g", " "));
    black.SetString("3/TVI", blackTvi.ToString("%.10g", " "));
    ASSERT_TRUE(MeasCoToneValue::NeedsManualCorrection(black.ToText(), press));
    const HLColorChart corrected = RunToneTool("Manual", press, black.ToText());
    EXPECT_EQ(corrected.GetData(kCMYK).GetWidth(), 1485);
    const HLChannelToneCurves after = ChartToneCurves(corrected, kLab);
    const HLVector& got = after.GetToneValueIncreases(3);
    ASSERT_EQ(got.GetDim(), blackTvi.GetDim());
    // Beyond 80 % the raised target would print more than the solid.
    for (int32_t i = 1; i + 1 < got.GetDim(); ++i)
        if (before.GetNominalValues(3).At(i) <= 80)
            EXPECT_GT(got.At(i) - before.GetToneValueIncreases(3).At(i), 2.5) << i;
    EXPECT_LT(LargestIncreaseChange(before, after, 0), 0.5);
}

TEST(MeasCoToneValueTest, CurvesOfThreeInkChartsStayOnTheirChannels)
{
    // The tone curves report a black from the neutral patches, which a CMY chart has no curve for.
    const HLColorChart cmyk = TonePressChartWithout([](const HLVector& v) { return v.At(3) != 0; });
    HLMatrix cmy = cmyk.GetData(kCMYK).GetSubMatrix(0, 0, 3, cmyk.GetData(kCMYK).GetWidth());
    cmy.SetColorType(kCMY);
    const HLColorChart chart = ToneNamedChart(cmy, cmyk.GetData(kLab), "cmy.txt");
    const HLChannelToneCurves curves = ChartToneCurves(chart, kLab);
    ASSERT_EQ(curves.GetChannelCount(), 4);
    ASSERT_GT(curves.GetNominalValues(3).GetDim(), 0);
    HLDataBase targets = ToneTargetsFrom(curves, 1);
    HLVector tvi = curves.GetToneValueIncreases(1);
    tvi[2] -= 3;
    targets.SetString("1/TVI", tvi.ToString("%.10g", " "));
    targets.SetString("3/Act", "true");
    const HLColorChart result = RunToneTool("Manual", chart, targets.ToText());
    EXPECT_EQ(result.GetFileSpec().GetPath(), HLString("cmy-TVI.txt"));
    EXPECT_EQ(result.GetData(kCMY).ToString("%.12g "), cmy.ToString("%.12g "));
    EXPECT_EQ(result.GetData(kLab).GetWidth(), cmy.GetWidth());

    // Called directly, the tool works on RGB data as CMY and gives them back as RGB.
    const HLMatrix rgb = HLColorConvertMatrix(HLColorTypes::kRGB, cmy);
    const HLColorChart fromRgb = RunToneTool("ISO20654", ToneNamedChart(rgb, cmyk.GetData(kLab), "rgb.txt"));
    EXPECT_EQ(fromRgb.GetFileSpec().GetPath(), HLString("rgb-ISO20654.txt"));
    const HLMatrix back = fromRgb.GetData(HLColorTypes::kDeviceClass);
    EXPECT_EQ(back.GetColorType(), HLColorTypes::kRGB);
    ASSERT_EQ(back.GetWidth(), rgb.GetWidth());
    EXPECT_LT(back.GetCol(7).Distance(rgb.GetCol(7)), 1e-9);
}

TEST(MeasCoToneValueTest, AProgressEndsAtOneAfterTheClosingMove)
{
    const HLColorChart press = TonePressChart();
    const HLColorChart averaged = MeasCoRemove().ProcessChart(press, nullptr, nullptr);
    MeasCoToneValue tool;
    tool.SetOption("ToneValueMode", "Manual");
    tool.SetOption("ToneValueParams", ToneTargetsFrom(ChartToneCurves(averaged, HLColorTypes::kXYZ)).ToText());
    HLRecordingProgress progress;
    tool.ProcessChart(press, nullptr, &progress);
    ASSERT_GE(progress.fractions.size(), 2u);
    for (size_t i = 1; i < progress.fractions.size(); ++i)
        EXPECT_GE(progress.fractions[i], progress.fractions[i - 1]);
    EXPECT_DOUBLE_EQ(progress.fractions.back(), 1.0);
}

TEST(MeasCoToneValueTest, EveryModeNamesItsResultAndKeepsTheDeviceValues)
{
    const HLColorChart press = TonePressChart();
    const struct {
        const char* mode;
        const char* name;
    } cases[] = {{"G7", "press-G7.txt"}, {"TR015", "press-G7.txt"}, {"ISO20654", "press-ISO20654.txt"}};
    HLMatrix colors[3];
    for (int32_t k = 0; k < 3; ++k) {
        const HLColorChart result = RunToneTool(cases[k].mode, press);
        EXPECT_EQ(result.GetFileSpec().GetPath(), HLString(cases[k].name));
        EXPECT_EQ(result.GetData(kCMYK).ToString("%.12g "), press.GetData(kCMYK).ToString("%.12g ")) << cases[k].mode;
        colors[k] = result.GetData(kLab);
        ASSERT_EQ(colors[k].GetWidth(), 1485);
    }
    // The tool's G7 aims differ from TR 015's; both move the press's colours.
    double g7ToTR015 = 0, g7ToPress = 0;
    for (int32_t i = 0; i < 1485; ++i) {
        g7ToTR015 = std::max(g7ToTR015, colors[0].GetCol(i).Distance(colors[1].GetCol(i)));
        g7ToPress = std::max(g7ToPress, colors[0].GetCol(i).Distance(ToneFixtureLab().GetCol(i)));
    }
    EXPECT_GT(g7ToTR015, 0.02);
    EXPECT_GT(g7ToPress, 1);

    // Spectral charts stay spectral, also when a manual ramp step is appended.
    const HLColorChart lacking = TonePressChartWithout(IsToneCyan10);
    const HLMatrix spectra = HLColorConvertMatrix(HLColorTypes::kRefl, lacking.GetData(kLab));
    const HLColorChart spectral = ToneNamedChart(lacking.GetData(kCMYK), spectra, "press.txt");
    HLDataBase targets;
    targets.SetString("0/Act", "true");
    targets.SetString("0/TV", "0 10 20 30 40 50 60 70 80 90 100");
    targets.SetString("0/TVI", "0 4 8 11 13 14 14 13 10 6 0");
    for (const char* mode : {"ISO20654", "Manual"}) {
        const HLColorChart result = RunToneTool(mode, spectral, targets.ToText());
        const HLMatrix cie = result.GetData(HLColorTypes::kCIEClass);
        EXPECT_TRUE(HLIsSpectralColorType(cie.GetColorType())) << mode;
        EXPECT_EQ(cie.GetHeight(), spectra.GetHeight()) << mode;
        EXPECT_EQ(cie.GetWidth(), result.GetData(kCMYK).GetWidth()) << mode;
        EXPECT_EQ(result.GetData(kLab).GetWidth(), 0) << mode;
    }
}

// A profile of the press: its tables sample a model of the fixture, behind the given curves when
// there are some, with a D50 white so that the absolute transform gives the model's colours.
std::string WriteToneProfile(const HLScratchFolder& scratch, const char* file, HLColorLinearization* curves)
{
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(ToneFixtureDevice(), ToneFixtureLab(), 1, 0, nullptr), true);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("prtr");
    header->colorSpace = kCMYK;
    header->pcs = kLab;
    profile->SetDescription("press");
    profile->SetXYZTag(HLICCSig("wtpt"), HLMakeD50White());
    // The colorimetric table alone: the absolute intent reads no other.
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    if (curves)
        chain->Append(curves, false);
    chain->Append(model.Get(), false);
    HLFixtureAddTable(*profile, HLICCSig("A2B1"), 4, 3, 9, kCMYK, kLab, chain.Get());
    const std::string path = scratch.Path(file);
    profile->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    return path;
}

TEST(MeasCoToneValueTest, ProfileModeFollowsTheReferenceProfilesCurves)
{
    const HLColorChart press = TonePressChart();
    const HLChannelToneCurves before = ChartToneCurves(press, kLab);
    HLScratchFolder scratch;
    {
        // The press's own profile keeps its tone values.
        const std::string path = WriteToneProfile(scratch, "press.icc", nullptr);
        const HLColorChart result = RunToneTool("Profile", press, HLString(path.c_str()));
        EXPECT_EQ(result.GetFileSpec().GetPath(), HLString("press-TVI.txt"));
        EXPECT_EQ(result.GetData(kCMYK).ToString("%.12g "), press.GetData(kCMYK).ToString("%.12g "));
        const HLChannelToneCurves after = ChartToneCurves(result, kLab);
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_LT(LargestIncreaseChange(before, after, c), 1) << c;
    }
    {
        // A reference that prints cyan 8 % fuller at 50 % brings the press's cyan there.
        HLObjectPtr<HLColorLinearization> fuller(new HLColorLinearization(kCMYK), true);
        HLColorLinearization::SetToneValueIncrease(fuller.Get(), 0, HLVector(3, 0, 0.0, 0.5, 1.0),
                                                   HLVector(3, 0, 0.0, 0.08, 0.0));
        const std::string path = WriteToneProfile(scratch, "fuller.icc", fuller.Get());
        const HLColorChart result = RunToneTool("Profile", press, HLString(path.c_str()));
        const HLChannelToneCurves after = ChartToneCurves(result, kLab);
        EXPECT_NEAR(after.GetToneValueIncrease(0, 50) - before.GetToneValueIncrease(0, 50), 8, 1.5);
        for (int32_t c = 1; c < 4; ++c)
            EXPECT_LT(LargestIncreaseChange(before, after, c), 1) << c;
    }

    // A profile that is not there raises the reader's error; the chart stays as it was.
    const HLString lab = press.GetData(kLab).ToString("%.12g ");
    const HLError error = Raised([&] { RunToneTool("Profile", press, HLString(scratch.Path("none.icc").c_str())); });
    EXPECT_NE(error.GetCode(), 0);
    EXPECT_EQ(press.GetData(kLab).ToString("%.12g "), lab);
    EXPECT_EQ(press.GetFileSpec().GetPath(), HLString("/prints/press.txt"));
}
