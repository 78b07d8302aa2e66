// The profile type "DirectLink": which road it takes, the flags of its table builder, its
// colour exception and its 'psid' tag.
#include <gtest/gtest.h>

#include "StrandProfilerDataProbe.h"

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// The probe records which of two overridden methods the profiler enters, and in what order. The
// log only grows, so it holds the calls of each run made on the same probe, while the other fields
// keep just the last table call.
class DirectLinkProbe : public StrandProfilerDataProbe
{
public:
    // The base class is not called here, so this road ends with the log entry and builds no link.
    void CalcLinkFromTrafo(HLProgress*) override { log += "trafo "; }
    void SetDirectLinkTable(HLICCDeviceProfileLink* link, const HLMatrix& device, const HLMatrix& measured,
                            HLTrafo* exception, int32_t gridPoints, bool sameType, HLProgress* progress) override
    {
        log += "table ";
        seenSameType = sameType;
        // A value of -1 covers both a null exception and one of another class; hadException tells
        // the two apart.
        auto* e = dynamic_cast<HLColorException*>(exception);
        hadException = exception != nullptr;
        flags = e ? e->GetFlags() : -1;
        tolerance = e ? e->GetTolerance() : -1;
        // Forwarding to the base keeps the real table building in the run, which lets a test look
        // at the tags of the result as well as at the arguments.
        StrandProfilerDataProbe::SetDirectLinkTable(link, device, measured, exception, gridPoints, sameType, progress);
    }
    std::string log;
    bool seenSameType = false;
    bool hadException = false;
    int32_t flags = -1;
    double tolerance = -1;
};

// A CMYK grid and the same grid a little lighter as the second device's values.
void DirectLinkSetCMYK(DirectLinkProbe& probe)
{
    // Three steps in four inks give 3^4 = 81 columns, the width of the matrix below. Black runs
    // fastest: column 1 is (0, 0, 0, 50) and column 80 is solid in all four inks. Another step in
    // this list needs a wider matrix.
    const double values[] = {0, 50, 100};
    HLMatrix device(4, 81, kCMYK);
    int32_t j = 0;
    for (double c : values)
        for (double m : values)
            for (double y : values)
                for (double k : values) {
                    device.GetRef(0, j) = c;
                    device.GetRef(1, j) = m;
                    device.GetRef(2, j) = y;
                    device.GetRef(3, j) = k;
                    ++j;
                }
    HLMatrix second(device);
    // Scaling leaves 0 at 0 and turns 50 into 45 and 100 into 90, so unprinted paper is the same
    // colour on both devices.
    for (int32_t col = 0; col < second.GetWidth(); ++col)
        for (int32_t c = 0; c < 4; ++c)
            second.GetRef(c, col) *= 0.9;
    probe.SetData(device, second);
    probe.SetOption("GridA2B0", "5");
}

}  // namespace

TEST(StrandProfilerDirectLink, ADeviceTransformHandsTheCallToTheTransformLink)
{
    DirectLinkProbe probe;
    DirectLinkSetCMYK(probe);
    HLObjectPtr<HLTrafo> own(new HLDefaultColorTrafo(kCMYK, kLab), true);
    probe.SetTrafo(own.Get());
    probe.CalcDirectLink(nullptr);
    // The data are set too, so the exact match shows that the transform wins over them: a table
    // call would add "table " to the log.
    EXPECT_EQ(probe.log, "trafo ");
}

TEST(StrandProfilerDirectLink, DeviceDataOfOneTypeMarkTheTableAndTheRoleProfilesGiveItsIdentifiers)
{
    DirectLinkProbe probe;
    DirectLinkSetCMYK(probe);
    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    probe.SetRoleProfile("SrcProfile", cmyk.Get());
    probe.SetRoleProfile("DstProfile", cmyk.Get());
    probe.CalcDirectLink(nullptr);
    EXPECT_EQ(probe.log, "table ");
    EXPECT_TRUE(probe.seenSameType);
    EXPECT_FALSE(probe.hadException);
    HLICCProfile& result = probe.Result();
    EXPECT_EQ(result.GetHeader()->deviceClass, HLICCSig("link"));
    EXPECT_NE(result.FindTag(HLICCSig("A2B0"), false), nullptr);
    EXPECT_NE(result.FindTag(HLICCSig("psid"), false), nullptr);
    EXPECT_NE(result.FindTag(HLICCSig("pseq"), false), nullptr);

    // Exception flag 1 asks for an exception that filters, at the default range.
    probe.SetOption("DLExceptions", "1");
    // The second run overwrites flags, tolerance and hadException, so the checks below see the
    // exception and not the state of the first run.
    probe.CalcDirectLink(nullptr);
    EXPECT_TRUE(probe.hadException);
    // The whole word is compared, 0x80000 together with 1, so a further bit or a missing one fails
    // the test.
    EXPECT_EQ(probe.flags, 0x80001);
    EXPECT_DOUBLE_EQ(probe.tolerance, 0.01);
}

