/*
 * Checks how HLError builds its message, shortens source paths and remembers the last error.
 * Constructing an error is enough to record it, whether or not it is thrown; Cancel, NoErr and
 * copies leave the record alone. HLGetLastError fills an object supplied by the caller, which is
 * how the tests look at that shared record. The throwing helpers are checked through the errors
 * they raise.
 */
#include "HLCore/HLError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Returns a std::string because the text behind GetText lasts only until the thread's next call.
std::string LastText()
{
    HLError last;
    HLGetLastError(last);
    return last.GetText();
}

// Uses NoErr so that building the object does not replace the recorded last error.
std::string Reduced(const char* path)
{
    HLError e(NoErr, nullptr, path, 0);
    return e.GetFile();
}

}  // namespace

TEST(HLError, ReducesSourcePaths)
{
    // The directory goes, the extension stays, and an HL prefix is dropped in either case of
    // letters. The cases below also pin names that keep the prefix, such as HLICCProfile and a
    // path with backslashes.
    EXPECT_EQ(Reduced("Source/HLCore/HLString"), "String");
    EXPECT_EQ(Reduced("Source/HLCore/HLString.cpp"), "String.cpp");
    EXPECT_EQ(Reduced("some/dir/hlarray"), "array");
    EXPECT_EQ(Reduced("Source\\HLCore\\HLObject"), "HLObject");
    EXPECT_EQ(Reduced("HLICCProfile"), "HLICCProfile");
    EXPECT_EQ(Reduced("HLTemplates"), "Templates");
    EXPECT_EQ(Reduced("vmProfiler"), "vmProfiler");
    EXPECT_EQ(Reduced("dir/HL"), "");
    EXPECT_EQ(Reduced("Source/HLData/HLArray"), "Array");
    EXPECT_EQ(Reduced("HLEncryption"), "HLEncryption");
    HLError none(NoErr, nullptr, nullptr, 0);
    // A null path reads back as an empty string, never as a null pointer.
    EXPECT_FALSE(none.HasFile());
    EXPECT_STREQ(none.GetFile(), "");
}

TEST(HLError, MessageTexts)
{
    // NoErr has a fixed text that shows neither detail nor line.
    EXPECT_STREQ(HLError(NoErr, "ignored", nullptr, 5).GetText(), "No Error");
    // Without a detail the code's name takes its place. The line follows it when it is not 0, and
    // the file is not part of the text.
    EXPECT_STREQ(HLError(FormatErr, nullptr, "Source/HLIO/HLFile", 1287).GetText(), "Error=19 (FormatErr, 1287)");
    EXPECT_STREQ(HLError(IndexError, "abc", nullptr, 0).GetText(), "Error=7 (abc)");
    EXPECT_STREQ(HLError(ArgErr, "", nullptr, 12).GetText(), "Error=3");
    EXPECT_STREQ(HLError(30, nullptr, nullptr, 0).GetText(), "Error=30 (UnknownErorr)");
    EXPECT_STREQ(HLError(82, nullptr, nullptr, 3).GetText(), "Error=82 (UnknownErorr, 3)");
}

TEST(HLError, CodeNamesKeepTheTableAsStored)
{
    // Two codes share one name, and these stored spellings are what callers see. Codes in a gap of
    // the table (30, 65), past its end (82) and below zero all get the same placeholder.
    struct Case
    {
        int32_t code;
        const char* name;
    } cases[] = {{0, "NoErr"}, {7, "IndexError"}, {29, "InvalidGammaTable"}, {30, "UnknownErorr"},
                 {40, "VideocardHasNoGammaTable"}, {41, "VideocardHasNoGammaTable"},
                 {65, "UnknownErorr"}, {81, "HLInitializationError"}, {82, "UnknownErorr"},
                 {-1, "UnknownErorr"}};
    for (const auto& c : cases)
        EXPECT_STREQ(HLError::GetCodeName(c.code), c.name) << c.code;
}

