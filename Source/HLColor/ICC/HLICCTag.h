// One tag of an ICC profile: its signature, its place in the file, its type and the raw element
// data behind the 8-byte type header, with a flag for the byte order the numbers in that block
// are in. Subclasses decode and build the data of their types and know which words to swap.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"

class HLStream;
class HLTrafo;
class HLXStream;

// A four-character code as a 32-bit value, the first character most significant.
constexpr uint32_t HLICCSig(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// The four characters of a code, characters below 32 shown as "?".
HLString HLICCSignatureText(uint32_t signature);

// Byte-order codes of a tag's data block.
constexpr int32_t kHLICCFileOrder = 0;  // big-endian, as in the file
constexpr int32_t kHLICCHostOrder = 1;  // the order of this (little-endian) machine

// Whether a tag of this signature may have this type; a signature of 0 never passes and a
// signature without rule accepts every type but 0.
bool HLIsValidICCTagType(uint32_t type, uint32_t signature);

class HLICCTag : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLICCTag";

    // Offset 0, size 8, no data, file byte order, type 'bina'.
    explicit HLICCTag(uint32_t signature = 0);
    HLICCTag(const HLICCTag&) = delete;
    HLICCTag& operator=(const HLICCTag&) = delete;
    ~HLICCTag() override;

    HL_DECLARE_CLASS(HLICCTag, HLObject)

    // A new tag of the class of this one's type with a copy of its block (HLICCTagFactory.cpp).
    virtual HLICCTag* Clone();
    virtual uint32_t GetSignature() const { return signature_; }
    virtual uint32_t GetOffset() const { return offset_; }
    virtual uint32_t GetType() const { return type_; }
    // The bytes the element takes in the file: size plus padding to a multiple of 4.
    virtual uint32_t GetPaddedSize() const { return size_ + padCount_; }
    // The block, brought into the byte order asked for first; null when there is none.
    virtual uint8_t* GetData(uint32_t* length, int32_t byteOrder);
    virtual int32_t GetByteOrder() const { return byteOrder_; }
    virtual void SetSignature(uint32_t signature) { signature_ = signature; }
    virtual void SetOffset(uint32_t offset) { offset_ = offset; }
    virtual void SetType(uint32_t type) { type_ = type; }
    // Keeps a copy of the bytes, recorded as being in the given order; size = length + 8.
    virtual void SetData(const void* bytes, uint32_t length, int32_t byteOrder);
    // Sets the size and returns the padding that follows the element.
    virtual uint32_t SetSize(uint32_t size);
    // Converts the numbers of the block to the other byte order and flips the flag.
    virtual void SwapByteOrder();
    // Reads the element of the size set before from the stream's position. A stream that ends
    // before the element does raises FormatErr and leaves the tag without data.
    virtual void Read(HLStream* stream);
    // Type, a zero word, the block in file order and the padding.
    virtual void Write(HLStream* stream);
    // Signature, offset and unpadded size, big-endian.
    virtual void WriteTableEntry(HLStream* stream);
    virtual void Dump(HLXStream* stream);
    virtual void SetText(const HLString& text);
    virtual HLString GetSummary();
    virtual bool IsValidType() const { return HLIsValidICCTagType(type_, signature_); }

    // The channel info of the transform that belongs to this tag's direction: info 4 for the
    // device-to-PCS tables 'A2B0' .. 'A2B2', info 5 for every other signature; 0 without a
    // transform. The other one gives the opposite side.
    int32_t SelectChannelInfo(HLTrafo* trafo) const;
    int32_t SelectOtherChannelInfo(HLTrafo* trafo) const;

    uint32_t GetSize() const { return size_; }
    uint32_t GetDataLength() const { return dataLength_; }
    uint32_t GetPadCount() const { return padCount_; }

protected:
    // Words of the block read in the order the block is in now; the caller checks the bounds.
    uint32_t BlockWord32(uint32_t offset) const;
    uint16_t BlockWord16(uint32_t offset) const;
    // Swaps count 32- or 16-bit words at offset in place; the caller checks the bounds.
    void SwapWords32(uint32_t offset, uint32_t count);
    void SwapWords16(uint32_t offset, uint32_t count);
    // Flips the byte-order flag without touching the data.
    void FlipByteOrder() { byteOrder_ = byteOrder_ == kHLICCFileOrder ? kHLICCHostOrder : kHLICCFileOrder; }
    // Brings the block into host order; false when there is none.
    bool ToHostOrder();
    // Frees the block and records the empty one.
    void ClearData();

    uint32_t signature_ = 0;
    uint32_t offset_ = 0;
    uint32_t size_ = 8;
    uint32_t type_ = 0;
    uint32_t dataLength_ = 0;
    uint32_t padCount_ = 0;
    uint8_t* data_ = nullptr;
    int32_t byteOrder_ = kHLICCFileOrder;
};
