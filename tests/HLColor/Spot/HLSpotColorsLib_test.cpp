#include "HLColor/Spot/HLSpotColorsLib.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <fstream>
#include <vector>

#include "HLColor/Spot/HLSpotColor.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLProgress.h"
#include "HLSpotLibraryTestSupport.h"
#include "HLSpotTestSupport.h"

namespace {

using namespace HLSpotMergeFlags;

HLSpotColor Named(const char* name, double l = 50.0, const char* dstValue = nullptr)
{
    HLSpotColor color(name, SpotLab(l, 10.0, -20.0));
    if (dstValue)
        color.SetDstValue(dstValue);
    return color;
}

HLString DumpText(const HLSpotColorsLib& lib)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    lib.Dump(*buffer);
    return buffer->GetString();
}

// A database holding the colours' key/value forms under the given keys, in that order.
HLObjectPtr<HLDataBase> ColorsDataBase(const std::vector<std::pair<const char*, HLSpotColor>>& colors)
{
    HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
    for (const auto& [key, color] : colors)
        color.Save(*db->GetSubDataBase(key, true));
    return db;
}

class RecordingProgress : public HLProgress
{
public:
    void SetProgress(double fraction) override { seen.push_back(fraction); }
    std::vector<double> seen;
};

using HLSpotColorsLibTest = SpotLibraryTest;

}  // namespace

TEST_F(HLSpotColorsLibTest, EmptyLibraryLayoutAndVersions)
{
    HLSpotColorsLib lib;
    EXPECT_EQ(lib.GetVersion(), -1);
    HLDataBase db;
    lib.Save(db);
    EXPECT_EQ(db.GetInfo("Type"), "SpotColorsLib");
    EXPECT_EQ(db.GetInfo("Version"), "2");
    ASSERT_EQ(db.GetCount(), 1);
    EXPECT_EQ(db.GetKeyAt(0), "RefProfile");
    EXPECT_EQ(db.GetValueAt(0), "");
    EXPECT_EQ(db.GetInfoDataBase()->GetCount(), 2);

    HLSpotColorsLib back;
    back.Load(db, 0, -1, nullptr, nullptr);
    EXPECT_EQ(back.GetVersion(), 2);
    EXPECT_EQ(back.GetCount(), 0);

    // Without the library type the colours are read all the same, as version 1.
    for (const char* type : {"", "SpotColorRulesLib"}) {
        HLObjectPtr<HLDataBase> other = ColorsDataBase({{"9", Named("Late")}, {"x", Named("Early")}});
        if (*type)
            other->SetInfo("Type", type);
        other->SetInfo("Version", "7");
        HLSpotColorsLib lib1;
        lib1.Load(*other, 0, -1, nullptr, nullptr);
        EXPECT_EQ(lib1.GetVersion(), 1) << type;
        ASSERT_EQ(lib1.GetCount(), 2);
        EXPECT_EQ(lib1.GetColorName(0), "Late");
        EXPECT_EQ(lib1.GetColorName(1), "Early");
    }
}

TEST_F(HLSpotColorsLibTest, ColoursAreWrittenByPositionAndPendingRecordsUnchanged)
{
    HLSpotColorsLib lib;
    lib.SetName("Lib");
    lib.AddColor(Named("A"));
    HLObjectPtr<HLDataBase> record(new HLDataBase(), true);
    record->SetString("Name", "B");
    record->SetString("Unknown", "kept");
    HLSpotColorEntry pending(new HLSpotColor(), true);
    pending.GetColorPtr()->SetName("B");
    pending.SetPendingData(record.GetPtr(), false);
    lib.AddEntry(pending);
    lib.AddEntry(pending);
    EXPECT_EQ(DumpText(lib), "Lib, 3 spot colors (loaded 1), modified\n");

    HLDataBase db;
    lib.Save(db);
    EXPECT_FALSE(lib.IsModified());
    ASSERT_EQ(db.GetCount(), 4);
    EXPECT_EQ(db.GetKeyAt(1), "0");
    EXPECT_EQ(db.GetKeyAt(2), "1");
    EXPECT_EQ(db.GetKeyAt(3), "2");
    EXPECT_EQ(db.FindSubDataBase("0")->GetString("Name"), "A");
    EXPECT_TRUE(db.FindSubDataBase("1")->Equals(record.GetPtr(), true));
    EXPECT_EQ(db.FindSubDataBase("2")->GetString("Unknown"), "kept");
    // Saving read nothing.
    EXPECT_FALSE(lib.GetColorConst(0) == nullptr);
    EXPECT_EQ(DumpText(lib), "Lib, 3 spot colors (loaded 1), not modified\n");
}

