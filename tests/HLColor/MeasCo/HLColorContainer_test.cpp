#include "HLColor/MeasCo/HLColorContainer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

std::string ContainerPath(const char* name)
{
    return testing::TempDir() + "hlcolorcontainer_" + name;
}

HLArray<HLString> Names(std::initializer_list<const char*> names)
{
    HLArray<HLString> array;
    for (const char* name : names)
        array.Add(name);
    return array;
}

// A chart of the device columns with their colours through the built-in CMYK printer and two
// extra inks (orange on channel 4 of the model, green on 5); order[c] is the model channel of
// device row c.
HLObjectPtr<HLColorChart> PrinterChart(const HLMatrix& device, const int32_t* order, const HLArray<HLString>& names)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen});
    HLMatrix lab(3, device.GetWidth(), kLab);
    for (int32_t s = 0; s < device.GetWidth(); ++s) {
        HLVector inks(6, HLColorTypeForChannels(6));
        for (int32_t c = 0; c < device.GetHeight(); ++c)
            inks[order[c]] = device.Get(c, s);
        lab.SetCol(s, HLColorConvert(kLab, printer->DoTrafo(inks)));
    }
    HLObjectPtr<HLColorChart> chart(new HLColorChart(device, lab, nullptr), true);
    chart->SetChannelInfoFromNames(names);
    return chart;
}

HLMatrix Columns(int32_t height, HLColorType type, std::initializer_list<std::initializer_list<double>> columns)
{
    HLMatrix m(height, static_cast<int32_t>(columns.size()), type);
    int32_t s = 0;
    for (const auto& column : columns) {
        int32_t c = 0;
        for (double v : column)
            m.GetRef(c++, s) = v;
        ++s;
    }
    return m;
}

}  // namespace

TEST(HLColorContainer, SaveAndLoadRestoreAnEntry)
{
    const HLMatrix device = Columns(4, kCMYK, {{0, 0, 0, 0}, {100, 0, 0, 0}, {12.5, 40.25, 0, 77.75}});
    const HLMatrix lab = Columns(3, kLab, {{95.12, -0.5, 2.25}, {55.5, -37.02, -50.4}, {40.125, 20.5, -3.5}});
    HLObjectPtr<HLColorChart> chart(new HLColorChart(device, lab, nullptr), true);
    HLColorContainer container;
    container.Add(*chart.Get(), "Press A");
    ASSERT_EQ(container.GetCount(), 1);
    const std::string date = container.GetEntry(0).importDate.GetCString();
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d.*)"))) << date;

    const std::string path = ContainerPath("one.db");
    container.Save(HLFileSpec(path.c_str()));
    HLColorContainer loaded;
    loaded.Load(HLFileSpec(path.c_str()));
    ASSERT_EQ(loaded.GetCount(), 1);
    const HLColorContainerEntry& entry = loaded.GetEntry(0);
    EXPECT_EQ(entry.name, "Press A");
    EXPECT_EQ(entry.importDate, container.GetEntry(0).importDate);
    EXPECT_EQ(entry.device.GetColorType(), kCMYK);
    EXPECT_EQ(entry.measured.GetColorType(), kLab);
    ASSERT_EQ(entry.channelNames.GetCount(), 4);
    EXPECT_EQ(entry.channelNames.GetAt(0), "Cyan");
    EXPECT_EQ(entry.channelNames.GetAt(3), "Black");
    ASSERT_EQ(entry.device.GetWidth(), 3);
    ASSERT_EQ(entry.measured.GetWidth(), 3);
    for (int32_t s = 0; s < 3; ++s) {
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_NEAR(entry.device.Get(c, s), device.Get(c, s), 0.05 + 1e-9);
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(entry.measured.Get(c, s), lab.Get(c, s), 0.005 + 1e-9);
    }

    // The chart of the entry carries its data and names; the list has one entry only.
    HLObjectPtr<HLColorChart> back(loaded.GetChart(0), true);
    EXPECT_EQ(back->GetData(kCMYK).GetWidth(), 3);
    EXPECT_EQ(back->GetChannelNames().GetAt(1), "Magenta");
    EXPECT_EQ(Raised([&] { HLObjectPtr<HLColorChart> none(loaded.GetChart(1), true); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { loaded.GetChart(-1); }).GetCode(), IndexError);
    std::remove(path.c_str());
}

