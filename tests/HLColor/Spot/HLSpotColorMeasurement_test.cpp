#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "HLData/HLDataBase.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/MeasCo/HLMeasCoTestSupport.h"
#include "HLColor/Spot/HLSpotTestSupport.h"

namespace {

using namespace HLColorTypes;

std::vector<double> SpotTones(const HLSpotColorMeasurement& set)
{
    std::vector<double> tones;
    for (int32_t i = 0; i < set.GetToneCount(); ++i)
        tones.push_back(set.GetToneValue(i));
    return tones;
}

// A spectral tint ramp in CGATS text, one row per tone (the spectrum's level is tone / 100).
std::string SpotRamp(const std::vector<std::string>& tones, int32_t fieldCount = 37)
{
    std::string text = "CGATS.17\nORIGINATOR\t\"test\"\nNUMBER_OF_FIELDS " + std::to_string(fieldCount) +
                       "\nBEGIN_DATA_FORMAT\nGRAY";
    for (int32_t nm = 380; nm <= 730; nm += 10)
        text += " SPECTRAL_NM_" + std::to_string(nm);
    text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(tones.size()) + "\nBEGIN_DATA\n";
    for (const std::string& tone : tones) {
        text += tone;
        const HLVector s = SpotSpectrum(std::atof(tone.c_str()) / 100.0);
        for (int32_t i = 0; i < 36; ++i)
            text += "\t" + std::to_string(s.At(i));
        text += "\r\n";
    }
    return text + "END_DATA\n";
}

}  // namespace

TEST(HLSpotColorMeasurement, MeasuredColourTextInBothLocales)
{
    for (bool german : {false, true}) {
        std::unique_ptr<HLGermanLocaleScope> locale;
        if (german)
            locale = std::make_unique<HLGermanLocaleScope>();
        SCOPED_TRACE(german ? "de_DE" : "C");
        EXPECT_EQ(HLFormatMeasuredColor(SpotLab(50, 10, -5)), "Lab 50.000000 10.000000 -5.000000");
        EXPECT_EQ(HLFormatMeasuredColor(HLVector(3, 0, 1.0, 2.0, 3.0)), "");
        ExpectColor(HLParseMeasuredColor("Lab 50"), kLab, {50, 0, 0});
        ExpectColor(HLParseMeasuredColor("Lab\t50,5\n-2 3 99"), kLab, {50.5, -2, 3});
        const HLVector unknown = HLParseMeasuredColor("Foo 1 2");
        EXPECT_EQ(unknown.GetDim(), 0);
        EXPECT_EQ(unknown.GetColorType(), 0u);
        EXPECT_EQ(HLParseMeasuredColor("").GetDim(), 0);
        const HLVector spectrum = SpotSpectrum(0.7);
        const HLVector back = HLParseMeasuredColor(HLFormatMeasuredColor(spectrum));
        EXPECT_EQ(back.GetColorType(), kRefl);
        ASSERT_EQ(back.GetDim(), 36);
        for (int32_t i = 0; i < 36; ++i)
            EXPECT_NEAR(back.At(i), spectrum.At(i), 1e-6);
    }
}

TEST(HLSpotColorMeasurement, ToneInsertionKeepsOrderAndCopiesTheNextColour)
{
    HLSpotColorMeasurement set;
    EXPECT_EQ(set.FindOrInsertTone(50), 0);
    EXPECT_EQ(set.GetColor(0).GetDim(), 0);
    set.SetColorAt(0, SpotLab(60, 0, 0), false);
    EXPECT_EQ(set.FindOrInsertTone(100), 1);  // largest: a copy of the last colour
    ExpectColor(set.GetColor(1), kLab, {60, 0, 0});
    set.SetColorAt(1, SpotLab(40, 0, 0), false);
    EXPECT_EQ(set.FindOrInsertTone(0), 0);  // a copy of the next larger tone's colour
    ExpectColor(set.GetColor(0), kLab, {60, 0, 0});
    EXPECT_EQ(set.FindOrInsertTone(75), 2);
    ExpectColor(set.GetColor(2), kLab, {40, 0, 0});
    EXPECT_EQ(set.FindOrInsertTone(50), 1);
    EXPECT_EQ(SpotTones(set), (std::vector<double>{0, 50, 75, 100}));
    EXPECT_EQ(set.FindTone(75), 2);
    EXPECT_EQ(set.FindTone(74.9), -1);

    set.RemoveTone(2);
    EXPECT_EQ(SpotTones(set), (std::vector<double>{0, 50, 100}));
    ExpectColor(set.GetColor(2), kLab, {40, 0, 0});
    ExpectSpotError(IndexError, 0, [&] { set.RemoveTone(3); });
    EXPECT_EQ(set.GetToneCount(), 3);
    ExpectSpotError(IndexError, 0, [&] { set.SetColorAt(-1, SpotLab(1, 1, 1), false); });
    ExpectSpotError(NotFound, 1702, [&] { set.GetColorAtTone(25); });
    EXPECT_TRUE(set.HasSolid());
    set.SetColorAt(2, HLVector(), false);
    EXPECT_FALSE(set.HasSolid());
}

