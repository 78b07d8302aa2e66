#include <gtest/gtest.h>

#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLOutsideCMMTrafo.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTools/HLLibrary.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"
#include "HLTools/HLModuleMgr.h"

namespace HLOutsideCMMTrafoTest {

HLString FakeModulePath(const char* folder)
{
    return HLString((TestBinFolder() + "/fakemodules/" + folder + "/libquorralCMM.so").c_str());
}

void UnloadModule()
{
    HLModuleMgr* manager = HLGetModuleMgr();
    manager->UnloadLibrary(manager->GetLibrary(HLQRLEntryPoints::kBaseName));
}

// Each test starts without the module loaded and with the setting pointing at the complete fake;
// the module goes again afterwards, once the test's transforms have closed their handles.
class HLQRLTrafoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnloadModule();
        UseModule("quorral");
    }
    void TearDown() override
    {
        UnloadModule();
        HLRemoveGlobal(HLQRLEntryPoints::kPathSetting);
        HLGetModuleMgr()->ClearFailureText();
    }
    static void UseModule(const char* folder)
    {
        HLSetGlobalString(HLQRLEntryPoints::kPathSetting, FakeModulePath(folder));
    }
    // An export of the loaded fake that lets the test steer or watch it.
    template <typename F>
    static F Control(const char* name)
    {
        HLWinLibrary* library = HLGetModuleMgr()->GetLibrary(HLQRLEntryPoints::kBaseName);
        if (!library)
            return nullptr;
        return reinterpret_cast<F>(library->GetProcAddress(name));
    }
    static int32_t OpenHandles() { return Control<int32_t (*)()>("fakeQrlOpenCount")(); }
    static int32_t ClosedHandles() { return Control<int32_t (*)()>("fakeQrlCloseCount")(); }
    static void SetInkText(const char* text, int32_t reportedLength = -1)
    {
        Control<void (*)(const char*, int32_t)>("fakeQrlSetInkText")(text, reportedLength);
    }
};

}  // namespace HLOutsideCMMTrafoTest

using HLQRLTrafoTest = HLOutsideCMMTrafoTest::HLQRLTrafoTest;

TEST_F(HLQRLTrafoTest, WithoutTheModuleOpenRaisesLibraryNotLoaded)
{
    UseModule("missing");
    HLQRLTrafo trafo;
    EXPECT_EQ(Raised([&] { trafo.Open("3 8 3 8", ""); }).GetCode(), LibraryNLoadErr);
    EXPECT_EQ(trafo.GetHandle(), nullptr);
    EXPECT_NE(HLGetModuleMgr()->GetFailureText().Find("libquorralCMM.so"), -1);
    // Without the setting the module is looked for beside the program, where there is none.
    HLRemoveGlobal(HLQRLEntryPoints::kPathSetting);
    EXPECT_EQ(Raised([&] { trafo.Open("3 8 3 8", ""); }).GetCode(), LibraryNLoadErr);
    EXPECT_EQ(HLGetModuleMgr()->GetLibrary(HLQRLEntryPoints::kBaseName), nullptr);
}

TEST_F(HLQRLTrafoTest, ARelativeModulePathIsTakenFromTheProgramFolder)
{
    // Never a search of the library path: the folder of the running program comes first.
    HLSetGlobalString(HLQRLEntryPoints::kPathSetting, "fakemodules/quorral/libquorralCMM.so");
    HLQRLTrafo trafo;
    EXPECT_NE(trafo.Open("3 8 3 8", ""), nullptr);
    EXPECT_TRUE(trafo.GetEntryPoints().IsComplete());
    // Once loaded, the module is found among the loaded libraries whatever the setting says.
    UseModule("missing");
    HLQRLTrafo second;
    EXPECT_NE(second.Open("3 8 4 8", ""), nullptr);
    EXPECT_EQ(OpenHandles(), 2);
}

