/*
 * Checks least-squares fitting of vector maps, where a polynomial basis expands each source column
 * into monomials and the fit finds one row of coefficients per output. Most expected results come
 * from an independent route: a known polynomial, a line solved in closed form, or a separate fit
 * of a single row. Matrices hold one sample per column and one channel per row. Refused input is
 * tested by the error code that Raised returns, and several tests reuse the same object
 * afterwards, so their statements depend on order.
 */
#include "HLMath/HLMinSqrTrafo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLData/HLDataBase.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

// A smooth quadratic map of three inputs to two outputs.
HLVector Quadratic(const HLVector& v)
{
    const double* x = v.GetData();
    return Vec({1 + 2 * x[0] - x[1] + 0.5 * x[0] * x[2] - 3 * x[1] * x[1],
                -0.25 + x[2] * x[2] + 4 * x[0] * x[1] - x[2]});
}

HLMatrix Apply(HLVector (*f)(const HLVector&), const HLMatrix& src)
{
    HLMatrix out;
    for (int32_t c = 0; c < src.GetWidth(); ++c) {
        const HLVector y = f(src.GetCol(c));
        // The output height is known only after the first call of f, so the matrix is sized here.
        // A source without columns gives back a default-constructed matrix.
        if (c == 0)
            out = HLMatrix(y.GetDim(), src.GetWidth());
        out.SetCol(c, y);
    }
    return out;
}

// The weighted straight line through (x, y) minimising sum (w (a + b x - y))², in closed form.
void WeightedLine(const HLVector& x, const HLVector& y, const HLVector& w, double& a, double& b)
{
    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int32_t i = 0; i < x.GetDim(); ++i) {
        // The weight multiplies the residual before squaring, so it enters the sums as w². A
        // weight of 0.001 therefore leaves a sample a millionth of its influence.
        const double q = w.At(i) * w.At(i);
        s += q;
        sx += q * x.At(i);
        sy += q * y.At(i);
        sxx += q * x.At(i) * x.At(i);
        sxy += q * x.At(i) * y.At(i);
    }
    b = (s * sxy - sx * sy) / (s * sxx - sx * sx);
    a = (sy - b * sx) / s;
}

// A line fit: degree 1 over one input gives the basis {1, x}, so coefficient 0 is the intercept
// and coefficient 1 the slope. The caller owns the returned object.
HLMinSqrTrafo* LinearFit()
{
    auto* fit = new HLMinSqrTrafo;
    fit->SetParamTrafo(new HLPolynomSrc2ParamTrafo(1, 0), true);
    return fit;
}

}  // namespace

TEST(HLPolynomSrc2ParamTrafo, MonomialsInLexicographicTupleOrder)
{
    HLPolynomSrc2ParamTrafo basis(2, 0);
    // For (2, 3, 5) the degree 2 part runs x0², x0x1, x0x2, x1², x1x2, x2², that is 4, 6, 10, 9,
    // 15, 25. Stored coefficients line up with this order, so changing it would change their
    // meaning.
    ExpectNear(basis.DoTrafo(Vec({2, 3, 5})), Vec({1, 2, 3, 5, 4, 6, 10, 9, 15, 25}));
    EXPECT_EQ(basis.DoTrafo(Vec({2, 3, 5})).GetColorType(), 0u);

    struct Case {
        // The count is the binomial (n + degree) over degree, e.g. 7 over 3 = 35 for degree 3 and
        // four inputs. With no inputs only the constant remains.
        int32_t degree, n, count;
    } cases[] = {{0, 3, 1}, {1, 3, 4}, {2, 3, 10}, {3, 4, 35}, {4, 3, 35}, {5, 3, 56}, {5, 1, 6}, {3, 0, 1}};
    for (const Case& c : cases) {
        HLPolynomSrc2ParamTrafo b(c.degree, 0);
        EXPECT_EQ(b.DoTrafo(HLVector(c.n)).GetDim(), c.count) << c.degree << " " << c.n;
        EXPECT_EQ(b.ParamCount(c.n), c.count);
    }
}

