#include "HLPDF/PDFFunctions.h"

#include <algorithm>
#include <cmath>

#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"

namespace PDFFunctionsLocal {


// All numbers of an array entry (the wrong-kind error for a value that is no array).
HLVector NumbersOf(const PDFObj& array)
{
    const PDFObj list = array.Resolve();
    const int32_t n = list.GetArraySize();
    HLVector out(n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = list.GetAt(i).GetReal();
    return out;
}

// Every second value of the limits from the first.
HLVector EverySecond(const HLVector& limits, int32_t first, int32_t count)
{
    HLVector out(count);
    for (int32_t i = 0; i < count; ++i)
        out[i] = limits.Get(2 * i + first);
    return out;
}

}  // namespace PDFFunctionsLocal

// ---- base ---------------------------------------------------------------------------------

PDFFunctionTrafo::PDFFunctionTrafo() = default;

PDFFunctionTrafo::~PDFFunctionTrafo() = default;

HLVector PDFFunctionTrafo::DoTrafo(const HLVector& in)
{
    return in;
}

void PDFFunctionTrafo::SetDocument(PDFDoc* doc, bool adopt)
{
    doc_.Set(doc, adopt);
}

void PDFFunctionTrafo::SetTraceStream(HLStream* stream, bool adopt)
{
    trace_.Set(stream, adopt);
}

void PDFFunctionTrafo::Init(const PDFObj& function)
{
    using namespace PDFFunctionsLocal;
    const PDFObj dict = function.Resolve();
    domain_ = NumbersOf(dict.Get(PDFPredefinedName(kPDFName_Domain)));
    srcDim_ = domain_.GetDim() / 2;
    if (dict.HasKey(PDFPredefinedName(kPDFName_Range))) {
        range_ = NumbersOf(dict.Get(PDFPredefinedName(kPDFName_Range)));
        dstDim_ = range_.GetDim() / 2;
    } else {
        range_ = HLVector();
    }
}

HLVector PDFFunctionTrafo::GetDomainMins() const
{
    return PDFFunctionsLocal::EverySecond(domain_, 0, srcDim_);
}

HLVector PDFFunctionTrafo::GetDomainMaxs() const
{
    return PDFFunctionsLocal::EverySecond(domain_, 1, srcDim_);
}

HLVector PDFFunctionTrafo::GetRangeMins() const
{
    return PDFFunctionsLocal::EverySecond(range_, 0, GetDstDim(0));
}

HLVector PDFFunctionTrafo::GetRangeMaxs() const
{
    return PDFFunctionsLocal::EverySecond(range_, 1, GetDstDim(0));
}

HLVector PDFFunctionTrafo::ClipToDomain(const HLVector& in) const
{
    return PDFClipToLimits(domain_, in);
}

HLVector PDFFunctionTrafo::ClipToRange(const HLVector& in) const
{
    return range_.GetDim() > 0 ? PDFClipToLimits(range_, in) : in;
}

HLVector PDFClipToLimits(const HLVector& limits, const HLVector& in)
{
    const int32_t n = in.GetDim();
    HLVector out(n, in.GetColorType(), HLVector::Uninitialized{});
    double* o = out.GetData();
    for (int32_t i = 0; i < n; ++i) {
        const double a = limits.Get(2 * i), b = limits.Get(2 * i + 1);
        o[i] = std::clamp(in.GetUnchecked(i), std::min(a, b), std::max(a, b));
    }
    return out;
}

double PDFInterpolate(double x, double xmin, double xmax, double ymin, double ymax)
{
    return ymin + (x - xmin) * (ymax - ymin) / (xmax - xmin);
}

// ---- factory ------------------------------------------------------------------------------

PDFFunctionTrafo* PDFCreateFunctionTrafo(const PDFObj& function, HLStream* trace, bool adopt)
{
    return PDFCreateFunctionTrafo(function, trace, adopt, nullptr);
}

PDFFunctionTrafo* PDFCreateFunctionTrafo(const PDFObj& function, HLStream* trace, bool adopt,
                                         const PDFFunctionChain* outer)
{
    using namespace PDFFunctionsLocal;
    // Held here so that an adopted reference is released whatever happens.
    HLObjectPtr<HLStream> traceRef(trace, adopt);
    const PDFObj dict = function.Resolve();
    for (const PDFFunctionChain* link = outer; link; link = link->outer)
        if (link->function.IsSameEntry(dict))
            PDFRaiseError(kPDFErrInvalidContent, "Invalid function (nesting)", PDFFunctionTrafo::kSource, 160);
    const int32_t depth = outer ? outer->depth + 1 : 0;
    if (depth > PDFFunctionTrafo::kMaxNesting)
        PDFRaiseError(kPDFErrInvalidContent, "Invalid function (nesting)", PDFFunctionTrafo::kSource, 163);

    HLObjectPtr<PDFFunctionTrafo> made;
    switch (dict.Get(PDFPredefinedName(kPDFName_FunctionType)).GetInt()) {
    case 0:
        made.Set(new PDFFunctionType0Trafo, true);
        break;
    case 2:
        made.Set(new PDFFunctionType2Trafo, true);
        break;
    case 3:
        made.Set(new PDFFunctionType3Trafo, true);
        break;
    case 4:
        made.Set(new PDFFunctionType4Trafo, true);
        break;
    default:
        return nullptr;
    }
    made->SetTraceStream(traceRef.GetPtr(), false);
    const PDFFunctionChain self{dict, outer, depth};
    made->SetChain(&self);
    try {
        made->Init(function);
    } catch (...) {
        made->SetChain(nullptr);
        throw;
    }
    made->SetChain(nullptr);
    PDFFunctionTrafo* result = made.GetPtr();
    result->AddRef();
    return result;
}

// ---- exponential --------------------------------------------------------------------------

void PDFFunctionType2Trafo::Init(const PDFObj& function)
{
    using namespace PDFFunctionsLocal;
    PDFFunctionTrafo::Init(function);
    const PDFObj dict = function.Resolve();
    c0_ = HLVector(1, 0, 0.0);
    c1_ = HLVector(1, 0, 1.0);
    if (dict.HasKey(PDFPredefinedName(kPDFName_C0)))
        c0_ = NumbersOf(dict.Get(PDFPredefinedName(kPDFName_C0)));
    if (dict.HasKey(PDFPredefinedName(kPDFName_C1)))
        c1_ = NumbersOf(dict.Get(PDFPredefinedName(kPDFName_C1)));
    n_ = dict.Get(PDFPredefinedName(kPDFName_N)).GetReal();
    dstDim_ = c0_.GetDim();
    if (range_.GetDim() == 0) {
        // Without Range the outputs stay between C0 and C1.
        HLVector range(2 * dstDim_);
        for (int32_t i = 0; i < dstDim_; ++i) {
            range[2 * i] = std::min(c0_.Get(i), c1_.Get(i));
            range[2 * i + 1] = std::max(c0_.Get(i), c1_.Get(i));
        }
        range_ = range;
    }
}

HLVector PDFFunctionType2Trafo::DoTrafo(const HLVector& in)
{
    const double x = ClipToDomain(in).Get(0);
    const double t = std::pow(x, n_);
    HLVector out(dstDim_, 0, HLVector::Uninitialized{});
    double* o = out.GetData();
    for (int32_t i = 0; i < dstDim_; ++i)
        o[i] = c0_.GetUnchecked(i) + t * (c1_.Get(i) - c0_.GetUnchecked(i));
    return ClipToRange(out);
}

// ---- stitching ----------------------------------------------------------------------------

PDFFunctionType3Trafo::~PDFFunctionType3Trafo()
{
    for (int32_t i = 0, n = functions_.GetCount(); i < n; ++i)
        if (functions_.GetAt(i))
            functions_.GetAt(i)->Release();
}

void PDFFunctionType3Trafo::Init(const PDFObj& function)
{
    PDFFunctionTrafo::Init(function);
    const PDFObj dict = function.Resolve();
    const PDFObj list = dict.Get(PDFPredefinedName(kPDFName_Functions)).Resolve();
    const int32_t k = list.GetArraySize();
    for (int32_t i = 0; i < k; ++i)
        functions_.Add(PDFCreateFunctionTrafo(list.GetAt(i), nullptr, false, chain_));

    bounds_ = HLVector(k + 1);
    if (k > 0) {
        bounds_[0] = domain_.Get(0);
        bounds_[k] = domain_.Get(1);
    }
    if (k > 1) {
        const PDFObj bounds = dict.Get(PDFPredefinedName(kPDFName_Bounds)).Resolve();
        bounds.GetArraySize();
        for (int32_t j = 1; j < k; ++j)
            bounds_[j] = bounds.GetAt(j - 1).GetReal();
    }
    encode_ = HLVector(2 * k);
    if (k > 0) {
        const PDFObj encode = dict.Get(PDFPredefinedName(kPDFName_Encode)).Resolve();
        encode.GetArraySize();
        for (int32_t j = 0; j < 2 * k; ++j)
            encode_[j] = encode.GetAt(j).GetReal();
    }

    PDFFunctionTrafo* first = k > 0 ? functions_.GetAt(0) : nullptr;
    if (first)
        dstDim_ = first->GetDstDim(0);
    if (range_.GetDim() == 0 && first) {
        // The union of the sub-functions' ranges; unsupported sub-functions have none to add.
        HLVector low = first->GetRangeMins(), high = first->GetRangeMaxs();
        for (int32_t i = 1; i < k; ++i) {
            PDFFunctionTrafo* sub = functions_.GetAt(i);
            if (!sub)
                continue;
            const HLVector subLow = sub->GetRangeMins(), subHigh = sub->GetRangeMaxs();
            for (int32_t j = 0; j < dstDim_; ++j) {
                low[j] = std::min(low.Get(j), subLow.Get(j));
                high[j] = std::max(high.Get(j), subHigh.Get(j));
            }
        }
        HLVector range(2 * dstDim_);
        for (int32_t j = 0; j < dstDim_; ++j) {
            range[2 * j] = low.Get(j);
            range[2 * j + 1] = high.Get(j);
        }
        range_ = range;
    }
}

HLVector PDFFunctionType3Trafo::DoTrafo(const HLVector& in)
{
    const double x = ClipToDomain(in).Get(0);
    int32_t i = bounds_.GetDim() - 2;
    while (i > 0 && x < bounds_.GetUnchecked(i))
        --i;
    if (i < 0 || i >= functions_.GetCount())
        HLRaise(IndexError, nullptr, PDFFunctionTrafo::kSource, 280);
    const double low = bounds_.GetUnchecked(i), high = bounds_.GetUnchecked(i + 1);
    // A subdomain of no width has no interpolation: it gives the start of its encoding.
    const double e = high == low ? encode_.Get(2 * i)
                                 : PDFInterpolate(x, low, high, encode_.Get(2 * i), encode_.Get(2 * i + 1));
    HLVector work(1, 0, e);
    if (PDFFunctionTrafo* sub = functions_.GetAt(i))
        work = sub->DoTrafo(work);
    return ClipToRange(work);
}
