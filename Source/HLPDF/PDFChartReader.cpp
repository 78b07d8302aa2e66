/*
 * Two functions gather chart data from a PDF file, and a third registers them with the chart code.
 * Each reader empties the caller's arrays, opens the document anew and walks it: the first from
 * the catalog through the output intents to the SpectralData streams, the second through PDFInfo's
 * analysis. No state is kept between calls.
 */
#include "HLPDF/PDFChartReader.h"

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFInfo.h"

namespace {

constexpr const char* kSource = "Source/HLPDF/PDFChartReader";

// The document of the file, opened for lazy reading from it.
HLObjectPtr<PDFDoc> OpenDocument(const HLFileSpec& spec)
{
    HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    doc->Open(file.Get(), false, false, false);
    return doc;
}

// The entry of a dictionary after resolving; null for a value of another kind.
PDFObj DictEntry(const PDFObj& value, PDFName key)
{
    // Both the value and the entry found are resolved, so callers can compare kinds directly
    // without looking for references.
    PDFObj dict = value.Resolve();
    return dict.GetKind() == kPDFDictionary ? dict.Get(key).Resolve() : PDFObj::GetNull();
}

}  // namespace

void PDFReadChartSpectralData(const HLFileSpec& spec, HLArray<HLString>& texts)
{
    // Emptied before the file is opened, so an early return or a raised error does not leave an
    // earlier file's texts behind.
    texts.RemoveAll();
    HLObjectPtr<PDFDoc> doc = OpenDocument(spec);
    // Stream data of a locked document would be ciphertext.
    doc->CheckReadable(kSource, 40);
    PDFObj intents = DictEntry(doc->GetRoot(), doc->GetName("OutputIntents"));
    if (intents.GetKind() != kPDFArray)
        return;
    PDFName spectralData = doc->GetName("SpectralData");
    HLObjectPtr<HLBuffer> bytes(new HLBuffer(), true);
    for (int32_t i = 0, n = intents.GetArraySize(); i < n; ++i) {
        PDFObj data = DictEntry(intents.GetAt(i), spectralData);
        if (data.GetKind() != kPDFDictionary)
            continue;
        for (int32_t p = data.GetFirstKeyPos(); data.IsValidKeyPos(p); p = data.GetNextKeyPos(p)) {
            // A stream that cannot be decoded ends the whole read. If the third one fails, the
            // first two texts are already in the caller's array.
            if (!PDFInfo::CopyDecodedStream(data.GetValueAt(p), *bytes))
                PDFRaiseError(kPDFErrFilterNotAvailable, "Filter not available", kSource, 55);
            texts.Add(bytes->GetString());
        }
    }
}

void PDFReadChartSpotColors(const HLFileSpec& spec, HLArray<HLString>& names, HLArray<HLVector>& colors)
{
    names.RemoveAll();
    colors.RemoveAll();
    HLObjectPtr<PDFDoc> doc = OpenDocument(spec);
    PDFInfo info;
    info.Analyse(doc.Get(), false);
    const HLChannelNames& spots = info.GetSpotColors();
    for (int32_t i = 0, n = spots.GetCount(); i < n; ++i) {
        HLVector color;
        info.GetSpotColorValue(color, spots.GetName(i), HLColorTypes::kLab,
                               PDFInfo::kFromDeviceNColorants | PDFInfo::kFromSeparations | PDFInfo::kFromDeviceN, false);
        names.Add(spots.GetName(i));
        // Added in step with the name, whatever the colour call left in the vector, so names[i]
        // and colors[i] belong together.
        colors.Add(color);
    }
}

void PDFConnectChartReader()
{
    HLConnectChartPDF({PDFReadChartSpectralData, PDFReadChartSpotColors});
}
