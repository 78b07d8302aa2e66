/*
 * Exercises the text form of HLDataBase by writing trees, reading them back and comparing them
 * level by level. There are two notations, plain "key = value" lines and quoted pairs in angle
 * brackets, and both nest through braces. Which one is written depends on a static switch shared
 * by the databases, so tests that turn it on must restore it. Read lets errors escape and fail the
 * test, while ReadError turns them into a value to inspect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLBuffer.h"
#include "HLTestSupport.h"

namespace {

// Info entries come first under their own key. A brace block belongs to the entry written just
// before it, and the color is quoted because it contains blanks.
const char kSample[] =
    "_DBInfo =\r\n"
    "{\r\n"
    "\tVersion = 2\r\n"
    "}\r\n"
    "ProfileType = Printer\r\n"
    "OOGColor = \"255 0 255\"\r\n"
    "GridA2B0 = 17\r\n"
    "{\r\n"
    "\tGridA2B1 = 17\r\n"
    "}\r\n";

// This form wraps the entries in an outer pair of braces and quotes each key and value. It has no
// info block.
const char kSampleBracketForm[] =
    "{\r\n"
    "\t<\"ProfileType\" = \"Printer\">\r\n"
    "\t<\"OOGColor\" = \"255 0 255\">\r\n"
    "\t<\"GridA2B0\" = \"17\">\r\n"
    "\t{\r\n"
    "\t\t<\"GridA2B1\" = \"17\">\r\n"
    "\t}\r\n"
    "}\r\n";

HLDataBase SampleTree()
{
    HLDataBase db;
    db.SetInfo("Version", "2");
    db.SetString("ProfileType", "Printer");
    db.SetString("OOGColor", "255 0 255");
    db.SetString("GridA2B0", "17");
    // The slash separates levels, so this entry goes into the block below GridA2B0.
    db.SetString("GridA2B0/GridA2B1", "17");
    return db;
}

HLDataBase Read(const char* text)
{
    HLDataBase db;
    db.FromText(text);
    return db;
}

std::vector<HLString> DataBaseTextTestKeys(const HLDataBase& db)
{
    std::vector<HLString> keys;
    for (int32_t i = 0; i < db.GetCount(); ++i)
        keys.push_back(db.GetKeyAt(i));
    return keys;
}

// Passing a database lets the caller look at what was read before the error. Without an error the
// default HLError comes back, whose code the tests compare with NoErr.
HLError ReadError(const char* text, HLDataBase* db = nullptr)
{
    HLDataBase local;
    try {
        (db ? *db : local).FromText(text);
    } catch (const HLError& e) {
        return e;
    }
    return HLError();
}

// Both structures and info blocks, level by level and in order.
bool SameTree(const HLDataBase* a, const HLDataBase* b)
{
    // Two missing blocks are equal, but a missing block differs from an empty one.
    if (!a || !b)
        return a == b;
    if (a->GetCount() != b->GetCount() || !SameTree(a->GetInfoDataBase(), b->GetInfoDataBase()))
        return false;
    // Entries are compared by index, so order and repeated keys count.
    for (int32_t i = 0; i < a->GetCount(); ++i)
        if (a->GetKeyAt(i) != b->GetKeyAt(i) || a->GetValueAt(i) != b->GetValueAt(i) ||
            !SameTree(a->GetSubDataBaseAt(i), b->GetSubDataBaseAt(i)))
            return false;
    return true;
}

// Turns the bracket form on for one scope and puts the previous setting back at its end, also when
// an exception leaves the scope.
class BracketForm
{
public:
    BracketForm() { previous_ = HLDataBase::SetBracketForm(true); }
    ~BracketForm() { HLDataBase::SetBracketForm(previous_); }

private:
    bool previous_;
};

}  // namespace

TEST(HLDataBaseText, WritesTheSampleByteForByteAndReadsItBack)
{
    HLDataBase db = SampleTree();
    EXPECT_STREQ(db.ToText().GetCString(), kSample);

    HLDataBase read = Read(kSample);
    EXPECT_TRUE(SameTree(&read, &db));
    EXPECT_EQ(read.GetString("OOGColor"), "255 0 255");
    EXPECT_EQ(read.GetInfo("Version"), "2");
    EXPECT_EQ(read.GetLineEnd(), "\r\n");
    EXPECT_STREQ(read.ToText().GetCString(), kSample);
}

TEST(HLDataBaseText, BracketFormWritesAndReadsBack)
{
    HLDataBase db = SampleTree();
    // The expected text has no info block, so it is taken off the tree first.
    db.SetInfoDataBase(nullptr, false);
    HLString text;
    {
        BracketForm on;
        // SetBracketForm returns the setting it replaces, so true proves that the guard has
        // switched it on. The same call after the scope returns false and proves the restore.
        EXPECT_TRUE(HLDataBase::SetBracketForm(true));
        text = db.ToText();
        HLDataBase withInfo = SampleTree();
        HLDataBase again = Read(withInfo.ToText().GetCString());
        EXPECT_TRUE(SameTree(&again, &withInfo));
    }
    EXPECT_FALSE(HLDataBase::SetBracketForm(false));
    EXPECT_STREQ(text.GetCString(), kSampleBracketForm);
    // The switch is off by now, so the reader must recognize the bracket form from the text
    // itself.
    HLDataBase read = Read(kSampleBracketForm);
    EXPECT_TRUE(SameTree(&read, &db));
}

TEST(HLDataBaseText, KeepsTheLineEndStyleOfTheText)
{
    // The line end found while reading is kept in the database and used again for writing.
    HLDataBase lf = Read("a = 1\nb = 2\n{\n\tc = 3\n}\n");
    EXPECT_EQ(lf.GetLineEnd(), "\n");
    EXPECT_STREQ(lf.ToText().GetCString(), "a = 1\nb = 2\n{\n\tc = 3\n}\n");
    HLDataBase cr = Read("a = 1\rb = 2\r");
    EXPECT_STREQ(cr.ToText().GetCString(), "a = 1\rb = 2\r");
    // An empty text offers no line end, so the default remains.
    HLDataBase none = Read("");
    EXPECT_EQ(none.GetLineEnd(), "\r\n");
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(HLDataBaseText, AwkwardKeysAndValuesRoundTrip)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"lead", "  padded  "},   {"quote", "say \"hi\""}, {"lines", "one\r\ntwo\nthree"},
        {"slash", "C:\\dir name"}, {"", "empty key"},      {"emptyValue", ""},
        {"back\\slash", "a\\b"},  {"tab\tkey", "x"},       {"hash", "#not a comment"},
        {"#key", "1"},            {"{key", "2"},           {"}key", "3"},
        {"<key", "4"},            {"=", "equals"},         {"trailing\\", "end\\"},
        {"utf8", "\xC3\xA9t\xC3\xA9"},
    };
    HLDataBase db;
    for (const auto& [key, value] : cases)
        db.InsertAt(db.GetCount(), key.c_str(), value.c_str());
    // Index 9 is "#key", so the nested block hangs below a key that has to be quoted.
    db.SetSubDataBaseAt(9, new HLDataBase, true);
    db.GetSubDataBaseAt(9)->SetString("inner", "v w");
    for (bool bracket : {false, true}) {
        bool previous = HLDataBase::SetBracketForm(bracket);
        HLString text = db.ToText();
        // The setting is restored before reading, so both notations are read under the same
        // switch.
        HLDataBase::SetBracketForm(previous);
        HLDataBase read = Read(text.GetCString());
        EXPECT_TRUE(SameTree(&read, &db)) << text.GetCString();
    }
    HLString text = db.ToText();
    EXPECT_NE(text.Find("back\\slash = a\\b\r\n"), -1);  // no blank: written bare
    EXPECT_NE(text.Find("emptyValue = \r\n"), -1);
    // Without quotes the leading "#" would start a comment when read back.
    EXPECT_NE(text.Find("\"#key\" = 1"), -1);
}

TEST(HLDataBaseText, MissingEqualsNamesTheKey)
{
    struct Case
    {
        const char* text;
        const char* detail;
    };
    // A bare key runs to the next blank or line end, and the equals sign must stand apart on both
    // sides. In "Rendering =1" the piece after the key is "=1", which is no equals sign, and
    // "Rendering=1 x" makes "Rendering=1" the key.
    for (Case c : std::vector<Case>{{"Rendering =1\r\n", "Missing \"=\" after \"Rendering\""},
                                    {"Rendering=1 x\r\n", "Missing \"=\" after \"Rendering=1\""},
                                    {"\"Quoted Key\"\n", "Missing \"=\" after \"Quoted Key\""},
                                    {"Alone", "Missing \"=\" after \"Alone\""}}) {
        HLError e = ReadError(c.text);
        EXPECT_EQ(e.GetCode(), FormatErr) << c.text;
        EXPECT_STREQ(e.GetDetail(), c.detail);
        EXPECT_EQ(e.GetLine(), 200);
    }
    // A quoted key may touch the equals sign.
    EXPECT_EQ(Read("\"k\"= v").GetString("k"), "v");
}

TEST(HLDataBaseText, ValuesFollowTheirReadingRules)
{
    // A bare value runs to the line end: blanks before it are skipped, blanks behind it and a "#"
    // inside it are kept. A quoted value stops at its closing quote, so another entry can follow
    // on the same line.
    HLDataBase db = Read("bare =  rest of line # kept \t\r\n"
                         "q = \"quoted\" next = 2\r\n"
                         "empty =\r\n"
                         "last =");
    EXPECT_EQ(DataBaseTextTestKeys(db), (std::vector<HLString>{"bare", "q", "next", "empty", "last"}));
    EXPECT_EQ(db.GetString("bare"), "rest of line # kept \t");
    EXPECT_EQ(db.GetString("q"), "quoted");
    EXPECT_EQ(db.GetString("next"), "2");
    EXPECT_EQ(db.GetString("empty"), "");
    EXPECT_EQ(db.GetString("last"), "");
    EXPECT_EQ(Read("multi = \"a\nb\"").GetString("multi"), "a\nb");
}

TEST(HLDataBaseText, CommentsMarksAndOuterBraces)
{
    // Block comment marks count only at the start of a line. The indented one is therefore still
    // commented out, while reading goes on directly behind the real end mark, which makes "b = 2"
    // an entry. The last "#" checks a comment that ends with the text.
    const char* lf = "# line comment\n"
                     "a = 1\n"
                     "#{ block starts\n"
                     "hidden = 1\n"
                     " #} indented: still inside\n"
                     "\n"
                     "\n"
                     "#}b = 2\n"
                     "#\n"
                     "c = 3\n"
                     "#";
    HLDataBase db = Read(lf);
    EXPECT_EQ(DataBaseTextTestKeys(db), (std::vector<HLString>{"a", "b", "c"}));
    HLString crlf = HLString(lf).ConvertLineEnds("\r\n");
    HLDataBase db2 = Read(crlf.GetCString());
    EXPECT_EQ(DataBaseTextTestKeys(db2), (std::vector<HLString>{"a", "b", "c"}));

    // A block comment without an end hides the rest of the text.
    EXPECT_EQ(DataBaseTextTestKeys(Read("a = 1\n#{ never closed\nb = 2\n")), (std::vector<HLString>{"a"}));
    HLDataBase bom = Read("\xEF\xBB\xBFk = v\r\n");
    EXPECT_EQ(bom.GetKeyAt(0), "k");
    // Braces around the whole text are allowed, and reading ends at the outer closing brace, so
    // the entry behind it is dropped.
    HLDataBase braced = Read("{\n\tk = v\n\ts = 1\n\t{\n\t\tt = 2\n\t}\n}\nignored = 1\n");
    EXPECT_EQ(DataBaseTextTestKeys(braced), (std::vector<HLString>{"k", "s"}));
    EXPECT_EQ(braced.GetString("s/t"), "2");
    EXPECT_EQ(DataBaseTextTestKeys(Read("a = 1\n}\nb = 2\n")), (std::vector<HLString>{"a"}));
    EXPECT_EQ(Read("a = 1\nb = 2\n{\nc = 3\n").GetString("b/c"), "3");  // open blocks end with the text
}

TEST(HLDataBaseText, DuplicateEntriesBlocksAndInfoEntries)
{
    // Both entries named "a" are kept, and the block belongs to the second one. A further block
    // for the same entry replaces the first, so "x" is gone.
    HLDataBase db = Read("a = 1\na = 2\n{\n\tx = 1\n}\n{\n\ty = 2\n}\n");
    ASSERT_EQ(db.GetCount(), 2);
    EXPECT_EQ(db.GetSubDataBaseAt(0), nullptr);
    ASSERT_NE(db.GetSubDataBaseAt(1), nullptr);
    EXPECT_EQ(DataBaseTextTestKeys(*db.GetSubDataBaseAt(1)), (std::vector<HLString>{"y"}));

    // An info entry inside a block becomes the info of that block and is not listed among its
    // keys.
    HLDataBase info = Read("s = 1\n{\n\t_DBInfo =\n\t{\n\t\tv = 3\n\t}\n\tk = 2\n}\n_DBInfo = plain\n");
    EXPECT_EQ(DataBaseTextTestKeys(info), (std::vector<HLString>{"s"}));
    EXPECT_EQ(info.GetInfoDataBase(), nullptr);  // an info entry without block leaves no info block
    HLDataBase* sub = info.GetSubDataBaseAt(0);
    EXPECT_EQ(DataBaseTextTestKeys(*sub), (std::vector<HLString>{"k"}));
    EXPECT_EQ(sub->GetInfo("v"), "3");
}

TEST(HLDataBaseText, StructuralFaultsRaise)
{
    HLError brace = ReadError("{\n}\n{\n");
    EXPECT_EQ(brace.GetCode(), NoErr);  // outer braces, then a second top-level "}" ends reading
    EXPECT_EQ(ReadError("a = 1\n}\n{\n").GetCode(), NoErr);
    EXPECT_EQ(ReadError("\n{\n\tx = 1\n}\n").GetCode(), NoErr);  // the outer brace
    // The second brace comes before any entry in the new block, so there is nothing to attach it
    // to.
    EXPECT_EQ(ReadError("a = 1\n{\n{\n").GetCode(), IndexError);

    // The first pair lacks its closing bracket.
    HLError unclosed = ReadError("<\"a\" = \"1\"\n<\"b\" = \"2\">\n");
    EXPECT_EQ(unclosed.GetCode(), FormatErr);
    EXPECT_EQ(unclosed.GetLine(), 1078);
    EXPECT_FALSE(unclosed.HasDetail());
    // A bare value in the bracket form swallows the ">".
    HLDataBase partial;
    // Set beforehand to show that existing info survives a failed read of a text without info
    // entries.
    partial.SetInfo("kept", "yes");
    EXPECT_EQ(ReadError("<\"a\" = \"1\">\n<\"b\" = 2>\nc = 3\n", &partial).GetCode(), FormatErr);
    // Entries read before the error stay in the database, including the faulty "b".
    EXPECT_EQ(DataBaseTextTestKeys(partial), (std::vector<HLString>{"a", "b"}));
    EXPECT_EQ(partial.GetString("b"), "2>");
    EXPECT_EQ(partial.GetInfo("kept"), "yes");
}

TEST(HLDataBaseText, NestingDepthIsBounded)
{
    // Builds blocks that are never closed, relying on the rule that open blocks end with the text.
    auto nested = [](int32_t levels) {
        std::string text;
        for (int32_t i = 0; i < levels; ++i)
            text += "k =\n{";
        text += "leaf = 1\n";
        return text;
    };
    HLDataBase ok = Read(nested(200).c_str());
    HLDataBase* level = &ok;
    // Follows the first entry downwards once per level; a null pointer stops the walk and is
    // reported by the assertion below.
    for (int32_t i = 0; i < 200 && level; ++i)
        level = level->GetSubDataBaseAt(0);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetString("leaf"), "1");

    // 200 levels are accepted, but a million must raise a format error instead of being followed
    // to the end.
    HLError deep = ReadError(nested(1000000).c_str());
    EXPECT_EQ(deep.GetCode(), FormatErr);
    // The first brace opens a block below "k" and the second finds no entry in it, so this fails
    // with IndexError before depth matters.
    HLError braces = ReadError((std::string("k = v\n") + std::string(100000, '{')).c_str());
    EXPECT_EQ(braces.GetCode(), IndexError);
}

TEST(HLDataBaseText, StreamsCarryTheTextFormUnchanged)
{
    HLDataBase db = SampleTree();
    HLObjectPtr<HLBuffer> out(new HLBuffer, true);
    db.WriteStream(out.GetPtr(), "Options.txt");
    EXPECT_EQ(out->GetString(), kSample);

    HLString lf("\xEF\xBB\xBF# options\nInkTotal = 300\n");
    HLObjectPtr<HLBuffer> in(new HLBuffer(lf.GetCString(), static_cast<uint32_t>(lf.GetLength())), true);
    HLDataBase read;
    // Reading from a stream replaces the old content, so this entry must disappear.
    read.SetString("old", "gone");
    read.ReadStream(in.GetPtr(), "Options.txt");
    EXPECT_EQ(DataBaseTextTestKeys(read), (std::vector<HLString>{"InkTotal"}));
    EXPECT_EQ(read.GetInt("InkTotal"), 300);
    HLObjectPtr<HLBuffer> back(new HLBuffer, true);
    read.WriteStream(back.GetPtr(), "Options.txt");
    // The comment is not stored in the tree and is missing from the output, while the line feed
    // style of the input is kept.
    EXPECT_EQ(back->GetString(), "InkTotal = 300\n");  // no byte-order mark is written

    EXPECT_THROW(read.ReadStream(nullptr, "x"), HLError);
    EXPECT_THROW(read.WriteStream(nullptr, "x"), HLError);
    // The refused calls leave the entry read before in place.
    EXPECT_EQ(read.GetCount(), 1);
}
