/*
 * Supplies the default behaviour of transforms and the wrappers that work through a referenced
 * one. Vector, matrix and raw data calls all come down to DoTrafo, while image calls walk the
 * pixels in strips and hand them to the virtual pixel converters, which raise in the base class.
 * HLUseRefTrafo forwards its work to the target, whereas HLSetRefVectorTrafo stores each input as
 * the target's reference vector and returns it unchanged. Worker copies pass through one
 * HLWorkerCopies list, so a transform reached twice along a chain is copied once; a null copy of
 * an existing transform means that it cannot be given to workers.
 */
#include "HLMath/HLTrafo.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLMatrix.h"
#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"

namespace {

// Progress of DoTrafoMatrix at most this often, in milliseconds.
constexpr uint32_t kMatrixProgressInterval = 200;
// Progress of the image walk at most once per this many pixels converted.
constexpr int64_t kImageProgressUnits = 65535;

// Compares the stored bytes, not the numbers: 0.0 and -0.0 count as different, and a NaN equals
// another with the same bits. An output is thus reused only for an identical input.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

// Column c of a row-major height x width block equals column c - 1, bit for bit.
bool ColumnEqualsPrevious(const double* data, int32_t height, int32_t width, int32_t c)
{
    // Reads p[-1], so c must be at least 1.
    const double* p = data + c;
    for (int32_t r = 0; r < height; ++r, p += width)
        if (!SameBits(p[0], p[-1]))
            return false;
    return true;
}

// Copies column c into v (already of the matrix height). v may share its values with a vector a
// transform kept, so it gets its own values before the write.
void ReadColumn(const double* data, int32_t height, int32_t width, int32_t c, HLVector& v)
{
    v.Detach();
    double* out = v.GetData();
    const double* p = data + c;
    for (int32_t r = 0; r < height; ++r, p += width)
        out[r] = *p;
}

// Number of equal neighbour pairs from the pixel at p on, each pixel `stride` samples after the
// one before, at most limit.
template <typename T>
int32_t CountEqualPixels(const T* p, int32_t channels, int32_t stride, int32_t limit)
{
    const size_t bytes = static_cast<size_t>(channels) * sizeof(T);
    int32_t k = 0;
    // Reads as far as limit strides beyond p, which the caller must keep inside the image. Only
    // the channels are compared, not the extra samples. Pixels A A A B give 2.
    while (k < limit && std::memcmp(p, p + stride, bytes) == 0) {
        ++k;
        p += stride;
    }
    return k;
}

// The strip walk shared by both image conversions. Wide selects the 16-bit variant, which checks
// the channel limit before the empty image, runs the whole image at once only for a single row or
// column, and tests the walking direction in steps of at least 10.
template <typename T, typename Convert>
void WalkImage(const HLTrafo& trafo, int32_t width, int32_t height, const T* in, T* out, int32_t inExtra,
               int32_t outExtra, HLProgress* progress, bool wide, Convert convert)
{
    const bool empty = width <= 0 || height <= 0;
    if (empty && !wide)
        return;
    const int32_t s = trafo.GetSrcDim();
    const int32_t d = trafo.GetDstDim(0);
    // The pointer and step arrays below have a fixed size, so a larger channel count has to be
    // refused before they are filled.
    if (s > HLTrafo::kMaxPixelChannels || d > HLTrafo::kMaxPixelChannels)
        HLRaise(BufferTooSmall, nullptr, HLTrafo::kSource, wide ? 512 : 432);
    if (empty)
        return;

    const T* inPtr[HLTrafo::kMaxPixelChannels];
    T* outPtr[HLTrafo::kMaxPixelChannels];
    int32_t inPixel[HLTrafo::kMaxPixelChannels], outPixel[HLTrafo::kMaxPixelChannels];
    int32_t inRow[HLTrafo::kMaxPixelChannels], outRow[HLTrafo::kMaxPixelChannels];
    // Steps count samples, not bytes, and rows follow each other without padding. With 3 channels,
    // 1 extra sample and a width of 100, the pixel step is 4 and the row step 400.
    const int32_t inPixelStep = s + inExtra;
    const int32_t outPixelStep = d + outExtra;
    const int32_t inRowStep = inPixelStep * width;
    const int32_t outRowStep = outPixelStep * width;
    // Some transforms convert single colours as 1 x 1 images: plain fills, then the channels in use.
    std::fill_n(inPtr, HLTrafo::kMaxPixelChannels, nullptr);
    std::fill_n(outPtr, HLTrafo::kMaxPixelChannels, nullptr);
    std::fill_n(inPixel, HLTrafo::kMaxPixelChannels, inPixelStep);
    std::fill_n(outPixel, HLTrafo::kMaxPixelChannels, outPixelStep);
    std::fill_n(inRow, HLTrafo::kMaxPixelChannels, inRowStep);
    std::fill_n(outRow, HLTrafo::kMaxPixelChannels, outRowStep);
    for (int32_t c = 0; c < s; ++c)
        inPtr[c] = in + c;
    for (int32_t c = 0; c < d; ++c)
        outPtr[c] = out + c;

    const int32_t shorter = std::min(width, height);
    // In the 8-bit variant a shorter side below 20 gives a step of at most 1 and a single run; 200
    // x 300 pixels give a step of 20.
    int32_t step = shorter / 10;
    bool oneRun = step <= 1;
    if (wide) {
        oneRun = width == 1 || height == 1;
        step = std::max(step, 10);
    }
    const int64_t total = static_cast<int64_t>(width) * height;
    if (oneRun) {
        // Here the converter reports progress itself. The strips below pass null instead, because
        // the walk reports for the whole image and a strip would restart at its own zero.
        convert(static_cast<int32_t>(total), inPtr, outPtr, inPixel, outPixel, progress);
        return;
    }

    // Walks a shrinking rectangle from its top-left corner, converting its top row or its left
    // column at a time, whichever direction repeats pixels more often, so the pixel converter
    // sees long runs of equal pixels.
    int32_t x = 0, y = 0;
    bool rowMode = true;
    int64_t done = 0;
    // Starting one interval below zero makes the first pass report 0 at once.
    int64_t reported = -kImageProgressUnits;
    // At the top of each pass (x, y) is the corner of the rectangle still to convert, and the
    // channel pointers stand on that pixel. Each pass removes one full row or column, so every
    // pixel is converted exactly once.
    while (x < width && y < height) {
        if (progress && done - reported >= kImageProgressUnits) {
            progress->SetProgress(static_cast<double>(done) / static_cast<double>(total));
            reported = done;
        }
        // The direction is tested only where x + y is a multiple of the step and more than step
        // pixels remain both ways, which keeps both counts inside the image. Equal counts leave
        // the direction as it was. Without source channels there is nothing to compare and
        // inPtr[0] is null.
        if (s > 0 && (x + y) % step == 0 && x + step < width && y + step < height) {
            int32_t h = CountEqualPixels(inPtr[0], s, inPixelStep, step);
            int32_t v = CountEqualPixels(inPtr[0], s, inRowStep, step);
            if (h > v)
                rowMode = true;
            else if (h < v)
                rowMode = false;
        }
        if (rowMode) {
            // Converts the rest of the top row. Moving the pointers down one row at the same x
            // puts them on the new corner.
            convert(width - x, inPtr, outPtr, inPixel, outPixel, nullptr);
            done += width - x;
            ++y;
            for (int32_t c = 0; c < s; ++c)
                inPtr[c] += inRowStep;
            for (int32_t c = 0; c < d; ++c)
                outPtr[c] += outRowStep;
        } else {
            // Converts the rest of the left column by passing the row steps as pixel steps; the
            // converter needs no knowledge of the direction.
            convert(height - y, inPtr, outPtr, inRow, outRow, nullptr);
            done += height - y;
            ++x;
            for (int32_t c = 0; c < s; ++c)
                inPtr[c] += inPixelStep;
            for (int32_t c = 0; c < d; ++c)
                outPtr[c] += outPixelStep;
        }
    }
}

}  // namespace

