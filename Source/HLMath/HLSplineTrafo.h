// A smooth polynomial version of a look-up transform: the node vectors of the grid are the
// control points of a tensor-product Bézier (Bernstein) polynomial over the input cube. The
// polynomial passes through the corner nodes and approximates the others; every evaluation
// visits all nodes, so it suits small grids.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLTrafo.h"

// Reports the class name of its base.
class HLSplineTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLSplineTrafo";
    // The binomial coefficients of the basis stop at this many points along one input.
    static constexpr int32_t kMaxGridPoints = 31;

    // With adopt the caller's reference passes to the object, otherwise it takes one. Null is
    // allowed; the transform then has no channels and cannot transform.
    HLSplineTrafo(HLTrafoLutTrafo* grid, bool adopt);
    ~HLSplineTrafo() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // The inputs enter as they are; the polynomial is defined on 0 .. 1 per input.
    HLVector DoTrafo(const HLVector& in) override;

    HLTrafoLutTrafo* GetGridTrafo() const { return grid_.GetPtr(); }

private:
    HLObjectPtr<HLTrafoLutTrafo> grid_;
};
