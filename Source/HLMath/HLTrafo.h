// The root of every transform of the engine, and the reference transforms that hold another
// transform. A transform maps a vector of source values to a vector of destination values; the
// root class supplies data sets, pixel buffers, six integer properties and load/save on top of
// that, and is itself the identity of any dimension and colour type.
#pragma once
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLVector.h"

class HLDataBase;
class HLMatrix;
class HLProgress;
class HLTrafo;

// The worker copies of the members of one transform made so far, so that a member two places of
// a chain hold (one sets the other's reference vector) stays one object in the copy.
class HLWorkerCopies
{
public:
    // The member's worker copy, borrowed: this object holds a reference to it. Null for a null
    // member and for a member that cannot be shared.
    HLTrafo* Copy(HLTrafo* member);
    // Copies members[0 .. count - 1] into copies; false when one of them cannot be shared. true
    // in same when every copy is its member itself.
    bool CopyAll(int32_t count, HLTrafo* const* members, HLTrafo** copies, bool& same);

private:
    std::vector<std::pair<HLTrafo*, HLObjectPtr<HLTrafo>>> done_;
};

class HLTrafo : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLTrafo";
    static constexpr int32_t kChannelInfoCount = 6;
    // Pixel conversions keep per-channel pointers and steps in fixed arrays of this size.
    static constexpr int32_t kMaxPixelChannels = 64;

    HLTrafo();
    HL_DECLARE_CLASS(HLTrafo, HLObject)
    ~HLTrafo() override;

    virtual int32_t QueryFlag() const;
    // 0 means any number of input channels (any colour type).
    virtual int32_t GetSrcDim() const;
    // The output channel count for n input channels.
    virtual int32_t GetDstDim(int32_t n) const;
    virtual HLColorType GetSrcType() const;
    virtual HLColorType GetDstType(HLColorType type) const;

    virtual HLVector DoTrafo(const HLVector& in);
    // One sample per column in and out; progress may be null.
    virtual HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress);
    virtual void DoTrafoData(const HLVectorData& in, HLVectorData& out);
    virtual void DoTrafoMatrixData(const HLMatrixData& in, HLMatrixData& out, HLProgress* progress);

    virtual void Load(HLDataBase& db);
    virtual void Save(HLDataBase& db) const;

    // Index 0-5; any other index reads -1. SetChannelInfo with index -1 sets all six.
    virtual int32_t GetChannelInfo(int32_t index);
    virtual void SetChannelInfo(int32_t index, int32_t value);

    // 8-bit pixels. Channel c of pixel k lies at in[c] + k * inSteps[c] bytes, for the
    // GetSrcDim() input and GetDstDim(0) output channels.
    virtual bool CanConvertPixels8() const;
    // An interleaved image without row padding; each pixel is followed by extra bytes that the
    // conversion leaves alone.
    virtual void ConvertImage8(int32_t width, int32_t height, const uint8_t* in, uint8_t* out,
                               int32_t inExtra, int32_t outExtra, HLProgress* progress);
    virtual void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    // 16-bit pixels: pointers point at samples and steps count samples.
    virtual bool CanConvertPixels16() const;
    virtual void ConvertImage16(int32_t width, int32_t height, const uint16_t* in, uint16_t* out,
                                int32_t inExtra, int32_t outExtra, HLProgress* progress);
    virtual void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                 const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);

    // How the workers of a parallel loop use this transform, with one reference for the caller: a
    // new object that shares what converting only reads (tables, fitted models) and owns its
    // scratch state; this object when converting changes nothing in it; null when it cannot be
    // shared. Members are copied through copies. A class that does not say cannot be shared, so
    // a new class is safe until it is made shareable; a subclass that keeps state of its own
    // must say again.
    virtual HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies);

protected:
    // The answer of a transform whose conversions change nothing in it.
    HLTrafo* ShareWithWorkers();
    // The answer of a transform that converts through its members and changes nothing else in
    // it: the members' worker copies (a null member's is null), in their order, in a container
    // like members; null when one of them cannot be shared, this object when every copy is its
    // member itself, else make(copies): a new object holding them (one reference), or null.
    template <typename Members, typename Make>
    HLTrafo* ShareOrCopyMembers(HLWorkerCopies& copies, const Members& members, Make&& make)
    {
        Members copied = members;
        bool same = true;
        if (!copies.CopyAll(static_cast<int32_t>(std::size(members)), std::data(members), std::data(copied), same))
            return nullptr;
        return same ? ShareWithWorkers() : make(copied);
    }

private:
    int32_t channelInfo_[kChannelInfoCount];
};

// A worker's transform for another thread, one reference for the caller: the transform's own
// MakeWorkerCopy answer; null for a null transform and for one that cannot be shared.
HLTrafo* HLMakeWorkerCopy(HLTrafo* trafo);

// Holds a counted reference to another transform and a reference vector; transforms nothing
// itself. Subclasses use both in their own DoTrafo.
class HLRefTrafo : public HLTrafo
{
public:
    HLRefTrafo();
    explicit HLRefTrafo(const HLVector& refVector);
    // With adopt the caller's reference passes to the object, otherwise it takes one.
    HLRefTrafo(HLTrafo* trafo, bool adopt);
    HLRefTrafo(HLTrafo* trafo, bool adopt, const HLVector& refVector);
    HL_DECLARE_CLASS(HLRefTrafo, HLTrafo)
    ~HLRefTrafo() override;

    // Replacing the transform resets all six channel-info values.
    virtual void SetRefTrafo(HLTrafo* trafo, bool adopt);
    // No reference is added.
    virtual HLTrafo* GetRefTrafo() const;
    virtual void SetRefVector(const HLVector& v);
    virtual HLVector GetRefVector() const;

protected:
    // For MakeWorkerCopy of a subclass: copy is a new object (one reference, passed to this call)
    // built by copying this one; its referenced transform is replaced by that one's worker copy.
    // Null (and copy released) when the referenced transform cannot be shared.
    static HLTrafo* WithWorkerRef(HLRefTrafo* copy, HLWorkerCopies& copies);

    HLObjectPtr<HLTrafo> ref_;
    HLVector refVector_;
};

// A proxy for the referenced transform, so a transform inside a chain or table can be swapped
// without rebuilding it. Without a reference it is the identity.
class HLUseRefTrafo : public HLRefTrafo
{
public:
    HLUseRefTrafo();
    explicit HLUseRefTrafo(const HLVector& refVector);
    HLUseRefTrafo(HLTrafo* trafo, bool adopt);
    HLUseRefTrafo(HLTrafo* trafo, bool adopt, const HLVector& refVector);
    HL_DECLARE_CLASS(HLUseRefTrafo, HLRefTrafo)

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    int32_t GetChannelInfo(int32_t index) override;
    void SetChannelInfo(int32_t index, int32_t value) override;
    bool CanConvertPixels8() const override;
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                        const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress) override;
    bool CanConvertPixels16() const override;
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                         const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress) override;
    // Shared when its reference is; a proxy whose reference another member replaces is copied.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
};

// The identity that hands every vector it passes to its referenced transform as that
// transform's reference vector, so a reference transform later in a chain sees the vector
// that entered the chain. It reports the class name of its base.
class HLSetRefVectorTrafo : public HLRefTrafo
{
public:
    HLSetRefVectorTrafo();
    HLSetRefVectorTrafo(HLTrafo* trafo, bool adopt);

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    int32_t GetChannelInfo(int32_t index) override;
    // Sets the reference vector of the worker's copy of its referenced transform.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
};
