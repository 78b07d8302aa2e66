// Two small matrix formats besides CGATS: the CSC gamut file, a semicolon-separated text of device
// and colorimetric values that the engine reads and writes, and the PSN patch file, a token text
// of device values and measured Lab values that the engine only reads. The readers fill a device
// and a CIE matrix that the caller owns; matrices hold one sample per column.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// True when a CSC column header ("Cyan;Magenta;Yellow;Black", "red;green;blue", "L;a;b" or
// "X;Y;Z", any case) starts within the first 100 characters.
bool IsCSCText(const HLString& text);

class CSCFormatMatrixReader
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCo/HLIT8Format";
    // A line of the text holds at most this many bytes.
    static constexpr int32_t kMaxLine = 9999;

    CSCFormatMatrixReader(HLMatrix* device, HLMatrix* cie) : device_(device), cie_(cie) {}
    virtual ~CSCFormatMatrixReader() = default;

    virtual void Read(HLStream* stream);
    virtual void ReadFile(const HLFileSpec& spec);
    virtual void ReadText(const HLString& text);
    virtual void Reset();
    virtual void SetSample(int32_t sample, const HLVector& values);

private:
    enum Column { kCyan, kMagenta, kYellow, kBlack, kRed, kGreen, kBlue, kL, kA, kB, kX, kY, kZ, kColumnCount };

    bool ReadHeader(const HLString& line);
    void Finish(int32_t count);

    HLMatrix* device_;  // borrowed
    HLMatrix* cie_;     // borrowed
    int32_t columns_[kColumnCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t valueCount_ = 0;
};

class CSCFormatMatrixWriter
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCo/HLIT8Format";

    CSCFormatMatrixWriter(const HLMatrix& first, const HLMatrix& second) : first_(first), second_(second) {}
    virtual ~CSCFormatMatrixWriter() = default;

    virtual void Write(HLStream* stream);
    // The whole text is made first and replaces the file only when complete.
    virtual void WriteFile(const HLFileSpec& spec);
    virtual HLString WriteToString();

private:
    HLMatrix first_;
    HLMatrix second_;
};

class PSNFormatMatrixReader
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCo/HLIT8Format";

    PSNFormatMatrixReader(HLMatrix* device, HLMatrix* cie) : device_(device), cie_(cie) {}
    virtual ~PSNFormatMatrixReader() = default;

    virtual void ReadFile(const HLFileSpec& spec);
    virtual void Read(const HLString& text);
    virtual void Reset();

private:
    HLMatrix* device_;  // borrowed
    HLMatrix* cie_;     // borrowed
};
