#include "HLColor/Separation/HLDeviceLinkBuild.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/HLMergeColorTrafo.h"
#include "HLColor/HLScaleChroma.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLCompressionTrafo.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLDeviceLinkAuxTrafos.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Separation/HLOOGMappingTrafo.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLColor/Separation/HLReferenceColorTrafos.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLTrafoList.h"

using namespace HLColorTypes;
namespace F = HLDeviceLinkFlags;

namespace {

// Every member of the chain, lists and reference setters opened, in order.
void Walk(HLTrafo* t, const std::function<void(HLTrafo*)>& visit)
{
    if (!t)
        return;
    visit(t);
    if (auto* list = dynamic_cast<HLTrafoList*>(t)) {
        for (int32_t i = 0; i < list->GetCount(); ++i)
            Walk(list->Get(i), visit);
    }
}

template <typename T>
int32_t CountOf(HLTrafo* chain)
{
    int32_t n = 0;
    Walk(chain, [&](HLTrafo* t) { n += dynamic_cast<T*>(t) != nullptr; });
    return n;
}

// The index among the chain's top-level members of the first member that is (or holds) a T.
template <typename T>
int32_t IndexOf(HLTrafoList* chain)
{
    for (int32_t i = 0; i < chain->GetCount(); ++i) {
        if (CountOf<T>(chain->Get(i)) > 0)
            return i;
    }
    return -1;
}

// The first colour exception of the chain that the test accepts; null when none does.
const HLColorException* ExceptionWith(HLTrafo* chain, const std::function<bool(const HLColorException*)>& test)
{
    const HLColorException* found = nullptr;
    Walk(chain, [&](HLTrafo* t) {
        auto* e = dynamic_cast<HLColorException*>(t);
        if (!found && e && test(e))
            found = e;
    });
    return found;
}

class DeviceLinkBuild : public ::testing::Test
{
protected:
    // A CMYK to CMYK link between two printer fixtures, nothing sampled unless the test says so.
    HLObjectPtr<HLDeviceLinkTrafo> MakeLink(int32_t method, HLRenderingIntent intent, int32_t quality = -1)
    {
        HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
        link->SetMethod(method);
        link->SetRendering(intent, intent, 0);
        link->SetSrcProfile(src_.Get(), nullptr, false);
        link->SetDstProfile(dst_.Get(), nullptr, false);
        link->SetQuality(quality, 0);
        link->SetExceptions(0, F::kNoLinearization, 0, 100, HLString());
        return link;
    }

    static void ExpectError(const std::function<void()>& call, int32_t code, int32_t line)
    {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const HLError& e) {
            EXPECT_EQ(e.GetCode(), code);
            EXPECT_EQ(e.GetLine(), line);
        }
    }

    // A device list as the build makes it: device values typed, then the profile's model.
    static HLObjectPtr<HLTrafo> DeviceList(HLICCProfile* profile, HLColorType type)
    {
        HLObjectPtr<HLTrafo> model(profile->CreateDeviceToPCSTrafo(0, -3, nullptr), true);
        HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
        list->Append(new HLDefaultColorTrafo(type, type), true);
        list->Append(model.Get(), false);
        return HLObjectPtr<HLTrafo>(list.Get());
    }

    HLObjectPtr<HLICCProfile> src_ = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfile> dst_ = HLMakePrinterFixture();
};

}  // namespace

TEST_F(DeviceLinkBuild, FailuresKeepTheEarlierChain)
{
    HLObjectPtr<HLDeviceLinkTrafo> empty(new HLDeviceLinkTrafo(), true);
    ExpectError([&] { empty->Build(nullptr); }, ArgErr, 1706);
    empty->SetSrcProfile(src_.Get(), nullptr, false);
    ExpectError([&] { empty->Build(nullptr); }, UnexpectedErr, 1717);
    HLObjectPtr<HLTrafo> model(src_->CreateDeviceToPCSTrafo(0, -3, nullptr), true);
    ExpectError([&] { empty->CalcLinearizations(nullptr, model.Get()); }, ArgErr, 1516);

    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 0);
    link->Build(nullptr);
    HLTrafoList* before = link->GetChain();
    ASSERT_NE(before, nullptr);
    link->SetMethod(HLDeviceLinkMethod::kCount);
    ExpectError([&] { link->Build(nullptr); }, UndefProc, 2046);
    EXPECT_EQ(link->GetChain(), before);

    // Destination as a transform only: method 5 has no PCS-to-device transform to steer, method 0
    // none to use.
    HLObjectPtr<HLTrafo> typed(new HLDefaultColorTrafo(kCMYK, kLab), true);
    link->SetDstProfile(nullptr, typed.Get(), false);
    link->SetMethod(HLDeviceLinkMethod::kOptimizeICCTrafo);
    ExpectError([&] { link->Build(nullptr); }, UnexpectedErr, 1911);
    link->SetMethod(HLDeviceLinkMethod::kICCTrafo);
    ExpectError([&] { link->Build(nullptr); }, UnexpectedErr, 2169);
    EXPECT_EQ(link->GetChain(), before);
}

