#include "HLColor/MeasCo/HLCSCFormat.h"

#include <algorithm>
#include <utility>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"

namespace HLCSCFormatLocal {

constexpr const char* kSource = CSCFormatMatrixReader::kSource;

const char* const kCSCColumnNames[] = {"cyan", "magenta", "yellow", "black", "red", "green", "blue",
                                       "l",    "a",       "b",      "x",     "y",   "z"};

// A number token in the C form, after the caller turned decimal commas into points.
bool CSCIsNumber(const HLString& token)
{
    int32_t i = 0;
    if (i < token.GetLength() && (token[i] == '-' || token[i] == '+'))
        ++i;
    if (i < token.GetLength() && token[i] == '.')
        ++i;
    return i < token.GetLength() && token[i] >= '0' && token[i] <= '9';
}

// The leading numbers of a data line.
HLVector CSCLineValues(const HLString& line)
{
    HLArray<HLString> tokens;
    line.Split(tokens, " \t");
    int32_t n = 0;
    while (n < tokens.GetCount() && CSCIsNumber(tokens.GetAt(n)))
        ++n;
    HLVector values(n);
    for (int32_t i = 0; i < n; ++i)
        values.GetData()[i] = tokens.GetAt(i).ToDouble();
    return values;
}

bool CSCGroupComplete(int32_t* columns, int32_t first, int32_t count)
{
    for (int32_t i = first; i < first + count; ++i) {
        if (columns[i] < 0) {
            for (int32_t k = first; k < first + count; ++k)
                columns[k] = -1;
            return false;
        }
    }
    return true;
}

void CSCAppendValue(HLString& line, double value)
{
    HLString number;
    line += number.Format("%.2f;", value);
}

}  // namespace HLCSCFormatLocal

bool IsCSCText(const HLString& text)
{
    static const char* const kHeaders[] = {"Cyan;Magenta;Yellow;Black", "red;green;blue", "L;a;b", "X;Y;Z"};
    for (const char* header : kHeaders) {
        int32_t at = text.Find(header, 0, true);
        if (at >= 0 && at < 100)
            return true;
    }
    return false;
}

// ---- CSC reader ----

void CSCFormatMatrixReader::Reset()
{
    *device_ = HLMatrix();
    *cie_ = HLMatrix();
    for (int32_t& column : columns_)
        column = -1;
    valueCount_ = 0;
}

bool CSCFormatMatrixReader::ReadHeader(const HLString& line)
{
    using namespace HLColorTypes;
    HLArray<HLString> fields;
    line.ReplaceChar(';', ' ').SplitAt(fields, ' ');
    for (int32_t j = 1; j < fields.GetCount(); ++j)
        for (int32_t k = 0; k < kColumnCount; ++k)
            if (fields.GetAt(j).CompareNoCase(HLCSCFormatLocal::kCSCColumnNames[k]) == 0)
                columns_[k] = j - 1;
    bool found = false;
    if (HLCSCFormatLocal::CSCGroupComplete(columns_, kCyan, 4)) {
        valueCount_ += 4;
        device_->SetColorType(kCMYK);
        found = true;
    }
    if (HLCSCFormatLocal::CSCGroupComplete(columns_, kRed, 3)) {
        valueCount_ += 3;
        device_->SetColorType(kRGB);
        found = true;
    }
    if (HLCSCFormatLocal::CSCGroupComplete(columns_, kX, 3)) {
        valueCount_ += 3;
        cie_->SetColorType(kXYZ);
        found = true;
    }
    if (HLCSCFormatLocal::CSCGroupComplete(columns_, kL, 3)) {
        valueCount_ += 3;
        cie_->SetColorType(kLab);
        found = true;
    }
    return found;
}

void CSCFormatMatrixReader::SetSample(int32_t i, const HLVector& v)
{
    using namespace HLColorTypes;
    HLMatrix* matrices[] = {device_, cie_};
    for (HLMatrix* m : matrices) {
        HLColorType type = m->GetColorType();
        const int32_t* columns = type == kCMYK ? columns_ + kCyan
                                 : type == kRGB ? columns_ + kRed
                                 : type == kLab ? columns_ + kL
                                 : type == kXYZ ? columns_ + kX
                                                : nullptr;
        if (!columns)
            continue;
        int32_t channels = type == kCMYK ? 4 : 3;
        for (int32_t c = 0; c < channels; ++c)
            if (columns[c] >= v.GetDim())
                HLRaise(IndexError, nullptr, kSource, 310);
        if (i >= m->GetWidth()) {
            m->SetSize(channels, 2 * i + 10);
            m->SetColorType(type);
        }
        for (int32_t c = 0; c < channels; ++c)
            m->GetRef(c, i) = v.Get(columns[c]);
    }
}

