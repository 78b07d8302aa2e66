#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLColor/Spot/HLSpotColorTrafos.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/Spot/HLSpotTestSupport.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLGlobalData.h"
#include "HLTools/HLDebug.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kLabX;

// The printer fixture's sampled colorimetric tables, both ways.
struct SpotPrinter {
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    HLObjectPtr<HLTrafo> forward{profile->CreateDeviceToPCSTrafo(1, 9, nullptr), true};
    HLObjectPtr<HLTrafo> inverse{profile->CreatePCSToDeviceTrafo(1, 17, nullptr), true};
};

SpotPrinter& SpotFixture()
{
    static SpotPrinter* printer = new SpotPrinter();
    return *printer;
}

HLSpotColor SpotDevice(double c, double m, double y, double k, int32_t option = 0)
{
    HLSpotColor spot("Spot", SpotLab(50, 40, 20));
    spot.SetConversion(4);
    spot.SetDstValueVector(HLVector(4, kCMYK, c, m, y, k));
    spot.SetOption(option);
    return spot;
}

HLVector SpotLabX(double l, double a, double b, double tint)
{
    return HLVector(4, kLabX, l, a, b, tint);
}

double SpotDeltaE(const HLVector& a, const HLVector& b)
{
    HLColorDifference deltaE76(2);
    return deltaE76.Distance(HLColorConvert(kLab, a), HLColorConvert(kLab, b));
}

// Sets "SpotColorWorkflowOption" for its scope.
class SpotWorkflowOption
{
public:
    explicit SpotWorkflowOption(int32_t value) { HLSetGlobalInt("SpotColorWorkflowOption", value); }
    ~SpotWorkflowOption() { HLRemoveGlobal("SpotColorWorkflowOption"); }
};


std::vector<int32_t> SpotChannels(HLOptimizeOverprintInvColorTrafo* trafo)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < trafo->GetChannels().GetCount(); ++i)
        out.push_back(trafo->GetChannels().GetAt(i));
    return out;
}

}  // namespace

TEST(HLSpotColorTrafos, ClassesAnswerTheirNamesAndShapes)
{
    SpotPrinter& p = SpotFixture();
    HLObjectPtr<HLLabXToLabTrafo> lab(
        new HLLabXToLabTrafo(SpotDevice(0, 60, 60, 0), p.forward.GetPtr(), p.inverse.GetPtr(), nullptr, false), true);
    HLObjectPtr<HLLabXToDCSOverprintTrafo> device(
        new HLLabXToDCSOverprintTrafo(SpotDevice(0, 60, 60, 0), p.forward.GetPtr(), p.inverse.GetPtr(), nullptr, false),
        true);
    EXPECT_STREQ(lab->GetClassName(), "HLLabXToLabTrafo");
    EXPECT_STREQ(device->GetClassName(), "HLLabXToDCSOverprintTrafo");
    for (const char* name : {"HLLabXToDCSOverprintTrafo", "HLLabXToDCSBaseTrafo", "HLLabXToLabTrafo", "HLTrafo"})
        EXPECT_NE(device->DynamicCast(name), nullptr) << name;
    EXPECT_EQ(lab->DynamicCast("HLLabXToDCSBaseTrafo"), nullptr);
    EXPECT_EQ(lab->GetSrcDim(), 4);
    EXPECT_EQ(lab->GetSrcType(), kLabX);
    EXPECT_EQ(lab->GetDstDim(0), 3);
    EXPECT_EQ(lab->GetDstType(0), kLab);
    EXPECT_EQ(device->GetSrcDim(), 4);
    EXPECT_EQ(device->GetDstDim(0), 4);
    EXPECT_EQ(device->GetDstType(0), kCMYK);
    EXPECT_EQ(device->GetToneValues().GetWidth(), 101);

    ExpectSpotError(PtrInvalid, 110, [&] { HLLabXToLabTrafo(SpotDevice(0, 60, 60, 0), nullptr, nullptr, nullptr, false); });
    // A CIE spot value needs the inverse for its device ramp.
    ExpectSpotError(PtrInvalid, 231, [&] {
        HLLabXToDCSOverprintTrafo(HLSpotColor("Lab", SpotLab(50, 40, 20)), p.forward.GetPtr(), nullptr, nullptr, false);
    });
    ExpectSpotError(NotFound, 1702,
                    [&] { HLLabXToLabTrafo(HLSpotColor(), p.forward.GetPtr(), nullptr, nullptr, false); });

    HLCurveLinearization gamma;
    gamma.SetGamma(2.0);
    HLObjectPtr<HLLinearizeLabXTrafo> linear(new HLLinearizeLabXTrafo(gamma), true);
    EXPECT_STREQ(linear->GetClassName(), "HLLinearizeLabXTrafo");
    EXPECT_EQ(linear->GetChannelInfo(1), 1);
    EXPECT_EQ(linear->GetDstType(0), kLabX);
    ExpectColor(linear->DoTrafo(SpotLab(50, 1, 2)), kLab, {50, 1, 2});
    ExpectColor(linear->DoTrafo(SpotLabX(50, 1, 2, 50)), kLabX, {50, 1, 2, 100 * gamma.Apply(0.5)}, 1e-12);
}

