#include "HLColor/Spot/HLSpotColorRules.h"

#include <gtest/gtest.h>

#include "HLColor/Spot/HLSpotColor.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLBuffer.h"
#include "HLSpotLibraryTestSupport.h"
#include "HLSpotTestSupport.h"

namespace {

using namespace HLSpotMergeFlags;

HLSpotColorRule Rule(const char* name, const char* dstValue = nullptr, int32_t type = -1)
{
    HLSpotColorRule rule(name);
    if (dstValue)
        rule.SetDstValue(dstValue);
    rule.SetType(type);
    return rule;
}

// A rule as a library file holds it: its loaded value is its value.
HLSpotColorRule Loaded(const char* name, const char* dstValue)
{
    HLDataBase db;
    Rule(name, dstValue).Save(db);
    HLSpotColorRule rule;
    rule.Load(db);
    return rule;
}

using HLSpotColorRulesTest = SpotLibraryTest;

}  // namespace

TEST_F(HLSpotColorRulesTest, RuleKeysRoundTrip)
{
    HLSpotColorRule rule("Gold");
    HLDataBase empty;
    rule.Save(empty);
    ASSERT_EQ(empty.GetCount(), 1);
    EXPECT_EQ(empty.GetKeyAt(0), "Name");

    rule.SetConversion(3);
    rule.SetOption(7);
    rule.SetLibrary("Lib");
    rule.SetAlias("Au");
    rule.SetDstValue("1 2 3 4");
    rule.SetOptimizedDstValue("5 6 7 8");
    rule.SetTargetCIEColor(SpotLab(50.0, 1.0, 2.0));
    rule.SetType(2);
    rule.SetActiveChannels(5);
    rule.SetDeltaE2000(1.234);
    rule.SetPrintingOrder(4);
    rule.SetClipLimit(0.5);
    rule.SetIsOutputColorant(true);
    HLDataBase db;
    db.SetString("Opacity", "0.5");
    rule.Save(db);
    EXPECT_EQ(db.GetString("Option"), "1");
    EXPECT_EQ(db.GetString("Option2"), "7");
    EXPECT_EQ(db.GetString("DeltaE2000"), "1.23");
    EXPECT_EQ(db.GetString("IsMarker", "none"), "none");

    HLSpotColorRule back;
    back.Load(db);
    EXPECT_TRUE(back.IsEqual(rule));
    EXPECT_EQ(back.GetOption(), 7);
    EXPECT_EQ(back.GetType(), 2);
    EXPECT_EQ(back.GetClipLimit(), 0.5);
    EXPECT_TRUE(back.GetIsOutputColorant());
    EXPECT_EQ(back.GetTargetCIEColor(), SpotLab(50.0, 1.0, 2.0));
    EXPECT_EQ(back.GetLoadedDstValue(), "1 2 3 4");
    EXPECT_EQ(back.GetLoadedName(), "Gold");
    EXPECT_FALSE(back.IsModified());
    EXPECT_EQ(back.GetDisplayName(), "Au");
    EXPECT_EQ(back.GetHash(), rule.GetHash());
    back.SetPrintingOrder(5);
    EXPECT_NE(back.GetHash(), rule.GetHash());
    EXPECT_EQ(back.GetDstValueHash(), rule.GetDstValueHash());
    EXPECT_FALSE(back.IsEqual(rule));
}

TEST_F(HLSpotColorRulesTest, EmptyLibraryLayoutAndLoadOfAnyKeys)
{
    HLSpotColorRulesLib lib;
    HLDataBase db;
    lib.Save(db);
    EXPECT_EQ(db.GetInfo("Type"), "SpotColorRulesLib");
    EXPECT_EQ(db.GetInfo("Version"), "1");
    ASSERT_EQ(db.GetCount(), 1);
    EXPECT_EQ(db.GetKeyAt(0), "RefProfile");
    EXPECT_EQ(db.GetValueAt(0), "");

    HLDataBase other;
    Rule("Second").Save(*other.GetSubDataBase("zz", true));
    other.SetString("Note", "not a rule");
    Rule("First").Save(*other.GetSubDataBase("3", true));
    lib.Load(other, 0, -1, nullptr, nullptr);
    ASSERT_EQ(lib.GetCount(), 2);
    EXPECT_EQ(lib.GetRuleName(0), "Second");
    EXPECT_EQ(lib.GetRuleName(1), "First");

    lib.Save(db);
    EXPECT_FALSE(lib.IsModified());
    EXPECT_EQ(db.GetKeyAt(1), "0");
    EXPECT_EQ(db.FindSubDataBase("1")->GetString("Name"), "First");
}

