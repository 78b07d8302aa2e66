// Parametric inverses: the search runs over a small parameter vector from which, together with
// a reference device colour (the wanted separation), each variant builds the device colour. The
// variants fix what the parameters mean: only black, only CMY, CMY at the reference's black
// ratio, CMY through a black-generation rule, a chosen list of channels, and so on.
#pragma once
#include <cstdint>

#include "HLColor/Separation/HLCIESeparation.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLCore/HLArray.h"

class HLParametricInvColorTrafo : public HLInvColorTrafo
{
public:
    HLParametricInvColorTrafo();
    HL_DECLARE_CLASS(HLParametricInvColorTrafo, HLInvColorTrafo)
    ~HLParametricInvColorTrafo() override;

    // The search over the parameters; the result is the clipped device colour they give.
    HLVector DoTrafo(const HLVector& in) override;
    // Also sets the reference to the middle of the device range and, for more than four
    // channels, a colorimetric separation for the extra inks' start values.
    void SetRefTrafo(HLTrafo* trafo, bool adopt) override;
    void SetRefVector(const HLVector& v) override;
    HLVector GetStartVector() override;
    // Clamped parameters; a step that left the clip region continues from the clipped colour.
    double Calc(HLVector& residuals, HLVector& params) override;

    virtual HLVector ParamsToDevice(const HLVector& params) = 0;
    virtual HLVector DeviceToParams(const HLVector& device) = 0;
    // Every parameter into 0..255 for an RGB reference, else 0..100.
    virtual HLVector ClampParams(const HLVector& params);

    const HLVector& GetReference() const { return reference_; }
    const HLVector& GetClippedReference() const { return clippedReference_; }
    HLCIESeparation* GetCIESeparation() const { return cieSeparation_.GetPtr(); }

protected:
    // For MakeWorkerCopy of a variant whose own state is plain values: a new object of the
    // variant, copied from self, with the worker copies of the forward, clip and colorimetric
    // separation; null for a subclass of the variant and when a member cannot be shared.
    template <typename Variant>
    static HLTrafo* CopyForWorker(Variant& self, HLWorkerCopies& copies);

    // The clipped reference with channels 0-2 replaced by the parameters.
    HLVector ReferenceWithCMY(const HLVector& params) const;
    // The first three channels, typed 'CMY '.
    static HLVector FirstCMY(const HLVector& color);

    HLVector reference_;
    HLVector clippedReference_;
    HLObjectPtr<HLCIESeparation> cieSeparation_;
};

class HLInvColorTrafoOptimizeBlack : public HLParametricInvColorTrafo
{
public:
    HL_DECLARE_CLASS(HLInvColorTrafoOptimizeBlack, HLParametricInvColorTrafo)
    // A search of its own: the reference and the search state change with every colour.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
};

class HLInvColorTrafoOptimizeCMY : public HLParametricInvColorTrafo
{
public:
    HL_DECLARE_CLASS(HLInvColorTrafoOptimizeCMY, HLParametricInvColorTrafo)
    // A search of its own: the reference and the search state change with every colour.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
};

class HLInvColorTrafoNoBlack : public HLParametricInvColorTrafo
{
public:
    HL_DECLARE_CLASS(HLInvColorTrafoNoBlack, HLParametricInvColorTrafo)
    // A search of its own: the reference and the search state change with every colour.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
};

// CMY offsets from the reference; a change of the grey component moves into black in the
// reference's black share.
class HLInvColorTrafoOptimizeCMYK : public HLParametricInvColorTrafo
{
public:
    HL_DECLARE_CLASS(HLInvColorTrafoOptimizeCMYK, HLParametricInvColorTrafo)
    // A search of its own: the reference and the search state change with every colour.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    void SetRefVector(const HLVector& v) override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
    HLVector ClampParams(const HLVector& params) override;
    double GetBlackShare() const { return blackShare_; }

private:
    double blackShare_ = 0;
};

// A virtual CMY whose grey is split into grey and black at the reference's ratio; mode 0 takes
// the smallest channel as grey, mode 1 a mean-based grey. Other modes raise ArgErr.
class HLInvColorTrafoKeepSeparation : public HLParametricInvColorTrafo
{
public:
    explicit HLInvColorTrafoKeepSeparation(int32_t mode);
    HL_DECLARE_CLASS(HLInvColorTrafoKeepSeparation, HLParametricInvColorTrafo)
    // A search of its own: the reference and the search state change with every colour.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    void SetRefVector(const HLVector& v) override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
    // ratio = black / (grey + black), 0 when the sum is 0.
    virtual void SetRatio(double grey, double black);
    double GetRatio() const { return ratio_; }
    int32_t GetMode() const { return mode_; }

private:
    double ratio_ = 0;
    int32_t mode_;
};

