// Interpolation between scattered sample points: the source matrix holds the positions (one
// point per column), the destination matrix the values there. For an input each class finds one
// weight per point, and the output is the weighted sum of the destination points. The classes
// differ only in their weights: inverse distance (Shepard), Gaussian smoothing, affine least
// squares, an iterative constrained fit and a fit of hypercube corner weights.
// HLCombinedInterpolation corrects a model transform by the interpolated residuals it makes at
// the points.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLInterpolation.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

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
};

// The affine weights with negative ones set to 0, normalised.
class HLLinearPointInterpolation : public HLLinearPointExtrapolation
{
public:
    void ComputeWeights(HLVector& weights, const HLVector& input, int32_t& cell) override;
    static void ClampedAffineWeights(HLVector& weights, const HLMatrix& points, const HLVector& input);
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

    double GetTolerance() const { return tolerance_; }
    int32_t GetMaxIterations() const { return maxIterations_; }

private:
    void FitWeights(HLVector& weights, const HLMatrix& points, const HLVector& input);
    // Sized to the request and given a block of its own: refilled on every call, so repeated
    // fits of the same size make no heap request.
    static HLMatrix& Scratch(HLMatrix& matrix, int32_t height, int32_t width);

    int32_t iterations_ = 0;
    int32_t maxIterations_;
    double residual_ = 0;
    double tolerance_;
    // The fit's working matrices (the kept channels of the points, their offsets from the input).
    HLMatrix fitPoints_;
    HLMatrix fitOffsets_;
    HLMatrix refineOffsets_;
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
