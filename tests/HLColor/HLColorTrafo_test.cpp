#include "HLColor/HLColorTrafo.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

const HLColorType kNm03 = HLNormColorType(3);
const HLColorType kNm04 = HLNormColorType(4);

void ExpectVector(const HLVector& v, HLColorType type, const std::vector<double>& values)
{
    EXPECT_EQ(v.GetColorType(), type);
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(v.At(static_cast<int32_t>(i)), values[i], 1e-12) << "channel " << i;
}

// A transform of fixed types that keeps the first values, as many as its destination has.
class TypedTrafo : public HLColorTypeTrafo
{
public:
    TypedTrafo(HLColorType src, HLColorType dst) : src_(src), dst_(dst) {}
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return dst_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(GetDstDim(in.GetDim()), dst_);
        for (int32_t i = 0; i < out.GetDim() && i < in.GetDim(); ++i)
            out[i] = in.At(i);
        return out;
    }

private:
    HLColorType src_;
    HLColorType dst_;
};

TEST(HLColorTrafo, NormalisingTransformsScaleByTheNominalLimits)
{
    HLObjectPtr<HLColor2NormTrafo> toNorm(new HLColor2NormTrafo(kLab), true);
    ExpectVector(toNorm->DoTrafo(HLVector(3, kLab, 50, 0, 0)), kNm03, {0.5, 0.5, 0.5});
    EXPECT_EQ(toNorm->GetSrcType(), kLab);
    EXPECT_EQ(toNorm->GetDstType(kCMYK), kNm03);
    EXPECT_EQ(toNorm->GetSrcDim(), 3);
    EXPECT_EQ(toNorm->GetDstDim(0), 3);
    EXPECT_STREQ(toNorm->GetClassName(), "HLTrafo");
    HLObjectPtr<HLNorm2ColorTrafo> fromNorm(new HLNorm2ColorTrafo(kLab), true);
    ExpectVector(fromNorm->DoTrafo(HLVector(3, kNm03, 1, 0, 1)), kLab, {100, -128, 128});
    EXPECT_EQ(fromNorm->GetSrcType(), kNm03);
    EXPECT_EQ(fromNorm->GetDstType(0), kLab);
    EXPECT_STREQ(fromNorm->GetClassName(), "HLTrafo");
    // No clipping either way.
    HLObjectPtr<HLColor2NormTrafo> rgb(new HLColor2NormTrafo(kRGB), true);
    ExpectVector(rgb->DoTrafo(HLVector(3, kRGB, 255, 0, 510)), kNm03, {1, 0, 2});
    HLObjectPtr<HLNorm2ColorTrafo> lch(new HLNorm2ColorTrafo(kLCh), true);
    ExpectVector(lch->DoTrafo(HLVector(3, kNm03, -0.5, 0.5, 2)), kLCh, {-50, 127.5, 720});
    // Fewer channels than the type pass; more raise.
    ExpectVector(toNorm->DoTrafo(HLVector(2, kLab, 100, 128)), kNm03, {1, 1});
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
    ExpectVector(t->DoTrafo(HLVector(4, kCMYK, 25, 50, 75, 100)), kNm04, {0.25, 0.5, 0.75, 1});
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
    ExpectVector(HLColorToNorm(HLVector(4, kCMYK, 25, 50, 75, 100)), kNm04, {0.25, 0.5, 0.75, 1});
    ExpectVector(HLColorToNorm(HLVector(2, HLMakeColorTypeCode('a', 'b', 'c', 'd'), 7, 8)), HLNormColorType(2),
                 {7, 8});
    ExpectVector(HLColorToNorm(HLVector(3, kNm04, 0.1, 0.2, 0.3)), kNm03, {0.1, 0.2, 0.3});
    ExpectVector(HLColorToNorm(HLVector(3, kLab, 50, 0, 64)), kNm03, {0.5, 0.5, 0.75});
    ExpectVector(HLNormToColor(HLVector(2, kNm03, 0.5, 1), kLab), kLab, {50, 128, 0});
    ExpectVector(HLNormToColor(HLVector(2, kNm03, 0.5, 1), kNormClass), kNormClass, {0.5, 1});
    ExpectVector(HLNormToColor(HLVector(2, kNm03, 0.5, 1), HLMakeColorTypeCode('a', 'b', 'c', 'd')),
                 HLMakeColorTypeCode('a', 'b', 'c', 'd'), {0.5, 1});
    ExpectVector(HLNormToColor(HLVector(4, kNm04, 1, 0.5, 0, 1), kRGB), kRGB, {255, 127.5, 0});
    HLVector lab(3, kLab, 12, -34, 56);
    ExpectVector(HLNormToColor(HLColorToNorm(lab), kLab), kLab, {12, -34, 56});
}

TEST(HLColorTrafo, NormalisingAChain)
{
    HLObjectPtr<HLTrafoList> list(new HLTrafoList, true);
    list->Append(new TypedTrafo(kCMYK, kLab), true);
    HLNormalizeTrafoList(list.GetPtr());
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetSrcType(), kNm04);
    EXPECT_EQ(list->GetDstType(0), kNm03);
    ExpectVector(list->DoTrafo(HLVector(4, kNm04, 0.5, 0.5, 0.5, 0.25)), kNm03, {0.5, 178.0 / 256, 178.0 / 256});
    HLNormalizeTrafoList(list.GetPtr());
    EXPECT_EQ(list->GetCount(), 3);
    // Untyped ends and empty or null chains stay as they are.
    HLObjectPtr<HLTrafoList> untyped(new HLTrafoList, true);
    untyped->Append(new TypedTrafo(0, kRGB), true);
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
    list->Append(new TypedTrafo(kNm04, kNm03), true);
    HLDenormalizeTrafoList(list.GetPtr(), kCMYK, kLab);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetSrcType(), kCMYK);
    EXPECT_EQ(list->GetDstType(0), kLab);
    ExpectVector(list->DoTrafo(HLVector(4, kCMYK, 50, 50, 50, 25)), kLab, {50, 0, 0});
    HLDenormalizeTrafoList(list.GetPtr(), kNm04, 0);
    EXPECT_EQ(list->GetCount(), 3);
    HLDenormalizeTrafoList(nullptr, kCMYK, kLab);
}

}  // namespace
