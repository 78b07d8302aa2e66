#include "HLColor/Separation/HLInverseLink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkFromTrafoList.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLIO/HLProgress.h"
#include "HLTools/HLParallelLoop.h"

namespace {

// Nodes searched on a grid of g points per channel: all of them, except, above the starting
// grid of a four-or-more-channel input, those whose fourth input lies above 99.
int64_t InverseLinkSearchedNodes(int32_t g, int32_t start, int32_t n, const HLVector& low, const HLVector& high)
{
    int64_t nodes = 1;
    for (int32_t i = 0; i < n; ++i)
        nodes *= g;
    if (g <= start || n <= 3 || g < 2)
        return nodes;
    int64_t kept = 0;
    for (int32_t j = 0; j < g; ++j)
        if (low.At(3) + (high.At(3) - low.At(3)) * j / (g - 1) <= 99)
            ++kept;
    return nodes / g * kept;
}

// The search settings the build changes, given back as they were found once the searches are
// over, or when an error leaves the build; the start vector is left empty.
class InverseLinkSavedSettings
{
public:
    explicit InverseLinkSavedSettings(HLInvColorTrafo* inverse)
        : inverse_(inverse),
          precision_(inverse->GetPrecisionSetting()),
          step_(inverse->GetStartStepSetting()),
          errorLimit_(inverse->GetErrorLimit())
    {
    }
    ~InverseLinkSavedSettings() { Restore(); }
    void Restore()
    {
        if (!inverse_)
            return;
        inverse_->SetErrorLimit(errorLimit_);
        inverse_->SetPrecision(precision_);
        inverse_->SetStartStep(step_);
        inverse_->SetStartVector(HLVector());
        inverse_ = nullptr;
    }
    InverseLinkSavedSettings(const InverseLinkSavedSettings&) = delete;
    InverseLinkSavedSettings& operator=(const InverseLinkSavedSettings&) = delete;

    double GetErrorLimit() const { return errorLimit_; }

private:
    HLInvColorTrafo* inverse_;
    double precision_;
    double step_;
    double errorLimit_;
};

// The central part and the inverse of every worker of the node searches: the given ones for
// worker 0, worker copies for the others. A part or an inverse that cannot be shared, or an
// inverse the copies would share, leaves one worker.
class InverseLinkWorkers
{
public:
    InverseLinkWorkers(HLTrafo* central, HLInvColorTrafo* inverse) : copies_(HLGetWorkerCount())
    {
        centrals_.push_back(central);
        inverses_.push_back(inverse);
        if (HLInParallelLoop())
            return;
        for (size_t w = 1; w < copies_.size(); ++w) {
            HLTrafo* c = copies_[w].Copy(central);
            HLTrafo* i = copies_[w].Copy(inverse);
            auto* inv = i ? static_cast<HLInvColorTrafo*>(i->DynamicCast("HLInvColorTrafo")) : nullptr;
            if (!c || !inv || inv == inverse) {
                HLReportUnsharedTrafo(c ? static_cast<HLTrafo*>(inverse) : central);
                centrals_.resize(1);
                inverses_.resize(1);
                return;
            }
            centrals_.push_back(c);
            inverses_.push_back(inv);
        }
    }
    int32_t GetCount() const { return static_cast<int32_t>(centrals_.size()); }
    HLTrafo* GetCentral(int32_t worker) const { return centrals_[worker]; }
    HLInvColorTrafo* GetInverse(int32_t worker) const { return inverses_[worker]; }
    void SetStartStep(double step)
    {
        for (HLInvColorTrafo* inv : inverses_)
            inv->SetStartStep(step);
    }

private:
    // Hold the copies; the pointers below are borrowed from them.
    std::vector<HLWorkerCopies> copies_;
    std::vector<HLTrafo*> centrals_;
    std::vector<HLInvColorTrafo*> inverses_;
};

}  // namespace

