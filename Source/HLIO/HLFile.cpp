/*
 * Reads and writes files through C file handles, opening them late and raising a write failure
 * once. HLFile remembers a mode, and its reading, writing and positioning calls open a closed file
 * through OpenForUse; flags for the last operation keep reads and writes apart as the C library
 * demands. The log stream and the temporary file build on it, closing early and opening again when
 * needed. HLFileReplacement lends out an HLFile for the new content, and Commit must follow the
 * writing, or the destructor gives the replacement up. The sniffing functions tell a file's type
 * by its leading bytes.
 */
#include "HLIO/HLFile.h"

#include <atomic>
#include <climits>

#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/HLSystem.h"
#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLIO/HLGlobalData.h"

namespace {

// The global setting "KeepTempFiles" (default false, stored when missing).
bool KeepTempFilesSetting()
{
    return HLGetGlobalBool("KeepTempFiles", false, true);
}

HLString ErrorDetail(const char* format, long a, long b, int errorNumber, const HLString& path)
{
    HLString detail;
    detail.Format(format, a, b, errorNumber);
    return detail + path;
}

// A failed write also says in words why it failed: the error number alone tells a user nothing.
HLString WithReason(const HLString& detail, int errorNumber)
{
    return detail + ": " + HLStringFromStd(HLPlatform::ErrorNumberText(errorNumber));
}

// "FileWriteFailed (errno=...): path", the text of buffered bytes that could not be written.
HLString CloseDetail(int errorNumber, const HLString& path)
{
    HLString detail;
    detail.Format("FileWriteFailed (errno=%d): ", errorNumber);
    return detail + path;
}

// "FileNotOpen (for writing, errno=...): path: reason", the text of a file that cannot be made.
HLString WriteOpenDetail(int errorNumber, const HLString& path)
{
    HLString detail;
    detail.Format("FileNotOpen (for writing, errno=%d): ", errorNumber);
    return WithReason(detail + path, errorNumber);
}

// The name of the new file beside the target: the target's name and the suffix, the name cut
// where both would pass the longest name the folder takes, so that a target whose own name
// fits gets its new file too.
HLString ReplacementName(const HLString& path, const HLString& suffix)
{
    // The folder part of the path is kept, so the new file lies in the target's own folder, whose
    // name limit counts. With a limit of 255 and the 11-byte suffix ".1234.7.tmp", 244 bytes are
    // left, and a name of 250 bytes is cut to 244.
    const int32_t slash = path.ReverseFindChar('/');
    const HLString folder = slash < 0 ? HLString(".") : slash == 0 ? HLString("/") : path.Left(slash);
    const int32_t start = slash + 1;
    int32_t keep = path.GetLength() - start;
    const int32_t room = HLPlatform::FileNameLimit(folder.GetCString()) - suffix.GetLength();
    if (keep > room) {
        keep = room > 0 ? room : 0;
        // Cut before a character, not inside one.
        while (keep > 0 && (static_cast<unsigned char>(path.GetCString()[start + keep]) & 0xC0) == 0x80)
            --keep;
    }
    return path.Left(start + keep) + suffix;
}

}  // namespace

// ---- HLFile -----------------------------------------------------------------------------------

HLFile::HLFile(const HLFileSpec& spec, int32_t mode) : spec_(spec), mode_(mode) {}

HLFile::~HLFile()
{
    if (const int errorNumber = CloseQuietly()) {
        // A destructor cannot raise: the failure becomes the last error and goes to the log.
        const HLString detail = WithReason(CloseDetail(errorNumber, spec_.GetPath()), errorNumber);
        const HLError error(FileWriteFailed, detail.GetCString(), nullptr, 0);
        HLCoreDebugWrite(kHLDebugChannelError, error.GetText());
    }
}

HLString HLFile::GetName() const
{
    return HLString("HLFile\t") + spec_.GetPath();
}

// A file already open stays open on its old path; the new spec counts from the next Open, though
// error texts name it at once.
void HLFile::SetFileSpec(const HLFileSpec& spec)
{
    spec_ = spec;
}

