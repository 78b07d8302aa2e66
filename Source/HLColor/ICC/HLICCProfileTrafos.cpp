// The transforms of a profile per rendering intent: the ICC tables with their fall-backs, the
// absolute colorimetric white-point scaling, the XYZ rendering intents, and sampled tables.
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLFastInkTrafo.h"
#include "HLColor/HLMarkOOGTrafo.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLColor/ICC/HLICC4LutTrafos.h"
#include "HLColor/ICC/HLICCEmbeddedData.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafoList.h"

namespace HLICCProfileTrafosLocal {

constexpr const char* kSource = "Source/HLColor/HLICCProfile";
constexpr int32_t kMarkOutOfGamut = 0x40;
constexpr int32_t kHeaderIntent = 20;

HLObjectPtr<HLTrafo> Owned(HLTrafo* trafo)
{
    return HLObjectPtr<HLTrafo>(trafo, true);
}

// The members adopted in order; nulls are skipped.
HLTrafo* Chain(HLTrafo* a, HLTrafo* b, HLTrafo* c = nullptr)
{
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    for (HLTrafo* t : {a, b, c})
        if (t)
            list->Append(t, true);
    HLTrafoList* result = list.GetPtr();
    result->AddRef();
    return result;
}

HLVector ToXYZ(const HLVector& color)
{
    return HLColorConvert(HLColorTypes::kXYZ, color);
}

int32_t ResolveIntent(const HLICCProfile& profile, int32_t intent)
{
    intent &= ~kMarkOutOfGamut;
    return intent == kHeaderIntent ? static_cast<int32_t>(profile.GetHeader()->intent) : intent;
}

// A CIE side other than 'Lab ' is sampled through a conversion from 'Lab ' (see SampleChain).
bool SamplesThroughLab(HLColorType side)
{
    return HLIsCIEColorType(side) && side != HLColorTypes::kLab && HLColorTypeChannels(side) == 3;
}

// The grid of step 4: the A2B tag's own grid when rounding it up still gives fewer points than
// asked for. A table sampled on 'Lab ' in front of an XYZ tag does not share the tag's grid, so
// there the tag's points say nothing about the points the table needs (a matrix profile's two
// points would bend every colour); the requested grid stays.
int32_t ChooseGrid(HLICCProfile& profile, int32_t intent, int32_t gridPoints, HLColorType side)
{
    if (gridPoints != kHLLinkNoTable && SamplesThroughLab(side))
        return gridPoints;
    const int32_t m = profile.GetGridPoints(profile.GetA2BSignature(intent));
    const int32_t channels = HLColorTypeChannels(profile.GetColorSpace());
    if (m > 0 && HLRoundUpGridPoints(m) < HLLinkGridPoints(channels, gridPoints))
        return m;
    return gridPoints;
}

// The chain sampled into a 16-bit device link on 'Lab ' at its CIE side; the link keeps no
// reference to the chain once its table is filled. A chain that takes any type (its first member
// converts) is given the profile's side as its input type.
HLTrafo* SampleChain(HLTrafo* chain, HLColorType side, int32_t gridPoints)
{
    HLObjectPtr<HLTrafo> hold(chain, true);
    const HLColorType in = chain->GetSrcType() ? chain->GetSrcType() : side;
    const HLColorType out = chain->GetDstType(in);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    if (SamplesThroughLab(in))
        list->Append(new HLDefaultColorTrafo(HLColorTypes::kLab, in), true);
    else if (!chain->GetSrcType())
        list->Append(new HLDefaultColorTrafo(in, in), true);
    list->Append(chain, false);
    if (SamplesThroughLab(out))
        list->Append(new HLDefaultColorTrafo(out, HLColorTypes::kLab), true);
    HLObjectPtr<HLLinkGenericTrafo> table(new HLLinkGenericTrafo(), true);
    table->BuildFromTrafo(list.GetPtr(), gridPoints, 0, nullptr);
    table->AddRef();
    return table.GetPtr();
}

// The table of the intent and the XYZ rendering transform of the code around it, toward the PCS
// (t, r, conversion to the PCS) or toward the device (r, t). The reference points are named by
// side: those of the device side are the rendering's source for A2B and its destination for B2A.
HLTrafo* RenderingTrafo(HLICCProfile& profile, int32_t intent, bool toPCS)
{
    if (!HLIsCIEColorType(profile.GetPCS()))
        return toPCS ? profile.GetA2B0Trafo(intent) : profile.GetB2A0Trafo(intent);
    HLObjectPtr<HLXYZTrafoBase> r(HLMakeXYZRenderingTrafo(intent, 1), true);
    if (!r.IsValid())
        HLRaise(TrafoCreationErr, nullptr, kSource, 1210);
    const HLVector zero(3, HLColorTypes::kXYZ, 0.0, 0.0, 0.0);
    HLVector deviceBlack = zero, deviceWhite = HLMakeD50White(), pcsBlack = zero, pcsWhite = HLMakeD50White();
    auto perceptual = toPCS ? &HLICCProfile::GetA2B0Trafo : &HLICCProfile::GetB2A0Trafo;
    auto colorimetric = toPCS ? &HLICCProfile::GetA2B1Trafo : &HLICCProfile::GetB2A1Trafo;
    HLObjectPtr<HLTrafo> t;
    switch (intent) {
    case 9:
    case 10: {
        t = Owned((profile.*(intent == 9 ? perceptual : colorimetric))(intent));
        HLVector black;
        if (toPCS)
            profile.DetectBlackPoint(black, intent == 9 ? 0 : 1, nullptr, true);
        else
            profile.DetectDestinationBlackPoint(black, intent == 9 ? 0 : 1, nullptr, true);
        deviceBlack = ToXYZ(black);
        break;
    }
    case 11:
    case 12:
        t = Owned((profile.*(intent == 11 ? perceptual : colorimetric))(intent));
        pcsWhite = profile.GetWhitePoint(true);
        break;
    default:
        t = Owned(toPCS ? profile.GetAbsoluteA2BTrafo(intent) : profile.GetAbsoluteB2ATrafo(intent));
        deviceBlack = ToXYZ(profile.CalcRoundTripBlack(0, 3));
        deviceWhite = profile.GetWhitePoint(true);
        break;
    }
    t->AddRef();
    r->AddRef();
    if (!toPCS) {
        r->SetReferencePoints(pcsBlack, pcsWhite, deviceBlack, deviceWhite);
        return Chain(r.GetPtr(), t.GetPtr());
    }
    r->SetReferencePoints(deviceBlack, deviceWhite, pcsBlack, pcsWhite);
    const HLColorType rOut = r->GetDstType(0);
    return Chain(t.GetPtr(), r.GetPtr(), new HLDefaultColorTrafo(rOut, profile.GetPCS()));
}

// The exact chain, or (for any grid but -3) its sampled table; the chain's reference passes on.
HLTrafo* FinishTrafo(HLICCProfile& profile, HLTrafo* t, int32_t intent, int32_t gridPoints, int32_t* usedGridPoints,
                     HLColorType side)
{
    if (gridPoints == kHLLinkNoTable && !usedGridPoints)
        return t;
    HLObjectPtr<HLTrafo> hold(t, true);
    const int32_t grid = ChooseGrid(profile, intent, gridPoints, side);
    if (usedGridPoints)
        *usedGridPoints = grid == kHLLinkNoTable ? 0 : grid;
    hold->AddRef();
    return grid == kHLLinkNoTable ? t : SampleChain(t, side, grid);
}

// Passes reports on and remembers whether the receiver stopped the work by raising, so that a
// host's abort is told apart from a failing fit.
class AbortWatch : public HLProgress
{
public:
    explicit AbortWatch(HLProgress* target) : target_(target) {}
    void SetProgress(double fraction) override { Pass([&] { target_->SetProgress(fraction); }); }
    void SetStatus(int32_t status) override { Pass([&] { target_->SetStatus(status); }); }
    bool Aborted() const { return aborted_; }

private:
    template <class Call>
    void Pass(const Call& call)
    {
        try {
            call();
        } catch (...) {
            aborted_ = true;
            throw;
        }
    }

