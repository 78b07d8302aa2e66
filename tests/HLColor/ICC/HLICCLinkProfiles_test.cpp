#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLGridPointLinearization.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLMath/HLMathTools.h"
#include "HLTestSupport.h"

namespace {

HLICCLutTag* LinkProfilesTable(const HLICCProfile& profile)
{
    HLICCTag* tag = profile.FindTag(HLICCSig("A2B0"), true);
    return tag ? static_cast<HLICCLutTag*>(tag->DynamicCast("HLICCLutTag")) : nullptr;
}

// Per-channel CMYK curves: gamma 1.6 on every ink.
HLObjectPtr<HLColorLinearization> LinkProfilesCurves()
{
    HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(HLColorTypes::kCMYK), true);
    curves->SetGamma(1.6);
    return curves;
}

// Every CMYK combination of the five ink values.
HLMatrix LinkProfilesChart(const double (&steps)[5])
{
    HLMatrix chart(4, 5 * 5 * 5 * 5, HLColorTypes::kCMYK);
    for (int32_t i = 0; i < chart.GetWidth(); ++i) {
        HLVector x = GridIndexToVector(i, 4, 5);
        for (int32_t c = 0; c < 4; ++c)
            chart.GetRef(c, i) = steps[static_cast<int32_t>(std::lround(x.At(c) * 4))];
    }
    return chart;
}

// The profile through LittleCMS (as a single-profile transform) against the engine transform at
// the nodes of a g-point grid of the source type.
void LinkProfilesCompare(HLICCProfile& profile, HLTrafo& engine, int32_t flags, int32_t g, double tolerance)
{
    HLLcmsProfile lcms(HLWriteProfileBytes(profile, flags));
    ASSERT_TRUE(lcms);
    // An abstract profile stands between the identity profiles of its two spaces.
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const bool abstract = profile.GetDeviceClass() == HLICCSig("abst");
    const HLColorType src = profile.GetColorSpace();
    const HLColorType dst = profile.GetPCS();
    const bool xyzIn = src == HLColorTypes::kXYZ;
    const bool labOut = dst == HLColorTypes::kLab;
    const cmsUInt32Number inFormat = xyzIn ? TYPE_XYZ_DBL : TYPE_CMYK_DBL;
    const cmsUInt32Number outFormat = labOut ? TYPE_Lab_DBL : TYPE_CMYK_DBL;
    cmsHPROFILE chain[3] = {xyz, lcms.Get(), lab};
    cmsHTRANSFORM t = abstract ? cmsCreateMultiprofileTransform(chain, 3, inFormat, outFormat, INTENT_PERCEPTUAL,
                                                                cmsFLAGS_NOOPTIMIZE)
                               : cmsCreateTransform(lcms.Get(), inFormat, nullptr, outFormat, INTENT_PERCEPTUAL,
                                                    cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(xyz);
    cmsCloseProfile(lab);
    ASSERT_NE(t, nullptr);
    const int32_t channels = HLColorTypeChannels(src);
    int32_t nodes = 1;
    for (int32_t i = 0; i < channels; ++i)
        nodes *= g;
    double worst = 0;
    for (int32_t node = 0; node < nodes; node += 3) {
        HLVector x = GridIndexToVector(node, channels, g);
        // XYZ from 20 to 100: beyond, Lab leaves what the table encodes, and below, the steep
        // cube root near black is not what a 17-point grid interpolates to 0.05.
        if (xyzIn)
            for (int32_t i = 0; i < channels; ++i)
                x[i] = 0.1 + 0.4 * x.At(i);
        HLVector in = HLNormToColor(x, src);
        double lcmsIn[4] = {0, 0, 0, 0};
        for (int32_t i = 0; i < channels; ++i)
            lcmsIn[i] = xyzIn ? in.At(i) / 100 : in.At(i);
        double out[4] = {0, 0, 0, 0};
        cmsDoTransform(t, lcmsIn, out, 1);
        HLVector want = engine.DoTrafo(in);
        // Near the ends of the a*/b* encoding the table's nodes are clipped.
        if (labOut && (std::fabs(want.At(1)) > 100 || std::fabs(want.At(2)) > 100))
            continue;
        for (int32_t i = 0; i < want.GetDim(); ++i)
            worst = std::max(worst, std::fabs(out[i] - want.At(i)));
    }
    EXPECT_LT(worst, tolerance) << flags;
    cmsDeleteTransform(t);
}

}  // namespace

