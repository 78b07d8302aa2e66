// Whether a profile can stand for a device whose profile is to be made from it.
#pragma once

class HLICCProfileBasic;

// A reference gives the colours of device values: a profile of a device class with a device
// colour space. A named-colour profile, a device link, an abstract profile and a profile of a
// colour space such as Lab raise ICCProfileClassErr (36), the detail saying which it is.
void HLCheckDeviceReference(const HLICCProfileBasic& profile);
