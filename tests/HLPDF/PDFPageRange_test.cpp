/*
 * Checks how a page selection written as text, such as "1-3, 7", is evaluated against a page
 * count. Numbers, words like last and mid, and bracketed expressions are turned into page
 * membership, a validity verdict and a normalised text. The mode given with the text then decides
 * which pages are processed and which are deleted. The page count comes with the query and not
 * with the range, so one range can give different pages for different documents.
 */
#include "HLPDF/PDFPageRange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLTestSupport.h"

namespace PDFPageRangeTest {

// The pages 1 to n that the text contains.
std::vector<int32_t> Selected(const char* text, int32_t n)
{
    const PDFPageRange range(HLString(text), PDFPageRange::kProcessInside);
    std::vector<int32_t> pages;
    // Asks page by page, so the result is ascending and free of duplicates whatever the order of
    // the items in the text.
    for (int32_t p = 1; p <= n; ++p)
        if (range.Contains(p, n))
            pages.push_back(p);
    return pages;
}

bool Valid(const char* text)
{
    return PDFPageRange(HLString(text), PDFPageRange::kProcessInside).IsValid();
}

}  // namespace PDFPageRangeTest

using namespace PDFPageRangeTest;

TEST(PDFPageRange, TextsSelectTheirPages)
{
    // The page count n affects pages but not valid. Half of the count is rounded down for mid, so
    // 5 gives 2, while the expression [7/2], 3.5, is rounded to 4. A plain number that is too
    // large is valid and matches nothing, whereas an expression with such a value is refused.
    struct Case
    {
        const char* text;
        int32_t n;
        std::vector<int32_t> pages;
        bool valid;
    } cases[] = {
        {"1-3, 7", 10, {1, 2, 3, 7}, true},
        {"last", 12, {12}, true},
        {"mid-end", 12, {6, 7, 8, 9, 10, 11, 12}, true},
        {"mid", 5, {2}, true},
        {"FIRST", 3, {1}, true},
        {"First ; LAST", 3, {1, 3}, true},
        // Validity is tested with one page, where these spans run backwards.
        {"[2*3]-[last]", 8, {6, 7, 8}, false},
        {"[2*3]-last", 8, {6, 7, 8}, false},
        {"[7/2]", 6, {4}, true},
        {" 2 - 3 ", 6, {2, 3}, true},
        {"4-4", 6, {4}, true},
        {"1,2,", 4, {1, 2}, true},
        {"", 4, {}, true},
        {"0042", 50, {42}, true},
        {"99999999999", 3, {}, true},
        {"5-3", 6, {}, false},
        {"2-", 6, {}, false},
        {"-2", 6, {}, false},
        {"a", 6, {}, false},
        {"1-2-3", 6, {}, false},
        {"[2", 6, {}, false},
        {"[0-5]", 6, {}, false},
        // Values beyond the page numbers.
        {"[2^40]", 6, {}, false},
        {"[2^2000]", 6, {}, false},
        {"[1]-[2^40]", 6, {}, false},
        {"+3", 6, {}, false},
        // An empty item ends the list; with more text behind it the text is refused.
        {"1,,3", 6, {1}, false},
        {"1, ,3", 6, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Selected(c.text, c.n), c.pages);
        EXPECT_EQ(Valid(c.text), c.valid);
    }
    // The same text is refused when it selects pages, but with kAllPages it does not matter.
    EXPECT_TRUE(PDFPageRange(HLString("5-3"), PDFPageRange::kAllPages).IsValid());
}

TEST(PDFPageRange, TheValidityRequestExaminesEveryItem)
{
    // Without the validity request the search stops at the matching 1. With it, the search goes on
    // to x, and the refused item turns the answer for page 1 into false.
    const PDFPageRange range(HLString("1, x"), PDFPageRange::kProcessInside);
    // Set to the opposite of the expected verdict, so that a call that writes nothing is noticed.
    bool valid = true;
    EXPECT_FALSE(range.Contains(1, 5, &valid));
    EXPECT_FALSE(valid);
    EXPECT_TRUE(range.Contains(1, 5));
    const PDFPageRange good(HLString("1, 3-4"), PDFPageRange::kProcessInside);
    valid = false;
    EXPECT_TRUE(good.Contains(4, 5, &valid));
    EXPECT_TRUE(valid);
    // "1,,3" is refused, but evaluation still ends at the empty item.
    const PDFPageRange gap(HLString("1,,3"), PDFPageRange::kProcessInside);
    EXPECT_TRUE(gap.Contains(1, 5, &valid));
    EXPECT_FALSE(valid);
    EXPECT_FALSE(gap.Contains(3, 5, &valid));
    // An evaluator error propagates unless the validity is asked for.
    const PDFPageRange broken(HLString("2, [1+]"), PDFPageRange::kProcessInside);
    // Page 5 does not match the 2, so the incomplete expression is evaluated and throws.
    EXPECT_THROW(broken.Contains(5, 5), HLError);
    valid = true;
    EXPECT_FALSE(broken.Contains(5, 5, &valid));
    EXPECT_FALSE(valid);
    valid = true;
    // Here page 2 has matched before the expression fails, and the match is kept although the text
    // is invalid. A caller therefore has to look at both results.
    EXPECT_TRUE(broken.Contains(2, 5, &valid));
    EXPECT_FALSE(valid);
}