TEST_F(HLSpotColorsLibTest, MergeRuleUnderEachFlag)
{
    struct Case {
        int32_t flags;
        bool different;
        int32_t count;
        int32_t conflicts;
        const char* firstValue;
    };
    const Case cases[] = {
        {0, false, 1, 0, "1 2 3 4"},
        {0, true, 1, 1, "1 2 3 4"},
        {kReplaceDifferent, true, 1, 1, "9 9 9 9"},
        {kKeepDuplicates, true, 2, 0, "1 2 3 4"},
        {kNoDuplicateCheck, false, 2, 0, "1 2 3 4"},
        {kNoDuplicateCheck | kCountOnly, true, 1, 0, "1 2 3 4"},
        {kCountOnly, true, 1, 1, "1 2 3 4"},
        {kCountOnly | kReplaceDifferent, true, 1, 1, "1 2 3 4"},
    };
    for (const Case& c : cases) {
        HLSpotColorsLib lib;
        lib.AddColor(Named("Red", 50.0, "1 2 3 4"));
        lib.AddColor(Named("Blue"));
        lib.SetModified(false);
        int32_t conflicts = 0;
        HLSpotColorEntry entry(new HLSpotColor(Named("RED", 50.0, c.different ? "9 9 9 9" : "1 2 3 4")), true);
        lib.MergeColor(entry, c.flags, -1, &conflicts);
        EXPECT_EQ(lib.GetCount(), c.count + 1) << c.flags;
        EXPECT_EQ(conflicts, c.conflicts) << c.flags;
        EXPECT_EQ(lib.GetColorConst(0)->GetDstValue(), c.firstValue) << c.flags;
        EXPECT_EQ(lib.GetColorName(1), c.count == 2 && c.flags == kKeepDuplicates ? "Blue" : lib.GetColorName(1));
        EXPECT_EQ(lib.IsModified(), c.count == 2 || std::string(c.firstValue) == "9 9 9 9") << c.flags;
    }
}

TEST_F(HLSpotColorsLibTest, EntryWithoutAColourIsRefused)
{
    HLSpotColorsLib lib;
    lib.AddColor(Named("A"));
    ExpectSpotError(PtrInvalid, 1790, [&] { lib.MergeColor(HLSpotColorEntry(), 0, -1, nullptr); });
    EXPECT_EQ(lib.GetCount(), 1);
    lib.AddEntry(HLSpotColorEntry());
    ExpectSpotError(PtrInvalid, 1790, [&] { lib.FindColor("B", -1, 0, false); });
    HLDataBase db;
    ExpectSpotError(PtrInvalid, 1834, [&] { lib.Save(db); });
}

TEST_F(HLSpotColorsLibTest, LoadAtAPositionKeepsTheFileOrderAndCountOnlyKeepsTheProfile)
{
    HLSpotColorsLib lib;
    for (const char* name : {"A", "B", "X", "Y", "Z"})
        lib.AddColor(Named(name));
    HLObjectPtr<HLDataBase> db = ColorsDataBase(
        {{"0", Named("X", 10.0)}, {"1", Named("Y", 10.0)}, {"2", Named("Z", 10.0)}, {"3", Named("New")}});
    db->SetString("RefProfile", "/some/folder/press.icc");
    int32_t conflicts = 0;
    lib.Load(*db, kCountOnly, 2, &conflicts, nullptr);
    EXPECT_EQ(lib.GetCount(), 5);
    EXPECT_EQ(conflicts, 3);
    EXPECT_EQ(lib.GetRefProfileSpec().GetPath(), "");

    // Differing colours kept beside the stored ones go in at the position, in file order; a new
    // colour is appended. Only the stored name's last component is taken.
    lib.Load(*db, kKeepDuplicates, 2, nullptr, nullptr);
    ASSERT_EQ(lib.GetCount(), 9);
    const char* expected[] = {"A", "B", "X", "Y", "Z", "X", "Y", "Z", "New"};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(lib.GetColorName(i), expected[i]);
    EXPECT_EQ(lib.GetSolidColor(2), SpotLab(10.0, 10.0, -20.0));
    EXPECT_EQ(lib.GetSolidColor(5), SpotLab(50.0, 10.0, -20.0));
    EXPECT_EQ(lib.GetRefProfileSpec().GetPath(), "press.icc");
    EXPECT_EQ(lib.GetRefProfile(), nullptr);
}

