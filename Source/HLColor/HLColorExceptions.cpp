/*
 * Corrects the output of a colour transform so that special source colours (solid black, paper
 * white, greys, single inks, two-ink mixes, configured areas) arrive as the flags demand. DoTrafo
 * obtains a source and a result and hands both to ApplyExceptions, which maps the source straight
 * to the destination type and passes it with the result to a handler. A handler derives a weight
 * from how close the source lies to a special colour and blends the result towards a target by
 * that weight. The handlers share the special colours built by MakeWorkColors, which therefore
 * runs before them for the types at hand. The free functions decide which flags may be combined
 * and force one colour into a pure ink structure.
 */
#include "HLColor/HLColorExceptions.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLGridPointLinearization.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/HLPatchClasses.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLStatistic.h"

namespace HLColorExceptionsLocal {

using namespace HLExceptionFlags;
using namespace HLColorTypes;

// The conversion works modulo 2^32, so the bit pattern survives even for a flag in the sign bit.
constexpr uint32_t U(int32_t flags) { return static_cast<uint32_t>(flags); }

bool All(int32_t flags, int32_t mask) { return TestMask(U(flags), U(mask)) == 1; }

struct FlagName
{
    int32_t flag;
    const char* name;
};

constexpr FlagName kFlagNames[] = {
    {kPureBlack, "PureBlack"},
    {kBlackOverprint, "BlackOverprint"},
    {kLinearizeGray, "LinearizeGray"},
    {kIgnoreGray, "IgnoreGray"},
    {kFullCMY, "FullCMY"},
    {kPurePrimaries, "PurePrimaries"},
    {kFullRGB, "FullRGB"},
    {kPureWhite, "PureWhite"},
    {kDuplex, "Duplex"},
    {kTriplex, "Triplex"},
    {kFullBlack, "FullBlack"},
    {kPurify, "Purify"},
    {kPureSecondaries, "PureSecondaries"},
    {kLimitPrimaries, "LimitPrimaries"},
    {kPreserveZeroBlack, "PreserveZeroBlack"},
    {kTriplexBelowTAC, "TriplexBelowTAC"},
    {kClipToEdge, "ClipToEdge"},
    {kPreserve100Black, "Preserve100Black"},
    {kFullBlackToBlack, "FullBlackToBlack"},
    {kFilterExceptions, "FilterExceptions"},
    {kPureC, "PureC"},
    {kPureM, "PureM"},
    {kPureY, "PureY"},
    {kPureMY, "PureMY"},
    {kPureCY, "PureCY"},
    {kPureCM, "PureCM"},
    {kMaxCMY, "MaxCMY"},
    {kMaxRGB, "MaxRGB"},
    {kAutoOn, "AutoOn"},
    {kAutoOff, "AutoOff"},
    {kPreserveTVI, "PreserveTVI"},
    {kNoLinearization, "NoLinearization"},
};

// The channel holding the largest value set to 0.
void ZeroLargest(HLVector& v)
{
    // Calls in a row strip a colour from its strongest channel down: (80, 30, 10) becomes (0, 30,
    // 10) and then (0, 0, 10), which is how the filtered handler reaches its second and third
    // largest inks.
    v[v.MaxIndex()] = 0;
}

double Largest(const HLVector& v)
{
    return v.GetDim() > 0 ? v.Max() : 0;
}

// The largest value from the channel on, 0 when the colour has no such channel.
double LargestFrom(const HLVector& v, int32_t first)
{
    // Negative values count as 0, so a caller can test the answer against 0 to learn whether an
    // extra ink is in play.
    return v.GetDim() > first ? std::max(0.0, v.Max(first, -1)) : 0;
}

// Two ink amounts printed over each other.
double Overprint(double a, double b)
{
    // What is left of the paper is multiplied: 50 over 50 leaves a quarter and gives 75. Amounts
    // within 0 to 100 stay in that range, 0 leaves the other amount as it is, and 100 gives 100.
    return 100 - (100 - a) * (100 - b) / 100;
}

// RGB is the one type converted here. A colour of another type comes back with its own channels,
// so callers check the channel count before they read C, M, Y or black.
HLVector AsCMY(const HLVector& c)
{
    return c.GetColorType() == kRGB ? HLColorConvert(kCMY, c) : c;
}

// Whether two of the three two-ink flags are among the flags.
bool TwoSecondaryPairs(int32_t set)
{
    const bool my = set & kPureMY, cy = set & kPureCY, cm = set & kPureCM;
    return (my && cy) || (my && cm) || (cy && cm);
}

// Each two-ink flag implies its two single inks.
int32_t InksOfPairs(int32_t set)
{
    // Two different pairs already cover all three inks: kPureMY with kPureCY gives C, M and Y.
    int32_t r = 0;
    if (set & kPureMY)
        r |= kPureM | kPureY;
    if (set & kPureCY)
        r |= kPureC | kPureY;
    if (set & kPureCM)
        r |= kPureC | kPureM;
    return r;
}

}  // namespace HLColorExceptionsLocal

using namespace HLColorExceptionsLocal;

const char* HLExceptionFlagName(int32_t flag)
{
    if (flag == 0)
        return "None";
    // The value is compared as a whole and not bit by bit, so a sum of several flags is not split
    // into names.
    for (const FlagName& n : kFlagNames)
        if (n.flag == flag)
            return n.name;
    return "Unknown";
}

const char* HLExceptionFlagsHelp()
{
    return "PureBlack(1) + BlackOverprint(2) + LinearizeGray(4)|IgnoreGray(8)|PureGray(12) + PureCMY(16) + "
           "PurePrimaries(32) + PureRGB(64) + PureWhite(128) + Duplex(256) + Triplex(512) + FullBlack(1024) + "
           "Purify(2048) + PureSecondaries(4096) + LimitPrimaries(8192) + PreserveZeroBlack(16384) + "
           "TriplexBelowTAC(32768) + ClipToEdge(65536) + Preserve100Black(131072) + MaxSecondaries(262144) + "
           "FilterExceptions(524288)";
}

// Builds the mask from the channel counts of both sides: three channels on both allow the
// chromatic flags, and more than three in the source bring in those about black. The given flags
// matter for kFilterExceptions, which opens the single-ink and two-ink flags.
int32_t HLExceptionAllowedFlags(int32_t current, HLColorType srcType, HLColorType dstType, int32_t intent)
{
    const int32_t ns = HLColorTypeChannels(srcType);
    const int32_t nd = HLColorTypeChannels(dstType);
    int32_t a = kPureBlack | kLinearizeGray | kIgnoreGray;
    if (ns >= 3 && nd >= 3) {
        a = kPureBlack | kLinearizeGray | kIgnoreGray | kFullCMY | kPurePrimaries | kPureSecondaries | kMaxCMY |
            kMaxRGB;
        if (nd <= 4)
            a |= kFullRGB;
        if (current & kFilterExceptions)
            a |= kPureC | kPureM | kPureY | kPureMY | kPureCY | kPureCM;
    }
    // More than three source channels mean that there is a black to look after. A destination of
    // exactly three channels gets kFullBlackToBlack alone, because the other flags here steer a
    // black channel in the result.
    if (ns > 3 && nd >= 3) {
        a |= kFullBlackToBlack;
        if (nd > 3)
            a |= kBlackOverprint | kDuplex | kTriplex | kFullBlack | kLimitPrimaries | kPreserveZeroBlack |
                 kTriplexBelowTAC | kPreserve100Black;
    }
    if (HLIsInkColorType(srcType) && HLIsInkColorType(dstType))
        a |= kPreserveTVI;
    // A relative intent maps white to white by definition, so the white flag is offered for
    // absolute intents only.
    if (!HLIsNotAbsoluteIntent(intent))
        a |= kPureWhite;
    return a | kPurify | kClipToEdge | kFilterExceptions | kAutoOn | kAutoOff;
}

