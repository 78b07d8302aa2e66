/*
 * Spreads the channels of a small device space over the inks of a larger one by multiplying with a
 * share matrix and passing the result through per-ink output curves. A second, working matrix
 * holds the same assignment with each split input given to its dark ink alone; modes 1 and 2 fade
 * to it where the split is not wanted. The curves come from a formula in percent or from measuring
 * the device in Lab, and both ways store them in the output curves and then update the working
 * matrix. Sizes and matrix entries have to be set first, curves after them, and input curves last,
 * because those are measured through the finished split.
 */
#include "HLColor/Separation/HLInkSplitTrafo.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorFinding.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLCurveHelpers.h"
#include "HLColor/HLLinearization.h"
#include "HLCore/HLError.h"
#include "HLMath/HLCurveShaping.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"

namespace HLInkSplitTrafoLocal {

constexpr int32_t kCurveEntries = 256;
// Measured curves have one sample more than this, so 21 samples at tones 0, 5, 10 and so on up to
// 100 percent.
constexpr int32_t kMeasuredSteps = 20;

// The device followed by the conversion of its output to Lab.
HLObjectPtr<HLTrafoList> LabChain(HLTrafo* device)
{
    // The device stays with the caller, so it is appended without adopting; the new conversion
    // step is adopted because nothing else holds it.
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(device, false);
    chain->Append(new HLDefaultColorTrafo(device->GetDstType(device->GetSrcType()), HLColorTypes::kLab), true);
    return chain;
}

// Where device colours lie between two end colours, as seen through a Lab chain.
class Balance
{
public:
    // The two ends go through the chain once, here, and are reused for each query. The chain is
    // kept as a plain pointer, so it must outlive this object.
    Balance(HLTrafo* lab, const HLVector& deviceA, const HLVector& deviceB)
        : lab_(lab), endA_(lab->DoTrafo(deviceA)), endB_(lab->DoTrafo(deviceB))
    {
    }

    double Of(const HLVector& device) const
    {
        HLBalanceColorTrafo balance(lab_, nullptr, kDeltaE2000);
        balance.SetEnds(endA_, endB_);
        return balance.BalanceOf(lab_->DoTrafo(device));
    }

    // The device colour of the path at the target balance.
    HLVector Find(HLDoubleToVectorFunc& path, double target) const
    {
        HLBalanceColorTrafo balance(lab_, &path, kDeltaE2000);
        balance.SetEnds(endA_, endB_);
        return balance.FindBalance(target);
    }

private:
    HLTrafo* lab_;
    HLVector endA_;
    HLVector endB_;
};

// The values of the positions k / (count - 1).
HLVector EvenPositions(int32_t count)
{
    // The count must be at least 2, since a count of 1 would divide zero by zero. With 21 the
    // values run 0, 0.05, 0.1 up to exactly 1.
    HLVector t(count);
    for (int32_t k = 0; k < count; ++k)
        t[k] = static_cast<double>(k) / (count - 1);
    return t;
}

// Accepts 0 up to count - 1 and raises IndexError otherwise.
void CheckChannel(int32_t channel, int32_t count, int32_t line)
{
    if (channel < 0 || channel >= count)
        HLRaise(IndexError, nullptr, HLInkSplitTrafo::kSource, line);
}

// A possible ink pair in the order CalcSplitCurve takes it: first is the dark ink, second the
// light one. The similarity comes from HLChannelMatch for that same order.
struct Candidate {
    int32_t first, second;
    double similarity;
    bool Contains(int32_t channel) const { return first == channel || second == channel; }
};

}  // namespace HLInkSplitTrafoLocal

// ---- HLDoubleToSplitInkVectorFunc

void HLDoubleToSplitInkVectorFunc::Evaluate(HLVector& out, double x)
{
    // Starting from white leaves the other inks at paper. With value1 = 80, value2 = 30 and x =
    // 0.5 the two channels become 40 and 30; with channel1 = -1 only channel2 is written, as 15.
    out = HLWhiteOfType(colorType_);
    if (channel1_ >= 0) {
        out[channel1_] = value1_ * x;
        if (channel2_ >= 0)
            out[channel2_] = value2_;
    } else if (channel2_ >= 0) {
        out[channel2_] = value2_ * x;
    }
}

void HLDoubleToSplitInkVectorFunc::Set(HLColorType colorType, int32_t channel1, int32_t channel2, double value1,
                                       double value2)
{
    colorType_ = colorType;
    channel1_ = channel1;
    channel2_ = channel2;
    value1_ = value1;
    value2_ = value2;
}