TEST_F(HLSpotColorsLibTest, ProgressOfOneEntryIsComplete)
{
    for (int32_t n : {1, 3}) {
        HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
        for (int32_t i = 0; i < n; ++i) {
            HLString key;
            Named("C").Save(*db->GetSubDataBase(key.Format("%d", static_cast<int>(i)), true));
        }
        HLSpotColorsLib lib;
        RecordingProgress progress;
        lib.Load(*db, kNoDuplicateCheck, -1, nullptr, &progress);
        const std::vector<double> expected = n == 1 ? std::vector<double>{1.0} : std::vector<double>{0.0, 0.5, 1.0};
        EXPECT_EQ(progress.seen, expected);
    }
}

TEST_F(HLSpotColorsLibTest, NamesTypesAndPatterns)
{
    HLSpotColorsLib lib;
    lib.AddColor(Named("Spot_100"));
    HLSpotColor typed = Named("Typed");
    typed.SetType(2);
    lib.AddColor(typed);
    lib.AddColor(Named("Red*"));
    lib.AddColor(Named("Royal Blue"));
    EXPECT_EQ(lib.FindColor("SPOT 100 ", 3, 0, false), 0);
    EXPECT_EQ(lib.FindColor("Typed", 3, 0, false), -1);
    EXPECT_EQ(lib.FindColor("Typed", -1, 0, false), 1);
    EXPECT_EQ(lib.FindColor("Typed", 2, 0, false), 1);
    EXPECT_EQ(lib.FindColor("Royal Blue", -1, 2, false), 3);
    EXPECT_EQ(lib.FindColor("Red 032", -1, 2, false), 2);
    EXPECT_EQ(lib.FindColor("Red 032", -1, 0, false), -1);
    EXPECT_EQ(lib.FindColor("Roy*", -1, 1, false), 3);
    EXPECT_EQ(lib.FindColor("Roy*", -1, 0, false), -1);

    for (const auto& action : std::vector<std::function<void()>>{
             [&] { lib.Contains("Missing", -1, 0, true); },
             [&] { lib.GetColorByName("Missing", -1, 0); },
             [&] { lib.FindColor("Missing", -1, 1, true); }}) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const HLError& e) {
            EXPECT_EQ(e.GetCode(), SpotColorNotFound);
            EXPECT_NE(std::string(e.GetDetail()).find("Missing"), std::string::npos);
        }
    }
    EXPECT_FALSE(lib.Contains("Missing", -1, 0, false));

    // A search reads names from the colour objects, never a pending record.
    HLObjectPtr<HLDataBase> record(new HLDataBase(), true);
    record->SetString("Name", "Renamed in record");
    HLSpotColorEntry pending(new HLSpotColor(Named("Pending")), true);
    pending.SetPendingData(record.GetPtr(), false);
    lib.AddEntry(pending);
    EXPECT_EQ(lib.FindColor("Pending", -1, 0, false), 4);
    EXPECT_EQ(lib.FindColor("Renamed in record", -1, 0, false), -1);
    EXPECT_EQ(lib.GetColorName(4), "Pending");
    EXPECT_FALSE(pending.IsResolved());
    lib.SetModified(false);
    EXPECT_EQ(lib.GetColorByName("Pending", -1, 0)->GetName(), "Renamed in record");
    EXPECT_FALSE(lib.IsModified());
}

