/*
 * Ciphers and deciphers bytes for encrypted PDF data with RC4 and with AES, whose block calls go
 * to OpenSSL. The filters sit on an inner stream: reading pulls ciphered bytes from it and
 * deciphers them, writing pushes ciphered bytes into it. The AES filters build their key schedule
 * at the first use after SetStream, so a null schedule_ also means that the IV has not been read
 * or written yet. SetStream must come before each new piece of data, and AES output is complete
 * only after Flush.
 */
#include "HLPDF/PDFCipherFilters.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLTools/HLMD5.h"

namespace PDFCipherFiltersLocal {

constexpr const char* kSource = PDFAESKeySchedule::kSource;

// The filters hand on their caller's count pointer, which may be null.
void SetCount(uint32_t* out, uint32_t n)
{
    if (out)
        *out = n;
}

// Reads until the count is reached or the inner stream ends; the bytes that arrived.
uint32_t ReadFully(HLStream* stream, uint8_t* buffer, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        uint32_t n = 0;
        stream->Read(buffer + done, count - done, &n);
        // A short read is not the end, only a read of zero bytes is: 10 bytes followed by 6 still
        // fill a 16-byte block.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

const uint8_t* KeyBytes(const HLArray<uint8_t>& key)
{
    return key.GetCount() > 0 ? key.GetConstData() : nullptr;
}

}  // namespace PDFCipherFiltersLocal

// ---- RC4 and MD5 ------------------------------------------------------------------------------

void RC4SetKey(RC4State& state, const uint8_t* key, int32_t keyLength)
{
    for (int32_t i = 0; i < 256; ++i)
        state.s[i] = static_cast<uint8_t>(i);
    int32_t j = 0;
    for (int32_t i = 0; i < 256; ++i) {
        // A short key is repeated over the 256 steps: with 5 key bytes, step 7 uses key[2].
        j = (j + key[i % keyLength] + state.s[i]) & 0xFF;
        std::swap(state.s[i], state.s[j]);
    }
    state.i = 0;
    state.j = 0;
}

void RC4Crypt(RC4State& state, const uint8_t* input, int32_t count, uint8_t* output)
{
    // The indices are taken from the state and stored back after the loop, so the keystream
    // continues in the next call: 5 bytes and then 15 give the same result as 20 at once.
    int32_t i = state.i;
    int32_t j = state.j;
    uint8_t* s = state.s;
    for (int32_t k = 0; k < count; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        // Each input byte is read before the output at the same index is written, which is what
        // lets both be the same buffer.
        output[k] = static_cast<uint8_t>(input[k] ^ s[(s[i] + s[j]) & 0xFF]);
    }
    state.i = i;
    state.j = j;
}

void RC4CryptString(RC4State& state, HLString& text)
{
    // The stored length bounds the work, not a terminator, because ciphered text may contain zero
    // bytes.
    const int32_t n = text.GetLength();
    if (n < 1)
        return;
    HLArray<uint8_t> bytes(n);
    RC4Crypt(state, reinterpret_cast<const uint8_t*>(text.GetCString()), n, bytes.GetData());
    text.SetBytes(reinterpret_cast<const char*>(bytes.GetConstData()), n);
}

void RC4CryptOnce(const uint8_t* key, int32_t keyLength, const uint8_t* input, int32_t count, uint8_t* output)
{
    RC4State state;
    RC4SetKey(state, key, keyLength);
    RC4Crypt(state, input, count, output);
}

void MD5Digest(const uint8_t* bytes, uint32_t count, uint8_t digest[16])
{
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, bytes, count);
    MD5Final(digest, &context);
}

// ---- PDFAESKeySchedule ------------------------------------------------------------------------

PDFAESKeySchedule::PDFAESKeySchedule(const HLArray<uint8_t>& key, bool encrypt)
{
    using namespace PDFCipherFiltersLocal;
    // ECB gives the bare block operation; the chaining with the previous block is done in
    // AESDecode and AESEncode.
    const EVP_CIPHER* cipher = nullptr;
    switch (key.GetCount()) {
    case 16:
        cipher = EVP_aes_128_ecb();
        break;
    case 24:
        cipher = EVP_aes_192_ecb();
        break;
    case 32:
        cipher = EVP_aes_256_ecb();
        break;
    default:
        HLRaise(FormatErr, "AES keys have 16, 24 or 32 bytes", kSource, 120);
    }
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        HLRaise(MemFullErr, nullptr, kSource, 125);
    // Padding must be off: when deciphering with it, OpenSSL holds back a block until the final
    // call, and Block would then not get its 16 bytes at once.
    if (EVP_CipherInit_ex(context, cipher, nullptr, key.GetConstData(), nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
        // The destructor does not run for an object whose constructor raises, so the context is
        // freed here.
        EVP_CIPHER_CTX_free(context);
        HLRaise(UnexpectedErr, "AES key set-up failed", kSource, 130);
    }
    context_ = context;
}

PDFAESKeySchedule::~PDFAESKeySchedule()
{
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(context_));
}

