// The printer road end to end, through the loaded engine library only: the bundled measurement
// file becomes an ICC printer profile of version 2 and 4 with the options the program sets, and
// LittleCMS reads the files back and judges them against the measurements. Each profile is
// computed once and all its checks run on it in one test (so that a run of one test alone computes
// it once as well); the sanitizer build computes the version 2 profile only.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"
#include "Strandmere/HLStrandmere.h"
#include "StrandEngineLibrary.h"
#include "Strandmere/TonalystBatchSupport.h"

namespace {

constexpr int32_t kPrinterRoadAbort = 18273645;

using PrinterRoadBytes = std::vector<uint8_t>;

// What one save left: its result, every progress report, the ink total the engine used and the
// file's bytes.
struct PrinterRoadRun
{
    int32_t result = -1;
    std::vector<int32_t> done;
    std::vector<int32_t> totals;
    // Seconds from the start of the save to each progress report, and to its end.
    std::vector<double> seconds;
    double elapsed = 0;
    // The same in the process's processor time (every thread's), which follows the work done
    // whatever else the machine is running.
    std::vector<double> cpuSeconds;
    double cpuElapsed = 0;
    double inkTotal = 0;
    std::string inkTotalText;
    PrinterRoadBytes bytes;
};

// The progress callback's record, and the point from which it asks to abort (never when 0).
std::vector<int32_t>* printerRoadDone = nullptr;
std::vector<int32_t>* printerRoadTotals = nullptr;
std::vector<double>* printerRoadSeconds = nullptr;
std::vector<double>* printerRoadCpuSeconds = nullptr;
std::chrono::steady_clock::time_point printerRoadStart;
std::clock_t printerRoadCpuStart = 0;
int32_t printerRoadAbortAt = 0;

double PrinterRoadSecondsSinceStart()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - printerRoadStart).count();
}

double PrinterRoadCpuSecondsSinceStart()
{
    return double(std::clock() - printerRoadCpuStart) / CLOCKS_PER_SEC;
}

int32_t PrinterRoadProgress(int32_t done, int32_t total, int32_t)
{
    printerRoadDone->push_back(done);
    printerRoadTotals->push_back(total);
    printerRoadSeconds->push_back(PrinterRoadSecondsSinceStart());
    printerRoadCpuSeconds->push_back(PrinterRoadCpuSecondsSinceStart());
    return printerRoadAbortAt > 0 && done >= printerRoadAbortAt ? kPrinterRoadAbort : 0;
}

int printerRoadLcmsErrors = 0;

void PrinterRoadLcmsError(cmsContext, cmsUInt32Number, const char*)
{
    ++printerRoadLcmsErrors;
}

std::string PrinterRoadFixturePath()
{
    return TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
}

PrinterRoadBytes PrinterRoadReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return PrinterRoadBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t PrinterRoadBig32(const PrinterRoadBytes& b, size_t at)
{
    return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) | (uint32_t(b.at(at + 2)) << 8) | b.at(at + 3);
}

uint32_t PrinterRoadBig16(const PrinterRoadBytes& b, size_t at)
{
    return (uint32_t(b.at(at)) << 8) | b.at(at + 1);
}

// The offset of a tag's data in the file, 0 when it has none.
size_t PrinterRoadTagOffset(const PrinterRoadBytes& b, uint32_t signature)
{
    const uint32_t count = PrinterRoadBig32(b, 128);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 132 + 12 * size_t(i);
        if (PrinterRoadBig32(b, entry) == signature)
            return PrinterRoadBig32(b, entry + 4);
    }
    return 0;
}