HLLinkGenericTrafo* HLBuildInverseLink(HLTrafo* chain, HLInvColorTrafo* inverse, int32_t quality,
                                       HLProgress* progress)
{
    if (!chain || !inverse)
        return nullptr;
    const HLColorType srcType = chain->GetSrcType();
    const HLColorType dstType = chain->GetDstType(srcType);
    const int32_t n = chain->GetSrcDim();
    const int32_t m = chain->GetDstDim(n);

    InverseLinkSavedSettings saved(inverse);
    double errorLimit = saved.GetErrorLimit();
    const double range = HLColorTypeRange(dstType);
    HLSubProgress sub(progress, 0, 1);

    int32_t searched = HLLinkGridPoints(n, quality);
    int32_t start = std::min(HLLinkGridPoints(n, kHLLinkCoarse), searched);
    if (HLIsDeviceColorType(srcType))
        start = std::min(start, 5);
    const int32_t final = std::max(HLLinkGridPoints(n, kHLLinkFine), searched);
    if (searched < HLLinkGridPoints(n, kHLLinkStandard)) {
        inverse->SetPrecision(range * 0.004);
        inverse->SetErrorLimit(0.5);
        errorLimit = 0.5;
    }
    if (quality == kHLLinkNoTable) {
        start = final;
        searched = 0;
    }

    HLObjectPtr<HLTrafoList> input(new HLTrafoList, true);
    HLObjectPtr<HLTrafoList> central(new HLTrafoList, true);
    HLObjectPtr<HLTrafoList> output(new HLTrafoList, true);
    HLLinkFromTrafoList(chain, input.GetPtr(), central.GetPtr(), output.GetPtr(), kHLLinkNoTable);

    // Device inputs get a smooth model sampled on the starting grid; CIE inputs use the part.
    HLObjectPtr<HLTrafo> model;
    if (HLIsCIEColorType(srcType)) {
        model.Set(central.GetPtr());
    } else {
        HLSubProgress modelProgress(&sub, 0, 0.2);
        const HLMatrix grid = HLGenerateGridChart(srcType, start);
        const HLMatrix colors = HLParallelTrafoMatrix(central.GetPtr(), grid, &modelProgress);
        model.Set(HLMakeSampleTrafo(grid, colors, n == m ? 516 : 2563, 0, nullptr), true);
    }
    const double nodeStart = HLIsCIEColorType(srcType) ? 0 : 0.2;

    HLObjectPtr<HLTrafoLutTrafo> table(new HLTrafoLutTrafo(2), true);
    const HLVector inMin = HLMinColorOfTypeEncoded(srcType, 0);
    const HLVector inMax = HLMaxColorOfTypeEncoded(srcType, 0);
    table->SetInputRange(inMin, inMax);

    // Pass 0 counts the nodes of every searched level for the progress of pass 1; the levels run
    // g, 2g - 1, ... up to the final grid as the table's refinement makes them.
    int64_t total = 0;
    for (int32_t g = start; g <= searched; g = 2 * g - 1) {
        total += InverseLinkSearchedNodes(g, start, n, inMin, inMax);
        if (g >= final || g < 2)
            break;
    }

    HLArray<int32_t> sizes;
    sizes.SetCount(n);
    for (int32_t i = 0; i < n; ++i)
        sizes.SetAt(i, start);
    table->SetTrafo(model.GetPtr(), sizes, HLTrafoLutTrafo::kFilled);
    if (srcType == HLColorTypes::kRGB) {
        // The black and the white corner come straight from the chain's central part.
        inverse->SetStartVector(HLVector());
        const int32_t last = table->GetNodeCount() - 1;
        for (const int32_t node : {0, last}) {
            HLVector position;
            table->GetNodePositionByIndex(position, node);
            table->SetNodeByIndex(node, central->DoTrafo(position));
        }
    }

    // Each worker searches through its own copy of the central part and of the inverse inside
    // it, both copied together so that the copy of the part converts through that inverse.
    InverseLinkWorkers workers(central.GetPtr(), inverse);
    const HLColorType searchType = inverse->GetDstType(0);
    int64_t counted = 0;
    int32_t g0 = table->GetGridSize(0);
    std::vector<int32_t> indices;
    std::vector<HLVector> positions;
    std::vector<HLVector> values;
    for (;;) {
        if (g0 <= searched) {
            workers.SetStartStep(range / g0);
            // The level's nodes and their predicted values are read before the searches and
            // written after them, so every node starts from the coarser table alone.
            // They are read on the workers by blocks (reading a filled table changes nothing in
            // it), then the searched ones are kept in node order.
            const int32_t nodes = table->GetNodeCount();
            const bool skipTop = g0 > start && n > 3;
            indices.assign(static_cast<size_t>(nodes), 0);
            positions.assign(static_cast<size_t>(nodes), HLVector());
            values.assign(static_cast<size_t>(nodes), HLVector());
            std::vector<uint8_t> searchedNode(static_cast<size_t>(nodes), 0);
            constexpr int32_t kReadBlock = 256;
            HLParallelFor(
                (nodes + kReadBlock - 1) / kReadBlock, HLGetWorkerCount(),
                [&](int32_t, int32_t block) {
                    const int32_t end = std::min(nodes, (block + 1) * kReadBlock);
                    for (int32_t k = block * kReadBlock; k < end; ++k) {
                        HLVector& position = positions[static_cast<size_t>(k)];
                        table->GetNodePositionByIndex(position, k);
                        if (skipTop && position.At(3) > 99)
                            continue;
                        searchedNode[static_cast<size_t>(k)] = 1;
                        table->GetNodeByIndex(values[static_cast<size_t>(k)], k);
                    }
                },
                nullptr);
            int32_t count = 0;
            for (int32_t k = 0; k < nodes; ++k) {
                if (!searchedNode[static_cast<size_t>(k)])
                    continue;
                if (count != k) {
                    positions[static_cast<size_t>(count)] = std::move(positions[static_cast<size_t>(k)]);
                    values[static_cast<size_t>(count)] = std::move(values[static_cast<size_t>(k)]);
                }
                indices[static_cast<size_t>(count)] = k;
                ++count;
            }
            indices.resize(static_cast<size_t>(count));
            positions.resize(static_cast<size_t>(count));
            values.resize(static_cast<size_t>(count));
            const double from = total > 0 ? std::min(1.0, double(counted) / double(total)) : 0;
            counted += count;
            const double to = total > 0 ? std::min(1.0, double(counted) / double(total)) : 0;
            HLSubProgress level(&sub, nodeStart + (1 - nodeStart) * from, nodeStart + (1 - nodeStart) * to);
            HLParallelFor(
                count, workers.GetCount(),
                [&](int32_t worker, int32_t i) {
                    HLInvColorTrafo* inv = workers.GetInverse(worker);
                    HLVector value = values[i];
                    const HLVector& position = positions[i];
                    HLLimitColor(value, 0);
                    inv->SetStartVector(value);
                    const HLVector found = workers.GetCentral(worker)->DoTrafo(position);
                    // Both errors against the target of the search just run, in the search's terms.
                    HLVector v = HLColorConvert(searchType, value);
                    HLVector w = HLColorConvert(searchType, found);
                    HLVector errors;
                    HLVector none;
                    const double e1 = inv->Evaluate(errors, none, v);
                    none = HLVector();
                    const double e2 = inv->Evaluate(errors, none, w);
                    if (e1 > errorLimit && e2 < e1) {
                        const double d = value.MaxDistance(found) / range;
                        if (d > 0) {
                            double a = 0.1 * (e1 - e2) / d;
                            if (n > 3)
                                a *= 2 - position.At(3) / 100;
                            a = std::clamp(a, 0.0, 1.0);
                            value = a * found + (1 - a) * value;
                        }
                    }
                    values[i] = value;
                },
                &level);
            for (int32_t i = 0; i < count; ++i)
                table->SetNodeByIndex(indices[i], values[i]);
        }
        if (g0 >= final)
            break;
        table->DoubleGrid(1.0, 0);
        g0 = table->GetGridSize(0);
    }
    saved.Restore();

    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo, true);
    link->BuildFromTrafoLists(input->GetCount() ? input.GetPtr() : nullptr, table.GetPtr(),
                              output->GetCount() ? output.GetPtr() : nullptr, srcType, dstType, final, 0, &sub);
    sub.SetProgress(1);
    HLLinkGenericTrafo* result = link.GetPtr();
    result->AddRef();
    return result;
}
