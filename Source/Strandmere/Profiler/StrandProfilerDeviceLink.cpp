// The device-link routines of the profiler: "DeviceLink" computes a link between two printing
// conditions, "OptimizeDeviceLink" corrects an existing link from measurements of a print made
// through it, "InkLimitDeviceLink" writes a device-to-device link that only applies ink limits.
#include <cmath>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLColor/Separation/HLAutoSeparation.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLDeviceLinkAuxTrafos.h"
#include "HLColor/Separation/HLDeviceLinkExceptions.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Separation/HLDeviceValueRefiner.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"
#include "Strandmere/Profiler/StrandProfilerMergeLink.h"

namespace StrandProfilerDeviceLinkLocal {

// All three calculations pass this count twice to SetA2B0FromTrafoLinearized, so every kind of
// link is written with the same entry counts; only the grid size differs from run to run.
constexpr int32_t kLinkEntries = 256;
// The intents whose targets are taken as the source predicts them.
constexpr int32_t kAbsoluteIntent = 3;
// CalcOptimizeDeviceLink treats this rendering like 3: the black and white adaptation of the
// targets is skipped for both.
constexpr int32_t kEngineAbsoluteIntent = 18;
constexpr int32_t kModelOnly = -3;
constexpr int32_t kDeviceToPCS = 0;
// The text of a role whose profile is an object.
constexpr const char* kObjectMarker = "HLICCProfileRef";
// The prefer-black mode of "PreferBlackTAC".
constexpr int32_t kPreferBlackAtTotal = 2;
// The share of the progress for the link computation: mostly the link, unless it is quick.
constexpr double kLinkShareSlow = 0.9;
// On the quick road the link takes the bar to 0.1 and writing the table fills the other 0.9; on
// the slow road the proportions are reversed.
constexpr double kLinkShareQuick = 0.1;

// The black and white of a role: from its profile object when there is one, else what its
// transform gives for the black and white of its input type.
void RoleBlackAndWhite(StrandProfiler& profiler, const char* role, HLTrafo* trafo, HLVector& black, HLVector& white)
{
    // Throughout these routines a true second argument makes the pointer take over the reference
    // it is given, and false makes it add its own. Mixing them up leaks the object or frees it too
    // early.
    HLObjectPtr<HLICCProfile> profile(profiler.GetRoleProfile(role), true);
    if (profile.IsValid()) {
        black = profile->GetBlackPoint(true);
        white = profile->GetWhitePoint(false);
        return;
    }
    // Needs a valid trafo when the role has no profile. The points then come out in the colour
    // type trafo produces, so the caller converts them before it uses them.
    const HLColorType type = trafo->GetSrcType();
    black = trafo->DoTrafo(HLBlackOfType(type, 0));
    white = trafo->DoTrafo(HLWhiteOfType(type));
}

// The rules of "DLExceptionList" behind the line of the grid they are read against; empty
// without rules.
HLString ExceptionRules(StrandProfiler& profiler, int32_t grid)
{
    const HLString rules = profiler.GetOption("DLExceptionList", HLString(), false);
    // The empty text is returned before the grid line is added; otherwise a run without rules
    // would look like one that has some.
    if (rules.IsEmpty())
        return rules;
    HLString text;
    // For a grid of 17 the text starts with "GridSize 17" on a line of its own, and the rules
    // follow unchanged.
    text.Format("GridSize %d\n", grid);
    text += rules;
    return text;
}

// "DLExceptionRange" in percent as a fraction; 1 % when absent.
double ExceptionRange(StrandProfiler& profiler)
{
    const HLString text = profiler.GetOption("DLExceptionRange", HLString(), false);
    // A text of "2" gives 0.02. An absent option gives the same 0.01 as "1", while an explicit "0"
    // stays 0.
    return text.IsEmpty() ? 0.01 : text.ToDouble() * 0.01;
}

// The file a role names for the profile sequence; a role set as an object names none.
HLString SequencePath(StrandProfiler& profiler, const char* role)
{
    const HLString value = profiler.GetOption(role, HLString(), false);
    return value == kObjectMarker ? HLString() : value;
}

// The transform of a role (intent 0, the table alone), its input typed by the role's profile
// where the table leaves it open; null without one.
HLTrafo* TypedRoleTrafo(StrandProfiler& profiler, const char* role)
{
    // The profile is only asked for when the table exists and reports source type 0. In every
    // other case the table's transform is returned as it came, and that includes an open type for
    // which no profile is found.
    HLObjectPtr<HLTrafo> trafo(profiler.GetRoleTrafo(role, 0, kModelOnly), true);
    HLObjectPtr<HLICCProfile> profile(trafo.IsValid() && trafo->GetSrcType() == 0 ? profiler.GetRoleProfile(role)
                                                                                    : nullptr,
                                      true);
    if (profile.IsValid()) {
        const HLColorType space = HLNormalizeColorSpaceSignature(profile->GetColorSpace());
        HLObjectPtr<HLTrafo> typed(new HLDefaultColorTrafo(space, space), true);
        // The step in front goes from the colour space to itself. It is there so that the list has
        // a definite input type where the table alone reported 0.
        trafo.Set(new HLTrafoList(typed.GetPtr(), trafo.GetPtr()), true);
    }
    // The local pointer drops its reference on return, so one is added for the caller, who takes
    // it over by passing true. A null result passes through untouched.
    if (trafo.IsValid())
        trafo->AddRef();
    return trafo.GetPtr();
}

// "ChromaCompression" c as a chroma factor: (100 + c) / 100 above, 100 / (100 - c) below zero.
double LinkChromaFactor(int32_t c)
{
    // The two branches are reciprocal: 25 gives 1.25 and -25 gives 100 / 125 = 0.8, while 0 gives
    // exactly 1. For negative c the divisor is above 100, so the factor stays positive and no
    // division by zero can occur.
    return c >= 0 ? (100.0 + c) / 100.0 : 100.0 / (100.0 - c);
}

// A copy of the profile whose tables are its own, so that reordering them leaves the original.
HLICCProfile* ReorderedCopy(HLICCProfile* profile, HLChannelOrderTrafo* order)
{
    HLObjectPtr<HLICCProfile> copy(new HLICCProfile(*profile), true);
    // The loop counts the tags of the original, not of the copy it is adding to. The clones must
    // be in place before the channel order is applied, because that step works on the tables
    // themselves.
    for (int32_t i = 0; i < profile->GetTagCount(); ++i)
        copy->AddTag(profile->GetTagAt(i)->Clone(), true);
    HLApplyInputChannelOrder(copy.GetPtr(), order);
    copy->AddRef();
    return copy.GetPtr();
}

// Moves the progress on to a part that ends at end.
void NextPart(HLSubProgress& progress, double end)
{
    // The start has to be read before SetRange changes the scale. With two links on the slow road
    // the parts run from 0 to 0.45, from 0.45 to 0.9 and from 0.9 to 1.
    const double start = progress.GetProgress();
    progress.SetRange(start, end);
    progress.SetProgress(0);
}

// What the links of one "DeviceLink" run are set up from.
struct LinkSettings
{
    int32_t method = HLDeviceLinkMethod::kKeepSeparation;
    HLRenderingIntent intent = 0;
    HLRenderingIntent intent2 = 0;
    double mixFactor = 0;
    double chromaFactor = 1;
    // For source and destination either the profile or the matching transform below is filled: the
    // transform is only requested when there is no profile object. The abstract role may have
    // neither.
    HLObjectPtr<HLICCProfile> source;
    HLObjectPtr<HLICCProfile> destination;
    HLObjectPtr<HLICCProfile> abstract;
    HLObjectPtr<HLTrafo> sourceTrafo;
    HLObjectPtr<HLTrafo> destinationTrafo;
    HLObjectPtr<HLTrafo> abstractTrafo;
    HLObjectPtr<HLTrafo> merge;
    HLObjectPtr<HLColorSeparationBase> separation;
    HLObjectPtr<HLMultiColorGeneration> generation;
    // The ink limits are not read from options in CalcDeviceLink. They pass through MakeSeparation
    // first, which therefore has to run before a link is set up. The total is in percent, so 400
    // means four full inks.
    HLVector inkMax;
    double inkTotal = 400;
    // This and the two fields after it are fractions of options given in percent: "DLReplaceCMY"
    // of 50 is held as 0.5.
    double replaceCMY = 0;
    double addBlack = 0;
    double addCMY = 0;
    double inkRange = 0.2;
    double inkRangeClipping = 1;
    // Bit masks of HLExceptionFlags. The same flag may be set in both masks, and each is passed on
    // separately.
    int32_t exceptions = 0;
    int32_t optimisation = 0;
    double exceptionRange = 0.01;
    // In percent as the option gives it, with -1 standing for "Auto".
    double bypassBlack = 100;
    HLString rules;
    int32_t quality = 1;
    int32_t preferBlackMode = 0;
    // Negative means that no method was chosen, which lets CalcDeviceLink pick one for certain
    // destinations.
    int32_t oogMethod = -1;
    bool sameProfile = false;
};

// The settings every link of a run shares, in the order the link takes them.
void SetSharedSettings(HLDeviceLinkTrafo* link, const LinkSettings& s)
{
    link->SetInkRange(s.inkRange, s.inkRangeClipping);
    link->SetExceptions(s.exceptions, s.optimisation, s.exceptionRange, s.bypassBlack, s.rules);
    link->SetQuality(s.quality, s.preferBlackMode);
}

// The link from the source to the destination; without the ink limits, and without replacing
// CMY, when a second link saves the ink.
void SetUpMainLink(HLDeviceLinkTrafo* link, const LinkSettings& s, bool inkSavingFollows)
{
    link->SetMethod(s.method);
    link->SetRendering(s.intent, s.intent2, s.mixFactor);
    link->SetChromaFactor(s.chromaFactor);
    link->SetSrcProfile(s.source.GetPtr(), s.sourceTrafo.GetPtr(), false);
    link->SetDstProfile(s.destination.GetPtr(), s.destinationTrafo.GetPtr(), false);
    link->SetAbstProfile(s.abstract.GetPtr(), s.abstractTrafo.GetPtr(), false);
    if (!inkSavingFollows)
        link->SetDstInkLimits(s.inkMax, s.inkTotal, 1);
    // The CMY replacement goes to exactly one link. If a second link follows it gets s.replaceCMY
    // and this one gets 0, so the saving is not applied twice. Added black and added CMY stay here
    // in both cases.
    link->SetInkControl(inkSavingFollows ? 0 : s.replaceCMY, s.addBlack, s.addCMY);
    link->SetSeparation(s.separation.GetPtr(), false);
    link->SetMultiColorGeneration(s.generation.GetPtr(), false);
    SetSharedSettings(link, s);
    link->SetOOGMethod(s.oogMethod, -1);
    // With equal source and destination this second call sets kDeltaE76 regardless of what
    // "OOGMethod" asked for.
    if (s.sameProfile)
        link->SetOOGMethod(kDeltaE76, -1);
    link->SetMergeTrafo(s.merge.GetPtr(), false);
}

// The second, ink-saving link: from the destination to itself, within the ink limits.
void SetUpInkSavingLink(HLDeviceLinkTrafo* link, const LinkSettings& s)
{
    link->SetMethod(HLDeviceLinkMethod::kInkSaving2);
    link->SetMultiColorGeneration(s.generation.GetPtr(), false);
    // Compression, chroma factor, abstract profile and merge transform belong to the main link,
    // which has already applied them to the colours arriving here. This link is therefore set up
    // with plain relative colorimetric rendering and no mixing.
    link->SetRendering(HLRenderingIntents::kRelativeColorimetric, 0, 0);
    // The input of this link is the output of the main one, so its source is the destination
    // profile or transform. Both links use the same, possibly reordered, object and so agree on
    // the channel order between them.
    link->SetSrcProfile(s.destination.GetPtr(), s.destinationTrafo.GetPtr(), false);
    link->SetDstProfile(s.destination.GetPtr(), s.destinationTrafo.GetPtr(), false);
    link->SetDstInkLimits(s.inkMax, s.inkTotal, 1);
    link->SetInkControl(s.replaceCMY, 0, 0);
    SetSharedSettings(link, s);
    link->SetOOGMethod(kDeltaE76, -1);
}

}  // namespace StrandProfilerDeviceLinkLocal

