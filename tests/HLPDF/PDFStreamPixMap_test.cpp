#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../HLIO/HLScratchFolder.h"
#include "../HLPixMap/HLPixMapTestClasses.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLTestSupport.h"

namespace {

using namespace HLPixMapTest;

// An image stream read from a file whose dictionary names an image file under "_HL_PIXMAP".
PDFObj PixMapStream(const std::string& ownBytes, const std::string& imagePath)
{
    PDFObj dict = PDFObj::MakeDict(0);
    dict.Set(PDFPredefinedName(kPDFName_Length), PDFObj(static_cast<int32_t>(ownBytes.size())));
    dict.Set(PDFPredefinedName(kPDFName__HL_PIXMAP), PDFObj::MakeString(HLString(imagePath.c_str())));
    return PDFObj::MakeStream(new HLBuffer(ownBytes.data(), static_cast<uint32_t>(ownBytes.size())), true, 0, false,
                              dict, PDFObj(), 0, false);
}

std::vector<uint8_t> ReadAll(HLStream* stream)
{
    HLObjectPtr<HLStream> held(stream, true);
    std::vector<uint8_t> all;
    uint8_t piece[777];
    for (uint32_t got = 1; got > 0;) {
        stream->Read(piece, sizeof piece, &got);
        all.insert(all.end(), piece, piece + got);
    }
    return all;
}

}  // namespace

TEST(PDFStreamPixMap, PixelMapFlagReadsTheNamedImageFile)
{
    HLScratchFolder scratch;
    TestImageClasses classes({"PixMapPPM"});
    WithoutTiffClass noTiff;
    std::vector<uint8_t> pattern(250 * 12);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = PatternByte(i);
    const PDFObj image = PixMapStream("pixels", scratch.Path("picture.ppm"));

    // A class that cannot stream reads the whole image; one that streams fetches strips; one that
    // streams, on a file that does not allow it, reads the whole image after the header.
    struct Case
    {
        bool canStream;
        bool fileAllows;
        bool streamed;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, true, true}, Case{true, false, false}}) {
        State().canStream = c.canStream;
        State().fileAllowsStreaming = c.fileAllows;
        State().readRows.clear();
        State().wholeReads = 0;
        for (int32_t mode : {0, 2}) {
            HLStream* data = image.GetStreamData(mode, PDFStream::kDataPixMap);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->CanSeek(), !c.streamed);
            EXPECT_EQ(ReadAll(data), pattern) << c.canStream << c.fileAllows << mode;
        }
        EXPECT_EQ(State().wholeReads, c.streamed ? 0 : 2);
        EXPECT_EQ(State().readRows.size(), c.streamed ? 6u : 0u);
    }
    // Without the flag the stream's own bytes; with a file no class reads, UndefProc.
    std::vector<uint8_t> own = ReadAll(image.GetStreamData(2, 0));
    EXPECT_EQ(std::string(own.begin(), own.end()), "pixels");
    const PDFObj tiff = PixMapStream("pixels", scratch.Path("picture.tif"));
    EXPECT_EQ(Raised([&] { tiff.GetStreamData(2, PDFStream::kDataPixMap); }).GetCode(), UndefProc);
}
