/*
 * Turns an 'mft1' or 'mft2' tag into the transforms for its matrix, input tables, grid and output
 * tables. The Create methods of HLICCLutTag pick the 8- or 16-bit class from the tag's type, load
 * it and hand it over with a reference for the caller. Curves and matrix are copied out of the tag
 * at loading, while the grid keeps a reference and works in the tag's block. Loading first asks
 * for the block in host order and raises when there is none. The matrix and table builders return
 * null for a step that would change nothing.
 */
#include "HLColor/ICC/HLICCLutTrafos.h"

#include <cmath>
#include <typeinfo>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"

namespace HLICCLutTrafosLocal {

constexpr const char* kSource = "Source/HLColor/HLICCTrafo";
// The version-2 16-bit Lab encoding puts L* 100 at 65280 of 65535.
constexpr double kLabDown = 65280.0 / 65535.0;
// The inverse of kLabDown, 65535 / 65280: it brings a stored 65280 back to 1.0.
constexpr double kLabUp = 1.00390625;

// The block of the tag in host order, PtrInvalid when there is none.
void RequireHostBlock(HLICCLutTag* tag, int32_t line)
{
    uint32_t length = 0;
    if (!tag->GetData(&length, kHLICCHostOrder))
        HLRaise(PtrInvalid, nullptr, kSource, line);
}

// A two-point curve from a to b.
HLCurveLinearization LutTrafoLine(double a, double b)
{
    HLCurveLinearization line;
    line.SetValues(HLVector(2, 0, a, b));
    return line;
}

}  // namespace HLICCLutTrafosLocal

// ---- table curves ----

HLVector HLICCLutLinTrafo::DoTrafo(const HLVector& in)
{
    if (allIdentity_)
        return in;
    return ApplyCurves(in);
}

bool HLICCLutLinTrafo::IsIdentity(double) const
{
    // Answers from the last UpdateIdentity; a curve changed through GetCurve since then goes
    // unnoticed until that runs again.
    return allIdentity_;
}

int32_t HLICCLutLinTrafo::UpdateIdentity()
{
    const int32_t n = GetChannelCount();
    bool all = true;
    for (int32_t c = 0; c < n; ++c) {
        HLCurveLinearization& curve = GetCurve(c);
        // The tolerance absorbs the rounding of entries divided by 255 or 65535, so a plain ramp
        // is still recognised.
        if (curve.IsIdentity(1e-8))
            curve.SetIdentity();
        else
            all = false;
    }
    allIdentity_ = all;
    return n;
}

// Reads the raw entries into a matrix with a row per channel, sets each curve from its row, then
// folds in the encoding of colorType. The tag delivers entry j of all channels at once, so the
// matrix fills column by column.
void HLICCLutLinTrafo::LoadTables(HLICCLutTag* tag, uint32_t colorType, bool output, bool lut8)
{
    using namespace HLICCLutTrafosLocal;
    if (!tag)
        HLRaise(ArgErr, nullptr, kSource, 1010);
    RequireHostBlock(tag, 1012);
    const int32_t channels = output ? tag->GetOutputChannels() : tag->GetInputChannels();
    const int32_t entries = output ? tag->GetOutputEntries() : tag->GetInputEntries();
    SetChannelCount(channels);
    allIdentity_ = false;
    if (channels > 0) {
        // Room for one entry across all channels: the tag format stores a channel count in one
        // byte.
        uint8_t bytes[255];
        uint16_t words[255];
        HLMatrix tables(channels, entries);
        for (int32_t j = 0; j < entries; ++j) {
            if (lut8)
                output ? tag->RawOutputEntry8(j, bytes, false) : tag->RawInputEntry8(j, bytes, false);
            else
                output ? tag->RawOutputEntry16(j, words, false) : tag->RawInputEntry16(j, words, false);
            for (int32_t c = 0; c < channels; ++c)
                tables.GetRef(c, j) = lut8 ? bytes[c] / 255.0 : words[c] / 65535.0;
        }
        for (int32_t c = 0; c < channels; ++c)
            GetCurve(c).SetValues(entries > 0 ? tables.GetRow(c) : HLVector());
    }

    // The encoding of the side the tables face, as a two-point curve before (input) or after
    // (output) the channel's curve.
    auto fold = [&](int32_t c, const HLCurveLinearization& f) {
        if (c >= channels)
            return;
        HLCurveLinearization& curve = GetCurve(c);
        // SetFromCurve puts its argument behind the curve it is called on, so here the encoding
        // simply follows the table. Forms 1 and 2 are brought to 256 points first.
        if (output) {
            if (curve.GetForm() > 0 && curve.GetForm() < 3)
                curve.Resample(256);
            curve.SetFromCurve(f, 0);
        } else {
            // Before a table the order turns round: a copy of the encoding line comes first, the
            // table's curve follows it, and the result replaces the channel's curve.
            HLCurveLinearization folded = f;
            const int32_t form = curve.GetForm();
            folded.SetFromCurve(curve, form >= 3 ? form : 256);
            curve = folded;
        }
    };
    // Gray is inverted on either side: the line from 1 to 0 turns 0.25 into 0.75.
    if (colorType == HLColorTypes::kGray) {
        fold(0, LutTrafoLine(1, 0));
    } else if (colorType == HLColorTypes::kLab) {
        // L* 1.0 must reach a 16-bit input table as word 65280, so it is scaled to 0.99611 before
        // the lookup.
        if (!output && !lut8)
            fold(0, LutTrafoLine(0, kLabDown));
        else if (output && lut8) {
            // Byte 128 stands in the table as 128 / 255 and becomes 32768 / 65535, the neutral a*
            // and b* of the 16-bit encoding. L* needs no scaling, as byte 255 is already 1.0.
            fold(1, LutTrafoLine(0, kLabDown));
            fold(2, LutTrafoLine(0, kLabDown));
        } else if (output)
            fold(0, LutTrafoLine(0, kLabUp));
    }
    // Must follow the folding, which can end an identity: a straight gray ramp now runs from 1 to
    // 0.
    UpdateIdentity();
}

