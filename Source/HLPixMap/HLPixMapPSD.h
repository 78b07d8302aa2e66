// Photoshop documents, version 1 (".psd") and the large version 2 (".psb"): the merged image,
// raw or packed row by row, with the image resources carried as the pixel map's side
// information. Besides whole-document reading and writing the class reads a packed document in
// strips and writes one strip by strip through one temporary file per channel.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "HLIO/HLStream.h"
#include "HLPixMap/HLPixMap.h"

class HLFileReplacement;

class HLPixMapPSD : public HLPixMap
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPixMapPSD";

    // The largest channel count, and the largest width or height of each version.
    static constexpr int32_t kMaxChannels = 56;
    static constexpr int32_t kMaxSizeVersion1 = 30000;
    static constexpr int32_t kMaxSizeVersion2 = 300000;

    HLPixMapPSD();
    HLPixMapPSD(const HLPixMapPSD&) = delete;
    HLPixMapPSD& operator=(const HLPixMapPSD&) = delete;
    HL_DECLARE_CLASS(HLPixMapPSD, HLPixMap)
    ~HLPixMapPSD() override;

    void Read(const HLFileSpec& spec, HLProgress* progress) override;
    void Write(const HLFileSpec& spec, HLProgress* progress) override;

    // Everything up to the image data is read and checked against the file before the pixels are
    // allocated; the info flags "RGBX" and "SupportsStreaming" are set.
    void BeginRead(const HLFileSpec& spec) override;
    void ReadImage(HLProgress* progress) override;
    void ReadAllRows(HLProgress* progress) override;
    void EndRead() override;
    int32_t GetRowsPerStep() const override { return rowsPerStep_; }
    void SetRowsPerStep(int32_t rows) override { rowsPerStep_ = rows; }
    // Rows of the pixel map's layout from a packed document; nothing for a raw one.
    void ReadRows(uint8_t* buffer, int32_t firstRow, int32_t rowCount) override;
    // Strips of the pixel map's layout from row 0 on, packed into one temporary file per channel.
    void WriteRows(const uint8_t* buffer, int32_t firstRow, int32_t rowCount) override;
    // Writes the header and everything up to and including the compression field into a new file
    // beside the target.
    void BeginWrite(const HLFileSpec& spec) override;
    // The row byte counts and the channel files behind them; the complete document then
    // replaces the target. A failure of any writing step leaves the target as it was.
    void EndWrite() override;

    int32_t GetDocumentMode() const { return documentMode_; }
    void SetDocumentMode(int32_t mode) { documentMode_ = mode; }
    int16_t GetVersion() const { return version_; }
    void SetVersion(int16_t version) { version_ = version; }

    // Photoshop's meaning of the samples differs from the engine's on the inverted channels.
    bool IsChannelInverted(int32_t channel) const;

    // The image writers behind the stream that BeginWrite opened.
    void WriteRaw(HLStream* stream, HLProgress* progress);
    void WritePacked(HLStream* stream, HLProgress* progress);
    // Reads the pixel map row by row, which suits file storage.
    void WritePackedByRows(HLStream* stream, HLProgress* progress);
    // The image readers after BeginRead: planar in file order, or row by row for file storage.
    void ReadRawPlanar(HLProgress* progress);
    void ReadRawByRows(HLProgress* progress);
    void ReadPackedPlanar(HLProgress* progress);
    void ReadPackedByRows(HLProgress* progress);
    // A palette document (mode 2 with 768 bytes of colour table) becomes 8-bit 'RGB '.
    void ConvertIndexed();

    // The module manager's factory of "PixMapPSD"; the argument is not used.
    static void* CreatePixMapPSD(intptr_t argument);

private:
    // The compression the writers use: packed only with 1-byte samples; every other code is
    // written raw.
    int32_t GetWriteCompression() const;
    // The pixels lie in a temporary file: the coders then go row by row.
    bool HasFileStorage() const;
    HLStream* RequireStream(int32_t line) const;
    // One channel row of the document, decoded to exactly width samples in rowBuffer_.
    void ReadChannelRow(int32_t channel, int32_t row);
    // Between rowBuffer_ (one channel row in the file's order and meaning) and a pixel row.
    void StoreChannelRow(uint8_t* pixels, int32_t channel) const;
    void LoadChannelRow(const uint8_t* pixels, int32_t channel);
    // Packs rowBuffer_ onto the stream; returns its packed length.
    uint32_t PackChannelRow(HLStream* stream);
    void WriteRowCounts(HLStream* stream) const;
    void CreateChannelFiles();
    void AppendChannelFiles(HLStream* stream);
    void ReleaseChannelFiles();
    void SetStream(HLStream* stream);
    // The end of writing: the document replaces the target, or the new file is removed.
    void FinishWrite();
    void AbandonWrite();
    // Everything up to and including the compression field, in the document's colour mode.
    void WriteHeader(int32_t mode);

    int32_t documentMode_ = -1;
    int16_t version_ = 1;
    int32_t fileChannels_ = 0;
    HLStream* stream_ = nullptr;
    std::vector<uint8_t> colorTable_;
    std::vector<uint32_t> rowCounts_;
    int32_t largestRowCount_ = 0;
    std::vector<uint64_t> rowOffsets_;
    uint64_t dataStart_ = 0;
    int32_t rowsPerStep_ = 100;
    std::vector<HLStream*> channelFiles_;
    std::unique_ptr<HLFileReplacement> replacement_;
    // Work rows: one channel row in the file's layout, and the packed bytes of one row.
    std::vector<uint8_t> rowBuffer_;
    std::vector<uint8_t> packedBuffer_;
};

// The document's colour mode of a colour type: 1 'GRAY', 3 'RGB ', 4 'CMYK', 7 'CMY ' and the
// multi-colour types, 9 'Lab '; any other type raises UndefProc.
int32_t HLPSDModeForColorType(HLColorType type);

// Registers "PixMapPSD" through the registration function of a module manager; 1 when it was
// called, 0 for null.
int32_t HLRegisterPixMapPSD(void (*registerFunction)(void* (*)(intptr_t), void (*)(void*), const char*, const char*));
