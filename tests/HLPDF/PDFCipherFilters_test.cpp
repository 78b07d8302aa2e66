/*
 * Checks the RC4 and AES code against published answers and against OpenSSL, first on single calls
 * and then through the filters. A filter works on an inner stream: SetStream attaches it and
 * starts the cipher anew, Write or Read moves the data, Flush ends an encoding and ReleaseStream
 * detaches the stream. Encode and Decode wrap that order around an HLBuffer, so the tests compare
 * plain byte vectors. AES output begins with the 16-byte IV, which the decoder takes back from the
 * data.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFCipherFilters.h"
#include "HLTestSupport.h"

namespace PDFCipherFiltersTest {

using Bytes = std::vector<uint8_t>;

// Blanks may stand between pairs of digits but not inside one. A single digit left at the end is
// dropped: "0A 1" gives the one byte 0x0A.
Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes FromText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

HLArray<uint8_t> Key(const Bytes& bytes)
{
    HLArray<uint8_t> key(static_cast<int32_t>(bytes.size()));
    // The data pointer of an empty vector may be null, which memcpy must not be given even for a
    // size of zero.
    if (!bytes.empty())
        std::memcpy(key.GetData(), bytes.data(), bytes.size());
    return key;
}

// The bytes are copied, so the result stays valid after the buffer is gone.
Bytes BufferBytes(HLBuffer* buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer->GetData(&size);
    return Bytes(data, data + size);
}

// Everything the filter writes for the data: written in one piece, then flushed.
Bytes Encode(HLFilter* filter, const Bytes& data)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    filter->SetStream(out.GetPtr());
    filter->Write(data.data(), static_cast<uint32_t>(data.size()), nullptr);
    // Flush has to come before ReleaseStream, while there is still a stream to take the final
    // padded block.
    filter->Flush();
    filter->ReleaseStream();
    return BufferBytes(out.GetPtr());
}

// Everything the filter reads from the data, in reads of the given size.
Bytes Decode(HLFilter* filter, const Bytes& data, uint32_t chunk = 7)
{
    HLObjectPtr<HLBuffer> in(new HLBuffer(data.data(), static_cast<uint32_t>(data.size())), true);
    filter->SetStream(in.GetPtr());
    Bytes out;
    std::vector<uint8_t> buffer(chunk);
    // The start value of 1 just lets the loop begin; a read that returns zero bytes ends it. A
    // short read is fine, since n bytes are kept and not the whole chunk.
    for (uint32_t n = 1; n > 0;) {
        filter->Read(buffer.data(), chunk, &n);
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    filter->ReleaseStream();
    return out;
}

// The independent answer: OpenSSL's own CBC with its padding, which is the PDF padding.
Bytes OpenSSLCBC(const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    // Padding adds up to one block, so 32 spare bytes are enough. For 17 bytes to encrypt, the
    // update writes 16 and the final call 16 more, and the result is cut to 32.
    Bytes out(data.size() + 32);
    int n = 0;
    int last = 0;
    EVP_CipherUpdate(context, out.data(), &n, data.data(), static_cast<int>(data.size()));
    EVP_CipherFinal_ex(context, out.data() + n, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<size_t>(n + last));
    return out;
}

// The i / 251 term keeps the pattern from repeating after 256 bytes: byte 0 is 0, but byte 256 is
// 1792 + 1, which is 1 modulo 256. Blocks that are swapped or repeated therefore show up.
Bytes Pattern(size_t n)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return out;
}

}  // namespace PDFCipherFiltersTest

using namespace PDFCipherFiltersTest;

TEST(PDFCipherFilters, RC4KnownAnswers)
{
    struct Case { const char* key; const char* plain; const char* cipher; };
    const Case cases[] = {
        {"Key", "Plaintext", "BB F3 16 E8 D9 40 AF 0A D3"},
        {"Wiki", "pedia", "10 21 BF 04 20"},
        {"Secret", "Attack at dawn", "45 A0 1F 64 5F C3 5B 38 35 52 54 4B 9B F5"},
    };
    for (const Case& c : cases) {
        const Bytes key = FromText(c.key);
        const Bytes plain = FromText(c.plain);
        Bytes out(plain.size());
        RC4CryptOnce(key.data(), static_cast<int32_t>(key.size()), plain.data(), static_cast<int32_t>(plain.size()),
                     out.data());
        EXPECT_EQ(out, FromHex(c.cipher)) << c.key;
        RC4State state;
        // RC4 combines the data with a keystream by exclusive or, so a second pass restores the
        // plain text. This works only from a freshly keyed state, as the keystream must start from
        // its beginning again.
        RC4SetKey(state, key.data(), static_cast<int32_t>(key.size()));
        HLString text(reinterpret_cast<const char*>(out.data()), static_cast<int32_t>(out.size()));
        RC4CryptString(state, text);
        EXPECT_EQ(std::string(text.GetCString(), static_cast<size_t>(text.GetLength())), c.plain);
    }
    // RFC 6229, 40-bit key 01 02 03 04 05: the keystream at offsets 0 and 4096.
    const Bytes key = FromHex("0102030405");
    // Enciphering zeros gives the keystream itself. The length 4112 is 4096 + 16, just enough for
    // the second sample, and using one buffer for input and output covers work in place.
    Bytes stream(4112, 0);
    RC4CryptOnce(key.data(), 5, stream.data(), 4112, stream.data());
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 16), FromHex("b2396305f03dc027ccc3524a0a1118a8"));
    EXPECT_EQ(Bytes(stream.begin() + 4096, stream.end()), FromHex("ff25b58995996707e51fbdf08b34d875"));
    uint8_t digest[16];
    MD5Digest(reinterpret_cast<const uint8_t*>("abc"), 3, digest);
    EXPECT_EQ(Bytes(digest, digest + 16), FromHex("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(PDFCipherFilters, RC4FilterRunsBothWaysAndRestartsOnNewData)
{
    const Bytes key = FromText("Secret");
    const Bytes data = Pattern(3000);
    Bytes expected(data.size());
    RC4CryptOnce(key.data(), 6, data.data(), 3000, expected.data());
    HLObjectPtr<RC4Decode> filter(new RC4Decode(Key(key)), true);
    // Kept to show that Write leaves the caller's data unchanged.
    const Bytes copy = data;
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    filter->SetStream(out.GetPtr());
    uint32_t written = 0;
    filter->Write(data.data(), 3000, &written);
    EXPECT_EQ(written, 3000u);
    EXPECT_EQ(BufferBytes(out.GetPtr()), expected);
    EXPECT_EQ(data, copy);
    // A new inner stream starts the keystream again, so reading deciphers from the start.
    EXPECT_EQ(Decode(filter.GetPtr(), expected, 1000), data);
    // Reads of 13 bytes do not divide 3000 evenly, so the last one is short with 10 bytes. The
    // keystream position must carry over from read to read.
    EXPECT_EQ(Decode(filter.GetPtr(), expected, 13), data);
    // Decode has already released the stream, so this second release must be harmless. Without a
    // stream both directions raise ArgErr.
    filter->ReleaseStream();
    uint8_t byte = 0;
    EXPECT_EQ(Raised([&] { filter->Read(&byte, 1, nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { filter->Write(&byte, 1, nullptr); }).GetCode(), ArgErr);
    EXPECT_STREQ(filter->GetClassName(), "HLFilter");
    EXPECT_FALSE(filter->CanSeek());
}

TEST(PDFCipherFilters, AESKnownAnswers)
{
    // FIPS-197, C.1.
    PDFAESKeySchedule encrypt(Key(FromHex("009e604a6e419cd6a010ed980eea3d8a")), true);
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    uint8_t block[16];
    encrypt.Block(plain.data(), block);
    EXPECT_EQ(Bytes(block, block + 16), FromHex("69C4E0D86A7B0430D8CDB78070B4C55A"));
    PDFAESKeySchedule decrypt(Key(FromHex("009e604a6e419cd6a010ed980eea3d8a")), false);
    // Input and output are the same block here, so deciphering in place is covered too.
    decrypt.Block(block, block);
    EXPECT_EQ(Bytes(block, block + 16), plain);
    // AES keys have 16, 24 or 32 bytes; 14 is none of these, and the key schedule refuses it on
    // construction.
    EXPECT_EQ(Raised([] { PDFAESKeySchedule bad(Key(Bytes(14, 1)), true); }).GetCode(), FormatErr);

    // NIST SP 800-38A, F.2.1 (CBC-AES128), first block, and the padding block after it.
    const Bytes key = FromHex("2B7E151628AED2A6ABF7158809CF4F3C");
    const Bytes iv = FromHex("000102030405060708090A0B0C0D0E0F");
    // A given IV makes the output predictable, while the later tests pass an empty string and get
    // a fresh one. The input fills a block exactly, so a whole padding block follows: 16 + 16 + 16
    // = 48 bytes.
    HLObjectPtr<AESEncode> encoder(
        new AESEncode(Key(key), HLString(reinterpret_cast<const char*>(iv.data()), 16)), true);
    const Bytes out = Encode(encoder.GetPtr(), FromHex("6BC1BEE22E409F96E93D7E117393172A"));
    EXPECT_EQ(out, FromHex("000102030405060708090A0B0C0D0E0F 7649ABAC8119B246CEE98E9B12E9197D "
                           "8964E0B149C10B7B682E6E39AAEB731C"));
    HLObjectPtr<AESDecode> decoder(new AESDecode(Key(key)), true);
    EXPECT_EQ(Decode(decoder.GetPtr(), out), FromHex("6BC1BEE22E409F96E93D7E117393172A"));
}

TEST(PDFCipherFilters, AESAgreesWithOpenSSLCBCForEveryLengthAroundABlock)
{
    const Bytes key = FromHex("2B7E151628AED2A6ABF7158809CF4F3C");
    HLObjectPtr<AESEncode> encoder(new AESEncode(Key(key), HLString()), true);
    HLObjectPtr<AESDecode> decoder(new AESDecode(Key(key)), true);
    for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 1000, 4099}) {
        const Bytes data = Pattern(n);
        const Bytes out = Encode(encoder.GetPtr(), data);
        // Padding is added even to full blocks: 15 bytes give 16 + 16 = 32, and 16 bytes give 16 +
        // 32 = 48. The check is fatal because the next lines slice the output at 16.
        ASSERT_EQ(out.size(), 16 + (n / 16 + 1) * 16) << n;
        // The IV was drawn by the encoder, so it is taken from the output to let OpenSSL repeat
        // the same encryption.
        const Bytes iv(out.begin(), out.begin() + 16);
        EXPECT_EQ(Bytes(out.begin() + 16, out.end()), OpenSSLCBC(key, iv, data, true)) << n;
        // Reads of 5 bytes split the blocks, so the decoder must keep the rest of a block between
        // calls. Reads of 4096 cover many blocks in one call.
        EXPECT_EQ(Decode(decoder.GetPtr(), out, 5), data) << n;
        EXPECT_EQ(Decode(decoder.GetPtr(), out, 4096), data) << n;
    }
    // Empty data: the IV and one padding block of sixteen 0x10 bytes.
    const Bytes empty = Encode(encoder.GetPtr(), Bytes());
    ASSERT_EQ(empty.size(), 32u);
    EXPECT_EQ(OpenSSLCBC(key, Bytes(empty.begin(), empty.begin() + 16), Bytes(empty.begin() + 16, empty.end()), false),
              Bytes());
}

TEST(PDFCipherFilters, AESShortDataPaddingAndFreshIVs)
{
    const Bytes key = FromHex("2B7E151628AED2A6ABF7158809CF4F3C");
    HLObjectPtr<AESDecode> decoder(new AESDecode(Key(key)), true);
    // After the IV, 4 of the 20 bytes are left, less than a block, which reads as empty data. Ten
    // bytes cannot even fill the IV, and that is an error.
    EXPECT_EQ(Decode(decoder.GetPtr(), Pattern(20)), Bytes());
    EXPECT_EQ(Raised([&] { Decode(decoder.GetPtr(), Pattern(10)); }).GetCode(), IOErr);
    // A trailing partial block is ignored.
    HLObjectPtr<AESEncode> encoder(new AESEncode(Key(key), HLString()), true);
    Bytes out = Encode(encoder.GetPtr(), FromText("ab"));
    out.insert(out.end(), {1, 2, 3});
    EXPECT_EQ(Decode(decoder.GetPtr(), out), FromText("ab"));
    // Padding values: above 16 drops the whole last block, 0 drops nothing.
    const Bytes iv(16, 9);
    // The pairs hold the last plain byte and the number of bytes kept, such as 32 - 3 = 29. The
    // bytes before the last one do not repeat its value, so the decoder goes by the last byte
    // alone.
    for (const auto& [last, kept] : std::vector<std::pair<uint8_t, size_t>>{{0, 32}, {3, 29}, {16, 16}, {200, 16}}) {
        Bytes plain = Pattern(32);
        plain[31] = last;
        Bytes cipher = OpenSSLCBC(key, iv, plain, true);
        // Encrypting 32 bytes gives 48. Without the final 16, the block with the chosen last byte
        // becomes the one the decoder reads as padded.
        cipher.resize(32);  // OpenSSL's own padding block off
        cipher.insert(cipher.begin(), iv.begin(), iv.end());
        EXPECT_EQ(Decode(decoder.GetPtr(), cipher), Bytes(plain.begin(), plain.begin() + kept)) << int(last);
    }
    // Two data deciphered one after the other, each with its own IV.
    HLObjectPtr<AESEncode> other(new AESEncode(Key(key), HLString()), true);
    const Bytes first = Encode(encoder.GetPtr(), FromText("first string"));
    const Bytes second = Encode(other.GetPtr(), FromText("second string"));
    EXPECT_NE(Bytes(first.begin(), first.begin() + 16), Bytes(second.begin(), second.begin() + 16));
    EXPECT_EQ(Decode(decoder.GetPtr(), first), FromText("first string"));
    EXPECT_EQ(Decode(decoder.GetPtr(), second), FromText("second string"));
    // Every start draws a new IV, also on the same filter after SetStream.
    const Bytes again = Encode(encoder.GetPtr(), FromText("first string"));
    EXPECT_NE(Bytes(first.begin(), first.begin() + 16), Bytes(again.begin(), again.begin() + 16));
    // Missing streams, wrong directions and keys the cipher cannot take.
    uint8_t byte = 0;
    EXPECT_EQ(Raised([&] { decoder->Read(&byte, 1, nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { encoder->Write(&byte, 1, nullptr); }).GetCode(), ArgErr);
    // No stream is attached here either, yet the error is UndefProc and not ArgErr: an unsupported
    // direction is reported whether or not there is a stream.
    EXPECT_EQ(Raised([&] { encoder->Read(&byte, 1, nullptr); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { decoder->Write(&byte, 1, nullptr); }).GetCode(), UndefProc);
    // The decoder accepts the bad key on construction, and the error comes once it is put to use.
    // The 48 bytes are enough for an IV and two blocks, so the length is not the cause.
    HLObjectPtr<AESDecode> badKey(new AESDecode(Key(Bytes(14, 1))), true);
    EXPECT_EQ(Raised([&] { Decode(badKey.GetPtr(), Pattern(48)); }).GetCode(), FormatErr);
}
