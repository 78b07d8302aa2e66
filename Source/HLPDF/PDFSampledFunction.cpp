// Sampled (Type 0) functions: the sample table as a grid transform, and the writing of any
// transform as a sampled function stream.
#include <algorithm>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLBitStream.h"
#include "HLMath/HLMathTools.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFunctions.h"
#include "HLPDF/PDFNames.h"

namespace PDFSampledFunctionLocal {


[[noreturn]] void RaiseBadTable(int32_t line)
{
    PDFRaiseError(kPDFErrInvalidContent, "Invalid sampled function", PDFFunctionTrafo::kSource, line);
}

bool IsValidBitsPerSample(int32_t bits)
{
    switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

}  // namespace PDFSampledFunctionLocal

// ---- sample table -------------------------------------------------------------------------

HLPDFLutTrafo::HLPDFLutTrafo() : HLLutTrafo(2) {}

HLPDFLutTrafo::~HLPDFLutTrafo()
{
    delete[] samples_;
}

void HLPDFLutTrafo::LoadSamples(const PDFObj& function, int32_t nIn, int32_t nOut)
{
    using namespace PDFSampledFunctionLocal;
    const PDFObj dict = function.Resolve();
    const int32_t bits = dict.Get(PDFPredefinedName(kPDFName_BitsPerSample)).GetInt();
    if (!IsValidBitsPerSample(bits))
        RaiseBadTable(60);
    if (nIn < 1 || nIn > kMaxInputs || nOut < 0)
        RaiseBadTable(62);
    const PDFObj sizeList = dict.Get(PDFPredefinedName(kPDFName_Size)).Resolve();
    sizeList.GetArraySize();
    HLArray<int32_t> sizes(nIn);
    int64_t total = 1;
    for (int32_t i = 0; i < nIn; ++i) {
        const int32_t size = sizeList.GetAt(i).GetInt();
        if (size < 1)
            RaiseBadTable(70);
        total *= size;
        // Checked at every step, so the product never leaves 64 bits.
        if (total > kMaxValues || total * nOut > kMaxValues)
            RaiseBadTable(74);
        sizes[i] = size;
    }

    HLObjectPtr<HLStream> data(dict.GetStreamData(2, 0), true);
    delete[] samples_;
    samples_ = nullptr;
    SetGridSizeArray(sizes);
    nIn_ = nIn;
    nOut_ = nOut;
    total_ = static_cast<int32_t>(total);
    samples_ = new double[std::max<int64_t>(total * nOut, 1)]();
    if (!data.GetPtr() || nOut == 0)
        return;

    // The stream lists the points with the first input fastest; the table wants the last one
    // fastest, so the point's coordinates are counted up in stream order and mapped.
    int32_t stride[kMaxInputs];
    int32_t coordinate[kMaxInputs] = {};
    stride[nIn - 1] = 1;
    for (int32_t i = nIn - 2; i >= 0; --i)
        stride[i] = stride[i + 1] * sizes[i + 1];
    HLBitStream bitsIn;
    bitsIn.SetStream(data.GetPtr(), false);
    int32_t index = 0;
    for (int32_t k = 0; k < total_; ++k) {
        double* node = samples_ + static_cast<int64_t>(index) * nOut;
        bool complete = true;
        for (int32_t l = 0; l < nOut && complete; ++l)
            node[l] = bitsIn.ReadBits(bits, &complete);
        if (!complete)
            break;
        for (int32_t i = 0; i < nIn; ++i) {
            index += stride[i];
            if (++coordinate[i] < sizes[i])
                break;
            index -= stride[i] * sizes[i];
            coordinate[i] = 0;
        }
    }
    bitsIn.ReleaseStream();
    const double scale = bits == 32 ? 4294967295.0 : static_cast<double>((uint32_t(1) << bits) - 1);
    for (int64_t i = 0, n = total * nOut; i < n; ++i)
        samples_[i] /= scale;
}

HLVector HLPDFLutTrafo::GetNodeValues(int32_t node)
{
    HLVector out;
    GetNodeByIndex(out, node);
    return out;
}

void HLPDFLutTrafo::GetNodeByIndex(HLVector& out, int32_t node)
{
    if (!samples_ || node < 0 || node >= total_)
        HLRaise(IndexError, nullptr, PDFFunctionTrafo::kSource, 140);
    out.SetDimAndType(nOut_, 0);
    out.SetValues(nOut_, samples_ + static_cast<int64_t>(node) * nOut_);
}

bool HLPDFLutTrafo::GetNodeBlock(NodeBlock& block)
{
    if (!samples_ || nOut_ < 1)
        return false;
    block.values = samples_;
    block.outputs = nOut_;
    block.nodes = total_;
    block.type = 0;
    return true;
}

// ---- sampled function ---------------------------------------------------------------------

void PDFFunctionType0Trafo::Init(const PDFObj& function)
{
    PDFFunctionTrafo::Init(function);
    const PDFObj dict = function.Resolve();
    const int32_t n = GetDstDim(0), m = GetSrcDim();
    table_.LoadSamples(function, m, n);
    encode_ = HLVector(2 * m);
    if (dict.HasKey(PDFPredefinedName(kPDFName_Encode))) {
        const PDFObj encode = dict.Get(PDFPredefinedName(kPDFName_Encode)).Resolve();
        encode.GetArraySize();
        for (int32_t i = 0; i < 2 * m; ++i)
            encode_[i] = encode.GetAt(i).GetReal();
    } else {
        for (int32_t i = 0; i < m; ++i)
            encode_[2 * i + 1] = table_.GetGridSize(i) - 1;
    }
    if (dict.HasKey(PDFPredefinedName(kPDFName_Decode))) {
        const PDFObj decode = dict.Get(PDFPredefinedName(kPDFName_Decode)).Resolve();
        decode.GetArraySize();
        decode_ = HLVector(2 * n);
        for (int32_t i = 0; i < 2 * n; ++i)
            decode_[i] = decode.GetAt(i).GetReal();
    } else {
        decode_ = range_;
    }
}

HLVector PDFFunctionType0Trafo::DoTrafo(const HLVector& in)
{
    const HLVector x = ClipToDomain(in);
    const int32_t m = GetSrcDim(), n = GetDstDim(0);
    HLVector e(m, 0, HLVector::Uninitialized{});
    double* p = e.GetData();
    for (int32_t i = 0; i < m; ++i) {
        const double last = table_.GetGridSize(i) - 1;
        double v = PDFInterpolate(x.Get(i), domain_.GetUnchecked(2 * i), domain_.GetUnchecked(2 * i + 1),
                                  encode_.GetUnchecked(2 * i), encode_.GetUnchecked(2 * i + 1));
        // Written so that NaN (a Domain pair of no width) lands on the first grid point.
        v = v > 0 ? std::min(v, last) : 0.0;
        p[i] = last > 0 ? v / last : v;
    }
    if (n == 0)
        return HLVector();
    const HLVector r = table_.HLLutTrafo::DoTrafo(e);
    HLVector out(n, 0, HLVector::Uninitialized{});
    double* o = out.GetData();
    for (int32_t j = 0; j < n; ++j) {
        const double d0 = decode_.Get(2 * j), d1 = decode_.Get(2 * j + 1);
        const double a = range_.GetUnchecked(2 * j), b = range_.GetUnchecked(2 * j + 1);
        o[j] = std::clamp(d0 + r.Get(j) * (d1 - d0), std::min(a, b), std::max(a, b));
    }
    return out;
}

// ---- writing ------------------------------------------------------------------------------

void PDFMakeSampledFunction(PDFObj& out, PDFDoc* doc, const HLVector& domain, const HLVector& range, HLTrafo* trafo,
                            int32_t gridPoints)
{
    using namespace PDFSampledFunctionLocal;
    if (!doc || !trafo || gridPoints < 2)
        HLRaise(ArgErr, nullptr, PDFFunctionTrafo::kSource, 230);
    const int32_t m = domain.GetDim() / 2;
    const int32_t n = trafo->GetDstDim(m);
    if (m < 1 || m > HLPDFLutTrafo::kMaxInputs || n < 1 || range.GetDim() < 2 * n)
        HLRaise(ArgErr, nullptr, PDFFunctionTrafo::kSource, 235);
    for (int32_t j = 0; j < n; ++j)
        if (range.Get(2 * j + 1) == range.Get(2 * j))
            HLRaise(ArgErr, nullptr, PDFFunctionTrafo::kSource, 238);
    int64_t total = 1;
    for (int32_t i = 0; i < m; ++i) {
        total *= gridPoints;
        if (total * n > HLPDFLutTrafo::kMaxValues)
            HLRaise(ArgErr, nullptr, PDFFunctionTrafo::kSource, 243);
    }

    HLObjectPtr<HLBuffer> buffer(new HLBuffer, true);
    buffer->SetMode(HLBuffer::kModeReadWrite);
    buffer->Reserve(static_cast<uint32_t>(total * n));
    HLArray<uint8_t> bytes(n);
    HLVector x(m);
    for (int32_t g = 0; g < total; ++g) {
        const HLVector t = GridIndexToVector(g, m, gridPoints);
        // The grid numbers its points with the last input fastest; the stream wants the first.
        for (int32_t i = 0; i < m; ++i)
            x[i] = domain.Get(2 * i) + t.Get(m - 1 - i) * (domain.Get(2 * i + 1) - domain.Get(2 * i));
        const HLVector y = trafo->DoTrafo(x);
        for (int32_t j = 0; j < n; ++j) {
            const double v = (y.Get(j) - range.Get(2 * j)) / (range.Get(2 * j + 1) - range.Get(2 * j));
            bytes[j] = static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255);
        }
        uint32_t written = 0;
        buffer->Write(bytes.GetConstData(), static_cast<uint32_t>(n), &written);
    }
    buffer->Seek(0, kHLSeekStart);

