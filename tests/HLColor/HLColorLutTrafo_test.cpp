/*
 * Trains colour grids on samples of a made-up printer, on Lab to Lab data and on one measured
 * chart, and checks both the fit and the way it is reached. Most tests build samples, call
 * FitFromSamples for a starting grid, then Train, TrainPasses or Refine, and compare snapshots of
 * the nodes. Small subclasses override the virtual steps of training to log masks, count samples
 * or spoil the nodes. Since FitFromSamples may run those steps as well, logs and counters are
 * reset after it, before the call under test.
 */
#include "HLColor/HLColorLutTrafo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "HLColor/HLCGATSDataBlock.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLPatchClasses.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLColumnTools.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLTestSupport.h"
#include "HLIO/HLProgress.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// A smooth, slightly bent printer: ink values 0..100 to Lab.
HLVector Printer(const double* v, int32_t n)
{
    const double c = v[0] / 100, m = v[1] / 100, y = v[2] / 100, k = n > 3 ? v[3] / 100 : 0;
    // The product terms bend the surface, so that simplex interpolation between the corners alone
    // misses it: at 50 cyan and 50 magenta L* is 47.5, while the middle between paper (95) and
    // both solids (-10) is 42.5.
    const double l = 95 - 40 * c - 45 * m - 10 * y - 20 * c * m - 70 * k + 15 * c * m * y * (1 - k);
    return HLVector(3, kLab, l, -35 * c + 70 * m - 5 * y + 10 * c * y, -45 * c - 5 * m + 85 * y - 15 * m * y);
}

// Every corner of the device cube, then random patches.
void DeviceSamples(int32_t channels, int32_t count, int32_t seed, HLMatrix& device, HLMatrix& lab)
{
    // Works for three or four channels: any count but 3 is typed as CMYK, and v has room for four
    // values.
    const HLColorType type = channels == 3 ? kCMY : kCMYK;
    const int32_t corners = 1 << channels;
    device = HLMatrix(channels, corners + count, type);
    lab = HLMatrix(3, corners + count, kLab);
    // The fixed seed makes a run repeatable; another seed gives other random patches after the
    // same corners.
    HLRandom random(seed);
    for (int32_t j = 0; j < corners + count; ++j) {
        double v[4];
        for (int32_t i = 0; i < channels; ++i) {
            // The bits of j, highest first, switch the channels: with three channels j = 4 is 100
            // in binary and gives (100, 0, 0), j = 1 gives (0, 0, 100).
            v[i] = j < corners ? ((j >> (channels - 1 - i)) & 1) * 100.0 : random.UniformRange(0, 100);
            device.GetRef(i, j) = v[i];
        }
        lab.SetCol(j, Printer(v, channels));
    }
}

double RMS(HLTrafo& trafo, const HLMatrix& in, const HLMatrix& wanted)
{
    return ColumnDistanceStatistic(wanted, trafo.DoTrafoMatrix(in, nullptr)).GetRMS();
}

// Copies the grid into one column per node, in index order, so that snapshots of grids of equal
// size can be compared node by node.
HLMatrix Nodes(HLColorLutTrafo& grid)
{
    const int32_t count = grid.GetNodeCount();
    HLMatrix nodes(grid.GetDstDim(0), count);
    HLVector v;
    for (int32_t i = 0; i < count; ++i) {
        grid.GetNodeByIndex(v, i);
        nodes.SetCol(i, v);
    }
    return nodes;
}

// Records the class masks of every inherited pass.
class PassLog : public HLColorLutTrafo
{
public:
    using HLColorLutTrafo::HLColorLutTrafo;
    // Logs the input, output and node mask in that order before handing over to the base, so the
    // nodes come out as without the log.
    void ApplyTraining() override
    {
        std::array<int32_t, 3> masks{};
        GetClassMasks(masks[0], masks[1], masks[2]);
        passes.push_back(masks);
        HLColorLutTrafo::ApplyTraining();
    }
    std::vector<std::array<int32_t, 3>> passes;
};