// The device values (percent) of every grid node of an 'mft2' PCS-to-device table, through its
// output curves.
std::vector<std::vector<double>> PrinterRoadB2ANodes(const PrinterRoadBytes& b, uint32_t signature)
{
    const size_t at = PrinterRoadTagOffset(b, signature);
    EXPECT_NE(at, 0u);
    EXPECT_EQ(PrinterRoadBig32(b, at), 0x6D667432u);  // 'mft2'
    const uint32_t inputs = b.at(at + 8), outputs = b.at(at + 9), grid = b.at(at + 10);
    const uint32_t inEntries = PrinterRoadBig16(b, at + 48), outEntries = PrinterRoadBig16(b, at + 50);
    uint32_t nodes = 1;
    for (uint32_t i = 0; i < inputs; ++i)
        nodes *= grid;
    const size_t clut = at + 52 + 2 * size_t(inputs) * inEntries;
    const size_t curves = clut + 2 * size_t(nodes) * outputs;
    std::vector<std::vector<double>> out(nodes, std::vector<double>(outputs));
    for (uint32_t n = 0; n < nodes; ++n) {
        for (uint32_t c = 0; c < outputs; ++c) {
            const double x = PrinterRoadBig16(b, clut + 2 * (size_t(n) * outputs + c)) / 65535.0 * (outEntries - 1);
            const uint32_t lo = std::min<uint32_t>(uint32_t(x), outEntries - 2);
            const double f = x - lo;
            const size_t table = curves + 2 * size_t(c) * outEntries;
            const double y = (1 - f) * PrinterRoadBig16(b, table + 2 * lo) + f * PrinterRoadBig16(b, table + 2 * (lo + 1));
            out[n][c] = 100.0 * y / 65535.0;
        }
    }
    return out;
}

// The patches of the measurement file, read by LittleCMS's CGATS reader.
using PrinterRoadPatches = HLChartPatches;

PrinterRoadPatches PrinterRoadReadPatches()
{
    return HLReadChartPatches(PrinterRoadFixturePath());
}

// Colours through a LittleCMS transform between the profile and Lab, double precision.
std::vector<cmsCIELab> PrinterRoadToLab(cmsHPROFILE profile, const std::vector<std::vector<double>>& cmyk,
                                        cmsUInt32Number intent)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, intent, cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    std::vector<cmsCIELab> out(cmyk.size());
    for (size_t i = 0; t && i < cmyk.size(); ++i)
        cmsDoTransform(t, cmyk[i].data(), &out[i], 1);
    if (t)
        cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    return out;
}

std::vector<std::vector<double>> PrinterRoadToCMYK(cmsHPROFILE profile, const std::vector<cmsCIELab>& colors,
                                                   cmsUInt32Number intent)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL, intent, cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    std::vector<std::vector<double>> out(colors.size(), std::vector<double>(4));
    for (size_t i = 0; t && i < colors.size(); ++i)
        cmsDoTransform(t, &colors[i], out[i].data(), 1);
    if (t)
        cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    return out;
}

struct PrinterRoadStats
{
    double mean = 0;
    double p95 = 0;
};

PrinterRoadStats PrinterRoadDeltaE(const std::vector<cmsCIELab>& a, const std::vector<cmsCIELab>& b)
{
    std::vector<double> d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        d.push_back(cmsCIE2000DeltaE(&a[i], &b[i], 1, 1, 1));
    PrinterRoadStats s;
    if (d.empty())
        return s;
    for (double x : d)
        s.mean += x;
    s.mean /= double(d.size());
    std::sort(d.begin(), d.end());
    s.p95 = d[std::min(d.size() - 1, size_t(0.95 * double(d.size())))];
    return s;
}

// The colorimetric round trip of one profile: the colours A2B1 prints for the 9^4 CMYK grid
// within the ink total, through B2A1 and back (LittleCMS, relative, no optimisation, ΔE00); the
// same for the measured patches within the total; the perceptual neutral ramp; the largest ink
// sum of the B2A nodes; the grid colours that 'gamt' calls out of gamut.
struct PrinterRoadInverseFigures
{
    double mean = 0;
    double p95 = 0;
    double max = 0;
    double darkMean = 0;  // targets below L* 40
    double patchMean = 0;
    int32_t rampReversals = 0;
    double rampChroma = 0;  // largest |a*| or |b*| of the B2A0 ramp through A2B1
    double rampJump = 0;    // largest ink step between neighbouring ramp samples
    double nodeSum = 0;
    int32_t gamutFlags = 0;
    std::string text;
};