// Returns the flags that follow from the given ones, not the union of both; callers combine them.
// The answer may repeat a given flag when another given flag implies it too.
int32_t HLExceptionImpliedFlags(int32_t f, HLColorType srcType, HLColorType, int32_t intent)
{
    int32_t r = 0;
    // Each rule sees what the rules before it added.
    auto set = [&](int32_t mask) { return ((f | r) & mask) != 0; };
    if (intent >= 0 && HLIsNonColorimetricIntent(intent) && (f & (kLinearizeGray | kDuplex | kTriplex)))
        r |= kPureBlack;
    // The rules run from the strongest flag to the weakest, so one pass resolves the whole chain.
    // With filtering, kTriplex alone yields kDuplex, which yields kLinearizeGray, which yields
    // kPureWhite. Another order would cut the chain short.
    if (f & kFilterExceptions) {
        if (set(kTriplex))
            r |= kDuplex;
        if (set(kDuplex))
            r |= kLinearizeGray;
        if (set(kLinearizeGray))
            r |= kPureWhite;
    } else {
        // Without filtering kTriplex alone brings kDuplex and kPureSecondaries, then the pure
        // primaries, grey and black, then each pair and each single ink. It does not bring the
        // white, since none of the flags tested for that were given.
        if (set(kTriplex))
            r |= kDuplex | kPureSecondaries;
        if (set(kDuplex))
            r |= kPurePrimaries | kLinearizeGray | kPureBlack;
        if (set(kPureSecondaries))
            r |= kPureMY | kPureCY | kPureCM | kPurePrimaries;
        if (TwoSecondaryPairs(f | r))
            r |= kPurePrimaries;
        if (set(kPurePrimaries))
            r |= kPureC | kPureM | kPureY;
        r |= InksOfPairs(f | r);
        // Only what both the given and the implied flags hold brings the white in.
        if (r & f & (kPureC | kPureM | kPureY | kLinearizeGray))
            r |= kPureWhite;
    }
    if (set(kFullCMY))
        r |= kMaxCMY;
    if (set(kFullRGB))
        r |= kMaxRGB;
    if (HLIsInkColorType(srcType) && All(f | r, kPurePrimaries | kFullCMY))
        r |= kMaxCMY;
    // The rules below hold for the plain handlers only. There the single inks together stand for
    // full primaries, so kPurePrimaries alone leads to kPureC, kPureM and kPureY, on to kFullCMY
    // and finally to kMaxCMY.
    if (f & (kFilterExceptions | kPurify))
        return r;
    if (set(kPureSecondaries))
        r |= kPureMY | kPureCY | kPureCM;
    if (TwoSecondaryPairs(f | r))
        r |= kFullRGB;
    r |= InksOfPairs(f | r);
    if (set(kPurePrimaries))
        r |= kPureC | kPureM | kPureY;
    if (All(f | r, kPureC | kPureM | kPureY))
        r |= kFullCMY;
    if (set(kFullCMY))
        r |= kMaxCMY;
    if (set(kFullRGB))
        r |= kMaxRGB;
    return r;
}

int32_t HLExceptionSelectableFlags(int32_t current, HLColorType srcType, HLColorType dstType, int32_t intent)
{
    // The current flags are masked first, so that a flag the colour types rule out cannot imply
    // others. What is already implied is then taken off the list: with kFullCMY set, kMaxCMY is no
    // longer a choice, while kFullCMY itself remains one.
    const int32_t allowed = HLExceptionAllowedFlags(current, srcType, dstType, intent);
    return allowed & ~HLExceptionImpliedFlags(current & allowed, srcType, dstType, intent);
}

// The current flags decide what may be selected, but only requested flags enter the result. A
// requested flag dropped by the mask returns if another one that was kept implies it.
int32_t HLExceptionNormalizeFlags(int32_t current, HLColorType srcType, HLColorType dstType, int32_t intent,
                                  int32_t requested)
{
    int32_t result = requested & HLExceptionSelectableFlags(current, srcType, dstType, intent);
    result |= HLExceptionImpliedFlags(result, srcType, dstType, intent);
    // From here the derivation runs the other way: a complete set of parts also sets the flag for
    // the whole, so that all three single inks and kPurePrimaries mean the same afterwards.
    if (All(result, kPureC | kPureM | kPureY))
        result |= kPurePrimaries;
    if (All(result, kPureMY | kPureCY | kPureCM))
        result |= kPureSecondaries;
    if (HLIsInkColorType(srcType) && All(result, kPurePrimaries | kMaxCMY))
        result |= kFullCMY;
    return result;
}

namespace HLColorExceptionsLocal {

// Main, second and third ink of a purification.
struct InkOrder
{
    int32_t p = 0;
    int32_t s = 0;
    int32_t t = 0;
};

// The indices of the largest values one after another, black and the excluded channel left out.
void LargestIndices(const HLVector& v, int32_t exclude, int32_t& first, int32_t& second)
{
    // Ink amounts are not negative, so -1 takes a channel out of the search for the maximum.
    // Writing to index 3 needs at least four channels, which the caller ensures by coming here
    // only with more than four.
    HLVector q = v;
    q[3] = -1;
    if (exclude >= 0)
        q[exclude] = -1;
    first = q.MaxIndex();
    q[first] = -1;
    second = q.MaxIndex();
}

// Ranks the inks by the source, because the source says which inks are meant, and falls back on
// the colour being purified where the source leaves a tie. With the low mode bit and more than
// four channels the extra inks compete as well, otherwise only C, M and Y do.
InkOrder FindInkOrder(const HLVector& o, const HLVector& c, int32_t mode)
{
    InkOrder k;
    const int32_t n = c.GetDim();
    if (n > 4 && (mode & 1)) {
        if (o.GetDim() == n) {
            HLVector q = o;
            q[3] = -1;
            k.p = q.MaxIndex();
            q[k.p] = -1;
            k.s = q.MaxIndex();
            q[k.s] = -1;
            k.t = q.MaxIndex();
            if (o.At(k.s) == o.At(k.p))
                LargestIndices(c, -1, k.p, k.s);
            if (o.At(k.t) == o.At(k.s))
                LargestIndices(c, k.p, k.s, k.t);
        }
        return k;
    }
    // An index whose value in o is strictly beyond the other two, else -1.
    auto strict = [&](bool larger) {
        for (int32_t i = 0; i < 3; ++i) {
            const double a = o.At(i), b = o.At((i + 1) % 3), d = o.At((i + 2) % 3);
            if (larger ? (a > b && a > d) : (a < b && a < d))
                return i;
        }
        return -1;
    };
    // The weakest ink is settled first and the strongest after it. A source of (10, 60, 60) makes
    // channel 0 the weakest and leaves the strongest to the larger amount in c.
    k.t = strict(false);
    if (k.t < 0)
        k.t = c.MinIndex(0, 2);
    k.p = strict(true);
    if (k.p < 0)
        k.p = c.MaxIndex(0, 2);
    // The two fallbacks can name the same channel, for instance when the source's weakest ink is
    // the largest in c. Moving on to the next channel keeps the three indices distinct.
    if (k.p == k.t)
        k.p = (k.t + 1) % 3;
    // The indices 0, 1 and 2 add up to 3, so the difference is the remaining channel.
    k.s = 3 - k.p - k.t;
    return k;
}

// Channels from the first index on that are no more than a trace next to the chromatic inks.
void ClearTraces(HLVector& c, int32_t first)
{
    // The threshold is taken once, before anything is cleared. With 50 as the largest chromatic
    // ink it is 7, so a black of 6 disappears and one of 8 stays.
    const double trace = 0.1 * c.Max(0, 2) + 2;
    for (int32_t i = first; i < c.GetDim(); ++i)
        if (c.At(i) <= trace)
            c[i] = 0;
}

// Applies the structure flags one after another, each to what the step before left. The colour
// must have at least C, M and Y; HLPurifyColor returns earlier for fewer channels and limits the
// result, so values may leave the range in here.
void PurifyStructure(HLVector& c, const HLVector& source, int32_t flags, int32_t mode)
{
    const int32_t n = c.GetDim();
    HLVector o = AsCMY(source);
    // A source with fewer than three channels cannot tell the inks apart, so the colour ranks its
    // own.
    if (o.GetDim() < 3)
        o = c;
    // The part of the source's ink that a kept ink is raised to at least: with a source amount of
    // 80 a result of 10 is lifted to 20. Extra inks lower it by 0.01 per percent, so 15 leaves a
    // share of 0.10 and 25 or more leaves none.
    double share = 0.25;
    const InkOrder k = FindInkOrder(o, c, mode);
    // Read before any step clears channels, because later steps put these amounts back.
    const double vP = c.At(k.p), vS = c.At(k.s), vT = c.At(k.t);
    if (n > 4)
        share = std::max(0.0, 0.25 - 0.01 * c.Max(4, -1));
    auto keepOnly = [&](int32_t index) {
        const double v = c.At(index);
        c.Fill(0);
        c[index] = v;
    };
    auto keepTwo = [&]() {
        c.Fill(0);
        c[k.s] = std::max(vS, o.At(k.s) * share);
        c[k.p] = std::max(vP, o.At(k.p) * share);
    };
    if (flags & kPurePrimaries) {
        c.Fill(0);
        c[k.p] = vP;
    }
    if ((flags & kPureC && k.p == 0) || (flags & kPureM && k.p == 1) || (flags & kPureY && k.p == 2))
        keepOnly(k.p);
    if (flags & kPureSecondaries) {
        // Clears only C, M and Y before the two strongest inks return. Black and extra inks
        // survive here unless they are traces, whereas keepTwo wipes every channel.
        c.Fill(0, 0, 2);
        c[k.s] = std::max(vS, o.At(k.s) * share);
        c[k.p] = std::max(vP, o.At(k.p) * share);
        if (n > 3)
            ClearTraces(c, 3);
    }
    // A pair flag applies only when the weakest ink is the one missing from the pair, so kPureMY
    // needs cyan as the weakest.
    if ((flags & kPureMY && k.t == 0) || (flags & kPureCY && k.t == 1) || (flags & kPureCM && k.t == 2))
        keepTwo();
    // Moves a common part of C, M and Y into black: the second ink for duplex, the weakest for
    // triplex. For (80, 30, 10, 0) triplex gives (70, 20, 0) with black 10, duplex (50, 0, -20)
    // with black 30.
    if (n > 3 && (flags & (kDuplex | kTriplex))) {
        const double top = c.Max(0, 2);
        const double h = (flags & kDuplex) ? vS : vT;
        for (int32_t i = 0; i < 3; ++i)
            c[i] -= h;
        c[3] = Overprint(h, c.At(3));
        if (n > 4)
            ClearTraces(c, 4);
        // Scaling brings the strongest ink back to its former amount, so 70 and 20 become 80 and
        // about 23. For three equal inks nothing is left to scale, and the test avoids a division
        // by zero.
        const double largest = c.Max(0, 2);
        if (largest > 0)
            for (int32_t i = 0; i < 3; ++i)
                c[i] *= top / largest;
    }
    if (n > 3 && (flags & kPreserveZeroBlack))
        c[3] = 0;
}

}  // namespace HLColorExceptionsLocal

