#include "HLColor/Spot/HLSpotColorWorkflowTrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Spot/HLSpotColorTrafos.h"
#include "HLColor/Spot/HLSpotTestSupport.h"
#include "HLColor/Spot/HLTrafoCacheMgr.h"
#include "HLIO/HLGlobalData.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Sets "SpotColorWorkflowOption" for its scope.
class WorkflowOption
{
public:
    explicit WorkflowOption(int32_t value) { HLSetGlobalInt("SpotColorWorkflowOption", value); }
    ~WorkflowOption() { HLRemoveGlobal("SpotColorWorkflowOption"); }
};

HLObjectPtr<HLICCProfile>& Printer()
{
    static HLObjectPtr<HLICCProfile>* printer = new HLObjectPtr<HLICCProfile>(HLMakePrinterFixture());
    return *printer;
}

// The printer fixture under another description: another key for the conversion cache.
HLObjectPtr<HLICCProfile>& OtherPrinter()
{
    static HLObjectPtr<HLICCProfile>* printer = [] {
        auto* p = new HLObjectPtr<HLICCProfile>(HLMakePrinterFixture());
        (*p)->SetDescription("second printer fixture");
        return p;
    }();
    return *printer;
}

// A profile whose device space is Lab (identity tables).
HLObjectPtr<HLICCProfile> LabProfile()
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("abst");
    header->colorSpace = kLab;
    header->pcs = kLab;
    profile->SetDescription("Lab space");
    for (uint32_t signature : {HLICCSig("A2B0"), HLICCSig("B2A0")}) {
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        chain->Append(new HLDefaultColorTrafo(kLab, kLab), true);
        HLFixtureAddTable(*profile, signature, 3, 3, 9, kLab, kLab, chain.Get());
    }
    return profile;
}

HLSpotColor DeviceSpot(double c, double m, double y, double k, int32_t option, double opacity)
{
    HLSpotColor spot("Spot", SpotLab(50, 40, 20));
    spot.SetConversion(4);
    spot.SetDstValueVector(HLVector(4, kCMYK, c, m, y, k));
    spot.SetOption(option);
    spot.SetOpacity(opacity);
    return spot;
}

HLArray<HLSpotColor> Spots(std::initializer_list<HLSpotColor> colors)
{
    HLArray<HLSpotColor> array;
    for (const HLSpotColor& c : colors)
        array.Add(c);
    return array;
}

HLVector Input(std::initializer_list<double> values)
{
    HLVector v(static_cast<int32_t>(values.size()), HLColorTypeForChannels(static_cast<int32_t>(values.size())));
    int32_t i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

void ExpectValues(const HLVector& v, std::initializer_list<double> values, double tolerance)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double x : values) {
        EXPECT_NEAR(v.At(i), x, tolerance) << "channel " << i;
        ++i;
    }
}

// Converts 8-bit pixels itself, adding 10 to every byte, and counts its pixel calls.
class CountingBytes : public HLTrafo
{
public:
    explicit CountingBytes(HLColorType type, bool bytes = true) : type_(type), bytes_(bytes) {}
    int32_t GetSrcDim() const override { return HLColorTypeChannels(type_); }
    int32_t GetDstDim(int32_t) const override { return HLColorTypeChannels(type_); }
    HLColorType GetSrcType() const override { return type_; }
    HLColorType GetDstType(HLColorType) const override { return type_; }
    HLVector DoTrafo(const HLVector& in) override { return in; }
    bool CanConvertPixels8() const override { return bytes_; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        ++calls;
        for (int32_t k = 0; k < count; ++k)
            for (int32_t c = 0; c < GetSrcDim(); ++c)
                out[c][k * outSteps[c]] = static_cast<uint8_t>(in[c][k * inSteps[c]] + 10);
    }
    int32_t calls = 0;

private:
    HLColorType type_;
    bool bytes_;
};

// Squares each ink's fraction: a process conversion whose tints are not visually even.
class SquareInks : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(4, kCMYK);
        for (int32_t i = 0; i < 4; ++i)
            out[i] = in.At(i) * in.At(i) / 100;
        return out;
    }
};

