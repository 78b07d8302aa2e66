// Names of the PDF tools that have no predefined slot: one process-wide cache of slots, each
// filled on first use from the global name table and compared by identity afterwards. A slot
// only ever changes from null to the global table's name of its text, so two threads filling it
// at once store the same pointer. PDFResetNames empties the cache with the global table.
#pragma once
#include <cstdint>

#include "HLPDF/PDFNames.h"

// The numbers of the cached names (slot N of the cache holds name N). New names go at the end.
enum PDFCachedNameNumber : int32_t {
    kPDFCached_EF = 1,
    kPDFCached_DOS = 2,
    kPDFCached_Unix = 3,
    kPDFCached_UF = 4,
    kPDFCached_FDecodeParms = 5,
    kPDFCached_DCTEncode = 6,
    kPDFCached_FlateEncode = 7,
    kPDFCached_OutputIntents = 8,
    kPDFCached_OutputIntent = 9,
    kPDFCached_DestOutputProfile = 10,
    kPDFCached_DestOutputProfileRef = 11,
    kPDFCached_OutputCondition = 12,
    kPDFCached_OutputConditionIdentifier = 13,
    kPDFCached_RegistryName = 14,
    kPDFCached_GTS_PDFX = 15,
    kPDFCached_Annot = 16,
    kPDFCached_Annots = 17,
    kPDFCached_Popup = 18,
    kPDFCached_Text = 19,
    kPDFCached_Rect = 20,
    kPDFCached_Open = 21,
    kPDFCached_OpenAction = 22,
    kPDFCached_T = 23,
    kPDFCached_C = 24,
    kPDFCached_P = 25,
    kPDFCached_Subj = 26,
    kPDFCached_OCG = 27,
    kPDFCached_OCGs = 28,
    kPDFCached_OCMD = 29,
    kPDFCached_OCProperties = 30,
    kPDFCached_Order = 31,
    kPDFCached_ON = 32,
    kPDFCached_OFF = 33,
    kPDFCached_FormType = 34,
    kPDFCached_Author = 35,
    kPDFCached_Creator = 36,
    kPDFCached_Producer = 37,
    kPDFCached_Subject = 38,
    kPDFCached_Keywords = 39,
    kPDFCached_Trapped = 40,
    kPDFCached_Filespec = 41,
    kPDFCached_EmbeddedFile = 42,
    kPDFCached_URL = 43,
    kPDFCached_FS = 44,
};

constexpr int32_t kPDFCachedNameCount = 44;

// The text of cached name number N (1 to kPDFCachedNameCount); null outside.
const char* PDFCachedNameText(int32_t number);

// Cached name number N, interned in the global table on first use. ArgErr outside 1..count.
PDFName PDFCachedName(int32_t number);

// Empties every slot. Called by PDFResetNames while it holds PDFNameLock; nobody else calls it.
void PDFClearNameCacheLocked();