// Works on ink amounts throughout: an RGB colour is turned into CMY first and back near the end.
// The source serves to rank the inks and to supply their least amounts. A colour with fewer than
// three channels, or a call with neither flags nor mode, returns unchanged.
HLVector HLPurifyColor(const HLVector& color, const HLVector& source, int32_t flags, int32_t mode)
{
    const int32_t n = color.GetDim();
    if (n < 3 || (flags == 0 && mode == 0))
        return color;
    const bool rgb = color.GetColorType() == kRGB;
    HLVector c = AsCMY(color);
    if (flags & (kPrimaryFamily | kSecondaryFamily))
        PurifyStructure(c, source, flags, mode);
    if (flags & kMaxCMY) {
        // Black is set aside so that it neither counts as the largest ink nor gets scaled: (40,
        // 20, 0) with black 10 becomes (100, 50, 0) with black still 10. A colour without ink is
        // left alone.
        const double black = n > 3 ? c.At(3) : 0;
        if (n > 3)
            c[3] = 0;
        const double largest = c.Max();
        if (largest > 0)
            c *= 100 / largest;
        if (n > 3)
            c[3] = black;
    }
    HLLimitColor(c, 0);
    if (rgb)
        c = HLColorConvert(kRGB, c);
    // Comes after the way back to RGB because the thresholds belong to the final scale. An ink of
    // 1 goes to 0 and one of 98 to 100; in RGB the limits are 2 and 253.
    if (flags & kClipToEdge) {
        const double low = rgb ? 2 : 1, high = rgb ? 253 : 98, full = rgb ? 255 : 100;
        for (int32_t i = 0; i < n; ++i) {
            if (c.At(i) <= low)
                c[i] = 0;
            else if (c.At(i) >= high)
                c[i] = full;
        }
    }
    return c;
}

// ---- the transform ----

HLColorException::HLColorException(HLColorType srcType, HLColorType dstType)
{
    areas_.SetGrowthStep(10000);
    SetColorTypes(srcType, dstType);
}

HLColorException::~HLColorException() = default;

// Members are listed by hand, so a new setting has to be added here or worker copies will lack it.
// The kept source part is not in the list; a copy works out its own.
HLColorException::HLColorException(const HLColorException& other)
    : HLRefTrafo(other),
      flags_(other.flags_),
      inkChannelMode_(other.inkChannelMode_),
      tolerance_(other.tolerance_),
      srcWhite_(other.srcWhite_),
      srcBlackOnly_(other.srcBlackOnly_),
      srcFullBlack_(other.srcFullBlack_),
      srcCyan_(other.srcCyan_),
      srcMagenta_(other.srcMagenta_),
      srcYellow_(other.srcYellow_),
      srcRed_(other.srcRed_),
      srcGreen_(other.srcGreen_),
      srcBlue_(other.srcBlue_),
      dstWhite_(other.dstWhite_),
      dstBlackOnly_(other.dstBlackOnly_),
      dstFullBlack_(other.dstFullBlack_),
      srcLinearization_(other.srcLinearization_),
      dstLinearization_(other.dstLinearization_),
      greyCurve_(other.greyCurve_),
      areas_(other.areas_),
      tacMin_(other.tacMin_),
      tacMax_(other.tacMax_)
{
    inkLimit_.TakeLimitsOf(other.inkLimit_);
}

HLTrafo* HLColorException::MakeWorkerCopy(HLWorkerCopies& copies)
{
    // A derived class would be cut down to this class by the copy and lose its overrides, so only
    // an object of exactly this type gets a worker copy.
    if (typeid(*this) != typeid(HLColorException))
        return nullptr;
    return WithWorkerRef(new HLColorException(*this), copies);
}

int32_t HLColorException::GetSrcDim() const
{
    // The types and channel counts are not stored separately. The white colours carry them, so
    // these getters follow whatever types MakeWorkColors was last called with.
    return srcWhite_.GetDim();
}

int32_t HLColorException::GetDstDim(int32_t) const
{
    return dstWhite_.GetDim();
}

HLColorType HLColorException::GetSrcType() const
{
    return srcWhite_.GetColorType();
}

HLColorType HLColorException::GetDstType(HLColorType) const
{
    return dstWhite_.GetColorType();
}

// Linearizations and the grey curve belong to the old types and are dropped, so SetLinearizations
// has to come after this call.
void HLColorException::SetColorTypes(HLColorType srcType, HLColorType dstType)
{
    sourcePart_.valid = false;
    srcLinearization_.Set(nullptr, false);
    dstLinearization_.Set(nullptr, false);
    greyCurve_.Set(nullptr, false);
    MakeWorkColors(srcType, dstType);
}

namespace HLColorExceptionsLocal {

// The colour of a type that is not a colour type of the engine carries the type and no values.
HLVector TypedOrEmpty(HLColorType type, HLVector (*make)(HLColorType))
{
    if (HLIsKnownColorType(type))
        return make(type);
    HLVector v;
    v.SetColorType(type);
    return v;
}

void Rebuild(HLVector& v, HLColorType type, HLVector (*make)(HLColorType))
{
    // Rebuilding only on a change of type keeps the call for every colour cheap. The second test
    // catches a colour that already carries the right type but has no values yet.
    if (v.GetColorType() != type || (v.GetDim() == 0 && HLIsKnownColorType(type)))
        v = TypedOrEmpty(type, make);
}

HLVector BlackOnly(HLColorType type) { return HLBlackOfType(type, 2); }
HLVector FullBlack(HLColorType type) { return HLBlackOfType(type, 0); }
// Turns a maker without arguments into the signature Rebuild expects. The maker is a template
// argument, so a plain function pointer is enough.
template <HLVector (*Rgb)()>
HLVector FromRGB(HLColorType type)
{
    return HLColorConvert(type, Rgb());
}

}  // namespace HLColorExceptionsLocal

// ApplyExceptions calls this for each colour, so the special colours always match the types of the
// data in hand.
void HLColorException::MakeWorkColors(HLColorType srcType, HLColorType dstType)
{
    Rebuild(srcWhite_, srcType, HLWhiteOfType);
    Rebuild(srcBlackOnly_, srcType, BlackOnly);
    Rebuild(srcFullBlack_, srcType, FullBlack);
    Rebuild(srcCyan_, srcType, FromRGB<HLMakeRGBCyan>);
    Rebuild(srcMagenta_, srcType, FromRGB<HLMakeRGBMagenta>);
    Rebuild(srcYellow_, srcType, FromRGB<HLMakeRGBYellow>);
    Rebuild(srcRed_, srcType, FromRGB<HLMakeRGBRed>);
    Rebuild(srcGreen_, srcType, FromRGB<HLMakeRGBGreen>);
    Rebuild(srcBlue_, srcType, FromRGB<HLMakeRGBBlue>);
    Rebuild(dstWhite_, dstType, HLWhiteOfType);
    Rebuild(dstBlackOnly_, dstType, BlackOnly);
    Rebuild(dstFullBlack_, dstType, FullBlack);
}

// Each pointer may be null: the mapping and the grey handling test for it and then go without the
// curve. The one adopt flag applies to all three.
void HLColorException::SetLinearizations(HLColorLinearization* source, HLColorLinearization* destination,
                                         HLCurveLinearization* grey, bool adopt)
{
    sourcePart_.valid = false;
    srcLinearization_.Set(source, adopt);
    dstLinearization_.Set(destination, adopt);
    greyCurve_.Set(grey, adopt);
}

void HLColorException::SetInkLimits(const HLVector& limits, double totalInk)
{
    sourcePart_.valid = false;
    // Empty limits leave the channel limits as they were and change only the total. The black
    // channel is set to 100 in a copy, so no limit below full black applies to it.
    if (limits.GetDim() > 0) {
        HLVector l = limits;
        if (l.GetDim() > 3)
            l[3] = 100;
        inkLimit_.SetLimits(l);
    }
    inkLimit_.SetInkTotal(totalInk);
    inkLimit_.SetFlags(3);
}

bool HLColorException::IsRequired(int32_t flags, int32_t mode, const HLString& options)
{
    return (flags & ~HLExceptionFlags::kPassive) != 0 || (mode != 0 && mode != 1) || !options.IsEmpty();
}

bool HLColorException::IsActive() const
{
    // A total-ink range alone claims colours as well, so it keeps the transform working.
    return !areas_.IsEmpty() || (tacMax_ > 0 && tacMax_ > tacMin_) ||
           IsRequired(flags_, inkChannelMode_, HLString());
}