TEST(HLColorContainer, UnequalSampleCountsKeepTheValuesThatExist)
{
    const HLMatrix device = Columns(4, kCMYK, {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}});
    const HLMatrix lab = Columns(3, kLab, {{95, 0, 2}, {55, -37, -50}});
    HLObjectPtr<HLColorChart> chart(new HLColorChart(device, lab, nullptr), true);
    HLColorContainer container;
    container.Add(*chart.Get(), "partial");
    HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
    container.ToDataBase(*db.Get());
    const HLDataBase* data = db->FindSubDataBase("0/Data");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetCount(), 4);
    for (int32_t s = 0; s < 4; ++s) {
        EXPECT_TRUE(data->GetSubDataBaseAt(s)->Contains("DCS")) << s;
        EXPECT_EQ(data->GetSubDataBaseAt(s)->Contains("CIE"), s < 2) << s;
    }
    EXPECT_EQ(db->GetString("0/DCSType"), HLColorSpaceName(kCMYK));
    EXPECT_EQ(db->GetString("0/ChannelNames/2"), "Yellow");
    // Read back, each matrix keeps its own count.
    HLColorContainer loaded;
    loaded.FromDataBase(*db.Get());
    EXPECT_EQ(loaded.GetEntry(0).device.GetWidth(), 4);
    EXPECT_EQ(loaded.GetEntry(0).measured.GetWidth(), 2);
    EXPECT_NEAR(loaded.GetEntry(0).device.Get(2, 3), 100, 1e-9);
}

TEST(HLColorContainer, BrokenEntryLeavesTheContainerAsItWas)
{
    HLObjectPtr<HLColorChart> chart(
        new HLColorChart(Columns(4, kCMYK, {{10, 20, 30, 40}}), Columns(3, kLab, {{50, 1, 2}}), nullptr), true);
    HLColorContainer container;
    container.Add(*chart.Get(), "kept");
    HLColorContainer two;
    two.Add(*chart.Get(), "first");
    two.Add(*chart.Get(), "second");
    HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
    two.ToDataBase(*db.Get());
    db->SetString("1/Data/0/DCS", "10 20 thirty 40");
    const std::string path = ContainerPath("broken.db");
    db->WriteFile(HLFileSpec(path.c_str()));
    EXPECT_EQ(Raised([&] { container.Load(HLFileSpec(path.c_str())); }).GetCode(), WrongDataType);
    ASSERT_EQ(container.GetCount(), 1);
    EXPECT_EQ(container.GetEntry(0).name, "kept");
    // A missing file leaves it too.
    EXPECT_NE(Raised([&] { container.Load(HLFileSpec(ContainerPath("missing.db").c_str())); }).GetCode(), 0);
    EXPECT_EQ(container.GetCount(), 1);
    // An entry without a level loads empty.
    db->SetString("2", "plain");
    db->SetString("1/Data/0/DCS", "10 20 30 40");
    db->WriteFile(HLFileSpec(path.c_str()));
    container.Load(HLFileSpec(path.c_str()));
    ASSERT_EQ(container.GetCount(), 3);
    EXPECT_EQ(container.GetEntry(1).name, "second");
    EXPECT_EQ(container.GetEntry(2).device.GetWidth(), 0);
    EXPECT_EQ(container.GetEntry(2).name, "");
    std::remove(path.c_str());
}

