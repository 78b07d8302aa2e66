// The printer road on several workers: every chain it hands to a parallel loop (the forward
// model, the separations, the inverse searches, the ink models, the multicolour generation and
// the 'gamt' transforms) gives the workers copies of their own, so no loop of the road runs on one
// thread, and the profile's bytes do not depend on the number of workers. The same for the
// device link between two printer profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"
#include "Strandmere/Profiler/StrandProfiler.h"
#include "StrandLinkTestSupport.h"

namespace {

// The innermost members of a transform that cannot be shared (their own members can), by class,
// so a failure names what lacks a worker copy.
void PrtrWorkersUnshared(HLTrafo* trafo, std::set<std::string>& names)
{
    if (!trafo)
        return;
    HLObjectPtr<HLTrafo> copy(HLMakeWorkerCopy(trafo), true);
    if (copy.IsValid())
        return;
    const size_t before = names.size();
    if (auto* list = dynamic_cast<HLTrafoList*>(trafo))
        for (int32_t i = 0; i < list->GetCount(); ++i)
            PrtrWorkersUnshared(list->Get(i), names);
    else if (auto* ref = dynamic_cast<HLRefTrafo*>(trafo))
        PrtrWorkersUnshared(ref->GetRefTrafo(), names);
    if (auto* search = dynamic_cast<HLInvColorTrafo*>(trafo))
        PrtrWorkersUnshared(search->GetClipTrafo(), names);
    if (auto* free = dynamic_cast<HLInvColorTrafoFreeBlack*>(trafo))
        PrtrWorkersUnshared(free->GetSeparationInverse(), names);
    if (auto* link = dynamic_cast<HLDeviceLinkTrafo*>(trafo))
        PrtrWorkersUnshared(link->GetChain(), names);
    if (names.size() == before)
        names.insert(typeid(*trafo).name());
}

// Records, while it lives, every transform a loop of several workers had to run on one.
class PrtrWorkersWatch
{
public:
    PrtrWorkersWatch()
    {
        HLWatchUnsharedTrafos([this](HLTrafo* trafo) {
            ++count_;
            PrtrWorkersUnshared(trafo, names_);
        });
    }
    ~PrtrWorkersWatch() { HLWatchUnsharedTrafos(nullptr); }
    PrtrWorkersWatch(const PrtrWorkersWatch&) = delete;
    PrtrWorkersWatch& operator=(const PrtrWorkersWatch&) = delete;