TEST(HLSpotColorMeasurement, SetColorAtToneReplacesOrBendsTheSpectrum)
{
    HLSpotColorMeasurement plain;
    plain.SetColorAtTone(0, SpotLab(95, 0, 2), false);
    plain.SetColorAtTone(100, SpotLab(50, 60, -20), false);
    plain.SetColorAtTone(30, SpotLab(80, 20, 0), false);
    EXPECT_EQ(SpotTones(plain), (std::vector<double>{0, 30, 100}));
    ExpectColor(plain.GetColor(1), kLab, {80, 20, 0});

    // With adjust, the copy of the spectral solid is bent to the Lab colour and stays spectral.
    HLSpotColorMeasurement spectral;
    spectral.SetColorAtTone(0, SpotSpectrum(1.0), false);
    spectral.SetColorAtTone(100, SpotSpectrum(0.3), false);
    const HLVector target = SpotLab(70, 5, 10);
    spectral.SetColorAtTone(30, target, true);
    const HLVector bent = spectral.GetColor(1);
    EXPECT_EQ(bent.GetColorType(), kRefl);
    EXPECT_EQ(bent.GetDim(), 36);
    HLColorDifference deltaE76(2);
    EXPECT_LT(deltaE76.Distance(HLColorConvert(kLab, bent), target), 0.05);
    // The solid is untouched, and without adjust a Lab colour replaces the spectrum.
    EXPECT_EQ(spectral.GetColor(2), SpotSpectrum(0.3));
    spectral.SetColorAtTone(100, target, false);
    EXPECT_EQ(spectral.GetColor(2).GetColorType(), kLab);
}

TEST(HLSpotColorMeasurement, SavesOneColourAsColorAndMoreAsToneValues)
{
    HLSpotColorMeasurement one;
    one.SetColorAtTone(40, SpotLab(50, 10, -5), false);
    HLDataBase db;
    one.Save(db);
    ASSERT_EQ(db.GetCount(), 1);
    EXPECT_EQ(db.GetKeyAt(0), "Color");
    EXPECT_EQ(db.GetValueAt(0), "Lab 50.000000 10.000000 -5.000000");
    HLSpotColorMeasurement back;
    back.Load(db);
    EXPECT_EQ(SpotTones(back), (std::vector<double>{100}));

    HLSpotColorMeasurement three;
    for (double tone : {100.0, 0.0, 50.0})
        three.SetColorAtTone(tone, SpotLab(100 - tone / 2, tone / 10, 0), false);
    three.SetTemplateName("3 Patches");
    three.SetBackgroundName("Black");
    three.SetBackground(SpotLab(20, 0, 0));
    HLDataBase level;
    three.Save(level);
    const HLDataBase* tones = level.FindSubDataBase("ToneValues");
    ASSERT_NE(tones, nullptr);
    ASSERT_EQ(tones->GetCount(), 3);
    EXPECT_EQ(tones->GetKeyAt(0), "0.000000");
    EXPECT_EQ(tones->GetKeyAt(1), "50.000000");
    EXPECT_EQ(tones->GetKeyAt(2), "100.000000");
    EXPECT_EQ(tones->GetValueAt(1), "Lab 75.000000 5.000000 0.000000");
    EXPECT_EQ(level.GetString("TemplateName"), "3 Patches");
    EXPECT_EQ(level.GetString("BackgroundName"), "Black");
    EXPECT_EQ(level.GetString("Background"), "Lab 20.000000 0.000000 0.000000");
    HLSpotColorMeasurement reloaded;
    reloaded.Load(level);
    EXPECT_TRUE(reloaded.IsEqual(three));

    // Saved over, the level keeps nothing of the earlier set.
    HLSpotColorMeasurement().Save(level);
    EXPECT_EQ(level.GetCount(), 0);
    three.Save(level);
    one.Save(level);
    reloaded.Load(level);
    EXPECT_EQ(SpotTones(reloaded), (std::vector<double>{100}));
    EXPECT_FALSE(level.Contains("ToneValues"));
}