PrinterRoadInverseFigures PrinterRoadInverse(const PrinterRoadBytes& bytes, double inkTotal,
                                             const std::vector<std::vector<double>>& patches)
{
    PrinterRoadInverseFigures f;
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    EXPECT_NE(profile, nullptr);
    if (!profile)
        return f;
    auto inside = [&](const std::vector<double>& c) { return c[0] + c[1] + c[2] + c[3] <= inkTotal + 1e-9; };
    std::vector<std::vector<double>> grid;
    for (int c = 0; c < 9; ++c)
        for (int m = 0; m < 9; ++m)
            for (int y = 0; y < 9; ++y)
                for (int k = 0; k < 9; ++k)
                    if (inside({12.5 * c, 12.5 * m, 12.5 * y, 12.5 * k}))
                        grid.push_back({12.5 * c, 12.5 * m, 12.5 * y, 12.5 * k});
    const std::vector<cmsCIELab> targets = PrinterRoadToLab(profile, grid, INTENT_RELATIVE_COLORIMETRIC);
    const std::vector<cmsCIELab> back = PrinterRoadToLab(
        profile, PrinterRoadToCMYK(profile, targets, INTENT_RELATIVE_COLORIMETRIC), INTENT_RELATIVE_COLORIMETRIC);
    std::vector<double> d;
    double dark = 0;
    int32_t darkCount = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        d.push_back(cmsCIE2000DeltaE(&targets[i], &back[i], 1, 1, 1));
        f.mean += d.back();
        if (targets[i].L < 40) {
            dark += d.back();
            ++darkCount;
        }
    }
    f.mean /= double(d.size());
    f.darkMean = darkCount ? dark / darkCount : 0;
    std::sort(d.begin(), d.end());
    f.p95 = d[std::min(d.size() - 1, size_t(0.95 * double(d.size())))];
    f.max = d.back();

    std::vector<std::vector<double>> limited;
    for (const auto& c : patches)
        if (inside(c))
            limited.push_back(c);
    const std::vector<cmsCIELab> patchLab = PrinterRoadToLab(profile, limited, INTENT_RELATIVE_COLORIMETRIC);
    f.patchMean = PrinterRoadDeltaE(patchLab, PrinterRoadToLab(profile,
                                                               PrinterRoadToCMYK(profile, patchLab, INTENT_RELATIVE_COLORIMETRIC),
                                                               INTENT_RELATIVE_COLORIMETRIC))
                      .mean;

    std::vector<cmsCIELab> ramp;
    for (int i = 0; i <= 400; ++i)
        ramp.push_back({100 - 0.25 * i, 0, 0});
    const std::vector<std::vector<double>> rampInks = PrinterRoadToCMYK(profile, ramp, INTENT_PERCEPTUAL);
    const std::vector<cmsCIELab> printed = PrinterRoadToLab(profile, rampInks, INTENT_RELATIVE_COLORIMETRIC);
    for (size_t i = 0; i < printed.size(); ++i) {
        f.rampChroma = std::max({f.rampChroma, std::fabs(printed[i].a), std::fabs(printed[i].b)});
        if (i == 0)
            continue;
        if (printed[i].L > printed[i - 1].L + 1e-6)
            ++f.rampReversals;
        for (int c = 0; c < 4; ++c)
            f.rampJump = std::max(f.rampJump, std::fabs(rampInks[i][c] - rampInks[i - 1][c]));
    }

    for (uint32_t signature : {0x42324130u, 0x42324131u, 0x42324132u})
        for (const std::vector<double>& node : PrinterRoadB2ANodes(bytes, signature)) {
            double sum = 0;
            for (double v : node)
                sum += v;
            f.nodeSum = std::max(f.nodeSum, sum);
        }

    auto* gamut = static_cast<cmsPipeline*>(cmsReadTag(profile, cmsSigGamutTag));
    EXPECT_NE(gamut, nullptr);
    for (size_t i = 0; gamut && i < targets.size(); ++i) {
        const cmsFloat32Number in[3] = {cmsFloat32Number(targets[i].L / 100), cmsFloat32Number((targets[i].a + 128) / 255),
                                        cmsFloat32Number((targets[i].b + 128) / 255)};
        cmsFloat32Number out[1] = {0};
        cmsPipelineEvalFloat(in, out, gamut);
        if (out[0] > 0.5f / 255)
            ++f.gamutFlags;
    }
    cmsCloseProfile(profile);
    char text[400];
    std::snprintf(text, sizeof text,
                  "mean %.3f p95 %.3f max %.3f below L*40 %.3f, patches %.3f, ramp jump %.3f chroma %.3f, "
                  "node sum %.2f of %.1f, gamt flags %d",
                  f.mean, f.p95, f.max, f.darkMean, f.patchMean, f.rampJump, f.rampChroma, f.nodeSum, inkTotal,
                  f.gamutFlags);
    f.text = text;
    return f;
}

}  // namespace

