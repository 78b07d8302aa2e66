// Engine vectors as PDF arrays of numbers and back, and small helpers the PDF tools share.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFObj.h"

class PDFDoc;
class PDFRandomByteSource;

// A new array of the document (a new indirect object when asked) whose element i is a real
// holding value i of the vector, rounded to single precision. ArgErr without a document.
void PDFMakeRealArray(PDFObj& out, PDFDoc* doc, const HLVector& values, bool indirect);
// The numbers of the array as a vector of colour type 0; PDF error 2 "pdfErrExpectedNumber" for
// an element that is no number, the error of the array accessors for a value that is no array.
void PDFArrayToVector(HLVector& out, const PDFObj& array);
// One direct real per vector value, in order, in a list of exactly that many elements.
HLArray<PDFObj> PDFVectorToObjArray(const HLVector& values);
// True when every character is an ASCII digit 0 to 9; true for the empty text.
bool HLIsAllDigits(const HLString& text);
// Fills the 16 bytes of a random (version 4) UUID from the caller's source.
void PDFFillUUIDBytes(uint8_t bytes[16], PDFRandomByteSource& source);
