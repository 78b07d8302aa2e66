/*
 * Checks that entries of a block array keep their addresses while it grows, that dropped entries
 * come back empty, and that bad indexes are refused, as is a new block size while entries exist.
 */
#include <gtest/gtest.h>

#include <string>

#include "HLData/HLBlockArray.h"
#include "HLTestSupport.h"

TEST(HLBlockArray, EntriesStayInPlaceAsTheArrayGrows)
{
    HLBlockArray<std::string> array(4);
    array.SetCount(3);
    array[2] = "two";
    const std::string* held = &array[2];
    array.SetCount(4000);
    EXPECT_EQ(held, &array[2]);
    EXPECT_EQ(array[2], "two");
    EXPECT_EQ(array[3999], "");

    // Dropped entries come back empty, also inside a kept block.
    array[3] = "three";
    array[3000] = "far";
    array.SetCount(3);
    array.SetCount(3001);
    EXPECT_EQ(array[2], "two");
    EXPECT_EQ(array[3], "");
    EXPECT_EQ(array[3000], "");

    EXPECT_EQ(Raised([&] { array[3001]; }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { array[-1]; }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { array.SetBlockSize(8); }).GetCode(), UndefProc);
    // Setting the size already in use is accepted even with entries present.
    array.SetBlockSize(4);
    array.RemoveAll();
    EXPECT_EQ(array.GetCount(), 0);
    array.SetBlockSize(8);
    EXPECT_EQ(array.GetBlockSize(), 8);
}