class PrinterRoad : public StrandEngineLibrary
{
protected:
    static bool SanitizerBuild()
    {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#else
        return false;
#endif
    }

    // One save with the program's options; abortAt > 0 answers the abort code from that permille.
    // With a reference profile, the data texts stay empty as the program leaves them.
    PrinterRoadRun Save(bool v4, const char* correction, const std::string& path, int32_t abortAt,
                        const std::string& reference = std::string(), const char* inkTotal = "Auto")
    {
        const PrinterRoadBytes text = PrinterRoadReadFile(PrinterRoadFixturePath());
        const std::string data = reference.empty() ? std::string(text.begin(), text.end()) : std::string();
        EXPECT_TRUE(data.empty() == !reference.empty());
        auto* set = STRAND_BIND(HLSetProfilerOption);
        HLProfilerRef profiler = STRAND_BIND(HLNewHLProfilerRef)();
        if (!reference.empty())
            set(profiler, "RefProfile", reference.c_str());
        const char* const options[][2] = {
            {"DCSData", data.c_str()}, {"PCSData", data.c_str()},   {"ProfileSize", "2"},
            {"GridA2B0", "17"},        {"GridA2B1", "17"},          {"GridA2B2", "17"},
            {"GridB2A0", "33"},        {"GridB2A1", "33"},          {"GridB2A2", "17"},
            {"ProfileFormat", v4 ? "4" : "0"},                      {"Rendering", "0"},
            {"SaveProfilerData", "1"}, {"SaveProfilerInfo", "1"},   {"InkMax", "Auto"},
            {"BlackGeneration", "Auto"},                            {"InkTotal", inkTotal},
            {"MeasurementCorrection", correction},                  {"Copyright", "Copyright test"},
            {"Creator", "Velm"},
        };
        for (const auto& option : options)
            set(profiler, option[0], option[1]);
        HLFileSpecRef spec = STRAND_BIND(HLNewFileSpecRef)();
        STRAND_BIND(HLName2FileSpec)(spec, path.c_str());

        PrinterRoadRun run;
        printerRoadDone = &run.done;
        printerRoadTotals = &run.totals;
        printerRoadSeconds = &run.seconds;
        printerRoadCpuSeconds = &run.cpuSeconds;
        printerRoadAbortAt = abortAt;
        printerRoadStart = std::chrono::steady_clock::now();
        printerRoadCpuStart = std::clock();
        run.result = STRAND_BIND(HLSaveProfile)(profiler, spec, PrinterRoadProgress, 0);
        run.elapsed = PrinterRoadSecondsSinceStart();
        run.cpuElapsed = PrinterRoadCpuSecondsSinceStart();
        printerRoadAbortAt = 0;
        char buffer[200] = "";
        EXPECT_EQ(STRAND_BIND(HLGetProfilerOptionEx)(profiler, ".LastInkTotal", buffer, sizeof buffer), 0);
        run.inkTotalText = buffer;
        run.inkTotal = std::atof(buffer);
        if (run.result == 0)
            run.bytes = PrinterRoadReadFile(path);
        STRAND_BIND(HLFreeFileSpecRef)(spec);
        STRAND_BIND(HLFreeHLProfilerRef)(profiler);
        return run;
    }

    std::string LastSaveError()
    {
        char text[1100] = "";
        STRAND_BIND(HLGetProfilerOptionEx)(nullptr, "LastErrorString", text, sizeof text);
        return text;
    }

    // The profile of that version, saved into a scratch folder.
    PrinterRoadRun SaveVersion(bool v4, const char* correction)
    {
        HLScratchFolder scratch;
        return Save(v4, correction, scratch.Path("printer.icc"), 0);
    }