// Every spectrum to one Lab colour, counting its calls.
class SpectrumToOrange : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 36; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kRefl; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector&) override
    {
        ++calls;
        return SpotLab(65, 45, 70);
    }
    int32_t calls = 0;
};

double SpotDeltaE76(const HLVector& a, const HLVector& b)
{
    return std::sqrt(a.SquareDistance(b));
}

}  // namespace

TEST(HLSpotColorWorkflowTrafo, SetUpErrorsTypesAndReinit)
{
    HLObjectPtr<HLSpotColorWorkflowTrafo> t(new HLSpotColorWorkflowTrafo(false), true);
    EXPECT_EQ(t->DoTrafo(HLVector(4, kCMYK, 1.0, 2.0, 3.0, 4.0)).GetDim(), 0);
    EXPECT_STREQ(t->GetClassName(), "HLSpotColorWorkflowTrafo");
    EXPECT_NE(t->DynamicCast("HLTrafo"), nullptr);
    const HLArray<HLSpotColor> none;
    ExpectSpotError(ArgErr, 2204, [&] { t->Init(nullptr, Printer().Get(), none, nullptr, false, nullptr, false); });
    ExpectSpotError(ArgErr, 2204, [&] { t->Init(Printer().Get(), nullptr, none, nullptr, false, nullptr, false); });
    ExpectSpotError(ArgErr, 1804, [&] { t->AddSpotColor(nullptr, 4, DeviceSpot(0, 50, 100, 0, 0, 0), HLCurveLinearization()); });

    const WorkflowOption option(0);
    const HLArray<HLSpotColor> one = Spots({DeviceSpot(0, 50, 100, 0, 2, 0)});
    for (int round = 0; round < 2; ++round) {
        t->Init(Printer().Get(), Printer().Get(), one, nullptr, false, nullptr, false);
        EXPECT_EQ(t->GetSpotChannelCount(), 1);
        EXPECT_EQ(t->GetSrcType(), HLColorTypeForChannels(5));
        EXPECT_EQ(t->GetProcessType(), kCMYK);
    }
    // Three process channels and one spot: four channels by count.
    t->Init(nullptr, Printer().Get(), one, new HLDefaultColorTrafo(kCMY, kCMYK), true, nullptr, false);
    EXPECT_EQ(t->GetSrcType(), kCMYK);
    EXPECT_EQ(t->GetDstType(0), kCMYK);
    EXPECT_EQ(t->GetSpotChannel(0).channel, 3);
}

