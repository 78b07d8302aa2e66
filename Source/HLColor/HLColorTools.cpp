/*
 * Works on colour charts kept as two matrices, in which column j of the device values and column j
 * of the measurements belong to the same patch. The routines look up patches by the nearest column
 * and filter, merge, reorder and correct charts; where patches are dropped from such a pair, the
 * same columns go from both matrices, through KeepColumns or HLColorDataPair::RemovePatch. The
 * black overprint and ink transfer routines fit models to a chart and use their predictions to
 * change the measurements. Many results are written into the arguments, so a caller needs copies
 * where the input must survive.
 */
#include "HLColor/HLColorTools.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLGenerateStrips.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/HLSortColors.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/HLPatchClasses.h"
#include "HLCore/HLClamp.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLStatistic.h"

namespace HLColorToolsLocal {

constexpr const char* kSource = "Source/HLColor/Utilities/HLColorTools";

double Chroma(const HLVector& lab)
{
    return std::hypot(lab.At(1), lab.At(2));
}

// The kept columns of both matrices, packed to the front in order.
void KeepColumns(HLMatrix& device, HLMatrix& measured, const std::vector<int32_t>& kept, int32_t rows,
                 HLColorType type)
{
    // The new matrices are filled completely before either argument is assigned, because the kept
    // indices refer to the old columns. A row count below the height of the device matrix drops
    // its trailing channels.
    const int32_t k = static_cast<int32_t>(kept.size());
    HLMatrix d(rows, k, type), m(measured.GetHeight(), k, measured.GetColorType());
    for (int32_t j = 0; j < k; ++j) {
        for (int32_t r = 0; r < rows; ++r)
            d.GetRef(r, j) = device.Get(r, kept[j]);
        if (measured.GetWidth() > kept[j])
            m.SetCol(j, measured.GetCol(kept[j]));
    }
    device = d;
    // A measured matrix without columns stays as it is, which lets RemoveDuplicates pass an empty
    // one when there are only device values.
    if (measured.GetWidth())
        measured = m;
}

// The measurement of the patch whose device values are nearest to the target.
HLVector NearestMeasurement(const HLMatrix& device, const HLMatrix& measured, const HLVector& target)
{
    // The nearest patch is taken however far away it is; an error is raised only when there is no
    // patch or when it has no measurement.
    const int32_t j = FindNearestColumn(device, target, nullptr);
    if (j < 0 || j >= measured.GetWidth())
        HLRaise(DimMismatch, nullptr, kSource, 40);
    return measured.GetCol(j);
}

// A low result means a dark colour. Half the chroma is added to the lightness, so of two similar
// candidates the more neutral one wins: L 20 with C 10 gives 25, L 22 with C 0 gives 22 and counts
// as darker.
double Darkness(const HLVector& color)
{
    const HLVector lch = HLColorConvert(HLColorTypes::kLCh, color);
    return lch.At(0) + lch.At(1) / 2;
}

double Sum3(const HLVector& xyz)
{
    return xyz.At(0) + xyz.At(1) + xyz.At(2);
}

// Progress i / (n - 1) at most every 200 ms of process clock; a single patch counts as done.
class Ticker
{
public:
    explicit Ticker(HLProgress* progress) : progress_(progress), last_(HLClock()) {}
    void Step(int32_t i, int32_t n)
    {
        if (!progress_ || HLClock() - last_ <= 200)
            return;
        last_ = HLClock();
        // Five patches give 2 / 4 = 0.5 at index 2; with a single patch the division would be by
        // zero.
        progress_->SetProgress(n > 1 ? static_cast<double>(i) / (n - 1) : 1.0);
    }
    void Done()
    {
        if (progress_)
            progress_->SetProgress(1.0);
    }

private:
    HLProgress* progress_;
    uint32_t last_;
};

// True when patch t has no more of any channel than patch i. Equal columns satisfy this in both
// directions, and columns that each lead in one channel satisfy it in neither.
bool AtMost(const HLMatrix& g, int32_t t, int32_t i)
{
    for (int32_t r = 0; r < g.GetHeight(); ++r)
        if (g.Get(r, t) > g.Get(r, i))
            return false;
    return true;
}

// Compares exactly, without tolerance, and leaves the colour types out; the caller checks those
// itself.
bool SameMatrix(const HLMatrix& a, const HLMatrix& b)
{
    if (a.GetHeight() != b.GetHeight() || a.GetWidth() != b.GetWidth())
        return false;
    for (int32_t r = 0; r < a.GetHeight(); ++r)
        for (int32_t c = 0; c < a.GetWidth(); ++c)
            if (a.Get(r, c) != b.Get(r, c))
                return false;
    return true;
}

// A missing level or an index outside either level copies nothing, so callers need not check which
// keywords a chart carries.
void CopySampleValue(const HLDataBase* from, HLDataBase* to, int32_t fromIndex, int32_t toIndex)
{
    if (from && to && fromIndex >= 0 && toIndex >= 0 && fromIndex < from->GetCount() && toIndex < to->GetCount())
        to->SetValueAt(toIndex, from->GetValueAt(fromIndex));
}

// Grey component of an ink colour: 100 - (100 - min(c, m, y))(100 - k)/100.
double InkDarkness(const HLVector& x)
{
    // The common part of the first three inks is treated as grey and overlaid with the fourth. For
    // 20, 30, 40 and 50 the minimum is 20, and 100 - 80 * 50 / 100 gives 60.
    const double m = std::min({x.At(0), x.At(1), x.At(2)});
    return 100 - (100 - m) * (100 - x.At(3)) / 100;
}

}  // namespace HLColorToolsLocal

void HLGetBlackAndWhitePoint(const HLMatrix& device, const HLMatrix& measured, HLVector& black, HLVector& white)
{
    using namespace HLColorToolsLocal;
    // With fewer than two device patches there is nothing to look up by device value, so black and
    // white are sought among the measured colours alone.
    if (device.GetWidth() < 2) {
        if (measured.GetWidth() < 1)
            HLRaise(DimMismatch, nullptr, kSource, 39);
        HLFindWhiteAndBlack(measured, black, white);
        return;
    }
    const HLColorType type = device.GetColorType();
    black = NearestMeasurement(device, measured, HLBlackOfType(type, 1));
    // Beyond three channels a type has several device values that may serve as black. The
    // measurements nearest to modes 1, 2 and 3 compete, the one with the lowest Darkness wins, and
    // a tie keeps the earlier one.
    if (device.GetHeight() > 3) {
        double dark = Darkness(black);
        for (int32_t mode : {2, 3}) {
            const HLVector candidate = NearestMeasurement(device, measured, HLBlackOfType(type, mode));
            const double candidateDark = Darkness(candidate);
            if (dark > candidateDark) {
                black = candidate;
                dark = candidateDark;
            }
        }
    }
    white = NearestMeasurement(device, measured, HLWhiteOfType(type));
}

// Each output is a column of the matrix or -1 when no column fits. The nearest column to a
// reference is only a candidate; it must also pass the chroma test for its ink and must not have
// been claimed by an ink before it.
void HLIdentifyCMYKColors(const HLMatrix& lab, int32_t& cyan, int32_t& magenta, int32_t& yellow, int32_t& black)
{
    using HLColorToolsLocal::Chroma;
    cyan = magenta = yellow = black = -1;
    if (lab.GetWidth() == 0)
        return;
    const HLColorType kLab = HLColorTypes::kLab;
    const HLVector refs[4] = {HLVector(3, kLab, 60, -80, -80), HLVector(3, kLab, 60, 80, 20),
                              HLVector(3, kLab, 80, -30, 80), HLVector(3, kLab, 10, 0, 0)};
    int32_t* out[4] = {&cyan, &magenta, &yellow, &black};
    double chromaSum = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t j = FindNearestColumn(lab, refs[i], nullptr);
        const double c = Chroma(lab.GetCol(j));
        *out[i] = c > 15 ? j : -1;
        // Rejected candidates count as well, so the sum describes how colourful the whole set is
        // and can serve as the scale for the black test below.
        chromaSum += c;
    }
    black = FindNearestColumn(lab, refs[3], nullptr);
    const HLVector k = lab.GetCol(black);
    // Black is refused only if all three conditions hold. With a chroma sum of 200, a candidate of
    // chroma 30 stays because 30 is below 40; one of chroma 45 goes at lightness 20 but stays at
    // lightness 8.
    if (Chroma(k) >= 15 && Chroma(k) >= 0.2 * chromaSum && k.At(0) >= 10)
        black = -1;
    // One column may not serve two inks, and the earlier ink keeps it in the order cyan, magenta,
    // yellow, black. Two entries that are both -1 also compare equal, but setting -1 again changes
    // nothing.
    if (magenta == cyan)
        magenta = -1;
    if (yellow == cyan || yellow == magenta)
        yellow = -1;
    if (black == cyan || black == magenta || black == yellow)
        black = -1;
}

