/*
 * Checks the ICC tag types that hold numbers, names or raw bytes by sending values through them
 * and back. A typical test sets a value, compares the big-endian block, reads the value again and
 * lets Little CMS read the written profile as an independent check. Blocks that are too short or
 * claim too many entries go in through SetData, and the readers must then raise a definite error
 * or stay inside the block. The gamma test also uses the global list of simulated displays, which
 * it empties before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLDevices/HLGamma.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLIO/HLXStream.h"
#include "HLMath/HLMathTools.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLTestSupport.h"

namespace {

HLObjectPtr<HLICCProfile> NumericProfileWith(HLICCTag* tag)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // With false the caller keeps its reference and can go on using the tag. Tests that pass true
    // hand a reference over, and call AddRef first if they still need the tag.
    profile->AddTag(tag, false);
    return profile;
}

}  // namespace

TEST(HLICCXYZTag, StoresS15Fixed16AndSummarises)
{
    HLObjectPtr<HLICCXYZTag> tag(new HLICCXYZTag(HLICCSig("wtpt")), true);
    // A tag without data reads as zeros here, whereas the curve tags raise an error.
    EXPECT_EQ(tag->GetXYZ().ToString("%g "), "0 0 0");
    tag->SetXYZ(HLVector(3, HLICCSig("XYZ "), 1.0, -0.5, 0.8249));
    HLBytes block = HLTagFileBlock(*tag);
    ASSERT_EQ(block.size(), 12u);
    // s15Fixed16 is value * 65536 in two's complement: -0.5 is -32768 or 0xFFFF8000, and 0.8249 is
    // 54060.6, rounded to 54061 or 0xD32D.
    EXPECT_EQ(HLBigEndian32At(block, 0), 0x00010000u);
    EXPECT_EQ(HLBigEndian32At(block, 4), 0xFFFF8000u);
    EXPECT_EQ(HLBigEndian32At(block, 8), 0x0000D32Du);
    HLVector back = tag->GetXYZ();
    EXPECT_EQ(back.GetColorType(), HLICCSig("XYZ "));
    EXPECT_DOUBLE_EQ(back.At(1), -0.5);

    tag->SetText("0.9642 1.0 0.8249");
    // The summary shows a white point on the scale of 100, while 'lumi' below prints its values
    // unscaled.
    EXPECT_EQ(tag->GetSummary(), "XYZ = 96.42 100.00 82.49");
    EXPECT_EQ(HLTagDump(*tag), HLVector(3, 0, S15Fixed16ToDouble(0xF6D6), 1.0, S15Fixed16ToDouble(0xD32D)).ToString("%f ").GetCString());
    HLObjectPtr<HLICCXYZTag> lumi(new HLICCXYZTag(HLICCSig("lumi")), true);
    lumi->SetText("80 120.5 90");
    EXPECT_EQ(lumi->GetSummary(), "XYZ = 80.00 120.50 90.00");
    // Eight bytes hold two of the three numbers, so the read must fail.
    lumi->SetData("12345678", 8, kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { lumi->GetXYZ(); }).GetCode(), InvalidICCTag);

    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    auto* black = new HLICCXYZTag(HLICCSig("bkpt"));
    black->SetXYZ(HLVector(3, HLICCSig("XYZ "), 0.0034, 0.0035, 0.0029));
    profile->AddTag(black, true);
    HLLcmsProfile withBlack(HLWriteProfileBytes(*profile));
    const cmsCIEXYZ* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(withBlack.Get(), cmsSigMediaBlackPointTag));
    ASSERT_NE(xyz, nullptr);
    EXPECT_NEAR(xyz->Y, 0.0035, 1.0 / 65536);
}

TEST(HLICCCurveTag, GammaAndSampledCurves)
{
    HLObjectPtr<HLICCCurveTag> tag(new HLICCCurveTag(HLICCSig("rTRC")), true);
    tag->SetCurve(HLVector(1, 0, 2.2), 0, 1);
    HLBytes block = HLTagFileBlock(*tag);
    // Count 1 means a gamma in u8Fixed8: 2.2 * 256 = 563.2 is stored as 563 or 0x0233, and 563 /
    // 256 = 2.19921875 comes back.
    EXPECT_EQ(block, (HLBytes{0, 0, 0, 1, 0x02, 0x33}));
    HLVector curve;
    tag->GetCurve(curve, 0, 1);
    ASSERT_EQ(curve.GetDim(), 1);
    EXPECT_DOUBLE_EQ(curve.At(0), 2.19921875);

    // An empty vector is a valid curve and comes back empty, unlike a tag that has no data.
    tag->SetCurve(HLVector(), 0, 1);
    tag->GetCurve(curve, 0, 1);
    EXPECT_EQ(curve.GetDim(), 0);

    HLVector samples(256);
    for (int32_t i = 0; i < 256; ++i)
        samples[i] = std::pow(i / 255.0, 1.8);
    tag->SetCurve(samples, 0, 1);
    tag->GetCurve(curve, 0, 1);
    ASSERT_EQ(curve.GetDim(), 256);
    uint16_t w = DoubleToWord(samples.At(100), 0, 1);
    EXPECT_DOUBLE_EQ(curve.At(100), w / 65535.0);
    // The last two arguments are the range onto which 0 to 65535 is spread, so the same word now
    // reads 100 times as large.
    tag->GetCurve(curve, 0, 100);
    EXPECT_DOUBLE_EQ(curve.At(100), w / 65535.0 * 100);
    std::string dump = HLTagDump(*tag);
    EXPECT_EQ(dump.rfind("0\t0.00000\n1\t", 0), 0u);

    HLLcmsProfile lcms(HLWriteProfileBytes(*NumericProfileWith(tag.Get())));
    ASSERT_TRUE(lcms);
    const cmsToneCurve* read = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigRedTRCTag));
    ASSERT_NE(read, nullptr);
    EXPECT_NEAR(cmsEvalToneCurveFloat(read, 100 / 255.0f), samples.At(100), 1e-4);

    HLObjectPtr<HLICCCurveTag> bad(new HLICCCurveTag(), true);
    EXPECT_EQ(Raised([&] { bad->GetCurve(curve, 0, 1); }).GetCode(), MissingICCTagData);
    // Three bytes cannot even hold the 4-byte count.
    bad->SetData("\0\0\0", 3, kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { bad->GetCurve(curve, 0, 1); }).GetCode(), InvalidICCTag);
    // The count is 0xFFFFFFFF with two entries present. In 32 bits 4 + 2 * 0xFFFFFFFF wraps to 2,
    // which would seem to fit into eight bytes.
    const uint8_t huge[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 2};
    bad->SetData(huge, 8, kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { bad->GetCurve(curve, 0, 1); }).GetCode(), InvalidICCTag);
}

TEST(HLICCParametricCurveTag, ParametersByFunctionType)
{
    EXPECT_EQ(HLICCParametricCurveTag::GetParameterCount(0), 1);
    EXPECT_EQ(HLICCParametricCurveTag::GetParameterCount(3), 5);
    EXPECT_EQ(HLICCParametricCurveTag::GetParameterCount(4), 7);
    EXPECT_EQ(Raised([] { HLICCParametricCurveTag::GetParameterCount(5); }).GetCode(), ArgErr);

    HLObjectPtr<HLICCParametricCurveTag> tag(new HLICCParametricCurveTag(HLICCSig("gTRC")), true);
    HLVector srgb(5, 0);
    const double values[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    srgb.SetValues(5, values);
    tag->SetParameters(3, srgb);
    // Four bytes for the function type and its padding, then five parameters of four bytes: 4 + 5
    // * 4 = 24.
    EXPECT_EQ(tag->GetDataLength(), 24u);
    int32_t type = -1;
    HLVector back;
    tag->GetParameters(type, back);
    EXPECT_EQ(type, 3);
    ASSERT_EQ(back.GetDim(), 5);
    EXPECT_NEAR(back.At(0), 2.4, 1.0 / 65536);
    EXPECT_EQ(HLTagDump(*tag).rfind(HLString().Format("Function type: 3\nParameters: %f", back.At(0)).GetCString(), 0), 0u);
    EXPECT_EQ(HLTagDump(*tag).back(), '\n');

    HLLcmsProfile lcms(HLWriteProfileBytes(*NumericProfileWith(tag.Get())));
    ASSERT_TRUE(lcms);
    const cmsToneCurve* read = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigGreenTRCTag));
    ASSERT_NE(read, nullptr);
    // 0.5 lies above the break at 0.04045, so the power part applies: (a * 0.5 + b) ^ 2.4 with a =
    // 1 / 1.055 and b = 0.055 / 1.055.
    EXPECT_NEAR(cmsEvalToneCurveFloat(read, 0.5f), std::pow((0.5 + 0.055) / 1.055, 2.4), 1e-4);

    HLBytes block = HLTagFileBlock(*tag);
    HLObjectPtr<HLICCParametricCurveTag> shortTag(new HLICCParametricCurveTag(), true);
    // 20 bytes leave room for four parameters where type 3 needs five.
    shortTag->SetData(block.data(), 20, kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { shortTag->GetParameters(type, back); }).GetCode(), InvalidICCTag);
    // Byte 1 is the low byte of the function type; 5 is refused with the same ArgErr as in
    // GetParameterCount.
    block[1] = 5;
    shortTag->SetData(block.data(), 24, kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { shortTag->GetParameters(type, back); }).GetCode(), ArgErr);
    HLObjectPtr<HLICCParametricCurveTag> empty(new HLICCParametricCurveTag(), true);
    EXPECT_EQ(Raised([&] { empty->GetParameters(type, back); }).GetCode(), MissingICCTagData);
}

TEST(HLChromaticAdaptationTag, MatrixRowByRow)
{
    HLObjectPtr<HLChromaticAdaptationTag> tag(new HLChromaticAdaptationTag(), true);
    EXPECT_EQ(tag->GetType(), HLICCSig("sf32"));
    EXPECT_TRUE(tag->GetMatrix().IsIdentity());
    HLMatrix bradford(3, 3);
    bradford.SetValues(3, 3, 1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519);
    tag->SetMatrix(bradford);
    HLBytes block = HLTagFileBlock(*tag);
    // Offset 4 is row 0, column 1; a matrix stored by columns would have 0.0296 there.
    EXPECT_EQ(HLBigEndian32At(block, 4), static_cast<uint32_t>(DoubleToS15Fixed16(0.0229)));
    HLMatrix back = tag->GetMatrix();
    EXPECT_NEAR(back.Get(2, 2), 0.7519, 1.0 / 65536);
    EXPECT_EQ(HLTagDump(*tag).rfind("3 3 0 1.047897 ", 0), 0u);

    HLLcmsProfile lcms(HLWriteProfileBytes(*NumericProfileWith(tag.Get())));
    const cmsFloat64Number* read = static_cast<const cmsFloat64Number*>(cmsReadTag(lcms.Get(), cmsSigChromaticAdaptationTag));
    ASSERT_NE(read, nullptr);
    EXPECT_NEAR(read[2], -0.0502, 1.0 / 65536);
    // Nine numbers need 36 bytes, and 32 hold eight.
    tag->SetData(block.data(), 32, kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { tag->GetMatrix(); }).GetCode(), InvalidICCTag);
}

TEST(HLColorantTableTag, NamesAndColours)
{
    HLObjectPtr<HLColorantTableTag> tag(new HLColorantTableTag(), true);
    EXPECT_EQ(tag->GetCount(), 0);
    // The 8-byte type header and the 4-byte count are present even with no entries.
    EXPECT_EQ(tag->GetSize(), 12u);
    EXPECT_EQ(tag->FindName("Cyan"), -1);
    tag->SetCount(3);
    tag->SetName(0, "Cyan");
    // The two escaped bytes are a UTF-8 letter with an umlaut, which is reduced to its base letter
    // a.
    tag->SetName(1, "M\xC3\xA4genta");
    // A name field has 32 bytes. The longer name is cut and the 32 letters come back, so a reader
    // cannot rely on a closing zero.
    std::string long40(40, 'Q');
    tag->SetName(2, long40.c_str());
    EXPECT_EQ(tag->GetName(1), "Magenta");
    EXPECT_EQ(tag->GetName(2), std::string(32, 'Q').c_str());
    EXPECT_EQ(tag->FindName("Magenta"), 1);
    EXPECT_EQ(tag->FindName("magenta"), -1);
    tag->SetColor(0, HLVector(3, HLICCSig("Lab "), 55.0, -37.0, -50.0));
    tag->SetColor(1, HLVector(3, HLICCSig("Lab "), 48.0, 74.0, -3.0));
    HLVector cyan = tag->GetColor(0, HLICCSig("Lab "));
    // The tolerances are one 16-bit step: 100 / 65535 for L*, about 256 / 65535 for a* and b*.
    EXPECT_NEAR(cyan.At(0), 55.0, 100.0 / 65535);
    EXPECT_NEAR(cyan.At(2), -50.0, 256.0 / 65535);
    EXPECT_EQ(tag->GetSummary(), ("Cyan, Magenta, " + std::string(32, 'Q')).c_str());
    EXPECT_EQ(HLTagDump(*tag).rfind(("Number of colorants: 3\n0: Cyan, " + std::string(cyan.ToString("%f ").GetCString()) + "\n1: Magenta, ").c_str(), 0), 0u);
    // Index 3 is one past the last entry, and -1 is what FindName returns for an unknown name.
    EXPECT_EQ(Raised([&] { tag->GetName(3); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { tag->SetColor(-1, cyan); }).GetCode(), IndexError);

    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->colorSpace = HLICCSig("CMY ");
    profile->GetHeader()->pcs = HLICCSig("Lab ");
    tag->AddRef();
    profile->AddTag(tag.Get(), true);
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile));
    const cmsNAMEDCOLORLIST* list = static_cast<const cmsNAMEDCOLORLIST*>(cmsReadTag(lcms.Get(), cmsSigColorantTableTag));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(cmsNamedColorCount(list), 3u);
    char name[cmsMAX_PATH] = "";
    cmsUInt16Number pcs[3];
    cmsNamedColorInfo(list, 1, name, nullptr, nullptr, pcs, nullptr);
    EXPECT_STREQ(name, "Magenta");
    // The table keeps the engine's 16-bit Lab encoding: a and b span -128 .. 127.99609375.
    EXPECT_EQ(pcs[1], DoubleToWord(74.0, -128, 127.99609375));
    EXPECT_EQ(pcs[0], DoubleToWord(48.0, 0, 100));

    // A count beyond the block counts only the entries it holds.
    HLBytes block = HLTagFileBlock(*tag);
    // Turns the count 3 into 0x7F000003 while the block still holds three entries.
    block[0] = 0x7F;
    tag->SetData(block.data(), static_cast<uint32_t>(block.size()), kHLICCFileOrder);
    EXPECT_EQ(tag->GetCount(), 3);
}

TEST(HLDataTag, EmbedsBytesBehindTheFlag)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    HLStreamWriteCString(buffer.Get(), "embedded");
    HLObjectPtr<HLDataTag> tag(new HLDataTag(HLICCSig("ps2i")), true);
    tag->SetFromBuffer(buffer.Get());
    HLBytes block = HLTagFileBlock(*tag);
    // The flag 1 marks binary data; the bytes follow unchanged and without a closing zero.
    EXPECT_EQ(HLBigEndian32At(block, 0), 1u);
    EXPECT_EQ(std::string(block.begin() + 4, block.end()), "embedded");
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    tag->WriteContents(out.Get());
    EXPECT_EQ(out->GetString(), "embedded");
    EXPECT_EQ(HLTagDump(*tag), "");
    HLLcmsProfile lcms(HLWriteProfileBytes(*NumericProfileWith(tag.Get())));
    cmsUInt8Number raw[64];
    cmsUInt32Number n = cmsReadRawTag(lcms.Get(), cmsSigPs2RenderingIntentTag, raw, sizeof raw);
    // A raw read includes the 8-byte type header that HLTagFileBlock leaves out: 8 + 4 for the
    // flag + 8 letters = 20, so the contents start at 12.
    ASSERT_EQ(n, 20u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw) + 12, 8), "embedded");
}

TEST(HLICCGammaTag, DisplayRampsIntoProfilesAndBack)
{
    // Displays and the monitor manager are global, and leftovers from another test could shift the
    // indices used here.
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
    int32_t bare = HLPlatform::AddSimulatedDisplay("Simulated Monitor 0", false, false);
    int32_t display = HLPlatform::AddSimulatedDisplay("Display", true, false);
    {
        // HLGamma is given back through Dispose, hence the deleter. The setter is gone before the
        // tag reads the display, so the ramps must come from the display itself.
        std::unique_ptr<HLGamma, void (*)(HLGamma*)> setter(HLGamma::Create(), [](HLGamma* g) { g->Dispose(); });
        setter->SetMonitor(display);
        setter->SetFromGamma(HLVector(3, 0, 0.0, 0.0, 0.0), HLVector(3, 0, 255.0, 255.0, 255.0),
                             HLVector(3, 0, 2.2, 2.2, 2.2));
        setter->Apply();
    }
    HLObjectPtr<HLICCGammaTag> tag(new HLICCGammaTag(), true);
    EXPECT_EQ(Raised([&] { tag->SetFromDisplay(bare); }).GetCode(), VideocardHasNoGammaTable);
    // A failed SetFromDisplay must leave the tag empty, not half filled.
    EXPECT_EQ(tag->GetDataLength(), 0u);
    EXPECT_EQ(Raised([&] { tag->SetFromDisplay(5); }).GetCode(), IndexError);
    tag->SetFromDisplay(display);
    ASSERT_EQ(tag->GetDataLength(), 1567u);
    EXPECT_EQ(tag->GetByteOrder(), kHLICCFileOrder);

    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    tag->AddRef();
    profile->AddTag(tag.Get(), true);
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile));
    ASSERT_TRUE(lcms);
    const cmsToneCurve* const* curves = static_cast<const cmsToneCurve* const*>(cmsReadTag(lcms.Get(), cmsSigVcgtTag));
    ASSERT_NE(curves, nullptr);
    // 257 * i spreads an 8-bit index over 16 bits, as 257 * 255 = 65535. These inputs fall on
    // table entries, so exact equality can be asked for.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; i += 17)
            EXPECT_EQ(cmsEvalToneCurve16(curves[c], static_cast<cmsUInt16Number>(257 * i)),
                      DoubleToWord(255 * std::pow(i / 255.0, 2.2), 0, 255)) << c << " " << i;

    // The tag's block loads into another gamma object unchanged; bodies the gamma object refuses
    // pass its error on.
    std::unique_ptr<HLGamma, void (*)(HLGamma*)> target(HLGamma::Create(), [](HLGamma* g) { g->Dispose(); });
    tag->ApplyToGamma(target.get());
    // 65535 * (128 / 255) ^ 2.2 is about 14386. The same check after the refused block shows that
    // a failed ApplyToGamma leaves the target as it was.
    EXPECT_EQ(target->GetEntry(0, 128), 14386);
    HLObjectPtr<HLICCGammaTag> broken(new HLICCGammaTag(), true);
    broken->SetData("\0\0\0\0\0\0\0\0\0\0\0", 11, kHLICCFileOrder);
    EXPECT_EQ(Raised([&] { broken->ApplyToGamma(target.get()); }).GetCode(), FormatErr);
    EXPECT_EQ(target->GetEntry(0, 128), 14386);
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
}

namespace {

// A chart of 10 CMYK samples and 12 Lab samples; sample 0 has a name, sample 1 an ID only.
HLObjectPtr<HLColorChart> NumericNamedChart()
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    // Two columns fewer than the Lab matrix, so samples 10 and 11 have no device values.
    HLMatrix device(4, 10, HLColorTypes::kCMYK);
    HLMatrix lab(3, 12, HLColorTypes::kLab);
    // The values follow from the index, so a test can tell which sample and channel it got: sample
    // 7 has L* 55, a* 1 and 71 in channel 1.
    for (int32_t i = 0; i < 12; ++i) {
        if (i < 10)
            for (int32_t k = 0; k < 4; ++k)
                device.GetRef(k, i) = 10.0 * i + k;
        lab.GetRef(0, i) = 5.0 * i + 20;
        lab.GetRef(1, i) = i - 6.0;
        lab.GetRef(2, i) = 2.0 * i - 10;
    }
    chart->AddData(device);
    chart->AddData(lab);
    chart->SetSampleValue(HLColorChart::kSampleName, 0, "Cyan 100");
    chart->SetSampleValue(HLColorChart::kSampleID, 1, "A1");
    return chart;
}

}  // namespace

TEST(HLNamedColor2TypeTag, FillsFromAChartAndReadsBack)
{
    HLObjectPtr<HLColorChart> chart = NumericNamedChart();
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLSetProfileNamedColors(profile.Get(), chart.Get());
    EXPECT_EQ(profile->GetDeviceClass(), HLICCSig("nmcl"));
    EXPECT_EQ(profile->GetColorSpace(), HLColorTypes::kCMYK);
    EXPECT_EQ(profile->GetPCS(), HLColorTypes::kLab);
    auto* tag = static_cast<HLNamedColor2TypeTag*>(profile->FindTag(HLICCSig("ncl2"), true));
    ASSERT_NE(tag, nullptr);
    // The profile is the sole owner, so the pointer from FindTag is borrowed and must not be
    // released here.
    EXPECT_EQ(tag->GetRefCount(), 1);
    // The 76 bytes are three 4-byte fields plus a prefix and a suffix of 32 each. An entry has 32
    // for the name, 6 for the PCS words and 8 for four device words.
    EXPECT_EQ(tag->GetDataLength(), 76u + 12 * (38 + 8));
    HLBytes block = HLTagFileBlock(*tag);
    EXPECT_EQ(HLBigEndian32At(block, 4), 12u);
    EXPECT_EQ(HLBigEndian32At(block, 8), 4u);
    auto nameAt = [&](int i) { return std::string(reinterpret_cast<const char*>(block.data() + 76 + 46 * i)); };
    // The name comes from the sample name, else from the sample ID, else it is Color plus the
    // index.
    EXPECT_EQ(nameAt(0), "Cyan 100");
    EXPECT_EQ(nameAt(1), "A1");
    EXPECT_EQ(nameAt(7), "Color7");
    EXPECT_EQ(HLBigEndian16At(block, 76 + 46 * 11 + 38), 0u);  // no device value for sample 11

    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    const cmsNAMEDCOLORLIST* list = static_cast<const cmsNAMEDCOLORLIST*>(cmsReadTag(lcms.Get(), cmsSigNamedColor2Tag));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(cmsNamedColorCount(list), 12u);
    char name[cmsMAX_PATH] = "";
    cmsUInt16Number pcs[3], colorant[cmsMAXCHANNELS];
    cmsNamedColorInfo(list, 7, name, nullptr, nullptr, pcs, colorant);
    EXPECT_STREQ(name, "Color7");
    cmsCIELab lab;
    cmsLabEncoded2FloatV2(&lab, pcs);  // the version-2 Lab encoding: L 100 at 65280
    EXPECT_NEAR(lab.L, 55.0, 0.01);
    EXPECT_NEAR(lab.a, 1.0, 0.01);
    EXPECT_EQ(colorant[1], DoubleToWord(71.0, 0, 100));
    EXPECT_EQ(cmsNamedColorIndex(list, "A1"), 1);

    // Back into a chart: names, Lab and device values.
    HLObjectPtr<HLColorChart> back(new HLColorChart(), true);
    tag->ToColorChart(back.Get());
    // Blanks become underscores on the way into a chart, while the tag's block keeps them.
    EXPECT_EQ(back->GetSampleValue(HLColorChart::kSampleName, 0), "Cyan_100");
    EXPECT_EQ(back->GetSampleValue(HLColorChart::kSampleName, 7), "Color7");
    HLMatrix labBack = back->GetData(HLColorTypes::kLab);
    ASSERT_EQ(labBack.GetWidth(), 12);
    // One step of L* is 100 / 65280, about 0.0015, and one of b* is 1 / 256, about 0.0039.
    EXPECT_NEAR(labBack.Get(0, 11), 75.0, 0.002);
    EXPECT_NEAR(labBack.Get(2, 3), -4.0, 0.004);
    HLMatrix deviceBack = back->GetData(HLColorTypes::kCMYK);
    ASSERT_EQ(deviceBack.GetHeight(), 4);
    EXPECT_NEAR(deviceBack.Get(3, 9), 93.0, 0.002);
    // The block stores zeros for missing device values, so they come back as 0 and not as missing.
    EXPECT_EQ(deviceBack.Get(0, 10), 0.0);
}

// A named-colour profile carries the media white its class requires: the PCS white, which
// leaves the stored colours as they are in every intent; a white the profile has stays.
TEST(HLNamedColor2TypeTag, NamedColorProfilesCarryTheirMediaWhite)
{
    HLObjectPtr<HLColorChart> chart = NumericNamedChart();
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLSetProfileNamedColors(profile.Get(), chart.Get());
    // Both versions are written from one profile object, so the first write must not spoil the
    // second.
    for (const int32_t version : {kHLICCWriteVersion2, kHLICCWriteVersion4}) {
        HLLcmsProfile lcms(HLWriteProfileBytes(*profile, version));
        ASSERT_TRUE(lcms);
        const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigMediaWhitePointTag));
        ASSERT_NE(white, nullptr);
        EXPECT_NEAR(white->X, 0.9642, 1e-4);
        EXPECT_NEAR(white->Y, 1.0, 1e-4);
        EXPECT_NEAR(white->Z, 0.8249, 1e-4);
    }
    HLObjectPtr<HLICCProfile> own(new HLICCProfile(), true);
    // The white is given on the scale of 100 and set before the named colours. Y must then be
    // stored as 0.95, where the PCS white would give 1.0.
    own->SetXYZTag(HLICCSig("wtpt"), HLVector(3, HLColorTypes::kXYZ, 90, 95, 80));
    HLSetProfileNamedColors(own.Get(), chart.Get());
    const HLBytes block = HLTagFileBlock(*own->FindTag(HLICCSig("wtpt"), true));
    EXPECT_EQ(HLBigEndian32At(block, 4), static_cast<uint32_t>(std::lround(0.95 * 65536)));
}

TEST(HLNamedColor2TypeTag, VersionTwoLightnessAndHostileBlocks)
{
    HLObjectPtr<HLNamedColor2TypeTag> tag(new HLNamedColor2TypeTag(), true);
    // The second type is the PCS side and does not take CMYK; 0 as the first type below means no
    // device values.
    EXPECT_EQ(Raised([&] { tag->SetColorTypes(HLColorTypes::kCMYK, HLColorTypes::kCMYK); }).GetCode(), ArgErr);
    tag->SetColorTypes(0, HLColorTypes::kLab);
    // Two colours without device values: L 65280 and 65535, with prefix and suffix.
    HLBytes block(76 + 2 * 38, 0);
    // Byte 7 is the low byte of the count. The prefix starts at 12 and the suffix at 12 + 32 = 44;
    // without device words an entry has 32 + 6 = 38 bytes.
    block[7] = 2;
    std::memcpy(block.data() + 12, " \"pre ", 6);
    std::memcpy(block.data() + 44, " suf\" ", 6);
    std::memcpy(block.data() + 76, "a b", 3);
    block[76 + 32] = 0xFF;
    block[76 + 33] = 0x00;
    std::memcpy(block.data() + 76 + 38, "c", 1);
    block[76 + 38 + 32] = 0xFF;
    block[76 + 38 + 33] = 0xFF;
    tag->SetData(block.data(), static_cast<uint32_t>(block.size()), kHLICCFileOrder);
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    tag->ToColorChart(chart.Get());
    HLMatrix lab = chart->GetData(HLColorTypes::kLab);
    ASSERT_EQ(lab.GetWidth(), 2);
    EXPECT_DOUBLE_EQ(lab.Get(0, 0), 100.0);
    // 65535 / 65280 * 100 = 100.390625: lightness above 100 is kept, not clipped.
    EXPECT_DOUBLE_EQ(lab.Get(0, 1), 100.390625);
    // Prefix, name and suffix are joined; then the quotes and outer blanks go, and inner blanks
    // become underscores.
    EXPECT_EQ(chart->GetSampleValue(HLColorChart::kSampleName, 0), "pre_a_b_suf");
    EXPECT_EQ(chart->GetDataCount(), 1);

    // Counts beyond the block and too many device coordinates read only what lies inside.
    HLBytes hostile = block;
    // The count becomes 0x7F000002 and the device coordinates 0x7F000000, so entry size times
    // count no longer fits 32 bits.
    hostile[4] = 0x7F;
    hostile[8] = 0x7F;
    tag->SetData(hostile.data(), static_cast<uint32_t>(hostile.size()), kHLICCFileOrder);
    HLObjectPtr<HLColorChart> other(new HLColorChart(), true);
    tag->ToColorChart(other.Get());
    EXPECT_LE(other->GetData(HLColorTypes::kLab).GetWidth(), 2);
    // Reading into a chart leaves the stored block untouched, wrong counts included.
    EXPECT_EQ(HLTagFileBlock(*tag), hostile);
    // One byte less than the 76-byte header gives an empty chart without an error.
    tag->SetData(block.data(), 75, kHLICCFileOrder);
    HLObjectPtr<HLColorChart> none(new HLColorChart(), true);
    tag->ToColorChart(none.Get());
    EXPECT_EQ(none->GetDataCount(), 0);
    // Text that is no chart fills nothing in and leaves a clear error.
    EXPECT_EQ(Raised([&] { tag->SetText("x"); }).GetCode(), FormatErr);
}

TEST(HLNamedColor2TypeTag, DumpAndSetTextRebuildTheBlock)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    HLMatrix cmyk(4, 3, HLColorTypes::kCMYK), lab(3, 3, HLColorTypes::kLab);
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r)
            cmyk.GetRef(r, c) = 10.0 * (c + r);
        lab.GetRef(0, c) = 40.0 + 10 * c;
        lab.GetRef(1, c) = -20.0 + 7 * c;
        lab.GetRef(2, c) = 15.0 - 9 * c;
        // The names use underscores because blanks would not come back as blanks.
        chart->SetSampleValue(HLColorChart::kSampleName, c, HLString().Format("Spot_%d", c + 1));
    }
    chart->AddData(cmyk);
    chart->AddData(lab);
    HLObjectPtr<HLNamedColor2TypeTag> tag(new HLNamedColor2TypeTag(HLICCSig("ncl2")), true);
    tag->SetColorTypes(HLColorTypes::kCMYK, HLColorTypes::kLab);
    tag->FillFromChart(chart.Get());
    HLBytes before = HLTagFileBlock(*tag);
    // The dump is a chart in text form that SetText can parse. Its numbers need enough digits to
    // land on the same 16-bit words, since the blocks are compared byte for byte.
    std::string text = HLTagDump(*tag);
    EXPECT_EQ(text.rfind("CGATS.17\n", 0), 0u);
    HLObjectPtr<HLNamedColor2TypeTag> again(new HLNamedColor2TypeTag(HLICCSig("ncl2")), true);
    // The same colour types must be set before the text is parsed, as they fix how many device
    // words an entry has.
    again->SetColorTypes(HLColorTypes::kCMYK, HLColorTypes::kLab);
    again->SetText(HLString(text.c_str()));
    EXPECT_EQ(HLTagFileBlock(*again), before);
}

TEST(HLICCXYZTag, OtherColourTypesAreConvertedToXYZ)
{
    HLObjectPtr<HLICCXYZTag> tag(new HLICCXYZTag(HLICCSig("wtpt")), true);
    // L* 100 with a* and b* at 0 is the D50 white, which comes back on the scale of 100.
    tag->SetXYZ(HLVector(3, HLColorTypes::kLab, 100.0, 0.0, 0.0));
    HLVector xyz = tag->GetXYZ();
    EXPECT_NEAR(xyz.At(0), 96.42, 1e-4);
    EXPECT_NEAR(xyz.At(2), 82.49, 1e-4);
}
