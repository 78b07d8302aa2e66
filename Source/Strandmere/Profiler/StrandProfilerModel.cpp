#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLIO/HLFile.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLTrafoList.h"
#include "HLSystem/HLSystem.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandProfiler.h"

HLTrafo* StrandProfiler::GetDeviceModel(int32_t mode, HLChannelOrderTrafo* order, HLColorType* srcType)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLTrafo> model;
    if (deviceTrafo_.IsValid()) {
        model = deviceTrafo_;
    } else if (!GetOption("DstProfile", HLString(), false).IsEmpty() &&
               !(GetOption("ProfileType", "Printer", true) == "Printer")) {
        model = HLObjectPtr<HLTrafo>(GetRoleTrafo("DstProfile", 3, -3), true);
        if (!model.IsValid())
            return nullptr;
        // A profile's tables leave their device type open: the profile's colour space gives it.
        HLObjectPtr<HLICCProfile> profile(model->GetSrcType() == 0 ? GetRoleProfile("DstProfile") : nullptr, true);
        if (profile.IsValid()) {
            const HLColorType space = HLNormalizeColorSpaceSignature(profile->GetColorSpace());
            HLObjectPtr<HLTrafo> typed(new HLDefaultColorTrafo(space, space), true);
            model.Set(new HLTrafoList(typed.GetPtr(), model.GetPtr()), true);
        }
    }
    if (model.IsValid()) {
        if (srcType)
            *srcType = model->GetSrcType();
        if (order == nullptr) {
            model->AddRef();
            return model.GetPtr();
        }
        HLObjectPtr<HLTrafo> entry(new HLDefaultColorTrafo(model->GetSrcType(), 0), true);
        return new HLTrafoList(entry.GetPtr(), order, model.GetPtr());
    }

    if (dcsData_.GetColorType() == 0 || !HLIsCIEColorType(pcsData_.GetColorType()))
        return nullptr;
    HLMatrix device(dcsData_);
    HLMatrix measured(pcsData_);
    if (srcType)
        *srcType = device.GetColorType();
    if (order) {
        order->Invert();
        device = order->DoTrafoMatrix(device, nullptr);
        order->Invert();
    }
    if (device.GetHeight() > 4)
        HLReduceToColorType(device, measured, kCMYK);
    if (device.GetWidth() == 0)
        return nullptr;
    return HLMakeSampleTrafo(device, measured, mode, 0, nullptr);
}

int32_t StrandProfiler::PrepareMeasurements(HLMatrix& device, HLMatrix& measured, HLMatrix& adaptation,
                                            HLProgress* progress)
{
    using namespace HLColorTypes;
    adaptation = HLMatrix();
    const bool deviceType = HLIsDeviceColorType(device.GetColorType());
    const auto deviceAndCIE = [&] { return deviceType && HLIsCIEColorType(measured.GetColorType()); };
    if (deviceAndCIE())
        measured = HLCorrectChannelRamps(device, measured);
    if (device.GetWidth() == measured.GetWidth()) {
        // Samples of one device value become one: the trimmed mean of their measurements.
        MergeDuplicateColumns(device, measured, 0.1, HLAverageMethod(HLAverageMethod::kTrimmedMean), nullptr,
                              nullptr, nullptr, nullptr);
        RemoveDuplicateColumns(device, measured, 0.1);
    }
    if (deviceAndCIE()) {
        CorrectBrightener(device, measured);
        AdaptIllumination(device, measured, adaptation);
    }
    if (deviceType)
        CorrectMeasurement(device, measured, progress);
    if (device.GetColorType() == kEmis) {
        HLObjectPtr<HLCIETrafo> toXYZ(new HLCIETrafo(kEmis, kXYZ), true);
        device = toXYZ->DoTrafoMatrix(device, nullptr);
    }
    if (measured.GetColorType() == kEmis) {
        HLObjectPtr<HLCIETrafo> toXYZ(new HLCIETrafo(kEmis, kXYZ), true);
        measured = toXYZ->DoTrafoMatrix(measured, nullptr);
    }
    if (!deviceAndCIE())
        return 0;
    CorrectWhitePoint(device, measured);
    return CompressMeasurement(device, measured);
}

