/*
 * Builds links from test transforms and checks that the sampled tables answer like their source.
 * BuildFromTrafo samples a function-based model on a grid, and the link is then read through
 * DoTrafo for single colours or the ConvertImage calls for pixels. Depending on the options, the
 * grid is filled during the build or as pixels touch its nodes, and the source transforms are held
 * until the nodes are complete. Other tests write links to buffers and files and expect equal
 * results after reading, or an error for data that does not belong together.
 */
#include "HLColor/HLLinkGenericTrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"

namespace {

// A typed transform from a function of the values.
class LinkTrafoTestFunction : public HLColorTypeTrafo
{
public:
    using Function = std::function<void(const HLVector&, HLVector&)>;
    LinkTrafoTestFunction(HLColorType src, HLColorType dst, Function f) : src_(src), dst_(dst), f_(std::move(f)) {}
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return dst_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(HLColorTypeChannels(dst_), dst_);
        f_(in, out);
        return out;
    }

private:
    HLColorType src_;
    HLColorType dst_;
    Function f_;
};

// A smooth CMYK print model in Lab.
void LinkTrafoTestPrint(const HLVector& in, HLVector& out)
{
    // Inks run from 0 to 100 and are scaled to 0 to 1. No ink gives 95, 0, 0, and full black alone
    // gives 95 * 0.15 = 14.25 as the first value. The products of inks keep the model from being
    // linear, so interpolation error shows.
    const double c = in.At(0) / 100, m = in.At(1) / 100, y = in.At(2) / 100, k = in.At(3) / 100;
    out[0] = 95 * (1 - 0.55 * c - 0.45 * m - 0.1 * y + 0.1 * c * m) * (1 - 0.85 * k);
    out[1] = -30 * c + 60 * m - 8 * y + 5 * c * y;
    out[2] = -45 * c - 10 * m + 80 * y - 10 * m * y;
}

// A mixing CMYK to CMYK conversion.
void LinkTrafoTestMix(const HLVector& in, HLVector& out)
{
    out[0] = 0.8 * in.At(0) + 0.1 * in.At(1) + 0.001 * in.At(0) * in.At(3);
    out[1] = 0.9 * in.At(1) + 0.05 * in.At(2);
    out[2] = 0.85 * in.At(2) + 0.002 * in.At(0) * in.At(1);
    // A tenth of the smallest of the first three inks is added to the fourth: 40, 60, 80 and 10
    // give 14. The cap holds the sum at 100 when the fourth ink is already full.
    out[3] = std::min(100.0, in.At(3) + 0.1 * std::min(in.At(0), std::min(in.At(1), in.At(2))));
}

HLObjectPtr<HLTrafo> LinkTrafoTestMaker(HLColorType src, HLColorType dst, LinkTrafoTestFunction::Function f)
{
    return HLObjectPtr<HLTrafo>(new LinkTrafoTestFunction(src, dst, std::move(f)), true);
}

HLObjectPtr<HLTrafo> LinkTrafoTestCurves(HLColorType type, double gamma)
{
    auto* curves = new HLColorLinearization(type);
    curves->SetGamma(gamma);
    return HLObjectPtr<HLTrafo>(curves, true);
}

// Options left at 0 defer to the global LinkDefaultOptions, while 1 asks for a link that fills its
// nodes on demand.
HLObjectPtr<HLLinkGenericTrafo> LinkTrafoTestBuild(HLTrafo* source, int32_t quality, int32_t options = 0)
{
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(source, quality, options, nullptr);
    return link;
}

HLVector LinkTrafoTestCMYK(double c, double m, double y, double k)
{
    HLVector v(4, HLColorTypes::kCMYK, c, m, y, k);
    return v;
}

}  // namespace

TEST(HLLinkGenericTrafo, NamesAndChannelInfo)
{
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    EXPECT_STREQ(link->GetClassName(), "HLLinkGenericTrafo");
    EXPECT_EQ(link->DynamicCast("HLLinkGenericTrafo"), static_cast<HLCastBase*>(link.GetPtr()));
    EXPECT_NE(link->DynamicCast("HLLutTrafo"), nullptr);
    EXPECT_EQ(link->GetChannelInfo(5), 1);
    EXPECT_EQ(link->GetSrcDim(), 0);
    EXPECT_EQ(link->GetSampleMode(), 16);
}

