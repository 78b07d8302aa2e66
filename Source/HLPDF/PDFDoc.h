// The in-memory PDF document: the object table (every indirect object by number, with its
// generation, its place in the file and its value once read), the trailer values that matter,
// the version, the source the document was read from and its own table of names. Objects are
// parsed the first time somebody asks for their number and kept in the table from then on.
//
// The five virtual operations are the ones the object values call; tests replace them.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HLCore/HLArray.h"
#include "HLCore/HLError.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLPDF/PDFEncryption.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

class HLFileSpec;
class HLFilter;
class HLStream;
class PDFDoc;
class PDFXMPMetadata;

// Flag bits of an object-table entry.
enum PDFObjectEntryFlag : uint32_t {
    kPDFEntryDefined = 0x01,  // the entry was given a meaning; entries without it count as missing
    kPDFEntryInMemory = 0x02,  // the value field is the object
    kPDFEntryInFile = 0x04,  // the object can be read from its offset or from its object stream
    kPDFEntryFree = 0x08,
    kPDFEntryModified = 0x10,  // to be written by an incremental update
    kPDFEntryReached = 0x20,  // set by the sweep
    kPDFEntryVisited = 0x40,  // set by the object walk
    kPDFEntryMarked = 0x80,  // the caller's mark
};

struct PDFObjectEntry
{
    PDFObj value;
    int32_t generation = 0;
    uint32_t flags = 0;
    // The offset of the object's header in the source; the next free number for a free entry;
    // the index inside the object stream for an object stored in one.
    int64_t offset = 0;
    // The object stream holding the object; below 1 for an object stored directly in the file.
    int32_t objectStream = 0;
};

// The object table: entries by object number, held in blocks that exist only once an entry of
// theirs is written, so that a table grown to a high number holds only what the file names.
// An entry never written reads as the fill it was grown with; entries never move.
class PDFObjectTable
{
public:
    static constexpr int32_t kBlockSize = 256;

    PDFObjectTable() = default;
    PDFObjectTable(const PDFObjectTable&) = delete;
    PDFObjectTable& operator=(const PDFObjectTable&) = delete;

    int32_t GetCount() const { return count_; }
    // Entries from the old count up to the new one read as entries with the fill flags and
    // nothing else; entries dropped and grown again are new ones.
    void SetCount(int32_t count, uint32_t fillFlags = 0);
    void RemoveAll();
    // IndexError outside 0 .. count - 1.
    const PDFObjectEntry& operator[](int32_t number) const
    {
        const Block& block = At(number);
        return block.entries ? block.entries[number % kBlockSize] : FillEntry(block.fill);
    }
    // Makes the entry's block exist.
    PDFObjectEntry& Writable(int32_t number);
    // Whether the entry has been written (its block exists).
    bool IsHeld(int32_t number) const { return At(number).entries != nullptr; }
    // Clears the flags on every entry, written or not.
    void ClearFlagsOnAll(uint32_t mask);
    // Sets the flags on every entry, written or not, that carries none of the flags of absent.
    void SetFlagsWhereAbsent(uint32_t absent, uint32_t flags);

private:
    struct Block
    {
        std::unique_ptr<PDFObjectEntry[]> entries;
        uint32_t fill = 0;
    };
    const Block& At(int32_t number) const;
    static const PDFObjectEntry& FillEntry(uint32_t flags);

    std::vector<Block> blocks_;
    int32_t count_ = 0;
};

// The visitor of PDFDoc::WalkObjects.
class ObjEnum
{
public:
    virtual ~ObjEnum() = default;
    // A copy of the object met; false ends the walk.
    virtual bool Visit(const PDFObj& value) = 0;
};

// Marks the entry of every reference it is shown as reached.
class MarkUsed : public ObjEnum
{
public:
    explicit MarkUsed(PDFDoc* doc) : doc_(doc) {}
    bool Visit(const PDFObj& value) override;

private:
    PDFDoc* doc_;
};

