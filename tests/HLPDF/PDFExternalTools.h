// Running the independent readers (qpdf, pdfinfo, exiftool, xmllint) that check the files the
// PDF tests write.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace PDFExternalTools {

inline bool HasTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The tool's output (both channels); ok tells whether it ended with 0.
inline std::string RunTool(const std::string& command, bool& ok)
{
    std::string output;
    ok = false;
    FILE* tool = popen((command + " 2>&1").c_str(), "r");
    if (!tool)
        return output;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, tool)) > 0;)
        output.append(chunk, n);
    ok = pclose(tool) == 0;
    return output;
}

}  // namespace PDFExternalTools