TEST(HLICCProfileAuto, LinkFromTrafoChoosesTheClassAndKeepsTheSequenceTag)
{
    for (int32_t flags : {kHLICCWriteVersion2, kHLICCWriteVersion4}) {
        HLObjectPtr<HLICCProfileAuto> abst(new HLICCProfileAuto(), true);
        HLDefaultColorTrafo xyzToLab(HLColorTypes::kXYZ, HLColorTypes::kLab);
        abst->SetLinkFromTrafo(&xyzToLab, 17, 256, 256, nullptr);
        EXPECT_EQ(abst->GetDeviceClass(), HLICCSig("abst"));
        EXPECT_EQ(abst->GetColorSpace(), HLColorTypes::kXYZ);
        EXPECT_EQ(abst->GetPCS(), HLColorTypes::kLab);
        EXPECT_EQ(abst->FindTag(HLICCSig("pseq"), false), nullptr);
        ASSERT_NE(LinkProfilesTable(*abst), nullptr);
        EXPECT_EQ(LinkProfilesTable(*abst)->GetGridPoints(), 17);
        HLLcmsProfile lcms(HLWriteProfileBytes(*abst, flags));
        ASSERT_TRUE(lcms);
        EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigAbstractClass);
        // Off the nodes of a 17-point grid in gamma-encoded XYZ both readers interpolate the
        // steep a*/b* of saturated colours in their own way.
        HLObjectPtr<HLTrafo> read(abst->CreateLutTrafo(HLICCSig("A2B0")), true);
        LinkProfilesCompare(*abst, *read, flags, 5, 2);
        LinkProfilesCompare(*abst, xyzToLab, flags, 5, 2);
    }

    HLObjectPtr<HLICCProfileAuto> link(new HLICCProfileAuto(), true);
    HLObjectPtr<HLColorLinearization> curves = LinkProfilesCurves();
    link->SetLinkFromTrafo(curves.Get(), 0, 256, 256, nullptr);
    EXPECT_EQ(link->GetDeviceClass(), HLICCSig("link"));
    HLICCTag* pseq = link->FindTag(HLICCSig("pseq"), false);
    ASSERT_NE(pseq, nullptr);
    uint32_t length = 0;
    const uint8_t* data = pseq->GetData(&length, kHLICCFileOrder);
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(data[0] | data[1] | data[2] | data[3], 0);
    link->SetLinkFromTrafo(curves.Get(), 0, 256, 256, nullptr);
    EXPECT_EQ(link->FindTag(HLICCSig("pseq"), false), pseq);
    for (int32_t flags : {kHLICCWriteVersion2, kHLICCWriteVersion4}) {
        HLLcmsProfile lcms(HLWriteProfileBytes(*link, flags));
        ASSERT_TRUE(lcms);
        EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
        LinkProfilesCompare(*link, *curves, flags, 5, 0.01);
    }
}

TEST(HLICCProfileAuto, PerChannelTransformGoesIntoTheOutputCurvesOfAMinimalGrid)
{
    HLObjectPtr<HLICCProfileAuto> link(new HLICCProfileAuto(), true);
    HLObjectPtr<HLColorLinearization> curves = LinkProfilesCurves();
    link->SetLinkFromTrafos(nullptr, nullptr, curves.Get(), 0, 256, 256, nullptr);
    HLICCLutTag* table = LinkProfilesTable(*link);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetGridPoints(), 2);
    EXPECT_EQ(table->GetOutputEntries(), 256);
    EXPECT_EQ(link->GetDeviceClass(), HLICCSig("link"));
    LinkProfilesCompare(*link, *curves, kHLICCWriteVersion2, 9, 0.01);
    EXPECT_EQ(Raised([&] { link->SetLinkFromTrafos(nullptr, nullptr, nullptr, 0, 256, 256, nullptr); }).GetCode(),
              ArgErr);
}