    int32_t Count() const { return count_; }
    std::string Names() const
    {
        std::string text;
        for (const std::string& name : names_)
            text += name + " ";
        return text;
    }

private:
    int32_t count_ = 0;
    std::set<std::string> names_;
};

// The profile's bytes without the date and time of its header and the profile ID, which the
// date changes.
HLBytes PrtrWorkersComparable(HLBytes bytes)
{
    if (bytes.size() >= 100) {
        std::fill(bytes.begin() + 24, bytes.begin() + 36, 0);
        std::fill(bytes.begin() + 84, bytes.begin() + 100, 0);
    }
    return bytes;
}

// The comparable bytes of the profile the profiler calculates.
HLBytes PrtrWorkersCalculated(StrandProfiler& profiler)
{
    profiler.Calculate(nullptr);
    HLICCProfile* profile = profiler.GetProfile();
    EXPECT_NE(profile, nullptr);
    return profile ? PrtrWorkersComparable(HLWriteProfileBytes(*profile)) : HLBytes();
}

// The comparable bytes of the profile of the bundled sample (its device values and its
// measurements) with the options of the table.
HLBytes PrtrWorkersFromSample(const StrandLinkOptions& options)
{
    std::ifstream in(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    StrandProfiler profiler;
    profiler.SetOption("DCSData", text.c_str());
    profiler.SetOption("PCSData", text.c_str());
    for (const auto& [key, value] : options)
        profiler.SetOption(key, value);
    return PrtrWorkersCalculated(profiler);
}

// The bundled sample through the profiler with the program's options and small grids, without
// the information tag (it holds the time the profile took).
HLBytes PrtrWorkersSampleProfile(const char* format)
{
    return PrtrWorkersFromSample({
        {"ProfileSize", "2"},
        {"GridA2B0", "9"}, {"GridA2B1", "9"}, {"GridA2B2", "9"},
        {"GridB2A0", "9"}, {"GridB2A1", "9"}, {"GridB2A2", "9"},
        {"GridGamut", "9"}, {"ProfileFormat", format}, {"Rendering", "0"},
        {"InkMax", "Auto"}, {"BlackGeneration", "Auto"}, {"InkTotal", "Auto"},
        {"MeasurementCorrection", "0"}, {"SaveProfilerInfo", "0"},
    });
}

// CMYK with orange and green, through a black generation and the multicolour generation.
HLBytes PrtrWorkersSixInkProfile()
{
    HLObjectPtr<HLSubstractiveInkTrafo> model = MultiColorTestPrinter(true, {kMultiColorOrange, kMultiColorGreen});
    HLObjectPtr<HLICCProfilePrtr> profile(new HLICCProfilePrtr(), true);
    profile->SetSeparation(
        new HLGCRSeparation(HLVector(4, HLColorTypes::kCMYK, 85, 75, 75, 100), 1.0, 0.3, 0.7, 320), true);
    profile->SetMultiColorGeneration(new HLMultiColorGeneration(HLMultiColorGeneration::kStandard), true);
    profile->CalcTags(model.Get(), 5, 5, 5, 5, 5, 5, 5, HLMatrix(), nullptr);
    return PrtrWorkersComparable(HLWriteProfileBytes(*profile));
}

// A device link between two printing conditions, through the profiler.
HLBytes PrtrWorkersDeviceLinkProfile()
{
    static const HLObjectPtr<HLICCProfile> first = HLMakePrinterFixture();
    static const HLObjectPtr<HLICCProfile> second = StrandMakeSecondPrinter();
    StrandProfiler profiler;
    profiler.SetOption("ProfileType", "DeviceLink");
    profiler.SetOption("GridA2B0", "9");
    profiler.SetOption("SaveProfilerInfo", "0");
    profiler.SetRoleProfile("SrcProfile", first.Get());
    profiler.SetRoleProfile("DstProfile", second.Get());
    return PrtrWorkersCalculated(profiler);
}

// The linearisation device link of the bundled sample: its curves, by grey balance or by tone
// values, sampled into the link's table.
HLBytes PrtrWorkersLinearizationLink(const char* type)
{
    return PrtrWorkersFromSample({
        {"ProfileType", "LinearizationDeviceLink"}, {"LinearizationType", type},
        {"GridA2B0", "9"}, {"SaveProfilerInfo", "0"},
    });
}

}  // namespace

TEST(HLICCProfilePrtrWorkers, EveryChainOfTheRoadIsSharedAndTheBytesDoNotDependOnTheWorkers)
{
    struct Case
    {
        const char* name;
        HLBytes (*make)();
        // Worker counts past 3 the bytes are compared for as well.
        std::vector<const char*> more;
    };
    const Case cases[] = {
        {"bundled sample, version 2", [] { return PrtrWorkersSampleProfile("0"); }, {}},
        {"bundled sample, version 4", [] { return PrtrWorkersSampleProfile("4"); }, {}},
        {"six inks", PrtrWorkersSixInkProfile, {}},
        {"device link of two printer profiles", PrtrWorkersDeviceLinkProfile, {"8"}},
        {"grey-balance linearisation", [] { return PrtrWorkersLinearizationLink("G7-GrayBalance"); }, {"8"}},
        {"tone-value linearisation", [] { return PrtrWorkersLinearizationLink("my curves"); }, {"8"}},
    };
    for (const Case& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer build computes the version 2 profile only.
        if (std::string(c.name).find("version 4") != std::string::npos)
            continue;
#endif
        HLBytes serial;
        {
            const HLScopedEnv workers("HL_THREADS", "1");
            serial = c.make();
        }
        ASSERT_FALSE(serial.empty()) << c.name;
        std::vector<const char*> counts{"3"};
        counts.insert(counts.end(), c.more.begin(), c.more.end());
        for (const char* count : counts) {
            const HLScopedEnv workers("HL_THREADS", count);
            PrtrWorkersWatch watch;
            const HLBytes parallel = c.make();
            EXPECT_EQ(watch.Count(), 0) << c.name << ", " << count << " workers: " << watch.Names();
            EXPECT_TRUE(serial == parallel) << c.name << ", " << count << " workers";
        }
    }
}
