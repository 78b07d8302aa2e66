// Least-squares fitted transforms: output = coefficients x basis(input), the coefficient matrix
// fitted to pairs of data sets through the pseudo-inverse. The basis is a transform of its own
// (HLSrc2ParamTrafo) that learns the value range of the fitted samples, so one transform class
// serves polynomial, linear, trigonometric and corner bases alike. None of these classes
// declares a class name: they answer as "HLTrafo" and save only their type; a fitted model lives
// in memory only.
#pragma once
#include <cstdint>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"

class HLProgress;

// The number of non-decreasing index tuples of length d over n inputs, C(n + d - 1, d);
// DimMismatch beyond 32 bits.
int32_t HLMonomialCount(int32_t n, int32_t d);

// Visits the non-decreasing index tuples of length d >= 1 over x[0..n-1] in lexicographic order,
// handing visit the fold of the selected values by op from start (a product for monomials).
template <typename Op, typename Visit>
void HLForEachMonomial(const double* x, int32_t n, int32_t d, double start, Op op, Visit visit)
{
    if (n <= 0 || d <= 0)
        return;
    constexpr int32_t kStack = 32;
    int32_t idxStack[kStack];
    double accStack[kStack];
    std::vector<int32_t> idxHeap;
    std::vector<double> accHeap;
    int32_t* idx = idxStack;
    double* acc = accStack;
    if (d > kStack) {
        idxHeap.resize(static_cast<size_t>(d));
        accHeap.resize(static_cast<size_t>(d));
        idx = idxHeap.data();
        acc = accHeap.data();
    }
    // An odometer whose positions never fall below their left neighbour, keeping running folds.
    for (int32_t p = 0; p < d; ++p) {
        idx[p] = 0;
        acc[p] = op(p ? acc[p - 1] : start, x[0]);
    }
    for (;;) {
        visit(acc[d - 1]);
        int32_t p = d - 1;
        while (p >= 0 && idx[p] == n - 1)
            --p;
        if (p < 0)
            return;
        const int32_t v = idx[p] + 1;
        for (int32_t q = p; q < d; ++q) {
            idx[q] = v;
            acc[q] = op(q ? acc[q - 1] : start, x[v]);
        }
    }
}

// Room for the channels of one input: on the stack up to 16, on the heap beyond.
class HLChannelScratch
{
public:
    explicit HLChannelScratch(int32_t n)
    {
        if (n > kStack) {
            heap_.resize(static_cast<size_t>(n));
            data_ = heap_.data();
        }
    }
    HLChannelScratch(const HLChannelScratch&) = delete;
    HLChannelScratch& operator=(const HLChannelScratch&) = delete;
    double* Get() { return data_; }

private:
    static constexpr int32_t kStack = 16;
    double stack_[kStack];
    std::vector<double> heap_;
    double* data_ = stack_;
};

// A basis expansion: maps an input vector to the vector of basis values.
class HLSrc2ParamTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLMinSqrTrafo";

    int32_t GetSrcDim() const override { return srcDim_; }
    // The basis length, whatever the input count asked for.
    int32_t GetDstDim(int32_t n) const override { return paramCount_; }
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType type) const override { return paramType_; }
    HLVector DoTrafo(const HLVector& in) override = 0;

    // Records the range of all values (one range for every channel), the input dimension and
    // type and the sample count, then the basis length and type of the first sample.
    virtual void Setup(const HLMatrix& samples);

    double GetRangeMin() const { return rangeMin_; }
    double GetRangeMax() const { return rangeMax_; }
    int32_t GetSampleCount() const { return sampleCount_; }

protected:
    // in scaled into 0..scale by the recorded range; ArgErr when the range is empty.
    void Normalise(const HLVector& in, double* x, double scale, int32_t line) const;

    double rangeMax_ = 1.0;
    double rangeMin_ = 0.0;
    int32_t sampleCount_ = 0;
    int32_t paramCount_ = 0;
    int32_t srcDim_ = 0;
    HLColorType paramType_ = 0;
    HLColorType srcType_ = 0;
};

// Every monomial up to a total degree, in the order of the non-decreasing index tuples of each
// degree: degree 2 on three inputs gives 1, x0, x1, x2, x0², x0x1, x0x2, x1², x1x2, x2².
class HLPolynomSrc2ParamTrafo : public HLSrc2ParamTrafo
{
public:
    // Flag bit 0 scales the input to 0..1 by the sample range before the expansion.
    static constexpr int32_t kNormalise = 1;

