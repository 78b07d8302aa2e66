// Charts from files that are not measurement files: ICC profiles (named colours or the
// characterisation data they carry, read by the profile code), Photoshop swatch files and PDF
// files; and the chart written as a named-colour profile and as a swatch file.
#include <vector>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpecBuilder.h"
#include "HLColor/HLPhotoShopImageResource.h"
#include "HLIO/HLGlobalData.h"

namespace HLColorChartSourcesLocal {

// The profile code, above the charts, connects these at load.
constinit HLChartProfileHandlers gProfileHandlers = {nullptr, nullptr};

void RequireProfiles(bool connected)
{
    if (!connected)
        HLRaise(UndefProc, "the profile code is not connected to the charts", HLColorChart::kSource, 0);
}

// The PDF code, above the charts, connects these at load.
constinit HLChartPDFHandlers gPDFHandlers = {nullptr, nullptr};

void RequirePDF(bool connected)
{
    if (!connected)
        HLRaise(UndefProc, "PDF documents are not supported", HLColorChart::kSource, 1800);
}

constexpr const char* kSource = HLColorChart::kSource;
// A swatch section counts its colours in 16 bits.
constexpr int32_t kSwatchMaxColors = 65535;

HLPSColor SwatchReadRecord(HLStream* stream)
{
    HLPSColor record;
    record.space = HLStreamReadShort(stream, true, kHLBigEndian);
    for (uint16_t& value : record.values)
        value = HLStreamReadShort(stream, true, kHLBigEndian);
    return record;
}

void SwatchWriteRecord(HLStream* stream, const HLPSColor& record)
{
    HLStreamWriteShort(stream, record.space, kHLBigEndian);
    for (uint16_t value : record.values)
        HLStreamWriteShort(stream, value, kHLBigEndian);
}

}  // namespace HLColorChartSourcesLocal

// ---- profiles ----

void HLConnectChartProfiles(const HLChartProfileHandlers& handlers)
{
    HLColorChartSourcesLocal::gProfileHandlers = handlers;
}

void HLColorChart::ReadProfile(const HLFileSpec& spec)
{
    HLColorChartSourcesLocal::RequireProfiles(HLColorChartSourcesLocal::gProfileHandlers.read != nullptr);
    cxfSource_.Release();
    HLMatrix device, measured;
    HLColorChartSourcesLocal::gProfileHandlers.read(*this, spec, device, measured);
    // Without text data the CxF3 document a profile may carry fills the chart; a document that
    // does not load leaves the chart as it was.
    if (device.GetWidth() == 0 && measured.GetWidth() == 0) {
        try {
            HLObjectPtr<HLCxFReader> reader(new HLCxFReader(), true);
            reader->LoadFromFile(spec, true);
            cxfSource_ = reader;
            TakeCxFData();
        } catch (const HLError&) {
            cxfSource_.Release();
        }
    }
    if (device.GetWidth() > 0)
        AddData(HLNormalizeSpectralPercent(device), false);
    if (measured.GetWidth() > 0)
        AddData(HLNormalizeSpectralPercent(measured), false);
}

void HLColorChart::WriteNamedColorProfile(const HLFileSpec& spec) const
{
    HLColorChartSourcesLocal::RequireProfiles(HLColorChartSourcesLocal::gProfileHandlers.write != nullptr);
    HLColorChartSourcesLocal::gProfileHandlers.write(*this, spec);
}

// ---- swatch files ----