TEST(HLLinkGenericTrafo, GridFollowsQualityAndTheSourcesOwnTable)
{
    auto mix = LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kCMYK, LinkTrafoTestMix);
    // Four inputs get 11 points at quality 0, or 11^4 = 14641 nodes; an exponent of 4 stands for
    // 2^4 + 1 = 17 points.
    EXPECT_EQ(LinkTrafoTestBuild(mix.GetPtr(), 0)->GetGridPoints(), 11);
    EXPECT_EQ(LinkTrafoTestBuild(mix.GetPtr(), HLGridPointsFromExponent(4))->GetGridPoints(), 17);
    // A source read from a 17-point table keeps its grid at the standard level.
    auto own = LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kCMYK, LinkTrafoTestMix);
    // Key 2 carries the size of the table a source came from, and it replaces the 11 points that
    // quality 0 gave the same function above.
    own->SetChannelInfo(2, 17);
    auto fromTable = LinkTrafoTestBuild(own.GetPtr(), 0);
    EXPECT_EQ(fromTable->GetGridPoints(), 17);
    EXPECT_EQ(fromTable->GetGridSize(0), 17);
    EXPECT_EQ(Raised([&] { HLLinkGenericTrafo().BuildFromTrafo(nullptr, 0, 0, nullptr); }).GetCode(), ArgErr);
}

TEST(HLLinkGenericTrafo, LinkFollowsItsSourceChain)
{
    // Curves, a print model and nothing after: the curves become the input tables.
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    // The temporary pointer lets go at the end of the statement, so with false the list must keep
    // a reference of its own.
    chain->Append(LinkTrafoTestCurves(HLColorTypes::kCMYK, 1.8).GetPtr(), false);
    chain->Append(LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kLab, LinkTrafoTestPrint).GetPtr(), false);
    auto link = LinkTrafoTestBuild(chain.GetPtr(), 17);
    EXPECT_EQ(link->GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(link->GetDstType(0), HLColorTypes::kLab);
    EXPECT_TRUE(link->GetUseInputTables());
    EXPECT_FALSE(link->GetUseOutputTables());
    ASSERT_NE(link->GetInputLinearization(), nullptr);
    EXPECT_NEAR(link->GetInputLinearization()->GetCurve(0).Apply(0.5), std::pow(0.5, 1.8), 0.003);
    EXPECT_TRUE(link->IsComplete());
    EXPECT_EQ(link->GetTableList(), nullptr);
    double worst = 0;
    for (int32_t i = 0; i < 300; ++i) {
        // 101 is prime, so each multiplier runs through the inks 0 to 100 in its own order: i = 1
        // gives 37, 53, 71, 13 and i = 3 gives 10, 58, 11, 39. The colours are scattered yet
        // repeatable.
        const HLVector in = LinkTrafoTestCMYK((i * 37) % 101, (i * 53) % 101, (i * 71) % 101, (i * 13) % 101);
        const HLVector expected = chain->DoTrafo(in);
        const HLVector got = link->DoTrafo(in);
        ASSERT_EQ(got.GetColorType(), HLColorTypes::kLab);
        for (int32_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::fabs(got.At(c) - expected.At(c)));
    }
    EXPECT_LT(worst, 0.6);
    EXPECT_EQ(Raised([&] { link->DoTrafo(HLVector(3, HLColorTypes::kCMY, 1, 2, 3)); }).GetCode(), DimMismatch);
}

TEST(HLLinkGenericTrafo, EightBitSampleModeGivesThePixelsValue)
{
    auto print = LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kLab, LinkTrafoTestPrint);
    auto link = LinkTrafoTestBuild(print.GetPtr(), 9);
    const HLVector in = LinkTrafoTestCMYK(33.3, 12.5, 80, 4);
    const HLVector lo8 = HLMinColorOfTypeEncoded(HLColorTypes::kCMYK, 1), hi8 = HLMaxColorOfTypeEncoded(HLColorTypes::kCMYK, 1);
    uint8_t pixel[4];
    in.ToBytes(pixel, lo8, hi8);
    // The pixel is converted in place: four ink bytes go in and three Lab bytes come out in the
    // same array. The encoding of 1 on both sides has to match the ranges that pack and unpack the
    // bytes.
    link->ConvertImage8(1, 1, pixel, pixel, 1, 1, nullptr);
    HLVector expected;
    expected.FromBytes(pixel, HLMinColorOfTypeEncoded(HLColorTypes::kLab, 1), HLMaxColorOfTypeEncoded(HLColorTypes::kLab, 1));
    // Mode 8 takes a single colour through the same byte rounding as a pixel, so the values must
    // agree exactly, not just closely.
    link->SetSampleMode(8);
    const HLVector got = link->DoTrafo(in);
    ASSERT_EQ(got.GetDim(), 3);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_DOUBLE_EQ(got.At(c), expected.At(c)) << c;
    // 8 bits in, 16 bits out lies between the two.
    link->SetSampleMode(816);
    link->SetSampleMode(16);
    const HLVector exact = print->DoTrafo(in);
    link->SetSampleMode(816);
    const HLVector mixed = link->DoTrafo(in);
    EXPECT_NEAR(mixed.At(0), exact.At(0), 1.5);
}

