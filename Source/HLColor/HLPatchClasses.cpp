/*
 * Sorts colours into overlapping classes by counting how many channels lie at the ends of their
 * range, within a tolerance. ClassesOf picks one of three rule sets by colour type (RGB, other
 * device colours, everything else), and all three leave the corner, border and edge bits to
 * EndFlags. Single colours and matrix columns both end up in ClassesOf, so a patch gets the same
 * bits either way.
 */
#include "HLColor/HLPatchClasses.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColors.h"
#include "HLTools/HLParallelLoop.h"

namespace HLPatchClassesLocal {

// Vertice, Border and Edge from the counts of channels at an end of their range.
int32_t EndFlags(int32_t atEnds, int32_t n)
{
    // The bits are nested: with three channels, one at an end gives Border, two give Border and
    // Edge, three add Vertice. A single channel gets Edge whatever its value, because 0 + 1
    // already reaches n.
    int32_t flags = 0;
    if (atEnds >= n)
        flags |= kPatchVertice;
    if (atEnds >= 1)
        flags |= kPatchBorder;
    if (atEnds + 1 >= n)
        flags |= kPatchEdge;
    return flags;
}

// Counts channels near 0 in z and near 255 in f; a channel counts in one of them at most, 0 being
// tested first. Light is added here, so all three at 0 is black and all three full is white. With
// tolerance 1, (255, 0, 0) has z = 2 and f = 1: Primary, CMYPrimary, FullPrimary and ChromaEdge,
// plus the three bits of EndFlags.
int32_t RGBClasses(const double* v, int32_t n, double x)
{
    int32_t z = 0, f = 0;
    double low = v[0], high = v[0];
    for (int32_t i = 0; i < n; ++i) {
        if (v[i] <= x)
            ++z;
        else if (v[i] >= 255 - x)
            ++f;
        low = std::min(low, v[i]);
        high = std::max(high, v[i]);
    }
    int32_t flags = EndFlags(z + f, n) | kPatchCMYonly | kPatchCMYKonly;
    if (z > 0 && f > 0)
        flags |= kPatchChromaEdge;
    if (f == 3)
        flags |= kPatchWhite;
    if (z == 3) {
        flags |= kPatchBlack;
    } else if (z == 2) {
        flags |= kPatchPrimary | kPatchCMYPrimary;
        if (f == 1)
            flags |= kPatchFullPrimary;
    } else if (z == 1) {
        flags |= kPatchSecondary;
    }
    // Grey means a small spread between the channels, so black and white patches are grey as well.
    if (high - low <= x)
        flags |= kPatchGray;
    return flags;
}

// Counts inks: z channels are empty, f full, k = n - z carry ink, and last is the highest channel
// with ink (-1 for bare paper). The fourth channel g separates Secondary from Duplex and is
// required for Triplex. With tolerance 1, CMYK (100, 0, 0, 50) has z = 2, f = 1, k = 2 and g = 50:
// Duplex, ChromaEdge, Border, Edge and CMYKonly.
int32_t DeviceClasses(HLColorType type, const double* v, int32_t n, double x)
{
    int32_t z = 0, f = 0, last = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (v[i] <= x) {
            ++z;
            continue;
        }
        last = i;
        if (v[i] >= 100 - x)
            ++f;
    }
    const int32_t k = n - z;
    const double g = n > 3 ? v[3] : 0;
    int32_t flags = EndFlags(z + f, n);
    if (z > 0 && f > 0)
        flags |= kPatchChromaEdge;
    if (k == 0)
        flags |= kPatchWhite;
    if ((type == HLColorTypes::kCMY && f == 3) || (k == 1 && g >= 100 - x))
        flags |= kPatchBlack;
    if (k == 1) {
        flags |= kPatchPrimary;
        if (f == 1)
            flags |= kPatchFullPrimary;
        // CMYPrimary needs the single ink to be among the first three channels, so everything from
        // the fourth on must be empty.
        bool inksOnly = true;
        for (int32_t i = 3; i < n; ++i)
            inksOnly = inksOnly && v[i] <= x;
        if (inksOnly)
            flags |= kPatchCMYPrimary;
    } else if (k == 2) {
        flags |= g <= x ? kPatchSecondary : kPatchDuplex;
    } else if (k == 3 && g > x) {
        flags |= kPatchTriplex;
    }
    // Paper passes both tests with last = -1. CMYKonly also needs a fourth channel, so a plain CMY
    // colour does not get it.
    if (n >= 3 && last <= 2)
        flags |= kPatchCMYonly;
    if (n >= 4 && last <= 3)
        flags |= kPatchCMYKonly;
    if (type == HLColorTypes::kGray) {
        flags |= kPatchGray;
    } else if (type == HLColorTypes::kCMY) {
        if (*std::max_element(v, v + n) - *std::min_element(v, v + n) <= x)
            flags |= kPatchGray;
    } else if (type == HLColorTypes::kCMYK) {
        // For CMYK, grey means black ink alone or paper; an equal mix of the first three inks is
        // not counted.
        if (std::max({v[0], v[1], v[2]}) <= x)
            flags |= kPatchGray;
    }
    return flags;
}

