/*
 * Runs image samples through the encode chain that an image dictionary sets up and back through
 * the decode chain, expecting JPEG to stay within a few levels and JPEG 2000 to be exact. So that
 * encoder and decoder cannot merely agree with each other, libjpeg is also called directly, and
 * command-line tools read or write the same data where they are installed. Other tests feed
 * broken, cut or oversized streams and check the error code, its text and the peak heap use. The
 * decode limit is a process-wide setting, so tests change it through an object that removes it at
 * the end of its scope.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "../HLIO/HLScratchFolder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLHeapPeak.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLGlobalData.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFileBuilder.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFImageCodecs.h"
#include "HLPDF/PDFImages.h"
#include "HLPDF/PDFTestFiles.h"
#include "HLPixMap/HLPixMap.h"
#include "HLTestSupport.h"

namespace PDFImageCodecsTest {

using Bytes = std::vector<uint8_t>;

// A document whose use here is to parse dictionary and filter texts into objects; it has to live
// while a chain is being built from them.
struct Doc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};
    PDFObj Parse(const std::string& text) { return doc->ParseObject(HLString(text.c_str())); }
};

// Takes over the caller's reference, so the stream is released even when reading raises. An empty
// result is handled apart because &bytes[0] needs an element to point to.
Bytes ReadAll(HLStream* stream)
{
    HLObjectPtr<HLStream> held(stream, true);
    const HLArray<uint8_t> bytes = HLStreamReadAllBytes(stream, 0);
    return bytes.GetCount() ? Bytes(&bytes[0], &bytes[0] + bytes.GetCount()) : Bytes();
}

// The data through the encode chain of the filter, set up from the image dictionary; written in
// pieces of odd sizes so that rows arrive split.
Bytes Encode(const std::string& filter, const std::string& image, const Bytes& samples)
{
    Doc d;
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    out->SetMode(3);
    // The chain takes over the reference it is given.
    out->AddRef();
    HLStream* chain = nullptr;
    try {
        // The filter and the image dictionary together configure the encoder: width, height and
        // colour space come from the dictionary, not from the samples.
        chain = PDFBuildEncodeChain(out.GetPtr(), d.Parse(filter), d.Parse(image), true);
    } catch (...) {
        // When building fails the chain has not taken its reference, so the extra one is given
        // back here; the holder above still releases its own.
        out->Release();
        throw;
    }
    HLObjectPtr<HLStream> held(chain, true);
    for (size_t at = 0; at < samples.size();) {
        // Seven divides none of the usual row lengths. With rows of 48 bytes (16 RGB pixels) the
        // seventh piece covers bytes 42 to 48: the last six of the first row and the first of the
        // second.
        const size_t n = std::min<size_t>(7, samples.size() - at);
        uint32_t written = 0;
        chain->Write(samples.data() + at, static_cast<uint32_t>(n), &written);
        at += n;
    }
    // The flush marks the end of the samples, so the result must be read after it. It is also
    // where an encoder can tell that too few samples came.
    static_cast<HLFilter*>(chain->DynamicCast("HLFilter"))->Flush();
    uint32_t size = 0;
    const uint8_t* data = out->GetData(&size);
    return Bytes(data, data + size);
}

// Once built, the chain owns the input and ReadAll releases both; if building raises, the input is
// still owned here. The default parameter text parses to the null object, meaning no decode
// parameters.
Bytes Decode(const std::string& filter, const Bytes& stored, const std::string& params = "null")
{
    Doc d;
    HLStream* input = new HLBuffer(stored.data(), static_cast<uint32_t>(stored.size()));
    HLStream* chain = nullptr;
    try {
        chain = PDFBuildDecodeChain(input, d.Parse(filter), d.Parse(params), false, true);
    } catch (...) {
        input->Release();
        throw;
    }
    return ReadAll(chain);
}

// Differing lengths fail the test, but the common part is still compared, so the report shows both
// the sizes and the largest deviation.
int MaxDifference(const Bytes& a, const Bytes& b)
{
    EXPECT_EQ(a.size(), b.size());
    int most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

// Smooth test images: every channel a different slow ramp.
Bytes Ramp(int32_t width, int32_t height, int32_t channels)
{
    Bytes out;
    // Samples are interleaved, row by row. Pixel (1, 0) is 38, 75, 112 in the first three
    // channels. Along x the channels change by 8, 5, 2 and -1 a pixel; from x = 29 on the first
    // channel is clamped to 255, so wide images are largely flat there.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < channels; ++c)
                out.push_back(static_cast<uint8_t>(std::clamp(30 + 8 * x + 5 * y + 40 * c - 3 * c * x, 0, 255)));
    return out;
}

// Meant for ASCII text: where char is signed, a character above 127 would not equal the unsigned
// byte.
bool Contains(const Bytes& data, const std::string& text)
{
    return std::search(data.begin(), data.end(), text.begin(), text.end()) != data.end();
}

// A JPEG made with libjpeg directly: a progressive one on request.
struct TestJPEG
{
    // libjpeg requires that error_exit does not return. The value 1 makes setjmp return nonzero
    // and so selects the failure branch.
    static void Exit(j_common_ptr info) { std::longjmp(*static_cast<std::jmp_buf*>(info->client_data), 1); }

    // Errors jump back to the target instead of ending the process.
    template <class Info>
    static void Arm(Info& info, jpeg_error_mgr& errors, std::jmp_buf& target)
    {
        // jpeg_std_error fills in the whole table, so the exit handler is replaced after it. This
        // must precede jpeg_create_compress or jpeg_create_decompress, which can already report
        // errors; both keep err and client_data when they clear the rest of the structure.
        info.err = jpeg_std_error(&errors);
        errors.error_exit = Exit;
        info.client_data = &target;
    }

    static Bytes Make(const Bytes& samples, int32_t width, int32_t height, int32_t channels, bool progressive)
    {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        std::jmp_buf target;
        Arm(info, errors, target);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // The jump target has to be in place before the first libjpeg call that can fail, and the
        // function must still be running when the jump is taken.
        if (setjmp(target)) {
            jpeg_destroy_compress(&info);
            ADD_FAILURE() << "libjpeg failed";
            return {};
        }
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(width);
        info.image_height = static_cast<JDIMENSION>(height);
        info.input_components = channels;
        info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
        // The defaults depend on in_color_space, so that is set before; quality and progression
        // adjust the defaults and so come after, but before compression starts.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 95, TRUE);
        if (progressive)
            jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        for (int32_t y = 0; y < height; ++y) {
            // libjpeg takes non-const rows but only reads them when compressing. The offset is
            // computed in size_t, beginning with y.
            JSAMPROW row = const_cast<JSAMPROW>(samples.data() + static_cast<size_t>(y) * width * channels);
            jpeg_write_scanlines(&info, &row, 1);
        }
        // Finishing writes the remaining data and settles buffer and size, so they are read after
        // it.
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        Bytes out(buffer, buffer + size);
        // jpeg_mem_dest was given a null buffer and therefore allocated one with malloc; it
        // belongs to the caller, even after the compressor is destroyed.
        std::free(buffer);
        return out;
    }

    // The samples as libjpeg gives them, without any inversion.
    static Bytes Raw(const Bytes& stored, bool* adobe)
    {
        // libjpeg's default output colour space is kept, and the flag reports whether the file had
        // an Adobe marker.
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        std::jmp_buf target;
        Arm(info, errors, target);
        if (setjmp(target)) {
            jpeg_destroy_decompress(&info);
            ADD_FAILURE() << "libjpeg failed";
            return {};
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, stored.data(), static_cast<unsigned long>(stored.size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        *adobe = info.saw_Adobe_marker;
        // The output dimensions are final after jpeg_start_decompress, so the buffer is sized here
        // and not after reading the header.
        Bytes out(static_cast<size_t>(info.output_width) * info.output_height * info.output_components);
        // output_scanline is advanced by libjpeg with each row read, so it serves as both the loop
        // counter and the row offset.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + static_cast<size_t>(info.output_scanline) * info.output_width * info.output_components;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return out;
    }
};

// The offset of the first SOF0 or SOF2 marker's height field.
size_t FrameHeader(const Bytes& jpeg)
{
    // Scans byte pairs after the two-byte start marker. From the marker at i come two marker
    // bytes, two of length and one of precision, so the height is at i + 5 and the width at i + 7;
    // the bound keeps both inside. Hence the result minus 4 is the marker's second byte: 0xC0 for
    // baseline, 0xC2 for progressive.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return i + 5;
    }
    ADD_FAILURE() << "no frame header";
    return 0;
}

// Sets the limit for a scope and removes it however the scope is left, a failed ASSERT included.
// These must not be nested: the inner one would remove the setting of the outer one.
struct LimitSetting
{
    explicit LimitSetting(double bytes) { HLSetGlobalDouble(HLString("DecodeLimitBytes"), bytes); }
    ~LimitSetting() { HLRemoveGlobal(HLString("DecodeLimitBytes")); }
};

// True if the shell reports status 0, which also makes "command -v" a test for an installed tool.
// The redirection is appended as text and binds to the last command, so a command with a
// redirection of its own has to be put in parentheses.
bool RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened gives an empty string, which the callers notice through sizes or
// comparisons.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The pixels of a binary PPM or PGM file (maximum 255); comment lines in the header are skipped.
Bytes PixelsOfPNM(const std::string& file, int32_t& width, int32_t& height, int32_t& channels)
{
    size_t at = 0;
    // Each call skips white space and comment lines, then returns the text up to the next white
    // space and leaves the position on that byte. For "P6 40 33 255" four calls give these four
    // parts.
    auto token = [&]() {
        for (;;) {
            while (at < file.size() && std::isspace(static_cast<unsigned char>(file[at])))
                ++at;
            if (at < file.size() && file[at] == '#') {
                while (at < file.size() && file[at] != '\n')
                    ++at;
                continue;
            }
            break;
        }
        const size_t start = at;
        while (at < file.size() && !std::isspace(static_cast<unsigned char>(file[at])))
            ++at;
        return file.substr(start, at - start);
    };
    const std::string magic = token();
    width = std::atoi(token().c_str());
    height = std::atoi(token().c_str());
    token();  // the maximum
    // Exactly one byte, and no search for the next non-space: a first sample of 10 or 32 would
    // look like white space and be lost.
    ++at;     // the one white-space byte before the samples
    channels = magic == "P6" ? 3 : 1;
    // For an empty file the position is already past the end, so no iterators are formed beyond
    // it.
    return at <= file.size() ? Bytes(file.begin() + static_cast<std::ptrdiff_t>(at), file.end()) : Bytes();
}

}  // namespace PDFImageCodecsTest

using namespace PDFImageCodecsTest;

// The 33 x 17 case has partial blocks at the right and lower edges, as JPEG works in blocks of 8 x
// 8. One case gives the colour space as an array instead of a name.
TEST(PDFImageCodecs, JPEGRoundTripsStayWithinFourLevels)
{
    const struct
    {
        const char* space;
        int32_t width, height, channels;
    } cases[] = {{"/DeviceGray", 8, 8, 1}, {"/DeviceCMYK", 16, 16, 4}, {"/DeviceRGB", 16, 16, 3}, {"[/DeviceGray]", 33, 17, 1}};
    for (const auto& c : cases) {
        const Bytes samples = Ramp(c.width, c.height, c.channels);
        const std::string image = "<< /Width " + std::to_string(c.width) + " /Height " + std::to_string(c.height) +
                                  " /ColorSpace " + c.space + " >>";
        const Bytes stored = Encode("/DCTDecode", image, samples);
        // Ends the test early, before the indexed reads below, if hardly anything was stored.
        ASSERT_GT(stored.size(), 4u) << c.space;
        EXPECT_EQ(stored[0], 0xFF);
        EXPECT_EQ(stored[1], 0xD8);
        // Baseline: SOF0, not a progressive frame.
        EXPECT_EQ(stored[FrameHeader(stored) - 4], 0xC0) << c.space;
        EXPECT_LE(MaxDifference(Decode("/DCTDecode", stored), samples), 4) << c.space;
        // The abbreviated filter name must lead to the same decoder.
        EXPECT_LE(MaxDifference(Decode("/DCT", stored), samples), 4) << c.space;

        // Read by libjpeg directly: the samples as written (CMYK not inverted), CMYK with the
        // APP14 marker.
        bool adobe = false;
        // A decoder and an encoder that both inverted CMYK would pass the round trip above;
        // reading without any inversion shows what is really stored.
        const Bytes raw = TestJPEG::Raw(stored, &adobe);
        EXPECT_EQ(adobe, c.channels == 4) << c.space;
        EXPECT_LE(MaxDifference(raw, samples), 4) << c.space;
    }
}

TEST(PDFImageCodecs, JPEGReadsProgressiveFilesAndRefusesBrokenOnes)
{
    const Bytes gray = Ramp(24, 16, 1), rgb = Ramp(24, 16, 3);
    EXPECT_LE(MaxDifference(Decode("/DCTDecode", TestJPEG::Make(gray, 24, 16, 1, true)), gray), 4);
    // The tolerance is wider for RGB: with libjpeg's defaults it is stored as YCbCr with chroma at
    // half resolution, which loses more than grey does.
    EXPECT_LE(MaxDifference(Decode("/DCTDecode", TestJPEG::Make(rgb, 24, 16, 3, true)), rgb), 6);
    const Bytes good = TestJPEG::Make(gray, 24, 16, 1, false);
    EXPECT_LE(MaxDifference(Decode("/DCTDecode", good), gray), 4);

    // Cut in the middle of the file. libjpeg itself only warns about a premature end and makes up
    // the rest, so an error here means that the decoder treats this warning as a failure.
    const Bytes truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // This one stops right before the height field, so no image size can be read.
    const Bytes headerOnly(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(FrameHeader(good)));
    const Bytes garbage{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
    for (const Bytes& broken : {truncated, headerOnly, garbage, Bytes()}) {
        // libjpeg prints its messages to stderr by default. The capture is opened and closed in
        // each pass, and must find nothing.
        testing::internal::CaptureStderr();
        const HLError error = Raised([&] { Decode("/DCTDecode", broken); });
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(error.GetCode(), PDFError) << broken.size();
        EXPECT_STRNE(error.GetDetail(), "") << broken.size();
        EXPECT_EQ(printed, "") << broken.size();
    }
    // libjpeg's own words reach the error.
    EXPECT_NE(std::string(Raised([&] { Decode("/DCTDecode", garbage); }).GetDetail()).find("JPEG"), std::string::npos);
}

TEST(PDFImageCodecs, JPEGFramesBeyondTheDecodeLimitAreRefusedBeforeDecoding)
{
    Bytes jpeg = TestJPEG::Make(Ramp(16, 16, 1), 16, 16, 1, false);
    const size_t at = FrameHeader(jpeg);
    // Overwrites height and then width, high byte first: 60000 is 0xEA60, stored as EA 60. The
    // compressed data still belong to a 16 x 16 image.
    for (const size_t i : {at, at + 2}) {
        jpeg[i] = 60000 >> 8;
        jpeg[i + 1] = 60000 & 0xFF;
    }
    // The time limit covers both refusals. Working through 3.6 billion samples would take longer,
    // so it shows that the header alone decides.
    const auto start = std::chrono::steady_clock::now();
    {
        LimitSetting lowered(65536);
        const HLError error = Raised([&] { Decode("/DCTDecode", jpeg); });
        EXPECT_EQ(error.GetCode(), FormatErr);
        EXPECT_STREQ(error.GetDetail(), "DCTDecode: output limit exceeded");
    }
    // 3.6 GB of samples are over the default limit too.
    EXPECT_EQ(Raised([&] { Decode("/DCTDecode", jpeg); }).GetCode(), FormatErr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    // Just over a lowered limit: 300 x 300 of one component is 90000 bytes.
    Bytes small = TestJPEG::Make(Ramp(300, 300, 1), 300, 300, 1, false);
    {
        LimitSetting lowered(89999);
        EXPECT_EQ(Raised([&] { Decode("/DCTDecode", small); }).GetCode(), FormatErr);
    }
    {
        // The limit is inclusive: 90000 bytes pass at 90000 and fail at 89999.
        LimitSetting lowered(90000);
        EXPECT_EQ(Decode("/DCTDecode", small).size(), 90000u);
        // The limit is libjpeg's memory ceiling too: a progressive frame of the same size keeps
        // all its coefficients (two bytes a sample) and is refused by libjpeg itself.
        const HLError error = Raised([&] { Decode("/DCTDecode", TestJPEG::Make(Ramp(300, 300, 1), 300, 300, 1, true)); });
        // The code tells who refused: FormatErr is the filter's own check of the output size,
        // PDFError an error passed on from libjpeg. The coefficients need 300 * 300 * 2 = 180000
        // bytes, twice the limit.
        EXPECT_EQ(error.GetCode(), PDFError);
    }
    // The lowered limit has gone with its scope, and the same progressive image decodes.
    EXPECT_EQ(Decode("/DCTDecode", TestJPEG::Make(Ramp(300, 300, 1), 300, 300, 1, true)).size(), 90000u);
}

TEST(PDFImageCodecs, JPEGEncoderRefusesDataThatDoNotFitItsImage)
{
    const std::string image = "<< /Width 4 /Height 2 /ColorSpace /DeviceGray >>";
    // The image needs 4 * 2 = 8 bytes. Nine arrive as pieces of 7 and 2, one too many; with seven
    // the image is still incomplete at the end.
    EXPECT_EQ(Raised([&] { Encode("/DCTDecode", image, Bytes(9, 1)); }).GetCode(), FormatErr);
    EXPECT_EQ(Raised([&] { Encode("/DCTDecode", image, Bytes(7, 1)); }).GetCode(), FormatErr);
    // Not set up (an Indexed image): the encoder has no image to write.
    EXPECT_EQ(Raised([&] { Encode("/DCTDecode", "<< /Width 4 /Height 2 /ColorSpace [/Indexed /DeviceGray 1 <00ff>] >>",
                                 Bytes(8, 1)); })
                  .GetCode(),
              FormatErr);
    // Nothing written, nothing stored.
    EXPECT_TRUE(Encode("/DCTDecode", image, Bytes()).empty());
}

// Puts one CMYK raster on a page three times, stored with three filters, and compares the rendered
// results. They all pass through the renderer's colour conversion, so differences come from the
// codecs and not from how CMYK is turned into RGB.
TEST(PDFImageCodecs, JPEGAndJPEG2000PagesRenderLikeTheFlatePage)
{
    if (!RunQuietly("command -v pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    using namespace PDFFileBuilderTest;
    const Bytes cmyk = Ramp(16, 16, 4);
    const std::string raw(cmyk.begin(), cmyk.end());
    PDFFileBuilder file;
    file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    file.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    file.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 48 16] /Contents 4 0 R"
                   " /Resources << /XObject << /A 5 0 R /B 6 0 R /C 7 0 R >> >> >>");
    // Each matrix scales the unit square to 16 x 16 points and moves it to x = 0, 16 or 32, one
    // point for each image pixel.
    file.Stream(4, "", "q 16 0 0 16 0 0 cm /A Do Q q 16 0 0 16 16 0 cm /B Do Q q 16 0 0 16 32 0 cm /C Do Q");
    const std::string image = "/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceCMYK /BitsPerComponent 8";
    file.Stream(5, image, raw);
    file.Stream(6, image, raw);
    file.Stream(7, image, raw);
    std::vector<std::string> lines{PDFFileBuilder::FreeHead()};
    // The free entry for object 0 and seven objects make the eight entries that /Size announces.
    for (int32_t n = 1; n <= 7; ++n)
        lines.push_back(file.Line(n));
    file.StartXRef(file.Table({{0, lines}}, "<< /Size 8 /Root 1 0 R >>"));

    PDFDoc doc;
    OpenText(doc, file.text);
    // The plain samples go out through the writer's encode chains.
    const struct
    {
        int32_t number;
        const char* filter;
    } images[] = {{5, "DCTDecode"}, {6, "FlateDecode"}, {7, "JPXDecode"}};
    for (const auto& i : images) {
        PDFObj stream = doc.GetObject(i.number);
        // The dictionary now names a filter while the data set below are still plain; the writer
        // does the encoding. The names are interned in the global table because the predefined
        // keys are used with them.
        stream.Set(PDFPredefinedName(kPDFName_Filter), PDFObj::MakeName(PDFNameIntern(HLString(i.filter), nullptr), true));
        stream.Set(PDFPredefinedName(kPDFName__HL_DCTQUALITY), PDFObj(90));
        stream.SetStreamData(new HLBuffer(raw.data(), static_cast<uint32_t>(raw.size())), true, false);
        // The writer puts in the length of the encoded data.
        stream.Set(PDFPredefinedName(kPDFName_Length), PDFObj(-1));
    }
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    out->SetMode(3);
    doc.Write(out.GetPtr(), 0);
    uint32_t size = 0;
    const uint8_t* data = out->GetData(&size);
    const std::string written(reinterpret_cast<const char*>(data), size);
    ASSERT_NE(written.find("/DCTDecode"), std::string::npos);
    ASSERT_NE(written.find("/JPXDecode"), std::string::npos);
    // The quality key is an instruction to the writer and must not reach the file. It was set on
    // all three images, whatever their filter.
    EXPECT_EQ(written.find("_HL_DCTQUALITY"), std::string::npos);

    HLScratchFolder folder;
    const std::string pdf = folder.Write("page.pdf", written);
    // At 72 dots per inch a point is a pixel, so the page comes out as 48 x 16. With -singlefile
    // the name gets no page number, which is why page.ppm can be read below.
    ASSERT_TRUE(RunQuietly("pdftoppm -r 72 -singlefile '" + pdf + "' '" + folder.Path("page") + "'"));
    int32_t width = 0, height = 0, channels = 0;
    const Bytes pixels = PixelsOfPNM(ReadFile(folder.Path("page.ppm")), width, height, channels);
    ASSERT_EQ(width, 48);
    ASSERT_EQ(height, 16);
    ASSERT_EQ(pixels.size(), 48u * 16u * 3u);
    // Left the JPEG image, in the middle the Flate one, right the JPEG 2000 one (lossless).
    int jpeg = 0, jpx = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                // The lossless middle image is the reference. For x = 2, y = 1 and c = 0 it is at
                // (48 + 2 + 16) * 3 = 198, its neighbours at 150 and 246.
                const int flate = pixels[(y * 48 + x + 16) * 3 + c];
                jpeg = std::max(jpeg, std::abs(int(pixels[(y * 48 + x) * 3 + c]) - flate));
                jpx = std::max(jpx, std::abs(int(pixels[(y * 48 + x + 32) * 3 + c]) - flate));
            }
    EXPECT_LE(jpeg, 4);
    EXPECT_LE(jpx, 1);
    // The two halves differ from a blank page: the images are there.
    EXPECT_NE(pixels[0], 255);
}

// The sizes include a single pixel, dimensions that are not multiples of a block, and 70 x 40;
// lossless coding must return the same bytes for each.
TEST(PDFImageCodecs, JPEG2000RoundTripsAreLossless)
{
    const struct
    {
        const char* space;
        int32_t width, height, channels;
    } cases[] = {{"/DeviceRGB", 13, 9, 3}, {"/DeviceCMYK", 16, 16, 4}, {"/DeviceGray", 5, 3, 1}, {"/DeviceRGB", 70, 40, 3}, {"/DeviceGray", 1, 1, 1}};
    for (const auto& c : cases) {
        const Bytes samples = Ramp(c.width, c.height, c.channels);
        const std::string image = "<< /Width " + std::to_string(c.width) + " /Height " + std::to_string(c.height) +
                                  " /ColorSpace " + c.space + " >>";
        const Bytes stored = Encode("/JPXDecode", image, samples);
        // Twelve bytes is the length of the signature box that starts a JP2 file. The text checked
        // next is that box's type, so the encoder writes the boxed format and not a bare code
        // stream.
        ASSERT_GT(stored.size(), 12u) << c.space;
        EXPECT_TRUE(Contains(stored, "jP  ")) << c.space;
        EXPECT_EQ(Decode("/JPXDecode", stored), samples) << c.space;
    }
    // Five bytes for an image of four are refused, as in the JPEG encoder.
    EXPECT_EQ(Raised([&] { Encode("/JPXDecode", "<< /Width 2 /Height 2 /ColorSpace /DeviceGray >>", Bytes(5, 1)); }).GetCode(),
              FormatErr);
}

TEST(PDFImageCodecs, JPEG2000ReadsAFileOfAnotherEncoder)
{
    if (!RunQuietly("command -v opj_compress") || !RunQuietly("command -v opj_decompress"))
        GTEST_SKIP() << "opj_compress or opj_decompress is not installed";
    HLScratchFolder folder;
    const Bytes rgb = Ramp(40, 33, 3);
    const std::string ppm = "P6\n40 33\n255\n" + std::string(rgb.begin(), rgb.end());
    const std::string in = folder.Write("in.ppm", ppm);
    // The suffix decides what opj_compress writes: .jp2 is the boxed file, .j2k the bare code
    // stream. The decoder has to recognise both from the data.
    for (const char* suffix : {".jp2", ".j2k"}) {
        const std::string out = folder.Path(std::string("out") + suffix);
        ASSERT_TRUE(RunQuietly("opj_compress -i '" + in + "' -o '" + out + "'")) << suffix;
        const std::string file = ReadFile(out);
        const Bytes stored(file.begin(), file.end());
        // opj_compress is lossless by default.
        EXPECT_EQ(Decode("/JPXDecode", stored), rgb) << suffix;
        // The first third of the file; a partly decoded picture must not be returned as if it were
        // whole.
        const Bytes truncated(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(stored.size() / 3));
        testing::internal::CaptureStderr();
        const HLError error = Raised([&] { Decode("/JPXDecode", truncated); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(error.GetCode(), PDFError) << suffix;
    }
    // And the other way: what the encoder writes, the other decoder reads back unchanged.
    const Bytes ours = Encode("/JPXDecode", "<< /Width 40 /Height 33 /ColorSpace /DeviceRGB >>", rgb);
    const std::string written = folder.Write("ours.jp2", std::string(ours.begin(), ours.end()));
    ASSERT_TRUE(RunQuietly("opj_decompress -i '" + written + "' -o '" + folder.Path("ours.ppm") + "'"));
    int32_t width = 0, height = 0, channels = 0;
    EXPECT_EQ(PixelsOfPNM(ReadFile(folder.Path("ours.ppm")), width, height, channels), rgb);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 33);
}

TEST(PDFImageCodecs, JPEG2000DecodingHoldsNoMoreThanTheDecodeBound)
{
    // 121 bytes of a flat 1000 x 1000 grey image: the output alone would fit the bound, but not
    // OpenJPEG's 32-bit samples besides it.
    const std::string hostile = TestDataFolder() + "/hostile/";
    const std::string text = ReadFile(hostile + "jpx_flat_1000x1000.j2k");
    const Bytes flat(text.begin(), text.end());
    ASSERT_EQ(flat.size(), 121u);
    // Works on its own copy and returns it, so calls can be nested while flat stays as it is. The
    // value is stored high byte first: 0x01020304 becomes 01 02 03 04.
    auto put32 = [](Bytes bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (24 - 8 * i));
        return bytes;
    };
    // Offsets in the size marker: image width 8, height 12, tile width 24, tile height 28.
    const struct
    {
        Bytes stream;
        const char* what;
    } refused[] = {
        {flat, "flat 1000 x 1000"},
        {put32(put32(flat, 24, 1), 28, 1), "a million tiles of one pixel"},
        {put32(put32(put32(put32(flat, 8, 0xFFFFFFFF), 12, 0xFFFFFFFF), 24, 0xFFFFFFFF), 28, 0xFFFFFFFF),
         "2^32 - 1 squared"},
        {put32(put32(flat, 8, 0xFFFFFFFF), 12, 0xFFFFFFFF), "2^32 - 1 squared in tiles of 1000"},
    };
    // The variants separate the ways a size can ask for too much memory: a large image, a large
    // number of tiles, and dimensions whose product overflows 32 bits. The bound is computed from
    // the stream's length, so a few bytes cannot claim much.
    for (const auto& c : refused) {
        HLError error;
        // The error is assigned inside the measured call because the call itself returns the peak.
        const int64_t peak = HLHeapPeakDuring([&] { error = Raised([&] { Decode("/JPXDecode", c.stream); }); });
        EXPECT_EQ(error.GetCode(), FormatErr) << c.what;
        EXPECT_STREQ(error.GetDetail(), "JPXDecode: output limit exceeded") << c.what;
        EXPECT_LE(peak, HLHeapBoundFor(int64_t(c.stream.size()))) << c.what;
    }
    // The same image as a page's image: refused as the code stream is, within the file's bound.
    const std::string pdf = ReadFile(hostile + "jpx_flat_image.pdf");
    HLError error;
    const int64_t peak = HLHeapPeakDuring([&] {
        error = Raised([&] {
            // The document is created and destroyed inside the measurement, so parsing the file
            // counts towards the bound as well.
            PDFDoc doc;
            PDFFileBuilderTest::OpenText(doc, pdf);
            HLObjectPtr<HLPixMap> map(PDFImageToPixMap(doc.GetObject(6)), true);
        });
    });
    EXPECT_EQ(error.GetCode(), FormatErr);
    EXPECT_STREQ(error.GetDetail(), "JPXDecode: output limit exceeded");
    EXPECT_LE(peak, HLHeapBoundFor(int64_t(pdf.size())));

    // Flat images of our encoder, a few hundred bytes each, from those the bound admits to those
    // it refuses: whichever the answer, decoding holds no more than the bound.
    int32_t decoded = 0, limited = 0;
    for (int32_t side : {64, 200, 280, 320, 400, 600}) {
        for (int32_t channels : {1, 3}) {
            const Bytes samples(size_t(side) * side * channels, 90);
            const std::string image = "<< /Width " + std::to_string(side) + " /Height " + std::to_string(side) +
                                      (channels == 1 ? " /ColorSpace /DeviceGray >>" : " /ColorSpace /DeviceRGB >>");
            // Encoding happens outside the measurement; only decoding is held to the bound.
            const Bytes stored = Encode("/JPXDecode", image, samples);
            Bytes back;
            const int64_t used = HLHeapPeakDuring([&] {
                // The error is caught inside the measured function, so the peak is returned for
                // refused images too. An HLError with another text still fails the test.
                try {
                    back = Decode("/JPXDecode", stored);
                    ++decoded;
                    EXPECT_EQ(back, samples) << side << " " << channels;
                } catch (const HLError& e) {
                    ++limited;
                    EXPECT_STREQ(e.GetDetail(), "JPXDecode: output limit exceeded") << side << " " << channels;
                }
            });
            EXPECT_LE(used, HLHeapBoundFor(int64_t(stored.size()))) << side << " " << channels;
        }
    }
    // At least three images on each side. Without these counts the loop would also pass if the
    // decoder refused everything, or if no image reached the bound.
    EXPECT_GT(decoded, 2);
    EXPECT_GT(limited, 2);
}

TEST(PDFImageCodecs, PredictorRowsOfAShortStreamHoldOnlyItsData)
{
    // Twelve bytes of Flate data under PNG rows of 268435455 columns: one short row, 1 2 3.
    const Bytes deflated{0x78, 0xda, 0x63, 0x62, 0x64, 0x62, 0x06, 0x00, 0x00, 0x16, 0x00, 0x09};
    Bytes out;
    // A buffer for one full row with its filter byte would take 268435456 bytes, 256 MiB. The peak
    // shows that the row grows with the data that arrive instead, and the result is not padded to
    // the row length.
    const int64_t peak = HLHeapPeakDuring(
        [&] { out = Decode("/FlateDecode", deflated, "<< /Predictor 12 /Columns 268435455 >>"); });
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
    EXPECT_LE(peak, HLHeapBoundFor(int64_t(deflated.size())));
}

TEST(PDFImageCodecs, JPEG2000FramesBeyondTheDecodeLimitAreRefused)
{
    // Small enough that the decoder's 32-bit samples fit the bound of its few bytes as well.
    const Bytes flat(300 * 300, 7);
    const Bytes stored = Encode("/JPXDecode", "<< /Width 300 /Height 300 /ColorSpace /DeviceGray >>", flat);
    // Keeps the test meaningful: the stored data are below the limit set next, so the refusal must
    // come from the 90000 bytes of output.
    ASSERT_LT(stored.size(), 65536u);
    EXPECT_EQ(Decode("/JPXDecode", stored), flat);
    LimitSetting lowered(65536);
    const HLError error = Raised([&] { Decode("/JPXDecode", stored); });
    EXPECT_EQ(error.GetCode(), FormatErr);
    EXPECT_STREQ(error.GetDetail(), "JPXDecode: output limit exceeded");
    // Under the lowered limit, data that are no JPEG 2000 at all still give the decoder's error
    // and not the limit's.
    EXPECT_EQ(Raised([&] { Decode("/JPXDecode", Bytes{1, 2, 3}); }).GetCode(), PDFError);
}

TEST(PDFImageCodecs, JPEG2000ImagesDeliverTheComponentsOfTheirColourSpace)
{
    using namespace PDFImageCodecsTest;
    // An 8 x 8 DeviceRGB image whose code stream carries a fourth, opacity channel, and no
    // SMaskInData: the image's data are the three colour planes, 192 bytes.
    const std::string pdf = ReadFile(TestDataFolder() + "/pdf/jpx_rgb_with_alpha_channel.pdf");
    PDFDoc doc;
    PDFFileBuilderTest::OpenText(doc, pdf);
    PDFObj image = doc.GetObject(5);
    ASSERT_EQ(image.GetKind(), kPDFStream);
    // 8 * 8 * 3 = 192: the fourth channel has been dropped by the time the stream is read.
    const Bytes colour = ReadAll(image.GetStreamData(2, 0));
    EXPECT_EQ(colour.size(), 192u);
    HLObjectPtr<HLPixMap> map(PDFImageToPixMap(image), true);
    ASSERT_TRUE(map.GetPtr());
    ASSERT_EQ(map->GetImageBytes(), 192);
    // The pointer is used before Unlock, which ends the access that GetAllData began.
    const uint8_t* pixels = map->GetAllData();
    EXPECT_EQ(Bytes(pixels, pixels + 192), colour);
    map->Unlock();
    if (RunQuietly("command -v opj_decompress") && RunQuietly("command -v qpdf")) {
        // opj_decompress writes the planes one after the other: its first three, interleaved.
        HLScratchFolder folder;
        const std::string stored = folder.Path("image.jp2");
        // --raw-stream-data gives the stored bytes without decoding them, so the other decoder
        // gets the same input. The parentheses keep the inner redirection apart from the one that
        // RunQuietly appends.
        ASSERT_TRUE(RunQuietly("(qpdf --show-object=5 --raw-stream-data '" + TestDataFolder() +
                               "/pdf/jpx_rgb_with_alpha_channel.pdf' > '" + stored + "')"));
        ASSERT_TRUE(RunQuietly("opj_decompress -i '" + stored + "' -o '" + folder.Path("planes.raw") + "'"));
        const std::string planes = ReadFile(folder.Path("planes.raw"));
        ASSERT_EQ(planes.size(), 4u * 64u);
        Bytes expected;
        // Turns planes into interleaved pixels: sample 5 of plane 2 is at 2 * 64 + 5 = 133 and
        // goes to 5 * 3 + 2 = 17.
        for (size_t pixel = 0; pixel < 64; ++pixel)
            for (size_t plane = 0; plane < 3; ++plane)
                expected.push_back(static_cast<uint8_t>(planes[plane * 64 + pixel]));
        EXPECT_EQ(colour, expected);
        // The opacity plane is not a copy of a colour plane, so leaving it out shows.
        EXPECT_NE(planes.substr(192), planes.substr(128, 64));
    }

    // With SMaskInData the opacity channel stays in the data; a frame larger than the image the
    // dictionary describes is refused before it is decoded.
    const PDFName smaskInData = doc.GetName("SMaskInData");
    // The stream's own dictionary is changed, and the next GetStreamData builds its chain from the
    // new value: 8 * 8 * 4 = 256 bytes.
    image.GetStreamDict().Set(smaskInData, PDFObj(1));
    EXPECT_EQ(ReadAll(image.GetStreamData(2, 0)).size(), 256u);
    // An explicit 0 behaves like the missing entry.
    image.GetStreamDict().Set(smaskInData, PDFObj(0));
    EXPECT_EQ(ReadAll(image.GetStreamData(2, 0)), colour);
    // The code stream still holds a frame 8 wide, now twice what the dictionary says.
    image.GetStreamDict().Set(doc.GetName("Width"), PDFObj(4));
    const HLError larger = Raised([&] { ReadAll(image.GetStreamData(2, 0)); });
    EXPECT_EQ(larger.GetCode(), PDFError);
    EXPECT_STREQ(larger.GetDetail(), "JPXDecode: frame larger than the image");

    // A three-component image under its DeviceRGB dictionary comes out as it went in; a
    // one-component one under DeviceGray too.
    for (const auto& [space, channels] : {std::pair<const char*, int32_t>{"/DeviceRGB", 3}, {"/DeviceGray", 1}}) {
        const Bytes samples = Ramp(8, 8, channels);
        const std::string entries = std::string("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace ") +
                                    space + " /BitsPerComponent 8 /Filter /JPXDecode";
        // The same entries configure the encoder and describe the stream in the file, so the two
        // cannot drift apart.
        const Bytes stored = Encode("/JPXDecode", "<< " + entries + " >>", samples);
        const std::string data(stored.begin(), stored.end());
        const std::string file =
            PDFTestFiles::FileOf({"<< /Type /Catalog >>", PDFTestFiles::StreamObject(entries, data)});
        // The catalog is object 1 and the image object 2, in the order of the list above.
        PDFDoc plain;
        PDFFileBuilderTest::OpenText(plain, file);
        EXPECT_EQ(ReadAll(plain.GetObject(2).GetStreamData(2, 0)), samples) << space;
    }
}