// CMY with the reference's black held between the least and the most black the separation
// allows for it, and within the black range.
class HLInvColorTrafoPreferBlack : public HLParametricInvColorTrafo
{
public:
    HLInvColorTrafoPreferBlack(double refBlackMin, double refBlackMax, double blackMin, double blackMax);
    HL_DECLARE_CLASS(HLInvColorTrafoPreferBlack, HLParametricInvColorTrafo)
    ~HLInvColorTrafoPreferBlack() override;
    // Raises the reference's black towards the reference black range first.
    void SetRefVector(const HLVector& v) override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
    virtual void SetReferenceBlackRange(double minimum, double maximum);
    virtual void SetBlackRange(double minimum, double maximum);

private:
    HLColorSeparationBase separation_;
    double refBlackMin_;
    double refBlackMax_;
    double blackMin_;
    double blackMax_;
};

// CMY with black as the reference's black percentage of the largest black the colour allows.
class HLInvColorTrafoBlackAmount : public HLParametricInvColorTrafo
{
public:
    HLInvColorTrafoBlackAmount();
    HL_DECLARE_CLASS(HLInvColorTrafoBlackAmount, HLParametricInvColorTrafo)
    ~HLInvColorTrafoBlackAmount() override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
    virtual void SetBlackRange(double minimum, double maximum);

private:
    HLColorSeparationBase separation_;
    double blackMin_ = 0;
    double blackMax_ = 100;
};

// Two parameters; the third channel keeps the reference's sum of the first three. Free
// parameters may leave the device range (only the clip transform applies).
class HLInvColorTrafoBalanceColorants : public HLParametricInvColorTrafo
{
public:
    explicit HLInvColorTrafoBalanceColorants(bool free);
    HL_DECLARE_CLASS(HLInvColorTrafoBalanceColorants, HLParametricInvColorTrafo)
    double Calc(HLVector& residuals, HLVector& params) override;
    HLVector Clip(const HLVector& device) override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
    HLVector ClampParams(const HLVector& params) override;
    virtual void SetFree(bool free) { free_ = free; }
    bool IsFree() const { return free_; }

private:
    bool free_;
};

// CMY through a black-generation transform (the default conversion without one).
class HLInvColorTrafoSeparation : public HLParametricInvColorTrafo
{
public:
    HLInvColorTrafoSeparation(HLTrafo* separation, bool adopt);
    HL_DECLARE_CLASS(HLInvColorTrafoSeparation, HLParametricInvColorTrafo)
    ~HLInvColorTrafoSeparation() override;
    double Calc(HLVector& residuals, HLVector& params) override;
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;

private:
    HLObjectPtr<HLTrafo> separation_;
};

// CMY over a colorimetric separation of the extra inks, with black from a CMYK inverse built
// through the black-generation separation.
class HLInvColorTrafoCIESeparation : public HLInvColorTrafoOptimizeCMY
{
public:
    HLInvColorTrafoCIESeparation();
    HL_DECLARE_CLASS(HLInvColorTrafoCIESeparation, HLInvColorTrafoOptimizeCMY)
    ~HLInvColorTrafoCIESeparation() override;
    HLVector DoTrafo(const HLVector& in) override;
    HLVector Clip(const HLVector& device) override;
    virtual void SetSeparation(HLTrafo* separation, bool adopt);
    // Rebuilds the CMYK inverse from the separation and gives the colorimetric separation the
    // forward transform.
    virtual void Build();

    HLTrafo* GetCMYKInverse() const { return cmykInverse_.GetPtr(); }
    HLTrafo* GetSeparation() const { return separation_.GetPtr(); }
    HLCIESeparation& GetOwnCIESeparation() { return ownSeparation_; }

private:
    HLVector lower_;
    HLVector upper_;
    HLCIESeparation ownSeparation_;
    HLObjectPtr<HLTrafo> separation_;
    HLObjectPtr<HLTrafo> cmykInverse_;
};

// The parameters are the listed channels of the reference.
class HLInvColorTrafoChannels : public HLParametricInvColorTrafo
{
public:
    HLInvColorTrafoChannels();
    HL_DECLARE_CLASS(HLInvColorTrafoChannels, HLParametricInvColorTrafo)
    ~HLInvColorTrafoChannels() override;
    // A parameter without a list entry raises IndexError.
    HLVector ParamsToDevice(const HLVector& params) override;
    HLVector DeviceToParams(const HLVector& device) override;
    void ClearChannels() { channels_.SetCount(0); }
    // Appended unless already listed.
    void AddChannel(int32_t channel);
    void SetChannels(const HLArray<int32_t>& channels);
    const HLArray<int32_t>& GetChannels() const { return channels_; }

private:
    HLArray<int32_t> channels_;
};

// The listed channels varied so that the device colour, printed over the overprint colour (what
// is already on the sheet), gives the target; the result holds the printed inks alone. It answers
// to the class name of its base.
class HLOptimizeOverprintInvColorTrafo : public HLInvColorTrafoChannels
{
public:
    HLOptimizeOverprintInvColorTrafo();
    ~HLOptimizeOverprintInvColorTrafo() override;
    // Without an overprint colour the forward transform as it stands; PtrInvalid without one.
    HLVector Forward(const HLVector& device) override;
    // Empty: nothing printed below.
    void SetOverprintColor(const HLVector& color) { overprintColor_ = color; }
    const HLVector& GetOverprintColor() const { return overprintColor_; }

private:
    HLVector overprintColor_;
};
