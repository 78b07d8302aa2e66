// Small complete PDF files for the analysis and chart tests: numbered objects (1 the catalog)
// with their cross-reference table, saved under names of this process, checked and encrypted
// by qpdf as the independent reader and writer.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HLPDF/PDFExternalTools.h"
#include "HLPDF/PDFFileBuilder.h"

namespace PDFTestFiles {

// A stream object's text: the entries with the Length of the data.
inline std::string StreamObject(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The bytes as FlateDecode data.
inline std::string Deflated(const std::string& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return out;
}

// The objects numbered from 1 in a file with one cross-reference table.
inline std::string FileOf(const std::vector<std::string>& objects)
{
    PDFFileBuilderTest::PDFFileBuilder file("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
    std::vector<std::string> lines = {PDFFileBuilderTest::PDFFileBuilder::FreeHead()};
    for (size_t i = 0; i < objects.size(); ++i) {
        file.Object(static_cast<int32_t>(i + 1), objects[i]);
        lines.push_back(file.Line(static_cast<int32_t>(i + 1)));
    }
    const std::string size = std::to_string(objects.size() + 1);
    file.StartXRef(file.Table({{0, lines}}, "<< /Size " + size + " /Root 1 0 R >>"));
    return file.text;
}

// A path in the test folder that no other process uses.
inline std::string TempPath(const std::string& name)
{
    return testing::TempDir() + "pdftestfiles_" + std::to_string(getpid()) + "_" + name;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

inline std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
            bytes.append(chunk, n);
        std::fclose(in);
    }
    return bytes;
}

inline bool HaveQpdf()
{
    return PDFExternalTools::HasTool("qpdf");
}

// qpdf --check of the file: true when it finds neither errors nor warnings.
inline bool QpdfAccepts(const std::string& path, const std::string& password = std::string())
{
    const std::string option = password.empty() ? std::string() : " --password='" + password + "'";
    return std::system(("qpdf --check" + option + " '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

// The file as qpdf writes it with the options; empty when qpdf fails.
inline std::string QpdfRewrite(const std::string& bytes, const std::string& options)
{
    const std::string plain = TempPath("plain.pdf"), written = TempPath("rewritten.pdf");
    WriteBytes(plain, bytes);
    const std::string command = "qpdf " + options + " '" + plain + "' '" + written + "' >/dev/null 2>&1";
    const std::string out = std::system(command.c_str()) == 0 ? ReadBytes(written) : std::string();
    std::remove(plain.c_str());
    std::remove(written.c_str());
    return out;
}

// The file encrypted by qpdf with AES-128 and the user password (empty: anybody may open it).
inline std::string QpdfEncrypt(const std::string& bytes, const std::string& user)
{
    return QpdfRewrite(bytes, "--object-streams=disable --encrypt '" + user + "' owner-7 128 --use-aes=y --");
}

}  // namespace PDFTestFiles
