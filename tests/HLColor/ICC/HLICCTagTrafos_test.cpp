/*
 * Builds small ICC profiles in memory and checks the colour transforms the engine makes from their
 * tags, by exact properties or against LittleCMS on the same profile. The helpers in the unnamed
 * namespace supply the tables: a formula for a printer is sampled into CMYK to Lab grids, these
 * become lookup tags, and the tags go into a profile whose header gives class, spaces and version.
 * A test then asks the profile for a transform, feeds it colours in engine units (inks 0..100, RGB
 * 0..255, XYZ with white at Y 100) and converts wherever LittleCMS counts differently. Where the
 * two sides are compared at grid nodes, the 25 % ink steps must match the five points per axis of
 * the shared printer tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICC4LutTrafos.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLLink.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

// CMYK 0..1 to normalised Lab, smooth and inside the Lab range.
class TagTrafoPrinter : public HLTrafo
{
public:
    // Takes four inks in 0..1 and answers three normalised values, the form in which the grid is
    // filled. No input in that range can leave 0..1 on output: a* stays within -50..60 and b*
    // within -50..80. Changing a coefficient means checking these limits again.
    HLVector DoTrafo(const HLVector& in) override
    {
        const double c = in.At(0), m = in.At(1), y = in.At(2), k = in.At(3);
        // A product of factors, so L* falls steadily with each ink and never reaches 0: bare paper
        // gives 100, all four inks full give 100 * 0.5 * 0.6 * 0.7 * 0.2 = 4.2. That leftover
        // lightness is what the black point test works with.
        const double l = 100 * (1 - 0.5 * c) * (1 - 0.4 * m) * (1 - 0.3 * y) * (1 - 0.8 * k);
        const double a = 60 * m - 40 * c - 10 * y * k;
        const double b = 80 * y - 30 * c - 20 * m;
        // The offset of 128 over 256 puts the neutral a* = b* = 0 at exactly 0.5.
        return HLVector(3, HLNormColorType(3), l / 100, (a + 128) / 256, (b + 128) / 256);
    }
};

// An 'mft2' tag of the geometry with default contents (and the printer's grid for CMYK to Lab).
HLICCLutTag* TagTrafoLut(uint32_t signature, int32_t inputs, int32_t outputs, int32_t points, uint32_t inType,
                         uint32_t outType)
{
    // The tag comes back as a bare pointer. Callers that hand a fresh tag straight to AddTag pass
    // true with it, while those that still hold the tag in an HLObjectPtr pass false.
    auto* tag = new HLICCLutTag(signature, HLICCSig("mft2"));
    tag->Allocate(inputs, outputs, 256, 256, points);
    tag->FillDefault(inType, outType);
    // Only the CMYK to Lab direction gets the printer's grid. Tables of other types keep what
    // FillDefault wrote, so a B2A table made here is not the inverse of the A2B one and a round
    // trip through both must not be expected to return the inks.
    if (inType == HLColorTypes::kCMYK && outType == HLColorTypes::kLab) {
        HLObjectPtr<TagTrafoPrinter> printer(new TagTrafoPrinter(), true);
        tag->SetCLUT(printer.Get(), nullptr);
    }
    return tag;
}

// Makes a profile with a header and a description but no tables; each test adds the tags it needs.
// Signatures are four characters long, so the trailing blank in "Lab " counts.
HLObjectPtr<HLICCProfile> TagTrafoProfile(uint32_t deviceClass, uint32_t space, uint32_t pcs, uint32_t version)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = deviceClass;
    profile->GetHeader()->colorSpace = space;
    profile->GetHeader()->pcs = pcs;
    profile->GetHeader()->version = version;
    profile->SetDescription("tag transforms");
    return profile;
}

// A CMYK printer profile with all six tables.
HLObjectPtr<HLICCProfile> TagTrafoPrinterProfile(uint32_t version)
{
    // All A2B tables share the same contents, so any difference between two of them in a result
    // comes from the steps the chain puts around the table. Five points per ink give 5^4 = 625
    // nodes, at 0, 25, 50, 75 and 100 %.
    HLObjectPtr<HLICCProfile> profile = TagTrafoProfile(HLICCSig("prtr"), HLICCSig("CMYK"), HLICCSig("Lab "), version);
    for (const char* sig : {"A2B0", "A2B1", "A2B2"})
        profile->AddTag(TagTrafoLut(HLString(sig).ToSignature(), 4, 3, 5, HLColorTypes::kCMYK, HLColorTypes::kLab), true);
    for (const char* sig : {"B2A0", "B2A1", "B2A2"})
        profile->AddTag(TagTrafoLut(HLString(sig).ToSignature(), 3, 4, 5, HLColorTypes::kLab, HLColorTypes::kCMYK), true);
    return profile;
}

// Counts the direct members of a chain that are of type T or derived from it. Lists nested inside
// the chain are not searched, and a chain that is no HLTrafoList counts as 0.
template <typename T>
int32_t TagTrafoCount(HLTrafo* chain)
{
    auto* list = dynamic_cast<HLTrafoList*>(chain);
    int32_t n = 0;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        n += dynamic_cast<T*>(list->Get(i)) != nullptr;
    return n;
}

}  // namespace

// The answers depend on which tags exist at the moment of the call, so the tags are added between
// the expectations and the order of the lines matters.
TEST(HLICCTagTrafos, SignaturesForIntents)
{
    HLObjectPtr<HLICCProfile> profile = TagTrafoProfile(HLICCSig("prtr"), HLICCSig("CMYK"), HLICCSig("Lab "), HLICCProfileBasic::kVersion2);
    profile->AddTag(TagTrafoLut(HLICCSig("A2B0"), 4, 3, 17, HLColorTypes::kCMYK, HLColorTypes::kLab), true);
    // With A2B0 as the only table, intent 1 falls back to it; once A2B1 is added below, the same
    // question answers A2B1.
    EXPECT_EQ(profile->GetA2BSignature(1), HLICCSig("A2B0"));
    profile->AddTag(TagTrafoLut(HLICCSig("A2B1"), 4, 3, 9, HLColorTypes::kCMYK, HLColorTypes::kLab), true);
    EXPECT_EQ(profile->GetA2BSignature(11), HLICCSig("A2B0"));
    EXPECT_EQ(profile->GetA2BSignature(0), HLICCSig("A2B0"));
    EXPECT_EQ(profile->GetA2BSignature(1), HLICCSig("A2B1"));
    EXPECT_EQ(profile->GetA2BSignature(18), HLICCSig("A2B1"));
    // There is no A2B2 at this point, and the fallback is A2B0, not the A2B1 that is also present.
    EXPECT_EQ(profile->GetA2BSignature(2), HLICCSig("A2B0"));
    // No B2A table exists, yet a signature is still answered. A caller learns of the gap from a
    // grid size of 0 or from the MissingICCTag error of CreateLutTrafo, both checked below.
    EXPECT_EQ(profile->GetB2ASignature(1), HLICCSig("B2A1"));
    profile->GetHeader()->intent = 1;
    EXPECT_EQ(profile->GetA2BSignature(20), HLICCSig("A2B1"));
    EXPECT_EQ(profile->GetGridPoints(HLICCSig("A2B0")), 17);
    EXPECT_EQ(profile->GetGridPoints(HLICCSig("B2A0")), 0);
    EXPECT_EQ(Raised([&] { profile->CreateLutTrafo(HLICCSig("B2A1")); }).GetCode(), MissingICCTag);

    // An 'mAB ' answers the largest grid over its inputs.
    HLObjectPtr<HLICC4LutTag> lut4(new HLICC4LutTag(HLICCSig("A2B2"), HLICCSig("mAB ")), true);
    HLCLUT clut;
    clut.SetInputChannels(2);
    clut.SetGridPoints(0, 3);
    clut.SetGridPoints(1, 7);
    clut.SetOutputChannels(3);
    clut.SetElementType(HLCLUT::kBytes);
    // 3 * 7 nodes with 3 output channels of one byte each make 63 bytes. The values themselves
    // play no part, since only the grid size is asked for.
    std::vector<uint8_t> values(63, 128);
    clut.SetData(values.data(), values.size());
    lut4->SetElements(2, 3, nullptr, nullptr, nullptr, nullptr, &clut);
    profile->AddTag(lut4.Get(), false);
    EXPECT_EQ(profile->GetGridPoints(HLICCSig("A2B2")), 7);
}

// Runs the six tables in both versions. The black point step belongs to version 4 alone, to the
// tables ending in 0 and 2, and its type depends on the direction.
TEST(HLICCTagTrafos, Version4PerceptualTablesCarryTheBlackPointTransforms)
{
    for (uint32_t version : {HLICCProfileBasic::kVersion2, HLICCProfileBasic::kVersion4}) {
        HLObjectPtr<HLICCProfile> profile = TagTrafoPrinterProfile(version);
        const bool v4 = version == HLICCProfileBasic::kVersion4;
        for (const char* sig : {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"}) {
            HLObjectPtr<HLTrafo> chain(profile->CreateLutTrafo(HLString(sig).ToSignature()), true);
            // The fourth character is the table's digit: '0' and '2' count as perceptual here, '1'
            // is the colorimetric table.
            const bool perceptual = sig[3] != '1';
            const bool a2b = sig[0] == 'A';
            // The condition on the right is compared as a number, so where it holds exactly one
            // such step must be in the chain, and otherwise none. A step added twice would fail as
            // well.
            EXPECT_EQ(TagTrafoCount<HLICC4ToZeroPerceptualBlackPointTrafo>(chain.Get()), v4 && perceptual && a2b) << sig;
            EXPECT_EQ(TagTrafoCount<HLZeroToICC4PerceptualBlackPointTrafo>(chain.Get()), v4 && perceptual && !a2b) << sig;
            // Whatever the members, the chain ends in the table's types.
            HLVector out = chain->DoTrafo(a2b ? HLVector(4, HLColorTypes::kCMYK, 20, 30, 40, 10)
                                              : HLVector(3, HLColorTypes::kLab, 50, 10, -10));
            EXPECT_EQ(out.GetColorType(), a2b ? HLColorTypes::kLab : HLColorTypes::kCMYK) << sig;
        }
        // The perceptual black of version 4: the CMYK black of A2B0 lands lighter than that of
        // the colorimetric table.
        HLObjectPtr<HLTrafo> perceptual(profile->CreateLutTrafo(HLICCSig("A2B0")), true);
        HLObjectPtr<HLTrafo> colorimetric(profile->CreateLutTrafo(HLICCSig("A2B1")), true);
        HLVector black(4, HLColorTypes::kCMYK, 100, 100, 100, 100);
        // Positive when the colorimetric black is the lighter of the two. Both tables hold the
        // same grid, so version 2 must give exactly 0, while in version 4 the extra step moves the
        // A2B0 black towards zero by more than half an L* unit.
        const double dl = colorimetric->DoTrafo(black).At(0) - perceptual->DoTrafo(black).At(0);
        if (v4)
            EXPECT_GT(dl, 0.5);
        else
            EXPECT_EQ(dl, 0.0);
    }
}

TEST(HLICCTagTrafos, LutChainAgreesWithLittleCMS)
{
    HLObjectPtr<HLICCProfile> profile = TagTrafoPrinterProfile(HLICCProfileBasic::kVersion2);
    // LittleCMS reads the profile as the engine serialises it, so the comparison covers the
    // writing of the tags as well as the lookup.
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // The relative colorimetric intent makes LittleCMS use A2B1, the table the engine's chain is
    // built from. cmsFLAGS_NOOPTIMIZE keeps it from replacing the pipeline by a resampled one,
    // which would add errors of its own.
    cmsHTRANSFORM transform = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(transform, nullptr);
    HLObjectPtr<HLTrafo> chain(profile->CreateLutTrafo(HLICCSig("A2B1")), true);
    // At the grid nodes, and between nodes along one axis, where every weighting scheme is the
    // same linear interpolation (LittleCMS weights CMYK linearly along cyan, the engine along
    // black).
    HLRandom random(28);
    // The first 625 rounds visit each grid node once; the last 200 start from a node and move a
    // single ink off it.
    for (int32_t i = 0; i < 625 + 200; ++i) {
        double cmyk[4];
        // The base-5 digits of i choose the node, the lowest digit going to black: i = 7 gives 0,
        // 0, 25, 50. Only four digits are taken, so from 625 on the nodes repeat, and 632 starts
        // from the same node as 7.
        for (int32_t k = 0, rest = i; k < 4; ++k, rest /= 5)
            cmyk[3 - k] = 25.0 * (rest % 5);
        if (i >= 625)
            cmyk[random.UniformInt(0, 3)] = 100 * random.Uniform();
        cmsCIELab want;
        cmsDoTransform(transform, cmyk, &want, 1);
        HLVector got = chain->DoTrafo(HLVector(4, HLColorTypes::kCMYK, cmyk[0], cmyk[1], cmyk[2], cmyk[3]));
        // Off the nodes LittleCMS rounds its inputs to 16 bits.
        const double slack = i < 625 ? 1 : 3;
        EXPECT_NEAR(got.At(0), want.L, 0.001 * slack) << i;
        EXPECT_NEAR(got.At(1), want.a, 0.005 * slack) << i;
        EXPECT_NEAR(got.At(2), want.b, 0.005 * slack) << i;
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
}

TEST(HLICCTagTrafos, LabToLabTableIsReadWithoutTheLabFactors)
{
    HLObjectPtr<HLICCProfile> profile = TagTrafoProfile(HLICCSig("abst"), HLICCSig("Lab "), HLICCSig("Lab "), HLICCProfileBasic::kVersion2);
    // The types are 0 instead of Lab, and the default contents of the two-point table act as an
    // identity, so whatever the chain does around the table shows directly in the result.
    profile->AddTag(TagTrafoLut(HLICCSig("A2B0"), 3, 3, 2, 0, 0), true);
    HLObjectPtr<HLTrafo> chain(profile->CreateLutTrafo(HLICCSig("A2B0")), true);
    HLVector out = chain->DoTrafo(HLVector(3, HLColorTypes::kLab, 90.0, 20.0, -30.0));
    // The tolerance is tight enough to expose a scale applied on one side only: a factor of
    // 65535/65280, as between the two 16-bit Lab encodings, would turn 90 into about 90.35.
    EXPECT_NEAR(out.At(0), 90.0, 0.002);
    EXPECT_NEAR(out.At(1), 20.0, 0.005);
    EXPECT_NEAR(out.At(2), -30.0, 0.005);
}

TEST(HLICCTagTrafos, Version4LabTablesGetTheNeutralTheyExpect)
{
    // A Lab-to-Lab 'mBA ' answers in the version-4 encoding, whose neutral a*/b* is 128/255. Its
    // 3-point CLUT gives that neutral once from the input 0.5 (the engine's neutral: no input
    // adaptation) and once from the input 128/255 (an identity: the version-4 input adaptation).
    for (bool v4Neutral : {false, true}) {
        // The output of the middle node, which sits at input 0.5. With 0.5 the table is an
        // identity and its neutral lies at 128/255; with 128/255 the table itself lifts the
        // engine's neutral to the version-4 one.
        const double mid = v4Neutral ? 0.5 : 128 / 255.0;
        HLCLUT clut;
        clut.SetInputChannels(3);
        for (int32_t k = 0; k < 3; ++k)
            clut.SetGridPoints(k, 3);
        clut.SetOutputChannels(3);
        clut.SetElementType(HLCLUT::kWords);
        // 27 nodes of 3 channels with 2 bytes each. The storage is handed over before the loop
        // below sets the nodes.
        std::vector<uint8_t> values(27 * 3 * 2);
        clut.SetData(values.data(), values.size());
        const double levels[3] = {0, 0.5, 1};
        const double shifted[3] = {0, mid, 1};
        // The first channel varies slowest: node 14 gets levels[1], shifted[1] and shifted[2],
        // that is 0.5, mid and 1. Only the a* and b* channels use the shifted scale, as lightness
        // has no neutral to move.
        for (int32_t k = 0; k < 27; ++k)
            clut.SetGridPoint(k, HLVector(3, 0, levels[k / 9], shifted[(k / 3) % 3], shifted[k % 3]));
        HLObjectPtr<HLICC4LutTag> tag(new HLICC4LutTag(HLICCSig("B2A0"), HLICCSig("mBA ")), true);
        tag->SetElements(3, 3, nullptr, nullptr, nullptr, nullptr, &clut);
        HLObjectPtr<HLICCProfile> profile = TagTrafoProfile(HLICCSig("abst"), HLICCSig("Lab "), HLICCSig("Lab "), HLICCProfileBasic::kVersion4);
        profile->AddTag(tag.Get(), false);
        HLObjectPtr<HLTrafo> chain(profile->CreateLutTrafo(HLICCSig("B2A0")), true);
        auto* list = dynamic_cast<HLTrafoList*>(chain.Get());
        ASSERT_NE(list, nullptr);
        int32_t up = 0, down = 0;
        // A factor above 1 leads from the engine's neutral to the version-4 one (0.5 * 256/255 =
        // 128/255), any other counts as the way back. The way back is needed in both cases because
        // the output is in the version-4 encoding either way; the way up only for the identity
        // table.
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (auto* adapt = dynamic_cast<HLAdaptICC4LabNorm*>(list->Get(i)))
                (adapt->GetFactor() > 1 ? up : down)++;
        EXPECT_EQ(up, v4Neutral ? 1 : 0);
        EXPECT_EQ(down, 1);
    }
}

