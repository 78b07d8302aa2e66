#include "HLColor/Separation/HLWorkerCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLMergeColorTrafo.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/Separation/HLInvTestSupport.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLMath/HLEvaluateTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

bool WorkerCopySameBits(const HLVector& a, const HLVector& b)
{
    return a.GetDim() == b.GetDim() && a.GetColorType() == b.GetColorType() &&
           std::memcmp(a.GetData(), b.GetData(), sizeof(double) * a.GetDim()) == 0;
}

// Colours of the printer's gamut and outside it, in an order that differs between calls.
std::vector<HLVector> WorkerCopyTargets(bool reversed)
{
    std::vector<HLVector> targets;
    for (double l = 10; l <= 95; l += 17)
        for (double a = -70; a <= 70; a += 35)
            for (double b = -70; b <= 70; b += 35)
                targets.push_back(InvTestLab(l, a, b));
    if (reversed)
        std::reverse(targets.begin(), targets.end());
    return targets;
}

}  // namespace

TEST(HLWorkerCopy, ChainsAreCopiedAndMembersThatKeepNoStateAreShared)
{
    HLObjectPtr<HLClipBlackTrafo> clip(
        new HLClipBlackTrafo(InvTestLab(5, 0, 0), InvTestCMYK(80, 70, 70, 100)), true);
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLTrafoList> inner(new HLTrafoList(printer.GetPtr()), true);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(new HLSetRefVectorTrafo(clip.GetPtr(), false), true);
    chain->Append(inner.GetPtr(), false);
    chain->Append(clip.GetPtr(), false);

    HLObjectPtr<HLTrafo> copy(HLCopyForWorker(chain.GetPtr()), true);
    auto* list = dynamic_cast<HLTrafoList*>(copy.GetPtr());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, chain.GetPtr());
    ASSERT_EQ(list->GetCount(), 3);
    // The list inside is a new list holding the same stateless printer.
    auto* innerCopy = dynamic_cast<HLTrafoList*>(list->Get(1));
    ASSERT_NE(innerCopy, nullptr);
    EXPECT_NE(innerCopy, inner.GetPtr());
    EXPECT_EQ(innerCopy->Get(0), printer.GetPtr());
    // The clip whose reference vector the first member sets is copied once for both places.
    auto* setter = dynamic_cast<HLSetRefVectorTrafo*>(list->Get(0));
    ASSERT_NE(setter, nullptr);
    EXPECT_NE(list->Get(2), clip.GetPtr());
    EXPECT_EQ(setter->GetRefTrafo(), list->Get(2));
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(HLCopyForWorker(nullptr), nullptr);
}

TEST(HLWorkerCopy, ChainsWithASearchThatHasNoCopyStayOnOneThread)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMY), true);
    HLObjectPtr<HLInvColorTrafo> plain(new HLInvColorTrafo, true);
    plain->SetRefTrafo(printer.GetPtr(), false);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(plain.GetPtr()), true);
    EXPECT_EQ(HLCopyForWorker(chain.GetPtr()), nullptr);
    HLObjectPtr<HLMultiColorGeneration> generation(new HLMultiColorGeneration(HLMultiColorGeneration::kExtreme), true);
    HLObjectPtr<HLTrafoList> withGeneration(new HLTrafoList(printer.GetPtr(), generation.GetPtr()), true);
    EXPECT_EQ(HLWorkerCopyMaker(withGeneration.GetPtr())(), nullptr);
    // A formula parses its text anew at every colour, in the one parser it has.
    HLObjectPtr<HLTrafoList> withFormula(new HLTrafoList(printer.GetPtr()), true);
    withFormula->Append(new HLEvaluateTrafo("x1=0;x2=0;"), true);
    EXPECT_EQ(HLCopyForWorker(withFormula.GetPtr()), nullptr);
}