TEST_F(HLQRLTrafoTest, AModuleLackingOnlyTheXMLDecoderCountsAsMissing)
{
    UseModule("quorral-nodecode");
    HLQRLTrafo trafo;
    EXPECT_EQ(Raised([&] { trafo.Open("3 8 3 8", ""); }).GetCode(), LibraryNLoadErr);
    EXPECT_EQ(trafo.GetHandle(), nullptr);
    EXPECT_NE(trafo.GetEntryPoints().createTransform, nullptr);
    EXPECT_EQ(trafo.GetEntryPoints().decodeXMLData, nullptr);
    EXPECT_FALSE(trafo.GetEntryPoints().IsComplete());
    EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(HLQRLTrafoTest, ChannelCountsAndTypesComeFromTheModule)
{
    HLQRLTrafo trafo;
    ASSERT_NE(trafo.Open("3 8 4 8", ""), nullptr);
    EXPECT_TRUE(trafo.GetEntryPoints().IsComplete());
    EXPECT_STREQ(trafo.GetClassName(), "HLTrafo");
    EXPECT_EQ(trafo.GetSrcDim(), 3);
    EXPECT_EQ(trafo.GetDstDim(0), 4);
    EXPECT_EQ(trafo.GetSrcType(), HLColorTypes::kRGB);
    EXPECT_EQ(trafo.GetDstType(0), HLColorTypes::kCMYK);
    trafo.Open("1 8 6 16", "");
    EXPECT_EQ(trafo.GetSrcType(), HLColorTypes::kGray);
    EXPECT_EQ(trafo.GetDstType(0), HLMakeColorTypeCode('6', 'C', 'L', 'R'));
    const HLVector out = trafo.DoTrafo(HLVector(1, HLColorTypes::kGray, 50.0));
    EXPECT_EQ(out.GetDim(), 6);
    EXPECT_EQ(out.GetColorType(), HLMakeColorTypeCode('6', 'C', 'L', 'R'));
}

TEST_F(HLQRLTrafoTest, ErrorsOfConversionAndCreation)
{
    HLQRLTrafo trafo;
    // Nothing open: every call that needs the module transform refuses.
    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(3, HLColorTypes::kRGB, 1.0, 2.0, 3.0)); }).GetCode(), TrafoErr);
    EXPECT_EQ(Raised([&] { trafo.GetSrcDim(); }).GetCode(), TrafoErr);
    EXPECT_EQ(Raised([&] { trafo.GetDstDim(0); }).GetCode(), TrafoErr);
    EXPECT_EQ(Raised([&] { trafo.GetDstType(0); }).GetCode(), TrafoErr);
    HLDataBase db;
    EXPECT_EQ(Raised([&] { trafo.WriteInkInfo(&db); }).GetCode(), TrafoErr);

    trafo.Open("3 8 3 8", "");
    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 1.0, 2.0, 3.0, 4.0)); }).GetCode(),
              DimMismatch);
    trafo.Open("3 8 3 8", "fail");
    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(3, HLColorTypes::kRGB, 1.0, 2.0, 3.0)); }).GetCode(), ColorTrafoErr);
    for (const char* format : {"3 12 3 8", "3 8 3 12"}) {
        trafo.Open(format, "");
        EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(3, HLColorTypes::kRGB, 1.0, 2.0, 3.0)); }).GetCode(),
                  FormatErr)
            << format;
    }
    EXPECT_EQ(OpenHandles(), 1);
    // A refused create closes the previous transform first and leaves no handle.
    const int32_t closed = ClosedHandles();
    EXPECT_EQ(Raised([&] { trafo.Open("refuse", ""); }).GetCode(), TrafoCreationErr);
    EXPECT_EQ(trafo.GetHandle(), nullptr);
    EXPECT_EQ(ClosedHandles(), closed + 1);
    EXPECT_EQ(OpenHandles(), 0);
    EXPECT_EQ(Raised([&] { trafo.GetSrcType(); }).GetCode(), TrafoErr);
}

TEST_F(HLQRLTrafoTest, ChannelsThatOverrunTheSampleBuffersAreRefused)
{
    HLQRLTrafo trafo;
    for (const char* format : {"17 16 3 8", "3 8 17 16", "33 8 3 8", "3 8 33 8"}) {
        EXPECT_EQ(Raised([&] { trafo.Open(format, ""); }).GetCode(), BufferTooSmall) << format;
        EXPECT_EQ(trafo.GetHandle(), nullptr);
        EXPECT_EQ(OpenHandles(), 0);
    }
    // Exactly full buffers convert.
    trafo.Open("32 8 16 16", "");
    HLVector in(32, HLColorTypeForChannels(32));
    for (int32_t i = 0; i < 32; ++i)
        in.GetRef(i) = i;
    const HLVector out = trafo.DoTrafo(in);
    ASSERT_EQ(out.GetDim(), 16);
    EXPECT_NEAR(out.Get(15), 15.0, 100.0 / 255);
}

TEST_F(HLQRLTrafoTest, ColoursRoundTripThroughACopyingModule)
{
    using HLColorTypes::kRGB;
    HLQRLTrafo trafo;
    trafo.Open("3 8 3 8", "");
    const HLVector rgb(3, kRGB, 255.0, 128.0, 0.0);
    const HLVector out8 = trafo.DoTrafo(rgb);
    ASSERT_EQ(out8.GetDim(), 3);
    EXPECT_EQ(out8.GetColorType(), kRGB);
    for (int32_t c = 0; c < 3; ++c) {
        const double step = (HLColorTypeMax8(kRGB, c) - HLColorTypeMin8(kRGB, c)) / 255.0;
        EXPECT_NEAR(out8.Get(c), rgb.Get(c), step) << c;
    }

    // A second open closes the first module transform.
    const int32_t closed = ClosedHandles();
    trafo.Open("3 16 3 16", "");
    EXPECT_EQ(ClosedHandles(), closed + 1);
    EXPECT_EQ(OpenHandles(), 1);
    const HLVector odd(3, kRGB, 12.345, 200.5, 77.77);
    const HLVector out16 = trafo.DoTrafo(odd);
    for (int32_t c = 0; c < 3; ++c) {
        const double step = (HLColorTypeMax16(kRGB, c) - HLColorTypeMin16(kRGB, c)) / 65535.0;
        EXPECT_NEAR(out16.Get(c), odd.Get(c), step) << c;
    }

    // 8-bit samples in, 16-bit out: the module widens them.
    trafo.Open("3 8 3 16", "");
    const HLVector widened = trafo.DoTrafo(rgb);
    EXPECT_NEAR(widened.Get(0), 255.0, 1e-9);
    EXPECT_NEAR(widened.Get(2), 0.0, 1e-9);

    trafo.Close();
    EXPECT_EQ(trafo.GetHandle(), nullptr);
    EXPECT_EQ(OpenHandles(), 0);
    trafo.Close();
}

