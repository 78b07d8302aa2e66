/*
 * Checks three colour transforms that end in a matrix product. HLDisplayTrafo normalises its input
 * and raises it to a gamma before the matrix, HLMeasureTrafo weights a 36-sample spectrum to XYZ,
 * and HLSpectralDecompositionTrafo finds the weights of basis spectra by least squares. Inputs are
 * chosen so that the results can be worked out by hand or compared with a reference conversion.
 * Saving and loading, locale independence and heap use are tested as well.
 */
#include "HLDevices/HLDisplayTrafos.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "HLColor/HLColors.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLAllocationCounter.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kEmis;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

// The colour type given to the matrix matters: HLDisplayTrafo takes its output type from it.
HLMatrix IdentityXYZ()
{
    HLMatrix m(3, 3, kXYZ);
    m.SetIdentity();
    return m;
}

// Three bell-shaped emission spectra over the 36 samples, like the primaries of a display.
HLMatrix PrimarySpectra()
{
    // The columns peak at different samples, which keeps them linearly independent. The
    // decomposition and the inverse of the normal matrix further down both need that.
    HLMatrix basis(36, 3, kEmis);
    const double peaks[3] = {28, 16, 6};
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t i = 0; i < 36; ++i)
            basis.GetRef(i, c) = 0.05 + std::exp(-0.5 * std::pow((i - peaks[c]) / 3.0, 2));
    return basis;
}

