/*
 * Checks the helpers that search a stream for a pattern, turn memory into a stream object and open
 * what a file specification names. Results that are streams go through ReadAll, which turns them
 * into plain strings, so a refused file and an empty one compare differently. Expected errors are
 * caught with Raised and compared by their code and, in places, their file and line. The file
 * specification tests build real files in a scratch folder, and the last test hands a written
 * document to qpdf as an independent reader.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <zlib.h>

#include "../HLIO/HLScratchFolder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFileBuilder.h"
#include "HLPDF/PDFStreamHelpers.h"
#include "HLTestSupport.h"

TEST(PDFStreamHelpers, FindInStreamStopsRightAfterThePattern)
{
    // The offset after the search is part of the contract: a hit stops behind the pattern (4 + 9 =
    // 13 in the first row), a miss has consumed the whole stream. "endendstream" needs the search
    // to start again at the second "e" when the partial match "end" breaks off. The row with the
    // zero byte gives its length of 20, since the literal would otherwise end at that byte; the
    // search must run past it.
    const struct {
        std::string data;
        bool found;
        int64_t after;
    } cases[] = {{"abc endstream\n", true, 13},
                 {"endstrea", false, 8},
                 {"xyendstream", true, 11},
                 {"endendstream", true, 12},
                 {std::string("end\0stream endstream", 20), true, 20},
                 {"", false, 0}};
    for (const auto& c : cases) {
        HLObjectPtr<HLBuffer> stream(new HLBuffer(c.data.data(), static_cast<uint32_t>(c.data.size())), true);
        EXPECT_EQ(PDFFindInStream(stream.GetPtr(), HLString("endstream")), c.found) << c.data;
        EXPECT_EQ(stream->Tell(), c.after) << c.data;
    }
    // An empty pattern matches at once and consumes nothing.
    HLObjectPtr<HLBuffer> stream(new HLBuffer("abc", 3), true);
    EXPECT_TRUE(PDFFindInStream(stream.GetPtr(), HLString("")));
    EXPECT_EQ(stream->Tell(), 0);
}

namespace PDFStreamHelpersTest {

// Takes over the stream and releases it on return, so a caller must not use it afterwards. A null
// pointer gives "(null)", which keeps "no stream" apart from a stream without bytes.
std::string ReadAll(HLStream* stream)
{
    if (!stream)
        return "(null)";
    HLObjectPtr<HLStream> held(stream, true);
    const HLArray<uint8_t> bytes = HLStreamReadAllBytes(stream, 0);
    // The first element is only addressed when there is one; an empty array gives an empty string.
    return bytes.GetCount() ? std::string(reinterpret_cast<const char*>(&bytes[0]), bytes.GetCount()) : std::string();
}

}  // namespace PDFStreamHelpersTest

using PDFStreamHelpersTest::ReadAll;

TEST(PDFStreamHelpers, FoundPatternLeavesTheNextByteToRead)
{
    // 14 bytes, of which the search consumes 13, so exactly the line feed remains.
    HLObjectPtr<HLBuffer> stream(new HLBuffer("abc endstream\n", 14), true);
    ASSERT_TRUE(PDFFindInStream(stream.GetPtr(), HLString("endstream")));
    char next = 0;
    uint32_t got = 0;
    stream->Read(&next, 1, &got);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(next, '\n');
    // A pattern longer than the stream.
    HLObjectPtr<HLBuffer> shorter(new HLBuffer("end", 3), true);
    EXPECT_FALSE(PDFFindInStream(shorter.GetPtr(), HLString("endstream")));
}

TEST(PDFStreamHelpers, NewStreamFromMemoryKeepsItsOwnCopy)
{
    // The document is required even though the data are valid. File and line are compared
    // literally, so a change in what the error reports fails here even if its code stays the same.
    const HLError missing = Raised([] { PDFNewStreamFromMemory(nullptr, "x", 1, false); });
    EXPECT_EQ(missing.GetCode(), ArgErr);
    EXPECT_STREQ(missing.GetFile(), "PDFTools");
    EXPECT_EQ(missing.GetLine(), 2507);

    for (const bool compress : {false, true}) {
        PDFDoc doc;
        std::string bytes = "some bytes of a profile, twice: some bytes of a profile";
        const PDFObj stream = PDFNewStreamFromMemory(&doc, bytes.data(), static_cast<int32_t>(bytes.size()), compress);
        const std::string original = bytes;
        // Overwrites the source in place, at the same size. A stream that only pointed at the
        // caller's memory would now read as "z" characters.
        bytes.assign(bytes.size(), 'z');
        EXPECT_TRUE(stream.IsRef());
        // The length stays -1 while the object is in memory, so it can't be used as the size of
        // the data.
        EXPECT_EQ(stream.Get(PDFPredefinedName(kPDFName_Length)).GetInt(), -1);
        EXPECT_EQ(stream.GetStreamDict().GetDictSize(), compress ? 2 : 1);
        EXPECT_EQ(stream.Get(PDFPredefinedName(kPDFName_Filter)).IsName(PDFPredefinedName(kPDFName_FlateDecode)), compress);
        // Plain data: the decoded and the stored form are the bytes themselves.
        EXPECT_EQ(ReadAll(stream.GetStreamData(2, 0)), original);
        // Written, the data pass the Flate encoder.
        HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
        out->SetMode(3);
        stream.WriteStreamData(out.GetPtr(), true, 0);
        uint32_t size = 0;
        const uint8_t* data = out->GetData(&size);
        std::string stored(reinterpret_cast<const char*>(data), size);
        if (compress) {
            // The 16 spare bytes let slightly too long output show up as a difference instead of a
            // zlib error. uncompress takes the capacity in plainSize (55 + 16 = 71) and returns
            // the real length there, to which the string is then cut.
            std::string plain(original.size() + 16, '\0');
            uLongf plainSize = static_cast<uLongf>(plain.size());
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                                 reinterpret_cast<const Bytef*>(stored.data()), static_cast<uLong>(stored.size())),
                      Z_OK);
            plain.resize(plainSize);
            stored = plain;
        }
        EXPECT_EQ(stored, original);
    }
    // Nothing to copy is an empty stream.
    PDFDoc doc;
    EXPECT_EQ(ReadAll(PDFNewStreamFromMemory(&doc, nullptr, 0, false).GetStreamData(2, 0)), "");
}

TEST(PDFStreamHelpers, FileSpecificationsOpenEmbeddedDataOrPlainFiles)
{
    using namespace PDFFileBuilderTest;
    HLScratchFolder folder;
    const std::string f = folder.Write("f.icc", "data of f");
    const std::string dos = folder.Write("sub/dos.icc", "data of dos");
    folder.Write("docs/rel/unix.icc", "data of unix");
    std::filesystem::create_directories(folder.Path("adir"));
    // Opening a FIFO for reading normally waits for a writer, so a helper that opened it without
    // looking at the file type first would hang this test.
    ASSERT_EQ(::mkfifo(folder.Path("pipe").c_str(), 0600), 0);
    // The document read from a file of the folder "docs": relative paths are taken there.
    const std::string pdf = folder.Write("docs/doc.pdf", PDFFileBuilder::ThreePages().text);
    PDFDoc doc;
    doc.Open(new HLFile(HLFileSpec(HLString(pdf.c_str())), 1), true, false, false);

    // Writes a path as a PDF literal string. A backslash is the escape character there and must be
    // doubled; parentheses pass unchanged, so they have to be balanced in the path.
    auto lit = [](const std::string& path) {
        std::string out = "(";
        for (const char c : path)
            out += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return out + ")";
    };
    // The keys are tried in the order F, DOS, Unix, and a path that can't be opened passes on to
    // the next one. In the row with a lone DOS key, the PDF parser reduces the doubled backslash
    // to one, and the file is still found as rel/unix.icc, so backslashes count as separators.
    const struct
    {
        std::string spec;
        const char* data;
    } cases[] = {
        {"<< /F " + lit(f) + " >>", "data of f"},
        {"<< /F (missing.icc) /DOS " + lit(dos) + " >>", "data of dos"},
        {"<< /F " + lit(f) + " /DOS " + lit(dos) + " /Unix (rel/unix.icc) >>", "data of f"},
        {"<< /F (missing.icc) /DOS (missing-too.icc) /Unix (rel/unix.icc) >>", "data of unix"},
        {"<< /DOS (rel\\\\unix.icc) >>", "data of unix"},
        {"<< /F " + lit(folder.Path("adir")) + " >>", "(null)"},
        {"<< /F " + lit(folder.Path("pipe")) + " >>", "(null)"},
        {"<< /F (http://example.com/profiles/f.icc) >>", "(null)"},
        {"<< /F (f.icc) >>", "(null)"},  // not in the document's folder
        {"<< /Type /Filespec >>", "(null)"},
        {"<< /F 12 >>", "(null)"},
    };
    for (const auto& c : cases) {
        const PDFObj spec = doc.ParseObject(HLString(c.spec.c_str()));
        EXPECT_EQ(ReadAll(PDFOpenFileSpecStream(spec)), c.data) << c.spec;
    }

    // Embedded files come first, F before DOS before Unix, whatever the paths say.
    auto embedded = [&doc](const char* key, const char* data) {
        const std::string text = data;
        return PDFNewStreamFromMemory(&doc, text.data(), static_cast<int32_t>(text.size()), false);
    };
    // The streams are added from the lowest priority to the highest, so each new one must displace
    // the one before. The specification also has a valid F path, which must lose every time.
    PDFObj ef = doc.ParseObject(HLString("<< >>"));
    ef.Set(doc.GetName(HLString("Unix")), embedded("Unix", "embedded unix"));
    PDFObj spec = doc.ParseObject(HLString(("<< /F " + lit(f) + " >>").c_str()));
    // Later changes made through ef are seen by the specification too, as both refer to the same
    // dictionary.
    spec.Set(doc.GetName(HLString("EF")), ef);
    EXPECT_EQ(ReadAll(PDFOpenFileSpecStream(spec)), "embedded unix");
    ef.Set(doc.GetName(HLString("DOS")), embedded("DOS", "embedded dos"));
    EXPECT_EQ(ReadAll(PDFOpenFileSpecStream(spec)), "embedded dos");
    ef.Set(doc.GetName(HLString("F")), embedded("F", "embedded f"));
    EXPECT_EQ(ReadAll(PDFOpenFileSpecStream(spec)), "embedded f");
    // An EF without streams falls back to the paths.
    ef.Set(doc.GetName(HLString("F")), PDFObj(3));
    // F now holds a number, which is passed over. DOS and Unix must go as well, or their streams
    // would still be chosen before the path.
    ef.RemoveKey(doc.GetName(HLString("DOS")));
    ef.RemoveKey(doc.GetName(HLString("Unix")));
    EXPECT_EQ(ReadAll(PDFOpenFileSpecStream(spec)), "data of f");

    // A specification that is no dictionary raises the accessor's error; one without a document
    // is refused.
    EXPECT_EQ(Raised([&] { PDFOpenFileSpecStream(doc.ParseObject(HLString("(f.icc)"))); }).GetCode(), PDFError);
    // This dictionary belongs to no document, unlike those parsed by doc.
    const HLError orphan = Raised([] { PDFOpenFileSpecStream(PDFObj::MakeDict(1)); });
    EXPECT_EQ(orphan.GetCode(), PtrInvalid);
    EXPECT_EQ(orphan.GetLine(), 411);
}

// Without a file behind the document there is no folder to resolve against: the absolute path
// opens, while the bare name doesn't reach the file in the scratch folder.
TEST(PDFStreamHelpers, FileSpecificationsOfADocumentInMemoryTakePathsAsTheyAre)
{
    HLScratchFolder folder;
    const std::string f = folder.Write("f.icc", "data of f");
    PDFDoc doc;
    EXPECT_EQ(ReadAll(PDFOpenFileSpecStream(doc.ParseObject(HLString(("<< /F (" + f + ") >>").c_str())))), "data of f");
    EXPECT_EQ(ReadAll(PDFOpenFileSpecStream(doc.ParseObject(HLString("<< /F (f.icc) >>")))), "(null)");
}

TEST(PDFStreamHelpers, NewStreamFromMemoryIsWrittenWithItsRealLength)
{
    using namespace PDFFileBuilderTest;
    if (std::system("command -v qpdf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf is not installed";
    PDFDoc doc;
    OpenText(doc, PDFFileBuilder::ThreePages().text);
    const std::string bytes(3000, 'q');
    const PDFObj stream = PDFNewStreamFromMemory(&doc, bytes.data(), static_cast<int32_t>(bytes.size()), true);
    // Hangs the stream on the catalog so that it is reachable in the written file. The number
    // asked of qpdf below comes from this object, so the test also relies on writing to keep it.
    doc.GetRoot().Resolve().Set(doc.GetName(HLString("Extra")), stream);
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    out->SetMode(3);
    doc.Write(out.GetPtr(), 0);
    uint32_t size = 0;
    const uint8_t* data = out->GetData(&size);
    HLScratchFolder folder;
    const std::string pdf = folder.Write("made.pdf", std::string(reinterpret_cast<const char*>(data), size));
    // qpdf decodes the stream itself and finds its Length right.
    EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(std::system(("qpdf --show-object=" + std::to_string(stream.GetRefObjNum()) + " --filtered-stream-data '" +
                           pdf + "' > '" + folder.Path("data") + "' 2>/dev/null").c_str()),
              0);
    EXPECT_EQ(HLScratchFolder::Read(folder.Path("data")), bytes);
    // The whole file is smaller than the 3000 bytes of data alone, so they must have been stored
    // compressed.
    EXPECT_LT(size, 2000u);
}
