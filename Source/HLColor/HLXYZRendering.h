// The one place where an engine rendering-intent code becomes its XYZ rendering transform.
#pragma once
#include <cstdint>

#include "HLColor/HLXYZTrafoBase.h"

// A new member of the family with a reference count of 1 for the caller, or null when memory
// runs out. Unknown codes (negative ones included) give the identity member; the flag goes to
// the members that honour neutral blacks.
HLXYZTrafoBase* HLMakeXYZRenderingTrafo(int32_t intent, int32_t neutralBlackFlag);
