// One-dimensional function objects and the curves through colour spaces that the engine builds
// from measured points: a ramp, the straight segment between two vectors, and linear,
// quadratic, smooth, Bezier and B-spline curves over the columns of a matrix. A curve maps a
// parameter in [0, 1] to a vector with the points' dimension; evaluations write into the
// caller's vector and allocate only when it has the wrong size or is shared.
#pragma once
#include <cstdint>
#include <vector>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLDoubleFunc
{
public:
    virtual ~HLDoubleFunc() = default;
    virtual double Evaluate(double x) = 0;
};

// y0 below x0, y1 above x1, linear in between; the pairs are swapped so that x0 <= x1.
class HLLinearRampFunc : public HLDoubleFunc
{
public:
    HLLinearRampFunc(double x0, double x1, double y0, double y1);
    double Evaluate(double x) override;

protected:
    double x0_;
    double x1_;
    double y0_;
    double y1_;
};

class HLDoubleToVectorFunc
{
public:
    virtual ~HLDoubleToVectorFunc() = default;
    virtual void Evaluate(HLVector& out, double t) = 0;
};

// a + t (b - a) for any t; the ends stay open to subclasses with models of their own.
class HLInterpolateVectorFunc : public HLDoubleToVectorFunc
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLSpline";

    HLInterpolateVectorFunc(const HLVector& a, const HLVector& b);
    void Evaluate(HLVector& out, double t) override;
    virtual void SetEnds(const HLVector& a, const HLVector& b);
    const HLVector& GetStart() const { return a_; }
    const HLVector& GetEnd() const { return b_; }

protected:
    HLVector a_;
    HLVector b_;
};

// Piecewise linear through the columns, column i at t = i / (n - 1).
class HLLinearSpline : public HLDoubleToVectorFunc
{
public:
    explicit HLLinearSpline(const HLMatrix& points) : points_(points) {}
    void Evaluate(HLVector& out, double t) override;

protected:
    HLMatrix points_;
};

// Through the columns, each segment bent by the second differences of its neighbours.
class HLSquareSpline : public HLDoubleToVectorFunc
{
public:
    explicit HLSquareSpline(const HLMatrix& points) : points_(points) {}
    void Evaluate(HLVector& out, double t) override;

protected:
    HLMatrix points_;
};

// Through the columns, each segment bent towards its end points' deviation from the chord of
// their neighbours.
class HLSmoothSpline : public HLDoubleToVectorFunc
{
public:
    explicit HLSmoothSpline(const HLMatrix& points) : points_(points) {}
    void Evaluate(HLVector& out, double t) override;
    virtual void SetPoints(const HLMatrix& points);

protected:
    HLMatrix points_;
};

// Piecewise cubic Bezier curve over 3s + 1 control points (s >= 2 segments).
class HLBezierSpline : public HLDoubleToVectorFunc
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLSpline";
    static constexpr double kMinTolerance = 1.28e-6;
    // A fit that has not settled after this many passes fails.
    static constexpr int32_t kMaxFitPasses = 10000;

    HLBezierSpline() = default;
    // Fits the curve through the data when fit is set, else the smoothing control points.
    HLBezierSpline(const HLMatrix& data, bool fit, double tolerance);
    void Evaluate(HLVector& out, double t) override;

    // The Bezier form of the uniform cubic B-spline over the data, pinned to its ends.
    void SetThroughPoints(const HLMatrix& data);
    // Moves the junctions onto the data points, to within the tolerance; a fit that needs
    // more passes than allowed raises MathErr.
    void Fit(const HLMatrix& data, double tolerance, int32_t maxPasses = kMaxFitPasses);
    void SetControlPoints(const HLMatrix& control) { control_ = control; }
    const HLMatrix& GetControlPoints() const { return control_; }

protected:
    HLMatrix control_;
};

// B-spline of order k (degree k - 1) over the control points: clamped to the first and last
// point when open, periodic otherwise.
class HLBSpline : public HLDoubleToVectorFunc
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLSpline";

    HLBSpline(const HLMatrix& points, int32_t order, bool open);
    void Evaluate(HLVector& out, double x) override;

protected:
    double Knot(int32_t i) const;

    HLMatrix points_;
    int32_t order_;
    int32_t open_;
    std::vector<double> work_;
};

// Parameter of the projection of p onto the line from start to end; 0.5 when they coincide.
double LineParameter(const HLVector& start, const HLVector& end, const HLVector& p);
