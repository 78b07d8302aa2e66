// Interpolation between scattered sample points: the source matrix holds the positions (one
// point per column), the destination matrix the values there. For an input each class finds one
// weight per point, and the output is the weighted sum of the destination points. The classes
// differ only in their weights: inverse distance (Shepard), Gaussian smoothing, affine least
// squares, an iterative constrained fit and a fit of hypercube corner weights.
// HLCombinedInterpolation corrects a model transform by the interpolated residuals it makes at
// the points.
#pragma once
#include <cstdint>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLInterpolation.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

// Matrices and vectors of the sizes a fit meets, each kept with its block: asking again for a
// size met before gives the same one back, unshared, without a heap request (the fits' point
// counts change from call to call, and a matrix or vector keeps no spare capacity). At most one
// reference from a pool is in use at a time; sizes beyond kMaxKept elements, and every size
// after the first kMaxSizes, share one spare slot.
class HLMatrixBySize
{
public:
    static constexpr int64_t kMaxKept = 4096;
    static constexpr int32_t kMaxSizes = 256;
    // Sized, colour type 0, values unset.
    HLMatrix& Get(int32_t height, int32_t width);

private:
    std::vector<HLMatrix> matrices_;
    HLMatrix spare_;
};

class HLVectorBySize
{
public:
    // Of the dimension, colour type 0, values unset.
    HLVector& Get(int32_t dim);

private:
    std::vector<HLVector> vectors_;
    HLVector spare_;
};

// Weights divided by their sum; a sum of exactly 0 gives every weight 1 / count.
void NormalizeWeightVector(HLVector& weights);
// Every weight limited to [0, 1].
void ClampWeights(HLVector& weights);
// In place, values become weights: kind 0 inverse powers 1 / |v|^p (exact hits share everything),
// kind 1 exp(|v| p), kind 2 exp(v^2 p); other kinds raise ArgErr. Not normalised.
void ShepardWeights(HLVector& values, double p, int32_t kind);
// All weights 1, lowered per channel for points beyond the input on either side of its range.
HLVector RangeFalloffWeights(const HLMatrix& points, const HLVector& input);
// Weights whose multilinear moments about the input vanish, from the pseudo-inverse.
HLVector MultilinearFitWeights(const HLMatrix& points, const HLVector& input);

// The arrays of one affine fit's least-squares system.
struct HLAffineScratch
{
    std::vector<double> a, v, x;
    HLLeastSquaresScratch solve;
};

class HLPointInterpolation : public HLWeightInterpolation
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLPointInterpolation";

    HLPointInterpolation() = default;

    int32_t GetSrcDim() const override { return src_.GetHeight(); }
    int32_t GetDstDim(int32_t) const override { return dst_.GetHeight(); }
    HLColorType GetSrcType() const override { return src_.GetColorType(); }
    HLColorType GetDstType(HLColorType) const override { return dst_.GetColorType(); }
    // Point i; the cell index is not used by this family.
    void GetNodePosition(HLVector& out, int32_t point, int32_t cell) override;
    void GetNode(HLVector& out, int32_t point, int32_t cell) override;

    virtual void SetPoints(const HLMatrix& source, const HLMatrix& destination);
    virtual void GetSrcPoints(HLMatrix& out) const { out = src_; }
    virtual void GetDstPoints(HLMatrix& out) const { out = dst_; }
    virtual void WeightedSrc(HLVector& out, const HLVector& weights) const { out = src_ * weights; }
    virtual void WeightedDst(HLVector& out, const HLVector& weights) const { out = dst_ * weights; }
    // The part of the input that the weighted source points do not reproduce.
    virtual void SrcResidual(HLVector& out, const HLVector& input);
    // Working storage for points of up to dim channels, up to count at a time, taken before the
    // first fit so that the fits make no heap request.
    virtual void Reserve(int32_t /*dim*/, int32_t /*count*/) {}

    const HLMatrix& GetSource() const { return src_; }
    const HLMatrix& GetDestination() const { return dst_; }

protected:
    HLMatrix src_;
    HLMatrix dst_;
};

// Kind 0: weights 1 / distance^p; kind 2: exp(p d^2); kind 1: exp(p d) (p < 0 for decay).
class HLShepardInterpolation : public HLPointInterpolation
{
public:
    explicit HLShepardInterpolation(double p = 2, int32_t kind = 0) : p_(p), kind_(kind) {}
    void ComputeWeights(HLVector& weights, const HLVector& input, int32_t& cell) override;
    virtual void SetParameters(double p, int32_t kind);

    // The weights of the columns of points at the input, normalised.
    static void PointWeights(HLVector& weights, const HLMatrix& points, const HLVector& input, double p,
                             int32_t kind);

private:
    double p_;
    int32_t kind_;
};

// Gaussian weights: a point at the smoothing distance weighs half as much as an exact hit.
class HLSmoothInterpolation : public HLPointInterpolation
{
public:
    explicit HLSmoothInterpolation(double smoothing = 1) : smoothing_(smoothing) {}
    void ComputeWeights(HLVector& weights, const HLVector& input, int32_t& cell) override;
    virtual void SetSmoothing(double smoothing);

private:
    double smoothing_;
};

