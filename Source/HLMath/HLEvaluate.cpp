/*
 * Converts numbers to and from text in several bases and evaluates formulas by recursive descent.
 * NextToken turns the text into one current token, held in kind_ and token_. The parse methods run
 * from ParseSum through ParseProduct and ParsePower to ParsePrimary, and each returns with the
 * first token it did not use as the current one. Operators and named functions both end in the
 * virtual-style hook CallFunction, which HLEvaluateDouble fills with scalar arithmetic. Variables
 * live in the evaluator and stay from one evaluation to the next until cleared.
 */
#include "HLMath/HLEvaluate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HLCore/HLClamp.h"
#include "HLCore/HLRandom.h"

namespace {

constexpr const char* kHLEvaluateSource = "Source/HLMath/HLEvaluate";

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool HLEvaluateIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsWordChar(char c)
{
    return IsLetter(c) || HLEvaluateIsDigit(c) || c == '.';
}

bool IsNumberEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0;
}

// Letters of either case count from 10 to 35, whatever the base; callers have to refuse values not
// below their base.
int32_t DigitValue(char c)
{
    if (HLEvaluateIsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return -1;
}

// Skips blanks, line ends and zero characters at both ends, the sign and, for base 0, the prefix.
struct NumberText
{
    // Both pointers lead into the buffer of the string that was passed in, so they hold only while
    // that string lives unchanged.
    const char* begin;
    const char* end;
    bool negative = false;
    int32_t base;
};

NumberText PrepareNumber(const HLString& text, int32_t base)
{
    const char* s = text.GetCString();
    const char* e = s + text.GetLength();
    while (s < e && IsNumberEnd(*s))
        ++s;
    while (e > s && IsNumberEnd(e[-1]))
        --e;
    NumberText n{s, e, false, base};
    if (n.begin < n.end && (*n.begin == '-' || *n.begin == '+')) {
        n.negative = *n.begin == '-';
        ++n.begin;
    }
    // The prefix is looked for after the sign, so -0x1F gives a negative number in base 16 with
    // the digits 1F. Any other base is taken as given and no prefix is skipped.
    if (base == 0) {
        n.base = 10;
        if (n.end - n.begin >= 2 && n.begin[0] == '0') {
            if (n.begin[1] == 'b' || n.begin[1] == 'B') {
                n.base = 2;
                n.begin += 2;
            } else if (n.begin[1] == 'x' || n.begin[1] == 'X') {
                n.base = 16;
                n.begin += 2;
            }
        }
    }
    return n;
}

}  // namespace

double HLTextToNumber(const HLString& text, int32_t base)
{
    NumberText n = PrepareNumber(text, base);
    if (n.begin >= n.end)
        return 0;
    int32_t digits = 0;
    // The digits before the separator fix the weight of the first one. For 12.5 there are two, so
    // the weights are 10, 1 and 0.1; for .5 there are none and the weight starts at 0.1.
    for (const char* p = n.begin; p < n.end && *p != '.' && *p != ',' && !IsNumberEnd(*p); ++p)
        ++digits;
    double weight = std::pow(static_cast<double>(n.base), digits - 1);
    double value = 0;
    for (const char* p = n.begin; p < n.end && !IsNumberEnd(*p); ++p) {
        // Both point and comma are accepted as decimal separator and merely stepped over, since
        // the weights already account for the position.
        if (*p == '.' || *p == ',')
            continue;
        int32_t d = DigitValue(*p);
        // Any other character raises, so an exponent as in 1e3 is refused in base 10, where e has
        // the value 14.
        if (d < 0 || d >= n.base)
            HLRaise(FormatErr, nullptr, kHLEvaluateSource, 157);
        value += d * weight;
        weight /= n.base;
    }
    return n.negative ? -value : value;
}