namespace StrandProfilerModelLocal {

// Device values this close outside their range are the rounding of the file's last digit.
constexpr double kRangeTolerance = 5e-5;
// Patches whose colours all lie within this colour difference (CIE 1976) measure one colour.
constexpr double kSameColor = 0.5;
// Above this many channels the corner count is no bound a chart can meet.
constexpr int32_t kMaxCornerChannels = 16;
// The model of up to this many channels blends the corners of the device cube; charts of more
// inks print only some of their overprints.
constexpr int32_t kMaxBlendChannels = 4;
// A device value this close to its range's end (a share of the range) prints that end.
constexpr double kCornerTolerance = 0.005;
// Patches that print a corner's inks together this close to the chart's ink limit (a share of
// it) lie beside the corner: a chart steps its values and need not meet its limit with every
// combination of inks.
constexpr double kLimitSlack = 0.1;
// L* this far below 0 is the noise of a black's measurement.
constexpr double kLightnessNoise = 0.05;
// Device values this close are one patch printed again.
constexpr double kRepeatDistance = 0.1;
// Repeats of one patch measure within a few CIEDE2000 units of each other, across a sheet and
// between sheets; this far apart one of them was measured wrongly.
constexpr double kRepeatLimit = 10;

// The channel's short name, the part of its field name after the type ("C" of "CMYK_C").
HLString ChannelLetter(HLColorType type, int32_t channel)
{
    const HLString field = IT8FieldName(channel, type, 0);
    const int32_t split = field.ReverseFindChar('_');
    return split >= 0 ? field.Mid(split + 1) : field;
}

// The corner of the device cube (each channel at its least or its most, bit i for channel i) as
// its inks, "C+M+K"; the corner of no ink is the paper.
HLString CornerName(HLColorType type, int32_t channels, uint32_t corner)
{
    HLString name;
    for (int32_t i = 0; i < channels; ++i)
        if (corner & (1u << i))
            name += (name.IsEmpty() ? "" : "+") + ChannelLetter(type, i);
    return name.IsEmpty() ? HLString("paper") : name;
}

// The corners the model fits for a chart that lacks them are trusted while they are colours a
// print can have: none darker than L* 0. Solids printed below 100 % are extrapolated from the last
// patches of their ramps, and the further short they fall, the further the fit runs past them; it
// gives out first at the darkest corners. Charts printed through press profiles, their device
// values scaled by s (each ink's solid at s x 100 %), profiled and compared with the press over the
// device values they print, within their ink limit (mean / largest CIEDE2000; x: a fitted corner
// below L* 0, refused):
//
//   press, layout, limit          s = 0.9    0.85       0.8        0.7        0.6
//   coated, IT8.7/4, 400 %        0.08/1.1   0.09/1.0x  0.11/1.4x  0.19/2.3x  0.28/3.5x
//   coated, ECI 2002, 400 %       0.14/1.0   0.14/1.2   0.16/1.6x  0.23/2.6x  0.30/3.6x
//   web, IT8.7/3, 340 %           0.20/2.2   0.22/2.6   0.28/3.3x  0.46/4.8x  0.63/6.1x
//   uncoated, ECI 2002, 300 %     0.14/1.8   0.19/2.9   0.22/3.0   0.27/3.2   0.46/4.9x
//   newsprint, IT8.7/3, 240 %     0.20/1.8   0.26/2.9   0.29/2.9   0.38/3.1   0.49/3.5
//   coated, IT8.7/4, black only   -          0.10/1.3   0.12/1.5x  0.15/1.4x  0.17/1.4x
//
// The fit keeps the chart's own colours at every scale; what gives out is the cube beyond them:
// the fitted solids of a coated press's dark overprints and black fall below L* 0 from 15-20 %
// short, those of uncoated paper and newsprint, whose black prints at L* 26-31, from 40 % short.
void CheckFittedCorners(const HLMatrix& device, const HLMatrix& measured, const char* source)
{
    const HLColorType type = device.GetColorType();
    if (!HLIsInkColorType(type) || HLHasAllVertices(device))
        return;
    HLMatrix corners(device), colours(measured);
    HLCompleteCornerSamples(corners, colours);
    const HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, colours);
    int32_t darkest = -1;
    for (int32_t j = device.GetWidth(); j < lab.GetWidth(); ++j)
        if (lab.GetUnchecked(0, j) < (darkest < 0 ? 0 : lab.GetUnchecked(0, darkest)))
            darkest = j;
    if (darkest < 0)
        return;
    const int32_t channels = device.GetHeight();
    uint32_t corner = 0;
    HLString solids, number;
    for (int32_t i = 0; i < channels; ++i) {
        const double low = HLColorTypeMin(type, i), high = HLColorTypeMax(type, i);
        if (corners.GetUnchecked(i, darkest) > (low + high) / 2)
            corner |= 1u << i;
        double solid = low;
        for (int32_t j = 0; j < device.GetWidth(); ++j)
            solid = std::max(solid, device.GetUnchecked(i, j));
        solids += (i > 0 ? "/" : "") + number.Format("%g", solid);
    }
    HLString detail;
    detail.Format("a printer model fits the corner %s of the device cube, which the chart does not print, from the "
                  "patches beside it at L* %.1f, darker than any print; the chart prints its solids at %s %% at the "
                  "most",
                  CornerName(type, channels, corner).GetCString(), lab.GetUnchecked(0, darkest), solids.GetCString());
    HLRaise(IllegalMeasurementData, detail.GetCString(), source, 1438);
}