TEST(HLSpotColorTrafos, LabRampOnPaperAndOverBackgrounds)
{
    SpotPrinter& p = SpotFixture();
    HLSpotColor spot("Lab", SpotLab(50, 60, 10));
    spot.SetOpacity(0.8);
    HLObjectPtr<HLLabXToLabTrafo> t(new HLLabXToLabTrafo(spot, p.forward.GetPtr(), nullptr, nullptr, false), true);
    const HLMatrix& tones = t->GetToneColors();
    ASSERT_EQ(tones.GetHeight(), 3);
    ASSERT_EQ(tones.GetWidth(), 101);
    EXPECT_EQ(tones.GetColorType(), kLab);
    const HLVector paper = HLColorConvert(kLab, p.forward->DoTrafo(HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0)));
    EXPECT_LT(tones.GetCol(0).Distance(paper), 0.01);
    // Tint 0 or below: the background as it is.
    ExpectColor(t->DoTrafo(SpotLabX(30, 5, 6, 0)), kLab, {30, 5, 6});
    ExpectColor(t->DoTrafo(SpotLabX(30, 5, 6, -3)), kLab, {30, 5, 6});
    // On paper: the ramp; near paper the same up to the model's step.
    for (double tint : {25.0, 60.0, 100.0}) {
        const HLVector onPaper = t->DoTrafo(SpotLabX(100, 0, 0.3, tint));
        EXPECT_LT(SpotDeltaE(onPaper, t->ToneColorAt(tint)), 1e-9) << tint;
        EXPECT_LT(SpotDeltaE(t->DoTrafo(SpotLabX(99, 0, 0.5, tint)), onPaper), 3.0) << tint;
    }
    EXPECT_LT(SpotDeltaE(t->ToneColorAt(100), tones.GetCol(100)), 0.5);
    // Over a dark background the ink changes the colour, the background shows through.
    const HLVector over = t->DoTrafo(SpotLabX(30, 0, 0, 100));
    EXPECT_GT(SpotDeltaE(over, SpotLab(30, 0, 0)), 1.0);
    EXPECT_GT(SpotDeltaE(over, t->ToneColorAt(100)), 5.0);
}

TEST(HLSpotColorTrafos, MeasuredRampGetsAPaperPoint)
{
    HLSpotColor spot("Ramp", SpotLab(40, 60, 10));
    spot.SetColorAtTone(40, SpotLab(75, 25, 4), false, -1);
    spot.SetColorAtTone(70, SpotLab(58, 42, 7), false, -1);
    HLObjectPtr<HLTrafo> ramp(HLMakeSpotToneRamp(spot, nullptr), true);
    ASSERT_TRUE(ramp.IsValid());
    ExpectColor(HLColorConvert(kLab, ramp->DoTrafo(HLVector(1, HLColorTypes::kGray, 0.0))), kLab, {100, 0, 0}, 0.05);
    ExpectColor(HLColorConvert(kLab, ramp->DoTrafo(HLVector(1, HLColorTypes::kGray, 40.0))), kLab, {75, 25, 4}, 0.05);
    ExpectColor(HLColorConvert(kLab, ramp->DoTrafo(HLVector(1, HLColorTypes::kGray, 100.0))), kLab, {40, 60, 10}, 0.05);
    // The Lab transform follows the measured ramp.
    SpotPrinter& p = SpotFixture();
    HLObjectPtr<HLLabXToLabTrafo> t(new HLLabXToLabTrafo(spot, p.forward.GetPtr(), nullptr, nullptr, false), true);
    ASSERT_NE(t->GetToneRamp(), nullptr);
    EXPECT_GT(t->GetToneColors().Get(0, 40), 70);
}