// Both links of CalcDeviceLink are made here. Each call returns a new object whose reference the
// caller takes over.
HLDeviceLinkTrafo* StrandProfiler::CreateDeviceLinkTrafo()
{
    return new HLDeviceLinkTrafo();
}

// Collects the options in a LinkSettings, builds one or two links from it, chains them with the
// channel order and "Dst2DstProfile", and samples that chain into the A2B0 table. The result is
// stored as the last step, after everything that can raise an error.
void StrandProfiler::CalcDeviceLink(HLProgress* progress)
{
    using namespace StrandProfilerDeviceLinkLocal;
    using namespace HLExceptionFlags;
    // This calculation works from profiles and transforms alone. The two matrices are members that
    // CalcOptimizeDeviceLink and AutomaticInkTotal read as measurements, so they are emptied here.
    dcsData_ = HLMatrix();
    pcsData_ = HLMatrix();
    HLICCDeviceProfileLink link;
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    HLSubProgress sub(progress, 0, 1);

    LinkSettings s;
    s.source.Set(GetRoleProfile("SrcProfile"), true);
    s.destination.Set(GetRoleProfile("DstProfile"), true);
    s.abstract.Set(GetRoleProfile("AbstProfile"), true);
    HLObjectPtr<HLTrafo> dst2dst(TypedRoleTrafo(*this, "Dst2DstProfile"), true);
    s.merge.Set(TypedRoleTrafo(*this, "DLMergeProfile"), true);
    s.intent = GetRenderingOption(0);
    s.intent2 = GetOption("PerceptualCompression2", "0", false).ToLong();
    s.oogMethod = HLColorDifferenceMethodFromName(GetOption("OOGMethod", "-1", false).GetCString());
    s.chromaFactor = LinkChromaFactor(GetOption("ChromaCompression", "0", false).ToLong());
    s.mixFactor = GetOption("PerceptualCompressionMergeFactor", "0", false).ToDouble() * 0.01;
    // Stays 0 when the destination is given only as a transform. The count is used just for the
    // progress estimate, where 0 falls in the group of up to three channels.
    const int32_t dstChannels =
        s.destination.IsValid() ? HLColorTypeChannels(HLNormalizeColorSpaceSignature(s.destination->GetColorSpace()))
                                : 0;
    // The role objects as they were handed in: the tags that name them refer to these.
    const HLObjectPtr<HLICCProfile> roleDestination(s.destination);

    if (!s.source.IsValid())
        s.sourceTrafo.Set(GetRoleTrafo("SrcProfile", s.intent, kDeviceToPCS), true);
    if (!s.destination.IsValid())
        s.destinationTrafo.Set(GetRoleTrafo("DstProfile", s.intent, kDeviceToPCS), true);
    if (!s.abstract.IsValid())
        s.abstractTrafo.Set(GetRoleTrafo("AbstProfile", s.intent, kModelOnly), true);
    // These checks have to stay ahead of the code below, which dereferences the transform wherever
    // the profile is missing. A missing abstract profile is no error.
    if (!s.source.IsValid() && !s.sourceTrafo.IsValid())
        HLRaise(ArgErr, "DeviceLink needs SrcProfile", kSource, 1340);
    if (!s.destination.IsValid() && !s.destinationTrafo.IsValid())
        HLRaise(ArgErr, "DeviceLink needs DstProfile", kSource, 1342);
    const HLColorType sourceType = s.source.IsValid() ? HLNormalizeColorSpaceSignature(s.source->GetColorSpace())
                                                      : s.sourceTrafo->GetSrcType();

    // The link computes in the order of "ChannelOrder"; the order turns its output back.
    HLObjectPtr<HLColorOrderTrafo> order(CreateChannelOrderTrafo(), true);
    if (order.IsValid()) {
        // Only s.destination is exchanged for the reordered copy. The role object kept above still
        // has the original order, which is also the order of the finished link's output.
        if (s.destination.IsValid()) {
            s.destination.Set(ReorderedCopy(s.destination.GetPtr(), order.GetPtr()), true);
        } else {
            // A transform cannot be reordered in place, so the order is put before it: the link
            // hands over values in its own order, and they are turned back before the transform
            // sees them. The entry step keeps the input type known.
            HLObjectPtr<HLTrafo> entry(new HLDefaultColorTrafo(s.destinationTrafo->GetSrcType(), 0), true);
            s.destinationTrafo.Set(
                new HLTrafoList(entry.GetPtr(), order.GetPtr(), s.destinationTrafo.GetPtr()), true);
        }
    }
    // This default applies only when the caller named no method, and only to a destination that is
    // a profile object, since the creator is read from its header.
    if (s.intent == HLRenderingIntents::kPerceptual && s.oogMethod < 0 && s.destination.IsValid() &&
        s.destination->GetHeader()->creator == HLICCSig("HDM "))
        s.oogMethod = kDeltaOOGv1;

    // The same grid size decides the quality level, heads the exception rules and sizes the table
    // written at the end, so the rules are read against the grid they end up in.
    const int32_t grid = GetGridSizes(sourceType).a2b[0];
    s.quality = StrandLinkQualityLevel(GetOption("DLQuality", "0", false).ToLong(), grid);

    s.method = GetOption("DLType", "1", false).ToLong();
    using namespace HLDeviceLinkMethod;
    const bool equalCMY = s.method == kInkControl || s.method == kInkSaving || s.method == kInkSaving2 ||
                          s.method == kOverlaySeparation;
    // The methods that control or save ink, and the overlay separation, work with an equal-CMY
    // black point; the rest leave the choice automatic.
    const int32_t blackPointMode = equalCMY ? HLBlackPointModes::kEqualCMY : HLBlackPointModes::kAuto;
    s.separation.Set(MakeSeparation(s.inkMax, s.inkTotal, blackPointMode, order.GetPtr()), true);
    s.generation.Set(CreateMultiColorGeneration("0"), true);
    s.exceptions = GetOption("DLExceptions", "0", false).ToLong();
    s.rules = ExceptionRules(*this, grid);
    s.optimisation = GetOption("DLOptimizeExceptions", "0", false).ToLong();
    s.exceptionRange = ExceptionRange(*this);
    s.replaceCMY = GetOption("DLReplaceCMY", "0", false).ToDouble() * 0.01;
    s.addBlack = GetOption("DLAddBlack", "0", false).ToDouble() * 0.01;
    s.addCMY = GetOption("DLAddCMY", "0", false).ToDouble() * 0.01;
    const HLString bypass = GetOption("DLBypassBlack", "100", true);
    s.bypassBlack = bypass.CompareNoCase("Auto") == 0 ? -1 : bypass.ToDouble();
    s.inkRange = GetOption("DLOptimizeInkRange", "0.2", true).ToDouble();
    s.inkRangeClipping = GetOption("DLOptimizeInkRangeClipping", "1", true).ToDouble();
    // Any positive number switches the mode on with the one value 2; zero and negative numbers
    // leave it off.
    s.preferBlackMode = GetOption("PreferBlackTAC", "0", false).ToLong() > 0 ? kPreferBlackAtTotal : 0;

    // Between two prints of one condition pure and special colours stay as they are.
    s.sameProfile = IsSameProfile("SrcProfile", "DstProfile");
    // An abstract profile is meant to change colours, so its presence turns this block off, as
    // does a clipping range of 0 or less. The flags are added with OR, so what the caller asked
    // for stays set.
    if (s.sameProfile && GetOption("AbstProfile", HLString(), false).IsEmpty() && s.inkRangeClipping > 0) {
        s.exceptions |= kFullCMY | kPurePrimaries | kFullRGB | kPureWhite | kPureSecondaries;
        // Methods not listed here get just the five flags above.
        switch (s.method) {
        case HLDeviceLinkMethod::kKeepSeparation:
        case HLDeviceLinkMethod::kMaximizeBlack:
        case HLDeviceLinkMethod::kNormalize:
            s.exceptions |= kDuplex | kLimitPrimaries | kTriplexBelowTAC;
            s.optimisation |= kFilterExceptions | kLimitPrimaries | kTriplex;
            break;
        case HLDeviceLinkMethod::kInkSaving:
        case HLDeviceLinkMethod::kInkSaving2:
        case HLDeviceLinkMethod::kOverlaySeparation:
            s.exceptions |= kDuplex | kTriplexBelowTAC;
            s.optimisation |= kFilterExceptions | kTriplex;
            // Single inks are only held when the ink options do not work against it. For example,
            // "DLAddCMY" of 10 gives 0.1, which is above 0, so kLimitPrimaries is not added here.
            if (s.replaceCMY >= 0 && s.addBlack >= 0 && s.addCMY <= 0) {
                s.exceptions |= kLimitPrimaries;
                s.optimisation |= kLimitPrimaries;
            }
            break;
        default: break;
        }
    }
    // Runs after the same-profile block so that the masks it resolves are complete. The analysis
    // is only made when one of the two masks carries an automatic flag.
    if ((s.exceptions | s.optimisation) & (kAutoOn | kAutoOff)) {
        HLDeviceLinkAutoExceptions analysis;
        analysis.Setup(s.source.GetPtr(), s.destination.GetPtr(), s.intent, s.method,
                       s.generation.IsValid() ? s.generation->GetMode() : 0);
        HLString report;
        int32_t accepted = 0, rejected = 0;
        analysis.Analyse(report, accepted, rejected);
        // The accepted exceptions are passed for the optimisation mask only; here 0 takes their
        // place, while the rejected ones count for both masks.
        s.exceptions = HLResolveAutoExceptionFlags(s.exceptions, 0, rejected);
        s.optimisation = HLResolveAutoExceptionFlags(s.optimisation, accepted, rejected);
        HLString text;
        // The resolved masks are stored as options of their own, so a caller can read what was
        // decided while "DLExceptions" and "DLOptimizeExceptions" keep their values.
        SetOption("DLExceptions-Auto", text.Format("%d", int(s.exceptions)));
        SetOption("DLOptimizeExceptions-Auto", text.Format("%d", int(s.optimisation)));
    }

    SetProfileTags(&link);
    link.AddSequenceDescription();
    const bool abstractAbsent = GetOption("AbstProfile", HLString(), false).IsEmpty();
    // The identifiers come from the objects only if every role in use is one. An abstract role
    // that is named but has no profile object sends all three through their paths instead.
    if (s.source.IsValid() && roleDestination.IsValid() && (s.abstract.IsValid() || abstractAbsent))
        link.AddSequenceIdentifiers(s.source.GetPtr(), s.abstract.GetPtr(), roleDestination.GetPtr());
    else
        link.AddSequenceIdentifiersFromPaths(SequencePath(*this, "SrcProfile"), SequencePath(*this, "AbstProfile"),
                                             SequencePath(*this, "DstProfile"));

    // Affects nothing but how the progress bar is divided between building the link and writing
    // the table.
    const bool quick = s.quality <= 0 || (s.method == HLDeviceLinkMethod::kICCTrafo && dstChannels > 3) ||
                       (dstChannels <= 3 && ((s.intent >= 0 && s.intent <= 3) || s.intent == 9 || s.intent == 10));
    const double share = quick ? kLinkShareQuick : kLinkShareSlow;
    // The second link is left out between equal conditions, even if the option asks for it. The
    // main link then keeps the ink limits and the CMY replacement itself.
    const bool inkSaving = GetOption("DLApplyInkSave", "0", false).ToLong() != 0 && !s.sameProfile;
    HLObjectPtr<HLDeviceLinkTrafo> first(CreateDeviceLinkTrafo(), true);
    SetUpMainLink(first.GetPtr(), s, inkSaving);
    NextPart(sub, inkSaving ? share * 0.5 : share);
    first->Build(&sub);
    chain->Append(first.GetPtr(), false);
    if (inkSaving) {
        HLObjectPtr<HLDeviceLinkTrafo> second(CreateDeviceLinkTrafo(), true);
        SetUpInkSavingLink(second.GetPtr(), s);
        NextPart(sub, share);
        second->Build(&sub);
        chain->Append(second.GetPtr(), false);
    }

    // Both links compute in the changed channel order, so the values are turned back only after
    // the last of them. "Dst2DstProfile" follows because it is applied to the destination's own
    // order.
    if (order.IsValid())
        chain->Append(order.GetPtr(), false);
    if (dst2dst.IsValid())
        chain->Append(dst2dst.GetPtr(), false);
    NextPart(sub, 1.0);
    link.SetA2B0FromTrafoLinearized(chain.GetPtr(), kLinkEntries, kLinkEntries, grid, false, &sub);
    SetChannelInfoTags(&link, s.source.GetPtr(), s.sourceTrafo.GetPtr(), false);
    SetChannelInfoTags(&link, roleDestination.GetPtr(), s.destinationTrafo.GetPtr(), true);

    // A bit mask: 1 embeds the source, 2 the destination, 3 both. A role that has no profile
    // object is passed over.
    const int32_t embed = GetOption("SaveProfiles", "0", false).ToLong();
    if (s.source.IsValid() && (embed & 1))
        EmbedRoleProfile(&link, "SrcProfile", HLICCSig("PSRC"));
    if (roleDestination.IsValid() && (embed & 2))
        EmbedRoleProfile(&link, "DstProfile", HLICCSig("PDST"));
    result_ = link;
}