HLFileSpec HLFile::GetFileSpec() const
{
    return spec_;
}

bool HLFile::IsOpen() const
{
    return file_ != nullptr;
}

void HLFile::Open(int32_t mode, bool text, bool raise)
{
    (void)text;  // no text mode here: line ends pass unchanged
    if (file_)
        return;
    HLString path = spec_.GetSystemPath();
    if (path.IsEmpty()) {
        if (raise)
            HLRaise(FileInvalidDesc, "FileNameEmpty", kSource, 110);
        return;
    }
    // A mode outside 1 to 3 is only remembered: nothing is opened and nothing raised, even with
    // raise on. A later Read or Write then raises FileNotOpen.
    if (mode < 1 || mode > 3) {
        mode_ = mode;
        return;
    }
    file_ = HLPlatform::OpenFile(path.GetCString(), mode, private_);
    lastWasWrite_ = false;
    lastWasRead_ = false;
    failureReported_ = false;
    if (!file_ && raise) {
        // Taken before any text is built, since later calls may change the error number.
        const int errorNumber = HLPlatform::LastErrorNumber();
        HLString detail;
        if (mode == 1) {
            detail.Format("FileNotOpen (for reading, errno=%d): ", errorNumber);
            detail += spec_.GetPath();
        } else {
            detail = WriteOpenDetail(errorNumber, spec_.GetPath());
        }
        HLRaise(FileNotOpen, detail.GetCString(), nullptr, 0);
    }
    // Also reached when the open failed with raise off; the mode is kept, so a later Read or Write
    // that it permits tries again.
    mode_ = mode;
}

// Takes over the closing of file, unless closing the former file raises; then file still belongs
// to the caller. The former file is closed first because CloseQuietly judges by mode_, which until
// then describes that file.
void HLFile::Adopt(std::FILE* file, int32_t mode)
{
    CloseKeepingMode();
    file_ = file;
    mode_ = mode;
    lastWasWrite_ = false;
    lastWasRead_ = false;
    failureReported_ = false;
}

// Passes the duty to close to the caller, with any bytes still buffered. With mode_ at 0 a later
// Read or Write raises FileNotOpen instead of opening the path again.
std::FILE* HLFile::Detach()
{
    std::FILE* file = file_;
    file_ = nullptr;
    mode_ = 0;
    return file;
}

void HLFile::Close()
{
    const int errorNumber = CloseQuietly();
    // Cleared after CloseQuietly, which reads it, and before the raise, so the object counts as
    // closed even when its last bytes are lost.
    mode_ = 0;
    if (errorNumber != 0)
        RaiseWriteFailure(errorNumber);
}

void HLFile::Discard()
{
    CloseQuietly();
    mode_ = 0;
}

// mode_ stays, so the next use can open the file again through OpenForUse, which Close prevents.
void HLFile::CloseKeepingMode()
{
    if (const int errorNumber = CloseQuietly())
        RaiseWriteFailure(errorNumber);
}

// Returns the error number of a failed close, or 0 when there was no file, it was not open for
// writing or a failure was already raised. Closing can fail because it writes the bytes still
// buffered. file_ is cleared first, so the handle is not closed twice.
int HLFile::CloseQuietly()
{
    std::FILE* file = file_;
    file_ = nullptr;
    if (!file)
        return 0;
    const bool checked = (mode_ == 2 || mode_ == 3) && !failureReported_;
    lastWasWrite_ = false;
    lastWasRead_ = false;
    failureReported_ = false;
    const int errorNumber = HLPlatform::CloseFile(file);
    return checked ? errorNumber : 0;
}

// Does nothing unless a write came last. failureReported_ is set before the raise, so the close
// does not raise the same loss again.
void HLFile::FlushWrites()
{
    if (!file_ || !lastWasWrite_)
        return;
    lastWasWrite_ = false;
    if (const int errorNumber = HLPlatform::FlushFile(file_)) {
        failureReported_ = true;
        RaiseWriteFailure(errorNumber);
    }
}