// Ruins the grid on every training, so that every cycle must be rolled back.
class WorseningGrid : public HLColorLutTrafo
{
public:
    using HLColorLutTrafo::HLColorLutTrafo;
    // Shifts each channel of each node by scale instead of learning from the samples. The base is
    // not called, so with scale 0 a training leaves the nodes as they are.
    void Train(const HLMatrix& in, const HLMatrix& wanted, int32_t flags) override
    {
        ++trainings;
        HLVector v;
        for (int32_t i = 0; i < GetNodeCount(); ++i) {
            GetNodeByIndex(v, i);
            v.AddScalar(scale);
            SetNodeByIndex(i, v);
        }
    }
    int32_t trainings = 0;
    double scale = 50;
};

}  // namespace

TEST(HLColorLutTrafo, AnswersAsItsBase)
{
    HLObjectPtr<HLColorLutTrafo> grid(new HLColorLutTrafo(kCMYK), true);
    // The class gives the name of its base, also as the stored type, and DynamicCast does not know
    // its own C++ name. Code that looks for it by name must ask for HLTrafoLutTrafo.
    EXPECT_STREQ(grid->GetClassName(), "HLTrafoLutTrafo");
    EXPECT_NE(grid->DynamicCast("HLTrafoLutTrafo"), nullptr);
    EXPECT_NE(grid->DynamicCast("HLLutTrafo"), nullptr);
    EXPECT_NE(grid->DynamicCast("HLTrafo"), nullptr);
    EXPECT_EQ(grid->DynamicCast("HLHyperSquareTrafo"), nullptr);
    EXPECT_EQ(grid->DynamicCast("HLColorLutTrafo"), nullptr);
    HLDataBase db;
    grid->Save(db);
    EXPECT_EQ(db.GetString("Type"), HLString("HLTrafoLutTrafo"));
    // The interpolation follows the source type given to the constructor: simplices for CMYK,
    // multilinear for Lab.
    EXPECT_EQ(grid->GetWeights()->GetWeightMode(), HLHyperSquareWeights::kSimplexBlack);
    HLColorLutTrafo lab(kLab);
    EXPECT_EQ(lab.GetWeights()->GetWeightMode(), HLHyperSquareWeights::kMultilinear);
}

TEST(HLColorLutTrafo, AutomaticScheduleFollowsTheSourceType)
{
    HLMatrix device, lab;
    DeviceSamples(3, 30, 1, device, lab);
    HLObjectPtr<PassLog> grid(new PassLog(kCMY), true);
    grid->FitFromSamples(device, lab, 5);
    grid->passes.clear();
    grid->Train(device, lab, HLColorLutTrafo::kDefaultFlags);
    // Each row holds input, output and node mask. The first pass adapts only samples picked by 32;
    // the second takes all samples but holds the nodes picked by 32; the third goes over the
    // samples picked by 640 and still holds those nodes.
    const std::vector<std::array<int32_t, 3>> deviceSchedule = {{32, 0, 0}, {0, 0, 32}, {640, 0, 32}};
    EXPECT_EQ(grid->passes, deviceSchedule);
    // Starting at 1 shows that GetClassMasks really writes the zeros. The schedule must clear its
    // masks, or the next Train would take them for explicit ones.
    int32_t a = 1, b = 1, c = 1;
    grid->GetClassMasks(a, b, c);
    EXPECT_EQ(a | b | c, 0);
    // Train adds the collecting flag to whatever the caller passes.
    EXPECT_EQ(grid->GetTrainingFlags(), HLColorLutTrafo::kDefaultFlags | HLHyperSquareTrafo::kTrainCollectWeighted);

    // Explicit masks: one pass with them, and they stay.
    grid->passes.clear();
    grid->SetClassMasks(128, 0, 0);
    grid->Train(device, lab, HLColorLutTrafo::kDefaultFlags);
    const std::vector<std::array<int32_t, 3>> single = {{128, 0, 0}};
    EXPECT_EQ(grid->passes, single);

    // A CIE source: two passes up to 10 neutral samples, three beyond.
    for (int32_t neutral : {10, 11}) {
        HLMatrix src(3, 20, kLab), dst(3, 20, kLab);
        for (int32_t j = 0; j < 20; ++j) {
            // The first samples are neutral and the rest have a chroma of at least 20, so the
            // count of neutral colours is exactly 10 or 11, one on each side of the limit.
            const double chroma = j < neutral ? 0 : 10 + j;
            src.SetCol(j, HLVector(3, kLab, 5.0 * j, chroma, -chroma / 2));
            dst.SetCol(j, HLVector(3, kLab, 5.0 * j + 1, chroma * 0.9, -chroma / 2));
        }
        HLObjectPtr<PassLog> cie(new PassLog(kLab), true);
        cie->FitFromSamples(src, dst, 3);
        cie->passes.clear();
        cie->Train(src, dst, 0);
        const std::vector<std::array<int32_t, 3>> two = {{64, 0, 0}, {0, 0, 64}};
        // The extra middle pass trains the samples picked by 128, and the last pass then holds the
        // nodes of both earlier ones, 64 + 128 = 192.
        const std::vector<std::array<int32_t, 3>> three = {{64, 0, 0}, {128, 0, 64}, {0, 0, 192}};
        EXPECT_EQ(cie->passes, neutral == 10 ? two : three) << neutral;
    }
}

