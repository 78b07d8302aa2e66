/*
 * Builds the tags of an RGB display profile from a monitor model, a transform or a gamma ramp, and
 * stores them through AddTag. The matrix path samples the model at black, white and the full
 * primaries, adapts the results to D50 and writes them as XYZ tags. The table path builds 'mft2'
 * tags whose curves sit in the input and output tables, with the grid holding the rest. 'B2A0' is
 * derived from a finished 'B2A1', so that tag must exist first. The header's version has to be set
 * before the tags that depend on it.
 */
#include "HLDevices/HLICCProfileMntr.h"

#include <cmath>
#include <memory>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLRGBXYZTrafo.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLCore/HLError.h"
#include "HLDevices/HLGamma.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"

namespace HLICCProfileMntrLocal {

using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

constexpr const char* kSource = HLICCProfileMntr::kSource;
// Entries of the tables of a display profile's LUT tags.
constexpr int32_t kMntrDeviceEntries = 256;
// Tables on the XYZ side hold inverted tone curves, which are steep near black. For gamma 2.0 the
// first step of 4096 entries reaches sqrt(1/4095), about 0.016, where 256 entries would jump to
// about 0.063. An 'mft2' table can have no more than 4096 entries.
constexpr int32_t kMntrPCSEntries = 4096;

// A curve set applied backwards.
class MntrInverseCurvesTrafo : public HLTrafo
{
public:
    // Callers pass the pointer of a temporary HLObjectPtr that ends with the statement, so this
    // object depends on curves_ holding a reference of its own.
    explicit MntrInverseCurvesTrafo(HLVectorLinearization* curves) : curves_(curves) {}

