// The automatic choice of a device link's colour exceptions: a plain link and a copy with one
// candidate exception switched on convert colours typical for that candidate; the candidate is
// accepted when the two agree within fixed tolerances, device-wise and colorimetrically. A text
// report lists every candidate's figures.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLFileSpec;
class HLICCProfile;

class HLDeviceLinkAutoExceptions
{
public:
    static constexpr const char* kSource = "DeviceLinkTrafo";
    // The entries of the tolerance and value vectors.
    static constexpr int32_t kDeltaDevice = 0;
    static constexpr int32_t kDeltaE = 1;
    static constexpr int32_t kDeltaE00 = 2;
    static constexpr int32_t kDeltaL00 = 3;
    static constexpr int32_t kDeltaH00 = 4;
    static constexpr int32_t kMaximum = 5;
    static constexpr int32_t kEntries = 6;

    HLDeviceLinkAutoExceptions();
    HLDeviceLinkAutoExceptions(const HLDeviceLinkAutoExceptions&) = delete;
    HLDeviceLinkAutoExceptions& operator=(const HLDeviceLinkAutoExceptions&) = delete;
    ~HLDeviceLinkAutoExceptions();

    // ArgErr for a missing profile; builds the plain link.
    void Setup(HLICCProfile* src, HLICCProfile* dst, HLRenderingIntent intent, int32_t method, int32_t multicolourMode);
    void SetupFromFileSpecs(const HLFileSpec& src, const HLFileSpec& dst, HLRenderingIntent intent, int32_t method,
                            int32_t multicolourMode);
    HLString& Analyse(HLString& report, int32_t& accepted, int32_t& rejected);
    // The six measured values of two conversions of the same colours (one per column).
    static HLVector& Compare(HLVector& out, const HLMatrix& deviceA, const HLMatrix& cieA, const HLMatrix& deviceB,
                             const HLMatrix& cieB, const HLVector& tolerances);
    static HLString& FormatReport(HLString& out, const HLVector& tolerances, const HLVector& values);
    static HLVector DefaultTolerances();

    HLDeviceLinkTrafo* GetPlainLink() const { return plain_.GetPtr(); }
    HLDeviceLinkTrafo* GetTestLink() const { return test_.GetPtr(); }
    HLTrafo* GetModel() const { return model_.GetPtr(); }

private:
    HLObjectPtr<HLDeviceLinkTrafo> plain_;
    HLObjectPtr<HLDeviceLinkTrafo> test_;
    HLObjectPtr<HLTrafo> model_;
};

// Test colours: start plus the three axes in count1 x count2 x count3 steps, column
// (f x count2 + i) x count3 + j; counts below 1 act as 1.
HLMatrix& HLMakeBlendGrid(HLMatrix& out, const HLVector& start, const HLVector& axis1, int32_t count1,
                          const HLVector& axis2, int32_t count2, const HLVector& axis3, int32_t count3);
// The flags a link uses after the analysis: "AutoOn" adds the accepted ones, "AutoOff" removes
// the rejected ones (the group flags opened into their members first).
int32_t HLResolveAutoExceptionFlags(int32_t flags, int32_t accepted, int32_t rejected);
