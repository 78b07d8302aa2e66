#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/Spot/HLSpotTestSupport.h"
#include "HLColor/Spot/HLTrafoCacheMgr.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLTrafoList.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kXYZ;

// A profile that counts the transforms it builds and hands out chains of chosen types, with a
// chosen description, ID and table grid; it can be told to fail or to take its time.
class HLSpotProfileDouble : public HLICCProfile
{
public:
    HLSpotProfileDouble(const char* description, uint8_t idByte, HLColorType device = kCMYK,
                        HLColorType pcs = kXYZ, int32_t tableGrid = 17)
        : device_(device), pcs_(pcs), tableGrid_(tableGrid)
    {
        if (description)
            SetDescription(description);
        uint8_t id[16] = {};
        id[15] = idByte;
        SetProfileID(id);
    }
    HLTrafo* CreateDeviceToPCSTrafo(int32_t intent, int32_t gridPoints, int32_t* usedGridPoints) override
    {
        ++builds;
        lastGrid = gridPoints;
        lastIntent = intent;
        if (delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (fail)
            HLRaise(TrafoCreationErr, nullptr, "test", 1);
        if (usedGridPoints)
            *usedGridPoints = tableGrid_;
        lastChain = new HLTestTypedTrafo(device_, pcs_);
        return lastChain;
    }
    HLTrafo* CreatePCSToDeviceTrafo(int32_t intent, int32_t gridPoints, int32_t*) override
    {
        ++builds;
        lastGrid = gridPoints;
        lastIntent = intent;
        lastChain = new HLTestTypedTrafo(pcs_, device_);
        return lastChain;
    }

    std::atomic<int32_t> builds{0};
    int32_t lastGrid = 0;
    int32_t lastIntent = 0;
    int32_t delayMs = 0;
    bool fail = false;
    HLTrafo* lastChain = nullptr;  // borrowed

private:
    HLColorType device_;
    HLColorType pcs_;
    int32_t tableGrid_;
};

HLObjectPtr<HLTrafo> SpotOwned(HLTrafo* trafo)
{
    return HLObjectPtr<HLTrafo>(trafo, true);
}

// Spread over the CMYK cube.
HLVector SpotSample(int32_t i)
{
    return HLVector(4, kCMYK, (i * 37) % 101, (i * 53) % 101, (i * 71) % 101, (i * 13) % 101);
}

std::string SpotIDKey(const char* description, uint8_t idByte)
{
    return std::string(description) + "|000000000000000000000000000000" + (idByte < 16 ? "0" : "") +
           HLString().Format("%x", static_cast<unsigned>(idByte)).GetCString();
}

}  // namespace

// Each test starts and ends with a fresh process-wide cache.
class HLTrafoCacheMgrTest : public ::testing::Test
{
protected:
    void SetUp() override { HLTrafoCacheMgr::DeleteInstance(); }
    void TearDown() override { HLTrafoCacheMgr::DeleteInstance(); }
    HLTrafoCacheMgr& Cache() { return *HLTrafoCacheMgr::GetInstance(); }
};

TEST_F(HLTrafoCacheMgrTest, OneKeyBuildsOnceAndHandsOutReferences)
{
    HLObjectPtr<HLSpotProfileDouble> profile(new HLSpotProfileDouble("Press", 1), true);
    HLTrafo* first = Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 3, 0, 0);
    const int32_t count = first->GetRefCount();
    HLTrafo* second = Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 3, 0, 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetRefCount(), count + 1);
    EXPECT_EQ(profile->builds.load(), 1);
    // The chain is asked for unsampled, intent as given.
    EXPECT_EQ(profile->lastGrid, -3);
    EXPECT_EQ(profile->lastIntent, 3);
    EXPECT_TRUE(Cache().Contains("DCS2PCS", SpotIDKey("Press", 1).c_str(), "3,0,0"));
    first->Release();
    second->Release();
    EXPECT_EQ(first->GetRefCount(), 1);  // the cache's own
    HLTrafo* back = Cache().GetPCSToDeviceTrafo(profile.GetPtr(), 3);
    EXPECT_TRUE(Cache().Contains("PCS2DCS", SpotIDKey("Press", 1).c_str(), "3"));
    EXPECT_EQ(back, profile->lastChain);
    EXPECT_EQ(profile->builds.load(), 2);
    SpotOwned(back);
    SpotOwned(Cache().GetPCSToDeviceTrafo(profile.GetPtr(), 3));
    EXPECT_EQ(profile->builds.load(), 2);
    EXPECT_EQ(Cache().GetCount(), 2);
}