TEST_F(HLSpotColorRulesTest, FindRuleByNameTypeAndPattern)
{
    HLSpotColorRulesLib lib;
    lib.AppendRule(Rule("Spot_100"));
    lib.AppendRule(Rule("Typed", nullptr, 2));
    lib.AppendRule(Rule("Red*"));
    lib.AppendRule(Rule("Royal Blue"));
    struct Case {
        const char* name;
        int32_t type;
        int32_t mode;
        int32_t found;
    };
    const Case cases[] = {
        {"SPOT 100 ", 3, 0, 0}, {"Typed", 3, 0, -1}, {"Typed", -1, 0, 1},   {"Royal Blue", -1, 2, 3},
        {"Red 032", -1, 2, 2},  {"Red 032", -1, 0, -1}, {"Roy*", -1, 1, 3}, {"Roy*", -1, 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lib.FindRule(c.name, c.type, c.mode, false), c.found) << c.name << " " << c.mode;
    EXPECT_TRUE(lib.HasRule("Royal_blue", -1, 0, false));
    EXPECT_EQ(&lib.GetRule("Royal Blue", -1, 0), &lib.GetRuleForWrite(3));
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { lib.GetRule("Missing", -1, 0); },
             [&] { lib.HasRule("Missing", -1, 1, true); }}) {
        try {
            action();
            ADD_FAILURE() << "no error";
        } catch (const HLError& e) {
            EXPECT_EQ(e.GetCode(), SpotColorNotFound);
            EXPECT_STREQ(e.GetDetail(), "Missing");
        }
    }
}

