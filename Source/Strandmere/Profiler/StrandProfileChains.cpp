#include "Strandmere/Profiler/StrandProfileChains.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"

namespace StrandProfileChainsLocal {

constexpr const char* kSource = "StrandmereCMM";

}  // namespace StrandProfileChainsLocal

HLTrafo* StrandCreateProfileTrafo(HLICCProfile* profile, bool toPCS, int32_t intent)
{
    using namespace StrandProfileChainsLocal;
    if (!profile)
        HLRaise(ArgErr, nullptr, kSource, 210);
    // The per-intent transforms of a profile come with the profile-transform builder.
    HLRaise(UndefProc, nullptr, kSource, 211);
}

HLTrafoList* StrandConcatProfileObjects(int32_t count, HLICCProfile* const* profiles, const int32_t* intents)
{
    using namespace StrandProfileChainsLocal;
    if (count > 0 && !profiles)
        HLRaise(ArgErr, nullptr, kSource, 230);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    if (count > 0)
        HLRaise(UndefProc, nullptr, kSource, 231);
    HLTrafoList* result = list.GetPtr();
    result->AddRef();
    return result;
}

HLTrafoList* StrandConcatProfileFiles(HLColorType srcType, HLColorType dstType, int32_t count,
                                      const HLFileSpec* const* specs, const int32_t* intents)
{
    using namespace StrandProfileChainsLocal;
    if (count > 0 && !specs)
        HLRaise(ArgErr, nullptr, kSource, 219);
    if (count > kStrandMaxChainProfiles)
        HLRaise(BufferTooSmall, nullptr, kSource, 220);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    if (srcType != 0)
        list->Append(new HLDefaultColorTrafo(srcType, srcType), true);
    // Chains of profile files come with the profile concatenation.
    if (count > 0)
        HLRaise(UndefProc, nullptr, kSource, 221);
    if (dstType != 0) {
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
