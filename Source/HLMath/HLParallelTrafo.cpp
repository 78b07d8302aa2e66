#include "HLMath/HLParallelTrafo.h"

#include <algorithm>
#include <mutex>

#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"
#include "HLTools/HLParallelLoop.h"
#include "HLIO/HLProgress.h"

namespace HLParallelTrafoLocal {

std::mutex watchMutex;
std::function<void(HLTrafo*)> watcher;

}  // namespace HLParallelTrafoLocal

void HLWatchUnsharedTrafos(std::function<void(HLTrafo*)> watcher)
{
    std::lock_guard<std::mutex> guard(HLParallelTrafoLocal::watchMutex);
    HLParallelTrafoLocal::watcher = std::move(watcher);
}

void HLReportUnsharedTrafo(HLTrafo* trafo)
{
    std::function<void(HLTrafo*)> watcher;
    {
        std::lock_guard<std::mutex> guard(HLParallelTrafoLocal::watchMutex);
        watcher = HLParallelTrafoLocal::watcher;
    }
    if (watcher)
        watcher(trafo);
}

HLWorkerTrafos::HLWorkerTrafos(HLTrafo* trafo, int32_t workers)
{
    trafos_.emplace_back(trafo, false);
    // A loop inside another loop's body runs on its thread alone: copies would go unused, and
    // making them would touch transforms the other workers convert through.
    if (HLInParallelLoop())
        return;
    for (int32_t w = 1; w < workers; ++w) {
        HLTrafo* made = HLMakeWorkerCopy(trafo);
        if (!made) {
            HLReportUnsharedTrafo(trafo);
            return;
        }
        // A transform shared as it is serves every worker through the one reference.
        if (made == trafo) {
            trafo->Release();
            const HLObjectPtr<HLTrafo> shared = trafos_.front();
            trafos_.resize(static_cast<size_t>(workers), shared);
            return;
        }
        trafos_.emplace_back(made, true);
    }
}

HLMatrix HLParallelTrafoMatrix(HLTrafo* trafo, const HLMatrix& in, HLProgress* progress)
{
    if (!trafo)
        HLRaise(PtrInvalid, nullptr, HLTrafo::kSource, 4720);
    const int32_t n = in.GetWidth();
    const int32_t workers = std::min(HLGetWorkerCount(), n - 1);
    if (workers <= 1)
        return trafo->DoTrafoMatrix(in, progress);
    // The first column gives the output's size and type, as the serial conversion has it, and does
    // the one-time preparations transforms leave to their first conversion before workers share them.
    const int32_t height = in.GetHeight();
    const double* data = in.GetData();
    auto column = [&](int32_t c) {
        HLVector v(height, in.GetColorType(), HLVector::Uninitialized{});
        double* out = v.GetData();
        for (int32_t r = 0; r < height; ++r)
            out[r] = data[static_cast<int64_t>(r) * n + c];
        return v;
    };
    const HLVector first = trafo->DoTrafo(column(0));
    HLMatrix result(first.GetDim(), n, first.GetColorType());
    result.SetCol(0, first);
    const int32_t outHeight = first.GetDim();
    double* out = result.GetData();
    const HLWorkerTrafos trafos(trafo, workers);
    HLParallelFor(
        n - 1, trafos.GetCount(),
        [&](int32_t worker, int32_t i) {
            const int32_t c = i + 1;
            const HLVector v = trafos.Get(worker)->DoTrafo(column(c));
            if (v.GetDim() != outHeight)
                HLRaise(DimMismatch, nullptr, HLTrafo::kSource, 4730);
            for (int32_t r = 0; r < outHeight; ++r)
                out[static_cast<int64_t>(r) * n + c] = v.GetData()[r];
        },
        progress);
    if (progress)
        progress->SetProgress(1.0);
    return result;
}
