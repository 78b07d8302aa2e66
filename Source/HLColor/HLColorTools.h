// Tools that inspect and edit a chart's data (device values and measurements, one patch per
// column) before a profile is computed from it.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLVector.h"

class HLDataBase;
class HLProgress;

// The measured black and paper white of a data set. Below two patches both come from the
// measurements alone; otherwise the black is the measurement of the patch nearest to the
// four-colour black (for more than three channels the black-only and three-colour blacks compete,
// the darkest by L* + C*/2 winning) and the white that of the patch nearest to the type's white.
void HLGetBlackAndWhitePoint(const HLMatrix& device, const HLMatrix& measured, HLVector& black, HLVector& white);

// The columns of the Lab colours nearest to cyan, magenta, yellow and black references; -1 where
// none qualifies (chromatic inks need a chroma above 15) or a column was already taken.
void HLIdentifyCMYKColors(const HLMatrix& lab, int32_t& cyan, int32_t& magenta, int32_t& yellow, int32_t& black);
// Which device channels act as cyan, magenta, yellow and black, from the measurements of the
// patches nearest to each channel's primary.
void HLIdentifyInkChannels(const HLMatrix& device, const HLMatrix& measured, int32_t& cyan, int32_t& magenta,
                           int32_t& yellow, int32_t& black);
// Keeps the patches that the smaller device type can express (the dropped channels within 0.01
// of 0, or the grey patches for "GRAY") and relabels the data; ArgErr when the types do not reduce.
void HLReduceToColorType(HLMatrix& device, HLMatrix& measured, HLColorType type);
// Drops the channels whose mask value is not 0, with every patch that uses them.
void HLRemoveChannels(HLMatrix& device, HLMatrix& measured, const HLVector& mask);

// Patches with one channel away from the first channel's minimum, patches on the border of the
// device cube, and the others.
void HLCountPatchKinds(const HLMatrix& device, int32_t& single, int32_t& border, int32_t& inner);
// Per channel, how many values fall into each of the bins over the type's range (the row's own
// range for unknown types).
HLMatrix HLChannelHistogram(const HLMatrix& device, int32_t bins);

// The first patch with the smallest difference to the colour by the method (the search stops at
// 0); an empty set gives 0 and a distance of 1000000.
int32_t HLFindNearestByDifference(const HLMatrix& colors, const HLVector& color, double* distance, int32_t method);
// The statistic of the differences of the patches of A and B by the method.
HLStatistic HLDifferenceStatistic(const HLMatrix& a, const HLMatrix& b, int32_t method);
// For CMYK data with a black-only solid: whether the rich blacks (black full, more than 200 % ink)
// that differ from it print lighter at most a fifth as often as darker (X + Y + Z compared); the
// last patch is not examined. True for other data.
bool HLIsBlackDarkest(const HLMatrix& device, const HLMatrix& measured);
// Appends the unit normals of the gamut's faces at white (primary pairs) and at black (secondary
// pairs) of three-value measurements.
void HLAppendGamutFaceNormals(HLArray<HLVector>& normals, const HLMatrix& device, const HLMatrix& measured);
// Integer helpers that wrap in 32 bits without signed overflow.
int32_t HLIntPower(int32_t a, int32_t n);
int32_t HLIntAbs(int32_t a);
int32_t HLIntCopySign(int32_t a, int32_t b);
int32_t HLSumOfCubes(const HLArray<int32_t>& values);

// Device and measured data of A extended by those of B; measurements of different colour types
// are joined as Lab (an empty side takes the other's).
void HLAppendColorData(HLMatrix& deviceA, HLMatrix& measuredA, const HLMatrix& deviceB, const HLMatrix& measuredB);
// Measurements made monotonic in the device values: a patch whose device values are everywhere
// at least those of another should not measure lighter than it. Mode 0 judges against a sample
// model of the data (PtrInvalid when it cannot be built); modes 1 and 2 without a model only
// convert. The last patch is compared against, never corrected. Returned in the measurements'
// colour type ('Lab ' for spectra).
HLMatrix HLMakeMonotonic(const HLMatrix& device, const HLMatrix& measured, int32_t mode, HLProgress* progress);
// The measurements re-ordered to follow new device values: each old patch within the tolerance
// matches once, an exact repeat of an earlier new value takes that one's measurement; anything
// else raises ArgErr.
void HLReorderToDeviceValues(HLMatrix& device, HLMatrix& measured, const HLMatrix& newDevice, double tolerance);
// The name the chart tools use: colours brought into the order of the target device values,
// and device set to the target.
inline void HLReorderToMatch(HLMatrix& device, HLMatrix& colours, const HLMatrix& target, double tolerance)
{
    HLReorderToDeviceValues(device, colours, target, tolerance);
}
// Drops one channel (with the patches that use it) and checks the ink order of the rest; a
// channel outside the data changes nothing.
void HLRemoveChannel(HLMatrix& device, HLMatrix& measured, int32_t channel);
// Whether the device data were switched to a neutral n-colour type because their inks are not
// C, M, Y (and K) in that order; the type becomes the one for the channel count either way
// (3-channel 'RGB ' data stay as they are).
bool HLCheckInkOrder(HLMatrix& device, HLMatrix& measured);
// Whether two data sets agree within the tolerance at every patch of A whose patch classes share
// a bit with the mask (device distance, then Euclidean or Delta-Auto colour distance).
bool HLSameColorsAtClasses(const HLMatrix& measuredA, const HLMatrix& deviceB, const HLMatrix& deviceA,
                           const HLMatrix& measuredB, int32_t classMask, double tolerance);
