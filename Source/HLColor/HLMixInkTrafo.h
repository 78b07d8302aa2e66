// The colour of a print from the amounts of its inks: each ink's colour at its amount is found
// as if printed alone on the substrate, then laid over what lies below, one ink after the other,
// starting from the substrate. Colours are as a rule 36-band reflectance spectra.
#pragma once
#include <cstdint>
#include <vector>

#include "HLColor/HLLinearization.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

// One ink; plain value, the vectors and the matrix shared copy-on-write.
struct HLMixInk
{
    // Solid colour, always "refl".
    HLVector spectrum;
    // Share that covers what lies below: 0 transparent, 1 opaque.
    double opacity = 0.0;
    // Weight of the interaction term of the overprint.
    double mixCorrection = 0.0;
    double yuleNielsenFactor = 2.0;
    // Bend c of the tone curve: t becomes t + c t (1 - t).
    double curveCorrection = 0.0;
    // 1: the ink's colour replaces everything below; anything else overprints.
    int32_t mixMode = 0;
    // 0 automatic, 1 linear in Lab, 2 linear in square-root XYZ, 3 Yule-Nielsen, 4 linear in
    // Lcs, 5 measured tone curve.
    int32_t curveType = 0;
    // The measured single-channel ramp, ascending with the paper patch; colours one per column.
    HLVector toneValues;
    HLMatrix toneColors;
};

// Channel i of the input is the amount of ink i. The class name is that of HLTrafo.
class HLMixInkTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "HLMixColors";
    // Normalised amounts up to this leave the colour below unchanged.
    static constexpr double kMinAmount = 0.001;

    HLMixInkTrafo();
    ~HLMixInkTrafo() override;
    // A model of its own (the spectral scratch buffer changes at every colour), same inks.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    int32_t GetSrcDim() const override;
    HLColorType GetSrcType() const override;
    HLVector DoTrafo(const HLVector& in) override;

    // A model that mixes measured colours needs them as spectra: a colour converted from Lab
    // into a spectrum is one of many and mixes into wrong overprints. With spectral-only set,
    // SetSubstrate, AddInk and SetInkColor raise ArgErr for any colour that is not spectral.
    void SetSpectralOnly(bool on) { spectralOnly_ = on; }
    bool IsSpectralOnly() const { return spectralOnly_; }
    // ArgErr for colour types without colour-space class.
    void SetSubstrate(const HLVector& color);
    HLVector GetSubstrate() const { return substrate_; }
    // Returns the new ink's index, the ink count before the call.
    int32_t AddInk(const HLVector& color);
    void SetInkColor(int32_t index, const HLVector& color);
    HLVector GetInkColor(int32_t index) const;
    void ClearInks();
    int32_t GetInkCount() const { return inks_.GetCount(); }
    const HLMixInk& GetInk(int32_t index) const { return inks_[index]; }
    HLMixInk& GetInk(int32_t index) { return inks_[index]; }

    // A negative index sets every ink; values are stored unchecked.
    void SetOpacity(int32_t index, double value);
    void SetMixCorrection(int32_t index, double value);
    void SetYuleNielsenFactor(int32_t index, double value);
    void SetCurveCorrection(int32_t index, double value);
    void SetMixMode(int32_t index, int32_t value);
    void SetCurveType(int32_t index, int32_t value);
    // A negative index gives the mean over all inks, 0 without inks.
    double GetOpacity(int32_t index) const;
    double GetMixCorrection(int32_t index) const;
    double GetYuleNielsenFactor(int32_t index) const;
    double GetCurveCorrection(int32_t index) const;
    // IndexError for any index outside, also a negative one.
    int32_t GetMixMode(int32_t index) const;
    int32_t GetCurveType(int32_t index) const;

    // A null other does nothing; dst outside the inks raises ArgErr, src outside the other's
    // inks IndexError.
    virtual void CopyInk(int32_t dst, const HLMixInkTrafo* other, int32_t src);
    // Amount-weighted sum of the ink colours, in XYZ unless amounts and inks are spectral.
    virtual HLVector MixAdditive(const HLVector& amounts);
    // The inks laid down in the order given; a short order continues in index order.
    virtual HLVector DoTrafoInOrder(const HLVector& amounts, const HLArray<int32_t>& order);
    virtual HLVector DoTrafoInIndexOrder(const HLVector& amounts);
    // One ink printed alone on the substrate at normalised amount t.
    virtual HLVector InkAtAmount(int32_t ink, double t);
    virtual HLVector AddColors(const HLVector& a, const HLVector& b);
    // Ink colour inkAt printed over under: opaque share x of the solid, interaction weight k.
    virtual HLVector MixInk(const HLVector& under, const HLVector& inkAt, const HLVector& substrate,
                            double x, const HLVector& solid, double k);

    // Normalised amounts[0 .. n - 1] printed over the substrate in the order (a short order
    // continues in index order), as DoTrafoInOrder does for a colour.
    HLVector PrintAmounts(const double* amounts, int32_t n, const HLArray<int32_t>& order);

    // Substrate, solids and tone ramps from a chart, one sample per column: the paper patch
    // when one lies within 0.1 of white, each channel's nearest solid (a missing ink is added
    // whatever the distance), and its ramp of at least three samples.
    void SetFromChart(const HLMatrix& device, const HLMatrix& colors);

