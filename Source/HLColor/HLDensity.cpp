/*
 * Turns a reflectance spectrum into red, green, blue and visual densities under a standard
 * selected by one global code. For the status standards, compact rows of band weights are expanded
 * into a matrix that is requested through a lazy slot per standard, multiplied with the spectrum
 * and converted to logarithms. Maximum density bypasses the matrices and looks for the darkest
 * band in fixed ranges. The code is read at each conversion, so it has to be set beforehand.
 */
#include "HLColor/HLDensity.h"

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLLazyTable.h"
#include "HLColor/HLSpectra.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"

namespace HLDensityLocal {

constexpr const char* kSource = "Source/HLColor/HLCIETrafo";

// The ISO 5-3 status responses as weights of the 10 nm bands, each colour row summing to 1; the
// visual row is the same in every table.
// 420-730 nm
constexpr double kVisual[] = {
    0.0001, 0.0003, 0.0006, 0.0012, 0.0021, 0.0036, 0.0062, 0.0104, 0.0179, 0.0308, 0.0477, 0.0632,
    0.076, 0.0857, 0.0922, 0.0946, 0.0923, 0.0854, 0.0755, 0.0636, 0.0507, 0.0371, 0.0256, 0.0164,
    0.0097, 0.0053, 0.0029, 0.0015, 0.0008, 0.0004, 0.0002, 0.0001
};
// 600-730 nm
constexpr double kStatusARed[] = {
    0.00126881, 0.14917082, 0.34292142, 0.25479061, 0.13785441, 0.06618383, 0.02722796, 0.012208,
    0.00500665, 0.00204724, 0.00082987, 0.00031892, 0.00012345, 0.00004801
};
// 500-590 nm
constexpr double kStatusAGreen[] = {
    0.00014374, 0.02120959, 0.19324999, 0.31942146, 0.25713428, 0.14086487, 0.05302396, 0.01296851,
    0.00186223, 0.00012138
};
// 420-490 nm
constexpr double kStatusABlue[] = {
    0.01310135, 0.21584478, 0.3275338, 0.26759512, 0.1365816, 0.03602872, 0.00319345, 0.00012119
};
// 590-650 nm
constexpr double kStatusERed[] = {
    0.03437445, 0.09716977, 0.2053487, 0.27037203, 0.22717124, 0.11896219, 0.04660162
};
// 500-560 nm
constexpr double kStatusEGreen[] = {
    0.03059733, 0.09004386, 0.19764395, 0.26964768, 0.23431031, 0.12664206, 0.05111481
};
// 400-460 nm
constexpr double kStatusEBlue[] = {
    0.02382418, 0.0763583, 0.18139414, 0.26636866, 0.24790533, 0.14291267, 0.06123672
};
// 570-710 nm
constexpr double kStatusTRed[] = {
    0.00019168, 0.00143761, 0.09584052, 0.3194684, 0.27154814, 0.17570762, 0.0798671, 0.03194684,
    0.01597342, 0.00479203, 0.00159734, 0.00095841, 0.0004792, 0.00015973, 0.00003195
};
// 480-620 nm
constexpr double kStatusTGreen[] = {
    0.00190006, 0.00950029, 0.05700171, 0.12920388, 0.17480524, 0.1900057, 0.16720502, 0.12540376,
    0.07980239, 0.04180125, 0.01710051, 0.00475014, 0.00133004, 0.00017101, 0.000019
};
// 380-540 nm
constexpr double kStatusTBlue[] = {
    0.00042192, 0.00210959, 0.00843834, 0.02390864, 0.05625563, 0.08438344, 0.11532403, 0.13220072,
    0.14063906, 0.13641989, 0.1195432, 0.09141539, 0.05625563, 0.02531503, 0.00703195, 0.00028128,
    0.00005626
};
// 620-730 nm
constexpr double kStatusMRed[] = {
    0.0005, 0.1085, 0.3599, 0.2853, 0.1362, 0.0643, 0.027, 0.0112, 0.0045, 0.0018, 0.0007, 0.0003
};
// 480-600 nm
constexpr double kStatusMGreen[] = {
    0.0004, 0.0032, 0.0143, 0.0419, 0.0946, 0.1667, 0.2239, 0.2213, 0.1473, 0.0643, 0.0184, 0.0033,
    0.0004
};
// 410-510 nm
constexpr double kStatusMBlue[] = {
    0.0003, 0.0319, 0.106, 0.1838, 0.2473, 0.223, 0.1369, 0.0545, 0.0137, 0.0024, 0.0002
};
constexpr double kSingleBand[] = {1};

// A run of neighbouring bands; bands outside it have weight zero. The values are not owned, so
// they must outlive the row, as the namespace-level arrays do.
struct ResponseRow
{
    int32_t firstNM;
    int32_t count;
    const double* values;
};

// Takes the array by reference so that its length is deduced and the count cannot disagree with
// the table.
template <int32_t N>
constexpr ResponseRow Row(int32_t firstNM, const double (&values)[N])
{
    return {firstNM, N, values};
}

// Rows come out as red, green, blue, visual, the order in which HLReflectanceToDENS fills its
// result.
HLMatrix ResponseTable(ResponseRow red, ResponseRow green, ResponseRow blue)
{
    const ResponseRow rows[4] = {red, green, blue, Row(420, kVisual)};
    HLMatrix m(4, kHLSpectralBands, HLColorTypes::kDENS);
    // The loops write just the bands covered by each row, so the remaining weights have to be zero
    // beforehand.
    m.Fill(0);
    for (int32_t r = 0; r < 4; ++r) {
        // The wavelength has to lie on the band grid, as the integer division would drop a
        // remainder. In 10 nm steps, a row starting at 600 nm begins 18 bands after the visual row
        // at 420 nm.
        const int32_t first = (rows[r].firstNM - kHLSpectralFirstNM) / kHLSpectralStepNM;
        for (int32_t i = 0; i < rows[r].count; ++i)
            m.GetRef(r, first + i) = rows[r].values[i];
    }
    return m;
}

// The status standards in code order, with their red, green and blue rows.
struct StatusStandard
{
    const char* name;
    ResponseRow red;
    ResponseRow green;
    ResponseRow blue;
};
// Sizes both the standards and their lazy slots, and bounds the code checks; a new standard needs
// it raised.
constexpr int32_t kStatusCount = 5;
constexpr StatusStandard kStatusStandards[kStatusCount] = {
    {"Status-A", Row(600, kStatusARed), Row(500, kStatusAGreen), Row(420, kStatusABlue)},
    {"Status-E", Row(590, kStatusERed), Row(500, kStatusEGreen), Row(400, kStatusEBlue)},
    {"Status-I", Row(620, kSingleBand), Row(530, kSingleBand), Row(430, kSingleBand)},
    {"Status-T", Row(570, kStatusTRed), Row(480, kStatusTGreen), Row(380, kStatusTBlue)},
    {"Status-M", Row(620, kStatusMRed), Row(480, kStatusMGreen), Row(410, kStatusMBlue)},
};

// Constant initialisation makes the slots usable even from the constructors of other static
// objects, whatever order those run in.
constinit HLLazyTable<HLMatrix> gResponses[kStatusCount];

// The table of a status code; every code without one of its own computes with Status E.
const HLMatrix& ResponseOf(int32_t code)
{
    // The code becomes an array index below, so it must be brought into range first.
    if (code < 0 || code >= kStatusCount)
        code = kHLStatusE;
    const StatusStandard& standard = kStatusStandards[code];
    // Capturing by reference is fine because the standard lives in a static array.
    return gResponses[code].Get([&standard] { return ResponseTable(standard.red, standard.green, standard.blue); });
}

// Band indices of the wavelength ranges of the maximum density, inclusive.
constexpr int32_t kMaximumRanges[4][2] = {{18, 27}, {13, 23}, {4, 10}, {4, 27}};

}  // namespace HLDensityLocal

