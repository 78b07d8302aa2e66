// Point finders: for one input position they choose the samples that a scattered-point
// interpolation should use (the nearest points, the nearest point in every orthant, the points
// that surround the input, the vertices of a simplex around it, or the points on its borders of
// the value range). A finder keeps its last selection as column numbers. The interpolation point
// sets search once per evaluation, so every finder reuses its buffers from search to search.
#pragma once
#include <cstdint>
#include <vector>

#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLKDVectorTree.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLFindInterpolationPoints : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLFindInterpolationPoints";

    HLFindInterpolationPoints() = default;
    HL_DECLARE_CLASS(HLFindInterpolationPoints, HLObject)

    // One point per column.
    virtual void SetSrcPoints(const HLMatrix& points);
    // Read only by GetValues.
    virtual void SetDstPoints(const HLMatrix& points);
    virtual void FindPoints(const HLVector& in) = 0;
    // Room for the searches over up to count points of dim channels, taken before the first
    // search so that the searches make no heap request.
    virtual void Reserve(int32_t count, int32_t dim);
    virtual HLArray<int> GetIndices() const;
    // The selected source (destination) columns in selection order, with the source's
    // (destination's) height and colour type. An unshared out of the right size is reused.
    virtual void GetPoints(HLMatrix& out) const;
    virtual void GetValues(HLMatrix& out) const;

    const HLMatrix& GetSrcPoints() const { return src_; }
    const HLMatrix& GetDstPoints() const { return dst_; }
    int32_t GetSelectionCount() const { return static_cast<int32_t>(selected_.size()); }
    const int32_t* GetSelection() const { return selected_.data(); }

protected:
    void SelectColumns(const HLMatrix& m, HLMatrix& out, int32_t line) const;
    // The input must have one value per source channel.
    void CheckInput(const HLVector& in) const;

    // Source point i, its channels side by side.
    const double* Point(int32_t i) const { return coords_.data() + static_cast<size_t>(i) * src_.GetHeight(); }

    HLMatrix src_;
    HLMatrix dst_;
    std::vector<int32_t> selected_;
    // The source points again, one after the other, so that a search reads them in order.
    std::vector<double> coords_;
};

// The n nearest points whose distance lies within the limits (a limit of 0 is none), in the
// order of the slots they took.
class HLFindNearestPoints : public HLFindInterpolationPoints
{
public:
    HLFindNearestPoints(int32_t count, double minDistance, double maxDistance);
    HL_DECLARE_CLASS(HLFindNearestPoints, HLFindInterpolationPoints)

    void FindPoints(const HLVector& in) override;
    virtual double Distance(const HLVector& a, const HLVector& b);

protected:
    int32_t count_;
    double minDistance_;
    double maxDistance_;
    HLVector column_;
    std::vector<double> distances_;
};

// Distances in which the channels other than black (channel 3) shrink as both points get
// darker: by 1 - 0.008 x the smaller black value (black in percent).
class HLFindNearestPointsWeightBlack : public HLFindNearestPoints
{
public:
    HLFindNearestPointsWeightBlack(int32_t count, double minDistance, double maxDistance);
    HL_DECLARE_CLASS(HLFindNearestPointsWeightBlack, HLFindNearestPoints)

    double Distance(const HLVector& a, const HLVector& b) override;
};

// The nearest point (city-block distance) in every orthant around the input; a point within
// epsilon of the input on a channel competes for the orthants on both sides of it, and a point
// within epsilon on all channels together is taken alone.
class HLFindNextSectorPoints : public HLFindInterpolationPoints
{
public:
    explicit HLFindNextSectorPoints(double epsilon);
    HL_DECLARE_CLASS(HLFindNextSectorPoints, HLFindInterpolationPoints)

    void FindPoints(const HLVector& in) override;
    void Reserve(int32_t count, int32_t dim) override;
    // Searches the listed columns, or every column when the list is null.
    virtual void FindSectorPoints(const HLVector& in, const int32_t* candidates, int32_t count);

    double GetEpsilon() const { return epsilon_; }
    // After a search: true when every orthant received a point.
    bool AllSectorsFilled() const;

protected:
    double epsilon_;
    std::vector<int32_t> sectorPoints_;
    std::vector<double> sectorDistances_;
    bool exactHit_ = false;
};

