// The base of the engine's rendering transforms: XYZ to XYZ, carrying colours measured against
// one medium (a source black and white point) to another medium (a destination black and white).
// The base itself maps every channel linearly between the two black/white ranges; the smallest
// members of the family (identity and weighted blend) sit beside it. Every member reports the
// class name "HLTrafo" and saves only its type.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLVector.h"

class HLXYZTrafoBase : public HLColorTypeTrafo
{
public:
    // Prepared here, then shared: converting only reads the prepared values.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    static constexpr const char* kSource = "Source/HLColor/HLCIETools";

    // Only bit 0 of the flag is read: set, the members that honour it treat the blacks as neutral
    // and put their chromaticity back near black only.
    explicit HLXYZTrafoBase(int32_t neutralBlackFlag);
    ~HLXYZTrafoBase() override;

    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    // Each point is converted to XYZ (a device type is refused by the converter, leaving the
    // stored point as it was) and marks the transform changed.
    virtual void SetSrcBlack(const HLVector& color);
    virtual void SetSrcWhite(const HLVector& color);
    virtual void SetDstBlack(const HLVector& color);
    virtual void SetDstWhite(const HLVector& color);
    // The neutral blacks: each white scaled to the X + Y + Z of its black.
    virtual void Prepare();

    // The setters in the order source black, destination black, source white, destination white.
    void SetReferencePoints(const HLVector& srcBlack, const HLVector& srcWhite, const HLVector& dstBlack,
                            const HLVector& dstWhite);
    // Zero blacks and the two whites.
    void SetWhitePoints(const HLVector& srcWhite, const HLVector& dstWhite);
    int32_t GetNeutralBlackMode() const { return neutralBlackFlag_; }
    void SetChanged(bool changed) { changed_ = changed; }
    bool IsChanged() const { return changed_; }

    const HLVector& GetSrcBlack() const { return srcBlack_; }
    const HLVector& GetDstBlack() const { return dstBlack_; }
    const HLVector& GetNeutralSrcBlack() const { return neutralSrcBlack_; }
    const HLVector& GetNeutralDstBlack() const { return neutralDstBlack_; }
    const HLVector& GetSrcWhite() const { return srcWhite_; }
    const HLVector& GetDstWhite() const { return dstWhite_; }

protected:
    bool UsesNeutralBlack() const { return (neutralBlackFlag_ & 1) != 0; }
    void PrepareIfChanged()
    {
        if (changed_)
            Prepare();
    }

    HLVector srcBlack_;
    HLVector dstBlack_;
    HLVector neutralSrcBlack_;
    HLVector neutralDstBlack_;
    HLVector srcWhite_;
    HLVector dstWhite_;
    bool changed_ = true;
    int32_t neutralBlackFlag_;
};

// The white scaled to the X + Y + Z of the black; a white whose sum is 0 gives a black of 0.
HLVector HLNeutralBlack(const HLVector& black, const HLVector& white);
// dB + (dW - dB) (v - sB) / (sW - sB); a source range narrower than 1e-8 gives the mean of the
// destination black and white.
double HLXYZLinearMap(double v, double sB, double dB, double sW, double dW);

// Moves a colour measured against one black towards another: by the whole difference of the
// blacks at and below the black, fading out quadratically a short way up towards the white.
HLVector HLShiftNearBlack(const HLVector& color, const HLVector& fromBlack, const HLVector& toBlack,
                          const HLVector& white);

// Conversion to XYZ and nothing else: the absolute renderings and every unknown intent.
class HLDummyXYZTrafo : public HLXYZTrafoBase
{
public:
    HLDummyXYZTrafo();
    ~HLDummyXYZTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
};

// (1 - w) x first + w x second on the colour in XYZ; the point setters go to both members.
class HLMergeXYZTrafo : public HLXYZTrafoBase
{
public:
    // Holds transforms of its own, which it does not copy: not shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    // Either member may be null; with adopt the caller's references pass to the object.
    HLMergeXYZTrafo(HLXYZTrafoBase* first, HLXYZTrafoBase* second, bool adopt, double weight);
    ~HLMergeXYZTrafo() override;

    void SetSrcBlack(const HLVector& color) override;
    void SetSrcWhite(const HLVector& color) override;
    void SetDstBlack(const HLVector& color) override;
    void SetDstWhite(const HLVector& color) override;
    // Without members the input is copied unconverted.
    HLVector DoTrafo(const HLVector& in) override;

    double GetWeight() const { return weight_; }

private:
    // The setter called on the first member, then on the second.
    void Forward(void (HLXYZTrafoBase::*set)(const HLVector&), const HLVector& color);

    HLObjectPtr<HLXYZTrafoBase> first_;
    HLObjectPtr<HLXYZTrafoBase> second_;
    double weight_;
};
