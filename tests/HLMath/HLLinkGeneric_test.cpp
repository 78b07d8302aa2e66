/*
 * Checks a multi-dimensional interpolation table by filling its nodes from known functions and
 * comparing converted pixels with the function, with another routine, or with LittleCMS. A typical
 * test calls Setup for channels, grid and laziness, then Prepare for the curves, and only then
 * converts. Interleaved samples pass through one helper that turns them into planes with steps, so
 * the same data can drive any of the conversion routines. A call counter in the test table shows
 * when lazy nodes are computed, and global allocation counters show what a conversion or a failed
 * read allocates.
 */
#include "HLMath/HLLinkGeneric.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "HLIO/HLBuffer.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"
#include "HLIO/HLProgress.h"

namespace {

// A table whose nodes come from a function of the 16-bit coordinates, counting the calls.
class LinkGenericTestTable : public HLLinkGeneric
{
public:
    using Node = std::function<void(const uint16_t*, uint16_t*)>;
    // Without a function the table falls back on the base class's nodes, which the identity tests
    // rely on to get their input back.
    explicit LinkGenericTestTable(Node node = nullptr) : node_(std::move(node)) {}

    void ComputeNode(const uint16_t* coordinates, uint16_t* outputs) override
    {
        // Counted before the choice of source, so nodes from the function and from the base class
        // both add one.
        ++calls;
        if (node_)
            node_(coordinates, outputs);
        else
            HLLinkGeneric::ComputeNode(coordinates, outputs);
    }

    // Atomic because two threads may compute nodes of the same lazy table at once; a plain counter
    // could lose increments and hide a node computed twice.
    std::atomic<int32_t> calls{0};

private:
    Node node_;
};

// In and Out cannot both be deduced, so callers name them. The callable gets count, planes and
// steps in the order the conversion routines take them, and callers forward them as a pack with
// the progress pointer added at the end.
template <typename In, typename Out, typename Convert>
std::vector<Out> LinkGenericConvertPlanes(HLLinkGeneric& table, const std::vector<In>& in, Convert convert)
{
    const int32_t n = table.GetInputChannels();
    const int32_t m = table.GetOutputChannels();
    // The table must already have its channel counts, since this divides by the inputs. Samples
    // that do not fill a whole pixel are dropped: 8 samples with 3 inputs give 2 pixels.
    const int32_t count = static_cast<int32_t>(in.size()) / n;
    std::vector<Out> out(static_cast<size_t>(count) * m);
    // 16 inputs and 36 outputs are the largest counts Setup accepts, so fixed arrays are enough
    // for whatever table gets this far.
    const In* inPlanes[16];
    Out* outPlanes[36];
    int32_t inSteps[16];
    int32_t outSteps[36];
    for (int32_t c = 0; c < n; ++c) {
        // Plane c starts at sample c and steps over a whole pixel. With 3 inputs, channel 2 of
        // pixel 5 is read at 2 + 5 * 3 = 17.
        inPlanes[c] = in.data() + c;
        inSteps[c] = n;
    }
    for (int32_t o = 0; o < m; ++o) {
        outPlanes[o] = out.data() + o;
        outSteps[o] = m;
    }
    convert(count, inPlanes, outPlanes, inSteps, outSteps);
    return out;
}

// Interleaved 16-bit pixels through Convert16.
std::vector<uint16_t> LinkGenericConvert16(HLLinkGeneric& table, const std::vector<uint16_t>& in,
                                           HLProgress* progress = nullptr)
{
    return LinkGenericConvertPlanes<uint16_t, uint16_t>(table, in, [&](auto... a) { table.Convert16(a..., progress); });
}

// Keeps the reported fractions in call order, so a test can check both how many reports came and
// their values.
class LinkGenericCountingProgress : public HLProgress
{
public:
    void SetProgress(double fraction) override { reports.push_back(fraction); }
    std::vector<double> reports;
};

// A linear congruential generator whose unsigned arithmetic wraps modulo 2^32. The caller owns the
// state, so a fixed start value repeats the same samples on each run.
uint32_t LinkGenericRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator have short periods, so the lowest eight are dropped. 24
    // bits remain, and callers mask them to the sample width.
    return state >> 8;
}

// A smooth colour-like function of the normalised inputs, in 16-bit codes.
void LinkGenericSmooth(const uint16_t* x, uint16_t* y, int32_t n, int32_t m)
{
    // Output o depends on n and o but not on m. A five-output table therefore has the same first
    // outputs as a smaller one, which the fixed-channel test needs for its exact comparison.
    for (int32_t o = 0; o < m; ++o) {
        double v = 0.5;
        for (int32_t c = 0; c < n; ++c)
            v += 0.3 / n * std::sin(1.7 * (x[c] / 65535.0) + 0.9 * o + c) * (c == o % n ? 1.5 : 0.5);
        // The sum moves v by at most 0.3 * (1 / n + 0.5), which is 0.25 for three inputs, so v
        // stays between 0.25 and 0.75 there. The clamp thus puts no kink in the function, and it
        // keeps the cast below from wrapping if the constants change.
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        y[o] = static_cast<uint16_t>(std::lround(v * 65535));
    }
}

}  // namespace

