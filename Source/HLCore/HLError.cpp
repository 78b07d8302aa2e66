/*
 * Builds errors that own copies of their texts and keeps the latest one in an engine-wide slot.
 * The constructor reduces the path, copies the texts and, for codes other than NoErr and Cancel,
 * calls Record, which notifies the debug log and then hands the error to HLSetLastError. Copying
 * and SetFields do not record, so an error thrown as a copy is not reported again. The shared slot
 * is copied in and out under one spin lock, while GetText writes to a buffer per thread.
 */
#include "HLCore/HLError.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLSpinLock.h"
#include "HLCore/HLStatics.h"

namespace {

struct CodeEntry
{
    // GetCodeName compares this with the row's index, so a misplaced row is refused instead of
    // giving a wrong name.
    int32_t code;
    const char* name;
};

// Indexed by code; rows 30 and 65 hold another code, so those two codes have no name.
constexpr CodeEntry kCodeTable[82] = {
    {0, "NoErr"}, {1, "UndefProc"}, {2, "UnexpectedErr"}, {3, "ArgErr"}, {4, "MemFullErr"},
    {5, "BufferError"}, {6, "BufferTooSmall"}, {7, "IndexError"}, {8, "EOFReached"},
    {9, "NotFound"}, {10, "WrongDataType"}, {11, "FileInvalidDesc"}, {12, "FileNotOpen"},
    {13, "FileLengthFailed"}, {14, "FileSeekFailed"}, {15, "FilePosFailed"},
    {16, "FileReadFailed"}, {17, "FileWriteFailed"}, {18, "FileAccessErr"}, {19, "FormatErr"},
    {20, "PtrInvalid"}, {21, "StringInvalid"}, {22, "DivZero"}, {23, "DimMismatch"},
    {24, "SingularMatrixErr"}, {25, "MatrixSVDErr"}, {26, "LibraryNLoadErr"},
    {27, "CreateObjectErr"}, {28, "IllegalMeasurementData"}, {29, "InvalidGammaTable"},
    {-1, nullptr}, {31, "InvalidICCTag"}, {32, "MissingICCTag"}, {33, "MissingICCTagData"},
    {34, "InvalidTrafo"}, {35, "TrafoCreationErr"}, {36, "ICCProfileClassErr"},
    {37, "InvalidFileSpec"}, {38, "IllegalMeasureMode"}, {39, "MeasDeviceNotFound"},
    {40, "VideocardHasNoGammaTable"}, {41, "VideocardHasNoGammaTable"}, {42, "GeneralErr"},
    {43, "IOErr"}, {44, "MathErr"}, {45, "TrafoErr"}, {46, "ColorErr"}, {47, "ColorTrafoErr"},
    {48, "ICCTrafoErr"}, {49, "NoSystemProfile"}, {50, "SystemProfileNotSet"},
    {51, "OutOfRange"}, {52, "SyntaxError"}, {53, "DBError"}, {54, "CommandNotFound"},
    {55, "ObjectNotFound"}, {56, "Cancel"}, {57, "WrongObjectType"}, {58, "ResourceNotFound"},
    {59, "NoMeasurementData"}, {60, "MeasureCommunicationError"},
    {61, "MeasureUnexpectedReply"}, {62, "PDFError"}, {63, "VersionErr"}, {64, "DecodeErr"},
    {-1, nullptr}, {66, "MonitorNotFound"}, {67, "ThreadError"}, {68, "SystemError"},
    {69, "DirCreationError"}, {70, "WrongSensorPosition"}, {71, "MeasureFailed"},
    {72, "CustomError"}, {73, "Timeout"}, {74, "DeviceError"}, {75, "FeatureMissing"},
    {76, "WarningErr"}, {77, "ErrReadOnly"}, {78, "FlatteningFailed"},
    {79, "SpotColorNotFound"}, {80, "SpotColorLibNotFound"}, {81, "HLInitializationError"},
};

// Null stays null, so HasDetail and HasFile can tell a missing text from an empty one.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    return copy;
}

// An "a" after the prefix does not keep it: HLArray is stored as "Array", while HLObject and
// HLICCProfile keep their prefix.
bool KeepsPrefix(char c)
{
    return c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// The message buffer: per thread, trivially destructible, so the library can be unloaded.
constexpr size_t kTextBufferSize = 8192;
thread_local char tTextBuffer[kTextBufferSize];

constinit int32_t gLastErrorLock = 0;

}  // namespace

// The engine-wide last error: constant-initialised, its texts freed by the engine's shut-down.
extern HLNoDestroy<HLError> gHLLastError;

