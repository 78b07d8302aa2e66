// The transform exports, called through the loaded library with C types only, and the transform
// over a handle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCounter.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/Utilities/HLReplaceColorTrafo.h"
#include "HLTestSupport.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandTrafoHandles.h"
#include "StrandEngineLibrary.h"

namespace {

// Each value packs four ASCII characters with the first in the highest byte. Names of three
// letters are padded with a space, 0x20, so 'RGB ' is 52 47 42 20.
constexpr uint32_t kStrandTrafoRGB = 0x52474220;   // 'RGB '
constexpr uint32_t kStrandTrafoCMYK = 0x434D594B;  // 'CMYK'
constexpr uint32_t kStrandTrafoLab = 0x4C616220;   // 'Lab '
constexpr uint32_t kStrandTrafoXYZ = 0x58595A20;   // 'XYZ '

// What the callbacks saw, and what they answer.
struct StrandTrafoCallbackState {
    // Counts the runs of the callback, so a test can tell a converted colour from one that a
    // replacement rule answered without it.
    int calls = 0;
    // The code the sum callback returns: 0 lets the conversion succeed, and another value must
    // reach the caller unchanged.
    int answer = 0;
    double lastInput[16] = {};
};

// Eight channels copied and doubled.
int32_t StrandTrafoDoubleCallback(const double* input, double* output, void*)
{
    // The count is fixed, so a transform using this callback must be made with eight channels on
    // both sides.
    for (int i = 0; i < 8; ++i)
        output[i] = 2 * input[i];
    return 0;
}

// Output channel i: the sum of the inputs plus i; answers the state's code.
int32_t StrandTrafoSumCallback(const double* input, double* output, void* user)
{
    // The user pointer must be the address of a state that lives as long as conversions run. The
    // tests keep it on their own stack.
    auto* state = static_cast<StrandTrafoCallbackState*>(user);
    ++state->calls;
    double sum = 0;
    // Four inputs are read whatever dimensions the transform was made with, so one that converts
    // through this callback needs at least four source and three destination channels.
    for (int i = 0; i < 4; ++i) {
        state->lastInput[i] = input[i];
        sum += input[i];
    }
    for (int i = 0; i < 3; ++i)
        output[i] = sum + i;
    // The outputs are already written here, so a non-zero answer does not mean that the output
    // array was left alone.
    return state->answer;
}

}  // namespace

// Adds nothing to its base and only gives these tests their own suite name. Tests that go through
// STRAND_BIND use this fixture, while the plain TEST cases build their handles with direct calls.
class StrandmereTrafo : public StrandEngineLibrary
{
};

TEST_F(StrandmereTrafo, IdentityAndEmptyChainsConvertNothing)
{
    HLTrafoRef identity = STRAND_BIND(HLNewHLTrafoRef)();
    HLTrafoRef chain = STRAND_BIND(HLConcatenateTrafos)(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(identity, nullptr);
    ASSERT_NE(chain, nullptr);
    for (HLTrafoRef trafo : {identity, chain}) {
        EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcDim)(trafo), 0);
        EXPECT_EQ(STRAND_BIND(HLGetTrafoDstDim)(trafo), 0);
        EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcType)(trafo), 0u);
        const double in[4] = {1, 2, 3, 4};
        // -7 occurs nowhere in the input, so either a copied input or a zeroed output would show.
        double out[4] = {-7, -7, -7, -7};
        EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, in, out), 0);
        for (double v : out)
            EXPECT_EQ(v, -7);
        // Null arrays are refused with 3 even though these handles have nothing to convert: the
        // argument check does not depend on the chain having members.
        EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, nullptr, out), 3);
        EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, in, nullptr), 3);
    }
    double out[3];
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(nullptr, out, out), 3);
    // The getters have no error code to return, so a null handle reads as dimension 0 and type 0,
    // the same as an empty transform.
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcDim)(nullptr), 0);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstType)(nullptr), 0u);
    STRAND_BIND(HLFreeHLTrafoRef)(identity);
    STRAND_BIND(HLFreeHLTrafoRef)(chain);
    STRAND_BIND(HLFreeHLTrafoRef)(nullptr);
}

