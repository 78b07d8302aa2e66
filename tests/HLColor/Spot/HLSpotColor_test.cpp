#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/MeasCo/HLMeasCoTestSupport.h"
#include "HLColor/Spot/HLSpotTestSupport.h"
#include "HLCore/HLEncryption.h"
#include "HLData/HLDataBase.h"
#include "HLTools/HLThreads.h"

namespace {

// The keys of a level in entry order.
std::vector<std::string> SpotKeys(const HLDataBase& db)
{
    std::vector<std::string> keys;
    for (int32_t i = 0; i < db.GetCount(); ++i)
        keys.emplace_back(db.GetKeyAt(i).GetCString());
    return keys;
}

HLSpotColor SpotLoaded(const HLDataBase& db)
{
    HLSpotColor color;
    color.Load(db);
    return color;
}

// A colour with every field away from its default.
HLSpotColor SpotFullColor()
{
    HLSpotColor c("Pantone 485", SpotLab(50, 70, 50));
    c.SetOpacity(0.75);
    c.SetIsMarker(true);
    c.SetConversion(4);
    c.SetType(2);
    c.SetOption(3);
    c.SetActiveChannels(15);
    c.SetPrintingOrder(5);
    c.SetClipLimit(2.5);
    c.SetAlias("Red");
    c.SetLibrary("Lib");
    c.SetDstValueVector(HLVector(4, HLColorTypes::kCMYK, 0.0, 95.0, 100.0, 0.0));
    c.SetOptimizedDstValue("1.0 94.0 99.0 0.0 CMYK");
    c.SetDeltaE2000(1.234);
    c.SetOptimizedCIEColor(SpotLab(51, 69, 49));
    c.SetTargetCIEColor(SpotLab(50, 70, 50));
    c.SetIsOutputColorant(true);
    c.SetColorAtTone(0, SpotLab(95, 0, 2), false, 0);
    c.SetBackgroundName("Paper", 0);
    return c;
}

}  // namespace

TEST(HLSpotColor, DefaultColourSavesOnlyItsName)
{
    HLDataBase db;
    HLSpotColor().Save(db);
    EXPECT_EQ(SpotKeys(db), std::vector<std::string>{"Name"});
    EXPECT_EQ(db.GetString("Name", "missing"), "");
    const HLSpotColor back = SpotLoaded(db);
    EXPECT_EQ(back.GetMeasurementCount(), 1);
    EXPECT_EQ(back.GetConversion(), 1);
    EXPECT_EQ(back.GetType(), -1);
    EXPECT_EQ(back.GetClipLimit(), -1.0);
}

TEST(HLSpotColor, EveryFieldSurvivesSaveAndLoadInBothLocales)
{
    for (bool german : {false, true}) {
        std::unique_ptr<HLGermanLocaleScope> locale;
        if (german)
            locale = std::make_unique<HLGermanLocaleScope>();
        SCOPED_TRACE(german ? "de_DE" : "C");
        const HLSpotColor c = SpotFullColor();
        HLDataBase db;
        c.Save(db);
        EXPECT_EQ(SpotKeys(db), (std::vector<std::string>{
                                    "Name", "Conversion", "Opacity", "Option", "Library", "Alias", "DstValue",
                                    "OptimizedDstValue", "OptimizedCIEColor", "TargetCIEColor", "IsMarker", "Type",
                                    "ActiveChannels", "DeltaE2000", "PrintingOrder", "ClipLimit", "IsOutputColorant",
                                    "ToneValues", "BackgroundName"}));
        EXPECT_EQ(db.GetString("Opacity"), "0.75");
        EXPECT_EQ(db.GetString("DstValue"), "0.0 95.0 100.0 0.0 CMYK");
        EXPECT_EQ(db.GetString("TargetCIEColor"), "50.00 70.00 50.00 Lab");
        EXPECT_EQ(db.GetString("DeltaE2000"), "1.23");
        EXPECT_EQ(db.GetString("ClipLimit"), "2.5");
        const HLSpotColor back = SpotLoaded(db);
        EXPECT_TRUE(back.IsEqual(c));
        EXPECT_FALSE(back.IsModified());
        EXPECT_EQ(back.GetOpacity(), 0.75);
        EXPECT_EQ(back.GetType(), 2);
        EXPECT_EQ(back.GetClipLimit(), 2.5);
        EXPECT_TRUE(back.GetIsOutputColorant());
        EXPECT_EQ(back.GetOptimizedDstValue(), c.GetOptimizedDstValue());
        EXPECT_DOUBLE_EQ(back.GetDeltaE2000(), 1.23);
        ExpectColor(back.GetTargetCIEColor(), HLColorTypes::kLab, {50, 70, 50});
        ExpectColor(back.GetOptimizedCIEColor(), HLColorTypes::kLab, {51, 69, 49});
        ExpectColor(back.GetSolidColor(0), HLColorTypes::kLab, {50, 70, 50});
        EXPECT_EQ(back.GetBackgroundName(0), "Paper");
        EXPECT_EQ(back.GetHash(), c.GetHash());
    }
}

