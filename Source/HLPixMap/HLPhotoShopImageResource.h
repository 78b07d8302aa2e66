// The image-resource section of a Photoshop document as a list of tagged blocks, with typed
// access to the blocks the engine uses (resolution, extra channels' names and display records),
// and the filling of a pixel map's channel information from a profile's colorant table. The
// colour record itself lies with the colours (HLColor/HLPhotoShopImageResource.h).
#pragma once
#include <cstdint>
#include <vector>

#include "HLColor/HLPhotoShopImageResource.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"

class HLStream;

// The display record of one extra channel. Kind: 0 the colour marks selected areas, 1 protected
// areas, 2 a spot colour. Fields are in the machine's order here and big-endian in the blocks.
struct HLPSChannelSettings
{
    HLPSColor color;
    uint16_t opacity = 0;
    uint8_t kind = 0;
};

// The image-resource section of a Photoshop document: tagged blocks in file order. Blocks the
// engine does not interpret are kept byte for byte; the typed accessors act on the first block
// of an id.
class HLPhotoShopImageResource : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPhotoShopImageResource";

    static constexpr int32_t kResolutionInfo = 1005;
    static constexpr int32_t kChannelNames = 1006;
    static constexpr int32_t kChannelSettings = 1007;
    static constexpr int32_t kICCProfile = 1039;
    static constexpr int32_t kUnicodeChannelNames = 1045;
    static constexpr int32_t kChannelSettingsVersioned = 1077;

    HLPhotoShopImageResource() = default;
    HLPhotoShopImageResource(const HLPhotoShopImageResource&) = delete;
    HLPhotoShopImageResource& operator=(const HLPhotoShopImageResource&) = delete;
    HL_DECLARE_CLASS(HLPhotoShopImageResource, HLObject)

    // Appends the blocks of a serialised section up to the first position without "8BIM"; a
    // block the stream cuts short raises FormatErr.
    void Read(HLStream* stream);
    void Write(HLStream* stream) const;

    int32_t GetBlockCount() const { return static_cast<int32_t>(blocks_.size()); }
    // An index outside the list raises IndexError.
    int32_t GetBlockId(int32_t index) const;
    HLString GetBlockName(int32_t index) const;
    int32_t GetBlockSize(int32_t index) const;
    // Null for a block without data.
    const uint8_t* GetBlockData(int32_t index) const;
    // -1 when there is none.
    int32_t FindBlock(int32_t id) const;
    int32_t AddBlock(int32_t id, const HLString& name);
    void SetBlockData(int32_t index, int32_t size, const void* bytes);
    void RemoveBlock(int32_t index);

    // From the first ResolutionInfo block of at least 16 bytes; either pointer may be null.
    bool GetResolution(double* x, double* y) const;
    void SetResolution(double x, double y);

    // The 8-bit names, each replaced by its Unicode name (as UTF-8) where that is not empty.
    HLArray<HLString> GetChannelNames() const;
    HLArray<HLString> GetByteChannelNames() const;
    // Units left big-endian, without their terminating 0.
    std::vector<std::vector<uint16_t>> GetUnicodeChannelNames() const;
    void SetChannelNames(const HLArray<HLString>& names);
    void SetByteChannelNames(const HLArray<HLString>& names);
    void SetUnicodeChannelNames(const std::vector<std::vector<uint16_t>>& names);

    // From the first 1007 block, else from the first 1077, else none.
    std::vector<HLPSChannelSettings> GetChannelSettings() const;
    // Into 1007 when there is one, and into 1077 when there is one or neither exists.
    void SetChannelSettings(const std::vector<HLPSChannelSettings>& records);
    void WriteChannelSettingsBlock(int32_t id, const std::vector<HLPSChannelSettings>& records);

private:
    struct Block
    {
        int32_t id = 0;
        HLString name;
        std::vector<uint8_t> data;
    };

    const Block& BlockAt(int32_t index, int32_t line) const;
    // The first block of the id, added with the name when there is none.
    int32_t FindOrAddBlock(int32_t id, const char* name);

    std::vector<Block> blocks_;
};

class HLChannelNames;
class HLICCProfileBasic;
class HLPixMap;

// Names and display records of a pixel map's spot channels from the profile's colorant table
// ('clot' of a link, with Lab colours, else 'clrt' with PCS colours). Unless force is set only a
// multi-colour map is changed; the four process colorants are skipped unless the map is a
// multichannel Photoshop document.
void HLPixMapSetChannelInfoFromProfile(HLICCProfileBasic* profile, HLPixMap* map, bool force);
// The same for the given channel names, leading process names skipped; a name the table does
// not know takes its record from the existing resources, and the first name found in neither
// ends the list. Nothing is written unless every name has a record.
void HLPixMapSetChannelInfo(HLICCProfileBasic* profile, HLPixMap* map, bool force, const HLChannelNames& names,
                            HLPhotoShopImageResource* existing);
