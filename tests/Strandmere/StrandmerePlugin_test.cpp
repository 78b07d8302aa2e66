// The plug-in proxy, created through the engine library as a client does: bound to the engine
// itself, to a copy of it in another folder, to a library with none of the names and to one
// whose few exports record their calls.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "StrandEngineLibrary.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/StrandmerePlugin.h"
#include "plugins/StrandPluginRecord.h"

namespace {

// The 90 exports the proxy forwards to, all exported by the engine.
const char* const kForwardedNames[] = {
    "HLNewHLProfilerRef", "HLFreeHLProfilerRef", "HLSetProfilerData", "HLSetProfilerTrafo", "HLSaveProfile",
    "HLCalcProfile", "HLSetProfilerOption", "HLGetProfilerOption", "HLSetOptionProfile",
    "HLImportProfilerOptions", "HLExportProfilerOptions", "HLGetProfilerSeparation", "HLLinkProfiles2Trafo",
    "HLLinkProfiles", "HLLinkProfilesEx", "HLInitVectorDataSet", "HLStrandmereSetOption",
    "HLGetICCProfileTrafo", "HLConcatICCProfiles", "HLConcatICCProfileRefs", "HLConcatICCProfilesEx",
    "HLNewFileSpecRef", "HLFreeFileSpecRef", "HLName2FileSpec", "HLFileSpec2Name", "HLFileSpec2FullName",
    "HLNewICCProfileRef", "HLFreeICCProfileRef", "HLReadProfile", "HLWriteProfile", "HLWriteProfileToMemory",
    "HLReadProfileFromMemory", "HLNewHLLinearizationRef", "HLFreeHLLinearizationRef", "HLCalcLinearization",
    "HLCalcReferenceLinearization", "HLCalcGrayBalance", "HLAdjustGrayBalance", "HLLimitSlope",
    "HLNewHLLink8Ref", "HLFreeHLLink8Ref", "HLColorTrafo2Link8", "HLLink8Match", "HLLink8MatchPlanes",
    "HLSaveLink8", "HLLoadLink8", "HLSaveLink8ToMemory", "HLLoadLink8FromMemory", "HLNewHLLink16Ref",
    "HLFreeHLLink16Ref", "HLColorTrafo2Link16", "HLLink16Match", "HLLink16MatchPlanes", "HLSaveLink16",
    "HLLoadLink16", "HLSaveLink16ToMemory", "HLLoadLink16FromMemory", "HLNewHLMCLink8Ref",
    "HLDLProfiles2MCLink8", "HLDLTrafos2MCLink8", "HLNewHLMCLink16Ref", "HLDLProfiles2MCLink16",
    "HLDLTrafos2MCLink16", "HLNewMixProfilerRef", "HLSetMixProfilerProfile", "HLNewHLTrafoRef",
    "HLNewCustomTrafoRef", "HLFreeHLTrafoRef", "HLConcatenateTrafos", "HLGetTrafoSrcDim", "HLGetTrafoDstDim",
    "HLGetTrafoSrcType", "HLGetTrafoDstType", "HLDoTrafo", "HLNewExceptionTrafoRef", "HLSetTrafoOption",
    "HLGetProfileOption", "HLSetProfileOption", "HLNewHLCorrectionRef", "HLFreeHLCorrectionRef",
    "HLCorrectionSetData", "HLCorrectionGetDataInfo", "HLCorrectionGetDataSample", "HLCorrectionReadData",
    "HLCorrectionWriteData", "HLDoCorrection", "HLNewMemory", "HLFreeMemory", "HLCorrectionWriteToMemory",
    "HLStrandmereGetInfo",
};

std::vector<char> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the library at the path is in the process, without loading it.
bool IsLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

}  // namespace