// The source transform predicts the colour each patch should have, the measurements give the
// colour it got through the existing link, and the optimizer receives both to derive a corrected
// link. Exceptions are then wrapped around that link before it is sampled into the table.
void StrandProfiler::CalcOptimizeDeviceLink(HLProgress* progress)
{
    using namespace StrandProfilerDeviceLinkLocal;
    using namespace HLColorTypes;
    HLICCDeviceProfileLink link;
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    HLSubProgress sub(progress, 0, 1);
    HLObjectPtr<HLTrafo> source(GetRoleTrafo("SrcProfile", kAbsoluteIntent, 0), true);
    HLObjectPtr<HLTrafo> destination(GetRoleTrafo("DstProfile", kAbsoluteIntent, 0), true);
    HLObjectPtr<HLTrafo> original(GetRoleTrafo("Src2DstProfile", kAbsoluteIntent, kModelOnly), true);
    const double limit = GetOption("OptimizationLimit", "0", false).ToDouble();
    const int32_t method = HLColorDifferenceMethodFromName(GetOption("OOGMethod", "Perceptual", true).GetCString());

    // PrepareMeasurements is given these local matrices, whereas EmbedMeasurementData further down
    // is given the members themselves.
    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);
    const StrandGridSizes grid = GetGridSizes(device.GetColorType());
    const int32_t rendering = static_cast<int32_t>(GetOption("Rendering", "0", false).ToInt64());
    // One mask serves both purposes here: a flag set in either option counts.
    const int32_t flags =
        static_cast<int32_t>(GetOption("DLExceptions", "0", false).ToInt64() |
                             GetOption("DLOptimizeExceptions", "0", false).ToInt64());
    const HLString rules = ExceptionRules(*this, grid.a2b[0]);
    const double range = ExceptionRange(*this);
    if (!source.IsValid() || !destination.IsValid() || !original.IsValid())
        HLRaise(ArgErr, "OptimizeDeviceLink needs SrcProfile, DstProfile and Src2DstProfile", kSource, 1420);

    // A profile's table transform may leave its source type open: the data's type fills it.
    const HLColorType deviceType = device.GetColorType();
    if (original->GetSrcType() == 0) {
        HLObjectPtr<HLTrafoList> typed(new HLTrafoList(), true);
        typed->Append(new HLDefaultColorTrafo(deviceType, deviceType), true);
        typed->Append(original.GetPtr(), false);
        // The pointer adds its own reference (false), because the local list gives up its
        // reference at the end of the block.
        original.Set(typed.GetPtr(), false);
    }
    HLMatrix adaptation;
    // Comes before the targets are computed, so that device values, measurements and targets
    // describe the same patches column by column.
    PrepareMeasurements(device, measured, adaptation, &sub);
    HLMatrix targets = source->DoTrafoMatrix(device, nullptr);
    if (rendering != kAbsoluteIntent && rendering != kEngineAbsoluteIntent) {
        HLVector srcBlack, srcWhite, dstBlack, dstWhite;
        RoleBlackAndWhite(*this, "SrcProfile", source.GetPtr(), srcBlack, srcWhite);
        RoleBlackAndWhite(*this, "DstProfile", destination.GetPtr(), dstBlack, dstWhite);
        double distance = 0;
        // The white measured on the print replaces the profile's, but only if a patch lies closer
        // than 1 to the device white. If the nearest one is at a distance of 5, the profile's
        // white stays.
        const int32_t paper = FindNearestColumn(device, HLWhiteOfType(device.GetColorType()), &distance);
        if (paper >= 0 && distance < 1)
            dstWhite = measured.GetCol(paper);
        HLObjectPtr<HLXYZTrafoBase> adapt(HLMakeXYZRenderingTrafo(rendering, 1), true);
        // If there is no adaptation for the rendering, the targets remain as the source predicted
        // them.
        if (adapt.IsValid()) {
            adapt->SetReferencePoints(HLColorConvert(kXYZ, srcBlack), HLColorConvert(kXYZ, srcWhite),
                                      HLColorConvert(kXYZ, dstBlack), HLColorConvert(kXYZ, dstWhite));
            targets = adapt->DoTrafoMatrix(HLColorConvertMatrix(kXYZ, targets), nullptr);
        }
    }

    // Continues where PrepareMeasurements left the bar and gives the optimizer the part up to one
    // half; sampling the table takes the rest.
    sub.SetRange(sub.GetProgress(), 0.5);
    const HLDeviceLinkOptimizer optimizer(method, limit);
    chain->Append(optimizer.Optimize(original.GetPtr(), destination.GetPtr(), device, measured, targets, &sub), true);
    if (HLColorException::IsRequired(flags, 0, rules)) {
        // The types are read while the chain holds nothing but the optimised link, before further
        // steps are put around it.
        const HLColorType in = chain->GetSrcType(), out = chain->GetDstType(in);
        HLObjectPtr<HLColorException> exception(new HLColorException(in, out), true);
        exception->SetFlags(flags | HLExceptionFlags::kFilterExceptions);
        exception->SetTolerance(range);
        exception->SetOptions(rules);
        // The step in front and the exception at the end share one object, so they have to be
        // added as a pair around the optimised link.
        chain->Prepend(new HLSetRefVectorTrafo(exception.GetPtr(), false), true);
        chain->Append(exception.GetPtr(), false);
    }
    // Built from the chain as it stands, exceptions included, and only then put in front of it.
    // Moving this up would build it from a different chain.
    if (flags & HLExceptionFlags::kPreserveTVI)
        chain->Prepend(HLMakePreserveTVIException(chain.GetPtr(), source.GetPtr(), destination.GetPtr()), true);
    // Called when the chain is complete but not yet sampled, so a change made to it here still
    // reaches the table.
    OnOptimizedChain(chain.GetPtr());

    const int32_t save = static_cast<int32_t>(GetOption("SaveProfilerData", "0", false).ToInt64());
    if (save & (4 | 8))
        EmbedMeasurementData(&link, dcsData_, pcsData_, save);
    SetProfileTags(&link);
    link.AddSequenceDescription();
    sub.SetRange(sub.GetProgress(), 1.0);
    link.SetA2B0FromTrafoLinearized(chain.GetPtr(), kLinkEntries, kLinkEntries, grid.a2b[0], false, &sub);
    result_ = link;
}

