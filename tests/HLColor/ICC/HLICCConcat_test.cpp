/*
 * Checks how several profiles are joined into one transform list: which intent holds at a
 * junction, when a printer is entered and left again, how device links and white scaling fit in,
 * and which arguments are refused. The expected colours come from ConcatManual, which applies the
 * single profile transforms one after the other, so the list is compared with an explicit chain of
 * steps. The last test repeats the joining with profiles read from files.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCColorants.h"
#include "HLColor/ICC/HLICCConcat.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

HLObjectPtr<HLICCProfile> ConcatRGB(uint32_t deviceClass)
{
    return HLMakeMatrixFixture(deviceClass);
}

// Its perceptual black is L* 8 while intent 1 keeps another black, so a wrong intent at a junction
// shows up in dark colours.
HLObjectPtr<HLICCProfile> ConcatMovedPrinter()
{
    HLPrinterFixtureOptions options;
    options.moveBlack = true;
    options.perceptualBlack = HLVector(3, HLColorTypes::kLab, 8.0, 0.0, 0.0);
    return HLMakePrinterFixture(options);
}

// Device-to-PCS (d) or PCS-to-device (p) transforms of the profiles, applied in turn.
HLVector ConcatManual(const HLVector& in, std::initializer_list<std::pair<HLICCProfile*, char>> steps, int32_t intent)
{
    HLVector v = in;
    for (const auto& step : steps) {
        // Made without tables (kHLLinkNoTable), so the expected value is not blurred by a further
        // interpolation.
        HLObjectPtr<HLTrafo> t(step.second == 'd' ? step.first->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr)
                                                  : step.first->CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr),
                               true);
        // The result of one step is the input of the next, so the steps must be listed in the
        // order of the chain and their colour spaces must meet.
        v = t->DoTrafo(v);
    }
    return v;
}

void ConcatExpectSame(const HLVector& a, const HLVector& b, double tolerance)
{
    EXPECT_EQ(a.GetColorType(), b.GetColorType());
    // A failed ASSERT leaves this helper only, which keeps the loop from reading past the shorter
    // vector; the calling test goes on.
    ASSERT_EQ(a.GetDim(), b.GetDim());
    for (int32_t i = 0; i < a.GetDim(); ++i)
        EXPECT_NEAR(a.At(i), b.At(i), tolerance) << i;
}

// Counts the white transforms by their dynamic type; each comparison adds 0 or 1.
int32_t ConcatWhiteTrafos(HLTrafoList& list)
{
    int32_t n = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        n += dynamic_cast<HLWhiteXYZTrafo*>(list.Get(i)) != nullptr;
    return n;
}

}  // namespace

TEST(HLConcatProfiles, JunctionIntentsAndTheProofingRoundTrip)
{
    HLObjectPtr<HLICCProfile> printer = ConcatMovedPrinter();
    HLObjectPtr<HLICCProfile> display = ConcatRGB(HLICCSig("mntr"));
    // Full ink is the darkest input, where the moved perceptual black has its effect.
    const HLVector cmyk(4, HLColorTypes::kCMYK, 100.0, 100.0, 100.0, 100.0);
    {
        HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
        HLICCProfile* profiles[] = {printer.Get(), display.Get()};
        // The profile on the left sets the intent of the junction: the 1 of the printer also
        // selects the display's transform, and the 0 given for the display does not change the
        // result.
        const int32_t intents[] = {1, 0};
        HLConcatProfiles(list.Get(), 2, profiles, intents, 0);
        // The printer's junction intent 1 holds for both: its black is not the moved one.
        ConcatExpectSame(list->DoTrafo(cmyk), ConcatManual(cmyk, {{printer.Get(), 'd'}, {display.Get(), 'p'}}, 1), 1e-9);
        EXPECT_EQ(list->GetDstType(0), HLColorTypes::kRGB);
        // With intent 0 first, the perceptual black differs.
        HLObjectPtr<HLTrafoList> perceptual(new HLTrafoList(), true);
        const int32_t intents0[] = {0, 0};
        HLConcatProfiles(perceptual.Get(), 2, profiles, intents0, 0);
        // Guards the comparison above: if both intents gave the same green value, it could not
        // tell which one had been used.
        EXPECT_GT(std::fabs(perceptual->DoTrafo(cmyk).At(1) - list->DoTrafo(cmyk).At(1)), 0.5);
    }
    {
        HLObjectPtr<HLICCProfile> source = ConcatRGB(HLICCSig("scnr"));
        HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
        // The null entry is skipped. The printer stands in the middle, so it is entered from the
        // PCS and left to the PCS again, which makes four steps out of three profiles.
        HLICCProfile* profiles[] = {source.Get(), nullptr, printer.Get(), display.Get()};
        // Null intents act as intent 0 for every profile, as the manual chain shows.
        HLConcatProfiles(list.Get(), 4, profiles, nullptr, 0);
        const HLVector rgb(3, HLColorTypes::kRGB, 200.0, 40.0, 90.0);
        ConcatExpectSame(list->DoTrafo(rgb),
                         ConcatManual(rgb,
                                      {{source.Get(), 'd'}, {printer.Get(), 'p'}, {printer.Get(), 'd'}, {display.Get(), 'p'}},
                                      0),
                         1e-6);
    }
}

TEST(HLConcatProfiles, DeviceLinksModesAndEquivalentTypes)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLICCProfile> source = ConcatRGB(HLICCSig("scnr"));
    // Source and then a CMYK link: into the printer's device space first.
    HLObjectPtr<HLICCProfileLink> link(new HLICCProfileLink(), true);
    HLObjectPtr<HLColorLinearization> curves(new HLColorLinearization(HLColorTypes::kCMYK), true);
    // A gamma other than 1 keeps the link from being an identity, so a chain that left it out
    // would give other values.
    curves->SetGamma(1.5);
    link->SetA2B0FromTrafo(curves.Get(), 256, 256, 9, nullptr);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    // The printer's first step ends in Lab but the link expects CMYK. The list therefore goes back
    // through the printer's PCS-to-device side before the link, three steps in all.
    HLICCProfile* withLink[] = {printer.Get(), link.Get()};
    HLConcatProfiles(list.Get(), 2, withLink, nullptr, 0);
    const HLVector cmyk(4, HLColorTypes::kCMYK, 20.0, 40.0, 60.0, 10.0);
    ConcatExpectSame(list->DoTrafo(cmyk),
                     ConcatManual(cmyk, {{printer.Get(), 'd'}, {printer.Get(), 'p'}, {link.Get(), 'd'}}, 0), 1e-6);

    // A printer entered from the PCS ends in device values, or in mode 1 back in the PCS.
    HLICCProfile* pair[] = {source.Get(), printer.Get()};
    for (int32_t mode : {0, 1}) {
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        HLConcatProfiles(chain.Get(), 2, pair, nullptr, mode);
        EXPECT_EQ(chain->GetDstType(0), mode == 1 ? HLColorTypes::kLab : HLColorTypes::kCMYK) << mode;
    }

    // A chain in '4CLR' enters a CMYK profile; one in RGB does not.
    const HLColorType fourColour = HLNColorTypeForChannels(4);
    HLObjectPtr<HLTrafoList> four(new HLTrafoList(), true);
    four->Append(new HLTestTypedTrafo(HLColorTypes::kCMYK, fourColour), true);
    // The channel count makes '4CLR' and CMYK compatible, so the printer is entered on its device
    // side and the list then ends in its PCS.
    EXPECT_FALSE(HLAppendProfileTrafo(four.Get(), printer.Get(), 1, true));
    EXPECT_EQ(four->GetDstType(0), HLColorTypes::kLab);
    HLObjectPtr<HLTrafoList> rgb(new HLTrafoList(), true);
    rgb->Append(new HLTestTypedTrafo(HLColorTypes::kRGB, HLColorTypes::kRGB), true);
    EXPECT_EQ(Raised([&] { HLAppendProfileTrafo(rgb.Get(), printer.Get(), 1, true); }).GetCode(), WrongDataType);
    EXPECT_EQ(Raised([&] { HLAppendProfileTrafo(nullptr, printer.Get(), 1, true); }).GetCode(), ArgErr);
    // With a null profile there is nothing to append, and even a null list is accepted; the call
    // above shows that the list is required once there is a profile.
    EXPECT_TRUE(HLAppendProfileTrafo(nullptr, nullptr, 1, true));
    EXPECT_EQ(Raised([&] { HLConcatProfiles(nullptr, 1, pair, nullptr, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLConcatProfiles(list.Get(), 1, nullptr, nullptr, 0); }).GetCode(), ArgErr);
}

TEST(HLConcatProfiles, RelativeLightnessPutsAWhiteTransformBetweenCIEProfiles)
{
    HLObjectPtr<HLICCProfile> source = ConcatRGB(HLICCSig("scnr"));
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLICCProfile* pair[] = {source.Get(), printer.Get()};
    // Intent 1 is the counter-check: the same pair must get no white transform, so a list that
    // held one regardless of the intent would fail.
    for (int32_t intent : {19, 1}) {
        HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
        const int32_t intents[] = {intent, intent};
        HLConcatProfiles(list.Get(), 2, pair, intents, 0);
        EXPECT_EQ(ConcatWhiteTrafos(*list) > 0, intent == 19) << intent;
    }
    // Any caller has to expect null here: for intent 1 no white transform is made.
    EXPECT_EQ(HLMakeRelativeLightnessWhiteTrafo(source.Get(), printer.Get(), 1), nullptr);
    // To a scanner profile the white is scaled by the smallest channel ratio.
    HLObjectPtr<HLICCProfile> scanner = ConcatRGB(HLICCSig("scnr"));
    scanner->SetXYZTag(HLICCSig("wtpt"), HLVector(3, HLColorTypes::kXYZ, 90.0, 95.0, 80.0));
    HLObjectPtr<HLWhiteXYZTrafo> white(HLMakeRelativeLightnessWhiteTrafo(source.Get(), scanner.Get(), 19), true);
    ASSERT_TRUE(white.IsValid());
    // The ratios are about 0.933, 0.95 and 0.970, so X decides. D50 white becomes about {90, 93.3,
    // 77.0}, which stays within the scanner's white {90, 95, 80} in all three channels while
    // keeping its hue.
    const double ratio = std::min({90.0 / 96.42, 95.0 / 100.0, 80.0 / 82.49});
    ExpectColor(white->DoTrafo(HLMakeD50White()), HLColorTypes::kXYZ, {96.42 * ratio, 100 * ratio, 82.49 * ratio},
                5e-3);
}

TEST(HLConcatICCProfileFiles, ReadsTheFilesAndRefusesMoreThanTen)
{
    HLScratchFolder scratch;
    const std::string printerPath = scratch.Path("printer.icc");
    const std::string displayPath = scratch.Path("display.icc");
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(printerPath.c_str()), 0, true, true);
    ConcatRGB(HLICCSig("mntr"))->WriteToFile(HLFileSpec(displayPath.c_str()), 0, true, true);
    const HLFileSpec printer(printerPath.c_str()), display(displayPath.c_str());
    // A null file spec is skipped like a null profile, so the list joins two profiles although the
    // count is 3.
    const HLFileSpec* specs[] = {&printer, nullptr, &display};
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    HLConcatICCProfileFiles(list.Get(), 3, specs, nullptr, 0);
    EXPECT_EQ(list->GetDstType(0), HLColorTypes::kRGB);

    // Eleven file specs of files that do not exist: refused before any is read.
    const HLFileSpec missing(scratch.Path("none.icc").c_str());
    const HLFileSpec* eleven[11];
    for (auto& s : eleven)
        s = &missing;
    EXPECT_EQ(Raised([&] { HLConcatICCProfileFiles(list.Get(), 11, eleven, nullptr, 0); }).GetCode(), BufferTooSmall);
    // Ten specs pass the count check, so whatever the missing files lead to, it is not
    // BufferTooSmall. Together with the line above this fixes the limit between ten and eleven.
    EXPECT_NE(Raised([&] { HLConcatICCProfileFiles(list.Get(), 10, eleven, nullptr, 0); }).GetCode(), BufferTooSmall);
    EXPECT_EQ(Raised([&] { HLConcatICCProfileFiles(list.Get(), 1, nullptr, nullptr, 0); }).GetCode(), ArgErr);
}
