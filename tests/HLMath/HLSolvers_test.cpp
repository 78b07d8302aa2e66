#include "HLMath/HLSolvers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLCore/HLError.h"

TEST(HLSolvers, Quadratic)
{
    struct Case
    {
        double a, b, c;
        int32_t n;
        double r1, r2;
    } cases[] = {{1, -3, 2, 2, 2, 1},  {1, 3, 2, 2, -2, -1}, {1, 2, 1, 1, -1, -1}, {1, 0, 1, 0, 0, 1},
                 {0, 2, -4, 1, 2, 2},  {0, 0, 0, 1, 0, 0},   {2, 0, -8, 2, -2, 2}, {-1, 0, -1, 0, 0, -1}};
    for (const auto& c : cases) {
        double r1 = 99, r2 = 99;
        EXPECT_EQ(SolveQuadratic(c.a, c.b, c.c, &r1, &r2), c.n) << c.a << " " << c.b << " " << c.c;
        EXPECT_NEAR(r1, c.r1, 1e-12);
        EXPECT_NEAR(r2, c.r2, 1e-12);
    }
    double r1 = 7, r2 = 7;
    EXPECT_EQ(SolveQuadratic(0, 0, 5, &r1, &r2), 0);
    EXPECT_EQ(r1, 7);
    EXPECT_EQ(SolveQuadratic(1, 0, 0, &r1, &r2), 1);
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(SolveQuadratic(1, -3, 2, nullptr, nullptr), 2);
}

TEST(HLSolvers, Cubic)
{
    double r1, r2, r3;
    EXPECT_EQ(SolveCubic(1, -6, 11, -6, &r1, &r2, &r3), 3);
    EXPECT_NEAR(r1, 1, 1e-9);
    EXPECT_NEAR(r2, 3, 1e-9);
    EXPECT_NEAR(r3, 2, 1e-9);
    EXPECT_EQ(SolveCubic(1, 0, 0, -8, &r1, &r2, &r3), 1);
    EXPECT_NEAR(r1, 2, 1e-9);
    EXPECT_NEAR(r2, -1, 1e-9);
    EXPECT_NEAR(std::fabs(r3), std::sqrt(3.0), 1e-9);
    EXPECT_EQ(SolveCubic(1, -3, 2, 0, &r1, &r2, &r3), 3);
    EXPECT_EQ(r1, 0);
    EXPECT_NEAR(r2, 2, 1e-12);
    EXPECT_NEAR(r3, 1, 1e-12);
    r3 = 42;
    EXPECT_EQ(SolveCubic(0, 1, -3, 2, &r1, &r2, &r3), 2);
    EXPECT_NEAR(r1, 2, 1e-12);
    EXPECT_NEAR(r2, 1, 1e-12);
    EXPECT_EQ(r3, 42);
    // A double root: R / s^3 rounds outside [-1, 1] and is clamped before the arccos.
    EXPECT_EQ(SolveCubic(1, 7, 2.25, -40.5, &r1, &r2, &r3), 3);
    EXPECT_NEAR(r1, -4.5, 1e-9);
    EXPECT_NEAR(r2, 2, 1e-9);
    EXPECT_NEAR(r3, -4.5, 1e-9);
    // Every real root found satisfies the equation.
    EXPECT_EQ(SolveCubic(2, -4, -22, 24, &r1, &r2, &r3), 3);
    for (double r : {r1, r2, r3})
        EXPECT_NEAR(2 * r * r * r - 4 * r * r - 22 * r + 24, 0, 1e-9);
}

