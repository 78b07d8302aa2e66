/*
 * Builds PDF objects from ICC profiles, and ICC monitor profiles from calibrated PDF colour
 * spaces. In the first direction a profile is loaded from its file spec, checked for a suitable
 * colour space, turned into bytes and wrapped in a stream, an array or a reference dictionary
 * owned by the document; an unsuitable profile gives a null object, not an error. In the other
 * direction the CalRGB and CalGray makers read the space's dictionary, fill in defaults and share
 * one routine that sets the tags and derives the name. The gray maker also needs a conversion
 * function, connected beforehand and held in an atomic pointer.
 */
#include "HLPDF/PDFColorSpaceMakers.h"

#include <atomic>

#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLDateTime.h"
#include "HLCore/HLEncryption.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLDevices/HLICCProfileMntr.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNameCache.h"
#include "HLPDF/PDFNames.h"
#include "HLTools/HLMD5.h"

namespace PDFColorSpaceMakersLocal {

using HLColorTypes::kCMYK;
using HLColorTypes::kGray;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

constexpr const char* kMakersSource = "Source/HLPDF/PDFTools";

// Null until PDFConnectGrayProfileConversion sets it. It is atomic, so connecting and converting
// may happen on different threads.
std::atomic<PDFGrayProfileConversion> gGrayConversion{nullptr};

bool IsDeviceType(HLColorType type)
{
    return type == kCMYK || type == kGray || type == kRGB;
}

PDFObj DocName(PDFDoc* doc, const char* text)
{
    PDFObj name;
    doc->NewName(name, false, doc->GetName(text), true);
    return name;
}

PDFObj DocInt(PDFDoc* doc, int32_t value)
{
    PDFObj number;
    doc->NewInt(number, false, value);
    return number;
}

PDFObj HexString(PDFDoc* doc, const uint8_t* bytes, int32_t count)
{
    HLArray<uint8_t> data;
    for (int32_t i = 0; i < count; ++i)
        data.Add(bytes[i]);
    PDFObj text;
    doc->NewString(text, false, data);
    // The digest and version strings are raw binary, so they are marked to be written as hex
    // digits.
    text.SetHexString(true);
    return text;
}

// A new indirect stream over a copy of the buffer's bytes, handed over unencoded.
PDFObj NewStreamFrom(PDFDoc* doc, HLBuffer* bytes, const PDFObj& dict)
{
    // Rewound here as well, so the stream does not depend on where the caller left the buffer's
    // position.
    bytes->Seek(0, kHLSeekStart);
    PDFObj stream;
    doc->NewStream(stream, true, bytes, false, 0, false, dict, false, PDFObj(), -1, true);
    return stream;
}

// The file spec's profile with a reference for the caller; null when it has none or its file cannot
// be read as a profile.
HLObjectPtr<HLICCProfile> ProfileOf(HLProfileFileSpec& spec)
{
    // A read error becomes a null pointer, which the makers turn into a null object for their
    // caller.
    try {
        return HLObjectPtr<HLICCProfile>(spec.GetProfile(), true);
    } catch (const HLError&) {
        return HLObjectPtr<HLICCProfile>();
    }
}

// The profile serialised into a new memory buffer.
HLObjectPtr<HLBuffer> Serialised(HLICCProfile* profile)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    profile->Write(buffer.GetPtr(), 0, true, true);
    buffer->Seek(0, kHLSeekStart);
    return buffer;
}

// The bytes of the profile's file when it can be opened, else the profile serialised.
HLObjectPtr<HLBuffer> ProfileBytes(HLProfileFileSpec& spec, HLICCProfile* profile)
{
    // The file's own bytes are preferred because the checksum in ProfileReference is taken over
    // them; a profile written anew from memory could differ from its file.
    if (spec.HasFileName() && HLFileExists(spec)) {
        try {
            // The buffer is local to the try block, so a failure halfway discards the bytes read
            // so far and the fallback starts clean.
            HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
            file->Open(1);
            HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
            uint8_t block[1024];
            for (;;) {
                uint32_t got = 0;
                file->Read(block, sizeof block, &got);
                // Only a read of zero bytes ends the file; shorter blocks are written with the
                // count that arrived.
                if (got == 0)
                    break;
                buffer->Write(block, got, nullptr);
            }
            file->Close();
            buffer->Seek(0, kHLSeekStart);
            return buffer;
        } catch (const HLError&) {
            // Unreadable after all: fall back to the profile in memory.
        }
    }
    return Serialised(profile);
}

