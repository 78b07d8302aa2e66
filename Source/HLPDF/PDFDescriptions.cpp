/*
 * Turns PDF values and numbers into short readable texts, and operand lists into vectors. The
 * colour space description starts with the family name and adds details in parentheses depending
 * on the family, calling itself for base and alternate spaces and reading an embedded ICC profile
 * only when asked. Number grouping, kind names and operand conversion stand alone. Nothing is kept
 * between calls.
 */
#include "HLPDF/PDFDescriptions.h"

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"

namespace PDFDescriptionsLocal {

PDFName Name(const char* text)
{
    return PDFNameIntern(text, nullptr);
}

bool IsFamily(PDFName family, const char* text)
{
    return PDFNameToString(family) == text;
}

// The elements of an array value, each in its short text form, separated by blanks.
HLString Numbers(const PDFObj& array)
{
    // An array [-100 100 -100 100] gives "-100 100 -100 100"; the caller adds the brackets.
    const PDFObj values = array.Resolve();
    HLString text;
    for (int32_t i = 0, n = values.GetArraySize(); i < n; ++i) {
        if (i)
            text += " ";
        text += values.GetAt(i).ToString();
    }
    return text;
}

// The description of the profile in the stream; empty when it cannot be read.
HLString ProfileDescription(const PDFObj& stream)
{
    try {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
        if (!PDFInfo::CopyDecodedStream(stream, *buffer))
            return HLString();
        buffer->Seek(0, kHLSeekStart);
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->Read(buffer.GetPtr(), 2);
        return profile->GetDescription();
    } catch (const HLError&) {
        // An unreadable profile costs only its description: the caller leaves that part out and
        // still gives the channel count.
        return HLString();
    }
}

} // namespace PDFDescriptionsLocal

HLString PDFDescribeColorSpace(const PDFObj& colorSpace, bool withProfile)
{
    using namespace PDFDescriptionsLocal;
    const PDFObj space = colorSpace.Resolve();
    if (space.GetKind() == kPDFName)
        return PDFNameToString(space.GetName());
    if (space.GetKind() != kPDFArray)
        return HLString("Invalid color space");
    const PDFName family = space.GetAt(0).GetName();
    // Families without a branch below, such as CalRGB, are described by their name alone.
    HLString text = PDFNameToString(family);
    if (IsFamily(family, "Indexed")) {
        text += " (";
        // Nested spaces are described without their profile, so an Indexed space over a 3-channel
        // ICC space with no Alternate gives "Indexed (ICCBased (3 channels))" even when
        // withProfile is set.
        text += PDFDescribeColorSpace(space.GetAt(1), false);
        text += ")";
    } else if (IsFamily(family, "Lab")) {
        const PDFObj dict = space.GetAt(1).Resolve();
        text += " (WhitePoint [";
        text += Numbers(dict.Get(Name("WhitePoint")));
        text += "]";
        if (dict.HasKey(Name("BlackPoint"))) {
            text += ", BlackPoint [";
            text += Numbers(dict.Get(Name("BlackPoint")));
            text += "]";
        }
        if (dict.HasKey(Name("Range"))) {
            text += ", Range [";
            text += Numbers(dict.Get(Name("Range")));
            text += "]";
        }
        text += ")";
    } else if (IsFamily(family, "ICCBased")) {
        const PDFObj stream = space.GetAt(1).Resolve();
        HLString channels;
        channels.Format(" (%d channels", static_cast<int>(stream.Get(Name("N")).GetInt()));
        text += channels;
        if (stream.HasKey(Name("Alternate"))) {
            text += ", ";
            text += PDFDescribeColorSpace(stream.Get(Name("Alternate")), false);
        }
        if (withProfile) {
            const HLString description = ProfileDescription(stream);
            if (!description.IsEmpty()) {
                text += ", ";
                text += description;
            }
        }
        text += ")";
    } else if (IsFamily(family, "DeviceN")) {
        const PDFObj names = space.GetAt(1).Resolve();
        text += " (";
        // Colorants Cyan and Orange over DeviceCMYK give "DeviceN (Cyan+Orange, DeviceCMYK)".
        for (int32_t i = 0, n = names.GetArraySize(); i < n; ++i) {
            if (i)
                text += "+";
            text += PDFNameToString(names.GetAt(i).GetName());
        }
        text += ", ";
        text += PDFDescribeColorSpace(space.GetAt(2), false);
        // The fifth element is optional. Its Subtype is added only when the element is a
        // dictionary with a name there, as in ", attributes NChannel"; otherwise the word
        // "attributes" stands alone.
        if (space.GetArraySize() > 4) {
            text += ", attributes";
            const PDFObj attributes = space.GetAt(4).Resolve();
            const PDFObj subtype = attributes.GetKind() == kPDFDictionary ? attributes.Get(Name("Subtype")).Resolve()
                                                                          : PDFObj();
            if (subtype.GetKind() == kPDFName) {
                text += " ";
                text += PDFNameToString(subtype.GetName());
            }
        }
        text += ")";
    } else if (IsFamily(family, "Separation")) {
        text += " (";
        text += PDFNameToString(space.GetAt(1).GetName());
        text += ", ";
        text += PDFDescribeColorSpace(space.GetAt(2), false);
        text += ")";
    }
    return text;
}

