/*
 * Checks colour transforms on fixed colours whose results can be worked out by hand. The first
 * half covers scaling between a colour type's nominal limits and 0..1, done by transform objects,
 * by free functions and by stages put on the ends of a transform list. The second half covers the
 * converter that walks from one colour type to another in steps, with its ink colours, white
 * point, channel info, data sets and storage. Error cases go through Raised, which hands back the
 * error so that its code can be compared. The allocation test needs a warm-up call before it
 * switches on the global counter.
 */
#include "HLColor/HLColorTrafo.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafoList.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

const HLColorType kNm03 = HLNormColorType(3);
const HLColorType kNm04 = HLNormColorType(4);

TEST(HLColorTrafo, NormalisingTransformsScaleByTheNominalLimits)
{
    // Each channel becomes (value - min) / (max - min). Lab's a and b run from -128 to 128, so a
    // neutral 0 lands on (0 + 128) / 256 = 0.5, not on 0.
    HLObjectPtr<HLColor2NormTrafo> toNorm(new HLColor2NormTrafo(kLab), true);
    ExpectColor(toNorm->DoTrafo(HLVector(3, kLab, 50, 0, 0)), kNm03, {0.5, 0.5, 0.5}, 1e-12);
    EXPECT_EQ(toNorm->GetSrcType(), kLab);
    // The type passed in does not matter here: asking with CMYK still gives nm03, because the
    // transform's own type fixes the result.
    EXPECT_EQ(toNorm->GetDstType(kCMYK), kNm03);
    EXPECT_EQ(toNorm->GetSrcDim(), 3);
    EXPECT_EQ(toNorm->GetDstDim(0), 3);
    EXPECT_STREQ(toNorm->GetClassName(), "HLTrafo");
    HLObjectPtr<HLNorm2ColorTrafo> fromNorm(new HLNorm2ColorTrafo(kLab), true);
    // The inverse scaling, min + value * (max - min): 1 gives L 100, 0 gives a = -128 and 1 gives
    // b = 128.
    ExpectColor(fromNorm->DoTrafo(HLVector(3, kNm03, 1, 0, 1)), kLab, {100, -128, 128}, 1e-12);
    EXPECT_EQ(fromNorm->GetSrcType(), kNm03);
    EXPECT_EQ(fromNorm->GetDstType(0), kLab);
    EXPECT_STREQ(fromNorm->GetClassName(), "HLTrafo");
    // No clipping either way.
    HLObjectPtr<HLColor2NormTrafo> rgb(new HLColor2NormTrafo(kRGB), true);
    // 510 is twice the RGB maximum of 255 and comes out as 2, so out-of-range values survive a
    // round trip.
    ExpectColor(rgb->DoTrafo(HLVector(3, kRGB, 255, 0, 510)), kNm03, {1, 0, 2}, 1e-12);
    HLObjectPtr<HLNorm2ColorTrafo> lch(new HLNorm2ColorTrafo(kLCh), true);
    // With LCh limits of 100, 255 and 360 the results are -0.5 * 100 = -50, 0.5 * 255 = 127.5 and
    // 2 * 360 = 720; the hue is not wrapped either.
    ExpectColor(lch->DoTrafo(HLVector(3, kNm03, -0.5, 0.5, 2)), kLCh, {-50, 127.5, 720}, 1e-12);
    // Fewer channels than the type pass; more raise.
    ExpectColor(toNorm->DoTrafo(HLVector(2, kLab, 100, 128)), kNm03, {1, 1}, 1e-12);
    EXPECT_EQ(Raised([&] { toNorm->DoTrafo(HLVector(4, kLab)); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { fromNorm->DoTrafo(HLVector(4, kNm04)); }).GetCode(), IndexError);
}

TEST(HLColorTrafo, SettingTheTypeAndChannelInfo)
{
    // A transform may start without a type; its normalised type and its dimension are then 0 until
    // SetColorType derives them from the new type.
    HLObjectPtr<HLColor2NormTrafo> t(new HLColor2NormTrafo(0), true);
    EXPECT_EQ(t->GetColorType(), 0u);
    EXPECT_EQ(t->GetNormType(), 0u);
    EXPECT_EQ(t->GetSrcDim(), 0);
    t->SetColorType(kCMYK);
    EXPECT_EQ(t->GetNormType(), kNm04);
    ExpectColor(t->DoTrafo(HLVector(4, kCMYK, 25, 50, 75, 100)), kNm04, {0.25, 0.5, 0.75, 1}, 1e-12);
    // A reflectance spectrum has 36 channels, so the normalised type must follow the channel count
    // beyond the usual three or four.
    t->SetColorType(HLMakeColorTypeCode('r', 'e', 'f', 'l'));
    EXPECT_EQ(t->GetNormType(), HLNormColorType(36));
    EXPECT_EQ(t->GetDstDim(0), 36);
    EXPECT_EQ(t->GetChannelInfo(1), 1);
    // Channel info 1 can be overwritten by the caller, while an entry that was not set, such as 2,
    // reads as -1.
    t->SetChannelInfo(1, 0);
    EXPECT_EQ(t->GetChannelInfo(1), 0);
    EXPECT_EQ(t->GetChannelInfo(2), -1);
}

TEST(HLColorTrafo, FreeConversions)
{
    ExpectColor(HLColorToNorm(HLVector(4, kCMYK, 25, 50, 75, 100)), kNm04, {0.25, 0.5, 0.75, 1}, 1e-12);
    // A code without known limits has nothing to scale by: the values pass unchanged, and the
    // normalised type comes from the vector's two values.
    ExpectColor(HLColorToNorm(HLVector(2, HLMakeColorTypeCode('a', 'b', 'c', 'd'), 7, 8)), HLNormColorType(2),
                 {7, 8}, 1e-12);
    // An already normalised colour is not scaled again. Its type is corrected to the real number
    // of values, here from nm04 to nm03.
    ExpectColor(HLColorToNorm(HLVector(3, kNm04, 0.1, 0.2, 0.3)), kNm03, {0.1, 0.2, 0.3}, 1e-12);
    ExpectColor(HLColorToNorm(HLVector(3, kLab, 50, 0, 64)), kNm03, {0.5, 0.5, 0.75}, 1e-12);
    // Lab needs three values but two arrive. The missing b stays 0 instead of becoming the -128
    // that a normalised 0 would give.
    ExpectColor(HLNormToColor(HLVector(2, kNm03, 0.5, 1), kLab), kLab, {50, 128, 0}, 1e-12);
    // A class code or an unknown code as target has no channel count of its own, so the result
    // keeps the two input values and just takes on the type.
    ExpectColor(HLNormToColor(HLVector(2, kNm03, 0.5, 1), kNormClass), kNormClass, {0.5, 1}, 1e-12);
    ExpectColor(HLNormToColor(HLVector(2, kNm03, 0.5, 1), HLMakeColorTypeCode('a', 'b', 'c', 'd')),
                 HLMakeColorTypeCode('a', 'b', 'c', 'd'), {0.5, 1}, 1e-12);
    // The target decides the length: RGB has three channels, so the fourth value is dropped.
    ExpectColor(HLNormToColor(HLVector(4, kNm04, 1, 0.5, 0, 1), kRGB), kRGB, {255, 127.5, 0}, 1e-12);
    HLVector lab(3, kLab, 12, -34, 56);
    ExpectColor(HLNormToColor(HLColorToNorm(lab), kLab), kLab, {12, -34, 56}, 1e-12);
}

TEST(HLColorTrafo, NormalisingAChain)
{
    HLObjectPtr<HLTrafoList> list(new HLTrafoList, true);
    // The list starts with one typed stage. Normalising puts a stage before it (nm04 to CMYK) and
    // one after it (Lab to nm03), which makes three.
    list->Append(new HLTestTypedTrafo(kCMYK, kLab), true);
    HLNormalizeTrafoList(list.GetPtr());
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetSrcType(), kNm04);
    EXPECT_EQ(list->GetDstType(0), kNm03);
    // The input is scaled to CMYK 50, 50, 50, 25. The expected result belongs to Lab 50, 50, 50,
    // since 50 / 100 = 0.5 and (50 + 128) / 256 = 178 / 256.
    ExpectColor(list->DoTrafo(HLVector(4, kNm04, 0.5, 0.5, 0.5, 0.25)), kNm03, {0.5, 178.0 / 256, 178.0 / 256}, 1e-12);
    // A second call must find normalised ends and add nothing; otherwise repeated calls would
    // scale the values twice.
    HLNormalizeTrafoList(list.GetPtr());
    EXPECT_EQ(list->GetCount(), 3);
    // Untyped ends and empty or null chains stay as they are.
    HLObjectPtr<HLTrafoList> untyped(new HLTrafoList, true);
    // With source type 0 there are no limits to scale the input by, so the list gains one stage,
    // at its RGB end.
    untyped->Append(new HLTestTypedTrafo(0, kRGB), true);
    HLNormalizeTrafoList(untyped.GetPtr());
    EXPECT_EQ(untyped->GetCount(), 2);
    HLObjectPtr<HLTrafoList> empty(new HLTrafoList, true);
    HLNormalizeTrafoList(empty.GetPtr());
    EXPECT_EQ(empty->GetCount(), 0);
    HLNormalizeTrafoList(nullptr);
}