// The result points into path and lasts only as long as path does, which is why the constructor
// copies it.
void HLError::ReduceFileName(const char* path, const char*& begin)
{
    begin = path;
    if (!path)
        return;
    const char* name = path;
    // Searches backwards for the last separator of either kind; a path that ends in one gives an
    // empty name.
    for (const char* p = path + std::strlen(path); p > path; --p)
        if (p[-1] == '/' || p[-1] == '\\') {
            name = p;
            break;
        }
    // The tests stop at the terminating NUL, so a name shorter than three characters is not read
    // past its end. "HL" alone becomes empty, "HLObject" stays whole.
    if (Lower(name[0]) == 'h' && Lower(name[1]) == 'l' && !KeepsPrefix(Lower(name[2])))
        name += 2;
    begin = name;
}

HLError::HLError(int32_t code, const char* detail, const char* path, int32_t line, uint32_t extra)
{
    const char* file = nullptr;
    ReduceFileName(path, file);
    code_ = code;
    line_ = line;
    extra_ = extra;
    detail_ = CopyText(detail);
    file_ = CopyText(file);
    // Comes last because Record passes on the finished fields.
    if (code != NoErr && code != Cancel)
        Record();
}

HLError::HLError(const HLError& other)
{
    SetFields(other.code_, other.detail_, other.file_, other.line_, other.extra_);
}

HLError& HLError::operator=(const HLError& other)
{
    if (this != &other)
        SetFields(other.code_, other.detail_, other.file_, other.line_, other.extra_);
    return *this;
}

HLError::~HLError()
{
    Clear();
}

void HLError::Clear()
{
    delete[] detail_;
    delete[] file_;
    detail_ = nullptr;
    file_ = nullptr;
    code_ = 0;
    line_ = 0;
    extra_ = 0;
}

void HLError::SetFields(int32_t code, const char* detail, const char* file, int32_t line, uint32_t extra)
{
    // Both copies are made before Clear, so the arguments may point into this object's own texts.
    char* newDetail = CopyText(detail);
    char* newFile = CopyText(file);
    Clear();
    code_ = code;
    detail_ = newDetail;
    file_ = newFile;
    line_ = line;
    extra_ = extra;
}

void HLError::Record() const
{
    // Either of the two low bits of extra keeps the hook quiet, while the last error is set
    // regardless. With extra 4 the hook is still called.
    if ((extra_ & 3u) == 0)
        HLCoreDebugErrorRecorded();
    HLSetLastError(*this);
}

const char* HLError::GetCodeName(int32_t code)
{
    // Rows 30 and 65 fail the comparison, so their null names are not handed out.
    if (code >= 0 && code <= 81 && kCodeTable[code].code == code)
        return kCodeTable[code].name;
    return "UnknownErorr";
}

const char* HLError::GetText() const
{
    char* buffer = tTextBuffer;
    if (code_ == NoErr) {
        std::snprintf(buffer, kTextBufferSize, "%s", "No Error");
        return buffer;
    }
    const char* message = detail_ ? detail_ : GetCodeName(code_);
    const size_t limit = kTextBufferSize - 1;  // writes at most size - 2 characters
    if (*message) {
        if (line_ >= 1)
            std::snprintf(buffer, limit, "Error=%d (%s, %d)", code_, message, line_);
        else
            std::snprintf(buffer, limit, "Error=%d (%s)", code_, message);
    } else {
        std::snprintf(buffer, limit, "Error=%d", code_);
    }
    return buffer;
}

void HLSetLastError(const HLError& error)
{
    HLError& last = gHLLastError.value;
    if (&error == &last)
        return;
    HLSpinLock lock(&gLastErrorLock);
    last.SetFields(error.code_, error.detail_, error.file_, error.line_, error.extra_);
}

HLError& HLGetLastError(HLError& out)
{
    if (&out == &gHLLastError.value)
        return out;
    // Frees the caller's old texts before the lock is taken, which shortens the time it is held.
    out.Clear();
    HLSpinLock lock(&gLastErrorLock);
    const HLError& last = gHLLastError.value;
    // The caller gets its own copies, so a later error on another thread cannot free the texts it
    // is reading.
    out.SetFields(last.code_, last.detail_, last.file_, last.line_, last.extra_);
    return out;
}

void HLThrowSystemError(int32_t systemError, const char* description, uint32_t extra)
{
    std::string detail = "System error: " + std::to_string(systemError);
    if (description && *description) {
        detail += ' ';
        detail += description;
    }
    HLError error;
    error.SetFields(SystemError, detail.c_str(), nullptr, 0, extra);
    // Needed because SetFields does not record; the copy made by the throw does not record again.
    error.Record();
    throw error;
}

void HLRaise(int32_t code, const char* detail, const char* source, int32_t line)
{
    // Except for NoErr and Cancel, the constructor has recorded the error before it is thrown, so
    // the last error is set even if a handler swallows the exception.
    throw HLError(code, detail, source, line);
}
