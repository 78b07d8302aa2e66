/*
 * Converts 36-band spectra between reflectance, transmittance, emission and density, reduces them
 * to XYZ, and builds illuminant spectra for a colour temperature. The constant tables at the top
 * are turned into vectors and matrices inside lazy globals, and the accessors at the end hand
 * these out. An illuminant is composed from the daylight tables or computed by Planck's law, then
 * passes through HLNormalizeSpectrum, which needs a weighting matrix. The weighting matrices are
 * themselves scaled with a 5000 K illuminant, so their builders pass their own raw matrix down and
 * must not fall back on the default weights. HLCorrelatedColorTemperature goes the other way, from
 * XYZ to kelvin, and uses only the Robertson table.
 */
#include "HLColor/HLSpectra.h"

#include <cfloat>
#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLLazyTable.h"
#include "HLCore/HLError.h"

namespace HLSpectraLocal {

// Passed to HLRaise with fixed numbers as the line, so adding or removing lines here does not
// change what an error reports.
constexpr const char* kSource = "Source/HLColor/HLCIETrafo";

// CIE 1931 2-degree observer as weights of the 10 nm bands; the first and last bands also carry
// the parts of the colour-matching functions outside the grid. Rows X, Y, Z.
constexpr double kWeights2[3][kHLSpectralBands] = {
    {
        0.011907955, 0.028266733, 0.0902728, 0.29564355, 0.94954488, 1.9180404, 2.3743703,
        2.3068918, 1.9812694, 1.3423479, 0.65508894, 0.21817931, 0.030381864, 0.066245159,
        0.43443879, 1.1257946, 1.9835663, 2.9621187, 4.0605861, 5.2062586, 6.2569894, 7.0113288,
        7.2559322, 6.848803, 5.8234343, 4.4028602, 3.0562596, 1.9404038, 1.1253845, 0.60024029,
        0.31534859, 0.15597443, 0.076786029, 0.039390944, 0.019774975, 0.018610596
    },
    {
        0.00034713164, 0.00080485293, 0.0024944741, 0.0078997864, 0.028247999, 0.079138092,
        0.15623306, 0.25991061, 0.40848292, 0.62274533, 0.94471497, 1.4214972, 2.2176765, 3.445204,
        4.8323065, 5.8855395, 6.5155775, 6.7979521, 6.7938627, 6.5015978, 5.9400708, 5.1719245,
        4.3101553, 3.4374846, 2.5973458, 1.8154866, 1.1938339, 0.73195472, 0.41617365, 0.21966957,
        0.1145969, 0.056397794, 0.027724442, 0.01422392, 0.0071411056, 0.0067206269
    },
    {
        0.056005884, 0.13351057, 0.42761076, 1.4074363, 4.5634895, 9.3657249, 11.910202, 12.163708,
        11.373811, 8.8301447, 5.5642185, 3.1858004, 1.8592975, 1.0734967, 0.54123687, 0.28382805,
        0.13897662, 0.059708619, 0.026351186, 0.014385969, 0.010929539, 0.0078814025, 0.0054279777,
        0.0025638171, 0.0011536381, 0.00037408249, 0.00012030721, 1.5154084e-05, -2.5790078e-06, 0,
        0, 0, 0, 0, 0, 0
    },
};

// CIE 1964 10-degree observer, in the same form.
constexpr double kWeights10[3][kHLSpectralBands] = {
    {
        -9.8460898e-06, 0.013447468, 0.13305285, 0.5864501, 1.39055, 2.1583977, 2.6090708, 2.5375,
        2.0681779, 1.3279128, 0.5540087, 0.11272054, 0.028570639, 0.25691884, 0.80328874,
        1.6122941, 2.5695982, 3.6268857, 4.8175027, 5.9905441, 6.9449642, 7.6250799, 7.6767934,
        7.033427, 5.854678, 4.4118309, 2.9589338, 1.8307026, 1.0435468, 0.55455022, 0.27881208,
        0.1358113, 0.065144017, 0.030970587, 0.014778109, 0.013698304
    },
    {
        3.5583554e-06, 0.0014624488, 0.013944328, 0.059913609, 0.14586926, 0.26512248, 0.42149993,
        0.6098191, 0.87255501, 1.2618611, 1.7437981, 2.3303143, 3.143978, 4.1507282, 5.1875679,
        5.9904066, 6.5557149, 6.7876784, 6.8065503, 6.5177267, 5.9499028, 5.3014456, 4.4981093,
        3.6045482, 2.7238525, 1.9295613, 1.2328401, 0.73469795, 0.41177084, 0.21697547, 0.10852731,
        0.052759593, 0.025288193, 0.012029633, 0.0057496288, 0.0053555237
    },
    {
        -0.00015660636, 0.058893579, 0.59622325, 2.6971011, 6.6171845, 10.65375, 13.379545,
        13.643049, 11.947659, 8.9302296, 5.3229875, 2.8412921, 1.4930233, 0.77327822, 0.40888595,
        0.20690359, 0.091851819, 0.02648288, 0.00046401893, -0.00031877966, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0
    },
};

// Components S0, S1, S2 of daylight, CIE 15:2004 Table T.2, at 380, 390 ... 730 nm.
constexpr double kDaylightComponents[3][kHLSpectralBands] = {
    {
        63.4, 65.8, 94.8, 104.8, 105.9, 96.8, 113.9, 125.6, 125.5, 121.3, 121.3, 113.5, 113.1,
        110.8, 106.5, 108.8, 105.3, 104.4, 100, 96, 95.1, 89.1, 90.5, 90.3, 88.4, 84, 85.1, 81.9,
        82.6, 84.9, 81.3, 71.9, 74.3, 76.4, 63.3, 71.7
    },
    {
        38.5, 35, 43.4, 46.3, 43.9, 37.1, 36.7, 35.9, 32.6, 27.9, 24.3, 20.1, 16.2, 13.2, 8.6, 6.1,
        4.2, 1.9, 0, -1.6, -3.5, -3.5, -5.8, -7.2, -8.6, -9.5, -10.9, -10.7, -12, -14, -13.6, -12,
        -13.3, -12.9, -10.6, -11.6
    },
    {
        3, 1.2, -1.1, -0.5, -0.7, -1.2, -2.6, -2.9, -2.8, -2.6, -2.6, -1.8, -1.5, -1.3, -1.2, -1,
        -0.5, -0.3, 0, 0.2, 0.5, 2.1, 3.2, 4.1, 4.7, 5.1, 6.7, 7.3, 8.6, 9.8, 10.2, 8.3, 9.6, 8.5,
        7, 7.6
    },
};

// Daylight coefficients M1 and M2 by temperature; the nominal temperatures of D55, D65 and D75
// stand beside the round values.
constexpr int32_t kDaylightEntries = 61;
// Must stay in ascending order, because HLIlluminantSpectrum looks a temperature up by inverse
// interpolation and takes the first and last entries as the limits of the daylight range. Adding
// an entry means raising kDaylightEntries and extending M1 and M2 at the same index; an array left
// short would be padded with zeros by the language.
constexpr double kDaylightCCT[kDaylightEntries] = {
    4000, 4100, 4200, 4300, 4400, 4500, 4600, 4700, 4800, 4900, 5000, 5100, 5200, 5300, 5400, 5500,
    5503, 5600, 5700, 5800, 5900, 6000, 6100, 6200, 6300, 6400, 6500, 6504, 6600, 6700, 6800, 6900,
    7000, 7100, 7200, 7300, 7400, 7500, 7504, 7600, 7700, 7800, 7900, 8000, 8100, 8200, 8300, 8400,
    8500, 9000, 9500, 10000, 10500, 11000, 12000, 13000, 14000, 15000, 17000, 20000, 25000
};
// Parallel to kDaylightCCT: a position found there is applied here unchanged. Entry 16, for
// example, is 5503 K with M1 = -0.785 and M2 = -0.198.
constexpr double kDaylightM1[kDaylightEntries] = {
    -1.505, -1.464, -1.422, -1.378, -1.333, -1.286, -1.238, -1.190, -1.140, -1.090, -1.040, -0.989,
    -0.939, -0.888, -0.837, -0.786, -0.785, -0.736, -0.685, -0.635, -0.586, -0.536, -0.487, -0.439,
    -0.391, -0.343, -0.296, -0.295, -0.250, -0.204, -0.159, -0.114, -0.070, -0.026, 0.017, 0.060,
    0.102, 0.144, 0.145, 0.184, 0.225, 0.264, 0.303, 0.342, 0.380, 0.417, 0.454, 0.490, 0.526,
    0.697, 0.856, 1.003, 1.139, 1.266, 1.495, 1.693, 1.868, 2.021, 2.278, 2.571, 2.907
};
// Weights S2 as M1 weights S1. The sign changes between 5200 K (0.106) and 5300 K (-0.005), so the
// S2 part adds at low temperatures and subtracts in the middle of the range before it turns
// positive again at 12000 K.
constexpr double kDaylightM2[kDaylightEntries] = {
    2.827, 2.460, 2.127, 1.825, 1.550, 1.302, 1.076, 0.871, 0.688, 0.518, 0.367, 0.230, 0.106,
    -0.005, -0.105, -0.195, -0.198, -0.276, -0.348, -0.412, -0.469, -0.519, -0.563, -0.602, -0.635,
    -0.664, -0.688, -0.689, -0.709, -0.726, -0.739, -0.749, -0.757, -0.762, -0.765, -0.765, -0.763,
    -0.760, -0.760, -0.755, -0.748, -0.740, -0.730, -0.720, -0.708, -0.695, -0.682, -0.667, -0.652,
    -0.566, -0.471, -0.369, -0.265, -0.160, 0.045, 0.239, 0.419, 0.586, 0.878, 1.231, 1.665
};

// The CIE fluorescent illuminants FL1-FL12 (CIE 15:2004, 5 nm) brought onto the 10 nm grid: band
// lambda = (S(lambda - 5) + 2 S(lambda) + S(lambda + 5)) / 400 and (2 S(380) + S(385)) / 300 at
// 380 nm. F2 and F11 are kept as published on this grid, which rounds the derived values to five
// places.
constexpr int32_t kFluorescentCount = 12;
// Row k holds illuminant k + 1. Both divisors turn percent into a fraction: a flat S of 50 gives
// (50 + 100 + 50) / 400 = 0.5 inside the grid and (100 + 50) / 300 = 0.5 at 380 nm, where the
// lower neighbour is absent.
constexpr double kFluorescent[kFluorescentCount][kHLSpectralBands] = {
    // F1
    {
        0.02033333333, 0.029275, 0.08325, 0.094975, 0.070125, 0.17145, 0.220675, 0.113275, 0.12345,
        0.12975, 0.13195, 0.1307, 0.125225, 0.1184, 0.112475, 0.110725, 0.15495, 0.188475, 0.14305,
        0.16085, 0.182175, 0.148625, 0.13195, 0.11115, 0.089725, 0.0705, 0.054425, 0.041675, 0.032125,
        0.024825, 0.0194, 0.016225, 0.013, 0.010775, 0.008825, 0.00775
    },
    // F2
    {
        0.0128, 0.01827, 0.0618, 0.06782, 0.04185, 0.1243, 0.16218, 0.06615, 0.07178, 0.07525, 0.07635,
        0.07577, 0.0729, 0.07072, 0.07208, 0.08107, 0.13445, 0.18188, 0.16118, 0.19067, 0.21585,
        0.18585, 0.16505, 0.13793, 0.10977, 0.08443, 0.06343, 0.04702, 0.0347, 0.02563, 0.01903,
        0.01492, 0.01115, 0.00877, 0.00683, 0.00568
    },
    // F3
    {
        0.008866666667, 0.01245, 0.05235, 0.055525, 0.027275, 0.103525, 0.137025, 0.0424, 0.04585,
        0.04795, 0.048625, 0.04845, 0.046825, 0.046475, 0.050475, 0.0633, 0.1218, 0.176725, 0.16585,
        0.20375, 0.23475, 0.2076, 0.186225, 0.1564, 0.124725, 0.0956, 0.07145, 0.05245, 0.0382,
        0.02765, 0.020025, 0.015175, 0.011025, 0.008325, 0.006225, 0.00495
    },
    // F4
    {
        0.006133333333, 0.00855, 0.046875, 0.0481, 0.0176, 0.091025, 0.122225, 0.026925, 0.029075,
        0.030375, 0.030875, 0.031075, 0.0301, 0.03035, 0.03465, 0.047725, 0.1076, 0.166725, 0.16305,
        0.2106, 0.2502, 0.22825, 0.208475, 0.177275, 0.1435, 0.10985, 0.082225, 0.0603, 0.0438,
        0.031475, 0.022575, 0.01675, 0.01195, 0.008825, 0.0064, 0.00495
    },
    // F5
    {
        0.0203, 0.0291, 0.0814, 0.09255, 0.068475, 0.1624, 0.208, 0.10885, 0.118075, 0.123775, 0.12555,
        0.12415, 0.118975, 0.113425, 0.109975, 0.112075, 0.1589, 0.194275, 0.1516, 0.166275, 0.182325,
        0.145975, 0.126675, 0.10455, 0.083125, 0.064425, 0.049225, 0.037375, 0.0285, 0.022, 0.017175,
        0.0141, 0.011425, 0.00955, 0.007825, 0.006875
    },
    // F6
    {
        0.01136666667, 0.016175, 0.0573, 0.0624, 0.036825, 0.11395, 0.148925, 0.057675, 0.06235,
        0.065075, 0.0658, 0.06525, 0.06295, 0.0622, 0.06655, 0.080175, 0.138175, 0.189425, 0.1715,
        0.1984, 0.2185, 0.184875, 0.1606, 0.13155, 0.10285, 0.077825, 0.05745, 0.04185, 0.0304, 0.0221,
        0.0161, 0.0125, 0.0092, 0.0071, 0.005425, 0.004475
    },
    // F7
    {
        0.02766666667, 0.038475, 0.0905, 0.1029, 0.0772, 0.177125, 0.226325, 0.119825, 0.130475,
        0.136875, 0.139275, 0.138025, 0.134375, 0.13085, 0.127725, 0.124525, 0.165925, 0.19015, 0.1258,
        0.1346, 0.154475, 0.12655, 0.1218, 0.1161, 0.11135, 0.107225, 0.1017, 0.100475, 0.09625,
        0.074075, 0.058775, 0.05015, 0.04145, 0.034425, 0.027525, 0.022575
    },
    // F8
    {
        0.01306666667, 0.018125, 0.053875, 0.060475, 0.038975, 0.12175, 0.16655, 0.08585, 0.10195,
        0.113025, 0.1196, 0.122625, 0.12365, 0.12555, 0.12735, 0.125875, 0.164575, 0.184425, 0.1177,
        0.12515, 0.147925, 0.1253, 0.1292, 0.133525, 0.13855, 0.141575, 0.1419, 0.1445, 0.1376,
        0.11135, 0.0926, 0.080375, 0.067425, 0.056125, 0.044925, 0.03675
    },
    // F9
    {
        0.009733333333, 0.0136, 0.04895, 0.05365, 0.02895, 0.1089, 0.15, 0.065575, 0.0783, 0.087275,
        0.0929, 0.09595, 0.0976, 0.10055, 0.104625, 0.107775, 0.152575, 0.181425, 0.127425, 0.1427,
        0.1685, 0.146275, 0.14595, 0.1442, 0.1449, 0.146525, 0.144825, 0.149625, 0.149125, 0.1088,
        0.083125, 0.06995, 0.0576, 0.04785, 0.0383, 0.031325
    },
    // F10
    {
        0.0095, 0.0061, 0.039225, 0.04775, 0.0383, 0.132575, 0.186275, 0.106475, 0.1004, 0.08285,
        0.099375, 0.15135, 0.06415, 0.0248, 0.016325, 0.02695, 0.4034, 0.372875, 0.043675, 0.029025,
        0.106375, 0.1202, 0.07705, 0.329, 0.1772, 0.09405, 0.0263, 0.02835, 0.023375, 0.015975, 0.0152,
        0.015725, 0.01655, 0.035875, 0.008175, 0.002175
    },
    // F11
    {
        0.00817, 0.0048, 0.03908, 0.04412, 0.0251, 0.11563, 0.16288, 0.07112, 0.06673, 0.0546, 0.076,
        0.13295, 0.05185, 0.01593, 0.00928, 0.02022, 0.3923, 0.36395, 0.03785, 0.02433, 0.10437,
        0.1249, 0.0853, 0.4071, 0.20525, 0.10698, 0.02898, 0.03127, 0.02527, 0.01638, 0.01548, 0.01785,
        0.02, 0.04442, 0.0098, 0.00235
    },
    // F12
    {
        0.008533333333, 0.004675, 0.037975, 0.03915, 0.011175, 0.08495, 0.11875, 0.0268, 0.0249,
        0.0211, 0.0469, 0.103675, 0.038075, 0.0101, 0.00635, 0.018475, 0.3469, 0.3288, 0.039475,
        0.03025, 0.110825, 0.1393, 0.106825, 0.505975, 0.24185, 0.12565, 0.035875, 0.036375, 0.0287,
        0.01765, 0.0162, 0.0206, 0.0242, 0.055475, 0.012275, 0.002625
    },
};

// Robertson's isotemperature lines (J. Opt. Soc. Am. 58, 1528 (1968), Table 1): reciprocal
// temperature per megakelvin, u and v of the Planckian point, slope of the line. The u at
// 325 per megakelvin is 0.24792; a well-known reprint has 0.24702.
struct IsotemperatureLine
{
    // One million divided by the temperature in kelvin: 100 stands for 10000 K, and 0 for infinite
    // temperature.
    double mired;
    // Lies in the same plane as the u = 4X / d and v = 6Y / d that HLCorrelatedColorTemperature
    // computes from XYZ; coordinates of another u, v definition would not fit.
    double u;
    double v;
    // Change of v per unit of u along the line. It is negative throughout the table and grows
    // steep towards low temperatures, which is why distances to the lines are divided by sqrt(1 +
    // t * t) before they are compared.
    double t;
};
constexpr int32_t kRobertsonLines = 31;
// Ordered by rising reciprocal temperature, as the search compares neighbouring lines only. The
// step is 10 up to 100 and 25 from there to 600, so the lowest temperature that can be found is
// 1000000 / 600, about 1667 K.
constexpr IsotemperatureLine kRobertson[kRobertsonLines] = {
    {0, 0.18006, 0.26352, -0.24341},     {10, 0.18066, 0.26589, -0.25479},
    {20, 0.18133, 0.26846, -0.26876},    {30, 0.18208, 0.27119, -0.28539},
    {40, 0.18293, 0.27407, -0.30470},    {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},    {70, 0.18611, 0.28342, -0.37915},
    {80, 0.18740, 0.28668, -0.40955},    {90, 0.18880, 0.28997, -0.44278},
    {100, 0.19032, 0.29326, -0.47888},   {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471},   {175, 0.20525, 0.31647, -0.84901},
    {200, 0.21142, 0.32312, -1.0182},    {225, 0.21807, 0.32909, -1.2168},
    {250, 0.22511, 0.33439, -1.4512},    {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},    {325, 0.24792, 0.34655, -2.4681},
    {350, 0.25591, 0.34951, -2.9641},    {375, 0.26400, 0.35200, -3.5814},
    {400, 0.27218, 0.35407, -4.3633},    {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},    {475, 0.29685, 0.35823, -8.5955},
    {500, 0.30505, 0.35907, -11.324},    {525, 0.31320, 0.35968, -15.628},
    {550, 0.32129, 0.36011, -23.325},    {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};

// Second radiation constant in nm K.
constexpr double kPlanckC2 = 14387929.43;
// Index of the 560 nm band: 380 + 10 * 18 = 560. It depends on the first wavelength and the step
// of the grid.
constexpr int32_t kBand560 = 18;
// Covers 380 to 420 nm. HLIlluminantSpectrumNoUV divides by 125, the cube of this number, so the
// two have to change together.
constexpr int32_t kUVBands = 5;

// The pointer carries no length, so the caller must supply at least kHLSpectralBands values.
HLVector Spectrum(HLColorType type, const double* values)
{
    return HLVector(kHLSpectralBands, type, values);
}

// Taking the array by reference fixes its shape at 3 x 36 at compile time, so a table of another
// size does not compile.
HLMatrix WeightsMatrix(const double (&rows)[3][kHLSpectralBands])
{
    HLMatrix m(3, kHLSpectralBands, HLColorTypes::kXYZ);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t i = 0; i < kHLSpectralBands; ++i)
            *m.GetUncheckedPtr(r, i) = rows[r][i];
    return m;
}

// Marked noreturn, so the callers can go straight on to unchecked element access after their
// dimension test.
[[noreturn]] void RaiseDimMismatch(int32_t line)
{
    HLRaise(DimMismatch, nullptr, kSource, line);
}

// weights x (a x b band by band) without an intermediate spectrum.
HLVector WeightedProduct(const HLVector& a, const HLVector& b, const HLMatrix& weights)
{
    const int32_t n = a.GetDim();
    // The loops below read through raw pointers, so this test is the only thing that keeps them
    // inside the two vectors and the matrix rows.
    if (b.GetDim() != n || weights.GetWidth() != n)
        RaiseDimMismatch(258);
    const int32_t rows = weights.GetHeight();
    HLVector xyz(rows, HLColorTypes::kXYZ, HLVector::Uninitialized{});
    const double* pa = a.GetData();
    const double* pb = b.GetData();
    double* out = xyz.GetData();
    for (int32_t r = 0; r < rows; ++r) {
        // Relies on the entries of a row lying next to each other in memory, as w is stepped
        // through without asking the matrix again.
        const double* w = weights.GetUncheckedPtr(r, 0);
        double sum = 0;
        for (int32_t i = 0; i < n; ++i)
            sum += w[i] * (pa[i] * pb[i]);
        out[r] = sum;
    }
    return xyz;
}

// emission / white band by band; a band without white light gives 1.
HLVector Quotient(const HLVector& emission, const HLVector& white, HLColorType type)
{
    const int32_t n = emission.GetDim();
    if (white.GetDim() != n)
        RaiseDimMismatch(279);
    HLVector r(n, type, HLVector::Uninitialized{});
    for (int32_t i = 0; i < n; ++i) {
        const double w = white.GetUnchecked(i);
        // A white of 80 and an emission of 20 give 0.25, and Product turns that back into 20.
        // Where the white is 0 the round trip loses the value: Product yields 0 there whatever the
        // reflectance was, and this line then yields 1.
        r.GetData()[i] = w == 0 ? 1.0 : emission.GetUnchecked(i) / w;
    }
    return r;
}

HLVector Product(const HLVector& a, const HLVector& white)
{
    HLVector r = ElementProduct(a, white);
    // The result is light leaving the sample, whatever type the operands had, so the type is set
    // explicitly.
    r.SetColorType(HLColorTypes::kEmis);
    return r;
}

HLVector Filled(HLColorType type, double value)
{
    HLVector v(kHLSpectralBands, type, HLVector::Uninitialized{});
    v.Fill(value);
    return v;
}

// Type 0 marks plain numbers rather than a colour or spectrum; the length is passed in because the
// daylight tables have 61 entries, not 36.
HLVector Table(const double* values, int32_t n)
{
    return HLVector(n, 0, values);
}

// Groups the twelve spectra so that a single lazy table can build them together.
struct FluorescentSet
{
    HLVector spectra[kFluorescentCount];
};

// constinit makes the compiler reject any of these globals that would need code to run at startup,
// so functions here can be called from other static initialisers without depending on their order.
// The contents come later, from the builder passed to Get. A builder may use other tables, as
// gD5000 uses gWeights2, but must not lead back to its own.
constinit HLLazyTable<HLMatrix> gWeights2;
constinit HLLazyTable<HLMatrix> gWeights10;
constinit HLLazyTable<HLVector> gS0;
constinit HLLazyTable<HLVector> gS1;
constinit HLLazyTable<HLVector> gS2;
constinit HLLazyTable<HLVector> gCCT;
constinit HLLazyTable<HLVector> gM1;
constinit HLLazyTable<HLVector> gM2;
constinit HLLazyTable<HLVector> gD5000;
constinit HLLazyTable<HLVector> gD6500;
constinit HLLazyTable<HLVector> gA2850;
constinit HLLazyTable<HLVector> gEqualEnergy;
constinit HLLazyTable<FluorescentSet> gFluorescent;
constinit HLLazyTable<HLVector> gZeroEmission;
constinit HLLazyTable<HLVector> gZeroReflectance;
constinit HLLazyTable<HLVector> gUnitReflectance;
constinit HLLazyTable<HLVector> gUnitTransmittance;

}  // namespace HLSpectraLocal

