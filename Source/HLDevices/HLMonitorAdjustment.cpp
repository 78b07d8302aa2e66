/*
 * Turns colour readings of a display into the next thing to show or the next turn of a control.
 * HLWhiteIteration works as a closed loop: its gamma model is filled first, Start fixes the
 * target, and each Step takes the reading of the value last returned and gives the following one.
 * The full-white and lowest-zero variants rescale the target, run Step and then shift or scale its
 * result. The indicator structs keep readings as XYZ in public fields and judge them on request,
 * so the setters have to run before the evaluation. HLColorants is separate and holds three
 * primaries with their weights.
 */
#include "HLDevices/HLMonitorAdjustment.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"

namespace HLMonitorAdjustmentLocal {

using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

// Far above a real reading on a scale where white has Y = 100, so a colour with this Y counts as
// not yet read, and a first real reading is darker than it.
constexpr double kUnmeasured = 10000;

HLVector XYZOf(const HLVector& color)
{
    return HLColorConvert(kXYZ, color);
}

HLVector RGB(double r, double g, double b)
{
    return HLVector(3, kRGB, r, g, b);
}

HLVector Unmeasured()
{
    return HLVector(3, kXYZ, kUnmeasured, kUnmeasured, kUnmeasured);
}

// Scales the colour to the luminance y; a colour without luminance cannot be and stays.
void ScaleToLuminance(HLVector& color, double y)
{
    const double current = color.Get(1);
    if (current != 0)
        color *= y / current;
}

HLVector ModelRGB(HLRGBXYZGammaTrafo& model, const HLVector& color)
{
    return model.ConvertTo(kRGB, color);
}

}  // namespace HLMonitorAdjustmentLocal

// ---- colourants

HLColorants::HLColorants()
{
    using namespace HLMonitorAdjustmentLocal;
    red_ = XYZOf(RGB(255, 0, 0));
    green_ = XYZOf(RGB(0, 255, 0));
    blue_ = XYZOf(RGB(0, 0, 255));
    weights_ = HLVector(3, 0, 1, 1, 1);
}

HLColorants::~HLColorants() = default;

void HLColorants::SetChromaticities(const HLVector& red, const HLVector& green, const HLVector& blue)
{
    using namespace HLMonitorAdjustmentLocal;
    HLVector* primaries[3] = {&red_, &green_, &blue_};
    const HLVector* colors[3] = {&red, &green, &blue};
    for (int32_t i = 0; i < 3; ++i) {
        // The new colour is built in a copy because its scale comes from the Y of the primary it
        // replaces. With an old red of Y 21 and a new one of Y 50, the new red is multiplied by
        // 0.42.
        HLVector p = XYZOf(*colors[i]);
        ScaleToLuminance(p, primaries[i]->Get(1));
        *primaries[i] = p;
    }
}

void HLColorants::ScaleToWhite(const HLVector& white)
{
    HLScalePrimariesToWhite(red_, green_, blue_, white);
}

void HLColorants::SetLuminances(const HLVector& l)
{
    HLVector* primaries[3] = {&red_, &green_, &blue_};
    // The scaling goes to an absolute luminance, so repeated calls do not accumulate the weight:
    // luminance 80 with weight 0.5 gives Y 40 each time.
    for (int32_t i = 0; i < 3; ++i)
        HLMonitorAdjustmentLocal::ScaleToLuminance(*primaries[i], l.Get(i) * weights_.Get(i));
}

void HLColorants::SetWeights(const HLVector& weights)
{
    // SetLuminances reads weights 0 to 2 without a check of its own and relies on this one.
    if (weights.GetDim() != 3)
        HLRaise(DimMismatch, "three weights expected", kSource, 1136);
    weights_ = weights;
}

void HLColorants::SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue)
{
    using namespace HLMonitorAdjustmentLocal;
    red_ = XYZOf(red);
    green_ = XYZOf(green);
    blue_ = XYZOf(blue);
}

void HLColorants::GetPrimaries(HLVector& red, HLVector& green, HLVector& blue) const
{
    red = red_;
    green = green_;
    blue = blue_;
}

// ---- white iteration

