/*
 * Runs a profile calculation from start to end: measurement data and options come in through the
 * setters, Calculate prepares the data, picks a routine by name from a table and lets it fill the
 * one result profile, which is then completed and stamped with the options. Data, options and
 * result are members that the steps share, so the order inside Calculate matters. Table
 * resolutions come from a second table, indexed by a size option and open to single overrides. A
 * derived profiler adds a base transform read from a profile file.
 */
#include "Strandmere/Profiler/StrandProfiler.h"

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLLink.h"
#include "HLSystem/HLSystem.h"
#include "Strandmere/Profiler/HLExportFrame.h"

namespace StrandProfilerLocal {

// The dispatch order; the first name that matches ignoring ASCII case wins.
constexpr StrandProfileType kProfileTypes[] = {
    {"Printer", &StrandProfiler::CalcPrinter},
    {"LinearizePrinter", &StrandProfiler::CalcLinearizePrinter},
    {"MergePrinter", &StrandProfiler::CalcMergePrinter},
    {"Monitor", &StrandProfiler::CalcMonitor},
    {"Adaptation", &StrandProfiler::CalcAdaptation},
    {"ChromaCorrection", &StrandProfiler::CalcChromaCorrection},
    {"Correction", &StrandProfiler::CalcCorrection},
    {"DeviceLink", &StrandProfiler::CalcDeviceLink},
    {"DirectLink", &StrandProfiler::CalcDirectLink},
    {"OptimizeDeviceLink", &StrandProfiler::CalcOptimizeDeviceLink},
    {"OptimizeColors", &StrandProfiler::CalcOptimizeColors},
    {"NamedColors", &StrandProfiler::CalcNamedColors},
    {"TestchartColors", &StrandProfiler::CalcTestchartColors},
    {"MergeDeviceLink", &StrandProfiler::CalcMergeDeviceLink},
    {"InkLimitDeviceLink", &StrandProfiler::CalcInkLimitDeviceLink},
    {"InkSplitDeviceLink", &StrandProfiler::CalcInkSplitDeviceLink},
    {"LinearizationDeviceLink", &StrandProfiler::CalcLinearizationDeviceLink},
    {"PreviewProfile", &StrandProfiler::CalcPreviewProfile},
    {"ColorSeparation", &StrandProfiler::CalcColorSeparation},
    {"EditProfile", &StrandProfiler::CalcEditProfile},
};
constexpr int32_t kProfileTypeCount = static_cast<int32_t>(sizeof kProfileTypes / sizeof kProfileTypes[0]);

// The quality levels of the tables per "ProfileSize"; kNoLevel leaves a table to be filled from
// its intent-0 partner. Columns: A2B0, B2A0, A2B1, B2A1, A2B2, B2A2.
constexpr int32_t kNoLevel = 1;
// Levels alternate between the two directions, so table t reads levels[2 * t] for A2B and levels[2
// * t + 1] for B2A.
struct StrandGridRow
{
    int32_t size;
    int32_t levels[6];
};
constexpr StrandGridRow kGridRows[] = {
    {-3, {-2, -2, -4, -4, -4, -4}},
    {-2, {-4, -4, -2, -2, kNoLevel, kNoLevel}},
    {-1, {-4, -4, kNoLevel, kNoLevel, kNoLevel, kNoLevel}},
    {0, {-1, -1, kNoLevel, kNoLevel, kNoLevel, kNoLevel}},
    {1, {0, 0, kNoLevel, kNoLevel, kNoLevel, kNoLevel}},
    {2, {-6, -2, kNoLevel, kNoLevel, 0, 0}},
    {3, {-2, -2, -5, -5, kNoLevel, kNoLevel}},
    {4, {-5, -5, kNoLevel, kNoLevel, kNoLevel, kNoLevel}},
};

const StrandGridRow& GridRowForSize(int32_t size)
{
    // The two ends are treated differently: a size below the range falls back to 1, not to -3,
    // while one above it is held at 4. So -7 gives the row of 1 and 9 the row of 4.
    if (size < -3)
        size = 1;
    if (size > 4)
        size = 4;
    for (const StrandGridRow& row : kGridRows)
        if (row.size == size)
            return row;
    // Every size from -3 to 4 has a row, so this is reached only if a row is taken out; index 4 is
    // the row of size 1.
    return kGridRows[4];
}

}  // namespace StrandProfilerLocal

