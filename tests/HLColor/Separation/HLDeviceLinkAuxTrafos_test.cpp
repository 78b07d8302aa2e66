/*
 * Checks the small transforms that surround a CMYK device link, and the link maths built on
 * measured data, against numbers worked out by hand or printed through LittleCMS. The clip,
 * post-processing and full-black transforms carry state: they take the source colour as a
 * reference first and then change a colour that follows, so the order of calls decides the result.
 * In the data tests the engine computes inks from its own model, AuxDestination prints those inks
 * through the written profile, and the CIEDE2000 differences to the wanted colours are judged.
 * Matrices hold one patch per column and one channel per row throughout.
 */
#include "HLColor/Separation/HLDeviceLinkAuxTrafos.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <vector>

#include "HLTestSupport.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLMatrix.h"

using namespace HLColorTypes;

namespace {

// The source name that the error checks expect beside the code and the number.
constexpr const char* kAuxSource = "DeviceLinkTrafo";

HLVector AuxCMYK(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

void AuxExpect(const HLVector& v, std::vector<double> expected, const char* what)
{
    // ASSERT leaves only this helper, not the calling test, but it stops the loop from reading
    // channels that a shorter vector does not have.
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(v.At(static_cast<int32_t>(i)), expected[i], 1e-9) << what << " channel " << i;
}

// CMYK to a Lab grey whose lightness falls with every ink and stops at 0, so that the darkest
// corners of the CMY cube melt together at high black.
class AuxDarkeningTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Without the clamp, full ink would give 100 - 10 - 20 - 30 - 60 = -20 and neighbouring
        // dark corners would stay apart; clamped, they share L* 0, which the shadow contrast test
        // needs.
        const double l = 100 - 0.1 * in.At(0) - 0.2 * in.At(1) - 0.3 * in.At(2) - 0.6 * in.At(3);
        return HLVector(3, kLab, std::max(l, 0.0), 0, 0);
    }
};

}  // namespace

// The black limit comes from the reference colour, the ink limits and the optional black curve.
// The reference is set again after each change of the ink limits, so the expected values hold for
// a limit worked out after that change.
TEST(HLDLClipColorTrafo, BlackLimitFollowsTheSourceAndTheInkLimits)
{
    HLObjectPtr<HLDLClipColorTrafo> clip(new HLDLClipColorTrafo(), true);
    clip->SetRefVector(AuxCMYK(0, 0, 0, 40));
    EXPECT_DOUBLE_EQ(clip->GetBlackLimit(), 40);
    // Without ink limits the candidate passes.
    AuxExpect(clip->DoTrafo(AuxCMYK(10, 10, 10, 90)), {10, 10, 10, 90}, "no ink limits");

    // Limits without a black limit cap the black at the source's share.
    clip->SetInkLimit(new HLInkLimitTrafo(400, HLVector(3, kCMY, 100, 100, 100)), true);
    clip->SetRefVector(AuxCMYK(0, 0, 0, 40));
    AuxExpect(clip->DoTrafo(AuxCMYK(10, 10, 10, 90)), {10, 10, 10, 40}, "capped");

    // A destination black limit of 95 lifts the cap to it.
    clip->SetInkLimit(new HLInkLimitTrafo(400, AuxCMYK(95, 95, 95, 95)), true);
    // The same source black of 40 gave a cap of 40 before; now the destination's 95 is larger and
    // wins.
    clip->SetRefVector(AuxCMYK(0, 0, 0, 40));
    EXPECT_DOUBLE_EQ(clip->GetBlackLimit(), 95);

    // The black curve maps the share: half the black.
    HLObjectPtr<HLCurveLinearization> half(new HLCurveLinearization(), true);
    // Two nodes, 0 and 0.5, make a straight line that halves its input.
    half->SetValues(HLVector(2, 0, 0.0, 0.5));
    HLObjectPtr<HLDLClipColorTrafo> curved(new HLDLClipColorTrafo(), true);
    // The flag is false because half still holds the curve; objects made in the call itself are
    // passed with true.
    curved->SetBlackCurve(half.Get(), false);
    curved->SetRefVector(AuxCMYK(20, 20, 20, 40));
    // With some CMY under the black, the share is a mix of 100 and the source's 40: 25 + 30 = 55,
    // which the curve halves to 27.5.
    EXPECT_NEAR(curved->GetBlackLimit(), 0.5 * (0.25 * 100 + 0.75 * 40), 1e-9);
    // Fewer than four channels leave the limit at 100.
    curved->SetRefVector(HLVector(3, kCMY, 50, 50, 50));
    EXPECT_DOUBLE_EQ(curved->GetBlackLimit(), 100);
}

