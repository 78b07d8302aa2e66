// The tag helpers of a profile (text tags by signature, tags built from engine values, the
// colorimetric values read back) and the readable report of the header with its reverse.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLMathTools.h"
#include "HLSystem/HLSystem.h"

namespace HLICCProfileToolsLocal {

constexpr const char* kSource = "Source/HLColor/HLICCProfile";

// The XYZ value of a tag of type 'XYZ ', or null when there is none.
HLICCXYZTag* FindXYZTag(const HLICCProfileBasic& profile, uint32_t signature)
{
    // The class check comes on top of the signature lookup, because a tag with the right signature
    // can still be of another class. Such a tag counts as absent, so callers test for null once
    // and cover both cases.
    HLICCTag* tag = profile.FindTag(signature, true);
    return tag ? static_cast<HLICCXYZTag*>(tag->DynamicCast("HLICCXYZTag")) : nullptr;
}

// The value behind key: from the first tab at or after it to the next line feed; false when
// any of them is missing or the value is empty.
bool HeaderValue(const HLString& text, const char* key, HLString& value)
{
    // On every false return value keeps what it held before. A last line without a line feed
    // counts as missing too.
    int32_t at = text.Find(key);
    if (at < 0)
        return false;
    int32_t tab = text.FindChar('\t', at);
    if (tab < 0)
        return false;
    int32_t end = text.FindChar('\n', tab);
    if (end < 0 || end == tab + 1)
        return false;
    // Blanks inside the value survive: from "PCS:", some padding, a tab, "Lab " and a line feed
    // comes "Lab " with its trailing blank, which a four-character signature needs.
    value = text.Mid(tab + 1, end - tab - 1);
    return true;
}

// Reads the leading hex digits and ignores what follows them, so "04300000" gives 0x04300000 and
// "4.3" gives 4. Without a leading digit number stays as it was, which lets callers pass a header
// field directly.
bool ParseHex(const HLString& value, uint32_t& number)
{
    unsigned int parsed = 0;
    if (std::sscanf(value.GetCString(), "%x", &parsed) != 1)
        return false;
    number = parsed;
    return true;
}

// The text of a tag of the class, when it is one.
template <typename T>
bool TextOfClass(HLICCTag* tag, const char* className, HLString& text)
{
    // text is written on a class match only, so GetText can try one class after another on the
    // same string.
    auto* typed = static_cast<T*>(tag->DynamicCast(className));
    if (typed)
        text = typed->GetText();
    return typed != nullptr;
}

}  // namespace HLICCProfileToolsLocal

// ---- text tags ----

HLString HLICCProfileBasic::GetText(uint32_t signature) const
{
    using HLICCProfileToolsLocal::TextOfClass;
    HLICCTag* tag = FindTag(signature, true);
    // Type 0 stands for a missing tag and matches none of the types below, so TextOfClass is never
    // handed a null tag and the result is the empty string.
    uint32_t type = tag ? tag->GetType() : 0;
    HLString text;
    // The type alone does not settle the class, as the tag factory also goes by signature. Each
    // class is therefore tried in turn, and || stops at the first that fits. If none fits, the
    // text stays empty.
    if (type == HLICCSig("text") || type == HLICCSig("desc") || type == HLICCSig("mluc") || type == HLICCSig("csed"))
        (void)(TextOfClass<HLICCTextTag>(tag, "HLICCTextTag", text) ||
               TextOfClass<HLICCDescriptionTag>(tag, "HLICCDescriptionTag", text) ||
               TextOfClass<HLICCMLUCTag>(tag, "HLICCMLUCTag", text) || TextOfClass<HLCSEDTag>(tag, "HLCSEDTag", text));
    return text;
}

// Changes a tag that is already there and never adds one. A 'csed' tag can be read through GetText
// but is left alone here, as is a tag whose class does not fit its type.
void HLICCProfileBasic::SetText(uint32_t signature, const HLString& text)
{
    HLICCTag* tag = FindTag(signature, true);
    if (!tag)
        return;
    if (tag->GetType() == HLICCSig("text") || tag->GetType() == HLICCSig("desc")) {
        if (tag->DynamicCast("HLICCTextTag") || tag->DynamicCast("HLICCDescriptionTag"))
            tag->SetText(text);
    } else if (tag->GetType() == HLICCSig("mluc")) {
        if (auto* mluc = static_cast<HLICCMLUCTag*>(tag->DynamicCast("HLICCMLUCTag")))
            mluc->SetText(text, 0);
    }
}

