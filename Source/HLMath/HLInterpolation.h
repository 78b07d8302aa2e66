// Weighted-node interpolation: a transform whose output is a weighted sum of node vectors. For
// an input point it finds a cell and the weights of the cell's corners, fetches the corner nodes
// and sums them. The hypercube family takes the corners of an n-dimensional cell with weights
// from an exchangeable weight object, and can be trained to reproduce sample data.
//
// Corner numbering: bit (n - 1 - j) of a corner number is set when coordinate j sits at the upper
// end of the cell, so coordinate 0 is the most significant bit; a weight vector holds the 2^n
// corner weights in this order.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

// The corner weights of fractional cell coordinates t[0..n-1], each in [0, 1], into w[0..2^n-1].
// The multilinear and pyramid weights are inline (below): the look-up tables of three and four
// inputs form them with the coordinate count known, on their hottest road.
void SimplexWeights(const double* t, int32_t n, double* w);
// Simplex over all coordinates but the fourth (black), which is interpolated linearly.
void SimplexBlackWeights(const double* t, int32_t n, double* w);
void DiagonalWeights(const double* t, int32_t n, double* w);
void PyramidWeights(const double* t, int32_t n, double* w);

inline void HyperCubeWeights(const double* t, int32_t n, double* w)
{
    if (n <= 0) {
        w[0] = 1;
        return;
    }
    w[0] = 1 - t[n - 1];
    w[1] = t[n - 1];
    int32_t b = 2;
    for (int32_t k = n - 2; k >= 0; --k, b *= 2) {
        const double x = t[k];
        for (int32_t i = 0; i < b; ++i) {
            w[b + i] = w[i] * x;
            w[i] -= w[b + i];
        }
    }
}

// One face at distance h from the point: the four face-corner weights for the in-face
// coordinates (x, y) at corners (0,0), (0,1), (1,0), (1,1), and the apex weight.
inline void PyramidFaceWeights(double x, double y, double h, double* face, double* apex)
{
    const double d = 1 - 2 * h;
    if (d > 0) {
        x = (x - 0.5) / d + 0.5;
        y = (y - 0.5) / d + 0.5;
    }
    face[0] = d * (1 - x) * (1 - y);
    face[1] = d * (1 - x) * y;
    face[2] = d * x * (1 - y);
    face[3] = d * x * y;
    *apex = 2 * h;
}

// The pyramid of (a, b, c) in the unit cube split into six pyramids around its centre: the
// corners of its base face (corner numbers base, base + yBit, base + xBit, base + xBit + yBit,
// as in the corner numbering below) with the face weights, and the apex weight, which counts
// as the mean of the two ends of the main diagonal (corners 0 and 7).
struct PyramidCubeFace
{
    int32_t base;
    int32_t xBit;
    int32_t yBit;
    double face[4];
    double apex;
};

inline PyramidCubeFace PyramidCubeFaceOf(double a, double b, double c)
{
    const double da = std::fabs(a - 0.5), db = std::fabs(b - 0.5), dc = std::fabs(c - 0.5);
    // The face is that of the coordinate farthest from the centre; z is that coordinate, and
    // the corner of in-face position (x', y') on the chosen face is base + x' * xBit + y' * yBit.
    // Chosen by selection rather than branches: which face it is depends on the input alone, and
    // a mispredicted branch costs more than the choice.
    const int32_t faceA = (da > db) & (da > dc);
    const int32_t faceB = !faceA & (db > dc);
    // Indices rather than conditional values, which the compiler may turn into branches.
    const double abc[3] = {a, b, c};
    const int32_t zIndex = (1 - faceA) * (2 - faceB);  // a, b or c
    const int32_t inFaceC = faceA | faceB;
    const double z = abc[zIndex];
    const double x = abc[faceA];
    const double y = abc[1 + inFaceC];
    const int32_t zBit = 4 >> zIndex;
    const int32_t upper = z >= 0.5;
    const double h = std::min(z, 1 - z);  // 1 - z from one half up, as the upper face has it
    PyramidCubeFace p;
    p.xBit = 4 >> faceA;
    p.yBit = 2 >> inFaceC;
    p.base = zBit & -upper;
    PyramidFaceWeights(x, y, h, p.face, &p.apex);
    return p;
}

// The eight weights of (a, b, c) in the unit cube split into six pyramids around its centre.
inline void PyramidCubeWeights(double a, double b, double c, double* w)
{
    const PyramidCubeFace p = PyramidCubeFaceOf(a, b, c);
    std::fill(w, w + 8, 0.0);
    w[p.base] = p.face[0];
    w[p.base + p.yBit] = p.face[1];
    w[p.base + p.xBit] = p.face[2];
    w[p.base + p.xBit + p.yBit] = p.face[3];
    w[0] += p.apex / 2;
    w[7] += p.apex / 2;
}

class HLWeightInterpolation : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLInterpolation";

    // The source-side position of a corner node; the base has none.
    virtual void GetNodePosition(HLVector& out, int32_t corner, int32_t cell);
    virtual void GetNode(HLVector& out, int32_t corner, int32_t cell) = 0;
    // The corner weights of the input and the index of its cell (its meaning is the subclass's).
    virtual void ComputeWeights(HLVector& weights, const HLVector& in, int32_t& cell) = 0;

    HLVector DoTrafo(const HLVector& in) override;