// The options word of the writer (PDFDoc::Write, PDFDoc::WriteObject).
enum PDFWriteOption : int32_t {
    PDFWriteEscapeNul = 1,  // NUL bytes of literal strings as "\000"
    PDFWritePixMaps = 2,  // private pixel-map entries written, stream data with the pixel-map flag
    PDFWriteIncremental = 4,  // an update behind the file read (a complete file when none was)
    PDFWriteKeepModified = 8,  // the modified marks of the written entries stay
};

// The kinds ReadToken accepts.
enum PDFTokenKind : int32_t {
    kPDFTokenAny = 0,
    kPDFTokenInteger = 1,
    kPDFTokenReal = 2,
    kPDFTokenBoolean = 3,
    kPDFTokenName = 4,
    kPDFTokenString = 5,
};

class PDFDoc : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFDoc";
    // Arrays and dictionaries the parser reads inside one another.
    static constexpr int32_t kMaxNesting = 256;
    // The most indirect objects a PDF file may hold (ISO 32000-1, Annex C); the table never
    // grows beyond it, whatever number a file names.
    static constexpr int32_t kMaxObjectNumber = 8388607;

    // ObjectNotFound (55) when one of the PDF filter modules cannot be made.
    PDFDoc();
    PDFDoc(const PDFDoc&) = delete;
    PDFDoc& operator=(const PDFDoc&) = delete;
    ~PDFDoc() override;

    // Whether the document is alive and not resetting: values that outlive their document ask
    // before they touch it.
    static bool IsLive(const PDFDoc* doc);

    // The stream objects not yet in memory are read from; a new reference unless adopted.
    void SetSource(HLStream* source, bool adopt);
    HLStream* GetSource() const { return source_; }
    // Drops everything read: trailer values, source, all objects but entry 0, the XMP object.
    void Reset();
    // Resets the document and reads the source's structure (or, with repair, every object of
    // it from the start); with load all every object is read and the source released.
    void Open(HLStream* source, bool adopt, bool loadAll, bool repair);
    void Close() { Reset(); }

    // Objects.
    int32_t GetObjectCount() const { return table_.GetCount(); }
    // The object (sharing its body with the table's) or null; reads it from the source when it
    // is only located in the file.
    virtual PDFObj GetObject(int32_t number);
    // Whether the entry holds its value or knows where it lies.
    virtual bool IsAvailable(int32_t number) const;
    // A copy of a value of any document owned by this one; with deep the objects referred to are
    // copied into new indirect objects too. An object met again inside its own copy gives the
    // reference being built. Strict: a reference to an object its document lacks is PDF error 23.
    virtual PDFObj CopyObject(const PDFObj& source, bool deep, bool keepDirect, bool strict, bool copyDataAtOnce);
    // Every entry of the source dictionary copied into the target dictionary (a null copy
    // removes the key there).
    void CopyDictEntries(const PDFObj& source, const PDFObj& target, bool deep);
    // On: the entry's modified flag and the document's modified mark; off: the flag only.
    virtual void SetModified(int32_t number, bool modified);
    // The entry becomes free with the next generation and modified; defined stays. The catalog
    // number is cleared when it was this object.
    virtual void DeleteObject(int32_t number);
    // Nothing for a value that is no reference.
    void DeleteObject(const PDFObj& reference);
    // A reference when the entry is defined, else null.
    PDFObj GetObjectRef(int32_t number) const;
    // A reference of this document; not checked against the table.
    PDFObj MakeRef(int32_t number, int32_t generation) const;
    PDFObj GetRoot() const;
    // PDF error 9 for anything but a reference.
    void SetRoot(const PDFObj& reference);
    // The Info dictionary; made as a new indirect dictionary when there is none.
    PDFObj GetInfo();
    PDFObj GetEncrypt() const { return encrypt_; }
    PDFObj GetID() const { return id_; }
    int32_t GetCatalogNumber() const { return catalog_; }

    // Object table maintenance.
    // Stores the value under the number (0: a new number at the end) with the generation, as
    // defined and held in memory; the modified flag is left alone. Free entries are not reused.
    PDFObj AddObject(const PDFObj& value, int32_t number, int32_t generation);
    // Stores the value unless the stored one equals it; no flag changes.
    void SetObject(const PDFObj& value, int32_t number);
    // The first free number after 0, or (also with append) a new number at the end.
    int32_t AllocateObjectNumber(bool append);
    // Chains the free entries from entry 0 through their offsets, 65535 at the end.
    void LinkFreeEntries();
    bool TestEntryFlags(int32_t number, uint32_t mask) const;
    void SetEntryFlags(int32_t number, uint32_t mask);
    void ClearEntryFlags(int32_t number, uint32_t mask);
    void ClearEntryFlagsOnAll(uint32_t mask);
    bool IsMarked(int32_t number) const { return TestEntryFlags(number, kPDFEntryMarked); }
    bool IsObjectModified(int32_t number) const { return TestEntryFlags(number, kPDFEntryModified); }
    // Copies of an entry's fields; the all-zero entry's beyond the count.
    PDFObjectEntry GetEntry(int32_t number) const;
    int32_t GetGeneration(int32_t number) const { return GetEntry(number).generation; }
    int64_t GetOffset(int32_t number) const { return GetEntry(number).offset; }
    int32_t GetObjectStreamNumber(int32_t number) const { return GetEntry(number).objectStream; }
    void SetGeneration(int32_t number, int32_t generation);
    void SetOffset(int32_t number, int64_t offset);
    void SetObjectStreamNumber(int32_t number, int32_t objectStream);
    // Sets the number of entries; entry 0 always stays.
    void SetObjectCount(int32_t count);
    // Makes the entry exist; PDF error 11 for a number outside 0 .. kMaxObjectNumber.
    void EnsureEntry(int32_t number);
    // Grows the table to count entries (never shrinks it); the new ones read as entries with the
    // fill flags and take no memory until written. PDF error 11 beyond kMaxObjectNumber + 1.
    void GrowTable(int32_t count, uint32_t fillFlags);
    // The first free entry after the number, 0 when none.
    int32_t NextFreeAfter(int32_t number) const;

    // The walk visits the start and, depth first, everything it contains or refers to, each
    // indirect object once (until the visited flags are cleared); false when the visitor ended it.
    bool WalkObjects(const PDFObj& start, ObjEnum& visitor, bool skipPrivateValues);
    // Calls the visitor with the reference of every object that is not null.
    void ForEachObject(ObjEnum& visitor);
    // The number of entries, not free, that neither the catalog, the Info nor the Encrypt value
    // reaches; with remove they are deleted.
    int32_t SweepUnused(bool remove);
    // Numbers the objects 1, 2, 3 ... without gaps and rewrites the references; the number of
    // entries removed, 0 (nothing changed) when the document holds an object stream.
    int32_t RenumberObjects();

    // Making objects owned by the document; with indirect the value is stored under a new
    // number and the output becomes the reference to it.
    void NewArray(PDFObj& out, bool indirect, int32_t sizeHint);
    void NewBool(PDFObj& out, bool indirect, bool value);
    void NewDict(PDFObj& out, bool indirect, int32_t sizeHint);
    void NewInt(PDFObj& out, bool indirect, int32_t value);
    void NewReal(PDFObj& out, bool indirect, float value);
    void NewName(PDFObj& out, bool indirect, PDFName name, bool nameFlag);
    void NewString(PDFObj& out, bool indirect, const HLString& text);
    void NewString(PDFObj& out, bool indirect, const HLArray<uint8_t>& bytes);
    // A stream body over the source from the start offset; a dictionary without "Length" gets
    // the direct integer -1 (the writer fills in the length), and the body counts as made in
    // memory then. With copy dictionary the stream gets a deep copy of the dictionary owned by
    // this document.
    void NewStream(PDFObj& out, bool indirect, HLStream* source, bool adopt, int64_t start, bool encoded,
                   const PDFObj& dict, bool copyDict, const PDFObj& unusedObject, int32_t unusedInteger,
                   bool copyNow);

    // Names, version and flags. The object's own name stays callable beside the interning one.
    using HLObject::GetName;
    PDFName GetName(const HLString& text) { return PDFNameIntern(text, names_); }
    PDFNameContext* GetNameContext() const { return names_; }
    void SetNameContext(PDFNameContext* context, bool adopt);
    HLString GetVersion() const { return version_; }
    void SetVersion(const HLString& version) { version_ = version; }
    bool IsModified() const { return modified_; }
    void SetDocumentModified(bool modified) { modified_ = modified; }
    int32_t GetPrevSectionCount() const { return prevSections_; }
    void SetPasswords(const HLString& passwords) { passwords_ = passwords; }
    bool IsReadable() const { return !encryptionSetUp_ || authenticated_; }
    // Nothing when readable; else PDF error 24 naming what the security handler does not
    // support, or 22 "A password is required for this PDF file." when a password would open it.
    void CheckReadable(const char* source, int32_t line) const;

    // Encryption. One password, separators kept, tried after the empty one and before the list.
    void SetPassword(const HLString& password) { password_ = password; }
    bool IsAuthenticated() const { return authenticated_; }
    bool IsEncryptionSetUp() const { return encryptionSetUp_; }
    bool GetEncryptOnWrite() const { return encryptOnWrite_; }
    void SetEncryptOnWrite(bool on) { encryptOnWrite_ = on; }
    const PDFStandardSecurityHandler& GetSecurityHandler() const { return security_; }
    // The trailer's Encrypt and ID values, as the cross-reference reading takes them.
    void SetEncryptionValues(const PDFObj& encrypt, const PDFObj& id)
    {
        encrypt_ = encrypt;
        id_ = id;
    }
    // A new cipher filter for the object's strings or stream data, only reference to the
    // caller; null when nothing is to be ciphered (not set up or authenticated, the Encrypt
    // object, crypt filter Identity or None).
    HLFilter* GetCryptFilter(int32_t number, int32_t generation, bool streamVariant, bool decrypt);
    // Deciphers every string in the value in place (inside dictionaries, arrays and stream
    // dictionaries); PDF error 22 for a string while no password was accepted.
    void DecryptStrings(PDFObj& value, HLFilter* filter);
    // The object's RC4 key; empty when not set up or authenticated and for the Encrypt object.
    HLArray<uint8_t> GetObjectKey(int32_t number, int32_t generation) const;
    PDFXMPMetadata* GetXMP() const { return xmp_; }

    // XMP metadata (PDFDocMetadata.cpp). LoadMetadata parses the catalog's Metadata stream into
    // a new XMP object, or with create an empty packet when there is none; a packet that cannot
    // be read is dropped silently. StoreMetadata prints the XMP object into the Metadata stream
    // (a new indirect one when the catalog has none) and does nothing without an XMP object.
    // DropMetadata removes the catalog's key and deletes the XMP object.
    void LoadMetadata(bool create);
    void StoreMetadata();
    void DropMetadata();

    // Parsing. The lexer reads one token of the expected kind; false at the end of the data
    // unless that is an error (PDF error 21).
    bool ReadToken(HLStream* stream, PDFObj& out, int32_t expected, bool eofIsError, bool raw);
    // One object: a token, or an array, a dictionary or references assembled from tokens.
    void ReadObject(PDFObj& out, HLStream* stream, bool eofIsError, bool* found = nullptr);
    // The stream that follows the dictionary when the next keyword is "stream", else the
    // dictionary. Measuring finds "endstream" and sets Length; a dictionary without Length is
    // always measured.
    void ReadStreamPart(PDFObj& out, HLStream* stream, const PDFObj& dict, bool measure, bool copyNow);
    void ReadObjectWithStream(PDFObj& out, HLStream* stream, bool copyNow);
    // The indirect object at the stream's position, stored in the table under the expected
    // number (below 1: the number found); null when the header names another number or the
    // object after it cannot be read.
    void ReadIndirectObject(PDFObj& out, HLStream* stream, int32_t expected);
    // Gives a stream of object number whose data do not end at "endstream" where its Length says
    // the length up to "endstream"; PDF error 11 when there is none.
    void CheckStreamLength(const PDFObj& value, HLStream* stream, int32_t number);
    // The first object of the text, a stream's data copied into memory.
    PDFObj ParseObject(const HLString& text);

    // DecryptObject deciphers the strings of an object just parsed from the file and gives a
    // stream its decryption reference; nothing while no password was accepted. SetupEncryption,
    // called once the trailer is read, tries the empty password, the one password and the list
    // in turn; the document counts as set up (and ciphers on write) even when none fits.
    void DecryptObject(PDFObj& value, int32_t number, int32_t generation);
    void SetupEncryption();

    // Cross-reference reading.
    // Header, startxref, the sections through Prev, encryption; with load all every object.
    void ReadStructure(HLStream* source, bool loadAll);
    // A table after "xref" or a cross-reference stream after its object header, then the older
    // sections of either kind through Prev.
    void ReadXRefSection(HLStream* source);
    // After "xref": the subsections and the trailer; the trailer's Prev (-1 when none).
    int64_t ReadXRefTable(HLStream* source);
    // After the stream's object header: its rows and trailer keys; its Prev (-1 when none).
    int64_t ReadXRefStream(HLStream* source);
    // Parses every object of the object stream into the table, each on its own: a damaged one
    // is stored as null and leaves its neighbours. Errors of the stream as a whole store nothing.
    void LoadObjectStream(int32_t number);
    // The repair scan: every "n g obj" of the file from its start, deciphered with the Encrypt
    // dictionary the trailers name, then the objects of the object streams found. PDF error 23
    // when it keeps no catalog or no page of a readable document.
    void RebuildXRef(HLStream* source);
    int64_t GetLastSectionOffset() const { return lastSectionOffset_; }
    // Entries the table may hold for the source read: max(100000, its size in bytes), never
    // more than kMaxObjectNumber + 1.
    int32_t GetObjectLimit() const { return objectLimit_; }

    // Writing (PDFWriter.cpp).
    // One value as PDF syntax at the stream's position, compact or indented at the level. A
    // stream's Length that is only known after its data is patched in (the stream must seek).
    void WriteObject(HLStream* stream, const PDFObj& object, bool compact, int32_t level, int32_t options);
    // The whole document as a complete file, or with PDFWriteIncremental as an update appended
    // behind the file it was read from: the caller positions the stream at that file's end.
    // ArgErr for the document's own source.
    void Write(HLStream* stream, int32_t options);
    // Write; with plain the objects are written unciphered and without Encrypt (always a
    // complete file then).
    void Save(HLStream* output, int32_t options, bool plain);
    // Save into a file through a new file beside it that replaces the target only when whole;
    // an incremental update is written behind a copy of the document's source.
    void SaveFile(const HLFileSpec& target, int32_t options, bool plain);
    // The value (a reference resolved first) as indented text.
    HLString ObjectToText(const PDFObj& value);
    bool GetCompactWriting() const { return compactWriting_; }
    void SetCompactWriting(bool compact) { compactWriting_ = compact; }
    // The trailer's Info and ID values as the writer takes them.
    void SetTrailerInfo(const PDFObj& info) { info_ = info; }
    void SetTrailerID(const PDFObj& id) { id_ = id; }
    // The position of the newest cross-reference section; 0 when the document was not read from
    // a file.
    void SetLastSectionOffset(int64_t offset) { lastSectionOffset_ = offset; }

