// The engine's numeric vector: a colour or a parameter vector held as doubles together with the
// colour-type code that says what the values mean. Up to 8 values live inside the object; longer
// vectors share a pooled array copy-on-write, so passing vectors by value through transform
// chains costs no copying of values.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLMath/HLMatrixData.h"

class HLStream;

// The vector interface that every vector kind of the engine implements; transforms accept any.
class HLVectorData
{
public:
    virtual ~HLVectorData() = default;
    virtual void Assign(const HLVectorData& source) = 0;
    virtual int32_t GetDim() const = 0;
    virtual void SetDim(int32_t n) = 0;
    virtual double Get(int32_t index) const = 0;
    virtual double& GetRef(int32_t index) = 0;
    virtual HLColorType GetColorType() const = 0;
    virtual void SetColorType(HLColorType type) = 0;
};

class HLVector final : public HLVectorData
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLVector";
    static constexpr int32_t kInlineCount = 8;

    // Tag of the constructor that leaves the values unset, for callers that write every value.
    struct Uninitialized
    {
    };

    // dim values of the type, copied from values when given, else 0.
    HLVector() {}
    explicit HLVector(int32_t dim, HLColorType type = 0, const double* values = nullptr);
    HLVector(int32_t dim, HLColorType type, Uninitialized);
    // The first values from x0 .. x3 as far as dim reaches; later values are 0.
    HLVector(int32_t dim, HLColorType type, double x0, double x1 = 0, double x2 = 0, double x3 = 0);
    explicit HLVector(const HLVectorData& source);
    // A one-column matrix becomes a vector of its height; any other width raises IndexError.
    explicit HLVector(const HLMatrixData& matrix);
    HLVector(const HLVector& other);
    HLVector(HLVector&& other) noexcept;
    ~HLVector() override;

    HLVector& operator=(const HLVector& other);
    HLVector& operator=(HLVector&& other) noexcept;

    // Interface operations.
    void Assign(const HLVectorData& source) override;
    int32_t GetDim() const override { return dim_; }
    void SetDim(int32_t n) override;
    double Get(int32_t index) const override
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(dim_))
            RaiseIndexError();
        return data_[index];
    }
    double& GetRef(int32_t index) override
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(dim_))
            RaiseIndexError();
        if (count_)
            Detach();
        return data_[index];
    }
    HLColorType GetColorType() const override { return type_; }
    void SetColorType(HLColorType type) override { type_ = type; }

    // Further virtual operations of the vector.
    virtual void SetValuesList(int32_t n, ...);
    virtual void SetValues(int32_t n, const double* values);
    virtual void GetValues(double* out) const;
    virtual void ToWords(uint16_t* out, const HLVector& low, const HLVector& high) const;
    virtual void FromWords(const uint16_t* in, const HLVector& low, const HLVector& high);
    virtual void ToBytes(uint8_t* out, const HLVector& low, const HLVector& high) const;
    virtual void FromBytes(const uint8_t* in, const HLVector& low, const HLVector& high);
    virtual HLString ToString(const char* format = nullptr, const char* separator = nullptr) const;
    virtual void FromString(const HLString& text);
    // The text block "DIM", "TYPE", then the values between "BEGIN_DATA" and "END_DATA".
    virtual void Read(HLStream* stream);
    virtual void Write(HLStream* stream, const char* format = nullptr) const;

    // Element access. The unchecked forms neither check nor detach.
    double At(int32_t index) const { return Get(index); }
    double& operator[](int32_t index) { return GetRef(index); }
    double* GetData() { return data_; }
    const double* GetData() const { return data_; }
    double* GetPtr(int32_t index) { return data_ + index; }
    const double* GetPtr(int32_t index) const { return data_ + index; }
    double GetUnchecked(int32_t index) const { return data_[index]; }
    void SetDimAndType(int32_t n, HLColorType type)
    {
        SetDim(n);
        type_ = type;
    }

    // Gives the vector its own array when it shares one; every write goes through it first.
    void Detach()
    {
        if (count_ && __atomic_load_n(count_, __ATOMIC_ACQUIRE) > 1)
            DetachShared();
    }
    // Number of vectors sharing the array; 0 while the values are inline.
    int32_t GetShareCount() const { return count_ ? __atomic_load_n(count_, __ATOMIC_ACQUIRE) : 0; }
    bool SharesStorageWith(const HLVector& other) const { return count_ && data_ == other.data_; }

    // Range statistics over start .. end inclusive; a negative start is 0, a negative end the last.
    double Sum(int32_t start = -1, int32_t end = -1) const;
    double SquareSum(int32_t start = -1, int32_t end = -1) const;
    double AbsSum(int32_t start = -1, int32_t end = -1) const;
    double Norm(int32_t start = -1, int32_t end = -1) const;
    double Mean(int32_t start = -1, int32_t end = -1) const;
    double Min(int32_t start = -1, int32_t end = -1) const;
    double Max(int32_t start = -1, int32_t end = -1) const;
    int32_t MinIndex(int32_t start = -1, int32_t end = -1) const;
    int32_t MaxIndex(int32_t start = -1, int32_t end = -1) const;
    double MinAbs(int32_t start = -1, int32_t end = -1) const;
    double MaxAbs(int32_t start = -1, int32_t end = -1) const;

    // Norms and distances over the whole vector.
    double PNorm(double p) const;
    double SquareDistance(const HLVector& other) const;
    double Distance(const HLVector& other) const;
    double MaxDistance(const HLVector& other) const;

    // In-place changes; each keeps the colour type.
    void Fill(double x, int32_t start = -1, int32_t end = -1);
    void Remove(int32_t index);
    void Insert(int32_t index, double x);
    HLVector& operator+=(const HLVector& other);
    HLVector& operator-=(const HLVector& other);
    void AddScalar(double x);
    void SubtractScalar(double x);
    HLVector& operator*=(double x);
    HLVector& operator/=(double x);
    void Limit(double min, double max, int32_t start = -1, int32_t end = -1);
    void LimitToVectors(const HLVector& low, const HLVector& high, int32_t start = -1, int32_t end = -1);

    // New vectors; this one stays unchanged.
    HLVector operator-() const;
    HLVector Copy() const { return *this; }
    HLVector Pow(double p) const;
    HLVector RawPow(double p) const;
    HLVector Sub(int32_t index, int32_t count = -1) const;
    HLVector Concat(const HLVector& other) const;
    HLVector Resample(int32_t n) const;

    // The values read as samples at the evenly spaced positions 0 .. 1.
    double Interpolate(double x) const;
    double InverseInterpolate(double y) const;

    // The two process-wide pools of arrays and counts.
    static void FlushPools();
    static void SetPoolSlots(int32_t n);

