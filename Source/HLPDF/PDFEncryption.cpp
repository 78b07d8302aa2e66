#include "HLPDF/PDFEncryption.h"

#include <algorithm>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFCipherFilters.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLTools/HLDebug.h"
#include "HLTools/HLMD5.h"

namespace PDFEncryptionLocal {

constexpr const char* kSource = PDFStandardSecurityHandler::kSource;
// The debug channel "PDF internal".
constexpr int32_t kDebugChannelPDF = 7;
// The most bytes of the first ID string that enter the keys.
constexpr int32_t kMaxIDBytes = 1024;

// Completes a short password (ISO 32000-1, 7.6.3.3, Algorithm 2 step a).
constexpr uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Appended to the object key's input for AES.
constexpr uint8_t kAESMarker[4] = {0x73, 0x41, 0x6C, 0x54};
// The second half of a computed U value from revision 3 on; only the first half is compared.
constexpr uint8_t kUFiller = 0x78;

// The first 32 bytes of the password, completed from the padding string.
void PadPassword(const HLString& password, uint8_t out[32])
{
    const int32_t n = std::min<int32_t>(password.GetLength(), 32);
    std::memcpy(out, password.GetCString(), static_cast<size_t>(n));
    std::memcpy(out + n, kPadding, static_cast<size_t>(32 - n));
}

void Update(MD5Context& context, const uint8_t* bytes, int32_t count)
{
    if (count > 0)
        MD5Update(&context, bytes, static_cast<uint32_t>(count));
}

void Update(MD5Context& context, const HLArray<uint8_t>& bytes)
{
    Update(context, bytes.GetConstData(), bytes.GetCount());
}

HLArray<uint8_t> MakeBytes(const uint8_t* bytes, int32_t count)
{
    HLArray<uint8_t> out(count);
    if (count > 0)
        std::memcpy(out.GetData(), bytes, static_cast<size_t>(count));
    return out;
}

// The 19 further RC4 passes of revision 3, each under the key XORed with its round number.
void RC4Rounds(const uint8_t* key, int32_t keyLength, uint8_t* data, int32_t count)
{
    uint8_t roundKey[16];
    for (int32_t round = 1; round <= 19; ++round) {
        for (int32_t k = 0; k < keyLength; ++k)
            roundKey[k] = static_cast<uint8_t>(key[k] ^ round);
        RC4CryptOnce(roundKey, keyLength, data, count, data);
    }
    std::memset(roundKey, 0, sizeof(roundKey));
}

}  // namespace PDFEncryptionLocal

// ---- PDFStandardSecurityHandler ---------------------------------------------------------------

void PDFStandardSecurityHandler::Init(PDFObj encrypt, PDFObj id)
{
    if (!encrypt.GetDoc(false))
        HLRaise(PtrInvalid, nullptr, kSource, 100);
    encrypt_ = encrypt;
    id_ = id;
    const PDFObj dict = encrypt_.Resolve();
    revision_ = dict.GetInt(PDFPredefinedName(kPDFName_R), 2);
    version_ = dict.GetInt(PDFPredefinedName(kPDFName_V), 0);
    // Crypt filters (V 4) are 128-bit keys unless the dictionary says otherwise.
    keyLength_ = dict.GetInt(PDFPredefinedName(kPDFName_Length), version_ == 4 ? 128 : 40);
    const HLString reason = GetUnsupportedReason();
    if (!reason.IsEmpty())
        HLDebugPrintf(PDFEncryptionLocal::kDebugChannelPDF, "Encrypt: %s\n", reason.GetCString());
}

HLString PDFStandardSecurityHandler::GetUnsupportedReason() const
{
    HLString reason;
    if (!IsRevisionSupported())
        reason.Format("The PDF file is encrypted with revision %d of the standard security handler, which is not "
                      "supported.",
                      revision_);
    else if (!IsKeyLengthSupported())
        reason.Format("The PDF file is encrypted with a key of %d bits, which is not supported.", keyLength_);
    return reason;
}

