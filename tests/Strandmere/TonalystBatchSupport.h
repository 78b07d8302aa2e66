// Running the built batch driver as a user does: its exit code and what it printed.
#pragma once
#include <sys/wait.h>

#include <lcms2.h>

#include <cstdlib>
#include <string>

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
