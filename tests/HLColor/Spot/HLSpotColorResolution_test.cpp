#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileListSupport.h"
#include "HLColor/Spot/HLSpotColorRules.h"
#include "HLColor/Spot/HLSpotColorsMgr.h"
#include "HLColor/Spot/HLSpotTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Scratch home with the printer fixture as "Press.icc"; an instance library "User" holding a
// Lab colour, a marker and a colour of type 2.
class SpotResolution : public HLProfileListTest
{
protected:
    void SetUp() override
    {
        HLProfileListTest::SetUp();
        HLSpotColorsMgr::DeleteInstance();
        press_ = ColorFolder() + "/Press.icc";
        HLWriteTestProfile(press_, HLMakePrinterFixture().Get());
        HLSpotColorsMgr* instance = HLSpotColorsMgr::GetInstance();
        HLSpotColorsLib* user = instance->NewLibrary("User", false, false);
        user->AddColor(HLSpotColor("Orange", SpotLab(65, 45, 70)));
        HLSpotColor marker("Cut", SpotLab(50, 0, 0));
        marker.SetIsMarker(true);
        user->AddColor(marker);
        HLSpotColor other("Typed", SpotLab(40, 10, 10));
        other.SetType(2);
        user->AddColor(other);
    }
    void TearDown() override
    {
        HLSpotColorsMgr::DeleteInstance();
        HLProfileListTest::TearDown();
    }
    HLSpotColorsLib* PressLibrary(HLSpotColorsMgr& mgr, const char* name)
    {
        HLSpotColorsLib* lib = mgr.NewLibrary(name, false, false);
        lib->SetRefProfile(HLFileSpec(press_.c_str()));
        return lib;
    }
    std::string press_;
};

}  // namespace

TEST_F(SpotResolution, LookupSkipsTheWorkingLibraryAndNamesWhatIsMissing)
{
    HLSpotColorsMgr mgr;
    HLSpotColorsLib* working = mgr.NewLibrary("Rules", false, false);
    working->AddColor(HLSpotColor("Orange", SpotLab(10, 0, 0)));
    HLSpotColor out;
    ASSERT_TRUE(mgr.LookupSpotColor(HLSpotColor("Orange", HLVector()), true, out));
    EXPECT_NEAR(out.GetSolidColor(-1).At(0), 65, 1e-9);
    HLSpotColor unknownLibrary("Orange", HLVector());
    unknownLibrary.SetLibrary("Nowhere");
    EXPECT_FALSE(mgr.LookupSpotColor(unknownLibrary, false, out));
    ExpectSpotError(SpotColorLibNotFound, 4107, [&] { mgr.LookupSpotColor(unknownLibrary, true, out); });
    ExpectSpotError(SpotColorNotFound, 4109, [&] { mgr.LookupSpotColor(HLSpotColor("Blue", HLVector()), true, out); });
}

TEST_F(SpotResolution, ReferenceColours)
{
    HLSpotColorsMgr mgr;
    HLSpotColorsLib* plain = mgr.NewLibrary("Plain", false, false);
    HLSpotColorsMgr* instance = HLSpotColorsMgr::GetInstance();
    ExpectSpotError(ArgErr, 2647, [&] { plain->GetReferenceColor(HLSpotColor("Orange", HLVector()), true, nullptr, nullptr); });
    HLSpotColorRule rule;
    rule.SetName("Orange");
    rule.SetLibrary("User");
    ExpectSpotError(ArgErr, 3310, [&] { plain->GetRuleReferenceColor(rule, true, nullptr, nullptr); });
    // Without a reference transform the relative colour is the plain Lab.
    HLVector r = plain->GetReferenceColor(HLSpotColor("Orange", HLVector()), false, instance, nullptr);
    ASSERT_EQ(r.GetColorType(), kLab);
    EXPECT_NEAR(r.At(2), 70, 1e-9);
    EXPECT_NEAR(plain->GetRuleReferenceColor(rule, true, instance, nullptr).At(1), 45, 1e-9);
    EXPECT_EQ(plain->GetReferenceColor(HLSpotColor("Typed", HLVector()), true, instance, nullptr).GetDim(), 0);
    // Relative to the paper of the reference (L* 96 here) the colour gets lighter.
    HLSpotColorsLib* press = PressLibrary(mgr, "Press");
    const HLVector relative = press->GetReferenceColor(HLSpotColor("Orange", HLVector()), false, instance, nullptr);
    EXPECT_GT(relative.At(0), 65.5);
}

