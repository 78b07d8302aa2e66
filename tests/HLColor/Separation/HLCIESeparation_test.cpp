#include "HLColor/Separation/HLCIESeparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kLab;
using HLColorTypes::kLcsh;

// A light cyan well inside the gamut of cyan, magenta and yellow.
constexpr MultiColorTestInk kLightCyan{78, -11, -17};

HLObjectPtr<HLSubstractiveInkTrafo> CIESixInks()
{
    return MultiColorTestPrinter(true, {kLightCyan, kMultiColorOrange});
}

HLVector CIELab(double l, double a, double b)
{
    return HLVector(3, kLab, l, a, b);
}

HLVector CIELcsh(HLTrafo* model, const HLVector& device)
{
    return HLColorConvert(kLcsh, model->DoTrafo(device));
}

// Lab that moves from the paper to each channel's solid in proportion to its amount, so that
// every ramp is a straight line of even ΔE76 steps; with gamma the amounts are bent first.
class CIELinearModel : public HLColorTypeTrafo
{
public:
    explicit CIELinearModel(double gamma = 1) : gamma_(gamma) {}
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls_;
        static const double solids[4][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {16, 0, 0}};
        HLVector lab = CIELab(95, 0, -2);
        const HLVector paper = lab;
        for (int32_t i = 0; i < 4; ++i) {
            const double v = std::pow(std::clamp(in.At(i), 0.0, 100.0) / 100, gamma_);
            for (int32_t c = 0; c < 3; ++c)
                lab[c] += v * (solids[i][c] - paper.At(c));
        }
        lab[0] = std::max(lab.At(0), 1.0);
        return lab;
    }
    HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress) override
    {
        matrixColumns_ = in.GetWidth();
        return HLColorTypeTrafo::DoTrafoMatrix(in, progress);
    }
    int32_t matrixColumns_ = 0;
    int32_t calls_ = 0;

private:
    double gamma_;
};

HLVector CIEDevice(HLColorType type, std::initializer_list<double> values)
{
    HLVector d(HLColorTypeChannels(type), type);
    int32_t i = 0;
    for (double v : values)
        d[i++] = v;
    return d;
}

}  // namespace

TEST(HLCIESeparation, TypesBuildTheirVariantsAndAWrapperForwardsToIt)
{
    struct Case
    {
        int32_t type;
        int32_t variant;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 2}, Case{7, 2}}) {
        HLCIESeparation separation(c.type);
        HLCIESeparationBase* inner = separation.GetSeparation();
        EXPECT_EQ(separation.GetType(), c.variant) << c.type;
        EXPECT_EQ(dynamic_cast<HLCIESeparation1*>(inner) != nullptr, c.variant == 1) << c.type;
        EXPECT_EQ(dynamic_cast<HLCIESeparation2*>(inner) != nullptr, c.variant == 2) << c.type;
        EXPECT_EQ(dynamic_cast<HLCIESeparation3*>(inner) != nullptr, c.variant == 3) << c.type;
        EXPECT_EQ(std::string(separation.GetClassName()), "HLTrafo");
        EXPECT_EQ(std::string(inner->GetClassName()), "HLTrafo");
        EXPECT_EQ(separation.GetDstType(0), 0u);
    }

    HLCIESeparation empty(nullptr, false);
    for (const HLError& e : {Raised([&] { empty.GetDstType(0); }), Raised([&] { empty.DoTrafo(CIELab(50, 0, 0)); }),
                             Raised([&] { empty.SetTrafo(nullptr); })}) {
        EXPECT_EQ(e.GetCode(), PtrInvalid);
        EXPECT_STREQ(e.GetFile(), "CIESeparation");
    }

    // A wrapped variant answers as the variant itself.
    HLObjectPtr<HLSubstractiveInkTrafo> model = CIESixInks();
    HLObjectPtr<HLCIESeparation3> own(new HLCIESeparation3, true);
    own->SetTrafo(model.GetPtr());
    HLCIESeparation wrapper(new HLCIESeparation3, true);
    wrapper.SetTrafo(model.GetPtr());
    EXPECT_EQ(wrapper.GetTrafo(), model.GetPtr());
    EXPECT_EQ(wrapper.GetDstType(0), model->GetSrcType());
    EXPECT_EQ(wrapper.GetDstDim(3), 6);
    for (const HLVector& lab : {CIELab(50, 0, 0), CIELab(65, 50, 70), CIELab(60, -30, -40)})
        EXPECT_EQ(wrapper.DoTrafo(lab).ToString(), own->DoTrafo(lab).ToString());

    // Without a model the samples go and the type with them.
    wrapper.SetTrafo(nullptr);
    EXPECT_EQ(wrapper.GetTrafo(), nullptr);
    EXPECT_EQ(wrapper.GetSeparation()->GetColorSamples().GetWidth(), 0);
    EXPECT_EQ(wrapper.GetDstType(0), 0u);
}

