#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfilerDataProbe.h"

namespace {

using namespace HLColorTypes;

// A smooth, made-up printer: Lab falls with the ink sum, a and b follow the inks' hues.
HLVector ModelTestLab(const HLVector& d)
{
    const double c = d.At(0) / 100, m = d.At(1) / 100, y = d.At(2) / 100, k = d.At(3) / 100;
    return HLVector(3, kLab, 95 - 30 * c - 40 * m - 10 * y - 80 * k, -30 * c + 60 * m - 5 * y,
                    -40 * c - 5 * m + 70 * y);
}

// The CMYK grid of three steps per channel, with extra channels (all 0) up to the given count
// and, when extra > 0, one more patch per extra channel at full strength.
void ModelTestChart(int32_t channels, HLColorType type, HLMatrix& device, HLMatrix& measured)
{
    const HLMatrix grid = HLGenerateGridChart(kCMYK, 3);
    const int32_t extra = channels - 4;
    const int32_t n = grid.GetWidth() + extra;
    device = HLMatrix(channels, n, type);
    measured = HLMatrix(3, n, kLab);
    for (int32_t j = 0; j < n; ++j) {
        HLVector cmyk(4, kCMYK);
        if (j < grid.GetWidth())
            for (int32_t i = 0; i < 4; ++i)
                cmyk[i] = grid.Get(i, j);
        for (int32_t i = 0; i < channels; ++i)
            device.GetRef(i, j) = i < 4 ? cmyk.At(i) : (j - grid.GetWidth() == i - 4 ? 100 : 0);
        const HLVector lab = j < grid.GetWidth() ? ModelTestLab(cmyk) : HLVector(3, kLab, 40, 70, 70);
        for (int32_t i = 0; i < 3; ++i)
            measured.GetRef(i, j) = lab.At(i);
    }
}

}  // namespace

TEST(StrandProfilerModel, DeviceModelFromTheTransformOrTheData)
{
    StrandProfilerDataProbe profiler;
    HLMatrix device, measured;
    ModelTestChart(6, HLMakeColorTypeCode('6', 'C', 'L', 'R'), device, measured);
    profiler.SetData(device, measured);
    // A "DstProfile" that cannot be read does not matter for a printer: the data decide.
    profiler.SetOption("DstProfile", "/nonexistent/printer.icc");
    HLColorType type = 0;
    HLObjectPtr<HLTrafo> model(profiler.GetDeviceModel(0, nullptr, &type), true);
    ASSERT_TRUE(model.IsValid());
    EXPECT_EQ(type, HLMakeColorTypeCode('6', 'C', 'L', 'R'));
    // Only the CMYK patches went in: the model is a four-channel one that reproduces them.
    EXPECT_EQ(model->GetSrcDim(), 4);
    const HLVector probe(4, kCMYK, 50, 0, 100, 0);
    const HLVector lab = HLColorConvert(kLab, model->DoTrafo(probe));
    const HLVector expected = ModelTestLab(probe);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(lab.At(i), expected.At(i), 1.0) << i;

    // A device transform is the model, whatever the data say.
    HLObjectPtr<HLTrafo> given(new HLDefaultColorTrafo(kCMYK, kLab), true);
    profiler.SetTrafo(given.GetPtr());
    HLObjectPtr<HLTrafo> same(profiler.GetDeviceModel(0, nullptr, &type), true);
    EXPECT_EQ(same.GetPtr(), given.GetPtr());
    EXPECT_EQ(type, kCMYK);

    // With an order the model comes behind the reordering.
    HLObjectPtr<HLColorOrderTrafo> order(new HLColorOrderTrafo(), true);
    order->SetCMYKOrder(1, 0, 2, 3);
    HLObjectPtr<HLTrafo> chain(profiler.GetDeviceModel(0, order.GetPtr(), nullptr), true);
    const HLVector swapped = chain->DoTrafo(HLVector(4, kCMYK, 0, 100, 0, 0));
    const HLVector direct = given->DoTrafo(HLVector(4, kCMYK, 100, 0, 0, 0));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(swapped.At(i), direct.At(i), 1e-9);

    StrandProfilerDataProbe empty;
    EXPECT_EQ(empty.GetDeviceModel(0, nullptr, nullptr), nullptr);
}