TEST(HLSpotColorWorkflowTrafo, ProcessConversionByProfilesAndType)
{
    const WorkflowOption option(0);
    const HLArray<HLSpotColor> none;
    HLObjectPtr<HLSpotColorWorkflowTrafo> t(new HLSpotColorWorkflowTrafo(false), true);
    // One profile on both sides: the process values pass unchanged.
    t->Init(Printer().Get(), Printer().Get(), Spots({DeviceSpot(0, 50, 100, 0, 2, 0)}), nullptr, false, nullptr, false);
    EXPECT_EQ(t->GetConversionTrafo(), nullptr);
    const HLVector same = t->DoTrafo(Input({20, 30, 40, 50, 0}));
    EXPECT_EQ(same.GetColorType(), kCMYK);
    ExpectValues(same, {20, 30, 40, 50}, 0);

    // Into Lab: the source's transform and a conversion to Lab.
    HLObjectPtr<HLICCProfile> lab = LabProfile();
    t->Init(Printer().Get(), lab.Get(), none, nullptr, false, nullptr, false);
    auto* list = static_cast<HLTrafoList*>(t->GetConversionTrafo()->DynamicCast("HLTrafoList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_NE(dynamic_cast<HLDefaultColorTrafo*>(list->Get(1)), nullptr);
    const HLVector white = t->DoTrafo(Input({0, 0, 0, 0}));
    EXPECT_EQ(white.GetColorType(), kLab);

    // Two ink profiles of different keys: a device link of method 1.
    t->SetRenderingIntent(1);
    t->Init(Printer().Get(), OtherPrinter().Get(), none, nullptr, false, nullptr, false);
    auto* link = dynamic_cast<HLDeviceLinkTrafo*>(t->GetConversionTrafo());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetMethod(), 1);
    EXPECT_EQ(link->GetIntent1(), 1);

    // A given transform replaces the profile conversion.
    HLObjectPtr<CountingBytes> given(new CountingBytes(kCMYK), true);
    t->Init(nullptr, Printer().Get(), none, given.Get(), false, nullptr, false);
    EXPECT_EQ(t->GetConversionTrafo(), given.Get());
}

TEST(HLSpotColorWorkflowTrafo, PrintingOrderAndTintChannels)
{
    const WorkflowOption option(0);
    HLSpotColor a = DeviceSpot(0, 50, 100, 0, 2, 0), b = DeviceSpot(50, 0, 0, 0, 2, 0),
                c = DeviceSpot(0, 0, 50, 0, 2, 0);
    a.SetPrintingOrder(2);
    b.SetPrintingOrder(-1);
    c.SetPrintingOrder(2);
    HLObjectPtr<HLSpotColorWorkflowTrafo> t(new HLSpotColorWorkflowTrafo(false), true);
    t->Init(Printer().Get(), Printer().Get(), Spots({a, b, c}), nullptr, false, nullptr, false);
    ASSERT_EQ(t->GetSpotChannelCount(), 3);
    EXPECT_EQ(t->GetSpotChannel(0).channel, 5);
    EXPECT_EQ(t->GetSpotChannel(1).channel, 4);
    EXPECT_EQ(t->GetSpotChannel(2).channel, 6);
    // Each tint comes from its own input channel; tint 0 skips the spot.
    ExpectValues(t->DoTrafo(Input({0, 0, 0, 0, 0, 100, 0})), {50, 0, 0, 0}, 0.5);
    ExpectValues(t->DoTrafo(Input({0, 0, 0, 0, 100, 0, 0})), {0, 50, 100, 0}, 0.5);
    ExpectValues(t->DoTrafo(Input({0, 0, 0, 0, 0, 0, 0})), {0, 0, 0, 0}, 0);
}

TEST(HLSpotColorWorkflowTrafo, SpotsPrintOverTheProcessColour)
{
    const WorkflowOption option(0);
    HLObjectPtr<HLSpotColorWorkflowTrafo> t(new HLSpotColorWorkflowTrafo(false), true);
    // Opacity 0: the black is held back, the spot printed on paper, then the black over it.
    t->Init(Printer().Get(), Printer().Get(), Spots({DeviceSpot(0, 50, 100, 0, 2, 0)}), nullptr, false, nullptr, false);
    EXPECT_TRUE(t->GetSpotChannel(0).separateOnPaper);
    ExpectValues(t->DoTrafo(Input({20, 0, 0, 40, 100})), {20, 50, 100, 40}, 0.5);
    // Opacity 0.5: blended halfway towards the spot's own value.
    t->Init(Printer().Get(), Printer().Get(), Spots({DeviceSpot(0, 50, 100, 0, 2, 0.5)}), nullptr, false, nullptr, false);
    EXPECT_DOUBLE_EQ(t->GetSpotChannel(0).opacity, 0.5);
    EXPECT_EQ(t->GetSpotChannel(0).opacity8, 128);
    ExpectValues(t->DoTrafo(Input({20, 0, 0, 40, 100})), {10, 50, 100, 20}, 0.5);
    // With bit 0 of the option set, option 2 alone no longer prints on paper.
    const WorkflowOption bit(1);
    t->Init(Printer().Get(), Printer().Get(), Spots({DeviceSpot(0, 50, 100, 0, 2, 0)}), nullptr, false, nullptr, false);
    EXPECT_FALSE(t->GetSpotChannel(0).separateOnPaper);
}

TEST(HLSpotColorWorkflowTrafo, SpotValuesAndTintLinearisation)
{
    const WorkflowOption option(0);
    // A Lab solid only: the optimiser gives the device value; one tone gets a tint curve.
    HLSpotColor labOnly("Orange", SpotLab(65, 45, 70));
    HLSpotColor ramp("Ramp", SpotLab(65, 45, 70));
    ramp.SetColorAtTone(50, SpotLab(80, 22, 35), false, -1);
    const HLArray<HLSpotColor> spots = Spots({labOnly, ramp});
    HLObjectPtr<HLSpotColorWorkflowTrafo> t(new HLSpotColorWorkflowTrafo(false), true);
    t->Init(nullptr, Printer().Get(), spots, new SquareInks(), true, nullptr, false);
    EXPECT_EQ(spots.GetAt(0).GetConversion(), labOnly.GetConversion());
    auto* list = static_cast<HLTrafoList*>(t->GetSpotChannel(0).trafo->DynamicCast("HLTrafoList"));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->Get(0)->DynamicCast("HLLinearizeLabXTrafo"), nullptr);
    auto* spot = static_cast<HLLabXToLabTrafo*>(list->Get(1)->DynamicCast("HLLabXToLabTrafo"));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->GetSpotColor().GetConversion(), 4);
    EXPECT_EQ(spot->GetSpotColor().GetDstValueVector().GetDim(), 4);
    EXPECT_EQ(t->GetSpotChannel(1).trafo->DynamicCast("HLTrafoList"), nullptr);
    // The optimised solid prints near its Lab colour.
    const HLVector solid = t->DoTrafo(Input({0, 0, 0, 0, 100, 0}));
    HLObjectPtr<HLTrafo> toLab(Printer()->CreateDeviceToPCSTrafo(1, -3, nullptr), true);
    EXPECT_LT(SpotDeltaE76(HLColorConvert(kLab, toLab->DoTrafo(solid)), SpotLab(65, 45, 70)), 3.0);

    // A spectral solid goes through the measurement transform before it becomes Lab.
    HLObjectPtr<SpectrumToOrange> measurement(new SpectrumToOrange(), true);
    t->Init(Printer().Get(), Printer().Get(), Spots({HLSpotColor("Spectral", SpotSpectrum(1.0))}), nullptr, false,
            measurement.Get(), false);
    EXPECT_EQ(t->GetMeasurementTrafo(), measurement.Get());
    EXPECT_GE(measurement->calls, 1);
    const HLVector spectral = t->DoTrafo(Input({0, 0, 0, 0, 100}));
    EXPECT_LT(SpotDeltaE76(HLColorConvert(kLab, toLab->DoTrafo(spectral)), SpotLab(65, 45, 70)), 3.0);
}

