#include "HLColor/Utilities/HLRepeatMatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"

namespace HLRepeatMatcherTest {

// XYZ columns, one per value triple.
HLMatrix XYZColumns(const std::vector<std::vector<double>>& colours)
{
    HLMatrix m(3, static_cast<int32_t>(colours.size()), HLColorTypes::kXYZ);
    for (size_t j = 0; j < colours.size(); ++j)
        for (int32_t r = 0; r < 3; ++r)
            m.GetRef(r, static_cast<int32_t>(j)) = colours[j][r];
    return m;
}

// Neutral XYZ patches of the given luminances (the first the lightest, so it is the white).
HLMatrix Greys(const std::vector<double>& ys)
{
    std::vector<std::vector<double>> c;
    for (double y : ys)
        c.push_back({y * 0.9642, y, y * 0.8249});
    return XYZColumns(c);
}

// Each patch read `repeats` times, with the transition readings given between runs.
std::vector<double> Scan(const std::vector<double>& patches, int32_t repeats)
{
    std::vector<double> s;
    for (double p : patches)
        for (int32_t k = 0; k < repeats; ++k)
            s.push_back(p);
    return s;
}

const std::vector<double> kStrip = {90, 10, 60, 30, 75};

}  // namespace HLRepeatMatcherTest

using namespace HLRepeatMatcherTest;

TEST(HLRepeatMatcher, SetDataChoosesTheStep)
{
    HLRepeatMatcher m;
    EXPECT_EQ(m.GetReadingsPerPatch(), 1);
    EXPECT_EQ(m.GetDifference().GetMethod(), kDeltaXYZ);
    m.SetData(HLMatrix(3, 10, HLColorTypes::kXYZ), HLMatrix(3, 31, HLColorTypes::kXYZ));
    EXPECT_EQ(m.GetReadingsPerPatch(), 2);
    m.SetData(HLMatrix(3, 10, HLColorTypes::kXYZ), HLMatrix(3, 30, HLColorTypes::kXYZ));
    EXPECT_EQ(m.GetReadingsPerPatch(), 1);
    m.SetReadingsPerPatch(4);
    EXPECT_EQ(m.GetReadingsPerPatch(), 4);
    EXPECT_EQ(Raised([&] { m.SetReadingsPerPatch(0); }).GetCode(), ArgErr);
}

TEST(HLRepeatMatcher, RunThresholdAndRuns)
{
    HLRepeatMatcher m;
    m.SetReadingsPerPatch(2);
    // Y only: neighbour differences 1, 0, 19, 1, 0; rank (2 - 1) x 2 of the sorted ones is 1.
    const HLMatrix s = XYZColumns({{0, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 20, 0}, {0, 21, 0}, {0, 21, 0}});
    EXPECT_DOUBLE_EQ(m.GetRunThreshold(s, 2), 3.0);
    EXPECT_DOUBLE_EQ(m.GetRunThreshold(s, 3), 1.0);
    EXPECT_DOUBLE_EQ(m.GetRunThreshold(HLMatrix(3, 0, HLColorTypes::kXYZ), 0), 1.0);
    // Runs within 1.5 of their first reading: {0, 1, 1} and {20, 21, 21}; with a tolerance of
    // 0.5 only the pairs 1, 1 and 21, 21 stay, the single 0 and 20 are dropped.
    EXPECT_EQ(m.KeepRuns(s, 1.5).GetWidth(), 6);
    const HLMatrix kept = m.KeepRuns(s, 0.5);
    ASSERT_EQ(kept.GetWidth(), 4);
    EXPECT_EQ(kept.GetColorType(), HLColorTypes::kXYZ);
    EXPECT_EQ(kept.Get(1, 0), 1);
    EXPECT_EQ(kept.Get(1, 2), 21);
    m.SetReadingsPerPatch(3);
    EXPECT_EQ(m.KeepRuns(s, 0.5).GetWidth(), 0);
}

TEST(HLRepeatMatcher, MatchScoreSignsAndBounds)
{
    HLRepeatMatcher m;
    const HLMatrix r = Greys({90, 10, 60});
    const HLMatrix s = Greys({90, 10, 60});
    EXPECT_EQ(m.GetMatchScore(-1, 0, r, s), 0);
    EXPECT_EQ(m.GetMatchScore(0, -2, r, s), 0);
    EXPECT_EQ(m.GetMatchScore(3, 0, r, s), -1);
    EXPECT_EQ(m.GetMatchScore(1, 3, r, s), -1);
    // Patch 1 at reading 0 has no reading one run before it.
    EXPECT_EQ(m.GetMatchScore(1, 0, r, s), -1);
    // Patch 0 looks one run ahead, which the last reading lacks.
    EXPECT_EQ(m.GetMatchScore(0, 2, r, s), -1);
    EXPECT_GT(m.GetMatchScore(1, 1, r, s), 5.0);
    EXPECT_GT(m.GetMatchScore(0, 0, r, s), 5.0);
    EXPECT_LT(m.GetMatchScore(1, 2, r, s), 0.0);
}