void HLICCLut8InputTrafo::LoadFromTag(HLICCLutTag* tag, uint32_t colorType) { LoadTables(tag, colorType, false, true); }
void HLICCLut16InputTrafo::LoadFromTag(HLICCLutTag* tag, uint32_t colorType) { LoadTables(tag, colorType, false, false); }
void HLICCLut8OutputTrafo::LoadFromTag(HLICCLutTag* tag, uint32_t colorType) { LoadTables(tag, colorType, true, true); }
void HLICCLut16OutputTrafo::LoadFromTag(HLICCLutTag* tag, uint32_t colorType) { LoadTables(tag, colorType, true, false); }

// ---- matrix ----

HLICCLutMatrixTrafo::HLICCLutMatrixTrafo()
{
    HLMatrix identity(3, 3);
    identity.SetIdentity();
    SetMatrix(identity);
}

// Keeps the matrix twice, as matrix_ for GetMatrix and as the flat row-major m_ for DoTrafo and
// IsIdentity. Changes must go through here so that the two agree and the cached channel info 1 is
// dropped.
void HLICCLutMatrixTrafo::SetMatrix(const HLMatrix& matrix)
{
    matrix_ = matrix;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            m_[3 * r + c] = matrix_.Get(r, c);
    SetChannelInfo(1, -1);
}

HLVector HLICCLutMatrixTrafo::DoTrafo(const HLVector& in)
{
    if (in.GetDim() != 3)
        HLRaise(DimMismatch, nullptr, HLICCLutTrafosLocal::kSource, 1110);
    const double* x = in.GetData();
    // The input's colour type is kept and the results are not limited to 0..1. The loop writes all
    // three values, so none stays uninitialised.
    HLVector out(3, in.GetColorType(), HLVector::Uninitialized{});
    double* y = out.GetData();
    for (int32_t r = 0; r < 3; ++r)
        y[r] = m_[3 * r] * x[0] + m_[3 * r + 1] * x[1] + m_[3 * r + 2] * x[2];
    return out;
}

bool HLICCLutMatrixTrafo::IsIdentity() const
{
    // k % 4 is 0 for elements 0, 4 and 8, the diagonal.
    for (int32_t k = 0; k < 9; ++k)
        if (std::fabs(m_[k] - (k % 4 == 0 ? 1.0 : 0.0)) > 1e-8)
            return false;
    return true;
}

int32_t HLICCLutMatrixTrafo::GetChannelInfo(int32_t index)
{
    // -1 marks an answer not yet worked out; it is computed at the first request and kept until
    // SetMatrix resets it.
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, IsIdentity() ? 1 : 0);
    return HLTrafo::GetChannelInfo(index);
}

namespace HLICCLutTrafosLocal {

// Both table types keep the matrix at bytes 4-39.
HLMatrix LutTrafoTagMatrix(HLICCLutTag* tag)
{
    if (!tag)
        HLRaise(ArgErr, nullptr, kSource, 1130);
    RequireHostBlock(tag, 1132);
    return tag->GetMatrix();
}

}  // namespace HLICCLutTrafosLocal

void HLICCLut8MatrixTrafo::LoadFromTag(HLICCLutTag* tag) { SetMatrix(HLICCLutTrafosLocal::LutTrafoTagMatrix(tag)); }
void HLICCLut16MatrixTrafo::LoadFromTag(HLICCLutTag* tag) { SetMatrix(HLICCLutTrafosLocal::LutTrafoTagMatrix(tag)); }

// ---- grid ----

