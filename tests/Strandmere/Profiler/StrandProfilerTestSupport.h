// Helpers of the profiler tests.
#pragma once

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/HLColorTrafo.h"
#include "HLMath/HLTrafo.h"

// The tags of a display RGB profile of D50-adapted primaries and gamma 2.2 curves.
inline void StrandMatrixProfileTags(HLICCProfile& profile)
{
    using HLColorTypes::kXYZ;
    profile.SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 96.42, 100, 82.49));
    profile.SetXYZTag(HLICCSig("rXYZ"), HLVector(3, kXYZ, 43.61, 22.25, 1.39));
    profile.SetXYZTag(HLICCSig("gXYZ"), HLVector(3, kXYZ, 38.51, 71.69, 9.71));
    profile.SetXYZTag(HLICCSig("bXYZ"), HLVector(3, kXYZ, 14.31, 6.06, 71.39));
    HLVector gamma(1);
    gamma[0] = 2.2;
    profile.SetCurveTag(HLICCSig("rTRC"), gamma);
    profile.SetCurveTag(HLICCSig("gTRC"), gamma);
    profile.SetCurveTag(HLICCSig("bTRC"), gamma);
}

// A CMYK printer whose black acts on channel 0: (K, C, M, Y) in, the engine's CMYK conversion out.
class StrandBlackFirstPrinter : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        return HLColorConvert(HLColorTypes::kLab, HLVector(4, HLColorTypes::kCMYK, in.At(1), in.At(2), in.At(3), in.At(0)));
    }
};
