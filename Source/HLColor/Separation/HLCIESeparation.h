// The colorimetric separations: a colour (any CIE type, used as Lab) straight to the channels of
// a device with many inks, learnt from sample pairs (device values, colour) of the device's
// forward model. HLCIESeparationBase holds the samples, the paper and black colours and the
// closing curves; its three variants differ in how a colour becomes device values, and
// HLCIESeparation wraps the one a type number chooses. The inverse transforms of devices with
// more than four channels take their start values for black and the extra inks from the second.
#pragma once
#include <cstdint>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLLinearization.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLPointInterpolation.h"

class HLCIESeparationBase : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLCIESeparation";

    HLCIESeparationBase();
    ~HLCIESeparationBase() override;

    HLColorType GetSrcType() const override;
    // The colour type of the device samples: the model's device type once SetTrafo saw one.
    HLColorType GetDstType(HLColorType type) const override;
    // The identity; the variants separate.
    HLVector DoTrafo(const HLVector& in) override;

    // The forward model (device to PCS); null only clears the samples.
    virtual void SetTrafo(HLTrafo* forward);
    virtual void Clear();
    // Curves from the device type's linearisation chart through the model, by the colour
    // difference method, smoothed by 0.5; without a model the curves are reset.
    virtual void Linearize(HLTrafo* forward, int32_t method);
    // channel is the device channel whose primary the sample is (-1 for paper, secondaries,
    // overprints and the device black): the variants write a sample's result to that channel.
    virtual void AddSample(const HLVector& device, const HLVector& color, int32_t channel = -1);

    const HLMatrix& GetColorSamples() const { return colorSamples_; }
    const HLMatrix& GetDeviceSamples() const { return deviceSamples_; }
    const HLArray<int32_t>& GetSampleChannels() const { return sampleChannels_; }
    const HLVector& GetPaper() const { return paper_; }
    const HLVector& GetDeviceBlack() const { return deviceBlack_; }
    const HLColorLinearization& GetLinearization() const { return linearization_; }
    int32_t GetBlackChannel() const { return blackChannel_; }

protected:
    // The closing curves applied in place when the result has their type.
    void ApplyLinearization(HLVector& device);
    // The primary of the channel through the model, in Lab.
    static HLVector PrimaryColor(HLTrafo* forward, int32_t channel);
    // Black from the lightness of the colour between paper and device black, damped by
    // 2000 / (chroma2 + 2000); paperL and blackL are the lightnesses in the colour's space.
    static double BlackAmount(double lightness, double chroma2, double paperL, double blackL);

    HLMatrix colorSamples_;
    HLMatrix deviceSamples_;
    HLVector paper_;
    HLVector deviceBlack_;
    HLColorLinearization linearization_;
    int32_t blackChannel_ = 3;
    HLArray<int32_t> sampleChannels_;
    HLColorType deviceType_ = 0;
};

// Scattered-point interpolation over primaries, paper, secondaries, black and the overprints of
// extra inks that widen the gamut, with the extra inks cut back by chroma and by each other.
class HLCIESeparation1 : public HLCIESeparationBase
{
public:
    HLCIESeparation1();
    ~HLCIESeparation1() override;
    HLVector DoTrafo(const HLVector& in) override;
    // ArgErr for a model of fewer than four channels.
    void SetTrafo(HLTrafo* forward) override;

private:
    HLSmoothInterpolation interpolation_;
    // LCh chroma of every channel's primary.
    std::vector<double> primaryChroma_;
};

// Black from lightness and the extra inks from the hue, lightness and chroma of the colour
// against their primaries; cyan, magenta and yellow stay 0 for the optimisation to find.
class HLCIESeparation2 : public HLCIESeparationBase
{
public:
    HLCIESeparation2();
    ~HLCIESeparation2() override;
    HLVector DoTrafo(const HLVector& in) override;
    void SetTrafo(HLTrafo* forward) override;

    // Per device channel: the 'Lcsh' chroma of its primary mapped onto the CMY gamut.
    const HLVector& GetBoundaryChroma() const { return boundaryChroma_; }

private:
    HLVector boundaryChroma_;
    // 'Lcsh' of the paper, the device black and every sample, kept for the per-colour path.
    double paperLcsh_[3] = {};
    double blackLcsh_[3] = {};
    std::vector<double> sampleLcsh_;
};

// Every channel from the coefficients of the colour in the planes of paper, black and two
// primaries ('Lcs '), extra inks eased in below half strength.
class HLCIESeparation3 : public HLCIESeparationBase
{
public:
    HLCIESeparation3();
    ~HLCIESeparation3() override;
    // SingularMatrixErr when two primaries span no plane with paper and black.
    HLVector DoTrafo(const HLVector& in) override;
    void SetTrafo(HLTrafo* forward) override;

    // An extra ink's amount (0-1) below half strength eased in, so that small coefficients
    // print none and the step meets the straight line at 0.5.
    static double EaseExtraInk(double a);

private:
    // The 3 x 3 matrix of samples i and j with paper and black.
    HLMatrix PairMatrix(int32_t i, int32_t j) const;

    double paperLcs_[3] = {};
    double blackLcs_[3] = {};
    std::vector<double> sampleLcs_;
    // Row-major inverse of every ordered sample pair's matrix (i * count + j), and whether it
    // was singular, so that a colour costs no inversion.
    std::vector<double> pairInverse_;
    std::vector<char> pairSingular_;
};

class HLCIESeparation : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLCIESeparation";

    // Type 1, 2 or 3 chooses the variant; any other (the inverse transforms pass 0) the second.
    explicit HLCIESeparation(int32_t type = 0);
    // Wraps the given separation (taking the caller's reference with adopt); null leaves it empty.
    HLCIESeparation(HLCIESeparationBase* inner, bool adopt);
    ~HLCIESeparation() override;

    HLColorType GetSrcType() const override;
    // The three below raise PtrInvalid without a separation.
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    // The forward printer model (device to PCS); null clears the samples.
    virtual void SetTrafo(HLTrafo* printer);

    HLTrafo* GetTrafo() const { return printer_.GetPtr(); }
    HLCIESeparationBase* GetSeparation() const { return inner_.GetPtr(); }
    // The variant built (0 for a wrapped separation).
    int32_t GetType() const { return type_; }

private:
    HLCIESeparationBase& Inner(int32_t line) const;

    int32_t type_;
    HLObjectPtr<HLCIESeparationBase> inner_;
    HLObjectPtr<HLTrafo> printer_;
};