TEST(HLSpotColorMeasurement, ReadsTheSpectralTintRamp)
{
    const std::string ramp = SpotRamp({"100", "50", "0", "50"});
    for (bool german : {false, true}) {
        std::unique_ptr<HLGermanLocaleScope> locale;
        if (german)
            locale = std::make_unique<HLGermanLocaleScope>();
        SCOPED_TRACE(german ? "de_DE" : "C");
        HLSpotColorMeasurement set;
        set.ReadCGATS(ramp.c_str());
        EXPECT_EQ(SpotTones(set), (std::vector<double>{0, 50, 100}));
        for (int32_t i = 0; i < 3; ++i) {
            const HLVector c = set.GetColor(i);
            EXPECT_EQ(c.GetColorType(), kRefl);
            EXPECT_NEAR(c.At(5), SpotSpectrum(set.GetToneValue(i) / 100).At(5), 1e-6);
        }
    }

    // A repeated tone replaces the colour; rows whose tone is no finite number are skipped.
    std::string text = SpotRamp({"100", "nan", "inf", "0"});
    HLSpotColorMeasurement skipped;
    skipped.ReadCGATS(text.c_str());
    EXPECT_EQ(SpotTones(skipped), (std::vector<double>{0, 100}));
    const std::string replaced = SpotRamp({"100", "100"});
    HLSpotColorMeasurement twice;
    twice.ReadCGATS(replaced.c_str());
    EXPECT_EQ(SpotTones(twice), (std::vector<double>{100}));
}

