// The device link: device colours of one printing condition straight into device colours of
// another. It holds the settings of one link (the two device models, two rendering intents and
// their mix, the separation method, exceptions, ink limits, quality), builds from them on first
// use a chain of transforms and converts every colour through that chain.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLMath/HLVector.h"

class HLColorLinearization;
class HLColorSeparationBase;
class HLCurveLinearization;
class HLFileSpec;
class HLICCProfile;
class HLMultiColorGeneration;
class HLOOGMappingTrafo;
class HLProgress;

// The separation methods; a code outside 0-18 makes the build fail.
namespace HLDeviceLinkMethod {
constexpr int32_t kICCTrafo = 0;
constexpr int32_t kKeepSeparation = 1;
constexpr int32_t kMaximizeBlack = 2;
constexpr int32_t kMinimizeBlack = 3;
constexpr int32_t kReduceBlackBy20 = 4;
constexpr int32_t kOptimizeICCTrafo = 5;
constexpr int32_t kCustomSeparation = 6;
constexpr int32_t kInkControl = 7;
constexpr int32_t kInkSaving = 8;
constexpr int32_t kInkSaving2 = 9;
constexpr int32_t kKeepBlack = 10;
constexpr int32_t kPreferBlack = 11;
constexpr int32_t kOptimizeBlack = 12;
constexpr int32_t kOverlaySeparation = 13;
constexpr int32_t kNormalize = 14;
constexpr int32_t kOptimizeCMYK = 15;
constexpr int32_t kOptimizeCMYSeparation = 16;
constexpr int32_t kBlackOnly = 17;
constexpr int32_t kKeepSeparationShadows = 18;
constexpr int32_t kCount = 19;
// The text form of a code; null outside 0-18.
const char* Name(int32_t method);
}  // namespace HLDeviceLinkMethod

class HLDeviceLinkTrafo : public HLColorTypeTrafo
{
public:
    static constexpr const char* kSource = "DeviceLinkTrafo";

    HLDeviceLinkTrafo();
    HLDeviceLinkTrafo(const HLDeviceLinkTrafo&) = delete;
    ~HLDeviceLinkTrafo() override;
    // Every setting, vector, string and counted reference, the chain and the caches included.
    HLDeviceLinkTrafo& operator=(const HLDeviceLinkTrafo& other);

    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // A built link with the worker copies of its chain and its merge transform; itself when
    // both are shared as they are. An unbuilt link (it builds at its first colour) is not shared.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    // Through the chain (built first when there is none); colours of a multicolour source that
    // use only the merge link's inks go through the merge link. PtrInvalid without a chain.
    HLVector DoTrafo(const HLVector& in) override;
    // Builds the chain from the settings; a failure before the chain is assembled keeps the
    // chain the link had. The progress may be null.
    virtual void Build(HLProgress* progress);
    // Fills the linearisation caches from the two device lists; ArgErr for a null list.
    virtual void CalcLinearizations(HLTrafo* srcList, HLTrafo* dstList);
    // The darkest device colour of the trafo's source type that inks stands for (empty without trafo).
    virtual HLVector& SeparatedInkMaximum(HLVector& out, HLTrafo* trafo, const HLVector& inks);

    int32_t SetMethod(int32_t method);
    int32_t GetMethod() const { return method_; }
    // The larger share always belongs to the first intent; mixing is only done between two
    // extended intents.
    void SetRendering(HLRenderingIntent intent1, HLRenderingIntent intent2, double factor);
    HLRenderingIntent GetIntent1() const { return intent1_; }
    HLRenderingIntent GetIntent2() const { return intent2_; }
    double GetMixFactor() const { return mixFactor_; }
    void SetChromaFactor(double factor) { chromaFactor_ = factor; }
    double GetChromaFactor() const { return chromaFactor_; }
    // Fractions (option value x 0.01).
    void SetInkControl(double replaceCMY, double addBlack, double addCMY);
    double GetReplaceCMY() const { return replaceCMY_; }
    double GetAddBlack() const { return addBlack_; }
    double GetAddCMY() const { return addCMY_; }
    void SetExceptions(int32_t exceptionFlags, int32_t optimisationFlags, double range, double bypassBlack,
                       const HLString& list);
    int32_t GetExceptionFlags() const { return exceptionFlags_; }
    int32_t GetOptimisationFlags() const { return optimisationFlags_; }
    double GetExceptionRange() const { return exceptionRange_; }
    double GetBypassBlack() const { return bypassBlack_; }
    const HLString& GetExceptionList() const { return exceptionList_; }
    void SetInkRange(double range, double clipping);
    double GetInkRange() const { return inkRange_; }
    double GetInkRangeClipping() const { return inkRangeClipping_; }
    void SetQuality(int32_t quality, int32_t preferBlackMode);
    int32_t GetQuality() const { return quality_; }
    int32_t GetPreferBlackMode() const { return preferBlackMode_; }
    // A method of 0 or less stands for 21; a new method drops the gamut mapping.
    void SetOOGMethod(int32_t method, double errorLimit);
    int32_t GetOOGMethod() const { return oogMethod_; }
    double GetErrorLimit() const { return errorLimit_; }

