// The profile type "MergeDeviceLink": a device link whose source side is the profiler's
// ink-mixing model of the measurements and whose destination is "DstProfile", or the mix-ink
// conversion of the extra inks when "MergeMethod" asks for it.
#include "Strandmere/Profiler/StrandProfilerMergeLink.h"

#include <algorithm>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"

namespace StrandProfilerMergeLinkLocal {

constexpr int32_t kLinkEntries = 256;
constexpr int32_t kDeviceToPCS = 0;
constexpr int32_t kModelOnly = -3;
constexpr int32_t kAbsoluteIntent = 3;
constexpr double kExceptionRange = 0.1;
constexpr double kBypassBlack = 100.0;

// The model predicts colours as measured, on its own paper; a destination table of an ICC
// intent other than the absolute one answers in the PCS of that intent. The model goes through
// the rendering the printer road gives its own tables (its paper and the separation's black to
// the PCS reference, with the options' compression), so that the link compares like with like.
// The absolute intent and the engine's own intents work on the measured colours; a model
// without inks has no paper to render and is left for the link's build to refuse.
HLObjectPtr<HLTrafo> MergeLinkRenderedModel(StrandProfiler& profiler, HLTrafo* model,
                                            HLColorSeparationBase* separation, int32_t intent)
{
    HLObjectPtr<HLTrafo> rendered(model, false);
    if ((intent != 0 && intent != 1 && intent != 2) || model->GetSrcDim() == 0)
        return rendered;
    HLICCProfilePrtr media;
    media.SetSeparation(separation, false);
    profiler.SetPrinterRendering(&media);
    media.SetXYZTag(HLICCSig("wtpt"), model->DoTrafo(HLWhiteOfType(model->GetSrcType())));
    media.SetXYZTag(HLICCSig("bkpt"), media.GetSeparationBlack(model));
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    list->Append(model, false);
    list->Append(new HLDefaultColorTrafo(0, HLColorTypes::kXYZ), true);
    list->Append(media.MakeRenderingTrafo(intent, true), true);
    rendered.Set(list.GetPtr(), false);
    return rendered;
}

// A destination's saturation tables map the colours it cannot print onto its gamut in their own
// way; the link's inversion alone takes the nearest colour, the colorimetric answer that the
// perceptual link gives after the model's own rendering. A colour is taken through the
// destination's tables of the intent and back: one that lands within kPrintedDistance of itself
// is one the destination prints (the tables' own round trip errs that much) and stays; one that
// lands kMappedDistance or more away goes where the tables put it; between them it moves part of
// the way, so that the link stays smooth at the gamut's edge.
class MergeLinkDestinationRoad : public HLTrafo
{
public:
    MergeLinkDestinationRoad(HLTrafo* toDevice, HLTrafo* toPCS) : toDevice_(toDevice), toPCS_(toPCS) {}

    HLVector DoTrafo(const HLVector& in) override
    {
        const HLVector landed = HLColorConvert(in.GetColorType(), toPCS_->DoTrafo(toDevice_->DoTrafo(in)));
        const double distance = difference_.Distance(in, landed);
        if (distance <= kPrintedDistance)
            return in;
        const double w = std::min((distance - kPrintedDistance) / (kMappedDistance - kPrintedDistance), 1.0);
        HLVector out(in);
        out.Detach();
        for (int32_t i = 0; i < out.GetDim(); ++i)
            out[i] = in.Get(i) + w * (landed.Get(i) - in.Get(i));
        return out;
    }

private:
    static constexpr double kPrintedDistance = 2.0;
    static constexpr double kMappedDistance = 5.0;
    HLObjectPtr<HLTrafo> toDevice_;
    HLObjectPtr<HLTrafo> toPCS_;
    const HLColorDifference difference_{kDeltaE2000};
};

// The rendered model, for the saturation intent followed by the destination's road of that
// intent (the tables ICC reads for it) when the destination is a profile.
HLObjectPtr<HLTrafo> MergeLinkSourceSide(HLTrafo* rendered, HLICCProfile* destination, int32_t intent)
{
    HLObjectPtr<HLTrafo> side(rendered, false);
    if (!destination || intent != 2)
        return side;
    HLObjectPtr<HLTrafo> toDevice, toPCS;
    try {
        toDevice.Set(destination->CreatePCSToDeviceTrafo(intent, kModelOnly, nullptr), true);
        toPCS.Set(destination->CreateDeviceToPCSTrafo(intent, kModelOnly, nullptr), true);
    } catch (const HLError&) {
        // A destination without tables for the intent leaves the link's own inversion alone.
        return side;
    }
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    list->Append(rendered, false);
    list->Append(new MergeLinkDestinationRoad(toDevice.GetPtr(), toPCS.GetPtr()), true);
    side.Set(list.GetPtr(), false);
    return side;
}

}  // namespace StrandProfilerMergeLinkLocal