TEST_F(HLTrafoCacheMgrTest, GridDecidesBetweenChainAndTable)
{
    HLObjectPtr<HLSpotProfileDouble> profile(new HLSpotProfileDouble("Press", 1), true);
    // Grid -3: the profile's own chain.
    auto chain = SpotOwned(Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 3, -3, 0));
    EXPECT_EQ(chain.GetPtr(), profile->lastChain);
    // Grid 0: a link table at the grid of the profile's table.
    auto table = SpotOwned(Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 3, 0, 0));
    auto* link = static_cast<HLLinkGenericTrafo*>(table->DynamicCast("HLLinkGenericTrafo"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetGridPoints(), 17);
    EXPECT_EQ(link->GetSrcType(), kCMYK);
    // An explicit grid wins.
    auto nine = SpotOwned(Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 3, 9, 0));
    auto* nineLink = static_cast<HLLinkGenericTrafo*>(nine->DynamicCast("HLLinkGenericTrafo"));
    ASSERT_NE(nineLink, nullptr);
    EXPECT_EQ(nineLink->GetGridPoints(), 9);
    // The table converts as the chain does.
    const HLVector cmyk(4, kCMYK, 40.0, 20.0, 60.0, 10.0);
    const HLVector exact = chain->DoTrafo(cmyk);
    const HLVector sampled = table->DoTrafo(cmyk);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(sampled.At(i), exact.At(i), 0.05) << i;
    EXPECT_EQ(profile->builds.load(), 3);

    // Seventeen source channels are never sampled.
    HLObjectPtr<HLSpotProfileDouble> wide(
        new HLSpotProfileDouble("Wide", 2, HLColorTypeForChannels(17), kXYZ, 5), true);
    auto unsampled = SpotOwned(Cache().GetDeviceToPCSTrafo(wide.GetPtr(), 3, 0, 0));
    EXPECT_EQ(unsampled.GetPtr(), wide->lastChain);
    EXPECT_EQ(unsampled->GetSrcDim(), 17);
}

TEST_F(HLTrafoCacheMgrTest, PCSTypeAppendsOneConversionBeforeSampling)
{
    HLObjectPtr<HLSpotProfileDouble> profile(new HLSpotProfileDouble("Press", 1), true);
    auto listed = SpotOwned(Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 27, -3, kLab));
    EXPECT_TRUE(Cache().Contains("DCS2PCS", SpotIDKey("Press", 1).c_str(), "27,-3,1281450528"));
    auto* list = static_cast<HLTrafoList*>(listed->DynamicCast("HLTrafoList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->Get(0), profile->lastChain);
    EXPECT_EQ(list->Get(1)->GetSrcType(), kXYZ);
    EXPECT_EQ(list->Get(1)->GetDstType(0), kLab);
    const HLVector cmyk(4, kCMYK, 40.0, 50.0, 60.0, 0.0);
    ExpectColor(listed->DoTrafo(cmyk), kLab, std::vector<double>{
                    HLColorConvert(kLab, HLVector(3, kXYZ, 40.0, 50.0, 60.0)).At(0),
                    HLColorConvert(kLab, HLVector(3, kXYZ, 40.0, 50.0, 60.0)).At(1),
                    HLColorConvert(kLab, HLVector(3, kXYZ, 40.0, 50.0, 60.0)).At(2)},
                1e-9);
    auto sampled = SpotOwned(Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 27, 0, kLab));
    EXPECT_TRUE(Cache().Contains("DCS2PCS", SpotIDKey("Press", 1).c_str(), "27,0,1281450528"));
    EXPECT_NE(sampled->DynamicCast("HLLinkGenericTrafo"), nullptr);
    EXPECT_EQ(sampled->GetDstType(0), kLab);
    // The chain's own type adds nothing.
    auto same = SpotOwned(Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 3, -3, kXYZ));
    EXPECT_EQ(same.GetPtr(), profile->lastChain);
}

