// The profile exports, called through the loaded library with C types only.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <elf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/HLICCProfileTest.h"
#include "StrandEngineLibrary.h"

namespace {

constexpr uint32_t kStrandProfileRGB = 0x52474220;   // 'RGB '
constexpr uint32_t kStrandProfileCMYK = 0x434D594B;  // 'CMYK'
constexpr uint32_t kStrandProfileLab = 0x4C616220;   // 'Lab '

// Read in one piece: the sanitizer build's library is over 100 MB, too much to take byte by byte.
std::vector<unsigned char> StrandProfileFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size <= 0)
        return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// The names of the defined, exported symbols in the dynamic symbol table of a shared library.
std::vector<std::string> StrandProfileExportedNames(const std::string& path)
{
    const std::vector<unsigned char> file = StrandProfileFileBytes(path);
    std::vector<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    if (header.e_shoff == 0 || header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > file.size())
        return names;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size; offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + section.sh_offset + offset, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            names.emplace_back(reinterpret_cast<const char*>(file.data() + strings.sh_offset + symbol.st_name));
        }
    }
    return names;
}

}  // namespace

class StrandmereICCProfile : public StrandEngineLibrary
{
protected:
    // A file spec handle of the library for the path; freed with the fixture.
    HLFileSpecRef Spec(const std::string& path)
    {
        HLFileSpecRef spec = STRAND_BIND(HLName2FileSpec)(STRAND_BIND(HLNewFileSpecRef)(), path.c_str());
        specs_.push_back(spec);
        return spec;
    }
    // A profile handle read from the file; freed with the fixture.
    HLICCProfileRef Read(const std::string& path)
    {
        HLICCProfileRef profile = STRAND_BIND(HLNewICCProfileRef)();
        profiles_.push_back(profile);
        EXPECT_EQ(STRAND_BIND(HLReadProfile)(profile, Spec(path)), 0) << path;
        return profile;
    }
    // The printer fixture as a file, with a colorant table when a name is given.
    std::string PrinterFile(const char* name, const char* colorantName = nullptr)
    {
        HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
        if (colorantName) {
            auto* table = new HLColorantTableTag();
            table->SetCount(4);
            for (int32_t i = 0; i < 4; ++i)
                table->SetName(i, i == 0 ? HLString(colorantName) : HLString("Ink"));
            table->SetColor(0, HLVector(3, HLColorTypes::kLab, 60.0, 50.0, 70.0));
            printer->AddTag(table, true);
        }
        const std::string path = scratch_.Path(name);
        printer->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
        return path;
    }
    std::string SRGBFile()
    {
        const std::string path = scratch_.Path("sRGB.icc");
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        EXPECT_TRUE(cmsSaveProfileToFile(srgb, path.c_str()));
        cmsCloseProfile(srgb);
        return path;
    }
    std::string Option(HLICCProfileRef profile, const char* key, int32_t* result)
    {
        char text[200] = {};
        *result = STRAND_BIND(HLGetProfileOption)(profile, key, text, sizeof text);
        return text;
    }
    void TearDown() override
    {
        for (HLICCProfileRef profile : profiles_)
            STRAND_BIND(HLFreeICCProfileRef)(profile);
        for (HLFileSpecRef spec : specs_)
            STRAND_BIND(HLFreeFileSpecRef)(spec);
        StrandEngineLibrary::TearDown();
    }

    HLScratchFolder scratch_;
    std::vector<HLICCProfileRef> profiles_;
    std::vector<HLFileSpecRef> specs_;
};