TEST(HLSpotColor, OptionOpacityAndClipLimitKeys)
{
    struct SaveCase {
        int32_t option;
        const char* optionKey;
        const char* option2Key;
    };
    for (const SaveCase& c : std::vector<SaveCase>{{7, "1", "7"}, {5, "1", "5"}, {4, "4", nullptr},
                                                   {-2, "-2", nullptr}, {0, nullptr, nullptr}}) {
        HLSpotColor color;
        color.SetOption(c.option);
        HLDataBase db;
        db.SetString("Option2", "9");
        color.Save(db);
        EXPECT_EQ(db.GetString("Option", "none"), c.optionKey ? c.optionKey : "none") << c.option;
        EXPECT_EQ(db.GetString("Option2", "none"), c.option2Key ? c.option2Key : "none") << c.option;
        EXPECT_EQ(SpotLoaded(db).GetOption(), c.option);
    }
    HLDataBase only;
    only.SetString("Option", "3");
    EXPECT_EQ(SpotLoaded(only).GetOption(), 3);
    HLDataBase both;
    both.SetString("Option2", "6");
    both.SetString("Option", "2");
    EXPECT_EQ(SpotLoaded(both).GetOption(), 6);

    struct OpacityCase {
        const char* text;
        double value;
    };
    for (const OpacityCase& c : std::vector<OpacityCase>{{"1.5", 0.0}, {"0,35", 0.35}, {"1", 1.0}, {"x", 0.0}}) {
        HLDataBase db;
        db.SetString("Opacity", c.text);
        EXPECT_DOUBLE_EQ(SpotLoaded(db).GetOpacity(), c.value) << c.text;
    }
    HLSpotColor color;
    color.SetOpacity(0.354);
    color.SetClipLimit(12.5);
    HLDataBase db;
    color.Save(db);
    EXPECT_EQ(db.GetString("Opacity"), "0.35");
    EXPECT_EQ(db.GetString("ClipLimit"), "12.5");
    color.SetClipLimit(-1.0);
    color.SetOpacity(0.0);
    color.Save(db);
    EXPECT_FALSE(db.Contains("ClipLimit"));
    EXPECT_FALSE(db.Contains("Opacity"));
}

