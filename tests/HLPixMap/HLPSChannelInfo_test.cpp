/*
 * Checks how spot colour names and their display records get from an ICC profile's colorant table
 * into the image resources of a PSD map. One test passes the channel names in, with optional older
 * resources as a second source of records; the other takes the names from the profile itself. Both
 * build a small profile with TableProfile, run the function on a freshly allocated map and read
 * the result back through Resources. A map that got nothing has a null resources pointer, which is
 * how the tests see that a call wrote nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLTemplates.h"
#include "HLPixMap/HLPhotoShopImageResource.h"
#include "HLPixMap/HLPixMapPSD.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// A profile with a colorant table: the four process inks, then the named spot colours.
HLObjectPtr<HLICCProfile> TableProfile(bool link, const std::vector<const char*>& names)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = link ? HLICCSig("link") : HLICCSig("prtr");
    profile->GetHeader()->colorSpace = HLColorTypeForChannels(int32_t(names.size()));
    profile->GetHeader()->pcs = kLab;
    auto* table = new HLColorantTableTag(link ? HLICCSig("clot") : HLICCSig("clrt"));
    table->SetCount(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        table->SetName(int32_t(i), names[i]);
        // The colour changes with the index, so a record found later shows which table entry it
        // came from.
        table->SetColor(int32_t(i), HLVector(3, kLab, 40.0 + double(i), 10.0 * double(i), -5.0));
    }
    profile->AddTag(table, true);
    return profile;
}

HLPhotoShopImageResource* Resources(HLPixMap& map)
{
    // The result is null when the map has no resources or holds another class, so callers test it
    // before use.
    return dynamic_cast<HLPhotoShopImageResource*>(map.GetImageResources());
}

HLPSColor LabRecord(double l, double a, double b)
{
    HLPSColor record;
    HLVectorToPSColor(record, HLVector(3, kLab, l, a, b));
    return record;
}

}  // namespace

TEST(HLPSChannelInfo, NamesTakeTheirRecordsFromTheTable)
{
    auto profile = TableProfile(false, {"Cyan", "Magenta", "Yellow", "Black", "Orange"});
    HLPixMapPSD map;
    map.Allocate(1, 1, HLColorTypeForChannels(5), 1, 0, 0);
    HLChannelNames names("Cyan", "Magenta", "Yellow", "Black", "Orange");
    // Five names go in, but the four process inks get no entry, so one name and one record come
    // out.
    HLPixMapSetChannelInfo(profile.Get(), &map, false, names, nullptr);
    HLPhotoShopImageResource* resources = Resources(map);
    ASSERT_NE(resources, nullptr);
    HLArray<HLString> written = resources->GetChannelNames();
    ASSERT_EQ(written.GetCount(), 1);
    EXPECT_EQ(written[0], HLString("Orange"));
    std::vector<HLPSChannelSettings> settings = resources->GetChannelSettings();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0].opacity, 0);
    EXPECT_EQ(settings[0].kind, 2);
    // Orange is entry 4 of the table: L is 40 + 4 = 44, a is 10 * 4 = 40 and b is -5.
    HLPSColor expected = LabRecord(44, 40, -5);
    EXPECT_EQ(settings[0].color.space, 7);
    // The record keeps its values in unsigned 16-bit fields. The casts restore the sign, so a
    // negative b that differs by one unit compares as close even across zero.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(int16_t(settings[0].color.values[i]), int16_t(expected.values[i]), 2) << i;

    // A name the table lacks takes the record of the existing resources; one found nowhere
    // leaves the lists of different lengths, and nothing is written.
    HLPhotoShopImageResource old;
    // Names and settings are separate lists matched by index: record 0 belongs to name 0.
    HLArray<HLString> oldNames;
    oldNames.Add("Varnish");
    old.SetChannelNames(oldNames);
    HLPSChannelSettings varnish;
    varnish.color = LabRecord(90, 0, 0);
    varnish.kind = 1;
    old.SetChannelSettings({varnish});
    HLPixMapPSD second;
    second.Allocate(1, 1, HLColorTypeForChannels(6), 1, 0, 0);
    // Orange is found in the table and Varnish only in the old resources. Records follow the order
    // of the names, so index 1 carries the old kind 1 instead of the 2 that table entries get.
    HLPixMapSetChannelInfo(profile.Get(), &second, false, HLChannelNames("Cyan", "Magenta", "Yellow", "Black", "Orange", "Varnish"), &old);
    ASSERT_NE(Resources(second), nullptr);
    EXPECT_EQ(Resources(second)->GetChannelNames().GetCount(), 2);
    EXPECT_EQ(Resources(second)->GetChannelSettings()[1].kind, 1);
    HLPixMapPSD third;
    third.Allocate(1, 1, HLColorTypeForChannels(6), 1, 0, 0);
    // Two spot names but only one record are found here. The whole write is dropped, so Orange is
    // not stored either and the map stays without resources.
    HLPixMapSetChannelInfo(profile.Get(), &third, false, HLChannelNames("Cyan", "Magenta", "Yellow", "Black", "Orange", "Lost"), &old);
    EXPECT_EQ(third.GetImageResources(), nullptr);

    // A map that is not multi-colour is left alone unless forced.
    HLPixMapPSD rgb;
    rgb.Allocate(1, 1, kRGB, 1, 0, 0);
    HLPixMapSetChannelInfo(profile.Get(), &rgb, false, names, nullptr);
    EXPECT_EQ(rgb.GetImageResources(), nullptr);
    HLPixMapSetChannelInfo(profile.Get(), &rgb, true, names, nullptr);
    EXPECT_NE(rgb.GetImageResources(), nullptr);
}

TEST(HLPSChannelInfo, FromTheProfileSkipsProcessColorantsOutsideMultichannelDocuments)
{
    auto profile = TableProfile(false, {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"});
    HLPixMapPSD map;
    map.Allocate(1, 1, HLColorTypeForChannels(6), 1, 0, 0);
    // No names are passed: the table supplies both names and colours, and its first four entries
    // are left out as process inks.
    HLPixMapSetChannelInfoFromProfile(profile.Get(), &map, false);
    ASSERT_NE(Resources(map), nullptr);
    HLArray<HLString> names = Resources(map)->GetChannelNames();
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_EQ(names[0], HLString("Orange"));
    EXPECT_EQ(names[1], HLString("Green"));
    EXPECT_EQ(Resources(map)->GetChannelSettings().size(), 2u);

    HLPixMapPSD multichannel;
    multichannel.Allocate(1, 1, HLColorTypeForChannels(6), 1, 0, 0);
    // The mode has to be set before the call, because it decides whether process inks are skipped:
    // the same table gives two names above and all six here.
    multichannel.SetDocumentMode(7);
    HLPixMapSetChannelInfoFromProfile(profile.Get(), &multichannel, false);
    EXPECT_EQ(Resources(multichannel)->GetChannelNames().GetCount(), 6);

    // A link's table is its 'clot'; a profile without a table changes nothing.
    auto link = TableProfile(true, {"Cyan", "Magenta", "Yellow", "Black", "Violet"});
    HLPixMapPSD fromLink;
    fromLink.Allocate(1, 1, HLColorTypeForChannels(5), 1, 0, 0);
    HLPixMapSetChannelInfoFromProfile(link.Get(), &fromLink, false);
    ASSERT_NE(Resources(fromLink), nullptr);
    EXPECT_EQ(Resources(fromLink)->GetChannelNames()[0], HLString("Violet"));
    HLObjectPtr<HLICCProfile> bare(new HLICCProfile(), true);
    HLPixMapPSD untouched;
    untouched.Allocate(1, 1, HLColorTypeForChannels(5), 1, 0, 0);
    // Even the forcing flag writes nothing when the profile has no table to read from.
    HLPixMapSetChannelInfoFromProfile(bare.Get(), &untouched, true);
    EXPECT_EQ(untouched.GetImageResources(), nullptr);
}
