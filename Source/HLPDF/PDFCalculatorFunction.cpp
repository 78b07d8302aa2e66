// PostScript calculator (Type 4) functions: the program read as nested arrays by the PDF object
// parser, interpreted on a bounded operand stack.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFunctions.h"
#include "HLPDF/PDFNames.h"

namespace PDFCalculatorFunctionLocal {

// The operators are the predefined names of these slots, in this order.
constexpr int32_t kFirstOperator = kPDFName_abs;
// BuildOperatorTable enters the whole range from first to last, so a name placed between them
// becomes an operator and needs a case in ExecuteOperator.
constexpr int32_t kLastOperator = kPDFName_roll;

// A reference is judged by the type it reports, so the interpreter treats it like a direct value.
int32_t KindOf(const PDFObj& value)
{
    return value.IsRef() ? value.GetType() : value.GetKind();
}

bool IsInt(const PDFObj& value)
{
    return KindOf(value) == kPDFInteger;
}

bool IsBool(const PDFObj& value)
{
    return KindOf(value) == kPDFBoolean;
}

int32_t SlotOf(PDFName name)
{
    // The names are stored at least 8-byte aligned; the multiplier spreads the remaining bits.
    const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)) >> 3;
    // The top 7 bits give a slot from 0 to 127. The table therefore needs at least 128 slots, and
    // a power of two because the probing wraps with a mask.
    return static_cast<int32_t>((bits * 0x9E3779B97F4A7C15ull) >> 57);
}

// Nesting of arrays, the outermost one counting 1; stops counting past the limit.
int32_t NestingOf(const PDFObj& value, int32_t limit)
{
    if (KindOf(value) != kPDFArray)
        return 0;
    // The limit falls by one per level, which bounds the recursion even for an array that reaches
    // itself through a reference. With a limit of 2, three nested arrays give 3 and are recognised
    // as too deep.
    const PDFObj array = value.Resolve();
    int32_t deepest = 0;
    for (int32_t i = 0, n = array.GetArraySize(); i < n && deepest <= limit; ++i)
        deepest = std::max(deepest, NestingOf(array.GetAt(i), limit - 1));
    return deepest + 1;
}

// Converting a double outside the int32_t range is undefined in C++, so the limits are tested
// before the cast. 3e9 gives 2147483647, NaN gives 0, and -2.9 is cut to -2.
int32_t Saturate(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Collects objects up to the closing brace or the end of the data, so a procedure left open is
// accepted as far as it goes. The level is tested before anything is read, which bounds the
// recursion.
void ReadProcedureLevel(PDFDoc* doc, PDFObj& out, HLStream* stream, bool first, int32_t level)
{
    if (level > PDFFunctionType4Trafo::kMaxProcedureNesting)
        PDFFunctionType4Trafo::RaiseError();
    doc->NewArray(out, false, 8);
    PDFObj value;
    bool found = false;
    // With first set, the object at the start of the stream is read and dropped, as the loop
    // overwrites it. Nested calls pass false because their opening brace has already been consumed
    // by the loop of the caller.
    if (first)
        doc->ReadObject(value, stream, false, &found);
    for (;;) {
        // Cleared before each read, so an earlier success cannot be mistaken for a new object.
        found = false;
        doc->ReadObject(value, stream, false, &found);
        if (!found)
            break;
        if (value.GetKind() == kPDFName && value.GetName() == PDFPredefinedName(kPDFName_BraceClose))
            break;
        if (value.GetKind() == kPDFName && value.GetName() == PDFPredefinedName(kPDFName_BraceOpen)) {
            PDFObj nested;
            ReadProcedureLevel(doc, nested, stream, false, level + 1);
            out.Append(nested);
        } else {
            out.Append(value);
        }
    }
}

}  // namespace PDFCalculatorFunctionLocal

// The limit 2^27 is itself excluded, and NaN is not small because the comparison fails.
bool PDFIsSmallInteger(double x)
{
    return std::fabs(x) < 134217728.0;
}

void PDFReadProcedure(PDFDoc* doc, PDFObj& out, HLStream* stream, bool first)
{
    if (!doc || !stream)
        HLRaise(ArgErr, nullptr, PDFFunctionTrafo::kSource, 90);
    PDFCalculatorFunctionLocal::ReadProcedureLevel(doc, out, stream, first, 1);
}

// ---- brace mapping ------------------------------------------------------------------------

MapBraceStream::~MapBraceStream() = default;