    void SetSeparation(HLColorSeparationBase* separation, bool adopt);
    HLColorSeparationBase* GetSeparation() const { return separation_.GetPtr(); }
    void SetMultiColorGeneration(HLMultiColorGeneration* generation, bool adopt);
    HLMultiColorGeneration* GetMultiColorGeneration() const { return multiColor_.GetPtr(); }
    void SetSrcTrafo(HLTrafo* trafo, bool adopt);
    void SetDstTrafo(HLTrafo* trafo, bool adopt);
    void SetDstInverseTrafo(HLTrafo* trafo, bool adopt);
    void SetAbstractTrafo(HLTrafo* trafo, bool adopt);
    void SetMergeTrafo(HLTrafo* trafo, bool adopt);
    // The stored references (not counted).
    HLTrafo* GetSrcTrafo() const { return srcTrafo_.GetPtr(); }
    HLTrafo* GetDstTrafo() const { return dstTrafo_.GetPtr(); }
    HLTrafo* GetDstInverseTrafo() const { return dstInverse_.GetPtr(); }
    HLTrafo* GetAbstractTrafo() const { return abstractTrafo_.GetPtr(); }
    HLTrafo* GetMergeTrafo() const { return mergeTrafo_.GetPtr(); }
    HLTrafoList* GetChain() const { return chain_.GetPtr(); }
    HLOOGMappingTrafo* GetOOGMapping() const { return oogMapping_.GetPtr(); }
    HLColorLinearization* GetSrcLinearization() const { return srcLinearization_.GetPtr(); }
    HLColorLinearization* GetDstLinearization() const { return dstLinearization_.GetPtr(); }
    HLColorLinearization* GetTransferLinearization() const { return transferLinearization_.GetPtr(); }
    HLCurveLinearization* GetBlackCurve() const { return blackCurve_.GetPtr(); }

    // The profile's transforms for the intents (the tags as they are); without a profile the
    // trafo. The source also takes its device black, the destination its inverse and ink limits.
    void SetSrcProfile(HLICCProfile* profile, HLTrafo* trafo, bool adopt);
    void SetDstProfile(HLICCProfile* profile, HLTrafo* trafo, bool adopt);
    // ArgErr unless the profile's colour space and PCS are CIE types; nothing is changed then.
    void SetAbstProfile(HLICCProfile* profile, HLTrafo* trafo, bool adopt);
    void SetMergeProfile(HLICCProfile* profile);
    // A profile file goes to the profile setters, any other file is read as a chart whose
    // measurements become the model; an unset spec clears.
    void SetSrcFromFileSpec(const HLFileSpec& spec);
    void SetDstFromFileSpec(const HLFileSpec& spec);
    void SetAbstFromFileSpec(const HLFileSpec& spec);
    void SetMergeFromFileSpec(const HLFileSpec& spec);
    // Mode 1 keeps the limits as given; otherwise the destination model adjusts them.
    void SetDstInkLimits(const HLVector& limits, double totalInk, int32_t mode);
    const HLVector& GetDstInkLimits() const { return dstInkLimits_; }
    double GetTotalInk() const { return totalInk_; }
    const HLVector& GetSrcInkMaximum() const { return srcInkMaximum_; }
    const HLVector& GetSrcBlackPoint() const { return srcBlackPoint_; }
    const HLVector& GetDstBlackPoint() const { return dstBlackPoint_; }

protected:
    // The build's own chain replaces the held one.
    void SetChain(HLTrafoList* chain, bool adopt);

private:
    void DropLinearizations();
    // The intent of the profile's transforms for the two stored intents.
    HLRenderingIntent ProfileIntent() const;
    bool IsBlackCompensation() const;

    HLObjectPtr<HLTrafoList> chain_;
    // The device colour spaces of the two profiles (0 for transforms): profile tables do not
    // type their ends.
    HLColorType srcDeviceType_ = 0;
    HLColorType dstDeviceType_ = 0;
    int32_t method_ = HLDeviceLinkMethod::kICCTrafo;
    HLRenderingIntent intent1_ = 0;
    HLRenderingIntent intent2_ = 0;
    double chromaFactor_ = 1.0;
    double mixFactor_ = 0.0;
    HLVector srcInkMaximum_;
    HLVector srcBlackPoint_;
    HLVector dstInkLimits_;
    HLVector dstBlackPoint_;
    double totalInk_ = 400.0;
    double replaceCMY_ = 0;
    double addBlack_ = 0;
    double addCMY_ = 0;
    int32_t preferBlackMode_ = 0;
    int32_t exceptionFlags_ = 0;
    int32_t optimisationFlags_ = 0;
    HLString exceptionList_;
    double exceptionRange_ = 0.0;
    double bypassBlack_ = 100.0;
    int32_t oogMethod_ = 21;
    double errorLimit_ = -1.0;
    double inkRange_ = 0;
    double inkRangeClipping_ = 0;
    int32_t quality_ = 1;
    HLObjectPtr<HLTrafo> srcTrafo_;
    HLObjectPtr<HLTrafo> dstTrafo_;
    HLObjectPtr<HLTrafo> dstInverse_;
    HLObjectPtr<HLTrafo> abstractTrafo_;
    HLObjectPtr<HLTrafo> mergeTrafo_;
    HLObjectPtr<HLColorSeparationBase> separation_;
    HLObjectPtr<HLMultiColorGeneration> multiColor_;
    HLObjectPtr<HLOOGMappingTrafo> oogMapping_;
    HLObjectPtr<HLColorLinearization> srcLinearization_;
    HLObjectPtr<HLColorLinearization> dstLinearization_;
    HLObjectPtr<HLColorLinearization> transferLinearization_;
    HLObjectPtr<HLCurveLinearization> blackCurve_;
};

// A link between two files (profiles or measurement charts), built; the caller owns the reference.
HLDeviceLinkTrafo* HLNewDeviceLink(const HLFileSpec& src, const HLFileSpec& dst, HLRenderingIntent intent,
                                   int32_t method);
