/*
 * Starts programs and hands files, links and mail to the desktop, next to helpers for the instance
 * lock, the clipboard, installed programs and option copies. Runs with a command line go through
 * Run, which spawns the child, lets HLPumpOutput drain its pipe when output is captured and then
 * collects the exit code. The desktop calls build an argument list for xdg-open or xdg-email, so a
 * path or URL stays one argument. Pipe ends and child ids are plain integers here, so they must be
 * closed, killed, waited for or detached explicitly.
 */
#include "HLTools/HLProcess.h"

#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLArray.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpecBuilder.h"
#include "HLIO/HLStream.h"
#include "HLIO/HLFileServices.h"
#include "HLTools/HLLibrary.h"
#include "HLSystem/HLSystem.h"
#include "HLSystem/Platform/HLPlatformProcess.h"
#include "HLSystem/Platform/HLPlatformSystem.h"
#include "HLIO/HLProgress.h"

namespace {

constexpr const char* kHLProcessSource = "Source/HLSystem/HLSystem";
constexpr const char* kInstanceId = "239400AD-B834-40e4-A43C-D4BA27FD55A5";
// The most bytes taken in one read; the buffer in HLPumpOutput is one longer for the closing zero.
constexpr int32_t kReadPiece = 79;
// How long HLOpenFile waits for the opener's answer; an opener that keeps running counts as
// success.
constexpr int32_t kOpenerWaitMilliseconds = 10000;
constexpr int32_t kGeneralFailure = 31;

// A row is found by result; code and text are then what HLOpenFile raises.
struct ShellResult
{
    int32_t result;
    int32_t code;
    const char* text;
};

// A number without a row means success: HLOpenFile starts from 33, which matches nothing here, so
// an error is raised only after it has changed the number to a listed one.
const ShellResult kShellResults[] = {
    {0, SystemError, "The operating system is out of memory or resources."},
    {2, FileNotOpen, "The specified file was not found."},
    {3, FileNotOpen, "The specified path was not found."},
    {5, FileAccessErr, "The operating system denied access to the specified file."},
    {8, SystemError, "There was not enough memory to complete the operation."},
    {11, SystemError, "The .exe file is invalid (non-Win32 .exe or error in .exe image)."},
    {26, SystemError, "A sharing violation occurred."},
    {27, SystemError, "The file name association is incomplete or invalid."},
    {28, SystemError, "The DDE transaction could not be completed because the request timed out."},
    {29, SystemError, "The DDE transaction failed."},
    {30, SystemError, "The DDE transaction could not be completed because other DDE transactions were being processed."},
    {31, SystemError, "There is no application associated with the given file name extension."},
    {32, SystemError, "The specified DLL was not found."},
};

// Quoted parts stay whole, so a line such as "my tool" -v gives two arguments, my tool and -v. The
// texts are copied into std::string, so the result does not depend on the local array.
std::vector<std::string> SplitCommandLine(const HLString& commandLine)
{
    HLArray<HLString> parts;
    commandLine.Split(parts);
    std::vector<std::string> argv;
    for (int32_t i = 0; i < parts.GetCount(); ++i)
        argv.emplace_back(parts[i].GetCString());
    return argv;
}

// A null stream drops the bytes, yet the caller has still taken them out of the pipe, so a child
// that writes a lot does not block on a full pipe.
void WritePiece(HLStream* output, const char* bytes, int32_t count)
{
    if (!output || count <= 0)
        return;
    uint32_t written = 0;
    output->Write(bytes, static_cast<uint32_t>(count), &written);
}

// The program is started from argv; commandLine serves only the error message. The result is the
// child's exit code, or 0 without waiting when the time-out is 0. HLRaise and HLThrowSystemError
// do not return, which is why no value follows them.
int32_t Run(const std::vector<std::string>& argv, const HLString& commandLine, const HLFileSpec& folder,
            HLStream* output, int32_t timeoutSeconds, int32_t flags, HLProgress* progress, int32_t* processId)
{
    // Tested before the pipe and the child exist, so there is nothing to release when this raises.
    if (output && (flags & kHLRunNoInheritance))
        HLRaise(UndefProc, "Redirecting output does not work without handle inheritance", kHLProcessSource, 1868);
    HLPlatform::SpawnOptions options;
    options.folder = folder.GetSystemPath().GetCString();
    options.newProcessGroup = (flags & kHLRunShown) != 0;
    options.closeInherited = (flags & kHLRunNoInheritance) != 0;
    int32_t readEnd = -1;
    int32_t writeEnd = -1;
    // Without a pipe the program runs uncaptured.
    const bool capture = output && timeoutSeconds != 0 && HLPlatform::CreatePipe(readEnd, writeEnd);
    if (capture)
        options.outputDescriptor = writeEnd;

    int32_t child = 0;
    const int32_t error = HLPlatform::SpawnProcess(argv, options, child);
    // The child has its own copy of the write end by now. Were this one kept open, the pipe would
    // never report its end and an unlimited HLPumpOutput would hang after the child has gone.
    if (capture)
        HLPlatform::CloseDescriptor(writeEnd);
    if (error != 0) {
        if (capture)
            HLPlatform::CloseDescriptor(readEnd);
        HLThrowSystemError(error, (HLString("CreateProcess \"") + commandLine + "\"").GetCString());
    }
    // Stored before pumping and waiting, so the caller has the id even when the run later raises
    // Timeout.
    if (processId)
        *processId = child;

    if (capture) {
        bool stopped;
        // Writing to the stream or reporting progress may throw. The read end is then closed and
        // the child killed before the exception goes on, so neither outlives the failed call.
        try {
            stopped = HLPumpOutput(output, readEnd, timeoutSeconds, progress);
        } catch (...) {
            HLPlatform::CloseDescriptor(readEnd);
            HLPlatform::KillProcess(child);
            throw;
        }
        HLPlatform::CloseDescriptor(readEnd);
        if (stopped) {
            HLPlatform::KillProcess(child);
            HLRaise(Timeout, nullptr, kHLProcessSource, 1910);
        }
    }
    // Nobody will collect this child, so it is detached; the 0 is not its exit code.
    if (timeoutSeconds == 0) {
        HLPlatform::DetachProcess(child);
        return 0;
    }
    int32_t exitCode = 0;
    // Any negative time-out becomes -1, no limit; 5 becomes 5000 milliseconds. After a capture the
    // limit counts anew from here, since the pump has used its own clock.
    const int32_t limit = timeoutSeconds < 0 ? -1 : timeoutSeconds * 1000;
    switch (HLPlatform::WaitProcess(child, limit, exitCode)) {
    case HLPlatform::ProcessWait::Ended:
        return exitCode;
    // Unlike a capture that times out, this child is not killed: it is detached and may run on
    // after the error.
    case HLPlatform::ProcessWait::TimedOut:
        HLPlatform::DetachProcess(child);
        HLRaise(Timeout, nullptr, kHLProcessSource, 1921);
    case HLPlatform::ProcessWait::Failed:
        break;
    }
    HLThrowSystemError(kGeneralFailure, "GetExitCodeProcess");
}

// Starts a desktop helper without waiting; false when it cannot be started.
bool StartHelper(const std::vector<std::string>& argv, const HLString& folder, bool shown)
{
    HLPlatform::SpawnOptions options;
    options.folder = folder.GetCString();
    options.newProcessGroup = shown;
    int32_t child = 0;
    if (HLPlatform::SpawnProcess(argv, options, child) != 0)
        return false;
    HLPlatform::DetachProcess(child);
    return true;
}

bool HasOpenableScheme(const HLString& url)
{
    const int32_t colon = url.FindChar(':');
    // Position 0 is refused too, since ":x" has an empty scheme.
    if (colon < 1)
        return false;
    const HLString scheme = url.Left(colon).ToLower();
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "file";
}

}  // namespace