// The sector search over the nearest point per orthant that a k-d tree of the points finds.
class HLKDFindNextSectorPoints : public HLFindNextSectorPoints
{
public:
    explicit HLKDFindNextSectorPoints(double epsilon);
    HL_DECLARE_CLASS(HLKDFindNextSectorPoints, HLFindNextSectorPoints)

    // Builds the tree (creating it the first time).
    void SetSrcPoints(const HLMatrix& points) override;
    void FindPoints(const HLVector& in) override;
    HLKDVectorTree* GetTree() const { return tree_.GetPtr(); }

protected:
    HLObjectPtr<HLKDVectorTree> tree_;
};

// The points not hidden behind another point as seen from the input (at most 100), or a point
// within the threshold (squared distance) alone.
class HLFindConvexHullPoints : public HLFindInterpolationPoints
{
public:
    static constexpr int32_t kMaxPoints = 100;

    explicit HLFindConvexHullPoints(double threshold);
    HL_DECLARE_CLASS(HLFindConvexHullPoints, HLFindInterpolationPoints)

    void FindPoints(const HLVector& in) override;
    void Reserve(int32_t count, int32_t dim) override;

protected:
    double threshold_;
    // Offsets from the input of the held points, one after the other, and their squares.
    std::vector<double> offsets_;
    std::vector<double> squares_;
};

// The sector points, completed by the surrounding points when some orthant stays empty (at the
// edge of the data).
class HLAutoFindPoints : public HLFindNextSectorPoints
{
public:
    explicit HLAutoFindPoints(double epsilon);
    HL_DECLARE_CLASS(HLAutoFindPoints, HLFindNextSectorPoints)

    void SetSrcPoints(const HLMatrix& points) override;
    void SetDstPoints(const HLMatrix& points) override;
    void FindPoints(const HLVector& in) override;
    void Reserve(int32_t count, int32_t dim) override;

protected:
    HLFindConvexHullPoints hull_;
};

// Up to n + 1 vertices of a simplex around the input: the nearest point, then each vertex the
// point whose affine weight for itself is largest while no weight falls below -0.001.
class HLFindLinearInterpolationPoints : public HLFindInterpolationPoints
{
public:
    HLFindLinearInterpolationPoints() = default;
    HL_DECLARE_CLASS(HLFindLinearInterpolationPoints, HLFindInterpolationPoints)

    void FindPoints(const HLVector& in) override;

protected:
    HLMatrix vertices_;
    HLVector weights_;
};

// Every point that lies on each border face of the box [lower, upper] that the input lies on.
class HLFindBorderPoints : public HLFindInterpolationPoints
{
public:
    HLFindBorderPoints(const HLVector& lower, const HLVector& upper);
    HL_DECLARE_CLASS(HLFindBorderPoints, HLFindInterpolationPoints)

    void FindPoints(const HLVector& in) override;

protected:
    HLVector lower_;
    HLVector upper_;
};

// The n + 1 vertices of a regular simplex on the unit sphere, one per column.
HLMatrix RegularSimplexVertices(int32_t n);

// Thins out candidate sample points: counts how often a point finder chooses each candidate
// (one per column) for a set of query positions, and keeps the candidates chosen at least once.
class HLExtractInterpolationPoints
{
public:
    explicit HLExtractInterpolationPoints(const HLMatrix& points);
    virtual ~HLExtractInterpolationPoints();

    // The counts of earlier queries stay until the next CountUsage.
    virtual void SetPoints(const HLMatrix& points);
    // The queries hold one position per column. Without a finder a k-d sector finder with
    // radius 0.01 is used. An error of the finder leaves the counts of the earlier queries.
    virtual void CountUsage(const HLMatrix& queries, HLFindInterpolationPoints* finder);

    // The candidates counted at least once, ascending.
    HLArray<int32_t> GetUsedIndices() const;
    // Those candidates as columns, with the candidates' height and colour type.
    HLMatrix GetUsedPoints() const;
    const HLArray<int32_t>& GetUsage() const { return usage_; }

private:
    HLMatrix points_;
    HLArray<int32_t> usage_;
};
