/*
 * Answers questions about colour-type codes from one constant table and builds colours, channel
 * names and codes on the answers. A code goes through Lookup, which gives a fixed row or a family
 * row; for a family row the channel count and the name are read out of the code itself. Limits,
 * encodings and the default whites and blacks come from these rows, while special cases such as
 * the D50 white are written out and need matching changes when a row changes. Nothing is modified
 * between calls, so the functions can be called in any order.
 */
#include "HLColor/HLColors.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <numbers>

#include "HLCore/HLError.h"

namespace HLColorsLocal {

constexpr const char* kSource = "Source/HLColor/HLColors";

using namespace HLColorTypes;

// One row of the colour-type table. Limits are kept for channel 0, 1, 2 and every other channel,
// which is how the per-channel rules of all types fall out. Families have channels -1 (the count
// comes from the code) and no name (the name is the code's printable characters).
struct Info
{
    int32_t channels;
    HLColorSpaceClass spaceClass;
    // One scale for the whole type, stated by hand and not computed from the limits: LCh has 360
    // although its L ends at 100.
    double range;
    // Index 3 serves channel 3 and all later ones, so a type with 36 channels needs no longer
    // array. Read both arrays through Slot.
    double min[4];
    double max[4];
    const char* name;
};

// Differs from kNoSpace only in the null name, which makes Name spell out the code's own bytes;
// class 0 is what marks a code as not known.
constexpr Info kUnknown{0, 0, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, nullptr};
constexpr Info kNoSpace{0, 0, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, "NoSpace"};
constexpr Info kCIESpace{0, kCIEClass, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, "CIESpace"};
constexpr Info kDevSpace{0, kDeviceClass, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, "DevSpace"};
constexpr Info kOtherSpace{0, kOtherClass, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, "OtherSpace"};
constexpr Info kNormSpace{0, kNormClass, 1, {0, 0, 0, 0}, {1, 1, 1, 1}, "NormSpace"};
constexpr Info kXYZInfo{3, kCIEClass, 200, {0, 0, 0, 0}, {200, 200, 200, 200}, "XYZ"};
constexpr Info kXYZNInfo{3, kCIEClass, 1, {0, 0, 0, 0}, {1, 1, 1, 1}, "XYZN"};
constexpr Info kYxyInfo{3, kCIEClass, 200, {0, 0, 0, 0}, {200, 1, 1, 1}, "Yxy"};
constexpr Info kYuvInfo{3, kCIEClass, 200, {0, 0, 0, 0}, {200, 1, 1, 1}, "Yu'v'"};
constexpr Info kLabInfo{3, kCIEClass, 256, {0, -128, -128, -128}, {100, 128, 128, 128}, "Lab"};
constexpr Info kLuvInfo{3, kCIEClass, 256, {0, -128, -128, -128}, {100, 128, 128, 128}, "Luv"};
constexpr Info kJabInfo{3, kCIEClass, 256, {0, -128, -128, -128}, {100, 128, 128, 128}, "Jab"};
// The one Lab-type row whose fourth slot matters: channel 3 runs 0..100 here, while the other rows
// merely repeat their third channel's limits.
constexpr Info kLabXInfo{4, kCIEClass, 256, {0, -128, -128, 0}, {100, 128, 128, 100}, "LabX"};
constexpr Info kLcsInfo{3, kCIEClass, 256, {0, -150, -150, -150}, {100, 150, 150, 150}, "Lcs"};
constexpr Info kLChInfo{3, kCIEClass, 360, {0, 0, 0, 0}, {100, 255, 360, 360}, "LCh"};
constexpr Info kLChuInfo{3, kCIEClass, 360, {0, 0, 0, 0}, {100, 255, 360, 360}, "LCh-uv"};
constexpr Info kJChInfo{3, kCIEClass, 360, {0, 0, 0, 0}, {100, 255, 360, 360}, "JCh"};
constexpr Info kLcshInfo{3, kCIEClass, 360, {0, 0, 0, 0}, {100, 255, 360, 360}, "Lcsh"};
constexpr Info kKelvInfo{1, kCIEClass, 30000, {1000, 1000, 1000, 1000}, {30000, 30000, 30000, 30000}, "Kelvin"};
// The 36 channels are the steps 380, 390 ... 730 that HLChannelName spells out. The same count is
// written as a literal in the white, black and test-spectrum code, so it has to change everywhere
// together. The limit of 2 leaves room above the white, which is 1.
constexpr Info kReflInfo{36, kCIEClass, 2, {0, 0, 0, 0}, {2, 2, 2, 2}, "Remission"};
constexpr Info kTranInfo{36, kCIEClass, 2, {0, 0, 0, 0}, {2, 2, 2, 2}, "Transmission"};
constexpr Info kEmisInfo{36, kCIEClass, 2000, {0, 0, 0, 0}, {2000, 2000, 2000, 2000}, "Emission"};
constexpr Info kDensInfo{36, kCIEClass, 10, {0, 0, 0, 0}, {10, 10, 10, 10}, "Density"};
constexpr Info kRGBInfo{3, kDeviceClass, 255, {0, 0, 0, 0}, {255, 255, 255, 255}, "RGB"};
constexpr Info kHLSInfo{3, kDeviceClass, 360, {0, 0, 0, 0}, {360, 100, 100, 100}, "HLS"};
constexpr Info kHSVInfo{3, kDeviceClass, 360, {0, 0, 0, 0}, {360, 100, 100, 100}, "HSV"};
constexpr Info kGrayInfo{1, kDeviceClass, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, "GRAY"};
constexpr Info kCMYInfo{3, kDeviceClass, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, "CMY"};
constexpr Info kCMYKInfo{4, kDeviceClass, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, "CMYK"};
constexpr Info kDENSInfo{4, kOtherClass, 10, {0, 0, 0, 0}, {10, 10, 10, 10}, "CMYK-Density"};
constexpr Info kInkFamily{-1, kDeviceClass, 100, {0, 0, 0, 0}, {100, 100, 100, 100}, nullptr};
constexpr Info kNormFamily{-1, kNormClass, 1, {0, 0, 0, 0}, {1, 1, 1, 1}, nullptr};

// The value of one base-36 digit, -1 outside "0"-"9" and "A"-"Z".
inline int32_t Base36Digit(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int32_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<int32_t>(c - 'A' + 10);
    return -1;
}

// "1CLR" ... "FCLR": the ink count of the leading hexadecimal digit, else 0.
inline int32_t CLRCount(HLColorType type)
{
    // The three low bytes must match the suffix before the top byte is read as a digit, otherwise
    // any code starting with a digit or A-F would pass for an ink count.
    if ((type & 0x00FFFFFF) != kCLRSuffix)
        return 0;
    uint32_t c = type >> 24;
    if (c >= '1' && c <= '9')
        return static_cast<int32_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int32_t>(c - 'A' + 10);
    return 0;
}

// The count written in the two low bytes of an "mc" or "nm" code.
inline int32_t FamilyCount(HLColorType type)
{
    int32_t high = Base36Digit((type >> 8) & 0xFF);
    int32_t low = Base36Digit(type & 0xFF);
    // One bad digit voids the whole count, so such a code still gets its family row from Lookup
    // but reports 0 channels.
    if (high < 0 || low < 0)
        return 0;
    // Two base-36 digits, high one first: "14" is 1 * 36 + 4 = 40, and "0F" is 15.
    return high * 36 + low;
}

// "1CLR" ... "FCLR" for 1 to 15 inks.
constexpr HLColorType CLRCode(int32_t n)
{
    // Ten and above go to letters: n = 12 gives 'A' + 2 = 'C', hence "CCLR". Zero or more than 15
    // would produce a digit that CLRCount does not read back.
    uint32_t digit = static_cast<uint32_t>(n < 10 ? '0' + n : 'A' + n - 10);
    return (digit << 24) | kCLRSuffix;
}

// The inverse of FamilyCount: 40 splits into 40 / 36 = 1 and 40 % 36 = 4, giving "14" behind the
// prefix. Both digits must stay below 36, so n may not exceed 1295; callers check the range first.
constexpr HLColorType FamilyCode(uint32_t prefix, int32_t n)
{
    auto digit = [](int32_t v) { return static_cast<uint32_t>(v < 10 ? v + 48 : v + 55); };
    return (prefix << 16) | (digit(n / 36) << 8) | digit(n % 36);
}

// Never fails: a code without a row gets kUnknown, with 0 channels and limits 0..100. The rows are
// constants with static lifetime, so the reference may be kept.
const Info& Lookup(HLColorType type)
{
    switch (type) {
    case 0: return kNoSpace;
    case kCIEClass: return kCIESpace;
    case kDeviceClass: return kDevSpace;
    case kOtherClass: return kOtherSpace;
    case kNormClass: return kNormSpace;
    case kXYZ: return kXYZInfo;
    case kXYZN: return kXYZNInfo;
    case kYxy: return kYxyInfo;
    case kYuv: return kYuvInfo;
    case kLab: return kLabInfo;
    case kLuv: return kLuvInfo;
    case kJab: return kJabInfo;
    case kLabX: return kLabXInfo;
    case kLcs: return kLcsInfo;
    case kLCh: return kLChInfo;
    case kLChu: return kLChuInfo;
    case kJCh: return kJChInfo;
    case kLcsh: return kLcshInfo;
    case kKelvin: return kKelvInfo;
    case kRefl: return kReflInfo;
    case kTran: return kTranInfo;
    case kEmis: return kEmisInfo;
    case kDens: return kDensInfo;
    case kRGB: return kRGBInfo;
    case kHLS: return kHLSInfo;
    case kHSV: return kHSVInfo;
    case kGray: return kGrayInfo;
    case kCMY: return kCMYInfo;
    case kCMYK: return kCMYKInfo;
    case kDENS: return kDENSInfo;
    default: break;
    }
    // Families are recognised only after the exact codes, by their upper 16 bits or the CLR
    // suffix. Both ink spellings share one row, which is why the count has to be worked out
    // separately in Channels.
    uint32_t prefix = type >> 16;
    if (prefix == kMultiPrefix)
        return kInkFamily;
    if (prefix == kNormPrefix)
        return kNormFamily;
    if (CLRCount(type) > 0)
        return kInkFamily;
    return kUnknown;
}

inline int32_t Slot(int32_t channel)
{
    // The unsigned cast turns a negative channel into a huge number, so -1 as well as 7 lands in
    // slot 3 and the limit arrays are never read out of bounds.
    return static_cast<uint32_t>(channel) < 3 ? channel : 3;
}

// Only the family rows carry -1. The CLR spelling is tried first; when it gives 0, the two low
// bytes are read as a base-36 count.
inline int32_t Channels(const Info& info, HLColorType type)
{
    if (info.channels >= 0)
        return info.channels;
    int32_t n = CLRCount(type);
    return n > 0 ? n : FamilyCount(type);
}

// The display name; a family or unknown code spells its printable bytes into the buffer.
const char* Name(HLColorType type, char (&buffer)[5])
{
    const Info& info = Lookup(type);
    // Named rows return a literal and leave the buffer untouched. Otherwise the result points into
    // the caller's buffer, so it must be used before that buffer is filled again or goes out of
    // scope.
    if (info.name)
        return info.name;
    int32_t n = 0;
    for (int32_t shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((type >> shift) & 0xFF);
        // Blanks and control bytes are dropped, not replaced, so a code padded with a space yields
        // a shorter name. At most four characters are written, and the fifth place holds the
        // terminator.
        if (c >= 33 && c <= 126)
            buffer[n++] = c;
    }
    buffer[n] = 0;
    return n > 0 ? buffer : "None";
}

// Punctuation is no boundary: "Lab D50" contains the word "Lab", but "Lab-D50" and "Lab," do not.
bool IsWordBoundary(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The types whose channels 1 and 2 are signed opponent axes and must be scaled together in
// HLLimitColor. The polar relatives are left out because their third channel is an angle.
bool IsAbLike(HLColorType type)
{
    return type == kLab || type == kLuv || type == kJab || type == kLcs || type == kLabX;
}

// The 8- and 16-bit encodings differ from the nominal maxima only for the a/b channels of the
// Lab-type spaces and for XYZ.
double EncodedMax(HLColorType type, int32_t channel, double abMax, double xyzMax)
{
    // Lcs is absent on purpose of the table: its limits of -150..150 are returned unchanged for
    // either encoding.
    if ((type == kLab || type == kLuv || type == kJab || type == kLabX) && (channel == 1 || channel == 2))
        return abMax;
    if (type == kXYZ)
        return xyzMax;
    return HLColorTypeMax(type, channel);
}

// Encoding 0 is nominal, 1 is 8-bit and 2 is 16-bit. It matters for maxima only, since the encoded
// minima equal the nominal ones. The vector starts uninitialised, so the loop has to write each
// channel; a type with no channels gives an empty vector.
HLVector LimitsOfType(HLColorType type, int32_t encoding, bool maximum)
{
    int32_t n = HLColorTypeChannels(type);
    HLVector v(n, type, HLVector::Uninitialized{});
    double* p = v.GetData();
    for (int32_t i = 0; i < n; ++i) {
        if (!maximum)
            p[i] = HLColorTypeMin(type, i);
        else if (encoding == 1)
            p[i] = HLColorTypeMax8(type, i);
        else if (encoding == 2)
            p[i] = HLColorTypeMax16(type, i);
        else
            p[i] = HLColorTypeMax(type, i);
    }
    return v;
}

void CheckEncoding(int32_t encoding, int32_t line)
{
    if (encoding < 0 || encoding > 2)
        HLRaise(ArgErr, nullptr, kSource, line);
}

HLVector Make3(HLColorType type, double a, double b, double c)
{
    return HLVector(3, type, a, b, c);
}

}  // namespace HLColorsLocal

// ---- lookups ----

int32_t HLColorTypeChannels(HLColorType type)
{
    return HLColorsLocal::Channels(HLColorsLocal::Lookup(type), type);
}

HLColorSpaceClass HLColorSpaceClassOf(HLColorType type)
{
    return HLColorsLocal::Lookup(type).spaceClass;
}

HLString HLColorSpaceName(HLColorType type)
{
    char buffer[5];
    return HLString(HLColorsLocal::Name(type, buffer));
}

// Turns a stored setting into a code in three steps: empty text or the name of code 0 gives 0, a
// complete display name gives its type, and other text is read as a raw signature.
HLColorType HLColorTypeFromSetting(const HLString& value)
{
    if (value.IsEmpty() || value.CompareNoCase(HLColorSpaceName(0)) == 0)
        return 0;
    const HLColorType named = HLColorTypeFromName(value);
    // HLColorTypeFromName also accepts a name inside a longer text, so the whole text is compared
    // again. "Lab" passes, whereas "Lab D50" is found as Lab but fails here and goes on to
    // ToSignature.
    if (named && value.CompareNoCase(HLColorSpaceName(named)) == 0)
        return named;
    return value.ToSignature();
}

// Searches twice: first for a candidate whose name is the complete text, then for one standing in
// it as a separate word. Exact matches come first so that "XYZN" cannot be taken for a shorter
// name. Returns 0 when neither pass succeeds.
HLColorType HLColorTypeFromName(const HLString& text)
{
    using namespace HLColorTypes;
    using HLColorsLocal::CLRCode;
    constexpr auto Norm = [](int32_t n) { return HLColorsLocal::FamilyCode(kNormPrefix, n); };
    // The order decides ties; "kelv", "emis", "refl" and "tran" stand twice, as they always have.
    static constexpr HLColorType kCandidates[] = {
        kCIEClass, kDeviceClass, kNormClass, kOtherClass, kRefl, kEmis, kTran, kKelvin, kLabX, kXYZ,
        kLab, kLuv, kYxy, kRGB, kGray, kHSV, kHLS, kCMYK, kCMY,
        CLRCode(1), CLRCode(2), CLRCode(3), CLRCode(4), CLRCode(5), CLRCode(6), CLRCode(7), CLRCode(8),
        CLRCode(9), CLRCode(10), CLRCode(11), CLRCode(12), CLRCode(13), CLRCode(14), CLRCode(15),
        kLCh, kLChu, kJCh, kJab, kYuv,
        Norm(1), Norm(2), Norm(3), Norm(4), Norm(5), Norm(6), Norm(7), Norm(8), Norm(9), Norm(10),
        Norm(11), Norm(12), Norm(13), Norm(14), Norm(15),
        kDENS, kXYZN, kLcs, kLcsh, kKelvin, kEmis, kRefl,
        kTran, kDens,
    };
    // Guards against an entry being lost or added by accident; a deliberate change of the list has
    // to change this count too.
    static_assert(sizeof kCandidates / sizeof kCandidates[0] == 63);
    char buffer[5];
    for (HLColorType candidate : kCandidates) {
        if (text.CompareNoCase(HLColorsLocal::Name(candidate, buffer)) == 0)
            return candidate;
    }
    const char* chars = text.GetCString();
    int32_t length = text.GetLength();
    // The winner is the earliest candidate in the list, not the earliest word in the text: "RGB to
    // Lab" answers Lab, because kLab stands before kRGB.
    for (HLColorType candidate : kCandidates) {
        const char* name = HLColorsLocal::Name(candidate, buffer);
        int32_t at = text.Find(name, 0, true);
        if (at < 0)
            continue;
        int32_t end = at + static_cast<int32_t>(std::strlen(name));
        // Both ends are checked, so "XYZ" is not found in "XYZN data"; the search goes on until
        // kXYZN matches there. The position tests come first and keep the index inside the text.
        bool before = at == 0 || HLColorsLocal::IsWordBoundary(chars[at - 1]);
        bool after = end >= length || HLColorsLocal::IsWordBoundary(chars[end]);
        if (before && after)
            return candidate;
    }
    return 0;
}

// Style 0 or less gives the generic name built from the display name, 1 the long form and larger
// values the short form, as in "Red" and "R". A channel outside the type gives an empty string.
HLString HLChannelName(HLColorType type, int32_t channel, int32_t style)
{
    using namespace HLColorTypes;
    int32_t n = HLColorTypeChannels(type);
    if (channel < 0 || channel >= n)
        return HLString();
    HLString name;
    if (style > 0) {
        static const char* const kInks[] = {"Cyan", "Magenta", "Yellow", "Black"};
        if ((type == kCMY || type == kCMYK) && channel < 4) {
            name = kInks[channel];
        } else if (type == kGray) {
            name = "Gray";
        } else if (type == kLCh) {
            name = channel == 0 ? "L" : channel == 1 ? "C" : style == 1 ? "H" : "h";
        } else if (type == kLab) {
            name = channel == 0 ? "L" : channel == 1 ? (style == 1 ? "A" : "a") : (style == 1 ? "B" : "b");
        } else if (type == kRGB) {
            static const char* const kLong[] = {"Red", "Green", "Blue"};
            static const char* const kShort[] = {"R", "G", "B"};
            name = style == 1 ? kLong[channel] : kShort[channel];
        } else if (type == kXYZ) {
            static const char* const kXYZNames[] = {"X", "Y", "Z"};
            name = kXYZNames[channel];
        } else if (HLIsMultiColorType(type)) {
            // Style 1 counts from 0 and the other styles from 1, so the first ink is "MCH_0" or
            // "MCH_1" depending on the style.
            name.Format("MCH_%d", style == 1 ? channel : channel + 1);
        }
        // Types without a styled name, such as HSV or the spectral ones, leave the name empty and
        // continue with the generic rules below.
        if (!name.IsEmpty())
            return name;
    }
    // Spectral channels are 10 nm apart from 380, so channel 17 is 550 and channel 35 is 730. For
    // other types the value is computed but not used.
    int32_t nm = 380 + 10 * channel;
    switch (type) {
    case kDens: return name.Format("Density_%d", nm);
    case kEmis: return name.Format("E_%d", nm);
    case kRefl: return name.Format("SPECTRAL_NM_%d", nm);
    case kTran: return name.Format("T_%d", nm);
    default: break;
    }
    char buffer[5];
    const char* display = HLColorsLocal::Name(type, buffer);
    name = display;
    if (n > 1) {
        int32_t length = static_cast<int32_t>(std::strlen(display));
        // A letter can be taken from the display name only if there is one for each channel: "RGB"
        // gives "RGB_R" and "CMYK" gives "CMYK_K". More than four channels, a name shorter than
        // the count, or a multi-ink code get a number from 1 instead.
        if (n > 4 || length < n || HLIsMultiColorType(type)) {
            HLString number;
            number.Format("_%d", channel + 1);
            name += number;
        } else {
            name += '_';
            name += display[channel];
        }
    }
    return name;
}

// ---- codes from counts ----

HLColorType HLColorTypeForChannels(int32_t n)
{
    using namespace HLColorTypes;
    if (n < 0 || n > kMaxFamilyChannels)
        HLRaise(DimMismatch, nullptr, HLColorsLocal::kSource, 353);
    // The common counts get their classic types; 2 and 5 to 15 become CLR codes, and from 16 on,
    // where one hexadecimal digit no longer suffices, the two-digit family code is used.
    switch (n) {
    case 0: return 0;
    case 1: return kGray;
    case 3: return kCMY;
    case 4: return kCMYK;
    default: break;
    }
    if (n < 16)
        return HLColorsLocal::CLRCode(n);
    return HLColorsLocal::FamilyCode(kMultiPrefix, n);
}

// Like HLColorTypeForChannels, but one and three inks stay neutral: 3 gives "3CLR" and not CMY,
// while 4 still gives CMYK.
HLColorType HLColorTypeForInks(int32_t n)
{
    if (n >= 1 && n <= 3)
        return HLColorsLocal::CLRCode(n);
    return HLColorTypeForChannels(n);
}

// Goes one step further than HLColorTypeForInks: 4 gives "4CLR" as well. Counts of 0 and from 5 up
// are the same in all three functions.
HLColorType HLNColorTypeForChannels(int32_t n)
{
    if (n >= 1 && n <= 4)
        return HLColorsLocal::CLRCode(n);
    return HLColorTypeForChannels(n);
}

HLColorType HLNormColorType(int32_t n)
{
    if (n < 0 || n > HLColorTypes::kMaxFamilyChannels)
        HLRaise(DimMismatch, nullptr, HLColorsLocal::kSource, 383);
    return HLColorsLocal::FamilyCode(HLColorTypes::kNormPrefix, n);
}

HLColorType HLNormColorTypeOf(HLColorType type)
{
    return HLNormColorType(HLColorTypeChannels(type));
}

// Polar types map to themselves, so applying it twice changes nothing. HSV is not listed and takes
// the fallback, although HLCartesianColorType leads it to RGB.
HLColorType HLPolarColorType(HLColorType type, HLColorType fallback)
{
    using namespace HLColorTypes;
    switch (type) {
    case kHLS:
    case kRGB: return kHLS;
    case kJCh:
    case kJab: return kJCh;
    case kLCh:
    case kLab: return kLCh;
    case kLChu:
    case kLuv: return kLChu;
    case kLcs:
    case kLcsh: return kLcsh;
    default: return fallback;
    }
}

// RGB is the rectangular partner of both HLS and HSV, so the way back through HLPolarColorType
// always ends at HLS. CMY maps to itself here but has no polar partner.
HLColorType HLCartesianColorType(HLColorType type, HLColorType fallback)
{
    using namespace HLColorTypes;
    switch (type) {
    case kLChu:
    case kLuv: return kLuv;
    case kJCh:
    case kJab: return kJab;
    case kLCh:
    case kLab: return kLab;
    case kLcsh:
    case kLcs: return kLcs;
    case kHLS:
    case kHSV:
    case kRGB: return kRGB;
    case kCMY: return kCMY;
    default: return fallback;
    }
}

// ---- predicates ----

bool HLIsKnownColorType(HLColorType type)
{
    // The four class codes count as known, because their rows carry their own class; code 0 does
    // not.
    return HLColorSpaceClassOf(type) != 0;
}

HLColorType HLValidColorType(HLColorType type)
{
    return HLIsKnownColorType(type) ? type : 0;
}

bool HLIsCIEColorType(HLColorType type)
{
    return HLColorSpaceClassOf(type) == HLColorTypes::kCIEClass;
}

bool HLIsDeviceColorType(HLColorType type)
{
    return HLColorSpaceClassOf(type) == HLColorTypes::kDeviceClass;
}

bool HLIsNormColorType(HLColorType type)
{
    return (type >> 16) == HLColorTypes::kNormPrefix;
}

bool HLIsSpectralColorType(HLColorType type)
{
    using namespace HLColorTypes;
    return type == kRefl || type == kTran || type == kEmis || type == kDens;
}

bool HLIsSpectralOrDensityColorType(HLColorType type)
{
    return HLIsSpectralColorType(type) || type == HLColorTypes::kDENS;
}

bool HLIsMultiColorType(HLColorType type)
{
    return (type >> 16) == HLColorTypes::kMultiPrefix || HLColorsLocal::CLRCount(type) > 0;
}

bool HLIsInkColorType(HLColorType type)
{
    using namespace HLColorTypes;
    return type == kCMY || type == kCMYK || type == kGray || HLIsMultiColorType(type);
}

// Wider than IsAbLike: it takes in the polar forms and XYZN, but not plain XYZ. It therefore says
// nothing about which channels are signed.
bool HLIsLabLikeColorType(HLColorType type)
{
    using namespace HLColorTypes;
    switch (type) {
    case kJab:
    case kJCh:
    case kLCh:
    case kLChu:
    case kLab:
    case kLabX:
    case kLcs:
    case kLcsh:
    case kLuv:
    case kXYZN: return true;
    default: return false;
    }
}

bool HLIsColorSpaceClass(HLColorType code)
{
    using namespace HLColorTypes;
    return code == kCIEClass || code == kDeviceClass || code == kOtherClass || code == kNormClass;
}

// ---- relations ----

bool HLSameColorSpaceClass(HLColorType a, HLColorType b)
{
    // Codes without a row all have class 0, so two different unknown codes compare as equal here.
    return HLColorSpaceClassOf(a) == HLColorSpaceClassOf(b);
}

bool HLSameColorSpaceClassOrUnset(HLColorType a, HLColorType b)
{
    return a == b || a == 0 || b == 0 || HLSameColorSpaceClass(a, b);
}

// Matches a type against a pattern: 0 fits anything, and a class code fits its members. Lab fits
// the CIE class, but Lab does not fit XYZ although both belong to it.
bool HLColorTypeMatches(HLColorType a, HLColorType b)
{
    if (a == b || a == 0 || b == 0)
        return true;
    bool aIsClass = HLIsColorSpaceClass(a);
    bool bIsClass = HLIsColorSpaceClass(b);
    // Two different concrete types or two different classes cannot match; past this point exactly
    // one side is a class.
    if (aIsClass == bIsClass)
        return false;
    return aIsClass ? HLColorSpaceClassOf(b) == a : HLColorSpaceClassOf(a) == b;
}

// Here 0 is no wildcard, unlike in HLColorTypeMatches. The CLR codes for 1, 3 and 4 inks equal
// their classic types in either order, and any two CIE types are compatible, spectral ones
// included.
bool HLCompatibleColorTypes(HLColorType a, HLColorType b)
{
    using namespace HLColorTypes;
    if (a == b)
        return true;
    auto pair = [a, b](HLColorType x, HLColorType y) { return (a == x && b == y) || (a == y && b == x); };
    if (pair(HLMakeColorTypeCode('3', 'C', 'L', 'R'), kCMY) || pair(HLMakeColorTypeCode('4', 'C', 'L', 'R'), kCMYK) ||
        pair(HLMakeColorTypeCode('1', 'C', 'L', 'R'), kGray))
        return true;
    return HLIsCIEColorType(a) && HLIsCIEColorType(b);
}

// ---- ranges ----

double HLColorTypeMin(HLColorType type, int32_t channel)
{
    return HLColorsLocal::Lookup(type).min[HLColorsLocal::Slot(channel)];
}

double HLColorTypeMax(HLColorType type, int32_t channel)
{
    return HLColorsLocal::Lookup(type).max[HLColorsLocal::Slot(channel)];
}

double HLColorTypeRange(HLColorType type)
{
    return HLColorsLocal::Lookup(type).range;
}

double HLColorTypeMin8(HLColorType type, int32_t channel)
{
    return HLColorTypeMin(type, channel);
}

// With a/b ending at 127, the span from -128 is 255, exactly one unit per byte step; the nominal
// 128 would make each step slightly larger than one.
double HLColorTypeMax8(HLColorType type, int32_t channel)
{
    // 255/128 of 100 and 127/128 of 128: the largest values an 8-bit ICC encoding holds.
    return HLColorsLocal::EncodedMax(type, channel, 127.0, 199.21875);
}

double HLColorTypeMin16(HLColorType type, int32_t channel)
{
    return HLColorTypeMin(type, channel);
}

// The a/b span becomes 255.99609375, which over 65535 steps is exactly 1/256 per step. For XYZ a
// step is 100/32768.
double HLColorTypeMax16(HLColorType type, int32_t channel)
{
    // 32767/256 and 65535/32768 of 100: the largest values a 16-bit ICC encoding holds.
    return HLColorsLocal::EncodedMax(type, channel, 127.99609375, 199.9969482421875);
}

// ---- vectors ----

HLVector HLMinColorOfType(HLColorType type)
{
    return HLColorsLocal::LimitsOfType(type, 0, false);
}

HLVector HLMaxColorOfType(HLColorType type)
{
    return HLColorsLocal::LimitsOfType(type, 0, true);
}

// The result is the same for each valid encoding; the argument is still checked, so that a bad
// value fails here just as in the matching maximum.
HLVector HLMinColorOfTypeEncoded(HLColorType type, int32_t encoding)
{
    HLColorsLocal::CheckEncoding(encoding, 591);
    return HLColorsLocal::LimitsOfType(type, encoding, false);
}

HLVector HLMaxColorOfTypeEncoded(HLColorType type, int32_t encoding)
{
    HLColorsLocal::CheckEncoding(encoding, 597);
    return HLColorsLocal::LimitsOfType(type, encoding, true);
}

// Types not listed get their minimum colour, which for inks is bare paper. Polar and rectangular
// Lab-type spaces share (100, 0, 0), as their white has no chroma in either form.
HLVector HLWhiteOfType(HLColorType type)
{
    using namespace HLColorTypes;
    switch (type) {
    case kHLS: return HLColorsLocal::Make3(type, 0, 100, 0);
    case kHSV: return HLColorsLocal::Make3(type, 0, 0, 100);
    case kJCh:
    case kJab:
    case kLCh:
    case kLChu:
    case kLab:
    case kLcs:
    case kLcsh:
    case kLuv: return HLColorsLocal::Make3(type, 100, 0, 0);
    case kLabX: return HLVector(4, type, 100, 0, 0, 0);
    case kRGB: return HLColorsLocal::Make3(type, 255, 255, 255);
    case kXYZ: return HLMakeD50White();
    case kYxy:
    case kYuv: {
        HLVector w = HLMakeD50White();
        double x = w.GetUnchecked(0), y = w.GetUnchecked(1), z = w.GetUnchecked(2);
        if (type == kYxy) {
            // With D50 the sum is 278.91, so x is 96.42 / 278.91 = 0.3457 and y is 0.3585. Y is
            // set to 100 separately.
            double s = x + y + z;
            return HLColorsLocal::Make3(type, 100, x / s, y / s);
        }
        // For D50 the divisor is 96.42 + 1500 + 247.47 = 1843.89, giving u' = 0.2092 and v' =
        // 0.4881.
        double d = x + 15 * y + 3 * z;
        return HLColorsLocal::Make3(type, 100, 4 * x / d, 9 * y / d);
    }
    case kEmis:
    case kRefl:
    case kTran: {
        HLVector v(36, type);
        // A perfect white is 1 at each wavelength, not the table's maximum of 2.
        v.Fill(1);
        return v;
    }
    default: return HLMinColorOfType(type);
    }
}

// The mode matters only for types that reach the loop at the end. With six inks, mode 1 gives
// (100, 100, 100, 100, 0, 0), mode 2 (0, 0, 0, 100, 0, 0), mode 3 (100, 100, 100, 0, 0, 0), and
// other modes fill all six.
HLVector HLBlackOfType(HLColorType type, int32_t mode)
{
    using namespace HLColorTypes;
    switch (type) {
    case kTran:
    case kRefl:
    case kEmis: return HLVector(36, type);
    case kYxy:
    // Chromaticity is 0 / 0 when X, Y and Z are all zero, so a near-neutral value is written
    // instead of being computed.
    case kYuv: return HLColorsLocal::Make3(type, 0, 0.33, 0.33);
    case kRGB:
    case kXYZ:
    case kLab:
    case kLuv:
    case kJab:
    case kLcs:
    case kLCh:
    case kLChu:
    case kJCh:
    case kLcsh:
    case kHLS:
    case kHSV: return HLVector(3, type);
    case kCMY: return HLColorsLocal::Make3(type, 100, 100, 100);
    case kGray: return HLVector(1, type, 100.0);
    case kLabX: return HLVector(4, type, 0, 0, 0, 100);
    default: break;
    }
    HLVector black = HLMaxColorOfType(type);
    int32_t n = black.GetDim();
    double* p = black.GetData();
    for (int32_t i = 0; i < n; ++i) {
        bool full = true;
        if (mode == 1)
            full = i < 4;
        else if (mode == 2)
            full = n <= 3 || i == 3;
        else if (mode == 3)
            full = i < 3;
        if (!full)
            p[i] = 0;
    }
    return black;
}

// The result's type is not always the type asked for: three-channel CIE types answer with an RGB
// display colour. For CMYK, channel 2 gives (0, 0, 100, 0). A channel outside the type gives an
// empty vector.
HLVector HLChannelPrimary(HLColorType type, int32_t channel)
{
    using namespace HLColorTypes;
    int32_t n = HLColorTypeChannels(type);
    if (channel < 0 || channel >= n)
        return HLVector();
    if (type == kRGB) {
        HLVector v(3, kRGB);
        v[channel] = 255;
        return v;
    }
    if (type == kGray)
        return HLVector(1, kGray, 100.0);
    if (n == 3 && HLIsCIEColorType(type)) {
        // Display colours that stand for lightness and the two opponent axes.
        static const double kDisplay[3][3] = {{127.5, 127.5, 127.5}, {224, 0, 224}, {224, 224, 0}};
        return HLVector(3, kRGB, kDisplay[channel]);
    }
    HLVector v = HLMinColorOfType(type);
    v[channel] = HLColorTypeMax(type, channel);
    return v;
}

// HLColorToBytes passes the same 8-bit limits, so both directions share one scale. A type without
// channels returns an empty vector and the bytes are not read.
HLVector HLColorFromBytes(HLColorType type, const uint8_t* bytes)
{
    HLVector v(0, type);
    if (HLColorTypeChannels(type) > 0)
        v.FromBytes(bytes, HLMinColorOfTypeEncoded(type, 1), HLMaxColorOfTypeEncoded(type, 1));
    return v;
}

HLVector HLColorFromWords(HLColorType type, const uint16_t* words)
{
    HLVector v(0, type);
    if (HLColorTypeChannels(type) > 0)
        v.FromWords(words, HLMinColorOfTypeEncoded(type, 2), HLMaxColorOfTypeEncoded(type, 2));
    return v;
}

void HLColorToBytes(const HLVector& color, uint8_t* bytes)
{
    if (color.GetDim() > 0)
        color.ToBytes(bytes, HLMinColorOfTypeEncoded(color.GetColorType(), 1),
                      HLMaxColorOfTypeEncoded(color.GetColorType(), 1));
}

void HLColorToWords(const HLVector& color, uint16_t* words)
{
    if (color.GetDim() > 0)
        color.ToWords(words, HLMinColorOfTypeEncoded(color.GetColorType(), 2),
                      HLMaxColorOfTypeEncoded(color.GetColorType(), 2));
}

// Works in a fixed order: the hue is wrapped, the opponent axes are scaled together, and then each
// channel is clamped. Clamping first would pin a hue of 370 to 360 instead of turning it into 10.
// Types of class 0 are refused, since they have no real limits.
void HLLimitColor(HLVector& color, double tolerance)
{
    using namespace HLColorTypes;
    HLColorType type = color.GetColorType();
    if (HLColorSpaceClassOf(type) == 0)
        HLRaise(WrongDataType, nullptr, HLColorsLocal::kSource, 741);
    int32_t hue = -1;
    if (type == kHLS || type == kHSV)
        hue = 0;
    else if (type == kJCh || type == kLCh || type == kLChu || type == kLcsh)
        hue = 2;
    if (hue >= 0) {
        // fmod keeps the sign of its input: -30 stays -30 and becomes 330 after the correction, so
        // the hue ends up within one turn.
        double h = std::fmod(color.Get(hue), 360.0);
        if (h < 0)
            h += 360.0;
        color[hue] = h;
    }
    if (HLColorsLocal::IsAbLike(type)) {
        // Both axes shrink by the stronger of the two factors, which keeps the hue angle. Lab with
        // a = 160 and b = 64 gives 128 / 160 = 0.8 and becomes a = 128, b = 51.2; clamping a alone
        // would shift the hue.
        double f = 1.0;
        for (int32_t i = 1; i <= 2; ++i) {
            double v = color.Get(i);
            double m = HLColorTypeMin(type, i);
            double M = HLColorTypeMax(type, i);
            double r = 1.0;
            if (v < m)
                r = m / v;
            else if (v > M)
                r = M / v;
            if (r <= 1.0 && r < f)
                f = r;
        }
        if (f < 1.0) {
            color[1] *= f;
            color[2] *= f;
        }
    }
    int32_t n = color.GetDim();
    for (int32_t i = 0; i < n; ++i) {
        double m = HLColorTypeMin(type, i);
        double M = HLColorTypeMax(type, i);
        double v = color.GetUnchecked(i);
        // The tolerance also snaps values just inside a limit: with 0.5, an L of 99.7 becomes 100
        // and 0.3 becomes 0. With 0 this is a plain clamp.
        if (v < m + tolerance)
            color[i] = m;
        else if (v > M - tolerance)
            color[i] = M;
    }
}

// ---- constant colours ----

HLVector HLMakeXYZBlack() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 0, 0, 0); }
// The XYZ whites are scaled to Y = 100, half of the type's limit of 200. HLWhiteOfType derives the
// Yxy and Yu'v' whites from this one.
HLVector HLMakeD50White() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 96.42, 100, 82.49); }
// The CIE tabulated D55 and D75 whites.
HLVector HLMakeD55White() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 95.68, 100, 92.15); }
HLVector HLMakeD65White() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 95.04, 100, 108.89); }
HLVector HLMakeD75White() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 94.97, 100, 122.64); }
HLVector HLMakeAWhite() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 109.85, 100, 35.58); }
HLVector HLMakeCWhite() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 98.07, 100, 118.23); }
HLVector HLMakeF2White() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 99.19, 100, 67.4); }
HLVector HLMakeF7White() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 95.04, 100, 108.76); }
HLVector HLMakeF11White() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 100.97, 100, 64.37); }
HLVector HLMakeEWhite() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 100, 100, 100); }
HLVector HLMakeICC4PerceptualBlack() { return HLColorsLocal::Make3(HLColorTypes::kXYZ, 0.336, 0.34731, 0.287); }
HLVector HLMakeLabBlack() { return HLColorsLocal::Make3(HLColorTypes::kLab, 0, 0, 0); }
HLVector HLMakeLabGray() { return HLColorsLocal::Make3(HLColorTypes::kLab, 50, 0, 0); }
HLVector HLMakeLabWhite() { return HLColorsLocal::Make3(HLColorTypes::kLab, 100, 0, 0); }
HLVector HLMakeRGBBlack() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 0, 0, 0); }
HLVector HLMakeRGBGray() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 128, 128, 128); }
HLVector HLMakeRGBLightGray() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 192, 192, 192); }
HLVector HLMakeRGBWhite() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 255, 255, 255); }
HLVector HLMakeRGBRed() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 255, 0, 0); }
HLVector HLMakeRGBGreen() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 0, 255, 0); }
HLVector HLMakeRGBBlue() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 0, 0, 255); }
HLVector HLMakeRGBCyan() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 0, 255, 255); }
HLVector HLMakeRGBMagenta() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 255, 0, 255); }
HLVector HLMakeRGBYellow() { return HLColorsLocal::Make3(HLColorTypes::kRGB, 255, 255, 0); }
HLVector HLMakeCMYBlack() { return HLColorsLocal::Make3(HLColorTypes::kCMY, 100, 100, 100); }
HLVector HLMakeCMYWhite() { return HLColorsLocal::Make3(HLColorTypes::kCMY, 0, 0, 0); }
HLVector HLMakeCMYKBlack() { return HLVector(4, HLColorTypes::kCMYK, 0, 0, 0, 100); }
HLVector HLMakeCMYKGray() { return HLVector(4, HLColorTypes::kCMYK, 0, 0, 0, 50); }
HLVector HLMakeCMYKPaper() { return HLVector(4, HLColorTypes::kCMYK, 0, 0, 0, 0); }