// The two transforms work as a pair around a link: the first lowers the black that the link sees,
// the second puts the withheld part back into the link's result.
TEST(HLPreProcessColorTrafo, BlackBypassesTheLinkAboveItsLevel)
{
    struct Case {
        int32_t flags;
        HLVector source;
        // Stands for what a link would return, so the pair is tested without building one.
        HLVector linkResult;
        double preBlack;
        std::vector<double> post;
    };
    const int32_t overprint = HLExceptionFlags::kBlackOverprint;
    // Above the level of 90 the withheld part counts as a fraction of the remaining range, and
    // fills the same fraction of the gap between the link's black and 100. For black 95 the
    // fraction is 5 / 10 = 0.5, so a link result of 90 becomes 95 and one of 50 becomes 75. At or
    // below the level the link's black stands, as with 60 and 55.
    const Case cases[] = {
        // The link sees black 90 and the rest comes back: K returns to 100.
        {0, AuxCMYK(20, 20, 20, 100), AuxCMYK(20, 20, 20, 90), 90, {20, 20, 20, 100}},
        {0, AuxCMYK(20, 20, 20, 95), AuxCMYK(20, 20, 20, 90), 90, {20, 20, 20, 95}},
        {0, AuxCMYK(20, 20, 20, 95), AuxCMYK(20, 20, 20, 50), 90, {20, 20, 20, 75}},
        {0, AuxCMYK(20, 20, 20, 60), AuxCMYK(25, 20, 20, 55), 60, {25, 20, 20, 55}},
        // Solid black over no CMY stays black alone.
        {overprint, AuxCMYK(0, 50, 0, 99.7), AuxCMYK(10, 40, 10, 80), 0, {0, 40, 0, 100}},
        {overprint, AuxCMYK(100, 100, 100, 100), AuxCMYK(90, 90, 90, 70), 80, {90, 90, 90, 100}},
    };
    for (const Case& c : cases) {
        // A fresh pair for each case keeps a reference from one case out of the next. The post
        // transform is made first because the pre transform is given a pointer to it.
        HLObjectPtr<HLPostProcessColorTrafo> post(new HLPostProcessColorTrafo(c.flags, 90, nullptr), true);
        HLObjectPtr<HLPreProcessColorTrafo> pre(new HLPreProcessColorTrafo(c.flags, 90, post.Get()), true);
        // This call must come before post->DoTrafo: the loop sets no reference on post itself, so
        // the source colour reaches it through pre.
        const HLVector seen = pre->DoTrafo(c.source);
        EXPECT_NEAR(seen.At(3), c.preBlack, 1e-9) << c.source.At(3);
        AuxExpect(post->DoTrafo(c.linkResult), c.post, "post");
    }
    // "Preserve100Black" restores solid black as "BlackOverprint" does.
    HLObjectPtr<HLPostProcessColorTrafo> post(
        new HLPostProcessColorTrafo(HLExceptionFlags::kPreserve100Black, 100, nullptr), true);
    // Here no pre transform runs, so the reference is set by hand. Cyan and magenta are 0 in the
    // source and return to 0, yellow keeps the link's 30, and black goes from 85 to 100.
    post->SetRefVector(AuxCMYK(0, 0, 30, 100));
    AuxExpect(post->DoTrafo(AuxCMYK(5, 5, 30, 85)), {0, 0, 30, 100}, "preserve 100 black");
}

