/*
 * Transforms colours by running a formula program: the input channels are stored as parser
 * variables, the program runs, and the same variables are read back as the output. The constructor
 * scans the formula once and keeps either the scalar or the matrix parser, and later calls branch
 * on which of the two exists. The y vector supplies a second set of operands. Variables outlive a
 * run, so a formula can see what an earlier colour left behind. Because every run changes the
 * parser, a worker gets a copy with its own parser and the current variables.
 */
#include "HLMath/HLEvaluateTrafo.h"

#include <typeinfo>

#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"

namespace {

constexpr const char* kHLEvaluateTrafoSource = HLEvaluateTrafo::kSource;

const HLString& NameXi()
{
    static const HLString name("xi");
    return name;
}

const HLString& NameYi()
{
    static const HLString name("yi");
    return name;
}

}  // namespace

HLEvaluateTrafo::HLEvaluateTrafo(const HLString& formula) : formula_(formula)
{
    scalar_ = std::make_unique<HLEvaluateDouble>();
    // The scalar parser serves as the scanner first, since the mode is not known before the tokens
    // are read.
    scalar_->SetText(formula_);
    // Reading every token also rejects a character that starts none (FormatErr 442).
    if (scalar_->ContainsToken(kHLTokenMatrixOpen, HLString())) {
        scalar_.reset();
        matrix_ = std::make_unique<HLEvaluateMatrix>();
    } else {
        // A formula that names "xi" is run once per channel before the run over all channels.
        perChannel_ = scalar_->ContainsToken(kHLTokenName, NameXi());
    }
}

HLEvaluateTrafo::~HLEvaluateTrafo() = default;

void HLEvaluateTrafo::TakeStateOf(const HLEvaluateTrafo& other)
{
    y_ = other.y_;
    // Keys and values are parallel arrays, so one index pairs them. The lambda is generic because
    // the two parsers hold different value types.
    const auto copyVariables = [](const auto& from, auto& to) {
        const auto& variables = from.GetVariables();
        for (int32_t i = 0; i < variables.GetCount(); ++i)
            to.SetVariable(variables.GetKeys().GetConstData()[i], variables.GetValues().GetConstData()[i]);
    };
    if (scalar_ && other.scalar_)
        copyVariables(*other.scalar_, *scalar_);
    if (matrix_ && other.matrix_)
        copyVariables(*other.matrix_, *matrix_);
}

HLTrafo* HLEvaluateTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // A derived class without its own override would otherwise be copied as this class and lose
    // its behaviour in the worker.
    if (typeid(*this) != typeid(HLEvaluateTrafo))
        return nullptr;
    return WithStateOf(new HLEvaluateTrafo(formula_));
}

HLTrafo* HLEvaluateTrafo::WithStateOf(HLEvaluateTrafo* made) const
{
    // The holder takes over the one reference of the new object and releases it on every way out,
    // also when copying the variables raises. The AddRef below therefore leaves the caller with
    // exactly one reference.
    HLObjectPtr<HLEvaluateTrafo> copy(made, true);
    // A formula replaced after construction may ask for the other mode than the one kept.
    if (copy->IsMatrixMode() != IsMatrixMode())
        return nullptr;
    copy->TakeStateOf(*this);
    copy->AddRef();
    return copy.GetPtr();
}

void HLEvaluateTrafo::SetFormula(const HLString& formula)
{
    formula_ = formula;
    // In matrix mode nothing needs updating here, because DoMatrix hands the formula to its parser
    // before each run.
    if (scalar_) {
        scalar_->SetText(formula_);
        perChannel_ = scalar_->ContainsToken(kHLTokenName, NameXi());
    }
}

const HLString& HLEvaluateTrafo::ChannelName(char prefix, int32_t i)
{
    HLArray<HLString>& names = prefix == 'x' ? xNames_ : yNames_;
    // Names are added in order, so the position in the array is the channel number: asking for
    // channel 12 first also makes 0 to 11. Use the returned reference before the next call, which
    // may grow the array.
    while (names.GetCount() <= i) {
        const int32_t k = names.GetCount();
        HLString name;
        if (k < 10)
            name.Format("%c%c", prefix, static_cast<char>('0' + k));
        else
            name.Format("%c@%d", prefix, k);  // "@" starts no token: formulas cannot reach it
        names.Add(name);
    }
    return names.GetConstData()[i];
}

