#include "HLDevices/HLMonitorSimulation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLTrafo.h"
#include "HLTestSupport.h"

namespace {

// Each test gets a scratch preferences folder and writes its own description file there.
class HLMonitorSimulationTest : public ::testing::Test
{
protected:
    std::string Folder() const { return scratch.Path(std::string("home/config/") + HL_VENDOR_NAME + "/"); }
    void WriteDescriptions(const std::string& text)
    {
        scratch.Write(Folder().substr(scratch.Path().size() + 1) + "MonitorSimulation.txt", text);
    }
    std::string ReadControls() const { return HLScratchFolder::Read(Folder() + "MonitorSimulationControls.txt"); }

    HLScratchFolder scratch;
    HLMonitorSimulation simulation;
};

const char kThreeDisplays[] =
    "Display0 = Left\n"
    "Display1 = Middle\n"
    "Display2 = Right\n"
    "Left = 1\n{\n\tICCProfile = /profiles/left.icc\n\tKind = 7\n}\n"
    "Middle = 1\n{\n\tKind = 8\n\tEDID = 00FFFFFFFFFFFF00\n}\n"
    "Right = 1\n{\n\tKind = 9\n}\n"
    "Rect0 = Rects/Left\n"
    "Rect2 = Rects/Right\n"
    "Rects = 1\n{\n\tLeft = \"100 50 800 600\"\n\tRight = \"-5\tx 7\"\n}\n";

std::string Text(const HLString& s)
{
    return std::string(s.GetCString(), s.GetLength());
}

// Falls for inputs above 128 so that the stored curve must stay flat there.
class FallingTrafo : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out = in;
        for (int32_t c = 0; c < 3; ++c)
            out.GetRef(c) = in.Get(c) <= 128 ? in.Get(c) : 255 - in.Get(c);
        return out;
    }
};

std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> values;
    HLString s(text.c_str());
    for (int32_t i = 0;; ++i) {
        const HLString token = s.GetTokenAt(i);
        if (token.IsEmpty())
            break;
        values.push_back(std::strtod(token.GetCString(), nullptr));
    }
    return values;
}

TEST_F(HLMonitorSimulationTest, WithoutDescriptionsThereIsNoDisplay)
{
    EXPECT_EQ(simulation.GetDisplayCount(), 0);
    HLString value;
    EXPECT_EQ(Raised([&] { simulation.GetValue(value, "ICCProfile", "", 0); }).GetCode(), IOErr);
    EXPECT_EQ(Raised([&] { simulation.SetValue("ICCProfile", "x", -1); }).GetCode(), IOErr);
    EXPECT_FALSE(simulation.GetDisplayDescription(0).GetPtr());
    HLRect rect;
    simulation.GetDisplayRect(rect, 1);
    EXPECT_EQ(rect, HLRect(1280, 0, 2240, 1024));
}

TEST_F(HLMonitorSimulationTest, CountStopsAtTheFirstGap)
{
    WriteDescriptions("Display0 = A\nDisplay2 = C\nA = 1\n{\n\tK = 1\n}\nC = 1\n{\n\tK = 1\n}\n");
    EXPECT_EQ(simulation.GetDisplayCount(), 1);
    WriteDescriptions(kThreeDisplays);
    EXPECT_EQ(simulation.GetDisplayCount(), 3);
}

TEST_F(HLMonitorSimulationTest, RectanglesFromTheirKeysOrTheDefaultRow)
{
    WriteDescriptions(kThreeDisplays);
    struct Case
    {
        int32_t display;
        HLRect rect;
    };
    // Display 2's text "-5 x 7": the non-numeric top and the missing height count as 0.
    for (const Case& c : {Case{0, HLRect(100, 50, 900, 650)}, Case{1, HLRect(1280, 0, 2240, 1024)},
                          Case{2, HLRect(-5, 0, 2, 0)}}) {
        HLRect rect;
        simulation.GetDisplayRect(rect, c.display);
        EXPECT_EQ(rect, c.rect) << c.display;
    }
}

