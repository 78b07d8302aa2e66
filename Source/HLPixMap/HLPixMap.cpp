/*
 * Carries a raster image through its life: geometry and sample format, reference-counted byte
 * storage in memory or a file, pixel and rectangle access, side information and a key/value text
 * form. SetSize fixes the geometry and drops the old storage; Allocate then attaches new storage,
 * which the lock calls and pixel methods need. Byte access goes through a lock on the current
 * storage, and scope guards release it even when work raises. Objects attached to the map are held
 * by one reference per slot. The file operations here only raise, leaving the formats to derived
 * classes, which CreateForFile obtains from the module manager.
 */
#include "HLPixMap/HLPixMap.h"

#include <climits>
#include <cstring>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFileType.h"
#include "HLIO/HLGlobalData.h"
#include "HLTools/HLDebug.h"
#include "HLTools/HLModuleMgr.h"

namespace {

// -1 reads the global setting at every construction.
uint32_t gPixMapDefaultAllocationLimit = 0xFFFFFFFFu;

// Unlocks the pixel map when the scope ends, also when the work in it raised.
class PixMapUnlocker
{
public:
    // Construct this only after a lock has succeeded: a refused lock raises first, so it is not
    // unlocked. The destructor swallows errors because Unlock can raise, and an exception leaving
    // a destructor ends the program.
    explicit PixMapUnlocker(HLPixMap& map) : map_(map) {}
    PixMapUnlocker(const PixMapUnlocker&) = delete;
    PixMapUnlocker& operator=(const PixMapUnlocker&) = delete;
    ~PixMapUnlocker()
    {
        try {
            map_.Unlock();
        } catch (...) {
        }
    }

private:
    HLPixMap& map_;
};

// Stores object in slot with one reference held, releasing what was there.
template <typename T>
void HoldObject(T*& slot, T* object, bool adopt)
{
    // The new reference is taken before the old one is released. If slot already holds object and
    // that is its last reference, the reverse order would destroy it before it is stored again.
    if (object && !adopt)
        object->AddRef();
    // The slot is changed before the release, so code run by the old object's destruction does not
    // find a dying object there.
    T* old = slot;
    slot = object;
    if (old)
        old->Release();
}

// Unlocks a storage when the scope ends.
class PixMapDataUnlocker
{
public:
    explicit PixMapDataUnlocker(HLPixMapData& data) : data_(data) {}
    PixMapDataUnlocker(const PixMapDataUnlocker&) = delete;
    PixMapDataUnlocker& operator=(const PixMapDataUnlocker&) = delete;
    ~PixMapDataUnlocker() { data_.Unlock(); }

private:
    HLPixMapData& data_;
};

}  // namespace

int32_t HLPixMapBytesPerSample(int32_t format)
{
    switch (format) {
    case 1:
    case 10:
    case 20:
    case 30:
        return 1;
    case 2:
    case 11:
        return 2;
    default:
        HLRaise(UndefProc, "sample format without a size", HLPixMap::kSource, 60);
    }
}

HLPixMap::HLPixMap() : allocationLimit_(GetDefaultAllocationLimit())
{
    extraKinds_.SetGrowthStep(10000);
    extraObjects_.SetGrowthStep(10000);
}

HLPixMap::~HLPixMap()
{
    if (data_)
        data_->Release();
    // Items go from the back, so a removal does not shift those still to be visited. The catch
    // keeps an index error from leaving the destructor.
    try {
        for (int32_t i = extraKinds_.GetCount() - 1; i >= 0; --i)
            RemoveExtra(i);
    } catch (...) {
    }
    if (profile_)
        profile_->Release();
    if (imageResources_)
        imageResources_->Release();
}

uint32_t HLPixMap::GetDefaultAllocationLimit()
{
    if (gPixMapDefaultAllocationLimit != 0xFFFFFFFFu)
        return gPixMapDefaultAllocationLimit;
    // A value of -1 becomes 4294967295 MiB through the cast, which in practice keeps storage in
    // memory.
    return static_cast<uint32_t>(HLGetGlobalInt("DefaultAllocationLimit", -1, true));
}

