// Transforms of the processing elements of the version-4 tags 'mAB '/'mBA ' (curve sets, the CLUT
// read in the tag's block, the matrix with offsets), the gray tone-curve transform of monochrome
// profiles and the a*/b* adaptation around version-4 Lab tables. Values between the elements are
// normalised to 0..1; none of these classes declares a class name of its own.
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLMatrix.h"

// The CLUT element, read from and written into the tag's block; it keeps the tag alive.
class HLICC4LutLutTrafo : public HLLutTrafo
{
public:
    HLICC4LutLutTrafo();
    ~HLICC4LutLutTrafo() override;

    // The CLUT's input and output channels; without tag the root transform's answers.
    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // Nodes as normalised vectors (bytes / 255, words / 65535); PtrInvalid without tag.
    void GetNodeByIndex(HLVector& out, int32_t node) override;
    // Values limited to 0..1 and scaled to the element's steps; nothing without tag.
    void SetNodeByIndex(int32_t node, const HLVector& value) override;
    // Replaces the tag reference; a tag's CLUT gives the grid sizes.
    virtual void SetTag(HLICC4LutTag* tag);
    HLICC4LutTag* GetTag() const { return tag_.GetPtr(); }

protected:
    // Words of a 16-bit CLUT are summed straight from the block.
    bool GetNodeBlock(NodeBlock& block) override;

private:
    HLObjectPtr<HLICC4LutTag> tag_;
};

// y = M x + o, each value limited to 0..1.
class HLICC4LutMatrixTrafo : public HLTrafo
{
public:
    HLICC4LutMatrixTrafo() = default;

    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override;
    // The twelve numbers of the tag's matrix element.
    virtual void LoadFromTag(HLICC4LutTag* tag);

    const HLMatrix& GetMatrix() const { return matrix_; }
    const HLVector& GetOffset() const { return offset_; }

private:
    HLMatrix matrix_;
    HLVector offset_;
    double m_[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

// A 'curv' tag's samples over 0..1 (none: the identity, one: a gamma) or a 'para' tag's function
// sampled at 32768 points into the curve; any other tag (or none) raises MissingICCTag.
void HLLoadCurveFromTag(HLCurveLinearization& curve, HLICCTag* tag);

// The A, B or M curves of a tag.
class HLICCLinTrafo : public HLVectorLinearization
{
public:
    HLICCLinTrafo() = default;

    // One curve per tag (HLLoadCurveFromTag).
    virtual void SetCurvesFromTags(const HLICCCurveTagArray& tags);
};

// The gray tone curve 'kTRC' between the engine's gray (ink amount) and the PCS.
class HLGrayTRCTrafo : public HLTrafo
{
public:
    HLGrayTRCTrafo();
    ~HLGrayTRCTrafo() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType) const override { return dstType_; }
    HLVector DoTrafo(const HLVector& in) override;
    virtual void SetSrcType(HLColorType type) { srcType_ = type; }
    virtual void SetDstType(HLColorType type) { dstType_ = type; }
    // The curve set, without a new reference.
    virtual HLColorLinearization* GetLinearization() { return curves_.GetPtr(); }

private:
    HLColorType srcType_ = 0;
    HLColorType dstType_ = 0;
    HLObjectPtr<HLColorLinearization> curves_;
};

// a* and b* of a normalised Lab times 256/255 (true: the engine's neutral 0.5 becomes the
// version-4 neutral 128/255) or times 255/256 (false: the way back); L* unchanged.
class HLAdaptICC4LabNorm : public HLColorTrafo
{
public:
    explicit HLAdaptICC4LabNorm(bool toICC4);

    HLVector DoTrafo(const HLVector& in) override;
    double GetFactor() const { return factor_; }

private:
    double factor_;
};