// Stops quietly at the first character that is no digit of the base, where HLTextToNumber raises:
// 12abc gives 12 in base 10, and text without digits gives 0.
int64_t HLTextToInteger(const HLString& text, int32_t base)
{
    NumberText n = PrepareNumber(text, base);
    int64_t value = 0;
    for (const char* p = n.begin; p < n.end; ++p) {
        int32_t d = DigitValue(*p);
        if (d < 0 || d >= n.base)
            break;
        value = value * n.base + d;
    }
    return n.negative ? -value : value;
}

HLString HLIntegerToText(int64_t value, int32_t base, bool prefix)
{
    if (base < 2 || base > 36)
        base = 10;
    // Negating in unsigned arithmetic keeps the smallest int64_t valid, whose magnitude does not
    // fit the signed type.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The longest case is base 2 with 64 digits, which fits.
    char digits[72];
    int32_t n = 0;
    // The loop runs at least once, so zero yields a digit. Digits come out lowest first and are
    // written back in reverse below: 255 in base 16 gives FF.
    do {
        uint64_t d = magnitude % static_cast<uint64_t>(base);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        magnitude /= static_cast<uint64_t>(base);
    } while (magnitude);
    HLString text;
    if (value < 0)
        text += '-';
    if (prefix && base == 2)
        text += "0b";
    else if (prefix && base == 16)
        text += "0x";
    while (n > 0)
        text += digits[--n];
    return text;
}

// Decimals are cut off, not rounded: 2.75 with one decimal gives 2.7. The integer part passes
// through int64_t, so the value has to fit its range.
HLString HLDoubleToText(double value, int32_t decimals, int32_t base, bool prefix)
{
    if (base < 2 || base > 36)
        base = 10;
    double magnitude = std::fabs(value);
    double whole = std::trunc(magnitude);
    // The sign is written for values between -1 and 0 too, whose integer part is 0.
    HLString text = HLIntegerToText(static_cast<int64_t>(whole), base, prefix);
    if (value < 0)
        text = HLString("-") + text;
    if (decimals > 0) {
        HLString fraction;
        double rest = magnitude - whole;
        for (int32_t i = 0; i < decimals; ++i) {
            rest *= base;
            int32_t d = static_cast<int32_t>(std::floor(rest));
            if (d >= base)
                d = base - 1;
            rest -= d;
            fraction += static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        }
        int32_t keep = fraction.GetLength();
        // Trailing zeros are dropped, and the point with them if nothing remains: 1.5 with four
        // decimals stays 1.5, and 2 stays 2.
        while (keep > 0 && fraction.GetCString()[keep - 1] == '0')
            --keep;
        if (keep > 0) {
            text += '.';
            text += fraction.Left(keep);
        }
    }
    return text;
}

template <typename T>
HLEvaluateBase<T>::HLEvaluateBase()
{
    // The position in this table is the token kind, so its order has to follow the enumerators.
    // Call uses the text of a kind as the function name it hands to CallFunction.
    static const char* const kTexts[kHLTokenTilde + 1] = {"", "", "", "", "[", "]", "(", ")", "=", "+=", "-=",
                                                         "*=", "/=", "+", "-", "*", "/", "^", "==", "<", ">", "!", "~"};
    for (int32_t i = 0; i <= kHLTokenTilde; ++i)
        operators_[i] = kTexts[i];
}

template <typename T>
HLEvaluateBase<T>::NestingGuard::NestingGuard(int32_t& depth) : depth_(depth)
{
    // An object whose constructor is left by an exception is not destroyed, so the count has to be
    // taken back here before raising.
    if (++depth_ > kMaxDepth) {
        --depth_;
        HLRaise(FormatErr, "Formula nested too deeply", kHLEvaluateSource, 1000);
    }
}

template <typename T>
void HLEvaluateBase<T>::SetText(const HLString& text)
{
    expression_ = text;
    position_ = 0;
}