void HLIdentifyInkChannels(const HLMatrix& device, const HLMatrix& measured, int32_t& cyan, int32_t& magenta,
                           int32_t& yellow, int32_t& black)
{
    const HLColorType type = device.GetColorType();
    const int32_t n = device.GetHeight();
    // Column i receives the measured colour of the patch nearest to the primary of channel i, so
    // the column numbers that HLIdentifyCMYKColors returns are channel numbers.
    HLMatrix lab(3, n, HLColorTypes::kLab);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = FindNearestColumn(device, HLChannelPrimary(type, i), nullptr);
        if (p < 0)
            HLRaise(IndexError, nullptr, HLColorToolsLocal::kSource, 120);
        lab.SetCol(i, HLColorConvert(HLColorTypes::kLab, measured.GetCol(p)));
    }
    HLIdentifyCMYKColors(lab, cyan, magenta, yellow, black);
}

// Compatible types only change the label. Otherwise the chart is cut down to the patches that the
// smaller type can express, and the measurements of the other patches are lost. The checks come
// before the first change, so an unsupported pair of types raises with both matrices untouched.
void HLReduceToColorType(HLMatrix& device, HLMatrix& measured, HLColorType type)
{
    const HLColorType from = device.GetColorType();
    if (HLCompatibleColorTypes(type, from)) {
        device.SetColorType(type);
        return;
    }
    const int32_t h = device.GetHeight(), m = HLColorTypeChannels(type);
    const bool grey = type == HLColorTypes::kGray;
    if (h <= m || !((HLIsInkColorType(type) && HLIsInkColorType(from)) || (grey && from == HLColorTypes::kRGB)))
        HLRaise(ArgErr, nullptr, HLColorToolsLocal::kSource, 200);
    std::vector<int32_t> kept;
    // As wide as the source, since the number of fitting patches is not known yet. A value is
    // written at the current size of the kept list before the patch is pushed, which is its column
    // after packing.
    HLMatrix greyRow(1, device.GetWidth(), type);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const HLVector v = device.GetCol(j);
        bool keep = true;
        if (grey && (from == HLColorTypes::kCMY || from == HLColorTypes::kRGB)) {
            // For three-channel sources, grey means equal channels within 0.01: 50, 50, 50.005 is
            // kept and converted, 50, 50, 51 is dropped.
            keep = v.Max() - v.Min() <= 0.01;
            if (keep)
                greyRow.GetRef(0, static_cast<int32_t>(kept.size())) = HLColorConvert(type, v).At(0);
        } else if (grey) {
            // For the other sources, only the fourth channel may carry ink, and its value becomes
            // the grey value.
            for (int32_t c = 0; c < h && keep; ++c)
                keep = c == 3 || std::fabs(v.At(c)) <= 0.01;
            if (keep)
                greyRow.GetRef(0, static_cast<int32_t>(kept.size())) = v.At(3);
        } else {
            // A patch fits the smaller type only if the channels beyond its count are empty within
            // 0.01. The leading channels are then kept as they are.
            for (int32_t c = m; c < h && keep; ++c)
                keep = std::fabs(v.At(c)) <= 0.01;
        }
        if (keep)
            kept.push_back(j);
    }
    if (grey) {
        HLMatrix g = greyRow.GetSubMatrix(0, 0, 1, static_cast<int32_t>(kept.size()));
        // This call is needed for the measurements; the device row it writes is replaced by the
        // grey values straight after it.
        HLColorToolsLocal::KeepColumns(device, measured, kept, 1, type);
        device = g;
        device.SetColorType(type);
        return;
    }
    HLColorToolsLocal::KeepColumns(device, measured, kept, m, type);
}

void HLRemoveChannels(HLMatrix& device, HLMatrix& measured, const HLVector& mask)
{
    const int32_t h = device.GetHeight();
    std::vector<int32_t> kept, rows;
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        // For masks and device values that are not negative, a zero product means that the patch
        // uses none of the channels to be removed. With mask 0, 0, 0, 1 the patch 10, 20, 0, 0
        // stays and 0, 0, 0, 5 goes. Channels beyond the end of the mask count as kept.
        double dot = 0;
        for (int32_t c = 0; c < h && c < mask.GetDim(); ++c)
            dot += mask.At(c) * device.Get(c, j);
        if (dot == 0)
            kept.push_back(j);
    }
    for (int32_t c = 0; c < h; ++c)
        if (c >= mask.GetDim() || mask.At(c) == 0)
            rows.push_back(c);
    HLMatrix d(static_cast<int32_t>(rows.size()), static_cast<int32_t>(kept.size()),
               HLColorTypeForChannels(static_cast<int32_t>(rows.size())));
    for (size_t j = 0; j < kept.size(); ++j)
        for (size_t r = 0; r < rows.size(); ++r)
            d.GetRef(static_cast<int32_t>(r), static_cast<int32_t>(j)) = device.Get(rows[r], kept[j]);
    // The copy takes the column packing, so that only the measurements are thinned here while the
    // device values come from the matrix built above, which has lost rows as well.
    HLMatrix copy(device);
    HLColorToolsLocal::KeepColumns(copy, measured, kept, h, device.GetColorType());
    device = d;
}

// Border and inner together give the number of patches, while single is counted beside them. In a
// 0 to 100 type of four channels, 50, 0, 0, 0 adds to both single and border, and 50, 50, 50, 50
// to inner. The range of channel 0 is applied to the whole patch.
void HLCountPatchKinds(const HLMatrix& device, int32_t& single, int32_t& border, int32_t& inner)
{
    single = border = inner = 0;
    const HLColorType type = device.GetColorType();
    const double lo = HLColorTypeMin(type, 0), hi = HLColorTypeMax(type, 0);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        int32_t l = 0, k = 0;
        for (int32_t c = 0; c < device.GetHeight(); ++c) {
            l += std::fabs(device.Get(c, j) - lo) < 0.01;
            k += std::fabs(device.Get(c, j) - hi) < 0.01;
        }
        single += device.GetHeight() - l == 1;
        if (l > 0 || k > 0)
            ++border;
        else
            ++inner;
    }
}

HLMatrix HLChannelHistogram(const HLMatrix& device, int32_t bins)
{
    const HLColorType type = device.GetColorType();
    const int32_t h = device.GetHeight();
    HLMatrix histogram(h, bins);
    histogram.Fill(0);
    for (int32_t c = 0; c < h; ++c) {
        double lo, hi;
        // A known type uses its nominal range, so histograms of different charts have the same
        // bins; an unknown type has to take the range from its own values.
        if (HLIsKnownColorType(type)) {
            lo = HLColorTypeMin(type, c);
            hi = HLColorTypeMax(type, c);
        } else {
            const HLVector row = device.GetRow(c);
            lo = row.Min();
            hi = row.Max();
        }
        for (int32_t j = 0; j < device.GetWidth(); ++j) {
            const double v = device.Get(c, j);
            // With a range of 0 to 100 and 10 bins, 35 falls in bin 3, and 100 gives 10 and is
            // pulled back to the last bin, 9. A channel without range would divide by zero, so
            // there the value itself is the bin.
            double position = hi == lo ? std::trunc(v) : std::trunc((v - lo) * bins / (hi - lo));
            position = position < 0 ? 0 : position > bins - 1 ? bins - 1 : position;
            histogram.GetRef(c, static_cast<int32_t>(position)) += 1;
        }
    }
    return histogram;
}

