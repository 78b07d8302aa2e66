/*
 * Builds ICC profiles in memory from colour transforms, chiefly by joining them into chains and
 * sampling those into 'mft2' table tags. The named built-ins come from a static table whose rows
 * pair a maker with a global slot, filled on first request under a once-flag. Both simulation
 * makers hand a chain-building callback to one shared loop, which fixes the order, grid size and
 * progress range of the six tables. Objects are reference counted, and the functions that return a
 * raw profile pointer leave one reference with the caller.
 */
#include "Strandmere/Profiler/HLDefaultProfiles.h"

#include <mutex>

#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLCore/HLError.h"
#include "HLCore/HLStatics.h"
#include "HLCore/HLTemplates.h"
#include "HLDevices/HLICCProfileMntr.h"
#include "HLIO/HLFileType.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

// The slots of the built-in profiles belong to the profile code's rows of the load-time table,
// which release them at unload.
extern HLNoDestroy<HLObjectPtr<HLObject>> gHLDefaultLabProfile;
extern HLNoDestroy<HLObjectPtr<HLObject>> gHLAdobeRGBProfile;
extern HLNoDestroy<HLObjectPtr<HLObject>> gHLsRGBProfile;
extern HLNoDestroy<HLObjectPtr<HLObject>> gHLInkAmountCMYKProfile;

