/*
 * Computes summary figures of series, vectors and matrix rows, and keeps a text report built on
 * them. HLStatistic gathers sums and extremes in one pass and derives mean, deviation and root
 * mean square from them without storing the values. Median and trimmed mean sort a copy instead,
 * and HLAverageMethod picks a figure by its mode and applies it position by position across
 * several vectors or matrices. The text table holds its sections as strings and recomputes the
 * statistics from the data rows whenever GetText assembles the report, which Save relies on.
 */
#include "HLMath/HLStatistic.h"

#include <algorithm>
#include <cmath>

#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLSortClasses.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/HLSystem.h"

namespace {

constexpr const char* kHLStatisticSource = "Source/HLMath/HLMathTools";

// A private, sorted copy of the values (the caller's storage is never touched).
HLVector SortedCopy(const HLVector& v)
{
    HLVector sorted(v.GetDim(), v.GetColorType(), v.GetData());
    HLSortVector(&sorted).ShellSort(0, -1);
    return sorted;
}

// Reads element 1 unless the dimension is 1, so callers must rule out the empty vector first.
double MeanOfSmall(const HLVector& v)
{
    return v.GetDim() == 1 ? v.GetUnchecked(0) : (v.GetUnchecked(0) + v.GetUnchecked(1)) / 2;
}

}  // namespace

void HLStatistic::Reset()
{
    count_ = 0;
    maxIndex_ = -1;
    minIndex_ = -1;
    firstClock_ = 0;
    lastClock_ = 0;
    sum_ = 0;
    squareSum_ = 0;
    max_ = 0;
    min_ = 0;
}

void HLStatistic::Add(double x)
{
    int32_t now = static_cast<int32_t>(HLClock());
    if (count_ < 1)
        firstClock_ = now;
    lastClock_ = now;
    sum_ += x;
    squareSum_ += x * x;
    // The first value sets both extremes; comparing it with the zeros from Reset would give a
    // wrong maximum for an all-negative series.
    if (count_ < 1) {
        max_ = min_ = x;
        maxIndex_ = minIndex_ = 0;
    } else {
        if (x < min_) {
            min_ = x;
            // The count is raised only at the end of Add, so here it is the zero-based position of
            // x.
            minIndex_ = count_;
        }
        if (x > max_) {
            max_ = x;
            maxIndex_ = count_;
        }
    }
    ++count_;
}

double HLStatistic::GetMean() const
{
    return count_ < 1 ? 0 : sum_ / count_;
}

double HLStatistic::GetStdDev() const
{
    if (count_ < 1)
        return 0;
    // The radicand is the mean of the squares minus the squared mean: for 1, 2, 3 it is 14/3 -
    // 36/9 = 0.667, giving 0.816. A double n matters because n * n in int32_t would overflow from
    // 46341 on.
    double n = count_;
    // Rounding can leave a tiny negative radicand for equal values.
    double radicand = squareSum_ / n - sum_ * sum_ / (n * n);
    return radicand > 0 ? std::sqrt(radicand) : 0;
}

double HLStatistic::GetVariationCoefficient() const
{
    if (count_ < 1)
        return 0;
    double mean = GetMean();
    // The mean keeps its sign, so a series with a negative mean gives a negative or zero
    // coefficient.
    return mean == 0 ? 0 : GetStdDev() / mean;
}

double HLStatistic::GetRMS() const
{
    if (count_ < 1 || squareSum_ <= 0)
        return 0;
    return std::sqrt(squareSum_ / count_);
}

HLStatistic VectorStatistic(const HLVector& v)
{
    HLStatistic s;
    for (int32_t i = 0, n = v.GetDim(); i < n; ++i)
        s.Add(v.GetUnchecked(i));
    return s;
}

double CenteredNorm(const HLVector& v)
{
    int32_t n = v.GetDim();
    if (n < 1)
        return 0;
    // Needs the mean first and therefore a second pass. The sum is not divided by the count: 1, 2,
    // 3 give the root of 2, about 1.414.
    double mean = v.Mean();
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        double d = v.GetUnchecked(i) - mean;
        sum += d * d;
    }
    return std::sqrt(sum);
}

int32_t CountInRange(const HLVector& v, double low, double high, int32_t first, int32_t last)
{
    int32_t n = v.GetDim();
    // A last index beyond the end is treated like a negative one. For an empty vector it becomes
    // -1 and the loop does not run.
    if (last < 0 || last >= n)
        last = n - 1;
    if (first < 0)
        first = 0;
    int32_t count = 0;
    for (int32_t i = first; i <= last; ++i) {
        double x = v.GetUnchecked(i);
        // A NaN fails both comparisons and is not counted.
        if (low <= x && x <= high)
            ++count;
    }
    return count;
}

