// The device-link table and multicolour link exports, called through the loaded library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/Utilities/HLMCMergeTrafo.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "StrandEngineLibrary.h"

namespace {

constexpr uint32_t kStrandLinkCMYK = 0x434D594B;  // 'CMYK'
constexpr uint32_t kStrandLink5CLR = 0x35434C52;  // '5CLR'
constexpr uint32_t kStrandLink6CLR = 0x36434C52;  // '6CLR'

// CMYK to CMYK: each ink printed a little lighter, black fuller.
int32_t StrandLinkPressCallback(const double* input, double* output, void*)
{
    for (int i = 0; i < 3; ++i)
        output[i] = 0.8 * input[i] + 5;
    output[3] = 100 * std::pow(input[3] / 100, 0.7);
    return 0;
}

// CMYK and extra inks to CMYK: the extra inks darken every channel by their share; without them
// the colour is halved, so that a member run on an extra value of 0 shows.
int32_t StrandLinkExtraInkCallback(const double* input, double* output, void* user)
{
    const int extras = *static_cast<const int*>(user);
    double extra = 0;
    for (int i = 0; i < extras; ++i)
        extra += input[4 + i];
    for (int i = 0; i < 4; ++i)
        output[i] = std::min(100.0, 0.5 * input[i] + extra);
    return 0;
}

int32_t StrandLinkStopAt5(int32_t, int32_t, int32_t)
{
    return 5;
}

uint16_t StrandLinkCode(double percent)
{
    return static_cast<uint16_t>(std::lround(percent / 100 * 65535));
}

// The grid points of the members of a multicolour link handle made by the loaded library.
std::vector<int32_t> StrandMemberGrids(HLTrafoRef handle)
{
    auto* merge = static_cast<HLMCMergeLinkGenericTrafo*>(
        static_cast<HLSMXTrafo*>(handle)->GetObject()->DynamicCast("HLMCMergeLinkGenericTrafo"));
    std::vector<int32_t> grids;
    for (int32_t i = 0; merge && i < merge->GetCount(); ++i)
        grids.push_back(static_cast<HLLinkGenericTrafo*>(merge->GetMember(i))->GetGridPoints());
    return grids;
}

}  // namespace

class StrandmereLink : public StrandEngineLibrary
{
protected:
    HLTrafoRef PressTrafo() { return STRAND_BIND(HLNewCustomTrafoRef)(4, 4, kStrandLinkCMYK, kStrandLinkCMYK, StrandLinkPressCallback, nullptr); }

    std::vector<unsigned char> LinkBytes(HLTrafoRef link)
    {
        uint32_t size = 0;
        EXPECT_EQ(STRAND_BIND(HLSaveLink16ToMemory)(link, nullptr, 0, &size), 0);
        std::vector<unsigned char> bytes(size);
        EXPECT_EQ(STRAND_BIND(HLSaveLink16ToMemory)(link, bytes.data(), size, &size), 0);
        return bytes;
    }
};

