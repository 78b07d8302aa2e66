#include <gtest/gtest.h>

#include "HLColor/HLOutputConditions.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLTestSupport.h"

namespace {

HLObjectPtr<HLOutputCondition> OutputConditionRecord(const char* profile, const char* description, const char* id)
{
    HLObjectPtr<HLOutputCondition> condition(new HLOutputCondition(), true);
    condition->SetProfile(profile);
    condition->SetProfileDescription(description);
    condition->SetOutputConditionIdentifier(id);
    return condition;
}

}  // namespace

TEST(HLOutputConditions, RecordFieldsAreIndependent)
{
    HLOutputCondition condition;
    EXPECT_TRUE(condition.GetProfile().IsEmpty());
    EXPECT_TRUE(condition.GetPDFXRegistryName().IsEmpty());
    condition.SetProfile("a.icc");
    condition.SetProfileDescription("A");
    condition.SetOutputConditionIdentifier("ID");
    condition.SetOutputCondition("Offset");
    condition.SetInfo("more");
    condition.SetPDFXRegistryName("http://www.color.org");
    EXPECT_EQ(condition.GetProfile(), "a.icc");
    EXPECT_EQ(condition.GetProfileDescription(), "A");
    EXPECT_EQ(condition.GetOutputConditionIdentifier(), "ID");
    EXPECT_EQ(condition.GetOutputCondition(), "Offset");
    EXPECT_EQ(condition.GetInfo(), "more");
    EXPECT_EQ(condition.GetPDFXRegistryName(), "http://www.color.org");
    EXPECT_STREQ(condition.GetClassName(), "HLObject");
}

TEST(HLOutputConditions, FindIsExactAndTakesTheFirst)
{
    HLOutputConditionList list;
    HLObjectPtr<HLOutputCondition> first = OutputConditionRecord("one.icc", "Coated", "C1");
    HLObjectPtr<HLOutputCondition> second = OutputConditionRecord("two.icc", "Coated", "C2");
    list.Add(first.GetPtr(), false);
    list.Add(second.GetPtr(), false);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindByProfileDescription("Coated"), first.GetPtr());
    EXPECT_EQ(list.FindByProfileDescription("coated"), nullptr);
    EXPECT_EQ(list.FindByProfileDescription("Coated "), nullptr);
    EXPECT_EQ(list.FindByProfile("two.icc"), second.GetPtr());
    EXPECT_EQ(list.FindByProfile("Coated"), nullptr);
    // Lookups lend the record: no reference for the caller.
    EXPECT_EQ(first->GetRefCount(), 2);
}

TEST(HLOutputConditions, ReferencesAndErrors)
{
    HLObjectPtr<HLOutputCondition> kept = OutputConditionRecord("k.icc", "Kept", "K");
    {
        HLOutputConditionList list;
        list.Add(kept.GetPtr(), false);
        EXPECT_EQ(kept->GetRefCount(), 2);
        list.Add(new HLOutputCondition(), true);
        // Replacing releases the element replaced; adopting takes over the caller's reference.
        HLObjectPtr<HLOutputCondition> other = OutputConditionRecord("o.icc", "Other", "O");
        list.SetAt(0, other.GetPtr(), false);
        EXPECT_EQ(kept->GetRefCount(), 1);
        EXPECT_EQ(other->GetRefCount(), 2);
        list.SetAt(0, kept.GetPtr(), false);
        EXPECT_EQ(other->GetRefCount(), 1);
        EXPECT_EQ(list.GetAt(0), kept.GetPtr());

        EXPECT_EQ(Raised([&] { list.Add(nullptr, false); }).GetCode(), ArgErr);
        EXPECT_EQ(Raised([&] { list.SetAt(0, nullptr, true); }).GetCode(), ArgErr);
        EXPECT_EQ(Raised([&] { list.GetAt(2); }).GetCode(), IndexError);
        EXPECT_EQ(Raised([&] { list.GetAt(-1); }).GetCode(), IndexError);
        EXPECT_EQ(Raised([&] { list.SetAt(2, other.GetPtr(), false); }).GetCode(), IndexError);
        EXPECT_EQ(other->GetRefCount(), 1);
        EXPECT_EQ(list.GetCount(), 2);
    }
    // The record a caller kept survives the list.
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_EQ(kept->GetProfileDescription(), "Kept");
}

TEST(HLOutputConditions, ProcessWideListIsRenewedAfterDeletion)
{
    HLDeleteOutputConditionList();
    HLOutputConditionList* list = HLGetOutputConditionList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(HLGetOutputConditionList(), list);
    {
        // A list made while the process-wide one exists stays a list of its own.
        HLOutputConditionList local;
        local.Add(new HLOutputCondition(), true);
        EXPECT_EQ(list->GetCount(), 0);
    }
    EXPECT_EQ(HLGetOutputConditionList(), list);
    HLObjectPtr<HLOutputCondition> kept = OutputConditionRecord("p.icc", "P", "PID");
    list->Add(kept.GetPtr(), false);
    HLDeleteOutputConditionList();
    EXPECT_EQ(kept->GetRefCount(), 1);
    HLOutputConditionList* renewed = HLGetOutputConditionList();
    ASSERT_NE(renewed, nullptr);
    EXPECT_EQ(renewed->GetCount(), 0);
    EXPECT_EQ(renewed->FindByProfileDescription("P"), nullptr);
    HLDeleteOutputConditionList();
}