TEST(HLSpotColor, FlagsAreWrittenOrRemovedAsTheFormAsks)
{
    HLDataBase db;
    db.SetString("IsOutputColorant", "yes");
    db.SetString("IsMarker", "true");
    HLSpotColor color;
    color.Save(db);
    // A cleared output-colorant flag leaves the key alone; a cleared marker flag removes it.
    EXPECT_EQ(db.GetString("IsOutputColorant"), "yes");
    EXPECT_FALSE(db.Contains("IsMarker"));
    struct BoolCase {
        const char* text;
        bool value;
    };
    for (const BoolCase& c : std::vector<BoolCase>{{"YES", true}, {"True", true}, {"2", true}, {"0", false},
                                                   {"no", false}}) {
        HLDataBase level;
        level.SetString("IsMarker", c.text);
        level.SetString("IsOutputColorant", c.text);
        const HLSpotColor back = SpotLoaded(level);
        EXPECT_EQ(back.GetIsMarker(), c.value) << c.text;
        EXPECT_EQ(back.GetIsOutputColorant(), c.value) << c.text;
    }
}

TEST(HLSpotColor, ValueTexts)
{
    HLSpotColor color;
    color.SetDstValueVector(HLVector(4, HLColorTypes::kCMYK, 100.0, 0.0, 0.0, 0.0));
    EXPECT_EQ(color.GetDstValue(), "100.0 0.0 0.0 0.0 CMYK");
    ExpectColor(color.GetDstValueVector(), HLColorTypes::kCMYK, {100, 0, 0, 0});
    color.SetDstValueText("10 20 30 40 CMYK");
    EXPECT_EQ(color.GetDstValue(), "10.0 20.0 30.0 40.0");
    ExpectColor(color.GetDstValueVector(), HLColorTypes::kCMYK, {10, 20, 30, 40});
    color.SetDstValue("10 20 30");
    EXPECT_EQ(color.GetDstValueVector().GetColorType(), HLColorTypes::kRGB);
    color.SetOptimizedDstValueVector(HLVector(3, HLColorTypes::kRGB, 1.25, 2.0, 3.0));
    EXPECT_EQ(color.GetOptimizedDstValue(), "1.2 2.0 3.0 RGB");
    color.SetLoadedDstValue("1 2 3 4");
    ExpectColor(color.GetLoadedDstValueVector(), HLColorTypes::kCMYK, {1, 2, 3, 4});

    color.SetTargetCIEColor(SpotLab(50, 10, -5));
    HLDataBase db;
    color.Save(db);
    EXPECT_EQ(db.GetString("TargetCIEColor"), "50.00 10.00 -5.00 Lab");

    color.SetDeltaE2000(-1);
    EXPECT_FALSE(color.HasDeltaE2000());
    EXPECT_EQ(color.GetDeltaE2000(), -1.0);
    color.SetDeltaE2000(0.456);
    EXPECT_TRUE(color.HasDeltaE2000());
    EXPECT_DOUBLE_EQ(color.GetDeltaE2000(), 0.46);

    EXPECT_EQ(color.GetDisplayName(), "");
    color.SetName("Name");
    EXPECT_EQ(color.GetDisplayName(), "Name");
    color.SetAlias("Alias");
    EXPECT_EQ(color.GetDisplayName(), "Alias");
    // The object's own name is apart from the colour's.
    EXPECT_EQ(color.HLObject::GetName(), "");
    EXPECT_STREQ(color.GetClassName(), "HLObject");
}

