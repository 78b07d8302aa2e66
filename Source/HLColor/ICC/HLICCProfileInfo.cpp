/*
 * Moves the data that rides along in a profile: the option text of its 'Info' tag, its 'targ' text
 * and whole profiles embedded in a tag. Finding an end profile of a device link ties these
 * together: the shared profile list is searched first, under its mutex, and an embedded copy is
 * unpacked only when the list gave no usable file. An unpacked copy is installed in the colour
 * folder and the list is marked for a rescan, so that later lookups can find it by name.
 */
#include "HLColor/ICC/HLICCProfileInfo.h"

#include <cstring>
#include <string>

#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfileList.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLStream.h"
#include "HLCore/HLEncryption.h"

void HLWriteProfileInfoTag(HLICCProfile* profile, const HLDataBase& options, bool scramble)
{
    HLString text = options.ToText();
    if (scramble)
        HLScrambleString(text);
    profile->AddTextTag(kHLICCInfoTag, text);
}

HLDataBase HLReadProfileInfoTag(const HLICCProfile* profile, bool* scrambled)
{
    HLDataBase options;
    bool wasScrambled = false;
    // A missing tag and a tag that is no text tag both come out as null, so either one yields
    // empty options and a false scrambled flag.
    if (auto* tag = dynamic_cast<HLICCTextTag*>(profile->FindTag(kHLICCInfoTag, true))) {
        HLString text = tag->GetText();
        // The text is changed in place before it is parsed, and the return value is what the
        // caller learns as scrambled.
        wasScrambled = HLUnscrambleString(text);
        options.FromText(text);
    }
    if (scrambled)
        *scrambled = wasScrambled;
    return options;
}

HLString HLGetProfileInfoOption(const HLFileSpec& spec, const HLString& key, const HLString& def)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 2);
    return HLReadProfileInfoTag(profile.Get()).GetString(key, def);
}

void HLWriteProfileMeasurementText(const HLICCProfile& profile, const HLFileSpec& spec)
{
    const HLString text = profile.GetText(HLICCSig("targ"));
    // The replacement runs for an empty text too; only the write inside it is skipped.
    HLSafeReplaceFile(spec, [&](HLStream* stream) {
        if (text.GetLength() > 0)
            stream->Write(text.GetCString(), static_cast<uint32_t>(text.GetLength()), nullptr);
    });
}

// ---- device-link end profiles ----

namespace {

constexpr const char* kHLICCProfileInfoSource = "Source/HLColor/HLICCProfileInfo";

// The profile bytes of an embedded-profile tag: 'acsp' at 36 means the profile starts the
// element data, at 40 that a 4-byte flag word comes first.
const uint8_t* EmbeddedProfileBytes(HLICCTag* tag, uint32_t* length)
{
    uint32_t n = 0;
    // The result is an offset into what GetData returned, not a copy, so the tag has to stay alive
    // while the bytes are used.
    const uint8_t* data = tag->GetData(&n, kHLICCFileOrder);
    constexpr uint8_t kMagic[4] = {'a', 'c', 's', 'p'};
    for (uint32_t skip : {0u, 4u}) {
        // The n >= skip test comes first because n - skip is unsigned and would wrap for a tiny
        // tag. For a 600-byte element with the flag word, skip 0 finds no 'acsp' at 36, then skip
        // 4 leaves 596 bytes, finds it at 40 and reports length 596. The 128 is the size of an ICC
        // header.
        if (data && n >= skip && n - skip >= 128 && std::memcmp(data + skip + 36, kMagic, 4) == 0) {
            *length = n - skip;
            return data + skip;
        }
    }
    HLRaise(FormatErr, "no embedded profile", kHLICCProfileInfoSource, 120);
}

HLICCProfile* ReadEmbeddedProfile(const uint8_t* bytes, uint32_t length)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes, length), true);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->Read(buffer.Get(), 2);
    HLICCProfile* result = profile.Get();
    // The smart pointer gives up its reference at return; this extra one keeps the profile alive
    // and passes to the caller.
    result->AddRef();
    return result;
}

