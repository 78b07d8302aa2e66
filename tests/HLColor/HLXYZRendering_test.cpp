/*
 * Checks which transform HLMakeXYZRenderingTrafo creates for an intent code and a flag, and how
 * the created objects behave. A table pairs groups of codes with a test of the dynamic type, and
 * further tests set reference points and compare transformed colours. Objects are held through
 * RenderingPtr, which gives back the reference they are created with. The last test transforms
 * once and then requires further colours to cause no heap requests.
 */
#include <gtest/gtest.h>

#include <functional>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLCompressionTrafos.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/HLXYZRendering.h"
#include "HLMath/HLAllocationCount.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLRenderingTestSupport.h"

namespace {

// The transforms are reference counted and start with a count of 1, so the smart pointer has to
// call Release in place of delete.
struct Released
{
    void operator()(HLXYZTrafoBase* t) const { t->Release(); }
};
using RenderingPtr = std::unique_ptr<HLXYZTrafoBase, Released>;

RenderingPtr Make(int32_t intent, int32_t flag)
{
    return RenderingPtr(HLMakeXYZRenderingTrafo(intent, flag));
}

void SetMedia(HLXYZTrafoBase& t)
{
    // The order is source black, source white, destination black, destination white.
    t.SetReferencePoints(RenderXYZ(3, 3.2, 2.5), RenderXYZ(90, 93, 75), RenderXYZ(0.8, 0.83, 0.7), RenderXYZ(96.42, 100, 82.49));
}

bool IsMinimum(HLXYZTrafoBase* t, bool black, bool white)
{
    auto* m = dynamic_cast<HLMinCompressionTrafo*>(t);
    return m && m->GetCompressBlack() == black && m->GetCompressWhite() == white;
}

bool IsDefaultWhite(HLXYZTrafoBase* t)
{
    auto* w = dynamic_cast<HLWhiteXYZTrafo*>(t);
    // The second cast keeps the class expected for code 12 from being accepted for codes 1, 11 and
    // 17.
    return w && !dynamic_cast<HLBrightenerCorrectionTrafo*>(t) && w->GetAdaptationMethod() == 0 &&
           w->GetSrcWhite() == HLMakeD50White() && w->GetDstWhite() == HLMakeD50White();
}

template <typename T>
bool Is(HLXYZTrafoBase* t)
{
    // A cast also accepts derived classes, so this shows a family and not the exact class.
    return dynamic_cast<T*>(t) != nullptr;
}

}  // namespace

TEST(HLMakeXYZRenderingTrafo, EachCodeGivesItsMember)
{
    struct Row
    {
        std::vector<int32_t> codes;
        std::function<bool(HLXYZTrafoBase*)> check;
    };
    // Where Is would be too loose, a row narrows it: code 2 excludes HLRelCompressionTrafo, and
    // code 29 compares typeid because each pointer here is an HLXYZTrafoBase anyway. Codes outside
    // the range, such as -1 and 1000, must still give an object and not null.
    const Row rows[] = {
        {{0, 13, 14}, Is<HLPercCompressionTrafo>},
        {{1, 11, 17}, IsDefaultWhite},
        {{2, 16}, [](HLXYZTrafoBase* t) { return Is<HLAbsCompressionTrafo>(t) && !Is<HLRelCompressionTrafo>(t); }},
        {{9, 10}, Is<HLBlackCompensationTrafo>},
        {{12}, Is<HLBrightenerCorrectionTrafo>},
        {{15}, Is<HLRelCompressionTrafo>},
        {{19}, Is<HLWhiteYTrafo>},
        {{21, 22, 23, 24, 25}, Is<HLCustomRenderingXYZTrafo>},
        {{26}, [](HLXYZTrafoBase* t) { return IsMinimum(t, true, false); }},
        {{27}, [](HLXYZTrafoBase* t) { return IsMinimum(t, false, true); }},
        {{28}, [](HLXYZTrafoBase* t) { return IsMinimum(t, true, true); }},
        {{29}, [](HLXYZTrafoBase* t) { return typeid(*t) == typeid(HLXYZTrafoBase); }},
        {{30}, Is<HLTestCompressionTrafo>},
        {{3, 18, 4, 5, 6, 7, 8, 20, 31, -1, 1000}, Is<HLDummyXYZTrafo>},
    };
    for (const Row& row : rows) {
        for (int32_t code : row.codes) {
            for (int32_t flag : {0, 1}) {
                RenderingPtr t = Make(code, flag);
                ASSERT_TRUE(t);
                EXPECT_TRUE(row.check(t.get())) << "code " << code;
                EXPECT_EQ(t->GetRefCount(), 1);
                EXPECT_STREQ(t->GetClassName(), "HLTrafo");
                // For these codes and the dummy the flag is dropped: code 12 made with flag 1
                // reports mode 0, while code 0 made with flag 1 reports 1.
                bool usesFlag = !(code == 1 || code == 11 || code == 12 || code == 17 || code == 19 ||
                                  Is<HLDummyXYZTrafo>(t.get()));
                EXPECT_EQ(t->GetNeutralBlackMode(), usesFlag ? flag : 0) << "code " << code;
                // Five codes share this class, so only the stored code tells them apart.
                if (auto* custom = dynamic_cast<HLCustomRenderingXYZTrafo*>(t.get())) {
                    EXPECT_EQ(custom->GetIntentCode(), code);
                }
            }
        }
    }
}