// ---- HLInkSplitTrafo

HLInkSplitTrafo::HLInkSplitTrafo()
{
    SetSize(0, 0, true);
}

HLInkSplitTrafo::~HLInkSplitTrafo() = default;

int32_t HLInkSplitTrafo::GetSrcDim() const
{
    return matrix_.GetWidth();
}

int32_t HLInkSplitTrafo::GetDstDim(int32_t) const
{
    return matrix_.GetHeight();
}

HLColorType HLInkSplitTrafo::GetSrcType() const
{
    return HLColorTypeForChannels(matrix_.GetWidth());
}

HLColorType HLInkSplitTrafo::GetDstType(HLColorType) const
{
    return matrix_.GetColorType();
}

void HLInkSplitTrafo::SetSize(int32_t inputs, int32_t outputs, bool identity)
{
    // Outputs are the rows and inputs the columns, so a colour is split by matrix times vector.
    // The colour types of the whole transform follow from these two counts.
    matrix_ = HLMatrix(outputs, inputs, HLColorTypeForChannels(outputs));
    matrix_.Fill(0);
    if (identity)
        for (int32_t i = 0; i < std::min(inputs, outputs); ++i)
            matrix_.GetRef(i, i) = 1;
    // Curves and mode are left as they were, so output curves made for an earlier output type are
    // not replaced here.
    workingMatrix_ = matrix_;
}

// Writing to the working matrix as well undoes what MakeExclusive did for this entry. Entries
// therefore have to be set before the curves of a pair are made, as CalcAuto does.
void HLInkSplitTrafo::SetEntry(int32_t input, int32_t output, double value)
{
    matrix_.GetRef(output, input) = value;
    workingMatrix_.GetRef(output, input) = value;
}

void HLInkSplitTrafo::SetOutputCurves(HLColorLinearization* curves, bool adopt)
{
    outputCurves_.Set(curves, adopt);
}

void HLInkSplitTrafo::SetInputCurves(HLColorLinearization* curves, bool adopt)
{
    inputCurves_.Set(curves, adopt);
}

// The type of new curves is taken from the matrix, so SetSize has to come before the first call.
HLColorLinearization& HLInkSplitTrafo::OutputCurves()
{
    if (!outputCurves_.GetPtr())
        outputCurves_.Set(new HLColorLinearization(GetDstType(0)), true);
    return *outputCurves_.GetPtr();
}

// Reads the full matrix, not the working one, where MakeExclusive has already removed the light
// ink's share and the split would no longer show.
bool HLInkSplitTrafo::IsSplitOutput(int32_t output) const
{
    const int32_t outputs = matrix_.GetHeight(), inputs = matrix_.GetWidth();
    if (output < 0 || output >= outputs)
        return false;
    for (int32_t i = 0; i < inputs; ++i) {
        if (matrix_.GetUnchecked(output, i) <= 0)
            continue;
        for (int32_t j = 0; j < outputs; ++j)
            if (j != output && matrix_.GetUnchecked(j, i) > 0)
                return true;
    }
    return false;
}

// Zeroes the other outputs in each column that feeds this one. Only the working matrix changes;
// the full matrix keeps the split, so Blend can still fade between the two.
void HLInkSplitTrafo::MakeExclusive(int32_t output)
{
    for (int32_t i = 0; i < workingMatrix_.GetWidth(); ++i) {
        if (workingMatrix_.Get(output, i) <= 0)
            continue;
        for (int32_t j = 0; j < workingMatrix_.GetHeight(); ++j)
            if (j != output)
                workingMatrix_.GetRef(j, i) = 0;
    }
}

// The output curves shape only the split part. The working part goes to the dark ink without them,
// because those curves assume that a light ink prints along with it.
void HLInkSplitTrafo::Blend(HLVector& out, const HLVector& in, double w)
{
    const HLVector v = inputCurves_.GetPtr() ? inputCurves_->ApplyCurves(in) : in;
    out = workingMatrix_ * v;
    HLVector split = matrix_ * v;
    if (outputCurves_.GetPtr())
        split = outputCurves_->ApplyCurves(split);
    for (int32_t i = 0; i < out.GetDim(); ++i)
        out[i] = w * split.At(i) + (1 - w) * out.At(i);
}

