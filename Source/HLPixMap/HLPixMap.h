// The engine's raster image: pixels of one colour type stored row after row with all channels
// of a pixel together, 8- or 16-bit samples, a resolution and a compression code for the file
// writers. The bytes live in an HLPixMapData storage, in memory or in a temporary file chosen by
// size against the allocation limit. The class is concrete and is the base of the file-format
// classes, which override the file operations.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLData/HLDataBase.h"
#include "HLData/HLDictionary.h"
#include "HLMath/HLVector.h"
#include "HLPixMap/HLPixMapData.h"

class HLFileSpec;
class HLICCProfile;
class HLProgress;
class HLTrafo;

// Bytes of one sample of a sample format: 1 for 1, 10, 20 and 30, 2 for 2 and 11; any other
// format (0 included) raises UndefProc.
int32_t HLPixMapBytesPerSample(int32_t format);

// The value of a named attribute: kind 0 empty, 1 text, 2 object. The object is held with one
// reference per value.
class HLPixMapAttribute
{
public:
    HLPixMapAttribute() = default;
    HLPixMapAttribute(int32_t kind, const HLString& text, HLObject* object);
    HLPixMapAttribute(const HLPixMapAttribute& other);
    HLPixMapAttribute& operator=(const HLPixMapAttribute& other);
    ~HLPixMapAttribute();

    int32_t GetKind() const { return kind_; }
    const HLString& GetText() const { return text_; }
    HLObject* GetObject() const { return object_; }

private:
    int32_t kind_ = 0;
    HLString text_;
    HLObject* object_ = nullptr;
};