TEST(HLError, LongDetailIsCutNotOverrun)
{
    std::string detail(20000, 'x');
    HLError e(GeneralErr, detail.c_str(), nullptr, 1);
    std::string text = e.GetText();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Error=42 (xxx", 0), 0u);
    EXPECT_LT(text.size(), 8192u);
}

TEST(HLError, TextStaysValidUntilSameThreadsNextCall)
{
    HLError a(IndexError, "first", nullptr, 0);
    const char* t = a.GetText();
    std::string other;
    // The other thread formats its own text while t is still in use, so the buffer cannot be
    // shared between threads. Joining first makes it correct to read other afterwards.
    std::thread([&other] { other = HLError(ArgErr, "second", nullptr, 0).GetText(); }).join();
    EXPECT_STREQ(t, "Error=7 (first)");
    EXPECT_EQ(other, "Error=3 (second)");
}

TEST(HLError, LastErrorIsReplacedExceptByCancelAndNoError)
{
    HLError marker(FormatErr, "marker", nullptr, 1287);
    EXPECT_EQ(LastText(), "Error=19 (marker, 1287)");
    { HLError cancel(Cancel, "user", nullptr, 1); }
    { HLError zero(NoErr, "nothing", nullptr, 1); }
    // Cancel and NoErr were both constructed since the marker, yet neither replaced it.
    EXPECT_EQ(LastText(), "Error=19 (marker, 1287)");
    { HLError notThrown(IndexError, nullptr, "Source/HLData/HLArray", 358); }
    HLError last;
    HLGetLastError(last);
    EXPECT_EQ(last.GetCode(), IndexError);
    EXPECT_STREQ(last.GetFile(), "Array");
    EXPECT_EQ(last.GetLine(), 358);
}

TEST(HLError, CopiesOwnTheirTexts)
{
    HLError* source = new HLError(DBError, "key", "Source/HLData/HLDataBase", 10);
    HLError copy(*source);
    HLError assigned;
    assigned = copy;
    // Assigning an object to itself must not free the texts it is about to copy.
    assigned = assigned;
    // Once the source is gone, a copy that had kept its pointers would be reading freed memory.
    delete source;
    EXPECT_STREQ(copy.GetDetail(), "key");
    EXPECT_STREQ(copy.GetFile(), "DataBase");
    EXPECT_STREQ(assigned.GetDetail(), "key");
    EXPECT_EQ(assigned.GetLine(), 10);
    // Copies are not recorded again: creating a different error afterwards stays the last one.
    HLError later(ArgErr, "later", nullptr, 1);
    HLError again(copy);
    EXPECT_EQ(LastText(), "Error=3 (later, 1)");
}

TEST(HLError, SystemErrors)
{
    try {
        HLThrowSystemError(5, "GetCurrentDirectory");
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), SystemError);
        EXPECT_STREQ(e.GetDetail(), "System error: 5 GetCurrentDirectory");
        // A system error carries no source position, so its text ends after the detail with no
        // line number.
        EXPECT_FALSE(e.HasFile());
        EXPECT_EQ(e.GetLine(), 0);
    }
    // Catching the error does not clear the record.
    EXPECT_EQ(LastText(), "Error=68 (System error: 5 GetCurrentDirectory)");
    try {
        HLThrowSystemError(2, "");
    } catch (const HLError& e) {
        EXPECT_STREQ(e.GetDetail(), "System error: 2");
    }
}

TEST(HLError, RaiseCarriesReducedSourceAndLine)
{
    try {
        // The null detail makes the message fall back to the code's name, and the path is
        // shortened as in the constructor.
        HLRaise(PtrInvalid, nullptr, "Source/HLCore/HLTemplates", 270);
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), PtrInvalid);
        EXPECT_STREQ(e.GetFile(), "Templates");
        EXPECT_EQ(e.GetLine(), 270);
        EXPECT_STREQ(e.GetText(), "Error=20 (PtrInvalid, 270)");
    }
}
