// The ciphers of encrypted PDF files: the RC4 stream cipher and the stream filters that
// decipher and cipher strings and stream data with it or with AES in CBC mode (the IV in front
// of the data, the last block padded with bytes that give the padding's length). Setting a new
// inner stream restarts a filter, so one filter serves one string after another.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLIO/HLFilter.h"

struct RC4State
{
    uint8_t s[256];
    int32_t i = 0;
    int32_t j = 0;
};

// The key length must be at least 1.
void RC4SetKey(RC4State& state, const uint8_t* key, int32_t keyLength);
// Ciphering and deciphering are the same; the output may be the input.
void RC4Crypt(RC4State& state, const uint8_t* input, int32_t count, uint8_t* output);
void RC4CryptString(RC4State& state, HLString& text);
void RC4CryptOnce(const uint8_t* key, int32_t keyLength, const uint8_t* input, int32_t count, uint8_t* output);
void MD5Digest(const uint8_t* bytes, uint32_t count, uint8_t digest[16]);

// One AES key schedule (16-, 24- or 32-byte keys; FormatErr for any other length) and the
// ciphering of single 16-byte blocks; the filters chain and pad themselves.
class PDFAESKeySchedule
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFCipherFilters";

    PDFAESKeySchedule(const HLArray<uint8_t>& key, bool encrypt);
    PDFAESKeySchedule(const PDFAESKeySchedule&) = delete;
    PDFAESKeySchedule& operator=(const PDFAESKeySchedule&) = delete;
    ~PDFAESKeySchedule();

    void Block(const uint8_t input[16], uint8_t output[16]);

private:
    void* context_ = nullptr;
};

// RC4 in both directions; the keystream runs on through reads and writes alike.
class RC4Decode : public HLFilter
{
public:
    explicit RC4Decode(const HLArray<uint8_t>& key);

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // Ciphers through a work buffer of 1024 bytes; the caller's bytes stay as they are.
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // The keystream starts again for the new data.
    void SetStream(HLStream* stream, bool adopt = false) override;

private:
    RC4State state_;
    HLArray<uint8_t> key_;
};

// Reads the IV, then deciphers block by block with one block of look-ahead, so that the
// padding of the last block is known before it is handed out. Fewer than 16 bytes of IV:
// IOErr; a trailing partial block is ignored.
class AESDecode : public HLFilter
{
public:
    explicit AESDecode(const HLArray<uint8_t>& key);
    ~AESDecode() override;

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // The next data start with their own IV.
    void SetStream(HLStream* stream, bool adopt = false) override;
    // Refills the output block (reading the IV first when the data begin).
    void StartBlock();

private:
    void DecryptNextBlock();

    PDFAESKeySchedule* schedule_ = nullptr;
    uint8_t chain_[16] = {};
    uint8_t output_[16] = {};
    uint8_t lookAhead_[16] = {};
    HLArray<uint8_t> key_;
    int32_t position_ = 0;
    int32_t available_ = 0;
    bool ended_ = false;
};

// Writes the IV, then the ciphered blocks; Flush pads and writes the last block. An IV text of
// 16 bytes is the IV of the first data; every other start of data (also after SetStream) draws
// a new IV from the system's random source.
class AESEncode : public HLFilter
{
public:
    AESEncode(const HLArray<uint8_t>& key, const HLString& iv);
    ~AESEncode() override;

    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    void SetStream(HLStream* stream, bool adopt = false) override;
    // Ends the data with the padding block; the inner stream is not flushed.
    void Flush() override;

private:
    void Start();
    void EncryptBlock();

    PDFAESKeySchedule* schedule_ = nullptr;
    uint8_t chain_[16] = {};
    uint8_t input_[16] = {};
    HLArray<uint8_t> key_;
    int32_t fill_ = 0;
    bool fixedIV_ = false;
};
