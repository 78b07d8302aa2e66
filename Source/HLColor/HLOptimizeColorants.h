// Fits the XYZ of the three primaries of an RGB device model to measured patches, judged by
// CIE76 differences, while the model's white and black stay fixed: an error function driven by
// the pattern-search minimiser. The parameters are red X, Y, Z, green X, Y, Z, blue X, Y, Z.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLVector.h"

class HLCIETrafo;
class HLRGBXYZBaseTrafo;

class HLOptimizeColorants : public HLErrorFunc
{
public:
    // Raised without a model, as the RGB models' own errors are.
    static constexpr const char* kSource = "Source/HLColor/HLAddRGBTrafo";
    static constexpr int32_t kParamCount = 9;
    // The search takes at most kBaseIterations + kIterationsPerPatch x patches iterations: a fit
    // settles in a few dozen, and one that has not settled by then (a damaged set, whose error
    // keeps creeping down) would otherwise run to the minimiser's limit of a thousand.
    static constexpr int32_t kBaseIterations = 16;
    static constexpr int32_t kIterationsPerPatch = 3;
    // The minimiser's own limit, which larger sets keep.
    static constexpr int32_t kMaxIterations = 1000;

    HLOptimizeColorants();
    ~HLOptimizeColorants() override;
    HLOptimizeColorants(const HLOptimizeColorants&) = delete;
    HLOptimizeColorants& operator=(const HLOptimizeColorants&) = delete;

    // The device set holds "RGB " samples (0-255) of the model's device data, the measured set
    // the same patches in any CIE type, one per column. The model is changed in place and keeps
    // the fitted primaries, its white and its black (XYZ 0 with zeroBlack). No reference is
    // taken: the model outlives the call.
    void Optimize(HLRGBXYZBaseTrafo* trafo, const HLMatrix& device, const HLMatrix& measured, bool zeroBlack);
    // The setting up of Optimize without the minimisation: model, data, and the white and black
    // to keep, read from the model. A null model is stored (Calc then raises).
    void Prepare(HLRGBXYZBaseTrafo* trafo, const HLMatrix& device, const HLMatrix& measured, bool zeroBlack);
    // The XYZ the model gives the device red, green and blue (empty without a model).
    HLVector& GetParams(HLVector& out) const;
    // The primaries' chromaticities from the parameters, their scale from the fixed white and
    // black; nothing without a model.
    void SetParams(const HLVector& params);
    // Residuals (mean, 2 x largest) of the patch differences; the error is their sum.
    double Calc(HLVector& residuals, HLVector& params) override;

    // One outlier is forgiven: of more than three differences, a largest one above the sum of
    // the next two becomes the second largest. The differences end sorted ascending.
    static void ForgiveOutlier(HLVector& differences);

    // The errors computed since the object was made.
    int32_t GetEvaluations() const { return evaluations_; }

private:
    HLRGBXYZBaseTrafo* model_ = nullptr;
    HLMatrix device_;
    HLMatrix measured_;
    HLVector white_;
    HLVector black_;
    // The Lab conversion of the last white: deriving the white's spectrum costs more than an
    // error evaluation, so it is made once per white.
    HLObjectPtr<HLCIETrafo> cie_;
    HLVector cieWhite_;
    int32_t evaluations_ = 0;
};
