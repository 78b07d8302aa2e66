#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLOptimizeColorants.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

void ExpectMonitorXYZ(const HLVector& xyz, const HLVector& expected, double tolerance)
{
    ASSERT_EQ(xyz.GetColorType(), kXYZ);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(xyz.At(i), expected.At(i), tolerance) << i;
}

}  // namespace

TEST(HLMonitorTrafo, InitialStateIsTheDefaultDisplay)
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    EXPECT_STREQ(model->GetClassName(), "HLCIETrafo");
    ASSERT_NE(model->GetMatrixTrafo(), nullptr);
    ASSERT_NE(model->GetToneCurves(), nullptr);
    ASSERT_NE(model->GetCalibrationCurves(), nullptr);
    EXPECT_EQ(model->GetCorrection(), nullptr);
    EXPECT_EQ(model->GetInverseCorrection(), nullptr);
    EXPECT_TRUE(model->GetCalibrationCurves()->IsIdentity(0));
    EXPECT_EQ(model->GetToneCurves()->GetCurve(2).GetValues().At(0), 2.0);

    const HLVector d50 = HLMakeD50White();
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), d50, 1e-9);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 0, 0, 0)), HLVector(3, kXYZ, 0, 0, 0), 1e-9);
    HLVector white = model->ConvertTo(kRGB, d50);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(white.At(i), 255, 0.01) << i;
    // Gamma 2.0: half the device value is a quarter of the light.
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 127.5, 127.5, 127.5)), d50 * 0.25, 1e-9);
    // The primaries have the chromaticities of the engine's default RGB conversion.
    HLObjectPtr<HLRGBXYZMatrixTrafo> plain(new HLRGBXYZMatrixTrafo(0, 0), true);
    HLVector own[3], given[3];
    model->GetMatrixTrafo()->GetPrimaries(own[0], own[1], own[2]);
    plain->GetPrimaries(given[0], given[1], given[2]);
    for (int32_t p = 0; p < 3; ++p)
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_NEAR(own[p].At(i) / own[p].Sum(), given[p].At(i) / given[p].Sum(), 1e-9) << p << i;
}

TEST(HLMonitorTrafo, PartsApplyInOrderAndInvert)
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    model->SetCalibrationGammas(HLVector(3, 0, 0.5, 1, 1));
    // Calibration sqrt, then the tone curve squares: the red channel becomes linear.
    HLVector red = model->DoTrafo(HLVector(3, kRGB, 127.5, 0, 0));
    HLVector r, g, b;
    model->GetMatrixTrafo()->GetPrimaries(r, g, b);
    ExpectMonitorXYZ(red, r * 0.5, 1e-9);

    // A correction that halves every value sits between calibration and tone curves.
    model->SetCorrection(new HLFactorTrafo(HLVector(3, 0, 0.5, 0.5, 0.5)), new HLFactorTrafo(HLVector(3, 0, 2, 2, 2)),
                         true);
    ASSERT_NE(model->GetCorrection(), nullptr);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 0, 0)), r * 0.25, 1e-9);
    for (const HLVector& c : {HLVector(3, kRGB, 200, 30, 90), HLVector(3, kRGB, 12, 250, 128)}) {
        HLVector back = model->ConvertTo(kRGB, model->DoTrafo(c));
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(back.At(i), c.At(i), 1e-9) << i;
    }
    // Half a pair is no correction.
    model->SetCorrection(new HLFactorTrafo(HLVector(3, 0, 0.5, 0.5, 0.5)), nullptr, true);
    EXPECT_EQ(model->GetCorrection(), nullptr);

    model->SetToneGamma(1.0);
    model->SetToneCurves(nullptr);
    model->SetCalibrationCurves(nullptr);
    EXPECT_EQ(model->GetToneCurves(), nullptr);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 127.5, 0, 0)), r * 0.5, 1e-9);
    model->Reset();
    ASSERT_NE(model->GetToneCurves(), nullptr);
    EXPECT_TRUE(model->GetCalibrationCurves()->IsIdentity(0));
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 0, 0)), r, 1e-9);
}