StrandProfiler::StrandProfiler() = default;

StrandProfiler::~StrandProfiler() = default;

HLICCProfile* StrandProfiler::GetProfile()
{
    // Points at a member: it is valid as long as the profiler lives, carries no reference for the
    // caller, and shows new contents after the next Calculate.
    return &result_;
}

void StrandProfiler::SetDCSData(int32_t count, const HLVectorDataSet* dataSet)
{
    // Holds until PrepareData finds a text in "DCSData", which then replaces this matrix.
    dcsData_ = HLDataSetToMatrix(count, dataSet);
}

void StrandProfiler::SetPCSData(int32_t count, const HLVectorDataSet* dataSet)
{
    pcsData_ = HLDataSetToMatrix(count, dataSet);
}

void StrandProfiler::SetTrafo(HLTrafo* trafo)
{
    // With false the pointer adds a reference of its own, so the caller keeps and releases the one
    // it has.
    deviceTrafo_.Set(trafo, false);
}

const StrandProfileType* StrandProfiler::GetProfileTypes(int32_t& count)
{
    count = StrandProfilerLocal::kProfileTypeCount;
    return StrandProfilerLocal::kProfileTypes;
}

void StrandProfiler::Calculate(HLProgress* progress)
{
    using namespace StrandProfilerLocal;
    // Runs before the clock is read, so "ProfilingTime" does not include reading the charts.
    PrepareData();
    const HLString type = GetOption("ProfileType", "Printer", true);
    const uint32_t start = HLClock();
    // Assigning a fresh profile keeps tags of an earlier calculation out of this one. It happens
    // before the type is looked up, so an unknown type raises with the result already emptied.
    result_ = HLICCProfile();
    // Decided as saving reads the option, so the tables and the file agree on the version.
    if (GetOption("ProfileFormat", "2", true).ToLong() == 4)
        result_.ConvertTextTags(kHLICCWriteVersion4);

    // The entries point at virtual members, so the call through them runs a derived profiler's
    // override where there is one.
    const StrandProfileType* chosen = nullptr;
    for (const StrandProfileType& entry : kProfileTypes) {
        if (type.CompareNoCase(entry.name) == 0) {
            chosen = &entry;
            break;
        }
    }
    if (!chosen)
        HLRaise(ArgErr, nullptr, kSource, 1210);
    // Later steps compare the type exactly, so they see the table's spelling.
    options_.SetString("ProfileType", chosen->name);

    (this->*chosen->routine)(progress);
    // Post-processing may still change the profile, so the required tags are filled in after it,
    // and the options are written last to include what all the steps stored.
    PostProcess();
    CompleteRequiredTags(&result_);
    HLString seconds;
    // The factor turns milliseconds into seconds: 1500 ticks become "1.50". The option has to be
    // set before WriteProfilerInfo to get into the tag.
    seconds.Format("%.2f", HLElapsedTicks(start) * 0.001);
    SetOption("ProfilingTime", seconds);
    WriteProfilerInfo(&result_);
}