// Refuses a chart whose device cube the model cannot fit. The model blends the cube's corners and
// fits one the chart does not print from the patches beside it (HLCompleteCornerSamples): a
// corner beyond the chart's own ink limit from the patches that print its inks together up to
// that limit, the solids a chart prints below 100 % from the last patches of its ramps (how far
// short they may fall CheckFittedCorners judges on the colours fitted). So an ink chart is judged
// on its own cube, each ink up to the most the chart prints of it, and a corner it lacks must have
// such patches beside it; the paper, which no patch of ink lies beside, must be printed. Other
// device charts (RGB) print their whole cube.
void CheckCorners(const HLMatrix& device, const char* source)
{
    const HLColorType type = device.GetColorType();
    const int32_t channels = device.GetHeight(), count = device.GetWidth();
    const bool inks = HLIsInkColorType(type);
    const uint32_t corners = 1u << channels;
    std::vector<double> low(channels), near(channels), solid(channels);
    double limit = 0;
    for (int32_t i = 0; i < channels; ++i) {
        low[i] = HLColorTypeMin(type, i);
        const double high = HLColorTypeMax(type, i);
        near[i] = (high - low[i]) * kCornerTolerance;
        solid[i] = inks ? low[i] : high;
        if (inks)
            for (int32_t j = 0; j < count; ++j)
                solid[i] = std::max(solid[i], device.GetUnchecked(i, j));
    }
    // printed: a patch lies at the corner; together: the most ink of the corner's inks a patch
    // prints that prints all of them.
    std::vector<char> printed(corners, 0);
    std::vector<double> together(corners, -1);
    for (int32_t j = 0; j < count; ++j) {
        uint32_t corner = 0, inked = 0;
        bool atCorner = true;
        double total = 0;
        for (int32_t i = 0; i < channels; ++i) {
            const double value = device.GetUnchecked(i, j);
            total += value - low[i];
            if (value > low[i] + near[i])
                inked |= 1u << i;
            if (value >= solid[i] - near[i])
                corner |= 1u << i;
            else if (value > low[i] + near[i])
                atCorner = false;
        }
        limit = std::max(limit, total);
        if (atCorner)
            printed[corner] = 1;
        for (uint32_t part = inked; part != 0; part = (part - 1) & inked) {
            double sum = 0;
            for (int32_t i = 0; i < channels; ++i)
                if (part & (1u << i))
                    sum += device.GetUnchecked(i, j) - low[i];
            together[part] = std::max(together[part], sum);
        }
    }
    HLString names;
    int32_t missing = 0;
    for (uint32_t corner = 0; corner < corners; ++corner) {
        if (printed[corner])
            continue;
        double reach = 0;
        for (int32_t i = 0; i < channels; ++i)
            if (corner & (1u << i))
                reach += solid[i] - low[i];
        const bool beside = inks && corner != 0 && together[corner] >= (1 - kLimitSlack) * std::min(limit, reach);
        if (beside)
            continue;
        names += (missing++ > 0 ? ", " : "") + CornerName(type, channels, corner);
    }
    if (missing == 0)
        return;
    HLString detail;
    if (!printed[0] && inks)
        detail.Format("the data hold no patch of the paper (0 %% of every ink): a printer model fits other corners "
                      "of the device cube the chart does not print, not the paper");
    else if (inks)
        detail.Format("the data hold no patch at %d of the %d corners of the device cube (%s) nor patches that print "
                      "their inks together up to the chart's ink limit of %g %%, from which a printer model fits "
                      "a corner the chart does not print",
                      static_cast<int>(missing), static_cast<int>(corners), names.GetCString(), limit);
    else
        detail.Format("the data hold no patch at %d of the %d corners of the device cube (%s); a printer model "
                      "blends all %d",
                      static_cast<int>(missing), static_cast<int>(corners), names.GetCString(),
                      static_cast<int>(corners));
    HLRaise(IllegalMeasurementData, detail.GetCString(), source, 1435);
}