TEST(StrandProfilerModel, PreparationMergesNearlyEqualSamples)
{
    StrandProfilerDataProbe profiler;
    HLMatrix device(4, 3, kCMYK);
    HLMatrix measured(3, 3, kLab);
    const double values[3][4] = {{0, 0, 0, 0}, {50, 20, 0, 0}, {50.05, 20, 0, 0}};
    const double labs[3][3] = {{95, 0, 0}, {60, 10, 10}, {62, 12, 8}};
    for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i = 0; i < 4; ++i)
            device.GetRef(i, j) = values[j][i];
        for (int32_t i = 0; i < 3; ++i)
            measured.GetRef(i, j) = labs[j][i];
    }
    HLMatrix adaptation(3, 3);
    EXPECT_EQ(profiler.PrepareMeasurements(device, measured, adaptation, nullptr), 0);
    EXPECT_EQ(adaptation.GetWidth(), 0);
    ASSERT_EQ(device.GetWidth(), 2);
    ASSERT_EQ(measured.GetWidth(), 2);
    EXPECT_NEAR(measured.Get(0, 1), 61, 1e-9);
    EXPECT_NEAR(measured.Get(1, 1), 11, 1e-9);
    EXPECT_EQ(measured.Get(0, 0), 95);
}

TEST(StrandProfilerModel, ChannelOrderOption)
{
    StrandProfilerDataProbe profiler;
    EXPECT_EQ(profiler.CreateChannelOrderTrafo(), nullptr);
    profiler.SetOption("ChannelOrder", "0 1 2 3");
    EXPECT_EQ(profiler.CreateChannelOrderTrafo(), nullptr);
    profiler.SetOption("ChannelOrder", "1 0");
    HLObjectPtr<HLColorOrderTrafo> order(profiler.CreateChannelOrderTrafo(), true);
    ASSERT_TRUE(order.IsValid());
    const HLVector out = order->DoTrafo(HLVector(4, kCMYK, 10, 20, 30, 40));
    EXPECT_EQ(out.At(0), 20);
    EXPECT_EQ(out.At(1), 10);
    EXPECT_EQ(out.At(2), 30);

    // "Auto" from the data: channels 0 and 1 carry magenta and cyan.
    HLMatrix device, measured;
    ModelTestChart(4, kCMYK, device, measured);
    for (int32_t j = 0; j < device.GetWidth(); ++j)
        std::swap(device.GetRef(0, j), device.GetRef(1, j));
    profiler.SetData(device, measured);
    profiler.SetOption("ChannelOrder", "auto");
    HLObjectPtr<HLColorOrderTrafo> found(profiler.CreateChannelOrderTrafo(), true);
    ASSERT_TRUE(found.IsValid());
    ASSERT_EQ(found->GetCount(), 2);
    EXPECT_EQ(found->GetChannel(0), 1);
    EXPECT_EQ(found->GetChannel(1), 0);
}