// Restores the numeric locale of the process when the test ends.
class ScopedNumericLocale
{
public:
    // The name is copied into a string at once, because the buffer returned by setlocale may be
    // overwritten by the next call.
    explicit ScopedNumericLocale(const char* name) : saved_(std::setlocale(LC_NUMERIC, nullptr))
    {
        // setlocale returns null and changes nothing if the locale is not installed; tests ask
        // IsActive and skip in that case.
        active_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    bool IsActive() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

}  // namespace

TEST(HLDisplayTrafo, NormalisesRaisesToTheGammaAndAppliesTheMatrix)
{
    HLDisplayTrafo trafo;
    EXPECT_STREQ(trafo.GetClassName(), "HLDisplayTrafo");
    EXPECT_EQ(trafo.DynamicCast("HLDisplayTrafo"), &trafo);
    EXPECT_NE(trafo.DynamicCast("HLCIETrafo"), nullptr);
    EXPECT_EQ(trafo.DynamicCast("HLMeasureTrafo"), nullptr);
    EXPECT_EQ(trafo.GetSrcType(), 0u);
    EXPECT_EQ(trafo.GetGamma(), 1.0);

    trafo.SetMatrix(IdentityXYZ());
    EXPECT_EQ(trafo.GetDstType(0), kXYZ);
    // With gamma 1 the channels are merely divided by 255, so 128 becomes 0.501961.
    const HLVector rgb(3, kRGB, 255, 0, 128);
    HLVector out = trafo.DoTrafo(rgb);
    EXPECT_EQ(out.GetColorType(), kXYZ);
    EXPECT_NEAR(out.At(0), 1, 1e-12);
    EXPECT_NEAR(out.At(1), 0, 1e-12);
    EXPECT_NEAR(out.At(2), 128.0 / 255, 1e-12);
    EXPECT_NEAR(out.At(2), 0.501961, 1e-6);

    // The gamma acts on the normalised value: 0.501961 squared is 0.251965, while 0 and 1 stay as
    // they are.
    trafo.SetGamma(2);
    out = trafo.DoTrafo(rgb);
    EXPECT_NEAR(out.At(0), 1, 1e-12);
    EXPECT_NEAR(out.At(2), 0.251965, 1e-6);

    // A mixing matrix of another output type: rows are applied to the normalised, raised input.
    HLMatrix mix(3, 3, HLColorTypes::kLab);
    mix.SetValues(3, 3, 100.0, 0.0, 0.0, 0.0, 50.0, 0.0, 10.0, 20.0, 40.0);
    trafo.SetMatrix(mix);
    EXPECT_EQ(trafo.GetDstType(0), HLColorTypes::kLab);
    HLMatrix data(3, 2, kRGB);
    data.SetCol(0, HLVector(3, kRGB, 255, 255, 255));
    // Normalised this is 0, 0.5, 1, and the gamma of 2 still set makes it 0, 0.25, 1. Row 1 then
    // gives 50 * 0.25 = 12.5 and row 2 gives 20 * 0.25 + 40 = 45.
    data.SetCol(1, HLVector(3, kRGB, 0, 127.5, 255));
    const HLMatrix result = trafo.DoTrafoMatrix(data, nullptr);
    EXPECT_NEAR(result.Get(0, 0), 100, 1e-12);
    EXPECT_NEAR(result.Get(2, 0), 70, 1e-12);
    EXPECT_NEAR(result.Get(1, 1), 12.5, 1e-12);
    EXPECT_NEAR(result.Get(2, 1), 45, 1e-12);
}

TEST(HLDisplayTrafo, NormalisesAsTheEngineConverterDoes)
{
    // With gamma 1 and an identity matrix the output is the engine's own conversion into the
    // normalised type of the input's channel count.
    const HLVector colors[] = {HLVector(3, kRGB, 255, 0, 128), HLVector(4, HLColorTypes::kCMYK, 10, 50, 100, 0),
                               HLVector(3, HLColorTypes::kLab, 50, -20, 60), HLVector(1, HLColorTypes::kGray, 30)};
    for (const HLVector& color : colors) {
        const int32_t n = color.GetDim();
        // The matrix must have as many columns as the colour has channels, and its type must be
        // the normalised one so that both results are of the same kind.
        const HLColorType norm = HLNormColorTypeOf(color.GetColorType());
        HLMatrix identity(n, n, norm);
        identity.SetIdentity();
        HLDisplayTrafo trafo;
        trafo.SetMatrix(identity);
        // The default converter serves as the reference, so the test needs no value ranges of its
        // own.
        HLDefaultColorTrafo engine(color.GetColorType(), norm);
        const HLVector expected = engine.DoTrafo(color);
        const HLVector out = trafo.DoTrafo(color);
        ASSERT_EQ(out.GetDim(), n);
        EXPECT_EQ(expected.GetColorType(), norm);
        for (int32_t i = 0; i < n; ++i)
            EXPECT_NEAR(out.At(i), expected.At(i), 1e-12) << HLColorSpaceName(color.GetColorType()).GetCString() << i;
    }
}

TEST(HLDisplayTrafo, AMatrixOfAnotherWidthRaisesDimMismatch)
{
    HLDisplayTrafo trafo;
    // Without SetMatrix the matrix is empty and has no columns to take the three channels.
    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(3, kRGB, 1, 2, 3)); }).GetCode(), DimMismatch) << "no matrix";
    // Three rows by four columns takes four channels and returns three, so an RGB colour fails and
    // a CMYK colour fits.
    HLMatrix wide(3, 4, kXYZ);
    wide.Fill(0);
    trafo.SetMatrix(wide);
    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(3, kRGB, 1, 2, 3)); }).GetCode(), DimMismatch);
    EXPECT_EQ(trafo.DoTrafo(HLVector(4, HLColorTypes::kCMYK)).GetDim(), 3) << "four channels fit";
}

