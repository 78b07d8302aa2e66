/*
 * Turns reads at a window-relative position into reads of the inner stream at start_ + position_.
 * Seek changes only position_ and leaves the inner stream alone; Read moves the inner stream, and
 * only when its Tell differs from the wanted place. A null inner stream makes every read return no
 * bytes.
 */
#include "HLIO/HLSubStream.h"

#include <algorithm>

HLSubStream::HLSubStream(HLStream* inner, int64_t start, int64_t length, bool adopt)
    : inner_(inner), start_(start), length_(length)
{
    if (inner_ && !adopt)
        inner_->AddRef();
}

HLSubStream::~HLSubStream()
{
    HLStream* inner = inner_;
    inner_ = nullptr;
    if (inner)
        inner->Release();
}

void HLSubStream::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (countRead)
        *countRead = 0;
    if (!inner_ || position_ < 0 || position_ >= length_ || count == 0)
        return;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, length_ - position_));
    // A start beyond what 64 bits can add up to is outside every stream.
    if (start_ > INT64_MAX - position_)
        return;
    const int64_t where = start_ + position_;
    if (inner_->Tell() != where)
        inner_->Seek(where, kHLSeekStart);
    uint32_t got = 0;
    inner_->Read(buffer, n, &got);
    // Advances by what really arrived, so after a short read the next one continues at the first
    // missing byte.
    position_ += got;
    if (countRead)
        *countRead = got;
}

void HLSubStream::Seek(int64_t offset, int32_t origin)
{
    // Wrapping arithmetic: an absurd offset gives an absurd position, outside the window.
    auto add = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    };
    switch (origin) {
    case 0:
        position_ = offset;
        break;
    case 1:
        // With length_ 100, offsets 10 and -10 both give position 90. Only a non-negative offset
        // is negated, which cannot overflow.
        position_ = offset >= 0 ? add(length_, -offset) : add(length_, offset);
        break;
    case 2:
        position_ = add(position_, offset);
        break;
    default:
        break;
    }
}