HLTrafo::HLTrafo()
{
    // -1 marks a slot as not set.
    std::fill(channelInfo_, channelInfo_ + kChannelInfoCount, -1);
}

HLTrafo::~HLTrafo() = default;

int32_t HLTrafo::QueryFlag() const
{
    return 1;
}

int32_t HLTrafo::GetSrcDim() const
{
    return 0;
}

int32_t HLTrafo::GetDstDim(int32_t n) const
{
    // Keeps the number of channels, so a request with n = 0, as the image walk makes, gets 0
    // unless a subclass has a fixed output.
    return n;
}

HLColorType HLTrafo::GetSrcType() const
{
    return 0;
}

HLColorType HLTrafo::GetDstType(HLColorType type) const
{
    return type;
}

HLVector HLTrafo::DoTrafo(const HLVector& in)
{
    return in;
}

HLMatrix HLTrafo::DoTrafoMatrix(const HLMatrix& in, HLProgress* progress)
{
    HLMatrix result;
    const int32_t n = in.GetWidth();
    // DoTrafo is not called without columns; the result still gets the colour type the transform
    // would produce.
    if (n <= 0) {
        result.SetColorType(GetDstType(in.GetColorType()));
        if (progress)
            progress->SetProgress(1.0);
        return result;
    }
    const int32_t height = in.GetHeight();
    const double* data = in.GetData();
    uint32_t clock = HLClock();

    // Only the column before is compared: an equal column reuses the output before it, so runs of
    // repeated samples cost one transformation each.
    HLVector column(height, in.GetColorType(), HLVector::Uninitialized{});
    ReadColumn(data, height, n, 0, column);
    HLVector out = DoTrafo(column);
    // The first output fixes the height and colour type of the result, so DoTrafo is expected to
    // return the same dimension for every column.
    result = HLMatrix(out.GetDim(), n, out.GetColorType());
    result.SetCol(0, out);
    for (int32_t i = 1; i < n; ++i) {
        if (progress && HLElapsedTicks(clock) > kMatrixProgressInterval) {
            // The divisor is at least 1, since the loop runs only from two columns on.
            progress->SetProgress(static_cast<double>(i) / static_cast<double>(n - 1));
            clock = HLClock();
        }
        // Columns A A B A cost three calls of DoTrafo, as the last A is compared with B only. A
        // transform that acts by side effects may therefore be called less often than there are
        // columns.
        if (!ColumnEqualsPrevious(data, height, n, i)) {
            ReadColumn(data, height, n, i, column);
            out = DoTrafo(column);
        }
        result.SetCol(i, out);
    }
    if (progress)
        progress->SetProgress(1.0);
    return result;
}

