// Profiles that no file holds: the four built-in profiles handed out by name, a placeholder
// printer profile written for any colour type, a Gray-input printer profile made from a profile,
// the 'kTRC' of a printer profile, and the simulation profiles of soft proofing, which show what
// a printer profile or a device link followed by its destination would print.
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"

class HLICCProfile;
class HLICCProfilePrtr;
class HLProgress;
class HLTrafo;

// 'CMYK' to 'GRAY': the mean of the four inks.
class InkAmountCMYK2GrayTrafo : public HLDefaultColorTrafo
{
public:
    InkAmountCMYK2GrayTrafo();
    HLVector DoTrafo(const HLVector& in) override;
};

// "Default Lab Profile", "Adobe RGB", "sRGB" or "InkAmountCMYK.icc" (exact case) with a new
// reference for the caller, made on first request and kept for the life of the process; null
// for any other name.
HLICCProfile* HLGetDefaultProfile(const HLString& name);

// Writes the placeholder printer profile of the type, "HLDefault-<space name>.icc" in the
// temporary folder, replacing whatever lies at that path (a link is replaced, not followed).
HLFileSpec HLWriteDefaultProfile(HLColorType type);

// Replaces the profile's content by a 'GRAY' printer profile that prints grey through the
// profile's device space (absolute colorimetric), seven 17-point tables.
void HLMakeGrayProfile(HLICCProfile* profile);

// The 'kTRC' of a printer profile from its device-to-PCS transform (null: the profile's own for
// the perceptual compression intent, and no 'kTRC' when the profile has none): per sample along
// the device line from black ink to paper, how far its colour lies from the black's towards the
// paper's.
void HLSetGrayTRCFromTrafo(HLICCProfile* profile, HLTrafo* trafo);

// Soft-proofing profiles, new objects with one reference for the caller; progress may be null.
// A device link gives HLMakeLinkSimulationProfile, any other profile HLMakeSimulationProfile
// over 'RGB '.
HLICCProfilePrtr* HLMakeProofProfile(HLICCProfile* profile, HLProgress* progress);
// An output profile of the device type (0 for 'RGB ') whose B2A tables send a colour through the
// profile's device and back, and whose A2B tables read a fixed RGB space.
HLICCProfilePrtr* HLMakeSimulationProfile(HLICCProfile* profile, HLColorType deviceType, HLProgress* progress);
// An output profile in the link's source space whose A2B tables show the link followed by its
// destination profile; NotFound when an end profile of the link cannot be found.
HLICCProfilePrtr* HLMakeLinkSimulationProfile(HLICCProfile* link, HLProgress* progress);