TEST(HLMonitorTrafo, ColoursAndCurvesAreSetOnTheModel)
{
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    const HLVector red(3, kXYZ, 40, 21, 2), green(3, kXYZ, 35, 70, 12), blue(3, kXYZ, 18, 8, 95);
    model->SetPrimaries(red, green, blue);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), red + green + blue, 1e-9);
    const HLVector white(3, kXYZ, 95.047, 100, 108.883);
    model->SetWhite(white);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), white, 1e-9);
    model->SetBlack(HLVector(3, kXYZ, 0.3, 0.3, 0.4));
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 0, 0, 0)), HLVector(3, kXYZ, 0.3, 0.3, 0.4), 1e-9);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), white, 1e-9);

    HLCurveLinearization curve;
    curve.SetGamma(0);  // CIE lightness decoding
    model->SetToneCurveAll(curve);
    HLColorLinearization copy(kRGB);
    copy.GetCurve(1).SetGamma(3);
    model->SetToneCurves(&copy);
    copy.GetCurve(1).SetGamma(1);  // the model keeps its own copy
    EXPECT_EQ(model->GetToneCurves()->GetCurve(1).GetValues().At(0), 3);
    EXPECT_TRUE(model->GetToneCurves()->GetCurve(0).IsIdentity(0));
}

namespace {

// A patch per level, its red and blue spread about the level (the mean stays the level).
HLMatrix NeutralPatches(const std::vector<double>& levels, double spread = 0)
{
    HLMatrix device(3, static_cast<int32_t>(levels.size()), kRGB);
    for (size_t i = 0; i < levels.size(); ++i)
        device.SetCol(static_cast<int32_t>(i), HLVector(3, kRGB, levels[i] - spread / 2, levels[i], levels[i] + spread / 2));
    return device;
}

// A cube grid of device values with steps + 1 levels per channel, 0 .. top.
HLMatrix CubePatches(int32_t steps, double top = 255)
{
    const int32_t n = steps + 1;
    HLMatrix device(3, n * n * n, kRGB);
    int32_t c = 0;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t g = 0; g < n; ++g)
            for (int32_t b = 0; b < n; ++b)
                device.SetCol(c++, HLVector(3, kRGB, top * r / steps, top * g / steps, top * b / steps));
    return device;
}

HLMatrix Measure(HLTrafo& display, const HLMatrix& device)
{
    HLMatrix xyz(3, device.GetWidth(), kXYZ);
    for (int32_t i = 0; i < device.GetWidth(); ++i)
        xyz.SetCol(i, display.DoTrafo(device.GetCol(i)));
    return xyz;
}

// The curves that the tone-curve fit must give for gamma-2.2 patches at the levels: the
// normalised pairs, fitted (ten points or more) or interpolated, with the slopes limited.
HLColorLinearization ExpectedToneCurves(const std::vector<double>& levels, bool interpolate = false)
{
    const int32_t k = static_cast<int32_t>(levels.size());
    HLVector d(k), r(k);
    const double top = *std::max_element(levels.begin(), levels.end());
    const double low = std::pow(*std::min_element(levels.begin(), levels.end()) / 255, 2.2);
    const double high = std::pow(top / 255, 2.2);
    std::vector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t i = 0; i < k; ++i) {
        d[i] = sorted[i] / top;
        r[i] = (std::pow(sorted[i] / 255, 2.2) - low) / (high - low);
    }
    HLColorLinearization curves(kRGB);
    for (int32_t c = 0; c < 3; ++c) {
        if (k >= 10 && !interpolate)
            curves.GetCurve(c).Fit(d, r, 0, 256);
        else
            curves.GetCurve(c).Interpolate(d, r, 256);
    }
    HLColorLinearization::LimitSlope(&curves, 0.01, 10);
    return curves;
}

void ExpectSameCurves(const HLColorLinearization& a, const HLColorLinearization& b, const char* what)
{
    for (int32_t c = 0; c < 3; ++c) {
        const HLVector va = a.GetCurve(c).GetValues(), vb = b.GetCurve(c).GetValues();
        ASSERT_EQ(va.GetDim(), vb.GetDim()) << what;
        for (int32_t i = 0; i < va.GetDim(); ++i)
            ASSERT_NEAR(va.At(i), vb.At(i), 1e-6) << what << " channel " << c << " entry " << i;
    }
}