int32_t OtherClasses(HLColorType type, const double* v, int32_t n, double x)
{
    int32_t ends = 0;
    for (int32_t i = 0; i < n; ++i)
        if (std::fabs(v[i] - HLColorTypeMin(type, i)) <= x || std::fabs(v[i] - HLColorTypeMax(type, i)) <= x)
            ++ends;
    int32_t flags = EndFlags(ends, n);
    const bool cartesian = type == HLColorTypes::kLab || type == HLColorTypes::kJab || type == HLColorTypes::kLcs ||
                           type == HLColorTypes::kLuv;
    const bool polar = type == HLColorTypes::kLCh || type == HLColorTypes::kJCh || type == HLColorTypes::kLChu ||
                       type == HLColorTypes::kLcsh;
    if (!(cartesian && n >= 3) && !(polar && n >= 2))
        return flags;
    // The neutral axis: both opponent channels near 0, or for polar types the chroma alone, since
    // hue means nothing without chroma.
    if (std::fabs(v[1]) > x || (cartesian && std::fabs(v[2]) > x))
        return flags;
    flags |= kPatchGray;
    // The two ends of the neutral axis count as corners, whatever EndFlags found for the other
    // channels.
    if (std::fabs(v[0]) <= x)
        flags |= kPatchBlack | kPatchVertice;
    else if (std::fabs(100 - v[0]) <= x)
        flags |= kPatchWhite | kPatchVertice;
    return flags;
}

}  // namespace HLPatchClassesLocal

namespace HLPatchClassesLocal {

int32_t ClassesOf(HLColorType type, const double* v, int32_t n, double tolerance)
{
    // The rule sets read v[0] or take a maximum over the channels, so an empty colour must stop
    // here.
    if (n <= 0)
        return 0;
    // Tested before the device class, because RGB runs to 255 and its zeros mean dark, where
    // DeviceClasses expects 0 to 100 and zeros that mean paper.
    if (type == HLColorTypes::kRGB)
        return RGBClasses(v, n, tolerance);
    if (HLColorSpaceClassOf(type) == HLColorTypes::kDeviceClass)
        return DeviceClasses(type, v, n, tolerance);
    return OtherClasses(type, v, n, tolerance);
}

}  // namespace HLPatchClassesLocal

int32_t HLGetPatchClasses(const HLVector& color, double tolerance)
{
    return HLPatchClassesLocal::ClassesOf(color.GetColorType(), color.GetData(), color.GetDim(), tolerance);
}

const char* HLGetPatchClassName(int32_t flag)
{
    switch (flag) {
    case kPatchPrimary: return "Primary";
    case kPatchCMYPrimary: return "CMYPrimary";
    case kPatchSecondary: return "Secondary";
    case kPatchDuplex: return "Duplex";
    case kPatchTriplex: return "Triplex";
    case kPatchVertice: return "Vertice";
    case kPatchBorder: return "Border";
    case kPatchGray: return "Gray";
    case kPatchWhite: return "White";
    case kPatchEdge: return "Edge";
    case kPatchChromaEdge: return "ChromaEdge";
    case kPatchFullPrimary: return "FullPrimary";
    case kPatchCMYonly: return "CMYonly";
    case kPatchCMYKonly: return "CMYKonly";
    case kPatchBlack: return "Black";
    default: return "Unknown";
    }
}

namespace HLPatchClassesLocal {

// The classes of column c, gathered into room on the stack; taller matrices take their columns
// as vectors.
int32_t ColumnClasses(const HLMatrix& data, int32_t c, double tolerance)
{
    constexpr int32_t kStackChannels = 16;
    const int32_t n = data.GetHeight();
    if (n > kStackChannels)
        return HLGetPatchClasses(data.GetCol(c), tolerance);
    double v[kStackChannels];
    for (int32_t r = 0; r < n; ++r)
        v[r] = data.GetUnchecked(r, c);
    return ClassesOf(data.GetColorType(), v, n, tolerance);
}

}  // namespace HLPatchClassesLocal

int32_t HLCountPatchClasses(const HLMatrix& data, int32_t mask, double tolerance)
{
    // A column counts once however many bits it shares, and a mask of 0 counts nothing.
    int32_t count = 0;
    for (int32_t c = 0; c < data.GetWidth(); ++c)
        if (HLPatchClassesLocal::ColumnClasses(data, c, tolerance) & mask)
            ++count;
    return count;
}

std::vector<int32_t> HLGetColumnPatchClasses(const HLMatrix& data, double tolerance)
{
    // Columns by blocks on the workers: a column's classes are its own.
    constexpr int32_t kBlock = 256;
    const int32_t width = std::max(data.GetWidth(), 0);
    std::vector<int32_t> classes(static_cast<size_t>(width));
    // The block count is rounded up: 600 columns make 3 blocks, the last covering 512 to 599. The
    // vector has its full size beforehand and each block writes only its own elements, so the
    // workers need no lock.
    HLParallelFor(
        (width + kBlock - 1) / kBlock, HLGetWorkerCount(),
        [&](int32_t, int32_t block) {
            for (int32_t c = block * kBlock, end = std::min(width, c + kBlock); c < end; ++c)
                classes[static_cast<size_t>(c)] = HLPatchClassesLocal::ColumnClasses(data, c, tolerance);
        },
        nullptr);
    return classes;
}