HLICCLutLutTrafo::HLICCLutLutTrafo() : HLLutTrafo(HLICCLutWeightMode::kMultilinear)
{
    SetGridSizes(2, 0);
    gridSizes_.Fill(0);
}

HLICCLutLutTrafo::~HLICCLutLutTrafo() = default;

int32_t HLICCLutLutTrafo::GetSrcDim() const
{
    return tag_.IsValid() && tag_->GetInputChannels() > 0 ? tag_->GetInputChannels() : HLTrafo::GetSrcDim();
}

int32_t HLICCLutLutTrafo::GetDstDim(int32_t n) const
{
    return tag_.IsValid() && tag_->GetOutputChannels() > 0 ? tag_->GetOutputChannels() : HLTrafo::GetDstDim(n);
}

HLColorType HLICCLutLutTrafo::GetSrcType() const
{
    return HLNormColorType(GetSrcDim());
}

HLColorType HLICCLutLutTrafo::GetDstType(HLColorType) const
{
    return HLNormColorType(GetDstDim(0));
}

void HLICCLutLutTrafo::SetTag(HLICCLutTag* tag)
{
    // False makes the holder add its own reference, where the builders pass true to take over that
    // of a new object.
    tag_.Set(tag, false);
    SetChannelInfo(1, -1);
    if (!tag)
        return;
    uint32_t length = 0;
    if (!tag->GetData(&length, kHLICCHostOrder))
        HLRaise(PtrInvalid, nullptr, HLICCLutTrafosLocal::kSource, 1210);
    SetGridSizes(tag->GetInputChannels(), tag->GetGridPoints());
}

void HLICCLutLutTrafo::GetNodeByIndex(HLVector& out, int32_t node)
{
    if (!tag_.IsValid())
        HLRaise(PtrInvalid, nullptr, HLICCLutTrafosLocal::kSource, 1220);
    tag_->GetGridNode(out, node);
}

void HLICCLutLutTrafo::SetNodeByIndex(int32_t node, const HLVector& value)
{
    if (tag_.IsValid())
        tag_->SetGridNode(node, value);
}

bool HLICCLutLutTrafo::IsIdentityLut()
{
    // Tries every corner, and with 2 points per input the corners are all the nodes. The limit of
    // 16 inputs keeps the loop within 65536 rounds.
    const int32_t n = GetGridSizeArray().GetCount();
    if (n < 1 || n > 16)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (GetGridSize(i) != 2)
            return false;
    HLVector corner(n, HLNormColorType(n));
    for (int32_t k = 0; k < (1 << n); ++k) {
        // The first input is the highest bit of k: with n = 3, k = 4 is the corner (1, 0, 0).
        for (int32_t j = 0; j < n; ++j)
            corner[j] = (k >> (n - 1 - j)) & 1;
        HLVector out = DoTrafo(corner);
        if (out.GetDim() != n)
            return false;
        for (int32_t j = 0; j < n; ++j)
            if (out.At(j) != corner.At(j))
                return false;
    }
    return true;
}

int32_t HLICCLutLutTrafo::GetChannelInfo(int32_t index)
{
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1) {
        uint32_t length = 0;
        // Without a block the info stays at -1, so a later request tries again.
        if (tag_.IsValid() && tag_->GetData(&length, kHLICCHostOrder))
            SetChannelInfo(1, IsIdentityLut() ? 1 : 0);
    }
    return HLTrafo::GetChannelInfo(index);
}

// Offers the grid as a plain array of words, or false when that is not possible. The pointer leads
// into the tag's memory and holds only while that block stays in place.
bool HLICCLut16LutTrafo::GetNodeBlock(NodeBlock& block)
{
    HLICCLutTag* tag = tag_.GetPtr();
    if (!tag || tag->GetType() != HLICCSig("mft2"))
        return false;
    uint32_t length = 0;
    uint8_t* data = tag->GetData(&length, kHLICCHostOrder);
    // The whole layout the header calls for must lie in the block.
    if (!data || tag->GetInputChannels() < 1 || tag->GetOutputChannels() < 1 || tag->GetDataLength() > length)
        return false;
    const uint64_t nodes = tag->GetGridNodeCount();
    if (nodes > 0x7FFFFFFF)
        return false;
    // The input tables start at byte 44, after the matrix and two 16-bit entry counts, and the
    // grid follows them: 3 inputs of 256 entries put it at 44 + 1536 = 1580.
    block.words = reinterpret_cast<const uint16_t*>(data + 44 + 2 * tag->GetInputChannels() * tag->GetInputEntries());
    block.scale = 1.0 / 65535.0;
    block.outputs = tag->GetOutputChannels();
    block.nodes = static_cast<int32_t>(nodes);
    block.type = HLNormColorType(block.outputs);
    return true;
}

// ---- default grid ----

