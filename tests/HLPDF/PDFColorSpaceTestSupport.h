// What the colour-space tests share: a one-page document whose page resources take the spaces
// under test, the data a stream holds, and the code of an error raised.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLStream.h"
#include "HLPDF/PDFDoc.h"

namespace PDFColorSpaceTestSupport {

inline std::string Text(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

struct OnePageDoc
{
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};

    OnePageDoc()
    {
        Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
        Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /ColorSpace << >> >> >>");
        doc->SetRoot(doc->MakeRef(1, 0));
    }
    void Add(int32_t number, const std::string& text) { doc->AddObject(Parse(text), number, 0); }
    PDFName Name(const char* text) const { return doc->GetName(text); }
    PDFObj Parse(const std::string& text) const
    {
        return doc->ParseObject(HLString(text.data(), static_cast<int32_t>(text.size())));
    }
    // Puts the value into the page's colour-space resources, so that the written file holds it.
    void Use(const char* key, const PDFObj& value)
    {
        doc->MakeRef(3, 0).Resolve().Get(Name("Resources")).Resolve().Get(Name("ColorSpace")).Resolve().Set(Name(key),
                                                                                                          value);
    }
    void UseInCatalog(const char* key, const PDFObj& value) { doc->GetRoot().Resolve().Set(Name(key), value); }
    std::string ToText(const PDFObj& value) const { return Text(doc->ObjectToText(value)); }
    // The text in the writer's form, to compare with ToText.
    std::string Written(const char* text) const { return ToText(Parse(text)); }
};

// The data of a stream object as the document holds it (unencoded for the streams made here).
inline std::string HeldData(const PDFObj& stream)
{
    HLObjectPtr<HLStream> data(stream.GetStreamData(1, 0), true);
    std::string out;
    if (!data.IsValid())
        return out;
    uint8_t piece[4096];
    for (uint32_t got = 0;; got = 0) {
        data->Read(piece, sizeof piece, &got);
        if (!got)
            break;
        out.append(reinterpret_cast<const char*>(piece), got);
    }
    return out;
}

// The code of the HLError the call raises (its line when asked for), 0 when it raises none.
inline int32_t ErrorCode(const std::function<void()>& call, int32_t* line = nullptr)
{
    try {
        call();
    } catch (const HLError& error) {
        if (line)
            *line = error.GetLine();
        return error.GetCode();
    }
    return 0;
}

}  // namespace PDFColorSpaceTestSupport