TEST_F(HLSpotColorRulesTest, MergeRuleUnderEachFlag)
{
    struct Case {
        int32_t flags;
        bool different;
        int32_t count;
        int32_t conflicts;
        const char* firstValue;
        bool modified;
    };
    const Case cases[] = {
        {0, false, 2, 0, "1 2 3 4", false},
        {0, true, 2, 1, "1 2 3 4", false},
        {kReplaceDifferent, true, 2, 1, "9 9 9 9", true},
        {kKeepDuplicates, true, 3, 0, "1 2 3 4", true},
        {kNoDuplicateCheck, false, 3, 0, "1 2 3 4", true},
        {kCountOnly, true, 2, 1, "1 2 3 4", false},
        {kCountOnly | kReplaceDifferent | kKeepDuplicates, true, 2, 0, "1 2 3 4", false},
    };
    for (const Case& c : cases) {
        HLSpotColorRulesLib lib;
        lib.AppendRule(Rule("Red", "1 2 3 4"));
        lib.AppendRule(Rule("Blue"));
        lib.SetModified(false);
        int32_t conflicts = 0;
        lib.MergeRule(Rule("RED", c.different ? "9 9 9 9" : "1 2 3 4"), c.flags, 1, &conflicts);
        EXPECT_EQ(lib.GetCount(), c.count) << c.flags;
        EXPECT_EQ(conflicts, c.conflicts) << c.flags;
        EXPECT_EQ(lib.GetRule(0).GetDstValue(), c.firstValue) << c.flags;
        EXPECT_EQ(lib.IsModified(), c.modified) << c.flags;
        if (c.count == 3)
            EXPECT_EQ(lib.GetRuleName(1), "RED") << c.flags;
    }

    // Loaded at a position, rules keep their file order there.
    HLSpotColorRulesLib lib;
    for (const char* name : {"A", "B", "C"})
        lib.AppendRule(Rule(name));
    HLDataBase db;
    for (const char* name : {"X", "Y", "Z"})
        Rule(name).Save(*db.GetSubDataBase(name, true));
    lib.Load(db, 0, 2, nullptr, nullptr);
    const char* expected[] = {"A", "B", "X", "Y", "Z", "C"};
    ASSERT_EQ(lib.GetCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(lib.GetRuleName(i), expected[i]);
}

TEST_F(HLSpotColorRulesTest, EditsOrdersAndDump)
{
    HLSpotColorRulesLib lib;
    lib.SetName("Rules");
    for (const char* name : {"A", "B", "A", "C"})
        lib.AppendRule(Rule(name));
    lib.AssignPrintingOrder();
    const int32_t orders[] = {1, 2, 1, 3};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(lib.GetRule(i).GetPrintingOrder(), orders[i]);
    lib.RemoveRule(3);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    lib.Dump(*buffer);
    EXPECT_EQ(buffer->GetString(), "Rules, 3 spot color rules, modified\n");

    ExpectSpotError(ArgErr, 0, [&] { lib.AddRule(nullptr); });
    ExpectSpotError(IndexError, 0, [&] { lib.RemoveRule(3); });
    ExpectSpotError(IndexError, 0, [&] { lib.InsertRule(4, Rule("Z")); });
    lib.InsertRule(3, Rule("Z"));
    lib.SetRuleName(0, "Renamed");
    EXPECT_EQ(lib.GetRuleName(0), "Renamed");

    // No file: nothing written, the flag stays; a failed write keeps it too.
    lib.SaveFile(HLFileSpec());
    EXPECT_TRUE(lib.IsModified());
    EXPECT_THROW(lib.SaveFile(SpotTestSpec("no_such_folder/rules.txt")), HLError);
    EXPECT_TRUE(lib.IsModified());
    const HLFileSpec file = SpotTestSpec("rules.txt");
    lib.SaveFile(file);
    EXPECT_FALSE(lib.IsModified());
    HLSpotColorRulesLib back;
    back.LoadFile(file, 0, nullptr, nullptr);
    EXPECT_EQ(back.GetCount(), 4);
    EXPECT_TRUE(back.IsModified());
    EXPECT_EQ(back.GetFileSpec(), file);
    lib.RemoveAllRules();
    EXPECT_EQ(lib.GetCount(), 0);
}

TEST_F(HLSpotColorRulesTest, ReferenceProfileConvertsTheRulesOrNone)
{
    SpotCountingReader reader;
    const HLFileSpec cmyk = SpotWriteCMYKProfile();
    const HLFileSpec rgb = SpotWriteRGBProfile();
    HLSpotColorRulesLib lib;
    lib.AppendRule(Loaded("A", "10 20 30 40"));
    lib.AppendRule(Loaded("B", "0 0 0 100"));
    lib.SetModified(false);
    lib.SetRefProfile(cmyk);
    lib.SetRefProfile(cmyk);
    EXPECT_EQ(reader.reads, 1);
    EXPECT_FALSE(lib.IsModified());
    EXPECT_EQ(lib.GetRule(0).GetDstValue(), "10 20 30 40");

    // A rule without a loaded value stops the conversion before any rule changed.
    lib.AppendRule(Rule("Unloaded", "1 2 3 4"));
    lib.SetModified(false);
    ExpectSpotError(UndefProc, 0, [&] { lib.SetRefProfile(rgb); });
    EXPECT_EQ(lib.GetRule(0).GetDstValue(), "10 20 30 40");
    EXPECT_FALSE(lib.IsModified());

    lib.RemoveRule(2);
    lib.SetRefProfile(cmyk);
    lib.SetRefProfile(rgb);
    EXPECT_TRUE(lib.IsModified());
    HLSpotColorRule expected;
    expected.SetDstValueVector(HLColorConvert(HLColorTypes::kRGB, Loaded("A", "10 20 30 40").GetDstValueVector()));
    EXPECT_EQ(lib.GetRule(0).GetDstValue(), expected.GetDstValue());
    EXPECT_EQ(lib.GetRule(0).GetLoadedDstValue(), "10 20 30 40");

    // A reading error changes nothing; a missing file only the file spec.
    reader.fail = true;
    ExpectSpotError(IOErr, 0, [&] { lib.SetRefProfile(cmyk); });
    EXPECT_EQ(lib.GetRefProfileSpec(), rgb);
    EXPECT_EQ(lib.GetRefColorSpace(), HLColorTypes::kRGB);
    lib.SetRefProfile(SpotTestSpec("missing.icc"));
    EXPECT_EQ(lib.GetRefColorSpace(), HLColorTypes::kRGB);
    EXPECT_NE(lib.GetDeviceToPCS(), nullptr);
    lib.SetRefProfile(HLFileSpec());
    EXPECT_EQ(lib.GetRefProfile(), nullptr);
    EXPECT_EQ(lib.GetRefColorSpace(), 0u);
    EXPECT_EQ(lib.GetDeviceBlack().GetDim(), 3);
}

TEST_F(HLSpotColorRulesTest, RuleColours)
{
    HLSpotColorRulesLib lib;
    EXPECT_EQ(lib.GetRuleCIEColor(nullptr, false).GetDim(), 0);
    HLSpotColorRule lab = Rule("Lab", "60 10 -20 Lab");
    lab.SetConversion(0);
    EXPECT_EQ(lib.GetRuleCIEColor(&lab, false), SpotLab(60.0, 10.0, -20.0));
    HLSpotColorRule paper = Rule("Paper", "100 100 100 100");
    paper.SetOptimizedDstValue("0 0 0 0");
    // Without a profile the device value comes back as it is.
    EXPECT_EQ(lib.GetRuleCIEColor(&paper, false), paper.GetOptimizedDstValueVector());

    lib.SetRefProfile(SpotWritePaperProfile());
    const HLVector relative = lib.GetRuleCIEColor(&paper, false);
    EXPECT_NEAR(relative.At(0), 100.0, 0.01);
    EXPECT_NEAR(relative.At(1), 0.0, 0.01);
    EXPECT_NEAR(relative.At(2), 0.0, 0.01);
    const HLVector absolute = lib.GetRuleCIEColor(&paper, true);
    EXPECT_NEAR(absolute.At(0), 95.0, 0.05);
    EXPECT_NEAR(absolute.At(2), -2.0, 0.05);
    HLSpotColorRule rgb = Rule("RGB", "10 20 30");
    rgb.SetConversion(0);
    EXPECT_EQ(lib.GetRuleCIEColor(&rgb, true), rgb.GetDstValueVector());
}