TEST(HLWorkerCopy, ACopiedSearchFindsWhatTheOriginalFindsInAnyOrderOnAnotherThread)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLGCRSeparation> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
    HLInvColorTrafoBuilder builder(kDeltaE2000, gcr.GetPtr(), nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    ASSERT_TRUE(chain.IsValid());
    const HLTrafoMaker maker = HLWorkerCopyMaker(chain.GetPtr());
    HLObjectPtr<HLTrafo> copy(maker(), true);
    ASSERT_TRUE(copy.IsValid());
    auto* original = dynamic_cast<HLInvColorTrafoEx*>(FindTrafoByClass(chain.GetPtr(), "HLInvColorTrafoEx"));
    auto* copied = dynamic_cast<HLInvColorTrafoEx*>(FindTrafoByClass(copy.GetPtr(), "HLInvColorTrafoEx"));
    ASSERT_NE(original, nullptr);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(original, copied);
    // The sampled link is shared; the copy's start finder was built before the copy was made.
    EXPECT_EQ(copied->GetRefTrafo(), original->GetRefTrafo());
    EXPECT_NE(copied->GetFinder().GetSrcType(), 0u);

    const std::vector<HLVector> forward = WorkerCopyTargets(false);
    const std::vector<HLVector> backward = WorkerCopyTargets(true);
    std::vector<HLVector> fromCopy(backward.size());
    std::thread worker([&] {
        for (size_t i = 0; i < backward.size(); ++i)
            fromCopy[i] = copy->DoTrafo(backward[i]);
    });
    std::vector<HLVector> fromOriginal;
    for (const HLVector& target : forward)
        fromOriginal.push_back(chain->DoTrafo(target));
    worker.join();
    for (size_t i = 0; i < forward.size(); ++i)
        EXPECT_TRUE(WorkerCopySameBits(fromOriginal[i], fromCopy[forward.size() - 1 - i])) << "colour " << i;
}

TEST(HLWorkerCopy, ACopiedFreeBlackSearchHasItsOwnSeparationInverseAndAnswersAlike)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLGCRSeparation> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 200), true);
    HLInvColorTrafoBuilder builder(kDeltaE76, gcr.GetPtr(), nullptr, false);
    HLObjectPtr<HLTrafoList> separationInverse(builder.BuildInverse(printer.GetPtr()), true);
    HLObjectPtr<HLInvColorTrafoFreeBlack> free(new HLInvColorTrafoFreeBlack(), true);
    free->SetRefTrafo(printer.GetPtr(), false);
    free->SetColorDifferenceMethod(kDeltaE76);
    free->SetSeparationInverse(separationInverse.GetPtr(), false);
    free->SetInkLimits(InvTestCMYK(100, 100, 100, 100), 200);
    free->SetErrorLimit(0.1);

    HLObjectPtr<HLTrafo> copy(HLCopyForWorker(free.GetPtr()), true);
    auto* copied = dynamic_cast<HLInvColorTrafoFreeBlack*>(copy.GetPtr());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, free.GetPtr());
    EXPECT_NE(copied->GetSeparationInverse(), free->GetSeparationInverse());
    EXPECT_EQ(copied->GetRefTrafo(), free->GetRefTrafo());
    EXPECT_EQ(copied->GetErrorLimit(), free->GetErrorLimit());
    EXPECT_EQ(copied->GetInkTotal(), 200);

    const std::vector<HLVector> forward = WorkerCopyTargets(false);
    const std::vector<HLVector> backward = WorkerCopyTargets(true);
    std::vector<HLVector> fromCopy(backward.size());
    std::vector<double> copyErrors(backward.size());
    std::thread worker([&] {
        for (size_t i = 0; i < backward.size(); ++i) {
            fromCopy[i] = copied->DoTrafo(backward[i]);
            copyErrors[i] = copied->GetSeparationError();
        }
    });
    std::vector<HLVector> fromOriginal;
    std::vector<double> errors;
    for (const HLVector& target : forward) {
        fromOriginal.push_back(free->DoTrafo(target));
        errors.push_back(free->GetSeparationError());
    }
    worker.join();
    for (size_t i = 0; i < forward.size(); ++i) {
        const size_t j = forward.size() - 1 - i;
        EXPECT_TRUE(WorkerCopySameBits(fromOriginal[i], fromCopy[j])) << "colour " << i;
        EXPECT_EQ(errors[i], copyErrors[j]) << "colour " << i;
    }
}
