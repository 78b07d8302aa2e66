#include "HLIO/HLFileSpecBuilder.h"

#include <atomic>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLDateTime.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileType.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/HLSystem.h"
#include "HLSystem/Platform/HLPlatformFiles.h"

namespace {

constexpr int32_t kTempNameAttempts = 100;
constexpr int32_t kNameTaken = 183;

constinit int32_t gTempNameCounter = 0;
std::atomic<int64_t> gFixedClock{-1};
std::atomic<int64_t> gFixedProcessId{-1};

bool IsUnsafe(char c)
{
    switch (c) {
    case '<': case '*': case '?': case '"': case '/': case '\\': case ':': case '|':
    case '\t': case '\n': case '\r':
        return true;
    default:
        return false;
    }
}

bool EndsWithNoCase(const HLString& text, const HLString& suffix)
{
    const int32_t n = text.GetLength();
    const int32_t m = suffix.GetLength();
    return n >= m && text.Right(m).CompareNoCase(suffix) == 0;
}

}  // namespace

HLString HLMakeFileNameSafe(const HLString& text)
{
    HLString out = text.Trim(" \t\r\n");
    const int32_t n = out.GetLength();
    for (int32_t i = 0; i < n; ++i)
        if (IsUnsafe(out[i]))
            out.GetCharRef(i) = '_';
    return out;
}

void HLSetTempNameIds(int64_t clock, int64_t processId)
{
    gFixedClock.store(clock);
    gFixedProcessId.store(processId);
}

int32_t HLGetTempNameCounter()
{
    return __atomic_load_n(&gTempNameCounter, __ATOMIC_SEQ_CST);
}

HLFileSpec HLFileSpec::MakeTempFileSpec(const HLString& name, int32_t typeId, bool unique, bool addProcessId)
{
    const int32_t n = HLAtomicIncrement(&gTempNameCounter);
    const int64_t fixedClock = gFixedClock.load();
    const int64_t fixedProcessId = gFixedProcessId.load();
    const int64_t clock = fixedClock >= 0 ? fixedClock : HLClock();
    const int64_t processId = fixedProcessId >= 0 ? fixedProcessId : HLGetProcessId();
    const HLString safe = HLMakeFileNameSafe(name);

    for (int32_t retry = 0; retry < kTempNameAttempts; ++retry) {
        HLString fileName = HLString("_HLTMPF_") + safe;
        HLString part;
        if (unique)
            fileName += part.Format("_%d_%lld_%lld", n, static_cast<long long>(clock),
                                    static_cast<long long>(processId));
        else if (addProcessId)
            fileName += part.Format("_%lld", static_cast<long long>(processId));
        if (retry > 0)
            fileName += part.Format("_%d", retry);
        if (typeId == 0)
            fileName += ".tmp";

        HLFileSpec spec(fileName, HLTemporaryFolder);
        if (typeId != 0)
            spec.SetFileType(typeId);
        if (!unique)
            return spec;
        // Reserving the name by an exclusive create closes the gap between the test for a
        // free name and the file's creation, in which another process could take it.
        const int32_t result = HLPlatform::CreateNewFile(spec.GetSystemPath().GetCString());
        if (result == 0)
            return spec;
        if (result != kNameTaken)
            HLThrowSystemError(result, (HLString("CreateFile \"") + spec.GetPath() + "\"").GetCString());
    }
    HLRaise(GeneralErr, "No unique temporary file name", kSource, 960);
}

void HLFileSpec::MakeUnique()
{
    const HLString folder = GetFolder();
    const HLString base = GetBaseName();
    const HLString extension = GetExtension();
    for (int32_t i = 1; HLFileExists(*this); ++i) {
        HLString path;
        path.Format("%s%s_%03d.%s", folder.GetCString(), base.GetCString(), i, extension.GetCString());
        SetPath(path);
    }
}

HLFileSpecBuilder::HLFileSpecBuilder(const HLString& path, int32_t kind)
    : HLFileSpec(path, kind), replacements_(new HLDataBase())
{
}

HLFileSpecBuilder::HLFileSpecBuilder(const HLFileSpecBuilder& other)
    : HLFileSpec(other),
      replacements_(new HLDataBase(*other.replacements_)),
      template_(other.template_),
      fixedPath_(other.fixedPath_),
      spare_(other.spare_)
{
}

HLFileSpecBuilder& HLFileSpecBuilder::operator=(const HLFileSpecBuilder& other)
{
    if (this != &other) {
        HLFileSpec::operator=(other);
        *replacements_ = *other.replacements_;
        template_ = other.template_;
        fixedPath_ = other.fixedPath_;
        spare_ = other.spare_;
    }
    return *this;
}

HLFileSpecBuilder::~HLFileSpecBuilder()
{
    replacements_->Release();
}

void HLFileSpecBuilder::SetTemplate(const HLString& text)
{
    template_ = text;
    Refresh();
}

void HLFileSpecBuilder::SetFixedPath(const HLString& text)
{
    fixedPath_ = text;
    Refresh();
}

void HLFileSpecBuilder::SetReplacement(const HLString& key, const HLString& value)
{
    replacements_->SetString(key, value);
    Refresh();
}

void HLFileSpecBuilder::SetReplacements(const HLDataBase* replacements)
{
    replacements_->Clear();
    replacements_->Merge(replacements, true, false);
    Refresh();
}

void HLFileSpecBuilder::Update()
{
    Refresh();
}

HLString HLFileSpecBuilder::ResolvePath() const
{
    return Expand(fixedPath_.IsEmpty() ? template_ : fixedPath_);
}

HLString HLFileSpecBuilder::GetTargetPath() const
{
    return fixedPath_.IsEmpty() ? Expand(template_) : WithTypeExtension(fixedPath_);
}

HLString HLFileSpecBuilder::Expand(const HLString& text) const
{
    HLString out = text;
    for (int32_t i = 0; i < replacements_->GetCount(); ++i) {
        const HLString key = replacements_->GetKeyAt(i);
        if (!key.IsEmpty())
            out = out.Replace(key.GetCString(), replacements_->GetValueAt(i).GetCString());
    }
    HLString value;
    if (out.Find("$[DATE]") >= 0) {
        const HLDateTime now = HLDateTime::Now();
        value.Format("%04d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
        out = out.Replace("$[DATE]", value.GetCString());
    }
    if (out.Find("$[DATETIME]") >= 0) {
        const HLDateTime now = HLDateTime::Now();
        value.Format("%d%02d%02d %02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(),
                     now.GetMinute());
        out = out.Replace("$[DATETIME]", value.GetCString());
    }
    if (out.Find("$[DATETIME_ISO]") >= 0) {
        const HLDateTime now = HLDateTime::Now();
        value.Format("%04d%02d%02dT%02d%02d%02d", now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(),
                     now.GetMinute(), now.GetSecond());
        out = out.Replace("$[DATETIME_ISO]", value.GetCString());
    }
    return WithTypeExtension(out);
}

HLString HLFileSpecBuilder::WithTypeExtension(const HLString& text) const
{
    const HLString extension = HLFileTypeExtension(GetFileType());
    if (text.IsEmpty() || extension.IsEmpty())
        return text;
    const HLString suffix = HLString(".") + extension;
    return EndsWithNoCase(text, suffix) ? text : text + suffix;
}

void HLFileSpecBuilder::Refresh()
{
    SetPath(ResolvePath());
    ApplyTypeExtension();
}