void HLFile::RaiseWriteFailure(int errorNumber)
{
    HLRaise(FileWriteFailed, WithReason(CloseDetail(errorNumber, spec_.GetPath()), errorNumber).GetCString(), nullptr, 0);
}

void HLFile::OpenForUse(bool allowed)
{
    if (!file_ && allowed)
        Open(mode_, false, true);
}

void HLFile::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!buffer)
        HLRaise(ArgErr, nullptr, kSource, 217);
    OpenForUse(mode_ == 1 || mode_ == 3);
    if (!file_)
        HLRaise(FileNotOpen, nullptr, kSource, 223);
    // The C library needs a flush or a positioning call between writing and reading.
    FlushWrites();
    lastWasRead_ = true;
    size_t n = HLPlatform::ReadFile(file_, buffer, count);
    if (countRead)
        *countRead = static_cast<uint32_t>(n);
}

void HLFile::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!buffer)
        HLRaise(ArgErr, nullptr, kSource, 234);
    OpenForUse(mode_ == 2 || mode_ == 3);
    if (!file_)
        HLRaise(FileNotOpen, nullptr, kSource, 240);
    // A seek of 0 from the current position moves nothing, but it is the positioning call that C
    // requires between a read and a write.
    if (lastWasRead_)
        HLPlatform::SeekFile(file_, 0, 1);
    lastWasRead_ = false;
    lastWasWrite_ = true;
    size_t n = HLPlatform::WriteFile(file_, buffer, count);
    if (countWritten)
        *countWritten = static_cast<uint32_t>(n);
    // countWritten is already set here, so a caller that catches the raise knows how much went
    // out.
    if (n < count) {
        const int errorNumber = HLPlatform::LastErrorNumber();
        failureReported_ = true;
        HLString detail = ErrorDetail("FileWriteFailed (%ld/%ld, errno=%d): ", static_cast<long>(n),
                                      static_cast<long>(count), errorNumber, spec_.GetPath());
        HLRaise(FileWriteFailed, WithReason(detail, errorNumber).GetCString(), nullptr, 0);
    }
}

void HLFile::Seek(int64_t offset, int32_t origin)
{
    OpenForUse(mode_ != 0);
    if (!file_)
        HLRaise(FileNotOpen, nullptr, kSource, 302);
    FlushWrites();
    int64_t target = offset;
    int32_t from = 0;  // the platform's origins: 0 start, 1 current position
    // Origin 1 counts back from the end: in a file of 100 bytes the offset 10 leads to 90. The
    // numbering differs from the platform's, so both relative cases are translated.
    if (origin == 1)
        target = Length() - offset;
    else if (origin == 2)
        from = 1;
    else if (origin != 0)
        HLRaise(ArgErr, nullptr, kSource, 319);
    if (!HLPlatform::SeekFile(file_, target, from))
        HLRaise(FileSeekFailed, nullptr, kSource, 331);
    lastWasRead_ = false;
    lastWasWrite_ = false;
}

int64_t HLFile::Tell()
{
    OpenForUse(mode_ != 0);
    if (!file_)
        HLRaise(FileNotOpen, nullptr, kSource, 342);
    int64_t position = HLPlatform::TellFile(file_);
    if (position == -1)
        HLRaise(FilePosFailed, nullptr, kSource, 354);
    return position;
}

int64_t HLFile::Length()
{
    OpenForUse(mode_ != 0);
    if (!file_)
        HLRaise(FileNotOpen, nullptr, kSource, 261);
    FlushWrites();
    // The length is found by moving to the end, so the position is saved and put back for the
    // caller's next read or write.
    int64_t position = HLPlatform::TellFile(file_);
    if (!HLPlatform::SeekFile(file_, 0, 2))
        HLRaise(FileLengthFailed, nullptr, kSource, 275);
    int64_t length = HLPlatform::TellFile(file_);
    if (!HLPlatform::SeekFile(file_, position, 0))
        HLRaise(FileLengthFailed, nullptr, kSource, 279);
    return length;
}