// The n-colour profile's reference dictionary.
PDFObj ProfileReference(PDFDoc* doc, HLProfileFileSpec& spec, HLICCProfile* profile, HLBuffer* bytes)
{
    uint32_t size = 0;
    const uint8_t* data = bytes->GetData(&size);
    uint8_t digest[16];
    MD5Context context;
    MD5Init(&context);
    // The digest covers the plain profile bytes, not their encoded form in the stream.
    MD5Update(&context, data, size);
    MD5Final(digest, &context);
    const uint32_t version = profile->GetHeader()->version;
    // Split by shifts, highest byte first, whatever the machine's byte order: 0x04200000 gives the
    // hex string 04200000.
    const uint8_t versionBytes[4] = {static_cast<uint8_t>(version >> 24), static_cast<uint8_t>(version >> 16),
                                     static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(version)};

    PDFObj embeddedDict;
    doc->NewDict(embeddedDict, false, 1);
    embeddedDict.Set(PDFPredefinedName(kPDFName_Filter), DocName(doc, "FlateDecode"));
    const PDFObj embedded = NewStreamFrom(doc, bytes, embeddedDict);
    // The profile hangs several levels deep: the URLs array holds the file specification, its EF
    // entry holds this dictionary, and F in it is the embedded stream.
    PDFObj ef;
    doc->NewDict(ef, false, 1);
    ef.Set(PDFPredefinedName(kPDFName_F), embedded);
    PDFObj fileSpec;
    doc->NewDict(fileSpec, true, 3);
    PDFObj fileSpecType;
    doc->NewName(fileSpecType, false, PDFCachedName(kPDFCached_Filespec), true);
    fileSpec.Set(PDFPredefinedName(kPDFName_Type), fileSpecType);
    PDFObj fileName;
    // A profile without a file is named by its description, so the entry is present either way.
    doc->NewString(fileName, false, spec.HasFileName() ? spec.GetFileName() : profile->GetDescription());
    fileSpec.Set(PDFPredefinedName(kPDFName_F), fileName);
    fileSpec.Set(PDFCachedName(kPDFCached_EF), ef);
    PDFObj urls;
    doc->NewArray(urls, false, 1);
    urls.SetAt(0, fileSpec);

    PDFObj result;
    doc->NewDict(result, false, 6);
    PDFObj description;
    doc->NewString(description, false, profile->GetDescription());
    result.Set(doc->GetName("ProfileName"), description);
    result.Set(doc->GetName("CheckSum"), HexString(doc, digest, 16));
    PDFObj space;
    doc->NewString(space, false, HLColorSpaceName(profile->GetColorSpace()));
    result.Set(doc->GetName("ProfileCS"), space);
    result.Set(doc->GetName("ICCVersion"), HexString(doc, versionBytes, 4));
    result.Set(doc->GetName("URLs"), urls);
    // The cast gives null both for a missing tag and for a tag of another class; the colorant
    // names are then left out and the other five entries stand alone.
    if (auto* table = dynamic_cast<HLColorantTableTag*>(profile->FindTag(HLICCSig("clrt"), true))) {
        const int32_t count = table->GetCount();
        PDFObj names;
        doc->NewArray(names, false, count);
        for (int32_t i = 0; i < count; ++i)
            names.SetAt(i, DocName(doc, table->GetName(i).GetCString()));
        result.Set(doc->GetName("ColorantTable"), names);
    }
    return result;
}

// The three values of an array entry, or the default when the entry is absent or null.
// The entry of the dictionary, null when absent or when there is no dictionary.
PDFObj DictEntry(const PDFObj& dict, int32_t key)
{
    return dict.GetKind() == kPDFDictionary ? dict.Get(PDFPredefinedName(key)).Resolve() : PDFObj();
}

// Only a null entry gives the fallback. The white point's caller passes an empty vector for it and
// tells a missing entry by the dimension.
HLVector Triple(const PDFObj& dict, int32_t key, HLColorType type, const HLVector& fallback)
{
    const PDFObj value = DictEntry(dict, key);
    if (value.IsNull())
        return fallback;
    HLVector out(3, type);
    for (int32_t i = 0; i < 3; ++i)
        out[i] = value.GetAt(i).GetReal();
    return out;
}

// The dictionary of a calibrated space: element 1 of the array.
PDFObj CalibratedDict(const PDFObj& space)
{
    // A space given as a bare name has no dictionary. The null object returned then makes the
    // entry lookups null as well, so the defaults apply.
    const PDFObj array = space.Resolve();
    return array.GetKind() == kPDFArray ? array.GetAt(1).Resolve() : PDFObj();
}