private:
    const PDFObjectEntry& EntryAt(int32_t number) const;
    PDFObjectEntry& WritableEntry(int32_t number);
    void ResetTable();
    // The value as made by this document, stored under a new number when indirect.
    PDFObj Own(PDFObj value, bool indirect);
    void ReadObjectLevel(PDFObj& out, HLStream* stream, bool eofIsError, bool* found, int32_t depth);
    // Takes what the token will hold in memory from the object streams' budget; FormatErr
    // "ObjStm: output limit exceeded" when it runs out.
    void ChargeValue(const PDFObj& token);
    // Lexer pieces: the bytes of the token go to token_.
    void ReadRegular(HLStream* stream, bool name, uint8_t& ender);
    void ReadLiteral(HLStream* stream);
    bool ReadHex(HLStream* stream);
    bool FinishToken(PDFObj& out, int32_t kind, uint8_t ender, int32_t expected, bool raw, HLStream* stream);
    // Renumbering: the references of every stored value rewritten through the map.
    void RewriteReferences(const HLArray<int32_t>& map);
    PDFObj MapReference(const PDFObj& reference, const HLArray<int32_t>& map) const;
    // Clears the reached and visited flags, then marks reached what the catalog, the Info and
    // (with encrypt) the Encrypt value lead to.
    void MarkReachedFromTrailer(bool withEncrypt);
    // Cross-reference reading pieces.
    // PDF error 11 "Object number %d out of range" unless minimum <= number < the object limit.
    void CheckObjectNumber(int64_t number, int64_t minimum = 0) const;
    // A subsection or Index pair: its numbers and count, all checked as above.
    void CheckSubsection(int64_t first, int64_t count) const;
    // Grows the table to hold the number, checked against the object limit.
    void EnsureReadEntry(int64_t number);
    // Remembers a section's offset; PDF error 11 "Cross-reference loop" when met before.
    void EnterSection(int64_t offset);
    // Root, Info, Encrypt and ID of the newest section's trailer dictionary.
    void TakeTrailerValues(const PDFObj& trailer);
    // Info, Encrypt and ID of a trailer; for the repair scan an Encrypt or ID that a trailer
    // lacks stays as an earlier one gave it.
    void TakeTrailerEntries(const PDFObj& trailer, bool repair);
    // The trailer's Prev as an offset, or -1 when it ends the chain.
    int64_t PrevOffset(const PDFObj& trailer);
    // Reads one section of rows of a cross-reference stream.
    void ReadXRefStreamRows(const PDFObj& stream);
    // The cross-reference stream object after its header; PDF error 11 "XRef stream expected"
    // for anything else.
    PDFObj ReadXRefStreamObject(HLStream* source);
    // The rows of the cross-reference stream a table's trailer names as XRefStm, for entries the
    // table left undefined; a stream that cannot be read leaves the table alone (debug line).
    void ReadHybridXRefStream(const PDFObj& trailer, HLStream* source);
    // The newest table trailer's Size, bounded by the file's size and the object limit; once
    // every section is read, the table grows to it with free entries, and every number below that
    // no section names is free too.
    void CountToSize(const PDFObj& trailer, HLStream* source);
    void FreeUnlistedEntries();
    // The objects of the repair scan; false at the end of the data or a damaged object.
    bool NextRepairObject(HLStream* source, PDFObj& out);
    // The objects of an object stream, each read on its own (null when damaged): store is given
    // those whose number wanted accepts. Errors of the stream as a whole are raised before any
    // object is stored.
    void ReadObjectStream(int32_t number, const PDFObj& stream, const std::function<bool(int32_t)>& wanted,
                          const std::function<void(int32_t, const PDFObj&)>& store);
    // The repair scan's pass over a classic table after "xref", every subsection up to its
    // trailer; what ends the table goes to next. False at the end of the data.
    bool SkipRepairTable(HLStream* source, std::deque<PDFObj>& next);
    // Root, Info, Encrypt and ID of a trailer (or a cross-reference stream) the repair scan meets.
    void TakeRepairTrailer(const PDFObj& trailer);
    // The objects of the object streams the repair scan found, kept by keepObject (value,
    // number, generation) unless the scan found them directly (direct, by number).
    void RepairObjectStreams(const std::vector<int32_t>& objectStreams, const std::vector<bool>& direct,
                             const std::function<void(const PDFObj&, int32_t, int32_t)>& keepObject);

    // Copying: an object being copied by number of its document, and the reference given to it.
    struct CopyInProgress
    {
        int32_t number = 0;  // 0 until a number is needed
    };
    using CopyKey = std::pair<const PDFDoc*, int32_t>;
    PDFObj CopyLevel(const PDFObj& source, bool deep, bool keepDirect, bool strict, bool copyNow, int32_t depth,
                     std::map<CopyKey, CopyInProgress>& inProgress);
    PDFObj CopyDirect(const PDFObj& value, bool deep, bool strict, bool copyNow, int32_t depth,
                      std::map<CopyKey, CopyInProgress>& inProgress);
    // A name of another document's table interned in this one's.
    PDFName CopyName(PDFName name);

    // Writer pieces (PDFWriter.cpp).
    // The stream object whose dictionary this is (null for any other dictionary) decides its
    // Length.
    void WriteDictionary(HLStream* stream, const PDFObj& dict, bool compact, int32_t level, int32_t options,
                         const PDFObj* streamObject, int64_t* placeholder);
    void WriteStreamPart(HLStream* stream, const PDFObj& object, bool compact, int32_t level, int32_t options);
    void WriteString(HLStream* stream, const PDFObj& object, int32_t options);
    // Whether the Length value of a stream's dictionary is only known after the data: whenever
    // the bytes written may differ in length from those stored.
    bool LengthNeedsPlaceholder(const PDFObj& streamObject, const PDFObj& length, int32_t options);
    // The cipher of the object being written (stream or string variant) when the document is
    // written encrypted; null when its bytes go out in the clear.
    HLFilter* WriteCipher(const PDFObj& streamDict, bool streamVariant);
    // Size is the number of entries the file's tables count.
    void WriteTrailer(HLStream* stream, bool incremental, int32_t size, int64_t xref, int64_t previous);
    // For a complete file, by entry: the object streams and cross-reference streams of the file
    // read that nothing refers to (their contents go out as plain objects and one table), and
    // the Encrypt dictionary when the file is written in the clear. They are listed free instead
    // of written again.
    std::vector<uint8_t> SupersededStructure(int32_t count);

    HLStream* source_ = nullptr;
    PDFObjectTable table_;
    int32_t catalog_ = 0;
    bool modified_ = false;
    PDFObj info_;
    PDFObj encrypt_;
    PDFObj id_;
    int32_t prevSections_ = 0;
    bool compactWriting_ = false;
    std::string token_;
    HLArray<uint8_t> stringBuffer_;
    HLString passwords_;
    HLArray<uint8_t> fileKey_;
    bool authenticated_ = false;
    bool encryptionSetUp_ = false;
    HLString acceptedPassword_;
    bool encryptOnWrite_ = false;
    PDFStandardSecurityHandler security_;
    HLString password_;
    int32_t objectBeingWritten_ = -1;
    HLString objectLabel_;
    HLString version_{"1.4"};
    // Owned; made by LoadMetadata, deleted by Reset and DropMetadata.
    PDFXMPMetadata* xmp_ = nullptr;
    PDFNameContext* names_ = nullptr;
    int64_t lastSectionOffset_ = 0;
    int32_t objectLimit_ = kMaxObjectNumber + 1;
    std::set<int64_t> sectionOffsets_;
    // The cross-reference streams of tables' trailers (XRefStm) read while opening.
    std::set<int64_t> hybridOffsets_;
    // The entries the newest table's trailer counts (Size), within what the file can hold.
    int32_t trailerCount_ = 0;
    // The object streams being loaded, innermost last.
    std::vector<int32_t> loadingStreams_;
    // The object streams whose objects were read into the table since the table was last emptied.
    std::set<int32_t> readObjectStreams_;
    // The object streams that could not be read, with the error each raised: their objects raise
    // it again at once, without the data being decoded and parsed again.
    std::map<int32_t, HLError> failedObjectStreams_;
    // What the loads of object streams that succeeded took from the budget, in all.
    int64_t keptObjectStreamCharge_ = 0;
    // What the values parsed from object streams may still take, in bytes, for the source read:
    // their data are decoded, so that a few bytes of a file can stand for many values. Charged
    // while chargingValues_ is set.
    int64_t objectStreamBudget_ = 0;
    bool chargingValues_ = false;
    // A stream's Length is being checked against its data.
    bool checkingLength_ = false;
    bool resetting_ = false;
};

// Ten ASCII digits with leading zeros and a terminating zero byte; digits above the tenth are
// dropped. The number must not be negative.
void PDFFormatOffset(int64_t value, char buffer[11]);
void PDFWriteTabs(HLStream* stream, int32_t count);
void PDFWriteByte(HLStream* stream, uint8_t byte);
// Whether the value's text begins (at end false) or ends (at end true) with a regular character,
// so that a neighbouring token that also does needs a blank between them.
bool PDFObjNeedsDelimiter(const PDFObj& object, bool atEnd);
