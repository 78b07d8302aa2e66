/*
 * Checks the inverse chains mostly by round trip. A device colour is sent forward through a model
 * printer to get a target the printer can surely reach, the chain turns that target back into
 * inks, and the found inks are printed again and compared with the target as colours. Alongside
 * this the tests look into the chain itself: its length, the order of its elements, the number of
 * channels searched and the model the search runs on. Two tests also count heap requests through
 * the shared gAllocations and gCountAllocations, which work only if the first, storage-taking
 * calls are made before counting starts.
 */
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLFastInkTrafo.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvTestSupport.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

// Looks the inverse up by class name, so a test need not know at which place of the chain it
// stands. dynamic_cast passes a null on and also gives null for a wrong type, which is why callers
// assert the result before they use it.
HLInvColorTrafo* BuilderInverseOf(HLTrafo* chain)
{
    return dynamic_cast<HLInvColorTrafo*>(FindTrafoByClass(chain, "HLInvColorTrafo"));
}

// Reports a count below 1 while alive, as an object released once too often would.
class BuilderBrokenTrafo : public HLTrafo
{
public:
    // Hides the count the base class goes on keeping: whoever asks through the virtual call sees
    // 0, however many references there really are.
    int32_t GetRefCount() const override { return 0; }
};

}  // namespace

TEST(HLInvColorTrafoBuilder, NullForwardGivesNull)
{
    // A builder without separation or generation is enough here, as each entry point has to answer
    // a null forward model with a null chain rather than an error.
    HLInvColorTrafoBuilder builder;
    EXPECT_EQ(builder.BuildInverse(nullptr), nullptr);
    EXPECT_EQ(builder.BuildSampledInverse(nullptr), nullptr);
    EXPECT_EQ(builder.BuildSeparationInverse(nullptr), nullptr);
    EXPECT_EQ(builder.BuildCIESeparationInverse(nullptr), nullptr);
    EXPECT_EQ(builder.BuildLabXInverse(nullptr), nullptr);
}

TEST(HLInvColorTrafoBuilder, ThreeChannelModelIsSearchedOverAllChannels)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMY), true);
    HLInvColorTrafoBuilder builder(kDeltaE76, nullptr, nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    ASSERT_TRUE(chain.IsValid());
    // One element means that no conversion stands in front and no separation behind: the three
    // channels searched are already the device channels.
    EXPECT_EQ(chain->GetCount(), 1);
    HLInvColorTrafo* inverse = BuilderInverseOf(chain.GetPtr());
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->GetDstDim(0), 3);
    EXPECT_NE(inverse->DynamicCast("HLInvColorTrafoEx"), nullptr);
    // The search runs on the sampled link, not on the model.
    EXPECT_NE(inverse->GetRefTrafo()->DynamicCast("HLLinkGenericTrafo"), nullptr);
    const HLColorDifference e76(kDeltaE76);
    for (const HLVector& cmy : {InvTestCMY(20, 40, 60), InvTestCMY(70, 10, 30), InvTestCMY(50, 50, 50)}) {
        // Printing a known ink mix gives a target inside the gamut, so a large remaining distance
        // can only come from the inversion.
        const HLVector target = printer->DoTrafo(cmy);
        const HLVector found = chain->DoTrafo(target);
        EXPECT_EQ(found.GetColorType(), HLColorTypes::kCMY);
        // The comparison is between printed colours, not ink amounts: other inks than the original
        // ones pass if they print within 1.0 of the target.
        EXPECT_LT(e76.Distance(target, printer->DoTrafo(found)), 1.0);
    }
}

TEST(HLInvColorTrafoBuilder, SearchesOnTheSampledLinkDoNotAllocate)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMY), true);
    HLInvColorTrafoBuilder builder(kDeltaE76, nullptr, nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    HLInvColorTrafo* inverse = BuilderInverseOf(chain.GetPtr());
    ASSERT_NE(inverse, nullptr);
    // A whole inversion, then one Calc and one Forward on the vectors used below, let everything
    // that takes storage on first use do so before the counting starts.
    inverse->DoTrafo(InvTestLab(50, 10, 10));
    HLVector params = InvTestCMY(30, 40, 50);
    HLVector residuals;
    double sum = inverse->Calc(residuals, params) + inverse->Forward(params).At(0);
    // The counter is cleared before the switch goes on, and the switch goes off before the
    // expectations, whose own heap use would otherwise be counted.
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i) {
        // Cyan runs from 0 to 99, so each round asks for a different colour, while params and
        // residuals keep the storage they have.
        params[0] = i;
        sum += inverse->Forward(params).At(0);
        sum += inverse->Calc(residuals, params);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(sum, 0);
}