TEST(HLCIESeparation1, SamplesPrimariesPaperSecondariesBlackAndWideningOverprints)
{
    HLObjectPtr<HLSubstractiveInkTrafo> cmy = MultiColorTestPrinter(false, {});
    HLCIESeparation1 separation;
    const HLError e = Raised([&] { separation.SetTrafo(cmy.GetPtr()); });
    EXPECT_EQ(e.GetCode(), ArgErr);
    EXPECT_EQ(e.GetLine(), 1663);
    EXPECT_STREQ(e.GetFile(), "ColorSeparation");
    EXPECT_EQ(separation.GetColorSamples().GetWidth(), 0);

    HLObjectPtr<HLSubstractiveInkTrafo> cmyk = MultiColorTestPrinter(true, {});
    separation.SetTrafo(cmyk.GetPtr());
    const HLColorType type = cmyk->GetSrcType();
    const HLMatrix& device = separation.GetDeviceSamples();
    ASSERT_EQ(device.GetWidth(), 9);
    const std::vector<std::vector<double>> expected = {
        {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {0, 0, 0, 0},
        {0, 100, 100, 0}, {100, 0, 100, 0}, {100, 100, 0, 0}, {100, 100, 100, 100}};
    for (int32_t j = 0; j < 9; ++j) {
        ExpectColor(HLVector(device.GetCol(j)), type, expected[j], 1e-12);
        EXPECT_EQ(separation.GetSampleChannels().GetAt(j), j < 4 ? j : -1) << j;
        const HLVector device_j = CIEDevice(type, {expected[j][0], expected[j][1], expected[j][2], expected[j][3]});
        EXPECT_LT(HLColorDifference(kDeltaE76).Distance(HLVector(separation.GetColorSamples().GetCol(j)),
                                                        HLColorConvert(kLab, cmyk->DoTrafo(device_j))),
                  1e-9)
            << j;
    }
    EXPECT_EQ(separation.GetBlackChannel(), 3);
    // The paper's colour gives no ink, the black's colour full black.
    const HLVector paper = separation.DoTrafo(separation.GetPaper());
    EXPECT_LT(paper.Max(), 5);
    EXPECT_GT(separation.DoTrafo(separation.GetDeviceBlack()).At(3), 90);

    // Six inks: overprints of the extra inks join only when they widen the gamut by more than 10.
    HLObjectPtr<HLSubstractiveInkTrafo> six = CIESixInks();
    separation.SetTrafo(six.GetPtr());
    const HLMatrix& colors = separation.GetColorSamples();
    const int32_t base = 6 + 1 + 3 + 1;
    ASSERT_GT(colors.GetWidth(), base);
    for (int32_t j = base; j < colors.GetWidth(); ++j) {
        EXPECT_EQ(separation.GetSampleChannels().GetAt(j), -1);
        const HLVector d(separation.GetDeviceSamples().GetCol(j));
        EXPECT_TRUE(d.At(4) == 100 || d.At(5) == 100) << j;
        HLMatrix before(3, j, kLab);
        for (int32_t k = 0; k < j; ++k)
            before.SetCol(k, colors.GetCol(k));
        HLGamut gamut(before, HLVector(), HLVector());
        HLVector color(colors.GetCol(j));
        color.SetColorType(kLab);
        EXPECT_GT(gamut.SignedDistance(color, HLVector(), nullptr), 10) << j;
    }
    // Each extra ink's overprints with the two primaries around its hue (and with both) that did
    // not join lie within 10 of the final gamut, which holds the gamut they were tried against.
    HLGamut final(colors, HLVector(), HLVector());
    const HLColorType type6 = six->GetSrcType();
    int32_t tried = 0;
    for (int32_t ink = 4; ink < 6; ++ink) {
        const int32_t w = HLFindHueSector(six.GetPtr(), MultiColorTestSolid(six.GetPtr(), ink));
        for (const std::vector<int32_t>& others : {std::vector<int32_t>{(w + 1) % 3}, {(w + 2) % 3}, {(w + 1) % 3, (w + 2) % 3}}) {
            HLVector d(6, type6);
            d[ink] = 100;
            for (const int32_t o : others)
                d[o] = 100;
            ++tried;
            bool joined = false;
            for (int32_t j = base; j < colors.GetWidth(); ++j)
                joined = joined || HLVector(separation.GetDeviceSamples().GetCol(j)).Distance(d) == 0;
            if (!joined)
                EXPECT_LE(final.SignedDistance(HLColorConvert(kLab, six->DoTrafo(d)), HLVector(), nullptr), 10) << ink;
        }
    }
    EXPECT_LT(colors.GetWidth() - base, tried);
    // The orange solid comes back as mostly orange, limited by nothing.
    const HLVector orange = separation.DoTrafo(MultiColorTestSolid(six.GetPtr(), 5));
    EXPECT_GT(orange.At(5), 80);
    EXPECT_LT(orange.At(4), 5);
}

TEST(HLCIESeparation2, BlackFromLightnessAndExtraInksIntoTheirOwnChannels)
{
    HLObjectPtr<HLSubstractiveInkTrafo> cmyk = MultiColorTestPrinter(true, {});
    HLCIESeparation2 separation;
    separation.SetTrafo(cmyk.GetPtr());
    separation.Linearize(nullptr, 0);
    EXPECT_EQ(separation.GetBlackChannel(), 3);
    const HLVector black = HLColorConvert(kLcsh, separation.GetDeviceBlack());
    const HLVector paper = HLColorConvert(kLcsh, separation.GetPaper());
    for (double l = 0; l <= 100; l += 12.5)
        for (double a = -80; a <= 80; a += 40)
            for (double b = -80; b <= 80; b += 40) {
                const HLVector d = separation.DoTrafo(CIELab(l, a, b));
                EXPECT_EQ(d.GetColorType(), cmyk->GetSrcType());
                EXPECT_EQ(d.At(0) + d.At(1) + d.At(2), 0) << l << " " << a << " " << b;
            }
    struct Case
    {
        double lightness, chroma, black;
    };
    for (const Case c : {Case{black.At(0) - 5, 0, 100}, Case{black.At(0) - 5, std::sqrt(2000.0), 50},
                         Case{black.At(0) - 1, 44.72, 100 * 2000 / (44.72 * 44.72 + 2000)},
                         Case{(black.At(0) + paper.At(0)) / 2, 0, 50}, Case{paper.At(0) + 1, 0, 0},
                         Case{paper.At(0) + 1, 30, 0}}) {
        const HLVector d = separation.DoTrafo(HLVector(3, kLcsh, c.lightness, c.chroma, 120));
        EXPECT_NEAR(d.At(3), c.black, 1e-6) << c.lightness << " " << c.chroma;
    }

    // Light cyan lies inside the CMY gamut and is left out; orange still drives its own channel.
    HLObjectPtr<HLSubstractiveInkTrafo> six = CIESixInks();
    separation.SetTrafo(six.GetPtr());
    separation.Linearize(nullptr, 0);
    const HLArray<int32_t>& channels = separation.GetSampleChannels();
    ASSERT_EQ(channels.GetCount(), 5);
    for (int32_t j = 0; j < 5; ++j)
        EXPECT_EQ(channels.GetAt(j), j < 4 ? j : 5);
    EXPECT_EQ(separation.GetBoundaryChroma().GetDim(), 6);
    const HLVector orange = separation.DoTrafo(MultiColorTestSolid(six.GetPtr(), 5));
    EXPECT_GT(orange.At(5), 99);
    EXPECT_EQ(orange.At(4), 0);
    const HLVector lightCyan = separation.DoTrafo(MultiColorTestSolid(six.GetPtr(), 4));
    EXPECT_EQ(lightCyan.At(4), 0);
    EXPECT_EQ(lightCyan.At(5), 0);
    // Half-tone orange on paper still reads as orange, less of it.
    const HLVector half = separation.DoTrafo(CIELcsh(six.GetPtr(), CIEDevice(six->GetSrcType(), {0, 0, 0, 0, 0, 50})));
    EXPECT_GT(half.At(5), 20);
    EXPECT_LT(half.At(5), orange.At(5));
}

TEST(HLCIESeparation3, PlanesOfPaperBlackAndPrimaries)
{
    HLObjectPtr<HLSubstractiveInkTrafo> six = CIESixInks();
    HLCIESeparation3 separation;
    separation.SetTrafo(six.GetPtr());
    separation.Linearize(nullptr, 0);
    ExpectColor(separation.DoTrafo(separation.GetPaper()), six->GetSrcType(), {0, 0, 0, 0, 0, 0}, 1e-9);
    const HLVector cyan = separation.DoTrafo(MultiColorTestSolid(six.GetPtr(), 0));
    EXPECT_NEAR(cyan.At(0), 100, 1e-9);
    EXPECT_EQ(cyan.At(1), 0);
    EXPECT_EQ(cyan.At(2), 0);
    const HLVector orange = separation.DoTrafo(MultiColorTestSolid(six.GetPtr(), 5));
    EXPECT_NEAR(orange.At(5), 100, 1e-9);

    // Two inks of one colour span no plane with paper and black.
    HLObjectPtr<HLSubstractiveInkTrafo> twins = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorOrange});
    separation.SetTrafo(twins.GetPtr());
    EXPECT_EQ(Raised([&] { separation.DoTrafo(CIELab(60, 40, 50)); }).GetCode(), SingularMatrixErr);
}

