// The grey tone curve of an output profile: the lightness along the device's black-ink line.
#pragma once

class HLICCProfile;
class HLTrafo;

// Samples the device-to-PCS transform (null: the profile's own for the perceptual compression
// intent) at 256 points from the black-ink-only colour to the paper and stores L*/100 of each
// as the 'kTRC' curve. Failures of the transform pass through.
void HLAddGrayTRCTag(HLICCProfile* profile, HLTrafo* trafo);