// Whole inversions through the chains the table builders use, the three-channel one and the
// CMYK one over the black generation, of colours the printer prints (the table builders map
// their colours into the gamut first): after the first colour (which builds the start finder and
// takes the searches' storage) no colour makes a heap request, those whose search falls back to
// the corner model when its probes stop improving included.
TEST(HLInvColorTrafoBuilder, WholeInversionsMakeNoHeapRequestPerColour)
{
    HLObjectPtr<HLGCRSeparation> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
    struct Case
    {
        HLColorType device;
        HLTrafo* separation;
    };
    // The CMY printer is inverted directly. The CMYK printer gets the separation, so that its
    // search stays over three channels as well.
    for (const Case& c : {Case{HLColorTypes::kCMY, nullptr}, Case{HLColorTypes::kCMYK, gcr.GetPtr()}}) {
        HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(c.device), true);
        HLInvColorTrafoBuilder builder(kDeltaE2000, c.separation, nullptr, false);
        HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
        ASSERT_TRUE(chain.IsValid());
        std::vector<HLVector> targets;
        // Each ink takes the seven values 5, 20, 35, 50, 65, 80 and 95, which gives 7 * 7 * 7 =
        // 343 targets per printer.
        for (double cyan = 5; cyan < 100; cyan += 15)
            for (double magenta = 5; magenta < 100; magenta += 15)
                for (double yellow = 5; yellow < 100; yellow += 15) {
                    const HLVector cmy = InvTestCMY(cyan, magenta, yellow);
                    // With a separation the CMY mix goes through it first, so the target carries
                    // the black the chain itself would generate. All targets are stored before
                    // counting begins, which keeps the growth of the vector out of the result.
                    targets.push_back(printer->DoTrafo(c.separation ? c.separation->DoTrafo(cmy) : cmy));
                }
        // This first inversion has to stay outside the counted part, because it is the one allowed
        // to take storage.
        double sum = chain->DoTrafo(InvTestLab(50, 10, 10)).Sum();
        size_t withRequest = 0, requests = 0;
        for (const HLVector& target : targets) {
            // The counter restarts for each colour, so withRequest tells how many colours made a
            // request and requests how many were made in total. A single colour with three
            // requests adds 1 to the former and 3 to the latter.
            gAllocations = 0;
            gCountAllocations = true;
            sum += chain->DoTrafo(target).Sum();
            gCountAllocations = false;
            withRequest += gAllocations.load() != 0 ? 1 : 0;
            requests += static_cast<size_t>(gAllocations.load());
        }
        EXPECT_EQ(requests, 0u) << withRequest << " of " << targets.size() << " colours, device channels "
                                << HLColorTypeChannels(c.device);
        EXPECT_GT(sum, 0);
    }
}

TEST(HLInvColorTrafoBuilder, CMYKWithSeparationFollowsTheBlackGeneration)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLGCRSeparation> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
    HLInvColorTrafoBuilder builder(kDeltaE76, gcr.GetPtr(), nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    ASSERT_TRUE(chain.IsValid());
    // At least three elements are needed for the inverse, the separation behind it and the closing
    // element that takes CMYK to CMYK.
    ASSERT_GE(chain->GetCount(), 3);
    // Compares pointers: the chain has to hold the very separation object handed to the builder,
    // not an equal one.
    EXPECT_EQ(chain->Get(chain->GetCount() - 2), gcr.GetPtr());
    EXPECT_EQ(chain->GetLast()->GetDstType(HLColorTypes::kCMYK), HLColorTypes::kCMYK);
    HLInvColorTrafo* inverse = BuilderInverseOf(chain.GetPtr());
    ASSERT_NE(inverse, nullptr);
    // The search has three parameters although the printer has four inks, since black follows from
    // the CMY values through the separation.
    EXPECT_EQ(inverse->GetDstDim(0), 3);
    const HLColorDifference e76(kDeltaE76);
    for (const HLVector& cmy : {InvTestCMY(20, 40, 60), InvTestCMY(60, 50, 40), InvTestCMY(10, 80, 30)}) {
        // The target is printed from separated CMY. With a freely chosen black it might be a
        // colour that no CMY input of this separation prints.
        const HLVector target = printer->DoTrafo(gcr->DoTrafo(cmy));
        const HLVector found = chain->DoTrafo(target);
        ASSERT_EQ(found.GetDim(), 4);
        EXPECT_EQ(found.GetColorType(), HLColorTypes::kCMYK);
        // GetResult holds the CMY of the latest search, so it must be read after the chain has run
        // and before the next target. Separating it once more has to give the same black up to
        // rounding.
        EXPECT_NEAR(found.At(3), gcr->DoTrafo(inverse->GetResult()).At(3), 1e-9);
        EXPECT_LT(e76.Distance(target, printer->DoTrafo(found)), 1.0);
    }
}

