#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLTestSupport.h"
#include "PDFFileBuilder.h"

namespace PDFDocCopyTest {

PDFName Key(int32_t predefined)
{
    return PDFPredefinedName(predefined);
}

// A source document read from a file: a page tree whose page names its parent, a page that
// uses one font under two names, an integer 12, a hex-encoded stream 6 and an object 7 that is
// itself a reference (made in memory: a file cannot say that).
std::unique_ptr<PDFDoc> SourceDoc()
{
    PDFFileBuilderTest::PDFFileBuilder file;
    file.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    file.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    file.Object(3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R /F2 5 0 R >> >> "
                   "/Kind /OwnName /Text <414243> >>");
    file.Object(5, "<< /Type /Font /BaseFont /Helvetica >>");
    file.Stream(6, "/Filter /ASCIIHexDecode", "48656C6C6F>");
    file.Object(12, "42");
    std::vector<std::string> lines = {PDFFileBuilderTest::PDFFileBuilder::FreeHead()};
    for (int32_t n = 1; n <= 12; ++n)
        lines.push_back(file.at.count(n) ? file.Line(n) : PDFFileBuilderTest::PDFFileBuilder::Entry(0, 0, 'f'));
    file.StartXRef(file.Table({{0, lines}}, "<< /Size 13 /Root 1 0 R >>"));
    auto doc = std::make_unique<PDFDoc>();
    PDFFileBuilderTest::OpenText(*doc, file.text);
    doc->AddObject(doc->MakeRef(12, 0), 7, 0);
    return doc;
}

std::string ReadAll(HLStream* stream)
{
    std::string bytes;
    char chunk[256];
    uint32_t got = 0;
    do {
        stream->Read(chunk, sizeof chunk, &got);
        bytes.append(chunk, got);
    } while (got > 0);
    stream->Release();
    return bytes;
}

}  // namespace PDFDocCopyTest

TEST(PDFDocCopy, ReferencesScalarsAndStrictness)
{
    using namespace PDFDocCopyTest;
    std::unique_ptr<PDFDoc> source = SourceDoc();
    PDFDoc target;
    const PDFObj twelve = source->MakeRef(12, 0);

    const PDFObj shallow = target.CopyObject(twelve, false, false, false, true);
    EXPECT_TRUE(shallow.IsRef());
    EXPECT_EQ(shallow.GetDoc(false), source.get());

    const int32_t before = target.GetObjectCount();
    const PDFObj direct = target.CopyObject(twelve, true, true, false, true);
    EXPECT_EQ(direct.GetKind(), kPDFInteger);
    EXPECT_EQ(direct.GetInt(), 42);
    EXPECT_EQ(target.GetObjectCount(), before);

    const PDFObj deep = target.CopyObject(twelve, true, false, false, true);
    ASSERT_TRUE(deep.IsRef());
    EXPECT_EQ(deep.GetDoc(false), &target);
    EXPECT_EQ(deep.GetRefObjNum(), before);
    EXPECT_EQ(target.GetObject(before).GetInt(), 42);
    EXPECT_TRUE(target.IsObjectModified(before));
    EXPECT_TRUE(target.IsModified());

    // An object that is itself a reference leads on to what that refers to, copied here too.
    const PDFObj chained = target.CopyObject(source->MakeRef(7, 0), true, false, false, true);
    EXPECT_EQ(chained.GetDoc(false), &target);
    EXPECT_EQ(chained.GetInt(), 42);

    const HLError missing = Raised([&] { target.CopyObject(source->MakeRef(11, 0), true, false, true, true); });
    EXPECT_EQ(missing.GetCode(), PDFError);
    EXPECT_STREQ(missing.GetDetail(), "Object Nr. 11");
    const PDFObj lenient = target.CopyObject(source->MakeRef(11, 0), true, false, false, true);
    ASSERT_TRUE(lenient.IsRef());
    EXPECT_TRUE(target.TestEntryFlags(lenient.GetRefObjNum(), kPDFEntryInMemory));
    EXPECT_TRUE(lenient.Resolve().IsNull());
}

