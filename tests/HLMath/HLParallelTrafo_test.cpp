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

namespace {

// Keeps what it converts last and the threads it ran on, as a search keeps its target; the
// answer depends on the input alone. A column whose first value is -13 raises ArgErr.
class ParallelTrafoRecorder : public HLTrafo
{
public:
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

TEST(HLParallelTrafo, WorkersWithTransformsOfTheirOwnGiveTheSerialMatrix)
{
    HLScopedEnv threads("HL_THREADS", "4");
    const HLMatrix in = ParallelTrafoColumns(3000);
    HLObjectPtr<ParallelTrafoRecorder> first(new ParallelTrafoRecorder, true);
    HLObjectPtr<ParallelTrafoRecorder> serial(new ParallelTrafoRecorder, true);
    std::vector<HLObjectPtr<ParallelTrafoRecorder>> made;
    const HLTrafoMaker maker = [&made]() {
        made.emplace_back(new ParallelTrafoRecorder, true);
        made.back()->AddRef();
        return made.back().GetPtr();
    };
    const HLMatrix parallel = HLParallelTrafoMatrix(first.GetPtr(), maker, in, nullptr);
    EXPECT_TRUE(ParallelTrafoSame(parallel, serial->DoTrafoMatrix(in, nullptr)));
    ASSERT_EQ(made.size(), 3u);
    // Every transform runs on one thread: the first on the calling thread's first column and one
    // worker's, the others on their worker's alone (if it got columns at all).
    EXPECT_LE(first->ThreadCount(), 2u);
    for (const auto& t : made)
        EXPECT_LE(t->ThreadCount(), 1u);
}

TEST(HLParallelTrafo, OneWorkerOrNoMakerConvertsOnTheCallingThread)
{
    const HLMatrix in = ParallelTrafoColumns(500);
    int32_t makes = 0;
    const HLTrafoMaker maker = [&makes]() {
        ++makes;
        return new ParallelTrafoRecorder;
    };
    HLObjectPtr<ParallelTrafoRecorder> reference(new ParallelTrafoRecorder, true);
    const HLMatrix expected = reference->DoTrafoMatrix(in, nullptr);
    {
        HLScopedEnv threads("HL_THREADS", "1");
        HLObjectPtr<ParallelTrafoRecorder> t(new ParallelTrafoRecorder, true);
        EXPECT_TRUE(ParallelTrafoSame(HLParallelTrafoMatrix(t.GetPtr(), maker, in, nullptr), expected));
        EXPECT_EQ(t->ThreadCount(), 1u);
    }
    HLScopedEnv threads("HL_THREADS", "8");
    HLObjectPtr<ParallelTrafoRecorder> t(new ParallelTrafoRecorder, true);
    EXPECT_TRUE(ParallelTrafoSame(HLParallelTrafoMatrix(t.GetPtr(), HLTrafoMaker(), in, nullptr), expected));
    EXPECT_EQ(t->ThreadCount(), 1u);
    EXPECT_EQ(makes, 0);
    // A single column leaves nothing to share out.
    EXPECT_TRUE(ParallelTrafoSame(HLParallelTrafoMatrix(t.GetPtr(), maker, ParallelTrafoColumns(1), nullptr),
                                  reference->DoTrafoMatrix(ParallelTrafoColumns(1), nullptr)));
    EXPECT_EQ(makes, 0);
}

TEST(HLParallelTrafo, AWorkersFailureReachesTheCaller)
{
    HLScopedEnv threads("HL_THREADS", "3");
    HLMatrix in = ParallelTrafoColumns(2000);
    in.GetRef(0, 1500) = -13;
    HLObjectPtr<ParallelTrafoRecorder> t(new ParallelTrafoRecorder, true);
    const HLError error = Raised([&] {
        HLParallelTrafoMatrix(t.GetPtr(), [] { return new ParallelTrafoRecorder; }, in, nullptr);
    });
    EXPECT_EQ(error.GetCode(), ArgErr);
    EXPECT_EQ(error.GetLine(), 13);
}

TEST(HLParallelTrafo, AMakerWithoutACopyLeavesTheTransformOnOneThread)
{
    HLScopedEnv threads("HL_THREADS", "4");
    const HLMatrix in = ParallelTrafoColumns(800);
    HLObjectPtr<ParallelTrafoRecorder> t(new ParallelTrafoRecorder, true);
    HLObjectPtr<ParallelTrafoRecorder> reference(new ParallelTrafoRecorder, true);
    int32_t asked = 0;
    const HLTrafoMaker none = [&asked]() -> HLTrafo* {
        ++asked;
        return nullptr;
    };
    EXPECT_TRUE(ParallelTrafoSame(HLParallelTrafoMatrix(t.GetPtr(), none, in, nullptr),
                                  reference->DoTrafoMatrix(in, nullptr)));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(t->ThreadCount(), 1u);
}
