// The mix profiler through the library's exports: a printer profile whose tables come from the
// ink-mixing model over the base profile the caller hands in.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "Strandmere/HLStrandmere.h"
#include "StrandEngineLibrary.h"

namespace {

// The chart as the caller holds it: CMYK percentages and the Lab values measured of them.
struct MixExportsChart
{
    // The two lists run in parallel: row i of both belongs to the same patch, so they must be
    // filled together.
    std::vector<HLVector> device;
    std::vector<HLVector> lab;
};

// Shared body of both callbacks. It writes one double per channel into the caller's buffer, four
// for CMYK and three for Lab, and answers 0, or 1 without touching the buffer when the index is
// out of range.
int32_t MixExportsSample(const std::vector<HLVector>& rows, int32_t index, double* values)
{
    if (index < 0 || size_t(index) >= rows.size())
        return 1;
    for (int32_t c = 0; c < rows[size_t(index)].GetDim(); ++c)
        values[c] = rows[size_t(index)].At(c);
    return 0;
}

// The user pointer is the chart named in the data set, so that chart must outlive every call the
// engine makes.
int32_t MixExportsDevice(int32_t index, double* values, void* user)
{
    return MixExportsSample(static_cast<MixExportsChart*>(user)->device, index, values);
}

int32_t MixExportsLab(int32_t index, double* values, void* user)
{
    return MixExportsSample(static_cast<MixExportsChart*>(user)->lab, index, values);
}

// Kept outside the test because the progress callback receives three integers and no pointer to
// the caller's data. The value -1 means it was never called.
int32_t mixExportsLastProgress = -1;

int32_t MixExportsProgress(int32_t done, int32_t, int32_t)
{
    mixExportsLastProgress = done;
    return 0;
}

}  // namespace

class StrandMixProfilerExports : public StrandEngineLibrary
{
};

