/*
 * Checks the fitting of an RGB model's primaries to measured patches, using synthetic measurements
 * whose right answer is known. The helpers build device patches and run them through a reference
 * model, so a fit against its own data must have error 0 and a fit from displaced primaries must
 * reduce the error. Prepare ties a fit to a model and its patches, and has to come before Calc;
 * Optimize takes the same arguments and changes the model itself. The remaining tests pin the
 * error formula, the refusals for unusable input and the reuse of one fit object over several
 * models.
 */
#include "HLColor/HLOptimizeColorants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

// The colour-type names are used bare here; the directive also keeps this file out of the
// unity batches.
using namespace HLColorTypes;

namespace {

// Device patches: the corners of the RGB cube and random colours, one per column.
HLMatrix OptimizeColorantsTestPatches(int32_t extra)
{
    HLMatrix m(3, 8 + extra, kRGB);
    // Bit 2 - r of the column number selects channel r, so the last channel changes fastest:
    // column 4 is binary 100 and gives (255, 0, 0), column 3 gives (0, 255, 255).
    for (int32_t c = 0; c < 8; ++c)
        for (int32_t r = 0; r < 3; ++r)
            m.GetRef(r, c) = (c >> (2 - r) & 1) ? 255 : 0;
    // The generator starts from the same argument on each call, so the random columns repeat from
    // run to run and a larger extra only appends columns.
    HLRandom random(11);
    for (int32_t c = 8; c < 8 + extra; ++c)
        for (int32_t r = 0; r < 3; ++r)
            m.GetRef(r, c) = random.UniformRange(0, 255);
    return m;
}

// Plays the part of a measurement: column c of the result is exactly what the model predicts for
// device column c, so the two matrices stay paired by column.
HLMatrix OptimizeColorantsTestXYZ(HLRGBXYZBaseTrafo& model, const HLMatrix& device)
{
    HLMatrix xyz(3, device.GetWidth(), kXYZ);
    for (int32_t c = 0; c < device.GetWidth(); ++c)
        xyz.SetCol(c, model.ConvertTo(kXYZ, device.GetCol(c)));
    return xyz;
}

void OptimizeColorantsExpectNear(const HLVector& a, const HLVector& b, double tolerance)
{
    // A fatal assertion leaves only this helper, which keeps the loop from reading past the
    // shorter vector; the calling test goes on.
    ASSERT_EQ(a.GetDim(), b.GetDim());
    for (int32_t i = 0; i < a.GetDim(); ++i)
        EXPECT_NEAR(a.Get(i), b.Get(i), tolerance) << i;
}

}  // namespace

TEST(HLOptimizeColorants, ForgivesOneOutlier)
{
    struct Case {
        std::vector<double> in, out;
    };
    // With four values or more, a largest value far above the rest is pulled down to them and the
    // result comes back in ascending order: 5 among ones becomes 1, while 4 after 1, 2, 3 is kept.
    // Three values or fewer stay as they are.
    const Case cases[] = {
        {{1, 1, 1, 5}, {1, 1, 1, 1}},
        {{5, 1, 1, 1}, {1, 1, 1, 1}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{4, 2, 3, 1}, {1, 2, 3, 4}},
        {{1, 1, 5}, {1, 1, 5}},
        {{2, 9}, {2, 9}},
    };
    for (const Case& c : cases) {
        HLVector v(static_cast<int32_t>(c.in.size()), 0, c.in.data());
        HLOptimizeColorants::ForgiveOutlier(v);
        if (c.in.size() > 3)
            OptimizeColorantsExpectNear(v, HLVector(static_cast<int32_t>(c.out.size()), 0, c.out.data()), 0);
        else
            OptimizeColorantsExpectNear(v, HLVector(static_cast<int32_t>(c.in.size()), 0, c.in.data()), 0);
    }
}

