// The integrity correction of printer-profile tables, judged by LittleCMS: the round trip
// B2A -> A2B of the written profile over the colours the table reproduces, the inks of its
// nodes, and the builders that correct their tables.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/HLDefaultProfiles.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

using namespace HLColorTypes;

namespace {

double IntgDeltaE(const HLVector& a, const HLVector& b)
{
    return std::sqrt((a.At(0) - b.At(0)) * (a.At(0) - b.At(0)) + (a.At(1) - b.At(1)) * (a.At(1) - b.At(1)) +
                     (a.At(2) - b.At(2)) * (a.At(2) - b.At(2)));
}

// The colours of the nodes of a B2A grid of the steps, in node order, as the engine reads the
// grid: L* 0 to 100, a* and b* -128 to 128.
std::vector<HLVector> IntgLabGrid(int32_t steps)
{
    std::vector<HLVector> colors;
    for (int32_t i = 0; i < steps; ++i)
        for (int32_t j = 0; j < steps; ++j)
            for (int32_t k = 0; k < steps; ++k)
                colors.emplace_back(3, kLab, 100.0 * i / (steps - 1), -128 + 256.0 * j / (steps - 1),
                                    -128 + 256.0 * k / (steps - 1));
    return colors;
}

// The relative colorimetric round trip B2A -> A2B of a written profile, as LittleCMS runs it.
class IntgRoundTrip
{
public:
    IntgRoundTrip(const HLBytes& bytes, cmsUInt32Number format)
        : lcms_(bytes), fromLab_(lcms_, format, true, INTENT_RELATIVE_COLORIMETRIC, false),
          toLab_(lcms_, format, true, INTENT_RELATIVE_COLORIMETRIC, true)
    {
    }
    explicit operator bool() const { return fromLab_ && toLab_; }
    HLVector Device(const HLVector& lab) const { return fromLab_.Apply(lab, 0); }
    double Error(const HLVector& lab) const { return IntgDeltaE(toLab_.Apply(Device(lab), kLab), lab); }

private:
    HLLcmsProfile lcms_;
    HLLcmsTransform fromLab_;
    HLLcmsTransform toLab_;
};

// The round-trip errors of the colours through a written profile, as LittleCMS reads it.
std::vector<double> IntgLcmsErrors(const HLBytes& bytes, cmsUInt32Number format, const std::vector<HLVector>& colors)
{
    IntgRoundTrip trip(bytes, format);
    EXPECT_TRUE(trip);
    std::vector<double> errors;
    for (const HLVector& lab : colors)
        errors.push_back(trip ? trip.Error(lab) : HUGE_VAL);
    return errors;
}

// The same as the engine reads the tables (its CMYK grids interpolate linearly along black,
// LittleCMS's along cyan).
std::vector<double> IntgEngineErrors(HLICCProfile& profile, const std::vector<HLVector>& colors)
{
    HLObjectPtr<HLTrafo> toDevice(profile.CreatePCSToDeviceTrafo(1, -3, nullptr), true);
    HLObjectPtr<HLTrafo> toPCS(profile.CreateDeviceToPCSTrafo(1, -3, nullptr), true);
    std::vector<double> errors;
    for (const HLVector& lab : colors)
        errors.push_back(IntgDeltaE(HLColorConvert(kLab, toPCS->DoTrafo(toDevice->DoTrafo(lab))), lab));
    return errors;
}

// The grid colours lie within a hair of the nodes (the table's input curves are not exact ramps)
// and read their neighbours a little.
constexpr double kIntgNodeTolerance = 1e-3;

// No colour comes back farther than before (by more than the tolerance); the count of those
// that come back closer by more than 0.05.
int32_t IntgNoneWorse(const std::vector<double>& before, const std::vector<double>& after, double tolerance)
{
    int32_t better = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_LE(after[i], before[i] + tolerance) << i;
        if (after[i] < before[i] - 0.05)
            ++better;
    }
    return better;
}