// Lets the ordinary array parser read procedures: braces become brackets in the caller's buffer.
// One byte replaces one byte, so lengths and positions stay the same and the size of the blocks
// does not matter. Without an inner stream it reports 0 bytes.
void MapBraceStream::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    uint32_t got = 0;
    if (stream_) {
        stream_->Read(buffer, count, &got);
        uint8_t* bytes = static_cast<uint8_t*>(buffer);
        for (uint32_t i = 0; i < got; ++i) {
            if (bytes[i] == '{')
                bytes[i] = '[';
            else if (bytes[i] == '}')
                bytes[i] = ']';
        }
    }
    if (countRead)
        *countRead = got;
}

// ---- calculator ---------------------------------------------------------------------------

PDFFunctionType4Trafo::PDFFunctionType4Trafo() = default;

PDFFunctionType4Trafo::~PDFFunctionType4Trafo() = default;

// The callers carry on without a return after this call, for instance into a division or a write
// to the stack, so it must not come back.
void PDFFunctionType4Trafo::RaiseError()
{
    PDFRaiseError(kPDFErrInvalidContent, "Error in Type 4 function (PostScript)", nullptr, 0);
}

// Fills an open hash table keyed by the address of the name; a collision moves on to the next slot
// and wraps at the end. At least one slot must stay empty, or the search for an unknown name would
// not end.
void PDFFunctionType4Trafo::BuildOperatorTable()
{
    using namespace PDFCalculatorFunctionLocal;
    std::fill(std::begin(operatorNames_), std::end(operatorNames_), nullptr);
    for (int32_t code = kFirstOperator; code <= kLastOperator; ++code) {
        const PDFName name = PDFPredefinedName(code);
        int32_t slot = SlotOf(name);
        while (operatorNames_[slot] && operatorNames_[slot] != name)
            slot = (slot + 1) & (kOperatorSlots - 1);
        operatorNames_[slot] = name;
        operatorCodes_[slot] = static_cast<int16_t>(code);
    }
}

// Follows the same path as BuildOperatorTable and stops at the first empty slot, returning 0 for a
// name that is no operator. A null name would match an empty slot, so ExecuteOperator sorts it out
// first.
int32_t PDFFunctionType4Trafo::OperatorCode(PDFName name) const
{
    for (int32_t slot = PDFCalculatorFunctionLocal::SlotOf(name);; slot = (slot + 1) & (kOperatorSlots - 1)) {
        if (operatorNames_[slot] == name)
            return operatorCodes_[slot];
        if (!operatorNames_[slot])
            return 0;
    }
}

void PDFFunctionType4Trafo::Init(const PDFObj& function)
{
    using namespace PDFCalculatorFunctionLocal;
    PDFFunctionTrafo::Init(function);
    BuildOperatorTable();
    const PDFObj stream = function.Resolve();
    HLStream* data = stream.GetStreamData(2, 0);
    // Cleared before the new program is read, so neither absent data nor a raise below leaves the
    // program of an earlier Init in place.
    program_ = PDFObj();
    if (!data)
        return;
    // The bytes run from the stream data through the brace mapping into the seekable stream and on
    // to the parser. Each stream is handed to the next, and input holds the last, so the chain is
    // released on a raise as well.
    MapBraceStream* braces = new MapBraceStream;
    braces->SetStream(data, true);
    HLSeekableStream* seekable = new HLSeekableStream;
    seekable->SetStream(braces, true);
    HLObjectPtr<HLStream> input(seekable, true);
    PDFDoc* doc = stream.GetDoc(true);
    PDFObj program;
    bool found = false;
    // The outermost brace has become a bracket, so one read yields the whole program as nested
    // arrays.
    doc->ReadObject(program, seekable, false, &found);
    // Checked before the program is stored, so program_ stays empty when the nesting is too deep.
    if (NestingOf(program, kMaxProcedureNesting) > kMaxProcedureNesting)
        RaiseError();
    program_ = program;
}

// Counts from the bottom of the stack, 0 being the oldest entry, while the index operator counts
// from the top.
const PDFObj& PDFFunctionType4Trafo::GetStackEntry(int32_t index) const
{
    if (index < 0 || index >= depth_)
        HLRaise(IndexError, nullptr, PDFFunctionTrafo::kSource, 180);
    return stack_[index];
}

void PDFFunctionType4Trafo::Push(const PDFObj& value)
{
    if (depth_ >= kMaxStack)
        RaiseError();
    stack_[depth_++] = value;
}