TEST(HLColorLutTrafo, FitFromSamplesAndRefineImproveTheFit)
{
    HLMatrix device, lab;
    DeviceSamples(3, 200, 2, device, lab);
    HLObjectPtr<HLColorLutTrafo> grid(new HLColorLutTrafo(kCMY), true);
    grid->FitFromSamples(device, lab, 0);
    // The requested size 0 is raised to the smallest start for device data, two points per axis,
    // which are just the corners.
    EXPECT_EQ(grid->GetGridSize(0), 2);
    EXPECT_EQ(grid->GetSrcType(), kCMY);
    EXPECT_EQ(grid->GetDstType(0), kLab);
    const double coarse = RMS(*grid, device, lab);
    grid->Refine(device, lab, 9, HLColorLutTrafo::kDefaultFlags, nullptr);
    EXPECT_EQ(grid->GetGridSize(0), 9);
    EXPECT_EQ(grid->GetGridSize(2), 9);
    const double fine = RMS(*grid, device, lab);
    EXPECT_LT(fine, coarse);
    EXPECT_LT(fine, 1.0);
    // Samples the grid never saw.
    HLMatrix testDevice, testLab;
    DeviceSamples(3, 50, 77, testDevice, testLab);
    // The limit is looser than for the training samples, since the random patches of this seed
    // fall between those the grid was fitted to.
    EXPECT_LT(RMS(*grid, testDevice, testLab), 2.0);

    // A CIE source starts at three points.
    HLColorLutTrafo cie(kLab);
    cie.FitFromSamples(lab, device, 1);
    // The requested size 1 is raised to 3, which puts a node in the middle of each axis.
    EXPECT_EQ(cie.GetGridSize(0), 3);
    // Refining to a size the grid has only reports the end.
    HLProgressEx progress;
    // A target of 5 does not coarsen the grid of 9, and the progress still reaches 1.0, so that a
    // caller waiting for it sees the end.
    grid->Refine(device, lab, 5, HLColorLutTrafo::kDefaultFlags, &progress);
    EXPECT_EQ(grid->GetGridSize(0), 9);
    EXPECT_EQ(progress.GetProgress(), 1.0);
}

TEST(HLColorLutTrafo, GridSizeSteps)
{
    // Collects the sizes from one grid to the next. NextGridSize has to return a larger size on
    // each call below the target, otherwise this loop does not end.
    auto sequence = [](int32_t from, int32_t to, bool cie) {
        std::vector<int32_t> sizes = {from};
        while (sizes.back() < to)
            sizes.push_back(HLColorLutTrafo::NextGridSize(sizes.back(), to, cie));
        return sizes;
    };
    // Odd sizes keep a node in the middle of each axis, which is the neutral 0 for a* and b*. The
    // step is 2 up to 25, then 4.
    EXPECT_EQ(sequence(3, 33, true), (std::vector<int32_t>{3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 29, 33}));
    // Device sizes grow by one up to 8, then by a fifth to a quarter: 8 to 10, 12 to 15, 27 to 33.
    EXPECT_EQ(sequence(2, 33, false), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 18, 22, 27, 33}));
    // The last step may be even.
    EXPECT_EQ(sequence(3, 10, true), (std::vector<int32_t>{3, 5, 7, 9, 10}));
}

