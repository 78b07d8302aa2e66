#include "HLColor/MeasCo/HLIT8Format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLIO/HLGlobalData.h"

namespace HLIT8FormatLocal {

constexpr const char* kSource = IT8FormatReader::kSource;

bool IsDelimiter(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsDigits(const HLString& s)
{
    if (s.IsEmpty())
        return false;
    for (int32_t i = 0; i < s.GetLength(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// The text being parsed, read byte by byte with every access bounded by its length.
struct Cursor {
    const char* s;
    int32_t n;
    int32_t pos = 0;

    bool AtEnd() const { return pos >= n; }
    char Peek() const { return pos < n ? s[pos] : 0; }

    // Consumes one line end: LF, CR, CR LF or LF CR.
    void SkipLineEnd()
    {
        if (AtEnd() || !IsLineEnd(s[pos]))
            return;
        char first = s[pos++];
        if (!AtEnd() && IsLineEnd(s[pos]) && s[pos] != first)
            ++pos;
    }

    void SkipRestOfLine()
    {
        while (!AtEnd() && !IsLineEnd(s[pos]))
            ++pos;
        SkipLineEnd();
    }

    // A quoted word from the opening quote to its closing quote (not one escaped by a backslash);
    // a missing closing quote takes the rest of the text.
    HLString QuotedWord()
    {
        int32_t start = pos++;
        while (pos < n && s[pos] != '"') {
            if (s[pos] == '\\' && pos + 1 < n)
                ++pos;
            ++pos;
            if (pos - start > IT8FormatReader::kMaxWord)
                HLRaise(BufferTooSmall, "word too long", kSource, 60);
        }
        if (pos < n)
            ++pos;
        if (pos - start > IT8FormatReader::kMaxWord)
            HLRaise(BufferTooSmall, "word too long", kSource, 60);
        return HLString(s + start, pos - start);
    }

    // The next word; empty at the end of the text. terminator is the delimiter that ended it (0 at
    // the end), which is consumed.
    HLString Word(char& terminator)
    {
        while (pos < n && IsDelimiter(s[pos]))
            ++pos;
        terminator = 0;
        if (pos >= n)
            return HLString();
        HLString word;
        if (s[pos] == '"') {
            word = QuotedWord();
        } else {
            int32_t start = pos;
            while (pos < n && !IsDelimiter(s[pos])) {
                ++pos;
                if (pos - start > IT8FormatReader::kMaxWord)
                    HLRaise(BufferTooSmall, "word too long", kSource, 60);
            }
            word = HLString(s + start, pos - start);
        }
        if (pos < n && IsDelimiter(s[pos])) {
            terminator = s[pos];
            if (IsLineEnd(terminator))
                SkipLineEnd();
            else
                ++pos;
        }
        return word;
    }

    // Passes over the words of a data block and its END_DATA, as Word reads them but without making
    // them, so that a look at a table's fields costs little more than finding its end; false when
    // the text ends first.
    bool SkipToEndData()
    {
        static const char kEnd[] = "END_DATA";
        const auto isEnd = [this](int32_t start, int32_t length) {
            if (length != 8)
                return false;
            for (int32_t i = 0; i < 8; ++i) {
                const char c = s[start + i];
                if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kEnd[i])
                    return false;
            }
            return true;
        };
        while (pos < n) {
            while (pos < n && IsDelimiter(s[pos]))
                ++pos;
            if (pos >= n)
                return false;
            const int32_t start = pos;
            bool end = false;
            if (s[pos] == '#') {
                SkipRestOfLine();
                continue;
            }
            if (s[pos] == '"') {
                for (++pos; pos < n && s[pos] != '"'; ++pos)
                    if (s[pos] == '\\' && pos + 1 < n)
                        ++pos;
                if (pos < n)
                    ++pos;
                end = pos - start == 10 && s[pos - 1] == '"' && isEnd(start + 1, 8);
            } else {
                while (pos < n && !IsDelimiter(s[pos]))
                    ++pos;
                end = isEnd(start, pos - start);
            }
            if (end)
                return true;
        }
        return false;
    }

    // The rest of the line without its line end, which is consumed.
    HLString RestOfLine()
    {
        int32_t start = pos;
        while (pos < n && !IsLineEnd(s[pos])) {
            ++pos;
            if (pos - start > IT8FormatReader::kMaxWord)
                HLRaise(BufferTooSmall, "header line too long", kSource, 61);
        }
        HLString line(s + start, pos - start);
        SkipLineEnd();
        return line;
    }
};

// The line (from 1) that holds the byte at pos.
int32_t LineOf(const char* s, int32_t n, int32_t pos)
{
    int32_t line = 1;
    for (int32_t i = 0; i < pos && i < n; ++i)
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= n || s[i + 1] != '\n')))
            ++line;
    return line;
}

// A data line whose values are no whole number of sets.
struct UnevenLine {
    int32_t line = 0;    // from 1, in the whole text
    int32_t values = 0;  // on that line
    int32_t before = 0;  // values on the lines before it
};

// The first line of the data block (from the byte start to its END_DATA) that holds values but no
// whole number of sets of the given field count; false when there is none, as when every row
// lies on lines of its own or rows are split evenly.
bool FindUnevenLine(const char* s, int32_t n, int32_t start, int32_t fields, UnevenLine& found)
{
    Cursor text{s, n, start};
    int32_t line = LineOf(s, n, start), total = 0;
    while (!text.AtEnd()) {
        // The words of one line, as the reader takes them; a comment ends the line.
        const int32_t lineStart = text.pos;
        text.SkipRestOfLine();
        Cursor words{s + lineStart, text.pos - lineStart};
        text.SkipLineEnd();
        int32_t values = 0;
        bool ended = false;
        for (char terminator = 0;;) {
            const HLString raw = words.Word(terminator);
            if (raw.IsEmpty() || raw[0] == '#')
                break;
            if (raw.Unquote().CompareNoCase("END_DATA") == 0) {
                ended = true;
                break;
            }
            ++values;
        }
        if (values % fields != 0) {
            found.line = line;
            found.values = values;
            found.before = total;
            return true;
        }
        if (ended)
            return false;
        total += values;
        ++line;
    }
    return false;
}

// The count of a NUMBER_OF_SETS line; anything but digits is a broken header.
int64_t SetCount(const HLString& value)
{
    if (!IsDigits(value) || value.GetLength() > 12) {
        HLString detail = HLString("NUMBER_OF_SETS is no count: ") + value.Left(64);
        HLRaise(FormatErr, detail.GetCString(), kSource, 314);
    }
    return std::strtoll(value.GetCString(), nullptr, 10);
}

// A field set of a type with named channels: each channel is the field of its name, wherever it
// stands, since CGATS names its fields so that their order does not matter. The set's first
// field started it, and the fields after it are tried first.
void ResolveFieldSet(HLColorType type, int32_t* map, const HLArray<HLString>& fieldNames)
{
    if (HLIsSpectralColorType(type) || HLIsMultiColorType(type))
        return;
    const int32_t channels = HLColorTypeChannels(type);
    const int32_t count = fieldNames.GetCount();
    for (int32_t i = 1; i < channels; ++i) {
        const int32_t field = map[i];
        const HLString wanted = IT8FieldName(i, type, 0);
        if (field >= 0 && field < count && fieldNames.GetAt(field).CompareNoCase(wanted) == 0)
            continue;
        int32_t named = 0;
        while (named < count && fieldNames.GetAt(named).CompareNoCase(wanted) != 0)
            ++named;
        if (named < count) {
            map[i] = named;
            continue;
        }
        const HLString previous = fieldNames.GetAt(std::min(map[0] + i - 1, count - 1)).Left(64);
        HLString detail = HLString("field ") + wanted + " missing from the data format (";
        if (field >= 0 && field < count)
            detail += fieldNames.GetAt(field).Left(64) + " follows " + previous + ")";
        else
            detail += previous + " is its last field)";
        HLRaise(FormatErr, detail.GetCString(), kSource, 316);
    }
}

// What a table's colour types make of it: 2 device values and their measurements, 1 other
// colour fields, 0 none.
int32_t TableRank(const HLArray<HLColorType>& types)
{
    bool device = false, measured = false;
    for (int32_t i = 0; i < types.GetCount(); ++i) {
        device = device || HLIsDeviceColorType(types.GetAt(i));
        measured = measured || HLColorSpaceClassOf(types.GetAt(i)) == HLColorTypes::kCIEClass;
    }
    return device && measured ? 2 : types.GetCount() > 0 ? 1 : 0;
}

// Whether two tables hold the same colour types, in whatever order.
bool SameTypes(const HLArray<HLColorType>& a, const HLArray<HLColorType>& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        if (b.IndexOf(a.GetAt(i)) < 0)
            return false;
    return true;
}

// The colour types as their first fields name them, "CMYK_C, LAB_L".
HLString TypeNames(const HLArray<HLColorType>& types)
{
    HLString names;
    for (int32_t i = 0; i < types.GetCount(); ++i)
        names += (i > 0 ? ", " : "") + IT8FieldName(0, types.GetAt(i), 0);
    return names;
}

// At END_DATA: the values make whole sets, as many as NUMBER_OF_SETS announced. A row short of a
// value would shift every later value into the next field.
void CheckSetCount(const char* s, int32_t n, int32_t dataStart, int32_t values, int32_t fields, int32_t sets,
                   int64_t announced)
{
    HLString detail;
    if (values % fields != 0) {
        UnevenLine uneven;
        if (FindUnevenLine(s, n, dataStart, fields, uneven))
            detail.Format("set %d (line %d) holds %d values, the data format has %d fields",
                          static_cast<int>(uneven.before / fields + 1), static_cast<int>(uneven.line),
                          static_cast<int>(uneven.values), static_cast<int>(fields));
        else
            detail.Format("the data hold %d values, no whole number of sets of %d fields", static_cast<int>(values),
                          static_cast<int>(fields));
        HLRaise(FormatErr, detail.GetCString(), kSource, 318);
    }
    if (announced >= 0 && announced != sets) {
        detail.Format("NUMBER_OF_SETS is %lld, the data hold %d sets", static_cast<long long>(announced),
                      static_cast<int>(sets));
        HLRaise(FormatErr, detail.GetCString(), kSource, 319);
    }
}

// The first token of a header value: a quoted token runs to its closing quote.
HLString FirstToken(const HLString& value)
{
    const char* s = value.GetCString();
    int32_t n = value.GetLength();
    int32_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    int32_t start = i;
    if (i < n && s[i] == '"') {
        ++i;
        while (i < n && s[i] != '"') {
            if (s[i] == '\\' && i + 1 < n)
                ++i;
            ++i;
        }
        if (i < n)
            ++i;
    } else {
        while (i < n && !IsDelimiter(s[i]))
            ++i;
    }
    return HLString(s + start, i - start);
}

// True when the text ends with a double quote that no backslash escapes.
bool EndsWithClosingQuote(const HLString& text)
{
    int32_t n = text.GetLength();
    if (n < 2 || text[n - 1] != '"')
        return false;
    int32_t backslashes = 0;
    for (int32_t i = n - 2; i >= 0 && text[i] == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 0;
}

// One closed quoted word: opening and closing quote, no unescaped quote between them.
bool IsOneQuotedWord(const HLString& text)
{
    int32_t n = text.GetLength();
    if (n < 2 || text[0] != '"')
        return false;
    for (int32_t i = 1; i < n; ++i) {
        if (text[i] == '\\' && i + 1 < n) {
            ++i;
            continue;
        }
        if (text[i] == '"')
            return i == n - 1;
    }
    return false;
}

bool IsSpectral3(HLColorType t)
{
    using namespace HLColorTypes;
    return t == kRefl || t == kTran || t == kEmis;
}

// The types of the data-format table, in table order.
const HLColorType* FieldTypes(int32_t& count)
{
    using namespace HLColorTypes;
    static const HLColorType kTypes[] = {
        kRefl, kEmis, kTran, kKelvin, kXYZ, kLab, kLCh, kLuv, kYxy, kJCh, kJab, kRGB, kHSV, kHLS, kCMY, kCMYK,
        kGray, HLMakeColorTypeCode('1', 'C', 'L', 'R'), HLMakeColorTypeCode('2', 'C', 'L', 'R'),
        HLMakeColorTypeCode('3', 'C', 'L', 'R'), HLMakeColorTypeCode('4', 'C', 'L', 'R'),
        HLMakeColorTypeCode('5', 'C', 'L', 'R'), HLMakeColorTypeCode('6', 'C', 'L', 'R'),
        HLMakeColorTypeCode('7', 'C', 'L', 'R'), HLMakeColorTypeCode('8', 'C', 'L', 'R'),
        HLMakeColorTypeCode('9', 'C', 'L', 'R'), HLMakeColorTypeCode('A', 'C', 'L', 'R'),
        HLMakeColorTypeCode('B', 'C', 'L', 'R'), HLMakeColorTypeCode('C', 'C', 'L', 'R'),
        HLMakeColorTypeCode('D', 'C', 'L', 'R'), HLMakeColorTypeCode('E', 'C', 'L', 'R'),
        HLMakeColorTypeCode('F', 'C', 'L', 'R'), kLcs, kLcsh, kDENS, kLabX};
    count = static_cast<int32_t>(sizeof(kTypes) / sizeof(kTypes[0]));
    return kTypes;
}

// The first-field names of the table, computed once.
const std::vector<HLString>& FirstFieldNames()
{
    static const std::vector<HLString> names = [] {
        int32_t count = 0;
        const HLColorType* types = FieldTypes(count);
        std::vector<HLString> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(IT8FieldName(0, types[i], 0));
        return out;
    }();
    return names;
}

HLColorType TypeOfFirstField(const HLString& name)
{
    int32_t count = 0;
    const HLColorType* types = FieldTypes(count);
    const std::vector<HLString>& names = FirstFieldNames();
    HLColorType found = 0;
    for (int32_t i = 0; i < count; ++i)
        if (name.CompareNoCase(names[static_cast<size_t>(i)]) == 0)
            found = types[i];
    return found;
}

int32_t BandOf(const HLString& name)
{
    for (int32_t k = 0; k < IT8FormatReader::kMaxChannels; ++k) {
        char band[8];
        std::snprintf(band, sizeof band, "%d", 380 + 10 * k);
        if (name.Find(band) >= 0)
            return k;
    }
    return -1;
}

bool StartsWithNoCase(const HLString& s, const char* prefix)
{
    int32_t n = static_cast<int32_t>(std::strlen(prefix));
    return s.GetLength() >= n && s.Left(n).CompareNoCase(prefix) == 0;
}

}  // namespace HLIT8FormatLocal

const HLColorType* IT8FieldColorTypes(int32_t& count)
{
    return HLIT8FormatLocal::FieldTypes(count);
}

HLString IT8FieldName(int32_t channel, HLColorType type, int32_t flags)
{
    if (HLIsMultiColorType(type) && (flags & 1)) {
        HLString name;
        int32_t n = HLColorTypeChannels(type);
        if (n == 1)
            return HLString("SPOT_1");
        if (flags & 2)
            return name.Format("SPOT_%d", static_cast<int>(channel + 1));
        if (flags & 4)
            return name.Format("PC%d_%d", static_cast<int>(n), static_cast<int>(channel + 1));
    }
    HLString name = HLChannelName(type, channel, 0);
    if (type == HLColorTypes::kLab)
        name = name.ToUpper();
    return name;
}

// ---- reader -----------------------------------------------------------------------------------

IT8FormatReader::IT8FormatReader(HLColorType wanted, bool exact) : wantedType_(wanted), exactType_(exact)
{
}

IT8FormatReader::~IT8FormatReader() = default;

void IT8FormatReader::SetWantedType(HLColorType type, bool exact)
{
    wantedType_ = type;
    exactType_ = exact;
}

void IT8FormatReader::SetColorType(HLColorType type)
{
    channelCount_ = HLColorTypeChannels(type);
}

void IT8FormatReader::ParseFile(const HLFileSpec& spec)
{
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    file->Open(1, false, true);
    HLString text = HLStreamReadAllString(file.GetPtr());
    file->Close();
    ParseText(text);
}

void IT8FormatReader::ParseText(const HLString& text)
{
    ParseBytes(text.GetCString(), text.GetLength());
}

void IT8FormatReader::Parse(HLStream* stream)
{
    if (!stream)
        HLRaise(ArgErr, nullptr, kSource, 250);
    HLString text = HLStreamReadAllString(stream);
    ParseText(text);
}

void IT8FormatReader::StoreKeyword(HLDataBase* db, const HLString& key, const HLString& value)
{
    if (!db)
        return;
    if (key == "HLORIENTATION") {
        db->SetString("LGOROWLENGTH", value);
        return;
    }
    if (value.CountUTF8Errors() > 0) {
        db->SetString(key, value.ToUTF8());
        return;
    }
    if (key == "WEIGHTING_FUNCTION" && db->Contains(key)) {
        db->SetString(key, db->GetString(key) + "; " + value);
        return;
    }
    db->SetString(key, value);
}

void IT8FormatReader::SetSampleKeyword(int32_t field, int32_t sample, const HLString& value)
{
    static const char* const kFields[] = {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC"};
    SampleList& own = sampleLists_[field];
    HLDataBase* store = KeywordStore();
    if (store && own.list && sample > 0 && sample == own.next && own.list->GetCount() == sample) {
        HLString number;
        number.Format("%d", static_cast<int>(sample));
        own.list->InsertAt(sample, number, value.CountUTF8Errors() > 0 ? value.ToUTF8() : value);
        ++own.next;
        return;
    }
    own.list = nullptr;
    // The list of the field as the store holds it, or null.
    const auto listOf = [store, field]() -> HLDataBase* {
        int32_t index = -1;
        HLDataBase* level = store ? store->Find(kFields[field], index) : nullptr;
        return level ? level->GetSubDataBaseAt(index) : nullptr;
    };
    HLDataBase* before = sample == 0 ? listOf() : nullptr;
    const bool fresh = store && sample == 0 && (!before || before->GetCount() == 0);
    HLString key;
    SetKeyword(key.Format("%s/%d", kFields[field], static_cast<int>(sample)), value);
    if (fresh) {
        HLDataBase* list = listOf();
        if (list && list->GetCount() == 1) {
            own.list = list;
            own.next = 1;
        }
    }
}

void IT8FormatReader::ParseTable(const char* bytes, int32_t length, TablePass& pass)
{
    using namespace HLIT8FormatLocal;
    using namespace HLColorTypes;
    enum Section { kHeader, kFormat, kData };
    Cursor in{bytes, length, pass.start};
    Section section = kHeader;
    int32_t wordIndex = 0;
    int32_t firstValue = 0;
    int32_t fieldCount = 0;
    int32_t idField = -1, nameField = -1, locField = -1;
    int32_t keywordCount = 0;
    int32_t sampleNumber = 0;
    // The sets NUMBER_OF_SETS announces (-1 without it) and the byte where the data begin.
    int64_t announcedSets = -1;
    int32_t dataStart = 0;
    HLArray<HLString> channelNames;
    HLArray<HLString> fieldNames;
    bool processNamesAdded = false;
    int32_t map[kMaxChannels];
    for (int32_t& m : map)
        m = -1;
    HLColorType current = 0;
    // A scan lists the types as the listing pass does, whatever this reader wants; a table read
    // after the chart's first lists its types apart, so that its fields are taken as the first
    // table's were.
    HLArray<HLColorType>& found = pass.scan || !pass.header ? pass.types : foundTypes_;
    const HLColorType wanted = pass.scan ? 0 : wantedType_;
    const bool exact = !pass.scan && exactType_;
    const bool store = !pass.scan && pass.header;
    const auto keyword = [this, store](const HLString& k, const HLString& v) {
        if (store)
            SetKeyword(k, v);
    };
    HLVector sample;
    HLString key;

    auto resetMap = [&map]() {
        for (int32_t& m : map)
            m = -1;
    };
    auto addName = [&channelNames](const HLString& name) {
        for (int32_t i = 0; i < channelNames.GetCount(); ++i)
            if (channelNames.GetAt(i) == name)
                return;
        channelNames.Add(name);
    };
    // The selection rules: whether a newly met type t replaces the current type.
    auto takes = [wanted, exact, &current](HLColorType t) {
        HLColorType w = wanted;
        auto plain = [&]() {
            if (w == 0 && current == 0)
                return true;
            if (exact)
                return false;
            return HLIsDeviceColorType(t) && HLCompatibleColorTypes(t, w);
        };
        if (t == w)
            return true;
        if (current == w)
            return plain();
        if (HLIsColorSpaceClass(w) && HLColorSpaceClassOf(t) == w) {
            if (IsSpectral3(t))
                return true;
            if (t == kLab)
                return !IsSpectral3(current);
            return current == 0;
        }
        return plain();
    };

    for (;;) {
        char terminator = 0;
        HLString raw = in.Word(terminator);
        if (raw.IsEmpty()) {
            if (pass.scan)
                return;
            HLRaise(FormatErr, section == kData ? "END_DATA missing" : "BEGIN_DATA missing", kSource, 300);
        }
        // A comment is told by its raw word, so a quoted "#12" stays data.
        if (raw[0] == '#') {
            if (!IsLineEnd(terminator) && terminator != 0)
                in.SkipRestOfLine();
            continue;
        }
        HLString word = raw.Unquote();
        int32_t index = wordIndex++;
        if (section == kHeader) {
            if (word.CompareNoCase("BEGIN_DATA_FORMAT") == 0) {
                section = kFormat;
                continue;
            }
            if (word.CompareNoCase("BEGIN_DATA") == 0) {
                pass.reachedData = true;
                if (pass.scan) {
                    if (in.SkipToEndData())
                        pass.end = in.pos;
                    return;
                }
                if (current == 0)
                    HLRaise(FormatErr, "no colour fields in the data format", kSource, 310);
                ResolveFieldSet(current, map, fieldNames);
                // Every set takes a word and a separator per field at the least: a count beyond
                // that announces data the text does not hold.
                const int64_t room = (static_cast<int64_t>(in.n - in.pos) + 1) / (2 * static_cast<int64_t>(fieldCount));
                if (announcedSets > room) {
                    HLString detail;
                    detail.Format("NUMBER_OF_SETS %lld announces more sets than the %d bytes of data can hold",
                                  static_cast<long long>(announcedSets), static_cast<int>(in.n - in.pos));
                    HLRaise(FormatErr, detail.GetCString(), kSource, 312);
                }
                SetColorType(current);
                if (channelCount_ < 1) {
                    pass.stopped = true;
                    pass.channelNames = channelNames;
                    return;
                }
                sample = HLVector(channelCount_, current);
                section = kData;
                firstValue = wordIndex;
                dataStart = in.pos;
                sampleNumber = 0;
                continue;
            }
            if (word.CompareNoCase("IS12642") == 0 || word.CompareNoCase("CGATS.17") == 0 ||
                word.CompareNoCase("ISO28178") == 0) {
                keyword(word, HLString());
                if (!IsLineEnd(terminator) && terminator != 0)
                    in.SkipRestOfLine();
                continue;
            }
            // Keyword line.
            HLString rawValue, value;
            if (!IsLineEnd(terminator) && terminator != 0) {
                int32_t lineStart = in.pos;
                rawValue = in.RestOfLine();
                HLString trimmed = rawValue.Trim(" \t\r\n");
                if (!trimmed.IsEmpty() && trimmed[0] == '"' && !EndsWithClosingQuote(trimmed)) {
                    // A quoted value that goes on over the next lines.
                    in.pos = lineStart;
                    while (in.pos < in.n && (in.s[in.pos] == ' ' || in.s[in.pos] == '\t'))
                        ++in.pos;
                    rawValue = in.QuotedWord();
                }
                value = FirstToken(rawValue).Unquote();
            }
            // Internal key paths never come from a file.
            if (word[0] == '.' || word.FindChar('/') >= 0)
                continue;
            if (word == "NUMBER_OF_SETS" && !pass.scan)
                announcedSets = SetCount(value);
            if (word == "KEYWORD") {
                keyword(key.Format("KEYWORD/%d", static_cast<int>(keywordCount++)), value);
            } else if (word == "SPOT_ID") {
                HLString v = rawValue.Trim(" \t").Unquote();
                if (v.CountTokens(false, " \t") < 2) {
                    addName(v);
                } else {
                    int32_t split = v.FindOneOf(" \t");
                    HLString number = v.Left(split);
                    HLString name = v.Mid(split + 1).Trim(" \t").Unquote();
                    bool present = false;
                    for (int32_t i = 0; i < channelNames.GetCount(); ++i)
                        present = present || channelNames.GetAt(i) == name;
                    if (present) {
                    } else if (IsDigits(number)) {
                        int32_t n = number.ToLong();
                        if (n >= 0 && n < channelNames.GetCount())
                            channelNames.SetAt(n, name);
                        else
                            channelNames.Add(name);
                    } else {
                        channelNames.Add(v);
                    }
                }
            } else if (word == "PROCESSCOLOR_ID") {
                HLString v = rawValue.Trim(" \t").Unquote();
                if (v.CountTokens(false, " \t") < 3) {
                    HLString first = v.GetTokenAt(0, false, " \t");
                    HLString rest = v;
                    if (IsDigits(first))
                        rest = v.Mid(first.GetLength()).Trim(" \t", true, false);
                    addName(rest.Unquote());
                } else {
                    int32_t p = 0;
                    HLString count = v.GetToken(p, false, " \t");
                    HLString afterCount = v.Mid(p).Trim(" \t", true, false);
                    if (!IsDigits(count)) {
                        addName(v.Unquote());
                    } else {
                        int32_t n = count.ToLong();
                        // A count beyond any device is a broken line, not a size to allocate.
                        if (n > kMaxChannels)
                            HLRaise(FormatErr, "PROCESSCOLOR_ID count too large", kSource, 380);
                        HLArray<HLString> resized;
                        for (int32_t i = 0; i < n; ++i)
                            resized.Add(i < channelNames.GetCount() ? channelNames.GetAt(i) : HLString());
                        channelNames = resized;
                        int32_t q = 0;
                        HLString idx = afterCount.GetToken(q, false, " \t");
                        if (IsDigits(idx)) {
                            HLString name = afterCount.Mid(q).Trim(" \t", true, false).Unquote();
                            int32_t k = idx.ToLong() - 1;
                            bool present = false;
                            for (int32_t i = 0; i < channelNames.GetCount(); ++i)
                                present = present || channelNames.GetAt(i) == name;
                            if (!present && k >= 0 && k < channelNames.GetCount())
                                channelNames.SetAt(k, name);
                        } else {
                            addName(afterCount.Unquote());
                        }
                    }
                }
            } else if (word.Left(12) == "LGOMCCHANNEL") {
                keyword(word, rawValue.Trim(" \t").Unquote());
            } else {
                keyword(word, value);
            }
            continue;
        }
        if (section == kFormat) {
            if (word.CompareNoCase("END_DATA_FORMAT") == 0) {
                section = kHeader;
                continue;
            }
            int32_t p = fieldCount++;
            fieldNames.Add(word);
            if (word.CompareNoCase("SAMPLE_ID") == 0 || word.CompareNoCase("SampleID") == 0) {
                idField = p;
                continue;
            }
            if (word.CompareNoCase("SAMPLE_NAME") == 0 || word.CompareNoCase("SampleName") == 0) {
                nameField = p;
                continue;
            }
            if (word.CompareNoCase("SAMPLE_LOC") == 0) {
                locField = p;
                continue;
            }
            HLColorType t = TypeOfFirstField(word);
            int32_t band = BandOf(word);
            if (band >= 0) {
                if (HLIsSpectralColorType(current)) {
                    // A band of the current spectrum; a first field of another type keeps its own.
                    if (t == 0 || t == current)
                        map[band] = p;
                } else if (StartsWithNoCase(word, "E_")) {
                    t = kEmis;
                } else if (StartsWithNoCase(word, "T_")) {
                    t = kTran;
                } else {
                    t = kRefl;
                }
            }
            if (t == 0) {
                for (int32_t n = 1; n <= 15 && t == 0; ++n) {
                    char name[16];
                    std::snprintf(name, sizeof name, "PC%d_1", static_cast<int>(n));
                    if (word == name)
                        t = HLNColorTypeForChannels(n);
                }
            }
            if (t != 0) {
                if (found.IndexOf(t) < 0)
                    found.Add(t);
                if (t != current && takes(t)) {
                    int32_t channels = HLIsSpectralColorType(t) ? kMaxChannels : HLColorTypeChannels(t);
                    if (channels > kMaxChannels)
                        HLRaise(FormatErr, "too many channels in the data format", kSource, 420);
                    current = t;
                    resetMap();
                    if (HLIsSpectralColorType(t)) {
                        if (band >= 0)
                            map[band] = p;
                    } else {
                        for (int32_t i = 0; i < channels; ++i)
                            map[i] = p + i;
                    }
                }
                continue;
            }
            HLColorType last = found.GetCount() > 0 ? found.GetAt(found.GetCount() - 1) : 0;
            if (!HLIsInkColorType(last)) {
                if (HLIsDeviceColorType(current))
                    continue;
                if (word == "SPOT_1") {
                    HLColorType one = HLNColorTypeForChannels(1);
                    if (found.IndexOf(one) < 0)
                        found.Add(one);
                    if (HLColorTypeMatches(one, wanted)) {
                        current = one;
                        resetMap();
                        map[0] = p;
                    }
                }
                continue;
            }
            static const char* const kExtra[] = {"CMYK_R", "CMYK_O", "CMYK_G", "CMYK_B", "CMYK_V"};
            static const char* const kExtraNames[] = {"Red", "Orange", "Green", "Blue", "Violet"};
            int32_t extra = -1;
            for (int32_t i = 0; i < 5; ++i)
                if (word == kExtra[i])
                    extra = i;
            if (extra < 0 && word.Find("SPOT_") < 0)
                continue;
            int32_t c = HLColorTypeChannels(last);
            // The column map has room for 36 channels; a wider device is a broken file.
            if (c + 1 > kMaxChannels)
                HLRaise(FormatErr, "too many ink fields in the data format", kSource, 440);
            if (!processNamesAdded && last == kCMYK) {
                processNamesAdded = true;
                HLArray<HLString> names;
                names.Add("Cyan");
                names.Add("Magenta");
                names.Add("Yellow");
                names.Add("Black");
                for (int32_t i = 0; i < channelNames.GetCount(); ++i)
                    names.Add(channelNames.GetAt(i));
                channelNames = names;
                resetMap();
                for (int32_t i = 0; i <= c; ++i)
                    map[i] = p - c + i;
            }
            if (extra >= 0)
                channelNames.Add(kExtraNames[extra]);
            HLColorType grown = HLNColorTypeForChannels(c + 1);
            found.SetAt(found.GetCount() - 1, grown);
            if (HLColorTypeMatches(grown, wanted)) {
                current = grown;
                map[c] = p;
            }
            continue;
        }
        // Data section.
        if (word.CompareNoCase("END_DATA") == 0) {
            CheckSetCount(in.s, in.n, dataStart, index - firstValue, fieldCount, sampleNumber, announcedSets);
            pass.end = in.pos;
            pass.samples = sampleNumber;
            pass.channelNames = channelNames;
            return;
        }
        int32_t position = (index - firstValue) % fieldCount;
        if (position == 0)
            sample.Fill(0);
        if (position == idField)
            SetSampleKeyword(0, pass.firstSample + sampleNumber, word);
        else if (position == nameField)
            SetSampleKeyword(1, pass.firstSample + sampleNumber, word);
        else if (position == locField)
            SetSampleKeyword(2, pass.firstSample + sampleNumber, word);
        int32_t channel = -1;
        for (int32_t i = 0; i < kMaxChannels && channel < 0; ++i)
            if (map[i] == position)
                channel = i;
        if (channel >= 0 && channel < channelCount_) {
            HLString number = word.ReplaceChar(',', '.');
            const char* start = number.GetCString();
            const char* end = start;
            double x = HLPlatform::StrToD(start, &end);
            if (end == start)
                HLRaise(FormatErr, (HLString("not a number: ") + word.Left(64)).GetCString(), kSource, 470);
            // "nan", "inf" and numbers beyond the double range convert, but no reader after us
            // takes them back, and no colour computation survives them.
            if (!std::isfinite(x)) {
                HLString detail = HLString("not a finite number in field ") + fieldNames.GetAt(position).Left(64) +
                                  ": " + word.Left(64);
                HLRaise(FormatErr, detail.GetCString(), kSource, 472);
            }
            sample.GetData()[channel] = x;
        }
        if (position == fieldCount - 1) {
            if (HLIsSpectralColorType(current)) {
                int32_t first = -1, lastBand = -1;
                for (int32_t k = 0; k < kMaxChannels; ++k) {
                    if (map[k] >= 0) {
                        if (first < 0)
                            first = k;
                        lastBand = k;
                    }
                }
                if (first > 0 || (lastBand >= 0 && lastBand < kMaxChannels - 1))
                    sample = HLExtrapolateCurveEnds(sample, first, lastBand);
            }
            AddSample(sample);
            ++sampleNumber;
        }
    }
}

void IT8FormatReader::ParseBytes(const char* bytes, int32_t length)
{
    using namespace HLIT8FormatLocal;
    // The tables of the text that hold colour fields: their number (from 1), where each begins
    // and its colour types. Tables without colour fields are counted only, so that a text of
    // many empty tables costs no memory.
    struct Table
    {
        int32_t number;
        int32_t start;
        HLArray<HLColorType> types;
    };
    std::vector<Table> tables;
    for (int32_t start = 0, number = 1; start < length; ++number) {
        TablePass scan;
        scan.start = start;
        scan.scan = true;
        ParseTable(bytes, length, scan);
        if (!scan.reachedData)
            break;
        if (scan.types.GetCount() > 0)
            tables.push_back({number, start, scan.types});
        if (scan.end < 0)
            break;
        start = scan.end;
    }
    // The chart is the first table of device values and measurements, else the first table of
    // any colour fields; a table before it, such as one of densities, is passed over.
    size_t chart = tables.size();
    for (size_t t = 0, best = 0; t < tables.size(); ++t) {
        const size_t rank = static_cast<size_t>(TableRank(tables[t].types));
        if (rank > best) {
            best = rank;
            chart = t;
        }
    }
    // Further tables of the chart's fields carry the rest of its patches; a table of other fields,
    // such as a calibration table after the data, is no part of the chart, unless it holds device
    // values and their measurements, which would be a second chart.
    std::vector<size_t> more;
    for (size_t t = chart + 1; t < tables.size(); ++t) {
        const Table& own = tables[chart];
        if (SameTypes(tables[t].types, own.types)) {
            more.push_back(t);
        } else if (TableRank(tables[t].types) == 2) {
            HLString detail;
            detail.Format("table %d of the file holds other colour fields (%s) than the chart's table %d (%s)",
                          static_cast<int>(tables[t].number), TypeNames(tables[t].types).GetCString(),
                          static_cast<int>(own.number), TypeNames(own.types).GetCString());
            HLRaise(FormatErr, detail.GetCString(), kSource, 330);
        }
    }
    Begin();
    // Without a table of colour fields the first one is read, and fails as it must.
    TablePass first;
    first.start = chart < tables.size() ? tables[chart].start : 0;
    ParseTable(bytes, length, first);
    for (size_t k = 0, samples = static_cast<size_t>(first.samples); !first.stopped && k < more.size(); ++k) {
        TablePass next;
        next.start = tables[more[k]].start;
        next.header = false;
        next.firstSample = static_cast<int32_t>(samples);
        ParseTable(bytes, length, next);
        samples += static_cast<size_t>(next.samples);
    }
    HLString key;
    for (int32_t i = 0; i < first.channelNames.GetCount(); ++i) {
        SetKeyword(key.Format("SPOT_ID/%d", static_cast<int>(i + 1)), first.channelNames.GetAt(i));
        SetKeyword(key.Format(".ChannelInfo%d", static_cast<int>(i)), first.channelNames.GetAt(i));
    }
    Finish();
}

IT8Format2MatrixReader::IT8Format2MatrixReader(HLMatrix* matrix, HLColorType wanted, HLDataBase* keywords,
                                               bool exact)
    : IT8FormatReader(wanted, exact), matrix_(matrix), keywords_(keywords)
{
    if (!matrix_)
        HLRaise(ArgErr, nullptr, kSource, 520);
}

void IT8Format2MatrixReader::Begin()
{
    sampleCount_ = 0;
    channelCount_ = 0;
    matrix_->SetColorType(0);
}

void IT8Format2MatrixReader::SetColorType(HLColorType type)
{
    channelCount_ = HLIsSpectralColorType(type) ? kMaxChannels : HLColorTypeChannels(type);
    matrix_->SetColorType(type);
}

void IT8Format2MatrixReader::AddSample(const HLVector& sample)
{
    if (sampleCount_ == 0) {
        if (channelCount_ < 1)
            HLRaise(DimMismatch, nullptr, kSource, 540);
        HLColorType type = matrix_->GetColorType();
        matrix_->SetSize(channelCount_, 32);
        matrix_->SetColorType(type);
    }
    if (sampleCount_ == matrix_->GetWidth())
        matrix_->SetSize(channelCount_, 2 * matrix_->GetWidth());
    matrix_->SetCol(sampleCount_, sample);
    ++sampleCount_;
}

namespace HLIT8FormatLocal {

// The largest entry of a fraction ink chart lies this close to 1.
constexpr double kFractionTolerance = 1e-4;
// No paper measures darker than this L*: on the scale of 100 a chart's lightest patch, its paper,
// lies above it.
constexpr double kLeastPaperLightness = 20;

// Y of the L* on a scale of 1 (above L* 8, where the cube root holds).
double LightnessToY(double lightness)
{
    const double t = (lightness + 16) / 116;
    return t * t * t;
}

// L* of Y on a scale of 1.
double YToLightness(double y)
{
    return y > 216.0 / 24389 ? 116 * std::cbrt(y) - 16 : y * 24389.0 / 27;
}

double RowMax(const HLMatrix& m, int32_t row)
{
    double top = -HUGE_VAL;
    for (int32_t j = 0; j < m.GetWidth(); ++j)
        top = std::max(top, m.GetUnchecked(row, j));
    return top;
}

}  // namespace HLIT8FormatLocal

void IT8Format2MatrixReader::Finish()
{
    using namespace HLColorTypes;
    using namespace HLIT8FormatLocal;
    HLColorType type = matrix_->GetColorType();
    if (sampleCount_ == 0) {
        matrix_->SetSize(0, 0);
        matrix_->SetColorType(type);
        return;
    }
    matrix_->SetSize(channelCount_, sampleCount_);
    matrix_->SetColorType(type);
    // Percent RGB becomes 0..255 and 8-bit ink values become percent. The test on the largest
    // value alone misreads a chart whose largest value happens to be exactly 100 or 255.
    double top = matrix_->Max();
    if (type == kRGB && std::abs(top - 100) <= 0.01)
        *matrix_ *= 255.0 / 100.0;
    else if (HLIsInkColorType(type) && std::abs(top - 255) <= 0.01)
        *matrix_ *= 100.0 / 255.0;
    // Ink values as fractions of 1 become percent: a chart in percent whose largest ink is 1 %
    // prints no solid, which no chart of a printer lacks.
    else if (HLIsInkColorType(type) && std::abs(top - 1) <= kFractionTolerance)
        *matrix_ *= 100.0;
    // XYZ on a scale of 1 becomes the scale of 100: up to the lightest paper a print measures,
    // Y 1.28, the scale of 100 would make every patch, the paper among them, darker than L* 12.
    // Beyond it up to the darkest paper neither scale holds a print.
    else if (type == kXYZ && top > 0) {
        const double lightest = RowMax(*matrix_, 1);
        if (lightest <= LightnessToY(kHLMaxPrintLightness)) {
            *matrix_ *= 100.0;
        } else if (lightest < 100 * LightnessToY(kLeastPaperLightness)) {
            HLString detail;
            detail.Format("the largest XYZ_Y is %.4g: on a scale of 1 the lightest patch lies at L* %.1f, lighter "
                          "than the %g a print measures; on the scale of 100 at L* %.1f, darker than any paper",
                          lightest, YToLightness(lightest), kHLMaxPrintLightness, YToLightness(lightest / 100));
            HLRaise(FormatErr, detail.GetCString(), kSource, 1130);
        }
    }
}

void IT8Format2MatrixReader::SetKeyword(const HLString& key, const HLString& value)
{
    StoreKeyword(keywords_, key, value);
}

IT8FormatInfoReader::IT8FormatInfoReader(HLDataBase* keywords) : IT8FormatReader(0, false), keywords_(keywords)
{
}

void IT8FormatInfoReader::SetColorType(HLColorType)
{
    channelCount_ = 0;
}

void IT8FormatInfoReader::SetKeyword(const HLString& key, const HLString& value)
{
    StoreKeyword(keywords_, key, value);
}

// ---- writer -----------------------------------------------------------------------------------

void IT8FormatWriter::Write(HLStream* stream)
{
    if (GetSampleCount() < 1)
        return;
    WriteHeader(stream);
    int32_t n = GetSampleCount();
    for (int32_t i = 0; i < n; ++i)
        HLStreamWriteString(stream, FormatSample(i) + "\n");
    WriteFooter(stream);
}

HLString IT8FormatWriter::WriteToString()
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    Write(buffer.GetPtr());
    return buffer->GetString();
}

void IT8FormatWriter::WriteFile(const HLFileSpec& spec)
{
    // Every failure of making the text comes before the file is touched.
    HLString text = WriteToString();
    HLSafeReplaceFile(spec, [&text](HLStream* stream) { HLStreamWriteString(stream, text); });
}

bool IT8FormatWriter::AnySampleNamed() const
{
    HLString key;
    for (int32_t i = 0; i < GetSampleCount(); ++i)
        if (!keywords_->GetString(key.Format("SAMPLE_NAME/%d", static_cast<int>(i))).IsEmpty())
            return true;
    return false;
}

HLArray<HLString> IT8FormatWriter::SampleKeyFields() const
{
    HLArray<HLString> fields;
    if (!keywords_)
        return fields;
    static const char* const kFields[] = {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC"};
    for (const char* field : kFields) {
        HLDataBase* level = keywords_->FindSubDataBase(field);
        if (level && level->GetCount() == GetSampleCount())
            fields.Add(field);
        else if (level && level->GetCount() > 0 && std::strcmp(field, "SAMPLE_NAME") == 0 && AnySampleNamed())
            fields.Add(field);
    }
    return fields;
}

void IT8FormatWriter::WriteHeader(HLStream* stream)
{
    HLColorType main = GetColorType();
    if (!HLIsKnownColorType(main))
        HLRaise(WrongDataType, nullptr, kSource, 640);
    HLArray<HLString> fields = SampleKeyFields();
    int32_t count = fields.GetCount() + HLColorTypeChannels(main);
    for (int32_t n = 0; GetExtraColorType(n) != 0; ++n)
        count += HLColorTypeChannels(GetExtraColorType(n));
    HLString out, line;
    out.Format("NUMBER_OF_FIELDS %d\nBEGIN_DATA_FORMAT\n", static_cast<int>(count));
    for (int32_t i = 0; i < fields.GetCount(); ++i)
        out += fields.GetAt(i) + "\t";
    int32_t mainChannels = HLColorTypeChannels(main);
    int32_t flags = mainChannels == 1 ? 3 : 5;
    for (int32_t i = 0; i < mainChannels; ++i) {
        if (i > 0)
            out += "\t";
        out += IT8FieldName(i, main, flags);
    }
    for (int32_t n = 0; GetExtraColorType(n) != 0; ++n) {
        HLColorType t = GetExtraColorType(n);
        int32_t channels = HLColorTypeChannels(t);
        for (int32_t i = 0; i < channels; ++i)
            out += "\t" + IT8FieldName(i, t, channels == 1 ? 3 : 5);
    }
    out += line.Format("\nEND_DATA_FORMAT\nNUMBER_OF_SETS %ld\nBEGIN_DATA\n", static_cast<long>(GetSampleCount()));
    HLStreamWriteString(stream, out);
}

void IT8FormatWriter::WriteFooter(HLStream* stream)
{
    HLStreamWriteString(stream, "END_DATA\n");
}

HLString IT8FormatWriter::FormatValues(const HLVector& values)
{
    using namespace HLColorTypes;
    HLColorType t = values.GetColorType();
    bool precise = HLIsNormColorType(t) || t == kYxy || t == kYuv || t == kXYZN || t == kDENS || t == kRefl ||
                   t == kTran;
    int32_t p = precise ? precision_ : precision_ - 2;
    if (p < 0)
        p = 0;
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", static_cast<int>(p));
    HLString out, number;
    for (int32_t i = 0; i < values.GetDim(); ++i) {
        // Other readers take a written "nan" or "inf" as 0 without a word: the chart is refused.
        if (!std::isfinite(values.Get(i))) {
            const int32_t flags = values.GetDim() == 1 ? 3 : 5;
            HLString detail = HLString("not a finite number in field ") + IT8FieldName(i, t, flags);
            HLRaise(FormatErr, detail.GetCString(), kSource, 660);
        }
        if (i > 0)
            out += "\t";
        out += number.Format(format, values.Get(i));
    }
    return out.Trim(" \t\r\n", false, true);
}

IT8FormatMatrixWriter::IT8FormatMatrixWriter(const HLMatrix& first, const HLMatrix& second, const HLMatrix& third,
                                             HLDataBase* keywords, int32_t precision)
    : IT8FormatWriter(keywords, precision), main_(first)
{
    int32_t slot = 0;
    if (second.GetWidth() == main_.GetWidth() && !second.IsEmpty())
        extra_[slot++] = second;
    if (third.GetWidth() == main_.GetWidth() && !third.IsEmpty())
        extra_[slot++] = third;
    if (!HLIsDeviceColorType(extra_[0].GetColorType()) && HLIsDeviceColorType(extra_[1].GetColorType()))
        std::swap(extra_[0], extra_[1]);
    if (!HLIsDeviceColorType(main_.GetColorType()) && HLIsDeviceColorType(extra_[0].GetColorType()))
        std::swap(main_, extra_[0]);
}

HLColorType IT8FormatMatrixWriter::GetExtraColorType(int32_t n) const
{
    if (n < 0 || n > 1)
        return 0;
    return extra_[n].GetColorType();
}

void IT8FormatMatrixWriter::WriteHeader(HLStream* stream)
{
    HLDataBase* db = keywords_;
    HLString out, line;
    out = db && db->IndexOf("IS12642") >= 0 ? "IS12642\n" : "CGATS.17\n";
    if (!db || db->IndexOf("ORIGINATOR") < 0)
        out += "ORIGINATOR " + HLGetGlobalString("ApplicationName", "Unknown", true).Quote() + "\n";
    if (!db || db->IndexOf("FILE_DESCRIPTOR") < 0)
        out += "FILE_DESCRIPTOR \"Unknown\"\n";
    if (!db || db->IndexOf("CREATED") < 0) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        out += line.Format("CREATED \"%04d-%02d-%02dT%02d:%02d:%02d\"\n", local.tm_year + 1900, local.tm_mon + 1,
                           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    }
    static const char* const kSkipped[] = {"CGATS.17",    "IS12642",          "SAMPLE_ID",      "SAMPLE_NAME",
                                           "SAMPLE_LOC",  "NUMBER_OF_FIELDS", "NUMBER_OF_SETS", "HLORIENTATION"};
    for (int32_t e = 0; db && e < db->GetCount(); ++e) {
        HLString key = db->GetKeyAt(e);
        HLDataBase* sub = db->GetSubDataBaseAt(e);
        if (key == "KEYWORD") {
            for (int32_t i = 0; sub && i < sub->GetCount(); ++i)
                if (!sub->GetValueAt(i).IsEmpty())
                    out += "KEYWORD\t" + sub->GetValueAt(i).Quote() + "\n";
            continue;
        }
        if (key == "SPOT_ID") {
            int32_t n = sub ? sub->GetCount() : 0;
            for (int32_t i = 0; i < n; ++i) {
                if (n == 1)
                    out += line.Format("SPOT_ID\t\"%s %s\"\n", sub->GetKeyAt(i).GetCString(),
                                       sub->GetValueAt(i).GetCString());
                else
                    out += line.Format("PROCESSCOLOR_ID\t\"%d %s %s\"\n", static_cast<int>(n),
                                       sub->GetKeyAt(i).GetCString(), sub->GetValueAt(i).GetCString());
            }
            continue;
        }
        if (key.IsEmpty() || key[0] == '.')
            continue;
        bool skipped = false;
        for (const char* name : kSkipped)
            skipped = skipped || key.CompareNoCase(name) == 0;
        if (skipped)
            continue;
        HLString value = db->GetValueAt(e);
        if (key.CompareNoCase("LGOROWLENGTH") == 0 && value.ToLong() != 0) {
            int32_t layout = value.ToLong();
            out += line.Format("LGOROWLENGTH\t%d\n", static_cast<int>(layout < 0 ? -layout : layout));
            if (layout < 0)
                out += line.Format("HLORIENTATION\t%d\n", static_cast<int>(layout));
            continue;
        }
        out += key;
        if (!value.IsEmpty())
            out += "\t" + value.Quote();
        out += "\n";
    }
    HLStreamWriteString(stream, out);
    IT8FormatWriter::WriteHeader(stream);
}

HLString IT8FormatMatrixWriter::FormatSample(int32_t sample)
{
    if (!sampleFieldsKnown_) {
        sampleFields_ = SampleKeyFields();
        sampleFieldsKnown_ = true;
    }
    HLString out, key;
    for (int32_t f = 0; f < sampleFields_.GetCount(); ++f) {
        HLString value = keywords_->GetString(
            key.Format("%s/%d", sampleFields_.GetAt(f).GetCString(), static_cast<int>(sample)));
        if (value.IsEmpty() && sampleFields_.GetAt(f) == "SAMPLE_NAME") {
            // A sample without a name beside named ones: the others keep their places.
            value = "\"\"";
        } else if (value.IsEmpty()) {
            value.Format("%d", static_cast<int>(sample));
        } else if (!HLIT8FormatLocal::IsOneQuotedWord(value) &&
                   (value[0] == '#' || value.FindOneOf("\" \t\r\n") >= 0)) {
            // Kept as one word that the reader neither splits nor takes for a comment.
            value = value.Quote();
        }
        out += value + "\t";
    }
    out += FormatValues(main_.GetCol(sample));
    for (int32_t n = 0; n < 2; ++n)
        if (!extra_[n].IsEmpty() && extra_[n].GetWidth() == main_.GetWidth())
            out += "\t" + FormatValues(extra_[n].GetCol(sample));
    return out;
}
