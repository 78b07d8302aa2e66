// Profile filters: the 'mft1'/'mft2' tables of a profile rewritten in place through a transform,
// either each side's one-dimensional curves (every channel alone) or every node of the grid. On
// them stand the total-ink limit of a table, the black-point lightness correction of the A2B
// tables, the reordering of a profile's input channels, the smoothing of a table's grid and the
// re-gridding of an 'mft2' table.
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLVector.h"

class HLChannelOrderTrafo;
class HLICCLutTag;
class HLProgress;
class HLTrafo;
class HLVectorLinearization;

// The walker over a LUT tag; subclasses decide what a node becomes (FilterNode). Values passed to
// FilterChannel and FilterNode carry the tag's colour types: the input side faces the profile's
// data colour space for 'A2B0'-'A2B2' and its PCS for every other tag.
class HLFilterICCProfile
{
public:
    static constexpr const char* kSource = "Source/HLColor/ICC/HLFilterICCProfile";

    HLFilterICCProfile() = default;
    HLFilterICCProfile(const HLFilterICCProfile&) = delete;
    HLFilterICCProfile& operator=(const HLFilterICCProfile&) = delete;
    virtual ~HLFilterICCProfile();
    // With adopt the caller's reference passes to the filter.
    virtual void SetProfile(HLICCProfile* profile, bool adopt);
    virtual HLICCProfile* GetProfile() const { return profile_.GetPtr(); }
    virtual void SetTrafo(HLTrafo* trafo, bool adopt);
    // The input or output curves resampled through FilterChannel at at least 256 points; a side
    // with fewer entries is rebuilt with the filtered count, keeping matrix, grid and other side.
    virtual void FilterTagCurves(uint32_t signature, bool inputSide);
    // Every grid node through FilterNode; with throughCurves the node is seen after the curves
    // and stored back through the inverse output curves. Progress at most every 200 ms.
    virtual void FilterTagGrid(uint32_t signature, bool throughCurves, HLProgress* progress);
    // Each channel alone through the transform (the others 0); unchanged without transform.
    virtual HLVector FilterChannel(const HLVector& value);
    // The transform of the node value; empty (the node stays) without transform.
    virtual HLVector FilterNode(const HLVector& coordinates, const HLVector& value);

protected:
    // The LUT tag ('mft1'/'mft2') of the signature with its input and output colour types; null
    // without profile or such a tag.
    HLICCLutTag* FindLutTag(uint32_t signature, uint32_t& inputType, uint32_t& outputType) const;
    // The input a grid node stands for when the grid is walked through the curves: the node's
    // coordinates through the input curves (the total-ink limit, say, looks at the value alone).
    virtual HLVector NodeInput(const HLVector& coordinates, HLVectorLinearization& inputCurves);

    HLObjectPtr<HLICCProfile> profile_;
    HLObjectPtr<HLTrafo> trafo_;
};

// The node value through the transform (unchanged without one).
class HLLUTTACFilterICCProfile : public HLFilterICCProfile
{
public:
    HLVector FilterNode(const HLVector& coordinates, const HLVector& value) override;
};

// The transform of the node's coordinates (the value unchanged without one).
class HLLUTInputChannelOrderFilterICCProfile : public HLFilterICCProfile
{
public:
    HLVector FilterNode(const HLVector& coordinates, const HLVector& value) override;
};

// Lifts L* by the factor 1 + amount x 10000 / (L*^4 + 10000): most at black, fading with
// lightness; the colour keeps its type.
class HLBPCLCorrection : public HLTrafo
{
public:
    HLBPCLCorrection() = default;
    HL_DECLARE_CLASS(HLBPCLCorrection, HLTrafo)

    void SetAmount(double amount) { amount_ = amount; }
    double GetAmount() const { return amount_; }
    HLVector DoTrafo(const HLVector& in) override;

private:
    double amount_ = 0;
};

// The total ink of the tag's nodes, seen after its output curves, limited to total.
void HLApplyTACToProfileTag(HLICCProfile* profile, uint32_t signature, double total);
// Intent 0 ('A2B0') or 2 ('A2B2'): the input curves lift the lightness near black by the first
// of 100 amounts whose detected black reaches the device black; otherwise the tag stays.
void HLApplyBPCLCorrection(HLICCProfile* profile, int32_t intent);
// The inputs of 'A2B0'-'A2B2' and the outputs of 'B2A0'-'B2A2' reordered; the order object ends as
// it came, also when a step raises. Null arguments do nothing.
void HLApplyInputChannelOrder(HLICCProfile* profile, HLChannelOrderTrafo* order);
// The tag's grid smoothed with the neighbourhood of its colour types and threshold 1.
void HLSmoothProfileTag(HLICCProfile* profile, uint32_t signature);
// The 'mft2' tag rebuilt on another grid size from the profile's transform of it (its curves end
// up in the new grid). ArgErr for a null profile; UndefProc for a missing tag or another type.
void HLResampleLUTTagGrid(HLICCProfile* profile, uint32_t signature, int32_t gridPoints, HLProgress* progress);