HLVector HLInkSplitTrafo::DoTrafo(const HLVector& in)
{
    HLVector out;
    switch (mode_) {
    case 0:
        out = matrix_ * (inputCurves_.GetPtr() ? inputCurves_->ApplyCurves(in) : in);
        break;
    case 1: {
        double sum = 0;
        for (int32_t i = 0; i < in.GetDim(); ++i)
            sum += in.At(i);
        // From a total of 200 on, the split has faded out, and returning here skips the output
        // curves, which belong to the split.
        if (sum >= 200)
            return workingMatrix_ * in;
        if (sum > 125) {
            // The weight is 1 at a total of 125 and 0 at 200, so the result joins both
            // neighbouring branches without a jump. A total of 170 gives 30 / 75 = 0.4 of the
            // split. Blend has already applied the output curves, hence the direct return.
            Blend(out, in, (200 - sum) / 75);
            return out;
        }
        out = matrix_ * in;
        break;
    }
    case 2: {
        // The test below needs three colour channels; a shorter input is passed through unchanged.
        if (in.GetDim() < 3)
            return in;
        const double lo = std::min({in.At(0), in.At(1), in.At(2)});
        const double hi = std::max({in.At(0), in.At(1), in.At(2)});
        // The weight starts at 0 where the largest channel is three times the smallest and reaches
        // 1 when the smallest is 0. For 80 and 20 it is (80 - 60) / 100 = 0.2. An all-zero input
        // fails this test, so the division by hi + lo is not reached with a zero sum.
        if (hi > 3 * lo)
            Blend(out, in, (hi - 3 * lo) / (hi + lo));
        else
            out = workingMatrix_ * in;
        return out;
    }
    default:
        HLRaise(ArgErr, nullptr, kSource, 2266);
    }
    if (outputCurves_.GetPtr())
        out = outputCurves_->ApplyCurves(out);
    return out;
}

void HLInkSplitTrafo::AppendSteps(HLTrafoList* list, bool withInputCurves)
{
    const HLColorType srcType = GetSrcType();
    list->Append(new HLDefaultColorTrafo(srcType, srcType), true);
    if (withInputCurves)
        list->Append(inputCurves_.GetPtr(), false);
    list->Append(new HLMatrixTrafo(matrix_), true);
    list->Append(outputCurves_.GetPtr(), false);
    list->Append(new HLSetDimTypeTrafo(GetDstDim(0), GetDstType(0)), true);
}

void HLInkSplitTrafo::AppendTo(HLTrafoList* list)
{
    if (!list)
        HLRaise(ArgErr, nullptr, kSource, 2276);
    // Mode 0 treats all colours alike and can be written as a chain of fixed steps. In modes 1 and
    // 2 the weight depends on the whole input colour, so the transform itself has to go into the
    // list.
    if (mode_ == 0)
        AppendSteps(list, true);
    else if (mode_ == 1 || mode_ == 2)
        list->Append(this, false);
    else
        HLRaise(ArgErr, nullptr, kSource, 2298);
}