TEST(StrandProfilerModel, InkModelFittedToTheData)
{
    StrandProfilerDataProbe profiler;
    EXPECT_EQ(Raised([&] { profiler.SetUpInkModel(nullptr, nullptr); }).GetCode(), ArgErr);
    HLObjectPtr<HLTrafo> other(new HLDefaultColorTrafo(kCMYK, kLab), true);
    EXPECT_EQ(Raised([&] { profiler.SetUpInkModel(other.GetPtr(), nullptr); }).GetCode(), ArgErr);

    // A chart printed by the preset model with a half-opaque black, measured as spectra.
    HLCMYKInkModelTrafo printer;
    printer.SetOpacity(3, 0.5);
    const HLMatrix device = HLGenerateGridChart(kCMYK, 3);
    HLMatrix measured(36, device.GetWidth(), HLColorTypes::kRefl);
    for (int32_t j = 0; j < device.GetWidth(); ++j)
        measured.SetCol(j, printer.DoTrafo(device.GetCol(j)));
    profiler.SetData(device, measured);
    HLObjectPtr<HLCMYKInkModelTrafo> model(new HLCMYKInkModelTrafo, true);
    profiler.SetUpInkModel(model.GetPtr(), nullptr);
    ASSERT_EQ(model->GetInkCount(), 4);
    HLColorDifference de(kDeltaE76);
    double worst = 0;
    for (int32_t j = 0; j < device.GetWidth(); ++j)
        worst = std::max(worst, de.Distance(model->DoTrafo(device.GetCol(j)), measured.GetCol(j)));
    EXPECT_LT(worst, 3.0);

    // Without the black solid and without a base the channel has no ink.
    HLMatrix partial(4, 0, kCMYK), partialMeasured(36, 0, HLColorTypes::kRefl);
    for (int32_t j = 0; j < device.GetWidth(); ++j)
        if (device.Get(3, j) < 100) {
            HLMatrix d(4, partial.GetWidth() + 1, kCMYK), m(36, partial.GetWidth() + 1, HLColorTypes::kRefl);
            if (partial.GetWidth()) {
                d.SetSubMatrix(0, 0, partial);
                m.SetSubMatrix(0, 0, partialMeasured);
            }
            d.SetCol(partial.GetWidth(), device.GetCol(j));
            m.SetCol(partial.GetWidth(), measured.GetCol(j));
            partial = d;
            partialMeasured = m;
        }
    profiler.SetData(partial, partialMeasured);
    EXPECT_EQ(Raised([&] { profiler.SetUpInkModel(model.GetPtr(), nullptr); }).GetCode(), NotFound);
    // The printer itself as base supplies the missing solid.
    profiler.SetUpInkModel(model.GetPtr(), &printer);
    EXPECT_EQ(model->GetInkCount(), 4);
}

TEST(StrandProfilerModel, MultiColorGenerationOption)
{
    StrandProfilerDataProbe profiler;
    EXPECT_EQ(profiler.CreateMultiColorGeneration("0"), nullptr);
    // The default is stored when the option is missing.
    EXPECT_EQ(profiler.GetOptions().GetString("MultiColorGeneration"), "0");
    profiler.SetOption("MultiColorGeneration", "3");
    profiler.SetOption("MultiColorInkSplitting", "1");
    profiler.SetOption("MultiColorStart", "40");
    HLObjectPtr<HLMultiColorGeneration> generation(profiler.CreateMultiColorGeneration("0"), true);
    ASSERT_TRUE(generation.IsValid());
    EXPECT_EQ(generation->GetMode(), 3);
    EXPECT_EQ(generation->GetModeWithFlags(), 3 | 256);
    EXPECT_EQ(generation->GetStartLimit(), 40);
    EXPECT_EQ(generation->GetPreserveLimit(), -1);
    profiler.SetOption("MultiColorInkSplitting", "0");
    HLObjectPtr<HLMultiColorGeneration> plain(profiler.CreateMultiColorGeneration("0"), true);
    EXPECT_EQ(plain->GetModeWithFlags(), 3);
}

namespace {

// The chart of a file of the batch data as LittleCMS's CGATS reader gives it: the device values of
// the named fields and the Lab measurements.
struct CheckedChart
{
    HLMatrix device, measured;

    // The device values times the scale: the engine keeps RGB as 0 to 255, the file in percent.
    static CheckedChart Read(const char* file, HLColorType type, const std::vector<const char*>& fields,
                             double scale = 1)
    {
        CheckedChart chart;
        const std::string path = TestDataFolder() + "/batch/" + file;
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
        EXPECT_NE(it8, nullptr) << path;
        if (!it8)
            return chart;
        const int32_t n = static_cast<int32_t>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
        chart.device = HLMatrix(static_cast<int32_t>(fields.size()), n, type);
        chart.measured = HLMatrix(3, n, kLab);
        static const char* const kLab[] = {"LAB_L", "LAB_A", "LAB_B"};
        for (int32_t j = 0; j < n; ++j) {
            for (size_t i = 0; i < fields.size(); ++i)
                chart.device.GetRef(static_cast<int32_t>(i), j) =
                    scale * cmsIT8GetDataRowColDbl(it8, j, cmsIT8FindDataFormat(it8, fields[i]));
            for (int32_t i = 0; i < 3; ++i)
                chart.measured.GetRef(i, j) = cmsIT8GetDataRowColDbl(it8, j, cmsIT8FindDataFormat(it8, kLab[i]));
        }
        cmsIT8Free(it8);
        return chart;
    }

