// The profiles that can stand for a device, and the words for those that cannot.
#include <gtest/gtest.h>

#include <string>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCReferenceProfile.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"

// HLCheckDeviceReference judges by the class and colour space in the header. The accepted profiles
// here have no tags, so the check must not ask for tables. The class is weighed before the space:
// a link over Lab gets the wording for links, not the one for Lab. A 'spac' profile passes with
// CMYK and fails with Lab.
TEST(HLICCReferenceProfile, OnlyDeviceProfilesOfADeviceSpaceAreReferences)
{
    struct Case
    {
        const char* deviceClass;
        // Signatures take four characters, so shorter names such as "RGB " carry their padding
        // space.
        const char* colorSpace;
        const char* detail;  // null: taken
    };
    const Case cases[] = {
        {"prtr", "CMYK", nullptr},
        {"prtr", "RGB ", nullptr},
        {"mntr", "GRAY", nullptr},
        {"scnr", "RGB ", nullptr},
        {"spac", "CMYK", nullptr},
        {"prtr", "6CLR", nullptr},
        {"nmcl", "CMYK", "the reference is a named-colour profile, which has no colour tables"},
        {"link", "CMYK",
         "the reference is a device link, which turns device values into other device values: a device link is no "
         "reference"},
        {"link", "Lab ",
         "the reference is a device link, which turns device values into other device values: a device link is no "
         "reference"},
        {"abst", "Lab ", "the reference is an abstract profile, which turns colours into colours: it has no device values"},
        {"spac", "Lab ", "the reference's colour space is Lab, which has no device values"},
        {"prtr", "XYZ ", "the reference's colour space is XYZ, which has no device values"},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->GetHeader()->deviceClass = HLString(c.deviceClass).ToSignature();
        profile->GetHeader()->colorSpace = HLString(c.colorSpace).ToSignature();
        if (!c.detail) {
            EXPECT_NO_THROW(HLCheckDeviceReference(*profile)) << c.deviceClass << " " << c.colorSpace;
            continue;
        }
        const HLError error = Raised([&] { HLCheckDeviceReference(*profile); });
        EXPECT_EQ(error.GetCode(), ICCProfileClassErr) << c.deviceClass << " " << c.colorSpace;
        // The wording is compared whole, so a changed message has to be changed in the table above
        // too.
        EXPECT_STREQ(error.GetDetail(), c.detail) << c.deviceClass << " " << c.colorSpace;
    }
}