TEST(PDFPageRange, FormattedSelections)
{
    // The text is rebuilt from the selected pages, not from the items: "3, 1, 2-2" becomes "1-3",
    // and "4, 5" becomes a span. Inverting "2-4" of 6 pages leaves 1, 5 and 6, hence "1,5-6" with
    // a count of 3.
    struct Case
    {
        const char* text;
        bool invert;
        int32_t n;
        const char* formatted;
        int32_t count;
    } cases[] = {
        {"1-3, 7", false, 10, "1-3,7", 4},
        {"4, 5", false, 5, "4-5", 2},
        {"5", false, 5, "5", 1},
        {"2-4", true, 6, "1,5-6", 3},
        {"1-3", true, 3, "", 0},
        {"", false, 3, "", 0},
        {"3, 1, 2-2", false, 3, "1-3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1 so that a count of 0 for an empty selection must really have been written.
        int32_t count = -1;
        const PDFPageRange range(HLString(c.text), PDFPageRange::kProcessInside);
        EXPECT_STREQ(range.Format(c.invert, c.n, &count).GetCString(), c.formatted);
        EXPECT_EQ(count, c.count);
    }
}

TEST(PDFPageRange, ModesChooseProcessedAndDeletedPages)
{
    // For "2-4" of 6 pages: per mode the processed and deleted texts.
    struct Case
    {
        int32_t mode;
        const char* processed;
        int32_t processedCount;
        const char* deleted;
        int32_t deletedCount;  // -1: left alone
    } cases[] = {
        {PDFPageRange::kAllPages, "2-4", 3, "", -1},
        {PDFPageRange::kProcessInside, "2-4", 3, "", -1},
        {PDFPageRange::kProcessOutside, "1,5-6", 3, "", -1},
        {PDFPageRange::kDeleteOutside, "2-4", 3, "1,5-6", 3},
        {PDFPageRange::kDeleteInside, "1,5-6", 3, "2-4", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const PDFPageRange range(HLString("2-4"), c.mode);
        int32_t count = -1;
        // With kAllPages this still gives the text's own pages, 2-4, although IsPageProcessed
        // below accepts all six.
        EXPECT_STREQ(range.GetProcessedPagesText(6, &count).GetCString(), c.processed);
        EXPECT_EQ(count, c.processedCount);
        // Reset because modes that delete nothing must leave the count untouched.
        count = -1;
        EXPECT_STREQ(range.GetDeletedPagesText(6, &count).GetCString(), c.deleted);
        EXPECT_EQ(count, c.deletedCount);
        for (int32_t p = 1; p <= 6; ++p) {
            const bool inside = p >= 2 && p <= 4;
            // Apart from kAllPages, the odd modes process the pages inside the range and the even
            // ones those outside. The two deleting modes remove exactly the pages they do not
            // process.
            const bool processed = c.mode == PDFPageRange::kAllPages || (inside == (c.mode % 2 == 1));
            const bool deleted = (c.mode == PDFPageRange::kDeleteOutside && !inside) ||
                                 (c.mode == PDFPageRange::kDeleteInside && inside);
            EXPECT_EQ(range.IsPageProcessed(p, 6), processed) << p;
            EXPECT_EQ(range.IsPageDeleted(p, 6), deleted) << p;
        }
    }
    EXPECT_STREQ(PDFPageRange(HLString(""), PDFPageRange::kAllPages).GetProcessedPagesText(6).GetCString(), "");
    for (int32_t mode : {-1, 5, 7}) {
        SCOPED_TRACE(mode);
        const PDFPageRange range(HLString("2-4"), mode);
        EXPECT_EQ(Raised([&] { range.IsPageProcessed(1, 6); }).GetCode(), ArgErr);
        EXPECT_EQ(Raised([&] { range.GetProcessedPagesText(6); }).GetCode(), ArgErr);
        EXPECT_EQ(Raised([&] { range.GetDeletedPagesText(6); }).GetCode(), ArgErr);
        // For an unknown mode IsPageDeleted differs from the other three calls: it raises for 5
        // and 7 but answers false for -1.
        if (mode > 4)
            EXPECT_EQ(Raised([&] { range.IsPageDeleted(1, 6); }).GetCode(), ArgErr);
        else
            EXPECT_FALSE(range.IsPageDeleted(1, 6));
    }
}