    static void ExpectProgressAndInkTotal(const PrinterRoadRun& run)
    {
        ASSERT_FALSE(run.done.empty());
        EXPECT_TRUE(std::is_sorted(run.done.begin(), run.done.end()));
        EXPECT_EQ(run.done.back(), 1000);
        EXPECT_TRUE(std::all_of(run.totals.begin(), run.totals.end(), [](int32_t t) { return t == 1000; }));
        EXPECT_GT(run.inkTotal, 200.0) << run.inkTotalText;
        EXPECT_LE(run.inkTotal, 400.0) << run.inkTotalText;
    }

    // The progress follows the work: the report nearest half the save's processor time lies
    // between 30 and 70 %, and a fifth of the way through it has not passed 40 % (unweighed phases
    // passed 50 % there). Processor time, not the clock: on a busy machine the parallel phases get
    // less of the clock than the serial ones, though they do the same work.
    void ExpectProgressFollowsTheTime(const PrinterRoadRun& run)
    {
        if (SanitizerBuild())
            return;  // the sanitizers slow the phases unevenly
        const std::vector<double>& seconds = run.cpuSeconds;
        const double elapsed = run.cpuElapsed;
        ASSERT_FALSE(seconds.empty());
        size_t nearest = 0;
        for (size_t i = 0; i < seconds.size(); ++i)
            if (std::fabs(seconds[i] - elapsed / 2) < std::fabs(seconds[nearest] - elapsed / 2))
                nearest = i;
        // The last report at or before that share of the time.
        auto reachedBy = [&](double share) {
            size_t at = 0;
            while (at + 1 < seconds.size() && seconds[at + 1] <= elapsed * share)
                ++at;
            return run.done[at];
        };
        std::string curve;
        for (int32_t tenth = 1; tenth < 10; ++tenth)
            curve += std::to_string(reachedBy(tenth / 10.0) / 10) + "% ";
        RecordProperty("progress", "at half the time " + std::to_string(run.done[nearest] / 10) +
                                       "%; at each tenth of the time " + curve);
        EXPECT_GE(run.done[nearest], 300) << curve;
        EXPECT_LE(run.done[nearest], 700) << curve;
        EXPECT_LE(reachedBy(0.2), 400) << curve;
    }