TEST(HLLinkGenericTrafo, DefaultOptionsDecideWhenTheListsGo)
{
    auto mix = LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kCMYK, LinkTrafoTestMix);
    {
        auto link = LinkTrafoTestBuild(mix.GetPtr(), 5);
        EXPECT_TRUE(link->IsComplete());
        EXPECT_EQ(link->GetTableList(), nullptr);
    }
    // The global is read during the build, so it can be removed right after; leaving it set would
    // make links of later tests lazy.
    HLSetGlobalInt(HLString("LinkDefaultOptions"), 1);
    auto lazy = LinkTrafoTestBuild(mix.GetPtr(), 5);
    HLRemoveGlobal(HLString("LinkDefaultOptions"));
    EXPECT_FALSE(lazy->IsComplete());
    EXPECT_NE(lazy->GetTableList(), nullptr);
    // Every node's own coordinates, converted as pixels, touch every node.
    std::vector<uint16_t> pixels;
    // The base-5 digits of n pick one node position per channel: n = 7 has the digits 2, 1, 0, 0.
    // Counting through 5^4 = 625 values gives each combination once.
    for (int32_t n = 0; n < lazy->HLLinkGeneric::GetNodeCount(); ++n)
        for (int32_t c = 0, rest = n; c < 4; ++c, rest /= 5)
            pixels.push_back(static_cast<uint16_t>(lazy->GetNodeCoordinate(rest % 5)));
    std::vector<uint16_t> out(pixels.size());
    lazy->ConvertImage16(625, 1, pixels.data(), out.data(), 0, 0, nullptr);
    EXPECT_TRUE(lazy->IsComplete());
    EXPECT_EQ(lazy->GetTableList(), nullptr);
    // Built with the global gone, this link is filled at once; equal pixels show that the time of
    // filling does not alter a node.
    auto full = LinkTrafoTestBuild(mix.GetPtr(), 5);
    std::vector<uint16_t> expected(pixels.size());
    full->ConvertImage16(625, 1, pixels.data(), expected.data(), 0, 0, nullptr);
    EXPECT_EQ(out, expected);
}

TEST(HLLinkGenericTrafo, TwoThreadsOnALazyLink)
{
    auto print = LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kLab, LinkTrafoTestPrint);
    // Option 1 leaves nodes unfilled, so both threads may have to fill them in the shared link
    // while the other is reading.
    auto link = LinkTrafoTestBuild(print.GetPtr(), 9, 1);
    std::vector<uint16_t> pixels;
    // The largest product, 79999 * 7919 = 633512081, still fits into int32_t. Because 7919 is odd,
    // the low 16 bits run through all 65536 values before they repeat.
    for (int32_t k = 0; k < 20000 * 4; ++k)
        pixels.push_back(static_cast<uint16_t>((k * 7919) & 0xFFFF));
    std::vector<uint16_t> a(20000 * 3), b(20000 * 3);
    std::thread first([&] { link->ConvertImage16(20000, 1, pixels.data(), a.data(), 0, 0, nullptr); });
    std::thread second([&] { link->ConvertImage16(20000, 1, pixels.data(), b.data(), 0, 0, nullptr); });
    // Both threads must end before the arrays are compared and before the captured link and
    // vectors go out of scope.
    first.join();
    second.join();
    EXPECT_EQ(a, b);
}