TEST_F(StrandMixProfilerExports, AMixProfilerSavesAPrinterProfileThatFollowsItsBase)
{
    using HLColorTypes::kCMYK;
    using HLColorTypes::kLab;
    HLScratchFolder scratch;
    const std::string basePath = scratch.Path("base.icc");
    HLObjectPtr<HLICCProfile> base = HLMakePrinterFixture();
    base->WriteToFile(HLFileSpec(basePath.c_str()), kHLICCWriteVersion2, true, true);
    // LittleCMS reads the written file on its own, which gives a reference that does not depend on
    // the engine.
    const HLLcmsProfile original(basePath);
    const HLLcmsTransform toLab(original, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_TRUE(toLab);

    HLProfilerRef profiler = STRAND_BIND(HLNewMixProfilerRef)();
    ASSERT_NE(profiler, nullptr);
    // One spec serves three files in turn: the missing one, the base and the output.
    // HLName2FileSpec points it at the next.
    HLFileSpecRef spec = STRAND_BIND(HLNewFileSpecRef)();
    STRAND_BIND(HLName2FileSpec)(spec, scratch.Path("missing.icc").c_str());
    // Both refusals, a missing file and a null spec, must leave the profiler able to take the real
    // base afterwards.
    EXPECT_NE(STRAND_BIND(HLSetMixProfilerProfile)(profiler, spec), 0);
    EXPECT_EQ(STRAND_BIND(HLSetMixProfilerProfile)(profiler, nullptr), 3);
    STRAND_BIND(HLName2FileSpec)(spec, basePath.c_str());
    EXPECT_EQ(STRAND_BIND(HLSetMixProfilerProfile)(profiler, spec), 0);

    // The chart: the base printer's colours, as LittleCMS gives them, on a two-step grid; every
    // print but the paper measured 8 darker. A model of the data follows them, the mix model's
    // inks all go through the base.
    MixExportsChart chart;
    // Two steps for four inks give 2^4 = 16 patches, the corners of the device space.
    const double steps[] = {0, 100};
    for (double c : steps)
        for (double m : steps)
            for (double y : steps)
                for (double k : steps) {
                    const HLVector cmyk(4, kCMYK, c, m, y, k);
                    HLVector lab = toLab.Apply(cmyk, kLab);
                    // The shift tells the two models apart: a profile built from the data would be
                    // about 8 away from the base, far beyond the limit of 3 checked at the end. An
                    // ink sum of 0 is the paper, which stays unchanged.
                    if (c + m + y + k > 0)
                        lab[0] -= 8.0;
                    chart.device.push_back(cmyk);
                    chart.lab.push_back(lab);
                }
    // The sets hold only a callback and the address of the chart, which therefore lives until the
    // end of the test.
    const HLVectorDataSet device{kCMYK, &MixExportsDevice, &chart};
    const HLVectorDataSet measured{kLab, &MixExportsLab, &chart};
    EXPECT_EQ(STRAND_BIND(HLSetProfilerData)(profiler, int32_t(chart.device.size()), &device, &measured), 0);
    // Grids of 5 keep the tables small: 5^4 = 625 nodes from CMYK and 5^3 = 125 from Lab, in place
    // of the larger counts of size 2.
    const char* const options[][2] = {{"ProfileType", "Printer"}, {"ProfileSize", "2"}, {"GridA2B0", "5"},
                                      {"GridA2B1", "5"},          {"GridA2B2", "5"},    {"GridB2A0", "5"},
                                      {"GridB2A1", "5"},          {"GridB2A2", "5"},    {"GridGamut", "5"},
                                      {"BlackGeneration", "Auto"}, {"InkTotal", "300"}};
    for (const auto& option : options)
        EXPECT_EQ(STRAND_BIND(HLSetProfilerOption)(profiler, option[0], option[1]), 0) << option[0];

    const std::string path = scratch.Path("mix.icc");
    STRAND_BIND(HLName2FileSpec)(spec, path.c_str());
    // Reset just before the save, so the 1000 checked below can only come from this run.
    mixExportsLastProgress = -1;
    ASSERT_EQ(STRAND_BIND(HLSaveProfile)(profiler, spec, &MixExportsProgress, 0), 0);
    EXPECT_EQ(mixExportsLastProgress, 1000);
    // The table step stores the ink options it read.
    char text[64] = "";
    // The test never set this option, so the answer shows that the save itself put it there.
    EXPECT_EQ(STRAND_BIND(HLGetProfilerOption)(profiler, "MixInkCurveType", text), 0);
    EXPECT_STREQ(text, "0");
    STRAND_BIND(HLFreeFileSpecRef)(spec);
    STRAND_BIND(HLFreeHLProfilerRef)(profiler);

    const HLLcmsProfile saved(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(cmsGetDeviceClass(saved.Get()), cmsSigOutputClass);
    EXPECT_EQ(cmsGetColorSpace(saved.Get()), cmsSigCmykData);
    // Made with the same settings as the base transform, so differences come from the profiles and
    // not from the conversion.
    const HLLcmsTransform savedToLab(saved, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_TRUE(savedToLab);
    // Paper, single inks, an overprint and pure black, all of them corners that the chart also
    // contains.
    const double probes[][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {100, 100, 0, 0}, {0, 0, 0, 100}};
    for (const auto& p : probes) {
        const HLVector cmyk(4, kCMYK, p[0], p[1], p[2], p[3]);
        const HLVector a = savedToLab.Apply(cmyk, kLab), b = toLab.Apply(cmyk, kLab);
        const cmsCIELab x{a.At(0), a.At(1), a.At(2)}, y{b.At(0), b.At(1), b.At(2)};
        // This is the plain distance in Lab, so an L* error of 8 alone would already exceed 3.
        EXPECT_LT(cmsDeltaE(&x, &y), 3.0) << p[0] << "/" << p[1] << "/" << p[2] << "/" << p[3];
    }
}
