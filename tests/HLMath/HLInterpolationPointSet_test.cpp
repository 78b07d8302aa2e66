/*
 * Checks a transform built from two parts: a finder that picks sample points for an input, and an
 * interpolation that blends the values stored at them. Samples are matrices with one point or
 * value per column and are set before the first conversion, either together or source first and
 * destination second. They come from a known linear map or a curved model, so expected outputs can
 * be computed directly. Further cases cover reference counts, a variant that adds interpolated
 * residuals to a model, and worker copies that must match the original bit for bit.
 */
#include "HLMath/HLInterpolationPointSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "HLCore/HLRandom.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLTestSupport.h"

namespace {

constexpr HLColorType kInterpolationPointSetTestCMYK = 0x434D594B;  // "CMYK"
constexpr HLColorType kInterpolationPointSetTestLab = 0x4C616220;   // "Lab "

// A linear map from four channels to three, and the samples it gives at the points.
HLMatrix LinearMap()
{
    HLMatrix m(3, 4);
    m.SetValues(3, 4, 0.5, 0.2, -0.3, 0.1, 0.0, 1.0, 0.4, -0.2, 0.3, 0.3, 0.3, 0.9);
    return m;
}

// Points are columns of four channels, so the product holds one three-channel value per point. The
// tag goes on the product because the tests expect the set to report it as its destination type.
HLMatrix InterpolationPointSetTestValues(const HLMatrix& map, const HLMatrix& points)
{
    HLMatrix values = map * points;
    values.SetColorType(kInterpolationPointSetTestLab);
    return values;
}

// A smooth non-linear model that the samples do not follow.
class CurvedTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Four elements are read straight from the data, so the input must have at least four.
        const double* x = in.GetData();
        return HLVector(3, kInterpolationPointSetTestLab, x[0] * x[0] + x[3], std::sin(x[1]) * x[2], x[0] * x[1] - x[3] * x[3]);
    }
};

}  // namespace

TEST(HLInterpolationPointSet, ConstructionNeedsBothParts)
{
    ExpectError([] { HLInterpolationPointSet(nullptr, new HLAutoFindPoints(0.1), true); }, ArgErr, 23,
                "HLInterpolationPointSet");
    ExpectError([] { HLInterpolationPointSet(new HLShepardInterpolation(2, 0), nullptr, true); }, ArgErr, 23,
                "HLInterpolationPointSet");
    // Without adopt the set takes references of its own and gives them back.
    HLObjectPtr<HLShepardInterpolation> shepard(new HLShepardInterpolation(2, 0), true);
    // Both pointers take over the reference that comes with new, so the counts start at 1 and the
    // set's own reference makes them 2.
    HLObjectPtr<HLFindInterpolationPoints> finder(new HLFindNearestPoints(4, 0, 0), true);
    {
        HLInterpolationPointSet set(shepard.Get(), finder.Get(), false);
        EXPECT_EQ(shepard->GetRefCount(), 2);
        EXPECT_EQ(finder->GetRefCount(), 2);
        EXPECT_STREQ(set.GetClassName(), "HLInterpolationPointSet");
        EXPECT_NE(set.DynamicCast("HLTrafo"), nullptr);
    }
    EXPECT_EQ(shepard->GetRefCount(), 1);
    EXPECT_EQ(finder->GetRefCount(), 1);
}

TEST(HLInterpolationPointSet, InputOnASampleGivesItsValue)
{
    const HLMatrix points = RandomPoints(4, 300, 21, kInterpolationPointSetTestCMYK);
    // The added noise takes the values off the linear map, so an input that hits a sample must
    // return that column's own value and not a blend of its neighbours.
    const HLMatrix values = InterpolationPointSetTestValues(LinearMap(), points) + 0.05 * RandomPoints(3, 300, 22);
    // The list holds factories because a set adopts the finder it gets and so needs a fresh object
    // with a reference to give away.
    std::function<HLFindInterpolationPoints*()> finders[] = {
        [] { return new HLFindNextSectorPoints(0.01); }, [] { return new HLKDFindNextSectorPoints(0.01); },
        [] { return new HLAutoFindPoints(0.01); }, [] { return new HLFindConvexHullPoints(0.01); }};
    for (auto& make : finders) {
        HLInterpolationPointSet set(new HLGeneralExtrapolation, make(), true);
        set.SetSamples(points, values);
        EXPECT_EQ(set.GetSrcDim(), 4);
        EXPECT_EQ(set.GetDstDim(0), 3);
        EXPECT_EQ(set.GetSrcType(), kInterpolationPointSetTestCMYK);
        EXPECT_EQ(set.GetDstType(0), kInterpolationPointSetTestLab);
        // The first, an inner and the last column, so both ends of the 300 samples are covered.
        for (int32_t c : {0, 77, 299}) {
            HLVector out = set.DoTrafo(points.GetCol(c));
            ASSERT_EQ(out.GetDim(), 3);
            for (int32_t r = 0; r < 3; ++r)
                EXPECT_NEAR(out.Get(r), values.Get(r, c), 1e-12) << set.GetFinder()->GetClassName();
        }
    }
}