// For spectra that are already light, so no white is involved. The scale is kept: doubling the
// spectrum doubles X, Y and Z.
HLVector HLSpectrumToXYZ(const HLVector& spectrum, const HLMatrix& weights)
{
    HLVector xyz = weights * spectrum;
    xyz.SetColorType(HLColorTypes::kXYZ);
    return xyz;
}

// Gives the XYZ of reflectance times white directly. A reflectance of 1 in all bands returns the
// XYZ of the white itself, and 0.5 in all bands returns half of it.
HLVector HLReflectanceToXYZ(const HLVector& reflectance, const HLVector& white, const HLMatrix& weights)
{
    return HLSpectraLocal::WeightedProduct(reflectance, white, weights);
}

HLVector HLTransmittanceToXYZ(const HLVector& transmittance, const HLVector& white, const HLMatrix& weights)
{
    return HLSpectraLocal::WeightedProduct(transmittance, white, weights);
}

HLVector HLReflectanceToEmission(const HLVector& reflectance, const HLVector& white)
{
    return HLSpectraLocal::Product(reflectance, white);
}

HLVector HLTransmittanceToEmission(const HLVector& transmittance, const HLVector& white)
{
    return HLSpectraLocal::Product(transmittance, white);
}

HLVector HLEmissionToReflectance(const HLVector& emission, const HLVector& white)
{
    return HLSpectraLocal::Quotient(emission, white, HLColorTypes::kRefl);
}

