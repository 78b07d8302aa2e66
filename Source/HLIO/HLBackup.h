// Dated copies of files in a backup folder, made before a file is replaced, and their daily
// thinning: every copy of the last days stays, one per week and copied file for longer, older
// copies go.
#pragma once
#include <cstdint>

#include "HLCore/HLDateTime.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLArray.h"
#include "HLIO/HLFileInfo.h"
#include "HLIO/HLFileSpec.h"

class HLBackup : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLIterateDir";

    // The folder "Backup" of the preferences folder, copies kept 7 and 90 days.
    HLBackup();
    ~HLBackup() override;

    // The process-wide instance, created on first use.
    static HLBackup* GetInstance();
    static void DeleteInstance();

    // The folder is named by a file spec whose file name is the folder's last part.
    void SetFolder(const HLFileSpec& folder);
    HLFileSpec GetFolder() const { return folder_; }
    void SetPeriods(int32_t keepAllDays, int32_t keepWeeklyDays);

    // Copies the file into the folder as "<date>_<clock>_<counter>_BAK_<name>"; a missing file
    // is no error. The first backup of a day thins the folder out first.
    void Backup(const HLFileSpec& file);
    // The backups of the file, or of all files when the file spec has no file name, sorted by name.
    void ListBackups(const HLFileSpec& file, HLArray<HLFileInfo>& list) const;
    void CleanUp(const HLFileSpec& file);
    void DailyCleanUp();

    // "year-month-day-hour-minute-second" of a backup name.
    static HLString FormatDate(const HLDateTime& time);
    // The parts between "-", missing ones 0.
    static HLDateTime ParseDate(const HLString& text);

private:
    HLFileSpec folder_;
    int32_t lastCleanUpDay_ = 0;
    int32_t keepAllDays_ = 7;
    int32_t keepWeeklyDays_ = 90;
    int32_t counter_ = 0;
};
