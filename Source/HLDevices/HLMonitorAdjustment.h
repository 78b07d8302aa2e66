// Helpers for adjusting a display interactively while a measuring device reads it: a set of
// colourants, a closed-loop iteration that proposes the next device white to show from the last
// measurement, and indicators that turn a few measurements into values between -1 and 1 (or 0
// and 1) telling the user which way to turn a display control. Clients that drive a measuring
// device use them; the engine itself does not. Device values are RGB 0..255, colours XYZ with
// Y = 100 for the reference white; colours handed to setters are stored as 'XYZ '.
#pragma once
#include <cstdint>

#include "HLColor/HLStandardRGBTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// The three primaries of a display as XYZ and a weight per primary.
class HLColorants
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLMonitorCalibration";

    // The engine's XYZ of the device red, green and blue; weights 1.
    HLColorants();
    virtual ~HLColorants();

    // New chromaticities at the old luminances: each new primary is scaled to the Y of the one
    // it replaces. A new colour without luminance (Y 0) is stored as it is.
    virtual void SetChromaticities(const HLVector& red, const HLVector& green, const HLVector& blue);
    // The primaries scaled so that they sum to the white.
    virtual void ScaleToWhite(const HLVector& white);
    // Primary i scaled to the luminance l[i] x weight[i]; a primary without luminance stays.
    virtual void SetLuminances(const HLVector& l);
    // DimMismatch unless three values.
    virtual void SetWeights(const HLVector& weights);
    virtual void SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue);
    virtual void GetPrimaries(HLVector& red, HLVector& green, HLVector& blue) const;

    HLVector GetWeights() const { return weights_; }

private:
    HLVector red_;
    HLVector green_;
    HLVector blue_;
    HLVector weights_;
};

// Walks the device white towards a target white: each step translates the difference between
// the target and the last measurement into device units through a gamma model of the display,
// and a step factor grows or shrinks with how well the previous step did.
class HLWhiteIteration
{
public:
    // A model of the engine's default conversion.
    HLWhiteIteration();
    HLWhiteIteration(const HLWhiteIteration&) = delete;
    HLWhiteIteration& operator=(const HLWhiteIteration&) = delete;

    // The model from measurements of the device red, green, blue, black, grey (128) and white:
    // primaries, white, black, the gamma of the grey and an offset of 0.1 in every channel.
    // ArgErr when the grey gives no finite gamma: the primaries, white and black are taken, the
    // gamma and the offset stay.
    void SetFromColours(const HLVector& red, const HLVector& green, const HLVector& blue, const HLVector& black,
                        const HLVector& grey, const HLVector& white);
    // The same from the measurements of the patches nearest to those device colours; the device
    // set holds RGB patches, the measured set their colours, one per column.
    void SetFromPatches(const HLMatrix& device, const HLMatrix& measured);

    // A new run towards the colour: the first device value is the model's RGB of it.
    void Start(const HLVector& target);
    // Shows the value next; the previous value and measurement are forgotten.
    void SetDeviceValue(const HLVector& rgb);

    // The next device value from the measurement of the current one; the colour-difference
    // method judges the progress. The value is scaled down when a channel exceeds 255.
    HLVector Step(const HLVector& measured, int32_t method);
    // Aims at the target's chromaticity at the luminance the display reaches: the target is
    // lowered to fit inside the measurement, and the step's value is scaled to a largest channel
    // of 255. DivZero when a channel of the target is 0.
    HLVector StepFullWhite(const HLVector& measured, int32_t method);
    // Aims at the target's chromaticity with its lowest device channel at 0: the target is
    // raised to cover the measurement. Without a positive measurement and target the step
    // becomes 0 and nothing else changes.
    HLVector StepLowestZero(const HLVector& measured, int32_t method);

    HLVector GetTarget() const { return target_; }
    HLVector GetDeviceValue() const { return deviceValue_; }
    HLRGBXYZGammaTrafo& GetModel() { return model_; }
    double GetStepLength() const { return step_.Norm(); }
    HLVector GetStep() const { return step_; }
    double GetStepFactor() const { return stepFactor_; }
    int32_t GetCount() const { return count_; }

private:
    HLVector ModelRGB(const HLVector& xyz);

