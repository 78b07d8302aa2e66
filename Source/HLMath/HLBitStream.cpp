/*
 * Moves bit groups through the one-byte buffer byte_, with bits_ telling how much of it is in use.
 * Reading and writing count bits_ in opposite senses, so the two must not be mixed on one
 * instance. A writer has to call FlushBits before changing or releasing the stream, because both
 * drop a partly filled byte.
 */
#include "HLMath/HLBitStream.h"

#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLMathTools.h"

HLBitStream::~HLBitStream()
{
    ReleaseStream();
}

void HLBitStream::SetStream(HLStream* stream, bool adopt)
{
    // The new reference is taken before the old one is released, so setting the same stream again
    // cannot destroy it.
    if (stream && !adopt)
        stream->AddRef();
    HLStream* old = stream_;
    stream_ = stream;
    if (old)
        old->Release();
    byte_ = 0;
    bits_ = 0;
}

void HLBitStream::ReleaseStream()
{
    HLStream* old = stream_;
    stream_ = nullptr;
    byte_ = 0;
    bits_ = 0;
    if (old)
        old->Release();
}

uint32_t HLBitStream::ReadBits(int32_t n, bool* complete)
{
    if (!stream_ || n > 32)
        HLRaise(ArgErr, nullptr, kSource, 30);
    uint32_t result = 0;
    while (n > 0) {
        if (bits_ == 0) {
            uint32_t got = 0;
            stream_->Read(&byte_, 1, &got);
            if (got == 0)
                break;
            bits_ = 8;
        }
        int32_t m = bits_ < n ? bits_ : n;
        // Takes the top m unread bits. Reading 3 bits of 0xB4 (10110100) shifts by 5 and gives
        // 101, or 5; the mask below leaves 10100 for the next call.
        result = (result << m) + (static_cast<uint32_t>(byte_) >> (bits_ - m));
        bits_ -= m;
        byte_ = static_cast<uint8_t>(byte_ & ((1u << bits_) - 1u));
        n -= m;
    }
    if (complete)
        *complete = n <= 0;
    return result;
}

uint32_t HLBitStream::ReadRest(bool* complete)
{
    return ReadBits(bits_, complete);
}

void HLBitStream::WriteBits(int32_t n, uint32_t value)
{
    if (!stream_ || n > 32)
        HLRaise(ArgErr, nullptr, kSource, 64);
    for (int32_t i = n - 1; i >= 0; --i) {
        byte_ = static_cast<uint8_t>(SetBit(byte_, 7 - bits_, IsBitSet(value, i)));
        if (++bits_ == 8) {
            stream_->Write(&byte_, 1, nullptr);
            byte_ = 0;
            bits_ = 0;
        }
    }
}

void HLBitStream::FlushBits()
{
    if (bits_ > 0 && stream_)
        stream_->Write(&byte_, 1, nullptr);
    byte_ = 0;
    bits_ = 0;
}
