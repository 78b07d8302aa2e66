// The stream over a file on disk, opened lazily on the first operation that needs it; a log file
// stream that appends and closes after each line; a temporary file that deletes itself and can
// present only a leading part; a remover that deletes a list of files; and the guess of a
// file's type from its first bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "HLCore/HLArray.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"

namespace HLPlatform {
struct FileReplacement;
}

// Access modes: 0 closed, 1 read, 2 write (created or truncated), 3 update (created when missing).
class HLFile : public HLStream
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLFile";

    HLFile() = default;
    // Stores the file spec and mode; nothing is opened yet.
    HLFile(const HLFileSpec& spec, int32_t mode);
    HLFile(const HLFile&) = delete;
    HLFile& operator=(const HLFile&) = delete;
    ~HLFile() override;

    HL_DECLARE_CLASS(HLFile, HLStream)
    // "HLFile", a tab and the path.
    HLString GetName() const override;

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override;
    bool CanSeek() override { return true; }

    // An open file stays open and keeps its mode.
    virtual void SetFileSpec(const HLFileSpec& spec);
    virtual HLFileSpec GetFileSpec() const;
    // Does nothing when the file is open already. Text mode is binary on this system.
    virtual void Open(int32_t mode, bool text = false, bool raise = true);
    // Closes the file; the mode becomes 0, so nothing reopens lazily. A file opened for writing
    // whose last bytes cannot be written raises FileWriteFailed, unless a failed write of it was
    // reported already; the file is closed in any case.
    virtual void Close();
    // Closes a file whose bytes are given up: nothing is raised or recorded, so that the error
    // that made its owner give up stays the last one. The mode becomes 0.
    void Discard();
    virtual int64_t Length();
    virtual bool IsOpen() const;
    // The bytes from the position to the end, at most maximum of them unless maximum is 0.
    virtual HLString ReadString(int32_t maximum = 0);
    virtual HLArray<uint8_t> ReadBytes(int32_t maximum = 0);
    virtual void WriteString(const HLString& text);

    int32_t GetMode() const { return mode_; }
    // Takes over a system file that is open in the given mode already; Detach hands it back
    // without closing it (the mode becomes 0).
    void Adopt(std::FILE* file, int32_t mode);
    std::FILE* Detach();

protected:
    // A private file is created with permission 0600 and never opened through a link.
    void SetPrivate(bool privateFile) { private_ = privateFile; }
    // Closes the system file but keeps the mode, so the next operation opens it again; a failed
    // close raises as Close does.
    void CloseKeepingMode();
    // Closes the system file without raising: 0, or the error number of a failed close of a file
    // that was written and has no failure reported yet.
    int CloseQuietly();

private:
    void OpenForUse(bool allowed);
    int64_t CountToEnd(int32_t maximum);
    // Written bytes that the C library still holds go to the file before it is read or
    // positioned, so that a failed write is reported as one, with its reason, not later as a
    // failed seek or a short read.
    void FlushWrites();
    [[noreturn]] void RaiseWriteFailure(int errorNumber);

    std::FILE* file_ = nullptr;
    HLFileSpec spec_;
    int32_t mode_ = 0;
    bool private_ = false;
    bool lastWasRead_ = false;
    bool lastWasWrite_ = false;
    bool failureReported_ = false;
};

// Flush modes: 1 closes after every write that ends in a line feed, 2 after every write, any
// other value never. Writes append, reopen the file when needed and never raise.
class HLFlushFileStream : public HLFile
{
public:
    HLFlushFileStream(const HLFileSpec& spec, int32_t flushMode);
    ~HLFlushFileStream() override;

    HL_DECLARE_CLASS(HLFlushFileStream, HLFile)

    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // Closes the file, which puts the data on disk; the next write appends. Never raises.
    void Flush();

private:
    int32_t flushMode_ = 0;
};

// A temporary file of the engine: private to the user, deleted when the stream goes away unless
// temporary files are kept. With a limit (not -1), reads end at that position, so a second
// stream in mode 1 reads back exactly what a writer produced.
class HLTempFile : public HLFile
{
public:
    HLTempFile(const HLFileSpec& spec, int32_t mode, int64_t limit = -1);
    ~HLTempFile() override;

    HL_DECLARE_CLASS(HLTempFile, HLFile)

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    void Seek(int64_t offset, int32_t origin) override;
    void Open(int32_t mode, bool text = false, bool raise = true) override;

    int64_t GetLimit() const { return limit_; }
    bool IsAtEnd() const { return atEnd_; }

private:
    int64_t limit_ = -1;
    bool atEnd_ = false;
};

// Deletes the files of its list, last first, when it is released.
class HLFileRemover : public HLObject
{
public:
    HLFileRemover() = default;
    ~HLFileRemover() override;

    HLArray<HLFileSpec>& GetList() { return list_; }

private:
    HLArray<HLFileSpec> list_;
};

// The safe file replacement, through which whole files are written: the constructor reserves a
// new file beside the target (same folder, so the final rename stays on one file system) and
// writing goes through the descriptor that reserved it, never through a link. The new file keeps
// the target's permissions (a new target gets 0666 less the umask); Commit replaces the target
// with it in one step once it is complete. On any failure, and when the replacement goes without
// Commit, the target stays as it was and the new file is removed. Errors name the target. An
// existing target that is no plain file (a device, a pipe) is written as it is: renaming over it
// would put a plain file in its place.
class HLFileReplacement
{
public:
    explicit HLFileReplacement(const HLFileSpec& target);
    ~HLFileReplacement();
    HLFileReplacement(const HLFileReplacement&) = delete;
    HLFileReplacement& operator=(const HLFileReplacement&) = delete;

    // The stream over the new file, until Commit or Abandon; its holder must not close it.
    HLFile* GetFile() const { return file_.GetPtr(); }
    void Commit();
    void Abandon();

private:
    HLFileSpec target_;
    std::unique_ptr<HLPlatform::FileReplacement> replacement_;
    HLObjectPtr<HLFile> file_;
    bool direct_ = false;
    bool pending_ = false;
};

// Writes a whole file through an HLFileReplacement: write() gets the stream over the new file.
void HLSafeReplaceFile(const HLFileSpec& target, const std::function<void(HLStream*)>& write);

// The file-type id guessed from the first bytes; 0 when unknown or on any error. The stream
// position is restored.
int32_t HLSniffFileType(HLStream* stream);
// The type of the file spec's Mac type, else of the file's first bytes when it exists.
int32_t HLGetFileType(const HLFileSpec& spec);