    int32_t GetSrcDim() const override { return curves_->GetSrcDim(); }
    int32_t GetDstDim(int32_t n) const override { return curves_->GetDstDim(n); }
    HLColorType GetSrcType() const override { return curves_->GetSrcType(); }
    HLColorType GetDstType(HLColorType type) const override { return curves_->GetDstType(type); }
    HLVector DoTrafo(const HLVector& in) override { return curves_->ApplyInverseCurves(in); }

private:
    HLObjectPtr<HLVectorLinearization> curves_;
};

HLVector MntrToXYZ(const HLVector& color)
{
    const HLColorType type = color.GetColorType();
    // A colour without a type is taken to be XYZ already and is only labelled so; other types are
    // converted.
    HLVector xyz = type == 0 || type == kXYZ ? color : HLColorConvert(kXYZ, color);
    xyz.SetColorType(kXYZ);
    return xyz;
}

HLVector MntrScaledToY100(const HLVector& color)
{
    HLVector xyz = MntrToXYZ(color);
    // Black has no Y to divide by and is returned unscaled. A white with Y = 80 is multiplied by
    // 1.25 in all three values, which keeps its chromaticity.
    if (xyz.At(1) != 0)
        xyz *= 100 / xyz.At(1);
    return xyz;
}

HLVector MntrRGB(double r, double g, double b)
{
    return HLVector(3, kRGB, r, g, b);
}

// The three curves as a plain set over 0..1, or gamma 2.0 each when there are none.
HLObjectPtr<HLVectorLinearization> MntrPlainCurves(const HLColorLinearization* curves, double gamma)
{
    HLObjectPtr<HLVectorLinearization> plain(new HLVectorLinearization(), true);
    plain->SetChannelCount(3);
    for (int32_t c = 0; c < 3; ++c) {
        // Without curves each channel gets the gamma argument. Callers pass 2.0 for the tone
        // curves of a device table and 1.0 where missing curves mean linear.
        if (curves)
            plain->GetCurve(c) = curves->GetCurve(c);
        else
            plain->GetCurve(c).SetGamma(gamma);
    }
    return plain;
}

// The same curves on 'RGB ' values, for chains of device colours.
HLObjectPtr<HLColorLinearization> MntrRGBCurves(const HLVectorLinearization& curves)
{
    HLObjectPtr<HLColorLinearization> rgb(new HLColorLinearization(kRGB), true);
    for (int32_t c = 0; c < 3; ++c)
        rgb->GetCurve(c) = curves.GetCurve(c);
    return rgb;
}

// The chain made to take and give normalised values of the two types.
void MntrNormalize(HLTrafoList* list, HLColorType srcType, HLColorType dstType)
{
    // The list is changed in place and wrapped at both ends, so this call must come after the last
    // step has been appended; a later step would receive normalised values.
    list->Prepend(new HLNorm2ColorTrafo(srcType), true);
    list->Append(new HLColor2NormTrafo(dstType), true);
}

// A 3-to-3 'mft2' tag of the geometry with ramps, the identity grid and the identity matrix.
HLObjectPtr<HLICCLutTag> MntrNewLutTag(uint32_t signature, int32_t inputEntries, int32_t outputEntries,
                                       int32_t gridPoints, HLColorType srcType, HLColorType dstType)
{
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    tag->Allocate(3, 3, inputEntries, outputEntries, gridPoints);
    // The defaults make each stage pass its values through, so callers replace just the stages
    // they need and the rest stay neutral.
    tag->FillDefault(srcType, dstType);
    return tag;
}

// An RGB-to-XYZ tag of the model whose input tables are its calibration curves followed by its
// tone curves (gamma 2.0 without), and the start of its grid chain, which undoes those tables.
// With both curves in the tables the grid interpolates nearly linear light; a grid behind the
// tone curves alone would see the calibration's bend and miss the darks.
HLObjectPtr<HLICCLutTag> MntrDeviceLutTag(HLMonitorTrafo& model, uint32_t signature, int32_t gridPoints,
                                          HLTrafoList* grid)
{
    const HLObjectPtr<HLVectorLinearization> tone = MntrPlainCurves(model.GetToneCurves(), 2.0);
    HLObjectPtr<HLVectorLinearization> cal;
    if (HLColorLinearization* calibration = model.GetCalibrationCurves())
        cal = MntrPlainCurves(calibration, 1.0);
    HLObjectPtr<HLTrafoList> input(new HLTrafoList(), true);
    // Calibration goes first because the model applies it to the device value before the tone
    // curves.
    if (cal.IsValid())
        input->Append(cal.Get(), false);
    input->Append(tone.Get(), false);
    HLObjectPtr<HLICCLutTag> tag =
        MntrNewLutTag(signature, kMntrDeviceEntries, kMntrDeviceEntries, gridPoints, kRGB, kXYZ);
    tag->SetInputTables(input.Get(), kRGB, kXYZ);
    // Undoing a chain runs backwards: the tone curves first, then the calibration. With tone gamma
    // 2.0 and no calibration, device 0.5 leaves the input table as 0.25, and this step turns it
    // back into 0.5. The caller then appends the model, which expects device values.
    grid->Append(new MntrInverseCurvesTrafo(MntrRGBCurves(*tone).Get()), true);
    if (cal.IsValid())
        grid->Append(new MntrInverseCurvesTrafo(MntrRGBCurves(*cal).Get()), true);
    return tag;
}

// The matrix model's primaries and black adapted to D50 from its own white.
void MntrAdaptMatrixModel(const HLRGBXYZMatrixTrafo& matrix, int32_t method, HLVector& r, HLVector& g, HLVector& b,
                          HLVector& k)
{
    matrix.GetPrimaries(r, g, b);
    matrix.GetBlack(k);
    // The primaries and the black are replaced by their adapted values; the matrix object itself
    // is not changed.
    HLAdaptPrimariesToD50(matrix.GetWhite(), r, g, b, k, method);
}

// The matrix and input curves that take D50-adapted XYZ of the whole model to the values its
// tone curves gave. The display black, solved in the basis of the primaries counted from it,
// moves into the matrix: XYZ = P (rgb + o), so the matrix gives (rgb + o) / (1 + o) per channel
// and the input curves take the offset off before they invert the tone curves. The matrix is
// P, not yet inverted; the curves are null when they would be the identity.
void MntrBlackOffsetInverse(HLMonitorTrafo& model, int32_t method, HLMatrix& matrix,
                            HLObjectPtr<HLVectorLinearization>& curves)
{
    const HLVector d50 = HLMakeD50White();
    const HLVector white = model.RGBToXYZ(MntrRGB(255, 255, 255));
    HLObjectPtr<HLWhiteXYZTrafo> adapt(new HLWhiteXYZTrafo(white, d50, method), true);
    HLVector black = adapt->DoTrafo(model.RGBToXYZ(MntrRGB(0, 0, 0)));
    // The black is taken off each primary because it is present in each measured colour. Adding
    // the three primaries as measured would count it three times.
    HLVector red = adapt->DoTrafo(model.RGBToXYZ(MntrRGB(255, 0, 0))) - black;
    HLVector green = adapt->DoTrafo(model.RGBToXYZ(MntrRGB(0, 255, 0))) - black;
    HLVector blue = adapt->DoTrafo(model.RGBToXYZ(MntrRGB(0, 0, 255))) - black;
    // The primaries counted from black must add up to D50 less the black, so that full RGB plus
    // the black lands on D50.
    HLVector rest = d50 - black;
    rest.SetColorType(kXYZ);
    for (HLVector* p : {&red, &green, &blue})
        p->SetColorType(kXYZ);
    HLScalePrimariesToWhite(red, green, blue, rest);
    matrix = HLPrimariesMatrix(red, green, blue);
    // This expresses the black as an amount of each primary, so P * o is the black and P * (rgb +
    // o) is the displayed colour.
    const HLVector o = Inverse(matrix) * black;
    // Scaling column c by 1 + o makes the inverted matrix return (rgb + o) / (1 + o), which keeps
    // white at 1. With o = 0.01, black comes out as 0.01 / 1.01, about 0.0099, which the input
    // curves then map to 0.
    for (int32_t col = 0; col < 3; ++col)
        for (int32_t row = 0; row < 3; ++row)
            matrix.GetRef(row, col) *= 1 + o.At(col);

    // Clearing the pointer before the early return makes a null result mean that no input curves
    // are needed.
    curves.Release();
    HLColorLinearization* tone = model.GetToneCurves();
    const bool offset = o.AbsSum() > 0;
    if (!tone && !offset)
        return;
    // A model without tone curves is linear: the curves then only take the offset off.
    curves = MntrPlainCurves(tone, 1.0);
    if (offset) {
        for (int32_t c = 0; c < 3; ++c) {
            HLCurveLinearization& curve = curves->GetCurve(c);
            // A gamma curve holds its exponent as its value, as SetTRC shows, so the curve is
            // turned into samples before the offset is added to them.
            curve.Resample(kMntrPCSEntries);
            HLVector v = curve.GetValues();
            // The samples now follow the matrix output: a tone value of 0 becomes o / (1 + o) and
            // 1 stays 1.
            for (int32_t i = 0; i < v.GetDim(); ++i)
                v[i] = (v.At(i) + o.At(c)) / (o.At(c) + 1);
            curve.SetValues(v);
        }
    }
    // The curves so far lead from device value to matrix output. Inverting them last takes off the
    // offset and undoes the tone curve in one table.
    curves->Invert();
}

}  // namespace HLICCProfileMntrLocal

