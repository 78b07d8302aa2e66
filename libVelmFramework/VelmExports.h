// The framework's interface for applications: plain C functions, bound by name at link time.
// Text arguments are Latin-1 and may be null; text results are UTF-8, owned by the framework and
// valid until the next call of the same function.
#pragma once

#if defined(VELM_BUILDING_FRAMEWORK)
#define VELM_API __attribute__((visibility("default")))
#else
#define VELM_API
#endif

extern "C" {
VELM_API const char* Velm_findStyleElement(const char* key);
VELM_API const char* Velm_findCustomElement(const char* file, const char* key);
VELM_API void Velm_setPrefsValue(const char* key, const char* value, bool frameworkScope);
VELM_API const char* Velm_getPrefsValue(const char* key, bool frameworkScope);
VELM_API const char* Velm_getPrefsPath();
VELM_API const char* Velm_getAppContentPath();
VELM_API void Velm_splashPanel();
VELM_API void Velm_searchUpdate();
VELM_API void Velm_aboutPanel(const char* engineVersion);
VELM_API void Velm_showSupport(const char* engineVersion);
VELM_API void Velm_showHelp();
}
