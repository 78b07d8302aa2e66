// The colour look-up grid trained on measured sample pairs: a sampled grid whose nodes are fitted
// class by class (corners first, then everything with the corners held, then edges and the
// neutral axis), optionally kept within the range of the measured data, weighted by the
// perceptual size of each correction, and grown from a coarse to a fine grid with every pass
// that makes the fit worse rolled back. It reports the class name of its base.
#pragma once
#include <cstdint>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLProgress;

class HLColorLutTrafo : public HLTrafoLutTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLColorLutTrafo";

    // Training flags on top of those of the grid.
    static constexpr int32_t kClampToData = 0x10000;
    static constexpr int32_t kClampWithMargin = 0x20000;
    static constexpr int32_t kClampToTypeRange = 0x40000;
    // The flags the sample-mapping builders and the printer tables train with.
    static constexpr int32_t kDefaultFlags = kClampToData | kTrainClamp;

    // Device types get simplex-with-black corner weights, the others multilinear ones.
    explicit HLColorLutTrafo(HLColorType type);
    ~HLColorLutTrafo() override;

    // One set of training passes: with any class mask set a single pass, else the automatic
    // schedule of masks for the source type. An empty source changes nothing.
    void Train(const HLMatrix& in, const HLMatrix& wanted, int32_t flags) override;
    // wanted - current, both first limited to their type's range under kClampWithMargin.
    HLVector Error(const HLVector& current, const HLVector& wanted) override;
    // Skips samples outside the sample masks.
    void AdaptSample(const HLVector& in, const HLVector& wanted) override;
    // Skips nodes inside the node mask and keeps node values within the limits.
    void AddToNode(int32_t corner, double rate, const HLVector& delta, int32_t cell) override;
    // The method-0 colour difference through the rate transform over the Euclidean distance.
    double GetAdaptRate(const HLVector& in, const HLVector& current, const HLVector& wanted) override;
    // Sets the input range to the nominal range of the source type first.
    void Init(int32_t srcDim, int32_t dstDim, HLColorType srcType, HLColorType dstType,
              const HLArray<int32_t>& gridSizes, int32_t mode) override;

    // Fills a grid of that many points per channel (below 2: 3 for CIE types, else 2) from a
    // scattered-point interpolation of the samples, then trains one cycle.
    virtual void FitFromSamples(const HLMatrix& in, const HLMatrix& wanted, int32_t gridPoints);
    // Patch-class masks (HLGetPatchClasses bits) for input samples, output samples and nodes.
    virtual void SetClassMasks(int32_t inputMask, int32_t outputMask, int32_t nodeMask);
    // Null removes the rate transform; with adopt the caller's reference passes over.
    virtual void SetRateTrafo(HLTrafo* trafo, bool adopt);
    // Up to passes training cycles; a cycle whose RMS error times factor exceeds the error before
    // it is rolled back and ends the cycles.
    virtual void TrainPasses(const HLMatrix& in, const HLMatrix& wanted, int32_t passes, double factor, int32_t flags,
                             HLProgress* progress);
    // Grows the grid step by step to HLLinkGridPoints(channels, quality), training at every size.
    virtual void Refine(const HLMatrix& in, const HLMatrix& wanted, int32_t quality, int32_t flags,
                        HLProgress* progress);

    void GetClassMasks(int32_t& inputMask, int32_t& outputMask, int32_t& nodeMask) const;
    HLTrafo* GetRateTrafo() const { return rateTrafo_.GetPtr(); }
    const HLVector& GetLowLimit() const { return lowLimit_; }
    const HLVector& GetHighLimit() const { return highLimit_; }
    // The grid size after n on the way to target: odd sizes about 9/8 apart for CIE sources,
    // about 5/4 apart for the others, never beyond target.
    static int32_t NextGridSize(int32_t n, int32_t target, bool cie);

protected:
    // The inherited pass with the masks set for its duration. With an input mask and no output
    // mask only the samples whose classes (one per column of in) share a bit with it are
    // visited: the others would change nothing.
    void MaskedPass(const HLMatrix& in, const HLMatrix& wanted, int32_t flags, int32_t inputMask, int32_t outputMask,
                    int32_t nodeMask, const std::vector<int32_t>& classes);
    // A new grid for the type with this grid's corner-weight mode.
    HLObjectPtr<HLColorLutTrafo> MakeScratch(HLColorType type, int32_t line) const;
    double RMSError(const HLMatrix& in, const HLMatrix& wanted);
    // Adapting reads the grid, the masks and the limits only, unless a rate transform is set.
    bool AdaptsConcurrently() override;
    // Stores as the plain table does; a subclass that changes SetNodeByIndex says no.
    bool StoresConcurrently() override;

    HLObjectPtr<HLTrafo> rateTrafo_;
    HLVector lowLimit_;
    HLVector highLimit_;
    int32_t inputMask_ = 0;
    int32_t outputMask_ = 0;
    int32_t nodeMask_ = 0;
    // Schedules of passes running (nested ones count too): the training sums stay until the
    // outermost ends.
    int32_t schedules_ = 0;
    friend class HLColorLutTrafoSchedule;
};

// A new grid holding one reference for the caller, fitted with FitFromSamples (grid points below
// 2 with a quality above 3 become 3) and refined to the quality.
HLColorLutTrafo* HLMakeColorLutTrafo(const HLMatrix& in, const HLMatrix& wanted, int32_t gridPoints, int32_t quality,
                                     int32_t flags, HLProgress* progress);