HLVector HLDefaultLutTrafo::DoTrafo(const HLVector& in)
{
    HLVector out(in);
    out.SetDim(outputs_);
    return out;
}

// ---- creation from the tag ----

namespace HLICCLutTrafosLocal {

// A new element transform of the 8- or 16-bit class for the tag's type; InvalidICCTag for
// another type.
template <typename Base, typename Lut8, typename Lut16>
HLObjectPtr<Base> LutTrafoOfType(uint32_t type, int32_t line)
{
    // The holder owns the new object at once, so a raise while the caller loads it does not leak
    // it.
    HLObjectPtr<Base> trafo;
    if (type == HLICCSig("mft1"))
        trafo.Set(new Lut8(), true);
    else if (type == HLICCSig("mft2"))
        trafo.Set(new Lut16(), true);
    else
        HLRaise(InvalidICCTag, nullptr, kSource, line);
    return trafo;
}

}  // namespace HLICCLutTrafosLocal

HLICCLutLutTrafo* HLICCLutTag::CreateLutTrafo(int32_t weightMode)
{
    HLObjectPtr<HLICCLutLutTrafo> trafo =
        HLICCLutTrafosLocal::LutTrafoOfType<HLICCLutLutTrafo, HLICCLut8LutTrafo, HLICCLut16LutTrafo>(type_, 1310);
    // SetTag gives the grid its sizes; the weight mode then replaces the constructor's multilinear
    // one.
    trafo->SetTag(this);
    trafo->GetWeights()->SetWeightMode(weightMode);
    trafo->SetChannelInfo(2, GetGridPoints());
    return HLICCHandOver(trafo);
}

HLICCLutMatrixTrafo* HLICCLutTag::CreateMatrixTrafo()
{
    HLObjectPtr<HLICCLutMatrixTrafo> trafo =
        HLICCLutTrafosLocal::LutTrafoOfType<HLICCLutMatrixTrafo, HLICCLut8MatrixTrafo, HLICCLut16MatrixTrafo>(type_, 1320);
    trafo->LoadFromTag(this);
    // Null means an identity matrix, not a failure; a wrong type or a missing block raises.
    return trafo->IsIdentity() ? nullptr : HLICCHandOver(trafo);
}

HLICCLutLinTrafo* HLICCLutTag::CreateInputTrafo(uint32_t colorType)
{
    HLObjectPtr<HLICCLutLinTrafo> trafo =
        HLICCLutTrafosLocal::LutTrafoOfType<HLICCLutLinTrafo, HLICCLut8InputTrafo, HLICCLut16InputTrafo>(type_, 1330);
    trafo->LoadFromTag(this, colorType);
    // The folded encoding counts in this test, so straight gray tables are still returned. The 0
    // is a tolerance that goes unused.
    if (trafo->IsIdentity(0))
        return nullptr;
    trafo->SetChannelInfo(2, GetGridPoints());
    return HLICCHandOver(trafo);
}

HLICCLutLinTrafo* HLICCLutTag::CreateOutputTrafo(uint32_t colorType)
{
    HLObjectPtr<HLICCLutLinTrafo> trafo =
        HLICCLutTrafosLocal::LutTrafoOfType<HLICCLutLinTrafo, HLICCLut8OutputTrafo, HLICCLut16OutputTrafo>(type_, 1340);
    trafo->LoadFromTag(this, colorType);
    return trafo->IsIdentity(0) ? nullptr : HLICCHandOver(trafo);
}

HLTrafo* HLICCLutLinTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // Shares exactly the classes named here; a further subclass has another typeid and gets null,
    // as it may hold state of its own.
    const std::type_info& type = typeid(*this);
    return type == typeid(HLICCLut8InputTrafo) || type == typeid(HLICCLut16InputTrafo) || type == typeid(HLICCLut8OutputTrafo) || type == typeid(HLICCLut16OutputTrafo) ? ShareWithWorkers() : nullptr;
}

HLTrafo* HLICCLutMatrixTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    const std::type_info& type = typeid(*this);
    return type == typeid(HLICCLut8MatrixTrafo) || type == typeid(HLICCLut16MatrixTrafo) ? ShareWithWorkers() : nullptr;
}

HLTrafo* HLDefaultLutTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    const std::type_info& type = typeid(*this);
    return type == typeid(HLDefaultLutTrafo) ? ShareWithWorkers() : nullptr;
}

HLTrafo* HLICCLutLutTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    const std::type_info& type = typeid(*this);
    const HLHyperSquareWeights* weights = GetWeights();
    // The weights take part in converting too, so a replaced weights class also rules out sharing.
    const bool plain = weights && typeid(*weights) == typeid(HLHyperSquareWeights);
    return plain && (type == typeid(HLICCLut8LutTrafo) || type == typeid(HLICCLut16LutTrafo)) ? ShareWithWorkers()
                                                                                               : nullptr;
}