void HLPixMap::SetDefaultAllocationLimit(uint32_t limit)
{
    // Only pixel maps constructed afterwards see the new limit; existing ones keep the value they
    // copied. Passing 0xFFFFFFFF returns to reading the global setting.
    gPixMapDefaultAllocationLimit = limit;
}

HLPixMapData* HLPixMap::NewPixelData(uint64_t size, int32_t fill)
{
    HLPixMapData* data = nullptr;
    // The shift counts whole MiB, rounded down. With a limit of 100, 104857599 bytes give 99 and
    // stay in memory, while 104857600 give 100 and go to a file. A limit of 0 sends even empty
    // storage to a file.
    if ((size >> 20) < allocationLimit_)
        data = new HLPixMapDataMem;
    else
        data = new HLPixMapDataFile;
    // The new object has no other owner yet, so a failed allocation must release it here before
    // the error passes on.
    try {
        data->Allocate(size, fill);
    } catch (...) {
        data->Release();
        throw;
    }
    return data;
}

void HLPixMap::Clear()
{
    // Format 0 makes SetData store format 1. The resolution, compression, extra items, attributes
    // and image resources are kept.
    SetData(nullptr, true, 0);
    SetProfile(nullptr, true);
    width_ = 0;
    height_ = 0;
    colorType_ = 0;
}

// The storage is not compared with the geometry; the caller must supply enough bytes for the
// current size and format. Replacing storage while a lock is held would send the later Unlock to
// the wrong object.
int32_t HLPixMap::SetData(HLPixMapData* data, bool adopt, int32_t format)
{
    HoldObject(data_, data, adopt);
    format_ = format == 0 ? kFormat8 : format;
    return format_;
}

// The channel count follows from the colour type, so the two are set together. The old storage
// goes because its layout belongs to the former geometry.
void HLPixMap::SetSize(int32_t width, int32_t height, HLColorType type, int32_t format)
{
    colorType_ = type;
    channels_ = HLColorTypeChannels(type);
    width_ = width;
    height_ = height;
    SetData(nullptr, true, format);
}

void HLPixMap::Allocate(int32_t width, int32_t height, HLColorType type, int32_t format, uint64_t byteSize,
                        int32_t fill)
{
    // The old pixels are released before the new storage is made, so both need not exist at once.
    // If a later step raises, the map keeps the new geometry but has no storage.
    SetSize(width, height, type, format);
    if (byteSize == 0) {
        // The image's size, checked: a product that wraps would allocate too little.
        if (width_ < 0 || height_ < 0 || channels_ < 0)
            HLRaise(ArgErr, "negative pixel-map size", kSource, 150);
        const uint64_t sample = (format_ == 2 || format_ == 11) ? 2 : 1;
        // Two 31-bit sizes already need up to 62 bits, so channels and sample size can push the
        // product past 64. As an example, 4000 by 3000 pixels of four 16-bit channels give 4 *
        // 3000 * 4000 * 2 = 96000000 bytes.
        if (__builtin_mul_overflow(uint64_t(channels_), uint64_t(height_), &byteSize) ||
            __builtin_mul_overflow(byteSize, uint64_t(width_), &byteSize) ||
            __builtin_mul_overflow(byteSize, sample, &byteSize))
            HLRaise(MemFullErr, "pixel-map size too large", kSource, 155);
    }
    HLPixMapData* data = NewPixelData(byteSize, fill);
    // NewPixelData returned one reference for the caller; adopting it hands that reference to the
    // map.
    SetData(data, true, format);
}

