// The root of the CMYK separations: a colour transform whose CMY-to-CMYK step decides how much
// black a colour gets. This base uses the default black generation (maximum black) with the
// separation factor f, the darkness of full black alone on the CMY scale; subclasses bring their
// own black strategies.
#pragma once

#include "HLColor/HLColorTrafo.h"

class HLColorSeparationBase : public HLColorTrafo
{
public:
    // The factor is copied from gSeparationDefaultFactor; later changes of the setting do not
    // reach the separation.
    HLColorSeparationBase(HLColorType srcType, HLColorType dstType);
    ~HLColorSeparationBase() override;

    HLVector CMYToCMYK(const HLVector& cmy) override;
    HLVector CMYKToCMY(const HLVector& cmyk) override;
    // CMY is separated before it is extended; a longer colour is cut to CMYK and combined to
    // CMY; a shorter one is extended as the colour converter does.
    HLVector ExtendChannels(const HLVector& color, HLColorType type) override;

    double GetFactor() const { return factor_; }
    void SetFactor(double f) { factor_ = f; }

private:
    double factor_;
};
