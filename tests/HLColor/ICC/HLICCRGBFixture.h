// An RGB monitor profile over Lab whose 'mft2' tables sample the engine's own RGB/Lab conversions,
// for the tests of what is computed through a device's table.
#pragma once
#include "HLColor/ICC/HLICCPrinterFixture.h"

inline HLObjectPtr<HLICCProfile> HLMakeRGBLabFixture(int32_t grid)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("mntr");
    header->colorSpace = kRGB;
    header->pcs = kLab;
    profile->SetDescription("rgb lab fixture");
    profile->SetXYZTag(HLICCSig("wtpt"), HLVector(3, kXYZ, 96.42, 100.0, 82.49));
    HLObjectPtr<HLTrafoList> a2b(new HLTrafoList(), true);
    a2b->Append(new HLDefaultColorTrafo(kRGB, kLab), true);
    HLFixtureAddTable(*profile, HLICCSig("A2B0"), 3, 3, grid, kRGB, kLab, a2b.Get());
    HLObjectPtr<HLTrafoList> b2a(new HLTrafoList(), true);
    b2a->Append(new HLDefaultColorTrafo(kLab, kRGB), true);
    HLFixtureAddTable(*profile, HLICCSig("B2A0"), 3, 3, grid, kLab, kRGB, b2a.Get());
    return profile;
}
