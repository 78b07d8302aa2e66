// The PDF object parser: the lexer that turns bytes into one token at a time, the parser that
// assembles arrays, dictionaries and references from tokens, and the readers of streams and
// indirect objects. Input comes from files nobody vouches for: nesting is bounded, references
// are made of direct numbers only, and nothing is resolved while the stream is being read.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFStreamHelpers.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLTools/HLDebug.h"

namespace PDFParserLocal {

// The debug channel "PDF internal".
constexpr int32_t kDebugChannelPDF = 7;

enum TokenForm { kRegular, kName, kLiteral, kHex };

// White space of ISO 32000-1 7.2.2: NUL, TAB, LF, FF, CR and space.
bool IsWhite(uint8_t b)
{
    return b == 0 || b == 9 || b == 10 || b == 12 || b == 13 || b == 32;
}

// The bytes that end a regular token and begin the next one.
bool EndsRegular(uint8_t b)
{
    return b == '(' || b == '/' || b == '[' || b == ']' || b == '{' || b == '}' || b == '%';
}

int32_t HexValue(uint8_t b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

bool ReadByte(HLStream* stream, uint8_t& b)
{
    uint32_t got = 0;
    stream->Read(&b, 1, &got);
    return got == 1;
}

void GiveBack(HLStream* stream)
{
    stream->Seek(-1, kHLSeekRelative);
}

// Skips the comment after "%" up to and including the line end.
void SkipComment(HLStream* stream)
{
    uint8_t b = 0;
    while (ReadByte(stream, b)) {
        if (b == '\n' || b == '\r')
            return;
    }
}

bool IsDigits(const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The length of the sign a number may begin with.
size_t SignLength(const std::string& text)
{
    return !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
}

bool IsIntegerText(const std::string& text)
{
    const size_t sign = SignLength(text);
    return !text.empty() && IsDigits(text.data() + sign, text.size() - sign);
}

bool IsRealText(const std::string& text)
{
    const size_t sign = SignLength(text);
    const size_t point = text.find('.', sign);
    if (point == std::string::npos)
        return IsIntegerText(text);
    return IsDigits(text.data() + sign, point - sign) &&
           IsDigits(text.data() + point + 1, text.size() - point - 1);
}

// The value of an integer text when it lies within -2147483647 .. 2147483647.
bool IntegerValue(const std::string& text, int32_t& value)
{
    const size_t sign = SignLength(text);
    int64_t magnitude = 0;
    for (size_t i = sign; i < text.size(); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 2147483647)
            return false;
    }
    value = static_cast<int32_t>(text[0] == '-' ? -magnitude : magnitude);
    return true;
}

bool EqualsIgnoringCase(const std::string& text, const char* word)
{
    const size_t n = std::strlen(word);
    if (text.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

bool IsKeyword(const PDFObj& value, int32_t predefined)
{
    return value.GetKind() == kPDFName && !value.GetNameFlag() && value.GetName() == PDFPredefinedName(predefined);
}

void CheckExpected(int32_t expected, int32_t accepted, const char* message)
{
    if (expected != kPDFTokenAny && expected != accepted)
        PDFRaiseError(kPDFErrSyntax, message, PDFDoc::kSource, 600);
}

// The number of an indirect reference or object header: a direct number only, since resolving
// a reference here would read from the stream being parsed.
int32_t DirectNumber(const PDFObj& value)
{
    if (value.GetKind() != kPDFInteger && value.GetKind() != kPDFReal)
        PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", PDFDoc::kSource, 610);
    return value.GetInt();
}

// Enough bytes after an "endobj" to see the next object's header.
constexpr size_t kObjectEndLookAhead = 48;

bool IsDigit(uint8_t b)
{
    return b >= '0' && b <= '9';
}

// Whether what follows an "endobj" ends an object: the next object's header, the
// cross-reference data, the end-of-file marker or the end of the data. An "endobj" inside stream
// data (a content stream showing the word, say) is followed by anything else.
bool EndsObject(const uint8_t* bytes, size_t count, bool atEnd)
{
    size_t i = 0;
    while (i < count && IsWhite(bytes[i]))
        ++i;
    if (i == count)
        return atEnd;
    for (const char* keyword : {"xref", "trailer", "startxref", "%%EOF"}) {
        const size_t n = std::strlen(keyword);
        if (count - i >= n && std::memcmp(bytes + i, keyword, n) == 0)
            return true;
    }
    // Number, generation and "obj".
    for (int32_t part = 0; part < 2; ++part) {
        const size_t digits = i;
        while (i < count && IsDigit(bytes[i]))
            ++i;
        if (i == digits || i == count || !IsWhite(bytes[i]))
            return false;
        while (i < count && IsWhite(bytes[i]))
            ++i;
    }
    return count - i >= 3 && std::memcmp(bytes + i, "obj", 3) == 0;
}

// Where the data that begin at the stream's position end: at the first "endstream", or at the
// stream's own "endobj" when that comes first (a stream whose "endstream" is missing ends with its
// object, it does not run on into the next one). The position of the keyword, -1 when there is
// neither; endstream tells which it is.
int64_t FindDataEnd(HLStream* stream, bool& endstream)
{
    constexpr size_t kLookAhead = kObjectEndLookAhead;
    constexpr size_t kChunk = 8192;
    std::vector<uint8_t> window;
    int64_t windowStart = stream->Tell();
    bool atEnd = false;
    size_t from = 0;
    for (;;) {
        if (!atEnd)
            atEnd = PDFReadAppend(stream, window, static_cast<uint32_t>(kChunk)) == 0;
        // Every "end" that is followed by enough bytes to judge, or all of them at the end.
        const size_t limit = atEnd ? window.size() : (window.size() > kLookAhead ? window.size() - kLookAhead : 0);
        for (size_t i = from; i < limit; ++i) {
            if (window[i] != 'e' || window.size() - i < 6 || std::memcmp(&window[i], "end", 3) != 0)
                continue;
            if (window.size() - i >= 9 && std::memcmp(&window[i + 3], "stream", 6) == 0) {
                endstream = true;
                return windowStart + static_cast<int64_t>(i);
            }
            if (std::memcmp(&window[i + 3], "obj", 3) == 0 &&
                EndsObject(&window[i + 6], window.size() - i - 6, atEnd)) {
                endstream = false;
                return windowStart + static_cast<int64_t>(i);
            }
        }
        if (atEnd)
            return -1;
        // The bytes not yet judged stay for the next chunk.
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(limit));
        windowStart += static_cast<int64_t>(limit);
        from = 0;
    }
}

// The length of the data that begin at start, up to where they end (FindDataEnd) less the
// CR LF, CR or LF before it; the stream is left just after "endstream", or at the "endobj".
int32_t MeasureData(HLStream* stream, int64_t start)
{
    bool endstream = false;
    const int64_t keyword = FindDataEnd(stream, endstream);
    if (keyword < 0) {
        HLString text;
        text.Format("endstream not found for stream beginning at position %lld", static_cast<long long>(start));
        PDFRaiseError(kPDFErrSyntax, text.GetCString(), PDFDoc::kSource, 800);
    }
    const int64_t after = endstream ? keyword + 9 : keyword;
    int64_t end = keyword;
    if (end - start >= 1) {
        uint8_t tail[2] = {0, 0};
        const int64_t n = end - start >= 2 ? 2 : 1;
        stream->Seek(end - n, kHLSeekStart);
        uint32_t got = 0;
        stream->Read(tail, static_cast<uint32_t>(n), &got);
        const uint8_t last = tail[n - 1];
        if (n == 2 && tail[0] == '\r' && last == '\n')
            end -= 2;
        else if (last == '\r' || last == '\n')
            end -= 1;
    }
    stream->Seek(after, kHLSeekStart);
    if (end < start)
        end = start;
    if (end - start > 2147483647)
        PDFRaiseError(kPDFErrSyntax, "Stream too long", PDFDoc::kSource, 810);
    return static_cast<int32_t>(end - start);
}

// Whether the length bytes of data from start end the stream, followed after white space only
// (the line end a writer puts before it, or more) by "endstream", or by the object's "endobj"
// when a writer left "endstream" out. The stream is then positioned after "endstream" or at
// "endobj", else back where it was.
bool EndsAtEndstream(HLStream* stream, int64_t start, int64_t length)
{
    static constexpr char kKeyword[] = "endstream";
    constexpr uint32_t kKeywordLength = sizeof kKeyword - 1;
    constexpr uint32_t kObjectEndLength = 6;
    const int64_t here = stream->Tell();
    stream->Seek(0, kHLSeekFromEnd);
    const int64_t size = stream->Tell();
    if (start < 0 || length < 0 || start > size || length > size - start) {
        stream->Seek(here, kHLSeekStart);
        return false;
    }
    stream->Seek(start + length, kHLSeekStart);
    uint8_t b = 0;
    bool more = ReadByte(stream, b);
    while (more && IsWhite(b))
        more = ReadByte(stream, b);
    const int64_t keyword = stream->Tell() - 1;
    char word[kKeywordLength] = {static_cast<char>(b)};
    uint32_t got = 0;
    if (more)
        stream->Read(word + 1, kKeywordLength - 1, &got);
    if (more && got == kKeywordLength - 1 && std::memcmp(word, kKeyword, kKeywordLength) == 0)
        return true;
    if (more && got + 1 >= kObjectEndLength && std::memcmp(word, "endobj", kObjectEndLength) == 0) {
        uint8_t after[kObjectEndLookAhead];
        stream->Seek(keyword + kObjectEndLength, kHLSeekStart);
        uint32_t count = 0;
        stream->Read(after, sizeof after, &count);
        stream->Seek(keyword, kHLSeekStart);
        if (EndsObject(after, count, count < sizeof after))
            return true;
    }
    stream->Seek(here, kHLSeekStart);
    return false;
}

}  // namespace PDFParserLocal

void PDFDoc::ReadRegular(HLStream* stream, bool name, uint8_t& ender)
{
    using namespace PDFParserLocal;
    ender = 0;
    uint8_t b = 0;
    while (ReadByte(stream, b)) {
        if (IsWhite(b)) {
            ender = b;
            return;
        }
        if (EndsRegular(b)) {
            GiveBack(stream);
            return;
        }
        if (b == '<' || b == '>') {
            if (!name && token_.size() == 1 && static_cast<uint8_t>(token_[0]) == b) {
                token_ += static_cast<char>(b);
                return;
            }
            GiveBack(stream);
            return;
        }
        if (b == '#' && name) {
            uint8_t high = 0;
            uint8_t low = 0;
            if (!ReadByte(stream, high) || !ReadByte(stream, low))
                PDFRaiseError(kPDFErrRead, nullptr, kSource, 620);
            if (HexValue(high) < 0 || HexValue(low) < 0) {
                // Not an escape: the "#" stands for itself and the two bytes are read again.
                stream->Seek(-2, kHLSeekRelative);
                token_ += '#';
                continue;
            }
            token_ += static_cast<char>(HexValue(high) * 16 + HexValue(low));
            continue;
        }
        token_ += static_cast<char>(b);
    }
}

void PDFDoc::ReadLiteral(HLStream* stream)
{
    using namespace PDFParserLocal;
    int32_t depth = 0;
    uint8_t b = 0;
    while (ReadByte(stream, b)) {
        switch (b) {
        case '(':
            ++depth;
            stringBuffer_.Add(b);
            break;
        case ')':
            if (depth == 0)
                return;
            --depth;
            stringBuffer_.Add(b);
            break;
        case '\r':
            stringBuffer_.Add('\n');
            if (ReadByte(stream, b) && b != '\n')
                GiveBack(stream);
            break;
        case '\\': {
            uint8_t e = 0;
            if (!ReadByte(stream, e))
                return;
            switch (e) {
            case 'n':
                stringBuffer_.Add('\n');
                break;
            case 'r':
                stringBuffer_.Add('\r');
                break;
            case 't':
                stringBuffer_.Add('\t');
                break;
            case 'b':
                stringBuffer_.Add('\b');
                break;
            case 'f':
                stringBuffer_.Add('\f');
                break;
            case '\n':
                break;
            case '\r':
                if (ReadByte(stream, e) && e != '\n')
                    GiveBack(stream);
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int32_t value = e - '0';
                    for (int32_t k = 0; k < 2; ++k) {
                        uint8_t d = 0;
                        if (!ReadByte(stream, d))
                            break;
                        if (d < '0' || d > '7') {
                            GiveBack(stream);
                            break;
                        }
                        value = value * 8 + (d - '0');
                    }
                    stringBuffer_.Add(static_cast<uint8_t>(value & 0xFF));
                } else {
                    stringBuffer_.Add(e);
                }
            }
            break;
        }
        default:
            stringBuffer_.Add(b);
        }
    }
}

bool PDFDoc::ReadHex(HLStream* stream)
{
    using namespace PDFParserLocal;
    int32_t pending = -1;
    bool first = true;
    uint8_t b = 0;
    while (ReadByte(stream, b)) {
        if (b == '<' && first)
            return false;
        first = false;
        if (b == '>')
            break;
        const int32_t digit = HexValue(b);
        if (digit < 0)
            continue;
        if (pending < 0) {
            pending = digit;
        } else {
            stringBuffer_.Add(static_cast<uint8_t>(pending * 16 + digit));
            pending = -1;
        }
    }
    if (pending >= 0)
        stringBuffer_.Add(static_cast<uint8_t>(pending * 16));
    return true;
}

bool PDFDoc::ReadToken(HLStream* stream, PDFObj& out, int32_t expected, bool eofIsError, bool raw)
{
    using namespace PDFParserLocal;
    token_.clear();
    stringBuffer_.RemoveAll();
    stringBuffer_.SetGrowthStep(10000);
    uint8_t b = 0;
    for (;;) {
        if (!ReadByte(stream, b)) {
            if (eofIsError)
                PDFRaiseError(kPDFErrUnexpectedEnd, "Unexpected EOF while reading object", kSource, 630);
            return false;
        }
        if (IsWhite(b))
            continue;
        if (b == '%') {
            SkipComment(stream);
            continue;
        }
        break;
    }
    int32_t form = kRegular;
    uint8_t ender = 0;
    switch (b) {
    case '(':
        form = kLiteral;
        ReadLiteral(stream);
        break;
    case '<':
        if (ReadHex(stream))
            form = kHex;
        else
            token_ = "<<";
        break;
    case '[':
    case ']':
    case '{':
    case '}':
        token_ = static_cast<char>(b);
        break;
    case '/':
        form = kName;
        ReadRegular(stream, true, ender);
        break;
    default:
        token_ = static_cast<char>(b);
        ReadRegular(stream, false, ender);
    }
    return FinishToken(out, form, ender, expected, raw, stream);
}

bool PDFDoc::FinishToken(PDFObj& out, int32_t form, uint8_t ender, int32_t expected, bool raw, HLStream* stream)
{
    using namespace PDFParserLocal;
    if (raw || form == kLiteral || form == kHex) {
        CheckExpected(expected, kPDFTokenString, "Unexpected string object");
        if (form == kLiteral || form == kHex)
            NewString(out, false, stringBuffer_);
        else
            NewString(out, false, HLString(token_.data(), static_cast<int32_t>(token_.size())));
        stringBuffer_ = HLArray<uint8_t>();
        if (form == kHex)
            out.SetHexString(true);
        return true;
    }
    const HLString text(token_.data(), static_cast<int32_t>(token_.size()));
    if (form == kName) {
        CheckExpected(expected, kPDFTokenName, "Unexpected name object");
        NewName(out, false, GetName(text), true);
        return true;
    }
    if (IsIntegerText(token_)) {
        if (expected != kPDFTokenAny && expected != kPDFTokenInteger && expected != kPDFTokenReal)
            PDFRaiseError(kPDFErrSyntax, "Unexpected number object", kSource, 640);
        int32_t value = 0;
        if (IntegerValue(token_, value)) {
            NewInt(out, false, value);
            return true;
        }
    }
    if (EqualsIgnoringCase(token_, "true") || EqualsIgnoringCase(token_, "false")) {
        CheckExpected(expected, kPDFTokenBoolean, "Unexpected boolean object");
        NewBool(out, false, EqualsIgnoringCase(token_, "true"));
        return true;
    }
    if (IsRealText(token_)) {
        CheckExpected(expected, kPDFTokenReal, "Unexpected number object");
        std::string number = token_;
        int32_t decimals = 0;
        const size_t point = number.find('.');
        if (point != std::string::npos) {
            while (number.size() > point + 1 && number.back() == '0')
                number.pop_back();
            decimals = static_cast<int32_t>(number.size() - point - 1);
        }
        double value = HLPlatform::StrToD(number.c_str(), nullptr);
        // Beyond the float range the narrowing would be undefined.
        if (value > FLT_MAX)
            value = FLT_MAX;
        else if (value < -FLT_MAX)
            value = -FLT_MAX;
        NewReal(out, false, static_cast<float>(value));
        // The precision field holds at most 15.
        out.SetPrecision(decimals < 14 ? decimals + 1 : 15);
        return true;
    }
    if (token_ != "null") {
        CheckExpected(expected, kPDFTokenName, "Unexpected name object");
        NewName(out, false, GetName(text), false);
        if (ender == '\r' && out.GetName() == PDFPredefinedName(kPDFName_stream)) {
            uint8_t b = 0;
            if (ReadByte(stream, b) && b != '\n')
                GiveBack(stream);
        }
        return true;
    }
    if (expected != kPDFTokenAny)
        PDFRaiseError(kPDFErrSyntax, "Unexpected null object", kSource, 650);
    out = PDFObj();
    return true;
}

void PDFDoc::ReadObject(PDFObj& out, HLStream* stream, bool eofIsError, bool* found)
{
    ReadObjectLevel(out, stream, eofIsError, found, 0);
}

void PDFDoc::ReadObjectLevel(PDFObj& out, HLStream* stream, bool eofIsError, bool* found, int32_t depth)
{
    using PDFParserLocal::IsKeyword;
    PDFObj token;
    if (!ReadToken(stream, token, kPDFTokenAny, false, false)) {
        if (eofIsError)
            PDFRaiseError(kPDFErrUnexpectedEnd, "Unexpected EOF while trying to read an object", kSource, 700);
        out = PDFObj();
        if (found)
            *found = false;
        return;
    }
    if (chargingValues_)
        ChargeValue(token);
    if (IsKeyword(token, kPDFName_DictOpen) || IsKeyword(token, kPDFName_ArrayOpen)) {
        if (depth >= kMaxNesting)
            PDFRaiseError(kPDFErrSyntax, "Objects nested too deeply", kSource, 710);
        std::vector<PDFObj> list;
        for (;;) {
            PDFObj item;
            ReadObjectLevel(item, stream, true, nullptr, depth + 1);
            if (IsKeyword(item, kPDFName_R)) {
                if (list.size() < 2)
                    PDFRaiseError(kPDFErrSyntax, "Unexpected R", kSource, 720);
                const int32_t generation = PDFParserLocal::DirectNumber(list[list.size() - 1]);
                const int32_t number = PDFParserLocal::DirectNumber(list[list.size() - 2]);
                list.resize(list.size() - 2);
                list.push_back(MakeRef(number, generation));
            } else if (IsKeyword(item, kPDFName_DictClose)) {
                if (list.size() % 2)
                    PDFRaiseError(kPDFErrSyntax, "Unexpected >>", kSource, 730);
                PDFObj dict;
                NewDict(dict, false, static_cast<int32_t>(list.size() / 2));
                // A file cannot name a local image file for the stream data.
                const PDFName pixMap = PDFPredefinedName(kPDFName__HL_PIXMAP);
                for (size_t i = 0; i < list.size(); i += 2) {
                    if (list[i].GetKind() != kPDFName)
                        PDFRaiseError(kPDFErrExpectedName, "pdfErrExpectedName", kSource, 740);
                    const PDFName key = list[i].GetName();
                    if (key != pixMap)
                        dict.Set(key, list[i + 1]);
                }
                out = dict;
                break;
            } else if (IsKeyword(item, kPDFName_endobj)) {
                // An object ends at its endobj, closed or not; reading on would take the
                // objects behind it into this one.
                PDFRaiseError(kPDFErrSyntax, "Unexpected endobj", kSource, 735);
            } else if (IsKeyword(item, kPDFName_ArrayClose)) {
                PDFObj array;
                NewArray(array, false, static_cast<int32_t>(list.size()));
                for (const PDFObj& value : list)
                    array.Append(value);
                out = array;
                break;
            } else {
                list.push_back(item);
            }
        }
    } else {
        out = token;
    }
    if (out.IsComplex())
        out.SetModified(false);
    if (found)
        *found = true;
}

void PDFDoc::ChargeValue(const PDFObj& token)
{
    // A value in the list that collects its container's values, that list's spare room, and its
    // place in the container made of it; a string's or a name's bytes besides.
    constexpr int64_t kValueCost = 4 * static_cast<int64_t>(sizeof(PDFObj));
    const int64_t bytes = token.GetKind() == kPDFString ? token.GetStringData().GetCount()
                                                          : static_cast<int64_t>(token_.size());
    objectStreamBudget_ -= kValueCost + bytes;
    if (objectStreamBudget_ < 0)
        HLRaise(FormatErr, "ObjStm: output limit exceeded", kSource, 750);
}

void PDFDoc::ReadStreamPart(PDFObj& out, HLStream* stream, const PDFObj& dict, bool measure, bool copyNow)
{
    PDFObj keyword;
    if (!ReadToken(stream, keyword, kPDFTokenName, false, false) ||
        !PDFParserLocal::IsKeyword(keyword, kPDFName_stream)) {
        out = dict;
        return;
    }
    const int64_t start = stream->Tell();
    const PDFName length = PDFPredefinedName(kPDFName_Length);
    // A direct Length that lands on "endstream" is the writer's own count, also of data whose
    // last byte is CR or LF, which measuring would take for the line end.
    const PDFObj given = dict.Get(length);
    const bool lengthFits = measure && given.GetKind() == kPDFInteger &&
                            PDFParserLocal::EndsAtEndstream(stream, start, given.GetInt());
    // Without a Length the data would count as made in memory and stand for the whole file.
    if (!lengthFits && (measure || !dict.HasKey(length))) {
        PDFObj value;
        NewInt(value, false, PDFParserLocal::MeasureData(stream, start));
        PDFObj(dict).Set(length, value);
    }
    NewStream(out, false, stream, false, start, true, dict, false, PDFObj(), -1, copyNow);
}

void PDFDoc::ReadObjectWithStream(PDFObj& out, HLStream* stream, bool copyNow)
{
    ReadObject(out, stream, true);
    if (out.GetKind() == kPDFDictionary)
        ReadStreamPart(out, stream, PDFObj(out), true, copyNow);
}

void PDFDoc::ReadIndirectObject(PDFObj& out, HLStream* stream, int32_t expected)
{
    PDFObj numberValue;
    PDFObj generationValue;
    PDFObj keyword;
    ReadObject(numberValue, stream, true);
    ReadObject(generationValue, stream, true);
    ReadObject(keyword, stream, true);
    const int32_t number = PDFParserLocal::DirectNumber(numberValue);
    const int32_t generation = PDFParserLocal::DirectNumber(generationValue);
    if (!PDFParserLocal::IsKeyword(keyword, kPDFName_obj))
        PDFRaiseError(kPDFErrSyntax, "Expected obj keyword", kSource, 900);
    const int32_t storeAs = expected < 1 ? number : expected;
    // Number 0 would append a new entry, a negative one has no entry at all.
    if (storeAs < 1) {
        HLString text;
        text.Format("Invalid object number %d", number);
        PDFRaiseError(kPDFErrSyntax, text.GetCString(), kSource, 910);
    }
    PDFObj value;
    try {
        if (expected < 1 || expected == number)
            ReadObject(value, stream, true);
        if (value.GetKind() == kPDFDictionary)
            ReadStreamPart(value, stream, PDFObj(value), false, false);
    } catch (const HLError& error) {
        // A damaged object is lost alone, as an object that cannot be read is null.
        if (error.GetCode() != PDFError)
            throw;
        HLDebugPrintf(PDFParserLocal::kDebugChannelPDF, "Object %d cannot be read (%s), taken as null\n", storeAs,
                      error.GetDetail());
        value = PDFObj();
    }
    // A stream read while another one's length object is read is not checked itself: two
    // streams whose Lengths name each other would otherwise be read in turn without end.
    if (value.GetKind() == kPDFStream && !checkingLength_) {
        checkingLength_ = true;
        try {
            CheckStreamLength(value, stream, storeAs);
        } catch (...) {
            checkingLength_ = false;
            throw;
        }
        checkingLength_ = false;
    }
    AddObject(value, storeAs, generation);
    DecryptObject(value, storeAs, generation);
    out = value;
}

void PDFDoc::CheckStreamLength(const PDFObj& value, HLStream* stream, int32_t number)
{
    const PDFName lengthKey = PDFPredefinedName(kPDFName_Length);
    PDFObj dict = value.GetStreamDict();
    PDFObj length = dict.Get(lengthKey);
    // A length object is read unless it is this object itself; one that cannot be read leaves
    // the Length to the data's reader, as before.
    if (length.IsRef()) {
        if (length.GetRefObjNum() == number)
            return;
        try {
            length = GetObject(length.GetRefObjNum());
        } catch (const HLError&) {
            return;
        }
    }
    if (length.GetKind() != kPDFInteger || length.GetInt() < 0)
        return;
    const int64_t start = static_cast<const PDFStream*>(value.GetBody(true))->GetStart();
    if (PDFParserLocal::EndsAtEndstream(stream, start, length.GetInt()))
        return;
    // Data that do not end where the Length says are taken up to endstream, as the repair
    // takes them; data that never reach one raise, so that nothing writes them cut.
    stream->Seek(start, kHLSeekStart);
    PDFObj measured;
    NewInt(measured, false, PDFParserLocal::MeasureData(stream, start));
    HLDebugPrintf(PDFParserLocal::kDebugChannelPDF, "Object %d: Length %d does not end at endstream, %d taken\n",
                  number, length.GetInt(), measured.GetInt());
    dict.Set(lengthKey, measured);
}

PDFObj PDFDoc::ParseObject(const HLString& text)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(text.GetCString(), static_cast<uint32_t>(text.GetLength())), true);
    PDFObj value;
    ReadObjectWithStream(value, buffer.GetPtr(), true);
    return value;
}