// A quality of 2 or more is the point count itself, while 0 and -2 choose one that can depend on
// the number of inputs: 0 gives 65 points for one input, 11 for four and 5 for six.
TEST(HLLinkGeneric, SetupChoosesGridAndShift)
{
    struct Case
    {
        // A power grid has 2^shift + 1 points: 17 = 2^4 + 1. Shift 0 alone does not tell the kinds
        // apart, since 2 points are a power grid (2^0 + 1) and 11 points are not, yet both report
        // 0.
        int32_t inputs, outputs, quality, points, shift, nodes;
        bool power;
    };
    const Case cases[] = {
        {4, 4, 0, 11, 0, 14641, false}, {4, 4, -2, 17, 4, 83521, true}, {1, 3, 0, 65, 6, 65, true},
        {4, 4, 2, 2, 0, 16, true},      {3, 3, 33, 33, 5, 35937, true}, {6, 4, 0, 5, 2, 15625, true},
    };
    for (const Case& c : cases) {
        HLLinkGeneric table;
        table.Setup(c.inputs, c.outputs, c.quality, 0);
        EXPECT_EQ(table.GetGridPoints(), c.points) << c.quality;
        EXPECT_EQ(table.GetGridShift(), c.shift) << c.quality;
        EXPECT_EQ(table.GetNodeCount(), c.nodes) << c.quality;
        EXPECT_EQ(table.UsesPowerGrid(), c.power) << c.quality;
        EXPECT_TRUE(table.IsComplete());
    }
}

