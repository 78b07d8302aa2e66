// Starting programs (optionally capturing their output), handing files and links to the desktop,
// the single-instance test, the clipboard, data resources, installed programs and option copies.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"

class HLDataBase;
class HLProgress;
class HLStream;

// HLRunProcess flags.
constexpr int32_t kHLRunShown = 1;          // own process group; else its own session (detached)
constexpr int32_t kHLRunNoInheritance = 4;  // no descriptors of the caller reach the child

// Starts the command line (split into arguments by the engine's tokenizer, quoted parts whole,
// no shell). Time-out 0 returns 0 at once (and the process id when asked); otherwise waits for
// the end (negative: without limit, else seconds) and returns the exit code. With a stream, the
// child's standard output and error are copied into it; a capture that runs past the time-out
// or is cancelled by the progress kills the child and raises Timeout.
int32_t HLRunProcess(const HLString& commandLine, const HLFileSpec& folder, HLStream* output,
                     int32_t timeoutSeconds, int32_t flags, HLProgress* progress, int32_t* processId);
// Copies what arrives in the pipe to the stream (null: drops it); true for time-out or
// cancellation.
bool HLPumpOutput(HLStream* output, int32_t pipe, int32_t timeoutSeconds, HLProgress* progress);

// The desktop: xdg-open and xdg-email, started without a shell.
void HLShowInExplorer(const HLFileSpec& spec);
void HLOpenFile(const HLFileSpec& spec);
void HLOpenDocument(const HLFileSpec& file, const HLFileSpec& folder, const HLString& application,
                    HLStream* output);
// Only http, https, mailto and file URLs; others raise ArgErr.
void HLOpenURL(const HLString& url);
void HLShellOpen(const HLString& url);
void HLSendMail(const HLString& address, const HLString& subject, const HLString& body);

// True when another holder of the name exists (another process, or an earlier call here).
bool HLIsAlreadyRunning(const HLString& name);
// There is no desktop compositor to switch: false.
bool HLDisableDesktopComposition(bool disable);

// The clipboard of the process.
uint32_t HLClipboardFormat(int32_t n);
bool HLSetClipboardText(const HLString& text, int32_t n);
HLString HLGetClipboardText(int32_t n);
bool HLHasClipboardText(int32_t n);
// Executables carry no resources here: always empty.
HLString HLLoadDataResource(const HLString& name);
// The program: "InstallPath" of the registry stand-in joined with the name, else the name
// found on PATH; an empty file spec when neither exists.
HLFileSpec HLFindInstalledApplication(const HLString& application, const HLString& vendor);

void HLClearOptions(HLDataBase* options);
void HLCopyOptionsFrom(HLDataBase* options, const HLDataBase* source);
void HLCopyOptionsTo(const HLDataBase* options, HLDataBase* target);