// The device values of a patch, "70 20 30 0".
HLString DeviceText(const HLMatrix& device, int32_t patch)
{
    HLString text, value;
    for (int32_t i = 0; i < device.GetHeight(); ++i)
        text += (i > 0 ? " " : "") + value.Format("%g", device.GetUnchecked(i, patch));
    return text;
}

// The distance as the refusal prints it: with one decimal, or as many more as it takes to stand
// above the limit it broke.
HLString DistanceText(double distance, double limit)
{
    HLString text;
    for (int32_t decimals = 1; decimals < 6; ++decimals) {
        text.Format("%.*f", static_cast<int>(decimals), distance);
        if (text.ToDouble() > limit)
            break;
    }
    return text;
}

// Refuses repeats of a patch whose measurements lie further apart than repeats do, naming the
// pair furthest apart. Device values are taken in steps of the repeat distance, so that repeats
// stand side by side once the patches are sorted by those steps. Within a run every pair is
// compared while the run is short; a longer one, which no chart prints, is compared with its
// first patch, which keeps the check to the sort's time however many repeats a chart holds.
void CheckRepeats(const HLMatrix& device, const HLMatrix& lab, const char* source)
{
    constexpr size_t kPairedRun = 32;
    const int32_t count = device.GetWidth(), channels = device.GetHeight();
    const auto step = [&device](int32_t i, int32_t j) {
        return std::llround(device.GetUnchecked(i, j) / kRepeatDistance);
    };
    const auto samePatch = [&](int32_t a, int32_t b) {
        for (int32_t i = 0; i < channels; ++i)
            if (step(i, a) != step(i, b))
                return false;
        return true;
    };
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t j = 0; j < count; ++j)
        order[static_cast<size_t>(j)] = j;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        for (int32_t i = 0; i < channels; ++i)
            if (step(i, a) != step(i, b))
                return step(i, a) < step(i, b);
        return a < b;
    });
    const HLColorDifference de2000(kDeltaE2000);
    double furthest = kRepeatLimit;
    int32_t first = -1, second = -1;
    for (size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        end = begin + 1;
        while (end < order.size() && samePatch(order[begin], order[end]))
            ++end;
        const size_t firsts = end - begin <= kPairedRun ? end - 1 : begin + 1;
        for (size_t k = begin; k < firsts; ++k)
            for (size_t m = k + 1; m < end; ++m) {
                const double apart = de2000.Distance(lab.GetCol(order[k]), lab.GetCol(order[m]));
                if (!(apart > furthest))
                    continue;
                furthest = apart;
                first = std::min(order[k], order[m]);
                second = std::max(order[k], order[m]);
            }
    }
    if (first < 0)
        return;
    HLString detail;
    detail.Format("patches %d and %d print the same device values (%s) but measure %s dE00 apart; "
                  "repeats of one patch lie within %g",
                  static_cast<int>(first + 1), static_cast<int>(second + 1), DeviceText(device, first).GetCString(),
                  DistanceText(furthest, kRepeatLimit).GetCString(), kRepeatLimit);
    HLRaise(IllegalMeasurementData, detail.GetCString(), source, 1436);
}

}  // namespace StrandProfilerModelLocal