    // LittleCMS opens the file without complaint, finds every tag and evaluates every table; the
    // tables have the program's grids. Only measurements give the measurement text.
    static void ExpectReadableByLittleCMS(const PrinterRoadRun& run, uint32_t version, bool measurements = true)
    {
        struct Table
        {
            uint32_t signature;
            uint32_t grid;
        };
        const Table tables[] = {{0x41324230, 17}, {0x41324231, 17}, {0x41324232, 17},
                                {0x42324130, 33}, {0x42324131, 33}, {0x42324132, 17}};
        printerRoadLcmsErrors = 0;
        cmsSetLogErrorHandler(PrinterRoadLcmsError);
        cmsHPROFILE profile = cmsOpenProfileFromMem(run.bytes.data(), cmsUInt32Number(run.bytes.size()));
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(cmsGetEncodedICCversion(profile), version);
        EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigOutputClass);
        EXPECT_EQ(cmsGetColorSpace(profile), cmsSigCmykData);
        EXPECT_EQ(cmsGetPCS(profile), cmsSigLabData);
        for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag,
                                    cmsSigBToA2Tag, cmsSigGamutTag, cmsSigMediaWhitePointTag,
                                    cmsSigProfileDescriptionTag, cmsSigCopyrightTag, cmsSigCharTargetTag}) {
            if (tag == cmsSigCharTargetTag && !measurements) {
                EXPECT_FALSE(cmsIsTag(profile, tag));
                continue;
            }
            EXPECT_TRUE(cmsIsTag(profile, tag)) << std::hex << tag;
            EXPECT_NE(cmsReadTag(profile, tag), nullptr) << std::hex << tag;
        }
        for (const Table& t : tables) {
            const size_t at = PrinterRoadTagOffset(run.bytes, t.signature);
            ASSERT_NE(at, 0u);
            EXPECT_EQ(run.bytes.at(at + 10), t.grid) << std::hex << t.signature;
        }
        for (cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION}) {
            PrinterRoadToLab(profile, {{10, 20, 30, 40}}, intent);
            PrinterRoadToCMYK(profile, {{50, 10, -10}}, intent);
        }
        cmsCloseProfile(profile);
        cmsSetLogErrorHandler(nullptr);
        EXPECT_EQ(printerRoadLcmsErrors, 0);
    }

    // The measured patches through A2B1 (absolute), and the colours of the patches inside the
    // ink limit through B2A1 and back (relative).
    static void ExpectAccuracy(const PrinterRoadRun& run, const char* name)
    {
        const PrinterRoadPatches patches = PrinterRoadReadPatches();
        ASSERT_EQ(patches.cmyk.size(), 1485u);
        cmsHPROFILE profile = cmsOpenProfileFromMem(run.bytes.data(), cmsUInt32Number(run.bytes.size()));
        ASSERT_NE(profile, nullptr);
        const PrinterRoadStats forward =
            PrinterRoadDeltaE(PrinterRoadToLab(profile, patches.cmyk, INTENT_ABSOLUTE_COLORIMETRIC), patches.lab);
        EXPECT_LE(forward.mean, 1.0);
        EXPECT_LE(forward.p95, 2.5);

        std::vector<std::vector<double>> inside;
        for (const auto& c : patches.cmyk)
            if (c[0] + c[1] + c[2] + c[3] <= run.inkTotal)
                inside.push_back(c);
        EXPECT_GT(inside.size(), 1000u);
        const std::vector<cmsCIELab> lab = PrinterRoadToLab(profile, inside, INTENT_RELATIVE_COLORIMETRIC);
        const std::vector<cmsCIELab> back = PrinterRoadToLab(
            profile, PrinterRoadToCMYK(profile, lab, INTENT_RELATIVE_COLORIMETRIC), INTENT_RELATIVE_COLORIMETRIC);
        const PrinterRoadStats roundTrip = PrinterRoadDeltaE(lab, back);
        EXPECT_LE(roundTrip.mean, 1.0);
        RecordProperty(name, "forward mean " + std::to_string(forward.mean) + " p95 " + std::to_string(forward.p95) +
                                 ", round trip mean " + std::to_string(roundTrip.mean));
        cmsCloseProfile(profile);
    }

    // Every node of the three PCS-to-device tables, through their output curves, within the
    // ink total.
    static void ExpectInkLimitedNodes(const PrinterRoadRun& run)
    {
        std::string worstText;
        for (uint32_t signature : {0x42324130u, 0x42324131u, 0x42324132u}) {
            double worst = 0;
            for (const std::vector<double>& node : PrinterRoadB2ANodes(run.bytes, signature)) {
                double sum = 0;
                for (double v : node)
                    sum += v;
                worst = std::max(worst, sum);
            }
            EXPECT_LE(worst, run.inkTotal + 1.0) << std::hex << signature;
            EXPECT_GT(worst, run.inkTotal - 40.0) << "the darkest nodes use the ink total";
            worstText += std::to_string(worst) + " ";
        }
        RecordProperty("ink", "total " + run.inkTotalText + ", largest node sums " + worstText);
    }
};

TEST_F(PrinterRoad, VersionTwoProfile)
{
    // Eight workers on any machine, so the progress is checked as the calling thread reports it
    // for them.
    const HLScopedEnv workers("HL_THREADS", "8");
    const PrinterRoadRun run = SaveVersion(false, "0");
    ASSERT_EQ(run.result, 0) << LastSaveError();
    ExpectProgressAndInkTotal(run);
    ExpectProgressFollowsTheTime(run);
    ExpectReadableByLittleCMS(run, 0x02400000u);
    ExpectAccuracy(run, "v2");
    ExpectInkLimitedNodes(run);
}