TEST_F(StrandmereICCProfile, TheProgramsNamesResolveAndNoCxxSymbolIsExported)
{
    for (const char* name : {"HLNewFileSpecRef", "HLFreeFileSpecRef", "HLName2FileSpec", "HLFileSpec2FullName",
                             "HLNewHLProfilerRef", "HLFreeHLProfilerRef", "HLSaveProfile", "HLSetProfilerOption",
                             "HLGetProfilerOption", "HLInitVectorDataSet", "HLSetProfilerData", "HLDoTrafo",
                             "HLGetICCProfileTrafo", "HLNewHLTrafoRef", "HLFreeHLTrafoRef", "HLGetTrafoSrcType",
                             "HLGetTrafoDstType", "HLNewICCProfileRef", "HLFreeICCProfileRef", "HLReadProfile"})
        EXPECT_NE(dlsym(handle_, name), nullptr) << name;
    const std::vector<std::string> names = StrandProfileExportedNames(LibraryPath());
    EXPECT_GT(names.size(), 20u);
    for (const std::string& name : names)
        EXPECT_NE(name.rfind("_Z", 0), 0u) << name;
}

TEST_F(StrandmereICCProfile, SRGBConvertsAsLittleCMSDoes)
{
    const std::string path = SRGBFile();
    EXPECT_EQ(STRAND_BIND(HLReadProfile)(nullptr, Spec(path)), 3);
    HLICCProfileRef profile = STRAND_BIND(HLNewICCProfileRef)();
    profiles_.push_back(profile);
    EXPECT_EQ(STRAND_BIND(HLReadProfile)(profile, nullptr), 3);
    ASSERT_EQ(STRAND_BIND(HLReadProfile)(profile, Spec(path)), 0);

    HLTrafoRef trafo = nullptr;
    ASSERT_EQ(STRAND_BIND(HLGetICCProfileTrafo)(&trafo, profile, 1, 1), 0);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcType)(trafo), kStrandProfileRGB);

    cmsHPROFILE srgb = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM reference =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(reference, nullptr);
    for (const auto& rgb : {std::vector<double>{255, 0, 0}, std::vector<double>{128, 128, 128}}) {
        double in[3] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
        double expected[3];
        cmsDoTransform(reference, in, expected, 1);
        double out[3] = {};
        ASSERT_EQ(STRAND_BIND(HLDoTrafo)(trafo, rgb.data(), out), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], expected[i] * 100.0, 0.02) << rgb[0] << " channel " << i;
    }
    cmsDeleteTransform(reference);
    cmsCloseProfile(xyz);
    cmsCloseProfile(srgb);
    STRAND_BIND(HLFreeHLTrafoRef)(trafo);
}

TEST_F(StrandmereICCProfile, PrinterProfileConvertsCMYKToLab)
{
    HLICCProfileRef profile = Read(PrinterFile("printer.icc"));
    HLTrafoRef trafo = nullptr;
    ASSERT_EQ(STRAND_BIND(HLGetICCProfileTrafo)(&trafo, profile, 1, 1), 0);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcType)(trafo), kStrandProfileCMYK);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstType)(trafo), kStrandProfileLab);
    const double paper[4] = {0, 0, 0, 0};
    double lab[3] = {};
    ASSERT_EQ(STRAND_BIND(HLDoTrafo)(trafo, paper, lab), 0);
    EXPECT_NEAR(lab[0], 100.0, 0.5);
    EXPECT_NEAR(lab[1], 0.0, 0.5);
    EXPECT_NEAR(lab[2], 0.0, 0.5);
    STRAND_BIND(HLFreeHLTrafoRef)(trafo);
}