TEST(HLColorLutTrafo, TrainPassesRollsBackAWorseningCycle)
{
    HLMatrix device, lab;
    DeviceSamples(3, 40, 3, device, lab);
    HLObjectPtr<WorseningGrid> grid(new WorseningGrid(kCMY), true);
    grid->FitFromSamples(device, lab, 4);
    const HLMatrix before = Nodes(*grid);
    grid->trainings = 0;
    grid->TrainPasses(device, lab, 3, 1.0, 0, nullptr);
    // Three cycles were asked for. The first one raises the error, its nodes are put back and the
    // remaining two are not tried.
    EXPECT_EQ(grid->trainings, 1);
    EXPECT_TRUE(MatrixEqual(Nodes(*grid), before));

    // A change that leaves the error as it was stands: only a larger error rolls back.
    grid->scale = 0;
    grid->trainings = 0;
    grid->TrainPasses(device, lab, 3, 1.0, 0, nullptr);
    // With scale 0 the error is equal after each cycle, so none is rolled back and all three run.
    EXPECT_EQ(grid->trainings, 3);

    // An empty source changes nothing.
    HLColorLutTrafo plain(kCMY);
    plain.FitFromSamples(device, lab, 3);
    const HLMatrix nodes = Nodes(plain);
    // Matrices with a height of three but no columns must pass through both entry points without
    // touching a node.
    plain.TrainPasses(HLMatrix(3, 0, kCMY), HLMatrix(3, 0, kLab), 2, 1.0, 0, nullptr);
    plain.Train(HLMatrix(3, 0, kCMY), HLMatrix(3, 0, kLab), HLColorLutTrafo::kDefaultFlags);
    EXPECT_TRUE(MatrixEqual(Nodes(plain), nodes));
}

TEST(HLColorLutTrafo, ClampingKeepsNodesInRange)
{
    HLMatrix device, lab;
    DeviceSamples(3, 60, 4, device, lab);
    HLColorLutTrafo grid(kCMY);
    grid.FitFromSamples(device, lab, 3);
    // Nodes far outside the data move into its range when trained with the data clamp.
    HLVector v;
    for (int32_t i = 0; i < grid.GetNodeCount(); ++i) {
        grid.GetNodeByIndex(v, i);
        // The value 900 is far above any a* of the samples, so a node could not end in range
        // without the clamp.
        v[1] = 900;
        grid.SetNodeByIndex(i, v);
    }
    grid.Train(device, lab, HLColorLutTrafo::kDefaultFlags);
    // The limits are kept per output channel and come from the smallest and largest wanted value
    // of that channel.
    const HLVector low = grid.GetLowLimit(), high = grid.GetHighLimit();
    for (int32_t r = 0; r < 3; ++r) {
        const HLVector row = lab.GetRow(r);
        EXPECT_EQ(low.At(r), row.Min());
        EXPECT_EQ(high.At(r), row.Max());
    }
    const HLMatrix nodes = Nodes(grid);
    for (int32_t i = 0; i < nodes.GetWidth(); ++i)
        for (int32_t r = 0; r < 3; ++r) {
            EXPECT_GE(nodes.Get(r, i), low.At(r) - 1e-9);
            EXPECT_LE(nodes.Get(r, i), high.At(r) + 1e-9);
        }

    // The nominal range widened by 5 % of its span, or the data range by 2.5 %.
    grid.Train(device, lab, HLColorLutTrafo::kClampWithMargin | HLColorLutTrafo::kClampToTypeRange);
    // L* spans 0 to 100, so the margin is 0.05 * 100 = 5; a* and b* span -128 to 128, which gives
    // 0.05 * 256 = 12.8.
    EXPECT_NEAR(grid.GetLowLimit().At(0), -5, 1e-12);
    EXPECT_NEAR(grid.GetHighLimit().At(0), 105, 1e-12);
    EXPECT_NEAR(grid.GetLowLimit().At(1), -128 - 12.8, 1e-12);
    EXPECT_NEAR(grid.GetHighLimit().At(2), 128 + 12.8, 1e-12);
    grid.Train(device, lab, HLColorLutTrafo::kClampWithMargin | HLColorLutTrafo::kClampToData);
    const double span = high.At(0) - low.At(0);
    EXPECT_NEAR(grid.GetLowLimit().At(0), low.At(0) - 0.025 * span, 1e-9);
    // Without either flag the limits are cleared.
    grid.Train(device, lab, 0);
    // An empty vector means that no limit is set; limits of an earlier training must not linger.
    EXPECT_EQ(grid.GetLowLimit().GetDim(), 0);
}

