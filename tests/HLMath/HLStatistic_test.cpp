/*
 * Tests the running statistic, the vector and row figures, the selectable averaging method and the
 * text table that keeps statistics below tab-separated data. The numeric tests use short series
 * whose results can be worked out by hand, including empty, constant and tied input. The text
 * table tests move from building text in memory, through splitting it at its section markers, to
 * files that gain a line with each run. The last ones check what a failed load or save leaves
 * behind.
 */
#include "HLMath/HLStatistic.h"

#include <gtest/gtest.h>

#include "HLMath/HLMathTestSupport.h"

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLTestSupport.h"

TEST(HLStatistic, SeriesSummary)
{
    HLStatistic s;
    for (double x : {5.0, 3.0, 5.0, 1.0})
        s.Add(x);
    EXPECT_EQ(s.GetCount(), 4);
    EXPECT_EQ(s.GetMax(), 5);
    // The value 5 occurs at positions 0 and 2; the first of equal extremes keeps the index.
    EXPECT_EQ(s.GetMaxIndex(), 0);
    EXPECT_EQ(s.GetMin(), 1);
    EXPECT_EQ(s.GetMinIndex(), 3);
    EXPECT_DOUBLE_EQ(s.GetMean(), 3.5);
    EXPECT_DOUBLE_EQ(s.GetRMS(), std::sqrt(15.0));
    // The mean square is 60 / 4 = 15 and the squared mean 12.25, so the variance is 2.75, divided
    // by n and not by n - 1.
    EXPECT_DOUBLE_EQ(s.GetStdDev(), std::sqrt(2.75));
    EXPECT_DOUBLE_EQ(s.GetVariationCoefficient(), std::sqrt(2.75) / 3.5);
    EXPECT_GE(s.GetElapsed(), 0);

    s.Reset();
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.GetMaxIndex(), -1);
    EXPECT_EQ(s.GetMinIndex(), -1);
    EXPECT_EQ(s.GetMean(), 0);
    EXPECT_EQ(s.GetRMS(), 0);
    EXPECT_EQ(s.GetStdDev(), 0);
    EXPECT_EQ(s.GetVariationCoefficient(), 0);

    // The first value after a reset must set both extremes. If the maximum merely started from 0,
    // -2 would never replace it.
    s.Add(-2);
    EXPECT_EQ(s.GetMaxIndex(), 0);
    EXPECT_EQ(s.GetMinIndex(), 0);
    EXPECT_EQ(s.GetMax(), -2);
}

TEST(HLStatistic, StandardDeviationOfLongAndConstantSeries)
{
    HLStatistic s;
    for (int32_t i = 0; i < 50000; ++i)
        s.Add(i % 2 ? 2 : 0);
    // Half zeros and half twos have mean 1 and variance exactly 1. Dividing by n - 1 would give
    // about 1.00001 and fail this comparison.
    EXPECT_DOUBLE_EQ(s.GetStdDev(), 1);

    // The plain formula leaves a tiny negative radicand here.
    HLStatistic constant;
    for (int32_t i = 0; i < 10; ++i)
        constant.Add(0.7);
    // The radicand has to be cut off at 0, since the root of a negative number is NaN and would
    // fail the exact comparison.
    EXPECT_EQ(constant.GetStdDev(), 0);
    EXPECT_EQ(constant.GetVariationCoefficient(), 0);
}

TEST(HLStatistic, VectorStatisticMatchesAdding)
{
    HLStatistic s = VectorStatistic(Vec({2, 7, -1, 7}));
    EXPECT_EQ(s.GetCount(), 4);
    EXPECT_EQ(s.GetMaxIndex(), 1);
    EXPECT_EQ(s.GetMinIndex(), 2);
    EXPECT_DOUBLE_EQ(s.GetSum(), 15);
    EXPECT_EQ(VectorStatistic(HLVector()).GetCount(), 0);
}