void HLAppendColorData(HLMatrix& deviceA, HLMatrix& measuredA, const HLMatrix& deviceB, const HLMatrix& measuredB)
{
    deviceA = ConcatColumns(deviceA, deviceB);
    // Columns can only be joined in one colour type. If the types differ, an empty side gives way
    // to the other one without conversion, and two filled sides both become Lab, which also
    // changes the type of measuredA for the caller.
    if (measuredA.GetColorType() == measuredB.GetColorType()) {
        measuredA = ConcatColumns(measuredA, measuredB);
    } else if (measuredB.GetWidth() == 0) {
        return;
    } else if (measuredA.GetWidth() == 0) {
        measuredA = measuredB;
    } else {
        measuredA = ConcatColumns(HLColorConvertMatrix(HLColorTypes::kLab, measuredA),
                                  HLColorConvertMatrix(HLColorTypes::kLab, measuredB));
    }
}

// Looks for pairs in which one patch has at least as much of each channel as another and yet
// measures brighter, and scales its XYZ down. The scaling is uniform, so the proportions of X, Y
// and Z stay.
HLMatrix HLMakeMonotonic(const HLMatrix& device, const HLMatrix& measured, int32_t mode, HLProgress* progress)
{
    using namespace HLColorToolsLocal;
    HLMatrix g = device, r = measured, f;
    Ticker ticker(progress);
    if (progress)
        progress->SetProgress(0);
    // Mode 0 adds a model fitted to the same samples and then runs as mode 1. Its predictions
    // serve as a second opinion on which of two patches is the brighter one.
    if (mode == 0) {
        HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, measured, 3074, 0, nullptr), true);
        if (!model.GetPtr())
            HLRaise(PtrInvalid, nullptr, kSource, 300);
        f = HLColorConvertMatrix(HLColorTypes::kXYZ, model->DoTrafoMatrix(device, nullptr));
        mode = 1;
    }
    // The comparison of patches takes larger values to mean more ink, and RGB runs the other way.
    if (g.GetColorType() == HLColorTypes::kRGB)
        g = HLColorConvertMatrix(HLColorTypes::kCMY, g);
    r = HLColorConvertMatrix(HLColorTypes::kXYZ, r);
    const int32_t n = g.GetWidth();
    if (r.GetWidth() < n)
        HLRaise(DimMismatch, nullptr, kSource, 310);
    const bool model = f.GetWidth() >= n && n > 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        ticker.Step(i, n);
        HLVector e = r.GetCol(i);
        for (int32_t t = 0; t < n; ++t) {
            if (t == i || !AtMost(g, t, i))
                continue;
            const HLVector d = r.GetCol(t);
            const double se = Sum3(e), sd = Sum3(d);
            const double sc = model ? Sum3(f.GetCol(i)) : se;
            const double sv = model ? Sum3(f.GetCol(t)) : sd;
            // A sum of 120 against 100 for the patch with less ink is scaled by 100 / 120. The
            // last condition blocks the change when the model predicts that the patch with more
            // ink really is the brighter one; without a model it follows from the second.
            if (mode == 1) {
                if (sd > 0 && se > sd && sv >= sc)
                    e = e * (sd / se);
            } else if (mode == 2) {
                double q = 0;
                for (int32_t k = 0; k < 3; ++k)
                    if (e.At(k) > 0)
                        q = std::max(q, d.At(k) / e.At(k));
                const double factor = sv > 0 ? std::max(q, sc / sv) : q;
                if (factor < 1)
                    e = e * factor;
            }
        }
        // Written back at once, so patches handled later are compared with the corrected colour
        // and not with the measured one.
        r.SetCol(i, e);
    }
    ticker.Done();
    const HLColorType type = measured.GetColorType();
    // Spectra cannot be regained from XYZ, so a spectral input comes back as Lab.
    return HLColorConvertMatrix(HLIsSpectralColorType(type) ? HLColorTypes::kLab : type, r);
}

// Gives every wanted device column the measurement of its closest old patch. An old patch is
// handed out once, so repeated patches in both charts keep their separate measurements. Both
// arguments are assigned at the end, and an error leaves them unchanged.
void HLReorderToDeviceValues(HLMatrix& device, HLMatrix& measured, const HLMatrix& newDevice, double tolerance)
{
    const int32_t w = newDevice.GetWidth(), old = device.GetWidth();
    if (device.GetHeight() != newDevice.GetHeight() || measured.GetWidth() < old)
        HLRaise(DimMismatch, nullptr, HLColorToolsLocal::kSource, 350);
    HLMatrix result(measured.GetHeight(), w, measured.GetColorType());
    result.Fill(0);
    std::vector<bool> taken(static_cast<size_t>(old), false);
    for (int32_t i = 0; i < w; ++i) {
        int32_t best = -1;
        double bestDistance = DBL_MAX;
        // An exact match ends the search, since nothing can be closer.
        for (int32_t p = 0; p < old && bestDistance > 0; ++p) {
            if (taken[static_cast<size_t>(p)])
                continue;
            double sum = 0;
            for (int32_t c = 0; c < device.GetHeight(); ++c) {
                const double diff = device.Get(c, p) - newDevice.Get(c, i);
                sum += diff * diff;
            }
            const double distance = std::sqrt(sum);
            if (distance < bestDistance) {
                best = p;
                bestDistance = distance;
            }
        }
        if (best >= 0 && bestDistance <= tolerance) {
            result.SetCol(i, measured.GetCol(best));
            taken[static_cast<size_t>(best)] = true;
            continue;
        }
        // No free old patch is close enough, but the same device values may have been served
        // before. If wanted columns 0 and 3 are both paper and the old chart has one paper patch,
        // column 3 copies the result of column 0. Only an earlier column has a result, hence the
        // test against i.
        double distance = DBL_MAX;
        const int32_t k = FindNearestColumn(newDevice, newDevice.GetCol(i), &distance);
        if (k < 0 || k >= i || distance > tolerance)
            HLRaise(ArgErr, nullptr, HLColorToolsLocal::kSource, 370);
        result.SetCol(i, result.GetCol(k));
    }
    device = newDevice;
    measured = result;
}

void HLRemoveChannel(HLMatrix& device, HLMatrix& measured, int32_t channel)
{
    const int32_t h = device.GetHeight();
    if (channel < 0 || channel >= h || device.GetWidth() == 0)
        return;
    // Patches that use the channel must go while its row still exists; afterwards they would pass
    // for patches without that ink. The bounds of 0 demand exactly zero.
    HLColorDataPair(device, measured).KeepChannelRange(channel, 0, 0);
    device.RemoveRow(channel);
    device.SetColorType(HLColorTypeForChannels(h - 1));
    HLCheckInkOrder(device, measured);
}

// Returns true only when the measured solids contradict the assumed ink order and the type was
// changed for that reason. False therefore covers both a confirmed order and a chart that cannot
// be tested.
bool HLCheckInkOrder(HLMatrix& device, HLMatrix& measured)
{
    const int32_t h = device.GetHeight();
    if (h == 3 && device.GetColorType() == HLColorTypes::kRGB)
        return false;
    // Set before the test because the identification looks for the primaries of the current type.
    device.SetColorType(HLColorTypeForChannels(h));
    if ((h != 1 && h != 3 && h != 4) || measured.GetWidth() == 0)
        return false;
    int32_t c, m, y, k;
    HLIdentifyInkChannels(device, measured, c, m, y, k);
    const bool inOrder = (h == 1 && k == 0) || (h == 3 && c == 0 && m == 1 && y == 2) ||
                         (h == 4 && c == 0 && m == 1 && y == 2 && k == 3);
    if (inOrder)
        return false;
    device.SetColorType(HLNColorTypeForChannels(h));
    return true;
}

