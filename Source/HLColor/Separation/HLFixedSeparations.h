// The separations with fixed strategies (full under-colour removal, no black, a fixed grey
// split, an RGB pseudo-separation, a separation delegating to transforms), the grey-rebalancing
// transform and the helpers on device colours that scale, limit and round totals and measure
// the black share of a colour's grey.
#pragma once

#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLCore/HLTemplates.h"

// Grey removed in a density-like space: the smallest channel becomes black.
class HLFullUCRSeparation : public HLColorSeparationBase
{
public:
    HLFullUCRSeparation(HLColorType srcType, HLColorType dstType);
    ~HLFullUCRSeparation() override;

    double GetMinBlack(const HLVector& cmy) override;
    double GetMaxBlack(const HLVector& cmy) override;
    HLVector Separate(const HLVector& cmy, double black) override;
    HLVector Combine(const HLVector& cmyk) override;
};

// No black at all; combining adds black to every channel.
class HLNoKSeparation : public HLColorSeparationBase
{
public:
    HLNoKSeparation(HLColorType srcType, HLColorType dstType);
    ~HLNoKSeparation() override;

    double GetMinBlack(const HLVector& cmy) override;
    double GetMaxBlack(const HLVector& cmy) override;
    HLVector Separate(const HLVector& cmy, double black) override;
    HLVector Combine(const HLVector& cmyk) override;
};

// For RGB printers: the colour is brought to RGB and its darkness pulls it towards the
// separation's colour.
class HLRGBSeparation : public HLColorSeparationBase
{
public:
    // A colour of a known type is converted to RGB; three untyped values are R, G, B; anything
    // else gives black.
    explicit HLRGBSeparation(const HLVector& color);
    ~HLRGBSeparation() override;

    HLVector DoTrafo(const HLVector& in) override;
    // The colour, and 300 minus its coverage as an ink total.
    HLVector GetMaxInk(double* total) override;

    const HLVector& GetColor() const { return color_; }

private:
    HLVector color_;
};

// A fixed split of the grey between CMY and black.
class HLBalanceSeparation : public HLColorSeparationBase
{
public:
    explicit HLBalanceSeparation(double blackShare);
    ~HLBalanceSeparation() override;

    HLVector CMYToCMYK(const HLVector& cmy) override;
    HLVector CMYKToCMY(const HLVector& cmyk) override;
    // The shares that reproduce the grey split of the colour.
    virtual void SetBalanceFromColor(HLVector cmyk);

    void SetBlackShare(double share);
    double GetBlackShare() const { return blackShare_; }
    double GetCMYShare() const { return cmyShare_; }

private:
    // The correction factor of a separated colour's black against its CMY grey.
    double BalanceWeight(double v) const;

    double cmyShare_;
    double blackShare_;
    double upShare_ = 0.8;
    double downShare_ = 0.9;
};

// Delegates to a forward (CMY to CMYK) and a backward transform; a missing one falls back to
// the base model. With an ink total the forward answers stay within it.
class HLCustomSeparation : public HLColorSeparationBase
{
public:
    HLCustomSeparation(HLTrafo* forward, HLTrafo* backward, bool adopt);
    ~HLCustomSeparation() override;

    HLVector CMYToCMYK(const HLVector& cmy) override;
    HLVector CMYKToCMY(const HLVector& cmyk) override;
    // The black point and the ink total; without a total, the black point's sum.
    HLVector GetMaxInk(double* total) override;
    virtual void SetTrafos(HLTrafo* forward, HLTrafo* backward, bool adopt);
    // A colour the forward transform gives above the total keeps its black and has its other
    // inks scaled down to it; a total of 0 or less, or 400 or more, limits nothing.
    void SetInkTotal(double total);
    double GetInkTotal() const { return inkTotal_; }
    // The forward transform takes one gray channel (a Gray-to-CMYK link): it separates the grey
    // of a colour, which keeps its chromatic part; handed the colour itself, such a link would
    // print every colour as a grey.
    void SetGreyInput(bool grey) { greyInput_ = grey; }
    // The most ink the separation gives on a CMY grid of steps a side (at least 2): the total
    // it reaches as it stands.
    double LargestTotalOnGrid(int32_t steps);

private:
    HLObjectPtr<HLTrafo> forward_;
    HLObjectPtr<HLTrafo> backward_;
    double inkTotal_ = 0;
    bool greyInput_ = false;
};

// Moves a CMYK colour's grey between CMY and black by a fixed black share.
class HLCMYKBalanceTrafo : public HLColorTrafo
{
public:
    explicit HLCMYKBalanceTrafo(double blackShare);
    ~HLCMYKBalanceTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
    virtual void SetBlackShare(double share) { blackShare_ = share; }
    virtual double GetBlackShare() const { return blackShare_; }

private:
    double blackShare_;
};

// How far grey should move from CMY (a) into black (b) to bring both into 0-100.
double HLGreyShift(double a, double b);
// The colour with its grey moved so that CMY grey and black lie in 0-100.
HLVector HLNormalizeCMYKGrey(const HLVector& color);
// The colour's grey split anew with the black share a, the grey's darkness kept.
HLVector HLRebalanceGrey(const HLVector& cmyk, double a);
// The colour with the black given and the CMY grey that keeps its darkness.
HLVector HLSetBlackKeepGrey(const HLVector& cmyk, double black);

// A copy with the total ink changed to total: CMY scaled down, or spread up towards the
// largest channel, or an even share added. A total below what the other channels hold empties
// CMY and brings black down to it: no ink turns negative.
HLVector HLAdjustInkTotal(const HLVector& color, double total);
// Four channels within the total (0 or less: the colour's sum, at least 300), optionally rounded
// to whole percent with the sum kept; total becomes at least the colour's sum.
void HLNormalizeBlackPoint(HLVector& color, double& total, bool roundToWhole);
// black / (grey + black) of a colour, the offset widening small sums; 0.5 when undecided.
double HLBlackShare(const HLVector& cmyk, double offset);
