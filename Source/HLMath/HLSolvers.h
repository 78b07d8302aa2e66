// Closed-form polynomial roots and the one-dimensional bracketing search.
#pragma once
#include <cstdint>

// Real roots of a*x^2 + b*x + c = 0; r1 is the root of larger magnitude. For a complex pair the
// result is 0 and r1, r2 hold the real and imaginary parts. Null outputs are skipped.
int32_t SolveQuadratic(double a, double b, double c, double* r1, double* r2);
// Real roots of a*x^3 + b*x^2 + c*x + d = 0; a complex pair leaves its real and imaginary parts
// in r2 and r3.
int32_t SolveCubic(double a, double b, double c, double d, double* r1, double* r2, double* r3);

// Narrows an interval around a target from above/below answers: the step doubles while it is
// smaller than half the remaining interval on the side searched, then the search bisects.
struct HLBracketSearch
{
    HLBracketSearch(double current, double low, double high, double step);
    void Init(double current, double low, double high, double step);
    void SetKeep(double share) { keep = share; }
    double GetCurrent() const { return current; }
    // direction > 0: the target lies above the current estimate; < 0 below; 0 found.
    double Step(double direction);

    double low;
    double high;
    double step;
    double current;
    double keep;
};

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// A dense-tableau simplex solver for small linear programs in maximisation form: row 0 holds the
// negated objective coefficients, each constraint row its right-hand side (>= 0) in column 0 and
// its coefficients after it; slack columns follow the variables.
struct HLSimplexTableau
{
    // 0 optimum found, -1 unbounded, -2 iteration limit reached; the final tableau stays here.
    int32_t Solve(const HLMatrix& problem);
    int32_t PivotColumn() const;
    int32_t PivotRow(int32_t column) const;
    int32_t Pivot(int32_t row, int32_t column);
    int32_t BasicRow(int32_t column) const;
    HLVector Solution() const;

    HLMatrix tableau;
    int32_t constraints = 0;
};

// Appends to a matrix of height count the columns of -I followed by those of +I (count x count
// identity blocks).
void AppendSurplusColumns(HLMatrix& matrix, int32_t count);