TEST(HLSpotColor, MeasurementSetsSaveUnderMeasurementsAndReloadInEntryOrder)
{
    HLSpotColor color("Ink", SpotLab(50, 0, 0));
    for (int32_t set = 1; set < 3; ++set) {
        color.AddMeasurement();
        color.SetBackgroundName(set == 1 ? "Black" : "Gray", set);
        color.SetColorAtTone(100, SpotLab(10.0 * set, 0, 0), false, set);
    }
    HLDataBase db;
    color.Save(db);
    const HLDataBase* sets = db.FindSubDataBase("Measurements");
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(SpotKeys(*sets), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(db.GetString("Color"), "Lab 50.000000 0.000000 0.000000");
    EXPECT_EQ(sets->FindSubDataBase("2")->GetString("BackgroundName"), "Gray");

    // The keys are not read: the entries count in their order, those without a level are skipped.
    HLDataBase renamed;
    renamed.SetString("Name", "Ink");
    HLDataBase* other = renamed.GetSubDataBase("Measurements", true);
    other->SetString("plain", "no level");
    color.GetMeasurement(2).Save(*other->GetSubDataBase("9", true));
    color.GetMeasurement(1).Save(*other->GetSubDataBase("3", true));
    const HLSpotColor back = SpotLoaded(renamed);
    ASSERT_EQ(back.GetMeasurementCount(), 3);
    EXPECT_EQ(back.GetBackgroundName(1), "Gray");
    EXPECT_EQ(back.GetBackgroundName(2), "Black");
    EXPECT_EQ(back.FindMeasurement("Black"), 2);
    EXPECT_EQ(back.FindMeasurement(""), 0);
    EXPECT_EQ(back.FindMeasurement("White"), -1);

    // Saved again with one set, the level keeps no sets of the earlier colour.
    HLSpotColor("Ink", SpotLab(50, 0, 0)).Save(db);
    EXPECT_FALSE(db.Contains("Measurements"));
    EXPECT_EQ(SpotLoaded(db).GetMeasurementCount(), 1);
}

TEST(HLSpotColor, IndexMinusOneIsTheCurrentSet)
{
    HLSpotColor color("Ink", SpotLab(50, 0, 0));
    color.AddMeasurement();
    color.SetCurrentMeasurement(1);
    color.SetColorAtTone(100, SpotLab(20, 0, 0), false, -1);
    color.SetTemplateName("Ramp", -1);
    EXPECT_EQ(color.GetMeasurement(1).GetTemplateName(), "Ramp");
    ExpectColor(color.GetSolidColor(-1), HLColorTypes::kLab, {20, 0, 0});
    ExpectColor(color.GetSolidColor(0), HLColorTypes::kLab, {50, 0, 0});
    EXPECT_EQ(color.FindOrInsertTone(50, -1), 0);
    EXPECT_EQ(color.GetToneCount(-1), 2);
    color.SetToneValue(0, 40, -1);
    EXPECT_EQ(color.GetToneValue(0, -1), 40);
    EXPECT_EQ(color.FindTone(40, -1), 0);
    ExpectColor(color.GetToneColor(0, -1), HLColorTypes::kLab, {20, 0, 0});
    color.RemoveTone(0, -1);
    EXPECT_EQ(color.GetToneCount(-1), 1);

    ExpectSpotError(IndexError, 358, [&] { color.GetSolidColor(3); });
    ExpectSpotError(IndexError, 348, [&] { color.SetColorAtTone(1, SpotLab(1, 1, 1), false, -2); });
    color.SetCurrentMeasurement(5);
    ExpectSpotError(IndexError, 0, [&] { color.GetToneCount(-1); });
    HLSpotColor noSolid;
    noSolid.SetColorAtTone(50, SpotLab(60, 0, 0), false, 0);
    ExpectSpotError(NotFound, 1702, [&] { noSolid.GetSolidColor(0); });
    EXPECT_FALSE(noSolid.HasSolid(0));
}

TEST(HLSpotColor, OpacityFromTwoBackgrounds)
{
    HLSpotColor color("Ink", SpotLab(50, 60, 0));
    ExpectSpotError(ArgErr, 1745, [&] { color.CalcOpacity(); });
    EXPECT_FALSE(color.CanCalcOpacity());
    color.AddMeasurement();
    color.SetColorAtTone(0, SpotLab(20, 0, 0), false, 1);
    EXPECT_FALSE(color.CanCalcOpacity());
    color.SetColorAtTone(100, SpotLab(18, 10, 0), false, 1);
    ASSERT_TRUE(color.CanCalcOpacity());
    // Without tone 0 in set 0 the substrate is the Lab white.
    EXPECT_DOUBLE_EQ(color.CalcOpacity(), HLCalcInkOpacity(SpotLab(50, 60, 0), HLMakeLabWhite(), SpotLab(20, 0, 0),
                                                           SpotLab(18, 10, 0)));
    color.SetColorAtTone(0, SpotLab(92, 0, 3), false, 0);
    const double withPaper = color.CalcOpacity();
    EXPECT_DOUBLE_EQ(withPaper, HLCalcInkOpacity(SpotLab(50, 60, 0), SpotLab(92, 0, 3), SpotLab(20, 0, 0),
                                                 SpotLab(18, 10, 0)));
    EXPECT_EQ(color.GetOpacity(), 0.0);
}

TEST(HLSpotColor, HashesOfTheConversionContent)
{
    HLSpotColor cyan;
    cyan.SetName("Cyan");
    cyan.SetDstValue("100.0 0.0 0.0 0.0 CMYK");
    EXPECT_EQ(cyan.GetDataHash(), 1595283889);
    EXPECT_EQ(cyan.GetHash(), 2072543790);
    // The data hash leaves the names out; the full hash takes them.
    HLSpotColor renamed = cyan;
    renamed.SetName("Blue");
    EXPECT_EQ(renamed.GetDataHash(), cyan.GetDataHash());
    EXPECT_NE(renamed.GetHash(), cyan.GetHash());
    HLSpotColor marker = cyan;
    marker.SetIsMarker(true);
    EXPECT_NE(marker.GetHash(), cyan.GetHash());
    HLSpotColor measured = cyan;
    measured.SetSolidColor(SpotLab(55, -37, -50), false, 0);
    const uint32_t expected = HLStringHash37("100.0 0.0 0.0 0.0 CMYK") +
                              static_cast<uint32_t>(measured.GetMeasurement(0).GetHash());
    EXPECT_EQ(measured.GetDataHash(), static_cast<int32_t>(expected));
}

TEST(HLSpotColor, ModificationAndEquality)
{
    HLSpotColor fresh("Cyan", SpotLab(55, -37, -50));
    EXPECT_TRUE(fresh.IsModified());
    fresh.RevertModification();
    EXPECT_FALSE(fresh.IsModified());
    EXPECT_EQ(fresh.GetName(), "");

    HLDataBase db;
    SpotFullColor().Save(db);
    HLSpotColor loaded = SpotLoaded(db);
    loaded.SetDstValue("0 0 0 0");
    EXPECT_TRUE(loaded.IsModified());
    loaded.RevertModification();
    EXPECT_FALSE(loaded.IsModified());
    EXPECT_EQ(loaded.GetDstValue(), "0.0 95.0 100.0 0.0 CMYK");

    const HLSpotColor base = SpotFullColor();
    struct Case {
        const char* what;
        std::function<void(HLSpotColor&)> change;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"name case and blank", [](HLSpotColor& c) { c.SetName("PANTONE_485 "); }, true},
        {"type", [](HLSpotColor& c) { c.SetType(7); }, true},
        {"clip limit", [](HLSpotColor& c) { c.SetClipLimit(9); }, true},
        {"target", [](HLSpotColor& c) { c.SetTargetCIEColor(SpotLab(1, 2, 3)); }, true},
        {"current set", [](HLSpotColor& c) { c.SetCurrentMeasurement(3); }, true},
        {"name", [](HLSpotColor& c) { c.SetName("Pantone 486"); }, false},
        {"opacity", [](HLSpotColor& c) { c.SetOpacity(0.5); }, false},
        {"opacity nan", [](HLSpotColor& c) { c.SetOpacity(std::nan("")); }, false},
        {"marker", [](HLSpotColor& c) { c.SetIsMarker(false); }, false},
        {"set count", [](HLSpotColor& c) { c.AddMeasurement(); }, false},
        {"set content", [](HLSpotColor& c) { c.SetColorAtTone(50, SpotLab(70, 30, 20), false, 0); }, false},
        {"conversion", [](HLSpotColor& c) { c.SetConversion(1); }, false},
        {"option", [](HLSpotColor& c) { c.SetOption(1); }, false},
        {"channels", [](HLSpotColor& c) { c.SetActiveChannels(1); }, false},
        {"printing order", [](HLSpotColor& c) { c.SetPrintingOrder(1); }, false},
        {"alias", [](HLSpotColor& c) { c.SetAlias("red"); }, false},
        {"library", [](HLSpotColor& c) { c.SetLibrary("lib"); }, false},
        {"device value", [](HLSpotColor& c) { c.SetDstValue("0.0 95.0 100.0 0.0"); }, false},
    };
    for (const Case& c : cases) {
        HLSpotColor other = base;
        c.change(other);
        EXPECT_EQ(other.IsEqual(base), c.equal) << c.what;
        EXPECT_EQ(base.IsEqual(other), c.equal) << c.what;
    }
    HLSpotColor same = base;
    same.SetName("Pantone 485");
    EXPECT_TRUE(same.EqualSettings(base));
    EXPECT_TRUE(HLSpotColor::TypeMatches(-1, 4));
    EXPECT_TRUE(HLSpotColor::TypeMatches(4, -1));
    EXPECT_TRUE(HLSpotColor::TypeMatches(4, 4));
    EXPECT_FALSE(HLSpotColor::TypeMatches(3, 4));
}