namespace {

// A colour of the printer whose black and extra inks are those the colorimetric separation of
// the inverse gives it, found from the device colour by a few rounds of separating.
HLVector BuilderColorimetricTarget(HLInvColorTrafoCIESeparation& inverse, HLTrafo* printer, const HLVector& start)
{
    HLVector device = start;
    // Changing black and the extra inks changes the printed colour, which changes the inks the
    // separation wants, so the two are brought together by repetition. The number of rounds is
    // fixed at eight and nothing checks that the values have settled.
    for (int32_t round = 0; round < 8; ++round) {
        const HLVector e = inverse.GetOwnCIESeparation().DoTrafo(printer->DoTrafo(device));
        // Only channels from 3 on are replaced; cyan, magenta and yellow stay as given. A start of
        // 50, 40, 60, 20 keeps 50, 40, 60, and the 20 is merely the first guess for black.
        for (int32_t i = 3; i < device.GetDim(); ++i)
            device[i] = e.At(i);
    }
    // Hands back the printed colour, not the inks, because that is what the chain takes as input.
    return printer->DoTrafo(device);
}

}  // namespace

TEST(HLInvColorTrafoBuilder, CMYKWithoutSeparationTakesTheColorimetricRoad)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLInvColorTrafoBuilder builder;
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    ASSERT_TRUE(chain.IsValid());
    // Unlike the chain with a given separation this one has a single element: the black is found
    // inside the inverse, which delivers all four channels itself.
    ASSERT_EQ(chain->GetCount(), 1);
    auto* inverse = dynamic_cast<HLInvColorTrafoCIESeparation*>(chain->GetFirst());
    ASSERT_NE(inverse, nullptr);
    EXPECT_NE(inverse->GetRefTrafo()->DynamicCast("HLFastInkTrafo"), nullptr);
    EXPECT_EQ(inverse->GetCMYKInverse(), nullptr);
    // The colorimetric separation fixes the black and the search finds cyan, magenta and yellow
    // for every colour that black can reach.
    const HLColorDifference e76(kDeltaE76);
    for (const HLVector& cmyk : {InvTestCMYK(50, 40, 60, 20), InvTestCMYK(60, 50, 40, 30), InvTestCMYK(10, 80, 30, 10)}) {
        // The start values serve only to reach a consistent target. A colour printed with another
        // black than the inverse would choose might not be reachable once that black is fixed.
        const HLVector target = BuilderColorimetricTarget(*inverse, printer.GetPtr(), cmyk);
        const HLVector found = chain->DoTrafo(target);
        ASSERT_EQ(found.GetDim(), 4);
        EXPECT_LT(e76.Distance(target, printer->DoTrafo(found)), 1.0);
    }
}