// Returns a copy, so the operand stays valid when a later Push overwrites its slot. An empty stack
// raises IndexError, whereas a full one goes through RaiseError.
PDFObj PDFFunctionType4Trafo::Pop()
{
    if (depth_ < 1)
        HLRaise(IndexError, nullptr, PDFFunctionTrafo::kSource, 195);
    return stack_[--depth_];
}

// Narrows to 32 bits without a check, so callers must pass a value that fits.
void PDFFunctionType4Trafo::PushInt(int64_t value)
{
    Push(PDFObj::MakeInt(static_cast<int32_t>(value)));
}

// Reals are kept in single precision, so intermediate results are rounded at each step of a
// program.
void PDFFunctionType4Trafo::PushReal(double value)
{
    Push(PDFObj::MakeReal(static_cast<float>(value)));
}

void PDFFunctionType4Trafo::PushBool(bool value)
{
    Push(PDFObj::MakeBool(value));
}

// Chooses the type of a result: integer for integer operands while it is below 2^27 in size,
// otherwise real. 16777216 + 1 stays exact as an integer, where a float would lose the 1; 20000 *
// 20000 = 400000000 becomes a real.
void PDFFunctionType4Trafo::PushArithmetic(double exact, int64_t integer, bool integral)
{
    if (integral && PDFIsSmallInteger(static_cast<float>(exact)))
        PushInt(integer);
    else
        PushReal(exact);
}

// Inputs are pushed as reals, even whole ones, with the first at the bottom. The outputs are read
// from the bottom too: with input 0.3, a dup followed by 2 mul leaves 0.3 and 0.6 as outputs 0 and
// 1. Too few entries raise IndexError.
HLVector PDFFunctionType4Trafo::DoTrafo(const HLVector& in)
{
    const HLVector x = ClipToDomain(in);
    // Drops whatever the previous call left, including the operands of a run that raised.
    depth_ = 0;
    for (int32_t i = 0, n = x.GetDim(); i < n; ++i)
        PushReal(x.GetUnchecked(i));
    // Starting at 1 instead of level_ + 1 keeps a level_ left over from a run that raised out of
    // the count.
    ExecuteLevel(program_, 1);
    const int32_t n = GetDstDim(0);
    HLVector out(n, 0, HLVector::Uninitialized{});
    double* o = out.GetData();
    for (int32_t i = 0; i < n; ++i)
        o[i] = GetStackEntry(i).GetReal();
    return ClipToRange(out);
}

// Works on the stack as it stands, without the clearing and clipping of DoTrafo, and counts as one
// level below the current one.
void PDFFunctionType4Trafo::Execute(const PDFObj& procedure)
{
    ExecuteLevel(procedure, level_ + 1);
}

// Walks the elements in order: values go onto the stack and names are executed at once. Recursion
// runs through if and ifelse, and the level test bounds it.
void PDFFunctionType4Trafo::ExecuteLevel(const PDFObj& procedure, int32_t level)
{
    using namespace PDFCalculatorFunctionLocal;
    if (level > kMaxProcedureNesting)
        RaiseError();
    const int32_t outer = level_;
    level_ = level;
    const PDFObj array = procedure.IsRef() ? procedure.Resolve() : procedure;
    const int32_t n = array.GetArraySize();
    // The elements straight from the body: the array itself is held by the caller.
    const PDFArray* body = static_cast<const PDFArray*>(array.GetBody(true));
    const bool tracing = trace_.GetPtr() != nullptr;
    for (int32_t i = 0; i < n; ++i) {
        const PDFObj element = body->GetAt(i);
        switch (KindOf(element)) {
        case kPDFInteger:
        case kPDFReal:
        case kPDFBoolean:
        // A nested procedure is pushed unexecuted; it becomes an operand that if or ifelse pops
        // later.
        case kPDFArray:
            Push(element);
            break;
        case kPDFName: {
            // Tracing frames the operator: one line with the operands and the name before it, one
            // with the result after it.
            const PDFName name = element.GetName();
            if (tracing)
                TraceStack(name);
            ExecuteOperator(name);
            if (tracing)
                TraceStack(nullptr);
            break;
        }
        // Elements of other kinds are skipped without an error.
        default:
            break;
        }
    }
    level_ = outer;
}

