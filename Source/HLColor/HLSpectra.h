// The spectral side of the colorimetry: spectra on the 36-band grid (380-730 nm in 10 nm steps),
// the conversions between reflectance, transmittance, emission and spectral density, the
// weighting matrices of the standard observers, the illuminant spectra and the correlated colour
// temperature. The tables are process-wide, built once on first use and handed out as copies.
#pragma once
#include <cmath>
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

constexpr int32_t kHLSpectralBands = 36;
constexpr int32_t kHLSpectralFirstNM = 380;
constexpr int32_t kHLSpectralStepNM = 10;

// Spectrum to XYZ: weights x spectrum; reflectance and transmittance are lit by the white first.
HLVector HLSpectrumToXYZ(const HLVector& spectrum, const HLMatrix& weights);
HLVector HLReflectanceToXYZ(const HLVector& reflectance, const HLVector& white, const HLMatrix& weights);
HLVector HLTransmittanceToXYZ(const HLVector& transmittance, const HLVector& white, const HLMatrix& weights);

// Band-by-band conversions; a band where the white is 0 gives the factor 1.
HLVector HLReflectanceToEmission(const HLVector& reflectance, const HLVector& white);
HLVector HLTransmittanceToEmission(const HLVector& transmittance, const HLVector& white);
HLVector HLEmissionToReflectance(const HLVector& emission, const HLVector& white);
HLVector HLEmissionToTransmittance(const HLVector& emission, const HLVector& white);
// Spectral density -log10 R, 10 below R = 1e-10; and back, 0 from D = 10 on.
inline double HLReflectanceToDensityValue(double r)
{
    return r < 1e-10 ? 10.0 : -std::log10(r);
}
HLVector HLReflectanceToDensity(const HLVector& reflectance);
HLVector HLDensityToReflectance(const HLVector& density);

// The spectrum scaled so that its Y under the weights is y; DivZero when its Y is 0.
HLVector HLNormalizeSpectrum(const HLVector& spectrum, const HLMatrix& weights, double y);

// The 2-degree (default) and 10-degree observers as 3 x 36 "XYZ " matrices, both scaled so that
// the 5000 K daylight spectrum gives the D50 white under them.
HLMatrix HLDefaultSpectralWeights();
HLMatrix HLSpectralWeights10();
HLMatrix HLNormalizeWeightsToD50(const HLMatrix& weights);

// The same two observers as plain band averages of their colour-matching functions over each
// 10 nm band, without the parts outside the grid and not normalised; rows X, Y, Z.
extern const double HLSpectralWeights2Table[3][kHLSpectralBands];
extern const double HLSpectralWeights10Table[3][kHLSpectralBands];
// Cone sensitivities of the 2-degree [0] and 10-degree [1] observer, rows long, middle and
// short wavelength, each peaking at about 1.
extern const double HLConeResponseTables[2][3][kHLSpectralBands];

// Illuminants of a colour temperature, normalised to Y = 100: CIE daylight from 4000 K to
// 25000 K, Planck's blackbody outside that range (36 zeros for T <= 0).
HLVector HLIlluminantSpectrum(double kelvin, const HLMatrix& weights = HLDefaultSpectralWeights());
// The same with the bands 380-420 nm attenuated by i^3 / 125.
HLVector HLIlluminantSpectrumNoUV(double kelvin, const HLMatrix& weights = HLDefaultSpectralWeights());
HLVector HLBlackbodySpectrum(double kelvin, const HLMatrix& weights = HLDefaultSpectralWeights());
HLVector HLTemperatureToXYZ(double kelvin, const HLMatrix& weights = HLDefaultSpectralWeights());
// Robertson's correlated colour temperature in kelvin; 0 when it is undefined.
double HLCorrelatedColorTemperature(const HLVector& xyz);

// Fixed illuminants under the default weights.
HLVector HLDaylight5000Spectrum();
HLVector HLDaylight6500Spectrum();
HLVector HLBlackbody2850Spectrum();
HLVector HLEqualEnergySpectrum();
// The CIE fluorescent illuminants F1 ... F12 (n = 1 ... 12) as relative values, not normalised;
// ArgErr for any other n.
HLVector HLIlluminantFSpectrum(int32_t n);

// The daylight components S0, S1, S2 and the temperature table with its M1 and M2 coefficients.
HLVector HLDaylightS0();
HLVector HLDaylightS1();
HLVector HLDaylightS2();
HLVector HLDaylightCCTTable();
HLVector HLDaylightM1Table();
HLVector HLDaylightM2Table();

HLVector HLZeroEmission();
HLVector HLZeroReflectance();
HLVector HLUnitReflectance();
HLVector HLUnitTransmittance();