    static CheckedChart Press(const char* file = "base.txt")
    {
        return Read(file, kCMYK, {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"});
    }

    // Every patch again after the others, its measurement changed by the call.
    CheckedChart Repeated(const std::function<void(cmsCIELab&)>& change) const
    {
        const int32_t n = device.GetWidth();
        CheckedChart twice;
        twice.device = HLMatrix(device.GetHeight(), 2 * n, device.GetColorType());
        twice.measured = HLMatrix(3, 2 * n, kLab);
        for (int32_t j = 0; j < 2 * n; ++j) {
            for (int32_t i = 0; i < device.GetHeight(); ++i)
                twice.device.GetRef(i, j) = device.Get(i, j % n);
            cmsCIELab lab{measured.Get(0, j % n), measured.Get(1, j % n), measured.Get(2, j % n)};
            if (j >= n)
                change(lab);
            twice.measured.GetRef(0, j) = lab.L;
            twice.measured.GetRef(1, j) = lab.a;
            twice.measured.GetRef(2, j) = lab.b;
        }
        return twice;
    }

    CheckedChart WithLightness(int32_t patch, double lightness) const
    {
        CheckedChart copy = *this;
        copy.measured.GetRef(0, patch) = lightness;
        return copy;
    }

    // The chart with one more patch: the device values of the patch, measured as given.
    CheckedChart WithRepeat(int32_t patch, const cmsCIELab& lab) const
    {
        const int32_t n = device.GetWidth();
        CheckedChart longer;
        longer.device = HLMatrix(device.GetHeight(), n + 1, device.GetColorType());
        longer.measured = HLMatrix(3, n + 1, kLab);
        longer.device.SetSubMatrix(0, 0, device);
        longer.measured.SetSubMatrix(0, 0, measured);
        longer.device.SetCol(n, device.GetCol(patch));
        longer.measured.SetCol(n, HLVector(3, kLab, lab.L, lab.a, lab.b));
        return longer;
    }

    cmsCIELab Lab(int32_t patch) const
    {
        return {measured.Get(0, patch), measured.Get(1, patch), measured.Get(2, patch)};
    }

    // The patches whose device values the call keeps, in their order.
    CheckedChart Where(const std::function<bool(const HLVector&)>& keep) const
    {
        std::vector<int32_t> kept;
        for (int32_t j = 0; j < device.GetWidth(); ++j)
            if (keep(device.GetCol(j)))
                kept.push_back(j);
        CheckedChart part;
        part.device = HLMatrix(device.GetHeight(), static_cast<int32_t>(kept.size()), device.GetColorType());
        part.measured = HLMatrix(3, static_cast<int32_t>(kept.size()), kLab);
        for (size_t k = 0; k < kept.size(); ++k) {
            part.device.SetCol(static_cast<int32_t>(k), device.GetCol(kept[k]));
            part.measured.SetCol(static_cast<int32_t>(k), measured.GetCol(kept[k]));
        }
        return part;
    }

    // The patches up to the total ink, as a press limited to it is charted.
    CheckedChart UpToTotal(double total) const
    {
        return Where([total](const HLVector& v) { return v.Sum() <= total + 1e-9; });
    }

    // The device values of the inks given by their letters times the scale, the colours kept:
    // solids printed below 100 %.
    CheckedChart Scaled(double scale, const char* inks = "CMYK") const
    {
        CheckedChart copy = *this;
        for (const char* ink = inks; *ink; ++ink) {
            const auto i = static_cast<int32_t>(std::string("CMYK").find(*ink));
            for (int32_t j = 0; j < copy.device.GetWidth(); ++j)
                copy.device.GetRef(i, j) *= scale;
        }
        return copy;
    }
};

// Whether the device values print each of the inks given by their letters (above 0.5 %).
bool Prints(const HLVector& v, const char* inks)
{
    for (const char* ink = inks; *ink; ++ink)
        if (v.At(static_cast<int32_t>(std::string("CMYK").find(*ink))) <= 0.5)
            return false;
    return true;
}

int32_t InksOf(const HLVector& v)
{
    int32_t inks = 0;
    for (int32_t i = 0; i < v.GetDim(); ++i)
        inks += v.At(i) > 0;
    return inks;
}

// A chart the printer road checks and the refusal it gives, or none.
struct CheckCase
{
    const char* name;
    CheckedChart chart;
    HLColorType wanted;
    std::string detail;  // empty: taken
};

void ExpectChecked(const std::vector<CheckCase>& cases)
{
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        StrandProfilerDataProbe profiler;
        if (c.detail.empty()) {
            try {
                profiler.CheckPrinterMeasurements(c.chart.device, c.chart.measured, c.wanted);
            } catch (const HLError& error) {
                ADD_FAILURE() << error.GetDetail();
            }
            continue;
        }
        const HLError error =
            Raised([&] { profiler.CheckPrinterMeasurements(c.chart.device, c.chart.measured, c.wanted); });
        EXPECT_EQ(error.GetCode(), IllegalMeasurementData);
        EXPECT_EQ(std::string(error.GetDetail()), c.detail);
    }
}

// The CIEDE2000 distance of two patches as LittleCMS computes it, as the refusal prints it.
double LittleCMSDifference(const HLMatrix& lab, int32_t a, int32_t b)
{
    const cmsCIELab first{lab.Get(0, a), lab.Get(1, a), lab.Get(2, a)};
    const cmsCIELab second{lab.Get(0, b), lab.Get(1, b), lab.Get(2, b)};
    return cmsCIE2000DeltaE(&first, &second, 1, 1, 1);
}

std::string LittleCMSDistance(const HLMatrix& lab, int32_t a, int32_t b)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", LittleCMSDifference(lab, a, b));
    return text;
}

}  // namespace

