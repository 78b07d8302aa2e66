#include <gtest/gtest.h>

#include <cmath>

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