protected:
    // IndexError outside the inks; a negative index is refused too.
    void CheckInk(int32_t index) const;
    // Lays ink index at normalised amount t over result, whose colour type follows the ink's
    // while it is spectral.
    void PrintInk(HLVector& result, HLColorType& type, int32_t index, double t);
    // Positions begin .. n - 1 of the order printed over result. When result, substrate and
    // solids are reflectance spectra of one band count, the overprints and the Yule-Nielsen tone
    // steps are worked in place on one buffer, without a vector per step (other tone curves still
    // come from InkAtAmount); anything else goes through InkAtAmount and MixInk.
    HLVector PrintOver(HLVector result, const double* amounts, int32_t n, int32_t begin,
                       const HLArray<int32_t>& order);
    // The amount at which an ink is looked up on its tone curve. A subclass whose InkAtAmount
    // bends the amount bends it here too, for the in-place print.
    virtual double ToneAmount(int32_t ink, double t) const { return t; }
    template <typename T, typename F>
    void SetField(int32_t index, T value, F field);
    template <typename F>
    double MeanField(int32_t index, F field) const;

    HLArray<HLMixInk> inks_;
    HLVector substrate_;
    bool spectralOnly_ = false;

private:
    bool CanPrintInPlace(const HLVector& under, const double* amounts, int32_t n, int32_t begin,
                         const HLArray<int32_t>& order) const;
    void PrintInPlace(HLVector& result, const double* amounts, int32_t n, int32_t begin,
                      const HLArray<int32_t>& order);

    // The ink colour of one in-place step; evaluation is one thread at a time.
    std::vector<double> inkScratch_;
};

// The mixing model with a stored print order; the model fitted to measured charts.
class HLSubstractiveInkTrafo : public HLMixInkTrafo
{
public:
    HLSubstractiveInkTrafo();
    HL_DECLARE_CLASS(HLSubstractiveInkTrafo, HLMixInkTrafo)
    ~HLSubstractiveInkTrafo() override;
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    // Prints in the stored order.
    HLVector DoTrafo(const HLVector& in) override;
    // The identity order (also an empty one) is stored empty; entries are checked at print time.
    void SetInkOrder(const HLArray<int32_t>& order);
    HLArray<int32_t> GetInkOrder() const { return inkOrder_; }
    // Inks, tone data, print order, opacities and mix corrections from a measured chart.
    virtual void FitToChart(const HLMatrix& device, const HLMatrix& colors);
    // One overprint step at a normalised amount; an empty inkAt is the ink at that amount.
    virtual HLVector MixInkOver(const HLVector& under, int32_t ink, double amount, const HLVector& inkAt);

    // Tries index order, darkest ink first and its reverse; an equal error keeps the earlier.
    void FitInkOrder(const HLMatrix& device, const HLMatrix& colors);
    // Fits every ink but the first printed, which gets their means; the summed squared errors.
    double FitAllInks(const HLMatrix& device, const HLMatrix& colors);
    // Opacity and mix correction of one ink (all inks when negative) from the overprints in
    // which it is the topmost ink; 0 and nothing changed without such samples.
    double FitInk(const HLMatrix& device, const HLMatrix& colors, int32_t ink);

protected:
    HLArray<int32_t> inkOrder_;
};

