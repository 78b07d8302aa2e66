// Inverse transforms: device colours found by numeric search through a forward model. The plain
// inverse minimises the Euclidean distance of the forward output; the colour inverse minimises a
// colour difference with an optional ink penalty and a pull towards a reference separation, keeps
// its candidates inside the device range and a clip transform, and answers colours darker than
// the device black with the black itself. The start-value finder samples the forward model into
// a k-d tree, so that the variant the table builders use starts every search near its answer.
#pragma once
#include <cstdint>

#include "HLColor/HLColorDifference.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLKDVectorTree.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLTrafo.h"

class HLInvTrafo : public HLRefTrafo
{
public:
    HLInvTrafo();
    HL_DECLARE_CLASS(HLInvTrafo, HLTrafo)
    ~HLInvTrafo() override;

    // The forward transform's destination as source and vice versa; 0 without one.
    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // The pattern search from GetStartValue towards the value through the forward transform.
    HLVector DoTrafo(const HLVector& in) override;

    // Zeros of the inverse's destination dimension and type.
    virtual HLVector GetStartValue();
};

// The pattern search an inverse runs for its colours, kept with the inverse so that the search's
// own objects and scratch space are made once, not for every colour; a copy of the inverse gets
// a search of its own.
struct HLInvColorSearch
{
    HLInvColorSearch() = default;
    HLInvColorSearch(const HLInvColorSearch&) {}
    HLInvColorSearch& operator=(const HLInvColorSearch&) { return *this; }

    HLMinimizeHookePlus hooke;
};

class HLInvColorTrafo : public HLInvTrafo, public HLErrorFunc
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLInvColorTrafo";

    HLInvColorTrafo();
    HL_DECLARE_CLASS(HLInvColorTrafo, HLInvTrafo)
    ~HLInvColorTrafo() override;

    // Target, start, search, clip; the result is kept for GetResult.
    HLVector DoTrafo(const HLVector& in) override;

    virtual double GetLastError() const { return lastError_; }
    virtual const HLVector& GetTarget() const { return target_; }
    virtual const HLVector& GetResult() const { return result_; }
    // The error of the device colour (clipped in place) against the target; an empty colour is
    // computed through the forward transform first.
    virtual double Evaluate(HLVector& errors, HLVector& color, HLVector& device);
    // The forward transform of a device colour; PtrInvalid without one.
    virtual HLVector Forward(const HLVector& device);
    virtual double GetErrorLimit() const { return errorLimit_; }
    // A negative limit stores the engine-wide default.
    virtual void SetErrorLimit(double limit);
    // The three setters store the value as given; the getters answer a default for 0 or less.
    virtual void SetPrecision(double precision) { precision_ = precision; }
    virtual double GetPrecision() const;
    virtual void SetStartStep(double step) { startStep_ = step; }
    virtual double GetStartStep() const;
    virtual void SetRho(double rho) { rho_ = rho; }
    virtual double GetRho() const;
    virtual void SetClipTrafo(HLTrafo* trafo, bool adopt);
    // Through the clip transform, then into the device range with the stored precision.
    virtual HLVector Clip(const HLVector& device);
    // The colour in the type the colour-difference method compares in.
    virtual void SetTarget(const HLVector& color);
    virtual HLVector GetStartVector();
    // The two-stage pattern search from the start; the last error is kept.
    virtual HLVector Minimize(const HLVector& start);

    double Calc(HLVector& residuals, HLVector& params) override;

    // Negative methods are ignored.
    void SetColorDifferenceMethod(int32_t method);
    int32_t GetColorDifferenceMethod() const { return difference_.GetMethod(); }
    void SetBlackWeight(double weight, double threshold);
    double GetBlackWeight() const { return blackWeight_; }
    void SetDistanceWeight(double weight) { distanceWeight_ = weight; }
    double GetDistanceWeight() const { return distanceWeight_; }
    // The forward colour of the device black, and the device black.
    void SetBlackPoint(const HLVector& color, const HLVector& device);
    // For the next inversion; an empty vector lets the inverse derive its start.
    void SetStartVector(const HLVector& device) { startVector_ = device; }
    const HLVector& GetStartVectorSetting() const { return startVector_; }
    HLTrafo* GetClipTrafo() const { return clip_.GetPtr(); }
    // The values as stored, 0 where the getters answer their defaults.
    double GetPrecisionSetting() const { return precision_; }
    double GetStartStepSetting() const { return startStep_; }
    // The device link's ink range and its clipping, as the link hands them on; the search
    // itself does not read them.
    void SetInkRange(double range, double clipping)
    {
        inkRange_ = range;
        inkRangeClipping_ = clipping;
    }
    double GetInkRange() const { return inkRange_; }
    double GetInkRangeClipping() const { return inkRangeClipping_; }