TEST_F(StrandmereLink, TablesOfBothDepthsSampleSaveAndLoadAlike)
{
    HLTrafoRef press = PressTrafo();
    HLTrafoRef link8 = STRAND_BIND(HLNewHLLink8Ref)();
    ASSERT_NE(link8, nullptr);
    ASSERT_EQ(STRAND_BIND(HLColorTrafo2Link16)(link8, press, 3), 0);
    const size_t size9 = LinkBytes(link8).size();
    ASSERT_EQ(STRAND_BIND(HLColorTrafo2Link8)(link8, press, 4), 0);
    const std::vector<unsigned char> bytes = LinkBytes(link8);
    // Quality 4 samples 17 points a channel: 17^4 nodes of four 16-bit outputs more than 9^4.
    EXPECT_EQ(bytes.size() - size9, size_t(17 * 17 * 17 * 17 - 9 * 9 * 9 * 9) * 8);
    // Quality 0 leaves the grid to the table of grid sizes: 11 points for four inputs.
    HLTrafoRef levelZero = STRAND_BIND(HLNewHLLink16Ref)();
    ASSERT_EQ(STRAND_BIND(HLColorTrafo2Link16)(levelZero, press, 0), 0);
    EXPECT_EQ(LinkBytes(levelZero).size() - size9, size_t(11 * 11 * 11 * 11 - 9 * 9 * 9 * 9) * 8);
    STRAND_BIND(HLFreeHLLink16Ref)(levelZero);
    // A quality above 6 asks more points than a table holds.
    HLTrafoRef tooFine = STRAND_BIND(HLNewHLLink16Ref)();
    EXPECT_EQ(STRAND_BIND(HLColorTrafo2Link16)(tooFine, press, 7), 3);
    STRAND_BIND(HLFreeHLLink16Ref)(tooFine);

    // Memory: nothing asked, the size, one byte short, the bytes.
    uint32_t written = 0;
    EXPECT_EQ(STRAND_BIND(HLSaveLink16ToMemory)(link8, nullptr, 0, nullptr), 0);
    std::vector<unsigned char> shortBuffer(bytes.size() - 1);
    EXPECT_EQ(STRAND_BIND(HLSaveLink8ToMemory)(link8, shortBuffer.data(), uint32_t(shortBuffer.size()), &written), 6);
    EXPECT_EQ(written, bytes.size());

    // A file of the 8-bit export loads through the 16-bit one and converts the same; it holds the
    // memory form's bytes, also over a longer file that was there before.
    HLScratchFolder scratch;
    const std::string path = scratch.Path("press.lnk");
    std::ofstream(path) << std::string(bytes.size() + 5000, 'x');
    HLFileSpecRef spec = STRAND_BIND(HLName2FileSpec)(STRAND_BIND(HLNewFileSpecRef)(), path.c_str());
    ASSERT_EQ(STRAND_BIND(HLSaveLink8)(link8, spec), 0);
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> fileBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(fileBytes, bytes);
    HLTrafoRef link16 = STRAND_BIND(HLNewHLLink16Ref)();
    ASSERT_EQ(STRAND_BIND(HLLoadLink16)(link16, spec), 0);
    HLTrafoRef fromMemory = STRAND_BIND(HLNewHLLink16Ref)();
    ASSERT_EQ(STRAND_BIND(HLLoadLink8FromMemory)(fromMemory, bytes.data(), int32_t(bytes.size())), 0);
    const double in[4] = {33, 47, 12, 61};
    double a[4], b[4], c[4], exact[4];
    ASSERT_EQ(STRAND_BIND(HLDoTrafo)(link8, in, a), 0);
    ASSERT_EQ(STRAND_BIND(HLDoTrafo)(link16, in, b), 0);
    ASSERT_EQ(STRAND_BIND(HLDoTrafo)(fromMemory, in, c), 0);
    StrandLinkPressCallback(in, exact, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i], b[i]) << i;
        EXPECT_EQ(a[i], c[i]) << i;
        EXPECT_NEAR(a[i], exact[i], 0.5) << i;
    }

    // Handles without a link answer 3; the class checks leave no error record.
    HLTrafoRef identity = STRAND_BIND(HLNewHLTrafoRef)();
    char before[256] = {}, after[256] = {};
    ASSERT_EQ(STRAND_BIND(HLLoadLink16FromMemory)(link16, bytes.data(), 0), 3);
    ASSERT_EQ(STRAND_BIND(HLStrandmereGetInfo)("LastErrorString", before, sizeof before), 0);
    EXPECT_EQ(STRAND_BIND(HLColorTrafo2Link16)(identity, press, 4), 3);
    EXPECT_EQ(STRAND_BIND(HLSaveLink16)(identity, spec), 3);
    EXPECT_EQ(STRAND_BIND(HLLoadLink8)(identity, spec), 3);
    ASSERT_EQ(STRAND_BIND(HLStrandmereGetInfo)("LastErrorString", after, sizeof after), 0);
    EXPECT_STREQ(after, before);
    EXPECT_EQ(STRAND_BIND(HLSaveLink16)(link16, nullptr), 3);
    EXPECT_EQ(STRAND_BIND(HLColorTrafo2Link16)(link16, nullptr, 4), 3);
    EXPECT_EQ(STRAND_BIND(HLSaveLink16ToMemory)(identity, nullptr, 0, &written), 3);
    EXPECT_EQ(STRAND_BIND(HLLoadLink16FromMemory)(link16, nullptr, 10), 3);
    // The failed loads kept the table.
    ASSERT_EQ(STRAND_BIND(HLDoTrafo)(link16, in, b), 0);
    EXPECT_EQ(a[0], b[0]);

    for (HLTrafoRef h : {press, identity})
        STRAND_BIND(HLFreeHLTrafoRef)(h);
    STRAND_BIND(HLFreeHLLink8Ref)(link8);
    STRAND_BIND(HLFreeHLLink16Ref)(link16);
    STRAND_BIND(HLFreeHLLink16Ref)(fromMemory);
    STRAND_BIND(HLFreeFileSpecRef)(spec);
}