StrandMergeLinkExceptions StrandMergeLinkExceptionFlags(bool sameProfile, bool withAbstract, HLColorType sourceType,
                                                        int32_t method)
{
    using namespace HLExceptionFlags;
    StrandMergeLinkExceptions e;
    if (!sameProfile)
        return e;
    e.flags = kNoLinearization;
    if (withAbstract)
        return e;
    e.flags |= kFullCMY | kPurePrimaries | kFullRGB | kPureWhite | kPureSecondaries;
    const bool keepsSeparation = method == HLDeviceLinkMethod::kKeepSeparation ||
                                 method == HLDeviceLinkMethod::kMaximizeBlack ||
                                 method == HLDeviceLinkMethod::kNormalize;
    if (sourceType != HLColorTypes::kRGB && keepsSeparation) {
        e.flags |= kDuplex | kLimitPrimaries | kTriplexBelowTAC;
        e.optimisation = kFilterExceptions | kLimitPrimaries | kTriplex;
    }
    return e;
}

int32_t StrandLinkQualityLevel(int32_t option, int32_t gridPoints)
{
    if (option != 0)
        return 4 - option;
    if (gridPoints < 4)
        return 0;
    if (gridPoints <= 5)
        return 3;
    return gridPoints == 6 ? 2 : 1;
}