namespace HLDefaultProfilesLocal {

using HLColorTypes::kCMYK;
using HLColorTypes::kGray;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

constexpr const char* kSource = "Source/Strandmere/HLDefaultProfiles";
// Grid setting for a profile's exact transform chain.
constexpr int32_t kExactChain = -3;
// The editing space the simulation profiles' A2B tables read.
constexpr int32_t kSimulationRGBSpace = 5;
constexpr int32_t kGrayProfileGrid = 17;
constexpr int32_t kTRCEntries = 256;

HLString GeneratedCopyright()
{
    return HLGetGlobalString("ProfileCopyright", HLGetDefaultCopyrightText(), true);
}

// Turns a local owner into a raw pointer the caller owns. A fresh object counts 1, AddRef makes it
// 2, and the smart pointer's destructor brings it back to 1; without the AddRef the caller would
// get a destroyed object.
template <typename T>
T* HandOver(const HLObjectPtr<T>& object)
{
    object->AddRef();
    return object.GetPtr();
}

HLObjectPtr<HLTrafo> Owned(HLTrafo* trafo)
{
    return HLObjectPtr<HLTrafo>(trafo, true);
}

// An 'mft2' tag sampled from the chain: identity defaults of the chain's types, then the
// normalised chain into the grid.
HLObjectPtr<HLICCLutTag> SampledLutTag(uint32_t signature, HLTrafoList* chain, int32_t inputEntries,
                                       int32_t outputEntries, int32_t gridPoints, HLProgress* progress)
{
    // Both types are read before HLNormalizeTrafoList runs, because that call works on the
    // caller's chain itself and the tag needs the colour types of the original ends.
    const HLColorType src = chain->GetSrcType();
    const HLColorType dst = chain->GetDstType(src);
    const int32_t inputs = chain->GetSrcDim();
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    tag->Allocate(inputs, chain->GetDstDim(inputs), inputEntries, outputEntries, gridPoints);
    // SetCLUT later writes every grid node, so what lasts of these defaults is the matrix and the
    // input and output tables.
    tag->FillDefault(src, dst);
    HLNormalizeTrafoList(chain);
    tag->SetCLUT(chain, progress);
    return tag;
}

HLObjectPtr<HLTrafoList> NewChain()
{
    return HLObjectPtr<HLTrafoList>(new HLTrafoList(), true);
}

// ---- built-in profiles

void Label(HLICCProfile& profile, const char* name)
{
    profile.SetDescription(name);
    profile.SetCopyright(GeneratedCopyright());
}

// Takes over the caller's reference to grid, which is why the rows of kBuiltIns can pass a bare
// new; hold releases it when the function ends.
HLICCProfile* MakeTableProfile(const char* name, HLTrafo* grid)
{
    HLObjectPtr<HLICCProfileAuto> profile(new HLICCProfileAuto(), true);
    HLObjectPtr<HLTrafo> hold(grid, true);
    profile->SetLinkFromTrafos(grid, nullptr, nullptr, 2, 2, 2, nullptr);
    if (profile->GetDeviceClass() == HLICCSig("abst"))
        profile->SetXYZTag(HLICCSig("wtpt"), HLMakeD50White());
    Label(*profile, name);
    return HandOver(profile);
}

HLICCProfile* MakeDisplayProfile(const char* name, int32_t standard)
{
    HLObjectPtr<HLStandardRGBTrafo> space(new HLStandardRGBTrafo(0, 0, standard), true);
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    profile->SetColorantsFromTrafo(*space, 0, true);
    profile->SetTRCs(space->GetLinearization());
    Label(*profile, name);
    return HandOver(profile);
}

struct BuiltIn
{
    const char* name;
    HLNoDestroy<HLObjectPtr<HLObject>>* slot;
    HLICCProfile* (*make)();
};

// A row's index also picks its flag in gBuiltInOnce, whose size follows from this table. The name
// stands twice in a row, as lookup key and as the profile's description.
const BuiltIn kBuiltIns[] = {
    {"Default Lab Profile", &gHLDefaultLabProfile,
     [] { return MakeTableProfile("Default Lab Profile", new HLDefaultColorTrafo(kLab, kLab)); }},
    {"Adobe RGB", &gHLAdobeRGBProfile, [] { return MakeDisplayProfile("Adobe RGB", 2); }},
    {"sRGB", &gHLsRGBProfile, [] { return MakeDisplayProfile("sRGB", 3); }},
    {"InkAmountCMYK.icc", &gHLInkAmountCMYKProfile,
     [] { return MakeTableProfile("InkAmountCMYK.icc", new InkAmountCMYK2GrayTrafo()); }},
};
constexpr int32_t kBuiltInCount = static_cast<int32_t>(sizeof kBuiltIns / sizeof kBuiltIns[0]);

// A slot is filled once; a failed first request leaves it for the next one to try again.
std::once_flag gBuiltInOnce[kBuiltInCount];

// ---- simulation profiles

// Black and white of the result, its spaces and copyright.
HLObjectPtr<HLICCProfilePrtr> NewSimulationProfile(HLColorType device, const HLVector& black, const HLVector& white)
{
    HLObjectPtr<HLICCProfilePrtr> result(new HLICCProfilePrtr(), true);
    // Replaces the 'CMYK' the constructor presets. AddSimulationTables reads this field for the
    // A2B grid size, so it must be set before the tables are made.
    result->GetHeader()->colorSpace = device;
    result->GetHeader()->pcs = kLab;
    result->SetXYZTag(HLICCSig("bkpt"), black);
    result->SetXYZTag(HLICCSig("wtpt"), white);
    result->SetCopyright(GeneratedCopyright());
    return result;
}

// Nodes per axis of an A2B table. The node count is the grid to the power of the channels: 17
// gives 4913 nodes for three channels but 83521 for four, so four and more use 11, which gives
// 14641 for four.
int32_t A2BGrid(HLColorType device)
{
    return HLColorTypeChannels(device) < 4 ? 17 : 11;
}

int32_t B2AGrid(int32_t intent)
{
    return intent == 2 ? 17 : 33;
}

// The six tables in their order, the chain of each from the maker (intent, toward the PCS);
// before table k the progress range ends at ends(k).
template <typename MakeChain, typename RangeEnd>
void AddSimulationTables(HLICCProfilePrtr& result, HLProgress* progress, MakeChain makeChain, RangeEnd ends)
{
    // The order is tied to the arithmetic below: the first three are A2B, and the position modulo
    // 3 is the intent. For k = 4 that gives toPCS false and intent 1, which is B2A1.
    static constexpr uint32_t kTables[] = {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"),
                                           HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")};
    HLSubProgress sub(progress, 0, 0);
    double start = 0;
    for (int32_t k = 0; k < 6; ++k) {
        const double end = ends(k);
        // Each start is the previous end, so ends has to rise with k and reach 1 at k = 5.
        sub.SetRange(start, end);
        sub.SetProgress(0);
        start = end;
        const bool toPCS = k < 3;
        const int32_t intent = k % 3;
        HLObjectPtr<HLTrafoList> chain = makeChain(intent, toPCS);
        const int32_t grid = toPCS ? A2BGrid(result.GetColorSpace()) : B2AGrid(intent);
        HLObjectPtr<HLICCLutTag> tag = SampledLutTag(kTables[k], chain.Get(), 256, 256, grid, &sub);
        result.AddTag(tag.Get(), false);
    }
}

// The B2A chains of HLMakeSimulationProfile set the printed black as source, before the fixed RGB
// space; its A2B1 chain sets the same black as destination, after that space.
HLObjectPtr<HLXYZTrafoBase> BlackCompensation(const HLVector& black, bool sourceBlack)
{
    HLObjectPtr<HLXYZTrafoBase> rendering(HLMakeXYZRenderingTrafo(10, 0), true);
    if (!rendering.IsValid())
        HLRaise(TrafoCreationErr, nullptr, kSource, 3120);
    if (sourceBlack)
        rendering->SetSrcBlack(black);
    else
        rendering->SetDstBlack(black);
    return rendering;
}

// An end profile of the link, found and read; NotFound when the link names none that is listed.
HLObjectPtr<HLICCProfile> ReadEndProfile(HLICCProfile* link, bool destination)
{
    bool found = false;
    const HLString path = HLGetDeviceLinkEndProfile(link, destination, false, &found);
    if (!found)
        HLRaise(NotFound, nullptr, kSource, destination ? 3240 : 3230);
    const HLFileSpec spec = HLProfileListMgr::GetInstance()->ResolveFileSpec(HLFileSpec(path));
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 2);
    return profile;
}

}  // namespace HLDefaultProfilesLocal

