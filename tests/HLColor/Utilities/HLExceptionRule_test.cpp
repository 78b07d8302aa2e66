// Exception rules and their list: defaults that are not stored, names, the stored form under
// "Exceptions" read back, and the replacement transform made from the list.
#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLExceptionRule.h"
#include "HLColor/Utilities/HLReplaceColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLTestSupport.h"

namespace HLExceptionRuleTestLocal {

using HLColorTypes::kCMYK;

HLVector Cmyk(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

// The keys of a level in stored order, blank-separated.
std::string KeysOf(const HLDataBase& level)
{
    std::string keys;
    for (int32_t i = 0; i < level.GetCount(); ++i)
        keys += (i ? " " : "") + std::string(level.GetKeyAt(i).GetCString());
    return keys;
}

HLExceptionRule* NewRule(int32_t type, int32_t mode, const HLVector& loSrc, const HLVector& loDst, double tolerance)
{
    auto* rule = new HLExceptionRule();
    rule->SetType(type);
    rule->SetMode(mode);
    rule->SetLoSrcV(loSrc);
    rule->SetLoDstV(loDst);
    rule->SetTolerance(tolerance);
    return rule;
}

void ExpectSameRule(const HLExceptionRule& a, const HLExceptionRule& b)
{
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetMode(), b.GetMode());
    EXPECT_EQ(a.GetLoSrcV(), b.GetLoSrcV());
    EXPECT_EQ(a.GetLoSrcV().GetColorType(), b.GetLoSrcV().GetColorType());
    EXPECT_EQ(a.GetLoDstV(), b.GetLoDstV());
    EXPECT_EQ(a.GetHiSrcV(), b.GetHiSrcV());
    EXPECT_EQ(a.GetHiDstV(), b.GetHiDstV());
    EXPECT_EQ(a.GetTolerance(), b.GetTolerance());
}

}  // namespace HLExceptionRuleTestLocal

using namespace HLExceptionRuleTestLocal;

