// Transforms of the processing elements of the 'mft1'/'mft2' tags: the 3x3 matrix, the input and
// output tables (copied into sampled curves, with the colour-type encodings folded in) and the
// grid, which reads and writes its nodes in the tag's own block. Every value passed between them
// is normalised to 0..1. None of these classes declares a class name of its own: each answers as
// its nearest named base.
#pragma once
#include <cstdint>

#include "HLColor/HLLinearization.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"

class HLICCLutTag;

// The held object with a new reference for the caller, who owns it once the holder is gone: how
// the builders return what they made under an exception-safe holder.
template <typename T>
T* HLICCHandOver(const HLObjectPtr<T>& holder)
{
    T* object = holder.Get();
    object->AddRef();
    return object;
}

// The corner weighting given to the grids of a profile's LUT tags (HLHyperSquareWeights modes):
// multilinear; simplex; simplex over all inputs but the fourth (black) and linear along it.
namespace HLICCLutWeightMode {
constexpr int32_t kMultilinear = 0;
constexpr int32_t kSimplex = 1;
constexpr int32_t kSimplexBlack = 2;
}  // namespace HLICCLutWeightMode

// The curves of one side of a table, one sampled curve per channel.
class HLICCLutLinTrafo : public HLVectorLinearization
{
public:
    // Converting only reads the tag's curves: shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLVector DoTrafo(const HLVector& in) override;
    // The all-identity flag; the tolerance is not used.
    bool IsIdentity(double tolerance) const override;
    // Fills the curves from the tag's tables; colorType is the colour space the tables face (or
    // 0) and folds its encoding into the curves.
    virtual void LoadFromTag(HLICCLutTag* tag, uint32_t colorType) = 0;
    // Empties every identity curve; the flag is set when all were. Returns the channel count.
    virtual int32_t UpdateIdentity();

protected:
    // The loading shared by the four table kinds.
    void LoadTables(HLICCLutTag* tag, uint32_t colorType, bool output, bool lut8);

private:
    bool allIdentity_ = false;
};

class HLICCLut8InputTrafo : public HLICCLutLinTrafo
{
public:
    void LoadFromTag(HLICCLutTag* tag, uint32_t colorType) override;
};

class HLICCLut16InputTrafo : public HLICCLutLinTrafo
{
public:
    void LoadFromTag(HLICCLutTag* tag, uint32_t colorType) override;
};

class HLICCLut8OutputTrafo : public HLICCLutLinTrafo
{
public:
    void LoadFromTag(HLICCLutTag* tag, uint32_t colorType) override;
};

class HLICCLut16OutputTrafo : public HLICCLutLinTrafo
{
public:
    void LoadFromTag(HLICCLutTag* tag, uint32_t colorType) override;
};

// The 3x3 matrix of a table, applied to a three-value column.
class HLICCLutMatrixTrafo : public HLTrafo
{
public:
    // Converting only reads the tag's matrix: shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLICCLutMatrixTrafo();

    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override;
    // Index 1: 1 for the identity matrix (within 1e-8 per element), else 0.
    int32_t GetChannelInfo(int32_t index) override;
    virtual void LoadFromTag(HLICCLutTag* tag) = 0;
    virtual bool IsIdentity() const;

    const HLMatrix& GetMatrix() const { return matrix_; }

protected:
    void SetMatrix(const HLMatrix& matrix);

private:
    HLMatrix matrix_;
    double m_[9];
};

class HLICCLut8MatrixTrafo : public HLICCLutMatrixTrafo
{
public:
    void LoadFromTag(HLICCLutTag* tag) override;
};

class HLICCLut16MatrixTrafo : public HLICCLutMatrixTrafo
{
public:
    void LoadFromTag(HLICCLutTag* tag) override;
};

// The grid of a table, read from and written into the tag's block; it keeps the tag alive.
class HLICCLutLutTrafo : public HLLutTrafo
{
public:
    // Shared while converting only reads the tag's grid (the engine's own weights).
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLICCLutLutTrafo();
    ~HLICCLutLutTrafo() override;

    // The tag's input and output channels; without tag or data the root transform's answers.
    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // Index 1: whether the grid is an identity of 2 points per input (unset without data).
    int32_t GetChannelInfo(int32_t index) override;
    // Nodes as normalised vectors of the output count; PtrInvalid without tag.
    void GetNodeByIndex(HLVector& out, int32_t node) override;
    // Values limited to 0..1 and rounded to the tag's steps; nothing without tag.
    void SetNodeByIndex(int32_t node, const HLVector& value) override;
    // Takes a reference to the tag, releases the old one, resets channel-info 1 and sets the
    // grid: the tag's inputs of its grid points each. A tag without block raises PtrInvalid.
    virtual void SetTag(HLICCLutTag* tag);
    HLICCLutTag* GetTag() const { return tag_.GetPtr(); }
    // Every input has 2 points and each corner maps exactly onto itself.
    bool IsIdentityLut();

protected:
    HLObjectPtr<HLICCLutTag> tag_;
};

class HLICCLut8LutTrafo : public HLICCLutLutTrafo
{
};

class HLICCLut16LutTrafo : public HLICCLutLutTrafo
{
protected:
    // The 16-bit nodes are summed straight from the block.
    bool GetNodeBlock(NodeBlock& block) override;
};

// The identity grid of a tag filled with defaults: the input cut or extended (with 0) to the
// output count.
class HLDefaultLutTrafo : public HLTrafo
{
public:
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLDefaultLutTrafo(int32_t inputs, int32_t outputs) : inputs_(inputs), outputs_(outputs) {}

    int32_t GetSrcDim() const override { return inputs_; }
    int32_t GetDstDim(int32_t) const override { return outputs_; }
    HLVector DoTrafo(const HLVector& in) override;

private:
    int32_t inputs_;
    int32_t outputs_;
};