TEST(HLOptimizeColorants, ErrorOfPatchDifferences)
{
    HLStandardRGBTrafo model(kRGB, kXYZ, 3);
    const HLMatrix device = OptimizeColorantsTestPatches(0).GetSubMatrix(0, 0, 3, 4);
    // Measured Lab values at CIE76 distances 1, 1, 1 and 5 from the model's predictions.
    HLCIETrafo cie(0, 0);
    // The Lab conversion has to use the model's own white, taken from device (255, 255, 255), or
    // the offsets added below would not be the distances the fit sees.
    cie.SetWhitePoint(model.ConvertTo(kXYZ, HLVector(3, kRGB, 255, 255, 255)), true);
    const double offsets[4] = {1, 1, 1, 5};
    HLMatrix measured(3, 4, kLab);
    for (int32_t c = 0; c < 4; ++c) {
        HLVector lab = cie.ConvertTo(kLab, model.ConvertTo(kXYZ, device.GetCol(c)));
        // Shifting a* alone makes the CIE76 distance equal to the offset, since the L* and b*
        // differences stay 0.
        lab[1] += offsets[c];
        measured.SetCol(c, lab);
    }
    HLOptimizeColorants fit;
    fit.Prepare(&model, device, measured, false);
    HLVector params, residuals;
    fit.GetParams(params);
    ASSERT_EQ(params.GetDim(), 9);
    // The error is the mean difference plus twice the largest one, and the residuals hold these
    // two terms. The 5 is forgiven, leaving 1, 1, 1, 1: 1 + 2 * 1 = 3.
    EXPECT_NEAR(fit.Calc(residuals, params), 3, 1e-6);
    OptimizeColorantsExpectNear(residuals, HLVector(2, 0, 1.0, 2.0), 1e-6);

    // Three patches: the 5 stays and rules the largest value.
    fit.Prepare(&model, device.GetSubMatrix(0, 1, 3, 3), measured.GetSubMatrix(0, 1, 3, 3), false);
    // Columns 1 to 3 carry the distances 1, 1 and 5, too few to forgive one: the mean is 7 / 3 and
    // twice the largest is 10.
    EXPECT_NEAR(fit.Calc(residuals, params), 7.0 / 3 + 10, 1e-6);
}

TEST(HLOptimizeColorants, Errors)
{
    HLOptimizeColorants fit;
    HLVector params(9, 0), residuals;
    HLError e = Raised([&] { fit.Calc(residuals, params); });
    EXPECT_EQ(e.GetCode(), UndefProc);
    // The line and file carried by the error are fixed values that callers can see, so they are
    // pinned along with the code.
    EXPECT_EQ(e.GetLine(), 649);
    EXPECT_STREQ(e.GetFile(), "AddRGBTrafo");  // the reduced form of the RGB models' source
    // Without a prepared model the vector is emptied, although it came in with nine entries.
    fit.GetParams(params);
    EXPECT_EQ(params.GetDim(), 0);
    EXPECT_EQ(Raised([&] { fit.Optimize(nullptr, HLMatrix(3, 1, kRGB), HLMatrix(3, 1, kXYZ), false); }).GetCode(),
              UndefProc);

    HLStandardRGBTrafo model(kRGB, kXYZ, 3);
    // Prepare accepts an empty patch set, and the parameters can be read; the refusal comes from
    // Calc.
    fit.Prepare(&model, HLMatrix(3, 0, kRGB), HLMatrix(3, 0, kXYZ), false);
    fit.GetParams(params);
    EXPECT_EQ(Raised([&] { fit.Calc(residuals, params); }).GetCode(), DimMismatch);
    const HLMatrix device = OptimizeColorantsTestPatches(0);
    // Eight device patches against five measured columns also pass Prepare and are refused only
    // when Calc compares them.
    fit.Prepare(&model, device, OptimizeColorantsTestXYZ(model, device).GetSubMatrix(0, 0, 3, 5), false);
    EXPECT_EQ(Raised([&] { fit.Calc(residuals, params); }).GetCode(), IndexError);
}

