// The engine-wide exports: memory blocks, engine settings, transforms of profiles and of profile
// chains, and file specifications.
#include <cstring>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLMath/HLTrafoList.h"
#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLFileSpec.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandEngineSettings.h"
#include "Strandmere/Profiler/StrandProfileChains.h"

namespace StrandmereCMMLocal {

constexpr const char* kSource = "StrandmereCMM";

// The objects behind an array of handles; null stays null, so the callee can refuse it.
template <typename T>
std::vector<T*> HandleObjects(void* const* handles, int32_t count)
{
    // A null array or a count below 1 gives an empty vector. The handles are cast unchecked, so
    // they must really hold objects of type T.
    std::vector<T*> objects;
    if (handles && count > 0) {
        objects.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            objects.push_back(static_cast<T*>(handles[i]));
    }
    return objects;
}

template <typename T>
T* const* ArrayOrNull(const std::vector<T*>& objects)
{
    // data() of an empty vector need not be null, so null is returned explicitly. Otherwise the
    // pointer leads into the vector, which must live until the callee is done.
    return objects.empty() ? nullptr : objects.data();
}

// Hands the transform to the caller as a new handle of its own reference.
void HandOverTrafo(HLTrafoRef* out, HLObject* trafo, int32_t line)
{
    // The callers hold the transform in a local pointer that lets go on return; the handle's own
    // reference keeps it alive. *out is written after the null test, so it stays null if no handle
    // could be made.
    HLSMXTrafo* handle = HLNewSMXTrafo(trafo, false);
    if (!handle)
        HLRaise(TrafoCreationErr, nullptr, kSource, line);
    *out = handle;
}

// Copies the text, cut to fit length bytes with its terminating zero.
void CopyCut(const HLString& text, char* destination, int32_t length)
{
    if (!destination || length < 1)
        return;
    // With a length of 5, a text of 7 characters is cut to 4 and the zero takes the fifth byte; a
    // text of 3 is copied whole.
    const int32_t n = text.GetLength() < length ? text.GetLength() : length - 1;
    std::memcpy(destination, text.GetCString(), static_cast<size_t>(n));
    destination[n] = '\0';
}

}  // namespace StrandmereCMMLocal

