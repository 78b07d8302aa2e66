// Chains of stream filters for the Filter and DecodeParms entries of PDF streams: a decode chain
// that reads stored bytes and yields plain data, an encode chain that takes plain data and writes
// the stored bytes. The built-in ASCII filters are made directly; Flate, LZW, the predictors,
// DCT and JPX are modules of the module manager. Every stream or filter returned carries one
// reference for the caller.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

class HLFilter;
class HLStream;

// The value under the key of a dictionary or stream, null when absent; with useAbbreviations
// an absent key is looked up under its inline-image abbreviation.
PDFObj PDFGetImageKey(const PDFObj& dict, PDFName key, bool useAbbreviations);
// The inline-image abbreviation of an image key, or the key itself.
PDFName PDFGetImageKeyAbbreviation(PDFName key);

// The parameters of element i of a Filter array of n elements (n 1 for a single name): element i
// of an array, else the parameters themselves when n is 1, else null.
PDFObj PDFFilterParams(const PDFObj& params, int32_t i, int32_t n);

// The decoding stage of a full or abbreviated filter name, without inner stream. An unknown name
// gives null, or with raise PDF error 17 "Filter not available: <name>"; a module that cannot be
// made raises CreateObjectErr whatever raise says.
HLFilter* PDFCreateDecodeFilter(PDFName name, bool raise);
// The decoding stage over the input (when given; adopted when asked), with a PredictorDecode
// stage over it when the parameters of a Flate or LZW stage are a non-empty dictionary. Null
// when the name is unknown and raise is off. On null or an error the caller keeps its
// reference to the input. An output limit above 0 replaces the bound a Flate, LZW or RunLength
// stage takes from its own input.
HLStream* PDFAddDecodeFilter(PDFName name, const PDFObj& params, HLStream* input, bool adopt, bool raise,
                             bool decoderOption, int64_t outputLimit = 0);
// The stream that yields the decoded data of input: the input itself for a null Filter, else the
// outermost stage, the stages in array order. The chain takes over the caller's reference to the
// input; on null (a stage not available with raise off) or an error the caller keeps it. A
// Filter of another kind is PDF error 14 "pdfErrBadFilterName". With the stored size of the
// input known (0 or more), every stage of a chain of several is bounded by the decode limit of
// that size, so that the stages' bounds do not multiply.
HLStream* PDFBuildDecodeChain(HLStream* input, const PDFObj& filter, const PDFObj& params, bool decoderOption,
                              bool raise, int64_t encodedSize = -1);
// The encoding stage of a filter name ("ASCIIHexDecode", "FlateDecode", "DCTDecode",
// "JPXDecode" and their abbreviations); null or PDF error 17 for the others as above.
HLFilter* PDFCreateEncodeFilter(PDFName name, bool raise);
// The stream to write plain data to so that output receives the data encoded as Filter says:
// output itself for a null Filter. DCT and JPX encoders are set up from the dictionary.
// Reference handling and errors as for the decode chain. The
// outermost stage must be flushed (HLFilter::Flush) after the last byte.
HLStream* PDFBuildEncodeChain(HLStream* output, const PDFObj& filter, const PDFObj& dict, bool raise);

// Whether the module manager makes an instance of the class that answers the cast to its name.
bool PDFFilterClassAvailable(const HLString& className);
// Whether all eight filter modules of the PDF code can be made.
bool PDFCheckRequiredFilters();
// The most that decoding may yield for a stored size, with the current decode-limit settings.
int64_t PDFDecodeLimit(int64_t size);

// Image dictionaries and inline images.
// Stores the value under the key; with useAbbreviations under the key's abbreviation instead
// when the dictionary holds that already. A null value removes the entry.
void PDFSetImageKey(PDFObj dict, PDFName key, const PDFObj& value, bool useAbbreviations);
// The inline colour-space names G, RGB and CMYK as new name objects of their device spaces; an
// array beginning with I gets Indexed as its element 0 in place (every holder of the array sees
// it); anything else as it is.
PDFObj PDFExpandInlineColorSpace(const PDFObj& colorSpace);
// Hands width, height (inline keys allowed), channel count, colour type and quality
// ("_HL_DCTQUALITY", default 90) of the image to a "DCTEncode" stage; false, with nothing
// handed over, when one of the first four is 0 or the stage is no DCTEncode. The channel count
// of a missing colour space or an unknown family raises.
bool PDFSetupDCTEncoder(HLFilter* encoder, const PDFObj& image);
// The same for a "JPXEncode" stage, the quality always 90.
bool PDFSetupJPXEncoder(HLFilter* encoder, const PDFObj& image);
// Tells a "JPXDecode" stage (the outermost of a decode chain) what the image dictionary needs:
// Width, Height, the components of its ColorSpace and whether SMaskInData keeps the opacity
// channels. False, and nothing told, for any other stream. Raises nothing.
bool PDFSetupJPXDecoder(HLStream* decoder, const PDFObj& image);