void HLColorChart::ReadSwatches(const HLFileSpec& spec)
{
    using namespace HLColorChartSourcesLocal;
    using namespace HLColorTypes;
    cxfSource_.Release();
    HLFile file(spec, 1);
    HLMatrix matrix;
    for (int32_t section = 0; section < 2; ++section) {
        uint16_t version = HLStreamReadShort(&file, false, kHLBigEndian);
        if (version != 1 && version != 2)
            break;
        int32_t count = HLStreamReadShort(&file, true, kHLBigEndian);
        std::vector<HLVector> colors;
        std::vector<HLString> names;
        for (int32_t i = 0; i < count; ++i) {
            colors.push_back(HLPSColorToVector(SwatchReadRecord(&file)));
            // The unit count is checked against the bytes left before anything is allocated.
            if (version == 2)
                names.push_back(HLStreamReadUnicodeString(&file, kHLBigEndian, true));
        }
        HLColorType type = 0;
        for (const HLVector& color : colors) {
            if (color.GetColorType() == kLab)
                type = kLab;
            else if (type == 0)
                type = color.GetColorType();
        }
        int32_t kept = 0;
        for (const HLVector& color : colors)
            kept += color.GetColorType() == type && type != 0;
        matrix = kept > 0 ? HLMatrix(HLColorTypeChannels(type), kept, type) : HLMatrix();
        for (int32_t i = 0, k = 0; i < count && kept > 0; ++i) {
            const HLVector& color = colors[static_cast<size_t>(i)];
            if (color.GetColorType() != type)
                continue;
            matrix.SetCol(k, color);
            if (version == 2)
                SetSampleValue(kHLSampleName, k, names[static_cast<size_t>(i)]);
            ++k;
        }
    }
    file.Close();
    if (matrix.GetWidth() > 0)
        AddData(HLNormalizeSpectralPercent(matrix), false);
}

void HLColorChart::WriteSwatches(const HLFileSpec& spec, HLColorType type, bool all) const
{
    using namespace HLColorChartSourcesLocal;
    std::vector<HLMatrix> matrices;
    if (all) {
        for (int32_t i = 0; i < data_.GetCount(); ++i)
            matrices.push_back(data_.GetAt(i));
    } else {
        matrices.push_back(GetData(type));
    }
    int64_t total = 0;
    for (HLMatrix& m : matrices) {
        if (HLColorSpaceClassOf(m.GetColorType()) == HLColorTypes::kCIEClass && m.GetColorType() != HLColorTypes::kLab)
            m = HLColorConvertMatrix(HLColorTypes::kLab, m);
        total += m.GetWidth();
    }
    if (total > kSwatchMaxColors)
        HLRaise(ArgErr, "too many colours for a swatch file", kSource, 1700);
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    HLString name;
    for (uint16_t version = 1; version <= 2; ++version) {
        HLStreamWriteShort(buffer.Get(), version, kHLBigEndian);
        HLStreamWriteShort(buffer.Get(), static_cast<uint16_t>(total), kHLBigEndian);
        for (const HLMatrix& m : matrices) {
            for (int32_t i = 0; i < m.GetWidth(); ++i) {
                HLVector color = m.GetCol(i);
                color.SetColorType(m.GetColorType());
                HLPSColor record;
                HLVectorToPSColor(record, color);
                SwatchWriteRecord(buffer.Get(), record);
                if (version == 2) {
                    name.Format("COLOR_%d", static_cast<int>(i));
                    HLString text = GetSampleValue(kHLSampleName, i, name).Unquote();
                    HLStreamWriteUnicodeString(buffer.Get(), text, true, kHLBigEndian);
                }
            }
        }
    }
    uint32_t size = 0;
    const uint8_t* bytes = buffer->GetData(&size);
    HLSafeReplaceFile(spec, [&](HLStream* stream) {
        uint32_t written = 0;
        stream->Write(bytes, size, &written);
    });
}

// ---- PDF files ----

void HLConnectChartPDF(const HLChartPDFHandlers& handlers)
{
    HLColorChartSourcesLocal::gPDFHandlers = handlers;
}

HLString HLMakeChartFileNamePart(const HLString& text)
{
    HLString safe = HLMakeFileNameSafe(text);
    for (int32_t i = 0, n = safe.GetLength(); i < n; ++i) {
        const auto c = static_cast<unsigned char>(safe[i]);
        if (c < 0x20 || c == 0x7f)
            safe.GetCharRef(i) = '_';
    }
    return safe;
}

