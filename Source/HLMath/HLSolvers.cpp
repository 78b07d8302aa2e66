#include "HLMath/HLSolvers.h"

#include <algorithm>
#include <cmath>

#include "HLMath/HLColumnTools.h"

namespace {

void HLSolversStore(double* out, double value)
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
            HLSolversStore(r1, 0);
            HLSolversStore(r2, 0);
            return 1;
        }
        HLSolversStore(r1, -c / b);
        HLSolversStore(r2, -c / b);
        return 1;
    }
    double discriminant = b * b - 4 * a * c;
    if (b < 0) {
        a = -a;
        b = -b;
        c = -c;
    }
    if (discriminant < 0) {
        HLSolversStore(r1, -b / (2 * a));
        HLSolversStore(r2, std::sqrt(-discriminant) / (2 * a));
        return 0;
    }
    double q = -(b + std::sqrt(discriminant)) / 2;
    HLSolversStore(r1, q / a);
    // q = 0 only when b = c = 0: the double root 0, not 0 / 0.
    HLSolversStore(r2, q == 0 ? q / a : c / q);
    return discriminant == 0 ? 1 : 2;
}

int32_t SolveCubic(double a, double b, double c, double d, double* r1, double* r2, double* r3)
{
    if (a == 0)
        return SolveQuadratic(b, c, d, r1, r2);
    if (d == 0) {
        HLSolversStore(r1, 0);
        return 1 + SolveQuadratic(a, b, c, r2, r3);
    }
    double p = b / a, q = c / a;
    double Q = (p * p - 3 * q) / 9;
    double R = (2 * p * p * p - 9 * p * q + 27 * d / a) / 54;
    double delta = Q * Q * Q - R * R;
    if (delta >= 0) {
        double s = std::sqrt(Q);
        double s3 = s * s * s;
        // Rounding can put R / s^3 just outside [-1, 1] for a double root; arccos would give NaN.
        double t = s3 != 0 ? std::acos(std::clamp(R / s3, -1.0, 1.0)) : 0;
        HLSolversStore(r1, -2 * s * std::cos(t / 3) - p / 3);
        HLSolversStore(r2, -2 * s * std::cos((t + 6.283185307179586) / 3) - p / 3);
        HLSolversStore(r3, -2 * s * std::cos((t + 12.566370614359172) / 3) - p / 3);
        return s3 == 0 ? 1 : 3;
    }
    double A = std::pow(std::sqrt(-delta) + std::fabs(R), 0.3333333333333333);
    A = A + Q / A;
    double x = R >= 0 ? -A - p / 3 : A - p / 3;
    HLSolversStore(r1, x);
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

namespace {
constexpr const char* kToolSource = "Source/HLMath/HLMathTools";
}

int32_t HLSimplexTableau::Solve(const HLMatrix& problem)
{
    const int32_t h = problem.GetHeight(), n = problem.GetWidth();
    constraints = h - 1;
    tableau = HLMatrix(h, n + h - 1);
    tableau.Fill(0);
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < n; ++j)
            tableau.GetRef(i, j) = problem.Get(i, j);
        if (i >= 1)
            tableau.GetRef(i, n + i - 1) = 1;
    }
    for (int32_t i = 1; i < h; ++i)
        if (tableau.Get(i, 0) < 0)
            HLRaise(MathErr, nullptr, kToolSource, 2748);
    for (int32_t k = 1;; ++k) {
        int32_t column = PivotColumn();
        if (column < 0)
            return 0;
        int32_t row = PivotRow(column);
        if (row < 0)
            return -1;
        Pivot(row, column);
        if (k > h)
            return -2;
    }
}

int32_t HLSimplexTableau::PivotColumn() const
{
    const int32_t width = tableau.GetWidth();
    if (width < 2)
        return -1;
    int32_t best = 1;
    for (int32_t j = 2; j < width; ++j)
        if (tableau.Get(0, j) < tableau.Get(0, best))
            best = j;
    return tableau.Get(0, best) < 0 ? best : -1;
}

int32_t HLSimplexTableau::PivotRow(int32_t column) const
{
    const int32_t h = tableau.GetHeight();
    if (h <= 1)
        return -1;
    double best = -1;
    int32_t row = 0;
    for (int32_t i = 1; i < h; ++i) {
        double r = tableau.Get(i, 0) / tableau.Get(i, column);
        if ((r > 0 && r < best) || best < 0) {
            best = r;
            row = i;
        }
    }
    return best == -1 ? -1 : row;
}

int32_t HLSimplexTableau::Pivot(int32_t row, int32_t column)
{
    const int32_t h = tableau.GetHeight(), w = tableau.GetWidth();
    double x = tableau.Get(row, column);
    if (x <= 0)
        HLRaise(MathErr, nullptr, kToolSource, 2626);
    for (int32_t j = 0; j < w; ++j)
        tableau.GetRef(row, j) /= x;
    for (int32_t i = 0; i < h; ++i) {
        if (i == row)
            continue;
        double factor = tableau.Get(i, column);
        if (factor == 0)
            continue;
        for (int32_t j = 0; j < w; ++j)
            tableau.GetRef(i, j) -= factor * tableau.Get(row, j);
    }
    return h;
}

int32_t HLSimplexTableau::BasicRow(int32_t column) const
{
    const int32_t h = tableau.GetHeight();
    if (h <= 1)
        return -1;
    int32_t found = -1;
    for (int32_t i = 1; i < h; ++i) {
        double v = tableau.Get(i, column);
        if (std::fabs(v - 1) <= 1e-8) {
            if (found >= 0)
                return -1;
            found = i;
        } else if (std::fabs(v) > 1e-8) {
            return -1;
        }
    }
    return found;
}

HLVector HLSimplexTableau::Solution() const
{
    HLVector x(constraints);  // zeros
    for (int32_t i = 0; i < constraints; ++i) {
        int32_t row = i + 1 < tableau.GetWidth() ? BasicRow(i + 1) : -1;
        if (row >= 0)
            x[i] = tableau.Get(row, 0);
    }
    return x;
}

void AppendSurplusColumns(HLMatrix& matrix, int32_t count)
{
    if (count < 1)
        return;
    HLMatrix blocks(count, 2 * count);
    blocks.Fill(0);
    for (int32_t i = 0; i < count; ++i) {
        blocks.GetRef(i, i) = -1;
        blocks.GetRef(i, count + i) = 1;
    }
    matrix = ConcatColumns(matrix, blocks);
}