// The decision rests on the reference, not on the colour being converted. Inks of 99.95 still
// count as full while a black of 99 does not, and a four-channel colour of another type is left
// alone even with all channels at 100.
TEST(HLFullBlackColorTrafo, OnlyFullInkBecomesFullInk)
{
    struct Case {
        HLVector source;
        bool full;
    };
    const Case cases[] = {{AuxCMYK(100, 100, 100, 99.95), true},
                          {AuxCMYK(100, 100, 100, 99), false},
                          {AuxCMYK(99.95, 100, 99.95, 100), true},
                          {HLVector(4, HLNColorTypeForChannels(4), 100, 100, 100, 100), false}};
    for (const Case& c : cases) {
        HLObjectPtr<HLFullBlackColorTrafo> full(new HLFullBlackColorTrafo(), true);
        full->SetRefVector(c.source);
        const HLVector out = full->DoTrafo(AuxCMYK(90, 80, 70, 95));
        if (c.full)
            AuxExpect(out, {100, 100, 100, 100}, "full");
        else
            AuxExpect(out, {90, 80, 70, 95}, "untouched");
    }
}

// These transforms run once per colour, so a heap request in one of them would be repeated for a
// whole image or table.
TEST(HLDeviceLinkAuxTrafos, PerColourTransformsMakeNoHeapRequest)
{
    HLObjectPtr<HLDLClipColorTrafo> clip(new HLDLClipColorTrafo(), true);
    clip->SetInkLimit(new HLInkLimitTrafo(300, AuxCMYK(100, 100, 100, 95)), true);
    HLObjectPtr<HLPostProcessColorTrafo> post(new HLPostProcessColorTrafo(0, 90, nullptr), true);
    HLObjectPtr<HLPreProcessColorTrafo> pre(new HLPreProcessColorTrafo(0, 90, post.Get()), true);
    HLObjectPtr<HLFullBlackColorTrafo> full(new HLFullBlackColorTrafo(), true);
    // Black 96 lies above the bypass level of 90, so the measured loop takes the path that
    // withholds and restores black.
    const HLVector source = AuxCMYK(70, 60, 50, 96);
    auto once = [&] {
        clip->SetRefVector(source);
        full->SetRefVector(source);
        const HLVector limited = clip->DoTrafo(AuxCMYK(90, 90, 90, 90));
        // The inner call finishes before post->DoTrafo starts, so post already has its reference.
        const HLVector mapped = post->DoTrafo(pre->DoTrafo(source));
        return full->DoTrafo(mapped).At(3) + limited.At(3);
    };
    // One uncounted pass comes first, so that storage set up on first use does not count against
    // the loop.
    double sum = once();
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 200; ++i)
        sum += once();
    // Counting stops before the checks, because the test macros may allocate memory themselves.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(sum, 0);
}

// The first distance is sqrt(3 * 3 + 4 * 4) = 5 and the second is 10 in lightness alone; the
// combined error of 7 lies between them. Three equal colours must give exactly 0.
TEST(HLInvColorTrafoDCSIntegrity, ErrorWeighsTheRoundTripAndTheDistance)
{
    const HLVector target(3, kLab, 50, 0, 0);
    // d(t, y) = 5 by "DeltaE-76" (3-4-5), d(t, x) = 10.
    EXPECT_NEAR(HLInvColorTrafoDCSIntegrity::IntegrityError(target, HLVector(3, kLab, 53, 4, 0),
                                                            HLVector(3, kLab, 60, 0, 0)),
                7, 1e-9);
    EXPECT_EQ(HLInvColorTrafoDCSIntegrity::IntegrityError(target, target, target), 0);

    HLObjectPtr<HLOptimizeDCSIntegrityTrafo> integrity(new HLOptimizeDCSIntegrityTrafo(), true);
    // DoTrafo needs a profile set beforehand and fails without one, while the destination type can
    // be asked for at once.
    ExpectError([&] { integrity->DoTrafo(AuxCMYK(10, 10, 10, 10)); }, PtrInvalid, 3021, kAuxSource);
    EXPECT_EQ(integrity->GetDstType(kCMYK), kCMYK);
}