    HLProgress* target_;
    bool aborted_ = false;
};

// The device-to-Lab model of the embedded samples; null when the profile carries no usable pairs.
// Intents other than absolute colorimetry first map the measured paper to D50 and the profile's
// black to zero through the intent's XYZ rendering.
HLTrafo* FitEmbeddedData(HLICCProfile& profile, int32_t intent, int32_t method, HLProgress* progress)
{
    const HLMatrix device = HLGetProfileMeasurementData(&profile, kHLMeasurementCxFFallback, nullptr);
    HLMatrix measured =
        HLGetProfileMeasurementData(&profile, kHLMeasurementCxFFallback | kHLMeasurementMeasured, nullptr);
    if (device.GetWidth() < 1 || device.GetWidth() != measured.GetWidth())
        return nullptr;
    if (intent != 3) {
        HLObjectPtr<HLXYZTrafoBase> r(HLMakeXYZRenderingTrafo(intent, 1), true);
        if (!r.IsValid())
            HLRaise(TrafoCreationErr, nullptr, kSource, 1310);
        double distance = 0;
        const int32_t paper = FindNearestColumn(device, HLWhiteOfType(device.GetColorType()), &distance);
        if (paper < 0)
            HLRaise(TrafoCreationErr, nullptr, kSource, 1312);
        measured = HLColorConvertMatrix(HLColorTypes::kXYZ, measured);
        const HLVector zero(3, HLColorTypes::kXYZ, 0.0, 0.0, 0.0);
        r->SetReferencePoints(ToXYZ(profile.GetBlackPoint(false)), measured.GetCol(paper), zero, HLMakeD50White());
        measured = r->DoTrafoMatrix(measured, nullptr);
    }
    const HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, measured);
    if (method != 1)
        return HLMakeSampleTrafo(device, lab, 0, 0, progress);
    HLObjectPtr<HLFastInkTrafo> model(new HLFastInkTrafo(), true);
    model->Build(device, lab, progress);
    model->AddRef();
    return model.GetPtr();
}

}  // namespace HLICCProfileTrafosLocal

