#include "HLColor/HLOutputConditions.h"

#include "HLCore/HLError.h"

namespace HLOutputConditionsLocal {

HLOutputConditionList* processList = nullptr;

}  // namespace HLOutputConditionsLocal

HLOutputConditionList::HLOutputConditionList()
{
    if (!HLOutputConditionsLocal::processList)
        HLOutputConditionsLocal::processList = this;
}

HLOutputConditionList::~HLOutputConditionList()
{
    for (int32_t i = 0; i < conditions_.GetCount(); ++i)
        if (HLOutputCondition* condition = conditions_.GetAt(i))
            condition->Release();
    if (HLOutputConditionsLocal::processList == this)
        HLOutputConditionsLocal::processList = nullptr;
}

void HLOutputConditionList::Add(HLOutputCondition* condition, bool adopt)
{
    if (!condition)
        HLRaise(ArgErr, nullptr, HLOutputCondition::kSource, 210);
    conditions_.Add(condition);
    if (!adopt)
        condition->AddRef();
}

void HLOutputConditionList::SetAt(int32_t index, HLOutputCondition* condition, bool adopt)
{
    if (!condition)
        HLRaise(ArgErr, nullptr, HLOutputCondition::kSource, 230);
    HLOutputCondition* old = conditions_.GetAt(index);
    if (!adopt)
        condition->AddRef();
    conditions_.SetAt(index, condition);
    if (old)
        old->Release();
}

HLOutputCondition* HLOutputConditionList::FindBy(HLString (HLOutputCondition::*field)() const,
                                                 const HLString& text) const
{
    for (int32_t i = 0; i < conditions_.GetCount(); ++i) {
        HLOutputCondition* condition = conditions_.GetAt(i);
        if (condition && (condition->*field)() == text)
            return condition;
    }
    return nullptr;
}

HLOutputCondition* HLOutputConditionList::FindByProfile(const HLString& text) const
{
    return FindBy(&HLOutputCondition::GetProfile, text);
}

HLOutputCondition* HLOutputConditionList::FindByProfileDescription(const HLString& text) const
{
    return FindBy(&HLOutputCondition::GetProfileDescription, text);
}

HLOutputConditionList* HLGetOutputConditionList()
{
    if (!HLOutputConditionsLocal::processList)
        new HLOutputConditionList();
    return HLOutputConditionsLocal::processList;
}

void HLDeleteOutputConditionList()
{
    delete HLOutputConditionsLocal::processList;
}