TEST_F(HLTrafoCacheMgrTest, ProfilesAreKeyedByDescriptionAndID)
{
    HLObjectPtr<HLSpotProfileDouble> a(new HLSpotProfileDouble("Press", 1), true);
    HLObjectPtr<HLSpotProfileDouble> sameID(new HLSpotProfileDouble("Press", 1), true);
    HLObjectPtr<HLSpotProfileDouble> otherID(new HLSpotProfileDouble("Press", 2), true);
    HLObjectPtr<HLSpotProfileDouble> unnamed(new HLSpotProfileDouble(nullptr, 3), true);
    auto ta = SpotOwned(Cache().GetDeviceToPCSTrafo(a.GetPtr(), 3, -3, 0));
    auto tb = SpotOwned(Cache().GetDeviceToPCSTrafo(sameID.GetPtr(), 3, -3, 0));
    auto tc = SpotOwned(Cache().GetDeviceToPCSTrafo(otherID.GetPtr(), 3, -3, 0));
    EXPECT_EQ(tb.GetPtr(), ta.GetPtr());
    EXPECT_EQ(sameID->builds.load(), 0);
    EXPECT_NE(tc.GetPtr(), ta.GetPtr());
    EXPECT_EQ(otherID->builds.load(), 1);
    auto tu = SpotOwned(Cache().GetDeviceToPCSTrafo(unnamed.GetPtr(), 3, -3, 0));
    auto tu2 = SpotOwned(Cache().GetDeviceToPCSTrafo(unnamed.GetPtr(), 3, -3, 0));
    EXPECT_EQ(tu.GetPtr(), tu2.GetPtr());
    EXPECT_EQ(HLTrafoCacheMgr::ProfileKey(unnamed.GetPtr()), SpotIDKey("", 3).c_str());
    EXPECT_EQ(Cache().GetCount(), 3);
}

TEST_F(HLTrafoCacheMgrTest, ProfilesWithoutIDAreKeyedByTheirContent)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    uint8_t id[16];
    printer->GetProfileID(id);
    ASSERT_EQ(std::count(id, id + 16, 0), 16);
    HLObjectPtr<HLBuffer> bytes(new HLBuffer(), true);
    printer->Write(bytes.GetPtr(), 0, true, true);
    uint32_t size = 0;
    const uint8_t* data = bytes->GetData(&size);
    HLObjectPtr<HLICCProfile> read1(new HLICCProfile(), true);
    HLObjectPtr<HLICCProfile> read2(new HLICCProfile(), true);
    HLObjectPtr<HLBuffer> in1(new HLBuffer(data, size), true);
    HLObjectPtr<HLBuffer> in2(new HLBuffer(data, size), true);
    read1->Read(in1.GetPtr(), 2);
    read2->Read(in2.GetPtr(), 2);
    const HLString key = HLTrafoCacheMgr::ProfileKey(read1.GetPtr());
    EXPECT_EQ(HLString(key.Left(16)), "printer fixture|");
    EXPECT_EQ(key.GetLength(), 16 + 32);
    EXPECT_EQ(HLTrafoCacheMgr::ProfileKey(read2.GetPtr()), key);
    EXPECT_EQ(HLTrafoCacheMgr::ProfileKey(printer.GetPtr()), key);
    // Made again with other tables under the same description: another key, other transforms.
    HLPrinterFixtureOptions options;
    options.a2bGrid = 5;
    HLObjectPtr<HLICCProfile> remade = HLMakePrinterFixture(options);
    EXPECT_NE(HLTrafoCacheMgr::ProfileKey(remade.GetPtr()), key);
    auto t1 = SpotOwned(Cache().GetDeviceToPCSTrafo(read1.GetPtr(), 1, -3, 0));
    auto t2 = SpotOwned(Cache().GetDeviceToPCSTrafo(read2.GetPtr(), 1, -3, 0));
    auto t3 = SpotOwned(Cache().GetDeviceToPCSTrafo(remade.GetPtr(), 1, -3, 0));
    EXPECT_EQ(t1.GetPtr(), t2.GetPtr());
    EXPECT_NE(t3.GetPtr(), t1.GetPtr());
    // The caller's profile keeps its ID.
    read1->GetProfileID(id);
    EXPECT_EQ(std::count(id, id + 16, 0), 16);
}