// Does nothing in this class; the chain goes into the table as it was assembled.
void StrandProfiler::OnOptimizedChain(HLTrafo*) {}

// Runs the CMYK separation setup just to learn the ink total it arrives at; the channel maxima it
// also fills are dropped. Whatever the setup needs in members is undone on the way out.
double StrandProfiler::AutomaticInkTotal()
{
    // Has to come first, because the measurement matrices tested below are members.
    PrepareData();
    // As on the printer road, a reference profile's model stands in for the printer when the
    // caller gave no transform, and serves this calculation only.
    const bool referenceRoad = !deviceTrafo_.IsValid();
    HLObjectPtr<HLTrafo> reference;
    if (referenceRoad)
        reference.Set(GetReferenceTrafo(), true);
    // Measurements count only if there are some and each device value has its colour.
    const bool measured = dcsData_.GetWidth() > 0 && dcsData_.GetWidth() == pcsData_.GetWidth();
    if (referenceRoad && !reference.IsValid() && !measured)
        HLRaise(ArgErr, "the ink total \"Auto\" needs the measurements or the reference profile of the printer",
                kSource, 1470);
    // The destructor does the clean-up, so it also happens when the setup raises an error. A
    // transform supplied by the caller is kept: deviceTrafo_ is cleared only if it was empty on
    // entry.
    struct Restore
    {
        StrandProfiler& profiler;
        bool referenceRoad;
        ~Restore()
        {
            profiler.setupModel_ = SetupModel();
            if (referenceRoad)
                profiler.deviceTrafo_ = HLObjectPtr<HLTrafo>();
        }
    } restore{*this, referenceRoad};
    if (reference.IsValid())
        deviceTrafo_.Set(MakeReferenceModel(reference.GetPtr()), true);
    HLVector inkMax;
    double total = 0;
    SetupCMYKSeparation(inkMax, total, 0, nullptr);
    return total;
}