// The arguments are interleaved: the first measurements belong to the third argument, the fourth
// to the second. Only patches of the first chart are visited, so extra patches in the second one
// do not matter, and a chart without patches in the classes gives true.
bool HLSameColorsAtClasses(const HLMatrix& measuredA, const HLMatrix& deviceB, const HLMatrix& deviceA,
                           const HLMatrix& measuredB, int32_t classMask, double tolerance)
{
    if (deviceA.GetColorType() != deviceB.GetColorType())
        return false;
    // With identical device matrices the partner is the patch at the same index, which saves the
    // search and keeps repeated patches paired with their own counterpart.
    const bool same = HLColorToolsLocal::SameMatrix(deviceA, deviceB);
    const HLColorDifference difference(kDeltaAuto);
    for (int32_t i = 0; i < deviceA.GetWidth(); ++i) {
        const HLVector a = deviceA.GetCol(i);
        if (!(HLGetPatchClasses(a, 1e-8) & classMask))
            continue;
        int32_t partner = i;
        double distance = 0;
        if (!same)
            partner = FindNearestColumn(deviceB, a, &distance);
        // The same tolerance limits the distance in device values here and the colour difference
        // below. A patch without a counterpart counts as a difference.
        if (partner < 0 || distance > tolerance)
            return false;
        if (i >= measuredA.GetWidth() || partner >= measuredB.GetWidth())
            HLRaise(IndexError, nullptr, HLColorToolsLocal::kSource, 420);
        const HLVector ma = measuredA.GetCol(i), mb = measuredB.GetCol(partner);
        if (ma.GetColorType() == mb.GetColorType() && ma.GetDim() == mb.GetDim()) {
            if ((ma - mb).Norm() > tolerance)
                return false;
        } else if (difference.Distance(mb, ma) > tolerance) {
            return false;
        }
    }
    return true;
}

