/*
 * Checks the conversion between HLVector and PDF arrays of reals, together with helpers that test
 * a text for digits and fill UUID bytes. Array elements are single precision, so a double makes
 * the round trip as its nearest float. The way back accepts numbers only and raises PDFError for
 * anything else.
 */
#include "HLPDF/PDFNumberArrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFXMPValues.h"
#include "HLTestSupport.h"

TEST(PDFNumberArrays, VectorsBecomeArraysOfSinglePrecisionReals)
{
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    // 0.1 changes when narrowed to float, 1.0 stays exact, and 1e30 is large but within the range
    // of a float.
    const HLVector values(3, 0, 0.1, 1.0, 1e30);
    for (bool indirect : {false, true}) {
        SCOPED_TRACE(indirect);
        const int32_t objects = doc->GetObjectCount();
        PDFObj array;
        PDFMakeRealArray(array, doc.GetPtr(), values, indirect);
        EXPECT_EQ(array.IsRef(), indirect);
        // The indirect form stores the array as a new object of the document and hands back a
        // reference; the direct form leaves the object count alone.
        EXPECT_EQ(doc->GetObjectCount() > objects, indirect);
        ASSERT_EQ(array.GetArraySize(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(array.GetAt(i).GetKind(), kPDFReal);
            // The expected value takes the same trip through float, as a comparison with the
            // double 0.1 would fail.
            EXPECT_EQ(array.GetAt(i).GetReal(), static_cast<double>(static_cast<float>(values.Get(i))));
        }
        EXPECT_NE(array.GetAt(0).GetReal(), 0.1);
        // And back.
        HLVector back;
        PDFArrayToVector(back, array);
        EXPECT_EQ(back.GetDim(), 3);
        EXPECT_EQ(back.GetColorType(), 0u);
        EXPECT_EQ(back.Get(2), static_cast<double>(1e30f));
    }
    PDFObj none;
    EXPECT_EQ(Raised([&] { PDFMakeRealArray(none, nullptr, values, false); }).GetCode(), ArgErr);

    const HLArray<PDFObj> list = PDFVectorToObjArray(values);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetCapacity(), 3);
    EXPECT_EQ(list.GetAt(1).GetReal(), 1.0);
    EXPECT_EQ(list.GetAt(0).GetReal(), static_cast<double>(0.1f));
    EXPECT_EQ(PDFVectorToObjArray(HLVector()).GetCount(), 0);
}

TEST(PDFNumberArrays, ArraysOfOtherValuesAreRefused)
{
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    HLVector out(2, 0, 7.0, 8.0);
    // Two good numbers precede the name, yet after the error the vector still has its old
    // dimension of 2.
    const HLError error = Raised([&] { PDFArrayToVector(out, doc->ParseObject(HLString("[1 2.5 /Name]"))); });
    EXPECT_EQ(error.GetCode(), PDFError);
    EXPECT_STREQ(error.GetDetail(), "pdfErrExpectedNumber");
    EXPECT_EQ(out.GetDim(), 2);
    // An empty array is valid input and leaves a vector of dimension 0.
    PDFArrayToVector(out, doc->ParseObject(HLString("[]")));
    EXPECT_EQ(out.GetDim(), 0);
    PDFArrayToVector(out, doc->ParseObject(HLString("[1 2.5 -3]")));
    EXPECT_EQ(out.GetDim(), 3);
    EXPECT_EQ(out.Get(1), 2.5);
    EXPECT_EQ(out.Get(2), -3.0);
    EXPECT_EQ(Raised([&] { PDFArrayToVector(out, PDFObj::MakeInt(4)); }).GetCode(), PDFError);
}

TEST(PDFNumberArrays, DigitTexts)
{
    // An empty text counts as all digits, so a caller that needs a number has to check the length
    // too. The characters '/' and ':' stand directly before '0' and after '9' in ASCII and test
    // both bounds.
    struct Case
    {
        const char* text;
        bool digits;
    } cases[] = {{"12a", false}, {" 12", false}, {"-1", false}, {"1.5", false}, {"", true},
                 {"0042", true}, {"9", true},    {"/", false},  {":", false}};
    for (const Case& c : cases)
        EXPECT_EQ(HLIsAllDigits(HLString(c.text)), c.digits) << c.text;
}

TEST(PDFNumberArrays, UUIDsFromOneSourceDiffer)
{
    PDFRandomByteSource source;
    uint8_t a[16], b[16];
    PDFFillUUIDBytes(a, source);
    PDFFillUUIDBytes(b, source);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
    for (const uint8_t* bytes : {a, b}) {
        // The upper half of byte 6 holds the UUID version, 4, and the top two bits of byte 8 hold
        // the variant, binary 10, whatever random bytes were drawn.
        EXPECT_EQ(bytes[6] >> 4, 4);
        EXPECT_EQ(bytes[8] >> 6, 2);
    }
}