TEST(HLSpotColorTrafos, DeviceRampVariesTheSpotsInks)
{
    SpotPrinter& p = SpotFixture();
    struct Case {
        HLVector value;
        std::vector<int32_t> fixed;
    };
    const std::vector<Case> cases = {{HLVector(4, kCMYK, 0.0, 60.0, 60.0, 0.0), {0, 3}},
                                     {HLVector(4, kCMYK, 0.0, 60.0, 60.0, 20.0), {0}}};
    for (const Case& c : cases) {
        HLSpotColor spot = SpotDevice(c.value.At(0), c.value.At(1), c.value.At(2), c.value.At(3));
        HLObjectPtr<HLLabXToDCSOverprintTrafo> t(
            new HLLabXToDCSOverprintTrafo(spot, p.forward.GetPtr(), p.inverse.GetPtr(), nullptr, false), true);
        const HLMatrix& values = t->GetToneValues();
        ASSERT_EQ(values.GetWidth(), 101);
        EXPECT_EQ(values.GetCol(0), HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0));
        EXPECT_EQ(values.GetCol(100), c.value);
        for (int32_t i = 0; i < 101; ++i)
            for (int32_t channel : c.fixed)
                EXPECT_EQ(values.Get(channel, i), 0.0) << "tint " << i << " channel " << channel;
        // On paper the device ramp reproduces the tone ramp; near full tone it is the value itself.
        // On paper the device ramp comes near the tone ramp, nearer than the straight line to the
        // value that it starts from.
        for (int32_t tint : {20, 50, 80}) {
            const HLVector wanted = t->GetToneColors().GetCol(tint);
            HLVector line = tint / 100.0 * c.value;
            line.SetColorType(kCMYK);
            const double found = SpotDeltaE(p.forward->DoTrafo(values.GetCol(tint)), wanted);
            EXPECT_LT(found, 3.0) << tint;
            EXPECT_LT(found, SpotDeltaE(p.forward->DoTrafo(line), wanted)) << tint;
        }
        EXPECT_EQ(t->DoTrafo(SpotLabX(100, 0, 0, 99.95)), c.value);
        EXPECT_EQ(t->DoTrafo(SpotLabX(30, 0, 0, 0)), HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0));
        const HLVector half = t->DoTrafo(SpotLabX(100, 0, 0, 50));
        EXPECT_LT(half.Distance(values.GetCol(50)), 0.5);
    }
}