TEST_F(PrinterRoad, VersionFourProfile)
{
    if (SanitizerBuild())
        GTEST_SKIP() << "the sanitizer build computes the version 2 profile only";
    const PrinterRoadRun run = SaveVersion(true, "0");
    ASSERT_EQ(run.result, 0) << LastSaveError();
    ExpectProgressAndInkTotal(run);
    ExpectReadableByLittleCMS(run, 0x04200000u);
    ExpectAccuracy(run, "v4");
    ExpectInkLimitedNodes(run);

    // The ID is the MD5 of the file with the flags, the intent and the ID itself zeroed.
    PrinterRoadBytes zeroed = run.bytes;
    std::fill(zeroed.begin() + 44, zeroed.begin() + 48, 0);
    std::fill(zeroed.begin() + 64, zeroed.begin() + 68, 0);
    std::fill(zeroed.begin() + 84, zeroed.begin() + 100, 0);
    unsigned char md5[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(zeroed.data(), zeroed.size(), md5, &n, EVP_md5(), nullptr);
    ASSERT_EQ(n, 16u);
    EXPECT_TRUE(std::equal(md5, md5 + 16, run.bytes.begin() + 84));
}

TEST_F(PrinterRoad, CancelByTheCallbackKeepsTheEarlierFileAndLeavesNoTemporaryFile)
{
    HLScratchFolder scratch;
    const std::string path = scratch.Write("out/printer.icc", "the earlier profile");
    const PrinterRoadRun run = Save(false, "0", path, 500);
    EXPECT_EQ(run.result, kPrinterRoadAbort);
    ASSERT_FALSE(run.done.empty());
    EXPECT_GE(run.done.back(), 500);
    EXPECT_LT(run.done.back(), 1000);
    EXPECT_NE(LastSaveError().find("18273645"), std::string::npos) << LastSaveError();
    EXPECT_EQ(HLScratchFolder::Read(path), "the earlier profile");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("out")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"printer.icc"});
}

// With eight workers computing a table the abort still reaches the host at once: the workers
// stop and the save returns within half a second, with no file and no temporary file.
TEST_F(PrinterRoad, AnAbortAtThirtyPercentReturnsAtOnceWithEightWorkers)
{
    const HLScopedEnv workers("HL_THREADS", "8");
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("out"));
    const PrinterRoadRun run = Save(false, "0", scratch.Path("out/printer.icc"), 300);
    EXPECT_EQ(run.result, kPrinterRoadAbort);
    ASSERT_FALSE(run.done.empty());
    EXPECT_TRUE(std::is_sorted(run.done.begin(), run.done.end()));
    EXPECT_GE(run.done.back(), 300);
    EXPECT_LT(run.done.back(), 1000);
    // The first report at or past the abort point got the abort code.
    const auto asked = std::find_if(run.done.begin(), run.done.end(), [](int32_t d) { return d >= 300; });
    ASSERT_NE(asked, run.done.end());
    EXPECT_LE(run.elapsed - run.seconds[asked - run.done.begin()], 0.5);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path("out")));
}

TEST_F(PrinterRoad, MeasurementCorrectionSavesAProfileThatOpensCleanly)
{
    if (SanitizerBuild())
        GTEST_SKIP() << "the sanitizer build computes the version 2 profile only";
    const PrinterRoadRun run = SaveVersion(false, "7");
    ASSERT_EQ(run.result, 0) << LastSaveError();
    ExpectProgressAndInkTotal(run);
    ExpectReadableByLittleCMS(run, 0x02400000u);
    const PrinterRoadPatches patches = PrinterRoadReadPatches();
    cmsHPROFILE profile = cmsOpenProfileFromMem(run.bytes.data(), cmsUInt32Number(run.bytes.size()));
    ASSERT_NE(profile, nullptr);
    const PrinterRoadStats forward =
        PrinterRoadDeltaE(PrinterRoadToLab(profile, patches.cmyk, INTENT_ABSOLUTE_COLORIMETRIC), patches.lab);
    EXPECT_LE(forward.mean, 3.0);
    cmsCloseProfile(profile);
}

