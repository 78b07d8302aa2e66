#include "HLColor/Utilities/HLMCMergeTrafo.h"

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace HLMCMergeTrafoLocal {

constexpr const char* kSource = HLMCMergeTrafoBase::kSource;

// True when every sample of the planes is 0 over the run (also for no planes at all).
template <typename S>
bool PlanesEmpty(int32_t count, const S* const* planes, const int32_t* steps, int32_t n)
{
    for (int32_t c = 0; c < n; ++c) {
        const S* p = planes[c];
        const int32_t step = steps[c];
        for (int32_t k = 0; k < count; ++k, p += step)
            if (*p != 0)
                return false;
    }
    return true;
}

template <typename T>
void AddMember(HLMCMergeTrafoBase& chain, HLArray<HLObjectPtr<T>>& members, T* trafo, bool adopt)
{
    if (!trafo)
        return;
    HLObjectPtr<T> held(trafo, adopt);
    chain.CheckMember(trafo);
    members.Add(held);
}

template <typename T>
T* MemberAt(const HLArray<HLObjectPtr<T>>& members, int32_t i, int32_t line)
{
    if (i < 0 || i >= members.GetCount())
        HLRaise(IndexError, nullptr, kSource, line);
    return members[i].GetPtr();
}

template <typename T>
void ReleaseMembers(HLArray<HLObjectPtr<T>>& members)
{
    for (int32_t i = 0; i < members.GetCount(); ++i)
        if (!members[i].GetPtr())
            HLRaise(PtrInvalid, nullptr, kSource, 230);
    members.RemoveAll();
}

}  // namespace HLMCMergeTrafoLocal

int32_t HLMCMergeTrafoBase::GetSrcDim() const
{
    const int32_t count = GetCount();
    if (count == 0)
        return 0;
    const HLTrafo* first = GetMember(0);
    const int32_t d = first->GetDstDim(0);
    int32_t n = first->GetSrcDim();
    for (int32_t i = 1; i < count; ++i) {
        const int32_t e = GetMember(i)->GetSrcDim() - d;
        if (e < 0)
            HLRaise(InvalidTrafo, nullptr, kSource, 39);
        n += e;
    }
    return n;
}

int32_t HLMCMergeTrafoBase::GetDstDim(int32_t n) const
{
    const int32_t count = GetCount();
    return count == 0 ? n : GetMember(count - 1)->GetDstDim(n);
}

HLColorType HLMCMergeTrafoBase::GetSrcType() const
{
    const int32_t count = GetCount();
    if (count == 0)
        return HLTrafo::GetSrcType();
    if (count == 1)
        return GetMember(0)->GetSrcType();
    return HLColorTypeForChannels(GetSrcDim());
}

HLColorType HLMCMergeTrafoBase::GetDstType(HLColorType type) const
{
    return GetCount() == 0 ? type : GetMember(0)->GetDstType(type);
}

HLVector HLMCMergeTrafoBase::DoTrafo(const HLVector& in)
{
    const int32_t count = GetCount();
    if (count == 0)
        return in;
    const int32_t n = GetSrcDim();
    const int32_t d = GetDstDim(0);
    if (in.GetDim() != n)
        HLRaise(DimMismatch, nullptr, kSource, 88);
    HLTrafo* first = GetMember(0);
    const int32_t s0 = first->GetSrcDim();
    HLVector r(s0, first->GetSrcType(), HLVector::Uninitialized{});
    for (int32_t k = 0; k < s0; ++k)
        r[k] = in.At(k);
    r = first->DoTrafo(r);
    if (r.GetDim() != d)
        HLRaise(InvalidTrafo, nullptr, kSource, 98);
    int32_t p = s0;
    for (int32_t i = 1; i < count; ++i) {
        HLTrafo* member = GetMember(i);
        const int32_t e = member->GetSrcDim() - d;
        if (e < 0)
            HLRaise(InvalidTrafo, nullptr, kSource, 106);
        bool empty = true;
        for (int32_t k = 0; k < e && empty; ++k)
            empty = in.At(p + k) == 0;
        if (!(skipEmpty_ && empty)) {
            HLVector w(d + e, member->GetSrcType(), HLVector::Uninitialized{});
            for (int32_t k = 0; k < d; ++k)
                w[k] = r.At(k);
            for (int32_t k = 0; k < e; ++k)
                w[d + k] = in.At(p + k);
            r = member->DoTrafo(w);
        }
        p += e;
        if (r.GetDim() != d)
            HLRaise(InvalidTrafo, nullptr, kSource, 132);
    }
    return r;
}