TEST_F(StrandmereTrafo, CallbackTransformTakesItsDimensionsFromTheTypesAndPassesItsCodes)
{
    StrandTrafoCallbackState state;
    // Dimensions of 0 leave the channel counts to the colour types: CMYK gives 4 and Lab gives 3.
    HLTrafoRef trafo =
        STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandTrafoCMYK, kStrandTrafoLab, StrandTrafoSumCallback, &state);
    ASSERT_NE(trafo, nullptr);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcDim)(trafo), 4);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstDim)(trafo), 3);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcType)(trafo), kStrandTrafoCMYK);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstType)(trafo), kStrandTrafoLab);

    const double cmyk[4] = {10, 20, 30, 40};
    // The fourth slot is a guard. Lab has three channels, so -5 must survive the conversion.
    double lab[4] = {0, 0, 0, -5};
    ASSERT_EQ(STRAND_BIND(HLDoTrafo)(trafo, cmyk, lab), 0);
    EXPECT_EQ(state.calls, 1);
    EXPECT_EQ(lab[0], 100);
    // The inputs add up to 10 + 20 + 30 + 40 = 100, and channel 2 adds its index, which gives 102.
    EXPECT_EQ(lab[2], 102);
    EXPECT_EQ(lab[3], -5);
    EXPECT_EQ(state.lastInput[3], 40);

    // 1000 differs from the code 3 used for bad arguments, so seeing it again shows that the
    // callback's own code came through.
    state.answer = 1000;
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, cmyk, lab), 1000);

    STRAND_BIND(HLFreeHLTrafoRef)(trafo);
}

TEST(StrandmereTrafoRefTrafo, ConvertsThroughTheHandleAndRaisesItsCodes)
{
    StrandTrafoCallbackState state;
    HLTrafoRef trafo = HLNewSMXTrafo(
        new HLCallbackTrafo(4, 3, kStrandTrafoCMYK, kStrandTrafoLab, StrandTrafoSumCallback, &state), true);
    ASSERT_NE(trafo, nullptr);
    const double cmyk[4] = {10, 20, 30, 40};
    HLObjectPtr<HLTrafoRefTrafo> overHandle(new HLTrafoRefTrafo(trafo, true), true);
    EXPECT_EQ(overHandle->GetSrcDim(), 4);
    EXPECT_EQ(overHandle->GetDstDim(0), 3);
    EXPECT_EQ(overHandle->GetSrcType(), kStrandTrafoCMYK);
    EXPECT_EQ(overHandle->GetDstType(0), kStrandTrafoLab);
    const HLVector converted = overHandle->DoTrafo(HLVector(4, kStrandTrafoCMYK, cmyk));
    ASSERT_EQ(converted.GetDim(), 3);
    EXPECT_EQ(converted.GetColorType(), kStrandTrafoLab);
    EXPECT_EQ(converted.Get(1), 101);
    state.answer = 1000;
    // The code that HLDoTrafo returns as a number arrives here as an exception carrying the same
    // 1000.
    EXPECT_EQ(Raised([&] { overHandle->DoTrafo(HLVector(4, kStrandTrafoCMYK, cmyk)); }).GetCode(), 1000);
    // A colour shorter than the handle reads is refused before the handle reads it.
    state.answer = 0;
    // The callback answers 0 again, so the 3 can only come from the dimension check: three
    // channels are offered where the handle reads four.
    EXPECT_EQ(Raised([&] { overHandle->DoTrafo(HLVector(3, kStrandTrafoLab)); }).GetCode(), 3);
}

