// The transforms behind trafo handles that the engine makes of its own: a conversion done by the
// caller's function, a transform over a handle, and the conversion of one colour through a handle.
#include "Strandmere/Profiler/StrandTrafoHandles.h"

#include <cstring>

#include "HLCore/HLError.h"
#include "Strandmere/Profiler/HLExportFrame.h"

namespace StrandTrafoHandlesLocal {

constexpr const char* kSource = "StrandmereTrafo";

}  // namespace StrandTrafoHandlesLocal

HLTrafo* HLHandleTrafo(HLTrafoRef handle)
{
    // static_cast does no check of its own; it rests on the class name given to HLUnwrapSMXTrafo.
    return static_cast<HLTrafo*>(HLUnwrapSMXTrafo(static_cast<const HLSMXTrafo*>(handle), "HLTrafo"));
}

void HLConvertThroughHandle(HLTrafoRef handle, const double* input, double* output)
{
    using namespace StrandTrafoHandlesLocal;
    HLTrafo* t = HLHandleTrafo(handle);
    if (!t)
        HLRaise(TrafoErr, nullptr, kSource, 615);
    const int32_t srcDim = t->GetSrcDim();
    // A transform without source channels gets a null pointer, so input is not read and may be
    // null then.
    HLVector color(srcDim, t->GetSrcType(), srcDim > 0 ? input : nullptr);
    color = t->DoTrafo(color);
    const int32_t dstDim = t->GetDstDim(0);
    if (color.GetDim() != dstDim)
        HLRaise(DimMismatch, nullptr, kSource, 625);
    // The dimension test before this makes color hold exactly dstDim values. The caller's array
    // needs room for as many: 4 channels write 32 bytes.
    if (dstDim > 0)
        std::memcpy(output, color.GetData(), static_cast<size_t>(dstDim) * sizeof(double));
}

HLCallbackTrafo::HLCallbackTrafo(int32_t srcDim, int32_t dstDim, HLColorType srcType, HLColorType dstType,
                                 HLCustomTrafoProc callback, void* user)
    : srcDim_(srcDim), dstDim_(dstDim), srcType_(srcType), dstType_(dstType), callback_(callback), user_(user)
{
    // DoTrafo copies into arrays of kMaxChannels doubles without a further test, so this limit
    // keeps its copies inside them; 17 channels are refused here.
    if (srcDim < 0 || srcDim > kMaxChannels || dstDim < 0 || dstDim > kMaxChannels)
        HLRaise(ArgErr, "more channels than a callback transform passes", StrandTrafoHandlesLocal::kSource, 110);
}

HLCallbackTrafo::~HLCallbackTrafo() = default;

HLVector HLCallbackTrafo::DoTrafo(const HLVector& in)
{
    if (in.GetDim() != srcDim_)
        HLRaise(ArgErr, nullptr, StrandTrafoHandlesLocal::kSource, 130);
    // Both arrays start at zero, so channels the callback leaves unwritten come back as 0 and
    // input places above srcDim_ read as 0.
    double input[kMaxChannels] = {};
    double output[kMaxChannels] = {};
    if (srcDim_ > 0)
        std::memcpy(input, in.GetData(), static_cast<size_t>(srcDim_) * sizeof(double));
    // A missing callback counts as success, and the result is then dstDim_ zeros.
    const int32_t answer = callback_ ? callback_(input, output, user_) : NoErr;
    if (answer != NoErr)
        HLRaise(answer, nullptr, StrandTrafoHandlesLocal::kSource, 140);
    return HLVector(dstDim_, dstType_, output);
}

HLTrafoRefTrafo::HLTrafoRefTrafo(HLTrafoRef handle, bool ownsHandle) : handle_(handle), ownsHandle_(ownsHandle) {}

HLTrafoRefTrafo::~HLTrafoRefTrafo()
{
    // Without ownership the handle stays with whoever made it and must outlive this object.
    if (ownsHandle_)
        delete static_cast<HLSMXTrafo*>(handle_);
}

int32_t HLTrafoRefTrafo::GetSrcDim() const
{
    HLTrafo* t = HLHandleTrafo(handle_);
    // The handle is unwrapped on each call and nothing is cached; a handle without transform
    // reports 0 channels, and the type getters report type 0.
    return t ? t->GetSrcDim() : 0;
}

int32_t HLTrafoRefTrafo::GetDstDim(int32_t) const
{
    HLTrafo* t = HLHandleTrafo(handle_);
    return t ? t->GetDstDim(0) : 0;
}

HLColorType HLTrafoRefTrafo::GetSrcType() const
{
    HLTrafo* t = HLHandleTrafo(handle_);
    return t ? t->GetSrcType() : 0;
}

HLColorType HLTrafoRefTrafo::GetDstType(HLColorType) const
{
    HLTrafo* t = HLHandleTrafo(handle_);
    return t ? t->GetDstType(0) : 0;
}

HLVector HLTrafoRefTrafo::DoTrafo(const HLVector& in)
{
    if (!handle_)
        HLRaise(ArgErr, nullptr, "StrandTools", 200);
    // The handle reads its source dimension's values: a shorter colour would be read past its end.
    if (in.GetDim() < GetSrcDim())
        HLRaise(ArgErr, "too few values for the transform", "StrandTools", 205);
    // out must have its full size before the call, because HLConvertThroughHandle writes through a
    // bare pointer. Both sides ask GetDstDim(0), so the sizes agree. A colour with more values
    // than needed is accepted and the surplus ignored.
    HLVector out(GetDstDim(0), GetDstType(0));
    try {
        HLConvertThroughHandle(handle_, in.GetData(), out.GetData());
    } catch (const HLError& error) {
        // The code travels on as an error of this transform.
        HLRaise(error.GetCode(), nullptr, "StrandTools", 210);
    }
    return out;
}
