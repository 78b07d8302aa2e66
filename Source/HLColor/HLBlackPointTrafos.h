// The rendering transforms that deal with black points and paper: black-point compensation,
// paper-relative correction of measured colours, an affine black offset through three primaries,
// the per-channel change between the version-4 perceptual reference black and zero black, and the
// same change expressed on L* of Lab colours.
#pragma once
#include <cstdint>

#include "HLColor/HLXYZTrafoBase.h"
#include "HLMath/HLMatrix.h"

// Black points reduced to their luminance, then a linear scaling in XYZ that keeps the white.
class HLBlackCompensationTrafo : public HLXYZTrafoBase
{
public:
    explicit HLBlackCompensationTrafo(int32_t neutralBlackFlag);
    ~HLBlackCompensationTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
};

// Neutral colours are mapped fully onto the destination paper; chromatic ones keep part of their
// absolute value (mode 0 by darkness and colourfulness, mode 1 by colourfulness only).
class HLPaperXYZTrafo : public HLXYZTrafoBase
{
public:
    // Any mode is accepted here; DoTrafo raises ArgErr for one other than 0 and 1.
    explicit HLPaperXYZTrafo(int32_t mode);
    ~HLPaperXYZTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
    int32_t GetMode() const { return mode_; }

private:
    int32_t mode_;
};

// T (x - source black) + destination black, where T carries the source primaries, measured from
// the source black and scaled to its white, onto the destination ones.
class HLBlackOffsetTrafo : public HLXYZTrafoBase
{
public:
    // The primaries of the simple RGB model.
    HLBlackOffsetTrafo();
    ~HLBlackOffsetTrafo() override;

    void SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue);
    void Prepare() override;
    HLVector DoTrafo(const HLVector& in) override;
    const HLMatrix& GetMatrix() const { return t_; }

private:
    HLVector red_;
    HLVector green_;
    HLVector blue_;
    HLMatrix t_;
};

// Each channel linearly from the source black/white onto the destination black/white; a channel
// whose source black and white coincide gives the mean of the destination's.
class HLXYZLinearBlackWhiteTrafo : public HLXYZTrafoBase
{
public:
    HLXYZLinearBlackWhiteTrafo();
    ~HLXYZLinearBlackWhiteTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
};

// Version-4 perceptual reference black to zero black, white D50 kept.
class HLICC4ToZeroPerceptualBlackPointTrafo : public HLXYZLinearBlackWhiteTrafo
{
public:
    HLICC4ToZeroPerceptualBlackPointTrafo();
};

// Zero black to the version-4 perceptual reference black.
class HLZeroToICC4PerceptualBlackPointTrafo : public HLXYZLinearBlackWhiteTrafo
{
public:
    HLZeroToICC4PerceptualBlackPointTrafo();
};

// L* of a Lab colour from the version-4 reference black (L* 800/255) to zero black; a* and b*
// are kept.
class HLICC4ToZeroLScalingTrafo : public HLColorTypeTrafo
{
public:
    // A fixed scaling: shared (also the inverse class).
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLICC4ToZeroLScalingTrafo();
    ~HLICC4ToZeroLScalingTrafo() override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
};

class HLZeroToICC4LScalingTrafo : public HLICC4ToZeroLScalingTrafo
{
public:
    HLZeroToICC4LScalingTrafo();
    ~HLZeroToICC4LScalingTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
};
