#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFTestFiles.h"
#include "HLTestSupport.h"

namespace PDFInfoProfilesTest {

using namespace PDFTestFiles;

// A profile written by the engine's writer, as bytes.
std::string ProfileBytes(uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs, const char* description)
{
    HLICCProfile profile;
    HLICCHeader* header = profile.GetHeader();
    header->deviceClass = deviceClass;
    header->colorSpace = colorSpace;
    header->pcs = pcs;
    profile.SetDescription(description);
    profile.SetXYZTag(HLICCSig("wtpt"), HLVector(3, HLColorTypes::kXYZ, 0.9642, 1.0, 0.8249));
    const HLBytes bytes = HLWriteProfileBytes(profile);
    return std::string(bytes.begin(), bytes.end());
}

// The document of the file text, read lazily from memory.
HLObjectPtr<PDFDoc> Open(const std::string& file, const std::string& passwords = std::string())
{
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    if (!passwords.empty())
        doc->SetPasswords(HLString(passwords.c_str()));
    doc->Open(new HLBuffer(file.data(), static_cast<uint32_t>(file.size())), true, false, false);
    return doc;
}

std::vector<int32_t> RefNumbers(const HLArray<PDFObj>& list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetAt(i).IsRef() ? list.GetAt(i).GetRefObjNum() : -1);
    return out;
}

// One page whose resources name the colour spaces; objects from 4 on follow.
std::vector<std::string> OnePage(const std::string& colorSpaces, std::vector<std::string> more)
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /ColorSpace << " + colorSpaces +
            " >> >> >>",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
}

// A profile whose reference count already fell to 0 while something still held it, with a count
// of the releases it got.
class OverReleasedProfile : public HLICCProfile
{
public:
    int32_t GetRefCount() const override { return overReleased ? 0 : HLICCProfile::GetRefCount(); }
    int32_t Release() override
    {
        ++releases;
        return HLICCProfile::Release();
    }
    bool overReleased = false;
    int32_t releases = 0;
};

}  // namespace PDFInfoProfilesTest

using namespace PDFInfoProfilesTest;

TEST(PDFInfoProfiles, EmbeddedProfilesAreReadAndStreamsWithoutOneListedBad)
{
    const std::string cmyk = ProfileBytes(HLICCSig("prtr"), HLICCSig("CMYK"), HLICCSig("Lab "), "Press CMYK");
    const std::string rgb = ProfileBytes(HLICCSig("mntr"), HLICCSig("RGB "), HLICCSig("XYZ "), "Screen RGB");
    // LittleCMS, reading the same bytes, says what the analysis must find in them.
    HLLcmsProfile lcmsCMYK(HLBytes(cmyk.begin(), cmyk.end())), lcmsRGB(HLBytes(rgb.begin(), rgb.end()));
    ASSERT_TRUE(lcmsCMYK && lcmsRGB);

    // A and B name one stream through two arrays; C is compressed; D, E and F hold no profile;
    // G's element 1 is no stream and H has none.
    const std::string file = FileOf(OnePage(
        "/A 4 0 R /B 5 0 R /C [/ICCBased 12 0 R] /D [/ICCBased 13 0 R] /E [/ICCBased 14 0 R]"
        " /F [/ICCBased 15 0 R] /G [/ICCBased 16 0 R] /H [/ICCBased] /I [/ICCBased 11 0 R]",
        {"[/ICCBased 11 0 R]", "[/ICCBased 11 0 R]", "null", "null", "null", "null", "null",
         StreamObject("/N 4", cmyk), StreamObject("/N 3 /Filter /FlateDecode", Deflated(rgb)),
         StreamObject("/N 3", "not a profile at all"), StreamObject("/N 4", cmyk.substr(0, 200)),
         StreamObject("/N 4 /Filter /NoSuchDecode", cmyk), "<< /N 3 >>"}));
    const std::string path = TempPath("profiles.pdf");
    WriteBytes(path, file);
    if (HaveQpdf())
        EXPECT_TRUE(QpdfAccepts(path));
    std::remove(path.c_str());

    HLObjectPtr<PDFDoc> doc = Open(file);
    PDFInfo info;
    info.Analyse(doc.Get(), false);
    // Read on first need only.
    EXPECT_EQ(info.GetEmbeddedProfiles().GetCount(), 0);
    EXPECT_EQ(info.GetBadProfiles().GetCount(), 0);
    info.CollectEmbeddedProfiles();

    const HLArray<HLObjectPtr<HLICCProfile>>& profiles = info.GetEmbeddedProfiles();
    ASSERT_EQ(profiles.GetCount(), 2);
    struct Expected { const HLLcmsProfile* lcms; const char* description; };
    const Expected expected[] = {{&lcmsCMYK, "Press CMYK"}, {&lcmsRGB, "Screen RGB"}};
    for (int32_t i = 0; i < 2; ++i) {
        const HLICCProfile* profile = profiles.GetAt(i).GetPtr();
        EXPECT_EQ(std::string(profile->GetDescription().GetCString()), expected[i].lcms->Text(cmsSigProfileDescriptionTag));
        EXPECT_STREQ(profile->GetDescription().GetCString(), expected[i].description);
        EXPECT_EQ(profile->GetColorSpace(), static_cast<uint32_t>(cmsGetColorSpace(expected[i].lcms->Get())));
        EXPECT_EQ(profile->GetDeviceClass(), static_cast<uint32_t>(cmsGetDeviceClass(expected[i].lcms->Get())));
        EXPECT_EQ(profile->GetTagCount(), cmsGetTagCount(expected[i].lcms->Get()));
    }
    EXPECT_EQ(RefNumbers(info.GetBadProfiles()), (std::vector<int32_t>{13, 14, 15}));

    // A second call reads no stream again, good or bad.
    info.CollectEmbeddedProfiles();
    EXPECT_EQ(info.GetEmbeddedProfiles().GetCount(), 2);
    EXPECT_EQ(info.GetBadProfiles().GetCount(), 3);
}

