#include "HLColor/Utilities/HLColorTools.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"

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
    const int32_t k = static_cast<int32_t>(kept.size());
    HLMatrix d(rows, k, type), m(measured.GetHeight(), k, measured.GetColorType());
    for (int32_t j = 0; j < k; ++j) {
        for (int32_t r = 0; r < rows; ++r)
            d.GetRef(r, j) = device.Get(r, kept[j]);
        if (measured.GetWidth() > kept[j])
            m.SetCol(j, measured.GetCol(kept[j]));
    }
    device = d;
    if (measured.GetWidth())
        measured = m;
}

// The measurement of the patch whose device values are nearest to the target.
HLVector NearestMeasurement(const HLMatrix& device, const HLMatrix& measured, const HLVector& target)
{
    const int32_t j = FindNearestColumn(device, target, nullptr);
    if (j < 0 || j >= measured.GetWidth())
        HLRaise(DimMismatch, nullptr, kSource, 40);
    return measured.GetCol(j);
}

double Darkness(const HLVector& color)
{
    const HLVector lch = HLColorConvert(HLColorTypes::kLCh, color);
    return lch.At(0) + lch.At(1) / 2;
}

}  // namespace HLColorToolsLocal

void HLGetBlackAndWhitePoint(const HLMatrix& device, const HLMatrix& measured, HLVector& black, HLVector& white)
{
    using namespace HLColorToolsLocal;
    if (device.GetWidth() < 2) {
        if (measured.GetWidth() < 1)
            HLRaise(DimMismatch, nullptr, kSource, 39);
        HLFindWhiteAndBlack(measured, black, white);
        return;
    }
    const HLColorType type = device.GetColorType();
    black = NearestMeasurement(device, measured, HLBlackOfType(type, 1));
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
        chromaSum += c;
    }
    black = FindNearestColumn(lab, refs[3], nullptr);
    const HLVector k = lab.GetCol(black);
    if (Chroma(k) >= 15 && Chroma(k) >= 0.2 * chromaSum && k.At(0) >= 10)
        black = -1;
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
    HLMatrix lab(3, n, HLColorTypes::kLab);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = FindNearestColumn(device, HLChannelPrimary(type, i), nullptr);
        if (p < 0)
            HLRaise(IndexError, nullptr, HLColorToolsLocal::kSource, 120);
        lab.SetCol(i, HLColorConvert(HLColorTypes::kLab, measured.GetCol(p)));
    }
    HLIdentifyCMYKColors(lab, cyan, magenta, yellow, black);
}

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
    HLMatrix greyRow(1, device.GetWidth(), type);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const HLVector v = device.GetCol(j);
        bool keep = true;
        if (grey && (from == HLColorTypes::kCMY || from == HLColorTypes::kRGB)) {
            keep = v.Max() - v.Min() <= 0.01;
            if (keep)
                greyRow.GetRef(0, static_cast<int32_t>(kept.size())) = HLColorConvert(type, v).At(0);
        } else if (grey) {
            for (int32_t c = 0; c < h && keep; ++c)
                keep = c == 3 || std::fabs(v.At(c)) <= 0.01;
            if (keep)
                greyRow.GetRef(0, static_cast<int32_t>(kept.size())) = v.At(3);
        } else {
            for (int32_t c = m; c < h && keep; ++c)
                keep = std::fabs(v.At(c)) <= 0.01;
        }
        if (keep)
            kept.push_back(j);
    }
    if (grey) {
        HLMatrix g = greyRow.GetSubMatrix(0, 0, 1, static_cast<int32_t>(kept.size()));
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
    HLMatrix copy(device);
    HLColorToolsLocal::KeepColumns(copy, measured, kept, h, device.GetColorType());
    device = d;
}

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
            double position = hi == lo ? std::trunc(v) : std::trunc((v - lo) * bins / (hi - lo));
            position = position < 0 ? 0 : position > bins - 1 ? bins - 1 : position;
            histogram.GetRef(c, static_cast<int32_t>(position)) += 1;
        }
    }
    return histogram;
}

HLMatrix HLMakeMonotonic(const HLMatrix&, const HLMatrix&, int32_t, HLProgress*)
{
    HLRaise(UndefProc, nullptr, "Source/HLColor/Utilities/HLColorTools", 1);
}
