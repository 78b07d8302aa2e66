// Device values to device values (one printer's CMYK to another's, CMY to CMYK) by one fitted
// least-squares polynomial per output channel. When the source has fewer channels than the
// destination, each of the first three outputs is its own input channel times a polynomial, so
// an ink that is absent in the source stays absent.
#pragma once
#include <cstdint>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMinSqrTrafo.h"

class HLProgress;

// The polynomial basis on inputs normalised by the sample range, every value multiplied by the
// raw input channel (none for -1).
class HLDeviceFuncParamTrafo : public HLPolynomSrc2ParamTrafo
{
public:
    HLDeviceFuncParamTrafo(int32_t degree, int32_t channel);
    HLVector DoTrafo(const HLVector& in) override;
    // Shared as it is, as its base.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    int32_t GetChannel() const { return channel_; }

private:
    int32_t channel_;
};

class HLDeviceFuncTrafo : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLDeviceFuncTrafo";

    HLDeviceFuncTrafo();
    ~HLDeviceFuncTrafo() override;

    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType type) const override { return dstType_; }
    // One value per model; "RGB " ends are converted to and from "CMY ".
    HLVector DoTrafo(const HLVector& in) override;
    // Shared as it is when every model is: converting only reads them.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    // One sample per column; weights may have no columns and progress may be null. "RGB " data
    // are fitted as "CMY ".
    virtual void Fit(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights, HLProgress* progress);

    // The polynomial degree of the next fit (4 by default).
    void SetDegree(int32_t degree) { degree_ = degree; }
    int32_t GetDegree() const { return degree_; }
    int32_t GetModelCount() const { return static_cast<int32_t>(models_.size()); }
    // IndexError outside the models.
    HLMinSqrTrafo* GetModel(int32_t i) const;

private:
    HLColorType srcType_ = 0;
    HLColorType dstType_ = 0;
    std::vector<HLObjectPtr<HLMinSqrTrafo>> models_;
    int32_t degree_ = 4;
};