class StrandmerePluginTest : public StrandEngineLibrary
{
protected:
    void SetUp() override
    {
        StrandEngineLibrary::SetUp();
        folder_ = std::filesystem::temp_directory_path() / ("StrandmerePlugin_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        StrandEngineLibrary::TearDown();
    }

    StrandmerePlugin* New(const char* path) { return STRAND_BIND(HLNewStrandmerePlugin)(path); }

    static std::string FixturePath(const char* name) { return TestBinFolder() + "/strandplugins/" + name; }
    static std::string EmptyPath() { return FixturePath("libstrandempty.so"); }
    static std::string RecordingPath() { return FixturePath("libstrandrecording.so"); }

    // A second engine: the built library copied into the scratch folder.
    std::string EngineCopy()
    {
        const std::filesystem::path copy = folder_ / "libvmProfilerCopy.so";
        std::filesystem::copy_file(LibraryPath(), copy, std::filesystem::copy_options::overwrite_existing);
        return copy.string();
    }

    std::string LastError()
    {
        char text[256] = {};
        EXPECT_EQ(STRAND_BIND(HLStrandmereGetInfo)("LastErrorString", text, sizeof text), 0);
        return text;
    }

    // The recording library's record; the library must be loaded.
    static const StrandPluginRecord& Record()
    {
        void* handle = dlopen(RecordingPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        auto* calls = reinterpret_cast<const StrandPluginRecord* (*)()>(dlsym(handle, "StrandPluginCalls"));
        const StrandPluginRecord& record = *calls();
        dlclose(handle);
        return record;
    }

    std::filesystem::path folder_;
};

TEST_F(StrandmerePluginTest, PathThatDoesNotLoadGivesNoProxy)
{
    // A bare name is refused before the loader sees it, although the engine of that name is loaded.
    const char* const paths[] = {"/nonexistent/libx.so", "libvmProfiler", "libvmProfiler.so", nullptr};
    for (const char* path : paths) {
        SCOPED_TRACE(path ? path : "null");
        EXPECT_EQ(New(path), nullptr);
        EXPECT_NE(LastError().find("Error=26"), std::string::npos) << LastError();
    }
    EXPECT_FALSE(IsLoaded("/nonexistent/libx.so"));
}

TEST_F(StrandmerePluginTest, LibraryWithoutTheNamesAnswersUnboundResults)
{
    StrandmerePlugin* plugin = New(EmptyPath().c_str());
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->IsBound(nullptr));
    EXPECT_FALSE(plugin->IsBound("HLReadProfile"));
    EXPECT_TRUE(plugin->IsBound("StrandPluginFixtureKind"));

    EXPECT_EQ(plugin->HLReadProfile(nullptr, nullptr), 1);
    EXPECT_EQ(LastError(), "Error=1 (HLReadProfile, 20)");
    EXPECT_EQ(plugin->HLNewICCProfileRef(), nullptr);
    EXPECT_EQ(plugin->HLColorTrafo2Link8(nullptr, nullptr, 0), 0);
    EXPECT_EQ(plugin->HLColorTrafo2Link16(nullptr, nullptr, 0), 1);
    EXPECT_EQ(plugin->HLSetTrafoOption(nullptr, "WhiteBase", "D50"), 0);
    EXPECT_EQ(plugin->HLGetProfileOption(nullptr, "ChannelInfo0", nullptr, 0), 0);
    EXPECT_EQ(plugin->HLSetProfileOption(nullptr, "ChannelInfo0", "C"), 0);
    EXPECT_EQ(plugin->HLGetTrafoSrcDim(nullptr), 0);
    EXPECT_EQ(plugin->HLGetTrafoDstType(nullptr), 0u);
    EXPECT_EQ(plugin->HLNewMemory(16), nullptr);
    EXPECT_EQ(plugin->HLFSSpec2FileSpec(nullptr, nullptr), nullptr);
    char text[8] = "kept";
    EXPECT_EQ(plugin->HLStrandmereGetInfo("Version", text, sizeof text), 1);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(LastError(), "Error=1 (HLStrandmereGetInfo, 20)");
    // Functions without a result make no call: a pointer that is no handle would be freed otherwise.
    void* notAHandle = text;
    plugin->HLFreeICCProfileRef(notAHandle);
    plugin->HLFreeMemory(notAHandle);
    plugin->HLFileSpec2Name(notAHandle, text, sizeof text);
    EXPECT_STREQ(text, "kept");
    plugin->Release();
    EXPECT_FALSE(IsLoaded(EmptyPath()));
}

TEST_F(StrandmerePluginTest, BindBuiltInReachesThisEngine)
{
    StrandmerePlugin* plugin = New(RecordingPath().c_str());
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->IsBound("HLReadProfile"));
    plugin->BindBuiltIn();
    EXPECT_FALSE(plugin->IsBound(nullptr));
    EXPECT_FALSE(plugin->IsBound("HLReadProfile"));