TEST_F(StrandmereTrafo, CallbackTransformsRefuseMoreChannelsThanTheyPass)
{
    StrandTrafoCallbackState state;
    auto* make = STRAND_BIND(HLNewCustomTrafoRef);
    // The limit is 16 channels on either side. 17 is the first count beyond it, tried once as
    // source and once as destination.
    EXPECT_EQ(make(17, 3, 0, 0, StrandTrafoSumCallback, &state), nullptr);
    EXPECT_EQ(make(4, 17, 0, 0, StrandTrafoSumCallback, &state), nullptr);
    EXPECT_EQ(make(-1, 3, 0, 0, StrandTrafoSumCallback, &state), nullptr);
    // Exactly 16 on both sides is still accepted. The handle is only asked for its dimension,
    // never converted with, because the sum callback fills just three outputs.
    HLTrafoRef widest = make(16, 16, 0, 0, StrandTrafoSumCallback, &state);
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcDim)(widest), 16);
    STRAND_BIND(HLFreeHLTrafoRef)(widest);
}

TEST_F(StrandmereTrafo, WithoutACallbackTheEngineConverts)
{
    // With no callback the conversion follows from the two colour types alone. RGB is on a scale
    // of 0 to 255, so 255 three times is white and must give Lab 100/0/0.
    HLTrafoRef trafo = STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandTrafoRGB, kStrandTrafoLab, nullptr, nullptr);
    ASSERT_NE(trafo, nullptr);
    const double white[3] = {255, 255, 255};
    double lab[3] = {};
    ASSERT_EQ(STRAND_BIND(HLDoTrafo)(trafo, white, lab), 0);
    EXPECT_NEAR(lab[0], 100, 0.01);
    EXPECT_NEAR(lab[1], 0, 0.01);
    EXPECT_NEAR(lab[2], 0, 0.01);
    STRAND_BIND(HLFreeHLTrafoRef)(trafo);
    EXPECT_EQ(STRAND_BIND(HLNewCustomTrafoRef)(0, 0, 0x51515151, kStrandTrafoLab, nullptr, nullptr), nullptr);
}

TEST_F(StrandmereTrafo, ChainsApplyTheirMembersInArgumentOrder)
{
    StrandTrafoCallbackState state;
    HLTrafoRef custom =
        STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandTrafoCMYK, kStrandTrafoLab, StrandTrafoSumCallback, &state);
    HLTrafoRef toXYZ = STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandTrafoLab, kStrandTrafoXYZ, nullptr, nullptr);
    // Null arguments are skipped wherever they stand, and the rest keep their order: CMYK to Lab
    // first, then Lab to XYZ.
    HLTrafoRef chain = STRAND_BIND(HLConcatenateTrafos)(nullptr, custom, nullptr, toXYZ, nullptr, nullptr);
    // The chain holds references of its own.
    STRAND_BIND(HLFreeHLTrafoRef)(custom);
    STRAND_BIND(HLFreeHLTrafoRef)(toXYZ);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcType)(chain), kStrandTrafoCMYK);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstType)(chain), kStrandTrafoXYZ);
    const double cmyk[4] = {25, 25, 25, 25};  // the callback gives Lab 100/101/102
    double xyz[3] = {};
    ASSERT_EQ(STRAND_BIND(HLDoTrafo)(chain, cmyk, xyz), 0);
    // For L* 100 and a* 101 the X ratio is (1 + 101/500) cubed, about 1.737, so X is near 167 on a
    // scale where the white has 96.42.
    EXPECT_GT(xyz[0], 96.42);  // a* of 101 pushes X well above the white's
    // Y depends on L* alone, so the large a* and b* leave it at 100.
    EXPECT_NEAR(xyz[1], 100, 0.01);
    STRAND_BIND(HLFreeHLTrafoRef)(chain);
}

