/*
 * Feeds synthetic charts to the linearisation, separation and ink-split routines of a printer
 * profiler, then checks both the steps they ask for and the profiles they leave behind. Chart
 * builders fill a device and a measured matrix, a probe carries these with options and role
 * profiles into a routine, and a spy handed in alongside notes the requests before it forwards or
 * skips them. Results that matter as colour are serialised to bytes and converted by LittleCMS, so
 * a second reader judges the engine's tables. A spy accumulates calls, so a run whose counts are
 * checked needs a fresh one, and options have to be set before the routine runs.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfilerLinearization.h"
#include "StrandProfilerDataProbe.h"

namespace {

using namespace HLColorTypes;

// A press whose inks gain: tone t prints as t + gain x t (1 - t) on 0..1, every ink alike.
double StrandGain(double percent, double gain)
{
    // The gain is a parabola that vanishes at both ends, so 0 and 100 stay fixed and the middle
    // moves most. With a gain of 0.15, a tone of 50 becomes 100 x (0.5 + 0.15 x 0.25) = 53.75.
    const double t = percent / 100;
    return 100 * (t + gain * t * (1 - t));
}

// Single-ink ramps of every channel in steps of 10 and a grey ramp of the first three, measured
// through the engine's conversion of the gained values.
void StrandRampChart(HLColorType type, double gain, HLMatrix& device, HLMatrix& measured)
{
    const int32_t channels = HLColorTypeChannels(type);
    std::vector<HLVector> patches;
    // The blank patch has to come first, because the white point test takes column 0 of the
    // measurements as paper. Four channels give 1 + 40 + 5 = 46 patches, seven give 1 + 70 + 5 =
    // 76.
    patches.push_back(HLVector(channels, type));
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t step = 1; step <= 10; ++step) {
            HLVector v(channels, type);
            v[c] = 10.0 * step;
            patches.push_back(v);
        }
    // The grey ramp runs over 20, 40, 60, 80 and 100 and writes channels 0 to 2 directly, so the
    // colour type must have at least three channels.
    for (int32_t step = 2; step <= 10; step += 2) {
        HLVector v(channels, type);
        v[0] = v[1] = v[2] = 10.0 * step;
        patches.push_back(v);
    }
    device = HLMatrix(channels, static_cast<int32_t>(patches.size()), type);
    measured = HLMatrix(3, device.GetWidth(), kLab);
    for (int32_t i = 0; i < device.GetWidth(); ++i) {
        device.SetCol(i, patches[i]);
        // The printed values are CMYK whatever the chart's own type, since that is what gets
        // converted to Lab. A seven-ink patch with 50 in its fifth channel therefore reads as 0.3
        // x 50 = 15 of black, and the sum is capped at 100.
        HLVector printed(4, kCMYK);
        for (int32_t c = 0; c < 4 && c < channels; ++c)
            printed[c] = StrandGain(patches[i].At(c), gain);
        // Channels beyond black darken like a light black.
        for (int32_t c = 4; c < channels; ++c)
            printed[3] = std::min(100.0, printed.At(3) + 0.3 * patches[i].At(c));
        measured.SetCol(i, HLColorConvert(kLab, printed));
    }
}

// Device and "measured" device values of the curve kind: every channel alike.
void StrandCurveData(HLMatrix& device, HLMatrix& measured, const std::vector<double>& mid)
{
    device = HLMatrix(4, 3, kCMYK);
    measured = HLMatrix(4, 3, kCMYK);
    // Each channel gets the same inputs 0, 50 and 100, with the ends mapped to themselves, so only
    // the middle point bends the curve. The list of middle values is indexed without a check and
    // must hold at least four entries.
    for (int32_t c = 0; c < 4; ++c) {
        device.GetRef(c, 0) = 0;
        device.GetRef(c, 1) = 50;
        device.GetRef(c, 2) = 100;
        measured.GetRef(c, 0) = 0;
        measured.GetRef(c, 1) = mid[c];
        measured.GetRef(c, 2) = 100;
    }
}

class StrandSpyGrayBalance;

// Records what the routines ask of their steps; the expensive ones are skipped where a test says so.
class StrandLinearizationSpy : public StrandLinearizationSteps
{
public:
    // Gray balance.
    int32_t curveType = -1;
    // Stays at -1 unless Calculate runs. The target density path goes through
    // CalculateTargetDensity instead, which sets npdcTarget and leaves this alone, so the pair
    // tells the two paths apart.
    int32_t flags = -1;
    bool npdcTarget = false;
    double grayLimit = -1;
    HLObjectPtr<HLTrafo> grayModel;
    // Tone-value and reference linearisations.
    int32_t inkLimitCalls = 0;
    // Starts at a number that no test expects, because 0 is a genuine method here and could not be
    // told from "no call made".
    int32_t method = -100;
    // Copies of the matrices from the latest ink limit request. They show whether the routine
    // passed on the raw measurements or replaced them with a model's output.
    HLMatrix limitDevice;
    HLMatrix limitMeasured;
    int32_t refCalls = 0;
    // Models: the modes asked for; a stand-in, when set, replaces the fitted model.
    std::vector<int32_t> modelModes;
    // When empty, the real model is fitted. When set, the same object answers each request, which
    // lets a test compare pointers to see where the model ended up.
    HLObjectPtr<HLTrafo> standIn;
    std::vector<double> smoothing;
    // The sampled chain, its grid, and whether it is sampled at all.
    HLObjectPtr<HLTrafo> chain;
    int32_t chainGrid = 0;
    // When false, the chain is still captured but no tables are sampled from it, so a test may
    // inspect the chain but not the finished profile.
    bool sample = true;
    HLObjectPtr<HLInkSplitTrafo> split;
    // One row per curve set, as source channel, target channel and the four curve numbers in the
    // form the step receives them, which can differ from the numbers written in the option.
    std::vector<std::vector<double>> splitCurves;
    HLObjectPtr<HLTrafo> generationModel;
    int32_t generationMode = -1;
    // When false, the generation's mode and model are recorded but its calculation is left out.
    bool calculateGeneration = true;

    // Defined further down, because it creates a StrandSpyGrayBalance and needs that class
    // complete.
    HLCalcGrayBalanceCurves* NewGrayBalance(HLTrafo* model) override;
    HLCalcColorLinearization* NewInkLimitLinearization(const HLMatrix& device, const HLMatrix& measured,
                                                       const HLVector& limits, int32_t m) override
    {
        // The arguments are noted before the real step is called, so they remain readable even if
        // that step raises an error.
        ++inkLimitCalls;
        method = m;
        limitDevice = device;
        limitMeasured = measured;
        return StrandLinearizationSteps::NewInkLimitLinearization(device, measured, limits, m);
    }
    HLCalcColorLinearization* NewRefLinearization(const HLMatrix& device, const HLMatrix& measured,
                                                  const HLMatrix& refDevice, const HLMatrix& refMeasured) override
    {
        ++refCalls;
        return StrandLinearizationSteps::NewRefLinearization(device, measured, refDevice, refMeasured);
    }
    HLTrafo* MakeModel(const HLMatrix& device, const HLMatrix& measured, int32_t mode) override
    {
        modelModes.push_back(mode);
        if (standIn.IsValid()) {
            // The caller takes over one reference to the returned model. Without this AddRef, its
            // release would use up the reference held by the spy and leave standIn pointing at a
            // dead object.
            standIn->AddRef();
            return standIn.GetPtr();
        }
        return StrandLinearizationSteps::MakeModel(device, measured, mode);
    }
    HLInkSplitTrafo* NewInkSplit() override
    {
        // The spy takes over the reference that comes with the new object, and the AddRef below
        // supplies a second one for the caller. The split thus outlives the routine, and its
        // matrix can be checked afterwards.
        split.Set(StrandLinearizationSteps::NewInkSplit(), true);
        split->AddRef();
        return split.GetPtr();
    }
    void SetSplitCurve(HLInkSplitTrafo* s, int32_t j, int32_t k, double a, double b, double c, double d) override
    {
        splitCurves.push_back({double(j), double(k), a, b, c, d});
        StrandLinearizationSteps::SetSplitCurve(s, j, k, a, b, c, d);
    }
    void CalculateGeneration(HLMultiColorGeneration* generation, HLTrafo* model) override
    {
        // Model and mode are captured ahead of the switch, so a test that skips the calculation
        // can still check them.
        generationModel.Set(model, false);
        generationMode = generation->GetMode();
        if (calculateGeneration)
            StrandLinearizationSteps::CalculateGeneration(generation, model);
    }
    void Smooth(HLColorLinearization* set, double amount) override
    {
        smoothing.push_back(amount);
        StrandLinearizationSteps::Smooth(set, amount);
    }
    void SampleChain(HLICCProfileAuto& profile, HLTrafo* c, int32_t gridPoints, HLProgress* progress) override
    {
        // Keeps the chain alive after the routine has dropped its own hold, so that tests can walk
        // through its members.
        chain.Set(c, false);
        chainGrid = gridPoints;
        if (sample)
            StrandLinearizationSteps::SampleChain(profile, c, gridPoints, progress);
    }
};

// Records the grey-balance settings and leaves the curves as they are.
class StrandSpyGrayBalance : public HLCalcGrayBalanceCurves
{
public:
    // The spy is held by reference and is written to from the calls below, so it must outlive this
    // object.
    StrandSpyGrayBalance(HLTrafo* model, StrandLinearizationSpy& spy) : HLCalcGrayBalanceCurves(model, false), spy_(spy)
    {
        spy_.grayModel.Set(model, false);
    }
    void SetLimits(double start, const HLVector& limits) override
    {
        // Only the starting value is recorded. Both arguments still go on to the engine's class,
        // so its own checks of them stay in play.
        spy_.grayLimit = start;
        HLCalcGrayBalanceCurves::SetLimits(start, limits);
    }
    void SetCurveType(int32_t type) override
    {
        spy_.curveType = type;
        HLCalcGrayBalanceCurves::SetCurveType(type);
    }
    // Neither this nor CalculateTargetDensity calls the base class. The curves pass through
    // untouched, and a test of the chosen settings does not pay for the balance itself.
    void Calculate(HLColorLinearization*, int32_t flags) override { spy_.flags = flags; }
    void CalculateTargetDensity(HLColorLinearization*) override { spy_.npdcTarget = true; }

private:
    StrandLinearizationSpy& spy_;
};

HLCalcGrayBalanceCurves* StrandLinearizationSpy::NewGrayBalance(HLTrafo* model)
{
    return new StrandSpyGrayBalance(model, *this);
}

// The engine's CMYK to Lab conversion, as a cheap stand-in for fitted models.
HLTrafo* StrandCMYKModel()
{
    return new HLDefaultColorTrafo(kCMYK, kLab);
}

// CMYK to CMYK that halves every channel, as a device link.
class StrandHalvingTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Copying the input carries its size and colour type over, so only the four values need
        // rewriting. An input of 50 becomes 25.
        HLVector out = in;
        for (int32_t c = 0; c < 4; ++c)
            out[c] = 0.5 * in.At(c);
        return out;
    }
};

// The colours through the profile's table, converted by LittleCMS in doubles.
std::vector<std::vector<double>> StrandLcmsConvert(const HLBytes& bytes, cmsUInt32Number inFormat,
                                                   cmsUInt32Number outFormat, size_t outChannels,
                                                   const std::vector<std::vector<double>>& colours)
{
    HLLcmsProfile lcms(bytes);
    // The function returns a value, so the fatal ASSERT macros of GoogleTest cannot be used in it.
    // The failure is noted here and an empty list goes back, which is why several callers assert
    // the size before indexing.
    EXPECT_TRUE(lcms);
    if (!lcms)
        return {};
    // A device profile converts to and from LittleCMS's own Lab profile; a link alone.
    cmsHPROFILE lab = nullptr;
    cmsHTRANSFORM t = nullptr;
    if (cmsGetDeviceClass(lcms.Get()) == cmsSigLinkClass) {
        // A link already holds both ends of the conversion, so LittleCMS takes it with a null
        // output profile. The flag keeps it from replacing the pipeline with a resampled one,
        // which would blur the table values under test.
        t = cmsCreateTransform(lcms.Get(), inFormat, nullptr, outFormat, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    } else {
        lab = cmsCreateLab4Profile(nullptr);
        // The input format settles the direction. Lab input puts the Lab profile first and
        // exercises the table towards ink, and any other input starts at the device side and ends
        // in Lab.
        const bool fromLab = T_COLORSPACE(inFormat) == PT_Lab;
        t = cmsCreateTransform(fromLab ? lab : lcms.Get(), inFormat, fromLab ? lcms.Get() : lab, outFormat,
                               INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
        // The transform holds what it needs once it has been created, so the Lab profile can be
        // closed before the first colour is converted.
        cmsCloseProfile(lab);
    }
    EXPECT_NE(t, nullptr);
    std::vector<std::vector<double>> out;
    if (!t)
        return out;
    for (const auto& c : colours) {
        // LittleCMS writes as many doubles as the output format names and knows nothing of this
        // buffer's size, so outChannels has to agree with outFormat.
        std::vector<double> o(outChannels);
        cmsDoTransform(t, c.data(), o.data(), 1);
        out.push_back(o);
    }
    cmsDeleteTransform(t);
    return out;
}

// The 'mft2' header fields of a tag: channels in and out, grid points, entries in and out.
struct StrandLutHeader
{
    // The zeros also serve as the answer for a profile that does not open or a tag that is absent
    // or too short, and the comparisons in the tests then fail on them.
    uint32_t type = 0;
    int inputs = 0, outputs = 0, grid = 0, inputEntries = 0, outputEntries = 0;
};

StrandLutHeader StrandReadLut(const HLBytes& bytes, cmsTagSignature signature)
{
    StrandLutHeader h;
    HLLcmsProfile lcms(bytes);
    if (!lcms)
        return h;
    // A null buffer asks LittleCMS for the tag's size alone, and the second call further down
    // fetches the data.
    const cmsUInt32Number size = cmsReadRawTag(lcms.Get(), signature, nullptr, 0);
    // The last field read ends at byte 52. Type and reserved bytes take 8, the three counts and a
    // padding byte 4, and the matrix of nine 4-byte numbers 36, which makes 48. Two 16-bit entry
    // counts follow.
    if (size < 52)
        return h;
    HLBytes raw(size);
    cmsReadRawTag(lcms.Get(), signature, raw.data(), size);
    h.type = HLBigEndian32At(raw, 0);
    h.inputs = raw[8];
    h.outputs = raw[9];
    h.grid = raw[10];
    h.inputEntries = HLBigEndian16At(raw, 48);
    h.outputEntries = HLBigEndian16At(raw, 50);
    return h;
}

// Holds bare pointers and owns nothing, so the texts must live at least as long as the option is
// in use. String literals do.
struct StrandOption
{
    const char* key;
    const char* value;
};

void StrandSetOptions(StrandProfiler& profiler, std::initializer_list<StrandOption> options)
{
    for (const StrandOption& o : options)
        profiler.SetOption(o.key, o.value);
}

// Runs the work; an engine error fails the test with its text.
void StrandExpectRuns(const std::function<void()>& work)
{
    // Only engine errors are caught here. Any other exception passes through to the test
    // framework. The failure is non-fatal, so the checks after the call still run and show how far
    // the routine came.
    try {
        work();
    } catch (const HLError& error) {
        ADD_FAILURE() << error.GetText();
    }
}

// Gives back the code of the engine error that the work raises, or NoErr when it finishes. A test
// that expects a refusal therefore also fails when the routine wrongly succeeds.
int32_t StrandRaisedCode(const std::function<void()>& work)
{
    try {
        work();
    } catch (const HLError& error) {
        return error.GetCode();
    }
    return NoErr;
}

}  // namespace

// ---- LinearizationDeviceLink ---------------------------------------------------------------------

TEST(StrandLinearizationDeviceLink, GrayBalanceKindsChooseCurveTypeAndFlags)
{
    struct Case {
        const char* type;
        int32_t curveType;
        int32_t flags;  // -1: the NPDC target
    };
    // The name is searched for known parts rather than compared whole, since "my G7 curves" is
    // accepted too. TR015 selects curve type 1, but a text naming both gets 0, so G7 takes
    // precedence. A type with neither balance nor target in its name ends with flags 0.
    const Case cases[] = {
        {"G7-GrayBalance+NPDC", 0, 14}, {"G7-GrayBalance", 0, 1},     {"G7-NPDC-Target", 0, -1},
        {"my G7 curves", 0, 0},         {"TR015-GrayBalance", 1, 1},  {"TR015-GrayBalance+NPDC", 1, 14},
        {"TR015-NPDC-Target", 1, -1},   {"G7 and TR015", 0, 0},
    };
    HLMatrix device, measured;
    StrandRampChart(kCMYK, 0.15, device, measured);
    for (const Case& c : cases) {
        StrandProfilerDataProbe probe;
        probe.SetData(device, measured);
        StrandSetOptions(probe, {{"LinearizationType", c.type}, {"LinearizationReduceGrayLimit", "80"}});
        StrandLinearizationSpy spy;
        spy.standIn.Set(StrandCMYKModel(), true);
        StrandExpectRuns([&] { StrandCalcLinearizationDeviceLink(probe, spy, nullptr); });
        EXPECT_EQ(spy.curveType, c.curveType) << c.type;
        EXPECT_EQ(spy.npdcTarget, c.flags < 0) << c.type;
        // For the target kinds the flags must still hold their starting -1, which shows that
        // Calculate was not called as well.
        EXPECT_EQ(spy.flags, c.flags < 0 ? -1 : c.flags) << c.type;
        EXPECT_EQ(spy.grayLimit, 80) << c.type;
        // Without a destination profile the balance runs on the chosen model of the data.
        ASSERT_FALSE(spy.modelModes.empty()) << c.type;
        EXPECT_EQ(spy.modelModes.front(), 0) << c.type;
        // Comparing pointers rather than values shows that the balance received this very model
        // and not a copy or a wrapper.
        EXPECT_EQ(spy.grayModel.GetPtr(), spy.standIn.GetPtr()) << c.type;
        EXPECT_EQ(spy.inkLimitCalls, 0) << c.type;
    }
}

TEST(StrandLinearizationDeviceLink, ToneValueKindsChooseTheDifferenceMethodAndRefProfileItsCalculator)
{
    HLMatrix device, measured;
    StrandRampChart(kCMYK, 0.15, device, measured);
    // Two names map to fixed methods and a number is passed on as it stands, so "5" gives 5. The
    // match is case-sensitive, as "density" falls back to 0, the same method that "0" selects.
    const struct {
        const char* type;
        int32_t method;
    } cases[] = {{"Density", 26}, {"ISO20654", 33}, {"0", 0}, {"5", 5}, {"density", 0}};
    for (const auto& c : cases) {
        StrandProfilerDataProbe probe;
        probe.SetData(device, measured);
        probe.SetOption("LinearizationType", c.type);
        StrandLinearizationSpy spy;
        spy.standIn.Set(StrandCMYKModel(), true);
        StrandExpectRuns([&] { StrandCalcLinearizationDeviceLink(probe, spy, nullptr); });
        EXPECT_EQ(spy.inkLimitCalls, 1) << c.type;
        EXPECT_EQ(spy.method, c.method) << c.type;
        EXPECT_EQ(spy.refCalls, 0) << c.type;
        // Still at its starting value, so no grey balance was set up for a tone value kind.
        EXPECT_EQ(spy.curveType, -1) << c.type;
        // The defaults used are stored back.
        EXPECT_EQ(probe.GetOption("LinearizationTVI", "", false), HLString("0 0 0 0"));
        EXPECT_EQ(probe.GetOption("InkLimitChannel", "", false), HLString("100 100 100 100"));
        EXPECT_EQ(probe.GetOption("LinearizationMaxSlope", "", false), HLString("100"));
    }

    StrandProfilerDataProbe probe;
    probe.SetData(device, measured);
    probe.SetOption("LinearizationType", "Density");
    HLObjectPtr<HLICCProfile> reference = HLMakePrinterFixture();
    // The type stays at Density, as in the first case above. The reference profile alone moves the
    // work from the ink limit calculator to the reference one.
    probe.SetRoleProfile("RefProfile", reference.GetPtr());
    StrandLinearizationSpy spy;
    spy.standIn.Set(StrandCMYKModel(), true);
    StrandExpectRuns([&] { StrandCalcLinearizationDeviceLink(probe, spy, nullptr); });
    EXPECT_EQ(spy.refCalls, 1);
    EXPECT_EQ(spy.inkLimitCalls, 0);
}

TEST(StrandLinearizationDeviceLink, ToneValueTargetsFollowTheOptions)
{
    StrandProfiler profiler;
    // One gain at the 50 % tone per channel. The first channel's 10 puts 0.5 at 0.6, and three
    // quarters of it, 7.5, puts 0.25 at 0.325 and 0.75 at 0.825. The last channel's 16 gives 12 at
    // the quarter tones, hence 0.37 and 0.87.
    profiler.SetOption("LinearizationTVI", "10 12 14 16");
    // Channels count from 0, so this list belongs to the third one and overrides its 14 from the
    // line above. It holds pairs of tone and gain, and the pair 40 15 puts a tone of 0.4 at 0.55.
    profiler.SetOption("LinearizationTVIChannel2", "0 0 40 15 100 0");
    HLObjectPtr<HLColorLinearization> targets(StrandToneValueTargets(profiler, kCMYK), true);
    ASSERT_EQ(targets->GetChannelCount(), 4);
    const struct {
        int32_t channel;
        double tone, value;
    } points[] = {
        {0, 0, 0},     {0, 0.25, 0.325}, {0, 0.5, 0.6},   {0, 0.75, 0.825}, {0, 1, 1},
        {3, 0.25, 0.37}, {3, 0.5, 0.66}, {3, 0.75, 0.87}, {2, 0, 0},        {2, 0.4, 0.55}, {2, 1, 1},
    };
    for (const auto& p : points)
        EXPECT_NEAR(targets->GetCurve(p.channel).Evaluate(p.tone), p.value, 0.003)
            << "channel " << p.channel << " at " << p.tone;

    // The 25 % and 75 % values replace three quarters of the 50 % one.
    profiler.SetOption("LinearizationTVI25", "5");
    profiler.SetOption("LinearizationTVI75", "2");
    targets.Set(StrandToneValueTargets(profiler, kCMYK), true);
    EXPECT_NEAR(targets->GetCurve(0).Evaluate(0.25), 0.30, 0.003);
    EXPECT_NEAR(targets->GetCurve(0).Evaluate(0.75), 0.77, 0.003);
    // The two new options name a value for the first channel only, so the second keeps three
    // quarters of its 12. That is a gain of 9, and 0.25 becomes 0.34.
    EXPECT_NEAR(targets->GetCurve(1).Evaluate(0.25), 0.34, 0.003);

    // Each list departs from the accepted one in a single respect: a gain at tone 0, a tone
    // without its gain, one pair alone, and a gain at tone 100. The curve has to start and end on
    // the diagonal.
    for (const char* bad : {"0 1 40 15 100 0", "0 0 40 15 100", "0 0", "0 0 40 15 100 2"}) {
        profiler.SetOption("LinearizationTVIChannel2", bad);
        EXPECT_EQ(StrandRaisedCode([&] { HLObjectPtr<HLColorLinearization> t(StrandToneValueTargets(profiler, kCMYK), true); }),
                  ArgErr)
            << bad;
    }
}

TEST(StrandLinearizationDeviceLink, CurvesBecomeTheOutputTablesOfATwoPointLink)
{
    StrandProfilerDataProbe probe;
    HLMatrix device, measured;
    StrandCurveData(device, measured, {60, 55, 50, 45});
    probe.SetData(device, measured);
    probe.SetOption("LinearizationType", "Curves");
    StrandLinearizationSpy spy;
    StrandExpectRuns([&] { StrandCalcLinearizationDeviceLink(probe, spy, nullptr); });
    EXPECT_TRUE(spy.smoothing.empty());
    // The measured matrix already holds device values, so this kind needs no colour model, and
    // without the smoothing option nothing is smoothed.
    EXPECT_TRUE(spy.modelModes.empty());

    const HLBytes bytes = HLWriteProfileBytes(*probe.GetProfile(), 0);
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigCmykData);
    EXPECT_TRUE(cmsIsTag(lcms.Get(), cmsSigProfileSequenceDescTag));
    const StrandLutHeader lut = StrandReadLut(bytes, cmsSigAToB0Tag);
    EXPECT_EQ(lut.type, 0x6D667432u);  // 'mft2'
    EXPECT_EQ(lut.inputs, 4);
    EXPECT_EQ(lut.outputs, 4);
    // Each output depends on its own input alone, and the bend sits in the output tables. The grid
    // just carries values straight through, which two points per axis can do exactly with 2 x 2 x
    // 2 x 2 = 16 nodes.
    EXPECT_EQ(lut.grid, 2);
    EXPECT_EQ(lut.inputEntries, 256);
    EXPECT_EQ(lut.outputEntries, 256);

    const auto out = StrandLcmsConvert(bytes, TYPE_CMYK_DBL, TYPE_CMYK_DBL, 4, {{50, 50, 50, 50}, {0, 0, 0, 0}, {100, 100, 100, 100}});
    ASSERT_EQ(out.size(), 3u);
    const double expected[4] = {60, 55, 50, 45};
    for (int c = 0; c < 4; ++c) {
        // The middle value gets the wider tolerance because the curve is fitted and 50 % falls
        // between two of the 256 entries, at 0.5 x 255 = 127.5. The ends lie on entries.
        EXPECT_NEAR(out[0][c], expected[c], 1) << c;
        EXPECT_NEAR(out[1][c], 0, 0.5) << c;
        EXPECT_NEAR(out[2][c], 100, 0.5) << c;
    }

    // Smoothing above 0 smooths once, by the hundredth of the option.
    probe.SetOption("LinearizationSmoothing", "50");
    // A second spy starts with empty lists, so the count of one belongs to this run alone. The
    // probe is reused and its profile is built anew.
    StrandLinearizationSpy smoothed;
    StrandExpectRuns([&] { StrandCalcLinearizationDeviceLink(probe, smoothed, nullptr); });
    ASSERT_EQ(smoothed.smoothing.size(), 1u);
    EXPECT_DOUBLE_EQ(smoothed.smoothing[0], 0.5);
}

TEST(StrandLinearizationDeviceLink, CurvesOfAChannelWithoutRangeAreRefused)
{
    // Largest input 0, and one distinct input: no curve can be fitted, nothing is divided by 0.
    for (const double value : {0.0, 50.0}) {
        StrandProfilerDataProbe probe;
        HLMatrix device, measured;
        StrandCurveData(device, measured, {60, 55, 50, 45});
        // Only the third channel is spoiled while the other three stay valid, so one channel that
        // cannot be fitted is enough to refuse the whole link.
        for (int32_t i = 0; i < 3; ++i)
            device.GetRef(2, i) = value;
        probe.SetData(device, measured);
        probe.SetOption("LinearizationType", "Curves");
        // A marker in the existing profile. Finding it unchanged after the error shows that the
        // refusal came before the result was touched.
        probe.GetProfile()->SetDescription("before");
        StrandLinearizationSpy spy;
        EXPECT_EQ(StrandRaisedCode([&] { StrandCalcLinearizationDeviceLink(probe, spy, nullptr); }), ArgErr) << value;
        EXPECT_EQ(probe.GetProfile()->GetDescription(), HLString("before"));
    }
}

TEST(StrandLinearizationDeviceLink, SourceProfilesCountOnlyWithinOneColourSpace)
{
    HLMatrix device, measured;
    StrandCurveData(device, measured, {60, 60, 60, 60});
    HLICCProfileAuto halving;
    {
        HLObjectPtr<HLTrafo> half(new StrandHalvingTrafo(), true);
        halving.SetLinkFromTrafo(half.GetPtr(), 2, 256, 256, nullptr);
    }
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    // Without a source the curves alone turn 50 into 60. The halving link goes from CMYK to CMYK,
    // joins the chain and brings the result to 30. The printer profile leads to a connection space
    // instead of to ink, so it has to leave the 60 unchanged.
    const struct {
        HLICCProfile* source;
        double expected;
    } cases[] = {{nullptr, 60}, {printer.GetPtr(), 60}, {&halving, 30}};
    for (const auto& c : cases) {
        StrandProfilerDataProbe probe;
        probe.SetData(device, measured);
        probe.SetOption("LinearizationType", "Curves");
        if (c.source)
            probe.SetRoleProfile("SrcProfile", c.source);
        StrandLinearizationSpy spy;
        StrandExpectRuns([&] { StrandCalcLinearizationDeviceLink(probe, spy, nullptr); });
        const auto out = StrandLcmsConvert(HLWriteProfileBytes(*probe.GetProfile(), 0), TYPE_CMYK_DBL, TYPE_CMYK_DBL,
                                           4, {{50, 50, 50, 50}});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0][0], c.expected, 1) << c.expected;
    }
}

TEST(StrandLinearizationDeviceLink, ADestinationModelReplacesTheMeasurements)
{
    HLMatrix device, measured;
    StrandRampChart(kCMYK, 0.15, device, measured);
    StrandProfilerDataProbe probe;
    probe.SetData(device, measured);
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    probe.SetRoleProfile("DstProfile", printer.GetPtr());
    StrandLinearizationSpy spy;
    // Just the input to the linearisation is examined here, so the costly sampling of the link is
    // left out.
    spy.sample = false;
    StrandExpectRuns([&] { StrandCalcLinearizationDeviceLink(probe, spy, nullptr); });
    ASSERT_EQ(spy.inkLimitCalls, 1);
    const HLMatrix chart = HLCalcColorLinearization::MakeChart(kCMYK, 0);
    ASSERT_EQ(spy.limitDevice.GetWidth(), chart.GetWidth());
    ASSERT_EQ(spy.limitDevice.GetHeight(), 4);
    // The values must equal the engine's own chart exactly. The measured patches form a different
    // set, so a match shows that the data were replaced and not merely reordered.
    for (int32_t i = 0; i < chart.GetWidth(); ++i)
        for (int32_t c = 0; c < 4; ++c)
            ASSERT_EQ(spy.limitDevice.Get(c, i), chart.Get(c, i));
    // The model's outputs, corrected towards the measurements: on the chart's patches that were
    // measured it lies nearer to the data than the profile's own prediction does.
    ASSERT_EQ(spy.limitMeasured.GetWidth(), chart.GetWidth());
    EXPECT_TRUE(HLIsCIEColorType(spy.limitMeasured.GetColorType()));
    // The same profile without any correction, used as the baseline that the corrected model has
    // to beat.
    HLObjectPtr<HLTrafo> fixture(printer->CreateDeviceToPCSTrafo(3, -3, nullptr), true);
    int32_t nearer = 0, measuredPatches = 0;
    for (int32_t i = 0; i < chart.GetWidth(); ++i) {
        const HLVector v = chart.GetCol(i);
        for (int32_t j = 0; j < device.GetWidth(); ++j) {
            // Patches are paired by their ink values, with a small tolerance for rounding. The
            // blank patch is skipped, as it says nothing about how an ink prints.
            if (device.GetCol(j).SquareDistance(v) > 1e-9 || v.Max() == 0)
                continue;
            ++measuredPatches;
            const double data = measured.Get(0, j);
            const double model = HLColorConvert(kLab, spy.limitMeasured.GetCol(i)).At(0);
            const double own = HLColorConvert(kLab, fixture->DoTrafo(v)).At(0);
            // Adds 1 when the corrected lightness is strictly closer to the data, so a tie does
            // not count in the model's favour. Only the first Lab component is compared.
            nearer += std::fabs(model - data) < std::fabs(own - data);
        }
    }
    // Makes sure that enough patches were paired before their share is judged. With 40 pairs the
    // next check needs at least 31 nearer ones, since 40 x 3 / 4 = 30 must be exceeded.
    EXPECT_GT(measuredPatches, 20);
    EXPECT_GT(nearer, measuredPatches * 3 / 4);
}

// ---- LinearizePrinter ---------------------------------------------------------------------------

namespace {

// The fixture's own predictions for the ramp chart, or a gaining press's when gain is set.
void StrandPrinterData(HLICCProfile& printer, double gain, HLMatrix& device, HLMatrix& measured)
{
    HLMatrix ignored;
    // Only the device values of the chart are wanted. Its measurements come from the engine's
    // conversion, whereas these tests need colours that the fixture profile itself predicts.
    StrandRampChart(kCMYK, 0, device, ignored);
    HLObjectPtr<HLTrafo> prediction(printer.CreateDeviceToPCSTrafo(3, -3, nullptr), true);
    measured = HLMatrix(3, device.GetWidth(), kLab);
    for (int32_t i = 0; i < device.GetWidth(); ++i) {
        HLVector v = device.GetCol(i);
        // The gain is applied to a copy, so the device matrix keeps the requested tones while the
        // measurement shows the printed ones. With a gain of 0.2, a request for 50 is measured as
        // the fixture's colour at 55.
        for (int32_t c = 0; c < 4; ++c)
            v[c] = StrandGain(v.At(c), gain);
        measured.SetCol(i, HLColorConvert(kLab, prediction->DoTrafo(v)));
    }
}

// A profiler holding the printer fixture as its reference object and measurements of a press.
struct StrandLinearizeFixture
{
    explicit StrandLinearizeFixture(double gain)
    {
        // The members below are already initialised when this body runs, so the printer exists and
        // its original bytes have been saved before the profile is used for anything.
        StrandPrinterData(*printer, gain, device, measured);
        probe.SetData(device, measured);
        probe.SetRoleProfile("RefProfile", printer.GetPtr());
    }

    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    // Must stay declared after the printer, because members are initialised in the order of
    // declaration and this one reads the profile.
    const HLBytes original = HLWriteProfileBytes(*printer, 0);
    HLMatrix device, measured;
    StrandProfilerDataProbe probe;
};

// Largest absolute difference over all values, in the units of the colours compared. Lists of
// unequal length are compared up to the shorter one, and a row of b must be at least as wide as
// its partner in a.
double StrandMaxDifference(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b)
{
    double worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (size_t c = 0; c < a[i].size(); ++c)
            worst = std::max(worst, std::fabs(a[i][c] - b[i][c]));
    return worst;
}

// Ink percentages that go from bare paper over one ink and overprints to a patch heavy in black,
// so the grid is tested away from the single-ink ramps of the chart.
const std::vector<std::vector<double>> kStrandCMYKProbes = {
    {0, 0, 0, 0}, {20, 0, 0, 0}, {50, 40, 30, 0}, {0, 70, 10, 20}, {80, 80, 80, 50}, {30, 30, 30, 90}};
const std::vector<std::vector<double>> kStrandLabProbes = {
    {90, 0, 0}, {70, -20, -30}, {50, 30, 10}, {40, 0, 0}, {60, 10, 50}, {25, 0, 0}};

}  // namespace

TEST(StrandLinearizePrinter, NeedsAReferenceInTheDataColourSpace)
{
    StrandProfilerDataProbe probe;
    HLMatrix device, measured;
    StrandRampChart(kCMYK, 0, device, measured);
    probe.SetData(device, measured);
    StrandLinearizationSteps steps;
    // The data are complete and no role profile is set, so the absent reference is the cause of
    // this refusal.
    EXPECT_EQ(StrandRaisedCode([&] { StrandCalcLinearizePrinter(probe, steps, nullptr); }), ArgErr);

    // The reference is added further down, but it describes CMYK while the data are now RGB. The
    // second refusal thus comes from the colour space and not from an absent profile.
    HLMatrix rgb(3, 2, kRGB);
    rgb.Fill(255);
    probe.SetData(rgb, HLMatrix(3, 2, kLab));
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    probe.SetRoleProfile("RefProfile", printer.GetPtr());
    EXPECT_EQ(StrandRaisedCode([&] { StrandCalcLinearizePrinter(probe, steps, nullptr); }), ArgErr);
}

TEST(StrandLinearizePrinter, OwnPredictionsLeaveTheTablesAndTheRoleObjectAlone)
{
    // With a gain of 0 the measurements are the fixture's own predictions, so a correct
    // linearisation has next to nothing to change in either direction.
    StrandLinearizeFixture f(0);
    StrandExpectRuns([&] { f.probe.CalcLinearizePrinter(nullptr); });
    const HLBytes& original = f.original;
    const HLBytes result = HLWriteProfileBytes(*f.probe.GetProfile(), 0);

    const auto before = StrandLcmsConvert(original, TYPE_CMYK_DBL, TYPE_Lab_DBL, 3, kStrandCMYKProbes);
    const auto after = StrandLcmsConvert(result, TYPE_CMYK_DBL, TYPE_Lab_DBL, 3, kStrandCMYKProbes);
    EXPECT_LT(StrandMaxDifference(before, after), 0.5);
    const auto inverseBefore = StrandLcmsConvert(original, TYPE_Lab_DBL, TYPE_CMYK_DBL, 4, kStrandLabProbes);
    const auto inverseAfter = StrandLcmsConvert(result, TYPE_Lab_DBL, TYPE_CMYK_DBL, 4, kStrandLabProbes);
    EXPECT_LT(StrandMaxDifference(inverseBefore, inverseAfter), 0.5);

    // The white point is the data's paper.
    HLLcmsProfile lcms(result);
    ASSERT_TRUE(lcms);
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigMediaWhitePointTag));
    ASSERT_NE(white, nullptr);
    // The first column is the blank patch. LittleCMS gives the white point with Y near 1 and the
    // engine works with Y near 100, hence the factor in the comparisons.
    const HLVector paper = HLColorConvert(kXYZ, f.measured.GetCol(0));
    EXPECT_NEAR(white->Y * 100, paper.At(1), 0.05);
    EXPECT_NEAR(white->X * 100, paper.At(0), 0.05);
    // Writing the fixture out again and comparing bytes shows that the routine worked on a copy of
    // the role profile.
    EXPECT_EQ(HLWriteProfileBytes(*f.printer, 0), original);
}

TEST(StrandLinearizePrinter, AGainingPressIsCorrectedOnceWhateverTheNumberOfRuns)
{
    StrandLinearizeFixture f(0.2);
    StrandProfilerDataProbe& probe = f.probe;
    const HLBytes& original = f.original;
    probe.SetOption("SaveProfilerData", "4");
    StrandLinearizationSteps steps;
    StrandExpectRuns([&] { StrandCalcLinearizePrinter(probe, steps, nullptr); });
    const HLBytes first = HLWriteProfileBytes(*probe.GetProfile(), 0);
    // The probe still holds the first result when this run starts. If the correction were built on
    // that instead of on the reference, the gain would act twice and 50 would read as about 59.95,
    // since 55 + 0.2 x 55 x 0.45 = 59.95.
    StrandExpectRuns([&] { StrandCalcLinearizePrinter(probe, steps, nullptr); });
    const HLBytes second = HLWriteProfileBytes(*probe.GetProfile(), 0);
    EXPECT_EQ(HLWriteProfileBytes(*f.printer, 0), original);

    // The corrected profile predicts the gaining press: a 50 % cyan reads as the fixture's
    // 55 % (50 + 0.2 x 50 x 0.5).
    const auto gained = StrandLcmsConvert(first, TYPE_CMYK_DBL, TYPE_Lab_DBL, 3, {{50, 0, 0, 0}});
    const auto reference = StrandLcmsConvert(original, TYPE_CMYK_DBL, TYPE_Lab_DBL, 3, {{55, 0, 0, 0}});
    EXPECT_LT(StrandMaxDifference(gained, reference), 1.5);
    // The two runs are compared far more tightly than the profile and the press above, because
    // repeating the work should change nothing, while the fit itself has some error.
    const auto again = StrandLcmsConvert(second, TYPE_CMYK_DBL, TYPE_Lab_DBL, 3, kStrandCMYKProbes);
    EXPECT_LT(StrandMaxDifference(StrandLcmsConvert(first, TYPE_CMYK_DBL, TYPE_Lab_DBL, 3, kStrandCMYKProbes), again),
              0.01);
    HLLcmsProfile lcms(first);
    ASSERT_TRUE(lcms);
    EXPECT_TRUE(cmsIsTag(lcms.Get(), cmsSigCharTargetTag));
}

// ---- ColorSeparation ----------------------------------------------------------------------------

TEST(StrandColorSeparation, AnRGBSourceIsSeparatedWithoutMulticolourGeneration)
{
    HLMatrix device, measured;
    StrandRampChart(kCMYK, 0.1, device, measured);
    StrandProfilerDataProbe probe;
    probe.SetData(device, measured);
    // Sets the grid of the link, which is read back from the written tag below. A coarse grid also
    // keeps the real sampling in this test quick.
    probe.SetOption("GridA2B0", "9");
    StrandLinearizationSpy spy;
    StrandExpectRuns([&] { StrandCalcColorSeparation(probe, spy, nullptr); });
    EXPECT_EQ(probe.GetOption("SrcSpace", "", false), HLString("RGB"));
    ASSERT_TRUE(spy.chain.IsValid());
    auto* chain = static_cast<HLTrafoList*>(spy.chain.GetPtr());
    // Stops the test before the first two members are fetched by index.
    ASSERT_GE(chain->GetCount(), 2);
    EXPECT_EQ(chain->Get(0)->GetSrcType(), kRGB);
    EXPECT_EQ(chain->Get(0)->GetDstType(kRGB), kRGB);
    // Separations answer as the colour transform they are built on.
    EXPECT_EQ(chain->Get(1)->GetSrcType(), 0u);
    EXPECT_EQ(chain->Get(1)->GetDstType(kRGB), kCMYK);
    // The search gives null when no member of the list has the class. Four inks get by with the
    // ordinary separation.
    EXPECT_EQ(FindTrafoByClass(chain, "HLMultiColorGeneration"), nullptr);
    EXPECT_TRUE(spy.modelModes.empty());

    const HLBytes bytes = HLWriteProfileBytes(*probe.GetProfile(), 0);
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSigCmykData);
    EXPECT_EQ(StrandReadLut(bytes, cmsSigAToB0Tag).grid, 9);
    // LittleCMS takes RGB doubles on 0..1, unlike ink values, which run 0..100. White must come
    // out without ink, and black must use the black channel for more than half.
    const auto out = StrandLcmsConvert(bytes, TYPE_RGB_DBL, TYPE_CMYK_DBL, 4, {{1, 1, 1}, {0, 0, 0}});
    ASSERT_EQ(out.size(), 2u);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(out[0][c], 0, 0.5) << c;
    EXPECT_GT(out[1][3], 50);
}

TEST(StrandColorSeparation, ACMYKSourceOnSevenInksUsesTheMulticolourGeneration)
{
    const HLColorType seven = HLColorTypeForChannels(7);
    HLMatrix device, measured;
    StrandRampChart(seven, 0.1, device, measured);
    StrandProfilerDataProbe probe;
    probe.SetData(device, measured);
    probe.SetOption("SrcSpace", "CMYK");
    StrandLinearizationSpy spy;
    spy.sample = false;
    // Neither the generation nor the sampling runs. The spy records mode, model and chain before
    // it consults these switches, so the structure can be checked without the cost.
    spy.calculateGeneration = false;
    StrandExpectRuns([&] { StrandCalcColorSeparation(probe, spy, nullptr); });
    ASSERT_TRUE(spy.chain.IsValid());
    auto* chain = static_cast<HLTrafoList*>(spy.chain.GetPtr());
    EXPECT_EQ(chain->Get(0)->GetSrcType(), kCMYK);
    EXPECT_EQ(FindTrafoByClass(chain, "HLColorSeparationBase"), nullptr);
    ASSERT_NE(FindTrafoByClass(chain, "HLMultiColorGeneration"), nullptr);
    EXPECT_EQ(spy.generationMode, 4);
    ASSERT_EQ(spy.modelModes.size(), 1u);
    EXPECT_EQ(spy.modelModes[0], 512);
    EXPECT_TRUE(spy.generationModel.IsValid());
    // The option was not set by the test, so the routine has stored the mode it chose, and it
    // agrees with the mode the generation object reported.
    EXPECT_EQ(probe.GetOption("MultiColorGeneration", "", false), HLString("4"));
}

TEST(StrandColorSeparation, LinearisationCurvesEndTheChainSmoothedByHalf)
{
    HLMatrix device, measured;
    // At this gain a tone of 45 prints as close to 50, since 0.45 + 0.2 x 0.45 x 0.55 = 0.4995.
    // Inverse curves should therefore lower a request for 50, which the last check on the curves
    // relies on.
    StrandRampChart(kCMYK, 0.2, device, measured);
    StrandProfilerDataProbe probe;
    probe.SetData(device, measured);
    StrandSetOptions(probe, {{"SrcSpace", "CMYK"}, {"ColorSeparationLinearization", "1"}});
    StrandLinearizationSpy spy;
    spy.sample = false;
    StrandExpectRuns([&] { StrandCalcColorSeparation(probe, spy, nullptr); });
    ASSERT_TRUE(spy.chain.IsValid());
    auto* chain = static_cast<HLTrafoList*>(spy.chain.GetPtr());
    EXPECT_EQ(FindTrafoByClass(chain, "HLColorSeparationBase"), nullptr);
    // The cast goes by class name and gives null for any other type, so the assertion below
    // confirms that the chain really ends in the curves.
    auto* curves = static_cast<HLColorLinearization*>(chain->GetLast()->DynamicCast("HLColorLinearization"));
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->GetChannelCount(), 4);
    EXPECT_EQ(spy.inkLimitCalls, 1);
    EXPECT_EQ(spy.smoothing, std::vector<double>{0.5});
    // The gaining press is linearised: a 50 % request prints less ink.
    EXPECT_LT(curves->ApplyCurves(HLVector(4, kCMYK, 50, 50, 50, 50)).At(0), 48);
    EXPECT_EQ(probe.GetOption("InkLimitChannel", "", false), HLString("100 100 100 100"));
}

// ---- InkSplitDeviceLink -------------------------------------------------------------------------

TEST(StrandInkSplitDeviceLink, ListedChannelsSplitOntoFurtherInks)
{
    StrandProfiler profiler;
    // The channel list starts with 4 inputs and 6 outputs, followed by pairs of source and target:
    // 0 goes to 4 and 1 goes to 5. The curve list starts with its source and target channel, 0 and
    // 0, followed by four curve numbers.
    StrandSetOptions(profiler, {{"InkSplitChannels", "4 6 0 4 1 5"}, {"InkSplitCurves", "0 0 10 40 70 90"}});
    StrandLinearizationSpy spy;
    StrandExpectRuns([&] { StrandCalcInkSplitDeviceLink(profiler, spy, nullptr); });
    EXPECT_EQ(profiler.GetOption("InkSplitPreserveChannels", "", false), HLString("1"));
    ASSERT_TRUE(spy.split.IsValid());
    const HLMatrix& m = spy.split->GetMatrix();
    ASSERT_EQ(m.GetHeight(), 6);
    ASSERT_EQ(m.GetWidth(), 4);
    for (int32_t k = 0; k < 6; ++k)
        for (int32_t j = 0; j < 4; ++j) {
            // Rows are outputs and columns are inputs. The diagonal keeps the four original inks
            // in place, and the two extra ones come from the listed pairs.
            const double expected = (j == k) || (j == 0 && k == 4) || (j == 1 && k == 5) ? 1 : 0;
            EXPECT_EQ(m.Get(k, j), expected) << j << " to " << k;
        }
    ASSERT_EQ(spy.splitCurves.size(), 1u);
    // The option asked for 10, 40, 70 and 90, yet the last two reach the step as 40, so they are
    // held down to the second number.
    EXPECT_EQ(spy.splitCurves[0], (std::vector<double>{0, 0, 10, 40, 40, 40}));
    EXPECT_EQ(spy.chainGrid, 2);

    const HLBytes bytes = HLWriteProfileBytes(*profiler.GetProfile(), 0);
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSigCmykData);
    EXPECT_EQ(cmsGetPCS(lcms.Get()), cmsSig6colorData);
    const StrandLutHeader lut = StrandReadLut(bytes, cmsSigAToB0Tag);
    EXPECT_EQ(lut.grid, 2);
    EXPECT_EQ(lut.inputs, 4);
    EXPECT_EQ(lut.outputs, 6);
    // Magenta alone reaches its own channel and the sixth ink.
    const cmsUInt32Number sixInks = COLORSPACE_SH(PT_MCH6) | CHANNELS_SH(6) | BYTES_SH(0) | FLOAT_SH(1);
    // Float ink values run 0..100.
    const auto out = StrandLcmsConvert(bytes, TYPE_CMYK_DBL, sixInks, 6, {{0, 50, 0, 0}});
    ASSERT_EQ(out.size(), 1u);
    // Cyan is 0, so its own channel and the fifth ink fed from it both stay empty. Magenta at 50
    // goes undivided to both of its targets, because no curve was given for it.
    EXPECT_NEAR(out[0][0], 0, 1);
    EXPECT_NEAR(out[0][1], 50, 1);
    EXPECT_NEAR(out[0][4], 0, 1);
    EXPECT_NEAR(out[0][5], 50, 1);
}

TEST(StrandInkSplitDeviceLink, BadCurvesAndAnAutomaticSplitWithoutDataAreRefused)
{
    // The curve of the first case falls from 50 to 40, where the accepted one above rises from 10
    // to 40. The automatic split has to work out its channels from measurements, and a profiler
    // without any answers with a different code.
    const struct {
        StrandOption channels;
        StrandOption curves;
        int32_t code;
    } cases[] = {
        {{"InkSplitChannels", "4 6 0 4"}, {"InkSplitCurves", "0 4 50 40 0 0"}, ArgErr},
        {{"InkSplitChannels", "Auto"}, {"InkSplitCurves", ""}, PtrInvalid},
        {{"InkSplitChannels", ""}, {"InkSplitCurves", ""}, ArgErr},
    };
    for (const auto& c : cases) {
        StrandProfiler profiler;
        StrandSetOptions(profiler, {c.channels, c.curves});
        profiler.GetProfile()->SetDescription("before");
        StrandLinearizationSpy spy;
        EXPECT_EQ(StrandRaisedCode([&] { StrandCalcInkSplitDeviceLink(profiler, spy, nullptr); }), c.code)
            << c.channels.value;
        EXPECT_EQ(profiler.GetProfile()->GetDescription(), HLString("before"));
    }
}
