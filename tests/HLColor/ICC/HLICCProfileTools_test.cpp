/*
 * Sets single tags and header fields of an ICC profile in memory and checks what comes back
 * through the profile's own getters, the written bytes and LittleCMS as an independent reader. The
 * tests start from a fresh HLICCProfile, so none depends on another, but the steps inside one
 * build on each other: a tag set early is replaced, rescaled or completed later. Colours go in on
 * a scale where white has Y = 100 and are stored with white at 1.0. The header test runs the text
 * report both ways, from fields to text and back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLIO/HLBuffer.h"
#include "HLTestSupport.h"

namespace {

uint32_t ToolsSig(const char* code)
{
    return HLString(code).ToSignature();
}

// The text is copied into a std::string while the buffer still lives; handing out the raw pointer
// would leave it dangling once the buffer is released at the end of the function.
std::string ToolsHeaderText(const HLICCProfileBasic& profile)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    profile.DumpHeader(buffer.Get());
    return buffer->GetString().GetCString();
}

HLVector ToolsXYZ(double x, double y, double z)
{
    return HLVector(3, HLColorTypes::kXYZ, x, y, z);
}

// The dimension is asserted first because At(2) needs three components. A failed assertion leaves
// this helper only; the calling test goes on with its next line.
void ToolsExpectVector(const HLVector& v, double x, double y, double z, double tolerance)
{
    ASSERT_EQ(v.GetDim(), 3);
    EXPECT_NEAR(v.At(0), x, tolerance);
    EXPECT_NEAR(v.At(1), y, tolerance);
    EXPECT_NEAR(v.At(2), z, tolerance);
}

}  // namespace

// What SetText does depends on the tag it finds: with none it makes a text tag, an mluc tag keeps
// its type and gets new content, and a tag that cannot hold text makes way for a new one.
TEST(HLICCProfileTools, TextTagsBySignature)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->SetText(ToolsSig("cprt"), "Free to use");
    HLICCTag* cprt = profile->FindTag(ToolsSig("cprt"), true);
    ASSERT_NE(cprt, nullptr);
    EXPECT_EQ(cprt->GetType(), ToolsSig("text"));
    // Eleven characters and the closing zero byte make 12.
    EXPECT_EQ(cprt->GetDataLength(), 12u);
    EXPECT_EQ(profile->GetText(ToolsSig("cprt")), HLString("Free to use"));

    profile->SetCopyright("Original", 0);
    profile->SetText(ToolsSig("cprt"), "Rewritten");
    cprt = profile->FindTag(ToolsSig("cprt"), true);
    EXPECT_EQ(cprt->GetType(), ToolsSig("mluc"));
    EXPECT_EQ(profile->GetText(ToolsSig("cprt")), HLString("Rewritten"));

    // The base class changes existing text tags only; a tag of a type not allowed is replaced.
    HLICCProfileBasic& basic = *profile;
    // The qualified name picks the base version although the object is an HLICCProfile. It finds
    // no dmnd tag to change and adds none.
    basic.HLICCProfileBasic::SetText(ToolsSig("dmnd"), "Maker");
    EXPECT_EQ(profile->FindTag(ToolsSig("dmnd"), false), nullptr);
    HLObjectPtr<HLICCTag> wrong(new HLICCXYZTag(ToolsSig("desc")), true);
    profile->AddTag(wrong.Get(), false);
    // An XYZ tag under the desc signature counts as no description: the getter answers an empty
    // string and does not raise.
    EXPECT_EQ(profile->GetDescription(), HLString());
    profile->SetText(ToolsSig("desc"), "Plain");
    EXPECT_EQ(profile->FindTag(ToolsSig("desc"), false)->GetType(), ToolsSig("text"));
    profile->SetDescription("Printer", 0);
    EXPECT_EQ(profile->GetDescription(), HLString("Printer"));
    EXPECT_EQ(profile->GetName(), HLString("Printer"));
    // The description sits last in the tag order after being replaced, so an index kept from
    // before such a call may point at another tag.
    EXPECT_EQ(profile->GetTagAt(profile->GetTagCount() - 1)->GetSignature(), ToolsSig("desc"));

    // Written as version 2 and read by LittleCMS.
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "Printer");
    EXPECT_EQ(lcms.Text(cmsSigCopyrightTag), "Rewritten");
}

TEST(HLICCProfileTools, ColorimetricTags)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = ToolsSig("prtr");
    // Without a wtpt tag the white falls back to D50 itself, hence the tight 1e-9. Once stored, a
    // value is rounded to a multiple of 1/65536 and the comparisons loosen to 1e-3.
    ToolsExpectVector(profile->GetWhitePoint(false), 96.42, 100, 82.49, 1e-9);
    profile->SetXYZTag(ToolsSig("wtpt"), ToolsXYZ(96.42, 100, 82.49));
    HLBytes file = HLWriteProfileBytes(*profile);
    // The tag directory follows the 128-byte header and a 4-byte count, so its first entry starts
    // at 132 with the signature and has its data offset at 136. In the XYZ data a type signature
    // and four reserved bytes come first, which puts X at +8.
    uint32_t offset = HLBigEndian32At(file, 136);
    // Components are divided by 100 and rounded to the nearest s15Fixed16 number: 0.9642 * 65536 =
    // 63189.8 becomes 63190 = 0xF6D6, and 0.8249 * 65536 = 54060.6 becomes 54061 = 0xD32D.
    EXPECT_EQ(HLBigEndian32At(file, offset + 8), static_cast<uint32_t>(0x0000F6D6));
    EXPECT_EQ(HLBigEndian32At(file, offset + 12), 0x00010000u);
    EXPECT_EQ(HLBigEndian32At(file, offset + 16), static_cast<uint32_t>(0x0000D32D));
    ToolsExpectVector(profile->GetWhitePoint(false), 96.42, 100, 82.49, 1e-3);

    // A display answers D50 when asked for its display white.
    profile->SetXYZTag(ToolsSig("wtpt"), ToolsXYZ(95.05, 100, 108.9));
    profile->GetHeader()->deviceClass = ToolsSig("mntr");
    ToolsExpectVector(profile->GetWhitePoint(true), 96.42, 100, 82.49, 1e-9);
    ToolsExpectVector(profile->GetWhitePoint(false), 95.05, 100, 108.9, 1e-3);
    // A Lab colour is converted to XYZ first.
    profile->SetXYZTag(ToolsSig("bkpt"), HLVector(3, HLColorTypes::kLab, 100, 0, 0));
    // Read from the tag itself the colour is on the stored scale, so Lab white comes back as
    // 0.9642, 1, 0.8249 and not as 96.42, 100, 82.49.
    ToolsExpectVector(static_cast<HLICCXYZTag*>(profile->FindTag(ToolsSig("bkpt"), true))->GetXYZ(), 0.9642, 1.0, 0.8249, 1e-4);

    // With no lumi tag the luminance is the media white set above.
    ToolsExpectVector(profile->GetLuminance(), 95.05, 100, 108.9, 1e-3);
    HLObjectPtr<HLICCXYZTag> lumi(new HLICCXYZTag(ToolsSig("lumi")), true);
    lumi->SetXYZ(ToolsXYZ(0, 160, 0));
    profile->AddTag(lumi.Get(), false);
    // A lumi tag with Y alone lends its level to the media white: the factor is 160 / 100, so X =
    // 95.05 * 1.6 = 152.08 and Z = 108.9 * 1.6 = 174.24.
    ToolsExpectVector(profile->GetLuminance(), 152.08, 160, 174.24, 1e-2);
    // The profile holds this very tag object, not a copy, so changing it here changes the next
    // answer. With X and Z present the three values are taken as they are.
    lumi->SetXYZ(ToolsXYZ(150, 160, 170));
    ToolsExpectVector(profile->GetLuminance(), 150, 160, 170, 1e-3);

    HLVector r, g, b;
    EXPECT_EQ(Raised([&] { profile->GetPrimaries(r, g, b); }).GetCode(), MissingICCTag);
    profile->SetXYZTag(ToolsSig("rXYZ"), ToolsXYZ(43.6, 22.2, 1.4));
    profile->SetXYZTag(ToolsSig("gXYZ"), ToolsXYZ(38.5, 71.7, 9.7));
    EXPECT_EQ(Raised([&] { profile->GetPrimaries(r, g, b); }).GetCode(), MissingICCTag);
    // Red was there to be read, yet the output is untouched: the vectors are filled after the
    // three tags have been found.
    EXPECT_EQ(r.GetDim(), 0);
    profile->SetXYZTag(ToolsSig("bXYZ"), ToolsXYZ(14.3, 6.1, 71.4));
    profile->GetPrimaries(r, g, b);
    ToolsExpectVector(g, 38.5, 71.7, 9.7, 1e-3);

    profile->SetCurveTag(ToolsSig("rTRC"), HLVector(1, 0, 2.2));
    // A vector of one element is a gamma, a longer one a table of evenly spaced samples. The
    // middle one of three belongs to input 0.5, so LittleCMS must evaluate this curve to 0.25
    // there.
    profile->SetCurveTag(ToolsSig("gTRC"), HLVector(3, 0, 0.0, 0.25, 1.0));
    profile->SetCurveTag(ToolsSig("bTRC"), HLVector(1, 0, 1.8));
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile));
    ASSERT_TRUE(lcms);
    const auto* red = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigRedColorantTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(red->X, 0.436, 1e-4);
    const auto* trc = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigGreenTRCTag));
    ASSERT_NE(trc, nullptr);
    EXPECT_NEAR(cmsEvalToneCurveFloat(trc, 0.5f), 0.25, 1e-4);
    const auto* gamma = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigRedTRCTag));
    ASSERT_NE(gamma, nullptr);
    EXPECT_NEAR(cmsEstimateGamma(gamma, 0.01), 2.2, 0.01);
}

// The media black and white are light a medium reflects, never below 0: a black that a model
// gives below black (L* 0 with a hue, as Ghostscript's CMYK profiles' full ink reads) is written
// as 0 in its negative components, while other XYZ tags keep their signs.
TEST(HLICCProfileTools, MediaPointsAreNeverNegative)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = ToolsSig("prtr");
    const HLVector belowBlack(3, HLColorTypes::kLab, 0, -2, 1);
    // With L* = 0 the conversion stays on the linear part of the Lab formula: X = 96.42 * (-2 /
    // 500) / 7.787, about -0.05. If the input were not negative, the checks for 0 below would
    // prove nothing.
    ASSERT_LT(HLColorConvert(HLColorTypes::kXYZ, belowBlack).At(0), 0);
    profile->SetXYZTag(ToolsSig("bkpt"), belowBlack);
    profile->SetXYZTag(ToolsSig("wtpt"), ToolsXYZ(-0.5, 100, 82.49));
    // A colorant may lie outside the visible colours and have a negative component, so -1 must
    // reach the file as -0.01.
    profile->SetXYZTag(ToolsSig("rXYZ"), ToolsXYZ(-1, 20, 5));
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile));
    ASSERT_TRUE(lcms);
    const auto* black = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigMediaBlackPointTag));
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->X, 0);
    EXPECT_GE(black->Y, 0);
    EXPECT_GE(black->Z, 0);
    EXPECT_NEAR(black->Y, std::max(HLColorConvert(HLColorTypes::kXYZ, belowBlack).At(1) / 100, 0.0), 1e-4);
    const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigMediaWhitePointTag));
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->X, 0);
    EXPECT_NEAR(white->Y, 1, 1e-4);
    const auto* red = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigRedColorantTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(red->X, -0.01, 1e-4);
}

TEST(HLICCProfileTools, DataTagFromFile)
{
    std::string path = testing::TempDir() + "hlicc_tools_data.bin";
    std::string content(3000, 'x');
    // 31 is odd, so k * 31 runs through the 256 byte values in each stretch of 256 bytes,
    // including the zero and line-end bytes that a text-based copy would cut or change.
    for (size_t k = 0; k < content.size(); ++k)
        content[k] = static_cast<char>(k * 31);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);

    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLFileSpec spec{HLString(path.c_str())};
    profile->SetDataTagFromFile(ToolsSig("Info"), spec);
    auto* data = static_cast<HLDataTag*>(profile->FindTag(ToolsSig("Info"), true)->DynamicCast("HLDataTag"));
    ASSERT_NE(data, nullptr);
    // The data type puts a 4-byte flag before the content, hence 3000 + 4; WriteContents below
    // gives back the content without it.
    EXPECT_EQ(data->GetDataLength(), 3004u);
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    data->WriteContents(out.Get());
    uint32_t size = 0;
    const uint8_t* bytes = out->GetData(&size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), content);
    std::remove(path.c_str());
    // With the file gone the call must raise before it adds a tag, so that no empty Inf2 tag stays
    // behind.
    EXPECT_THROW(profile->SetDataTagFromFile(ToolsSig("Inf2"), spec), HLError);
    EXPECT_EQ(profile->FindTag(ToolsSig("Inf2"), false), nullptr);
}

TEST(HLICCProfileTools, HeaderReportAndItsReverse)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // A reference into the profile, so later assignments through h show up in the next report.
    HLICCHeader& h = *profile->GetHeader();
    h.creator = 0;
    h.deviceClass = ToolsSig("prtr");
    h.colorSpace = ToolsSig("CMYK");
    h.pcs = ToolsSig("Lab ");
    h.manufacturer = 0xA1B2C3D4;
    h.model = 77;
    h.attributes[0] = 0x10;
    h.attributes[1] = 0xFFFFFFFF;
    h.flags = 3;
    h.intent = 2;
    h.profileID[0] = 0xAB;
    h.profileID[15] = 0x01;
    profile->SetDate(HLDateTime(2024, 3, 9, 7, 5, 59));
    std::string text = ToolsHeaderText(*profile);
    EXPECT_NE(text.find("Version:         \t02400000\n"), std::string::npos);
    EXPECT_NE(text.find("Creator:         \t????\n"), std::string::npos);
    EXPECT_NE(text.find("Date:            \t2024-3-9 07:05:59\n"), std::string::npos);
    EXPECT_NE(text.find("Manufacturer:    \ta1b2c3d4\n"), std::string::npos);
    EXPECT_NE(text.find("Attributes:      \t00000010 ffffffff\n"), std::string::npos);
    // The stored fixed-point number is printed, not the nominal 0.9642: 63190 / 65536 = 0.964203.
    EXPECT_NE(text.find("Illuminant:      \t0.964203 1.000000 0.824905\n"), std::string::npos);
    EXPECT_NE(text.find("Profile ID:      \tAB000000000000000000000000000001\n"), std::string::npos);
    // rfind with start position 0 tests for a prefix.
    EXPECT_EQ(text.rfind("Size:            \t0\nCMM:             \tMSFT\n", 0), 0u);

    // Read back into a fresh profile: the same header apart from size, ID and the creator's
    // unprintable characters.
    HLObjectPtr<HLICCProfile> copy(new HLICCProfile(), true);
    // The question marks printed for a zero creator would be read back as characters, so a
    // printable code is needed for the two headers to match.
    h.creator = ToolsSig("Tstr");
    copy->SetHeaderFromText(HLString(ToolsHeaderText(*profile).c_str()));
    HLICCHeader a = h, b = *copy->GetHeader();
    a.size = b.size = 0;
    std::memset(a.profileID, 0, 16);
    std::memset(b.profileID, 0, 16);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

    // Attributes are two hexadecimal numbers. One alone is ignored and the old pair stays, while
    // "a 1" below sets 10 and 1.
    copy->SetHeaderFromText("Attributes:      \t7\n");
    EXPECT_EQ(copy->GetHeader()->attributes[0], 0x10u);
    copy->SetHeaderFromText("Attributes:      \ta 1\n");
    EXPECT_EQ(copy->GetHeader()->attributes[0], 10u);
    EXPECT_EQ(copy->GetHeader()->attributes[1], 1u);
    // Line names match without their padding as well. A value that cannot be read, here zz, two of
    // three illuminant numbers or nothing, leaves its field alone and does not stop the other
    // lines. The illuminant's Y stays 0x10000, which is 1.0, and does not become the 2 from the
    // text.
    copy->SetHeaderFromText("CMM:\tabcd\nModel:\tzz\nIlluminant:\t1 2\nPCS:\t\n");
    EXPECT_EQ(copy->GetHeader()->cmm, ToolsSig("abcd"));
    EXPECT_EQ(copy->GetHeader()->model, 77u);
    EXPECT_EQ(copy->GetHeader()->pcs, ToolsSig("Lab "));
    EXPECT_EQ(copy->GetHeader()->illuminant[1], 0x10000);
    // A missing time counts as midnight, and missing seconds count as zero.
    copy->SetHeaderFromText("Date:\t2020-1-2\n");
    EXPECT_EQ(copy->GetDate(), HLDateTime(2020, 1, 2));
    copy->SetHeaderFromText("Date:\t2021-5-6 10:11\n");
    EXPECT_EQ(copy->GetDate(), HLDateTime(2021, 5, 6, 10, 11, 0));
    // A bad date stops the reading; what came before it stays set.
    HLError error = Raised([&] { copy->SetHeaderFromText("Creator:\tnone\nDate:\t2021\nVersion:\t04200000\n"); });
    EXPECT_EQ(error.GetCode(), FormatErr);
    EXPECT_EQ(copy->GetHeader()->creator, ToolsSig("none"));
    // The version line stands after the bad date and is not reached.
    EXPECT_EQ(copy->GetHeader()->version, 0x02400000u);
}