// ---- builders ----

HLVector HLMakeColor1(HLColorType type, double a) { return HLVector(1, type, a); }
HLVector HLMakeColor2(HLColorType type, double a, double b) { return HLVector(2, type, a, b); }
HLVector HLMakeColor3(HLColorType type, double a, double b, double c) { return HLVector(3, type, a, b, c); }
HLVector HLMakeColor4(HLColorType type, double a, double b, double c, double d)
{
    return HLVector(4, type, a, b, c, d);
}

// Exactly one double per channel must follow the type. Variadic arguments are not converted, so an
// integer literal such as 255 in place of 255.0 is undefined behaviour.
HLVector HLMakeColorOfType(HLColorType type, ...)
{
    int32_t n = HLColorTypeChannels(type);
    HLVector v(n, type, HLVector::Uninitialized{});
    double* p = v.GetData();
    va_list arguments;
    va_start(arguments, type);
    for (int32_t i = 0; i < n; ++i)
        p[i] = va_arg(arguments, double);
    va_end(arguments);
    return v;
}

// Modes 0 and 1 are a raised cosine and its inverse, 2 and 3 a box and its inverse. With centre
// 550 and half width 50, mode 0 gives 1 at 550, about 0.65 at 570 and 0 from 600 on.
HLVector HLMakeTestSpectrum(int32_t mode, double centre, double halfWidth)
{
    if (mode > 3)
        HLRaise(UndefProc, nullptr, HLColorsLocal::kSource, 844);
    HLVector v(36, HLColorTypes::kRefl);
    double* p = v.GetData();
    for (int32_t i = 0; i < 36; ++i) {
        double lambda = 380.0 + 10.0 * i;
        // Both edges are excluded: a box at 550 with half width 20 covers 540, 550 and 560. A half
        // width of 0 leaves nothing inside, so the division by it below is not reached.
        bool inside = centre - halfWidth < lambda && lambda < centre + halfWidth;
        if (inside && (mode == 0 || mode == 1))
            p[i] = 0.5 + 0.5 * std::cos((lambda - centre) * std::numbers::pi / halfWidth);
        else if (inside && (mode == 2 || mode == 3))
            p[i] = 1.0;
        // Inverting also applies outside the window, turning the zeros the vector starts with into
        // ones.
        if (mode == 1 || mode == 3)
            p[i] = 1.0 - p[i];
        p[i] = p[i] < 0 ? 0 : p[i] > 1 ? 1 : p[i];
    }
    return v;
}

