/*
 * Builds colour transforms out of profiles, either the single transform of one profile or a list
 * that chains several. A smart pointer holds a list while it grows, so an error raised midway
 * releases it, and the finished list leaves with a reference for the caller. Failures are raised
 * as errors rather than returned as null.
 */
#include "Strandmere/Profiler/StrandProfileChains.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCConcat.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLLink.h"

namespace StrandProfileChainsLocal {

constexpr const char* kSource = "StrandmereCMM";

}  // namespace StrandProfileChainsLocal

HLTrafo* StrandCreateProfileTrafo(HLICCProfile* profile, bool toPCS, int32_t intent)
{
    using namespace StrandProfileChainsLocal;
    if (!profile)
        HLRaise(ArgErr, nullptr, kSource, 210);
    HLTrafo* trafo = toPCS ? profile->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr)
                           : profile->CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr);
    // A profile that yields no transform for this direction and intent ends in an error here, so
    // callers need no null check.
    if (!trafo)
        HLRaise(TrafoCreationErr, nullptr, kSource, 211);
    return trafo;
}

HLTrafoList* StrandConcatProfileObjects(int32_t count, HLICCProfile* const* profiles, const int32_t* intents)
{
    using namespace StrandProfileChainsLocal;
    // A null array is accepted when the count is zero or less.
    if (count > 0 && !profiles)
        HLRaise(ArgErr, nullptr, kSource, 230);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    HLConcatProfiles(list.GetPtr(), count, profiles, intents, 0);
    HLTrafoList* result = list.GetPtr();
    // The smart pointer drops its own reference on return; without this extra one the caller would
    // receive a deleted list.
    result->AddRef();
    return result;
}

HLTrafoList* StrandConcatProfileFiles(HLColorType srcType, HLColorType dstType, int32_t count,
                                      const HLFileSpec* const* specs, const int32_t* intents)
{
    using namespace StrandProfileChainsLocal;
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    // Placed before the files so that the chain begins with the stated type; with a count of zero
    // it is the only step so far.
    if (srcType != 0)
        list->Append(new HLDefaultColorTrafo(srcType, srcType), true);
    if (count > 0)
        HLConcatICCProfileFiles(list.GetPtr(), count, specs, intents, 0);
    if (dstType != 0) {
        // The end type is worked out with srcType as the input. A chain ending in Lab with XYZ
        // wanted gets one more conversion, one ending in CMYK with Lab wanted raises, and one that
        // already ends in dstType is left alone.
        const HLColorType chainEnd = list->GetDstType(srcType);
        if (dstType != chainEnd) {
            if (!HLIsCIEColorType(dstType) || !HLIsCIEColorType(chainEnd))
                HLRaise(WrongDataType, nullptr, kSource, 225);
            list->Append(new HLDefaultColorTrafo(0, dstType), true);
        }
    }
    HLTrafoList* result = list.GetPtr();
    result->AddRef();
    return result;
}