// The printer fixture (exact CMYK/Lab conversions sampled into a 9-point A2B grid, whose
// interpolation errors the round trip shows), as a printer profile; its B2A tables print at most
// the ink total when one is given.
HLObjectPtr<HLICCProfilePrtr> IntgPrinter(double inkTotal)
{
    HLPrinterFixtureOptions options;
    options.a2bGrid = 9;
    HLObjectPtr<HLTrafoList> limit(new HLTrafoList(), true);
    if (inkTotal > 0) {
        limit->Append(new HLDefaultColorTrafo(kLab, kCMYK), true);
        limit->Append(new HLInkLimitTrafo(inkTotal, HLVector()), true);
        limit->Append(new HLDefaultColorTrafo(kCMYK, kLab), true);
        options.perceptualB2A = limit.Get();
    }
    HLObjectPtr<HLICCProfile> fixture = HLMakePrinterFixture(options);
    HLObjectPtr<HLICCProfilePrtr> printer(new HLICCProfilePrtr(), true);
    static_cast<HLICCProfileBasic&>(*printer) = *fixture;
    return printer;
}

// The colours the fixture's device prints exactly: its own conversions bring them back.
std::vector<HLVector> IntgPrintable(const std::vector<HLVector>& colors)
{
    HLObjectPtr<HLTrafo> toDevice(new HLDefaultColorTrafo(kLab, kCMYK), true);
    HLObjectPtr<HLTrafo> toLab(new HLDefaultColorTrafo(kCMYK, kLab), true);
    std::vector<HLVector> kept;
    for (const HLVector& lab : colors)
        if (IntgDeltaE(toLab->DoTrafo(toDevice->DoTrafo(lab)), lab) < 0.01)
            kept.push_back(lab);
    return kept;
}

// The ink every node of the table prints (its output curves are ramps).
std::vector<double> IntgNodeInks(HLICCProfile& profile, uint32_t signature)
{
    auto* tag = dynamic_cast<HLICCLutTag*>(profile.FindTag(signature, true));
    EXPECT_NE(tag, nullptr);
    std::vector<double> inks;
    HLVector node;
    for (int32_t k = 0; tag && k < static_cast<int32_t>(tag->GetGridNodeCount()); ++k) {
        tag->GetGridNode(node, k);
        inks.push_back(100 * node.Sum());
    }
    return inks;
}

double IntgMostInk(HLICCProfile& profile, uint32_t signature)
{
    const std::vector<double> inks = IntgNodeInks(profile, signature);
    return inks.empty() ? 0 : *std::max_element(inks.begin(), inks.end());
}

}  // namespace

TEST(HLICCProfilePrtrIntegrity, CountBelowTwoChangesNothing)
{
    HLObjectPtr<HLICCProfilePrtr> printer = IntgPrinter(0);
    const HLBytes original = HLWriteProfileBytes(*printer);
    for (int32_t count : {-1, 0, 1}) {
        printer->CorrectIntegrity(count, nullptr);
        EXPECT_EQ(HLWriteProfileBytes(*printer), original) << count;
    }
    printer->CorrectIntegrity(2, nullptr);
    EXPECT_NE(HLWriteProfileBytes(*printer), original);
}

