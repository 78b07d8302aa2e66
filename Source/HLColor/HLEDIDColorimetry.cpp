#include "HLColor/HLEDIDColorimetry.h"

#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"

namespace {

// Coordinate i (red x, red y, green x, ... white y): eight high bits at 27 + i and two low bits
// packed into bytes 25 and 26, the first coordinate in the top bits.
double Chromaticity(const HLEDIDBlock& block, int32_t i)
{
    const int32_t low = block[25 + i / 4] >> (6 - 2 * (i % 4)) & 3;
    return block[27 + i] / 256.0 + low / 1024.0;
}

}  // namespace

void HLPrimariesFromChromaticities(HLVector& red, HLVector& green, HLVector& blue, double redX, double redY,
                                   double greenX, double greenY, double blueX, double blueY, double whiteX,
                                   double whiteY)
{
    HLMatrix m(2, 2);
    m.GetRef(0, 0) = redX - blueX;
    m.GetRef(0, 1) = greenX - blueX;
    m.GetRef(1, 0) = redY - blueY;
    m.GetRef(1, 1) = greenY - blueY;
    const HLMatrix inverse = Inverse(m);
    const double dx = whiteX - blueX;
    const double dy = whiteY - blueY;
    const double a = inverse.Get(0, 0) * dx + inverse.Get(0, 1) * dy;
    const double b = inverse.Get(1, 0) * dx + inverse.Get(1, 1) * dy;
    const double c = 1.0 - a - b;
    const double k = 100.0 / (redY * a + greenY * b + blueY * c);
    red = HLVector(3, HLColorTypes::kYxy, redY * a * k, redX, redY);
    green = HLVector(3, HLColorTypes::kYxy, greenY * b * k, greenX, greenY);
    blue = HLVector(3, HLColorTypes::kYxy, blueY * c * k, blueX, blueY);
}

void HLEDIDGetColorimetry(const HLEDIDBlock& block, HLVector& red, HLVector& green, HLVector& blue,
                          HLVector& white, HLVector& black)
{
    double xy[8];
    for (int32_t i = 0; i < 8; ++i)
        xy[i] = Chromaticity(block, i);
    HLPrimariesFromChromaticities(red, green, blue, xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7]);
    white = HLVector(3, HLColorTypes::kYxy, 100.0, xy[6], xy[7]);
    black = HLVector(3, HLColorTypes::kYxy, 0.0, xy[6], xy[7]);
}
