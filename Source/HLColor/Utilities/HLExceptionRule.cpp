#include "HLColor/Utilities/HLExceptionRule.h"

#include "HLColor/HLColorText.h"
#include "HLColor/Utilities/HLReplaceColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"

namespace HLExceptionRuleLocal {

constexpr const char* kSource = HLExceptionRule::kSource;
constexpr const char* kColorKeys[4] = {"LoSrcV", "LoDstV", "HiSrcV", "HiDstV"};

// Six significant digits, so that a colour between the one-decimal steps of its name text (a rule
// at 12.34 with tolerance 0) still matches itself after a save and a load.
constexpr const char* kStoredColorFormat = "%.6g ";

HLString ColorText(const HLVector& color, const char* format)
{
    return HLFormatColor(color, format, kHLFormatColorAppendName);
}

HLVector ParseStoredColor(const HLString& text)
{
    if (text.IsEmpty())
        return HLVector();
    return HLParseColor(0, text, true);
}

void CheckLevel(const void* level, int32_t line)
{
    if (!level)
        HLRaise(ArgErr, "no database", kSource, line);
}

}  // namespace HLExceptionRuleLocal

HLExceptionRule::HLExceptionRule() = default;

HLExceptionRule::~HLExceptionRule() = default;

HLString HLExceptionRule::GetName() const
{
    using HLExceptionRuleLocal::ColorText;
    HLString name = HLObject::GetName();
    if (!name.IsEmpty() || loSrcV_.GetColorType() == 0)
        return name;
    return ColorText(loSrcV_, nullptr) + " --> " + ColorText(loDstV_, nullptr);
}

void HLExceptionRule::Load(const HLDataBase* level)
{
    using namespace HLExceptionRuleLocal;
    CheckLevel(level, 110);
    HLVector colors[4];
    for (int32_t i = 0; i < 4; ++i)
        colors[i] = ParseStoredColor(level->GetString(kColorKeys[i]));
    type_ = level->GetInt("Type", kSingleColor);
    mode_ = level->GetInt("Mode", HLReplaceColorTrafo::kFinal);
    loSrcV_ = colors[0];
    loDstV_ = colors[1];
    hiSrcV_ = colors[2];
    hiDstV_ = colors[3];
    tolerance_ = level->GetDouble("Tolerance", 0.0);
}

void HLExceptionRule::Save(HLDataBase* level) const
{
    using namespace HLExceptionRuleLocal;
    CheckLevel(level, 120);
    if (type_ == kSingleColor)
        level->Remove("Type");
    else
        level->SetInt("Type", type_);
    if (mode_ == HLReplaceColorTrafo::kFinal)
        level->Remove("Mode");
    else
        level->SetInt("Mode", mode_);
    const HLVector* colors[4] = {&loSrcV_, &loDstV_, &hiSrcV_, &hiDstV_};
    for (int32_t i = 0; i < 4; ++i) {
        if (colors[i]->GetColorType() != 0)
            level->SetString(kColorKeys[i], ColorText(*colors[i], kStoredColorFormat));
        else
            level->Remove(kColorKeys[i]);
    }
    if (tolerance_ != 0)
        level->SetDouble("Tolerance", tolerance_);
    else
        level->Remove("Tolerance");
}

HLExceptionList::HLExceptionList() = default;

HLExceptionList::~HLExceptionList()
{
    ReleaseAll(rules_);
}

void HLExceptionList::ReleaseAll(HLArray<HLExceptionRule*>& rules)
{
    for (int32_t i = 0; i < rules.GetCount(); ++i) {
        if (HLExceptionRule* rule = rules.GetConstData()[i])
            rule->Release();
    }
    rules.RemoveAll();
}

void HLExceptionList::RemoveAll()
{
    ReleaseAll(rules_);
    modified_ = true;
}

HLExceptionRule* HLExceptionList::GetAt(int32_t index) const
{
    if (index < 0 || index >= rules_.GetCount())
        HLRaise(IndexError, nullptr, HLExceptionRuleLocal::kSource, 210);
    return rules_.GetConstData()[index];
}

void HLExceptionList::SetAt(int32_t index, HLExceptionRule* rule, bool adopt)
{
    if (index < 0 || index >= rules_.GetCount())
        HLRaise(IndexError, nullptr, HLExceptionRuleLocal::kSource, 220);
    if (rule && !adopt)
        rule->AddRef();
    HLExceptionRule*& slot = rules_.ElementAt(index);
    HLExceptionRule* old = slot;
    slot = rule;
    if (old)
        old->Release();
    modified_ = true;
}

void HLExceptionList::Add(HLExceptionRule* rule, bool adopt)
{
    rules_.Add(rule);
    if (rule && !adopt)
        rule->AddRef();
    modified_ = true;
}

void HLExceptionList::Load(const HLDataBase* db)
{
    using namespace HLExceptionRuleLocal;
    CheckLevel(db, 310);
    const HLDataBase* exceptions = db->FindSubDataBase("Exceptions");
    HLArray<HLExceptionRule*> loaded;
    try {
        for (int32_t i = 0; exceptions && i < exceptions->GetCount(); ++i) {
            const HLDataBase* level = exceptions->GetSubDataBaseAt(i);
            if (!level)
                HLRaise(ArgErr, "an exception entry without rule keys", kSource, 320);
            HLObjectPtr<HLExceptionRule> rule(new HLExceptionRule(), true);
            rule->Load(level);
            loaded.Add(rule.GetPtr());
            rule->AddRef();
        }
    } catch (...) {
        ReleaseAll(loaded);
        throw;
    }
    ReleaseAll(rules_);
    rules_ = std::move(loaded);
    modified_ = true;
}

void HLExceptionList::Save(HLDataBase* db) const
{
    using namespace HLExceptionRuleLocal;
    CheckLevel(db, 410);
    HLDataBase* exceptions = new HLDataBase();
    db->SetSubDataBase("Exceptions", exceptions, true);
    for (int32_t i = 0; i < rules_.GetCount(); ++i) {
        if (const HLExceptionRule* rule = rules_.GetConstData()[i])
            rule->Save(exceptions->GetSubDataBase(HLString().Format("%d", i), true));
    }
}

HLReplaceColorTrafo* HLExceptionList::CreateReplaceTrafo(HLTrafo* trafo, bool adopt) const
{
    HLObjectPtr<HLReplaceColorTrafo> replace(new HLReplaceColorTrafo(trafo, adopt), true);
    for (int32_t i = 0; i < rules_.GetCount(); ++i) {
        const HLExceptionRule* rule = rules_.GetConstData()[i];
        if (!rule || rule->GetType() == HLExceptionRule::kInactive)
            continue;
        if (rule->GetType() == HLExceptionRule::kSingleColor)
            replace->AddReplaceColor(rule->GetLoSrcV(), rule->GetLoDstV(), rule->GetMode(), rule->GetTolerance());
        else if (rule->GetType() == HLExceptionRule::kGradient)
            replace->AddReplaceGradient(rule->GetLoSrcV(), rule->GetHiSrcV(), rule->GetLoDstV(), rule->GetHiDstV(),
                                        rule->GetMode(), rule->GetTolerance());
        else
            HLRaise(ArgErr, "unknown exception rule type", HLExceptionRuleLocal::kSource, 510);
    }
    HLReplaceColorTrafo* result = replace.GetPtr();
    result->AddRef();
    return result;
}
