// An image class for the tests, registered under the module names of the image classes: it
// "reads" a pattern of bytes of a set size, optionally strip by strip, and remembers what it
// was asked to write. The registry guard puts the process-wide registry back when it goes.
// Also the file helpers of the image-class tests: temporary names, file bytes, whole-map bytes.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLIO/HLFileSpec.h"
#include "HLPixMap/HLPixMap.h"
#include "HLTools/HLModuleMgr.h"

namespace HLPixMapTest {

using Bytes = std::vector<uint8_t>;

// A name in the test's temporary folder that holds the process id, so that builds running the
// same tests at once do not meet.
inline std::string TempPath(const char* name)
{
    return ::testing::TempDir() + "hlpixmap_" + std::to_string(::getpid()) + "_" + name;
}

inline Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a command prints on its standard output; its error output is dropped.
inline std::string ToolOutput(const std::string& command)
{
    std::string text;
    if (FILE* tool = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, tool)) > 0)
            text.append(buffer, n);
        pclose(tool);
    }
    return text;
}

// ImageMagick, the independent reader and writer of image files the tests compare with.
inline bool HaveImageMagick()
{
    return std::system("command -v identify >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") == 0;
}

inline void PutFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every byte of the image data.
inline Bytes AllBytes(HLPixMap& map)
{
    const uint8_t* p = map.GetAllData();
    Bytes bytes(p, p + map.GetImageBytes());
    map.Unlock();
    return bytes;
}

// Allocates the map and fills it with bytes that have runs and literals and every value, so that
// each coding of the file classes has work to do.
inline void FillPattern(HLPixMap& map, int32_t width, int32_t height, HLColorType type, int32_t format)
{
    map.Allocate(width, height, type, format, 0, 0);
    uint8_t* p = map.GetAllDataWrite();
    for (int64_t i = 0; i < map.GetImageBytes(); ++i)
        p[i] = static_cast<uint8_t>((i / 7) % 3 == 0 ? 200 : (i * 37 + i / 50) & 0xFF);
    map.Unlock();
}

// The byte at an offset of the image data the test class reads.
inline uint8_t PatternByte(uint64_t offset)
{
    return static_cast<uint8_t>((offset * 7 + offset / 251) % 256);
}

// What the factories give the next objects, and what the objects did.
struct TestImageState
{
    int32_t width = 4;
    int32_t height = 250;
    bool canStream = false;
    bool fileAllowsStreaming = true;
    std::vector<std::pair<int32_t, int32_t>> readRows;
    int32_t wholeReads = 0;
    // The last image written.
    int32_t writtenWidth = -1;
    int32_t writtenHeight = -1;
    std::vector<HLVector> writtenPixels;
    // What a streamed write received: the file begun, the strips and their bytes in order.
    int32_t beganWrites = 0;
    std::vector<std::pair<int32_t, int32_t>> writtenRows;
    std::vector<uint8_t> writtenBytes;
};

inline TestImageState& State()
{
    static TestImageState state;
    return state;
}

class TestImageMap : public HLPixMap
{
public:
    bool CanStream() const override { return State().canStream; }
    void BeginRead(const HLFileSpec&) override
    {
        SetSize(State().width, State().height, HLColorTypes::kRGB, 1);
        GetInfo()->SetBool("SupportsStreaming", State().fileAllowsStreaming);
    }
    void ReadImage(HLProgress*) override
    {
        ++State().wholeReads;
        Allocate(GetWidth(), GetHeight(), GetColorType(), 1, 0, -1);
        uint8_t* bytes = GetAllDataWrite();
        for (int64_t i = 0; i < GetImageBytes(); ++i)
            bytes[i] = PatternByte(uint64_t(i));
        Unlock();
    }
    void Read(const HLFileSpec& spec, HLProgress* progress) override
    {
        BeginRead(spec);
        ReadImage(progress);
    }
    int32_t GetRowsPerStep() const override { return rowsPerStep_; }
    void SetRowsPerStep(int32_t rows) override { rowsPerStep_ = rows; }
    void ReadRows(uint8_t* buffer, int32_t firstRow, int32_t rowCount) override
    {
        State().readRows.emplace_back(firstRow, rowCount);
        const uint64_t start = uint64_t(GetRowOffset(firstRow));
        for (uint64_t i = 0; i < uint64_t(rowCount) * uint64_t(GetRowBytes()); ++i)
            buffer[i] = PatternByte(start + i);
    }
    void BeginWrite(const HLFileSpec&) override { ++State().beganWrites; }
    void WriteRows(const uint8_t* buffer, int32_t firstRow, int32_t rowCount) override
    {
        State().writtenRows.emplace_back(firstRow, rowCount);
        State().writtenBytes.insert(State().writtenBytes.end(), buffer,
                                    buffer + uint64_t(rowCount) * uint64_t(GetRowBytes()));
    }
    void Write(const HLFileSpec&, HLProgress*) override
    {
        TestImageState& state = State();
        state.writtenWidth = GetWidth();
        state.writtenHeight = GetHeight();
        state.writtenPixels.clear();
        for (int32_t y = 0; y < GetHeight(); ++y)
            for (int32_t x = 0; x < GetWidth(); ++x)
                state.writtenPixels.push_back(GetPixel(x, y));
    }

private:
    int32_t rowsPerStep_ = 100;
};

inline void* CreateTestImage(intptr_t)
{
    return static_cast<HLPixMap*>(new TestImageMap());
}

inline void* CreateNothing(intptr_t)
{
    return nullptr;
}

// Registers the test class (or a failing factory) under image-class names for its scope; then
// the names go and the engine's built-in modules are registered again, and the state is reset.
// Takes the built-in TIFF class away for its scope, for tests of what happens to a kind without
// its class.
class WithoutTiffClass
{
public:
    WithoutTiffClass() { HLGetModuleMgr()->UnregisterModule("PixMapTiff"); }
    ~WithoutTiffClass() { HLRegisterInternalModules(*HLGetModuleMgr()); }
    WithoutTiffClass(const WithoutTiffClass&) = delete;
    WithoutTiffClass& operator=(const WithoutTiffClass&) = delete;
};

class TestImageClasses
{
public:
    explicit TestImageClasses(std::vector<const char*> names, HLModuleCreateFunc create = CreateTestImage)
        : names_(std::move(names))
    {
        State() = TestImageState();
        for (const char* name : names_)
            HLGetModuleMgr()->RegisterModule(create, nullptr, name, "PixMap");
    }
    ~TestImageClasses()
    {
        for (const char* name : names_)
            HLGetModuleMgr()->UnregisterModule(name);
        HLRegisterInternalModules(*HLGetModuleMgr());
        State() = TestImageState();
    }
    TestImageClasses(const TestImageClasses&) = delete;
    TestImageClasses& operator=(const TestImageClasses&) = delete;

private:
    std::vector<const char*> names_;
};

}  // namespace HLPixMapTest
