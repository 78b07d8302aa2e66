// The builder of inverse chains: a forward device model (device to measured colour) becomes a
// transform chain from colours to device values. Three-channel devices are searched over all
// channels; CMYK and many-ink devices over CMY through the black generation (and a multicolour
// generation); without either, over CMY with a colorimetric separation of the extra inks. The
// forward model is sampled into a device link first, so the searches run on a fast table.
#pragma once
#include <cstdint>

#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

class HLMultiColorGeneration;
class HLTrafoList;

class HLInvColorTrafoBuilder
{
public:
    // Method 0, no separation, no multicolour generation, no preset inverse.
    HLInvColorTrafoBuilder();
    // The references are taken unless adopt is set (then the caller's pass to the builder).
    HLInvColorTrafoBuilder(int32_t method, HLTrafo* separation, HLMultiColorGeneration* multiColor, bool adopt);
    HLInvColorTrafoBuilder(const HLInvColorTrafoBuilder&) = delete;
    HLInvColorTrafoBuilder& operator=(const HLInvColorTrafoBuilder&) = delete;
    virtual ~HLInvColorTrafoBuilder();

    // The preset inverse or a new one over the forward transform, with the builder's method and,
    // for a device-to-CIE model, the device black; one reference for the caller.
    virtual HLInvColorTrafoEx* CreateInverse(HLTrafo* forward);
    // Each build returns a new chain (one reference for the caller), null for a null forward.
    virtual HLTrafoList* BuildSampledInverse(HLTrafo* forward);
    virtual HLTrafoList* BuildSeparationInverse(HLTrafo* forward);
    // Chooses one of the roads by the device's channel count, separation and generation mode.
    virtual HLTrafoList* BuildInverse(HLTrafo* forward);
    // For 'LabX' colours, whose fourth value is the wanted black.
    virtual HLTrafoList* BuildLabXInverse(HLTrafo* forward);
    virtual HLTrafoList* BuildCIESeparationInverse(HLTrafo* forward);

    void Set(int32_t method, HLTrafo* separation, HLMultiColorGeneration* multiColor, bool adopt);
    void SetMethod(int32_t method) { method_ = method; }
    void SetSeparation(HLTrafo* separation, bool adopt);
    void SetMultiColor(HLMultiColorGeneration* multiColor, bool adopt);
    void SetInverse(HLInvColorTrafoEx* inverse, bool adopt);
    int32_t GetMethod() const { return method_; }
    HLTrafo* GetSeparation() const { return separation_.GetPtr(); }
    HLMultiColorGeneration* GetMultiColor() const { return multiColor_.GetPtr(); }

private:
    // The type the searches compare in for a forward destination type.
    HLColorType ComparisonType(HLColorType pcs) const;

    int32_t method_ = 0;
    HLObjectPtr<HLTrafo> separation_;
    HLObjectPtr<HLMultiColorGeneration> multiColor_;
    HLObjectPtr<HLInvColorTrafoEx> preset_;
};

// Passes colours unchanged and gives its inverse the reference vector with black set to a
// 'LabX' colour's fourth value. Reports the class name of its base.
class HLSetLabXRefColorTrafo : public HLRefTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override;
};

// The device colour that reproduces the stored colour (the reference vector) while staying near
// the separation of the incoming device colour; without an inverse the identity.
class HLOptimizeWithInvColorTrafo : public HLRefTrafo
{
public:
    HL_DECLARE_CLASS(HLOptimizeWithInvColorTrafo, HLRefTrafo)
    HLVector DoTrafo(const HLVector& in) override;
};
