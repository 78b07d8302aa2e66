/*
 * Checks how ink names are compared and how an ordered list of them is edited, given a colour type
 * and stored. The list's type follows from its names, so edits change it. One list is carried
 * through several edits, which makes the order of the steps matter.
 */
#include <gtest/gtest.h>

#include "HLColor/HLChannelNames.h"
#include "HLTestSupport.h"

TEST(HLChannelNames, Comparison)
{
    // Case and trailing white space, line ends included, do not count.
    for (const char* n : {"Cyan", "CYAN", "cyan ", "cyan\r\n"})
        EXPECT_TRUE(HLEqualChannelNames("Cyan", n)) << n;
    EXPECT_FALSE(HLEqualChannelNames("Cyan", "Cyans"));
    EXPECT_TRUE(HLEqualChannelNames("Light_Cyan", "light cyan"));
    // The third argument turns on the wildcard; without it the star is an ordinary character.
    EXPECT_TRUE(HLEqualChannelNames("Spot 485", "spot*", true));
    EXPECT_FALSE(HLEqualChannelNames("Spot 485", "spot*", false));
    // This test is stricter than the general comparison, which accepts the same spelling on the
    // next line.
    EXPECT_FALSE(HLIsRGBChannelName("rgb_r"));
    EXPECT_TRUE(HLEqualChannelNames("RGB_R", "rgb_r"));
    EXPECT_TRUE(HLIsCMYKChannelName("black "));
}

TEST(HLChannelNames, TypesAndEditing)
{
    EXPECT_EQ(HLChannelNames().GetColorType(), 0u);
    EXPECT_EQ(HLChannelNames("Cyan", "Magenta", "Yellow").GetColorType(), HLNColorTypeForChannels(3));
    HLChannelNames cmyk("cyan", "MAGENTA", "Yellow ", "Black");
    EXPECT_EQ(cmyk.GetColorType(), HLColorTypes::kCMYK);
    // False demands the standard spelling; true accepts names that differ in case or trailing
    // blanks.
    EXPECT_FALSE(cmyk.IsCMYKBased(false));
    EXPECT_TRUE(cmyk.IsCMYKBased(true));
    cmyk.Append("Orange");
    EXPECT_EQ(cmyk.GetColorType(), HLNColorTypeForChannels(5));
    EXPECT_EQ(HLGetRGBChannelNames().GetColorType(), HLColorTypes::kRGB);
    EXPECT_EQ(Raised([&] { cmyk.GetName(5); }).GetCode(), IndexError);

    HLChannelNames list("Cyan", "Black");
    HLChannelNames other("Black", "Orange", "Black");
    // Repeats in the argument survive: the one Black in list meets two in other.
    HLChannelNames both = list.Intersect(other);
    ASSERT_EQ(both.GetCount(), 2);
    EXPECT_EQ(both.GetName(1), "Black");
    EXPECT_EQ(other.Find("black", true), 2);
    // A list may be added to itself. Names already present are skipped unless the flag allows
    // duplicates.
    list.AddNames(list);
    EXPECT_EQ(list.GetCount(), 2);
    list.AddNames(list, true);
    EXPECT_EQ(list.GetCount(), 4);
    // One of the two Cyan entries goes, so four names become three.
    list.RemoveNames(HLChannelNames("Cyan"));
    EXPECT_EQ(list.GetCount(), 3);
    list.KeepNames(HLChannelNames());
    EXPECT_EQ(list.GetCount(), 0);
    HLChannelNames six("a", "b", "c", "d", "e", "f");
    six.SetCMYK();
    EXPECT_EQ(six.GetCount(), 4);
    six.SetColorType(HLColorTypes::kCMYK);
    // An index out of range is ignored here, unlike in GetName.
    six.Remove(-1);
    EXPECT_EQ(six.GetColorType(), HLColorTypes::kCMYK);
    EXPECT_TRUE(six == HLChannelNames("Cyan", "Magenta", "Yellow", "Black"));
    EXPECT_TRUE(HLChannelNames("Cyan", "Magenta", "Yellow", "Black", "Orange").ContainsAll(six));

    HLDataBase db;
    HLChannelNames("Cyan", "Spot 1").Save(db);
    // Keys count from zero, so the second name is Ink1.
    EXPECT_EQ(db.GetString("Ink1"), "Spot 1");
    HLChannelNames read;
    read.ReadInkNames(db);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetName(1), "Spot 1");
}
