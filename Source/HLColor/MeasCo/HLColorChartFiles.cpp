// Chart files: reading and writing by the file kind of the file spec, CGATS XML files and the CxF3
// entry points.
#include <tinyxml.h>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLCSCFormat.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLColor/MeasCo/HLCxFWriter.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLTools/HLTinyXMLWriter.h"

namespace HLColorChartFilesLocal {

constexpr const char* kSource = HLColorChart::kSource;
// A file of an unlisted kind is taken as text only below this size.
constexpr int64_t kChartFileTextLimit = 5000000;

// Bytes that break UTF-8 sequences: a stray continuation byte, a missing continuation byte (the
// byte is taken into the sequence all the same), a sequence cut off by the end.
int64_t ChartFileUTF8Errors(const HLString& text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.GetCString());
    int32_t n = text.GetLength();
    int64_t errors = 0;
    for (int32_t p = 0; p < n;) {
        uint8_t c = s[p++];
        int32_t follow = c < 0x80 ? 0 : c < 0xC0 ? -1 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : c < 0xFC ? 4 : 5;
        if (follow < 0) {
            ++errors;
            continue;
        }
        for (int32_t i = 0; i < follow; ++i, ++p) {
            if (p >= n) {
                ++errors;
                break;
            }
            if ((s[p] & 0xC0) != 0x80)
                ++errors;
        }
    }
    return errors;
}

HLString ChartFileText(const HLFileSpec& spec)
{
    HLFile file(spec, 1);
    HLString text = file.ReadString();
    file.Close();
    return text;
}

bool ChartFileIsImageKind(int32_t kind)
{
    return kind == 3 || (kind >= 5 && kind <= 11) || kind == 17 || kind == 20 || kind == 29;
}

// The pixel maps, above the charts, connect this at load.
constinit HLChartImageWriter gChartImageWriter = nullptr;

}  // namespace HLColorChartFilesLocal

void HLConnectChartImages(HLChartImageWriter writer)
{
    HLColorChartFilesLocal::gChartImageWriter = writer;
}

void HLColorChart::ReadFile(const HLFileSpec& spec)
{
    using namespace HLColorChartFilesLocal;
    int32_t kind = spec.GetFileType();
    spec_ = spec;
    keywords_->Clear();
    switch (kind) {
    case 1:
    case 21:
    case 23: ReadText(ChartFileText(spec), kind); return;
    case 2: ReadProfile(spec); return;
    case 4: ReadSwatches(spec); return;
    case 12: ReadPDF(spec); return;
    case 25: ReadCGATSXMLFile(spec); return;
    case 26: {
        cxfSource_.Release();
        HLMatrix device, cie;
        PSNFormatMatrixReader reader(&device, &cie);
        reader.ReadFile(spec);
        AddData(HLNormalizeSpectralPercent(device), false);
        AddData(HLNormalizeSpectralPercent(cie), false);
        return;
    }
    case 28: ReadCxF(spec); return;
    default: break;
    }
    // Any other kind is sniffed: short enough, and UTF-8 with fewer than one broken byte in a hundred.
    HLFile file(spec, 1);
    if (file.Length() >= kChartFileTextLimit)
        HLRaise(FormatErr, nullptr, kSource, 1300);
    HLString text = file.ReadString(static_cast<int32_t>(kChartFileTextLimit));
    file.Close();
    if (text.GetLength() >= kChartFileTextLimit || 100 * ChartFileUTF8Errors(text) >= text.GetLength())
        HLRaise(FormatErr, nullptr, kSource, 1310);
    ReadText(text, 0);
}

void HLColorChart::WriteFile(const HLFileSpec& spec) const
{
    using namespace HLColorChartFilesLocal;
    int32_t kind = spec.GetFileType();
    switch (kind) {
    case 2: WriteNamedColorProfile(spec); return;
    case 4: WriteSwatches(spec, 0, false); return;
    case 25: WriteCGATSXMLFile(spec); return;
    case 28: WriteCxF(spec); return;
    case 21: {
        CSCFormatMatrixWriter writer(data_.GetCount() > 0 ? data_.GetAt(0) : HLMatrix(),
                                     data_.GetCount() > 1 ? data_.GetAt(1) : HLMatrix());
        writer.WriteFile(spec);
        return;
    }
    case 23:
    case 26: HLRaise(UndefProc, nullptr, kSource, 1400);
    default: break;
    }
    // Charts become images through the pixel maps: the main data one pixel per sample, in the rows
    // of the chart's default layout.
    if (ChartFileIsImageKind(kind)) {
        const HLMatrix samples = data_.GetCount() > 0 ? data_.GetAt(0) : HLMatrix();
        int32_t rows = 0;
        int32_t columns = 0;
        HLChartLayoutSize(rows, columns, samples.GetWidth(), 0);
        if (!gChartImageWriter || !gChartImageWriter(samples, rows, spec))
            HLRaise(PtrInvalid, "no pixel map for this kind of file", kSource, 1410);
        return;
    }
    HLMatrix m[3];
    for (int32_t i = 0; i < data_.GetCount() && i < 3; ++i)
        m[i] = data_.GetAt(i);
    IT8FormatMatrixWriter writer(m[0], m[1], m[2], keywords_.GetPtr(), 5);
    writer.WriteFile(spec);
}