TEST(HLSpotColor, CopiesShareStorageButNotChanges)
{
    const HLSpotColor base = SpotFullColor();
    HLSpotColor copy = base;
    copy.SetColorAtTone(100, SpotLab(1, 2, 3), false, 0);
    copy.AddMeasurement();
    ExpectColor(base.GetSolidColor(0), HLColorTypes::kLab, {50, 70, 50});
    EXPECT_EQ(base.GetMeasurementCount(), 1);
    HLSpotColor assigned;
    assigned.HLObject::SetName("object");
    assigned = copy;
    EXPECT_EQ(assigned.GetMeasurementCount(), 2);
    EXPECT_EQ(assigned.GetName(), "Pantone 485");
}

TEST(HLSpotColorEntry, PendingRecordsCompareAndSaveUnchanged)
{
    HLDataBase record;
    SpotFullColor().Save(record);
    record.SetString("Unknown", "kept");
    HLObjectPtr<HLDataBase> a(new HLDataBase(record), true);
    HLObjectPtr<HLDataBase> b(new HLDataBase(record), true);
    HLSpotColorEntry first(new HLSpotColor(), true);
    HLSpotColorEntry second(new HLSpotColor(), true);
    first.SetPendingData(a.GetPtr(), false);
    second.SetPendingData(b.GetPtr(), false);
    EXPECT_FALSE(first.IsResolved());
    // Positional: the same values under other keys are equal.
    b->SetKeyAt(0, "Renamed");
    EXPECT_TRUE(first.IsEqual(second, nullptr));
    EXPECT_FALSE(first.IsResolved());
    b->SetValueAt(0, "Other");
    EXPECT_FALSE(first.IsEqual(second, nullptr));

    HLDataBase saved;
    saved.SetString("Stale", "gone");
    first.Save(saved);
    EXPECT_TRUE(saved.Equals(&record, false));

    // One side read: both colours are read and compared as colours.
    HLSpotColorEntry third(new HLSpotColor(SpotFullColor()), true);
    second.SetPendingData(a.GetPtr(), false);
    EXPECT_TRUE(third.IsEqual(second, nullptr));
    EXPECT_TRUE(second.IsResolved());
    EXPECT_EQ(second.GetName(), "Pantone 485");
    EXPECT_EQ(a->GetRefCount(), 2);  // the test's and the first entry's

    // Copies share colour and record; the record is released once by each holder.
    {
        HLSpotColorEntry copy = first;
        EXPECT_EQ(copy.GetColorPtr(), first.GetColorPtr());
        EXPECT_EQ(a->GetRefCount(), 3);
        copy.Resolve();
        EXPECT_EQ(copy.Get(nullptr).GetType(), 2);
    }
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_FALSE(first.IsResolved());
    HLSpotColorEntry assigned;
    assigned = first;
    EXPECT_EQ(a->GetRefCount(), 3);
    assigned = HLSpotColorEntry();
    EXPECT_EQ(a->GetRefCount(), 2);
}

