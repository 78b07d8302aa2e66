// The black generation of an output profile: the options "BlackGeneration", "InkMax", "InkTotal"
// and their companions become a separation, with the ink maximum and the total resolved against
// the printer model or a destination profile; a black generation can also be taken over from an
// existing printer profile.
#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/Separation/HLAutoSeparation.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfilerSeparationLocal {

constexpr int32_t kProfileFileType = 2;
constexpr int32_t kModelOnly = -3;
// The device models: the chosen kind, smoothed, for analyses; scattered interpolation where
// only the black point is looked at.
constexpr int32_t kSmoothModel = HLSampleTrafo::kSmooth;
constexpr int32_t kScatteredModel = 1;
constexpr int32_t kClipNoMinimum = 16;
constexpr const char* kDefaultInkMax = "100 100 100 100";
// The CMY grid on which the most ink a device link's separation gives is found: its solids and
// overprints lie on it, and it is finer than the links' own tables usually are.
constexpr int32_t kLinkTotalSteps = 17;

// What a black-generation name builds: a GCR curve of an exponent, its smooth form, or a
// separation of the factory under its own spelling.
struct SeparationKind
{
    const char* name;
    const char* factoryName;
    bool smooth;
    double exponent;
};

constexpr SeparationKind kSeparationKinds[] = {
    {"Auto", nullptr, true, 2},        {"UCR", nullptr, false, 3},         {"GCR", nullptr, false, 2},
    {"GCR2", nullptr, false, 1.5},     {"GCRMax", nullptr, false, 1},      {"UCRSmooth", nullptr, true, 3},
    {"GCRSmooth", nullptr, true, 2},   {"GCR2Smooth", nullptr, true, 1.5}, {"GCRMaxSmooth", nullptr, true, 1},
    {"MinK", "MinK", false, 0},        {"MaxK", "MaxK", false, 0},         {"MuchK", "MuchK", false, 0},
    {"LinK", "LinK", false, 0},
};

// The names tried when a black generation is estimated from a profile, in this order.
constexpr const char* kEstimateNames[] = {"UCRSmooth", "GCRSmooth", "GCR2Smooth", "GCRMaxSmooth",
                                          "MinK",      "MaxK",      "LinK"};

// The kind of a name: the table's entry ignoring case, "" as GCR, any other text as a number
// (0 when it is none), negative for the smooth curve.
SeparationKind SeparationKindOf(const HLString& name)
{
    if (name.IsEmpty())
        return {"GCR", nullptr, false, 2};
    for (const SeparationKind& kind : kSeparationKinds)
        if (name.CompareNoCase(kind.name) == 0)
            return kind;
    const double x = name.ToDouble();
    return {"", nullptr, x < 0, std::fabs(x)};
}

bool IsProfileFile(const HLString& text)
{
    if (text.IsEmpty())
        return false;
    HLFileSpec spec;
    spec.SetPath(HLPathText(text));
    return spec.HasFileName() && HLGetFileType(spec) == kProfileFileType;
}

// A total below 100 % on a printer with black beside three scaled inks is one its ink limits
// hold as 100: the profile prints that much, and a black point scaled to less would need
// negative ink. 0 or less stays "none given"; a printer of fewer inks takes its total as given.
double PrintableInkTotal(double total, int32_t channels)
{
    return total > 0 && channels > 3 ? std::max(total, 100.0) : total;
}

// One format per value, each with its separator as the format gives it.
HLString FormatEach(const HLVector& v, const char* format)
{
    HLString text;
    for (int32_t i = 0; i < v.GetDim(); ++i) {
        HLString one;
        one.Format(format, v.Get(i));
        text += one;
    }
    return text;
}

HLString FormatOne(double x, const char* format)
{
    HLString text;
    text.Format(format, x);
    return text;
}

// The first n values, padded with 0, of the type.
HLVector Resized(const HLVector& v, int32_t n, HLColorType type)
{
    HLVector out(n, type);
    for (int32_t i = 0; i < n && i < v.GetDim(); ++i)
        out[i] = v.Get(i);
    return out;
}

