// Helpers of the spot-colour tests: small colours, a recording CMYK-to-Lab transform and a check of
// the error an action raises.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLTools/HLDebug.h"
#include "HLColor/HLColorTrafo.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

inline HLVector SpotLab(double l, double a, double b)
{
    return HLVector(3, HLColorTypes::kLab, l, a, b);
}

// A smooth reflectance spectrum whose level moves with v.
inline HLVector SpotSpectrum(double v)
{
    HLVector s(36, HLColorTypes::kRefl);
    for (int32_t i = 0; i < 36; ++i)
        s[i] = 0.2 + 0.6 * v * (0.5 + 0.5 * std::sin(i * 0.2));
    return s;
}

// The action raises the code, from the line when one is given.
inline void ExpectSpotError(int32_t code, int32_t line, const std::function<void()>& action)
{
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), code);
        if (line) {
            EXPECT_EQ(e.GetLine(), line);
        }
    }
}

// Records the device values it is asked for; answers the engine's CMYK to Lab unless a test
// answers otherwise.
class HLSpotSpyTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        asked.push_back(in);
        return Answer(in);
    }
    std::vector<HLVector> asked;

protected:
    virtual HLVector Answer(const HLVector& in) { return HLColorConvert(HLColorTypes::kLab, in); }
};

// Debug channel 0 into memory for its scope.
class SpotDebugCapture
{
public:
    SpotDebugCapture() : wasOn_(HLDebugIsChannelOn(0))
    {
        HLDebugSetChannelStream(0, buffer_.GetPtr(), false);
        HLDebugSetChannelOn(0, true);
    }
    ~SpotDebugCapture()
    {
        HLDebugSetChannelStream(0, nullptr, false);
        HLDebugSetChannelOn(0, wasOn_);
    }
    std::string Text()
    {
        uint32_t size = 0;
        const uint8_t* bytes = buffer_->GetData(&size);
        return std::string(reinterpret_cast<const char*>(bytes), size);
    }

private:
    HLObjectPtr<HLBuffer> buffer_{new HLBuffer(), true};
    bool wasOn_;
};