TEST_F(StrandmereLink, PixelsConvertInterleavedAndPlanar)
{
    HLTrafoRef press = PressTrafo();
    HLTrafoRef link = STRAND_BIND(HLNewHLLink16Ref)();
    ASSERT_EQ(STRAND_BIND(HLColorTrafo2Link16)(link, press, 4), 0);
    // CMYK and an alpha sample on both sides.
    const int n = 3;
    const double colors[n][4] = {{0, 0, 0, 0}, {25, 50, 75, 10}, {100, 30, 0, 90}};
    std::vector<uint16_t> in(n * 5), out(n * 5, 0xABCD);
    for (int p = 0; p < n; ++p) {
        for (int c = 0; c < 4; ++c)
            in[p * 5 + c] = StrandLinkCode(colors[p][c]);
        in[p * 5 + 4] = uint16_t(1000 + p);
    }
    ASSERT_EQ(STRAND_BIND(HLLink16Match)(link, n, in.data(), out.data(), 1, 1, nullptr, 0), 0);
    for (int p = 0; p < n; ++p) {
        double exact[4];
        ASSERT_EQ(STRAND_BIND(HLDoTrafo)(link, colors[p], exact), 0);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[p * 5 + c], StrandLinkCode(exact[c]), 1) << p << " " << c;
        EXPECT_EQ(out[p * 5 + 4], 0xABCD);
        EXPECT_EQ(in[p * 5 + 4], 1000 + p);
    }

    // Planes whose samples lie two apart give the same pixels.
    std::vector<uint16_t> planesIn(4 * n * 2), planesOut(4 * n * 2);
    const void* inPlanes[4];
    void* outPlanes[4];
    for (int c = 0; c < 4; ++c) {
        for (int p = 0; p < n; ++p)
            planesIn[c * n * 2 + p * 2] = in[p * 5 + c];
        inPlanes[c] = &planesIn[c * n * 2];
        outPlanes[c] = &planesOut[c * n * 2];
    }
    ASSERT_EQ(STRAND_BIND(HLLink16MatchPlanes)(link, n, inPlanes, outPlanes, 2, 2, nullptr, 0), 0);
    for (int c = 0; c < 4; ++c)
        for (int p = 0; p < n; ++p)
            EXPECT_EQ(planesOut[c * n * 2 + p * 2], out[p * 5 + c]) << p << " " << c;

    // 8-bit pixels need a transform that converts them; a callback's answer stops the loop.
    HLTrafoRef identity = STRAND_BIND(HLNewHLTrafoRef)();
    uint8_t bytes[8] = {};
    EXPECT_EQ(STRAND_BIND(HLLink8Match)(identity, 2, bytes, bytes, 0, 0, nullptr, 0), 3);
    EXPECT_EQ(STRAND_BIND(HLLink8Match)(link, 2, bytes, bytes, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(STRAND_BIND(HLLink8MatchPlanes)(identity, 1, nullptr, nullptr, 1, 1, nullptr, 0), 3);
    const int many = 70000;
    std::vector<uint16_t> large(many * 4), largeOut(many * 4);
    for (int i = 0; i < many * 4; ++i)
        large[i] = uint16_t(i * 7);
    EXPECT_EQ(STRAND_BIND(HLLink16Match)(link, many, large.data(), largeOut.data(), 0, 0, StrandLinkStopAt5, 0), 5);
    // The export adds no heap request per pixel: a long row costs what one pixel does.
    auto* match = STRAND_BIND(HLLink16Match);
    const int32_t onePixel = HLAllocationsDuring([&] { match(link, 1, large.data(), largeOut.data(), 0, 0, nullptr, 0); });
    const int32_t manyPixels =
        HLAllocationsDuring([&] { match(link, 60000, large.data(), largeOut.data(), 0, 0, nullptr, 0); });
    EXPECT_EQ(manyPixels, onePixel);

    for (HLTrafoRef h : {press, identity, link})
        STRAND_BIND(HLFreeHLTrafoRef)(h);
}

TEST_F(StrandmereLink, MulticolourLinksFoldExtraInksIntoTheBaseLink)
{
    static int one = 1, two = 2;
    HLTrafoRef base = PressTrafo();
    HLTrafoRef plusOne = STRAND_BIND(HLNewCustomTrafoRef)(5, 4, kStrandLink5CLR, kStrandLinkCMYK, StrandLinkExtraInkCallback, &one);
    HLTrafoRef plusTwo = STRAND_BIND(HLNewCustomTrafoRef)(6, 4, kStrandLink6CLR, kStrandLinkCMYK, StrandLinkExtraInkCallback, &two);
    HLTrafoRef mc = STRAND_BIND(HLNewHLMCLink16Ref)();
    ASSERT_NE(mc, nullptr);
    const HLTrafoRef members[] = {base, plusOne, plusTwo};
    const int32_t qualities[] = {3, 3, 3};
    ASSERT_EQ(STRAND_BIND(HLDLTrafos2MCLink16)(mc, 3, members, qualities), 0);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcDim)(mc), 7);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoDstDim)(mc), 4);
    EXPECT_EQ(StrandMemberGrids(mc), (std::vector<int32_t>{9, 9, 9}));

    // Two pixels; the last two extra inks are 0 in both, so their member is skipped and does not
    // halve the colours.
    const uint16_t in[2 * 7] = {StrandLinkCode(20), StrandLinkCode(40), StrandLinkCode(60), StrandLinkCode(10),
                                StrandLinkCode(10), 0, 0,
                                StrandLinkCode(50), 0, 0, 0, 0, 0, 0};
    uint16_t out[2 * 4] = {};
    ASSERT_EQ(STRAND_BIND(HLLink16Match)(mc, 2, in, out, 0, 0, nullptr, 0), 0);
    double cmyk[4] = {20, 40, 60, 10}, first[4], second[5], expected[4];
    StrandLinkPressCallback(cmyk, first, nullptr);
    for (int c = 0; c < 4; ++c)
        second[c] = first[c];
    second[4] = 10;
    StrandLinkExtraInkCallback(second, expected, &one);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(out[c] / 65535.0 * 100, expected[c], 1.0) << c;
    // The first extra ink is set in the run, so its member runs on the second pixel too.
    const double plain[4] = {50, 0, 0, 0};
    StrandLinkPressCallback(plain, first, nullptr);
    EXPECT_NEAR(out[4] / 65535.0 * 100, 0.5 * first[0], 1.0);

    // Without qualities the grid table decides; a link of another output count ends the fill.
    ASSERT_EQ(STRAND_BIND(HLDLTrafos2MCLink8)(mc, 2, members, nullptr), 0);
    const std::vector<int32_t> defaults = StrandMemberGrids(mc);
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0], 11);
    HLTrafoRef toLab = STRAND_BIND(HLNewCustomTrafoRef)(0, 0, kStrandLinkCMYK, 0x4C616220, nullptr, nullptr);
    const HLTrafoRef mixed[] = {base, toLab, plusOne};
    EXPECT_EQ(STRAND_BIND(HLDLTrafos2MCLink16)(mc, 3, mixed, qualities), 34);
    EXPECT_EQ(StrandMemberGrids(mc), (std::vector<int32_t>{9}));
    EXPECT_EQ(STRAND_BIND(HLDLTrafos2MCLink16)(mc, 0, mixed, nullptr), 0);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcDim)(mc), 0);
    EXPECT_EQ(STRAND_BIND(HLDLTrafos2MCLink16)(mc, 1, nullptr, nullptr), 3);
    EXPECT_EQ(STRAND_BIND(HLDLTrafos2MCLink16)(base, 1, members, nullptr), 3);

    for (HLTrafoRef h : {base, plusOne, plusTwo, toLab, mc})
        STRAND_BIND(HLFreeHLTrafoRef)(h);
}

