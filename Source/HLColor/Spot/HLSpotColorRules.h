// Spot-colour rules: named sets of conversion settings (the conversion fields of a spot colour,
// without measurements) whose names match colour names exactly or as wildcard patterns, and the
// rule library that stores an ordered list of them in one "SpotColorRulesLib" file together with
// the reference profile whose device space the rules' device values are expressed in.
#pragma once
#include <cstdint>

#include "HLColor/Spot/HLSpotColorSettings.h"
#include "HLColor/Spot/HLSpotReferenceProfile.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLMath/HLVector.h"

class HLDataBase;
class HLProgress;
class HLStream;

class HLSpotColorRule : public HLObject, public HLSpotColorSettings
{
public:
    HLSpotColorRule() = default;
    // The loaded name stays empty, so a new rule counts as modified.
    explicit HLSpotColorRule(const HLString& name) { spotName_ = name; }
    HLSpotColorRule(const HLSpotColorRule& other) = default;
    HLSpotColorRule& operator=(const HLSpotColorRule& other) = default;
    ~HLSpotColorRule() override;

    const HLString& SetName(const HLString& name) override;
    HLString GetName() const override { return spotName_; }

    bool TypeMatches(int32_t type) const { return HLSpotColorSettings::TypeMatches(type_, type); }

    // Names equal as channel names, and equal settings.
    bool IsEqual(const HLSpotColorRule& other) const;
    int32_t GetHash() const;
    int32_t GetDstValueHash() const;

    // The rule's keys on one level; defaults leave no key. Load replaces the whole rule.
    void Save(HLDataBase& db) const;
    void Load(const HLDataBase& db);

};

// Positions outside the rules raise IndexError. The object name is the library's name.
class HLSpotColorRulesLib : public HLObject
{
public:
    HLSpotColorRulesLib();
    ~HLSpotColorRulesLib() override;

    int32_t GetCount() const { return rules_.GetCount(); }
    const HLSpotColorRule& GetRule(int32_t index) const { return rules_.GetAt(index); }
    HLSpotColorRule& GetRuleForWrite(int32_t index);
    HLString GetRuleName(int32_t index) const { return rules_.GetAt(index).GetName(); }
    void SetRuleName(int32_t index, const HLString& name);
    void AppendRule(const HLSpotColorRule& rule);
    // Index 0 .. count.
    void InsertRule(int32_t index, const HLSpotColorRule& rule);
    // ArgErr for null.
    void AddRule(const HLSpotColorRule* rule);
    void RemoveRule(int32_t index);
    void RemoveAllRules();

    // Mode 0 compares names as channel names only; when that finds nothing, mode 1 takes the name
    // asked as a wildcard pattern and mode 2 the rules' names. -1 when nothing matches, or
    // SpotColorNotFound with the name when raise is set.
    int32_t FindRule(const HLString& name, int32_t type, int32_t mode, bool raise) const;
    HLSpotColorRule& GetRule(const HLString& name, int32_t type, int32_t mode);
    bool HasRule(const HLString& name, int32_t type, int32_t mode, bool raise) const;
    // Adds, replaces or only counts a rule under the merge bits (HLSpotMergeFlags).
    void MergeRule(const HLSpotColorRule& rule, int32_t flags, int32_t insertAt, int32_t* conflicts);
    // Equal names share the printing order of their first rule; distinct names count from 1.
    void AssignPrintingOrder();
    // The Lab colour the rule's device value prints through the reference profile; empty for null.
    HLVector GetRuleCIEColor(const HLSpotColorRule* rule, bool absolute) const;

    HLFileSpec GetRefProfileSpec() const { return reference_.GetSpec(); }
    // Takes the profile of the file as reference and re-expresses the rules' device values in its
    // space. Nothing changes on an error, and a rule without a loaded value (UndefProc) stops the
    // re-conversion before any rule changed.
    void SetRefProfile(const HLFileSpec& spec);
    HLICCProfile* GetRefProfile() const { return reference_.GetProfile(); }
    HLTrafo* GetDeviceToPCS() const { return reference_.GetDeviceToPCS(); }
    HLTrafo* GetPCSToDevice() const { return reference_.GetPCSToDevice(); }
    HLVector GetDeviceBlack() const { return reference_.GetDeviceBlack(); }
    double GetMaxInk() const { return reference_.GetMaxInk(); }
    HLColorType GetRefColorSpace() const { return reference_.GetColorSpace(); }

    void SetModified(bool modified) { modified_ = modified; }
    bool IsModified() const { return modified_; }
    HLFileSpec GetFileSpec() const { return fileSpec_; }

    void Save(HLDataBase& db);
    void Load(const HLDataBase& db, int32_t flags, int32_t insertAt, int32_t* conflicts, HLProgress* progress);
    // Writes the library's file when it is modified or a spec is given; the old file survives a
    // failed write, and the library stays modified.
    void SaveFile(const HLFileSpec& spec);
    void LoadFile(const HLFileSpec& spec, int32_t flags, int32_t* conflicts, HLProgress* progress);
    HLStream& Dump(HLStream& stream) const;

private:
    void Add(const HLSpotColorRule& rule, int32_t insertAt);
    void Load(const HLDataBase& db, int32_t flags, int32_t insertAt, int32_t* conflicts, HLProgress* progress,
              const HLString& folder);

    HLArray<HLSpotColorRule> rules_;
    bool modified_ = false;
    HLFileSpec fileSpec_;
    HLSpotReferenceProfile reference_;
};
