/*
 * Checks the reference-counted bodies behind PDF values, mainly streams: whether their data are
 * copied or shared, where they start, what a failed initialisation leaves behind and what is
 * released at the end. Most tests take a 50-byte buffer from Source and a dictionary from
 * DictWithLength, build a stream from them, and then compare contents, source position and
 * reference counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLTestSupport.h"

namespace PDFComplexObjectTest {

const char* kSource50 = "0123456789abcdefghijABCDEFGHIJ0123456789abcdefghij";

HLObjectPtr<HLBuffer> Source()
{
    // With true the pointer takes over the reference the new buffer starts with, so the count is 1
    // and not 2. The reference checks below build on that.
    return HLObjectPtr<HLBuffer>(new HLBuffer(kSource50, 50), true);
}

// A negative length leaves the entry out, which is not the same as a Length of 0.
PDFObj DictWithLength(int32_t length)
{
    PDFObj dict = PDFObj::MakeDict(0);
    if (length >= 0)
        dict.Set(PDFPredefinedName(kPDFName_Length), PDFObj(length));
    return dict;
}

// What a stream body holds, from its start to the end of its data source.
std::string Data(const PDFObj& stream)
{
    const PDFStream* body = static_cast<const PDFStream*>(stream.GetBody(true));
    HLStream* source = body->GetSource();
    if (!source)
        return "(none)";
    // Reading moves the source's position, so for a stream that shares its source this changes the
    // position the caller sees as well.
    source->Seek(body->GetStart(), 0);
    std::string data;
    char byte = 0;
    uint32_t got = 0;
    while ((source->Read(&byte, 1, &got), got == 1))
        data += byte;
    return data;
}

std::string Text(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    // The explicit size keeps zero bytes in the text.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Answers every object number with the same dictionary and merely records deletions, so a test can
// see which object a stream asked to delete.
class DeletingDoc : public PDFDoc
{
public:
    PDFObj GetObject(int32_t) override { return dict; }
    void DeleteObject(int32_t number) override { deleted.push_back(number); }
    PDFObj dict = PDFObj::MakeDict(0);
    std::vector<int32_t> deleted;
};

}  // namespace PDFComplexObjectTest

using PDFComplexObjectTest::DictWithLength;
using PDFComplexObjectTest::Source;

TEST(PDFComplexObject, CopyToMemoryTakesTheLengthFromTheStart)
{
    // Taken before the inner block and compared after it, when all values made there are gone.
    const int32_t live = PDFComplexObject::GetCount();
    {
        HLObjectPtr<HLBuffer> source = Source();
        // Without a Length the copy runs to the end of the source: from 45 that leaves 5 of the 50
        // bytes. With one, exactly that many bytes are taken, so 5 from position 10 gives "abcde"
        // and 0 gives nothing.
        struct Case
        {
            int32_t length;  // -1: no Length entry
            int64_t start;
            const char* data;
        } cases[] = {{-1, 0, PDFComplexObjectTest::kSource50},
                     {0, 0, ""},
                     {5, 10, "abcde"},
                     {-1, 45, "fghij"}};
        for (const Case& c : cases) {
            // Position 3 is not the start of any case, so a position that was not restored would
            // be noticed.
            source->Seek(3, 0);
            PDFObj stream = PDFObj::MakeStream(source.GetPtr(), false, c.start, true, DictWithLength(c.length), PDFObj(),
                                               0, true);
            EXPECT_EQ(PDFComplexObjectTest::Data(stream), c.data) << c.length << " " << c.start;
            EXPECT_EQ(source->Tell(), 3) << "the source's position is restored";
            EXPECT_NE(static_cast<PDFStream*>(stream.GetBody(true))->GetSource(), source.GetPtr());
        }
        // From the current position, which is then left where the copy ended.
        source->Seek(40, 0);
        // A start of -1 means the current position, here 40, so the last ten bytes are copied.
        PDFObj rest = PDFObj::MakeStream(source.GetPtr(), false, -1, false, DictWithLength(-1), PDFObj(), 0, true);
        EXPECT_EQ(PDFComplexObjectTest::Data(rest), "abcdefghij");
        EXPECT_EQ(source->Tell(), 50);
        EXPECT_EQ(source->GetRefCount(), 1) << "the copied source is not kept";

        // The final false shares the source instead of copying it: the body keeps the start offset
        // and holds a second reference.
        PDFObj kept = PDFObj::MakeStream(source.GetPtr(), false, 7, true, DictWithLength(-1), PDFObj(), 0, false);
        const PDFStream* body = static_cast<const PDFStream*>(kept.GetBody(true));
        EXPECT_EQ(body->GetSource(), source.GetPtr());
        EXPECT_EQ(body->GetStart(), 7);
        EXPECT_TRUE(body->IsEncoded());
        EXPECT_EQ(source->GetRefCount(), 2);
    }
    EXPECT_EQ(PDFComplexObject::GetCount(), live) << "every body went with its last value";
}

TEST(PDFComplexObject, InitChecksBeforeItStores)
{
    HLObjectPtr<HLBuffer> source = Source();
    PDFStream* body = new PDFStream();
    // The value owns the body from here on, so the raw pointer is valid only as long as stream
    // lives.
    PDFObj stream(body);
    const HLError early = Raised(
        [&] { body->Init(source.GetPtr(), false, 0, false, DictWithLength(100), PDFObj(), 0, true); });
    EXPECT_EQ(early.GetCode(), IOErr);
    EXPECT_EQ(body->GetSource(), nullptr);
    EXPECT_EQ(body->GetDict().GetKind(), kPDFNull);
    EXPECT_EQ(source->Tell(), 0);

    const HLError notDict = Raised([&] { body->Init(source.GetPtr(), false, 0, false, PDFObj(3), PDFObj(), 0, false); });
    EXPECT_EQ(notDict.GetCode(), PDFError);
    EXPECT_STREQ(notDict.GetDetail(), "pdfErrExpectedDict");
    EXPECT_EQ(Raised([&] { body->Init(nullptr, false, 0, false, DictWithLength(1), PDFObj(), 0, false); }).GetCode(),
              ArgErr);
    // The failed calls must not have kept a reference to the source.
    EXPECT_EQ(source->GetRefCount(), 1);
    // Missing data raise PDFError here, whereas Init answers a null source with ArgErr.
    EXPECT_EQ(Raised([&] { stream.SetStreamData(nullptr, false, false); }).GetCode(), PDFError);
}

// Replacing the data also resets the start offset, the encoded flag and the crypt reference, since
// these described the old bytes. The local dict shares its content with the stream, so the key's
// removal can be seen through it.
TEST(PDFComplexObject, NewDataDropsThePixelMapKey)
{
    HLObjectPtr<HLBuffer> first = Source();
    PDFObj dict = DictWithLength(50);
    dict.Set(PDFPredefinedName(kPDFName__HL_PIXMAP), PDFObj(1));
    PDFObj stream = PDFObj::MakeStream(first.GetPtr(), false, 10, true, dict, PDFObj(), 0, false);
    PDFObj reference;
    reference.MakeRef(3, 0);
    stream.SetCryptRef(reference);
    HLBuffer* second = new HLBuffer("xyz", 3);
    // The true hands over the buffer's own reference, so the stream is its sole owner and the test
    // must not release it.
    stream.SetStreamData(second, true, false);
    const PDFStream* body = static_cast<const PDFStream*>(stream.GetBody(true));
    EXPECT_EQ(body->GetSource(), second);
    EXPECT_EQ(body->GetStart(), 0);
    EXPECT_FALSE(body->IsEncoded());
    EXPECT_EQ(body->GetCryptRef().GetKind(), kPDFNull);
    EXPECT_FALSE(dict.HasKey(PDFPredefinedName(kPDFName__HL_PIXMAP)));
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST(PDFComplexObject, StreamWithAReferencedDictionaryDeletesItFromItsDocument)
{
    PDFComplexObjectTest::DeletingDoc doc;
    HLObjectPtr<HLBuffer> source = Source();
    {
        // The dictionary is only a reference to object 8 of doc. When the block ends, the last
        // value of the body goes, and the body has object 8 deleted. The document is declared
        // outside the block because it must still exist then.
        PDFObj dict;
        dict.MakeRef(8, 0);
        dict.SetDoc(&doc);
        PDFStream* body = new PDFStream();
        PDFObj stream(body);
        body->SetDict(dict);
        // With false the stream takes a reference of its own, which it gives back at the end of
        // the block.
        body->SetData(source.GetPtr(), false, false);
    }
    EXPECT_EQ(doc.deleted, std::vector<int32_t>{8});
    EXPECT_EQ(source->GetRefCount(), 1);
}

TEST(PDFComplexObject, DumpAndBodies)
{
    HLBuffer brief;
    PDFComplexObject::Dump(brief, 0);
    const std::string line = PDFComplexObjectTest::Text(brief);
    EXPECT_EQ(line, "Number of PDF Objects: " + std::to_string(PDFComplexObject::GetCount()) + "\n");
    HLBuffer detailed;
    PDFComplexObject::Dump(detailed, 1);
    EXPECT_EQ(PDFComplexObjectTest::Text(detailed),
              line + "PDF object dump with details not available (_DEBUG_PDFCOMPLEXOBJECT not #defined)\n");

    PDFString string("abc");
    // The length argument decides, not the terminator: 0 empties the string although text is
    // passed, and 3 keeps the zero byte in the middle.
    string.SetBytes("xy", 0);
    EXPECT_EQ(string.GetLength(), 0);
    string.SetBytes("a\0b", 3);
    EXPECT_EQ(string.GetLength(), 3);
    EXPECT_STREQ(string.GetClassName(), "HLObject");

    PDFDict dict;
    const PDFName key = PDFNameIntern("K", nullptr);
    // Both calls raise an error for a missing key, whereas Lookup below adds the key and returns a
    // value that can be assigned to.
    EXPECT_EQ(Raised([&] { dict.IndexOf(key); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { dict.Remove(key); }).GetCode(), IndexError);
    dict.Lookup(key) = PDFObj(4);
    EXPECT_EQ(dict.IndexOf(key), 0);
    dict.Remove(key);
    EXPECT_EQ(dict.GetCount(), 0);
}