TEST(HLSpotColorWorkflowTrafo, SpotBytesCombine)
{
    struct Case
    {
        bool rgb;
        uint8_t b, f, k, g, s, expected;
    };
    const Case cases[] = {
        {true, 200, 128, 0, 0, 255, 100},  // multiplied into an RGB background
        {false, 51, 128, 0, 0, 255, 154},  // inks combine
        {false, 51, 0, 0, 0, 255, 51},     // no ink leaves the background
        {false, 51, 128, 0, 128, 255, 140},  // combined to 154, then blended towards the spot by opacity × tint
    };
    for (const Case& c : cases) {
        uint8_t b[4] = {c.b, c.b, c.b, c.b}, f[4] = {c.f, c.f, c.f, c.f};
        HLCombineSpotBytes(b, f, 3, c.rgb, c.k, c.g, c.s);
        EXPECT_EQ(b[0], c.expected) << int(c.b) << " " << int(c.f);
    }
    // A held-back black prints over the result.
    uint8_t b[4] = {0, 0, 0, 0}, f[4] = {0, 0, 0, 0};
    HLCombineSpotBytes(b, f, 4, false, 102, 0, 255);
    EXPECT_EQ(b[3], 102);
}

TEST(HLSpotColorWorkflowTrafo, TableModeConvertsRunsOnceAndAgreesWithItsPixels)
{
    const WorkflowOption option(0);
    HLObjectPtr<HLSpotColorWorkflowTrafo> t(new HLSpotColorWorkflowTrafo(true), true);
    HLObjectPtr<CountingBytes> conversion(new CountingBytes(kCMYK), true);
    t->Init(nullptr, Printer().Get(), Spots({DeviceSpot(0, 50, 100, 0, 2, 0), DeviceSpot(60, 0, 0, 0, 2, 0.5)}),
            conversion.Get(), false, nullptr, false);
    EXPECT_TRUE(t->CanConvertPixels8());
    // A conversion that is no table.
    EXPECT_EQ(t->GetChannelInfo(5), 0);
    constexpr int32_t kPixels = 1000;
    std::vector<uint8_t> planes(6 * kPixels), out(4 * kPixels);
    for (int32_t k = 0; k < kPixels; ++k) {
        const uint8_t pixel[6] = {40, 20, 0, 60, 200, 100};
        for (int32_t c = 0; c < 6; ++c)
            planes[c * kPixels + k] = pixel[c];
    }
    const uint8_t* in[6];
    uint8_t* o[4];
    int32_t inSteps[6], outSteps[4];
    for (int32_t c = 0; c < 6; ++c) {
        in[c] = planes.data() + c * kPixels;
        inSteps[c] = 1;
    }
    for (int32_t c = 0; c < 4; ++c) {
        o[c] = out.data() + c * kPixels;
        outSteps[c] = 1;
    }
    t->ConvertPixels8(kPixels, in, o, inSteps, outSteps, nullptr);
    EXPECT_EQ(conversion->calls, 1);
    const int32_t requests = HLAllocationsDuring([&] { t->ConvertPixels8(kPixels, in, o, inSteps, outSteps, nullptr); });
    EXPECT_EQ(requests, 0);
    // DoTrafo is the pixel conversion of the quantised colour.
    HLVector colour(6, t->GetSrcType());
    HLVector device = HLMinColorOfTypeEncoded(t->GetSrcType(), 1), top = HLMaxColorOfTypeEncoded(t->GetSrcType(), 1);
    uint8_t first[6] = {40, 20, 0, 60, 200, 100};
    colour.FromBytes(first, device, top);
    const HLVector through = t->DoTrafo(colour);
    uint8_t bytes[4];
    through.ToBytes(bytes, HLMinColorOfTypeEncoded(kCMYK, 1), HLMaxColorOfTypeEncoded(kCMYK, 1));
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(bytes[c], out[c * kPixels + kPixels - 1]) << c;
    // With every stage sampled the entry is 1; with the mode off 0.
    for (bool mode : {true, false}) {
        HLObjectPtr<HLSpotColorWorkflowTrafo> sampled(new HLSpotColorWorkflowTrafo(mode), true);
        sampled->Init(Printer().Get(), Printer().Get(), Spots({DeviceSpot(0, 50, 100, 0, 2, 0)}), nullptr, false,
                      nullptr, false);
        EXPECT_EQ(sampled->GetChannelInfo(5), mode ? 1 : 0);
    }
}