void HLInkSplitTrafo::SetSplitCurve(int32_t a, int32_t b, double start, double darkMax, double lightSlope,
                                    double lightEnd)
{
    using namespace HLInkSplitTrafoLocal;
    // The checks are written as a negated range so that NaN fails them too. Together with darkMax
    // > start the next one also keeps start below 100, which the division by 100 - start relies
    // on.
    if (!(start >= 0 && start <= 100))
        HLRaise(ArgErr, nullptr, kSource, 2350);
    if (!(darkMax >= 0 && darkMax <= 100 && darkMax > start))
        HLRaise(ArgErr, nullptr, kSource, 2352);
    CheckChannel(a, GetDstDim(0), 2354);
    CheckChannel(b, GetDstDim(0), 2354);
    const double m = darkMax / 100;
    HLVector dark(kCurveEntries), light(kCurveEntries);
    if (a == b) {
        if (!outputCurves_.GetPtr())
            HLRaise(PtrInvalid, nullptr, kSource, 2357);
        // A straight line from zero at start to darkMax at full tone. With start = 20 and darkMax
        // = 80, tone 60 gives (60 - 20) * 0.8 / 80 = 0.4.
        for (int32_t k = 0; k < kCurveEntries; ++k)
            dark[k] = std::clamp((100.0 * k / (kCurveEntries - 1) - start) * m / (100 - start), 0.0, 1.0);
        outputCurves_->GetCurve(a).SetValues(dark);
        return;
    }
    if (!(lightSlope >= 0 && lightSlope <= 100))
        HLRaise(ArgErr, nullptr, kSource, 2365);
    if (!(lightEnd <= 100))
        HLRaise(ArgErr, nullptr, kSource, 2367);
    // The light curve is u * w + v * w * w over the tone w. When lightSlope exceeds lightEnd, the
    // root term makes the top of the parabola exactly lightSlope percent. For 50 and 0 that gives
    // u = 2 and v = -2, which peaks at 0.5 for w = 0.5.
    double u = 0.02 * lightSlope;
    if (lightSlope > lightEnd)
        u += 0.02 * std::sqrt(lightSlope * (lightSlope - lightEnd));
    // Makes u + v equal lightEnd / 100, the value of the parabola at full tone.
    const double v = lightEnd / 100 - u;
    // B makes the dark ink start at start; a light ink that is still paper there has no such B.
    const double startShare = u + start * v / 100;
    if (u > 0 && startShare <= 0)
        HLRaise(ArgErr, nullptr, kSource, 2371);
    // Scales the light curve so that it equals the tone itself at w = start / 100; the dark
    // numerator below is then zero there and clamped to zero where it would be negative. With u =
    // 0 no such factor is used and start has no effect on the pair.
    const double scale = u > 0 ? 1 / startShare : 1;
    for (int32_t k = 0; k < kCurveEntries; ++k) {
        const double w = static_cast<double>(k) / (kCurveEntries - 1);
        light[k] = std::clamp(u * w + v * w * w, 0.0, 1.0);
        const double rest = 1 - light.At(k) * scale;
        // A light ink that covers the whole tone before the end leaves the dark ink undefined.
        if (rest <= 1e-9 && k < kCurveEntries - 1)
            HLRaise(ArgErr, nullptr, kSource, 2375);
        // The dark ink takes the tone the scaled light ink leaves, relative to the rest, which
        // makes it end at darkMax. With u = 2, v = -2 and start = 25 the scale is 1 / 1.5; at w =
        // 0.5 the light ink covers 0.333, so the dark ink gets 0.167 / 0.667 = 0.25 of its
        // maximum.
        dark[k] = rest <= 1e-9 ? m : std::clamp((w - light.At(k) * scale) * m / rest, 0.0, 1.0);
    }
    // Both curves are complete in local vectors by now, so a parameter rejected in the loop above
    // leaves the transform as it was.
    HLColorLinearization& curves = OutputCurves();
    MakeExclusive(a);
    curves.GetCurve(a).SetValues(dark);
    curves.GetCurve(b).SetValues(light);
}

