// The Neugebauer basis for least-squares colour models: the multilinear corner weights of a
// device colour scaled by its type's range, so that the fitted coefficient columns are the
// colours of the device cube's corners.
#pragma once
#include <cstdint>

#include "HLMath/HLMinSqrTrafo.h"

class HLSrc2NeugebauerParamTrafo : public HLSrc2ParamTrafo
{
public:
    // 2^n weights: more input channels are refused with DimMismatch.
    static constexpr int32_t kMaxChannels = 16;

    // Mode 1 leaves out the weight of the all-zero corner.
    explicit HLSrc2NeugebauerParamTrafo(int32_t mode) : mode_(mode) {}
    // The first channel is the most significant bit of a corner number.
    HLVector DoTrafo(const HLVector& in) override;
    int32_t GetMode() const { return mode_; }

private:
    int32_t mode_;
};

class HLNeugebauerFit
{
public:
    explicit HLNeugebauerFit(int32_t mode) : mode_(mode) {}
    int32_t GetMode() const { return mode_; }
    // A transform fitted on the Neugebauer basis, holding one reference for the caller.
    HLMinSqrTrafo* CreateTrafo(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights) const;

private:
    int32_t mode_;
};