// A display of gamma 2.2 with the model's default matrix.
HLObjectPtr<HLMonitorTrafo> GammaDisplay()
{
    HLObjectPtr<HLMonitorTrafo> display(new HLMonitorTrafo(), true);
    display->SetToneGamma(2.2);
    return display;
}

}  // namespace

TEST(HLMonitorTrafo, PrimariesComeFromTheFirstNearestPatches)
{
    HLMatrix device(3, 6, kRGB);
    HLMatrix measured(3, 6, kXYZ);
    const HLVector patches[6] = {HLVector(3, kRGB, 250, 0, 0), HLVector(3, kRGB, 255, 0, 5),
                                 HLVector(3, kRGB, 0, 255, 0), HLVector(3, kRGB, 0, 0, 255),
                                 HLVector(3, kRGB, 255, 255, 255), HLVector(3, kRGB, 0, 0, 0)};
    const HLVector xyz[6] = {HLVector(3, kXYZ, 40, 20, 2), HLVector(3, kXYZ, 30, 30, 30), HLVector(3, kXYZ, 35, 70, 12),
                             HLVector(3, kXYZ, 18, 8, 95), HLVector(3, kXYZ, 90, 95, 100), HLVector(3, kXYZ, 0.5, 0.5, 0.6)};
    for (int32_t i = 0; i < 6; ++i) {
        device.SetCol(i, patches[i]);
        measured.SetCol(i, xyz[i]);
    }
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    model->SetPrimariesFromPatches(device, measured);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 255, 255)), xyz[4], 1e-9);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 0, 0, 0)), xyz[5], 1e-9);
    HLVector r, g, b;
    model->GetMatrixTrafo()->GetPrimaries(r, g, b);
    // The primaries keep the chromaticities measured; red is the first of two patches as near.
    const HLVector red = r - xyz[5];
    EXPECT_NEAR(red.At(0) / red.Sum(), 40.0 / 62, 0.02);
    EXPECT_NEAR(red.At(1) / red.Sum(), 20.0 / 62, 0.02);
}

TEST(HLMonitorTrafo, ToneCurvesFromNeutralPatches)
{
    HLObjectPtr<HLMonitorTrafo> display = GammaDisplay();
    const std::vector<double> nine = {0, 30, 60, 90, 120, 150, 180, 210, 255};
    std::vector<double> ten = nine;
    ten.push_back(235);
    // A tenth patch of spread 0.5 still counts as neutral: ten points are fitted.
    for (double spread : {0.5, 0.51}) {
        HLMatrix device = NeutralPatches(nine);
        HLMatrix extra = NeutralPatches({235}, spread);
        HLMatrix all(3, 10, kRGB);
        for (int32_t i = 0; i < 9; ++i)
            all.SetCol(i, device.GetCol(i));
        all.SetCol(9, extra.GetCol(0));
        HLMatrix measured = Measure(*display, NeutralPatches(ten));
        HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
        model->FitToneCurves(all, measured);
        ExpectSameCurves(*model->GetToneCurves(), ExpectedToneCurves(spread <= 0.5 ? ten : nine),
                         spread <= 0.5 ? "ten fitted" : "nine interpolated");
    }
    // Fitting and interpolating the ten points differ by more than the test's tolerance.
    const HLVector fitted = ExpectedToneCurves(ten).GetCurve(0).GetValues();
    const HLVector interpolated = ExpectedToneCurves(ten, true).GetCurve(0).GetValues();
    EXPECT_GT(std::abs((fitted - interpolated).MaxAbs()), 1e-3);
    // The fitted curves follow the display's gamma.
    std::vector<double> many;
    for (int32_t i = 0; i <= 16; ++i)
        many.push_back(255.0 * i / 16);
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    model->FitToneCurves(NeutralPatches(many), Measure(*display, NeutralPatches(many)));
    for (double x : {0.25, 0.5, 0.75})
        EXPECT_NEAR(model->GetToneCurves()->GetCurve(1).Apply(x), std::pow(x, 2.2), 0.01) << x;
}

