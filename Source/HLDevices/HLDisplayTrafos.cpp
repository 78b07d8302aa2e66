/*
 * Implements three transforms that each come down to a matrix product. The display model
 * normalises its input and applies the gamma before the product, the measuring device weights a
 * spectrum directly, and the decomposition multiplies by a pseudo-inverse it derives from its
 * basis on first use. The first two need SetMatrix before converting, and again after Load, which
 * does not bring the matrix back.
 */
#include "HLDevices/HLDisplayTrafos.h"

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLData/HLDataBase.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace HLDisplayTrafosLocal {

// The stored number of the key, or the default when the key is missing or does not start with
// a number (the plain reading would turn such text into 0).
double NumberOr(const HLDataBase& db, const char* key, double def)
{
    if (!db.Contains(key))
        return def;
    const HLString text = db.GetString(key);
    const char* begin = text.GetCString();
    const char* end = begin;
    // If no character was consumed the text holds no leading number: "abc" gives the default,
    // while "2.2" goes on to GetDouble.
    HLPlatform::StrToD(begin, &end);
    return end == begin ? def : db.GetDouble(key, def);
}

}  // namespace HLDisplayTrafosLocal

// ---- display model

HLDisplayTrafo::HLDisplayTrafo() : HLColorTrafo(0, 0) {}

HLDisplayTrafo::~HLDisplayTrafo() = default;

void HLDisplayTrafo::SetMatrix(const HLMatrix& matrix)
{
    matrix_ = matrix;
    // The output type follows the matrix, so it changes with every call.
    HLCIETrafo::SetDstType(matrix.GetColorType());
}

HLVector HLDisplayTrafo::DoTrafo(const HLVector& in)
{
    HLVector n = HLColorToNorm(in);
    if (gamma_ != 1.0) {
        // The powers are written in place, so n must first stop sharing its storage with other
        // vectors. With gamma 2, a normalised 0.5 becomes 0.25.
        n.Detach();
        double* p = n.GetData();
        for (int32_t i = 0, dim = n.GetDim(); i < dim; ++i)
            p[i] = std::pow(p[i], gamma_);
    }
    return matrix_ * n;
}

void HLDisplayTrafo::Load(HLDataBase& db)
{
    HLTrafo::Load(db);
    gamma_ = HLDisplayTrafosLocal::NumberOr(db, "Gamma", gamma_);
}

void HLDisplayTrafo::Save(HLDataBase& db) const
{
    HLTrafo::Save(db);
    db.SetDouble("Gamma", gamma_);
}

// ---- measuring device

HLMeasureTrafo::HLMeasureTrafo() : HLColorTrafo(HLColorTypes::kEmis, HLColorTypes::kXYZ) {}

HLMeasureTrafo::~HLMeasureTrafo() = default;

void HLMeasureTrafo::SetMatrix(const HLMatrix& matrix)
{
    matrix_ = matrix;
}

HLVector HLMeasureTrafo::DoTrafo(const HLVector& in)
{
    HLVector xyz = matrix_ * in;
    // The type is set explicitly, so the result is XYZ whatever colour type the matrix carries.
    xyz.SetColorType(HLColorTypes::kXYZ);
    return xyz;
}

void HLMeasureTrafo::Load(HLDataBase& db)
{
    HLTrafo::Load(db);
}

void HLMeasureTrafo::Save(HLDataBase& db) const
{
    HLTrafo::Save(db);
}

// ---- spectral decomposition

HLSpectralDecompositionTrafo::HLSpectralDecompositionTrafo(const HLMatrix& basis) : basis_(basis) {}

HLSpectralDecompositionTrafo::~HLSpectralDecompositionTrafo() = default;

int32_t HLSpectralDecompositionTrafo::GetSrcDim() const
{
    return HLColorTypeChannels(GetSrcType());
}

int32_t HLSpectralDecompositionTrafo::GetDstDim(int32_t) const
{
    return basis_.GetWidth();
}

HLColorType HLSpectralDecompositionTrafo::GetSrcType() const
{
    return basis_.GetColorType();
}

HLColorType HLSpectralDecompositionTrafo::GetDstType(HLColorType) const
{
    // The argument is ignored, which is why DoTrafo can pass 0.
    return HLNormColorType(basis_.GetWidth());
}

HLVector HLSpectralDecompositionTrafo::DoTrafo(const HLVector& in)
{
    // The basis is set only in the constructor, so the kept inverse cannot become stale. A basis
    // 36 high and 3 wide gives a 3 by 36 inverse and three weights.
    if (inverse_.IsEmpty())
        inverse_ = PseudoInverse(basis_, kInverseTolerance);
    HLVector weights = inverse_ * in;
    weights.SetColorType(GetDstType(0));
    return weights;
}