HLTrafo* HLICCProfile::GetA2B0Trafo(int32_t intent)
{
    if (FindTag(HLICCSig("A2B0"), true))
        return CreateLutTrafo(HLICCSig("A2B0"));
    if (GetColorSpace() == HLColorTypes::kRGB)
        return CreateRGBToXYZTrafo(intent);
    if (GetColorSpace() == HLColorTypes::kGray)
        return CreateGrayTRCTrafo(true);
    HLRaise(MissingICCTag, "the profile has no tag A2B0, the table from its device values to colours",
            HLICCProfileTrafosLocal::kSource, 1110);
}

HLTrafo* HLICCProfile::GetB2A0Trafo(int32_t intent)
{
    if (FindTag(HLICCSig("B2A0"), true))
        return CreateLutTrafo(HLICCSig("B2A0"));
    if (GetColorSpace() == HLColorTypes::kRGB)
        return CreateXYZToRGBTrafo(intent);
    if (GetColorSpace() == HLColorTypes::kGray)
        return CreateGrayTRCTrafo(false);
    HLRaise(MissingICCTag, "the profile has no tag B2A0, the table from colours to its device values",
            HLICCProfileTrafosLocal::kSource, 1130);
}

HLTrafo* HLICCProfile::GetA2B1Trafo(int32_t intent)
{
    return FindTag(HLICCSig("A2B1"), true) ? CreateLutTrafo(HLICCSig("A2B1")) : GetA2B0Trafo(intent);
}

HLTrafo* HLICCProfile::GetB2A1Trafo(int32_t intent)
{
    return FindTag(HLICCSig("B2A1"), true) ? CreateLutTrafo(HLICCSig("B2A1")) : GetB2A0Trafo(intent);
}

HLTrafo* HLICCProfile::GetA2B2Trafo(int32_t intent)
{
    return FindTag(HLICCSig("A2B2"), true) ? CreateLutTrafo(HLICCSig("A2B2")) : GetA2B0Trafo(intent);
}

HLTrafo* HLICCProfile::GetB2A2Trafo(int32_t intent)
{
    return FindTag(HLICCSig("B2A2"), true) ? CreateLutTrafo(HLICCSig("B2A2")) : GetB2A0Trafo(intent);
}