TEST_F(StrandmereTrafo, ObserverAndWhiteOptionsOfCIETransforms)
{
    auto* set = STRAND_BIND(HLSetTrafoOption);
    HLTrafoRef cie = STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandTrafoLab, kStrandTrafoXYZ, nullptr, nullptr);
    HLTrafoRef plain = STRAND_BIND(HLNewHLTrafoRef)();
    struct Case {
        const char* key;
        const char* value;
        // The expected code on the Lab to XYZ handle, beside the one on a handle with no transform
        // in it. There the known CIE options give 45.
        int32_t onCIE;
        int32_t onPlain;
    };
    // Keys match without regard to case, a value that is no number gives 3, and an unknown key is
    // passed over with 0 on both handles.
    for (const Case& c : {Case{"Observer", "10", 0, 45}, Case{"observer", "12", 0, 45}, Case{"Observer", "", 0, 45},
                          Case{"Observer", "x", 3, 45}, Case{"WhiteBase", "", 0, 45},
                          Case{"WhiteBase", "XYZ 95.05 100 108.9", 0, 45}, Case{"Unknown", "1", 0, 0},
                          Case{"", "1", 0, 0}}) {
        EXPECT_EQ(set(cie, c.key, c.value), c.onCIE) << c.key << " " << c.value;
        EXPECT_EQ(set(plain, c.key, c.value), c.onPlain) << c.key << " " << c.value;
    }
    // A replacement transform put over the CIE transform leaves its options reachable.
    EXPECT_EQ(set(cie, "ReplaceMode", "4"), 0);
    EXPECT_EQ(set(cie, "Observer", "10"), 0);
    EXPECT_EQ(set(cie, "WhiteBase", ""), 0);
    EXPECT_EQ(set(nullptr, "Observer", "2"), 3);
    // The missing key is decided before the handle: with both null the call answers 0, where a key
    // on a null handle gives 3.
    EXPECT_EQ(set(nullptr, nullptr, "2"), 0);
    STRAND_BIND(HLFreeHLTrafoRef)(cie);
    STRAND_BIND(HLFreeHLTrafoRef)(plain);
}

TEST_F(StrandmereTrafo, ReplacementRulesCheckTheirColoursAndPutTheReplacementTransformOverTheHandle)
{
    auto* set = STRAND_BIND(HLSetTrafoOption);
    StrandTrafoCallbackState state;
    HLTrafoRef trafo =
        STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandTrafoCMYK, kStrandTrafoLab, StrandTrafoSumCallback, &state);
    EXPECT_EQ(set(trafo, "ReplaceSpot", "Unknown 1 2 3 4 CMYK 0 0 0 100 Mode 1"), 3);
    // The first colour has only three of its four CMYK values and the second has none.
    EXPECT_EQ(set(trafo, "ReplaceSpot", "CMYK 1 2 3 CMYK"), 3);
    // A gradient needs four colours, two ends to match and two ends to put in their place. Two are
    // refused.
    EXPECT_EQ(set(trafo, "ReplaceGradient", "CMYK 0 0 0 0 CMYK 0 0 0 100"), 3);
    EXPECT_EQ(set(trafo, "ReplaceSpot", "CMYK 100 0 0 0 CMYK 0 0 0 100 Mode 1 Tolerance 2"), 0);
    EXPECT_EQ(set(trafo, "replacemode", ""), 0);
    // A final CMYK colour never matches on a transform whose output is Lab: the callback answers.
    const double cmyk[4] = {1, 2, 3, 4};
    const double cyan[4] = {100, 0, 0, 0};
    double lab[3] = {};
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, cmyk, lab), 0);
    EXPECT_EQ(lab[0], 10);
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, cyan, lab), 0);
    EXPECT_EQ(lab[2], 102);
    // Both conversions reached the callback, so the cyan rule answered neither, although the
    // second input was exactly its colour.
    EXPECT_EQ(state.calls, 2);
    // A post-trafo Lab replacement on the callback's answer does.
    EXPECT_EQ(set(trafo, "ReplaceSpot", "Lab 100 101 102 Lab 50 0 0 Mode 4 Tolerance 0.5"), 0);
    // Cyan sums to 100, so the callback gives 100/101/102, exactly the colour the new rule looks
    // for, and 50/0/0 replaces it.
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, cyan, lab), 0);
    EXPECT_EQ(lab[0], 50);
    EXPECT_EQ(lab[1], 0);
    // Without flags the exception chain answers what the replacement transform answers.
    HLTrafoRef exceptions = STRAND_BIND(HLNewExceptionTrafoRef)(trafo, 0, 1.0, "");
    ASSERT_NE(exceptions, nullptr);
    // Cleared so that the 50 expected below cannot be left over from the conversion before.
    lab[0] = 0;
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(exceptions, cyan, lab), 0);
    EXPECT_EQ(lab[0], 50);
    STRAND_BIND(HLFreeHLTrafoRef)(exceptions);
    STRAND_BIND(HLFreeHLTrafoRef)(trafo);
}

