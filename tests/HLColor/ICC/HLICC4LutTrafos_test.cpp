/*
 * Checks how an ICC version 4 lut tag, 'mAB ' or 'mBA ', becomes a list of transforms, and what
 * its curves, matrix and grid compute. The helpers build tags whose elements all differ, so that a
 * swapped or misplaced element shows in the result. SetElements fills a tag, then AppendElements
 * or the single Create methods make transforms from it, which work on normalised values from 0 to
 * 1. The whole chain is compared with Little CMS, and the elements are traced with small numbers.
 * Two related transforms, the Lab adaptation and the gray tone curve, are tested on their own, and
 * a final test requires a long chain to run without heap requests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICC4LutTrafos.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

// A 3-in, 3-out CLUT of the precision over a block of its own, each node a smooth function of
// its position.
struct ICC4TrafoCLUT
{
    HLCLUT clut;
    // The CLUT works on this block, so the block has to live as long as the CLUT is used.
    std::vector<uint8_t> storage;
    ICC4TrafoCLUT(int32_t points, int32_t precision)
    {
        clut.SetInputChannels(3);
        for (int32_t d = 0; d < 3; ++d)
            clut.SetGridPoints(d, points);
        clut.SetOutputChannels(3);
        clut.SetElementType(precision);
        // The precision is also the number of bytes per value: 5 points and precision 2 need 125 *
        // 3 * 2 = 750 bytes. The channels and grid points must be set first, since the node count
        // depends on them.
        storage.resize(static_cast<size_t>(clut.GetGridPointCount()) * 3 * precision);
        clut.SetData(storage.data(), storage.size());
        HLArray<int32_t> position(3);
        for (int32_t k = 0; k < clut.GetGridPointCount(); ++k) {
            clut.IndexToGridPosition(k, position);
            HLVector x = clut.GridPositionToFractions(position);
            // The outputs stay within 0.2 to 0.8, 0.1 to 0.9 and 0 to 1, so no node is clipped.
            // The product and the square make the grid nonlinear, so the way of interpolating
            // matters.
            clut.SetGridPoint(k, HLVector(3, 0, 0.2 + 0.6 * x.At(0) * x.At(1), 0.1 + 0.8 * x.At(2) * x.At(2),
                                          0.5 * (x.At(0) + x.At(2))));
        }
    }
};

// Takes the nine matrix factors row by row and then the three offsets, and stores each as a signed
// 16.16 fixed-point number: 0.5 becomes 32768.
HLArray<int32_t> ICC4TrafoMatrix(std::initializer_list<double> twelve)
{
    HLArray<int32_t> numbers;
    for (double v : twelve)
        numbers.Add(DoubleToS15Fixed16(v));
    return numbers;
}

HLICCCurveTagArray ICC4TrafoGammas(double g0, double g1, double g2)
{
    // Parametric type 0 is the plain power x^g, so a gamma of 1.0 leaves its channel unchanged.
    return LutCurveSet({LutParametric(0, {g0}), LutParametric(0, {g1}), LutParametric(0, {g2})});
}

// A tag of every element, each one distinct.
HLObjectPtr<HLICC4LutTag> ICC4TrafoFullTag(bool aToB, int32_t precision)
{
    HLObjectPtr<HLICC4LutTag> tag(new HLICC4LutTag(HLICCSig(aToB ? "A2B0" : "B2A0"), HLICCSig(aToB ? "mAB " : "mBA ")), true);
    ICC4TrafoCLUT grid(5, precision);
    // The three forms of a plain curve: a table of three points, an empty curve that is the
    // identity, and a single number that is a gamma.
    HLICCCurveTagArray a = LutCurveSet({LutCurve({0, 0.3, 1}), LutCurve({}), LutCurve({1.8})});
    HLICCCurveTagArray b = ICC4TrafoGammas(1.0, 1.2, 0.8);
    // Type 3 is linear below its last number, 0.04045, and a power of a linear term from there on.
    HLICCCurveTagArray m = LutCurveSet({LutCurve({0, 0.6, 1}), LutParametric(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}), LutCurve({})});
    // Each row with its offset adds up to less than 1 (0.92, 0.91 and 0.98) and has no negative
    // number, so inputs from 0 to 1 are never clipped by the matrix.
    HLArray<int32_t> matrix = ICC4TrafoMatrix({0.6, 0.2, 0.1, 0.1, 0.7, 0.1, 0.05, 0.1, 0.8, 0.02, 0.01, 0.03});
    // The grid and its storage end with this function, so callers that read the tag later rely on
    // it holding node data of its own.
    tag->SetElements(3, 3, &a, &b, &m, &matrix, &grid.clut);
    return tag;
}

}  // namespace

TEST(HLICC4LutTrafos, ElementsAreAppendedInProcessingOrder)
{
    HLObjectPtr<HLICC4LutTag> bOnly(new HLICC4LutTag(), true);
    HLICCCurveTagArray b = ICC4TrafoGammas(2.2, 1.0, 1.8);
    bOnly->SetElements(3, 3, nullptr, &b, nullptr, nullptr, nullptr);
    HLObjectPtr<HLTrafoList> one(new HLTrafoList(), true);
    bOnly->AppendElements(one.Get(), 0);
    ASSERT_EQ(one->GetCount(), 1);
    EXPECT_NE(dynamic_cast<HLICCLinTrafo*>(one->Get(0)), nullptr);
    // An element the tag lacks gives a null pointer, and AppendElements adds nothing for it, which
    // is why the list above has one entry.
    EXPECT_EQ(bOnly->CreateMatrixTrafo(), nullptr);
    EXPECT_EQ(bOnly->CreateACurveTrafo(), nullptr);
    EXPECT_EQ(bOnly->CreateCurveTrafo(5), nullptr);

    for (bool aToB : {true, false}) {
        HLObjectPtr<HLICC4LutTag> tag = ICC4TrafoFullTag(aToB, 2);
        HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
        tag->AppendElements(list.Get(), HLICCLutWeightMode::kSimplex);
        ASSERT_EQ(list->GetCount(), 5);
        // 'mAB ': A, CLUT, M, matrix, B; 'mBA ': B, matrix, M, CLUT, A.
        const int32_t clutAt = aToB ? 1 : 3;
        // The two directions are mirror images, so the grid and the matrix change places while the
        // M curves stay at position 2.
        const int32_t matrixAt = aToB ? 3 : 1;
        auto* grid = dynamic_cast<HLICC4LutLutTrafo*>(list->Get(clutAt));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetWeights()->GetWeightMode(), HLICCLutWeightMode::kSimplex);
        EXPECT_EQ(grid->GetGridSize(2), 5);
        EXPECT_NE(dynamic_cast<HLICC4LutMatrixTrafo*>(list->Get(matrixAt)), nullptr);
        auto* first = dynamic_cast<HLICCLinTrafo*>(list->Get(0));
        ASSERT_NE(first, nullptr);
        // The A curves hold the 3-point table first, the B curves the gamma 1.0 (an identity).
        EXPECT_EQ(first->GetCurve(0).GetForm(), aToB ? 3 : 32768);
        // M curves of an 'mAB ' never count as channel by channel.
        EXPECT_EQ(list->Get(2)->GetChannelInfo(1), aToB ? 0 : 1);
        // Numbers 3 and 4 of present elements give sets without channels.
        HLObjectPtr<HLICCLinTrafo> none(tag->CreateCurveTrafo(HLICC4LutTag::kCLUT), true);
        // The grid is present but is not a set of curves, so the result is an empty object, unlike
        // the null for a missing element.
        EXPECT_EQ(none->GetChannelCount(), 0);
    }
}

TEST(HLICC4LutTrafos, ChainAgreesWithLittleCMS)
{
    HLObjectPtr<HLICC4LutTag> tag = ICC4TrafoFullTag(true, 2);
    HLICCProfile profile;
    // The device class and both colour spaces tell Little CMS how many channels the pipeline has
    // and how to read the tag.
    profile.GetHeader()->deviceClass = HLICCSig("scnr");
    profile.GetHeader()->colorSpace = HLICCSig("RGB ");
    profile.GetHeader()->pcs = HLICCSig("Lab ");
    profile.SetDescription("mAB chain");
    profile.AddTag(tag.Get(), false);
    // The profile is written to bytes and parsed by Little CMS, so the stored form of the tag is
    // checked along with the arithmetic.
    HLLcmsProfile lcms(HLWriteProfileBytes(profile, kHLICCWriteVersion4));
    ASSERT_TRUE(lcms);
    // The pipeline belongs to the open profile: it must not be freed here and is valid only while
    // lcms lives.
    const cmsPipeline* pipeline = static_cast<const cmsPipeline*>(cmsReadTag(lcms.Get(), cmsSigAToB0Tag));
    ASSERT_NE(pipeline, nullptr);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    // Little CMS interpolates three-channel grids by tetrahedra by default, so the simplex mode is
    // the one to compare; multilinear weights would differ inside the cells.
    tag->AppendElements(list.Get(), HLICCLutWeightMode::kSimplex);
    const double points[][3] = {{0, 0, 0}, {1, 1, 1}, {0.3, 0.6, 0.9}, {0.95, 0.1, 0.45}, {0.51, 0.49, 0.02}};
    for (const auto& p : points) {
        cmsFloat32Number in[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
        cmsFloat32Number out[3];
        cmsPipelineEvalFloat(in, out, pipeline);
        // Both sides take and return values from 0 to 1, so the results compare directly without
        // decoding to Lab.
        HLVector ours = list->DoTrafo(HLVector(3, HLNormColorType(3), p[0], p[1], p[2]));
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(ours.At(c), out[c], 2e-4) << p[0] << " " << p[1] << " " << p[2] << " channel " << c;
    }
}

TEST(HLICC4LutTrafos, MatrixWithOffsetClipsToTheUnitRange)
{
    HLObjectPtr<HLICC4LutTag> tag(new HLICC4LutTag(), true);
    HLArray<int32_t> matrix = ICC4TrafoMatrix({2, 0, 0, 0, 1, 0, 0, 0, 1, 0, -0.5, 0.25});
    tag->SetElements(3, 3, nullptr, nullptr, nullptr, &matrix, nullptr);
    HLObjectPtr<HLICC4LutMatrixTrafo> trafo(tag->CreateMatrixTrafo(), true);
    ASSERT_TRUE(trafo.IsValid());
    // Channel 0 gives 2 * 0.75 = 1.5 and is cut to 1, channel 1 gives 0.25 - 0.5 = -0.25 and is
    // cut to 0, and channel 2 gives 0.5 + 0.25 = 0.75.
    HLVector out = trafo->DoTrafo(HLVector(3, HLNormColorType(3), 0.75, 0.25, 0.5));
    EXPECT_EQ(out.At(0), 1.0);
    EXPECT_EQ(out.At(1), 0.0);
    EXPECT_NEAR(out.At(2), 0.75, 1e-9);
    // The same offset without clipping: 0.75 - 0.5 = 0.25.
    EXPECT_NEAR(trafo->DoTrafo(HLVector(3, 0, 0.2, 0.75, 0.1)).At(1), 0.25, 1e-9);
    EXPECT_NEAR(trafo->GetOffset().At(1), -0.5, 1e-9);
}

TEST(HLICC4LutTrafos, ParametricCurvesAndTheirFaults)
{
    // Type 1 with a > 0 is 0 below -b/a.
    HLObjectPtr<HLICC4LutTag> tag(new HLICC4LutTag(), true);
    // The first curve is 2x - 0.5 from x = 0.25 upwards, so 0.2 gives 0 and 0.5 gives 0.5. The
    // other two are the identity and a square.
    HLICCCurveTagArray b = LutCurveSet({LutParametric(1, {1.0, 2.0, -0.5}), LutCurve({}), LutCurve({2.0})});
    tag->SetElements(3, 3, nullptr, &b, nullptr, nullptr, nullptr);
    HLObjectPtr<HLICCLinTrafo> curves(tag->CreateBCurveTrafo(), true);
    HLVector out = curves->DoTrafo(HLVector(3, HLNormColorType(3), 0.2, 0.3, 0.5));
    EXPECT_EQ(out.At(0), 0.0);
    EXPECT_NEAR(out.At(1), 0.3, 1e-12);
    EXPECT_NEAR(out.At(2), 0.25, 1e-3);
    EXPECT_NEAR(curves->DoTrafo(HLVector(3, HLNormColorType(3), 0.5, 0, 0)).At(0), 0.5, 1e-4);

    // a = 0 and b < 0: no real power.
    HLObjectPtr<HLICC4LutTag> bad(new HLICC4LutTag(), true);
    HLICCCurveTagArray negative = LutCurveSet({LutParametric(1, {1.0, 0.0, -0.5}), LutCurve({}), LutCurve({})});
    bad->SetElements(3, 3, nullptr, &negative, nullptr, nullptr, nullptr);
    // SetElements accepts the numbers; the error comes only when the curves are built from them.
    EXPECT_EQ(Raised([&] { bad->CreateBCurveTrafo(); }).GetCode(), OutOfRange);
    HLICCLinTrafo loose;
    HLICCCurveTagArray foreign;
    // An XYZ tag holds no curve, so it is refused with an error instead of being taken as an
    // identity.
    foreign.Add(HLObjectPtr<HLICCTag>(new HLICCXYZTag(), true));
    EXPECT_EQ(Raised([&] { loose.SetCurvesFromTags(foreign); }).GetCode(), MissingICCTag);
}

TEST(HLICC4LutTrafos, CLUTNodesOfBothPrecisionsAreReadAndWrittenInPlace)
{
    for (int32_t precision : {1, 2}) {
        HLObjectPtr<HLICC4LutTag> tag = ICC4TrafoFullTag(true, precision);
        HLObjectPtr<HLICC4LutLutTrafo> grid(tag->CreateCLUTTrafo(HLICCLutWeightMode::kMultilinear), true);
        EXPECT_EQ(grid->GetSrcDim(), 3);
        EXPECT_EQ(grid->GetDstType(0), HLNormColorType(3));
        HLCLUT clut = tag->GetCLUT();
        HLVector node, expected(3);
        grid->GetNodeByIndex(node, 37);
        // The same node is read through the tag's CLUT and through the transform, and the two must
        // agree exactly.
        clut.GetGridPoint(37, expected);
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(node.At(c), expected.At(c));
        HLArray<uint8_t> bytes(3);
        HLArray<uint16_t> words(3);
        if (precision == 1) {
            clut.GetGridPointBytes(37, bytes);
            // The stored integer is divided by the largest value of its precision, 255 here and
            // 65535 for words, so full scale is exactly 1.
            EXPECT_EQ(node.At(1), bytes.GetAt(1) / 255.0);
        } else {
            clut.GetGridPointWords(37, words);
            EXPECT_EQ(node.At(1), words.GetAt(1) / 65535.0);
        }
        // At a node the interpolation gives the node.
        HLVector at = grid->DoTrafo(HLVector(3, HLNormColorType(3), 0.25, 0.5, 0.5));
        // The first channel varies slowest: position (1, 2, 2) on 5 points is 25 + 10 + 2 = 37,
        // the node at the fractions 0.25, 0.5, 0.5.
        grid->GetNodeByIndex(node, 1 * 25 + 2 * 5 + 2);
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(at.At(c), node.At(c), 1e-12);
        // 1.5 and -1 are cut to 1 and 0. Neither precision can hold 0.5 exactly (127.5 or
        // 32767.5), so it may be off by up to one step.
        grid->SetNodeByIndex(37, HLVector(3, 0, 1.5, -1, 0.5));
        // The CLUT is fetched from the tag again to show that the transform wrote into the tag's
        // own data and not into a copy.
        tag->GetCLUT().GetGridPoint(37, expected);
        EXPECT_EQ(expected.At(0), 1.0);
        EXPECT_EQ(expected.At(1), 0.0);
        EXPECT_NEAR(expected.At(2), 0.5, precision == 1 ? 1 / 255.0 : 1 / 65535.0);
    }
}

TEST(HLICC4LutTrafos, LabAdaptationMovesTheNeutral)
{
    HLAdaptICC4LabNorm up(true), down(false);
    // Only the second and third channels move: 0.5 times 256 / 255 is 128 / 255, about 0.502,
    // while the lightness of 0.7 is passed on untouched.
    HLVector v4 = up.DoTrafo(HLVector(3, HLNormColorType(3), 0.7, 0.5, 0.5));
    EXPECT_EQ(v4.At(0), 0.7);
    EXPECT_NEAR(v4.At(1), 128 / 255.0, 1e-15);
    // The way back must land on 0.5 exactly (256/257 would leave 0.5000076).
    HLVector back = down.DoTrafo(HLVector(3, HLNormColorType(3), 0.7, 128 / 255.0, 128 / 255.0));
    // Undoing the step takes the factor 255 / 256, the exact inverse of the way up.
    EXPECT_NEAR(back.At(1), 0.5, 1e-15);
    EXPECT_NEAR(back.At(2), 0.5, 1e-15);
    EXPECT_EQ(up.GetSrcType(), HLNormColorType(3));
}

TEST(HLICC4LutTrafos, GrayToneCurveTransform)
{
    HLGrayTRCTrafo toPCS;
    toPCS.GetLinearization()->GetCurve(0).SetGamma(2.2);
    toPCS.SetSrcType(HLColorTypes::kGray);
    toPCS.SetDstType(HLColorTypes::kLab);
    EXPECT_EQ(toPCS.GetSrcDim(), 1);
    EXPECT_EQ(toPCS.GetDstDim(0), 3);
    // Gray is an ink amount in per cent: 30 leaves 0.7, and 0.7^2.2 is about 0.456, which gives L
    // = 45.6 with a and b at 0.
    HLVector lab = toPCS.DoTrafo(HLVector(1, HLColorTypes::kGray, 30.0));
    EXPECT_EQ(lab.GetColorType(), HLColorTypes::kLab);
    EXPECT_NEAR(lab.At(0), 100 * std::pow(0.7, 2.2), 1e-9);
    EXPECT_EQ(lab.At(1), 0.0);
    EXPECT_EQ(lab.At(2), 0.0);
    toPCS.SetDstType(HLColorTypes::kXYZ);
    HLVector xyz = toPCS.DoTrafo(HLVector(1, HLColorTypes::kGray, 30.0));
    // For XYZ the same 0.456 scales the D50 white, so the gray keeps the white's chromaticity.
    EXPECT_NEAR(xyz.At(0), 96.42 * std::pow(0.7, 2.2), 1e-9);
    EXPECT_NEAR(xyz.At(2), 82.49 * std::pow(0.7, 2.2), 1e-9);

    // From 'XYZ ' only Y counts; the ink amount comes back.
    HLGrayTRCTrafo fromPCS;
    fromPCS.GetLinearization()->GetCurve(0).SetGamma(2.2);
    fromPCS.SetSrcType(HLColorTypes::kXYZ);
    fromPCS.SetDstType(HLColorTypes::kGray);
    const double y = 100 * std::pow(0.7, 2.2);
    // X and Z are far from neutral on purpose. Y / 100 goes back through the curve to 0.7, which
    // is an ink amount of 30.
    HLVector gray = fromPCS.DoTrafo(HLVector(3, HLColorTypes::kXYZ, 5.0, y, 90.0));
    EXPECT_EQ(gray.GetColorType(), HLColorTypes::kGray);
    EXPECT_NEAR(gray.At(0), 30.0, 1e-6);
    // The same Y with other X and Z values must give the same gray.
    HLVector same = fromPCS.DoTrafo(HLVector(3, HLColorTypes::kXYZ, 50.0, y, 10.0));
    EXPECT_NEAR(same.At(0), gray.At(0), 1e-12);
}

TEST(HLICC4LutTrafos, ElementChainDoesNotAllocatePerColour)
{
    HLObjectPtr<HLICC4LutTag> tag = ICC4TrafoFullTag(true, 2);
    HLObjectPtr<HLICC4LutTag> tag8 = ICC4TrafoFullTag(false, 1);
    HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
    tag->AppendElements(list.Get(), HLICCLutWeightMode::kSimplex);
    // Appends to the same list, so one run covers both precisions, both directions and both weight
    // modes.
    tag8->AppendElements(list.Get(), HLICCLutWeightMode::kMultilinear);
    list->Append(new HLAdaptICC4LabNorm(false), true);
    // The first transform runs uncounted, since working buffers may be set up then.
    HLVector in(3, HLNormColorType(3), 0.2, 0.4, 0.6), out = list->DoTrafo(in);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 500; ++i) {
        // The second channel sweeps from 0 to 0.99 five times, so the colours pass through
        // different grid cells and not one repeated case.
        in[1] = (i % 100) / 100.0;
        out = list->DoTrafo(in);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
}
