/*
 * Walks a folder tree depth first, hands an info object built for each entry to a virtual handler,
 * and builds a collector and a sorter on top of that. Walk lists a folder, passes each entry
 * through Visit to ProcessEntry and then calls itself for subfolders, with one stop flag shared by
 * all levels. The collector copies the entries into a file list and a folder list. Sorting
 * rearranges the file list in place, through Compare and Swap calls that work on indices.
 */
#include "HLIO/HLIterateDir.h"

#include <utility>
#include <vector>

#include "HLCore/HLDateTime.h"
#include "HLCore/HLError.h"
#include "HLSystem/Platform/HLPlatformDirectory.h"

namespace {

constexpr int32_t kHLIterateDirListGrowthStep = 10000;

HLDateTime ToDateTime(const HLPlatform::UtcTime& time)
{
    return HLDateTime(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

// Both separators count, so that Walk adds no second one after a root such as "/" or "C:\".
bool EndsInSeparator(const HLString& path)
{
    const int32_t n = path.GetLength();
    return n > 0 && (path[n - 1] == '/' || path[n - 1] == '\\');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only A to Z change; the bytes of non-ASCII characters pass through as they are.
char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

HLIterateDir::~HLIterateDir() = default;

void HLIterateDir::Iterate(const HLFileSpec& folder, int32_t depth, bool throwOnError)
{
    // Cleared at the start, so that an object whose last walk was stopped can walk again.
    stopped_ = false;
    const int32_t error = Walk(folder.GetSystemPath(), depth);
    if (error != 0 && throwOnError)
        HLRaise(error, folder.GetPath().GetCString(), kSource, 177);
}

// The step between walk and handler: an override can hold entries back before they reach
// ProcessEntry.
void HLIterateDir::Visit(HLFileInfo* entry)
{
    ProcessEntry(entry);
}

// The depth falls by one per level: with 2, the direct subfolders are walked with 1, and the calls
// for their own subfolders return at once with 0.
int32_t HLIterateDir::Walk(const HLString& folder, int32_t depth)
{
    if (depth < 1)
        return 0;
    const HLString path = folder.IsEmpty() ? HLString(".") : folder;
    std::vector<HLPlatform::FolderEntry> entries;
    const int32_t error = HLPlatform::ListFolder(path.GetCString(), entries);
    const HLString prefix = EndsInSeparator(path) ? path : path + "/";
    // Entries that were listed are visited even if the listing reported an error. As the flag is
    // tested before each entry, a Stop deep in the tree also ends the loops of the outer levels.
    for (size_t i = 0; i < entries.size() && !stopped_; ++i) {
        const HLPlatform::FolderEntry& entry = entries[i];
        HLFileInfo info(prefix + entry.name.c_str());
        info.SetModificationTime(ToDateTime(entry.modified));
        info.SetCreationTime(ToDateTime(entry.created));
        info.SetSize(entry.size);
        info.SetIsFile(!entry.isFolder);
        Visit(&info);
        // Links are not followed, so a link back up the tree cannot make the walk endless.
        if (entry.isFolder && !entry.isLink)
            Walk(info.GetPath(), depth - 1);
    }
    // Results of the inner calls are dropped, so an unreadable subfolder does not end the walk and
    // Iterate sees the top folder's error alone.
    return error;
}

HLIterateDirGetFiles::HLIterateDirGetFiles(int32_t flags) : HLIterateDir(flags)
{
    files_.SetGrowthStep(kHLIterateDirListGrowthStep);
    folders_.SetGrowthStep(kHLIterateDirListGrowthStep);
}

void HLIterateDirGetFiles::ProcessEntry(HLFileInfo* entry)
{
    // The lists take copies, since the info lives only for one pass of the loop in Walk.
    if (entry->IsFile())
        files_.Add(*entry);
    else
        folders_.Add(HLFileSpec(*entry));
}

HLFileInfo HLIterateDirGetFiles::GetFileInfo(int32_t n) const
{
    if (n < 0 || n >= files_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 230);
    return files_.GetAt(n);
}

HLFileSpec HLIterateDirGetFiles::GetFileSpec(int32_t n) const
{
    if (n < 0 || n >= files_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 236);
    return HLFileSpec(files_.GetAt(n));
}

HLFileSpec HLIterateDirGetFiles::GetFolderSpec(int32_t n) const
{
    if (n < 0 || n >= folders_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 242);
    return folders_.GetAt(n);
}

void HLIterateDirGetFiles::Clear()
{
    files_.RemoveAll();
    folders_.RemoveAll();
}

// The folders stay in visiting order. An index taken before the sort may name another file
// afterwards.
void HLIterateDirGetFiles::SortFiles(bool ignoreCase, bool byFileName, bool natural)
{
    HLSortFileInfoClass sorter(&files_, ignoreCase, byFileName, natural);
    sorter.QuickSort(0, -1);
}

HLSortFileInfoClass::HLSortFileInfoClass(HLArray<HLFileInfo>* list, bool ignoreCase, bool byFileName,
                                         bool natural)
    : list_(list), ignoreCase_(ignoreCase), byFileName_(byFileName), natural_(natural)
{
}

int32_t HLSortFileInfoClass::GetCount() const
{
    // A null list counts as empty; Compare and Swap use the pointer unchecked and need a real
    // list.
    return list_ ? list_->GetCount() : 0;
}

int32_t HLSortFileInfoClass::Compare(int32_t i, int32_t j) const
{
    const HLFileInfo& a = list_->GetAt(i);
    const HLFileInfo& b = list_->GetAt(j);
    // By file name alone, equal names in different folders compare as 0, and their order is then
    // not defined here.
    const HLString keyA = byFileName_ ? a.GetFileName() : a.GetPath();
    const HLString keyB = byFileName_ ? b.GetFileName() : b.GetPath();
    if (natural_)
        return CompareNatural(keyA.GetCString(), keyB.GetCString(), ignoreCase_);
    return ignoreCase_ ? keyA.CompareNoCase(keyB) : keyA.Compare(keyB);
}

void HLSortFileInfoClass::Swap(int32_t i, int32_t j)
{
    if (i == j)
        return;
    HLFileInfo keep = list_->GetAt(i);
    list_->ElementAt(i) = list_->GetAt(j);
    list_->ElementAt(j) = std::move(keep);
}

int32_t HLSortFileInfoClass::CompareNatural(const char* a, const char* b, bool ignoreCase)
{
    int32_t p = 0;
    for (;;) {
        // A key that ends first is a prefix of the other and sorts before it.
        if (a[p] == 0 || b[p] == 0)
            return a[p] == 0 ? (b[p] == 0 ? 0 : -1) : 1;
        if (IsDigit(a[p]) && IsDigit(b[p])) {
            // Unsigned accumulation wraps instead of overflowing on very long runs.
            uint32_t valueA = 0;
            uint32_t valueB = 0;
            int32_t q = p;
            for (;; ++q) {
                const bool digitA = IsDigit(a[q]);
                const bool digitB = IsDigit(b[q]);
                // The number of digits decides before the value: "page9" sorts before "page10",
                // but "007" sorts after "10".
                if (digitA && !digitB)
                    return 1;
                if (digitB && !digitA)
                    return -1;
                if (!digitA)
                    break;
                valueA = valueA * 10 + static_cast<uint32_t>(a[q] - '0');
                valueB = valueB * 10 + static_cast<uint32_t>(b[q] - '0');
            }
            if (valueA != valueB)
                return valueA < valueB ? -1 : 1;
            p = q;
            continue;
        }
        char ca = a[p];
        char cb = b[p];
        if (ignoreCase) {
            ca = FoldCase(ca);
            cb = FoldCase(cb);
        }
        // Bytes from 0x80 up count as negative here, so non-ASCII characters sort before ASCII
        // ones.
        if (ca != cb)
            return static_cast<int32_t>(static_cast<signed char>(ca)) - static_cast<signed char>(cb);
        ++p;
    }
}