// Many CMYK mixtures print the same colour, so the test compares colours and not ink values.
TEST(HLOptimizeDCSIntegrityTrafo, DeviceValuesSurviveTheRoundTrip)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLOptimizeDCSIntegrityTrafo> integrity(new HLOptimizeDCSIntegrityTrafo(), true);
    integrity->SetProfile(*printer);
    EXPECT_EQ(integrity->GetSrcType(), HLObjectPtr<HLTrafo>(printer->CreateDeviceToPCSTrafo(1, -3, nullptr), true)->GetSrcType());
    ASSERT_NE(integrity->GetInversion(), nullptr);
    EXPECT_DOUBLE_EQ(integrity->GetInversion()->GetClipMargin(), 0.05);
    EXPECT_DOUBLE_EQ(integrity->GetInversion()->GetTuningB(), 8);
    EXPECT_DOUBLE_EQ(integrity->GetInversion()->GetTuningC(), 0.5);
    // The device value comes back as one whose colour through the profile matches the original's.
    HLObjectPtr<HLTrafo> toPCS(printer->CreateDeviceToPCSTrafo(1, -3, nullptr), true);
    const HLVector device = AuxCMYK(30, 50, 20, 10);
    const HLVector out = integrity->DoTrafo(device);
    ASSERT_EQ(out.GetDim(), 4);
    // Both device values go through the same profile transform and are then compared in Lab, so
    // that the distance is a colour difference whatever PCS the profile uses.
    const HLVector before = HLColorConvert(kLab, toPCS->DoTrafo(device));
    const HLVector after = HLColorConvert(kLab, toPCS->DoTrafo(out));
    EXPECT_LT(before.Distance(after), 1.5);
}

TEST(HLMakeTVIException, ExceptionOfBothLinearisations)
{
    HLObjectPtr<HLTrafo> first(new AuxDarkeningTrafo(), true);
    HLObjectPtr<HLTrafo> second(new HLDefaultColorTrafo(kCMYK, kLab), true);
    // The function returns a plain pointer that the caller has to take over, hence the true. Null
    // is a possible result and is tested further down.
    HLObjectPtr<HLColorException> e(HLMakeTVIExceptionFromTrafos(first.Get(), second.Get()), true);
    ASSERT_TRUE(e.IsValid());
    EXPECT_EQ(e->GetFlags(), 36);
    EXPECT_DOUBLE_EQ(e->GetTolerance(), 0.4);
    EXPECT_EQ(e->GetSrcType(), kCMYK);
    EXPECT_EQ(e->GetDstType(kCMYK), kCMYK);
    ASSERT_NE(e->GetSourceLinearization(), nullptr);
    ASSERT_NE(e->GetDestinationLinearization(), nullptr);
    EXPECT_EQ(e->GetGreyCurve(), nullptr);
    // One curve per CMYK channel.
    EXPECT_EQ(e->GetSourceLinearization()->GetChannelCount(), 4);
    // The two devices print differently, so their curves differ.
    EXPECT_NE(e->GetSourceLinearization()->GetCurve(0).Apply(0.5),
              e->GetDestinationLinearization()->GetCurve(0).Apply(0.5));

    // An absent transform gives null rather than an error, unlike the HLInvertSettings calls
    // below.
    EXPECT_EQ(HLMakeTVIExceptionFromTrafos(nullptr, second.Get()), nullptr);
    EXPECT_EQ(HLMakePreserveTVIException(first.Get(), nullptr, second.Get()), nullptr);
    HLObjectPtr<HLTrafo> identity(new HLDefaultColorTrafo(kCMYK, kCMYK), true);
    // The identity takes the place of a CMYK to CMYK link, so the three arguments are link, source
    // model and destination model.
    HLObjectPtr<HLColorException> preserve(HLMakePreserveTVIException(identity.Get(), first.Get(), second.Get()),
                                           true);
    ASSERT_TRUE(preserve.IsValid());
    EXPECT_EQ(preserve->GetFlags(), 36);
}