TEST(HLSpotColorEntry, DatabaseConstructorLoadsAtOnce)
{
    HLDataBase* db = new HLDataBase();
    SpotFullColor().Save(*db);
    db->AddRef();
    {
        HLSpotColorEntry entry(db, true);
        EXPECT_TRUE(entry.IsResolved());
        EXPECT_EQ(entry.GetName(), "Pantone 485");
        EXPECT_EQ(entry.GetType(), 2);
        EXPECT_EQ(db->GetRefCount(), 1);
        HLDataBase out;
        entry.Save(out);
        EXPECT_EQ(out.GetString("DstValue"), "0.0 95.0 100.0 0.0 CMYK");
    }
    db->Release();
    HLSpotColorEntry empty(static_cast<HLDataBase*>(nullptr), false);
    EXPECT_EQ(empty.GetName(), "");
}

TEST(HLSpotColorEntry, WithoutColourEveryAccessRaisesPtrInvalid)
{
    HLSpotColorEntry entry;
    HLDataBase db;
    ExpectSpotError(PtrInvalid, 1805, [&] { entry.Get(nullptr); });
    ExpectSpotError(PtrInvalid, 1834, [&] { entry.Save(db); });
    ExpectSpotError(PtrInvalid, 1782, [&] { entry.GetName(); });
    ExpectSpotError(PtrInvalid, 1790, [&] { entry.GetType(); });
    entry.Resolve();  // nothing pending, nothing to do
    entry.SetPendingData(&db, false);
    ExpectSpotError(PtrInvalid, 1815, [&] { entry.Resolve(); });
    ExpectSpotError(PtrInvalid, 1815, [&] { entry.Get(nullptr); });
    entry.SetPendingData(nullptr, false);
    EXPECT_EQ(db.GetRefCount(), 1);
}

