// Profiles for the profiler's tests.
#pragma once
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

// A display RGB matrix/TRC profile: sRGB's D50 primaries, gamma 2.2.
inline HLObjectPtr<HLICCProfile> StrandTestRGBProfile()
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("mntr");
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

// Y of the transform's answer to an RGB colour.
inline double StrandTestY(HLTrafo* trafo, double r, double g, double b)
{
    return trafo->DoTrafo(HLVector(3, HLColorTypes::kRGB, r, g, b)).Get(1);
}