TEST(HLICCProfileLink, SequenceIdentifiersOnlyForWhatIsGiven)
{
    HLObjectPtr<HLICCProfileLink> link(new HLICCProfileLink(), true);
    EXPECT_EQ(link->GetDeviceClass(), HLICCSig("link"));
    link->AddSequenceIdentifiers(nullptr, nullptr, nullptr);
    link->AddSequenceIdentifiersFromPaths("/tmp/a/", "/tmp/b/", "/tmp/c/");
    EXPECT_EQ(link->FindTag(HLICCSig("psid"), false), nullptr);
    HLObjectPtr<HLICCProfile> source(new HLICCProfile(), true);
    source->SetDescription("Source profile");
    link->AddSequenceIdentifiers(nullptr, source.Get(), nullptr);
    auto* psid = static_cast<HLICCSequenceIdentifierTag*>(link->FindTag(HLICCSig("psid"), false));
    ASSERT_NE(psid, nullptr);
    HLLcmsProfile lcms(HLWriteProfileBytes(*link, kHLICCWriteVersion4));
    ASSERT_TRUE(lcms);
    const cmsSEQ* seq = static_cast<const cmsSEQ*>(cmsReadTag(lcms.Get(), cmsSigProfileSequenceIdTag));
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->n, 1u);

    link->AddSequenceIdentifiersFromPaths("/tmp/x/Printer.icc", "", "/tmp/y/Display.icc");
    HLLcmsProfile paths(HLWriteProfileBytes(*link, kHLICCWriteVersion4));
    seq = static_cast<const cmsSEQ*>(cmsReadTag(paths.Get(), cmsSigProfileSequenceIdTag));
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->n, 2u);
    char text[64] = "";
    cmsMLUgetASCII(seq->seq[1].Description, cmsNoLanguage, cmsNoCountry, text, sizeof text);
    EXPECT_STREQ(text, "Display.icc");
    link->AddSequenceDescription();
    EXPECT_NE(link->FindTag(HLICCSig("pseq"), false), nullptr);
}

TEST(HLICCProfileLink, TrafoTablesAndTheLinearisedForm)
{
    HLObjectPtr<HLColorLinearization> curves = LinkProfilesCurves();
    HLObjectPtr<HLICCProfileLink> plain(new HLICCProfileLink(), true);
    plain->SetA2B0FromTrafo(curves.Get(), 256, 256, 17, nullptr);
    ASSERT_NE(LinkProfilesTable(*plain), nullptr);
    EXPECT_EQ(LinkProfilesTable(*plain)->GetGridPoints(), 17);
    EXPECT_EQ(plain->GetColorSpace(), HLColorTypes::kCMYK);
    LinkProfilesCompare(*plain, *curves, kHLICCWriteVersion2, 17, 0.01);

    // Linearised: the grid works in the device's own response coordinates and the table still
    // reproduces the transform.
    HLObjectPtr<HLICCProfileLink> linear(new HLICCProfileLink(), true);
    linear->SetA2B0FromTrafoLinearized(curves.Get(), 256, 256, 9, true, nullptr);
    EXPECT_EQ(LinkProfilesTable(*linear)->GetGridPoints(), 9);
    LinkProfilesCompare(*linear, *curves, kHLICCWriteVersion4, 9, 2);
    EXPECT_NE(HLTagFileBlock(*LinkProfilesTable(*linear)), HLTagFileBlock(*LinkProfilesTable(*plain)));

    // An XYZ source is not linearised: the flag changes nothing.
    HLDefaultColorTrafo xyzToLab(HLColorTypes::kXYZ, HLColorTypes::kLab);
    HLObjectPtr<HLICCProfileLink> with(new HLICCProfileLink(), true);
    HLObjectPtr<HLICCProfileLink> without(new HLICCProfileLink(), true);
    with->SetA2B0FromTrafoLinearized(&xyzToLab, 256, 256, 9, true, nullptr);
    without->SetA2B0FromTrafoLinearized(&xyzToLab, 256, 256, 9, false, nullptr);
    EXPECT_EQ(HLTagFileBlock(*LinkProfilesTable(*with)), HLTagFileBlock(*LinkProfilesTable(*without)));
    EXPECT_EQ(with->GetDeviceClass(), HLICCSig("link"));
    EXPECT_EQ(with->FindTag(HLICCSig("pseq"), false), nullptr);
}