// A file name made of a description: no path separators, ":" or control characters, no
// leading dots, at most 200 bytes without cutting a UTF-8 sequence.
HLString EmbeddedProfileFileName(const HLString& description)
{
    std::string name;
    for (const char* c = description.GetCString(); *c; ++c) {
        // As a signed char, a UTF-8 byte of 128 or more would be negative and be dropped by the
        // test for control characters.
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 32 || byte == 127 || byte == '/' || byte == '\\' || byte == ':')
            continue;
        // Dots go only while nothing has been kept yet: "..a.b" becomes "a.b".
        if (name.empty() && byte == '.')
            continue;
        name += *c;
    }
    if (name.size() > 200) {
        // name[cut] is the first byte to be dropped. If a three-byte character sits at 199 to 201,
        // name[200] is a continuation byte, so cut steps back to the lead byte at 199 and the
        // whole character goes.
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    HLString result = HLString(name.c_str()).Trim(" \t\r\n");
    // A description of nothing but dropped characters, such as ":::", ends up here with the fixed
    // name.
    return result.IsEmpty() ? HLString("EmbeddedProfile") : result;
}

bool FileHoldsBytes(const HLFileSpec& spec, const uint8_t* bytes, uint32_t length)
{
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    file->Open(1);
    const HLArray<uint8_t> content = file->ReadBytes(0);
    file->Close();
    // The sizes are compared first, so memcmp stays within both blocks; a length of 0 skips it
    // altogether.
    return content.GetCount() == static_cast<int32_t>(length) &&
           (length == 0 || std::memcmp(content.GetConstData(), bytes, length) == 0);
}

// Writes the profile bytes into the colour folder under the name, or under "<name>-2" ... when
// a file of another content has it; an equal file is taken as it is.
HLFileSpec InstallEmbeddedProfile(const HLString& name, const uint8_t* bytes, uint32_t length)
{
    // With other contents in "Press.icc" and "Press-2.icc", the third round settles on
    // "Press-3.icc". The loop is left only by the return or an exception.
    for (int32_t k = 1;; ++k) {
        HLString candidate = name;
        if (k > 1)
            candidate += HLString().Format("-%d", k);
        bool exists = false;
        HLFileSpec spec = HLMakeProfileFileSpec(candidate + ".icc", HLICCFolder, &exists);
        if (exists) {
            if (!FileHoldsBytes(spec, bytes, length))
                continue;
        } else {
            // Written beside the target and moved over it: a failed write leaves no part-file.
            HLSafeReplaceFile(spec, [&](HLStream* stream) {
                // A length of 2500 is written as blocks of 1024, 1024 and 452 bytes.
                for (uint32_t done = 0; done < length; done += 1024) {
                    const uint32_t block = length - done < 1024 ? length - done : 1024;
                    stream->Write(bytes + done, block, nullptr);
                }
            });
        }
        // Reached for an equal file that was already there as well, so that one is registered too.
        HLInstallColorProfile(spec);
        return spec;
    }
}

}  // namespace

