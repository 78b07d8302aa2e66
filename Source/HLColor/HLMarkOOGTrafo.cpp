/*
 * Sends a colour forward and back again, measures how far the round trip lands from the input, and
 * returns either the forward result or the mark colour converted to that result's type. Settings
 * are looked up on first need and then stay in the object.
 */
#include "HLColor/HLMarkOOGTrafo.h"

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"

HLMarkOOGTrafo::HLMarkOOGTrafo(HLTrafo* forward, HLTrafo* backward, bool adopt)
    : forward_(forward, adopt), backward_(backward, adopt), limit_(-1), method_(-1)
{
}

HLMarkOOGTrafo::~HLMarkOOGTrafo() = default;

HLColorType HLMarkOOGTrafo::GetSrcType() const
{
    return forward_.IsValid() ? forward_.GetPtr()->GetSrcType() : HLTrafo::GetSrcType();
}

HLColorType HLMarkOOGTrafo::GetDstType(HLColorType type) const
{
    return forward_.IsValid() ? forward_.GetPtr()->GetDstType(0) : type;
}

HLVector HLMarkOOGTrafo::DoTrafo(const HLVector& in)
{
    HLVector out = forward_.Get()->DoTrafo(in);
    HLVector back = backward_.Get()->DoTrafo(out);
    if (limit_ < 0)
        limit_ = HLGetGlobalDouble("OOGLimit", 5, true);
    if (method_ < 0)
        method_ = HLColorDifferenceMethodFromName(HLGetGlobalString("OOGMethod", "dE76", true).GetCString());
    double e = HLColorDifference(method_).Distance(in, back);
    if (e <= limit_)
        return out;
    // The colour is looked up once an input first exceeds the limit. Text that fails to parse, or
    // that gives other than three channels, ends as 255 0 255.
    if (!markColor_.GetDim()) {
        try {
            markColor_ = HLParseColor(HLColorTypes::kRGB, HLGetGlobalString("OOGColor", "255 0 255", true), true);
        } catch (const HLError&) {
            markColor_ = HLVector();
        }
        if (markColor_.GetDim() != 3)
            markColor_ = HLVector(3, HLColorTypes::kRGB, 255, 0, 255);
    }
    return HLColorConvert(out.GetColorType(), markColor_);
}