// Tries the base itself, then "-2", "-3" and so on: with "A" and "A-2" present, base "A" gives
// "A-3".
HLString HLUniqueName(HLArray<HLString>& names, const HLString& base)
{
    auto taken = [&names](const HLString& name) {
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            if (names.GetAt(i).Compare(name) == 0)
                return true;
        }
        return false;
    };
    HLString name = base;
    for (int32_t k = 2; taken(name); ++k) {
        HLString suffix;
        suffix.Format("-%d", k);
        name = base + suffix;
    }
    // The list is changed as well, so repeated calls with one base keep giving new names without
    // the caller adding them.
    names.Add(name);
    return name;
}

// Keeps the values from first to last and continues both ends as straight lines. With first = 2
// and kept values 0.3 and 0.4, p[1] becomes 0.2 and p[0] becomes 0.1.
HLVector HLExtrapolateCurveEnds(const HLVector& curve, int32_t first, int32_t last)
{
    HLVector out = curve;
    int32_t n = out.GetDim();
    // Each continued value needs the two values next to it on the kept side.
    if ((first > 0 && first + 1 >= n) || (last + 1 < n && last < 1))
        HLRaise(IndexError, nullptr, HLColorsLocal::kSource, 886);
    if (n == 0)
        return out;
    // Taken over the whole input, including the ends about to be replaced, so a high value there
    // still raises the ceiling.
    double top = curve.Max();
    // Holds a continued value between 0 and the maximum, whichever of the two is larger. With a
    // maximum of 1, -0.1 becomes 0 and 1.2 becomes 1; with a negative maximum the interval runs
    // from it up to 0.
    auto limit = [top](double g) {
        if (g < 0 && g < top)
            return top > 0 ? 0.0 : top;
        if (g > top && g > 0)
            return top >= 0 ? top : 0.0;
        return g;
    };
    out.Detach();
    double* p = out.GetData();
    // Must run outwards from the kept part, because each step reads the two values before it,
    // including ones just written. Once a limit is reached, the line stays flat there.
    for (int32_t i = first - 1; i >= 0; --i)
        p[i] = limit(2 * p[i + 1] - p[i + 2]);
    for (int32_t i = last + 1; i < n; ++i)
        p[i] = limit(2 * p[i - 1] - p[i - 2]);
    return out;
}