InkAmountCMYK2GrayTrafo::InkAmountCMYK2GrayTrafo() : HLDefaultColorTrafo(HLColorTypes::kCMYK, HLColorTypes::kGray) {}

// The input must hold at least four components. Inks of 100, 40, 20 and 0 sum to 160 and give 40.
HLVector InkAmountCMYK2GrayTrafo::DoTrafo(const HLVector& in)
{
    const double sum = in.Get(0) + in.Get(1) + in.Get(2) + in.Get(3);
    return HLVector(1, HLColorTypes::kGray, sum * 0.25);
}

HLICCProfile* HLGetDefaultProfile(const HLString& name)
{
    using namespace HLDefaultProfilesLocal;
    for (int32_t i = 0; i < kBuiltInCount; ++i) {
        const BuiltIn& builtIn = kBuiltIns[i];
        if (name != builtIn.name)
            continue;
        // Concurrent first requests for one name wait here for a single maker; other names have
        // flags of their own. The slot adopts the maker's reference.
        std::call_once(gBuiltInOnce[i], [&builtIn] { (*builtIn.slot)->Set(builtIn.make(), true); });
        HLICCProfile* profile = dynamic_cast<HLICCProfile*>((*builtIn.slot)->GetPtr());
        // The slot keeps its own reference, so a caller's Release cannot destroy the shared
        // object. Callers asking for one name get the same object, so a change made through one
        // pointer shows in the others.
        if (profile)
            profile->AddRef();
        return profile;
    }
    return nullptr;
}

HLFileSpec HLWriteDefaultProfile(HLColorType type)
{
    using namespace HLDefaultProfilesLocal;
    HLFileSpec spec;
    spec.SetFileName("HLDefault-" + HLColorSpaceName(type));
    spec.SetSpecialFolder(6);
    spec.SetFileType(HLFileTypeIdFromExtension("icc"));

    HLObjectPtr<HLICCProfilePrtr> profile(new HLICCProfilePrtr(), true);
    profile->GetHeader()->colorSpace = type;
    profile->GetHeader()->pcs = kLab;
    HLObjectPtr<HLTrafo> toLab(new HLDefaultColorTrafo(type, kLab), true);
    profile->SetXYZTag(HLICCSig("wtpt"), toLab->DoTrafo(HLWhiteOfType(type)));
    profile->SetXYZTag(HLICCSig("bkpt"), toLab->DoTrafo(HLBlackOfType(type, 0)));
    HLObjectPtr<HLTrafoList> forward(new HLTrafoList(toLab.Get()), true);
    profile->AddTag(SampledLutTag(HLICCSig("A2B0"), forward.Get(), 2, 2, 2, nullptr).Get(), false);
    HLObjectPtr<HLTrafoList> backward = NewChain();
    backward->Append(new HLDefaultColorTrafo(kLab, type), true);
    // Three nodes per axis put one at the middle of a* and b*, where the neutral colours lie; two
    // nodes would have the extremes alone.
    profile->AddTag(SampledLutTag(HLICCSig("B2A0"), backward.Get(), 2, 2, 3, nullptr).Get(), false);
    profile->SetDescription("DefaultProfile");
    profile->CorrectIntegrity(2, nullptr);
    // The writer replaces the file in one step: whatever was planted at the path is replaced,
    // never written through.
    profile->WriteToFile(spec, 0, true, true);
    return spec;
}