TEST_F(DeviceLinkBuild, GamutMappingShapeByIntent)
{
    struct Case {
        HLRenderingIntent intent1, intent2;
        double mix, chroma;
        int32_t compressions, merges, oog, scalers;
    };
    const Case cases[] = {
        {1, 1, 0, 1.0, 0, 0, 0, 0},
        {3, 3, 0, 1.2, 0, 0, 0, 1},
        {14, 14, 0, 1.0, 1, 0, 1, 0},
        // The two compressions of a mixed rendering sit inside the merge.
        {14, 15, 0.3, 1.0, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent1);
        HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kICCTrafo, 0);
        link->SetRendering(c.intent1, c.intent2, c.mix);
        link->SetChromaFactor(c.chroma);
        link->Build(nullptr);
        HLTrafoList* chain = link->GetChain();
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(CountOf<HLCompressionTrafo>(chain), c.compressions);
        EXPECT_EQ(CountOf<HLMergeColorTrafo>(chain), c.merges);
        EXPECT_EQ(CountOf<HLOOGMappingTrafo>(chain), c.oog);
        EXPECT_EQ(CountOf<HLScaleChroma>(chain), c.scalers);
        // Method 0 ends in the destination's own PCS-to-device transform.
        bool found = false;
        Walk(chain, [&](HLTrafo* t) { found |= t == link->GetDstInverseTrafo(); });
        EXPECT_TRUE(found);
        EXPECT_EQ(CountOf<HLInvColorTrafo>(chain), 0);
    }
}

