// Small transforms that chains put around the real colour models: a relabelling of the colour
// type, the marking of colours near a reference, a channel view, clipping to a type's range,
// posterising, grey to and from any type, and the order that brings a device's cyan, magenta,
// yellow and black to the first four channels. None saves settings of its own.
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafo.h"

// Gives the values a new colour type: the leading values are copied, missing ones are 0.
class HLSetColorTypeTrafo : public HLTrafo
{
public:
    // The pixel copy keeps this many working pointers per side, the image walks' limit.
    static constexpr int32_t kMaxPixelChannels = 64;

    HLSetColorTypeTrafo(HLColorType srcType, HLColorType dstType);
    ~HLSetColorTypeTrafo() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
    bool CanConvertPixels8() const override;
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override;
    bool CanConvertPixels16() const override;
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress* progress) override;

private:
    HLColorType srcType_;
    HLColorType dstType_;
};

// Replaces the colours inside (flags bit 0 set) or outside (clear) a tolerance around a
// reference by a mark colour; flags bit 2 sets the tested channels to 0 afterwards.
class HLColorRangeTrafo : public HLTrafo
{
public:
    HLColorRangeTrafo();
    ~HLColorRangeTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

    void SetReference(const HLVector& reference) { reference_ = reference; }
    void SetTolerance(const HLVector& tolerance) { tolerance_ = tolerance; }
    void SetMarkColor(const HLVector& mark) { mark_ = mark; }
    void SetFlags(int32_t flags) { flags_ = flags; }
    int32_t GetFlags() const { return flags_; }
    // A light mark for a dark reference and a dark one for a light reference, in the type.
    void SetContrastMark(HLColorType type);
    // No tolerance: exact match; one value: Euclidean distance; more: per channel, negative
    // tolerances untested.
    bool IsInRange(const HLVector& color) const;

private:
    HLVector reference_;
    HLVector tolerance_;
    HLVector mark_;
    int32_t flags_ = 0;
};

// A view of the channels: switched-off channels show a neutral value; mode 1 with a single
// channel on shows that channel as grey.
class HLColorChannelTrafo : public HLTrafo
{
public:
    static constexpr int32_t kChannelCount = 16;

    HLColorChannelTrafo();
    ~HLColorChannelTrafo() override;

    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    void SetMode(int32_t mode) { mode_ = mode; }
    int32_t GetMode() const { return mode_; }
    // Indices outside 0-15 are ignored.
    void SetChannel(int32_t index, bool on);
    bool GetChannel(int32_t index) const;
    // Only the channel on; an index outside 0-15 switches everything off.
    void Solo(int32_t index);
    void SetAllChannels(uint8_t value);
    // Repeated calls from all on cycle: only the channel, all but the channel, all.
    void ToggleSolo(int32_t index);

private:
    int32_t CountOn(int32_t& highest) const;

    uint8_t channels_[kChannelCount];
    int32_t mode_ = 0;
};

// Brings a colour into the range of its type.
class HLClipColorTrafo : public HLTrafo
{
public:
    explicit HLClipColorTrafo(double tolerance);
    ~HLClipColorTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

private:
    double tolerance_;
};

// Posterises each channel of a known type to a number of levels: mode 0 to the nearest level,
// 1 into equal bins, 2 down to the level below.
class HLLevelsTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLSimpleColorTrafos";

    HLLevelsTrafo(int32_t levels, int32_t mode);
    ~HLLevelsTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;

    void SetLevels(int32_t levels) { levels_ = levels; }
    int32_t GetLevels() const { return levels_; }

private:
    int32_t mode_;
    int32_t levels_;
};

// Grey into any type; for four and more channels the grey goes into channel 3 (the black).
class HLGray2AnyTrafo : public HLColorTrafo
{
public:
    explicit HLGray2AnyTrafo(HLColorType dstType);
    ~HLGray2AnyTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
};

// Any type into grey; for four and more channels the grey is channel 3 (the black).
class HLAny2GrayTrafo : public HLColorTrafo
{
public:
    explicit HLAny2GrayTrafo(HLColorType srcType);
    ~HLAny2GrayTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
};

// The order of a device's cyan, magenta, yellow and black channels: inverted it gathers them
// into channels 0-3, otherwise it puts channels 0-3 back to the device's positions.
class HLColorOrderTrafo : public HLChannelOrderTrafo
{
public:
    HLColorOrderTrafo();
    ~HLColorOrderTrafo() override;

    // Channel indices, negative for none; the remaining channels fill the free places in
    // ascending order and trailing identity entries are dropped.
    void SetCMYKOrder(int32_t c, int32_t m, int32_t y, int32_t k);
    // From the transform's channel primaries; null leaves the order empty.
    void SetOrderFromTrafo(HLTrafo* trafo);
    // From the measurements of the patches nearest to each channel's primary.
    void SetOrderFromData(const HLMatrix& device, const HLMatrix& measured);
};
