// The multicolour link exports: a merge of sampled links in which the first converts the base
// channels and every further one folds its extra input channels into the result, filled from
// transforms or from device-link profile files.
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/Utilities/HLMCMergeTrafo.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLError.h"
#include "HLMath/HLTrafo.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandTrafoHandles.h"
#include "Strandmere/StrandmereLink.h"

namespace StrandmereMCLinkLocal {

constexpr const char* kSource = "StrandmereMCLink";

HLMCMergeLinkGenericTrafo* HeldMCLink(HLTrafoRef handle)
{
    return static_cast<HLMCMergeLinkGenericTrafo*>(
        HLUnwrapSMXTrafo(static_cast<const HLSMXTrafo*>(handle), "HLMCMergeLinkGenericTrafo"));
}

// A profile's tag chain over its device and PCS colour types: the chain states none, and the
// link table takes its sample ranges from them.
class TypedProfileTrafo : public HLRefTrafo
{
public:
    TypedProfileTrafo(HLTrafo* chain, HLColorType srcType, HLColorType dstType)
        : HLRefTrafo(chain, true), srcType_(srcType), dstType_(dstType)
    {
    }
    int32_t GetSrcDim() const override { return GetRefTrafo()->GetSrcDim(); }
    int32_t GetDstDim(int32_t n) const override { return GetRefTrafo()->GetDstDim(n); }
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType) const override { return dstType_; }
    HLVector DoTrafo(const HLVector& in) override { return GetRefTrafo()->DoTrafo(in); }

private:
    HLColorType srcType_;
    HLColorType dstType_;
};

// Trafo handles that are freed with the list.
class HandleList
{
public:
    HandleList() = default;
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    ~HandleList()
    {
        for (int32_t i = 0; i < handles_.GetCount(); ++i)
            HLFreeHLTrafoRef(handles_[i]);
    }
    // Adopts the caller's reference; MemFullErr when no handle can be made.
    void Adopt(HLTrafo* trafo)
    {
        HLTrafoRef handle = HLNewSMXTrafo(trafo, true);
        if (!handle)
            HLRaise(MemFullErr, nullptr, kSource, 2210);
        handles_.Add(handle);
    }
    int32_t GetCount() const { return handles_.GetCount(); }
    const HLTrafoRef* GetData() const { return handles_.GetCount() > 0 ? handles_.GetConstData() : nullptr; }

private:
    HLArray<HLTrafoRef> handles_;
};

}  // namespace StrandmereMCLinkLocal

HL_EXPORT HLTrafoRef HLNewHLMCLink16Ref(void)
{
    try {
        return HLNewSMXTrafo(new HLMCMergeLinkGenericTrafo(), true);
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT HLTrafoRef HLNewHLMCLink8Ref(void)
{
    return HLNewHLMCLink16Ref();
}

HL_EXPORT int32_t HLDLTrafos2MCLink16(HLTrafoRef mcLink, int32_t count, const HLTrafoRef* trafos,
                                      const int32_t* qualities)
{
    using namespace StrandmereMCLinkLocal;
    HLMCMergeLinkGenericTrafo* merge = HeldMCLink(mcLink);
    if (!merge || !trafos)
        return HLExportArgErr(kSource, 2010);
    return HLExportResult([&] {
        merge->RemoveAll();
        merge->SetSkipEmpty(true);
        for (int32_t i = 0; i < count; ++i) {
            HLTrafo* trafo = HLHandleTrafo(trafos[i]);
            if (!trafo)
                continue;
            if (auto* link = static_cast<HLLinkGenericTrafo*>(trafo->DynamicCast("HLLinkGenericTrafo"))) {
                merge->Add(link, false);
                continue;
            }
            HLObjectPtr<HLLinkGenericTrafo> sampled(new HLLinkGenericTrafo(), true);
            HLSampleIntoLink(sampled.GetPtr(), trafo, qualities ? qualities[i] : 0);
            merge->Add(sampled.GetPtr(), false);
        }
    });
}

HL_EXPORT int32_t HLDLTrafos2MCLink8(HLTrafoRef mcLink, int32_t count, const HLTrafoRef* trafos,
                                     const int32_t* qualities)
{
    return HLDLTrafos2MCLink16(mcLink, count, trafos, qualities);
}

HL_EXPORT int32_t HLDLProfiles2MCLink16(HLTrafoRef mcLink, int32_t count, const HLFileSpecRef* specs,
                                        const int32_t* qualities)
{
    using namespace StrandmereMCLinkLocal;
    if (!mcLink || !specs)
        return HLExportArgErr(kSource, 2110);
    HandleList collected;
    const int32_t read = HLExportResult([&] {
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        for (int32_t i = 0; i < count; ++i) {
            if (!specs[i])
                continue;
            profile->ReadFromFile(*static_cast<HLFileSpec*>(specs[i]), 2);
            // The tags' own transform (for a device link its A2B0 table), not a sampled one.
            HLTrafo* chain = profile->CreateDeviceToPCSTrafo(0, -3, nullptr);
            if (chain && chain->GetSrcType() == 0)
                chain = new TypedProfileTrafo(chain, profile->GetColorSpace(), profile->GetPCS());
            collected.Adopt(chain);
        }
    });
    if (read != NoErr)
        return read;
    // Nothing collected passes no array on, which the fill refuses.
    return HLDLTrafos2MCLink16(mcLink, collected.GetCount(), collected.GetData(), qualities);
}

HL_EXPORT int32_t HLDLProfiles2MCLink8(HLTrafoRef mcLink, int32_t count, const HLFileSpecRef* specs,
                                       const int32_t* qualities)
{
    return HLDLProfiles2MCLink16(mcLink, count, specs, qualities);
}
