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
    HLObjectPtr<HLColor2NormTrafo> toNorm(new HLColor2NormTrafo(kLab), true);
    ExpectColor(toNorm->DoTrafo(HLVector(3, kLab, 50, 0, 0)), kNm03, {0.5, 0.5, 0.5}, 1e-12);
    EXPECT_EQ(toNorm->GetSrcType(), kLab);
    EXPECT_EQ(toNorm->GetDstType(kCMYK), kNm03);
    EXPECT_EQ(toNorm->GetSrcDim(), 3);
    EXPECT_EQ(toNorm->GetDstDim(0), 3);
    EXPECT_STREQ(toNorm->GetClassName(), "HLTrafo");
    HLObjectPtr<HLNorm2ColorTrafo> fromNorm(new HLNorm2ColorTrafo(kLab), true);
    ExpectColor(fromNorm->DoTrafo(HLVector(3, kNm03, 1, 0, 1)), kLab, {100, -128, 128}, 1e-12);
    EXPECT_EQ(fromNorm->GetSrcType(), kNm03);
    EXPECT_EQ(fromNorm->GetDstType(0), kLab);
    EXPECT_STREQ(fromNorm->GetClassName(), "HLTrafo");
    // No clipping either way.
    HLObjectPtr<HLColor2NormTrafo> rgb(new HLColor2NormTrafo(kRGB), true);
    ExpectColor(rgb->DoTrafo(HLVector(3, kRGB, 255, 0, 510)), kNm03, {1, 0, 2}, 1e-12);
    HLObjectPtr<HLNorm2ColorTrafo> lch(new HLNorm2ColorTrafo(kLCh), true);
    ExpectColor(lch->DoTrafo(HLVector(3, kNm03, -0.5, 0.5, 2)), kLCh, {-50, 127.5, 720}, 1e-12);
    // Fewer channels than the type pass; more raise.
    ExpectColor(toNorm->DoTrafo(HLVector(2, kLab, 100, 128)), kNm03, {1, 1}, 1e-12);
    EXPECT_EQ(Raised([&] { toNorm->DoTrafo(HLVector(4, kLab)); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { fromNorm->DoTrafo(HLVector(4, kNm04)); }).GetCode(), IndexError);
}

TEST(HLColorTrafo, SettingTheTypeAndChannelInfo)
{
    HLObjectPtr<HLColor2NormTrafo> t(new HLColor2NormTrafo(0), true);
    EXPECT_EQ(t->GetColorType(), 0u);
    EXPECT_EQ(t->GetNormType(), 0u);
    EXPECT_EQ(t->GetSrcDim(), 0);
    t->SetColorType(kCMYK);
    EXPECT_EQ(t->GetNormType(), kNm04);
    ExpectColor(t->DoTrafo(HLVector(4, kCMYK, 25, 50, 75, 100)), kNm04, {0.25, 0.5, 0.75, 1}, 1e-12);
    t->SetColorType(HLMakeColorTypeCode('r', 'e', 'f', 'l'));
    EXPECT_EQ(t->GetNormType(), HLNormColorType(36));
    EXPECT_EQ(t->GetDstDim(0), 36);
    EXPECT_EQ(t->GetChannelInfo(1), 1);
    t->SetChannelInfo(1, 0);
    EXPECT_EQ(t->GetChannelInfo(1), 0);
    EXPECT_EQ(t->GetChannelInfo(2), -1);
}

TEST(HLColorTrafo, FreeConversions)
{
    ExpectColor(HLColorToNorm(HLVector(4, kCMYK, 25, 50, 75, 100)), kNm04, {0.25, 0.5, 0.75, 1}, 1e-12);
    ExpectColor(HLColorToNorm(HLVector(2, HLMakeColorTypeCode('a', 'b', 'c', 'd'), 7, 8)), HLNormColorType(2),
                 {7, 8}, 1e-12);
    ExpectColor(HLColorToNorm(HLVector(3, kNm04, 0.1, 0.2, 0.3)), kNm03, {0.1, 0.2, 0.3}, 1e-12);
    ExpectColor(HLColorToNorm(HLVector(3, kLab, 50, 0, 64)), kNm03, {0.5, 0.5, 0.75}, 1e-12);
    ExpectColor(HLNormToColor(HLVector(2, kNm03, 0.5, 1), kLab), kLab, {50, 128, 0}, 1e-12);
    ExpectColor(HLNormToColor(HLVector(2, kNm03, 0.5, 1), kNormClass), kNormClass, {0.5, 1}, 1e-12);
    ExpectColor(HLNormToColor(HLVector(2, kNm03, 0.5, 1), HLMakeColorTypeCode('a', 'b', 'c', 'd')),
                 HLMakeColorTypeCode('a', 'b', 'c', 'd'), {0.5, 1}, 1e-12);
    ExpectColor(HLNormToColor(HLVector(4, kNm04, 1, 0.5, 0, 1), kRGB), kRGB, {255, 127.5, 0}, 1e-12);
    HLVector lab(3, kLab, 12, -34, 56);
    ExpectColor(HLNormToColor(HLColorToNorm(lab), kLab), kLab, {12, -34, 56}, 1e-12);
}

TEST(HLColorTrafo, NormalisingAChain)
{
    HLObjectPtr<HLTrafoList> list(new HLTrafoList, true);
    list->Append(new HLTestTypedTrafo(kCMYK, kLab), true);
    HLNormalizeTrafoList(list.GetPtr());
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetSrcType(), kNm04);
    EXPECT_EQ(list->GetDstType(0), kNm03);
    ExpectColor(list->DoTrafo(HLVector(4, kNm04, 0.5, 0.5, 0.5, 0.25)), kNm03, {0.5, 178.0 / 256, 178.0 / 256}, 1e-12);
    HLNormalizeTrafoList(list.GetPtr());
    EXPECT_EQ(list->GetCount(), 3);
    // Untyped ends and empty or null chains stay as they are.
    HLObjectPtr<HLTrafoList> untyped(new HLTrafoList, true);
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
    HLDenormalizeTrafoList(list.GetPtr(), kCMYK, kLab);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetSrcType(), kCMYK);
    EXPECT_EQ(list->GetDstType(0), kLab);
    ExpectColor(list->DoTrafo(HLVector(4, kCMYK, 50, 50, 50, 25)), kLab, {50, 0, 0}, 1e-12);
    HLDenormalizeTrafoList(list.GetPtr(), kNm04, 0);
    EXPECT_EQ(list->GetCount(), 3);
    HLDenormalizeTrafoList(nullptr, kCMYK, kLab);
}

}  // namespace
