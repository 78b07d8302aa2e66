// The formula evaluator: a tokenizer, a recursive-descent parser and named variables over a value
// type. The base computes nothing itself: every operator and named function goes to
// CallFunction under its own text, which the double and matrix evaluators give a meaning.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"
#include "HLData/HLDictionary.h"
#include "HLMath/HLMatrix.h"

// Token kinds of the evaluator.
enum HLEvaluateToken : int32_t {
    kHLTokenEnd = 0, kHLTokenSeparator = 1, kHLTokenName = 2, kHLTokenNumber = 3,
    kHLTokenMatrixOpen = 4, kHLTokenMatrixClose = 5, kHLTokenOpen = 6, kHLTokenClose = 7,
    kHLTokenAssign = 8, kHLTokenAddAssign = 9, kHLTokenSubAssign = 10, kHLTokenMulAssign = 11,
    kHLTokenDivAssign = 12, kHLTokenPlus = 13, kHLTokenMinus = 14, kHLTokenTimes = 15,
    kHLTokenDivide = 16, kHLTokenPower = 17, kHLTokenEqual = 18, kHLTokenLess = 19,
    kHLTokenGreater = 20, kHLTokenNot = 21, kHLTokenTilde = 22,
};

template <typename T>
class HLEvaluateBase
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLEvaluate";

    HLEvaluateBase();
    virtual ~HLEvaluateBase() = default;
    HLEvaluateBase(const HLEvaluateBase&) = delete;
    HLEvaluateBase& operator=(const HLEvaluateBase&) = delete;

    virtual void SetText(const HLString& text);
    // Runs the stored program; the value of its last statement with an expression.
    virtual T Evaluate();
    virtual T EvaluateText(const HLString& text);
    virtual void ClearVariables();
    virtual void SetVariable(const HLString& name, const T& value);
    virtual T GetVariable(const HLString& name);
    // Whether the stored program holds a token of the kind (for names and numbers: with that text).
    virtual bool ContainsToken(int32_t kind, const HLString& name);
    virtual void NextToken();
    virtual T ParseSum();
    virtual T ParseProduct();
    virtual T ParsePower();
    virtual T ParsePrimary();
    virtual T CallFunction(const HLString& name, const HLArray<T>& arguments);
    virtual T NumberValue();
    virtual T ParseMatrix();
    virtual char CurrentChar();
    virtual char NextChar();
    virtual T ZeroValue() = 0;
    virtual double TokenNumber();
    virtual HLString ReadWord();
    virtual HLArray<T> ParseArguments();

    int32_t GetTokenKind() const { return kind_; }
    const HLString& GetTokenText() const { return token_; }
    const HLDictionary<T>& GetVariables() const { return variables_; }

protected:
    T Call(int32_t operatorKind, const T& a);
    T Call(int32_t operatorKind, const T& a, const T& b);

    HLDictionary<T> variables_;
    int32_t kind_ = kHLTokenSeparator;
    HLString token_;
    HLString expression_;
    int32_t position_ = 0;
    // The operators' texts, made once per evaluator.
    HLString operators_[kHLTokenTilde + 1];
    // Nesting depth of the parser: parentheses, prefix operators, exponents, matrix literals.
    int32_t depth_ = 0;

    // Counts one level of nesting for its scope; too deep a program raises FormatErr instead of
    // overflowing the stack.
    class NestingGuard
    {
    public:
        static constexpr int32_t kMaxDepth = 1000;
        explicit NestingGuard(int32_t& depth);
        ~NestingGuard() { --depth_; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        int32_t& depth_;
    };
};

class HLEvaluateDouble : public HLEvaluateBase<double>
{
public:
    double CallFunction(const HLString& name, const HLArray<double>& arguments) override;
    double NumberValue() override;
    double ZeroValue() override { return 0; }
};

class HLEvaluateMatrix : public HLEvaluateBase<HLMatrix>
{
public:
    HLMatrix CallFunction(const HLString& name, const HLArray<HLMatrix>& arguments) override;
    HLMatrix NumberValue() override;
    HLMatrix ParseMatrix() override;
    HLMatrix ZeroValue() override { return HLMatrix(); }
    // "[" then the rows separated by ";", each element formatted, then " ]".
    virtual HLString ToText(const HLMatrix& matrix, const char* format = " %g");
    virtual bool IsScalar(const HLMatrix& matrix);
    virtual HLMatrix FromScalar(double value);
    virtual HLMatrix ParseMatrixLiteral();
};

// Number texts: base 0 chooses 2 ("0b"), 16 ("0x") or 10; "." and "," separate the fraction.
double HLTextToNumber(const HLString& text, int32_t base);
int64_t HLTextToInteger(const HLString& text, int32_t base);
HLString HLIntegerToText(int64_t value, int32_t base, bool prefix);
HLString HLDoubleToText(double value, int32_t decimals, int32_t base, bool prefix);

// The engine-wide generator behind "rnd", seeded 123456789 at load.
class HLRandom;
HLRandom& HLEvaluatorRandom();