TEST(HLRepeatMatcher, AlignsSharpRunsInBothModes)
{
    for (int32_t r : {1, 2, 3}) {
        for (int32_t mode : {0, 1}) {
            HLRepeatMatcher m;
            m.SetData(Greys(kStrip), Greys(Scan(kStrip, r)));
            m.SetReadingsPerPatch(r);
            HLMatrix result;
            m.Align(result, mode);
            ASSERT_EQ(result.GetWidth(), 5) << r << " " << mode;
            EXPECT_EQ(result.GetColorType(), HLColorTypes::kXYZ);
            for (int32_t k = 0; k < 5; ++k)
                EXPECT_NEAR(result.Get(1, k), kStrip[k], 1e-9) << r << " " << mode << " " << k;
        }
    }
}

TEST(HLRepeatMatcher, FixedModeStopsAtAMissingPatch)
{
    // The middle patch (60) was never scanned, and the dark patches after it match it worse than
    // their neighbours: the strip ends after the two patches before it.
    HLRepeatMatcher m;
    m.SetData(Greys({90, 10, 60, 15, 5}), Greys(Scan({90, 10, 15, 5}, 2)));
    m.SetReadingsPerPatch(2);
    HLMatrix result;
    m.Align(result, 1);
    ASSERT_EQ(result.GetWidth(), 2);
    EXPECT_NEAR(result.Get(1, 0), 90, 1e-9);
    EXPECT_NEAR(result.Get(1, 1), 10, 1e-9);
    // The automatic mode finds no alignment that places every patch.
    ExpectError([&] { m.Align(result, 0); }, NotFound, 3032);
}

TEST(HLRepeatMatcher, RepeatedStripTakesTheFirstPass)
{
    // The strip scanned twice: both modes place every patch on the first pass, each on the first
    // reading of its run.
    const std::vector<double> ref = {90, 10, 60};
    HLRepeatMatcher m;
    m.SetData(Greys(ref), Greys({90, 90, 10, 10, 60, 60, 90, 90, 10, 10, 60, 60}));
    m.SetReadingsPerPatch(2);
    HLMatrix fixed, automatic;
    m.Align(automatic, 0);
    ASSERT_EQ(automatic.GetWidth(), 3);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_NEAR(automatic.Get(1, k), ref[k], 1e-9);
    m.Align(fixed, 1);
    EXPECT_EQ(fixed.GetWidth(), 3);
}

TEST(HLRepeatMatcher, AdaptsCIEReferencesToTheScanWhite)
{
    // References in Lab against a paper of Y 90, the scan in XYZ with its white at Y 45 and half
    // the luminance throughout: adapted, the references meet the readings.
    HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, Greys(kStrip));
    std::vector<double> half;
    for (double y : kStrip)
        half.push_back(y / 2);
    HLRepeatMatcher m;
    m.SetData(lab, Greys(Scan(half, 2)));
    m.SetReadingsPerPatch(2);
    HLMatrix result;
    m.Align(result, 0);
    ASSERT_EQ(result.GetWidth(), 5);
    EXPECT_EQ(result.GetColorType(), HLColorTypes::kXYZ);
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_NEAR(result.Get(1, k), half[k], 1e-9);
}

TEST(HLRepeatMatcher, RefusesUnknownModesAndGivesUpOnHopelessScans)
{
    HLRepeatMatcher m;
    m.SetData(Greys(kStrip), Greys(Scan(kStrip, 2)));
    HLMatrix result;
    EXPECT_EQ(Raised([&] { m.Align(result, 2); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { m.Align(result, -1); }).GetCode(), ArgErr);
    // A scan of one grey: nothing scores, so every back-tracking path fails.
    HLRepeatMatcher flat;
    flat.SetData(Greys(kStrip), Greys(std::vector<double>(40, 50)));
    ExpectError([&] { flat.Align(result, 0); }, NotFound, 3032);
}

TEST(HLRepeatMatcher, AutomaticModeBoundsItsBacktracking)
{
    // Seven pairs of alternating greys and a last patch the scan never shows: every placement of
    // the pairs matches, so depth-first back-tracking would try them all; the search budget ends
    // it promptly.
    std::vector<double> ref, scan;
    for (int32_t i = 0; i < 7; ++i) {
        ref.push_back(80);
        ref.push_back(20);
    }
    ref.push_back(50);
    for (int32_t i = 0; i < 20; ++i) {
        scan.push_back(80);
        scan.push_back(20);
    }
    HLRepeatMatcher m;
    m.SetData(Greys(ref), Greys(scan));
    HLMatrix result;
    ExpectError([&] { m.Align(result, 0); }, NotFound, 3032);
}