TEST(HLColorTrafo, DenormalisingAChain)
{
    HLObjectPtr<HLTrafoList> list(new HLTrafoList, true);
    list->Append(new HLTestTypedTrafo(kNm04, kNm03), true);
    // The counterpart of HLNormalizeTrafoList has to be told the outer types, because nm04 and
    // nm03 do not say which colours they stand for.
    HLDenormalizeTrafoList(list.GetPtr(), kCMYK, kLab);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetSrcType(), kCMYK);
    EXPECT_EQ(list->GetDstType(0), kLab);
    // CMYK 50, 50, 50, 25 enters the middle stage as 0.5, 0.5, 0.5, 0.25. Its output 0.5, 0.5, 0.5
    // becomes L 50 and a = b = 0.
    ExpectColor(list->DoTrafo(HLVector(4, kCMYK, 50, 50, 50, 25)), kLab, {50, 0, 0}, 1e-12);
    // The ends are CMYK and Lab by now, so this request leaves the three stages as they are.
    HLDenormalizeTrafoList(list.GetPtr(), kNm04, 0);
    EXPECT_EQ(list->GetCount(), 3);
    HLDenormalizeTrafoList(nullptr, kCMYK, kLab);
}

}  // namespace

// ---- the colour converter ----

#include <cmath>