void HLPixMap::ConvertFormat(int32_t format)
{
    // Format 0 picks 16-bit for formats 2 and 11 and 8-bit for the rest. A map of format 1 or 2
    // thus asks for what it has and returns below, while format 11 asks for 2 and is refused with
    // FormatErr.
    if (format == 0)
        format = (format_ == 2 || format_ == 11) ? kFormat16 : kFormat8;
    // Without storage nothing is converted and the stored format stays as it was, even when
    // another one was asked for.
    if (!data_ || format == format_)
        return;
    if (!((format_ == kFormat16 && format == kFormat8) || (format_ == kFormat8 && format == kFormat16)))
        HLRaise(FormatErr, "no conversion between these sample formats", kSource, 180);
    HLDebugTimerStack timer("PIXMAP CONVERT", kHLDebugChannelPixMap);
    const uint64_t newSample = static_cast<uint64_t>(HLPixMapBytesPerSample(format));
    const uint64_t samplesPerRow = uint64_t(width_) * uint64_t(channels_);
    const uint64_t newRowBytes = samplesPerRow * newSample;
    // The fill is -1 because the loop writes each sample of the new storage.
    HLPixMapData* fresh = NewPixelData(newRowBytes * uint64_t(height_), -1);
    try {
        // One row of each storage is locked at a time, and both guards let go at the end of the
        // pass. The locks on the old and new bytes lie in different objects, so they do not break
        // the rule of one lock per storage.
        for (int32_t row = 0; row < height_; ++row) {
            const uint8_t* in = GetRowData(row);
            PixMapUnlocker unlockOld(*this);
            uint8_t* out = fresh->LockWrite(uint64_t(row) * newRowBytes, newRowBytes);
            PixMapDataUnlocker unlockNew(*fresh);
            if (!in || (!out && newRowBytes))
                HLRaise(GeneralErr, "pixel row not available", kSource, 192);
            if (format == kFormat8) {
                const auto* words = reinterpret_cast<const uint16_t*>(in);
                // The high byte is kept and the low one cut off without rounding: 0xABCD becomes
                // 0xAB, and 0x01FF becomes 1.
                for (uint64_t i = 0; i < samplesPerRow; ++i)
                    out[i] = static_cast<uint8_t>(words[i] >> 8);
            } else {
                auto* words = reinterpret_cast<uint16_t*>(out);
                // Multiplying by 257 repeats the byte in both halves, so 0xAB becomes 0xABAB and
                // 255 reaches the full 65535. Converting back by the high byte returns the
                // original value.
                for (uint64_t i = 0; i < samplesPerRow; ++i)
                    words[i] = static_cast<uint16_t>(in[i] * 257u);
            }
        }
    } catch (...) {
        // The map still holds its old storage and format here, so a failed conversion leaves the
        // image as it was.
        fresh->Release();
        throw;
    }
    SetData(fresh, true, format);
}

// The file operations below share this. The line argument tells in the error which of them was
// called on a class that does not override it.
[[noreturn]] void HLPixMap::RaiseNoFileFormat(int32_t line) const
{
    HLRaise(UndefProc, "this pixel map has no file format", kSource, line);
}

void HLPixMap::Read(const HLFileSpec&, HLProgress*)
{
    RaiseNoFileFormat(300);
}

void HLPixMap::Write(const HLFileSpec&, HLProgress*)
{
    RaiseNoFileFormat(302);
}

void HLPixMap::BeginRead(const HLFileSpec&)
{
    RaiseNoFileFormat(304);
}

void HLPixMap::ReadImage(HLProgress*)
{
    RaiseNoFileFormat(306);
}

void HLPixMap::ReadAllRows(HLProgress*)
{
    RaiseNoFileFormat(308);
}

void HLPixMap::EndRead()
{
    RaiseNoFileFormat(310);
}

int32_t HLPixMap::GetRowsPerStep() const
{
    RaiseNoFileFormat(312);
}

void HLPixMap::SetRowsPerStep(int32_t)
{
    RaiseNoFileFormat(314);
}

void HLPixMap::ReadRows(uint8_t*, int32_t, int32_t)
{
    RaiseNoFileFormat(316);
}

void HLPixMap::WriteRows(const uint8_t*, int32_t, int32_t)
{
    RaiseNoFileFormat(318);
}