TEST(HLInvertSettings, LinksFromDataCheckTheirArguments)
{
    // The second argument is the ink total; 0 sets no limit.
    HLInvertSettings settings(21, 0);
    HLObjectPtr<HLTrafo> model(new AuxDarkeningTrafo(), true);
    const HLMatrix none;
    ExpectError([&] { settings.MakeLinkFromData(nullptr, none, none, none, none, nullptr); }, ArgErr, 935, kAuxSource);
    ExpectError([&] { settings.CorrectLinkWithData(nullptr, model.Get(), none, none, none, nullptr); }, ArgErr, 880,
                kAuxSource);
    ExpectError([&] { settings.CorrectLinkWithData(model.Get(), nullptr, none, none, none, nullptr); }, ArgErr, 880,
                kAuxSource);
    // No wanted colours, or data of different widths.
    ExpectError([&] { settings.MakeLinkFromData(model.Get(), none, none, none, none, nullptr); }, ArgErr, 961,
                kAuxSource);
    // Three rows by two or three columns: the row count fits Lab in both, so the widths alone
    // cause the errors below.
    const HLMatrix two(3, 2, kLab), three(3, 3, kLab), device(4, 2, kCMYK);
    ExpectError([&] { settings.InvertData(nullptr, none, none, two, nullptr); }, ArgErr, 960, kAuxSource);
    // Device values without their measurements are refused, just as the next call refuses two
    // device columns against three measured ones.
    ExpectError([&] { settings.InvertData(model.Get(), device, none, two, nullptr); }, ArgErr, 961, kAuxSource);
    ExpectError([&] { settings.InvertData(model.Get(), device, three, two, nullptr); }, ArgErr, 961, kAuxSource);
    // Untyped device values need data that name their type.
    HLObjectPtr<HLTrafo> untyped(new HLDefaultColorTrafo(0, kLab), true);
    ExpectError([&] { settings.InvertData(untyped.Get(), none, none, two, nullptr); }, DimMismatch, 962, kAuxSource);
    // The source chart has two patches but three colours are wanted, so the columns cannot be
    // paired.
    ExpectError([&] { settings.MakeLinkFromData(model.Get(), device, none, none, three, nullptr); }, ArgErr, 937,
                kAuxSource);
}

namespace {

// The printer fixture (exact CMYK/Lab conversions sampled) as the destination: its
// relative colorimetric transform for the engine, LittleCMS's reading of the written profile as
// the press that prints.
class AuxDestination
{
public:
    // Members are initialised in the order of their declaration, and each step here uses an
    // earlier one: the profile is written to bytes, the bytes are opened by LittleCMS and the
    // print transform is made from that. Reordering the fields would break this chain.
    AuxDestination()
        : profile_(HLMakePrinterFixture(Options())), bytes_(HLWriteProfileBytes(*profile_)), lcms_(bytes_),
          print_(lcms_, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true),
          model_(profile_->CreateDeviceToPCSTrafo(1, -3, nullptr), true), typed_(new HLTrafoList(), true)
    {
        typed_->Append(new HLDefaultColorTrafo(kCMYK, kCMYK), true);
        // model_ keeps its own hold on the transform, so it is appended with false.
        typed_->Append(model_.Get(), false);
    }
    // The profile's transform takes untyped device values; the typed one names them 'CMYK'.
    HLTrafo* Model() const { return model_.Get(); }
    HLTrafo* Typed() const { return typed_.Get(); }
    // Every column printed, as 'Lab '.
    HLMatrix Print(const HLMatrix& device) const
    {
        // Column n of the result is the colour of column n of the inks; the tests rely on this
        // pairing. The input needs four rows in the order C, M, Y, K.
        HLMatrix lab(3, device.GetWidth(), kLab);
        for (int32_t col = 0; col < device.GetWidth(); ++col) {
            HLVector d(4, kCMYK);
            for (int32_t row = 0; row < 4; ++row)
                d[row] = device.Get(row, col);
            const HLVector c = print_.Apply(d, kLab);
            for (int32_t row = 0; row < 3; ++row)
                lab.GetRef(row, col) = c.At(row);
        }
        return lab;
    }

private:
    // A fine device grid, which LittleCMS and the engine read alike.
    static HLPrinterFixtureOptions Options()
    {
        // Static, because the constructor calls it while no member exists yet.
        HLPrinterFixtureOptions options;
        options.a2bGrid = 17;
        return options;
    }