void HLAdaptPrimariesToD50(const HLVector& white, HLVector& red, HLVector& green, HLVector& blue, HLVector& black,
                           int32_t method)
{
    const HLVector d50 = HLMakeD50White();
    // The transform is made from the white before the colours are overwritten. The four colours
    // are both input and output.
    HLObjectPtr<HLWhiteXYZTrafo> adapt(new HLWhiteXYZTrafo(HLICCProfileMntrLocal::MntrToXYZ(white), d50, method), true);
    red = adapt->DoTrafo(HLICCProfileMntrLocal::MntrToXYZ(red));
    green = adapt->DoTrafo(HLICCProfileMntrLocal::MntrToXYZ(green));
    blue = adapt->DoTrafo(HLICCProfileMntrLocal::MntrToXYZ(blue));
    black = adapt->DoTrafo(HLICCProfileMntrLocal::MntrToXYZ(black));
    // Adapting alone does not ensure that the primaries add up to the white, so they are scaled
    // until they give D50. The black is adapted but takes no part in the scaling.
    HLScalePrimariesToWhite(red, green, blue, d50);
}

HLICCProfileMntr::HLICCProfileMntr()
{
    HLICCHeader* header = GetHeader();
    header->deviceClass = HLICCSig("mntr");
    header->colorSpace = HLICCSig("RGB ");
    header->pcs = HLICCSig("XYZ ");
}