TEST_F(DeviceLinkBuild, MethodsChooseInverseAndReference)
{
    using namespace HLDeviceLinkMethod;
    struct Case {
        int32_t method;
        std::function<bool(HLTrafo*)> isInverse, isReference;
    };
    auto is = [](auto* p) { return [](HLTrafo* t) { return dynamic_cast<std::remove_pointer_t<decltype(p)>*>(t) != nullptr; }; };
    const Case cases[] = {
        {kKeepSeparation, is((HLInvColorTrafoKeepSeparation*)nullptr), is((HLSetRefColorTrafo*)nullptr)},
        {kReduceBlackBy20, is((HLInvColorTrafoPreferBlack*)nullptr), is((HLBlackMinus20SetRefColorTrafo*)nullptr)},
        {kBlackOnly, is((HLInvColorTrafoOptimizeBlack*)nullptr), is((HLSetBlackOnlyRefColorTrafo*)nullptr)},
        {kKeepSeparationShadows, is((HLInvColorTrafoKeepSeparation*)nullptr),
         is((HLCompensateTACSetRefColorTrafo*)nullptr)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(c.method, 1);
        link->Build(nullptr);
        HLTrafoList* chain = link->GetChain();
        int32_t inverses = 0, refs = 0;
        Walk(chain, [&](HLTrafo* t) {
            inverses += c.isInverse(t);
            refs += c.isReference(t);
        });
        EXPECT_EQ(inverses, 1);
        EXPECT_GE(refs, 1);
        // Step order: reference, source model, inverse.
        const int32_t ref = IndexOf<HLSetRefColorTrafo>(chain);
        const int32_t inv = IndexOf<HLInvColorTrafo>(chain);
        EXPECT_GT(ref, 0);
        EXPECT_LT(ref, inv);
        if (c.method == kBlackOnly)
            continue;
        // The link converts: a mid colour stays near itself between two equal printers.
        const HLVector out = link->DoTrafo(HLVector(4, kCMYK, 40.0, 30.0, 20.0, 10.0));
        ASSERT_EQ(out.GetDim(), 4);
        EXPECT_LT(HLColorConvert(kLab, out).Distance(HLColorConvert(kLab, HLVector(4, kCMYK, 40.0, 30.0, 20.0, 10.0))),
                  1.0);
    }
    // Maximum and minimum black: a fixed PCS-to-device transform through the separation.
    for (int32_t method : {kMaximizeBlack, kMinimizeBlack}) {
        HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(method, 1);
        link->Build(nullptr);
        EXPECT_EQ(CountOf<HLSetRefColorTrafo>(link->GetChain()), 0);
        const HLVector grey = link->DoTrafo(HLVector(4, kCMYK, 50.0, 40.0, 40.0, 20.0));
        if (method == kMaximizeBlack)
            EXPECT_GT(grey.At(3), 20.0);
        else
            EXPECT_LT(grey.At(3), 20.0);
    }
}

TEST_F(DeviceLinkBuild, QualityDecidesWhatIsSampled)
{
    struct Case {
        int32_t quality, tables, inverses, topCount;
        bool sampledModel;
    };
    // -1: nothing sampled; 0: both device lists as tables (the destination's is the inverse's
    // model), the chain not; 2: the whole chain.
    const Case cases[] = {{-1, 0, 1, -1, false}, {0, 1, 1, -1, true}, {2, 1, 0, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 1, c.quality);
        link->Build(nullptr);
        HLTrafoList* chain = link->GetChain();
        EXPECT_EQ(CountOf<HLLinkGenericTrafo>(chain), c.tables);
        EXPECT_EQ(CountOf<HLInvColorTrafo>(chain), c.inverses);
        HLInvColorTrafo* inverse = nullptr;
        Walk(chain, [&](HLTrafo* t) { if (!inverse) inverse = dynamic_cast<HLInvColorTrafo*>(t); });
        if (inverse)
            EXPECT_EQ(CountOf<HLLinkGenericTrafo>(inverse->GetRefTrafo()), c.sampledModel ? 1 : 0);
        if (c.topCount > 0) {
            // [to any, exception setter, table, exception] inside the outer ink limit and types,
            // bracketed once more by the link's own exception, which keeps the white of a
            // relative intent.
            EXPECT_EQ(CountOf<HLColorException>(chain), 2);
            EXPECT_EQ(CountOf<HLSetRefVectorTrafo>(chain), 2);
            // The table's exception only purifies what the optimisation flags ask for, here nothing.
            const HLColorException* final = ExceptionWith(chain, [](const HLColorException* e) {
                return e->GetTolerance() == 0.001;
            });
            ASSERT_NE(final, nullptr);
            EXPECT_EQ(final->GetFlags(), HLExceptionFlags::kPurify);
            EXPECT_FALSE(final->IsActive());
        }
    }
}

TEST_F(DeviceLinkBuild, BlackBypassAndFlags)
{
    // Bypass 100 with "BlackOverprint" still brackets the chain with pre- and post-processing.
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 1);
    link->SetExceptions(F::kBlackOverprint, F::kNoLinearization, 0, 100, HLString());
    link->Build(nullptr);
    HLTrafoList* chain = link->GetChain();
    EXPECT_EQ(CountOf<HLPreProcessColorTrafo>(chain), 1);
    EXPECT_EQ(CountOf<HLPostProcessColorTrafo>(chain), 1);
    EXPECT_LT(IndexOf<HLPreProcessColorTrafo>(chain), IndexOf<HLPostProcessColorTrafo>(chain));
    // "NoLinearization" leaves the caches empty.
    EXPECT_EQ(link->GetSrcLinearization(), nullptr);
    EXPECT_EQ(link->GetBlackCurve(), nullptr);
    // Without either, no bypass.
    link->SetExceptions(0, F::kNoLinearization, 0, 100, HLString());
    link->Build(nullptr);
    EXPECT_EQ(CountOf<HLPreProcessColorTrafo>(link->GetChain()), 0);
    // "FullBlack" brackets the chain with the full-black guard.
    link->SetExceptions(F::kFullBlack, F::kNoLinearization, 0, 100, HLString());
    link->Build(nullptr);
    EXPECT_EQ(CountOf<HLFullBlackColorTrafo>(link->GetChain()), 1);

    // The tone-value mask drops PurePrimaries, PureC-PureY and the four upper flags.
    const int32_t o = F::kPurify | F::kPurePrimaries | F::kPureC | F::kPureM | F::kPureY | F::kPureMY | F::kPreserveTVI;
    EXPECT_EQ(HLDeviceLinkOptimisationPart(o), F::kPurify | F::kPureMY);
    EXPECT_EQ(HLDeviceLinkOptimisationPart(o & ~F::kPreserveTVI), o & ~F::kPreserveTVI & F::kOptimisationMask);
    EXPECT_EQ(HLDeviceLinkOptimisationPart(F::kPurePrimaries | F::kPreserveZeroBlack), F::kPreserveZeroBlack);
}