void StrandProfiler::CalcMergeDeviceLink(HLProgress* progress)
{
    using namespace StrandProfilerMergeLinkLocal;
    using namespace HLColorTypes;
    if (GetOption("MergeMethod", "0", true).ToLong() != 0) {
        CalcMixInkConversion(progress);
        return;
    }
    HLSubProgress sub(progress, 0, 1);
    HLICCDeviceProfileLink link;
    const int32_t intent = GetRenderingOption(0);
    HLObjectPtr<HLICCProfile> source(GetRoleProfile("SrcProfile"), true);
    HLObjectPtr<HLICCProfile> destination(GetRoleProfile("DstProfile"), true);
    HLObjectPtr<HLICCProfile> abstract(GetRoleProfile("AbstProfile"), true);
    HLObjectPtr<HLTrafo> sourceTrafo, destinationTrafo, abstractTrafo;
    if (!source.IsValid())
        sourceTrafo.Set(GetRoleTrafo("SrcProfile", intent, kDeviceToPCS), true);
    if (!destination.IsValid())
        destinationTrafo.Set(GetRoleTrafo("DstProfile", intent, kDeviceToPCS), true);
    if (!abstract.IsValid())
        abstractTrafo.Set(GetRoleTrafo("AbstProfile", intent, kModelOnly), true);
    const int32_t oogMethod = HLColorDifferenceMethodFromName(GetOption("OOGMethod", "dE00", true).GetCString());
    const HLColorType sourceType =
        source.IsValid() ? source->GetColorSpace() : (sourceTrafo.IsValid() ? sourceTrafo->GetSrcType() : 0);

    const int32_t grid = GetGridSizes(sourceType).a2b[0];
    const int32_t quality = StrandLinkQualityLevel(GetOption("DLQuality", "0", false).ToLong(), grid);
    // The separation sets the ink limits up first (total 0: from the options). It models the
    // printer by the destination, whose table takes untyped values: the destination's colour
    // space types them for the set-up.
    HLVector inkMax;
    double inkTotal = 0.0;
    HLObjectPtr<HLColorSeparationBase> separation;
    HLObjectPtr<HLTrafo> printer = deviceTrafo_;
    if (!printer.IsValid() && destination.IsValid()) {
        HLObjectPtr<HLTrafo> table(GetRoleTrafo("DstProfile", kAbsoluteIntent, kModelOnly), true);
        if (table.IsValid() && table->GetSrcType() == 0) {
            const HLColorType space = destination->GetColorSpace();
            HLObjectPtr<HLTrafo> entry(new HLDefaultColorTrafo(space, space), true);
            table.Set(new HLTrafoList(entry.GetPtr(), table.GetPtr()), true);
        }
        printer = table;
    }
    StrandWithLentTrafo(deviceTrafo_, printer.GetPtr(),
                        [&] { separation.Set(MakeSeparation(inkMax, inkTotal, 0, nullptr), true); });
    HLObjectPtr<HLMultiColorGeneration> generation(CreateMultiColorGeneration("0"), true);

    SetProfileTags(&link);
    link.AddSequenceDescription();
    const int32_t method = GetOption("DLType", "1", false).ToLong();
    const bool withAbstract = !GetOption("AbstProfile", HLString(), false).IsEmpty();
    const StrandMergeLinkExceptions exceptions =
        StrandMergeLinkExceptionFlags(IsSameProfile("SrcProfile", "DstProfile"), withAbstract, sourceType, method);

    HLObjectPtr<HLDeviceLinkTrafo> merged(new HLDeviceLinkTrafo(), true);
    merged->SetMethod(method);
    merged->SetRendering(intent, 0, 0);
    merged->SetSrcProfile(source.GetPtr(), sourceTrafo.GetPtr(), false);
    merged->SetDstProfile(destination.GetPtr(), destinationTrafo.GetPtr(), false);
    merged->SetAbstProfile(abstract.GetPtr(), abstractTrafo.GetPtr(), false);
    merged->SetDstInkLimits(inkMax, inkTotal, 1);
    merged->SetSeparation(separation.GetPtr(), false);
    merged->SetMultiColorGeneration(generation.GetPtr(), false);
    merged->SetQuality(quality, 0);
    merged->SetExceptions(exceptions.flags, exceptions.optimisation, kExceptionRange, kBypassBlack, HLString());
    merged->SetOOGMethod(oogMethod, -1);

    // The mixing model over the source: an RGB source is mixed as CMY, so its model goes
    // through CMY -> RGB and the source's own transform to reach colours. Any other source is
    // modelled from the measured inks alone (an empty chain would convert to nothing).
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    if (sourceType == kRGB) {
        chain->Append(new HLDefaultColorTrafo(kCMY, kRGB), true);
        if (merged->GetSrcTrafo())
            chain->Append(merged->GetSrcTrafo(), false);
    }
    HLObjectPtr<HLMergeInk2ColorTrafo> model(CreateMixInkModel(chain->GetCount() > 0 ? chain.GetPtr() : nullptr),
                                             true);
    // The model stands for the source side: the link converts through it, in the PCS of the
    // intent. The source profile's ink maximum stays with the link.
    const HLObjectPtr<HLTrafo> rendered = MergeLinkRenderedModel(*this, model.GetPtr(), separation.GetPtr(), intent);
    merged->SetSrcTrafo(MergeLinkSourceSide(rendered.GetPtr(), destination.GetPtr(), intent).GetPtr(), false);

    sub.SetRange(sub.GetProgress(), 0.8);
    merged->Build(&sub);
    sub.SetRange(sub.GetProgress(), 1.0);
    link.SetA2B0FromTrafoLinearized(merged.GetPtr(), kLinkEntries, kLinkEntries, grid, true, &sub);
    if (sourceType == kRGB) {
        // The table takes RGB values: its input curves undo the CMY form of the model.
        HLFilterICCProfile filter;
        filter.SetProfile(&link, false);
        filter.SetTrafo(new HLInvertCMYTrafo(merged->GetSrcType()), true);
        filter.FilterTagCurves(HLICCSig("A2B0"), true);
        if (link.GetColorSpace() == HLICCSig("CMY "))
            link.GetHeader()->colorSpace = HLICCSig("RGB ");
    }
    SetChannelInfoTags(&link, nullptr, model.GetPtr(), false);
    SetChannelInfoTags(&link, destination.GetPtr(), destinationTrafo.GetPtr(), true);
    result_ = link;
}
