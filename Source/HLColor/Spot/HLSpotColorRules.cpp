#include "HLColor/Spot/HLSpotColorRules.h"

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLEncryption.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLProgress.h"
#include "HLIO/HLStream.h"

namespace HLSpotColorRulesLocal {

constexpr const char* kSource = "Source/HLColor/Spot/HLSpotColorRules";
constexpr int32_t kGrowthStep = 10000;

}  // namespace HLSpotColorRulesLocal

// ---- HLSpotColorRule -------------------------------------------------------------------------

HLSpotColorRule::~HLSpotColorRule() = default;

const HLString& HLSpotColorRule::SetName(const HLString& name)
{
    spotName_ = name;
    return spotName_;
}

bool HLSpotColorRule::IsEqual(const HLSpotColorRule& other) const
{
    return HLEqualChannelNames(spotName_, other.spotName_) && EqualSettings(other);
}

int32_t HLSpotColorRule::GetDstValueHash() const
{
    return static_cast<int32_t>(HLStringHash37(dstValue_));
}

int32_t HLSpotColorRule::GetHash() const
{
    HLString settings;
    settings.Format("%d %d %d %d", static_cast<int>(activeChannels_), static_cast<int>(option_),
                    static_cast<int>(conversion_), static_cast<int>(printingOrder_));
    const uint32_t sum = HLStringHash37(dstValue_) + HLStringHash37(spotName_ + dstValue_ + alias_ + library_ + settings);
    return static_cast<int32_t>(sum);
}

void HLSpotColorRule::Save(HLDataBase& db) const
{
    SaveSettings(db, nullptr, nullptr);
}

void HLSpotColorRule::Load(const HLDataBase& db)
{
    *this = HLSpotColorRule();
    LoadSettings(db);
}

// ---- HLSpotColorRulesLib ---------------------------------------------------------------------

HLSpotColorRulesLib::HLSpotColorRulesLib()
{
    rules_.SetGrowthStep(HLSpotColorRulesLocal::kGrowthStep);
}

HLSpotColorRulesLib::~HLSpotColorRulesLib() = default;

HLSpotColorRule& HLSpotColorRulesLib::GetRuleForWrite(int32_t index)
{
    modified_ = true;
    return rules_.ElementAt(index);
}

void HLSpotColorRulesLib::SetRuleName(int32_t index, const HLString& name)
{
    rules_.ElementAt(index).SetName(name);
    modified_ = true;
}

void HLSpotColorRulesLib::AppendRule(const HLSpotColorRule& rule)
{
    rules_.Add(rule);
    modified_ = true;
}

void HLSpotColorRulesLib::InsertRule(int32_t index, const HLSpotColorRule& rule)
{
    rules_.InsertAt(index, rule);
    modified_ = true;
}

void HLSpotColorRulesLib::AddRule(const HLSpotColorRule* rule)
{
    if (!rule)
        HLRaise(ArgErr, nullptr, HLSpotColorRulesLocal::kSource, 226);
    AppendRule(*rule);
}

void HLSpotColorRulesLib::RemoveRule(int32_t index)
{
    rules_.RemoveAt(index);
    modified_ = true;
}

void HLSpotColorRulesLib::RemoveAllRules()
{
    rules_.RemoveAll();
    modified_ = true;
}

int32_t HLSpotColorRulesLib::FindRule(const HLString& name, int32_t type, int32_t mode, bool raise) const
{
    const int32_t n = rules_.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const HLSpotColorRule& rule = rules_.GetAt(i);
        if (rule.TypeMatches(type) && HLEqualChannelNames(rule.GetName(), name))
            return i;
    }
    if (mode == 1 || mode == 2) {
        for (int32_t i = 0; i < n; ++i) {
            const HLSpotColorRule& rule = rules_.GetAt(i);
            if (!rule.TypeMatches(type))
                continue;
            const bool match = mode == 1 ? HLEqualChannelNames(rule.GetName(), name, true)
                                         : HLEqualChannelNames(name, rule.GetName(), true);
            if (match)
                return i;
        }
    }
    if (raise)
        HLRaise(SpotColorNotFound, name.GetCString(), nullptr, 0);
    return -1;
}

HLSpotColorRule& HLSpotColorRulesLib::GetRule(const HLString& name, int32_t type, int32_t mode)
{
    return rules_.ElementAt(FindRule(name, type, mode, true));
}

bool HLSpotColorRulesLib::HasRule(const HLString& name, int32_t type, int32_t mode, bool raise) const
{
    return FindRule(name, type, mode, raise) >= 0;
}

void HLSpotColorRulesLib::Add(const HLSpotColorRule& rule, int32_t insertAt)
{
    if (insertAt == -1)
        AppendRule(rule);
    else
        InsertRule(insertAt, rule);
}