// A linear slope from 1 at distance 0 to 0 at the width; the sign does not matter. Distance 10 at
// width 40 gives 0.75. The zero test comes first, so a width of 0 means that only an exact hit
// counts and nothing is divided by 0.
double HLColorException::Falloff(double distance, double width) const
{
    const double a = std::fabs(distance);
    if (a <= 0)
        return 1;
    if (a < width)
        return 1 - a / width;
    return 0;
}

HLVector HLColorException::Limited(const HLVector& c)
{
    return inkLimit_.DoTrafo(c);
}

void HLColorException::ClipToEdge(HLVector& out, bool respect)
{
    if (!Has(kClipToEdge))
        return;
    // Lifting an ink from 98 to 100 can push the total over the limit, hence the second limiting
    // step when the limit is to be respected.
    out = HLPurifyColor(out, out, kClipToEdge, 0);
    if (respect)
        out = Limited(out);
}

// ---- options and area weights ----

void HLColorException::SetOptions(const HLString& options)
{
    sourcePart_.valid = false;
    areas_.RemoveAll();
    // Taken over when a GridSize line is read, so it affects only the Spot lines that come after
    // that line.
    int32_t gridSize = 0;
    int32_t position = 0;
    const int32_t length = options.GetLength();
    HLArray<HLString> words;
    while (position < length) {
        const HLString line = options.GetToken(position, false, "\n\r");
        if (line.IsEmpty())
            continue;
        words.RemoveAll();
        line.SplitAt(words, ' ');
        const int32_t n = words.GetCount();
        // This test checks the index and may be asked about words a short line does not have. The
        // value lambda does not, so the word count must be checked before it is used.
        auto is = [&](int32_t i, const char* word) { return i < n && words[i].CompareNoCase(word) == 0; };
        auto value = [&](int32_t i) { return words[i].ToDouble(); };
        const bool respect = line.Find("IgnoreTAC", 0, true) < 0;
        if (is(0, "GridSize") && n >= 2) {
            gridSize = words[1].ToLong();
            continue;
        }
        // The line gives a type name, one value per channel, then optionally Border and Radius. A
        // line with an unknown type or too few values is skipped without an error.
        if (is(0, "Spot") && n >= 3) {
            const HLColorType type = HLColorTypeFromName(words[1]);
            const int32_t channels = HLColorTypeChannels(type);
            if (!HLIsKnownColorType(type) || n < channels + 2)
                continue;
            HLVector v(channels, type);
            for (int32_t i = 0; i < channels; ++i)
                v[i] = value(i + 2);
            HLExceptionArea area;
            area.low = v;
            area.high = v;
            area.width = tolerance_ * HLColorTypeRange(type);
            area.respectInkLimit = respect;
            // With four channels this is word 6. Border with its value takes two words, so Radius
            // is looked for here and again two words further on. A border of 5 around magenta 100
            // makes a box from 95 to 105 in that channel.
            const int32_t next = channels + 2;
            if (n >= next + 2 && is(next, "Border")) {
                if (is(next + 1, "Auto")) {
                    HLLinearizeGridPoints grid(gridSize > 1 ? gridSize : 11, type, type);
                    grid.GetGridCell(v, area.low, area.high);
                    const double epsilon = 0.001 * HLColorTypeRange(type);
                    // A spot that lies on a face of its grid cell would have the box on one side
                    // only. In such a channel the box becomes a thin symmetric interval instead,
                    // 0.1 to either side for a range of 100.
                    for (int32_t i = 0; i < channels; ++i)
                        if (std::fabs(area.low.At(i) - v.At(i)) < epsilon ||
                            std::fabs(area.high.At(i) - v.At(i)) < epsilon) {
                            area.low[i] = v.At(i) - epsilon;
                            area.high[i] = v.At(i) + epsilon;
                        }
                } else {
                    const double d = value(next + 1);
                    area.low.SubtractScalar(d);
                    area.high.AddScalar(d);
                }
            }
            if (n >= next + 2 && is(next, "Radius"))
                area.radius = value(next + 1);
            if (n >= next + 4 && is(next + 2, "Radius"))
                area.radius = value(next + 3);
            areas_.Add(area);
            continue;
        }
        // Words 2 to 5 are the lower corner and 7 to 10 the upper one, each group led by its type
        // name, which makes eleven words in all.
        if (is(0, "Range") && n >= 11 && is(1, "CMYK") && is(6, "CMYK")) {
            HLExceptionArea area;
            area.low = HLMakeCMYKPaper();
            area.high = HLMakeCMYKPaper();
            for (int32_t i = 0; i < 4; ++i) {
                area.low[i] = value(2 + i);
                area.high[i] = value(7 + i);
            }
            area.width = tolerance_ * 100;
            area.respectInkLimit = respect;
            areas_.Add(area);
            continue;
        }
        if (is(0, "TAC") && n >= 5 && is(1, "Min") && is(3, "Max")) {
            tacMin_ = value(2);
            tacMax_ = value(4);
        }
    }
}

// Returns the largest weight of the total-ink range and the areas. The search ends at weight 1, so
// the first area holding the colour decides whether the ink limit applies. If the total-ink range
// already gives 1, no area is looked at and the limit stays respected.
double HLColorException::GetAreaWeight(const HLVector& color, bool& respectInkLimit) const
{
    respectInkLimit = true;
    double w = 0;
    const double width = tolerance_ * 100;
    if (tacMax_ > 0 && tacMax_ > tacMin_ && HLIsInkColorType(color.GetColorType())) {
        const double s = color.Sum();
        if (s < tacMin_)
            w = std::max(0.0, Falloff(tacMin_ - s, width));
        else if (s <= tacMax_)
            w = 1;
        else
            w = std::max(0.0, Falloff(s - tacMax_, width));
    }
    const int32_t n = color.GetDim();
    for (int32_t a = 0; a < areas_.GetCount() && w < 1; ++a) {
        const HLExceptionArea& area = areas_.GetAt(a);
        if (area.low.GetDim() != n || area.high.GetDim() != n)
            continue;
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double c = color.GetUnchecked(i);
            // The distance to the box in this channel, 0 inside it. The unchecked reads rely on
            // the equal channel counts tested above.
            const double e = c < area.low.GetUnchecked(i)    ? area.low.GetUnchecked(i) - c
                             : c > area.high.GetUnchecked(i) ? c - area.high.GetUnchecked(i)
                                                             : 0;
            sum += e * e;
        }
        // The radius widens the box by a full-weight zone. A colour 5 away from the box with
        // radius 3 is 2 outside, which at width 10 gives 0.8. The slope around the area does not
        // switch the ink limit off; only full membership does.
        const double d = std::sqrt(sum) - area.radius;
        w = std::max(w, d <= 0 ? 1.0 : Falloff(d, area.width));
        if (d <= 0)
            respectInkLimit = area.respectInkLimit;
    }
    return w;
}

// ---- one colour ----

HLVector HLColorException::DoTrafo(const HLVector& in)
{
    // With a reference vector the argument is the result to be corrected and the held vector is
    // its source. Otherwise the argument is the source: the reference transform supplies the
    // result, or without one the source is corrected as its own result.
    if (refVector_.GetDim() > 0)
        return ApplyExceptions(refVector_, in);
    if (HLTrafo* ref = ref_.GetPtr())
        return ApplyExceptions(in, ref->DoTrafo(in));
    return ApplyExceptions(in, in);
}

HLVector HLColorException::ApplyExceptions(const HLVector& s, const HLVector& r)
{
    if (!IsActive())
        return r;
    HLVector f = r;
    HLVector g;
    const HLColorType srcType = s.GetColorType();
    MakeWorkColors(srcType, r.GetColorType());
    const int32_t ns = s.GetDim();
    const int32_t nd = r.GetDim();
    // A search corrects many candidates for the source the transform holds (DoTrafo with a
    // reference vector): what depends on that source alone is kept from one candidate to the
    // next. Any other source is corrected straight through, and so is every source of a class of
    // its own, which may change the mapping or the handler and gets its calls.
    const bool keep = &s == &refVector_ && typeid(*this) == typeid(HLColorException);
    // Sources and results with the same number of channels above four are corrected here and
    // returned at once, so the blend for extra inks further down does not touch them.
    if (ns > 4 && ns == nd && Has(kFilterExceptions)) {
        if (keep)
            return MergeFiltered(s, f, SourcePartOf(s, r, true).weights);
        g = MapSource(s, r);
        return ProcessFiltered(s, f, g);
    }
    if (Has(kFilterExceptions)) {
        // A source that uses an extra ink passes this stage uncorrected.
        if (ns <= 4 || LargestFrom(s, 4) <= 0) {
            if (keep) {
                f = MergeFiltered(s, f, SourcePartOf(s, r, true).weights);
            } else {
                g = MapSource(s, r);
                f = ProcessFiltered(s, f, g);
            }
        }
    } else {
        // MapSourcePurified starts from the values of the result, so nothing of it can be kept
        // between candidates. MapSource reads only the type and channel count of the result, which
        // is what makes its outcome reusable.
        g = Has(kPurify) ? MapSourcePurified(s, r) : keep ? SourcePartOf(s, r, false).mapped : MapSource(s, r);
        if (srcType == kCMY) {
            // The RGB handler works in RGB; its result goes back to the destination's type.
            const HLColorType type = f.GetColorType();
            f = HLColorConvert(type, ProcessRGB(HLColorConvert(kRGB, s), HLColorConvert(kRGB, f), g));
        } else if (srcType == kCMYK) {
            f = ProcessInks(s, f, g);
        } else if (srcType == kGray) {
            f = ProcessGray(s, f, g);
        } else if (srcType == kRGB) {
            f = ProcessRGB(s, f, g);
        } else if (ns >= 4) {
            f = ProcessInks(s, f, g);
        }
    }
    // Extra inks: the transform's result, purified only for pure primaries and secondaries, wins
    // as soon as an extra ink is in play.
    if ((ns >= 3 && nd > 4) || (ns > 4 && nd >= 4)) {
        HLVector l = r;
        const int32_t classes = flags_ ? HLGetPatchClasses(s, 1e-8) : 0;
        if (Has(kPrimaryFamily) && (classes & kPatchCMYPrimary))
            l = HLPurifyColor(l, s, flags_ & kPrimaryFamily, 0);
        if (Has(kSecondaryFamily) && (classes & kPatchSecondary) && (classes & kPatchCMYonly))
            l = HLPurifyColor(l, s, flags_ & kSecondaryFamily, 0);
        // The blend reaches the transform's own result at an extra ink of 10: an amount of 5 takes
        // half of the difference, 10 and more all of it.
        const double e = std::max(ns > 4 ? LargestFrom(s, 4) : 0.0, nd > 4 ? LargestFrom(l, 4) : 0.0);
        if (e > 0)
            f += std::min(0.1 * e, 1.0) * (l - f);
        if (Has(kMaxRGB)) {
            const double width = HLColorTypeRange(srcType) * tolerance_;
            const double m = std::max({0.0, Falloff(s.Distance(srcRed_), width),
                                       Falloff(s.Distance(srcGreen_), width), Falloff(s.Distance(srcBlue_), width)});
            if (m > 0)
                f = HLBlendColors(f, HLPurifyColor(f, s, kMaxCMY | kPureSecondaries | kPreserveZeroBlack, 0), m, 2);
        }
    }
    return f;
}