bool PDFStandardSecurityHandler::IsKeyLengthSupported() const
{
    return keyLength_ >= kMinKeyLength && keyLength_ <= kMaxKeyLength && keyLength_ % 8 == 0;
}

bool PDFStandardSecurityHandler::IsRevisionSupported() const
{
    return revision_ >= 2 && revision_ <= 4;
}

int32_t PDFStandardSecurityHandler::FileKeyBytes() const
{
    return revision_ < 3 ? 5 : std::clamp(keyLength_ / 8, 1, 16);
}

PDFName PDFStandardSecurityHandler::DocName(const char* text) const
{
    return PDFNameIntern(HLString(text), encrypt_.GetDoc(true)->GetNameContext());
}

HLArray<uint8_t> PDFStandardSecurityHandler::FirstIDBytes() const
{
    const PDFObj id = id_.Resolve();
    if (id.GetKind() != kPDFArray || id.GetArraySize() < 1)
        return HLArray<uint8_t>();
    HLArray<uint8_t> bytes = id.GetAt(0).Resolve().GetStringData();
    if (bytes.GetCount() > PDFEncryptionLocal::kMaxIDBytes)
        bytes = PDFEncryptionLocal::MakeBytes(bytes.GetConstData(), PDFEncryptionLocal::kMaxIDBytes);
    return bytes;
}

bool PDFStandardSecurityHandler::Authenticate(const HLString& password) const
{
    if (version_ == 0 || version_ == 3 || !IsKeyLengthSupported() || !IsRevisionSupported())
        return false;
    const HLArray<uint8_t> expected = revision_ < 3 ? ComputeUValueRev2(password) : ComputeUValueRev3(password);
    const PDFObj u = encrypt_.Resolve().Get(DocName("U")).Resolve();
    if (u.GetKind() != kPDFString)
        return false;
    const HLArray<uint8_t> stored = u.GetStringData();
    return stored.GetCount() >= 16 && expected.GetCount() >= 16 &&
           std::memcmp(stored.GetConstData(), expected.GetConstData(), 16) == 0;
}

HLArray<uint8_t> PDFStandardSecurityHandler::ComputeFileKey(const HLString& password) const
{
    using namespace PDFEncryptionLocal;
    const PDFObj dict = encrypt_.Resolve();
    uint8_t padded[32];
    PadPassword(password, padded);
    MD5Context context;
    MD5Init(&context);
    Update(context, padded, 32);
    // A short O goes in as its bytes, a zero byte and the padded password from there on.
    const HLArray<uint8_t> o = dict.Get(DocName("O")).Resolve().GetStringData();
    uint8_t owner[32];
    const int32_t ownerBytes = std::min<int32_t>(o.GetCount(), 32);
    if (ownerBytes > 0)
        std::memcpy(owner, o.GetConstData(), static_cast<size_t>(ownerBytes));
    if (ownerBytes < 32) {
        owner[ownerBytes] = 0;
        std::memcpy(owner + ownerBytes + 1, padded + ownerBytes + 1, static_cast<size_t>(31 - ownerBytes));
    }
    Update(context, owner, 32);
    const PDFObj p = dict.Get(DocName("P"));
    if (p.IsNull())
        PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", kSource, 200);
    const uint32_t permissions = static_cast<uint32_t>(p.GetInt());
    const uint8_t pBytes[4] = {static_cast<uint8_t>(permissions), static_cast<uint8_t>(permissions >> 8),
                               static_cast<uint8_t>(permissions >> 16), static_cast<uint8_t>(permissions >> 24)};
    Update(context, pBytes, 4);
    Update(context, FirstIDBytes());
    const PDFObj encryptMetadata = dict.Get(PDFPredefinedName(kPDFName_EncryptMetadata)).Resolve();
    if (revision_ >= 3 && encryptMetadata.GetKind() == kPDFBoolean && !encryptMetadata.GetBool()) {
        const uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        Update(context, all, 4);
    }
    uint8_t digest[16];
    MD5Final(digest, &context);
    const int32_t n = FileKeyBytes();
    if (revision_ >= 3) {
        for (int32_t k = 0; k < 50; ++k)
            MD5Digest(digest, static_cast<uint32_t>(n), digest);
    }
    HLArray<uint8_t> key = MakeBytes(digest, n);
    std::memset(digest, 0, sizeof(digest));
    std::memset(padded, 0, sizeof(padded));
    return key;
}

