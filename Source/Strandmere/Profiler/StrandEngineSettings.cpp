/*
 * Routes a setting's name and text to the global store or, for the density mode, to the density
 * module, and hands out the version text. One chain of name comparisons picks the target and
 * answers an error code for a name it does not know. Text for the global store passes through
 * without a check here, while a density name must first resolve to a standard.
 */
#include "Strandmere/Profiler/StrandEngineSettings.h"

#include <cstring>

#include "HLColor/HLDensity.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"

namespace StrandEngineSettingsLocal {

// The density standard whose name the value begins with; -1 when none does.
int32_t DensityStandardOf(const char* value)
{
    // Codes are tried upward and just the name's length is compared, so text after the name is
    // ignored; if one name began another, the lower code would win.
    for (int32_t code = kHLStatusA; code <= kHLMaximumDensity; ++code) {
        const char* name = HLDensityStandardName(code);
        if (std::strncmp(value, name, std::strlen(name)) == 0)
            return code;
    }
    return -1;
}

// Both custom renderings share these two entries, so setting one replaces the other: mode 0 merges
// absolute and relative, mode 1 scales luminance.
void SetCustomIntent(int32_t mode, const char* factor)
{
    HLSetGlobalInt("CustomIntent0/mode", mode);
    HLSetGlobalString("CustomIntent0/factor", factor);
}

}  // namespace StrandEngineSettingsLocal

int32_t StrandSetEngineOption(const char* name, const char* value)
{
    using namespace StrandEngineSettingsLocal;
    if (!name || !value)
        return ArgErr;
    if (std::strcmp(name, "OOGColor") == 0 || std::strcmp(name, "OOGLimit") == 0 || std::strcmp(name, "OOGMethod") == 0) {
        HLSetGlobalString(name, value);
    } else if (std::strcmp(name, "CustomRendering1MergeAbsoluteRelative") == 0) {
        SetCustomIntent(0, value);
    } else if (std::strcmp(name, "CustomRendering1ScaleLuminance") == 0) {
        SetCustomIntent(1, value);
    } else if (std::strcmp(name, "DensityMode") == 0) {
        const int32_t standard = DensityStandardOf(value);
        if (standard < 0)
            return ArgErr;
        HLSetDensityStandard(standard);
    } else {
        return ArgErr;
    }
    return NoErr;
}

#ifndef HL_ENGINE_VERSION_TEXT
#define HL_ENGINE_VERSION_TEXT "0.0.0, build 0"
#endif

const char* StrandEngineVersionText()
{
    return HL_ENGINE_VERSION_TEXT;
}