HLVector HLEmissionToTransmittance(const HLVector& emission, const HLVector& white)
{
    return HLSpectraLocal::Quotient(emission, white, HLColorTypes::kTran);
}

// R = 0.01 becomes density 2. Zero and negative values, for which the logarithm is undefined, fall
// under the 1e-10 limit and become 10.
HLVector HLReflectanceToDensity(const HLVector& reflectance)
{
    const int32_t n = reflectance.GetDim();
    HLVector d(n, HLColorTypes::kDens, HLVector::Uninitialized{});
    for (int32_t i = 0; i < n; ++i)
        d.GetData()[i] = HLReflectanceToDensityValue(reflectance.GetUnchecked(i));
    return d;
}

HLVector HLDensityToReflectance(const HLVector& density)
{
    const int32_t n = density.GetDim();
    HLVector r(n, HLColorTypes::kRefl, HLVector::Uninitialized{});
    for (int32_t i = 0; i < n; ++i) {
        const double d = density.GetUnchecked(i);
        // The cut at 10 matches the ceiling used in the other direction, so a reflectance of 0
        // comes back as exactly 0 instead of 1e-10. Negative densities are not clipped and give
        // values above 1.
        r.GetData()[i] = d >= 10 ? 0.0 : std::pow(10.0, -d);
    }
    return r;
}

