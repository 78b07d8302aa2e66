#include "HLColor/ICC/HLICCReferenceProfile.h"

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"

namespace HLICCReferenceProfileLocal {

constexpr const char* kSource = "Source/HLColor/ICC/HLICCReferenceProfile";

}  // namespace HLICCReferenceProfileLocal

void HLCheckDeviceReference(const HLICCProfileBasic& profile)
{
    using namespace HLICCReferenceProfileLocal;
    const uint32_t deviceClass = profile.GetDeviceClass();
    if (deviceClass == HLICCSig("nmcl"))
        HLRaise(ICCProfileClassErr, "the reference is a named-colour profile, which has no colour tables", kSource, 20);
    if (deviceClass == HLICCSig("link"))
        HLRaise(ICCProfileClassErr,
                "the reference is a device link, which turns device values into other device values: a device link "
                "is no reference",
                kSource, 24);
    if (deviceClass == HLICCSig("abst"))
        HLRaise(ICCProfileClassErr,
                "the reference is an abstract profile, which turns colours into colours: it has no device values",
                kSource, 30);
    if (!HLIsDeviceColorType(profile.GetColorSpace())) {
        const HLString detail = "the reference's colour space is " + HLColorSpaceName(profile.GetColorSpace()) +
                                ", which has no device values";
        HLRaise(ICCProfileClassErr, detail.GetCString(), kSource, 36);
    }
}
