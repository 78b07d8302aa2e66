// The records of characterised printing conditions: the profile that characterises a condition,
// its description, and the texts under which a PDF/X output intent names the condition. The ICC
// profile comparison looks profiles up here by description, so the records live in the colour
// area rather than with the PDF code.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"

class HLDataBase;

class HLOutputCondition : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLOutputConditions";

    HLOutputCondition() = default;
    ~HLOutputCondition() override = default;

    // Sets all six fields from the keys "Profile", "ProfileDescription",
    // "OutputConditionIdentifier", "OutputCondition", "Info" and "PDFXRegistryName"; a missing key
    // gives the empty text. ArgErr for null.
    void SetFromDataBase(const HLDataBase* database);

    HLString GetProfile() const { return profile_; }
    HLString GetProfileDescription() const { return profileDescription_; }
    HLString GetOutputConditionIdentifier() const { return outputConditionIdentifier_; }
    HLString GetOutputCondition() const { return outputCondition_; }
    HLString GetInfo() const { return info_; }
    HLString GetPDFXRegistryName() const { return pdfxRegistryName_; }

    void SetProfile(const HLString& text) { profile_ = text; }
    void SetProfileDescription(const HLString& text) { profileDescription_ = text; }
    void SetOutputConditionIdentifier(const HLString& text) { outputConditionIdentifier_ = text; }
    void SetOutputCondition(const HLString& text) { outputCondition_ = text; }
    void SetInfo(const HLString& text) { info_ = text; }
    void SetPDFXRegistryName(const HLString& text) { pdfxRegistryName_ = text; }

private:
    HLString profile_;
    HLString profileDescription_;
    HLString outputConditionIdentifier_;
    HLString outputCondition_;
    HLString info_;
    HLString pdfxRegistryName_;
};

// Every non-null element holds one reference, released with the list. The first list constructed
// is the process-wide one.
class HLOutputConditionList
{
public:
    HLOutputConditionList();
    ~HLOutputConditionList();
    HLOutputConditionList(const HLOutputConditionList&) = delete;
    HLOutputConditionList& operator=(const HLOutputConditionList&) = delete;

    // Appends one record per top-level entry with a sub-database of "OutputConditions.txt": the
    // file of the current folder, else the one of the application resource folder. The read
    // error of a missing or malformed file reaches the caller, and then nothing is appended.
    void Load();
    // Takes a reference unless adopt hands over the caller's; ArgErr for null.
    void Add(HLOutputCondition* condition, bool adopt);
    // Releases the element it replaces; ArgErr for null, IndexError outside the list.
    void SetAt(int32_t index, HLOutputCondition* condition, bool adopt);
    // Borrowed; IndexError outside the list.
    HLOutputCondition* GetAt(int32_t index) const { return conditions_.GetAt(index); }
    int32_t GetCount() const { return conditions_.GetCount(); }
    // The first record whose field equals the text exactly, borrowed; null when none does.
    HLOutputCondition* FindByProfile(const HLString& text) const;
    HLOutputCondition* FindByProfileDescription(const HLString& text) const;

private:
    HLOutputCondition* FindBy(HLString (HLOutputCondition::*field)() const, const HLString& text) const;

    HLArray<HLOutputCondition*> conditions_;
};

// The process-wide list, created empty on first use.
HLOutputConditionList* HLGetOutputConditionList();
// Deletes the process-wide list, when there is one; the next request creates a new empty list.
void HLDeleteOutputConditionList();