HLICCProfileMntr::~HLICCProfileMntr() = default;

bool HLICCProfileMntr::IsVersion4() const
{
    // The major version is in the top byte, so 4.2 is 0x04200000. SetLuminance, SetA2B0 and
    // SetB2A0 read this when they run; changing the version later does not redo their tags.
    return GetHeader()->version >= 0x04000000;
}

void HLICCProfileMntr::SetColorants(const HLVector& red, const HLVector& green, const HLVector& blue)
{
    SetXYZTag(HLICCSig("rXYZ"), red);
    SetXYZTag(HLICCSig("gXYZ"), green);
    SetXYZTag(HLICCSig("bXYZ"), blue);
}

void HLICCProfileMntr::SetLuminance(const HLVector& color)
{
    HLVector xyz = HLICCProfileMntrLocal::MntrToXYZ(color);
    // Version 4 defines only the luminance.
    if (IsVersion4()) {
        // A white of (95, 100, 108) is stored as (0, 100, 0), while older versions keep all three
        // values.
        xyz[0] = 0;
        xyz[2] = 0;
    }
    HLObjectPtr<HLICCXYZTag> tag(new HLICCXYZTag(HLICCSig("lumi")), true);
    tag->SetXYZ(xyz);
    AddTag(tag.Get(), false);
}

void HLICCProfileMntr::SetMediaWhitePoint(const HLVector& color, bool normalise)
{
    // Scaling to Y = 100 drops the absolute brightness, which SetLuminance records in its own tag.
    // Without normalise the colour is stored as given.
    SetXYZTag(HLICCSig("wtpt"), normalise ? HLICCProfileMntrLocal::MntrScaledToY100(color) : color);
}

void HLICCProfileMntr::SetWhitePoint(const HLVector& color)
{
    SetXYZTag(HLICCSig("wtpt"), color);
}

void HLICCProfileMntr::SetBlackPoint(const HLVector& color)
{
    SetXYZTag(HLICCSig("bkpt"), color);
}

void HLICCProfileMntr::SetTRC(const HLCurveLinearization& curve, uint32_t signature)
{
    if (curve.IsGamma()) {
        // A curve tag with one entry is read as an exponent, so a pure gamma is stored exactly
        // instead of being sampled.
        SetCurveTag(signature, HLVector(1, 0, curve.GetValues().At(0)));
        return;
    }
    HLVector values(256);
    for (int32_t i = 0; i < 256; ++i)
        values[i] = curve.Apply(i / 255.0);
    SetCurveTag(signature, values);
}

void HLICCProfileMntr::SetTRCs(const HLColorLinearization& curves)
{
    SetTRC(curves.GetCurve(0), HLICCSig("rTRC"));
    SetTRC(curves.GetCurve(1), HLICCSig("gTRC"));
    SetTRC(curves.GetCurve(2), HLICCSig("bTRC"));
}

void HLICCProfileMntr::SetTRCsFromGammas(const HLVector& gammas)
{
    const uint32_t signatures[3] = {HLICCSig("rTRC"), HLICCSig("gTRC"), HLICCSig("bTRC")};
    for (int32_t c = 0; c < 3; ++c) {
        HLCurveLinearization curve;
        // SetGamma makes this a pure gamma curve, so SetTRC takes its one-entry path and 2.2 is
        // stored as an exponent.
        curve.SetGamma(gammas.At(c));
        SetTRC(curve, signatures[c]);
    }
}

void HLICCProfileMntr::SetChromaticAdaptation(const HLVector& white, int32_t method)
{
    HLMatrix matrix(3, 3);
    // Method 0 means no adaptation and still writes a 'chad' tag, holding the identity.
    matrix.SetIdentity();
    if (method != 0) {
        // The white is scaled to Y = 100 first, so the matrix describes the change of chromaticity
        // and not the brightness of the display.
        HLObjectPtr<HLWhiteXYZTrafo> adapt(
            new HLWhiteXYZTrafo(HLICCProfileMntrLocal::MntrScaledToY100(white), HLMakeD50White(), method), true);
        matrix = adapt->GetMatrix();
    }
    HLObjectPtr<HLChromaticAdaptationTag> tag(new HLChromaticAdaptationTag(HLICCSig("chad")), true);
    tag->SetMatrix(matrix);
    AddTag(tag.Get(), false);
}