TEST_F(HLMonitorSimulationTest, StoredValuesReadBackUnlessTheDescriptionHoldsOne)
{
    WriteDescriptions(kThreeDisplays);
    simulation.SetValue("ICCProfile", "/stored/left.icc", 0);
    simulation.SetValue("ICCProfile", "/stored/middle.icc", 1);
    HLString value;
    simulation.GetValue(value, "ICCProfile", "", 0);
    EXPECT_EQ(Text(value), "/profiles/left.icc");
    simulation.GetValue(value, "ICCProfile", "", 1);
    EXPECT_EQ(Text(value), "/stored/middle.icc");
    simulation.GetValue(value, "Other", "default", 1);
    EXPECT_EQ(Text(value), "default");
    simulation.GetValue(value, "ICCProfile", "default", 2);
    EXPECT_EQ(Text(value), "default");
    EXPECT_NE(ReadControls().find("/stored/middle.icc"), std::string::npos);
    // Only displays 0-2 can be named.
    EXPECT_EQ(Raised([&] { simulation.GetValue(value, "ICCProfile", "", 3); }).GetCode(), IOErr);
    EXPECT_EQ(Raised([&] { simulation.SetValue("ICCProfile", "x", 3); }).GetCode(), IOErr);
}

TEST_F(HLMonitorSimulationTest, SelectorPicksTheDisplayForMinusOne)
{
    WriteDescriptions(kThreeDisplays);
    HLString value;
    simulation.SetValue("Mark", "first", -1);
    simulation.GetValue(value, "Mark", "", 0);
    EXPECT_EQ(Text(value), "first");
    simulation.SetSelector("Kind", 9);
    simulation.SetValue("Mark", "right", -1);
    simulation.GetValue(value, "Mark", "", 2);
    EXPECT_EQ(Text(value), "right");
    simulation.SetSelector("Kind", 10);
    EXPECT_EQ(Raised([&] { simulation.GetValue(value, "Mark", "", -1); }).GetCode(), IOErr);
}

TEST_F(HLMonitorSimulationTest, DescriptionIsTheCallersCopy)
{
    WriteDescriptions(kThreeDisplays);
    HLObjectPtr<HLDataBase> description = simulation.GetDisplayDescription(1);
    ASSERT_TRUE(description.GetPtr());
    EXPECT_EQ(description->GetInt("Kind"), 8);
    EXPECT_FALSE(simulation.GetDisplayDescription(3).GetPtr());
}

TEST_F(HLMonitorSimulationTest, EDIDTextIsCheckedBeforeItReachesTheBlock)
{
    std::string text(kThreeDisplays);
    HLEDIDBlock block;
    std::memset(block, 0x77, kHLEDIDSize);
    WriteDescriptions(text);
    simulation.GetEDID(0, block);  // no EDID: untouched
    EXPECT_EQ(block[0], 0x77);
    simulation.GetEDID(1, block);
    EXPECT_TRUE(HLEDIDHasValidHeader(block));
    EXPECT_EQ(block[8], 0);
    EXPECT_EQ(block[255], 0);

    HLEDIDBlock before;
    HLEDIDCopy(before, block);
    const std::string full(512, 'a');
    struct Case
    {
        std::string edid;
        bool fits;
    };
    for (const Case& c : {Case{full, true}, Case{std::string(600, '0'), false}, Case{full + "00", false},
                          Case{"00FG", false}, Case{"00F", false}}) {
        std::string described = text;
        described.replace(described.find("00FFFFFFFFFFFF00"), 16, c.edid);
        WriteDescriptions(described);
        if (c.fits) {
            simulation.GetEDID(1, block);
            EXPECT_EQ(block[255], 0xAA);
            HLEDIDCopy(before, block);
        } else {
            EXPECT_EQ(Raised([&] { simulation.GetEDID(1, block); }).GetCode(), FormatErr) << c.edid.size();
            EXPECT_EQ(std::memcmp(block, before, kHLEDIDSize), 0);
        }
    }
}

TEST_F(HLMonitorSimulationTest, VideoLUTNeverFallsAndIgnoresTheLocale)
{
    WriteDescriptions(kThreeDisplays);
    const std::string old = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8")) << "the de_DE.UTF-8 locale is needed";
    FallingTrafo trafo;
    simulation.SetVideoLUT(trafo);
    std::setlocale(LC_ALL, old.c_str());
    for (const char* key : {"RLUT", "GLUT", "BLUT"}) {
        HLString value;
        simulation.GetValue(value, key, "", 0);
        const std::string text = Text(value);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text[0], ' ');
        EXPECT_EQ(text.find(','), std::string::npos);
        const std::vector<double> numbers = Numbers(text);
        ASSERT_EQ(numbers.size(), 256u);
        for (size_t i = 0; i < numbers.size(); ++i) {
            const double expected = static_cast<float>((i <= 128 ? i : 128) / 255.0);
            ASSERT_NEAR(numbers[i], expected, 5e-7) << key << " " << i;
        }
    }
}

}  // namespace