TEST(HLMakeXYZRenderingTrafo, AbsoluteCodesIgnoreThePointsAndWhiteCodesIgnoreTheFlag)
{
    HLVector c = RenderXYZ(20, 30, 10);
    for (int32_t code : {3, 18, 20}) {
        RenderingPtr t = Make(code, 1);
        SetMedia(*t);
        ExpectColor(t->DoTrafo(c), HLColorTypes::kXYZ, {20, 30, 10});
        ExpectColor(t->DoTrafo(HLVector(3, HLColorTypes::kLab, 100, 0, 0)), HLColorTypes::kXYZ, {96.42, 100, 82.49},
                    1e-9);
    }
    for (int32_t code : {1, 11, 12, 17, 19}) {
        RenderingPtr a = Make(code, 0);
        RenderingPtr b = Make(code, 1);
        SetMedia(*a);
        SetMedia(*b);
        // The first colour is the source black itself, where a treatment of near-black colours
        // would show most clearly.
        for (const HLVector& colour : {RenderXYZ(3, 3.2, 2.5), c, RenderXYZ(80, 85, 70)})
            EXPECT_EQ(a->DoTrafo(colour), b->DoTrafo(colour)) << "code " << code;
    }
    // 29 maps every channel from black to white; 1 maps the white but ignores the blacks.
    RenderingPtr scaling = Make(29, 0);
    RenderingPtr relative = Make(1, 0);
    SetMedia(*scaling);
    SetMedia(*relative);
    ExpectColor(scaling->DoTrafo(RenderXYZ(3, 3.2, 2.5)), HLColorTypes::kXYZ, {0.8, 0.83, 0.7}, 1e-12);
    ExpectColor(relative->DoTrafo(RenderXYZ(90, 93, 75)), HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-12);
    // A straight line through both points, as for code 29, would put X at 0.8 - 3 * 95.62 / 87,
    // about -2.5; here zero stays zero.
    ExpectColor(relative->DoTrafo(RenderXYZ(0, 0, 0)), HLColorTypes::kXYZ, {0, 0, 0});
}

TEST(HLMakeXYZRenderingTrafo, PreparedHotMembersTransformWithoutHeapRequests)
{
    for (int32_t code : {0, 1, 2, 15, 28}) {
        for (int32_t flag : {0, 1}) {
            RenderingPtr t = Make(code, flag);
            SetMedia(*t);
            HLVector in = RenderXYZ(30, 35, 25);
            // This first call runs before counting starts, so buffers set up on first use are not
            // counted.
            HLVector out = t->DoTrafo(in);
            gAllocations = 0;
            gCountAllocations = true;
            for (int32_t i = 0; i < 20; ++i) {
                // X runs from 2, below the source black of 3, up to 87.5, just under the white of
                // 90, so dark and light colours are both covered.
                in[0] = 2 + 4.5 * i;
                out = t->DoTrafo(in);
            }
            // Counting stops before the checks, whose messages may allocate.
            gCountAllocations = false;
            EXPECT_EQ(gAllocations.load(), 0) << "code " << code << " flag " << flag;
            EXPECT_EQ(out.GetColorType(), HLColorTypes::kXYZ);
        }
    }
}