TEST(HLInvColorTrafoBuilder, SixInksWithoutGenerationRunTheColorimetricRoadToTheEnd)
{
    // Cyan, magenta, yellow, black, a light cyan inside their gamut and an orange outside it.
    HLObjectPtr<HLSubstractiveInkTrafo> model = MultiColorTestPrinter(true, {{78, -11, -17}, kMultiColorOrange});
    // The ink model and the conversion behind it act as one printer that delivers Lab. The model
    // stays reachable by itself for its source type, which is needed to build six-channel vectors.
    HLObjectPtr<HLTrafoList> printer(new HLTrafoList(model.GetPtr()), true);
    printer->Append(new HLDefaultColorTrafo(0, HLColorTypes::kLab), true);
    HLInvColorTrafoBuilder builder(kDeltaE76, nullptr, nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    ASSERT_TRUE(chain.IsValid());
    auto* inverse = dynamic_cast<HLInvColorTrafoCIESeparation*>(chain->GetFirst());
    ASSERT_NE(inverse, nullptr);
    const HLColorDifference e76(kDeltaE76);
    const HLColorType type = model->GetSrcType();
    for (const std::vector<double>& d : std::vector<std::vector<double>>{
             {20, 40, 60, 0, 0, 0}, {0, 0, 0, 0, 0, 80}, {0, 20, 0, 0, 0, 60}, {0, 0, 0, 0, 70, 0}, {40, 30, 30, 20, 0, 0}}) {
        // Black, light cyan and orange in the list are only starting values. For 0, 0, 0, 0, 0, 80
        // the helper keeps the three zeros and replaces the 80 by what the separation gives.
        const HLVector target = BuilderColorimetricTarget(*inverse, printer.GetPtr(), HLVector(6, type, d.data()));
        const HLVector found = chain->DoTrafo(target);
        ASSERT_EQ(found.GetDim(), 6);
        EXPECT_LT(e76.Distance(target, printer->DoTrafo(found)), 1.0) << d[0] << " " << d[5];
    }
}

TEST(HLInvColorTrafoBuilder, MultiColorRoadCalculatesTheGeneration)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLMultiColorGeneration> generation(new HLMultiColorGeneration(HLMultiColorGeneration::kSubstitute), true);
    HLInvColorTrafoBuilder builder(0, nullptr, generation.GetPtr(), false);
    {
        // The chain is built only for its effect on the generation, which the builder calculates
        // for this printer in place. The block releases the chain before the mode of the
        // generation is changed.
        HLObjectPtr<HLTrafoList> c(builder.BuildInverse(printer.GetPtr()), true);
        EXPECT_TRUE(c.IsValid());
    }
    // A CMYK printer has no extra ink for any sector.
    EXPECT_EQ(generation->GetDstType(0), HLColorTypes::kCMYK);
    // The value -1 stands for a sector without an ink of its own.
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(generation->GetSectorInk(s), -1);
    // Modes below "Standard" take the colorimetric road instead.
    generation->SetMode(HLMultiColorGeneration::kPreserve);
    // Builder and generation are the same objects as before and only the mode differs, so the road
    // must be chosen anew at each call of BuildInverse.
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    EXPECT_NE(dynamic_cast<HLInvColorTrafoCIESeparation*>(chain->GetFirst()), nullptr);
}

TEST(HLInvColorTrafoBuilder, ManyInkModelsAreSearchedOverCMYThroughBothGenerations)
{
    // Seven inks: CMYK with orange, green and violet, in Lab.
    HLObjectPtr<HLSubstractiveInkTrafo> model =
        MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen, kMultiColorViolet});
    HLObjectPtr<HLTrafoList> printer(new HLTrafoList(model.GetPtr()), true);
    printer->Append(new HLDefaultColorTrafo(0, HLColorTypes::kLab), true);
    HLObjectPtr<HLGCRSeparation> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
    HLObjectPtr<HLMultiColorGeneration> generation(new HLMultiColorGeneration(HLMultiColorGeneration::kExtreme), true);
    HLInvColorTrafoBuilder builder(kDeltaE76, gcr.GetPtr(), generation.GetPtr(), false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    ASSERT_TRUE(chain.IsValid());
    // Calculated for the printer on the way.
    EXPECT_EQ(generation->GetDstType(0), model->GetSrcType());
    // Channels 0 to 3 are CMYK, so the extra inks have the indices 4, 5 and 6 in the order they
    // were given to the model: orange, green, violet.
    EXPECT_EQ(generation->GetSectorInk(0), 4);
    EXPECT_EQ(generation->GetSectorInk(1), 5);
    EXPECT_EQ(generation->GetSectorInk(2), 6);
    // The order matters: the separation first makes CMYK from CMY, and the generation then makes
    // the seven inks from CMYK. One more element closes the chain behind them.
    EXPECT_EQ(chain->Get(chain->GetCount() - 3), gcr.GetPtr());
    EXPECT_EQ(chain->Get(chain->GetCount() - 2), generation.GetPtr());
    HLInvColorTrafo* inverse = BuilderInverseOf(chain.GetPtr());
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse->GetDstDim(0), 3);
    const HLColorDifference e76(kDeltaE76);
    // The first three mixes each leave one of the inks low and so fall into the red, green and
    // blue hue ranges, where orange, green and violet ink can come into play. The last has equal
    // amounts.
    for (const HLVector& cmy : {InvTestCMY(0, 80, 90), InvTestCMY(80, 10, 90), InvTestCMY(70, 60, 5),
                                InvTestCMY(40, 40, 40)}) {
        // The target takes the same two steps, in the same order, as the chain does behind its
        // search, so its black and extra inks are ones the chain can produce.
        const HLVector device = generation->DoTrafo(gcr->DoTrafo(cmy));
        const HLVector target = printer->DoTrafo(device);
        const HLVector found = chain->DoTrafo(target);
        ASSERT_EQ(found.GetDim(), 7);
        EXPECT_LT(e76.Distance(target, printer->DoTrafo(found)), 1.0) << cmy.At(0) << " " << cmy.At(1);
        // The found colour is what both generations make of the CMY the search settled on.
        const HLVector separated = generation->DoTrafo(gcr->DoTrafo(inverse->GetResult()));
        for (int32_t i = 0; i < 7; ++i)
            EXPECT_NEAR(found.At(i), separated.At(i), 1e-9) << i;
    }
}