    char viaProxy[64] = {};
    char direct[64] = {};
    ASSERT_EQ(plugin->HLStrandmereGetInfo("Version", viaProxy, sizeof viaProxy), 0);
    ASSERT_EQ(STRAND_BIND(HLStrandmereGetInfo)("Version", direct, sizeof direct), 0);
    EXPECT_STREQ(viaProxy, direct);

    // The library bound before stays loaded, and no longer receives calls.
    ASSERT_TRUE(IsLoaded(RecordingPath()));
    HLFileSpecRef spec = plugin->HLNewFileSpecRef();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(plugin->HLFSSpec2FileSpec(spec, nullptr), nullptr);
    EXPECT_EQ(plugin->HLReadProfile(nullptr, spec), 3);
    EXPECT_EQ(Record().fsSpec2FileSpec, 0);
    EXPECT_EQ(Record().readProfile, 0);
    STRAND_BIND(HLFreeFileSpecRef)(spec);
    plugin->Release();
    EXPECT_FALSE(IsLoaded(RecordingPath()));
}

TEST_F(StrandmerePluginTest, CallsReachTheLoadedLibraryUnchanged)
{
    StrandmerePlugin* plugin = New(RecordingPath().c_str());
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->IsBound("HLLimitSlopeEx"));
    int handle = 0;
    EXPECT_EQ(plugin->HLLimitSlope(&handle, 0.25, 4.0), 4711);
    EXPECT_EQ(Record().limitSlope, 1);
    EXPECT_EQ(Record().handle, &handle);
    EXPECT_EQ(std::bit_cast<uint64_t>(Record().minSlope), std::bit_cast<uint64_t>(0.25));
    EXPECT_EQ(std::bit_cast<uint64_t>(Record().maxSlope), std::bit_cast<uint64_t>(4.0));
    EXPECT_EQ(plugin->HLReadProfile(nullptr, nullptr), 4712);
    EXPECT_EQ(plugin->HLFSSpec2FileSpec(&handle, nullptr), &handle);
    // Names the library lacks stay unbound.
    EXPECT_EQ(plugin->HLNewICCProfileRef(), nullptr);
    EXPECT_EQ(plugin->HLWriteProfile(nullptr, nullptr, 0), 1);

    // A failing load leaves the binding as it was.
    for (const char* path : {"/nonexistent.so", "libstrandempty.so"}) {
        SCOPED_TRACE(path);
        try {
            plugin->Load(path);
            ADD_FAILURE() << "loaded";
        } catch (const HLError& error) {
            EXPECT_EQ(error.GetCode(), LibraryNLoadErr);
        }
    }
    EXPECT_TRUE(plugin->IsBound("HLLimitSlope"));
    EXPECT_EQ(plugin->HLLimitSlope(&handle, -1.5, 1e300), 4711);
    EXPECT_EQ(Record().limitSlope, 2);
    EXPECT_EQ(Record().maxSlope, 1e300);
    EXPECT_EQ(Record().readProfile, 1);
    EXPECT_EQ(Record().fsSpec2FileSpec, 1);
    plugin->Release();
}

