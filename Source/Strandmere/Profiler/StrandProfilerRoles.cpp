// Profiles the profiler knows by role: an object handed in, a profile file (looked for in the
// colour folders too), a display's profile, or measurement data a model is built from.
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/HLColorTools.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace StrandProfilerRolesLocal {

// Stands in a role's option where a path would be, and sends readers of that role to the object in
// its field.
constexpr const char* kObjectMarker = "HLICCProfileRef";
constexpr int32_t kProfileFileType = 2;
constexpr int32_t kSystemColorFolder = 2;
constexpr int32_t kUserColorFolder = 3;
// Passed as the quality of GetRoleTrafo, it returns the sample model itself and skips building a
// link from it.
constexpr int32_t kModelOnly = -3;

}  // namespace StrandProfilerRolesLocal

// Gives the address of the member that holds a role's object, or null for a name outside the
// table, so callers must test the result.
HLObjectPtr<HLICCProfile>* StrandProfiler::RoleField(const HLString& role)
{
    struct Entry
    {
        const char* name;
        HLObjectPtr<HLICCProfile> StrandProfiler::*field;
    };
    // Pointers to members rather than addresses let one static table serve every StrandProfiler;
    // they are bound to this instance in the loop.
    static const Entry kRoles[] = {
        {"SrcProfile", &StrandProfiler::srcProfile_},         {"DstProfile", &StrandProfiler::dstProfile_},
        {"RefProfile", &StrandProfiler::refProfile_},         {"AbstProfile", &StrandProfiler::abstProfile_},
        {"Src2DstProfile", &StrandProfiler::src2DstProfile_}, {"Dst2DstProfile", &StrandProfiler::dst2DstProfile_},
        {"DLMergeProfile", &StrandProfiler::dlMergeProfile_}, {"RefGamutProfile", &StrandProfiler::refGamutProfile_},
    };
    for (const Entry& entry : kRoles)
        if (role == entry.name)
            return &(this->*entry.field);
    return nullptr;
}

// Field and option change together: the marker makes GetRoleProfile look in the field. An unknown
// role returns ArgErr and leaves both untouched.
int32_t StrandProfiler::SetRoleProfile(const HLString& role, HLICCProfile* profile)
{
    HLObjectPtr<HLICCProfile>* field = RoleField(role);
    if (!field)
        return ArgErr;
    field->Set(profile, false);
    options_.SetString(role, StrandProfilerRolesLocal::kObjectMarker);
    return NoErr;
}

// A non-null result carries a reference added for the caller, who must release it or adopt it in
// an HLObjectPtr with true. Null means an empty option, a marker with an empty field, or a file of
// another type; a profile file that can't be found raises instead.
HLICCProfile* StrandProfiler::GetRoleProfile(const HLString& role)
{
    using namespace StrandProfilerRolesLocal;
    const HLString value = GetOption(role, HLString(), false);
    if (value.IsEmpty())
        return nullptr;
    if (value == kObjectMarker) {
        HLObjectPtr<HLICCProfile>* field = RoleField(role);
        HLICCProfile* profile = field ? field->GetPtr() : nullptr;
        if (profile)
            profile->AddRef();
        return profile;
    }
    HLFileSpec spec;
    if (!GetRoleProfileSpec(role, spec))
        return nullptr;
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 2);
    HLICCProfile* out = profile.Get();
    // The local holder gives up its reference on return, so the caller's must be added first.
    out->AddRef();
    return out;
}

