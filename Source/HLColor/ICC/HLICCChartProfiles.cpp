/*
 * Moves colour charts in and out of ICC profiles. Reading takes one of two paths: a named-colour
 * profile fills the chart itself and leaves both matrices alone, while any other profile fills the
 * matrices from its measurement data. Writing produces a named-colour profile. The
 * REFERENCE_PROFILE keyword survives a round trip as an entry of the sequence identifier tag.
 */
#include "HLColor/ICC/HLICCChartProfiles.h"

#include "HLColor/ICC/HLICCEmbeddedData.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLGlobalData.h"

void HLReadChartProfile(HLColorChart& chart, const HLFileSpec& spec, HLMatrix& device, HLMatrix& measured)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 2);
    if (profile->GetDeviceClass() == HLICCSig("nmcl")) {
        HLICCTag* named = profile->FindTag(HLICCSig("ncl2"), true);
        if (named && named->DynamicCast("HLNamedColor2TypeTag"))
            static_cast<HLNamedColor2TypeTag*>(named->DynamicCast("HLNamedColor2TypeTag"))->ToColorChart(&chart);
        HLICCTag* psid = profile->FindTag(HLICCSig("psid"), true);
        auto* sequence = psid ? static_cast<HLICCSequenceIdentifierTag*>(psid->DynamicCast("HLICCSequenceIdentifierTag"))
                              : nullptr;
        // The last entry names the reference, and the writer below adds just one. An entry without
        // description sets no keyword.
        if (sequence && sequence->GetCount() > 0 && sequence->GetDescription(sequence->GetCount() - 1))
            chart.SetKeyword("REFERENCE_PROFILE", sequence->GetDescription(sequence->GetCount() - 1)->GetText());
    } else {
        device = HLGetProfileMeasurementData(profile.Get(), 1, chart.GetKeywords());
        measured = HLGetProfileMeasurementData(profile.Get(), 3, chart.GetKeywords());
        uint32_t deviceClass = profile->GetDeviceClass();
        // A display or printer profile is itself the reference, so its own file name is recorded.
        if (deviceClass == HLICCSig("mntr") || deviceClass == HLICCSig("prtr"))
            chart.SetKeyword("REFERENCE_PROFILE", spec.GetFileName());
    }
}

void HLWriteChartProfile(const HLColorChart& chart, const HLFileSpec& spec)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLString reference = chart.GetKeyword("REFERENCE_PROFILE");
    HLString copyright = HLGetGlobalString("ProfileCopyright", HLGetDefaultCopyrightText(), true);
    HLString creator = HLGetGlobalString("ProfileCreator", "Hrln", true);
    // The named-colour builder takes a chart it may touch; this one stays as it is.
    HLObjectPtr<HLColorChart> copy(new HLColorChart(chart), true);
    HLSetProfileNamedColors(profile.Get(), copy.Get());
    profile->SetCopyright(copyright);
    // A signature holds four characters, so a longer creator name is cut.
    profile->GetHeader()->creator = creator.Left(4).ToSignature();
    profile->SetDescription(spec.GetFileName());
    if (!reference.IsEmpty()) {
        HLObjectPtr<HLICCSequenceIdentifierTag> sequence(new HLICCSequenceIdentifierTag(), true);
        sequence->AddEntry(reference);
        // AddTag with true takes over a reference; this extra one is for the profile, while the
        // local pointer releases its own at the end of the block.
        sequence->AddRef();
        profile->AddTag(sequence.Get(), true);
    }
    profile->WriteToFile(spec, 0, true, true);
}