    HLObjectPtr<HLICCProfile> profile_;
    HLBytes bytes_;
    HLLcmsProfile lcms_;
    HLLcmsTransform print_;
    HLObjectPtr<HLTrafo> model_;
    HLObjectPtr<HLTrafoList> typed_;
};

// The CIEDE2000 difference of every column pair, by LittleCMS.
std::vector<double> AuxDeltaE00(const HLMatrix& a, const HLMatrix& b)
{
    // Reads the first three rows as L*, a* and b*, so both matrices must be in Lab, and b needs at
    // least as many columns as a.
    std::vector<double> d;
    for (int32_t col = 0; col < a.GetWidth(); ++col) {
        const cmsCIELab x = {a.Get(0, col), a.Get(1, col), a.Get(2, col)};
        const cmsCIELab y = {b.Get(0, col), b.Get(1, col), b.Get(2, col)};
        d.push_back(cmsCIE2000DeltaE(&x, &y, 1, 1, 1));
    }
    return d;
}

// A source chart and the colours it prints on a source press that prints lighter than the
// destination: 85 % of every ink on the destination, so every colour has destination inks.
struct AuxSourceData
{
    // The ink values of the chart at full strength, kept unscaled; cie holds the colour wanted for
    // the same column.
    HLMatrix device;
    HLMatrix cie;

    explicit AuxSourceData(const AuxDestination& destination) : device(HLGenerateGridChart(kCMYK, 4))
    {
        // The scaling works on a copy. A patch with 100 cyan stays 100 in device, but its wanted
        // colour is that of 85 cyan on the destination.
        HLMatrix lighter = device;
        for (int32_t col = 0; col < lighter.GetWidth(); ++col)
            for (int32_t row = 0; row < 4; ++row)
                lighter.GetRef(row, col) *= 0.85;
        cie = destination.Print(lighter);
    }
};

// The A2B side of a destination whose model sees every colour 5 a* redder than it prints.
HLObjectPtr<HLTrafo> AuxShifted(HLTrafo* model)
{
    HLObjectPtr<HLTrafoList> shifted(new HLTrafoList(model), true);
    // The shift acts on a*, so the colour has to be turned into Lab first.
    shifted->Append(new HLDefaultColorTrafo(0, kLab), true);
    shifted->Append(new HLFixtureRedShiftTrafo(5), true);
    // The new pointer holds the list as well, which keeps it alive when shifted goes out of scope
    // here.
    return HLObjectPtr<HLTrafo>(shifted.Get());
}

}  // namespace