// Measurements the printer model cannot be made of are refused with what is wrong: a chart of
// other device values than the job's, a corner of the device cube without a patch, an L* outside
// 0 to 110, and repeats of one patch that measure tens of CIEDE2000 units apart; sound charts,
// brightened paper and repeats within their noise pass.
TEST(StrandProfilerModel, MeasurementsThatCannotMakeAPrinterModelAreRefusedInWords)
{
    const CheckedChart press = CheckedChart::Press();
    ASSERT_EQ(press.device.GetWidth(), 1617);
    const CheckedChart rgb = CheckedChart::Read("x_rgb_chart.txt", kRGB, {"RGB_R", "RGB_G", "RGB_B"}, 2.55);
    const CheckedChart mirrored = press.Repeated([](cmsCIELab& lab) { lab.L = 100 - lab.L; });
    const CheckedChart noisy = press.Repeated([](cmsCIELab& lab) {
        lab.L += 1;
        lab.b -= 1.5;
    });
    const std::vector<CheckCase> cases = {
        {"the press chart", press, kCMYK, ""},
        {"the press chart for any device", press, 0, ""},
        {"an RGB chart for a CMYK job", rgb, kCMYK,
         "the chart holds RGB device values (RGB_R RGB_G RGB_B), not CMYK: it cannot make a CMYK printer profile"},
        {"L* -5", CheckedChart::Press("s_Lneg.txt"), kCMYK, "patch 300: L* is -5, outside 0 to 110"},
        {"L* 111", press.WithLightness(5, 111), kCMYK, "patch 6: L* is 111, outside 0 to 110"},
        {"brightened paper at L* 104", press.WithLightness(0, 104), kCMYK, ""},
        {"repeats measured as 100 - L*", mirrored, kCMYK,
         "patches 1 and 1618 print the same device values (0 0 0 0) but measure " +
             LittleCMSDistance(mirrored.measured, 0, 1617) + " dE00 apart; repeats of one patch lie within 10"},
        {"repeats within their noise", noisy, kCMYK, ""},
    };
    ExpectChecked(cases);
}

