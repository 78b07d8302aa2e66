// The colorimetric separation: a colour straight to the channels of a device with many inks,
// learnt from its printer model. For now it keeps the model and refuses to convert (UndefProc),
// so that the many-ink inverse paths stop at their first conversion.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLTemplates.h"

class HLCIESeparation : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLCIESeparation";

    // Type 1, 2 or 3 chooses the variant; any other (the inverse transforms pass 0) the second.
    explicit HLCIESeparation(int32_t type = 0);
    HL_DECLARE_CLASS(HLCIESeparation, HLColorTypeTrafo)
    ~HLCIESeparation() override;

    HLColorType GetSrcType() const override;
    // The printer model's device type; 0 without a model.
    HLColorType GetDstType(HLColorType type) const override;
    // Raises UndefProc: the learnt separation is not available yet.
    HLVector DoTrafo(const HLVector& in) override;

    // The forward printer model (device to PCS); null clears it.
    virtual void SetTrafo(HLTrafo* printer);
    HLTrafo* GetTrafo() const { return printer_.GetPtr(); }
    int32_t GetType() const { return type_; }

private:
    int32_t type_;
    HLObjectPtr<HLTrafo> printer_;
};
