#include <gtest/gtest.h>

#include <string>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFStreamHelpers.h"

TEST(PDFStreamHelpers, FindInStreamStopsRightAfterThePattern)
{
    const struct {
        std::string data;
        bool found;
        int64_t after;
    } cases[] = {{"abc endstream\n", true, 13},
                 {"endstrea", false, 8},
                 {"xyendstream", true, 11},
                 {"endendstream", true, 12},
                 {std::string("end\0stream endstream", 20), true, 20},
                 {"", false, 0}};
    for (const auto& c : cases) {
        HLObjectPtr<HLBuffer> stream(new HLBuffer(c.data.data(), static_cast<uint32_t>(c.data.size())), true);
        EXPECT_EQ(PDFFindInStream(stream.GetPtr(), HLString("endstream")), c.found) << c.data;
        EXPECT_EQ(stream->Tell(), c.after) << c.data;
    }
    HLObjectPtr<HLBuffer> stream(new HLBuffer("abc", 3), true);
    EXPECT_TRUE(PDFFindInStream(stream.GetPtr(), HLString("")));
    EXPECT_EQ(stream->Tell(), 0);
}
