/*
 * Keeps the image-resource blocks of a Photoshop file as an ordered list and translates some of
 * them to and from resolution, channel names and channel settings. Read and Write move the list
 * between stream and memory without interpreting block contents. The typed getters decode a
 * block's big-endian bytes on each call and the setters replace or patch them, so the block data
 * is the one shared state. The two free functions at the end take colorants from an ICC profile
 * and store them in a pixel map's resources, where names and settings pair up by index.
 */
#include "HLPixMap/HLPhotoShopImageResource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLStream.h"
#include "HLPixMap/HLPixMapPSD.h"

namespace HLPSImageResourceLocal {

constexpr uint32_t kBlockSignature = 0x3842494D;  // "8BIM"

uint16_t BigEndianShort(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t BigEndianLong(const uint8_t* p)
{
    // Each high byte is widened to uint32_t before the shift; as a plain int, a first byte of 0x80
    // or more would be shifted into the sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void AppendShort(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void AppendLong(std::vector<uint8_t>& out, uint32_t value)
{
    AppendShort(out, static_cast<uint16_t>(value >> 16));
    AppendShort(out, static_cast<uint16_t>(value));
}

void PutLong(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

// A length byte and at most 255 bytes of the name.
void AppendPString(std::vector<uint8_t>& out, const HLString& text)
{
    int32_t length = std::min(text.GetLength(), 255);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), text.GetCString(), text.GetCString() + length);
}

// Decodes the 13 bytes that both settings blocks share: colour space at 0, four colour values from
// 2 to 9, opacity at 10 and kind at 12. The caller must make sure that 13 bytes are there.
HLPSChannelSettings SettingsFromRecord(const uint8_t* p)
{
    HLPSChannelSettings record;
    record.color.space = BigEndianShort(p);
    for (int32_t i = 0; i < 4; ++i)
        record.color.values[i] = BigEndianShort(p + 2 + 2 * i);
    record.opacity = BigEndianShort(p + 10);
    record.kind = p[12];
    return record;
}

}  // namespace HLPSImageResourceLocal

// Appends the blocks found in the stream to those already held; the list is not cleared first. The
// loop ends at the first long that is not the block signature.
void HLPhotoShopImageResource::Read(HLStream* stream)
{
    using namespace HLPSImageResourceLocal;
    while (HLStreamReadLong(stream, false, kHLBigEndian) == kBlockSignature) {
        Block block;
        block.id = HLStreamReadShort(stream, true, kHLBigEndian);
        block.name = HLStreamReadPString(stream, true);
        // The length byte and the name together take an even number of bytes, so a name of even
        // length, the empty one included, is followed by a pad byte.
        if (block.name.GetLength() % 2 == 0)
            HLStreamReadByte(stream, false);
        uint32_t size = HLStreamReadLong(stream, true, kHLBigEndian);
        int64_t remaining = HLStreamRemainingBytes(stream);
        // Checked before the resize, so that a corrupt size raises an error instead of asking for
        // a huge buffer. The upper limit keeps sizes within the int32_t that GetBlockSize returns.
        // A negative remaining count switches off the comparison with the section.
        if (size > 0x7FFFFFFFu || (remaining >= 0 && int64_t(size) > remaining))
            HLRaise(FormatErr, "image-resource block larger than its section", kSource, 310);
        block.data.resize(size);
        if (size > 0)
            HLStreamReadBytes(stream, size, block.data.data(), true);
        blocks_.push_back(std::move(block));
        if (stream->Tell() % 2 != 0)
            HLStreamReadByte(stream, false);
    }
}

void HLPhotoShopImageResource::Write(HLStream* stream) const
{
    using namespace HLPSImageResourceLocal;
    std::vector<uint8_t> head;
    for (const Block& block : blocks_) {
        head.clear();
        AppendLong(head, kBlockSignature);
        AppendShort(head, static_cast<uint16_t>(block.id));
        AppendPString(head, block.name);
        // Signature and id take 6 bytes, so the parity of the head is that of the name with its
        // length byte: "abc" needs 4 bytes and no pad, "ab" needs 3 and gets one.
        if (head.size() % 2 != 0)
            head.push_back(0);
        AppendLong(head, static_cast<uint32_t>(block.data.size()));
        stream->Write(head.data(), static_cast<uint32_t>(head.size()), nullptr);
        if (!block.data.empty())
            stream->Write(block.data.data(), static_cast<uint32_t>(block.data.size()), nullptr);
        // The pad byte is not counted in the size written above, which stays the exact length of
        // the data.
        if (block.data.size() % 2 != 0)
            HLStreamWriteByte(stream, 0);
    }
}

// Common index check of the block accessors; the line argument is handed to the error so that it
// tells which accessor was called. The reference returned is valid until the list changes.
const HLPhotoShopImageResource::Block& HLPhotoShopImageResource::BlockAt(int32_t index, int32_t line) const
{
    if (index < 0 || index >= GetBlockCount())
        HLRaise(IndexError, "image-resource block", kSource, line);
    return blocks_[size_t(index)];
}

int32_t HLPhotoShopImageResource::GetBlockId(int32_t index) const
{
    return BlockAt(index, 320).id;
}

HLString HLPhotoShopImageResource::GetBlockName(int32_t index) const
{
    return BlockAt(index, 321).name;
}

int32_t HLPhotoShopImageResource::GetBlockSize(int32_t index) const
{
    return static_cast<int32_t>(BlockAt(index, 322).data.size());
}

const uint8_t* HLPhotoShopImageResource::GetBlockData(int32_t index) const
{
    const Block& block = BlockAt(index, 323);
    // An empty block gives null. Any other pointer refers to the block's own storage, so setting
    // its data or adding or removing blocks can invalidate it.
    return block.data.empty() ? nullptr : block.data.data();
}

// Returns the first match in list order, so a later block with the same id is out of reach for the
// typed getters and setters.
int32_t HLPhotoShopImageResource::FindBlock(int32_t id) const
{
    for (size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Appends without looking for the id, so duplicates are possible; FindOrAddBlock is the way to
// avoid them.
int32_t HLPhotoShopImageResource::AddBlock(int32_t id, const HLString& name)
{
    Block block;
    block.id = id;
    block.name = name;
    blocks_.push_back(std::move(block));
    return GetBlockCount() - 1;
}

void HLPhotoShopImageResource::SetBlockData(int32_t index, int32_t size, const void* bytes)
{
    // Called for its check alone, so that a bad index raises before the list is touched.
    BlockAt(index, 324);
    if (size < 0)
        HLRaise(ArgErr, "negative block size", kSource, 325);
    std::vector<uint8_t>& data = blocks_[size_t(index)].data;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    // Without source bytes the block is still set to the requested size, filled with zeros.
    if (from && size > 0)
        data.assign(from, from + size);
    else
        data.assign(size_t(size), 0);
}

// Later blocks move down by one, so indexes kept from before the call no longer fit.
void HLPhotoShopImageResource::RemoveBlock(int32_t index)
{
    BlockAt(index, 326);
    blocks_.erase(blocks_.begin() + index);
}

int32_t HLPhotoShopImageResource::FindOrAddBlock(int32_t id, const char* name)
{
    int32_t index = FindBlock(id);
    return index >= 0 ? index : AddBlock(id, name);
}

bool HLPhotoShopImageResource::GetResolution(double* x, double* y) const
{
    using namespace HLPSImageResourceLocal;
    int32_t index = FindBlock(kResolutionInfo);
    if (index < 0 || blocks_[size_t(index)].data.size() < 16)
        return false;
    const uint8_t* p = blocks_[size_t(index)].data.data();
    // The value is signed 16.16 fixed point: the bytes 00 48 00 00 are 4718592, and divided by
    // 65536 that gives 72. The cast to int32_t keeps the sign.
    if (x)
        *x = static_cast<int32_t>(BigEndianLong(p)) / 65536.0;
    if (y)
        *y = static_cast<int32_t>(BigEndianLong(p + 8)) / 65536.0;
    return true;
}

void HLPhotoShopImageResource::SetResolution(double x, double y)
{
    using namespace HLPSImageResourceLocal;
    int32_t index = FindOrAddBlock(kResolutionInfo, "ResolutionInfo");
    std::vector<uint8_t>& data = blocks_[size_t(index)].data;
    // A missing or short block gets a full 16-byte default, with 1 in each of the four unit
    // fields. A block that is long enough keeps its own units, since only bytes 0 to 3 and 8 to 11
    // are overwritten below.
    if (data.size() < 16)
        data = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1};
    auto fixed = [](double dpi) {
        // The clamp comes before the cast, because converting an out-of-range double to an integer
        // is undefined. 32768 scales to 2147483648 and is stored as 2147483647.
        double scaled = std::trunc(dpi * 65536.0);
        return static_cast<uint32_t>(static_cast<int32_t>(std::max(-2147483648.0, std::min(2147483647.0, scaled))));
    };
    PutLong(data.data(), fixed(x));
    PutLong(data.data() + 8, fixed(y));
}

HLArray<HLString> HLPhotoShopImageResource::GetByteChannelNames() const
{
    HLArray<HLString> names;
    int32_t index = FindBlock(kChannelNames);
    if (index < 0)
        return names;
    const std::vector<uint8_t>& data = blocks_[size_t(index)].data;
    size_t at = 0;
    while (at < data.size()) {
        size_t length = data[at++];
        // A length that runs past the end is cut to what is left: a last entry with length 5 and
        // only 2 bytes behind it gives a name of 2 bytes. Entries of length 0 give empty names,
        // which keeps later names at their index.
        size_t take = std::min(length, data.size() - at);
        names.Add(HLString(reinterpret_cast<const char*>(data.data() + at), static_cast<int32_t>(take)));
        at += take;
    }
    return names;
}

std::vector<std::vector<uint16_t>> HLPhotoShopImageResource::GetUnicodeChannelNames() const
{
    using namespace HLPSImageResourceLocal;
    std::vector<std::vector<uint16_t>> names;
    int32_t index = FindBlock(kUnicodeChannelNames);
    if (index < 0)
        return names;
    const std::vector<uint8_t>& data = blocks_[size_t(index)].data;
    uint64_t remaining = data.size();
    const uint8_t* p = data.data();
    while (remaining > 4) {
        // The count includes the terminating zero unit. It is held in 64 bits so that 4 + 2 *
        // count below cannot overflow even for a count of 0xFFFFFFFF.
        uint64_t count = BigEndianLong(p);
        // Units stay big-endian: the bytes are copied as they are.
        uint64_t units = std::min(count > 0 ? count - 1 : 0, (remaining - 4) / 2);
        std::vector<uint16_t> name(size_t(units), 0);
        if (units > 0)
            std::memcpy(name.data(), p + 4, size_t(units) * 2);
        names.push_back(std::move(name));
        // The step covers the length field and all units with the terminator: a name of two units
        // has count 3 and takes 10 bytes. An entry that reaches or passes the end is the last one.
        uint64_t entry = 4 + 2 * count;
        if (entry >= remaining)
            break;
        remaining -= entry;
        p += entry;
    }
    return names;
}

// Takes the 8-bit names as the base and puts the Unicode name of the same index over each, so a
// channel without a Unicode name keeps its 8-bit one.
HLArray<HLString> HLPhotoShopImageResource::GetChannelNames() const
{
    HLArray<HLString> names = GetByteChannelNames();
    std::vector<std::vector<uint16_t>> unicode = GetUnicodeChannelNames();
    for (size_t i = 0; i < unicode.size(); ++i) {
        // An empty Unicode name is passed over before the index check, so surplus empty entries
        // raise no error.
        if (unicode[i].empty())
            continue;
        if (int64_t(i) >= names.GetCount())
            HLRaise(IndexError, "Unicode channel name without an 8-bit name", kSource, 340);
        HLString name;
        name.SetFromEncoded(unicode[i].data(), static_cast<int32_t>(unicode[i].size() * 2), 2, kHLBigEndian);
        names[static_cast<int32_t>(i)] = name;
    }
    return names;
}

// Replaces the whole block by one length-prefixed string per name. A name of more than 255 bytes
// is cut there, because its length has to fit into one byte.
void HLPhotoShopImageResource::SetByteChannelNames(const HLArray<HLString>& names)
{
    std::vector<uint8_t> data;
    for (const HLString& name : names)
        HLPSImageResourceLocal::AppendPString(data, name);
    int32_t index = FindOrAddBlock(kChannelNames, "Alpha Channel Names");
    blocks_[size_t(index)].data = std::move(data);
}

void HLPhotoShopImageResource::SetUnicodeChannelNames(const std::vector<std::vector<uint16_t>>& names)
{
    using namespace HLPSImageResourceLocal;
    std::vector<uint8_t> data;
    for (const std::vector<uint16_t>& name : names) {
        // The stored count is one more than the units given, for the zero appended below; names
        // must therefore arrive without a terminator of their own. The units are copied byte by
        // byte and must already be big-endian.
        AppendLong(data, static_cast<uint32_t>(name.size() + 1));
        const uint8_t* units = reinterpret_cast<const uint8_t*>(name.data());
        data.insert(data.end(), units, units + name.size() * 2);
        AppendShort(data, 0);
    }
    int32_t index = FindOrAddBlock(kUnicodeChannelNames, "Alpha Channel Unicode Names");
    blocks_[size_t(index)].data = std::move(data);
}

// Writes both name blocks from one list, so that they agree in count and order, which
// GetChannelNames needs to match them by index.
void HLPhotoShopImageResource::SetChannelNames(const HLArray<HLString>& names)
{
    SetByteChannelNames(names);
    std::vector<std::vector<uint16_t>> unicode;
    for (const HLString& name : names) {
        HLArray<uint16_t> units = name.ToUTF16Array(kHLBigEndian, false);
        int32_t count = units.GetCount();
        // Trailing zero units are dropped, since SetUnicodeChannelNames adds the terminator and
        // would otherwise count it twice.
        while (count > 0 && units[count - 1] == 0)
            --count;
        unicode.emplace_back(units.GetConstData(), units.GetConstData() + count);
    }
    SetUnicodeChannelNames(unicode);
}

// Prefers the block with 14-byte records and turns to the versioned one, with 13-byte records
// behind a 4-byte version, only when the first is missing.
std::vector<HLPSChannelSettings> HLPhotoShopImageResource::GetChannelSettings() const
{
    std::vector<HLPSChannelSettings> records;
    int32_t index = FindBlock(kChannelSettings);
    size_t recordSize = 14;
    size_t at = 0;
    if (index < 0) {
        index = FindBlock(kChannelSettingsVersioned);
        if (index < 0)
            return records;
        recordSize = 13;
        at = blocks_[size_t(index)].data.size() > 3 ? 4 : 0;
    }
    const std::vector<uint8_t>& data = blocks_[size_t(index)].data;
    // The subtraction is unsigned and must not go below zero: at starts as 4 only when 4 bytes
    // exist, and moves on only by a record that fitted. An incomplete record at the end is
    // ignored.
    for (; data.size() - at >= recordSize; at += recordSize)
        records.push_back(HLPSImageResourceLocal::SettingsFromRecord(data.data() + at));
    return records;
}

// Rewrites whichever of the two settings blocks exist, so that both keep the same records; when
// there is neither, only the versioned one is made.
void HLPhotoShopImageResource::SetChannelSettings(const std::vector<HLPSChannelSettings>& records)
{
    bool old = FindBlock(kChannelSettings) >= 0;
    bool versioned = FindBlock(kChannelSettingsVersioned) >= 0;
    if (old)
        WriteChannelSettingsBlock(kChannelSettings, records);
    if (versioned || !old)
        WriteChannelSettingsBlock(kChannelSettingsVersioned, records);
}

void HLPhotoShopImageResource::WriteChannelSettingsBlock(int32_t id, const std::vector<HLPSChannelSettings>& records)
{
    using namespace HLPSImageResourceLocal;
    std::vector<uint8_t> data;
    // The two forms differ in the version long in front and in the pad byte after each record: two
    // records take 4 + 26 = 30 bytes versioned and 28 bytes otherwise.
    if (id == kChannelSettingsVersioned)
        AppendLong(data, 1);
    for (const HLPSChannelSettings& record : records) {
        AppendShort(data, record.color.space);
        for (uint16_t value : record.color.values)
            AppendShort(data, value);
        AppendShort(data, record.opacity);
        data.push_back(record.kind);
        if (id == kChannelSettings)
            data.push_back(0);
    }
    int32_t index = FindOrAddBlock(id, "Alpha Channel Settings");
    blocks_[size_t(index)].data = std::move(data);
}

// ---- channel information from a profile ----

namespace HLPSImageResourceLocal {

struct ColorantSource
{
    HLColorantTableTag* table = nullptr;
    uint32_t colorType = 0;
};

// The table stays null when there is no profile, no such tag or a tag of another type, so callers
// must test it before use.
ColorantSource FindColorants(HLICCProfileBasic* profile)
{
    ColorantSource source;
    if (!profile)
        return source;
    const bool link = profile->GetDeviceClass() == HLICCSig("link");
    // A device link describes its output colorants in "clot", and their colours are read as Lab;
    // for other profiles "clrt" is used with the profile's connection space.
    HLICCTag* tag = profile->FindTag(HLICCSig(link ? "clot" : "clrt"), true);
    source.table = tag ? dynamic_cast<HLColorantTableTag*>(tag) : nullptr;
    source.colorType = link ? HLColorTypes::kLab : profile->GetPCS();
    return source;
}

bool IsMultichannelDocument(HLPixMap* map)
{
    auto* document = dynamic_cast<HLPixMapPSD*>(map->DynamicCast("HLPixMapPSD"));
    return document && document->GetDocumentMode() == 7;
}

// Needs a source whose table is not null and an index within that table. Every colorant gets the
// same fixed opacity and kind; only the colour differs.
HLPSChannelSettings ColorantRecord(const ColorantSource& source, int32_t index)
{
    HLPSChannelSettings record;
    HLVectorToPSColor(record.color, source.table->GetColor(index, source.colorType));
    record.opacity = 0;
    record.kind = 2;
    return record;
}

// Gives the map's resource object, first putting a new one in place when the map has none or holds
// an object of another type. Calling it can therefore change the map, so both callers do so only
// after their checks.
HLPhotoShopImageResource* ResourcesOf(HLPixMap* map)
{
    if (auto* resources = dynamic_cast<HLPhotoShopImageResource*>(map->GetImageResources()))
        return resources;
    HLObjectPtr<HLPhotoShopImageResource> created(new HLPhotoShopImageResource, true);
    map->SetImageResources(created.GetPtr(), false);
    return created.GetPtr();
}

void AppendColorants(const ColorantSource& source, HLPixMap* map, HLArray<HLString>& names,
                     std::vector<HLPSChannelSettings>& settings)
{
    // Outside a multichannel document the first four colorants are left out: a table of six adds
    // the colorants 4 and 5. Name and settings are added in the same pass and so stay paired.
    for (int32_t i = IsMultichannelDocument(map) ? 0 : 4; i < source.table->GetCount(); ++i) {
        names.Add(source.table->GetName(i));
        settings.push_back(ColorantRecord(source, i));
    }
}

}  // namespace HLPSImageResourceLocal

// Replaces the channel names and settings by the profile's colorants. Without force, only maps of
// a multicolour type are touched, and without a colorant table nothing changes.
void HLPixMapSetChannelInfoFromProfile(HLICCProfileBasic* profile, HLPixMap* map, bool force)
{
    using namespace HLPSImageResourceLocal;
    if (!map || (!force && !HLIsMultiColorType(map->GetColorType())))
        return;
    ColorantSource source = FindColorants(profile);
    if (!source.table)
        return;
    HLPhotoShopImageResource* resources = ResourcesOf(map);
    HLArray<HLString> names;
    std::vector<HLPSChannelSettings> settings;
    AppendColorants(source, map, names, settings);
    resources->SetChannelNames(names);
    resources->SetChannelSettings(settings);
}

// Like the function above, but a non-empty name list decides which channels are written and in
// what order; the profile, then the existing resources, only supply their settings. Without names
// the profile's colorants are taken as they are.
void HLPixMapSetChannelInfo(HLICCProfileBasic* profile, HLPixMap* map, bool force, const HLChannelNames& names,
                            HLPhotoShopImageResource* existing)
{
    using namespace HLPSImageResourceLocal;
    if (!map || (!force && !HLIsMultiColorType(map->GetColorType())))
        return;
    ColorantSource source = FindColorants(profile);
    if (!source.table && names.GetCount() == 0)
        return;
    HLArray<HLString> outNames;
    std::vector<HLPSChannelSettings> outSettings;
    if (names.GetCount() > 0) {
        HLArray<HLString> oldNames;
        std::vector<HLPSChannelSettings> oldSettings;
        if (existing) {
            // Both getters return copies, so these values stay intact even if the existing object
            // is the one rewritten at the end.
            oldNames = existing->GetChannelNames();
            oldSettings = existing->GetChannelSettings();
        }
        // Skips the process channels that a document of this kind holds apart from its extra ones:
        // with CMYK names and two spot names, the loop runs over indexes 4 and 5. In a
        // multichannel document each name counts.
        int32_t first = 0;
        if (!IsMultichannelDocument(map)) {
            if (names.IsCMYKBased(true))
                first = 4;
            else if (names.IsRGBBased(true))
                first = 3;
        }
        for (int32_t i = first; i < names.GetCount(); ++i) {
            HLString name = names.GetName(i);
            outNames.Add(name);
            // The profile comes first; -1 stands for no table and leads on to the old settings,
            // just as an unknown name does.
            int32_t colorant = source.table ? source.table->FindName(name) : -1;
            if (colorant >= 0) {
                outSettings.push_back(ColorantRecord(source, colorant));
                continue;
            }
            int32_t k = oldNames.IndexOf(name);
            // The name was added already, so leaving here makes the name list one longer than the
            // settings, which the size test below recognises. The second condition covers old
            // resources with fewer settings than names.
            if (k < 0 || size_t(k) >= oldSettings.size())
                break;
            outSettings.push_back(oldSettings[size_t(k)]);
        }
    } else {
        AppendColorants(source, map, outNames, outSettings);
    }
    // All or nothing: if one channel found no settings, the map keeps its former resources, and
    // none are created for it.
    if (size_t(outNames.GetCount()) != outSettings.size())
        return;
    HLPhotoShopImageResource* resources = ResourcesOf(map);
    resources->SetChannelNames(outNames);
    resources->SetChannelSettings(outSettings);
}
