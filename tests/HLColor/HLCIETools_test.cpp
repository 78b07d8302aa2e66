#include "HLColor/HLCIETools.h"

#include <gtest/gtest.h>

#include <cstring>

#include "HLColor/HLColorTestSupport.h"
#include "HLCore/HLTemplates.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

TEST(HLCIETools, IntentNamesAndCodes)
{
    EXPECT_EQ(HLRenderingIntentFromName("XYZ Scaling"), 29);
    EXPECT_EQ(HLRenderingIntentFromName("relativecolorimetric"), -1);
    EXPECT_EQ(HLRenderingIntentFromName("Unknown RI"), -1);
    EXPECT_EQ(HLRenderingIntentFromName(nullptr), -1);
    EXPECT_EQ(HLRenderingIntentFromName("GamutCompression"), 13);
    EXPECT_EQ(HLRenderingIntentFromName("AbsLightenerCompensation"), 12);
    EXPECT_STREQ(HLRenderingIntentName(20), "Unknown RI");
    EXPECT_STREQ(HLRenderingIntentName(4), "Unknown RI");
    EXPECT_STREQ(HLRenderingIntentName(-1), "Unknown RI");
    EXPECT_STREQ(HLRenderingIntentName(29), "XYZ Scaling");
    // Every named code finds itself by its name.
    for (int32_t code = -2; code <= 32; ++code) {
        const char* name = HLRenderingIntentName(code);
        if (std::strcmp(name, "Unknown RI") != 0)
            EXPECT_EQ(HLRenderingIntentFromName(name), code) << name;
        else
            EXPECT_TRUE((code >= 4 && code <= 8) || code == 20 || code < 0 || code > 30) << code;
    }
    EXPECT_STREQ(HLRenderingIntentNameList(),
                 "Perceptual\tRelativeColorimetric\tSaturation\tAbsoluteColorimetric\t"
                 "BlackCompensationPerceptual\tBlackCompensation\tAbsolutePerceptual\t"
                 "AbsLightenerCompensation\tGamutCompression\tPerceptualCompression\tRelativeCompression\t"
                 "AbsoluteCompression\tMinimumCompression\tMinimumBlackCompression\tMinimumWhiteCompression\t"
                 "HLRelative\tHLAbsolute\tRelativeLightness\tHLTestCompression");
}

TEST(HLCIETools, IntentMappingAndPredicates)
{
    struct Case
    {
        int32_t code;
        int32_t icc;
        bool notAbsolute;
        bool nonColorimetric;
    };
    const Case cases[] = {
        {0, 0, true, true},   {1, 1, true, false},  {2, 2, true, true},   {3, 3, false, false},
        {9, 0, true, true},   {10, 0, true, true},  {11, 3, false, true}, {12, 3, false, false},
        {13, 0, true, true},  {16, 0, true, true},  {17, 1, true, false}, {18, 3, false, false},
        {19, 1, true, false}, {20, 0, true, true},  {21, 0, true, true},  {25, 0, true, true},
        {26, 3, false, true}, {27, 1, true, false}, {28, 0, true, true},  {29, 0, true, true},
        {30, 0, true, true},  {4, 0, true, true},   {-5, 0, true, true},  {99, 0, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HLICCRenderingIntent(c.code), c.icc) << c.code;
        EXPECT_EQ(HLIsNotAbsoluteIntent(c.code), c.notAbsolute) << c.code;
        EXPECT_EQ(HLIsNonColorimetricIntent(c.code), c.nonColorimetric) << c.code;
        EXPECT_EQ(HLIsICCRenderingIntent(c.code), c.code >= 0 && c.code <= 3) << c.code;
    }
}

TEST(HLCIETools, AdaptationNames)
{
    EXPECT_STREQ(HLAdaptationMethodName(0), "Wrong von Kries");
    EXPECT_STREQ(HLAdaptationMethodName(1), "von Kries");
    EXPECT_STREQ(HLAdaptationMethodName(2), "Bradford");
    EXPECT_STREQ(HLAdaptationMethodName(3), "LMS");
    EXPECT_STREQ(HLAdaptationMethodName(4), "CAT02");
    EXPECT_STREQ(HLAdaptationMethodName(5), "Unknown Adaptation");
    EXPECT_STREQ(HLAdaptationMethodName(6), "Test");
    EXPECT_STREQ(HLAdaptationMethodName(7), "Custom");
    EXPECT_STREQ(HLAdaptationMethodName(-1), "Unknown Adaptation");
}

TEST(HLCIETools, ColorTypeTrafoDimensionsFollowTypes)
{
    HLObjectPtr<HLTestTypedTrafo> t(new HLTestTypedTrafo(kCMYK, kLab), true);
    EXPECT_EQ(t->GetSrcDim(), 4);
    EXPECT_EQ(t->GetDstDim(0), 3);
    t->SetTypes(kCMYK, 0);
    EXPECT_EQ(t->GetDstDim(7), 7);
    t->SetTypes(HLMakeColorTypeCode('m', 'c', '0', 'G'), HLMakeColorTypeCode('a', 'b', 'c', 'd'));
    EXPECT_EQ(t->GetSrcDim(), 16);
    EXPECT_EQ(t->GetDstDim(5), 0);
    t->SetTypes(HLMakeColorTypeCode('a', 'b', 'c', 'd'), kLab);
    EXPECT_EQ(t->GetSrcDim(), 0);
    EXPECT_STREQ(t->GetClassName(), "HLTrafo");
    EXPECT_EQ(t->DynamicCast("HLColorTypeTrafo"), nullptr);
    EXPECT_NE(t->DynamicCast("HLTrafo"), nullptr);
}

TEST(HLCIETools, ColorTypeTrafoWithoutOverridesIsUntyped)
{
    HLObjectPtr<HLColorTypeTrafo> t(new HLColorTypeTrafo, true);
    EXPECT_EQ(t->GetSrcDim(), 0);
    EXPECT_EQ(t->GetDstDim(5), 5);
    EXPECT_EQ(t->GetChannelInfo(1), -1);
}

}  // namespace
