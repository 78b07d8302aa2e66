#include "HLIO/HLPrefixStream.h"

#include <gtest/gtest.h>

#include <string>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLTestSupport.h"

namespace {

std::string PrefixBufferText(HLBuffer& buffer)
{
    uint32_t size = 0;
    const uint8_t* data = buffer.GetData(&size);
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

// Every line gets the prefix, the first one too, whatever the pieces the text is written in;
// the stream still answers as a filter.
TEST(HLPrefixStream, EveryLineStartsWithThePrefix)
{
    HLObjectPtr<HLBuffer> out(new HLBuffer(), true);
    {
        HLPrefixStream prefixed(out.GetPtr(), false, HLString("\t"));
        uint32_t written = 0;
        prefixed.Write("a\nb", 3, &written);
        EXPECT_EQ(written, 3u);
        prefixed.Write("\n", 1, nullptr);
        prefixed.Write("", 0, nullptr);
        EXPECT_STREQ(prefixed.GetClassName(), "HLFilter");
        EXPECT_FALSE(prefixed.CanSeek());
    }
    EXPECT_EQ(PrefixBufferText(*out), "\ta\n\tb\n");
    EXPECT_EQ(out->GetRefCount(), 1);

    HLPrefixStream unattached;
    const HLError error = Raised([&] { unattached.Write("x", 1, nullptr); });
    EXPECT_EQ(error.GetCode(), PtrInvalid);
}