TEST(HLColorLutTrafo, NodeMaskHoldsNodesAndUntouchedNodesStay)
{
    HLMatrix device, lab;
    DeviceSamples(3, 60, 5, device, lab);
    HLColorLutTrafo grid(kCMY);
    grid.FitFromSamples(device, lab, 5);
    const HLMatrix before = Nodes(grid);
    // The mask in third place names the nodes to hold. Being set explicitly, it also replaces the
    // automatic schedule by a single pass.
    grid.SetClassMasks(0, 0, kPatchBorder);
    grid.Train(device, lab, HLColorLutTrafo::kDefaultFlags);
    const HLMatrix after = Nodes(grid);
    HLVector position;
    for (int32_t i = 0; i < grid.GetNodeCount(); ++i) {
        grid.GetNodePositionByIndex(position, i);
        if (HLGetPatchClasses(position, 1e-8) & kPatchBorder)
            EXPECT_TRUE(VectorEqual(after.GetCol(i), before.GetCol(i))) << i;
    }
    // Guards the loop above, which would also succeed if the training had moved nothing.
    EXPECT_FALSE(MatrixEqual(after, before));

    // Samples only in the lower corner cell: nodes outside that cell keep their values.
    HLMatrix corner(3, 4, kCMY), cornerLab(3, 4, kLab);
    // Five points per axis put the nodes at 0, 25, 50, 75 and 100. No coordinate here exceeds 24,
    // so the four samples lie in the first cell.
    const double points[4][3] = {{5, 5, 5}, {20, 3, 10}, {2, 24, 8}, {12, 12, 20}};
    for (int32_t j = 0; j < 4; ++j) {
        corner.SetCol(j, HLVector(3, kCMY, points[j][0], points[j][1], points[j][2]));
        cornerLab.SetCol(j, HLVector(3, kLab, 40, 30, 20));
    }
    HLColorLutTrafo local(kCMY);
    local.FitFromSamples(device, lab, 5);
    // Multilinear weights spread a sample over the corners of its own cell and no further, which
    // is what the check below relies on.
    local.GetWeights()->SetWeightMode(HLHyperSquareWeights::kMultilinear);
    const HLMatrix start = Nodes(local);
    local.SetClassMasks(0, 0, 0);
    local.Train(corner, cornerLab, 0x200);
    const HLMatrix trained = Nodes(local);
    int32_t moved = 0;
    for (int32_t i = 0; i < local.GetNodeCount(); ++i) {
        local.GetNodePositionByIndex(position, i);
        // Nodes at 0 or 25 on each axis are the 2 * 2 * 2 = 8 corners of the cell that holds the
        // samples.
        const bool inCell = position.At(0) <= 25 && position.At(1) <= 25 && position.At(2) <= 25;
        if (!inCell)
            EXPECT_TRUE(VectorEqual(trained.GetCol(i), start.GetCol(i))) << i;
        else if (!VectorEqual(trained.GetCol(i), start.GetCol(i)))
            ++moved;
    }
    EXPECT_GT(moved, 0);
}

TEST(HLColorLutTrafo, TrainingPassAllocationDoesNotGrowWithSamples)
{
    HLMatrix device, lab;
    DeviceSamples(4, 400, 6, device, lab);
    HLColorLutTrafo grid(kCMYK);
    grid.FitFromSamples(device, lab, 5);
    // The first 100 columns hold the 16 corners and 84 random patches; the full set has 416
    // columns.
    const HLMatrix few = device.GetSubMatrix(0, 0, 4, 100), fewLab = lab.GetSubMatrix(0, 0, 3, 100);
    // Counts the allocations of a second, identical training. The first one fills the pools, and
    // its allocations would otherwise be counted as well.
    auto count = [&](const HLMatrix& in, const HLMatrix& out) {
        grid.SetClassMasks(0, 0, 0);
        grid.Train(in, out, HLColorLutTrafo::kDefaultFlags);  // warms the pools
        gAllocations = 0;
        gCountAllocations = true;
        grid.Train(in, out, HLColorLutTrafo::kDefaultFlags);
        gCountAllocations = false;
        return gAllocations.load();
    };
    const int32_t small = count(few, fewLab);
    const int32_t large = count(device, lab);
    // One allocation per sample would add 316 for the larger set, far more than the slack of 8.
    EXPECT_LE(large, small + 8) << small << " " << large;
}