TEST_F(PrinterRoad, ReferenceProfileInputRemakesTheReference)
{
    if (SanitizerBuild())
        GTEST_SKIP() << "the sanitizer build computes the version 2 profile only";
    HLScratchFolder scratch;
    // The reference: the measured profile of the version 2 road, made here once more.
    const PrinterRoadRun measured = Save(false, "0", scratch.Path("measured.icc"), 0);
    ASSERT_EQ(measured.result, 0) << LastSaveError();
    const PrinterRoadRun run = Save(false, "7", scratch.Path("remade.icc"), 0, scratch.Path("measured.icc"));
    ASSERT_EQ(run.result, 0) << LastSaveError();
    ExpectProgressAndInkTotal(run);
    ExpectReadableByLittleCMS(run, 0x02400000u, false);

    const PrinterRoadPatches patches = PrinterRoadReadPatches();
    cmsHPROFILE reference = cmsOpenProfileFromMem(measured.bytes.data(), cmsUInt32Number(measured.bytes.size()));
    cmsHPROFILE remade = cmsOpenProfileFromMem(run.bytes.data(), cmsUInt32Number(run.bytes.size()));
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(remade, nullptr);
    const PrinterRoadStats same =
        PrinterRoadDeltaE(PrinterRoadToLab(remade, patches.cmyk, INTENT_ABSOLUTE_COLORIMETRIC),
                          PrinterRoadToLab(reference, patches.cmyk, INTENT_ABSOLUTE_COLORIMETRIC));
    EXPECT_LE(same.mean, 0.5);
    EXPECT_LE(same.p95, 1.5);
    RecordProperty("reference", "mean " + std::to_string(same.mean) + " p95 " + std::to_string(same.p95));
    cmsCloseProfile(reference);
    cmsCloseProfile(remade);
}

// B2A1 reaches the colours A2B1 prints within the ink limit, the darks made with full black and
// one or two colour inks too, for the automatic ink total (375 here) and for 300. Each profile is
// computed once. Before the colorimetric table searched black beyond the separation's the
// figures were mean 0.48 / 0.43, p95 1.39 / 1.36, max 2.96 / 3.31, below L* 40 0.75 / 0.73,
// patches 0.36 / 0.31; with that search and even a*/b* nodes 0.37 / 0.34, 1.16 / 1.07,
// 2.69 / 2.90, 0.63 / 0.59, 0.26 / 0.25; the B2A0 ramp's largest ink step 1.64 / 0.49. With the
// a*/b* nodes spent where the gamut is and the black search's corner moves below the total
// they are 0.20 / 0.18, 0.61 / 0.57, 1.61 / 1.52, 0.33 / 0.29, 0.17 / 0.16.
TEST_F(PrinterRoad, ColorimetricInverseReachesThePrintedColoursWithinTheInkLimit)
{
    struct Case
    {
        const char* inkTotal;
        double mean, p95, max, dark, patches, rampJump;
    };
    std::vector<Case> cases = {{"Auto", 0.23, 0.70, 1.85, 0.37, 0.19, 1.64 + 1.0},
                               {"300", 0.21, 0.65, 1.75, 0.33, 0.19, 0.49 + 1.0}};
    if (SanitizerBuild())
        cases.resize(1);
    std::vector<std::vector<double>> patches = PrinterRoadReadPatches().cmyk;
    ASSERT_EQ(patches.size(), 1485u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inkTotal);
        HLScratchFolder scratch;
        const PrinterRoadRun run = Save(false, "0", scratch.Path("printer.icc"), 0, std::string(), c.inkTotal);
        ASSERT_EQ(run.result, 0) << LastSaveError();
        if (std::string(c.inkTotal) != "Auto")
            EXPECT_DOUBLE_EQ(run.inkTotal, std::atof(c.inkTotal));
        const PrinterRoadInverseFigures f = PrinterRoadInverse(run.bytes, run.inkTotal, patches);
        RecordProperty(std::string("inverse ") + c.inkTotal, f.text);
        EXPECT_LE(f.mean, c.mean) << f.text;
        EXPECT_LE(f.p95, c.p95) << f.text;
        EXPECT_LE(f.max, c.max) << f.text;
        EXPECT_LE(f.darkMean, c.dark) << f.text;
        EXPECT_LE(f.patchMean, c.patches) << f.text;
        EXPECT_EQ(f.rampReversals, 0) << f.text;
        EXPECT_LE(f.rampChroma, 1.5) << f.text;
        EXPECT_LE(f.rampJump, c.rampJump) << f.text;
        EXPECT_LE(f.nodeSum, run.inkTotal + 0.5) << f.text;
        EXPECT_EQ(f.gamutFlags, 0) << f.text;
    }
}
