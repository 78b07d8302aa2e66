// Grid points of a look-up table placed per input channel at chosen positions, expressed as a
// pair of per-channel transforms: HLDeLinearizeGridPoints maps a colour into grid space, where the
// chosen positions lie evenly spaced, and HLLinearizeGridPoints maps back. Positions come from
// built-in tables by grid size (denser near zero ink, black with a table of its own) or from
// where the device values of measured samples lie.
#pragma once
#include <cstdint>
#include <vector>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"

class HLVectorLinearization;

// Grid space to colour.
class HLLinearizeGridPoints : public HLTrafo
{
public:
    // The error source of the histogram placement.
    static constexpr const char* kSource = "Source/HLColor/HLColorTrafoTools";

    HLLinearizeGridPoints();
    HLLinearizeGridPoints(int32_t gridPoints, HLColorType type, HLColorType partner);
    ~HLLinearizeGridPoints() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override { return type_; }
    HLColorType GetDstType(HLColorType) const override { return type_; }
    HLVector DoTrafo(const HLVector& in) override;

    // The two grid positions that enclose the colour, per channel, in the colour's type.
    virtual void GetGridCell(const HLVector& in, HLVector& low, HLVector& high) const;

    // From the built-in tables; the partner type decides whether black gets its own table
    // (not when both types are ink types). Fewer than 2 grid points raise DimMismatch.
    void SetDefaultPositions(int32_t gridPoints, HLColorType type, HLColorType partner);
    // Nodes where the samples (one per column) are; mode 1-3 share the histograms of the first
    // three, four or all channels, mode 5 raises ArgErr; 0 grid points keep the raw positions.
    void SetFromHistogram(int32_t gridPoints, const HLMatrix& samples, int32_t mode);
    // This transform's per-channel response as 256-entry curves of the set.
    void SampleToLinearization(HLVectorLinearization& set);
    // Rewrites each curve so that it maps its input to grid space, following its own shape
    // inside each grid cell.
    void SetFromLinearization(HLVectorLinearization& set) const;

    int32_t GetPositionCount() const { return static_cast<int32_t>(positions_.size()); }
    const HLVector& GetPositions(int32_t channel) const;

protected:
    HLVector Map(const HLVector& in, bool inverse) const;

private:
    HLColorType type_;
    std::vector<HLVector> positions_;
};

// Colour to grid space, with the positions of its base.
class HLDeLinearizeGridPoints : public HLLinearizeGridPoints
{
public:
    HLDeLinearizeGridPoints();
    HLDeLinearizeGridPoints(int32_t gridPoints, HLColorType type, HLColorType partner);
    ~HLDeLinearizeGridPoints() override;

    HLVector DoTrafo(const HLVector& in) override;
};
