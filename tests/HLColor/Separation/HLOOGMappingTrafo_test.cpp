#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLOOGMappingTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// A smooth printer-like RGB device in Lab: a chroma of up to 45 around a lightness ramp.
class OOGMappingRGBModel : public HLColorTypeTrafo
{
public:
    explicit OOGMappingRGBModel(HLColorType src = kRGB) : src_(src) {}
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const double scale = src_ == kRGB ? 255 : 100;
        const double r = in.At(0) / scale, g = in.At(1) / scale, b = in.At(2) / scale;
        return HLVector(3, kLab, 20 + 70 * (r + g + b) / 3, 45 * (r - g), 45 * (g - b));
    }

private:
    HLColorType src_;
};

// A CMYK device that keeps every device colour it is asked for.
class OOGMappingCMYKModel : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress) override
    {
        for (int32_t j = 0; j < in.GetWidth(); ++j)
            seen.push_back(in.GetCol(j));
        return HLColorTypeTrafo::DoTrafoMatrix(in, progress);
    }
    HLVector DoTrafo(const HLVector& in) override
    {
        const double k = 1 - in.At(3) / 100;
        return HLVector(3, kLab, 90 * k * (1 - (in.At(0) + in.At(1) + in.At(2)) / 400),
                        0.5 * (in.At(1) - in.At(0)) * k, 0.5 * (in.At(2) - in.At(1)) * k);
    }
    std::vector<HLVector> seen;
};

}  // namespace

TEST(HLOOGMappingTrafo, DeltaEMethodChoosesThresholdsAndTheInversionsMethod)
{
    struct Case
    {
        int32_t method, returned;
        double t1, t2;
    };
    for (const Case& c : {Case{22, 24, 6, 3}, Case{23, 24, 6, 3}, Case{21, 21, 6, 3}, Case{24, 24, 10, 10},
                          Case{2, 2, 10, 10}}) {
        HLOOGMappingTrafo t;
        t.SetColorType(kLab);
        t.SetLightnessMode(3);
        EXPECT_EQ(t.SetDeltaEMethod(c.method), c.returned) << c.method;
        EXPECT_EQ(t.GetChromaThreshold(), c.t1) << c.method;
        EXPECT_EQ(t.GetDistanceThreshold(), c.t2) << c.method;
        EXPECT_EQ(t.GetColorType(), kLcs);
        EXPECT_EQ(t.GetLightnessMode(), 1);
    }
    OOGMappingRGBModel model;
    EXPECT_EQ(HLOOGMappingTrafo(&model, nullptr, nullptr, 2).GetChromaThreshold(), 10);
    EXPECT_EQ(HLOOGMappingTrafo(&model, nullptr, nullptr, 22).GetDistanceThreshold(), 3);
}