TEST(HLSpotColorWorkflowTrafo, TableModeFailures)
{
    const WorkflowOption option(0);
    uint8_t planes[64] = {};
    const uint8_t* in[64];
    uint8_t* o[64];
    int32_t steps[64];
    for (int32_t c = 0; c < 64; ++c) {
        in[c] = planes + c;
        o[c] = planes + c;
        steps[c] = 0;
    }
    HLObjectPtr<HLSpotColorWorkflowTrafo> t(new HLSpotColorWorkflowTrafo(true), true);
    // Too many inputs to be sampled, and no 8-bit conversion of its own.
    t->SetConversionTrafo(new CountingBytes(HLColorTypeForChannels(17), false), true);
    t->SetProcessType(HLColorTypeForChannels(17));
    t->SetSrcType(HLColorTypeForChannels(17));
    t->SetDstType(HLColorTypeForChannels(17));
    ExpectSpotError(UnexpectedErr, 2087, [&] { t->ConvertPixels8(1, in, o, steps, steps, nullptr); });

    // A spot without a forward transform.
    t->Init(nullptr, Printer().Get(), Spots({DeviceSpot(0, 50, 100, 0, 2, 0)}), new CountingBytes(kCMYK), true, nullptr,
            false);
    t->SetForwardTrafo(nullptr, false);
    planes[4] = 255;
    ExpectSpotError(UnexpectedErr, 2104, [&] { t->ConvertPixels8(1, in, o, steps, steps, nullptr); });

    t->SetSrcType(HLColorTypeForChannels(65));
    ExpectSpotError(BufferTooSmall, 0, [&] { t->ConvertPixels8(1, in, o, steps, steps, nullptr); });
}