TEST(HLMonitorTrafo, ToneCurveFitRefusesDegenerateData)
{
    HLObjectPtr<HLMonitorTrafo> display = GammaDisplay();
    HLMatrix coloured(3, 2, kRGB);
    coloured.SetCol(0, HLVector(3, kRGB, 255, 0, 0));
    coloured.SetCol(1, HLVector(3, kRGB, 0, 10, 0));
    HLMatrix flat(3, 3, kXYZ);
    for (int32_t i = 0; i < 3; ++i)
        flat.SetCol(i, HLVector(3, kXYZ, 20, 20, 20));
    struct Case
    {
        HLMatrix device;
        HLMatrix measured;
        const char* what;
    } cases[] = {
        {coloured, Measure(*display, coloured), "no neutral patch"},
        {NeutralPatches({0, 0, 0}), Measure(*display, NeutralPatches({0, 0, 0})), "all levels 0"},
        {NeutralPatches({0, 128, 255}), flat, "a flat response"},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
        EXPECT_EQ(Raised([&] { model->FitToneCurves(c.device, c.measured); }).GetCode(), DimMismatch) << c.what;
        EXPECT_EQ(model->GetToneCurves()->GetCurve(0).GetValues().At(0), 2.0) << c.what << ": curves unchanged";
    }
}

TEST(HLMonitorTrafo, PrimaryFitFindsTheDisplaysPrimaries)
{
    HLObjectPtr<HLMonitorTrafo> display = GammaDisplay();
    display->SetPrimaries(HLVector(3, kXYZ, 45, 23, 2), HLVector(3, kXYZ, 33, 68, 10), HLVector(3, kXYZ, 15, 7, 75));
    const HLMatrix device = CubePatches(2);
    const HLMatrix measured = Measure(*display, device);
    HLObjectPtr<HLMonitorTrafo> model = GammaDisplay();
    model->SetWhite(display->DoTrafo(HLVector(3, kRGB, 255, 255, 255)));
    // Four device rows are no RGB data: nothing changes.
    HLMatrix four(4, device.GetWidth());
    const HLVector before = model->DoTrafo(HLVector(3, kRGB, 255, 0, 0));
    model->FitPrimaries(four, measured, true);
    ExpectMonitorXYZ(model->DoTrafo(HLVector(3, kRGB, 255, 0, 0)), before, 0);
    model->FitPrimaries(device, measured, true);
    for (const HLVector& c : {HLVector(3, kRGB, 255, 0, 0), HLVector(3, kRGB, 0, 255, 0), HLVector(3, kRGB, 40, 90, 200)})
        ExpectMonitorXYZ(model->DoTrafo(c), display->DoTrafo(c), 0.5);
}

TEST(HLMonitorTrafo, CorrectionNeedsThirtyUsablePatches)
{
    HLObjectPtr<HLMonitorTrafo> display = GammaDisplay();
    const HLMatrix cube = CubePatches(3);  // 64 patches
    auto firstColumns = [](const HLMatrix& m, int32_t n) {
        HLMatrix head(3, n, m.GetColorType());
        for (int32_t i = 0; i < n; ++i)
            head.SetCol(i, m.GetCol(i));
        return head;
    };
    HLObjectPtr<HLMonitorTrafo> model = GammaDisplay();
    struct Case
    {
        int32_t usable;
        double extra;  // the red value of one more patch, -1 for none
        bool corrected;
    } cases[] = {{29, -1, false}, {30, -1, true}, {29, 256.5, false}, {29, 256.0, true}};
    for (const Case& c : cases) {
        HLMatrix device = firstColumns(cube, c.usable + (c.extra >= 0));
        if (c.extra >= 0)
            device.SetCol(c.usable, HLVector(3, kRGB, c.extra, 100, 30));
        model->FitCorrection(device, Measure(*display, device));
        EXPECT_EQ(model->GetCorrection() != nullptr, c.corrected) << c.usable << " " << c.extra;
        EXPECT_EQ(model->GetInverseCorrection() != nullptr, c.corrected) << c.usable << " " << c.extra;
    }
    // The second weight's terms join from 50 patches on.
    for (int32_t n : {49, 50}) {
        HLMatrix device = firstColumns(CubePatches(4), n);
        model->FitCorrection(device, Measure(*display, device));
        auto* correction = dynamic_cast<HLRGBMinSqrCorrectionTrafo*>(model->GetCorrection());
        ASSERT_NE(correction, nullptr);
        EXPECT_EQ(correction->GetParamTrafo()->GetDstDim(3), n == 49 ? 12 : 24);
        EXPECT_EQ(correction->DoTrafo(HLVector(3, kRGB, 10, 20, 30)).GetDim(), 3);
    }
    // Three rows or nothing.
    model->FitCorrection(HLMatrix(4, 64), Measure(*display, cube));
    EXPECT_NE(model->GetCorrection(), nullptr);
    // All usable patches alike: no range to scale by.
    HLMatrix same(3, 30, kRGB);
    for (int32_t i = 0; i < 30; ++i)
        same.SetCol(i, HLVector(3, kRGB, 100, 100, 100));
    HLTrafo* kept = model->GetCorrection();
    EXPECT_EQ(Raised([&] { model->FitCorrection(same, Measure(*display, same)); }).GetCode(), DimMismatch);
    EXPECT_EQ(model->GetCorrection(), kept);
}

