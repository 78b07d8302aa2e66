#include "HLCore/HLStatics.h"

#include <gtest/gtest.h>

#include "HLCore/HLString.h"
#include "HLCore/HLMemoryCache.h"

extern HLNoDestroy<HLString> gHLCustomChartSuffix;
extern HLNoDestroy<HLString> gHLSeparatorLine;

TEST(HLStatics, LoadTimeObjectsExist)
{
    EXPECT_TRUE(HLEngineStaticsAlive());
    EXPECT_STREQ(gHLCustomChartSuffix->GetCString(), " - (Custom)");
    EXPECT_EQ(gHLSeparatorLine->GetLength(), 20);
    for (auto* cache : {&gHLStringCountCache.value, &gHLMatrixCountCache.value, &gHLVectorCountCache.value})
        EXPECT_EQ(cache->GetSlotCount(), 10);
    EXPECT_EQ(gHLStringCharCache->GetSlotCount(), 10);
    EXPECT_EQ(gHLMatrixValueCache->GetSlotCount(), 10);
    EXPECT_EQ(gHLVectorValueCache->GetSlotCount(), 10);
}

TEST(HLStatics, DroppedStringBlockGoesIntoASlot)
{
    gHLStringCharCache->Clear();
    { HLString s("abcde"); }
    EXPECT_EQ(gHLStringCharCache->GetUsedSlots(), 1);
    HLSetStringCacheSize(4);
    EXPECT_EQ(gHLStringCharCache->GetSlotCount(), 4);
    EXPECT_EQ(gHLStringCountCache->GetSlotCount(), 4);
    HLSetStringCacheSize(-1);
    EXPECT_EQ(gHLStringCharCache->GetSlotCount(), 10);
}

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLRandom.h"
#include "HLPDF/PDFObj.h"
#include "HLTools/HLLibrary.h"
#include "HLTestSupport.h"

extern HLNoDestroy<HLRandom> gHLEvaluatorRandom;
extern HLNoDestroy<HLRandom> gHLSwarmRandom;
extern HLNoDestroy<HLArray<int32_t>> gHLProfileList1;
extern HLNoDestroy<HLArray<int32_t>> gHLProfileList2;
extern HLNoDestroy<HLObjectPtr<HLObject>> gHLDefaultLabProfile;
extern HLNoDestroy<HLObjectPtr<HLObject>> gHLInkAmountCMYKProfile;

TEST(HLStatics, PlaceholderRowsAfterLoad)
{
    const HLColorChart& chart = HLGetEmptyColorChart();
    EXPECT_EQ(chart.GetDataCount(), 0);
    ASSERT_NE(chart.GetKeywords(), nullptr);
    EXPECT_EQ(chart.GetKeywords()->GetCount(), 0);
    EXPECT_TRUE(chart.GetFileSpec().GetPath().IsEmpty());
    EXPECT_EQ(HLRandom(123456789).Next(), HLRandom(gHLSwarmRandom->GetSeed()).Next());
    EXPECT_EQ(gHLProfileList1->GetCount(), 0);
    EXPECT_EQ(gHLProfileList2->GetGrowthStep(), 10000);
    EXPECT_FALSE(gHLDefaultLabProfile->IsValid());
    EXPECT_FALSE(gHLInkAmountCMYKProfile->IsValid());
    EXPECT_TRUE(HLGetPDFNull(0).IsNull());
    EXPECT_TRUE(HLGetPDFNull(1).IsNull());
}

TEST(HLStatics, UnloadDestroysTheRowsInReverse)
{
    const std::string log =
        (std::filesystem::temp_directory_path() / ("hlstatics-" + std::to_string(::getpid()) + ".log")).string();
    std::filesystem::remove(log);
    ::setenv("HL_STATICS_LOG", log.c_str(), 1);
    HLWinLibrary* engine = HLLoadLibrary(HLString((TestBinFolder() + "/vmProfiler").c_str()));
    ::unsetenv("HL_STATICS_LOG");
    ASSERT_NE(engine, nullptr);
    using GetInfo = int (*)(const char*, char*, int);
    auto getInfo = reinterpret_cast<GetInfo>(engine->GetProcAddress("HLStrandmereGetInfo"));
    ASSERT_NE(getInfo, nullptr);
    char text[64];
    // Strings made and dropped inside the engine go through its caches, freed at unload.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(getInfo("LastErrorString", text, sizeof text), 0);
    EXPECT_STREQ(text, "No Error");
    engine->Release();

    std::ifstream in(log);
    std::string build, destroy;
    std::getline(in, build);
    std::getline(in, destroy);
    std::filesystem::remove(log);
    std::string ascending = "build", descending = "destroy";
    for (int row = 1; row <= 25; ++row) {
        ascending.append(" ").append(std::to_string(row));
        descending.append(" ").append(std::to_string(26 - row));
    }
    EXPECT_EQ(build, ascending);
    EXPECT_EQ(destroy, descending);
}

TEST(HLStatics, TheAreasHandInEveryRowOnce)
{
    int32_t areaCount = 0;
    const HLStaticsArea* const* areas = HLEngineStaticsAreas(areaCount);
    int seen[26] = {};
    for (int32_t a = 0; a < areaCount; ++a)
        for (int32_t r = 0; r < areas[a]->rowCount; ++r) {
            const HLStaticsRow& row = areas[a]->rows[r];
            ASSERT_GE(row.number, 1);
            ASSERT_LE(row.number, 25);
            EXPECT_TRUE(row.build && row.destroy) << "row " << row.number;
            ++seen[row.number];
        }
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(seen[row], 1) << "row " << row;
}