// The model fits a corner of the device cube that a chart does not print from the patches beside
// it: a corner beyond the chart's own ink limit from the patches that print its inks together up
// to that limit, solids printed below 100 % from their ramps' last patches. Charts as presses
// print them pass; a chart whose corners have no such patches beside them (ramps alone, overprints
// of two inks alone, three-ink overprints far below the limit), solids printed so far below 100 %
// that a corner fitted from them is darker than L* 0, and a chart without the paper are refused,
// naming the rule they break. Other device charts (RGB) print their whole cube.
TEST(StrandProfilerModel, CornersAChartDoesNotPrintAreTakenWhereTheModelFitsThem)
{
    const CheckedChart press = CheckedChart::Press();
    // The press's patches without black as an RGB printer's, each channel the light its ink leaves.
    CheckedChart rgb = press.Where([](const HLVector& v) { return v.At(3) == 0; });
    HLMatrix light(3, rgb.device.GetWidth(), kRGB);
    for (int32_t j = 0; j < light.GetWidth(); ++j)
        for (int32_t i = 0; i < 3; ++i)
            light.GetRef(i, j) = 2.55 * (100 - rgb.device.Get(i, j));
    rgb.device = light;
    const std::string fits = " nor patches that print their inks together up to the chart's ink limit of ";
    const std::string from = " %, from which a printer model fits a corner the chart does not print";
    const std::vector<CheckCase> cases = {
        {"limited to 340 %", press.UpToTotal(340), kCMYK, ""},
        {"limited to 300 %", CheckedChart::Press("tac300_f39.ti3"), kCMYK, ""},
        {"limited to 260 %", press.UpToTotal(260), kCMYK, ""},
        {"limited to 240 %", press.UpToTotal(240), kCMYK, ""},
        {"limited to 240 % for any device", press.UpToTotal(240), 0, ""},
        {"without the 4 x 100 % patch", CheckedChart::Press("no400_f39.ti3"), kCMYK, ""},
        {"solids at 98 %", press.Scaled(0.98), kCMYK, ""},
        {"solids at 95 %", CheckedChart::Press("solid95_f39.ti3"), kCMYK, ""},
        {"solids at 92.5 %", press.Scaled(0.925), kCMYK, ""},
        {"black printed up to 85 %", press.Where([](const HLVector& v) { return v.At(3) <= 85; }), kCMYK, ""},
        {"solids at 95 % limited to 240 %", press.Scaled(0.95).UpToTotal(240), kCMYK, ""},
        {"solids at 92 %", press.Scaled(0.92), kCMYK, ""},
        {"solids at 90 %", CheckedChart::Press("solid90_f39.ti3"), kCMYK, ""},
        {"cyan and magenta at 85 %", press.Scaled(0.85, "CM"), kCMYK, ""},
        {"cyan and magenta printed up to 85 %",
         press.Where([](const HLVector& v) { return v.At(0) <= 85 && v.At(1) <= 85; }), kCMYK,
         "the data hold no patch at 3 of the 16 corners of the device cube (M+K, C+Y+K, M+Y+K)" + fits + "320" + from},
        {"solids at 85 %", press.Scaled(0.85), kCMYK,
         "a printer model fits the corner C+K of the device cube, which the chart does not print, from the patches "
         "beside it at L* -1.5, darker than any print; the chart prints its solids at 85/85/85/85 % at the most"},
        {"black at 80 %", press.Scaled(0.8, "K"), kCMYK,
         "a printer model fits the corner K of the device cube, which the chart does not print, from the patches "
         "beside it at L* -4.6, darker than any print; the chart prints its solids at 100/100/100/80 % at the most"},
        {"ink ramps only", CheckedChart::Press("t_ramps.txt"), kCMYK,
         "the data hold no patch at 11 of the 16 corners of the device cube (C+M, C+Y, M+Y, C+M+Y, C+K, M+K, "
         "C+M+K, Y+K, C+Y+K, M+Y+K, C+M+Y+K)" + fits + "100" + from},
        {"overprints of two inks only", press.Where([](const HLVector& v) { return InksOf(v) <= 2; }), kCMYK,
         "the data hold no patch at 5 of the 16 corners of the device cube (C+M+Y, C+M+K, C+Y+K, M+Y+K, C+M+Y+K)" +
             fits + "200" + from},
        {"cyan, magenta and yellow together at 150 % at most",
         press.UpToTotal(240).Where(
             [](const HLVector& v) { return !Prints(v, "CMY") || v.At(0) + v.At(1) + v.At(2) <= 150; }),
         kCMYK, "the data hold no patch at 1 of the 16 corners of the device cube (C+M+Y)" + fits + "240" + from},
        {"no paper", press.Where([](const HLVector& v) { return v.Sum() > 0; }), kCMYK,
         "the data hold no patch of the paper (0 % of every ink): a printer model fits other corners of the device "
         "cube the chart does not print, not the paper"},
        {"an RGB chart", rgb, kRGB, ""},
        {"an RGB chart without white", rgb.Where([](const HLVector& v) { return v.Min() < 254.9; }), kRGB,
         "the data hold no patch at 1 of the 8 corners of the device cube (R+G+B); a printer model blends all 8"},
    };
    ExpectChecked(cases);
}