void StrandProfiler::CheckPrinterMeasurements(const HLMatrix& device, const HLMatrix& measured,
                                              HLColorType wanted) const
{
    using namespace StrandProfilerModelLocal;
    using namespace HLColorTypes;
    const HLColorType type = device.GetColorType();
    const int32_t channels = device.GetHeight();
    HLString detail;
    // A job for one kind of device refuses a chart of another, as it would refuse its profile;
    // a chart of more inks carries the printer's own channels.
    if (HLIsDeviceColorType(wanted) && HLIsDeviceColorType(type) && type != wanted && !HLIsMultiColorType(type)) {
        HLString fields;
        for (int32_t i = 0; i < channels; ++i)
            fields += (i > 0 ? " " : "") + IT8FieldName(i, type, 0);
        detail.Format("the chart holds %s device values (%s), not %s: it cannot make a %s printer profile",
                      HLColorSpaceName(type).GetCString(), fields.GetCString(), HLColorSpaceName(wanted).GetCString(),
                      HLColorSpaceName(wanted).GetCString());
        HLRaise(IllegalMeasurementData, detail.GetCString(), kSource, 1434);
    }
    // Data that are no pair of device values and colours are refused by the printer road itself.
    if (!HLIsDeviceColorType(type) || channels < 1 || device.GetWidth() == 0 ||
        device.GetWidth() != measured.GetWidth() || !HLIsCIEColorType(measured.GetColorType()))
        return;
    const auto slack = [type](int32_t i) {
        return (HLColorTypeMax(type, i) - HLColorTypeMin(type, i)) * kRangeTolerance;
    };
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        for (int32_t i = 0; i < channels; ++i) {
            const double low = HLColorTypeMin(type, i), high = HLColorTypeMax(type, i);
            const double value = device.GetUnchecked(i, j);
            if (value >= low - slack(i) && value <= high + slack(i))
                continue;
            detail.Format("patch %d: %s is %g, outside %g to %g", static_cast<int>(j + 1),
                          IT8FieldName(i, type, 0).GetCString(), value, low, high);
            HLRaise(IllegalMeasurementData, detail.GetCString(), kSource, 1430);
        }
    }
    // The coarsest model of the device, the blend of the cube's corners, has one colour per
    // corner to fix: fewer different patches cannot fix them.
    HLMatrix distinct(device);
    RemoveDuplicateColumns(distinct, distinct, 0.1);
    const int32_t needed = channels <= kMaxCornerChannels ? 1 << channels : 0;
    if (distinct.GetWidth() < needed) {
        detail.Format("the data hold %d different %s (%d in all); a printer model of %d channels needs at least %d",
                      static_cast<int>(distinct.GetWidth()), distinct.GetWidth() == 1 ? "patch" : "patches",
                      static_cast<int>(device.GetWidth()), static_cast<int>(channels), static_cast<int>(needed));
        HLRaise(IllegalMeasurementData, detail.GetCString(), kSource, 1431);
    }
    // A channel no patch prints leaves the model without that ink.
    for (int32_t i = 0; i < channels; ++i) {
        const double low = HLColorTypeMin(type, i);
        double largest = low;
        for (int32_t j = 0; j < device.GetWidth(); ++j)
            largest = std::max(largest, device.GetUnchecked(i, j));
        if (largest > low + slack(i))
            continue;
        detail.Format("no patch prints %s", IT8FieldName(i, type, 0).GetCString());
        HLRaise(IllegalMeasurementData, detail.GetCString(), kSource, 1433);
    }
    if (channels <= kMaxBlendChannels)
        CheckCorners(device, kSource);
    const HLMatrix lab = HLColorConvertMatrix(kLab, measured);
    for (int32_t j = 0; j < lab.GetWidth(); ++j) {
        const double lightness = lab.GetUnchecked(0, j);
        if (lightness >= -kLightnessNoise && lightness <= kHLMaxPrintLightness)
            continue;
        detail.Format("patch %d: L* is %g, outside 0 to %g", static_cast<int>(j + 1), lightness, kHLMaxPrintLightness);
        HLRaise(IllegalMeasurementData, detail.GetCString(), kSource, 1437);
    }
    CheckRepeats(device, lab, kSource);
    // Patches that all measure one colour are a failed measurement, not a printer.
    const HLVector first = lab.GetCol(0);
    int32_t other = 1;
    while (other < lab.GetWidth() && (lab.GetCol(other) - first).Norm() < kSameColor)
        ++other;
    if (other == lab.GetWidth()) {
        detail.Format("all %d patches measure one colour (L*a*b* %.1f %.1f %.1f)", static_cast<int>(lab.GetWidth()),
                      first.At(0), first.At(1), first.At(2));
        HLRaise(IllegalMeasurementData, detail.GetCString(), kSource, 1432);
    }
    if (channels <= kMaxBlendChannels)
        CheckFittedCorners(device, measured, kSource);
}