void HLMakeGrayProfile(HLICCProfile* profile)
{
    using namespace HLDefaultProfilesLocal;
    if (!profile)
        HLRaise(PtrInvalid, nullptr, kSource, 3010);
    HLObjectPtr<HLTrafoList> chain = NewChain();
    chain->Append(new HLGray2AnyTrafo(profile->GetColorSpace()), true);
    chain->Append(profile->CreateDeviceToPCSTrafo(3, kExactChain, nullptr), true);
    HLObjectPtr<HLICCProfilePrtr> gray(new HLICCProfilePrtr(), true);
    // The empty matrix means no sample colours, so CalcA2BTag derives its input curves from the
    // chain and not from a histogram.
    gray->CalcTags(chain.Get(), kGrayProfileGrid, kGrayProfileGrid, kGrayProfileGrid, kGrayProfileGrid,
                   kGrayProfileGrid, kGrayProfileGrid, kGrayProfileGrid, HLMatrix(), nullptr);
    gray->SetCopyright(GeneratedCopyright());
    gray->SetDescription(profile->GetDescription() + " (Gray)");
    gray->GetHeader()->creator = HLICCSig("Hrln");
    // Assigns the base part alone, so the caller's object keeps its identity and class. It comes
    // last because the chain and the description are read from the old content, which also stays
    // in place if something raises earlier.
    static_cast<HLICCProfileBasic&>(*profile) = *gray;
}

// Walks a straight line in device space from black to white and turns each colour's distances from
// the two ends into a curve entry from 0 to 1.
void HLSetGrayTRCFromTrafo(HLICCProfile* profile, HLTrafo* trafo)
{
    using namespace HLDefaultProfilesLocal;
    if (!profile)
        HLRaise(PtrInvalid, nullptr, kSource, 4410);
    HLObjectPtr<HLTrafo> owned;
    if (!trafo) {
        // A profile without a table for the intent has no grey curve to give.
        try {
            owned = Owned(profile->CreateDeviceToPCSTrafo(14, kExactChain, nullptr));
        } catch (const HLError& error) {
            // Just the missing tag is taken as an answer; any other failure goes on to the caller.
            if (error.GetCode() != MissingICCTag)
                throw;
        }
        trafo = owned.GetPtr();
        if (!trafo)
            return;
    }
    // Table transforms take untyped device values; the header names their type.
    const HLColorType device = trafo->GetSrcType() ? trafo->GetSrcType() : profile->GetColorSpace();
    HLVector deviceBlack = HLBlackOfType(device, 2);
    HLVector deviceWhite = HLWhiteOfType(device);
    const HLVector black = trafo->DoTrafo(deviceBlack);
    const HLVector white = trafo->DoTrafo(deviceWhite);
    HLVector curve(kTRCEntries);
    HLVector device_value = deviceBlack;
    for (int32_t i = 0; i < kTRCEntries; ++i) {
        const double t = double(i) / (kTRCEntries - 1);
        for (int32_t c = 0; c < device_value.GetDim(); ++c)
            device_value[c] = t * deviceWhite.At(c) + (1 - t) * deviceBlack.At(c);
        const HLVector color = trafo->DoTrafo(device_value);
        // A colour 30 from black and 60 from white gives 30 / 90 = 0.333. Dividing by the sum, and
        // not by the distance from black to white, keeps the value within 0 and 1 when the path
        // through colour space bends.
        const double toBlack = color.Distance(black);
        const double sum = toBlack + color.Distance(white);
        // The sum is zero when black, white and the sample coincide; the entry is then 0 and no
        // division takes place.
        curve[i] = sum > 0 ? toBlack / sum : 0;
    }
    profile->SetCurveTag(HLICCSig("kTRC"), curve);
}

HLICCProfilePrtr* HLMakeProofProfile(HLICCProfile* profile, HLProgress* progress)
{
    if (!profile)
        HLRaise(PtrInvalid, nullptr, HLDefaultProfilesLocal::kSource, 3300);
    // A link has device values on both sides, so it cannot go the ordinary way, which needs
    // transforms to and from a PCS.
    if (profile->GetDeviceClass() == HLICCSig("link"))
        return HLMakeLinkSimulationProfile(profile, progress);
    return HLMakeSimulationProfile(profile, HLColorTypes::kRGB, progress);
}

