// Which ICC profile belongs to which display. The system keeps no such list here, so the layer
// keeps it in a small key/value text file of its own, $XDG_CONFIG_HOME/<vendor>/displays.txt:
// one line "display name" = "profile path" per display, quotes and backslashes escaped by a
// backslash.
#pragma once
#include <cstdint>
#include <string>

namespace HLPlatform {

// Empty when no configuration folder is known.
std::string DisplayProfilesFilePath();
// False when the display has no association (or the file is missing or unreadable).
bool GetDisplayProfile(const std::string& displayName, std::string& profilePath);
// Replaces the display's association (an empty path removes it); the file is rewritten whole
// through a temporary file, so a failure leaves the old one. 0 or a Windows error number.
int32_t SetDisplayProfile(const std::string& displayName, const std::string& profilePath);

}  // namespace HLPlatform
