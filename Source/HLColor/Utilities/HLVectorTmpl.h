// The engine's small integer vector: a dimension and that many integer elements of one type, with
// checked element access, in-place and value arithmetic, comparisons, norms and clamping. Up to
// four elements live inside the object, so vectors of CMYK and fewer channels need no heap memory.
// Arithmetic wraps in the element width (computed in the matching unsigned type, so no signed
// overflow happens); the three instances are int32_t, uint8_t and uint16_t.
#pragma once
#include <cstdint>

template <typename T>
class HLVectorTmpl
{
public:
    static constexpr const char* kSource = "HLMath";
    static constexpr int32_t kInlineCount = 4;

    HLVectorTmpl() = default;
    // n elements of 0.
    explicit HLVectorTmpl(int32_t n);
    HLVectorTmpl(const HLVectorTmpl& other);
    virtual ~HLVectorTmpl();

    virtual int32_t GetDim() const;
    // Keeps the first min(old, n) elements and sets the others to 0; n <= 0 empties the vector.
    virtual void SetDim(int32_t n);
    virtual HLVectorTmpl& operator=(const HLVectorTmpl& other);

    // Checked access: IndexError unless 0 <= i < dimension.
    virtual T& operator[](int32_t i);
    virtual T operator[](int32_t i) const;
    virtual T& At(int32_t i);
    virtual T At(int32_t i) const;
    // Unchecked access.
    virtual T* GetPtr(int32_t i);
    virtual T Get(int32_t i) const;
    // Null when empty.
    virtual T* GetData();
    // SetDim(n), then n elements copied from values when they are given.
    virtual void SetValues(int32_t n, const T* values);

    // In place; a neutral scalar skips the loop, vector operands of another dimension raise
    // DimMismatch, a division by 0 raises DivZero (also on an empty vector).
    virtual HLVectorTmpl& operator+=(T s);
    virtual HLVectorTmpl& operator+=(const HLVectorTmpl& other);
    virtual HLVectorTmpl& operator-=(T s);
    virtual HLVectorTmpl& operator-=(const HLVectorTmpl& other);
    virtual HLVectorTmpl& operator*=(T s);
    virtual HLVectorTmpl& operator/=(T s);

    // New vectors; this one stays unchanged.
    virtual HLVectorTmpl operator+(T s) const;
    virtual HLVectorTmpl operator+(const HLVectorTmpl& other) const;
    virtual HLVectorTmpl operator+() const;
    virtual HLVectorTmpl operator-(T s) const;
    virtual HLVectorTmpl operator-(const HLVectorTmpl& other) const;
    virtual HLVectorTmpl operator-() const;
    // Equal dimensions and elements; two empty vectors are equal.
    virtual bool operator==(const HLVectorTmpl& other) const;
    virtual bool operator!=(const HLVectorTmpl& other) const;
    virtual HLVectorTmpl operator*(T s) const;
    // The scalar product, wrapped in the element width.
    virtual T operator*(const HLVectorTmpl& other) const;
    virtual HLVectorTmpl operator/(T s) const;

    // Ranges run from start to end inclusive; a negative start means 0, a negative end the last
    // element. Kind 0 is the largest absolute value, 1 the sum of absolute values, 2 the sum of
    // squares; another kind raises ArgErr, after the range test (IndexError). Empty gives 0.
    virtual T Norm(int32_t kind, int32_t start = -1, int32_t end = -1) const;
    // The norm of the element-wise absolute differences; DimMismatch first.
    virtual T Distance(const HLVectorTmpl& other, int32_t kind, int32_t start = -1, int32_t end = -1) const;
    // An empty range gives 0; a range past the last element raises IndexError.
    virtual T Sum(int32_t start = -1, int32_t end = -1) const;
    // An empty vector raises DimMismatch.
    virtual T Min(int32_t start = -1, int32_t end = -1) const;
    virtual T Max(int32_t start = -1, int32_t end = -1) const;
    // On an empty vector the range (-1, -1) does nothing.
    virtual void Fill(T value, int32_t start = -1, int32_t end = -1);
    // Element i is raised to low[i] and lowered to high[i] where those vectors have an index i.
    virtual void LimitToVectors(const HLVectorTmpl& low, const HLVectorTmpl& high, int32_t start = -1,
                                int32_t end = -1);
    virtual void Limit(T low, T high, int32_t start = -1, int32_t end = -1);

    // Non-virtual read access for loops that must not pay a call per element.
    const T* Data() const { return data_; }

private:
    void CheckIndex(int32_t i, int32_t line) const;
    void CheckSameDim(const HLVectorTmpl& other, int32_t line) const;
    // Normalises a range and raises IndexError when it does not lie inside the vector.
    void CheckRange(int32_t& start, int32_t& end, int32_t line) const;
    // The normalised range of Norm, Min and Max; false for an empty vector.
    bool NormRange(int32_t& start, int32_t& end, int32_t line) const;
    // The normalised range of Fill and the limits; false when there is nothing to do.
    bool FillRange(int32_t& start, int32_t& end, int32_t line) const;
    // Norm of the differences to other, or of the elements themselves when other is null.
    T Reduce(const T* other, int32_t kind, int32_t start, int32_t end) const;

    int32_t dim_ = 0;
    T* data_ = nullptr;
    T inline_[kInlineCount] = {};
};

extern template class HLVectorTmpl<int32_t>;
extern template class HLVectorTmpl<uint8_t>;
extern template class HLVectorTmpl<uint16_t>;

// The larger or smaller of two values; with equal values either.
inline int32_t HLMax(int32_t a, int32_t b) { return a > b ? a : b; }
inline uint8_t HLMax(uint8_t a, uint8_t b) { return a > b ? a : b; }
inline uint16_t HLMax(uint16_t a, uint16_t b) { return a > b ? a : b; }
inline int32_t HLMin(int32_t a, int32_t b) { return a < b ? a : b; }
inline uint8_t HLMin(uint8_t a, uint8_t b) { return a < b ? a : b; }
inline uint16_t HLMin(uint16_t a, uint16_t b) { return a < b ? a : b; }
double HLMin3(double a, double b, double c);
// The middle value of three.
double HLMedian3(double a, double b, double c);