void HLColorChart::ReadCGATSXMLFile(const HLFileSpec& spec)
{
    HLObjectPtr<HLTinyXMLWriter> document(new HLTinyXMLWriter(), true);
    document->LoadFile(spec);
    TiXmlElement* root = document->GetDocumentRoot();
    if (!root) {
        HLString detail;
        detail.Format("The file \"%s\" is not a valid CGATS XML file!", spec.GetPath().GetCString());
        HLRaise(WrongDataType, detail.GetCString(), kSource, 1500);
    }
    HLString name = root->Value();
    if (name == "CxF" || name == "cc:CxF")
        ReadCxF(document.Get());
    else
        ReadCGATSXML(document.Get());
}

void HLColorChart::WriteCGATSXMLFile(const HLFileSpec& spec) const
{
    HLObjectPtr<HLTinyXMLWriter> document(new HLTinyXMLWriter(), true);
    WriteCGATSXML(document.Get());
    HLString text = document->ToText();
    HLSafeReplaceFile(spec, [&text](HLStream* stream) { HLStreamWriteString(stream, text); });
}

void HLColorChart::ReadCxF(const HLFileSpec& spec)
{
    HLObjectPtr<HLCxFReader> reader(new HLCxFReader(), true);
    reader->LoadFromFile(spec, true);
    cxfSource_ = reader;
    TakeCxFData();
}

void HLColorChart::ReadCxF(HLTinyXMLWriter* document)
{
    if (!document)
        HLRaise(ArgErr, nullptr, kSource, 1610);
    HLObjectPtr<HLCxFReader> reader(new HLCxFReader(), true);
    reader->LoadFromXML(*document, true);
    cxfSource_ = reader;
    TakeCxFData();
}

void HLColorChart::WriteCxF(const HLFileSpec& spec) const
{
    HLObjectPtr<HLCxFWriter> writer(new HLCxFWriter(data_, *keywords_), true);
    writer->SaveToFile(spec);
}

void HLColorChart::WriteCxF(HLTinyXMLWriter* document) const
{
    if (!document)
        HLRaise(ArgErr, nullptr, kSource, 1630);
    HLObjectPtr<HLCxFWriter> writer(new HLCxFWriter(data_, *keywords_), true);
    writer->ToXMLWriter(*document);
}

void HLColorChart::TakeCxFData()
{
    if (!cxfSource_.IsValid() || !cxfSource_->HasObjects())
        return;
    cxfSource_->SelectColorSpecTypeAt(0);
    TakeCxFSelection();
}

void HLColorChart::SelectCxFColorSpec(const HLString& name)
{
    if (!cxfSource_.IsValid())
        HLRaise(ArgErr, "Color specification does not exist", HLCxFReader::kSource, 810);
    cxfSource_->SelectColorSpecType(name);
    TakeCxFSelection();
}

void HLColorChart::TakeCxFSelection()
{
    // What the selection rebuilds goes first: keys of another condition must not stay.
    for (const char* key : {"SAMPLE_ID", "SAMPLE_NAME", "SPOT_ID", ".CxF/Objects", ".CxF/ColorSpec/Current",
                            "WEIGHTING_FUNCTION", "MEASUREMENT_GEOMETRY", "FILTER", "MEASUREMENT_SOURCE", "POLARIZATION",
                            "INSTRUMENTATION"}) {
        int32_t index = -1;
        if (HLDataBase* level = keywords_->Find(key, index); level && index >= 0)
            level->RemoveAt(index);
    }
    data_ = cxfSource_->GetData();
    keywords_->Merge(&cxfSource_->GetDataBase(), false, false);
}

int32_t HLColorChart::GetCxFColorSpecCount() const
{
    return cxfSource_.IsValid() ? cxfSource_->GetColorSpecTypeCount() : 0;
}

HLString HLColorChart::GetCxFColorSpecList() const
{
    return cxfSource_.IsValid() ? cxfSource_->GetColorSpecTypesText() : HLString();
}