TEST(HLSolvers, BracketSearchExpandsThenBisects)
{
    HLBracketSearch search(0, -10, 10, 1);
    EXPECT_DOUBLE_EQ(search.Step(1), 1);
    EXPECT_DOUBLE_EQ(search.step, 2);
    EXPECT_DOUBLE_EQ(search.Step(1), 3);
    EXPECT_DOUBLE_EQ(search.Step(1), 6.5);
    EXPECT_DOUBLE_EQ(search.step, 7);
    EXPECT_DOUBLE_EQ(search.Step(-1), 4.75);
    EXPECT_DOUBLE_EQ(search.high, 6.5);
    EXPECT_DOUBLE_EQ(search.step, 3.5);
    EXPECT_DOUBLE_EQ(search.Step(0), 4.75);

    // Searching the square root of 2 converges.
    HLBracketSearch root(0, 0, 4, 0.5);
    for (int i = 0; i < 100; ++i) {
        double x = root.GetCurrent();
        root.Step(2 - x * x);
    }
    EXPECT_NEAR(root.GetCurrent(), std::sqrt(2.0), 1e-9);
}

TEST(HLSolvers, SimplexFindsTheOptimum)
{
    // Maximise 3x + 2y under x + y <= 4, x + 3y <= 6.
    HLMatrix problem(3, 3);
    problem.Fill(0);
    const double rows[3][3] = {{0, -3, -2}, {4, 1, 1}, {6, 1, 3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            problem.GetRef(i, j) = rows[i][j];
    HLSimplexTableau simplex;
    EXPECT_EQ(simplex.Solve(problem), 0);
    EXPECT_DOUBLE_EQ(simplex.tableau.Get(0, 0), 12);
    EXPECT_EQ(simplex.tableau.GetWidth(), 5);
    HLVector x = simplex.Solution();
    ASSERT_EQ(x.GetDim(), 2);
    EXPECT_DOUBLE_EQ(x.Get(0), 4);
    EXPECT_DOUBLE_EQ(x.Get(1), 0);

    // Unbounded: maximise x with only x - y <= 1.
    HLMatrix open(2, 3);
    open.Fill(0);
    open.GetRef(0, 1) = -1;
    open.GetRef(1, 0) = 1;
    open.GetRef(1, 1) = 1;
    open.GetRef(1, 2) = -1;
    HLSimplexTableau unbounded;
    EXPECT_EQ(unbounded.Solve(open), -1);
}

TEST(HLSolvers, SimplexRejectsNegativeRightHandSides)
{
    HLMatrix problem(2, 2);
    problem.Fill(0);
    problem.GetRef(0, 1) = -1;
    problem.GetRef(1, 0) = -1;
    problem.GetRef(1, 1) = 1;
    HLSimplexTableau simplex;
    try {
        simplex.Solve(problem);
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), MathErr);
        EXPECT_STREQ(e.GetFile(), "MathTools");
        EXPECT_EQ(e.GetLine(), 2748);
    }
    simplex.tableau = HLMatrix(2, 2);
    simplex.tableau.Fill(0);
    try {
        simplex.Pivot(1, 1);
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetLine(), 2626);
    }
}

TEST(HLSolvers, AppendSurplusColumns)
{
    HLMatrix m(2, 1);
    m.GetRef(0, 0) = 5;
    m.GetRef(1, 0) = 6;
    AppendSurplusColumns(m, 2);
    ASSERT_EQ(m.GetHeight(), 2);
    ASSERT_EQ(m.GetWidth(), 5);
    const double expected[2][5] = {{5, -1, 0, 1, 0}, {6, 0, -1, 0, 1}};
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 5; ++c)
            EXPECT_EQ(m.Get(r, c), expected[r][c]) << r << " " << c;
    HLMatrix empty;
    AppendSurplusColumns(empty, 3);
    EXPECT_EQ(empty.GetHeight(), 3);
    EXPECT_EQ(empty.GetWidth(), 6);
    EXPECT_EQ(empty.Get(2, 2), -1);
    EXPECT_EQ(empty.Get(2, 5), 1);
    EXPECT_EQ(empty.Sum(), 0);
    AppendSurplusColumns(m, 0);
    EXPECT_EQ(m.GetWidth(), 5);
    // Another height does not fit.
    EXPECT_THROW(AppendSurplusColumns(m, 3), HLError);
}