// A subtractive model that starts with a built-in set of CMYK ink and paper spectra.
class HLCMYKInkModelTrafo : public HLSubstractiveInkTrafo
{
public:
    HLCMYKInkModelTrafo();
    ~HLCMYKInkModelTrafo() override;
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    // -1 does nothing, 0 loads the built-in set; any other value raises ArgErr.
    void SetPreset(int32_t preset);
    int32_t GetPreset() const { return preset_; }
    // Custom inks and paper; the preset becomes -1.
    void SetInks(const HLVector& cyan, const HLVector& magenta, const HLVector& yellow, const HLVector& black,
                 const HLVector& paper);

private:
    int32_t preset_ = 0;
};

// Extra inks printed over the colour of a reference transform: the first channels of the input
// (as many as the reference takes) go through the reference, the others are inks laid over its
// colour in index order. A tone curve can make the extra inks follow the tone response of one
// of the reference's channels.
class HLMergeInk2ColorTrafo : public HLSubstractiveInkTrafo
{
public:
    HLMergeInk2ColorTrafo();
    ~HLMergeInk2ColorTrafo() override;
    // With the worker copy of the reference.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    // The reference's answers for 0 when there is a reference.
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    // The tone correction bends every amount strictly between 0 and 1 first.
    HLVector InkAtAmount(int32_t ink, double t) override;

    // Takes a reference on trafo; with adopt the caller's reference passes to the model instead.
    void SetRefTrafo(HLTrafo* trafo, bool adopt);
    // No reference is added.
    HLTrafo* GetRefTrafo() const { return refTrafo_.GetPtr(); }
    // Substrate from the reference's white, inks 0 .. n - 1 from its channel solids (replaced
    // where they exist, else added); nothing without reference.
    void SetFromTrafo();
    // The curve that maps an ink amount of modelChannel to the amount at which this model's
    // tone response matches that of the reference's refChannel. A null ref takes the stored
    // reference; a negative refChannel the reference's black (or its last channel), a negative
    // modelChannel the first extra ink. Without any reference the curve linearises the model's
    // own response. Changing the reference later does not recompute it.
    void CalcToneCorrection(HLTrafo* ref, int32_t refChannel, int32_t modelChannel);
    // Null while there is no tone correction.
    const HLCurveLinearization* GetToneCorrection() const { return toneCorrection_.GetPtr(); }

protected:
    double ToneAmount(int32_t ink, double t) const override;

private:
    HLObjectPtr<HLTrafo> refTrafo_;
    HLObjectPtr<HLCurveLinearization> toneCorrection_;
};

// The error of an ink model's predictions of a chart, for parameters opacity and mix correction
// of one ink (all inks when negative), limited to [0, 1] and [-1, 1].
class HLCorrectionAndOpacityErrorTrafo : public HLErrorFunc
{
public:
    HLCorrectionAndOpacityErrorTrafo(HLMixInkTrafo* model, const HLMatrix& device, const HLMatrix& colors,
                                     int32_t ink);
    ~HLCorrectionAndOpacityErrorTrafo() override;
    double Calc(HLVector& errors, HLVector& params) override;

private:
    HLObjectPtr<HLMixInkTrafo> model_;
    HLMatrix device_;
    HLMatrix colors_;
    int32_t ink_;
};

// The opacity of the top ink over the bottom ink from four colours: top solid on paper, paper,
// bottom solid on paper, top over bottom.
double HLCalcInkOpacity(const HLVector& top, const HLVector& paper, const HLVector& bottom,
                        const HLVector& overprint);

// The colours the chart would have if printed in toOrder instead of fromOrder: the Lab change
// of a model fitted to the chart, added to the measured colours (spectra bent to match).
void HLChangeChartInkOrder(const HLMatrix& device, HLMatrix& colors, const HLArray<int32_t>& fromOrder,
                           const HLArray<int32_t>& toOrder);

// Yule-Nielsen interpolation from b (coverage 0) to a (coverage 1), both as "refl"; n <= 0
// raises ArgErr.
HLVector HLYuleNielsenBlend(const HLVector& a, const HLVector& b, double coverage, double n);
// The factor that best describes the single-channel ramps of channels first .. last (-1: the
// last) of the transform; 2 for a null transform. The summed error goes to error when given.
double HLFitYuleNielsenFactor(HLTrafo* trafo, int32_t first, int32_t last, double* error);
