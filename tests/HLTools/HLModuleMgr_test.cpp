/*
 * Tests the manager that loads plug-in libraries and keeps a registry of named modules, some
 * registered by a library and some by the program. A load fills a library slot and lets the
 * plug-in register its modules; an unload removes the modules that still belong to that library
 * and frees the slot. There is one process-wide manager shared by the tests, so tests that change
 * it put it back, while others build a manager of their own. Static data inside the test plug-ins
 * tell whether a library was really freed or stayed in memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "HLIO/HLFileSpec.h"
#include "HLTools/HLLibrary.h"
#include "HLTestSupport.h"
#include "HLTools/HLModuleMgr.h"
#include "HLIO/HLFilter.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLIterateDir.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLScratchFolder.h"

#include <filesystem>
#include <sys/stat.h>

namespace HLModuleMgrTest {

HLFileSpec FakeModule(const char* relative)
{
    return HLFileSpec(HLString((TestBinFolder() + "/fakemodules/" + relative).c_str()));
}

const char* kPlugin = "plugin/libHLFakePlugin.so";

// Gives out the address of one static number, so there is nothing to free and it can be registered
// without a release function.
void* InternalCreate(intptr_t)
{
    static int32_t instance = 0;
    return &instance;
}

void HostCallback() {}

// F must match the real signature of the export, since the cast cannot check it. A missing export
// comes out as null, which callers have to test before the call.
template <typename F>
F Export(HLWinLibrary* library, const char* name)
{
    return reinterpret_cast<F>(library->GetProcAddress(name));
}

// Loads the fake plug-in into the process-wide manager and unloads it again afterwards.
class HLModuleMgrPluginTest : public ::testing::Test
{
protected:
    // Tests also call this themselves after unloading, to load the plug-in again and refresh the
    // library pointer.
    void SetUp() override
    {
        manager = HLGetModuleMgr();
        manager->LoadPlugin(FakeModule(kPlugin));
        library = manager->GetLibrary("libHLFakePlugin");
        ASSERT_NE(library, nullptr);
    }
    void TearDown() override
    {
        // Looks the library up by name, because a test may have unloaded and reloaded it since
        // SetUp.
        manager->UnloadLibrary(manager->GetLibrary("libHLFakePlugin"));
        // Later loads would otherwise still hand the callback of this test to their plug-ins.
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
    // A second manager does not take over the process-wide place while the first one exists.
    HLModuleMgr other;
    EXPECT_EQ(HLGetModuleMgr(), manager);
}

TEST(HLModuleMgr, FailedLoadsRaiseAndCollectTheirFileNames)
{
    HLModuleMgr* manager = HLGetModuleMgr();
    // The failure text stays in the shared manager, so it is emptied before the test and again at
    // its end.
    manager->ClearFailureText();
    const int32_t slots = manager->GetLibrarySlotCount();
    const HLError first = Raised([&] { manager->LoadPlugin(HLModuleMgrTest::FakeModule("none/libNoSuchPlugin.so")); });
    EXPECT_EQ(first.GetCode(), LibraryNLoadErr);
    EXPECT_FALSE(first.HasDetail());
    // Only the file name is collected, without its folder. Further failures are added behind a
    // comma and a space.
    EXPECT_EQ(manager->GetFailureText(), "libNoSuchPlugin.so");
    // A file that is not a library fails the same way.
    const HLError second = Raised([&] { manager->LoadPlugin(HLFileSpec(HLString((TestDataFolder() + "/README.md").c_str()))); });
    EXPECT_EQ(second.GetCode(), LibraryNLoadErr);
    EXPECT_EQ(manager->GetFailureText(), "libNoSuchPlugin.so, README.md");
    // A failed load takes no slot.
    EXPECT_EQ(manager->GetLibrarySlotCount(), slots);
    manager->ClearFailureText();
}

TEST(HLModuleMgr, InternalModulesRegisterReplaceAndUnregister)
{
    HLGetModuleMgr();  // so that the manager below is not the process-wide one
    HLModuleMgr manager;
    // A registration without a create function, or with a null or empty name, is ignored without
    // an error.
    manager.RegisterModule(nullptr, nullptr, "NoCreate", "x");
    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, nullptr, "x");
    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, "", "x");
    EXPECT_EQ(manager.GetModuleCount(), 0);

    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, "Alpha", nullptr);
    manager.RegisterModule(&HLModuleMgrTest::InternalCreate, nullptr, "Beta", "Generic Module");
    ASSERT_EQ(manager.GetModuleCount(), 2);
    // A null description is stored as an empty one.
    EXPECT_EQ(manager.GetModuleDescription(0), "");
    EXPECT_EQ(manager.GetModuleLibrary(0), nullptr);
    // The index -1 gives null instead of raising, so the result of a failed FindModule can be
    // passed straight in. GetModuleName is stricter and raises IndexError for an index outside the
    // list.
    EXPECT_EQ(manager.GetModuleLibrary(-1), nullptr);
    // A known name keeps its index and takes the new description, so the count stays at 2.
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

    // The plug-in counts its own live instances, which shows that create and release really
    // reached it.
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
    // A create call that yields no instance raises, with the module name as the detail.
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
    // Sets a switch inside the plug-in. Registration happens during a load, so the switch has no
    // effect on the modules already registered.
    twice(1);
    manager->UnloadLibrary(library);
    EXPECT_EQ(manager->FindModule("FakeCounter"), -1);
    // Both modules of the plug-in go with it, hence the difference of 2.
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
    // The callback is passed on during a load. It has to be set between the unload and the next
    // load, as the library loaded earlier was given null.
    HLSetPluginHostCallback(&HLModuleMgrTest::HostCallback);
    SetUp();
    // The function must be looked up again, because the old pointer led into the library that was
    // unloaded.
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
    // The name to ask for is the file name without its suffix: "lib" belongs to it, ".so" does
    // not, and case counts.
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
    // The manager hands out an untyped pointer. The cast holds because this module creates a
    // filter, and the class name then confirms which one.
    EXPECT_NE(static_cast<HLFilter*>(instance)->DynamicCast("HLFlateDecode"), nullptr);
    manager->ReleaseModule("FlateDecode", instance);

    manager->UnregisterModule("FlateDecode");
    HLError e = Raised([&] { manager->CreateModule("FlateDecode"); });
    EXPECT_EQ(e.GetCode(), CreateObjectErr);
    EXPECT_STREQ(e.GetDetail(), "FlateDecode");
    // Puts the built-in modules back, since the manager is shared and later users need them.
    HLRegisterInternalModules(*manager);
    EXPECT_GE(manager->FindModule("FlateDecode"), 0);
}

// The test plug-ins of the "Plugins" folder beside the test programs; the manager under test is
// one of the test's own unless it runs a module through the process-wide one.
namespace HLModuleMgrPlugins {

// Without an argument this gives the folder itself, with one the path of a file in it.
std::string Folder(const std::string& relative = std::string())
{
    const std::string folder = TestBinFolder() + "/Plugins";
    return relative.empty() ? folder : folder + "/" + relative;
}

HLFileSpec Spec(const std::string& relative)
{
    return HLFileSpec(HLString(Folder(relative).c_str()));
}

const char* kOk = "libok.so";
const char* kTwo = "two/libtwo.so";
const char* kMunki = "devices/HLMunkiDevice.dylib";

// Returns the number kept in the static data of the library, after storing value when set is true,
// or -1 if the library has no such export. A freshly loaded library answers 0, so a number stored
// earlier shows whether the library stayed in memory.
int32_t State(HLWinLibrary* library, bool set = false, int32_t value = 0)
{
    auto state = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(library->GetProcAddress("testPluginState"));
    return state ? state(set ? 1 : 0, value) : -1;
}

// The list arrives as bytes with a size, so the string is built from both and does not rely on a
// closing zero.
std::string Listing(const HLModuleMgr& manager, const char* filter)
{
    HLBuffer buffer;
    manager.ListModules(buffer, filter);
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

void* EchoCreate(intptr_t)
{
    static int32_t instance = 0;
    return &instance;
}

// Stands for a module that refuses to create anything, which the manager must report as an error.
void* NullCreate(intptr_t)
{
    return nullptr;
}

void ReleaseStub(void*) {}

}  // namespace HLModuleMgrPlugins

TEST(HLModuleMgrRegistry, ReplacementListingAndIndexes)
{
    using namespace HLModuleMgrPlugins;
    HLGetModuleMgr();
    HLModuleMgr manager;
    EXPECT_EQ(manager.GetModuleCount(), 0) << "only the process-wide manager holds the built-in modules";
    manager.RegisterModule(&EchoCreate, nullptr, "A", "First");
    // The second registration replaces the functions as well as the description. The create call
    // below therefore gets null and raises, although the first function would have worked.
    manager.RegisterModule(&NullCreate, &ReleaseStub, "A", "Second");
    ASSERT_EQ(manager.GetModuleCount(), 1);
    HLString name, description;
    manager.GetModuleInfo(0, name, description);
    EXPECT_EQ(name, "A");
    EXPECT_EQ(description, "Second");
    EXPECT_EQ(manager.GetModuleLibrary(0), nullptr);
    const HLError refused = Raised([&] { manager.CreateModule("A"); });
    EXPECT_EQ(refused.GetCode(), CreateObjectErr) << "the second call's create function gives null";
    EXPECT_STREQ(refused.GetDetail(), "A");
    manager.UnregisterModule("A");

    manager.RegisterModule(&EchoCreate, nullptr, "Echo", "Generic Module");
    EXPECT_EQ(Listing(manager, ""), "0: Echo Generic Module internal\n");
    manager.RegisterModule(&EchoCreate, nullptr, "F1", "Filter");
    manager.RegisterModule(&EchoCreate, nullptr, "P", "Other");
    manager.RegisterModule(&EchoCreate, nullptr, "F2", "Filter");
    manager.RegisterModule(&EchoCreate, nullptr, "F3", "Filter");
    // The filter compares the description, and the numbers count the listed modules. F2 is at
    // index 3 in the registry, after Echo, F1 and P, but is listed as 1.
    EXPECT_EQ(Listing(manager, "Filter"), "0: F1 Filter internal\n1: F2 Filter internal\n2: F3 Filter internal\n");
    EXPECT_EQ(Listing(manager, "filter"), "");
    EXPECT_EQ(Raised([&] { manager.GetModuleInfo(5, name, description); }).GetCode(), IndexError);
    manager.UnregisterModule("F1");
    manager.UnregisterModule("P");
    manager.UnregisterModule("F3");
    EXPECT_EQ(manager.GetModuleCount(), 2);
    // Echo and F2 are left, so index 2 is the first one outside.
    EXPECT_EQ(Raised([&] { manager.GetModuleName(2); }).GetCode(), IndexError);
}

TEST(HLModuleMgrPlugins, SlotsAndModulesOfTwoLibraries)
{
    using namespace HLModuleMgrPlugins;
    HLGetModuleMgr();
    HLModuleMgr manager;
    manager.RegisterModule(&EchoCreate, nullptr, "WithdrawnByOk", "internal, withdrawn by libok");
    manager.RegisterModule(&EchoCreate, nullptr, "Stays", "internal");
    manager.LoadPlugin(Spec(kOk));
    manager.LoadPlugin(Spec(kTwo));
    HLWinLibrary* ok = manager.GetLibrary("libok");
    HLWinLibrary* two = manager.GetLibrary("libtwo");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(manager.GetLibraryAt(0), ok);
    EXPECT_EQ(manager.GetLibraryAt(1), two);
    EXPECT_EQ(HLGetModuleMgr()->FindModule("OkEcho"), -1) << "the process-wide manager got nothing";
    // libtwo registered "Shared" after libok: the record kept its place and changed hands.
    const int32_t shared = manager.FindModule("Shared");
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(manager.GetModuleLibrary(shared), two);
    EXPECT_EQ(manager.GetModuleDescription(shared), "Two");
    EXPECT_EQ(manager.GetModuleLibrary(manager.FindModule("OkCounter")), ok);
    EXPECT_EQ(Listing(manager, "Counter"), "0: OkCounter Counter from " + Folder(kOk) + "\n1: TwoCounter Counter from " +
                                               Folder(kTwo) + "\n");

    // Leaves a mark in the static data of libok; the check after the next load expects it to be
    // gone.
    EXPECT_EQ(State(ok, true, 5), 5);
    manager.UnloadLibrary(ok);
    EXPECT_EQ(manager.GetLibraryAt(0), nullptr);
    // The slot is emptied but not removed, so libtwo keeps its index 1.
    EXPECT_EQ(manager.GetLibrarySlotCount(), 2);
    for (const char* gone : {"OkCounter", "OkEcho", "OkFill", "WithdrawnByOk"})
        EXPECT_EQ(manager.FindModule(gone), -1) << gone;
    // "Shared" was first registered by libok but belongs to libtwo by now, so unloading libok does
    // not take it away.
    for (const char* kept : {"Shared", "TwoCounter", "Stays"})
        EXPECT_GE(manager.FindModule(kept), 0) << kept;

    // The freed slot is taken again; the library was freed, so its static data start afresh.
    manager.LoadPlugin(Spec(kOk));
    ok = manager.GetLibrary("libok");
    EXPECT_EQ(manager.GetLibraryAt(0), ok);
    EXPECT_EQ(manager.GetLibraryAt(1), two);
    EXPECT_EQ(State(ok), 0);
    // Loading libok again registers "Shared" once more, and the record changes hands back to it.
    EXPECT_EQ(manager.GetModuleLibrary(manager.FindModule("Shared")), ok);

    // Reloading a module's library unloads and loads it again, into the first free slot.
    EXPECT_EQ(State(two, true, 9), 9);
    manager.ReloadModuleLibrary("TwoCounter");
    // An internal module has no library to reload and an unknown name has no module. Both calls do
    // nothing.
    manager.ReloadModuleLibrary("Stays");
    manager.ReloadModuleLibrary("Nobody");
    // The old pointer is no longer valid after the reload, so it is fetched again before use.
    two = manager.GetLibrary("libtwo");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(manager.GetLibraryAt(1), two);
    EXPECT_EQ(State(two), 0);
    EXPECT_EQ(manager.GetModuleLibrary(manager.FindModule("TwoCounter")), two);

    // Unlike a single unload, this also drops the slots, so the count goes to 0. What remains is
    // the internal module.
    manager.UnloadAllLibraries();
    EXPECT_EQ(manager.GetLibrarySlotCount(), 0);
    EXPECT_EQ(manager.GetModuleCount(), 1);
    EXPECT_EQ(manager.GetModuleName(0), "Stays");
}

TEST(HLModuleMgrPlugins, TheDestructorFreesTheLibraries)
{
    using namespace HLModuleMgrPlugins;
    HLGetModuleMgr();
    {
        HLModuleMgr manager;
        manager.LoadPlugin(Spec(kTwo));
        // The mark of 3 would still be there below if the first manager had left the library open
        // when it was destroyed.
        EXPECT_EQ(State(manager.GetLibrary("libtwo"), true, 3), 3);
    }
    HLModuleMgr manager;
    manager.LoadPlugin(Spec(kTwo));
    EXPECT_EQ(State(manager.GetLibrary("libtwo")), 0);
}

TEST(HLModuleMgrPlugins, BlacklistDeviceLibrariesAndTheNCELibrary)
{
    using namespace HLModuleMgrPlugins;
    HLGetModuleMgr();
    HLModuleMgr manager;
    // The pattern is matched against the whole path, so the star in front covers the folder.
    manager.AddToBlacklist("*/libbad*");
    {
        CaptureDebugOutput capture;
        manager.LoadPlugin(Spec("libbad.so"));
        // A blacklisted library is passed over with one log line: no error, no slot and no entry
        // in the failure text.
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0], "Ignored blacklisted library " + Folder("libbad.so") + "\n");
    }
    EXPECT_EQ(manager.GetLibrarySlotCount(), 0);
    EXPECT_EQ(manager.GetFailureText(), "");
    manager.ClearBlacklist();
    // With the blacklist empty the same file is tried and fails, which shows that it was the
    // pattern that kept it out before.
    EXPECT_EQ(Raised([&] { manager.LoadPlugin(Spec("libbad.so")); }).GetCode(), LibraryNLoadErr);
    manager.ClearFailureText();

    // One attempt at "NCEDLL.dll" per process, whether it loads or not, and whether the device
    // library itself loads.
    HLResetNCELoadState();
    // The returned error is not looked at, because the count of attempts must be right whether or
    // not the device library loads.
    Raised([&] { manager.LoadPlugin(Spec("HLNCEDeviceA.so")); });
    EXPECT_EQ(HLGetNCELoadAttempts(), 1);
    Raised([&] { manager.LoadPlugin(Spec("devices/HLNCEDeviceB.so")); });
    EXPECT_EQ(HLGetNCELoadAttempts(), 1);
    HLResetNCELoadState();
    // The lower-case name does not count as a device library of this kind, and neither does
    // libtwo, so the count stays at 0 after the reset.
    Raised([&] { manager.LoadPlugin(Spec("hlncedevice.so")); });
    manager.LoadPlugin(Spec(kTwo));
    EXPECT_EQ(HLGetNCELoadAttempts(), 0);
    HLResetNCELoadState();
    manager.ClearFailureText();

    // The device library loses its modules and slot, but stays mapped: its static data survive.
    manager.LoadPlugin(Spec(kMunki));
    // The suffix ".dylib" is left off the name just like ".so".
    HLWinLibrary* munki = manager.GetLibrary("HLMunkiDevice");
    ASSERT_NE(munki, nullptr);
    EXPECT_EQ(manager.GetLibraryAt(1), munki);
    EXPECT_GE(manager.FindModule("MunkiCounter"), 0);
    // Counts on from the present number instead of a fixed one, because data that survive an
    // unload may also have survived an earlier run in the same process.
    const int32_t mark = State(munki) + 1;
    State(munki, true, mark);
    manager.UnloadLibrary(munki);
    EXPECT_EQ(manager.GetLibraryAt(1), nullptr);
    EXPECT_EQ(manager.FindModule("MunkiCounter"), -1);
    manager.LoadPlugin(Spec(kMunki));
    EXPECT_EQ(State(manager.GetLibrary("HLMunkiDevice")), mark);
}