void StrandProfiler::PrepareData()
{
    using namespace HLColorTypes;
    const HLString text = GetOption("DCSData", HLString(), false);
    HLObjectPtr<HLColorChart> chart;
    if (!text.IsEmpty()) {
        chart.Set(new HLColorChart(text), true);
        // Device values are preferred; a chart without them supplies its data of class 0 instead.
        HLMatrix device = chart->GetData(kDeviceClass);
        dcsData_ = device.GetWidth() > 0 ? device : chart->GetData(0);
    }
    // One file holds both sides as a rule: the same text is read once.
    const HLString pcsText = GetOption("PCSData", HLString(), false);
    // Without this text the matrix given through SetPCSData stays. The chart is parsed anew when
    // there was no device text or when the two texts differ.
    if (!pcsText.IsEmpty()) {
        if (!chart.IsValid() || pcsText != text)
            chart.Set(new HLColorChart(pcsText), true);
        pcsData_ = chart->GetData(kCIEClass);
    }
    const HLString dcsType = GetOption("DCSDataType", HLString(), false);
    // The two cases differ in kind: CMY values are recalculated as RGB, whereas four-channel
    // values keep their numbers and just get the CMYK label. Both also apply to data that came in
    // through SetDCSData.
    if (dcsData_.GetColorType() == kCMY && dcsType == "RGB") {
        HLObjectPtr<HLDefaultColorTrafo> toRGB(new HLDefaultColorTrafo(kCMY, kRGB), true);
        dcsData_ = toRGB->DoTrafoMatrix(dcsData_, nullptr);
    } else if (dcsData_.GetColorType() == HLMakeColorTypeCode('4', 'C', 'L', 'R') && dcsType == "CMYK") {
        dcsData_.SetColorType(kCMYK);
    }
}

StrandGridSizes StrandProfiler::GetGridSizes(HLColorType deviceType)
{
    using namespace StrandProfilerLocal;
    const int32_t n = HLColorTypeChannels(deviceType);
    const StrandGridRow& row = GridRowForSize(GetOption("ProfileSize", "1", false).ToLong());
    StrandGridSizes sizes{};
    // A2B tables take the device channels as input and B2A tables the three PCS channels, hence n
    // and 3. A zero marks a table without a level of its own for the next loop.
    for (int32_t table = 0; table < 3; ++table) {
        const int32_t a2b = row.levels[2 * table];
        const int32_t b2a = row.levels[2 * table + 1];
        sizes.a2b[table] = a2b == kNoLevel ? 0 : HLLinkGridPoints(n, a2b);
        sizes.b2a[table] = b2a == kNoLevel ? 0 : HLLinkGridPoints(3, b2a);
    }
    // Size 2 shows both cases: table 1 has no level and copies the counts of table 0, while table
    // 2 keeps the counts of its own level 0.
    for (int32_t table = 1; table < 3; ++table) {
        if (sizes.a2b[table] == 0)
            sizes.a2b[table] = sizes.a2b[0];
        if (sizes.b2a[table] == 0)
            sizes.b2a[table] = sizes.b2a[0];
    }
    // Taken after the gaps are filled and before the overrides, so "GridB2A1" does not change the
    // gamut table; "GridGamut" does.
    sizes.gamut = sizes.b2a[1];

    static const char* const kOverrides[7] = {"GridA2B0", "GridA2B1", "GridA2B2", "GridB2A0",
                                              "GridB2A1", "GridB2A2", "GridGamut"};
    int32_t* const counts[7] = {&sizes.a2b[0], &sizes.a2b[1], &sizes.a2b[2], &sizes.b2a[0],
                                &sizes.b2a[1], &sizes.b2a[2], &sizes.gamut};
    // Names and counts are paired by index, so both arrays must keep the same order. Values of 1
    // or less are ignored, and an override touches its own table only: "GridA2B0" of 33 leaves
    // A2B1 at the count it copied earlier.
    for (int32_t i = 0; i < 7; ++i) {
        const int32_t value = GetOption(kOverrides[i], "0", false).ToLong();
        if (value > 1)
            *counts[i] = value;
    }
    return sizes;
}

StrandMixProfiler::StrandMixProfiler() = default;

StrandMixProfiler::~StrandMixProfiler() = default;

void StrandMixProfiler::SetBaseProfile(const HLFileSpec& spec)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // Reads into a local profile, so an error raised while reading leaves the current base
    // transform in place.
    profile->ReadFromFile(spec, 2);
    // Built before the old one goes, so a profile without a transform keeps the old base.
    HLTrafo* trafo = profile->CreateDeviceToPCSTrafo(3, kHLLinkNoTable, nullptr);
    if (!trafo)
        HLRaise(TrafoCreationErr, nullptr, kSource, 1330);
    // With true the pointer takes over the reference that the creation returned, and the previous
    // base transform is let go.
    baseTrafo_.Set(trafo, true);
}
