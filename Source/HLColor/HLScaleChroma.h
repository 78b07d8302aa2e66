// Scales the chroma of colours inside a working space by a factor that may follow the hue and
// may be eased in by chroma relative to a limit; growing chroma can be pulled back so that Lab
// a* and b* stay within +-130.
#pragma once
#include <cstdint>

#include "HLMath/HLTrafo.h"

class HLScaleChroma : public HLTrafo
{
public:
    // Lab, mode 0, factor 1, limit 100, the a*b* limit on.
    HLScaleChroma();
    ~HLScaleChroma() override;

    // The working type, whatever is asked.
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    // "Lab ", "Lcs ", "Luv ", "HLS ", "HSV ", "LChu" and "LCh "; any other type raises
    // WrongDataType and keeps the working type.
    virtual void SetColorType(HLColorType type);
    // Mode 0 uses the factor as it is; modes 1-3 ease it in up to the limit chroma.
    virtual void SetMode(int32_t mode, bool limitAB);
    virtual void SetFactor(double factor);
    // Curves are sampled evenly over the hues 0-360 degrees.
    virtual void SetFactorCurve(const HLVector& curve);
    virtual void SetLimit(double limit);
    virtual void SetLimitCurve(const HLVector& curve);
    // The factor for a chroma at a hue in degrees; a mode outside 0-3 raises ArgErr.
    virtual double ChromaFactor(double chroma, double hue);

    void Reset();

private:
    // Multiplies the chroma channels of a colour of the working type.
    void ScaleChroma(HLVector& color, double factor) const;

    HLColorType colorType_;
    int32_t mode_ = 0;
    HLVector factorCurve_;
    HLVector limitCurve_;
    uint8_t limitAB_ = 1;
};
