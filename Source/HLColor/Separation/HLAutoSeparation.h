// The automatic black point of a CMYK printing condition: from a proposed black point and a
// printer model (device to PCS) it finds a neutral, dark and ink-saving black point and the ink
// total that goes with it, by one of the black-point modes. It also chooses between the
// automatic black generation and maximum black by how well each keeps the grey axis.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLMath/HLVector.h"

class HLGamut;
class HLICCProfile;

// Black-point modes; every code outside 1-7 is named "Auto".
namespace HLBlackPointModes {
constexpr int32_t kAuto = 0;
constexpr int32_t kLock = 1;
constexpr int32_t kBalanceCMY = 2;
constexpr int32_t kAutoCMY = 3;
constexpr int32_t kEqualCMY = 4;
constexpr int32_t kProfile = 5;
constexpr int32_t kAdobeBPC = 6;
constexpr int32_t kAutoProfile = 7;
}  // namespace HLBlackPointModes

using HLBlackPointMode = int32_t;

const char* HLBlackPointModeName(int32_t mode);
// The first of the modes 7, 6, ..., 0 whose name occurs in the text (case-sensitive); the
// default when none does.
int32_t HLBlackPointModeFromName(const HLString& text, int32_t defaultMode);

class HLAutoSeparation
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLAutoSeparation";

    HLAutoSeparation();
    HLAutoSeparation(HLTrafo* trafo, bool adopt, double whiteFactor);
    HLAutoSeparation(const HLAutoSeparation&) = delete;
    HLAutoSeparation& operator=(const HLAutoSeparation&) = delete;
    virtual ~HLAutoSeparation();

    // Lowers black to the amount that still comes within 0.5 L* of full black.
    virtual HLVector LimitBlack(const HLVector& bp);
    // A neutral black point from full CMY, unless the given one uses less CMY.
    virtual HLVector MaximizeCMY(const HLVector& bp);
    // BalanceBlackPoint repeated while it saves at least half a percent of ink.
    virtual HLVector RefineBlackPoint(const HLVector& bp, const HLVector& target);
    virtual HLVector AutoBlackPoint(const HLVector& bp);
    virtual HLVector AutoCMYBlackPoint(const HLVector& bp);
    // As AutoBlackPoint, keeping the colour of the given black point as the target.
    virtual HLVector MatchBlackPoint(const HLVector& bp);
    // Mode 5 and 6 raise ArgErr: they need a profile.
    virtual void AdjustBlackPoint(HLVector& bp, double* inkTotal, int32_t mode, double adjust);
    // Takes over the caller's reference to the transform in every mode; mode 1 only normalises
    // and releases it.
    virtual void AdjustBlackPointForTrafo(HLTrafo* trafo, HLVector& bp, double* inkTotal, int32_t mode,
                                          double adjust);
    virtual void AdjustBlackPointForProfile(HLICCProfile* profile, HLVector& bp, double* inkTotal, int32_t mode,
                                            double adjust);
    // "MaxK" when it keeps the grey axis better than the automatic generation, else the name.
    virtual HLString ChooseSeparation(const HLString& name, const HLVector& params, double blackStart,
                                      double blackWidth, double inkTotal);
    virtual HLVector NeutralizeCMY(const HLVector& bp);
    virtual bool IsBetter(HLTrafo* first, HLTrafo* second);
    // 0 or more, smaller is better; 0 without a chain or a separation.
    virtual double RateSeparation(HLTrafo* separation);
    // The chroma of the gamut surface where the black-white line leaves the gamut, summed.
    virtual double RateGamut(HLGamut& gamut, const HLVector& grey);
    // The darkest colour of the target's hue for the black point's black and CMY amounts.
    virtual HLVector BalanceBlackPoint(const HLVector& bp, const HLVector& target);

    // The transform, followed by a paper-white transform unless the factor is 0 (-100: a
    // factor derived from the darkness of full black).
    void SetTrafo(HLTrafo* trafo, bool adopt, double whiteFactor);
    void SetMinInkTotal(double total) { minInkTotal_ = total; }
    double GetMinInkTotal() const { return minInkTotal_; }
    void SetTargetColor(const HLVector& color) { targetColor_ = color; }
    const HLVector& GetTargetColor() const { return targetColor_; }
    HLTrafoList* GetChain() const { return chain_.GetPtr(); }

protected:
    // The colour of a device value through the chain, in 'Lab '.
    HLVector ChainLab(const HLVector& device);
    // The black point with its black lowered by LimitBlack applied to the black alone.
    HLVector WithLimitedBlack(const HLVector& bp);

private:
    HLObjectPtr<HLTrafoList> chain_;
    double minInkTotal_ = 0;
    HLVector targetColor_;
};
