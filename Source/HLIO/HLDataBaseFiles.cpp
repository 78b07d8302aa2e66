// HLDataBase's text read from and written to streams and files, logged on the "DataBase" channel.
#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLEncryption.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"

namespace {

constexpr const char* kHLDataBaseFilesSource = HLDataBase::kSource;

// One line on the "DataBase" channel with the fingerprint of the text that crossed.
void LogTransfer(const char* format, const HLString& text, const HLString& name)
{
    // The channel is tested first so that the text is hashed only when the line will be written.
    if (!HLCoreDebugIsChannelOn(kHLDebugChannelDataBase))
        return;
    HLString line;
    line.Format(format, HLStringHash(text), name.GetCString());
    HLCoreDebugWrite(kHLDebugChannelDataBase, line.GetCString());
}

}  // namespace

// ---- streams ---------------------------------------------------------------------------------

void HLDataBase::ReadStream(HLStream* stream, const HLString& name)
{
    if (!stream)
        HLRaise(ArgErr, nullptr, kHLDataBaseFilesSource, 1210);
    // The whole text is in memory before FromText runs, and the log line comes last, so a raise in
    // either step leaves no READ line.
    HLString text = HLStreamReadAllString(stream);
    FromText(text);
    LogTransfer("READ: %08x %s\n", text, name);
}

void HLDataBase::WriteStream(HLStream* stream, const HLString& name) const
{
    if (!stream)
        HLRaise(ArgErr, nullptr, kHLDataBaseFilesSource, 1240);
    HLString text = ToText();
    HLStreamWriteString(stream, text);
    LogTransfer("WRITE:  %08x %s\n", text, name);
}

void HLDataBase::ReadFile(const HLFileSpec& spec)
{
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    // Raising is on, so a file that cannot be opened ends the call before ReadStream touches the
    // database.
    file->Open(1, false, true);
    ReadStream(file.GetPtr(), spec.GetFileName());
    file->Close();
}

void HLDataBase::WriteFile(const HLFileSpec& spec) const
{
    // WriteStream gets the stream of a new file beside the target, which is put in place only
    // after the lambda has returned. A raise in ToText or in the write therefore leaves an
    // existing regular file as it was.
    HLSafeReplaceFile(spec, [&](HLStream* stream) { WriteStream(stream, spec.GetFileName()); });
}