TEST_F(DeviceLinkBuild, AutoBypassBlack)
{
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 1);
    link->Build(nullptr);
    HLObjectPtr<HLTrafo> model(dst_->CreateDeviceToPCSTrafo(1, -3, nullptr), true);
    for (int32_t method : {0, 2, 3, 5, 6})
        EXPECT_EQ(HLCalcAutoBypassBlack(link->GetChain(), model.Get(), method, 1), 100);
    EXPECT_EQ(HLCalcAutoBypassBlack(nullptr, model.Get(), 1, 1), 100);
    // Between equal printers the bypass changes little, so the search goes below its start.
    const double b = HLCalcAutoBypassBlack(link->GetChain(), model.Get(), 1, 14);
    EXPECT_LT(b, 90);
    EXPECT_GE(b, 0);
}

TEST_F(DeviceLinkBuild, ShadowSearchNeedsAGainOfMoreThanOne)
{
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 1);
    link->Build(nullptr);
    HLInvColorTrafo* inverse = nullptr;
    Walk(link->GetChain(), [&](HLTrafo* t) { if (!inverse) inverse = dynamic_cast<HLInvColorTrafo*>(t); });
    ASSERT_NE(inverse, nullptr);
    HLObjectPtr<HLCompensateTACSetRefColorTrafo> tac(new HLCompensateTACSetRefColorTrafo(30, inverse), true);
    ExpectError([&] { HLOptimizeShadowCompensation(nullptr, inverse, tac.Get()); }, ArgErr, 2591);
    // The chain's reference is not tac: the error does not depend on the amount, so 0 stays.
    HLOptimizeShadowCompensation(link->GetChain(), inverse, tac.Get());
    EXPECT_EQ(tac->GetAmount(), 0);
}

namespace {

// An inverse whose error depends only on the amount of the shadow compensation it watches.
class AmountErrorInverse : public HLInvColorTrafo
{
public:
    AmountErrorInverse(const HLCompensateTACSetRefColorTrafo* tac, std::vector<double> errors)
        : tac_(tac), errors_(std::move(errors))
    {
    }
    double GetLastError() const override { return errors_.at(static_cast<size_t>(tac_->GetAmount() / 10)); }

private:
    const HLCompensateTACSetRefColorTrafo* tac_;
    std::vector<double> errors_;
};

// A CMYK transform that keeps what it was given and scales the black, counting its calls.
class BlackScalingTrafo : public HLTrafo
{
public:
    explicit BlackScalingTrafo(double factor) : factor_(factor) {}
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        last = in;
        HLVector out = in;
        out[3] = factor_ * in.At(3);
        return out;
    }
    int32_t calls = 0;
    HLVector last;

private:
    double factor_;
};

// A printer whose lightness falls with the black alone: L* = 100 - K, a* = b* = 0.
class BlackOnlyPrinter : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override { return HLVector(3, kLab, 100 - in.At(3), 0.0, 0.0); }
};

}  // namespace

TEST_F(DeviceLinkBuild, ShadowSearchTakesALaterAmountOnlyForAGainAboveOne)
{
    HLObjectPtr<HLCompensateTACSetRefColorTrafo> tac(new HLCompensateTACSetRefColorTrafo(30, nullptr), true);
    // 20 beats 0 by 1.1 and 40 beats 20 by 1.9; 60 and 70 are lower still but within 1.0 of 40.
    HLObjectPtr<AmountErrorInverse> inverse(
        new AmountErrorInverse(tac.Get(), {5.0, 4.5, 3.9, 3.5, 2.0, 2.5, 1.2, 1.1, 3.0, 3.0}), true);
    BlackScalingTrafo chain(1.0);
    HLOptimizeShadowCompensation(&chain, inverse.Get(), tac.Get());
    EXPECT_EQ(tac->GetAmount(), 40);
    // Ten amounts, each tried on the CMY black.
    EXPECT_EQ(chain.calls, 10);
    ExpectColor(chain.last, kCMYK, {100, 100, 100, 0}, 0);
}