// The line is passed twice, split for starting the program and whole for naming it in an error.
int32_t HLRunProcess(const HLString& commandLine, const HLFileSpec& folder, HLStream* output,
                     int32_t timeoutSeconds, int32_t flags, HLProgress* progress, int32_t* processId)
{
    return Run(SplitCommandLine(commandLine), commandLine, folder, output, timeoutSeconds, flags, progress,
               processId);
}

bool HLPumpOutput(HLStream* output, int32_t pipe, int32_t timeoutSeconds, HLProgress* progress)
{
    // Every capture reads into its own buffer, so captures may run side by side.
    char buffer[kReadPiece + 1];
    // Without a limit the reads simply block until the pipe ends or fails. The progress is not
    // asked in this mode, so it cannot cancel.
    if (timeoutSeconds == -1) {
        for (;;) {
            const int32_t n = HLPlatform::ReadPipe(pipe, buffer, kReadPiece);
            if (n <= 0)
                return false;
            buffer[n] = 0;
            WritePiece(output, buffer, n);
        }
    }
    if (timeoutSeconds <= 0)
        return false;
    const uint32_t limit = static_cast<uint32_t>(timeoutSeconds) * 1000;
    const int32_t pause = static_cast<int32_t>(limit < 100 ? limit : 100);
    const uint32_t start = HLClock();
    for (;;) {
        // Asking for the waiting bytes first keeps ReadPipe from blocking, which would stop the
        // time-out and the progress from being looked at. A negative count is taken as the end of
        // the output.
        const int32_t waiting = HLPlatform::PipeBytesWaiting(pipe);
        if (waiting < 0)
            return false;
        // Waiting bytes are fetched before the clock is tested, so output already in the pipe
        // still reaches the stream. With 200 bytes waiting, the reads ask for 79, 79 and 42.
        if (waiting > 0) {
            const int32_t n = HLPlatform::ReadPipe(pipe, buffer, waiting < kReadPiece ? waiting : kReadPiece);
            if (n <= 0)
                return false;
            buffer[n] = 0;
            WritePiece(output, buffer, n);
            continue;
        }
        if (HLElapsedTicks(start) > limit)
            return true;
        // The call gives the progress a chance to cancel by throwing HLError, which is reported
        // like a time-out. Other exceptions pass through to the caller; Run cleans up after them.
        if (progress) {
            try {
                progress->SetProgress(-1.0);
            } catch (const HLError&) {
                return true;
            }
        }
        HLSleep(pause);
    }
}

