// Ink splitting: the channels of a smaller device colour space spread over a device with more
// inks, where one input may drive a dark and a light ink along two curves so that the pair
// prints like the single ink. The split is set by hand (assignments and curve parameters) or
// measured from the device's forward transform.
#pragma once
#include <cstdint>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSpline.h"
#include "HLMath/HLTrafo.h"

class HLColorLinearization;
class HLTrafoList;

// A device colour of one type that is paper except for one or two channels: channel1 scales
// with the parameter while channel2 stays at its value, or, without channel1, channel2 scales.
class HLDoubleToSplitInkVectorFunc : public HLDoubleToVectorFunc
{
public:
    void Evaluate(HLVector& out, double x) override;
    void Set(HLColorType colorType, int32_t channel1, int32_t channel2, double value1, double value2);

private:
    HLColorType colorType_ = 0;
    int32_t channel1_ = -1;
    int32_t channel2_ = -1;
    double value1_ = 0;
    double value2_ = 0;
};

class HLInkSplitTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorSeparation";

    // Mode 0, a 0 x 0 split.
    HLInkSplitTrafo();
    HL_DECLARE_CLASS(HLInkSplitTrafo, HLTrafo)
    ~HLInkSplitTrafo() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    // The device type for the input and the output channel counts.
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // Mode 0 always splits; mode 1 fades the split out as the total ink rises from 125 to 200;
    // mode 2 keeps it for colourful inputs only. Other modes raise ArgErr.
    HLVector DoTrafo(const HLVector& in) override;
    // Mode 0 as its separate steps, modes 1 and 2 as this transform; ArgErr for a null list.
    virtual void AppendTo(HLTrafoList* list);
    // A split of its own: the output curves are made at the first colour that needs them.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    // An outputs x inputs matrix of zeros (the diagonal 1 with identity); the working matrix
    // becomes equal.
    void SetSize(int32_t inputs, int32_t outputs, bool identity);
    void SetMode(int32_t mode) { mode_ = mode; }
    int32_t GetMode() const { return mode_; }
    // Writes the share of the input in the output into both matrices.
    void SetEntry(int32_t input, int32_t output, double value);
    // With adopt the caller's reference passes to the transform.
    void SetOutputCurves(HLColorLinearization* curves, bool adopt);
    // Curves of the source type, applied before the matrix where the split is used.
    void SetInputCurves(HLColorLinearization* curves, bool adopt);
    HLColorLinearization* GetOutputCurves() const { return outputCurves_.GetPtr(); }
    HLColorLinearization* GetInputCurves() const { return inputCurves_.GetPtr(); }
    const HLMatrix& GetMatrix() const { return matrix_; }
    const HLMatrix& GetWorkingMatrix() const { return workingMatrix_; }

    // Explicit curves (percent): one ink (a = b) starts at start and ends at darkMax; a pair
    // gives the light ink b a parabola of initial slope lightSlope ending at lightEnd, and the
    // dark ink a the rest of the tone. Parameters out of range raise ArgErr, changing nothing.
    void SetSplitCurve(int32_t a, int32_t b, double start, double darkMax, double lightSlope, double lightEnd);
    // Curves measured through the device (ink a dark, b light); a negative value asks for the
    // measured default. Without a device nothing happens.
    void CalcSplitCurve(HLTrafo* device, int32_t a, int32_t b, double darkMax, double lightMax, double lightEnd);
    // Pairs each of cyan, magenta and yellow with an extra ink that looks like one of its tints
    // and measures their curves; the number of pairs.
    int32_t CalcAuto(HLTrafo* device, double darkMax, double lightMax, double lightEnd);
    // Input curves that linearise the split device; released without a device.
    void CalcInputCurves(HLTrafo* device, const HLVector& limits);

    // Whether the output shares an input with another output.
    bool IsSplitOutput(int32_t output) const;
    // The working matrix gives the inputs of this output to it alone.
    void MakeExclusive(int32_t output);

private:
    // The matrix part as a chain: the source type, input curves when asked, the matrix, the
    // output curves and the destination type.
    void AppendSteps(HLTrafoList* list, bool withInputCurves);
    // Output curves for the device type, made when missing.
    HLColorLinearization& OutputCurves();
    // The working matrix alone, or blended with the full split by w.
    void Blend(HLVector& out, const HLVector& in, double w);

    int32_t mode_ = 0;
    HLMatrix matrix_;
    HLMatrix workingMatrix_;
    HLObjectPtr<HLColorLinearization> inputCurves_;
    HLObjectPtr<HLColorLinearization> outputCurves_;
};

// How well the solid of ink b is matched by a tint of ink a, 0..1 (0 for a null device, channels
// outside it or a = b); position, when given, tells where that tint lies between paper (0) and
// the solid of a (1).
double HLChannelMatch(HLTrafo* device, int32_t a, int32_t b, double* position);
