// Sorting apart from the data sorted: a sorter subclass knows its data and answers how many
// elements there are, whether two are out of order and how to swap two; the algorithms here work
// through those three operations only, on an inclusive index range.
#pragma once
#include <cstdint>

class HLSortClass
{
public:
    virtual ~HLSortClass() = default;
    virtual int32_t GetCount() const = 0;
    // Greater than 0 when element i belongs after element j, 0 when they are equal in the order.
    virtual int32_t Compare(int32_t i, int32_t j) const = 0;
    // Must accept i == j.
    virtual void Swap(int32_t i, int32_t j) = 0;

    // Ranges are first .. last inclusive; last < first means up to the last element, so
    // (0, -1) is the whole set. None of the sorts is stable.
    bool IsSorted(int32_t first = 0, int32_t last = -1) const;
    // Shell sort of the whole set.
    void Sort() { ShellSort(0, -1); }
    void ShellSort(int32_t first = 0, int32_t last = -1);
    void QuickSort(int32_t first = 0, int32_t last = -1);
    // Quicksort without the sortedness test; first and last must be real indices.
    void QuickSortRange(int32_t first, int32_t last);
    void ExchangeSort(int32_t first = 0, int32_t last = -1);

private:
    bool IsSortedRange(int32_t first, int32_t last) const;
    int32_t ResolveLast(int32_t first, int32_t last) const { return last < first ? GetCount() - 1 : last; }
};
