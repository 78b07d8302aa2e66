// TIFF images through the system's libtiff: 8- and 16-bit grey, RGB, CMYK and n-ink separated
// images in the first image file directory, with the resolution and the embedded ICC profile.
// The writer stores chunky strips uncompressed, PackBits or Deflate; the reader takes strips or
// tiles in any coding libtiff decodes. Grey holds ink in the engine, so it is written MinIsWhite
// and a MinIsBlack file is read inverted. libtiff's messages never reach stderr: its errors
// become FormatErr with libtiff's text, its warnings go to the pixel maps' debug channel.
#pragma once
#include <cstdint>

#include "HLPixMap/HLPixMap.h"

class HLStream;

class HLPixMapTiff : public HLPixMap
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPixMapTiff";

    // The compression codes of the file and the pixel map's codes that choose them: 0 none,
    // 1 PackBits, 2 Deflate.
    static constexpr uint16_t kNone = 1;
    static constexpr uint16_t kDeflate = 8;
    static constexpr uint16_t kOldDeflate = 32946;
    static constexpr uint16_t kPackBits = 32773;
    static constexpr int32_t kMaxSize = 1 << 20;
    static constexpr int32_t kMaxSamples = 16;

    HLPixMapTiff() = default;
    HLPixMapTiff(const HLPixMapTiff&) = delete;
    HLPixMapTiff& operator=(const HLPixMapTiff&) = delete;
    HL_DECLARE_CLASS(HLPixMapTiff, HLPixMap)
    ~HLPixMapTiff() override = default;

    // Every strip's or tile's place is checked against the file's length, and the image's size
    // against what its strips can hold, before the pixels are allocated; a damaged file raises
    // FormatErr, an unsupported form UndefProc.
    void Read(const HLFileSpec& spec, HLProgress* progress) override;
    // 'GRAY', 'RGB ', 'CMYK' and the multi-colour types; any other colour type raises UndefProc.
    void Write(const HLFileSpec& spec, HLProgress* progress) override;

    // The module manager's factory of "PixMapTiff"; the argument is not used.
    static void* CreatePixMapTiff(intptr_t argument);
};

// The photometric interpretation a colour type is written with: 0 MinIsWhite for 'GRAY', 2 for
// 'RGB ', 5 separated for 'CMYK' and the multi-colour types; any other type raises UndefProc.
int32_t HLTiffPhotometricForColorType(HLColorType type);

// Registers "PixMapTiff" through the registration function of a module manager; 1 when it was
// called, 0 for null.
int32_t HLRegisterPixMapTiff(void (*registerFunction)(void* (*)(intptr_t), void (*)(void*), const char*, const char*));
