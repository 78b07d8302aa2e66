/*
 * Checks what a pixel map carries besides its pixels: indexed extras, image resources, an info
 * store and named attributes, and also its trip through a key-value database. Lifetimes are
 * followed with reference counts and a counter raised by a test object's destructor. The counter
 * sits outside the block that holds the maps, so it can be read again once they are gone. The
 * database tests save and reload maps, then feed in hand-made fields that must raise a particular
 * error code.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLPixMap/HLPixMap.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Counts its own destruction.
class CountedObject : public HLObject
{
public:
    explicit CountedObject(int* destroyed) : destroyed_(destroyed) {}
    ~CountedObject() override { ++*destroyed_; }

private:
    // Not owned; the int must outlive the object, since the destructor writes through it.
    int* destroyed_;
};

}  // namespace

TEST(HLPixMapSideInfo, ExtraItemsHoldTheirObjects)
{
    int destroyed = 0;
    auto* a = new CountedObject(&destroyed);
    auto* b = new CountedObject(&destroyed);
    {
        HLPixMap map;
        // With true the map takes over the creator's reference; with false, as for b below, it
        // adds its own, so b stands at 2.
        map.AddExtra(2, a, true);
        // An extra without an object still takes an index, which is why kind 7 is found at index
        // 2.
        map.AddExtra(5, nullptr, false);
        map.AddExtra(7, b, false);
        ASSERT_EQ(map.GetExtraCount(), 3);
        EXPECT_EQ(map.GetExtraKind(2), 7);
        EXPECT_EQ(map.GetExtraObject(0), a);
        EXPECT_EQ(b->GetRefCount(), 2);
        // The nearest indices on either side of the valid range 0 to 2.
        for (int32_t index : {-1, 3}) {
            EXPECT_EQ(Raised([&] { map.GetExtraObject(index); }).GetCode(), IndexError);
            EXPECT_EQ(Raised([&] { map.GetExtraKind(index); }).GetCode(), IndexError);
            EXPECT_EQ(Raised([&] { map.RemoveExtra(index); }).GetCode(), IndexError);
            EXPECT_EQ(Raised([&] { map.SetExtraObject(index, nullptr, false); }).GetCode(), IndexError);
        }

        // Copying a map onto itself must not clear the list first, or the extras would be lost and
        // a destroyed.
        map.CopyExtras(map);
        EXPECT_EQ(map.GetExtraCount(), 3);
        EXPECT_EQ(b->GetRefCount(), 2);

        HLPixMap other;
        // This extra must be replaced, not kept: the count becomes 3 rather than 4, and index 0
        // holds kind 2.
        other.AddExtra(1, nullptr, false);
        other.CopyExtras(map);
        ASSERT_EQ(other.GetExtraCount(), 3);
        EXPECT_EQ(other.GetExtraKind(0), 2);
        EXPECT_EQ(other.GetExtraObject(2), b);
        // One reference is the test's own and one belongs to each map.
        EXPECT_EQ(b->GetRefCount(), 3);

        // Removal closes the gap, so kind 5 moves from index 1 to index 0.
        map.RemoveExtra(0);
        EXPECT_EQ(map.GetExtraKind(0), 5);
        EXPECT_EQ(a->GetRefCount(), 1);  // the copy still holds it
        other.SetExtraObject(0, nullptr, false);
        EXPECT_EQ(destroyed, 1);  // a is gone
    }
    EXPECT_EQ(destroyed, 1);  // b is still ours
    EXPECT_EQ(b->GetRefCount(), 1);
    b->Release();
    EXPECT_EQ(destroyed, 2);
}

TEST(HLPixMapSideInfo, ImageResourcesAndInfo)
{
    int destroyed = 0;
    {
        HLPixMap map;
        EXPECT_EQ(map.GetImageResources(), nullptr);
        map.SetImageResources(new CountedObject(&destroyed), true);
        // Setting a second object releases the first at once; the second goes with the map, which
        // brings the count to 2.
        map.SetImageResources(new CountedObject(&destroyed), true);
        EXPECT_EQ(destroyed, 1);
        map.GetInfo()->SetInt("SupportsStreaming", 1);
        const HLPixMap& constMap = map;
        EXPECT_EQ(constMap.GetInfo()->GetInt("SupportsStreaming", 0), 1);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(HLPixMapSideInfo, ImageFileTypes)
{
    for (int32_t type : {3, 5, 6, 7, 8, 9, 10, 11, 17, 20, 29})
        EXPECT_TRUE(HLPixMap::IsImageFileType(type)) << type;
    for (int32_t type : {0, 1, 2, 4, 12, 18, 30})
        EXPECT_FALSE(HLPixMap::IsImageFileType(type)) << type;
}

TEST(HLPixMapKeyValue, SaveAndLoadRoundTrip)
{
    const struct {
        HLColorType type;
        int32_t format;
    } cases[] = {{kRGB, 1}, {kCMYK, 2}, {kDENS, 1}, {kLChu, 1}};
    for (const auto& c : cases) {
        HLPixMap map;
        map.Allocate(3, 2, c.type, c.format, 0, 0);
        uint8_t* bytes = map.GetAllDataWrite();
        for (int64_t i = 0; i < map.GetImageBytes(); i += 3)
            bytes[i] = static_cast<uint8_t>(0xA0 + i);  // zeros between the values stay
        map.Unlock();
        HLDataBase db;
        map.Save(db);
        EXPECT_EQ(db.GetString("Type"), "PixMap");
        EXPECT_EQ(db.GetInt("Width"), 3);

        HLPixMap back;
        back.Load(db);
        EXPECT_EQ(back.GetColorType(), c.type) << HLColorSpaceName(c.type).GetCString();
        EXPECT_EQ(back.GetWidth(), 3);
        EXPECT_EQ(back.GetHeight(), 2);
        EXPECT_EQ(back.GetFormat(), c.format);
        const uint8_t* a = map.GetAllData();
        // The bytes are copied while the map is still locked, so the later comparison does not
        // depend on the pointer.
        std::vector<uint8_t> want(a, a + map.GetImageBytes());
        map.Unlock();
        const uint8_t* b = back.GetAllData();
        EXPECT_EQ(std::vector<uint8_t>(b, b + back.GetImageBytes()), want);
        back.Unlock();
    }

    HLPixMap rgb;
    rgb.Allocate(1, 1, kRGB, 1, 0, 0);
    // Three bytes become six upper-case digits, and 0x01 keeps its leading zero.
    rgb.WriteRect8(0, 0, 1, 1, reinterpret_cast<const uint8_t*>("\xAB\x01\xff"));
    HLDataBase db;
    rgb.Save(db);
    EXPECT_EQ(db.GetString("ColorType"), "RGB");
    EXPECT_EQ(db.GetString("Data"), "AB01FF");
}

TEST(HLPixMapKeyValue, BadFormsAreRefused)
{
    HLPixMap empty;
    HLDataBase db;
    // SetSize sets dimensions without allocating pixels, so Save has no data to store.
    empty.SetSize(2, 2, kRGB, 1);
    EXPECT_EQ(Raised([&] { empty.Save(db); }).GetCode(), GeneralErr);

    db.SetString("ColorType", "RGB");
    db.SetInt("Width", 2);
    db.SetInt("Height", 1);
    db.SetInt("Format", 1);
    // Two RGB pixels of one byte per channel need 6 bytes, or 12 digits; these strings have 10, 11
    // and 14.
    for (const char* data : {"0102030405", "01020304050", "010203040506FF"}) {
        db.SetString("Data", data);
        HLPixMap map;
        EXPECT_EQ(Raised([&] { map.Load(db); }).GetCode(), FormatErr) << data;
        EXPECT_EQ(map.GetData(), nullptr);
    }
    // A forged size allocates nothing.
    db.SetInt("Width", 0x7FFFFFFF);
    // Three channels at this size come to about 1.4e19 bytes, more than a signed 64-bit count can
    // hold.
    db.SetInt("Height", 0x7FFFFFFF);
    db.SetString("Data", "010203040506");
    // One map goes through both failed loads and then the good one, so a refused Load must leave
    // it usable.
    HLPixMap map;
    EXPECT_EQ(Raised([&] { map.Load(db); }).GetCode(), FormatErr);
    db.SetInt("Width", 2);
    db.SetInt("Height", 1);
    db.SetInt("Format", 0);
    EXPECT_EQ(Raised([&] { map.Load(db); }).GetCode(), UndefProc);
    db.SetInt("Format", 1);
    map.Load(db);
    EXPECT_EQ(map.GetPixel(1, 0).GetColorType(), kRGB);
}

TEST(HLPixMapSideInfo, AttributesHoldTheirObjects)
{
    int destroyed = 0;
    auto* object = new CountedObject(&destroyed);
    {
        HLPixMap map;
        const HLPixMapAttribute missing = map.GetAttribute("Caption");
        EXPECT_EQ(missing.GetKind(), 0);
        EXPECT_TRUE(missing.GetText().IsEmpty());
        EXPECT_EQ(missing.GetObject(), nullptr);

        map.SetAttribute("Caption", HLPixMapAttribute(1, "chart", nullptr));
        // The map's attribute holds its own reference beside the test's, which makes 2.
        map.SetAttribute("Stream", HLPixMapAttribute(2, "", object));
        EXPECT_EQ(object->GetRefCount(), 2);
        EXPECT_EQ(map.GetAttribute("Caption").GetText(), "chart");
        EXPECT_EQ(map.GetAttribute("caption").GetKind(), 0);  // names match exactly
        EXPECT_EQ(map.GetAttribute("Stream").GetObject(), object);
        EXPECT_EQ(object->GetRefCount(), 2);  // the copy handed out has let go again

        HLPixMap other;
        other.CopyExtras(map);
        // Overwriting the attribute here must not reach the copy, which still finds the object.
        map.SetAttribute("Stream", HLPixMapAttribute());
        EXPECT_EQ(other.GetAttribute("Stream").GetObject(), object);
        EXPECT_EQ(other.GetAttribute("Caption").GetText(), "chart");
        map.CopyExtras(map);
        EXPECT_EQ(map.GetAttribute("Caption").GetKind(), 1);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}