void HLICCProfileMntr::SetVCGT(HLGamma* gamma)
{
    HLObjectPtr<HLICCGammaTag> tag(new HLICCGammaTag(HLICCSig("vcgt")), true);
    tag->SetFromGamma(gamma);
    AddTag(tag.Get(), false);
}

void HLICCProfileMntr::SetVCGTFromDisplay(int32_t display)
{
    // The disposer ends the gamma object on each way out, including the rethrow below.
    std::unique_ptr<HLGamma, HLGammaDisposer> gamma(HLGamma::Create());
    if (!gamma)
        return;
    gamma->SetMonitor(display);
    try {
        // SetMonitor only stores the index. Load is where it is looked up, so a bad index
        // (IndexError) and a missing ramp (VideocardHasNoGammaTable) both show up here.
        gamma->Load();
    } catch (const HLError& error) {
        // No such display, or one without a ramp: a 'vcgt' without ramp data would be only its
        // type header, which readers take for a damaged tag, so the profile gets none.
        if (error.GetCode() != IndexError && error.GetCode() != VideocardHasNoGammaTable)
            throw;
        return;
    }
    SetVCGT(gamma.get());
}

void HLICCProfileMntr::GetVCGT(HLGamma* gamma)
{
    // The cast gives null both for an absent tag and for one of another class, so both cases raise
    // MissingICCTag.
    HLICCGammaTag* tag = dynamic_cast<HLICCGammaTag*>(FindTag(HLICCSig("vcgt"), false));
    if (!tag)
        HLRaise(MissingICCTag, nullptr, kSource, 420);
    tag->ApplyToGamma(gamma);
}

void HLICCProfileMntr::SetAdaptedColorants(HLVector red, HLVector green, HLVector blue, HLVector black,
                                           const HLVector& white, int32_t method, bool d50White)
{
    // The colours are parameters by value because this call overwrites them. The white is left as
    // it was, so 'wtpt' can still record the display's own white when d50White is false.
    HLAdaptPrimariesToD50(white, red, green, blue, black, method);
    SetColorants(red, green, blue);
    SetBlackPoint(black);
    SetMediaWhitePoint(d50White ? HLMakeD50White() : white, true);
}

void HLICCProfileMntr::SetMatrixTags(HLMonitorTrafo& model, int32_t method, bool d50White)
{
    using namespace HLICCProfileMntrLocal;
    const HLVector white = model.RGBToXYZ(MntrRGB(255, 255, 255));
    // The luminance is taken from the white as the model gives it, before any scaling or
    // adaptation.
    SetLuminance(white);
    SetAdaptedColorants(model.RGBToXYZ(MntrRGB(255, 0, 0)), model.RGBToXYZ(MntrRGB(0, 255, 0)),
                        model.RGBToXYZ(MntrRGB(0, 0, 255)), model.RGBToXYZ(MntrRGB(0, 0, 0)), white, method, d50White);
    SetChromaticAdaptation(white, method);
}

void HLICCProfileMntr::SetColorantsFromTrafo(HLTrafo& trafo, int32_t method, bool d50White)
{
    using namespace HLICCProfileMntrLocal;
    // The result is converted to XYZ, so the transform may give another colour type. Unlike
    // SetMatrixTags, this path writes no luminance and no 'chad' tag.
    auto xyz = [&trafo](double r, double g, double b) { return MntrToXYZ(trafo.DoTrafo(MntrRGB(r, g, b))); };
    SetAdaptedColorants(xyz(255, 0, 0), xyz(0, 255, 0), xyz(0, 0, 255), xyz(0, 0, 0), xyz(255, 255, 255), method,
                        d50White);
}

void HLICCProfileMntr::SetLutTags(HLMonitorTrafo& model, int32_t gridPoints, int32_t method)
{
    // SetB2A1 has to run before SetB2A0, which looks up the finished 'B2A1' tag and also takes its
    // grid size from it.
    SetA2B1(model, gridPoints, method);
    SetB2A1(model, gridPoints, method);
    SetA2B0(model, gridPoints, method);
    SetB2A0(model, method);
}