namespace {

// A CMYK transform that contaminates every colour a little.
int32_t StrandTrafoContaminatingCallback(const double*, double* output, void*)
{
    // The answer ignores the input, so any output other than 98/3/1/0 must come from the exception
    // transform around it.
    const double answer[4] = {98, 3, 1, 0};
    std::memcpy(output, answer, sizeof(answer));
    return 0;
}

}  // namespace

TEST_F(StrandmereTrafo, ExceptionTransformsKeepPureInksPureAndOutliveTheClientsHandle)
{
    HLTrafoRef trafo = STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandTrafoCMYK, kStrandTrafoCMYK,
                                                        StrandTrafoContaminatingCallback, nullptr);
    ASSERT_NE(trafo, nullptr);
    HLTrafoRef pure = STRAND_BIND(HLNewExceptionTrafoRef)(trafo, 32, 1.0, nullptr);
    ASSERT_NE(pure, nullptr);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcType)(pure), kStrandTrafoCMYK);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstType)(pure), kStrandTrafoCMYK);
    // The client's handle goes before the first conversion, so the exception transform has to keep
    // the callback transform alive by itself.
    STRAND_BIND(HLFreeHLTrafoRef)(trafo);
    const double cyan[4] = {100, 0, 0, 0};
    const double grey[4] = {50, 50, 50, 0};
    double out[4] = {};
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(pure, cyan, out), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], cyan[i], 0.01) << i;
    // A colour that no flag claims keeps the transform's answer.
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(pure, grey, out), 0);
    // Grey prints three inks, so it is no pure ink and the callback's 3 in the second channel
    // remains.
    EXPECT_EQ(out[1], 3);
    STRAND_BIND(HLFreeHLTrafoRef)(pure);
    EXPECT_EQ(STRAND_BIND(HLNewExceptionTrafoRef)(nullptr, 32, 1.0, ""), nullptr);
}

TEST(StrandmereTrafoConversion, OneColourThroughAHandleNeedsNoHeapUpToEightChannels)
{
    HLTrafoRef wide = HLNewSMXTrafo(new HLCallbackTrafo(8, 8, 0, 0, StrandTrafoDoubleCallback, nullptr), true);
    HLTrafoRef lab = HLNewSMXTrafo(new HLDefaultColorTrafo(kStrandTrafoLab, kStrandTrafoXYZ), true);
    const double in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    double out[8] = {};
    const double white[3] = {100, 0, 0};
    double xyz[3] = {};
    HLConvertThroughHandle(wide, in, out);  // first use may fill pools
    HLConvertThroughHandle(lab, white, xyz);
    // Reset before counting is switched on, so that building the handles and the first conversions
    // are left out.
    gAllocations = 0;
    gCountAllocations = true;
    for (int i = 0; i < 100; ++i) {
        HLConvertThroughHandle(wide, in, out);
        HLConvertThroughHandle(lab, white, xyz);
    }
    // Counting stops before the checks, since those may allocate memory of their own.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // 2 * 8 = 16 shows that the counted loop really converted.
    EXPECT_EQ(out[7], 16);
    EXPECT_NEAR(xyz[1], 100, 1e-6);
    // The cast gives delete the class whose destructor has to run.
    delete static_cast<HLSMXTrafo*>(wide);
    delete static_cast<HLSMXTrafo*>(lab);
}

