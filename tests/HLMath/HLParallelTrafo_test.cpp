#include "HLMath/HLParallelTrafo.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafoList.h"
#include "HLTools/HLParallelLoop.h"

namespace {

// Keeps what it converts last and the threads it ran on, as a search keeps its target; the
// answer depends on the input alone. A column whose first value is -13 raises ArgErr. With a
// list of copies its worker copies are new recorders kept there; without, it cannot be shared.
class ParallelTrafoRecorder : public HLTrafo
{
public:
    explicit ParallelTrafoRecorder(std::vector<HLObjectPtr<ParallelTrafoRecorder>>* made = nullptr) : made_(made) {}
    HLTrafo* MakeWorkerCopy(HLWorkerCopies&) override
    {
        if (!made_)
            return nullptr;
        made_->emplace_back(new ParallelTrafoRecorder(made_), true);
        made_->back()->AddRef();
        return made_->back().GetPtr();
    }
    int32_t GetSrcDim() const override { return 2; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override
    {
        {
            std::lock_guard<std::mutex> guard(threadsMutex_);
            threads_.insert(std::this_thread::get_id());
        }
        last_ = in;
        if (last_.At(0) == -13)
            HLRaise(ArgErr, nullptr, "test", 13);
        return HLVector(3, 0, last_.At(0) * 2, last_.At(0) - last_.At(1), last_.At(1) * last_.At(1));
    }
    size_t ThreadCount() const
    {
        std::lock_guard<std::mutex> guard(threadsMutex_);
        return threads_.size();
    }

private:
    std::vector<HLObjectPtr<ParallelTrafoRecorder>>* made_;
    HLVector last_;
    mutable std::mutex threadsMutex_;
    std::set<std::thread::id> threads_;
};

// Runs of equal columns among them, which the serial conversion computes once.
HLMatrix ParallelTrafoColumns(int32_t n)
{
    HLMatrix m(2, n);
    for (int32_t c = 0; c < n; ++c) {
        m.GetRef(0, c) = (c / 3) * 0.5;
        m.GetRef(1, c) = 7 - (c / 3) * 0.25;
    }
    return m;
}

bool ParallelTrafoSame(const HLMatrix& a, const HLMatrix& b)
{
    return a.GetHeight() == b.GetHeight() && a.GetWidth() == b.GetWidth() && a.GetColorType() == b.GetColorType() &&
           std::memcmp(a.GetData(), b.GetData(), sizeof(double) * a.GetHeight() * a.GetWidth()) == 0;
}

}  // namespace

TEST(HLParallelTrafo, WorkersWithCopiesOfTheirOwnGiveTheSerialMatrix)
{
    HLScopedEnv threads("HL_THREADS", "4");
    const HLMatrix in = ParallelTrafoColumns(3000);
    std::vector<HLObjectPtr<ParallelTrafoRecorder>> made;
    HLObjectPtr<ParallelTrafoRecorder> first(new ParallelTrafoRecorder(&made), true);
    HLObjectPtr<ParallelTrafoRecorder> serial(new ParallelTrafoRecorder, true);
    const HLMatrix parallel = HLParallelTrafoMatrix(first.GetPtr(), in, nullptr);
    EXPECT_TRUE(ParallelTrafoSame(parallel, serial->DoTrafoMatrix(in, nullptr)));
    ASSERT_EQ(made.size(), 3u);
    // Every transform runs on one thread: the first on the calling thread's first column and one
    // worker's, the others on their worker's alone (if it got columns at all).
    EXPECT_LE(first->ThreadCount(), 2u);
    for (const auto& t : made)
        EXPECT_LE(t->ThreadCount(), 1u);
}

TEST(HLParallelTrafo, OneWorkerOrATransformWithoutCopiesConvertsOnTheCallingThread)
{
    const HLMatrix in = ParallelTrafoColumns(500);
    std::vector<HLObjectPtr<ParallelTrafoRecorder>> made;
    HLObjectPtr<ParallelTrafoRecorder> reference(new ParallelTrafoRecorder, true);
    const HLMatrix expected = reference->DoTrafoMatrix(in, nullptr);
    {
        HLScopedEnv threads("HL_THREADS", "1");
        HLObjectPtr<ParallelTrafoRecorder> t(new ParallelTrafoRecorder(&made), true);
        EXPECT_TRUE(ParallelTrafoSame(HLParallelTrafoMatrix(t.GetPtr(), in, nullptr), expected));
        EXPECT_EQ(t->ThreadCount(), 1u);
        // A single column leaves nothing to share out.
        HLScopedEnv more("HL_THREADS", "8");
        EXPECT_TRUE(ParallelTrafoSame(HLParallelTrafoMatrix(t.GetPtr(), ParallelTrafoColumns(1), nullptr),
                                      reference->DoTrafoMatrix(ParallelTrafoColumns(1), nullptr)));
        EXPECT_TRUE(made.empty());
    }
    HLScopedEnv threads("HL_THREADS", "8");
    HLObjectPtr<ParallelTrafoRecorder> t(new ParallelTrafoRecorder, true);
    std::vector<HLTrafo*> unshared;
    HLWatchUnsharedTrafos([&unshared](HLTrafo* trafo) { unshared.push_back(trafo); });
    EXPECT_TRUE(ParallelTrafoSame(HLParallelTrafoMatrix(t.GetPtr(), in, nullptr), expected));
    HLWatchUnsharedTrafos(nullptr);
    EXPECT_EQ(t->ThreadCount(), 1u);
    EXPECT_EQ(unshared, std::vector<HLTrafo*>{t.GetPtr()});
}

// A loop's body that converts a matrix does so on its own thread, without copies.
TEST(HLParallelTrafo, AMatrixInsideALoopsBodyMakesNoCopies)
{
    HLScopedEnv threads("HL_THREADS", "4");
    const HLMatrix in = ParallelTrafoColumns(600);
    HLObjectPtr<ParallelTrafoRecorder> reference(new ParallelTrafoRecorder, true);
    const HLMatrix expected = reference->DoTrafoMatrix(in, nullptr);
    constexpr int32_t kOuter = 4;
    std::vector<std::vector<HLObjectPtr<ParallelTrafoRecorder>>> made(kOuter);
    std::vector<HLObjectPtr<ParallelTrafoRecorder>> recorders;
    for (int32_t i = 0; i < kOuter; ++i)
        recorders.emplace_back(new ParallelTrafoRecorder(&made[i]), true);
    std::vector<char> same(kOuter, 0);
    HLParallelFor(
        kOuter, kOuter,
        [&](int32_t, int32_t i) {
            same[i] = ParallelTrafoSame(HLParallelTrafoMatrix(recorders[i].GetPtr(), in, nullptr), expected);
        },
        nullptr);
    for (int32_t i = 0; i < kOuter; ++i) {
        EXPECT_TRUE(same[i]) << i;
        EXPECT_TRUE(made[i].empty()) << i;
        EXPECT_EQ(recorders[i]->ThreadCount(), 1u) << i;
    }
}

TEST(HLParallelTrafo, AWorkersFailureReachesTheCaller)
{
    HLScopedEnv threads("HL_THREADS", "3");
    HLMatrix in = ParallelTrafoColumns(2000);
    in.GetRef(0, 1500) = -13;
    std::vector<HLObjectPtr<ParallelTrafoRecorder>> made;
    HLObjectPtr<ParallelTrafoRecorder> t(new ParallelTrafoRecorder(&made), true);
    const HLError error = Raised([&] { HLParallelTrafoMatrix(t.GetPtr(), in, nullptr); });
    EXPECT_EQ(error.GetCode(), ArgErr);
    EXPECT_EQ(error.GetLine(), 13);
}

// A transform whose conversions change nothing in it serves every worker as it is, and a chain
// of such members is itself; a member that two places hold stays one object in a copy, and one
// member that cannot be shared leaves the whole chain unshared.
TEST(HLParallelTrafo, ChainsCopyTheirMembersThroughTheirOwnAnswers)
{
    std::vector<HLObjectPtr<ParallelTrafoRecorder>> made;
    HLObjectPtr<ParallelTrafoRecorder> copied(new ParallelTrafoRecorder(&made), true);
    HLObjectPtr<HLTrafo> shared(new HLUseRefTrafo(), true);
    HLObjectPtr<HLTrafoList> plain(new HLTrafoList(shared.GetPtr(), shared.GetPtr()), true);
    HLObjectPtr<HLTrafo> same(HLMakeWorkerCopy(plain.GetPtr()), true);
    EXPECT_EQ(same.GetPtr(), plain.GetPtr());

    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(shared.GetPtr(), copied.GetPtr(), plain.GetPtr(), copied.GetPtr()), true);
    HLObjectPtr<HLTrafo> copy(HLMakeWorkerCopy(chain.GetPtr()), true);
    auto* list = dynamic_cast<HLTrafoList*>(copy.GetPtr());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list, chain.GetPtr());
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->Get(0), shared.GetPtr());
    EXPECT_EQ(list->Get(2), plain.GetPtr());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(list->Get(1), made[0].GetPtr());
    EXPECT_EQ(list->Get(3), made[0].GetPtr());
    EXPECT_EQ(copy->GetRefCount(), 1);

    HLObjectPtr<ParallelTrafoRecorder> unshareable(new ParallelTrafoRecorder, true);
    HLObjectPtr<HLTrafo> proxy(new HLUseRefTrafo(unshareable.GetPtr(), false), true);
    HLObjectPtr<HLTrafoList> outer(new HLTrafoList(copied.GetPtr()), true);
    outer->Append(new HLTrafoList(shared.GetPtr(), proxy.GetPtr()), true);
    EXPECT_EQ(HLMakeWorkerCopy(outer.GetPtr()), nullptr);
    EXPECT_EQ(HLMakeWorkerCopy(nullptr), nullptr);
}
