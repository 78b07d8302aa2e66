// Helpers on the byte-stream side of PDF objects.
#pragma once
#include <cstdint>
#include <vector>

#include "HLCore/HLString.h"

class HLStream;

// Reads forward until the last bytes read equal the pattern: true with the stream just after
// them, false when the data end first. Nothing is given back; an empty pattern is found at once.
bool PDFFindInStream(HLStream* stream, const HLString& pattern);
// Reads up to count more bytes onto the end of bytes; how many came (0 at the end of the data).
uint32_t PDFReadAppend(HLStream* stream, std::vector<uint8_t>& bytes, uint32_t count);

class PDFDoc;
class PDFObj;

// The size of the data as the stream stores them: its Length, or for data made in memory the
// size of their source; -1 when it cannot be told. PDF error for a value that is not a stream.
int64_t PDFStoredSize(const PDFObj& value);
// A new indirect stream object of the document holding its own copy of the bytes, Length -1 (the
// writer puts in the real one), with compress a Filter FlateDecode applied when the document is
// written. ArgErr without a document.
PDFObj PDFNewStreamFromMemory(PDFDoc* doc, const void* bytes, int32_t count, bool compress);
// The data a file specification of a document points to: the decoded data of its embedded file
// ("F", else "DOS", else "Unix" of "EF"), or the file on disk its "F", "DOS" or "Unix" string
// names (the first naming a regular file; backslashes become "/"; a relative path is taken in
// the folder of the document's file when it has one). Null when nothing opens. PtrInvalid for an
// object without a document.
HLStream* PDFOpenFileSpecStream(const PDFObj& fileSpec);