namespace {

// A CMYK transform that answers a colour just off solid black.
int32_t StrandTrafoNearBlackCallback(const double*, double* output, void* user)
{
    ++static_cast<StrandTrafoCallbackState*>(user)->calls;
    // The distance to 0/0/0/100 is about 0.48 over all four channels, just inside the tolerance of
    // 0.5 that the test's rule sets.
    const double answer[4] = {0.3, 0.2, 0.1, 99.7};
    std::memcpy(output, answer, sizeof(answer));
    return 0;
}

}  // namespace

TEST_F(StrandmereTrafo, ReplacementOptionsFillOneReplacementTransformOverTheHandle)
{
    auto* set = STRAND_BIND(HLSetTrafoOption);
    StrandTrafoCallbackState state;
    HLTrafoRef trafo = STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandTrafoCMYK, kStrandTrafoCMYK,
                                                        StrandTrafoNearBlackCallback, &state);
    const double in[4] = {10, 20, 30, 40};
    double out[4] = {};
    // A rejected rule leaves the handle's own transform in place.
    HLTrafo* callback = HLHandleTrafo(trafo);
    // This rule lacks only its Mode. With Mode 4 added, the same text is accepted below.
    EXPECT_EQ(set(trafo, "replacespot", "CMYK 0 0 0 100 CMYK 0 0 0 100 Tolerance 0.5"), ArgErr);
    EXPECT_EQ(set(trafo, "ReplaceGradient", "CMYK 0 0 0 0 CMYK 0 0 0 0 CMYK 0 0 0 0 CMYK 0 0 0 0 Mode 3"), ArgErr);
    EXPECT_EQ(HLHandleTrafo(trafo), callback);
    EXPECT_EQ(set(trafo, "replacespot", "CMYK 0 0 0 100 CMYK 0 0 0 100 Mode 4 Tolerance 0.5"), 0);
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, in, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 100);

    // The options reach the same replacement transform, which holds the callback transform.
    auto* replace = static_cast<HLReplaceColorTrafo*>(HLHandleTrafo(trafo)->DynamicCast("HLReplaceColorTrafo"));
    // The cast by class name can give null, so the test must stop here before it uses the pointer.
    ASSERT_NE(replace, nullptr);
    // A Mode 4 rule is filed under the replacements made after the transform. The refused rules
    // left no entry, so the count is 1.
    EXPECT_EQ(replace->GetReplacements(HLReplaceColorTrafo::kPostTrafo).GetCount(), 1);
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // this text sets 3.
    EXPECT_EQ(set(trafo, "ReplaceMode", "  3xyz"), 0);
    EXPECT_EQ(replace->GetReplaceMode(), 3);
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, in, out), 0);
    // Mode 3 leaves the Mode 4 rule out, so the callback's own 99.7 comes through instead of 100.
    EXPECT_EQ(out[3], 99.7);
    EXPECT_EQ(set(trafo, "ReplaceMode", ""), 0);
    EXPECT_EQ(replace->GetReplaceMode(), 255);
    EXPECT_EQ(set(trafo, "ReplaceGradient", "CMYK 0 0 0 0 CMYK 0 0 0 50 CMYK 0 0 0 0 CMYK 0 0 0 40 Mode 1"), 0);
    EXPECT_EQ(replace->GetReplacements(HLReplaceColorTrafo::kFinal).GetCount(), 1);
    // Remembered because a Mode 1 replacement is found from the input colour and must answer
    // without running the callback.
    const int calls = state.calls;
    const double quarter[4] = {0, 0, 0, 25};
    EXPECT_EQ(STRAND_BIND(HLDoTrafo)(trafo, quarter, out), 0);
    // Black 25 lies halfway from 0 to 50, so the result lies halfway from 0 to 40, which is 20.
    EXPECT_EQ(out[3], 20);
    EXPECT_EQ(state.calls, calls);
    // Still the same object after further options: they were added to the existing replacement
    // transform, not to a second one wrapped around it.
    EXPECT_EQ(HLHandleTrafo(trafo), replace);
    STRAND_BIND(HLFreeHLTrafoRef)(trafo);
}