// The engine's gray is an amount of ink while the curve runs over lightness, so the curve is
// applied to 1 - k: no ink gives L* 100, full ink gives 0, and 60 % gives 100 * 0.4^2.2, about
// 13.3.
TEST(HLICCTagTrafos, GrayToneCurveOfAMonochromeProfile)
{
    HLObjectPtr<HLICCProfile> profile = TagTrafoProfile(HLICCSig("prtr"), HLICCSig("GRAY"), HLICCSig("Lab "), HLICCProfileBasic::kVersion4);
    HLObjectPtr<HLICCTag> trc = LutParametric(0, {2.2});
    // The profile finds the curve by this signature, both when the transforms are created and when
    // RemoveTag drops it at the end.
    trc->SetSignature(HLICCSig("kTRC"));
    profile->AddTag(trc.Get(), false);
    HLObjectPtr<HLGrayTRCTrafo> toPCS(profile->CreateGrayTRCTrafo(true), true);
    EXPECT_EQ(toPCS->GetSrcType(), HLColorTypes::kGray);
    EXPECT_EQ(toPCS->GetDstType(0), HLColorTypes::kLab);
    for (double k : {0.0, 0.25, 0.6, 1.0}) {
        HLVector lab = toPCS->DoTrafo(HLVector(1, HLColorTypes::kGray, 100 * k));
        EXPECT_NEAR(lab.At(0), 100 * std::pow(1 - k, 2.2), 0.01) << k;
        EXPECT_EQ(lab.At(1), 0.0);
    }
    HLObjectPtr<HLGrayTRCTrafo> fromPCS(profile->CreateGrayTRCTrafo(false), true);
    // The reverse direction on the value worked out above: an L* of about 13.3 must come back as
    // 60 % ink.
    EXPECT_NEAR(fromPCS->DoTrafo(HLVector(3, HLColorTypes::kLab, 100 * std::pow(0.4, 2.2), 0, 0)).At(0), 60.0, 0.05);
    HLObjectPtr<HLColorLinearization> curves(profile->CreateGrayTRCLinearization(), true);
    EXPECT_EQ(curves->GetChannelCount(), 1);
    EXPECT_EQ(curves->GetCurve(0).GetForm(), 32768);
    profile->RemoveTag(HLICCSig("kTRC"));
    EXPECT_EQ(Raised([&] { profile->CreateGrayTRCTrafo(true); }).GetCode(), MissingICCTag);
}

