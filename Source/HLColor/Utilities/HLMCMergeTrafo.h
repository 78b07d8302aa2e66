// Multicolour links: a chain of device links that each add extra inks onto the result so far.
// The first member converts the leading source channels to the output channels; every further
// member takes that result together with its own extra source channels and converts them back
// to the output channels.
#pragma once
#include <cstdint>

#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

// The chaining over an abstract member list. Every member has the first member's output count d
// and at least d inputs; member i beyond the first reads its inputs beyond d from the source.
class HLMCMergeTrafoBase : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/Utilities/HLMCMergeTrafo";

    HLMCMergeTrafoBase() = default;

    // 0 without members; else the first member's inputs plus every further member's extra ones.
    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // Without members a copy of the input.
    HLVector DoTrafo(const HLVector& in) override;

    virtual void RemoveAll() {}
    // A member whose extra source channels are all 0 is then skipped.
    virtual void SetSkipEmpty(bool skip) { skipEmpty_ = skip; }
    virtual int32_t GetCount() const = 0;
    // No new reference.
    virtual HLTrafo* GetMember(int32_t i) const = 0;
    // Raises InvalidTrafo when the transform cannot follow the members there are.
    virtual void CheckMember(HLTrafo* trafo);

    bool GetSkipEmpty() const { return skipEmpty_; }

protected:
    // The chain over pixel planes through the members' own pixel slot; the destination planes
    // serve as the working planes from the first member on.
    template <typename S>
    using PixelSlot = void (HLTrafo::*)(int32_t, const S* const*, S* const*, const int32_t*, const int32_t*,
                                        HLProgress*);
    template <typename S>
    void ConvertChain(PixelSlot<S> slot, int32_t count, const S* const* in, S* const* out, const int32_t* inSteps,
                      const int32_t* outSteps, HLProgress* progress);

private:
    bool skipEmpty_ = false;
};

// A merge list of any transforms; vectors only.
class HLMCMergeTrafo : public HLMCMergeTrafoBase
{
public:
    HLMCMergeTrafo() = default;
    HL_DECLARE_CLASS(HLMCMergeTrafo, HLTrafo)

    void RemoveAll() override;
    int32_t GetCount() const override { return members_.GetCount(); }
    HLTrafo* GetMember(int32_t i) const override;
    // A null transform is ignored; with adopt the caller's reference passes to the list (and is
    // released when the member is refused), else the list takes its own. A refused member
    // leaves the list unchanged.
    virtual void Add(HLTrafo* trafo, bool adopt);

private:
    HLArray<HLObjectPtr<HLTrafo>> members_;
};

// The multicolour link of the engine's link handles: members are 16-bit device links, and the
// chain converts 8- and 16-bit pixel planes as well as vectors.
class HLMCMergeLinkGenericTrafo : public HLMCMergeTrafoBase
{
public:
    HLMCMergeLinkGenericTrafo() = default;
    HL_DECLARE_CLASS(HLMCMergeLinkGenericTrafo, HLTrafo)

    void RemoveAll() override;
    int32_t GetCount() const override { return members_.GetCount(); }
    HLTrafo* GetMember(int32_t i) const override;
    // As HLMCMergeTrafo::Add.
    virtual void Add(HLLinkGenericTrafo* link, bool adopt);

    // A member is skipped over a run only when its extra planes are 0 in every pixel of it.
    // More than HLTrafo::kMaxPixelChannels source channels raise BufferTooSmall.
    bool CanConvertPixels8() const override { return true; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override;
    bool CanConvertPixels16() const override { return true; }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress* progress) override;

private:
    HLArray<HLObjectPtr<HLLinkGenericTrafo>> members_;
};