#include "HLData/HLDataBase.h"
#include "HLMath/HLAllocationCount.h"
#include "HLIO/HLGlobalData.h"

namespace {

using namespace HLColorTypes;

// HLColorTypeForInks gives 1CLR for one ink, where HLColorTypeForChannels would give GRAY; the ink
// tests below depend on that difference.
const HLColorType k1CLR = HLColorTypeForInks(1);
const HLColorType k6CLR = HLColorTypeForInks(6);
const HLColorType k7CLR = HLColorTypeForInks(7);

// The list's length sets the dimension and is not compared with the type, so tests can also build
// untyped colours or an RGB with two values.
HLVector ColorTrafoTestColor(HLColorType type, const std::vector<double>& values)
{
    HLVector v(static_cast<int32_t>(values.size()), type);
    for (size_t i = 0; i < values.size(); ++i)
        v[static_cast<int32_t>(i)] = values[i];
    return v;
}

TEST(HLColorConvert, DeviceSteps)
{
    ExpectColor(HLColorConvert(kXYZ, ColorTrafoTestColor(kRGB, {255, 255, 255})), kXYZ, {96.42, 100, 82.49}, 1e-9);
    ExpectColor(HLColorConvert(kXYZ, ColorTrafoTestColor(kRGB, {0, 0, 0})), kXYZ, {0, 0, 0}, 1e-12);
    ExpectColor(HLColorConvert(kRGB, ColorTrafoTestColor(kXYZ, {0, 0, 0})), kRGB, {0, 0, 0}, 1e-12);
    ExpectColor(HLColorConvert(kRGB, HLMakeD50White()), kRGB, {255, 255, 255}, 1e-9);
    // RGB and CMY are complements, 100 * (1 - value / 255): red 255, 0, 0 gives 0, 100, 100, and
    // CMY 50 gives 127.5 on the way back.
    ExpectColor(HLColorConvert(kCMY, ColorTrafoTestColor(kRGB, {255, 0, 0})), kCMY, {0, 100, 100}, 1e-12);
    ExpectColor(HLColorConvert(kRGB, ColorTrafoTestColor(kCMY, {0, 50, 100})), kRGB, {255, 127.5, 0}, 1e-12);
    ExpectColor(HLColorConvert(kCMY, ColorTrafoTestColor(kGray, {40})), kCMY, {40, 40, 40});
    // The channels are weighted unequally: the result is 55, where a plain mean of 40, 80 and 0
    // would be 40.
    ExpectColor(HLColorConvert(kGray, ColorTrafoTestColor(kCMY, {40, 80, 0})), kGray, {55});
    ExpectColor(HLColorConvert(k1CLR, ColorTrafoTestColor(kCMY, {40, 80, 0})), k1CLR, {55});
    ExpectColor(HLColorConvert(HLColorTypeForInks(2), ColorTrafoTestColor(kCMY, {40, 80, 5})), HLColorTypeForInks(2), {40, 80});
    // Many-ink types begin with C, M, Y and K, so those four are copied and the added inks start
    // at 0.
    ExpectColor(HLColorConvert(k6CLR, ColorTrafoTestColor(kCMYK, {10, 20, 30, 40})), k6CLR, {10, 20, 30, 40, 0, 0});
    ExpectColor(HLColorConvert(k7CLR, ColorTrafoTestColor(k6CLR, {1, 2, 3, 4, 5, 6})), k7CLR, {1, 2, 3, 4, 5, 6, 0});
    // By default the fifth ink prints like full magenta plus yellow.
    ExpectColor(HLColorConvert(kCMYK, ColorTrafoTestColor(k7CLR, {0, 0, 0, 0, 100, 0, 0})), kCMYK, {0, 100, 100, 0}, 1e-12);
    // Overlapping inks multiply their remaining light. The seventh ink at 50 adds 50 cyan and 50
    // magenta, and with the 50 cyan already there cyan becomes 100 * (1 - 0.5 * 0.5) = 75.
    ExpectColor(HLColorConvert(kCMYK, ColorTrafoTestColor(k7CLR, {50, 0, 0, 0, 0, 0, 50})), kCMYK, {75, 50, 0, 0}, 1e-12);
    // A density of 1 counts as 50 and 2 as 100; the black density of 3 leaves no trace in the CMY
    // result.
    ExpectColor(HLColorConvert(kCMY, ColorTrafoTestColor(kDENS, {1, 1, 2, 3})), kCMY, {50, 50, 100});
    ExpectColor(HLColorConvert(kCMY, ColorTrafoTestColor(k1CLR, {30})), kCMY, {30, 30, 30});
    // The common grey part 50 moves into black as 50 / 0.9 = 55.56. The rest is rescaled by the
    // remaining 0.5: (60 - 50) / 0.5 = 20 and (70 - 50) / 0.5 = 40.
    ExpectColor(HLColorConvert(kCMYK, ColorTrafoTestColor(kCMY, {50, 60, 70})), kCMYK, {0, 20, 40, 500.0 / 9}, 1e-9);
    ExpectColor(HLColorConvert(kCMY, ColorTrafoTestColor(kCMYK, {0, 20, 40, 500.0 / 9})), kCMY, {50, 60, 70}, 1e-9);
    // A many-ink colour goes to CMY through CMYK without black, whose grey part the default
    // separation reads 10 % lighter (full C, M and Y alone are as dark as 90 % black).
    ExpectColor(HLColorConvert(kCMY, ColorTrafoTestColor(k6CLR, {0, 0, 0, 50, 0, 0})), kCMY, {45, 45, 45}, 1e-12);
    // Lab -> XYZ -> RGB -> CMY -> CMYK, and back the same way.
    const HLVector lab = ColorTrafoTestColor(kLab, {60, 20, -30});
    const HLVector cmyk = HLColorConvert(kCMYK, lab);
    EXPECT_EQ(cmyk.GetColorType(), kCMYK);
    ExpectColor(HLColorConvert(kLab, cmyk), kLab, {60, 20, -30}, 1e-9);
    const HLVector same = ColorTrafoTestColor(kRGB, {10, 20, 30});
    ExpectColor(HLColorConvert(kRGB, same), kRGB, {10, 20, 30});
}

TEST(HLColorConvert, HSVAndHLS)
{
    ExpectColor(HLRGBToHSV(ColorTrafoTestColor(kRGB, {255, 0, 0})), kHSV, {0, 100, 100}, 1e-12);
    ExpectColor(HLRGBToHSV(ColorTrafoTestColor(kRGB, {0, 0, 255})), kHSV, {240, 100, 100}, 1e-12);
    // Blue exceeds green while red is the largest, so the raw hue is negative, -128 / 255 * 60 =
    // -30.12, and is wrapped to 329.88.
    ExpectColor(HLRGBToHSV(ColorTrafoTestColor(kRGB, {255, 0, 128})), kHSV, {360 - 128.0 / 255 * 60, 100, 100}, 1e-9);
    ExpectColor(HLRGBToHLS(ColorTrafoTestColor(kRGB, {255, 0, 0})), kHLS, {0, 50, 100}, 1e-12);
    ExpectColor(HLRGBToHLS(ColorTrafoTestColor(kRGB, {128, 128, 128})), kHLS, {0, 100 * 128.0 / 255, 0}, 1e-12);
    // At saturation 0 the hue of 120 must have no effect: value 50 gives the grey 127.5.
    ExpectColor(HLHSVToRGB(ColorTrafoTestColor(kHSV, {120, 0, 50})), kRGB, {127.5, 127.5, 127.5}, 1e-12);
    ExpectColor(HLHSVToRGB(ColorTrafoTestColor(kHSV, {-60, 100, 100})), kRGB, {255, 0, 255}, 1e-9);
    // The grid lets red, green and blue take turns as the largest channel and includes ties such
    // as red = green, so the different hue branches are run.
    for (double r : {0.0, 40.0, 200.0, 255.0})
        for (double g : {0.0, 90.0, 255.0})
            for (double b : {10.0, 128.0, 250.0}) {
                const HLVector rgb = ColorTrafoTestColor(kRGB, {r, g, b});
                ExpectColor(HLColorConvert(kRGB, HLColorConvert(kHSV, rgb)), kRGB, {r, g, b}, 1e-9);
                ExpectColor(HLColorConvert(kRGB, HLColorConvert(kHLS, rgb)), kRGB, {r, g, b}, 1e-9);
            }
}

TEST(HLColorConvert, InkColours)
{
    HLDefaultColorTrafo t(0, 0);
    // A red first ink: 1CLR colours mix like inks instead of being read as gray.
    t.SetInkColor(0, ColorTrafoTestColor(kCMYK, {0, 100, 100, 0}));
    t.SetInkColor(7, ColorTrafoTestColor(kCMYK, {100, 0, 0, 0}));
    // An empty vector leaves the ink without a colour, which reads back as type 0.
    t.SetInkColor(1, HLVector());
    EXPECT_EQ(t.GetInkColor(1).GetColorType(), 0u);
    ExpectColor(t.ConvertTo(kCMYK, ColorTrafoTestColor(k1CLR, {50})), kCMYK, {0, 50, 50, 0}, 1e-12);
    // The ink colour arrives as CMYK whatever its type.
    t.SetInkColor(1, ColorTrafoTestColor(kCMY, {100, 0, 0}));
    EXPECT_EQ(t.GetInkColor(1).GetColorType(), kCMYK);
    // In CMY the ink's black is folded into its colours.
    t.SetInkColor(2, ColorTrafoTestColor(kCMYK, {0, 0, 0, 100}));
    // The ink is pure black, so 40 of it becomes 40 of C, M and Y. The result still has four
    // channels and the CMYK type, with K at 0.
    ExpectColor(t.MultiToCMY(ColorTrafoTestColor(HLColorTypeForInks(3), {0, 0, 40})), kCMYK, {40, 40, 40, 0}, 1e-12);
    ExpectColor(t.MultiToCMYK(ColorTrafoTestColor(HLColorTypeForInks(3), {0, 0, 40})), kCMYK, {0, 0, 0, 40}, 1e-12);
}

TEST(HLColorConvert, TypesAndRefusals)
{
    // The class code "DCS " is never reached: 100 steps, then WrongDataType.
    EXPECT_EQ(Raised([] { HLColorConvert(kDeviceClass, ColorTrafoTestColor(kRGB, {1, 2, 3})); }).GetCode(), WrongDataType);
    EXPECT_EQ(Raised([] { HLColorConvert(kXYZ, ColorTrafoTestColor(0, {1, 2, 3})); }).GetCode(), WrongDataType);
    EXPECT_EQ(Raised([] { HLColorConvert(kXYZ, ColorTrafoTestColor(HLMakeColorTypeCode('z', 'z', 'z', 'z'), {1, 2, 3})); })
                  .GetCode(),
              WrongDataType);
    // The type is fine but the length is not, so the code is IndexError rather than WrongDataType.
    EXPECT_EQ(Raised([] { HLColorConvert(kXYZ, ColorTrafoTestColor(kRGB, {1, 2})); }).GetCode(), IndexError);
    // An untyped colour is read as the transform's source type.
    HLDefaultColorTrafo lab(kLab, kXYZ);
    ExpectColor(lab.DoTrafo(ColorTrafoTestColor(0, {100, 0, 0})), kXYZ, {96.42, 100, 82.49}, 1e-9);
    // Target 0 is the destination type, else the source type; both 0 copy the colour.
    ExpectColor(lab.ConvertTo(0, ColorTrafoTestColor(kLab, {100, 0, 0})), kXYZ, {96.42, 100, 82.49}, 1e-9);
    HLDefaultColorTrafo none(0, 0);
    ExpectColor(none.ConvertTo(0, ColorTrafoTestColor(kLab, {1, 2, 3})), kLab, {1, 2, 3});
    // Normalised types go through the normalising functions.
    ExpectColor(HLColorConvert(kNm03, ColorTrafoTestColor(kLab, {50, 0, 0})), kNm03, {0.5, 0.5, 0.5}, 1e-12);
    ExpectColor(HLColorConvert(kLab, ColorTrafoTestColor(kNm03, {1, 0, 1})), kLab, {100, -128, 128}, 1e-12);

    EXPECT_STREQ(lab.GetClassName(), "HLCIETrafo");
    // Both converter classes answer to their base name alone, and Save writes that same name;
    // casting by their own names yields null.
    HLColorTrafo plain(kRGB, kLab);
    EXPECT_STREQ(plain.GetClassName(), "HLCIETrafo");
    EXPECT_EQ(plain.DynamicCast("HLColorTrafo"), nullptr);
    EXPECT_EQ(plain.DynamicCast("HLDefaultColorTrafo"), nullptr);
    EXPECT_NE(plain.DynamicCast("HLCIETrafo"), nullptr);
    EXPECT_EQ(plain.GetSrcDim(), 3);
    EXPECT_EQ(plain.GetDstDim(0), 3);
    EXPECT_EQ(&HLGetDefaultColorTrafo(), &HLGetDefaultColorTrafo());

    // Channel info 1: normalised ends, or (default converter) the same type at both ends.
    EXPECT_EQ(HLColorTrafo(kNm03, kLab).GetChannelInfo(1), 1);
    EXPECT_EQ(HLColorTrafo(kLab, kLab).GetChannelInfo(1), 0);
    EXPECT_EQ(HLDefaultColorTrafo(kLab, kLab).GetChannelInfo(1), 1);
    EXPECT_EQ(HLDefaultColorTrafo(kLab, kXYZ).GetChannelInfo(1), 0);
    // Equal ends count only when they are set: 0 and 0 are the same, yet the answer is 0.
    EXPECT_EQ(HLDefaultColorTrafo(0, 0).GetChannelInfo(1), 0);
}

TEST(HLColorConvert, WhitePointOfTheTransform)
{
    HLDefaultColorTrafo t(kRGB, kXYZ);
    // The transform's white replaces D50 in both directions: RGB 255, 255, 255 must now meet the
    // D65 values.
    t.SetWhitePoint(HLMakeD65White(), false);
    ExpectColor(t.DoTrafo(ColorTrafoTestColor(kRGB, {255, 255, 255})), kXYZ,
                {HLMakeD65White().Get(0), HLMakeD65White().Get(1), HLMakeD65White().Get(2)}, 1e-9);
    ExpectColor(t.ConvertTo(kRGB, HLMakeD65White()), kRGB, {255, 255, 255}, 1e-9);
    // The fixed matrix's rows give the D50 white and its inverse undoes it.
    const HLMatrix product = HLRGBToXYZMatrix() * HLXYZToRGBMatrix();
    EXPECT_TRUE(product.IsIdentity(1e-12));
}

TEST(HLColorConvert, DataSets)
{
    HLMatrix rgb(3, 2, kRGB);
    // A data set holds one colour per column, so converting two RGB colours to CMYK changes the
    // height from 3 to 4 and keeps the columns.
    rgb.SetCol(0, ColorTrafoTestColor(kRGB, {255, 255, 255}));
    rgb.SetCol(1, ColorTrafoTestColor(kRGB, {255, 0, 0}));
    const HLMatrix cmyk = HLColorConvertMatrix(kCMYK, rgb);
    EXPECT_EQ(cmyk.GetHeight(), 4);
    EXPECT_EQ(cmyk.GetColorType(), kCMYK);
    ExpectColor(cmyk.GetCol(1), kCMYK, {0, 100, 100, 0}, 1e-12);
    EXPECT_TRUE(MatrixEqual(HLColorConvertMatrix(kRGB, rgb), rgb));
}

// Save writes display names; Load matches whole names first, so that names longer than their
// code come back, and otherwise reads the code from the first four characters.
TEST(HLColorConvert, LoadAndSaveTypes)
{
    for (HLColorType type : {kLab, kLChu, kYuv, kRefl, kEmis, kDENS, kKelvin, kCMYK, k6CLR, kNm03, 0u}) {
        HLColorTrafo saved(type, kLab);
        HLObjectPtr<HLDataBase> db(new HLDataBase, true);
        saved.Save(*db);
        EXPECT_EQ(db->GetString("Type"), HLString("HLCIETrafo"));
        EXPECT_EQ(db->GetString("SrcType"), HLColorSpaceName(type));
        // Starting from XYZ at both ends makes sure that the types checked below really come from
        // the stored data.
        HLColorTrafo loaded(kXYZ, kXYZ);
        loaded.Load(*db);
        EXPECT_EQ(loaded.GetSrcType(), type) << HLColorSpaceName(type).GetCString();
        EXPECT_EQ(loaded.GetDstType(0), kLab);
    }
    HLObjectPtr<HLDataBase> db(new HLDataBase, true);
    // The first four characters are the code "RGB " with its blank. No destination is stored, so
    // Load resets it to 0 and GetDstType hands back the 7 it was asked with.
    db->SetString("SrcType", "RGB  and more");
    HLColorTrafo loaded(kXYZ, kXYZ);
    loaded.Load(*db);
    EXPECT_EQ(loaded.GetSrcType(), kRGB);
    EXPECT_EQ(loaded.GetDstType(7), 7u);
}

// The engine's hottest conversions make no heap request once the shared objects exist.
TEST(HLColorConvert, HotPathsDoNotAllocate)
{
    const HLVector lab = ColorTrafoTestColor(kLab, {50, 20, -30});
    const HLVector cmyk = ColorTrafoTestColor(kCMYK, {10, 20, 30, 40});
    // Both conversions run once before counting, so that objects built on first use are not
    // charged to the loop.
    double sum = HLColorConvert(kXYZ, lab).Get(0) + HLColorConvert(kLab, cmyk).Get(0);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t k = 0; k < 100; ++k) {
        sum += HLColorConvert(kXYZ, lab).Get(1);
        sum += HLColorConvert(kLab, cmyk).Get(2);
    }
    // Counting stops before the expectations, whose own allocations must not show up in the total.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