void HLMCMergeTrafoBase::CheckMember(HLTrafo* trafo)
{
    if (!trafo || GetCount() == 0)
        return;
    const int32_t d = GetMember(0)->GetDstDim(0);
    if (trafo->GetDstDim(0) != d)
        HLRaise(InvalidTrafo, nullptr, kSource, 152);
    if (trafo->GetSrcDim() < d)
        HLRaise(InvalidTrafo, nullptr, kSource, 154);
}

template <typename S>
void HLMCMergeTrafoBase::ConvertChain(PixelSlot<S> slot, int32_t count, const S* const* in, S* const* out,
                                      const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    const int32_t members = GetCount();
    if (members == 0)
        return;
    // The working plane tables live on the stack so that a run allocates nothing.
    if (GetSrcDim() > kMaxPixelChannels)
        HLRaise(BufferTooSmall, nullptr, kSource, 170);
    HLTrafo* first = GetMember(0);
    const int32_t d = first->GetDstDim(0);
    (first->*slot)(count, in, out, inSteps, outSteps, progress);
    const S* planes[kMaxPixelChannels];
    int32_t steps[kMaxPixelChannels];
    for (int32_t c = 0; c < d; ++c) {
        planes[c] = out[c];
        steps[c] = outSteps[c];
    }
    int32_t p = first->GetSrcDim();
    for (int32_t i = 1; i < members; ++i) {
        HLTrafo* member = GetMember(i);
        const int32_t e = member->GetSrcDim() - d;
        for (int32_t k = 0; k < e; ++k) {
            planes[d + k] = in[p + k];
            steps[d + k] = inSteps[p + k];
        }
        if (!(skipEmpty_ && HLMCMergeTrafoLocal::PlanesEmpty(count, in + p, inSteps + p, e)))
            (member->*slot)(count, planes, out, steps, outSteps, progress);
        p += e;
    }
}

void HLMCMergeTrafo::RemoveAll()
{
    HLMCMergeTrafoLocal::ReleaseMembers(members_);
}

HLTrafo* HLMCMergeTrafo::GetMember(int32_t i) const
{
    return HLMCMergeTrafoLocal::MemberAt(members_, i, 182);
}

void HLMCMergeTrafo::Add(HLTrafo* trafo, bool adopt)
{
    HLMCMergeTrafoLocal::AddMember(*this, members_, trafo, adopt);
}

void HLMCMergeLinkGenericTrafo::RemoveAll()
{
    HLMCMergeTrafoLocal::ReleaseMembers(members_);
}

HLTrafo* HLMCMergeLinkGenericTrafo::GetMember(int32_t i) const
{
    return HLMCMergeTrafoLocal::MemberAt(members_, i, 216);
}

void HLMCMergeLinkGenericTrafo::Add(HLLinkGenericTrafo* link, bool adopt)
{
    HLMCMergeTrafoLocal::AddMember(*this, members_, link, adopt);
}

void HLMCMergeLinkGenericTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                               const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    ConvertChain<uint8_t>(&HLTrafo::ConvertPixels8, count, in, out, inSteps, outSteps, progress);
}

void HLMCMergeLinkGenericTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                                const int32_t* inSteps, const int32_t* outSteps,
                                                HLProgress* progress)
{
    ConvertChain<uint16_t>(&HLTrafo::ConvertPixels16, count, in, out, inSteps, outSteps, progress);
}