void HLTrafo::DoTrafoData(const HLVectorData& in, HLVectorData& out)
{
    HLVector v(in);
    out.Assign(DoTrafo(v));
}

void HLTrafo::DoTrafoMatrixData(const HLMatrixData& in, HLMatrixData& out, HLProgress* progress)
{
    HLMatrix m(in);
    out.Assign(DoTrafoMatrix(m, nullptr));
}

void HLTrafo::Load(HLDataBase& db)
{
    db.GetString("Type", HLString());
}

void HLTrafo::Save(HLDataBase& db) const
{
    // The base class stores its class name alone; the channel information is not saved.
    db.SetString("Type", GetClassName());
}

int32_t HLTrafo::GetChannelInfo(int32_t index)
{
    // An index out of range reads like a slot that was never set.
    if (index < 0 || index >= kChannelInfoCount)
        return -1;
    return channelInfo_[index];
}

void HLTrafo::SetChannelInfo(int32_t index, int32_t value)
{
    // Index -1 writes the value to all slots; other indices out of range are ignored.
    if (index == -1)
        std::fill(channelInfo_, channelInfo_ + kChannelInfoCount, value);
    else if (index >= 0 && index < kChannelInfoCount)
        channelInfo_[index] = value;
}

bool HLTrafo::CanConvertPixels8() const
{
    // Goes together with ConvertPixels8 below, which raises: a subclass that overrides one has to
    // override the other. The 16-bit pair follows the same rule.
    return false;
}