// Runs the statements in order and returns the value of the last one, or ZeroValue if there is
// none: a=2; a*3 gives 6. A comma separates statements too, so 1,5 gives 5.
template <typename T>
T HLEvaluateBase<T>::Evaluate()
{
    T result = ZeroValue();
    position_ = 0;
    // An evaluation that ended early may have left a count behind, so each one starts from zero.
    depth_ = 0;
    NextToken();
    while (kind_ != kHLTokenEnd) {
        if (kind_ != kHLTokenSeparator) {
            result = ParseSum();
            if (kind_ == kHLTokenEnd)
                break;
            // After a complete statement only a separator or the end may follow; text such as 2 3
            // raises.
            if (kind_ != kHLTokenSeparator)
                HLRaise(FormatErr, nullptr, kHLEvaluateSource, 303);
        }
        NextToken();
    }
    return result;
}

template <typename T>
T HLEvaluateBase<T>::EvaluateText(const HLString& text)
{
    SetText(text);
    return Evaluate();
}

template <typename T>
void HLEvaluateBase<T>::ClearVariables()
{
    variables_.Clear();
}

template <typename T>
void HLEvaluateBase<T>::SetVariable(const HLString& name, const T& value)
{
    variables_.GetOrAdd(name) = value;
}

template <typename T>
T HLEvaluateBase<T>::GetVariable(const HLString& name)
{
    int32_t i = variables_.IndexOfKey(name);
    if (i < 0)
        HLRaise(StringInvalid, (HLString("Undefined: ") + name).GetCString(), kHLEvaluateSource, 750);
    return variables_.GetValues().GetAt(i);
}

// Scans the text without evaluating it. The name matters only for name and number tokens. The scan
// moves the read position, which Evaluate sets back to the start, and an unknown character raises
// here as well.
template <typename T>
bool HLEvaluateBase<T>::ContainsToken(int32_t kind, const HLString& name)
{
    position_ = 0;
    for (;;) {
        NextToken();
        if (kind_ == kind && ((kind != kHLTokenName && kind != kHLTokenNumber) || token_ == name))
            return true;
        if (kind_ == kHLTokenEnd)
            return false;
    }
}

template <typename T>
char HLEvaluateBase<T>::CurrentChar()
{
    // Zero stands for the end of the text, and the scanning loops stop at it; a zero character
    // inside the text therefore ends the formula too.
    if (position_ < 0 || position_ >= expression_.GetLength())
        return 0;
    return expression_.GetCString()[position_];
}

template <typename T>
char HLEvaluateBase<T>::NextChar()
{
    ++position_;
    return CurrentChar();
}

template <typename T>
HLString HLEvaluateBase<T>::ReadWord()
{
    int32_t start = position_;
    // Digits and points continue a name, and letters continue a number. That way 0x1F is read as
    // one number, while 2x also becomes one and fails when it is converted.
    while (IsWordChar(CurrentChar()))
        ++position_;
    return expression_.Mid(start, position_ - start);
}

template <typename T>
void HLEvaluateBase<T>::NextToken()
{
    char c = CurrentChar();
    while (c == ' ' || c == '\t')
        c = NextChar();
    // The comment stops before the line end, which then counts as a separator, so the statement
    // ahead of the comment is closed.
    if (c == '#') {
        while (c && c != '\n' && c != '\r')
            c = NextChar();
    }
    if (c == 0) {
        kind_ = kHLTokenEnd;
        return;
    }
    if (IsLetter(c) || HLEvaluateIsDigit(c) || c == '.') {
        kind_ = IsLetter(c) ? kHLTokenName : kHLTokenNumber;
        token_ = ReadWord();
        return;
    }
    // This already steps past c. Tokens of one character can return directly; only those that may
    // be followed by = break out of the switch, so that the second character is consumed at the
    // end.
    char next = NextChar();
    switch (c) {
    case ',':
    case ';':
    case '\n':
    case '\r':
        kind_ = kHLTokenSeparator;
        return;
    case '[':
        kind_ = kHLTokenMatrixOpen;
        return;
    case ']':
        kind_ = kHLTokenMatrixClose;
        return;
    case '(':
        kind_ = kHLTokenOpen;
        return;
    case ')':
        kind_ = kHLTokenClose;
        return;
    case '^':
        kind_ = kHLTokenPower;
        return;
    case '<':
        kind_ = kHLTokenLess;
        return;
    case '>':
        kind_ = kHLTokenGreater;
        return;
    case '!':
        kind_ = kHLTokenNot;
        return;
    case '~':
        kind_ = kHLTokenTilde;
        return;
    case '=':
        kind_ = next == '=' ? kHLTokenEqual : kHLTokenAssign;
        break;
    case '+':
        kind_ = next == '=' ? kHLTokenAddAssign : kHLTokenPlus;
        break;
    case '-':
        kind_ = next == '=' ? kHLTokenSubAssign : kHLTokenMinus;
        break;
    case '*':
        kind_ = next == '=' ? kHLTokenMulAssign : kHLTokenTimes;
        break;
    case '/':
        kind_ = next == '=' ? kHLTokenDivAssign : kHLTokenDivide;
        break;
    default:
        HLRaise(FormatErr, nullptr, kHLEvaluateSource, 442);
    }
    if (next == '=')
        NextChar();
}

