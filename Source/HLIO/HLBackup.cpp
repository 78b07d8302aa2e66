/*
 * Copies files into a backup folder under names that hold the date, a clock stamp, a counter and
 * the original name, and later thins the copies out by reading those names back. Backup runs
 * DailyCleanUp before it copies; that calls CleanUp for all files, which takes its candidates from
 * ListBackups. The names are the record of age and origin, so FormatDate, ParseDate and the mark
 * must stay in step. The shared instance is made on demand and released by a registered callback.
 */
#include "HLIO/HLBackup.h"

#include <set>
#include <string>
#include <utility>

#include "HLCore/HLError.h"
#include "HLCore/HLStatics.h"
#include "HLIO/HLIterateDir.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/HLSystem.h"

namespace {

// ListBackups and CleanUp step over this mark with a literal 5, its length; a mark of another
// length needs both changed.
constexpr const char* kBackupMark = "_BAK_";

HLBackup* gInstance = nullptr;
// Stays true after DeleteInstance, so an instance created later does not register the callback
// again.
bool gInstanceRegistered = false;

void DestroyInstance(void*)
{
    HLBackup::DeleteInstance();
}

bool IsDigits(const HLString& text)
{
    // An empty part is no number, which rejects a prefix with two dashes in a row.
    if (text.IsEmpty())
        return false;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// True for the date prefix that Backup writes: six decimal parts with a month and a day.
bool IsBackupDate(const HLString& text)
{
    HLArray<HLString> parts;
    text.SplitAt(parts, '-');
    if (parts.GetCount() != 6)
        return false;
    for (int32_t i = 0; i < parts.GetCount(); ++i)
        if (!IsDigits(parts[i]))
            return false;
    const HLDateTime date = HLBackup::ParseDate(text);
    return date.GetMonth() >= 1 && date.GetMonth() <= 12 && date.GetDay() >= 1 && date.GetDay() <= 31;
}

}  // namespace

HLBackup::HLBackup() : folder_("Backup", HLPreferencesFolder)
{
}

HLBackup::~HLBackup()
{
    if (gInstance == this)
        gInstance = nullptr;
}

HLBackup* HLBackup::GetInstance()
{
    if (!gInstance) {
        if (!gInstanceRegistered) {
            HLRegisterDestruction(DestroyInstance, nullptr);
            gInstanceRegistered = true;
        }
        gInstance = new HLBackup();
    }
    return gInstance;
}

void HLBackup::DeleteInstance()
{
    HLBackup* instance = gInstance;
    // Cleared before the release, so the global never points to an object that is being destroyed.
    gInstance = nullptr;
    if (instance)
        instance->Release();
}

void HLBackup::SetFolder(const HLFileSpec& folder)
{
    folder_.SetPath(folder.GetPath());
    folder_.SetMacType(folder.GetMacType());
    folder_.SetCreator(folder.GetCreator());
}

void HLBackup::SetPeriods(int32_t keepAllDays, int32_t keepWeeklyDays)
{
    keepAllDays_ = keepAllDays;
    keepWeeklyDays_ = keepWeeklyDays;
}

void HLBackup::Backup(const HLFileSpec& file)
{
    if (!HLFileExists(file))
        return;
    if (folder_.GetFileName().IsEmpty())
        HLRaise(GeneralErr, "No backup folder specified.", kSource, 444);
    if (!HLDirExists(folder_))
        HLCreateDirectories(folder_);
    DailyCleanUp();

    // Tells apart copies made within the same second and clock value.
    ++counter_;
    HLString stamp;
    stamp.Format("_%08x_%d", HLClock(), counter_);
    HLFileSpec target(FormatDate(HLDateTime::Now()) + stamp + kBackupMark + file.GetFileName());
    target.SetFolder(folder_.GetPath());
    HLCopyFile(file, target);
}

void HLBackup::ListBackups(const HLFileSpec& file, HLArray<HLFileInfo>& list) const
{
    list.RemoveAll();
    if (folder_.GetFileName().IsEmpty() || !HLDirExists(folder_))
        return;
    HLIterateDirGetFiles walker;
    walker.Iterate(folder_, 1, false);
    // The clean-up keeps the newest copies by going from the end, so the order must be by name.
    walker.SortFiles(false, true, false);
    list = walker.GetFiles();

    const HLString name = file.GetFileName();
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
        const HLString entry = list.GetAt(i).GetFileName();
        const int32_t mark = entry.Find(kBackupMark);
        if (mark < 1 || (!name.IsEmpty() && entry.Mid(mark + 5) != name))
            list.RemoveAt(i);
    }
}

void HLBackup::CleanUp(const HLFileSpec& file)
{
    HLArray<HLFileInfo> list;
    ListBackups(file, list);
    const int32_t today = HLDateTime::Now().GetDayNumber();
    const int32_t allLimit = today - keepAllDays_;
    const int32_t weeklyLimit = today - keepWeeklyDays_;
    // Weeks are kept per copied file, so one busy file cannot push out another's copies.
    std::set<std::pair<std::string, int32_t>> keptWeeks;
    HLArray<int32_t> marked;

    // From the newest name to the oldest, so the first copy met in a week is that week's newest,
    // the one to keep.
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
        const HLString entry = list.GetAt(i).GetFileName();
        const int32_t underscore = entry.FindChar('_');
        const HLString prefix = underscore < 0 ? entry : entry.Left(underscore);
        // A name that does not start with a backup date was not made here: it stays.
        if (!IsBackupDate(prefix))
            continue;
        const int32_t day = ParseDate(prefix).GetDayNumber();
        const std::string copied = entry.Mid(entry.Find(kBackupMark) + 5).GetCString();
        const std::pair<std::string, int32_t> week(copied, day / 7);
        if (day == 0)
            continue;
        // Recent copies also claim their week, so an older copy of the same file and week is not
        // kept as a weekly one.
        if (day > allLimit) {
            keptWeeks.insert(week);
            continue;
        }
        // With the default periods and today = 1000, days from 994 on all stay. Day 993 (week 141)
        // stays as the newest of its week, day 990 (also 141) is marked, and from day 910 down
        // everything is marked.
        if (day > weeklyLimit && keptWeeks.insert(week).second)
            continue;
        marked.Add(i);
    }
    for (int32_t k = marked.GetCount() - 1; k >= 0; --k)
        HLDeleteFile(list.GetAt(marked[k]));
}

void HLBackup::DailyCleanUp()
{
    const int32_t today = HLDateTime::Now().GetDayNumber();
    if (lastCleanUpDay_ != 0 && lastCleanUpDay_ >= today)
        return;
    CleanUp(HLFileSpec());
    // Set only after the clean-up has returned, so one that raises is tried again at the next
    // backup.
    lastCleanUpDay_ = today;
}

HLString HLBackup::FormatDate(const HLDateTime& time)
{
    HLString text;
    // The zero padding makes the order by name the order by time, which CleanUp relies on.
    text.Format("%d-%02d-%02d-%02d-%02d-%02d", time.GetYear(), time.GetMonth(), time.GetDay(), time.GetHour(),
                time.GetMinute(), time.GetSecond());
    return text;
}

HLDateTime HLBackup::ParseDate(const HLString& text)
{
    HLArray<HLString> parts;
    text.SplitAt(parts, '-');
    int32_t values[6] = {};
    for (int32_t i = 0; i < 6 && i < parts.GetCount(); ++i)
        values[i] = parts[i].ToLong();
    return HLDateTime(values[0], values[1], values[2], values[3], values[4], values[5]);
}