TEST_F(DeviceLinkBuild, AutoBypassSearchStepsDownUntilTheShadowsMove)
{
    // With the black scaled in the chain, a bypass below 75 changes the 75 % black patches of the
    // grid (L* 100 - K): by 8.3 at 70 for a factor 0.5; for 0.9 by 1.7 at 70 (ΔE00 1.3), 2.9 at 65
    // (ΔE00 2.2) and so on, ΔE00 4.2 at 45.
    struct Case {
        double factor;
        HLRenderingIntent intent;
        double result;
        int32_t rounds;
    };
    const Case cases[] = {
        {0.5, 14, 75, 5},   // start 90; 85..75 accepted, 70 beyond 2 x 4 stops
        {0.9, 14, 70, 10},  // 70 accepted, 65..50 fail ΔE00 <= 2 without stopping, 45 beyond ΔE00 4 stops
        {0.9, 1, 75, 7},    // colorimetric: start 95, tolerance 1; 70 fails, 65 beyond 2 x 1 stops
    };
    BlackOnlyPrinter printer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        SCOPED_TRACE(c.intent);
        BlackScalingTrafo chain(c.factor);
        EXPECT_DOUBLE_EQ(HLCalcAutoBypassBlack(&chain, &printer, HLDeviceLinkMethod::kKeepSeparation, c.intent), c.result);
        // A 5-step grid of 625 colours per round.
        EXPECT_EQ(chain.calls, c.rounds * 625);
    }
}

TEST_F(DeviceLinkBuild, InverseGetsTheInkRangeAndTheExceptionsTheInkChannelMode)
{
    namespace E = HLExceptionFlags;
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 1);
    link->SetInkRange(0.2, 1);
    link->Build(nullptr);
    HLInvColorTrafo* inverse = nullptr;
    Walk(link->GetChain(), [&](HLTrafo* t) { if (!inverse) inverse = dynamic_cast<HLInvColorTrafo*>(t); });
    ASSERT_NE(inverse, nullptr);
    EXPECT_DOUBLE_EQ(inverse->GetInkRange(), 0.2);
    EXPECT_DOUBLE_EQ(inverse->GetInkRangeClipping(), 1);

    // A six-ink destination: "Preserve" keeps the six inks and makes the optimisation exception
    // work per ink channel; "Standard" separates into CMYK first, and the exceptions work on
    // that CMYK in the plain mode. The link exception never takes the ink-channel mode.
    HLObjectPtr<HLSubstractiveInkTrafo> six = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen});
    struct Case {
        int32_t generation;
        HLColorType exceptionDst;
        int32_t inkChannelMode;
    };
    const Case cases[] = {{HLMultiColorGeneration::kPreserve, six->GetSrcType(), 1},
                          {HLMultiColorGeneration::kStandard, kCMYK, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        link->SetDstProfile(nullptr, six.Get(), false);
        link->SetMultiColorGeneration(new HLMultiColorGeneration(c.generation), true);
        link->SetExceptions(E::kPureWhite, F::kNoLinearization | E::kFilterExceptions | E::kPurePrimaries, 0.01, 100,
                            HLString());
        link->Build(nullptr);
        HLInvColorTrafo* sixInverse = nullptr;
        Walk(link->GetChain(), [&](HLTrafo* t) { if (!sixInverse) sixInverse = dynamic_cast<HLInvColorTrafo*>(t); });
        ASSERT_NE(sixInverse, nullptr);
        const auto* clip = dynamic_cast<HLDLClipColorTrafo*>(sixInverse->GetClipTrafo());
        ASSERT_NE(clip, nullptr);
        const HLColorException* optimised = clip->GetException();
        ASSERT_NE(optimised, nullptr);
        EXPECT_EQ(optimised->GetDstType(0), c.exceptionDst);
        EXPECT_EQ(optimised->GetInkChannelMode(), c.inkChannelMode);
        EXPECT_EQ(optimised->GetFlags() & E::kPurePrimaries, E::kPurePrimaries);
        const HLColorException* own = ExceptionWith(link->GetChain(), [](const HLColorException* e) {
            return (e->GetFlags() & E::kPureWhite) != 0 && (e->GetFlags() & E::kPurePrimaries) == 0;
        });
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetDstType(0), c.exceptionDst);
        EXPECT_EQ(own->GetInkChannelMode(), 0);
    }
}

TEST_F(DeviceLinkBuild, ConvertsWithoutHeapRequestsOutsideTheInversion)
{
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kICCTrafo, 1);
    link->Build(nullptr);
    const HLVector in(4, kCMYK, 30.0, 20.0, 10.0, 5.0);
    HLVector out = link->DoTrafo(in);
    const int32_t n = HLAllocationsDuring([&] {
        for (int32_t i = 0; i < 100; ++i)
            out = link->DoTrafo(in);
    });
    EXPECT_EQ(n, 0);
}