TEST(HLMakeColorLutTrafo, BuildsARefinedGrid)
{
    HLMatrix device, lab;
    DeviceSamples(4, 300, 8, device, lab);
    HLColorLutTrafo* grid = HLMakeColorLutTrafo(device, lab, 0, 5, HLColorLutTrafo::kDefaultFlags, nullptr);
    HLObjectPtr<HLColorLutTrafo> hold(grid, true);
    // The second argument true hands the existing reference to the holder without adding one, so
    // the count stays at 1 and the holder releases the grid.
    EXPECT_EQ(grid->GetRefCount(), 1);
    EXPECT_EQ(grid->GetGridSize(0), 5);
    EXPECT_EQ(grid->GetGridSize(3), 5);
    EXPECT_LT(RMS(*grid, device, lab), 1.5);
    // A quality of 3 keeps the initial size 0, so the fit starts at 2 points.
    HLObjectPtr<PassLog> log(new PassLog(kCMYK), true);
    log->FitFromSamples(device, lab, 0);
    EXPECT_EQ(log->GetGridSize(0), 2);
    HLColorLutTrafo* three = HLMakeColorLutTrafo(device, lab, 0, 3, HLColorLutTrafo::kDefaultFlags, nullptr);
    HLObjectPtr<HLColorLutTrafo> holdThree(three, true);
    EXPECT_EQ(three->GetGridSize(0), 3);
}

TEST(HLColorLutTrafo, AdaptationMatchesTheInheritedPass)
{
    HLMatrix device, lab;
    DeviceSamples(3, 80, 9, device, lab);
    HLColorLutTrafo grid(kCMY);
    grid.FitFromSamples(device, lab, 4);
    // The same nodes in a plain grid with the same weights and input range.
    HLTrafoLutTrafo plain(HLHyperSquareWeights::kSimplexBlack);
    plain.SetInputRange(HLMinColorOfTypeEncoded(kCMY, 0), HLMaxColorOfTypeEncoded(kCMY, 0));
    // With equal sizes, weights and input range the nodes of both grids fall on the same places,
    // so both trainings start from equal values.
    plain.SetTrafo(&grid, grid.GetGridSizeArray(), HLTrafoLutTrafo::kFilled);
    // The nodes are not reset between rounds: each round trains on from the last, so a difference
    // in one would carry over into those after it.
    for (int32_t flags : {0, 1, 2, 3}) {
        // A node mask no CMY node has: one unfiltered pass.
        grid.SetClassMasks(0, 0, kPatchDuplex);
        grid.Train(device, lab, flags);
        // The plain grid needs the collecting flag spelled out, which HLColorLutTrafo adds by
        // itself.
        plain.Train(device, lab, flags | HLHyperSquareTrafo::kTrainCollectWeighted);
        HLVector a, b;
        for (int32_t i = 0; i < grid.GetNodeCount(); ++i) {
            grid.GetNodeByIndex(a, i);
            plain.GetNodeByIndex(b, i);
            for (int32_t r = 0; r < 3; ++r)
                EXPECT_NEAR(a.At(r), b.At(r), 1e-9) << flags << " node " << i;
        }
    }
}

TEST(HLColorLutTrafo, RateWeighsCorrectionsByPerceivedSize)
{
    HLColorLutTrafo grid(kCMY);
    const HLVector in(3, kCMY, 10, 20, 30);
    const HLVector current(3, kLab, 50, 0, 0), wanted(3, kLab, 50, 10, 0);
    // Without a rate transform a correction is taken at full weight.
    EXPECT_EQ(grid.GetAdaptRate(in, current, wanted), 1.0);
    HLFactorTrafo* rate = new HLFactorTrafo(HLVector(3, 0, 2, 0.5, 0.5));
    // With true the grid takes over the reference made by new, so rate must not be released here.
    grid.SetRateTrafo(rate, true);
    EXPECT_EQ(rate->GetRefCount(), 1);
    // Lab distance 5 after the rate transform over the Euclidean 10.
    EXPECT_NEAR(grid.GetAdaptRate(in, current, wanted), 0.5, 1e-12);
    // The factor 2 on L* turns a difference of 10 into 20, and 20 / 10 = 2.
    EXPECT_NEAR(grid.GetAdaptRate(in, current, HLVector(3, kLab, 60, 0, 0)), 2.0, 1e-12);
    // Equal colours would give 0 / 0; the rate is 1 instead.
    EXPECT_EQ(grid.GetAdaptRate(in, current, current), 1.0);
    grid.SetRateTrafo(nullptr, false);
    EXPECT_EQ(grid.GetRateTrafo(), nullptr);
    EXPECT_EQ(grid.GetAdaptRate(in, current, wanted), 1.0);
}

