#include "HLColor/ICC/HLICC4LutTrafos.h"

#include <algorithm>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLTrafoList.h"

namespace HLICC4LutTrafosLocal {

constexpr const char* kSource = "Source/HLColor/HLICCTrafo";
// Samples of a parametric curve.
constexpr int32_t kParametricSamples = 32768;

}  // namespace HLICC4LutTrafosLocal

// ---- CLUT ----

HLICC4LutLutTrafo::HLICC4LutLutTrafo() : HLLutTrafo(HLICCLutWeightMode::kMultilinear)
{
    SetGridSizes(2, 0);
    gridSizes_.Fill(0);
}

HLICC4LutLutTrafo::~HLICC4LutLutTrafo() = default;

int32_t HLICC4LutLutTrafo::GetSrcDim() const
{
    return tag_.IsValid() && tag_->GetInputChannels() > 0 ? tag_->GetInputChannels() : HLTrafo::GetSrcDim();
}

int32_t HLICC4LutLutTrafo::GetDstDim(int32_t n) const
{
    return tag_.IsValid() && tag_->GetOutputChannels() > 0 ? tag_->GetOutputChannels() : HLTrafo::GetDstDim(n);
}

HLColorType HLICC4LutLutTrafo::GetSrcType() const
{
    return HLNormColorType(GetSrcDim());
}

HLColorType HLICC4LutLutTrafo::GetDstType(HLColorType) const
{
    return HLNormColorType(GetDstDim(0));
}

void HLICC4LutLutTrafo::SetTag(HLICC4LutTag* tag)
{
    // The false flag takes a share in the tag and leaves the caller's reference alone. Null drops
    // the old tag but keeps the grid sizes that were taken from it.
    tag_.Set(tag, false);
    if (!tag)
        return;
    HLCLUT clut = tag->GetCLUT();
    SetGridSizeArray(clut.GetGridSizes());
}

void HLICC4LutLutTrafo::GetNodeByIndex(HLVector& out, int32_t node)
{
    if (!tag_.IsValid())
        HLRaise(PtrInvalid, nullptr, HLICC4LutTrafosLocal::kSource, 1410);
    int32_t precision = 0;
    uint64_t nodes = 0;
    const uint8_t* values = tag_->GetCLUTValues(precision, nodes);
    const int32_t o = tag_->GetOutputChannels();
    if (!values || node < 0 || static_cast<uint64_t>(node) >= nodes)
        HLRaise(IndexError, nullptr, HLICC4LutTrafosLocal::kSource, 1416);
    out.SetDimAndType(o, HLNormColorType(o));
    // Detaching comes before GetData so that the writes below do not land in storage shared with
    // another vector.
    out.Detach();
    double* x = out.GetData();
    // Counts values, not bytes, in 64 bits so that the product cannot overflow: node 5 of a CLUT
    // with three outputs starts at value 15, which is byte 15 at precision 1 and byte 30 for
    // words.
    const uint64_t first = static_cast<uint64_t>(node) * static_cast<uint64_t>(o);
    if (precision == 1) {
        for (int32_t k = 0; k < o; ++k)
            x[k] = values[first + k] / 255.0;
    } else {
        const uint16_t* words = reinterpret_cast<const uint16_t*>(values);
        for (int32_t k = 0; k < o; ++k)
            x[k] = words[first + k] / 65535.0;
    }
}

void HLICC4LutLutTrafo::SetNodeByIndex(int32_t node, const HLVector& value)
{
    if (tag_.IsValid())
        tag_->GetCLUT().SetGridPoint(node, value);
}

bool HLICC4LutLutTrafo::GetNodeBlock(NodeBlock& block)
{
    if (!tag_.IsValid())
        return false;
    int32_t precision = 0;
    uint64_t nodes = 0;
    const uint8_t* values = tag_->GetCLUTValues(precision, nodes);
    // Words are aligned only where the element's offset is even, which the format requires.
    if (!values || precision != 2 || (reinterpret_cast<uintptr_t>(values) & 1) || nodes > 0x7FFFFFFF)
        return false;
    // The block points into the tag's memory, so it is usable only as long as the tag lives. The
    // node count was limited above because block.nodes is a signed 32-bit number.
    block.words = reinterpret_cast<const uint16_t*>(values);
    block.scale = 1.0 / 65535.0;
    block.outputs = tag_->GetOutputChannels();
    block.nodes = static_cast<int32_t>(nodes);
    block.type = HLNormColorType(block.outputs);
    return true;
}