TEST_F(StrandmereICCProfile, MemoryWriterReportsItsSizeAndCopiesOnlyWhenItFits)
{
    HLICCProfileRef profile = Read(PrinterFile("printer.icc"));
    auto* write = STRAND_BIND(HLWriteProfileToMemory);
    EXPECT_EQ(write(nullptr, nullptr, 0, nullptr), 3);
    EXPECT_EQ(write(profile, nullptr, 0, nullptr), 0);
    uint32_t size = 0;
    ASSERT_EQ(write(profile, nullptr, 0, &size), 0);
    ASSERT_GT(size, 128u);

    std::vector<unsigned char> bytes(size, 0xAB);
    uint32_t reported = 0;
    EXPECT_EQ(write(profile, bytes.data(), size - 1, &reported), 6);
    EXPECT_EQ(reported, size);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xAB), static_cast<long>(size));
    ASSERT_EQ(write(profile, bytes.data(), size, nullptr), 0);

    HLICCProfileRef copy = STRAND_BIND(HLNewICCProfileRef)();
    profiles_.push_back(copy);
    auto* read = STRAND_BIND(HLReadProfileFromMemory);
    EXPECT_EQ(read(copy, bytes.data(), 0), 3);
    EXPECT_EQ(read(copy, bytes.data(), -5), 3);
    EXPECT_EQ(read(copy, nullptr, static_cast<int32_t>(size)), 3);
    EXPECT_EQ(read(nullptr, bytes.data(), static_cast<int32_t>(size)), 3);
    ASSERT_EQ(read(copy, bytes.data(), static_cast<int32_t>(size)), 0);
    uint32_t copySize = 0;
    ASSERT_EQ(write(copy, nullptr, 0, &copySize), 0);
    std::vector<unsigned char> again(copySize);
    ASSERT_EQ(write(copy, again.data(), copySize, nullptr), 0);
    EXPECT_EQ(again, bytes);

    // LittleCMS finds the same tags in the written bytes.
    cmsHPROFILE check = cmsOpenProfileFromMem(bytes.data(), size);
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(cmsIsTag(check, cmsSigAToB1Tag));
    EXPECT_TRUE(cmsIsTag(check, cmsSigBToA0Tag));
    EXPECT_TRUE(cmsIsTag(check, cmsSigMediaWhitePointTag));
    cmsCloseProfile(check);
}

TEST_F(StrandmereICCProfile, FileWriterNamesTheProfileAndChoosesTheVersion)
{
    HLICCProfileRef profile = Read(PrinterFile("source.icc"));
    EXPECT_EQ(STRAND_BIND(HLWriteProfile)(profile, nullptr, 0), 3);
    EXPECT_EQ(STRAND_BIND(HLWriteProfile)(nullptr, Spec(scratch_.Path("x.icc")), 0), 3);
    struct Case {
        int32_t flags;
        unsigned char version[4];
        bool hasID;
    };
    for (const Case& c : {Case{4, {4, 0x20, 0, 0}, true}, Case{2, {2, 0x40, 0, 0}, false},
                          Case{6, {2, 0x40, 0, 0}, false}}) {
        const std::string path = scratch_.Path("Printer.icc");
        ASSERT_EQ(STRAND_BIND(HLWriteProfile)(profile, Spec(path), c.flags), 0) << c.flags;
        const std::vector<unsigned char> bytes = StrandProfileFileBytes(path);
        ASSERT_GT(bytes.size(), 100u);
        EXPECT_EQ(std::memcmp(bytes.data() + 8, c.version, 4), 0) << c.flags;
        const bool id = std::any_of(bytes.begin() + 84, bytes.begin() + 100, [](unsigned char b) { return b != 0; });
        EXPECT_EQ(id, c.hasID) << c.flags;
        cmsHPROFILE check = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(check, nullptr);
        char description[100] = {};
        cmsGetProfileInfoASCII(check, cmsInfoDescription, "en", "US", description, sizeof description);
        EXPECT_STREQ(description, "Printer.icc");
        cmsCloseProfile(check);
    }
}

TEST_F(StrandmereICCProfile, TextFileNamesReceiveTheMeasurementText)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    const std::string measured = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\nEND_DATA_FORMAT\n";
    printer->AddTextTag(HLICCSig("targ"), measured.c_str());
    const std::string withTarget = scratch_.Path("target.icc");
    printer->WriteToFile(HLFileSpec(withTarget.c_str()), kHLICCWriteVersion2, true, true);

    const std::string text = scratch_.Path("data.txt");
    ASSERT_EQ(STRAND_BIND(HLWriteProfile)(Read(withTarget), Spec(text), 4), 0);
    const std::vector<unsigned char> written = StrandProfileFileBytes(text);
    EXPECT_EQ(std::string(written.begin(), written.end()), measured);

    const std::string empty = scratch_.Path("empty.txt");
    ASSERT_EQ(STRAND_BIND(HLWriteProfile)(Read(PrinterFile("plain.icc")), Spec(empty), 0), 0);
    std::ifstream in(empty, std::ios::binary);
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(StrandProfileFileBytes(empty).empty());
}

