/*
 * Produces the values that XMP properties are filled with: namespace URIs, dates and UUIDs. A UUID
 * string passes through a fixed chain in which random bytes are drawn, the version bits are then
 * forced into them, and the result is formatted. Date parsing is lenient and keeps a default for
 * each field it cannot read.
 */
#include "HLPDF/PDFXMPValues.h"

#include <cerrno>
#include <sys/random.h>

#include "HLCore/HLError.h"

const char* const kPDFXMPNamespaceXMP = "http://ns.adobe.com/xap/1.0/";
const char* const kPDFXMPNamespacePDF = "http://ns.adobe.com/pdf/1.3/";
const char* const kPDFXMPNamespaceDC = "http://purl.org/dc/elements/1.1/";
const char* const kPDFXMPNamespaceXMPMM = "http://ns.adobe.com/xap/1.0/mm/";
const char* const kPDFXMPNamespacePDFXID = "http://www.npes.org/pdfx/ns/id/";

namespace PDFXMPValuesLocal {

struct Namespace
{
    const char* prefix;
    const char* const* uri;
};

const Namespace kNamespaces[] = {
    {"xmp", &kPDFXMPNamespaceXMP},     {"pdf", &kPDFXMPNamespacePDF},
    {"dc", &kPDFXMPNamespaceDC},       {"xmpMM", &kPDFXMPNamespaceXMPMM},
    {"pdfxid", &kPDFXMPNamespacePDFXID},
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal number of the digits at [start, start + n).
int32_t Digits(const HLString& text, int32_t start, int32_t n)
{
    int32_t value = 0;
    // A character that is no digit counts as 0 but keeps its place, so "1x" gives 10. The whole
    // range must lie inside the text.
    for (int32_t i = start; i < start + n; ++i)
        value = value * 10 + (IsDigit(text[i]) ? text[i] - '0' : 0);
    return value;
}

}  // namespace PDFXMPValuesLocal

const char* PDFXMPNamespaceURI(const HLString& prefix)
{
    for (const auto& entry : PDFXMPValuesLocal::kNamespaces)
        if (prefix.Compare(entry.prefix) == 0)
            return *entry.uri;
    return "";
}

void PDFRandomByteSource::Fill(uint8_t* bytes, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        // getrandom may deliver fewer bytes than requested or be interrupted by a signal, so the
        // loop goes on behind the bytes already filled.
        const ssize_t got = getrandom(bytes + done, static_cast<size_t>(count - done), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            HLRaise(SystemError, "getrandom failed", kSource, 60);
        }
        done += static_cast<int32_t>(got);
    }
}

HLDateTime PDFParseDate(const HLString& text)
{
    using PDFXMPValuesLocal::Digits;
    HLDateTime date(0, 1, 1);
    const int32_t n = text.GetLength();
    if (n < 2 || text[0] != 'D' || text[1] != ':')
        return date;
    // The limits below count from the start of the text, "D:" included. "D:202403" stops at 8,
    // which gives year 2024 and month 3 and leaves the day at 1.
    int32_t end = 2;
    while (end < n && PDFXMPValuesLocal::IsDigit(text[end]))
        ++end;
    if (end >= 6)
        date.Year() = Digits(text, 2, 4);
    if (end >= 8)
        date.Month() = Digits(text, 6, 2);
    if (end >= 10)
        date.Day() = Digits(text, 8, 2);
    if (end >= 12)
        date.Hour() = Digits(text, 10, 2);
    if (end >= 14)
        date.Minute() = Digits(text, 12, 2);
    if (end >= 16)
        date.Second() = Digits(text, 14, 2);
    const int32_t zone = text.FindOneOf("Z+-");
    if (zone >= 2) {
        date.ZoneDesignator() = text[zone];
        // "+HH'mm'", "+HH'mm" and "+HH": each part when its two digits are there.
        if (zone + 2 < n)
            date.ZoneHours() = Digits(text, zone + 1, 2);
        // In "+01'30" the hours are at zone + 1 and the minutes at zone + 4, behind the
        // apostrophe; a closing apostrophe is not required.
        if (zone + 5 < n)
            date.ZoneMinutes() = Digits(text, zone + 4, 2);
    }
    return date;
}

void PDFSetUUIDVersionBits(uint8_t bytes[16])
{
    // The masks keep the random low bits and fix the high ones: 0xFF becomes 0x4F in byte 6 and
    // 0xBF in byte 8.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x4F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0xBF) | 0x80);
}

void PDFMakeUUIDBytes(uint8_t bytes[16])
{
    PDFRandomByteSource source;
    source.Fill(bytes, 16);
    PDFSetUUIDVersionBits(bytes);
}

HLString PDFFormatUUID(const uint8_t bytes[16])
{
    HLString text, pair;
    for (int32_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += "-";
        text += pair.Format("%02x", bytes[i]);
    }
    return text;
}

HLString PDFMakeUUIDString()
{
    uint8_t bytes[16];
    PDFMakeUUIDBytes(bytes);
    return PDFFormatUUID(bytes);
}
