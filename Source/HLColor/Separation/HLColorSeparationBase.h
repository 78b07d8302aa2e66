// The root of the CMYK separations: a colour transform whose CMY-to-CMYK step decides how much
// black a colour gets. This base uses the default black generation (maximum black) with the
// separation factor f, the darkness of full black alone on the CMY scale; subclasses bring their
// own black strategies (GetBlack) and grey models (Separate, Combine).
#pragma once

#include "HLColor/HLColorTrafo.h"

class HLColorSeparationBase : public HLColorTrafo
{
public:
    // The factor is copied from gSeparationDefaultFactor; later changes of the setting do not
    // reach the separation. A factor outside 0 < f <= 1 is taken as 0.9.
    HLColorSeparationBase(HLColorType srcType, HLColorType dstType);
    ~HLColorSeparationBase() override;

    // Separate(cmy, GetBlack(cmy)).
    HLVector CMYToCMYK(const HLVector& cmy) override;
    // Combine(cmyk).
    HLVector CMYKToCMY(const HLVector& cmyk) override;
    // CMY is separated before it is extended; a longer colour is cut to CMYK and combined to
    // CMY; a shorter one is extended as the colour converter does.
    HLVector ExtendChannels(const HLVector& color, HLColorType type) override;

    // The black of a request; the base answers GetMaxBlack.
    virtual double GetBlack(const HLVector& cmy);
    // The least black that keeps every separated CMY channel at or below 100.
    virtual double GetMinBlack(const HLVector& cmy);
    // The black that leaves no grey in the CMY channels.
    virtual double GetMaxBlack(const HLVector& cmy);
    // The CMYK with this black (limited to 0-100) whose CMY equivalent is the request.
    virtual HLVector Separate(const HLVector& cmy, double black);
    // The CMY equivalent of a CMYK colour, not limited.
    virtual HLVector Combine(const HLVector& cmyk);
    // The separation of CMY 100/100/100 and the sum of its values.
    virtual HLVector GetMaxInk(double* total);

    // The separation of CMY 100/100/100 through the object's own black strategy and the sum of
    // its four values.
    HLVector GetBlackPoint(double* total);
    // The most ink a colour of the separation carries: the total of GetMaxInk, 400 when that
    // is none (0 or less) or no limit (400 or more).
    double GetMostInk();

    double GetFactor() const { return factor_; }
    // An unusable factor is taken as 0.9.
    void SetFactor(double f);

protected:
    // For the product grey model, which needs f < 1 as well.
    HLColorSeparationBase(HLColorType srcType, HLColorType dstType, bool productModel);

private:
    double factor_;
    bool productModel_ = false;
};

// The black generation names by index, null outside 0-14.
const char* HLSeparationName(int32_t index);

// A separation built by its black generation name (or a GCR exponent as a number, negative for
// the smooth curve), carrying the caller's reference; "" and "None" give null, other unknown
// names raise ArgErr.
HLColorSeparationBase* HLNewSeparation(const HLString& name, const HLVector& limits, double blackStart,
                                       double blackWidth, double inkTotal);