// The colour with C, M and Y all at the smallest of them, typed CMYK.
HLVector NeutralCMYK(const HLVector& device)
{
    HLVector g = Resized(device, 4, HLColorTypes::kCMYK);
    const double m = std::min({g.Get(0), g.Get(1), g.Get(2)});
    g[0] = g[1] = g[2] = m;
    return g;
}

// The device colour of a Lab grey through the PCS-to-device transform.
HLVector DeviceOfGrey(HLTrafo* trafo, HLColorType pcs, const HLVector& lab)
{
    return trafo->DoTrafo(HLColorConvert(pcs, lab));
}

}  // namespace StrandProfilerSeparationLocal

HLColorSeparationBase* StrandProfiler::MakeSeparation(HLVector& inkMax, double& inkTotal, int32_t defaultMode,
                                                      HLChannelOrderTrafo* order)
{
    using namespace StrandProfilerSeparationLocal;
    using namespace HLColorTypes;
    HLString generation = GetOption("BlackGeneration", "GCR", true);

    // A multicolour generation from a profile takes the place of the black generation.
    if (IsProfileFile(GetOption("MultiColorGeneration", HLString(), false))) {
        HLObjectPtr<HLTrafo> multi(GetRoleTrafo("MultiColorGeneration", 0, kModelOnly), true);
        if (multi.IsValid() && multi->GetSrcDim() <= 3 && multi->GetSrcDim() < multi->GetDstDim(0) &&
            HLIsMultiColorType(multi->GetDstType(0)))
            return nullptr;
    }
    // A profile from CMY or RGB to CMYK is the separation as it stands, within the job's total.
    HLObjectPtr<HLTrafo> custom;
    if (IsProfileFile(generation)) {
        custom.Set(GetRoleTrafo("BlackGeneration", 0, kModelOnly), true);
        if (custom.IsValid() && !(custom->GetSrcDim() <= 3 && custom->GetDstType(0) == kCMYK))
            custom = HLObjectPtr<HLTrafo>();
    }

    PrepareData();
    if (!custom.IsValid() && generation.Find("Profile") >= 0) {
        HLObjectPtr<HLICCProfile> profile(GetRoleProfile(generation == "Profile" ? HLString("DstProfile") : generation),
                                          true);
        if (profile.IsValid()) {
            BlackGenerationFromProfile(profile.GetPtr(), 7);
            generation = GetOption("BlackGeneration", "GCR", true);
        }
    }
    const double blackStart = GetOption("BlackStart", "0", false).ToDouble();
    const double blackWidth = GetOption("BlackWidth", "100", false).ToDouble();
    setupModel_ = SetupModel();
    SetupCMYKSeparation(inkMax, inkTotal, defaultMode, order);
    const SetupModel fitted = std::move(setupModel_);
    setupModel_ = SetupModel();
    if (custom.IsValid()) {
        // Its black point is the darkest colour it prints; the job's total limits what it gives
        // above it, and the profile's total is the most it gives within that (the 200 % of the
        // two-ink solids of a link that puts all grey into black), so that the tables print no
        // more ink than the link does. A link from gray gives greys alone, the darkest its black
        // point: the colours the separation builds on them stay within that black point's sum.
        HLObjectPtr<HLCustomSeparation> separation(new HLCustomSeparation(custom.GetPtr(), nullptr, false), true);
        const HLObjectPtr<HLICCProfile> link(GetRoleProfile("BlackGeneration"), true);
        const bool grey = link.IsValid() && link->GetColorSpace() == kGray;
        separation->SetGreyInput(grey);
        separation->SetInkTotal(inkTotal);
        double most = 0;
        if (grey)
            separation->GetBlackPoint(&most);
        else
            most = separation->LargestTotalOnGrid(kLinkTotalSteps);
        inkTotal = std::min(inkTotal, most);
        separation->SetInkTotal(inkTotal);
        double blackSum = 0;
        inkMax = separation->GetBlackPoint(&blackSum);
        RecordSeparationResults(inkMax, blackSum, inkTotal, fitted.model.GetPtr());
        separation->AddRef();
        return separation.Get();
    }
    // The model of the mode, the one the set-up fitted when it has that mode.
    const auto deviceModel = [&](int32_t mode) {
        if (fitted.model.IsValid() && fitted.mode == mode && fitted.order == order)
            return fitted.model;
        return HLObjectPtr<HLTrafo>(GetDeviceModel(mode, order, nullptr), true);
    };

    HLObjectPtr<HLTrafo> model;
    if (generation.CompareNoCase("Auto") == 0) {
        model = deviceModel(kSmoothModel);
        if (model.IsValid()) {
            HLAutoSeparation automatic;
            automatic.SetTrafo(model.GetPtr(), false, -100);
            generation = automatic.ChooseSeparation(generation, inkMax, blackStart, blackWidth, inkTotal);
        }
    }
    const SeparationKind kind = SeparationKindOf(generation);

    if (inkMax.GetDim() < 4) {
        if (inkMax.GetColorType() == kRGB && inkMax.GetDim() > 0 && inkMax.Min() > 0)
            return new HLRGBSeparation(inkMax);
        return nullptr;
    }
    // A printer without a black ink (C, M, Y and orange, say) gets no CMYK separation, which
    // would drive its fourth ink as black; nor does one whose black is not the fourth channel
    // when black is switched off. A CMYK reference profile says which channel is black.
    if (!model.IsValid())
        model = deviceModel(kScatteredModel);
    if ((model.IsValid() || inkMax.Get(3) <= 0) && !ReferenceIsCMYK()) {
        int32_t c = -1, m = -1, y = -1, k = -1;
        HLFindCMYKChannels(model.GetPtr(), c, m, y, k);
        if (k < 0 || (inkMax.Get(3) <= 0 && k != 3))
            return nullptr;
    }
    HLVector limits = Resized(inkMax, 4, kCMYK);
    HLLimitColor(limits, 0);
    if (kind.factoryName)
        return HLNewSeparation(kind.factoryName, limits, blackStart, blackWidth, inkTotal);
    if (kind.smooth)
        return new HLSmoothSeparation(limits, kind.exponent, blackStart, blackWidth, inkTotal);
    return new HLGCRSeparation(limits, kind.exponent, blackStart, blackWidth, inkTotal);
}