void HLPixMap::BeginWrite(const HLFileSpec&)
{
    RaiseNoFileFormat(320);
}

void HLPixMap::EndWrite()
{
    RaiseNoFileFormat(322);
}

// Locks.

uint8_t* HLPixMap::CheckedLock(uint8_t* bytes)
{
    // Turning null into an error here lets callers use the pointer without a test of their own.
    if (!bytes)
        HLRaise(GeneralErr, "pixel storage refused the lock", kSource, 340);
    return bytes;
}

uint8_t* HLPixMap::LockRead(uint64_t offset, uint64_t length)
{
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 345);
    return CheckedLock(data_->LockRead(offset, length));
}

uint8_t* HLPixMap::LockWrite(uint64_t offset, uint64_t length)
{
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 351);
    return CheckedLock(data_->LockWrite(offset, length));
}

uint8_t* HLPixMap::LockReadWrite(uint64_t offset, uint64_t length)
{
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 357);
    return CheckedLock(data_->LockReadWrite(offset, length));
}

void HLPixMap::Unlock()
{
    // The call goes to whatever storage is attached now, so SetData, SetSize, Allocate and a
    // converting ConvertFormat must not run between a lock and its Unlock.
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 363);
    data_->Unlock();
}

// Pixel values.

void HLPixMap::CheckPixel(int32_t x, int32_t y, int32_t line) const
{
    // Missing storage is reported with the given line and a bad position with the next: GetPixel
    // passes 400, so the errors carry 400 and 401.
    if (!data_)
        HLRaise(BufferError, "pixel map without storage", kSource, line);
    if (x < 0 || x >= width_ || y < 0 || y >= height_)
        HLRaise(IndexError, "pixel outside the image", kSource, line + 1);
}

HLVector HLPixMap::GetPixel(int32_t x, int32_t y)
{
    CheckPixel(x, y, 400);
    if (format_ != kFormat8 && format_ != kFormat16)
        HLRaise(FormatErr, "sample format without pixel values", kSource, 404);
    // The encoding chooses the bounds for bytes or for words; it must match the reader used below,
    // FromBytes or FromWords.
    const int32_t encoding = format_ == kFormat8 ? 1 : 2;
    const HLVector low = HLMinColorOfTypeEncoded(colorType_, encoding);
    const HLVector high = HLMaxColorOfTypeEncoded(colorType_, encoding);
    HLVector color(channels_, colorType_);
    const uint8_t* bytes = GetPixelData(x, y, 1);
    PixMapUnlocker unlock(*this);
    if (format_ == kFormat8)
        color.FromBytes(bytes, low, high);
    else
        color.FromWords(reinterpret_cast<const uint16_t*>(bytes), low, high);
    color.SetColorType(colorType_);
    return color;
}

void HLPixMap::SetPixel(int32_t x, int32_t y, const HLVector& color)
{
    CheckPixel(x, y, 420);
    // For formats 1 and 2 this changes nothing. Since CheckPixel has ensured storage, any other
    // format raises FormatErr here, so below this line a format that is not 8-bit is 16-bit. It
    // also has to come before the lock, as a conversion replaces the storage.
    ConvertFormat(0);
    const int32_t encoding = format_ == kFormat8 ? 1 : 2;
    const HLVector low = HLMinColorOfTypeEncoded(colorType_, encoding);
    const HLVector high = HLMaxColorOfTypeEncoded(colorType_, encoding);
    uint8_t* bytes = GetPixelDataWrite(x, y, 1);
    PixMapUnlocker unlock(*this);
    if (format_ == kFormat8)
        color.ToBytes(bytes, low, high);
    else
        color.ToWords(reinterpret_cast<uint16_t*>(bytes), low, high);
}

