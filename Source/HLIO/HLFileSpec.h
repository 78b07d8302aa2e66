// The name of every file and folder the engine touches: a path in engine form ("/" separators,
// 8-bit text) with the Mac type and creator that follow from its extension, the special folders
// a file spec can be pointed at, and the listing record built on it.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLIO/HLFileType.h"

// Special folder kinds; 0 is none.
enum HLFolderKind : int32_t {
    HLNoFolder = 0,
    HLICCFolder = 1,
    HLICCSystemFolder = 2,
    HLICCUserFolder = 3,
    HLPreferencesFolder = 4,
    HLDocumentsFolder = 5,
    HLTemporaryFolder = 6,
    HLCustomFolder = 7,
    HLDebuggingFolder = 8,
    HLApplicationDataFolder = 9,
    HLTrashFolder = 11,
    HLResourceFolder = 12,
    HLApplicationResourceFolder = 13,
    HLApplicationFolder = 14,
    HLExecutableFolder = 15,
    HLApplicationsFolder = 16,
    HLInternalPreferencesFolder = 17,
    HLGlobalPreferencesFolder = 18,
    HLWinWindowsFolder = 19,
    HLWinSystem32Folder = 20,
    HLWinTempFolder = 21,
};

constexpr int32_t kHLFolderKindCount = 22;

// The kind's name ("ICCFolder", ...), empty for 0 and for numbers without a kind.
HLString HLFolderKindName(int32_t kind);

class HLFileSpec
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLFileSpec";

    HLFileSpec() = default;
    // With a kind, the file spec is first pointed at that special folder, so a relative path lands
    // in it; kind 0 takes the path as it is.
    HLFileSpec(const HLString& path, int32_t kind = 0);
    HLFileSpec(const char* path, int32_t kind = 0) : HLFileSpec(HLString(path), kind) {}
    HLFileSpec(const HLFileSpec& other) = default;
    HLFileSpec& operator=(const HLFileSpec& other) = default;
    virtual ~HLFileSpec();

    // Paths compare byte for byte; type and creator are not compared.
    bool operator==(const HLFileSpec& other) const { return path_ == other.path_; }
    bool operator!=(const HLFileSpec& other) const { return !(*this == other); }

    // Stores the path with "/" separators and doubled separators collapsed (a leading "//" of
    // a network path stays), then derives the type from the extension.
    void SetPath(const HLString& path);
    void Assign(const HLString& path) { SetPath(path); }
    // folder + "/" + path, or the path alone when the folder is empty or the path absolute.
    void SetPathIn(const HLString& folder, const HLString& path);

    HLString GetPath() const { return path_; }
    HLString GetFolder() const;
    HLString GetFileName() const;
    bool HasFileName() const;
    HLString GetExtension() const;
    // The file name without its extension when the table knows the extension.
    HLString GetBaseName() const;

    void SetFileName(const HLString& name);
    void SetFolder(const HLString& folder);
    void SetBaseName(const HLString& name);
    void SetExtension(const HLString& extension);
    void EnsureProfileExtension(const HLString& extension = HLString());

    HLString GetRelativePath(const HLString& base) const;
    // The path handed to system calls; here the engine form is the system form.
    HLString GetSystemPath() const;

    uint32_t GetMacType() const { return macType_; }
    void SetMacType(uint32_t code) { macType_ = code; }
    uint32_t GetCreator() const { return creator_; }
    // 0 or 'MACS' choose the creator that belongs to the Mac type.
    void SetCreator(uint32_t code);
    void UpdateCreator();

    // The engine file-type id of the Mac type, 0 when unknown.
    int32_t GetFileType() const;
    // 0 derives the type from the file name; another id sets its type and renames the file to
    // its extension.
    void SetFileType(int32_t typeId);
    void ApplyTypeExtension();

    // Special folders. SetSpecialFolder keeps the file name and moves the file spec into the
    // folder of the kind, creating an overridden or application subfolder when missing.
    void SetSpecialFolder(int32_t kind);
    static void SetFolderOverride(int32_t kind, const HLString& text);
    static HLString GetFolderOverride(int32_t kind);
    static void SetApplicationSubfolder(const HLString& text);
    static HLString GetApplicationSubfolder();

    // Generated names (HLFileSpecBuilder.cpp). A temporary name in the temporary folder:
    // "_HLTMPF_" + the safe name, with counter, clock and process id when unique (the file is
    // then reserved by an exclusive create), else with the process id when asked; type id 0
    // gives ".tmp", another id its extension.
    static HLFileSpec MakeTempFileSpec(const HLString& name, int32_t typeId, bool unique, bool addProcessId);
    // Changes the path to the first of path, base_001.ext, base_002.ext ... naming no file.
    void MakeUnique();

private:
    HLString path_;
    uint32_t macType_ = 0;
    uint32_t creator_ = 0;
};

// False for an empty text; true for a leading "/", backslash or ":", or a drive letter
// followed by ":" and a separator.
bool HLIsAbsolutePath(const HLString& text);
HLString HLToSystemSeparators(const HLString& text);
HLString HLToEngineSeparators(const HLString& text);