TEST_F(HLSpotColorsLibTest, EditsMarkTheLibraryModified)
{
    HLSpotColorsLib lib;
    lib.SetName("Lib");
    for (const char* name : {"A", "B", "A"})
        lib.AddColor(Named(name));
    lib.AssignPrintingOrder();
    for (int32_t i : {0, 1, 2})
        EXPECT_EQ(lib.GetColorConst(i)->GetPrintingOrder(), i == 1 ? 2 : 1);
    lib.SetModified(false);
    EXPECT_EQ(DumpText(lib), "Lib, 3 spot colors, not modified\n");

    lib.GetColorConst(0);
    EXPECT_FALSE(lib.IsModified());
    lib.GetColor(0);
    EXPECT_TRUE(lib.IsModified());

    lib.SetModified(false);
    lib.RemoveAt(3);
    EXPECT_EQ(lib.GetCount(), 3);
    EXPECT_TRUE(lib.IsModified());
    ExpectSpotError(IndexError, 0, [&] { lib.GetColorConst(3); });
    ExpectSpotError(IndexError, 0, [&] { lib.InsertColor(5, Named("Z")); });

    // No file yet: nothing is written and the flag stays.
    lib.SaveFile(HLFileSpec());
    EXPECT_TRUE(lib.IsModified());
    const std::string path = SpotTestPath("edits.txt");
    std::remove(path.c_str());
    lib.SetFileSpec(HLFileSpec(HLString(path.c_str())));
    lib.SaveFile(HLFileSpec());
    EXPECT_FALSE(lib.IsModified());
    ASSERT_TRUE(SpotFileExists(path));
    HLSpotColorsLib back;
    back.LoadFile(lib.GetFileSpec(), kNoDuplicateCheck, nullptr, nullptr);
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetFileSpec(), lib.GetFileSpec());

    lib.SetSolidColor("B", -1, SpotLab(20.0, 1.0, 2.0), false);
    EXPECT_EQ(lib.GetSolidColor(1), SpotLab(20.0, 1.0, 2.0));
    lib.SetSolidColor("New", -1, SpotLab(30.0, 0.0, 0.0), false);
    EXPECT_EQ(lib.GetCount(), 4);
    EXPECT_EQ(lib.InsertLibrary(1, lib), 4);
    EXPECT_EQ(lib.GetCount(), 8);
    EXPECT_EQ(lib.GetColorName(1), "A");
    EXPECT_EQ(lib.GetColorName(4), "New");
    EXPECT_EQ(lib.GetColorName(5), "B");
}

TEST_F(HLSpotColorsLibTest, FailedWriteKeepsTheOldFileAndTheFlag)
{
    HLSpotColorsLib lib;
    lib.AddColor(Named("A"));
    EXPECT_THROW(lib.SaveFile(SpotTestSpec("no_such_folder/lib.txt")), HLError);
    EXPECT_TRUE(lib.IsModified());
}

TEST_F(HLSpotColorsLibTest, DamagedFileRaisesAndKeepsTheLibrary)
{
    const std::string path = SpotTestPath("damaged.txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << "RefProfile \"x.icc\"\n0 {\n Name \"A\"\n";
    }
    HLSpotColorsLib lib;
    lib.AddColor(Named("Kept"));
    EXPECT_THROW(lib.LoadFile(HLFileSpec(HLString(path.c_str())), 0, nullptr, nullptr), HLError);
    ASSERT_EQ(lib.GetCount(), 1);
    EXPECT_EQ(lib.GetColorName(0), "Kept");
    EXPECT_EQ(lib.GetRefProfileSpec().GetPath(), "");
    EXPECT_EQ(lib.GetFileSpec().GetPath(), "");

    // A damaged profile raises from the reader and leaves the reference as it was.
    const std::string profilePath = SpotTestPath("damaged.icc");
    {
        std::ofstream out(profilePath, std::ios::binary);
        out << std::string(200, '\x7f');
    }
    const HLFileSpec cmyk = SpotWriteCMYKProfile();
    lib.SetRefProfile(cmyk);
    EXPECT_THROW(lib.SetRefProfile(HLFileSpec(HLString(profilePath.c_str()))), HLError);
    EXPECT_EQ(lib.GetRefProfileSpec(), cmyk);
    EXPECT_EQ(lib.GetRefColorSpace(), HLColorTypes::kCMYK);
}

