// The standard security handler of encrypted PDF files (RC4 and AES-128): the user-password
// test and the derivation of the file key and the object keys from the Encrypt dictionary and
// the first ID string. Keys and passwords are secrets: nothing here logs or keeps them.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLPDF/PDFObj.h"

class PDFStandardSecurityHandler
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFEncryption";
    // The key lengths supported, in bits, in steps of 8.
    static constexpr int32_t kMinKeyLength = 40;
    static constexpr int32_t kMaxKeyLength = 128;

    PDFStandardSecurityHandler() = default;
    virtual ~PDFStandardSecurityHandler() = default;
    // Reads R (default 2), Length (default 40, 128 for V 4) and V (default 0). PtrInvalid for an
    // Encrypt value without a document.
    virtual void Init(PDFObj encrypt, PDFObj id);

    // Whether the password is the user password (the first 16 bytes of U agree). Never for V 0
    // or 3, an unsupported key length or a revision outside 2 to 4 (5 and 6 derive their keys
    // with SHA-256).
    bool Authenticate(const HLString& password) const;
    HLArray<uint8_t> ComputeFileKey(const HLString& password) const;
    // 32 bytes each.
    HLArray<uint8_t> ComputeUValueRev2(const HLString& password) const;
    HLArray<uint8_t> ComputeUValueRev3(const HLString& password) const;
    // The O value; an empty owner password stands for the user password.
    HLArray<uint8_t> ComputeOwnerValue(const HLString& ownerPassword, const HLString& userPassword) const;
    // The key of one object: at most 16 bytes.
    HLArray<uint8_t> ComputeObjectKey(const HLArray<uint8_t>& fileKey, int32_t number, int32_t generation,
                                      bool aes) const;

    PDFObj GetEncrypt() const { return encrypt_; }
    int32_t GetRevision() const { return revision_; }
    int32_t GetKeyLength() const { return keyLength_; }
    int32_t GetVersion() const { return version_; }
    bool IsKeyLengthSupported() const;
    bool IsRevisionSupported() const;
    // Why no password can open the file, naming the revision or key length that is not
    // supported; empty when both are.
    HLString GetUnsupportedReason() const;

private:
    // Bytes of the file key: 5 below revision 3, else the key length in bytes.
    int32_t FileKeyBytes() const;
    // The first ID string, at most 1024 bytes; empty when ID is no array.
    HLArray<uint8_t> FirstIDBytes() const;
    PDFName DocName(const char* text) const;

    PDFObj encrypt_;
    PDFObj id_;
    int32_t revision_ = 2;
    int32_t keyLength_ = 40;
    int32_t version_ = 0;
};