// The values lie just past the accepted ranges: 17 inputs, 37 outputs, 1 point and 66 points.
// Counts that are legal one by one can still be too large together: 5 inputs at 65 points need
// 65^5 * 4 * 2 bytes, over 9 GB, which raises MemFullErr instead.
TEST(HLLinkGeneric, SetupRejectsWhatTheTableCannotHold)
{
    HLLinkGeneric table;
    EXPECT_EQ(Raised([&] { table.Setup(17, 4, 0, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { table.Setup(4, 37, 0, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { table.Setup(3, 3, 1, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { table.Setup(3, 3, 66, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { table.Setup(3, 3, -7, 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { table.Setup(5, 4, 65, 0); }).GetCode(), MemFullErr);
    // 4 -> 4 at 65 points is 142,805,000 bytes, within the limit.
    table.SetupGrid(4, 4, 65, 0);
    EXPECT_EQ(table.GetNodeCount(), 65 * 65 * 65 * 65);
    // Reads the last value of the grid, so the block must really extend that far and start out as
    // zeros. The index is widened to 64 bits before the multiplication.
    EXPECT_EQ(table.GetGrid()[int64_t(table.GetNodeCount()) * 4 - 1], 0);
}

// Laziness does not follow from option value 1 being set alone: 3 contains it too and gives a
// complete table. Of the values tried, those with bit 0 set and bit 1 clear are lazy.
TEST(HLLinkGeneric, OptionsOneAndFiveAreLazy)
{
    for (int32_t options : {0, 1, 2, 3, 5}) {
        HLLinkGeneric table;
        table.Setup(3, 3, 9, options);
        EXPECT_EQ(table.IsLazy(), options == 1 || options == 5) << options;
        EXPECT_EQ(table.IsComplete(), !(options == 1 || options == 5)) << options;
    }
}

TEST(HLLinkGeneric, IdentityPowerGridKeepsNodesAndIsLinearBetween)
{
    // Three, four and five inputs are tried because the routine used depends on the number of
    // inputs.
    for (int32_t inputs : {3, 4, 5}) {
        LinkGenericTestTable table;
        table.Setup(inputs, inputs, 17, 0);
        table.Prepare(false, false, nullptr);
        std::vector<uint16_t> in;
        for (int32_t i = 0; i < 17; ++i)
            for (int32_t c = 0; c < inputs; ++c)
                in.push_back(static_cast<uint16_t>(table.GetNodeCoordinate((i + c * 5) % 17)));
        // Sample 16 * inputs is channel 0 of the last pixel, at node 16. 16 * 4096 would be 65536,
        // which does not fit in 16 bits, so the last node sits at 65535.
        EXPECT_EQ(in[16 * inputs], 65535);
        EXPECT_EQ(LinkGenericConvert16(table, in), in) << inputs;
        // Inside the cells below the last one the blend is exact; the last cell ends at 65535.
        uint32_t state = 7;
        std::vector<uint16_t> random;
        for (int32_t k = 0; k < 2000 * inputs; ++k)
            random.push_back(static_cast<uint16_t>(LinkGenericRandom(state) & 0xFFFF));
        const auto out = LinkGenericConvert16(table, random);
        for (size_t k = 0; k < random.size(); ++k) {
            // 61440 = 15 * 4096 is where the last cell starts. Its end node holds 65535 instead of
            // 65536, so the blend there rises by 4095 over 4096 codes and may come out one code
            // low.
            if (random[k] < 61440)
                ASSERT_EQ(out[k], random[k]) << inputs << " " << k;
            else
                ASSERT_NEAR(out[k], random[k], 1) << inputs << " " << k;
        }
    }
}

TEST(HLLinkGeneric, GeneralGridReachesSolidAndStaysWithinOneCode)
{
    // 11 points take the general routines, 3 inputs the one below four channels, 4 the N one.
    for (int32_t inputs : {1, 3, 4}) {
        LinkGenericTestTable table;
        table.Setup(inputs, inputs, 11, 0);
        ASSERT_FALSE(table.UsesPowerGrid());
        table.Prepare(false, false, nullptr);
        std::vector<uint16_t> in;
        // The step of 97 puts samples at many places within the cells, whose width of 65535 / 10
        // is not a whole number. The offset of 4099 per channel keeps the channels unequal, so the
        // order of their fractions matters.
        for (uint32_t v = 0; v < 65536; v += 97)
            for (int32_t c = 0; c < inputs; ++c)
                in.push_back(static_cast<uint16_t>((v + 4099 * c) % 65536));
        for (int32_t c = 0; c < inputs; ++c)
            in.push_back(65535);
        const auto out = LinkGenericConvert16(table, in);
        for (size_t k = 0; k < in.size(); ++k)
            ASSERT_NEAR(out[k], in[k], 1) << inputs << " " << k;
        // Solid must come out exactly, not just within the one code allowed above. It is the last
        // pixel appended, hence the index from the end.
        for (int32_t c = 0; c < inputs; ++c)
            EXPECT_EQ(out[out.size() - 1 - c], 65535) << inputs;
    }
}

// With the same value at each node, the result shows whether the weights add up to one. A sum
// short by 1 / 65536 would turn 65535 into a lower code. The three pixels lie inside the cell and
// at its two ends.
TEST(HLLinkGeneric, TwoPointGridOfSolidNodesGivesSolid)
{
    for (int32_t inputs : {1, 3, 4, 6}) {
        LinkGenericTestTable table([](const uint16_t*, uint16_t* y) { y[0] = 65535; });
        table.Setup(inputs, 1, 2, 0);
        table.Prepare(false, false, nullptr);
        std::vector<uint16_t> in = std::vector<uint16_t>(inputs, 12345);
        in.insert(in.end(), inputs, 65535);
        in.insert(in.end(), inputs, 0);
        EXPECT_EQ(LinkGenericConvert16(table, in), std::vector<uint16_t>(3, 65535)) << inputs;
    }
}

// Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes 32896.
// Taking the high byte undoes it without loss, which is why the 8-bit round trip can be compared
// exactly.
TEST(HLLinkGeneric, EightBitSamplesScaleBy257AndKeepTheHighByte)
{
    LinkGenericTestTable table;
    table.Setup(3, 3, 17, 0);
    table.Prepare(false, false, nullptr);
    const std::vector<uint8_t> in = {0, 128, 255, 17, 200, 1};
    const auto wide = LinkGenericConvertPlanes<uint8_t, uint16_t>(table, in, [&](auto... a) { table.Convert8To16(a..., nullptr); });
    for (size_t k = 0; k < in.size(); ++k)
        EXPECT_EQ(wide[k], in[k] * 257) << k;
    const auto narrow = LinkGenericConvertPlanes<uint8_t, uint8_t>(table, in, [&](auto... a) { table.Convert8(a..., nullptr); });
    EXPECT_EQ(narrow, in);
    // 16-bit results take their high byte: a node value of 0x12FF becomes 0x12.
    LinkGenericTestTable constant([](const uint16_t*, uint16_t* y) { y[0] = 0x12FF; });
    constant.Setup(3, 1, 9, 0);
    constant.Prepare(false, false, nullptr);
    const auto one = LinkGenericConvertPlanes<uint8_t, uint8_t>(constant, std::vector<uint8_t>{40, 50, 60},
                                                               [&](auto... a) { constant.Convert8(a..., nullptr); });
    // The low byte is cut off, not rounded: scaling 0x12FF back by 257 would give 18.9 and round
    // to 0x13.
    EXPECT_EQ(one[0], 0x12);
}

// The curves are sampled into 4096 entries per channel, so entry i stands for the code i * 65535 /
// 4095. Entry 1 is therefore code 16, and the inverting curve stores 65535 - 16 there.
TEST(HLLinkGeneric, CurvesBecomeTablesOfTheirTopTwelveBits)
{
    // Inverting curves on both sides of an identity grid: the result is the input again.
    class Inverting : public HLLinkGeneric
    {
    public:
        void InputCurves16(const uint16_t* in, uint16_t* out) override
        {
            for (int32_t c = 0; c < GetInputChannels(); ++c)
                out[c] = static_cast<uint16_t>(65535 - in[c]);
        }
        void OutputCurves16(const uint16_t* in, uint16_t* out) override
        {
            for (int32_t c = 0; c < GetOutputChannels(); ++c)
                out[c] = static_cast<uint16_t>(65535 - in[c]);
        }
    } table;
    table.Setup(3, 3, 17, 0);
    table.Prepare(true, true, nullptr);
    EXPECT_EQ(table.GetInputTable(1)[0], 65535);
    EXPECT_EQ(table.GetInputTable(1)[4095], 0);
    EXPECT_EQ(table.GetInputTable(2)[1], 65535 - 16);
    const std::vector<uint16_t> in = {0, 16, 65535, 4096, 32768, 1000};
    const auto out = LinkGenericConvert16(table, in);
    // The four low bits do not reach the curve table: 1000 >> 4 is entry 62, which stands for code
    // 992. The tolerance of 17 covers about one table step, while both ends of the range must be
    // exact.
    for (size_t k = 0; k < in.size(); ++k)
        EXPECT_NEAR(out[k], (in[k] >> 4) * 65535 / 4095, 17) << k;
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 65535);
    const std::vector<uint8_t> in8 = {0, 255, 128};
    // 8-bit input comes back exactly, without the loss that the 12-bit index causes for 16-bit
    // samples.
    const auto out8 = LinkGenericConvertPlanes<uint8_t, uint8_t>(table, in8, [&](auto... a) { table.Convert8(a..., nullptr); });
    EXPECT_EQ(out8, in8);
}

TEST(HLLinkGeneric, RunsOfEqualPixelsAreCopiedAndProgressComesEvery65536)
{
    LinkGenericTestTable table([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 3, 3); });
    table.Setup(3, 3, 17, 1);
    table.Prepare(false, false, nullptr);
    LinkGenericCountingProgress progress;
    // 300000 samples are 100000 equal pixels. That is more than 65536, yet no report is expected,
    // because copied repeats do not trigger one.
    const std::vector<uint16_t> same(300000, 30000);
    const auto out = LinkGenericConvert16(table, same, &progress);
    EXPECT_TRUE(progress.reports.empty());
    // One pixel computed: the lazy table computed exactly its simplex.
    EXPECT_LE(table.calls.load(), 4);
    // Each pixel is compared with the first, so an error in copying the run would show anywhere
    // along it.
    for (size_t k = 3; k < out.size(); ++k)
        ASSERT_EQ(out[k], out[k % 3]);
    // Channel 0 moves by 7 from pixel to pixel, so no two neighbours are equal and none can be
    // copied.
    std::vector<uint16_t> distinct;
    for (int32_t k = 0; k < 100000; ++k)
        for (int32_t c = 0; c < 3; ++c)
            distinct.push_back(static_cast<uint16_t>((k * (c + 1) * 7 + c) & 0xFFFF));
    LinkGenericConvert16(table, distinct, &progress);
    ASSERT_EQ(progress.reports.size(), 1u);
    // The report comes at pixel index 65535, as a fraction of the last index, 99999. The next
    // would be due at 131071, past the end, so there is exactly one.
    EXPECT_DOUBLE_EQ(progress.reports[0], 65535.0 / 99999.0);
}

// Prepare must leave a lazy table empty. GetNode then computes a missing node on demand, and the
// state may change only when the last of the 3^3 = 27 nodes is filled.
TEST(HLLinkGeneric, LazyTableCompletesWithItsLastNode)
{
    LinkGenericTestTable table;
    table.Setup(3, 3, 3, 1);
    table.Prepare(false, false, nullptr);
    EXPECT_EQ(table.calls.load(), 0);
    std::vector<uint16_t> node(3);
    for (int32_t n = 0; n < table.GetNodeCount(); ++n) {
        EXPECT_FALSE(table.IsComplete()) << n;
        EXPECT_TRUE(table.IsLazy()) << n;
        table.GetNode(n, node.data());
    }
    EXPECT_TRUE(table.IsComplete());
    EXPECT_FALSE(table.IsLazy());
    EXPECT_EQ(table.calls.load(), 27);
    // Node 5 = (0, 1, 2) in grid indices: coordinates 0, 32768, 65535.
    table.GetNode(5, node.data());
    EXPECT_EQ(node, (std::vector<uint16_t>{0, 32768, 65535}));
    // Node 5 was already filled by the loop, so reading it again must not call ComputeNode.
    EXPECT_EQ(table.calls.load(), 27);
}

// Both threads need largely the same nodes at the same time. No node may be computed twice, and
// neither thread may use one that is only partly written, or their results would differ.
TEST(HLLinkGeneric, TwoThreadsOnOneLazyTableComputeEveryNodeOnce)
{
    LinkGenericTestTable table([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 4, 3); });
    table.Setup(4, 3, 9, 1);
    table.Prepare(false, false, nullptr);
    std::vector<uint16_t> in;
    for (int32_t k = 0; k < 40000; ++k)
        for (int32_t c = 0; c < 4; ++c)
            in.push_back(static_cast<uint16_t>((k * 977 * (c + 3) + c * 1311) & 0xFFFF));
    std::vector<uint16_t> first, second;
    std::thread a([&] { first = LinkGenericConvert16(table, in); });
    std::thread b([&] { second = LinkGenericConvert16(table, in); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    const int32_t calls = table.calls.load();
    EXPECT_LE(calls, table.GetNodeCount());
    // Every remaining node is computed once more at most, and the table ends complete.
    table.FillAll(nullptr, nullptr);
    // Equality shows that FillAll skips the nodes the conversions had filled. With 9^4 = 6561
    // nodes, one repeated node would make the count too high.
    EXPECT_EQ(table.calls.load(), table.GetNodeCount());
    EXPECT_TRUE(table.IsComplete());
    // A table filled in advance gives the reference, so an error that both threads shared would
    // still be found.
    LinkGenericTestTable full([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 4, 3); });
    full.Setup(4, 3, 9, 0);
    full.Prepare(false, false, nullptr);
    EXPECT_EQ(LinkGenericConvert16(full, in), first);
}

// The routines may split the cell differently, so between nodes they agree with the function and
// with each other only within a tolerance.
TEST(HLLinkGeneric, FourInputRoutinesAgree)
{
    LinkGenericTestTable table([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 4, 4); });
    table.Setup(4, 4, 17, 0);
    table.Prepare(false, false, nullptr);
    uint32_t state = 99;
    std::vector<uint16_t> in;
    for (int32_t k = 0; k < 4000; ++k)
        in.push_back(static_cast<uint16_t>(LinkGenericRandom(state) & 0xFFFF));
    const auto planes = LinkGenericConvert16(table, in);
    // This routine takes untyped planes and two more arguments after the progress pointer, so its
    // parameters are named and cast here instead of being forwarded as a pack.
    auto simplex = LinkGenericConvertPlanes<uint16_t, uint16_t>(table, in, [&](auto count, auto i, auto o, auto s, auto t) {
        table.Interpolate4DSimplex(count, reinterpret_cast<const void* const*>(i), reinterpret_cast<void* const*>(o), s, t,
                                   nullptr, 16, 16);
    });
    auto general = LinkGenericConvertPlanes<uint16_t, uint16_t>(table, in, [&](auto... a) { table.InterpolateAnyN16(a..., nullptr); });
    std::vector<uint16_t> exact(4);
    for (size_t k = 0; k < in.size(); k += 4) {
        LinkGenericSmooth(&in[k], exact.data(), 4, 4);
        for (int32_t o = 0; o < 4; ++o) {
            ASSERT_NEAR(planes[k + o], exact[o], 40) << k;
            ASSERT_NEAR(simplex[k + o], exact[o], 40) << k;
            ASSERT_NEAR(general[k + o], planes[k + o], 40) << k;
        }
    }
    // At the nodes all three give the node values.
    std::vector<uint16_t> nodes = {4096, 8192, 0, 65535, 61440, 12288, 65535, 0};
    const auto atNodes = LinkGenericConvertPlanes<uint16_t, uint16_t>(table, nodes, [&](auto... a) {
        table.InterpolateAnyN16(a..., nullptr);
    });
    // Exact equality is possible here because a sample on a node gives that node the whole weight,
    // however the cell is divided.
    EXPECT_EQ(LinkGenericConvert16(table, nodes), atNodes);
}

// Three and four outputs take the fixed-channel routines, more outputs the general ones: a table
// of five outputs whose first ones are those of a smaller table gives exactly the same values on
// those, on every routine, grid kind, sample width and with the curve tables.
TEST(HLLinkGeneric, FixedChannelRoutinesGiveTheGeneralSumsExactly)
{
    struct Case
    {
        int32_t inputs;
        int32_t outputs;
        int32_t points;
        bool curves;
    };
    // 3, 17 and 33 points are power grids, while 6, 7 and 11 take the general grid routines. Both
    // kinds occur with three and four inputs, and with and without curves.
    const Case cases[] = {{3, 3, 17, false}, {3, 4, 17, true},  {3, 3, 11, false}, {3, 4, 11, true},
                          {3, 3, 3, false},  {3, 3, 33, true},  {3, 4, 6, false},  {4, 4, 17, false},
                          {4, 3, 17, true},  {4, 4, 11, false}, {4, 3, 11, true},  {4, 4, 3, true},
                          {4, 4, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " -> " << c.outputs << ", " << c.points << " points"
                                        << (c.curves ? ", curves" : ""));
        const int32_t n = c.inputs;
        const int32_t m = c.outputs;
        LinkGenericTestTable fixed([&](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, n, m); });
        LinkGenericTestTable general([&](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, n, 5); });
        fixed.Setup(n, m, c.points, 0);
        general.Setup(n, 5, c.points, 0);
        fixed.Prepare(c.curves, c.curves, nullptr);
        general.Prepare(c.curves, c.curves, nullptr);
        // Random samples, then the corners, the node coordinates and the codes either side of them.
        uint32_t state = 7 + c.points;
        std::vector<uint16_t> in16;
        for (int32_t k = 0; k < 3000 * n; ++k)
            in16.push_back(static_cast<uint16_t>(LinkGenericRandom(state) & 0xFFFF));
        // Channel 1 moves by 5 * d where the others move by d, so the fractions are not all tied:
        // beside node 1 of 17 points the samples are 4097, 4101, 4097. The clamp holds the end
        // nodes within 16 bits.
        for (int32_t i = 0; i < c.points; ++i)
            for (const int32_t d : {-1, 0, 1})
                for (int32_t ch = 0; ch < n; ++ch)
                    in16.push_back(static_cast<uint16_t>(
                        std::clamp(fixed.GetNodeCoordinate(i) + d + (ch == 1 ? 4 * d : 0), 0, 65535)));
        // Even channels get 65535 - v and odd ones v, so v = 0 gives the mixed corner 65535, 0,
        // 65535 for three inputs.
        for (const uint16_t v : {0, 65535, 65534, 1})
            for (int32_t ch = 0; ch < n; ++ch)
                in16.push_back(ch % 2 ? v : static_cast<uint16_t>(65535 - v));
        std::vector<uint8_t> in8;
        // Since 37 is odd, channel 0 takes each of the 256 byte values once over the 256 pixels.
        // The other channels run through theirs in a different order.
        for (int32_t k = 0; k < 256 * n; ++k)
            in8.push_back(static_cast<uint8_t>((k / n) * (k % n + 1) * 37 % 256));
        // The first m of five outputs.
        auto firstOutputs = [&](const auto& five) {
            // The parameter is a const reference, so its type must be decayed to get a vector that
            // can be filled. This lets one helper serve both the 8-bit and the 16-bit results.
            std::decay_t<decltype(five)> out;
            for (size_t k = 0; k < five.size(); k += 5)
                out.insert(out.end(), five.begin() + static_cast<std::ptrdiff_t>(k),
                           five.begin() + static_cast<std::ptrdiff_t>(k) + m);
            return out;
        };
        // Runs one routine on both tables with the same samples. The comparison has no tolerance,
        // so the fixed-channel sums must round exactly as the general ones do.
        auto both16 = [&](auto convert) {
            const auto a = LinkGenericConvertPlanes<uint16_t, uint16_t>(fixed, in16, [&](auto... x) { convert(fixed, x...); });
            const auto b = LinkGenericConvertPlanes<uint16_t, uint16_t>(general, in16, [&](auto... x) { convert(general, x...); });
            EXPECT_EQ(a, firstOutputs(b));
        };
        both16([](HLLinkGeneric& t, auto... x) { t.Convert16(x..., nullptr); });
        // InterpolateAnyN16 raises ArgErr for three inputs, so the general routine has to be
        // chosen by the input count.
        both16([](HLLinkGeneric& t, auto... x) {
            t.GetInputChannels() == 3 ? t.InterpolateAny16(x..., nullptr) : t.InterpolateAnyN16(x..., nullptr);
        });
        if (fixed.UsesPowerGrid() && n == 4)
            both16([](HLLinkGeneric& t, auto count, auto i, auto o, auto s, auto d) {
                t.Interpolate4DSimplex(count, reinterpret_cast<const void* const*>(i), reinterpret_cast<void* const*>(o), s,
                                       d, nullptr, 16, 16);
            });
        const auto a8 = LinkGenericConvertPlanes<uint8_t, uint8_t>(fixed, in8, [&](auto... x) { fixed.Convert8(x..., nullptr); });
        const auto b8 = LinkGenericConvertPlanes<uint8_t, uint8_t>(general, in8, [&](auto... x) { general.Convert8(x..., nullptr); });
        EXPECT_EQ(a8, firstOutputs(b8));
        const auto a816 = LinkGenericConvertPlanes<uint8_t, uint16_t>(fixed, in8, [&](auto... x) {
            fixed.Convert8To16(x..., nullptr);
        });
        const auto b816 = LinkGenericConvertPlanes<uint8_t, uint16_t>(general, in8, [&](auto... x) {
            general.Convert8To16(x..., nullptr);
        });
        EXPECT_EQ(a816, firstOutputs(b816));
        // A lazy table, which still has nodes to compute, takes the checked routines: the same again.
        LinkGenericTestTable lazy([&](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, n, m); });
        // Option 1 leaves the nodes to be computed during the conversion itself, so the table must
        // be new for each case; once complete it would no longer be lazy.
        lazy.Setup(n, m, c.points, 1);
        lazy.Prepare(c.curves, c.curves, nullptr);
        EXPECT_EQ(LinkGenericConvert16(lazy, in16), LinkGenericConvert16(fixed, in16));
    }
}

TEST(HLLinkGeneric, MatchesLittleCMSTetrahedralInterpolation)
{
    // LittleCMS places 17 nodes at i x 65535 / 16, the table at i x 4096: on a smooth grid the two
    // interpolations differ by far less than the grid's own error.
    LinkGenericTestTable table([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 3, 3); });
    table.Setup(3, 3, 17, 0);
    table.Prepare(false, false, nullptr);
    // Nodes are copied in number order. This fits because both layouts let the last input vary
    // fastest, with the outputs of a node side by side.
    std::vector<cmsUInt16Number> nodes(17 * 17 * 17 * 3);
    for (int32_t n = 0; n < 17 * 17 * 17; ++n)
        table.GetNode(n, &nodes[n * 3]);
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsPipeline* pipeline = cmsPipelineAlloc(context, 3, 3);
    // The pipeline takes over the stage, so freeing the pipeline frees the stage as well. The
    // context goes last because both were made in it.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocCLut16bit(context, 17, 3, 3, nodes.data()));
    uint32_t state = 5;
    std::vector<uint16_t> in;
    for (int32_t k = 0; k < 3000; ++k)
        in.push_back(static_cast<uint16_t>(LinkGenericRandom(state) & 0xFFFF));
    const auto out = LinkGenericConvert16(table, in);
    for (size_t k = 0; k < in.size(); k += 3) {
        cmsUInt16Number reference[3];
        cmsPipelineEval16(&in[k], reference, pipeline);
        // The node positions differ by less than one code: node 15 is at 61439.06 in LittleCMS and
        // at 61440 in the table.
        for (int32_t o = 0; o < 3; ++o)
            ASSERT_NEAR(out[k + o], reference[o], 24) << k;
    }
    cmsPipelineFree(pipeline);
    cmsDeleteContext(context);
}

TEST(HLLinkGeneric, EvaluationWithoutTablesOrWrongRoutineRaises)
{
    HLLinkGeneric bare;
    // The conversion helper divides by the input channel count, so channels are needed even for a
    // table that has no grid to evaluate.
    bare.AllocInputTables(3);
    bare.AllocOutputTables(3);
    const std::vector<uint16_t> pixel = {1, 2, 3};
    EXPECT_EQ(Raised([&] { LinkGenericConvert16(bare, pixel); }).GetCode(), PtrInvalid);
    HLLinkGeneric three;
    three.Setup(3, 3, 11, 0);
    // Each routine checks that the table suits it before converting: three inputs are too few for
    // the N routine, and 11 points are not a power grid.
    EXPECT_EQ(Raised([&] {
                  LinkGenericConvertPlanes<uint16_t, uint16_t>(three, pixel, [&](auto... a) { three.InterpolateAnyN16(a..., nullptr); });
              }).GetCode(),
              ArgErr);
    EXPECT_EQ(Raised([&] {
                  LinkGenericConvertPlanes<uint16_t, uint16_t>(three, pixel, [&](auto... a) { three.InterpolatePow16(a..., nullptr); });
              }).GetCode(),
              ArgErr);
    uint16_t out[3];
    EXPECT_EQ(Raised([&] { three.InputCurves16(pixel.data(), nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { three.OutputCurves8(nullptr, reinterpret_cast<uint8_t*>(out)); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { three.ComputeNode(nullptr, out); }).GetCode(), ArgErr);
    // Both pointers null is accepted and does nothing visible, while just one null raises ArgErr.
    // An error here would fail the test, as nothing catches it.
    three.InputCurves16(nullptr, nullptr);
    // Valid node numbers run from 0 to the count minus one, so the count itself is the first one
    // refused.
    EXPECT_EQ(Raised([&] { three.GetNode(three.GetNodeCount(), out); }).GetCode(), IndexError);
}

TEST(HLLinkGeneric, ConversionDoesNotAllocate)
{
    // 17 points take the power grid routines and 11 the general ones; neither may allocate.
    for (int32_t points : {17, 11}) {
        LinkGenericTestTable table([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 4, 4); });
        table.Setup(4, 4, points, 0);
        table.Prepare(true, true, nullptr);
        std::vector<uint16_t> in(4000), out(4000);
        for (size_t k = 0; k < in.size(); ++k)
            in[k] = static_cast<uint16_t>(k * 131);
        // The planes are set up by hand because the usual helper allocates its result vector.
        // Counting is on for the conversion alone, since the test macros may allocate too.
        const uint16_t* inPlanes[4] = {&in[0], &in[1], &in[2], &in[3]};
        uint16_t* outPlanes[4] = {&out[0], &out[1], &out[2], &out[3]};
        const int32_t steps[4] = {4, 4, 4, 4};
        gAllocations = 0;
        gCountAllocations = true;
        table.Convert16(1000, inPlanes, outPlanes, steps, steps, nullptr);
        gCountAllocations = false;
        EXPECT_EQ(gAllocations, 0) << points;
        // The smooth function never reaches zero, so a zero in the last sample would mean that the
        // conversion stopped early.
        EXPECT_NE(out[3999], 0);
    }
}

TEST(HLLinkGeneric, BlockRoundTripKeepsEveryTable)
{
    LinkGenericTestTable table([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 4, 4); });
    table.Setup(4, 4, 17, 0);
    table.Prepare(false, true, nullptr);
    HLBuffer buffer;
    table.Write(&buffer);
    uint32_t size = 0;
    const uint8_t* bytes = buffer.GetData(&size);
    // 28 bytes up to the input tables, 4 * (4096 + 256) * 2 for them, a 4-byte length, 4 * 4096 *
    // 3 for the output tables, a 4-byte grid size, 83521 * 8 for the grid and a 4-byte end marker:
    // 752176. The input tables are stored although they are not in use.
    ASSERT_EQ(size, 752176u);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x42, 0x4E, 0x47, 0x4C}));
    EXPECT_EQ(std::vector<uint8_t>(bytes + size - 4, bytes + size), (std::vector<uint8_t>{0x45, 0x4E, 0x47, 0x4C}));
    // Grid points, inputs, outputs little-endian.
    EXPECT_EQ(bytes[4], 17);
    EXPECT_EQ(bytes[8], 4);
    HLBuffer reading(bytes, size);
    HLLinkGeneric copy;
    copy.Read(&reading);
    EXPECT_TRUE(copy.IsComplete());
    EXPECT_EQ(copy.GetGridPoints(), 17);
    EXPECT_FALSE(copy.GetUseInputTables());
    EXPECT_TRUE(copy.GetUseOutputTables());
    EXPECT_EQ(std::memcmp(copy.GetGrid(), table.GetGrid(), 83521 * 8), 0);
    // One comparison from table 0 covers all four channels, which relies on the output tables
    // lying one after another in memory.
    EXPECT_EQ(std::memcmp(copy.GetOutputTable(0), table.GetOutputTable(0), 4 * 4096 * 2), 0);
    std::vector<uint16_t> in;
    for (int32_t k = 0; k < 400; ++k)
        in.push_back(static_cast<uint16_t>(k * 659));
    EXPECT_EQ(LinkGenericConvert16(copy, in), LinkGenericConvert16(table, in));
    const auto out8 = LinkGenericConvertPlanes<uint8_t, uint8_t>(copy, std::vector<uint8_t>{1, 2, 3, 4}, [&](auto... a) { copy.Convert8(a..., nullptr); });
    const auto ref8 = LinkGenericConvertPlanes<uint8_t, uint8_t>(table, std::vector<uint8_t>{1, 2, 3, 4}, [&](auto... a) { table.Convert8(a..., nullptr); });
    EXPECT_EQ(out8, ref8);
}

TEST(HLLinkGeneric, DamagedBlocksRaiseFormatErr)
{
    LinkGenericTestTable table;
    table.Setup(3, 3, 9, 0);
    table.Prepare(false, false, nullptr);
    HLBuffer buffer;
    table.Write(&buffer);
    uint32_t size = 0;
    const uint8_t* bytes = buffer.GetData(&size);
    const std::vector<uint8_t> good(bytes, bytes + size);
    // Writes four bytes with the lowest first, as the block stores its numbers, and does not check
    // that they fit.
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int32_t i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Offsets for a 3 to 3 block. The input tables begin at 28 and hold 4096 + 256 two-byte
    // entries per channel; the output tables take 3 bytes for each of their 4096 entries. This
    // puts the fields at 24, 26140 and 63008, and they must move with the format.
    const size_t inputTableLength = 24;
    const size_t outputTableLength = 28 + 3 * (4096 + 256) * 2;
    const size_t gridByteCount = outputTableLength + 4 + 3 * 4096 * 3;
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
    };
    // Each case changes one field of a good block. The new begin marker differs only in its first
    // byte, and the grid size is one 16-bit value short of 729 * 3 * 2 = 4374. 65 points is a
    // legal count, but it needs 1647750 grid bytes, far more than the block has.
    const Case cases[] = {
        {"begin marker", 0, 0x4C474E41},   {"66 points", 4, 66},
        {"1 point", 4, 1},                 {"no inputs", 8, 0},
        {"17 inputs", 8, 17},              {"37 outputs", 12, 37},
        {"input length", inputTableLength, 2048},  {"output length", outputTableLength, 2048},
        {"grid bytes", gridByteCount, 729 * 3 * 2 - 2}, {"end marker", good.size() - 4, 0},
        {"65 points", 4, 65},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        put(bad, c.at, c.value);
        HLBuffer stream(bad.data(), static_cast<uint32_t>(bad.size()));
        HLLinkGeneric copy;
        EXPECT_EQ(Raised([&] { copy.Read(&stream); }).GetCode(), FormatErr) << c.name;
    }
    // A block that claims 3 -> 3 at 65 points in 1000 bytes allocates nothing.
    std::vector<uint8_t> small(good.begin(), good.begin() + 1000);
    put(small, 4, 65);
    HLBuffer stream(small.data(), 1000);
    HLLinkGeneric copy;
    gLargestAllocation = 0;
    gCountAllocations = true;
    const HLError error = Raised([&] { copy.Read(&stream); });
    gCountAllocations = false;
    EXPECT_EQ(error.GetCode(), FormatErr);
    // The claimed size has to be checked against the bytes present before memory is requested.
    // Otherwise a short block could make the reader allocate the whole 1647750-byte grid.
    EXPECT_LT(gLargestAllocation.load(), 1000u);
    // Cutting 10 bytes removes the end marker and the last 6 bytes of the grid, so the header is
    // still consistent and only the length is wrong.
    HLBuffer truncated(good.data(), static_cast<uint32_t>(good.size() - 10));
    EXPECT_EQ(Raised([&] { copy.Read(&truncated); }).GetCode(), FormatErr);
}