// A maximum of 0 or less means no bound. It is applied before the size test, so a short piece of a
// huge file can still be read; a position past the end gives 0.
int64_t HLFile::CountToEnd(int32_t maximum)
{
    int64_t count = Length() - Tell();
    if (maximum > 0 && maximum < count)
        count = maximum;
    if (count < 0)
        count = 0;
    // A string or array holds at most a signed 32-bit count of bytes.
    if (count > INT32_MAX - 16)
        HLRaise(MemFullErr, nullptr, kSource, 390);
    return count;
}

HLString HLFile::ReadString(int32_t maximum)
{
    int64_t count = CountToEnd(maximum);
    if (count == 0)
        return HLString();
    HLString text(HLString::Reserve{static_cast<int32_t>(count)});
    uint32_t got = 0;
    Read(text.GetBuffer(), static_cast<uint32_t>(count), &got);
    // The read may deliver fewer bytes than were counted, so the string is cut to what arrived.
    text.SetLength(static_cast<int32_t>(got));
    return text;
}

HLArray<uint8_t> HLFile::ReadBytes(int32_t maximum)
{
    int64_t count = CountToEnd(maximum);
    HLArray<uint8_t> bytes;
    if (count == 0)
        return bytes;
    bytes.SetCount(static_cast<int32_t>(count));
    uint32_t got = 0;
    Read(bytes.GetData(), static_cast<uint32_t>(count), &got);
    bytes.SetCount(static_cast<int32_t>(got));
    return bytes;
}

void HLFile::WriteString(const HLString& text)
{
    Write(text.GetCString(), static_cast<uint32_t>(text.GetLength()), nullptr);
}

// ---- HLFlushFileStream -------------------------------------------------------------------------

HLFlushFileStream::HLFlushFileStream(const HLFileSpec& spec, int32_t flushMode)
    : HLFile(spec, 0), flushMode_(flushMode)
{
}

HLFlushFileStream::~HLFlushFileStream()
{
    // A log neither raises nor records: its failures would be written to the log again.
    Discard();
}

// Appends at the end of the file, opening it when closed. With flushMode_ 1 the file is closed
// after a buffer that ends in a line feed, with 2 after each write, and otherwise it stays open;
// closing brings the buffered bytes out.
void HLFlushFileStream::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    try {
        if (!IsOpen()) {
            // Close and Discard leave mode_ at 0, with which the base class would not open the
            // file itself. Seek(0, 1) goes to the end.
            Open(3, false, true);
            Seek(0, 1);
        }
        HLFile::Write(buffer, count, countWritten);
        if (flushMode_ == 1) {
            if (buffer && count > 0 && static_cast<const char*>(buffer)[count - 1] == '\n')
                Close();
        } else if (flushMode_ == 2) {
            Close();
        }
    } catch (const HLError&) {
        // A log write never fails its caller.
        Flush();
    }
}

void HLFlushFileStream::Flush()
{
    // A log never raises: what it could not write is lost with the close.
    Discard();
}

// ---- HLTempFile --------------------------------------------------------------------------------

HLTempFile::HLTempFile(const HLFileSpec& spec, int32_t mode, int64_t limit) : HLFile(spec, mode), limit_(limit)
{
    SetPrivate(true);
}

HLTempFile::~HLTempFile()
{
    try {
        // The file goes: bytes it could not write no longer matter.
        Discard();
        HLFileSpec spec = GetFileSpec();
        // A temporary file that was never opened may not exist on disk, and is then passed over.
        if (HLFileExists(spec) && !KeepTempFilesSetting())
            HLDeleteFile(spec);
    } catch (const HLError&) {
        // A temporary file that cannot be deleted stays behind.
    }
}

void HLTempFile::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (atEnd_) {
        if (countRead)
            *countRead = 0;
        return;
    }
    bool limited = limit_ >= 0;
    if (limited) {
        // With a limit of 100, a position of 90 and a request for 30 bytes, room is 10 and only 10
        // are asked for. If they arrive, the position equals the limit and the file is closed
        // below.
        int64_t room = limit_ - Tell();
        if (room < 0)
            room = 0;
        if (static_cast<int64_t>(count) > room)
            count = static_cast<uint32_t>(room);
    }
    HLFile::Read(buffer, count, countRead);
    if (limited && Tell() == limit_) {
        atEnd_ = true;
        // mode_ has to survive the close, so that a Seek back can open the file again.
        CloseKeepingMode();
    }
}