TEST_F(DeviceLinkBuild, LinearizationsOfEqualPrintersAreNeutral)
{
    HLObjectPtr<HLTrafo> srcModel = DeviceList(src_.Get(), kCMYK);
    HLObjectPtr<HLTrafo> dstModel = DeviceList(dst_.Get(), kCMYK);
    // The perceptual intent fits each side on its own; the colorimetric one fits the destination
    // to the source's tone values: both must find nothing to change between equal printers.
    for (HLRenderingIntent intent : {HLRenderingIntent(0), HLRenderingIntent(1)}) {
        SCOPED_TRACE(intent);
        HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kICCTrafo, intent);
        link->CalcLinearizations(srcModel.Get(), dstModel.Get());
        ASSERT_NE(link->GetSrcLinearization(), nullptr);
        ASSERT_NE(link->GetDstLinearization(), nullptr);
        ASSERT_NE(link->GetTransferLinearization(), nullptr);
        ASSERT_NE(link->GetBlackCurve(), nullptr);
        EXPECT_EQ(link->GetTransferLinearization()->GetChannelCount(), 4);
        for (double x : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_NEAR(link->GetTransferLinearization()->GetCurve(c).Apply(x), x, 0.03) << c << " at " << x;
            EXPECT_NEAR(link->GetBlackCurve()->Apply(x), x, 0.03) << x;
        }
        // A real tone curve, not the identity the set starts as.
        EXPECT_FALSE(link->GetSrcLinearization()->IsIdentity(0.01));
    }
}

TEST_F(DeviceLinkBuild, ThreeChannelSideHasAverageCurvesAndNoTransfer)
{
    HLObjectPtr<HLICCProfile> display = HLMakeMatrixFixture(HLICCSig("mntr"));
    HLObjectPtr<HLTrafo> rgbModel = DeviceList(display.Get(), kRGB);
    HLObjectPtr<HLTrafo> cmykModel = DeviceList(dst_.Get(), kCMYK);
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kICCTrafo, 0);
    link->CalcLinearizations(rgbModel.Get(), cmykModel.Get());
    const HLColorLinearization* rgb = link->GetSrcLinearization();
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(rgb->GetChannelCount(), 3);
    for (double x : {0.2, 0.5, 0.8}) {
        EXPECT_DOUBLE_EQ(rgb->GetCurve(1).Apply(x), rgb->GetCurve(0).Apply(x));
        EXPECT_DOUBLE_EQ(rgb->GetCurve(2).Apply(x), rgb->GetCurve(0).Apply(x));
    }
    // Different ink types have no per-channel correspondence.
    EXPECT_EQ(link->GetTransferLinearization(), nullptr);
    // The black curve from the lightness ways: it runs from white to black and rises.
    const HLCurveLinearization* black = link->GetBlackCurve();
    ASSERT_NE(black, nullptr);
    EXPECT_NEAR(black->Apply(0), 0, 0.05);
    EXPECT_NEAR(black->Apply(1), 1, 0.05);
    for (double x = 0.1; x <= 1.0; x += 0.1)
        EXPECT_GE(black->Apply(x), black->Apply(x - 0.1) - 1e-6) << x;
}

TEST_F(DeviceLinkBuild, OptimizeCMYClipGetsTheBlackCurveUnlessNoLinearization)
{
    for (bool linearize : {true, false}) {
        SCOPED_TRACE(linearize);
        HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(10, 0);
        link->SetExceptions(0, linearize ? 0 : F::kNoLinearization, 0, 100, HLString());
        link->Build(nullptr);
        HLInvColorTrafo* inverse = nullptr;
        Walk(link->GetChain(), [&](HLTrafo* t) { if (!inverse) inverse = dynamic_cast<HLInvColorTrafo*>(t); });
        ASSERT_NE(inverse, nullptr);
        auto* clip = dynamic_cast<HLDLClipColorTrafo*>(inverse->GetClipTrafo());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(link->GetBlackCurve() != nullptr, linearize);
        EXPECT_EQ(clip->GetBlackCurve(), link->GetBlackCurve());
        EXPECT_EQ(link->GetSrcLinearization() != nullptr, linearize);
    }
}