TEST_F(StrandmereICCProfile, OptionsThatCannotBeReadStopOnlyADisplayProfilesWrite)
{
    for (const char* deviceClass : {"mntr", "prtr"}) {
        HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
        const bool display = std::string(deviceClass) == "mntr";
        profile->GetHeader()->deviceClass = display ? HLICCSig("mntr") : HLICCSig("prtr");
        profile->AddTextTag(kHLICCInfoTag, "{ unbalanced");
        const std::string source = scratch_.Path(std::string("info-") + deviceClass + ".icc");
        profile->WriteToFile(HLFileSpec(source.c_str()), kHLICCWriteVersion2, true, true);
        const std::string target = scratch_.Path(std::string("out-") + deviceClass + ".icc");
        const int32_t result = STRAND_BIND(HLWriteProfile)(Read(source), Spec(target), 2);
        std::ifstream written(target, std::ios::binary);
        if (display) {
            EXPECT_NE(result, 0);
            EXPECT_FALSE(written.good());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(written.good());
        }
    }
}

TEST_F(StrandmereICCProfile, ColorantsWithoutATableComeFromTheColourSpace)
{
    HLICCProfileRef profile = Read(PrinterFile("printer.icc"));
    int32_t result = -1;
    EXPECT_EQ(Option(profile, "ChannelInfo", &result), "Cyan,CMYK,100.0 0.0 0.0 0.0 ");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Option(profile, "ChannelInfo3", &result), "Black,CMYK,0.0 0.0 0.0 100.0 ");
    EXPECT_EQ(result, 0);
    for (const char* key : {"ChannelInfo7", "DstChannelInfo0", "Foo", "channelInfo1"}) {
        Option(profile, key, &result);
        EXPECT_EQ(result, 3) << key;
    }
    char unused[4] = {};
    EXPECT_EQ(STRAND_BIND(HLGetProfileOption)(profile, nullptr, unused, sizeof unused), 0);
    EXPECT_EQ(STRAND_BIND(HLGetProfileOption)(nullptr, "ChannelInfo0", unused, sizeof unused), 3);
    // A null buffer tells by the result whether the channel exists.
    EXPECT_EQ(STRAND_BIND(HLGetProfileOption)(profile, "ChannelInfo2", nullptr, 0), 0);
    EXPECT_EQ(STRAND_BIND(HLGetProfileOption)(profile, "ChannelInfo4", nullptr, 0), 3);

    const std::string answer = "Cyan,CMYK,100.0 0.0 0.0 0.0 ";
    std::vector<char> exact(answer.size(), 'x');
    EXPECT_EQ(STRAND_BIND(HLGetProfileOption)(profile, "ChannelInfo0", exact.data(), static_cast<int32_t>(exact.size())),
              6);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), std::string(answer.size(), 'x'));

    // Nothing to set without a table.
    EXPECT_EQ(STRAND_BIND(HLSetProfileOption)(profile, "ChannelInfo1", "Violet;Lab;30 40 -50"), 0);
    EXPECT_EQ(Option(profile, "ChannelInfo1", &result), "Magenta,CMYK,0.0 100.0 0.0 0.0 ");
    EXPECT_EQ(STRAND_BIND(HLSetProfileOption)(profile, "Bar", "x"), 3);
}

