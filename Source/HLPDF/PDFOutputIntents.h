// The PDF/X output intent of a document: the first GTS_PDFX intent of the catalog's
// OutputIntents, its destination profile, and what was found written into a report.
#pragma once

#include "HLCore/HLString.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

class HLProfileFileSpec;
class HLReport;
class HLStream;
class PDFDoc;

// Stores the dictionary's entry under the report key as text: a string of more than two bytes
// that begins with the byte-order mark FE FF or FF FE decoded as UTF-16, any other string taken
// as Latin-1, both as UTF-8; a name as its text; another non-null value in PDF syntax (nothing
// when the dictionary has no document). Nothing without a report, for a value that is no
// dictionary, or for an absent or null entry.
void PDFReportDictEntry(const PDFObj& dict, PDFName key, const HLString& reportKey, HLReport* report);

// The installed-profile match of an output condition identifier: fills the file spec with the
// matching CMYK profile's file and returns true; with open, also returns the opened file as the
// profile's source (one reference for the caller). Null source when not opened.
using PDFOutputProfileListSearch = bool (*)(const HLString& identifier, bool open, HLProfileFileSpec& spec,
                                            HLStream** source);
// Installs the installed-profile match (null: none; no identifier then matches a profile) and
// returns the previous one.
PDFOutputProfileListSearch PDFSetOutputProfileListSearch(PDFOutputProfileListSearch search);

// Empties the profile file spec, then takes the first catalog OutputIntents element of Type OutputIntent and
// S GTS_PDFX: its embedded DestOutputProfile is read (decoded, bounded like every whole-stream
// copy) into a new profile the file spec holds, and copied into the copy stream when one is given. A
// DestOutputProfileRef is not opened: its profile counts as not found. Without either, the
// installed-profile match is asked, and a report gets the warning "Profile for Output Condition
// "<identifier>" not found" under "Warnings" when it finds nothing. With a report the intent's
// identifier, condition and info go to "PDFX.OutputConditionIdentifier", "PDFX.OutputCondition"
// and "PDFX.Info", and the profile's description, or "(not found)", to "PDFX.DestOutputProfile".
// Without such an intent nothing is written. Errors of the objects and of the profile reader
// pass on.
void PDFGetOutputIntentProfile(PDFDoc* doc, HLProfileFileSpec& spec, HLStream* copy, bool openListProfile,
                               HLReport* report);
