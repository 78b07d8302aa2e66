// A k-d tree over the columns of a point matrix: points inside a box, the nearest point to a
// position, and the nearest point in every orthant around a position. The tree is not balanced
// (its shape follows the column order), so building, querying and releasing walk it with work
// lists of their own: a tree built from sorted points is a long chain and must not recurse.
// Every query reuses the tree's buffers; only the first queries grow them.
#pragma once
#include <cstdint>
#include <vector>

#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLData/HLTree.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLKDVectorTree : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLKDVectorTree";
    // Orthant queries keep 2^k entries; more axes than this are refused.
    static constexpr int32_t kMaxSectorAxes = 24;

    HLKDVectorTree();
    HL_DECLARE_CLASS(HLKDVectorTree, HLObject)
    ~HLKDVectorTree() override;

    // One point per column; the column number is the point's index in every result.
    virtual void Build(const HLMatrix& points);
    virtual void GetPoints(HLMatrix& out) const;
    // Every point with minimum[i] <= point[i] <= maximum[i] on all axes, in visiting order.
    virtual void RangeQuery(const HLVector& minimum, const HLVector& maximum);
    // The nearest point (the first met on ties), or no result for an empty tree.
    virtual void NearestQuery(const HLVector& position);
    // The nearest point of each orthant around the position, in orthant order; bit i of an
    // orthant number is set for points strictly below the position on axis i. Returns 2^k.
    virtual int32_t SectorQuery(const HLVector& position);
    virtual void AddResult(int32_t column);

    // A copy of the results of the last query; the count and data accessors read them in place.
    HLArray<int> GetResults() const;
    int32_t GetResultCount() const { return static_cast<int32_t>(results_.size()); }
    int32_t GetResult(int32_t i) const;
    const int32_t* GetResultData() const { return results_.data(); }
    int32_t GetBestIndex() const { return bestIndex_; }
    // After an orthant query: the orthant's point (-1 when empty) and squared distance (-1).
    int32_t GetSectorPoint(int32_t sector) const;
    double GetSectorDistance(int32_t sector) const;
    void GetStatistics(int32_t* pointCount, int32_t* visitCount, double* distance) const;

private:
    using Node = HLTree<int>;
    struct Frame
    {
        Node* node;
        int32_t axis;
        int32_t phase;
        double saved;
    };

    int32_t Dim() const { return points_.GetHeight(); }
    const double* Coords(const Node* node) const
    {
        return coords_.data() + static_cast<size_t>(*node->GetValuePtr()) * static_cast<size_t>(Dim());
    }
    void ResetQuery();
    void CheckPosition(const HLVector& position) const;
    double OffsetSquareSum() const;
    bool FarSideWanted(int32_t axis, double difference, double bound) const;

    HLMatrix points_;
    HLObjectPtr<Node> root_;
    int32_t visits_ = 0;
    std::vector<int32_t> results_;
    int32_t bestIndex_ = -1;
    double bestDistance_;
    HLVector boxMin_;
    HLVector boxMax_;
    std::vector<double> sectorDistances_;
    std::vector<int32_t> sectorPoints_;
    HLVector position_;
    std::vector<double> offsets_;
    // The points again, one after the other, so a visit reads one contiguous point.
    std::vector<double> coords_;
    std::vector<Frame> stack_;
    // The deepest node's number of steps from the root.
    int32_t depth_ = 0;
};

// True when one value is below 0 and the other above 0.
bool SignsDiffer(double a, double b);
