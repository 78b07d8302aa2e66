// The video-card gamma ramp of one display: red, green and blue tables of 256 16-bit entries.
// An object holds its own copy, reads the display's ramp into it, writes it to the display, fills
// it from per-channel gamma values, a transform or an ICC 'vcgt' body, and hands it out as a
// 'vcgt' table body. Displays are named by their index in the monitor manager's list.
#pragma once
#include <cstdint>

#include "HLMath/HLVector.h"

class HLColorLinearization;
class HLTrafo;

class HLGamma
{
public:
    static constexpr const char* kSource = "Source/HLDevices/HLGamma";

    // The platform's gamma object with the identity ramp for display 0; the caller ends it with
    // Dispose.
    static HLGamma* Create();

    HLGamma() = default;
    HLGamma(const HLGamma&) = delete;
    HLGamma& operator=(const HLGamma&) = delete;

    virtual void Dispose();
    // Whether the display's ramp can be read and written; the display keeps the ramp it had.
    virtual bool IsAvailable() = 0;
    virtual int32_t GetMonitor() const { return monitor_; }
    virtual void SetMonitor(int32_t monitor) { monitor_ = monitor; }
    virtual void Load() = 0;
    virtual void Apply() = 0;
    virtual int32_t GetEntryCount() const = 0;
    virtual uint16_t GetEntry(uint32_t channel, uint32_t index) const = 0;
    virtual void SetEntry(uint32_t channel, uint32_t index, uint16_t value) = 0;
    virtual void NoOp() = 0;
    // The ramp as a 'vcgt' table body; valid until the next call or the object's end.
    virtual const uint8_t* GetVCGTData(uint32_t* length) = 0;
    // A 'vcgt' body of the table or the formula form; a rejected body leaves the ramp as it was.
    virtual void SetFromVCGTData(const uint8_t* data, uint32_t length) = 0;
    virtual ~HLGamma() = default;

    // The ramp must rise by at least 1000 over the three channels, else InvalidGammaTable.
    void CheckRamp();
    void GetChannelCurve(int32_t channel, HLVector& curve) const;
    // The ramp as three 'RGB ' curves, each a table of the entries / 65535.
    void GetCurves(HLColorLinearization& curves) const;
    // Start and end on the 0..255 scale, one gamma per channel.
    void SetFromGamma(const HLVector& start, const HLVector& end, const HLVector& gamma);
    // Grey levels through the transform; none gives the identity.
    void SetFromTrafo(HLTrafo* trafo);

protected:
    int32_t monitor_ = 0;
};

// Ends a gamma object held by a std::unique_ptr.
struct HLGammaDisposer
{
    void operator()(HLGamma* gamma) const { gamma->Dispose(); }
};

// The gamma object of this platform: the ramps of the platform layer's displays, reached by the
// device name that the monitor manager gives the display.
class HLPlatformGamma : public HLGamma
{
public:
    static constexpr int32_t kEntries = 256;
    static constexpr uint32_t kVCGTDataSize = 1567;

    HLPlatformGamma();

    bool IsAvailable() override;
    void Load() override;
    void Apply() override;
    int32_t GetEntryCount() const override { return kEntries; }
    uint16_t GetEntry(uint32_t channel, uint32_t index) const override;
    void SetEntry(uint32_t channel, uint32_t index, uint16_t value) override;
    void NoOp() override {}
    const uint8_t* GetVCGTData(uint32_t* length) override;
    void SetFromVCGTData(const uint8_t* data, uint32_t length) override;

    void SetFromVCGTTable(const uint8_t* data, uint32_t length);
    void SetFromVCGTFormula(const uint8_t* data, uint32_t length);
    uint32_t GetVCGTDataSize() const { return kVCGTDataSize; }

private:
    uint16_t ramp_[3 * kEntries];
    uint8_t vcgt_[kVCGTDataSize];
};