// The key is the source together with the type and channel count of the result. The setters for
// types, linearizations, ink limits and options clear the valid mark, since mapping and weights
// depend on them. The reference points to the member and is overwritten when another source comes
// in.
const HLColorException::SourcePart& HLColorException::SourcePartOf(const HLVector& s, const HLVector& r,
                                                                   bool filtered)
{
    SourcePart& part = sourcePart_;
    const bool same = part.valid && part.resultType == r.GetColorType() && part.resultDim == r.GetDim() &&
                      part.source.GetColorType() == s.GetColorType() && VectorEqual(part.source, s);
    if (!same) {
        // Cleared before the work starts and set after it, so an exception in between cannot leave
        // a half-filled part marked as valid.
        part.valid = false;
        part.filtered = false;
        part.mapped = MapSource(s, r);
        part.source = s;
        part.resultType = r.GetColorType();
        part.resultDim = r.GetDim();
        part.valid = true;
    }
    // The weights are worked out on first demand, because the unfiltered path needs the mapped
    // colour alone.
    if (filtered && !part.filtered) {
        WeighFiltered(s, part.mapped, r.GetDim(), part.weights);
        part.filtered = true;
    }
    return part;
}

// Takes the source to the destination type without the transform: undo the source curves, convert,
// apply the destination curves, limit. A linearization is skipped when its type differs from the
// colour's type at that point.
HLVector HLColorException::MapSource(const HLVector& s, const HLVector& r)
{
    HLVector m = s;
    if (HLColorLinearization* lin = srcLinearization_.GetPtr())
        if (lin->GetSrcType() == m.GetColorType())
            m = lin->ApplyInverseCurves(m);
    const int32_t ns = s.GetDim();
    const int32_t nr = r.GetDim();
    const HLColorType type = r.GetColorType();
    if (ns <= 3 && nr >= 4) {
        // Black is formed from the part common to C, M and Y, which is then removed from them:
        // (30, 50, 70) becomes (0, 20, 40) with black 30. It is read before the conversion to the
        // destination type.
        m = HLColorConvert(kCMY, m);
        const double k = m.Min();
        m = HLColorConvert(type, m);
        m[3] = k;
        const double grey = m.Min(0, 2);
        for (int32_t i = 0; i < 3; ++i)
            m[i] -= grey;
    } else if (ns >= 4 && nr == 1) {
        // For a destination of one channel only the source's black counts; its chromatic inks are
        // left out.
        const double k = m.At(3);
        m = HLWhiteOfType(type);
        m[0] = k;
    } else {
        m = HLColorConvert(type, m);
    }
    if (HLColorLinearization* lin = dstLinearization_.GetPtr())
        if (lin->GetSrcType() == m.GetColorType())
            m = lin->ApplyCurves(m);
    HLLimitColor(m, 0);
    return m;
}

// Unlike MapSource this begins with the transform's result and bends it towards the ink structure
// of the plainly converted source, held in d.
HLVector HLColorException::MapSourcePurified(const HLVector& s, const HLVector& r)
{
    HLVector out = r;
    const HLColorType type = r.GetColorType();
    const int32_t nd = r.GetDim();
    HLVector d = HLColorConvert(type, s);
    if (nd > 3) {
        double k = d.Min(0, 2);
        if (s.GetColorType() == kRGB) {
            if (k >= 99.9) {
                if (Has(kPureBlack))
                    d = dstBlackOnly_;
                else if (Has(kFullBlack))
                    d = dstFullBlack_;
            } else if (Has(kLinearizeGray | kIgnoreGray)) {
                for (int32_t i = 0; i < 3; ++i)
                    d[i] -= k;
                d[3] = Overprint(k, d.At(3));
            }
            // Taken again because the branches above may have replaced d or removed its grey part,
            // and the next two tests depend on the new minimum.
            k = d.Min(0, 2);
        }
        // The source has black but not all three inks, so the grey part of the result moves into
        // black. With no black and a grey part of 20, black becomes 20, an ink of 20 falls to
        // about 2 and one of 60 to about 51. Using 110 instead of 100 keeps the divisor at 10 or
        // more even for full black.
        if (k <= 0 && d.At(3) > 0) {
            const double q = out.Min(0, 2);
            const double b = out.At(3);
            const double b2 = Overprint(b, q);
            for (int32_t i = 0; i < 3; ++i)
                out[i] = 100 - (110 - b) * (100 - out.At(i)) / (110 - b2);
            out[3] = b2;
        }
        // The opposite case: the source builds its grey from C, M and Y without black, so the
        // result's black is printed into those inks. They must be computed before black is
        // cleared.
        if (k > 0 && d.At(3) <= 0) {
            for (int32_t i = 0; i < 3; ++i)
                out[i] = Overprint(out.At(i), out.At(3));
            out[3] = 0;
        }
    }
    // Contamination caps: no channel grows far beyond what the source asks for.
    for (int32_t i = 0; i < nd && i < d.GetDim(); ++i) {
        // An ink the source lacks has a cap of 0 and vanishes. A source amount of 10 allows 14,
        // and with a source black of 50 it allows 34. In RGB the bound is a floor: 205 may not
        // drop below 165, and 255 stays 255.
        const double di = d.At(i);
        if (type == kRGB) {
            out[i] = std::max(out.At(i), di - 0.016 * (255 - di) * (255 - di));
        } else {
            double cap = di + 0.04 * di * di;
            if (nd > 3)
                cap += 0.04 * di * d.At(3);
            out[i] = std::min(out.At(i), cap);
        }
    }
    const double range = HLColorTypeRange(s.GetColorType());
    if (Has(kPureWhite)) {
        // Width 0 limits this to the exact source white, while black below has a slope of 5
        // percent of the range.
        const double w = Falloff(s.Distance(srcWhite_), 0);
        out += w * (dstWhite_ - out);
    }
    if (Has(kPureBlack)) {
        const double w = Falloff(s.Distance(srcBlackOnly_), 0.05 * range);
        out += w * (dstBlackOnly_ - out);
    }
    if (Has(kFullCMY | kFullRGB | kMaxCMY | kMaxRGB)) {
        const double width = std::max(tolerance_, 0.3) * range;
        double w = 0;
        if (Has(kFullCMY | kMaxCMY))
            w = std::max({w, Falloff(s.Distance(srcCyan_), width), Falloff(s.Distance(srcMagenta_), width),
                          Falloff(s.Distance(srcYellow_), width)});
        if (Has(kFullRGB | kMaxRGB))
            w = std::max({w, Falloff(s.Distance(srcRed_), width), Falloff(s.Distance(srcGreen_), width),
                          Falloff(s.Distance(srcBlue_), width)});
        if (w > 0) {
            // The full flags aim at the source's own colour. With the max flags alone the target
            // is the result itself, reduced to its two main inks and scaled until the stronger one
            // reaches 100.
            const HLVector target = Has(kFullCMY | kFullRGB)
                                        ? d
                                        : HLPurifyColor(out, s, kMaxCMY | kPureSecondaries | kPreserveZeroBlack, 0);
            out += w * (target - out);
        }
    }
    HLLimitColor(out, 0);
    return out;
}