HLString HLGetDeviceLinkEndProfile(const HLICCProfile* link, bool destination, bool extract, bool* found)
{
    HLString result;
    bool isFound = false;
    HLDataBase options;
    bool optionsRead = false;
    const char* key = destination ? "DstProfile" : "SrcProfile";
    HLProfileListMgr* manager = HLProfileListMgr::GetInstance();
    bool done = false;
    if (auto* psid = dynamic_cast<HLICCSequenceIdentifierTag*>(link->FindTag(HLICCSig("psid"), true))) {
        if (psid->GetCount() > 0) {
            // The first entry describes the source and the last the destination, so a sequence of
            // three profiles uses entry 2 for the destination.
            const int32_t entry = destination ? psid->GetCount() - 1 : 0;
            uint8_t id[16];
            psid->GetProfileID(entry, id);
            HLICCMLUCTag* description = psid->GetDescription(entry);
            const HLString text = description ? description->GetText() : HLString();
            // The lock spans the search and the reads by index, because a rescan in between could
            // move the entries.
            HLMutexLock lock(manager->GetMutex());
            // The first search goes by the ID; the second, without one, goes by the description.
            int32_t index = manager->FindProfileNoLock(text, id, 0, 0, 0);
            if (index < 0)
                index = manager->FindProfileNoLock(text, nullptr, 0, 0, 0);
            if (index < 0) {
                result = text;
            } else {
                HLICCHeader header;
                manager->GetHeaderNoLock(index, &header);
                // A listed profile counts only if its colour space fits this end of the link.
                // Otherwise the result stays empty and extraction may still supply the file.
                const uint32_t endSpace = destination ? link->GetPCS() : link->GetColorSpace();
                if (header.colorSpace == endSpace) {
                    result = manager->GetFileSpecNoLock(index).GetPath();
                    isFound = true;
                    done = true;
                }
            }
        }
    } else {
        options = HLReadProfileInfoTag(link);
        optionsRead = true;
        result = options.GetString(key);
        if (!result.IsEmpty()) {
            HLMutexLock lock(manager->GetMutex());
            const int32_t index = manager->IndexOfFileNameNoLock(HLFileSpec(result).GetFileName());
            if (index >= 0) {
                result = manager->GetFileSpecNoLock(index).GetPath();
                isFound = true;
                done = true;
            }
        }
    }
    if (!done && extract) {
        HLICCTag* tag = link->FindTag(destination ? kHLICCDestinationProfileTag : kHLICCSourceProfileTag, false);
        if (tag && HLClassNameEquals(tag->GetClassName(), "HLDataTag")) {
            // The options are still unread when the link has a 'psid' tag, as that branch does not
            // consult them.
            if (!optionsRead)
                options = HLReadProfileInfoTag(link);
            // The option takes the place of a description found through 'psid', so the name check
            // below works on the option alone.
            result = options.GetString(key);
            uint32_t length = 0;
            const uint8_t* bytes = EmbeddedProfileBytes(tag, &length);
            HLObjectPtr<HLICCProfile> embedded(ReadEmbeddedProfile(bytes, length), true);
            const HLString name = EmbeddedProfileFileName(embedded->GetDescription().Trim(" \t\r\n"));
            // When the option names a different file than the embedded profile would get, nothing
            // is written and the option's text is returned with found false.
            if (result.IsEmpty() || HLFileSpec(result).GetBaseName() == HLFileSpec(name + ".icc").GetBaseName()) {
                result = InstallEmbeddedProfile(name, bytes, length).GetPath();
                // The list was built before this file was written, so the next lookup has to scan
                // again.
                manager->SetNeedsRescan(true);
                isFound = true;
            }
        }
    }
    if (found)
        *found = isFound;
    return result;
}

void HLEmbedProfileInDataTag(HLICCProfile* profile, uint32_t signature, HLICCProfile* embedded)
{
    profile->RemoveTag(signature);
    if (!embedded)
        return;
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    buffer->SetMode(HLBuffer::kModeReadWrite);
    embedded->Write(buffer.Get(), 0, true, true);
    HLObjectPtr<HLDataTag> tag(new HLDataTag(signature), true);
    tag->SetFromBuffer(buffer.Get());
    profile->AddTag(tag.Get(), false);
}

HLICCProfile* HLReadProfileFromTag(const HLICCProfile* profile, uint32_t signature)
{
    HLICCTag* tag = profile->FindTag(signature, true);
    // Only a missing tag gives null; a tag whose bytes hold no profile raises in
    // EmbeddedProfileBytes.
    if (!tag)
        return nullptr;
    uint32_t length = 0;
    const uint8_t* bytes = EmbeddedProfileBytes(tag, &length);
    return ReadEmbeddedProfile(bytes, length);
}
