/*
 * Checks the names and colours of a profile's colorants, the channel information drawn from them,
 * the loading of a display's gamma ramp from a profile, and the parsing of colorant text. The
 * profiles are built in memory from three header fields, and a table tag is added where a test
 * needs one, so that the fallback without a table and the lookup in a table can be compared. The
 * display test works on simulated displays and a monitor manager that are global to the process,
 * so it clears both before and after its work.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCColorants.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLDevices/HLGamma.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLTestSupport.h"

namespace {

// The colorant functions choose the input or output side from the device class, the colour space
// and the PCS field, so a profile with these three fields and no tags is enough for them.
HLObjectPtr<HLICCProfile> ColorantsProfile(uint32_t deviceClass, HLColorType space, HLColorType pcs)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = deviceClass;
    profile->GetHeader()->colorSpace = space;
    profile->GetHeader()->pcs = pcs;
    return profile;
}

// The profile takes over the table's reference, so the pointer returned is borrowed and must not
// be released by the caller. The count is set first, as names and colours are accepted just for
// indexes below it.
HLColorantTableTag* ColorantsAddTable(HLICCProfile& profile, uint32_t signature, int32_t count)
{
    auto* table = new HLColorantTableTag(signature);
    table->SetCount(count);
    profile.AddTag(table, true);
    return table;
}

}  // namespace

TEST(HLICCColorants, WithoutATableTheChannelsOfTheSpaceStandIn)
{
    auto printer = ColorantsProfile(HLICCSig("prtr"), HLColorTypes::kCMYK, HLColorTypes::kLab);
    HLVector black = HLChannelPrimary(HLColorTypes::kCMYK, 3);
    ExpectColor(HLGetColorantColor(printer.Get(), 3, false), HLColorTypes::kCMYK,
                {black.At(0), black.At(1), black.At(2), black.At(3)});
    for (int32_t style : {0, 1})
        EXPECT_EQ(HLGetColorantName(printer.Get(), 0, false, style), HLChannelName(HLColorTypes::kCMYK, 0, style));
    // A printer has no output side; a link's output side is its PCS field.
    EXPECT_EQ(HLGetColorantColor(printer.Get(), 0, true).GetDim(), 0);
    // A missing side is no error: the colour comes back with dimension 0 and the name empty.
    EXPECT_TRUE(HLGetColorantName(printer.Get(), 0, true, 0).IsEmpty());
    auto link = ColorantsProfile(HLICCSig("link"), HLColorTypes::kRGB, HLColorTypes::kCMYK);
    EXPECT_EQ(HLGetColorantColor(link.Get(), 2, true).GetColorType(), HLColorTypes::kCMYK);
    EXPECT_EQ(HLGetColorantColor(link.Get(), 2, false).GetColorType(), HLColorTypes::kRGB);
    EXPECT_EQ(HLGetColorantName(link.Get(), 3, true, 0), HLChannelName(HLColorTypes::kCMYK, 3, 0));
    // Setters need a table.
    HLSetColorantName(printer.Get(), 0, "Spot", false);
    // The setter neither raises nor creates a table, so channel 0 still answers its built-in name.
    EXPECT_EQ(HLGetColorantName(printer.Get(), 0, false, 0), HLChannelName(HLColorTypes::kCMYK, 0, 0));
}

TEST(HLICCColorants, TablesHoldNamesAndColoursOfTheProfilesPCS)
{
    // The PCS is XYZ while the colour set below is Lab, so the setter has to convert before it
    // stores.
    auto printer = ColorantsProfile(HLICCSig("prtr"), HLColorTypes::kCMYK, HLColorTypes::kXYZ);
    ColorantsAddTable(*printer, HLICCSig("clrt"), 4);
    const HLVector lab(3, HLColorTypes::kLab, 55, -37, -50);
    HLSetColorantColor(printer.Get(), 0, lab, false);
    HLSetColorantName(printer.Get(), 0, "Process Cyan", false);
    // The table has indexes 0 to 3; a name for index 7 is dropped without an error.
    HLSetColorantName(printer.Get(), 7, "out of range", false);
    HLVector stored = HLGetColorantColor(printer.Get(), 0, false);
    EXPECT_EQ(stored.GetColorType(), HLColorTypes::kXYZ);
    HLVector back = HLColorConvert(HLColorTypes::kLab, stored);
    ExpectColor(back, HLColorTypes::kLab, {55, -37, -50}, 0.01);
    EXPECT_EQ(HLGetColorantName(printer.Get(), 0, false, 0), HLString("Process Cyan"));
    // Index 4 is one past the end and -1 lies before the start; both read as empty instead of
    // falling back to the channels of the space.
    EXPECT_EQ(HLGetColorantColor(printer.Get(), 4, false).GetDim(), 0);
    EXPECT_TRUE(HLGetColorantName(printer.Get(), -1, false, 0).IsEmpty());

    // A link's output table is 'clot' and its colours are Lab.
    auto link = ColorantsProfile(HLICCSig("link"), HLColorTypes::kCMYK, HLColorTypes::kCMYK);
    ColorantsAddTable(*link, HLICCSig("clot"), 4);
    HLSetColorantColor(link.Get(), 1, lab, true);
    HLSetColorantName(link.Get(), 1, "Out Magenta", true);
    ExpectColor(HLGetColorantColor(link.Get(), 1, true), HLColorTypes::kLab, {55, -37, -50}, 0.01);
    // The link has a table for its output side alone, so its input side falls back to the CMYK
    // channel names.
    EXPECT_EQ(HLGetColorantName(link.Get(), 1, false, 0), HLChannelName(HLColorTypes::kCMYK, 1, 0));

    HLObjectPtr<HLDataBase> keywords(new HLDataBase(), true);
    // The return value counts the channels of the table, 4, although just channel 0 was given a
    // name and a colour.
    EXPECT_EQ(HLSetChannelInfoFromColorants(keywords.Get(), printer.Get(), false), 4);
    ExpectColor(HLColorConvert(HLColorTypes::kLab, HLGetChannelInfoColor(keywords.Get(), 0)), HLColorTypes::kLab,
                {55, -37, -50}, 0.05);
    // False asks for the input side, where the link has no table, so no channel is taken.
    EXPECT_EQ(HLSetChannelInfoFromColorants(keywords.Get(), link.Get(), false), 0);
}

TEST(HLICCColorants, ChannelNamesByColourSpace)
{
    EXPECT_EQ(HLGetProfileChannelNames(ColorantsProfile(HLICCSig("prtr"), HLColorTypes::kCMYK, HLColorTypes::kLab).Get(), false,
                                       true),
              HLGetCMYKChannelNames());
    HLChannelNames gray =
        HLGetProfileChannelNames(ColorantsProfile(HLICCSig("prtr"), HLColorTypes::kGray, HLColorTypes::kLab).Get(), false, true);
    ASSERT_EQ(gray.GetCount(), 1);
    EXPECT_EQ(gray.GetName(0), HLString("Black"));
    auto link = ColorantsProfile(HLICCSig("link"), HLColorTypes::kCMYK, HLColorTypes::kRGB);
    EXPECT_EQ(HLGetProfileChannelNames(link.Get(), true, true), HLGetRGBChannelNames());

    const HLColorType sixInks = HLNColorTypeForChannels(6);
    auto hexachrome = ColorantsProfile(HLICCSig("prtr"), sixInks, HLColorTypes::kLab);
    // A six-ink space has no names of its own: without a table the list is empty, and even true as
    // the last argument does not raise.
    EXPECT_EQ(HLGetProfileChannelNames(hexachrome.Get(), false, true).GetCount(), 0);
    HLColorantTableTag* table = ColorantsAddTable(*hexachrome, HLICCSig("clrt"), 6);
    const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    for (int32_t i = 0; i < 6; ++i)
        table->SetName(i, inks[i]);
    HLChannelNames six = HLGetProfileChannelNames(hexachrome.Get(), false, true);
    ASSERT_EQ(six.GetCount(), 6);
    EXPECT_EQ(six.GetName(4), HLString("Orange"));
    // Many-ink channel information keeps the colorant names.
    HLObjectPtr<HLDataBase> keywords(new HLDataBase(), true);
    EXPECT_EQ(HLSetChannelInfoFromColorants(keywords.Get(), hexachrome.Get(), false), 6);
    EXPECT_EQ(HLGetChannelInfoName(keywords.Get(), 5), HLString("Green"));

    auto lab = ColorantsProfile(HLICCSig("abst"), HLColorTypes::kLab, HLColorTypes::kLab);
    EXPECT_EQ(HLGetProfileChannelNames(lab.Get(), false, false).GetCount(), 0);
    // Lab has no device channels. The last argument chooses between an empty list (false, above)
    // and the error (true).
    EXPECT_EQ(Raised([&] { HLGetProfileChannelNames(lab.Get(), false, true); }).GetCode(), WrongDataType);
}

TEST(HLICCColorants, DisplayGammaComesFromTheAssociatedProfile)
{
    HLScratchFolder scratch;
    // Displays or a manager left by an earlier test would disturb the setup; the manager is
    // deleted so that it is made anew with the displays added below.
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
    // The first flag gives the display a gamma ramp, the second makes it refuse a new one. That is
    // why "No ramp" ends in VideocardHasNoGammaTable below and "Refusing" in InvalidGammaTable.
    const int32_t display = HLPlatform::AddSimulatedDisplay("Display", true, false);
    const int32_t bare = HLPlatform::AddSimulatedDisplay("No ramp", false, false);
    const int32_t refusing = HLPlatform::AddSimulatedDisplay("Refusing", true, true);
    // A 'vcgt' of gamma 1.8, taken from a display set up for it, in a profile file.
    HLObjectPtr<HLICCGammaTag> vcgt(new HLICCGammaTag(), true);
    {
        // HLGamma objects are given back through Dispose(), so the unique_ptr needs a deleter of
        // its own.
        std::unique_ptr<HLGamma, void (*)(HLGamma*)> setter(HLGamma::Create(), [](HLGamma* g) { g->Dispose(); });
        setter->SetMonitor(display);
        setter->SetFromGamma(HLVector(3, 0, 0.0, 0.0, 0.0), HLVector(3, 0, 255.0, 255.0, 255.0),
                             HLVector(3, 0, 1.8, 1.8, 1.8));
        setter->Apply();
        // Must come between the two Apply() calls: the tag copies the ramp the display has at this
        // moment, the one of gamma 1.8.
        vcgt->SetFromDisplay(display);
        // Puts the display back to a linear ramp. Otherwise the check after loading the profile
        // would pass even if nothing had been loaded.
        setter->SetFromGamma(HLVector(3, 0, 0.0, 0.0, 0.0), HLVector(3, 0, 255.0, 255.0, 255.0),
                             HLVector(3, 0, 1.0, 1.0, 1.0));
        setter->Apply();
    }
    auto profile = ColorantsProfile(HLICCSig("mntr"), HLColorTypes::kRGB, HLColorTypes::kXYZ);
    // AddTag() with true takes over one reference; this extra one leaves vcgt its own.
    vcgt->AddRef();
    profile->AddTag(vcgt.Get(), true);
    const std::string path = scratch.Path("Display.icc");
    profile->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);

    // Loads the ramp into a fresh HLGamma on each call, so the value comes from the display and
    // not from the object that set it.
    auto rampAt128 = [&](int32_t index) {
        std::unique_ptr<HLGamma, void (*)(HLGamma*)> reader(HLGamma::Create(), [](HLGamma* g) { g->Dispose(); });
        reader->SetMonitor(index);
        reader->Load();
        return reader->GetEntry(1, 128);
    };
    // A linear 16-bit ramp rises by 257 per step, as 255 * 257 = 65535; entry 128 is therefore
    // 32896.
    EXPECT_EQ(rampAt128(display), 257 * 128);
    // A null file spec means the profile associated with the display, and none has been set yet.
    EXPECT_EQ(Raised([&] { HLSetDisplayGammaFromProfile(nullptr, display); }).GetCode(), NoSystemProfile);
    HLSetMonitorProfile(HLFileSpec(path.c_str()), display);
    HLSetDisplayGammaFromProfile(nullptr, display);
    // Gamma 1.8 gives about 18950 at entry 128, far from the linear 32896, so a tolerance of 300
    // still tells the two apart.
    EXPECT_NEAR(rampAt128(display), 65535 * std::pow(128 / 255.0, 1.8), 300);

    const HLFileSpec spec(path.c_str());
    EXPECT_EQ(Raised([&] { HLSetDisplayGammaFromProfile(&spec, bare); }).GetCode(), VideocardHasNoGammaTable);
    EXPECT_EQ(Raised([&] { HLSetDisplayGammaFromProfile(&spec, refusing); }).GetCode(), InvalidGammaTable);

    // Without 'vcgt' the ramp stays.
    auto plain = ColorantsProfile(HLICCSig("mntr"), HLColorTypes::kRGB, HLColorTypes::kXYZ);
    const std::string plainPath = scratch.Path("Plain.icc");
    plain->WriteToFile(HLFileSpec(plainPath.c_str()), 0, true, true);
    const HLFileSpec plainSpec(plainPath.c_str());
    // The refusing display is used on purpose: any attempt to set a ramp would raise
    // InvalidGammaTable, so a silent return shows that none was made.
    HLSetDisplayGammaFromProfile(&plainSpec, refusing);
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
}

TEST(HLParseColorantText, FieldsByCommaOrSemicolon)
{
    // The type and values count just when hasColor is true. A colour needs both fields after the
    // name: "Green,Lab" has a space but no numbers and yields the name alone. The name itself may
    // be empty.
    struct Case {
        const char* text;
        const char* name;
        bool hasColor;
        HLColorType type;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"Orange,Lab,60 50 70", "Orange", true, HLColorTypes::kLab, {60, 50, 70}},
        {"Violet;XYZ;10 5 30", "Violet", true, HLColorTypes::kXYZ, {10, 5, 30}},
        {"Green", "Green", false, 0, {}},
        {"Green,Lab", "Green", false, 0, {}},
        {",Lab,50 0 0", "", true, HLColorTypes::kLab, {50, 0, 0}},
        {"", "", false, 0, {}},
    };
    for (const Case& c : cases) {
        const HLColorantText parsed = HLParseColorantText(c.text);
        EXPECT_EQ(parsed.name, c.name) << c.text;
        EXPECT_EQ(parsed.hasColor, c.hasColor) << c.text;
        if (!c.hasColor)
            continue;
        EXPECT_EQ(parsed.color.GetColorType(), c.type) << c.text;
        // Stops before the loop, which would otherwise read c.values past its end if more numbers
        // were parsed than expected.
        ASSERT_EQ(parsed.color.GetDim(), static_cast<int32_t>(c.values.size())) << c.text;
        for (int32_t i = 0; i < parsed.color.GetDim(); ++i)
            EXPECT_DOUBLE_EQ(parsed.color.At(i), c.values[i]) << c.text;
    }
}
