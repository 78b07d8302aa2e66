// The printer model for devices with more than four inks, where a many-ink forward model must be
// evaluated quickly: a family of sampled 16-bit device links instead of one large table over all
// inks. A fine table over C, M and Y, a table over CMYK, five-channel tables over CMYK and one
// extra ink each, and a coarse table over all channels are blended so that the low-ink region,
// where most measured patches lie, comes from the fine tables.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"

class HLLinkGenericTrafo;
class HLProgress;

class HLFastInkTrafo : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLFastInkTrafo";
    // Extra channels 4 .. 9 may come with transforms of their own.
    static constexpr int32_t kMaxInkTrafos = 6;

    HLFastInkTrafo();
    ~HLFastInkTrafo() override;
    HL_DECLARE_CLASS(HLFastInkTrafo, HLColorTypeTrafo)

    // Those of the main model; 0 without one.
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // PtrInvalid when a model the input needs is missing.
    HLVector DoTrafo(const HLVector& in) override;

    // Samples the tables from transforms; every transform but the full one may be null, and
    // without the full one the model stays empty. inks[j] serves extra channel j + 4.
    virtual void BuildFromTrafos(HLTrafo* full, HLTrafo* cmy, HLTrafo* cmyk, HLTrafo* const* inks, int32_t options,
                                 HLProgress* progress);
    // Fits every table from device samples and their measurements (one patch per column).
    virtual void Build(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress);

    // Grid qualities per table (quality levels at or below 0, or explicit counts) for n channels.
    void SetGridSizes(int32_t channels, int32_t q3, int32_t q4, int32_t q5, int32_t qN);
    int32_t GetChannelCount() const { return channels_; }
    // Grid points of the CMY, CMYK, ink and main tables.
    int32_t GetGridSize(int32_t table) const;

    HLLinkGenericTrafo* GetMainModel() const { return main_.GetPtr(); }
    HLLinkGenericTrafo* GetCMYModel() const { return cmy_.GetPtr(); }
    HLLinkGenericTrafo* GetCMYKModel() const { return cmyk_.GetPtr(); }
    int32_t GetInkModelCount() const { return inks_.GetCount(); }
    // IndexError outside the ink models.
    HLLinkGenericTrafo* GetInkModel(int32_t j) const { return inks_.GetAt(j).GetPtr(); }

private:
    void ReleaseModels();
    void SizesFor(int32_t channels);

    HLObjectPtr<HLLinkGenericTrafo> main_;
    HLObjectPtr<HLLinkGenericTrafo> cmy_;
    HLObjectPtr<HLLinkGenericTrafo> cmyk_;
    HLArray<HLObjectPtr<HLLinkGenericTrafo>> inks_;
    int32_t channels_ = -1;
    int32_t g3_ = 17;
    int32_t g4_ = 9;
    int32_t g5_ = 5;
    int32_t gN_ = -1;
};

// Feeds a three-, four- or five-channel input into n channels, for sampling the partial tables
// of the fast ink model from a transform over all of them: CMY (k at most 2), CMYK (k = 3) or
// CMYK and the ink that lands on channel k (k at least 4); every other channel 0.
class FilterMultiColor : public HLTrafo
{
public:
    FilterMultiColor(int32_t channels, int32_t placement);

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override { return channels_; }
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

private:
    int32_t channels_;
    int32_t placement_;
};
