// File names that the engine makes itself: names made safe for files, and a file spec whose path
// comes from a template with replacements and date placeholders. Temporary and unique names are
// operations of HLFileSpec, implemented beside these.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"

class HLDataBase;

// The text without leading and trailing blanks, tabs and line ends, with each of < * ? " / \ : |
// tab, line feed and carriage return replaced by "_".
HLString HLMakeFileNameSafe(const HLString& text);

// Test seam: fixes the clock reading and the process id of temporary names; a negative value
// restores the real one.
void HLSetTempNameIds(int64_t clock, int64_t processId);
// The number the last temporary name drew (0 before the first).
int32_t HLGetTempNameCounter();

class HLFileSpecBuilder : public HLFileSpec
{
public:
    explicit HLFileSpecBuilder(const HLString& path = HLString(), int32_t kind = 0);
    HLFileSpecBuilder(const HLFileSpecBuilder& other);
    HLFileSpecBuilder& operator=(const HLFileSpecBuilder& other);
    ~HLFileSpecBuilder() override;

    HLString GetTemplate() const { return template_; }
    HLString GetFixedPath() const { return fixedPath_; }
    // Each setter refreshes the path.
    void SetTemplate(const HLString& text);
    void SetFixedPath(const HLString& text);
    // A key with "/" is a key path into the replacement store.
    void SetReplacement(const HLString& key, const HLString& value);
    void SetReplacements(const HLDataBase* replacements);
    void Update();

    // The fixed path when set, else the template, expanded.
    HLString ResolvePath() const;
    // The template expanded, or the fixed path as it stands, with the type's extension.
    HLString GetTargetPath() const;
    // Replacements first (top-level keys, in order, case-sensitive), then "$[DATE]",
    // "$[DATETIME]" and "$[DATETIME_ISO]" in local time, then the type's extension.
    HLString Expand(const HLString& text) const;

private:
    void Refresh();
    HLString WithTypeExtension(const HLString& text) const;

    HLDataBase* replacements_;
    HLString template_;
    HLString fixedPath_;
    HLString spare_;
};