// ---- matrix with offset ----

void HLICC4LutMatrixTrafo::LoadFromTag(HLICC4LutTag* tag)
{
    if (!tag)
        HLRaise(ArgErr, nullptr, HLICC4LutTrafosLocal::kSource, 1450);
    HLArray<int32_t> numbers = tag->GetMatrix();
    if (numbers.GetCount() < 12)
        HLRaise(IndexError, nullptr, HLICC4LutTrafosLocal::kSource, 1453);
    matrix_ = HLMatrix(3, 3);
    offset_ = HLVector(3);
    // Nine matrix values come row by row, then three offsets: k = 5 goes to row 1, column 2, and k
    // = 10 to offset_[1]. m_ holds the same numbers flat and is what DoTrafo reads; matrix_ and
    // offset_ serve the getters.
    for (int32_t k = 0; k < 12; ++k) {
        m_[k] = S15Fixed16ToDouble(numbers.GetAt(k));
        if (k < 9)
            matrix_.GetRef(k / 3, k % 3) = m_[k];
        else
            offset_[k - 9] = m_[k];
    }
}

HLVector HLICC4LutMatrixTrafo::DoTrafo(const HLVector& in)
{
    if (in.GetDim() != 3)
        HLRaise(DimMismatch, nullptr, HLICC4LutTrafosLocal::kSource, 1470);
    const double* x = in.GetData();
    HLVector out(3, in.GetColorType(), HLVector::Uninitialized{});
    double* y = out.GetData();
    // Row 1, for example, is m_[3] x[0] + m_[4] x[1] + m_[5] x[2] + m_[10]. The clamp keeps the
    // result in the normalised range in which the elements exchange values.
    for (int32_t r = 0; r < 3; ++r)
        y[r] = std::clamp(m_[3 * r] * x[0] + m_[3 * r + 1] * x[1] + m_[3 * r + 2] * x[2] + m_[9 + r], 0.0, 1.0);
    return out;
}

// ---- curve sets ----

void HLLoadCurveFromTag(HLCurveLinearization& curve, HLICCTag* tag)
{
    HLCastBase* sampled = tag ? tag->DynamicCast("HLICCCurveTag") : nullptr;
    HLCastBase* parametric = tag ? tag->DynamicCast("HLICCParametricCurveTag") : nullptr;
    if (sampled) {
        HLVector values;
        static_cast<HLICCCurveTag*>(sampled)->GetCurve(values, 0, 1);
        curve.SetValues(values);
    } else if (parametric) {
        int32_t type = 0;
        HLVector parameters;
        static_cast<HLICCParametricCurveTag*>(parametric)->GetParameters(type, parameters);
        curve.SetFromParametric(type, parameters, HLICC4LutTrafosLocal::kParametricSamples);
    } else {
        HLRaise(MissingICCTag, nullptr, HLICC4LutTrafosLocal::kSource, 1510);
    }
}

void HLICCLinTrafo::SetCurvesFromTags(const HLICCCurveTagArray& tags)
{
    const int32_t n = tags.GetCount();
    // The channels have to exist before GetCurve(i) can hand out a curve to fill.
    SetChannelCount(n);
    for (int32_t i = 0; i < n; ++i)
        HLLoadCurveFromTag(GetCurve(i), tags.GetAt(i).GetPtr());
}

// ---- gray tone curve ----

HLGrayTRCTrafo::HLGrayTRCTrafo() : curves_(new HLColorLinearization(HLColorTypes::kGray), true) {}

HLGrayTRCTrafo::~HLGrayTRCTrafo() = default;

int32_t HLGrayTRCTrafo::GetSrcDim() const
{
    return HLColorTypeChannels(srcType_);
}

int32_t HLGrayTRCTrafo::GetDstDim(int32_t) const
{
    return HLColorTypeChannels(dstType_);
}