TEST(HLPolynomSrc2ParamTrafo, DegreeMaskAndNormalisation)
{
    // Entry i of the mask switches all monomials of degree i on or off; 0, 1, 1 keeps the linear
    // and quadratic ones.
    HLArray<int32_t> mask;
    mask.Add(0);
    mask.Add(1);
    mask.Add(1);
    HLPolynomSrc2ParamTrafo masked(2, 0, mask);
    // Constant dropped: n + n(n + 1) / 2 values.
    ExpectNear(masked.DoTrafo(Vec({2, 3, 5})), Vec({2, 3, 5, 4, 6, 10, 9, 15, 25}));
    mask.ElementAt(1) = 0;
    HLPolynomSrc2ParamTrafo squares(2, 0, mask);
    ExpectNear(squares.DoTrafo(Vec({2, 3})), Vec({4, 6, 9}));

    // One range over all channels: 10 .. 30 here.
    HLPolynomSrc2ParamTrafo normalised(2, HLPolynomSrc2ParamTrafo::kNormalise);
    // Both channels share the range, so 20 becomes (20 - 10) / 20 = 0.5 and 30 becomes 1. The
    // monomials are built from these scaled values.
    normalised.Setup(Columns(2, {{10, 20}, {30, 15}}));
    EXPECT_EQ(normalised.GetRangeMin(), 10);
    EXPECT_EQ(normalised.GetRangeMax(), 30);
    EXPECT_EQ(normalised.GetSampleCount(), 2);
    EXPECT_EQ(normalised.GetSrcDim(), 2);
    // After Setup the argument no longer counts: two source channels give 6 monomials, where seven
    // inputs would give 36.
    EXPECT_EQ(normalised.GetDstDim(7), 6);
    ExpectNear(normalised.DoTrafo(Vec({20, 30})), Vec({1, 0.5, 1, 0.25, 0.5, 1}));

    // An empty range is refused even without normalisation.
    HLPolynomSrc2ParamTrafo flat(1, 0);
    EXPECT_EQ(Raised([&] { flat.Setup(Columns(2, {{4, 4}, {4, 4}})); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { flat.Setup(HLMatrix(2, 0)); }).GetCode(), IndexError);
}

TEST(HLMinSqrTrafo, QuadraticMapIsRecovered)
{
    const HLMatrix src = RandomPoints(3, 60, 17);
    const HLMatrix dst = Apply(Quadratic, src);
    // The map has degree 2, so it lies in the span of the 10 monomials and the 60 samples leave no
    // residual beyond rounding. The probe points are drawn separately to test the map itself, not
    // just the fitted samples.
    HLPolynomMinSqrTrafo fit(2);
    fit.Fit(src, dst, HLMatrix(), nullptr);
    EXPECT_EQ(fit.GetSrcDim(), 3);
    EXPECT_EQ(fit.GetDstDim(0), 2);
    EXPECT_EQ(fit.GetCoefficients().GetWidth(), 10);
    const HLMatrix probe = RandomPoints(3, 20, 99);
    for (int32_t c = 0; c < probe.GetWidth(); ++c)
        ExpectNear(fit.DoTrafo(probe.GetCol(c)), Quadratic(probe.GetCol(c)), 1e-9);
    // The data-set path of the root class gives the same.
    const HLMatrix all = fit.DoTrafoMatrix(probe, nullptr);
    ExpectNear(all.GetCol(5), Quadratic(probe.GetCol(5)), 1e-9);

    // Weights of 1 give the unweighted fit.
    HLMatrix ones(2, 60);
    ones.Fill(1);
    HLPolynomMinSqrTrafo weighted(2);
    weighted.Fit(src, dst, ones, nullptr);
    const HLMatrix a = fit.GetCoefficients(), b = weighted.GetCoefficients();
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 10; ++c)
            EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-9);
}

