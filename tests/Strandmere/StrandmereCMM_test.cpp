// The engine-wide exports, called through the loaded library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLIO/HLScratchFolder.h"
#include "Strandmere/HLStrandmere.h"
#include "StrandEngineLibrary.h"

namespace {

constexpr uint32_t kStrandCMMLab = 0x4C616220;  // 'Lab '
constexpr uint32_t kStrandCMMRGB = 0x52474220;  // 'RGB '

}  // namespace

class StrandmereCMM : public StrandEngineLibrary
{
protected:
    std::string LastError()
    {
        char text[300] = {};
        EXPECT_EQ(STRAND_BIND(HLStrandmereGetInfo)("LastErrorString", text, sizeof text), 0);
        return text;
    }
};

TEST_F(StrandmereCMM, SettingNamesAreExactAndNullArgumentsRecordTheError)
{
    auto* setOption = STRAND_BIND(HLStrandmereSetOption);
    EXPECT_EQ(setOption("OOGLimit", "5"), 0);
    EXPECT_EQ(setOption("OOGMethod", "dE2000"), 0);
    EXPECT_EQ(setOption("CustomRendering1ScaleLuminance", "0.5"), 0);
    // The last error lasts as long as the loaded engine, so a known one is recorded first: a name
    // that is not a setting's leaves it as it was.
    EXPECT_EQ(STRAND_BIND(HLConcatICCProfilesEx)(nullptr, 0, 0, 0, nullptr, nullptr), 3);
    const std::string before = LastError();
    EXPECT_NE(before.find("Error=3"), std::string::npos) << before;
    EXPECT_EQ(setOption("oogLimit", "5"), 3);
    EXPECT_EQ(setOption("Unknown", "5"), 3);
    EXPECT_EQ(LastError(), before);
    EXPECT_EQ(setOption(nullptr, "5"), 3);
    EXPECT_NE(LastError().find("Error=3"), std::string::npos);
    EXPECT_NE(LastError(), before) << "the null name records an error of its own";
    EXPECT_EQ(setOption("OOGLimit", nullptr), 3);
}

TEST_F(StrandmereCMM, ConcatenationRefusesMoreThanTenProfilesAndLeavesNoHandle)
{
    auto* concat = STRAND_BIND(HLConcatICCProfilesEx);
    std::vector<HLFileSpecRef> specs(11, nullptr);
    std::vector<int32_t> intents(11, 0);
    HLTrafoRef trafo = reinterpret_cast<HLTrafoRef>(&specs);
    EXPECT_EQ(concat(&trafo, 0, 0, 11, specs.data(), intents.data()), 6);
    EXPECT_EQ(trafo, nullptr);
    EXPECT_EQ(STRAND_BIND(HLConcatICCProfiles)(&trafo, 11, specs.data(), intents.data()), 6);
    EXPECT_EQ(concat(nullptr, 0, 0, 0, specs.data(), intents.data()), 3);
}

TEST_F(StrandmereCMM, DestinationTypeAfterTheChainMustBeCIE)
{
    auto* concat = STRAND_BIND(HLConcatICCProfilesEx);
    HLTrafoRef trafo = reinterpret_cast<HLTrafoRef>(&concat);
    // A chain that ends in 'Lab ': its source type alone.
    EXPECT_EQ(concat(&trafo, kStrandCMMLab, kStrandCMMRGB, 0, nullptr, nullptr), 10);
    EXPECT_EQ(trafo, nullptr);
    EXPECT_EQ(concat(&trafo, kStrandCMMRGB, kStrandCMMLab, 0, nullptr, nullptr), 10);
    EXPECT_EQ(trafo, nullptr);
    EXPECT_NE(LastError().find("Error=10"), std::string::npos);
}

TEST_F(StrandmereCMM, RGBAfterAPrinterProfileIsTheWrongType)
{
    HLScratchFolder scratch;
    const std::string path = scratch.Path("printer.icc");
    HLMakePrinterFixture()->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    HLFileSpecRef spec = STRAND_BIND(HLName2FileSpec)(STRAND_BIND(HLNewFileSpecRef)(), path.c_str());
    const int32_t intent = 1;
    HLTrafoRef trafo = reinterpret_cast<HLTrafoRef>(&scratch);
    // CMYK in, the printer's PCS 'Lab ' out: 'RGB ' is no CIE type.
    EXPECT_EQ(STRAND_BIND(HLConcatICCProfilesEx)(&trafo, 0x434D594B, kStrandCMMRGB, 1, &spec, &intent), 10);
    EXPECT_EQ(trafo, nullptr);
    STRAND_BIND(HLFreeFileSpecRef)(spec);
}

TEST_F(StrandmereCMM, ProfileTransformNeedsItsArguments)
{
    auto* getTrafo = STRAND_BIND(HLGetICCProfileTrafo);
    HLTrafoRef trafo = nullptr;
    int dummy = 0;
    EXPECT_EQ(getTrafo(nullptr, &dummy, 1, 0), 3);
    EXPECT_EQ(getTrafo(&trafo, nullptr, 1, 0), 3);
    EXPECT_EQ(trafo, nullptr);
}

TEST_F(StrandmereCMM, FileSpecNamesAreCutToTheBufferWithTheirZero)
{
    auto* newSpec = STRAND_BIND(HLNewFileSpecRef);
    auto* freeSpec = STRAND_BIND(HLFreeFileSpecRef);
    auto* name2Spec = STRAND_BIND(HLName2FileSpec);
    auto* specName = STRAND_BIND(HLFileSpec2Name);
    auto* specFullName = STRAND_BIND(HLFileSpec2FullName);

    HLFileSpecRef spec = newSpec();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(name2Spec(spec, "C:\\Profiles\\\\abcdef.icc"), spec);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    specName(spec, buffer, 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[5], 'x');
    specName(spec, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abcdef.icc");
    specFullName(spec, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:/Profiles/abcdef.icc");
    specFullName(spec, buffer, 1);
    EXPECT_STREQ(buffer, "");

    // UTF-8 stays as it is; text that is no UTF-8 is taken as Latin-1.
    name2Spec(spec, "/tmp/K\xC3\xB6ln.icc");
    specName(spec, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "K\xC3\xB6ln.icc");
    name2Spec(spec, "/tmp/K\xF6ln.icc");
    specName(spec, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "K\xC3\xB6ln.icc");

    // Nothing to name: an empty text; no buffer: nothing written.
    std::memset(buffer, 'x', sizeof buffer);
    specName(nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    specFullName(spec, nullptr, 10);
    EXPECT_EQ(name2Spec(nullptr, "/tmp/a.icc"), nullptr);
    freeSpec(spec);
    freeSpec(nullptr);
}

TEST_F(StrandmereCMM, MemoryBlocksGoBackToTheEngine)
{
    void* block = STRAND_BIND(HLNewMemory)(100);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 100);
    STRAND_BIND(HLFreeMemory)(block);
    STRAND_BIND(HLFreeMemory)(nullptr);
    EXPECT_EQ(STRAND_BIND(HLNewMemory)(-1), nullptr);
}