// Compares the matrix and curve path with LittleCMS, then checks the way back, the clipping, the
// black point and a missing curve. The steps at the end change the profile, so each transform must
// be created after the change it is meant to show.
TEST(HLICCTagTrafos, MatrixTRCChainsAgreeWithLittleCMS)
{
    HLObjectPtr<HLICCProfile> profile = HLMakeMatrixFixture(HLICCSig("mntr"));
    profile->GetHeader()->version = HLICCProfileBasic::kVersion2;
    profile->SetDescription("tag transforms");
    HLLcmsProfile lcms(HLWriteProfileBytes(*profile, kHLICCWriteVersion2));
    ASSERT_TRUE(lcms);
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(lcms.Get(), TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(transform, nullptr);
    HLObjectPtr<HLTrafo> toXYZ(profile->CreateRGBToXYZTrafo(1), true);
    HLObjectPtr<HLTrafo> toRGB(profile->CreateXYZToRGBTrafo(1), true);
    const double colours[][3] = {{255, 255, 255}, {0, 0, 0}, {200, 30, 90}, {12, 128, 250}, {64, 64, 64}};
    for (const auto& c : colours) {
        // LittleCMS takes RGB doubles in 0..1 and answers XYZ with white near 1, the engine uses
        // 0..255 and 0..100; hence the division here and the factor 100 in the expectations.
        double rgb[3] = {c[0] / 255, c[1] / 255, c[2] / 255};
        cmsCIEXYZ want;
        cmsDoTransform(transform, rgb, &want, 1);
        HLVector got = toXYZ->DoTrafo(HLVector(3, HLColorTypes::kRGB, c[0], c[1], c[2]));
        EXPECT_EQ(got.GetColorType(), HLColorTypes::kXYZ);
        EXPECT_NEAR(got.At(0), 100 * want.X, 0.02) << c[0];
        EXPECT_NEAR(got.At(1), 100 * want.Y, 0.02) << c[1];
        EXPECT_NEAR(got.At(2), 100 * want.Z, 0.02) << c[2];
        HLVector back = toRGB->DoTrafo(got);
        EXPECT_EQ(back.GetColorType(), HLColorTypes::kRGB);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(back.At(k), c[k], 0.05);
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyz);

    // Clipping keeps RGB inside 0..255; the black of the relative intents comes from 'bkpt'.
    HLVector clipped = toRGB->DoTrafo(toXYZ->DoTrafo(HLVector(3, HLColorTypes::kRGB, 300, -5, 10)));
    // The inputs 300 and -5 lie outside the range and must come back as its ends, 255 and 0.
    EXPECT_NEAR(clipped.At(0), 255, 0.05);
    EXPECT_NEAR(clipped.At(1), 0, 0.05);
    // Set only now, so that the comparisons above run without it. The transform for 17 then puts
    // RGB black at the tag's Y of 0.83 and still keeps white at 100, so the black is scaled in and
    // not simply added. Intent 0 ignores the tag and leaves black at 0.
    profile->SetXYZTag(HLICCSig("bkpt"), HLVector(3, HLColorTypes::kXYZ, 0.8, 0.83, 0.7));
    HLObjectPtr<HLTrafo> relative(profile->CreateRGBToXYZTrafo(17), true);
    HLVector black = relative->DoTrafo(HLVector(3, HLColorTypes::kRGB, 0, 0, 0));
    EXPECT_NEAR(black.At(1), 0.83, 1e-3);
    EXPECT_NEAR(relative->DoTrafo(HLVector(3, HLColorTypes::kRGB, 255, 255, 255)).At(1), 100.0, 0.01);
    HLObjectPtr<HLTrafo> perceptual(profile->CreateRGBToXYZTrafo(0), true);
    EXPECT_NEAR(perceptual->DoTrafo(HLVector(3, HLColorTypes::kRGB, 0, 0, 0)).At(1), 0.0, 1e-9);
    // One missing curve out of three is enough to make the creation fail.
    profile->RemoveTag(HLICCSig("gTRC"));
    EXPECT_EQ(Raised([&] { profile->CreateRGBToXYZTrafo(0); }).GetCode(), MissingICCTag);
}

TEST(HLICCTagTrafos, PrinterChainsDoNotAllocatePerColour)
{
    for (uint32_t version : {HLICCProfileBasic::kVersion2, HLICCProfileBasic::kVersion4}) {
        HLObjectPtr<HLICCProfile> profile = TagTrafoPrinterProfile(version);
        HLObjectPtr<HLTrafo> forward(profile->CreateLutTrafo(HLICCSig("A2B0")), true);
        HLObjectPtr<HLTrafo> back(profile->CreateLutTrafo(HLICCSig("B2A1")), true);
        // Both chains run once before counting starts, so anything set up on first use, and the
        // storage of lab and out, is not charged to the loop.
        HLVector cmyk(4, HLColorTypes::kCMYK, 10, 20, 30, 40), lab = forward->DoTrafo(cmyk), out = back->DoTrafo(lab);
        gAllocations = 0;
        gCountAllocations = true;
        for (int32_t i = 0; i < 200; ++i) {
            // Black changes from one round to the next, so the lookups work on differing colours
            // and not on one repeated input.
            cmyk[3] = i % 100;
            lab = forward->DoTrafo(cmyk);
            out = back->DoTrafo(lab);
        }
        // Counting stops before the expectation, because the test framework may allocate on its
        // own.
        gCountAllocations = false;
        EXPECT_EQ(gAllocations.load(), 0) << std::hex << version;
    }
}

TEST(HLICCTagTrafos, TableOfTheWrongChannelCountRaises)
{
    // A file whose header says CMYK over a three-input table: an error, not a read past the grid.
    for (bool lut4 : {false, true}) {
        HLObjectPtr<HLICCProfile> profile = TagTrafoProfile(HLICCSig("prtr"), HLICCSig("CMYK"), HLICCSig("Lab "), HLICCProfileBasic::kVersion4);
        if (lut4) {
            HLObjectPtr<HLICC4LutTag> tag(new HLICC4LutTag(HLICCSig("A2B1"), HLICCSig("mAB ")), true);
            HLICCCurveTagArray b = LutCurveSet({LutCurve({}), LutCurve({}), LutCurve({})});
            HLCLUT clut;
            clut.SetInputChannels(3);
            for (int32_t d = 0; d < 3; ++d)
                clut.SetGridPoints(d, 2);
            clut.SetOutputChannels(3);
            clut.SetElementType(HLCLUT::kWords);
            // 2^3 = 8 nodes of 3 channels with 2 bytes each. The same three curves serve on both
            // sides of the grid.
            std::vector<uint8_t> values(48, 0);
            clut.SetData(values.data(), values.size());
            tag->SetElements(3, 3, &b, &b, nullptr, nullptr, &clut);
            profile->AddTag(tag.Get(), false);
        } else {
            profile->AddTag(TagTrafoLut(HLICCSig("A2B1"), 3, 3, 2, 0, 0), true);
        }
        // Created outside the try block on purpose: the mismatch has to surface when a
        // four-channel colour is sent through, and an error already raised here would fail the
        // test.
        HLObjectPtr<HLTrafo> chain(profile->CreateLutTrafo(HLICCSig("A2B1")), true);
        try {
            chain->DoTrafo(HLVector(4, HLColorTypes::kCMYK, 10, 20, 30, 40));
            // Records the failure without throwing, so the handler below does not hide it. An
            // exception of another type than HLError is not caught and fails the test too.
            ADD_FAILURE() << "no error raised";
        } catch (const HLError& error) {
            EXPECT_NE(error.GetCode(), 0);
        }
    }
}

TEST(HLICCTagTrafos, ChainsReadTheirTagsInPlaceAcrossAWrite)
{
    // Writing may leave the blocks in file byte order; the grids bring them back on their next
    // lookup, and the chains outlive the profile.
    HLObjectPtr<HLICCProfile> profile = TagTrafoPrinterProfile(HLICCProfileBasic::kVersion2);
    HLObjectPtr<HLTrafo> chain(profile->CreateLutTrafo(HLICCSig("A2B1")), true);
    const HLVector cmyk(4, HLColorTypes::kCMYK, 15, 35, 55, 25);
    const HLVector before = chain->DoTrafo(cmyk);
    HLWriteProfileBytes(*profile, kHLICCWriteVersion2);
    // The pointer is only borrowed from the profile, so it is not put into an HLObjectPtr.
    HLICCTag* tag = profile->FindTag(HLICCSig("A2B1"), true);
    tag->SwapByteOrder();
    const HLVector after = chain->DoTrafo(cmyk);
    // Gives up the test's hold on the profile. The chain still needs the table data, so it must
    // keep that alive by itself.
    profile.Release();
    const HLVector alone = chain->DoTrafo(cmyk);
    for (int32_t c = 0; c < 3; ++c) {
        // Compared for exact equality: the same data and the same arithmetic give the same bits,
        // so the slightest difference means the grid was read in the wrong byte order.
        EXPECT_EQ(after.At(c), before.At(c));
        EXPECT_EQ(alone.At(c), before.At(c));
    }
}

TEST(HLICCTagTrafos, Version4LabIdentityOfLittleCMSKeepsLab)
{
    // LittleCMS writes its version-4 Lab identity as an abstract profile with an 'mAB ' A2B0 of
    // identity curves; every road through it leaves Lab as it is, as LittleCMS's own does.
    const std::string path = testing::TempDir() + "hlicctagtrafos_lab4.icc";
    cmsHPROFILE lab4 = cmsCreateLab4Profile(nullptr);
    ASSERT_NE(lab4, nullptr);
    ASSERT_TRUE(cmsSaveProfileToFile(lab4, path.c_str()));
    cmsCloseProfile(lab4);
    HLLcmsProfile lcms(path);
    ASSERT_TRUE(lcms);
    // An abstract profile goes from Lab to Lab, so it can form a LittleCMS transform alone,
    // without a second profile.
    cmsHPROFILE chain[] = {lcms.Get()};
    cmsHTRANSFORM transform = cmsCreateMultiprofileTransform(chain, 1, TYPE_Lab_DBL, TYPE_Lab_DBL, INTENT_PERCEPTUAL,
                                                             cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(transform, nullptr);

    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(HLFileSpec(path.c_str()), 2);
    ASSERT_EQ(profile->GetDeviceClass(), HLICCSig("abst"));
    // The major version sits in the top byte of the header field, so this accepts 4.0 and later.
    ASSERT_GE(profile->GetHeader()->version, 0x04000000u);
    const double labs[][3] = {{50, 0, 0}, {50, 100, -100}, {100, 0, 0}, {20, -60, 40}};
    for (int32_t grid : {-3, 0, 17, 33}) {
        SCOPED_TRACE(grid);
        HLObjectPtr<HLTrafo> trafo(profile->CreateDeviceToPCSTrafo(0, grid, nullptr), true);
        // The exact road within 0.01; a sampled one puts this chain of per-channel steps into the
        // link's 4096-entry curve tables, which hold a code to one of their steps.
        const double tolerance[3] = {grid == -3 ? 0.01 : 100.0 / 4095, grid == -3 ? 0.01 : 256.0 / 4095,
                                     grid == -3 ? 0.01 : 256.0 / 4095};
        // Each colour is checked against itself and against the answer of LittleCMS. The sampled
        // grids are allowed one curve step, about 0.024 in L* and 0.063 in a* and b*.
        for (const auto& lab : labs) {
            cmsCIELab in = {lab[0], lab[1], lab[2]}, want;
            cmsDoTransform(transform, &in, &want, 1);
            const HLVector got = trafo->DoTrafo(HLVector(3, HLColorTypes::kLab, lab[0], lab[1], lab[2]));
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_NEAR(got.At(k), lab[k], tolerance[k]) << lab[0] << " " << lab[1] << " " << lab[2] << " channel " << k;
            EXPECT_NEAR(got.At(0), want.L, tolerance[0]);
            EXPECT_NEAR(got.At(1), want.a, tolerance[1]);
            EXPECT_NEAR(got.At(2), want.b, tolerance[2]);
        }
    }
    cmsDeleteTransform(transform);
}

TEST(HLICCTagTrafos, Version4PrinterProfilesReadBackAgreeWithLittleCMS)
{
    // The printer profiles the engine writes as version 4, read back: their A2B1 at the grid
    // nodes is LittleCMS's within one 16-bit step.
    HLObjectPtr<HLICCProfile> written = TagTrafoPrinterProfile(HLICCProfileBasic::kVersion4);
    // One set of bytes serves both sides: LittleCMS opens it from memory, the engine reads it back
    // from a file.
    const HLBytes bytes = HLWriteProfileBytes(*written, kHLICCWriteVersion4);
    HLLcmsProfile lcms(bytes);
    ASSERT_TRUE(lcms);
    const std::string path = testing::TempDir() + "hlicctagtrafos_printer4.icc";
    {
        // Opened in binary mode, since a translation of line ends would damage the profile. The
        // file is closed before the engine reads it.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(HLFileSpec(path.c_str()), 2);
    ASSERT_GE(profile->GetHeader()->version, 0x04000000u);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform = cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(transform, nullptr);
    HLObjectPtr<HLTrafo> chain(profile->CreateLutTrafo(HLICCSig("A2B1")), true);
    // Nodes only, so the differing interpolation schemes for CMYK have no influence and the
    // tolerance can be one step of the encoding: 100/65535 for L*, 255/65535 for a* and b*.
    for (int32_t i = 0; i < 625; ++i) {
        double cmyk[4];
        for (int32_t k = 0, rest = i; k < 4; ++k, rest /= 5)
            cmyk[3 - k] = 25.0 * (rest % 5);
        cmsCIELab want;
        cmsDoTransform(transform, cmyk, &want, 1);
        const HLVector got = chain->DoTrafo(HLVector(4, HLColorTypes::kCMYK, cmyk[0], cmyk[1], cmyk[2], cmyk[3]));
        EXPECT_NEAR(got.At(0), want.L, 100.0 / 65535) << i;
        EXPECT_NEAR(got.At(1), want.a, 255.0 / 65535) << i;
        EXPECT_NEAR(got.At(2), want.b, 255.0 / 65535) << i;
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
}

TEST(HLICCTagTrafos, Version4GrayTablesAgreeWithLittleCMS)
{
    // A table's gray is a lightness (0 black), the engine's an amount of ink: LittleCMS's gray
    // 1 - g / 100 is the engine's g on either side of a version-4 table. The Gray->CMYK link
    // linkicc writes ('mAB ' of parametric curves, A2B0 only) is read for every intent; a
    // CMYK->Gray link of the LittleCMS API gives the output side.
    const std::string grayToCMYK = TestDataFolder() + "/batch/gray2cmyk_gs.icc";
    const std::string cmykToGray = testing::TempDir() + "hlicctagtrafos_cmyk2gray4.icc";
    {
        cmsHPROFILE link = HLLcmsLinkPlaceholder(4.3, cmsSigCmykData, cmsSigGrayData);
        cmsPipeline* table = cmsPipelineAlloc(nullptr, 4, 1);
        // Five points for each of the four inks and one output. The grid starts without a table
        // and is filled by the sampling call below.
        cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 5, 4, 1, nullptr);
        // Linear in the inks, so that any interpolation between the nodes agrees.
        auto lightness = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
            // The weights 0.1, 0.2, 0.3 and 0.4 add up to 1, so the lightness runs from 1 on bare
            // paper to 0 at full inks without leaving the range. Black alone at full gives 0.6,
            // stored as 39321.
            double l = 1;
            for (int32_t k = 0; k < 4; ++k)
                l -= (0.1 + 0.1 * k) * in[k] / 65535.0;
            out[0] = static_cast<cmsUInt16Number>(std::lround(65535 * l));
            return TRUE;
        };
        ASSERT_TRUE(cmsStageSampleCLut16bit(grid, lightness, nullptr, 0));
        // An 'mAB ' holds its grid between A and B curves.
        cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
        cmsPipelineInsertStage(table, cmsAT_END, grid);
        cmsPipelineInsertStage(table, cmsAT_END, cmsStageAllocToneCurves(nullptr, 1, nullptr));
        ASSERT_TRUE(cmsWriteTag(link, cmsSigAToB0Tag, table));
        ASSERT_TRUE(cmsSaveProfileToFile(link, cmykToGray.c_str()));
        // The pipeline owns the stages inserted into it, so this frees the grid and both curve
        // sets, and none of them may be freed separately.
        cmsPipelineFree(table);
        cmsCloseProfile(link);
    }
    struct Case
    {
        std::string path;
        cmsUInt32Number inFormat, outFormat;
    };
    const Case cases[] = {{grayToCMYK, TYPE_GRAY_DBL, TYPE_CMYK_DBL}, {cmykToGray, TYPE_CMYK_DBL, TYPE_GRAY_DBL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HLLcmsProfile lcms(c.path);
        ASSERT_TRUE(lcms);
        // A link holds both ends of the conversion, so there is no output profile to name.
        cmsHTRANSFORM transform =
            cmsCreateTransform(lcms.Get(), c.inFormat, nullptr, c.outFormat, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(transform, nullptr);
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->ReadFromFile(HLFileSpec(c.path.c_str()), 2);
        ASSERT_GE(profile->GetHeader()->version, 0x04000000u);
        const bool grayIn = T_COLORSPACE(c.inFormat) == PT_GRAY;
        // The LittleCMS transform stays the perceptual one for all three, because the engine is
        // expected to reach the same A2B0 whichever intent is asked for.
        for (int32_t intent = 0; intent < 3; ++intent) {
            HLObjectPtr<HLTrafo> trafo(profile->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
            for (int32_t i = 0; i <= 20; ++i) {
                const double g = 5.0 * i;
                // For gray input only the first value counts: g = 40 is passed to LittleCMS as
                // 0.6. For CMYK the same g gives 40, 24, 12 and 60, for which the table holds a
                // lightness of 0.636.
                double in[4] = {grayIn ? 1 - g / 100 : g, 0.6 * g, 0.3 * g, 100 - g}, want[4];
                cmsDoTransform(transform, in, want, 1);
                const HLVector got = grayIn ? trafo->DoTrafo(HLVector(1, HLColorTypes::kGray, g))
                                            : trafo->DoTrafo(HLVector(4, HLColorTypes::kCMYK, in[0], in[1], in[2], in[3]));
                // The size is asserted first, since the channels are read right after it. On the
                // gray output side the lightness is turned back into ink: 0.636 becomes 36.4.
                if (grayIn) {
                    ASSERT_EQ(got.GetDim(), 4);
                    for (int32_t k = 0; k < 4; ++k)
                        EXPECT_NEAR(got.At(k), want[k], 0.01) << "intent " << intent << " gray " << g << " channel " << k;
                } else {
                    ASSERT_EQ(got.GetDim(), 1);
                    EXPECT_NEAR(got.At(0), 100 * (1 - want[0]), 0.01) << "intent " << intent << " at " << g;
                }
            }
        }
        cmsDeleteTransform(transform);
    }
}