void HLTrafo::ConvertImage8(int32_t width, int32_t height, const uint8_t* in, uint8_t* out, int32_t inExtra,
                            int32_t outExtra, HLProgress* progress)
{
    // The lambda calls the virtual converter, so a subclass that supplies ConvertPixels8 gets the
    // image walk with it.
    WalkImage<uint8_t>(*this, width, height, in, out, inExtra, outExtra, progress, false,
                       [this](int32_t count, const uint8_t* const* i, uint8_t* const* o, const int32_t* is,
                              const int32_t* os, HLProgress* p) { ConvertPixels8(count, i, o, is, os, p); });
}

void HLTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                             const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    HLRaise(UndefProc, nullptr, kSource, 470);
}

bool HLTrafo::CanConvertPixels16() const
{
    return false;
}

void HLTrafo::ConvertImage16(int32_t width, int32_t height, const uint16_t* in, uint16_t* out, int32_t inExtra,
                             int32_t outExtra, HLProgress* progress)
{
    WalkImage<uint16_t>(*this, width, height, in, out, inExtra, outExtra, progress, true,
                        [this](int32_t count, const uint16_t* const* i, uint16_t* const* o, const int32_t* is,
                               const int32_t* os, HLProgress* p) { ConvertPixels16(count, i, o, is, os, p); });
}

void HLTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                              const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    HLRaise(UndefProc, nullptr, kSource, 560);
}

HLTrafo* HLTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // Null refuses the copy. A subclass has to override this to be usable by workers, either with
    // a real copy or through ShareWithWorkers.
    return nullptr;
}

HLTrafo* HLTrafo::ShareWithWorkers()
{
    // The added reference belongs to the caller, just as with a newly made copy, so both kinds of
    // result are released the same way.
    AddRef();
    return this;
}

// HLWorkerCopies

HLTrafo* HLWorkerCopies::Copy(HLTrafo* member)
{
    if (!member)
        return nullptr;
    // A chain holds a handful of members: a list is quicker to search than a hash table to build.
    for (const auto& [original, copy] : done_)
        if (original == member)
            return copy.GetPtr();
    // Adopts the reference that MakeWorkerCopy returns. That call may enter Copy again for its own
    // members, which is why the entry is added only afterwards, outside the search loop.
    HLObjectPtr<HLTrafo> copy(member->MakeWorkerCopy(*this), true);
    HLTrafo* result = copy.GetPtr();
    // A refusal is recorded as null and not tried again. The list keeps the reference, so the
    // returned pointer is valid only as long as this object lives, unless the caller adds its own.
    done_.emplace_back(member, std::move(copy));
    return result;
}

bool HLWorkerCopies::CopyAll(int32_t count, HLTrafo* const* members, HLTrafo** copies, bool& same)
{
    // Ends up true only if every member is shared as it is, in which case the owner may be shared
    // too. Null members copy to null and are no failure. When the result is false, the entries
    // after the refused one have not been filled.
    same = true;
    for (int32_t i = 0; i < count; ++i) {
        copies[i] = Copy(members[i]);
        if (members[i] && !copies[i])
            return false;
        same = same && copies[i] == members[i];
    }
    return true;
}

HLTrafo* HLMakeWorkerCopy(HLTrafo* trafo)
{
    if (!trafo)
        return nullptr;
    HLWorkerCopies copies;
    HLTrafo* copy = copies.Copy(trafo);
    // The local list drops its reference on return, so the caller needs one of its own; a fresh
    // copy would otherwise be destroyed here.
    if (copy)
        copy->AddRef();
    return copy;
}

// HLRefTrafo

HLRefTrafo::HLRefTrafo() = default;

HLRefTrafo::HLRefTrafo(const HLVector& refVector) : refVector_(refVector)
{
}