TEST_F(StrandmereLink, MulticolourLinksFromDeviceLinkProfiles)
{
    // Two CMYK to CMYK device links: the fixture's conversion round trip, written in-process.
    HLScratchFolder scratch;
    std::string paths[2];
    for (int k = 0; k < 2; ++k) {
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        HLICCHeader* header = profile->GetHeader();
        header->deviceClass = HLICCSig("link");
        header->colorSpace = HLColorTypes::kCMYK;
        header->pcs = HLColorTypes::kCMYK;
        profile->SetDescription("link");
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        chain->Append(new HLDefaultColorTrafo(HLColorTypes::kCMYK, HLColorTypes::kCMYK), true);
        HLFixtureAddTable(*profile, HLICCSig("A2B0"), 4, 4, 5, HLColorTypes::kCMYK, HLColorTypes::kCMYK, chain.Get());
        paths[k] = scratch.Path(k == 0 ? "a.icc" : "b.icc");
        profile->WriteToFile(HLFileSpec(paths[k].c_str()), kHLICCWriteVersion4, true, true);
    }
    HLFileSpecRef a = STRAND_BIND(HLName2FileSpec)(STRAND_BIND(HLNewFileSpecRef)(), paths[0].c_str());
    HLFileSpecRef b = STRAND_BIND(HLName2FileSpec)(STRAND_BIND(HLNewFileSpecRef)(), paths[1].c_str());
    HLTrafoRef mc = STRAND_BIND(HLNewHLMCLink8Ref)();
    // The quality entries follow the files given, not the array's places.
    const HLFileSpecRef specs[] = {a, nullptr, b};
    const int32_t qualities[] = {4, 3, 2};
    ASSERT_EQ(STRAND_BIND(HLDLProfiles2MCLink16)(mc, 3, specs, qualities), 0);
    EXPECT_EQ(StrandMemberGrids(mc), (std::vector<int32_t>{17, 9}));
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcDim)(mc), 4);

    // Nothing collected: 3, and the members stay.
    const HLFileSpecRef none[] = {nullptr, nullptr};
    EXPECT_EQ(STRAND_BIND(HLDLProfiles2MCLink8)(mc, 2, none, qualities), 3);
    EXPECT_EQ(STRAND_BIND(HLDLProfiles2MCLink16)(mc, 0, specs, qualities), 3);
    EXPECT_EQ(StrandMemberGrids(mc), (std::vector<int32_t>{17, 9}));
    // A file that cannot be read leaves the link as it was.
    HLFileSpecRef missing = STRAND_BIND(HLName2FileSpec)(STRAND_BIND(HLNewFileSpecRef)(), scratch.Path("none.icc").c_str());
    const HLFileSpecRef broken[] = {missing};
    EXPECT_NE(STRAND_BIND(HLDLProfiles2MCLink16)(mc, 1, broken, nullptr), 0);
    EXPECT_EQ(StrandMemberGrids(mc), (std::vector<int32_t>{17, 9}));
    EXPECT_EQ(STRAND_BIND(HLDLProfiles2MCLink16)(nullptr, 1, specs, nullptr), 3);

    STRAND_BIND(HLFreeHLTrafoRef)(mc);
    for (HLFileSpecRef s : {a, b, missing})
        STRAND_BIND(HLFreeFileSpecRef)(s);
}
