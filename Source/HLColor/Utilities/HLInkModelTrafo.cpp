#include "HLColor/Utilities/HLInkModelTrafo.h"

#include <algorithm>

#include "HLColor/HLColors.h"
#include "HLColor/HLColorTools.h"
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