TEST(HLStatistic, VectorFigures)
{
    // The deviations from the mean 2 are -1 and 1; their squares are summed without dividing by
    // the count.
    EXPECT_DOUBLE_EQ(CenteredNorm(Vec({1, 3})), std::sqrt(2.0));
    EXPECT_EQ(CenteredNorm(HLVector()), 0);
    HLVector v = Vec({0, 1, 2, 3, 4, 5});
    // Both bounds belong to the range, so 1, 2 and 3 count.
    EXPECT_EQ(CountInRange(v, 1, 3), 3);
    // The search starts at position 2, and -1 extends it to the end of the vector; of 2, 3, 4, 5
    // only the first two lie in the range. An extent beyond the end, as in the last case, is cut
    // off there.
    EXPECT_EQ(CountInRange(v, 1, 3, 2, -1), 2);
    EXPECT_EQ(CountInRange(v, 0, 10, 1, 2), 2);
    EXPECT_EQ(CountInRange(v, 0, 10, 4, 99), 2);
}

TEST(HLStatistic, CorrelationUsesTheWholeVectorsMeans)
{
    EXPECT_DOUBLE_EQ(Correlation(Vec({1, 2, 3}), Vec({2, 4, 6})), 1);
    EXPECT_DOUBLE_EQ(Correlation(Vec({1, 2, 3}), Vec({3, 2, 1})), -1);
    // One pair, or a vector without any spread, would lead to 0 / 0; the result is defined as 0
    // instead.
    EXPECT_EQ(Correlation(Vec({1}), Vec({1})), 0);
    EXPECT_EQ(Correlation(Vec({1, 1, 1}), Vec({1, 2, 3})), 0);
    // n = 2; x mean over (0, 1, 5) = 2, y mean over (0, 2) = 1:
    // sum (x-2)(y-1) = 2 - 1 = 1; sum (x-2)^2 = 4 + 1 = 5; sum (y-1)^2 = 2.
    EXPECT_DOUBLE_EQ(Correlation(Vec({0, 1, 5}), Vec({0, 2})), 1 / std::sqrt(10.0));
}

TEST(HLStatistic, RowFigures)
{
    HLMatrix m(2, 3, 7);
    m.SetValues(2, 3, 3.0, 1.0, 2.0, -4.0, 8.0, 5.0);
    HLVector means = RowMeans(m);
    EXPECT_EQ(means, Vec({2, 3}));
    EXPECT_EQ(means.GetColorType(), 7);
    EXPECT_EQ(RowMins(m), Vec({1, -4}));
    EXPECT_EQ(RowMaxs(m), Vec({3, 8}));
    EXPECT_EQ(RowMedians(m), Vec({2, 5}));
    // Rows without columns give a mean of 0 each, so the result still has one value per row.
    EXPECT_EQ(RowMeans(HLMatrix(2, 0)), Vec({0, 0}));
}

TEST(HLStatistic, MedianAndTrimmedMean)
{
    struct Case
    {
        HLVector v;
        double median;
        double trimmed;
    };
    const Case cases[] = {
        {HLVector(), 0, 0},
        {Vec({4}), 4, 4},
        {Vec({7, 9}), 8, 8},
        {Vec({3, 1, 2}), 2, 2},
        {Vec({4, 1, 3, 2}), 2.5, 2.5},
        {Vec({1, 2, 3, 4, 100}), 3, 3},
        // Ten values: the two lowest and the two highest go.
        {Vec({10, 1, 9, 2, 8, 3, 7, 4, 6, 50}), 6.5, 37.0 / 6},
        {Vec({0, 0, 0, 0, 0, 0, 0, 0, 100, 100}), 0, 0},
    };
    for (const Case& c : cases) {
        // Both figures depend on the sorted order, so the copy shows that the caller's vector is
        // not reordered.
        HLVector copy = c.v;
        EXPECT_DOUBLE_EQ(Median(c.v), c.median) << c.v.ToString().GetCString();
        EXPECT_DOUBLE_EQ(TrimmedMean(c.v), c.trimmed) << c.v.ToString().GetCString();
        EXPECT_EQ(c.v, copy);
    }
    // The values 3 to 8 remain and average 5.5, whereas the plain mean would be 104.5.
    EXPECT_DOUBLE_EQ(TrimmedMean(Vec({1, 2, 3, 4, 5, 6, 7, 8, 9, 1000})), 5.5);
}