void CSCFormatMatrixReader::Finish(int32_t count)
{
    using namespace HLColorTypes;
    HLMatrix* matrices[] = {device_, cie_};
    for (HLMatrix* m : matrices) {
        HLColorType type = m->GetColorType();
        if (count == 0) {
            *m = HLMatrix();
            continue;
        }
        m->SetSize(m->GetHeight(), count);
        m->SetColorType(type);
    }
    // CMYK files of RGB devices carry the inverted RGB values with an empty black channel.
    if (device_->GetColorType() == kCMYK && device_->GetWidth() > 0 && device_->GetRow(3).Max() <= 0.01) {
        HLMatrix rgb(3, count, kRGB);
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < count; ++c)
                rgb.GetRef(r, c) = (100 - device_->GetUnchecked(r, c)) * 2.55;
        *device_ = rgb;
    }
}

void CSCFormatMatrixReader::ReadText(const HLString& text)
{
    Reset();
    const char* s = text.GetCString();
    int32_t n = text.GetLength();
    bool header = false;
    int32_t count = 0;
    for (int32_t pos = 0; pos < n;) {
        int32_t end = pos;
        while (end < n && s[end] != '\n' && s[end] != '\r')
            ++end;
        if (end - pos > kMaxLine)
            HLRaise(BufferTooSmall, nullptr, kSource, 300);
        HLString line(s + pos, end - pos);
        pos = end;
        if (pos < n && s[pos] == '\r')
            ++pos;
        if (pos < n && s[pos] == '\n')
            ++pos;
        if (!header) {
            if (line.GetLength() >= 2 && line[0] == '%')
                header = ReadHeader(line);
            continue;
        }
        HLVector values = HLCSCFormatLocal::CSCLineValues(line.ReplaceChar(';', ' ').ReplaceChar(',', '.'));
        if (values.GetDim() < valueCount_)
            continue;
        SetSample(count++, values);
    }
    Finish(count);
}

void CSCFormatMatrixReader::Read(HLStream* stream)
{
    ReadText(HLStreamReadAllString(stream));
}

void CSCFormatMatrixReader::ReadFile(const HLFileSpec& spec)
{
    HLFile file(spec, 1);
    Read(&file);
    file.Close();
}

// ---- CSC writer ----

HLString CSCFormatMatrixWriter::WriteToString()
{
    using namespace HLColorTypes;
    HLMatrix first = first_, second = second_;
    if (HLIsCIEColorType(first.GetColorType()) && HLIsDeviceColorType(second.GetColorType()))
        std::swap(first, second);
    if (HLIsSpectralOrDensityColorType(second.GetColorType()))
        second = HLColorConvertMatrix(kLab, second);
    HLColorType a = first.GetColorType(), b = second.GetColorType();
    bool firstDevice = a == kCMYK || a == kRGB;
    bool firstCIE = a == kLab || a == kXYZ;
    bool secondCIE = b == kLab || b == kXYZ;
    HLString columns;
    if (firstDevice)
        columns = "Cyan;Magenta;Yellow;Black";
    else if (firstCIE)
        columns = a == kLab ? "L;a;b" : "X;Y;Z";
    if (secondCIE) {
        if (!columns.IsEmpty())
            columns += ";";
        columns += b == kLab ? "L;a;b" : "X;Y;Z";
    }
    if (columns.IsEmpty())
        HLRaise(IndexError, nullptr, kSource, 400);
    HLString text = "% CSC gammut file\n% Version: 2\n\n% " + columns + "\n";
    int32_t count = std::max(first.GetWidth(), second.GetWidth());
    for (int32_t i = 0; i < count; ++i) {
        HLString line;
        if (firstDevice || firstCIE) {
            if (i >= first.GetWidth())
                HLRaise(IndexError, nullptr, kSource, 410);
            if (a == kRGB) {
                for (int32_t c = 0; c < 3; ++c)
                    HLCSCFormatLocal::CSCAppendValue(line, 100 - first.GetUnchecked(c, i) / 255 * 100);
                HLCSCFormatLocal::CSCAppendValue(line, 0);
            } else {
                for (int32_t c = 0; c < (a == kCMYK ? 4 : 3); ++c)
                    HLCSCFormatLocal::CSCAppendValue(line, first.GetUnchecked(c, i));
            }
        }
        if (secondCIE) {
            if (i >= second.GetWidth())
                HLRaise(IndexError, nullptr, kSource, 420);
            for (int32_t c = 0; c < 3; ++c)
                HLCSCFormatLocal::CSCAppendValue(line, second.GetUnchecked(c, i));
        }
        line.SetLength(line.GetLength() - 1);
        text += line + "\n";
    }
    return text;
}

