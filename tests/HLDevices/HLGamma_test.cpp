/*
 * Exercises the gamma ramp object, which holds three channels of 256 sixteen-bit entries, through
 * the sources that can fill it: gamma values, a transform, a VCGT body and a display. A ramp
 * travels from one of these into the entries and is then read back by GetEntry, by a second object
 * or from the display. Displays are simulated in the HLPlatform layer and looked up through the
 * monitor manager; both are process-wide state, so the fixture clears them around each test.
 * Displays are added before the manager is first used, because its list does not follow later
 * changes in the layer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLDevices/HLGamma.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLTrafo.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLTestSupport.h"

namespace {

// Each test starts and ends with no simulated display and no monitor list.
class HLGammaTest : public ::testing::Test
{
protected:
    HLGammaTest()
    {
        HLPlatform::RemoveAllSimulatedDisplays();
        HLDeleteMonitorMgr();
    }
    ~HLGammaTest() override
    {
        // The destructor runs even when an ASSERT leaves a test early, so the simulation flag
        // cannot leak into the next test.
        HLSetGlobalBool("MonitorSimulation", false);
        HLPlatform::RemoveAllSimulatedDisplays();
        HLDeleteMonitorMgr();
    }

    // An HLGamma is given back through Dispose() instead of delete. unique_ptr does not call its
    // deleter for a null pointer, so a failed Create() needs no extra check here.
    struct Disposer
    {
        void operator()(HLGamma* gamma) const { gamma->Dispose(); }
    };
    using GammaPtr = std::unique_ptr<HLGamma, Disposer>;
    static GammaPtr NewGamma() { return GammaPtr(HLGamma::Create()); }
};

// Builds a table-form body with big-endian fields: form 0 in bytes 0 to 3, 3 channels in bytes 4
// and 5, 256 entries (1, 0) in bytes 6 and 7, the entry size in bytes 8 and 9. The length must be
// at least 10. Data byte i is i * 3 modulo 256, so byte 11 is 33 and byte 777 is 27.
std::vector<uint8_t> TableBody(int entrySize, size_t length)
{
    std::vector<uint8_t> body(length, 0);
    body[5] = 3;
    body[6] = 1;
    body[9] = static_cast<uint8_t>(entrySize);
    for (size_t i = 10; i < length; ++i)
        body[i] = static_cast<uint8_t>(i * 3);
    return body;
}

// Writes four bytes, most significant first, whatever the byte order of the host. 1.0 is
// 0x00010000 and becomes 0, 1, 0, 0. The body must reach at least offset + 4.
void PutFixed(std::vector<uint8_t>& body, size_t offset, double value)
{
    uint32_t v = static_cast<uint32_t>(DoubleToS15Fixed16(value));
    for (int i = 0; i < 4; ++i)
        body[offset + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Halves the grey level of every channel.
class HalfTrafo : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out = in;
        out *= 0.5;
        return out;
    }
};

}  // namespace

TEST_F(HLGammaTest, NewObjectHoldsTheIdentity)
{
    GammaPtr gamma = NewGamma();
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->GetMonitor(), 0);
    EXPECT_EQ(gamma->GetEntryCount(), 256);
    // The factor 257 spreads 0..255 exactly over 0..65535, as 255 * 257 = 65535.
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(gamma->GetEntry(c, i), 257 * i);
    EXPECT_EQ(Raised([&] { gamma->GetEntry(3, 0); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { gamma->GetEntry(0, 256); }).GetCode(), IndexError);
    // The index is unsigned, so a caller's -1 arrives as 0xFFFFFFFF and has to fail the upper
    // bound.
    EXPECT_EQ(Raised([&] { gamma->SetEntry(0, 0xFFFFFFFFu, 1); }).GetCode(), IndexError);
    HLVector curve;
    gamma->GetChannelCurve(1, curve);
    ASSERT_EQ(curve.GetDim(), 256);
    // The curve is scaled to 0..1: entry 51 is 13107, and 13107 / 65535 is 0.2.
    EXPECT_DOUBLE_EQ(curve.At(51), 51 * 257 / 65535.0);
}

TEST_F(HLGammaTest, RampFromGammaValues)
{
    GammaPtr gamma = NewGamma();
    gamma->SetFromGamma(HLVector(3, 0, 0.0, 0.0, 0.0), HLVector(3, 0, 255.0, 255.0, 255.0),
                        HLVector(3, 0, 2.2, 2.2, 2.2));
    // 128 / 255 to the power 2.2 is about 55.98 on the 0..255 scale, which times 257 gives 14386.
    // Later tests use that literal as the mark of a gamma 2.2 ramp.
    uint16_t expected = DoubleToWord(255 * std::pow(128 / 255.0, 2.2), 0, 255);
    EXPECT_EQ(expected, 14386);
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(gamma->GetEntry(c, 128), expected);
    gamma->SetFromGamma(HLVector(3, 0, 0.0, 0.0, 0.0), HLVector(3, 0, 255.0, 255.0, 255.0),
                        HLVector(3, 0, 1.0, 1.0, 1.0));
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(gamma->GetEntry(2, i), 257 * i);
}

TEST_F(HLGammaTest, CheckRampNeedsARiseOf1000)
{
    GammaPtr gamma = NewGamma();
    // The rises of the three channels count together: 3 * (433 - 100) = 999 is refused, while 3 *
    // (434 - 100) = 1002 passes.
    for (uint32_t c = 0; c < 3; ++c) {
        gamma->SetEntry(c, 0, 100);
        gamma->SetEntry(c, 255, 433);
    }
    EXPECT_EQ(Raised([&] { gamma->CheckRamp(); }).GetCode(), InvalidGammaTable);
    // The check only raises; the refused ramp stays in the object as it was set.
    EXPECT_EQ(gamma->GetEntry(0, 255), 433);
    for (uint32_t c = 0; c < 3; ++c)
        gamma->SetEntry(c, 255, 434);
    gamma->CheckRamp();
}

TEST_F(HLGammaTest, RampFromATransform)
{
    GammaPtr gamma = NewGamma();
    HLObjectPtr<HalfTrafo> half(new HalfTrafo(), true);
    gamma->SetFromTrafo(half.Get());
    EXPECT_EQ(gamma->GetEntry(0, 255), DoubleToWord(127.5, 0, 255));
    EXPECT_EQ(gamma->GetEntry(1, 100), DoubleToWord(50, 0, 255));
    // A null transform is no error but resets the ramp to the identity.
    gamma->SetFromTrafo(nullptr);
    for (uint32_t i = 0; i < 256; ++i)
        ASSERT_EQ(gamma->GetEntry(0, i), 257 * i);
}

TEST_F(HLGammaTest, VCGTTableRoundTrip)
{
    GammaPtr gamma = NewGamma();
    // Black, white and gamma are not the same in the three channels, so swapped channels would
    // show.
    gamma->SetFromGamma(HLVector(3, 0, 0.0, 10.0, 20.0), HLVector(3, 0, 255.0, 250.0, 240.0),
                        HLVector(3, 0, 1.8, 2.2, 2.4));
    std::vector<uint16_t> before;
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            before.push_back(gamma->GetEntry(c, i));
    uint32_t length = 0;
    const uint8_t* data = gamma->GetVCGTData(&length);
    // 10 header bytes, 3 * 256 * 2 bytes of entries and 21 trailing zeros make 1567.
    ASSERT_EQ(length, 1567u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 10), (std::vector<uint8_t>{0, 0, 0, 0, 0, 3, 1, 0, 0, 2}));
    // Entry 300 counted over the channels is channel 1, entry 44; its high byte stands at 10 + 600
    // = 610.
    EXPECT_EQ((data[10 + 2 * 300] << 8) | data[11 + 2 * 300], before[300]);
    EXPECT_EQ(std::vector<uint8_t>(data + 1546, data + 1567), std::vector<uint8_t>(21, 0));
    std::vector<uint8_t> copy(data, data + length);
    GammaPtr other = NewGamma();
    other->SetFromVCGTData(copy.data(), length);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t i = 0; i < 256; ++i)
            ASSERT_EQ(other->GetEntry(c, i), before[256 * c + i]);
}

TEST_F(HLGammaTest, VCGTBodiesAreCheckedBeforeTheRampChanges)
{
    GammaPtr gamma = NewGamma();
    std::vector<uint8_t> bytes8 = TableBody(1, 778);
    gamma->SetFromVCGTData(bytes8.data(), 778);
    // An 8-bit entry is widened by 257, so byte 33 becomes 8481 and 255 would reach the full
    // 65535.
    EXPECT_EQ(gamma->GetEntry(0, 1), bytes8[11] * 257);
    EXPECT_EQ(gamma->GetEntry(2, 255), bytes8[10 + 767] * 257);
    std::vector<uint8_t> bytes16 = TableBody(2, 1546);
    gamma->SetFromVCGTData(bytes16.data(), 1546);
    // Sixteen-bit entries are big-endian: bytes 24 and 27 give 24 * 256 + 27 = 6171.
    EXPECT_EQ(gamma->GetEntry(2, 255), (bytes16[1544] << 8) | bytes16[1545]);

    GammaPtr fresh = NewGamma();
    struct Bad
    {
        std::vector<uint8_t> body;
        uint32_t length;
        int32_t code;
    };
    // Each bad body breaks one rule. Byte 3 selects the form, and 2 is neither table (0) nor
    // formula (1). The formula needs 4 + 9 * 4 = 40 bytes, so 39 is one short. The 3000 bytes
    // exceed the 2314 that 3-byte entries would fill, which leaves the entry size as the reason
    // for refusal.
    std::vector<uint8_t> form2 = TableBody(2, 1567);
    form2[3] = 2;
    std::vector<uint8_t> formula39(39, 0);
    formula39[3] = 1;
    std::vector<uint8_t> channels = TableBody(2, 1567);
    channels[5] = 1;
    std::vector<uint8_t> size3 = TableBody(3, 3000);
    const Bad bad[] = {
        {bytes8, 777, FormatErr},   {bytes16, 1545, FormatErr}, {formula39, 39, FormatErr},
        {form2, 1567, FormatErr},   {bytes16, 11, FormatErr},   {channels, 1567, FormatErr},
        {size3, 3000, FormatErr},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(Raised([&] { fresh->SetFromVCGTData(b.body.data(), b.length); }).GetCode(), b.code) << b.length;
        // The same object serves for each bad body, so a partial write by one of them would show
        // as a lost identity.
        ASSERT_EQ(fresh->GetEntry(1, 200), 257 * 200);
    }
    // A null pointer is told apart from a malformed body by its own error code.
    EXPECT_EQ(Raised([&] { fresh->SetFromVCGTData(nullptr, 100); }).GetCode(), ArgErr);
}

TEST_F(HLGammaTest, VCGTFormula)
{
    std::vector<uint8_t> body(40, 0);
    body[3] = 1;
    // Each row is gamma, minimum and maximum of one channel, stored from offset 4 in steps of 12
    // bytes; the last value, the maximum of channel 2, starts at byte 36.
    const double values[3][3] = {{2.2, 0.0, 1.0}, {1.0, 0.1, 0.9}, {1.8, 0.0, 0.5}};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            PutFixed(body, 4 + 12 * c + 4 * k, values[c][k]);
    GammaPtr gamma = NewGamma();
    gamma->SetFromVCGTData(body.data(), 40);
    EXPECT_EQ(gamma->GetEntry(0, 128), 14386);
    // 0.1 has no exact 16.16 form, so the expected value takes the same detour through the
    // fixed-point number.
    EXPECT_EQ(gamma->GetEntry(1, 0), DoubleToWord(S15Fixed16ToDouble(DoubleToS15Fixed16(0.1)) * 255, 0, 255));
    EXPECT_EQ(gamma->GetEntry(2, 255), DoubleToWord(127.5, 0, 255));
    // A formula whose ramp stays flat is refused after filling.
    std::vector<uint8_t> flat(40, 0);
    flat[3] = 1;
    EXPECT_EQ(Raised([&] { gamma->SetFromVCGTData(flat.data(), 40); }).GetCode(), InvalidGammaTable);
}

TEST_F(HLGammaTest, SimulatedDisplays)
{
    // The first flag gives the display a ramp, the second makes it refuse a written one while
    // reading still works.
    int32_t plain = HLPlatform::AddSimulatedDisplay("Simulated Monitor 0", false, false);
    int32_t ramped = HLPlatform::AddSimulatedDisplay("Display 1", true, false);
    int32_t refusing = HLPlatform::AddSimulatedDisplay("Display 2", true, true);
    EXPECT_EQ(HLPlatform::GetDisplayCount(), 3);

    GammaPtr gamma = NewGamma();
    gamma->SetMonitor(plain);
    EXPECT_EQ(Raised([&] { gamma->Load(); }).GetCode(), VideocardHasNoGammaTable);
    EXPECT_EQ(Raised([&] { gamma->Apply(); }).GetCode(), VideocardHasNoGammaTable);
    EXPECT_FALSE(gamma->IsAvailable());

    gamma->SetMonitor(ramped);
    EXPECT_TRUE(gamma->IsAvailable());
    gamma->SetFromGamma(HLVector(3, 0, 0.0, 0.0, 0.0), HLVector(3, 0, 255.0, 255.0, 255.0),
                        HLVector(3, 0, 2.2, 2.2, 2.2));
    gamma->Apply();
    GammaPtr reader = NewGamma();
    reader->SetMonitor(ramped);
    reader->Load();
    EXPECT_EQ(reader->GetEntry(1, 128), 14386);
    // The availability probe gives the display back the ramp it had.
    EXPECT_TRUE(reader->IsAvailable());
    // A new object starts with the identity, so 14386 can only have come from the display, after
    // the probe.
    GammaPtr again = NewGamma();
    again->SetMonitor(ramped);
    again->Load();
    EXPECT_EQ(again->GetEntry(1, 128), 14386);

    gamma->SetMonitor(refusing);
    gamma->Load();
    // The refusing display still holds the identity, 2 * 257 = 514.
    EXPECT_EQ(gamma->GetEntry(0, 2), 514);
    EXPECT_EQ(Raised([&] { gamma->Apply(); }).GetCode(), InvalidGammaTable);
    EXPECT_FALSE(gamma->IsAvailable());

    // SetMonitor takes the number as it is; a number outside 0..2 is reported only when Load or
    // Apply uses it.
    gamma->SetMonitor(3);
    EXPECT_EQ(Raised([&] { gamma->Load(); }).GetCode(), IndexError);
    gamma->SetMonitor(-1);
    EXPECT_EQ(Raised([&] { gamma->Apply(); }).GetCode(), IndexError);
}

TEST_F(HLGammaTest, DisplaysAreNamedByTheMonitorManager)
{
    HLPlatform::AddSimulatedDisplay("Left", true, false);
    HLPlatform::AddSimulatedDisplay("Right", true, false);
    // GetCount has just built the manager's list, so from here on the names in it are fixed.
    ASSERT_EQ(HLGetMonitorMgr()->GetCount(), 2);
    // The layer's list changes behind the manager's back: index 1 still names "Right", which now
    // is the layer's first display.
    HLPlatform::RemoveAllSimulatedDisplays();
    int32_t right = HLPlatform::AddSimulatedDisplay("Right", true, false);
    uint16_t ramp[HLPlatform::kGammaRampEntries];
    for (int32_t i = 0; i < HLPlatform::kGammaRampEntries; ++i)
        ramp[i] = static_cast<uint16_t>(i * 80);
    ASSERT_EQ(HLPlatform::WriteGammaRamp(right, ramp), HLPlatform::kGammaOK);
    GammaPtr gamma = NewGamma();
    gamma->SetMonitor(1);
    gamma->Load();
    // Channel 2, entry 3 is ramp index 515, and 515 * 80 = 41200. The largest value, 767 * 80 =
    // 61360, still fits 16 bits.
    EXPECT_EQ(gamma->GetEntry(2, 3), (2 * 256 + 3) * 80);
    // Index 0 is still valid in the manager, so the error is a missing gamma table and not
    // IndexError.
    gamma->SetMonitor(0);
    EXPECT_EQ(Raised([&] { gamma->Load(); }).GetCode(), VideocardHasNoGammaTable) << "no display named Left";
    EXPECT_EQ(Raised([&] { gamma->Apply(); }).GetCode(), VideocardHasNoGammaTable);
    EXPECT_FALSE(gamma->IsAvailable());
}

TEST_F(HLGammaTest, SimulatedMonitorsHaveNoRamp)
{
    HLScratchFolder scratch;
    scratch.Write(std::string("home/config/") + HL_VENDOR_NAME + "/MonitorSimulation.txt",
                  "Display0 = A\nA = 1\n{\n\tKind = 1\n}\n");
    // This display has a ramp, which shows that a simulated monitor does not borrow one from the
    // platform layer. The file and the flag are in place before the manager is first asked for its
    // list.
    HLPlatform::AddSimulatedDisplay("DISPLAY1", true, false);
    HLSetGlobalBool("MonitorSimulation", true);
    GammaPtr gamma = NewGamma();
    HLString name;
    HLGetMonitorMgr()->GetName(0, name);
    EXPECT_STREQ(name.GetCString(), "Simulated Monitor 0");
    EXPECT_EQ(Raised([&] { gamma->Load(); }).GetCode(), VideocardHasNoGammaTable);
    EXPECT_EQ(Raised([&] { gamma->Apply(); }).GetCode(), VideocardHasNoGammaTable);
    EXPECT_FALSE(gamma->IsAvailable());
    // The file describes one monitor, so index 1 lies outside the list although a display exists.
    gamma->SetMonitor(1);
    EXPECT_EQ(Raised([&] { gamma->Load(); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { gamma->Apply(); }).GetCode(), IndexError);
    EXPECT_FALSE(gamma->IsAvailable());
}

TEST_F(HLGammaTest, NoDisplaysByDefault)
{
    EXPECT_EQ(HLPlatform::GetDisplayCount(), 0);
    GammaPtr gamma = NewGamma();
    EXPECT_EQ(Raised([&] { gamma->Load(); }).GetCode(), IndexError);
    // IsAvailable answers false where Load raises an error, so callers can probe without a
    // handler.
    EXPECT_FALSE(gamma->IsAvailable());
}