    HLRGBXYZGammaTrafo model_;
    HLVector target_;
    HLVector previousMeasurement_;
    HLVector previousDeviceValue_;
    HLVector deviceValue_;
    HLVector step_;
    int32_t count_ = 0;
    double stepFactor_ = 1.0;
};

// The black level control: compares the display's black (c0) with a dark grey (c1) whose
// darkest reading is kept in c2. Unmeasured colours hold 10000 in every channel.
struct HLDarkStepIndicator
{
    HLDarkStepIndicator();

    void SetC0(const HLVector& color);
    // c2 follows when the colour is darker than it.
    void SetC1(const HLVector& color);
    void SetC2(const HLVector& color);
    void SetReference(const HLVector& color);
    void SetDarkReference(const HLVector& color);
    // c0, c1 and c2 unmeasured again.
    void Reset();

    // The dark grey to show, 8..30 in every channel, from the gamma implied by the reference and
    // the dark reference (3 when the dark reference is not darker or has no light).
    HLVector GetDarkDeviceValue() const;
    // Negative when the black is too deep (the dark grey is not distinguished from black),
    // positive when it is too high; 0 until c0 and c1 are measured.
    double Evaluate() const;

    HLVector c0;
    HLVector c1;
    HLVector c2;
    HLVector reference;
    HLVector darkReference;
};

// The contrast control: the current white (c0), the one before (c1) and a reading taken at a
// slightly lower drive (c2); near 1 while the white is not clipped.
struct HLWhiteStepIndicator
{
    HLWhiteStepIndicator();

    // The current white moves to c1; the first reading (an old white below Y 1) goes to both.
    void SetCurrent(const HLVector& color);
    void SetC0(const HLVector& color);
    void SetC1(const HLVector& color);
    void SetC2(const HLVector& color);
    void Reset();

    double Evaluate() const;

    HLVector c0;
    HLVector c1;
    HLVector c2;
};

// The RGB gain controls: how far each channel of the measured white (c1) is from the target
// white at the same luminance, in device terms of a model fitted to the measured primaries.
struct HLWhiteGainIndicator
{
    HLWhiteGainIndicator();
    HLWhiteGainIndicator(const HLWhiteGainIndicator&) = delete;
    HLWhiteGainIndicator& operator=(const HLWhiteGainIndicator&) = delete;

    // Measured primaries and grey, used when the red lies at least 10 from each of the others;
    // otherwise the engine's device primaries and grey. ArgErr when the grey gives no finite gamma.
    void SetPrimaries(const HLVector& red, const HLVector& green, const HLVector& blue, const HLVector& grey);
    void SetTargetWhite(const HLVector& color);
    // Takes the colour unconverted, and only when its second value exceeds 1.
    void SetTargetIfBright(const HLVector& color);
    void SetC1(const HLVector& color);
    void SetC2(const HLVector& color);
    // The colours back to their defaults; the model keeps its primaries.
    void Reset();

    // Each channel in -1..1. With the flag, the clipping seen in c2 (relative to c1) raises every
    // channel; DivZero then when a component of c1 is 0.
    HLVector Evaluate(bool flag);

    HLVector targetWhite;
    HLVector c1;
    HLVector c2;
    HLRGBXYZGammaTrafo model;
};

// The hue and chroma of a measured primary or secondary against its reference, as errors in
// -1..1 (10 units of hue angle or chroma for 1).
struct HLPrimaryHueIndicator
{
    HLPrimaryHueIndicator();

    void SetRedReference(const HLVector& color);
    void SetGreenReference(const HLVector& color);
    void SetBlueReference(const HLVector& color);
    // The references back to the engine's device primaries, the errors to 0.
    void Reset();

    void Compare(const HLVector& reference, const HLVector& measured);
    void CompareRed(const HLVector& measured);
    void CompareGreen(const HLVector& measured);
    void CompareBlue(const HLVector& measured);
    void CompareCyan(const HLVector& measured);
    void CompareMagenta(const HLVector& measured);
    void CompareYellow(const HLVector& measured);
    double GetChromaError() const { return chromaError; }
    double GetHueError() const { return hueError; }

    HLVector redReference;
    HLVector greenReference;
    HLVector blueReference;
    double chromaError = 0;
    double hueError = 0;
};
