#include "HLColor/Utilities/HLToneChanges.h"

#include <algorithm>
#include <cmath>

#include "HLMath/HLSolvers.h"

double HLCombinePercentChange(double a, double b)
{
    const double h = std::max(std::fabs(a), std::fabs(b));
    const double scale = h > 100 ? h / 100 : 1;
    a /= scale;
    b /= scale;
    double r;
    if (a >= 0 && b >= 0) {
        r = 100 - (100 - a) * (100 - b) / 100;
    } else if (a <= 0 && b <= 0) {
        r = (a + 100) * (b + 100) / 100 - 100;
    } else {
        // A gain after a loss of n percent is a gain on the remaining (100 + n) percent.
        const double s = a + b;
        const double n = std::min(a, b);
        r = s > 0 ? s * 100 / (n + 100) : s;
    }
    return r * scale;
}

void HLSplitPercentChange(double total, double b, double c, double& partB, double& partC)
{
    double r1 = 0, r2 = 0;
    double x = 0;
    const int32_t n = SolveQuadratic(b * c, -(b + c), total / 100, &r1, &r2);
    if (n == 1)
        x = r1;
    else if (n == 2)
        x = std::min(r1, r2);
    partB = 100 * b * x;
    partC = 100 * c * x;
}
