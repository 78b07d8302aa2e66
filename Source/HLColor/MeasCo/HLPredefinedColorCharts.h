// Chart generators and the engine's predefined test charts. The generators make sets of device
// colours by a rule (ramps, full, mixed, surface, edge, refined and jittered grids, random colours
// and charts, the Lab tile chart, the multi-channel chart and the n-colour test grid); the
// predefined charts are known by a code and a name and are built anew on every request, from a
// CGATS text compiled into the engine, a fixed layout or one of the generators. Every generator
// returns one column per colour with the colour type set on the matrix.
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafoTools.h"  // the plain grid, HLGenerateGridChart
#include "HLColor/HLGridPointCount.h"
#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

namespace HLPredefinedCharts {
constexpr const char* kSource = "Source/HLColor/HLPredefinedColorCharts";
}

// Grid and ramp generators.
// count colours from a to b; flags 4 and 8 ease the steps, 1 drops the first colour, 2 the last.
HLMatrix HLGenerateRamp(const HLVector& a, const HLVector& b, int32_t count, int32_t flags);
HLMatrix HLGenerateMixedGridChart(HLColorType type, const HLArray<int32_t>& steps);
// The points of the steps^n grid with at most two coordinates off the ends of their range (the
// faces of the cube for three channels); steps below 2 choose a count from the channel count.
HLMatrix HLGenerateSurfaceGridChart(HLColorType type, int32_t steps);
// Every corner of the cube, each followed by the inner steps of the edges that leave it upwards.
HLMatrix HLGenerateEdgesChart(HLColorType type, int32_t steps);
// The steps^n grid, then n - 1 stages each halving the spacing and keeping only the new points
// near the faces, on the grey axis or on the cube's diagonals.
HLMatrix HLGenerateDynamicGridChart(HLColorType type, int32_t steps);
// The grid over the levels with every inner level moved at random by up to jitter of the way to
// its neighbour (all the way to an end level, half the way to an inner one).
HLMatrix HLGenerateJitteredGridChart(HLColorType type, const HLVector& levels, double jitter);

// Random and special chart generators. Every random function starts a generator of its own at
// the same state (a non-zero seed is applied on top), so equal arguments give equal results.
// One random colour: every channel random (mode below 1) or n draws of a random channel (mode
// 1 and above, some channels stay 0); an ink colour above the total is scaled down to it.
HLVector HLRandomColor(HLColorType type, int32_t seed, double total, int32_t mode);
// The best of up to 50 random colours of the matrix's type by distance to the nearest column.
HLVector HLRandomSpreadColor(const HLMatrix& existing, int32_t seed, double total, int32_t mode);
// count random colours; flag 1 puts the cube's corners first, flag 2 spreads every new colour
// away from the earlier ones.
HLMatrix HLGenerateRandomChart(HLColorType type, int32_t count, int32_t flags, int32_t seed, int32_t mode);
// 'Lab ': nine a*/b* tiles of steps x steps at L* 0, 12.5 ... 100, then 3 x steps greys.
HLMatrix HLGenerateLabChart(int32_t steps);
// Tone ramps of the primaries, secondaries and black and a reduced grid, for 1-8 channels,
// padded to whole rows of 25 (written to patchesPerRow when given).
HLMatrix HLGenerateMultiChannelChart(int32_t channels, int32_t* patchesPerRow);
// A grid of the given step counts laid out in rows and columns (the row length to
// patchesPerRow, when given and the type has two channels or more).
HLMatrix HLGenerateTestGridChart(HLColorType type, const HLArray<int32_t>& steps, int32_t* patchesPerRow);

// The predefined charts by code; the names are those HLPredefinedChartName gives.
enum HLPredefinedChart : int32_t {
    kHLChartUndefined = 0,
    kHLChartCMYK500 = 1,
    kHLChartCMYK224 = 2,
    kHLChartCMYKLarge = 3,
    kHLChartRGB756 = 4,
    kHLChartRGBLarge = 5,
    kHLChartCMY756 = 6,
    kHLChartCMYLarge = 7,
    kHLChartRGBRandom = 8,
    kHLChartCMYKRandom = 9,
    kHLChartLabRandom = 10,
    kHLChartCMYKECIBase = 11,
    kHLChartECI2002 = 12,
    kHLChartIT873 = 13,
    kHLChartGray21 = 14,
    kHLChartECIGray = 15,
    kHLChartCMYKInterpolation = 16,
    kHLChartCMYK256 = 17,
    kHLChartMediaWedgeV2 = 18,
    kHLChartMediaWedgeV3 = 19,
    kHLChartRGBSurfaceGrid2 = 20,
    kHLChartRGBSurfaceGrid5 = 21,
    kHLChartRGBSurfaceGrid9 = 22,
    kHLChartRGBSurfaceGrid17 = 23,
    kHLChartLab756 = 24,
    kHLChartLab2652 = 25,
    kHLChartRGBGrid17 = 26,
    kHLChartMultiChannel5 = 27,
    kHLChartMultiChannel6 = 28,
    kHLChartMultiChannel7 = 29,
    kHLChartMultiChannel8 = 30,
    kHLChartIT874 = 31,
    kHLChartMultiChannel1 = 32,
    kHLChartMultiChannel2 = 33,
    kHLChartMultiChannel3 = 34,
    kHLChartMultiChannel4 = 35,
    kHLChart5CLRTestGrid = 36,
    kHLChart6CLRTestGrid = 37,
    kHLChart7CLRTestGrid = 38,
    kHLChartRGBEdges = 39,
    kHLChartRGBDynamicGrid = 40,
};

// "UndefinedChart" for 0 and every code outside 1-40.
const char* HLPredefinedChartName(int32_t code);
// The first code whose name matches byte for byte; -1 for none.
int32_t HLPredefinedChartFromName(const HLString& name);
// The device values of the chart, built anew. patchesPerRow, when given, is set to 0 first and
// only the multi-channel charts and the test grids report a row length. A code outside 1-40
// raises ArgErr.
HLMatrix HLGetPredefinedColorChart(int32_t code, int32_t* patchesPerRow);

// The built-in chart texts, each one CGATS line of CMYK data.
const char* HLGetECI2002ChartText();
const char* HLGetIT873ChartText();
const char* HLGetMediaWedgeV2ChartText();
const char* HLGetMediaWedgeV3ChartText();
const char* HLGetIT874SupplementChartText();
