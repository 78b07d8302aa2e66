/*
 * Looks up and changes the inks of an ICC profile, names its channels, loads its display curves
 * and builds a white-point transform for a chain of two profiles. The colorant functions share one
 * table lookup; where it finds nothing, the getters turn to the channels of a colour space and the
 * setters do nothing. Channel names use that table for many-ink spaces only. No state is kept here
 * between calls: each function works on the profile it is handed or reads from a file.
 */
#include "HLColor/ICC/HLICCColorants.h"

#include <algorithm>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLCompressionTrafos.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLMath/HLLink.h"
#include "HLIO/HLFileServices.h"

namespace HLICCColorantsLocal {

constexpr const char* kSource = "Source/HLColor/ICC/HLICCProfileTools";

bool IsLink(const HLICCProfile* profile)
{
    return profile->GetDeviceClass() == HLICCSig("link");
}

// Null stands for a missing profile, a missing tag and a tag of another class alike, so callers
// need to test only the result. Just a link has a separate output table: any other profile asked
// for its output side still answers from 'clrt'.
HLColorantTableTag* ColorantTable(const HLICCProfile* profile, bool outputSide)
{
    if (!profile)
        return nullptr;
    uint32_t signature = outputSide && IsLink(profile) ? HLICCSig("clot") : HLICCSig("clrt");
    HLICCTag* tag = profile->FindTag(signature, true);
    return tag ? static_cast<HLColorantTableTag*>(tag->DynamicCast("HLColorantTableTag")) : nullptr;
}

// The space whose channels stand in for missing colorants; 0 when there is none (the output
// side of a profile that is no link).
HLColorType FallbackSpace(const HLICCProfile* profile, bool outputSide)
{
    if (!outputSide)
        return profile->GetColorSpace();
    return IsLink(profile) ? profile->GetPCS() : 0;
}

// Getter and setter must agree on this type, or a stored colour would be read back as a different
// one.
HLColorType ColorantColorType(const HLICCProfile* profile)
{
    return IsLink(profile) ? HLColorTypes::kLab : profile->GetPCS();
}

}  // namespace HLICCColorantsLocal

HLVector HLGetColorantColor(const HLICCProfile* profile, int32_t index, bool outputSide)
{
    using namespace HLICCColorantsLocal;
    if (!profile)
        return HLVector();
    if (HLColorantTableTag* table = ColorantTable(profile, outputSide)) {
        // An existing table alone decides: with 4 entries, index 4 gives an empty colour, not the
        // primary of a fifth channel.
        if (index < 0 || index >= table->GetCount())
            return HLVector();
        return table->GetColor(index, ColorantColorType(profile));
    }
    HLColorType space = FallbackSpace(profile, outputSide);
    return space ? HLChannelPrimary(space, index) : HLVector();
}

HLString HLGetColorantName(const HLICCProfile* profile, int32_t index, bool outputSide, int32_t nameStyle)
{
    using namespace HLICCColorantsLocal;
    if (!profile)
        return HLString();
    if (HLColorantTableTag* table = ColorantTable(profile, outputSide)) {
        if (index < 0 || index >= table->GetCount())
            return HLString();
        return table->GetName(index);
    }
    // Reached only without a table. A printer profile asked for its output side then has space 0
    // and gives an empty name.
    HLColorType space = FallbackSpace(profile, outputSide);
    return space ? HLChannelName(space, index, nameStyle) : HLString();
}

void HLSetColorantColor(HLICCProfile* profile, int32_t index, const HLVector& color, bool outputSide)
{
    using namespace HLICCColorantsLocal;
    // The lookup accepts a null profile, so no separate check is needed before it.
    HLColorantTableTag* table = ColorantTable(profile, outputSide);
    if (!table || index < 0 || index >= table->GetCount())
        return;
    // The caller's colour may be of another type; it is converted to the one in which
    // HLGetColorantColor reads the entry.
    table->SetColor(index, HLColorConvert(ColorantColorType(profile), color));
}

void HLSetColorantName(HLICCProfile* profile, int32_t index, const HLString& name, bool outputSide)
{
    using namespace HLICCColorantsLocal;
    HLColorantTableTag* table = ColorantTable(profile, outputSide);
    if (!table || index < 0 || index >= table->GetCount())
        return;
    table->SetName(index, name);
}

int32_t HLSetChannelInfoFromColorants(HLDataBase* keywords, const HLICCProfile* profile, bool outputSide)
{
    using namespace HLICCColorantsLocal;
    HLColorantTableTag* table = ColorantTable(profile, outputSide);
    if (!table || !keywords)
        return 0;
    const int32_t count = table->GetCount();
    // The index stays within the table, so both getters answer from it and never reach their
    // channel fallback.
    for (int32_t i = 0; i < count; ++i)
        HLSetChannelInfo(keywords, i, HLGetColorantName(profile, i, outputSide, 0),
                         HLGetColorantColor(profile, i, outputSide), profile->GetColorSpace(), 0);
    return count;
}

