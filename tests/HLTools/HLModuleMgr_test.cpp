#include <gtest/gtest.h>

#include <string>

#include "HLIO/HLFileSpec.h"
#include "HLTools/HLLibrary.h"
#include "HLTestSupport.h"
#include "HLTools/HLModuleMgr.h"
#include "HLIO/HLFilter.h"

namespace HLModuleMgrTest {

HLFileSpec FakeModule(const char* relative)
{
    return HLFileSpec(HLString((TestBinFolder() + "/fakemodules/" + relative).c_str()));
}

const char* kPlugin = "plugin/libHLFakePlugin.so";

void* InternalCreate(intptr_t)
{
    static int32_t instance = 0;
    return &instance;
}

void HostCallback() {}

template <typename F>
F Export(HLWinLibrary* library, const char* name)
{
    return reinterpret_cast<F>(library->GetProcAddress(name));
}

// Loads the fake plug-in into the process-wide manager and unloads it again afterwards.
class HLModuleMgrPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = HLGetModuleMgr();
        manager->LoadPlugin(FakeModule(kPlugin));
        library = manager->GetLibrary("libHLFakePlugin");
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override
    {
        manager->UnloadLibrary(manager->GetLibrary("libHLFakePlugin"));
        HLSetPluginHostCallback(nullptr);
    }

    HLModuleMgr* manager = nullptr;
    HLWinLibrary* library = nullptr;
};

}  // namespace HLModuleMgrTest

using HLModuleMgrPluginTest = HLModuleMgrTest::HLModuleMgrPluginTest;

TEST(HLModuleMgr, ProcessWideManagerIsTheFirstOne)
{
    HLModuleMgr* manager = HLGetModuleMgr();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(HLGetModuleMgr(), manager);
    HLModuleMgr other;
    EXPECT_EQ(HLGetModuleMgr(), manager);
}

TEST(HLModuleMgr, FailedLoadsRaiseAndCollectTheirFileNames)
{
    HLModuleMgr* manager = HLGetModuleMgr();
    manager->ClearFailureText();
    const int32_t slots = manager->GetLibrarySlotCount();
    const HLError first = Raised([&] { manager->LoadPlugin(HLModuleMgrTest::FakeModule("none/libNoSuchPlugin.so")); });
    EXPECT_EQ(first.GetCode(), LibraryNLoadErr);
    EXPECT_FALSE(first.HasDetail());
    EXPECT_EQ(manager->GetFailureText(), "libNoSuchPlugin.so");
    // A file that is not a library fails the same way.
    const HLError second = Raised([&] { manager->LoadPlugin(HLFileSpec(HLString((TestDataFolder() + "/README.md").c_str()))); });
    EXPECT_EQ(second.GetCode(), LibraryNLoadErr);
    EXPECT_EQ(manager->GetFailureText(), "libNoSuchPlugin.so, README.md");
    EXPECT_EQ(manager->GetLibrarySlotCount(), slots);
    manager->ClearFailureText();
}

TEST(HLModuleMgr, InternalModulesRegisterReplaceAndUnregister)
{
    HLModuleMgr manager;
    manager.RegisterModule(nullptr, nullptr, "NoCreate", "x");
    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, nullptr, "x");
    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, "", "x");
    EXPECT_EQ(manager.GetModuleCount(), 0);

    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, "Alpha", nullptr);
    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, "Beta", "Generic Module");
    ASSERT_EQ(manager.GetModuleCount(), 2);
    EXPECT_EQ(manager.GetModuleDescription(0), "");
    EXPECT_EQ(manager.GetModuleLibrary(0), nullptr);
    EXPECT_EQ(manager.GetModuleLibrary(-1), nullptr);
    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, "Alpha", "Again");
    EXPECT_EQ(manager.GetModuleCount(), 2);
    EXPECT_EQ(manager.FindModule("Alpha"), 0);
    EXPECT_EQ(manager.GetModuleDescription(0), "Again");
    EXPECT_EQ(manager.FindModule("alpha"), -1);
    EXPECT_NE(manager.CreateModule("Beta"), nullptr);
    manager.ReleaseModule("Beta", nullptr);  // no release function: nothing happens
    manager.ReleaseModule("Nobody", nullptr);

    const HLError unknown = Raised([&] { manager.CreateModule("Gamma"); });
    EXPECT_EQ(unknown.GetCode(), CreateObjectErr);
    EXPECT_STREQ(unknown.GetDetail(), "Gamma");
    EXPECT_EQ(Raised([&] { manager.GetModuleName(2); }).GetCode(), IndexError);

    manager.UnregisterModule("Alpha");
    manager.UnregisterModule("Nobody");
    ASSERT_EQ(manager.GetModuleCount(), 1);
    EXPECT_EQ(manager.GetModuleName(0), "Beta");
}

