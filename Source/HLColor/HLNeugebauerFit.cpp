/*
 * Fits least-squares colour transforms on the multilinear weights of the device cube's corners,
 * which DoTrafo computes from the normalised channels.
 */
#include "HLColor/HLNeugebauerFit.h"

#include "HLColor/HLColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLMath/HLInterpolation.h"

HLVector HLSrc2NeugebauerParamTrafo::DoTrafo(const HLVector& in)
{
    const int32_t n = in.GetDim();
    if (n > kMaxChannels)
        HLRaise(DimMismatch, nullptr, kSource, 2480);
    const HLVector t = HLColorToNorm(in);
    const int32_t corners = int32_t(1) << n;
    HLVector weights(corners, 0, HLVector::Uninitialized{});
    HyperCubeWeights(t.GetData(), n, weights.GetData());
    // Two channels at 0.25 and 0.5 weigh 0.375, 0.375, 0.125, 0.125; without the first the rest
    // sum to 0.625.
    if (mode_ == 1)
        weights.Remove(0);
    return weights;
}

HLMinSqrTrafo* HLNeugebauerFit::CreateTrafo(const HLMatrix& src, const HLMatrix& dst, const HLMatrix& weights) const
{
    HLObjectPtr<HLSrc2NeugebauerParamTrafo> basis(new HLSrc2NeugebauerParamTrafo(mode_), true);
    basis->Setup(src);
    HLObjectPtr<HLMinSqrTrafo> fit(new HLMinSqrTrafo, true);
    fit->SetParamTrafo(basis.GetPtr(), false);
    fit->Fit(src, dst, weights, nullptr);
    HLMinSqrTrafo* result = fit.GetPtr();
    // The smart pointer drops its reference on return; this one passes to the caller, who must
    // release it.
    result->AddRef();
    return result;
}