TEST(HLStatistic, AverageMethodModes)
{
    HLVector v = Vec({1, 2, 3, 4, 100});
    // Mode 1 is the plain mean, 110 / 5. The other modes here give 3, which is both the median and
    // the trimmed mean of these values.
    EXPECT_DOUBLE_EQ(HLAverageMethod(1).AverageValues(v), 22);
    EXPECT_DOUBLE_EQ(HLAverageMethod(2).AverageValues(v), 3);
    EXPECT_DOUBLE_EQ(HLAverageMethod(0).AverageValues(v), 3);
    EXPECT_DOUBLE_EQ(HLAverageMethod(3).AverageValues(v), 3);
    HLAverageMethod method(4);
    EXPECT_EQ(method.GetMode(), 4);
    // An unknown mode is stored without complaint and raises only when used. It does so even for
    // an empty vector, ahead of the dimension error that mode 1 reports.
    ExpectError([&] { method.AverageValues(HLVector()); }, UndefProc, 1737, "MathTools");
    ExpectError([&] { HLAverageMethod(1).AverageValues(HLVector()); }, DimMismatch, 409, "Vector");
}

TEST(HLStatistic, AverageVectorsAndMatrices)
{
    HLArray<HLVector> vectors;
    HLAverageMethod median(2);
    EXPECT_EQ(median.AverageVectors(vectors).GetDim(), 0);
    HLVector first = Vec({1, 10});
    first.SetColorType(5);
    vectors.Add(first);
    vectors.Add(Vec({3, 30}));
    vectors.Add(Vec({2, 50}));
    HLVector result = median.AverageVectors(vectors);
    // Each component is averaged on its own: the median of 1, 3, 2 and that of 10, 30, 50. The
    // colour type comes from the first vector.
    EXPECT_EQ(result, Vec({2, 30}));
    EXPECT_EQ(result.GetColorType(), 5);
    EXPECT_EQ(vectors[0], Vec({1, 10}));

    HLAverageMethod bad(4);
    HLArray<HLVector> emptyFirst;
    emptyFirst.Add(HLVector());
    // The first vector sets the number of components. With none to average, the mode is never
    // looked at, so the invalid one raises only in the next call.
    EXPECT_EQ(bad.AverageVectors(emptyFirst).GetDim(), 0);
    ExpectError([&] { bad.AverageVectors(vectors); }, UndefProc, 1737);

    vectors.Add(Vec({4}));
    // The added vector has no second component, so reading it raises instead of treating it as
    // zero.
    ExpectError([&] { median.AverageVectors(vectors); }, IndexError, 96, "Vector");

    HLArray<HLMatrix> matrices;
    for (double x : {1.0, 5.0, 3.0}) {
        HLMatrix m(1, 2);
        m.SetValues(1, 2, x, 2 * x);
        matrices.Add(m);
    }
    HLMatrix mean = HLAverageMethod(1).AverageMatrices(matrices);
    EXPECT_DOUBLE_EQ(mean.Get(0, 0), 3);
    EXPECT_DOUBLE_EQ(mean.Get(0, 1), 6);
    EXPECT_EQ(matrices[0].Get(0, 0), 1);

    HLArray<double> doubles;
    for (double x : {5.0, 1.0, 3.0})
        doubles.Add(x);
    EXPECT_DOUBLE_EQ(HLAverageMethod(2).AverageDoubles(doubles), 3);
    EXPECT_EQ(HLAverageMethod(2).AverageDoubles(HLArray<double>()), 0);
}