class HLPixMap : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPixMap";

    // The basic sample formats; 10, 11, 20 and 30 are carried by size only.
    static constexpr int32_t kFormat8 = 1;
    static constexpr int32_t kFormat16 = 2;

    HLPixMap();
    HLPixMap(const HLPixMap&) = delete;
    HLPixMap& operator=(const HLPixMap&) = delete;

    HL_DECLARE_CLASS(HLPixMap, HLObject)
    ~HLPixMap() override;

    // Size, format and storage.
    virtual void Clear();
    virtual HLPixMapData* GetData() const { return data_; }
    // Takes a reference unless adopt is set; format 0 stores 1. Returns the format stored.
    virtual int32_t SetData(HLPixMapData* data, bool adopt, int32_t format);
    // Format 0 is the basic format of the current sample size; only 1 <-> 2 convert.
    virtual void ConvertFormat(int32_t format);
    virtual int32_t GetSampleFormat() const { return format_; }
    // Geometry without storage: the old pixels are released.
    virtual void SetSize(int32_t width, int32_t height, HLColorType type, int32_t format);
    // Byte size 0 is the image's size; fill -1 leaves the bytes undefined.
    virtual void Allocate(int32_t width, int32_t height, HLColorType type, int32_t format, uint64_t byteSize,
                          int32_t fill);
    // The base class reads and writes no file format: UndefProc.
    virtual void Read(const HLFileSpec& spec, HLProgress* progress);
    virtual void Write(const HLFileSpec& spec, HLProgress* progress);
    virtual int32_t GetHeight() const { return height_; }
    virtual int32_t GetWidth() const { return width_; }
    virtual HLColorType GetColorType() const { return colorType_; }
    virtual int32_t GetChannels() const { return channels_; }
    virtual int32_t GetFormat() const { return format_; }
    virtual double GetResolutionX() const { return resolutionX_; }
    virtual double GetResolutionY() const { return resolutionY_; }
    virtual void SetResolutionX(double dpi) { resolutionX_ = dpi; }
    virtual void SetResolutionY(double dpi) { resolutionY_ = dpi; }
    virtual int32_t GetCompression() const { return compression_; }
    virtual void SetCompression(int32_t compression) { compression_ = compression; }

    // Pixel values in the colour type's nominal ranges (formats 1 and 2 only).
    virtual HLVector GetPixel(int32_t x, int32_t y);
    virtual void SetPixel(int32_t x, int32_t y, const HLVector& color);
    // A rectangle inside the image as packed 8-bit pixels, h rows of w pixels.
    virtual void ReadRect8(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* buffer);
    virtual void WriteRect8(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* buffer);

    // The attached ICC profile (no reference added); with check, null when the profile's colour
    // space is not the pixel map's colour type.
    virtual HLICCProfile* GetProfile(bool check) const;
    // Null detaches; adopt takes over the caller's reference.
    virtual void SetProfile(HLICCProfile* profile, bool adopt);
    // Reads the profile file and attaches it when the pixel map accepts it; read errors pass on.
    virtual void LoadProfile(const HLFileSpec& spec);
    // Display, output and input profiles only.
    virtual bool AcceptsProfile(const HLICCProfile* profile) const;

    // Copying, combining and geometry. Sources are other pixel maps.
    virtual void Combine(int32_t x, int32_t y, HLPixMap* source, int32_t mode);
    virtual void CopyRect(HLPixMap* source, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void PasteRect(HLPixMap* source, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h, int32_t x,
                           int32_t y);
    virtual void CopyFrom(HLPixMap* source);
    // Filters.
    virtual void Blur(double radius, int32_t mode, HLProgress* progress);
    virtual void Convolve5x5(const int32_t kernel[25], int32_t divisor);
    virtual void Sharpen(double radius, double amount, double threshold, int32_t blurMode, HLProgress* progress);
    // One-channel operations and blends; channel < 0 is every channel.
    virtual void ApplyChannel(int32_t channel, double strength, int32_t mode, double operand);
    virtual void MergeChannel(HLPixMap* source, int32_t channel, int32_t sourceChannel, double strength,
                              int32_t blendMode, double operand);
    virtual void Resize(int32_t width, int32_t height, int32_t filter, HLProgress* progress);
    virtual void FlipVertical();
    virtual void FlipHorizontal();
    virtual void Transpose();
    virtual void RotateLeft();
    virtual void Rotate180();
    virtual void RotateRight();
    // A percentage 0..100, 101 when nothing deviates.
    virtual double EstimateSharpenAmount(int32_t channel, double sigma, double threshold);

    // Side information that file formats carry from reader to writer. Objects are held with one
    // reference each; adopt takes over the caller's reference.
    virtual HLObject* GetImageResources() const { return imageResources_; }
    virtual void SetImageResources(HLObject* object, bool adopt);
    // Extra items, pairs of a kind and an object (may be null); an index outside raises IndexError.
    virtual int32_t GetExtraCount() const { return extraKinds_.GetCount(); }
    virtual HLObject* GetExtraObject(int32_t index) const;
    virtual void SetExtraObject(int32_t index, HLObject* object, bool adopt);
    virtual int32_t GetExtraKind(int32_t index) const;
    virtual void AddExtra(int32_t kind, HLObject* object, bool adopt);
    virtual void RemoveExtra(int32_t index);
    // Replaces the own items by those of other, sharing their objects.
    virtual void CopyExtras(const HLPixMap& other);
    // Named attributes by exact name; a missing one is the empty value.
    virtual HLPixMapAttribute GetAttribute(const HLString& name) const;
    virtual void SetAttribute(const HLString& name, const HLPixMapAttribute& value);
    // The format flags of the file-format classes.
    virtual HLDataBase* GetInfo() { return &info_; }
    virtual const HLDataBase* GetInfo() const { return &info_; }
    // The key/value form: "Type", "ColorType", "Width", "Height", "Format" and the bytes in
    // upper-case hexadecimal as "Data".
    virtual void Save(HLDataBase& db);
    virtual void Load(const HLDataBase& db);

    // Row-wise file hooks of the file-format classes; the base class streams nothing.
    virtual bool CanStream() const { return false; }
    virtual void BeginRead(const HLFileSpec& spec);
    virtual void ReadImage(HLProgress* progress);
    virtual void ReadAllRows(HLProgress* progress);
    virtual void EndRead();
    virtual int32_t GetRowsPerStep() const;
    virtual void SetRowsPerStep(int32_t rows);
    virtual void ReadRows(uint8_t* buffer, int32_t firstRow, int32_t rowCount);
    virtual void WriteRows(const uint8_t* buffer, int32_t firstRow, int32_t rowCount);
    virtual void BeginWrite(const HLFileSpec& spec);
    virtual void EndWrite();

    // Transforms applied to the pixels in place, to one channel, or to a pair of channels taken
    // from this pixel map and a source.
    virtual void ApplyTrafo(HLTrafo* trafo);
    virtual void ApplyChannelTrafo(HLTrafo* trafo, int32_t channel);
    virtual void MergeRows(HLPixMap* source, HLTrafo* trafo, int32_t channel, int32_t sourceChannel, int32_t firstRow,
                           int32_t sourceFirstRow, int32_t rowCount, HLProgress* progress);
    // Fills this pixel map, allocated at its new size with the source's colour type and sample
    // format, from another pixel map resampled with a filter type of HLResampleLine.
    void ResampleFrom(HLPixMap* source, int32_t filter, HLProgress* progress);

    // Access to the bytes: every lock is followed by one Unlock before the next lock.
    uint8_t* LockRead(uint64_t offset, uint64_t length);
    uint8_t* LockWrite(uint64_t offset, uint64_t length);
    uint8_t* LockReadWrite(uint64_t offset, uint64_t length);
    void Unlock();
    uint8_t* GetAllData() { return LockRead(0, GetImageBytes()); }
    uint8_t* GetAllDataWrite() { return LockWrite(0, GetImageBytes()); }
    uint8_t* GetAllDataReadWrite() { return LockReadWrite(0, GetImageBytes()); }
    uint8_t* GetRowData(int32_t row) { return LockRead(GetRowOffset(row), GetRowBytes()); }
    uint8_t* GetRowDataWrite(int32_t row) { return LockWrite(GetRowOffset(row), GetRowBytes()); }
    uint8_t* GetRowDataReadWrite(int32_t row) { return LockReadWrite(GetRowOffset(row), GetRowBytes()); }
    uint8_t* GetPixelData(int32_t x, int32_t y, int32_t count)
    {
        return LockRead(GetPixelOffset(x, y), GetRunBytes(count));
    }
    uint8_t* GetPixelDataWrite(int32_t x, int32_t y, int32_t count)
    {
        return LockWrite(GetPixelOffset(x, y), GetRunBytes(count));
    }
    uint8_t* GetPixelDataReadWrite(int32_t x, int32_t y, int32_t count)
    {
        return LockReadWrite(GetPixelOffset(x, y), GetRunBytes(count));
    }

    // Sizes in 64-bit arithmetic; each raises UndefProc for a format without a sample size.
    int32_t GetSampleBytes() const { return HLPixMapBytesPerSample(format_); }
    int64_t GetPixelBytes() const { return int64_t(channels_) * GetSampleBytes(); }
    int64_t GetRowBytes() const { return int64_t(width_) * GetPixelBytes(); }
    int64_t GetRowOffset(int32_t row) const { return int64_t(row) * GetRowBytes(); }
    int64_t GetPixelOffset(int32_t x, int32_t y) const
    {
        return (int64_t(y) * width_ + x) * GetPixelBytes();
    }
    int64_t GetImageBytes() const { return int64_t(height_) * GetRowBytes(); }

    // True for the file types of images: Photoshop, PICT, JPEG, TIFF, PNG, Targa, Scitex, GIF,
    // PPM, JPEG 2000 (and PNM) and icons.
    static bool IsImageFileType(int32_t fileType);
    // A new pixel map of the image class registered for the file's type, not yet read, with one
    // reference for the caller; null for other types, an empty file name or a class that is
    // missing or fails to be made.
    static HLPixMap* CreateForFile(const HLFileSpec& spec);

    // The allocation limit in MiB: storage of that size or more goes to a temporary file. The
    // process-wide default -1 reads "DefaultAllocationLimit" at every construction.
    static uint32_t GetDefaultAllocationLimit();
    static void SetDefaultAllocationLimit(uint32_t limit);
    void SetAllocationLimit(uint32_t limit) { allocationLimit_ = limit; }
    uint32_t GetAllocationLimit() const { return allocationLimit_; }
    // New storage of size bytes, memory or file by the limit, with one reference for the caller.
    HLPixMapData* NewPixelData(uint64_t size, int32_t fill);

private:
    uint64_t GetRunBytes(int32_t count) const { return uint64_t(int64_t(count) * GetPixelBytes()); }
    void CheckPixel(int32_t x, int32_t y, int32_t line) const;
    void CheckRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t line) const;
    uint8_t* CheckedLock(uint8_t* bytes);
    [[noreturn]] void RaiseNoFileFormat(int32_t line) const;
    void CheckExtraIndex(int32_t index, int32_t line) const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t channels_ = 0;
    HLColorType colorType_ = 0;
    int32_t format_ = 0;
    int32_t compression_ = 0;
    double resolutionX_ = 72.0;
    double resolutionY_ = 72.0;
    HLArray<int32_t> extraKinds_;
    HLArray<HLObject*> extraObjects_;
    HLDictionary<HLPixMapAttribute> attributes_;
    HLObject* imageResources_ = nullptr;
    HLDataBase info_;
    HLPixMapData* data_ = nullptr;
    HLICCProfile* profile_ = nullptr;
    uint32_t allocationLimit_ = 0xFFFFFFFFu;
};
