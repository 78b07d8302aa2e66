// The PDF code's rows of the load-time table: the shared null values and an object of the tools;
// its connection hands the charts the PDF readers and the filters the image codecs.
#include "HLCore/HLObject.h"
#include "HLCore/HLStatics.h"
#include "HLPDF/PDFChartReader.h"
#include "HLPDF/PDFImageCodecs.h"
#include "HLPDF/PDFObj.h"

// Rows 23-25: the shared null values of the PDF objects and an object of the PDF tools.
constinit HLNoDestroy<PDFObj> gHLPDFNull1;
constinit HLNoDestroy<PDFObj> gHLPDFNull2;
constinit HLObject* gHLPDFToolsObject = nullptr;

const PDFObj& HLGetPDFNull(int32_t index)
{
    return index == 0 ? gHLPDFNull1.value : gHLPDFNull2.value;
}

namespace {

constinit const HLStaticsRow kPDFRows[] = {
    {23, [] {}, [] { gHLPDFNull1.value = PDFObj(); }},
    {24, [] {}, [] { gHLPDFNull2.value = PDFObj(); }},
    {25, [] {}, [] {
         // Released without the holder's count check.
         HLObject* object = gHLPDFToolsObject;
         gHLPDFToolsObject = nullptr;
         if (object)
             object->Release();
     }},
};

// At load: the charts get the PDF readers, the filter modules the image codecs.
void PDFConnectAtLoad()
{
    PDFConnectChartReader();
    PDFAddImageCodecModules();
}

}  // namespace

extern const HLStaticsArea kHLPDFStatics;
constinit const HLStaticsArea kHLPDFStatics = {kPDFRows, static_cast<int32_t>(sizeof kPDFRows / sizeof kPDFRows[0]),
                                               PDFConnectAtLoad};