TEST(HLMinSqrTrafo, RowsFittedTogetherAreTheFitsOfEachRowAlone)
{
    // Inputs away from 0..1, so each basis normalises by the range it was set up on.
    constexpr HLColorType kSrcType = 0x52474220;  // 'RGB '
    constexpr HLColorType kDstType = 0x4C616220;  // 'Lab '
    HLMatrix src = RandomPoints(3, 60, 23) * 80.0 + 10.0;
    src.SetColorType(kSrcType);
    HLMatrix dst(3, 60, kDstType);
    for (int32_t j = 0; j < 60; ++j) {
        const HLVector q = Quadratic(src.GetCol(j) * 0.01);
        dst.GetRef(0, j) = q.At(0);
        dst.GetRef(1, j) = q.At(1);
        // This row is no polynomial, so its fit keeps a real residual and the comparison does not
        // rest on exactly solvable data alone.
        dst.GetRef(2, j) = std::sin(src.Get(0, j) * 0.05) * src.Get(2, j);
    }
    // Each call makes a new basis, because every model takes over its own and sets it up
    // separately.
    auto basis = [] { return new HLPolynomSrc2ParamTrafo(3, HLPolynomSrc2ParamTrafo::kNormalise); };
    HLObjectPtr<HLMinSqrTrafo> together[3];
    // Plain pointers for the FitRows interface; the objects stay owned by together, which must
    // outlive their use.
    HLMinSqrTrafo* models[3];
    for (int32_t k = 0; k < 3; ++k) {
        together[k].Set(new HLMinSqrTrafo, true);
        together[k]->SetParamTrafo(basis(), true);
        models[k] = together[k].GetPtr();
    }
    HLMinSqrTrafo::FitRows(models, 3, src, dst, nullptr);

    const HLMatrix probe = RandomPoints(3, 5, 7) * 100.0;
    for (int32_t k = 0; k < 3; ++k) {
        HLMinSqrTrafo alone;
        alone.SetParamTrafo(basis(), true);
        alone.Fit(src, dst.GetSubMatrix(k, 0, 1, 60), HLMatrix(), nullptr);
        const HLMatrix a = together[k]->GetCoefficients(), b = alone.GetCoefficients();
        ASSERT_EQ(a.GetHeight(), 1);
        ASSERT_EQ(a.GetWidth(), b.GetWidth());
        // Equality is exact on purpose: fitting rows together must give the very same bits as
        // fitting them singly, so even a reordering of the sums in one path alone could fail here.
        for (int32_t c = 0; c < a.GetWidth(); ++c)
            EXPECT_EQ(a.Get(0, c), b.Get(0, c)) << "row " << k << ", coefficient " << c;
        EXPECT_EQ(together[k]->GetSrcDim(), 3);
        EXPECT_EQ(together[k]->GetSrcType(), kSrcType);
        EXPECT_EQ(together[k]->GetDstType(0), kDstType);
        for (int32_t j = 0; j < probe.GetWidth(); ++j)
            EXPECT_EQ(together[k]->DoTrafo(probe.GetCol(j)).At(0), alone.DoTrafo(probe.GetCol(j)).At(0));
    }

    // A row count that is not the model count, and a model without a basis, are refused.
    EXPECT_EQ(Raised([&] { HLMinSqrTrafo::FitRows(models, 2, src, dst, nullptr); }).GetCode(), ArgErr);
    HLMinSqrTrafo bare;
    HLMinSqrTrafo* withBare[3] = {models[0], &bare, models[2]};
    EXPECT_EQ(Raised([&] { HLMinSqrTrafo::FitRows(withBare, 3, src, dst, nullptr); }).GetCode(), PtrInvalid);
}

TEST(HLMinSqrTrafo, DegreeZeroGivesTheMeanAndTypesFollowTheData)
{
    HLMatrix src = Columns(2, {{0, 1}, {2, 5}, {7, 3}});
    src.SetColorType(0x434D5920);  // 'CMY '
    HLMatrix dst = Columns(1, {{1}, {2}, {6}});
    dst.SetColorType(0x47524159);  // 'GRAY'
    // Degree 0 leaves the constant as the only monomial, so the best fit is the mean (1 + 2 + 6) /
    // 3 = 3 for every input. The basis length stays 1 for any input dimension, which is why a
    // three-channel vector also passes below.
    HLPolynomMinSqrTrafo fit(0);
    fit.Fit(src, dst, HLMatrix(), nullptr);
    const HLVector y = fit.DoTrafo(Vec({100, -4}));
    EXPECT_NEAR(y.At(0), 3, 1e-12);
    EXPECT_EQ(y.GetColorType(), 0x47524159u);
    EXPECT_EQ(fit.GetSrcType(), 0x434D5920u);
    EXPECT_EQ(fit.GetDstType(0), 0x47524159u);
    // The input dimension is not checked against the fitted one.
    EXPECT_NEAR(fit.DoTrafo(Vec({1, 2, 3})).At(0), 3, 1e-12);
}

TEST(HLMinSqrTrafo, ZeroWeightRemovesSampleFromItsRowOnly)
{
    // Two outputs on a line; sample 3 is corrupted in both rows.
    const HLMatrix src = Columns(1, {{0}, {1}, {2}, {3}, {4}, {5}});
    // The rows follow 1 + 2x and -x; at x = 3 they would be 7 and -3 but hold 40 and 30.
    HLMatrix dst = Columns(2, {{1, 0}, {3, -1}, {5, -2}, {40, 30}, {9, -4}, {11, -5}});
    HLMatrix weights(2, 6);
    weights.Fill(1);
    weights.GetRef(0, 3) = 0;
    HLObjectPtr<HLMinSqrTrafo> fit(LinearFit(), true);
    fit->Fit(src, dst, weights, nullptr);
    const HLMatrix c = fit->GetCoefficients();
    EXPECT_NEAR(c.Get(0, 0), 1, 1e-9);
    EXPECT_NEAR(c.Get(0, 1), 2, 1e-9);
    // Row 1 still sees the corrupted sample: the plain least-squares line through all six.
    double a = 0, b = 0;
    // The outlier pulls the slope of row 1 from -1 to -6 / 105, about -0.057, so a weight leaking
    // over from row 0 would show clearly.
    WeightedLine(src.GetRow(0), dst.GetRow(1), Vec({1, 1, 1, 1, 1, 1}), a, b);
    EXPECT_NEAR(c.Get(1, 0), a, 1e-9);
    EXPECT_NEAR(c.Get(1, 1), b, 1e-9);
}

