// PDF functions as engine transforms: a function dictionary or stream becomes an HLTrafo from m
// inputs to n outputs with the function's Domain and Range clipping. The factory chooses the
// class by FunctionType: 0 sampled, 2 exponential, 3 stitching, 4 PostScript calculator.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"
#include "HLIO/HLFilter.h"
#include "HLPDF/PDFObj.h"

class HLStream;
class PDFDoc;

// The chain of functions being built around a new one (innermost first): a stitching function
// creates its sub-functions with itself appended, so that nesting is bounded and cycles end.
struct PDFFunctionChain
{
    PDFObj function;
    const PDFFunctionChain* outer = nullptr;
    int32_t depth = 0;
};

class PDFFunctionTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFFunction";
    // Stitching levels below the outermost function.
    static constexpr int32_t kMaxNesting = 16;

    PDFFunctionTrafo();
    ~PDFFunctionTrafo() override;

    int32_t GetSrcDim() const override { return srcDim_; }
    int32_t GetDstDim(int32_t) const override { return dstDim_; }
    // The identity copy; every function type overrides it.
    HLVector DoTrafo(const HLVector& in) override;

    // The document that prints stack entries of the calculator trace. Null clears; with adopt
    // the transform keeps the caller's reference instead of taking its own.
    virtual void SetDocument(PDFDoc* doc, bool adopt);
    // Reads the function's entries; the factory calls it once, right after construction.
    virtual void Init(const PDFObj& function);
    void SetTraceStream(HLStream* stream, bool adopt);
    // The chain the function is built in; the factory sets it before Init.
    void SetChain(const PDFFunctionChain* chain) { chain_ = chain; }

    void SetSrcDim(int32_t n) { srcDim_ = n; }
    void SetDstDim(int32_t n) { dstDim_ = n; }
    HLVector GetDomainMins() const;
    HLVector GetDomainMaxs() const;
    HLVector GetRangeMins() const;
    HLVector GetRangeMaxs() const;
    HLVector GetDomain() const { return domain_; }
    HLVector GetRange() const { return range_; }
    HLVector ClipToDomain(const HLVector& in) const;
    // Unchanged when the function has no Range.
    HLVector ClipToRange(const HLVector& in) const;
    PDFDoc* GetDocument() const { return doc_.GetPtr(); }
    HLStream* GetTraceStream() const { return trace_.GetPtr(); }

protected:
    HLObjectPtr<PDFDoc> doc_;
    HLObjectPtr<HLStream> trace_;
    int32_t srcDim_ = 0;
    int32_t dstDim_ = 0;
    HLVector domain_;
    HLVector range_;
    const PDFFunctionChain* chain_ = nullptr;
};

// A new transform for the function (one reference for the caller), or null for a FunctionType
// other than 0, 2, 3 and 4. The trace stream may be null; with adopt the transform takes over
// the caller's reference to it. A function met again inside its own stitching chain, or a chain
// deeper than kMaxNesting, raises PDF error "Invalid function (nesting)".
PDFFunctionTrafo* PDFCreateFunctionTrafo(const PDFObj& function, HLStream* trace, bool adopt);
// The factory inside a chain (null for the outermost function).
PDFFunctionTrafo* PDFCreateFunctionTrafo(const PDFObj& function, HLStream* trace, bool adopt,
                                         const PDFFunctionChain* outer);

// A copy of in with value i clamped into the interval of limits[2i] and limits[2i + 1], in
// either order; more values than pairs raise IndexError.
HLVector PDFClipToLimits(const HLVector& limits, const HLVector& in);
// ymin + (x - xmin) * (ymax - ymin) / (xmax - xmin).
double PDFInterpolate(double x, double xmin, double xmax, double ymin, double ymax);

// Exponential interpolation: C0 + x^N * (C1 - C0), one input.
class PDFFunctionType2Trafo : public PDFFunctionTrafo
{
public:
    void Init(const PDFObj& function) override;
    HLVector DoTrafo(const HLVector& in) override;

private:
    HLVector c0_;
    HLVector c1_;
    double n_ = 1;
};

// Stitching: one input, split by Bounds into subdomains, each encoded into the input of its
// sub-function.
class PDFFunctionType3Trafo : public PDFFunctionTrafo
{
public:
    ~PDFFunctionType3Trafo() override;
    void Init(const PDFObj& function) override;
    HLVector DoTrafo(const HLVector& in) override;

private:
    // Null entries stand for sub-functions of a type that is not supported.
    HLArray<PDFFunctionTrafo*> functions_;
    HLVector bounds_;
    HLVector encode_;
};

// The sample table of a sampled function: total x nOut values normalised to 0..1, node order of
// the grid transform (last input fastest).
class HLPDFLutTrafo : public HLLutTrafo
{
public:
    // Samples one table may hold (grid points x outputs).
    static constexpr int64_t kMaxValues = int64_t(1) << 24;
    // Inputs of one table: the interpolation weighs 2^inputs corners.
    static constexpr int32_t kMaxInputs = 16;

