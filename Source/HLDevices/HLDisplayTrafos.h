// Small transforms that describe a display by linear algebra on measured or spectral data: a
// power-law-and-matrix display model, a measuring device's weighting of an emission spectrum to
// XYZ, and the decomposition of a spectrum into the weights of a set of basis spectra (the
// spectra of the display's primaries, say). They chain, save and convert data sets like every
// other transform; nothing in the engine creates them itself.
#pragma once

#include "HLColor/HLColorTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class HLDataBase;

// Device values to a colour: every channel normalised by its type's range, raised to the gamma,
// then multiplied by the matrix, whose colour type is the output type.
class HLDisplayTrafo : public HLColorTrafo
{
public:
    HLDisplayTrafo();
    // Answers its own name, every other one as the CIE transform does.
    HL_DECLARE_CLASS(HLDisplayTrafo, HLCIETrafo)
    ~HLDisplayTrafo() override;

    // A copy; the destination type becomes the matrix's colour type.
    void SetMatrix(const HLMatrix& matrix);
    const HLMatrix& GetMatrix() const { return matrix_; }
    void SetGamma(double gamma) { gamma_ = gamma; }
    double GetGamma() const { return gamma_; }

    // DimMismatch when the matrix width differs from the input's channel count.
    HLVector DoTrafo(const HLVector& in) override;
    // Only "Type" and "Gamma": the matrix is not stored. A missing or non-numeric "Gamma" keeps
    // the current gamma.
    void Load(HLDataBase& db) override;
    void Save(HLDataBase& db) const override;

private:
    HLMatrix matrix_;
    double gamma_ = 1.0;
};

// An 'emis' spectrum to 'XYZ ' through a 3 x n weighting matrix (n spectral samples).
class HLMeasureTrafo : public HLColorTrafo
{
public:
    HLMeasureTrafo();
    HL_DECLARE_CLASS(HLMeasureTrafo, HLCIETrafo)
    ~HLMeasureTrafo() override;

    // A copy; the types stay 'emis' to 'XYZ '.
    void SetMatrix(const HLMatrix& matrix);
    const HLMatrix& GetMatrix() const { return matrix_; }

    // The product, typed 'XYZ '; DimMismatch when the input length differs from the matrix width.
    HLVector DoTrafo(const HLVector& in) override;
    // Only "Type": the fixed types and the matrix are not stored.
    void Load(HLDataBase& db) override;
    void Save(HLDataBase& db) const override;

private:
    HLMatrix matrix_;
};

// A spectrum to the least-squares weights of the basis spectra (one per column of the basis,
// whose colour type is the source type), typed as the normalised type of the basis width. The
// pseudo-inverse of the basis is computed on the first conversion and kept; conversions after
// that allocate nothing but a result longer than the inline size of a vector. It answers the
// class name "HLTrafo".
class HLSpectralDecompositionTrafo : public HLTrafo
{
public:
    static constexpr double kInverseTolerance = 1e-6;

    explicit HLSpectralDecompositionTrafo(const HLMatrix& basis);
    ~HLSpectralDecompositionTrafo() override;

    const HLMatrix& GetBasis() const { return basis_; }

    // The channel count of the basis type.
    int32_t GetSrcDim() const override;
    // The basis width, whatever the input.
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // DimMismatch when the input length differs from the basis height.
    HLVector DoTrafo(const HLVector& in) override;

private:
    HLMatrix basis_;
    HLMatrix inverse_;
};