// Runs the inversion from the model alone, with agreeing printed data, and with an ink total of
// 260. The returned inks may differ from the source's mixture; what counts is the colour they
// print.
TEST(HLInvertSettings, InvertedDataPrintTheTargetsWithinTheInkTotal)
{
    const AuxDestination destination;
    const AuxSourceData source(destination);
    struct Case
    {
        double inkTotal;
        bool withData;
    };
    for (const Case& c : {Case{0, false}, Case{0, true}, Case{260, true}}) {
        HLInvertSettings settings(21, c.inkTotal);
        const HLMatrix none;
        const HLMatrix printed = c.withData ? source.device : none;
        // The data printed through the destination's model: no correction of the targets.
        const HLMatrix measured = c.withData ? destination.Print(source.device) : none;
        // The first case passes no device data that could name the ink type, so the typed model is
        // used.
        const HLMatrix inks = settings.InvertData(destination.Typed(), printed, measured, source.cie, nullptr);
        ASSERT_EQ(inks.GetWidth(), source.cie.GetWidth());
        EXPECT_EQ(inks.GetColorType(), kCMYK);
        const std::vector<double> d = AuxDeltaE00(destination.Print(inks), source.cie);
        double total = 0;
        int32_t within = 0, reachable = 0;
        for (int32_t col = 0; col < inks.GetWidth(); ++col) {
            double sum = 0;
            for (int32_t row = 0; row < 4; ++row)
                sum += inks.Get(row, col);
            // The largest sum is taken before patches are skipped, so the ink limit is checked on
            // all of them.
            total = std::max(total, sum);
            // The lighter source's inks themselves stay within the total.
            double lighter = 0;
            for (int32_t row = 0; row < 4; ++row)
                lighter += 0.85 * source.device.Get(row, col);
            // Colours whose known recipe comes within 10 of the total are left out, since they may
            // not be printable under the limit. With 260 the bound is 250: solid CMY needs 3 * 85
            // = 255 and is skipped.
            if (c.inkTotal > 0 && lighter > c.inkTotal - 10)
                continue;
            ++reachable;
            within += d[size_t(col)] < 1.0;
        }
        EXPECT_EQ(within, reachable) << c.inkTotal;
        // Guards against a test that passes because nearly all patches were skipped.
        EXPECT_GT(reachable, 100);
        // Without a limit the bound is the 400 that four full inks add up to.
        EXPECT_LE(total, c.inkTotal > 0 ? c.inkTotal + 0.5 : 400.0) << c.inkTotal;
    }
}

// The link takes chart values and returns destination inks, so printing its output must give the
// colours the source press made from the same chart values.
TEST(HLInvertSettings, LinkFromDataPrintsTheSourceColoursOnTheDestination)
{
    const AuxDestination destination;
    const AuxSourceData source(destination);
    HLInvertSettings settings(21, 0);
    // The destination printed the chart's own values: data2 and their measurements data3.
    const HLMatrix data3 = destination.Print(source.device);
    // Model() leaves the device values untyped; here the CMYK type comes with the chart data.
    HLObjectPtr<HLTrafo> link(
        settings.MakeLinkFromData(destination.Model(), source.device, source.device, data3, source.cie, nullptr), true);
    ASSERT_TRUE(link.IsValid());
    const HLMatrix out = link->DoTrafoMatrix(source.device, nullptr);
    const std::vector<double> d = AuxDeltaE00(destination.Print(out), source.cie);
    for (size_t i = 0; i < d.size(); ++i)
        EXPECT_LT(d[i], 1.0) << i;
    // The paper stays paper.
    const HLVector white = link->DoTrafo(AuxCMYK(0, 0, 0, 0));
    // The sum covers all four inks, so even small traces spread over several channels count.
    EXPECT_LT(white.Sum(), 1.0);
}

