// Function objects for the function-transform tests: a document that parses dictionaries and
// streams from PDF syntax, and the factory's result held by a counted pointer.
#pragma once
#include <string>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFunctions.h"
#include "HLMath/HLMathTestSupport.h"

namespace PDFFunctionTestSupport {

struct FunctionDoc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    PDFObj Parse(const std::string& text) { return doc->ParseObject(HLString(text.c_str())); }
    // Stores the text as object number and returns the reference to it.
    PDFObj Add(int32_t number, const std::string& text)
    {
        doc->AddObject(Parse(text), number, 0);
        return doc->MakeRef(number, 0);
    }
    // A new indirect stream of the dictionary text over the bytes, held unencoded unless the
    // bytes are encoded by the dictionary's filters.
    PDFObj Stream(const std::string& dict, const std::string& bytes, bool encoded = false)
    {
        PDFObj out;
        HLBuffer* data = new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        doc->NewStream(out, true, data, true, 0, encoded, Parse(dict), false, PDFObj(), 0, false);
        return out;
    }
    // A calculator function over the program text.
    PDFObj Program(const std::string& program, const std::string& domain = "[0 1]",
                   const std::string& range = "[0 1]")
    {
        return Stream("<< /FunctionType 4 /Domain " + domain + (range.empty() ? "" : " /Range " + range) + " >>",
                      program);
    }
};

inline HLObjectPtr<PDFFunctionTrafo> Make(const PDFObj& function)
{
    return HLObjectPtr<PDFFunctionTrafo>(PDFCreateFunctionTrafo(function, nullptr, false), true);
}

// The values of a table row as an untyped vector.
inline HLVector VecOf(const std::vector<double>& values)
{
    HLVector v(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[static_cast<int32_t>(i)] = values[i];
    return v;
}

}  // namespace PDFFunctionTestSupport
