// Small curve tools of the rendering and linearisation code: a cubic Bezier curve on the unit
// square and the same curve stretched between two points, a one-parameter rational curve, and the
// respacing of sample positions so that neighbouring gaps stay within limits. Plain values, no
// engine objects; nothing here allocates beyond the 2-vectors it returns.
#pragma once
#include "HLMath/HLVector.h"

// From (0, 0) to (1, 1) through two control points; outside 0..1 the curve continues along its
// end tangents, so YOfX and XOfY are defined everywhere.
class HLUnitBezierCurve
{
public:
    // All four vectors empty: the curve is unusable until a setter ran.
    HLUnitBezierCurve();
    HLUnitBezierCurve(const HLVector& p1, const HLVector& p2);
    HLUnitBezierCurve(double startSlope, double endSlope, double knee);
    ~HLUnitBezierCurve();

    // Two 2-vectors; the end directions follow from them.
    void SetControlPoints(const HLVector& p1, const HLVector& p2);
    // The slopes at (0, 0) and (1, 1); both control points sit at the knee coordinate.
    void SetShape(double startSlope, double endSlope, double knee);

    HLVector Point(double t) const;
    double X(double t) const { return Component(t, 0); }
    double Y(double t) const { return Component(t, 1); }
    double ParamOfX(double x) const { return ParamOf(x, 0); }
    double ParamOfY(double y) const { return ParamOf(y, 1); }
    double YOfX(double x) const { return Y(ParamOfX(x)); }
    double XOfY(double y) const { return X(ParamOfY(y)); }

    const HLVector& GetControlPoint1() const { return p1_; }
    const HLVector& GetControlPoint2() const { return p2_; }
    const HLVector& GetStartDirection() const { return d0_; }
    const HLVector& GetEndDirection() const { return d1_; }

protected:
    double Component(double t, int32_t axis) const;
    double ParamOf(double v, int32_t axis) const;

    HLVector p1_;
    HLVector p2_;
    HLVector d0_;
    HLVector d1_;
};

// The unit curve mapped onto the box from a start point S to an end point E; all coordinates
// are absolute.
class HLBezierSegment : public HLUnitBezierCurve
{
public:
    HLBezierSegment();
    HLBezierSegment(const HLVector& start, const HLVector& end, const HLVector& c1, const HLVector& c2);
    HLBezierSegment(const HLVector& start, const HLVector& end, double startSlope, double endSlope, double knee);
    HLBezierSegment(double x0, double y0, double x1, double y1, double startSlope, double endSlope, double knee);
    ~HLBezierSegment();

    // Absolute control points.
    void SetPoints(const HLVector& start, const HLVector& end, const HLVector& c1, const HLVector& c2);
    // Slopes in absolute units.
    void SetShape(const HLVector& start, const HLVector& end, double startSlope, double endSlope, double knee);
    void SetShape(double x0, double y0, double x1, double y1, double startSlope, double endSlope, double knee);

    HLVector Point(double t) const;
    double X(double t) const;
    double Y(double t) const;
    double ParamOfX(double x) const;
    double ParamOfY(double y) const;
    double YOfX(double x) const;
    double XOfY(double y) const;

    const HLVector& GetStart() const { return start_; }
    const HLVector& GetEnd() const { return end_; }

private:
    HLVector start_;
    HLVector end_;
};

// y = k x / ((k - 1) x + 1) on 0..1: slope k at 0 and 1/k at 1, continued along those tangents
// outside. k = 1 is the identity.
class HLRationalCurve
{
public:
    HLRationalCurve() = default;
    explicit HLRationalCurve(double factor) : k_(factor) {}
    // The curve through the point.
    HLRationalCurve(double x, double y);

    void SetFactor(double factor) { k_ = factor; }
    double GetFactor() const { return k_; }
    void Reset() { k_ = 1; }
    void SetFromPoint(double x, double y);

    double Map(double x) const;
    double Unmap(double y) const;
    // Map(x) / x, with the slopes at the ends for x <= 0.
    double Gain(double x) const;
    // The point (u, v) of the curve with u + v = 2s. For k < 1 the intersection inside the unit
    // square is taken.
    HLVector DiagonalPoint(double s) const;
    double DiagonalPointU(double s) const;
    double DiagonalPointV(double s) const;

private:
    double k_ = 1;
};

// The factor of the rational curve through (x, y); 1 where no curve of the family passes.
double HLRationalFactorFromPoint(double x, double y);

// A sorted copy whose neighbouring gaps are pushed into [minGap, maxGap] as far as the span
// allows; the first and last positions stay.
HLVector HLLimitSampleSpacing(const HLVector& positions, double minGap, double maxGap);
// A sorted copy whose gaps are rescaled between the two limits, keeping the span.
HLVector HLRescaleSampleSpacing(const HLVector& positions, double minGap, double maxGap);
