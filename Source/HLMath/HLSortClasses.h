// Sorters of the numeric tools: vectors, a vector with a companion, index arrays that order a
// vector or the columns of a matrix without moving them, matrix columns by length, plain arrays,
// and the sorted edge list of the hull triangulation. A sorter holds plain pointers to what it
// sorts (only the edge list owns its edges); the data must outlive it.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLCore/HLSort.h"
#include "HLMath/HLVector.h"

class HLSortVector : public HLSortClass
{
public:
    HLSortVector(HLVector* vector, bool descending = false) : vector_(vector), descending_(descending) {}
    int32_t GetCount() const override { return vector_->GetDim(); }
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;

protected:
    HLVector* vector_;
    bool descending_;
};

// Sorts the vector ascending and moves the reference vector's values along.
class HLSortRefVector : public HLSortVector
{
public:
    HLSortRefVector(HLVector* vector, HLVector* reference) : HLSortVector(vector, false), reference_(reference) {}
    void Swap(int32_t i, int32_t j) override;

protected:
    HLVector* reference_;
};

// Orders an index array so that index[k] is the position of the k-th smallest value.
class HLSortVectorIndex : public HLSortClass
{
public:
    HLSortVectorIndex(const HLVector* vector, HLArray<int>* index) : vector_(vector), index_(index) {}
    int32_t GetCount() const override { return vector_->GetDim(); }
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;
    // Fills the index array with 0 .. n - 1 and sorts it; the vector stays as it is.
    void Sort();

protected:
    const HLVector* vector_;
    HLArray<int>* index_;
};

class HLSortMatrixColsByLength : public HLSortClass
{
public:
    explicit HLSortMatrixColsByLength(HLMatrix* matrix) : matrix_(matrix) {}
    int32_t GetCount() const override { return matrix_->GetWidth(); }
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;

protected:
    HLMatrix* matrix_;
};

// Orders an index array over the columns, compared row by row from the top.
class HLSortMatrixColsIndex : public HLSortClass
{
public:
    HLSortMatrixColsIndex(const HLMatrix* matrix, HLArray<int>* index) : matrix_(matrix), index_(index) {}
    int32_t GetCount() const override { return matrix_->GetWidth(); }
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;
    void Sort();

protected:
    const HLMatrix* matrix_;
    HLArray<int>* index_;
};

// Ascending sort of an array of any type with operator<.
template <typename T>
class HLSortArrayClass : public HLSortClass
{
public:
    explicit HLSortArrayClass(HLArray<T>* array) : array_(array) {}
    int32_t GetCount() const override { return array_->GetCount(); }
    int32_t Compare(int32_t i, int32_t j) const override
    {
        const T& a = array_->ElementAt(i);
        const T& b = array_->ElementAt(j);
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    void Swap(int32_t i, int32_t j) override
    {
        T& a = array_->ElementAt(i);
        T& b = array_->ElementAt(j);
        T t(std::move(a));
        a = std::move(b);
        b = std::move(t);
    }

protected:
    HLArray<T>* array_;
};

extern template class HLSortArrayClass<int>;

// An undirected edge between two vertices; (-1, -1) is no edge.
struct HLEdge
{
    HLEdge() = default;
    HLEdge(int32_t a, int32_t b) : first(a), second(b) {}
    bool operator==(const HLEdge& other) const { return first == other.first && second == other.second; }

    int32_t first = -1;
    int32_t second = -1;
};

// Edges kept sorted and, unless duplicates are asked for, unique; every edge is stored with
// first <= second.
class HLEdgeList : public HLSortClass
{
public:
    HLEdgeList() = default;
    int32_t GetCount() const override { return edges_.GetCount(); }
    int32_t Compare(int32_t i, int32_t j) const override;
    void Swap(int32_t i, int32_t j) override;
    // Lexicographic: first vertices, then second vertices.
    virtual int32_t CompareEdges(const HLEdge& a, const HLEdge& b) const;

    void Insert(const HLEdge& edge, bool allowDuplicates);
    // Stores the normalised edge without re-sorting; returns its larger index.
    int32_t SetEdge(int32_t position, const HLEdge& edge);
    HLArray<HLEdge> GetEdges() const { return edges_; }

private:
    HLArray<HLEdge> edges_;
};
