/*
 * Converts between linear RGB device values and XYZ with a 3 x 3 matrix and a black offset, in two
 * layers. The transforms keep red, green, blue and black as XYZ; their colour setters change these
 * and end in Update, which lays them out as five sample pairs for the model's Fit. Fit looks the
 * device colours up in those pairs, derives the white as an additive sum and rebuilds the matrix
 * and its inverse. Conversions between RGB and XYZ go through the model alone, so a stored colour
 * changed without a refit has no effect on them.
 */
#include "HLColor/HLRGBXYZTrafo.h"

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"

namespace {

// The device colours the models are fitted at, in the order red, green, blue, black, white.
HLVector RGBXYZDeviceColor(double r, double g, double b)
{
    return HLVector(3, HLColorTypes::kRGB, r, g, b);
}

// The XYZ sample paired with the device sample nearest to the colour; the first sample when
// the device set has none of that size.
HLVector RGBXYZNearestSample(const HLMatrix& device, const HLMatrix& xyz, const HLVector& color)
{
    // The index found in the device set is applied to the XYZ set, so both need the same column
    // order and xyz needs at least one column. No distance is checked: a set without pure red
    // yields the closest sample it has.
    const int32_t index = FindNearestColumn(device, color, nullptr);
    HLVector v = xyz.GetCol(index < 0 ? 0 : index);
    v.SetColorType(HLColorTypes::kXYZ);
    return v;
}

void RGBXYZMultiply(const double* m, const double* in, double* out)
{
    // m is stored row by row. out must not be the same array as in, because out[0] is written
    // before the later rows read in[0].
    for (int32_t r = 0; r < 3; ++r)
        out[r] = m[3 * r] * in[0] + m[3 * r + 1] * in[1] + m[3 * r + 2] * in[2];
}

}  // namespace

HLRGBXYZTrafo::~HLRGBXYZTrafo() = default;

HLRGBXYZMatrixOffsetTrafo::HLRGBXYZMatrixOffsetTrafo()
    : matrix_(3, 3), inverse_(3, 3), black_(HLMakeXYZBlack()), white_(HLMakeD50White())
{
    matrix_.SetIdentity();
    inverse_.SetIdentity();
    // Indices 0, 4 and 8 are the diagonal of the row-by-row layout, so the plain arrays start as
    // the same identity as the matrices.
    for (int32_t i = 0; i < 9; ++i)
        forward_[i] = backward_[i] = i % 4 == 0 ? 1 : 0;
}

HLRGBXYZMatrixOffsetTrafo::~HLRGBXYZMatrixOffsetTrafo() = default;

void HLRGBXYZMatrixOffsetTrafo::FindDeviceColors(const HLMatrix& device, const HLMatrix& xyz, HLVector& red,
                                                 HLVector& green, HLVector& blue, HLVector& black,
                                                 HLVector& white)
{
    red = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(255, 0, 0));
    green = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(0, 255, 0));
    blue = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(0, 0, 255));
    black = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(0, 0, 0));
    // Each primary contains the black once, so the sum holds it three times and two are taken off.
    // With Y of 22, 71 and 8 over a black of 1 the white is 101 - 2 = 99, which is 21 + 70 + 7 of
    // added light plus one black. A white sample in the data is not consulted.
    white = red + green + blue - black * 2;
    white.SetColorType(HLColorTypes::kXYZ);
}

// Reads white_, so a fit has to store the new white before calling this. The primaries come by
// value because they are reduced in place.
void HLRGBXYZMatrixOffsetTrafo::SetMatrixFromPrimaries(HLVector red, HLVector green, HLVector blue,
                                                       const HLVector& offset)
{
    red -= offset;
    green -= offset;
    blue -= offset;
    // With the measured black as offset the primaries already sum to white - offset, and the scale
    // corrects no more than rounding. With a neutral black they miss that sum by twice the
    // difference of the two blacks, and the scale closes the gap.
    HLScalePrimariesToWhite(red, green, blue, white_ - offset);
    HLMatrix m(3, 3);
    // The division by 255 makes a channel at full drive add exactly its scaled primary.
    m.SetCol(0, red / 255);
    m.SetCol(1, green / 255);
    m.SetCol(2, blue / 255);
    m.SetColorType(0);
    // Computed before either member is assigned: should Inverse raise, matrix_ and inverse_ stay a
    // matching pair.
    HLMatrix inverse = Inverse(m);
    matrix_ = m;
    inverse_ = inverse;
    for (int32_t i = 0; i < 9; ++i) {
        // Element i is row i / 3, column i % 3, so i = 5 is row 1, column 2, the layout
        // RGBXYZMultiply reads. Conversions use these arrays and not the matrices, so both must
        // change together.
        forward_[i] = matrix_.GetUnchecked(i / 3, i % 3);
        backward_[i] = inverse_.GetUnchecked(i / 3, i % 3);
    }
}