// Writes the digits from the right in groups of three and then skips the leading zeros: 1234567
// splits into 567, 234 and 001, which makes "001.234.567" and finally "1.234.567"; -1500 gives
// "-1.500".
HLString FormatGroupedNumber(int64_t n)
{
    using namespace PDFDescriptionsLocal;
    // Zero needs its own answer, because the loop below would write no digit for it.
    if (n == 0)
        return HLString("0");
    // The magnitude in unsigned arithmetic, so that the most negative number has one too.
    uint64_t rest = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    // The largest magnitude has 19 digits: 7 groups of 3, 6 points and the terminator take 28
    // characters.
    char groups[32];
    int32_t end = sizeof groups;
    groups[--end] = '\0';
    for (bool first = true; rest > 0; first = false) {
        const uint32_t group = static_cast<uint32_t>(rest % 1000);
        rest /= 1000;
        if (!first)
            groups[--end] = '.';
        for (int32_t digit = 0; digit < 3; ++digit) {
            const uint32_t divisor = digit == 0 ? 1 : digit == 1 ? 10 : 100;
            groups[--end] = static_cast<char>('0' + group / divisor % 10);
        }
    }
    const char* text = groups + end;
    while (*text == '0')
        ++text;
    HLString result(n < 0 ? "-" : "");
    result += text;
    return result;
}

HLString PDFGetObjectKindName(uint32_t kind)
{
    // The position in the table is the numeric kind, so the order must follow the kind constants.
    // Values above 8 fall through to "ref" or "unknown".
    static constexpr const char* kNames[] = {"null",   "int",  "real",  "bool",  "name",
                                             "string", "dict", "array", "stream"};
    if (kind < sizeof kNames / sizeof kNames[0])
        return HLString(kNames[kind]);
    return HLString(kind == kPDFReference ? "ref" : "unknown");
}

HLVector PDFOperandsToVector(const HLArray<PDFObj>& operands, int32_t expected)
{
    const int32_t count = operands.GetCount();
    // An expected count of -1 accepts any number of operands, and none gives an empty vector.
    // Otherwise the count must match exactly: 4 operands where 6 are expected raise the error
    // before a value is read.
    if (expected != -1 && expected != count)
        PDFRaiseError(kPDFErrInvalidContent, "Wrong number of arguments for operator", nullptr, 0);
    HLVector values(count);
    for (int32_t i = 0; i < count; ++i)
        values[i] = operands[i].GetReal();
    return values;
}