// Builds a link from a wrong model, measures what it prints, and expects the correction to at
// least halve the error, both on the patches and between them.
TEST(HLInvertSettings, CorrectedLinkPrintsCloserToTheTargets)
{
    const AuxDestination destination;
    const AuxSourceData source(destination);
    HLInvertSettings settings(21, 0);
    // The link is made for a model that sees every colour redder than the press prints it.
    const HLObjectPtr<HLTrafo> shifted = AuxShifted(destination.Typed());
    // These colours come from the shifted model and not from the press, so they agree with the
    // model and the link inherits its error unnoticed.
    const HLMatrix believed = shifted->DoTrafoMatrix(source.device, nullptr);
    HLObjectPtr<HLTrafo> link(
        settings.MakeLinkFromData(shifted.Get(), source.device, source.device, believed, source.cie, nullptr), true);
    const HLMatrix out = link->DoTrafoMatrix(source.device, nullptr);
    // From here on the real press is used: this is what the faulty link's inks look like in print.
    const HLMatrix measured = destination.Print(out);
    const double before = HLMean(AuxDeltaE00(measured, source.cie));
    // The later check compares with half of this value, which would say little if the link were
    // already close.
    ASSERT_GT(before, 2.0);

    HLObjectPtr<HLTrafo> corrected(
        settings.CorrectLinkWithData(link.Get(), shifted.Get(), source.device, measured, source.cie, nullptr), true);
    ASSERT_TRUE(corrected.IsValid());
    const double after = HLMean(AuxDeltaE00(destination.Print(corrected->DoTrafoMatrix(source.device, nullptr)),
                                             source.cie));
    EXPECT_LT(after, 0.5 * before);
    // Between the patches the correction follows the link's own shape: a colour between two
    // patches moves as much as they do.
    const HLVector between = AuxCMYK(50, 17, 83, 17);
    HLMatrix one(4, 1, kCMYK);
    for (int32_t row = 0; row < 4; ++row)
        one.GetRef(row, 0) = between.At(row);
    HLMatrix lighter = one;
    for (int32_t row = 0; row < 4; ++row)
        lighter.GetRef(row, 0) *= 0.85;
    // The wanted colour follows the same rule as the chart: 85 % of the inks, so 50, 17, 83, 17
    // becomes 42.5, 14.45, 70.55, 14.45.
    const HLMatrix wanted = destination.Print(lighter);
    // The first link is used again after the correction, so it must still give its uncorrected
    // result.
    const double linkError = AuxDeltaE00(destination.Print(link->DoTrafoMatrix(one, nullptr)), wanted)[0];
    const double correctedError = AuxDeltaE00(destination.Print(corrected->DoTrafoMatrix(one, nullptr)), wanted)[0];
    EXPECT_LT(correctedError, 0.5 * linkError);
}

TEST(HLShadowContrast, SmallestEdgeDifferenceOfTheCMYCube)
{
    // 100 is the answer when there is nothing to measure: no transform, or a source without a
    // black channel as in the next case.
    EXPECT_EQ(HLShadowContrast(nullptr, 50), 100);
    HLObjectPtr<HLTrafo> cmy(new HLDefaultColorTrafo(kCMY, kLab), true);
    EXPECT_EQ(HLShadowContrast(cmy.Get(), 50), 100);

    // At black 0 the cyan edges are the flattest (10 L*); at black 100 the dark corners all sit at
    // L* 0 and the darkest edges vanish.
    HLObjectPtr<HLTrafo> dark(new AuxDarkeningTrafo(), true);
    // A full step of cyan costs 0.1 * 100 = 10 L*, against 20 for magenta and 30 for yellow, so
    // cyan gives the smallest edge.
    EXPECT_NEAR(HLShadowContrast(dark.Get(), 0), 10, 0.5);
    // Black 100 leaves L* 40 for paper white under black. Magenta with yellow would take 50 and
    // all three inks 60, so both corners are clamped to 0 and the edge between them has no
    // difference.
    EXPECT_EQ(HLShadowContrast(dark.Get(), 100), 0);
    HLVector curve;
    // Five points spread evenly over the black range stand at 0, 25, 50, 75 and 100, which is why
    // index 2 is compared with black 50.
    HLShadowContrastCurve(curve, dark.Get(), 5);
    ASSERT_EQ(curve.GetDim(), 5);
    EXPECT_EQ(curve.At(0), HLShadowContrast(dark.Get(), 0));
    EXPECT_EQ(curve.At(2), HLShadowContrast(dark.Get(), 50));
    EXPECT_EQ(curve.At(4), 0);
    // More black can only bring the dark corners together in this model. At 75 the base is L* 55:
    // magenta with yellow leaves 5 and all three inks 0, so the contrast has dropped from about 10
    // to about 5.
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_LE(curve.At(i), curve.At(i - 1));
}