// Both colours are corrections of the same original, and each channel keeps the one that moved
// further: with 50 as the original, 40 and 70 give 70. On a tie the first stays, so several
// corrections combine without being added up.
HLVector HLColorException::PickLargerChange(const HLVector& o, const HLVector& m, const HLVector& t) const
{
    HLVector result = m;
    for (int32_t i = 0; i < result.GetDim(); ++i)
        if (std::fabs(o.At(i) - t.At(i)) > std::fabs(o.At(i) - m.At(i)))
            result[i] = t.At(i);
    return result;
}

// ---- data sets ----

HLMatrix HLColorException::ApplyExceptionsMatrix(const HLMatrix& sources, const HLMatrix& results)
{
    HLMatrix out = results;
    // Columns without a partner are not corrected; surplus result columns keep their values.
    const int32_t n = std::min(sources.GetWidth(), results.GetWidth());
    for (int32_t i = 0; i < n; ++i)
        out.SetCol(i, ApplyExceptions(sources.GetCol(i), results.GetCol(i)));
    return out;
}

// Finds the samples by experiment: the data are disturbed slightly, corrected with the data as
// source, and a sample that moves is one the exceptions act on. The flag unchangedWanted selects
// the rest instead.
HLArray<int32_t>& HLColorException::FindExceptionSamples(HLArray<int32_t>& indices, const HLMatrix& data,
                                                         bool unchangedWanted)
{
    indices.RemoveAll();
    indices.SetGrowthStep(10000);
    // The flags come back also when a pass throws.
    struct FlagsGuard
    {
        HLColorException& e;
        const int32_t flags;
        ~FlagsGuard() { e.SetFlags(flags); }
    } guard{*this, GetFlags()};
    // Without these two flags grey data reach ProcessGray. The guard puts the flags back on every
    // way out, including the early return below.
    if (data.GetColorType() == kGray)
        SetFlags(guard.flags & ~(kFilterExceptions | kPurify));
    const int32_t n = data.GetWidth();
    if (n <= 0 || data.GetHeight() <= 0)
        return indices;
    const double low = data.Min();
    const double high = data.Max();
    HLMatrix p = data;
    p.Detach();
    for (int32_t r = 0; r < p.GetHeight(); ++r)
        for (int32_t c = 0; c < n; ++c) {
            double& v = *p.GetUncheckedPtr(r, c);
            // A value of 50 becomes 48, or 42 in the first row. The different shift of the first
            // channel keeps the disturbed colour from staying neutral.
            v = v * 0.9 + 3 - (r == 0 ? 6 : 0);
        }
    p.Limit(low, high);
    const HLMatrix corrected = ApplyExceptionsMatrix(data, p);
    for (int32_t i = 0; i < n; ++i) {
        const double e = p.GetCol(i).Distance(corrected.GetCol(i));
        if (unchangedWanted ? e <= 0.01 : e > 0.01)
            indices.Add(i);
    }
    return indices;
}

// ---- handlers by source type ----

double HLColorException::SpecialColorWeight(const HLVector& s, HLVector& t, double w, double w0, bool rgbSource)
{
    // Besides the returned weight, this method moves the target t in place. Each pull starts from
    // the t the previous one left, so the order of the special colours matters where their zones
    // overlap.
    auto towardsSource = [&](double v) {
        if (v > 0)
            t += v * (HLColorConvert(t.GetColorType(), s) - t);
    };
    auto near = [&](const HLVector& special) { return Falloff(s.Distance(special), w0); };
    if (Has(rgbSource ? kPureBlack | kFullBlack : kPureBlack)) {
        const double v = near(srcBlackOnly_);
        w = std::max(w, v);
        // An RGB source's black goes to the destination's black ink, an ink source's stays as it is.
        if ((dstBlackOnly_.GetDim() > 3) == rgbSource)
            t += v * (dstBlackOnly_ - t);
        else
            towardsSource(v);
    }
    if (Has(kPureWhite))
        w = std::max(w, Falloff(s.Distance(srcWhite_), 0));
    for (const HLVector* special : {&srcCyan_, &srcMagenta_, &srcYellow_, &srcRed_, &srcGreen_, &srcBlue_}) {
        const bool cmy = special == &srcCyan_ || special == &srcMagenta_ || special == &srcYellow_;
        if (Has(cmy ? kFullCMY : kFullRGB)) {
            const double v = near(*special);
            w = std::max(w, v);
            towardsSource(v);
        }
    }
    // The max flags raise only the weight and leave the target where it is. For an RGB source the
    // primaries contribute at most 0.6 through this flag, so part of the transform's result
    // remains.
    const double factor = rgbSource ? 0.6 : 1;
    if (Has(kMaxCMY))
        w = std::max(w, factor * std::max({0.0, near(srcCyan_), near(srcMagenta_), near(srcYellow_)}));
    if (Has(kMaxRGB))
        w = std::max({w, near(srcRed_), near(srcGreen_), near(srcBlue_)});
    return w;
}

// The last steps of the ink and per-channel handlers on the corrected colour: the limits the
// source inks (its CMY form for RGB) and black set, the edge clip and the full blacks.
void HLColorException::FinishCorrection(HLVector& out, const HLVector& s, const HLVector& inks, double k,
                                        bool respect)
{
    const bool black = out.GetDim() > 3;
    // No chromatic ink may exceed the source's amount. If the source lacks at least one of the
    // three, its black becomes the upper bound for the result's black as well.
    if (Has(kLimitPrimaries) && black && inks.GetDim() >= 3) {
        for (int32_t i = 0; i < 3; ++i)
            out[i] = std::min(out.At(i), inks.At(i));
        if (inks.Min(0, 2) <= 0)
            out[3] = std::min(out.At(3), k);
    }
    ClipToEdge(out, respect);
    if (Has(kPreserveZeroBlack) && black) {
        // Black beyond four times the source's black goes into C, M and Y.
        const double e = out.At(3) - 4 * k;
        if (e > 0) {
            for (int32_t i = 0; i < 3; ++i)
                out[i] = Overprint(e, out.At(i));
            out[3] -= e;
        }
    }
    // Full black is replaced last, so neither the limits nor the edge clip alter it. When both
    // flags are set, the second assignment wins.
    if (Has(kFullBlackToBlack) && s.Distance(srcFullBlack_) < 0.1)
        out = dstBlackOnly_;
    if (Has(kFullBlack) && s.Distance(srcFullBlack_) < 0.1)
        out = dstFullBlack_;
}

HLVector HLColorException::ProcessGray(const HLVector& s, const HLVector& f, const HLVector& g)
{
    HLVector out = f;
    HLVector t = g;
    bool respect = true;
    double w = std::max(0.0, GetAreaWeight(s, respect));
    const double width = tolerance_ * 100;
    const double grey = s.At(0);
    // The closer the grey is to 100, the more the target turns into black ink alone.
    if (Has(kPureBlack | kFullBlack | kPreserve100Black)) {
        const double b = Falloff(std::fabs(100 - grey), width);
        w = std::max(w, b);
        t += b * (dstBlackOnly_ - t);
    }
    if (Has(kPureWhite))
        w = std::max(w, Falloff(std::fabs(grey), 0));
    bool blend = true;
    if (Has(kIgnoreGray | kLinearizeGray)) {
        // Places the target on the line between paper and black ink: a grey of 40 gives 0.4 of
        // black and 0.6 of white. The curve bends that position unless kIgnoreGray is set. The
        // weight becomes 1, so this replaces the transform's result for every grey.
        double a = grey / 100;
        if (!Has(kIgnoreGray) && greyCurve_.IsValid())
            a = greyCurve_->Apply(a);
        t = a * dstBlackOnly_ + (1 - a) * dstWhite_;
        w = 1;
    } else if (w <= 0) {
        blend = false;
    }
    if (blend) {
        if (respect)
            t = Limited(t);
        out = HLBlendColors(out, t, w, 2);
    }
    ClipToEdge(out, respect);
    return out;
}