TEST(HLLinkGenericTrafo, ALinkSourceIsCopiedOrResampled)
{
    auto print = LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kLab, LinkTrafoTestPrint);
    auto fine = LinkTrafoTestBuild(print.GetPtr(), 17);
    auto same = LinkTrafoTestBuild(fine.GetPtr(), 17);
    // The 8 steps of the coarse grid go evenly into the 16 of the source, so its nodes can lie on
    // source nodes and the tolerance is for colours in between. At equal size the values must
    // match exactly.
    auto coarse = LinkTrafoTestBuild(fine.GetPtr(), 9);
    EXPECT_EQ(same->GetGridPoints(), 17);
    EXPECT_EQ(coarse->GetGridPoints(), 9);
    EXPECT_EQ(coarse->GetDstType(0), HLColorTypes::kLab);
    for (int32_t i = 0; i < 50; ++i) {
        const HLVector in = LinkTrafoTestCMYK((i * 37) % 101, (i * 53) % 101, (i * 71) % 101, (i * 13) % 101);
        const HLVector f = fine->DoTrafo(in);
        EXPECT_EQ(same->DoTrafo(in), f);
        const HLVector c = coarse->DoTrafo(in);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(c.At(k), f.At(k), 1.5) << i;
    }
}

TEST(HLLinkGenericTrafo, StreamRoundTrip)
{
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kLab, LinkTrafoTestPrint).GetPtr(), false);
    auto link = LinkTrafoTestBuild(chain.GetPtr(), 9);
    HLBuffer buffer;
    link->Write(&buffer);
    uint32_t size = 0;
    const uint8_t* bytes = buffer.GetData(&size);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0x42, 0x45, 0x47, 0x54, 0x42, 0x4E, 0x47, 0x4C}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + size - 4, bytes + size), (std::vector<uint8_t>{0x45, 0x45, 0x47, 0x54}));
    // Skips what precedes the vectors: 4 + 40 bytes, 8704 for each of 4 inputs, 12288 for each of
    // 3 outputs, and 9^4 nodes of three 16-bit values, 111090 bytes in total. The closing 4 bytes
    // are left off as well.
    const std::string text(reinterpret_cast<const char*>(bytes) + 4 + 40 + 8704 * 4 + 12288 * 3 + 9 * 9 * 9 * 9 * 6,
                           reinterpret_cast<const char*>(bytes) + size - 4);
    EXPECT_EQ(text.substr(0, 7), "DIM  4\n");
    EXPECT_NE(text.find("TYPE 1129142603\nBEGIN_DATA\n0.000000\t0.000000"), std::string::npos);
    HLBuffer reading(bytes, size);
    HLObjectPtr<HLLinkGenericTrafo> copy(new HLLinkGenericTrafo(), true);
    copy->Read(&reading);
    EXPECT_EQ(copy->GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(copy->GetDstType(0), HLColorTypes::kLab);
    EXPECT_EQ(copy->GetGridSize(0), 9);
    for (int32_t i = 0; i < 30; ++i) {
        const HLVector in = LinkTrafoTestCMYK((i * 37) % 101, (i * 53) % 101, (i * 71) % 101, (i * 13) % 101);
        EXPECT_EQ(copy->DoTrafo(in), link->DoTrafo(in)) << i;
    }
    // A bare table block, or vectors that do not fit the table, are no link.
    HLBuffer table(bytes + 4, size - 4);
    EXPECT_EQ(Raised([&] { copy->Read(&table); }).GetCode(), FormatErr);
    // The table of this link with the vectors of a three-input one.
    auto rgb = LinkTrafoTestMaker(HLColorTypes::kRGB, HLColorTypes::kLab, [](const HLVector& in, HLVector& out) {
        for (int32_t c = 0; c < 3; ++c)
            out[c] = in.At(c) / 2.55;
    });
    HLBuffer other;
    LinkTrafoTestBuild(rgb.GetPtr(), 5)->Write(&other);
    uint32_t otherSize = 0;
    const uint8_t* otherBytes = other.GetData(&otherSize);
    const size_t tableEnd = size - 4 - text.size();
    std::vector<uint8_t> bad(bytes, bytes + tableEnd);
    // The second link has 3 inputs and 5^3 = 125 nodes, so its text begins at byte 63770. Its
    // closing bytes come along too, which leaves the differing input count as the reason for
    // refusal.
    bad.insert(bad.end(), otherBytes + 4 + 40 + 8704 * 3 + 12288 * 3 + 125 * 6, otherBytes + otherSize);
    HLBuffer wrongDim(bad.data(), static_cast<uint32_t>(bad.size()));
    EXPECT_EQ(Raised([&] { copy->Read(&wrongDim); }).GetCode(), FormatErr);
}