// Copies the per-sample keywords (id, name, location, string columns, CxF object) of one sample
// of a chart's keyword database to a sample of another; creates nothing.
void HLCopySampleKeywords(const HLDataBase* source, HLDataBase* destination, int32_t sourceIndex,
                          int32_t destinationIndex);
// The patches (one per column) rearranged as a chart printed in rows of stripLength patches
// (0: about a square) would be by a layout change: 0 unchanged, 1 reversed, 2 transposed, 3
// rotated by 90 degrees, 4 by 180, 5 by 270, 6 each row mirrored, 7 the rows in reverse order; a
// negative length exchanges 3 with 5 and 6 with 7. Modes 2-7 give whole rows, with 0 where no
// patch lands. Mode 12 drops repeated patches. The sorting and strip modes 8-11 and 13-15 raise
// UndefProc, as does any other mode. stripLength receives the new row length, its sign kept, and
// the records' per-sample keywords move with their patches. An empty matrix comes back as it is.
HLMatrix& HLReorderChart(HLMatrix& result, const HLMatrix& patches, int32_t& stripLength, int32_t mode,
                         HLDataBase* records);
// A colour moved towards another (converted to its type) by the weight shaped by the curve code:
// 1 smooth step, 2 ease-in t^2, 3 ease-out, else linear. Ink colours of four or more channels
// keep their combined darkness blending linearly.
HLVector HLBlendColors(const HLVector& from, const HLVector& to, double t, int32_t curve);

// Device values and measurements of one data set, edited together in place; owns neither.
class HLColorDataPair
{
public:
    HLColorDataPair(HLMatrix& device, HLMatrix& measured) : device(device), measured(measured) {}

    // Drops each patch equal to an earlier kept one in both device and measured difference.
    void RemoveDuplicates(double deviceTolerance, double measuredTolerance, int32_t deviceMethod,
                          int32_t measuredMethod, HLProgress* progress);
    // Drops the patches whose channel lies outside [low, high]; another channel changes nothing.
    void KeepChannelRange(int32_t channel, double low, double high);
    // Drops the patches with any other channel outside [low, high]; a channel outside the data
    // empties both matrices.
    void KeepOtherChannelsInRange(int32_t channel, double low, double high);
    // Keeps the patches sharing a class bit with keep (when not 0) and none with drop.
    void FilterByClass(int32_t keep, int32_t drop, double tolerance);

    HLMatrix& device;
    HLMatrix& measured;

private:
    void RemovePatch(int32_t index);
};

// Black overprint correction: the measured colours rewritten so that each patch follows a model
// of black printed over its chromatic inks while keeping its measured X + Y + Z. A sample model
// of the chart (relative to its paper) predicts each patch without black and its black alone;
// variant 1 overprints that black, 2 a neutral of the black's sum between black solid and paper,
// 3 the paper scaled to the black's sum, 4 keeps the black-free colour, 5 rescales the measured
// colour between the patch without and with full black; any other variant keeps the
// measurements. Needs four or more device channels with black fourth (else WrongDataType). The
// result has the measurements' type, 'Lab ' for spectra.
HLMatrix& HLCorrectBlackOverprint(HLMatrix& result, const HLMatrix& device, const HLMatrix& measured,
                                  int32_t variant, HLProgress* progress);
inline HLMatrix HLMergeBlackOverprint(const HLMatrix& device, const HLMatrix& measured, int32_t mode,
                                      HLProgress* progress)
{
    HLMatrix result;
    return HLCorrectBlackOverprint(result, device, measured, mode, progress);
}
// Changes the measurements of chart 1 so that they show the paper (flag 256) and/or the inks
// (flags 1, 2048) of chart 2: the paper by a paper-relative XYZ rescaling, the inks by the change
// that two subtractive ink models fitted to the charts predict when the first is given the second
// chart's inks, added in Lab (and to the spectra of spectral data). ink1 < 0 transfers every ink
// that differs, otherwise ink ink2 of chart 2 replaces ink ink1 of chart 1. Charts that already
// agree are left alone; on an error measured1 keeps its value. The device type of chart 1 is set
// again from its channels and ink order.
void HLTransferInksAndPaper(HLMatrix& device1, HLMatrix& measured1, const HLMatrix& device2, const HLMatrix& measured2,
                            int32_t flags, int32_t ink1, int32_t ink2);
// How alike two colour sets of the same size are, 0..1: the correlation of their grey values
// (normalised to 0..1) times the share of the successive Lab changes of a that point the same
// way in b. Sets of different size or of an unknown colour type give 0. With shuffle both grey
// sequences are put into one random order first (seed 42).
double HLGetColorSetSimilarity(const HLMatrix& a, const HLMatrix& b, bool shuffle);
