// PDF files written by hand for the reader's tests: objects, streams, cross-reference tables and
// streams, each at an offset the builder computes, so that a test can state a damaged file as a
// few lines and still have every other offset right.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"

namespace PDFFileBuilderTest {

class PDFFileBuilder
{
public:
    explicit PDFFileBuilder(const std::string& header = "%PDF-1.7\n") : text(header) {}

    // The object's offset.
    int64_t Object(int32_t number, const std::string& body, int32_t generation = 0)
    {
        const int64_t offset = Here();
        at[number] = offset;
        text += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
        return offset;
    }

    // A stream object; Length is added to the dictionary's entries unless they hold one.
    int64_t Stream(int32_t number, const std::string& entries, const std::string& data)
    {
        const std::string length =
            entries.find("/Length") == std::string::npos ? " /Length " + std::to_string(data.size()) : "";
        return Object(number, "<< " + entries + length + " >>\nstream\n" + data + "\nendstream");
    }

    // A table line of an object added before.
    std::string Line(int32_t number, int32_t generation = 0) const { return Entry(at.at(number), generation, 'n'); }
    static std::string Entry(int64_t offset, int32_t generation, char type)
    {
        char line[40];
        std::snprintf(line, sizeof line, "%010lld %05d %c \n", static_cast<long long>(offset), generation, type);
        return line;
    }
    static std::string FreeHead() { return Entry(0, 65535, 'f'); }

    // "xref", the subsections (first number and lines) and the trailer; the offset of "xref".
    int64_t Table(const std::vector<std::pair<int32_t, std::vector<std::string>>>& subsections,
                  const std::string& trailer)
    {
        const int64_t offset = Here();
        text += "xref\n";
        for (const auto& [first, lines] : subsections) {
            text += std::to_string(first) + " " + std::to_string(lines.size()) + "\n";
            for (const std::string& line : lines)
                text += line;
        }
        text += "trailer\n" + trailer + "\n";
        return offset;
    }

    // The rows of a cross-reference stream: each field big-endian in its width.
    static std::string Rows(const std::vector<int32_t>& widths, const std::vector<std::vector<uint64_t>>& rows)
    {
        std::string bytes;
        for (const auto& row : rows) {
            for (size_t f = 0; f < widths.size(); ++f) {
                for (int32_t b = widths[f] - 1; b >= 0; --b)
                    bytes += static_cast<char>((row[f] >> (8 * b)) & 0xFF);
            }
        }
        return bytes;
    }

    void StartXRef(int64_t offset) { text += "startxref\n" + std::to_string(offset) + "\n%%EOF\n"; }

    int64_t Here() const { return static_cast<int64_t>(text.size()); }

    // Catalog 1, Pages 2 and one page 3 of 200 x 100, with a table and its trailer.
    static PDFFileBuilder ThreePages(const std::string& header = "%PDF-1.7\n")
    {
        PDFFileBuilder file(header);
        file.Catalog();
        const int64_t xref = file.Table({{0, {FreeHead(), file.Line(1), file.Line(2), file.Line(3)}}},
                                        "<< /Size 4 /Root 1 0 R >>");
        file.StartXRef(xref);
        return file;
    }
    void Catalog()
    {
        Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>");
    }

    std::string text;
    std::map<int32_t, int64_t> at;
};

inline HLObjectPtr<HLBuffer> Source(const std::string& bytes)
{
    return HLObjectPtr<HLBuffer>(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
}

inline void OpenText(PDFDoc& doc, const std::string& bytes, bool loadAll = false, bool repair = false)
{
    HLObjectPtr<HLBuffer> source = Source(bytes);
    doc.Open(source.GetPtr(), false, loadAll, repair);
}

}  // namespace PDFFileBuilderTest