TEST(HLExceptionRule, OnlyKeysAwayFromTheirDefaultsAreStored)
{
    HLObjectPtr<HLExceptionRule> fresh(new HLExceptionRule(), true);
    HLDataBase level;
    level.SetString("Tolerance", "7");
    fresh->Save(&level);
    EXPECT_EQ(KeysOf(level), "Type Mode");
    EXPECT_EQ(level.GetInt("Type", 1), 0);
    EXPECT_EQ(level.GetInt("Mode", 1), 0);
    HLObjectPtr<HLExceptionRule> back(new HLExceptionRule(), true);
    back->Load(&level);
    ExpectSameRule(*back, *fresh);

    HLObjectPtr<HLExceptionRule> single(NewRule(1, 1, Cmyk(100, 0, 0, 0), Cmyk(90, 0, 0, 0), 0), true);
    single->Save(&level);
    EXPECT_EQ(KeysOf(level), "LoSrcV LoDstV");

    HLDataBase empty;
    back->Load(&empty);
    EXPECT_EQ(back->GetType(), 1);
    EXPECT_EQ(back->GetMode(), 1);
    EXPECT_EQ(back->GetLoSrcV().GetDim(), 0);
    EXPECT_EQ(back->GetLoSrcV().GetColorType(), 0u);
    EXPECT_EQ(back->GetHiDstV().GetDim(), 0);
    EXPECT_EQ(back->GetTolerance(), 0);

    EXPECT_EQ(Raised([&] { back->Load(nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { back->Save(nullptr); }).GetCode(), ArgErr);
}

TEST(HLExceptionRule, NamesComeFromTheObjectNameOrTheColourTexts)
{
    HLObjectPtr<HLExceptionRule> rule(NewRule(1, 1, Cmyk(100, 0, 0, 0), Cmyk(100, 0, 0, 0), 0), true);
    EXPECT_STREQ(rule->GetName().GetCString(), "100.0 0.0 0.0 0.0 CMYK --> 100.0 0.0 0.0 0.0 CMYK");
    rule->SetName("Cyan stays");
    EXPECT_STREQ(rule->GetName().GetCString(), "Cyan stays");
    HLObjectPtr<HLExceptionRule> unset(new HLExceptionRule(), true);
    unset->SetLoDstV(Cmyk(1, 2, 3, 4));
    EXPECT_STREQ(unset->GetName().GetCString(), "");
}

TEST(HLExceptionList, SaveAndLoadKeepTheRulesInOrderAtSixDigits)
{
    HLExceptionList list;
    EXPECT_FALSE(list.IsModified());
    auto* gradient = NewRule(2, 4, Cmyk(0, 0, 0, 12.34), Cmyk(0, 0, 0, 10), 0.25);
    gradient->SetHiSrcV(Cmyk(0, 0, 0, 60.125));
    gradient->SetHiDstV(Cmyk(0, 0, 0, 50));
    list.Add(gradient, true);
    list.Add(nullptr, true);
    list.Add(NewRule(1, 2, HLVector(3, HLColorTypes::kLab, 50.5, -12.25, 3), HLVector(3, HLColorTypes::kLab), 0), true);
    EXPECT_TRUE(list.IsModified());
    HLDataBase db;
    db.GetSubDataBase("Exceptions/old", true)->SetString("Type", "1");
    list.Save(&db);
    const HLDataBase* stored = db.FindSubDataBase("Exceptions");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(KeysOf(*stored), "0 2");
    EXPECT_STREQ(stored->GetString("0/LoSrcV").GetCString(), "0 0 0 12.34 CMYK");
    EXPECT_STREQ(stored->GetString("2/LoSrcV").GetCString(), "50.5 -12.25 3 Lab");

    HLExceptionList back;
    back.Load(&db);
    EXPECT_TRUE(back.IsModified());
    ASSERT_EQ(back.GetCount(), 2);
    ExpectSameRule(*back.GetAt(0), *list.GetAt(0));
    ExpectSameRule(*back.GetAt(1), *list.GetAt(2));

    // A colour between the one-decimal steps of the name text still matches itself exactly.
    HLExceptionList exact;
    exact.Add(NewRule(1, 1, Cmyk(12.34, 0, 0, 0), Cmyk(0, 0, 0, 100), 0), true);
    exact.Save(&db);
    exact.Load(&db);
    HLObjectPtr<HLReplaceColorTrafo> trafo(exact.CreateReplaceTrafo(new HLTrafo(), true), true);
    EXPECT_EQ(trafo->DoTrafo(Cmyk(12.34, 0, 0, 0)), Cmyk(0, 0, 0, 100));
}

TEST(HLExceptionList, LoadingTakesTheNewRulesOnlyWhenAllOfThemRead)
{
    HLExceptionList list;
    list.Add(NewRule(1, 1, Cmyk(1, 2, 3, 4), Cmyk(4, 3, 2, 1), 0), true);
    list.SetModified(false);
    HLDataBase db;
    db.SetString("Exceptions/0/LoSrcV", "10 20 30 40 CMYK");
    db.SetString("Exceptions/1/LoSrcV", "10 20 CMYK");
    EXPECT_NE(Raised([&] { list.Load(&db); }).GetCode(), 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->GetLoSrcV(), Cmyk(1, 2, 3, 4));
    EXPECT_FALSE(list.IsModified());
    db.SetString("Exceptions/1", "no rule keys");
    db.FindSubDataBase("Exceptions")->SetSubDataBaseAt(1, nullptr, true);
    EXPECT_EQ(Raised([&] { list.Load(&db); }).GetCode(), ArgErr);
    EXPECT_EQ(list.GetCount(), 1);

    HLDataBase none;
    list.Load(&none);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.IsModified());
    EXPECT_EQ(Raised([&] { list.Load(nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { list.Save(nullptr); }).GetCode(), ArgErr);
}

TEST(HLExceptionList, ReferencesOfSetAtAndAdd)
{
    HLExceptionList list;
    HLObjectPtr<HLExceptionRule> a(new HLExceptionRule(), true);
    HLObjectPtr<HLExceptionRule> b(new HLExceptionRule(), true);
    list.Add(a.GetPtr(), false);
    list.Add(b.GetPtr(), false);
    EXPECT_EQ(a->GetRefCount(), 2);
    HLObjectPtr<HLExceptionRule> c(new HLExceptionRule(), true);
    EXPECT_EQ(Raised([&] { list.SetAt(5, c.GetPtr(), false); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { list.SetAt(-1, c.GetPtr(), false); }).GetCode(), IndexError);
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(Raised([&] { list.GetAt(2); }).GetCode(), IndexError);
    list.SetAt(0, c.GetPtr(), false);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(c->GetRefCount(), 2);
    EXPECT_EQ(list.GetAt(0), c.GetPtr());
    list.SetAt(1, c.GetPtr(), false);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(c->GetRefCount(), 3);
    list.RemoveAll();
    EXPECT_EQ(c->GetRefCount(), 1);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(HLExceptionList, TheReplacementTransformHoldsTheActiveRules)
{
    HLObjectPtr<HLTrafo> identity(new HLTrafo(), true);
    HLExceptionList list;
    list.Add(NewRule(0, 1, Cmyk(0, 0, 0, 100), Cmyk(0, 0, 0, 50), 0), true);
    HLObjectPtr<HLReplaceColorTrafo> none(list.CreateReplaceTrafo(identity.GetPtr(), false), true);
    EXPECT_EQ(none->GetRefCount(), 1);
    EXPECT_EQ(none->GetReplaceMode(), 255);
    for (int32_t mode : {1, 2, 4})
        EXPECT_EQ(none->GetReplacements(mode).GetCount(), 0);
    EXPECT_EQ(none->DoTrafo(Cmyk(0, 0, 0, 100)), Cmyk(0, 0, 0, 100));

    auto* gradient = NewRule(2, 2, Cmyk(0, 0, 0, 0), Cmyk(0, 0, 0, 0), 0.5);
    gradient->SetHiSrcV(Cmyk(0, 0, 0, 50));
    gradient->SetHiDstV(Cmyk(0, 0, 0, 40));
    list.Add(gradient, true);
    list.Add(NewRule(1, 4, Cmyk(100, 0, 0, 0), Cmyk(100, 0, 0, 0), 1), true);
    HLObjectPtr<HLReplaceColorTrafo> trafo(list.CreateReplaceTrafo(identity.GetPtr(), false), true);
    EXPECT_EQ(trafo->GetReplacements(2).GetCount(), 1);
    EXPECT_EQ(trafo->GetReplacements(4).GetCount(), 1);
    EXPECT_EQ(trafo->DoTrafo(Cmyk(0, 0, 0, 25)), Cmyk(0, 0, 0, 20));
    EXPECT_EQ(trafo->DoTrafo(Cmyk(99.5, 0, 0, 0)), Cmyk(100, 0, 0, 0));

    // A bad type or mode releases the half-built transform and with it its reference.
    const int32_t held = identity->GetRefCount();
    list.Add(NewRule(3, 1, Cmyk(0, 0, 0, 0), Cmyk(0, 0, 0, 0), 0), true);
    EXPECT_EQ(Raised([&] { list.CreateReplaceTrafo(identity.GetPtr(), false); }).GetCode(), ArgErr);
    EXPECT_EQ(identity->GetRefCount(), held);
    list.GetAt(3)->SetType(1);
    list.GetAt(3)->SetMode(5);
    EXPECT_EQ(Raised([&] { list.CreateReplaceTrafo(identity.GetPtr(), false); }).GetCode(), ArgErr);
    EXPECT_EQ(identity->GetRefCount(), held);
}