TEST(HLStatisticTextTable, StatisticsBelowTheData)
{
    HLStatisticTextTable table;
    // GetText brings the statistics up to date by itself. Without data the labels stand alone,
    // with no columns after them.
    EXPECT_EQ(table.GetText(), HLString("---DATA---\n---STATISTIC---\nAverage\nMaximum\nWeightedAvg\n"));
    table.SetTitle("Run\n");
    table.AppendData("a\t1\t2\n");
    table.AppendData("b\t3\t6\n");
    EXPECT_EQ(table.GetText(),
              HLString("Run\n---DATA---\na\t1\t2\nb\t3\t6\n---STATISTIC---\nAverage\t2.00\t4.00\n"
                       "Maximum\t3.00\t6.00\nWeightedAvg\t2.24\t4.47\n"));
}

TEST(HLStatisticTextTable, WidthFollowsTheLastLineAndAnEmptyLineEnds)
{
    HLStatisticTextTable table;
    table.AppendData("a\t1\t2\t3\nb\t5\n\nc\t100\t100\n");
    table.ComputeStatistics();
    // The empty line ends the data, so c is ignored, and the last line before it has one value, so
    // only the first column counts. The weighted average is the root mean square: sqrt((1 + 25) /
    // 2) = 3.61.
    EXPECT_EQ(table.GetStatisticSection(),
              HLString("---STATISTIC---\nAverage\t3.00\nMaximum\t5.00\nWeightedAvg\t3.61\n"));

    table.ResetSections();
    table.AppendData("a\t1\t2\nlabel only\n");
    table.ComputeStatistics();
    // The last line has no values at all, so the width is zero and the numbers in the line above
    // it are not used.
    EXPECT_EQ(table.GetStatisticSection(), HLString("---STATISTIC---\nAverage\nMaximum\nWeightedAvg\n"));

    // A shorter line leaves zeros in the columns it does not reach.
    table.ResetSections();
    table.AppendData("a\t4\nb\t-2\t6");
    table.ComputeStatistics();
    // The second column holds 0 and 6: average 3 and root mean square sqrt(18) = 4.24.
    EXPECT_EQ(table.GetStatisticSection(),
              HLString("---STATISTIC---\nAverage\t1.00\t3.00\nMaximum\t4.00\t6.00\nWeightedAvg\t3.16\t4.24\n"));
}

TEST(HLStatisticTextTable, FormatsInTheCLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string behind the
    // returned pointer.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    HLStatisticTextTable table;
    table.AppendData("a\t1.5\n");
    table.ComputeStatistics();
    // The old locale is restored right after the computation, so the tests that follow do not
    // inherit the decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(table.GetStatisticSection(),
              HLString("---STATISTIC---\nAverage\t1.50\nMaximum\t1.50\nWeightedAvg\t1.50\n"));
}

TEST(HLStatisticTextTable, SetText)
{
    HLStatisticTextTable table;
    // Each section keeps its marker line, and the statistic text is taken over as it stands,
    // without being recomputed.
    table.SetText("Title\n---DATA---\nx\t1\n---STATISTIC---\nold\n");
    EXPECT_EQ(table.GetTitle(), HLString("Title\n"));
    EXPECT_EQ(table.GetDataSection(), HLString("---DATA---\nx\t1\n"));
    EXPECT_EQ(table.GetStatisticSection(), HLString("---STATISTIC---\nold\n"));

    table.SetText("Title\n---DATA---\nx\t1\n");
    EXPECT_EQ(table.GetTitle(), HLString("Title\n"));
    // Without a statistic marker the data is dropped too; only the title in front of the data
    // marker survives.
    EXPECT_EQ(table.GetDataSection(), HLString("---DATA---\n"));
    EXPECT_EQ(table.GetStatisticSection(), HLString("---STATISTIC---\n"));

    // A statistic marker in front of the data marker does not count.
    table.SetText("---STATISTIC---\nT---DATA---\nx\t1\n");
    EXPECT_EQ(table.GetTitle(), HLString("---STATISTIC---\nT"));
    EXPECT_EQ(table.GetDataSection(), HLString("---DATA---\n"));

    table.SetText("nothing here");
    EXPECT_EQ(table.GetTitle(), HLString());
    EXPECT_EQ(table.GetDataSection(), HLString("---DATA---\n"));

    table.SetTitle("t");
    table.AppendData("y\t2\n");
    table.Clear();
    EXPECT_EQ(table.GetTitle(), HLString());
    EXPECT_EQ(table.GetDataSection(), HLString("---DATA---\n"));
}