void StrandProfiler::SetupCMYKSeparation(HLVector& inkMax, double& inkTotal, int32_t defaultMode,
                                         HLChannelOrderTrafo* order)
{
    using namespace StrandProfilerSeparationLocal;
    using namespace HLColorTypes;
    using namespace HLBlackPointModes;
    HLString text = GetOption("InkMax", kDefaultInkMax, true);
    if (text == "Auto")
        text = kDefaultInkMax;
    inkMax.FromString(text);
    inkMax.SetColorType(kNone);
    for (int32_t i = 0; i < inkMax.GetDim(); ++i)
        inkMax[i] = std::clamp(inkMax.Get(i), 0.0, 100.0);
    const int32_t mode = HLBlackPointModeFromName(text, defaultMode);

    HLColorType outType = kNone;
    const bool scattered = mode == kLock || mode == kProfile || mode == kAdobeBPC;
    const int32_t modelMode = scattered ? kScatteredModel : kSmoothModel;
    HLObjectPtr<HLTrafo> model(GetDeviceModel(modelMode, order, &outType), true);
    if (model.IsValid())
        setupModel_ = SetupModel{modelMode, order, model};
    HLColorType u = model.IsValid() ? model->GetSrcType() : kNone;
    if (u == kNone)
        u = kCMYK;
    const int32_t channels = HLColorTypeChannels(u);
    double total = inkTotal;

    if (mode == kProfile || mode == kAdobeBPC || mode == kAutoProfile) {
        if (inkMax.GetDim() == channels)
            inkMax.SetColorType(u);
        total = mode == kAutoProfile ? GetOption("InkTotal", "400", true).ToDouble() : 0;
        HLObjectPtr<HLICCProfile> profile(GetRoleProfile("DstProfile"), true);
        HLAutoSeparation automatic;
        if (profile.IsValid()) {
            if (order) {
                // The reordering rewrites tables: it works on copies of them.
                HLObjectPtr<HLICCProfile> reordered(new HLICCProfile(*profile), true);
                for (int32_t i = 0; i < profile->GetTagCount(); ++i)
                    reordered->AddTag(profile->GetTagAt(i)->Clone(), true);
                HLApplyInputChannelOrder(reordered.GetPtr(), order);
                profile = reordered;
            }
            automatic.AdjustBlackPointForProfile(profile.GetPtr(), inkMax, &total, mode, 0);
        } else {
            HLObjectPtr<HLTrafo> trafo(GetRoleTrafo("DstProfile", 3, kModelOnly), true);
            if (trafo.IsValid()) {
                if (order) {
                    HLObjectPtr<HLTrafo> entry(new HLDefaultColorTrafo(trafo->GetSrcType(), 0), true);
                    trafo.Set(new HLTrafoList(entry.GetPtr(), order, trafo.GetPtr()), true);
                }
                HLTrafo* handed = trafo.Get();
                handed->AddRef();
                automatic.AdjustBlackPointForTrafo(handed, inkMax, &total, mode, 0);
            }
        }
    } else if (u == kRGB && inkMax.GetDim() == 3) {
        inkMax.SetColorType(kRGB);
        total = 300 - inkMax.Sum() / 255 * 100;
    } else if (channels > 3) {
        if (inkMax.GetDim() == channels) {
            inkMax.SetColorType(u);
        } else {
            HLVector full = HLMaxColorOfType(u);
            for (int32_t i = 0; i < full.GetDim(); ++i)
                if (i < inkMax.GetDim())
                    full[i] = inkMax.Get(i);
                else if (i >= 4)
                    full[i] = 0;
            inkMax = full;
        }
        const HLString totalText = GetOption("InkTotal", "400", true);
        const double given = PrintableInkTotal(totalText.ToDouble(), channels);
        // A locked total is the black point's: the analysis balances the black at it rather than
        // saving ink below it, so that the tables hold the total the job names.
        const bool locked = given > 0 && totalText.Find("Lock") >= 0;
        if (given <= 0) {
            total = std::max(inkMax.Sum(), 200.0);
        } else {
            total = given;
            inkMax = HLScaleInkVectorToTotal(inkMax, total);
        }
        if (mode != kLock && model.IsValid() && inkMax.GetDim() > 3) {
            // The automatic black point is a refinement: when it fails, the values stand.
            try {
                const double adjust = GetOption("AdjustInkTotal", "0", true).ToDouble();
                const double minimum = GetOption("InkTotalMinimum", "300", true).ToDouble();
                HLVector point = HLColorConvert(u, inkMax);
                double pointTotal = total;
                HLAutoSeparation automatic;
                automatic.SetTrafo(model.GetPtr(), false, -100);
                automatic.SetMinInkTotal(locked ? total : std::min(total, minimum));
                automatic.AdjustBlackPoint(point, &pointTotal, mode, adjust);
                inkMax = point;
                total = pointTotal;
            } catch (...) {
            }
        }
    } else {
        inkMax = HLBlackOfType(u, 0);
        total = inkMax.Sum();
    }

    double blackSum = inkMax.Sum();
    if (HLIsInkColorType(u)) {
        const HLString totalText = GetOption("InkTotal", "400", true);
        const double given = PrintableInkTotal(totalText.ToDouble(), inkMax.GetDim());
        if (totalText.Find("Lock") >= 0)
            total = given;
        else if (total <= 0)
            total = std::max(given, 200.0);
        else if (given > 0)
            total = std::min(total, given);
        inkMax = HLScaleInkVectorToTotal(inkMax, total);
        blackSum = inkMax.Sum();
    }

    // Minimum values raised at the end of the calculation take their share of the total.
    if (HLIsInkColorType(outType) && (GetOption("ClipOutValuesMode", "0", false).ToLong() & kClipNoMinimum) == 0) {
        HLVector minimums;
        minimums.FromString(GetOption("ClipMinOutValues", HLString(), false));
        if (minimums.GetDim() > 0 && minimums.Max() > 0) {
            double running = total;
            const int32_t outChannels = HLColorTypeChannels(outType);
            for (int32_t i = 0; i < outChannels; ++i) {
                const double minimum = minimums.Get(std::min(i, minimums.GetDim() - 1)) * 100;
                if (i < inkMax.GetDim())
                    running -= std::max(minimum - inkMax.Get(i), 0.0);
                else
                    running -= minimum;
            }
            inkMax = HLScaleInkVectorToTotal(inkMax, running);
        }
    }

    RecordSeparationResults(inkMax, blackSum, total, model.GetPtr());
    inkTotal = total;
}