HLVector HLColorException::ProcessRGB(const HLVector& s, const HLVector& f, const HLVector& g)
{
    const double lo = s.Min();
    const double hi = s.Max();
    const double dR = 255 - s.At(0), dG = 255 - s.At(1), dB = 255 - s.At(2);
    const double w0 = tolerance_ * 255;
    // The zones shrink where a fixed width would reach too far: the grey zone towards white, the
    // chromatic zone towards neutral colours. With a highest channel of 250 the grey zone is at
    // most 5 wide.
    const double greyWidth = std::min({w0, 255 - hi, 50.0});
    const double chromaWidth = std::min(w0, hi - lo);
    HLVector out = f;
    HLVector t = g;
    bool respect = true;
    double w = std::max(0.0, GetAreaWeight(s, respect));
    w = SpecialColorWeight(s, t, w, w0, true);
    // The sum without the lowest and highest channel is the middle one, found without sorting. The
    // weight rises as the two darkest channels approach 0.
    if (Has(kDuplex))
        w = std::max(w, Falloff(s.At(0) + s.At(1) + s.At(2) - lo - hi, w0));
    if (Has(kTriplex))
        w = std::max(w, Falloff(lo, w0));
    // Cyan leaves green and blue at 255, so the distance is what those two lack. A pair such as
    // magenta and yellow has a single unwanted ink, and the lack of red alone measures it.
    if (Has(kPurePrimaries | kPureC))
        w = std::max(w, Falloff(std::hypot(dB, dG), chromaWidth));
    if (Has(kPurePrimaries | kPureM))
        w = std::max(w, Falloff(std::hypot(dB, dR), chromaWidth));
    if (Has(kPurePrimaries | kPureY))
        w = std::max(w, Falloff(std::hypot(dG, dR), chromaWidth));
    if (Has(kPureSecondaries | kPureMY))
        w = std::max(w, Falloff(dR, chromaWidth));
    if (Has(kPureSecondaries | kPureCY))
        w = std::max(w, Falloff(dG, chromaWidth));
    if (Has(kPureSecondaries | kPureCM))
        w = std::max(w, Falloff(dB, chromaWidth));
    // Multiplying by 4 makes the grey zone four times narrower for destinations with four or more
    // channels: a width of 40 then ends at a deviation of 10.
    const double n = CenteredNorm(s) * (f.GetDim() >= 4 ? 4 : 1);
    if (Has(kIgnoreGray)) {
        w = std::max(w, Falloff(n, greyWidth));
    } else if (Has(kLinearizeGray)) {
        const double v = Falloff(n, greyWidth);
        w = std::max(w, v);
        if (v > 0 && t.GetDim() > 3) {
            // Black comes from the mean of the lowest and highest channel: both at 51 give 0.8,
            // hence 80 percent. The weight v blends it with the black already in the target.
            double k = 1 - (hi + lo) / 510;
            if (greyCurve_.IsValid())
                k = greyCurve_->Apply(k);
            t[3] = (1 - v) * t.At(3) + v * 100 * k;
        }
    }
    if (w > 0)
        out = HLBlendColors(out, t, w, 2);
    ClipToEdge(out, respect);
    return out;
}

HLVector HLColorException::ProcessInks(const HLVector& s, const HLVector& f, const HLVector& g)
{
    const double c = s.At(0), m = s.At(1), y = s.At(2), k = s.At(3);
    const double lo3 = std::min({c, m, y});
    const double hi3 = std::max({c, m, y});
    const double mid = c + m + y - lo3 - hi3;
    const double w0 = tolerance_ * 100;
    const double largest = s.Max();
    // A light colour gets narrow zones, since the width never exceeds its largest ink, or for
    // chromaWidth the spread of C, M and Y. A fixed width would take faint tints for greys or pure
    // inks.
    const double greyWidth = std::min({largest, 40.0, w0});
    const double chromaWidth = std::min(w0, hi3 - lo3);
    const double inkWidth = std::min(largest, w0);
    HLVector out = f;
    HLVector t = g;
    bool respect = true;
    double w = std::max(0.0, GetAreaWeight(s, respect));
    // Written into the result and not into the target, so solid black is set even when no weight
    // applies later.
    if (Has(kBlackOverprint) && k > 99.6 && out.GetDim() > 3) {
        out[3] = 100;
        if (respect)
            out = Limited(out);
    }
    if (Has(kPreserve100Black))
        w = std::max(w, Falloff(100 - k, 0));
    w = SpecialColorWeight(s, t, w, w0, false);
    auto norm3 = [](double a, double b, double d) { return std::sqrt(a * a + b * b + d * d); };
    if (Has(kPurePrimaries | kPureC))
        w = std::max(w, Falloff(norm3(y, m, k), chromaWidth));
    if (Has(kPurePrimaries | kPureM))
        w = std::max(w, Falloff(norm3(y, c, k), chromaWidth));
    if (Has(kPurePrimaries | kPureY))
        w = std::max(w, Falloff(norm3(m, c, k), chromaWidth));
    if (Has(kPureSecondaries | kPureMY))
        w = std::max(w, Falloff(std::hypot(k, c), chromaWidth));
    if (Has(kPureSecondaries | kPureCY))
        w = std::max(w, Falloff(std::hypot(k, m), chromaWidth));
    if (Has(kPureSecondaries | kPureCM))
        w = std::max(w, Falloff(std::hypot(k, y), chromaWidth));
    // Duplex asks that the two weaker chromatic inks vanish and leaves black out of the measure.
    // Triplex looks at the weakest alone, and the variant below the ink total applies only to
    // sources whose sum fits under it.
    if (Has(kDuplex))
        w = std::max(w, Falloff(std::hypot(mid, lo3), inkWidth));
    if (Has(kTriplex) || (Has(kTriplexBelowTAC) && inkLimit_.GetInkTotal() >= s.Sum()))
        w = std::max(w, Falloff(lo3, inkWidth));
    if (Has(kIgnoreGray | kLinearizeGray)) {
        // Grey means black without C, M and Y here. With kIgnoreGray the source's black goes into
        // the target unchanged, in place of the mapped one.
        w = std::max(w, Falloff(norm3(m, c, y), greyWidth));
        if (Has(kIgnoreGray) && t.GetDim() >= 4)
            t[3] = k;
    }
    if (w > 0) {
        if (respect)
            t = Limited(t);
        out = HLBlendColors(out, t, w, 2);
    }
    FinishCorrection(out, s, s, k, respect);
    return out;
}

// ---- the per-channel handler ----

namespace HLColorExceptionsLocal {

// The colour without black and without its largest ink, black restored afterwards.
HLVector WithoutLargestInk(const HLVector& u)
{
    HLVector v = u;
    const double black = v.At(3);
    v[3] = 0;
    ZeroLargest(v);
    v[3] = black;
    return v;
}

// The colour with the channels that the mapped source lacks cleared.
HLVector WithoutChannelsAbsentFrom(const HLVector& o, const HLVector& l)
{
    HLVector t = o;
    for (int32_t i = 0; i < t.GetDim() && i < l.GetDim(); ++i)
        if (l.At(i) <= 0)
            t[i] = 0;
    return t;
}

}  // namespace HLColorExceptionsLocal

// The work is split by what it depends on: the weights need the source and only the channel count
// of the result, the merge needs the result itself. That lets ApplyExceptions keep the weights
// while a search varies the result.
HLVector HLColorException::ProcessFiltered(const HLVector& s, const HLVector& f, const HLVector& g)
{
    FilteredSource w;
    WeighFiltered(s, g, f.GetDim(), w);
    return MergeFiltered(s, f, w);
}