TEST(StrandProfilerDirectLink, CIEInputDataGiveAnAbstractProfile)
{
    DirectLinkProbe probe;
    HLMatrix lab(3, 6, kLab), out(3, 6, kLab);
    const double in[6][3] = {{100, 0, 0}, {50, 0, 0}, {50.05, 0, 0}, {0, 0, 0}, {50, 40, 0}, {50, 0, 40}};
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t c = 0; c < 3; ++c) {
            lab.GetRef(c, j) = in[j][c];
            // Only L* moves, by -2: 100 becomes 98 and 50 becomes 48, while a* and b* pass through
            // unchanged.
            out.GetRef(c, j) = in[j][c] + (c == 0 ? -2.0 : 0.0);
        }
    probe.SetData(lab, out);
    probe.SetOption("GridA2B0", "5");
    probe.CalcDirectLink(nullptr);
    // An empty log means that Lab input reaches neither of the overridden methods, although the
    // profile still gets its A2B0 table.
    EXPECT_EQ(probe.log, "");
    EXPECT_EQ(probe.Result().GetHeader()->deviceClass, HLICCSig("abst"));
    EXPECT_NE(probe.Result().FindTag(HLICCSig("A2B0"), false), nullptr);
}

TEST(StrandProfilerDirectLink, RoleProfileObjectsAreEmbeddedWhenAsked)
{
    DirectLinkProbe probe;
    DirectLinkSetCMYK(probe);
    HLObjectPtr<HLICCProfile> cmyk = HLMakePrinterFixture();
    probe.SetRoleProfile("SrcProfile", cmyk.Get());
    probe.SetRoleProfile("DstProfile", cmyk.Get());
    probe.SetOption("SaveProfiles", "2");
    probe.CalcDirectLink(nullptr);
    // With "2" only the destination profile is embedded; "3" adds the source. Result() is asked
    // again after each run instead of keeping a reference across CalcDirectLink.
    EXPECT_EQ(probe.Result().FindTag(HLICCSig("PSRC"), false), nullptr);
    EXPECT_NE(probe.Result().FindTag(HLICCSig("PDST"), false), nullptr);
    probe.SetOption("SaveProfiles", "3");
    probe.CalcDirectLink(nullptr);
    EXPECT_NE(probe.Result().FindTag(HLICCSig("PSRC"), false), nullptr);
}

TEST(StrandProfilerDirectLink, TwoLabColumnsCloserThanATenthAreOneSample)
{
    // Two columns at L* 50 and 50 + gap map to 48 and 40; every other colour to itself. Merged,
    // they are one sample that maps to their mean, 44; apart, the table keeps near 48 at 50.
    struct Case
    {
        double gap;
        int32_t samples;
        double at50;
    };
    // Of the seven columns, a gap of 0.05 merges two and leaves six samples, with (48 + 40) / 2 =
    // 44 at L* 50. A gap of 0.5 keeps all seven.
    const Case cases[] = {{0.05, 6, 44.0}, {0.5, 7, 48.0}};
    HLScratchFolder scratch;
    for (const Case& c : cases) {
        DirectLinkProbe probe;
        // The last column is also at L* 50 but gets a* 40 below, so it is far from the close pair
        // and stays a sample of its own in both cases.
        const double in[7] = {100, 75, 50, 50 + c.gap, 25, 0, 50};
        HLMatrix lab(3, 7, kLab), out(3, 7, kLab);
        lab.Fill(0);
        for (int32_t j = 0; j < 7; ++j)
            lab.GetRef(0, j) = in[j];
        lab.GetRef(1, 6) = 40;
        // Starting from a copy makes each colour map to itself; the next two lines then change
        // just the close pair.
        out = lab;
        out.GetRef(0, 2) = 48;
        out.GetRef(0, 3) = 40;
        probe.SetData(lab, out);
        probe.SetOption("GridA2B0", "9");
        probe.SetOption("SaveProfilerData", "4");
        probe.CalcDirectLink(nullptr);
        // Both passes write the same path. The profile opened from it is local to the loop body,
        // so it is gone before the next pass writes the file again.
        const std::string path = scratch.Path("abst.icc");
        probe.SaveToFile(HLFileSpec(path.c_str()));

        const HLLcmsProfile abstract(path);
        ASSERT_TRUE(abstract);
        const HLLcmsTransform t(abstract, TYPE_Lab_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
        ASSERT_TRUE(t);
        // The tolerance of 0.5 leaves room for the table's interpolation, yet is far smaller than
        // the 4 between the merged and the separate result.
        EXPECT_NEAR(t.Apply(HLVector(3, kLab, 50.0, 0.0, 0.0), kLab).At(0), c.at50, 0.5) << c.gap;
        // The embedded data are the samples the table was made from, read back as CGATS.
        const std::string text = abstract.Text(cmsSigCharTargetTag);
        cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.data(), cmsUInt32Number(text.size()));
        ASSERT_NE(it8, nullptr) << text;
        EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), c.samples) << c.gap;
        // Row 2, counted from 0, follows the samples at L* 100 and 75. Its first field is the
        // output L*, 44 or 48, not the input near 50. No table lies between, hence the tighter
        // tolerance.
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, 2, 0), c.at50, 1e-3) << c.gap;
        // The two checks above are EXPECTs, which carry on after a failure, so the handle is freed
        // even then.
        cmsIT8Free(it8);
    }
}