HL_EXPORT void* HLNewMemory(int32_t byteCount)
{
    // A negative count would become a huge size in the conversion to size_t.
    if (byteCount < 0)
        return nullptr;
    try {
        // The block comes from HLAlloc and has to go back through HLFreeMemory, which calls the
        // matching HLFree, not through the caller's own free.
        return HLAlloc(static_cast<size_t>(byteCount));
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT void HLFreeMemory(void* block)
{
    if (block)
        HLFree(block);
}

HL_EXPORT int32_t HLStrandmereSetOption(const char* name, const char* value)
{
    using namespace StrandmereCMMLocal;
    if (!name || !value)
        return HLExportArgErr(kSource, 110);
    // result carries the code StrandSetEngineOption returns, code that of an exception; the
    // exception goes first.
    int32_t result = NoErr;
    const int32_t code = HLExportResult([&] { result = StrandSetEngineOption(name, value); });
    return code != NoErr ? code : result;
}

// Creates the transform from the profile's device side to its PCS, or back if toPCS is 0, and
// returns it as a new handle. *trafo is cleared before the work, so it is null after an error in
// it.
HL_EXPORT int32_t HLGetICCProfileTrafo(HLTrafoRef* trafo, HLICCProfileRef profile, int32_t toPCS, int32_t intent)
{
    using namespace StrandmereCMMLocal;
    if (!trafo || !profile)
        return HLExportArgErr(kSource, 310);
    *trafo = nullptr;
    return HLExportResult([&] {
        auto* p = static_cast<HLICCProfile*>(profile);
        HLObjectPtr<HLTrafo> t(StrandCreateProfileTrafo(p, toPCS != 0, intent), true);
        // A table chain takes colours of any type, and so reports neither its source type nor
        // its channel count; the caller converts colours of the profile's side, so the handle
        // starts with that type.
        const HLColorType side = toPCS != 0 ? p->GetColorSpace() : p->GetPCS();
        // Transforms that report a source type go out unchanged. One without a type is wrapped,
        // provided the profile's side is a known colour type.
        if (t->GetSrcType() == 0 && HLIsKnownColorType(side)) {
            // The conversion from side to side changes no type; it stands in front so that the
            // list has a source type to report.
            HLObjectPtr<HLTrafo> front(new HLDefaultColorTrafo(side, side), true);
            // The list is built from the old transform before t is assigned, because the
            // assignment releases t's hold on it.
            t = HLObjectPtr<HLTrafo>(new HLTrafoList(front.GetPtr(), t.GetPtr()), true);
        }
        HandOverTrafo(trafo, t.GetPtr(), 315);
    });
}

HL_EXPORT int32_t HLConcatICCProfileRefs(HLTrafoRef* trafo, int32_t count, const HLICCProfileRef* profiles,
                                         const int32_t* intents)
{
    using namespace StrandmereCMMLocal;
    if (!trafo)
        return HLExportArgErr(kSource, 410);
    *trafo = nullptr;
    return HLExportResult([&] {
        // objects is a named local, so the array passed on stays valid during the call. count goes
        // on unchanged even if the array became null, which leaves the refusal to
        // StrandConcatProfileObjects.
        const auto objects = HandleObjects<HLICCProfile>(profiles, count);
        HLObjectPtr<HLTrafoList> list(StrandConcatProfileObjects(count, ArrayOrNull(objects), intents), true);
        HandOverTrafo(trafo, list.GetPtr(), 415);
    });
}

HL_EXPORT int32_t HLConcatICCProfilesEx(HLTrafoRef* trafo, uint32_t srcType, uint32_t dstType, int32_t count,
                                        const HLFileSpecRef* specs, const int32_t* intents)
{
    using namespace StrandmereCMMLocal;
    if (!trafo)
        return HLExportArgErr(kSource, 510);
    *trafo = nullptr;
    // Works like HLConcatICCProfileRefs, but from files and with the colour types for the two ends
    // of the chain passed along.
    return HLExportResult([&] {
        const auto files = HandleObjects<const HLFileSpec>(specs, count);
        HLObjectPtr<HLTrafoList> list(StrandConcatProfileFiles(srcType, dstType, count, ArrayOrNull(files), intents),
                                      true);
        HandOverTrafo(trafo, list.GetPtr(), 535);
    });
}

HL_EXPORT int32_t HLConcatICCProfiles(HLTrafoRef* trafo, int32_t count, const HLFileSpecRef* specs,
                                      const int32_t* intents)
{
    // This variant has no parameters for the colour types and passes 0 for both.
    return HLConcatICCProfilesEx(trafo, 0, 0, count, specs, intents);
}

HL_EXPORT HLFileSpecRef HLNewFileSpecRef(void)
{
    try {
        return new HLFileSpec();
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT void HLFreeFileSpecRef(HLFileSpecRef spec)
{
    delete static_cast<HLFileSpec*>(spec);
}

HL_EXPORT HLFileSpecRef HLName2FileSpec(HLFileSpecRef spec, const char* path)
{
    // The handle returned is the one passed in, not a new one, so it must be freed once. Null
    // comes back as null.
    if (!spec)
        return spec;
    // The code is dropped: if setting the path fails, the caller still gets the handle back. A
    // null path is set as an empty one.
    HLExportResult([&] {
        static_cast<HLFileSpec*>(spec)->SetPath(HLPathText(HLString(path ? path : "")));
    });
    return spec;
}

HL_EXPORT void HLFileSpec2Name(HLFileSpecRef spec, char* destination, int32_t length)
{
    // A null handle gives an empty name, so the buffer receives just the terminating zero. If
    // reading the name raises an error, the buffer is left as it was.
    HLExportResult([&] {
        const HLString name = spec ? static_cast<HLFileSpec*>(spec)->GetFileName() : HLString();
        StrandmereCMMLocal::CopyCut(name, destination, length);
    });
}

HL_EXPORT void HLFileSpec2FullName(HLFileSpecRef spec, char* destination, int32_t length)
{
    HLExportResult([&] {
        // Same handling as in HLFileSpec2Name, with the whole path in place of the file name; a
        // path longer than the buffer loses its end.
        const HLString path = spec ? static_cast<HLFileSpec*>(spec)->GetPath() : HLString();
        StrandmereCMMLocal::CopyCut(path, destination, length);
    });
}
