// The formula evaluator over matrices: matrix literals, inversion and transposition.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "HLMath/HLEvaluate.h"
#include "HLCore/HLRandom.h"

namespace {

constexpr const char* kHLEvaluateMatrixSource = "Source/HLMath/HLEvaluate";

bool Is(const HLString& name, const char* text)
{
    return std::strcmp(name.GetCString(), text) == 0;
}

// The scalar functions that the matrix table takes over for one 1 x 1 argument.
bool ScalarFunction(const HLString& name, double x, double& result)
{
    const char* n = name.GetCString();
    // An unknown name returns false with the result untouched, which leaves the raise to the
    // caller. Arguments outside a function's domain do not raise here: sqrt of -1 gives NaN. frac
    // keeps the sign, so -1.25 gives -0.25, and rnd draws from the engine-wide generator, so a
    // call shifts the sequence for its other users.
    if (!std::strcmp(n, "exp"))
        result = std::exp(x);
    else if (!std::strcmp(n, "sin"))
        result = std::sin(x);
    else if (!std::strcmp(n, "cos"))
        result = std::cos(x);
    else if (!std::strcmp(n, "tan"))
        result = std::tan(x);
    else if (!std::strcmp(n, "abs") || !std::strcmp(n, "fabs"))
        result = std::fabs(x);
    else if (!std::strcmp(n, "log"))
        result = std::log(x);
    else if (!std::strcmp(n, "log10"))
        result = std::log10(x);
    else if (!std::strcmp(n, "sqrt"))
        result = std::sqrt(x);
    else if (!std::strcmp(n, "frac"))
        result = x - std::trunc(x);
    else if (!std::strcmp(n, "rnd"))
        result = HLEvaluatorRandom().UniformRange(0, x);
    else
        return false;
    return true;
}

// The value plus 0.5, truncated toward zero. A value beyond the integers (or NaN) becomes an index
// that no matrix has, so the element read raises instead of converting out of range.
int32_t ElementIndex(double value)
{
    // With 0.5 added first, 1.4 becomes 1 and 1.5 becomes 2, so a computed index that falls a
    // little short, such as 1.9999, still reaches element 2.
    const double index = std::trunc(value + 0.5);
    // Written as a negation because NaN fails every comparison and has to end up here too.
    if (!(index >= -1))
        return -1;
    if (index > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(index);
}

}  // namespace

bool HLEvaluateMatrix::IsScalar(const HLMatrix& matrix)
{
    return matrix.GetHeight() == 1 && matrix.GetWidth() == 1;
}

HLMatrix HLEvaluateMatrix::FromScalar(double value)
{
    HLMatrix m(1, 1, 0);
    m.GetRef(0, 0) = value;
    return m;
}

HLMatrix HLEvaluateMatrix::NumberValue()
{
    return FromScalar(TokenNumber());
}

HLMatrix HLEvaluateMatrix::ParseMatrix()
{
    return ParseMatrixLiteral();
}

HLString HLEvaluateMatrix::ToText(const HLMatrix& matrix, const char* format)
{
    if (!format)
        format = " %g";
    HLString text("["), value;
    // The rows 1 2 and 3 4 come out as "[ 1 2; 3 4 ]". The blank before each number belongs to the
    // format, so a format without one runs the numbers together.
    for (int32_t r = 0; r < matrix.GetHeight(); ++r) {
        if (r > 0)
            text += ';';
        for (int32_t c = 0; c < matrix.GetWidth(); ++c)
            text += value.Format(format, matrix.Get(r, c));
    }
    text += " ]";
    return text;
}

HLMatrix HLEvaluateMatrix::ParseMatrixLiteral()
{
    if (kind_ != kHLTokenMatrixOpen)
        HLRaise(FormatErr, nullptr, kHLEvaluateMatrixSource, 1099);
    HLMatrix result = FromScalar(0);
    // Both counts grow during the reading: in "[1 2; 3 4]" the 2 after the first element widens
    // the matrix to two columns, and the ";" adds the second row.
    int32_t rows = 1, columns = 1;
    for (int32_t r = 0; r < rows; ++r) {
        NextToken();  // past "[" or the separator that ended the row before
        for (int32_t c = 0; c < columns; ++c) {
            HLMatrix element = ParsePrimary();
            if (!IsScalar(element))
                HLRaise(WrongDataType, nullptr, kHLEvaluateMatrixSource, 1111);
            result.GetRef(r, c) = element.Get(0, 0);
            // The first row's length sets the width; its elements are separated by blanks.
            if (r == 0 && kind_ != kHLTokenSeparator && kind_ != kHLTokenMatrixClose) {
                ++columns;
                // The elements already stored must survive this call, since the literal is filled
                // one element at a time.
                result.SetSize(rows, columns);
            }
        }
        if (kind_ == kHLTokenSeparator) {
            ++rows;
            result.SetSize(rows, columns);
        }
    }
    // A later row longer than the first ends here: in "[1 2; 3 4 5]" the token after the 4 is
    // neither a separator nor "]", so no row is added and the loop stops. On success "]" is still
    // the current token, and the caller has to step past it.
    if (kind_ != kHLTokenMatrixClose)
        HLRaise(FormatErr, nullptr, kHLEvaluateMatrixSource, 1126);
    return result;
}

HLMatrix HLEvaluateMatrix::CallFunction(const HLString& name, const HLArray<HLMatrix>& arguments)
{
    const int32_t n = arguments.GetCount();
    if (n == 1) {
        const HLMatrix& x = arguments.GetAt(0);
        if (Is(name, "+") || Is(name, "~"))
            return x;
        if (Is(name, "-"))
            return -1.0 * x;
        if (Is(name, "!"))
            return PseudoInverse(x, 1e-6);
        if (Is(name, "inv"))
            return Inverse(x);
        if (Is(name, "trans"))
            return Transpose(x);
        if (Is(name, "min"))
            return FromScalar(x.Min());
        if (Is(name, "max"))
            return FromScalar(x.Max());
        if (Is(name, "sum"))
            return FromScalar(x.Sum());
        if (Is(name, "avg"))
            return FromScalar(x.Mean());
        // The names tested from here on are defined for 1 x 1 arguments only. A call with one
        // argument returns or raises within this block and does not reach the variable lookup
        // below.
        if (!IsScalar(x))
            HLRaise(UndefProc, name.GetCString(), kHLEvaluateMatrixSource, 1053);
        double value = 0;
        if (ScalarFunction(name, x.Get(0, 0), value))
            return FromScalar(value);
        HLRaise(UndefProc, name.GetCString(), kHLEvaluateMatrixSource, 1050);
    }
    if (n == 2) {
        const HLMatrix& a = arguments.GetAt(0);
        const HLMatrix& b = arguments.GetAt(1);
        if (Is(name, "+"))
            return IsScalar(b) ? a + b.Get(0, 0) : a + b;
        if (Is(name, "-"))
            return IsScalar(b) ? a - b.Get(0, 0) : a - b;
        if (Is(name, "*")) {
            // A 1 x 1 operand on either side scales the other matrix; the matrix product would
            // demand matching inner dimensions instead.
            if (IsScalar(a))
                return a.Get(0, 0) * b;
            if (IsScalar(b))
                return b.Get(0, 0) * a;
            return a * b;
        }
        // The pseudo-inverse stands on the right because matrix products do not commute.
        if (Is(name, "/"))
            return IsScalar(b) ? a / b.Get(0, 0) : a * PseudoInverse(b, 1e-6);
        if (Is(name, "^")) {
            if (!IsScalar(b))
                HLRaise(UndefProc, name.GetCString(), kHLEvaluateMatrixSource, 989);
            return ElementPow(a, b.Get(0, 0));
        }
        // The comparison covers the whole matrices and gives a single 1 or 0, not one per element.
        if (Is(name, "=="))
            return FromScalar(MatrixEqual(a, b) ? 1 : 0);
        // A variable's name with two arguments reads one element, counted from 0: m(1, 0.6) is row
        // 1, column 1. The operators above are matched first.
        if (variables_.Contains(name)) {
            if (!IsScalar(a) || !IsScalar(b))
                HLRaise(WrongDataType, nullptr, kHLEvaluateMatrixSource, 1001);
            const HLMatrix& m = variables_.Get(name);
            const int32_t row = ElementIndex(a.Get(0, 0));
            const int32_t column = ElementIndex(b.Get(0, 0));
            return FromScalar(m.Get(row, column));
        }
    }
    HLRaise(UndefProc, name.GetCString(), kHLEvaluateMatrixSource, 1059);
}