HLArray<uint8_t> PDFStandardSecurityHandler::ComputeUValueRev2(const HLString& password) const
{
    const HLArray<uint8_t> key = ComputeFileKey(password);
    uint8_t u[32];
    RC4CryptOnce(key.GetConstData(), key.GetCount(), PDFEncryptionLocal::kPadding, 32, u);
    return PDFEncryptionLocal::MakeBytes(u, 32);
}

HLArray<uint8_t> PDFStandardSecurityHandler::ComputeUValueRev3(const HLString& password) const
{
    using namespace PDFEncryptionLocal;
    const HLArray<uint8_t> key = ComputeFileKey(password);
    MD5Context context;
    MD5Init(&context);
    Update(context, kPadding, 32);
    Update(context, FirstIDBytes());
    uint8_t u[32];
    MD5Final(u, &context);
    RC4CryptOnce(key.GetConstData(), key.GetCount(), u, 16, u);
    RC4Rounds(key.GetConstData(), key.GetCount(), u, 16);
    std::memset(u + 16, kUFiller, 16);
    return MakeBytes(u, 32);
}

HLArray<uint8_t> PDFStandardSecurityHandler::ComputeOwnerValue(const HLString& ownerPassword,
                                                               const HLString& userPassword) const
{
    using namespace PDFEncryptionLocal;
    uint8_t padded[32];
    PadPassword(ownerPassword.IsEmpty() ? userPassword : ownerPassword, padded);
    uint8_t digest[16];
    MD5Digest(padded, 32, digest);
    if (revision_ >= 3) {
        for (int32_t k = 0; k < 50; ++k)
            MD5Digest(digest, 16, digest);
    }
    const int32_t n = FileKeyBytes();
    uint8_t o[32];
    PadPassword(userPassword, o);
    RC4CryptOnce(digest, n, o, 32, o);
    if (revision_ >= 3)
        RC4Rounds(digest, n, o, 32);
    std::memset(digest, 0, sizeof(digest));
    std::memset(padded, 0, sizeof(padded));
    return MakeBytes(o, 32);
}

HLArray<uint8_t> PDFStandardSecurityHandler::ComputeObjectKey(const HLArray<uint8_t>& fileKey, int32_t number,
                                                              int32_t generation, bool aes) const
{
    using namespace PDFEncryptionLocal;
    uint8_t input[16 + 9];
    const int32_t n = std::min<int32_t>(fileKey.GetCount(), 16);
    if (n > 0)
        std::memcpy(input, fileKey.GetConstData(), static_cast<size_t>(n));
    int32_t length = n;
    input[length++] = static_cast<uint8_t>(number);
    input[length++] = static_cast<uint8_t>(number >> 8);
    input[length++] = static_cast<uint8_t>(number >> 16);
    input[length++] = static_cast<uint8_t>(generation);
    input[length++] = static_cast<uint8_t>(generation >> 8);
    if (aes) {
        std::memcpy(input + length, kAESMarker, 4);
        length += 4;
    }
    uint8_t digest[16];
    MD5Digest(input, static_cast<uint32_t>(length), digest);
    HLArray<uint8_t> key = MakeBytes(digest, std::min<int32_t>(length, 16));
    std::memset(digest, 0, sizeof(digest));
    std::memset(input, 0, sizeof(input));
    return key;
}

// ---- PDFDoc: ciphers of objects ---------------------------------------------------------------