TEST(HLInvColorTrafoBuilder, LuvComparisonPutsAConversionInFront)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMY), true);
    HLInvColorTrafoBuilder builder(kDeltaLuv, nullptr, nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    ASSERT_EQ(chain->GetCount(), 2);
    // From outside the chain still takes Lab, although the inverse behind the conversion searches
    // in Luv.
    EXPECT_EQ(chain->GetFirst()->GetSrcType(), HLColorTypes::kLab);
    EXPECT_EQ(chain->GetFirst()->GetDstType(HLColorTypes::kLab), HLColorTypes::kLuv);
    HLInvColorTrafo* inverse = BuilderInverseOf(chain.GetPtr());
    EXPECT_EQ(inverse->GetSrcType(), HLColorTypes::kLuv);
    const HLVector target = printer->DoTrafo(InvTestCMY(30, 50, 20));
    // The distance is taken in Lab with E76, independent of the Luv comparison the search used.
    EXPECT_LT(HLColorDifference(kDeltaE76).Distance(target, printer->DoTrafo(chain->DoTrafo(target))), 1.0);
}

TEST(HLInvColorTrafoBuilder, LabXChainSetsTheWantedBlack)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLInvColorTrafoBuilder builder(kDeltaE76, nullptr, nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildLabXInverse(printer.GetPtr()), true);
    ASSERT_EQ(chain->GetCount(), 2);
    const HLVector lab = printer->DoTrafo(InvTestCMYK(30, 20, 10, 40));
    // The fourth component carries the wanted black. It is 40 like the black the Lab values were
    // printed with, so colour and black can be met together.
    const HLVector labX(4, HLColorTypes::kLabX, lab.At(0), lab.At(1), lab.At(2), 40);
    const HLVector found = chain->DoTrafo(labX);
    // Exact equality is meant: the wanted black is handed through and takes no part in the search.
    EXPECT_EQ(found.At(3), 40);
    // With black held, the remaining inks have to come back near the original mix, so cyan may be
    // at most 1.5 away from 30.
    EXPECT_NEAR(found.At(0), 30, 1.5);
}

TEST(HLOptimizeWithInvColorTrafo, FindsTheStoredColourNearTheIncomingSeparation)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLInvColorTrafoOptimizeCMY> inverse(new HLInvColorTrafoOptimizeCMY, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    HLOptimizeWithInvColorTrafo optimize;
    const HLVector wanted = printer->DoTrafo(InvTestCMYK(40, 30, 20, 25));
    optimize.SetRefVector(wanted);
    const HLVector same = InvTestCMYK(1, 2, 3, 4);
    // Without a reference inverse there is nothing to search with, and the incoming separation has
    // to come back unchanged even though a wanted colour is set.
    EXPECT_TRUE(VectorEqual(optimize.DoTrafo(same), same));
    optimize.SetRefTrafo(inverse.GetPtr(), false);
    // Cyan, magenta and yellow start at 10, well away from the 40, 30, 20 behind the wanted
    // colour, while black already has its value of 25. The search may move only the first three.
    const HLVector found = optimize.DoTrafo(InvTestCMYK(10, 10, 10, 25));
    EXPECT_EQ(found.At(3), 25);
    EXPECT_LT(HLColorDifference(0).Distance(printer->DoTrafo(found), wanted), 0.5);
}

TEST(HLInvColorTrafoBuilder, ReleasesReportOverReleasedMembers)
{
    // Kept as a plain pointer, since a smart pointer would release the object through the same
    // count of 0 at the end of the test.
    auto* broken = new BuilderBrokenTrafo;
    {
        HLInvColorTrafoBuilder builder(0, broken, nullptr, false);
        // Setting a null separation makes the builder release the one it holds, and that release
        // is where the count of 0 is noticed.
        const HLError e = Raised([&] { builder.SetSeparation(nullptr, false); });
        EXPECT_EQ(e.GetCode(), PtrInvalid);
        EXPECT_EQ(e.GetLine(), 270);
        // The destructor meets the same object: it reports instead of throwing.
    }
    // The qualified name calls the release of the base class directly. Two calls are needed: one
    // for the reference from new, one for the reference the builder took and could not give back.
    static_cast<HLObject*>(broken)->HLObject::Release();
    static_cast<HLObject*>(broken)->HLObject::Release();
}