void StrandProfiler::SetUpInkModel(HLTrafo* inkModel, HLTrafo* base)
{
    if (inkModel == nullptr)
        HLRaise(ArgErr, nullptr, kSource, 1401);
    auto* model = static_cast<HLSubstractiveInkTrafo*>(inkModel->DynamicCast("HLSubstractiveInkTrafo"));
    if (model == nullptr)
        HLRaise(ArgErr, "not an ink-mixing model", kSource, 1402);
    HLMatrix device, measured;
    AddModelInks(model, base, device, measured);
    FitInkModel(model, device, measured);
}

void StrandProfiler::AddModelInks(HLSubstractiveInkTrafo* model, HLTrafo* base, HLMatrix& device,
                                  HLMatrix& measured)
{
    device = dcsData_;
    measured = pcsData_;
    HLMatrix adaptation;
    PrepareMeasurements(device, measured, adaptation, nullptr);
    const HLColorType type = device.GetColorType();
    // Channels beyond the base are mixed by the model itself, which needs spectra for them;
    // channels that go through the base only take the base's colour.
    model->SetSpectralOnly(device.GetHeight() > (base ? base->GetSrcDim() : 0));
    if (base)
        model->SetSubstrate(base->DoTrafo(HLWhiteOfType(base->GetSrcType())));
    // The data's channels replace whatever inks the model started with, so that ink i is
    // channel i.
    model->ClearInks();
    for (int32_t i = 0; i < device.GetHeight(); ++i) {
        const HLVector solid = HLChannelPrimary(type, i);
        double distance = 0;
        const int32_t nearest = FindNearestColumn(device, solid, &distance);
        if (nearest >= 0 && distance < 0.1)
            model->AddInk(measured.GetCol(nearest));
        else if (base && i < base->GetSrcDim())
            model->AddInk(base->DoTrafo(solid));
        else
            HLRaise(NotFound, "no solid of a channel", kSource, 1420);
    }
}

void StrandProfiler::FitInkModel(HLSubstractiveInkTrafo* model, const HLMatrix& device, const HLMatrix& measured)
{
    model->FitToChart(device, measured);
}

HLColorOrderTrafo* StrandProfiler::CreateChannelOrderTrafo()
{
    const HLString value = GetOption("ChannelOrder", HLString(), false);
    if (value.IsEmpty())
        return nullptr;
    HLObjectPtr<HLColorOrderTrafo> order(new HLColorOrderTrafo(), true);
    if (value.CompareNoCase("Auto") == 0) {
        if (HLIsDeviceColorType(dcsData_.GetColorType()) && HLIsCIEColorType(pcsData_.GetColorType())) {
            order->SetOrderFromData(dcsData_, pcsData_);
        } else {
            HLObjectPtr<HLTrafo> model(GetDeviceModel(1, nullptr, nullptr), true);
            order->SetOrderFromTrafo(model.GetPtr());
        }
    } else {
        order->SetOrderText(value);
    }
    order->TrimOrder();
    if (order->GetCount() == 0)
        return nullptr;
    order->AddRef();
    return order.GetPtr();
}

HLMultiColorGeneration* StrandProfiler::CreateMultiColorGeneration(const HLString& def)
{
    constexpr int32_t kProfileFileType = 2;
    const HLString value = GetOption("MultiColorGeneration", def, true);
    HLFileSpec spec;
    if (!value.IsEmpty())
        spec.SetPath(HLPathText(value));
    if (spec.HasFileName() && HLGetFileType(spec) == kProfileFileType) {
        HLObjectPtr<HLTrafo> model(GetRoleTrafo("MultiColorGeneration", 0, -3), true);
        if (model.IsValid() && model->GetSrcDim() < model->GetDstDim(0) &&
            HLIsMultiColorType(model->GetDstType(0))) {
            HLMultiColorGeneration* generation = new HLMultiColorGeneration(HLMultiColorGeneration::kCustom);
            generation->SetRefTrafo(model.GetPtr(), false);
            return generation;
        }
    }
    const int32_t mode = value.ToLong();
    if (mode <= 0)
        return nullptr;
    const double start = GetOption("MultiColorStart", "-1", false).ToDouble();
    const double preserve = GetOption("PreservePrimaries", "-1", false).ToDouble();
    const int32_t split = GetOption("MultiColorInkSplitting", "0", false).ToLong();
    HLMultiColorGeneration* generation =
        new HLMultiColorGeneration(split != 0 ? mode | HLMultiColorGeneration::kInkSplitting : mode);
    generation->SetStartLimit(start);
    generation->SetPreserveLimit(preserve);
    return generation;
}