TEST(HLModuleMgrPlugins, FolderWalkLoadsTheListAndReportsTheRest)
{
    using namespace HLModuleMgrPlugins;
    HLGetModuleMgr();
    HLModuleMgr manager;
    const HLError walk = Raised([&] { manager.LoadLibraries(HLFileSpec(HLString(Folder().c_str())), 1); });
    EXPECT_EQ(walk.GetCode(), LibraryNLoadErr);
    // The one failure reported is the file that is not a library. Libraries that did load are not
    // named.
    EXPECT_STREQ(walk.GetDetail(), "Couldn't load librarie(s): x.pdf");
    EXPECT_STREQ(walk.GetFile(), "");
    HLWinLibrary* ok = manager.GetLibrary("libok");
    HLWinLibrary* two = manager.GetLibrary("libtwo");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(ok->GetFileSpec().GetPath().GetCString(), Folder(kOk).c_str());
    // This library lies in a subfolder that a walk of depth 1 does not enter, so it can only have
    // come from the list in the folder.
    EXPECT_STREQ(two->GetFileSpec().GetPath().GetCString(), Folder(kTwo).c_str());
    EXPECT_EQ(manager.GetLibrary("HLMunkiDevice"), nullptr) << "depth 1 stays in the folder";
    EXPECT_GE(manager.FindModule("TwoCounter"), 0);
    EXPECT_EQ(HLGetModuleMgr()->FindModule("TwoCounter"), -1);

    // A walk starts a new failure text; depth 0 visits nothing.
    manager.AddFailure("old.so");
    manager.LoadLibraries(HLFileSpec(HLString(Folder().c_str())), 0);
    EXPECT_EQ(manager.GetFailureText(), "");
}