HLColorantText HLParseColorantText(const HLString& text)
{
    HLArray<HLString> fields;
    // Both separators become one before the split: "Cyan;Lab;55 -37 -50" gives the name "Cyan",
    // the type "Lab" and the values "55 -37 -50". Fields after the third are not read, so the
    // values must not contain a comma or semicolon themselves.
    text.ReplaceChar(';', ',').SplitAt(fields, ',');
    HLColorantText parsed;
    if (fields.GetCount() > 0)
        parsed.name = fields[0];
    const HLString type = fields.GetCount() > 1 ? fields[1] : HLString();
    const HLString values = fields.GetCount() > 2 ? fields[2] : HLString();
    if (!type.IsEmpty() && !values.IsEmpty()) {
        parsed.hasColor = true;
        parsed.color.FromString(values);
        // Set after the values are read, so that the type named in the text is the one that
        // stands.
        parsed.color.SetColorType(type.ToSignature());
    }
    return parsed;
}

HLChannelNames HLGetProfileChannelNames(const HLICCProfile* profile, bool outputSide, bool strict)
{
    using namespace HLICCColorantsLocal;
    HLChannelNames names;
    if (!profile)
        return names;
    // A link keeps its output space in the header field that holds the PCS in other profiles.
    const HLColorType space = outputSide && IsLink(profile) ? profile->GetPCS() : profile->GetColorSpace();
    if (space == HLColorTypes::kCMYK)
        return HLGetCMYKChannelNames();
    if (space == HLColorTypes::kGray) {
        names.Append("Black");
        names.SetColorType(space);
        return names;
    }
    if (space == HLColorTypes::kRGB)
        return HLGetRGBChannelNames();
    if (HLIsMultiColorType(space)) {
        if (HLColorantTableTag* table = ColorantTable(profile, outputSide)) {
            for (int32_t i = 0; i < table->GetCount(); ++i)
                names.Append(table->GetName(i));
            names.SetColorType(space);
        }
        // Without a table the list is empty and has no colour type; this is no error, even when
        // strict.
        return names;
    }
    if (strict)
        HLRaise(WrongDataType, nullptr, kSource, 2410);
    return names;
}

void HLSetDisplayGammaFromProfile(const HLFileSpec* spec, int32_t monitor)
{
    HLFileSpec file;
    if (spec)
        file = *spec;
    else
        HLGetMonitorProfileSpec(file, monitor, true);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(file, 2);
    HLICCTag* tag = profile->FindTag(HLICCSig("vcgt"), true);
    auto* vcgt = tag ? static_cast<HLICCGammaTag*>(tag->DynamicCast("HLICCGammaTag")) : nullptr;
    // Leaving before the gamma services are asked for means that a profile without curves raises
    // no error on a display that has no ramp.
    if (!vcgt)
        return;
    const HLGammaServices* services = HLGetGammaServices();
    HLGamma* gamma = services ? services->create() : nullptr;
    if (!gamma)
        HLRaise(VideocardHasNoGammaTable, nullptr, HLICCColorantsLocal::kSource, 2460);
    // Declared only once gamma is known to exist, so the destructor never sees null; it gives the
    // ramp back also when a step below raises.
    struct Disposer
    {
        const HLGammaServices* services;
        HLGamma* gamma;
        ~Disposer() { services->dispose(gamma); }
    } disposer{services, gamma};
    // The curves are filled in and the monitor chosen first, since only the last call puts the
    // ramp into effect.
    vcgt->ApplyToGamma(gamma);
    services->setMonitor(gamma, monitor);
    services->apply(gamma);
}

HLWhiteXYZTrafo* HLMakeRelativeLightnessWhiteTrafo(HLICCProfile* first, HLICCProfile* second, int32_t intent)
{
    // Null means that nothing is to be inserted, which lets HLConcatProfiles call this at each PCS
    // junction without testing the intent itself.
    if (intent != 19 || !first || !second || !HLIsCIEColorType(first->GetPCS()) ||
        !HLIsCIEColorType(second->GetPCS()))
        return nullptr;
    const HLVector w = HLColorConvert(HLColorTypes::kXYZ, first->GetWhitePoint(true));
    HLVector t;
    const uint32_t deviceClass = second->GetDeviceClass();
    if (deviceClass == HLICCSig("mntr") || deviceClass == HLICCSig("prtr")) {
        // The white is searched on the line from XYZ black to the first white, using the second
        // profile's own PCS-to-device transform, so that t is a white the device can reach.
        HLObjectPtr<HLTrafo> q(second->CreatePCSToDeviceTrafo(3, kHLLinkNoTable, nullptr), true);
        HLVector value;
        HLFindLineClipping(q.Get(), HLVector(3, HLColorTypes::kXYZ, 0.0, 0.0, 0.0), w, t, value,
                           deviceClass == HLICCSig("mntr") ? 0.02 : 0);
    } else {
        const HLVector w2 = HLColorConvert(HLColorTypes::kXYZ, second->GetWhitePoint(true));
        const HLVector ratio = ElementQuotientChecked(w2, w);
        // One factor for all components keeps the hue of the first white, and the smallest ratio
        // keeps every component within the second. With w = (0.9, 1.0, 0.8) and w2 = (0.81, 0.95,
        // 0.76) the ratios are 0.9, 0.95 and 0.95, so t = (0.81, 0.9, 0.72).
        double smallest = ratio.At(0);
        for (int32_t i = 1; i < ratio.GetDim(); ++i)
            smallest = std::min(smallest, ratio.At(i));
        t = w * smallest;
    }
    auto* trafo = new HLWhiteXYZTrafo(HLMakeD50White(), HLMakeD50White(), 0);
    // Replaces the two D50 whites given to the constructor. The new object passes to the caller,
    // who has to release it or hand it on.
    trafo->SetWhitePoints(w, t, 0);
    return trafo;
}
