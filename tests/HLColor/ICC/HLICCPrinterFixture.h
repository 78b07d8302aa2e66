// A small CMYK printer profile for the profile-transform tests: its tables sample the engine's
// own CMYK/Lab conversions (exact inverses in gamut), so every intent's transform has a known
// answer. Variants move the perceptual black or change the perceptual PCS-to-device table.
#pragma once
#include <algorithm>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLMath/HLTrafoList.h"

// Lab with L* held at or above a floor, a*/b* kept.
class HLFixtureLightnessFloorTrafo : public HLTrafo
{
public:
    explicit HLFixtureLightnessFloorTrafo(double floor) : floor_(floor) {}
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return HLColorTypes::kLab; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector lab = HLColorConvert(HLColorTypes::kLab, in);
        lab[0] = std::max(lab.At(0), floor_);
        return lab;
    }

private:
    double floor_;
};

// One colour whatever comes in.
class HLFixtureConstantTrafo : public HLTrafo
{
public:
    HLFixtureConstantTrafo(HLColorType src, const HLVector& out) : src_(src), out_(out) {}
    int32_t GetSrcDim() const override { return HLColorTypeChannels(src_); }
    int32_t GetDstDim(int32_t) const override { return out_.GetDim(); }
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return out_.GetColorType(); }
    HLVector DoTrafo(const HLVector&) override { return out_; }

private:
    HLColorType src_;
    HLVector out_;
};

// Lab with a* raised by a shift: as the perceptual conversion of the fixture, it prints greys with
// unequal C, M and Y.
class HLFixtureRedShiftTrafo : public HLTrafo
{
public:
    explicit HLFixtureRedShiftTrafo(double shift) : shift_(shift) {}
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return HLColorTypes::kLab; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector lab = HLColorConvert(HLColorTypes::kLab, in);
        lab[1] += shift_;
        return lab;
    }

private:
    double shift_;
};

struct HLPrinterFixtureOptions
{
    int32_t a2bGrid = 9;
    int32_t b2aGrid = 17;
    // When set, the perceptual device-to-PCS table prints the device black at this Lab colour.
    bool moveBlack = false;
    HLVector perceptualBlack;
    // When set, replaces the conversion in front of the perceptual PCS-to-device table.
    HLTrafo* perceptualB2A = nullptr;
    // When cleared, the profile holds the perceptual tables only: the colorimetric and saturation
    // transforms fall back to them.
    bool allIntents = true;
};

inline void HLFixtureAddTable(HLICCProfile& profile, uint32_t signature, int32_t inputs, int32_t outputs,
                              int32_t grid, HLColorType src, HLColorType dst, HLTrafoList* chain)
{
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    tag->Allocate(inputs, outputs, 256, 256, grid);
    tag->FillDefault(src, dst);
    HLNormalizeTrafoList(chain);
    tag->SetCLUT(chain, nullptr);
    profile.AddTag(tag.Get(), false);
}

inline HLObjectPtr<HLICCProfile> HLMakePrinterFixture(const HLPrinterFixtureOptions& options = {})
{
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("prtr");
    header->colorSpace = kCMYK;
    header->pcs = kLab;
    profile->SetDescription("printer fixture");
    profile->SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 0.9 * 96.42, 90.0, 0.9 * 82.49));
    for (uint32_t signature : {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2")}) {
        if (!options.allIntents && (signature & 0xFF) != '0')
            continue;
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        chain->Append(new HLDefaultColorTrafo(kCMYK, kLab), true);
        if (options.moveBlack && (signature & 0xFF) == '0') {
            HLVector deviceBlack = HLColorConvert(kCMYK, HLVector(3, kLab, 0.0, 0.0, 0.0));
            auto* black = new HLXYZLinearBlackWhiteTrafo();
            black->SetReferencePoints(HLColorConvert(kXYZ, HLColorConvert(kLab, deviceBlack)), HLMakeD50White(),
                                      HLColorConvert(kXYZ, options.perceptualBlack), HLMakeD50White());
            chain->Append(black, true);
            chain->Append(new HLDefaultColorTrafo(kXYZ, kLab), true);
        }
        HLFixtureAddTable(*profile, signature, 4, 3, options.a2bGrid, kCMYK, kLab, chain.Get());
    }
    for (uint32_t signature : {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")}) {
        if (!options.allIntents && (signature & 0xFF) != '0')
            continue;
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        if (options.perceptualB2A && (signature & 0xFF) == '0')
            chain->Append(options.perceptualB2A, false);
        else
            chain->Append(new HLDefaultColorTrafo(kLab, kLab), true);
        chain->Append(new HLDefaultColorTrafo(kLab, kCMYK), true);
        HLFixtureAddTable(*profile, signature, 3, 4, options.b2aGrid, kLab, kCMYK, chain.Get());
    }
    return profile;
}

// An RGB matrix/TRC profile (sRGB primaries adapted to D50, gamma 2.2) of the given class.
inline HLObjectPtr<HLICCProfile> HLMakeMatrixFixture(uint32_t deviceClass)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = deviceClass;
    header->colorSpace = HLColorTypes::kRGB;
    header->pcs = HLColorTypes::kXYZ;
    profile->SetXYZTag(HLICCSig("rXYZ"), HLVector(3, HLColorTypes::kXYZ, 43.607, 22.249, 1.392));
    profile->SetXYZTag(HLICCSig("gXYZ"), HLVector(3, HLColorTypes::kXYZ, 38.515, 71.687, 9.708));
    profile->SetXYZTag(HLICCSig("bXYZ"), HLVector(3, HLColorTypes::kXYZ, 14.307, 6.061, 71.393));
    profile->SetXYZTag(HLICCSig("wtpt"), HLVector(3, HLColorTypes::kXYZ, 96.42, 100.0, 82.49));
    for (const char* sig : {"rTRC", "gTRC", "bTRC"})
        profile->SetCurveTag(HLString(sig).ToSignature(), HLVector(1, 0, 2.2));
    return profile;
}
