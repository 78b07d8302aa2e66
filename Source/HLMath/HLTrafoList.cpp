/*
 * Chains member transforms so that the output of one becomes the input of the next, for single
 * vectors, matrices and runs of 8- or 16-bit pixels. Dimension and colour type queries walk the
 * same chain, so they describe the list as if it were one transform. Pixel runs go straight to a
 * sole member; longer chains pass them through scratch buffers, pixel by pixel or stage by stage
 * depending on the run length. The adding and replacing methods drop null transforms, which is why
 * the walks use members without checking them.
 */
#include "HLMath/HLTrafoList.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"

namespace {

using MemberPtr = HLObjectPtr<HLTrafo>;

// Runs shorter than this go pixel by pixel through the chain instead of stage by stage.
constexpr int32_t kStageRunLength = 10;

template <typename T>
void ConvertMember(HLTrafo* t, int32_t count, const T* const* in, T* const* out, const int32_t* inSteps,
                   const int32_t* outSteps)
{
    // The sample size picks the 8- or 16-bit path at compile time. Progress is passed as null, so
    // a chain of several members reports none.
    if constexpr (sizeof(T) == 1)
        t->ConvertPixels8(count, in, out, inSteps, outSteps, nullptr);
    else
        t->ConvertPixels16(count, in, out, inSteps, outSteps, nullptr);
}

// Channel pointers and steps of an interleaved buffer of `pixelStep` samples per pixel.
template <typename T>
struct PixelBuffer
{
    // Both arrays point at the same samples, so what one member writes through out the next reads
    // through in. Entries from pixelStep on are null.
    const T* in[HLTrafo::kMaxPixelChannels];
    T* out[HLTrafo::kMaxPixelChannels];
    int32_t steps[HLTrafo::kMaxPixelChannels];

    void Point(T* base, int32_t pixelStep)
    {
        for (int32_t c = 0; c < HLTrafo::kMaxPixelChannels; ++c) {
            in[c] = out[c] = c < pixelStep ? base + c : nullptr;
            steps[c] = pixelStep;
        }
    }
};

}  // namespace

HLTrafoList::HLTrafoList() = default;

HLTrafoList::HLTrafoList(int32_t count, HLTrafo* const* trafos, bool adopt)
{
    for (int32_t i = 0; i < count; ++i)
        Append(trafos[i], adopt);
}

// Unused parameters may be null, and gaps close up: t1 and t3 with a null t2 give a list of two
// members.
HLTrafoList::HLTrafoList(HLTrafo* t1, HLTrafo* t2, HLTrafo* t3, HLTrafo* t4, HLTrafo* t5, HLTrafo* t6,
                         bool adopt)
{
    for (HLTrafo* t : {t1, t2, t3, t4, t5, t6})
        Append(t, adopt);
}

HLTrafoList::~HLTrafoList() = default;

int32_t HLTrafoList::GetSrcDim() const
{
    return members_.IsEmpty() ? 0 : members_.GetAt(0)->GetSrcDim();
}

int32_t HLTrafoList::GetDstDim(int32_t n) const
{
    // Each member is asked with the count its predecessor delivers; an empty list returns n
    // unchanged.
    for (const MemberPtr& m : members_)
        n = m->GetDstDim(n);
    return n;
}

HLColorType HLTrafoList::GetSrcType() const
{
    return members_.IsEmpty() ? 0 : members_.GetAt(0)->GetSrcType();
}

HLColorType HLTrafoList::GetDstType(HLColorType type) const
{
    for (const MemberPtr& m : members_)
        type = m->GetDstType(type);
    return type;
}

HLVector HLTrafoList::DoTrafo(const HLVector& in)
{
    const int32_t n = members_.GetCount();
    if (n == 0)
        return in;
    const MemberPtr* m = members_.GetConstData();
    HLVector v = m[0]->DoTrafo(in);
    // The order matters beyond the values: an HLSetRefVectorTrafo in the chain sets the reference
    // vector that a later member may use.
    for (int32_t i = 1; i < n; ++i)
        v = m[i]->DoTrafo(v);
    return v;
}

HLMatrix HLTrafoList::DoTrafoMatrix(const HLMatrix& in, HLProgress* progress)
{
    if (members_.IsEmpty())
        return in;
    return HLTrafo::DoTrafoMatrix(in, progress);
}