TEST(HLMinSqrTrafo, RobustFitDiscountsTheWorstSamples)
{
    const HLMatrix src = Columns(1, {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}});
    HLMatrix dst(1, 10);
    for (int32_t i = 0; i < 10; ++i)
        dst.GetRef(0, i) = 2 + 0.5 * i + (i % 2 ? 0.01 : -0.01);
    dst.GetRef(0, 6) += 20;
    const HLVector x = src.GetRow(0), y = dst.GetRow(0);

    // Twice the mean error: only the outlier lies beyond, weighted 0.001.
    HLObjectPtr<HLMinSqrTrafo> fit(LinearFit(), true);
    // Fraction 0 selects the rule based on the mean error. A plain line through these points
    // misses x = 6 by about 17.5 and the others by at most 3.7; the mean absolute miss is about
    // 3.5, so the limit of 7 separates them.
    fit->FitRobust(src, dst, 0);
    HLVector w = Vec({1, 1, 1, 1, 1, 1, 0.001, 1, 1, 1});
    double a = 0, b = 0;
    WeightedLine(x, y, w, a, b);
    EXPECT_NEAR(fit->GetCoefficients().Get(0, 0), a, 1e-9);
    EXPECT_NEAR(fit->GetCoefficients().Get(0, 1), b, 1e-9);
    // Checks against the true slope, independently of the weights assumed above.
    EXPECT_NEAR(b, 0.5, 0.01);

    // A second outlier: fraction 0.8 keeps the best 80 % (threshold between ranks 8 and 9).
    dst.GetRef(0, 2) -= 8;
    // In a plain fit the two altered samples miss by about 17.9 and 7.7, the rest by less than 4,
    // so they are the two ranked beyond 80 % of ten.
    fit->FitRobust(src, dst, 0.8);
    w[2] = 0.001;
    WeightedLine(x, dst.GetRow(0), w, a, b);
    EXPECT_NEAR(fit->GetCoefficients().Get(0, 0), a, 1e-9);
    EXPECT_NEAR(fit->GetCoefficients().Get(0, 1), b, 1e-9);
}

TEST(HLMinSqrTrafo, ErrorsAndUnfittedState)
{
    HLMinSqrTrafo empty;
    EXPECT_EQ(empty.GetDstDim(3), 0);
    EXPECT_EQ(empty.GetSrcDim(), 0);
    // Missing coefficients are reported before a missing basis: this object lacks both and gives
    // UndefProc, while a fitted one whose basis was removed gives PtrInvalid at the end of this
    // test.
    EXPECT_EQ(Raised([&] { empty.DoTrafo(Vec({1})); }).GetCode(), UndefProc);
    const HLMatrix src = Columns(1, {{0}, {1}, {2}});
    const HLMatrix dst = Columns(1, {{0}, {1}, {2}});
    EXPECT_EQ(Raised([&] { empty.Fit(src, dst, HLMatrix(), nullptr); }).GetCode(), PtrInvalid);

    HLObjectPtr<HLMinSqrTrafo> fit(LinearFit(), true);
    EXPECT_EQ(Raised([&] { fit->Fit(src, Columns(1, {{0}, {1}}), HLMatrix(), nullptr); }).GetCode(), ArgErr);
    // Two equal inputs span an empty range, which the basis refuses in its setup.
    EXPECT_EQ(Raised([&] { fit->Fit(Columns(1, {{3}, {3}}), Columns(1, {{0}, {1}}), HLMatrix(), nullptr); }).GetCode(),
              ArgErr);
    EXPECT_EQ(Raised([&] { fit->Fit(HLMatrix(1, 0), HLMatrix(1, 0), HLMatrix(), nullptr); }).GetCode(), IndexError);
    // Failed fits leave the transform unfitted.
    EXPECT_EQ(fit->GetDstDim(0), 0);
    fit->Fit(src, dst, HLMatrix(), nullptr);
    EXPECT_NEAR(fit->DoTrafo(Vec({7})).At(0), 7, 1e-9);
    // A failing fit keeps the model of before.
    EXPECT_EQ(Raised([&] { fit->Fit(src, Columns(1, {{0}}), HLMatrix(), nullptr); }).GetCode(), ArgErr);
    EXPECT_NEAR(fit->DoTrafo(Vec({7})).At(0), 7, 1e-9);
    // A basis of another length than the coefficients.
    fit->SetParamTrafo(new HLPolynomSrc2ParamTrafo(2, 0), true);
    EXPECT_EQ(Raised([&] { fit->DoTrafo(Vec({7})); }).GetCode(), DimMismatch);
    fit->SetParamTrafo(nullptr, false);
    EXPECT_EQ(Raised([&] { fit->DoTrafo(Vec({7})); }).GetCode(), PtrInvalid);
}