// Once the signature is present the call goes to the base class, even if that tag's type takes no
// text; it then stays as it is and no text tag is added beside it.
void HLICCProfile::SetText(uint32_t signature, const HLString& text)
{
    if (FindTag(signature, true))
        HLICCProfileBasic::SetText(signature, text);
    else
        AddTextTag(signature, text);
}

void HLICCProfile::AddTextTag(uint32_t signature, const HLString& text)
{
    // The holder owns the creation reference and drops it on return. AddTag is called with false,
    // so that reference is not handed over; the reader, which passes true, calls AddRef first. The
    // other setters here follow the same pattern.
    HLObjectPtr<HLICCTextTag> tag(new HLICCTextTag(signature), true);
    tag->SetText(text);
    AddTag(tag.Get(), false);
}

void HLICCProfile::SetDescription(const HLString& text, uint32_t language)
{
    // The tag has the multi-language class although its signature is 'desc', so GetText finds its
    // text through HLICCMLUCTag and not through HLICCDescriptionTag.
    HLObjectPtr<HLICCMLUCTag> tag(new HLICCMLUCTag(HLICCSig("desc")), true);
    tag->SetText(text, language);
    AddTag(tag.Get(), false);
}

void HLICCProfile::SetCopyright(const HLString& text, uint32_t language)
{
    HLObjectPtr<HLICCMLUCTag> tag(new HLICCMLUCTag(HLICCSig("cprt")), true);
    tag->SetText(text, language);
    AddTag(tag.Get(), false);
}

// ---- tags from engine values ----

void HLICCProfile::SetXYZTag(uint32_t signature, const HLVector& color)
{
    // A vector without a colour type (0) is taken to be XYZ already and is not converted; it only
    // gets the type set afterwards.
    uint32_t type = color.GetColorType();
    HLVector xyz = type == 0 || type == HLColorTypes::kXYZ ? color : HLColorConvert(HLColorTypes::kXYZ, color);
    xyz.SetColorType(HLColorTypes::kXYZ);
    // Engine XYZ runs to 100 for white and the tag to 1, so a Y of 100 is stored as 1.0.
    // GetPrimaries and GetWhitePoint multiply by 100 on the way back.
    xyz *= 0.01;
    // A media white or black is light the medium reflects: a model that gives a colour below
    // black (Lab with L* 0 and a hue, say) would make the tag negative, which ICC.1 refuses.
    if (signature == HLICCSig("wtpt") || signature == HLICCSig("bkpt")) {
        xyz.Detach();
        for (int32_t i = 0; i < xyz.GetDim(); ++i)
            xyz[i] = std::max(xyz.Get(i), 0.0);
    }
    // Other signatures arrive here unclamped: a primary such as 'rXYZ' keeps a negative component,
    // while a 'bkpt' Y of -0.4 has become -0.004 and then 0.
    HLObjectPtr<HLICCXYZTag> tag(new HLICCXYZTag(signature), true);
    tag->SetXYZ(xyz);
    AddTag(tag.Get(), false);
}

void HLICCProfile::SetCurveTag(uint32_t signature, const HLVector& values)
{
    HLObjectPtr<HLICCCurveTag> tag(new HLICCCurveTag(signature), true);
    tag->SetCurve(values, 0, 1);
    AddTag(tag.Get(), false);
}

void HLICCProfile::SetDataTagFromFile(uint32_t signature, const HLFileSpec& spec)
{
    // The profile is touched only by AddTag at the end, so a file that fails to open or read
    // leaves its tags unchanged, and the holders release the buffer and the file.
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    file->Open(1);
    HLCopyStream(file.Get(), buffer.Get(), 0, 1024);
    file->Close();
    HLObjectPtr<HLDataTag> tag(new HLDataTag(signature), true);
    tag->SetFromBuffer(buffer.Get());
    AddTag(tag.Get(), false);
}

// ---- colorimetric values ----