HLVector HLNormalizeSpectrum(const HLVector& spectrum, const HLMatrix& weights, double y)
{
    // Entry 1 is Y, the middle row of the weights. With a current Y of 50 and a target of 100 the
    // spectrum is multiplied by 2, which leaves its shape and chromaticity unchanged.
    const double current = (weights * spectrum).Get(1);
    // A zero spectrum (a parsed white can be one) has no scale that reaches y.
    if (current == 0)
        HLRaise(DivZero, nullptr, HLSpectraLocal::kSource, 394);
    return spectrum * (y / current);
}

HLMatrix HLNormalizeWeightsToD50(const HLMatrix& weights)
{
    // The weights are passed explicitly for a reason: the default argument is
    // HLDefaultSpectralWeights(), whose builder calls this function, so leaving it out would ask
    // for a table that is still being built.
    const HLVector xyz = weights * HLIlluminantSpectrum(5000, weights);
    const HLVector d50 = HLMakeD50White();
    HLMatrix m(weights);
    m.SetColorType(HLColorTypes::kXYZ);
    for (int32_t r = 0; r < 3; ++r) {
        // X, Y and Z get separate factors. A row that yields 80 where the D50 white has 82 is
        // multiplied by 1.025, after which the 5000 K spectrum meets the white in that row. The
        // factors are constant along a row, so zero bands stay zero.
        const double f = d50.Get(r) / xyz.Get(r);
        for (int32_t i = 0; i < m.GetWidth(); ++i)
            m.GetRef(r, i) *= f;
    }
    return m;
}