HLVector HLEvaluateTrafo::DoScalar(const HLVector& in)
{
    HLVector out(in);
    const int32_t n = in.GetDim();
    const int32_t m = y_.GetDim();
    scalar_->SetText(formula_);
    if (perChannel_) {
        for (int32_t i = 0; i < n; ++i) {
            scalar_->SetVariable(NameXi(), in.Get(i));
            // Channels beyond the end of the y vector do not set "yi", which then keeps the value
            // it last held.
            if (i < m)
                scalar_->SetVariable(NameYi(), y_.Get(i));
            scalar_->Evaluate();
            out[i] = scalar_->GetVariable(NameXi());
        }
    }
    // This run starts from the results of the per-channel runs. With "xi = xi * 2" and the input
    // (1, 2), those leave (2, 4); the program then runs once more, but "xi" is no longer read, so
    // (2, 4) is the result.
    for (int32_t i = 0; i < n; ++i)
        scalar_->SetVariable(ChannelName('x', i), out.Get(i));
    for (int32_t j = 0; j < m; ++j)
        scalar_->SetVariable(ChannelName('y', j), y_.Get(j));
    scalar_->Evaluate();
    // A channel the formula does not assign still holds its input and passes through.
    for (int32_t i = 0; i < n; ++i)
        out[i] = scalar_->GetVariable(ChannelName('x', i));
    return out;
}

HLVector HLEvaluateTrafo::DoMatrix(const HLVector& in)
{
    static const HLString x("x"), y("y");
    matrix_->SetText(formula_);
    HLMatrix column(in);
    column.SetColorType(in.GetColorType());
    matrix_->SetVariable(x, column);
    // Without a y vector the variable is left alone, so a "y" stored through SetVariable stays
    // usable.
    if (y_.GetDim() > 0)
        matrix_->SetVariable(y, HLMatrix(y_));
    matrix_->Evaluate();
    // Only the first column of "x" counts, and its height sets the output dimension, which can
    // differ from the input's.
    HLVector out = matrix_->GetVariable(x).GetCol(0);
    out.SetColorType(in.GetColorType());
    return out;
}

HLVector HLEvaluateTrafo::DoTrafo(const HLVector& in)
{
    if (scalar_)
        return DoScalar(in);
    if (matrix_)
        return DoMatrix(in);
    HLRaise(PtrInvalid, nullptr, kHLEvaluateTrafoSource, 160);
}

HLMatrix HLEvaluateTrafo::DoTrafoMatrix(const HLMatrix& in, HLProgress* progress)
{
    const int32_t width = in.GetWidth();
    if (width < 1)
        return HLMatrix(0, 0, GetDstType(in.GetColorType()));
    HLVector column = in.GetCol(0);
    column.SetColorType(in.GetColorType());
    // The first column runs ahead of the loop because only its result tells the height and colour
    // type of the output matrix.
    HLVector result = DoTrafo(column);
    HLMatrix out(result.GetDim(), width, result.GetColorType());
    out.SetCol(0, result);
    uint32_t last = HLClock();
    for (int32_t i = 1; i < width; ++i) {
        if (progress && HLElapsedTicks(last) > 200) {
            // The loop starts at 1, so width - 1 is at least 1 here. With five columns, i = 2
            // reports 0.5.
            progress->SetProgress(static_cast<double>(i) / (width - 1));
            last = HLClock();
        }
        column = in.GetCol(i);
        column.SetColorType(in.GetColorType());
        out.SetCol(i, DoTrafo(column));
    }
    return out;
}

void HLEvaluateTrafo::SetVariable(const HLString& name, double value)
{
    if (scalar_)
        scalar_->SetVariable(name, value);
    else if (matrix_)
        matrix_->SetVariable(name, matrix_->FromScalar(value));
    else
        HLRaise(PtrInvalid, nullptr, kHLEvaluateTrafoSource, 160);
}

double HLEvaluateTrafo::GetVariable(const HLString& name)
{
    if (scalar_)
        return scalar_->GetVariable(name);
    // A variable larger than 1 x 1 is read at its first element only.
    if (matrix_)
        return matrix_->GetVariable(name).Get(0, 0);
    HLRaise(PtrInvalid, nullptr, kHLEvaluateTrafoSource, 160);
}

bool HLEvaluateTrafo::UsesVariable(const HLString& name)
{
    if (scalar_) {
        scalar_->SetText(formula_);
        return scalar_->ContainsToken(kHLTokenName, name);
    }
    if (matrix_) {
        matrix_->SetText(formula_);
        return matrix_->ContainsToken(kHLTokenName, name);
    }
    HLRaise(PtrInvalid, nullptr, kHLEvaluateTrafoSource, 160);
}

HLEvaluateTypeTrafo::HLEvaluateTypeTrafo(const HLString& formula, int32_t srcDim, int32_t dstDim, HLColorType srcType,
                                         HLColorType dstType)
    : HLEvaluateTrafo(formula), srcDim_(srcDim), dstDim_(dstDim), srcType_(srcType), dstType_(dstType)
{
}

HLTrafo* HLEvaluateTypeTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    if (typeid(*this) != typeid(HLEvaluateTypeTrafo))
        return nullptr;
    // The copy is built from the current formula, not the one given at construction.
    return WithStateOf(new HLEvaluateTypeTrafo(GetFormula(), srcDim_, dstDim_, srcType_, dstType_));
}