TEST(HLInterpolationPointSet, AutomaticFinderFollowsALinearMap)
{
    // Percentages, as device values are: the tolerance 0.1 then only joins near neighbours.
    HLMatrix points = 100 * RandomPoints(4, 1500, 31);
    points.SetColorType(kInterpolationPointSetTestCMYK);
    const HLMatrix map = LinearMap();
    HLInterpolationPointSet set(new HLGeneralExtrapolation, new HLAutoFindPoints(0.1), true);
    set.SetSrcSamples(points);
    set.SetDstSamples(InterpolationPointSetTestValues(map, points));
    HLRandom random(4);
    for (int32_t q = 0; q < 50; ++q) {
        // The queries keep 20 away from either end of the percent scale, which leaves room for
        // samples on all sides of them.
        HLVector x(4, kInterpolationPointSetTestCMYK, random.UniformRange(20, 80), random.UniformRange(20, 80),
                   random.UniformRange(20, 80), random.UniformRange(20, 80));
        HLVector out = set.DoTrafo(x);
        // When the weighted sum of the found points gives x, linearity makes the same weighted sum
        // of their values give map * x, whichever points the finder took. The output error is then
        // only the input error passed through the map.
        HLVector expected = map * x;
        EXPECT_EQ(out.GetColorType(), kInterpolationPointSetTestLab);
        // The fitted weights reproduce the input to the extrapolation's tolerance.
        EXPECT_LT(out.Distance(expected), 0.002) << q;
    }
    // Three coordinates cannot be matched against samples of four channels, so the call must
    // raise.
    EXPECT_THROW(set.DoTrafo(HLVector(3, 0)), HLError);
}

TEST(HLInterpolationPointSet, CombinedSetCorrectsItsModel)
{
    const HLMatrix points = RandomPoints(4, 400, 41, kInterpolationPointSetTestCMYK);
    HLObjectPtr<CurvedTrafo> model(new CurvedTrafo, true);
    // Samples that the model reproduces exactly: no residual to add.
    HLMatrix exact(3, 400, kInterpolationPointSetTestLab);
    for (int32_t c = 0; c < 400; ++c)
        exact.SetCol(c, model->DoTrafo(points.GetCol(c)));
    // Without adopt every part keeps the caller's reference; the correction references the
    // interpolation once more.
    HLObjectPtr<HLShepardInterpolation> shepard(new HLShepardInterpolation(2, 0), true);
    HLObjectPtr<HLAutoFindPoints> finder(new HLAutoFindPoints(0.05), true);
    HLCombinedInterpolationPointSet set(shepard.Get(), finder.Get(), model.Get(), false);
    EXPECT_EQ(model->GetRefCount(), 2);
    EXPECT_EQ(shepard->GetRefCount(), 3);
    EXPECT_EQ(finder->GetRefCount(), 2);
    set.SetSamples(points, exact);
    HLRandom random(6);
    // The inputs are not samples themselves; with residuals of zero the blend must add nothing
    // between the samples either.
    for (int32_t q = 0; q < 30; ++q) {
        HLVector x(4, kInterpolationPointSetTestCMYK, random.Uniform(), random.Uniform(), random.Uniform(), random.Uniform());
        HLVector out = set.DoTrafo(x);
        HLVector expected = model->DoTrafo(x);
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_NEAR(out.Get(r), expected.Get(r), 1e-12);
    }
    // Samples offset by a constant: the model moves by that offset everywhere.
    set.SetDstSamples(exact + 0.25);
    // Only the destination samples were replaced, the points stay. The residual is now 0.25 in
    // each channel of each sample, and a normalised weighted mean of equal numbers is that number,
    // so the correction is 0.25 whichever points are found.
    HLVector x(4, kInterpolationPointSetTestCMYK, 0.4, 0.3, 0.6, 0.5);
    HLVector out = set.DoTrafo(x);
    HLVector expected = model->DoTrafo(x);
    for (int32_t r = 0; r < 3; ++r)
        EXPECT_NEAR(out.Get(r), expected.Get(r) + 0.25, 1e-12);
}