// For indices 1, 3, 4 and 5 the answer is the first member value other than 1, or 1 when there is
// none: members answering 1, 0, 1 give 0. Other indices are answered from the base class.
int32_t HLTrafoList::GetChannelInfo(int32_t index)
{
    if (index != 1 && index != 3 && index != 4 && index != 5)
        return HLTrafo::GetChannelInfo(index);
    int32_t a = 1;
    for (const MemberPtr& m : members_) {
        a = m->GetChannelInfo(index);
        if (a != 1)
            break;
    }
    // The query also stores its result in this list, so it changes the object.
    SetChannelInfo(index, a);
    return a;
}

bool HLTrafoList::CanConvertPixels8() const
{
    for (const MemberPtr& m : members_)
        if (!m->CanConvertPixels8())
            return false;
    return true;
}

bool HLTrafoList::CanConvertPixels16() const
{
    return members_.GetCount() == 1 && members_.GetAt(0)->CanConvertPixels16();
}

void HLTrafoList::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                 const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (members_.GetCount() == 1)
        members_.GetAt(0)->ConvertPixels8(count, in, out, inSteps, outSteps, progress);
    else
        ConvertPixels(count, in, out, inSteps, outSteps);
}

void HLTrafoList::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                  const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (members_.GetCount() == 1)
        members_.GetAt(0)->ConvertPixels16(count, in, out, inSteps, outSteps, progress);
    else
        ConvertPixels(count, in, out, inSteps, outSteps);
}

template <typename T>
void HLTrafoList::ConvertPixels(int32_t count, const T* const* in, T* const* out, const int32_t* inSteps,
                                const int32_t* outSteps)
{
    const int32_t n = members_.GetCount();
    if (n == 0 || count <= 0)
        return;
    const MemberPtr* m = members_.GetConstData();
    const int32_t s = GetSrcDim();

    // A run of 9 pixels takes this branch, a run of 10 goes stage by stage.
    if (count < kStageRunLength) {
        int32_t largest = s;
        int32_t d = s;
        for (int32_t i = 0; i < n; ++i) {
            d = m[i]->GetDstDim(d);
            largest = std::max(largest, d);
        }
        // The source, every intermediate and the final channel count must fit the fixed arrays, so
        // the check comes before any sample is copied.
        if (largest > kMaxPixelChannels)
            HLRaise(BufferTooSmall, nullptr, kSource, 431);
        // Two pixel buffers taken in turn: a member never writes over the input it still reads.
        T pixels[2][kMaxPixelChannels];
        PixelBuffer<T> buffers[2];
        buffers[0].Point(pixels[0], kMaxPixelChannels);
        buffers[1].Point(pixels[1], kMaxPixelChannels);
        const T* src[kMaxPixelChannels];
        T* dst[kMaxPixelChannels];
        // Local copies of the channel pointers, because the loop advances them while the caller's
        // arrays are const.
        std::copy(in, in + s, src);
        std::copy(out, out + d, dst);
        for (int32_t k = 0; k < count; ++k) {
            for (int32_t c = 0; c < s; ++c) {
                pixels[0][c] = *src[c];
                src[c] += inSteps[c];
            }
            int32_t current = 0;
            for (int32_t i = 0; i < n; ++i) {
                ConvertMember<T>(m[i].GetPtr(), 1, buffers[current].in, buffers[1 - current].out,
                                 buffers[current].steps, buffers[1 - current].steps);
                // The buffer just written becomes the next input. After the last member, current
                // names the result: buffer 0 for two members, buffer 1 for three.
                current = 1 - current;
            }
            for (int32_t c = 0; c < d; ++c) {
                *dst[c] = pixels[current][c];
                dst[c] += outSteps[c];
            }
        }
        return;
    }

    // Stage by stage: each member converts the whole run with its own pixel path, the outputs of
    // even members going to one buffer and those of odd members to the other.
    int32_t even = 0, odd = 0;
    int32_t d = s;
    // The last member is left out because it writes directly to the caller's output. With members
    // 3 to 4, 4 to 5 and 5 to 3 channels, even is 4 and odd is 5, so a run of 100 pixels needs
    // blocks of 400 and 500 samples.
    for (int32_t i = 0; i < n - 1; ++i) {
        d = m[i]->GetDstDim(d);
        int32_t& largest = i % 2 == 0 ? even : odd;
        largest = std::max(largest, d);
    }
    if (even > kMaxPixelChannels || odd > kMaxPixelChannels)
        HLRaise(BufferTooSmall, nullptr, kSource, 461);
    std::unique_ptr<T[]> evenBlock(new T[static_cast<size_t>(count) * even]);
    // With two members no odd stage needs a buffer; odd stays 0 and the block is null.
    std::unique_ptr<T[]> oddBlock(odd > 0 ? new T[static_cast<size_t>(count) * odd] : nullptr);
    PixelBuffer<T> evenBuffer, oddBuffer;
    evenBuffer.Point(evenBlock.get(), even);
    oddBuffer.Point(oddBlock.get(), odd);
    for (int32_t i = 0; i < n; ++i) {
        // Member i reads what member i - 1 wrote, hence the opposite parity to the choice of
        // output below.
        const T* const* from = i == 0 ? in : (i % 2 == 1 ? evenBuffer.in : oddBuffer.in);
        const int32_t* fromSteps = i == 0 ? inSteps : (i % 2 == 1 ? evenBuffer.steps : oddBuffer.steps);
        T* const* to = i == n - 1 ? out : (i % 2 == 0 ? evenBuffer.out : oddBuffer.out);
        const int32_t* toSteps = i == n - 1 ? outSteps : (i % 2 == 0 ? evenBuffer.steps : oddBuffer.steps);
        ConvertMember<T>(m[i].GetPtr(), count, from, to, fromSteps, toSteps);
    }
}