// The block has to hold every node, so Write first computes the 5^3 = 125 that a lazy table still
// lacks.
TEST(HLLinkGeneric, WritingALazyTableCompletesItFirst)
{
    LinkGenericTestTable table([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 3, 2); });
    table.Setup(3, 2, 5, 1);
    table.Prepare(false, false, nullptr);
    HLBuffer buffer;
    table.Write(&buffer);
    EXPECT_TRUE(table.IsComplete());
    EXPECT_EQ(table.calls.load(), 125);
    // Writing leaves the position at the end of the block, and reading from there would not find
    // the begin marker.
    buffer.Seek(0, kHLSeekStart);
    HLLinkGeneric copy;
    copy.Read(&buffer);
    // Five points are 16384 apart, so index 3 is at 49152 and the last index, 4, at 65535.
    std::vector<uint16_t> a(2), b(2), coordinates = {0, 49152, 65535};
    copy.GetNode(3 * 5 + 4, a.data());  // grid indices (0, 3, 4)
    LinkGenericSmooth(coordinates.data(), b.data(), 3, 2);
    EXPECT_EQ(a, b);
}

TEST(HLLinkGeneric, CopiesAndResampling)
{
    LinkGenericTestTable source([](const uint16_t* x, uint16_t* y) { LinkGenericSmooth(x, y, 3, 3); });
    source.Setup(3, 3, 17, 0);
    source.Prepare(false, true, nullptr);
    HLLinkGeneric copy(source);
    std::vector<uint16_t> in;
    for (int32_t k = 0; k < 600; ++k)
        in.push_back(static_cast<uint16_t>(k * 331));
    EXPECT_EQ(LinkGenericConvert16(copy, in), LinkGenericConvert16(source, in));
    HLLinkGeneric same;
    same.CopyResampled(&source, 17);
    // Resampling to the same number of points must keep the grid bit for bit: 17^3 nodes of three
    // 16-bit values.
    EXPECT_EQ(std::memcmp(same.GetGrid(), source.GetGrid(), 17 * 17 * 17 * 6), 0);
    HLLinkGeneric coarse;
    coarse.CopyResampled(&source, 9);
    EXPECT_EQ(coarse.GetGridPoints(), 9);
    EXPECT_TRUE(coarse.GetUseOutputTables());
    // Resampling must leave the source's own curve setting as it was, although the new grid is
    // taken without the curves. The copy keeps using output curves, so curves already contained in
    // its nodes would act twice.
    EXPECT_TRUE(source.GetUseOutputTables());
    // The 9-point nodes lie on 17-point nodes: the source's grid values, without its curves.
    std::vector<uint16_t> a(3), b(3);
    // Indices (2, 5, 8) at 9 points match (4, 10, 16) at 17, because the coarse step of 8192 is
    // twice the fine step of 4096.
    coarse.GetNode(9 * 9 * 2 + 9 * 5 + 8, a.data());
    source.GetNode(17 * 17 * 4 + 17 * 10 + 16, b.data());
    EXPECT_EQ(a, b);
    const auto fine = LinkGenericConvert16(source, in);
    const auto resampled = LinkGenericConvert16(coarse, in);
    for (size_t k = 0; k < in.size(); ++k)
        ASSERT_NEAR(resampled[k], fine[k], 200) << k;
}