TEST(HLOOGMappingTrafo, WithoutAGamutItRefusesToMap)
{
    HLOOGMappingTrafo t;
    EXPECT_FALSE(t.IsValid());
    EXPECT_STREQ(t.GetClassName(), "HLTrafo");
    EXPECT_EQ(t.GetSrcDim(), 0);
    EXPECT_EQ(t.GetDstDim(0), 3);
    EXPECT_EQ(Raised([&] { t.DoTrafo(HLVector(3, kLab, 50, 0, 0)); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { t.MapToHull(HLVector(3, kLcs, 50, 0, 0)); }).GetCode(), PtrInvalid);
    t.SetGamutColors(HLMatrix(3, 0, kLab));
    EXPECT_FALSE(t.IsValid());
    t.SetFromTrafo(nullptr, nullptr, nullptr);
    EXPECT_FALSE(t.IsValid());
}

TEST(HLOOGMappingTrafo, MapsIntoTheHullOfARGBDevice)
{
    OOGMappingRGBModel model;
    HLOOGMappingTrafo t(&model);
    ASSERT_TRUE(t.IsValid());
    EXPECT_EQ(t.GetHull().normals.GetWidth(), 98);
    for (HLColorType working : {kLab, kLuv}) {
        HLOOGMappingTrafo other;
        other.SetColorType(working);
        other.SetFromTrafo(&model, nullptr, nullptr);
        EXPECT_EQ(other.GetDstType(working), kLab);
        EXPECT_EQ(other.DoTrafo(HLVector(3, kLab, 50, 90, 0)).GetColorType(), kLab);
        EXPECT_EQ(other.GetInterpolator()->GetDstType(0), working);
    }

    // Inside: unchanged, in Lab.
    const HLVector inside(3, kLab, 55, 5, -3);
    ExpectColor(t.DoTrafo(inside), kLab, {55, 5, -3}, 1e-6);
    ExpectColor(t.DoTrafo(HLColorConvert(kLcs, inside)), kLab, {55, 5, -3}, 1e-6);

    // Outside, near and far: each ends T2 from the hull point of its last step, so within a
    // little more of the hull point it maps to now, and far closer to the gamut than it started.
    for (const HLVector& outside : {HLVector(3, kLab, 55, 60, 0), HLVector(3, kLab, 40, -20, 120),
                                    HLVector(3, kLab, 98, 10, 10)}) {
        const HLVector mapped = t.DoTrafo(outside);
        EXPECT_EQ(mapped.GetColorType(), kLab);
        const HLVector lcs = HLColorConvert(kLcs, mapped);
        const HLVector hull = t.MapToHull(lcs);
        EXPECT_LE(lcs.Distance(hull), t.GetDistanceThreshold() + 0.1) << outside.ToString().GetCString();
        EXPECT_LT(t.GetHull().MaxExcess(lcs), t.GetHull().MaxExcess(HLColorConvert(kLcs, outside)));
    }

    // Lightness modes, seen in the chroma pass alone (a distance threshold that never binds):
    // 3 keeps L, 2 takes the hull point's. An unknown mode fails at the first colour.
    t.SetDistanceThreshold(1000);
    t.SetLightnessMode(3);
    const HLVector far = HLColorConvert(kLcs, HLVector(3, kLab, 55, 0, 150));
    const HLVector kept = HLColorConvert(kLcs, t.DoTrafo(far));
    EXPECT_NEAR(kept.At(0), far.At(0), 1e-6);
    EXPECT_LT(std::hypot(kept.At(1), kept.At(2)), std::hypot(far.At(1), far.At(2)) - 20);
    t.SetLightnessMode(2);
    const HLVector followed = HLColorConvert(kLcs, t.DoTrafo(far));
    EXPECT_GT(std::fabs(followed.At(0) - far.At(0)), 0.01);
    t.SetLightnessMode(5);
    const HLError e = Raised([&] { t.DoTrafo(inside); });
    EXPECT_EQ(e.GetCode(), ArgErr);
    EXPECT_EQ(e.GetLine(), 1844);

    // Reset keeps the hull but drops the interpolator.
    t.Reset();
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(t.GetLightnessMode(), 1);
    EXPECT_EQ(t.GetHull().normals.GetWidth(), 98);
}

TEST(HLOOGMappingTrafo, MappingAColourAllocatesNothing)
{
    OOGMappingRGBModel model;
    HLOOGMappingTrafo t(&model);
    const HLVector outside(3, kLab, 55, 60, 30);
    const HLVector inside(3, kLab, 55, 5, 3);
    t.DoTrafo(outside);
    gAllocations = 0;
    gCountAllocations = true;
    t.DoTrafo(outside);
    t.DoTrafo(inside);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

TEST(HLOOGMappingTrafo, APrinterIsSampledThroughTheGCRSeparationAndItsCorners)
{
    OOGMappingCMYKModel printer;
    HLOOGMappingTrafo t(&printer);
    ASSERT_TRUE(t.IsValid());
    auto seen = [&](double c, double m, double y, double k) {
        for (const HLVector& v : printer.seen)
            if (v.GetDim() == 4 && std::fabs(v.At(0) - c) < 1e-9 && std::fabs(v.At(1) - m) < 1e-9 &&
                std::fabs(v.At(2) - y) < 1e-9 && std::fabs(v.At(3) - k) < 1e-9)
                return true;
        return false;
    };
    int32_t corners = 0;
    for (int32_t i = 0; i < 16; ++i)
        corners += seen(i & 1 ? 100 : 0, i & 2 ? 100 : 0, i & 4 ? 100 : 0, i & 8 ? 100 : 0);
    EXPECT_EQ(corners, 16);
    // A CMY grey of the chart arrives with the separation's black.
    HLGCRSeparation gcr(HLVector(), 2, 0, 100, 400);
    const HLVector grey = gcr.DoTrafo(HLVector(3, kCMY, 50, 50, 50));
    EXPECT_GT(grey.At(3), 0);
    EXPECT_TRUE(seen(grey.At(0), grey.At(1), grey.At(2), grey.At(3)));
    // No column twice.
    for (size_t i = 0; i < printer.seen.size(); ++i)
        for (size_t j = i + 1; j < printer.seen.size(); ++j)
            ASSERT_FALSE(printer.seen[i] == printer.seen[j]) << i << " " << j;

    // A CMY device is sampled on its own dynamic grid.
    OOGMappingRGBModel cmy(kCMY);
    EXPECT_TRUE(HLOOGMappingTrafo(&cmy).IsValid());
}

namespace {

// Keeps every device colour it is asked for, and prints it through the model it wraps.
class OOGMappingRecordingPrinter : public HLColorTypeTrafo
{
public:
    explicit OOGMappingRecordingPrinter(HLTrafo* model) : model_(model) {}
    HLColorType GetSrcType() const override { return model_->GetSrcType(); }
    HLColorType GetDstType(HLColorType type) const override { return model_->GetDstType(type); }
    HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress) override
    {
        for (int32_t j = 0; j < in.GetWidth(); ++j)
            seen.push_back(in.GetCol(j));
        return HLColorTypeTrafo::DoTrafoMatrix(in, progress);
    }
    HLVector DoTrafo(const HLVector& in) override { return model_->DoTrafo(in); }
    bool Saw(const HLVector& device) const
    {
        for (const HLVector& v : seen)
            if (v.GetDim() == device.GetDim() && v.Distance(device) < 1e-9)
                return true;
        return false;
    }
    std::vector<HLVector> seen;

private:
    HLTrafo* model_;
};

// How far the mapping moves a colour, in delta E 1976.
double OOGMappingShift(HLOOGMappingTrafo& t, const HLVector& lab)
{
    return HLColorConvert(kLab, t.DoTrafo(lab)).Distance(lab);
}

}  // namespace

TEST(HLOOGMappingTrafo, ExtraInksComeFromTheGivenGenerationOrAnExtremeOne)
{
    HLObjectPtr<HLSubstractiveInkTrafo> model = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen});
    HLObjectPtr<HLSubstractiveInkTrafo> cmykModel = MultiColorTestPrinter(true, {});
    const HLVector orange = MultiColorTestSolid(model.GetPtr(), 4);
    const HLVector grey(3, kLab, 60, 0, 0);

    // CMYK alone does not reach the orange solid.
    HLOOGMappingTrafo cmyk(cmykModel.GetPtr());
    EXPECT_GT(OOGMappingShift(cmyk, orange), 5);

    // Without a generation that separates, an "Extreme" one calculated for the printer gives
    // the extra inks; a "Preserve" one is not used.
    HLMultiColorGeneration preserve(HLMultiColorGeneration::kPreserve);
    preserve.Calculate(model.GetPtr());
    for (HLMultiColorGeneration* generation : {static_cast<HLMultiColorGeneration*>(nullptr), &preserve}) {
        OOGMappingRecordingPrinter printer(model.GetPtr());
        HLOOGMappingTrafo t(&printer, nullptr, generation, 0);
        ASSERT_TRUE(t.IsValid());
        EXPECT_LT(OOGMappingShift(t, orange), 3);
        EXPECT_LT(OOGMappingShift(t, grey), 1e-6);
        HLMultiColorGeneration extreme(HLMultiColorGeneration::kExtreme);
        extreme.Calculate(model.GetPtr());
        HLGCRSeparation gcr(HLVector(), 2, 0, 100, 400);
        const HLVector red = gcr.DoTrafo(HLVector(3, kCMY, 0, 100, 100));
        EXPECT_TRUE(printer.Saw(extreme.DoTrafo(red)));
    }

    // The given generation is the one sampled: with a start limit of 100 % it moves no colour
    // into the extra inks.
    HLMultiColorGeneration idle(HLMultiColorGeneration::kSubstitute);
    idle.SetStartLimit(100);
    idle.Calculate(model.GetPtr());
    OOGMappingRecordingPrinter idlePrinter(model.GetPtr());
    HLOOGMappingTrafo idleMapping(&idlePrinter, nullptr, &idle, 0);
    ASSERT_FALSE(idlePrinter.seen.empty());
    for (const HLVector& v : idlePrinter.seen) {
        // Only the device corners carry the extra inks.
        if (v.At(4) > 0 || v.At(5) > 0) {
            for (int32_t i = 0; i < 6; ++i)
                EXPECT_TRUE(v.At(i) == 0 || v.At(i) == 100) << i;
        }
    }
    EXPECT_TRUE(idleMapping.IsValid());
}

