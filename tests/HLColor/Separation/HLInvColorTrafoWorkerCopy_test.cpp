#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLMergeColorTrafo.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/Separation/HLInvTestSupport.h"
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

// The clip whose reference vector the chain's first member sets is copied once for both places;
// a list whose members all keep no state is shared as it is.
TEST(HLInvColorTrafoWorkerCopy, TheClipThatTheChainSetsIsCopiedOnceAndStatelessListsAreShared)
{
    HLObjectPtr<HLClipBlackTrafo> clip(
        new HLClipBlackTrafo(InvTestLab(5, 0, 0), InvTestCMYK(80, 70, 70, 100)), true);
    HLObjectPtr<HLTrafo> identity(new HLUseRefTrafo(), true);
    HLObjectPtr<HLTrafoList> inner(new HLTrafoList(identity.GetPtr()), true);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(new HLSetRefVectorTrafo(clip.GetPtr(), false), true);
    chain->Append(inner.GetPtr(), false);
    chain->Append(clip.GetPtr(), false);

    HLObjectPtr<HLTrafo> copy(HLMakeWorkerCopy(chain.GetPtr()), true);
    auto* list = dynamic_cast<HLTrafoList*>(copy.GetPtr());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, chain.GetPtr());
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->Get(1), inner.GetPtr());
    auto* setter = dynamic_cast<HLSetRefVectorTrafo*>(list->Get(0));
    ASSERT_NE(setter, nullptr);
    EXPECT_NE(list->Get(2), clip.GetPtr());
    EXPECT_EQ(setter->GetRefTrafo(), list->Get(2));
    EXPECT_EQ(copy->GetRefCount(), 1);
    // Both answer alike: the copy's clip gets its reference from the copy's setter.
    const HLVector dark = InvTestCMYK(90, 85, 85, 100);
    EXPECT_TRUE(WorkerCopySameBits(copy->DoTrafo(dark), chain->DoTrafo(dark)));
    // A setter whose target the workers would share cannot be copied.
    HLObjectPtr<HLTrafoList> toShared(new HLTrafoList(), true);
    toShared->Append(new HLSetRefVectorTrafo(identity.GetPtr(), false), true);
    EXPECT_EQ(HLMakeWorkerCopy(toShared.GetPtr()), nullptr);
}

TEST(HLInvColorTrafoWorkerCopy, ASearchWithoutACopyLeavesItsChainUnshared)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMY), true);
    HLObjectPtr<HLInvColorTrafo> plain(new HLInvColorTrafo, true);
    plain->SetRefTrafo(printer.GetPtr(), false);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(plain.GetPtr()), true);
    EXPECT_EQ(HLMakeWorkerCopy(chain.GetPtr()), nullptr);
}

TEST(HLInvColorTrafoWorkerCopy, ACopiedSearchFindsWhatTheOriginalFindsInAnyOrderOnAnotherThread)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLGCRSeparation> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
    HLInvColorTrafoBuilder builder(kDeltaE2000, gcr.GetPtr(), nullptr, false);
    HLObjectPtr<HLTrafoList> chain(builder.BuildInverse(printer.GetPtr()), true);
    ASSERT_TRUE(chain.IsValid());
    HLObjectPtr<HLTrafo> copy(HLMakeWorkerCopy(chain.GetPtr()), true);
    ASSERT_TRUE(copy.IsValid());
    auto* original = dynamic_cast<HLInvColorTrafoEx*>(FindTrafoByClass(chain.GetPtr(), "HLInvColorTrafoEx"));
    auto* copied = dynamic_cast<HLInvColorTrafoEx*>(FindTrafoByClass(copy.GetPtr(), "HLInvColorTrafoEx"));
    ASSERT_NE(original, nullptr);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(original, copied);
    // The sampled link is shared; the copy's start finder was built before the copy was made.
    EXPECT_NE(copied->GetRefTrafo(), nullptr);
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

TEST(HLInvColorTrafoWorkerCopy, ACopiedFreeBlackSearchHasItsOwnSeparationInverseAndAnswersAlike)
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

    HLObjectPtr<HLTrafo> copy(HLMakeWorkerCopy(free.GetPtr()), true);
    auto* copied = dynamic_cast<HLInvColorTrafoFreeBlack*>(copy.GetPtr());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, free.GetPtr());
    EXPECT_NE(copied->GetSeparationInverse(), free->GetSeparationInverse());
    EXPECT_NE(copied->GetRefTrafo(), nullptr);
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