HLArray<HLObjectPtr<HLColorChart>> HLReadPDFSpectralCharts(const HLFileSpec& spec)
{
    using namespace HLColorChartSourcesLocal;
    RequirePDF(gPDFHandlers.spectral != nullptr);
    HLArray<HLString> texts;
    gPDFHandlers.spectral(spec, texts);
    HLArray<HLObjectPtr<HLColorChart>> charts;
    for (int32_t t = 0, tn = texts.GetCount(); t < tn; ++t) {
        HLCxFReader reader;
        reader.LoadFromText(texts.GetAt(t), true);
        // The spot inks name every chart of the document.
        HLString inks;
        if (const HLDataBase* spotInks = reader.GetDataBase().FindSubDataBase(".CxF/SpotInk"))
            for (int32_t k = 0, kn = spotInks->GetCount(); k < kn; ++k)
                inks += "_" + HLMakeChartFileNamePart(spotInks->GetKeyAt(k));
        // A document without objects lists no colour specification.
        for (int32_t j = 0, jn = reader.HasObjects() ? reader.GetColorSpecTypeCount() : 0; j < jn; ++j) {
            HLDataBase type;
            type.FromText(reader.GetColorSpecType(j));
            HLString name = spec.GetBaseName();
            for (const char* key : {"Name", "Model"}) {
                HLString part = type.GetString(key, HLString());
                if (!part.IsEmpty())
                    name += "-" + HLMakeChartFileNamePart(part);
            }
            HLFileSpec named(spec);
            named.SetBaseName(name + inks);
            reader.SelectColorSpecTypeAt(j);
            HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
            HLArray<HLMatrix> data = reader.GetData();
            for (int32_t m = 0, mn = data.GetCount(); m < mn; ++m)
                chart->AppendData(data.GetAt(m));
            chart->MergeKeywords(&reader.GetDataBase());
            chart->SetFileSpec(named);
            chart->cxfSource_.Set(new HLCxFReader(reader), true);
            charts.Add(chart);
        }
    }
    return charts;
}

void HLColorChart::ReadPDF(const HLFileSpec& spec)
{
    using namespace HLColorChartSourcesLocal;
    using namespace HLColorTypes;
    HLArray<HLObjectPtr<HLColorChart>> charts = HLReadPDFSpectralCharts(spec);
    if (charts.GetCount() > 0) {
        const HLColorChart& first = *charts.GetAt(0);
        data_ = first.data_;
        keywords_.Set(new HLDataBase(*first.keywords_), true);
        cxfSource_ = first.cxfSource_;
        for (int32_t i = 1, n = charts.GetCount(); i < n; ++i)
            AppendChart(*charts.GetAt(i), 1);
        spec_ = spec;
        spec_.SetExtension("cxf");
        return;
    }
    cxfSource_.Release();
    RequirePDF(gPDFHandlers.spots != nullptr);
    HLArray<HLString> names;
    HLArray<HLVector> colors;
    gPDFHandlers.spots(spec, names, colors);
    const int32_t count = names.GetCount();
    // One type when every colour has it, else 'Lab '.
    HLColorType type = count > 0 ? colors.GetAt(0).GetColorType() : kLab;
    for (int32_t i = 1; i < count; ++i)
        if (colors.GetAt(i).GetColorType() != type)
            type = kLab;
    if (type == 0)
        type = kLab;
    HLMatrix matrix(HLColorTypeChannels(type), count, type);
    for (int32_t i = 0; i < count; ++i) {
        const HLVector& color = colors.GetAt(i);
        matrix.SetCol(i, HLColorConvert(type, color));
        HLString name = names.GetAt(i);
        if (color.GetColorType() != type)
            name += "[" + HLColorSpaceName(color.GetColorType()) + "]";
        SetSampleValue(kHLSampleName, i, name);
    }
    AddData(matrix, false);
}
