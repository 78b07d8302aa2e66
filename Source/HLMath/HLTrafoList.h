// An ordered chain of transforms that is itself a transform. Profile transforms, device links
// and normalising wrappers are assembled as such chains and handed on as one transform.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLTrafo.h"

class HLTrafoList : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLTrafoList";

    HLTrafoList();
    // Null transforms are skipped. With adopt the caller's references pass to the list.
    HLTrafoList(int32_t count, HLTrafo* const* trafos, bool adopt);
    explicit HLTrafoList(HLTrafo* t1, HLTrafo* t2 = nullptr, HLTrafo* t3 = nullptr, HLTrafo* t4 = nullptr, HLTrafo* t5 = nullptr,
                HLTrafo* t6 = nullptr, bool adopt = false);
    HL_DECLARE_CLASS(HLTrafoList, HLTrafo)
    ~HLTrafoList() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress) override;
    // Indices 1, 3, 4 and 5 combine the members' answers: 1 when all answer 1, else the first
    // other answer.
    int32_t GetChannelInfo(int32_t index) override;
    bool CanConvertPixels8() const override;
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                        const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress) override;
    bool CanConvertPixels16() const override;
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                         const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress) override;
    // A chain of the members' worker copies; the chain itself when every member is shared as it
    // is; null when one member cannot be shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    // A null transform is ignored by every adding and replacing operation.
    void Append(HLTrafo* trafo, bool adopt);
    void Prepend(HLTrafo* trafo, bool adopt);
    void Set(int32_t index, HLTrafo* trafo, bool adopt);
    void RemoveLast();
    void RemoveFirst();
    void Clear();

    int32_t GetCount() const { return members_.GetCount(); }
    // No reference is added.
    HLTrafo* Get(int32_t index) const;
    HLTrafo* GetFirst() const;
    HLTrafo* GetLast() const;

    // Appends the other list's members; with flatten, member lists are replaced by their own
    // members, at any depth.
    void AppendList(const HLTrafoList* other, bool flatten);

private:
    template <typename T>
    void ConvertPixels(int32_t count, const T* const* in, T* const* out, const int32_t* inSteps,
                       const int32_t* outSteps);

    HLArray<HLObjectPtr<HLTrafo>> members_;
};

// The transform itself when it casts to the class name, else the first match of a depth-first
// search through the members of a list; null when nothing matches or an argument is null.
HLTrafo* FindTrafoByClass(HLTrafo* trafo, const char* className);
