// Small transforms that chains are built from: per-channel factors, a matrix, a change of
// dimension and colour type, per-channel clamping, a holder of two transforms that forwards to
// one of them, and a channel reordering. None saves settings of its own.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"

// Multiplies each value by its factor; values beyond the factors pass unchanged.
class HLFactorTrafo : public HLTrafo
{
public:
    explicit HLFactorTrafo(const HLVector& factors);

    HLVector DoTrafo(const HLVector& in) override;

    virtual HLVector GetFactors() const;
    virtual void SetFactors(const HLVector& factors);

private:
    HLVector factors_;
};

// Matrix times the input (rows = outputs, columns = inputs); a matrix without columns is the
// identity.
class HLMatrixTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLSimpleTrafos";

    explicit HLMatrixTrafo(const HLMatrix& matrix);

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    virtual HLMatrix GetMatrix() const;
    virtual void SetMatrix(const HLMatrix& matrix);

private:
    HLMatrix matrix_;
};

// Resizes the input to a dimension (new values 0) and gives it a colour type.
class HLSetDimTypeTrafo : public HLTrafo
{
public:
    HLSetDimTypeTrafo(int32_t dim, HLColorType type);

    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    // Index 1 (separable) reads 1 until set otherwise.
    int32_t GetChannelInfo(int32_t index) override;

    void SetDim(int32_t dim) { dim_ = dim; }
    void SetType(HLColorType type) { type_ = type; }

private:
    int32_t dim_;
    HLColorType type_;
};

// Clamps each value to its low and high limit where those limits exist.
class HLLimitTrafo : public HLTrafo
{
public:
    HLLimitTrafo();
    HLLimitTrafo(const HLVector& low, const HLVector& high);

    HLVector DoTrafo(const HLVector& in) override;

    void SetLimits(const HLVector& low, const HLVector& high);

private:
    HLVector low_;
    HLVector high_;
};

// Holds two transforms and forwards to the first one set (the identity without either); the
// factor is for subclasses that blend the two.
class HLMergeTrafo : public HLTrafo
{
public:
    // With adopt the caller's references pass to the object, otherwise it takes its own.
    HLMergeTrafo(HLTrafo* first, HLTrafo* second, bool adopt, double factor);

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    virtual void SetFirst(HLTrafo* trafo, bool adopt);
    virtual void SetSecond(HLTrafo* trafo, bool adopt);
    virtual HLTrafo* GetFirst() const;
    virtual HLTrafo* GetSecond() const;
    virtual void SetFactor(double factor);
    virtual double GetFactor() const;
    // The factor for one input; this class answers the same factor for every input.
    virtual double GetFactorFor(const HLVector& in) const;

private:
    HLTrafo* Target() const { return first_.IsValid() ? first_.GetPtr() : second_.GetPtr(); }

    HLObjectPtr<HLTrafo> first_;
    HLObjectPtr<HLTrafo> second_;
    double factor_;
};

// Reorders the leading channels: scatter puts input i at order[i], the inverted (gather) form
// takes output j from order[j]. An empty order is the identity.
class HLChannelOrderTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLSimpleTrafos";

    HLChannelOrderTrafo();

    HLVector DoTrafo(const HLVector& in) override;

    // order[index] = target; the order first grows with identity entries to cover both.
    int32_t SetChannel(int32_t index, int32_t target);
    void Clear();
    // Drops trailing identity entries.
    void TrimOrder();
    int32_t GetCount() const { return order_.GetCount(); }
    int32_t GetChannel(int32_t index) const { return order_.GetAt(index); }
    void SetInverted(bool inverted) { inverted_ = inverted; }
    bool IsInverted() const { return inverted_; }
    void Invert() { inverted_ = !inverted_; }
    // The whitespace-separated integers of the text become the order ("1 0" swaps two channels).
    void SetOrderText(const HLString& text);

protected:
    // Subclasses that compute an order fill the array directly.
    HLArray<int32_t>& GetOrderArray() { return order_; }

private:
    HLArray<int32_t> order_;
    bool inverted_ = false;
};
