// The plug-in proxy: every operation calls the export of its name in the library it is bound to,
// this one or another engine library loaded by path, and answers a fixed result where that
// library lacks the name.
#include <new>
#include <type_traits>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"
#include "HLTools/HLLibrary.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/StrandmerePlugin.h"

namespace StrandmerePluginLocal {

// Forwards each method named after an export to a function pointer bound at run time. One list
// macro drives the typed pointer table, the lookup by name and the binding to this library's own
// functions, which keeps the three in step. HLNewStrandmerePlugin creates the proxy and loads the
// given library; a later Load or BindBuiltIn replaces the whole table while earlier libraries stay
// loaded. The forwarding methods pass their arguments through unchanged and differ in what they
// answer when the pointer is null. Release ends the proxy and lets its libraries go, so it must
// follow the last use of anything they made.
constexpr const char* kSource = "StrandmerePlugin";

// The exports that this library has and binds to itself, in the order of the interface.
#define STRAND_PLUGIN_BUILT_IN(X)   \
    X(HLNewHLProfilerRef)           \
    X(HLFreeHLProfilerRef)          \
    X(HLSetProfilerData)            \
    X(HLSetProfilerTrafo)           \
    X(HLSaveProfile)                \
    X(HLCalcProfile)                \
    X(HLSetProfilerOption)          \
    X(HLGetProfilerOption)          \
    X(HLSetOptionProfile)           \
    X(HLImportProfilerOptions)      \
    X(HLExportProfilerOptions)      \
    X(HLGetProfilerSeparation)      \
    X(HLLinkProfiles2Trafo)         \
    X(HLLinkProfiles)               \
    X(HLLinkProfilesEx)             \
    X(HLInitVectorDataSet)          \
    X(HLStrandmereSetOption)        \
    X(HLGetICCProfileTrafo)         \
    X(HLConcatICCProfiles)          \
    X(HLConcatICCProfileRefs)       \
    X(HLConcatICCProfilesEx)        \
    X(HLNewFileSpecRef)             \
    X(HLFreeFileSpecRef)            \
    X(HLName2FileSpec)              \
    X(HLFileSpec2Name)              \
    X(HLFileSpec2FullName)          \
    X(HLNewICCProfileRef)           \
    X(HLFreeICCProfileRef)          \
    X(HLReadProfile)                \
    X(HLWriteProfile)               \
    X(HLWriteProfileToMemory)       \
    X(HLReadProfileFromMemory)      \
    X(HLNewHLLinearizationRef)      \
    X(HLFreeHLLinearizationRef)     \
    X(HLCalcLinearization)          \
    X(HLCalcReferenceLinearization) \
    X(HLCalcGrayBalance)            \
    X(HLAdjustGrayBalance)          \
    X(HLLimitSlope)                 \
    X(HLNewHLLink8Ref)              \
    X(HLFreeHLLink8Ref)             \
    X(HLColorTrafo2Link8)           \
    X(HLLink8Match)                 \
    X(HLLink8MatchPlanes)           \
    X(HLSaveLink8)                  \
    X(HLLoadLink8)                  \
    X(HLSaveLink8ToMemory)          \
    X(HLLoadLink8FromMemory)        \
    X(HLNewHLLink16Ref)             \
    X(HLFreeHLLink16Ref)            \
    X(HLColorTrafo2Link16)          \
    X(HLLink16Match)                \
    X(HLLink16MatchPlanes)          \
    X(HLSaveLink16)                 \
    X(HLLoadLink16)                 \
    X(HLSaveLink16ToMemory)         \
    X(HLLoadLink16FromMemory)       \
    X(HLNewHLMCLink8Ref)            \
    X(HLDLProfiles2MCLink8)         \
    X(HLDLTrafos2MCLink8)           \
    X(HLNewHLMCLink16Ref)           \
    X(HLDLProfiles2MCLink16)        \
    X(HLDLTrafos2MCLink16)          \
    X(HLNewMixProfilerRef)          \
    X(HLSetMixProfilerProfile)      \
    X(HLNewHLTrafoRef)              \
    X(HLNewCustomTrafoRef)          \
    X(HLFreeHLTrafoRef)             \
    X(HLConcatenateTrafos)          \
    X(HLGetTrafoSrcDim)             \
    X(HLGetTrafoDstDim)             \
    X(HLGetTrafoSrcType)            \
    X(HLGetTrafoDstType)            \
    X(HLDoTrafo)                    \
    X(HLNewExceptionTrafoRef)       \
    X(HLSetTrafoOption)             \
    X(HLGetProfileOption)           \
    X(HLSetProfileOption)           \
    X(HLNewHLCorrectionRef)         \
    X(HLFreeHLCorrectionRef)        \
    X(HLCorrectionSetData)          \
    X(HLCorrectionGetDataInfo)      \
    X(HLCorrectionGetDataSample)    \
    X(HLCorrectionReadData)         \
    X(HLCorrectionWriteData)        \
    X(HLDoCorrection)               \
    X(HLNewMemory)                  \
    X(HLFreeMemory)                 \
    X(HLCorrectionWriteToMemory)    \
    X(HLStrandmereGetInfo)

// Names this library does not export and a loaded one may: a Mac file record to a file spec, and
// HLLimitSlopeEx, which has no operation (looked up, never called).
using HLFSSpec2FileSpecProc = HLFileSpecRef (*)(HLFileSpecRef spec, const void* fsSpec);
using HLLimitSlopeExProc = void (*)();

// One function pointer per bound name, typed as the export's declaration; null when unbound.
struct Entries {
// The leading :: is needed because the member takes the export's own name; it makes decltype read
// the global function, not the member being declared. A changed export signature thus changes the
// pointer type with it, and a forwarding method that no longer fits fails to compile.
#define STRAND_PLUGIN_ENTRY(name) decltype(&::name) name = nullptr;
    // A new export needs one line in the list to get its member, its lookup and its own binding,
    // and then a forwarding method in the class below.
    STRAND_PLUGIN_BUILT_IN(STRAND_PLUGIN_ENTRY)
#undef STRAND_PLUGIN_ENTRY
    HLFSSpec2FileSpecProc HLFSSpec2FileSpec = nullptr;
    // Typed without parameters because the pointer is only stored; calling it would need the real
    // signature first.
    HLLimitSlopeExProc HLLimitSlopeEx = nullptr;
};

// Every entry looked up by its exact name in the library.
Entries EntriesOf(HLLibrary& library)
{
    // Filled as a local and returned whole, so a raise halfway through the lookups leaves the
    // caller's current table as it was.
    Entries entries;
// The # operator turns the list's token into the text that is looked up, so renaming an entry in
// the list also changes the name sought in the other library. A missing name gives null, which the
// cast keeps as null. The cast itself checks nothing: an export of the same name with a different
// signature would be called with the wrong arguments.
#define STRAND_PLUGIN_LOOK_UP(name) \
    entries.name = reinterpret_cast<decltype(entries.name)>(library.GetProcAddress(HLString(#name)));
    // A missing name is no error here: an engine library that lacks some of the exports still
    // loads, and only the operations concerned answer their fixed result.
    STRAND_PLUGIN_BUILT_IN(STRAND_PLUGIN_LOOK_UP)
    STRAND_PLUGIN_LOOK_UP(HLFSSpec2FileSpec)
    STRAND_PLUGIN_LOOK_UP(HLLimitSlopeEx)
#undef STRAND_PLUGIN_LOOK_UP
    return entries;
}

// Every entry bound to this library's own export.
Entries BuiltInEntries()
{
    // The two names outside the list keep their null initialisers, so under the built-in binding
    // HLFSSpec2FileSpec answers null.
    Entries entries;
// Taking the address of the global function makes the linker insist that each listed export exists
// in this library; a name that only other libraries have must stay out of the list.
#define STRAND_PLUGIN_OWN(name) entries.name = &::name;
    STRAND_PLUGIN_BUILT_IN(STRAND_PLUGIN_OWN)
#undef STRAND_PLUGIN_OWN
    return entries;
}

// An operation whose export answers an engine code: unbound, UndefProc naming the export becomes
// the engine's last error and the answer.
template <typename... Parameters>
int32_t Code(int32_t (*entry)(Parameters...), const char* name, std::type_identity_t<Parameters>... arguments)
{
    // The parameter types are deduced from the entry alone. type_identity_t keeps the arguments
    // out of the deduction, so they convert as in a direct call instead of causing conflicting
    // types.
    if (entry)
        return entry(arguments...);
    // The raise stays inside HLExportResult, so the caller receives a code, not an exception. The
    // name serves only the error record; the lookup has long been done.
    return HLExportResult([name] { HLRaise(UndefProc, name, kSource, 20); });
}

// Any other operation: unbound, 0 or null, or no call at all for an export without a result.
template <typename Result, typename... Parameters>
Result Plain(Result (*entry)(Parameters...), std::type_identity_t<Parameters>... arguments)
{
    // Also serves exports without a result: returning a void expression from a void function is
    // allowed, so one template covers both kinds. Nothing is recorded when the entry is null, so a
    // caller who must tell an absent export from a real 0 or null asks IsBound beforehand.
    if (entry)
        return entry(arguments...);
    // Result() is 0 for numbers and null for pointers, and for void it is a valid expression that
    // does nothing.
    return Result();
}

// Holds the bound table and every library it has loaded. Inside the class an export's plain name
// means the method, so the forwarders always go through entries_; calling the bare name would
// recurse. The destructor is private, which leaves Release as the way for users to end the object
// and rules out instances on the stack.
class StrandmerePluginImpl final : public StrandmerePlugin
{
public:
    StrandmerePluginImpl() = default;
    // Copies are ruled out because two proxies with the same library list would each release the
    // libraries in it.
    StrandmerePluginImpl(const StrandmerePluginImpl&) = delete;
    StrandmerePluginImpl& operator=(const StrandmerePluginImpl&) = delete;

    void Load(const char* path) override;
    bool IsBound(const char* name) override;
    void Release() override;
    void BindBuiltIn() override;

    // A pointer result has no room for an error code, so null stands both for an unbound export
    // and for whatever failure the export itself reports as null.
    HLProfilerRef HLNewHLProfilerRef() override { return Plain(entries_.HLNewHLProfilerRef); }
    // Goes to the library bound at the moment of the call, not to the one that made the handle, so
    // handles are best freed before the binding is changed. When unbound, nothing is freed. The
    // same holds for the other free operations.
    void HLFreeHLProfilerRef(HLProfilerRef profiler) override { return Plain(entries_.HLFreeHLProfilerRef, profiler); }
    int32_t HLSetProfilerData(HLProfilerRef profiler, int32_t count, const HLVectorDataSet* device,
                              const HLVectorDataSet* measured) override
    {
        // The export is named twice, as a pointer and as text, and the compiler does not compare
        // the two. A wrong text would still call the right function but name another export in the
        // UndefProc record.
        return Code(entries_.HLSetProfilerData, "HLSetProfilerData", profiler, count, device, measured);
    }
    int32_t HLSetProfilerTrafo(HLProfilerRef profiler, HLTrafoRef trafo) override
    {
        return Code(entries_.HLSetProfilerTrafo, "HLSetProfilerTrafo", profiler, trafo);
    }
    int32_t HLSaveProfile(HLProfilerRef profiler, HLFileSpecRef spec, HLProgressProc progress, int32_t user) override
    {
        return Code(entries_.HLSaveProfile, "HLSaveProfile", profiler, spec, progress, user);
    }
    int32_t HLCalcProfile(HLProfilerRef profiler, HLICCProfileRef profile, HLProgressProc progress,
                          int32_t user) override
    {
        return Code(entries_.HLCalcProfile, "HLCalcProfile", profiler, profile, progress, user);
    }
    int32_t HLSetProfilerOption(HLProfilerRef profiler, const char* key, const char* value) override
    {
        return Code(entries_.HLSetProfilerOption, "HLSetProfilerOption", profiler, key, value);
    }
    int32_t HLGetProfilerOption(HLProfilerRef profiler, const char* key, char* destination) override
    {
        // When the export is unbound the destination is not written, so it is only to be read
        // after the code has been checked.
        return Code(entries_.HLGetProfilerOption, "HLGetProfilerOption", profiler, key, destination);
    }
    int32_t HLSetOptionProfile(HLProfilerRef profiler, const char* role, HLICCProfileRef profile) override
    {
        return Code(entries_.HLSetOptionProfile, "HLSetOptionProfile", profiler, role, profile);
    }
    int32_t HLImportProfilerOptions(HLProfilerRef profiler, HLFileSpecRef spec) override
    {
        return Code(entries_.HLImportProfilerOptions, "HLImportProfilerOptions", profiler, spec);
    }
    int32_t HLExportProfilerOptions(HLProfilerRef profiler, HLFileSpecRef spec) override
    {
        return Code(entries_.HLExportProfilerOptions, "HLExportProfilerOptions", profiler, spec);
    }
    HLTrafoRef HLGetProfilerSeparation(HLProfilerRef profiler) override
    {
        // Null when unbound, with no error recorded, unlike the neighbouring profiler operations
        // that answer a code.
        return Plain(entries_.HLGetProfilerSeparation, profiler);
    }
    int32_t HLLinkProfiles2Trafo(HLTrafoRef* trafo, HLFileSpecRef source, HLFileSpecRef destination, int32_t intent,
                                 int32_t method) override
    {
        // An unbound export leaves *trafo as the caller had it, while the built-in one clears it
        // once its argument checks have passed. A handle variable set to null before the call
        // reads the same in both cases.
        return Code(entries_.HLLinkProfiles2Trafo, "HLLinkProfiles2Trafo", trafo, source, destination, intent, method);
    }
    int32_t HLLinkProfiles(HLFileSpecRef output, HLFileSpecRef source, HLFileSpecRef destination, int32_t gridPoints,
                           int32_t intent, int32_t method, HLProgressProc progress, int32_t user) override
    {
        // The callback goes directly to the bound library and is called from there with user; the
        // proxy neither wraps it nor reports progress of its own.
        return Code(entries_.HLLinkProfiles, "HLLinkProfiles", output, source, destination, gridPoints, intent, method,
                    progress, user);
    }
    int32_t HLLinkProfilesEx(HLFileSpecRef output, HLFileSpecRef source, HLFileSpecRef destination, int32_t count,
                             const HLVectorDataSet* set1, const HLVectorDataSet* set2, const HLVectorDataSet* set3,
                             int32_t gridPoints, int32_t mode, HLProgressProc progress, int32_t user) override
    {
        // One count applies to all three sets, so each must supply that many samples. The built-in
        // export accepts mode 3 alone and refuses other modes with ArgErr before it opens a file.
        return Code(entries_.HLLinkProfilesEx, "HLLinkProfilesEx", output, source, destination, count, set1, set2, set3,
                    gridPoints, mode, progress, user);
    }
    HLVectorDataSet* HLInitVectorDataSet(HLVectorDataSet* set, uint32_t colorType, HLGetSampleProc getSample,
                                         void* user) override
    {
        // Returns null when unbound and leaves the set unfilled, so the set must not be passed on
        // after a null answer.
        return Plain(entries_.HLInitVectorDataSet, set, colorType, getSample, user);
    }
    int32_t HLStrandmereSetOption(const char* name, const char* value) override
    {
        // Reaches the bound library only: an option set through the proxy has to be set again
        // after Load has switched to another library.
        return Code(entries_.HLStrandmereSetOption, "HLStrandmereSetOption", name, value);
    }
    int32_t HLGetICCProfileTrafo(HLTrafoRef* trafo, HLICCProfileRef profile, int32_t toPCS, int32_t intent) override
    {
        return Code(entries_.HLGetICCProfileTrafo, "HLGetICCProfileTrafo", trafo, profile, toPCS, intent);
    }
    int32_t HLConcatICCProfiles(HLTrafoRef* trafo, int32_t count, const HLFileSpecRef* specs,
                                const int32_t* intents) override
    {
        return Code(entries_.HLConcatICCProfiles, "HLConcatICCProfiles", trafo, count, specs, intents);
    }
    int32_t HLConcatICCProfileRefs(HLTrafoRef* trafo, int32_t count, const HLICCProfileRef* profiles,
                                   const int32_t* intents) override
    {
        return Code(entries_.HLConcatICCProfileRefs, "HLConcatICCProfileRefs", trafo, count, profiles, intents);
    }
    int32_t HLConcatICCProfilesEx(HLTrafoRef* trafo, uint32_t srcType, uint32_t dstType, int32_t count,
                                  const HLFileSpecRef* specs, const int32_t* intents) override
    {
        return Code(entries_.HLConcatICCProfilesEx, "HLConcatICCProfilesEx", trafo, srcType, dstType, count, specs,
                    intents);
    }
    HLFileSpecRef HLNewFileSpecRef() override { return Plain(entries_.HLNewFileSpecRef); }
    void HLFreeFileSpecRef(HLFileSpecRef spec) override { return Plain(entries_.HLFreeFileSpecRef, spec); }
    HLFileSpecRef HLName2FileSpec(HLFileSpecRef spec, const char* path) override
    {
        return Plain(entries_.HLName2FileSpec, spec, path);
    }
    void HLFileSpec2Name(HLFileSpecRef spec, char* destination, int32_t length) override
    {
        // There is no result to tell that the export is missing, and the destination then stays
        // unwritten, without even a terminating zero. A caller that prints it should have put an
        // empty string there first.
        return Plain(entries_.HLFileSpec2Name, spec, destination, length);
    }
    void HLFileSpec2FullName(HLFileSpecRef spec, char* destination, int32_t length) override
    {
        return Plain(entries_.HLFileSpec2FullName, spec, destination, length);
    }
    HLFileSpecRef HLFSSpec2FileSpec(HLFileSpecRef spec, const void* fsSpec) override
    {
        // The one operation whose entry is outside the built-in list, so it can work only while a
        // loaded library that exports the name is bound.
        return Plain(entries_.HLFSSpec2FileSpec, spec, fsSpec);
    }
    HLICCProfileRef HLNewICCProfileRef() override { return Plain(entries_.HLNewICCProfileRef); }
    void HLFreeICCProfileRef(HLICCProfileRef profile) override { return Plain(entries_.HLFreeICCProfileRef, profile); }
    int32_t HLReadProfile(HLICCProfileRef profile, HLFileSpecRef spec) override
    {
        return Code(entries_.HLReadProfile, "HLReadProfile", profile, spec);
    }
    int32_t HLWriteProfile(HLICCProfileRef profile, HLFileSpecRef spec, int32_t versionFlags) override
    {
        return Code(entries_.HLWriteProfile, "HLWriteProfile", profile, spec, versionFlags);
    }
    int32_t HLWriteProfileToMemory(HLICCProfileRef profile, unsigned char* buffer, uint32_t length,
                                   uint32_t* written) override
    {
        // When unbound, written keeps its former value, so a size query is valid only if the
        // returned code is good.
        return Code(entries_.HLWriteProfileToMemory, "HLWriteProfileToMemory", profile, buffer, length, written);
    }
    int32_t HLReadProfileFromMemory(HLICCProfileRef profile, const unsigned char* data, int32_t length) override
    {
        return Code(entries_.HLReadProfileFromMemory, "HLReadProfileFromMemory", profile, data, length);
    }
    HLTrafoRef HLNewHLLinearizationRef() override { return Plain(entries_.HLNewHLLinearizationRef); }
    void HLFreeHLLinearizationRef(HLTrafoRef linearization) override
    {
        return Plain(entries_.HLFreeHLLinearizationRef, linearization);
    }
    int32_t HLCalcLinearization(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                const HLVectorDataSet* measured, const double* inkLimits) override
    {
        // The ink limits are a bare pointer without a length; the proxy cannot check how many
        // values the bound library will read from it.
        return Code(entries_.HLCalcLinearization, "HLCalcLinearization", linearization, count, device, measured,
                    inkLimits);
    }
    int32_t HLCalcReferenceLinearization(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                         const HLVectorDataSet* measured, int32_t refCount,
                                         const HLVectorDataSet* refDevice, const HLVectorDataSet* refMeasured) override
    {
        return Code(entries_.HLCalcReferenceLinearization, "HLCalcReferenceLinearization", linearization, count, device,
                    measured, refCount, refDevice, refMeasured);
    }
    int32_t HLCalcGrayBalance(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                              const HLVectorDataSet* measured) override
    {
        return Code(entries_.HLCalcGrayBalance, "HLCalcGrayBalance", linearization, count, device, measured);
    }
    int32_t HLAdjustGrayBalance(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                const HLVectorDataSet* measured) override
    {
        return Code(entries_.HLAdjustGrayBalance, "HLAdjustGrayBalance", linearization, count, device, measured);
    }
    int32_t HLLimitSlope(HLTrafoRef linearization, double minSlope, double maxSlope) override
    {
        return Code(entries_.HLLimitSlope, "HLLimitSlope", linearization, minSlope, maxSlope);
    }
    HLTrafoRef HLNewHLLink8Ref() override { return Plain(entries_.HLNewHLLink8Ref); }
    void HLFreeHLLink8Ref(HLTrafoRef link) override { return Plain(entries_.HLFreeHLLink8Ref, link); }
    int32_t HLColorTrafo2Link8(HLTrafoRef link, HLTrafoRef trafo, int32_t quality) override
    {
        // Goes through Plain, so without the export it answers 0 and leaves no error record,
        // whereas the 16-bit method answers UndefProc. IsBound with the export's name tells the
        // two outcomes of 0 apart.
        return Plain(entries_.HLColorTrafo2Link8, link, trafo, quality);
    }
    int32_t HLLink8Match(HLTrafoRef trafo, int32_t count, const void* source, void* destination, int32_t sourceExtra,
                         int32_t destinationExtra, HLProgressProc progress, int32_t user) override
    {
        // The buffers are untyped here; the 8 in the name is what fixes the sample size, so
        // swapping this entry for the 16-bit one would compile and walk the memory with the wrong
        // element size.
        return Code(entries_.HLLink8Match, "HLLink8Match", trafo, count, source, destination, sourceExtra,
                    destinationExtra, progress, user);
    }
    int32_t HLLink8MatchPlanes(HLTrafoRef trafo, int32_t count, const void* const* sourcePlanes,
                               void* const* destinationPlanes, int32_t sourceStride, int32_t destinationStride,
                               HLProgressProc progress, int32_t user) override
    {
        // The plane arrays are handed over as they are, without a count, so they need one pointer
        // per channel of the transform. The built-in export answers DimMismatch above 36 channels
        // on either side.
        return Code(entries_.HLLink8MatchPlanes, "HLLink8MatchPlanes", trafo, count, sourcePlanes, destinationPlanes,
                    sourceStride, destinationStride, progress, user);
    }
    int32_t HLSaveLink8(HLTrafoRef link, HLFileSpecRef spec) override
    {
        return Code(entries_.HLSaveLink8, "HLSaveLink8", link, spec);
    }
    int32_t HLLoadLink8(HLTrafoRef link, HLFileSpecRef spec) override
    {
        return Code(entries_.HLLoadLink8, "HLLoadLink8", link, spec);
    }
    int32_t HLSaveLink8ToMemory(HLTrafoRef link, unsigned char* buffer, uint32_t length, uint32_t* written) override
    {
        // With the built-in export a null buffer asks for the size and a second call fetches the
        // bytes; a buffer that is too short is left untouched while written still receives the
        // size.
        return Code(entries_.HLSaveLink8ToMemory, "HLSaveLink8ToMemory", link, buffer, length, written);
    }
    int32_t HLLoadLink8FromMemory(HLTrafoRef link, const unsigned char* data, int32_t length) override
    {
        // The length is signed here but unsigned in the saving twin, so a size above the int32_t
        // maximum turns negative on the way; the built-in export refuses lengths of 0 and below.
        return Code(entries_.HLLoadLink8FromMemory, "HLLoadLink8FromMemory", link, data, length);
    }
    HLTrafoRef HLNewHLLink16Ref() override { return Plain(entries_.HLNewHLLink16Ref); }
    void HLFreeHLLink16Ref(HLTrafoRef link) override { return Plain(entries_.HLFreeHLLink16Ref, link); }
    int32_t HLColorTrafo2Link16(HLTrafoRef link, HLTrafoRef trafo, int32_t quality) override
    {
        // Built in, a link handle that holds no link returns ArgErr without an error record, so
        // the last error may still describe an earlier failure.
        return Code(entries_.HLColorTrafo2Link16, "HLColorTrafo2Link16", link, trafo, quality);
    }
    int32_t HLLink16Match(HLTrafoRef trafo, int32_t count, const void* source, void* destination, int32_t sourceExtra,
                          int32_t destinationExtra, HLProgressProc progress, int32_t user) override
    {
        return Code(entries_.HLLink16Match, "HLLink16Match", trafo, count, source, destination, sourceExtra,
                    destinationExtra, progress, user);
    }
    int32_t HLLink16MatchPlanes(HLTrafoRef trafo, int32_t count, const void* const* sourcePlanes,
                                void* const* destinationPlanes, int32_t sourceStride, int32_t destinationStride,
                                HLProgressProc progress, int32_t user) override
    {
        return Code(entries_.HLLink16MatchPlanes, "HLLink16MatchPlanes", trafo, count, sourcePlanes, destinationPlanes,
                    sourceStride, destinationStride, progress, user);
    }
    int32_t HLSaveLink16(HLTrafoRef link, HLFileSpecRef spec) override
    {
        return Code(entries_.HLSaveLink16, "HLSaveLink16", link, spec);
    }
    int32_t HLLoadLink16(HLTrafoRef link, HLFileSpecRef spec) override
    {
        return Code(entries_.HLLoadLink16, "HLLoadLink16", link, spec);
    }
    int32_t HLSaveLink16ToMemory(HLTrafoRef link, unsigned char* buffer, uint32_t length, uint32_t* written) override
    {
        return Code(entries_.HLSaveLink16ToMemory, "HLSaveLink16ToMemory", link, buffer, length, written);
    }
    int32_t HLLoadLink16FromMemory(HLTrafoRef link, const unsigned char* data, int32_t length) override
    {
        return Code(entries_.HLLoadLink16FromMemory, "HLLoadLink16FromMemory", link, data, length);
    }
    // There is no matching free operation for merged links; the built-in handle is an ordinary
    // trafo handle and is freed with HLFreeHLTrafoRef.
    HLTrafoRef HLNewHLMCLink8Ref() override { return Plain(entries_.HLNewHLMCLink8Ref); }
    int32_t HLDLProfiles2MCLink8(HLTrafoRef mcLink, int32_t count, const HLFileSpecRef* specs,
                                 const int32_t* qualities) override
    {
        return Code(entries_.HLDLProfiles2MCLink8, "HLDLProfiles2MCLink8", mcLink, count, specs, qualities);
    }
    int32_t HLDLTrafos2MCLink8(HLTrafoRef mcLink, int32_t count, const HLTrafoRef* trafos,
                               const int32_t* qualities) override
    {
        // Built in, the merge is emptied before it is refilled, null handles are skipped, and
        // handles that already are links go in as they are. The rest are sampled at their quality,
        // or at 0 when qualities is null.
        return Code(entries_.HLDLTrafos2MCLink8, "HLDLTrafos2MCLink8", mcLink, count, trafos, qualities);
    }
    HLTrafoRef HLNewHLMCLink16Ref() override { return Plain(entries_.HLNewHLMCLink16Ref); }
    int32_t HLDLProfiles2MCLink16(HLTrafoRef mcLink, int32_t count, const HLFileSpecRef* specs,
                                  const int32_t* qualities) override
    {
        // Built in, the profiles are all read before the merge is touched, so a file that cannot
        // be read leaves the existing merge intact. A list that yields no transform is refused
        // with ArgErr.
        return Code(entries_.HLDLProfiles2MCLink16, "HLDLProfiles2MCLink16", mcLink, count, specs, qualities);
    }
    int32_t HLDLTrafos2MCLink16(HLTrafoRef mcLink, int32_t count, const HLTrafoRef* trafos,
                                const int32_t* qualities) override
    {
        return Code(entries_.HLDLTrafos2MCLink16, "HLDLTrafos2MCLink16", mcLink, count, trafos, qualities);
    }
    HLProfilerRef HLNewMixProfilerRef() override { return Plain(entries_.HLNewMixProfilerRef); }
    int32_t HLSetMixProfilerProfile(HLProfilerRef profiler, HLFileSpecRef spec) override
    {
        return Code(entries_.HLSetMixProfilerProfile, "HLSetMixProfilerProfile", profiler, spec);
    }
    HLTrafoRef HLNewHLTrafoRef() override { return Plain(entries_.HLNewHLTrafoRef); }
    HLTrafoRef HLNewCustomTrafoRef(int32_t srcDim, int32_t dstDim, uint32_t srcType, uint32_t dstType,
                                   HLCustomTrafoProc callback, void* user) override
    {
        // The callback and user pointer are handed to the bound library, so both have to stay
        // valid for as long as the returned transform may be evaluated.
        return Plain(entries_.HLNewCustomTrafoRef, srcDim, dstDim, srcType, dstType, callback, user);
    }
    void HLFreeHLTrafoRef(HLTrafoRef trafo) override { return Plain(entries_.HLFreeHLTrafoRef, trafo); }
    HLTrafoRef HLConcatenateTrafos(HLTrafoRef t1, HLTrafoRef t2, HLTrafoRef t3, HLTrafoRef t4, HLTrafoRef t5,
                                   HLTrafoRef t6) override
    {
        return Plain(entries_.HLConcatenateTrafos, t1, t2, t3, t4, t5, t6);
    }
    // Answers 0 when unbound, which is no usable dimension: a caller that sizes its sample arrays
    // from this should treat 0 as a failure.
    int32_t HLGetTrafoSrcDim(HLTrafoRef trafo) override { return Plain(entries_.HLGetTrafoSrcDim, trafo); }
    int32_t HLGetTrafoDstDim(HLTrafoRef trafo) override { return Plain(entries_.HLGetTrafoDstDim, trafo); }
    // An unbound export answers 0, the value that the multicolour link code also takes to mean a
    // transform without a stated colour type.
    uint32_t HLGetTrafoSrcType(HLTrafoRef trafo) override { return Plain(entries_.HLGetTrafoSrcType, trafo); }
    uint32_t HLGetTrafoDstType(HLTrafoRef trafo) override { return Plain(entries_.HLGetTrafoDstType, trafo); }
    int32_t HLDoTrafo(HLTrafoRef trafo, const double* input, double* output) override
    {
        // Neither array carries a length, so the caller sizes them by the transform's source and
        // destination dimensions before the call.
        return Code(entries_.HLDoTrafo, "HLDoTrafo", trafo, input, output);
    }
    HLTrafoRef HLNewExceptionTrafoRef(HLTrafoRef trafo, int32_t flags, double tolerance, const char* options) override
    {
        return Plain(entries_.HLNewExceptionTrafoRef, trafo, flags, tolerance, options);
    }
    int32_t HLSetTrafoOption(HLTrafoRef trafo, const char* key, const char* value) override
    {
        // Goes through Plain although it returns an int32_t, as do the two profile option methods
        // below: a missing export gives 0 and no UndefProc record.
        return Plain(entries_.HLSetTrafoOption, trafo, key, value);
    }
    int32_t HLGetProfileOption(HLICCProfileRef profile, const char* key, char* buffer, int32_t length) override
    {
        // When unbound the buffer stays unwritten and the answer is 0, so the buffer should hold a
        // defined string before the call.
        return Plain(entries_.HLGetProfileOption, profile, key, buffer, length);
    }
    int32_t HLSetProfileOption(HLICCProfileRef profile, const char* key, const char* value) override
    {
        return Plain(entries_.HLSetProfileOption, profile, key, value);
    }
    HLCorrectionRef HLNewHLCorrectionRef() override { return Plain(entries_.HLNewHLCorrectionRef); }
    void HLFreeHLCorrectionRef(HLCorrectionRef correction) override
    {
        return Plain(entries_.HLFreeHLCorrectionRef, correction);
    }
    int32_t HLCorrectionSetData(HLCorrectionRef correction, int32_t count, const HLVectorDataSet* device,
                                const HLVectorDataSet* cie) override
    {
        return Code(entries_.HLCorrectionSetData, "HLCorrectionSetData", correction, count, device, cie);
    }
    int32_t HLCorrectionGetDataInfo(HLCorrectionRef correction, int32_t* sampleCount, int32_t* deviceChannels,
                                    int32_t* cieChannels, int32_t* deviceColorType, int32_t* cieColorType) override
    {
        // The five results come back through pointers, none of which is written when the export is
        // missing; the code has to be checked before the counts are used to size arrays.
        return Code(entries_.HLCorrectionGetDataInfo, "HLCorrectionGetDataInfo", correction, sampleCount,
                    deviceChannels, cieChannels, deviceColorType, cieColorType);
    }
    int32_t HLCorrectionGetDataSample(HLCorrectionRef correction, int32_t index, int32_t deviceLength,
                                      int32_t cieLength, double* device, double* cie) override
    {
        // The two lengths travel with their arrays, so the bound library can tell how much room
        // each has; they must be passed in the order device, cie, as the compiler cannot notice a
        // swap.
        return Code(entries_.HLCorrectionGetDataSample, "HLCorrectionGetDataSample", correction, index, deviceLength,
                    cieLength, device, cie);
    }
    int32_t HLCorrectionReadData(HLCorrectionRef correction, HLFileSpecRef spec) override
    {
        return Code(entries_.HLCorrectionReadData, "HLCorrectionReadData", correction, spec);
    }
    int32_t HLCorrectionWriteData(HLCorrectionRef correction, HLFileSpecRef spec) override
    {
        return Code(entries_.HLCorrectionWriteData, "HLCorrectionWriteData", correction, spec);
    }
    int32_t HLDoCorrection(HLCorrectionRef correction, const char* command, const char* data, HLProgressProc progress,
                           int32_t user) override
    {
        return Code(entries_.HLDoCorrection, "HLDoCorrection", correction, command, data, progress, user);
    }
    // The block comes from the bound library, so it should go back through HLFreeMemory while that
    // same library is bound, not to this program's own free or delete.
    void* HLNewMemory(int32_t byteCount) override { return Plain(entries_.HLNewMemory, byteCount); }
    void HLFreeMemory(void* block) override { return Plain(entries_.HLFreeMemory, block); }
    void* HLCorrectionWriteToMemory(HLCorrectionRef correction, int32_t* length) override
    {
        // Signals failure by null alone; when unbound, length is not written and must not be read.
        return Plain(entries_.HLCorrectionWriteToMemory, correction, length);
    }
    int32_t HLStrandmereGetInfo(const char* name, char* destination, int32_t length) override
    {
        // Answers about the bound library, so after Load the information describes the loaded
        // engine and not this one.
        return Code(entries_.HLStrandmereGetInfo, "HLStrandmereGetInfo", name, destination, length);
    }

private:
    // Private, so that deletion goes through Release, which runs inside the class.
    ~StrandmerePluginImpl();

    // The library the entries come from; null when they are this library's own.
    HLWinLibrary* library_ = nullptr;
    // Starts with null pointers throughout; until BindBuiltIn or Load has run, the operations give
    // only their unbound answers.
    Entries entries_;
    // Every library loaded so far, the bound one among them, in the order of loading. Handles
    // made through an earlier one may still live, so none is freed before the proxy ends.
    std::vector<HLWinLibrary*> loaded_;
};

// Replaces the binding only once everything that can fail has succeeded. A raise from the path
// check, the loading or the lookups leaves the previous entries and library_ in use. Raises
// LibraryNLoadErr with 10 for a path without a folder and 11 when loading fails, and lets the
// exception reach the caller.
void StrandmerePluginImpl::Load(const char* path)
{
    // A null path is swapped for an empty string first, so that no HLString is built from null.
    const HLFileSpec spec(HLString(path ? path : ""));
    // A bare name would be looked for along the system's library path: only a file in a folder
    // is loaded.
    if (spec.GetPath().FindChar('/') < 0)
        HLRaise(LibraryNLoadErr, path, kSource, 10);
    HLWinLibrary* library = HLLoadLibrary(spec);
    if (!library)
        HLRaise(LibraryNLoadErr, path, kSource, 11);
    try {
        // Recorded before the lookups: from here on the destructor owns the release, even if
        // EntriesOf raises and the library never becomes the bound one.
        loaded_.push_back(library);
    } catch (...) {
        // If the list cannot grow, nothing else knows the library yet, so it is released here
        // before the exception goes on.
        library->Release();
        throw;
    }
    // The right side is complete before the assignment starts, and copying plain pointers cannot
    // fail, so the table and library_ always change together.
    entries_ = EntriesOf(*library);
    library_ = library;
}

bool StrandmerePluginImpl::IsBound(const char* name)
{
    // A null name asks a different question: whether a loaded library is bound at all.
    if (!name)
        return library_ != nullptr;
    // Under the built-in binding every name answers false, although its entry is set: the question
    // is about a loaded library only.
    if (!library_)
        return false;
    try {
        // Asks the library itself and not the table, so it also finds exports that have no
        // operation here, HLLimitSlopeEx among them.
        return library_->GetProcAddress(HLString(name)) != nullptr;
    } catch (...) {
        // Building the string or looking it up may raise; that counts as not bound, so the query
        // never throws.
        return false;
    }
}

void StrandmerePluginImpl::Release()
{
    // The object is gone after this line, so neither this method nor the caller may touch it
    // again, and a second Release is undefined.
    delete this;
}

void StrandmerePluginImpl::BindBuiltIn()
{
    // Only the binding is dropped. The libraries stay in loaded_, so handles made through them
    // still have their code, and a later Load adds to the list.
    library_ = nullptr;
    entries_ = BuiltInEntries();
}

StrandmerePluginImpl::~StrandmerePluginImpl()
{
    // Released in the reverse order of loading, so a library loaded later goes before those it may
    // have been loaded on top of. The bound library is in the list too and needs no release of its
    // own; library_ is merely a second pointer to it.
    for (auto library = loaded_.rbegin(); library != loaded_.rend(); ++library)
        (*library)->Release();
}

}  // namespace StrandmerePluginLocal

// Returns a proxy bound to the library at the path, or null when memory runs out, the path is
// refused or the library cannot be loaded. The caller owns the result and ends it with Release.
// The reason for a null is not passed on here, since the exception is swallowed.
HL_EXPORT StrandmerePlugin* HLNewStrandmerePlugin(const char* libraryPath)
{
    using StrandmerePluginLocal::StrandmerePluginImpl;
    // The nothrow form stays outside the try block, so a failed allocation is a plain null and the
    // handler below always has an object to release.
    StrandmerePluginImpl* plugin = new (std::nothrow) StrandmerePluginImpl();
    if (!plugin)
        return nullptr;
    try {
        // Gives the table its own exports before the load; a successful Load then overwrites every
        // entry, so none of these remain as a fallback for names the library lacks.
        plugin->BindBuiltIn();
        plugin->Load(libraryPath);
        return plugin;
    } catch (...) {
        // Release rather than delete, because the destructor is private; it also lets go of a
        // library that was loaded before the failure.
        plugin->Release();
        return nullptr;
    }
}