void HLTempFile::Seek(int64_t offset, int32_t origin)
{
    bool limited = limit_ >= 0;
    if (origin == 1 && !limited) {
        HLFile::Seek(offset, origin);
        return;
    }
    int64_t target = offset;
    if (origin == 1) {
        target = limit_ - offset;
    } else if (origin == 2) {
        // A closed file at its end stands at the limit; one never opened stands at 0.
        int64_t position = IsOpen() ? Tell() : (atEnd_ ? limit_ : 0);
        // With the file closed at a limit of 100, Seek(-20, 2) gives 80; the base class then opens
        // the file and goes to 80 from the start.
        target = position + offset;
        if (!IsOpen()) {
            // Reopening starts at 0, so the relative seek becomes an absolute one.
            origin = 0;
            offset = target;
        }
    }
    if (atEnd_ && target < limit_)
        atEnd_ = false;
    // A file opens at position 0, so a seek there needs no open yet.
    if (target <= 0 && !IsOpen())
        return;
    HLFile::Seek(offset, origin);
}

void HLTempFile::Open(int32_t mode, bool text, bool raise)
{
    atEnd_ = false;
    HLFile::Open(mode, text, raise);
}

// ---- HLFileRemover -----------------------------------------------------------------------------

HLFileRemover::~HLFileRemover()
{
    if (!KeepTempFilesSetting()) {
        for (int32_t i = list_.GetCount() - 1; i >= 0; --i) {
            try {
                const HLFileSpec& spec = list_.GetAt(i);
                if (HLFileExists(spec))
                    HLDeleteFile(spec);
            } catch (const HLError&) {
                // The other files are still deleted.
            }
        }
    }
    list_.RemoveAll();
}

// ---- type sniffing -----------------------------------------------------------------------------

int32_t HLSniffFileType(HLStream* stream)
{
    // The result is 0 for a null stream, for unknown bytes and for a raise on the way; the
    // position is put back only when nothing raised.
    if (!stream)
        return 0;
    try {
        int64_t position = stream->Tell();
        stream->Seek(0, 0);
        uint8_t b[4] = {0, 0, 0, 0};
        stream->Read(b, 4, nullptr);
        // b starts as zeros, so a stream shorter than four bytes still gives a defined value. The
        // casts keep the shifts unsigned: a first byte of 0x89 shifted by 24 does not fit a signed
        // int.
        uint32_t v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        int32_t type = 0;
        if (v == 0x0000000Cu)
            type = 20;
        else if (v == 0x25504446u)
            type = 12;
        else if (v == 0x38425053u)
            type = 3;
        else if (v == 0x3C3F786Du)
            type = 25;
        else if (v == 0x3C68746Du)
            type = 15;
        else if (v == 0x47494638u)
            type = 11;
        else if (v == 0x49492A00u || v == 0x4D4D002Au)
            type = 7;
        else if (v == 0x89504E47u)
            type = 8;
        else if ((v & 0xFFFFFF00u) == 0xFFD8FF00u)
            type = 6;
        else if (v > 100) {
            // This signature lies at offset 36 and not at the start, so it takes a second read and
            // is tried last.
            uint8_t signature[4] = {0, 0, 0, 0};
            stream->Seek(36, 0);
            stream->Read(signature, 4, nullptr);
            if (signature[0] == 'a' && signature[1] == 'c' && signature[2] == 's' && signature[3] == 'p')
                type = 2;
        }
        stream->Seek(position, 0);
        return type;
    } catch (const HLError&) {
        return 0;
    }
}