protected:
    double DeviceRange() const;
    // For MakeWorkerCopy of a subclass: the new copy (its one reference passed to this call) with
    // the worker copies of the forward and the clip transform; null when one cannot be shared.
    static HLTrafo* WithWorkerMembers(HLInvColorTrafo* copy, HLWorkerCopies& copies);

    HLColorDifference difference_;
    HLObjectPtr<HLTrafo> clip_;
    double blackWeight_ = 0;
    double blackThreshold_ = 0;
    HLVector target_;
    HLVector result_;
    double lastError_ = 0;
    double errorLimit_;
    HLVector startVector_;
    double startStep_ = 0;
    double precision_ = 0;
    double rho_ = 0;
    double distanceWeight_ = 0;
    double inkRange_ = 0;
    double inkRangeClipping_ = 0;
    HLVector blackPoint_;
    HLVector blackDevice_;
    HLInvColorSearch patternSearch_;
};

// Start values for inverse searches: the device sample of a regular grid whose colour lies
// nearest to the wanted one, or of a denser grid over the cube's faces when the grid's answer
// lies on the surface and is still far away.
class HLFindNextColorTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLInvColorTrafo";

    HLFindNextColorTrafo();
    // The copy answers as the original does with a tree object of its own, since a query changes
    // the tree object it runs on.
    HLFindNextColorTrafo(const HLFindNextColorTrafo& other);
    HLFindNextColorTrafo& operator=(const HLFindNextColorTrafo&) = delete;
    HL_DECLARE_CLASS(HLFindNextColorTrafo, HLTrafo)
    ~HLFindNextColorTrafo() override;

    int32_t GetSrcDim() const override { return surfaceColors_.GetHeight(); }
    int32_t GetDstDim(int32_t) const override { return surfaceSamples_.GetHeight(); }
    // 0 before building.
    HLColorType GetSrcType() const override { return surfaceColors_.GetColorType(); }
    HLColorType GetDstType(HLColorType) const override { return surfaceSamples_.GetColorType(); }
    // PtrInvalid before building, IndexError for an empty tree.
    HLVector DoTrafo(const HLVector& in) override;

    // Reset, then both sample sets and the threshold; nothing more without a transform.
    virtual void Build(HLTrafo* trafo, int32_t gridQuality, int32_t surfaceQuality);
    virtual void BuildGrid(HLTrafo* trafo, int32_t quality);
    virtual void BuildSurface(HLTrafo* trafo, int32_t quality);

    void Reset();
    // Negative methods are ignored.
    void SetColorDifferenceMethod(int32_t method);
    // Grid points per channel of the sample set that gave the last answer.
    int32_t GetLastPoints() const { return lastPoints_; }
    int32_t GetGridPoints() const { return gridPoints_; }
    int32_t GetSurfacePoints() const { return surfacePoints_; }
    double GetThreshold() const { return threshold_; }

private:
    HLMatrix gridSamples_;
    HLMatrix surfaceSamples_;
    HLMatrix surfaceColors_;
    int32_t gridPoints_ = 0;
    int32_t surfacePoints_ = 0;
    int32_t lastPoints_ = 0;
    HLObjectPtr<HLKDVectorTree> tree_;
    HLColorDifference difference_;
    double threshold_ = 0;
    // The tree's points, in the Cartesian type they were converted to.
    HLMatrix gridColors_;
    // The surface colours in the colour-difference method's working type.
    HLMatrix surfaceCompare_;
};

