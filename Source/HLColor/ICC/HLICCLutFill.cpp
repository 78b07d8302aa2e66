// Filling the tables, grid and matrix of an 'mft1'/'mft2' tag by sampling transforms.
#include <algorithm>
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLTrafo.h"
#include "HLTools/HLParallelLoop.h"
#include "HLIO/HLProgress.h"

namespace HLICCLutFillLocal {

constexpr const char* kSource = "Source/HLColor/HLICCTag";

// Every entry of the input or output tables: each channel at i / (n - 1), a 'GRAY' side
// inverted before (input) or after (output) the transform.
void LutFillTables(HLICCLutTag* tag, bool output, HLTrafo* trafo, uint32_t srcType, uint32_t dstType)
{
    const int32_t channels = output ? tag->GetOutputChannels() : tag->GetInputChannels();
    const int32_t n = output ? tag->GetOutputEntries() : tag->GetInputEntries();
    const bool gray = (output ? dstType : srcType) == HLColorTypes::kGray;
    for (int32_t i = 0; i < n; ++i) {
        HLVector v(channels, HLNormColorType(channels));
        v.Fill(n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
        if (gray && !output && channels > 0)
            v[0] = 1 - v.At(0);
        if (trafo)
            v = trafo->DoTrafo(v);
        if (gray && output && v.GetDim() > 0)
            v[0] = 1 - v.At(0);
        if (output)
            tag->SetOutputEntry(i, v, srcType, dstType);
        else
            tag->SetInputEntry(i, v, srcType, dstType);
    }
}

}  // namespace HLICCLutFillLocal

void HLICCLutTag::SetInputTables(HLTrafo* trafo, uint32_t srcType, uint32_t dstType)
{
    HLICCLutFillLocal::LutFillTables(this, false, trafo, srcType, dstType);
}

void HLICCLutTag::SetOutputTables(HLTrafo* trafo, uint32_t srcType, uint32_t dstType)
{
    HLICCLutFillLocal::LutFillTables(this, true, trafo, srcType, dstType);
}

void HLICCLutTag::SetCLUT(HLTrafo* trafo, HLProgress* progress)
{
    using namespace HLICCLutFillLocal;
    if (!trafo)
        HLRaise(InvalidTrafo, nullptr, kSource, 2510);
    const int32_t c = GetInputChannels();
    const int32_t g = GetGridPoints();
    // A grid of one point per input has no cells (and a coordinate of 0/0): no valid table.
    if (g < 2)
        HLRaise(ArgErr, nullptr, kSource, 2514);
    CheckLayout();
    const uint64_t count = c == 0 ? 1 : GetGridNodeCount();
    if (count > 0x7FFFFFFF)
        HLRaise(MemFullErr, nullptr, kSource, 2518);
    const int32_t nodes = static_cast<int32_t>(count);
    const HLColorType type = HLNormColorType(c);
    // The block turns to host order here, so the workers' writes only store their own nodes.
    ToHostOrder();
    auto fill = [&](HLTrafo* t, int32_t i) {
        HLVector coordinates = GridIndexToVector(i, c, g);
        coordinates.SetColorType(type);
        SetGridNode(i, t->DoTrafo(coordinates));
    };
    // The first node on the calling thread does the one-time preparations that transforms leave
    // to their first conversion, before any worker shares them.
    fill(trafo, 0);
    const HLWorkerTrafos trafos(trafo, std::min(HLGetWorkerCount(), nodes - 1));
    HLParallelFor(
        nodes - 1, trafos.GetCount(), [&](int32_t worker, int32_t i) { fill(trafos.Get(worker), i + 1); },
        progress);
    if (progress)
        progress->SetProgress(1.0);
}

void HLICCLutTag::FillDefault(uint32_t srcType, uint32_t dstType)
{
    HLObjectPtr<HLDefaultLutTrafo> grid(new HLDefaultLutTrafo(GetInputChannels(), GetOutputChannels()), true);
    SetInputTables(nullptr, srcType, dstType);
    SetOutputTables(nullptr, srcType, dstType);
    SetCLUT(grid.Get(), nullptr);
    HLMatrix identity(3, 3);
    identity.SetIdentity();
    SetMatrix(identity);
}