void PDFAESKeySchedule::Block(const uint8_t input[16], uint8_t output[16])
{
    int n = 0;
    if (EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX*>(context_), output, &n, input, 16) != 1 || n != 16)
        HLRaise(UnexpectedErr, "AES block failed", PDFCipherFiltersLocal::kSource, 140);
}

// ---- RC4Decode --------------------------------------------------------------------------------

RC4Decode::RC4Decode(const HLArray<uint8_t>& key) : key_(key)
{
    // Checked before the key set-up, which takes the index modulo the key length and would divide
    // by zero.
    if (key_.GetCount() < 1)
        HLRaise(ArgErr, "RC4 keys have at least one byte", PDFCipherFiltersLocal::kSource, 150);
    RC4SetKey(state_, key_.GetConstData(), key_.GetCount());
}

void RC4Decode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, PDFCipherFiltersLocal::kSource, 160);
    uint32_t n = 0;
    stream_->Read(buffer, count, &n);
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // Only the n bytes that arrived are deciphered, in place, so a short read moves the keystream
    // on by just those bytes.
    RC4Crypt(state_, bytes, static_cast<int32_t>(n), bytes);
    PDFCipherFiltersLocal::SetCount(countRead, n);
}

void RC4Decode::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, PDFCipherFiltersLocal::kSource, 170);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    uint8_t work[1024];
    uint32_t total = 0;
    while (total < count) {
        // 2500 bytes go out as chunks of 1024, 1024 and 452.
        const uint32_t chunk = std::min<uint32_t>(count - total, sizeof(work));
        RC4Crypt(state_, bytes + total, static_cast<int32_t>(chunk), work);
        uint32_t accepted = 0;
        stream_->Write(work, chunk, &accepted);
        total += accepted;
        if (accepted < chunk)
            break;
    }
    PDFCipherFiltersLocal::SetCount(countWritten, total);
}

void RC4Decode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    // The state has been changed by earlier data; key_ is kept so that the keystream can be set up
    // from its beginning again.
    RC4SetKey(state_, key_.GetConstData(), key_.GetCount());
}

// ---- AESDecode --------------------------------------------------------------------------------

AESDecode::AESDecode(const HLArray<uint8_t>& key) : key_(key) {}

AESDecode::~AESDecode()
{
    delete schedule_;
}

void AESDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, PDFCipherFiltersLocal::kSource, 200);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        if (position_ < available_) {
            const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(available_ - position_), count - done);
            std::memcpy(out + done, output_ + position_, n);
            position_ += static_cast<int32_t>(n);
            done += n;
        }
        // Tested right after the copy instead of as an else, so a used-up block is replaced at
        // once, even when the request is already met. After the last block, ended_ stops the loop
        // and the count read may be smaller than asked.
        if (position_ >= available_) {
            if (ended_)
                break;
            StartBlock();
        }
    }
    PDFCipherFiltersLocal::SetCount(countRead, done);
}

void AESDecode::StartBlock()
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, PDFCipherFiltersLocal::kSource, 220);
    // First call for these data: the IV becomes the chaining value and the first block goes into
    // the look-ahead. An empty stream raises too, as it has no IV; an IV with nothing behind it
    // sets ended_ and yields no bytes.
    if (!schedule_) {
        schedule_ = new PDFAESKeySchedule(key_, false);
        if (PDFCipherFiltersLocal::ReadFully(stream_, chain_, 16) < 16)
            HLRaise(IOErr, "AES data shorter than their IV", PDFCipherFiltersLocal::kSource, 225);
        DecryptNextBlock();
    }
    if (ended_)
        return;
    // The look-ahead moves to the output before the next block is deciphered over it. With two
    // blocks, the first call hands out block 1 whole; the second hands out block 2, finds no third
    // and removes the padding.
    std::memcpy(output_, lookAhead_, 16);
    position_ = 0;
    available_ = 16;
    DecryptNextBlock();
    if (ended_) {
        // The last block: its last byte counts the padding bytes.
        const int32_t padding = std::min<int32_t>(output_[15], 16);
        // A count of 5 leaves 11 bytes, 16 leaves none and 0 leaves all 16. Larger values are held
        // to 16, so available_ cannot become negative.
        available_ = 16 - padding;
    }
}