HLRefTrafo::HLRefTrafo(HLTrafo* trafo, bool adopt) : ref_(trafo, adopt)
{
}

HLRefTrafo::HLRefTrafo(HLTrafo* trafo, bool adopt, const HLVector& refVector)
    : ref_(trafo, adopt), refVector_(refVector)
{
}

HLRefTrafo::~HLRefTrafo() = default;

void HLRefTrafo::SetRefTrafo(HLTrafo* trafo, bool adopt)
{
    // The new reference is taken before the old one goes, so setting the same transform is safe.
    ref_.Set(trafo, adopt);
    // The stored values were settled for the former target, so every slot returns to not set.
    SetChannelInfo(-1, -1);
}

HLTrafo* HLRefTrafo::GetRefTrafo() const
{
    return ref_.GetPtr();
}

void HLRefTrafo::SetRefVector(const HLVector& v)
{
    refVector_ = v;
}

HLVector HLRefTrafo::GetRefVector() const
{
    return refVector_;
}

HLTrafo* HLRefTrafo::WithWorkerRef(HLRefTrafo* copy, HLWorkerCopies& copies)
{
    // Takes over the initial reference of the new copy, so the early return below releases it. On
    // success AddRef adds one before held lets go, and exactly that one passes to the caller.
    HLObjectPtr<HLRefTrafo> held(copy, true);
    // The copied wrapper still points to the original target here. A target already copied through
    // this list is found there and not copied again.
    HLTrafo* ref = copies.Copy(copy->ref_.GetPtr());
    if (copy->ref_.GetPtr() && !ref)
        return nullptr;
    // Set directly: SetRefTrafo would reset the channel information the copy took over.
    copy->ref_.Set(ref, false);
    copy->AddRef();
    return copy;
}

// HLUseRefTrafo

HLUseRefTrafo::HLUseRefTrafo() = default;

HLUseRefTrafo::HLUseRefTrafo(const HLVector& refVector) : HLRefTrafo(refVector)
{
}

HLUseRefTrafo::HLUseRefTrafo(HLTrafo* trafo, bool adopt) : HLRefTrafo(trafo, adopt)
{
}

HLUseRefTrafo::HLUseRefTrafo(HLTrafo* trafo, bool adopt, const HLVector& refVector)
    : HLRefTrafo(trafo, adopt, refVector)
{
}

int32_t HLUseRefTrafo::GetSrcDim() const
{
    HLTrafo* r = ref_.GetPtr();
    // Like the overrides below, asks the target and falls back to the base class, so that without
    // a target vectors pass through unchanged.
    return r ? r->GetSrcDim() : HLTrafo::GetSrcDim();
}

int32_t HLUseRefTrafo::GetDstDim(int32_t n) const
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->GetDstDim(n) : HLTrafo::GetDstDim(n);
}

HLColorType HLUseRefTrafo::GetSrcType() const
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->GetSrcType() : HLTrafo::GetSrcType();
}

HLColorType HLUseRefTrafo::GetDstType(HLColorType type) const
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->GetDstType(type) : HLTrafo::GetDstType(type);
}

HLVector HLUseRefTrafo::DoTrafo(const HLVector& in)
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->DoTrafo(in) : HLVector(in);
}

int32_t HLUseRefTrafo::GetChannelInfo(int32_t index)
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->GetChannelInfo(index) : HLTrafo::GetChannelInfo(index);
}

void HLUseRefTrafo::SetChannelInfo(int32_t index, int32_t value)
{
    // With a target the value goes to the target and not to this object's slots; values set before
    // a target was attached are no longer visible through GetChannelInfo.
    if (HLTrafo* r = ref_.GetPtr())
        r->SetChannelInfo(index, value);
    else
        HLTrafo::SetChannelInfo(index, value);
}

bool HLUseRefTrafo::CanConvertPixels8() const
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->CanConvertPixels8() : HLTrafo::CanConvertPixels8();
}