// Affine least-squares weights: they reproduce an input in the affine hull of the points
// exactly and may be negative or above 1.
class HLLinearPointExtrapolation : public HLPointInterpolation
{
public:
    void ComputeWeights(HLVector& weights, const HLVector& input, int32_t& cell) override;
    static void AffineWeights(HLVector& weights, const HLMatrix& points, const HLVector& input);
    // The same on the caller's arrays.
    static void AffineWeights(HLVector& weights, const HLMatrix& points, const HLVector& input,
                              HLAffineScratch& scratch);
};

// The affine weights with negative ones set to 0, normalised.
class HLLinearPointInterpolation : public HLLinearPointExtrapolation
{
public:
    void ComputeWeights(HLVector& weights, const HLVector& input, int32_t& cell) override;
    static void ClampedAffineWeights(HLVector& weights, const HLMatrix& points, const HLVector& input);
    static void ClampedAffineWeights(HLVector& weights, const HLMatrix& points, const HLVector& input,
                                     HLAffineScratch& scratch);

private:
    static void ClampAffine(HLVector& weights);
};

// An iterative fit of weights in [0, 1] summing to 1 whose weighted source points come as close
// to the input as the tolerance asks; channels in which every point agrees are ignored.
class HLGeneralInterpolation : public HLPointInterpolation
{
public:
    HLGeneralInterpolation(double tolerance, int32_t maxIterations)
        : maxIterations_(maxIterations), tolerance_(tolerance)
    {
    }
    void ComputeWeights(HLVector& weights, const HLVector& input, int32_t& cell) override;

    virtual void SetTolerance(double tolerance) { tolerance_ = tolerance; }
    virtual void SetMaxIterations(int32_t n) { maxIterations_ = n; }
    // Of the last weight computation.
    virtual int32_t GetIterations() const { return iterations_; }
    virtual double GetResidual() const { return residual_; }
    virtual void RefineWeights(const HLMatrix& points, const HLVector& input, HLVector& weights);
    virtual void InitialWeights(HLVector& out, const HLMatrix& points, const HLVector& input, int32_t cell);
    virtual void NormalizeWeights(HLVector& weights);
    void Reserve(int32_t dim, int32_t count) override;

    double GetTolerance() const { return tolerance_; }
    int32_t GetMaxIterations() const { return maxIterations_; }

private:
    void FitWeights(HLVector& weights, const HLMatrix& points, const HLVector& input);
    int32_t iterations_ = 0;
    int32_t maxIterations_;
    double residual_ = 0;
    double tolerance_;
    // The fit's working storage, refilled on every call: the kept channels of the points, their
    // offsets from the input and the offsets' pseudo-inverse, the weights and their next trial,
    // and the refinement's offsets and changes.
    HLMatrixBySize fitPoints_;
    std::vector<double> fitOffsets_;
    HLLeastSquaresScratch fitInverse_;
    HLAffineScratch fitAffine_;
    HLVectorBySize fitWeights_;
    HLVectorBySize fitTrials_;
    HLMatrixBySize refineOffsets_;
    HLVectorBySize refineChanges_;
};

// The same fit with weights that are only normalised, so they may leave [0, 1].
class HLGeneralExtrapolation : public HLGeneralInterpolation
{
public:
    HLGeneralExtrapolation() : HLGeneralInterpolation(0.001, 100) {}
    void NormalizeWeights(HLVector& weights) override;
};

// Weights whose hypercube corner weights match those of the input in the least-squares sense,
// in the box spanned by the points.
class HLHyperSquareBasedInterpolation : public HLPointInterpolation
{
public:
    explicit HLHyperSquareBasedInterpolation(int32_t weightMode);
    ~HLHyperSquareBasedInterpolation() override;
    void ComputeWeights(HLVector& weights, const HLVector& input, int32_t& cell) override;
    HLHyperSquareWeights& GetCornerWeights() { return *corners_; }

private:
    HLHyperSquareWeights* corners_;
};

// A model transform (the secondary) corrected by the residuals it makes at the points of the
// primary interpolation, weighted with the primary's weights.
class HLCombinedInterpolation : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLPointInterpolation";

    // With adopt the caller's references pass to the object.
    HLCombinedInterpolation(HLWeightInterpolation* primary, HLTrafo* secondary, bool adopt);
    ~HLCombinedInterpolation() override;

    void SetPrimary(HLWeightInterpolation* primary, bool adopt) { primary_.Set(primary, adopt); }
    void SetSecondary(HLTrafo* secondary, bool adopt) { secondary_.Set(secondary, adopt); }
    HLWeightInterpolation* GetPrimary() const { return primary_.GetPtr(); }
    HLTrafo* GetSecondary() const { return secondary_.GetPtr(); }

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

private:
    HLObjectPtr<HLWeightInterpolation> primary_;
    HLObjectPtr<HLTrafo> secondary_;
};
