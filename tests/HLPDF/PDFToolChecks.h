// The checks of the files the tests write by the independent PDF readers, deflated fixtures,
// and a temporary folder of its own for each test.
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
#include "PDFExternalTools.h"

namespace PDFToolChecks {

// The tool's standard output only (binary stream data stays clean of messages); ok tells
// whether it ended with 0.
inline std::string RunTool(const std::string& command, bool* ok)
{
    return PDFExternalTools::RunTool("(" + command + ") 2>/dev/null", *ok);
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
    const std::string output = PDFExternalTools::RunTool("qpdf --check '" + path + "'", ok);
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