template <typename T>
T HLEvaluateBase<T>::Call(int32_t operatorKind, const T& a)
{
    HLArray<T> arguments(1);
    arguments.ElementAt(0) = a;
    return CallFunction(operators_[operatorKind], arguments);
}

template <typename T>
T HLEvaluateBase<T>::Call(int32_t operatorKind, const T& a, const T& b)
{
    HLArray<T> arguments(2);
    arguments.ElementAt(0) = a;
    arguments.ElementAt(1) = b;
    return CallFunction(operators_[operatorKind], arguments);
}

// Comparisons share one level with plus and minus and are taken from left to right: 1+2<4-1 is
// ((1+2)<4)-1, which gives 0.
template <typename T>
T HLEvaluateBase<T>::ParseSum()
{
    T left = ParseProduct();
    while (kind_ == kHLTokenPlus || kind_ == kHLTokenMinus || kind_ == kHLTokenEqual || kind_ == kHLTokenLess ||
           kind_ == kHLTokenGreater) {
        // The operator has to be remembered, as reading the next token overwrites kind_.
        int32_t op = kind_;
        NextToken();
        T right = ParseProduct();
        left = Call(op, left, right);
    }
    return left;
}

template <typename T>
T HLEvaluateBase<T>::ParseProduct()
{
    T left = ParsePower();
    while (kind_ == kHLTokenTimes || kind_ == kHLTokenDivide) {
        int32_t op = kind_;
        NextToken();
        T right = ParsePower();
        left = Call(op, left, right);
    }
    return left;
}

template <typename T>
T HLEvaluateBase<T>::ParsePower()
{
    T base = ParsePrimary();
    if (kind_ != kHLTokenPower)
        return base;
    NextToken();
    NestingGuard nesting(depth_);
    // The recursion groups powers from the right, so 2^3^2 is 2^9 = 512. A sign belongs to the
    // primary and binds tighter than the power: -2^2 gives 4.
    T exponent = ParsePower();
    return Call(kHLTokenPower, base, exponent);
}