TEST(HLOOGMappingTrafo, APrinterWithoutBlackTakesAllInksFromAGenerationOfCMY)
{
    HLObjectPtr<HLSubstractiveInkTrafo> model = MultiColorTestPrinter(false, {kMultiColorOrange, kMultiColorViolet});
    HLMultiColorGeneration generation(HLMultiColorGeneration::kExtreme);
    generation.Calculate(model.GetPtr());
    ASSERT_EQ(generation.GetSrcType(), kCMY);
    ASSERT_EQ(generation.GetSectorInk(0), 3);
    OOGMappingRecordingPrinter printer(model.GetPtr());
    HLOOGMappingTrafo t(&printer, nullptr, &generation, 0);
    ASSERT_TRUE(t.IsValid());
    // The dynamic CMY grid arrives through the generation: its grey keeps the extra inks at 0
    // and its red carries the orange ink.
    EXPECT_TRUE(printer.Saw(generation.DoTrafo(HLVector(3, kCMY, 50, 50, 50))));
    const HLVector red = generation.DoTrafo(HLVector(3, kCMY, 0, 100, 100));
    EXPECT_GT(red.At(3), 50);
    EXPECT_TRUE(printer.Saw(red));
    EXPECT_LT(OOGMappingShift(t, MultiColorTestSolid(model.GetPtr(), 3)), 3);
}

namespace {

// Counts the hull mappings (one interpolator and one hull evaluation each) of every colour.
class OOGMappingCountingTrafo : public HLOOGMappingTrafo
{
public:
    using HLOOGMappingTrafo::HLOOGMappingTrafo;
    HLVector MapToHull(const HLVector& x) override
    {
        ++mappings;
        return HLOOGMappingTrafo::MapToHull(x);
    }
    int32_t mappings = 0;
};

}  // namespace

TEST(HLOOGMappingTrafo, EveryColourCostsAtMostElevenHullMappings)
{
    OOGMappingRGBModel model;
    OOGMappingCountingTrafo t(&model);
    t.SetDeltaEMethod(kDeltaPerceptual);
    int32_t most = 0;
    for (const HLVector& c : {HLVector(3, kLab, 50, 200, 0), HLVector(3, kLab, 10, -150, 150),
                              HLVector(3, kLab, 99, 0, -120), HLVector(3, kLab, 55, 5, 3)}) {
        t.mappings = 0;
        t.DoTrafo(c);
        most = std::max(most, t.mappings);
    }
    EXPECT_LE(most, 11);
    // A colour far outside takes more than the one initial mapping.
    EXPECT_GT(most, 3);
}