    HLPDFLutTrafo();
    HLPDFLutTrafo(const HLPDFLutTrafo&) = delete;
    HLPDFLutTrafo& operator=(const HLPDFLutTrafo&) = delete;
    ~HLPDFLutTrafo() override;

    int32_t GetSrcDim() const override { return nIn_; }
    int32_t GetDstDim(int32_t) const override { return nOut_; }
    // Size, BitsPerSample and the decoded data of the stream; refuses what it cannot hold
    // before allocating. Entries a short stream does not reach stay 0.
    void LoadSamples(const PDFObj& function, int32_t nIn, int32_t nOut);
    void GetNodeByIndex(HLVector& out, int32_t node) override;
    HLVector GetNodeValues(int32_t node);

protected:
    bool GetNodeBlock(NodeBlock& block) override;

private:
    double* samples_ = nullptr;
    int32_t nIn_ = 0;
    int32_t nOut_ = 0;
    int32_t total_ = 0;
};

// Sampled function: Encode maps the Domain onto grid coordinates, the table interpolates,
// Decode maps the normalised values onto the outputs.
class PDFFunctionType0Trafo : public PDFFunctionTrafo
{
public:
    void Init(const PDFObj& function) override;
    HLVector DoTrafo(const HLVector& in) override;
    const HLPDFLutTrafo& GetTable() const { return table_; }

private:
    HLPDFLutTrafo table_;
    HLVector encode_;
    HLVector decode_;
};

// Writes the transform, sampled on an even grid of gridPoints per input over the domain, as a
// new indirect Type 0 function stream of the document (8-bit samples normalised by range).
// ArgErr for no document or transform, fewer than 2 grid points, a range pair of zero width or
// more samples than a sampled function may hold.
void PDFMakeSampledFunction(PDFObj& out, PDFDoc* doc, const HLVector& domain, const HLVector& range, HLTrafo* trafo,
                            int32_t gridPoints);

// PostScript calculator function: the program is parsed once into nested arrays and interpreted
// per evaluation on an operand stack held in the object (one thread at a time).
class PDFFunctionType4Trafo : public PDFFunctionTrafo
{
public:
    // Operand entries and nested procedures an evaluation may use.
    static constexpr int32_t kMaxStack = 100;
    static constexpr int32_t kMaxProcedureNesting = 100;

    PDFFunctionType4Trafo();
    ~PDFFunctionType4Trafo() override;

    void Init(const PDFObj& function) override;
    HLVector DoTrafo(const HLVector& in) override;

    // Runs one procedure on the current stack.
    void Execute(const PDFObj& procedure);
    // A name that is no operator does nothing.
    void ExecuteOperator(PDFName name);
    // A copy on top; more than kMaxStack entries raise the Type 4 error.
    void Push(const PDFObj& value);
    // IndexError on an empty stack.
    PDFObj Pop();
    // One trace line: with an operator the stack before it and its name, without one "-->" and
    // the stack after it. Nothing without a trace stream; PtrInvalid for entries without document.
    void TraceStack(PDFName name);
    [[noreturn]] static void RaiseError();

    int32_t GetStackDepth() const { return depth_; }
    const PDFObj& GetStackEntry(int32_t index) const;
    const PDFObj& GetProgram() const { return program_; }

private:
    // Open addressing over the interned operator names; a code is the name's slot number.
    static constexpr int32_t kOperatorSlots = 128;

    void ExecuteLevel(const PDFObj& procedure, int32_t level);
    void BuildOperatorTable();
    int32_t OperatorCode(PDFName name) const;
    void PushInt(int64_t value);
    void PushReal(double value);
    void PushBool(bool value);
    // The integer rule of add, sub and mul: an integer while it stays small, else a real.
    void PushArithmetic(double exact, int64_t integer, bool integral);

    PDFName operatorNames_[kOperatorSlots] = {};
    int16_t operatorCodes_[kOperatorSlots] = {};
    PDFObj program_;
    PDFObj stack_[kMaxStack];
    int32_t depth_ = 0;
    int32_t level_ = 0;
};

// Reads the inner stream with every "{" turned into "[" and every "}" into "]", so that the
// PDF object parser reads a calculator program as nested arrays.
class MapBraceStream : public HLFilter
{
public:
    MapBraceStream() = default;
    ~MapBraceStream() override;
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
};

// True when |x| < 2^27, the integers a calculator result stays an integer within.
bool PDFIsSmallInteger(double x);
// Reads a procedure written with braces object by object through the document's parser into a
// new direct array of the document: nested braces become nested arrays, the name "}" or the end
// of the data ends it; with first set the opening brace is read and dropped first.
void PDFReadProcedure(PDFDoc* doc, PDFObj& out, HLStream* stream, bool first);