TEST(HLOptimizeColorants, FitsPrimariesToMeasurements)
{
    const HLMatrix device = OptimizeColorantsTestPatches(12);
    HLStandardRGBTrafo reference(kRGB, kXYZ, 3);
    const HLMatrix measured = OptimizeColorantsTestXYZ(reference, device);

    // The model that made the patches keeps its primaries, with error 0.
    HLStandardRGBTrafo same(kRGB, kXYZ, 3);
    HLOptimizeColorants fit;
    HLVector before, after, residuals;
    fit.Prepare(&same, device, measured, false);
    fit.GetParams(before);
    // Calc gets a copy, so that before still holds the untouched starting values for the
    // comparison after Optimize.
    HLVector probe = before;
    EXPECT_NEAR(fit.Calc(residuals, probe), 0, 1e-6);
    fit.Optimize(&same, device, measured, false);
    fit.GetParams(after);
    OptimizeColorantsExpectNear(after, before, 1e-6);

    // A model whose primaries were moved comes closer to the measurements.
    HLStandardRGBTrafo moved(kRGB, kXYZ, 3);
    HLVector red, green, blue;
    moved.GetPrimaries(red, green, blue);
    // A different component is moved in each primary, so the fit has to correct all three and not
    // just a common scale.
    red[0] *= 0.9;
    green[2] += 3;
    blue[1] *= 1.3;
    moved.SetPrimaries(red, green, blue);
    // White and black are read after the primaries were moved, so the later comparison shows what
    // Optimize alone did to them.
    const HLVector white = moved.GetWhite();
    HLVector black;
    moved.GetBlack(black);
    fit.Prepare(&moved, device, measured, false);
    fit.GetParams(probe);
    const double startError = fit.Calc(residuals, probe);
    fit.Optimize(&moved, device, measured, false);
    fit.GetParams(probe);
    const double endError = fit.Calc(residuals, probe);
    // The start must be clearly wrong, or the comparison of the two errors would prove little.
    EXPECT_GT(startError, 1);
    EXPECT_LT(endError, startError);
    OptimizeColorantsExpectNear(moved.GetWhite(), white, 1e-6);
    HLVector blackAfter;
    moved.GetBlack(blackAfter);
    OptimizeColorantsExpectNear(blackAfter, black, 1e-6);

    // With zeroBlack the black becomes 0, the white stays.
    HLStandardRGBTrafo zero(kRGB, kXYZ, 3);
    // A black other than 0 is needed here for the zeroing to be visible.
    HLVector offsetBlack(3, kXYZ, 0.5, 0.5, 0.5);
    zero.SetBlack(offsetBlack);
    const HLVector zeroWhite = zero.GetWhite();
    fit.Optimize(&zero, device, measured, true);
    zero.GetBlack(blackAfter);
    OptimizeColorantsExpectNear(blackAfter, HLVector(3, kXYZ), 1e-9);
    OptimizeColorantsExpectNear(zero.GetWhite(), zeroWhite, 1e-6);
}

TEST(HLOptimizeColorants, ErrorsFollowTheWhiteOfEachPreparedModel)
{
    // One fit object over models of three whites, in turn and back: each error is that of a
    // fresh object, so the Lab conversion kept between evaluations is that of the current white.
    const HLMatrix device = OptimizeColorantsTestPatches(6);
    HLStandardRGBTrafo reference(kRGB, kXYZ, 3);
    const HLMatrix measured = OptimizeColorantsTestXYZ(reference, device);
    HLStandardRGBTrafo a(kRGB, kXYZ, 3), b(kRGB, kXYZ, 3), c(kRGB, kXYZ, 3);
    b.SetWhite(HLVector(3, kXYZ, 90, 95, 70));
    c.SetWhite(HLVector(3, kXYZ, 80, 85, 110));
    HLStandardRGBTrafo* models[3] = {&a, &b, &c};
    HLOptimizeColorants kept;
    for (int32_t i : {0, 1, 2, 1, 0}) {
        HLVector params, residuals, freshResiduals;
        kept.Prepare(models[i], device, measured, false);
        kept.GetParams(params);
        HLVector same = params;
        HLOptimizeColorants fresh;
        fresh.Prepare(models[i], device, measured, false);
        // Exact equality is intended: both objects do the same arithmetic, so state left over from
        // the previous model would show even in the last digits.
        EXPECT_EQ(kept.Calc(residuals, params), fresh.Calc(freshResiduals, same)) << i;
        EXPECT_EQ(fresh.GetEvaluations(), 1);
    }
    // The counter runs over the object's whole life and Prepare does not reset it: five rounds
    // with one Calc each give 5.
    EXPECT_EQ(kept.GetEvaluations(), 5);
    // The whites differ enough to change the error.
    HLVector p0, p1, r;
    kept.Prepare(models[0], device, measured, false);
    kept.GetParams(p0);
    const double e0 = kept.Calc(r, p0);
    kept.Prepare(models[1], device, measured, false);
    kept.GetParams(p1);
    // If the whites gave nearly equal errors, the loop above could pass with a stale conversion.
    EXPECT_GT(std::abs(kept.Calc(r, p1) - e0), 0.1);
}