protected:
    // Corner 0 is always fetched; other corners only when their weight is not 0. The result has
    // the nodes' dimension and colour type.
    HLVector WeightedSum(const HLVector& weights, int32_t cell);
};

class HLHyperSquareWeights : public HLTrafo
{
public:
    enum Mode : int32_t {
        kMultilinear = 0,
        kSimplex = 1,
        kSimplexBlack = 2,
        kDiagonal = 3,
        kPyramid = 4,
        kLinearizeEdges = 5,
    };
    // The corner count is a 32-bit shift.
    static constexpr int32_t kMaxDim = 30;

    explicit HLHyperSquareWeights(int32_t mode) : mode_(mode) {}

    void SetWeightMode(int32_t mode) { mode_ = mode; }
    int32_t GetWeightMode() const { return mode_; }

    // The 2^n corner weights (colour type 0) of the n fractional coordinates.
    HLVector DoTrafo(const HLVector& t) override;
    // The same into a caller's array of 2^n values, for evaluation without allocation.
    virtual void ComputeCornerWeights(const double* t, int32_t n, double* w);

protected:
    static void CheckDim(int32_t n);

private:
    int32_t mode_;
};

// Multilinear weights after each coordinate is re-measured along its cell edge through a
// reference transform, so that equal steps of the result become equal steps along the edge.
class HLLinearizeEdgesWeights : public HLHyperSquareWeights
{
public:
    HLLinearizeEdgesWeights();
    HLLinearizeEdgesWeights(HLTrafo* reference, bool adopt);

    // Null is allowed: without a reference every edge counts as linear.
    void SetReference(HLTrafo* reference, bool adopt);
    HLTrafo* GetReference() const { return reference_.GetPtr(); }

    virtual double EdgeFraction(int32_t n, int32_t axis, int32_t corner, double x);
    virtual double EdgeFractionBetween(const HLVector& from, const HLVector& to, double x);
    virtual double MeasureEdgeFraction(const HLVector& from, const HLVector& to, double x, HLTrafo* trafo);

    void ComputeCornerWeights(const double* t, int32_t n, double* w) override;

private:
    HLObjectPtr<HLTrafo> reference_;
};

class HLHyperSquareTrafo : public HLWeightInterpolation
{
public:
    // Training flags.
    static constexpr int32_t kTrainClamp = 0x1;
    static constexpr int32_t kTrainNormaliseByMax = 0x2;
    // Corrections are collected and applied after all samples: plain mean per node, weighted mean
    // per node, or a robust centre of every correction a node received.
    static constexpr int32_t kTrainCollectMean = 0x100;
    static constexpr int32_t kTrainCollectWeighted = 0x200;
    static constexpr int32_t kTrainCollectAll = 0x400;
    static constexpr int32_t kTrainCollect = kTrainCollectMean | kTrainCollectWeighted | kTrainCollectAll;

    explicit HLHyperSquareTrafo(int32_t weightMode);
    // Copies share the weight object.
    HLHyperSquareTrafo(const HLHyperSquareTrafo& other);
    HLHyperSquareTrafo& operator=(const HLHyperSquareTrafo& other);

    void GetNode(HLVector& out, int32_t corner, int32_t cell) override;
    // The input is taken as the fractional coordinates of one unit cell; the cell stays as given.
    void ComputeWeights(HLVector& weights, const HLVector& in, int32_t& cell) override;

    virtual void SetNode(int32_t corner, const HLVector& value, int32_t cell);
    // One sample per column: column i of in should give column i of wanted.
    virtual void Train(const HLMatrix& in, const HLMatrix& wanted, int32_t flags);
    // wanted - current.
    virtual HLVector Error(const HLVector& current, const HLVector& wanted);
    virtual void AdaptSample(const HLVector& in, const HLVector& wanted);
    virtual void AddToNode(int32_t corner, double rate, const HLVector& delta, int32_t cell);
    virtual double GetAdaptRate(const HLVector& in, const HLVector& current, const HLVector& wanted);

    // No new reference.
    HLHyperSquareWeights* GetWeights() const { return weights_.GetPtr(); }
    // Null is ignored; with adopt the caller's reference passes to the transform.
    void SetWeights(HLHyperSquareWeights* weights, bool adopt);
    int32_t GetTrainingFlags() const { return trainingFlags_; }

protected:
    int32_t trainingFlags_ = 0;
    HLObjectPtr<HLHyperSquareWeights> weights_;
};

// A single hypercube cell whose corner nodes are the columns of a matrix; it cannot be trained.
class HLHyperSquareDataTrafo : public HLHyperSquareTrafo
{
public:
    HLHyperSquareDataTrafo(int32_t weightMode, const HLMatrix& nodes);

    int32_t GetDstDim(int32_t n) const override { return nodes_.GetHeight(); }
    HLColorType GetDstType(HLColorType type) const override { return nodes_.GetColorType(); }
    void GetNode(HLVector& out, int32_t corner, int32_t cell) override;

    const HLMatrix& GetNodes() const { return nodes_; }

private:
    HLMatrix nodes_;
};
