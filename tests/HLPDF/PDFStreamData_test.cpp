/*
 * Checks how stream objects hand out, decode, encode and compare their data, and how the filter
 * chains behind them are built. Small helpers make dictionaries, names and streams, either as a
 * window into a source or as a buffer in memory, and most tests then go through Data, which calls
 * GetStreamData and reads the result to its end. Expected bytes come from zlib, from predictors
 * worked out in the test, or from qpdf. Some tests change state shared by the whole process,
 * namely the module registry and the global DecodeLimitBytes, and must put it back before the next
 * test runs.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "../HLIO/HLScratchFolder.h"
#include "../HLPixMap/HLPixMapTestClasses.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLImageCodecFilters.h"
#include "HLIO/HLLZWFilter.h"
#include "HLIO/HLLZWTestSupport.h"
#include "HLIO/HLPredictorFilter.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFileBuilder.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFToolChecks.h"
#include "HLTestSupport.h"
#include "HLTools/HLModuleMgr.h"

namespace PDFStreamDataTest {

PDFName Name(const char* text)
{
    return PDFNameIntern(HLString(text), nullptr);
}

PDFObj NameObj(const char* text)
{
    return PDFObj::MakeName(Name(text), false);
}

// The order of the names is kept and matters: a decode chain applies the filters from first to
// last.
PDFObj NameArray(std::initializer_list<const char*> names)
{
    PDFObj array = PDFObj::MakeArray(0);
    for (const char* n : names)
        array.Append(NameObj(n));
    return array;
}

std::string Compress(const std::string& data)
{
    // For zlib, size is the room available on the way in and the length used on the way out.
    // compressBound gives enough room for the worst case, and the string is then cut to the real
    // length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size())),
              Z_OK);
    out.resize(size);
    return out;
}

// The new buffer is returned with one reference, which the caller has to hand on or hold.
HLBuffer* Buffer(const std::string& bytes)
{
    return new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A stream as read from a file: a window of the Length bytes at the start offset of a source.
PDFObj FileStream(const std::string& source, int64_t start, PDFObj dict, bool encoded)
{
    return PDFObj::MakeStream(Buffer(source), true, start, encoded, dict, PDFObj(), 0, false);
}

// A stream made in memory, Length -1.
PDFObj MemoryStream(const std::string& data, PDFObj dict, bool encoded)
{
    // A PDFObj dictionary is a handle to shared contents, so this Length also shows up in the
    // dictionary that the caller passed in.
    dict.Set(PDFPredefinedName(kPDFName_Length), PDFObj(-1));
    PDFObj stream = FileStream("", 0, dict, encoded);
    // The data set here replaces the empty source. It is also what makes Length -1 acceptable: a
    // stream that still reads from its source is refused with a negative Length.
    stream.SetStreamData(Buffer(data), true, encoded);
    return stream;
}

PDFObj Dict(std::initializer_list<std::pair<const char*, PDFObj>> entries)
{
    PDFObj dict = PDFObj::MakeDict(0);
    for (const auto& [key, value] : entries)
        dict.Set(Name(key), value);
    return dict;
}

std::string ReadAll(HLStream* stream)
{
    // Takes over the caller's reference. A caller that wants to keep using its stream must call
    // AddRef first, as the writing tests do.
    HLObjectPtr<HLStream> held(stream, true);
    EXPECT_TRUE(stream);
    if (!stream)
        return {};
    const HLArray<uint8_t> bytes = HLStreamReadAllBytes(stream, 0);
    // The address of the first byte is taken only when there is one; no data gives an empty
    // string.
    return bytes.GetCount() ? std::string(reinterpret_cast<const char*>(&bytes[0]), bytes.GetCount()) : std::string();
}

// Mode 0 asks for the bytes as stored and mode 2 for the decoded ones. The flags allow other
// sources, such as an external file.
std::string Data(const PDFObj& stream, int32_t mode, int32_t flags = 0)
{
    return ReadAll(stream.GetStreamData(mode, flags));
}

// Checks the detail text as well as the code, since many different faults share the code PDFError.
void ExpectPDFError(const HLError& e, const char* text)
{
    EXPECT_EQ(e.GetCode(), PDFError);
    EXPECT_STREQ(e.GetDetail(), text);
}

// Module spies: the decoders of the engine that record what the chains hand them.
struct Calls
{
    // Holds one entry per SetEarlyChange call, so an empty list means that a chain left the
    // decoder's own setting alone.
    std::vector<int> earlyChange;
    // Each row holds the arguments of one SetParameters call in the order predictor, colours,
    // columns, bits.
    std::vector<std::vector<int>> parameters;
} gCalls;

// Records the call and passes it on to the real decoder, so a chain built with it still decodes.
class SpyLZW : public LZWDecode
{
public:
    void SetEarlyChange(int32_t e) override
    {
        gCalls.earlyChange.push_back(e);
        LZWDecode::SetEarlyChange(e);
    }
};

// As it derives from the engine's class, a DynamicCast to PredictorDecode still recognises it.
class SpyPredictor : public PredictorDecode
{
public:
    void SetParameters(int32_t p, int32_t c, int32_t n, int32_t b) override
    {
        gCalls.parameters.push_back({p, c, n, b});
        PredictorDecode::SetParameters(p, c, n, b);
    }
};

// Puts the built-in modules back however the test ends.
struct SpyModules
{
    SpyModules()
    {
        // Clears what an earlier user of the spies recorded, before new calls can arrive.
        gCalls = {};
        HLGetModuleMgr()->RegisterModule(HLCreateFilterModule<SpyLZW>, HLReleaseFilterModule, "LZWDecode", "spy");
        HLGetModuleMgr()->RegisterModule(HLCreateFilterModule<SpyPredictor>, HLReleaseFilterModule, "PredictorDecode",
                                         "spy");
    }
    // Registering the built-in modules again replaces the spies. Being in the destructor, it also
    // runs when a failed ASSERT leaves the test early.
    ~SpyModules() { HLRegisterInternalModules(*HLGetModuleMgr()); }
};

const std::string kLZWExample("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9);

TEST(PDFStreamData, ReadingModesAndTheirErrors)
{
    // Made in memory, Length -1: the whole buffer from its start, also after it was read.
    PDFObj memory = MemoryStream("whole data", PDFObj::MakeDict(0), false);
    // Read twice from one object: the second read has to start at the beginning again and not
    // where the first one stopped.
    EXPECT_EQ(Data(memory, 1), "whole data");
    EXPECT_EQ(Data(memory, 2), "whole data");
    // Read from a file: a window; Length 0 gives nothing, a negative Length is refused.
    const std::string file = "xxxHELLOyyy";
    PDFObj length5 = Dict({{"Length", PDFObj(5)}});
    // The window starts at offset 3 and is 5 bytes long, so the x before it and the y after it
    // must not appear.
    EXPECT_EQ(Data(FileStream(file, 3, length5, false), 2), "HELLO");
    EXPECT_EQ(Data(FileStream(file, 3, Dict({{"Length", PDFObj(0)}}), false), 2), "");
    ExpectPDFError(Raised([&] { FileStream(file, 3, Dict({{"Length", PDFObj(-1)}}), false).GetStreamData(1, 0); }),
                   "Invalid stream Length");
    // A missing Length is reported as a missing number, with a different text from that for a
    // negative one.
    ExpectPDFError(Raised([&] { FileStream(file, 3, PDFObj::MakeDict(0), false).GetStreamData(2, 0); }),
                   "pdfErrExpectedNumber");
    // Plain bytes under a Filter cannot be had as stored.
    PDFObj plainFiltered = MemoryStream("plain", Dict({{"Filter", NameObj("FlateDecode")}}), false);
    // Mode 0 would have to return Flate data, but the stream holds plain bytes, so the call fails.
    // The other two modes return the bytes untouched.
    EXPECT_EQ(Raised([&] { plainFiltered.GetStreamData(0, 0); }).GetCode(), UndefProc);
    EXPECT_EQ(Data(plainFiltered, 2), "plain");
    EXPECT_EQ(Data(plainFiltered, 1), "plain");
    // Filter has to be a name or an array of names. A number gives the error for a bad filter
    // name, while an unknown name is reported together with that name.
    ExpectPDFError(Raised([&] { MemoryStream("x", Dict({{"Filter", PDFObj(5)}}), true).GetStreamData(2, 0); }),
                   "pdfErrBadFilterName");
    ExpectPDFError(Raised([&] { MemoryStream("x", Dict({{"Filter", NameObj("Foo")}}), true).GetStreamData(2, 0); }),
                   "Filter not available: Foo");
    // Encoded bytes as stored, and decoded.
    PDFObj hex = MemoryStream("48 49>", Dict({{"Filter", NameObj("AHx")}}), true);
    // As stored, the data keeps the space and the closing > that the hex decoder consumes.
    EXPECT_EQ(Data(hex, 0), "48 49>");
    EXPECT_EQ(Data(hex, 2), "HI");
}

TEST(PDFStreamData, KnownAnswersThroughTheChains)
{
    PDFObj lzw = MemoryStream(kLZWExample, Dict({{"Filter", NameObj("LZWDecode")}}), true);
    EXPECT_EQ(Data(lzw, 2), "-----A---B");

    // Rows of 3 columns, 1 colour, 8 bits, predicted and then compressed.
    const std::string rows[] = {std::string("\x10\x20\x30", 3), std::string("\x15\x20\x2F", 3),
                                std::string("\xFF\x00\x80", 3)};
    const std::string plain = rows[0] + rows[1] + rows[2];
    // The Paeth rule picks whichever of left, above and upper left is nearest to left + above -
    // upper left. Ties go to left first and then to above; another order would give differences
    // that the decoder does not undo.
    auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    std::string up, paethRows, tiff;
    // The row above the first one counts as all zeros.
    std::string above(3, '\0');
    for (const std::string& row : rows) {
        // PNG rows start with a tag byte, 2 for Up and 4 for Paeth. TIFF rows have none, so
        // nothing is added to tiff here.
        up += '\x02';
        paethRows += '\x04';
        for (int i = 0; i < 3; ++i) {
            const auto x = static_cast<uint8_t>(row[i]);
            // Differences wrap modulo 256: in the third row the middle column is 0x00 - 0x20,
            // stored as 0xE0.
            up += static_cast<char>(x - static_cast<uint8_t>(above[i]));
            const int a = i ? static_cast<uint8_t>(row[i - 1]) : 0, b = static_cast<uint8_t>(above[i]),
                      c = i ? static_cast<uint8_t>(above[i - 1]) : 0;
            paethRows += static_cast<char>(x - paeth(a, b, c));
            // The first column is stored as it is and the others as the difference from the left:
            // 10 20 30 (hex) becomes 10 10 10.
            tiff += static_cast<char>(x - (i ? static_cast<uint8_t>(row[i - 1]) : 0));
        }
        above = row;
    }
    struct Case { int predictor; std::string data; };
    for (const Case& c : {Case{12, up}, Case{14, paethRows}, Case{2, tiff}}) {
        // Colors and BitsPerComponent are left out, so the rows also depend on the defaults of 1
        // and 8.
        PDFObj parms = Dict({{"Predictor", PDFObj(c.predictor)}, {"Columns", PDFObj(3)}});
        PDFObj stream = MemoryStream(Compress(c.data), Dict({{"Filter", NameObj("FlateDecode")}, {"DecodeParms", parms}}),
                                     true);
        EXPECT_EQ(Data(stream, 2), plain) << c.predictor;
    }

    // In array order: the hex text is decoded first, then inflated.
    std::string hex;
    // The loop variable is unsigned, so that shifting a byte above 0x7f still gives a digit index
    // from 0 to 15.
    for (unsigned char b : Compress("array order")) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    PDFObj twoStages = MemoryStream(hex + ">", Dict({{"Filter", NameArray({"ASCIIHexDecode", "FlateDecode"})}}), true);
    EXPECT_EQ(Data(twoStages, 2), "array order");
}

TEST(PDFStreamData, ParametersReachTheRightStages)
{
    SpyModules spies;
    PDFObj columns = Dict({{"Columns", PDFObj(100)}});
    // Builds a chain over an empty input and tells whether its last stage is a predictor. The
    // finished chain owns the input, so releasing the result is enough.
    auto chain = [](const PDFObj& filter, const PDFObj& params) {
        HLStream* input = Buffer("");
        HLStream* result = PDFBuildDecodeChain(input, filter, params, false, true);
        const bool predictor = result->DynamicCast("PredictorDecode") != nullptr;
        result->Release();
        return predictor;
    };
    // One dictionary for a two-element array goes to neither filter; for one element to its filter.
    EXPECT_FALSE(chain(NameArray({"FlateDecode", "LZWDecode"}), columns));
    // Even a predictor stage that was built and then dropped would have left an entry here.
    EXPECT_TRUE(gCalls.parameters.empty());
    EXPECT_TRUE(chain(NameArray({"FlateDecode"}), columns));
    ASSERT_EQ(gCalls.parameters.size(), 1u);
    // Only Columns was given; the other values are the defaults. A parameter dictionary brings in
    // the predictor stage even though Predictor is left at 1, which means no prediction.
    EXPECT_EQ(gCalls.parameters[0], (std::vector<int>{1, 1, 100, 8}));
    EXPECT_FALSE(chain(NameObj("Fl"), PDFObj::MakeDict(0)));
    // A parameter array is parallel to the filters.
    PDFObj parallel = PDFObj::MakeArray(0);
    // The null entry stands for the hex filter, which has no parameters. Without it, the
    // dictionary would belong to the wrong filter.
    parallel.Append(PDFObj());
    parallel.Append(Dict({{"Colors", PDFObj(3)}, {"BitsPerComponent", PDFObj(16)}}));
    EXPECT_TRUE(chain(NameArray({"ASCIIHexDecode", "LZW"}), parallel));
    // Colours and bits arrive at the LZW filter, while the predictor and the columns fall back to
    // 1.
    EXPECT_EQ(gCalls.parameters.back(), (std::vector<int>{1, 3, 1, 16}));

    // EarlyChange: 0 is handed over, 1 and 1.0 are not.
    for (const PDFObj& early : {PDFObj(0), PDFObj(1), PDFObj(1.0f)}) {
        // Cleared in each round, so that the check below sees the calls of one chain alone.
        gCalls.earlyChange.clear();
        chain(NameObj("LZWDecode"), Dict({{"EarlyChange", early}}));
        // The expected list is {0} for the integer 0 and empty for the other two values.
        EXPECT_EQ(gCalls.earlyChange, early.GetKind() == kPDFInteger && early.GetInt() == 0 ? std::vector<int>{0}
                                                                                           : std::vector<int>{});
    }
    // An unknown name without raise gives no chain; the caller keeps the input.
    HLObjectPtr<HLBuffer> kept(Buffer("k"), true);
    // The first filter of the array is known, so the failure comes when part of the chain may
    // already exist. A count of 1 afterwards shows that nothing of it still holds the input.
    EXPECT_EQ(PDFBuildDecodeChain(kept.Get(), NameArray({"AHx", "JPX"}), PDFObj(), false, false), nullptr);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

TEST(PDFStreamData, WritingEncodesPlainDataAndCopiesStoredData)
{
    // The bytes repeat with a period of 97 and take values from 0 to 96, which compresses well but
    // is not constant.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += static_cast<char>(i * 131 % 97);
    PDFObj plain = MemoryStream(text, Dict({{"Filter", NameObj("FlateDecode")}}), false);
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    out->SetMode(3);
    plain.WriteStreamData(out.Get(), true, 0);
    out->Seek(0, 0);
    // ReadAll releases the stream it is given. The extra reference keeps out valid, so its own
    // pointer can still release it later.
    const std::string packed = ReadAll((out->AddRef(), out.Get()));
    std::string restored(text.size(), '\0');
    uLongf size = static_cast<uLongf>(restored.size());
    // The output is inflated with zlib itself, so an error shared by the engine's encoder and
    // decoder could not hide.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(restored.data()), &size,
                         reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(restored.substr(0, size), text);

    // The same bytes are now marked as encoded, which turns the work around: writing them encoded
    // is a copy, and writing them plain means decoding.
    PDFObj stored = MemoryStream(packed, Dict({{"Filter", NameObj("FlateDecode")}}), true);
    EXPECT_EQ(Data(stored, 2), text);
    auto write = [&](bool encode) {
        HLObjectPtr<HLBuffer> target(new HLBuffer(), true);
        target->SetMode(3);
        stored.WriteStreamData(target.Get(), encode, 0);
        target->Seek(0, 0);
        return ReadAll((target->AddRef(), target.Get()));
    };
    // The result equals the stored bytes exactly, so they were not inflated and deflated again.
    EXPECT_EQ(write(true), packed);
    EXPECT_EQ(write(false), text);
}

TEST(PDFStreamData, FilterClassesAndAvailability)
{
    EXPECT_TRUE(PDFCheckRequiredFilters());
    HLGetModuleMgr()->UnregisterModule("JPXEncode");
    // The answers are kept in variables and checked after the built-in modules are registered
    // again, so the registry is whole before any result is judged.
    const bool withoutJPXEncode = PDFCheckRequiredFilters();
    // A module whose instance is of another class does not count.
    HLGetModuleMgr()->RegisterModule(HLCreateFilterModule<JPXDecode>, HLReleaseFilterModule, "JPXEncode", "wrong");
    // The name JPXEncode is registered at this point, but it creates a JPXDecode object, so
    // looking up the name alone would not notice.
    const bool withWrongClass = PDFCheckRequiredFilters();
    HLRegisterInternalModules(*HLGetModuleMgr());
    EXPECT_FALSE(withoutJPXEncode);
    EXPECT_FALSE(withWrongClass);
    EXPECT_TRUE(PDFCheckRequiredFilters());
    EXPECT_FALSE(PDFFilterClassAvailable("NoSuchFilter"));

    // One filter without a decoder makes the whole list unavailable, although the first one is
    // known.
    EXPECT_FALSE(MemoryStream("", Dict({{"Filter", NameArray({"FlateDecode", "CCITTFaxDecode"})}}), true).FiltersAvailable());
    // Abbreviated names count like the full ones, and a stream without any Filter has nothing that
    // could be unavailable.
    EXPECT_TRUE(MemoryStream("", Dict({{"Filter", NameArray({"FlateDecode", "RL", "A85"})}}), true).FiltersAvailable());
    EXPECT_TRUE(MemoryStream("", PDFObj::MakeDict(0), true).FiltersAvailable());
    PDFObj withNumber = NameArray({"FlateDecode"});
    withNumber.Append(PDFObj(5));
    // A number inside the array gives a different error from a number in place of the array.
    ExpectPDFError(Raised([&] { MemoryStream("", Dict({{"Filter", withNumber}}), true).FiltersAvailable(); }),
                   "pdfErrExpectedName");
    ExpectPDFError(Raised([&] { MemoryStream("", Dict({{"Filter", PDFObj(5)}}), true).FiltersAvailable(); }),
                   "pdfErrBadFilterName");
}

TEST(PDFStreamData, ExternalFilesAndPixelMapsOnlyWhenAllowed)
{
    HLScratchFolder scratch;
    // While this object lives there is no TIFF class, so a request for the pixel map below has to
    // fail with UndefProc.
    HLPixMapTest::WithoutTiffClass noTiff;
    const std::string path = scratch.Path("external.bin");
    // The unnamed stream is closed at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(path, std::ios::binary) << Compress("from the external file");
    // Length 3 belongs to the stream's own data "own". The external file is longer than that and
    // is still read whole.
    PDFObj dict = Dict({{"Length", PDFObj(3)},
                        {"F", PDFObj::MakeString(HLString(path.c_str()))},
                        {"FFilter", NameObj("FlateDecode")}});
    PDFObj stream = FileStream("own", 0, dict, true);
    EXPECT_EQ(Data(stream, 2, PDFStream::kDataExternal), "from the external file");
    // Without the flag the F entry is ignored. The stream's own bytes have no Filter entry, since
    // FFilter applies to the external file, and so they come back unchanged.
    EXPECT_EQ(Data(stream, 2, 0), "own");
    // Only a plain file: a folder is refused.
    dict.Set(Name("F"), PDFObj::MakeString(HLString(scratch.Path().c_str())));
    // The dictionary is shared with the stream, so the new F entry takes effect without making the
    // stream again.
    EXPECT_EQ(Raised([&] { stream.GetStreamData(2, PDFStream::kDataExternal); }).GetCode(), NotFound);

    PDFObj image = FileStream("pixels", 0, Dict({{"Length", PDFObj(6)}}), false);
    image.GetStreamDict().Set(PDFPredefinedName(kPDFName__HL_PIXMAP), PDFObj::MakeString(HLString("picture.tif")));
    EXPECT_EQ(Raised([&] { image.GetStreamData(2, PDFStream::kDataPixMap); }).GetCode(), UndefProc);
    // The same stream is readable without the flag: the pixel map entry alone does not redirect
    // the read.
    EXPECT_EQ(Data(image, 2, 0), "pixels");
}

TEST(PDFStreamData, DecodedSizeIsBounded)
{
    const std::string zeros(1 << 20, '\0');
    const std::string packed = Compress(zeros);
    PDFObj stream = MemoryStream(packed, Dict({{"Filter", NameObj("FlateDecode")}}), true);
    // Under the standing limit the full MiB is decoded, which shows that the errors below come
    // from the lower setting and not from the data.
    EXPECT_EQ(Data(stream, 2), zeros);
    const std::vector<uint8_t> lzwBytes = LZWEncode(zeros, 1);
    PDFObj lzw = MemoryStream(std::string(lzwBytes.begin(), lzwBytes.end()), Dict({{"Filter", NameObj("LZWDecode")}}), true);
    EXPECT_EQ(Data(lzw, 2), zeros);
    // The limit is global to the process. Both errors are caught and kept, and it is removed
    // before the checks; a limit left behind would also bound the streams of later tests.
    HLSetGlobalDouble("DecodeLimitBytes", 65536);
    HLError e = Raised([&] { Data(stream, 2); });
    HLError lzwLimit = Raised([&] { Data(lzw, 2); });
    HLRemoveGlobal("DecodeLimitBytes");
    EXPECT_EQ(e.GetCode(), FormatErr);
    EXPECT_EQ(lzwLimit.GetCode(), FormatErr);
    EXPECT_STREQ(lzwLimit.GetDetail(), "LZWDecode: output limit exceeded");
    // With the global value gone, the limit depends on the stored size: 2048 bytes may grow 2000
    // times, to 4096000.
    EXPECT_EQ(PDFDecodeLimit(2048), 4096000);
}

TEST(PDFStreamData, StreamsMadeInMemoryCompareTheirWholeData)
{
    struct Case { const char* left; const char* right; bool equal; const char* message; };
    // Positions count from 0. When one side is a prefix of the other, the position is the length
    // of the shorter one, so "abc" against "abcd" differs at 3.
    for (const Case& c : {Case{"same data", "same data", true, ""}, Case{"abc", "abd", false, "stream content at position 2"},
                          Case{"abc", "abcd", false, "stream content at position 3"}}) {
        HLString message;
        PDFObj left = MemoryStream(c.left, PDFObj::MakeDict(0), false);
        PDFObj right = MemoryStream(c.right, PDFObj::MakeDict(0), false);
        EXPECT_EQ(left.Compare(right, 1, 0, &message), c.equal) << c.left;
        // For equal streams the text of the message is left unchecked.
        if (!c.equal)
            EXPECT_EQ(message, HLString(c.message));
    }
}

TEST(PDFStreamData, EncodeChainsReadBackInArrayOrderAndKeysFallBackToAbbreviations)
{
    // The same array serves for writing and for reading back. Encoding has to apply it in reverse,
    // Flate first and hex last, so that decoding can follow the array order.
    PDFObj filters = NameArray({"AHx", "FlateDecode"});
    PDFObj plain = MemoryStream("round trip through two encoders", Dict({{"Filter", filters}}), false);
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    out->SetMode(3);
    plain.WriteStreamData(out.Get(), true, 0);
    out->Seek(0, 0);
    const std::string stored = ReadAll((out->AddRef(), out.Get()));
    // The closing > is the end mark of the hex filter, so hex was the outermost encoder and was
    // finished before the write returned.
    EXPECT_EQ(stored.back(), '>');
    EXPECT_EQ(Data(MemoryStream(stored, Dict({{"Filter", filters}}), true), 2), "round trip through two encoders");

    // Filters without an encoder: an error with raise, no chain without.
    HLObjectPtr<HLBuffer> target(new HLBuffer(), true);
    ExpectPDFError(Raised([&] { PDFBuildEncodeChain(target.Get(), NameObj("CCITTFaxDecode"), PDFObj(), true); }),
                   "Filter not available: CCITTFaxDecode");
    // Flate has an encoder and LZW has none, so the whole chain is given up. The count of 1 below
    // shows that the target still belongs to the caller alone.
    EXPECT_EQ(PDFBuildEncodeChain(target.Get(), NameArray({"Fl", "LZWDecode"}), PDFObj(), false), nullptr);
    EXPECT_EQ(target->GetRefCount(), 1);

    PDFObj image = Dict({{"W", PDFObj(7)}, {"Height", PDFObj(3)}});
    // Width is stored under its short key W and is found only when abbreviations are allowed. The
    // third lookup shows that the full key still works with them allowed.
    EXPECT_EQ(PDFGetImageKey(image, PDFPredefinedName(kPDFName_Width), true).GetInt(), 7);
    EXPECT_TRUE(PDFGetImageKey(image, PDFPredefinedName(kPDFName_Width), false).IsNull());
    EXPECT_EQ(PDFGetImageKey(image, PDFPredefinedName(kPDFName_Height), true).GetInt(), 3);
}

// The decoded data read to the end in blocks of the given size.
std::string ReadInBlocks(HLStream* stream, uint32_t block)
{
    // Takes over the reference, as ReadAll does. The block size is the point here: a decoder may
    // take another path when the caller's buffer is large.
    HLObjectPtr<HLStream> held(stream, true);
    std::string out;
    std::string chunk(block, '\0');
    for (uint32_t got = 1; got > 0;) {
        stream->Read(chunk.data(), block, &got);
        out.append(chunk.data(), got);
    }
    return out;
}

TEST(PDFStreamData, PredictedFlateImagesDecodeAsQpdfDecodesThem)
{
    if (!PDFExternalTools::HasTool("qpdf"))
        GTEST_SKIP() << "qpdf is needed";
    // Image data as encoders write them (PNG rows of every tag in a mixed order, TIFF
    // differences) at each depth, one to four colours, behind one Flate stage or two, stored in
    // a file: the engine's decode, read in small and in large blocks, is qpdf's. The TIFF rows
    // of packed samples fill whole bytes here, since qpdf clears a row's unused last bits that
    // the engine hands on as stored.
    struct Layout
    {
        int32_t predictor, colors, bits, columns;
        bool twoStages;
    };
    // The row widths include sizes that do not fill whole bytes, for example 9 columns of 3
    // colours at 4 bits, which is 108 bits.
    const Layout layouts[] = {
        {15, 3, 8, 61, false}, {12, 1, 16, 33, false}, {10, 3, 4, 9, false}, {11, 4, 2, 7, false},
        {13, 1, 1, 50, false}, {14, 2, 8, 17, true},   {2, 4, 8, 20, false},  {2, 1, 1, 16, false},
        {2, 2, 16, 11, false}, {2, 3, 4, 6, false},    {2, 1, 2, 32, true},
    };
    PDFFileBuilderTest::PDFFileBuilder file;
    file.Catalog();
    // These are the cross-reference lines of objects 0 to 3, so the first image becomes object 4.
    std::vector<std::string> lines = {file.FreeHead(), file.Line(1), file.Line(2), file.Line(3)};
    uint32_t seed = 3;
    int32_t number = 4;
    for (const Layout& l : layouts) {
        // Rows are rounded up to whole bytes: 108 bits take 14.
        const size_t rowBytes = (size_t(l.colors) * l.bits * l.columns + 7) / 8;
        std::string predicted;
        for (int32_t r = 0; r < 17; ++r) {
            // A PNG predictor value only says that rows carry tags; the tag of a row decides how
            // it is decoded. The formula gives 0, 3, 1, 4, 2 for the first five rows, whatever the
            // layout's predictor is.
            if (l.predictor >= 10)
                predicted += static_cast<char>((r * 3 + r / 5) % 5);
            for (size_t i = 0; i < rowBytes; ++i) {
                // A fixed seed makes the data the same in each run. The product wraps as unsigned
                // arithmetic, and the high byte is taken because the low bits of such a generator
                // repeat quickly.
                seed = seed * 1664525u + 1013904223u;
                predicted += static_cast<char>(seed >> 24);
            }
        }
        const std::string parms = "<< /Predictor " + std::to_string(l.predictor) + " /Colors " +
                                  std::to_string(l.colors) + " /BitsPerComponent " + std::to_string(l.bits) +
                                  " /Columns " + std::to_string(l.columns) + " >>";
        std::string stored = PDFToolChecks::Deflated(predicted);
        std::string entries = "/Filter /FlateDecode /DecodeParms " + parms;
        // The predictor belongs to the inner stage, which is decoded last. The parameter array
        // therefore has null for the outer Flate stage and the dictionary in second place.
        if (l.twoStages) {
            stored = PDFToolChecks::Deflated(stored);
            entries = "/Filter [/FlateDecode /FlateDecode] /DecodeParms [null " + parms + "]";
        }
        file.Stream(number, entries, stored);
        lines.push_back(file.Line(number));
        ++number;
    }
    // Size is one more than the highest object number, which is what number holds after the loop:
    // 15 for the eleven layouts.
    const int64_t xref = file.Table({{0, lines}}, "<< /Size " + std::to_string(number) + " /Root 1 0 R >>");
    file.StartXRef(xref);
    PDFToolChecks::TempFolder folder;
    const std::string path = folder.File("predicted.pdf");
    std::ofstream(path, std::ios::binary) << file.text;

    PDFDoc doc;
    doc.Open(new HLFile(HLFileSpec(HLString(path.c_str())), 1), true, false, false);
    for (int32_t n = 4; n < number; ++n) {
        const Layout& l = layouts[n - 4];
        SCOPED_TRACE("predictor " + std::to_string(l.predictor) + " colors " + std::to_string(l.colors) + " bits " +
                     std::to_string(l.bits));
        const std::string qpdf = PDFToolChecks::QpdfStreamData(path, n, false);
        // The 17 rows come out without their tag bytes. Checking the size first keeps an empty or
        // cut answer from the tool from being taken for the expected data.
        ASSERT_EQ(qpdf.size(), 17 * ((size_t(l.colors) * l.bits * l.columns + 7) / 8));
        const PDFObj image = doc.GetObject(n);
        // Reads the stream through ReadAll, while the next line asks for blocks larger than any of
        // these images.
        EXPECT_EQ(Data(image, 2), qpdf);
        EXPECT_EQ(ReadInBlocks(image.GetStreamData(2, 0), 1 << 20), qpdf);
    }
}

TEST(PDFStreamData, AChainOfFlateStagesSharesOneBoundAlsoInLargeReads)
{
    // 8 MiB of zeros deflated twice: each stage of the chain is bounded by the decode limit of
    // the stored size, and a read of 1 MiB blocks gets exactly that much before the error.
    const std::string stored = Compress(Compress(std::string(8 << 20, '\0')));
    const int64_t bound = PDFDecodeLimit(int64_t(stored.size()));
    // If the limit reached 8 MiB, the data would end before the limit did and the test would show
    // nothing.
    ASSERT_LT(bound, 8 << 20);
    PDFObj dict = Dict(
        {{"Filter", NameArray({"FlateDecode", "FlateDecode"})}, {"Length", PDFObj(int32_t(stored.size()))}});
    // Made as a stream read from a file, so Length gives the real stored size and not -1.
    const PDFObj stream = FileStream(stored, 0, dict, true);
    HLObjectPtr<HLStream> data(stream.GetStreamData(2, 0), true);
    std::string chunk(1 << 20, '\0');
    int64_t delivered = 0;
    const HLError e = Raised([&] {
        // The count is added after a read has returned, so bytes from a call that throws would be
        // missing. For the total to match the bound, the last partial block has to be delivered
        // first, and the error has to come with the next call.
        for (uint32_t got = 1; got > 0; delivered += got)
            data->Read(chunk.data(), static_cast<uint32_t>(chunk.size()), &got);
    });
    EXPECT_EQ(e.GetCode(), FormatErr);
    // The text names the stage that stopped, here one of the two Flate stages.
    EXPECT_STREQ(e.GetDetail(), "FlateDecode: output limit exceeded");
    EXPECT_EQ(delivered, bound);
}

}  // namespace PDFStreamDataTest