void HLCopySampleKeywords(const HLDataBase* source, HLDataBase* destination, int32_t sourceIndex,
                          int32_t destinationIndex)
{
    using HLColorToolsLocal::CopySampleValue;
    if (!destination || !source)
        return;
    for (const char* key : {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC"})
        CopySampleValue(source->FindSubDataBase(key), destination->FindSubDataBase(key), sourceIndex,
                        destinationIndex);
    const HLDataBase* from = source->FindSubDataBase("STRING");
    HLDataBase* to = destination->FindSubDataBase("STRING");
    if (from && to) {
        const int32_t count = std::min(from->GetCount(), to->GetCount());
        // The source entry is taken by position and the destination entry by its number as key, so
        // a column missing in the destination is passed over.
        for (int32_t c = 0; c < count; ++c)
            CopySampleValue(from->GetSubDataBaseAt(c), to->FindSubDataBase(HLString().Format("%d", c)), sourceIndex,
                            destinationIndex);
    }
    if (destination->FindSubDataBase(".CxF")) {
        const HLDataBase* object = source->FindSubDataBase(HLString().Format(".CxF/Objects/%d", sourceIndex));
        HLDataBase* target = destination->FindSubDataBase(HLString().Format(".CxF/Objects/%d", destinationIndex));
        if (object && target)
            target->Merge(object, false, false);
    }
}

HLVector HLBlendColors(const HLVector& from, const HLVector& to, double t, int32_t curve)
{
    const HLVector g = HLColorConvert(from.GetColorType(), to);
    switch (curve) {
    case 1:
        // The curves reshape t but keep 0 and 1 in place. Curve 1 is slow at both ends: 0.25
        // becomes 0.125 and 0.75 becomes 0.875. Curve 2 starts slowly, curve 3 ends slowly.
        t = t <= 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        break;
    case 2:
        t = t * t;
        break;
    case 3:
        t = 1 - (1 - t) * (1 - t);
        break;
    default:
        break;
    }
    HLVector r = from + (g - from) * t;
    if (from.GetDim() > 3 && HLIsInkColorType(from.GetColorType())) {
        using HLColorToolsLocal::InkDarkness;
        // Mixing the inks linearly does not mix their darkness linearly. Halfway from blank to 50,
        // 50, 50, 50 the inks are 25 each with a darkness of 43.75, while the mean of 0 and 75 is
        // 37.5. The ratio p = 0.857 brings the inks to about 21.4.
        const double kr = InkDarkness(r);
        if (kr > 0) {
            const double p = (InkDarkness(from) + t * (InkDarkness(g) - InkDarkness(from))) / kr;
            const double m = std::min({r.At(0), r.At(1), r.At(2)});
            // Only the grey part shared by the three inks is scaled, so their differences, and
            // with them the tint, stay the same.
            for (int32_t c = 0; c < 3; ++c)
                r[c] += (p - 1) * m;
            r[3] *= p;
            for (int32_t c = 0; c < 4; ++c)
                r[c] = std::clamp(r.At(c), 0.0, 100.0);
        }
    }
    return r;
}

void HLColorDataPair::RemovePatch(int32_t index)
{
    // Both members may refer to one matrix; a second removal would then take away a neighbouring
    // patch.
    const bool separate = &measured != &device;
    device.RemoveCol(index);
    if (separate && index < measured.GetWidth())
        measured.RemoveCol(index);
}

void HLColorDataPair::KeepChannelRange(int32_t channel, double low, double high)
{
    if (channel < 0 || channel >= device.GetHeight())
        return;
    // Runs backwards because removing a column shifts the ones behind it, which have been checked
    // by then. Both bounds belong to the range.
    for (int32_t j = device.GetWidth() - 1; j >= 0; --j) {
        const double v = device.Get(channel, j);
        if (v < low || v > high)
            RemovePatch(j);
    }
}

void HLColorDataPair::KeepOtherChannelsInRange(int32_t channel, double low, double high)
{
    const int32_t h = device.GetHeight();
    // An invalid channel empties the chart here, whereas KeepChannelRange leaves the chart alone
    // in that case.
    if (channel < 0 || channel >= h) {
        device = HLMatrix(h, 0, device.GetColorType());
        if (&measured != &device)
            measured = HLMatrix(measured.GetHeight(), 0, measured.GetColorType());
        return;
    }
    for (int32_t j = device.GetWidth() - 1; j >= 0; --j) {
        bool out = false;
        for (int32_t c = 0; c < h && !out; ++c)
            out = c != channel && (device.Get(c, j) < low || device.Get(c, j) > high);
        if (out)
            RemovePatch(j);
    }
}

// A mask of 0 switches its test off. One shared bit is enough to keep or to drop a patch, and drop
// wins when both apply.
void HLColorDataPair::FilterByClass(int32_t keep, int32_t drop, double tolerance)
{
    for (int32_t j = device.GetWidth() - 1; j >= 0; --j) {
        const int32_t classes = HLGetPatchClasses(device.GetCol(j), tolerance);
        if ((keep != 0 && !(classes & keep)) || (drop != 0 && (classes & drop)))
            RemovePatch(j);
    }
}

// A patch is dropped only if both its device values and its measurement are close to those of a
// patch already kept, so the first of a group survives. Closeness does not chain: for distances of
// 0, 0.6 and 1.2 from the first patch and a tolerance of 1, the second goes and the third stays.
void HLColorDataPair::RemoveDuplicates(double deviceTolerance, double measuredTolerance, int32_t deviceMethod,
                                       int32_t measuredMethod, HLProgress* progress)
{
    HLColorToolsLocal::Ticker ticker(progress);
    const HLColorDifference deviceDifference(deviceMethod), measuredDifference(measuredMethod);
    const double deviceSpan = HLColorTypeRange(device.GetColorType());
    const double measuredSpan = HLColorTypeRange(measured.GetColorType());
    const int32_t n = device.GetWidth();
    const bool withMeasured = &measured != &device && measured.GetWidth() >= n;
    std::vector<int32_t> kept;
    for (int32_t i = 0; i < n; ++i) {
        ticker.Step(i, n);
        const HLVector d = device.GetCol(i);
        const HLVector m = withMeasured ? measured.GetCol(i) : d;
        bool duplicate = false;
        for (size_t q = 0; q < kept.size() && !duplicate; ++q) {
            const double dd = deviceDifference.Distance(d, device.GetCol(kept[q]));
            // A difference as large as the range of the type is no match, however generous the
            // tolerance is.
            if (dd >= deviceTolerance || dd >= deviceSpan)
                continue;
            // Without separate measurements the patch is compared with itself, which leaves the
            // decision to the device values.
            const double md = measuredDifference.Distance(m, withMeasured ? measured.GetCol(kept[q]) : d);
            duplicate = md < measuredTolerance && md < measuredSpan;
        }
        if (!duplicate)
            kept.push_back(i);
    }
    if (withMeasured)
        HLColorToolsLocal::KeepColumns(device, measured, kept, device.GetHeight(), device.GetColorType());
    else {
        HLMatrix none(0, 0);
        HLColorToolsLocal::KeepColumns(device, none, kept, device.GetHeight(), device.GetColorType());
    }
    ticker.Done();
}

namespace HLColorToolsBlackOverprint {

// XYZ of the model's colour for a device value.
HLVector ModelXYZ(HLTrafo& model, const HLVector& device)
{
    return HLColorConvert(HLColorTypes::kXYZ, model.DoTrafo(device));
}

HLVector WithBlack(HLVector device, double black)
{
    device[3] = black;
    return device;
}

// The colour scaled to the wanted X + Y + Z; a colour without sum stays as it is.
HLVector WithSum(const HLVector& xyz, double sum)
{
    // Scaling keeps the proportions of X, Y and Z and changes only the brightness: 20, 30, 10
    // brought to a sum of 30 becomes 10, 15, 5.
    const double own = HLColorToolsLocal::Sum3(xyz);
    return own != 0 ? xyz * (sum / own) : xyz;
}

// Every column through the white transform, as Lab.
HLMatrix AdaptWhite(HLWhiteXYZTrafo& white, const HLMatrix& colors)
{
    return HLColorConvertMatrix(HLColorTypes::kLab,
                                white.DoTrafoMatrix(HLColorConvertMatrix(HLColorTypes::kXYZ, colors), nullptr));
}

}  // namespace HLColorToolsBlackOverprint

// Recalculates each patch from model colours of the same patch with other amounts of the fourth
// ink. All mixing happens relative to a D50 paper, and the adaptation is undone at the end.
// Variants outside 1 to 5 recalculate nothing and pass the colours through the conversions only.
HLMatrix& HLCorrectBlackOverprint(HLMatrix& result, const HLMatrix& device, const HLMatrix& measured,
                                  int32_t variant, HLProgress* progress)
{
    using namespace HLColorToolsBlackOverprint;
    using HLColorToolsLocal::Sum3;
    using HLColorTypes::kXYZ;
    // Read before result is written: the caller may pass the measurements as the result.
    const HLColorType measuredType = measured.GetColorType();
    result = measured;
    HLColorToolsLocal::Ticker ticker(progress);
    if (progress)
        progress->SetProgress(0);
    if (device.GetHeight() < 4)
        HLRaise(WrongDataType, nullptr, HLColorToolsLocal::kSource, 682);
    const HLColorType type = device.GetColorType();
    HLVector black, paper;
    HLGetBlackAndWhitePoint(device, result, black, paper);
    const HLVector paperXYZ = HLColorConvert(kXYZ, paper);
    HLWhiteXYZTrafo white(paperXYZ, HLMakeD50White(), 0);
    // The model below is fitted to these adapted colours, so its predictions and the measurements
    // share one white.
    result = AdaptWhite(white, result);

    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, result, 1, 0, nullptr), true);
    if (!model.GetPtr())
        HLRaise(PtrInvalid, nullptr, HLColorToolsLocal::kSource, 690);
    const HLVector deviceWhite = HLWhiteOfType(type);
    // The reference colours come from the model and not from single patches, so they fit the other
    // predictions used in the mix.
    const HLVector p = ModelXYZ(*model, deviceWhite);
    const HLVector k = ModelXYZ(*model, HLBlackOfType(type, 2));
    const HLVector c = ModelXYZ(*model, HLBlackOfType(type, 3));
    const HLVector ck = ModelXYZ(*model, HLBlackOfType(type, 1));
    const double opacity = HLCalcInkOpacity(k, p, c, ck);
    const double sp = Sum3(p), sk = Sum3(k);
    HLMixInkTrafo mixer;

    const int32_t n = result.GetWidth();
    for (int32_t i = 0; i < n; ++i) {
        ticker.Step(i, n);
        const HLVector d = device.GetCol(i);
        const double amount = d.At(3);
        const HLVector e = HLColorConvert(kXYZ, result.GetCol(i));
        HLVector f = e;
        if (variant >= 1 && variant <= 5) {
            // The same patch without its fourth ink is the ground on which that ink is laid. An
            // opacity of 0.8 and an amount of 50 give an effective coverage x of 0.4.
            const HLVector g = ModelXYZ(*model, WithBlack(d, 0));
            const double x = opacity * 0.01 * amount;
            if (variant == 5) {
                const HLVector u = ModelXYZ(*model, WithBlack(d, 100));
                // The measurement is placed between the patch without and with full black by its
                // distances to the two. With a = 30 and b = 10 the new sum lies three quarters of
                // the way from the first to the second, and the proportions of the measurement
                // remain.
                const double a = (e - g).PNorm(1), b = (e - u).PNorm(1);
                if (a + b > 0)
                    f = WithSum(f, Sum3(g) + (Sum3(u) - Sum3(g)) * a / (a + b));
            } else {
                const HLVector w = ModelXYZ(*model, WithBlack(deviceWhite, amount));
                if (variant == 1) {
                    f = mixer.MixInk(g, w, p, x, k, 0);
                } else if (variant == 2) {
                    // A paper as dark as the black solid leaves no neutral between them.
                    if (sp != sk) {
                        // Finds the neutral on the line from the black solid to the paper that is
                        // as bright as the measured tint of black would be according to the model;
                        // that neutral then replaces the tint in the mix.
                        const double t = (Sum3(w) - sk) / (sp - sk);
                        f = mixer.MixInk(g, k + (p - k) * t, p, x, k, 0);
                    }
                } else if (variant == 3) {
                    if (sp != 0)
                        f = mixer.MixInk(g, p * (Sum3(w) / sp), p, x, k, 0);
                } else {
                    f = g;
                }
                // These variants change the proportions of X, Y and Z only; the brightness goes
                // back to that of the measurement.
                f = WithSum(f, Sum3(e));
            }
        }
        f.SetColorType(kXYZ);
        result.SetCol(i, HLColorConvert(HLColorTypes::kLab, f));
    }
    ticker.Done();
    // The same transform with its whites exchanged takes the colours back to the real paper.
    white.SetWhitePoints(HLMakeD50White(), paperXYZ, 0);
    result = AdaptWhite(white, result);
    // A spectral input ends as Lab, because the steps above no longer carry spectra.
    if (!HLIsSpectralColorType(measuredType))
        result = HLColorConvertMatrix(measuredType, result);
    return result;
}

