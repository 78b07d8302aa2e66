// The engine's sampled device link: a transform that holds a link table built from any other
// transform and converts single vectors and 8- and 16-bit pixel buffers through it. Building
// splits the source into input curves, the part the grid samples and output curves; the curves
// become the table's input and output tables. Links are stored as the table block between the
// markers 'TGEB' and 'TGEE', followed by the four range vectors as text.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLLinkGeneric.h"
#include "HLMath/HLLutTrafo.h"

class HLFileSpec;
class HLStream;
class HLTrafoList;
class HLVectorLinearization;

class HLLinkGenericTrafo : public HLLutTrafo, public HLLinkGeneric
{
public:
    // Shared once every node is computed; a lazy table computes nodes while it converts.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    static constexpr const char* kSource = "Source/HLColor/ICC/HLLinkGenericTrafo";
    static constexpr uint32_t kBeginMarker = 0x54474542;  // 'TGEB'
    static constexpr uint32_t kEndMarker = 0x54474545;    // 'TGEE'
    static constexpr int32_t kSampleMode8 = 8;
    static constexpr int32_t kSampleMode16 = 16;
    static constexpr int32_t kSampleMode8To16 = 816;

    // An empty link: no channels, no lists, sample mode 16.
    HLLinkGenericTrafo();
    HLLinkGenericTrafo(const HLLinkGenericTrafo&) = delete;
    HLLinkGenericTrafo& operator=(const HLLinkGenericTrafo&) = delete;
    ~HLLinkGenericTrafo() override;
    HL_DECLARE_CLASS(HLLinkGenericTrafo, HLLutTrafo)

    int32_t GetSrcDim() const override { return HLLutTrafo::minimum_.GetDim(); }
    int32_t GetDstDim(int32_t) const override { return outMin_.GetDim(); }
    HLColorType GetSrcType() const override { return HLLutTrafo::minimum_.GetColorType(); }
    HLColorType GetDstType(HLColorType) const override { return outMin_.GetColorType(); }
    // Exactly the value a pixel of the same codes gets, at the sample mode's precision.
    HLVector DoTrafo(const HLVector& in) override;
    // Index 5 always answers 1.
    int32_t GetChannelInfo(int32_t index) override;
    bool CanConvertPixels8() const override { return true; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override;
    bool CanConvertPixels16() const override { return true; }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress* progress) override;
    // The sample through the input curves, the wanted output through the inverse output curves.
    void AdaptSample(const HLVector& in, const HLVector& wanted) override;
    // The node over the nominal output range, computed first when it is missing.
    void GetNodeByIndex(HLVector& out, int32_t node) override;
    void SetNodeByIndex(int32_t node, const HLVector& value) override;

    // Interleaved pixels: each followed by extra samples the conversion leaves alone.
    virtual void ConvertPixels8To16(int32_t count, const uint8_t* src, uint16_t* dst, int32_t srcExtra,
                                    int32_t dstExtra, HLProgress* progress);
    virtual void ConvertPlanes8To16(int32_t count, const uint8_t* const* in, uint16_t* const* out,
                                    const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void FillFromTrafoLists(HLTrafo* inputCurves, HLTrafo* table, HLTrafo* outputCurves, HLProgress* progress);
    // A quality below 1 becomes the grid HLLinkGridPointsForTrafo gives; options 0 the setting
    // "LinkDefaultOptions". A source that is a link itself is copied, resampled to another grid.
    virtual void BuildFromTrafo(HLTrafo* source, int32_t quality, int32_t options, HLProgress* progress);
    virtual void BuildFromTrafoLists(HLTrafo* inputCurves, HLTrafo* table, HLTrafo* outputCurves,
                                     HLColorType srcType, HLColorType dstType, int32_t grid, int32_t options,
                                     HLProgress* progress);
    // The given ranges stand for every encoding; the types come from the table list (else the
    // input-curve list, else the output-curve list).
    virtual void BuildFromTrafoListsInRanges(HLTrafo* inputCurves, HLTrafo* table, HLTrafo* outputCurves,
                                             const HLVector& srcMin, const HLVector& srcMax, const HLVector& dstMin,
                                             const HLVector& dstMax, int32_t grid, int32_t options,
                                             HLProgress* progress);
    virtual void LoadFromFile(const HLFileSpec* spec);
    void Read(HLStream* stream) override;
    virtual void SaveToFile(const HLFileSpec* spec);
    void Write(HLStream* stream) override;
    // 8, 816, or anything else for 16.
    virtual void SetSampleMode(int32_t mode) { sampleMode_ = mode; }
    // Every range from the two types' limits in the three encodings.
    virtual void SetColorTypes(HLColorType srcType, HLColorType dstType);

    // Hooks of the table: the lists in the link's codes.
    void InputCurves16(const uint16_t* in, uint16_t* out) override;
    void InputCurves8(const uint8_t* in, uint16_t* out) override;
    void ComputeNode(const uint16_t* coordinates, uint16_t* outputs) override;
    void OutputCurves16(const uint16_t* in, uint16_t* out) override;
    void OutputCurves8(const uint16_t* in, uint8_t* out) override;

    int32_t GetSampleMode() const { return sampleMode_; }
    // No new references; null once the table is complete.
    HLTrafo* GetInputCurveList() const { return inputList_.GetPtr(); }
    HLTrafo* GetTableList() const { return tableList_.GetPtr(); }
    HLTrafo* GetOutputCurveList() const { return outputList_.GetPtr(); }
    HLVectorLinearization* GetInputLinearization() const { return inputLin_.GetPtr(); }
    HLVectorLinearization* GetOutputLinearization() const { return outputLin_.GetPtr(); }
    const HLVector& GetOutputMinimum() const { return outMin_; }
    const HLVector& GetOutputMaximum() const { return outMax_; }

protected:
    // The nodes through the table list on the workers of a parallel loop, each through its
    // worker's copy of the list; node 0 first on the calling thread, which leaves the list's
    // one-time preparations behind before the copies are made.
    bool FillAllNodes(HLProgress* progress) override;

private:
    // The lists go once every node is computed.
    void ReleaseListsIfComplete();
    void ReleaseLinearizations();
    void SetRanges(const HLVector& srcMin, const HLVector& srcMax, const HLVector& dstMin, const HLVector& dstMax);

    HLVector outMin_;
    HLVector outMax_;
    HLVector inMin16_;
    HLVector inMax16_;
    HLVector outMin16_;
    HLVector outMax16_;
    HLVector inMin8_;
    HLVector inMax8_;
    HLVector outMin8_;
    HLVector outMax8_;
    HLObjectPtr<HLVectorLinearization> inputLin_;
    HLObjectPtr<HLVectorLinearization> outputLin_;
    HLObjectPtr<HLTrafo> inputList_;
    HLObjectPtr<HLTrafo> tableList_;
    HLObjectPtr<HLTrafo> outputList_;
    int32_t sampleMode_ = kSampleMode16;
};