void StrandProfiler::CalcInkLimitDeviceLink(HLProgress* progress)
{
    using namespace StrandProfilerDeviceLinkLocal;
    HLICCDeviceProfileLink link;
    HLSubProgress sub(progress, 0, 1);
    SetProfileTags(&link);
    link.AddSequenceDescription();

    // Only the exact text "clip" selects the plain limiter; anything else, including the default,
    // gives the scaling one. The 400 is just a starting value that SetInkTotal replaces below.
    HLObjectPtr<HLInkLimitTrafo> limiter(
        GetOption("InkLimitMode", "0", false) == "clip" ? new HLInkLimitTrafo(400, HLVector()) : new HLScaledInkLimitTrafo(400),
        true);
    HLVector channelLimits;
    channelLimits.FromString(GetOption("InkLimitChannel", "100 100 100 100", true));
    HLVector inkMax;
    inkMax.FromString(GetOption("InkMax", "100 100 100 100", true));
    // Unless RGB is asked for, the number of channel limits decides the colour type: the default
    // of four numbers gives a four-channel link, six numbers a six-channel one.
    const HLColorType type = GetOption("InkLimitRGB", "0", false).ToInt64() != 0
                                 ? HLColorTypes::kRGB
                                 : HLColorTypeForChannels(channelLimits.GetDim());
    const HLString totalText = GetOption("InkTotal", "400", true);
    // "Auto" is the total the printer road chooses for the measurements; a number of 0 or less
    // the limiter keeps as 200 %.
    const double total = totalText.CompareNoCase("Auto") == 0 ? AutomaticInkTotal() : totalText.ToDouble();
    limiter->SetChannelLimits(channelLimits);
    limiter->SetInkTotal(total);
    limiter->SetLimits(inkMax);
    // Prepare comes after the channel limits, the total and the maxima, so that it finds all of
    // them set.
    limiter->Prepare(type);

    // The limiter answers every type: the chain gives the table its colour spaces.
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(new HLDefaultColorTrafo(type, type), true);
    chain->Append(limiter.GetPtr(), false);
    chain->Append(new HLDefaultColorTrafo(type, type), true);
    const StrandGridSizes grid = GetGridSizes(type);
    // No earlier step moves the bar, so writing the table covers its whole range.
    link.SetA2B0FromTrafoLinearized(chain.GetPtr(), kLinkEntries, kLinkEntries, grid.a2b[0], false, &sub);
    result_ = link;
}