TEST_F(SpotResolution, UpdateAndOptimise)
{
    HLSpotColorsMgr mgr;
    HLSpotColorsMgr* instance = HLSpotColorsMgr::GetInstance();
    HLSpotColorsLib* plain = mgr.NewLibrary("Plain", false, false);
    HLSpotColor kept("Orange", SpotLab(65, 45, 70));
    kept.SetTargetCIEColor(SpotLab(1, 2, 3));
    kept.SetDeltaE2000(1.5);
    // Without a reference transform nothing is cleared unless the caller insists.
    plain->UpdateColor(&kept, instance, true, nullptr, false);
    EXPECT_NEAR(kept.GetTargetCIEColor().At(0), 1, 1e-12);
    EXPECT_NEAR(kept.GetDeltaE2000(), 1.5, 1e-12);
    ExpectSpotError(NotFound, 2603, [&] { plain->UpdateColor(&kept, instance, true, nullptr, true); });
    ExpectSpotError(NotFound, 2560, [&] { plain->OptimizeColor(&kept, 0, 0, -1, instance, true, nullptr, true); });

    HLSpotColorsLib* press = PressLibrary(mgr, "Press");
    // The first pair of the published CIEDE2000 test data: 2.0425.
    HLSpotColor pair("Pair", HLVector(3, kLab, 50.0, 2.6772, -79.7751));
    pair.SetConversion(4);
    pair.SetDstValue("50 0 -82.7485 Lab");
    press->UpdateColor(&pair, instance, true, nullptr, true);
    EXPECT_NEAR(pair.GetDeltaE2000(), 2.04, 1e-9);
    EXPECT_NEAR(pair.GetOptimizedCIEColor().At(2), -82.7485, 1e-9);
    HLSpotColor noTarget("Nothing", HLVector());
    ExpectSpotError(WrongDataType, 2600, [&] { press->UpdateColor(&noTarget, instance, false, nullptr, true); });
    ExpectSpotError(WrongDataType, 2557, [&] { press->OptimizeColor(&noTarget, 0, 0, -1, instance, false, nullptr, true); });

    HLSpotColor orange("Orange", SpotLab(65, 45, 70));
    orange.SetDstValue("1.0 2.0 3.0 4.0 CMYK");
    press->OptimizeColor(&orange, 3, 0, -1, instance, true, nullptr, true);
    EXPECT_EQ(orange.GetDstValue(), HLString("1.0 2.0 3.0 4.0 CMYK"));
    EXPECT_FALSE(orange.GetOptimizedDstValue().IsEmpty());
    press->OptimizeColor(&orange, 0, 0, -1, instance, true, nullptr, true);
    EXPECT_EQ(orange.GetDstValue(), orange.GetOptimizedDstValue());
    EXPECT_LT(orange.GetDeltaE2000(), 3.0);
    EXPECT_EQ(orange.GetTargetCIEColor().GetColorType(), kLab);
}

TEST_F(SpotResolution, ResolvingAlongTheRules)
{
    // The instance is never changed.
    HLSpotColorsMgr* instance = HLSpotColorsMgr::GetInstance();
    const int32_t libraries = instance->GetLibraryCount();
    instance->ResolveSpotColor("Orange", -1, 0, "User", true, 0, -1);
    EXPECT_EQ(instance->GetLibraryCount(), libraries);

    HLSpotColorsMgr mgr;
    struct Missing
    {
        int32_t policy;
        int32_t conversion;  // -1: raises
    };
    for (const Missing& m : {Missing{0, 2}, Missing{1, 0}, Missing{3, 3}, Missing{2, -1}, Missing{4, -1}}) {
        HLString name;
        name.Format("Missing %d", static_cast<int>(m.policy));
        if (m.conversion < 0) {
            ExpectSpotError(SpotColorNotFound, 0, [&] { mgr.ResolveSpotColor(name, -1, m.policy, "User", true, 0, -1); });
            continue;
        }
        mgr.ResolveSpotColor(name, -1, m.policy, "User", true, 5, 2.5);
        HLSpotColorsLib* rules = mgr.GetLibrary(0);
        EXPECT_EQ(rules->GetName(), HLString("Rules"));
        const HLSpotColor& c = *rules->GetColor(rules->FindColor(name, -1, 0, true));
        EXPECT_EQ(c.GetConversion(), m.conversion) << m.policy;
        EXPECT_EQ(c.GetOption(), 5);
        EXPECT_DOUBLE_EQ(c.GetClipLimit(), 2.5);
    }
    // An empty rule list finds nothing even with searchAll.
    mgr.ResolveSpotColor("Orange", -1, 0, "", true, 0, -1);
    HLSpotColorsLib* rules = mgr.GetLibrary(0);
    EXPECT_EQ(rules->GetColor(rules->FindColor("Orange", -1, 0, true))->GetConversion(), 2);

    HLSpotColorsMgr resolver;
    HLSpotColorsLib* working = PressLibrary(resolver, "Working");
    resolver.ResolveSpotColor("Cut", -1, 0, "User", false, 0, -1);
    const HLSpotColor& cut = *working->GetColor(working->FindColor("Cut", -1, 0, true));
    EXPECT_EQ(cut.GetConversion(), 0);
    EXPECT_EQ(cut.GetTargetCIEColor().GetColorType(), 0);

    resolver.ResolveSpotColor("Orange", -1, 0, "Other;User", false, 1, -1);
    const int32_t at = working->FindColor("Orange", -1, 0, true);
    const HLSpotColor& orange = *working->GetColor(at);
    EXPECT_EQ(orange.GetConversion(), 1);
    EXPECT_EQ(orange.GetLibrary(), HLString("User"));
    EXPECT_NEAR(orange.GetSolidColor(-1).At(0), 65, 1e-9);
    EXPECT_FALSE(orange.GetOptimizedDstValue().IsEmpty());
    EXPECT_EQ(orange.GetTargetCIEColor().GetColorType(), kLab);
    EXPECT_GE(orange.GetDeltaE2000(), 0);
    // A second call refreshes the stored colour instead of adding one.
    const int32_t count = working->GetCount();
    working->GetColor(at)->SetOptimizedCIEColor(HLVector());
    resolver.ResolveSpotColor("Orange", -1, 0, "User", false, 1, -1);
    EXPECT_EQ(working->GetCount(), count);
    EXPECT_EQ(working->GetColor(at)->GetOptimizedCIEColor().GetColorType(), kLab);
}
