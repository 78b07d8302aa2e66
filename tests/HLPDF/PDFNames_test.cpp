/*
 * Checks how PDF names are interned in one global table, which includes 320 predefined texts, and
 * in separate tables owned by contexts. A lookup through a context tries the global table first
 * and adds a node to the context when the text is not there; with a null context the text goes
 * into the global table. Within one table a text has one pointer, so most checks compare addresses
 * as well as characters. The global table outlives a test, which is why the fixture resets it and
 * why the exact counts below hold.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFNames.h"
#include "HLTestSupport.h"

namespace PDFNamesTestSupport {

// Every test that counts names starts from an empty global table and leaves one behind.
class PDFNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { PDFResetNames(); }
    void TearDown() override { PDFResetNames(); }
};

// Gives a null name a printable form, since building a std::string from a null pointer is
// undefined.
std::string Text(PDFName name)
{
    return name ? std::string(name) : std::string("(null)");
}

}  // namespace PDFNamesTestSupport

using PDFNamesTestSupport::PDFNamesTest;
using PDFNamesTestSupport::Text;

TEST_F(PDFNamesTest, PredefinedRowsAndSlots)
{
    // Numbers start at 1 and end at 320; 0 and 321 have no text. The constants such as
    // kPDFName_Root index the same rows, so moving a row changes what a constant means.
    struct Row
    {
        int32_t number;
        const char* text;
    } rows[] = {{1, "obj"},           {12, "Root"},          {14, "<<"},      {52, "UNUSED"},
                {176, "FDecodeParams"}, {207, "f*"},         {230, "'"},      {231, "\""},
                {235, "UNUSED1"},        {291, "_HL_PIXMAP"}, {320, "Process"}};
    for (const Row& row : rows)
        EXPECT_STREQ(PDFPredefinedNameText(row.number), row.text) << row.number;
    EXPECT_EQ(PDFPredefinedNameText(0), nullptr);
    EXPECT_EQ(PDFPredefinedNameText(321), nullptr);
    EXPECT_EQ(kPDFName_DoubleQuote, 231);
    EXPECT_EQ(kPDFName_Root, 12);

    // A direct read of PDFPredefinedNames gives null until something has filled the slot, so code
    // that needs the name has to go through PDFPredefinedName.
    EXPECT_EQ(PDFPredefinedNames[kPDFName_Root], nullptr);
    const PDFName root = PDFPredefinedName(kPDFName_Root);
    EXPECT_EQ(PDFPredefinedNames[kPDFName_Root], root);
    EXPECT_EQ(PDFPredefinedNames[kPDFName_Type], nullptr) << "only the slot used is filled";
    // The first interning through a context enters the rest; the filled slot keeps its pointer.
    PDFNameContext context;
    PDFNameIntern("Anything", &context);
    EXPECT_EQ(PDFPredefinedNames[kPDFName_Root], root);
    EXPECT_EQ(PDFNameIntern("Root", nullptr), root);
    for (int32_t n = 1; n <= kPDFPredefinedNameCount; ++n) {
        ASSERT_NE(PDFPredefinedNames[n], nullptr) << n;
        EXPECT_STREQ(PDFPredefinedNames[n], PDFPredefinedNameText(n));
    }
}

TEST_F(PDFNamesTest, ContextsShareGlobalNamesAndKeepTheirOwn)
{
    PDFNameContext first;
    PDFNameContext second;
    const PDFName root = PDFNameIntern("Root", &first);
    EXPECT_EQ(PDFNameIntern("Root", &second), root);
    EXPECT_EQ(PDFPredefinedNames[kPDFName_Root], root);
    EXPECT_EQ(first.GetTree(), nullptr) << "a predefined text never enters a context";

    // The text is not global, so each context makes its own node. Comparing names of two contexts
    // by address alone would miss that their texts are equal.
    const PDFName mine = PDFNameIntern("MyKey", &first);
    const PDFName theirs = PDFNameIntern("MyKey", &second);
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, theirs);
    EXPECT_EQ(PDFNameIntern(HLString("MyKey"), &first), mine);

    // A text interned globally first is found there: no context node is made.
    const PDFName global = PDFNameIntern("GlobalFirst", nullptr);
    PDFNameContext third;
    EXPECT_EQ(PDFNameIntern("GlobalFirst", &third), global);
    EXPECT_EQ(third.GetTree(), nullptr);

    // A text that enters the global table later is the global name from then on.
    const PDFName late = PDFNameIntern("LateKey", &first);
    // The global entry gets a new pointer and does not adopt the context's node, so late and
    // lateGlobal differ although their texts are the same.
    const PDFName lateGlobal = PDFNameIntern("LateKey", nullptr);
    EXPECT_NE(late, lateGlobal);
    EXPECT_EQ(PDFNameIntern("LateKey", &first), lateGlobal);
    EXPECT_STREQ(PDFNameContext().GetClassName(), "HLObject");
}

TEST_F(PDFNamesTest, LiveCountFollowsTheTables)
{
    EXPECT_EQ(PDFGetNameCount(), 0);
    {
        PDFNameContext context;
        PDFNameIntern("MyKey", &context);
        // The first interning through a context enters the 320 predefined names, and MyKey makes
        // 321. Repeating MyKey or asking for Root finds an existing entry and adds nothing.
        EXPECT_EQ(PDFGetNameCount(), 321);
        PDFNameIntern("MyKey", &context);
        PDFNameIntern("Root", &context);
        EXPECT_EQ(PDFGetNameCount(), 321);
        HLBuffer buffer;
        PDFDumpNameCount(buffer);
        uint32_t size = 0;
        const uint8_t* data = buffer.GetData(&size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "PDFNameCount: 321\n");
        // Resetting a context gives back its own names only: 321 falls to 320, and the predefined
        // ones stay in the global table.
        PDFResetNameContext(&context);
        EXPECT_EQ(context.GetTree(), nullptr);
        EXPECT_EQ(PDFGetNameCount(), 320);
        // A null context is accepted here. The next call then shows that a context can be filled
        // again after a reset, and its destructor takes that name out of the count.
        PDFResetNameContext(nullptr);
        PDFNameIntern("Again", &context);
    }
    EXPECT_EQ(PDFGetNameCount(), 320) << "the context's names went with it";
    PDFResetNames();
    EXPECT_EQ(PDFGetNameCount(), 0);
    EXPECT_EQ(PDFPredefinedNames[kPDFName_Root], nullptr);
}

TEST_F(PDFNamesTest, TextOfANameIsCopiedWithinTheBuffer)
{
    const PDFName root = PDFPredefinedName(kPDFName_Root);
    char buffer[8];
    // The fill makes a write beyond the given size visible. With size 3, "Ro" and its terminator
    // take the first three bytes, and buffer[3] keeps its mark.
    std::memset(buffer, '#', sizeof buffer);
    // With a size of zero or less nothing is written, not even a terminator, so the buffer must
    // not be read as a string on the strength of this call.
    EXPECT_EQ(PDFNameGetText(root, buffer, 0), buffer);
    EXPECT_EQ(buffer[0], '#');
    PDFNameGetText(root, buffer, -3);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_STREQ(PDFNameGetText(root, buffer, 1), "");
    EXPECT_EQ(buffer[1], '#');
    EXPECT_STREQ(PDFNameGetText(root, buffer, 3), "Ro");
    EXPECT_EQ(buffer[3], '#');
    EXPECT_STREQ(PDFNameGetText(root, buffer, 8), "Root");
    EXPECT_STREQ(PDFNameGetText(nullptr, buffer, 8), "");
    EXPECT_EQ(PDFNameGetText(root, nullptr, 8), nullptr);
    EXPECT_EQ(PDFNameToString(nullptr), "");
    EXPECT_EQ(PDFNameToString(root), "Root");
}

TEST(PDFNames, KeysOrderByCodeThenText)
{
    // The second argument chooses whether the hash of the text is computed; without it the code
    // stays 0.
    const HLStringAndCode ab("ab", true);
    EXPECT_EQ(ab.GetCode(), 829333968);
    EXPECT_EQ(HLStringAndCode("", true).GetCode(), HLStringAndCode::MixedHash(HLString()));
    // An empty text still hashes to a value other than 0, so a coded empty key differs from one
    // without a code.
    EXPECT_NE(HLStringAndCode("", true).GetCode(), 0);
    const HLStringAndCode plain("ab", false);
    EXPECT_EQ(plain.GetCode(), 0);
    // A plain key on the left compares texts only; a coded key on the left needs its code.
    EXPECT_TRUE(plain == ab);
    EXPECT_FALSE(ab == plain);
    EXPECT_TRUE(HLStringAndCode("a", false) < HLStringAndCode("b", true));
    const HLStringAndCode b("b", true);
    // With a code on both sides the codes decide before the texts, so the order of coded keys is
    // not alphabetical.
    EXPECT_EQ(ab < b, ab.GetCode() < b.GetCode());
    HLStringAndCode copy;
    copy = ab;
    EXPECT_TRUE(copy == ab);
    EXPECT_STREQ(copy.GetCString(), "ab");
    EXPECT_STREQ(HLStringAndCode().GetCString(), "");
}

TEST_F(PDFNamesTest, ManySortedNamesInOneContext)
{
    PDFNameContext context;
    // Texts that arrive in ascending order would turn an unbalanced tree sorted by text into a
    // list; with this many names such a slowdown shows.
    constexpr int32_t kCount = 100000;
    std::vector<PDFName> names(kCount);
    char text[32];
    for (int32_t i = 0; i < kCount; ++i) {
        std::snprintf(text, sizeof text, "Name%06d", i);
        names[i] = PDFNameIntern(text, &context);
    }
    EXPECT_EQ(PDFGetNameCount(), 320 + kCount);
    // The step of 997 samples 101 names, from 0 to 99700. Interning them again must return the
    // stored pointers and leave the count as it was.
    for (int32_t i = 0; i < kCount; i += 997) {
        std::snprintf(text, sizeof text, "Name%06d", i);
        ASSERT_EQ(PDFNameIntern(text, &context), names[i]) << text;
        ASSERT_STREQ(names[i], text);
    }
    EXPECT_EQ(PDFGetNameCount(), 320 + kCount);
}

TEST_F(PDFNamesTest, ThreadsInterningTheSameTextsGetOnePointerEach)
{
    constexpr int32_t kThreads = 8;
    constexpr int32_t kTexts = 1000;
    PDFNameContext context;
    std::vector<std::vector<PDFName>> local(kThreads, std::vector<PDFName>(kTexts));
    std::vector<std::vector<PDFName>> global(kThreads, std::vector<PDFName>(kTexts));
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes it. The rest is captured
        // by reference and outlives the joins.
        threads.emplace_back([&, t] {
            char text[32];
            for (int32_t i = 0; i < kTexts; ++i) {
                // As 7 and 1000 have no common factor, each thread visits every k from 0 to 999
                // once, in an order shifted by its number: thread 1 begins with 131, 138, 145. So
                // every element of its rows is filled, and threads meet on the same texts at
                // different times.
                const int32_t k = (i * 7 + t * 131) % kTexts;
                std::snprintf(text, sizeof text, "Shared%d", k);
                local[t][k] = PDFNameIntern(text, &context);
                std::snprintf(text, sizeof text, "Global%d", k);
                global[t][k] = PDFNameIntern(text, nullptr);
                // Keeps the number within 1 to 320, so slots are being filled while other threads
                // intern.
                PDFPredefinedName(1 + k % kPDFPredefinedNameCount);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t t = 1; t < kThreads; ++t)
        for (int32_t k = 0; k < kTexts; ++k) {
            ASSERT_EQ(local[t][k], local[0][k]) << t << " " << k;
            ASSERT_EQ(global[t][k], global[0][k]) << t << " " << k;
        }
    // 320 predefined, 1000 context and 1000 global names make 2320. A text entered twice by racing
    // threads would raise the count.
    EXPECT_EQ(PDFGetNameCount(), 320 + 2 * kTexts);
    EXPECT_EQ(Text(local[0][5]), "Shared5");
}