HLWhiteIteration::HLWhiteIteration() : model_(0, 0)
{
    using namespace HLMonitorAdjustmentLocal;
    target_ = HLVector(3, kXYZ);
    deviceValue_ = RGB(0, 0, 0);
    step_ = RGB(0, 0, 0);
    SetFromColours(RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0), RGB(128, 128, 128),
                   RGB(255, 255, 255));
}

void HLWhiteIteration::SetFromColours(const HLVector& red, const HLVector& green, const HLVector& blue,
                                      const HLVector& black, const HLVector& grey, const HLVector& white)
{
    model_.SetPrimaries(red, green, blue);
    model_.SetWhite(white);
    model_.SetBlack(black);
    model_.SetGammaFromGray(grey);
    // A tenth of full drive on the 0..255 scale, 25.5 per channel. It comes last, so an error
    // raised for the grey leaves the former offset.
    model_.SetOffset(HLMonitorAdjustmentLocal::RGB(255, 255, 255) * 0.1);
}

void HLWhiteIteration::SetFromPatches(const HLMatrix& device, const HLMatrix& measured)
{
    using namespace HLMonitorAdjustmentLocal;
    const HLVector targets[6] = {RGB(255, 0, 0), RGB(0, 255, 0),       RGB(0, 0, 255),
                                 RGB(0, 0, 0),   RGB(128, 128, 128), RGB(255, 255, 255)};
    HLVector found[6];
    // Column i of both matrices has to belong to the same patch. The nearest patch is taken
    // however far away it is: without a grey of 128, one of 120 may stand in for it, and one patch
    // may serve several targets.
    for (int32_t i = 0; i < 6; ++i)
        found[i] = measured.GetCol(FindNearestColumn(device, targets[i], nullptr));
    SetFromColours(found[0], found[1], found[2], found[3], found[4], found[5]);
}

HLVector HLWhiteIteration::ModelRGB(const HLVector& xyz)
{
    return HLMonitorAdjustmentLocal::ModelRGB(model_, xyz);
}

void HLWhiteIteration::Start(const HLVector& target)
{
    using namespace HLMonitorAdjustmentLocal;
    // With the count at 0 the first Step makes no comparison, so the cleared previous value and
    // measurement are not judged. The model is consulted here, so it has to be set up before a run
    // starts.
    stepFactor_ = 1.0;
    count_ = 0;
    target_ = HLCIEConvert(kXYZ, target);
    deviceValue_ = ModelRGB(target_);
    previousDeviceValue_ = RGB(0, 0, 0);
    previousMeasurement_ = HLVector(3, kXYZ);
}

void HLWhiteIteration::SetDeviceValue(const HLVector& rgb)
{
    // The count and the step factor stay as they are. In a run under way the next Step therefore
    // still compares, against the cleared measurement.
    deviceValue_ = rgb;
    previousDeviceValue_ = HLMonitorAdjustmentLocal::RGB(0, 0, 0);
    previousMeasurement_ = HLVector(3, HLColorTypes::kXYZ);
}

HLVector HLWhiteIteration::Step(const HLVector& measured, int32_t method)
{
    HLVector b = HLCIEConvert(HLColorTypes::kXYZ, measured);
    if (count_ > 0) {
        const HLColorDifference difference(method);
        // The distances are target to previous reading (a), target to new reading (bd) and
        // previous to new reading (c), the way the colour moved.
        const double a = difference.Distance(target_, previousMeasurement_);
        const double bd = difference.Distance(target_, b);
        const double c = difference.Distance(previousMeasurement_, b);
        if (bd >= a) {
            // No improvement: the last step is taken back.
            b = previousMeasurement_;
            deviceValue_ = previousDeviceValue_;
            // A move longer than the distance it had to cover went too far, so the factor is
            // halved; a shorter one is doubled. With a = 4, bd = 5 and c = 9 a factor of 1 becomes
            // 0.5. The step below is then computed again from the earlier reading.
            stepFactor_ = a < c ? stepFactor_ * 0.5 : stepFactor_ * 2;
        } else if (a < 2 * bd) {
            // Here the distance shrank, but to more than half. With a = 4 and bd = 3, a move of 7
            // multiplies the factor by 0.7 and a move of 1 divides it by 0.7. A distance cut to
            // half or less leaves the factor alone.
            stepFactor_ = a < c ? stepFactor_ * 0.7 : stepFactor_ / 0.7;
        }
    }
    // Both colours pass through the same model and their difference is what counts, so a constant
    // error of the model cancels out and the loop can converge with an approximate one.
    step_ = (ModelRGB(target_) - ModelRGB(b)) * stepFactor_;
    ++count_;
    // The reading and the device value that produced it are stored as a pair before the step is
    // added. A later take-back returns to exactly this pair.
    previousMeasurement_ = b;
    previousDeviceValue_ = deviceValue_;
    deviceValue_ += step_;
    const double largest = deviceValue_.Max();
    // One common factor keeps the ratios of the channels, where cutting the largest alone would
    // shift the colour: 300, 200, 100 becomes 255, 170, 85.
    if (largest > 255)
        deviceValue_ *= 255 / largest;
    return deviceValue_;
}