HLICCProfilePrtr* HLMakeSimulationProfile(HLICCProfile* profile, HLColorType deviceType, HLProgress* progress)
{
    using namespace HLDefaultProfilesLocal;
    if (!profile)
        HLRaise(PtrInvalid, nullptr, kSource, 3310);
    const HLColorType device = deviceType ? deviceType : kRGB;
    HLObjectPtr<HLICCProfilePrtr> result =
        NewSimulationProfile(device, profile->CalcRoundTripBlack(0, 3), profile->GetWhitePoint(true));
    // Shared by the three B2A chains, so they append it without adopting it. The way back from the
    // device is intent 1 in all three; the way to the device follows the table's intent.
    const HLObjectPtr<HLTrafo> toPCS = Owned(profile->CreateDeviceToPCSTrafo(1, kExactChain, nullptr));
    const HLVector black = profile->CalcRoundTripBlack(0, 1);
    const HLColorType pcs = result->GetPCS();
    // The first table gets 2/7 of the progress and the others 1/7 each, ending at 7/7 for k = 5.
    AddSimulationTables(
        *result, progress,
        [&](int32_t intent, bool forward) {
            HLObjectPtr<HLTrafoList> chain = NewChain();
            if (forward) {
                if (device != kRGB)
                    chain->Append(new HLDefaultColorTrafo(device, kRGB), true);
                chain->Append(new HLStandardRGBTrafo(kRGB, kLab, kSimulationRGBSpace), true);
                if (intent == 1)
                    chain->Append(BlackCompensation(black, false).Get(), false);
                chain->Append(new HLDefaultColorTrafo(0, pcs), true);
                return chain;
            }
            // Round trip: into the profile's PCS, to its device with the table's intent, back to
            // colour, black compensated, then to the fixed RGB space. The device step in the
            // middle is what brings in the printer's limits.
            chain->Append(new HLDefaultColorTrafo(pcs, profile->GetPCS()), true);
            chain->Append(profile->CreatePCSToDeviceTrafo(intent, kExactChain, nullptr), true);
            chain->Append(toPCS.Get(), false);
            chain->Append(BlackCompensation(black, true).Get(), false);
            chain->Append(new HLStandardRGBTrafo(kXYZ, kRGB, kSimulationRGBSpace), true);
            if (device != kRGB)
                chain->Append(new HLDefaultColorTrafo(kRGB, device), true);
            return chain;
        },
        [](int32_t k) { return (k + 2) / 7.0; });
    result->CorrectIntegrity(17, nullptr);
    return HandOver(result);
}

HLICCProfilePrtr* HLMakeLinkSimulationProfile(HLICCProfile* link, HLProgress* progress)
{
    using namespace HLDefaultProfilesLocal;
    if (!link)
        HLRaise(PtrInvalid, nullptr, kSource, 3320);
    const HLObjectPtr<HLICCProfile> source = ReadEndProfile(link, false);
    const HLObjectPtr<HLICCProfile> destination = ReadEndProfile(link, true);
    const HLColorType device = source->GetColorSpace();
    // A monitor as destination counts as D50 white; otherwise the destination's own white point is
    // kept, so the paper shows.
    const HLVector white = destination->GetDeviceClass() == HLICCSig("mntr") ? HLMakeD50White()
                                                                             : destination->GetWhitePoint(true);
    HLObjectPtr<HLICCProfilePrtr> result =
        NewSimulationProfile(device, destination->CalcRoundTripBlack(0, 3), white);
    const HLColorType pcs = result->GetPCS();
    AddSimulationTables(
        *result, progress,
        [&](int32_t intent, bool forward) {
            HLObjectPtr<HLTrafoList> chain = NewChain();
            if (forward) {
                // A conversion from the type to itself gives the chain a typed start, as table
                // transforms take untyped device values and SampledLutTag asks the chain for its
                // source type.
                chain->Append(new HLDefaultColorTrafo(device, device), true);
                chain->Append(link->CreateDeviceToPCSTrafo(0, kExactChain, nullptr), true);
                chain->Append(destination->CreateDeviceToPCSTrafo(intent, kExactChain, nullptr), true);
                chain->Append(new HLDefaultColorTrafo(0, pcs), true);
                return chain;
            }
            // The way back leaves out the link and its destination: colours go straight into the
            // source space, and the A2B tables are what apply both.
            chain->Append(new HLDefaultColorTrafo(pcs, source->GetPCS()), true);
            chain->Append(source->CreatePCSToDeviceTrafo(intent, kExactChain, nullptr), true);
            chain->Append(new HLDefaultColorTrafo(0, device), true);
            return chain;
        },
        [](int32_t k) { return (k + 1) / 6.0; });
    return HandOver(result);
}