TEST_F(HLQRLTrafoTest, ConversionMakesNoHeapRequest)
{
    HLQRLTrafo trafo;
    trafo.Open("3 8 4 16", "");
    const HLVector rgb(3, HLColorTypes::kRGB, 255.0, 128.0, 0.0);
    double sum = 0.0;
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i)
        sum += trafo.DoTrafo(rgb).Get(1);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(sum, 0.0);
}

TEST_F(HLQRLTrafoTest, InkDescriptionsBecomeChannelInfo)
{
    HLQRLTrafo trafo;
    trafo.WriteInkInfo(nullptr);  // nothing, even without a transform
    trafo.Open("3 8 3 8", "");
    SetInkText("<Inks>"
               "<Ink Id=\"a\" QuorralPosition=\"0\" LongName=\"Light Cyan\" RGB=\"255,128,0\" />"
               "<Ink Id=\"b\" QuorralPosition=\"-1\" LongName=\"Hidden\" RGB=\"1,2,3\" />"
               "<Ink Id=\"c\" QuorralPosition=\"3\" LongName=\"Beyond\" RGB=\"4,5,6\" />"
               "<Ink Id=\"d\" QuorralPosition=\"2\" LongName=\"Inch\"es Orange\" RGB=\"10,20,30\"/>"
               "<Ink Id=\"e\" QuorralPosition=\"1\" LongName=\"Paper\"></Ink>"
               "</Inks>");
    HLDataBase db;
    trafo.WriteInkInfo(&db);
    EXPECT_EQ(HLGetChannelInfoName(&db, 0), "Light Cyan");
    const HLVector first = HLGetChannelInfoColor(&db, 0);
    ASSERT_EQ(first.GetDim(), 3);
    EXPECT_EQ(first.GetColorType(), HLColorTypes::kRGB);
    EXPECT_DOUBLE_EQ(first.Get(0), 255.0);
    EXPECT_DOUBLE_EQ(first.Get(1), 128.0);
    EXPECT_DOUBLE_EQ(first.Get(2), 0.0);
    // A quote inside the name ends it only before a blank, "/", ">" or the end of the text.
    EXPECT_EQ(HLGetChannelInfoName(&db, 2), "Inch\"es Orange");
    const HLVector third = HLGetChannelInfoColor(&db, 2);
    ASSERT_EQ(third.GetDim(), 3);
    EXPECT_DOUBLE_EQ(third.Get(2), 30.0);
    // No RGB: white.
    EXPECT_EQ(HLGetChannelInfoName(&db, 1), "Paper");
    const HLVector second = HLGetChannelInfoColor(&db, 1);
    ASSERT_EQ(second.GetDim(), 3);
    EXPECT_DOUBLE_EQ(second.Get(1), 255.0);
    EXPECT_FALSE(db.Contains("ChannelInfo3"));
    EXPECT_FALSE(db.Contains("ChannelInfo-1"));
}

TEST_F(HLQRLTrafoTest, InkTextsAreReadWithinTheirLength)
{
    HLQRLTrafo trafo;
    trafo.Open("3 8 3 8", "");
    // A value running into the end of the text names nothing; the scan stops there.
    SetInkText("<Ink Id=\"a\" QuorralPosition=\"0\" LongName=\"Cut");
    HLDataBase db;
    trafo.WriteInkInfo(&db);
    EXPECT_FALSE(db.Contains("ChannelInfo0"));
    // The length the module reports bounds the text, whatever the module holds beyond it.
    const char* ink = "<Ink Id=\"a\" QuorralPosition=\"1\" LongName=\"Kept\" RGB=\"1,2,3\"/><Ink Id=\"b\" "
                      "QuorralPosition=\"2\" LongName=\"Dropped\"/>";
    SetInkText(ink, static_cast<int32_t>(std::string(ink).find("<Ink Id=\"b\"")));
    trafo.WriteInkInfo(&db);
    EXPECT_EQ(HLGetChannelInfoName(&db, 1), "Kept");
    EXPECT_FALSE(db.Contains("ChannelInfo2"));
    // Lengths outside 0 ... 16 MiB are refused before anything is allocated.
    for (int32_t length : {-5, HLQRLTrafo::kMaxInkTextLength + 1, 0x7fffffff}) {
        SetInkText(ink, length);
        EXPECT_EQ(Raised([&] { trafo.WriteInkInfo(&db); }).GetCode(), FormatErr) << length;
    }
    SetInkText("", 0);
    trafo.WriteInkInfo(&db);
    EXPECT_EQ(HLGetChannelInfoName(&db, 1), "Kept");
    SetInkText("");
}
