/*
 * Chains profiles into one transform list by repeatedly looking at the colour type in which the
 * list ends. Files are loaded first and passed on as plain pointers; the chaining loop then picks
 * the intent of each junction, inserts a white-point transform where one applies, and appends each
 * profile through a single function that chooses its direction. A flag returned by that function
 * tells the next call which side to prefer, so calls must follow the order of the chain.
 */
#include "HLColor/ICC/HLICCConcat.h"

#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCColorants.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafoList.h"

namespace HLICCConcatLocal {

constexpr const char* kSource = "Source/HLColor/ICC/HLICCConcat";
constexpr int32_t kMaxProfileFiles = 10;
constexpr int32_t kHeaderIntent = 20;

HLColorType ChainType(HLTrafoList* list)
{
    // 0 stands for an empty list, which HLAppendProfileTrafo takes as matching either side.
    return list->GetCount() ? list->GetDstType(0) : 0;
}

bool Matches(HLColorType current, HLColorType type)
{
    return HLCompatibleColorTypes(current, type);
}

bool IsLinkOrAbstract(const HLICCProfile* profile)
{
    const uint32_t c = profile->GetDeviceClass();
    return c == HLICCSig("link") || c == HLICCSig("abst");
}

int32_t EntryIntent(const int32_t* intents, int32_t i, const HLICCProfile* profile)
{
    return intents[i] == kHeaderIntent ? static_cast<int32_t>(profile->GetHeader()->intent) : intents[i];
}

}  // namespace HLICCConcatLocal

bool HLAppendProfileTrafo(HLTrafoList* list, HLICCProfile* profile, int32_t intent, bool deviceSide)
{
    using namespace HLICCConcatLocal;
    if (!list && !profile)
        return deviceSide;
    if (!list || !profile)
        HLRaise(ArgErr, nullptr, kSource, 110);
    const HLColorType space = profile->GetColorSpace();
    const HLColorType pcs = profile->GetPCS();
    const HLColorType current = ChainType(list);
    HLTrafo* t = nullptr;
    bool newDeviceSide = true;
    const bool fromDevice = deviceSide || IsLinkOrAbstract(profile);
    const HLColorType first = fromDevice ? space : pcs;
    const HLColorType second = fromDevice ? pcs : space;
    // The profile is entered from the side the chain matches, the preferred one first.
    const bool enterFirst = current == 0 || Matches(current, first);
    if (!enterFirst && !Matches(current, second))
        HLRaise(WrongDataType, nullptr, kSource, 140);
    // True when the profile is entered by its colour space, be that the preferred side or the
    // other. A chain ending in Lab with deviceSide set meets an RGB profile with a Lab PCS: first
    // (RGB) fails, second (Lab) matches, so enterFirst is false, fromDevice is true and the
    // PCS-to-device transform is taken.
    const bool enterSpace = enterFirst == fromDevice;
    if (enterSpace) {
        t = profile->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr);
        newDeviceSide = HLIsDeviceColorType(pcs);
    } else {
        t = profile->CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr);
        newDeviceSide = true;
    }
    // Releases t if creating or appending the conversion raises. On success this reference still
    // ends at return, so the list needs its own, hence false in the second Append.
    HLObjectPtr<HLTrafo> hold(t, true);
    const HLColorType src = t->GetSrcType();
    if (current != 0 && src != 0 && current != src)
        list->Append(new HLDefaultColorTrafo(current, src), true);
    list->Append(t, false);
    return newDeviceSide;
}

void HLConcatProfiles(HLTrafoList* list, int32_t count, HLICCProfile* const* profiles, const int32_t* intents,
                      int32_t mode)
{
    using namespace HLICCConcatLocal;
    if (!list) {
        if (count < 1)
            return;
        HLRaise(ArgErr, nullptr, kSource, 210);
    }
    if (!profiles)
        HLRaise(ArgErr, nullptr, kSource, 214);
    if (count < 1)
        return;
    bool deviceSide = true;
    int32_t intent = intents ? intents[0] : 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < count; ++i) {
        HLICCProfile* p = profiles[i];
        if (!p)
            continue;
        // A chain in device values starts a new junction, which takes this profile's intent. A
        // chain in the PCS is in the middle of one and keeps the intent left by the profile
        // before.
        if (intents && HLIsDeviceColorType(ChainType(list)))
            intent = EntryIntent(intents, i, p);
        if (previous >= 0 && HLIsCIEColorType(ChainType(list))) {
            if (HLWhiteXYZTrafo* white = HLMakeRelativeLightnessWhiteTrafo(profiles[previous], p, intent))
                list->Append(white, true);
        }
        deviceSide = HLAppendProfileTrafo(list, p, intent, deviceSide);
        // Set after the append, so it governs the way out. With intents {0, 1, 2} for RGB, proof
        // and display, the proof is entered with 0 and left with 1, and the display is entered
        // with 1.
        if (intents)
            intent = EntryIntent(intents, i, p);
        const uint32_t c = p->GetDeviceClass();
        if (count > 1 && (c == HLICCSig("scnr") || c == HLICCSig("mntr") || c == HLICCSig("prtr"))) {
            // Null entries are passed over, so that the decision rests on the next profile
            // actually used.
            int32_t k = i + 1;
            while (k < count && !profiles[k])
                ++k;
            const bool atEnd = k >= count;
            const bool cieEnd = HLIsCIEColorType(ChainType(list));
            const bool nextLink = !atEnd && IsLinkOrAbstract(profiles[k]) &&
                                  HLIsDeviceColorType(profiles[k]->GetColorSpace());
            // The same profile is appended again, in the other direction, in three cases: the
            // chain is in the PCS but a link wants device values; it is in device values but an
            // ordinary profile follows; or it ends in device values and mode 1 asks for the PCS.
            if ((cieEnd && nextLink) || (!cieEnd && !atEnd && !nextLink) || (!cieEnd && atEnd && mode == 1))
                deviceSide = HLAppendProfileTrafo(list, p, intent, deviceSide);
        }
        previous = i;
    }
}

void HLConcatICCProfileFiles(HLTrafoList* list, int32_t count, const HLFileSpec* const* specs, const int32_t* intents,
                             int32_t mode)
{
    using namespace HLICCConcatLocal;
    if (!specs)
        HLRaise(ArgErr, nullptr, kSource, 310);
    if (count > kMaxProfileFiles)
        HLRaise(BufferTooSmall, nullptr, kSource, 312);
    // Owns the profiles, while the second vector only lends their pointers. All files are read
    // before the list is touched, so one that fails to read leaves the list as it was.
    std::vector<HLObjectPtr<HLICCProfile>> held(count > 0 ? count : 0);
    std::vector<HLICCProfile*> profiles(held.size(), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        // The slot stays null rather than being closed up, which keeps each profile at the index
        // of its intent.
        if (!specs[i])
            continue;
        held[i].Set(new HLICCProfile(), true);
        held[i]->ReadFromFile(*specs[i], 2);
        profiles[i] = held[i].GetPtr();
    }
    HLConcatProfiles(list, count, profiles.data(), intents, mode);
}