void HLICCProfile::GetPrimaries(HLVector& red, HLVector& green, HLVector& blue) const
{
    using HLICCProfileToolsLocal::FindXYZTag;
    // All three tags must be present before an output is written; when one is missing the call
    // raises and red, green and blue keep their values.
    HLICCXYZTag* r = FindXYZTag(*this, HLICCSig("rXYZ"));
    HLICCXYZTag* g = FindXYZTag(*this, HLICCSig("gXYZ"));
    HLICCXYZTag* b = FindXYZTag(*this, HLICCSig("bXYZ"));
    if (!r || !g || !b)
        HLRaise(MissingICCTag, nullptr, HLICCProfileToolsLocal::kSource, 1710);
    HLVector rv = r->GetXYZ(), gv = g->GetXYZ(), bv = b->GetXYZ();
    rv *= 100.0;
    gv *= 100.0;
    bv *= 100.0;
    red = rv;
    green = gv;
    blue = bv;
}

HLVector HLICCProfile::GetWhitePoint(bool display) const
{
    // For a monitor profile display hides the stored 'wtpt' behind D50. The absolute transforms
    // pass true, so for such a profile both of their white points are D50 and the media white
    // plays no part.
    if (display && GetDeviceClass() == HLICCSig("mntr"))
        return HLMakeD50White();
    HLICCXYZTag* white = HLICCProfileToolsLocal::FindXYZTag(*this, HLICCSig("wtpt"));
    if (!white)
        return HLMakeD50White();
    HLVector xyz = white->GetXYZ();
    xyz *= 100.0;
    return xyz;
}

HLVector HLICCProfile::GetLuminance() const
{
    // Passing false gets the stored white of a monitor profile too, where true would give D50.
    HLVector white = GetWhitePoint(false);
    HLICCXYZTag* tag = HLICCProfileToolsLocal::FindXYZTag(*this, HLICCSig("lumi"));
    if (!tag)
        return white;
    // The tag's numbers are used as stored, without the factor 100 that the other XYZ tags get.
    HLVector lumi = tag->GetXYZ();
    // X and Z above zero mean a complete colour. Otherwise the white is scaled to the tag's Y:
    // white 95, 100, 108 with 'lumi' 0, 120, 0 gives the factor 1.2 and the result 114, 120,
    // 129.6. A white with Y 0 is returned unscaled, which avoids a division by zero.
    if (lumi.At(0) > 0 && lumi.At(2) > 0)
        return lumi;
    // Only the luminance is known: the white point takes its Y.
    if (white.At(1) != 0)
        white *= lumi.At(1) / white.At(1);
    return white;
}

// ---- header report ----

void HLICCProfileBasic::DumpHeader(HLStream* stream) const
{
    // Each line is a label, a tab, the value and a line feed. SetHeaderFromText searches for these
    // labels and delimiters, so a change to one here needs the same change there. Size and Profile
    // ID are written but not read back.
    const HLICCHeader& h = header_;
    // Returns a temporary string that lives until the end of the full expression, so its
    // GetCString() stays valid for the Format call it is used in.
    auto code = [](uint32_t value) { return HLICCSignatureText(value); };
    HLString text, line;
    text += line.Format("Size:            \t%d\n", static_cast<int>(static_cast<int32_t>(h.size)));
    text += line.Format("CMM:             \t%s\n", code(h.cmm).GetCString());
    text += line.Format("Version:         \t%08x\n", static_cast<unsigned>(h.version));
    text += line.Format("Device Class:    \t%s\n", code(h.deviceClass).GetCString());
    text += line.Format("Color Space:     \t%s\n", code(h.colorSpace).GetCString());
    text += line.Format("PCS:             \t%s\n", code(h.pcs).GetCString());
    HLString date;
    date.Format("%d-%d-%d %02d:%02d:%02d", static_cast<int>(h.date[0]), static_cast<int>(h.date[1]),
                static_cast<int>(h.date[2]), static_cast<int>(h.date[3]), static_cast<int>(h.date[4]),
                static_cast<int>(h.date[5]));
    text += line.Format("Date:            \t%s\n", date.GetCString());
    text += line.Format("Magic:           \t%s\n", code(h.magic).GetCString());
    text += line.Format("Platform:        \t%s\n", code(h.platform).GetCString());
    text += line.Format("Flags:           \t%08x\n", static_cast<unsigned>(h.flags));
    // Manufacturer and model are written as hex numbers, unlike the other signatures, and are read
    // back with ParseHex to match.
    text += line.Format("Manufacturer:    \t%08x\n", static_cast<unsigned>(h.manufacturer));
    text += line.Format("Model:           \t%08x\n", static_cast<unsigned>(h.model));
    text += line.Format("Attributes:      \t%08x %08x\n", static_cast<unsigned>(h.attributes[0]),
                        static_cast<unsigned>(h.attributes[1]));
    text += line.Format("RenderingIntent: \t%d\n", static_cast<int>(static_cast<int32_t>(h.intent)));
    // Six decimals are finer than the 1/65536 step of the fixed-point format: 0x0000F6D6 is
    // 63190/65536 and prints as 0.964203.
    text += line.Format("Illuminant:      \t%f %f %f\n", S15Fixed16ToDouble(h.illuminant[0]),
                        S15Fixed16ToDouble(h.illuminant[1]), S15Fixed16ToDouble(h.illuminant[2]));
    text += line.Format("Creator:         \t%s\n", code(h.creator).GetCString());
    text += "Profile ID:      \t";
    for (uint8_t byte : h.profileID)
        text += line.Format("%02X", static_cast<unsigned>(byte));
    text += "\n";
    HLStreamWriteString(stream, text);
}