// Operands are popped in reverse, the last one pushed first. The declarators in a line such as b =
// Pop(), a = Pop() are evaluated from left to right, so their order must not be changed: 7 2 sub
// gives b = 2, a = 7 and the result 5.
void PDFFunctionType4Trafo::ExecuteOperator(PDFName name)
{
    using namespace PDFCalculatorFunctionLocal;
    constexpr double kDegrees = 57.29577951308232, kRadians = 0.017453292519943295;
    const int32_t code = name ? OperatorCode(name) : 0;
    switch (code) {
    case kPDFName_abs: {
        const PDFObj x = Pop();
        if (IsInt(x)) {
            // In 64 bits the absolute value of -2147483648 does not overflow; at 2147483648 it is
            // no longer small and is pushed as a real.
            const int64_t v = x.GetInt();
            PushArithmetic(static_cast<double>(std::llabs(v)), std::llabs(v), true);
        } else {
            PushReal(std::fabs(x.GetReal()));
        }
        break;
    }
    case kPDFName_neg: {
        const PDFObj x = Pop();
        if (IsInt(x)) {
            // Widened before the negation, since the smallest 32-bit integer has no positive
            // counterpart.
            const int64_t v = -static_cast<int64_t>(x.GetInt());
            PushArithmetic(static_cast<double>(v), v, true);
        } else {
            PushReal(-x.GetReal());
        }
        break;
    }
    case kPDFName_add:
    case kPDFName_sub:
    case kPDFName_mul: {
        const PDFObj b = Pop(), a = Pop();
        // One real operand is enough to make the result real. Sums and products of two 32-bit
        // integers fit into the 64-bit value passed along.
        const bool integral = IsInt(a) && IsInt(b);
        const double x = a.GetReal(), y = b.GetReal();
        if (code == kPDFName_add)
            PushArithmetic(x + y, integral ? int64_t(a.GetInt()) + b.GetInt() : 0, integral);
        else if (code == kPDFName_sub)
            PushArithmetic(x - y, integral ? int64_t(a.GetInt()) - b.GetInt() : 0, integral);
        else
            PushArithmetic(x * y, integral ? int64_t(a.GetInt()) * b.GetInt() : 0, integral);
        break;
    }
    case kPDFName_div: {
        const PDFObj b = Pop(), a = Pop();
        // Both operands are narrowed to float before the test for 0. The quotient is a real even
        // when it is whole: 6 3 div gives 2 as a real.
        const float y = static_cast<float>(b.GetReal()), x = static_cast<float>(a.GetReal());
        if (y == 0)
            RaiseError();
        PushReal(static_cast<double>(x) / y);
        break;
    }
    case kPDFName_idiv:
    case kPDFName_mod: {
        // Division truncates towards zero and the remainder takes the sign of the dividend: -7 2
        // idiv gives -3 and -7 2 mod gives -1.
        const int64_t b = Pop().GetInt(), a = Pop().GetInt();
        if (b == 0)
            RaiseError();
        // In 64 bits, so the one quotient beyond 32 bits (the smallest integer by -1) saturates.
        PushInt(code == kPDFName_idiv ? Saturate(static_cast<double>(a / b)) : a % b);
        break;
    }
    case kPDFName_atan: {
        const double den = Pop().GetReal(), num = Pop().GetReal();
        // atan2 returns negative angles for the lower half plane, which are moved up by a full
        // turn: numerator -1 over denominator 0 gives -90 and then 270.
        double angle = std::atan2(num, den) * kDegrees;
        if (angle < 0)
            angle += 360;
        PushReal(angle);
        break;
    }
    case kPDFName_cos:
        // Angles are in degrees on the operand stack, so they are converted before the library
        // call.
        PushReal(std::cos(Pop().GetReal() * kRadians));
        break;
    case kPDFName_sin:
        PushReal(std::sin(Pop().GetReal() * kRadians));
        break;
    case kPDFName_sqrt: {
        const double x = Pop().GetReal();
        if (x < 0)
            RaiseError();
        PushReal(std::sqrt(x));
        break;
    }
    case kPDFName_ln:
    case kPDFName_log: {
        const float x = static_cast<float>(Pop().GetReal());
        // Written as a negation so that NaN raises along with 0 and negative numbers.
        if (!(x > 0))
            RaiseError();
        PushReal(code == kPDFName_ln ? std::log(static_cast<double>(x)) : std::log10(static_cast<double>(x)));
        break;
    }
    case kPDFName_exp: {
        // Differs from PostScript, which raises for a negative base with a non-integral
        // exponent: such a power gives 0.
        const double e = static_cast<float>(Pop().GetReal()), base = static_cast<float>(Pop().GetReal());
        // A negative base needs a whole exponent: -2 3 exp gives -8, while -8 0.5 exp gives 0.
        if (base >= 0 || e == std::trunc(e))
            PushReal(std::pow(base, e));
        else
            PushReal(0.0);
        break;
    }
    case kPDFName_cvi: {
        const PDFObj x = Pop();
        // A real is cut towards zero and held within 32 bits: -3.7 gives -3 and 3e9 gives
        // 2147483647.
        PushInt(IsInt(x) ? x.GetInt() : Saturate(std::trunc(x.GetReal())));
        break;
    }
    case kPDFName_cvr:
        PushReal(Pop().GetReal());
        break;
    case kPDFName_ceiling:
    case kPDFName_floor:
    case kPDFName_round:
    case kPDFName_truncate: {
        const PDFObj x = Pop();
        // Integers go back unchanged and remain integers; a real remains a real after rounding.
        // For round, 2.5 gives 3 and -2.5 gives -3.
        if (IsInt(x)) {
            Push(x);
            break;
        }
        const double v = static_cast<float>(x.GetReal());
        double r;
        if (code == kPDFName_ceiling)
            r = std::ceil(v);
        else if (code == kPDFName_floor)
            r = std::floor(v);
        else if (code == kPDFName_round)
            // Halves go away from zero, unlike PostScript's round, which takes them upwards.
            r = std::copysign(std::trunc(std::fabs(v) + 0.5), v);
        else
            r = std::trunc(v);
        PushReal(r);
        break;
    }
    case kPDFName_and:
    case kPDFName_or:
    case kPDFName_xor: {
        const PDFObj b = Pop(), a = Pop();
        // Two booleans are combined logically, other pairs bit by bit as integers: 12 10 gives 8
        // for and, 14 for or, 6 for xor.
        if (IsBool(a) && IsBool(b)) {
            const bool x = a.GetBool(), y = b.GetBool();
            PushBool(code == kPDFName_and ? (x && y) : code == kPDFName_or ? (x || y) : (x != y));
        } else {
            const int32_t x = a.GetInt(), y = b.GetInt();
            PushInt(code == kPDFName_and ? (x & y) : code == kPDFName_or ? (x | y) : (x ^ y));
        }
        break;
    }
    case kPDFName_not: {
        const PDFObj x = Pop();
        // A boolean is inverted logically, a number in all its bits: 5 not gives -6.
        if (IsBool(x))
            PushBool(!x.GetBool());
        else
            PushInt(~x.GetInt());
        break;
    }
    case kPDFName_bitshift: {
        // Held in 64 bits so that -shift cannot overflow, even for the smallest 32-bit count.
        const int64_t shift = Pop().GetInt();
        const int32_t v = Pop().GetInt();
        int32_t r;
        // Positive counts shift left, negative ones right with the sign kept: -16 -2 bitshift
        // gives -4. Counts of 32 and more are handled apart because C++ does not define them for a
        // 32-bit value; the results are what shifting out every bit would leave.
        if (shift >= 32)
            r = 0;
        else if (shift >= 0)
            r = static_cast<int32_t>(static_cast<uint32_t>(v) << shift);
        else if (shift <= -32)
            r = v < 0 ? -1 : 0;
        else
            r = v >> -shift;
        PushInt(r);
        break;
    }
    case kPDFName_eq:
    case kPDFName_ne: {
        const PDFObj b = Pop(), a = Pop();
        bool same;
        // Operands of different types are compared as reals, so the integer 2 equals the real 2.0.
        if (IsBool(a) && IsBool(b))
            same = a.GetBool() == b.GetBool();
        else if (IsInt(a) && IsInt(b))
            same = a.GetInt() == b.GetInt();
        else
            same = a.GetReal() == b.GetReal();
        PushBool(code == kPDFName_eq ? same : !same);
        break;
    }
    case kPDFName_gt:
    case kPDFName_ge:
    case kPDFName_lt:
    case kPDFName_le: {
        const PDFObj b = Pop(), a = Pop();
        // Reduces the comparison to -1, 0 or 1, with 2 for an unordered pair. NaN thus makes all
        // four operators false.
        int32_t order;
        if (IsInt(a) && IsInt(b)) {
            const int32_t x = a.GetInt(), y = b.GetInt();
            order = x < y ? -1 : x > y ? 1 : 0;
        } else {
            const double x = a.GetReal(), y = b.GetReal();
            order = x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;
        }
        bool result;
        if (code == kPDFName_gt)
            result = order == 1;
        else if (code == kPDFName_ge)
            result = order == 1 || order == 0;
        else if (code == kPDFName_lt)
            result = order == -1;
        else
            result = order == -1 || order == 0;
        PushBool(result);
        break;
    }
    case kPDFName_true:
    case kPDFName_false:
        PushBool(code == kPDFName_true);
        break;
    case kPDFName_if: {
        // The procedure lies above the condition. Both are off the stack before it runs, so it
        // finds the operands below them, and the local copy holds the procedure while its slot is
        // reused.
        const PDFObj procedure = Pop();
        if (Pop().GetBool())
            ExecuteLevel(procedure, level_ + 1);
        break;
    }
    case kPDFName_ifelse: {
        // The procedure for true was pushed first and therefore lies second from the top.
        const PDFObj second = Pop(), first = Pop();
        ExecuteLevel(Pop().GetBool() ? first : second, level_ + 1);
        break;
    }
    case kPDFName_copy: {
        const int32_t n = Pop().GetInt();
        if (n <= 0)
            break;
        if (n > depth_)
            HLRaise(IndexError, nullptr, PDFFunctionTrafo::kSource, 430);
        // Fixed before the loop because each Push moves depth_. With 1 2 3 on the stack, 2 copy
        // gives 1 2 3 2 3.
        const int32_t base = depth_ - n;
        for (int32_t i = 0; i < n; ++i)
            Push(stack_[base + i]);
        break;
    }
    case kPDFName_dup:
        // Nothing is popped here, so the empty stack that Pop would catch has to be tested
        // explicitly.
        if (depth_ < 1)
            HLRaise(IndexError, nullptr, PDFFunctionTrafo::kSource, 438);
        Push(stack_[depth_ - 1]);
        break;
    case kPDFName_exch: {
        const PDFObj b = Pop(), a = Pop();
        Push(b);
        Push(a);
        break;
    }
    case kPDFName_index: {
        const int32_t n = Pop().GetInt();
        // The count itself is already gone from depth_, so 0 means the top entry. 10 20 30 2 index
        // pushes 10.
        if (n < 0 || n >= depth_)
            HLRaise(IndexError, nullptr, PDFFunctionTrafo::kSource, 450);
        Push(stack_[depth_ - 1 - n]);
        break;
    }
    case kPDFName_pop:
        Pop();
        break;
    case kPDFName_roll: {
        const int32_t j = Pop().GetInt(), n = Pop().GetInt();
        if (n <= 0)
            break;
        if (n > depth_)
            HLRaise(IndexError, nullptr, PDFFunctionTrafo::kSource, 462);
        // Brings the count into 0 to n - 1, since the remainder keeps the sign of j. A positive j
        // moves entries from the top to the bottom of the group: a b c 3 1 roll gives c a b, and
        // with -1 the shift is 2 and the result b c a.
        int32_t shift = j % n;
        if (shift < 0)
            shift += n;
        PDFObj* last = stack_ + depth_;
        std::rotate(last - n, last - shift, last);
        break;
    }
    // An unknown name is ignored and leaves the stack as it was.
    default:
        break;
    }
}

// Lists the stack from the bottom, separated by tabs. With a name the line shows the state before
// the operator and ends with that name; with null it starts with an arrow and is followed by a
// blank line.
void PDFFunctionType4Trafo::TraceStack(PDFName name)
{
    HLStream* trace = trace_.GetPtr();
    if (!trace)
        return;
    // The document is needed to turn entries into text, so an empty stack can be traced without
    // one.
    if (depth_ > 0 && !doc_.GetPtr())
        HLRaise(PtrInvalid, nullptr, PDFFunctionTrafo::kSource, 480);
    HLString line(name ? "\t" : "-->\t");
    for (int32_t i = 0; i < depth_; ++i) {
        if (i > 0)
            line += "\t";
        line += doc_->ObjectToText(stack_[i]);
    }
    if (name) {
        line += "\t";
        line += PDFNameToString(name);
    } else {
        line += "\n";
    }
    line += "\n";
    uint32_t written = 0;
    trace->Write(line.GetCString(), static_cast<uint32_t>(line.GetLength()), &written);
}
