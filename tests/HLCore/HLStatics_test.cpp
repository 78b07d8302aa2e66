#include "HLCore/HLStatics.h"

#include <gtest/gtest.h>

#include "HLCore/HLString.h"
#include "HLData/HLMemoryCache.h"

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