TEST_F(HLTrafoCacheMgrTest, RealProfileTableConvertsLikeItsChain)
{
    HLPrinterFixtureOptions options;
    options.a2bGrid = 17;
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture(options);
    auto table = SpotOwned(Cache().GetDeviceToPCSTrafo(printer.GetPtr(), 1, 0, kLab));
    auto chain = SpotOwned(printer->CreateDeviceToPCSTrafo(1, -3, nullptr));
    auto* link = static_cast<HLLinkGenericTrafo*>(table->DynamicCast("HLLinkGenericTrafo"));
    ASSERT_NE(link, nullptr);
    // The chain takes any type; sampled over the profile's CMYK at the grid of its 17-point table.
    EXPECT_EQ(chain->GetSrcType(), 0u);
    EXPECT_EQ(link->GetSrcType(), kCMYK);
    EXPECT_EQ(link->GetGridPoints(), 17);
    HLColorDifference deltaE76(2);
    for (const HLVector& cmyk : {HLVector(4, kCMYK, 0.0, 0.0, 0.0, 0.0), HLVector(4, kCMYK, 30.0, 60.0, 10.0, 5.0),
                                 HLVector(4, kCMYK, 100.0, 100.0, 100.0, 100.0)}) {
        const HLVector exact = HLColorConvert(kLab, chain->DoTrafo(cmyk));
        EXPECT_LT(deltaE76.Distance(table->DoTrafo(cmyk), exact), 0.5);
    }
    auto back = SpotOwned(Cache().GetPCSToDeviceTrafo(printer.GetPtr(), 1));
    EXPECT_EQ(back->GetDstType(0), kCMYK);
}

