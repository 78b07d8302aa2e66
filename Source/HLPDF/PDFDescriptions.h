// One-line texts for people that describe PDF colour spaces in reports and dumps.
#pragma once

#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFObj.h"

// The family and its parameters, for example "Indexed (DeviceRGB)", "Lab (WhitePoint [0.9642 1
// 0.8249], Range [-128 127 -128 127])", "ICCBased (4 channels, DeviceCMYK)", "DeviceN
// (Cyan+Orange, DeviceCMYK, attributes NChannel)", "Separation (Spot 1, DeviceCMYK)". With
// profile, an ICCBased space at the top level also names its profile's description (left out
// when the profile cannot be read). "Invalid color space" for a value that is neither a name nor
// an array; a family element that is no name or an ICCBased stream without N raise PDF errors.
HLString PDFDescribeColorSpace(const PDFObj& colorSpace, bool withProfile);

// The number with its digits in groups of three separated by ".": 0, 5, 1.000, 1.234.567, -1.500.
HLString FormatGroupedNumber(int64_t n);

// The kind name of a PDF object kind code: "null", "int", "real", "bool", "name", "string",
// "dict", "array", "stream" (0-8), "ref" (15), "unknown" for every other code.
HLString PDFGetObjectKindName(uint32_t kind);

// The numeric values of a content-stream operator's operands, as a vector without colour type.
// An expected count other than -1 that differs from the operand count raises the PDF error
// "Wrong number of arguments for operator"; an operand that is no number raises the expected-
// number error.
HLVector PDFOperandsToVector(const HLArray<PDFObj>& operands, int32_t expected);
