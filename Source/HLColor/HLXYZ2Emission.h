// Emission spectra from XYZ: a start spectrum is corrected step by step with three smooth,
// broad-band shapes until its XYZ under a weighting matrix meets the target, every band kept
// between 0 and an upper bound taken from the white and the start spectrum.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"
#include "HLTools/HLThreads.h"

// The weights and the white spectrum of a spectrum finder; owned by value, not reference counted.
class HLXYZ2EmissionBase
{
public:
    // The default weights and the 5000 K daylight spectrum.
    HLXYZ2EmissionBase();
    virtual ~HLXYZ2EmissionBase();
    HLXYZ2EmissionBase(const HLXYZ2EmissionBase&) = default;
    HLXYZ2EmissionBase& operator=(const HLXYZ2EmissionBase&) = default;

    virtual void SetWhiteSpectrum(const HLVector& spectrum);
    // Replaces the weights when they differ from the current ones.
    virtual void SetWeights(const HLMatrix& weights);
    // An emission spectrum whose XYZ under the weights is the target; a start of another length
    // than the white spectrum is ignored in favour of the white.
    virtual HLVector Convert(const HLVector& target, const HLVector& start) = 0;

    const HLMatrix& GetWeights() const { return weights_; }
    const HLVector& GetWhiteSpectrum() const { return white_; }

protected:
    HLMatrix weights_;
    HLVector white_;
};

class HLXYZ2Emission : public HLXYZ2EmissionBase
{
public:
    HLXYZ2Emission();
    ~HLXYZ2Emission() override;

    // A new white spectrum leaves the correction as it is; new weights recompute it.
    void SetWeights(const HLMatrix& weights) override;
    HLVector Convert(const HLVector& target, const HLVector& start) override;
    // The 36 x 3 matrix that turns an XYZ error into a spectrum change: the least-norm change
    // under the weights, projected onto the three white-weighted block shapes.
    void ComputeCorrection();
    const HLMatrix& GetCorrection() const { return correction_; }

private:
    HLMatrix correction_;
};

// The long, middle and short block shapes, 3 x 36.
HLMatrix HLBlockFilters();

// The shared finder's spectrum for the XYZ, started from the 5000 K daylight spectrum; callers
// are serialised for the whole conversion.
HLVector HLSpectrumFromXYZ(const HLVector& xyz, const HLMatrix& weights);
// The same, bending the start spectrum given instead.
HLVector HLSpectrumFromXYZ(const HLVector& xyz, const HLMatrix& weights, const HLVector& start);

// The shared finder behind HLSpectrumFromXYZ, built once. Whoever sets it up and converts with
// it holds an HLSharedXYZ2EmissionLock for the whole use.
HLXYZ2Emission& HLGetSharedXYZ2Emission();

class HLSharedXYZ2EmissionLock
{
public:
    HLSharedXYZ2EmissionLock();
    ~HLSharedXYZ2EmissionLock();
    HLSharedXYZ2EmissionLock(const HLSharedXYZ2EmissionLock&) = delete;
    HLSharedXYZ2EmissionLock& operator=(const HLSharedXYZ2EmissionLock&) = delete;

private:
    HLMutexLock lock_;
};