TEST_F(StrandmereICCProfile, ColorantTableEntriesAreReadAndSet)
{
    HLICCProfileRef profile = Read(PrinterFile("inks.icc", "Orange"));
    int32_t result = -1;
    EXPECT_EQ(Option(profile, "ChannelInfo0", &result), "Orange,Lab,60.00 50.00 70.00 ");
    EXPECT_EQ(result, 0);
    // An output channel of a profile that is no link reads the same table.
    EXPECT_EQ(Option(profile, "DstChannelInfo0", &result), "Orange,Lab,60.00 50.00 70.00 ");

    EXPECT_EQ(STRAND_BIND(HLSetProfileOption)(profile, "ChannelInfo1", "Violet;Lab;30 40 -50"), 0);
    EXPECT_EQ(Option(profile, "ChannelInfo1", &result), "Violet,Lab,30.00 40.00 -50.00 ");
    // A name alone keeps the colour; a channel beyond the table changes nothing.
    EXPECT_EQ(STRAND_BIND(HLSetProfileOption)(profile, "ChannelInfo1", "Purple"), 0);
    EXPECT_EQ(Option(profile, "ChannelInfo1", &result), "Purple,Lab,30.00 40.00 -50.00 ");
    EXPECT_EQ(STRAND_BIND(HLSetProfileOption)(profile, "ChannelInfo9", "Green,Lab,50 -60 20"), 0);
    Option(profile, "ChannelInfo9", &result);
    EXPECT_EQ(result, 3);

    // The change travels with the profile.
    const std::string path = scratch_.Path("changed.icc");
    ASSERT_EQ(STRAND_BIND(HLWriteProfile)(profile, Spec(path), 2), 0);
    EXPECT_EQ(Option(Read(path), "ChannelInfo1", &result), "Purple,Lab,30.00 40.00 -50.00 ");
}

TEST_F(StrandmereICCProfile, CheckReportsFailedAndRepairedRecords)
{
    HLICCProfileRef profile = Read(PrinterFile("printer.icc"));
    auto* check = STRAND_BIND(HLCheckProfile);
    EXPECT_EQ(check(nullptr, nullptr, nullptr, nullptr), 3);

    const std::string unknownReport = scratch_.Path("unknown.txt");
    int32_t repaired = 7;
    HLDataBase options;
    // An unknown test name is the caller's mistake: nothing runs, nothing is written.
    options.SetString("Test", "NoSuchTest");
    EXPECT_EQ(check(profile, options.ToText().GetCString(), &repaired, Spec(unknownReport)), 3);
    EXPECT_EQ(repaired, 7);
    EXPECT_FALSE(std::ifstream(unknownReport).good());
    char lastError[1100] = {};
    EXPECT_EQ(STRAND_BIND(HLStrandmereGetInfo)("LastErrorString", lastError, sizeof lastError), 0);
    EXPECT_NE(std::string(lastError).find("NoSuchTest"), std::string::npos) << lastError;

    const std::string reportPath = scratch_.Path("report.txt");
    const int32_t result = check(profile, nullptr, &repaired, Spec(reportPath));
    const std::vector<unsigned char> bytes = StrandProfileFileBytes(reportPath);
    const std::string report(bytes.begin(), bytes.end());
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), '\n');
    EXPECT_EQ(repaired, report.find("REPAIRED") != std::string::npos ? 1 : 0);
    if (report == "No problems found.\n") {
        EXPECT_EQ(result, 0);
    } else {
        size_t start = 0;
        while (start < report.size()) {
            const size_t end = report.find('\n', start);
            const std::string line = report.substr(start, end - start);
            EXPECT_NE(line.find(": "), std::string::npos) << line;
            start = end + 1;
        }
    }
}

TEST_F(StrandmereICCProfile, CheckWritesAReportForEveryListedTest)
{
    const std::string path = scratch_.Path("listed.icc");
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    HLICCProfileRef profile = Read(path);
    ASSERT_GT(HLProfileTestCount(), 0);
    for (int32_t i = 0; i < HLProfileTestCount(); ++i) {
        const HLString name = HLProfileTestName(i);
        SCOPED_TRACE(name.GetCString());
        HLDataBase options;
        options.SetString("Test", name);
        options.SetString("Fix", "false");
        const std::string reportPath = scratch_.Path(std::string("listed") + std::to_string(i) + ".txt");
        int32_t repaired = 7;
        const int32_t result =
            STRAND_BIND(HLCheckProfile)(profile, options.ToText().GetCString(), &repaired, Spec(reportPath));
        EXPECT_NE(result, 3);
        EXPECT_EQ(repaired, 0);
        const std::vector<unsigned char> bytes = StrandProfileFileBytes(reportPath);
        EXPECT_FALSE(bytes.empty());
    }
}