void StrandProfiler::RecordSeparationResults(const HLVector& blackPoint, double blackSum, double inkTotal,
                                             HLTrafo* model)
{
    using namespace StrandProfilerSeparationLocal;
    HLVector lab;
    if (model)
        lab = HLColorConvert(HLColorTypes::kLab,
                             model->DoTrafo(Resized(blackPoint, model->GetSrcDim(), model->GetSrcType())));
    options_.SetString(".LastBlackPoint", FormatEach(blackPoint, "%.2f "));
    options_.SetString(".LastBlackPointLab", FormatEach(lab, "%.1f "));
    options_.SetString(".LastBlackTAC", FormatOne(blackSum, "%.1f "));
    options_.SetString(".LastInkTotal", FormatOne(inkTotal, "%.1f "));
}

void StrandProfiler::BlackGenerationFromProfile(HLICCProfile* profile, int32_t flags)
{
    using namespace StrandProfilerSeparationLocal;
    using namespace HLColorTypes;
    if (!profile || profile->GetDeviceClass() != HLICCSig("prtr") || HLColorTypeChannels(profile->GetColorSpace()) < 4)
        return;
    if (flags == 0)
        flags = 0xffff;
    static const char* const kKeys[] = {"BlackGeneration", "BlackStart", "BlackWidth", "InkMax", "InkTotal"};

    const HLDataBase info = HLReadProfileInfoTag(profile);
    if (info.Contains("ProfilerVersion")) {
        for (int32_t i = 0; i < 5; ++i)
            if (flags & (1 << i))
                SetOption(kKeys[i], info.GetString(kKeys[i], HLString()));
        return;
    }

    if (flags & 4)
        SetOption("BlackWidth", "100");
    double total = 0;
    const HLVector deviceBlack = profile->GetDeviceBlack(0, &total);
    if (flags & 8)
        SetOption("InkMax", FormatEach(deviceBlack, "%5.1f ") + " Profile");
    if (flags & 16)
        SetOption("InkTotal", FormatOne(std::round(total), "%.0f"));

    HLObjectPtr<HLTrafo> inverse(profile->CreatePCSToDeviceTrafo(0, kModelOnly, nullptr), true);
    const HLColorType pcs = profile->GetPCS();
    const HLVector white(3, kLab, 100, 0, 0);
    const HLVector black(3, kLab, 0, 0, 0);
    const auto grey = [&](double t) {
        return HLVector(3, kLab, t * black.Get(0) + (1 - t) * white.Get(0), 0, 0);
    };
    // Black starts where the neutral axis first takes more than 1 % black; a profile that never
    // does starts it at the end of the axis.
    double blackStart = 100;
    for (int32_t step = 0; step <= 100; ++step) {
        const HLVector device = DeviceOfGrey(inverse.Get(), pcs, grey(step * 0.01));
        if (device.GetDim() > 3 && device.Get(3) > 1) {
            blackStart = std::min({device.Get(0), device.Get(1), device.Get(2)});
            break;
        }
    }
    if (flags & 2)
        SetOption("BlackStart", FormatOne(std::round(blackStart), "%.0f"));
    if ((flags & 1) == 0)
        return;

    const HLVector references[] = {NeutralCMYK(DeviceOfGrey(inverse.Get(), pcs, grey(0.7))),
                                   NeutralCMYK(DeviceOfGrey(inverse.Get(), pcs, grey(0.3)))};
    const HLVector limits = Resized(deviceBlack, 4, kCMYK);
    const char* best = nullptr;
    double bestDistance = 1000;
    for (const char* name : kEstimateNames) {
        HLObjectPtr<HLColorSeparationBase> separation(HLNewSeparation(name, limits, blackStart, 100, total), true);
        double distance = 0;
        for (const HLVector& reference : references)
            distance += separation->CMYToCMYK(separation->CMYKToCMY(reference)).Distance(reference);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = name;
        }
    }
    if (best)
        SetOption("BlackGeneration", best);
}