TEST_F(DeviceLinkBuild, InvertingMethodsReproduceTheSourceColour)
{
    HLObjectPtr<HLTrafoList> srcLab(new HLTrafoList(DeviceList(src_.Get(), kCMYK).Get()), true);
    srcLab->Append(new HLDefaultColorTrafo(0, kLab), true);
    HLObjectPtr<HLTrafoList> dstLab(new HLTrafoList(DeviceList(dst_.Get(), kCMYK).Get()), true);
    dstLab->Append(new HLDefaultColorTrafo(0, kLab), true);
    const HLColorDifference e76(kDeltaE76);
    const HLVector colors[] = {HLVector(4, kCMYK, 30.0, 20.0, 10.0, 5.0), HLVector(4, kCMYK, 60.0, 10.0, 40.0, 20.0),
                               HLVector(4, kCMYK, 5.0, 50.0, 70.0, 0.0), HLVector(4, kCMYK, 40.0, 40.0, 40.0, 40.0)};
    for (int32_t method = HLDeviceLinkMethod::kInkControl; method <= HLDeviceLinkMethod::kOptimizeCMYSeparation;
         ++method) {
        SCOPED_TRACE(method);
        HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(method, 1);
        link->Build(nullptr);
        ASSERT_NE(link->GetChain(), nullptr);
        EXPECT_EQ(CountOf<HLInvColorTrafo>(link->GetChain()), 1);
        for (const HLVector& c : colors) {
            const HLVector out = link->DoTrafo(c);
            ASSERT_EQ(out.GetColorType(), kCMYK);
            EXPECT_LT(e76.Distance(dstLab->DoTrafo(out), srcLab->DoTrafo(c)), 3.0) << c.ToString().GetCString() << " -> " << out.ToString().GetCString();
        }
    }
}

TEST_F(DeviceLinkBuild, InvertingChainAddsNoHeapRequestsToTheInversions)
{
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 1);
    link->Build(nullptr);
    auto* chain = dynamic_cast<HLTrafoList*>(link->GetChain());
    ASSERT_NE(chain, nullptr);
    const int32_t k = IndexOf<HLInvColorTrafo>(chain);
    ASSERT_GE(k, 0);
    ASSERT_NE(dynamic_cast<HLInvColorTrafo*>(chain->Get(k)), nullptr);
    const HLVector in(4, kCMYK, 30.0, 20.0, 10.0, 5.0);
    HLVector out = link->DoTrafo(in);
    // The colour as it reaches the inversion, with the reference the chain's pass just set.
    HLVector target = in;
    for (int32_t i = 0; i < k; ++i)
        target = chain->Get(i)->DoTrafo(target);
    constexpr int32_t kColours = 20;
    const int32_t own = HLAllocationsDuring([&] {
        for (int32_t i = 0; i < kColours; ++i)
            out = chain->Get(k)->DoTrafo(target);
    });
    const int32_t whole = HLAllocationsDuring([&] {
        for (int32_t i = 0; i < kColours; ++i)
            out = link->DoTrafo(in);
    });
    EXPECT_LE(whole, own) << own;
    EXPECT_EQ(out.GetColorType(), kCMYK);
}

TEST_F(DeviceLinkBuild, WrittenLinkProfileConvertsAsTheLinkInLittleCMS)
{
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 1);
    link->Build(nullptr);
    HLObjectPtr<HLICCProfileLink> profile(new HLICCProfileLink(), true);
    // A coarse grid keeps the sampling of the inverting link short.
    profile->SetA2B0FromTrafo(link.Get(), 256, 256, 9, nullptr);
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetDeviceClass(lcms.Get()), cmsSigLinkClass);
    cmsHTRANSFORM t =
        cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    const HLVector colors[] = {HLVector(4, kCMYK, 30.0, 20.0, 10.0, 5.0), HLVector(4, kCMYK, 60.0, 10.0, 40.0, 20.0),
                               HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0), HLVector(4, kCMYK, 90.0, 80.0, 70.0, 60.0)};
    for (const HLVector& c : colors) {
        double in[4], out[4];
        for (int32_t i = 0; i < 4; ++i)
            in[i] = c.At(i);
        cmsDoTransform(t, in, out, 1);
        const HLVector expected = link->DoTrafo(c);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], expected.At(i), 2.0) << c.ToString().GetCString() << " channel " << i;
    }
    cmsDeleteTransform(t);
}