HLMatrix HLDefaultSpectralWeights()
{
    return HLSpectraLocal::gWeights2.Get(
        [] { return HLNormalizeWeightsToD50(HLSpectraLocal::WeightsMatrix(HLSpectraLocal::kWeights2)); });
}

HLMatrix HLSpectralWeights10()
{
    return HLSpectraLocal::gWeights10.Get(
        [] { return HLNormalizeWeightsToD50(HLSpectraLocal::WeightsMatrix(HLSpectraLocal::kWeights10)); });
}

HLVector HLDaylightS0()
{
    return HLSpectraLocal::gS0.Get([] { return HLSpectraLocal::Spectrum(0, HLSpectraLocal::kDaylightComponents[0]); });
}

HLVector HLDaylightS1()
{
    return HLSpectraLocal::gS1.Get([] { return HLSpectraLocal::Spectrum(0, HLSpectraLocal::kDaylightComponents[1]); });
}

HLVector HLDaylightS2()
{
    return HLSpectraLocal::gS2.Get([] { return HLSpectraLocal::Spectrum(0, HLSpectraLocal::kDaylightComponents[2]); });
}

HLVector HLDaylightCCTTable()
{
    return HLSpectraLocal::gCCT.Get(
        [] { return HLSpectraLocal::Table(HLSpectraLocal::kDaylightCCT, HLSpectraLocal::kDaylightEntries); });
}