// A type the spec already gives wins without opening the file. Otherwise the Tell in
// HLSniffFileType opens it, and a failure there comes back as 0.
int32_t HLGetFileType(const HLFileSpec& spec)
{
    int32_t type = spec.GetFileType();
    if (type == 0 && HLFileExists(spec)) {
        HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
        type = HLSniffFileType(file.GetPtr());
    }
    return type;
}

// ---- the safe file replacement ---------------------------------------------------------------

HLFileReplacement::HLFileReplacement(const HLFileSpec& target)
    : target_(target), replacement_(std::make_unique<HLPlatform::FileReplacement>())
{
    // Process id and counter together make the names differ between processes and between
    // replacements within one process.
    static std::atomic<uint32_t> counter{0};
    const HLString path = target.GetSystemPath();
    // The failures of opening the target itself: callers tell them by these codes and texts.
    if (path.IsEmpty())
        HLRaise(FileInvalidDesc, "FileNameEmpty", HLFile::kSource, 110);
    HLPlatform::FileAttributes attributes;
    // A target that exists but is not a regular file is written directly, since a replacement
    // would put a regular file where it stood.
    if (HLPlatform::GetFileAttributes(path.GetCString(), attributes) == 0 && !attributes.isRegular) {
        direct_ = true;
        file_.Set(new HLFile(target, 2), true);
        file_->Open(2);
        pending_ = true;
        return;
    }
    for (int32_t attempt = 0;; ++attempt) {
        HLString suffix;
        suffix.Format(".%d.%u.tmp", HLGetProcessId(), counter.fetch_add(1));
        const HLString temporary = ReplacementName(path, suffix);
        const int32_t error = HLPlatform::BeginReplacement(path.GetCString(), temporary.GetCString(), *replacement_);
        const int errorNumber = HLPlatform::LastErrorNumber();
        if (error == 0)
            break;
        // Only error 183 is tried again, with the next counter value; attempt starts at 0, so the
        // 101st failure raises even for 183.
        if (error != 183 || attempt >= 100)
            HLRaise(FileNotOpen, WriteOpenDetail(errorNumber, target.GetPath()).GetCString(), nullptr, 0);
    }
    // The stream is named after the target, so that its failures name the file the user knows.
    file_.Set(new HLFile(target, 2), true);
    file_->Adopt(replacement_->file, 2);
    pending_ = true;
}

HLFileReplacement::~HLFileReplacement()
{
    Abandon();
}

void HLFileReplacement::Commit()
{
    if (!pending_)
        HLRaise(FileNotOpen, nullptr, HLFile::kSource, 240);
    // Cleared before anything below can raise, so the destructor does not abandon a replacement
    // whose commit has failed. A second Commit raises FileNotOpen.
    pending_ = false;
    if (direct_) {
        file_->Close();
        return;
    }
    // A holder that closed the stream leaves nothing to put in place, and nothing to close twice.
    replacement_->file = file_->Detach();
    if (!replacement_->file) {
        HLPlatform::AbandonReplacement(*replacement_);
        HLRaise(FileNotOpen, nullptr, HLFile::kSource, 240);
    }
    const int32_t error = HLPlatform::CommitReplacement(*replacement_, target_.GetSystemPath().GetCString());
    if (error != 0)
        HLThrowSystemError(error, WithReason("MoveFileEx \"" + target_.GetPath() + "\"", replacement_->errorNumber).GetCString());
}

// Does nothing once Commit has begun. A direct target keeps what was already written to it, as no
// new file stands between, and a failed close is not raised because the destructor calls this.
void HLFileReplacement::Abandon()
{
    if (!pending_)
        return;
    pending_ = false;
    std::FILE* file = file_->Detach();
    if (direct_) {
        HLPlatform::CloseFile(file);
        return;
    }
    replacement_->file = file;
    HLPlatform::AbandonReplacement(*replacement_);
}

// A raise in write skips Commit, and the destructor of replacement then gives the new file up. The
// stream belongs to replacement, so write must not keep the pointer after it returns.
void HLSafeReplaceFile(const HLFileSpec& target, const std::function<void(HLStream*)>& write)
{
    HLFileReplacement replacement(target);
    write(replacement.GetFile());
    replacement.Commit();
}
