// Running the built batch driver as a user does: its exit code and what it printed.
#pragma once
#include <sys/wait.h>

#include <lcms2.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

struct HLBatchRun
{
    int code = -1;
    std::string out;
    std::string errors;
};

// The driver's exit code with its standard output and standard error, both kept in the scratch
// folder; the arguments are passed to the shell as they stand. Started in the given folder, else
// in the test's own.
inline HLBatchRun HLRunTonalystBatch(const HLScratchFolder& scratch, const std::string& arguments,
                                     const std::string& startFolder = std::string())
{
    const std::string outLog = scratch.Path("batch-stdout.txt");
    const std::string errLog = scratch.Path("batch-stderr.txt");
    const std::string command = (startFolder.empty() ? std::string() : "cd '" + startFolder + "' && ") + "'" +
                                TestBinFolder() + "/tonalyst-batch' " + arguments + " >'" + outLog + "' 2>'" +
                                errLog + "'";
    const int status = std::system(command.c_str());
    HLBatchRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = HLScratchFolder::Read(outLog);
    run.errors = HLScratchFolder::Read(errLog);
    return run;
}

inline std::string HLShellQuoted(const std::string& path)
{
    return "'" + path + "'";
}

// The bytes of one tag as the profile holds them; empty without the tag.
inline std::string HLRawProfileTag(cmsHPROFILE profile, cmsTagSignature tag)
{
    const cmsUInt32Number size = cmsReadRawTag(profile, tag, nullptr, 0);
    std::string raw(size, '\0');
    if (size > 0)
        cmsReadRawTag(profile, tag, raw.data(), size);
    return raw;
}

// The CMYK values and Lab colours of a chart's patches, read by LittleCMS's CGATS reader.
struct HLChartPatches
{
    std::vector<std::vector<double>> cmyk;
    std::vector<cmsCIELab> lab;
};

inline HLChartPatches HLReadChartPatches(const std::string& path)
{
    HLChartPatches p;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    EXPECT_NE(it8, nullptr) << path;
    if (!it8)
        return p;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    const char* cmykFields[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    const char* labFields[] = {"LAB_L", "LAB_A", "LAB_B"};
    int cmykColumns[4], labColumns[3];
    for (int i = 0; i < 4; ++i)
        cmykColumns[i] = cmsIT8FindDataFormat(it8, cmykFields[i]);
    for (int i = 0; i < 3; ++i)
        labColumns[i] = cmsIT8FindDataFormat(it8, labFields[i]);
    for (int row = 0; row < rows; ++row) {
        std::vector<double> device(4);
        for (int i = 0; i < 4; ++i)
            device[i] = cmsIT8GetDataRowColDbl(it8, row, cmykColumns[i]);
        p.cmyk.push_back(device);
        p.lab.push_back({cmsIT8GetDataRowColDbl(it8, row, labColumns[0]), cmsIT8GetDataRowColDbl(it8, row, labColumns[1]),
                         cmsIT8GetDataRowColDbl(it8, row, labColumns[2])});
    }
    cmsIT8Free(it8);
    return p;
}