HLVector HLDaylightM1Table()
{
    return HLSpectraLocal::gM1.Get(
        [] { return HLSpectraLocal::Table(HLSpectraLocal::kDaylightM1, HLSpectraLocal::kDaylightEntries); });
}

HLVector HLDaylightM2Table()
{
    return HLSpectraLocal::gM2.Get(
        [] { return HLSpectraLocal::Table(HLSpectraLocal::kDaylightM2, HLSpectraLocal::kDaylightEntries); });
}

// Returns a spectrum whose Y is 100 under the given weights, which should therefore be the ones
// later used to compute XYZ from it. For a temperature of 0 or below the blackbody branch returns
// zeros instead.
HLVector HLIlluminantSpectrum(double kelvin, const HLMatrix& weights)
{
    const HLVector cct = HLDaylightCCTTable();
    // Both limits belong to the daylight side: 4000 K itself is composed from S0, S1 and S2, while
    // 3999 K goes to Planck's law. The two models are not blended at the border.
    if (kelvin < cct.Get(0) || kelvin > cct.Get(cct.GetDim() - 1))
        return HLBlackbodySpectrum(kelvin, weights);
    // The position between table entries is found once and used for both coefficients, which keeps
    // M1 and M2 in step. 5000 K falls on entry 10, counted from 0, where M1 = -1.040 and M2 =
    // 0.367.
    const double p = cct.InverseInterpolate(kelvin);
    const double m1 = HLDaylightM1Table().Interpolate(p);
    const double m2 = HLDaylightM2Table().Interpolate(p);
    // At 5000 K the 380 nm band is 63.4 - 1.040 * 38.5 + 0.367 * 3 = 24.461 before scaling. At 560
    // nm S1 and S2 are 0, so the sum there is 100 at any temperature.
    HLVector s = HLDaylightS0() + m1 * HLDaylightS1() + m2 * HLDaylightS2();
    s.SetColorType(HLColorTypes::kEmis);
    return HLNormalizeSpectrum(s, weights, 100);
}