void HLUseRefTrafo::ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                   const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    // Without a target this raises, in line with CanConvertPixels8 returning false in that case.
    if (HLTrafo* r = ref_.GetPtr())
        r->ConvertPixels8(count, in, out, inSteps, outSteps, progress);
    else
        HLTrafo::ConvertPixels8(count, in, out, inSteps, outSteps, progress);
}

bool HLUseRefTrafo::CanConvertPixels16() const
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->CanConvertPixels16() : HLTrafo::CanConvertPixels16();
}

void HLUseRefTrafo::ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                    const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (HLTrafo* r = ref_.GetPtr())
        r->ConvertPixels16(count, in, out, inSteps, outSteps, progress);
    else
        HLTrafo::ConvertPixels16(count, in, out, inSteps, outSteps, progress);
}

HLTrafo* HLUseRefTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    // A subclass converts with state of its own that this class does not know.
    if (typeid(*this) != typeid(HLUseRefTrafo))
        return nullptr;
    HLTrafo* ref = copies.Copy(ref_.GetPtr());
    if (ref_.GetPtr() && !ref)
        return nullptr;
    // If the target can be shared, this wrapper can be too, since its own conversions only
    // forward.
    if (ref == ref_.GetPtr())
        return ShareWithWorkers();
    // The copy constructor takes over the reference vector and channel information; WithWorkerRef
    // then swaps in the target copy made above.
    return WithWorkerRef(new HLUseRefTrafo(*this), copies);
}

// HLSetRefVectorTrafo

HLSetRefVectorTrafo::HLSetRefVectorTrafo() = default;

HLSetRefVectorTrafo::HLSetRefVectorTrafo(HLTrafo* trafo, bool adopt) : HLRefTrafo(trafo, adopt)
{
}

int32_t HLSetRefVectorTrafo::GetSrcDim() const
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->GetSrcDim() : 0;
}

int32_t HLSetRefVectorTrafo::GetDstDim(int32_t) const
{
    HLTrafo* r = ref_.GetPtr();
    // DoTrafo returns its input, so the output has the target's source dimension, not its output
    // dimension. The argument is ignored, and without a target the answer is 0.
    return r ? r->GetSrcDim() : 0;
}

HLColorType HLSetRefVectorTrafo::GetSrcType() const
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->GetSrcType() : 0;
}

HLColorType HLSetRefVectorTrafo::GetDstType(HLColorType) const
{
    HLTrafo* r = ref_.GetPtr();
    return r ? r->GetSrcType() : 0;
}

HLVector HLSetRefVectorTrafo::DoTrafo(const HLVector& in)
{
    // The cast by name finds out whether the target can hold a reference vector. A target of
    // another kind is left alone, and the input is returned in either case.
    if (HLTrafo* r = ref_.GetPtr())
        if (HLCastBase* target = r->DynamicCast("HLRefTrafo"))
            static_cast<HLRefTrafo*>(target)->SetRefVector(in);
    return in;
}

int32_t HLSetRefVectorTrafo::GetChannelInfo(int32_t index)
{
    // Slot 1 is settled on the first query: 0 here and in the target if there is one, otherwise 1
    // here. Later queries return the stored value until SetRefTrafo resets it to -1, after which
    // it is decided again.
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1) {
        if (HLTrafo* r = ref_.GetPtr()) {
            SetChannelInfo(1, 0);
            r->SetChannelInfo(1, 0);
        } else {
            SetChannelInfo(1, 1);
        }
    }
    return HLTrafo::GetChannelInfo(index);
}

HLTrafo* HLSetRefVectorTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    // A subclass may hold state that this copy would lose, so only the exact class is copied.
    if (typeid(*this) != typeid(HLSetRefVectorTrafo))
        return nullptr;
    // The target's reference vector changes with every colour: a target that workers would
    // share cannot be given one.
    HLTrafo* target = copies.Copy(ref_.GetPtr());
    if (target && target == ref_.GetPtr())
        return nullptr;
    // A target that refused to be copied also arrives here; WithWorkerRef finds the recorded null
    // and returns null. Without a target the copy simply has none.
    return WithWorkerRef(new HLSetRefVectorTrafo(*this), copies);
}