void HLICCProfileBasic::SetHeaderFromText(const HLString& text)
{
    using HLICCProfileToolsLocal::HeaderValue;
    using HLICCProfileToolsLocal::ParseHex;
    // Edits the live header in place. A field whose line is missing or empty keeps its value, so a
    // partial report changes just the fields it names.
    HLICCHeader& h = header_;
    HLString value;
    // The fields in the order they are taken: a failing date leaves the earlier ones set.
    if (HeaderValue(text, "CMM:", value))
        h.cmm = value.ToSignature();
    if (HeaderValue(text, "Device Class:", value))
        h.deviceClass = value.ToSignature();
    if (HeaderValue(text, "Color Space:", value))
        h.colorSpace = value.ToSignature();
    if (HeaderValue(text, "PCS:", value))
        h.pcs = value.ToSignature();
    if (HeaderValue(text, "Manufacturer:", value))
        ParseHex(value, h.manufacturer);
    if (HeaderValue(text, "RenderingIntent:", value))
        h.intent = static_cast<uint32_t>(value.ToLong());
    if (HeaderValue(text, "Creator:", value))
        h.creator = value.ToSignature();
    if (HeaderValue(text, "Magic:", value))
        h.magic = value.ToSignature();
    if (HeaderValue(text, "Model:", value))
        ParseHex(value, h.model);
    if (HeaderValue(text, "Platform:", value))
        h.platform = value.ToSignature();
    if (HeaderValue(text, "Date:", value)) {
        // Turning the separators into blanks leaves a plain list of numbers; a '-' left in place
        // could be read as a minus sign.
        HLString blanks = value.ReplaceChar('-', ' ').ReplaceChar(':', ' ');
        HLArray<int32_t> numbers;
        HLStringToIntArray(numbers, blanks);
        int32_t n = numbers.GetCount();
        // Year, month and day are the least a date needs. The raise also ends the call, so the
        // illuminant, version, flags and attributes below are not taken.
        if (n < 3)
            HLRaise(FormatErr, value.GetCString(), HLICCProfileToolsLocal::kSource, 1810);
        // Missing parts become 0, and the time counts only when hour and minute are both there.
        // Three numbers give midnight, four drop the lone hour, and five set the time with 0
        // seconds. The test k < n keeps GetAt inside the array.
        auto at = [&](int32_t k) { return k < n && (n >= 5 || k < 3) ? numbers.GetAt(k) : 0; };
        SetDate(HLDateTime(at(0), at(1), at(2), at(3), at(4), n >= 6 ? at(5) : 0));
    }
    if (HeaderValue(text, "Illuminant:", value)) {
        HLArray<double> numbers;
        HLStringToDoubleArray(numbers, value);
        // Any other count leaves the whole illuminant as it was, never a mix of old and new
        // components. A value of 0.5 becomes 32768, half of 65536.
        if (numbers.GetCount() == 3)
            for (int32_t k = 0; k < 3; ++k)
                h.illuminant[k] = DoubleToS15Fixed16(numbers.GetAt(k));
    }
    if (HeaderValue(text, "Version:", value))
        ParseHex(value, h.version);
    if (HeaderValue(text, "Flags:", value))
        ParseHex(value, h.flags);
    if (HeaderValue(text, "Attributes:", value)) {
        // Both words are parsed into locals first, so a line with just one number changes neither
        // attribute.
        unsigned int first = 0, second = 0;
        if (std::sscanf(value.GetCString(), "%x%x", &first, &second) == 2) {
            h.attributes[0] = first;
            h.attributes[1] = second;
        }
    }
}