namespace HLTransferInksAndPaperLocal {

// Two colours "differ" above this Delta-Auto difference.
constexpr double kSameColor = 0.1;

bool Differ(const HLVector& a, const HLVector& b)
{
    return HLColorDifference(kDeltaAuto).Distance(a, b) > kSameColor;
}

// The column of the patch nearest to the paper of the device type, -1 beyond a distance of 1.
int32_t PaperPatch(const HLMatrix& device)
{
    double distance = 0;
    const int32_t p = FindNearestColumn(device, HLWhiteOfType(device.GetColorType()), &distance);
    return p >= 0 && distance * distance < 1 ? p : -1;
}

// The colours rescaled from one paper to another, in XYZ.
HLMatrix ToPaper(const HLMatrix& colors, const HLVector& fromPaper, const HLVector& toPaper)
{
    // Black is the same on both sides, so only the light end moves and the shift fades out towards
    // the dark colours.
    HLPaperXYZTrafo trafo(0);
    const HLVector black = HLMakeXYZBlack();
    trafo.SetReferencePoints(black, fromPaper, black, toPaper);
    return trafo.DoTrafoMatrix(HLColorConvertMatrix(HLColorTypes::kXYZ, colors), nullptr);
}

// Spectra bent to the rescaled colours, or the colours back in the type they came in.
HLMatrix InType(const HLMatrix& spectra, const HLMatrix& colors, HLColorType type)
{
    if (HLIsSpectralColorType(spectra.GetColorType()))
        return HLAdjustSpectraToColors(spectra, colors, nullptr);
    return HLColorConvertMatrix(type, colors);
}

void KeepClasses(HLMatrix& device, HLMatrix& measured, int32_t keep)
{
    HLColorDataPair(device, measured).FilterByClass(keep, 0, 1e-8);
}

// A one-channel 'GRAY' chart of the patches carrying only the ink.
void InkRamp(const HLMatrix& device, const HLMatrix& measured, int32_t ink, HLMatrix& ramp, HLMatrix& colors)
{
    HLMatrix d(device);
    colors = measured;
    // The other inks must be exactly zero. Blank paper satisfies this too and becomes the 0 end of
    // the ramp.
    HLColorDataPair(d, colors).KeepOtherChannelsInRange(ink, 0, 0);
    ramp = HLMatrix(1, d.GetWidth(), HLColorTypes::kGray);
    for (int32_t j = 0; j < d.GetWidth(); ++j)
        ramp.GetRef(0, j) = d.Get(ink, j);
}

bool EveryPatchIs(const HLMatrix& device, int32_t classes)
{
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        if (!(HLGetPatchClasses(device.GetCol(j), 1e-8) & classes))
            return false;
    }
    return true;
}

// The first chart's colours with its paper replaced by the second's (or, without flag 256, the
// second chart's colours brought onto the first chart's paper).
void TransferPaper(const HLMatrix& device1, const HLMatrix& device2, const HLMatrix& measured2, int32_t flags,
                   HLMatrix& h, HLMatrix& w)
{
    // Without a paper patch in both charts there is nothing to scale by, and both colour sets stay
    // unchanged.
    const int32_t p1 = PaperPatch(device1), p2 = PaperPatch(device2);
    if (p1 < 0 || p2 < 0 || p1 >= h.GetWidth() || p2 >= w.GetWidth())
        return;
    const HLVector paper1 = h.GetCol(p1), paper2 = w.GetCol(p2);
    if (!Differ(paper1, paper2))
        return;
    // If the first chart is to keep its paper, the second one is moved onto it instead, so that a
    // later comparison of inks is not disturbed by the difference in paper.
    if (!(flags & kPatchWhite)) {
        w = InType(measured2, ToPaper(w, paper2, paper1), w.GetColorType());
        return;
    }
    HLMatrix o(h);
    if (HLIsSpectralColorType(h.GetColorType()) && HLIsSpectralColorType(paper2.GetColorType())) {
        // The spectra follow the paper as an ink model sees it, before they are bent to the
        // rescaled colours.
        HLMatrix a(device1), b(h);
        KeepClasses(a, b, kPatchVertice);
        HLSubstractiveInkTrafo m1;
        m1.FitToChart(a, b);
        HLSubstractiveInkTrafo m2(m1);
        m2.SetSubstrate(paper2);
        // Only the change the model predicts for the new paper is added, so details of the
        // measured spectra that the model does not reproduce are kept.
        o += HLColorConvertMatrix(h.GetColorType(), m2.DoTrafoMatrix(device1, nullptr)) -
             HLColorConvertMatrix(h.GetColorType(), m1.DoTrafoMatrix(device1, nullptr));
    }
    h = InType(o, ToPaper(h, paper1, paper2), h.GetColorType());
}

}  // namespace HLTransferInksAndPaperLocal

// Replaces the paper, the inks or both in the first chart by those of the second, while its device
// values stay. A negative ink1 treats all inks together; otherwise ink1 of the first chart
// receives ink2 of the second. Nothing is changed when the colours of the requested classes
// already agree.
void HLTransferInksAndPaper(HLMatrix& device1, HLMatrix& measured1, const HLMatrix& device2, const HLMatrix& measured2,
                            int32_t flags, int32_t ink1, int32_t ink2)
{
    using namespace HLTransferInksAndPaperLocal;
    // The two masks share the primary bit, so that bit starts both stages, while the white bit
    // starts only the paper stage and the full-primary bit only the ink stage.
    constexpr int32_t kPaper = kPatchPrimary | kPatchWhite;
    constexpr int32_t kInks = kPatchPrimary | kPatchFullPrimary;
    if (!(flags & (kPaper | kInks)) || device1.GetWidth() == 0 || device2.GetWidth() == 0)
        return;
    if (ink1 < 0) {
        if (HLSameColorsAtClasses(measured2, device1, device2, measured1, flags, kSameColor))
            return;
    } else {
        HLMatrix ramp1, colors1, ramp2, colors2;
        // For a single ink the charts are reduced to one-channel ramps, which makes them
        // comparable even if the ink sits in different channels.
        InkRamp(device1, measured1, ink1, ramp1, colors1);
        InkRamp(device2, measured2, ink2, ramp2, colors2);
        if (HLSameColorsAtClasses(colors2, ramp1, ramp2, colors1, flags, kSameColor))
            return;
    }
    HLMatrix h(measured1), w(measured2);
    if (flags & kPaper)
        TransferPaper(device1, device2, measured2, flags, h, w);
    if (flags & kInks) {
        HLMatrix a(device1), b(h), c(device2), d(w);
        // The two fits exchange inks further down, so both need the same kind of colour; the side
        // without spectra is converted to the spectral type of the other.
        if (HLIsSpectralColorType(b.GetColorType()) && !HLIsSpectralColorType(d.GetColorType()))
            d = HLColorConvertMatrix(b.GetColorType(), d);
        else if (HLIsSpectralColorType(d.GetColorType()) && !HLIsSpectralColorType(b.GetColorType()))
            b = HLColorConvertMatrix(d.GetColorType(), b);
        bool vertices = !(flags & kPatchPrimary);
        if ((flags & kPatchPrimary) && ink2 >= 0) {
            const HLColorType type = c.GetColorType();
            const HLVector primary = HLChannelPrimary(type, ink2);
            // Starting at one percent of the ink leaves the paper out of the count. At most one
            // patch on the segment means that the second chart has no steps for this ink, and the
            // fit then rests on the vertices alone.
            const HLVector start = HLWhiteOfType(type) * 0.99 + primary * 0.01;
            vertices = HLPatchesOnSegment(c, start, primary).GetCount() <= 1;
        }
        if (vertices) {
            KeepClasses(a, b, kPatchVertice);
            KeepClasses(c, d, kPatchVertice);
        }
        // If the second chart holds nothing but primaries and paper, the first is cut to the same
        // classes, so that both models are fitted to the same kind of patches.
        if (EveryPatchIs(c, kPaper)) {
            KeepClasses(a, b, kPaper);
            KeepClasses(c, d, kPaper);
        }
        HLSubstractiveInkTrafo m1;
        m1.FitToChart(a, b);
        HLSubstractiveInkTrafo m2(m1);
        HLSubstractiveInkTrafo m3;
        m3.FitToChart(c, d);
        if (ink1 < 0) {
            const int32_t inks = std::min(m3.GetInkCount(), m2.GetInkCount());
            for (int32_t i = 0; i < inks; ++i) {
                // Inks that already look alike keep the first chart's own fit, which avoids
                // changes caused only by differences between the fits.
                if (Differ(m3.GetInkColor(i), m2.GetInkColor(i)))
                    m2.CopyInk(i, &m3, i);
            }
        } else {
            m2.CopyInk(ink1, &m3, ink2);
        }
        if (flags & kPatchWhite)
            m2.SetSubstrate(m3.GetSubstrate());
        const HLMatrix v = m1.DoTrafoMatrix(device1, nullptr), u = m2.DoTrafoMatrix(device1, nullptr);
        const HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, h);
        // The measurement moves by the difference of the two predictions, so errors common to both
        // models cancel. A measured lightness of 50 with predictions of 48 before and 45 after
        // becomes 47.
        h = lab + (HLColorConvertMatrix(HLColorTypes::kLab, u) - HLColorConvertMatrix(HLColorTypes::kLab, v));
        h.SetColorType(HLColorTypes::kLab);
        HLMatrix s;
        // Spectral results need a spectrum to start from: the measured one plus the predicted
        // change or, if only the second chart is spectral, the prediction itself. It is then bent
        // to the Lab colours found above. With neither, the result stays Lab.
        if (HLIsSpectralColorType(measured1.GetColorType())) {
            s = measured1;
            if (u.GetColorType() == s.GetColorType() && u.GetHeight() == s.GetHeight())
                s += u - v;
        } else if (HLIsSpectralColorType(measured2.GetColorType()) && HLIsSpectralColorType(u.GetColorType())) {
            s = u;
        }
        if (!s.IsEmpty())
            h = HLAdjustSpectraToColors(s, h, nullptr);
    }
    measured1 = h;
    HLCheckInkOrder(device1, measured1);
}

