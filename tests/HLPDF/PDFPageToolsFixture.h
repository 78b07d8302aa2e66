// Documents for the page tools' tests: read from a few object texts, shown as compact PDF text,
// saved and handed to qpdf for its verdict.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFObj.h"
#include "HLSystem/Platform/HLPlatformSystem.h"
#include "PDFFileBuilder.h"

namespace PDFPageToolsTest {

// The document of a file holding the objects 1, 2, ... (object 1 the catalog), every object read.
inline void OpenObjects(PDFDoc& doc, const std::vector<std::string>& objects)
{
    using PDFFileBuilderTest::PDFFileBuilder;
    PDFFileBuilder file;
    std::vector<std::string> lines{PDFFileBuilder::FreeHead()};
    for (size_t i = 0; i < objects.size(); ++i) {
        const int32_t number = static_cast<int32_t>(i + 1);
        file.Object(number, objects[i]);
        lines.push_back(file.Line(number));
    }
    const int64_t xref =
        file.Table({{0, lines}}, "<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>");
    file.StartXRef(xref);
    PDFFileBuilderTest::OpenText(doc, file.text, true);
}

// The body of a stream object with its Length.
inline std::string StreamObject(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

inline std::string Bytes(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The value (a reference resolved) in the writer's compact form.
inline std::string Text(PDFDoc& doc, const PDFObj& value)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    doc.WriteObject(buffer.GetPtr(), value.Resolve(), true, 0, 0);
    return Bytes(*buffer);
}

// The decoded data of a stream.
inline std::string Data(const PDFObj& stream)
{
    HLStream* data = stream.GetStreamData(2, 0);
    if (!data)
        return "<no data>";
    std::string out;
    char chunk[512];
    for (uint32_t got = 0;; out.append(chunk, got)) {
        data->Read(chunk, sizeof chunk, &got);
        if (got == 0)
            break;
    }
    data->Release();
    return out;
}

inline std::string Saved(PDFDoc& doc)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    doc.Save(buffer.GetPtr(), 0, false);
    return Bytes(*buffer);
}

// qpdf's complaints about the saved document: empty when it finds nothing wrong or is not
// installed (then the test says so).
inline std::string QpdfComplaintsOf(const std::string& bytes, const std::string& name)
{
    if (std::system("command -v qpdf >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "qpdf not installed: %s not checked\n", name.c_str());
        return "";
    }
    const std::string path =
        testing::TempDir() + "PDFPageTools_" + std::to_string(HLPlatform::ProcessId()) + "_" + name + ".pdf";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::string output;
    FILE* tool = popen(("qpdf --check '" + path + "' 2>&1").c_str(), "r");
    char chunk[4096];
    for (size_t n; tool && (n = std::fread(chunk, 1, sizeof chunk, tool)) > 0;)
        output.append(chunk, n);
    const bool ok = tool && pclose(tool) == 0;
    std::remove(path.c_str());
    if (ok && output.find("No syntax or stream encoding errors found") != std::string::npos &&
        output.find("WARNING") == std::string::npos)
        return "";
    return output.empty() ? "qpdf did not run" : output;
}

inline std::string QpdfComplaints(PDFDoc& doc, const std::string& name)
{
    return QpdfComplaintsOf(Saved(doc), name);
}

}  // namespace PDFPageToolsTest
