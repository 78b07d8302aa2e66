#include "HLColor/ICC/HLICCSpecialProfiles.h"

namespace {

void SpecialProfileHeader(HLICCProfileBasic& profile, uint32_t deviceClass)
{
    HLICCHeader* header = profile.GetHeader();
    header->deviceClass = deviceClass;
    header->colorSpace = HLICCSig("XYZ ");
    header->pcs = HLICCSig("XYZ ");
}

}  // namespace

HLICCProfileSpace::HLICCProfileSpace()
{
    SpecialProfileHeader(*this, HLICCSig("spac"));
}

HLICCProfileAbst::HLICCProfileAbst()
{
    SpecialProfileHeader(*this, HLICCSig("abst"));
}