void HLShowInExplorer(const HLFileSpec& spec)
{
    // The desktop has no portable "select this file": the folder holding it is opened.
    const HLString folder = spec.GetFolder().IsEmpty() ? HLString(".") : spec.GetFolder();
    if (!StartHelper({"xdg-open", folder.GetCString()}, HLString(), true)) {
        // This quoted line is only for the message; the helper received the folder as a separate
        // argument.
        HLString commandLine = HLString("xdg-open \"") + folder + "\"";
        HLThrowSystemError(2,
                           (HLString("CreateProcess \"") + commandLine + "\"").GetCString());
    }
}

// Turns the opener's outcome into a number for kShellResults. Exit code 2 becomes 2, file not
// found; exit code 3 or a failed start becomes 31, no application. All else, including an opener
// still running after the wait, leaves 33 and returns normally.
void HLOpenFile(const HLFileSpec& spec)
{
    int32_t result = 33;
    HLPlatform::SpawnOptions options;
    options.newProcessGroup = true;
    int32_t child = 0;
    if (HLPlatform::SpawnProcess({"xdg-open", spec.GetSystemPath().GetCString()}, options, child) != 0) {
        // Without the opener there is nothing that could open the file.
        result = 31;
    } else {
        int32_t exitCode = 0;
        HLPlatform::ProcessWait wait = HLPlatform::WaitProcess(child, kOpenerWaitMilliseconds, exitCode);
        if (wait == HLPlatform::ProcessWait::TimedOut)
            HLPlatform::DetachProcess(child);
        else if (wait == HLPlatform::ProcessWait::Ended && exitCode == 2)
            result = 2;
        else if (wait == HLPlatform::ProcessWait::Ended && exitCode == 3)
            result = 31;
    }
    for (const ShellResult& row : kShellResults)
        if (row.result == result)
            HLRaise(row.code, row.text, kHLProcessSource, 2366);
}

void HLOpenDocument(const HLFileSpec& file, const HLFileSpec& folder, const HLString& application,
                    HLStream* output)
{
    const std::string path = file.GetSystemPath().GetCString();
    // Without an application the desktop chooses one, and a helper that fails to start raises
    // nothing. With an application, a failed start raises a system error from Run.
    if (application.IsEmpty()) {
        StartHelper({"xdg-open", path}, folder.GetSystemPath(), true);
        return;
    }
    // The path is one argument of its own: no quoting inside it can reach a command line.
    std::vector<std::string> argv = SplitCommandLine(application);
    argv.push_back(path);
    const HLString commandLine = application + " \"" + file.GetSystemPath() + "\"";
    // Time-out 0 starts the application and returns at once, without waiting for the document to
    // be closed.
    Run(argv, commandLine, folder, output, 0, 0, nullptr, nullptr);
}

void HLOpenURL(const HLString& url)
{
    if (!HasOpenableScheme(url))
        HLRaise(ArgErr, (HLString("Unsupported URL: ") + url).GetCString(), kHLProcessSource, 2380);
    // Compared without regard to case, in step with the scheme test above: "MAILTO:a" passes there
    // and must reach xdg-email here as well.
    const bool mail = url.Left(7).CompareNoCase("mailto:") == 0;
    StartHelper({mail ? "xdg-email" : "xdg-open", url.GetCString()}, HLString(), true);
}

void HLShellOpen(const HLString& url)
{
    if (!url.IsEmpty())
        HLOpenURL(url);
}

