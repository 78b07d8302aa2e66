#include "HLColor/Utilities/HLInkModelTrafo.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLTestChartGenerator.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLMathTools.h"

namespace {

// Corner masks hold one bit per channel; beyond this the corner count overflows.
constexpr int32_t kCornerModelMaxChannels = 30;

}  // namespace

HLInkModelTrafo::HLInkModelTrafo() : HLColorTrafo(0, 0) {}

HLInkModelTrafo::~HLInkModelTrafo() = default;

void HLInkModelTrafo::Build(const HLMatrix& device, const HLMatrix& colors)
{
    HLColorType type = device.GetColorType();
    if (!HLIsInkColorType(type))
        HLRaise(ArgErr, "corner model needs an ink device type", HLMixInkTrafo::kSource, 1136);
    deviceType_ = type;
    cornerModel_.ClearInks();
    int32_t n = device.GetHeight();
    if (n != HLColorTypeChannels(type) || n > kCornerModelMaxChannels)
        HLRaise(DimMismatch, "device rows do not match the device type", HLMixInkTrafo::kSource, 1140);
    HLVector black, white;
    HLGetBlackAndWhitePoint(device, colors, black, white);
    cornerModel_.SetSubstrate(white);
    HLVector low = HLMinColorOfType(type), span = HLMaxColorOfType(type) - low;
    for (int32_t m = (1 << n) - 1; m >= 1; --m) {
        HLVector corner = GridIndexToVector(m, n, 2);
        for (int32_t c = 0; c < n; ++c)
            corner[c] = low.At(c) + corner.At(c) * span.At(c);
        corner.SetColorType(type);
        double distance = 0;
        int32_t nearest = FindNearestColumn(device, corner, &distance);
        if (nearest < 0 || distance > 1.0)
            HLRaise(ArgErr, "no sample at a corner of the device cube", HLMixInkTrafo::kSource, 1158);
        cornerModel_.AddInk(colors.GetCol(nearest));
    }
}

HLVector HLInkModelTrafo::DoTrafo(const HLVector& in)
{
    if (!HLIsInkColorType(deviceType_))
        HLRaise(ArgErr, "corner model not built", HLMixInkTrafo::kSource, 1177);
    int32_t n = in.GetDim();
    if (n > kCornerModelMaxChannels || (1 << n) - 1 != cornerModel_.GetInkCount())
        HLRaise(DimMismatch, "amounts do not match the corner model", HLMixInkTrafo::kSource, 1180);
    HLVector r = HLColorToNorm(in);
    double* rest = r.GetData();
    weights_.resize(cornerModel_.GetInkCount());
    double* w = weights_.data();
    // Largest corner first: each takes the smallest amount left among its channels.
    for (int32_t m = (1 << n) - 1; m >= 1; --m) {
        double share = 1;
        for (int32_t c = 0; c < n; ++c)
            if (m & (1 << (n - 1 - c)))
                share = std::min(share, rest[c]);
        if (!(share > 0))
            share = 0;
        for (int32_t c = 0; c < n; ++c)
            rest[c] -= share;
        w[(1 << n) - 1 - m] = share;
    }
    // The weights are the corner inks' normalised amounts, printed in index order.
    return cornerModel_.PrintAmounts(w, cornerModel_.GetInkCount(), HLArray<int32_t>());
}

namespace {

// The matrix with one more column holding the vector.
HLMatrix WithColumn(const HLMatrix& matrix, const HLVector& column)
{
    HLMatrix result(matrix.GetHeight(), matrix.GetWidth() + 1, matrix.GetColorType());
    if (matrix.GetWidth() > 0)
        result.SetSubMatrix(0, 0, matrix);
    result.SetCol(matrix.GetWidth(), column);
    return result;
}

// How many patches a chart of the channels and samples gets for a new ink; at least one per
// corner of the new device cube. Counted in 64 bits: the generator refuses what is too many.
int64_t NewInkPatchCount(int32_t channels, int32_t samples)
{
    const int64_t d = samples;
    int64_t count;
    if (channels <= 0)
        count = 11;
    else if (channels == 1)
        count = d <= 9 ? d * d : 2 * d + 81;
    else if (channels == 2)
        count = static_cast<int64_t>(std::pow(static_cast<double>(d), 1.5));
    else if (channels == 3)
        count = 2 * d;
    else
        count = d + d / channels;
    const int64_t corners = int64_t(1) << std::min(channels + 1, 40);
    return std::max(count, corners);
}

int32_t ClampCount(int64_t count)
{
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

}  // namespace

void HLAddInkToChart(HLMatrix& device, HLMatrix& colors, const HLVector& inkColor)
{
    if (inkColor.GetDim() == 0)
        return;
    const int32_t c = device.GetHeight(), d = device.GetWidth();
    const HLColorType type = HLColorTypeForChannels(c + 1);
    const bool measured = colors.GetWidth() > 0;

    // The new ink printed over the chart's own model, following the tone of its black.
    HLObjectPtr<HLMergeInk2ColorTrafo> model(measured ? new HLMergeInk2ColorTrafo() : nullptr, true);
    if (measured) {
        HLObjectPtr<HLTrafo> chartModel(HLMakeSampleTrafo(device, colors, HLSampleTrafo::kKeepSpectral | 1, 0, nullptr), true);
        model->SetRefTrafo(chartModel.GetPtr(), false);
        model->SetFromTrafo();
        model->AddInk(inkColor);
        model->SetYuleNielsenFactor(-1, HLFitYuleNielsenFactor(chartModel.GetPtr(), 0, -1, nullptr));
        model->CalcToneCorrection(nullptr, -1, -1);
    }

    HLMatrix extended(c + 1, d, type);
    if (d > 0) {
        extended.SetSubMatrix(0, 0, device);
        for (int32_t j = 0; j < d; ++j)
            extended.GetRef(c, j) = 0;
    }

    const int64_t count = NewInkPatchCount(c, d);
    HLTestChartGenerator generator;
    if (measured)
        generator.SetData(WithColumn(extended, HLChannelPrimary(type, c)),
                          WithColumn(HLColorConvertMatrix(HLColorTypes::kLab, colors),
                                     HLColorConvert(HLColorTypes::kLab, inkColor)));
    HLMatrix patches = generator.Generate(type, ClampCount(count), ClampCount(count + count / 10));
    HLMatrix none;
    HLColorDataPair(patches, none).KeepChannelRange(c, 1, 100.1);
    HLMatrix predictions;
    if (measured)
        predictions = model->DoTrafoMatrix(patches, nullptr);

    device = extended;
    HLAppendColorData(device, colors, patches, predictions);
    HLCheckInkOrder(device, colors);
}