void HLRGBXYZMatrixOffsetTrafo::Fit(const HLMatrix& device, const HLMatrix& xyz)
{
    HLVector red, green, blue;
    FindDeviceColors(device, xyz, red, green, blue, black_, white_);
    SetMatrixFromPrimaries(red, green, blue, black_);
}

HLVector HLRGBXYZMatrixOffsetTrafo::Forward(const HLVector& rgb, const HLVector& offset) const
{
    const double in[3] = {rgb.Get(0), rgb.Get(1), rgb.Get(2)};
    // The multiplication writes all three components, so the vector need not be cleared first.
    HLVector out(3, HLColorTypes::kXYZ, HLVector::Uninitialized());
    RGBXYZMultiply(forward_, in, out.GetData());
    for (int32_t i = 0; i < 3; ++i)
        out.GetData()[i] += offset.GetUnchecked(i);
    return out;
}

HLVector HLRGBXYZMatrixOffsetTrafo::Backward(const HLVector& xyz, const HLVector& offset) const
{
    // The offset comes off before the multiplication, the reverse of Forward. Nothing is limited
    // here, so colours outside the device range can give values below 0 or above 255.
    const double in[3] = {xyz.Get(0) - offset.GetUnchecked(0), xyz.Get(1) - offset.GetUnchecked(1),
                          xyz.Get(2) - offset.GetUnchecked(2)};
    HLVector out(3, HLColorTypes::kRGB, HLVector::Uninitialized());
    RGBXYZMultiply(backward_, in, out.GetData());
    return out;
}

HLVector HLRGBXYZMatrixOffsetTrafo::RGBToXYZ(const HLVector& rgb)
{
    return Forward(rgb, black_);
}

HLVector HLRGBXYZMatrixOffsetTrafo::XYZToRGB(const HLVector& xyz)
{
    return Backward(xyz, black_);
}

HLMatrix HLRGBXYZMatrixOffsetTrafo::GetMatrix() const
{
    return matrix_;
}

HLMatrix HLRGBXYZMatrixOffsetTrafo::GetInverseMatrix() const
{
    return inverse_;
}

HLRGBXYZMatrixBPCTrafo::HLRGBXYZMatrixBPCTrafo() : neutralBlack_(HLMakeXYZBlack()) {}

HLRGBXYZMatrixBPCTrafo::~HLRGBXYZMatrixBPCTrafo() = default;

void HLRGBXYZMatrixBPCTrafo::Fit(const HLMatrix& device, const HLMatrix& xyz)
{
    HLVector red, green, blue;
    FindDeviceColors(device, xyz, red, green, blue, black_, white_);
    // Needs the black_ and white_ just found. The matrix is then built on the neutral black, while
    // black_ serves only as the other end of the shift for dark colours.
    neutralBlack_ = HLNeutralBlack(black_, white_);
    SetMatrixFromPrimaries(red, green, blue, neutralBlack_);
}

HLVector HLRGBXYZMatrixBPCTrafo::RGBToXYZ(const HLVector& rgb)
{
    // Device 0, 0, 0 leaves Forward as neutralBlack_, and the shift then takes it to black_.
    return HLShiftNearBlack(Forward(rgb, neutralBlack_), neutralBlack_, black_, white_);
}

HLVector HLRGBXYZMatrixBPCTrafo::XYZToRGB(const HLVector& xyz)
{
    // Undoes RGBToXYZ in reverse order: first the shift with the two blacks exchanged, then the
    // inverse matrix with the neutral black.
    return Backward(HLShiftNearBlack(xyz, black_, neutralBlack_, white_), neutralBlack_);
}

// The base class conversion is named explicitly because the override here needs a model, and there
// is none yet. For the same reason Update returns at once in this constructor.
HLRGBXYZBaseTrafo::HLRGBXYZBaseTrafo(HLColorType srcType, HLColorType dstType)
    : HLColorTrafo(srcType, dstType),
      red_(HLColorTrafo::RGBToXYZ(RGBXYZDeviceColor(255, 0, 0))),
      green_(HLColorTrafo::RGBToXYZ(RGBXYZDeviceColor(0, 255, 0))),
      blue_(HLColorTrafo::RGBToXYZ(RGBXYZDeviceColor(0, 0, 255))),
      black_(HLMakeXYZBlack())
{
    Update();
}