TEST(HLICCProfileLink, MeasurementsTakeTheCurvesOnlyPathExactlyWhenCurvesReproduceThem)
{
    // A CMYK chart measured as CMYK through per-channel curves, and the same with a cross-channel
    // term of 0.4 and 0.6 ink units (on 0..100) added to cyan.
    HLMatrix device(4, 0, HLColorTypes::kCMYK);
    const HLMatrix chart = LinkProfilesChart({0, 25, 50, 75, 100});
    HLObjectPtr<HLColorLinearization> curves = LinkProfilesCurves();
    const HLMatrix measured = curves->DoTrafoMatrix(chart, nullptr);
    for (double cross : {0.4, 0.6}) {
        HLMatrix disturbed = measured;
        for (int32_t i = 0; i < chart.GetWidth(); ++i)
            disturbed.GetRef(0, i) += cross * chart.Get(1, i) * chart.Get(2, i) / 10000;
        HLObjectPtr<HLICCProfileLink> link(new HLICCProfileLink(), true);
        link->SetA2B0FromMeasurements(chart, disturbed, nullptr, 256, 256, 9, true, nullptr);
        HLICCLutTag* table = LinkProfilesTable(*link);
        ASSERT_NE(table, nullptr);
        // The curves-only table holds the identity grid.
        bool identityGrid = true;
        for (int32_t i = 0; i < 9 * 9 * 9 * 9; i += 97) {
            HLVector node;
            table->GetGridNode(node, i);
            HLVector x = GridIndexToVector(i, 4, 9);
            for (int32_t c = 0; c < 4; ++c)
                identityGrid = identityGrid && std::fabs(node.At(c) - x.At(c)) < 1e-4;
        }
        EXPECT_EQ(identityGrid, cross < 0.5) << cross;
        HLLcmsProfile lcms(HLWriteProfileBytes(*link, kHLICCWriteVersion2));
        EXPECT_TRUE(lcms);
    }
}