TEST_F(HLSpotColorsLibTest, ReferenceProfileIsReadOnceAndOnlyOnSuccess)
{
    SpotCountingReader reader;
    const HLFileSpec cmyk = SpotWriteCMYKProfile();
    HLSpotColorsLib lib;
    lib.SetRefProfile(cmyk);
    lib.SetRefProfile(cmyk);
    EXPECT_EQ(reader.reads, 1);
    ASSERT_NE(lib.GetRefProfile(), nullptr);
    ASSERT_NE(lib.GetDeviceToPCS(), nullptr);
    ASSERT_NE(lib.GetPCSToDevice(), nullptr);
    EXPECT_EQ(lib.GetRefColorSpace(), HLColorTypes::kCMYK);
    const HLVector black = lib.GetDeviceBlack();
    EXPECT_EQ(black.GetDim(), 4);
    EXPECT_GT(lib.GetMaxInk(), 100.0);
    HLICCProfile* profile = lib.GetRefProfile();

    // A reading error changes nothing, and a retry reads again.
    const HLFileSpec rgb = SpotWriteRGBProfile();
    reader.fail = true;
    ExpectSpotError(IOErr, 0, [&] { lib.SetRefProfile(rgb); });
    EXPECT_EQ(lib.GetRefProfileSpec(), cmyk);
    EXPECT_EQ(lib.GetRefProfile(), profile);
    EXPECT_EQ(lib.GetRefColorSpace(), HLColorTypes::kCMYK);
    reader.fail = false;
    lib.SetRefProfile(rgb);
    EXPECT_EQ(reader.reads, 3);
    EXPECT_EQ(lib.GetRefColorSpace(), HLColorTypes::kRGB);
    lib.SetRefProfile(cmyk);

    // A missing file changes only the file spec, which a save writes back.
    const HLFileSpec missing = SpotTestSpec("missing.icc");
    lib.SetRefProfile(missing);
    EXPECT_EQ(reader.reads, 4);
    EXPECT_EQ(lib.GetRefProfileSpec(), missing);
    EXPECT_EQ(lib.GetRefColorSpace(), HLColorTypes::kCMYK);
    EXPECT_NE(lib.GetDeviceToPCS(), nullptr);
    HLDataBase db;
    lib.Save(db);
    EXPECT_EQ(db.GetString("RefProfile"), "hlspotlib_missing.icc");

    // An empty spec drops profile and transforms but keeps black and total ink.
    lib.SetRefProfile(HLFileSpec());
    EXPECT_EQ(lib.GetRefProfile(), nullptr);
    EXPECT_EQ(lib.GetDeviceToPCS(), nullptr);
    EXPECT_EQ(lib.GetPCSToDevice(), nullptr);
    EXPECT_EQ(lib.GetRefColorSpace(), 0u);
    EXPECT_EQ(lib.GetDeviceBlack(), black);
    EXPECT_GT(lib.GetMaxInk(), 100.0);
}

TEST_F(HLSpotColorsLibTest, LoadFileFindsTheProfileBesideTheLibrary)
{
    SpotCountingReader reader;
    const HLFileSpec cmyk = SpotWriteCMYKProfile();
    HLObjectPtr<HLDataBase> db = ColorsDataBase({{"0", Named("A", 50.0, "1 2 3 4")}});
    // Only the last component counts: the folder stored with it is not where the file lies.
    db->SetString("RefProfile", "/no/such/folder/" + cmyk.GetFileName());
    const HLFileSpec file = SpotTestSpec("beside.txt");
    db->WriteFile(file);
    HLSpotColorsLib lib;
    lib.LoadFile(file, 0, nullptr, nullptr);
    EXPECT_EQ(reader.reads, 1);
    EXPECT_EQ(lib.GetRefProfileSpec(), cmyk);
    EXPECT_EQ(lib.GetRefColorSpace(), HLColorTypes::kCMYK);
    EXPECT_EQ(lib.GetFileSpec(), file);
    EXPECT_TRUE(lib.IsModified());
}

