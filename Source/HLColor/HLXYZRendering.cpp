/*
 * Turns an intent code into a newly allocated rendering transform; several codes share one class,
 * and callers can work through the HLXYZTrafoBase interface alone.
 */
#include "HLColor/HLXYZRendering.h"

#include <new>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLCompressionTrafos.h"
#include "HLColor/HLWhiteXYZTrafo.h"

HLXYZTrafoBase* HLMakeXYZRenderingTrafo(int32_t intent, int32_t flag)
{
    try {
        // As unsigned, a negative code becomes a very large number and falls to the default case.
        switch (static_cast<uint32_t>(intent)) {
        case 0:
        case 13:
        case 14: return new HLPercCompressionTrafo(flag);
        case 1:
        case 11:
        // Both whites start as D50, so source and destination agree until the caller sets other
        // points.
        case 17: return new HLWhiteXYZTrafo(HLMakeD50White(), HLMakeD50White(), HLAdaptationMethods::kWrongVonKries);
        case 2:
        case 16: return new HLAbsCompressionTrafo(flag);
        case 9:
        case 10: return new HLBlackCompensationTrafo(flag);
        case 12: return new HLBrightenerCorrectionTrafo();
        case 15: return new HLRelCompressionTrafo(flag);
        case 19: return new HLWhiteYTrafo();
        case 21:
        case 22:
        case 23:
        case 24:
        // One class serves five codes, so it needs the code itself to find its settings.
        case 25: return new HLCustomRenderingXYZTrafo(intent, flag);
        case 26: return new HLMinCompressionTrafo(flag, true, false);
        case 27: return new HLMinCompressionTrafo(flag, false, true);
        case 28: return new HLMinCompressionTrafo(flag, true, true);
        case 29: return new HLXYZTrafoBase(flag);
        case 30: return new HLTestCompressionTrafo(flag);
        default: return new HLDummyXYZTrafo();
        }
    } catch (const std::bad_alloc&) {
        // Only exhausted memory becomes null; another exception from a constructor reaches the
        // caller.
        return nullptr;
    }
}