TEST(HLLinkGenericTrafo, LinkInRangesKeepsItsRangesThroughAFile)
{
    // An untyped model over 0..2 on three channels.
    auto model = LinkTrafoTestMaker(HLNormColorType(3), HLNormColorType(3), [](const HLVector& in, HLVector& out) {
        for (int32_t c = 0; c < 3; ++c)
            out[c] = 0.5 * in.At(c) * in.At(c) + 0.1 * in.At((c + 1) % 3);
    });
    // The upper output bound follows from the model: at inputs of 2 it gives 0.5 * 2 * 2 + 0.1 * 2
    // = 2.2, its largest value in this range.
    const HLVector lo(3, 0, 0.0, 0.0, 0.0), hi(3, 0, 2.0, 2.0, 2.0), outHi(3, 0, 2.2, 2.2, 2.2);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafoListsInRanges(nullptr, model.GetPtr(), nullptr, lo, hi, lo, outHi, 17, 0, nullptr);
    EXPECT_EQ(link->GetGridPoints(), 17);
    const HLVector probe(3, HLNormColorType(3), 1.5, 0.25, 2.0);
    const HLVector direct = model->DoTrafo(probe);
    const HLVector sampled = link->DoTrafo(probe);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(sampled.At(c), direct.At(c), 0.01) << c;
    HLBuffer buffer;
    link->Write(&buffer);
    // Writing leaves the position behind the data, so it has to go back to the start before the
    // read.
    buffer.Seek(0, kHLSeekStart);
    HLObjectPtr<HLLinkGenericTrafo> copy(new HLLinkGenericTrafo(), true);
    copy->Read(&buffer);
    EXPECT_EQ(copy->GetInputMaximum().At(0), 2.0);
    EXPECT_NEAR(copy->GetOutputMaximum().At(2), 2.2, 1e-6);
    EXPECT_EQ(copy->DoTrafo(probe), sampled);
    EXPECT_EQ(Raised([&] {
                  link->BuildFromTrafoListsInRanges(nullptr, model.GetPtr(), nullptr, HLVector(2), hi, lo, outHi, 17, 0,
                                                    nullptr);
              }).GetCode(),
              DimMismatch);
    // The middle transform is required, whereas the curve lists on either side of it may be null,
    // as in the first build.
    EXPECT_EQ(Raised([&] { link->BuildFromTrafoListsInRanges(nullptr, nullptr, nullptr, lo, hi, lo, hi, 17, 0, nullptr); })
                  .GetCode(),
              ArgErr);
}

TEST(HLLinkGenericTrafo, SingleVectorsDoNotAllocate)
{
    auto print = LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kLab, LinkTrafoTestPrint);
    auto link = LinkTrafoTestBuild(print.GetPtr(), 17);
    const HLVector in = LinkTrafoTestCMYK(20, 40, 60, 10);
    double sum = 0;
    // The counter runs just around the loop: the link and the input exist before it starts, and
    // the checks, which may allocate themselves, wait until it is off. The link was filled when
    // built, so no sampling falls into the loop.
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i)
        sum += link->DoTrafo(in).At(0);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 0);
    EXPECT_GT(sum, 0);
}

TEST(HLLinkGenericTrafo, FilesHoldTheStreamBytes)
{
    HLScratchFolder scratch;
    auto print = LinkTrafoTestMaker(HLColorTypes::kCMYK, HLColorTypes::kLab, LinkTrafoTestPrint);
    auto link = LinkTrafoTestBuild(print.GetPtr(), 5);
    // The path string ends with this statement, so the spec has to hold the text itself to be
    // usable below.
    const HLFileSpec spec(scratch.Path("link.bin").c_str());
    link->SaveToFile(&spec);
    HLBuffer buffer;
    link->Write(&buffer);
    const std::string file = HLScratchFolder::Read(scratch.Path("link.bin"));
    uint32_t size = 0;
    const uint8_t* bytes = buffer.GetData(&size);
    EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(bytes), size));
    HLObjectPtr<HLLinkGenericTrafo> copy(new HLLinkGenericTrafo(), true);
    copy->LoadFromFile(&spec);
    const HLVector in = LinkTrafoTestCMYK(10, 20, 30, 40);
    EXPECT_EQ(copy->DoTrafo(in), link->DoTrafo(in));
    const HLFileSpec missing(scratch.Path("none.bin").c_str());
    // The test asks for an error of whatever code, so that a missing file cannot pass for a loaded
    // link.
    EXPECT_NE(Raised([&] { copy->LoadFromFile(&missing); }).GetCode(), NoErr);
}