TEST_F(HLTrafoCacheMgrTest, StoreFindContainsAndClear)
{
    HLTrafoCacheMgr& cache = Cache();
    HLObjectPtr<HLTrafo> t(new HLDefaultColorTrafo(kXYZ, kLab), true);
    EXPECT_FALSE(cache.ContainsLocked("A", "", "C"));
    ExpectSpotError(NotFound, 271, [&] { cache.FindLocked("A", "", "C"); });
    cache.StoreLocked("A", "", "C", t.GetPtr(), false);
    EXPECT_EQ(t->GetRefCount(), 2);
    // An empty middle part and an absent one are the same key; an absent last part is shorter.
    EXPECT_TRUE(cache.ContainsLocked("A", "", "C"));
    EXPECT_FALSE(cache.ContainsLocked("A", "", ""));
    // The stored pointer again: no reference added; with adopt the caller's still goes.
    t->AddRef();
    cache.StoreLocked("A", "", "C", t.GetPtr(), true);
    EXPECT_EQ(t->GetRefCount(), 2);
    HLTrafo* found = cache.FindLocked("A", "", "C");
    EXPECT_EQ(found, t.GetPtr());
    EXPECT_EQ(t->GetRefCount(), 3);
    found->Release();
    cache.StoreLocked("N", "", "", nullptr, true);
    EXPECT_EQ(cache.FindLocked("N", "", ""), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(t->GetRefCount(), 1);
    // The key names come back after a clear.
    cache.StoreLocked("A", "B", "C", t.GetPtr(), false);
    EXPECT_TRUE(cache.ContainsLocked("A", "B", "C"));
    HLTrafoCacheMgr::DeleteInstance();
    EXPECT_EQ(t->GetRefCount(), 1);
    EXPECT_EQ(Cache().GetCount(), 0);
}

TEST_F(HLTrafoCacheMgrTest, FailedBuildStoresNothing)
{
    HLObjectPtr<HLSpotProfileDouble> profile(new HLSpotProfileDouble("Press", 1), true);
    profile->fail = true;
    ExpectSpotError(TrafoCreationErr, 1, [&] { Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 3, 0, 0); });
    EXPECT_EQ(Cache().GetCount(), 0);
    // The mutex was released: another thread gets through.
    profile->fail = false;
    HLTrafo* built = nullptr;
    std::thread other([&] { built = Cache().GetDeviceToPCSTrafo(profile.GetPtr(), 3, 0, 0); });
    other.join();
    ASSERT_NE(built, nullptr);
    built->Release();
    EXPECT_EQ(profile->builds.load(), 2);
}

TEST_F(HLTrafoCacheMgrTest, WorkerThreadsShareOneInstanceAndOneBuild)
{
    constexpr int32_t kThreads = 8;
    constexpr int32_t kSamples = 200;
    HLObjectPtr<HLSpotProfileDouble> profile(new HLSpotProfileDouble("Press", 1), true);
    HLObjectPtr<HLSpotProfileDouble> other(new HLSpotProfileDouble("Other", 2), true);
    profile->delayMs = 20;
    std::atomic<bool> go{false};
    std::vector<HLTrafoCacheMgr*> instances(kThreads);
    std::vector<HLTrafo*> results(kThreads);
    std::vector<std::vector<HLVector>> outputs(kThreads);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            instances[static_cast<size_t>(t)] = HLTrafoCacheMgr::GetInstance();
            HLSpotProfileDouble* p = t % 2 ? profile.GetPtr() : other.GetPtr();
            results[static_cast<size_t>(t)] = instances[static_cast<size_t>(t)]->GetDeviceToPCSTrafo(p, 3, 9, 0);
            for (int32_t i = 0; i < 20; ++i)
                SpotOwned(instances[static_cast<size_t>(t)]->GetPCSToDeviceTrafo(p, 3));
            // The shared table fills its nodes on first use, from every thread at once.
            for (int32_t i = 0; i < kSamples; ++i)
                outputs[static_cast<size_t>(t)].push_back(results[static_cast<size_t>(t)]->DoTrafo(SpotSample(i)));
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::set<HLTrafoCacheMgr*>(instances.begin(), instances.end()).size(), 1u);
    EXPECT_EQ(profile->builds.load(), 2);
    EXPECT_EQ(other->builds.load(), 2);
    for (int32_t t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[static_cast<size_t>(t)], results[static_cast<size_t>(t % 2)]);
    EXPECT_NE(results[0], results[1]);
    EXPECT_EQ(results[1]->GetRefCount(), 1 + kThreads / 2);
    for (int32_t t = 0; t < kThreads; ++t)
        for (int32_t i = 0; i < kSamples; ++i)
            ASSERT_EQ(outputs[static_cast<size_t>(t)][static_cast<size_t>(i)], results[static_cast<size_t>(t)]->DoTrafo(SpotSample(i)));
    for (HLTrafo* r : results)
        r->Release();
    EXPECT_EQ(Cache().GetCount(), 4);
}