TEST(HLICCProfileLink, MeasuredTablesPutTheirGridNodesWhereTheDeviceSamplesLie)
{
    // CMYK patches at 0, 20, 40, 80 and 100 % per ink, measured as Lab: the histogram places grid
    // nodes at those values. The input tables must take each such value to its node's grid
    // coordinate, and that node must hold the colour measured there; with the curves placed the
    // other way round the nodes would lie where no patch is.
    const HLMatrix chart = LinkProfilesChart({0, 20, 40, 80, 100});
    HLMatrix measured(3, chart.GetWidth(), HLColorTypes::kLab);
    for (int32_t i = 0; i < chart.GetWidth(); ++i) {
        HLVector cmyk(4, HLColorTypes::kCMYK);
        for (int32_t c = 0; c < 4; ++c)
            cmyk[c] = chart.Get(c, i);
        const HLVector lab = HLColorConvert(HLColorTypes::kLab, cmyk);
        for (int32_t r = 0; r < 3; ++r)
            measured.GetRef(r, i) = lab.At(r);
    }
    const int32_t n = 9;
    HLLinearizeGridPoints positions;
    positions.SetFromHistogram(n, chart, 1);
    const HLVector& p = positions.GetPositions(0);
    ASSERT_EQ(p.GetDim(), n);

    HLObjectPtr<HLICCProfileLink> link(new HLICCProfileLink(), true);
    link->SetA2B0FromMeasurements(chart, measured, nullptr, 256, 256, n, false, nullptr);
    HLICCLutTag* table = LinkProfilesTable(*link);
    ASSERT_NE(table, nullptr);
    int32_t checked = 0;
    for (double value : {20.0, 40.0, 80.0}) {
        // The patch value's bin is the node position (bin / 255).
        const int32_t bin = static_cast<int32_t>(value / 100 * 256);
        int32_t k = -1;
        for (int32_t i = 0; i < n; ++i)
            if (std::fabs(p.At(i) - bin / 255.0) < 1e-12)
                k = i;
        ASSERT_GE(k, 0) << value;
        HLVector entry;
        table->GetInputEntry(entry, bin, HLColorTypes::kCMYK, HLColorTypes::kLab);
        EXPECT_NEAR(entry.At(0), static_cast<double>(k) / (n - 1), 1.0 / 65535 + 1e-9) << value;
        // Node (k, 0, 0, 0): cyan at the node's position; the patch of that cyan is its neighbour
        // within a bin.
        HLVector node;
        table->GetGridNode(node, k * n * n * n);
        const HLVector lab = HLColorConvert(HLColorTypes::kLab, HLVector(4, HLColorTypes::kCMYK, value, 0, 0, 0));
        EXPECT_NEAR(node.At(0) * 100, lab.At(0), 1.0) << value;
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

namespace {

// The worst difference over the samples between the measured CMYK and what LittleCMS makes of
// the device CMYK through the link profile's table.
double LinkProfilesWorstSample(HLICCProfile& profile, const HLMatrix& device, const HLMatrix& measured)
{
    HLLcmsProfile lcms(HLWriteProfileBytes(profile, kHLICCWriteVersion2));
    if (!lcms)
        return HUGE_VAL;
    cmsHTRANSFORM t =
        cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    if (!t)
        return HUGE_VAL;
    double worst = 0;
    for (int32_t i = 0; i < device.GetWidth(); ++i) {
        double in[4], out[4];
        for (int32_t c = 0; c < 4; ++c)
            in[c] = device.Get(c, i);
        cmsDoTransform(t, in, out, 1);
        for (int32_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::fabs(out[c] - measured.Get(c, i)));
    }
    cmsDeleteTransform(t);
    return worst;
}

}  // namespace

TEST(HLICCProfileLink, SameTypeMeasurementsWithCrossTermsAreMetByTheLinearisedTable)
{
    // Per-channel curves of gamma 1.6 and cross-channel terms of up to 5 ink units, well beyond
    // what curves alone reproduce: the table with linearisation curves must meet every measured
    // sample, through LittleCMS, at least as well as the one without. With 9 grid points every
    // patch value is a node; with 4 the grid interpolates between them.
    const HLMatrix chart = LinkProfilesChart({0, 25, 50, 75, 100});
    HLObjectPtr<HLColorLinearization> curves = LinkProfilesCurves();
    HLMatrix measured = curves->DoTrafoMatrix(chart, nullptr);
    for (int32_t i = 0; i < chart.GetWidth(); ++i) {
        measured.GetRef(0, i) = 0.95 * measured.Get(0, i) + 5 * chart.Get(1, i) * chart.Get(2, i) / 10000;
        measured.GetRef(1, i) = 0.97 * measured.Get(1, i) + 3 * chart.Get(0, i) * chart.Get(3, i) / 10000;
    }
    for (const int32_t g : {9, 4}) {
        HLObjectPtr<HLICCProfileLink> linearised(new HLICCProfileLink(), true);
        HLObjectPtr<HLICCProfileLink> plain(new HLICCProfileLink(), true);
        linearised->SetA2B0FromMeasurements(chart, measured, nullptr, 256, 256, g, true, nullptr);
        plain->SetA2B0FromMeasurements(chart, measured, nullptr, 256, 256, g, false, nullptr);
        const double worstLinearised = LinkProfilesWorstSample(*linearised, chart, measured);
        const double worstPlain = LinkProfilesWorstSample(*plain, chart, measured);
        EXPECT_LT(worstLinearised, 1.0) << g;
        EXPECT_LE(worstLinearised, worstPlain) << g;
    }
}