TEST(HLDisplayTrafo, SavingAndLoadingKeepTheGammaNotTheMatrix)
{
    HLDisplayTrafo trafo;
    trafo.SetMatrix(IdentityXYZ());
    trafo.SetGamma(2.5);
    HLDataBase db;
    trafo.Save(db);
    EXPECT_EQ(db.GetString("Type"), HLString("HLDisplayTrafo"));
    EXPECT_EQ(db.GetString("Gamma"), HLString("2.5"));

    // The matrix is not part of the saved data, so after Load it has to be set again before
    // colours can be converted.
    HLDisplayTrafo loaded;
    loaded.Load(db);
    EXPECT_EQ(loaded.GetGamma(), 2.5);
    EXPECT_TRUE(loaded.GetMatrix().IsEmpty());

    const struct {
        const char* value;  // null: no key
        double gamma;
    } cases[] = {{nullptr, 1.8}, {"abc", 1.8}, {"", 1.8}, {"2.2", 2.2}, {"0,45", 0.45}};
    for (const auto& c : cases) {
        HLDataBase other;
        if (c.value)
            other.SetString("Gamma", c.value);
        // Load overwrites the gamma only if the key holds a number. Starting at 1.8 shows that a
        // missing, empty or unreadable entry keeps the current value, while "0,45" is read as
        // 0.45.
        HLDisplayTrafo t;
        t.SetGamma(1.8);
        t.Load(other);
        EXPECT_EQ(t.GetGamma(), c.gamma) << (c.value ? c.value : "(missing)");
    }
}

TEST(HLDisplayTrafo, GammaTextIgnoresTheHostLocale)
{
    // This locale uses a decimal comma, so formatting that followed it would store "2,25". The
    // guard restores the old locale on every way out of the test, the skip included.
    ScopedNumericLocale german("de_DE.utf8");
    if (!german.IsActive())
        GTEST_SKIP() << "no German locale on this machine";
    HLDisplayTrafo trafo;
    trafo.SetGamma(2.25);
    HLDataBase db;
    trafo.Save(db);
    EXPECT_EQ(db.GetString("Gamma"), HLString("2.25"));
    HLDisplayTrafo loaded;
    loaded.Load(db);
    EXPECT_EQ(loaded.GetGamma(), 2.25);
}

TEST(HLMeasureTrafo, WeightsAnEmissionSpectrumToXYZ)
{
    HLMeasureTrafo trafo;
    EXPECT_STREQ(trafo.GetClassName(), "HLMeasureTrafo");
    EXPECT_EQ(trafo.DynamicCast("HLMeasureTrafo"), &trafo);
    EXPECT_NE(trafo.DynamicCast("HLCIETrafo"), nullptr);
    EXPECT_EQ(trafo.DynamicCast("HLDisplayTrafo"), nullptr);
    EXPECT_EQ(trafo.GetSrcType(), kEmis);
    EXPECT_EQ(trafo.GetDstType(0), kXYZ);

    // X reads the first sample, Y the mean of all, Z the last.
    HLMatrix weights(3, 36);
    weights.Fill(0);
    // Each of the 36 weights in this row is 1/36, which makes the second output the mean of the
    // samples.
    for (int32_t i = 0; i < 36; ++i)
        weights.GetRef(1, i) = 1.0 / 36;
    weights.GetRef(0, 0) = 1;
    weights.GetRef(2, 35) = 1;
    trafo.SetMatrix(weights);
    // The weights carry no colour type, yet the output stays XYZ: this transform has fixed types,
    // unlike HLDisplayTrafo.
    EXPECT_EQ(trafo.GetDstType(0), kXYZ);
    HLVector spectrum(36, kEmis);
    // The samples run from 1 to 36, so X is 1, Z is 36 and the mean is (1 + 36) / 2 = 18.5.
    for (int32_t i = 0; i < 36; ++i)
        spectrum[i] = i + 1;
    const HLVector xyz = trafo.DoTrafo(spectrum);
    EXPECT_EQ(xyz.GetColorType(), kXYZ);
    EXPECT_NEAR(xyz.At(0), 1, 1e-12);
    EXPECT_NEAR(xyz.At(1), 18.5, 1e-12);
    EXPECT_NEAR(xyz.At(2), 36, 1e-12);

    // A spectrum of 31 samples does not fit the 36 columns and is refused, not padded.
    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(31, kEmis)); }).GetCode(), DimMismatch);

    HLDataBase db;
    trafo.Save(db);
    EXPECT_EQ(db.GetString("Type"), HLString("HLMeasureTrafo"));
    EXPECT_EQ(db.GetCount(), 1) << "neither the fixed types nor the matrix are stored";
}

