// Hue corrections in the a/b plane of a working space: the colours between grey and a reference
// colour are bent sideways (the plain correction) or turned about grey (the windowed one), so
// that hue lines that are not straight in the space can be straightened. Grey and the reference
// itself stay where they are.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLMath/HLMatrix.h"

class HLHueCorrectionTrafo : public HLColorTypeTrafo
{
public:
    // Identity matrices, angle 0: corrects nothing.
    HLHueCorrectionTrafo();
    HLHueCorrectionTrafo(double a, double b, double angleDegrees, bool inverse);
    // The reference from channels 1 and 2 of the colour; the working space is the colour's type.
    HLHueCorrectionTrafo(const HLVector& reference, double angleDegrees, bool inverse);
    ~HLHueCorrectionTrafo() override;

    HLColorType GetSrcType() const override;
    // The working space.
    HLColorType GetDstType(HLColorType type) const override;
    // The colour converted to the working space, then corrected (or the correction removed).
    HLVector DoTrafo(const HLVector& in) override;

    // Changes an (a, b) pair in place.
    virtual void Correct(double& a, double& b) const;
    virtual void Uncorrect(double& a, double& b) const;

    // A reference of (0, 0) raises SingularMatrixErr and leaves the object as it was.
    void SetUp(double a, double b, double angleDegrees, bool inverse);
    void SetUpFromColor(const HLVector& reference, double angleDegrees, bool inverse);

protected:
    // (u, v) = M^-1 (a, b): u along the reference (1 at it), v across.
    void ToReference(double a, double b, double& u, double& v) const;
    void FromReference(double u, double v, double& a, double& b) const;

    HLMatrix m_;
    HLMatrix mInverse_;
    double angle_ = 0;
    int32_t inverse_ = 0;
};

// Turns the hues within the window of the reference hue and inside the reference chroma: fully
// at grey, fading to nothing at the reference chroma and at the window's edges.
class HLHueCorrectionExTrafo : public HLHueCorrectionTrafo
{
public:
    HLHueCorrectionExTrafo();
    HLHueCorrectionExTrafo(double a, double b, double angleDegrees, double widthDegrees, bool inverse);
    HLHueCorrectionExTrafo(const HLVector& reference, double angleDegrees, double widthDegrees, bool inverse);

    void Correct(double& a, double& b) const override;
    void Uncorrect(double& a, double& b) const override;

    void SetUpEx(double a, double b, double angleDegrees, double widthDegrees, bool inverse);
    void SetUpExFromColor(const HLVector& reference, double angleDegrees, double widthDegrees, bool inverse);

private:
    struct Polar {
        double u, v, r, phi;
    };
    // True inside the reference chroma and the hue window; p then holds the pair's position.
    bool InWindow(double a, double b, Polar& p) const;
    // Rotates (u, v) by t and maps it back to (a, b).
    void Rotate(double u, double v, double t, double& a, double& b) const;

    double width_ = 0;
};
