/*
 * Exercises PDFObj, the value that stands for PDF scalars, names, strings, arrays, dictionaries,
 * streams and references. Strings and containers keep their data in a body that copies share, so a
 * change through one copy is seen through the others. A reference holds a number and asks its
 * document for the object, which here is mostly a small document that answers from a map and logs
 * the requests. Failures arrive as HLError and are checked by code and detail text. Names come
 * from the global table, because dictionary and name checks rely on interned pointers.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"
#include "HLTestSupport.h"

namespace PDFObjTest {

// A document that holds its objects in a map and records what the values ask of it.
class MapDoc : public PDFDoc
{
public:
    PDFObj GetObject(int32_t number) override
    {
        // An unknown number gives a null object and no error, so a dangling reference reads as
        // null.
        const auto it = objects.find(number);
        return it == objects.end() ? PDFObj() : it->second;
    }
    bool IsAvailable(int32_t number) const override { return objects.count(number) != 0; }
    PDFObj CopyObject(const PDFObj& source, bool deep, bool, bool, bool) override
    {
        // Logs the deep flag and returns the source itself. The result shares its body with the
        // source, so it cannot serve to test a real copy.
        copies.push_back(deep);
        return source;
    }
    void SetModified(int32_t number, bool) override { modified.push_back(number); }
    void DeleteObject(int32_t number) override { deleted.push_back(number); }

    PDFObj Ref(int32_t number)
    {
        // The document has to be set as well as the number: resolving a reference without one
        // raises PtrInvalid.
        PDFObj reference;
        reference.MakeRef(number, 0);
        reference.SetDoc(this);
        return reference;
    }

    std::map<int32_t, PDFObj> objects;
    std::vector<bool> copies;
    std::vector<int32_t> modified;
    std::vector<int32_t> deleted;
};

PDFName Name(const char* text)
{
    return PDFNameIntern(text, nullptr);
}

// The detail of the PDF error the call raises (code PDFError checked).
template <typename F>
std::string PDFErrorText(F&& call)
{
    // The detail is returned as a std::string, so callers can compare it after this error object
    // is gone.
    const HLError error = Raised(call);
    EXPECT_EQ(error.GetCode(), PDFError);
    return error.GetDetail();
}

PDFObj Array(std::initializer_list<int32_t> values)
{
    PDFObj array = PDFObj::MakeArray(0);
    for (int32_t v : values)
        array.Append(PDFObj(v));
    return array;
}

}  // namespace PDFObjTest

using PDFObjTest::Name;
using PDFObjTest::PDFErrorText;

TEST(PDFObj, ScalarsAndTheirErrors)
{
    // The results match adding 0.5 and cutting towards zero: 2.5 becomes 3.0 and then 3, -2.6
    // becomes -2.1 and then -2. Values beyond the int32 range stop at 2147483647 or -2147483647.
    struct Case
    {
        float real;
        int32_t expected;
    } cases[] = {{2.5f, 3}, {-2.6f, -2}, {0.49f, 0}, {3e10f, 2147483647}, {-3e10f, -2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(PDFObj::MakeReal(c.real).GetInt(), c.expected) << c.real;
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeReal(std::numeric_limits<float>::quiet_NaN()).GetInt(); }),
              "pdfErrExpectedNumber");
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeString("1").GetInt(); }), "pdfErrExpectedNumber");
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeInt(1).GetName(); }), "pdfErrExpectedName");
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeInt(1).GetBool(); }), "pdfErrExpectedBoolean");
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeDict(0).GetArraySize(); }), "expected array, not dict");
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeName(nullptr, true); }), "pdfErrBadParm");
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeInt(3).GetRefObjNum(); }), "pdfErrInvalidObj");
    // A setter does not change the kind of a value, so an int cannot be put into a real.
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeReal(1).SetInt(2); }), "pdfErrExpectedNumber");
    EXPECT_EQ(PDFObj::MakeInt(-7).GetReal(), -7.0);
    EXPECT_TRUE(PDFObj::MakeBool(true).GetBool());
    EXPECT_TRUE(PDFObj::MakeInt(4).IsInt(4));
    EXPECT_FALSE(PDFObj::MakeInt(4).IsBool(false));

    PDFObj reference;
    // The generation is kept in 16 bits and read back signed, so 65535 returns as -1.
    reference.MakeRef(12, 65535);
    EXPECT_EQ(reference.GetKind(), kPDFReference);
    EXPECT_EQ(reference.GetRefGeneration(), -1);
    EXPECT_EQ(reference.GetRefObjNum(), 12);
    // Without a document Resolve raises, while RefExists just answers false. A value that is no
    // reference counts as existing.
    EXPECT_EQ(Raised([&] { reference.Resolve(); }).GetCode(), PtrInvalid);
    EXPECT_FALSE(reference.RefExists());
    EXPECT_TRUE(PDFObj::MakeInt(1).RefExists());

    // The argument says whether a body is required: an int has none, so true raises and false
    // gives null.
    EXPECT_EQ(Raised([] { PDFObj(5).GetBody(true); }).GetCode(), PtrInvalid);
    EXPECT_EQ(PDFObj(5).GetBody(false), nullptr);
    EXPECT_NE(PDFObj::MakeArray(0).GetBody(true), nullptr);
    EXPECT_STREQ(PDFObj::GetTypeName(15), "ref");
    EXPECT_STREQ(PDFObj::GetTypeName(9), "?");
    EXPECT_STREQ(PDFObj::GetTypeName(6), "dict");

    PDFObj real = PDFObj::MakeReal(1.25f);
    for (int32_t precision : {-1, 15, -16, 0}) {
        real.SetPrecision(precision);
        EXPECT_EQ(real.GetPrecision(), precision);
    }
    // The range is -16 to 15. 16 is binary 10000, and its top bit is taken as the sign.
    real.SetPrecision(16);
    EXPECT_EQ(real.GetPrecision(), -16) << "five bits, sign-extended";
    real.SetPrecision(3);
    real.SetReal(1.25f);
    EXPECT_EQ(real.GetPrecision(), 3) << "an unchanged value keeps its precision";
    // A different value drops the stored precision to 0, so a precision has to be set after the
    // value it belongs to.
    real.SetReal(2.0f);
    EXPECT_EQ(real.GetPrecision(), 0);
    PDFObj name = PDFObj::MakeName(Name("Key"), true);
    EXPECT_TRUE(name.GetNameFlag());
    EXPECT_TRUE(name.IsName(Name("Key")));
    name.SetNameFlag(false);
    EXPECT_FALSE(name.GetNameFlag());
    EXPECT_EQ(name.GetKind(), kPDFName);
}

TEST(PDFObj, RaisedPDFErrors)
{
    // A message that is not empty is used as it stands. A null or empty one falls back to the
    // number, which has its own sentence for 22 and the general form for 11.
    struct Case
    {
        int32_t number;
        const char* message;
        const char* text;
    } cases[] = {{22, "", "A password is required for this PDF file."},
                 {11, "", "PDF error 11"},
                 {11, nullptr, "PDF error 11"},
                 {14, "pdfErrBadFilterName", "pdfErrBadFilterName"}};
    for (const Case& c : cases) {
        const HLError error = Raised([&] { PDFRaiseError(c.number, c.message, "Source/HLPDF/PDFObj", 7); });
        EXPECT_EQ(error.GetCode(), PDFError);
        EXPECT_STREQ(error.GetDetail(), c.text);
        EXPECT_EQ(error.GetExtra(), 2u);
        EXPECT_EQ(error.GetLine(), 7);
    }
    const HLError typeError = Raised([] { PDFObj::MakeInt(1).CheckType(kPDFDictionary); });
    EXPECT_STREQ(typeError.GetDetail(), "expected dict, not int");
    // A failed type check carries no source file, unlike the errors above, which were raised with
    // one.
    EXPECT_FALSE(typeError.HasFile());
}

TEST(PDFObj, ReferencesResolveThroughTheDocument)
{
    PDFObjTest::MapDoc doc;
    // Object 2 is itself a reference to object 1, which holds 7. GetInt takes both steps; GetType
    // stops at object 2 and so reports a reference.
    doc.objects[1] = PDFObj(7);
    doc.objects[2] = doc.Ref(1);
    doc.objects[3] = PDFObj::MakeName(Name("Deep"), true);
    EXPECT_EQ(doc.Ref(2).GetInt(), 7) << "the getters follow the chain";
    EXPECT_EQ(doc.Ref(2).GetType(), kPDFReference) << "the others resolve one level";
    EXPECT_TRUE(doc.Ref(1).RefExists());
    EXPECT_FALSE(doc.Ref(9).RefExists());
    EXPECT_TRUE(doc.Ref(9).IsNull());
    EXPECT_EQ(doc.Ref(3).ToString(), "Deep");

    // A loop of references ends in an error instead of running for ever.
    doc.objects[4] = doc.Ref(5);
    doc.objects[5] = doc.Ref(4);
    EXPECT_EQ(PDFErrorText([&] { doc.Ref(4).GetInt(); }), "Reference chain too long");
    EXPECT_EQ(PDFErrorText([&] { doc.Ref(4).GetName(); }), "Reference chain too long");

    // The mark is passed to the document by number, and object 6 need not be in the map for that.
    doc.Ref(6).SetModified(true);
    EXPECT_EQ(doc.modified, std::vector<int32_t>{6});
    PDFObj dict = PDFObj::MakeDict(0);
    // Copying a body is left to the document's CopyObject, so without a document there is nothing
    // to do the work and Clone raises.
    EXPECT_EQ(Raised([&] { dict.Clone(true, false); }).GetCode(), PtrInvalid) << "a body without document";
    dict.SetDoc(&doc);
    dict.Clone(true, false);
    EXPECT_EQ(doc.copies, std::vector<bool>{true});
    EXPECT_EQ(doc.Ref(2).Clone(true, true).GetRefObjNum(), 2) << "a reference is copied as it is";
    // The stored references point back to doc, so they are dropped while doc is still whole.
    doc.objects.clear();
}

TEST(PDFObj, DictionariesKeepKeysInByteOrder)
{
    PDFObj dict = PDFObj::MakeDict(3);
    // The keys go in as Type, Length, Filter and come out sorted, so a position says nothing about
    // the order of insertion.
    for (int32_t number : {kPDFName_Type, kPDFName_Length, kPDFName_Filter})
        dict.Set(PDFPredefinedName(number), PDFObj(number));
    ASSERT_EQ(dict.GetDictSize(), 3);
    EXPECT_STREQ(dict.GetKeyAt(0), "Filter");
    EXPECT_STREQ(dict.GetKeyAt(1), "Length");
    EXPECT_STREQ(dict.GetKeyAt(2), "Type");
    EXPECT_EQ(dict.GetInt(PDFPredefinedName(kPDFName_Length), 0), kPDFName_Length);

    PDFObj order = PDFObj::MakeDict(0);
    // Byte order puts capitals before small letters and a prefix before the longer key, hence B,
    // Z, a, b, bb.
    for (const char* key : {"b", "Z", "B", "bb", "a"})
        order.Set(Name(key), PDFObj(1));
    std::string keys;
    for (int32_t p = order.GetFirstKeyPos(); order.IsValidKeyPos(p); p = order.GetNextKeyPos(p))
        keys += std::string(order.GetKeyAt(p)) + " ";
    EXPECT_EQ(keys, "B Z a b bb ");

    // A direct null removes the key, a reference to a null object is stored, SetValueAt keeps it.
    PDFObjTest::MapDoc doc;
    order.Set(Name("a"), PDFObj());
    EXPECT_FALSE(order.HasKey(Name("a")));
    order.Set(Name("b"), doc.Ref(40));
    EXPECT_TRUE(order.Get(Name("b")).IsRef());
    EXPECT_EQ(order.GetInt(Name("b"), 5), 5) << "null after resolution gives the default";
    // With "a" removed the keys are B, Z, b, bb. Position 0 is B, and it stays in place with a
    // null value, which Set would have removed.
    order.SetValueAt(0, PDFObj());
    EXPECT_EQ(order.GetKeyAt(0), Name("B"));
    EXPECT_EQ(order.GetValueAt(0).GetKind(), kPDFNull);
    EXPECT_EQ(Raised([&] { order.GetKeyAt(4); }).GetCode(), IndexError);
    // Keys cannot be renamed in place; a new text at an old position could break the sorted order.
    EXPECT_EQ(Raised([&] { order.SetKeyAt(0, Name("C")); }).GetCode(), UndefProc);

    HLArray<int32_t> positions;
    positions.Add(2);
    positions.Add(1);
    // Positions must ascend. The list 2, 1 is refused before anything is removed, so all four keys
    // are still there.
    EXPECT_EQ(Raised([&] { order.RemoveKeysAt(positions); }).GetCode(), IndexError);
    EXPECT_EQ(order.GetDictSize(), 4);
    positions.RemoveAll();
    positions.Add(0);
    positions.Add(3);
    // Both positions refer to the dictionary as it was before the call: taking 0 and 3 from B, Z,
    // b, bb leaves Z and b.
    order.RemoveKeysAt(positions);
    EXPECT_EQ(order.GetDictSize(), 2);
    EXPECT_STREQ(order.GetKeyAt(0), "Z");
    EXPECT_STREQ(order.GetKeyAt(1), "b");
    // The search compares by value across int and real, so 1.0 finds the int 1 stored under Z.
    // Without a match it gives null.
    EXPECT_EQ(order.FindKeyOf(PDFObj(1.0f)), Name("Z"));
    EXPECT_EQ(order.FindKeyOf(PDFObj(9)), nullptr);
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeInt(1).HasKey(Name("A")); }), "expected dict, not int");
}

TEST(PDFObj, KeysOfTwoNameTablesWithOneTextAreOneKey)
{
    PDFNameContext context;
    // The context has to intern the text before the global table does; the other way round both
    // calls would return one pointer and the test would show nothing.
    const PDFName local = PDFNameIntern("MendedKey", &context);
    PDFObj dict = PDFObj::MakeDict(0);
    dict.Set(local, PDFObj(1));
    const PDFName global = PDFNameIntern("MendedKey", nullptr);
    ASSERT_NE(global, local);
    EXPECT_TRUE(dict.HasKey(global));
    // The key is matched by text when the pointers differ, so this replaces the value and adds no
    // second entry; reading through the local pointer then gives 2.
    dict.Set(global, PDFObj(2));
    EXPECT_EQ(dict.GetDictSize(), 1);
    EXPECT_EQ(dict.GetInt(local, 0), 2);
}

TEST(PDFObj, MoveKeyAndStreamDictionaries)
{
    PDFObj source = PDFObj::MakeDict(0);
    PDFObj target = PDFObj::MakeDict(0);
    source.Set(Name("A"), PDFObj(1));
    target.Set(Name("B"), PDFObj(2));
    // The missing key yields null, and storing null removes B from the target. The modified mark
    // goes to the source even so, and the target is left unmarked.
    source.MoveKey(Name("Missing"), Name("B"), target);
    EXPECT_FALSE(target.HasKey(Name("B"))) << "an absent key removes the new key";
    EXPECT_TRUE(source.GetBody(true)->IsModified());
    EXPECT_FALSE(target.GetBody(true)->IsModified());
    source.MoveKey(Name("A"), Name("C"), target);
    EXPECT_EQ(target.GetInt(Name("C"), 0), 1);
    EXPECT_EQ(source.GetDictSize(), 0);

    PDFObj dict = PDFObj::MakeDict(0);
    dict.Set(Name("Key"), PDFObj(3));
    HLObjectPtr<HLBuffer> data(new HLBuffer("abc", 3), true);
    PDFObj stream = PDFObj::MakeStream(data.GetPtr(), false, 0, false, dict, PDFObj(), 0, false);
    EXPECT_EQ(stream.GetInt(Name("Key"), 0), 3) << "a stream answers with its dictionary";
    stream.Set(Name("Other"), PDFObj(4));
    EXPECT_TRUE(dict.HasKey(Name("Other"))) << "the dictionary body is shared";
    // The number counts the dictionary entries, Key and Other, and not the three data bytes.
    EXPECT_EQ(stream.ToString(), "Stream [2]");
    EXPECT_EQ(PDFErrorText([&] { stream.GetArraySize(); }), "expected array, not stream");
}

TEST(PDFObj, ArraysGrowAndShift)
{
    PDFObj array = PDFObj::MakeArray(4);
    // Writing past the end grows the array to 6 elements and fills positions 0 to 4 with nulls. A
    // negative index has no such meaning and raises.
    array.SetAt(5, PDFObj(9));
    ASSERT_EQ(array.GetArraySize(), 6);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(array.GetAt(i).GetKind(), kPDFNull) << i;
    EXPECT_EQ(array.GetAt(5).GetInt(), 9);
    EXPECT_EQ(Raised([&] { array.SetAt(-1, PDFObj(1)); }).GetCode(), IndexError);

    PDFObj pair = PDFObjTest::Array({1, 2});
    pair.InsertAt(0, PDFObj::MakeName(Name("v"), true));
    ASSERT_EQ(pair.GetArraySize(), 3);
    EXPECT_EQ(pair.GetAt(0).GetName(), Name("v"));
    EXPECT_EQ(pair.GetAt(2).GetInt(), 2);
    // Removing or reading outside the array does no harm to it: the removal is ignored and the
    // read gives null.
    pair.RemoveAt(5);
    EXPECT_EQ(pair.GetArraySize(), 3);
    EXPECT_EQ(pair.GetAt(-1).GetKind(), kPDFNull);
    EXPECT_EQ(pair.GetAt(3).GetKind(), kPDFNull);
    // Inserting beyond the end pads first: three elements, nulls at 3 and 4, then 7 at position 5,
    // which makes six.
    pair.InsertAt(5, PDFObj(7));
    EXPECT_EQ(pair.GetArraySize(), 6);
    EXPECT_EQ(pair.GetAt(4).GetKind(), kPDFNull);
    // The value comes from the array that is being shifted, so it must survive the growth. The
    // result is v, 7, 1, 2, null, null, 7, which puts the 2 at index 3 for the search below.
    pair.InsertAt(1, pair.GetAt(5));
    EXPECT_EQ(pair.GetAt(1).GetInt(), 7);
    EXPECT_EQ(pair.IndexOf(PDFObj(2.0f)), 3);
    EXPECT_EQ(pair.IndexOf(PDFObj(8)), -1);
    // Copies share the body.
    PDFObj copy = pair;
    copy.Append(PDFObj(true));
    EXPECT_EQ(pair.GetArraySize(), 8);
}

TEST(PDFObj, StringsKeepTheirBytes)
{
    PDFObj hello = PDFObj::MakeString("hello");
    char buffer[8] = "#######";
    // The size includes the terminator: 4 gives three characters and a zero in buffer[3], and
    // buffer[4] keeps its mark. Size 0 leaves the earlier text alone.
    EXPECT_STREQ(hello.GetCString(buffer, 4), "hel");
    EXPECT_EQ(buffer[4], '#');
    hello.GetCString(buffer, 0);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(hello.GetStringLength(), 5);

    // The explicit length carries the zero byte along; a plain C string would end after the a.
    PDFObj zero = PDFObj::MakeString(HLString("a\0b", 3));
    EXPECT_EQ(zero.GetStringLength(), 3);
    EXPECT_EQ(zero.GetString().GetLength(), 3);
    EXPECT_EQ(zero.GetStringData()[2], 'b');

    // Setting from an HLString leaves the body unmarked, while setting from a C string marks it
    // modified. The unmarked case is checked first, before the flag is set.
    hello.SetString(HLString("plain"));
    EXPECT_FALSE(hello.GetBody(true)->IsModified());
    hello.SetString("marked");
    EXPECT_TRUE(hello.GetBody(true)->IsModified());
    EXPECT_EQ(hello.GetString(), "marked");
    HLArray<uint8_t> bytes = zero.GetStringData();
    hello.SetStringData(bytes);
    EXPECT_EQ(hello.GetStringLength(), 3);
    EXPECT_FALSE(hello.IsHexString());
    hello.SetHexString(true);
    EXPECT_TRUE(hello.IsHexString());
    EXPECT_EQ(PDFErrorText([] { PDFObj::MakeInt(1).GetStringLength(); }), "expected string, not int");
    // A string value with a null body raises when its text is read but reports length 0.
    EXPECT_EQ(PDFErrorText([] { PDFObj(static_cast<PDFString*>(nullptr)).GetString(); }), "pdfErrBadParm");
    EXPECT_EQ(PDFObj(static_cast<PDFString*>(nullptr)).GetStringLength(), 0);
}

TEST(PDFObj, EqualityAndComparison)
{
    EXPECT_TRUE(PDFObj(2).IsEqual(PDFObj(2.0f)));
    EXPECT_TRUE(PDFObj(2.0f).IsEqual(PDFObj(2)));
    EXPECT_FALSE(PDFObj(2).IsEqual(PDFObj(true)));
    const PDFObj nan(std::numeric_limits<float>::quiet_NaN());
    // As in IEEE arithmetic, NaN is unequal even to itself, so such a value cannot be found by
    // equality.
    EXPECT_FALSE(nan.IsEqual(nan));
    EXPECT_TRUE(PDFObj::MakeString("ab").IsEqual(PDFObj::MakeString("ab")));

    PDFObj a = PDFObj::MakeDict(0);
    PDFObj b = PDFObj::MakeDict(0);
    a.Set(Name("A"), PDFObjTest::Array({1, 2, 3}));
    b.Set(Name("A"), PDFObjTest::Array({1, 2, 3}));
    // IsEqual does not look into dictionaries: two bodies with the same content are unequal.
    // Compare is the call that examines content.
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.Compare(b, 1, 0, nullptr));
    b.Set(Name("A"), PDFObjTest::Array({1, 2, 4}));
    HLString message;
    // With 1 as the second argument Compare descends into nested values and finds 3 against 4 at
    // index 2. With 0 that difference goes unnoticed, though the number of entries is still
    // checked.
    EXPECT_FALSE(a.Compare(b, 1, 0, &message));
    EXPECT_EQ(message, "dict entry A: array element 2");
    EXPECT_TRUE(a.Compare(b, 0, 0, nullptr));
    b.Set(Name("B"), PDFObj(1));
    // Cleared before the call, so text left by the earlier comparison cannot satisfy the check.
    message = HLString();
    EXPECT_FALSE(a.Compare(b, 0, 0, &message));
    EXPECT_EQ(message, "dict size");

    message = HLString();
    // A difference in array size is reported through the result alone; the message stays empty.
    EXPECT_FALSE(PDFObjTest::Array({1, 2}).Compare(PDFObjTest::Array({1}), 5, 0, &message));
    EXPECT_EQ(message, "");
    EXPECT_FALSE(PDFObj(1).Compare(PDFObj(1.0f), 1, 0, &message)) << "kinds differ";

    // Two arrays that hold references to each other compare without end unless the nesting is bounded.
    PDFObjTest::MapDoc doc;
    PDFObj first = PDFObj::MakeArray(0);
    PDFObj second = PDFObj::MakeArray(0);
    // Element 0 of the first array leads to the second, and element 0 of the second leads back, so
    // each step of the comparison opens the next.
    first.Append(doc.Ref(2));
    second.Append(doc.Ref(1));
    doc.objects[1] = first;
    doc.objects[2] = second;
    message = HLString();
    EXPECT_FALSE(first.Compare(second, 1, 0, &message));
    const std::string text = message.GetCString();
    // Each level puts its 17 characters "array element 0: " in front of the inner message, and the
    // innermost one is the 16 characters "nesting too deep". Checking both ends leaves the actual
    // limit open.
    EXPECT_EQ(text.substr(0, 17), "array element 0: ");
    EXPECT_EQ(text.substr(text.size() - 16), "nesting too deep");
    EXPECT_FALSE(doc.Ref(1).Compare(doc.Ref(2), 1, 2, nullptr)) << "flag 2: references by number";
    doc.objects.clear();
}

TEST(PDFObj, TextForm)
{
    const std::string printable(200, 'x');
    // A string is shown up to 101 characters; 200 are cut there and get three dots, while exactly
    // 101 stay whole.
    EXPECT_EQ(std::string(PDFObj::MakeString(printable.c_str()).ToString().GetCString()),
              std::string(101, 'x') + "...");
    EXPECT_EQ(PDFObj::MakeString(std::string(101, 'y').c_str()).ToString().GetLength(), 101);
    // A line break ends the shown text and counts as a cut, so the dots follow "ab".
    EXPECT_EQ(PDFObj::MakeString("ab\ncd").ToString(), "ab...");
    // A byte that is not printable ASCII is shown as one dot, which keeps the length the same.
    EXPECT_EQ(PDFObj::MakeString("a\x07z\x80").ToString(), "a.z.");
    EXPECT_EQ(PDFObj().ToString(), "null");
    EXPECT_EQ(PDFObj(false).ToString(), "false");
    EXPECT_EQ(PDFObj(-12).ToString(), "-12");
    EXPECT_EQ(PDFObj::MakeName(Name("Nm"), true).ToString(), "Nm");
    PDFObj dict = PDFObj::MakeDict(0);
    for (const char* key : {"a", "b", "c"})
        dict.Set(Name(key), PDFObj(1));
    EXPECT_EQ(dict.ToString(), "Dict [3]");
    EXPECT_EQ(PDFObjTest::Array({1, 2}).ToString(), "Array [2]");

    // Reals are written in the C locale whatever locale the program runs in.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so a conversion that followed the locale would give "1,5". If
    // the locale is missing, setlocale returns null and changes nothing; the checks still run, and
    // the test then reports itself as skipped.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(PDFObj(1.5f).ToString(), "1.5");
    EXPECT_EQ(PDFObj(3.0f).ToString(), "3");
    EXPECT_EQ(PDFObj(-0.25f).ToString(), "-0.25");
    // The locale belongs to the whole process and has to be restored before GTEST_SKIP, which
    // returns from the test.
    std::setlocale(LC_ALL, previous.c_str());
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
}