TEST(PDFDocCopy, DeepCopiesOfGraphs)
{
    using namespace PDFDocCopyTest;
    std::unique_ptr<PDFDoc> source = SourceDoc();
    PDFDoc target;
    const int32_t before = target.GetObjectCount();
    const PDFObj page = target.CopyObject(source->MakeRef(3, 0), true, false, false, true);
    // Page, Pages and two fonts: the Parent cycle ends at the page being copied.
    EXPECT_EQ(target.GetObjectCount() - before, 4);
    const PDFObj parent = page.Resolve().Get(Key(kPDFName_Parent));
    ASSERT_TRUE(parent.IsRef());
    const PDFObj back = parent.Resolve().Get(Key(kPDFName_Kids)).Resolve().GetAt(0);
    EXPECT_EQ(back.GetRefObjNum(), page.GetRefObjNum());
    const PDFObj fonts = page.Resolve().Get(Key(kPDFName_Resources)).Resolve().Get(target.GetName("Font")).Resolve();
    const PDFObj f1 = fonts.Get(target.GetName("F1"));
    const PDFObj f2 = fonts.Get(target.GetName("F2"));
    EXPECT_NE(f1.GetRefObjNum(), f2.GetRefObjNum());
    EXPECT_EQ(f1.GetDoc(false), &target);
    EXPECT_EQ(PDFNameToString(f1.Resolve().Get(target.GetName("BaseFont")).GetName()), HLString("Helvetica"));

    // What the copy holds outlives the source: names interned here, strings with new bodies.
    source.reset();
    const PDFObj copied = page.Resolve();
    EXPECT_EQ(copied.Get(target.GetName("Kind")).GetName(), target.GetName("OwnName"));
    EXPECT_TRUE(copied.Get(target.GetName("Text")).IsHexString());
    EXPECT_EQ(copied.Get(target.GetName("Text")).GetString(), HLString("ABC"));

    // Nesting deeper than the parser would read is refused, not followed down the stack.
    PDFObj nested;
    target.NewArray(nested, false, 1);
    PDFObj inner = nested;
    for (int32_t i = 0; i < 300; ++i) {
        PDFObj next;
        target.NewArray(next, false, 1);
        inner.Append(next);
        inner = next;
    }
    const HLError deep = Raised([&] { target.CopyObject(nested, true, false, false, true); });
    EXPECT_STREQ(deep.GetDetail(), "Objects nested too deeply");
}

TEST(PDFDocCopy, StreamsCloneAndDictEntries)
{
    using namespace PDFDocCopyTest;
    std::unique_ptr<PDFDoc> source = SourceDoc();
    PDFDoc target;
    const PDFObj stream = target.CopyObject(source->MakeRef(6, 0), true, true, false, true);
    source.reset();
    ASSERT_EQ(stream.GetKind(), kPDFStream);
    EXPECT_TRUE(stream.Get(Key(kPDFName_Filter)).IsName(Key(kPDFName_ASCIIHexDecode)));
    EXPECT_EQ(ReadAll(stream.GetStreamData(0, 0)), "48656C6C6F>");
    EXPECT_EQ(ReadAll(stream.GetStreamData(2, 0)), "Hello");

    // Plain bytes still waiting for the encoding their Filter names cannot be copied as stored.
    PDFObj dict;
    target.NewDict(dict, false, 1);
    dict.Set(Key(kPDFName_Filter), PDFObj(Key(kPDFName_ASCIIHexDecode)));
    HLObjectPtr<HLBuffer> plain(new HLBuffer("Hello", 5), true);
    PDFObj waiting;
    target.NewStream(waiting, false, plain.GetPtr(), false, 0, false, dict, false, PDFObj(), -1, true);
    EXPECT_EQ(Raised([&] { target.CopyObject(waiting, true, false, false, true); }).GetCode(), UndefProc);
    // Without a Filter the plain bytes are copied.
    HLObjectPtr<HLBuffer> plainToo(new HLBuffer("Hello", 5), true);
    PDFObj bare;
    target.NewStream(bare, false, plainToo.GetPtr(), false, 0, false, PDFObj(), false, PDFObj(), -1, true);
    EXPECT_EQ(ReadAll(target.CopyObject(bare, true, false, false, true).GetStreamData(2, 0)), "Hello");

    // A clone of a direct dictionary shares no body with it.
    PDFObj original;
    target.NewDict(original, false, 2);
    PDFObj array;
    target.NewArray(array, false, 1);
    array.Append(PDFObj(1));
    original.Set(target.GetName("A"), array);
    PDFObj clone = original.Clone(true, false);
    clone.Get(target.GetName("A")).Append(PDFObj(2));
    clone.Set(target.GetName("B"), PDFObj(3));
    EXPECT_EQ(original.Get(target.GetName("A")).GetArraySize(), 1);
    EXPECT_FALSE(original.HasKey(target.GetName("B")));

    // A null copy removes the key from the target.
    PDFObj from;
    target.NewDict(from, false, 2);
    from.Set(target.GetName("Keep"), PDFObj(7));
    from.Set(target.GetName("Drop"), PDFObj(8));
    from.SetValueAt(from.GetFirstKeyPos(), PDFObj());
    PDFObj into;
    target.NewDict(into, false, 2);
    into.Set(target.GetName("Drop"), PDFObj(1));
    target.CopyDictEntries(from, into, true);
    EXPECT_FALSE(into.HasKey(target.GetName("Drop")));
    EXPECT_EQ(into.Get(target.GetName("Keep")).GetInt(), 7);
}
