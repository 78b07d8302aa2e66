// Runs the independent PDF readers (qpdf, pdfinfo) on files the tests write, and gives each test
// its own temporary folder.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>
#include <zlib.h>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"

namespace PDFToolChecks {

// The tool's output (standard output only) and whether it ended with 0.
inline std::string RunTool(const std::string& command, bool* ok)
{
    std::string output;
    FILE* tool = popen((command + " 2>/dev/null").c_str(), "r");
    if (!tool) {
        *ok = false;
        return output;
    }
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, tool)) > 0;)
        output.append(chunk, n);
    *ok = pclose(tool) == 0;
    return output;
}

// zlib's deflation of the bytes, as a FlateDecode stream holds them.
inline std::string Deflated(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// A folder of its own below /tmp, removed with everything in it at the end of the scope.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/pdf_test_XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempFolder()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The document saved as a complete file at the path.
inline void SaveTo(PDFDoc& doc, const std::string& path)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    doc.Save(buffer.GetPtr(), 0, false);
    uint32_t size = 0;
    const uint8_t* data = buffer->GetData(&size);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
}

// qpdf's verdict: empty when it finds nothing wrong, else its whole output.
inline std::string QpdfProblems(const std::string& path)
{
    bool ok = false;
    const std::string output = RunTool("qpdf --check '" + path + "' 2>&1", &ok);
    if (ok && output.find("No syntax or stream encoding errors found") != std::string::npos &&
        output.find("WARNING") == std::string::npos)
        return "";
    return output.empty() ? std::string("qpdf failed") : output;
}

// One object's stream data as qpdf reads it: raw (as stored) or filtered (decoded).
inline std::string QpdfStreamData(const std::string& path, int32_t number, bool raw)
{
    bool ok = false;
    return RunTool("qpdf --show-object=" + std::to_string(number) + (raw ? " --raw-stream-data" : " --filtered-stream-data") +
                   " '" + path + "'",
               &ok);
}

} // namespace PDFToolChecks
