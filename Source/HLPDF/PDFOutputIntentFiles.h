// Output intents of PDF files on disk: the output-intent profile of a file, the test whether a
// file is a PDF/X document with an embedded profile, and the check of the profiles an image or
// a PDF file carries against installed profiles that are expected.
#pragma once

#include "HLCore/HLString.h"

class HLDataBase;
class HLFileSpec;
class HLProfileFileSpec;
class HLReport;

// Empties the spec; for a PDF file (by its type, else its first bytes) opens the document with
// the password and runs PDFGetOutputIntentProfile on it without copy stream. Other files leave
// the spec empty. A locked document whose password is not accepted is PDF error 22; the
// password goes to the document only.
void PDFGetOutputIntentProfileFromFile(const HLFileSpec& file, HLProfileFileSpec& spec, bool openListProfile,
                                       HLReport* report, const HLString& password);

// True when the document information has "GTS_PDFXVersion" and a GTS_PDFX output intent (of Type
// OutputIntent; any of them, not only the first) embeds a DestOutputProfile.
bool PDFIsPDFXWithProfile(const HLFileSpec& file);

// For each expectation (key "EmbeddedProfile" or "OutputIntent", value the file name of an
// installed profile, matched ignoring ASCII case) compares the description of the expected
// profile with the profile embedded in the image (Photoshop, JPEG, TIFF by the spec's type)
// or the output-intent profile of the PDF file, and stores a message under the key when they
// differ: "No embedded profile", "Embedded profile: <description>", "No Output intent",
// "Output intent: <description>". A passed check, an expectation without installed profile that
// finds nothing, and files of other types store nothing. FormatErr when no image class reads the
// file's type.
void PDFCheckEmbeddedProfiles(const HLFileSpec& file, const HLDataBase& expectations, HLDataBase& results);