void HLInkSplitTrafo::CalcSplitCurve(HLTrafo* device, int32_t a, int32_t b, double darkMax, double lightMax,
                                     double lightEnd)
{
    using namespace HLInkSplitTrafoLocal;
    if (!device)
        return;
    const int32_t channels = std::min(GetDstDim(0), device->GetSrcDim());
    CheckChannel(a, channels, 2420);
    CheckChannel(b, channels, 2420);
    if (a == b && !outputCurves_.GetPtr())
        HLRaise(PtrInvalid, nullptr, kSource, 2433);
    const HLColorType type = device->GetSrcType();
    const HLObjectPtr<HLTrafoList> lab = LabChain(device);
    const HLVector paper = HLWhiteOfType(type);
    HLDoubleToSplitInkVectorFunc path;
    if (darkMax < 0) {
        path.Set(type, a, -1, 100, 0);
        const Balance solid(lab.GetPtr(), paper, HLChannelPrimary(type, a));
        // The default maximum is the ink amount that reaches 95 percent of the way from paper to
        // the solid, plus 10, within 50 to 100. If 72 percent ink gets there, darkMax becomes 82.
        darkMax = std::clamp(solid.Find(path, 0.95).At(a) + 10, 50.0, 100.0);
    }
    // A single ink gets a straight line up to darkMax. The light parameters play no part in this
    // case.
    if (a == b) {
        HLVector values(kMeasuredSteps + 1);
        for (int32_t k = 0; k <= kMeasuredSteps; ++k)
            values[k] = std::clamp(static_cast<double>(k) / kMeasuredSteps * darkMax / 100, 0.0, 1.0);
        outputCurves_->GetCurve(a).SetValues(values);
        return;
    }
    if (lightMax < 0) {
        path.Set(type, -1, b, 0, 100);
        const Balance solid(lab.GetPtr(), paper, HLChannelPrimary(type, b));
        lightMax = std::clamp(solid.Find(path, 0.9).At(b) + 10, 50.0, 100.0);
    }
    if (lightEnd < 0) {
        double position = 0;
        HLChannelMatch(device, a, b, &position);
        // The closer the light ink's solid lies to the dark solid, the more of it stays at full
        // tone: position 0.7 or less gives 0, 0.8 gives 25, and 0.9 or more gives 50.
        lightEnd = std::clamp(50 * (position - 0.7) / (0.9 - 0.7), 0.0, 50.0);
    }
    HLVector end = paper;
    end[a] = darkMax;
    end[b] = lightEnd;
    // The scale for the pair runs from paper to the full tone with both inks at their end values,
    // so the balances below are shares of what the finished pair prints.
    const Balance balance(lab.GetPtr(), paper, end);
    const double q = lightMax / 100;
    HLVector lightAlone = paper;
    lightAlone[b] = lightMax;
    // The balance the light ink reaches alone at its maximum; beyond it the dark ink has to join.
    // The cap of 0.7 makes the dark ink start by then even if the light ink could go further.
    const double beta0 = std::min(balance.Of(lightAlone), 0.7);
    // The light ink's share over the balance: up to its maximum, then down to its end.
    HLCurveLinearization target;
    // The fifth point is halfway between beta0 and 1, where the light ink is already down to its
    // end value: with beta0 = 0.6 that is at 0.8.
    const double betas[] = {0, beta0, beta0, beta0, 0.5 * beta0 + 0.5, 1};
    const double shares[] = {0, q, q, q, lightEnd / 100, lightEnd / 100};
    target.Fit(HLVector(6, 0, betas), HLVector(6, 0, shares), 1, kCurveEntries);
    const HLVector t = EvenPositions(kMeasuredSteps + 1);
    HLVector dark(kMeasuredSteps + 1), light(kMeasuredSteps + 1);
    for (int32_t k = 0; k <= kMeasuredSteps; ++k) {
        // The balance wanted at this tone is that of the end colour thinned to t. Up to beta0 the
        // light ink alone has to reach it; above, the light ink is held at its target share while
        // the dark ink is raised from zero until the pair matches.
        const double beta = balance.Of(end * t.At(k));
        if (beta <= beta0)
            path.Set(type, -1, b, 0, lightMax);
        else
            path.Set(type, a, b, t.At(k) * darkMax, 100 * target.Evaluate(beta));
        const HLVector point = balance.Find(path, beta);
        dark[k] = point.At(a) / 100;
        light[k] = point.At(b) / 100;
    }
    light = RaisePeak(light, q);
    dark = HLLimitSampleSpacing(dark, 0, 1);
    HLColorLinearization& curves = OutputCurves();
    MakeExclusive(a);
    curves.GetCurve(a).Fit(t, dark, 1, kCurveEntries);
    curves.GetCurve(b).Fit(t, light, 1, kCurveEntries);
}

