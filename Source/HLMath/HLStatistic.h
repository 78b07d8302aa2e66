// Summary statistics of the numeric tools: the running series summary that the profile checks
// fill with colour differences, robust averages that merge repeated measurements element by
// element, and a tab-separated report table that collects one line per run in a text file.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLFileSpec;

class HLStatistic
{
public:
    HLStatistic() { Reset(); }
    void Reset();
    void Add(double x);

    int32_t GetCount() const { return count_; }
    double GetMax() const { return max_; }
    double GetMin() const { return min_; }
    // Positions in adding order; -1 while empty. Ties keep the earlier position.
    int32_t GetMaxIndex() const { return maxIndex_; }
    int32_t GetMinIndex() const { return minIndex_; }
    double GetSum() const { return sum_; }
    double GetSquareSum() const { return squareSum_; }
    double GetMean() const;
    // Population standard deviation.
    double GetStdDev() const;
    double GetVariationCoefficient() const;
    double GetRMS() const;
    // Process-clock milliseconds between the first and the latest addition.
    // The difference is taken in unsigned arithmetic, so it stays right across the clock's wrap.
    int32_t GetElapsed() const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(lastClock_) - static_cast<uint32_t>(firstClock_));
    }

private:
    int32_t count_;
    int32_t maxIndex_;
    int32_t minIndex_;
    int32_t firstClock_;
    int32_t lastClock_;
    double sum_;
    double squareSum_;
    double max_;
    double min_;
};

HLStatistic VectorStatistic(const HLVector& v);
// Length of the vector after subtracting its mean.
double CenteredNorm(const HLVector& v);
// Values with low <= value <= high among first .. last; last < 0 means the last index.
int32_t CountInRange(const HLVector& v, double low, double high, int32_t first = 0, int32_t last = -1);
// Pearson correlation over the common length; the means are those of the whole vectors.
double Correlation(const HLVector& x, const HLVector& y);
// One entry per row (per channel of a data set), with the matrix's colour type.
HLVector RowMeans(const HLMatrix& m);
HLVector RowMins(const HLMatrix& m);
HLVector RowMaxs(const HLMatrix& m);
HLVector RowMedians(const HLMatrix& m);
double Median(const HLVector& v);
// Mean after dropping the lowest and highest max(n / 5, 1) values.
double TrimmedMean(const HLVector& v);

class HLAverageMethod
{
public:
    static constexpr int32_t kTrimmedMean = 0;
    static constexpr int32_t kMean = 1;
    static constexpr int32_t kMedian = 2;
    static constexpr int32_t kTrimmedMean2 = 3;

    explicit HLAverageMethod(int32_t mode = kMean) : mode_(mode) {}
    void SetMode(int32_t mode) { mode_ = mode; }
    int32_t GetMode() const { return mode_; }

    double AverageValues(const HLVector& values) const;
    // Element by element over the first vector's (or matrix's) indices.
    HLVector AverageVectors(const HLArray<HLVector>& vectors) const;
    HLMatrix AverageMatrices(const HLArray<HLMatrix>& matrices) const;
    double AverageDoubles(const HLArray<double>& values) const;

private:
    int32_t mode_;
};

// A title, the section "---DATA---" with labelled tab-separated rows, and the section
// "---STATISTIC---" with the column means, maxima and root mean squares.
class HLStatisticTextTable
{
public:
    HLStatisticTextTable();
    virtual ~HLStatisticTextTable() = default;
    virtual void SetTitle(const HLString& text) { title_ = text; }
    virtual void AppendData(const HLString& text) { data_ += text; }
    virtual HLString GetText();
    virtual void SetText(const HLString& text);
    virtual void Load(const HLFileSpec& spec);
    virtual void Save(const HLFileSpec& spec);
    // Adds one line to the file's table, creating the file when it does not exist.
    virtual void AppendAndSave(const HLFileSpec& spec, const HLString& line);
    virtual void ComputeStatistics();

    void Clear();
    void ResetSections();
    const HLString& GetTitle() const { return title_; }
    const HLString& GetDataSection() const { return data_; }
    const HLString& GetStatisticSection() const { return statistic_; }

private:
    HLString title_;
    HLString data_;
    HLString statistic_;
};