HLFilter* PDFDoc::GetCryptFilter(int32_t number, int32_t generation, bool streamVariant, bool decrypt)
{
    if (!encryptionSetUp_ || !authenticated_)
        return nullptr;
    // The encryption dictionary itself is never ciphered; a direct one has no number.
    if (encrypt_.IsRef() && number == encrypt_.GetRefObjNum())
        return nullptr;
    PDFName method = PDFPredefinedName(kPDFName_V2);
    if (security_.GetVersion() == 4) {
        const PDFObj dict = encrypt_.Resolve();
        const PDFName name = dict.GetName(PDFPredefinedName(streamVariant ? kPDFName_StmF : kPDFName_StrF),
                                          PDFPredefinedName(kPDFName_Identity));
        if (name == PDFPredefinedName(kPDFName_Identity))
            return nullptr;
        const PDFObj filters = dict.Get(PDFPredefinedName(kPDFName_CF)).Resolve();
        if (!filters.IsNull())
            method = filters.Get(name).Resolve().GetName(PDFPredefinedName(kPDFName_CFM),
                                                         PDFPredefinedName(kPDFName_None));
    }
    const bool aes = method == PDFPredefinedName(kPDFName_AESV2);
    if (!aes && method != PDFPredefinedName(kPDFName_V2))
        return nullptr;
    const HLArray<uint8_t> key = security_.ComputeObjectKey(fileKey_, number, generation, aes);
    if (!aes)
        return new RC4Decode(key);
    if (decrypt)
        return new AESDecode(key);
    return new AESEncode(key, HLString());
}

void PDFDoc::DecryptStrings(PDFObj& value, HLFilter* filter)
{
    switch (value.GetKind()) {
    case kPDFString: {
        if (!authenticated_)
            PDFRaiseError(kPDFErrPasswordRequired, "A password is required for this PDF file.",
                          PDFStandardSecurityHandler::kSource, 400);
        if (!filter)
            return;
        const HLArray<uint8_t> stored = value.GetStringData();
        HLObjectPtr<HLBuffer> input(new HLBuffer(stored.GetCount() > 0 ? stored.GetConstData() : nullptr,
                                                 static_cast<uint32_t>(std::max(stored.GetCount(), 0))),
                                    true);
        HLObjectPtr<HLBuffer> output(new HLBuffer(), true);
        filter->SetStream(input.GetPtr(), false);
        try {
            HLCopyStream(filter, output.GetPtr(), 0, 1024);
        } catch (...) {
            filter->ReleaseStream();
            throw;
        }
        filter->ReleaseStream();
        value.SetStringData(output->GetArray());
        return;
    }
    case kPDFDictionary:
        for (int32_t position = value.GetFirstKeyPos(); value.IsValidKeyPos(position);
             position = value.GetNextKeyPos(position)) {
            PDFObj entry = value.GetValueAt(position);
            DecryptStrings(entry, filter);
        }
        return;
    case kPDFArray:
        for (int32_t k = 0; k < value.GetArraySize(); ++k) {
            PDFObj element = value.GetAt(k);
            DecryptStrings(element, filter);
        }
        return;
    case kPDFStream: {
        PDFObj dict = value.GetStreamDict();
        DecryptStrings(dict, filter);
        return;
    }
    default:
        return;
    }
}

void PDFDoc::CheckReadable(const char* source, int32_t line) const
{
    if (IsReadable())
        return;
    // No password opens what the handler does not support: the user is told so, not asked for one.
    const HLString reason = security_.GetUnsupportedReason();
    if (!reason.IsEmpty())
        PDFRaiseError(kPDFErrUnsupportedEncryption, reason.GetCString(), source, line);
    PDFRaiseError(kPDFErrPasswordRequired, nullptr, source, line);
}

HLArray<uint8_t> PDFDoc::GetObjectKey(int32_t number, int32_t generation) const
{
    if (!encryptionSetUp_ || !authenticated_ || (encrypt_.IsRef() && number == encrypt_.GetRefObjNum()))
        return HLArray<uint8_t>();
    return security_.ComputeObjectKey(fileKey_, number, generation, false);
}