int32_t HLInkSplitTrafo::CalcAuto(HLTrafo* device, double darkMax, double lightMax, double lightEnd)
{
    using namespace HLInkSplitTrafoLocal;
    if (!device)
        return 0;
    const int32_t n = GetDstDim(0);
    int32_t c, m, y, k;
    HLFindCMYKChannels(device, c, m, y, k);
    HLArray<Candidate> candidates;
    for (int32_t i = 0; i < 3; ++i) {
        if (IsSplitOutput(i))
            continue;
        for (int32_t j = 4; j < n; ++j) {
            if (j == k || IsSplitOutput(j))
                continue;
            // Tries the primary as the dark ink first, then the extra ink. The break keeps at most
            // one order per pair, so a pair is not counted twice.
            for (const auto& [first, second] : {std::pair{i, j}, std::pair{j, i}}) {
                double position = 0;
                const double similarity = HLChannelMatch(device, first, second, &position);
                // Demands a tint well away from paper. A tint beyond 0.8 of the way to the solid
                // is accepted only if the light ink may stay at full tone, which a negative
                // lightEnd, the measured default, also allows.
                if (similarity >= 0.01 && position >= 0.2 && (position <= 0.8 || lightEnd != 0)) {
                    candidates.Add(Candidate{first, second, similarity});
                    break;
                }
            }
        }
    }
    int32_t taken = 0;
    auto take = [&](int32_t index) {
        const Candidate pick = candidates.GetAt(index);
        // A pair joins a primary from 0 to 2 with an ink from 4 up, so the smaller index is the
        // primary, which is also the input channel that drives both inks.
        const int32_t input = std::min(pick.first, pick.second);
        SetEntry(input, pick.first, 1);
        SetEntry(input, pick.second, 1);
        CalcSplitCurve(device, pick.first, pick.second, darkMax, lightMax, lightEnd);
        // Drops the pick and whatever else uses one of its two inks, so an ink ends up in one pair
        // at most. Running backwards keeps the remaining indices valid.
        for (int32_t i = candidates.GetCount() - 1; i >= 0; --i)
            if (candidates.GetAt(i).Contains(pick.first) || candidates.GetAt(i).Contains(pick.second))
                candidates.RemoveAt(i);
        ++taken;
    };
    // A primary with a single candidate takes it; each pick may leave another primary with one.
    for (int32_t primary = 0; primary < 3; ++primary) {
        int32_t count = 0, only = -1;
        for (int32_t i = 0; i < candidates.GetCount(); ++i)
            if (candidates.GetAt(i).Contains(primary)) {
                ++count;
                only = i;
            }
        // Starting over ends because each pick removes at least one candidate. If primary 0 can
        // use inks 4 and 5 but primary 1 only 5, primary 1 takes 5 first, and the new pass gives 4
        // to primary 0.
        if (count == 1) {
            take(only);
            primary = -1;
        }
    }
    // What is left has several choices per primary, so the best match goes first; on a tie the
    // earlier candidate wins.
    for (int32_t round = 0; round < 3 && candidates.GetCount() > 0; ++round) {
        int32_t best = 0;
        for (int32_t i = 1; i < candidates.GetCount(); ++i)
            if (candidates.GetAt(i).similarity > candidates.GetAt(best).similarity)
                best = i;
        take(best);
    }
    return taken;
}

void HLInkSplitTrafo::CalcInputCurves(HLTrafo* device, const HLVector& limits)
{
    inputCurves_.Set(nullptr);
    if (!device)
        return;
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    // The chain leaves out input curves, since these are what is being measured. The result fits
    // the matrix and output curves of this moment, so a later change to either calls for measuring
    // again.
    AppendSteps(chain.GetPtr(), false);
    chain->Append(device, false);
    inputCurves_.Set(HLCalcTrafoLinearization(chain.GetPtr(), limits), true);
    HLColorLinearization::Smooth(inputCurves_.GetPtr(), 0.5);
}

// ---- HLChannelMatch

double HLChannelMatch(HLTrafo* device, int32_t a, int32_t b, double* position)
{
    if (position)
        *position = 0;
    if (!device)
        return 0;
    const int32_t n = device->GetSrcDim();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return 0;
    const HLColorType type = device->GetSrcType();
    const HLObjectPtr<HLTrafoList> lab = HLInkSplitTrafoLocal::LabChain(device);
    const HLVector paper = HLWhiteOfType(type), solidA = HLChannelPrimary(type, a);
    const HLVector labPaper = lab->DoTrafo(paper), labA = lab->DoTrafo(solidA);
    const HLVector labB = lab->DoTrafo(HLChannelPrimary(type, b));
    // The mixture of paper and solid a that comes closest to solid b, as Lab. Swapping a and b
    // asks a different question and can give a different answer.
    const HLVector tint = lab->DoTrafo(HLFindMergeColor(lab.GetPtr(), labB, paper, solidA, HLVector(), HLVector()));
    const HLColorDifference difference(kDeltaE2000);
    const double dP = difference.Distance(tint, labPaper);
    const double dA = difference.Distance(tint, labA);
    const double dB = difference.Distance(tint, labB);
    if (position)
        *position = dP + dA > 0 ? dP / (dP + dA) : 0;
    // Zero unless solid b is nearer to the tint than paper and solid a both are. With distances 30
    // to paper, 20 to solid a and 5 to solid b, the match is 1 - 5 / 20 = 0.75 and the position 30
    // / 50 = 0.6.
    return dB < dA && dB < dP ? 1 - dB / std::min(dA, dP) : 0;
}

HLTrafo* HLInkSplitTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // Copying a derived object through this constructor would cut off its own part, so other
    // classes get null here and have to override the method.
    if (typeid(*this) != typeid(HLInkSplitTrafo))
        return nullptr;
    return new HLInkSplitTrafo(*this);
}
