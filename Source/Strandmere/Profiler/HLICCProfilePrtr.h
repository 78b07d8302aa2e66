// The ICC output profile of a printer: from a printer model (device to PCS), a black generation,
// a multicolour generation and the gamut-mapping settings it computes 'wtpt', 'bkpt', the three
// A2B tables sampled from the model, the three B2A tables fitted to sample colours inverted
// through the A2B table of the same intent, 'gamt' and 'kTRC'. It answers the class name
// "HLICCProfile".
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLColorTrafo;
class HLMultiColorGeneration;
class HLProgress;
class HLTrafo;

class HLICCProfilePrtr : public HLICCProfile
{
public:
    static constexpr const char* kSource = "Source/Strandmere/HLICCProfilePrtr";
    // The compression amount of the relative colorimetric B2A table's output curves.
    static constexpr double kB2A1Compression = 8.0 / 255.0;
    // The round-trip error (ΔE76) up to which CorrectIntegrity takes a B2A node for one the
    // table means to reproduce; a colour it sends further away it maps elsewhere on purpose
    // (outside the gamut) and keeps.
    static constexpr double kIntegrityReach = 0.5;

    // An output class 'prtr' profile of 'CMYK' over 'Lab '.
    HLICCProfilePrtr();
    ~HLICCProfilePrtr() override;

    // Each takes a reference to the new object and drops the old one; with adopt the caller's
    // reference passes to the profile.
    void SetRefGamutTrafo(HLTrafo* trafo, bool adopt);
    void SetSeparation(HLColorTrafo* separation, bool adopt);
    // Kept only for a separation mode of 2 or more; otherwise the stored generation is dropped.
    void SetMultiColorGeneration(HLMultiColorGeneration* generation, bool adopt);
    void SetPerceptualCompression(int32_t method1, double chromaFactor, int32_t method2, double mergeWeight);
    void SetSaturationCompression(int32_t method1, double chromaFactor, int32_t method2, double mergeWeight);
    // -1 keeps a method.
    void SetOOGMethods(int32_t b2a0, int32_t b2a1, int32_t b2a2);

    // Every tag from the model; progress may be null, a null model does nothing. samples (device
    // values per column) chooses input curves of the A2B tables when it has columns.
    void CalcTags(HLTrafo* model, int32_t gridA2B0, int32_t gridA2B1, int32_t gridA2B2, int32_t gridB2A0,
                  int32_t gridB2A1, int32_t gridB2A2, int32_t gridGamut, const HLMatrix& samples, HLProgress* progress);
    // A model fitted to measured device values and colours first, then CalcTags.
    void CalcTagsFromData(const HLMatrix& device, const HLMatrix& measured, int32_t gridA2B0, int32_t gridA2B1,
                          int32_t gridA2B2, int32_t gridB2A0, int32_t gridB2A1, int32_t gridB2A2, int32_t gridGamut,
                          const HLMatrix& samples, HLProgress* progress);
    // One A2B table sampled from the chain (device to colour); nothing for a null chain or a
    // grid below 2.
    void CalcA2BTag(HLTrafo* chain, uint32_t signature, int32_t gridPoints, const HLMatrix& samples,
                    HLProgress* progress);
    // One B2A table fitted from the chain (the A2B table of the same intent) with the
    // out-of-gamut method; InvalidTrafo when the multicolour generation does not give the
    // chain's device type.
    void CalcB2ATag(HLTrafo* chain, uint32_t signature, int32_t oogMethod, int32_t gridPoints, HLProgress* progress);
    // count passes (none below 2) that move the nodes of the B2A tables ('mft1'/'mft2') towards
    // the device values the A2B table of the same intent (else 'A2B0') prints as the nodes'
    // colours. Only nodes within kIntegrityReach of their round trip take part; C, M and Y of
    // an ink device move (black and extra inks keep the table's choice), all channels of one
    // with fewer; a node takes a value only when its round trip comes closer, and never more
    // ink than the separation's total (without one, than the table's most inked node).
    // progress may be null.
    void CorrectIntegrity(int32_t count, HLProgress* progress);
    // 'gamt' from the round trip through the relative colorimetric tables.
    void CalcGamutTag(int32_t gridPoints, HLProgress* progress);
    // The model's colour of the darkest ink combination the black generation prints.
    HLVector GetSeparationBlack(HLTrafo* model);
    // XYZ of the media to the PCS reference (toPCS) or back, with the compression and chroma
    // scaling of the intent; one reference for the caller.
    HLTrafo* MakeRenderingTrafo(int32_t intent, bool toPCS);

    HLTrafo* GetRefGamutTrafo() const { return refGamut_.GetPtr(); }
    HLColorTrafo* GetSeparation() const { return separation_.GetPtr(); }
    HLMultiColorGeneration* GetMultiColorGeneration() const { return generation_.GetPtr(); }
    int32_t GetOOGMethod(int32_t intent) const { return oogMethods_[intent == 0 ? 0 : intent == 2 ? 2 : 1]; }

private:
    bool IsVersion4() const { return GetHeader()->version >= 0x04000000; }
    // The device values of the separation black in the device type, empty without one; the most
    // ink the separation's colours carry goes to total when given.
    HLVector SeparationBlackDevice(HLColorType deviceType, double* total);

    HLObjectPtr<HLTrafo> refGamut_;
    int32_t perceptual1_ = 0;
    int32_t perceptual2_ = 0;
    int32_t saturation1_ = 0;
    int32_t saturation2_ = 0;
    HLObjectPtr<HLColorTrafo> separation_;
    HLObjectPtr<HLMultiColorGeneration> generation_;
    double perceptualChroma_ = 1.0;
    double saturationChroma_ = 1.0;
    double perceptualWeight_ = 0.0;
    double saturationWeight_ = 0.0;
    int32_t oogMethods_[3] = {21, 22, 23};
};

// The device values of the colours through the inverse, one column each; the tolerance is the
// error limit of the inverse's colour searches for this call (their own limits come back after).
HLMatrix HLInvertColors(HLTrafo* inverse, const HLMatrix& colors, double tolerance);