TEST(HLICCProfilePrtrIntegrity, PassesBringPrintableColoursBackCloserWithinTheInkTotal)
{
    const std::vector<HLVector> printable = IntgPrintable(IntgLabGrid(17));
    ASSERT_GT(printable.size(), 200u);
    struct Case
    {
        double inkTotal;
        double separationTotal;
    };
    // Without a separation the table's own most inked node is the limit; with one its total.
    for (const Case& c : {Case{0, 0}, Case{300, 0}, Case{300, 280}}) {
        HLObjectPtr<HLICCProfilePrtr> printer = IntgPrinter(c.inkTotal);
        const std::vector<double> lcmsBefore = IntgLcmsErrors(HLWriteProfileBytes(*printer), TYPE_CMYK_DBL, printable);
        const std::vector<double> engineBefore = IntgEngineErrors(*printer, printable);
        std::vector<double> previous = engineBefore;
        for (int32_t count : {2, 6}) {
            HLObjectPtr<HLICCProfilePrtr> corrected = IntgPrinter(c.inkTotal);
            double separationTotal = 0;
            if (c.separationTotal > 0) {
                auto* separation =
                    new HLGCRSeparation(HLVector(4, kCMYK, 100, 100, 100, 100), 1, 0, 100, c.separationTotal);
                separation->GetBlackPoint(&separationTotal);
                corrected->SetSeparation(separation, true);
            }
            corrected->CorrectIntegrity(count, nullptr);
            // As the engine reads the tables no node comes back farther, and more passes never
            // undo what fewer did.
            const std::vector<double> engineAfter = IntgEngineErrors(*corrected, printable);
            EXPECT_GT(IntgNoneWorse(engineBefore, engineAfter, kIntgNodeTolerance), 100) << c.inkTotal << " count " << count;
            IntgNoneWorse(previous, engineAfter, kIntgNodeTolerance);
            previous = engineAfter;
            EXPECT_LT(HLMean(engineAfter), 0.6 * HLMean(engineBefore)) << c.inkTotal << " count " << count;
            // LittleCMS sees the written tables closer as well.
            const std::vector<double> lcmsAfter =
                IntgLcmsErrors(HLWriteProfileBytes(*corrected), TYPE_CMYK_DBL, printable);
            EXPECT_LT(HLMean(lcmsAfter), 0.85 * HLMean(lcmsBefore)) << c.inkTotal << " count " << count;
            for (uint32_t signature : {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")}) {
                const double limit = separationTotal > 0 ? separationTotal : IntgMostInk(*printer, signature);
                const std::vector<double> before = IntgNodeInks(*printer, signature);
                const std::vector<double> after = IntgNodeInks(*corrected, signature);
                ASSERT_EQ(after.size(), before.size());
                int32_t above = 0;
                for (size_t k = 0; k < before.size(); ++k) {
                    // A node within the limit stays within it; one above it was not made under
                    // the limit and keeps its value.
                    if (before[k] <= limit)
                        EXPECT_LE(after[k], limit + 1e-9) << std::hex << signature << std::dec << " node " << k;
                    else
                        EXPECT_EQ(after[k], before[k]) << std::hex << signature << std::dec << " node " << k;
                    above += before[k] > limit;
                }
                if (separationTotal > 0)
                    EXPECT_GT(above, 0) << std::hex << signature;
            }
        }
    }
}

TEST(HLICCProfilePrtrIntegrity, SameTablesForEveryWorkerCount)
{
    HLBytes first;
    for (const char* threads : {"1", "3", "8"}) {
        const HLScopedEnv workers("HL_THREADS", threads);
        HLObjectPtr<HLICCProfilePrtr> printer = IntgPrinter(300);
        printer->CorrectIntegrity(5, nullptr);
        HLBytes bytes;
        for (uint32_t signature : {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")}) {
            const HLBytes block = HLTagFileBlock(*printer->FindTag(signature, true));
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        if (first.empty())
            first = bytes;
        EXPECT_EQ(bytes, first) << threads;
    }
}

TEST(HLICCProfilePrtrIntegrity, PlaceholderProfileIsNoWorseThanItsUncorrectedTables)
{
    HLScratchFolder scratch;
    const HLFileSpec spec = HLWriteDefaultProfile(kCMYK);
    HLObjectPtr<HLICCProfile> written(new HLICCProfile(), true);
    written->ReadFromFile(spec, 2);
    // The same tables without the correction: the B2A table sampled as the placeholder's is.
    HLObjectPtr<HLICCProfile> plain(new HLICCProfile(), true);
    static_cast<HLICCProfileBasic&>(*plain) = *written;
    HLObjectPtr<HLTrafoList> backward(new HLTrafoList(), true);
    backward->Append(new HLDefaultColorTrafo(kLab, kCMYK), true);
    HLObjectPtr<HLICCLutTag> b2a(new HLICCLutTag(HLICCSig("B2A0"), HLICCSig("mft2")), true);
    b2a->Allocate(3, 4, 2, 2, 3);
    b2a->FillDefault(kLab, kCMYK);
    HLNormalizeTrafoList(backward.Get());
    b2a->SetCLUT(backward.Get(), nullptr);
    plain->AddTag(b2a.Get(), false);
    const std::vector<HLVector> nodes = IntgLabGrid(3);
    const std::vector<double> before = IntgLcmsErrors(HLWriteProfileBytes(*plain), TYPE_CMYK_DBL, nodes);
    const std::vector<double> after = IntgLcmsErrors(HLWriteProfileBytes(*written), TYPE_CMYK_DBL, nodes);
    EXPECT_LE(HLMean(after), HLMean(before) + 1e-4);
    IntgNoneWorse(IntgEngineErrors(*plain, nodes), IntgEngineErrors(*written, nodes), kIntgNodeTolerance);
    // Every node prints within the inks the placeholder's table was made with.
    EXPECT_LE(IntgMostInk(*written, HLICCSig("B2A0")), IntgMostInk(*plain, HLICCSig("B2A0")) + 1e-6);
}

TEST(HLICCProfilePrtrIntegrity, SimulationProfileShowsPrintableColoursCloserAndKeepsItsClipping)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfilePrtr> proof(HLMakeSimulationProfile(printer.Get(), kRGB, nullptr), true);
    // The relative colorimetric B2A table as the builder samples it, without the correction.
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(new HLDefaultColorTrafo(kLab, printer->GetPCS()), true);
    chain->Append(printer->CreatePCSToDeviceTrafo(1, -3, nullptr), true);
    chain->Append(printer->CreateDeviceToPCSTrafo(1, -3, nullptr), true);
    HLXYZTrafoBase* compensation = HLMakeXYZRenderingTrafo(10, 0);
    ASSERT_NE(compensation, nullptr);
    compensation->SetSrcBlack(printer->CalcRoundTripBlack(0, 1));
    chain->Append(compensation, true);
    chain->Append(new HLStandardRGBTrafo(kXYZ, kRGB, 5), true);
    HLObjectPtr<HLICCLutTag> b2a1(new HLICCLutTag(HLICCSig("B2A1"), HLICCSig("mft2")), true);
    b2a1->Allocate(3, 3, 256, 256, 33);
    b2a1->FillDefault(kLab, kRGB);
    HLNormalizeTrafoList(chain.Get());
    b2a1->SetCLUT(chain.Get(), nullptr);
    HLObjectPtr<HLICCProfilePrtr> plain(new HLICCProfilePrtr(), true);
    static_cast<HLICCProfileBasic&>(*plain) = *proof;
    plain->AddTag(b2a1.Get(), false);

    // The colours the printer prints (its own round trip brings them back) are shown closer.
    const HLBytes printerBytes = HLWriteProfileBytes(*printer);
    IntgRoundTrip printerTrip(printerBytes, TYPE_CMYK_DBL);
    ASSERT_TRUE(printerTrip);
    const std::vector<HLVector> grid = IntgLabGrid(33);
    std::vector<HLVector> printable, clipped;
    for (const HLVector& lab : grid)
        (printerTrip.Error(lab) < 0.5 ? printable : clipped).push_back(lab);
    ASSERT_GT(printable.size(), 1000u);
    const std::vector<double> before = IntgLcmsErrors(HLWriteProfileBytes(*plain), TYPE_RGB_DBL, printable);
    const std::vector<double> after = IntgLcmsErrors(HLWriteProfileBytes(*proof), TYPE_RGB_DBL, printable);
    EXPECT_LT(HLMean(after), 0.5 * HLMean(before));
    // Three-channel grids interpolate alike in LittleCMS and the engine: colour by colour too.
    EXPECT_GT(IntgNoneWorse(before, after, 0.02), 1000);

    // Colours the printer cannot print farther than the correction's reach keep their node
    // values: the proof still shows them clipped as the printer prints them.
    auto* corrected = dynamic_cast<HLICCLutTag*>(proof->FindTag(HLICCSig("B2A1"), true));
    ASSERT_NE(corrected, nullptr);
    IntgRoundTrip plainTrip(HLWriteProfileBytes(*plain), TYPE_RGB_DBL);
    int32_t far = 0;
    HLVector a, b;
    for (int32_t k = 0; k < static_cast<int32_t>(b2a1->GetGridNodeCount()); ++k) {
        const HLVector& lab = grid[size_t(k)];
        if (plainTrip.Error(lab) < 2 * HLICCProfilePrtr::kIntegrityReach)
            continue;
        ++far;
        b2a1->GetGridNode(a, k);
        corrected->GetGridNode(b, k);
        EXPECT_EQ(std::string(a.ToString().GetCString()), b.ToString().GetCString()) << lab.ToString().GetCString();
    }
    EXPECT_GT(far, 10000);
}
