// The engine's exception: a code from the engine-wide table, a detail text, the reduced
// source-file name and the line. Creating one for a real failure records it as the last error.
#pragma once
#include <cstdint>

enum HLErrorCode : int32_t {
    NoErr = 0, UndefProc = 1, UnexpectedErr = 2, ArgErr = 3, MemFullErr = 4, BufferError = 5,
    BufferTooSmall = 6, IndexError = 7, EOFReached = 8, NotFound = 9, WrongDataType = 10,
    FileInvalidDesc = 11, FileNotOpen = 12, FileLengthFailed = 13, FileSeekFailed = 14,
    FilePosFailed = 15, FileReadFailed = 16, FileWriteFailed = 17, FileAccessErr = 18,
    FormatErr = 19, PtrInvalid = 20, StringInvalid = 21, DivZero = 22, DimMismatch = 23,
    SingularMatrixErr = 24, MatrixSVDErr = 25, LibraryNLoadErr = 26, CreateObjectErr = 27,
    IllegalMeasurementData = 28, InvalidGammaTable = 29, InvalidICCTag = 31, MissingICCTag = 32,
    MissingICCTagData = 33, InvalidTrafo = 34, TrafoCreationErr = 35, ICCProfileClassErr = 36,
    InvalidFileSpec = 37, IllegalMeasureMode = 38, MeasDeviceNotFound = 39,
    VideocardHasNoGammaTable = 40, VideocardHasNoGammaTable41 = 41, GeneralErr = 42, IOErr = 43,
    MathErr = 44, TrafoErr = 45, ColorErr = 46, ColorTrafoErr = 47, ICCTrafoErr = 48,
    NoSystemProfile = 49, SystemProfileNotSet = 50, OutOfRange = 51, SyntaxError = 52,
    DBError = 53, CommandNotFound = 54, ObjectNotFound = 55, Cancel = 56, WrongObjectType = 57,
    ResourceNotFound = 58, NoMeasurementData = 59, MeasureCommunicationError = 60,
    MeasureUnexpectedReply = 61, PDFError = 62, VersionErr = 63, DecodeErr = 64,
    MonitorNotFound = 66, ThreadError = 67, SystemError = 68, DirCreationError = 69,
    WrongSensorPosition = 70, MeasureFailed = 71, CustomError = 72, Timeout = 73,
    DeviceError = 74, FeatureMissing = 75, WarningErr = 76, ErrReadOnly = 77,
    FlatteningFailed = 78, SpotColorNotFound = 79, SpotColorLibNotFound = 80,
    HLInitializationError = 81,
};

// Raises SystemError (68) with "System error: <n>" and, when given, a blank and the description.
[[noreturn]] void HLThrowSystemError(int32_t systemError, const char* description, uint32_t extra = 0);

class HLError
{
public:
    HLError() = default;
    HLError(int32_t code, const char* detail = nullptr, const char* path = nullptr, int32_t line = 0,
            uint32_t extra = 0);
    HLError(const HLError& other);
    HLError& operator=(const HLError& other);
    ~HLError();

    // Sets all fields and copies both texts as they are: no file-name reduction, no recording.
    void SetFields(int32_t code, const char* detail, const char* file, int32_t line, uint32_t extra);

    int32_t GetCode() const { return code_; }
    const char* GetDetail() const { return detail_ ? detail_ : ""; }
    const char* GetFile() const { return file_ ? file_ : ""; }
    int32_t GetLine() const { return line_; }
    uint32_t GetExtra() const { return extra_; }
    bool HasDetail() const { return detail_ != nullptr; }
    bool HasFile() const { return file_ != nullptr; }

    static const char* GetCodeName(int32_t code);
    const char* GetCodeName() const { return GetCodeName(code_); }

    // The message of the error. The text lives in a per-thread buffer that stays valid until
    // the same thread asks for another error text.
    const char* GetText() const;

    // The path reduced to its file name with the engine's class prefix dropped when no vowel
    // follows it ("Source/HLCore/HLString" -> "String"); null stays null.
    static void ReduceFileName(const char* path, const char*& begin);

private:
    friend void HLSetLastError(const HLError& error);
    friend HLError& HLGetLastError(HLError& out);
    friend void HLThrowSystemError(int32_t systemError, const char* description, uint32_t extra);
    void Clear();
    void Record() const;

    int32_t code_ = 0;
    char* detail_ = nullptr;
    char* file_ = nullptr;
    int32_t line_ = 0;
    uint32_t extra_ = 0;
};

void HLSetLastError(const HLError& error);
HLError& HLGetLastError(HLError& out);

// The one raising helper of the engine: the source name is the raising file's path as a
// literal and the line a fixed constant.
[[noreturn]] void HLRaise(int32_t code, const char* detail, const char* source, int32_t line);