TEST(HLCIESeparation3, ExtraInksEaseInBelowHalfStrength)
{
    struct Case
    {
        double a, eased;
    };
    const double u = 2 * 0.16;
    for (const Case c : {Case{0, 0}, Case{0.1, 0}, Case{0.1572, 0}, Case{0.16, 0.5 * (2.4 * u * u - 1.2 * u * u * u - 0.2)},
                         Case{0.25, 0.125}, Case{0.5 - 1e-9, 0.5}, Case{0.5, 0.5}, Case{0.7, 0.7}, Case{1, 1}})
        EXPECT_NEAR(HLCIESeparation3::EaseExtraInk(c.a), c.eased, 1e-7) << c.a;
}

TEST(HLCIESeparationBase, CurvesFromTheLinearisationChart)
{
    struct Case
    {
        double gamma;
        bool linear;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        HLObjectPtr<CIELinearModel> model(new CIELinearModel(c.gamma), true);
        HLCIESeparationBase separation;
        separation.SetTrafo(model.GetPtr());
        separation.Linearize(model.GetPtr(), kDeltaE76);
        EXPECT_EQ(model->matrixColumns_, 105);
        const HLColorLinearization& curves = separation.GetLinearization();
        ASSERT_EQ(curves.GetChannelCount(), 4);
        double deviation = 0;
        for (int32_t ch = 0; ch < 4; ++ch)
            for (double x = 0; x <= 1; x += 0.05)
                deviation = std::max(deviation, std::fabs(curves.GetCurve(ch).Evaluate(x) - x));
        // Even ΔE76 ramps keep the curves within 0.02 of the identity; squared amounts do not.
        if (c.linear)
            EXPECT_LT(deviation, 0.02);
        else
            EXPECT_GT(deviation, 0.1);
        separation.Linearize(nullptr, 0);
        EXPECT_EQ(separation.GetLinearization().GetCurve(0).Evaluate(0.3), 0.3);
    }
}

TEST(HLCIESeparation, SeparatingManyInksMakesNoHeapRequest)
{
    HLObjectPtr<HLSubstractiveInkTrafo> six = CIESixInks();
    HLCIESeparation2 second;
    HLCIESeparation3 third;
    second.SetTrafo(six.GetPtr());
    third.SetTrafo(six.GetPtr());
    const HLVector colors[] = {CIELab(50, 0, 0), CIELab(65, 50, 70), CIELab(30, -20, -30), CIELab(90, 5, 60)};
    HLVector out;
    double sum = 0;
    second.DoTrafo(colors[0]);
    third.DoTrafo(colors[0]);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t round = 0; round < 10; ++round)
        for (const HLVector& lab : colors) {
            out = second.DoTrafo(lab);
            sum += out.Sum();
            out = third.DoTrafo(lab);
            sum += out.Sum();
        }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(sum, 0);
}