// The bounds are tested by subtraction, after x and y are known not to be negative, so a huge w or
// h cannot overflow as x + w could. An empty rectangle on the far edge passes: x = width with w =
// 0.
void HLPixMap::CheckRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t line) const
{
    if (!data_)
        HLRaise(BufferError, "pixel map without storage", kSource, line);
    // The rectangle is not clipped; one reaching outside would touch other bytes.
    if (x < 0 || y < 0 || w < 0 || h < 0 || w > width_ - x || h > height_ - y)
        HLRaise(IndexError, "rectangle outside the image", kSource, line + 1);
    if (format_ != kFormat8 && format_ != kFormat16)
        HLRaise(FormatErr, "sample format without 8-bit access", kSource, line + 2);
}

void HLPixMap::ReadRect8(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* buffer)
{
    CheckRect(x, y, w, h, 450);
    const uint64_t rowOut = uint64_t(w) * uint64_t(channels_);
    for (int32_t row = 0; row < h; ++row) {
        uint8_t* out = buffer + uint64_t(row) * rowOut;
        if (format_ == kFormat8) {
            // The bytes already have the wanted layout and are copied by the storage itself,
            // without a lock held by this method.
            data_->Read(out, uint64_t(GetPixelOffset(x, y + row)), rowOut);
            continue;
        }
        // Only the run of w pixels is locked, not the whole row, and each sample gives its high
        // byte as in ConvertFormat.
        const auto* words = reinterpret_cast<const uint16_t*>(GetPixelData(x, y + row, w));
        PixMapUnlocker unlock(*this);
        for (uint64_t i = 0; i < rowOut; ++i)
            out[i] = static_cast<uint8_t>(words[i] >> 8);
    }
}

void HLPixMap::WriteRect8(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* buffer)
{
    CheckRect(x, y, w, h, 470);
    const uint64_t rowIn = uint64_t(w) * uint64_t(channels_);
    if (format_ == kFormat8) {
        for (int32_t row = 0; row < h; ++row)
            data_->Write(buffer + uint64_t(row) * rowIn, uint64_t(GetPixelOffset(x, y + row)), rowIn);
        return;
    }
    // 16-bit samples are re-quantised through the colour type's 16-bit range.
    const HLVector low = HLMinColorOfTypeEncoded(colorType_, 1);
    // These bounds are for encoding 1 because the buffer holds bytes. SetPixel then stores the
    // colour with the bounds of encoding 2, so the words come from the colour value and not from
    // the factor 257 of ConvertFormat.
    const HLVector high = HLMaxColorOfTypeEncoded(colorType_, 1);
    HLVector color(channels_, colorType_);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t col = 0; col < w; ++col) {
            // The buffer is packed by the rectangle's width, not the image's. With w = 10 and 3
            // channels a row takes 30 bytes, so row 2, column 4 starts at 2 * 30 + 4 * 3 = 72.
            color.FromBytes(buffer + uint64_t(row) * rowIn + uint64_t(col) * uint64_t(channels_), low, high);
            color.SetColorType(colorType_);
            SetPixel(x + col, y + row, color);
        }
}

// Side information.

void HLPixMap::SetImageResources(HLObject* object, bool adopt)
{
    HoldObject(imageResources_, object, adopt);
}

HLICCProfile* HLPixMap::GetProfile(bool check) const
{
    if (check && profile_ && profile_->GetColorSpace() != colorType_)
        return nullptr;
    return profile_;
}

void HLPixMap::SetProfile(HLICCProfile* profile, bool adopt)
{
    if (profile == profile_) {
        // The same object again: an adopted reference is not kept twice.
        if (profile && adopt)
            profile->Release();
        return;
    }
    HoldObject(profile_, profile, adopt);
}

void HLPixMap::LoadProfile(const HLFileSpec& spec)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 2);
    // SetProfile takes a reference of its own, which keeps the profile alive after the local
    // pointer lets go. A profile that is not accepted is dropped without an error, and the one
    // attached before stays.
    if (AcceptsProfile(profile.GetPtr()))
        SetProfile(profile.GetPtr(), false);
}

bool HLPixMap::AcceptsProfile(const HLICCProfile* profile) const
{
    if (!profile)
        return false;
    // Device links and abstract, colour-space and named-colour profiles are refused by this test.
    const uint32_t deviceClass = profile->GetDeviceClass();
    return deviceClass == HLFourCharCode("mntr") || deviceClass == HLFourCharCode("prtr") ||
           deviceClass == HLFourCharCode("scnr");
}

