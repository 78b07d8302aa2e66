// The colour of an ink combination from the paper and each ink's full tone alone, by multiplying
// transmissions as light passing through stacked transparent inks would. One measurement per
// ink is enough; it serves where nothing better is available.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLStandardRGBTrafo;

// Colours are held in a mixing space of 0..1 per channel: ink types scaled by 0.01, any other
// type as 1 - RGB/255 of the wide gamma-2.2 standard RGB space, clamped, keeping its own colour
// type label. The class name is that of HLTrafo.
class HLSimpleInkTrafo : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorTrafoTools";
    // The largest paper mixing value, so that the division by 1 - paper stays defined.
    static constexpr double kMaxPaper = 0.99;

    HLSimpleInkTrafo();
    ~HLSimpleInkTrafo() override;

    // The type for the number of inks.
    HLColorType GetSrcType() const override;
    // The type of the ink colours given.
    HLColorType GetDstType(HLColorType type) const override;
    // More input values than inks raise IndexError.
    HLVector DoTrafo(const HLVector& in) override;

    // Paper and inks from the transform's output for the white and the primaries of its source
    // type (the CMY primaries as RGB for an RGB source); null only clears the model.
    virtual void FitFromTrafo(HLTrafo* trafo);
    // Paper and inks from the measured columns whose device columns are nearest to the white and
    // to each primary; no sample for a primary raises ArgErr.
    virtual void FitSamples(const HLMatrix& device, const HLMatrix& measured);
    virtual void SetPaper(const HLVector& color);
    virtual void AddInk(const HLVector& color);
    // IndexError outside the inks.
    virtual void RemoveInk(int32_t index);

    const HLVector& GetPaper() const { return paper_; }
    const HLMatrix& GetInks() const { return inks_; }

private:
    void Clear();
    HLVector ToMixing(const HLVector& color);
    HLVector FromMixing(const HLVector& mix);
    HLStandardRGBTrafo& GetRGBSpace();

    HLVector paper_;
    HLMatrix inks_;
    // The converter of the mixing space, made on first use.
    HLObjectPtr<HLStandardRGBTrafo> rgbSpace_;
};