TEST(HLSpotColorMeasurement, RefusesBadTintRampsAndLeavesTheSetAlone)
{
    HLSpotColorMeasurement set;
    set.SetColorAtTone(100, SpotLab(50, 0, 0), false);
    ExpectSpotError(FormatErr, 291, [&] { set.ReadCGATS(SpotRamp({"100"}, 36).c_str()); });
    ExpectSpotError(FormatErr, 291, [&] {
        set.ReadCGATS("BEGIN_DATA_FORMAT\nGRAY LAB_L\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n");
    });
    // A row cut short fails after good rows: none of them is kept.
    std::string cut = SpotRamp({"0", "50"});
    cut.insert(cut.rfind("END_DATA\n"), "75 0.5 0.5\n");
    ExpectSpotError(IndexError, 348, [&] { set.ReadCGATS(cut.c_str()); });
    ExpectSpotError(IndexError, 348, [&] { set.ReadCGATS("ORIGINATOR\n"); });
    EXPECT_EQ(SpotTones(set), (std::vector<double>{100}));
    // Another data format adds nothing.
    set.ReadCGATS("NUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nGRAY LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                  "BEGIN_DATA\n50 60 1 2\nEND_DATA\n");
    EXPECT_EQ(SpotTones(set), (std::vector<double>{100}));
}

TEST(HLSpotColorMeasurement, ChartKeyReadsRampsInEitherForm)
{
    HLDataBase spectral;
    spectral.SetString("Chart", SpotRamp({"100", "50", "0"}).c_str());
    HLSpotColorMeasurement set;
    set.Load(spectral);
    EXPECT_EQ(SpotTones(set), (std::vector<double>{0, 50, 100}));
    EXPECT_EQ(set.GetColor(0).GetColorType(), kRefl);

    // A Lab chart goes to the chart reader: the first device value is the tone.
    HLDataBase lab;
    lab.SetString("Chart", "CGATS.17\nNUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\nSAMPLE_ID GRAY LAB_L LAB_A LAB_B\n"
                           "END_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n1 100 40 50 -10\n2 0 95 0 2\n"
                           "3 60 62 30 -4\nEND_DATA\n");
    HLSpotColorMeasurement fromChart;
    fromChart.Load(lab);
    ASSERT_EQ(SpotTones(fromChart), (std::vector<double>{0, 60, 100}));
    ExpectColor(fromChart.GetColor(1), kLab, {62, 30, -4}, 1e-9);
    ExpectColor(fromChart.GetColorAtTone(100), kLab, {40, 50, -10}, 1e-9);
}

TEST(HLSpotColorMeasurement, EqualityLooksAtEveryPart)
{
    HLSpotColorMeasurement base;
    base.SetColorAtTone(0, SpotLab(95, 0, 0), false);
    base.SetColorAtTone(100, SpotLab(50, 40, 0), false);
    base.SetBackgroundName("Paper");
    base.SetBackground(SpotLab(95, 0, 0));
    base.SetTemplateName("T");
    struct Case {
        const char* what;
        std::function<void(HLSpotColorMeasurement&)> change;
    };
    const std::vector<Case> cases = {
        {"background name", [](HLSpotColorMeasurement& s) { s.SetBackgroundName("paper"); }},
        {"background type", [](HLSpotColorMeasurement& s) { s.SetBackground(HLVector(3, kXYZ, 95.0, 0.0, 0.0)); }},
        {"background value", [](HLSpotColorMeasurement& s) { s.SetBackground(SpotLab(95, 0, 0.001)); }},
        {"tone value", [](HLSpotColorMeasurement& s) { s.SetToneValue(1, 99.5); }},
        {"tone count", [](HLSpotColorMeasurement& s) { s.FindOrInsertTone(50); }},
        {"colour type", [](HLSpotColorMeasurement& s) { s.SetColorAt(1, HLVector(3, kLCh, 50.0, 40.0, 0.0), false); }},
        {"colour value", [](HLSpotColorMeasurement& s) { s.SetColorAt(0, SpotLab(95, 0, 1), false); }},
        {"template", [](HLSpotColorMeasurement& s) { s.SetTemplateName("U"); }},
    };
    HLSpotColorMeasurement same = base;
    EXPECT_TRUE(same.IsEqual(base));
    EXPECT_EQ(same.GetHash(), base.GetHash());
    for (const Case& c : cases) {
        HLSpotColorMeasurement other = base;
        c.change(other);
        EXPECT_FALSE(other.IsEqual(base)) << c.what;
        EXPECT_FALSE(base.IsEqual(other)) << c.what;
    }
    // The hash covers tones, colours and background, not the names.
    HLSpotColorMeasurement renamed = base;
    renamed.SetBackgroundName("Other");
    renamed.SetTemplateName("Other");
    EXPECT_EQ(renamed.GetHash(), base.GetHash());
    HLSpotColorMeasurement moved = base;
    moved.SetToneValue(1, 99);
    EXPECT_NE(moved.GetHash(), base.GetHash());
    HLSpotColorMeasurement otherBackground = base;
    otherBackground.SetBackground(SpotLab(90, 0, 0));
    EXPECT_NE(otherBackground.GetHash(), base.GetHash());
    EXPECT_EQ(HLSpotColorMeasurement().GetHash(), 0);
}

namespace {

HLSpotColorMeasurement SetWithTones(std::initializer_list<double> tones)
{
    HLSpotColorMeasurement set;
    for (double tone : tones)
        set.SetColorAtTone(tone, HLVector(3, kLab, tone, tone / 10, -tone / 10), false);
    return set;
}

}  // namespace

TEST(HLSpotColorMeasurement, ToneValuesFromListTexts)
{
    struct Case
    {
        std::initializer_list<double> before;
        const char* text;
        std::vector<double> after;
    };
    const Case cases[] = {
        {{}, "100, 50%; 0", {0, 50, 100}},
        {{}, "150 -5", {}},
        {{0, 50, 100}, "150 -5", {}},
        {{}, "100 , 50", {100}},
        {{}, ";100", {}},
        {{}, "abc", {0}},
        {{}, "100\t90\r\n100 0", {0, 90, 100}},
        {{0, 50}, "", {0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HLSpotColorMeasurement set = SetWithTones(c.before);
        set.SetToneValuesText(c.text);
        EXPECT_EQ(SpotTones(set), c.after);
    }

    // Kept tones keep their colours; a new one copies its larger neighbour's.
    HLSpotColorMeasurement set = SetWithTones({0, 50, 100});
    set.SetToneValuesText("100 25");
    ASSERT_EQ(SpotTones(set), (std::vector<double>{25, 100}));
    EXPECT_DOUBLE_EQ(set.GetColor(1).At(0), 100);
    EXPECT_DOUBLE_EQ(set.GetColor(0).At(1), 10);
    EXPECT_EQ(set.GetColor(0).GetColorType(), kLab);

    EXPECT_EQ(SetWithTones({}).GetToneValuesText(), HLString());
    EXPECT_EQ(SetWithTones({49.6, 50.4}).GetToneValuesText(), HLString("50 50"));
    EXPECT_EQ(SetWithTones({0, 0.5, 12.49, 100}).GetToneValuesText(), HLString("0 1 12 100"));
}