TEST(HLSpotColorEntry, ThreadsReadingPendingEntriesLoadEachOnce)
{
    constexpr int32_t kEntries = 300;
    constexpr int32_t kThreads = 4;
    HLHandle mutex = HLCreateMutex();
    std::vector<HLObjectPtr<HLDataBase>> records;
    std::vector<HLSpotColorEntry> entries(kEntries);
    for (int32_t i = 0; i < kEntries; ++i) {
        HLSpotColor color = SpotFullColor();
        color.SetName(HLString().Format("Ink %d", static_cast<int>(i)));
        records.emplace_back(new HLDataBase(), true);
        color.Save(*records.back());
        entries[static_cast<size_t>(i)] = HLSpotColorEntry(new HLSpotColor(), true);
        entries[static_cast<size_t>(i)].SetPendingData(records.back().GetPtr(), false);
    }
    std::atomic<int32_t> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int32_t i = 0; i < kEntries; ++i) {
                const HLSpotColor& c = entries[static_cast<size_t>(i)].Get(mutex);
                if (c.GetName() != HLString().Format("Ink %d", static_cast<int>(i)) || c.GetType() != 2)
                    ++wrong;
            }
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    HLCloseHandle(mutex);
    EXPECT_EQ(wrong.load(), 0);
    // Each record was released exactly once: only the test's reference is left.
    for (int32_t i = 0; i < kEntries; ++i) {
        EXPECT_TRUE(entries[static_cast<size_t>(i)].IsResolved());
        EXPECT_EQ(records[static_cast<size_t>(i)]->GetRefCount(), 1);
    }
}
