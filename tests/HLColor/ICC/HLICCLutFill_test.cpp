/*
 * Checks how a lut tag gets its curves, matrix and grid from colour transforms, first with stub
 * transforms and then against Little CMS. The stubs return a constant and record their inputs, so
 * a test can tell which nodes were visited and what was done to the value afterwards. The last
 * test fills a table from a synthetic CMYK printer, writes it into a profile and compares the
 * values Little CMS computes at the nodes with those stored in the tag. Refused calls are also
 * checked for leaving the tag's bytes as they were.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLMath/HLMathTools.h"
#include "HLTestSupport.h"
#include "HLIO/HLProgress.h"

namespace {

// Records every call: how many, and the inputs of the first two.
class LutFillRecorder : public HLTrafo
{
public:
    explicit LutFillRecorder(int32_t outputs, double value = 0.5) : outputs_(outputs), value_(value) {}
    HLVector DoTrafo(const HLVector& in) override
    {
        // The count before the increment is the index of the call, so this guard keeps the
        // two-element array from being overrun on the third call.
        if (calls < 2)
            first[calls] = in;
        ++calls;
        HLVector out(outputs_, HLNormColorType(outputs_));
        out.Fill(value_);
        return out;
    }
    int32_t calls = 0;
    HLVector first[2];

private:
    int32_t outputs_;
    double value_;
};

class LutFillProgress : public HLProgress
{
public:
    void SetProgress(double fraction) override { last = fraction; }
    // Starts below the valid fractions, so a progress that was not reported differs from one
    // reported as 0.
    double last = -1;
};

// A synthetic printer: CMYK 0..1 to normalised Lab, smooth and inside the Lab range.
class LutFillPrinter : public HLTrafo
{
public:
    static HLVector Lab(double c, double m, double y, double k)
    {
        // With full ink in all four channels the product is 0.45 * 0.55 * 0.7 * 0.15, about 0.026,
        // so L* stays above 2.5. The sums below keep a* within -55..70 and b* within -60..85.
        const double l = 100 * (1 - 0.55 * c) * (1 - 0.45 * m) * (1 - 0.3 * y) * (1 - 0.85 * k);
        const double a = 70 * m - 45 * c - 10 * y;
        const double b = 85 * y - 35 * c - 25 * m;
        return HLVector(3, HLColorTypes::kLab, l, a, b);
    }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector lab = Lab(in.At(0), in.At(1), in.At(2), in.At(3));
        // Maps L* 0..100 and a*, b* -128..128 to 0..1; a neutral a* of 0 becomes 0.5. The Little
        // CMS test undoes this with 100 * x and 256 * x - 128.
        return HLVector(3, HLNormColorType(3), lab.At(0) / 100, (lab.At(1) + 128) / 256, (lab.At(2) + 128) / 256);
    }
};

}  // namespace

TEST(HLICCLutFill, SetCLUTVisitsEveryNodeInOrderAndLimitsValues)
{
    HLICCLutTag tag(HLICCSig("A2B0"), HLICCSig("mft2"));
    tag.Allocate(4, 3, 2, 2, 17);
    HLObjectPtr<LutFillRecorder> high(new LutFillRecorder(3, 1.2), true);
    LutFillProgress progress;
    tag.SetCLUT(high.Get(), &progress);
    // 17 points on four inputs make 17^4 = 83521 nodes, one transform call for each.
    EXPECT_EQ(high->calls, 83521);
    EXPECT_EQ(progress.last, 1.0);
    ASSERT_EQ(high->first[1].GetDim(), 4);
    // The second call sees (0, 0, 0, 1/16): the last input channel runs fastest, in steps of 1 /
    // (17 - 1).
    EXPECT_EQ(high->first[1].At(2), 0.0);
    EXPECT_DOUBLE_EQ(high->first[1].At(3), 1 / 16.0);
    EXPECT_EQ(high->first[1].GetColorType(), HLNormColorType(4));
    uint16_t words[3];
    // The last argument of the raw accessors selects the direction: false reads the table into the
    // buffer, true writes the buffer to the table. Node 83520 is the last one, and its 1.2 was
    // limited to 65535.
    tag.RawGridNode16(83520, words, false);
    EXPECT_EQ(words[0], 65535);

    HLObjectPtr<LutFillRecorder> low(new LutFillRecorder(3, -0.1), true);
    HLICCLutTag lut8(HLICCSig("A2B0"), HLICCSig("mft1"));
    lut8.Allocate8(3, 3, 2);
    lut8.SetCLUT(low.Get(), nullptr);
    // Preset to 1, so that the 0 expected from the limited -0.1 must come from the table.
    uint8_t bytes[3] = {1, 1, 1};
    lut8.RawGridNode8(7, bytes, false);
    EXPECT_EQ(bytes[0], 0);

    EXPECT_EQ(Raised([&] { tag.SetCLUT(nullptr, nullptr); }).GetCode(), InvalidTrafo);
    HLObjectPtr<LutFillRecorder> wrong(new LutFillRecorder(2), true);
    EXPECT_EQ(Raised([&] { tag.SetCLUT(wrong.Get(), nullptr); }).GetCode(), DimMismatch);
}

TEST(HLICCLutFill, OnePointGridIsRefusedAndLeftUntouched)
{
    // One point per input passes the link grid sizes as an explicit quality, but such a grid has
    // no cells: the fill refuses it before writing.
    HLICCLutTag tag(HLICCSig("A2B0"), HLICCSig("mft2"));
    tag.Allocate(3, 3, 2, 2, 1);
    // A snapshot of the whole block, so that a partly written grid or a changed header would show
    // up in the comparison.
    const HLBytes before = HLTagFileBlock(tag);
    HLObjectPtr<LutFillRecorder> trafo(new LutFillRecorder(3), true);
    EXPECT_EQ(Raised([&] { tag.SetCLUT(trafo.Get(), nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(trafo->calls, 0);
    EXPECT_EQ(HLTagFileBlock(tag), before);
}

TEST(HLICCLutFill, DefaultsInvertGrayAndKeepTheGridIdentity)
{
    HLICCLutTag gray(HLICCSig("A2B0"), HLICCSig("mft2"));
    gray.Allocate(1, 3, 256, 256, 2);
    gray.FillDefault(HLColorTypes::kGray, HLColorTypes::kLab);
    uint16_t words[3];
    gray.RawInputEntry16(0, words, false);
    EXPECT_EQ(words[0], 65535);
    gray.RawInputEntry16(255, words, false);
    EXPECT_EQ(words[0], 0);
    // With two grid points node 1 is input 1.0. The gray value goes to the first output channel,
    // while the second stays 0.
    gray.RawGridNode16(1, words, false);
    EXPECT_EQ(words[0], 65535);
    EXPECT_EQ(words[1], 0);
    // The Lab output's L* runs up to 0xFF00.
    gray.RawOutputEntry16(255, words, false);
    EXPECT_EQ(words[0], 0xFF00);
    EXPECT_TRUE(gray.GetMatrix().IsIdentity());

    // Output 'GRAY' is inverted after the transform.
    HLICCLutTag toGray(HLICCSig("B2A0"), HLICCSig("mft1"));
    toGray.Allocate8(3, 1, 2);
    HLObjectPtr<LutFillRecorder> quarter(new LutFillRecorder(1, 0.25), true);
    toGray.SetOutputTables(quarter.Get(), HLColorTypes::kLab, HLColorTypes::kGray);
    uint8_t byte = 0;
    toGray.RawOutputEntry8(10, &byte, false);
    // The stub ignores its input, so the inversion must act on its result: (1 - 0.25) * 255 =
    // 191.25, stored as 191. Without it the byte would be 64.
    EXPECT_EQ(byte, 191);

    // Another tag type has no tables: nothing is written and the matrix is ignored.
    HLICCLutTag other(HLICCSig("A2B0"), HLICCSig("mAB "));
    other.SetInputTables(nullptr, 0, 0);
    HLMatrix identity(3, 3);
    identity.SetIdentity();
    other.SetMatrix(identity);
}

TEST(HLICCLutFill, MatrixMustBeThreeByThree)
{
    HLICCLutTag tag(HLICCSig("A2B0"), HLICCSig("mft2"));
    tag.Allocate(3, 3, 2, 2, 2);
    HLMatrix m(3, 3);
    m.SetValues(3, 3, 1.5, -0.25, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 40000.0);
    tag.SetMatrix(m);
    const HLBytes before = HLTagFileBlock(tag);
    EXPECT_EQ(Raised([&] { tag.SetMatrix(HLMatrix(3, 4)); }).GetCode(), DimMismatch);
    EXPECT_EQ(HLTagFileBlock(tag), before);
    HLMatrix read = tag.GetMatrix();
    // 1.5 and -0.25 are whole multiples of 1/65536, so they come back exactly. The 40000 is cut to
    // 32768 - 1/65536, hence the tolerance further down.
    EXPECT_EQ(read.Get(0, 0), 1.5);
    EXPECT_EQ(read.Get(0, 1), -0.25);
    // Beyond the s15Fixed16 range the largest number is stored.
    EXPECT_NEAR(read.Get(2, 2), 32768.0, 1e-4);
}

TEST(HLICCLutFill, FilledTablesAgreeWithLittleCMSAtTheNodes)
{
    const int32_t g = 9;
    for (int32_t flags : {kHLICCWriteVersion2, kHLICCWriteVersion4}) {
        HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("A2B1"), HLICCSig("mft2")), true);
        tag->Allocate(4, 3, 256, 256, g);
        // Has to come before SetCLUT: it sets the curves but also writes a default grid, which
        // would otherwise replace the printer's nodes.
        tag->FillDefault(HLColorTypes::kCMYK, HLColorTypes::kLab);
        HLObjectPtr<LutFillPrinter> printer(new LutFillPrinter(), true);
        tag->SetCLUT(printer.Get(), nullptr);
        HLICCProfile profile;
        profile.GetHeader()->deviceClass = HLICCSig("prtr");
        profile.GetHeader()->colorSpace = HLICCSig("CMYK");
        profile.GetHeader()->pcs = HLICCSig("Lab ");
        profile.SetDescription("filled table");
        profile.AddTag(tag.Get(), false);
        HLLcmsProfile lcms(HLWriteProfileBytes(profile, flags));
        ASSERT_TRUE(lcms);
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        // The relative colorimetric intent selects the A2B1 table filled above. Without
        // cmsFLAGS_NOOPTIMIZE, Little CMS may replace the pipeline by a resampled one, and the
        // comparison would measure that instead.
        cmsHTRANSFORM transform = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(transform, nullptr);
        // What the engine reads back from the table: the node through the output curves, which
        // are the Lab encoding alone and so fold away.
        EXPECT_EQ(tag->CreateOutputTrafo(HLColorTypes::kLab), nullptr);
        double worstL = 0, worstAB = 0, worstFunction = 0;
        // 7 shares no factor with 9, so the stride samples the 6561 nodes without sticking to one
        // coordinate of a channel.
        for (int32_t node = 0; node < g * g * g * g; node += 7) {
            HLVector x = GridIndexToVector(node, 4, g);
            // Little CMS takes CMYK doubles as ink percentages 0..100, while grid coordinates are
            // 0..1.
            double cmyk[4] = {100 * x.At(0), 100 * x.At(1), 100 * x.At(2), 100 * x.At(3)};
            cmsCIELab out;
            cmsDoTransform(transform, cmyk, &out, 1);
            HLVector function = LutFillPrinter::Lab(x.At(0), x.At(1), x.At(2), x.At(3));
            HLVector stored;
            tag->GetGridNode(stored, node);
            HLVector want(3, HLColorTypes::kLab, 100 * stored.At(0), 256 * stored.At(1) - 128, 256 * stored.At(2) - 128);
            worstFunction = std::max(worstFunction, std::fabs(want.At(0) - function.At(0)));
            worstL = std::max(worstL, std::fabs(out.L - want.At(0)));
            worstAB = std::max({worstAB, std::fabs(out.a - want.At(1)), std::fabs(out.b - want.At(2))});
        }
        EXPECT_LT(worstL, 0.001) << flags;
        EXPECT_LT(worstAB, 0.005) << flags;
        // The table holds the function to its 16-bit steps.
        EXPECT_LT(worstFunction, 0.0008) << flags;
        cmsDeleteTransform(transform);
        cmsCloseProfile(lab);
    }
}
