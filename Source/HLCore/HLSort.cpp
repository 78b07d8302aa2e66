/*
 * Sorts elements known only by their index, asking Compare for the order and moving data through
 * Swap. ShellSort and QuickSort resolve the range and return early when it is already in order,
 * while QuickSortRange and ExchangeSort go straight to work. Compare must follow the swaps at
 * once, since no method keeps a copy of an element.
 */
#include "HLCore/HLSort.h"

bool HLSortClass::IsSorted(int32_t first, int32_t last) const
{
    return IsSortedRange(first, ResolveLast(first, last));
}

bool HLSortClass::IsSortedRange(int32_t first, int32_t last) const
{
    for (int32_t i = first; i < last; ++i)
        if (Compare(i, i + 1) > 0)
            return false;
    return true;
}

void HLSortClass::ShellSort(int32_t first, int32_t last)
{
    last = ResolveLast(first, last);
    if (IsSortedRange(first, last))
        return;
    int32_t n = last - first + 1;
    // Knuth's gaps 1, 4, 13, 40, ...: start above n and step down.
    int32_t h = 1;
    while (h <= n)
        h = 3 * h + 1;
    do {
        h /= 3;
        // A gap of n or more has no pairs: n = 4 stops the search at 13 and steps down to 4 first.
        // The continue still runs the loop test.
        if (h >= n)
            continue;
        for (int32_t k = 0; k < n - h; ++k) {
            for (int32_t j = first + h + k; j - h >= first && Compare(j - h, j) > 0; j -= h)
                Swap(j - h, j);
        }
    } while (h > 1);
}

void HLSortClass::QuickSort(int32_t first, int32_t last)
{
    last = ResolveLast(first, last);
    if (IsSortedRange(first, last))
        return;
    QuickSortRange(first, last);
}

void HLSortClass::QuickSortRange(int32_t lo, int32_t hi)
{
    while (lo < hi) {
        int32_t i = lo;
        int32_t j = hi;
        int32_t p = lo + (hi - lo) / 2;
        do {
            // The pivot is held as an index, so each scan halts at p instead of comparing the
            // pivot with itself.
            while (i != p && Compare(i, p) < 0)
                ++i;
            while (j != p && Compare(p, j) < 0)
                --j;
            if (i > j)
                break;
            // The pivot travels with the swap.
            if (i == p)
                p = j;
            else if (j == p)
                p = i;
            Swap(i, j);
            ++i;
            --j;
        } while (i < j);
        // The left part recurses, while the loop carries on with the right part from i.
        if (lo < j)
            QuickSortRange(lo, j);
        lo = i;
    }
}

void HLSortClass::ExchangeSort(int32_t first, int32_t last)
{
    last = ResolveLast(first, last);
    for (int32_t k = first; k < last; ++k)
        for (int32_t m = k + 1; m <= last; ++m)
            if (Compare(k, m) > 0)
                Swap(k, m);
}