TEST(HLMonitorTrafo, CorrectionBendsOnlyTheInteriorOfTheCube)
{
    // The display bends the interior of the cube smoothly: its tone curves see a shifted red.
    class BentDisplay : public HLTrafo
    {
    public:
        explicit BentDisplay(HLMonitorTrafo* model) : model_(model) {}
        HLVector DoTrafo(const HLVector& in) override
        {
            HLVector v = in;
            const double r = v.At(0) / 255, g = v.At(1) / 255, b = v.At(2) / 255;
            v[0] += 120 * HLCorrectionWeight(r) * g * (1 - b);
            return model_->DoTrafo(v);
        }

    private:
        HLMonitorTrafo* model_;
    };
    HLObjectPtr<HLMonitorTrafo> display = GammaDisplay();
    HLObjectPtr<BentDisplay> bent(new BentDisplay(display.GetPtr()), true);
    {
        const HLMatrix device = CubePatches(4);
        const HLMatrix measured = Measure(*bent, device);
        HLObjectPtr<HLMonitorTrafo> model = GammaDisplay();
        model->FitCorrection(device, measured);
        auto* correction = dynamic_cast<HLRGBMinSqrCorrectionTrafo*>(model->GetCorrection());
        ASSERT_NE(correction, nullptr);
        EXPECT_STREQ(correction->GetClassName(), "HLTrafo");
        EXPECT_STREQ(correction->GetParamTrafo()->GetClassName(), "HLTrafo");
        for (double r : {0.0, 255.0})
            for (double g : {0.0, 255.0})
                for (double b : {0.0, 255.0}) {
                    HLVector corner(3, kRGB, r, g, b);
                    HLVector out = correction->DoTrafo(corner);
                    for (int32_t i = 0; i < 3; ++i)
                        EXPECT_NEAR(out.At(i), corner.At(i), 1e-9) << r << " " << g << " " << b;
                }
        for (double grey : {10.0, 128.0, 200.0}) {
            HLVector out = correction->DoTrafo(HLVector(3, kRGB, grey, grey, grey));
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_NEAR(out.At(i), grey, 1e-9) << grey;
        }
        // The model with correction reproduces the bent display better, and inverts.
        HLString report = model->ReportErrors(device, measured, false);
        double without = 0, with = 0, ignored = 0;
        ASSERT_EQ(std::sscanf(report.GetCString(),
                              "HLMonitorTrafo dE without Correction avg/max = %lf / %lf\n"
                              "HLMonitorTrafo dE with Correction avg/max = %lf / %lf",
                              &without, &ignored, &with, &ignored),
                  4)
            << report.GetCString();
        EXPECT_LT(with, without * 0.5) << report.GetCString();
        const HLVector inner(3, kRGB, 128, 190, 60);
        HLVector back = model->ConvertTo(kRGB, model->DoTrafo(inner));
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(back.At(i), inner.At(i), 0.5) << i;
    }
}