HLVector HLWhiteIteration::StepFullWhite(const HLVector& measured, int32_t method)
{
    const HLVector b = HLCIEConvert(HLColorTypes::kXYZ, measured);
    // The smallest quotient is the largest scale at which no component of the target exceeds the
    // reading. Quotients of 1, 0.9 and 0.95 scale the target by 0.9. The stored target changes,
    // but its chromaticity does not, so repeated calls keep aiming at the same colour.
    target_ *= ElementQuotientChecked(b, target_).Min();
    Step(measured, method);
    // Step has already stored the value that was on show, so this scaling changes the next value
    // and not the one a take-back returns to. The step reported by GetStep is the one before the
    // scaling.
    const double largest = deviceValue_.Max();
    // A device value without a positive channel has no brightest channel to raise.
    if (largest > 0)
        deviceValue_ *= 255 / largest;
    return deviceValue_;
}

HLVector HLWhiteIteration::StepLowestZero(const HLVector& measured, int32_t method)
{
    const HLVector b = HLCIEConvert(HLColorTypes::kXYZ, measured);
    if (b.Min() > 0 && target_.Min() > 0) {
        // The largest quotient is the smallest scale at which the target reaches the reading in
        // each component; quotients of 1, 1.1 and 1.05 scale it by 1.1.
        target_ *= ElementQuotientChecked(b, target_).Max();
        Step(measured, method);
        // Shifts all channels by the same amount, upwards when the lowest is negative: -5, 10, 20
        // becomes 0, 15, 25.
        deviceValue_.SubtractScalar(deviceValue_.Min());
    } else {
        step_ = HLMonitorAdjustmentLocal::RGB(0, 0, 0);
    }
    return deviceValue_;
}

// ---- dark step

HLDarkStepIndicator::HLDarkStepIndicator()
{
    reference = HLMakeD50White();
    darkReference = reference * 0.125;
    Reset();
}