TEST(HLSpectralDecompositionTrafo, DecomposesASpectrumIntoBasisWeights)
{
    const HLMatrix basis = PrimarySpectra();
    HLSpectralDecompositionTrafo trafo(basis);
    EXPECT_STREQ(trafo.GetClassName(), "HLTrafo");
    EXPECT_EQ(trafo.GetSrcType(), kEmis);
    EXPECT_EQ(trafo.GetSrcDim(), 36);
    // The output dimension is the number of basis columns, whatever input dimension is passed.
    EXPECT_EQ(trafo.GetDstDim(0), 3);
    EXPECT_EQ(trafo.GetDstDim(36), 3);
    EXPECT_EQ(trafo.GetDstType(0), HLNormColorType(3));
    EXPECT_EQ(trafo.GetDstType(0), HLMakeColorTypeCode('n', 'm', '0', '3'));

    // Mixed from known shares of the first and third spectrum, so the weights to be found are 0.2,
    // 0 and 0.5.
    const HLVector mix = basis.GetCol(0) * 0.2 + basis.GetCol(2) * 0.5;
    const HLVector w = trafo.DoTrafo(mix);
    EXPECT_EQ(w.GetColorType(), HLNormColorType(3));
    ASSERT_EQ(w.GetDim(), 3);
    EXPECT_NEAR(w.At(0), 0.2, 1e-9);
    EXPECT_NEAR(w.At(1), 0, 1e-9);
    EXPECT_NEAR(w.At(2), 0.5, 1e-9);

    // Least squares: a part of the spectrum orthogonal to every basis spectrum changes nothing.
    HLVector orthogonal(36, kEmis);
    // An arbitrary wave; the steps below remove the part of it that the basis can express.
    for (int32_t i = 0; i < 36; ++i)
        orthogonal[i] = std::sin(0.9 * i) + 0.3 * std::cos(2.1 * i);
    // Their span projected out through the normal equations.
    const HLMatrix bt = Transpose(basis);
    // Solves the normal equations for the best fit of the wave. Subtracting that fit leaves a rest
    // whose product with every basis column is zero.
    const HLVector coeffs = Inverse(bt * basis) * (bt * orthogonal);
    orthogonal -= basis * coeffs;
    // If almost nothing were left, the comparison below would pass without testing anything, so
    // the test stops here.
    ASSERT_GT(orthogonal.Norm(), 1);
    const HLVector noisy = trafo.DoTrafo(mix + orthogonal);
    EXPECT_NEAR(noisy.At(0), 0.2, 1e-9);
    EXPECT_NEAR(noisy.At(1), 0, 1e-9);
    EXPECT_NEAR(noisy.At(2), 0.5, 1e-9);

    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(31, kEmis)); }).GetCode(), DimMismatch);
}

TEST(HLSpectralDecompositionTrafo, ConvertsWithoutHeapAfterTheFirstColour)
{
    const HLMatrix basis = PrimarySpectra();
    HLSpectralDecompositionTrafo trafo(basis);
    const HLVector spectrum = basis.GetCol(1) * 0.7;
    // One conversion runs before counting starts, because the first one is allowed to allocate.
    trafo.DoTrafo(spectrum);
    HLVector w;
    // The count covers the assignments to w as well as the conversions, and it must be exactly
    // zero over 100 rounds.
    EXPECT_EQ(HLAllocationsDuring([&] {
                  for (int32_t i = 0; i < 100; ++i)
                      w = trafo.DoTrafo(spectrum);
              }),
              0);
    // Confirms that the conversions that were counted also gave the right weight.
    EXPECT_NEAR(w.At(1), 0.7, 1e-9);
}
