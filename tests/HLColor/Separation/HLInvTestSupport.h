// Shared helpers of the inverse-transform tests: an analytic printer model that counts its
// evaluations, and a guard that restores the engine-wide inversion settings.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLVector.h"
#include "HLIO/HLGlobalData.h"

// CMY or CMYK to Lab: black darkens every channel multiplicatively, so CMYK colours trade grey
// for black; the CMY result goes through the engine's default CMY-to-Lab conversion.
class InvTestPrinter : public HLColorTypeTrafo
{
public:
    explicit InvTestPrinter(HLColorType device) : device_(device) {}
    HLColorType GetSrcType() const override { return device_; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls_;
        const double k = in.GetDim() > 3 ? std::clamp(in.At(3), 0.0, 100.0) / 100 : 0;
        HLVector cmy(3, HLColorTypes::kCMY);
        for (int32_t i = 0; i < 3; ++i) {
            const double c = std::clamp(in.At(i), 0.0, 100.0) / 100;
            cmy[i] = 100 * (1 - (1 - c) * (1 - k));
        }
        return HLColorConvert(HLColorTypes::kLab, cmy);
    }
    int32_t GetCalls() const { return calls_; }
    void ResetCalls() { calls_ = 0; }
    // A printer of its own, with a count of its own.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies&) override { return new InvTestPrinter(device_); }

private:
    HLColorType device_;
    int32_t calls_ = 0;
};

inline HLVector InvTestCMY(double c, double m, double y)
{
    return HLVector(3, HLColorTypes::kCMY, c, m, y);
}

inline HLVector InvTestCMYK(double c, double m, double y, double k)
{
    return HLVector(4, HLColorTypes::kCMYK, c, m, y, k);
}

inline HLVector InvTestLab(double l, double a, double b)
{
    return HLVector(3, HLColorTypes::kLab, l, a, b);
}

// Restores the three inversion settings after a test changed them.
class InvTestSettingsGuard
{
public:
    InvTestSettingsGuard()
        : flags_(gInvColorFlags), rho_(gInvColorDefaultRho), limit_(gInvColorDefaultErrLimit)
    {
    }
    ~InvTestSettingsGuard()
    {
        gInvColorFlags = flags_;
        gInvColorDefaultRho = rho_;
        gInvColorDefaultErrLimit = limit_;
    }

private:
    int32_t flags_;
    double rho_;
    double limit_;
};
