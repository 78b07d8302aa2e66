// The rendering transforms that compress the range between a source black and white into the
// range between a destination black and white instead of mapping it linearly: the perceptual
// compression in cone space, the absolute and relative compressions by per-channel curves, and
// the minimum compressions that move only colours near black or white.
#pragma once
#include <cstdint>

#include "HLColor/HLCurveHelpers.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLMath/HLMatrix.h"

// A tone curve in CAT02 cone space whose strength follows from how much darker one medium's
// black is than the other's.
class HLPercCompressionTrafo : public HLXYZTrafoBase
{
public:
    explicit HLPercCompressionTrafo(int32_t neutralBlackFlag);
    ~HLPercCompressionTrafo() override;

    // Refuses (ArgErr) points whose black outweighs three quarters of the D50 sum plus a quarter
    // of the white's, for which the curve has no defined exponent.
    void Prepare() override;
    HLVector DoTrafo(const HLVector& in) override;

    const HLRationalCurve& GetCurve() const { return curve_; }

private:
    HLMatrix m_;
    HLMatrix mInverse_;
    HLVector coneSrcBlack_;
    HLVector coneDstBlack_;
    HLVector coneSrcWhite_;
    HLVector coneDstWhite_;
    HLRationalCurve curve_;
    // The matrices as plain values for the per-colour path.
    double mValues_[9];
    double mInverseValues_[9];
};

// Power curves before and after, Bezier segments that bend from one medium's black and white
// onto the other's in between.
class HLAbsCompressionTrafo : public HLXYZTrafoBase
{
public:
    explicit HLAbsCompressionTrafo(int32_t neutralBlackFlag);
    ~HLAbsCompressionTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
};

// One unit Bezier curve per channel from the ratio of the two ranges.
class HLRelCompressionTrafo : public HLAbsCompressionTrafo
{
public:
    explicit HLRelCompressionTrafo(int32_t neutralBlackFlag);
    ~HLRelCompressionTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;
};

// Colours darker than a lower knee in every channel are pulled towards the destination black,
// colours lighter than an upper knee towards the destination white; the rest stay absolute.
class HLMinCompressionTrafo : public HLXYZTrafoBase
{
public:
    HLMinCompressionTrafo(int32_t neutralBlackFlag, bool compressBlack, bool compressWhite);
    ~HLMinCompressionTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;

    bool GetCompressBlack() const { return compressBlack_; }
    bool GetCompressWhite() const { return compressWhite_; }

private:
    bool compressBlack_;
    bool compressWhite_;
};

// The minimum compression with both switches on.
class HLTestCompressionTrafo : public HLXYZTrafoBase
{
public:
    explicit HLTestCompressionTrafo(int32_t neutralBlackFlag);
    ~HLTestCompressionTrafo() override;
    HLVector DoTrafo(const HLVector& in) override;

private:
    bool compressBlack_ = true;
    bool compressWhite_ = true;
};

class HLTrafo;

// How far along start + h direction the transform's output stays inside the range its outputs
// span: h for the last point inside, found by doubling and then twenty bisection steps, with
// point and value the last probe and its output. A tolerance of 0 or below is 1/255 of the range.
double HLFindLineClipping(HLTrafo* trafo, const HLVector& start, const HLVector& direction, HLVector& point,
                          HLVector& value, double tolerance);