template <typename T>
T HLEvaluateBase<T>::ParsePrimary()
{
    switch (kind_) {
    case kHLTokenNumber: {
        T value = NumberValue();
        NextToken();
        return value;
    }
    case kHLTokenMatrixOpen: {
        NestingGuard nesting(depth_);
        T value = ParseMatrix();
        // Steps past the matrix, so an implementation of ParseMatrix has to return with the
        // closing bracket still current.
        NextToken();
        return value;
    }
    case kHLTokenOpen: {
        NestingGuard nesting(depth_);
        NextToken();
        T value = ParseSum();
        if (kind_ != kHLTokenClose)
            HLRaise(FormatErr, nullptr, kHLEvaluateSource, 692);
        NextToken();
        return value;
    }
    case kHLTokenPlus:
    case kHLTokenMinus:
    case kHLTokenNot:
    case kHLTokenTilde: {
        int32_t op = kind_;
        NestingGuard nesting(depth_);
        NextToken();
        T operand = ParsePrimary();
        return Call(op, operand);
    }
    case kHLTokenName: {
        // Copied because the next token may overwrite token_, and the name is needed after it to
        // tell a call, an assignment and a plain variable apart.
        HLString name = token_;
        NextToken();
        switch (kind_) {
        case kHLTokenOpen: {
            HLArray<T> arguments = ParseArguments();
            T value = CallFunction(name, arguments);
            // ParseArguments returns with the closing parenthesis current; it is passed only here,
            // after the call.
            NextToken();
            return value;
        }
        // An assignment is itself a value, so a=b=3 sets both variables. It takes in the whole sum
        // to its right: 2*a=3+1 sets a to 4 and gives 8.
        case kHLTokenAssign: {
            NextToken();
            T value = ParseSum();
            SetVariable(name, value);
            return value;
        }
        case kHLTokenAddAssign:
        case kHLTokenSubAssign:
        case kHLTokenMulAssign:
        case kHLTokenDivAssign: {
            // Maps a compound assignment to its operator by offset, which needs both groups of
            // four enumerators in the same order: plus, minus, times, divide.
            int32_t op = kHLTokenPlus + (kind_ - kHLTokenAddAssign);
            NextToken();
            // The old value is read before the right side is evaluated, so an undefined name
            // raises first, and an assignment to the same name on the right does not alter the
            // left operand.
            T current = GetVariable(name);
            T operand = ParseSum();
            T value = Call(op, current, operand);
            SetVariable(name, value);
            return value;
        }
        default:
            return GetVariable(name);
        }
    }
    default:
        HLRaise(FormatErr, nullptr, kHLEvaluateSource, 696);
    }
}

// Returns with the closing parenthesis as current token. At least one argument is needed, since an
// empty pair of parentheses fails in ParseSum. Semicolons separate arguments as well as commas.
template <typename T>
HLArray<T> HLEvaluateBase<T>::ParseArguments()
{
    if (kind_ != kHLTokenOpen)
        HLRaise(FormatErr, nullptr, kHLEvaluateSource, 804);
    HLArray<T> arguments;
    for (;;) {
        NextToken();
        arguments.Add(ParseSum());
        if (kind_ == kHLTokenClose)
            return arguments;
        if (kind_ != kHLTokenSeparator)
            HLRaise(FormatErr, nullptr, kHLEvaluateSource, 814);
    }
}

// This and the two methods below raise by default; an evaluator replaces those that its kind of
// value supports.
template <typename T>
T HLEvaluateBase<T>::CallFunction(const HLString&, const HLArray<T>&)
{
    HLRaise(UndefProc, nullptr, kHLEvaluateSource, 705);
}

template <typename T>
T HLEvaluateBase<T>::NumberValue()
{
    HLRaise(UndefProc, nullptr, kHLEvaluateSource, 711);
}

template <typename T>
T HLEvaluateBase<T>::ParseMatrix()
{
    HLRaise(UndefProc, nullptr, kHLEvaluateSource, 717);
}

template <typename T>
double HLEvaluateBase<T>::TokenNumber()
{
    // Base 0 lets formulas use the prefixes 0b and 0x, so 0x1F is 31.
    return HLTextToNumber(token_, 0);
}

// The template bodies are in this source file, so the evaluator is usable elsewhere just for the
// types instantiated here; another type needs its own line.
template class HLEvaluateBase<double>;
template class HLEvaluateBase<HLMatrix>;

// ---- the scalar evaluator --------------------------------------------------------------------

