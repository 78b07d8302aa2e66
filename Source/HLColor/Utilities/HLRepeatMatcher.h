// Lines a strip's ordered reference patches up against an ordered scan of it, in which every
// patch yields a run of similar readings and neighbouring runs are separated by transition
// readings: finds for each reference patch the reading that belongs to it.
#pragma once
#include <cstdint>

#include "HLColor/HLColorDifference.h"
#include "HLMath/HLMatrix.h"

// The reference patches are the matrix itself, one colour per column.
class HLRepeatMatcher : public HLMatrix
{
public:
    static constexpr const char* kSource = "Source/HLColor/Utilities/HLColorTools";
    // A pair of neighbouring patches and readings counts as matched above this score.
    static constexpr double kMatchScore = 5.0;
    // The run threshold of the fixed mode.
    static constexpr double kFixedThreshold = 5.0;
    // The back-tracking of the automatic mode gives up after this many score evaluations per
    // stable reading.
    static constexpr int64_t kEvaluationsPerReading = 100;

    // No data, one reading per patch, compared by "Delta-XYZ".
    HLRepeatMatcher();

    // Shares both; a scan of more than three readings per reference patch sets two readings per
    // patch, anything else one.
    void SetData(const HLMatrix& reference, const HLMatrix& measurements);
    // Overrides the readings per patch that SetData chose; ArgErr below 1.
    void SetReadingsPerPatch(int32_t readings);
    int32_t GetReadingsPerPatch() const { return step_; }
    const HLMatrix& GetMeasurements() const { return measurements_; }
    HLColorDifference& GetDifference() { return difference_; }

    // The readings that lie in runs: a run extends while each next reading differs from the
    // run's first by at most the tolerance; runs shorter than the readings per patch are dropped.
    HLMatrix KeepRuns(const HLMatrix& measurements, double tolerance) const;
    // A run tolerance from the scan: 1 when it holds no more than readings per patch times the
    // patch count, else 2 x the neighbour difference at rank (readings - 1) x count, plus 1.
    double GetRunThreshold(const HLMatrix& measurements, int32_t referenceCount) const;
    // How much better patch i matches reading j, and the neighbouring patch the reading one run
    // before (one run after, for patch 0), than the pairs crossed; 0 for a negative index, -1
    // when a patch or reading lies outside.
    double GetMatchScore(int32_t i, int32_t j, const HLMatrix& reference, const HLMatrix& measurements) const;

    // One reading per matched patch, in the scan's colour type (XYZ when either side is CIE, the
    // references then adapted to the scan's white). Mode 0 chooses the run threshold, keeps room
    // for the later patches and back-tracks (NotFound when no alignment fits or the search grows
    // too long); mode 1 stops at the first patch without a match. Other modes raise ArgErr.
    HLMatrix& Align(HLMatrix& result, int32_t mode) const;

private:
    HLMatrix measurements_;
    int32_t step_ = 1;
    HLColorDifference difference_;
};
