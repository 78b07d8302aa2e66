// The middle of three values: x clamped into the range spanned by a and b, in either order.
#pragma once
#include <algorithm>

inline double HLClamp(double x, double a, double b)
{
    return std::max(std::min(x, a), std::min(std::max(x, a), b));
}