TEST(HLMonitorTrafo, ErrorReportWritesItsChartFiles)
{
    HLScratchFolder scratch;
    // The files go to the current folder, which is the scratch folder for the test's length.
    struct CurrentFolder
    {
        char previous[4096] = "";
        CurrentFolder(const std::string& folder)
        {
            EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
            EXPECT_EQ(chdir(folder.c_str()), 0);
        }
        ~CurrentFolder() { EXPECT_EQ(chdir(previous), 0); }
    } current(scratch.Path());
    HLObjectPtr<HLMonitorTrafo> display = GammaDisplay();
    const HLMatrix device = CubePatches(1);
    const HLMatrix measured = Measure(*display, device);
    HLString report = display->ReportErrors(device, measured, true);
    EXPECT_STREQ(report.GetCString(), "HLMonitorTrafo dE without Correction avg/max =   0.0 /   0.0\n"
                                      "HLMonitorTrafo dE with Correction avg/max =   0.0 /   0.0\n");
    for (const char* name : {"monitorRGBSet.txt", "CIESet.txt", "noCorrCIE.txt", "CorrCIE.txt"}) {
        HLObjectPtr<HLColorChart> chart(new HLColorChart(HLFileSpec(scratch.Path(name).c_str())), true);
        ASSERT_EQ(chart->GetDataCount(), 1) << name;
        EXPECT_EQ(chart->GetDataAt(0).GetWidth(), 8) << name;
    }
    HLObjectPtr<HLColorChart> rgb(new HLColorChart(HLFileSpec(scratch.Path("monitorRGBSet.txt").c_str())), true);
    EXPECT_EQ(rgb->GetDataAt(0).Get(0, 7), 255);
}

namespace {

// The primaries fit of a display model made from the chart as the monitor profile makes it: the
// model's own primaries and tone curves first, then the fit through the error function.
struct PrimariesFit
{
    HLObjectPtr<HLMonitorTrafo> model{new HLMonitorTrafo(), true};
    HLMatrix device;
    HLMatrix measured;

    explicit PrimariesFit(const std::string& name)
    {
        HLObjectPtr<HLColorChart> chart(new HLColorChart(HLFileSpec((TestDataFolder() + "/" + name).c_str())), true);
        device = chart->GetData(HLColorTypes::kDeviceClass);
        measured = chart->GetData(HLColorTypes::kCIEClass);
        model->SetPrimariesFromPatches(device, measured);
        model->FitToneCurves(device, measured);
    }
    HLMatrix Linear() const { return model->GetToneCurves()->DoTrafoMatrix(device, nullptr); }
    // The error evaluations of the fit with a black of XYZ 0, as HLMonitorTrafo::FitPrimaries
    // runs it.
    int32_t Evaluations()
    {
        HLOptimizeColorants fit;
        fit.Optimize(model->GetMatrixTrafo(), Linear(), measured, true);
        return fit.GetEvaluations();
    }
};

TEST(HLMonitorTrafo, PrimaryFitOfADamagedChartCostsNoMoreThanThatOfItsChart)
{
    // The damaged chart is the other one with two values of its fourth patch repeated and one
    // cut from the twelfth: its values are read shifted, and no fit of primaries comes close.
    PrimariesFit chart("monitor_primaries_chart.txt");
    PrimariesFit damaged("hostile/monitor_primaries_slow_fit.txt");
    ASSERT_EQ(chart.device.GetWidth(), damaged.device.GetWidth());
    const int32_t plain = chart.Evaluations();
    const int32_t slow = damaged.Evaluations();
    EXPECT_LE(slow, 2 * plain);
    // The bound leaves the chart's own fit as the minimiser's full search finds it.
    PrimariesFit full("monitor_primaries_chart.txt");
    HLOptimizeColorants fit;
    fit.Prepare(full.model->GetMatrixTrafo(), full.Linear(), full.measured, true);
    HLVector params;
    fit.GetParams(params);
    HLMinimizeHookePlus().Minimize(&fit, params);
    fit.SetParams(params);
    for (const HLVector& c : {HLVector(3, kRGB, 255, 0, 0), HLVector(3, kRGB, 0, 255, 0), HLVector(3, kRGB, 0, 0, 255),
                              HLVector(3, kRGB, 40, 90, 200)})
        ExpectMonitorXYZ(chart.model->DoTrafo(c), full.model->DoTrafo(c), 0);
    // Through the model's own fit the damaged chart gives a model all the same.
    HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
    model->SetPrimariesFromPatches(damaged.device, damaged.measured);
    model->FitPrimaries(damaged.device, damaged.measured, true);
    EXPECT_TRUE(std::isfinite(model->DoTrafo(HLVector(3, kRGB, 255, 0, 0)).At(0)));
}

}  // namespace