void HLICCProfileMntr::SetA2B1(HLMonitorTrafo& model, int32_t gridPoints, int32_t method)
{
    using namespace HLICCProfileMntrLocal;
    // The grid undoes the input tables and runs the whole model, adapted to D50.
    HLObjectPtr<HLTrafoList> grid(new HLTrafoList(), true);
    HLObjectPtr<HLICCLutTag> tag = MntrDeviceLutTag(model, HLICCSig("A2B1"), gridPoints, grid.Get());
    // The model is appended whole and shared, with its black included. The next step moves its own
    // white to D50.
    grid->Append(&model, false);
    grid->Append(new HLWhiteXYZTrafo(model.RGBToXYZ(MntrRGB(255, 255, 255)), HLMakeD50White(), method), true);
    MntrNormalize(grid.Get(), kRGB, kXYZ);
    tag->SetCLUT(grid.Get(), nullptr);
    AddTag(tag.Get(), false);
}

void HLICCProfileMntr::SetB2A1(HLMonitorTrafo& model, int32_t gridPoints, int32_t method)
{
    using namespace HLICCProfileMntrLocal;
    HLMatrix p;
    HLObjectPtr<HLVectorLinearization> input;
    MntrBlackOffsetInverse(model, method, p, input);
    HLObjectPtr<HLICCLutTag> tag =
        MntrNewLutTag(HLICCSig("B2A1"), kMntrPCSEntries, kMntrDeviceEntries, gridPoints, kXYZ, kRGB);
    // Dividing by 200 makes p give normalised XYZ, the form that SetB2A0 passes to
    // HLNorm2ColorTrafo. Where p takes 1 to 100, the scaled matrix takes it to 0.5, and its
    // inverse leads 0.5 back to 1.
    tag->SetMatrix(Inverse(p * (1.0 / 200)));
    if (input.IsValid())
        tag->SetInputTables(input.Get(), kXYZ, kRGB);
    // Without an inverse correction the grid stays the identity from MntrNewLutTag, and the matrix
    // and tables do all the work.
    if (HLTrafo* inverse = model.GetInverseCorrection()) {
        HLObjectPtr<HLTrafoList> grid(new HLTrafoList(inverse), true);
        MntrNormalize(grid.Get(), kRGB, kRGB);
        tag->SetCLUT(grid.Get(), nullptr);
    }
    // The calibration curves come first in the model, so their inverse comes last here.
    if (HLColorLinearization* calibration = model.GetCalibrationCurves()) {
        // Plain curves are used here because output tables work on values from 0 to 1. The grid
        // chains carry device colours and need the 'RGB ' set instead.
        HLObjectPtr<MntrInverseCurvesTrafo> output(new MntrInverseCurvesTrafo(MntrPlainCurves(calibration, 1.0).Get()),
                                                   true);
        tag->SetOutputTables(output.Get(), kXYZ, kRGB);
    }
    AddTag(tag.Get(), false);
}

void HLICCProfileMntr::SetA2B0(HLMonitorTrafo& model, int32_t gridPoints, int32_t method)
{
    using namespace HLICCProfileMntrLocal;
    HLObjectPtr<HLTrafoList> grid(new HLTrafoList(), true);
    HLObjectPtr<HLICCLutTag> tag = MntrDeviceLutTag(model, HLICCSig("A2B0"), gridPoints, grid.Get());
    // The model is rebuilt step by step, in its own order, so that its matrix can be swapped for
    // one adapted to D50. SetA2B1 runs the model whole and adapts its result.
    grid->Append(model.GetCalibrationCurves(), false);
    grid->Append(model.GetCorrection(), false);
    grid->Append(model.GetToneCurves(), false);
    if (HLRGBXYZMatrixTrafo* matrix = model.GetMatrixTrafo()) {
        // The matrix model moved to D50: adapted primaries adding up to D50, its black adapted.
        HLVector r, g, b, k;
        MntrAdaptMatrixModel(*matrix, method, r, g, b, k);
        HLObjectPtr<HLRGBXYZMatrixTrafo> adapted(new HLRGBXYZMatrixTrafo(0, 0), true);
        adapted->SetPrimaries(r, g, b);
        adapted->SetWhite(HLMakeD50White());
        adapted->SetBlack(k);
        grid->Append(adapted.Get(), false);
    }
    MntrNormalize(grid.Get(), kRGB, kXYZ);
    tag->SetCLUT(grid.Get(), nullptr);
    // Version 4 gives the perceptual table a black above zero, so the output tables raise zero to
    // that black. SetB2A0 does the reverse on its input side.
    if (IsVersion4()) {
        HLObjectPtr<HLTrafoList> output(new HLTrafoList(), true);
        output->Append(new HLZeroToICC4PerceptualBlackPointTrafo(), true);
        MntrNormalize(output.Get(), kXYZ, kXYZ);
        tag->SetOutputTables(output.Get(), kRGB, kXYZ);
    }
    AddTag(tag.Get(), false);
}