TEST(HLColorContainer, AllChannelNames)
{
    HLColorContainer container;
    EXPECT_EQ(container.GetAllChannelNames().GetCount(), 0);
    // Entries as a file gives them (a chart names its extra inks after their colours).
    HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
    db->SetString("0/ChannelNames/0", "Cyan");
    db->SetString("0/ChannelNames/1", "Magenta");
    db->SetString("1/ChannelNames/0", "Magenta");
    db->SetString("1/ChannelNames/1", "Orange");
    container.FromDataBase(*db.Get());
    const HLArray<HLString> all = container.GetAllChannelNames();
    ASSERT_EQ(all.GetCount(), 3);
    EXPECT_EQ(all.GetAt(0), "Cyan");
    EXPECT_EQ(all.GetAt(1), "Magenta");
    EXPECT_EQ(all.GetAt(2), "Orange");
}

TEST(HLColorContainer, MakeChartKeepsTheSamplesOfTheNamedInks)
{
    // Six inks, black first: rows K C M Y Orange Green.
    const int32_t order[] = {3, 0, 1, 2, 4, 5};
    const HLArray<HLString> six = Names({"Black", "Cyan", "Magenta", "Yellow", "Orange", "Green"});
    const HLMatrix device = Columns(6, HLColorTypeForChannels(6), {{0, 0, 0, 0, 0, 0},
                                                                    {0, 100, 0, 0, 0, 0},
                                                                    {0, 0, 100, 0, 0, 0},
                                                                    {0, 0, 0, 100, 40, 0},
                                                                    {0, 0, 0, 100, 0, 0},
                                                                    {100, 0, 0, 0, 0, 0},
                                                                    {0, 50, 50, 0, 0, 10},
                                                                    {20, 30, 40, 50, 0, 0}});
    HLObjectPtr<HLColorChart> chart = PrinterChart(device, order, six);
    HLColorContainer container;
    container.Add(*chart.Get(), "six");
    ASSERT_EQ(container.GetEntry(0).channelNames.GetAt(0), "Black");
    // An entry without measurements counts only without measuredOnly.
    HLObjectPtr<HLColorChart> bare(new HLColorChart(Columns(4, kCMYK, {{10, 10, 10, 10}}), HLMatrix(), nullptr), true);
    container.Add(*bare.Get(), "bare");

    const HLArray<HLString> cmyk = Names({"Cyan", "Magenta", "Yellow", "Black"});
    HLObjectPtr<HLColorChart> made(container.MakeChart(cmyk, true), true);
    const HLMatrix d = made->GetData(HLColorTypes::kDeviceClass);
    const HLMatrix m = made->GetData(kLab);
    EXPECT_EQ(d.GetColorType(), kCMYK);
    const int32_t kept[] = {0, 1, 2, 4, 5, 7};
    ASSERT_EQ(d.GetWidth(), 6);
    ASSERT_EQ(m.GetWidth(), 6);
    for (int32_t t = 0; t < 6; ++t) {
        const int32_t s = kept[t];
        EXPECT_EQ(d.Get(0, t), device.Get(1, s)) << t;
        EXPECT_EQ(d.Get(1, t), device.Get(2, s)) << t;
        EXPECT_EQ(d.Get(2, t), device.Get(3, s)) << t;
        EXPECT_EQ(d.Get(3, t), device.Get(0, s)) << t;
        EXPECT_EQ(m.Get(0, t), chart->GetData(kLab).Get(0, s)) << t;
    }
    const HLArray<HLString> names = made->GetChannelNames();
    ASSERT_EQ(names.GetCount(), 4);
    EXPECT_EQ(names.GetAt(0), "Cyan");

    HLObjectPtr<HLColorChart> all(container.MakeChart(cmyk, false), true);
    EXPECT_EQ(all->GetData(HLColorTypes::kDeviceClass).GetWidth(), 7);
    // No entry prints with these inks: the chart stays empty.
    HLObjectPtr<HLColorChart> none(container.MakeChart(Names({"Violet"}), false), true);
    EXPECT_EQ(none->GetDataCount(), 0);
}