double Correlation(const HLVector& x, const HLVector& y)
{
    int32_t n = std::min(x.GetDim(), y.GetDim());
    if (n < 2)
        return 0;
    double mx = x.Mean(), my = y.Mean();
    double sxy = 0, sxx = 0, syy = 0;
    for (int32_t i = 0; i < n; ++i) {
        double dx = x.GetUnchecked(i) - mx, dy = y.GetUnchecked(i) - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // Zero when one vector has no deviation from its mean, as with a constant one; the result is
    // then 0 instead of a division by zero.
    double denominator = std::sqrt(syy * sxx);
    return denominator == 0 ? 0 : sxy / denominator;
}

namespace {

// Calls figure with a pointer to the w values of a row, and only when w is at least 1. The
// callbacks depend on that when they read row[0] or divide by w; rows without values get 0.
template <typename F>
HLVector RowFigures(const HLMatrix& m, F figure)
{
    int32_t h = m.GetHeight(), w = m.GetWidth();
    HLVector out(h, m.GetColorType(), HLVector::Uninitialized());
    for (int32_t r = 0; r < h; ++r)
        out.GetData()[r] = w < 1 || m.IsEmpty() ? 0 : figure(m.GetUncheckedPtr(r, 0), w);
    return out;
}

}  // namespace

HLVector RowMeans(const HLMatrix& m)
{
    return RowFigures(m, [](const double* row, int32_t w) {
        double sum = 0;
        for (int32_t c = 0; c < w; ++c)
            sum += row[c];
        return sum / w;
    });
}

HLVector RowMins(const HLMatrix& m)
{
    return RowFigures(m, [](const double* row, int32_t w) {
        double x = row[0];
        for (int32_t c = 1; c < w; ++c)
            if (row[c] < x)
                x = row[c];
        return x;
    });
}

HLVector RowMaxs(const HLMatrix& m)
{
    return RowFigures(m, [](const double* row, int32_t w) {
        double x = row[0];
        for (int32_t c = 1; c < w; ++c)
            if (row[c] > x)
                x = row[c];
        return x;
    });
}

HLVector RowMedians(const HLMatrix& m)
{
    return RowFigures(m, [](const double* row, int32_t w) { return Median(HLVector(w, 0, row)); });
}

double Median(const HLVector& v)
{
    int32_t n = v.GetDim();
    if (n < 1)
        return 0;
    if (n <= 2)
        return MeanOfSmall(v);
    HLVector sorted = SortedCopy(v);
    const double* s = sorted.GetData();
    // Five values give s[2]; four give the average of s[1] and s[2].
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

double TrimmedMean(const HLVector& v)
{
    int32_t n = v.GetDim();
    if (n < 1)
        return 0;
    // Two values cannot be trimmed: dropping one at each end would leave none and divide by zero
    // below.
    if (n <= 2)
        return MeanOfSmall(v);
    HLVector sorted = SortedCopy(v);
    const double* s = sorted.GetData();
    // Ten values lose 2 at each end and average the middle 6; three values lose 1 at each end and
    // leave the middle one. From three values on at least one always remains.
    int32_t b = std::max(n / 5, 1);
    double sum = 0;
    for (int32_t i = b; i < n - b; ++i)
        sum += s[i];
    return sum / (n - 2 * b);
}

double HLAverageMethod::AverageValues(const HLVector& values) const
{
    switch (mode_) {
    case kMean:
        return values.Mean();
    case kMedian:
        return Median(values);
    case kTrimmedMean:
    case kTrimmedMean2:
        return TrimmedMean(values);
    // SetMode accepts any number, so an undefined mode is reported here, when an average is asked
    // for.
    default:
        HLRaise(UndefProc, nullptr, kHLStatisticSource, 1737);
    }
}

HLVector HLAverageMethod::AverageVectors(const HLArray<HLVector>& vectors) const
{
    int32_t m = vectors.GetCount();
    if (m < 1)
        return HLVector();
    // The first vector supplies the dimension and colour type, and its values are then replaced.
    // With the median, (1, 9), (2, 8), (6, 1) give (2, 8).
    HLVector result = vectors.GetAt(0);
    HLVector gathered(m, 0, HLVector::Uninitialized());
    for (int32_t i = 0, n = result.GetDim(); i < n; ++i) {
        for (int32_t k = 0; k < m; ++k)
            gathered.GetData()[k] = vectors.GetAt(k).Get(i);
        result[i] = AverageValues(gathered);
    }
    return result;
}

HLMatrix HLAverageMethod::AverageMatrices(const HLArray<HLMatrix>& matrices) const
{
    int32_t m = matrices.GetCount();
    if (m < 1)
        return HLMatrix();
    // Works as for vectors: the first matrix sets the size, and each cell is averaged over all
    // matrices at the same row and column.
    HLMatrix result = matrices.GetAt(0);
    HLVector gathered(m, 0, HLVector::Uninitialized());
    for (int32_t r = 0, h = result.GetHeight(); r < h; ++r) {
        for (int32_t c = 0, w = result.GetWidth(); c < w; ++c) {
            for (int32_t k = 0; k < m; ++k)
                gathered.GetData()[k] = matrices.GetAt(k).Get(r, c);
            result.GetRef(r, c) = AverageValues(gathered);
        }
    }
    return result;
}

double HLAverageMethod::AverageDoubles(const HLArray<double>& values) const
{
    return AverageValues(HLVector(values.GetCount(), 0, values.GetConstData()));
}

namespace {

constexpr const char* kDataMarker = "---DATA---\n";
constexpr const char* kStatisticMarker = "---STATISTIC---\n";
// Length of kDataMarker including its line break; the two must change together.
constexpr int32_t kDataMarkerLength = 11;

void AppendValue(HLString& line, double x)
{
    // The leading tab separates the value from the label or value before it. Two decimals are
    // kept, so the report holds rounded figures.
    HLString field;
    field.Format("\t%.2f", x);
    line += field;
}

}  // namespace

HLStatisticTextTable::HLStatisticTextTable() : data_(kDataMarker), statistic_(kStatisticMarker) {}

void HLStatisticTextTable::Clear()
{
    title_ = HLString();
    ResetSections();
}

void HLStatisticTextTable::ResetSections()
{
    data_ = kDataMarker;
    statistic_ = kStatisticMarker;
}

HLString HLStatisticTextTable::GetText()
{
    ComputeStatistics();
    return title_ + data_ + statistic_;
}

void HLStatisticTextTable::SetText(const HLString& text)
{
    Clear();
    // Text without the data marker leaves the whole table empty, title included. If only the
    // statistic marker is missing, the title is kept and the data section stays empty.
    int32_t data = text.Find(kDataMarker);
    if (data < 0)
        return;
    title_ = text.Left(data);
    int32_t statistic = text.Find(kStatisticMarker, data);
    if (statistic < 0 || statistic < data + kDataMarkerLength)
        return;
    // The section keeps its marker at the front, since ComputeStatistics looks for it to find the
    // first row.
    data_ = text.Mid(data, statistic - data);
    statistic_ = text.Mid(statistic);
}

void HLStatisticTextTable::Load(const HLFileSpec& spec)
{
    ResetSections();
    // The inner block ends the life of the file object before the text is parsed, and so before
    // AppendAndSave replaces the same file.
    HLString text;
    {
        HLFile file(spec, 1);
        file.Open(1, true);
        text = file.ReadString();
    }
    SetText(text);
}

void HLStatisticTextTable::Save(const HLFileSpec& spec)
{
    // The text is complete before the replacement starts, so a failure in computing it does not
    // touch the file.
    const HLString text = GetText();
    HLSafeReplaceFile(spec, [&text](HLStream* stream) { HLStreamWriteString(stream, text); });
}

void HLStatisticTextTable::AppendAndSave(const HLFileSpec& spec, const HLString& line)
{
    if (!spec.HasFileName() || line.IsEmpty())
        return;
    // An existing file replaces the title and rows held in memory; otherwise those become the
    // start of the new file.
    if (HLFileExists(spec))
        Load(spec);
    // AppendData adds no line break, so the line has to end with one to remain a row of its own.
    AppendData(line);
    Save(spec);
}

void HLStatisticTextTable::ComputeStatistics()
{
    HLMatrix values;
    int32_t rows = 0;
    int32_t length = data_.GetLength();
    int32_t position = data_.Find(kDataMarker);
    position = position < 0 ? length : position + kDataMarkerLength;
    HLArray<HLString> fields;
    while (position < length) {
        int32_t end = data_.FindChar('\n', position);
        if (end < 0)
            end = length;
        // The first empty line ends the data; rows after it do not enter the statistics.
        if (end == position)
            break;
        data_.Mid(position, end - position).SplitAt(fields, '\t');
        // Field 0 is the row's label and is not converted: a label followed by two tab-separated
        // numbers gives 2 columns.
        int32_t columns = std::max(fields.GetCount() - 1, 0);
        values.SetSize(rows + 1, columns);
        for (int32_t c = 0; c < columns; ++c)
            values.GetRef(rows, c) = fields.GetAt(c + 1).ToDouble();
        ++rows;
        position = end + 1;
    }

    // The last row holds root mean squares. A column with 3 and 4 yields 3.50, 4.00 and 3.54;
    // without data rows the three labels stand alone.
    HLString average("Average"), maximum("Maximum"), rms("WeightedAvg");
    for (int32_t c = 0, w = values.GetWidth(); c < w && !values.IsEmpty(); ++c) {
        HLStatistic s = VectorStatistic(values.GetCol(c));
        AppendValue(average, s.GetMean());
        AppendValue(maximum, s.GetMax());
        AppendValue(rms, s.GetRMS());
    }
    statistic_ = HLString(kStatisticMarker) + average + "\n" + maximum + "\n" + rms + "\n";
}