void CSCFormatMatrixWriter::Write(HLStream* stream)
{
    HLStreamWriteString(stream, WriteToString());
}

void CSCFormatMatrixWriter::WriteFile(const HLFileSpec& spec)
{
    // Every failure of making the text comes before the file is touched.
    HLString text = WriteToString();
    HLSafeReplaceFile(spec, [&text](HLStream* stream) { HLStreamWriteString(stream, text); });
}

// ---- PSN reader ----

void PSNFormatMatrixReader::Reset()
{
    *device_ = HLMatrix();
    *cie_ = HLMatrix();
}

void PSNFormatMatrixReader::ReadFile(const HLFileSpec& spec)
{
    HLFile file(spec, 1);
    HLString text = file.ReadString();
    file.Close();
    Read(text);
}

void PSNFormatMatrixReader::Read(const HLString& text)
{
    Reset();
    const char* kSeparators = " \t\r\n";
    int64_t tokensLeft = text.CountTokens(false, kSeparators);
    int32_t position = 0;
    HLString token;
    auto next = [&]() -> const HLString& {
        text.GetToken(token, position, false, kSeparators);
        if (!token.IsEmpty())
            --tokensLeft;
        return token;
    };
    int64_t patches = -1;
    HLColorType type = 0;
    int32_t channels = 0;
    int64_t deviceValues = 0;
    int64_t deviceCapacity = 0;
    while (!next().IsEmpty()) {
        if (token == "numPatches") {
            patches = next().ToInt64();
            if (patches < 0)
                HLRaise(FormatErr, "negative patch count", kSource, 500);
        } else if (token == "PatchesColorspace") {
            uint64_t code = next().ToUInt64();
            type = code <= 0xFFFFFFFFu ? static_cast<HLColorType>(code) : 0;
            channels = HLColorTypeChannels(type);
        } else if (token.Left(7) == "Patches") {
            if (type == 0 || channels <= 0 || patches < 0)
                HLRaise(FormatErr, "patch values before their colour space and count", kSource, 510);
            next();
            for (int32_t c = 0; c < channels; ++c) {
                if (next().IsEmpty())
                    break;
                if (device_->IsEmpty()) {
                    // The announced patches must fit into the tokens that are left; the bounds
                    // are divided, as a count from the text can overflow any product.
                    if (patches > (tokensLeft + 1) / channels || patches > HLMatrix::kMaxElements / channels)
                        HLRaise(FormatErr, "patch count beyond the data", kSource, 520);
                    *device_ = HLMatrix(channels, static_cast<int32_t>(patches), type);
                    device_->Fill(0);
                    deviceCapacity = patches * channels;
                }
                if (deviceValues >= deviceCapacity)
                    HLRaise(IndexError, nullptr, kSource, 530);
                device_->GetRef(static_cast<int32_t>(deviceValues % channels),
                                static_cast<int32_t>(deviceValues / channels)) = token.ToDouble();
                ++deviceValues;
            }
        } else if (token == "numAcquiredPatches") {
            if (type == 0 || channels <= 0)
                HLRaise(FormatErr, "measured values before the colour space", kSource, 540);
            int64_t measured = next().ToInt64();
            if (measured < 0 || measured > tokensLeft / 3 || measured > HLMatrix::kMaxElements / 3)
                HLRaise(FormatErr, "measured patch count beyond the data", kSource, 550);
            *cie_ = HLMatrix(3, static_cast<int32_t>(measured), HLColorTypes::kLab);
            cie_->Fill(0);
            for (int64_t n = 0; n < measured * 3; ++n)
                cie_->GetRef(static_cast<int32_t>(n % 3), static_cast<int32_t>(n / 3)) = next().ToDouble();
        }
    }
    // Ink values are stored as bytes.
    if (HLIsInkColorType(type) && !device_->IsEmpty())
        *device_ *= 100.0 / 255.0;
}
