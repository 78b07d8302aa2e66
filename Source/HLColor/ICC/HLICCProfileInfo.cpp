#include "HLColor/ICC/HLICCProfileInfo.h"

#include "HLColor/ICC/HLICCTextTags.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLStream.h"
#include "HLCore/HLEncryption.h"

void HLWriteProfileInfoTag(HLICCProfile* profile, const HLDataBase& options, bool scramble)
{
    HLString text = options.ToText();
    if (scramble)
        HLScrambleString(text);
    profile->AddTextTag(kHLICCInfoTag, text);
}

HLDataBase HLReadProfileInfoTag(const HLICCProfile* profile, bool* scrambled)
{
    HLDataBase options;
    bool wasScrambled = false;
    if (auto* tag = dynamic_cast<HLICCTextTag*>(profile->FindTag(kHLICCInfoTag, true))) {
        HLString text = tag->GetText();
        wasScrambled = HLUnscrambleString(text);
        options.FromText(text);
    }
    if (scrambled)
        *scrambled = wasScrambled;
    return options;
}

HLString HLGetProfileInfoOption(const HLFileSpec& spec, const HLString& key, const HLString& def)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 2);
    return HLReadProfileInfoTag(profile.Get()).GetString(key, def);
}

void HLWriteProfileMeasurementText(const HLICCProfile& profile, const HLFileSpec& spec)
{
    const HLString text = profile.GetText(HLICCSig("targ"));
    HLSafeReplaceFile(spec, [&](HLStream* stream) {
        if (text.GetLength() > 0)
            stream->Write(text.GetCString(), static_cast<uint32_t>(text.GetLength()), nullptr);
    });
}
