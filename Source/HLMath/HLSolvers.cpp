#include "HLMath/HLSolvers.h"

#include <cmath>

namespace {

void Store(double* out, double value)
{
    if (out)
        *out = value;
}

}  // namespace

int32_t SolveQuadratic(double a, double b, double c, double* r1, double* r2)
{
    if (a == 0) {
        if (b == 0) {
            if (c != 0)
                return 0;
            Store(r1, 0);
            Store(r2, 0);
            return 1;
        }
        Store(r1, -c / b);
        Store(r2, -c / b);
        return 1;
    }
    double discriminant = b * b - 4 * a * c;
    if (b < 0) {
        a = -a;
        b = -b;
        c = -c;
    }
    if (discriminant < 0) {
        Store(r1, -b / (2 * a));
        Store(r2, std::sqrt(-discriminant) / (2 * a));
        return 0;
    }
    double q = -(b + std::sqrt(discriminant)) / 2;
    Store(r1, q / a);
    Store(r2, c / q);
    return discriminant == 0 ? 1 : 2;
}

int32_t SolveCubic(double a, double b, double c, double d, double* r1, double* r2, double* r3)
{
    if (a == 0)
        return SolveQuadratic(b, c, d, r1, r2);
    if (d == 0) {
        Store(r1, 0);
        return 1 + SolveQuadratic(a, b, c, r2, r3);
    }
    double p = b / a, q = c / a;
    double Q = (p * p - 3 * q) / 9;
    double R = (2 * p * p * p - 9 * p * q + 27 * d / a) / 54;
    double delta = Q * Q * Q - R * R;
    if (delta >= 0) {
        double s = std::sqrt(Q);
        double s3 = s * s * s;
        double t = s3 != 0 ? std::acos(R / s3) : 0;
        Store(r1, -2 * s * std::cos(t / 3) - p / 3);
        Store(r2, -2 * s * std::cos((t + 6.283185307179586) / 3) - p / 3);
        Store(r3, -2 * s * std::cos((t + 12.566370614359172) / 3) - p / 3);
        return s3 == 0 ? 1 : 3;
    }
    double A = std::pow(std::sqrt(-delta) + std::fabs(R), 0.3333333333333333);
    A = A + Q / A;
    double x = R >= 0 ? -A - p / 3 : A - p / 3;
    Store(r1, x);
    return 1 + SolveQuadratic(1, p + x, q + x * (p + x), r2, r3);
}

HLBracketSearch::HLBracketSearch(double current, double low, double high, double step)
    : low(low), high(high), step(step), current(current), keep(0)
{
}

void HLBracketSearch::Init(double current, double low, double high, double step)
{
    this->current = current;
    this->low = low;
    this->high = high;
    this->step = step;
}

double HLBracketSearch::Step(double direction)
{
    if (direction > 0) {
        low = current - keep * (current - low);
        double half = (high - current) / 2;
        if (step < half) {
            current += step;
            step *= 2;
        } else {
            current += half;
            step = 2 * half;
        }
    } else if (direction < 0) {
        high = current + keep * (high - current);
        double half = (current - low) / 2;
        if (half > step) {
            current -= step;
            step *= 2;
        } else {
            current -= half;
            step = 2 * half;
        }
    }
    return current;
}