HLVector HLGrayTRCTrafo::DoTrafo(const HLVector& in)
{
    HLVector v = in;
    // A vector of a known colour type is converted to srcType_ and normalised. Any other vector is
    // taken as already normalised and in the channels of the source type.
    if (HLIsKnownColorType(v.GetColorType())) {
        v = HLColorConvert(srcType_, v);
        v = HLColorToNorm(v);
    }
    const HLCurveLinearization& curve = curves_->GetCurve(0);
    if (srcType_ == HLColorTypes::kGray) {
        // Gray counts ink while the curve counts light, hence 1 - v: ink 0 evaluates the curve at
        // 1, and a result of 1 gives the D50 white 96.42, 100, 82.49 or L* 100. A destination
        // other than XYZ is answered in Lab.
        const double y = curve.Evaluate(1 - v.At(0));
        if (dstType_ == HLColorTypes::kXYZ)
            return HLVector(3, HLColorTypes::kXYZ, 96.42 * y, 100 * y, 82.49 * y);
        return HLVector(3, HLColorTypes::kLab, 100 * y, 0, 0);
    }
    // The inverse curve expects 0..1. Normalised L* already has that range, while a normalised Y
    // of 0.5 has to become 1 and is doubled. The inverse yields light, which 1 - w turns back into
    // ink.
    const double x = srcType_ == HLColorTypes::kXYZ ? 2 * v.At(1) : v.At(0);
    const double w = curve.EvaluateInverse(x);
    return HLNormToColor(HLVector(1, HLNormColorType(1), 1 - w), HLColorTypes::kGray);
}

// ---- Lab adaptation ----

HLAdaptICC4LabNorm::HLAdaptICC4LabNorm(bool toICC4)
    : HLColorTrafo(HLNormColorType(3), HLNormColorType(3)), factor_(toICC4 ? 256.0 / 255.0 : 255.0 / 256.0)
{
}

HLVector HLAdaptICC4LabNorm::DoTrafo(const HLVector& in)
{
    HLVector out(in);
    if (out.GetDim() < 3)
        HLRaise(DimMismatch, nullptr, HLICC4LutTrafosLocal::kSource, 1610);
    // The copy may share its storage with the input, so it is detached before two of its values
    // are scaled in place.
    out.Detach();
    double* x = out.GetData();
    x[1] *= factor_;
    x[2] *= factor_;
    return out;
}

// ---- creation from the tag ----

HLICC4LutLutTrafo* HLICC4LutTag::CreateCLUTTrafo(int32_t weightMode)
{
    HLObjectPtr<HLICC4LutLutTrafo> trafo(new HLICC4LutLutTrafo(), true);
    trafo->SetTag(this);
    trafo->GetWeights()->SetWeightMode(weightMode);
    return HLICCHandOver(trafo);
}

HLICC4LutMatrixTrafo* HLICC4LutTag::CreateMatrixTrafo()
{
    if (!HasMatrix())
        return nullptr;
    HLObjectPtr<HLICC4LutMatrixTrafo> trafo(new HLICC4LutMatrixTrafo(), true);
    trafo->LoadFromTag(this);
    return HLICCHandOver(trafo);
}

HLICCLinTrafo* HLICC4LutTag::CreateCurveTrafo(int32_t element)
{
    // An offset of 0 marks an element that the tag does not have; the answer is then null, as it
    // is for an element number out of range.
    if (element < kACurves || element > kCLUT || GetElementOffset(element) == 0)
        return nullptr;
    HLObjectPtr<HLICCLinTrafo> trafo(new HLICCLinTrafo(), true);
    if (element <= kMCurves)
        trafo->SetCurvesFromTags(GetCurves(element));
    return HLICCHandOver(trafo);
}

void HLICC4LutTag::AppendElements(HLTrafoList* list, int32_t weightMode)
{
    if (!list)
        HLRaise(ArgErr, nullptr, HLICC4LutTrafosLocal::kSource, 1710);
    if (IsAToB()) {
        list->Append(CreateACurveTrafo(), true);
        // CreateCLUTTrafo builds a transform whether or not the tag has a CLUT, so presence is
        // tested here. CreateMatrixTrafo makes that test itself and returns null.
        if (HasCLUT())
            list->Append(CreateCLUTTrafo(weightMode), true);
        if (HLTrafo* m = CreateMCurveTrafo()) {
            // The M curves sit between CLUT and matrix, so they do not act channel by channel on
            // the table's colour.
            m->SetChannelInfo(1, 0);
            list->Append(m, true);
        }
        list->Append(CreateMatrixTrafo(), true);
        list->Append(CreateBCurveTrafo(), true);
    } else {
        // Towards the device the same elements run in reverse, from the B curves on the PCS side
        // to the A curves on the device side.
        list->Append(CreateBCurveTrafo(), true);
        list->Append(CreateMatrixTrafo(), true);
        list->Append(CreateMCurveTrafo(), true);
        if (HasCLUT())
            list->Append(CreateCLUTTrafo(weightMode), true);
        list->Append(CreateACurveTrafo(), true);
    }
}