namespace {

// The found flag tells an unknown name from a function whose result is 0.
double ApplyUnary(const HLString& name, double x, bool& found)
{
    found = true;
    const char* n = name.GetCString();
    if (!std::strcmp(n, "exp"))
        return std::exp(x);
    if (!std::strcmp(n, "sin"))
        return std::sin(x);
    if (!std::strcmp(n, "cos"))
        return std::cos(x);
    if (!std::strcmp(n, "tan"))
        return std::tan(x);
    if (!std::strcmp(n, "abs") || !std::strcmp(n, "fabs"))
        return std::fabs(x);
    if (!std::strcmp(n, "log"))
        return std::log(x);
    if (!std::strcmp(n, "log10"))
        return std::log10(x);
    if (!std::strcmp(n, "sqrt"))
        return std::sqrt(x);
    // The sign is kept: -1.25 gives -0.25.
    if (!std::strcmp(n, "frac"))
        return x - std::trunc(x);
    if (!std::strcmp(n, "rnd"))
        return HLEvaluatorRandom().UniformRange(0, x);
    found = false;
    return 0;
}

}  // namespace

double HLEvaluateDouble::CallFunction(const HLString& name, const HLArray<double>& arguments)
{
    const int32_t n = arguments.GetCount();
    const double* a = arguments.GetConstData();
    const char* op = name.GetCString();
    // The number of arguments is decided first, because the same text means different things: one
    // argument makes - a negation, two make it a difference.
    if (n == 1) {
        if (!std::strcmp(op, "+") || !std::strcmp(op, "~"))
            return a[0];
        if (!std::strcmp(op, "-"))
            return -a[0];
        if (!std::strcmp(op, "!"))
            return a[0] == 0 ? NAN : 1 / a[0];
        bool found = false;
        double value = ApplyUnary(name, a[0], found);
        if (found)
            return value;
    } else if (n == 2) {
        if (!std::strcmp(op, "+"))
            return a[0] + a[1];
        if (!std::strcmp(op, "-"))
            return a[0] - a[1];
        if (!std::strcmp(op, "*"))
            return a[0] * a[1];
        // A zero divisor gives NaN, not the infinity of plain floating-point division.
        if (!std::strcmp(op, "/"))
            return a[1] == 0 ? NAN : a[0] / a[1];
        if (!std::strcmp(op, "^") || !std::strcmp(op, "pow"))
            return std::pow(a[0], a[1]);
        if (!std::strcmp(op, "<"))
            return a[0] < a[1] ? 1 : 0;
        if (!std::strcmp(op, ">"))
            return a[0] > a[1] ? 1 : 0;
        if (!std::strcmp(op, "=="))
            return a[0] == a[1] ? 1 : 0;
        if (!std::strcmp(op, "atan2"))
            return std::atan2(a[0], a[1]);
    } else if (n == 3) {
        if (!std::strcmp(op, "limit"))
            return HLClamp(a[0], a[1], a[2]);
        // The condition holds from a magnitude of 0.5 upwards. Both alternatives were evaluated
        // before the call, so assignments inside either of them have taken effect.
        if (!std::strcmp(op, "if"))
            return std::fabs(a[0]) >= 0.5 ? a[1] : a[2];
    }
    // Names not settled by the branches above arrive here whatever their count, so these functions
    // take one or more arguments.
    if (n >= 1) {
        if (!std::strcmp(op, "min") || !std::strcmp(op, "max")) {
            const bool min = op[1] == 'i';
            double v = a[0];
            for (int32_t i = 1; i < n; ++i)
                v = min ? std::min(v, a[i]) : std::max(v, a[i]);
            return v;
        }
        if (!std::strcmp(op, "sum") || !std::strcmp(op, "avg") || !std::strcmp(op, "norm")) {
            double sum = 0;
            for (int32_t i = 0; i < n; ++i)
                sum += a[i];
            // The first letter singles out sum; avg and norm both divide by the count, so each
            // gives 3 for 2 and 4.
            return op[0] == 's' ? sum : sum / n;
        }
    }
    // Reached by unknown names and also by known ones with a wrong number of arguments, such as
    // sin with two.
    HLRaise(UndefProc, name.GetCString(), kHLEvaluateSource, 915);
}

double HLEvaluateDouble::NumberValue()
{
    return TokenNumber();
}