TEST_F(StrandmereICCProfile, CheckRunsAPointTestAndReportsItsFailure)
{
    // 'B2A1' prints Lab white with the yellow given: 0.1 is beyond the white tolerance, 0.05 within.
    struct Case
    {
        double yellow;
        bool fails;
    };
    for (const Case c : {Case{0.1, true}, Case{0.05, false}}) {
        HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
        HLFixtureConstantTrafo constant(HLColorTypes::kLab, HLVector(4, HLColorTypes::kCMYK, 0.0, 0.0, c.yellow, 0.0));
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        chain->Append(&constant, false);
        HLFixtureAddTable(*printer, HLICCSig("B2A1"), 3, 4, 9, HLColorTypes::kLab, HLColorTypes::kCMYK, chain.Get());
        const std::string path = scratch_.Path("white.icc");
        printer->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);

        HLDataBase options;
        options.SetString("Test", "WhitePoint (PCS-to-DCS)");
        options.SetString("Fix", "false");
        options.SetString("Rendering", "1");
        const std::string reportPath = scratch_.Path("white.txt");
        int32_t repaired = 7;
        EXPECT_EQ(STRAND_BIND(HLCheckProfile)(Read(path), options.ToText().GetCString(), &repaired, Spec(reportPath)), 0);
        EXPECT_EQ(repaired, 0);
        const std::vector<unsigned char> bytes = StrandProfileFileBytes(reportPath);
        const std::string report(bytes.begin(), bytes.end());
        if (c.fails) {
            EXPECT_TRUE(std::regex_match(report, std::regex(R"(^WhitePoint[^:]*: .+ \(CMYK\)\n$)")))
                << report;
        } else {
            EXPECT_EQ(report, "No problems found.\n");
        }
    }
}

// A check's report is written whole or not at all: a report that cannot be stored is an error
// whose text names the file and the reason, and the older report stays as it was, with nothing
// beside it.
TEST_F(StrandmereICCProfile, ACheckReportIsWrittenWholeOrLeavesTheOlderOne)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const std::string path = scratch_.Path("checked.icc");
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    HLICCProfileRef profile = Read(path);
    HLDataBase options;
    options.SetString("Test", HLProfileTestName(0));
    options.SetString("Fix", "false");
    struct Case
    {
        const char* name;
        bool device;
        int errorNumber;
    } cases[] = {
        {"to /dev/full", true, ENOSPC},
        {"under a file-size limit", false, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string older = "an older report\n";
        const std::string target = c.device ? std::string("/dev/full") : scratch_.Write("report.txt", older);
        const std::set<std::string> before = HLFolderNames(scratch_.Path());
        int32_t result = 0;
        {
            // Every report is longer than the limit.
            HLScopedFileSizeLimit limit(c.device ? RLIM_INFINITY : 8);
            ASSERT_TRUE(limit.IsActive());
            int32_t repaired = 0;
            result = STRAND_BIND(HLCheckProfile)(profile, options.ToText().GetCString(), &repaired, Spec(target));
        }
        EXPECT_NE(result, 0);
        char text[600] = {};
        ASSERT_EQ(STRAND_BIND(HLStrandmereGetInfo)("LastErrorString", text, sizeof text), 0);
        const std::string error = text;
        EXPECT_NE(error.find(target), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(c.errorNumber)), std::string::npos) << error;
        if (!c.device)
            EXPECT_EQ(HLScratchFolder::Read(target), older);
        EXPECT_EQ(HLFolderNames(scratch_.Path()), before);
    }
}