HLTrafo* HLTrafoList::MakeWorkerCopy(HLWorkerCopies& copies)
{
    // A subclass converts with state of its own that this class does not know.
    if (typeid(*this) != typeid(HLTrafoList))
        return nullptr;
    const int32_t count = GetCount();
    std::vector<HLTrafo*> members(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        members[i] = Get(i);
    return ShareOrCopyMembers(copies, members, [count](const std::vector<HLTrafo*>& copied) {
        // Without adopt the new list takes its own references; those held by copies stay with it.
        return new HLTrafoList(count, copied.data(), false);
    });
}

void HLTrafoList::Append(HLTrafo* trafo, bool adopt)
{
    if (!trafo)
        return;
    members_.Add(MemberPtr(trafo, adopt));
}

void HLTrafoList::Prepend(HLTrafo* trafo, bool adopt)
{
    if (!trafo)
        return;
    members_.InsertAt(0, MemberPtr(trafo, adopt));
}

// The index is checked first, so a bad index raises even for a null transform. A null transform at
// a valid index leaves the old member in place.
void HLTrafoList::Set(int32_t index, HLTrafo* trafo, bool adopt)
{
    if (index < 0 || index >= members_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 236);
    if (!trafo)
        return;
    members_.ElementAt(index).Set(trafo, adopt);
}

void HLTrafoList::RemoveLast()
{
    if (members_.IsEmpty())
        HLRaise(IndexError, nullptr, kSource, 251);
    members_.RemoveLast();
}

void HLTrafoList::RemoveFirst()
{
    if (members_.IsEmpty())
        HLRaise(IndexError, nullptr, kSource, 259);
    members_.RemoveAt(0);
}

void HLTrafoList::Clear()
{
    members_.RemoveAll();
}

// The pointer is borrowed: no reference is added for the caller.
HLTrafo* HLTrafoList::Get(int32_t index) const
{
    if (index < 0 || index >= members_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 275);
    return members_.GetAt(index).Get();
}

HLTrafo* HLTrafoList::GetFirst() const
{
    if (members_.IsEmpty())
        HLRaise(IndexError, nullptr, kSource, 282);
    return members_.GetAt(0).Get();
}

HLTrafo* HLTrafoList::GetLast() const
{
    if (members_.IsEmpty())
        HLRaise(IndexError, nullptr, kSource, 289);
    return members_.GetAt(members_.GetCount() - 1).Get();
}

// With flatten, nested lists are replaced by their members at any depth and in order: A, (B, (C))
// appends A, B, C. Otherwise a nested list is appended as one shared member.
void HLTrafoList::AppendList(const HLTrafoList* other, bool flatten)
{
    if (!other)
        return;
    // A snapshot of the other's members: appending a list to itself visits each member once.
    HLArray<MemberPtr> members(other->members_);
    for (const MemberPtr& m : members) {
        HLTrafo* t = m.Get();
        if (flatten)
            if (HLCastBase* list = t->DynamicCast("HLTrafoList")) {
                AppendList(static_cast<HLTrafoList*>(list), true);
                continue;
            }
        Append(t, false);
    }
}

// Searches depth first and tests a list before its members, so the outermost match wins. Only
// lists are descended into, not the transform an HLRefTrafo refers to. The result is borrowed.
HLTrafo* FindTrafoByClass(HLTrafo* trafo, const char* className)
{
    if (!trafo || !className)
        return nullptr;
    if (trafo->DynamicCast(className))
        return trafo;
    if (HLCastBase* cast = trafo->DynamicCast("HLTrafoList")) {
        HLTrafoList* list = static_cast<HLTrafoList*>(cast);
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (HLTrafo* found = FindTrafoByClass(list->Get(i), className))
                return found;
    }
    return nullptr;
}
