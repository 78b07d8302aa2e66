// The grey-component replacement separations a CMYK output profile is normally computed with:
// the product grey model, the ink-limited separation and the black curves on top of it (GCR by
// exponent, black start and width, its smooth form, minimum, maximum and "much" black, linear,
// preferred and imported black).
#pragma once

#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLCore/HLTemplates.h"

// Replaces the base model's grey (the smallest channel) by the product of the three coverages;
// needs a factor 0 < f < 1 (others are taken as 0.9).
class HLColorSeparation : public HLColorSeparationBase
{
public:
    HLColorSeparation(HLColorType srcType, HLColorType dstType);
    ~HLColorSeparation() override;

    double GetMinBlack(const HLVector& cmy) override;
    HLVector Separate(const HLVector& cmy, double black) override;
    HLVector Combine(const HLVector& cmyk) override;
};

// Per-channel ink limits and a total ink limit on the product model: requests are compressed
// into the range the limits allow, results run through an ink-limit transform when the total
// is below 400.
class HLInkLimitSeparation : public HLColorSeparation
{
public:
    // Shared once its ink limit is prepared for the device type (the black generations that add only fixed values).
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    static constexpr const char* kSource = "Source/HLColor/HLColorSeparation";

    HLInkLimitSeparation(const HLVector& limits, double inkTotal);
    ~HLInkLimitSeparation() override;

    HLVector CMYToCMYK(const HLVector& cmy) override;
    // A zero channel of the limits' CMY equivalent raises DivZero.
    HLVector CMYKToCMY(const HLVector& cmyk) override;
    double GetBlack(const HLVector& cmy) override;
    double GetMinBlack(const HLVector& cmy) override;
    double GetMaxBlack(const HLVector& cmy) override;
    // The limits and the total as given.
    HLVector GetMaxInk(double* total) override;

    // Fewer than four limits give 100/100/100/100; a total of 0 or less, or 400 or more, sets
    // no total limit.
    void SetLimits(const HLVector& limits, double inkTotal);
    const HLVector& GetLimits() const { return limits_; }
    const HLVector& GetLimitsCMY() const { return limitsCMY_; }
    double GetInkTotal() const { return inkTotal_; }
    bool HasInkLimitTrafo() const { return inkLimit_.IsValid(); }

    // The request's grey part scaled into the range the limits allow.
    HLVector CompressGrey(const HLVector& cmy) const;

protected:
    HLVector limits_;
    HLVector limitsCMY_;
    double inkTotal_ = 0;
    HLObjectPtr<HLInkLimitTrafo> inkLimit_;
};

// Grey-component replacement with a strength exponent, a black start and a black width.
class HLGCRSeparation : public HLInkLimitSeparation
{
public:
    HLGCRSeparation(const HLVector& limits, double exponent, double blackStart, double blackWidth,
                    double inkTotal);
    ~HLGCRSeparation() override;

    double GetBlack(const HLVector& cmy) override;

    virtual void SetExponent(double e) { exponent_ = e; }
    virtual void SetBlackStart(double s) { blackStart_ = s; }
    virtual void SetBlackWidth(double w) { blackWidth_ = w; }
    virtual double GetExponent() const { return exponent_; }
    virtual double GetBlackStart() const { return blackStart_; }
    virtual double GetBlackWidth() const { return blackWidth_; }

protected:
    // The GCR curve; smooth takes the geometric mean of the largest and the middle channel in
    // place of the middle one.
    double CurveBlack(const HLVector& cmy, bool smooth);

    double exponent_;
    double blackStart_;
    double blackWidth_;
};

class HLSmoothSeparation : public HLGCRSeparation
{
public:
    HLSmoothSeparation(const HLVector& limits, double exponent, double blackStart, double blackWidth,
                       double inkTotal);
    ~HLSmoothSeparation() override;

    double GetBlack(const HLVector& cmy) override;
};

// The smooth curve at exponent 0, width 0 and a start that falls with the black limit.
class HLMinKSeparation : public HLSmoothSeparation
{
public:
    HLMinKSeparation(const HLVector& limits, double inkTotal);
    ~HLMinKSeparation() override;
};

// Maximum black from the black start on; without a start, maximum black throughout.
class HLMaxKSeparation : public HLSmoothSeparation
{
public:
    HLMaxKSeparation(const HLVector& limits, double inkTotal, double blackStart);
    ~HLMaxKSeparation() override;

    double GetBlack(const HLVector& cmy) override;
};

// As maximum black, with black rising to 100 as the smallest channel goes from 90 to 100.
class HLMuchKSeparation : public HLMaxKSeparation
{
public:
    HLMuchKSeparation(const HLVector& limits, double inkTotal, double blackStart);
    ~HLMuchKSeparation() override;

    double GetBlack(const HLVector& cmy) override;
};

// A black curve that rises linearly-ish from a level, narrowed to near-neutrals by the width.
class HLLinearKSeparation : public HLInkLimitSeparation
{
public:
    HLLinearKSeparation(const HLVector& limits, double level, double width, double inkTotal);
    ~HLLinearKSeparation() override;

    double GetBlack(const HLVector& cmy) override;

private:
    double level_;
    double width_;
};

// A fixed black, held between the least and the most black a request allows.
class HLPreferKSeparation : public HLInkLimitSeparation
{
public:
    HLPreferKSeparation(const HLVector& limits, double preferredBlack, double inkTotal);
    ~HLPreferKSeparation() override;

    double GetBlack(const HLVector& cmy) override;
    virtual void SetPreferredBlack(double k) { preferred_ = k; }
    virtual double GetPreferredBlack() const { return preferred_; }

private:
    double preferred_;
};

// The black of another separation, learnt from its CMYK samples into a black table.
class HLImportSeparation : public HLInkLimitSeparation
{
public:
    HLImportSeparation(const HLVector& limits, double inkTotal);
    ~HLImportSeparation() override;

    // With a black table its first output for the request, held to 0 .. GetMaxBlack.
    double GetBlack(const HLVector& cmy) override;
    // The black table learnt from the transform's CMYK for the chart "RGB-Large" (as Lab through
    // standard RGB space 1) and the chart "Lab-756". Limits of fewer than four values become the
    // transform's CMYK for Lab black; the total is the largest of their sum, the given total and
    // the largest sample sum. Null leaves the separation without a black table.
    virtual void ImportFromTrafo(HLTrafo* trafo, const HLVector& limits, double inkTotal);
    // The black table learnt from CMYK samples (one per column) against their CMY equivalents.
    virtual void ImportSamples(const HLMatrix& samples);

    bool HasBlackTable() const { return blackTable_.IsValid(); }

private:
    HLObjectPtr<HLTrafo> blackTable_;
};