int32_t HLGetDensityStandard()
{
    return gDensityMode;
}

// Stores the code unchecked; ResponseOf and HLDensityStandardName deal with unknown values. A
// change needs no table rebuilt, since every standard has its own slot.
void HLSetDensityStandard(int32_t code)
{
    gDensityMode = code;
}

// A code reported as "Unknown" still yields densities, because ResponseOf falls back to Status E
// for it.
const char* HLDensityStandardName(int32_t code)
{
    if (code >= 0 && code < HLDensityLocal::kStatusCount)
        return HLDensityLocal::kStatusStandards[code].name;
    return code == kHLMaximumDensity ? "Maximum-Density" : "Unknown";
}

HLVector HLReflectanceToDENS(const HLVector& reflectance)
{
    const int32_t standard = HLGetDensityStandard();
    // The entries start without defined values, so each path must fill all four before returning.
    HLVector dens(4, HLColorTypes::kDENS, HLVector::Uninitialized{});
    // Has to be handled before ResponseOf, which knows only the status tables.
    if (standard == kHLMaximumDensity) {
        // The ranges would be cut short silently on a shorter spectrum.
        if (reflectance.GetDim() != kHLSpectralBands)
            HLRaise(IndexError, nullptr, HLDensityLocal::kSource, 163);
        // The density falls as the reflectance rises: each range's peak is at its darkest band.
        for (int32_t k = 0; k < 4; ++k)
            dens[k] = HLReflectanceToDensityValue(
                reflectance.Min(HLDensityLocal::kMaximumRanges[k][0], HLDensityLocal::kMaximumRanges[k][1]));
        return dens;
    }
    // The weights of a row sum to about 1, so each product is a weighted mean: a uniform
    // reflectance of 0.1 gives a density of about 1 in all four channels.
    const HLVector weighted = HLDensityLocal::ResponseOf(standard) * reflectance;
    for (int32_t k = 0; k < 4; ++k) {
        double r = weighted.Get(k);
        // Keeps the logarithm finite for zero or negative means and limits the density to -10..10.
        r = r < 1e-10 ? 1e-10 : (r > 1e10 ? 1e10 : r);
        dens[k] = -std::log10(r);
    }
    return dens;
}

HLMatrix HLStatusAResponse()
{
    return HLDensityLocal::ResponseOf(kHLStatusA);
}

HLMatrix HLStatusEResponse()
{
    return HLDensityLocal::ResponseOf(kHLStatusE);
}

// Only the visual row spreads over many bands here; the colour rows pick 620, 530 and 430 nm.
HLMatrix HLStatusIResponse()
{
    return HLDensityLocal::ResponseOf(kHLStatusI);
}

// Its blue row starts at 380 nm, the lowest wavelength in these tables, so the spectral grid must
// begin no higher.
HLMatrix HLStatusTResponse()
{
    return HLDensityLocal::ResponseOf(kHLStatusT);
}

// Its red row runs up to 730 nm, as do the Status A red row and the visual row; the spectral grid
// has to reach that far.
HLMatrix HLStatusMResponse()
{
    return HLDensityLocal::ResponseOf(kHLStatusM);
}