TEST_F(HLSpotColorsLibTest, DeviceValuesComeIntoTheProfileSpace)
{
    const HLFileSpec cmyk = SpotWriteCMYKProfile();
    const HLFileSpec rgb = SpotWriteRGBProfile();
    {
        // The first colour already in CMYK: every value stays, the RGB one too.
        HLSpotColorsLib lib;
        HLObjectPtr<HLDataBase> db = ColorsDataBase({{"0", Named("A", 50.0, "10 20 30 40")},
                                                     {"1", Named("B", 50.0, "10 20 30")}});
        lib.Load(*db, 0, -1, nullptr, nullptr);
        lib.SetModified(false);
        lib.SetRefProfile(cmyk);
        EXPECT_EQ(lib.GetColorConst(0)->GetDstValue(), "10 20 30 40");
        EXPECT_EQ(lib.GetColorConst(1)->GetDstValue(), "10 20 30");
        EXPECT_FALSE(lib.IsModified());
    }
    {
        // Without a loaded value the solid's device value; a loaded CMYK value converted to RGB.
        HLSpotColorsLib lib;
        HLObjectPtr<HLDataBase> db = ColorsDataBase({{"0", Named("A", 60.0)}, {"1", Named("B", 50.0, "10 20 30 40")}});
        lib.Load(*db, 0, -1, nullptr, nullptr);
        lib.SetModified(false);
        lib.SetRefProfile(rgb);
        EXPECT_TRUE(lib.IsModified());
        HLSpotColor* a = lib.GetColorConst(0);
        const HLVector expectedA = lib.GetPCSToDevice()->DoTrafo(
            HLColorConvert(lib.GetPCSToDevice()->GetSrcType(), SpotLab(60.0, 10.0, -20.0)));
        EXPECT_EQ(a->GetDstValueVector().GetColorType(), HLColorTypes::kRGB);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(a->GetDstValueVector().At(k), expectedA.At(k), 0.051);
        EXPECT_EQ(a->GetLoadedDstValue(), a->GetDstValue());
        HLSpotColor cmykValue;
        cmykValue.SetDstValue("10 20 30 40");
        HLSpotColor expectedB;
        expectedB.SetDstValueVector(HLColorConvert(HLColorTypes::kRGB, cmykValue.GetDstValueVector()));
        EXPECT_EQ(lib.GetColorConst(1)->GetDstValue(), expectedB.GetDstValue());
    }
}

TEST_F(HLSpotColorsLibTest, DeviceValueOfTheSolid)
{
    HLSpotColorsLib lib;
    lib.AddColor(Named("A", 60.0, "1 2 3 4"));
    lib.AddColor(Named("B", 40.0));
    lib.SetModified(false);
    EXPECT_EQ(lib.GetDeviceValue(0).GetDim(), 0);
    EXPECT_FALSE(lib.IsModified());

    lib.SetRefProfile(SpotWriteCMYKProfile());
    lib.SetModified(false);
    const HLVector device = lib.GetDeviceValue(0);
    EXPECT_TRUE(lib.IsModified());
    EXPECT_EQ(lib.GetColorConst(0)->GetDstValue(), "1 2 3 4");
    ASSERT_EQ(device.GetDim(), 4);
    // Printed through the same profile, the device value gives the solid back.
    HLSpotColor printed;
    printed.SetConversion(0);
    printed.SetDstValueVector(device);
    const HLVector back = lib.PredictColor(&printed, true);
    EXPECT_NEAR(back.At(0), 60.0, 1.0);
    EXPECT_NEAR(back.At(1), 10.0, 1.0);
    EXPECT_NEAR(back.At(2), -20.0, 1.0);
    HLString text;
    text.Format("%.1f %.1f %.1f %.1f", device.At(0), device.At(1), device.At(2), device.At(3));
    EXPECT_EQ(lib.GetDeviceValueText(0), text);

    lib.GetDeviceValue(1);
    EXPECT_EQ(lib.GetColorConst(1)->GetDstValueVector().GetColorType(), HLColorTypes::kCMYK);
    ExpectSpotError(IndexError, 0, [&] { lib.GetDeviceValue(2); });
    HLSpotColor noSolid;
    noSolid.SetName("Empty");
    lib.AddColor(noSolid);
    ExpectSpotError(NotFound, 0, [&] { lib.GetDeviceValue(2); });

    HLSpotColorsLib labLib;
    labLib.AddColor(Named("A", 60.0, "60 10 -20 Lab"));
    labLib.SetRefProfile(SpotWriteLabProfile());
    ASSERT_NE(labLib.GetRefProfile(), nullptr);
    EXPECT_NE(labLib.GetDeviceToPCS(), nullptr);
    EXPECT_EQ(labLib.GetPCSToDevice(), nullptr);
    ExpectSpotError(PtrInvalid, 0, [&] { labLib.GetDeviceValue(0); });
}