// On false the spec may already have been overwritten, since the path is set before the type test.
bool StrandProfiler::GetRoleProfileSpec(const HLString& role, HLFileSpec& spec)
{
    using namespace StrandProfilerRolesLocal;
    const HLString value = GetOption(role, HLString(), false);
    if (value.IsEmpty() || value == kObjectMarker)
        return false;
    // This is tested as the option's value, not as the role; the display comes from "MntrID".
    if (value == "MonitorProfile") {
        HLGetMonitorProfileSpec(spec, GetOption("MntrID", HLString(), false).ToLong(), true);
        return true;
    }
    spec.SetPath(HLPathText(value));
    if (HLGetFileType(spec) != kProfileFileType)
        return false;
    if (!HLFileExists(spec)) {
        // The search works on a copy, so the caller's spec changes only once a file is found. The
        // system folder comes first and wins when both hold the name.
        HLFileSpec inFolder(spec);
        inFolder.SetSpecialFolder(kSystemColorFolder);
        if (!HLFileExists(inFolder))
            inFolder.SetSpecialFolder(kUserColorFolder);
        if (!HLFileExists(inFolder))
            HLRaise(FileNotOpen, nullptr, kSource, 1510);
        spec = inFolder;
    }
    return true;
}

HLTrafo* StrandProfiler::GetRoleTrafo(const HLString& role, int32_t intent, int32_t quality)
{
    using namespace StrandProfilerRolesLocal;
    using namespace HLColorTypes;
    HLString value = GetOption(role, HLString(), false);
    HLFileSpec spec;
    if (!value.IsEmpty())
        spec.SetPath(HLPathText(value));
    // The marker and "ProfileData" also pass through this test as plain file names before they are
    // recognised below.
    if (!spec.HasFileName())
        return nullptr;
    if (value == kObjectMarker || HLGetFileType(spec) == kProfileFileType) {
        HLObjectPtr<HLICCProfile> profile(GetRoleProfile(role), true);
        return profile.GetPtr() ? profile->CreateDeviceToPCSTrafo(intent, quality, nullptr) : nullptr;
    }

    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    HLObjectPtr<HLXYZTrafoBase> rendering(HLMakeXYZRenderingTrafo(intent, 1), true);
    if (value == "ProfileData")
        chart->ReadText(GetOption(role + "Data", HLString(), false), 0);
    else
        chart->ReadFile(spec);
    const HLMatrix device = chart->GetData(kDeviceClass);
    HLMatrix measured = chart->GetData(kCIEClass);
    // Without a rendering for the intent, the measured values go on to Lab unscaled.
    if (rendering.GetPtr()) {
        HLVector black, white;
        // Both points come from the data as measured, so this must run before the rendering
        // overwrites it.
        HLGetBlackAndWhitePoint(device, measured, black, white);
        rendering->SetReferencePoints(HLColorConvert(kXYZ, black), HLColorConvert(kXYZ, white), HLMakeXYZBlack(),
                                      HLMakeD50White());
        measured = rendering->DoTrafoMatrix(HLColorConvertMatrix(kXYZ, measured), nullptr);
    }
    // Needed on both paths: the values are XYZ after a rendering, else in the chart's own space,
    // and the model is built to Lab.
    measured = HLColorConvertMatrix(kLab, measured);
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(device, measured, 0, 0, nullptr), true);
    if (quality == kModelOnly) {
        HLTrafo* out = model.Get();
        out->AddRef();
        return out;
    }
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(model.Get(), quality, 0, nullptr);
    HLTrafo* out = link.Get();
    out->AddRef();
    return out;
}

// Compares option texts first, so two empty options count as the same, while two spellings of one
// path don't.
bool StrandProfiler::IsSameProfile(const HLString& first, const HLString& second)
{
    using namespace StrandProfilerRolesLocal;
    const HLString a = GetOption(first, HLString(), false);
    const HLString b = GetOption(second, HLString(), false);
    if (a != b)
        return false;
    // Equal markers only say that both roles hold objects, so the objects themselves must be
    // compared.
    if (a != kObjectMarker)
        return true;
    // Objects are compared for this pair in this order alone; any other two marked roles count as
    // different.
    if (!(first == "SrcProfile" && second == "DstProfile"))
        return false;
    HLICCProfile* src = srcProfile_.GetPtr();
    HLICCProfile* dst = dstProfile_.GetPtr();
    // Also true when both fields are empty.
    if (src == dst)
        return true;
    // Separate objects with equal descriptions count as the same profile; one missing object makes
    // them different.
    return src && dst && src->GetDescription() == dst->GetDescription();
}
