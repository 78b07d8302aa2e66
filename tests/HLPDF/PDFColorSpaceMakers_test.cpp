/*
 * Checks the makers that carry colour spaces between ICC profiles and PDF objects: device space
 * names, ICCBased arrays, profile streams or reference dictionaries, and profiles made from CalRGB
 * and CalGray spaces. In the first direction a test builds a profile with MakeProfile, wraps it in
 * a file spec, calls the maker on a fresh one-page document and inspects the objects. In the
 * other, a parsed PDF array goes in and the resulting profile is examined. Serialised supplies the
 * bytes to compare, while qpdf, md5sum and LittleCMS give answers independent of the tested code.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLEncryption.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLDevices/HLICCProfileMntr.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFColorSpaceMakers.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"
#include "PDFColorSpaceTestSupport.h"
#include "PDFToolChecks.h"

namespace PDFColorSpaceMakersTest {

using namespace HLColorTypes;
using namespace PDFToolChecks;
using namespace PDFColorSpaceTestSupport;
using Doc = OnePageDoc;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The write arguments are the same as those the tests pass to WriteToFile, so bytes from memory
// and from a file can be compared.
std::string Serialised(HLICCProfile& profile)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    profile.Write(buffer.GetPtr(), 0, true, true);
    uint32_t size = 0;
    const uint8_t* data = buffer->GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A device profile of the class and data colour space; with names a 'clrt' tag of them.
HLObjectPtr<HLICCProfile> MakeProfile(uint32_t deviceClass, HLColorType space, const char* description,
                                      const std::vector<const char*>& names = {})
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = deviceClass;
    profile->GetHeader()->colorSpace = space;
    profile->GetHeader()->pcs = kLab;
    profile->SetDescription(description);
    // Without names the profile gets no colorant table at all, which is a case of its own in the
    // tests below.
    if (!names.empty()) {
        auto* table = new HLColorantTableTag(HLICCSig("clrt"));
        table->SetCount(int32_t(names.size()));
        for (size_t i = 0; i < names.size(); ++i) {
            table->SetName(int32_t(i), names[i]);
            // The second Lab component grows by 10 with the index, so the entries differ: the
            // third name gets 50, 20, -5.
            table->SetColor(int32_t(i), HLVector(3, kLab, 50.0, 10.0 * double(i), -5.0));
        }
        profile->AddTag(table, true);
    }
    return profile;
}

// The spec carries a profile but no file, so a maker has no file bytes to take and must serialise
// the profile.
HLProfileFileSpec SpecOf(HLICCProfile* profile)
{
    return HLProfileFileSpec(profile, false);
}

// The tool prints 32 hex digits and then the file name, so the rest is cut off. If it fails the
// result is empty, which cannot equal the digits of a 16-byte digest. The path stands in single
// quotes and must not contain one itself.
std::string md5sum(const std::string& path)
{
    bool ok = false;
    const std::string out = RunTool("md5sum '" + path + "'", &ok);
    return ok ? out.substr(0, 32) : std::string();
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned so that bytes above 127 do not become negative indices into
    // the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// ---- device colour spaces --------------------------------------------------------------------

TEST(PDFMakeDeviceColorSpace, NamesTheThreeDeviceTypesOnly)
{
    // A null name marks a type that has no PDF device space. CMY has three channels like RGB, but
    // must not be passed off as it.
    const struct {
        HLColorType type;
        const char* name;
    } cases[] = {{kCMYK, "DeviceCMYK"}, {kGray, "DeviceGray"}, {kRGB, "DeviceRGB"},
                 {kLab, nullptr},       {kCMY, nullptr},         {HLColorTypeForInks(6), nullptr}, {0, nullptr}};
    for (const auto& c : cases) {
        const PDFObj space = PDFMakeDeviceColorSpace(c.type);
        if (!c.name) {
            EXPECT_TRUE(space.IsNull()) << Text(HLColorSpaceName(c.type));
            continue;
        }
        ASSERT_EQ(space.GetKind(), kPDFName) << c.name;
        EXPECT_EQ(Text(PDFNameToString(space.GetName())), c.name);
        // Interning the same text again must give the same name value, so names can be compared
        // without looking at their text.
        EXPECT_EQ(space.GetName(), PDFNameIntern(c.name, nullptr));
    }
}

// ---- ICCBased colour spaces ------------------------------------------------------------------

TEST(PDFMakeICCBasedColorSpace, RefusesWhatIsNoGrayRGBOrCMYKProfileOfTheWantedType)
{
    // A wanted type of 0 leaves the type open. The rows cover a type other than the wanted one,
    // device links even where the type matches, and spaces that are not gray, RGB or CMYK.
    const struct {
        uint32_t deviceClass;
        HLColorType space;
        HLColorType wanted;
    } cases[] = {
        {HLICCSig("prtr"), kCMYK, kRGB},  {HLICCSig("link"), kCMYK, 0},     {HLICCSig("link"), kCMYK, kCMYK},
        {HLICCSig("prtr"), kLab, 0},      {HLICCSig("prtr"), HLColorTypeForInks(6), 0},
        {HLICCSig("mntr"), kRGB, kGray},  {HLICCSig("prtr"), kCMY, 0},
    };
    for (const auto& c : cases) {
        Doc d;
        HLObjectPtr<HLICCProfile> profile = MakeProfile(c.deviceClass, c.space, "Refused");
        HLProfileFileSpec spec = SpecOf(profile.GetPtr());
        // The count is taken before the call, so an object created ahead of the refusal would be
        // noticed.
        const int32_t before = d.doc->GetObjectCount();
        EXPECT_TRUE(PDFMakeICCBasedColorSpace(d.doc.GetPtr(), spec, c.wanted).IsNull())
            << Text(HLColorSpaceName(c.space)) << " wanted " << Text(HLColorSpaceName(c.wanted));
        EXPECT_EQ(d.doc->GetObjectCount(), before) << "nothing is made for a refused profile";
    }
    // A file spec whose file does not exist yields no profile.
    Doc d;
    // The process number in the name makes it very unlikely that such a file exists.
    HLProfileFileSpec missing(HLFileSpec(("/nonexistent-" + std::to_string(getpid()) + ".icc").c_str()));
    EXPECT_TRUE(PDFMakeICCBasedColorSpace(d.doc.GetPtr(), missing, 0).IsNull());
}

TEST(PDFMakeICCBasedColorSpace, WithoutDocumentIsAnArgumentError)
{
    HLObjectPtr<HLICCProfile> profile = MakeProfile(HLICCSig("prtr"), kCMYK, "CMYK");
    HLProfileFileSpec spec = SpecOf(profile.GetPtr());
    // ErrorCode also hands back the line stored with the error. It is the same value for both
    // makers that refuse a missing document.
    int32_t line = 0;
    EXPECT_EQ(ErrorCode([&] { PDFMakeICCBasedColorSpace(nullptr, spec, 0); }, &line), ArgErr);
    EXPECT_EQ(line, 865);
}

TEST(PDFMakeICCBasedColorSpace, EmbedsTheProfileAndQpdfDecodesItBack)
{
    // The two CMYK rows differ in the wanted type alone: left open or named outright, the result
    // must be the same. The field n is the number of channels.
    const struct {
        uint32_t deviceClass;
        HLColorType space;
        HLColorType wanted;
        int32_t n;
        const char* alternate;
        cmsColorSpaceSignature lcmsSpace;
    } cases[] = {
        {HLICCSig("prtr"), kCMYK, 0, 4, "DeviceCMYK", cmsSigCmykData},
        {HLICCSig("prtr"), kCMYK, kCMYK, 4, "DeviceCMYK", cmsSigCmykData},
        {HLICCSig("mntr"), kRGB, 0, 3, "DeviceRGB", cmsSigRgbData},
        {HLICCSig("prtr"), kGray, kGray, 1, "DeviceGray", cmsSigGrayData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alternate);
        Doc d;
        HLObjectPtr<HLICCProfile> profile = MakeProfile(c.deviceClass, c.space, "Embedded profile");
        // Serialised before the maker runs, so a change that the maker made to the profile could
        // not slip into the expected bytes.
        const std::string expected = Serialised(*profile);
        HLProfileFileSpec spec = SpecOf(profile.GetPtr());
        const PDFObj space = PDFMakeICCBasedColorSpace(d.doc.GetPtr(), spec, c.wanted);
        // The result is a reference to an array of two entries, the name ICCBased and a second
        // reference to the stream. PDF requires streams to be indirect objects, so the second one
        // is needed in a valid file.
        ASSERT_TRUE(space.IsRef());
        const PDFObj array = space.Resolve();
        ASSERT_EQ(array.GetArraySize(), 2);
        EXPECT_EQ(array.GetAt(0).GetName(), d.Name("ICCBased"));
        const PDFObj streamRef = array.GetAt(1);
        ASSERT_TRUE(streamRef.IsRef());
        const PDFObj stream = streamRef.Resolve();
        ASSERT_EQ(stream.GetKind(), kPDFStream);
        EXPECT_EQ(stream.Get(d.Name("N")).GetInt(), c.n);
        EXPECT_EQ(stream.Get(d.Name("Alternate")).GetName(), d.Name(c.alternate));
        EXPECT_EQ(stream.Get(d.Name("Filter")).GetName(), d.Name("FlateDecode"));
        // The document still holds the plain profile although the dictionary already names
        // FlateDecode. The compression takes place on saving, as the raw stream data read by qpdf
        // shows further down.
        EXPECT_EQ(HeldData(stream), expected);

        d.Use("CS0", space);
        TempFolder folder;
        const std::string path = folder.File("iccbased.pdf");
        SaveTo(*d.doc, path);
        EXPECT_EQ(QpdfProblems(path), "");
        // The last argument selects the stored bytes with true and the decoded ones with false.
        const std::string raw = QpdfStreamData(path, streamRef.GetRefObjNum(), true);
        EXPECT_NE(raw, expected) << "the writer compresses the profile";
        const std::string decoded = QpdfStreamData(path, streamRef.GetRefObjNum(), false);
        EXPECT_EQ(decoded, expected);
        // Read back as a profile: ours and LittleCMS agree on what it is.
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(decoded.data(), uint32_t(decoded.size())), true);
        HLObjectPtr<HLICCProfile> back(new HLICCProfile(), true);
        back->Read(buffer.GetPtr(), 2);
        EXPECT_EQ(back->GetColorSpace(), c.space);
        EXPECT_EQ(Text(back->GetDescription()), "Embedded profile");
        // Writing the profile again after reading it must give the same bytes, so nothing is lost
        // on the way through the PDF file.
        EXPECT_EQ(Serialised(*back), expected);
        cmsHPROFILE lcms = cmsOpenProfileFromMem(decoded.data(), cmsUInt32Number(decoded.size()));
        ASSERT_NE(lcms, nullptr);
        EXPECT_EQ(cmsGetColorSpace(lcms), c.lcmsSpace);
        cmsCloseProfile(lcms);
    }
}

// ---- profile objects -------------------------------------------------------------------------

TEST(PDFMakeICCProfileObject, WithoutDocumentIsAnArgumentError)
{
    HLObjectPtr<HLICCProfile> profile = MakeProfile(HLICCSig("mntr"), kRGB, "RGB");
    HLProfileFileSpec spec = SpecOf(profile.GetPtr());
    int32_t line = 0;
    EXPECT_EQ(ErrorCode([&] { PDFMakeICCProfileObject(nullptr, spec); }, &line), ArgErr);
    EXPECT_EQ(line, 865);
}

TEST(PDFMakeICCProfileObject, DeviceProfilesGiveAStreamWithoutAlternate)
{
    const struct {
        uint32_t deviceClass;
        HLColorType space;
        int32_t n;
    } cases[] = {{HLICCSig("mntr"), kRGB, 3}, {HLICCSig("prtr"), kCMYK, 4}, {HLICCSig("prtr"), kGray, 1}};
    for (const auto& c : cases) {
        Doc d;
        HLObjectPtr<HLICCProfile> profile = MakeProfile(c.deviceClass, c.space, "Output");
        HLProfileFileSpec spec = SpecOf(profile.GetPtr());
        const PDFObj object = PDFMakeICCProfileObject(d.doc.GetPtr(), spec);
        ASSERT_TRUE(object.IsRef());
        const PDFObj stream = object.Resolve();
        ASSERT_EQ(stream.GetKind(), kPDFStream);
        EXPECT_EQ(stream.Get(d.Name("Filter")).GetName(), d.Name("FlateDecode"));
        EXPECT_EQ(stream.Get(d.Name("N")).GetInt(), c.n);
        // This maker gives a bare profile stream, so the Alternate entry that the ICCBased maker
        // adds must be absent.
        EXPECT_FALSE(stream.HasKey(d.Name("Alternate")));
        EXPECT_EQ(HeldData(stream), Serialised(*profile)) << "a profile without file is serialised";
    }
    // Neither a device nor an n-colour space: nothing.
    Doc d;
    // Lab has three components like RGB, so the refusal must rest on the type of the space and not
    // on the number of channels.
    HLObjectPtr<HLICCProfile> lab = MakeProfile(HLICCSig("abst"), kLab, "Lab");
    HLProfileFileSpec spec = SpecOf(lab.GetPtr());
    EXPECT_TRUE(PDFMakeICCProfileObject(d.doc.GetPtr(), spec).IsNull());
}

TEST(PDFMakeICCProfileObject, DeviceProfileFromFileKeepsTheFileBytes)
{
    TempFolder folder;
    const std::string path = folder.File("cmyk.icc");
    HLObjectPtr<HLICCProfile> profile = MakeProfile(HLICCSig("prtr"), kCMYK, "On disk");
    // The file has to exist before the spec is made from its path. The stream opened next is a
    // temporary that closes at the end of its statement, so the tail is on disk when the maker
    // reads the file.
    profile->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);
    // Bytes after the profile's end are part of the file, and so of the stream.
    std::ofstream(path, std::ios::binary | std::ios::app) << "tail";
    Doc d;
    HLProfileFileSpec spec{HLFileSpec(path.c_str())};
    const PDFObj stream = PDFMakeICCProfileObject(d.doc.GetPtr(), spec).Resolve();
    EXPECT_EQ(HeldData(stream), FileBytes(path));
}

// The n-colour profile written to a file, the reference dictionary made from it.
struct NColorCase
{
    // The order of the members matters: path is built from folder, so folder must come first.
    // Members are destroyed in reverse order, so result goes before the document it was made in.
    TempFolder folder;
    std::string path = folder.File("six.icc");
    Doc d;
    HLObjectPtr<HLICCProfile> profile;
    PDFObj result;

    explicit NColorCase(const std::vector<const char*>& names)
    {
        profile = MakeProfile(HLICCSig("prtr"), HLColorTypeForInks(6), "Six inks", names);
        // Set before the file is written, because the test compares the ICCVersion entry with the
        // header bytes in the file.
        profile->GetHeader()->version = 0x02400000;
        profile->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);
        HLProfileFileSpec spec{HLFileSpec(path.c_str())};
        result = PDFMakeICCProfileObject(d.doc.GetPtr(), spec);
    }
    // References are followed, so a test need not know whether an entry is stored directly or as
    // an object of its own.
    PDFObj Get(const char* key) const { return result.Get(d.Name(key)).Resolve(); }
    std::string Bytes(const char* key) const
    {
        // An empty array has no element 0 whose address could be taken, hence the test of the
        // count.
        const HLArray<uint8_t> bytes = Get(key).GetStringData();
        return bytes.GetCount() ? std::string(reinterpret_cast<const char*>(&bytes[0]), size_t(bytes.GetCount()))
                                : std::string();
    }
};

TEST(PDFMakeICCProfileObject, NColorProfileGivesTheReferenceDictionary)
{
    NColorCase c({"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"});
    ASSERT_EQ(c.result.GetKind(), kPDFDictionary);
    EXPECT_EQ(Text(c.Get("ProfileName").GetString()), "Six inks");
    // The entry holds 16 raw bytes, which Hex turns into the 32 digits that md5sum prints. The
    // digest covers the file as it is on disk.
    EXPECT_EQ(Hex(c.Bytes("CheckSum")), md5sum(c.path));
    EXPECT_EQ(Text(c.Get("ProfileCS").GetString()), "6CLR");
    // The version takes four bytes from offset 8 of an ICC header, most significant byte first.
    // The value 0x02400000 therefore appears as 02 40 00 00, in the file and in the entry alike.
    EXPECT_EQ(Hex(c.Bytes("ICCVersion")), Hex(FileBytes(c.path).substr(8, 4)));
    EXPECT_EQ(Hex(c.Bytes("ICCVersion")), "02400000");
    const PDFObj urls = c.Get("URLs");
    ASSERT_EQ(urls.GetArraySize(), 1);
    ASSERT_TRUE(urls.GetAt(0).IsRef());
    const PDFObj fileSpec = urls.GetAt(0).Resolve();
    EXPECT_EQ(fileSpec.Get(c.d.Name("Type")).GetName(), c.d.Name("Filespec"));
    // The file specification carries the bare file name, without the temporary folder it was read
    // from.
    EXPECT_EQ(Text(fileSpec.Get(c.d.Name("F")).GetString()), "six.icc");
    // The path to the profile data runs from the file specification through its EF dictionary to
    // the F entry there, which refers to the embedded stream.
    const PDFObj embeddedRef = fileSpec.Get(c.d.Name("EF")).Resolve().Get(c.d.Name("F"));
    ASSERT_TRUE(embeddedRef.IsRef());
    const PDFObj embedded = embeddedRef.Resolve();
    EXPECT_EQ(embedded.Get(c.d.Name("Filter")).GetName(), c.d.Name("FlateDecode"));
    EXPECT_EQ(HeldData(embedded), FileBytes(c.path));
    const PDFObj table = c.Get("ColorantTable");
    const char* expected[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green"};
    // The size check is fatal because the loop below reads six entries. Their order must follow
    // the colorant table of the profile.
    ASSERT_EQ(table.GetArraySize(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Text(PDFNameToString(table.GetAt(i).GetName())), expected[i]);
    // Written as hexadecimal strings; qpdf accepts the file and decodes the embedded profile.
    const HLString text = c.d.doc->ObjectToText(c.result);
    EXPECT_NE(Text(text).find("<" + md5sum(c.path) + ">"), std::string::npos) << Text(text);
    // The dictionary is hung into the catalog so that the saved file refers to it and qpdf sees it
    // along with the rest.
    c.d.UseInCatalog("TestProfileRef", c.result);
    const std::string pdf = c.folder.File("ref.pdf");
    SaveTo(*c.d.doc, pdf);
    EXPECT_EQ(QpdfProblems(pdf), "");
    EXPECT_EQ(QpdfStreamData(pdf, embeddedRef.GetRefObjNum(), false), FileBytes(c.path));
}

TEST(PDFMakeICCProfileObject, NColorProfileWithoutColorantTableEndsWithURLs)
{
    NColorCase c({});
    ASSERT_EQ(c.result.GetKind(), kPDFDictionary);
    EXPECT_FALSE(c.result.HasKey(c.d.Name("ColorantTable")));
    // The five entries left are ProfileName, CheckSum, ProfileCS, ICCVersion and URLs. The count
    // shows that no empty table was written in place of the missing one.
    EXPECT_EQ(c.result.GetDictSize(), 5);
    EXPECT_TRUE(c.result.HasKey(c.d.Name("URLs")));
}

TEST(PDFMakeICCProfileObject, DeletedFileIsSerialisedFromMemory)
{
    TempFolder folder;
    const std::string path = folder.File("gone.icc");
    HLObjectPtr<HLICCProfile> profile = MakeProfile(HLICCSig("prtr"), HLColorTypeForInks(6), "Gone");
    profile->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);
    // The extra bytes make the file differ from the serialised profile, so the digest tells which
    // of the two was used.
    std::ofstream(path, std::ios::binary | std::ios::app) << "padding that only the file has";
    HLProfileFileSpec spec{HLFileSpec(path.c_str())};
    // The profile must be loaded while the file still exists. After the removal below, this copy
    // in memory is what the maker can work from.
    HLObjectPtr<HLICCProfile> read(spec.GetProfile(), true);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    Doc d;
    const PDFObj result = PDFMakeICCProfileObject(d.doc.GetPtr(), spec);
    ASSERT_EQ(result.GetKind(), kPDFDictionary);
    // The digest of the serialisation, computed by md5sum over a file of those bytes.
    const std::string serialised = Serialised(*read);
    // The expected bytes go to a file of their own, since md5sum reads from a path. The output
    // stream closes at the end of its statement, so the file is complete when the tool runs.
    const std::string check = folder.File("serialised.icc");
    std::ofstream(check, std::ios::binary) << serialised;
    const HLArray<uint8_t> sum = result.Get(d.Name("CheckSum")).GetStringData();
    ASSERT_EQ(sum.GetCount(), 16);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(&sum[0]), 16)), md5sum(check));
    // The name still comes from the path in the spec, although the file is gone.
    EXPECT_EQ(Text(result.Get(d.Name("URLs")).GetAt(0).Resolve().Get(d.Name("F")).GetString()), "gone.icc");
}

TEST(PDFMakeICCProfileObject, ProfileWithoutFileIsNamedByItsDescription)
{
    Doc d;
    // With seven inks the signature text must change to 7CLR, so the digit follows the number of
    // channels.
    HLObjectPtr<HLICCProfile> profile = MakeProfile(HLICCSig("prtr"), HLColorTypeForInks(7), "Seven in memory");
    HLProfileFileSpec spec = SpecOf(profile.GetPtr());
    const PDFObj result = PDFMakeICCProfileObject(d.doc.GetPtr(), spec);
    ASSERT_EQ(result.GetKind(), kPDFDictionary);
    // There is no path to take a file name from, so the description of the profile stands in.
    EXPECT_EQ(Text(result.Get(d.Name("URLs")).GetAt(0).Resolve().Get(d.Name("F")).GetString()), "Seven in memory");
    EXPECT_EQ(Text(result.Get(d.Name("ProfileCS")).GetString()), "7CLR");
}

// ---- calibrated spaces -----------------------------------------------------------------------

// The profile as LittleCMS reads it from its serialisation.
struct LcmsProfile
{
    // The bytes are declared before the handle and so are ready when the constructor body opens
    // the profile from them. A profile that LittleCMS rejects leaves the handle null, which the
    // tests check before they read tags.
    std::string bytes;
    cmsHPROFILE handle = nullptr;
    explicit LcmsProfile(HLICCProfile& profile) : bytes(Serialised(profile))
    {
        handle = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    }
    ~LcmsProfile()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
    // The colorant on the 0..100 scale.
    std::vector<double> XYZ(cmsTagSignature tag) const
    {
        // The tag data belongs to the open profile, so it is not freed here. A missing tag gives
        // an empty vector, which the callers detect by its size.
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(handle, tag));
        if (!xyz)
            return {};
        return {100 * xyz->X, 100 * xyz->Y, 100 * xyz->Z};
    }
    double Curve(cmsTagSignature tag, double x) const
    {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(handle, tag));
        // A missing curve gives -1, which lies outside the range of 0 to 1 that the tests expect
        // from a curve.
        return curve ? cmsEvalToneCurveFloat(curve, cmsFloat32Number(x)) : -1;
    }
};

std::string Fixed(double a, double b, double c)
{
    char text[128];
    std::snprintf(text, sizeof text, "%f %f %f", a, b, c);
    return text;
}

// "prefix" + the eight hex digits of the wrap-around sum of the hashes of the vector texts.
std::string ExpectedName(const char* prefix, const std::vector<std::string>& texts)
{
    // The unsigned sum wraps around on overflow without harm. Since it is a sum, the order of the
    // texts does not affect the name.
    uint32_t sum = 0;
    for (const std::string& text : texts)
        sum += HLStringHash37(HLString(text.c_str()));
    char name[64];
    std::snprintf(name, sizeof name, "%s%08x", prefix, sum);
    return name;
}

TEST(PDFMakeCalRGBProfile, WithoutMatrixAndGammaHasIdentityPrimariesAndGammaOne)
{
    Doc d;
    HLObjectPtr<HLICCProfileMntr> profile(
        PDFMakeCalRGBProfile(d.Parse("[/CalRGB << /WhitePoint [0.9642 1 0.8249] >>]")), true);
    ASSERT_TRUE(profile.IsValid());
    // A space without its dictionary is taken the same way.
    HLObjectPtr<HLICCProfileMntr> bare(PDFMakeCalRGBProfile(d.Parse("[/CalRGB]")), true);
    EXPECT_EQ(Text(bare->GetDescription()), Text(profile->GetDescription()));
    LcmsProfile lcms(*profile);
    ASSERT_NE(lcms.handle, nullptr);
    const cmsTagSignature tags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    // The primaries form the identity on the 0 to 100 scale: red is 100, 0, 0, green 0, 100, 0 and
    // blue 0, 0, 100.
    for (int32_t p = 0; p < 3; ++p) {
        const std::vector<double> xyz = lcms.XYZ(tags[p]);
        ASSERT_EQ(xyz.size(), 3u);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(xyz[i], p == i ? 100 : 0, 0.01) << p << " " << i;
    }
    // A gamma of one returns its input, so the curves are sampled at three points away from the
    // ends, where other gammas would agree too.
    for (cmsTagSignature trc : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag})
        for (double x : {0.25, 0.5, 0.75})
            EXPECT_NEAR(lcms.Curve(trc, x), x, 1e-3);
    // The hashed texts are the three gammas followed by the blue, green and red primaries, here
    // with their default values.
    const std::string expected =
        ExpectedName("CalRGB-", {Fixed(1, 1, 1), Fixed(0, 0, 100), Fixed(0, 100, 0), Fixed(100, 0, 0)});
    EXPECT_EQ(Text(profile->GetDescription()), expected);
    // The qualified call reads the name kept by the HLObject base, which must be the same as the
    // description in the profile.
    EXPECT_EQ(Text(profile->HLObject::GetName()), expected);
    const std::vector<double> white = lcms.XYZ(cmsSigMediaWhitePointTag);
    ASSERT_EQ(white.size(), 3u);
    // The white point is that of D50, scaled by 100 like the colorants.
    EXPECT_NEAR(white[0], 96.42, 0.01);
    EXPECT_NEAR(white[1], 100, 0.01);
    EXPECT_NEAR(white[2], 82.49, 0.01);
}

TEST(PDFMakeCalRGBProfile, EqualSpacesGiveEqualNamesAndTheFixedDate)
{
    const char* text = "[/CalRGB << /Gamma [1.8 2.2 2.4] /Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 "
                       "0.0722 0.9505] >>]";
    Doc d;
    HLObjectPtr<HLICCProfileMntr> a(PDFMakeCalRGBProfile(d.Parse(text)), true);
    HLObjectPtr<HLICCProfileMntr> b(PDFMakeCalRGBProfile(d.Parse(text)), true);
    EXPECT_EQ(Text(a->GetDescription()), Text(b->GetDescription()));
    for (HLICCProfileMntr* profile : {a.GetPtr(), b.GetPtr()}) {
        // The six fields run from the year down to the seconds. A fixed value in place of the
        // current time keeps profiles of equal spaces alike whenever they are made.
        const uint16_t* date = profile->GetHeader()->date;
        EXPECT_EQ(date[0], 2010);
        EXPECT_EQ(date[1], 2);
        EXPECT_EQ(date[2], 25);
        EXPECT_EQ(date[3], 17);
        EXPECT_EQ(date[4], 47);
        EXPECT_EQ(date[5], 0);
    }
    // The name hashes the values as the PDF holds them (single precision).
    const auto f = [](double v) { return 100.0 * double(float(v)); };
    const auto g = [](double v) { return double(float(v)); };
    // The matrix lists X, Y and Z of red, then of green, then of blue. Its last three values
    // therefore make up the first primary named here.
    const std::string expected = ExpectedName(
        "CalRGB-", {Fixed(g(1.8), g(2.2), g(2.4)), Fixed(f(0.1805), f(0.0722), f(0.9505)),
                    Fixed(f(0.3576), f(0.7152), f(0.1192)), Fixed(f(0.4124), f(0.2126), f(0.0193))});
    EXPECT_EQ(Text(a->GetDescription()), expected);
    // Another gamma gives another name; the curves LittleCMS reads are the gammas.
    HLObjectPtr<HLICCProfileMntr> c(
        PDFMakeCalRGBProfile(d.Parse("[/CalRGB << /Gamma [1.8 2.2 2.5] /Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 "
                                     "0.1192 0.1805 0.0722 0.9505] >>]")),
        true);
    // The gamma of blue differs by just 0.1, and that must already change the identifier.
    EXPECT_NE(Text(c->GetDescription()), expected);
    LcmsProfile lcms(*a);
    ASSERT_NE(lcms.handle, nullptr);
    // At 0.5 the three gammas give about 0.287, 0.218 and 0.189. These lie further apart than the
    // tolerance, so swapped curves would fail.
    EXPECT_NEAR(lcms.Curve(cmsSigRedTRCTag, 0.5), std::pow(0.5, 1.8), 2e-3);
    EXPECT_NEAR(lcms.Curve(cmsSigGreenTRCTag, 0.5), std::pow(0.5, 2.2), 2e-3);
    EXPECT_NEAR(lcms.Curve(cmsSigBlueTRCTag, 0.5), std::pow(0.5, 2.4), 2e-3);
}

// The sum of the three colorants is the colour of full red, green and blue together, that is, the
// white of the profile. Comparing it shows the adaptation without tracing the single primaries. If
// a colorant is missing, the result is empty.
std::vector<double> ColorantSum(HLICCProfile& profile)
{
    LcmsProfile lcms(profile);
    std::vector<double> sum(3, 0.0);
    for (cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
        const std::vector<double> xyz = lcms.XYZ(tag);
        if (xyz.size() != 3)
            return {};
        for (int32_t i = 0; i < 3; ++i)
            sum[i] += xyz[i];
    }
    return sum;
}

TEST(PDFMakeCalRGBProfile, PrimariesAreAdaptedFromTheWhitePointToD50)
{
    const char* matrix = "/Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505]";
    // The matrix columns add up to 0.9505, 1 and 1.089: for X, 0.4124 + 0.3576 + 0.1805. A white
    // point of these values is moved to D50, so the sum becomes 96.42, 100, 82.49; otherwise it
    // stays at 95.05, 100, 108.9.
    const struct {
        const char* white;
        double x, y, z;  // the colorant sum expected
    } cases[] = {
        {"/WhitePoint [0.9505 1 1.089]", 96.42, 100, 82.49},
        // A white that is D50 already, or none, leaves the primaries as given.
        {"/WhitePoint [0.9642 1 0.8249]", 95.05, 100, 108.9},
        {"", 95.05, 100, 108.9},
    };
    Doc d;
    std::string names[3];
    int32_t i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.white);
        const std::string text = std::string("[/CalRGB << ") + c.white + " " + matrix + " >>]";
        HLObjectPtr<HLICCProfileMntr> profile(PDFMakeCalRGBProfile(d.Parse(text.c_str())), true);
        const std::vector<double> sum = ColorantSum(*profile);
        ASSERT_EQ(sum.size(), 3u);
        EXPECT_NEAR(sum[0], c.x, 0.05);
        EXPECT_NEAR(sum[1], c.y, 0.05);
        EXPECT_NEAR(sum[2], c.z, 0.05);
        names[i++] = Text(profile->GetDescription());
    }
    // The identifier hashes the given matrix, whatever the white point.
    EXPECT_EQ(names[0], names[1]);
    EXPECT_EQ(names[0], names[2]);
}

TEST(PDFMakeCalRGBProfile, BadMatrixOrGammaRaisesTheAccessorErrors)
{
    Doc d;
    // In turn: eight matrix values where nine are needed, a name among the numbers, a string among
    // the gammas, and a name as the single gamma of a gray space.
    const char* cases[] = {
        "[/CalRGB << /Matrix [1 0 0 0 1 0 0 0] >>]",
        "[/CalRGB << /Matrix [1 0 0 0 1 0 0 0 /One] >>]",
        "[/CalRGB << /Gamma [1 (two) 1] >>]",
        "[/CalGray << /Gamma /Two >>]",
    };
    for (const char* text : cases) {
        const PDFObj space = d.Parse(text);
        const bool gray = std::string(text).find("CalGray") != std::string::npos;
        EXPECT_EQ(ErrorCode([&] {
                      // The pointer takes the profile in case no error is raised, so that a
                      // failing case still has an owner for it.
                      HLObjectPtr<HLICCProfileMntr> p(gray ? PDFMakeCalGrayProfile(space) : PDFMakeCalRGBProfile(space),
                                                      true);
                  }),
                  PDFError)
            << text;
    }
}

TEST(PDFMakeCalGrayProfile, GivesAGrayOutputProfileNamedAfterTheSpace)
{
    const struct {
        const char* text;
        // A space without a Gamma entry is expected to behave as if it had 1.0.
        double gamma;
    } cases[] = {{"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]", 2.2},
                 {"[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", 1.0}};
    Doc d;
    std::string descriptions[2];
    int32_t i = 0;
    for (const auto& c : cases) {
        HLObjectPtr<HLICCProfileMntr> profile(PDFMakeCalGrayProfile(d.Parse(c.text)), true);
        ASSERT_TRUE(profile.IsValid());
        EXPECT_EQ(profile->GetColorSpace(), kGray);
        // Rounded to single precision, as the PDF object holds it.
        const double g = double(float(c.gamma));
        // The identifier is formed as for a CalRGB space whose three gammas are equal and whose
        // matrix is the identity. The suffix comes after the hash and is not part of it, and
        // neither is the white point.
        const std::string expected =
            ExpectedName("CalGray-", {Fixed(g, g, g), Fixed(0, 0, 100), Fixed(0, 100, 0), Fixed(100, 0, 0)}) +
            " (Gray)";
        EXPECT_EQ(Text(profile->GetDescription()), expected);
        descriptions[i++] = expected;
        // LittleCMS reads it as a gray output profile whose darker values are darker.
        LcmsProfile lcms(*profile);
        ASSERT_NE(lcms.handle, nullptr);
        EXPECT_EQ(cmsGetColorSpace(lcms.handle), cmsSigGrayData);
        EXPECT_EQ(cmsGetDeviceClass(lcms.handle), cmsSigOutputClass);
    }
    // The two spaces differ in gamma alone, and that must be enough to tell their names apart.
    EXPECT_NE(descriptions[0], descriptions[1]);
}

TEST(PDFMakeCalGrayProfile, WithoutConnectedConversionIsNotFound)
{
    Doc d;
    // The call installs the given conversion and returns the one before it. Passing null
    // disconnects it, and the returned value is needed to put it back.
    const PDFGrayProfileConversion connected = PDFConnectGrayProfileConversion(nullptr);
    ASSERT_NE(connected, nullptr) << "the profiler connects the conversion at load";
    const int32_t code = ErrorCode([&] {
        HLObjectPtr<HLICCProfileMntr> p(PDFMakeCalGrayProfile(d.Parse("[/CalGray << /Gamma 2.2 >>]")), true);
    });
    // The error code is checked after the conversion is connected again. ErrorCode catches the
    // error, so this line is reached and later tests find the conversion in place.
    PDFConnectGrayProfileConversion(connected);
    EXPECT_EQ(code, NotFound);
}

}  // namespace PDFColorSpaceMakersTest