// The refusal of repeats names the pair of repeats furthest apart, as LittleCMS measures them, not
// the first pair beyond the limit; a distance just above the limit shows the decimals that put it
// there.
TEST(StrandProfilerModel, TheRefusalOfRepeatsNamesThePairFurthestApart)
{
    // The chart twice, the second copy 15 L* darker: the distance runs from 10 near the paper
    // and the black to 15 at L* 50.
    const CheckedChart drift = CheckedChart::Press("drift15_f39.ti3");
    const int32_t n = drift.device.GetWidth() / 2;
    ASSERT_EQ(n, 1617);
    int32_t furthest = 0;
    for (int32_t j = 0; j < n; ++j) {
        ASSERT_EQ(drift.device.GetCol(j).MaxDistance(drift.device.GetCol(n + j)), 0) << j;
        if (LittleCMSDifference(drift.measured, j, n + j) > LittleCMSDifference(drift.measured, furthest, n + furthest))
            furthest = j;
    }
    StrandProfilerDataProbe profiler;
    const HLError error =
        Raised([&] { profiler.CheckPrinterMeasurements(drift.device, drift.measured, kCMYK); });
    const HLVector v = drift.device.GetCol(furthest);
    char values[64];
    std::snprintf(values, sizeof values, "%g %g %g %g", v.At(0), v.At(1), v.At(2), v.At(3));
    EXPECT_EQ(std::string(error.GetDetail()),
              "patches " + std::to_string(furthest + 1) + " and " + std::to_string(n + furthest + 1) +
                  " print the same device values (" + values + ") but measure " +
                  LittleCMSDistance(drift.measured, furthest, n + furthest) +
                  " dE00 apart; repeats of one patch lie within 10");
    EXPECT_EQ(LittleCMSDistance(drift.measured, furthest, n + furthest), "15.0");

    // One repeat of a mid-tone patch, lighter by as much as puts it 10.03 apart.
    const CheckedChart press = CheckedChart::Press();
    const int32_t patch = 300;
    const cmsCIELab original = press.Lab(patch);
    double low = 0, high = 30;
    for (int32_t step = 0; step < 60; ++step) {
        cmsCIELab lighter = original;
        lighter.L += (low + high) / 2;
        (cmsCIE2000DeltaE(&original, &lighter, 1, 1, 1) < 10.03 ? low : high) = (low + high) / 2;
    }
    cmsCIELab repeat = original;
    repeat.L += high;
    const CheckedChart once = press.WithRepeat(patch, repeat);
    const std::string detail =
        Raised([&] { profiler.CheckPrinterMeasurements(once.device, once.measured, kCMYK); }).GetDetail();
    EXPECT_NE(detail.find("patches 301 and 1618 print the same device values"), std::string::npos) << detail;
    EXPECT_NE(detail.find("but measure 10.03 dE00 apart; repeats of one patch lie within 10"), std::string::npos)
        << detail;
}