    HLPolynomSrc2ParamTrafo(int32_t degree, int32_t flags);
    // A mask entry d that is 0 drops the terms of degree d (entry 0: the constant); the array is
    // shared with the caller.
    HLPolynomSrc2ParamTrafo(int32_t degree, int32_t flags, const HLArray<int32_t>& degreeMask);

    HLVector DoTrafo(const HLVector& in) override;
    // Shared as it is: the expansion only reads the basis.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    int32_t GetDegree() const { return degree_; }
    int32_t GetFlags() const { return flags_; }
    // The basis length for n inputs.
    int32_t ParamCount(int32_t n) const;

protected:
    // The expansion of x[0..n-1] into out, which holds ParamCount(n) values.
    void Expand(const double* x, int32_t n, double* out) const;
    bool KeepsDegree(int32_t d) const;

private:

    int32_t degree_;
    int32_t flags_;
    HLArray<int32_t> degreeMask_;
};

// The input itself.
class HLLinearSrc2ParamTrafo : public HLSrc2ParamTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override;
};

class HLMinSqrTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLMinSqrTrafo";

    HLMinSqrTrafo();
    ~HLMinSqrTrafo() override;

    int32_t GetSrcDim() const override { return srcDim_; }
    // The number of outputs once fitted, 0 before.
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType type) const override { return coefficients_.GetColorType(); }
    HLVector DoTrafo(const HLVector& in) override;
    // Shared as it is when its basis is: converting only reads the coefficients. The subclasses
    // below that only bring a basis share the answer; another subclass says again.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    // One sample per column: src n x N, dst k x N, weights k x N or without columns. A weight
    // multiplies the sample's residual in its row's fit, so 0 removes the sample from that row.
    virtual void Fit(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights, HLProgress* progress);
    // Fits, then fits again with the samples whose error exceeds the threshold weighted 0.001:
    // the threshold is twice the mean error when fraction <= 0, otherwise the error at that
    // fraction (0..1) of the sorted errors.
    virtual void FitRobust(const HLMatrix& src, const HLMatrix& dst, double fraction);
    virtual HLMatrix GetCoefficients() const;
    // Fits each of count models to its own row of dst (count x N, unweighted). Their bases must
    // give one design for src, as bases made alike do: one decomposition then serves every row,
    // and each model ends as its own Fit on its row would leave it.
    static void FitRows(HLMinSqrTrafo* const* models, int32_t count, const HLMatrix& src, const HLMatrix& dst,
                        HLProgress* progress);

    // With adopt the caller's reference passes to the transform.
    void SetParamTrafo(HLSrc2ParamTrafo* basis, bool adopt);
    HLSrc2ParamTrafo* GetParamTrafo() const { return paramTrafo_.GetPtr(); }
    bool IsFitted() const { return srcDim_ != 0; }

private:
    HLMatrix coefficients_;
    int32_t srcDim_ = 0;
    HLObjectPtr<HLSrc2ParamTrafo> paramTrafo_;
    HLColorType srcType_ = 0;
};

// Convenience transforms that bring their own basis.
class HLDefaultMinSqrTrafo : public HLMinSqrTrafo
{
public:
    explicit HLDefaultMinSqrTrafo(int32_t order);
};

class HLCosinusMinSqrTrafo : public HLMinSqrTrafo
{
public:
    explicit HLCosinusMinSqrTrafo(int32_t order);
};

// A polynomial of the degree on inputs normalised by the sample range.
class HLPolynomMinSqrTrafo : public HLMinSqrTrafo
{
public:
    explicit HLPolynomMinSqrTrafo(int32_t degree);
};

// A normalised polynomial whose degree follows from the channel and sample counts: the first
// degree whose basis outgrows a budget of about a tenth of the samples, at most the maximum.
class HLColorMinSqrTrafo : public HLMinSqrTrafo
{
public:
    void Fit(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights, HLProgress* progress) override;

    void SetMaxDegree(int32_t degree) { maxDegree_ = degree; }
    int32_t GetMaxDegree() const { return maxDegree_; }
    // The degree a fit on these samples chooses.
    int32_t ChooseDegree(const HLMatrix& src) const;

private:
    int32_t maxDegree_ = 5;
};

// The k x n matrix C of the fit dst ~ C x src without a constant term, for n inputs and k outputs.
HLMatrix HLLinearLeastSquaresMatrix(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights);