TEST(HLMakeColorLutTrafo, FitsAPrintedChart)
{
    HLMatrix cmyk, lab;
    // The checks that follow need the chart, so a failed read or a wrong patch count ends the test
    // at once.
    ASSERT_TRUE(HLReadCMYKLabBlock((TestDataFolder() + "/PSO_Uncoated_ECI2002.txt").c_str(), cmyk, lab));
    ASSERT_EQ(cmyk.GetWidth(), 1485);
    HLObjectPtr<HLColorLutTrafo> grid(HLMakeColorLutTrafo(cmyk, lab, 0, 9, HLColorLutTrafo::kDefaultFlags, nullptr),
                                      true);
    EXPECT_EQ(grid->GetGridSize(0), 9);
    const HLStatistic error = ColumnDistanceStatistic(lab, grid->DoTrafoMatrix(cmyk, nullptr));
    EXPECT_LT(error.GetRMS(), 1.0);
    EXPECT_LT(error.GetMax(), 5.0);
    // Node values stay within the measured range.
    HLVector v;
    for (int32_t i = 0; i < grid->GetNodeCount(); ++i) {
        grid->GetNodeByIndex(v, i);
        for (int32_t r = 0; r < 3; ++r) {
            EXPECT_GE(v.At(r), grid->GetLowLimit().At(r) - 1e-9);
            EXPECT_LE(v.At(r), grid->GetHighLimit().At(r) + 1e-9);
        }
    }
}

TEST(HLColorLutTrafo, SampleOrderDoesNotMatterWithinAPass)
{
    HLMatrix device, lab;
    DeviceSamples(3, 60, 12, device, lab);
    HLMatrix reversed(device.GetHeight(), device.GetWidth(), kCMY), reversedLab(3, lab.GetWidth(), kLab);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        // Sample and wanted colour are mirrored together, column 0 to the last column, so the
        // pairs stay intact.
        reversed.SetCol(device.GetWidth() - 1 - j, device.GetCol(j));
        reversedLab.SetCol(lab.GetWidth() - 1 - j, lab.GetCol(j));
    }
    HLColorLutTrafo a(kCMY), b(kCMY);
    a.FitFromSamples(device, lab, 4);
    // Both grids are fitted in the same order, so that only the training can make them differ.
    b.FitFromSamples(device, lab, 4);
    a.Train(device, lab, HLColorLutTrafo::kDefaultFlags);
    // Were nodes moved after each sample, later samples would meet changed nodes and the order
    // would show. Collected corrections differ only in the rounding of their sums, hence a small
    // tolerance below.
    b.Train(reversed, reversedLab, HLColorLutTrafo::kDefaultFlags);
    const HLMatrix na = Nodes(a), nb = Nodes(b);
    for (int32_t i = 0; i < na.GetWidth(); ++i)
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_NEAR(na.Get(r, i), nb.Get(r, i), 1e-9);
}

namespace {

// Counts the samples every inherited pass adapts, by its input mask.
class VisitLog : public HLColorLutTrafo
{
public:
    using HLColorLutTrafo::HLColorLutTrafo;
    // Files each visit under the input mask in force, then lets the base adapt the sample. A new
    // mask starts at zero in the map; passes with the same input mask would add up.
    void AdaptSample(const HLVector& in, const HLVector& wanted) override
    {
        int32_t input = 0, output = 0, node = 0;
        GetClassMasks(input, output, node);
        ++visits[input];
        HLColorLutTrafo::AdaptSample(in, wanted);
    }
    std::map<int32_t, int32_t> visits;
};

}  // namespace

