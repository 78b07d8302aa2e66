// The application framework shared by the maker's programs.
#pragma once
#include <QString>

#if defined(VELM_BUILDING_FRAMEWORK)
#define VELM_API __attribute__((visibility("default")))
#else
#define VELM_API
#endif

// The framework's version text.
VELM_API QString VFGetFrameworkVersion();