void HLColorException::WeighFiltered(const HLVector& s, const HLVector& g, int32_t nd, FilteredSource& w)
{
    const HLVector K = AsCMY(s);
    const int32_t ns = K.GetDim();
    const double k = ns >= 4 ? K.At(3) : ns == 1 ? K.At(0) : 0;
    const bool extraInks = (inkChannelMode_ & 1) != 0;
    HLVector l = g;
    HLVector u;

    // Widths.
    const double tol = tolerance_ * 100;
    // A second tolerance in the scale of the source, since the chromatic special colours are
    // compared in the source's own type and not in its ink form.
    const double tolS = tolerance_ * HLColorTypeRange(s.GetColorType());
    u = K;
    ZeroLargest(u);
    // The width is at most the second largest ink. For (80, 5, 0, 0) the inks beside cyan have a
    // norm of 5, which is not below the width, so the weight is 0; for (80, 0, 0, 0) it is 1. The
    // filter thus accepts exact single inks, not near ones.
    const double wP = std::min(Largest(u), tol);
    ZeroLargest(u);
    const double wS = std::min(Largest(u), tol);
    double wG, wD, wT;
    u = K;
    if (ns > 3) {
        u[3] = 0;
        wG = std::min({Largest(u), 40.0, tol});
        ZeroLargest(u);
        wD = std::min(Largest(u), tol);
        ZeroLargest(u);
        wT = std::min(Largest(u), tol);
    } else {
        wG = std::min({Largest(u) - u.Min(), 40.0, tol});
        wD = std::min(tol, 100 - Largest(u));
        ZeroLargest(u);
        wT = std::min(tol, 100 - Largest(u));
    }

    // Preparation of the mapped source.
    if (ns > 3) {
        if (Has(kBlackOverprint | kPreserve100Black) && k > 99.6 && nd > 3)
            l[3] = 100;
        if (nd > 3)
            l = Limited(l);
    }

    // Single weights.
    double G = 0, B = 0, Wh = 0, R = 0, Gr = 0, Bl = 0, C = 0, M = 0, Y = 0, N = 0, O = 0, D = 0, T = 0;
    bool respect = true;
    const double A = std::max(0.0, GetAreaWeight(K, respect));
    if (Has(kLinearizeGray | kIgnoreGray)) {
        // A source of one channel is grey by nature. Three channels are measured by their
        // deviation from neutral, four or more by how much chromatic ink they hold beside black.
        if (ns < 3) {
            G = 1;
        } else if (ns == 3) {
            G = std::max(0.0, Falloff(CenteredNorm(K), wG));
        } else {
            u = K;
            u[3] = 0;
            G = std::max(0.0, Falloff(u.Norm(), wG));
        }
    }
    const bool rgb = s.GetColorType() == kRGB;
    // K holds an RGB source as CMY, so it has to be compared with a black of type CMY;
    // srcBlackOnly_ would be in RGB.
    if (Has(kPureBlack))
        B = std::max(0.0, Falloff(K.Distance(rgb ? HLBlackOfType(kCMY, 2) : srcBlackOnly_), tol));
    if (Has(kPureWhite))
        Wh = std::max(0.0, Falloff(K.Distance(rgb ? HLWhiteOfType(kCMY) : srcWhite_), 0));
    if (ns > 2) {
        // Stretching the distance by 1.3 narrows the zone: a tolerance of 13 ends at a distance of
        // 10.
        auto near = [&](const HLVector& special) { return Falloff(1.3 * s.Distance(special), tolS); };
        if (Has(kMaxCMY)) {
            const double factor = rgb ? 0.6 : 1;
            C = std::max(0.0, factor * near(srcCyan_));
            M = std::max(0.0, factor * near(srcMagenta_));
            Y = std::max(0.0, factor * near(srcYellow_));
        }
        if (Has(kFullCMY)) {
            C = std::max(C, near(srcCyan_));
            M = std::max(M, near(srcMagenta_));
            Y = std::max(Y, near(srcYellow_));
        }
        if (Has(kMaxRGB)) {
            R = std::max(0.0, near(srcRed_));
            Gr = std::max(0.0, near(srcGreen_));
            Bl = std::max(0.0, near(srcBlue_));
        }
        if (Has(kFullRGB)) {
            R = std::max(R, near(srcRed_));
            Gr = std::max(Gr, near(srcGreen_));
            Bl = std::max(Bl, near(srcBlue_));
        }
        // The norm of what is left once the given channels are cleared.
        auto rest = [&](int32_t a, int32_t b) {
            u = K;
            u[a] = 0;
            if (b >= 0)
                u[b] = 0;
            return u.Norm();
        };
        if (Has(kPurePrimaries | kPureC))
            N = std::max(N, Falloff(rest(0, -1), wP));
        if (Has(kPurePrimaries | kPureM))
            N = std::max(N, Falloff(rest(1, -1), wP));
        if (Has(kPurePrimaries | kPureY))
            N = std::max(N, Falloff(rest(2, -1), wP));
        if (Has(kPureSecondaries | kPureMY))
            O = std::max(O, Falloff(rest(1, 2), wS));
        if (Has(kPureSecondaries | kPureCY))
            O = std::max(O, Falloff(rest(0, 2), wS));
        if (Has(kPureSecondaries | kPureCM))
            O = std::max(O, Falloff(rest(0, 1), wS));
        if (ns > 4 && extraInks) {
            // With the extra inks enabled any ink but black may be the main one. Black stays in
            // the remainder and so counts as an impurity; stripping once more tests for a pure
            // pair.
            u = WithoutLargestInk(K);
            if (Has(kPurePrimaries))
                N = std::max(N, Falloff(u.Norm(), wP));
            if (Has(kPureSecondaries)) {
                u = WithoutLargestInk(u);
                O = std::max(O, Falloff(u.Norm(), wS));
            }
        }
    }

    // Duplex and triplex weights.
    if (ns > 3 && Has(kDuplex | kTriplex | kTriplexBelowTAC)) {
        u = K;
        u[3] = 0;
        const int32_t P = u.MaxIndex();
        u[P] = 0;
        // Black was cleared above, so one ink plus any amount of black is a full duplex. Unless
        // extra inks are enabled, the main ink has to be C, M or Y.
        if (Has(kDuplex) && (P <= 2 || extraInks))
            D = std::max(0.0, Falloff(u.Norm(), wD));
        if (Has(kTriplex) || (Has(kTriplexBelowTAC) && inkLimit_.GetInkTotal() >= K.Sum())) {
            const int32_t S = u.MaxIndex();
            u[S] = 0;
            if ((P <= 2 && S <= 2) || extraInks)
                T = std::max(0.0, Falloff(u.Norm(), wT));
        }
        // A single ink is the primaries' business, not the duplex's.
        const double e = Falloff(WithoutLargestInk(K).Norm(), std::min(wP, 10.0));
        D *= 1 - e;
        // Near the solid red, green and blue the triplex gives way as well, and what it loses
        // raises the weight of the two-ink correction.
        const double e2 = std::max({e, R, Gr, Bl});
        T *= 1 - e2;
        O = std::max(O, e2);
    } else if (ns == 3 && Has(kDuplex | kTriplex)) {
        // Inverts the inks and drops the largest remainder, which belongs to the weakest ink. What
        // is left is 0 when the two strongest inks are solid; triplex drops one more and looks at
        // the strongest alone.
        u = K;
        for (int32_t i = 0; i < 3; ++i)
            u[i] = 100 - u.At(i);
        ZeroLargest(u);
        if (Has(kDuplex))
            D = std::max(D, Falloff(u.Norm(), wD));
        if (Has(kTriplex)) {
            ZeroLargest(u);
            T = std::max(T, Falloff(u.Norm(), wT));
        }
    }

    w.K = K;
    w.k = k;
    w.l = l;
    w.respect = respect;
    w.G = G, w.B = B, w.Wh = Wh, w.R = R, w.Gr = Gr, w.Bl = Bl, w.C = C, w.M = M, w.Y = Y;
    w.N = N, w.O = O, w.D = D, w.T = T, w.A = A;
}

HLVector HLColorException::MergeFiltered(const HLVector& s, const HLVector& f, const FilteredSource& w)
{
    const HLVector& K = w.K;
    const HLVector& l = w.l;
    const double k = w.k;
    const int32_t ns = K.GetDim();
    const int32_t nd = f.GetDim();
    const bool respect = w.respect;
    const double G = w.G, B = w.B, Wh = w.Wh, R = w.R, Gr = w.Gr, Bl = w.Bl, C = w.C, M = w.M, Y = w.Y;
    const double N = w.N, O = w.O, D = w.D, T = w.T, A = w.A;
    HLVector m = f;
    if (ns > 3) {
        // The candidate gets the same solid black and ink limit that WeighFiltered gave the mapped
        // source, so that both sides of a blend obey the same bounds.
        if (Has(kBlackOverprint | kPreserve100Black) && k > 99.6 && m.GetDim() > 3)
            m[3] = 100;
        if (nd > 3)
            m = Limited(m);
    }

    // Merge.
    const HLVector o = m;
    HLVector t;
    // Each correction starts from the untouched candidate o and not from the merged colour, and
    // only its larger changes enter m. Corrections that overlap therefore do not pile up.
    auto pick = [&](const HLVector& target, double weight) {
        t = HLBlendColors(o, target, weight, 2);
        m = PickLargerChange(o, m, t);
    };
    if (G > 0) {
        if (Has(kIgnoreGray)) {
            const double a = (ns > 3 ? k : K.Mean()) / 100;
            m = HLBlendColors(m, dstWhite_ + a * (dstBlackOnly_ - dstWhite_), G, 2);
        } else if (ns < 4 || nd < 4) {
            // If either side lacks a black channel, a destination with black takes the mapped
            // source, and any other gets its own mean in all channels, which makes it neutral.
            if (nd > 3) {
                t = l;
            } else {
                t = o;
                t.Fill(o.Mean());
            }
            m = HLBlendColors(m, t, G, 2);
        } else {
            // With black on both sides the result keeps its amounts and loses only the channels
            // that the mapped source does not use.
            m = HLBlendColors(m, WithoutChannelsAbsentFrom(o, l), G, 2);
        }
    }
    if (B > 0)
        pick(dstBlackOnly_, B);
    if (Wh > 0)
        pick(dstWhite_, Wh);
    const int32_t fullScale = kMaxCMY | kPureSecondaries | kPreserveZeroBlack;
    auto fullPrimary = [&](double weight, bool full, HLVector (*rgbColor)()) {
        if (weight <= 0)
            return;
        // The full flags aim at the converted RGB primary, the max flags at the candidate reduced
        // to two inks and scaled to 100. Returning early for weight 0 saves that work for most of
        // the special colours of a given source.
        pick(full ? HLColorConvert(o.GetColorType(), rgbColor()) : HLPurifyColor(o, K, fullScale, 0), weight);
    };
    fullPrimary(R, Has(kFullRGB), HLMakeRGBRed);
    fullPrimary(Gr, Has(kFullRGB), HLMakeRGBGreen);
    fullPrimary(Bl, Has(kFullRGB), HLMakeRGBBlue);
    fullPrimary(C, Has(kFullCMY), HLMakeRGBCyan);
    fullPrimary(M, Has(kFullCMY), HLMakeRGBMagenta);
    fullPrimary(Y, Has(kFullCMY), HLMakeRGBYellow);
    const int32_t modeBit = inkChannelMode_ & 1;
    if (N > 0)
        pick(HLPurifyColor(o, K, kPurePrimaries | kPreserveZeroBlack, modeBit), N);
    if (O > 0)
        pick(HLPurifyColor(o, K, kPureSecondaries | kPreserveZeroBlack, modeBit), O);
    // Without kPurify the two blends act on the merged colour in turn, so triplex works on what
    // duplex left. With it they go through pick and start from the candidate like the others.
    for (double weight : {D, T}) {
        if (weight <= 0)
            continue;
        if (Has(kPurify))
            pick(WithoutChannelsAbsentFrom(o, l), weight);
        else
            m = HLBlendColors(m, l, weight, 2);
    }
    if (A > 0)
        pick(l, A);

    // The distance to full black is taken in the source's own type, while the ink caps use the ink
    // form K and its black.
    FinishCorrection(m, s, K, k, respect);
    return m;
}
