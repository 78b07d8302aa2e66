// The spot-colour workflow transform: device colours of a source (process channels) followed by
// one tint channel per spot colour, converted into the values of a destination device or into
// Lab. The process part is converted first; each spot is then printed over the result in
// printing order through its Lab-plus-tint transform. An 8-bit table mode replaces every stage
// by sampled tables and converts runs of equal pixels once.
#pragma once
#include <cstdint>

#include "HLColor/Spot/HLSpotColor.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

class HLCurveLinearization;
class HLICCProfile;

// One spot colour of the workflow: where its tint is read and how it is printed.
struct HLSpotChannel
{
    HLSpotChannel() = default;
    // The transform gets a new reference unless adopt is set.
    HLSpotChannel(int32_t channel, HLTrafo* trafo, bool adopt, bool separateOnPaper, double opacity);

    // The tint's index in the input vector.
    int32_t channel = -1;
    // 'LabX' to 'Lab ' or to the destination device.
    HLObjectPtr<HLTrafo> trafo;
    // The spot's device value is that of the ink alone on the paper.
    bool separateOnPaper = false;
    // Weight 0..1 with which the spot's own device value is blended into the result.
    double opacity = 0.0;
    uint8_t opacity8 = 0;
};

// The bytes of one work pixel b (destination channels) after one spot's bytes f are printed over
// it: multiplied for an 'RGB ' destination, else combined as inks; a held-back black k is then
// printed over, and an opacity byte g blends towards f by g × tint s.
void HLCombineSpotBytes(uint8_t* b, const uint8_t* f, int32_t dstDim, bool rgb, uint8_t k, uint8_t g, uint8_t s);

class HLSpotColorWorkflowTrafo : public HLTrafo
{
public:
    explicit HLSpotColorWorkflowTrafo(bool pixel8Mode);
    ~HLSpotColorWorkflowTrafo() override;
    HL_DECLARE_CLASS(HLSpotColorWorkflowTrafo, HLTrafo)

    int32_t GetSrcDim() const override { return srcDim_; }
    int32_t GetDstDim(int32_t) const override { return dstDim_; }
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType) const override { return dstType_; }
    HLVector DoTrafo(const HLVector& in) override;
    int32_t GetChannelInfo(int32_t index) override;
    bool CanConvertPixels8() const override { return pixel8Mode_; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override;

    // Takes effect on the next Init.
    void SetRenderingIntent(int32_t intent) { intent_ = intent; }
    int32_t GetRenderingIntent() const { return intent_; }
    // Builds the whole transform, starting from Reset. Either srcTrafo (which replaces the
    // profile conversion) or srcProfile is required, and dstProfile; the colours are copied.
    void Init(HLICCProfile* srcProfile, HLICCProfile* dstProfile, const HLArray<HLSpotColor>& spotColors,
              HLTrafo* srcTrafo, bool adoptSrcTrafo, HLTrafo* measurementTrafo, bool adoptMeasurementTrafo);
    // Appends a spot whose tint is input channel `channel`, the tint going through the curve first
    // (an identity curve is skipped); the destination's transforms are made on first use.
    void AddSpotColor(HLICCProfile* dstProfile, int32_t channel, const HLSpotColor& spotColor,
                      const HLCurveLinearization& tintCurve);
    // In table mode the first two sample what cannot convert 8-bit pixels.
    void SetConversionTrafo(HLTrafo* trafo, bool adopt);
    void SetForwardTrafo(HLTrafo* trafo, bool adopt);
    void SetInverseTrafo(HLTrafo* trafo, bool adopt);
    // Types, transforms and spots go; the measurement transform, intent and mode stay.
    void Reset();
    void SetProcessType(HLColorType type);
    void SetSrcType(HLColorType type);
    void SetDstType(HLColorType type);

    HLColorType GetProcessType() const { return processType_; }
    HLTrafo* GetConversionTrafo() const { return conversionTrafo_.GetPtr(); }
    HLTrafo* GetForwardTrafo() const { return forwardTrafo_.GetPtr(); }
    HLTrafo* GetInverseTrafo() const { return inverseTrafo_.GetPtr(); }
    HLTrafo* GetMeasurementTrafo() const { return measurementTrafo_.GetPtr(); }
    int32_t GetSpotChannelCount() const { return spotChannels_.GetCount(); }
    const HLSpotChannel& GetSpotChannel(int32_t i) const { return spotChannels_.GetAt(i); }

private:
    // The transform itself, or a table of it when table mode asks for one; one reference for the
    // caller.
    HLTrafo* TableFor(HLTrafo* trafo, int32_t options, bool force) const;
    void ConvertWorkPixel(uint8_t* b, const uint8_t* pixel) const;

    bool pixel8Mode_;
    HLColorType processType_ = 0, srcType_ = 0, dstType_ = 0;
    int32_t processDim_ = 0, srcDim_ = 0, dstDim_ = 0;
    int32_t intent_ = 14;
    HLObjectPtr<HLTrafo> conversionTrafo_;
    HLObjectPtr<HLTrafo> forwardTrafo_;
    HLObjectPtr<HLTrafo> inverseTrafo_;
    HLObjectPtr<HLTrafo> measurementTrafo_;
    HLArray<HLSpotChannel> spotChannels_;
};