TEST(HLMinSqrTrafo, AnswersAsTheRootClass)
{
    // Name-based queries see only the root class, so a cast to the fitted type by name yields
    // null, and saved data carries the root name as its type.
    HLPolynomMinSqrTrafo fit(2);
    EXPECT_STREQ(fit.GetClassName(), "HLTrafo");
    EXPECT_EQ(fit.DynamicCast("HLMinSqrTrafo"), nullptr);
    EXPECT_NE(fit.DynamicCast("HLTrafo"), nullptr);
    HLDataBase db;
    fit.Save(db);
    EXPECT_EQ(db.GetString("Type"), HLString("HLTrafo"));
}

TEST(HLLinearLeastSquaresMatrix, RecoversAMatrixWithoutConstant)
{
    HLMatrix a;
    a.SetValues(2, 3, 1.0, -2.0, 0.5, 3.0, 0.0, 4.0);
    const HLMatrix src = RandomPoints(3, 12, 5);
    // The source channels serve directly as the basis, with no constant added, so the result has
    // one column per channel and equals the matrix that made the data.
    const HLMatrix c = HLLinearLeastSquaresMatrix(src, a * src, HLMatrix());
    ASSERT_EQ(c.GetHeight(), 2);
    ASSERT_EQ(c.GetWidth(), 3);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(c.Get(r, k), a.Get(r, k), 1e-9);
}

TEST(HLColorMinSqrTrafo, DegreeFollowsChannelAndSampleCounts)
{
    struct Case {
        // Both the sample count and the number of coefficients limit the degree. With three
        // channels, 19 samples stay at degree 1 although degree 2 needs just 10 coefficients; with
        // two channels, 300 samples stop at 4 although degree 5 needs just 21.
        int32_t channels, samples, maxDegree, degree, params;
    } cases[] = {
        {3, 300, 5, 4, 35}, {3, 1000, 5, 5, 56}, {1, 1000, 5, 5, 6}, {3, 15, 5, 1, 4},
        {3, 19, 5, 1, 4},   {3, 1000, 0, 0, 1},  {3, 1000, 2, 2, 10}, {4, 1000, 5, 5, 126},
        {2, 300, 5, 4, 15}, {2, 99, 5, 3, 10}, {6, 100, 5, 2, 28},
    };
    for (const Case& c : cases) {
        const HLMatrix src = RandomPoints(c.channels, c.samples, 3);
        HLColorMinSqrTrafo fit;
        fit.SetMaxDegree(c.maxDegree);
        EXPECT_EQ(fit.ChooseDegree(src), c.degree) << c.channels << " " << c.samples;
        // Fit picks the degree itself and installs a matching basis, whose length is checked next.
        fit.Fit(src, src.GetSubMatrix(0, 0, 1, c.samples), HLMatrix(), nullptr);
        EXPECT_EQ(fit.GetParamTrafo()->GetDstDim(0), c.params) << c.channels << " " << c.samples;
    }
}

TEST(HLColorMinSqrTrafo, FailedDegreeSearchKeepsTheBasis)
{
    HLColorMinSqrTrafo fit;
    const HLMatrix src = RandomPoints(3, 50, 8);
    fit.Fit(src, src, HLMatrix(), nullptr);
    HLSrc2ParamTrafo* basis = fit.GetParamTrafo();
    HLMatrix flat(3, 50);
    flat.Fill(2);
    // Constant data has an empty range, so the error must arise before the current basis or
    // coefficients are touched. The same basis pointer and a still working identity map show that
    // both survive.
    EXPECT_EQ(Raised([&] { fit.Fit(flat, flat, HLMatrix(), nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(fit.GetParamTrafo(), basis);
    ExpectNear(fit.DoTrafo(src.GetCol(4)), src.GetCol(4), 1e-9);
}
