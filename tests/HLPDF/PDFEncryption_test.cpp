/*
 * Checks how PDFDoc and its security handler open, decipher and save encrypted PDF files, with
 * qpdf as the independent writer and reader. PlainFile builds a tiny PDF in memory, Encrypted
 * passes it through qpdf by way of temporary files, and the tests compare what PDFDoc reads with
 * the known plain values. Some tests load a file with OpenFile, which finds objects by a text
 * search and so tolerates edited bytes; others call PDFDoc::Open, which follows the file's own
 * cross-reference data. OpenFile leaves the trailer's Info value in the shared infoOfFile, and
 * Title reads it from there, so Title speaks for the file opened last. Tests that need qpdf skip
 * themselves where it isn't installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFCipherFilters.h"
#include "HLTestSupport.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFEncryption.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLPDF/PDFTestFiles.h"
#include "HLSystem/Platform/HLPlatformSystem.h"
#include "HLTools/HLDebug.h"
#include "PDFExternalTools.h"
#include "PDFToolChecks.h"

namespace PDFEncryptionTest {

// Both texts end up in the file byte for byte, with Length taken from their size, so they can be
// changed without touching the file builder. The tests also search raw files for them, so they
// must stay distinctive.
const std::string kContent = "BT /F1 12 Tf 10 10 Td (Hi) Tj ET";
const std::string kMetadata = "<x:xmpmeta>plain metadata</x:xmpmeta>";

// A small plain file: catalog 1 with Metadata 6, pages 2, page 3, content 4, Info 5.
std::string PlainFile()
{
    // Position fixes the object number: element i becomes object i + 1. The references in these
    // strings, the trailer's Root and Info, and the table's count of 7 depend on this order.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(kContent.size()) + " >>\nstream\n" + kContent + "\nendstream",
        "<< /Title (Hello) >>",
        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(kMetadata.size()) + " >>\nstream\n" + kMetadata +
            "\nendstream",
    };
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object's header is appended, so it points at the object's
        // number. The file header is 9 bytes with its newline, so object 1 starts at 9.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    // Seven entries: the free entry 0 and the six objects.
    file += "xref\n0 7\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char line[32];
        // A table entry is 20 bytes by the PDF format: 10 digits, a space, 5 digits, a space, the
        // letter n, a space and a newline. Object 1 gives "0000000009 00000 n ". Readers may
        // compute an entry's place from this width, so the trailing space matters.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size 7 /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

std::string ReadFile(const std::string& path)
{
    return PDFTestFiles::ReadBytes(path);
}

// The plain file encrypted by qpdf with the options (which end with "--"); empty on failure.
std::string Encrypted(const std::string& options)
{
    // The process number keeps test processes that run at the same time from overwriting each
    // other's files.
    const std::string base = testing::TempDir() + "PDFEncryption_" + std::to_string(HLPlatform::ProcessId());
    const std::string plain = base + "_plain.pdf";
    const std::string encrypted = base + "_encrypted.pdf";
    if (FILE* out = std::fopen(plain.c_str(), "wb")) {
        const std::string file = PlainFile();
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    // The caller's options come after the two defaults, so a case can override them: with
    // --compress-streams=y in the options, the later value wins over the n given here. The
    // defaults keep streams uncompressed and give the file a classic trailer, which OpenFile
    // relies on.
    const std::string command = "qpdf --compress-streams=n --object-streams=disable " + options + " '" + plain +
                                "' '" + encrypted + "' >/dev/null 2>&1";
    // The status must be exactly 0. qpdf also ends with a nonzero status when it merely warns, and
    // such a file is dropped too.
    const std::string bytes = std::system(command.c_str()) == 0 ? ReadFile(encrypted) : std::string();
    std::remove(plain.c_str());
    std::remove(encrypted.c_str());
    return bytes;
}

// The shell's own lookup answers this, so qpdf isn't run; a zero status means it was found on the
// path.
bool HaveQpdf()
{
    return std::system("command -v qpdf >/dev/null 2>&1") == 0;
}

// Changes the first match alone. A missing text records a test failure but returns the input
// unchanged, so the caller goes on. A replacement of another length shifts what follows and makes
// the file's own table wrong; OpenFile copes because it locates the objects afresh.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text of the Encrypt dictionary's object (the object after "<n> 0 obj").
std::string EncryptDictText(const std::string& file)
{
    std::smatch match;
    const std::regex encrypt("/Encrypt (\\d+) 0 R");
    if (!std::regex_search(file, match, encrypt))
        return "";
    // The leading newline keeps a short number from matching the end of a longer one: "8 0 obj"
    // would otherwise be found inside "18 0 obj".
    const std::string header = "\n" + match[1].str() + " 0 obj\n";
    const size_t start = file.find(header) + header.size();
    return file.substr(start, file.find("\nendobj", start) - start);
}

// Opens the file the way the reading of its structure does: every "n g obj" located, the
// trailer's Encrypt and ID taken, then the encryption set up. The trailer's Info value stays
// with the test.
PDFObj infoOfFile;

// The order of steps matters: the object entries must exist before the trailer's references can be
// resolved, and the Encrypt and ID values and the passwords must be in place before
// SetupEncryption uses them. The file needs a classic trailer, so files with cross-reference
// streams go through PDFDoc::Open instead.
void OpenFile(PDFDoc& doc, const std::string& file, const HLString& passwords)
{
    doc.SetSource(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true);
    // Group 1 ties the header to the start of a line, group 2 is the object number and group 3 the
    // generation.
    const std::regex header("(^|\n)(\\d+) (\\d+) obj\\b");
    for (auto it = std::sregex_iterator(file.begin(), file.end(), header); it != std::sregex_iterator(); ++it) {
        const int32_t number = std::stoi((*it)[2].str());
        doc.EnsureEntry(number);
        // The offset is that of group 2, not of the whole match, which may begin with the newline.
        // For object 1 of the plain file the match starts at 8 and the number at 9.
        doc.SetOffset(number, (*it).position(2));
        doc.SetGeneration(number, std::stoi((*it)[3].str()));
        doc.SetEntryFlags(number, kPDFEntryDefined | kPDFEntryInFile);
    }
    const size_t trailer = file.rfind("trailer");
    // The 7 skips the word "trailer", so parsing starts at the dictionary. What follows the
    // dictionary, startxref and the end mark, is passed along but isn't part of the parsed object.
    const PDFObj dict = doc.ParseObject(HLString(file.substr(trailer + 7).c_str()));
    doc.SetEncryptionValues(dict.Get(PDFPredefinedName(kPDFName_Encrypt)), dict.Get(PDFPredefinedName(kPDFName_ID)));
    infoOfFile = dict.Get(PDFPredefinedName(kPDFName_Info));
    doc.SetPasswords(passwords);
    doc.SetupEncryption();
}

// The length is given explicitly because ciphered strings may hold zero bytes, which would cut a C
// string short.
std::string StringOf(const PDFObj& value)
{
    const HLArray<uint8_t> bytes = value.Resolve().GetStringData();
    return std::string(reinterpret_cast<const char*>(bytes.GetConstData()), static_cast<size_t>(bytes.GetCount()));
}

// The document supplies the name and the shared infoOfFile the dictionary. With two documents
// open, call this for the one that went through OpenFile last, or the answer belongs to the other
// file.
std::string Title(PDFDoc& doc)
{
    return StringOf(infoOfFile.Resolve().Get(doc.GetName(HLString("Title"))));
}

// Reads the stream to its end through its filters, so compressed files give the same text as
// uncompressed ones.
std::string StreamData(const PDFObj& stream)
{
    HLObjectPtr<HLStream> data(stream.Resolve().GetStreamData(2, 0), true);
    const HLArray<uint8_t> bytes = HLStreamReadAllBytes(data.GetPtr(), 0);
    return std::string(reinterpret_cast<const char*>(bytes.GetConstData()), static_cast<size_t>(bytes.GetCount()));
}

// An object by a name entry of its dictionary, since qpdf numbers objects its own way.
PDFObj FindObject(PDFDoc& doc, PDFName key, PDFName value)
{
    // Counting starts at 1 because entry 0 heads the free list and holds no object.
    for (int32_t n = 1; n < doc.GetObjectCount(); ++n) {
        const PDFObj object = doc.GetObject(n);
        // A stream carries its entries in a dictionary of its own. Taking that one lets the same
        // search find a page, which is a plain dictionary, and the metadata, which is a stream.
        const PDFObj dict = object.GetKind() == kPDFStream ? object.GetStreamDict() : object;
        if (dict.GetKind() == kPDFDictionary && dict.Get(key).IsName(value))
            return doc.GetObjectRef(n);
    }
    // No match gives a default object instead of an error; a failure then shows up in the
    // comparison the caller makes.
    return PDFObj();
}

// The content stream has no Type to search for, so it's reached through the page's Contents entry.
std::string Content(PDFDoc& doc)
{
    const PDFObj page = FindObject(doc, PDFPredefinedName(kPDFName_Type), PDFPredefinedName(kPDFName_Page));
    return StreamData(page.Resolve().Get(PDFPredefinedName(kPDFName_Contents)));
}

// The metadata stream names its own Type, so it's found directly, without the catalog.
std::string Metadata(PDFDoc& doc)
{
    return StreamData(FindObject(doc, PDFPredefinedName(kPDFName_Type), PDFPredefinedName(kPDFName_Metadata)));
}

// Encrypt is resolved first, so this serves a reference as well as a dictionary written directly
// in the trailer.
HLArray<uint8_t> EntryBytes(PDFDoc& doc, const char* key)
{
    return doc.GetEncrypt().Resolve().Get(doc.GetName(HLString(key))).Resolve().GetStringData();
}

// Compares the first count bytes and ignores the rest. An array shorter than count makes the
// result false rather than being read past its end.
bool SameBytes(const HLArray<uint8_t>& a, const HLArray<uint8_t>& b, int32_t count)
{
    return a.GetCount() >= count && b.GetCount() >= count &&
           std::memcmp(a.GetConstData(), b.GetConstData(), static_cast<size_t>(count)) == 0;
}

}  // namespace PDFEncryptionTest

using namespace PDFEncryptionTest;

// Each case is opened twice: with the user password, where strings, streams, computed keys and
// ciphers must match qpdf's work, and without it, where the file must stay closed but still be
// readable in structure.
TEST(PDFEncryption, FilesOfAnIndependentWriterOpenWithTheUserPassword)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    struct Case { const char* name; const char* options; int32_t revision; };
    const Case cases[] = {
        {"R2 RC4 40", "--allow-weak-crypto --encrypt u o 40 --", 2},
        {"R3 RC4 128", "--allow-weak-crypto --encrypt u o 128 --use-aes=n --", 3},
        {"R4 AESV2", "--encrypt u o 128 --use-aes=y --", 4},
        {"R4 crypt filter V2", "--allow-weak-crypto --encrypt u o 128 --use-aes=n --force-V4 --", 4},
        // Deciphered, then inflated.
        {"R4 AESV2 compressed", "--compress-streams=y --encrypt u o 128 --use-aes=y --", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Encrypted(c.options);
        ASSERT_FALSE(file.empty());
        PDFDoc doc;
        // The passwords are one string holding a list. The first entry fails here and the second
        // opens the file, so a wrong entry must not end the search.
        OpenFile(doc, file, HLString("wrong;u"));
        EXPECT_TRUE(doc.IsReadable());
        EXPECT_TRUE(doc.IsAuthenticated());
        EXPECT_TRUE(doc.GetEncryptOnWrite());
        const PDFStandardSecurityHandler& handler = doc.GetSecurityHandler();
        EXPECT_EQ(handler.GetRevision(), c.revision);
        EXPECT_EQ(Title(doc), "Hello");
        EXPECT_EQ(Content(doc), kContent);
        EXPECT_EQ(Metadata(doc), kMetadata);
        const HLArray<uint8_t> u = EntryBytes(doc, "U");
        // Revision 2 defines all 32 bytes of U. From revision 3 on, the algorithm yields 16 bytes
        // and the rest of the entry is arbitrary padding, so comparing 32 would fail on correct
        // files.
        if (c.revision == 2)
            EXPECT_TRUE(SameBytes(handler.ComputeUValueRev2(HLString("u")), u, 32));
        else
            EXPECT_TRUE(SameBytes(handler.ComputeUValueRev3(HLString("u")), u, 16));
        EXPECT_TRUE(SameBytes(handler.ComputeOwnerValue(HLString("o"), HLString("u")), EntryBytes(doc, "O"), 32));
        // Authenticate takes a user password; the owner password "o" is refused even though it
        // belongs to this file.
        EXPECT_FALSE(handler.Authenticate(HLString("o")));
        // The Encrypt dictionary's own strings are stored unciphered, as the key is derived from
        // them, so its object number yields an empty key.
        EXPECT_TRUE(doc.GetObjectKey(doc.GetEncrypt().GetRefObjNum(), 0).IsEmpty());
        // An object key is the file key plus 5 bytes, capped at 16. A 40-bit key gives 5 + 5 = 10
        // bytes; a 128-bit key gives 16 + 5 = 21, cut to 16.
        EXPECT_EQ(doc.GetObjectKey(4, 0).GetCount(), std::min(handler.GetKeyLength() / 8 + 5, 16));
        // The ciphers handed to the writer give back what the reading ciphers decipher.
        HLArray<uint8_t> plain(5);
        std::memcpy(plain.GetData(), "Hello", 5);
        // The last argument picks the direction: false enciphers, true deciphers. Both filters
        // must name the same object, since the key depends on its number.
        HLObjectPtr<HLFilter> encoder(doc.GetCryptFilter(5, 0, false, false), true);
        HLObjectPtr<HLFilter> decoder(doc.GetCryptFilter(5, 0, false, true), true);
        ASSERT_NE(encoder.GetPtr(), nullptr);
        // The same filter object runs twice on purpose. RC4 must start afresh from its key and
        // repeat its output, while AES must draw a new IV and differ.
        const HLArray<uint8_t> once = encoder->FilterArray(plain, true);
        const HLArray<uint8_t> twice = encoder->FilterArray(plain, true);
        // AES gives 16 bytes of IV plus "Hello" padded from 5 to 16, so 32. RC4 keeps the 5 bytes.
        EXPECT_EQ(once.GetCount(), std::strstr(c.options, "use-aes=y") ? 32 : 5);
        EXPECT_EQ(SameBytes(once, twice, once.GetCount()), !std::strstr(c.options, "use-aes=y"));
        EXPECT_TRUE(SameBytes(decoder->FilterArray(once, false), plain, 5));
        // Reset must also drop the authentication, or a reused document would count as opened.
        doc.Reset();
        EXPECT_FALSE(doc.IsAuthenticated());

        // Without the password: unreadable, strings as stored, no error while reading.
        PDFDoc locked;
        OpenFile(locked, file, HLString());
        EXPECT_FALSE(locked.IsReadable());
        // The file's encryption is kept in mind for writing even though no password opened it.
        EXPECT_TRUE(locked.GetEncryptOnWrite());
        // As stored: RC4 keeps the length, AES adds the IV and pads to a block.
        EXPECT_EQ(Title(locked).size(), std::strstr(c.options, "use-aes=y") ? 32u : 5u);
        EXPECT_NE(Title(locked), "Hello");
        EXPECT_TRUE(locked.GetObjectKey(4, 0).IsEmpty());
        // Reading leaves strings as they are without complaint, but an explicit request to
        // decipher must raise the error. The string's own text plays no part.
        PDFObj title = PDFObj::MakeString(HLString("x"));
        const HLError required = Raised([&] { locked.DecryptStrings(title, nullptr); });
        EXPECT_EQ(required.GetCode(), PDFError);
        EXPECT_STREQ(required.GetDetail(), "A password is required for this PDF file.");
    }
}

TEST(PDFEncryption, EmptyUserPasswordAndClearTextMetadata)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    PDFDoc open;
    OpenFile(open, Encrypted("--encrypt '' o 128 --use-aes=y --"), HLString());
    EXPECT_TRUE(open.IsReadable());
    EXPECT_EQ(Title(open), "Hello");

    // EncryptMetadata false: the Metadata stream is stored plain, the key includes FF FF FF FF.
    const std::string file = Encrypted("--encrypt u o 128 --use-aes=y --cleartext-metadata --");
    // Makes sure qpdf really left the metadata in the clear. Without this, the comparison below
    // would also hold for a ciphered stream that was deciphered properly.
    ASSERT_NE(file.find(kMetadata), std::string::npos);
    PDFDoc doc;
    OpenFile(doc, file, HLString("u"));
    EXPECT_TRUE(doc.IsReadable());
    EXPECT_EQ(Title(doc), "Hello");
    EXPECT_EQ(Metadata(doc), kMetadata);
    EXPECT_EQ(Content(doc), kContent);
}

// The cases edit the Encrypt dictionary of files qpdf wrote, leaving the ciphered bytes alone. The
// edits don't touch what the key is computed from, so the password "u" must still open them.
TEST(PDFEncryption, CryptFiltersOfOtherDictionaries)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    const std::string aes = Encrypted("--encrypt u o 128 --use-aes=y --");
    const std::string aesDict = EncryptDictText(aes);
    {
        // Strings of crypt filter Identity stay as stored; streams are still deciphered.
        SCOPED_TRACE("StrF Identity");
        PDFDoc doc;
        OpenFile(doc, Replace(aes, "/StrF /StdCF", "/StrF /Identity"), HLString("u"));
        EXPECT_TRUE(doc.IsReadable());
        EXPECT_EQ(Content(doc), kContent);
        // The title comes back as stored: 16 bytes of IV and one padded block.
        EXPECT_EQ(Title(doc).size(), 32u);
    }
    {
        // V 4 without Length means 128 bits.
        SCOPED_TRACE("no Length");
        PDFDoc doc;
        OpenFile(doc, Replace(aes, "/Filter /Standard /Length 128", "/Filter /Standard"), HLString("u"));
        EXPECT_TRUE(doc.IsReadable());
        // The default matters to the key itself: with another length the password check would fail
        // and the title would stay ciphered.
        EXPECT_EQ(doc.GetSecurityHandler().GetKeyLength(), 128);
        EXPECT_EQ(Title(doc), "Hello");
    }
    {
        // A direct Encrypt dictionary: every object's strings and streams are deciphered.
        SCOPED_TRACE("direct Encrypt");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(aes, match, std::regex("/Encrypt \\d+ 0 R")));
        PDFDoc doc;
        const size_t trailer = aes.rfind("trailer");
        // The replacement is made in the part from the trailer on, so the objects before it keep
        // their bytes. The former Encrypt object stays in the body, but nothing marks it as
        // special any more.
        std::string file = aes.substr(0, trailer) + Replace(aes.substr(trailer), match[0].str(), "/Encrypt " + aesDict);
        OpenFile(doc, file, HLString("u"));
        EXPECT_TRUE(doc.IsReadable());
        EXPECT_EQ(Title(doc), "Hello");
        EXPECT_EQ(Content(doc), kContent);
    }
    {
        // StmF and StrF naming a crypt filter without CF: RC4 with the object key.
        SCOPED_TRACE("no CF");
        const std::string rc4 = Encrypted("--allow-weak-crypto --encrypt u o 128 --use-aes=n --force-V4 --");
        const std::string dict = EncryptDictText(rc4);
        const size_t cf = dict.find("/CF << /StdCF << /AuthEvent /DocOpen /CFM /V2 /Length 16 >> >> ");
        // The text to remove depends on qpdf's exact spelling and spacing, so the test stops here
        // if that isn't found.
        ASSERT_NE(cf, std::string::npos);
        PDFDoc doc;
        // The streams and strings were written with RC4, so falling back to RC4 with the object
        // key gives the same clear text as the removed crypt filter did.
        OpenFile(doc, Replace(rc4, "/CF << /StdCF << /AuthEvent /DocOpen /CFM /V2 /Length 16 >> >> ", ""),
                 HLString("u"));
        EXPECT_TRUE(doc.IsReadable());
        EXPECT_EQ(Title(doc), "Hello");
        EXPECT_EQ(Content(doc), kContent);
    }
}

// One value of a good dictionary is changed at a time while the password stays right, so the
// altered value alone must keep the file closed.
TEST(PDFEncryption, DictionariesNoPasswordOpens)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    const std::string rc4 = Encrypted("--allow-weak-crypto --encrypt u o 128 --use-aes=n --");
    struct Case { const char* from; const char* to; };
    // The refused lengths fail in different ways: 256 is above the 128-bit limit of this scheme,
    // 36 is below 40 bits, and 124 lies in range but isn't a multiple of 8, as 124 / 8 = 15.5
    // bytes.
    const Case cases[] = {
        {"/V 2", "/V 0"}, {"/V 2", "/V 3"}, {"/R 3", "/R 5"}, {"/Length 128", "/Length 256"},
        {"/R 3", "/R 6"}, {"/R 3", "/R 1"}, {"/Length 128", "/Length 36"}, {"/Length 128", "/Length 124"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        PDFDoc doc;
        OpenFile(doc, Replace(rc4, c.from, c.to), HLString("u"));
        EXPECT_FALSE(doc.IsReadable());
        EXPECT_NE(Title(doc), "Hello");
    }
    // Where a key length is refused, the debug log says which.
    const int32_t channel = 7;
    // The channel's state outlives this test, so it's noted here and put back below; other tests
    // in the same process would otherwise log differently.
    const bool wasOn = HLDebugIsChannelOn(channel);
    HLObjectPtr<HLBuffer> log(new HLBuffer(), true);
    HLDebugSetChannelStream(channel, log.GetPtr(), false);
    HLDebugSetChannelOn(channel, true);
    PDFDoc doc;
    OpenFile(doc, Replace(rc4, "/Length 128", "/Length 36"), HLString("u"));
    HLDebugSetChannelOn(channel, wasOn);
    // The channel must let go of the buffer before the test ends, because the buffer is released
    // then and later output would go to a dead stream.
    HLDebugSetChannelStream(channel, nullptr, false);
    EXPECT_NE(std::string(log->GetString().GetCString()).find("36"), std::string::npos);
}

// Every debug channel is switched on and sent to one buffer while a file is opened with a wrong
// and then with the right password; neither password may appear in the collected text.
TEST(PDFEncryption, PasswordsAndKeysNeverReachTheDebugLog)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    // The passwords are long and unusual, so a hit in the log can't be a chance match, as it could
    // be with "u" or "o".
    const std::string file = Encrypted("--encrypt Sesame-9173 Owner-5521 128 --use-aes=y --");
    std::vector<bool> wasOn;
    // Declared outside the inner block, since the channels write to it until the loop below
    // detaches them.
    HLObjectPtr<HLBuffer> log(new HLBuffer(), true);
    for (int32_t channel = 0; channel < HLDebugGetChannelCount(); ++channel) {
        wasOn.push_back(HLDebugIsChannelOn(channel));
        HLDebugSetChannelStream(channel, log.GetPtr(), false);
        HLDebugSetChannelOn(channel, true);
    }
    {
        // The block ends both documents while the channels are still on, so output from their
        // destruction is collected as well.
        PDFDoc wrong;
        OpenFile(wrong, file, HLString("Wrong-4471"));
        EXPECT_FALSE(wrong.IsReadable());
        PDFDoc right;
        // The right password comes second in a space-separated list, so one opening covers both a
        // failed and a successful attempt.
        OpenFile(right, file, HLString("Wrong-4471 Sesame-9173"));
        EXPECT_TRUE(right.IsReadable());
        EXPECT_EQ(Title(right), "Hello");
    }
    for (int32_t channel = 0; channel < HLDebugGetChannelCount(); ++channel) {
        // Each channel gets back its own earlier state, by index, instead of simply being switched
        // off.
        HLDebugSetChannelOn(channel, wasOn[static_cast<size_t>(channel)]);
        HLDebugSetChannelStream(channel, nullptr, false);
    }
    const std::string text = log->GetString().GetCString();
    // Searching for the word alone also catches a password logged in part.
    EXPECT_EQ(text.find("Sesame"), std::string::npos);
    EXPECT_EQ(text.find("Wrong-4471"), std::string::npos);
}

TEST(PDFEncryption, WhatIsNeverDeciphered)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    PDFDoc doc;
    OpenFile(doc, Encrypted("--allow-weak-crypto --encrypt u o 128 --use-aes=n --"), HLString("u"));
    ASSERT_TRUE(doc.IsReadable());
    // A cross-reference stream and an ordinary stream read as objects with the same number:
    // only the second is deciphered.
    for (const bool xref : {true, false}) {
        // The string and the stream data are written in the clear. If a cipher runs on them it
        // garbles them, so unchanged text proves that none was applied, and changed text that one
        // was.
        const std::string text = std::string("99 0 obj\n<< ") + (xref ? "/Type /XRef " : "") +
                                 "/Length 5 /S (abc) >>\nstream\nplain\nendstream\nendobj\n";
        HLObjectPtr<HLBuffer> source(new HLBuffer(text.data(), static_cast<uint32_t>(text.size())), true);
        PDFObj object;
        // The object is read from a separate buffer, not from the document's file, but its number
        // 99 still enters the key.
        doc.ReadIndirectObject(object, source.GetPtr(), 99);
        // Expected to be equal in the pass with the cross-reference type and different in the
        // other, which is why the comparison is checked against xref.
        EXPECT_EQ(StringOf(object.GetStreamDict().Get(PDFNameIntern(HLString("S"), nullptr))) == "abc", xref);
        EXPECT_EQ(StreamData(object) == "plain", xref);
    }
    // The Encrypt object's number gets no cipher, and nothing does before the set-up.
    EXPECT_EQ(doc.GetCryptFilter(doc.GetEncrypt().GetRefObjNum(), 0, true, true), nullptr);
    // The counterpart to the null result above: an ordinary object number does get a filter.
    HLObjectPtr<HLFilter> filter(doc.GetCryptFilter(4, 0, true, true), true);
    EXPECT_NE(filter.GetPtr(), nullptr);
    PDFDoc plain;
    EXPECT_EQ(plain.GetCryptFilter(4, 0, true, true), nullptr);
}

// Needs no external tool: the Encrypt dictionary is put together by hand and only computed keys
// are compared, not a file.
TEST(PDFEncryption, LongIDsContributeTheirFirst1024Bytes)
{
    PDFDoc doc;
    PDFObj encrypt;
    // The dictionary is created in the document because the handler refuses one that belongs to
    // none, as the check further down shows.
    doc.NewDict(encrypt, true, 8);
    PDFObj dict = encrypt.Resolve();
    dict.Set(PDFPredefinedName(kPDFName_R), PDFObj::MakeInt(3));
    dict.Set(PDFPredefinedName(kPDFName_V), PDFObj::MakeInt(2));
    dict.Set(PDFPredefinedName(kPDFName_Length), PDFObj::MakeInt(128));
    dict.Set(doc.GetName(HLString("O")), PDFObj::MakeString(HLString(std::string(32, 'o').c_str())));
    dict.Set(doc.GetName(HLString("P")), PDFObj::MakeInt(-4));
    // Returns the file key for an ID of n bytes that are 'i' except for the last. A new handler is
    // made for each key, so nothing carries over from an earlier one.
    auto keyWithID = [&](size_t n, char last) {
        std::string id(n, 'i');
        id.back() = last;
        PDFObj ids = PDFObj::MakeArray(2);
        ids.Append(PDFObj::MakeString(HLString(id.c_str())));
        PDFStandardSecurityHandler handler;
        handler.Init(encrypt, ids);
        return handler.ComputeFileKey(HLString("u"));
    };
    // In the 2000-byte ID the differing byte lies far past the limit, so the key equals that of
    // 1024 plain bytes. In the next check the 'x' is byte 1024 itself, the last one that counts,
    // and the key must change. Together they pin the limit from both sides.
    EXPECT_TRUE(SameBytes(keyWithID(2000, 'x'), keyWithID(1024, 'i'), 16));
    EXPECT_FALSE(SameBytes(keyWithID(1024, 'x'), keyWithID(1024, 'i'), 16));
    // A dictionary without a document, a missing P, a non-string O.
    PDFStandardSecurityHandler handler;
    EXPECT_EQ(Raised([&] { handler.Init(PDFObj::MakeDict(4), PDFObj()); }).GetCode(), PtrInvalid);
    dict.Set(doc.GetName(HLString("P")), PDFObj());
    // Init accepts the dictionary without P; the error comes when the key is computed, because P
    // is part of its input.
    handler.Init(encrypt, PDFObj());
    EXPECT_STREQ(Raised([&] { handler.ComputeFileKey(HLString("u")); }).GetDetail(), "pdfErrExpectedNumber");
}

// Unlike the tests built on OpenFile, this one lets PDFDoc::Open find the objects, which is needed
// for files whose objects sit inside object streams.
TEST(PDFEncryption, EncryptedFilesOpenThroughTheirCrossReferenceData)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    // A classic table, and cross-reference streams (never deciphered) with object streams
    // (deciphered as streams, their objects then as they stand).
    const char* const cases[] = {
        "--encrypt u o 128 --use-aes=y --",
        "--object-streams=generate --encrypt u o 128 --use-aes=y --",
        "--object-streams=generate --compress-streams=y --allow-weak-crypto --encrypt u o 40 --",
    };
    for (const char* options : cases) {
        SCOPED_TRACE(options);
        const std::string file = Encrypted(options);
        ASSERT_FALSE(file.empty());
        PDFDoc doc;
        // Set before Open, which sets up the encryption itself while reading the file.
        doc.SetPasswords(HLString("wrong u"));
        doc.Open(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true, false, false);
        EXPECT_TRUE(doc.IsReadable());
        // The Info dictionary comes from the document here; infoOfFile isn't filled by Open.
        EXPECT_EQ(StringOf(doc.GetInfo().Get(doc.GetName(HLString("Title")))), "Hello");
        EXPECT_EQ(Content(doc), kContent);
        EXPECT_EQ(Metadata(doc), kMetadata);

        // Without the password the file opens unreadable. Objects inside object streams cannot
        // be read then (their container stays ciphered), so only the classic file shows its Title.
        PDFDoc locked;
        locked.Open(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true, false, false);
        EXPECT_FALSE(locked.IsReadable());
        EXPECT_TRUE(locked.IsEncryptionSetUp());
        // "Hello" as stored by AES: 16 bytes of IV and one padded block of 16.
        if (!std::strstr(options, "object-streams"))
            EXPECT_EQ(StringOf(locked.GetInfo().Get(locked.GetName(HLString("Title")))).size(), 32u);
    }
}

TEST(PDFEncryption, AnEncryptedFileIsSavedEncrypted)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    const std::string file = Encrypted("--encrypt u o 128 --use-aes=y --");
    ASSERT_FALSE(file.empty());
    PDFDoc doc;
    doc.SetPasswords(HLString("u"));
    doc.Open(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true, true, false);
    ASSERT_TRUE(doc.IsReadable());
    const std::string path = testing::TempDir() + "PDFEncryption_" + std::to_string(HLPlatform::ProcessId()) +
                             "_saved.pdf";
    // The last argument false keeps the encryption; the tests of plain saving pass true to Save in
    // that place.
    doc.SaveFile(HLFileSpec(path.c_str()), 0, false);
    const std::string saved = ReadFile(path);
    // The title and the content are not in the clear, and qpdf checks the file with the password.
    EXPECT_EQ(saved.find("Hello"), std::string::npos);
    EXPECT_EQ(saved.find(kContent), std::string::npos);
    EXPECT_NE(saved.find("/Encrypt"), std::string::npos);
    // Shows that another reader accepts the saved keys and structure. Warnings also give a nonzero
    // status, so they fail the test too.
    EXPECT_EQ(std::system(("qpdf --check --password=u '" + path + "' >/dev/null 2>&1").c_str()), 0);
    std::remove(path.c_str());
    // Reading back uses the bytes loaded before the file was removed, and must again ask for the
    // password.
    PDFDoc back;
    back.SetPasswords(HLString("u"));
    back.Open(new HLBuffer(saved.data(), static_cast<uint32_t>(saved.size())), true, false, false);
    ASSERT_TRUE(back.IsReadable());
    EXPECT_EQ(StringOf(back.GetInfo().Get(back.GetName(HLString("Title")))), "Hello");
    EXPECT_EQ(Content(back), kContent);
}

namespace PDFEncryptionTest {

// The numbers of the file's stream objects, as qpdf's description of the file lists them.
std::vector<int32_t> QpdfStreamNumbers(const std::string& path)
{
    bool ok = false;
    const std::string json = PDFToolChecks::RunTool("qpdf --json --json-key=qpdf '" + path + "'", &ok);
    EXPECT_TRUE(ok) << path;
    std::vector<int32_t> numbers;
    // In qpdf's JSON an object entry opens with "stream" or with "value"; the pattern takes the
    // first kind. An entry that starts "obj:4 0 R": { "stream" yields 4.
    const std::regex stream("\"obj:(\\d+) 0 R\": \\{\\s*\"stream\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), stream); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stoi((*it)[1].str()));
    return numbers;
}

// One stream's bytes as qpdf reads them: as stored (deciphered, still under its filters) or
// decoded.
std::string QpdfStreamBytes(const std::string& path, int32_t number, bool raw, const std::string& password = "")
{
    bool ok = false;
    // An empty password leaves the option out. Raw data has its encryption removed but keeps
    // compression and other filters; filtered data has been through those as well.
    const std::string data = PDFToolChecks::RunTool(
        "qpdf" + (password.empty() ? std::string() : " --password=" + password) + " --show-object=" +
            std::to_string(number) + (raw ? " --raw-stream-data '" : " --filtered-stream-data '") + path + "'",
        &ok);
    EXPECT_TRUE(ok) << path << " " << number;
    return data;
}

// The decoded bytes of every stream of the file, sorted: files that hold the same streams under
// other numbers give the same list.
std::vector<std::string> QpdfDecodedStreams(const std::string& path)
{
    std::vector<std::string> streams;
    for (const int32_t number : QpdfStreamNumbers(path))
        streams.push_back(QpdfStreamBytes(path, number, false));
    // Sorting removes the effect of numbering but keeps duplicates, so a stream lost or written
    // twice still makes the lists differ.
    std::sort(streams.begin(), streams.end());
    return streams;
}

}  // namespace PDFEncryptionTest

// The saved plain file is checked from several sides: its structure by qpdf, its title and page
// count by pdfinfo, its stream bytes against what qpdf deciphers, and its contents by reading it
// back.
TEST(PDFEncryption, AnEncryptedFileIsSavedPlainAsTheIndependentReaderDeciphersIt)
{
    if (!HaveQpdf() || !PDFExternalTools::HasTool("pdfinfo"))
        GTEST_SKIP() << "qpdf and pdfinfo are needed";
    // AES adds an IV and pads each stream to a block, so its plain bytes are shorter than the
    // stored Length; RC4 keeps the length.
    const char* const cases[] = {
        "--allow-weak-crypto --encrypt u o 128 --use-aes=n --",
        "--encrypt u o 128 --use-aes=y --",
        "--compress-streams=y --object-streams=generate --encrypt u o 128 --use-aes=y --",
    };
    PDFToolChecks::TempFolder folder;
    for (const char* options : cases) {
        SCOPED_TRACE(options);
        const std::string file = Encrypted(options);
        ASSERT_FALSE(file.empty());
        const std::string encrypted = folder.File("encrypted.pdf");
        PDFTestFiles::WriteBytes(encrypted, file);
        PDFDoc doc;
        doc.SetPasswords(HLString("u"));
        doc.Open(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true, false, false);
        ASSERT_TRUE(doc.IsReadable());
        HLObjectPtr<HLBuffer> output(new HLBuffer(), true);
        // The true asks for a plain file although the document was read from an encrypted one.
        doc.Save(output.GetPtr(), 0, true);
        // The document still writes encrypted afterwards.
        EXPECT_TRUE(doc.GetEncryptOnWrite());
        uint32_t size = 0;
        const uint8_t* data = output->GetData(&size);
        // The size is passed along because PDF data may contain zero bytes.
        const std::string saved(reinterpret_cast<const char*>(data), size);
        const std::string path = folder.File("plain.pdf");
        PDFTestFiles::WriteBytes(path, saved);
        EXPECT_EQ(saved.find("/Encrypt"), std::string::npos);
        EXPECT_EQ(PDFToolChecks::QpdfProblems(path), "");
        bool ok = false;
        const std::string info = PDFExternalTools::RunTool("pdfinfo '" + path + "'", ok);
        EXPECT_TRUE(ok) << info;
        EXPECT_NE(info.find("Hello"), std::string::npos) << info;
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
        // Leaving out the first letter matches both "Error" and "error".
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        // Every stream holds the bytes qpdf deciphers, still under their filters.
        const std::string decrypted = folder.File("decrypted.pdf");
        // Preserving stream data keeps the original filters, and disabling object streams writes
        // the objects separately, so this file can be compared stream by stream.
        PDFToolChecks::RunTool("qpdf --decrypt --password=u --stream-data=preserve --object-streams=disable '" +
                                   encrypted + "' '" + decrypted + "'",
                               &ok);
        ASSERT_TRUE(ok);
        const std::vector<int32_t> streams = QpdfStreamNumbers(path);
        // The containers that held objects and cross-reference data in the third case must not be
        // carried over as streams.
        EXPECT_EQ(streams.size(), 2u) << "the content and the metadata";
        for (const int32_t number : streams) {
            // The same number is used in both files, so this also requires the save to keep object
            // numbers.
            EXPECT_EQ(QpdfStreamBytes(path, number, true), QpdfStreamBytes(encrypted, number, true, "u")) << number;
        }
        // Compared as sorted lists because qpdf may number the objects of its own output
        // differently.
        EXPECT_EQ(QpdfDecodedStreams(path), QpdfDecodedStreams(decrypted));
        // Nothing is left that nothing refers to, the Encrypt dictionary of the file read included.
        PDFDoc back;
        back.Open(new HLBuffer(saved.data(), static_cast<uint32_t>(saved.size())), true, false, false);
        // The result is the count of unused objects; one left behind, such as the old Encrypt
        // dictionary, would make it more than 0.
        EXPECT_EQ(back.SweepUnused(false), 0);
        // Our reader reads the plain file back as it read the encrypted one.
        EXPECT_FALSE(back.IsEncryptionSetUp());
        EXPECT_EQ(Content(back), kContent);
        EXPECT_EQ(Metadata(back), kMetadata);
    }
}

TEST(PDFEncryption, AnUnsupportedRevisionIsNamedNotAMissingPassword)
{
    using namespace PDFEncryptionTest;
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    // Opened with the right user password U. Revisions 5 and 6 are not deciphered, so analysis and
    // a plain save must say so instead of asking for a password; a wrong password still is one.
    struct Case { const char* options; const char* password; const char* expected; const char* absent; };
    // The expected text must appear and the absent one must not, so a message naming both causes
    // fails. The last case has a supported revision and a wrong password, to show that the two
    // messages don't swap.
    const Case cases[] = {
        {"--encrypt U O 256 --", "U", "revision 6 of the standard security handler, which is not supported",
         "password"},
        {"--encrypt U O 256 --force-R5 --", "U", "revision 5 of the standard security handler, which is not supported",
         "password"},
        {"--encrypt U O 128 --use-aes=y --", "wrong", "A password is required for this PDF file.", "revision"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string file = Encrypted(c.options);
        ASSERT_FALSE(file.empty());
        PDFDoc doc;
        doc.SetPasswords(HLString(c.password));
        doc.Open(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true, false, false);
        // Opening raises nothing, even for an unsupported revision; the error is due when
        // something needs the deciphered content.
        EXPECT_FALSE(doc.IsReadable());
        // Shared by analysis and saving, which must report the same cause with the same error
        // code.
        const auto check = [&](const HLError& error) {
            EXPECT_EQ(error.GetCode(), PDFError);
            const std::string detail = error.GetDetail();
            EXPECT_NE(detail.find(c.expected), std::string::npos) << detail;
            EXPECT_EQ(detail.find(c.absent), std::string::npos) << detail;
        };
        check(Raised([&] {
            PDFInfo info;
            info.Analyse(&doc, false);
        }));
        // Plain saving has to decipher the file, so it can't go ahead without a key and must raise
        // the error instead of writing ciphered data as plain.
        check(Raised([&] {
            HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
            doc.Save(out.GetPtr(), 0, true);
        }));
    }
}