// The first of several equally near columns wins. An empty matrix gives index 0 with a distance of
// 1000000, so the caller has to know that there are columns.
int32_t HLFindNearestByDifference(const HLMatrix& colors, const HLVector& color, double* distance, int32_t method)
{
    const HLColorDifference difference(method);
    const HLVector x = HLColorConvert(difference.GetColorType(color.GetColorType()), color);
    int32_t best = 0;
    double smallest = 1000000;
    for (int32_t i = 0; i < colors.GetWidth(); ++i) {
        const double d = difference.Distance(colors.GetCol(i), x);
        // The first column is taken whatever its distance, so the start value cannot hide a match
        // that is farther away than that.
        if (i == 0 || d < smallest) {
            smallest = d;
            best = i;
        }
        if (d <= 0)
            break;
    }
    if (distance)
        *distance = smallest;
    return best;
}

// Pairs the columns by index, so b needs at least as many columns as a.
HLStatistic HLDifferenceStatistic(const HLMatrix& a, const HLMatrix& b, int32_t method)
{
    const HLColorDifference difference(method);
    HLStatistic statistic;
    for (int32_t i = 0; i < a.GetWidth(); ++i)
        statistic.Add(difference.Distance(a.GetCol(i), b.GetCol(i)));
    return statistic;
}

bool HLIsBlackDarkest(const HLMatrix& device, const HLMatrix& measured)
{
    using namespace HLColorTypes;
    if (device.GetColorType() != kCMYK)
        return true;
    double distance = 0;
    const int32_t k = FindNearestColumn(device, HLVector(4, kCMYK, 0.0, 0.0, 0.0, 100.0), &distance);
    // Without a patch of pure black there is nothing to compare, and the answer stays true.
    if (k < 0 || distance >= 0.1)
        return true;
    auto brightness = [&](int32_t i) {
        const HLVector xyz = HLColorConvert(kXYZ, measured.GetCol(i));
        return xyz.At(0) + xyz.At(1) + xyz.At(2);
    };
    const double b = brightness(k);
    int32_t darker = 0, lighter = 0;
    for (int32_t i = 0; i + 1 < device.GetWidth(); ++i) {
        const double sum = device.Get(0, i) + device.Get(1, i) + device.Get(2, i) + device.Get(3, i);
        // Only overprints count: full black with more than 100 of the other inks together.
        if (device.Get(3, i) <= 99.99 || sum <= 200)
            continue;
        const double x = brightness(i);
        if (x < b)
            ++darker;
        else if (x > b)
            ++lighter;
    }
    // The lighter overprints may be at most a fifth of the darker ones. With 10 darker, 2 lighter
    // still give true and 3 give false; with no overprints at all the answer is true.
    return 0.2 * darker >= lighter;
}

namespace HLColorToolsLocal {

// The unit normal of the face spanned by a - o and b - o, turned so that its first value has the
// sign asked for (positive: not negative).
HLVector FaceNormal(const HLVector& a, const HLVector& b, const HLVector& o, bool positive)
{
    const double u[3] = {a.At(0) - o.At(0), a.At(1) - o.At(1), a.At(2) - o.At(2)};
    const double v[3] = {b.At(0) - o.At(0), b.At(1) - o.At(1), b.At(2) - o.At(2)};
    HLVector n(3, 0, u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]);
    // The cross product points to either side depending on the order of a and b, so the sign is
    // settled here. A first value of 0 leaves the direction as it came.
    if ((positive && n.At(0) < 0) || (!positive && n.At(0) > 0))
        for (int32_t i = 0; i < 3; ++i)
            n[i] = -n.At(i);
    const double length = std::sqrt(n.At(0) * n.At(0) + n.At(1) * n.At(1) + n.At(2) * n.At(2));
    // Three points on one line span no face; the normal then stays zero instead of being divided
    // by zero.
    if (length > 0)
        for (int32_t i = 0; i < 3; ++i)
            n[i] = n.At(i) / length;
    return n;
}

// Where the layout mode moves the patch at old position o of n patches in rows of l, r rows.
int32_t LayoutPosition(int32_t mode, int32_t o, int32_t n, int32_t l, int32_t r)
{
    // Six patches in rows of 3 make r = 2. Patch 1, in row 0 and column 1, goes to 4 in modes 1, 4
    // and 7, to 2 in modes 2 and 5, to 3 in mode 3 and stays at 1 in mode 6. Except in mode 1 the
    // result refers to the full l by r rectangle, so it can exceed n - 1 when the last row is not
    // full.
    const int32_t row = o / l, column = o % l;
    switch (mode) {
    case 1: return n - 1 - o;
    case 2: return row + column * r;
    case 3: return (column + 1) * r - row - 1;
    case 4: return (r - row) * l - column - 1;
    case 5: return row + (l - column - 1) * r;
    case 6: return l * (row + 1) - column - 1;
    case 7: return column + (r - row - 1) * l;
    default: return o;
    }
}

// The per-sample levels present get an entry for every one of count positions, and the
// positions that no patch reaches lose the record left there, so that no key names a patch
// that is not at its place.
void PrepareSampleLevels(HLDataBase* records, int32_t count, const std::vector<char>& reached)
{
    for (const char* name : {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC"}) {
        HLDataBase* level = records->FindSubDataBase(name);
        if (!level)
            continue;
        for (int32_t k = level->GetCount(); k < count; ++k)
            level->SetString(HLString().Format("%d", static_cast<int>(k)), HLString());
        for (int32_t u = 0; u < count; ++u)
            if (!reached[u])
                level->SetValueAt(u, HLString());
    }
}

}  // namespace HLColorToolsLocal

// Appends six normals to what the array already holds: three for faces that meet at white, each
// through two primaries, and three for faces that meet at black, each through two secondaries
// sharing a primary. The device type needs at least three channels and the measurements three
// values.
void HLAppendGamutFaceNormals(HLArray<HLVector>& normals, const HLMatrix& device, const HLMatrix& measured)
{
    using HLColorToolsLocal::FaceNormal;
    const HLColorType type = device.GetColorType();
    auto nearest = [&](const HLVector& target) { return measured.GetCol(FindNearestColumn(device, target, nullptr)); };
    auto secondary = [&](int32_t p, int32_t q) {
        HLVector sum = HLChannelPrimary(type, p);
        const HLVector other = HLChannelPrimary(type, q);
        for (int32_t i = 0; i < sum.GetDim(); ++i)
            sum[i] = sum.At(i) + other.At(i);
        return nearest(sum);
    };
    const HLVector white = nearest(HLWhiteOfType(type));
    const HLVector black = nearest(HLBlackOfType(type, 0));
    HLVector primaries[3];
    for (int32_t p = 0; p < 3; ++p)
        primaries[p] = nearest(HLChannelPrimary(type, p));
    for (int32_t p = 0; p < 3; ++p)
        normals.Add(FaceNormal(primaries[p], primaries[(p + 1) % 3], white, true));
    for (int32_t p = 0; p < 3; ++p)
        normals.Add(FaceNormal(secondary(p, (p + 1) % 3), secondary(p, (p + 2) % 3), black, false));
}

