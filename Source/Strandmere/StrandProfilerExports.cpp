// The profiler exports: profiler handles, their data, options and role profiles, calculating and
// saving, option files, and the separation a profile would be computed with.
#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLTrafo.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerCalls.h"

namespace StrandProfilerExportsLocal {

constexpr const char* kSource = "vmProfiler";

StrandProfiler* Profiler(HLProfilerRef handle)
{
    // The handle must hold a StrandProfiler pointer; the cast neither checks nor adjusts it.
    return static_cast<StrandProfiler*>(handle);
}

const HLFileSpec& Spec(HLFileSpecRef handle)
{
    // Dereferences at once, so the exports test the handle for null before they call this.
    return *static_cast<const HLFileSpec*>(handle);
}

}  // namespace StrandProfilerExportsLocal

HL_EXPORT HLProfilerRef HLNewHLProfilerRef(void)
{
    // Exceptions must not leave an exported function, so a failed construction is reported as a
    // null handle.
    try {
        return new StrandProfiler();
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT HLProfilerRef HLNewMixProfilerRef(void)
{
    try {
        // The conversion to the base class happens before the pointer becomes a handle, because
        // Profiler() casts the handle straight back to StrandProfiler. HLSetMixProfilerProfile
        // finds the derived class again from there.
        return static_cast<StrandProfiler*>(new StrandMixProfiler());
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT void HLFreeHLProfilerRef(HLProfilerRef profiler)
{
    // Takes handles of both constructors; a null handle is harmless, as delete ignores it.
    delete StrandProfilerExportsLocal::Profiler(profiler);
}

HL_EXPORT int32_t HLSetProfilerData(HLProfilerRef profiler, int32_t count, const HLVectorDataSet* device,
                                    const HLVectorDataSet* measured)
{
    using namespace StrandProfilerExportsLocal;
    if (!profiler)
        return HLExportArgErr(kSource, 1610);
    // One count serves both sets. The device values are stored first, so an error in the measured
    // ones leaves the new device values in place.
    return HLExportResult([&] {
        Profiler(profiler)->SetDCSData(count, device);
        Profiler(profiler)->SetPCSData(count, measured);
    });
}

HL_EXPORT int32_t HLSetProfilerTrafo(HLProfilerRef profiler, HLTrafoRef trafo)
{
    using namespace StrandProfilerExportsLocal;
    if (!profiler)
        return HLExportArgErr(kSource, 1620);
    return HLExportResult([&] {
        // Any transform is taken; a handle holding something else would be used as one.
        HLCastBase* object = HLUnwrapSMXTrafo(static_cast<const HLSMXTrafo*>(trafo), nullptr);
        // A null object passes this cast as null and is handed to SetTrafo as such; the test below
        // raises just for an object that is no transform. It comes before SetTrafo, so a wrong
        // handle leaves the earlier transform set.
        auto* deviceTrafo = dynamic_cast<HLTrafo*>(object);
        if (object && !deviceTrafo)
            HLRaise(WrongDataType, nullptr, kSource, 1625);
        Profiler(profiler)->SetTrafo(deviceTrafo);
    });
}

HL_EXPORT int32_t HLSetProfilerOption(HLProfilerRef profiler, const char* key, const char* value)
{
    using namespace StrandProfilerExportsLocal;
    if (!profiler)
        return ArgErr;
    // Two codes can come back: one for an exception and one that SetOption returns itself. The
    // exception has precedence, since result is still NoErr then. A null key or value is passed as
    // an empty string.
    int32_t result = NoErr;
    const int32_t code =
        HLExportResult([&] { result = Profiler(profiler)->SetOption(key ? key : "", value ? value : ""); });
    return code != NoErr ? code : result;
}

HL_EXPORT int32_t HLGetProfilerOption(HLProfilerRef profiler, const char* key, char* destination)
{
    // There is no length parameter here, so -1 goes in its place.
    return StrandGetProfilerOption(StrandProfilerExportsLocal::Profiler(profiler), key, destination, -1);
}

HL_EXPORT int32_t HLGetProfilerOptionEx(HLProfilerRef profiler, const char* key, char* destination, int32_t length)
{
    // A null destination passes with any length; a length below 1 is refused just when there is a
    // buffer to write to.
    if (destination && length < 1)
        return BufferTooSmall;
    return StrandGetProfilerOption(StrandProfilerExportsLocal::Profiler(profiler), key, destination, length);
}

HL_EXPORT int32_t HLSetOptionProfile(HLProfilerRef profiler, const char* role, HLICCProfileRef profile)
{
    using namespace StrandProfilerExportsLocal;
    if (!profiler)
        return ArgErr;
    // As with the options, an exception's code goes before the one SetRoleProfile returns, and a
    // null role becomes an empty string.
    int32_t result = NoErr;
    const int32_t code = HLExportResult([&] {
        result = Profiler(profiler)->SetRoleProfile(role ? role : "", static_cast<HLICCProfile*>(profile));
    });
    return code != NoErr ? code : result;
}

HL_EXPORT int32_t HLCalcProfile(HLProfilerRef profiler, HLICCProfileRef profile, HLProgressProc progress, int32_t user)
{
    return StrandCalcProfile(StrandProfilerExportsLocal::Profiler(profiler), static_cast<HLICCProfile*>(profile),
                             progress, user);
}

HL_EXPORT int32_t HLSaveProfile(HLProfilerRef profiler, HLFileSpecRef spec, HLProgressProc progress, int32_t user)
{
    return StrandSaveProfile(StrandProfilerExportsLocal::Profiler(profiler), static_cast<const HLFileSpec*>(spec),
                             progress, user);
}

HL_EXPORT int32_t HLImportProfilerOptions(HLProfilerRef profiler, HLFileSpecRef spec)
{
    using namespace StrandProfilerExportsLocal;
    // A missing profiler or file is no error here: nothing is read and NoErr is returned.
    // HLSetMixProfilerProfile reports the same case as an argument error.
    if (!profiler || !spec)
        return NoErr;
    // The profiler gets the result of HLCopyFileSpec, and the caller still has to free its own
    // handle.
    return HLExportResult([&] { Profiler(profiler)->ImportOptions(HLCopyFileSpec(Spec(spec))); });
}

HL_EXPORT int32_t HLExportProfilerOptions(HLProfilerRef profiler, HLFileSpecRef spec)
{
    using namespace StrandProfilerExportsLocal;
    if (!profiler || !spec)
        return NoErr;
    return HLExportResult([&] { Profiler(profiler)->ExportOptions(HLCopyFileSpec(Spec(spec))); });
}

HL_EXPORT int32_t HLSetMixProfilerProfile(HLProfilerRef profiler, HLFileSpecRef spec)
{
    using namespace StrandProfilerExportsLocal;
    if (!profiler || !spec)
        return HLExportArgErr(kSource, 1690);
    // A handle from HLNewHLProfilerRef fails this cast and is answered with an argument error, as
    // it has no base profile to set.
    auto* mix = dynamic_cast<StrandMixProfiler*>(Profiler(profiler));
    if (!mix)
        return HLExportArgErr(kSource, 1692);
    return HLExportResult([&] { mix->SetBaseProfile(HLCopyFileSpec(Spec(spec))); });
}

HL_EXPORT HLTrafoRef HLGetProfilerSeparation(HLProfilerRef profiler)
{
    using namespace StrandProfilerExportsLocal;
    // Null is returned for a null profiler, for a profiler without separation and for an exception
    // alike; the caller can't tell them apart by the handle.
    if (!profiler)
        return nullptr;
    try {
        HLObjectPtr<HLColorOrderTrafo> order(Profiler(profiler)->CreateChannelOrderTrafo(), true);
        // MakeSeparation needs both ink limits as arguments; they are not used afterwards.
        HLVector inkMax;
        double inkTotal = 0.0;
        HLObjectPtr<HLColorSeparationBase> separation(
            Profiler(profiler)->MakeSeparation(inkMax, inkTotal, 0, order.GetPtr()), true);
        if (!separation.IsValid())
            return nullptr;
        // The source type is set before the handle is made, so the caller receives a transform
        // that already takes CMY.
        separation->SetSrcType(HLColorTypes::kCMY);
        // With false the handle keeps a reference of its own, so the separation outlives the local
        // pointer that releases its share on return.
        return HLNewSMXTrafo(separation.GetPtr(), false);
    } catch (...) {
        return nullptr;
    }
}