void AESDecode::DecryptNextBlock()
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, PDFCipherFiltersLocal::kSource, 240);
    uint8_t block[16];
    if (PDFCipherFiltersLocal::ReadFully(stream_, block, 16) < 16) {
        ended_ = true;
        return;
    }
    schedule_->Block(block, lookAhead_);
    for (int32_t k = 0; k < 16; ++k)
        lookAhead_[k] ^= chain_[k];
    // The ciphered block, not the plain one, chains into the next, so it is saved only after the
    // XOR has used the old value.
    std::memcpy(chain_, block, 16);
}

void AESDecode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    // Without a schedule the next StartBlock reads an IV again; the same key_ serves the new data.
    delete schedule_;
    schedule_ = nullptr;
    position_ = 0;
    available_ = 0;
    ended_ = false;
}

// ---- AESEncode --------------------------------------------------------------------------------

AESEncode::AESEncode(const HLArray<uint8_t>& key, const HLString& iv) : key_(key)
{
    // A text of any other length is ignored, and Start then draws a random IV.
    if (iv.GetLength() == 16) {
        std::memcpy(chain_, iv.GetCString(), 16);
        fixedIV_ = true;
    }
}

AESEncode::~AESEncode()
{
    delete schedule_;
}

void AESEncode::Start()
{
    using namespace PDFCipherFiltersLocal;
    if (!stream_)
        HLRaise(ArgErr, nullptr, kSource, 300);
    schedule_ = new PDFAESKeySchedule(key_, true);
    // A predictable IV would let equal plain starts show; every start takes a fresh one.
    if (!fixedIV_ && RAND_bytes(chain_, 16) != 1)
        HLRaise(UnexpectedErr, "no random bytes for the AES IV", kSource, 305);
    // The given IV is used up by the first start, so the next data do not repeat it.
    fixedIV_ = false;
    // The IV goes out unciphered, and chain_ keeps it for the XOR with the first block.
    stream_->Write(chain_, 16, nullptr);
}

void AESEncode::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, PDFCipherFiltersLocal::kSource, 320);
    if (!schedule_)
        Start();
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // With 10 bytes waiting and 30 coming in, 6 complete a block, 16 make another and 8 wait
        // in input_. A full block is ciphered at once, so fill_ is below 16 when Write returns, as
        // Flush needs.
        const uint32_t n = std::min<uint32_t>(16 - static_cast<uint32_t>(fill_), count - done);
        std::memcpy(input_ + fill_, bytes + done, n);
        fill_ += static_cast<int32_t>(n);
        done += n;
        if (fill_ == 16) {
            EncryptBlock();
            fill_ = 0;
        }
    }
    PDFCipherFiltersLocal::SetCount(countWritten, count);
}

void AESEncode::EncryptBlock()
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, PDFCipherFiltersLocal::kSource, 340);
    for (int32_t k = 0; k < 16; ++k)
        input_[k] ^= chain_[k];
    // The result lands in chain_, which is both the block to write and the chaining value for the
    // next one.
    schedule_->Block(input_, chain_);
    stream_->Write(chain_, 16, nullptr);
}

void AESEncode::Flush()
{
    if (!schedule_)
        Start();
    // Between 1 and 16: 11 waiting bytes get five bytes of value 5, and a full last block is
    // followed by a whole block of 16s, so the reader finds a count in either case. Empty data
    // become the IV and one such block. A second Flush would add another padding block.
    const int32_t padding = 16 - fill_;
    std::memset(input_ + fill_, padding, static_cast<size_t>(padding));
    EncryptBlock();
    fill_ = 0;
}

void AESEncode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    // Nothing is padded here: bytes still waiting in input_ are dropped, so Flush has to come
    // first.
    delete schedule_;
    schedule_ = nullptr;
    fill_ = 0;
}