TEST_F(HLSpotColorsLibTest, PredictedColours)
{
    HLSpotColorsLib lib;
    EXPECT_EQ(lib.PredictColor(nullptr, false).GetDim(), 0);
    HLSpotColor lab;
    lab.SetConversion(0);
    lab.SetDstValue("60 10 -20 Lab");
    const HLVector own = lib.PredictColor(&lab, false);
    EXPECT_EQ(own.GetColorType(), HLColorTypes::kLab);
    EXPECT_NEAR(own.At(0), 60.0, 1e-9);

    lib.SetRefProfile(SpotWritePaperProfile());
    HLSpotColor paper;
    paper.SetOptimizedDstValue("0 0 0 0");
    paper.SetDstValue("100 100 100 100");
    const HLVector relative = lib.PredictColor(&paper, false);
    ASSERT_EQ(relative.GetColorType(), HLColorTypes::kLab);
    EXPECT_NEAR(relative.At(0), 100.0, 0.01);
    EXPECT_NEAR(relative.At(1), 0.0, 0.01);
    EXPECT_NEAR(relative.At(2), 0.0, 0.01);
    const HLVector absolute = lib.PredictColor(&paper, true);
    EXPECT_NEAR(absolute.At(0), 95.0, 0.05);
    EXPECT_NEAR(absolute.At(1), 0.0, 0.05);
    EXPECT_NEAR(absolute.At(2), -2.0, 0.05);
    paper.SetConversion(0);
    EXPECT_LT(lib.PredictColor(&paper, true).At(0), 50.0);

    HLSpotColor rgb;
    rgb.SetConversion(0);
    rgb.SetDstValue("10 20 30");
    const HLVector unconverted = lib.PredictColor(&rgb, false);
    EXPECT_EQ(unconverted, rgb.GetDstValueVector());
}

TEST_F(HLSpotColorsLibTest, PredictedColoursAgreeWithLittleCMS)
{
    const HLFileSpec spec = SpotWritePaperProfile();
    HLSpotColorsLib lib;
    lib.SetRefProfile(spec);
    cmsHPROFILE printer = cmsOpenProfileFromFile(spec.GetPath().GetCString(), "r");
    ASSERT_NE(printer, nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    for (const cmsUInt32Number intent : {INTENT_ABSOLUTE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC}) {
        cmsHTRANSFORM toLab =
            cmsCreateTransform(printer, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, intent, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(toLab, nullptr);
        for (const auto& cmyk : std::vector<std::vector<double>>{{0, 0, 0, 0}, {100, 0, 0, 0}, {20, 70, 10, 5}, {40, 40, 40, 40}}) {
            double in[4] = {cmyk[0], cmyk[1], cmyk[2], cmyk[3]};
            cmsCIELab out;
            cmsDoTransform(toLab, in, &out, 1);
            HLSpotColor color;
            color.SetConversion(0);
            color.SetDstValueVector(HLVector(4, HLColorTypes::kCMYK, in));
            const HLVector ours = lib.PredictColor(&color, intent == INTENT_ABSOLUTE_COLORIMETRIC);
            EXPECT_NEAR(ours.At(0), out.L, 0.5) << intent << " " << in[0] << " " << in[1];
            EXPECT_NEAR(ours.At(1), out.a, 0.5) << intent << " " << in[0] << " " << in[1];
            EXPECT_NEAR(ours.At(2), out.b, 0.5) << intent << " " << in[0] << " " << in[1];
        }
        cmsDeleteTransform(toLab);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(printer);
}
