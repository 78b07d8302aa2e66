/*
 * Supplies the comparisons and exchanges that the inherited sort works through, so the sorting
 * itself knows only positions. Direct sorters exchange the values or whole columns, while the
 * index sorters read through the index array and exchange only its entries, after their Sort has
 * filled it. The edge list also keeps itself in order without a sort, by placing new edges with a
 * binary search.
 */
#include "HLMath/HLSortClasses.h"

#include <algorithm>
#include <cmath>

namespace {

// A NaN on either side fails both tests and so ties with every value.
int32_t Order(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

template class HLSortArrayClass<int>;

int32_t HLSortVector::Compare(int32_t i, int32_t j) const
{
    int32_t c = Order(vector_->Get(i), vector_->Get(j));
    return descending_ ? -c : c;
}

void HLSortVector::Swap(int32_t i, int32_t j)
{
    std::swap(vector_->GetRef(i), vector_->GetRef(j));
}

// The inherited Compare reads only the sorted vector, so the reference needs at least as many
// values but never affects the order.
void HLSortRefVector::Swap(int32_t i, int32_t j)
{
    HLSortVector::Swap(i, j);
    std::swap(reference_->GetRef(i), reference_->GetRef(j));
}

int32_t HLSortVectorIndex::Compare(int32_t i, int32_t j) const
{
    return Order(vector_->Get(index_->ElementAt(i)), vector_->Get(index_->ElementAt(j)));
}

void HLSortVectorIndex::Swap(int32_t i, int32_t j)
{
    std::swap(index_->ElementAt(i), index_->ElementAt(j));
}

// Values 5, 2, 9 leave the index as 1, 0, 2.
void HLSortVectorIndex::Sort()
{
    int32_t n = vector_->GetDim();
    index_->SetCount(n);
    for (int32_t k = 0; k < n; ++k)
        index_->ElementAt(k) = k;
    ShellSort(0, -1);
}

int32_t HLSortMatrixColsByLength::Compare(int32_t i, int32_t j) const
{
    double a = 0, b = 0;
    for (int32_t r = 0, h = matrix_->GetHeight(); r < h; ++r) {
        double x = matrix_->Get(r, i), y = matrix_->Get(r, j);
        a += x * x;
        b += y * y;
    }
    return Order(std::sqrt(a), std::sqrt(b));
}

void HLSortMatrixColsByLength::Swap(int32_t i, int32_t j)
{
    for (int32_t r = 0, h = matrix_->GetHeight(); r < h; ++r)
        std::swap(matrix_->GetRef(r, i), matrix_->GetRef(r, j));
}

int32_t HLSortMatrixColsIndex::Compare(int32_t i, int32_t j) const
{
    int32_t a = index_->ElementAt(i), b = index_->ElementAt(j);
    for (int32_t r = 0, h = matrix_->GetHeight(); r < h; ++r) {
        int32_t c = Order(matrix_->Get(r, a), matrix_->Get(r, b));
        if (c)
            return c;
    }
    return 0;
}

void HLSortMatrixColsIndex::Swap(int32_t i, int32_t j)
{
    std::swap(index_->ElementAt(i), index_->ElementAt(j));
}

void HLSortMatrixColsIndex::Sort()
{
    int32_t n = matrix_->GetWidth();
    index_->SetCount(n);
    for (int32_t k = 0; k < n; ++k)
        index_->ElementAt(k) = k;
    ShellSort(0, -1);
}

// Going through the virtual CompareEdges keeps sorting and Insert on the same order when a
// subclass overrides it.
int32_t HLEdgeList::Compare(int32_t i, int32_t j) const
{
    return CompareEdges(edges_.GetAt(i), edges_.GetAt(j));
}

void HLEdgeList::Swap(int32_t i, int32_t j)
{
    HLEdge& a = edges_.ElementAt(i);
    HLEdge& b = edges_.ElementAt(j);
    std::swap(a, b);
}

int32_t HLEdgeList::CompareEdges(const HLEdge& a, const HLEdge& b) const
{
    if (a.first != b.first)
        return a.first < b.first ? -1 : 1;
    if (a.second != b.second)
        return a.second < b.second ? -1 : 1;
    return 0;
}

// An edge (7, 3) is stored and looked up as (3, 7), so both directions count as one edge.
void HLEdgeList::Insert(const HLEdge& edge, bool allowDuplicates)
{
    HLEdge e(std::min(edge.first, edge.second), std::max(edge.first, edge.second));
    // First position whose edge is not smaller than the new one.
    int32_t lo = 0, hi = edges_.GetCount();
    const HLEdge* data = edges_.GetConstData();
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (CompareEdges(data[mid], e) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // When every stored edge is smaller, lo equals the count, so the bound must be tested before
    // data[lo] is read.
    if (!allowDuplicates && lo < edges_.GetCount() && CompareEdges(data[lo], e) == 0)
        return;
    edges_.InsertAt(lo, e);
}

// Insert's binary search presumes sorted edges, so a replacement that changes the order needs a
// sort before the next Insert.
int32_t HLEdgeList::SetEdge(int32_t position, const HLEdge& edge)
{
    HLEdge e(std::min(edge.first, edge.second), std::max(edge.first, edge.second));
    edges_.ElementAt(position) = e;
    return e.second;
}