// The inverse the table builders use: its start values come from an owned finder, built on the
// first inversion, with a start step of three quarters of the finder's grid spacing.
class HLInvColorTrafoEx : public HLInvColorTrafo
{
public:
    HLInvColorTrafoEx();
    // A search of its own over the same forward transform, for another thread.
    HLInvColorTrafoEx(const HLInvColorTrafoEx& other) = default;
    HLInvColorTrafoEx& operator=(const HLInvColorTrafoEx&) = delete;
    HL_DECLARE_CLASS(HLInvColorTrafoEx, HLInvColorTrafo)
    ~HLInvColorTrafoEx() override;

    // Resets the finder before the transform is stored.
    void SetRefTrafo(HLTrafo* trafo, bool adopt) override;
    HLVector GetStartVector() override;

    virtual void PrepareStartValues(int32_t gridQuality);
    // A search of its own; the start finder is built first, once, not by every worker.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    HLFindNextColorTrafo& GetFinder() { return finder_; }

private:
    HLFindNextColorTrafo finder_;
};

// The separation's answer first; where its colour misses the target by more than the error
// limit, a search over every channel of a black device (CMYK) from that answer, within the ink
// maximum and total, that keeps black as close to the separation's black as still reaches the
// target. The searched answer is taken only when it comes closer. The forward transform is the
// device model the answers are judged by; the separation inverse gives the preferred answer.
class HLInvColorTrafoFreeBlack : public HLInvColorTrafo
{
public:
    // The price in colour difference of one percent of black away from the separation's, and
    // of one percent of ink above the total during the search.
    static constexpr double kBlackPull = 0.005;
    static constexpr double kOverTotal = 0.3;
    // The iterations of the corner search that follows a stalled pattern search, at the ink
    // total and below it, and the colour difference beyond which a stall below the total is
    // left as it is.
    static constexpr int32_t kCornerIterations = 150;
    static constexpr int32_t kInsideCornerIterations = 20;
    static constexpr double kInsideCornerReach = 3.0;

    HLInvColorTrafoFreeBlack();
    // Searches of its own over the same transforms, for another thread (the separation inverse
    // is shared; MakeWorkerCopy gives the copy its own).
    HLInvColorTrafoFreeBlack(const HLInvColorTrafoFreeBlack& other);
    HLInvColorTrafoFreeBlack& operator=(const HLInvColorTrafoFreeBlack&) = delete;
    HL_DECLARE_CLASS(HLInvColorTrafoFreeBlack, HLInvColorTrafo)
    ~HLInvColorTrafoFreeBlack() override;

    HLVector DoTrafo(const HLVector& in) override;
    // The colour error, the pull towards the separation's black and the ink above the total as
    // residuals, for device values brought within the channel range in place.
    double Calc(HLVector& residuals, HLVector& params) override;

    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    void SetSeparationInverse(HLTrafo* inverse, bool adopt);
    HLTrafo* GetSeparationInverse() const { return separationInverse_.GetPtr(); }
    // Per-channel maxima (fewer than four leave 100) and the total of all channels.
    void SetInkLimits(const HLVector& inkMax, double total);
    double GetInkTotal() const { return inkTotal_; }
    // The colour error of the separation's answer for the last colour (GetLastError: of the
    // answer given).
    double GetSeparationError() const { return separationError_; }

    // Into 0..maximum per channel, then the colour channels scaled down until the sum is within
    // the total; black stays.
    void LimitInks(HLVector& device) const;
    // Into 0..maximum per channel.
    void ClipChannels(HLVector& device) const;

private:
    double ColorError(HLVector& device);

    HLObjectPtr<HLTrafo> separationInverse_;
    // A plain pattern search first; where it stalls above the limit at the ink total (where only
    // moves of several inks at once keep the colour) the corner search goes on from there.
    HLMinimizeHooke search_;
    HLMinimizeHookePlus cornerSearch_;
    HLVector residuals_;
    HLVector color_;
    double inkMax_[4] = {100, 100, 100, 100};
    double inkTotal_ = 400;
    double black_ = 0;
    double separationError_ = 0;
};