void HLSpotColorRulesLib::MergeRule(const HLSpotColorRule& rule, int32_t flags, int32_t insertAt, int32_t* conflicts)
{
    using namespace HLSpotMergeFlags;
    const bool countOnly = (flags & kCountOnly) != 0;
    const int32_t found =
        (flags & kNoDuplicateCheck) ? -1 : FindRule(rule.GetName(), rule.GetType(), 0, false);
    if (found < 0) {
        if (!countOnly)
            Add(rule, insertAt);
        return;
    }
    if (rules_.GetAt(found).IsEqual(rule))
        return;
    if (flags & kKeepDuplicates) {
        if (!countOnly)
            Add(rule, insertAt);
        return;
    }
    if (conflicts)
        ++*conflicts;
    if ((flags & kReplaceDifferent) && !countOnly) {
        rules_.ElementAt(found) = rule;
        modified_ = true;
    }
}

void HLSpotColorRulesLib::AssignPrintingOrder()
{
    int32_t counter = 1;
    const int32_t n = rules_.GetCount();
    for (int32_t a = 0; a < n; ++a) {
        const HLString name = rules_.GetAt(a).GetName();
        int32_t order = -1;
        for (int32_t b = 0; b < a && order < 0; ++b)
            if (rules_.GetAt(b).GetName() == name)
                order = rules_.GetAt(b).GetPrintingOrder();
        if (order < 0)
            order = counter++;
        rules_.ElementAt(a).SetPrintingOrder(order);
    }
    modified_ = true;
}

HLVector HLSpotColorRulesLib::GetRuleCIEColor(const HLSpotColorRule* rule, bool absolute) const
{
    if (!rule)
        return HLVector();
    const HLVector value = rule->GetConversion() == 1 ? rule->GetOptimizedDstValueVector() : rule->GetDstValueVector();
    return reference_.Predict(value, absolute);
}

void HLSpotColorRulesLib::SetRefProfile(const HLFileSpec& spec)
{
    const HLSpotReferenceProfile::Change change = reference_.Set(spec);
    if (change != HLSpotReferenceProfile::Change::Loaded || rules_.IsEmpty())
        return;
    const HLColorType space = reference_.GetColorSpace();
    if (rules_.GetAt(0).GetDstValueVector().GetColorType() == space)
        return;
    // Converted into a copy first, so that a rule without a loaded value leaves every rule as it was.
    HLArray<HLSpotColorRule> converted;
    converted.SetGrowthStep(HLSpotColorRulesLocal::kGrowthStep);
    for (int32_t i = 0; i < rules_.GetCount(); ++i) {
        HLSpotColorRule rule = rules_.GetAt(i);
        const HLVector loaded = rule.GetLoadedDstValueVector();
        if (loaded.GetDim() < 1)
            HLRaise(UndefProc, rule.GetName().GetCString(), HLSpotColorRulesLocal::kSource, 330);
        rule.SetDstValueVector(HLColorConvert(space, loaded));
        converted.Add(rule);
    }
    rules_ = converted;
    modified_ = true;
}

void HLSpotColorRulesLib::Save(HLDataBase& db)
{
    db.SetInfo("Type", "SpotColorRulesLib");
    db.SetInfo("Version", "1");
    db.SetString("RefProfile", reference_.GetSpec().GetFileName());
    HLString key;
    for (int32_t i = 0; i < rules_.GetCount(); ++i)
        if (HLDataBase* sub = db.GetSubDataBase(key.Format("%d", static_cast<int>(i)), true))
            rules_.GetAt(i).Save(*sub);
    modified_ = false;
}

void HLSpotColorRulesLib::Load(const HLDataBase& db, int32_t flags, int32_t insertAt, int32_t* conflicts,
                               HLProgress* progress)
{
    Load(db, flags, insertAt, conflicts, progress, HLString());
}

void HLSpotColorRulesLib::Load(const HLDataBase& db, int32_t flags, int32_t insertAt, int32_t* conflicts,
                               HLProgress* progress, const HLString& folder)
{
    if (!(flags & HLSpotMergeFlags::kCountOnly))
        SetRefProfile(HLSpotStoredRefProfileSpec(db.GetString("RefProfile"), folder));
    const int32_t n = db.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        if (progress)
            progress->SetProgress(HLSpotLoadProgress(i, n));
        const HLDataBase* sub = db.GetSubDataBaseAt(i);
        if (!sub)
            continue;
        HLSpotColorRule rule;
        rule.Load(*sub);
        MergeRule(rule, flags, insertAt, conflicts);
        if (insertAt != -1 && insertAt < rules_.GetCount())
            ++insertAt;
    }
}

void HLSpotColorRulesLib::SaveFile(const HLFileSpec& spec)
{
    HLSpotSaveLibraryFile(spec, fileSpec_, modified_, [this](HLDataBase& db) { Save(db); });
}

void HLSpotColorRulesLib::LoadFile(const HLFileSpec& spec, int32_t flags, int32_t* conflicts, HLProgress* progress)
{
    HLSpotLoadLibraryFile(spec, fileSpec_, [&](const HLDataBase& db, const HLString& folder) {
        Load(db, flags, -1, conflicts, progress, folder);
    });
}

HLStream& HLSpotColorRulesLib::Dump(HLStream& stream) const
{
    HLStreamPrintf(&stream, "%s, %d spot color rules, %s\n", GetName().GetCString(), static_cast<int>(rules_.GetCount()),
                   modified_ ? "modified" : "not modified");
    return stream;
}
