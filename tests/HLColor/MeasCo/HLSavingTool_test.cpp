#include "HLColor/MeasCo/HLSavingTool.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <fstream>
#include <sstream>
#include <string>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

std::string SavePath(const char* name)
{
    return testing::TempDir() + "hlsavingtool_" + name;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

MeasCoData ThreeCharts()
{
    MeasCoData data;
    data.AddChart(MakeToolChart(4, kCMYK, 0, "a"), false);
    data.AddChart(MakeToolChart(6, kCMYK, 10, "b"), false);
    data.AddChart(MakeToolChart(8, kCMYK, 20, "c"), false);
    return data;
}

TEST(MeasCoSaveTest, NameIsUnquotedWithForwardSlashes)
{
    MeasCoSave tool;
    EXPECT_EQ(tool.GetName(), HLString("Save Data"));
    EXPECT_FALSE(tool.IsReady());
    tool.SetOption("Name", "");
    EXPECT_EQ(tool.GetMessage(), HLString("No file specified"));
    EXPECT_FALSE(tool.IsReady());
    tool.SetOption("Name", "\"C:\\x\\y.txt\"");
    EXPECT_EQ(tool.GetFile().GetPath(), HLString("C:/x/y.txt"));
    EXPECT_EQ(tool.GetFile().GetFileType(), 1);
    EXPECT_TRUE(tool.IsReady());
    // An empty name keeps the one given.
    tool.SetOption("Name", "");
    EXPECT_EQ(tool.GetFile().GetPath(), HLString("C:/x/y.txt"));
    tool.SetOption("Copyright", "(c) someone");
    tool.SetOption("ICCCreator", "icc");
    tool.SetOption("CxFCreator", "cxf");
    EXPECT_EQ(tool.GetNotice(), HLString("(c) someone"));
    EXPECT_EQ(tool.GetICCCreator(), HLString("icc"));
    EXPECT_EQ(tool.GetCxFCreator(), HLString("cxf"));
    ExpectError([&] { tool.SetOption("name", "x.txt"); }, ArgErr, 60);
    ExpectError([&] { tool.SetParameters(MeasCoToolParams()); }, ArgErr, 90);
}

TEST(MeasCoSaveTest, WritesOnlyTheSelectedChart)
{
    MeasCoData data = ThreeCharts();
    MeasCoSave tool;
    EXPECT_FALSE(tool.CanApply(data));
    data.Select(1, true);
    ASSERT_TRUE(tool.CanApply(data));
    const std::string path = SavePath("b.txt");
    std::remove(path.c_str());
    std::remove(SavePath("a.txt").c_str());
    tool.SetOption("Name", path.c_str());
    const MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 3);
    EXPECT_EQ(result.GetFileSpec(1).GetPath(), HLString(path.c_str()));
    EXPECT_EQ(result.GetFileName(0), HLString("a.txt"));
    EXPECT_EQ(result.GetFileName(2), HLString("c.txt"));
    EXPECT_TRUE(result.IsSelected(1));
    EXPECT_FALSE(tool.IsReady());
    EXPECT_EQ(tool.GetFile().GetFolder(), HLString(testing::TempDir().c_str()));
    // LittleCMS reads the six samples of chart 1 back.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 6);
    EXPECT_DOUBLE_EQ(cmsIT8GetDataRowColDbl(it8, 5, cmsIT8FindDataFormat(it8, "LAB_L")), 35);
    cmsIT8Free(it8);
}

TEST(MeasCoSaveTest, WriterErrorsPassAndKeepTheNameAndCopyrightIsNotWritten)
{
    MeasCoSave tool;
    const std::string csv = SavePath("out.csv");
    tool.SetOption("Name", csv.c_str());
    EXPECT_EQ(Raised([&] { tool.ProcessChart(MakeToolChart(3), nullptr, nullptr); }).GetCode(), UndefProc);
    EXPECT_TRUE(tool.IsReady());
    EXPECT_EQ(tool.GetFile().GetPath(), HLString(csv.c_str()));

    const std::string plain = SavePath("plain.txt"), noted = SavePath("noted.txt");
    tool.SetOption("Name", plain.c_str());
    tool.ProcessChart(MakeToolChart(3), nullptr, nullptr);
    tool.SetOption("Name", noted.c_str());
    tool.SetOption("Copyright", "(c) nobody");
    tool.ProcessChart(MakeToolChart(3), nullptr, nullptr);
    const std::string a = FileBytes(plain), b = FileBytes(noted);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(b.find("nobody"), std::string::npos);
}

}  // namespace