// A pass of the schedule that trains the samples of some classes visits only those, and leaves
// the nodes that a pass over every sample with the same masks leaves: for device data (corners,
// then edges and greys) and for CIE data with and without enough neutral colours.
TEST(HLColorLutTrafo, MaskedPassesVisitOnlyTheirClassesAndLeaveTheNodesOfPassesOverEverySample)
{
    // One worker is enough for two reasons: the visit map has no lock, and the comparison of bytes
    // at the end needs the sums formed in the same order.
    const HLScopedEnv workers("HL_THREADS", "1");
    HLMatrix device, lab;
    DeviceSamples(3, 200, 21, device, lab);
    // Lab to Lab with a few or many neutral colours, the others spread over a border and inside.
    auto cieSamples = [](int32_t neutral, HLMatrix& src, HLMatrix& dst) {
        src = HLMatrix(3, 150, kLab);
        dst = HLMatrix(3, 150, kLab);
        HLRandom random(neutral);
        for (int32_t j = 0; j < 150; ++j) {
            // Odd columns sit at L* 100, the upper border of the range, so the border classes have
            // samples too.
            const double l = j % 2 ? 100.0 : random.UniformRange(0, 100);
            const double a = j < neutral ? 0 : random.UniformRange(-128, 127);
            const double b = j < neutral ? 0 : random.UniformRange(-128, 127);
            src.SetCol(j, HLVector(3, kLab, l, a, b));
            dst.SetCol(j, HLVector(3, kLab, 0.9 * l + 3, 0.95 * a, b - 0.02 * l));
        }
    };
    HLMatrix fewSrc, fewDst, manySrc, manyDst;
    // 5 and 40 neutral colours lie on either side of the limit of 10, so both CIE schedules are
    // covered.
    cieSamples(5, fewSrc, fewDst);
    cieSamples(40, manySrc, manyDst);
    struct Case
    {
        const char* name;
        HLColorType type;
        // The cases only refer to the matrices, which must therefore outlive the array.
        const HLMatrix& in;
        const HLMatrix& wanted;
        int32_t flags;
    };
    const Case cases[] = {
        {"device", kCMY, device, lab, HLColorLutTrafo::kDefaultFlags},
        {"few neutral", kLab, fewSrc, fewDst, 0},
        {"many neutral", kLab, manySrc, manyDst, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HLObjectPtr<PassLog> schedule(new PassLog(c.type), true);
        // All three grids are fitted alike, so they enter the training with equal nodes.
        schedule->FitFromSamples(c.in, c.wanted, 5);
        HLObjectPtr<VisitLog> trained(new VisitLog(c.type), true);
        trained->FitFromSamples(c.in, c.wanted, 5);
        HLObjectPtr<HLColorLutTrafo> everySample(new HLColorLutTrafo(c.type), true);
        everySample->FitFromSamples(c.in, c.wanted, 5);
        schedule->passes.clear();
        schedule->Train(c.in, c.wanted, c.flags);
        trained->visits.clear();
        trained->Train(c.in, c.wanted, c.flags);
        ASSERT_GE(schedule->passes.size(), 2u);
        for (const std::array<int32_t, 3>& masks : schedule->passes) {
            everySample->SetClassMasks(masks[0], masks[1], masks[2]);
            // The qualified call skips the override that picks the schedule and runs one pass with
            // the masks just set, over all samples.
            everySample->HLLutTrafo::Train(c.in, c.wanted, c.flags | HLHyperSquareTrafo::kTrainCollectWeighted);
            // An input mask of 0 selects no class but lets all samples through, so the expected
            // count is then the full width.
            const int32_t expected = masks[0] ? HLCountPatchClasses(c.in, masks[0], 1e-8) : c.in.GetWidth();
            EXPECT_EQ(trained->visits[masks[0]], expected) << "input mask " << masks[0];
        }
        everySample->SetClassMasks(0, 0, 0);
        const HLMatrix a = Nodes(*trained), b = Nodes(*everySample);
        ASSERT_EQ(a.GetWidth(), b.GetWidth());
        // Compares the bytes of the doubles without tolerance: leaving out the samples of other
        // classes must not change even the last bit.
        EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), sizeof(double) * a.GetWidth() * a.GetHeight()), 0);
    }
}
