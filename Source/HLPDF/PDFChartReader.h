// What colour charts read from PDF files: the CxF3 texts of the output intents' spectral data
// and the spot colours with their colours at full tint. The charts sit below the PDF code;
// PDFConnectChartReader hands them these readers at load.
#pragma once
#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLVector.h"

// The decoded text of every entry of every output intent's SpectralData dictionary, in document
// order (each whole copy under PDFInfo's whole-stream limit). PDF error 22 when the document
// needs a password.
void PDFReadChartSpectralData(const HLFileSpec& spec, HLArray<HLString>& texts);
// The analysed document's spot colours, sorted, each with its colour at full tint: in 'Lab '
// where one of its colour spaces gives it, else in the type its tint transform ends in.
void PDFReadChartSpotColors(const HLFileSpec& spec, HLArray<HLString>& names, HLArray<HLVector>& colors);
void PDFConnectChartReader();