// Sets the tags every calibrated space's profile has and names it prefix + the identifier: the
// 32-bit wrap-around sum of the text hashes of gamma, blue, green and red as given.
HLObjectPtr<HLICCProfileMntr> CalibratedProfile(const char* prefix, const HLVector& red, const HLVector& green,
                                                const HLVector& blue, const HLVector& setRed, const HLVector& setGreen,
                                                const HLVector& setBlue, const HLVector& gamma)
{
    const uint32_t sum = HLStringHash37(gamma.ToString()) + HLStringHash37(blue.ToString()) +
                         HLStringHash37(green.ToString()) + HLStringHash37(red.ToString());
    HLString name;
    // Padded to eight digits, so names have one length per prefix: a sum of 0x1a2b gives
    // CalRGB-00001a2b. The cast matches the format where long is wider than 32 bits.
    name.Format("%s%08lx", prefix, static_cast<unsigned long>(sum));
    HLObjectPtr<HLICCProfileMntr> profile(new HLICCProfileMntr(), true);
    // The profile gets the adapted colorants, while the name above was hashed from the given ones.
    profile->SetColorants(setRed, setGreen, setBlue);
    profile->SetTRCsFromGammas(gamma);
    profile->SetMediaWhitePoint(HLMakeD50White(), true);
    profile->SetDescription(name);
    profile->SetName(name);
    return profile;
}

// One XYZ axis at 100, so Primary(1) is (0, 100, 0). The three together are the identity matrix on
// the 0 to 100 scale, the default when a space has no Matrix.
HLVector Primary(int32_t channel)
{
    HLVector out(3, kXYZ);
    out[channel] = 100;
    return out;
}

}  // namespace PDFColorSpaceMakersLocal

// Gives a null object for other types. It needs no document, since the names are predefined ones.
PDFObj PDFMakeDeviceColorSpace(HLColorType type)
{
    int32_t number = 0;
    if (type == HLColorTypes::kCMYK)
        number = kPDFName_DeviceCMYK;
    else if (type == HLColorTypes::kGray)
        number = kPDFName_DeviceGray;
    else if (type == HLColorTypes::kRGB)
        number = kPDFName_DeviceRGB;
    else
        return PDFObj();
    return PDFObj::MakeName(PDFPredefinedName(number), true);
}

PDFObj PDFMakeICCBasedColorSpace(PDFDoc* doc, HLProfileFileSpec& spec, HLColorType wanted)
{
    using namespace PDFColorSpaceMakersLocal;
    // Without a document nothing could own what is made: refused like the profile objects.
    if (!doc)
        HLRaise(ArgErr, nullptr, kMakersSource, 865);
    HLObjectPtr<HLICCProfile> profile = ProfileOf(spec);
    // A device link joins two devices and describes no single colour space, so it cannot stand
    // behind an ICCBased space.
    if (!profile.IsValid() || profile->GetDeviceClass() == HLICCSig("link"))
        return PDFObj();
    const HLColorType type = profile->GetColorSpace();
    // A wanted type of zero accepts each of the three device types; otherwise the profile must
    // match, so asking for CMYK with an RGB profile gives a null object.
    if ((wanted && wanted != type) || !IsDeviceType(type))
        return PDFObj();
    PDFObj dict;
    doc->NewDict(dict, false, 5);
    dict.Set(doc->GetName("N"), DocInt(doc, HLColorTypeChannels(type)));
    // Cannot be null here, because the type has passed IsDeviceType, which accepts the same three
    // types.
    dict.Set(doc->GetName("Alternate"), PDFMakeDeviceColorSpace(type));
    dict.Set(doc->GetName("Filter"), DocName(doc, "FlateDecode"));
    // Taken from the profile in memory, unlike PDFMakeICCProfileObject, which prefers the bytes of
    // the file.
    HLObjectPtr<HLBuffer> bytes = Serialised(profile.GetPtr());
    const PDFObj stream = NewStreamFrom(doc, bytes.GetPtr(), dict);
    PDFObj array;
    doc->NewArray(array, true, 2);
    array.SetAt(0, DocName(doc, "ICCBased"));
    array.SetAt(1, stream);
    return array;
}

PDFObj PDFMakeICCProfileObject(PDFDoc* doc, HLProfileFileSpec& spec)
{
    using namespace PDFColorSpaceMakersLocal;
    if (!doc)
        HLRaise(ArgErr, nullptr, kMakersSource, 865);
    HLObjectPtr<HLICCProfile> profile = ProfileOf(spec);
    if (!profile.IsValid())
        return PDFObj();
    const HLColorType type = profile->GetColorSpace();
    const bool device = IsDeviceType(type);
    // Device profiles become a plain stream and n-colour profiles a reference dictionary; other
    // colour spaces have no form here and give a null object.
    if (!device && !HLIsMultiColorType(type))
        return PDFObj();
    HLObjectPtr<HLBuffer> bytes = ProfileBytes(spec, profile.GetPtr());
    if (!device)
        return ProfileReference(doc, spec, profile.GetPtr(), bytes.GetPtr());
    PDFObj dict;
    doc->NewDict(dict, false, 2);
    dict.Set(doc->GetName("Filter"), DocName(doc, "FlateDecode"));
    dict.Set(doc->GetName("N"), DocInt(doc, HLColorTypeChannels(type)));
    return NewStreamFrom(doc, bytes.GetPtr(), dict);
}