void HLDarkStepIndicator::SetC0(const HLVector& color)
{
    c0 = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLDarkStepIndicator::SetC1(const HLVector& color)
{
    c1 = HLMonitorAdjustmentLocal::XYZOf(color);
    // c2 starts at the unmeasured value, so the first reading replaces it; after that it follows
    // downwards and keeps the darkest.
    if (c2.Get(1) > c1.Get(1))
        c2 = c1;
}

void HLDarkStepIndicator::SetC2(const HLVector& color)
{
    c2 = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLDarkStepIndicator::SetReference(const HLVector& color)
{
    reference = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLDarkStepIndicator::SetDarkReference(const HLVector& color)
{
    darkReference = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLDarkStepIndicator::Reset()
{
    using namespace HLMonitorAdjustmentLocal;
    c0 = Unmeasured();
    c1 = Unmeasured();
    c2 = Unmeasured();
}

HLVector HLDarkStepIndicator::GetDarkDeviceValue() const
{
    const double s3 = reference.Sum();
    const double s4 = darkReference.Sum();
    // The logarithm needs a positive ratio; without one the darkest curve is assumed.
    double g = 3;
    // The dark reference is taken as the light at a quarter of full drive, so the ratio equals
    // 0.25 to the power g. The default ratio of 0.125 gives g = 1.5.
    if (s3 > s4 && s4 > 0)
        g = std::clamp(std::log(s4 / s3) / std::log(0.25), 1.0, 3.0);
    // The drive at which a display of gamma g gives 0.0025 of its white: about 16.7 for g = 2.2.
    // For g = 1.5 it is about 4.7, raised to 8 by the limit, and for g = 3 about 34.6, lowered to
    // 30.
    HLVector rgb = HLMonitorAdjustmentLocal::RGB(255, 255, 255) * std::pow(0.0025, 1 / g);
    rgb.Limit(8, 30);
    return rgb;
}

double HLDarkStepIndicator::Evaluate() const
{
    if (!(c1.Get(1) < HLMonitorAdjustmentLocal::kUnmeasured && c0.Get(1) < 1000))
        return 0;
    const double d = c0.Distance(c1);
    // Stays at -1 when the dark grey is not brighter than the black.
    double e = -1;
    if (c1.Get(1) < c0.Get(1)) {
        static const double xs[5] = {0, 0.15, 0.5, 3, 5};
        static const double ys[5] = {-1, -0.1, 0, 0.1, 1};
        const HLVector x(5, 0, xs), y(5, 0, ys);
        // Finds the position of the distance among xs and reads ys at the same position. A
        // distance of 0.5 gives 0, and 1.75, halfway between 0.5 and 3, gives 0.05.
        e = y.Interpolate(x.InverseInterpolate(d));
    }
    // Two additions raise the result for a black that is too bright: the part of the distance to
    // the darkest reading above 2, and a quarter of the distance from XYZ black once that exceeds
    // 4. A dark grey 6 away from black adds 0.5.
    e += std::max(c1.Distance(c2) - 2, 0.0);
    e += std::max(0.25 * c1.Distance(HLMakeXYZBlack()) - 1, 0.0);
    return std::clamp(e, -1.0, 1.0);
}

// ---- white step

HLWhiteStepIndicator::HLWhiteStepIndicator()
{
    Reset();
}

void HLWhiteStepIndicator::SetCurrent(const HLVector& color)
{
    const HLVector current = HLMonitorAdjustmentLocal::XYZOf(color);
    // Has to read c0 before the next line replaces it.
    c1 = c0.Get(1) < 1 ? current : c0;
    c0 = current;
}

void HLWhiteStepIndicator::SetC0(const HLVector& color)
{
    c0 = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLWhiteStepIndicator::SetC1(const HLVector& color)
{
    c1 = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLWhiteStepIndicator::SetC2(const HLVector& color)
{
    c2 = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLWhiteStepIndicator::Reset()
{
    c0 = HLMakeXYZBlack();
    c1 = HLMakeXYZBlack();
    c2 = HLMakeXYZBlack();
}

double HLWhiteStepIndicator::Evaluate() const
{
    // Judges only a steady white, its last two readings less than 2 apart, together with a
    // lower-drive reading that has light and is darker than the white. In any other state the
    // result is 1.
    if (!(c2.Get(1) > 1 && c2.Get(1) < c0.Get(1) && c0.Distance(c1) < 2))
        return 1;
    // Maps the ratio of the two readings from 0.96..0.985 to 0..1; a ratio of 0.97 gives 0.4.
    return std::clamp((c2.Norm() / c0.Norm() - 0.96) * 40, 0.0, 1.0);
}

// ---- white gain

HLWhiteGainIndicator::HLWhiteGainIndicator() : model(0, 0)
{
    Reset();
}

void HLWhiteGainIndicator::SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue,
                                        const HLVector& grey)
{
    using namespace HLMonitorAdjustmentLocal;
    const HLVector r = XYZOf(red), g = XYZOf(green), b = XYZOf(blue), k = XYZOf(grey);
    constexpr double kApart = 10;
    // Readings that nearly coincide, such as the black defaults of patches not yet read, span no
    // usable set of primaries.
    if (r.Distance(g) >= kApart && r.Distance(b) >= kApart && r.Distance(k) >= kApart) {
        model.SetPrimaries(r, g, b);
        model.SetGammaFromGray(k);
    } else {
        model.SetPrimaries(XYZOf(RGB(255, 0, 0)), XYZOf(RGB(0, 255, 0)), XYZOf(RGB(0, 0, 255)));
        model.SetGammaFromGray(XYZOf(RGB(128, 128, 128)));
    }
}

void HLWhiteGainIndicator::SetTargetWhite(const HLVector& color)
{
    targetWhite = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLWhiteGainIndicator::SetTargetIfBright(const HLVector& color)
{
    if (color.Get(1) > 1)
        targetWhite = color;
}

void HLWhiteGainIndicator::SetC1(const HLVector& color)
{
    c1 = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLWhiteGainIndicator::SetC2(const HLVector& color)
{
    c2 = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLWhiteGainIndicator::Reset()
{
    targetWhite = HLMakeD50White();
    c1 = HLMakeXYZBlack();
    c2 = HLMakeXYZBlack();
}

HLVector HLWhiteGainIndicator::Evaluate(bool flag)
{
    using namespace HLMonitorAdjustmentLocal;
    HLVector w = targetWhite;
    // The target takes the luminance of the measured white, so the difference below shows the
    // colour cast and not the brightness.
    ScaleToLuminance(w, c1.Get(1));
    // 50 device units make a full 1. A channel is positive when the measured white has too much of
    // it: 20 units too much give 0.4.
    HLVector result = (ModelRGB(model, c1) - ModelRGB(model, w)) * 0.02;
    if (flag) {
        // A component of c2 at 0.975 of c1 or below adds nothing, 0.98 adds 0.2 and 0.9875 or
        // above adds 0.5. The largest of the three is added to all channels alike, so their
        // differences remain until the final limit.
        HLVector o = ElementQuotientChecked(c2, c1);
        o.SubtractScalar(0.975);
        o *= 40;
        o.Limit(0, 0.5);
        result.AddScalar(o.Max());
    }
    result.Limit(-1, 1);
    return result;
}

// ---- primary hue

HLPrimaryHueIndicator::HLPrimaryHueIndicator()
{
    Reset();
}

void HLPrimaryHueIndicator::SetRedReference(const HLVector& color)
{
    redReference = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLPrimaryHueIndicator::SetGreenReference(const HLVector& color)
{
    greenReference = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLPrimaryHueIndicator::SetBlueReference(const HLVector& color)
{
    blueReference = HLMonitorAdjustmentLocal::XYZOf(color);
}

void HLPrimaryHueIndicator::Reset()
{
    using namespace HLMonitorAdjustmentLocal;
    redReference = XYZOf(RGB(255, 0, 0));
    greenReference = XYZOf(RGB(0, 255, 0));
    blueReference = XYZOf(RGB(0, 0, 255));
    chromaError = 0;
    hueError = 0;
}

void HLPrimaryHueIndicator::Compare(const HLVector& reference, const HLVector& measured)
{
    const HLVector r = HLColorConvert(HLColorTypes::kLCh, reference);
    const HLVector m = HLColorConvert(HLColorTypes::kLCh, measured);
    double dh = m.Get(2) - r.Get(2);
    // Takes the shorter way round the hue circle. A measured hue of 358 against 3 differs by 355,
    // which becomes -5 and an error of -0.5.
    if (dh > 180)
        dh -= 360;
    else if (dh < -180)
        dh += 360;
    hueError = std::clamp(dh / 10, -1.0, 1.0);
    // Positive when the measured colour has more chroma than the reference. Each comparison
    // overwrites both errors, so they have to be read before the next one.
    chromaError = std::clamp((m.Get(1) - r.Get(1)) / 10, -1.0, 1.0);
}

void HLPrimaryHueIndicator::CompareRed(const HLVector& measured)
{
    Compare(redReference, HLMonitorAdjustmentLocal::XYZOf(measured));
}

void HLPrimaryHueIndicator::CompareGreen(const HLVector& measured)
{
    Compare(greenReference, HLMonitorAdjustmentLocal::XYZOf(measured));
}

void HLPrimaryHueIndicator::CompareBlue(const HLVector& measured)
{
    Compare(blueReference, HLMonitorAdjustmentLocal::XYZOf(measured));
}

void HLPrimaryHueIndicator::CompareCyan(const HLVector& measured)
{
    // XYZ values of light add up, so a secondary needs no reference of its own and follows a
    // change of either primary.
    Compare(greenReference + blueReference, HLMonitorAdjustmentLocal::XYZOf(measured));
}

void HLPrimaryHueIndicator::CompareMagenta(const HLVector& measured)
{
    Compare(redReference + blueReference, HLMonitorAdjustmentLocal::XYZOf(measured));
}

void HLPrimaryHueIndicator::CompareYellow(const HLVector& measured)
{
    Compare(redReference + greenReference, HLMonitorAdjustmentLocal::XYZOf(measured));
}
