// The gamut-warning transform: forward (for example PCS to device), back again, and the mark
// colour in place of the result wherever the round trip misses the input by more than a limit.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLCore/HLObject.h"

class HLMarkOOGTrafo : public HLColorTypeTrafo
{
public:
    // With adopt the caller's references pass to the object, otherwise it takes its own.
    HLMarkOOGTrafo(HLTrafo* forward, HLTrafo* backward, bool adopt);
    ~HLMarkOOGTrafo() override;

    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // Limit, method and mark colour left unset are read from the global settings "OOGLimit",
    // "OOGMethod" and "OOGColor" at the first use and kept.
    HLVector DoTrafo(const HLVector& in) override;

    void SetLimit(double limit) { limit_ = limit; }
    void SetMethod(int32_t method) { method_ = method; }
    void SetMarkColor(const HLVector& color) { markColor_ = color; }
    double GetLimit() const { return limit_; }
    int32_t GetMethod() const { return method_; }
    const HLVector& GetMarkColor() const { return markColor_; }

private:
    HLObjectPtr<HLTrafo> forward_;
    HLObjectPtr<HLTrafo> backward_;
    double limit_;
    int32_t method_;
    HLVector markColor_;
};