TEST(PDFInfoProfiles, AProfileBeyondTheWholeStreamLimitIsBad)
{
    const std::string cmyk = ProfileBytes(HLICCSig("prtr"), HLICCSig("CMYK"), HLICCSig("Lab "), "Press CMYK");
    const std::string file = FileOf(OnePage("/A [/ICCBased 4 0 R]", {StreamObject("/N 4", cmyk)}));
    const int64_t size = static_cast<int64_t>(cmyk.size());
    struct Case { int64_t limit; int32_t good; int32_t bad; };
    for (const Case& c : {Case{size - 1, 0, 1}, Case{size, 1, 0}}) {
        HLObjectPtr<PDFDoc> doc = Open(file);
        PDFInfo info;
        info.Analyse(doc.Get(), false);
        const int64_t previous = PDFInfo::SetWholeStreamLimit(c.limit);
        info.CollectEmbeddedProfiles();
        PDFInfo::SetWholeStreamLimit(previous);
        EXPECT_EQ(info.GetEmbeddedProfiles().GetCount(), c.good) << c.limit;
        EXPECT_EQ(info.GetBadProfiles().GetCount(), c.bad) << c.limit;
    }
}

TEST(PDFInfoProfiles, WholeStreamCopiesAreExactAcrossManyPieces)
{
    // Not a multiple of the copy's pieces, compressed, so every piece goes through the decoder.
    std::string data(3 * 1024 * 1024 + 517, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string file = FileOf(OnePage("", {StreamObject("/Filter /FlateDecode", Deflated(data))}));
    HLObjectPtr<PDFDoc> doc = Open(file);
    const PDFObj stream = doc->MakeRef(4, 0);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    ASSERT_TRUE(PDFInfo::CopyDecodedStream(stream, *buffer));
    EXPECT_TRUE(buffer->GetString() == HLString(data.data(), static_cast<int32_t>(data.size())));
    HLArray<uint8_t> bytes;
    ASSERT_TRUE(PDFInfo::CopyDecodedStream(stream, bytes));
    ASSERT_EQ(bytes.GetCount(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(bytes.GetAt(bytes.GetCount() - 1), static_cast<uint8_t>(data.back()));
    HLString text;
    ASSERT_TRUE(PDFInfo::CopyDecodedStream(stream, text));
    EXPECT_TRUE(text == HLString(data.data(), static_cast<int32_t>(data.size())));

    // Data made in memory from a source that can be read once only (a decoder's output) come
    // whole into each kind of holder.
    const std::string deflated = Deflated(data);
    for (const char* holder : {"buffer", "bytes", "text"}) {
        SCOPED_TRACE(holder);
        HLObjectPtr<HLBuffer> input(new HLBuffer(deflated.data(), static_cast<uint32_t>(deflated.size())), true);
        HLObjectPtr<HLStream> once(
            PDFAddDecodeFilter(doc->GetName("FlateDecode"), PDFObj(), input.GetPtr(), false, true, false), true);
        ASSERT_FALSE(once->CanSeek());
        PDFObj made = doc->GetObject(4);
        PDFObj minusOne;
        doc->NewInt(minusOne, false, -1);
        made.Set(PDFPredefinedName(kPDFName_Length), minusOne);
        made.SetStreamData(once.GetPtr(), false, false);
        std::string copied;
        if (std::string(holder) == "buffer") {
            ASSERT_TRUE(PDFInfo::CopyDecodedStream(stream, *buffer));
            copied.assign(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetSize());
        } else if (std::string(holder) == "bytes") {
            ASSERT_TRUE(PDFInfo::CopyDecodedStream(stream, bytes));
            copied.assign(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(bytes.GetCount()));
        } else {
            ASSERT_TRUE(PDFInfo::CopyDecodedStream(stream, text));
            copied.assign(text.GetCString(), static_cast<size_t>(text.GetLength()));
        }
        EXPECT_EQ(copied.size(), data.size());
        EXPECT_TRUE(copied == data);
    }
}

TEST(PDFInfoProfiles, StepsThatReadTheDocumentNeedOne)
{
    PDFInfo info;
    EXPECT_EQ(Raised([&] { info.CollectEmbeddedProfiles(); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { info.CollectSpectralData(); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { info.CollectPrintingOrder(); }).GetCode(), PtrInvalid);
    // The steps that read only the lists need none.
    info.CollectSpotColors();
    info.CollectDeviceNColorants();
    EXPECT_EQ(info.GetSpotColors().GetCount(), 0);
}

TEST(PDFInfoProfiles, TheOutputIntentProfileIsReleasedOnceAndAnOverReleasedOneOnlyReported)
{
    // Held, replaced and released: each profile gets its reference back.
    HLObjectPtr<HLICCProfile> first(new HLICCProfile(), true), second(new HLICCProfile(), true);
    {
        PDFInfo info;
        info.SetOutputIntentProfile(first.Get());
        EXPECT_EQ(first->GetRefCount(), 2);
        info.SetOutputIntentProfile(second.Get());
        EXPECT_EQ(first->GetRefCount(), 1);
        EXPECT_EQ(info.GetOutputIntentProfile(), second.Get());
        EXPECT_EQ(second->GetRefCount(), 2);
    }
    EXPECT_EQ(second->GetRefCount(), 1);

    // A profile its owners released too often is not released once more by the destructor.
    OverReleasedProfile profile;
    auto* info = new PDFInfo;
    info->SetOutputIntentProfile(&profile);
    profile.overReleased = true;
    CaptureDebugOutput debug;
    delete info;
    EXPECT_EQ(profile.releases, 0);
    ASSERT_EQ(debug.lines.size(), 1u);
    EXPECT_NE(debug.lines[0].find("already released"), std::string::npos);
}

TEST(PDFInfoProfiles, ALockedDocumentNeedsAPasswordFirst)
{
    if (!HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    const std::string plain = FileOf(OnePage(
        "/G [/Separation /Gold [/Lab << /WhitePoint [0.9642 1 0.8249] >>] << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] /C1 [70 10 60] /N 1 >>]", {}));
    struct Case { const char* user; const char* passwords; bool readable; };
    const Case cases[] = {{"u-31", "", false}, {"u-31", "wrong u-31", true}, {"", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("user password '") + c.user + "', tried '" + c.passwords + "'");
        const std::string locked = QpdfEncrypt(plain, c.user);
        ASSERT_FALSE(locked.empty());
        HLObjectPtr<PDFDoc> doc = Open(locked, c.passwords);
        PDFInfo info;
        if (!c.readable) {
            const HLError error = Raised([&] { info.Analyse(doc.Get(), false); });
            EXPECT_EQ(error.GetCode(), PDFError);
            EXPECT_STREQ(error.GetDetail(), "A password is required for this PDF file.");
            EXPECT_EQ(info.GetPages().GetCount(), 0);
            EXPECT_EQ(info.GetSpotColors().GetCount(), 0);
            continue;
        }
        info.Analyse(doc.Get(), false);
        ASSERT_EQ(info.GetSpotColors().GetCount(), 1);
        EXPECT_STREQ(info.GetSpotColors().GetName(0).GetCString(), "Gold");
        HLVector gold;
        info.GetSpotColorValue(gold, "Gold", HLColorTypes::kLab, 7, false);
        ASSERT_EQ(gold.GetDim(), 3);
        EXPECT_NEAR(gold[0], 70, 1e-4);
        EXPECT_NEAR(gold[2], 60, 1e-4);
    }
}
