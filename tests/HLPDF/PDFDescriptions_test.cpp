/*
 * Checks the texts and vectors that the PDF description helpers give for color spaces, kind codes
 * and operand lists. The color space tests share WrittenDoc, which builds a document around a CMYK
 * profile, saves it to a memory buffer and opens it again, so the descriptions work on a parsed
 * space. The remaining tests parse small values in an empty document and compare them with tables.
 * The whole-stream limit is set outside any document, so the test that changes it puts the earlier
 * value back before it checks a result.
 */
#include <gtest/gtest.h>

#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFColorSpaceMakers.h"
#include "HLPDF/PDFDescriptions.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"

namespace PDFDescriptionsTest {

using namespace HLColorTypes;

std::string Text(const HLString& s)
{
    // The length is passed along, so a zero byte inside the string would count in a comparison and
    // not end it.
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

// A document holding an ICCBased space made from a CMYK profile, written and read back, so that
// the profile lies Flate-compressed in the file as any reader finds it.
struct WrittenDoc
{
    // Declared before space, so it is destroyed after it: the object handle goes while its
    // document still exists.
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};
    PDFObj space;
    // Size in bytes of the profile before compression; the limit test sets its limits from this
    // number.
    uint32_t profileSize = 0;

    WrittenDoc()
    {
        HLObjectPtr<PDFDoc> made(new PDFDoc, true);
        made->AddObject(made->ParseObject("<< /Type /Catalog /Pages 2 0 R >>"), 1, 0);
        made->AddObject(made->ParseObject("<< /Type /Pages /Kids [] /Count 0 >>"), 2, 0);
        made->SetRoot(made->MakeRef(1, 0));
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->GetHeader()->deviceClass = HLICCSig("prtr");
        profile->GetHeader()->colorSpace = kCMYK;
        profile->GetHeader()->pcs = kLab;
        profile->SetDescription("Press CMYK");
        HLProfileFileSpec spec(profile.GetPtr(), false);
        const PDFObj made_space = PDFMakeICCBasedColorSpace(made.GetPtr(), spec, 0);
        // The catalog entry is the path by which the reopened document finds the space again,
        // whatever object numbers the save gave.
        made->GetRoot().Resolve().Set(made->GetName("TestSpace"), made_space);
        HLObjectPtr<HLBuffer> file(new HLBuffer(), true);
        made->Save(file.GetPtr(), 0, false);
        file->Seek(0, kHLSeekStart);
        doc->Open(file.GetPtr(), false, false, false);
        space = doc->GetRoot().Resolve().Get(doc->GetName("TestSpace"));
        // The profile is written a second time by itself, because the stream in the file is
        // compressed and its Length would give a smaller count.
        HLObjectPtr<HLBuffer> bytes(new HLBuffer(), true);
        profile->Write(bytes.GetPtr(), 0, true, true);
        bytes->GetData(&profileSize);
    }
};

TEST(PDFDescribeColorSpace, EmbeddedProfileIsReadThroughItsFilters)
{
    WrittenDoc w;
    // Guards the test's premise: element 1 of the array is the profile stream, and without a Flate
    // filter on it the texts below would prove nothing about decoding.
    ASSERT_EQ(w.space.Resolve().GetAt(1).Resolve().Get(w.doc->GetName("Filter")).GetName(),
              w.doc->GetName("FlateDecode"));
    EXPECT_EQ(Text(PDFDescribeColorSpace(w.space, true)), "ICCBased (4 channels, DeviceCMYK, Press CMYK)");
    EXPECT_EQ(Text(PDFDescribeColorSpace(w.space, false)), "ICCBased (4 channels, DeviceCMYK)");
    // Nested descriptions never carry the profile.
    PDFObj indexed = w.doc->ParseObject("[/Indexed null 0 <00000000>]");
    // The base is parsed as null and replaced here. The highest index 0 means one palette entry,
    // and one entry of four CMYK components takes the four bytes of the hex string.
    indexed.SetAt(1, w.space);
    EXPECT_EQ(Text(PDFDescribeColorSpace(indexed, true)), "Indexed (ICCBased (4 channels, DeviceCMYK))");
}

TEST(PDFDescribeColorSpace, ProfileBeyondTheWholeStreamLimitIsLeftOut)
{
    WrittenDoc w;
    ASSERT_GT(w.profileSize, 16u);
    const struct {
        int64_t limit;
        const char* text;
    } cases[] = {
        {int64_t(w.profileSize) - 1, "ICCBased (4 channels, DeviceCMYK)"},
        {int64_t(w.profileSize), "ICCBased (4 channels, DeviceCMYK, Press CMYK)"},
    };
    for (const auto& c : cases) {
        // The setter returns the earlier limit. The limit is inclusive: for a profile of N bytes,
        // N - 1 drops the profile's name without an error, and N still shows it.
        const int64_t before = PDFInfo::SetWholeStreamLimit(c.limit);
        const std::string text = Text(PDFDescribeColorSpace(w.space, true));
        PDFInfo::SetWholeStreamLimit(before);
        EXPECT_EQ(text, c.text) << "limit " << c.limit;
    }
}

TEST(PDFGetObjectKindName, NamesEveryKindCode)
{
    // Codes 9 and 14 border the gap before 15, and 0xFFFFFFFF is what a kind of -1 becomes as
    // unsigned.
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {{0, "null"},   {1, "int"},   {2, "real"},     {3, "bool"},     {4, "name"},
                 {5, "string"}, {6, "dict"},  {7, "array"},    {8, "stream"},   {9, "unknown"},
                 {14, "unknown"}, {15, "ref"}, {16, "unknown"}, {0xFFFFFFFFu, "unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(Text(PDFGetObjectKindName(c.kind)), c.name) << c.kind;
    // The codes are those the objects carry.
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    // The position in this array is the expected kind code, so the order matters: "1.5" stands at
    // 2, the code for real.
    const char* texts[] = {"null", "1", "1.5", "true", "/N", "(s)", "<< >>", "[ ]"};
    for (uint32_t kind = 0; kind < 8; ++kind)
        EXPECT_EQ(doc->ParseObject(texts[kind]).GetKind(), int32_t(kind)) << texts[kind];
}

TEST(PDFOperandsToVector, CountsMustMatchUnlessAnyIsAccepted)
{
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    HLArray<PDFObj> operands;
    operands.Add(doc->ParseObject("0.25"));
    operands.Add(doc->ParseObject("1"));
    operands.Add(doc->ParseObject("-3.5"));
    // These values are exact in binary, so passing through a narrower float type would not change
    // them.
    const double values[] = {0.25, 1, -3.5};
    for (int32_t expected : {-1, 3}) {
        const HLVector v = PDFOperandsToVector(operands, expected);
        ASSERT_EQ(v.GetDim(), 3);
        EXPECT_EQ(v.GetColorType(), 0u);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(v.At(i), values[i]);
    }
    // Zero is a real count here and no wildcard like -1, so three operands fail against it too.
    for (int32_t expected : {0, 2, 4}) {
        try {
            PDFOperandsToVector(operands, expected);
            ADD_FAILURE() << "no error for expected count " << expected;
        } catch (const HLError& error) {
            EXPECT_EQ(error.GetCode(), PDFError);
            EXPECT_STREQ(error.GetDetail(), "Wrong number of arguments for operator");
        }
    }
    EXPECT_EQ(PDFOperandsToVector(HLArray<PDFObj>(), -1).GetDim(), 0);
    // An operand that is no number.
    operands.Add(doc->ParseObject("/Name"));
    // With -1 no count can be wrong, so the error must come from converting the name.
    try {
        PDFOperandsToVector(operands, -1);
        ADD_FAILURE() << "a name operand gave a value";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), PDFError);
    }
}

}  // namespace PDFDescriptionsTest
