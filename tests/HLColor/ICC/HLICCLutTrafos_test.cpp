/*
 * Checks the stages an ICC lookup-table tag hands out: matrix, input curves, grid and output
 * curves. The helpers build tags with ramp tables; the tests then bend a table, a node or the
 * matrix and compare DoTrafo with values worked out by hand. The calls that create curves or a
 * matrix return null where the stage would change nothing, so callers must test for it. The curves
 * depend on the colour type passed in, while the grid works on the tag's own nodes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLMathTools.h"
#include "HLTestSupport.h"

namespace {

// Equals 0xFF00 / 0xFFFF, about 0.99611: where L* 100 lies in the 16-bit Lab encoding once a word
// is scaled by 65535.
constexpr double kLutTrafoK1 = 65280.0 / 65535.0;

// A tag of the type whose tables are ramps, matrix the identity and grid the identity.
HLObjectPtr<HLICCLutTag> LutTrafoRampTag(bool lut8, int32_t inputs, int32_t outputs, int32_t points, int32_t entries = 256)
{
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("A2B0"), HLICCSig("mft2")), true);
    // The type signature is the same either way, so the Allocate call decides between 8-bit and
    // 16-bit tables. The entries argument has no effect on an 8-bit tag.
    if (lut8)
        tag->Allocate8(inputs, outputs, points);
    else
        tag->Allocate(inputs, outputs, entries, entries, points);
    tag->FillDefault(0, 0);
    return tag;
}

// A 16-bit tag whose output table of channel c runs linearly from 0 to top[c] over 2 entries.
HLObjectPtr<HLICCLutTag> LutTrafoOutputTag(std::initializer_list<uint16_t> top)
{
    const int32_t o = static_cast<int32_t>(top.size());
    HLObjectPtr<HLICCLutTag> tag = LutTrafoRampTag(false, 1, o, 2, 2);
    // One word per output channel, so top may list at most eight values. Entry 0 is written while
    // the array is still zero.
    uint16_t words[8] = {};
    tag->RawOutputEntry16(0, words, true);
    int32_t c = 0;
    for (uint16_t t : top)
        words[c++] = t;
    tag->RawOutputEntry16(1, words, true);
    return tag;
}

}  // namespace

TEST(HLICCLutTrafos, RampTablesAndIdentityMatrixGiveNoTransform)
{
    for (bool lut8 : {true, false}) {
        HLObjectPtr<HLICCLutTag> tag = LutTrafoRampTag(lut8, 3, 3, 2);
        EXPECT_EQ(tag->CreateInputTrafo(0), nullptr) << lut8;
        EXPECT_EQ(tag->CreateOutputTrafo(HLColorTypes::kCMYK), nullptr) << lut8;
        EXPECT_EQ(tag->CreateMatrixTrafo(), nullptr) << lut8;

        HLMatrix m(3, 3);
        // Values go in row by row: (0.4, 0.8, 0.2) gives 0.5 * 0.4 + 0.25 * 0.8 = 0.4, then 0.8,
        // then 0.125 * 0.4 + 2 * 0.2 = 0.45.
        m.SetValues(3, 3, 0.5, 0.25, 0.0, 0.0, 1.0, 0.0, 0.125, 0.0, 2.0);
        tag->SetMatrix(m);
        HLObjectPtr<HLICCLutMatrixTrafo> matrix(tag->CreateMatrixTrafo(), true);
        ASSERT_TRUE(matrix.IsValid());
        EXPECT_EQ(matrix->GetChannelInfo(1), 0);
        HLVector out = matrix->DoTrafo(HLVector(3, HLNormColorType(3), 0.4, 0.8, 0.2));
        EXPECT_NEAR(out.At(0), 0.4, 1e-12);
        EXPECT_NEAR(out.At(1), 0.8, 1e-12);
        EXPECT_NEAR(out.At(2), 0.45, 1e-12);
    }
    // A tag of another type raises InvalidICCTag, while one of the right type without allocated
    // tables raises PtrInvalid.
    HLICCLutTag other(HLICCSig("A2B0"), HLICCSig("mAB "));
    EXPECT_EQ(Raised([&] { other.CreateInputTrafo(0); }).GetCode(), InvalidICCTag);
    EXPECT_EQ(Raised([&] { other.CreateLutTrafo(0); }).GetCode(), InvalidICCTag);
    EXPECT_EQ(Raised([&] { other.CreateMatrixTrafo(); }).GetCode(), InvalidICCTag);
    HLICCLutTag empty(HLICCSig("A2B0"), HLICCSig("mft2"));
    EXPECT_EQ(Raised([&] { empty.CreateOutputTrafo(0); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { empty.CreateLutTrafo(0); }).GetCode(), PtrInvalid);
    HLICCLut16InputTrafo loose;
    EXPECT_EQ(Raised([&] { loose.LoadFromTag(nullptr, 0); }).GetCode(), ArgErr);
}

TEST(HLICCLutTrafos, ColourTypeEncodingsAreFoldedIntoTheCurves)
{
    // 16-bit Lab output: 0xFF00 is L* 100, 0xFFFF a little above. (A table that only holds the
    // Lab encoding is an identity once folded; the half-height b* table keeps this one.)
    HLObjectPtr<HLICCLutTag> l100 = LutTrafoOutputTag({0xFF00, 0xFFFF, 0x8000});
    HLObjectPtr<HLICCLutLinTrafo> out16(l100->CreateOutputTrafo(HLColorTypes::kLab), true);
    ASSERT_TRUE(out16.IsValid());
    HLVector top = out16->DoTrafo(HLVector(3, HLNormColorType(3), 1, 1, 1));
    EXPECT_NEAR(top.At(0), 1.0, 1e-12);
    EXPECT_NEAR(top.At(1), 1.0, 1e-12);
    HLObjectPtr<HLICCLutTag> above = LutTrafoOutputTag({0xFFFF, 0xFFFF, 0xFFFF});
    HLObjectPtr<HLICCLutLinTrafo> up(above->CreateOutputTrafo(HLColorTypes::kLab), true);
    // 65535 / 65280 = 257 / 256 = 1.00390625, so the curve must keep values above 1 instead of
    // clipping them.
    EXPECT_NEAR(up->DoTrafo(HLVector(3, HLNormColorType(3), 1, 1, 1)).At(0), 1.00390625, 1e-12);
    // Lab on both sides of the tag: the chain passes 0 and the tables are read as stored.
    EXPECT_EQ(above->CreateOutputTrafo(0), nullptr);

    // 8-bit Lab output: the stored a* of 128 is 0.500008, not 0.5.
    HLObjectPtr<HLICCLutTag> lut8 = LutTrafoRampTag(true, 3, 3, 2);
    HLObjectPtr<HLICCLutLinTrafo> out8(lut8->CreateOutputTrafo(HLColorTypes::kLab), true);
    ASSERT_TRUE(out8.IsValid());
    HLVector neutral = out8->DoTrafo(HLVector(3, HLNormColorType(3), 0.3, 128 / 255.0, 128 / 255.0));
    EXPECT_NEAR(neutral.At(0), 0.3, 1e-12);
    // 128 / 255 * 65280 / 65535 = 32768 / 65535. Here a* is scaled and L* passes unchanged, the
    // reverse of the 16-bit case.
    EXPECT_NEAR(neutral.At(1), 128 / 255.0 * kLutTrafoK1, 1e-12);
    EXPECT_NEAR(neutral.At(1), 0.500008, 1e-6);
    // 8-bit Lab input stays; 16-bit Lab input scales L* onto the 0xFF00 encoding.
    EXPECT_EQ(lut8->CreateInputTrafo(HLColorTypes::kLab), nullptr);
    HLObjectPtr<HLICCLutTag> lut16 = LutTrafoRampTag(false, 3, 3, 2);
    HLObjectPtr<HLICCLutLinTrafo> in16(lut16->CreateInputTrafo(HLColorTypes::kLab), true);
    ASSERT_TRUE(in16.IsValid());
    // The input side multiplies by kLutTrafoK1 where the output side divides, so full L* enters
    // the table just short of its end.
    EXPECT_NEAR(in16->DoTrafo(HLVector(3, HLNormColorType(3), 1, 0.5, 0.25)).At(0), kLutTrafoK1, 1e-12);
    EXPECT_EQ(in16->GetChannelInfo(2), 2);

    // 'GRAY': no ink reads the table at its end, and the output is inverted; ramps are no
    // identity then.
    for (bool lut8Gray : {true, false}) {
        HLObjectPtr<HLICCLutTag> gray = LutTrafoRampTag(lut8Gray, 1, 3, 2);
        HLObjectPtr<HLICCLutLinTrafo> in(gray->CreateInputTrafo(HLColorTypes::kGray), true);
        ASSERT_TRUE(in.IsValid());
        EXPECT_NEAR(in->DoTrafo(HLVector(1, HLNormColorType(1), 0.0)).At(0), 1.0, 1e-12);
        EXPECT_NEAR(in->DoTrafo(HLVector(1, HLNormColorType(1), 0.2)).At(0), 0.8, 1e-9);
        HLObjectPtr<HLICCLutTag> grayOut = LutTrafoRampTag(lut8Gray, 3, 1, 2);
        HLObjectPtr<HLICCLutLinTrafo> out(grayOut->CreateOutputTrafo(HLColorTypes::kGray), true);
        ASSERT_TRUE(out.IsValid());
        EXPECT_NEAR(out->DoTrafo(HLVector(1, HLNormColorType(1), 0.3)).At(0), 0.7, 1e-9);
    }
}

TEST(HLICCLutTrafos, StoredTablesBecomeCurvesThroughTheirSamples)
{
    HLObjectPtr<HLICCLutTag> tag = LutTrafoRampTag(false, 2, 2, 2, 4);
    // Channel 0 bends through 0.25 at its first third; channel 1 stays a ramp and is emptied.
    uint16_t words[2] = {16384, 21845};
    // Four entries sit at 0, 1/3, 2/3 and 1, so entry 1 of a ramp is 65535 / 3 = 21845. Channel 1
    // gets just that value back.
    tag->RawInputEntry16(1, words, true);
    HLObjectPtr<HLICCLutLinTrafo> in(tag->CreateInputTrafo(HLColorTypes::kCMYK), true);
    ASSERT_TRUE(in.IsValid());
    EXPECT_FALSE(in->IsIdentity(0));
    // One bent channel is enough to create the transform; a channel that is still a ramp keeps an
    // empty curve and passes 0.3 through.
    EXPECT_EQ(in->GetCurve(1).GetForm(), 0);
    HLVector v = in->DoTrafo(HLVector(2, HLNormColorType(2), 1 / 3.0, 0.3));
    EXPECT_NEAR(v.At(0), 16384 / 65535.0, 1e-12);
    EXPECT_NEAR(v.At(1), 0.3, 1e-12);
    // Halfway along the first segment of the table.
    EXPECT_NEAR(in->DoTrafo(HLVector(2, HLNormColorType(2), 1 / 6.0, 0.0)).At(0), 8192 / 65535.0, 1e-9);
}

TEST(HLICCLutTrafos, GridReadsAndWritesNodesInTheTag)
{
    for (bool lut8 : {true, false}) {
        HLObjectPtr<HLICCLutTag> tag = LutTrafoRampTag(lut8, 3, 3, 5);
        HLObjectPtr<HLICCLutLutTrafo> grid(tag->CreateLutTrafo(HLICCLutWeightMode::kSimplex), true);
        EXPECT_EQ(grid->GetSrcDim(), 3);
        EXPECT_EQ(grid->GetDstDim(0), 3);
        EXPECT_EQ(grid->GetSrcType(), HLNormColorType(3));
        EXPECT_EQ(grid->GetChannelInfo(2), 5);
        EXPECT_EQ(grid->GetWeights()->GetWeightMode(), HLICCLutWeightMode::kSimplex);
        // A 5-point identity interpolates exactly at the nodes and linearly between them.
        const double step = lut8 ? 1 / 255.0 : 1 / 65535.0;
        // The tolerance is one storage step, because the nodes are rounded to 8 or 16 bits.
        HLVector out = grid->DoTrafo(HLVector(3, HLNormColorType(3), 0.3, 0.6, 0.9));
        EXPECT_NEAR(out.At(0), 0.3, step);
        EXPECT_NEAR(out.At(1), 0.6, step);
        EXPECT_NEAR(out.At(2), 0.9, step);
        EXPECT_EQ(out.GetColorType(), HLNormColorType(3));
        // A written node is the tag's node; the tag's change is seen by the transform.
        grid->SetNodeByIndex(124, HLVector(3, 0, 1.2, -0.1, 0.5));
        HLVector node;
        // Node 124 is the last of 5 * 5 * 5 = 125, the corner where the three inputs are 1. The
        // write clips to the storable range: 1.2 becomes 1.0 and -0.1 becomes 0.0.
        tag->GetGridNode(node, 124);
        EXPECT_EQ(node.At(0), 1.0);
        EXPECT_EQ(node.At(1), 0.0);
        HLVector corner = grid->DoTrafo(HLVector(3, HLNormColorType(3), 1, 1, 1));
        EXPECT_EQ(corner.At(0), 1.0);
        EXPECT_EQ(corner.At(1), 0.0);
        EXPECT_NEAR(corner.At(2), 0.5, step);
        // The transform keeps the tag alive.
        HLICCLutTag* raw = tag.GetPtr();
        tag.Release();
        EXPECT_EQ(grid->GetTag(), raw);
        EXPECT_EQ(grid->DoTrafo(HLVector(3, HLNormColorType(3), 1, 1, 1)).At(0), 1.0);
    }
    // Without a tag a read raises PtrInvalid, but a write is expected to return without an error.
    HLICCLut16LutTrafo loose;
    HLVector node;
    EXPECT_EQ(Raised([&] { loose.GetNodeByIndex(node, 0); }).GetCode(), PtrInvalid);
    loose.SetNodeByIndex(0, HLVector(3));
    EXPECT_EQ(loose.GetChannelInfo(1), -1);
}

TEST(HLICCLutTrafos, ChannelInfoOneMarksTwoPointIdentityGrids)
{
    struct Case
    {
        bool lut8;
        int32_t inputs;
        int32_t outputs;
        int32_t points;
        int32_t expected;
    };
    // A 1 needs two points per axis and as many outputs as inputs; a third point or a 1-to-3 grid
    // gives 0.
    const Case cases[] = {{false, 3, 3, 2, 1}, {true, 4, 4, 2, 1}, {false, 3, 3, 3, 0}, {false, 1, 3, 2, 0}};
    for (const Case& c : cases) {
        HLObjectPtr<HLICCLutTag> tag = LutTrafoRampTag(c.lut8, c.inputs, c.outputs, c.points);
        HLObjectPtr<HLICCLutLutTrafo> grid(tag->CreateLutTrafo(0), true);
        EXPECT_EQ(grid->GetChannelInfo(1), c.expected) << c.inputs << " " << c.points;
        // Changing a corner only counts after the tag is set again.
        HLVector off(c.outputs, 0);
        off.Fill(0.5);
        grid->SetNodeByIndex(0, off);
        EXPECT_EQ(grid->GetChannelInfo(1), c.expected);
        // Setting the tag it already has must not return early, because this call works out the
        // answer anew. Node 0 now holds 0.5 instead of 0.
        grid->SetTag(tag.Get());
        EXPECT_EQ(grid->GetChannelInfo(1), 0);
    }
}

TEST(HLICCLutTrafos, DefaultGridCutsOrExtendsTheInput)
{
    // Channels are copied by position: 0.4 becomes (0.4, 0, 0), and a fourth input is dropped when
    // three are asked for.
    HLDefaultLutTrafo widen(1, 3);
    HLVector out = widen.DoTrafo(HLVector(1, HLNormColorType(1), 0.4));
    ASSERT_EQ(out.GetDim(), 3);
    EXPECT_EQ(out.At(0), 0.4);
    EXPECT_EQ(out.At(1), 0.0);
    EXPECT_EQ(widen.GetSrcDim(), 1);
    HLDefaultLutTrafo cut(4, 3);
    EXPECT_EQ(cut.DoTrafo(HLVector(4, 0, 0.1, 0.2, 0.3, 0.4)).GetDim(), 3);
}

TEST(HLICCLutTrafos, ElementTransformsDoNotAllocatePerColour)
{
    HLObjectPtr<HLICCLutTag> tag = LutTrafoRampTag(false, 4, 3, 9);
    // Stages that change nothing would be null, so this tag gets other input tables and the second
    // tag a matrix that is not the identity. The output stage exists through its Lab scaling.
    tag->SetInputTables(nullptr, HLColorTypes::kGray, 0);
    HLMatrix m(3, 3);
    m.SetValues(3, 3, 0.9, 0.1, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    HLObjectPtr<HLICCLutTag> mtag = LutTrafoRampTag(false, 3, 3, 2);
    mtag->SetMatrix(m);
    HLObjectPtr<HLTrafo> input(tag->CreateInputTrafo(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLTrafo> output(tag->CreateOutputTrafo(HLColorTypes::kLab), true);
    HLObjectPtr<HLTrafo> matrix(mtag->CreateMatrixTrafo(), true);
    HLObjectPtr<HLICCLutTag> tag8 = LutTrafoRampTag(true, 4, 3, 9);
    // These raw pointers own a reference, hence the Release loop at the end.
    HLTrafo* grids[2] = {tag->CreateLutTrafo(HLICCLutWeightMode::kSimplexBlack),
                         tag8->CreateLutTrafo(HLICCLutWeightMode::kMultilinear)};
    ASSERT_TRUE(input.IsValid() && output.IsValid() && matrix.IsValid());
    HLVector cmyk(4, HLNormColorType(4), 0.1, 0.2, 0.3, 0.4), lab(3, HLNormColorType(3)), r;
    // One call before counting keeps first-use allocations out of the measured loop.
    r = input->DoTrafo(cmyk);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 500; ++i) {
        cmyk[0] = (i % 100) / 100.0;
        r = input->DoTrafo(cmyk);
        // Both grids read the same r, and lab keeps the second result. Since r changes between
        // four and three channels, a change of size must not allocate either.
        for (HLTrafo* grid : grids)
            lab = grid->DoTrafo(r);
        r = matrix->DoTrafo(lab);
        r = output->DoTrafo(r);
    }
    // Counting stops before the check, since a gtest macro may allocate.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    for (HLTrafo* grid : grids)
        grid->Release();
}
