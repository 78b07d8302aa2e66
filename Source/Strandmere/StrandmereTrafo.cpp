// The transform exports: plain, chained and caller-defined transforms behind trafo handles, their
// dimensions and colour types, the conversion of one colour, and the options of CIE transforms.
#include <cstring>


#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/Utilities/HLReplaceColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandTrafoHandles.h"

namespace StrandmereTrafoLocal {

// Every error raised here pairs this name with a number, such as 730 for a bad ReplaceSpot rule
// and 740 for a bad ReplaceGradient rule, so a number must stay unique to keep the failing place
// recognisable.
constexpr const char* kSource = "StrandmereTrafo";

// The result can be null, so each caller that goes on to use the transform itself tests it first.
HLTrafo* HeldTrafo(HLTrafoRef handle)
{
    return HLHandleTrafo(handle);
}

// A new handle adopting the creation reference; null when it cannot be made.
HLTrafoRef AdoptIntoHandle(HLTrafo* trafo)
{
    // The true hands over the reference that came with new, so callers pass a fresh object and
    // must not release it afterwards.
    return HLNewSMXTrafo(trafo, true);
}

}  // namespace StrandmereTrafoLocal

HL_EXPORT HLTrafoRef HLNewHLTrafoRef(void)
{
    // Nothing thrown while the transform or its handle is made may leave the export; the caller
    // sees null instead.
    try {
        return StrandmereTrafoLocal::AdoptIntoHandle(new HLTrafo());
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT void HLFreeHLTrafoRef(HLTrafoRef trafo)
{
    // The cast names the class whose destructor has to run. A null handle is accepted, since
    // deleting null does nothing.
    delete static_cast<HLSMXTrafo*>(trafo);
}

HL_EXPORT HLTrafoRef HLConcatenateTrafos(HLTrafoRef t1, HLTrafoRef t2, HLTrafoRef t3, HLTrafoRef t4, HLTrafoRef t5,
                                         HLTrafoRef t6)
{
    using namespace StrandmereTrafoLocal;
    try {
        // The list is given six slots in argument order, whatever the number of handles in use;
        // the count is not reduced for an argument that holds no transform.
        HLTrafo* const members[] = {HeldTrafo(t1), HeldTrafo(t2), HeldTrafo(t3),
                                    HeldTrafo(t4), HeldTrafo(t5), HeldTrafo(t6)};
        return AdoptIntoHandle(new HLTrafoList(6, members, false));
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT int32_t HLGetTrafoSrcDim(HLTrafoRef trafo)
{
    HLTrafo* t = StrandmereTrafoLocal::HeldTrafo(trafo);
    // A handle without a transform answers 0, which the caller cannot tell from a transform that
    // reports the dimension 0.
    return t ? t->GetSrcDim() : 0;
}

HL_EXPORT int32_t HLGetTrafoDstDim(HLTrafoRef trafo)
{
    HLTrafo* t = StrandmereTrafoLocal::HeldTrafo(trafo);
    return t ? t->GetDstDim(0) : 0;
}

HL_EXPORT uint32_t HLGetTrafoSrcType(HLTrafoRef trafo)
{
    HLTrafo* t = StrandmereTrafoLocal::HeldTrafo(trafo);
    return t ? t->GetSrcType() : 0;
}

HL_EXPORT uint32_t HLGetTrafoDstType(HLTrafoRef trafo)
{
    HLTrafo* t = StrandmereTrafoLocal::HeldTrafo(trafo);
    // No source type is named here, hence the 0, while HLNewExceptionTrafoRef asks the same
    // question with the real source type. HLCallbackTrafo ignores the argument.
    return t ? t->GetDstType(0) : 0;
}

HL_EXPORT int32_t HLDoTrafo(HLTrafoRef trafo, const double* input, double* output)
{
    using namespace StrandmereTrafoLocal;
    // No lengths are passed, so the caller must supply arrays that fit the source and destination
    // dimensions of the handle.
    if (!trafo || !input || !output)
        return HLExportArgErr(kSource, 610);
    return HLExportResult([&] { HLConvertThroughHandle(trafo, input, output); });
}

HL_EXPORT HLTrafoRef HLNewCustomTrafoRef(int32_t srcDim, int32_t dstDim, uint32_t srcType, uint32_t dstType,
                                         HLCustomTrafoProc callback, void* user)
{
    using namespace StrandmereTrafoLocal;
    try {
        // Without a callback the engine's own conversion between the two types is used. The
        // dimensions and the user pointer then play no part, and both types must be known.
        if (!callback) {
            if (!HLIsKnownColorType(srcType) || !HLIsKnownColorType(dstType))
                return nullptr;
            return AdoptIntoHandle(new HLDefaultColorTrafo(srcType, dstType));
        }
        // A dimension of 0 means "take it from the colour type". A dimension other than 0 is kept
        // even if the type has another channel count, and 0 stays 0 for an unknown type.
        if (srcDim == 0 && HLIsKnownColorType(srcType))
            srcDim = HLColorTypeChannels(srcType);
        if (dstDim == 0 && HLIsKnownColorType(dstType))
            dstDim = HLColorTypeChannels(dstType);
        // The constructor raises ArgErr for a dimension outside 0 to 16, so a srcDim of 17 ends in
        // the handler below and the caller gets null.
        return AdoptIntoHandle(new HLCallbackTrafo(srcDim, dstDim, srcType, dstType, callback, user));
    } catch (...) {
        return nullptr;
    }
}

namespace StrandmereTrafoLocal {

// One colour of an option text from the token position on: a colour-type name and one number
// per channel, brought into the type's range; empty for an unknown name or a missing number.
HLVector ReadOptionColor(const HLString& text, int32_t& position)
{
    // The position moves past each token read, so the next call continues where this one stopped.
    // ReadRule relies on that to read several colours from one text.
    const HLColorType type = HLColorTypeFromName(text.GetToken(position, true));
    const int32_t channels = type ? HLColorTypeChannels(type) : 0;
    if (channels <= 0)
        return HLVector();
    HLVector color(channels, type);
    for (int32_t i = 0; i < channels; ++i) {
        const HLString number = text.GetToken(position, true);
        // A colour that is cut short is refused as a whole: a four-channel type followed by three
        // numbers gives an empty vector, not a colour whose last channel is 0.
        if (number.IsEmpty())
            return HLVector();
        color[i] = number.ToDouble();
    }
    HLLimitColor(color, 0);
    return color;
}

// The colours of a replacement rule, then up to two pairs "Mode" (default 0, which the add
// operations reject) and "Tolerance" (default 1); ArgErr when a colour is missing.
struct RuleText
{
    // ReplaceSpot fills the first two entries and ReplaceGradient all four; entries that are not
    // read stay empty.
    HLVector colors[4];
    int32_t mode = 0;
    double tolerance = 1.0;
};

// The colours must come first and in full. The line argument is the number reported with the
// error, which lets the two kinds of rule be told apart.
RuleText ReadRule(const HLString& text, int32_t colorCount, int32_t line)
{
    RuleText rule;
    int32_t position = 0;
    for (int32_t i = 0; i < colorCount; ++i) {
        rule.colors[i] = ReadOptionColor(text, position);
        if (rule.colors[i].GetDim() == 0)
            HLRaise(ArgErr, "a colour of the rule cannot be read", kSource, line);
    }
    // The pairs may come in either order: the tokens Tolerance, 2.5, Mode, 1 give tolerance 2.5
    // and mode 1. An unknown key is skipped with its value but still uses up one of the two turns,
    // and a third pair is not read.
    for (int32_t pair = 0; pair < 2; ++pair) {
        const HLString key = text.GetToken(position, true);
        const HLString value = text.GetToken(position, true);
        if (key.IsEmpty())
            break;
        if (key.CompareNoCase("Mode") == 0)
            rule.mode = value.ToLong();
        else if (key.CompareNoCase("Tolerance") == 0)
            rule.tolerance = value.ToDouble();
    }
    return rule;
}

// The object is asked by class name, and null means that it is no replacement transform. The
// argument itself must not be null.
HLReplaceColorTrafo* AsReplaceTrafo(HLTrafo* trafo)
{
    return static_cast<HLReplaceColorTrafo*>(trafo->DynamicCast("HLReplaceColorTrafo"));
}

// Fills the handle's replacement transform. On first use a new one over the handle's transform
// takes the handle's place, and only once the option has been applied, so a rejected option
// leaves the handle as it was.
void SetReplacement(HLTrafoRef handle, HLTrafo* trafo, const HLString& key, const HLString& text)
{
    // An existing replacement is borrowed (false) and a new one is adopted (true), so a new one
    // goes away by itself when reading the rule throws.
    HLObjectPtr<HLReplaceColorTrafo> replace(AsReplaceTrafo(trafo), false);
    if (!replace.GetPtr())
        replace.Set(new HLReplaceColorTrafo(trafo, false), true);
    if (key.CompareNoCase("ReplaceMode") == 0) {
        replace->SetReplaceMode(text.IsEmpty() ? HLReplaceColorTrafo::kAllModes : text.ToLong());
    } else if (key.CompareNoCase("ReplaceSpot") == 0) {
        const RuleText rule = ReadRule(text, 2, 730);
        replace->AddReplaceColor(rule.colors[0], rule.colors[1], rule.mode, rule.tolerance);
    } else {
        // Any key other than the two above lands here; HLSetTrafoOption lets through no other than
        // ReplaceGradient.
        const RuleText rule = ReadRule(text, 4, 740);
        replace->AddReplaceGradient(rule.colors[0], rule.colors[1], rule.colors[2], rule.colors[3], rule.mode,
                                    rule.tolerance);
    }
    // The pointers differ only when a new replacement was made above. An existing one has been
    // changed in place, and the handle holds it already.
    if (replace.GetPtr() != trafo)
        static_cast<HLSMXTrafo*>(handle)->SetObject(replace.GetPtr(), false);
}

// The CIE transform of the handle, also when a replacement transform has been put over it.
HLCIETrafo* RequireCIETrafo(HLTrafo* trafo, int32_t line)
{
    // Looking through one layer is enough, because SetReplacement reuses a replacement that is
    // already on top and does not stack a second.
    if (HLReplaceColorTrafo* replace = AsReplaceTrafo(trafo); replace && replace->GetRefTrafo())
        trafo = replace->GetRefTrafo();
    auto* cie = static_cast<HLCIETrafo*>(trafo->DynamicCast("HLCIETrafo"));
    if (!cie)
        HLRaise(TrafoErr, "not a CIE transform", kSource, line);
    return cie;
}

// The value selects one of three whites: empty takes the built-in daylight spectrum, an emission
// spectrum is used as it is, and any other known colour is converted to XYZ and set as a white
// point.
void SetWhiteBase(HLTrafo* trafo, const HLString& value)
{
    HLCIETrafo* cie = RequireCIETrafo(trafo, 810);
    if (value.IsEmpty()) {
        cie->SetWhiteSpectrum(HLDaylight5000Spectrum(), 0);
        return;
    }
    const HLVector color = HLParseColor(HLColorTypes::kEmis, value, false);
    if (color.GetColorType() == HLColorTypes::kEmis && color.GetDim() > 0) {
        cie->SetWhiteSpectrum(color, 100);
        return;
    }
    // A non-empty emission spectrum has returned by now, so what is left is either a colour that
    // can be converted or unusable text.
    if (color.GetDim() == 0 || !HLIsKnownColorType(color.GetColorType()))
        HLRaise(ArgErr, "unusable white", kSource, 820);
    cie->SetWhitePoint(HLColorConvert(HLColorTypes::kXYZ, color), true);
}

void SetObserver(HLTrafo* trafo, const HLString& value)
{
    HLCIETrafo* cie = RequireCIETrafo(trafo, 910);
    // The text is searched, not compared, and "2" is tried first: "2 degree" takes the default
    // weights, "10 degree" the other set, and a text with both digits groups counts as the first
    // case.
    if (value.IsEmpty() || value.Find("2") >= 0)
        cie->SetWeights(HLDefaultSpectralWeights());
    else if (value.Find("10") >= 0)
        cie->SetWeights(HLSpectralWeights10());
    else
        HLRaise(ArgErr, "unknown observer", kSource, 920);
}

}  // namespace StrandmereTrafoLocal

// The handle's transform wrapped so that the exceptions correct its results: the chain's first
// member hands the source colour to the exception transform at its end.
HL_EXPORT HLTrafoRef HLNewExceptionTrafoRef(HLTrafoRef trafo, int32_t flags, double tolerance, const char* options)
{
    using namespace StrandmereTrafoLocal;
    // The error code of HLExportResult is not passed on, so a failure and a handle without a
    // transform both show as null.
    HLTrafoRef result = nullptr;
    HLExportResult([&] {
        HLTrafo* held = HeldTrafo(trafo);
        if (!held)
            return;
        const HLColorType srcType = held->GetSrcType();
        HLObjectPtr<HLColorException> exception(new HLColorException(srcType, held->GetDstType(srcType)), true);
        exception->SetFlags(flags);
        // The caller gives the tolerance in hundredths: 50 is handed on as 0.5.
        exception->SetTolerance(tolerance * 0.01);
        exception->SetOptions(HLString(options ? options : ""));
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        // This member and the end of the chain must refer to the same exception object, or the
        // stored source colour would not reach the correction. The held transform has to stand
        // between the two.
        chain->Append(new HLSetRefVectorTrafo(exception.GetPtr(), false), true);
        chain->Append(held, false);
        chain->Append(exception.GetPtr(), false);
        result = HLNewSMXTrafo(chain.GetPtr(), false);
    });
    return result;
}

HL_EXPORT int32_t HLSetTrafoOption(HLTrafoRef trafo, const char* key, const char* value)
{
    using namespace StrandmereTrafoLocal;
    // This test comes before the one of the handle, so an empty key is no error even with a null
    // handle.
    if (!key || !*key)
        return NoErr;
    if (!trafo)
        return HLExportArgErr(kSource, 710);
    return HLExportResult([&] {
        const HLString name(key);
        // A null value counts as empty, which selects the default for ReplaceMode, WhiteBase and
        // Observer, but fails for the two rule options because their colours are missing.
        const HLString text(value ? value : "");
        const bool replaceMode = name.CompareNoCase("ReplaceMode") == 0;
        const bool replaceSpot = name.CompareNoCase("ReplaceSpot") == 0;
        const bool replaceGradient = name.CompareNoCase("ReplaceGradient") == 0;
        const bool whiteBase = name.CompareNoCase("WhiteBase") == 0;
        const bool observer = name.CompareNoCase("Observer") == 0;
        // An unknown option is passed over without an error, and before the handle's transform is
        // looked up.
        if (!replaceMode && !replaceSpot && !replaceGradient && !whiteBase && !observer)
            return;
        HLTrafo* t = HeldTrafo(trafo);
        if (!t)
            HLRaise(TrafoErr, nullptr, kSource, 720);
        if (whiteBase)
            return SetWhiteBase(t, text);
        if (observer)
            return SetObserver(t, text);
        // The replacement options need the handle as well as the transform, since a new
        // replacement has to be put into it; the two options above change the CIE transform in
        // place.
        SetReplacement(trafo, t, name, text);
    });
}