void HLPixMap::CheckExtraIndex(int32_t index, int32_t line) const
{
    // The kinds' count stands for both lists. They run in parallel, so an item must be added to or
    // removed from both.
    if (index < 0 || index >= extraKinds_.GetCount())
        HLRaise(IndexError, "no extra item of this index", kSource, line);
}

HLObject* HLPixMap::GetExtraObject(int32_t index) const
{
    CheckExtraIndex(index, 600);
    return extraObjects_.GetAt(index);
}

void HLPixMap::SetExtraObject(int32_t index, HLObject* object, bool adopt)
{
    CheckExtraIndex(index, 606);
    HoldObject(extraObjects_.ElementAt(index), object, adopt);
}

int32_t HLPixMap::GetExtraKind(int32_t index) const
{
    CheckExtraIndex(index, 612);
    return extraKinds_.GetAt(index);
}

void HLPixMap::AddExtra(int32_t kind, HLObject* object, bool adopt)
{
    extraKinds_.Add(kind);
    // The null entry gives HoldObject a slot with nothing to release, and keeps the lists equally
    // long before the reference is taken.
    extraObjects_.Add(nullptr);
    HoldObject(extraObjects_.Last(), object, adopt);
}

void HLPixMap::RemoveExtra(int32_t index)
{
    CheckExtraIndex(index, 625);
    // The object leaves both lists before its release, so they are consistent if that release
    // destroys it.
    HLObject* object = extraObjects_.GetAt(index);
    extraKinds_.RemoveAt(index);
    extraObjects_.RemoveAt(index);
    if (object)
        object->Release();
}

void HLPixMap::CopyExtras(const HLPixMap& other)
{
    // Copying from itself would remove the items before they could be read.
    if (&other == this)
        return;
    for (int32_t i = extraKinds_.GetCount() - 1; i >= 0; --i)
        RemoveExtra(i);
    // With adopt false each shared object gains a reference, so either map can drop its items
    // independently.
    for (int32_t i = 0; i < other.GetExtraCount(); ++i)
        AddExtra(other.GetExtraKind(i), other.GetExtraObject(i), false);
    attributes_ = other.attributes_;
}

HLPixMapAttribute::HLPixMapAttribute(int32_t kind, const HLString& text, HLObject* object)
    : kind_(kind), text_(text), object_(object)
{
    if (object_)
        object_->AddRef();
}

HLPixMapAttribute::HLPixMapAttribute(const HLPixMapAttribute& other)
    : kind_(other.kind_), text_(other.text_), object_(other.object_)
{
    if (object_)
        object_->AddRef();
}

HLPixMapAttribute& HLPixMapAttribute::operator=(const HLPixMapAttribute& other)
{
    if (this != &other) {
        kind_ = other.kind_;
        text_ = other.text_;
        // Taking the new reference first also covers two values that share one object.
        HoldObject(object_, other.object_, false);
    }
    return *this;
}

HLPixMapAttribute::~HLPixMapAttribute()
{
    if (object_)
        object_->Release();
}

HLPixMapAttribute HLPixMap::GetAttribute(const HLString& name) const
{
    // The lookup comes first so that Get is called only for a name that exists.
    const int32_t i = attributes_.IndexOfKey(name);
    return i < 0 ? HLPixMapAttribute() : attributes_.Get(name);
}

void HLPixMap::SetAttribute(const HLString& name, const HLPixMapAttribute& value)
{
    attributes_.GetOrAdd(name) = value;
}

bool HLPixMap::IsImageFileType(int32_t fileType)
{
    // This list is wider than what CreateForFile can make: types 5, 8, 9, 10, 11 and 29 count as
    // images here but give null there.
    switch (fileType) {
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 17:
    case 20:
    case 29:
        return true;
    default:
        return false;
    }
}