void HLSendMail(const HLString& address, const HLString& subject, const HLString& body)
{
    // The address is escaped as well, so it cannot add fields of its own; "@" stays readable.
    const HLString to = address.URLEncode().Replace("%40", "@");
    // Subject and body are encoded so that an "&" or "?" in them stays text instead of starting
    // another field. The finished link takes the usual way through HLOpenURL and its scheme test.
    HLOpenURL(HLString("mailto:") + to + "?subject=" + subject.URLEncode() + "&body=" + body.URLEncode());
}

// The name becomes part of a lock name, so it is first made fit for a file name. The constant
// suffix keeps these locks apart from others that use the same plain name; changing it would make
// older and newer programs blind to each other.
bool HLIsAlreadyRunning(const HLString& name)
{
    const HLString lockName = HLMakeFileNameSafe(name) + "-" + kInstanceId;
    return HLPlatform::TakeInstanceLock(lockName.GetCString());
}

bool HLDisableDesktopComposition(bool disable)
{
    HLWinLibrary* library = HLLoadLibrary(HLString("dwmapi.dll"));
    if (!library)
        return false;
    using EnableComposition = int32_t (*)(uint32_t);
    // The function pointer belongs to the library, so it is called before Release. A result of 0
    // counts as success, and only then is the one-second pause made.
    auto enable = reinterpret_cast<EnableComposition>(library->GetProcAddress("DwmEnableComposition"));
    bool ok = enable && enable(disable ? 0 : 1) == 0;
    if (ok)
        HLSleep(1000);
    library->Release();
    return ok;
}

// Number 0 is the fixed format 1; any other number has a registered format of its own, so 3 uses
// "HLCLIPBOARD_3". Setting, reading and testing all come through here and therefore agree on the
// format.
uint32_t HLClipboardFormat(int32_t n)
{
    if (n == 0)
        return 1;
    HLString name;
    name.Format("HLCLIPBOARD_%d", n);
    return HLPlatform::RegisterClipboardFormat(name.GetCString());
}

bool HLSetClipboardText(const HLString& text, int32_t n)
{
    // The closing zero is stored with the text, and HLGetClipboardText reads up to the first zero.
    // A text with a zero inside therefore comes back cut off there.
    std::string bytes(text.GetCString(), static_cast<size_t>(text.GetLength()));
    bytes.push_back('\0');
    HLPlatform::SetClipboardData(HLClipboardFormat(n), bytes);
    return true;
}

HLString HLGetClipboardText(int32_t n)
{
    std::string bytes;
    // Absent data raises an error instead of giving an empty text; HLHasClipboardText tests for it
    // beforehand.
    if (!HLPlatform::GetClipboardData(HLClipboardFormat(n), bytes))
        HLThrowSystemError(1168, "GetClipboardData");
    return HLString(bytes.c_str());
}

bool HLHasClipboardText(int32_t n)
{
    return HLPlatform::HasClipboardData(HLClipboardFormat(n));
}

HLString HLLoadDataResource(const HLString&)
{
    return HLString();
}

// With vendor "V" and application "A" the path is read from "Software\V\A"; an empty vendor
// selects the built-in one.
HLFileSpec HLFindInstalledApplication(const HLString& application, const HLString& vendor)
{
    const HLString maker = vendor.IsEmpty() ? HLString("Harlune") : vendor;
    const HLString key = HLString("Software\\") + maker + "\\" + application;
    const HLString installPath = HLGetRegistryString(key.GetCString(), "InstallPath");
    if (!installPath.IsEmpty()) {
        HLFileSpec spec;
        spec.SetPathIn(installPath, application);
        // A recorded path counts only while the file is there; an outdated entry falls through to
        // the search on PATH.
        if (HLFileExists(spec))
            return spec;
    }
    const std::string found = HLPlatform::FindOnPath(application.GetCString());
    return found.empty() ? HLFileSpec() : HLFileSpec(HLString(found.c_str()));
}

void HLClearOptions(HLDataBase* options)
{
    if (options)
        options->Clear();
}

// Replaces rather than adds: options the source lacks are gone afterwards. The clearing comes
// before the source is read, so the two must be different databases.
void HLCopyOptionsFrom(HLDataBase* options, const HLDataBase* source)
{
    if (!options)
        return;
    options->Clear();
    options->Merge(source, true, false);
}

// The mirror of HLCopyOptionsFrom, with the same rule that both databases differ; here a null
// target is what makes it do nothing.
void HLCopyOptionsTo(const HLDataBase* options, HLDataBase* target)
{
    if (!target)
        return;
    target->Clear();
    target->Merge(options, true, false);
}