    auto numbers = [doc](const HLVector& values, int32_t count) {
        PDFObj array;
        doc->NewArray(array, false, count);
        for (int32_t i = 0; i < count; ++i) {
            PDFObj value;
            doc->NewReal(value, false, static_cast<float>(values.Get(i)));
            array.Append(value);
        }
        return array;
    };
    PDFObj dict, value, sizes, filters;
    doc->NewDict(dict, false, 6);
    doc->NewInt(value, false, 0);
    dict.Set(PDFPredefinedName(kPDFName_FunctionType), value);
    dict.Set(PDFPredefinedName(kPDFName_Domain), numbers(domain, 2 * m));
    dict.Set(PDFPredefinedName(kPDFName_Range), numbers(range, 2 * n));
    doc->NewArray(sizes, false, m);
    for (int32_t i = 0; i < m; ++i) {
        doc->NewInt(value, false, gridPoints);
        sizes.Append(value);
    }
    dict.Set(PDFPredefinedName(kPDFName_Size), sizes);
    doc->NewInt(value, false, 8);
    dict.Set(PDFPredefinedName(kPDFName_BitsPerSample), value);
    doc->NewArray(filters, false, 1);
    doc->NewName(value, false, PDFPredefinedName(kPDFName_ASCIIHexDecode), true);
    filters.Append(value);
    dict.Set(PDFPredefinedName(kPDFName_Filter), filters);
    HLBuffer* data = buffer.GetPtr();
    data->AddRef();
    doc->NewStream(out, true, data, true, 0, false, dict, false, PDFObj(), 0, false);
}