private:
    [[noreturn]] static void RaiseIndexError();
    void DetachShared();
    // Gives the vector storage of its own for n values; values are kept only where the storage
    // stays, so callers overwrite all of them.
    void MakeWritable(int32_t n);
    void Release();
    static void ReleaseArray(int32_t* count, double* data, int32_t dim);

    int32_t* count_ = nullptr;
    double* data_ = inline_;
    HLColorType type_ = 0;
    int32_t dim_ = 0;
    double inline_[kInlineCount];
};

double DotProduct(const HLVector& a, const HLVector& b);
// Same dimension and bit-identical values; colour types are not compared.
bool VectorEqual(const HLVector& a, const HLVector& b);
inline bool operator==(const HLVector& a, const HLVector& b) { return VectorEqual(a, b); }
inline bool operator!=(const HLVector& a, const HLVector& b) { return !VectorEqual(a, b); }

HLVector operator+(const HLVector& a, const HLVector& b);
HLVector operator-(const HLVector& a, const HLVector& b);
HLVector operator*(const HLVector& v, double x);
HLVector operator*(double x, const HLVector& v);
HLVector operator/(const HLVector& v, double x);
HLVector ElementProduct(const HLVector& a, const HLVector& b);
HLVector ElementMin(const HLVector& a, const HLVector& b);
HLVector ElementMax(const HLVector& a, const HLVector& b);
// Where b is 0 the result keeps a's value, or raises DivZero when raise is set.
HLVector ElementQuotient(const HLVector& a, const HLVector& b, bool raise = false);
HLVector ElementQuotientChecked(const HLVector& a, const HLVector& b);
HLVector CrossProduct(const HLVector& a, const HLVector& b);