HLRGBXYZBaseTrafo::~HLRGBXYZBaseTrafo() = default;

HLVector HLRGBXYZBaseTrafo::ConvertTo(HLColorType type, const HLVector& in)
{
    // An input that is neither RGB nor CIE keeps type 0 and is left to the base class.
    if (!type) {
        if (in.GetColorType() == HLColorTypes::kRGB)
            type = HLColorTypes::kXYZ;
        else if (HLIsCIEColorType(in.GetColorType()))
            type = HLColorTypes::kRGB;
    }
    return HLColorTrafo::ConvertTo(type, in);
}

HLVector HLRGBXYZBaseTrafo::RGBToXYZ(const HLVector& rgb)
{
    if (!model_.IsValid())
        HLRaise(UndefProc, nullptr, kSource, 166);
    HLVector v(rgb);
    // Limiting works on the copy, so the caller's colour stays as it was. With RGB clipping on, a
    // channel of 300 enters the model as 255.
    if (clipRGB_)
        v.Limit(0, 255);
    v = model_->RGBToXYZ(v);
    if (clipXYZ_)
        v.Limit(0, 200);
    v.SetColorType(HLColorTypes::kXYZ);
    return v;
}

HLVector HLRGBXYZBaseTrafo::XYZToRGB(const HLVector& xyz)
{
    if (!model_.IsValid())
        HLRaise(UndefProc, nullptr, kSource, 186);
    HLVector v(xyz);
    // The switches belong to the colour type and not to input or output, so here XYZ is limited on
    // the way in and RGB on the way out.
    if (clipXYZ_)
        v.Limit(0, 200);
    v = model_->XYZToRGB(v);
    if (clipRGB_)
        v.Limit(0, 255);
    v.SetColorType(HLColorTypes::kRGB);
    return v;
}

void HLRGBXYZBaseTrafo::SetModel(HLRGBXYZTrafo* model, bool adopt)
{
    // The refit replaces whatever fit the model brought along. After a null model the colours are
    // kept, and a later model is fitted to them.
    model_.Set(model, adopt);
    Update();
}

void HLRGBXYZBaseTrafo::GetPrimaries(HLVector& red, HLVector& green, HLVector& blue) const
{
    red = red_;
    green = green_;
    blue = blue_;
}

void HLRGBXYZBaseTrafo::GetBlack(HLVector& black) const
{
    black = black_;
}

HLVector HLRGBXYZBaseTrafo::GetWhite() const
{
    // The same sum as in FindDeviceColors, so a matrix model fitted by Update ends up with the
    // white reported here.
    HLVector white = red_ + green_ + blue_ - black_ * 2;
    white.SetColorType(HLColorTypes::kXYZ);
    return white;
}

void HLRGBXYZBaseTrafo::SetMeasuredColors(const HLVector& red, const HLVector& green, const HLVector& blue,
                                          const HLVector& black, const HLVector& white)
{
    // The black goes first: set after the primaries, it would keep the white those imply with
    // the old black, and the final white would then scale the measured black away.
    SetBlack(black);
    SetPrimaries(red, green, blue);
    // This also multiplies the black by the ratio of the measured to the implied white sum. For an
    // additive device the ratio is 1; with sums of 294 and 280 the black grows by 1.05.
    SetWhite(white);
}

void HLRGBXYZBaseTrafo::SetFromTrafo(HLCIETrafo& trafo)
{
    const HLColorType xyz = HLColorTypes::kXYZ;
    // All five colours are read before the first setter runs, so none of them depends on a
    // half-updated state.
    HLVector red = trafo.ConvertTo(xyz, RGBXYZDeviceColor(255, 0, 0));
    HLVector green = trafo.ConvertTo(xyz, RGBXYZDeviceColor(0, 255, 0));
    HLVector blue = trafo.ConvertTo(xyz, RGBXYZDeviceColor(0, 0, 255));
    HLVector white = trafo.ConvertTo(xyz, RGBXYZDeviceColor(255, 255, 255));
    HLVector black = trafo.ConvertTo(xyz, RGBXYZDeviceColor(0, 0, 0));
    SetMeasuredColors(red, green, blue, black, white);
}

