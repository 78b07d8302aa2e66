/*
 * Checks the manager that lists the displays and answers for their names, rectangles, EDIDs,
 * ports, profiles and colour transforms. Displays, windows and profile associations are simulated
 * in the platform layer, and the registry is a text file in a scratch home. A test sets these up
 * first and then calls HLGetMonitorMgr, which builds the list and reads the EDIDs. Displays added
 * later are not seen until the manager is deleted or the "MonitorSimulation" setting changes. With
 * that setting on, the list comes from MonitorSimulation.txt instead. All this state is shared by
 * the process, so the fixture resets it around each test.
 */
#include "HLDevices/HLMonitorMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLScratchFolder.h"
#include "HLSystem/Platform/HLPlatformDisplayProfiles.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLTestSupport.h"
#include "HLTools/HLDebug.h"

namespace {

// Each test starts with a scratch home, no layer display and no manager, and ends the same way.
class HLMonitorMgrTest : public ::testing::Test
{
protected:
    HLMonitorMgrTest()
    {
        HLPlatform::RemoveAllSimulatedDisplays();
        HLDeleteMonitorMgr();
        // The setting outlives a single test, and with it left on the next manager would list
        // simulated displays instead of the layer's.
        HLSetGlobalBool("MonitorSimulation", false);
    }
    ~HLMonitorMgrTest() override
    {
        HLDeleteMonitorMgr();
        HLSetGlobalBool("MonitorSimulation", false);
        HLPlatform::RemoveAllSimulatedDisplays();
    }
    // Two side-by-side displays, the second one primary.
    static void AddTwoDisplays()
    {
        HLPlatform::AddSimulatedDisplay("DISPLAY1", true, false);
        HLPlatform::AddSimulatedDisplay("DISPLAY2", false, false);
        // Rectangles are left, top, right, bottom. Display 0 lies left of the origin with negative
        // x and shares the edge x = 0 with display 1.
        HLPlatform::SetDisplayGeometry(0, {-1920, 0, 0, 1080}, false);
        HLPlatform::SetDisplayGeometry(1, {0, 0, 2560, 1440}, true);
    }
    void WriteSimulation(const std::string& text)
    {
        std::string folder = std::string("home/config/") + HL_VENDOR_NAME + "/";
        scratch.Write(folder + "MonitorSimulation.txt", text);
    }

    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so both resets run while the scratch home exists.
    HLScratchFolder scratch;
};

std::string MonitorText(const HLString& s)
{
    // Takes the length from the string and not from a terminating zero, so a zero inside the text
    // would show in a comparison.
    return std::string(s.GetCString(), s.GetLength());
}

// An EDID of the given size in the registry's "hex:" form: a valid header when asked for and the
// serial-number field holding serial.
std::string RegistryEDID(size_t size, bool validHeader, uint32_t serial)
{
    // Bytes 0 and 7 stay 0 and, with the six 0xFF between them, form the header. The size must be
    // at least 16, because the serial number is written to bytes 12 to 15.
    std::vector<uint8_t> bytes(size, 0);
    if (validHeader)
        for (size_t i = 1; i < 7; ++i)
            bytes[i] = 0xFF;
    // The lowest byte comes first: 12345678 is 0xBC614E and is stored as 4E 61 BC 00.
    for (size_t i = 0; i < 4; ++i)
        bytes[12 + i] = static_cast<uint8_t>(serial >> (8 * i));
    std::string text = "hex:";
    for (uint8_t b : bytes) {
        // Room for two hex digits and the terminating zero. The digits follow each other without
        // separators.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

// A device instance sub-key of the display class with its driver and EDID values.
std::string InstanceKey(const std::string& name, const std::string& driver, const std::string& edid)
{
    // The driver lies directly in the instance's key and the EDID one level deeper, in "Device
    // Parameters". The driver identifies the instance, and only then is its EDID of interest.
    return "\t\t\t\t\t\"" + name + "\" = \n\t\t\t\t\t{\n\t\t\t\t\t\tDriver = " + driver +
           "\n\t\t\t\t\t\t\"Device Parameters\" = \n\t\t\t\t\t\t{\n\t\t\t\t\t\t\tEDID = " + edid +
           "\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n";
}

// A hardware id's key of the display class with its instances.
std::string HardwareKey(const std::string& hardwareID, const std::string& instances)
{
    return "\t\t\t\t" + hardwareID + " = \n\t\t\t\t{\n" + instances + "\t\t\t\t}\n";
}

// The registry's "SYSTEM\CurrentControlSet\Enum\DISPLAY" with the hardware ids' keys.
std::string DisplayClassRegistry(const std::string& hardwareKeys)
{
    // Wraps the keys in the four outer levels and closes them again. The helpers nest from the
    // inside out: instances go into a hardware key, hardware keys into this text.
    return "SYSTEM = \n{\n\tCurrentControlSet = \n\t{\n\t\tEnum = \n\t\t{\n\t\t\tDISPLAY = \n\t\t\t{\n" +
           hardwareKeys + "\t\t\t}\n\t\t}\n\t}\n}\n";
}

// The last part of a display's device ID. An instance belongs to the display when its Driver value
// equals this text, letter case included.
constexpr const char* kDriver = "{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001";

TEST_F(HLMonitorMgrTest, ListsTheLayersDisplaysInOrderWithOnePrimary)
{
    AddTwoDisplays();
    MonitorMgr* mgr = HLGetMonitorMgr();
    ASSERT_EQ(mgr->GetCount(), 2);
    EXPECT_EQ(mgr->GetID(0), 0u);
    EXPECT_EQ(mgr->GetID(1), 1u);
    // The primary flag comes from the layer's geometry and not from the position in the list.
    EXPECT_FALSE(mgr->IsPrimary(0));
    EXPECT_TRUE(mgr->IsPrimary(1));
    EXPECT_EQ(mgr->GetIndexOfID(1), 1);
    // An unknown ID is an ordinary answer of -1, whereas an index outside the list raises an error
    // below.
    EXPECT_EQ(mgr->GetIndexOfID(7), -1);
    HLString name;
    mgr->GetName(1, name);
    EXPECT_EQ(MonitorText(name), "DISPLAY2");
    HLRect rect;
    mgr->GetRect(0, rect);
    EXPECT_EQ(rect, HLRect(-1920, 0, 0, 1080));
    // The two values just outside a list of two.
    for (int32_t index : {-1, 2}) {
        EXPECT_EQ(Raised([&] { mgr->GetRect(index, rect); }).GetCode(), IndexError) << index;
        EXPECT_EQ(Raised([&] { mgr->GetName(index, name); }).GetCode(), IndexError) << index;
        EXPECT_EQ(Raised([&] { mgr->GetID(index); }).GetCode(), IndexError) << index;
        EXPECT_EQ(Raised([&] { mgr->IsPrimary(index); }).GetCode(), IndexError) << index;
        EXPECT_EQ(Raised([&] { mgr->GetSerialNumber(index); }).GetCode(), IndexError) << index;
    }
    EXPECT_EQ(HLGetMonitorMgr(), mgr) << "one instance, built once";
}

TEST_F(HLMonitorMgrTest, NewDisplaysGetTheLayersDefaults)
{
    HLPlatform::AddSimulatedDisplay("A", false, false);
    HLPlatform::AddSimulatedDisplay("B", false, false);
    HLPlatform::DisplayInfo info;
    ASSERT_TRUE(HLPlatform::GetDisplayInfo(1, info));
    EXPECT_EQ(info.deviceID, "MONITOR\\Default_Monitor\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001");
    // The second display starts at x = 1280 and is 960 wide, ending at 2240.
    EXPECT_EQ(info.rect, (HLPlatform::DisplayRect{1280, 0, 2240, 1024}));
    MonitorMgr* mgr = HLGetMonitorMgr();
    // No display was marked as primary, so the first one takes that role.
    EXPECT_TRUE(mgr->IsPrimary(0));
    EXPECT_FALSE(mgr->IsPrimary(1));
    // A null block asks only whether a valid EDID is stored.
    EXPECT_FALSE(mgr->GetEDID(0, nullptr)) << "no EDID was found for a layer display";
}

TEST_F(HLMonitorMgrTest, EmptyListAnswersIdZeroAndNothingElse)
{
    MonitorMgr* mgr = HLGetMonitorMgr();
    EXPECT_EQ(mgr->GetCount(), 0);
    // ID 0 and any point give index 0 even without displays, so a 0 from these lookups does not
    // prove that a display exists. GetCount tells.
    EXPECT_EQ(mgr->GetIndexOfID(0), 0);
    EXPECT_EQ(mgr->GetIndexOfID(3), -1);
    EXPECT_EQ(mgr->GetIndexOfPoint(HLPoint(5, 5)), 0);
}

TEST_F(HLMonitorMgrTest, PointsAndWindowsFindTheirDisplay)
{
    AddTwoDisplays();
    HLPlatform::AddSimulatedWindow(1, 42, {100, 100, 300, 300});
    HLPlatform::AddSimulatedWindow(0, 43, {-500, 10, -100, 20});
    MonitorMgr* mgr = HLGetMonitorMgr();
    struct Case
    {
        // Right and bottom edges count as inside and the list is searched from index 0. (0, 500)
        // lies on the shared edge, so display 0 wins. A point in no rectangle gives 0 too.
        HLPoint point;
        int32_t index;
    } cases[] = {
        {HLPoint(0, 500), 0},      // the right edge of display 0 belongs to it (and comes first)
        {HLPoint(2560, 1440), 1},  // bottom-right corner of display 1
        {HLPoint(2561, 10), 0},    // outside all
        {HLPoint(-1920, 1081), 0}, // below display 0
        {HLPoint(100, 1), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mgr->GetIndexOfPoint(c.point), c.index) << c.point.GetX() << "," << c.point.GetY();
    EXPECT_EQ(mgr->GetIndexOfWindow(42), 1);
    EXPECT_EQ(mgr->GetIndexOfWindow(43), 0);
    // A display added after the list was built is not seen: its window gives 0.
    HLPlatform::AddSimulatedDisplay("LATE", false, false);
    HLPlatform::SetDisplayGeometry(2, {2560, 0, 3840, 1024}, false);
    HLPlatform::AddSimulatedWindow(2, 44, {2600, 10, 2700, 100});
    EXPECT_EQ(mgr->GetIndexOfWindow(44), 0);
    // A window the layer does not know is an error here, unlike a window on an unlisted display,
    // which gives 0.
    HLError e = Raised([&] { mgr->GetIndexOfWindow(99); });
    EXPECT_EQ(e.GetCode(), SystemError);
    EXPECT_NE(std::string(e.GetDetail()).find("GetMonitorInfo"), std::string::npos) << e.GetDetail();
}

TEST_F(HLMonitorMgrTest, PortsStartUnsetAndIgnoreBadIndices)
{
    AddTwoDisplays();
    MonitorMgr* mgr = HLGetMonitorMgr();
    // The port getters do not raise an error for a bad index: -1 and 2 give -1, the same answer as
    // for a display whose port was never set.
    for (int32_t index : {-1, 0, 2}) {
        EXPECT_EQ(mgr->GetDDCPort(index), -1);
        EXPECT_EQ(mgr->GetDDC2Port(index), -1);
        EXPECT_EQ(mgr->GetNCEPort(index), -1);
        EXPECT_EQ(mgr->GetDivaPort(index), -1);
    }
    mgr->SetDDCPort(1, 3);
    mgr->SetDDC2Port(1, 4);
    mgr->SetNCEPort(1, 5);
    mgr->SetDivaPort(1, 6);
    // Writes to an index outside the list are dropped silently. The checks below show that they
    // did not end up in display 1's ports.
    mgr->SetDDCPort(2, 9);
    mgr->SetDivaPort(-1, 9);
    EXPECT_EQ(mgr->GetDDCPort(1), 3);
    EXPECT_EQ(mgr->GetDDC2Port(1), 4);
    EXPECT_EQ(mgr->GetNCEPort(1), 5);
    EXPECT_EQ(mgr->GetDivaPort(1), 6);
    EXPECT_EQ(mgr->GetDDCPort(0), -1);
    HLString text;
    mgr->GetInfoText(text, 1);
    EXPECT_NE(MonitorText(text).find(" DDC Port      : 3\n DDC2 Port     : 4\n NCE Port      : 5\n Diva Port     : 6\n"),
              std::string::npos)
        << MonitorText(text);
}

TEST_F(HLMonitorMgrTest, InfoTextNamesTheRecordOrAnInvalidIndex)
{
    AddTwoDisplays();
    MonitorMgr* mgr = HLGetMonitorMgr();
    HLString text;
    // The text is both stored in the argument and returned. A bad index gives a message in the
    // text and no error.
    EXPECT_EQ(MonitorText(mgr->GetInfoText(text, -1)), "\nMONITOR -1 INFOS:\nInvalid/Unknown monitor index!");
    mgr->GetInfoText(text, 0);
    std::string info = MonitorText(text);
    // A reverse search limited to position 0 finds the text only at the very start, so this is a
    // test for the prefix.
    EXPECT_EQ(info.rfind("\nMONITOR 0 INFOS:\n Monitor ID    : 0\n Monitor Name  : DISPLAY1\n Primary       : false\n", 0),
              0u)
        << info;
    // The rectangle is printed as origin and size: the width is 0 - (-1920) = 1920.
    EXPECT_NE(info.find(" Monitor Rect  : x=-1920, y=0, w=1920, h=1080\n EDID is valid : false\n"), std::string::npos)
        << info;
}

TEST_F(HLMonitorMgrTest, EDIDIsStoredOnlyWithAValidHeader)
{
    AddTwoDisplays();
    MonitorMgr* mgr = HLGetMonitorMgr();
    HLEDIDBlock edid = {};
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    // The serial number is there from the start while the header is still all zeros, so the first
    // SetEDID is refused because of the header.
    edid[12] = 0x01;  // serial number 1
    // A mark far behind the header and the serial number, so that the comparison below covers a
    // non-zero byte late in the block.
    edid[200] = 0x77;
    mgr->SetEDID(1, edid);
    EXPECT_FALSE(mgr->GetEDID(1, nullptr));
    std::memcpy(edid, header, sizeof header);
    mgr->SetEDID(1, edid);
    HLEDIDBlock out;
    // The filling differs from the stored data, so bytes that GetEDID did not copy would be
    // noticed.
    std::memset(out, 0xAA, sizeof out);
    EXPECT_TRUE(mgr->GetEDID(1, &out));
    EXPECT_EQ(std::memcmp(out, edid, sizeof out), 0);
    EXPECT_EQ(MonitorText(mgr->GetSerialNumber(1)), "1");
    EXPECT_TRUE(mgr->GetSerialNumber(0).IsEmpty());
    // A bad index raises an error, while a bad header above was merely not stored.
    EXPECT_EQ(Raised([&] { mgr->SetEDID(2, edid); }).GetCode(), IndexError);
}

TEST_F(HLMonitorMgrTest, SimulationSwitchListsTheSimulatedDisplays)
{
    AddTwoDisplays();
    // Each DisplayN entry names a section further down that describes this display.
    WriteSimulation("Display0 = A\nDisplay1 = B\nA = 1\n{\n\tKind = 1\n}\nB = 1\n{\n\tKind = 2\n}\n");
    MonitorMgr* mgr = HLGetMonitorMgr();
    // The file alone changes nothing. As long as the setting is off, the layer's displays are
    // listed.
    ASSERT_EQ(mgr->GetCount(), 2);
    HLString name;
    mgr->GetName(0, name);
    EXPECT_EQ(MonitorText(name), "DISPLAY1");

    HLSetGlobalBool("MonitorSimulation", true);
    // The manager is fetched again after each change of the setting, because it is this call that
    // applies the setting and rebuilds the list.
    mgr = HLGetMonitorMgr();
    ASSERT_EQ(mgr->GetCount(), 2);
    mgr->GetName(1, name);
    EXPECT_EQ(MonitorText(name), "Simulated Monitor 1");
    EXPECT_TRUE(mgr->IsPrimary(0));
    EXPECT_FALSE(mgr->IsPrimary(1));
    HLRect rect;
    mgr->GetRect(1, rect);
    EXPECT_EQ(rect, HLRect(1280, 0, 2240, 1024));
    EXPECT_FALSE(mgr->GetEDID(0, nullptr));
    int32_t count = 0;
    // No registry file exists in this test, so the count of 2 comes from the simulated list.
    EXPECT_EQ(mgr->GetRegistryMonitorCount(&count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mgr->GetRegistryMonitorCount(nullptr), -1);
    // With simulation a window is found by its centre.
    HLPlatform::AddSimulatedWindow(0, 7, {1200, 0, 1400, 10});
    // The window spans x = 1200 to 1400, so its centre is at 1300. Display 1 starts at 1280 and
    // gets it, although the window was added on the layer's display 0.
    EXPECT_EQ(mgr->GetIndexOfWindow(7), 1);
    // An unknown window gives 0 here. With the layer's displays the same request raises an error.
    EXPECT_EQ(mgr->GetIndexOfWindow(8), 0);

    // A simulation switched on by hand lasts only until the setting is applied again.
    HLSetGlobalBool("MonitorSimulation", false);
    mgr = HLGetMonitorMgr();
    mgr->GetName(0, name);
    EXPECT_EQ(MonitorText(name), "DISPLAY1");
    // This does not touch the setting, which is still false, so the next HLGetMonitorMgr brings
    // the layer's displays back.
    mgr->SetSimulation(true);
    EXPECT_TRUE(mgr->IsSimulating());
    mgr = HLGetMonitorMgr();
    EXPECT_FALSE(mgr->IsSimulating());
    mgr->GetName(1, name);
    EXPECT_EQ(MonitorText(name), "DISPLAY2");
}

TEST_F(HLMonitorMgrTest, RegistryMonitorCountIsAThirtyTwoBitValue)
{
    MonitorMgr* mgr = HLGetMonitorMgr();
    // The odd start value shows whether a failing call leaves the caller's variable alone.
    int32_t count = -5;
    EXPECT_EQ(mgr->GetRegistryMonitorCount(&count), -1) << "no registry file";
    struct Case
    {
        // The value needs the "dword:" prefix and nothing but digits after it: "2x" is refused,
        // and so is "hex:02", which has another type. On failure -5 has to remain.
        const char* value;
        int32_t result;
        int32_t count;
    } cases[] = {{"dword:2", 0, 2}, {"2", -1, -5}, {"dword:", -1, -5}, {"dword:2x", -1, -5}, {"hex:02", -1, -5}};
    std::string folder = std::string("home/config/") + HL_VENDOR_NAME + "/";
    for (const Case& c : cases) {
        scratch.Write(folder + "registry.txt", std::string("SYSTEM = \n{\n CurrentControlSet = \n {\n Services = \n {\n"
                                                           " monitor = \n {\n Enum = \n {\n Count = ") +
                                                   c.value + "\n }\n }\n }\n }\n}\n");
        count = -5;
        // The same manager answers for every file, so the registry is read anew at each call and
        // not kept from the time the list was built.
        EXPECT_EQ(mgr->GetRegistryMonitorCount(&count), c.result) << c.value;
        EXPECT_EQ(count, c.count) << c.value;
    }
}

TEST_F(HLMonitorMgrTest, EDIDComesFromTheRegistryInstanceOfTheMonitorDevice)
{
    AddTwoDisplays();
    // The device ID has three parts: the class, the hardware ID that names the key under DISPLAY,
    // and the driver that picks the instance within that key.
    HLPlatform::SetDisplayDeviceID(0, std::string("MONITOR\\ABC1234\\") + kDriver);
    HLPlatform::SetDisplayDeviceID(1, std::string("Monitor\\XYZ9\\") + kDriver);
    // The first instance's driver differs only in case, so the second one is the monitor's.
    std::string registry = DisplayClassRegistry(
        HardwareKey("ABC1234",
                    InstanceKey("0000", "{4D36E96E-E325-11CE-BFC1-08002BE10318}\\0001", RegistryEDID(128, true, 7)) +
                        InstanceKey("0001", kDriver, RegistryEDID(128, true, 12345678))) +
        HardwareKey("XYZ9", InstanceKey("0001", kDriver, RegistryEDID(384, true, 9))));
    scratch.Write(std::string("home/config/") + HL_VENDOR_NAME + "/registry.txt", registry);

    HLString key;
    // The key is found from the display's name alone, before a manager has been built. A null
    // result pointer, an unknown name and an empty name all give -1.
    EXPECT_EQ(MonitorMgr::GetMonitorRegistryKey("DISPLAY1", &key), 0);
    EXPECT_EQ(MonitorText(key), "SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\ABC1234\\0001");
    EXPECT_EQ(MonitorMgr::GetMonitorRegistryKey("DISPLAY2", &key), 0);
    EXPECT_EQ(MonitorText(key), "SYSTEM\\CurrentControlSet\\Enum\\DISPLAY\\XYZ9\\0001") << "any case of monitor";
    EXPECT_EQ(MonitorMgr::GetMonitorRegistryKey("DISPLAY1", nullptr), -1);
    EXPECT_EQ(MonitorMgr::GetMonitorRegistryKey("NONE", &key), -1);
    EXPECT_EQ(MonitorMgr::GetMonitorRegistryKey("", &key), -1);

    // The capture has to start before HLGetMonitorMgr, because the EDIDs are read and the messages
    // written while the list is built.
    CaptureDebugOutput debug;
    // The channel's state is shared by the process, so it is remembered and put back right after
    // the list is built.
    bool wasOn = HLDebugIsChannelOn(MonitorMgr::kMonitorChannel);
    HLDebugSetChannelOn(MonitorMgr::kMonitorChannel, true);
    MonitorMgr* mgr = HLGetMonitorMgr();
    HLDebugSetChannelOn(MonitorMgr::kMonitorChannel, wasOn);
    EXPECT_TRUE(mgr->GetEDID(0, nullptr));
    // The serial number tells the two instances apart: 7 would mean that the driver's letter case
    // was ignored.
    EXPECT_EQ(MonitorText(mgr->GetSerialNumber(0)), "12345678");
    EXPECT_FALSE(mgr->GetEDID(1, nullptr)) << "an EDID of 384 bytes is refused";
    int32_t failures = 0;
    // A match adds 1 to the count. One refusal is expected, for index 1, and no message may report
    // a failure for index 0.
    for (const std::string& line : debug.lines) {
        failures += line.find("failed due to invalid EDID") != std::string::npos;
        EXPECT_EQ(line.find("monitor index '0' failed"), std::string::npos) << line;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_NE(std::find_if(debug.lines.begin(), debug.lines.end(),
                           [](const std::string& line) {
                               return line.find("MonitorMgr::SetEDID for monitor index '1' failed due to invalid "
                                                "EDID") != std::string::npos;
                           }),
              debug.lines.end());
}

TEST_F(HLMonitorMgrTest, UnexpectedDeviceIdentifiersAndValuesLeaveTheEDIDInvalid)
{
    struct Case
    {
        // Each row breaks one link of the chain from device ID through the instance's driver to
        // the EDID value. The last one has 257 bytes, one more than allowed.
        const char* deviceID;
        std::string driver;
        std::string edid;
    } cases[] = {
        {"MONITOR\\ABC1234", kDriver, RegistryEDID(128, true, 1)},                    // no driver key
        {"", kDriver, RegistryEDID(128, true, 1)},                                      // no identifier
        {"MONITOR\\ABC1234\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0002", kDriver, RegistryEDID(128, true, 1)},
        {"MONITOR\\ABC1234\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001", "hex:00", RegistryEDID(128, true, 1)},
        {"MONITOR\\ABC1234\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001", kDriver, RegistryEDID(128, false, 1)},
        {"MONITOR\\ABC1234\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001", kDriver, "not binary"},
        {"MONITOR\\ABC1234\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\0001", kDriver, RegistryEDID(257, true, 1)},
    };
    for (const Case& c : cases) {
        // Without this the manager built for the previous row would answer again and the new
        // display and registry would not be read.
        HLDeleteMonitorMgr();
        HLPlatform::RemoveAllSimulatedDisplays();
        HLPlatform::AddSimulatedDisplay("DISPLAY1", false, false);
        HLPlatform::SetDisplayDeviceID(0, c.deviceID);
        scratch.Write(std::string("home/config/") + HL_VENDOR_NAME + "/registry.txt",
                      DisplayClassRegistry(HardwareKey("ABC1234", InstanceKey("0001", c.driver, c.edid))));
        HLEDIDBlock edid;
        EXPECT_FALSE(HLGetMonitorMgr()->GetEDID(0, &edid)) << c.deviceID << " " << c.driver << " " << c.edid;
        // The block is declared without values, so the 0 has to come from GetEDID, which fills it
        // even when it returns false. Had a valid header been stored, byte 1 would be 0xFF.
        EXPECT_EQ(edid[1], 0) << "the record keeps the zero block";
    }
    // The last case again with 256 bytes, the most an EDID may have: valid.
    scratch.Write(std::string("home/config/") + HL_VENDOR_NAME + "/registry.txt",
                  DisplayClassRegistry(HardwareKey("ABC1234", InstanceKey("0001", kDriver, RegistryEDID(256, true, 1)))));
    // The display from the last row stays. Deleting the manager is enough to have the registry
    // read again.
    HLDeleteMonitorMgr();
    EXPECT_TRUE(HLGetMonitorMgr()->GetEDID(0, nullptr));
}

TEST_F(HLMonitorMgrTest, RegistryEDIDFillsTheStartOfTheBlock)
{
    scratch.Write(std::string("home/config/") + HL_VENDOR_NAME + "/registry.txt",
                  "Short = \n{\n\t\"Device Parameters\" = \n\t{\n\t\tEDID = hex:00ff\n\t}\n}\n"
                  "Long = \n{\n\t\"Device Parameters\" = \n\t{\n\t\tEDID = " +
                      RegistryEDID(257, true, 0) + "\n\t}\n}\n");
    HLEDIDBlock edid;
    std::memset(edid, 0x55, sizeof edid);
    // Two bytes are enough here. This function copies what it finds and leaves the check of the
    // header to the caller.
    EXPECT_EQ(MonitorMgr::ReadRegistryEDID("Short", edid), 0);
    EXPECT_EQ(edid[0], 0x00);
    EXPECT_EQ(edid[1], 0xFF);
    EXPECT_EQ(edid[2], 0x55) << "the rest keeps its contents";
    std::memset(edid, 0x55, sizeof edid);
    // 257 bytes do not fit and are refused before anything is copied. The value starts with 00, so
    // a partial copy would have overwritten the 0x55 checked below.
    EXPECT_EQ(MonitorMgr::ReadRegistryEDID("Long", edid), -1);
    EXPECT_EQ(MonitorMgr::ReadRegistryEDID("Missing", edid), -1);
    EXPECT_EQ(edid[0], 0x55) << "untouched";
}

TEST_F(HLMonitorMgrTest, SetProfileNamesTheInstalledCopyWithoutAskingTheLayer)
{
    AddTwoDisplays();
    MonitorMgr* mgr = HLGetMonitorMgr();
    HLFileSpec spec;
    // The last argument decides what a missing profile means: false gives an empty path, true
    // raises NoSystemProfile. A bad index is an error either way.
    mgr->GetProfileSpec(0, spec, false);
    EXPECT_TRUE(spec.GetPath().IsEmpty());
    EXPECT_EQ(Raised([&] { mgr->GetProfileSpec(0, spec, true); }).GetCode(), NoSystemProfile);
    EXPECT_EQ(Raised([&] { mgr->GetProfileSpec(2, spec, false); }).GetCode(), IndexError);

    std::string source = scratch.Write("elsewhere/Mine.icc", "profile");
    // The display is associated with the copy in the home's profile folder and not with the file
    // given here.
    mgr->SetProfile(1, HLFileSpec(source.c_str()));
    std::string installed = scratch.Path("home/data/icc/Mine.icc");
    std::string associated;
    ASSERT_TRUE(HLPlatform::GetDisplayProfile("DISPLAY2", associated));
    EXPECT_EQ(associated, installed);
    // The layer's association changes behind the manager's back: the record still answers.
    HLPlatform::SetDisplayProfile("DISPLAY2", "/other.icc");
    mgr->GetProfileSpec(1, spec, true);
    EXPECT_EQ(MonitorText(spec.GetSystemPath()), installed);
    HLString info;
    EXPECT_NE(MonitorText(mgr->GetInfoText(info, 1)).find(" ICC profile   : " + installed + "\n"), std::string::npos);
    EXPECT_EQ(MonitorText(HLGetMonitorProfileSpec(spec, 1, true).GetPath()), installed);

    // A rebuild forgets the profiles set in this process.
    HLSetGlobalBool("MonitorSimulation", true);
    // The call looks idle, but it applies the setting and replaces the list. Without it the
    // setting would be back at false before any manager noticed the change.
    HLGetMonitorMgr();
    HLSetGlobalBool("MonitorSimulation", false);
    mgr = HLGetMonitorMgr();
    // The rebuilt record knows no profile, so the layer is asked and gives the association made
    // behind the manager's back.
    mgr->GetProfileSpec(1, spec, true);
    EXPECT_EQ(MonitorText(spec.GetPath()), "/other.icc");
}

TEST_F(HLMonitorMgrTest, TrafoWithoutProfileIsThePlainConverterAndIsCached)
{
    AddTwoDisplays();
    MonitorMgr* mgr = HLGetMonitorMgr();
    // False asks for the way from the device's RGB to the connection space, true for the way back,
    // which starts from Lab. The two are cached separately.
    HLTrafo* toPCS = mgr->GetTrafo(0, false);
    ASSERT_NE(toPCS, nullptr);
    auto* plain = dynamic_cast<HLDefaultColorTrafo*>(toPCS);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetSrcType(), HLColorTypes::kRGB);
    EXPECT_EQ(mgr->GetTrafo(0, false), toPCS) << "cached";
    HLTrafo* toDevice = mgr->GetTrafo(0, true);
    EXPECT_NE(toDevice, toPCS);
    EXPECT_EQ(dynamic_cast<HLDefaultColorTrafo*>(toDevice)->GetSrcType(), HLColorTypes::kLab);
    EXPECT_EQ(Raised([&] { mgr->GetTrafo(2, false); }).GetCode(), IndexError);

    // A profile that cannot be read passes its error on and nothing is cached.
    HLPlatform::SetDisplayProfile("DISPLAY2", scratch.Path("missing.icc"));
    EXPECT_NE(Raised([&] { mgr->GetTrafo(1, false); }).GetCode(), NoErr);
    // A second call shows that the failure left nothing behind: a cached result would be returned
    // without an error.
    EXPECT_NE(Raised([&] { mgr->GetTrafo(1, false); }).GetCode(), NoErr) << "the failure was not cached";
}

// An sRGB-like display profile made by LittleCMS, with the same tone curve in every channel.
void WriteLcmsDisplayProfile(const std::string& path, double gamma)
{
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    // All three channels share one curve, so it is freed once, after the profile has been closed.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsSetProfileVersion(profile, 2.1);
    // On failure ASSERT_TRUE returns from this helper only, which therefore has to be void, and
    // the calling test goes on.
    ASSERT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
}

// White, a pure primary, a mixed colour, a mid grey and black, in device values from 0 to 255.
const HLVector kDisplaySamples[] = {
    HLVector(3, HLColorTypes::kRGB, 255.0, 255.0, 255.0), HLVector(3, HLColorTypes::kRGB, 255.0, 0.0, 0.0),
    HLVector(3, HLColorTypes::kRGB, 20.0, 200.0, 90.0), HLVector(3, HLColorTypes::kRGB, 128.0, 128.0, 128.0),
    HLVector(3, HLColorTypes::kRGB, 0.0, 0.0, 0.0)};

TEST_F(HLMonitorMgrTest, TrafoOfADisplayProfileConvertsAsLittleCMSDoes)
{
    AddTwoDisplays();
    MonitorMgr* mgr = HLGetMonitorMgr();
    // Writing an empty file yields the path and makes sure that the folder exists. The profile
    // then replaces the file.
    std::string source = scratch.Write("elsewhere/Display.icc", "");
    WriteLcmsDisplayProfile(source, 2.2);
    mgr->SetProfile(0, HLFileSpec(source.c_str()));
    // Opens the installed copy, the same file the manager uses, and not the source.
    HLLcmsProfile lcms(scratch.Path("home/data/icc/Display.icc"));
    ASSERT_TRUE(lcms);
    HLLcmsTransform toLab(lcms, TYPE_RGB_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    HLLcmsTransform fromLab(lcms, TYPE_RGB_DBL, true, INTENT_RELATIVE_COLORIMETRIC, false);
    ASSERT_TRUE(toLab && fromLab);

    HLTrafo* toPCS = mgr->GetTrafo(0, false);
    HLTrafo* toDevice = mgr->GetTrafo(0, true);
    ASSERT_NE(toPCS, nullptr);
    ASSERT_NE(toDevice, nullptr);
    EXPECT_EQ(dynamic_cast<HLDefaultColorTrafo*>(toPCS), nullptr) << "the profile's own transform";
    EXPECT_EQ(mgr->GetTrafo(0, false), toPCS) << "cached";
    EXPECT_EQ(mgr->GetTrafo(0, true), toDevice) << "cached";
    for (const HLVector& rgb : kDisplaySamples) {
        HLVector lab = HLColorConvert(HLColorTypes::kLab, toPCS->DoTrafo(rgb));
        // LittleCMS takes RGB doubles from 0 to 1, so the samples are divided by 255 here and the
        // manager's results further down.
        HLVector want = toLab.Apply(rgb * (1.0 / 255), HLColorTypes::kLab);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(lab.At(i), want.At(i), 0.05) << "channel " << i << " of " << rgb.At(0) << " " << rgb.At(1);
        // Both ways back start from the Lab value of LittleCMS, so an error of the forward
        // transform cannot add to that of the inverse.
        HLVector back = toDevice->DoTrafo(want);
        HLVector wantBack = fromLab.Apply(want, HLColorTypes::kRGB);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(back.At(i) / 255, wantBack.At(i), 0.002) << "channel " << i << " of " << rgb.At(0);
    }

    // A new profile drops the cached transforms.
    std::string linear = scratch.Path("elsewhere/Linear.icc");
    WriteLcmsDisplayProfile(linear, 1.0);
    mgr->SetProfile(0, HLFileSpec(linear.c_str()));
    // Mid grey separates the two profiles clearly: 128 / 255 = 0.502 stays 0.502 with gamma 1.0
    // but becomes about 0.22 with 2.2, so L* is about 76 instead of 54. A transform left in the
    // cache would be noticed.
    HLVector grey(3, HLColorTypes::kRGB, 128.0, 128.0, 128.0);
    HLVector lab = HLColorConvert(HLColorTypes::kLab, mgr->GetTrafo(0, false)->DoTrafo(grey));
    HLLcmsProfile lcmsLinear(linear);
    HLLcmsTransform linearToLab(lcmsLinear, TYPE_RGB_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    EXPECT_NEAR(lab.At(0), linearToLab.Apply(grey * (1.0 / 255), HLColorTypes::kLab).At(0), 0.05);
    // The other display has no profile: the plain converter.
    EXPECT_NE(dynamic_cast<HLDefaultColorTrafo*>(mgr->GetTrafo(1, false)), nullptr);
}

TEST_F(HLMonitorMgrTest, SimulatedDisplaysKeepTheirProfilesInTheControls)
{
    WriteSimulation("Display0 = A\nA = 1\n{\n\tKind = 1\n}\n");
    HLSetGlobalBool("MonitorSimulation", true);
    MonitorMgr* mgr = HLGetMonitorMgr();
    ASSERT_EQ(mgr->GetCount(), 1);
    // The path comes back just as given, although no such file was written. For a layer display
    // the installed copy would be reported instead.
    mgr->SetProfile(0, HLFileSpec("/profiles/sim.icc"));
    HLFileSpec spec;
    mgr->GetProfileSpec(0, spec, true);
    EXPECT_EQ(MonitorText(spec.GetPath()), "/profiles/sim.icc");
    // In simulation a bad index gives IOErr, not the IndexError of the layer's displays.
    EXPECT_EQ(Raised([&] { mgr->GetProfileSpec(3, spec, false); }).GetCode(), IOErr);
    // A simulated display has no system handle, so the error is the same for a valid index and for
    // one outside the list.
    EXPECT_EQ(Raised([&] { mgr->GetMonitorHandle(0); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { mgr->GetMonitorHandle(5); }).GetCode(), UndefProc);
    // The failure is reported in the returned text, with one line for the display, and is not
    // raised as an error.
    EXPECT_EQ(MonitorText(mgr->UpdateGammaTables()), "Updating video card graphic tables.\n\t0: failed\n");
}

}  // namespace
