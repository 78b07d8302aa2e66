/*
 * Checks the text values that go into a PDF's XMP metadata: ISO dates made from PDF date strings,
 * generated UUIDs, and the namespace URI of a prefix. The date and URI tests walk tables of input
 * and expected text. The UUID tests collect results in a set, where a repeated value shows as a
 * smaller size, once within one process and once across forked children that report through a
 * shared pipe.
 */
#include "HLPDF/PDFXMPValues.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "HLTestSupport.h"

TEST(PDFXMPValues, DatesOfPDFDateStrings)
{
    struct Case
    {
        const char* text;
        const char* iso;
    } cases[] = {
        {"D:20110304050607+01'00'", "2011-03-04T05:06:07+01:00"},
        {"D:20110304050607-05'30'", "2011-03-04T05:06:07-05:30"},
        {"D:20110304050607-05'30", "2011-03-04T05:06:07-05:30"},
        {"D:20110304050607+02", "2011-03-04T05:06:07+02:00"},
        {"D:2011", "2011-01-01T00:00:00"},
        {"D:20110304Z", "2011-03-04T00:00:00Z"},
        {"D:201103041", "2011-03-04T00:00:00"},
        {"D:201", "0000-01-01T00:00:00"},
        {"D:", "0000-01-01T00:00:00"},
        {"20110304", "0000-01-01T00:00:00"},
        {"", "0000-01-01T00:00:00"},
        {"D:19991231235959Z00'00'", "1999-12-31T23:59:59Z"},
    };
    // Fields that are absent fall back to month 01, day 01 and time 00:00:00, and a lone trailing
    // digit is dropped: "D:201103041" gives 2011-03-04 at hour 00. Without "D:" or four year
    // digits the year becomes 0000. No zone in the input means no suffix in the output.
    for (const Case& c : cases)
        EXPECT_STREQ(PDFParseDate(HLString(c.text)).FormatISO("-", ":").GetCString(), c.iso) << c.text;
}

TEST(PDFXMPValues, UUIDsAreRandomVersion4)
{
    std::set<std::string> seen;
    for (int32_t i = 0; i < 200; ++i) {
        const HLString uuid = PDFMakeUUIDString();
        ASSERT_EQ(uuid.GetLength(), 36);
        const std::string text = uuid.GetCString();
        for (size_t k = 0; k < text.size(); ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], '-') << text;
            else
                EXPECT_NE(std::string("0123456789abcdef").find(text[k]), std::string::npos) << text;
        }
        // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth,
        // whose top two bits are binary 10, which leaves only 8, 9, a or b.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
    // The form of known bytes.
    const uint8_t bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                               0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_STREQ(PDFFormatUUID(bytes).GetCString(), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(PDFXMPValues, UUIDsOfSeparateProcessesDiffer)
{
    // Copies of one process make their UUIDs at the same moment from the same program state:
    // only the system's random source tells them apart.
    const int32_t n = 8;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    for (int32_t i = 0; i < n; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const HLString uuid = PDFMakeUUIDString();
            // A pipe write this short is atomic, so the children's UUIDs cannot interleave.
            const ssize_t written = write(fds[1], uuid.GetCString(), 36);
            // _exit ends the child at once, without running the test framework's remaining code or
            // flushing stdio buffers copied from the parent.
            _exit(written == 36 ? 0 : 1);
        }
    }
    // With the parent's write end closed, read returns 0 once the children are gone; left open, a
    // child that failed to write would make the loop below wait forever.
    close(fds[1]);
    std::set<std::string> seen;
    char text[36];
    for (int32_t i = 0; i < n; ++i) {
        size_t got = 0;
        while (got < sizeof text) {
            const ssize_t r = read(fds[0], text + got, sizeof text - got);
            if (r <= 0)
                break;
            got += static_cast<size_t>(r);
        }
        ASSERT_EQ(got, sizeof text);
        seen.insert(std::string(text, sizeof text));
    }
    close(fds[0]);
    for (int32_t i = 0; i < n; ++i) {
        int status = 0;
        wait(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(n));
}

TEST(PDFXMPValues, NamespaceURIs)
{
    struct Case
    {
        const char* prefix;
        const char* uri;
    } cases[] = {
        {"xmp", "http://ns.adobe.com/xap/1.0/"},
        {"pdf", "http://ns.adobe.com/pdf/1.3/"},
        {"dc", "http://purl.org/dc/elements/1.1/"},
        {"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
        {"pdfxid", "http://www.npes.org/pdfx/ns/id/"},
        {"rdf", ""},
        {"XMP", ""},
        {"", ""},
    };
    // The lookup is case-sensitive, so "XMP" is unknown although "xmp" is known. An unknown prefix
    // gives an empty string, not null, which EXPECT_STREQ tells apart.
    for (const Case& c : cases)
        EXPECT_STREQ(PDFXMPNamespaceURI(HLString(c.prefix)), c.uri) << c.prefix;
}