HLVector HLIlluminantSpectrumNoUV(double kelvin, const HLMatrix& weights)
{
    HLVector s = HLIlluminantSpectrum(kelvin, weights);
    for (int32_t i = 0; i < HLSpectraLocal::kUVBands; ++i)
        s[i] *= static_cast<double>(i * i * i) / 125.0;
    // The attenuation takes away some Y, so the spectrum is brought back to 100. That raises the
    // bands above 420 nm slightly compared with HLIlluminantSpectrum. A temperature of 0 or below
    // gives a zero spectrum and ends here in DivZero.
    return HLNormalizeSpectrum(s, weights, 100);
}

HLVector HLBlackbodySpectrum(double kelvin, const HLMatrix& weights)
{
    HLVector s(kHLSpectralBands, HLColorTypes::kEmis);
    // Planck's law has no meaning here and would divide by zero at 0 K. The vector returned is
    // still all zeros and has not been normalised.
    if (kelvin <= 0)
        return s;
    for (int32_t i = 0; i < kHLSpectralBands; ++i) {
        const double nm = kHLSpectralFirstNM + kHLSpectralStepNM * i;
        // The wavelength stays in nanometres because kPlanckC2 is in nm K: at 5000 K and 560 nm
        // the exponent is 14387929.43 / 2800000, about 5.14. The constant factor of the law is
        // left out, since the scaling below would cancel it.
        s[i] = 1.0 / (std::pow(nm, 5) * (std::exp(HLSpectraLocal::kPlanckC2 / (kelvin * nm)) - 1.0));
    }
    // The raw values are tiny, around 1e-16 at 5000 K, so they are first brought to 100 at 560 nm.
    // The final result depends only on the shape, as HLNormalizeSpectrum sets the scale anew.
    s *= 100.0 / s.Get(HLSpectraLocal::kBand560);
    return HLNormalizeSpectrum(s, weights, 100);
}

// Y comes out as 100, up to rounding, for the temperatures that give a normalised spectrum; 0 K
// and below give X = Y = Z = 0.
HLVector HLTemperatureToXYZ(double kelvin, const HLMatrix& weights)
{
    return HLSpectrumToXYZ(HLIlluminantSpectrum(kelvin, weights), weights);
}