TEST_F(StrandmerePluginTest, SecondEngineServesEveryNameAndKeepsItsHandles)
{
    const std::string copy = EngineCopy();
    StrandmerePlugin* plugin = New(copy.c_str());
    ASSERT_NE(plugin, nullptr);
    for (const char* name : kForwardedNames) {
        EXPECT_TRUE(plugin->IsBound(name)) << name;
    }
    EXPECT_FALSE(plugin->IsBound("HLFSSpec2FileSpec"));
    EXPECT_FALSE(plugin->IsBound("HLLimitSlopeEx"));

    // A profile read and written through the proxy and through the engine's own exports.
    const std::string source = TestDataFolder() + "/chad_on_ncl2.icc";
    // The same file name in two folders, since a written profile may carry its name.
    const std::filesystem::path viaProxy = folder_ / "proxy" / "written.icc";
    const std::filesystem::path direct = folder_ / "direct" / "written.icc";
    std::filesystem::create_directories(viaProxy.parent_path());
    std::filesystem::create_directories(direct.parent_path());
    HLFileSpecRef spec = plugin->HLNewFileSpecRef();
    HLICCProfileRef profile = plugin->HLNewICCProfileRef();
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(plugin->HLName2FileSpec(spec, source.c_str()), nullptr);
    ASSERT_EQ(plugin->HLReadProfile(profile, spec), 0);
    ASSERT_NE(plugin->HLName2FileSpec(spec, viaProxy.c_str()), nullptr);
    ASSERT_EQ(plugin->HLWriteProfile(profile, spec, 0), 0);
    plugin->HLFreeFileSpecRef(spec);

    HLFileSpecRef directSpec = STRAND_BIND(HLNewFileSpecRef)();
    HLICCProfileRef directProfile = STRAND_BIND(HLNewICCProfileRef)();
    STRAND_BIND(HLName2FileSpec)(directSpec, source.c_str());
    ASSERT_EQ(STRAND_BIND(HLReadProfile)(directProfile, directSpec), 0);
    STRAND_BIND(HLName2FileSpec)(directSpec, direct.c_str());
    ASSERT_EQ(STRAND_BIND(HLWriteProfile)(directProfile, directSpec, 0), 0);
    STRAND_BIND(HLFreeICCProfileRef)(directProfile);
    STRAND_BIND(HLFreeFileSpecRef)(directSpec);
    const std::vector<char> bytes = FileBytes(viaProxy);
    EXPECT_GT(bytes.size(), 128u);
    EXPECT_EQ(bytes, FileBytes(direct));

    // Loading another library leaves the copy in place for the handle it made.
    plugin->Load(EmptyPath().c_str());
    EXPECT_FALSE(plugin->IsBound("HLFreeICCProfileRef"));
    void* second = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(second, nullptr);
    auto* freeProfile = reinterpret_cast<decltype(&HLFreeICCProfileRef)>(dlsym(second, "HLFreeICCProfileRef"));
    ASSERT_NE(freeProfile, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(freeProfile), reinterpret_cast<void*>(STRAND_BIND(HLFreeICCProfileRef)));
    freeProfile(profile);
    dlclose(second);
    plugin->Release();
    EXPECT_FALSE(IsLoaded(copy));
}

TEST_F(StrandmerePluginTest, ReleaseFreesEveryLibraryLoaded)
{
    const std::string copy = EngineCopy();
    StrandmerePlugin* plugin = New(copy.c_str());
    ASSERT_NE(plugin, nullptr);
    HLTrafoRef trafo = plugin->HLNewHLTrafoRef();
    EXPECT_NE(trafo, nullptr);
    plugin->Load(RecordingPath().c_str());
    plugin->Load(EmptyPath().c_str());
    plugin->BindBuiltIn();
    // The copy's handle is freed by the copy itself, the proxy being bound elsewhere now.
    void* second = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(second, nullptr);
    reinterpret_cast<decltype(&HLFreeHLTrafoRef)>(dlsym(second, "HLFreeHLTrafoRef"))(trafo);
    dlclose(second);
    for (const std::string& path : {copy, RecordingPath(), EmptyPath()}) {
        EXPECT_TRUE(IsLoaded(path)) << path;
    }
    plugin->Release();
    for (const std::string& path : {copy, RecordingPath(), EmptyPath()}) {
        EXPECT_FALSE(IsLoaded(path)) << path;
    }
}
