// Reference-colour transforms of device links. Each passes its colour through unchanged and, on
// the way, derives from it the reference that steers the inversion later in the chain: the device
// colour to stay close to, a black share or black bounds, a start value. A device reference sees
// the source colour; a PCS reference sees the gamut-mapped PCS colour and holds the source colour
// as its own reference vector. They run once for every colour a link converts, so they work on
// the inline storage of the vectors and make no heap request for colours of up to eight channels.
#pragma once
#include <cstdint>

#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class HLColorException;
class HLColorLinearization;
class HLInvColorTrafo;
class HLInvColorTrafoBlackAmount;
class HLInvColorTrafoKeepSeparation;
class HLInvColorTrafoPreferBlack;
class HLColorSeparationBase;

class HLSetRefColorTrafo : public HLRefTrafo
{
public:
    // The referenced transform is the inversion (null: the transform only passes colours on).
    explicit HLSetRefColorTrafo(HLTrafo* inverse);
    ~HLSetRefColorTrafo() override;

    void SetRefTrafo(HLTrafo* trafo, bool adopt) override;
    // SetRefColor(in) when an inversion is referenced; the colour itself passes unchanged.
    HLVector DoTrafo(const HLVector& in) override;
    // The reference made CMYK, linearised and trimmed, as the inversion's reference vector.
    virtual void SetRefColor(const HLVector& color);

    void SetLinearization(HLColorLinearization* linearization, bool adopt);
    HLColorLinearization* GetLinearization() const { return linearization_.GetPtr(); }
    void SetTrimToCMYK(bool trim) { trimToCMYK_ = trim; }
    bool GetTrimToCMYK() const { return trimToCMYK_; }
    // A new object on the worker copy of the inversion, whose reference vector it sets with every
    // colour; null when the inversion would be shared. The linearisation is shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

protected:
    HLInvColorTrafo* Inversion() const { return inversion_; }
    // Through the inversion's clip transform and channel ranges.
    HLVector LimitInk(const HLVector& color) const;
    void SetStartVector(const HLVector& device) const;
    // Keep-separation inversions keep the black share black / (grey + black); prefer-black and
    // black-amount inversions take the pair as lower and upper black bound.
    void SetBlackTarget(double grey, double black) const;
    // The second pair of black bounds of prefer-black and black-amount inversions.
    void SetBlackBounds(double minimum, double maximum) const;

private:
    HLObjectPtr<HLColorLinearization> linearization_;
    bool trimToCMYK_ = false;
    // The variant of the referenced inversion, found once when it is set.
    HLInvColorTrafo* inversion_ = nullptr;
    HLInvColorTrafoKeepSeparation* keepSeparation_ = nullptr;
    HLInvColorTrafoPreferBlack* preferBlack_ = nullptr;
    HLInvColorTrafoBlackAmount* blackAmount_ = nullptr;
};

// The device colour of the PCS colour, corrected by the exception with the source colour.
class HLPCSSetRefColorTrafo : public HLSetRefColorTrafo
{
public:
    HLPCSSetRefColorTrafo(HLTrafo* inverse, HLTrafo* pcsToDevice, HLColorException* exception);
    ~HLPCSSetRefColorTrafo() override;
    void SetRefColor(const HLVector& pcs) override;

private:
    HLObjectPtr<HLTrafo> pcsToDevice_;
    HLObjectPtr<HLColorException> exception_;
};

// The source keeps its separation unless the PCS-to-device transform finds relatively more black.
class HLPCSSetNormalizedCMYKRefColorTrafo : public HLSetRefColorTrafo
{
public:
    HLPCSSetNormalizedCMYKRefColorTrafo(HLTrafo* inverse, HLTrafo* pcsToDevice, int32_t preferBlackMode);
    ~HLPCSSetNormalizedCMYKRefColorTrafo() override;
    void SetRefColor(const HLVector& pcs) override;

private:
    HLObjectPtr<HLTrafo> pcsToDevice_;
    int32_t preferBlackMode_;
};

// The grey and black of the limited source steered by the three ink-control factors.
class HLInkControlSetRefColorTrafo : public HLSetRefColorTrafo
{
public:
    HLInkControlSetRefColorTrafo(double replaceCMY, double addBlack, double addCMY, int32_t preferBlackMode,
                                 HLTrafo* inverse);
    ~HLInkControlSetRefColorTrafo() override;
    void SetRefColor(const HLVector& color) override;

private:
    double replaceCMY_;
    double addBlack_;
    double addCMY_;
    int32_t preferBlackMode_;
};

// More black in the shadows, growing with the product of C, M and Y.
class HLCompensateTACSetRefColorTrafo : public HLSetRefColorTrafo
{
public:
    HLCompensateTACSetRefColorTrafo(double amount, HLTrafo* inverse);
    ~HLCompensateTACSetRefColorTrafo() override;
    void SetRefColor(const HLVector& color) override;
    void SetAmount(double amount) { amount_ = amount; }
    double GetAmount() const { return amount_; }

private:
    double amount_;
};

// The source black raised towards the black of an overlaid separation.
class HLOverlaySeparationSetRefColorTrafo : public HLSetRefColorTrafo
{
public:
    // Without a separation a smooth GCR whose black start follows replaceCMY is made.
    HLOverlaySeparationSetRefColorTrafo(HLColorSeparationBase* separation, double replaceCMY, double addBlack,
                                        double blackMax, int32_t preferBlackMode, HLTrafo* inverse);
    ~HLOverlaySeparationSetRefColorTrafo() override;
    void SetRefColor(const HLVector& color) override;
    HLColorSeparationBase* GetSeparation() const { return separation_.GetPtr(); }

private:
    HLObjectPtr<HLColorSeparationBase> separation_;
    double replaceCMY_;
    double addBlack_;
    double blackMax_;
    int32_t preferBlackMode_;
};

// The separation's CMYK of the source (through the list) with the source's extra black.
class HLCMYKPlusKSetRefColorTrafo : public HLSetRefColorTrafo
{
public:
    HLCMYKPlusKSetRefColorTrafo(HLTrafo* list, HLTrafo* inverse);
    ~HLCMYKPlusKSetRefColorTrafo() override;
    void SetRefColor(const HLVector& color) override;

private:
    HLObjectPtr<HLTrafo> list_;
};

// The source with 20 less black.
class HLBlackMinus20SetRefColorTrafo : public HLSetRefColorTrafo
{
public:
    explicit HLBlackMinus20SetRefColorTrafo(HLTrafo* inverse);
    ~HLBlackMinus20SetRefColorTrafo() override;
    void SetRefColor(const HLVector& color) override;
};

// Black alone at the source's grey value.
class HLSetBlackOnlyRefColorTrafo : public HLSetRefColorTrafo
{
public:
    explicit HLSetBlackOnlyRefColorTrafo(HLTrafo* inverse);
    ~HLSetBlackOnlyRefColorTrafo() override;
    void SetRefColor(const HLVector& color) override;
};

// The source's black as a share of the most black its CMY allows, raised for ink saving.
class HLInkSavingSetRefColorTrafo : public HLSetRefColorTrafo
{
public:
    HLInkSavingSetRefColorTrafo(double replaceCMY, double blackMax, int32_t preferBlackMode, HLTrafo* inverse);
    ~HLInkSavingSetRefColorTrafo() override;
    void SetRefColor(const HLVector& color) override;
    // The colour with its black replaced by 100 x the black share.
    virtual HLVector& BlackShare(HLVector& out, const HLVector& in);

private:
    HLColorSeparationBase separation_;
    double replaceCMY_;
    double blackMax_;
    int32_t preferBlackMode_;
};