void HLICCProfileMntr::SetB2A0(HLMonitorTrafo& model, int32_t method)
{
    using namespace HLICCProfileMntrLocal;
    // A missing 'B2A1' and one of another class both raise here, before a new tag is made.
    HLICCLutTag* b2a1 = dynamic_cast<HLICCLutTag*>(FindTag(HLICCSig("B2A1"), true));
    if (!b2a1)
        HLRaise(MissingICCTag, nullptr, kSource, 640);
    HLObjectPtr<HLICCLutTag> tag = MntrNewLutTag(HLICCSig("B2A0"), kMntrPCSEntries, kMntrDeviceEntries,
                                                 b2a1->GetGridPoints(), kXYZ, kRGB);
    // The matrix and input curves of 'B2A1', which carry the display black.
    HLMatrix p;
    HLObjectPtr<HLVectorLinearization> curves;
    MntrBlackOffsetInverse(model, method, p, curves);
    // Both directions are kept: m goes into the tag, and p is needed below to get back from the
    // matrix output to normalised XYZ.
    p = p * (1.0 / 200);
    const HLMatrix m = Inverse(p);
    tag->SetMatrix(m);

    HLObjectPtr<HLTrafoList> input(new HLTrafoList(), true);
    if (IsVersion4()) {
        // Undo the matrix, move the version-4 perceptual black to zero, apply the matrix again.
        input->Append(new HLMatrixTrafo(p), true);
        input->Append(new HLNorm2ColorTrafo(kXYZ), true);
        input->Append(new HLICC4ToZeroPerceptualBlackPointTrafo(), true);
        input->Append(new HLColor2NormTrafo(kXYZ), true);
        input->Append(new HLMatrixTrafo(m), true);
    }
    // The curves come after the black shift because they expect the output of the matrix, which
    // the last step above has restored.
    if (curves.IsValid())
        input->Append(curves.Get(), false);
    // With no steps in the list the default ramps are kept.
    if (input->GetCount() > 0)
        tag->SetInputTables(input.Get(), kXYZ, kRGB);

    // The grid and output tables are carried over from 'B2A1', so the two tags can differ only in
    // their input tables. The equal grid size set above puts the nodes at the same places.
    HLObjectPtr<HLICCLutLutTrafo> grid(b2a1->CreateLutTrafo(0), true);
    tag->SetCLUT(grid.Get(), nullptr);
    HLObjectPtr<HLICCLutLinTrafo> output(b2a1->CreateOutputTrafo(kRGB), true);
    tag->SetOutputTables(output.GetPtr(), kXYZ, kRGB);
    AddTag(tag.Get(), false);
}

void HLICCProfileMntr::SetLutTag(HLTrafo* trafo, uint32_t signature, int32_t inputEntries, int32_t outputEntries,
                                 int32_t gridPoints)
{
    using namespace HLICCProfileMntrLocal;
    // A null transform adds no tag and raises nothing, while one that is not 3-to-3 raises
    // DimMismatch.
    if (!trafo)
        return;
    if (trafo->GetSrcDim() != 3 || trafo->GetDstDim(3) != 3)
        HLRaise(DimMismatch, nullptr, kSource, 560);
    const HLColorType src = trafo->GetSrcType();
    const HLColorType dst = trafo->GetDstType(src);
    HLObjectPtr<HLICCLutTag> tag = MntrNewLutTag(signature, inputEntries, outputEntries, gridPoints, src, dst);
    HLObjectPtr<HLTrafoList> grid(new HLTrafoList(trafo), true);
    // The whole transform goes into the grid. The input and output tables stay ramps, so its
    // curvature is caught only as finely as gridPoints allows.
    HLNormalizeTrafoList(grid.Get());
    tag->SetCLUT(grid.Get(), nullptr);
    AddTag(tag.Get(), false);
}

