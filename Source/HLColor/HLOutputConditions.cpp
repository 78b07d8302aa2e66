/*
 * Keeps a list of reference-counted records read from a text database and finds them by exact
 * text. One list is shared by the process: the constructor registers itself in processList when no
 * list is there yet, and the destructor clears the pointer again, so the getter and the delete
 * function at the end never assign it themselves. Load builds the records and passes them to Add,
 * and both searches walk the elements in list order.
 */
#include "HLColor/HLOutputConditions.h"

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLFileSpec.h"
#include "HLTools/HLDebug.h"

namespace HLOutputConditionsLocal {

HLOutputConditionList* processList = nullptr;

}  // namespace HLOutputConditionsLocal

void HLOutputCondition::SetFromDataBase(const HLDataBase* database)
{
    if (!database)
        HLRaise(ArgErr, nullptr, kSource, 110);
    profile_ = database->GetString("Profile", HLString());
    profileDescription_ = database->GetString("ProfileDescription", HLString());
    outputConditionIdentifier_ = database->GetString("OutputConditionIdentifier", HLString());
    outputCondition_ = database->GetString("OutputCondition", HLString());
    info_ = database->GetString("Info", HLString());
    pdfxRegistryName_ = database->GetString("PDFXRegistryName", HLString());
}

HLOutputConditionList::HLOutputConditionList()
{
    // A list made while another one is registered stays private to its maker and leaves the
    // pointer alone.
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

void HLOutputConditionList::Load()
{
    HLFileSpec spec(HLString("OutputConditions.txt"));
    if (!HLFileExists(spec))
        spec.SetSpecialFolder(HLApplicationResourceFolder);
    HLDebugPrintf(kHLDebugChannelGeneral, "HLOutputConditionList::Load() reads %s", spec.GetPath().GetCString());
    HLDataBase file;
    // The records are appended to those already present, so a second Load adds the same ones
    // again.
    file.ReadFile(spec);
    for (int32_t i = 0; i < file.GetCount(); ++i) {
        const HLDataBase* entry = file.GetSubDataBaseAt(i);
        if (!entry)
            continue;
        HLObjectPtr<HLOutputCondition> condition(new HLOutputCondition(), true);
        condition->SetFromDataBase(entry);
        // The list takes a reference of its own, since the local pointer gives up the one from
        // construction at the end of each pass.
        Add(condition.GetPtr(), false);
    }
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
    // Read first, because a bad index raises here, before a reference is taken that nothing would
    // release. Without adopt the new element is also referenced before the old one is released, so
    // putting a record back in its own place cannot destroy it in between.
    HLOutputCondition* old = conditions_.GetAt(index);
    if (!adopt)
        condition->AddRef();
    conditions_.SetAt(index, condition);
    if (old)
        old->Release();
}

// The getter comes in as a member pointer, so both searches share one loop; among records with
// equal text the lowest index wins.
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
    // The result of new need not be stored: the constructor has put it into processList.
    if (!HLOutputConditionsLocal::processList)
        new HLOutputConditionList();
    return HLOutputConditionsLocal::processList;
}

void HLDeleteOutputConditionList()
{
    delete HLOutputConditionsLocal::processList;
}
