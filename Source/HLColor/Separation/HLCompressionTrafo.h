// The PCS-to-PCS rendering step of a device link, and the round-trip error of a pair of
// transforms as a grey value. Both report the class name of their base.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLScaleChroma.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLCore/HLTemplates.h"

// Carries colours from a source device's PCS range to a destination device's with the rendering
// transform of an intent set up from both devices' black and white points; the gamut-compression
// intent adds a hue-dependent chroma scaling from the two gamuts. Unconfigured, the identity.
class HLCompressionTrafo : public HLColorTypeTrafo
{
public:
    HLCompressionTrafo();
    ~HLCompressionTrafo() override;

    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    // Both are device-to-PCS transforms or null; an empty black is taken from the device (its
    // four-colour black), a black of more than 2 values for a device of more than 2 channels as
    // a PCS colour already. Points no transform gives are the Lab black and white.
    virtual void SetTrafos(HLTrafo* source, HLTrafo* destination, int32_t intent, const HLVector& sourceBlack,
                           const HLVector& destinationBlack);

    HLXYZTrafoBase* GetRenderingTrafo() const { return rendering_.GetPtr(); }
    HLScaleChroma* GetChromaScaler() const { return scaler_.GetPtr(); }

private:
    HLObjectPtr<HLXYZTrafoBase> rendering_;
    HLObjectPtr<HLScaleChroma> scaler_;
};

// Runs a colour through the first and then the second transform and answers the DeltaE-76
// difference to the input as a one-value 'GRAY' colour.
class HLCalcIntegrityTrafo : public HLColorTypeTrafo
{
public:
    HLCalcIntegrityTrafo();
    ~HLCalcIntegrityTrafo() override;

    // The first transform's input type, else the second's, else 'Lab '.
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    // With adopt the caller's references pass to the object.
    virtual void SetTrafos(HLTrafo* first, HLTrafo* second, bool adopt);
    // Holds the worker copies of both transforms; itself when both are shared as they are.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

private:
    HLObjectPtr<HLTrafo> first_;
    HLObjectPtr<HLTrafo> second_;
};