TEST_F(DeviceLinkBuild, ExceptionsKeepPureInksAndTheListsAreasInTheLink)
{
    namespace E = HLExceptionFlags;
    const HLVector cyan(4, kCMYK, 100.0, 0.0, 0.0, 0.0);
    const HLVector black(4, kCMYK, 0.0, 0.0, 0.0, 100.0);
    // Through the perceptual tables the plain link contaminates the solid cyan and the black.
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kICCTrafo, 0);
    link->SetExceptions(0, F::kNoLinearization, 0.01, 100, HLString());
    link->Build(nullptr);
    const HLVector plainCyan = link->DoTrafo(cyan);
    const HLVector plainBlack = link->DoTrafo(black);
    EXPECT_GT(plainCyan.At(1) + plainCyan.At(2) + plainCyan.At(3), 1.0);
    EXPECT_GT(plainBlack.At(0), 1.0);

    // The link exception (steps 12 and 25) with its flags, tolerance and option areas: the cyan
    // keeps magenta, yellow and black at 0, the area claims the black-only black.
    link->SetExceptions(E::kPurePrimaries, F::kNoLinearization, 0.01, 100, HLString("Spot CMYK 0 0 0 100"));
    link->Build(nullptr);
    const HLColorException* own = ExceptionWith(link->GetChain(), [](const HLColorException*) { return true; });
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetFlags(), E::kPurePrimaries | E::kPureWhite | E::kNoLinearization);
    EXPECT_DOUBLE_EQ(own->GetTolerance(), 0.01);
    EXPECT_EQ(own->GetAreas().GetCount(), 1);
    ExpectColor(link->DoTrafo(black), kCMYK, {0, 0, 0, 100}, 0.01);
    const HLVector pureCyan = link->DoTrafo(cyan);
    ExpectColor(pureCyan, kCMYK, {pureCyan.At(0), 0, 0, 0}, 0.01);
    EXPECT_GE(pureCyan.At(0), plainCyan.At(0));

    // The optimisation exception (steps 13 and 24), held by the build when no inverse takes it,
    // runs per channel: the result's cyan stays, the traces go.
    for (int32_t request : {E::kFilterExceptions, E::kPurify}) {
        SCOPED_TRACE(request);
        link->SetExceptions(0, F::kNoLinearization | request | E::kPurePrimaries, 0.01, 100, HLString());
        link->Build(nullptr);
        const HLColorException* optimised = ExceptionWith(link->GetChain(), [](const HLColorException* e) {
            return (e->GetFlags() & E::kFilterExceptions) != 0;
        });
        ASSERT_NE(optimised, nullptr);
        EXPECT_EQ(optimised->GetFlags(), E::kFilterExceptions | E::kPurePrimaries);
        EXPECT_EQ(CountOf<HLColorException>(link->GetChain()), 2);
        ExpectColor(link->DoTrafo(cyan), kCMYK, {plainCyan.At(0), 0, 0, 0}, 0.01);
    }
}

TEST_F(DeviceLinkBuild, MulticolourLinksKeepFullScalePrimariesAfterTheGeneration)
{
    namespace E = HLExceptionFlags;
    HLObjectPtr<HLSubstractiveInkTrafo> six = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen});
    HLObjectPtr<HLDeviceLinkTrafo> link = MakeLink(HLDeviceLinkMethod::kKeepSeparation, 1);
    link->SetDstProfile(nullptr, six.Get(), false);
    link->SetMultiColorGeneration(new HLMultiColorGeneration(HLMultiColorGeneration::kStandard), true);
    link->SetExceptions(E::kMaxCMY, F::kNoLinearization, 0.02, 100, HLString());
    link->Build(nullptr);
    const HLColorType t = six->GetSrcType();
    // Step 29: after the generation a per-channel exception from the source to the six inks.
    const HLColorException* after = ExceptionWith(link->GetChain(), [&](const HLColorException* e) {
        return e->GetDstType(0) == t;
    });
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetSrcType(), kCMYK);
    EXPECT_EQ(after->GetFlags(), E::kMaxCMY | E::kFilterExceptions);
    EXPECT_DOUBLE_EQ(after->GetTolerance(), 0.02);
    // Without the flag the generation prints the solid cyan at well below full strength.
    const HLVector out = link->DoTrafo(HLVector(4, kCMYK, 100.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(out.GetColorType(), t);
    EXPECT_NEAR(out.Max(0, 2), 100, 0.01);
}

TEST(HLSampleChainFromTestColors, SixInkSourcesAreSampledOnTheirTestColours)
{
    const HLColorType k6CLR = HLColorTypeForInks(6);
    HLTestTypedTrafo chain(k6CLR, kCMYK);
    HLObjectPtr<HLTrafo> sampled(HLSampleChainFromTestColors(&chain, nullptr), true);
    ASSERT_TRUE(sampled.IsValid());
    HLVector probe(6, k6CLR);
    const double values[6] = {30, 20, 10, 40, 50, 60};
    for (int32_t c = 0; c < 6; ++c)
        probe[c] = values[c];
    const HLVector out = sampled->DoTrafo(probe);
    ASSERT_GE(out.GetDim(), 4);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(out.At(c), values[c], 1.0) << c;
}
