#include "HLColor/Separation/HLDeviceLinkTrafo.h"

#include <gtest/gtest.h>

#include <string>

#include "HLTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLTrafoList.h"

using namespace HLColorTypes;

namespace {

constexpr const char* kLinkSource = "DeviceLinkTrafo";

// Adds 1 to every channel and counts its calls: a stand-in chain and merge link that shows which
// of the two a colour went through.
class LinkOffsetTrafo : public HLTrafo
{
public:
    LinkOffsetTrafo(HLColorType type, int32_t dim, double offset) : type_(type), dim_(dim), offset_(offset) {}
    int32_t GetSrcDim() const override { return dim_; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override { return type_; }
    HLColorType GetDstType(HLColorType) const override { return kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        HLVector out(4, kCMYK);
        for (int32_t i = 0; i < 4; ++i)
            out[i] = (i < in.GetDim() ? in.At(i) : 0) + offset_;
        return out;
    }
    int32_t calls = 0;

private:
    HLColorType type_;
    int32_t dim_;
    double offset_;
};

// A link whose build sets a given chain (or none), as the build of the chain will.
class LinkWithChain : public HLDeviceLinkTrafo
{
public:
    explicit LinkWithChain(HLTrafo* trafo) : trafo_(trafo) {}
    void Build(HLProgress*) override
    {
        ++builds;
        if (trafo_.IsValid())
            SetChain(new HLTrafoList(trafo_.GetPtr()), true);
    }
    int32_t builds = 0;

private:
    HLObjectPtr<HLTrafo> trafo_;
};

HLVector LinkSevenInks(double c5, double c6, double c7)
{
    const double v[] = {10, 20, 30, 40, c5, c6, c7};
    return HLVector(7, HLColorTypeForInks(7), v);
}

}  // namespace

TEST(HLDeviceLinkTrafo, ConstructedSettings)
{
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    EXPECT_EQ(link->GetMethod(), HLDeviceLinkMethod::kICCTrafo);
    EXPECT_EQ(link->GetChain(), nullptr);
    EXPECT_DOUBLE_EQ(link->GetChromaFactor(), 1.0);
    EXPECT_DOUBLE_EQ(link->GetTotalInk(), 400);
    EXPECT_DOUBLE_EQ(link->GetBypassBlack(), 100);
    EXPECT_EQ(link->GetOOGMethod(), 21);
    EXPECT_DOUBLE_EQ(link->GetErrorLimit(), -1);
    EXPECT_EQ(link->GetQuality(), 1);
    auto* gcr = dynamic_cast<HLGCRSeparation*>(link->GetSeparation());
    ASSERT_NE(gcr, nullptr);
    EXPECT_EQ(gcr->GetExponent(), 2);
    EXPECT_EQ(gcr->GetBlackStart(), 0);
    EXPECT_EQ(gcr->GetBlackWidth(), 100);
    EXPECT_STREQ(HLDeviceLinkMethod::Name(18), "KeepSeparation+Shadows");
    EXPECT_STREQ(HLDeviceLinkMethod::Name(0), "ICCTrafo");
    EXPECT_EQ(HLDeviceLinkMethod::Name(19), nullptr);
    EXPECT_EQ(link->SetMethod(17), 17);
}

TEST(HLDeviceLinkTrafo, RenderingKeepsTheLargerShareFirst)
{
    struct Case {
        HLRenderingIntent i1, i2;
        double factor;
        HLRenderingIntent e1, e2;
        double eFactor;
    };
    const Case cases[] = {
        {14, 15, 0.7, 15, 14, 0.3}, {14, 15, 0.5, 14, 15, 0.5}, {0, 15, 0.7, 15, 15, 0},
        {14, 14, 0.3, 14, 14, 0},   {14, 15, 1.0, 15, 15, 0},   {14, 15, 0.0, 14, 14, 0},
        {0, 15, 0.3, 0, 0, 0},      {14, 15, 0.2, 14, 15, 0.2},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
        link->SetRendering(c.i1, c.i2, c.factor);
        EXPECT_EQ(link->GetIntent1(), c.e1) << c.i1 << " " << c.i2 << " " << c.factor;
        EXPECT_EQ(link->GetIntent2(), c.e2) << c.i1 << " " << c.i2 << " " << c.factor;
        EXPECT_NEAR(link->GetMixFactor(), c.eFactor, 1e-12) << c.i1 << " " << c.i2 << " " << c.factor;
    }
}

TEST(HLDeviceLinkTrafo, SettersStoreTheirValues)
{
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    link->SetOOGMethod(0, 2.5);
    EXPECT_EQ(link->GetOOGMethod(), 21);
    EXPECT_DOUBLE_EQ(link->GetErrorLimit(), 2.5);
    link->SetOOGMethod(-4, 1);
    EXPECT_EQ(link->GetOOGMethod(), 21);
    link->SetOOGMethod(2, -1);
    EXPECT_EQ(link->GetOOGMethod(), 2);
    link->SetInkControl(0.1, 0.2, 0.3);
    EXPECT_EQ(link->GetReplaceCMY(), 0.1);
    EXPECT_EQ(link->GetAddBlack(), 0.2);
    EXPECT_EQ(link->GetAddCMY(), 0.3);
    link->SetExceptions(1, 2, 0.01, -1, "GridSize 17\n");
    EXPECT_EQ(link->GetExceptionFlags(), 1);
    EXPECT_EQ(link->GetOptimisationFlags(), 2);
    EXPECT_EQ(link->GetBypassBlack(), -1);
    EXPECT_EQ(link->GetExceptionList(), HLString("GridSize 17\n"));
    link->SetQuality(3, 2);
    EXPECT_EQ(link->GetQuality(), 3);
    EXPECT_EQ(link->GetPreferBlackMode(), 2);
    link->SetInkRange(0.2, 1);
    EXPECT_EQ(link->GetInkRange(), 0.2);
    EXPECT_EQ(link->GetInkRangeClipping(), 1);

    // operator= copies settings and shares the held transforms.
    HLObjectPtr<HLTrafo> model(new HLDefaultColorTrafo(kCMYK, kLab), true);
    link->SetSrcTrafo(model.Get(), false);
    link->SetName("copied");
    HLObjectPtr<HLDeviceLinkTrafo> copy(new HLDeviceLinkTrafo(), true);
    *copy = *link;
    EXPECT_EQ(copy->GetSrcTrafo(), model.Get());
    EXPECT_EQ(copy->GetSeparation(), link->GetSeparation());
    EXPECT_EQ(copy->GetQuality(), 3);
    EXPECT_EQ(copy->GetExceptionList(), HLString("GridSize 17\n"));
    EXPECT_EQ(copy->GetName(), HLString("copied"));
    EXPECT_EQ(model->GetRefCount(), 3);
}

TEST(HLDeviceLinkTrafo, DestinationInkLimits)
{
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    link->SetDstInkLimits(HLVector(3, kRGB, 0, 0, 0), 0, 1);
    EXPECT_DOUBLE_EQ(link->GetTotalInk(), 300);
    link->SetDstInkLimits(HLVector(3, kRGB, 51, 51, 51), 250, 1);
    EXPECT_DOUBLE_EQ(link->GetTotalInk(), 250);
    link->SetDstInkLimits(HLVector(3, kRGB, 51, 51, 51), 200, 1);
    EXPECT_DOUBLE_EQ(link->GetTotalInk(), 300 - 153.0 / 255 * 100);
    link->SetDstInkLimits(HLVector(4, kCMYK, 100, 100, 100, 100), 0, 1);
    EXPECT_DOUBLE_EQ(link->GetTotalInk(), 400);
    link->SetDstInkLimits(HLVector(4, kCMYK, 90, 80, 70, 95), 320, 1);
    EXPECT_DOUBLE_EQ(link->GetTotalInk(), 320);
    EXPECT_EQ(link->GetDstInkLimits().At(3), 95);
}

TEST(HLDeviceLinkTrafo, ProfileSetters)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    link->SetRendering(HLRenderingIntents::kRelativeColorimetric, 0, 0);
    link->SetDstProfile(printer.Get(), nullptr, false);
    ASSERT_NE(link->GetDstTrafo(), nullptr);
    ASSERT_NE(link->GetDstInverseTrafo(), nullptr);
    double total = 400;
    const HLVector black = printer->GetDeviceBlack(HLRenderingIntents::kPerceptual, &total);
    ASSERT_EQ(link->GetDstInkLimits().GetDim(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(link->GetDstInkLimits().At(i), black.At(i));
    EXPECT_DOUBLE_EQ(link->GetTotalInk(), total);
    // The destination's model reproduces the profile's colorimetric table.
    HLObjectPtr<HLTrafo> own(printer->CreateDeviceToPCSTrafo(1, -3, nullptr), true);
    const HLVector probe(4, kCMYK, 20, 40, 60, 10);
    EXPECT_LT(HLColorConvert(kLab, link->GetDstTrafo()->DoTrafo(probe)).Distance(HLColorConvert(kLab, own->DoTrafo(probe))),
              1e-9);

    // Without a profile the transform is taken and the inverse dropped.
    HLObjectPtr<HLTrafo> model(new HLDefaultColorTrafo(kCMYK, kLab), true);
    link->SetDstProfile(nullptr, model.Get(), false);
    EXPECT_EQ(link->GetDstTrafo(), model.Get());
    EXPECT_EQ(link->GetDstInverseTrafo(), nullptr);

    // The source black point only for the black-compensation intents with method 0.
    for (int32_t method : {0, 1}) {
        HLObjectPtr<HLDeviceLinkTrafo> source(new HLDeviceLinkTrafo(), true);
        source->SetMethod(method);
        source->SetRendering(HLRenderingIntents::kBlackCompensationPerceptual,
                             HLRenderingIntents::kBlackCompensationPerceptual, 0);
        source->SetSrcProfile(printer.Get(), nullptr, false);
        ASSERT_NE(source->GetSrcTrafo(), nullptr);
        EXPECT_EQ(source->GetSrcBlackPoint().GetDim(), method == 0 ? 3 : 0) << method;
        EXPECT_EQ(source->GetSrcInkMaximum().GetDim(), 4);
    }
}

TEST(HLDeviceLinkTrafo, AbstractProfileMustBeCIEOnBothSides)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    HLObjectPtr<HLTrafo> abstract(new HLDefaultColorTrafo(kLab, kLab), true);
    link->SetAbstProfile(nullptr, abstract.Get(), false);
    ExpectError([&] { link->SetAbstProfile(printer.Get(), nullptr, false); }, ArgErr, 1336, kLinkSource);
    EXPECT_EQ(link->GetAbstractTrafo(), abstract.Get());

    HLObjectPtr<HLICCProfile> odd(new HLICCProfile(), true);
    odd->GetHeader()->deviceClass = HLICCSig("abst");
    odd->GetHeader()->colorSpace = kLab;
    odd->GetHeader()->pcs = kCMYK;
    ExpectError([&] { link->SetAbstProfile(odd.Get(), nullptr, false); }, ArgErr, 1338, kLinkSource);
    EXPECT_EQ(link->GetAbstractTrafo(), abstract.Get());

    // A Lab-to-Lab abstract profile gives its table; here the identity.
    HLObjectPtr<HLICCProfile> lab(new HLICCProfile(), true);
    lab->GetHeader()->deviceClass = HLICCSig("abst");
    lab->GetHeader()->colorSpace = kLab;
    lab->GetHeader()->pcs = kLab;
    HLObjectPtr<HLTrafoList> identity(new HLTrafoList(), true);
    identity->Append(new HLDefaultColorTrafo(kLab, kLab), true);
    HLFixtureAddTable(*lab, HLICCSig("A2B0"), 3, 3, 9, kLab, kLab, identity.Get());
    link->SetAbstProfile(lab.Get(), nullptr, false);
    ASSERT_NE(link->GetAbstractTrafo(), nullptr);
    EXPECT_NE(link->GetAbstractTrafo(), abstract.Get());
    const HLVector colour(3, kLab, 60, 20, -30);
    EXPECT_LT(HLColorConvert(kLab, link->GetAbstractTrafo()->DoTrafo(colour)).Distance(colour), 0.5);
    link->SetAbstProfile(nullptr, nullptr, false);
    EXPECT_EQ(link->GetAbstractTrafo(), nullptr);

    // The merge link is the profile's device-to-PCS transform.
    link->SetMergeProfile(printer.Get());
    EXPECT_NE(link->GetMergeTrafo(), nullptr);
    link->SetMergeProfile(nullptr);
    EXPECT_EQ(link->GetMergeTrafo(), nullptr);
}

TEST(HLDeviceLinkTrafo, MergeLinkServesColoursWithoutTheExtraInks)
{
    HLObjectPtr<LinkOffsetTrafo> chain(new LinkOffsetTrafo(HLColorTypeForInks(7), 7, 1), true);
    HLObjectPtr<LinkOffsetTrafo> merge(new LinkOffsetTrafo(kCMYK, 4, 2), true);
    HLObjectPtr<LinkWithChain> link(new LinkWithChain(chain.Get()), true);
    link->SetMergeTrafo(merge.Get(), false);

    struct Case {
        HLVector in;
        double offset;
    };
    const Case cases[] = {{LinkSevenInks(0, 0, 0), 2},
                          {LinkSevenInks(0.1, 0.05, 0.1), 2},
                          {LinkSevenInks(0, 0.2, 0), 1},
                          {LinkSevenInks(0, 0, 50), 1}};
    for (const Case& c : cases) {
        const HLVector out = link->DoTrafo(c.in);
        ASSERT_EQ(out.GetDim(), 4);
        EXPECT_DOUBLE_EQ(out.At(0), 10 + c.offset) << c.in.At(4) << " " << c.in.At(5) << " " << c.in.At(6);
        EXPECT_DOUBLE_EQ(out.At(3), 40 + c.offset);
    }
    EXPECT_EQ(link->builds, 1);
    EXPECT_EQ(merge->calls, 2);
    // A colour of fewer channels than the merge link takes stays with the chain.
    EXPECT_DOUBLE_EQ(link->DoTrafo(HLVector(3, kCMY, 10, 20, 30, 0)).At(0), 11);

    // The per-colour path makes no heap request.
    const HLVector in = LinkSevenInks(0, 0, 0);
    gAllocations = 0;
    gCountAllocations = true;
    double sum = 0;
    for (int32_t i = 0; i < 100; ++i)
        sum += link->DoTrafo(in).At(0);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_DOUBLE_EQ(sum, 1200);
}

TEST(HLDeviceLinkTrafo, ConvertingWithoutAChainFails)
{
    HLObjectPtr<LinkWithChain> link(new LinkWithChain(nullptr), true);
    ExpectError([&] { link->DoTrafo(HLVector(4, kCMYK, 10, 10, 10, 10)); }, PtrInvalid, 1190, kLinkSource);
    EXPECT_EQ(link->builds, 1);
    EXPECT_EQ(link->GetDstType(kLab), kLab);
}

TEST(HLDeviceLinkTrafo, SeparatedInkMaximum)
{
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    HLVector out(4, kCMYK, 1, 1, 1, 1);
    link->SeparatedInkMaximum(out, nullptr, out);
    EXPECT_EQ(out.GetDim(), 0);
    HLObjectPtr<HLTrafo> rgb(new HLDefaultColorTrafo(kRGB, kLab), true);
    link->SeparatedInkMaximum(out, rgb.Get(), HLVector(4, kCMYK, 90, 90, 90, 90));
    const HLVector black = HLBlackOfType(kRGB, 1);
    ASSERT_EQ(out.GetDim(), 3);
    EXPECT_EQ(out.At(0), black.At(0));
    // The same type passes; method 0 keeps it unrefined.
    HLObjectPtr<HLTrafo> cmyk(new HLDefaultColorTrafo(kCMYK, kLab), true);
    link->SeparatedInkMaximum(out, cmyk.Get(), HLVector(4, kCMYK, 90, 80, 70, 95));
    EXPECT_EQ(out.At(3), 95);
    EXPECT_EQ(out.At(1), 80);
}

TEST(HLNewDeviceLink, ChartAndProfileFilesMakeTheModels)
{
    HLScratchFolder scratch;
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    const std::string profilePath = scratch.Path("printer.icc");
    printer->WriteToFile(HLFileSpec(profilePath.c_str()), kHLICCWriteVersion2, true, true);
    const std::string chartPath = TestDataFolder() + "/sample_chart.txt";

    HLObjectPtr<HLDeviceLinkTrafo> link(
        HLNewDeviceLink(HLFileSpec(chartPath.c_str()), HLFileSpec(profilePath.c_str()), 1, 1), true);
    ASSERT_TRUE(link.IsValid());
    EXPECT_EQ(link->GetRefCount(), 1);
    EXPECT_EQ(link->GetMethod(), 1);
    EXPECT_EQ(link->GetIntent1(), 1);
    // The source model is made from the chart's measurements: its solid cyan gives the measured colour.
    ASSERT_NE(link->GetSrcTrafo(), nullptr);
    const HLVector cyan = HLColorConvert(kLab, link->GetSrcTrafo()->DoTrafo(HLVector(4, kCMYK, 100, 0, 0, 0)));
    EXPECT_LT(cyan.Distance(HLVector(3, kLab, 55, -37, -50)), 1.0);
    // The destination is the profile.
    ASSERT_NE(link->GetDstTrafo(), nullptr);
    ASSERT_NE(link->GetDstInverseTrafo(), nullptr);
    EXPECT_EQ(link->GetDstInkLimits().GetDim(), 4);

    // Unset specs clear the models.
    link->SetSrcFromFileSpec(HLFileSpec());
    link->SetDstFromFileSpec(HLFileSpec());
    EXPECT_EQ(link->GetSrcTrafo(), nullptr);
    EXPECT_EQ(link->GetDstTrafo(), nullptr);
    EXPECT_EQ(link->GetDstInverseTrafo(), nullptr);
}
