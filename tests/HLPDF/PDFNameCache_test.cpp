/*
 * Exercises a cache of PDF names that is addressed by slot numbers from 1 to kPDFCachedNameCount
 * and filled on demand. A slot has a fixed text, and its name is the pointer the global table
 * holds for that text. The fixture resets the global names around each test, so slots start empty
 * and a pointer from one test means nothing in the next.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HLCore/HLError.h"
#include "HLPDF/PDFNameCache.h"
#include "HLPDF/PDFNames.h"

namespace PDFNameCacheTestSupport {

class PDFNameCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { PDFResetNames(); }
    void TearDown() override { PDFResetNames(); }
};

}  // namespace PDFNameCacheTestSupport

using PDFNameCacheTestSupport::PDFNameCacheTest;

TEST_F(PDFNameCacheTest, EverySlotHoldsTheGlobalNameOfItsText)
{
    std::set<std::string> texts;
    for (int32_t n = 1; n <= kPDFCachedNameCount; ++n) {
        const char* text = PDFCachedNameText(n);
        ASSERT_NE(text, nullptr) << n;
        EXPECT_TRUE(texts.insert(text).second) << "twice: " << text;
        const PDFName name = PDFCachedName(n);
        EXPECT_STREQ(name, text);
        // Interning with a null context uses the global table, so equal pointers show that the
        // slot shares that table's entry instead of holding a copy.
        EXPECT_EQ(name, PDFNameIntern(HLString(text), nullptr)) << text;
        EXPECT_EQ(PDFCachedName(n), name) << text;
        // A cached name never duplicates a predefined one.
        for (int32_t p = 1; p <= kPDFPredefinedNameCount; ++p)
            EXPECT_STRNE(PDFPredefinedNameText(p), text);
    }
    EXPECT_EQ(PDFCachedNameText(0), nullptr);
    EXPECT_EQ(PDFCachedNameText(kPDFCachedNameCount + 1), nullptr);
    // Outside the range the text lookup answers null, while the name lookup throws.
    EXPECT_THROW(PDFCachedName(0), HLError);
    EXPECT_THROW(PDFCachedName(kPDFCachedNameCount + 1), HLError);
}

TEST_F(PDFNameCacheTest, ResetNamesEmptiesTheCache)
{
    ASSERT_STREQ(PDFCachedName(kPDFCached_Unix), "Unix");
    PDFResetNames();
    // Takes the freed node's place, so a slot left filled would point at another text.
    const PDFName other = PDFNameIntern(HLString("SomethingElse"), nullptr);
    const PDFName after = PDFCachedName(kPDFCached_Unix);
    EXPECT_STREQ(after, "Unix");
    EXPECT_EQ(after, PDFNameIntern(HLString("Unix"), nullptr));
    EXPECT_NE(after, other);
}

TEST_F(PDFNameCacheTest, ThreadsFillingASlotAgree)
{
    // Each thread writes its own element of a vector that keeps its size, so no lock is needed;
    // the joins come before the reads.
    std::vector<PDFName> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] { seen[t] = PDFCachedName(kPDFCached_OutputIntents); });
    for (std::thread& thread : threads)
        thread.join();
    for (PDFName name : seen)
        EXPECT_EQ(name, PDFNameIntern(HLString("OutputIntents"), nullptr));
}