void HLRGBXYZBaseTrafo::SetFromData(const HLMatrix& device, const HLMatrix& xyz)
{
    HLVector red = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(255, 0, 0));
    HLVector green = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(0, 255, 0));
    HLVector blue = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(0, 0, 255));
    HLVector white = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(255, 255, 255));
    HLVector black = RGBXYZNearestSample(device, xyz, RGBXYZDeviceColor(0, 0, 0));
    SetMeasuredColors(red, green, blue, black, white);
}

void HLRGBXYZBaseTrafo::SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue)
{
    const HLColorType xyz = HLColorTypes::kXYZ;
    // All three are converted before any is stored, so a conversion that raises leaves the old
    // primaries complete.
    HLVector r = ConvertTo(xyz, red);
    HLVector g = ConvertTo(xyz, green);
    HLVector b = ConvertTo(xyz, blue);
    red_ = r;
    green_ = g;
    blue_ = b;
    Update();
}

void HLRGBXYZBaseTrafo::ScalePrimaries(const HLVector& white)
{
    // Only the light above the black is scaled. The three parts then sum to white - black, and
    // with the black added back to each, GetWhite yields (white - black) + 3 black - 2 black =
    // white.
    HLVector r = red_ - black_;
    HLVector g = green_ - black_;
    HLVector b = blue_ - black_;
    HLScalePrimariesToWhite(r, g, b, white - black_);
    red_ = r + black_;
    green_ = g + black_;
    blue_ = b + black_;
}

void HLRGBXYZBaseTrafo::SetBlack(const HLVector& color)
{
    // Taken before black_ changes, because the implied white depends on it.
    HLVector white = GetWhite();
    black_ = ConvertTo(HLColorTypes::kXYZ, color);
    ScalePrimaries(white);
    Update();
}

void HLRGBXYZBaseTrafo::SetWhite(const HLVector& color)
{
    HLVector white = GetWhite();
    HLVector target = HLColorConvert(HLColorTypes::kXYZ, color);
    // The black keeps its share of the white: when the sum goes from 300 to 330, a black sum of 3
    // becomes 3.3. This comes before ScalePrimaries, which subtracts the new black, and needs a
    // current white whose sum is not 0.
    black_ *= target.Sum() / white.Sum();
    ScalePrimaries(target);
    Update();
}

void HLRGBXYZBaseTrafo::SetWhiteTemperature(double kelvin)
{
    SetWhite(HLTemperatureToXYZ(kelvin, HLDefaultSpectralWeights()));
}

void HLRGBXYZBaseTrafo::AdaptWhite(const HLVector& white, int32_t method)
{
    HLWhiteXYZTrafo adapt(GetWhite(), white, method);
    red_ = adapt.DoTrafo(red_);
    green_ = adapt.DoTrafo(green_);
    blue_ = adapt.DoTrafo(blue_);
    black_ = adapt.DoTrafo(black_);
    // The members were assigned directly, so the model still has the old fit until this call
    // refits it. It also removes any difference left between the adapted sum and the requested
    // white.
    SetWhite(white);
}

void HLRGBXYZBaseTrafo::Update()
{
    if (!model_.IsValid())
        return;
    HLMatrix device(3, 5, HLColorTypes::kRGB);
    HLMatrix xyz(3, 5, HLColorTypes::kXYZ);
    // Column c of both matrices describes one colour, so this list and the table below must keep
    // the same order. The matrix models in this code derive the white themselves and do not look
    // up the last column.
    const HLVector colors[5] = {black_, red_, green_, blue_, GetWhite()};
    const double rgb[5][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int32_t c = 0; c < 5; ++c) {
        device.SetCol(c, RGBXYZDeviceColor(rgb[c][0], rgb[c][1], rgb[c][2]));
        xyz.SetCol(c, colors[c]);
    }
    model_->Fit(device, xyz);
}

HLRGBXYZMatrixTrafo::HLRGBXYZMatrixTrafo(HLColorType srcType, HLColorType dstType)
    : HLRGBXYZBaseTrafo(srcType, dstType)
{
    // The base constructor ran Update without a model, so the fit has to be done here once the
    // model is in place.
    model_.Set(new HLRGBXYZMatrixBPCTrafo(), true);
    Update();
}

HLRGBXYZMatrixTrafo::~HLRGBXYZMatrixTrafo() = default;
