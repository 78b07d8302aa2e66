// The device-link routines of the profiler: "OptimizeDeviceLink" corrects an existing link from
// measurements of a print made through it, "InkLimitDeviceLink" writes a device-to-device link
// that only applies ink limits.
#include <cmath>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/Separation/HLDeviceLinkAuxTrafos.h"
#include "HLColor/Separation/HLDeviceValueRefiner.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "Strandmere/Profiler/StrandProfilerFilters.h"

namespace StrandProfilerDeviceLinkLocal {

constexpr int32_t kLinkEntries = 256;
// The intents whose targets are taken as the source predicts them.
constexpr int32_t kAbsoluteIntent = 3;
constexpr int32_t kEngineAbsoluteIntent = 18;
constexpr int32_t kModelOnly = -3;

// The black and white of a role: from its profile object when there is one, else what its
// transform gives for the black and white of its input type.
void RoleBlackAndWhite(StrandProfiler& profiler, const char* role, HLTrafo* trafo, HLVector& black, HLVector& white)
{
    HLObjectPtr<HLICCProfile> profile(profiler.GetRoleProfile(role), true);
    if (profile.IsValid()) {
        black = profile->GetBlackPoint(true);
        white = profile->GetWhitePoint(false);
        return;
    }
    const HLColorType type = trafo->GetSrcType();
    black = trafo->DoTrafo(HLBlackOfType(type, 0));
    white = trafo->DoTrafo(HLWhiteOfType(type));
}

}  // namespace StrandProfilerDeviceLinkLocal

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

    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);
    const StrandGridSizes grid = GetGridSizes(device.GetColorType());
    const int32_t rendering = static_cast<int32_t>(GetOption("Rendering", "0", false).ToInt64());
    const int32_t flags =
        static_cast<int32_t>(GetOption("DLExceptions", "0", false).ToInt64() |
                             GetOption("DLOptimizeExceptions", "0", false).ToInt64());
    HLString rules = GetOption("DLExceptionList", HLString(), false);
    if (!rules.IsEmpty()) {
        HLString prefix;
        prefix.Format("GridSize %d\n", grid.a2b[0]);
        prefix += rules;
        rules = prefix;
    }
    const HLString rangeText = GetOption("DLExceptionRange", HLString(), false);
    const double range = rangeText.IsEmpty() ? 0.01 : rangeText.ToDouble() * 0.01;
    if (!source.IsValid() || !destination.IsValid() || !original.IsValid())
        HLRaise(ArgErr, "OptimizeDeviceLink needs SrcProfile, DstProfile and Src2DstProfile", kSource, 1420);

    // A profile's table transform may leave its source type open: the data's type fills it.
    const HLColorType deviceType = device.GetColorType();
    if (original->GetSrcType() == 0) {
        HLObjectPtr<HLTrafoList> typed(new HLTrafoList(), true);
        typed->Append(new HLDefaultColorTrafo(deviceType, deviceType), true);
        typed->Append(original.GetPtr(), false);
        original.Set(typed.GetPtr(), false);
    }
    HLMatrix adaptation;
    PrepareMeasurements(device, measured, adaptation, &sub);
    HLMatrix targets = source->DoTrafoMatrix(device, nullptr);
    if (rendering != kAbsoluteIntent && rendering != kEngineAbsoluteIntent) {
        HLVector srcBlack, srcWhite, dstBlack, dstWhite;
        RoleBlackAndWhite(*this, "SrcProfile", source.GetPtr(), srcBlack, srcWhite);
        RoleBlackAndWhite(*this, "DstProfile", destination.GetPtr(), dstBlack, dstWhite);
        double distance = 0;
        const int32_t paper = FindNearestColumn(device, HLWhiteOfType(device.GetColorType()), &distance);
        if (paper >= 0 && distance < 1)
            dstWhite = measured.GetCol(paper);
        HLObjectPtr<HLXYZTrafoBase> adapt(HLMakeXYZRenderingTrafo(rendering, 1), true);
        if (adapt.IsValid()) {
            adapt->SetReferencePoints(HLColorConvert(kXYZ, srcBlack), HLColorConvert(kXYZ, srcWhite),
                                      HLColorConvert(kXYZ, dstBlack), HLColorConvert(kXYZ, dstWhite));
            targets = adapt->DoTrafoMatrix(HLColorConvertMatrix(kXYZ, targets), nullptr);
        }
    }

    sub.SetRange(sub.GetProgress(), 0.5);
    const HLDeviceLinkOptimizer optimizer(method, limit);
    chain->Append(optimizer.Optimize(original.GetPtr(), destination.GetPtr(), device, measured, targets, &sub), true);
    if (HLColorException::IsRequired(flags, 0, rules)) {
        const HLColorType in = chain->GetSrcType(), out = chain->GetDstType(in);
        HLObjectPtr<HLColorException> exception(new HLColorException(in, out), true);
        exception->SetFlags(flags | HLExceptionFlags::kFilterExceptions);
        exception->SetTolerance(range);
        exception->SetOptions(rules);
        chain->Prepend(new HLSetRefVectorTrafo(exception.GetPtr(), false), true);
        chain->Append(exception.GetPtr(), false);
    }
    if (flags & HLExceptionFlags::kPreserveTVI)
        chain->Prepend(HLMakePreserveTVIException(chain.GetPtr(), source.GetPtr(), destination.GetPtr()), true);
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

void StrandProfiler::OnOptimizedChain(HLTrafo*) {}

void StrandProfiler::CalcInkLimitDeviceLink(HLProgress* progress)
{
    using namespace StrandProfilerDeviceLinkLocal;
    HLICCDeviceProfileLink link;
    HLSubProgress sub(progress, 0, 1);
    SetProfileTags(&link);
    link.AddSequenceDescription();

    HLObjectPtr<HLInkLimitTrafo> limiter(
        GetOption("InkLimitMode", "0", false) == "clip" ? new HLInkLimitTrafo(400, HLVector()) : new HLScaledInkLimitTrafo(400),
        true);
    HLVector channelLimits;
    channelLimits.FromString(GetOption("InkLimitChannel", "100 100 100 100", true));
    HLVector inkMax;
    inkMax.FromString(GetOption("InkMax", "100 100 100 100", true));
    const HLColorType type = GetOption("InkLimitRGB", "0", false).ToInt64() != 0
                                 ? HLColorTypes::kRGB
                                 : HLColorTypeForChannels(channelLimits.GetDim());
    // A total of 0 or less ("Auto" reads 0) limits no total.
    double total = GetOption("InkTotal", "400", true).ToDouble();
    if (total <= 0)
        total = 100.0 * HLColorTypeChannels(type);
    limiter->SetChannelLimits(channelLimits);
    limiter->SetInkTotal(total);
    limiter->SetLimits(inkMax);
    limiter->Prepare(type);

    // The limiter answers every type: the chain gives the table its colour spaces.
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(new HLDefaultColorTrafo(type, type), true);
    chain->Append(limiter.GetPtr(), false);
    chain->Append(new HLDefaultColorTrafo(type, type), true);
    const StrandGridSizes grid = GetGridSizes(type);
    link.SetA2B0FromTrafoLinearized(chain.GetPtr(), kLinkEntries, kLinkEntries, grid.a2b[0], false, &sub);
    result_ = link;
}