// The scattered fit of general interpolation over automatically found points makes worker
// copies that convert, in any order, exactly as the original does; other parts, and a subclass,
// cannot be shared.
TEST(HLInterpolationPointSet, AWorkerCopyOfTheScatteredFitConvertsAsTheOriginal)
{
    HLRandom random(5);
    HLMatrix points(4, 150, kInterpolationPointSetTestCMYK);
    for (int32_t i = 0; i < points.GetWidth(); ++i)
        for (int32_t r = 0; r < 4; ++r)
            points.GetRef(r, i) = random.Uniform();
    CurvedTrafo curved;
    HLMatrix values(3, points.GetWidth(), kInterpolationPointSetTestLab);
    for (int32_t i = 0; i < points.GetWidth(); ++i)
        values.SetCol(i, curved.DoTrafo(points.GetCol(i)));
    HLObjectPtr<HLInterpolationPointSet> set(
        new HLInterpolationPointSet(new HLGeneralInterpolation(0.1, 100), new HLAutoFindPoints(0.1), true), true);
    set->SetSamples(points, values);
    // The caller owns the reference that comes back, so the pointer adopts it.
    HLObjectPtr<HLTrafo> copy(HLMakeWorkerCopy(set.GetPtr()), true);
    ASSERT_NE(copy.GetPtr(), nullptr);
    EXPECT_NE(copy.GetPtr(), set.GetPtr());
    std::vector<HLVector> inputs;
    for (int32_t k = 0; k < 40; ++k)
        inputs.push_back(HLVector(4, kInterpolationPointSetTestCMYK, random.Uniform(), random.Uniform(),
                                  random.Uniform(), random.Uniform()));
    // The copy runs first and from the last input to the first, the original afterwards and
    // forwards. A result that depended on the conversions before it would differ between the two.
    std::vector<HLVector> fromCopy(inputs.size());
    // The test comes before the decrement, so the body sees 39 down to 0 and the unsigned index is
    // not used after it wraps.
    for (size_t k = inputs.size(); k-- > 0;)
        fromCopy[k] = copy->DoTrafo(inputs[k]);
    for (size_t k = 0; k < inputs.size(); ++k) {
        const HLVector expected = set->DoTrafo(inputs[k]);
        ASSERT_EQ(fromCopy[k].GetDim(), 3);
        // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 would count as
        // different.
        EXPECT_EQ(std::memcmp(fromCopy[k].GetData(), expected.GetData(), 3 * sizeof(double)), 0) << k;
    }

    // Same finder as the set that could be copied, but another interpolation: the answer is null.
    HLObjectPtr<HLInterpolationPointSet> shepard(
        new HLInterpolationPointSet(new HLShepardInterpolation(2, 0), new HLAutoFindPoints(0.1), true), true);
    shepard->SetSamples(points, values);
    EXPECT_EQ(HLMakeWorkerCopy(shepard.GetPtr()), nullptr);
    // Here the interpolation is the one that can be copied and only the finder differs.
    HLObjectPtr<HLInterpolationPointSet> nearest(
        new HLInterpolationPointSet(new HLGeneralInterpolation(0.1, 100), new HLFindNearestPoints(8, 0, 0), true), true);
    nearest->SetSamples(points, values);
    EXPECT_EQ(HLMakeWorkerCopy(nearest.GetPtr()), nullptr);
    // Both parts are of the accepted kinds, so it is the subclass with its extra model that rules
    // out a copy.
    HLObjectPtr<HLCombinedInterpolationPointSet> combined(new HLCombinedInterpolationPointSet(
        new HLGeneralInterpolation(0.1, 100), new HLAutoFindPoints(0.1), new CurvedTrafo(), true), true);
    combined->SetSamples(points, values);
    EXPECT_EQ(HLMakeWorkerCopy(combined.GetPtr()), nullptr);
}