HLPixMap* HLPixMap::CreateForFile(const HLFileSpec& spec)
{
    // An error from the type detection or the module manager ends as null, so callers need only
    // test the pointer.
    try {
        if (spec.GetFileName().IsEmpty())
            return nullptr;
        const char* name = nullptr;
        switch (HLGetFileType(spec)) {
        case 3: name = "PixMapPSD"; break;
        case 6: name = "PixMapJpeg"; break;
        case 7: name = "PixMapTiff"; break;
        case 17: name = "PixMapPPM"; break;
        case 20:
            // PNM files share the type of JPEG 2000 but are read by the PPM class.
            name = spec.GetMacType() == HLFourCharCode("pnm ") ? "PixMapPPM" : "PixMapJpeg2000";
            break;
        default: return nullptr;
        }
        // Module instances are engine objects handed out as their class.
        return static_cast<HLPixMap*>(HLGetModuleMgr()->CreateModule(HLString(name)));
    } catch (...) {
        return nullptr;
    }
}

// The key/value form.

void HLPixMap::Save(HLDataBase& db)
{
    // Called only for its UndefProc, so a format without a sample size is refused before db is
    // touched.
    HLPixMapBytesPerSample(format_);
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 700);
    const int64_t size = GetImageBytes();
    // Each byte becomes two hexadecimal digits. The largest size let through, 1073741823 bytes,
    // gives 2147483646 digits, which still fits a 32-bit length.
    if (size > INT32_MAX / 2)
        HLRaise(MemFullErr, "pixel map too large for its text form", kSource, 703);
    const uint8_t* bytes = GetAllData();
    PixMapUnlocker unlock(*this);
    db.SetString("Type", "PixMap");
    db.SetString("ColorType", HLColorSpaceName(colorType_));
    db.SetInt("Width", width_);
    db.SetInt("Height", height_);
    db.SetInt("Format", format_);
    HLString hex;
    hex.SetHex(bytes, static_cast<int32_t>(size));
    db.SetString("Data", hex);
}

void HLPixMap::Load(const HLDataBase& db)
{
    const HLColorType type = HLColorTypeFromSetting(db.GetString("ColorType", ""));
    const int32_t width = db.GetInt("Width", 0);
    const int32_t height = db.GetInt("Height", 0);
    const int32_t format = db.GetInt("Format", 0);
    // A missing "Format" reads as 0, which raises UndefProc here.
    const int32_t sample = HLPixMapBytesPerSample(format);
    // The size from the text is checked against the bytes it holds before anything is allocated.
    const HLString hex = db.GetString("Data", "");
    const int32_t channels = HLColorTypeChannels(type);
    // Two digits make one byte: a 2 by 2 image of three 16-bit channels wants 2 * 2 * 3 * 2 = 24
    // bytes and so 48 digits. An odd last digit is lost in the division.
    const uint64_t have = uint64_t(hex.GetLength()) / 2;
    uint64_t want = 0;
    if (width < 0 || height < 0 || channels < 0 ||
        __builtin_mul_overflow(uint64_t(width), uint64_t(height), &want) ||
        __builtin_mul_overflow(want, uint64_t(channels) * uint64_t(sample), &want) || want != have)
        HLRaise(FormatErr, "pixel data does not match the size", kSource, 730);
    const HLString bytes = hex.FromHex();
    // The decoded length is tested again because the copy below reads exactly want bytes from it.
    // Up to here the map is unchanged, so text refused by these checks leaves the old image in
    // place.
    if (uint64_t(bytes.GetLength()) != want)
        HLRaise(FormatErr, "pixel data does not match the size", kSource, 733);
    Allocate(width, height, type, format, 0, -1);
    // An empty image has nothing to copy, and returning now avoids a zero-length lock, which would
    // raise if the storage answered it with null.
    if (want == 0)
        return;
    uint8_t* out = GetAllDataWrite();
    PixMapUnlocker unlock(*this);
    std::memcpy(out, bytes.GetCString(), static_cast<size_t>(want));
}