TEST(HLStatisticTextTable, AppendAndSaveCollectsOneLinePerRun)
{
    HLScratchFolder scratch;
    HLFileSpec spec(HLString(scratch.Path("report.txt").c_str()));

    HLStatisticTextTable table;
    // An empty line is nothing to record, so no file is created.
    table.AppendAndSave(spec, HLString());
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("report.txt")));

    table.SetTitle("Checks\n");
    table.AppendAndSave(spec, "a\t1\t2\n");
    EXPECT_EQ(HLScratchFolder::Read(scratch.Path("report.txt")),
              "Checks\n---DATA---\na\t1\t2\n---STATISTIC---\nAverage\t1.00\t2.00\nMaximum\t1.00\t2.00\n"
              "WeightedAvg\t1.00\t2.00\n");

    HLStatisticTextTable next;
    // This table starts without title or data and takes both from the file before appending, which
    // is how separate runs build up one report.
    next.AppendAndSave(spec, "b\t3\t6\n");
    std::string expected = "Checks\n---DATA---\na\t1\t2\nb\t3\t6\n---STATISTIC---\nAverage\t2.00\t4.00\n"
                           "Maximum\t3.00\t6.00\nWeightedAvg\t2.24\t4.47\n";
    EXPECT_EQ(HLScratchFolder::Read(scratch.Path("report.txt")), expected);

    next.AppendAndSave(spec, HLString());
    // The trailing slash makes this spec name a folder and no file; the call returns without
    // raising and leaves the report unchanged.
    next.AppendAndSave(HLFileSpec(HLString(scratch.Path().c_str()) + "/"), "c\t1\n");
    EXPECT_EQ(HLScratchFolder::Read(scratch.Path("report.txt")), expected);

    HLStatisticTextTable loaded;
    loaded.Load(spec);
    EXPECT_EQ(loaded.GetTitle(), HLString("Checks\n"));
    EXPECT_EQ(loaded.GetDataSection(), HLString("---DATA---\na\t1\t2\nb\t3\t6\n"));
}

TEST(HLStatisticTextTable, FailedLoadResetsTheSectionsAndKeepsTheTitle)
{
    HLScratchFolder scratch;
    HLStatisticTextTable table;
    table.SetTitle("Kept\n");
    table.AppendData("a\t1\n");
    // The sections are reset even though the load fails, so the line appended before is gone while
    // the title stays.
    EXPECT_THROW(table.Load(HLFileSpec(HLString(scratch.Path("missing.txt").c_str()))), HLError);
    EXPECT_EQ(table.GetTitle(), HLString("Kept\n"));
    EXPECT_EQ(table.GetDataSection(), HLString("---DATA---\n"));
    EXPECT_EQ(table.GetStatisticSection(), HLString("---STATISTIC---\n"));
}

// A table is saved whole or not at all: a failed save names the file and the reason and leaves
// the older file as it was; a save over a file gives the bytes of a new one.
TEST(HLStatisticTextTable, SavesWholeTablesOrLeavesTheOlderFile)
{
    HLScratchFolder scratch;
    HLStatisticTextTable table;
    table.SetTitle(HLString(std::string(6000, 'T').c_str()) + "\n");
    table.AppendData("a\t1\t2\n");
    const auto save = [&](const std::string& path) { table.Save(HLFileSpec(HLString(path.c_str()))); };
    // The cases share one scratch folder and one table; each starts from an older file whose
    // contents must survive the failed save.
    for (const HLWriteFailureCase& c : kHLReplacingWriteFailures) {
        SCOPED_TRACE(c.name);
        HLExpectFailedSave(scratch, c.how, "older.txt", "an older table", save);
    }
    // The bytes in the file must equal GetText, including the statistics computed from the data.
    EXPECT_EQ(HLExpectSaveReplaces(scratch, "saved.txt", save), table.GetText().GetCString());
}
