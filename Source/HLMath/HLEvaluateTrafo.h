// A transform whose output channels are computed by a formula program: "x0", "x1", ... are the
// channels (scalar mode), or "x" is the input as a column matrix when the formula holds a matrix
// literal (matrix mode).
#pragma once
#include <memory>

#include "HLMath/HLEvaluate.h"
#include "HLMath/HLTrafo.h"

class HLEvaluateTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLEvaluateTrafo";

    explicit HLEvaluateTrafo(const HLString& formula);
    HL_DECLARE_CLASS(HLEvaluateTrafo, HLTrafo)
    ~HLEvaluateTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
    HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress) override;
    // A parser of its own (it moves through the text and sets the variables at every colour)
    // with the formula, the variables and the y vector as they stand.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    virtual void SetVariable(const HLString& name, double value);
    virtual double GetVariable(const HLString& name);
    virtual bool UsesVariable(const HLString& name);

    HLString GetFormula() const { return formula_; }
    // Replaces the formula; the mode chosen at construction stays.
    void SetFormula(const HLString& formula);
    void SetYVector(const HLVector& y) { y_ = y; }
    bool IsMatrixMode() const { return matrix_ != nullptr; }

protected:
    // The formula's parser state of other into this one, which has the same formula.
    void TakeStateOf(const HLEvaluateTrafo& other);
    // made (its one reference passed to this call) with this one's variables and y vector;
    // null when it parses in the other mode.
    HLTrafo* WithStateOf(HLEvaluateTrafo* made) const;

private:
    HLVector DoScalar(const HLVector& in);
    HLVector DoMatrix(const HLVector& in);
    // The variable name of channel i, made once: "x0" .. "x9"; from 10 on names that no formula
    // can write, so those channels pass through.
    const HLString& ChannelName(char prefix, int32_t i);

    HLString formula_;
    std::unique_ptr<HLEvaluateDouble> scalar_;
    std::unique_ptr<HLEvaluateMatrix> matrix_;
    HLVector y_;
    bool perChannel_ = false;
    HLArray<HLString> xNames_;
    HLArray<HLString> yNames_;
};

// The same transform with fixed source and destination dimensions and colour types.
class HLEvaluateTypeTrafo : public HLEvaluateTrafo
{
public:
    HLEvaluateTypeTrafo(const HLString& formula, int32_t srcDim, int32_t dstDim, HLColorType srcType,
                        HLColorType dstType);
    HL_DECLARE_CLASS(HLEvaluateTypeTrafo, HLEvaluateTrafo)
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    int32_t GetSrcDim() const override { return srcDim_; }
    int32_t GetDstDim(int32_t) const override { return dstDim_; }
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType) const override { return dstType_; }

private:
    int32_t srcDim_;
    int32_t dstDim_;
    HLColorType srcType_;
    HLColorType dstType_;
};
