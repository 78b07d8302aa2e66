#include "HLMath/HLCalcICCParametricCurve.h"

#include <cmath>

#include "HLCore/HLError.h"

namespace HLCalcICCParametricCurveLocal {

constexpr const char* kSource = "Source/HLMath/HLCalcICCParametricCurve";

// The power branch a*x + b to the g; a negative base has no real power and is refused.
double PowerOfLine(double g, double a, double b, double x)
{
    const double t = a * x + b;
    if (t < 0)
        HLRaise(OutOfRange, nullptr, kSource, __LINE__);
    return std::pow(t, g);
}

}  // namespace HLCalcICCParametricCurveLocal

double HLEvalICCParametricCurve(uint32_t type, const HLVector& p, double x)
{
    using namespace HLCalcICCParametricCurveLocal;
    // Written so that NaN fails the test too.
    if (!(x >= 0 && x <= 1))
        HLRaise(OutOfRange, nullptr, kSource, __LINE__);
    double y = 0;
    switch (type) {
    case 0:
        y = std::pow(x, p.Get(0));
        break;
    case 1:
    case 2: {
        const double g = p.Get(0), a = p.Get(1), b = p.Get(2);
        if (a == 0 || x >= -b / a)
            y = PowerOfLine(g, a, b, x);
        if (type == 2)
            y += p.Get(3);
        break;
    }
    case 3:
    case 4: {
        const double g = p.Get(0), a = p.Get(1), b = p.Get(2), c = p.Get(3), d = p.Get(4);
        if (x >= d)
            y = PowerOfLine(g, a, b, x) + (type == 4 ? p.Get(5) : 0);
        else
            y = c * x + (type == 4 ? p.Get(6) : 0);
        break;
    }
    default:
        HLRaise(ArgErr, nullptr, kSource, __LINE__);
    }
    if (y < 0)
        return 0;
    if (y > 1)
        return 1;
    return y;
}