HLICCProfileMntr* PDFMakeCalRGBProfile(const PDFObj& calRGB)
{
    using namespace PDFColorSpaceMakersLocal;
    const PDFObj dict = CalibratedDict(calRGB);
    // These stand when Matrix is absent; a given matrix overwrites all nine components.
    HLVector red = Primary(0), green = Primary(1), blue = Primary(2);
    const PDFObj matrix = DictEntry(dict, kPDFName_Matrix);
    if (!matrix.IsNull()) {
        // Checked before the loop, so no element past the end is read; elements after the ninth
        // are ignored.
        if (matrix.GetArraySize() < 9)
            PDFRaiseError(kPDFErrExpectedNumber, "pdfErrExpectedNumber", nullptr, 0);
        // Three consecutive numbers make one primary: element 5 (p = 1, i = 2) is green's Z. The
        // factor 100 brings PDF's scale, with white at Y = 1, to the one used here: 0.9505 becomes
        // 95.05.
        HLVector* primaries[3] = {&red, &green, &blue};
        for (int32_t p = 0; p < 3; ++p)
            for (int32_t i = 0; i < 3; ++i)
                (*primaries[p])[i] = 100 * matrix.GetAt(3 * p + i).GetReal();
    }
    const HLVector gamma = Triple(dict, kPDFName_Gamma, kRGB, HLVector(3, kRGB, 1, 1, 1));
    // The colorants of a profile are relative to D50: primaries given for another white are
    // adapted to it, so that they add up to D50. The identifier keeps hashing the given ones.
    HLVector setRed = red, setGreen = green, setBlue = blue;
    const HLVector white = Triple(dict, kPDFName_WhitePoint, kXYZ, HLVector());
    // Without a white point the primaries are stored as given. The test for a positive Y also
    // keeps the division below from dividing by zero.
    if (white.GetDim() == 3 && white.At(1) > 0) {
        HLVector sourceWhite = white;
        // Scales the white to Y = 100 like the primaries: (0.9505, 1, 1.089) becomes (95.05, 100,
        // 108.9).
        for (int32_t i = 0; i < 3; ++i)
            sourceWhite[i] = 100 * white.At(i) / white.At(1);
        HLWhiteXYZTrafo adaptation(sourceWhite, HLMakeD50White(), HLAdaptationMethods::kBradford);
        // An adapted primary may fall outside the usual range, for example slightly below zero;
        // cutting it off would spoil the sum at D50.
        adaptation.SetClipping(false);
        setRed = adaptation.DoTrafo(red);
        setGreen = adaptation.DoTrafo(green);
        setBlue = adaptation.DoTrafo(blue);
    }
    HLObjectPtr<HLICCProfileMntr> profile =
        CalibratedProfile("CalRGB-", red, green, blue, setRed, setGreen, setBlue, gamma);
    // A constant date, so the profile does not depend on when it was made and the same space gives
    // the same header date each time.
    profile->SetDate(HLDateTime(2010, 2, 25, 17, 47, 0));
    // The local pointer gives up its reference on return; this one is for the caller, who has to
    // release it.
    profile->AddRef();
    return profile.GetPtr();
}

HLICCProfileMntr* PDFMakeCalGrayProfile(const PDFObj& calGray)
{
    using namespace PDFColorSpaceMakersLocal;
    const PDFObj dict = CalibratedDict(calGray);
    const PDFObj gammaValue = DictEntry(dict, kPDFName_Gamma);
    // Gray has a single gamma number, not three. It is used for all three channels below, with 1
    // as the default.
    const double g = gammaValue.IsNull() ? 1.0 : gammaValue.GetReal();
    const HLVector red = Primary(0), green = Primary(1), blue = Primary(2);
    // The primaries are the same for each gray space, so the identifier in the name varies with
    // the gamma alone.
    HLObjectPtr<HLICCProfileMntr> profile =
        CalibratedProfile("CalGray-", red, green, blue, red, green, blue, HLVector(3, kRGB, g, g, g));
    // Loaded once, so the pointer tested is the pointer called even if another thread exchanges it
    // in between.
    const PDFGrayProfileConversion convert = gGrayConversion.load();
    if (!convert)
        HLRaise(NotFound, "gray profile conversion", kMakersSource, 905);
    convert(profile.GetPtr());
    // Taken only after the conversion, so an error raised there leaves no extra reference and the
    // local pointer frees the profile.
    profile->AddRef();
    return profile.GetPtr();
}

PDFGrayProfileConversion PDFConnectGrayProfileConversion(PDFGrayProfileConversion conversion)
{
    // Returns the previous function, so a caller can put it back later. Passing null disconnects
    // it, and PDFMakeCalGrayProfile then raises NotFound.
    return PDFColorSpaceMakersLocal::gGrayConversion.exchange(conversion);
}