TEST(HLModuleMgrPlugins, WalkRefusesFilesOthersMayWriteAndJoinsFailuresInWalkOrder)
{
    using namespace HLModuleMgrPlugins;
    HLScratchFolder scratch;
    const std::string folder = scratch.Path("walk");
    std::filesystem::create_directories(folder);
    // The two copies have the same content and differ in their access rights, so the rights alone
    // decide which one loads.
    std::filesystem::copy_file(Folder(kTwo), folder + "/libopen.so");
    ::chmod((folder + "/libopen.so").c_str(), 0777);
    std::filesystem::copy_file(Folder(kTwo), folder + "/libfine.so");
    scratch.Write("walk/notes.bin", "not a library");
    // A pipe with the name of a library must be turned down without opening it for reading, which
    // would wait until somebody writes to it.
    ASSERT_EQ(::mkfifo((folder + "/pipe.so").c_str(), 0600), 0);
    // A list that anybody may change is not read; another text file is not looked at.
    scratch.Write("walk/Plugins.txt", "first = " + Folder(kOk) + "\n");
    ::chmod((folder + "/Plugins.txt").c_str(), 0666);
    scratch.Write("walk/ignored.txt", "first = libfine.so\n");
    ::chmod((folder + "/ignored.txt").c_str(), 0666);

    // The order in which a folder is read is not fixed, so the expected text is built from the
    // same kind of walk instead of being spelled out.
    HLIterateDirGetFiles order;
    order.Iterate(HLFileSpec(HLString(folder.c_str())), 1, true);
    std::string expected;
    for (int32_t i = 0; i < order.GetFileCount(); ++i) {
        // These two files do not appear in the failure text: one loads, and the other is a text
        // file that the walk passes over.
        const HLString name = order.GetFileSpec(i).GetFileName();
        if (name == "libfine.so" || name == "ignored.txt")
            continue;
        expected += std::string(expected.empty() ? "" : ", ") + name.GetCString();
    }

    HLModuleMgr manager;
    const HLError walk = Raised([&] { manager.LoadLibraries(HLFileSpec(HLString(folder.c_str())), 1); });
    EXPECT_EQ(walk.GetCode(), LibraryNLoadErr);
    EXPECT_EQ(std::string(walk.GetDetail()), "Couldn't load librarie(s): " + expected);
    EXPECT_EQ(manager.GetLibrarySlotCount(), 1);
    EXPECT_NE(manager.GetLibrary("libfine"), nullptr);
    EXPECT_EQ(manager.GetLibrary("libopen"), nullptr);
    // The list names libok, so its absence shows that the list was not read.
    EXPECT_EQ(manager.GetLibrary("libok"), nullptr);
    // Makes sure the walk above really met the list, as the comparison would otherwise say nothing
    // about it.
    EXPECT_NE(expected.find("Plugins.txt"), std::string::npos);
}