double HLCorrelatedColorTemperature(const HLVector& xyz)
{
    const double x = xyz.Get(0);
    const double y = xyz.Get(1);
    const double z = xyz.Get(2);
    // Turns away black and negative input, and with it a zero or negative divisor d.
    if (x < 1e-20 || y < 1e-20 || z < 1e-20)
        return 0;
    const double d = x + 15 * y + 3 * z;
    const double u = 4 * x / d;
    const double v = 6 * y / d;
    const auto& lines = HLSpectraLocal::kRobertson;
    auto distance = [u, v](const HLSpectraLocal::IsotemperatureLine& line) {
        // Signed height of the point above the line, measured along v. Its sign is enough to tell
        // the side; the true distance is worked out only for the two lines that enclose the point.
        return (v - line.v) - line.t * (u - line.u);
    };
    // The line of infinite temperature sits at the smallest positive reciprocal temperature.
    auto reciprocal = [](const HLSpectraLocal::IsotemperatureLine& line) {
        // Keeps the result finite for a point exactly on the first line: the interpolation then
        // returns 1 / DBL_MIN, a huge number, where a reciprocal of 0 would give infinity.
        return line.mired == 0 ? DBL_MIN : line.mired * 1e-6;
    };
    double previous = distance(lines[0]);
    for (int32_t i = 1; i < HLSpectraLocal::kRobertsonLines; ++i) {
        const double current = distance(lines[i]);
        // Zero counts as not negative. A point exactly on a line therefore waits for the following
        // line, where dPrevious is 0 and the result is the temperature of the line it sits on. As
        // the signs differ, dPrevious - dCurrent cannot be 0.
        if ((current < 0) != (previous < 0)) {
            // Dividing by sqrt(1 + t * t) turns the height along v into the perpendicular
            // distance. Without it the steeper of the two lines would count too much in the ratio.
            const double dPrevious = previous / std::sqrt(1 + lines[i - 1].t * lines[i - 1].t);
            const double dCurrent = current / std::sqrt(1 + lines[i].t * lines[i].t);
            const double r0 = reciprocal(lines[i - 1]);
            const double r1 = reciprocal(lines[i]);
            // Interpolates in reciprocal temperature, the quantity the table is spaced in, and
            // inverts only at the end. Averaging the kelvin values would give a different result.
            return 1.0 / (r0 + (dPrevious / (dPrevious - dCurrent)) * (r1 - r0));
        }
        previous = current;
    }
    // The point never changed sides, so it lies outside the range the lines cover.
    return 0;
}

HLVector HLDaylight5000Spectrum()
{
    return HLSpectraLocal::gD5000.Get([] { return HLIlluminantSpectrum(5000, HLDefaultSpectralWeights()); });
}

// Uses 6500 K, with M1 = -0.296 and M2 = -0.688. The nominal D65 is the neighbouring entry 6504 K
// and has to be requested through HLIlluminantSpectrum.
HLVector HLDaylight6500Spectrum()
{
    return HLSpectraLocal::gD6500.Get([] { return HLIlluminantSpectrum(6500, HLDefaultSpectralWeights()); });
}

// 2850 K is below the daylight range, so this is a Planck spectrum although it is requested
// through the general function.
HLVector HLBlackbody2850Spectrum()
{
    return HLSpectraLocal::gA2850.Get([] { return HLIlluminantSpectrum(2850, HLDefaultSpectralWeights()); });
}

HLVector HLEqualEnergySpectrum()
{
    return HLSpectraLocal::gEqualEnergy.Get([] {
        // The 100 filled in is only a starting level. Normalising replaces it with whatever equal
        // value in all bands gives Y = 100.
        return HLNormalizeSpectrum(HLSpectraLocal::Filled(HLColorTypes::kEmis, 100), HLDefaultSpectralWeights(), 100);
    });
}

// n counts from 1, so F2 is spectra[1]. The first valid call builds all twelve. For absolute
// comparisons with the other illuminants the result first has to go through HLNormalizeSpectrum,
// because its Y is not 100.
HLVector HLIlluminantFSpectrum(int32_t n)
{
    if (n < 1 || n > HLSpectraLocal::kFluorescentCount)
        HLRaise(ArgErr, nullptr, HLSpectraLocal::kSource, 554);
    const HLSpectraLocal::FluorescentSet& set = HLSpectraLocal::gFluorescent.Get([] {
        HLSpectraLocal::FluorescentSet built;
        for (int32_t k = 0; k < HLSpectraLocal::kFluorescentCount; ++k)
            built.spectra[k] = HLSpectraLocal::Spectrum(HLColorTypes::kEmis, HLSpectraLocal::kFluorescent[k]);
        return built;
    });
    return set.spectra[n - 1];
}

// The constant spectra here and below do not touch the weights, so they can be fetched without
// triggering the building of the observer tables.
HLVector HLZeroEmission()
{
    return HLSpectraLocal::gZeroEmission.Get([] { return HLSpectraLocal::Filled(HLColorTypes::kEmis, 0); });
}

HLVector HLZeroReflectance()
{
    return HLSpectraLocal::gZeroReflectance.Get([] { return HLSpectraLocal::Filled(HLColorTypes::kRefl, 0); });
}

HLVector HLUnitReflectance()
{
    return HLSpectraLocal::gUnitReflectance.Get([] { return HLSpectraLocal::Filled(HLColorTypes::kRefl, 1); });
}

HLVector HLUnitTransmittance()
{
    return HLSpectraLocal::gUnitTransmittance.Get([] { return HLSpectraLocal::Filled(HLColorTypes::kTran, 1); });
}