// Squares the base for every binary digit of the exponent. For 3 to the power 5, r takes 3, the
// base grows to 9 and 81, and r ends at 243. Unsigned arithmetic makes an overflow wrap instead of
// being undefined. Zero stays 0 for every exponent, and other bases give 1 for exponents below 1.
int32_t HLIntPower(int32_t a, int32_t n)
{
    if (a == 0 || n == 1)
        return a;
    if (n < 1)
        return 1;
    uint32_t r = 1, base = static_cast<uint32_t>(a);
    for (uint32_t e = static_cast<uint32_t>(n); e; e >>= 1) {
        if (e & 1)
            r *= base;
        base *= base;
    }
    return static_cast<int32_t>(r);
}

int32_t HLIntAbs(int32_t a)
{
    // Negating through unsigned avoids the overflow at the smallest integer, which comes back
    // unchanged and still negative.
    return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a;
}

int32_t HLIntCopySign(int32_t a, int32_t b)
{
    // Turns the sign of a when b is negative, whatever sign a has: -3 with -1 gives 3. A zero b
    // leaves a alone.
    return b < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a;
}

int32_t HLSumOfCubes(const HLArray<int32_t>& values)
{
    uint32_t sum = 0;
    for (int32_t i = 0; i < values.GetCount(); ++i) {
        const uint32_t v = static_cast<uint32_t>(values.GetAt(i));
        // Sums modulo 2 to the 32nd, so large values wrap without undefined behaviour.
        sum += v * v * v;
    }
    return static_cast<int32_t>(sum);
}

HLMatrix& HLReorderChart(HLMatrix& result, const HLMatrix& patches, int32_t& stripLength, int32_t mode,
                         HLDataBase* records)
{
    using namespace HLColorToolsLocal;
    if (patches.GetHeight() < 1 || patches.GetWidth() < 1) {
        result = patches;
        return result;
    }
    const int32_t length0 = stripLength;
    // A negative strip length asks for the mirrored layout: modes 3 and 5 change places, as do 6
    // and 7. The sign is put back on the returned length.
    if (length0 < 0) {
        if (mode == 3 || mode == 5)
            mode = 8 - mode;
        else if (mode == 6 || mode == 7)
            mode = 13 - mode;
    }
    const int32_t n = patches.GetWidth(), h = patches.GetHeight();
    // A length of 0 picks a nearly square layout: 20 patches give 4, the whole part of the root of
    // 21, and r becomes (20 + 3) / 4 = 5 rows, the last one rounded up.
    const int32_t l = length0 != 0 ? std::abs(length0) : static_cast<int32_t>(std::sqrt(static_cast<double>(n) + 1));
    const int32_t r = (n + l - 1) / l;
    int32_t returned = l;
    HLMatrix out;
    if (mode == 0) {
        out = patches;
    } else if (mode >= 1 && mode <= 7) {
        // A layout that turns the chart can leave gaps inside it when the last row is not full, so
        // the result takes the whole rectangle and the gaps stay 0. Plain reversal needs no extra
        // places.
        const int32_t width = mode == 1 ? n : l * r;
        out = HLMatrix(h, width, patches.GetColorType());
        out.Fill(0);
        std::vector<char> reached(static_cast<size_t>(width), 0);
        for (int32_t o = 0; o < n; ++o) {
            const int32_t u = LayoutPosition(mode, o, n, l, r);
            reached[u] = 1;
            for (int32_t c = 0; c < h; ++c)
                *out.GetUncheckedPtr(c, u) = patches.GetUnchecked(c, o);
        }
        if (records) {
            // Source and target are the same records, so a copy is needed; otherwise entries would
            // be overwritten before they are read.
            const HLDataBase before(*records);
            PrepareSampleLevels(records, width, reached);
            for (int32_t o = 0; o < n; ++o)
                HLCopySampleKeywords(&before, records, o, LayoutPosition(mode, o, n, l, r));
        }
        // These modes exchange rows and columns, so a strip of the result is r patches long.
        if (mode == 2 || mode == 3 || mode == 5)
            returned = r;
    } else if (mode == 12) {
        out = patches;
        RemoveDuplicateColumns(out, out, 1e-5);
    } else if (mode == 11) {
        HLGenerateStrips strips;
        strips.SetData(patches, l);
        strips.Generate();
        out = strips.GetData();
    } else if (mode == 8 || mode == 9 || mode == 10 || (mode >= 13 && mode <= 15)) {
        out = patches;
        std::unique_ptr<HLSortColors> sorter;
        if (mode == 8 || mode == 9 || mode == 13)
            sorter = std::make_unique<HLSortColorsByChannel>(&out, &out, records, mode == 8 ? -1 : (mode == 9 ? -2 : -3));
        else if (mode == 10)
            sorter = std::make_unique<HLRandomizeColors>(&out, &out, records, -1);
        else if (mode == 14)
            sorter = std::make_unique<HLSortForOptimization>(&out, &out, records);
        else
            sorter = std::make_unique<HLSortColorsByPriority>(&out, &out, records);
        sorter->Sort(false);
    } else {
        HLRaise(UndefProc, nullptr, kSource, 1947);
    }
    stripLength = length0 < 0 ? -returned : returned;
    // Assigned last, which allows the caller to pass the same matrix as patches and result.
    result = out;
    return result;
}

namespace HLColorToolsLocal {

// Minimum subtracted, then divided by the maximum when that is above 0.
HLVector NormalisedRow0(const HLMatrix& grey)
{
    HLVector x = grey.GetRow(0);
    if (x.GetDim() < 1)
        return x;
    // The values 10, 30, 50 become 0, 0.5, 1. A constant row becomes all zeros and skips the
    // division.
    x.SubtractScalar(x.Min());
    const double top = x.Max();
    if (top > 0)
        for (int32_t i = 0; i < x.GetDim(); ++i)
            x[i] = x.At(i) / top;
    return x;
}

}  // namespace HLColorToolsLocal

// Multiplies two figures, the correlation of the grey values and the share of colour steps that
// point the same way in both sets. Columns are compared by index. The steps are weighted by their
// length in a, so exchanging the arguments can change the result.
double HLGetColorSetSimilarity(const HLMatrix& a, const HLMatrix& b, bool shuffle)
{
    using namespace HLColorToolsLocal;
    const int32_t count = a.GetWidth();
    if (count != b.GetWidth() || !HLIsKnownColorType(a.GetColorType()) || !HLIsKnownColorType(b.GetColorType()))
        return 0.0;
    HLMatrix ga = HLColorConvertMatrix(HLColorTypes::kGray, a);
    HLMatrix gb = HLColorConvertMatrix(HLColorTypes::kGray, b);
    if (shuffle) {
        HLRandomizeColors(&ga, &ga, nullptr, 42).Sort(false);
        HLRandomizeColors(&gb, &gb, nullptr, 42).Sort(false);
    }
    const double r = HLClamp(std::fabs(Correlation(NormalisedRow0(ga), NormalisedRow0(gb))), 0, 1);
    // Equals 2r - r * r, which lifts middling correlations and keeps 0 and 1: 0.5 becomes 0.75.
    const double g = r + (r - r * r);
    double s = 1.0;
    if (count > 1) {
        const HLMatrix la = HLColorConvertMatrix(HLColorTypes::kLab, a);
        const HLMatrix lb = HLColorConvertMatrix(HLColorTypes::kLab, b);
        double p = 0, total = 0;
        for (int32_t i = 1; i < count; ++i) {
            HLVector u = la.GetCol(i - 1), v = lb.GetCol(i - 1);
            for (int32_t c = 0; c < u.GetDim(); ++c) {
                u[c] = u.At(c) - la.Get(c, i);
                v[c] = v.At(c) - lb.Get(c, i);
            }
            const double length = u.Norm();
            // A step between neighbouring columns counts for or against by its length in a. Steps
            // of 10, 20 and 5 with the last one opposed give p = 25 of 35, about 0.71. More
            // opposition than agreement is cut to 0 below.
            p += DotProduct(u, v) >= 0 ? length : -length;
            total += length;
        }
        p = std::max(p, 0.0);
        // If a does not change from column to column there are no steps to judge, and the
        // similarity is 0.
        s = total > 0 ? p / total : p;
    }
    return std::fabs(s * g);
}