void HLICCProfileMntr::SetLutTagsFromTransform(HLTrafo* trafo)
{
    if (!trafo)
        return;
    HLRGBXYZCurveTrafo* rgb = dynamic_cast<HLRGBXYZCurveTrafo*>(trafo);
    if (!rgb)
        HLRaise(InvalidTrafo, "an RGB transform with tone curves is needed", kSource, 600);
    // The same curves and matrix serve all three intents, so the tags differ only in direction and
    // signature. The function returns a reference for the caller, which the true argument hands to
    // the profile.
    for (uint32_t signature : {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"), HLICCSig("B2A0"),
                               HLICCSig("B2A1"), HLICCSig("B2A2")})
        AddTag(HLMakeRGBMatrixLutTag(rgb, signature), true);
    // The header must name the colour spaces that the new tags convert between.
    GetHeader()->colorSpace = HLICCSig("RGB ");
    GetHeader()->pcs = HLICCSig("XYZ ");
}

HLICCLutTag* HLMakeRGBMatrixLutTag(HLRGBXYZCurveTrafo* trafo, uint32_t signature)
{
    using namespace HLICCProfileMntrLocal;
    constexpr int32_t kTableEntries = 256;
    // The inverted curves get more entries than the forward ones because they are steep near
    // black. With gamma 2.0 the first step is about 0.031 instead of 0.063.
    constexpr int32_t kInverseEntries = 1024;
    constexpr int32_t kGridPoints = 2;
    if (!trafo)
        HLRaise(PtrInvalid, nullptr, kSource, 610);
    const HLColorLinearization curves = trafo->GetLinearization();
    HLObjectPtr<HLVectorLinearization> tone = MntrPlainCurves(&curves, 1.0);
    // Any signature but these three takes the XYZ-to-RGB path below.
    const bool toPCS =
        signature == HLICCSig("A2B0") || signature == HLICCSig("A2B1") || signature == HLICCSig("A2B2");
    if (toPCS) {
        HLObjectPtr<HLICCLutTag> tag =
            MntrNewLutTag(signature, kTableEntries, kTableEntries, kGridPoints, kRGB, kXYZ);
        tag->SetInputTables(tone.Get(), kRGB, kXYZ);
        // The grid takes what the input tables gave, so it first undoes them: it then holds the
        // matrix alone, which two points per input reproduce exactly.
        HLObjectPtr<HLTrafoList> grid(new HLTrafoList(), true);
        grid->Append(new HLDefaultColorTrafo(kRGB, kRGB), true);
        grid->Append(new MntrInverseCurvesTrafo(MntrRGBCurves(*tone).Get()), true);
        grid->Append(trafo, false);
        grid->Append(new HLDefaultColorTrafo(0, kXYZ), true);
        HLNormalizeTrafoList(grid.Get());
        tag->SetCLUT(grid.Get(), nullptr);
        // The local pointer drops its reference on return, so this extra one keeps the tag alive
        // for the caller.
        tag->AddRef();
        return tag.GetPtr();
    }
    HLVector red, green, blue;
    trafo->GetPrimaries(red, green, blue);
    // The curves are inverted only after the forward case has returned, since that case needs them
    // as they are.
    tone->Invert();
    HLObjectPtr<HLICCLutTag> tag = MntrNewLutTag(signature, kInverseEntries, kTableEntries, kGridPoints, kXYZ, kRGB);
    // The inverse is a matrix followed by curves, so the identity grid and the default output
    // ramps can stay. Only the primaries enter here, with no black offset as in
    // MntrBlackOffsetInverse.
    tag->SetMatrix(Inverse(HLPrimariesMatrix(red, green, blue) * (1.0 / 200)));
    tag->SetInputTables(tone.Get(), kXYZ, kRGB);
    tag->AddRef();
    return tag.GetPtr();
}
