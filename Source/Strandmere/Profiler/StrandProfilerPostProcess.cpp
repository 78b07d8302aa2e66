// What the driver does to every computed profile after its routine (smoothing, clipping of the
// tables' input and output values, black-point lightness correction and the pure-black
// exception filter), and the colorant tables of multicolour profiles.
#include <algorithm>
#include <vector>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCColorants.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"
#include "HLMath/HLLink.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"

namespace StrandProfilerPostProcessLocal {

constexpr const char* kSource = StrandProfiler::kSource;

// Read side by side with kPostSmoothOptions: entry i of one list names the table that entry i of
// the other switches on, so both lists must keep the same order and length.
constexpr uint32_t kPostSmoothTags[6] = {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"),
                                        HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")};
constexpr const char* kPostSmoothOptions[6] = {"SmoothA2B0", "SmoothA2B1", "SmoothA2B2",
                                               "SmoothB2A0", "SmoothB2A1", "SmoothB2A2"};
// The largest minimum output value, in percent, when the clipping mode limits it.
constexpr double kPostLimitedMinimum = 0.5;

// In a device link the header's PCS field holds the output colour space and A2B0 is its conversion
// table. The code below branches on this wherever it reads the PCS or picks tables.
bool PostIsLink(const HLICCProfile& profile)
{
    return profile.GetDeviceClass() == HLICCSig("link");
}

// The tables that clipping works on: a link's only one, else the three of the side.
std::vector<uint32_t> PostTables(bool link, bool a2b)
{
    // The side does not matter for a link: input clipping and output clipping work on the two ends
    // of the same table.
    if (link)
        return {HLICCSig("A2B0")};
    if (a2b)
        return {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2")};
    return {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")};
}

// Reads a list of numbers without storing a default. The callers take a vector of dimension 0 to
// mean that the option sets no limit.
HLVector PostOptionVector(StrandProfiler& profiler, const char* key)
{
    HLVector values;
    values.FromString(profiler.GetOption(key, HLString(), false));
    return values;
}


// The transform that shows a channel at full strength as a colour: the reference's, else the
// caller's, else the profile's own when its PCS is a CIE type, else the plain conversion to Lab.
HLObjectPtr<HLTrafo> ChannelColorTrafo(HLICCProfile* profile, HLICCProfile* reference, HLTrafo* trafo,
                                       HLColorType space)
{
    HLObjectPtr<HLTrafo> chosen;
    // A transform created here is taken over by the pointer (true). The caller's transform is
    // passed with false, because the caller keeps its own hold on it.
    if (reference)
        chosen.Set(reference->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, nullptr), true);
    else if (trafo)
        chosen.Set(trafo, false);
    else if (HLIsCIEColorType(profile->GetPCS()))
        chosen.Set(profile->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, nullptr), true);
    else
        chosen.Set(new HLDefaultColorTrafo(space, HLColorTypes::kLab), true);
    // The callers use the result unchecked, so a creation that yields nothing has to end here.
    if (!chosen.GetPtr())
        HLRaise(PtrInvalid, nullptr, kSource, 1410);
    return chosen;
}

}  // namespace StrandProfilerPostProcessLocal

// Works in place on result_, so the finished profile must be stored there first. The steps build
// on each other: smoothing, input clipping, output clipping with the ink total, black-point
// correction, then the exception filter, each seeing the tables as the step before left them.
void StrandProfiler::PostProcess()
{
    using namespace StrandProfilerPostProcessLocal;
    using namespace HLColorTypes;
    HLICCProfile* profile = &result_;
    const HLColorType space = profile->GetColorSpace();
    const HLColorType pcs = profile->GetPCS();
    const bool link = PostIsLink(*profile);
    HLSMXFilterICCProfile filter;

    // Smoothing precedes the clipping, since smoothing clipped tables could blend values across
    // the limits again.
    for (int32_t i = 0; i < 6; ++i) {
        if (GetOption(kPostSmoothOptions[i], "0", false).ToLong() > 0)
            HLSmoothProfileTag(profile, kPostSmoothTags[i]);
    }

    const HLVector minIn = PostOptionVector(*this, "ClipMinInValues");
    const HLVector maxIn = PostOptionVector(*this, "ClipMaxInValues");
    // One limit is enough to start the clipping; the other then goes in as an empty vector.
    if (minIn.GetDim() > 0 || maxIn.GetDim() > 0) {
        // Only the low four bits of the mode count on the input side. The output side below also
        // uses 0x10 and 0x100.
        const int32_t mode = GetOption("ClipInValuesMode", "0", false).ToLong() & 0xf;
        filter.SetProfile(profile, false);
        filter.SetTrafo(HLMakeClipLinearization(space, minIn, maxIn, mode), true);
        for (uint32_t tag : PostTables(link, true))
            filter.FilterTagCurves(tag, true);
    }

    HLVector minOut = PostOptionVector(*this, "ClipMinOutValues");
    const HLVector maxOut = PostOptionVector(*this, "ClipMaxOutValues");
    if (minOut.GetDim() > 0 || maxOut.GetDim() > 0) {
        const int32_t mode = GetOption("ClipOutValuesMode", "0", false).ToLong();
        const double total = GetOption("InkTotal", "0", false).ToDouble();
        filter.SetProfile(profile, false);
        // Output clipping acts on what the tables deliver: device values from the B2A tables, or
        // the second device space of a link, which its PCS field names.
        const HLColorType outSpace = link ? pcs : space;
        const std::vector<uint32_t> tags = PostTables(link, false);
        const double largest = minOut.GetDim() > 0 ? minOut.Max() : 0;
        // The grid nodes are raised only when the mode has 0x10 or 0x100 set, some minimum is
        // above zero and the values are inks. For a link both ends must be ink spaces.
        if ((mode & 0x110) && largest > 0 && HLIsInkColorType(space) && (!link || HLIsInkColorType(pcs))) {
            // The option holds fractions while the grid filter takes percent: 0.02 becomes 2. With
            // either of the two lowest mode bits set, that 2 is cut to 0.5, and the curve minimum
            // 0.02 to 0.005, so both describe the same floor.
            HLVector minimum = minOut * 100;
            if (mode & 3) {
                // The output curves below floor at the same limited minimum, or they would lift
                // the nodes to the full one again.
                for (int32_t i = 0; i < minimum.GetDim(); ++i) {
                    minimum[i] = std::clamp(minimum.At(i), 0.0, kPostLimitedMinimum);
                    minOut[i] = std::min(minOut.At(i), kPostLimitedMinimum / 100);
                }
            }
            // The filter object is shared with the input clipping, whose linearization may still
            // be set. It is removed so that the grid pass works with the minimum values alone.
            filter.SetTrafo(nullptr, false);
            filter.SetValues(minimum, link ? 2 : 1);
            for (uint32_t tag : tags)
                filter.FilterTagGrid(tag, true, nullptr);
        }
        int32_t kind = mode;
        // The kind tells the linearization which sort of output it clips: a mode of 0x100 becomes
        // 0x120 for RGB and 0x110 for every other space.
        if (mode & 0x100)
            kind += outSpace == kRGB ? 32 : 16;
        filter.SetTrafo(HLMakeClipLinearization(outSpace, minOut, maxOut, kind), true);
        // The minimum values of the grid pass are cleared, or they would still be set while the
        // curves are filtered.
        filter.SetValues(HLVector(), 0);
        for (uint32_t tag : tags)
            filter.FilterTagCurves(tag, false);
        // Raising minimum values can add ink, so the total limit is applied after the clipping. An
        // InkTotal of 0, which is also the default, leaves the tables as they are.
        if (total > 0) {
            for (uint32_t tag : tags)
                HLApplyTACToProfileTag(profile, tag, total);
        }
    }

    // The two bits are independent: 1 corrects table 0, 4 corrects table 2 and 5 corrects both.
    const int32_t bpc = GetOption("BPCCorrection", "0", false).ToLong();
    if (bpc & 1)
        HLApplyBPCLCorrection(profile, 0);
    if (bpc & 4)
        HLApplyBPCLCorrection(profile, 2);

    const int32_t exceptions = GetOption("Exceptions", HLString(), false).ToLong();
    // An unset profile type counts as "Printer" and is stored as such. The filter runs when bit 0
    // or bit 2 is set, but receives the whole option value.
    if (GetOption("ProfileType", "Printer", true) == "Printer" && (exceptions & 5)) {
        HLFilterLabGrayToPureBlack black;
        black.SetProfile(profile, false);
        black.FilterTags(exceptions, nullptr);
    }
}

// Builds the colorant table channel by channel. A ChannelInfo option wins over the reference's
// entry, and whatever neither gives is derived: the colour from a transform, the name from that
// colour. Spaces that are not multicolour get no table and no error.
void StrandProfiler::SetChannelInfoTags(HLICCProfile* profile, HLICCProfile* reference, HLTrafo* trafo, bool outputSide)
{
    using namespace StrandProfilerPostProcessLocal;
    using namespace HLColorTypes;
    if (!profile)
        HLRaise(ArgErr, nullptr, kSource, 1400);
    const HLColorType space = outputSide ? profile->GetPCS() : profile->GetColorSpace();
    if (!HLIsMultiColorType(space))
        return;
    const int32_t n = HLColorTypeChannels(space);
    // The table keeps its colours in the profile's PCS, a link's in Lab.
    const HLColorType storage = !PostIsLink(*profile) && profile->GetPCS() == kXYZ ? kXYZ : kLab;
    HLObjectPtr<HLColorantTableTag> table(new HLColorantTableTag(HLICCSig(outputSide ? "clot" : "clrt")), true);
    table->SetCount(std::max(n, 0));
    // Channels whose entry the reference gave already.
    std::vector<char> done(static_cast<size_t>(std::max(n, 0)), 0);
    HLArray<HLString> names;

    // A tag that is not of the colorant-table class casts to null, and the reference then
    // contributes no entries.
    HLICCTag* found = reference ? reference->FindTag(HLICCSig("clrt"), true) : nullptr;
    if (auto* given = found ? static_cast<HLColorantTableTag*>(found->DynamicCast("HLColorantTableTag")) : nullptr) {
        // Only the entries the profile has channels for are taken over.
        const int32_t count = std::min(given->GetCount(), n);
        for (int32_t i = 0; i < count; ++i) {
            const HLString name = given->GetName(i);
            table->SetName(i, name);
            table->SetColor(i, HLColorConvert(storage, HLGetColorantColor(reference, i, false)));
            // The names taken over are collected so that a name derived later can be made
            // different from them.
            names.Add(name);
            done[i] = 1;
        }
    }

    HLObjectPtr<HLTrafo> colors;
    for (int32_t i = 0; i < n; ++i) {
        HLString key;
        // Option keys count from 0, so the first channel reads "ChannelInfo0", or
        // "DstChannelInfo0" on the output side. SetOption accepts keys by these prefixes.
        key.Format("%sChannelInfo%d", outputSide ? "Dst" : "", static_cast<int>(i));
        const HLString value = GetOption(key, HLString(), false);
        if (value.IsEmpty() && done[i])
            continue;
        // An empty value gets here too, when the reference had no entry for the channel; colour
        // and name are then both derived.
        const HLColorantText parsed = HLParseColorantText(value);
        HLVector color = parsed.color;
        if (!parsed.hasColor) {
            // The transform is made for the first channel that lacks a colour and kept for the
            // rest. If the options or the reference supply every colour, none is made.
            if (!colors.GetPtr())
                colors = ChannelColorTrafo(profile, reference, trafo, space);
            color = colors->DoTrafo(HLChannelPrimary(space, i));
            // The result may come without a usable type. It needs one before the name lookup and
            // the conversion to the storage space, so the transform's destination type is filled
            // in.
            if (!HLIsKnownColorType(color.GetColorType()))
                color.SetColorType(colors->GetDstType(space));
        }
        HLString name = parsed.name;
        if (name.IsEmpty()) {
            const HLString hue = HLColorNameOfColor(color);
            if (!hue.IsEmpty())
                name = HLUniqueName(names, hue);
            else
                name.Format("Channel %d", static_cast<int>(i + 1));
        } else {
            names.Add(name);
        }
        table->SetName(i, name);
        table->SetColor(i, HLColorConvert(storage, color));
        done[i] = 1;
    }
    profile->AddTag(table.GetPtr(), false);
}

// Adds only what is absent; tags already in the profile are kept. It may return early, so a step
// meant for all device classes belongs before the gamut part.
void StrandProfiler::CompleteRequiredTags(HLICCProfile* profile)
{
    if (!profile)
        HLRaise(ArgErr, nullptr, kSource, 1411);
    if (!profile->FindTag(HLICCSig("cprt"), true))
        SetCopyrightTag(profile);
    const uint32_t deviceClass = profile->GetDeviceClass();
    // A link has no media white of its own to state. Other classes fall back to D50, the
    // illuminant of the ICC connection space.
    if (deviceClass != HLICCSig("link") && !profile->FindTag(HLICCSig("wtpt"), true))
        profile->SetXYZTag(HLICCSig("wtpt"), HLMakeD50White());
    // The gamut tag is made only for printer profiles that have both A2B0 and B2A0 and no gamut
    // tag yet.
    if (deviceClass != HLICCSig("prtr") || profile->FindTag(HLICCSig("gamt"), true) ||
        !profile->FindTag(HLICCSig("A2B0"), true) || !profile->FindTag(HLICCSig("B2A0"), true))
        return;
    HLICCProfilePrtr printer;
    // The gamut calculation belongs to the printer class, so the profile's contents are copied
    // into a temporary printer object and only the new tag is carried back.
    static_cast<HLICCProfile&>(printer) = *profile;
    printer.CalcGamutTag(GetGridSizes(profile->GetColorSpace()).gamut, nullptr);
    if (HLICCTag* gamut = printer.FindTag(HLICCSig("gamt"), true))
        profile->AddTag(gamut, false);
}
