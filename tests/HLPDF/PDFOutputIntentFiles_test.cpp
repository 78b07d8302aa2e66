/*
 * Tests how the output intent profile of a PDF document or file is found, loaded, copied and
 * reported, and the PDF/X and embedded-profile checks on files. Doc builds a one-page document in
 * memory, Result runs the lookup on it and keeps the holder, the report and the copied bytes, and
 * the fixture adds a scratch folder with a colour folder for installed profiles. Tests that
 * install profiles do so before they call Manager(), and the one that removes a profile deletes
 * the manager and makes it again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCProfileListSupport.h"
#include "../HLPixMap/HLPixMapTestClasses.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFInfo.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFOutputIntentFiles.h"
#include "HLPDF/PDFOutputIntents.h"
#include "HLPDF/PDFStreamHelpers.h"
#include "HLTestSupport.h"
#include "HLTools/HLReport.h"
#include "PDFTestFiles.h"
#include "PDFToolChecks.h"

namespace PDFOutputIntentFilesTest {

using namespace HLColorTypes;

// Takes the length from the string instead of stopping at the first zero byte, so a stray zero
// inside a value makes a comparison fail rather than go unnoticed.
std::string Text(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

// The serialised bytes of a small output profile of the colour space with the description.
std::string ProfileBytes(uint32_t colorSpace, const char* description)
{
    HLTestProfile spec;
    spec.colorSpace = colorSpace;
    spec.description = description;
    HLObjectPtr<HLICCProfile> profile = HLBuildTestProfile(spec);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    profile->Write(buffer.GetPtr(), kHLICCWriteVersion2, true, true);
    uint32_t size = 0;
    const uint8_t* data = buffer->GetData(&size);
    // Profile data is binary and contains zero bytes, so the size has to be passed. The string
    // holds its own copy, which outlives the local buffer.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A one-page document whose catalog takes extra entries, and objects added by number.
struct Doc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    explicit Doc(const std::string& catalogEntries = "", const std::string& infoEntries = "")
    {
        // The entries may name objects that do not exist yet, because the catalog holds only
        // references to them. The tests write 9 0 R here and call AddStream(9, ...) afterwards;
        // numbers 1 to 3 are taken by the catalog, the page tree and the page.
        Add(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
        Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
        doc->SetRoot(doc->MakeRef(1, 0));
        if (!infoEntries.empty()) {
            // The entries are parsed as a dictionary of their own and then set one by one in the
            // document's info dictionary, so other entries already in there are kept.
            const PDFObj entries = doc->ParseObject(HLString(("<< " + infoEntries + " >>").c_str()));
            PDFObj info = doc->GetInfo().Resolve();
            for (int32_t p = entries.GetFirstKeyPos(); entries.IsValidKeyPos(p); p = entries.GetNextKeyPos(p))
                info.Set(entries.GetKeyAt(p), entries.GetValueAt(p));
        }
    }
    void Add(int32_t number, const std::string& text)
    {
        doc->AddObject(doc->ParseObject(HLString(text.data(), static_cast<int32_t>(text.size()))), number, 0);
    }
    // A Flate-compressed stream of the bytes as object number.
    void AddStream(int32_t number, const std::string& bytes)
    {
        const PDFObj made = PDFNewStreamFromMemory(doc.GetPtr(), bytes.data(), static_cast<int32_t>(bytes.size()), true);
        // Resolve gives the stream itself, so that the stream and not a reference to it is entered
        // under the chosen number.
        doc->AddObject(made.Resolve(), number, 0);
    }
    std::string Save(const HLScratchFolder& scratch, const std::string& name)
    {
        const std::string path = scratch.Path(name);
        PDFToolChecks::SaveTo(*doc, path);
        return path;
    }
};

// Builds the text of one intent dictionary. Intent("/Info (x)") gives "<< /Type /OutputIntent /S
// /GTS_PDFX /Info (x) >>"; an empty type argument leaves the Type entry out, for the cases where
// the element must not be taken as an output intent.
std::string Intent(const std::string& entries, const char* type = "/Type /OutputIntent ")
{
    return std::string("<< ") + type + "/S /GTS_PDFX " + entries + " >>";
}

// Runs one lookup in its constructor and keeps everything that came out, so a test can make
// several checks on the same run. An error raised by the lookup passes out of the constructor,
// which is how the tests catch it with Raised.
struct Result
{
    HLProfileFileSpec spec;
    HLReport report;
    std::string copy;

    Result(PDFDoc* doc, bool open, bool withCopy = false)
    {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
        // Without withCopy the lookup gets a null pointer instead of the buffer. The buffer then
        // stays empty, and so does copy.
        PDFGetOutputIntentProfile(doc, spec, withCopy ? buffer.GetPtr() : nullptr, open, &report);
        uint32_t size = 0;
        const uint8_t* data = buffer->GetData(&size);
        copy.assign(reinterpret_cast<const char*>(data), size);
    }
    std::string Value(const char* key) const { return report.HasValue(key) ? Text(report.GetValue(key)) : "<none>"; }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < report.GetValueCount("Warnings"); ++i)
            out.push_back(Text(report.GetValueAt("Warnings", i)));
        return out;
    }
    std::string Description() const
    {
        return spec.GetCachedProfile() ? Text(spec.GetCachedProfile()->GetDescription()) : "<none>";
    }
};

// Each test with a fresh list manager over a scratch tree whose colour folder the profiles go to.
class PDFOutputIntentFiles : public HLProfileListTest
{
protected:
    // targ is the text the lookup by condition identifier goes by: "ICCHDAT TestCond120" answers
    // to the identifier TestCond120. ProfileChecks passes an empty one, since it names the profile
    // by its file. The result is the path of the written file.
    std::string Install(const std::string& name, uint32_t colorSpace, const char* description, const char* targ)
    {
        HLTestProfile spec;
        spec.colorSpace = colorSpace;
        spec.description = description;
        spec.targ = targ;
        return HLWriteTestProfile(ColorFolder() + "/" + name, spec);
    }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        return scratch_.Write(name, bytes);
    }
};

}  // namespace PDFOutputIntentFilesTest

using namespace PDFOutputIntentFilesTest;

// ---- finding the intent and its profile ------------------------------------------------------------

TEST_F(PDFOutputIntentFiles, OnlyTheFirstMatchingIntentCounts)
{
    // Object 9 holds this profile in each document below, so choosing the wrong intent would show
    // up as a profile that was found.
    const std::string profile = ProfileBytes(HLICCSig("CMYK"), "Embedded CMYK");
    {
        // Without Type the element is no output intent: nothing at all is reported.
        Doc d("/OutputIntents [" + Intent("/DestOutputProfile 9 0 R", "") + "]");
        d.AddStream(9, profile);
        Result r(d.doc.GetPtr(), true);
        EXPECT_FALSE(r.spec.IsSet());
        EXPECT_EQ(r.report.GetSingleValueCount(), 0);
        EXPECT_TRUE(r.Warnings().empty());
    }
    {
        // The first intent has a reference that opens nothing; the second's profile is not looked at.
        Doc d("/OutputIntents [" + Intent("/OutputConditionIdentifier (A) /DestOutputProfileRef << /URLs [] >>") + " " +
              Intent("/DestOutputProfile 9 0 R") + "]");
        d.AddStream(9, profile);
        Result r(d.doc.GetPtr(), true);
        EXPECT_FALSE(r.spec.IsSet());
        EXPECT_EQ(r.Value("PDFX.DestOutputProfile"), "(not found)");
        EXPECT_EQ(r.Value("PDFX.OutputConditionIdentifier"), "A");
        // An identifier without a profile would normally lead to the installed profiles and a
        // warning. The mere presence of DestOutputProfileRef prevents that, even with an empty
        // URLs array.
        EXPECT_TRUE(r.Warnings().empty());
    }
    {
        // The embedded profile, its bytes copied exactly.
        Doc d("/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX >> " +
              Intent("/DestOutputProfile 9 0 R /OutputCondition <FEFF00410042> /Info (Caf\\351)") + "]");
        d.AddStream(9, profile);
        Result r(d.doc.GetPtr(), true, true);
        // The first intent matches, has no profile and no identifier: the warning of the empty one.
        EXPECT_EQ(r.Warnings(), std::vector<std::string>{"Profile for Output Condition \"\" not found"});
        EXPECT_EQ(r.Value("PDFX.DestOutputProfile"), "(not found)");
        EXPECT_TRUE(r.copy.empty());
        Doc e("/OutputIntents [" + Intent("/DestOutputProfile 9 0 R /OutputCondition <FEFF00410042> /Info (Caf\\351)") +
              "]");
        e.AddStream(9, profile);
        Result s(e.doc.GetPtr(), true, true);
        EXPECT_EQ(s.Description(), "Embedded CMYK");
        EXPECT_EQ(s.Value("PDFX.DestOutputProfile"), "Embedded CMYK");
        // The hex string is UTF-16 with a byte order mark: 0041 0042 gives "AB". In the Info text
        // the octal escape 351 is the byte E9, an e with acute accent, which is reported as the
        // two UTF-8 bytes C3 A9.
        EXPECT_EQ(s.Value("PDFX.OutputCondition"), "AB");
        EXPECT_EQ(s.Value("PDFX.Info"), "Caf\xC3\xA9");
        EXPECT_EQ(s.Value("PDFX.OutputConditionIdentifier"), "<none>");
        // AddStream stores the profile Flate-compressed, so equal bytes show that the copy holds
        // the decoded data.
        EXPECT_EQ(s.copy, profile);
    }
}

TEST_F(PDFOutputIntentFiles, ReferencedProfilesOpenTheFirstReadableFile)
{
    Manager();
    const std::string profile = ProfileBytes(HLICCSig("CMYK"), "Referenced CMYK");
    // The two files differ in their description, which tells the cases below which of them was
    // opened.
    const std::string second = ProfileBytes(HLICCSig("CMYK"), "Second CMYK");
    const std::string path = WriteFile("refs/press.icc", profile);
    const std::string other = WriteFile("refs/other.icc", second);
    const std::string missing = Path("refs/missing.icc");
    // A null description marks a case where nothing can be opened. In the third case F names the
    // missing file and DOS the readable one, so both keys of a single file specification have to
    // be tried before it is given up.
    const struct
    {
        std::string urls;
        const char* description;
    } cases[] = {
        {"[<< /F (" + missing + ") >> << /F (" + path + ") >> << /F (" + other + ") >>]", "Referenced CMYK"},
        {"[<< /F (" + path + ") >> << /F (" + other + ") >>]", "Referenced CMYK"},
        {"[<< /F (" + missing + ") /DOS (" + other + ") >>]", "Second CMYK"},
        // A folder is no file; a web address is taken as a path where nothing lies.
        {"[<< /F (" + Path("refs") + ") >> << /F (http://example.com/press.icc) >>]", nullptr},
        {"[]", nullptr},
        {"(not an array)", nullptr},
    };
    for (const auto& c : cases) {
        Doc d("/OutputIntents [" + Intent("/OutputConditionIdentifier (Press) /DestOutputProfileRef << /URLs " + c.urls +
                                          " >>") +
              "]");
        Result r(d.doc.GetPtr(), true, true);
        EXPECT_EQ(r.Value("PDFX.DestOutputProfile"), c.description ? c.description : "(not found)") << c.urls;
        EXPECT_EQ(r.spec.IsSet(), c.description != nullptr) << c.urls;
        // The case with DOS is the only one whose readable file is the second profile. Where
        // nothing was opened, the copy has to be empty.
        EXPECT_EQ(r.copy, c.description ? (c.urls.find("/DOS") != std::string::npos ? second : profile) : "");
        // Never the list: no warning, even though no installed profile is named Press.
        EXPECT_TRUE(r.Warnings().empty()) << c.urls;
    }
    // A plain string as element is no file specification.
    Doc d("/OutputIntents [" + Intent("/DestOutputProfileRef << /URLs [(" + path + ")] >>") + "]");
    // A URLs entry that is no array merely counts as nothing found, as in the table above, but a
    // wrong element inside the array raises an error.
    EXPECT_EQ(Raised([&] { Result(d.doc.GetPtr(), true); }).GetCode(), PDFError);
}

TEST_F(PDFOutputIntentFiles, InstalledProfilesMatchByCharacterizationNameAndCMYK)
{
    // The RGB and the first CMYK profile carry the same characterization name, and the RGB file
    // comes first by file name. A lookup that went by the name alone could therefore return the
    // wrong one.
    const std::string rgb = Install("a-rgb.icc", HLICCSig("RGB "), "RGB Cond", "ICCHDAT TestCond120");
    const std::string cmyk = Install("b-cmyk.icc", HLICCSig("CMYK"), "CMYK Cond", "ICCHDAT TestCond120");
    Install("c-other.icc", HLICCSig("CMYK"), "Other Cond", "ICCHDAT OtherCond120");
    Manager();
    const struct
    {
        const char* identifier;
        // With false the installed file is still found and its name put into the holder, but no
        // description is reported. No warning is given either, because the profile is known to be
        // there.
        bool open;
        const char* file;  // the spec's file name, or null
        const char* description;
        bool warned;
    } cases[] = {
        {"TestCond120", true, "b-cmyk.icc", "CMYK Cond", false},
        {"TestCond120", false, "b-cmyk.icc", "(not found)", false},
        {"OtherCond120", true, "c-other.icc", "Other Cond", false},
        // Byte for byte: no case folding, no prefixes.
        {"testcond120", true, nullptr, "(not found)", true},
        {"TestCond12", true, nullptr, "(not found)", true},
        {"", true, nullptr, "(not found)", true},
    };
    for (const auto& c : cases) {
        Doc d("/OutputIntents [" + Intent(std::string("/OutputConditionIdentifier (") + c.identifier + ")") + "]");
        Result r(d.doc.GetPtr(), c.open, true);
        EXPECT_EQ(r.spec.HasFileName() ? Text(r.spec.GetFileName()) : std::string("<none>"), c.file ? c.file : "<none>")
            << c.identifier;
        EXPECT_EQ(r.Value("PDFX.DestOutputProfile"), c.description) << c.identifier << c.open;
        EXPECT_EQ(r.Warnings().size(), c.warned ? 1u : 0u) << c.identifier;
        if (c.warned) {
            EXPECT_EQ(r.Warnings()[0], std::string("Profile for Output Condition \"") + c.identifier + "\" not found");
        }
        // The bytes are compared where the profile was loaded: the copy must be the content of the
        // installed file without any change, not a profile written anew.
        if (std::string(c.description) == "CMYK Cond") {
            EXPECT_EQ(r.copy, HLScratchFolder::Read(cmyk));
        }
    }
    // Only the RGB profile carries the name: not taken.
    std::filesystem::remove(cmyk);
    // The present manager may still list the file just removed, so it is deleted and made again
    // from the folder as it is now.
    HLProfileListMgr::DeleteInstance();
    Manager();
    Doc d("/OutputIntents [" + Intent("/OutputConditionIdentifier (TestCond120)") + "]");
    Result r(d.doc.GetPtr(), true);
    EXPECT_FALSE(r.spec.IsSet());
    EXPECT_EQ(r.Warnings().size(), 1u);
    (void)rgb;
}

TEST_F(PDFOutputIntentFiles, EverySourceIsCopiedUnderTheWholeStreamBound)
{
    Install("big.icc", HLICCSig("CMYK"), "Big Cond", "ICCHDAT BigCond120");
    Manager();
    const std::string profile = ProfileBytes(HLICCSig("CMYK"), "Referenced CMYK");
    const std::string path = WriteFile("press.icc", profile);
    // The limit is shared by the whole process, so the previous value is kept and put back below.
    // The checks in between are EXPECT ones, which carry on after a failure and so still reach
    // that line. No profile fits into 100 bytes, as an ICC header alone takes 128.
    const int64_t previous = PDFInfo::SetWholeStreamLimit(100);
    // One intent for each source of a profile: the embedded stream, a referenced file and an
    // installed profile. The limit on stream data has to hold for the two kinds of file as well.
    const std::string intents[] = {
        Intent("/DestOutputProfile 9 0 R"),
        Intent("/DestOutputProfileRef << /URLs [<< /F (" + path + ") >>] >>"),
        Intent("/OutputConditionIdentifier (BigCond120)"),
    };
    for (const std::string& intent : intents) {
        Doc d("/OutputIntents [" + intent + "]");
        // Only the first intent refers to object 9; in the other documents the stream is there
        // without being used.
        d.AddStream(9, profile);
        const HLError error = Raised([&] { Result(d.doc.GetPtr(), true); });
        EXPECT_EQ(error.GetCode(), PDFError) << intent;
        EXPECT_STREQ(error.GetDetail(), "Stream data too large") << intent;
    }
    PDFInfo::SetWholeStreamLimit(previous);
    // With the bound back, each of them gives its profile.
    for (const std::string& intent : intents) {
        Doc d("/OutputIntents [" + intent + "]");
        d.AddStream(9, profile);
        Result r(d.doc.GetPtr(), true);
        EXPECT_NE(r.spec.GetCachedProfile(), nullptr) << intent;
    }
}

// ---- files ------------------------------------------------------------------------------------------

TEST_F(PDFOutputIntentFiles, ProfileOfAFile)
{
    Manager();
    const std::string profile = ProfileBytes(HLICCSig("CMYK"), "File CMYK");
    Doc d("/OutputIntents [" + Intent("/OutputConditionIdentifier (X) /DestOutputProfile 9 0 R") + "]");
    d.AddStream(9, profile);
    const std::string pdf = d.Save(scratch_, "intent.pdf");
    EXPECT_EQ(PDFToolChecks::QpdfProblems(pdf), "");
    // A PDF by its first bytes under another name, too.
    const std::string renamed = WriteFile("intent.data", HLScratchFolder::Read(pdf));
    for (const std::string& file : {pdf, renamed}) {
        HLProfileFileSpec spec;
        HLReport report;
        // The file is not encrypted, so the password given here must have no effect.
        PDFGetOutputIntentProfileFromFile(HLFileSpec(file.c_str()), spec, true, &report, HLString("unused"));
        // This has to be an ASSERT, since the next line goes through the pointer.
        ASSERT_NE(spec.GetCachedProfile(), nullptr) << file;
        EXPECT_EQ(Text(spec.GetCachedProfile()->GetDescription()), "File CMYK");
        EXPECT_EQ(Text(report.GetValue("PDFX.OutputConditionIdentifier")), "X");
    }
    // Not a PDF: the holder is emptied and stays empty.
    const std::string text = WriteFile("notes.txt", "hello");
    // The holder starts with both a file name and a profile, so the test shows that old content is
    // dropped even when the file turns out to be no PDF. A caller cannot mistake a profile from an
    // earlier call for the result.
    HLProfileFileSpec spec(HLFileSpec(HLString("/somewhere/old.icc")));
    spec.SetProfile(HLBuildTestProfile(HLTestProfile()).Get(), false);
    HLReport report;
    PDFGetOutputIntentProfileFromFile(HLFileSpec(text.c_str()), spec, true, &report, HLString());
    EXPECT_FALSE(spec.IsSet());
    EXPECT_EQ(report.GetSingleValueCount(), 0);
}

TEST_F(PDFOutputIntentFiles, LockedFilesNeedTheirPassword)
{
    // The encrypted file is made by the external qpdf tool. Where that is not installed, the test
    // is skipped and does not count as failed.
    if (!PDFTestFiles::HaveQpdf())
        GTEST_SKIP() << "qpdf is not installed";
    Manager();
    Doc d("/OutputIntents [" + Intent("/OutputConditionIdentifier (Locked) /DestOutputProfile 9 0 R") + "]");
    d.AddStream(9, ProfileBytes(HLICCSig("CMYK"), "Locked CMYK"));
    const std::string plain = HLScratchFolder::Read(d.Save(scratch_, "plain.pdf"));
    const std::string locked = WriteFile("locked.pdf", PDFTestFiles::QpdfEncrypt(plain, "s3cret-120"));
    ASSERT_GT(HLScratchFolder::Read(locked).size(), 0u);
    // An empty password, the right one cut short by a character, and a text that merely ends in
    // it. Each must give the same error and leave both the holder and the report empty.
    for (const char* wrong : {"", "s3cret-12", "wrong s3cret-120"}) {
        HLProfileFileSpec spec;
        HLReport report;
        const HLError error = Raised(
            [&] { PDFGetOutputIntentProfileFromFile(HLFileSpec(locked.c_str()), spec, true, &report, HLString(wrong)); });
        EXPECT_EQ(error.GetCode(), PDFError) << wrong;
        EXPECT_STREQ(error.GetDetail(), "A password is required for this PDF file.");
        EXPECT_FALSE(spec.IsSet());
        EXPECT_EQ(report.GetSingleValueCount(), 0);
    }
    HLProfileFileSpec spec;
    HLReport report;
    PDFGetOutputIntentProfileFromFile(HLFileSpec(locked.c_str()), spec, true, &report, HLString("s3cret-120"));
    ASSERT_NE(spec.GetCachedProfile(), nullptr);
    EXPECT_EQ(Text(spec.GetCachedProfile()->GetDescription()), "Locked CMYK");
    // The identifier was deciphered; the password appears in no report value.
    EXPECT_EQ(Text(report.GetValue("PDFX.OutputConditionIdentifier")), "Locked");
    for (const char* key : {"PDFX.OutputConditionIdentifier", "PDFX.DestOutputProfile"})
        EXPECT_EQ(Text(report.GetValue(key)).find("s3cret"), std::string::npos);
}

TEST_F(PDFOutputIntentFiles, PDFXWithProfile)
{
    Manager();
    const std::string profile = ProfileBytes(HLICCSig("CMYK"), "X CMYK");
    // A true answer needs a GTS_PDFXVersion in the info dictionary and an OutputIntents array with
    // an element of Type OutputIntent and S GTS_PDFX that has a DestOutputProfile. Each false case
    // takes away just one of these; the last gives the intent dictionary directly instead of an
    // array.
    const struct
    {
        std::string intents;
        std::string info;
        bool expected;
    } cases[] = {
        {"[" + Intent("/DestOutputProfile 9 0 R") + "]", "", false},
        {"[" + Intent("/DestOutputProfile 9 0 R") + "]", "/GTS_PDFXVersion (PDF/X-3:2002)", true},
        // The profile in the second GTS_PDFX intent counts here.
        {"[" + Intent("/OutputConditionIdentifier (A)") + " " + Intent("/DestOutputProfile 9 0 R") + "]",
         "/GTS_PDFXVersion (PDF/X-3:2002)", true},
        {"[" + Intent("/DestOutputProfile 9 0 R", "") + "]", "/GTS_PDFXVersion (PDF/X-3:2002)", false},
        {"[<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 9 0 R >>]", "/GTS_PDFXVersion (PDF/X-3:2002)", false},
        {"[" + Intent("/OutputConditionIdentifier (A)") + "]", "/GTS_PDFXVersion (PDF/X-3:2002)", false},
        {Intent("/DestOutputProfile 9 0 R"), "/GTS_PDFXVersion (PDF/X-3:2002)", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        Doc d("/OutputIntents " + c.intents, c.info);
        d.AddStream(9, profile);
        // The running number gives each case a file of its own, x0.pdf to x6.pdf.
        const std::string pdf = d.Save(scratch_, "x" + std::to_string(n++) + ".pdf");
        EXPECT_EQ(PDFIsPDFXWithProfile(HLFileSpec(pdf.c_str())), c.expected) << c.intents << " " << c.info;
    }
}

TEST_F(PDFOutputIntentFiles, ProfileChecks)
{
    using namespace HLPixMapTest;
    Install("expected.icc", HLICCSig("CMYK"), "Expected CMYK", "");
    Manager();
    // The image class of the test attaches the profile of its description, if any.
    static std::string embedded;
    // Reads the variable embedded, which is static because member functions of a local class
    // cannot use automatic variables of the function around it. The loop below sets it before each
    // check; while it is empty, the image gets no profile.
    struct ProfiledImage : TestImageMap
    {
        void Read(const HLFileSpec& spec, HLProgress* progress) override
        {
            TestImageMap::Read(spec, progress);
            if (!embedded.empty()) {
                HLTestProfile p;
                p.deviceClass = HLICCSig("mntr");
                p.colorSpace = HLICCSig("RGB ");
                // The colour space is RGB whatever the description says. The case with the
                // description "Expected CMYK" passes all the same, which shows that the check
                // compares descriptions and not the profiles' content.
                p.description = embedded;
                SetProfile(HLBuildTestProfile(p).Get(), false);
            }
        }
    };
    // The factory returns void*, so the pointer is converted to HLPixMap* first. Going straight
    // from ProfiledImage* to void* could give another address than the one needed by code that
    // casts back to HLPixMap*.
    TestImageClasses classes({"PixMapPSD"}, [](intptr_t) -> void* { return static_cast<HLPixMap*>(new ProfiledImage()); });
    const std::string image = WriteFile("picture.psd", "not read by the test class");

    // This description equals that of the installed expected.icc, so same.pdf passes the check
    // while other.pdf is reported with the description of its own profile.
    const std::string expectedProfile = ProfileBytes(HLICCSig("CMYK"), "Expected CMYK");
    const std::string otherProfile = ProfileBytes(HLICCSig("CMYK"), "Other CMYK");
    Doc none("");
    Doc matching("/OutputIntents [" + Intent("/DestOutputProfile 9 0 R") + "]");
    matching.AddStream(9, expectedProfile);
    Doc other("/OutputIntents [" + Intent("/DestOutputProfile 9 0 R") + "]");
    other.AddStream(9, otherProfile);
    const std::string noIntent = none.Save(scratch_, "none.pdf");
    const std::string sameIntent = matching.Save(scratch_, "same.pdf");
    const std::string otherIntent = other.Save(scratch_, "other.pdf");

    const struct
    {
        std::string file;
        std::string embedded;
        const char* key;
        // The expected profile is given by its file name, regardless of case, as EXPECTED.ICC
        // shows. If no such profile is installed, a file without any profile passes, but a file
        // that does have one is still reported.
        const char* value;
        const char* message;  // null: nothing stored
    } cases[] = {
        {image, "", "EmbeddedProfile", "expected.icc", "No embedded profile"},
        {image, "", "EmbeddedProfile", "EXPECTED.ICC", "No embedded profile"},
        {image, "", "EmbeddedProfile", "not-installed.icc", nullptr},
        {image, "Other RGB", "EmbeddedProfile", "expected.icc", "Embedded profile: Other RGB"},
        {image, "Other RGB", "EmbeddedProfile", "not-installed.icc", "Embedded profile: Other RGB"},
        {image, "Expected CMYK", "EmbeddedProfile", "expected.icc", nullptr},
        // Checks of the other kind of file and unknown keys pass.
        {image, "Other RGB", "OutputIntent", "expected.icc", nullptr},
        {image, "Other RGB", "Embedded", "expected.icc", nullptr},
        {noIntent, "", "OutputIntent", "expected.icc", "No Output intent"},
        {noIntent, "", "OutputIntent", "not-installed.icc", nullptr},
        {otherIntent, "", "OutputIntent", "expected.icc", "Output intent: Other CMYK"},
        {sameIntent, "", "OutputIntent", "expected.icc", nullptr},
        {sameIntent, "", "EmbeddedProfile", "expected.icc", nullptr},
        {WriteFile("notes.txt", "text"), "", "EmbeddedProfile", "expected.icc", nullptr},
    };
    for (const auto& c : cases) {
        embedded = c.embedded;
        // Fresh stores for each case, so that a count of 0 or 1 belongs to this check alone.
        HLDataBase expectations, results;
        expectations.SetString(c.key, c.value);
        PDFCheckEmbeddedProfiles(HLFileSpec(c.file.c_str()), expectations, results);
        if (c.message) {
            EXPECT_EQ(results.GetCount(), 1) << c.file << " " << c.key << " " << c.value;
            EXPECT_EQ(Text(results.GetString(c.key)), c.message) << c.file << " " << c.value;
        } else {
            EXPECT_EQ(results.GetCount(), 0) << c.file << " " << c.key << " " << c.value << " "
                                             << Text(results.GetString(c.key));
        }
    }
    // Both checks of one file, in one run.
    embedded = "";
    HLDataBase expectations, results;
    expectations.SetString("EmbeddedProfile", "expected.icc");
    expectations.SetString("OutputIntent", "expected.icc");
    PDFCheckEmbeddedProfiles(HLFileSpec(image.c_str()), expectations, results);
    // The image has no embedded profile, which gives one result. The OutputIntent expectation does
    // not apply to an image, so there is no second one.
    EXPECT_EQ(results.GetCount(), 1);

    // A TIFF file while no TIFF class is there.
    WithoutTiffClass noTiff;
    const std::string tiff = WriteFile("picture.tif", "II*\0");
    // When the class needed to read the image is missing, the check raises an error; it must not
    // pass as if the profile had been compared.
    EXPECT_EQ(Raised([&] {
                  HLDataBase e, r;
                  e.SetString("EmbeddedProfile", "expected.icc");
                  PDFCheckEmbeddedProfiles(HLFileSpec(tiff.c_str()), e, r);
              }).GetCode(),
              FormatErr);
}