TEST_F(HLModuleMgrPluginTest, RegisteredModulesAreCreatableByName)
{
    const int32_t counter = manager->FindModule("FakeCounter");
    ASSERT_GE(counter, 0);
    EXPECT_EQ(manager->GetModuleDescription(counter), "Counter");
    EXPECT_EQ(manager->GetModuleLibrary(counter), library);
    // The plug-in changed its copy of the name after registering it.
    EXPECT_EQ(manager->FindModule("XakeCounter"), -1);

    auto live = HLModuleMgrTest::Export<int32_t (*)()>(library, "fakePluginLiveInstances");
    ASSERT_NE(live, nullptr);
    void* instance = manager->CreateModule("FakeCounter");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(instance), 0);  // the manager passes 0
    EXPECT_EQ(live(), 1);
    manager->ReleaseModule("FakeCounter", instance);
    EXPECT_EQ(live(), 0);

    const int32_t refuser = manager->FindModule("FakeRefuser");
    ASSERT_GE(refuser, 0);
    EXPECT_EQ(manager->GetModuleDescription(refuser), "");
    const HLError refused = Raised([&] { manager->CreateModule("FakeRefuser"); });
    EXPECT_EQ(refused.GetCode(), CreateObjectErr);
    EXPECT_STREQ(refused.GetDetail(), "FakeRefuser");
}

TEST_F(HLModuleMgrPluginTest, SecondRegistrationReplacesTheRecordInPlace)
{
    const int32_t count = manager->GetModuleCount();
    const int32_t counter = manager->FindModule("FakeCounter");
    auto twice = HLModuleMgrTest::Export<void (*)(int32_t)>(library, "fakePluginSetRegisterTwice");
    ASSERT_NE(twice, nullptr);
    twice(1);
    manager->UnloadLibrary(library);
    EXPECT_EQ(manager->FindModule("FakeCounter"), -1);
    EXPECT_EQ(manager->GetModuleCount(), count - 2);
    // The static state of the plug-in went with the unloaded library: set it again after loading.
    manager->LoadPlugin(HLModuleMgrTest::FakeModule(HLModuleMgrTest::kPlugin));
    library = manager->GetLibrary("libHLFakePlugin");
    ASSERT_NE(library, nullptr);
    twice = HLModuleMgrTest::Export<void (*)(int32_t)>(library, "fakePluginSetRegisterTwice");
    twice(1);
    manager->UnloadLibrary(library);
    // A freed slot is taken again by the next load.
    const int32_t slots = manager->GetLibrarySlotCount();
    SetUp();
    EXPECT_EQ(manager->GetLibrarySlotCount(), slots);
    EXPECT_EQ(manager->GetModuleCount(), count);
    EXPECT_EQ(manager->FindModule("FakeCounter"), counter);
    EXPECT_EQ(manager->GetModuleDescription(counter), "Counter");

    // Registration from the program makes the module internal, in the same place.
    manager->RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, "FakeCounter", "Second");
    EXPECT_EQ(manager->FindModule("FakeCounter"), counter);
    EXPECT_EQ(manager->GetModuleDescription(counter), "Second");
    EXPECT_EQ(manager->GetModuleLibrary(counter), nullptr);
    EXPECT_EQ(manager->GetModuleCount(), count);
    manager->UnregisterModule("FakeCounter");
}

TEST_F(HLModuleMgrPluginTest, InitPluginReceivesTheHostCallbackOfLaterLoads)
{
    auto host = HLModuleMgrTest::Export<void* (*)()>(library, "fakePluginHost");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host(), nullptr);
    manager->UnloadLibrary(library);
    HLSetPluginHostCallback(&HLModuleMgrTest::HostCallback);
    SetUp();
    host = HLModuleMgrTest::Export<void* (*)()>(library, "fakePluginHost");
    EXPECT_EQ(host(), reinterpret_cast<void*>(&HLModuleMgrTest::HostCallback));
}

TEST(HLModuleMgr, GetLibraryComparesBaseNamesWithoutTheLibrarySuffix)
{
    HLModuleMgr* manager = HLGetModuleMgr();
    EXPECT_EQ(manager->GetLibrary("libquorralCMM"), nullptr);
    manager->LoadPlugin(HLModuleMgrTest::FakeModule("quorral/libquorralCMM.so"));
    HLWinLibrary* library = manager->GetLibrary("libquorralCMM");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->GetProcAddress("qrlCreateTransform"), nullptr);
    EXPECT_EQ(manager->GetLibrary("libquorralCMM.so"), nullptr);
    EXPECT_EQ(manager->GetLibrary("libquorralcmm"), nullptr);
    EXPECT_EQ(manager->GetLibrary("quorral"), nullptr);
    manager->UnloadLibrary(library);
    EXPECT_EQ(manager->GetLibrary("libquorralCMM"), nullptr);
}

TEST(HLModuleMgr, TheProcessWideManagerHoldsTheInflater)
{
    HLModuleMgr* manager = HLGetModuleMgr();
    ASSERT_GE(manager->FindModule("FlateDecode"), 0);
    void* instance = manager->CreateModule("FlateDecode");
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(static_cast<HLFilter*>(instance)->DynamicCast("HLFlateDecode"), nullptr);
    manager->ReleaseModule("FlateDecode", instance);

    manager->UnregisterModule("FlateDecode");
    HLError e = Raised([&] { manager->CreateModule("FlateDecode"); });
    EXPECT_EQ(e.GetCode(), CreateObjectErr);
    EXPECT_STREQ(e.GetDetail(), "FlateDecode");
    HLRegisterInternalModules(*manager);
    EXPECT_GE(manager->FindModule("FlateDecode"), 0);
}
