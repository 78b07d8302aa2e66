// A profiler whose data the test sets directly and whose chart-preparation steps record their
// calls (and the outer progress at each call) instead of running.
#pragma once
#include <string>
#include <vector>

#include "HLMath/HLMatrix.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/StrandProfiler.h"

// With logSteps false the three overrides hand straight on to StrandProfiler, so the probe then
// differs from it only in where its data can come from.
class StrandProfilerDataProbe : public StrandProfiler
{
public:
    // Replaces both matrices at once; column i of one belongs to column i of the other.
    void SetData(const HLMatrix& device, const HLMatrix& measured)
    {
        dcsData_ = device;
        pcsData_ = measured;
    }
    HLICCProfile& Result() { return result_; }

    bool logSteps = false;
    std::string log;
    // Borrowed and not deleted here, so it has to outlive the calls that are recorded.
    HLProgressEx* outer = nullptr;
    std::vector<double> progressAtCall;

protected:
    HLMatrix SmoothMeasurements(int32_t method, const HLMatrix& device, const HLMatrix& measured,
                                HLProgress* progress) override
    {
        if (!logSteps)
            return StrandProfiler::SmoothMeasurements(method, device, measured, progress);
        // Any method but 2 is logged as "S3 ", so that entry alone doesn't prove the method was 3.
        Record(method == 2 ? "S2 " : "S3 ");
        return measured;
    }
    HLMatrix RepairMonotony(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress) override
    {
        if (!logSteps)
            return StrandProfiler::RepairMonotony(device, measured, progress);
        Record("M ");
        return measured;
    }
    HLMatrix RepairPaperWhite(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress) override
    {
        if (!logSteps)
            return StrandProfiler::RepairPaperWhite(device, measured, progress);
        Record("P ");
        return measured;
    }

private:
    void Record(const char* step)
    {
        // Step names end in a space, so a run might read "S2 M P ".
        log += step;
        if (outer)
            progressAtCall.push_back(outer->GetProgress());
    }
};