TEST(HLSpotColorTrafos, OverprintOverABackgroundMatchesThePredictedColour)
{
    SpotPrinter& p = SpotFixture();
    HLSpotColor spot = SpotDevice(0, 80, 100, 0);
    HLObjectPtr<HLLabXToDCSOverprintTrafo> t(
        new HLLabXToDCSOverprintTrafo(spot, p.forward.GetPtr(), p.inverse.GetPtr(), nullptr, false), true);
    ASSERT_NE(t->GetOverprintTrafo(), nullptr);
    // The spot's inks are searched so that, printed over the background's device value, they
    // come nearer the predicted overprint than the spot's ramp value does (where the ramp value is
    // not the best already: the full tone over the light background keeps it).
    for (const HLVector& background : {SpotLabX(70, -20, -25, 100), SpotLabX(90, 0, 8, 100), SpotLabX(90, 0, 8, 40)}) {
        const HLVector spotInks = t->DoTrafo(background);
        const HLVector under = p.inverse->DoTrafo(HLColorConvert(kLab, background));
        const HLVector target = t->HLLabXToLabTrafo::DoTrafo(background);
        const double found = SpotDeltaE(p.forward->DoTrafo(HLCombinePercentChanges(spotInks, under)), target);
        const HLVector start = t->GetToneValues().GetCol(static_cast<int32_t>(background.At(3)));
        const double unsearched = SpotDeltaE(p.forward->DoTrafo(HLCombinePercentChanges(start, under)), target);
        EXPECT_LE(found, unsearched);
        if (background.At(0) < 80 || background.At(3) < 100) {
            EXPECT_LT(found, unsearched - 0.2);
        }
        EXPECT_EQ(spotInks.At(0), 0.0);
    }
    const HLVector background = SpotLabX(70, -20, -25, 100);

    // Without the overprint inverse the spot adds nothing over a printed background.
    SpotWorkflowOption off(0);
    HLObjectPtr<HLLabXToDCSOverprintTrafo> plain(
        new HLLabXToDCSOverprintTrafo(spot, p.forward.GetPtr(), p.inverse.GetPtr(), nullptr, false), true);
    EXPECT_EQ(plain->GetOverprintTrafo(), nullptr);
    EXPECT_EQ(plain->DoTrafo(background), HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(plain->DoTrafo(SpotLabX(100, 0, 0, 100)), spot.GetDstValueVector());
}

TEST(HLSpotColorTrafos, WorkflowOptionIsStoredWhenMissing)
{
    SpotPrinter& p = SpotFixture();
    HLRemoveGlobal("SpotColorWorkflowOption");
    HLObjectPtr<HLLabXToDCSOverprintTrafo> t(
        new HLLabXToDCSOverprintTrafo(SpotDevice(0, 80, 100, 0), p.forward.GetPtr(), p.inverse.GetPtr(), nullptr, false),
        true);
    EXPECT_NE(t->GetOverprintTrafo(), nullptr);
    EXPECT_STREQ(HLGetGlobalString("SpotColorWorkflowOption", "missing", false).GetCString(), "1");
    HLRemoveGlobal("SpotColorWorkflowOption");
}

TEST(HLSpotColorTrafos, OverprintInksFollowTheFullTone)
{
    SpotPrinter& p = SpotFixture();
    struct Case {
        HLVector value;
        int32_t option;
        std::vector<int32_t> channels;
    };
    const std::vector<Case> cases = {
        {HLVector(4, kCMYK, 0.0, 80.0, 100.0, 0.0), 0, {2, 1, 3}},
        {HLVector(4, kCMYK, 0.0, 80.0, 100.0, 0.0), 2, {2, 1}},
        {HLVector(4, kCMYK, 100.0, 0.0, 0.0, 0.0), 1, {0, 3, 1}},
        {HLVector(4, kCMYK, 100.0, 0.0, 0.0, 50.0), 5, {0, 3, 1}},
        {HLVector(4, kCMYK, 30.0, 40.0, 50.0, 60.0), 0, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        HLSpotColor spot = SpotDevice(c.value.At(0), c.value.At(1), c.value.At(2), c.value.At(3), c.option);
        HLObjectPtr<HLLabXToDCSOverprintTrafo> t(
            new HLLabXToDCSOverprintTrafo(spot, p.forward.GetPtr(), p.inverse.GetPtr(), nullptr, false), true);
        ASSERT_NE(t->GetOverprintTrafo(), nullptr);
        EXPECT_EQ(SpotChannels(t->GetOverprintTrafo()), c.channels) << c.option;
    }
    SpotDebugCapture capture;
    HLObjectPtr<HLLabXToDCSOverprintTrafo> faint(new HLLabXToDCSOverprintTrafo(
        SpotDevice(1, 0.5, 1, 0), p.forward.GetPtr(), p.inverse.GetPtr(), nullptr, false), true);
    EXPECT_EQ(faint->GetOverprintTrafo(), nullptr);
    EXPECT_NE(capture.Text().find("Unexpected spot color in CalcOverprintTrafo()"), std::string::npos);
}

TEST(HLSpotColorTrafos, OverprintInverseSeesTheCombinedColour)
{
    HLObjectPtr<HLOptimizeOverprintInvColorTrafo> overprint(new HLOptimizeOverprintInvColorTrafo(), true);
    EXPECT_STREQ(overprint->GetClassName(), "HLInvColorTrafoChannels");
    EXPECT_EQ(overprint->DynamicCast("HLOptimizeOverprintInvColorTrafo"), nullptr);
    EXPECT_NE(overprint->DynamicCast("HLInvColorTrafoChannels"), nullptr);
    ExpectSpotError(PtrInvalid, 0, [&] { overprint->Forward(HLVector(4, kCMYK, 1.0, 2.0, 3.0, 4.0)); });

    HLObjectPtr<HLSpotSpyTrafo> spy(new HLSpotSpyTrafo(), true);
    HLObjectPtr<HLInvColorTrafoChannels> plain(new HLInvColorTrafoChannels(), true);
    for (HLInvColorTrafoChannels* inverse : {static_cast<HLInvColorTrafoChannels*>(overprint.GetPtr()), plain.GetPtr()}) {
        inverse->SetRefTrafo(spy.GetPtr(), false);
        inverse->SetStartStep(10);
        inverse->AddChannel(1);
        inverse->AddChannel(2);
    }
    const HLVector start(4, kCMYK, 10.0, 20.0, 20.0, 0.0);
    const HLVector target = HLColorConvert(kLab, HLVector(4, kCMYK, 10.0, 55.0, 35.0, 0.0));
    HLVector results[2];
    int32_t k = 0;
    for (HLInvColorTrafoChannels* inverse : {static_cast<HLInvColorTrafoChannels*>(overprint.GetPtr()), plain.GetPtr()}) {
        inverse->SetRefVector(start);
        inverse->SetStartVector(start);
        results[k++] = inverse->DoTrafo(target);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_NEAR(results[0].At(1), 55, 0.5);
    EXPECT_EQ(results[0].At(0), 10.0);

    const HLVector under(4, kCMYK, 0.0, 50.0, 0.0, 10.0);
    overprint->SetOverprintColor(under);
    spy->asked.clear();
    const HLVector device(4, kCMYK, 20.0, 30.0, 40.0, 0.0);
    ExpectColor(overprint->Forward(device), kLab,
                {HLColorConvert(kLab, HLCombinePercentChanges(device, under)).At(0),
                 HLColorConvert(kLab, HLCombinePercentChanges(device, under)).At(1),
                 HLColorConvert(kLab, HLCombinePercentChanges(device, under)).At(2)});
    ASSERT_EQ(spy->asked.size(), 1u);
    EXPECT_EQ(spy->asked[0], HLCombinePercentChanges(device, under));
}

TEST(HLSpotColorTrafos, RGBSpotVariesItsUnsaturatedChannels)
{
    using HLColorTypes::kRGB;
    HLObjectPtr<HLTrafo> forward(new HLDefaultColorTrafo(kRGB, kLab), true);
    HLObjectPtr<HLTrafo> inverse(new HLDefaultColorTrafo(kLab, kRGB), true);
    HLSpotColor spot("Red", SpotLab(50, 70, 50));
    spot.SetConversion(4);
    spot.SetDstValue("255 40 0");
    HLObjectPtr<HLLabXToDCSOverprintTrafo> t(
        new HLLabXToDCSOverprintTrafo(spot, forward.GetPtr(), inverse.GetPtr(), nullptr, false), true);
    const HLMatrix& values = t->GetToneValues();
    EXPECT_EQ(values.GetColorType(), kRGB);
    EXPECT_EQ(values.GetCol(0), HLVector(3, kRGB, 255.0, 255.0, 255.0));
    // Red is at its paper value of 255 throughout; green and blue carry the ramp.
    for (int32_t i = 0; i < 101; ++i)
        EXPECT_NEAR(values.Get(0, i), 255.0, 1e-9) << i;
    EXPECT_LT(values.Get(1, 50), 250.0);
    // The inks of the overprint come from the full tone as CMY: magenta, yellow, then cyan.
    ASSERT_NE(t->GetOverprintTrafo(), nullptr);
    EXPECT_EQ(SpotChannels(t->GetOverprintTrafo()), (std::vector<int32_t>{2, 1, 0}));
}