HLTrafo* HLICCProfile::GetAbsoluteA2BTrafo(int32_t intent)
{
    using namespace HLICCProfileTrafosLocal;
    HLObjectPtr<HLTrafo> t = Owned(GetA2B1Trafo(intent));
    if (!HLIsDeviceColorType(GetColorSpace()) || !HLIsCIEColorType(GetPCS())) {
        t->AddRef();
        return t.GetPtr();
    }
    auto* white = new HLWhiteXYZTrafo(HLMakeD50White(), GetWhitePoint(true), 0);
    HLColorType whiteOut = white->GetDstType(0);
    t->AddRef();
    return Chain(t.GetPtr(), white, new HLDefaultColorTrafo(whiteOut, GetPCS()));
}

HLTrafo* HLICCProfile::GetAbsoluteB2ATrafo(int32_t intent)
{
    using namespace HLICCProfileTrafosLocal;
    HLObjectPtr<HLTrafo> t = Owned(GetB2A1Trafo(intent));
    t->AddRef();
    if (!HLIsDeviceColorType(GetColorSpace()) || !HLIsCIEColorType(GetPCS()))
        return t.GetPtr();
    return Chain(new HLWhiteXYZTrafo(GetWhitePoint(true), HLMakeD50White(), 0), t.GetPtr());
}

HLTrafo* HLICCProfile::GetRenderingA2BTrafo(int32_t intent)
{
    return HLICCProfileTrafosLocal::RenderingTrafo(*this, intent, true);
}

HLTrafo* HLICCProfile::GetRenderingB2ATrafo(int32_t intent)
{
    return HLICCProfileTrafosLocal::RenderingTrafo(*this, intent, false);
}

HLTrafo* HLICCProfile::CreateDeviceToPCSTrafo(int32_t intent, int32_t gridPoints, int32_t* usedGridPoints)
{
    using namespace HLICCProfileTrafosLocal;
    intent = ResolveIntent(*this, intent);
    HLTrafo* t = nullptr;
    switch (intent) {
    case 0: t = GetA2B0Trafo(0); break;
    case 1: t = GetA2B1Trafo(1); break;
    case 2: t = GetA2B2Trafo(2); break;
    case 3:
    case 19: t = GetAbsoluteA2BTrafo(intent); break;
    default: t = GetRenderingA2BTrafo(intent); break;
    }
    if (!t)
        HLRaise(TrafoCreationErr, nullptr, kSource, 1020);
    return FinishTrafo(*this, t, intent, gridPoints, usedGridPoints, GetColorSpace());
}

HLTrafo* HLICCProfile::CreatePCSToDeviceTrafo(int32_t intent, int32_t gridPoints, int32_t* usedGridPoints)
{
    using namespace HLICCProfileTrafosLocal;
    const bool mark = (intent & kMarkOutOfGamut) != 0;
    intent = ResolveIntent(*this, intent);
    HLTrafo* t = nullptr;
    switch (intent) {
    case 0: t = GetB2A0Trafo(0); break;
    case 1: t = GetB2A1Trafo(1); break;
    case 2: t = GetB2A2Trafo(2); break;
    case 3:
    case 19: t = GetAbsoluteB2ATrafo(intent); break;
    default: t = GetRenderingB2ATrafo(intent); break;
    }
    if (!t)
        HLRaise(TrafoCreationErr, nullptr, kSource, 1060);
    if (mark) {
        HLObjectPtr<HLTrafo> forward(t, true);
        HLTrafo* back = CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr);
        forward->AddRef();
        t = new HLMarkOOGTrafo(forward.GetPtr(), back, true);
    }
    return FinishTrafo(*this, t, intent, gridPoints, usedGridPoints, GetPCS());
}

HLTrafo* HLICCProfile::CreateSampledDeviceToPCSTrafo(int32_t intent, int32_t method, HLProgress* progress)
{
    using namespace HLICCProfileTrafosLocal;
    intent = ResolveIntent(*this, intent);
    AbortWatch watch(progress);
    HLObjectPtr<HLTrafo> result;
    try {
        result.Set(FitEmbeddedData(*this, intent, method, progress ? &watch : nullptr), true);
    } catch (const HLError&) {
        // Unusable data or a failing fit leave the exact transform; a cancelled fit stays cancelled.
        if (watch.Aborted())
            throw;
    }
    if (!result.IsValid())
        result.Set(CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
    if (progress)
        progress->SetProgress(1.0);
    result->AddRef();
    return result.GetPtr();
}
