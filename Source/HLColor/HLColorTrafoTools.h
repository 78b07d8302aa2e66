// Builders of fitted models from matching sample sets (device values and the colours measured
// for them, or two measurements of one chart), and the probes and sample helpers around them.
// Every profile's model is fitted through HLMakeSampleTrafo.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafoList.h"

class HLProgress;
class HLTrafo;

namespace HLSampleTrafo {
// Control-word flags above the mode byte.
constexpr int32_t kModeMask = 0xFF;
constexpr int32_t kResidualCorrection = 0x100;
constexpr int32_t kSmooth = 0x200;
constexpr int32_t kKeepSpectral = 0x400;
constexpr int32_t kLinearize = 0x800;
// Corner enumerations refuse more channels than this.
constexpr int32_t kMaxCornerChannels = 16;
}  // namespace HLSampleTrafo

// A transform (one reference for the caller) mapping the columns of source onto those of
// destination: mode 0 chooses, 1 scattered interpolation, 2 corner grid, 3 polynomial with a
// grid residual, 4 device polynomial, 5 fitted look-up grid, 6-8 the ink models; the flags add
// a residual correction, smoother settings, spectral fitting and linearisation curves.
HLTrafo* HLMakeSampleTrafo(const HLMatrix& source, const HLMatrix& destination, int32_t control, int32_t grid,
                           HLProgress* progress);
// The model corrected towards new measurements of device values; without a model a new one.
HLTrafo* HLMakeSampleCorrectionTrafo(HLTrafo* model, const HLMatrix& device, const HLMatrix& measured);
// Adds model-predicted samples for the corners of the device space that the data lack.
void HLCompleteCornerSamples(HLMatrix& device, HLMatrix& measured);
// The transform sampled at the corners of its normalised source cube, as a one-cell grid; null for null.
HLTrafoList* HLMakeCornerModel(int32_t weightMode, HLTrafo* trafo);
HLTrafoList* HLMakeCornerModelFromSamples(int32_t weightMode, const HLMatrix& source, const HLMatrix& destination);

// Every corner of the data's colour space has a sample within 0.1.
bool HLHasAllVertices(const HLMatrix& device);
// Appends, for every corner without a sample within 0.1, the corner and the model's prediction
// of its colour (shifted from the nearest sample's measurement when that is near enough); with
// skipBlack set, four-or-more-channel corners with full black are left out.
void HLAddMissingCornerSamples(HLTrafo* trafo, HLMatrix& device, HLMatrix& measured, int32_t skipBlack);
// The steps^n grid over the type's nominal ranges, the last channel changing fastest.
HLMatrix HLGenerateGridChart(HLColorType type, int32_t steps);

// Probes of a device transform through its channel primaries.
// The channels acting as cyan, magenta, yellow and black; -1 where none (all -1 for null).
void HLFindCMYKChannels(HLTrafo* trafo, int32_t& c, int32_t& m, int32_t& y, int32_t& k);
// The hue sector of the colour between the transform's first three primaries; ArgErr for null.
int32_t HLFindHueSector(HLTrafo* trafo, const HLVector& color);
// Per position r (or i / (n - 1) without positions), how far the tone of white + r (primary -
// white) lies from r: kind 1 colorimetric, 2 density, else by colour differences; ArgErr for null.
void HLToneValueDeviation(int32_t channel, HLTrafo* trafo, const HLVector& positions, HLVector& deviations,
                          int32_t kind);
// The largest white-to-black deviation from the straight line, relative to that line's length,
// stays within tolerance.
bool HLIsGrayRampStraight(HLTrafo* trafo, double tolerance);
// The largest difference of matching primaries; -1 when a primary is nearer another channel's
// primary of the second transform, either is null or their source types differ.
double HLComparePrimaries(HLTrafo* first, HLTrafo* second);
// True when the transform works channel by channel. Null counts as channel-wise; a channel
// information 1 that is set decides (1 yes, 0 no); otherwise, for equal input and output channel
// counts, the grid sampling of HLIsSeparableTrafo decides, over 0..1 for an input type that is no
// known colour type and whatever the output type is. The flags are unused.
bool HLIsTrafoPerChannel(HLTrafo* trafo, double tolerance, int32_t flags);
// True when every output channel depends on its own input channel only, so that the transform
// can be stored as per-channel curves. Null is separable; a channel information 1 that is set
// decides (1 yes, anything else no). Otherwise the input and output must have one known colour
// type and equal channel counts, and every point of the HLLinkGridPoints(channels, quality) grid
// (a table's own grid and nodes) must give each output within the tolerance of its value on the
// channel's axis; a negative tolerance is 0.001 of the type's range. Grids above 2^24 points are
// refused unsampled. The answer is not stored in the transform.
bool HLIsSeparableTrafo(HLTrafo* trafo, double tolerance, int32_t quality);

// Answers its reference vector for any input, so that a value set at the front of a chain (by an
// HLSetRefVectorTrafo) passes the members between unchanged. It reports itself as not separable
// and answers to the class name of its base.
class HLUseRefVectorTrafo : public HLRefTrafo
{
public:
    HLUseRefVectorTrafo();
    ~HLUseRefVectorTrafo() override;

    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    // Index 1 still unknown is stored as 0 first; indices outside 0..5 answer -1.
    int32_t GetChannelInfo(int32_t index) override;
};

// Replaces nested lists in the list by their members, at any depth; nothing for null.
void HLFlattenTrafoList(HLTrafoList* list);
// Replaces the list's members by one filled colour look-up table sampled from the whole list on
// HLLinkGridPoints(source channels, quality) points per channel; nothing for a null list.
void HLReplaceListByLut(HLTrafoList* list, int32_t quality);
// The layout of the chart's patch grid (rows of rowLength patches as they are, or turned by a
// quarter, a half or three quarters) whose colours are most like the reference's; the first
// of equally similar ones.
HLMatrix HLFindBestChartLayout(const HLMatrix& reference, const HLMatrix& chart, int32_t rowLength);
// Test colours of the transform's source type: 11 for one channel, 100 for two, else (count, or
// 1000 when it is 0 or less) times (channels - 2); many-ink types tell the chart maker their
// corners and the colours the transform gives them. Empty for a null transform; UndefProc
// while no chart maker is connected.
HLMatrix HLMakeTestColors(HLTrafo* trafo, int32_t count);
// The test-chart generator, connected at load time by the colour utilities: at least count
// colours of the type, the reference patches telling it the hue sector of each extra ink.
using HLTestChartMaker = HLMatrix (*)(HLColorType type, const HLMatrix& device, const HLMatrix& measured,
                                      int32_t count);
void HLConnectTestChartMaker(HLTestChartMaker maker);
