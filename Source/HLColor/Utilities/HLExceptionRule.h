// Exception rules: one colour, or the colours of a straight gradient, that a transform is to
// replace by a given colour (or by the matching colour of a second gradient), and the ordered list
// of such rules that is stored under "Exceptions" of a key/value store and turned into a colour
// replacement transform.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLMath/HLVector.h"

class HLDataBase;
class HLReplaceColorTrafo;
class HLTrafo;

class HLExceptionRule : public HLObject
{
public:
    static constexpr const char* kSource = "HLColorExceptions";
    // The values of Type.
    static constexpr int32_t kInactive = 0;
    static constexpr int32_t kSingleColor = 1;
    static constexpr int32_t kGradient = 2;

    // Type 0, mode 0, four empty colours, tolerance 0.
    HLExceptionRule();
    ~HLExceptionRule() override;

    // The object's own name; unnamed, the colour texts of LoSrcV and LoDstV joined by " --> ",
    // or empty when LoSrcV has no colour type.
    HLString GetName() const override;

    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }
    // A replace-mode bit of HLReplaceColorTrafo: 1 final, 2 before the transform, 4 after it.
    int32_t GetMode() const { return mode_; }
    void SetMode(int32_t mode) { mode_ = mode; }
    HLVector GetLoSrcV() const { return loSrcV_; }
    void SetLoSrcV(const HLVector& v) { loSrcV_ = v; }
    HLVector GetLoDstV() const { return loDstV_; }
    void SetLoDstV(const HLVector& v) { loDstV_ = v; }
    HLVector GetHiSrcV() const { return hiSrcV_; }
    void SetHiSrcV(const HLVector& v) { hiSrcV_ = v; }
    HLVector GetHiDstV() const { return hiDstV_; }
    void SetHiDstV(const HLVector& v) { hiDstV_ = v; }
    double GetTolerance() const { return tolerance_; }
    void SetTolerance(double tolerance) { tolerance_ = tolerance; }

    // The rule's keys on that level; missing keys read their defaults (Type 1, Mode 1, empty
    // colours, tolerance 0) and defaults are not written. ArgErr for a null level; a colour text
    // the parser rejects raises its error.
    void Load(const HLDataBase* level);
    void Save(HLDataBase* level) const;

private:
    int32_t type_ = kInactive;
    int32_t mode_ = 0;
    HLVector loSrcV_;
    HLVector loDstV_;
    HLVector hiSrcV_;
    HLVector hiDstV_;
    double tolerance_ = 0;
};

class HLExceptionList : public HLObject
{
public:
    static constexpr const char* kSource = "HLColorExceptions";

    HLExceptionList();
    HLExceptionList(const HLExceptionList&) = delete;
    HLExceptionList& operator=(const HLExceptionList&) = delete;
    ~HLExceptionList() override;

    int32_t GetCount() const { return rules_.GetCount(); }
    // Releases every rule.
    void RemoveAll();
    // No reference is added; IndexError outside the list.
    HLExceptionRule* GetAt(int32_t index) const;
    // With adopt the list takes over the caller's reference, otherwise it takes one. IndexError
    // outside the list, which then leaves the list and the rule's count as they were.
    void SetAt(int32_t index, HLExceptionRule* rule, bool adopt);
    void Add(HLExceptionRule* rule, bool adopt);

    // The rules under "Exceptions" of db, in stored order; none there empties the list. A rule
    // that cannot be read raises its error and leaves the list as it was.
    void Load(const HLDataBase* db);
    // Replaces "Exceptions" of db by the rules, keyed by their index; null entries leave a gap.
    void Save(HLDataBase* db) const;
    // A new replacement transform over trafo (adopt as for HLReplaceColorTrafo) holding the
    // active rules; ArgErr for a rule type other than 0, 1 or 2 or a mode other than 1, 2 or 4.
    HLReplaceColorTrafo* CreateReplaceTrafo(HLTrafo* trafo, bool adopt) const;

    // Set by every change of the list; cleared only by the owner.
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

private:
    static void ReleaseAll(HLArray<HLExceptionRule*>& rules);

    HLArray<HLExceptionRule*> rules_;
    bool modified_ = false;
};