TEST(HLModuleMgrPlugins, ListEntriesLoadRelativeToTheFolderAndFailuresAreSkipped)
{
    using namespace HLModuleMgrPlugins;
    HLGetModuleMgr();
    HLModuleMgr manager;
    HLDataBase list;
    // The three entries cover a file that does not exist, a name relative to the folder and a full
    // path. The first failure is noted and the remaining entries are still loaded, without an
    // error being raised.
    list.SetString("a", "missing.so");
    list.SetString("b", "libok.so");
    list.SetString("c", Folder(kTwo).c_str());
    manager.LoadLibraryList(list, HLFileSpec(HLString(Folder().c_str())));
    EXPECT_EQ(manager.GetFailureText(), "missing.so");
    EXPECT_EQ(manager.GetLibrarySlotCount(), 2);
    EXPECT_NE(manager.GetLibrary("libok"), nullptr);
    EXPECT_NE(manager.GetLibrary("libtwo"), nullptr);
    EXPECT_EQ(manager.GetLibrary("libok.so"), nullptr);
}

TEST(HLModuleMgrPlugins, GenericModulesRunThroughTheProcessWideManager)
{
    using namespace HLModuleMgrPlugins;
    HLModuleMgr* manager = HLGetModuleMgr();
    // HLRunModule looks in the process-wide manager, so the plug-in has to be loaded there and not
    // into a manager of the test.
    manager->LoadPlugin(Spec(kOk));
    HLWinLibrary* ok = manager->GetLibrary("libok");
    ASSERT_NE(ok, nullptr);
    auto live = reinterpret_cast<int32_t (*)()>(ok->GetProcAddress("testPluginLiveInstances"));
    ASSERT_NE(live, nullptr);

    EXPECT_EQ(HLRunModule("OkEcho", "left", "right"), "left|right");
    const HLString filled = HLRunModule("OkFill", "", "");
    // The result is cut at 4094 characters, so index 4093 is the last one and must still hold
    // text.
    EXPECT_EQ(filled.GetLength(), 4094);
    EXPECT_EQ(filled.GetAt(4093), 'x');
    EXPECT_EQ(live(), 0) << "every instance was released";
    EXPECT_EQ(Raised([&] { HLRunModule("NoSuchModule", "", ""); }).GetCode(), NotFound);
    // The module exists but cannot be run this way, which gives ArgErr, while an unknown name
    // gives NotFound.
    EXPECT_EQ(Raised([&] { HLRunModule("OkCounter", "", ""); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLRunGenericModule(nullptr, "", ""); }).GetCode(), ArgErr);
    // The failed calls must not leave an instance behind either, and the library can then be
    // unloaded with none alive.
    EXPECT_EQ(live(), 0);
    manager->UnloadLibrary(ok);
}
