#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <cstdio>
#include <string>

#include "VelmDiagnosticLog.h"
#include "VelmTestSupport.h"

namespace VelmDiagnosticLogTestLocal {

std::string& sunk()
{
    static std::string lines;
    return lines;
}

void sink(const char* line)
{
    sunk() += line;
}

// Collects the debugger lines of one test.
class SinkCapture
{
public:
    SinkCapture() : previous_(setVelmDebugSink(&sink)) { sunk().clear(); }
    ~SinkCapture() { setVelmDebugSink(previous_); }

private:
    VelmDebugSink previous_;
};

}  // namespace VelmDiagnosticLogTestLocal

TEST(VelmDiagnosticLog, EntriesKeepLevelTagAndTextAndPrintWithTheirLetter)
{
    ringLogClear();
    EXPECT_EQ(ringLogLastIndex(), 0u);
    ringLogDebug("net", "value %d", 1);
    ringLogInfo("net", "%s", "two");
    ringLogWarning("ui", "three");
    ringLogError("ui", "four %.1f", 4.5);
    ringLogFatal("io", "five");
    ringLogAdd(2, "any", "six");
    EXPECT_EQ(ringLogLastIndex(), 5u);
    EXPECT_EQ(ringLogLevel(3), 3);
    EXPECT_STREQ(ringLogTag(3), "ui");
    EXPECT_STREQ(ringLogText(3), "four 4.5");
    EXPECT_STREQ(ringLogText(6), "internal error: bad entry requested!");
    EXPECT_STREQ(ringLogTag(6), "internal error: bad entry requested!");
    EXPECT_EQ(ringLogLevel(6), 0);

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    FILE* stream = std::fopen(file.fileName().toLocal8Bit().constData(), "w");
    ASSERT_NE(stream, nullptr);
    ringLogPrintAll(stream);
    ringLogPrint(stream, 99);
    ringLogPrintLast(stream);
    std::fclose(stream);
    EXPECT_EQ(file.readAll(), QByteArray("D 'net' value 1\nI 'net' two\nW 'ui' three\nE 'ui' four 4.5\nF 'io' five\nW 'any' six\n"
                                         "W 'any' six\n"));

    VelmDiagnosticLogTestLocal::SinkCapture capture;
    ringLogPrint(stderr, 1);
    EXPECT_EQ(VelmDiagnosticLogTestLocal::sunk(), "I 'net' two\n");
    ringLogClear();
    ringLogPrintLast(stderr);
    EXPECT_EQ(VelmDiagnosticLogTestLocal::sunk(), "I 'net' two\n");
}

TEST(VelmDiagnosticLog, TheFiveThousandthEntryEmptiesTheRing)
{
    ringLogClear();
    for (int i = 0; i < 4999; ++i)
        ringLogInfo("t", "%d", i);
    EXPECT_EQ(ringLogLastIndex(), 4998u);
    EXPECT_STREQ(ringLogText(4998), "4998");
    ringLogInfo("t", "last");
    EXPECT_EQ(ringLogLastIndex(), 0u);
    EXPECT_STREQ(ringLogText(0), "internal error: bad entry requested!");
    ringLogInfo("t", "again");
    EXPECT_STREQ(ringLogText(0), "again");
}

TEST(VelmDiagnosticLog, AnEntryLargerThanTheRestStartsTheStoreAgainAndAHugeOneIsCut)
{
    ringLogClear();
    const std::string half(60000, 'a');
    ringLogInfo("first", "%s", half.c_str());
    ringLogInfo("second", "%s", half.c_str());
    EXPECT_EQ(ringLogLastIndex(), 0u);
    EXPECT_STREQ(ringLogTag(0), "second");
    EXPECT_EQ(std::string(ringLogText(0)), half);
    ringLogInfo("small", "x");
    EXPECT_EQ(ringLogLastIndex(), 1u);

    const std::string huge(150000, 'b');
    ringLogWarning("huge", "%s", huge.c_str());
    EXPECT_EQ(ringLogLastIndex(), 0u);
    EXPECT_STREQ(ringLogTag(0), "huge");
    const size_t kept = std::string(ringLogText(0)).size();
    EXPECT_GT(kept, 90000u);
    EXPECT_LT(kept, 100000u);

    // A line for the debugger is cut to its buffer.
    VelmDiagnosticLogTestLocal::SinkCapture capture;
    ringLogPrint(stderr, 0);
    EXPECT_EQ(VelmDiagnosticLogTestLocal::sunk().size(), 9999u);
    ringLogClear();
}

TEST(VelmDiagnosticLog, SinkWritesLevelPrefixesAndAFatalMessageReturns)
{
    VelmDebugCapture debug;
    sinkDebug("d %d", 1);
    sinkInfo("i");
    sinkWarning("w");
    sinkError("e");
    sinkFatal("f %s", "end");
    EXPECT_EQ(debug.messages(), (QStringList{QStringLiteral("Debug: d 1"), QStringLiteral("Info: i"), QStringLiteral("Warning: w"),
                                             QStringLiteral("Error: e"), QStringLiteral("Fatal: f end")}));
    const std::string longText(9000, 'z');
    sinkInfo("%s", longText.c_str());
    EXPECT_EQ(debug.messages().last().size(), qsizetype(6 + 8191));
}
