#include "HLColor/MeasCo/HLOutsideCMMTrafo.h"

#include <memory>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLTools/HLLibrary.h"
#include "HLIO/HLGlobalData.h"
#include "HLTools/HLModuleMgr.h"

namespace HLOutsideCMMTrafoLocal {


template <typename F>
void Resolve(HLWinLibrary* library, const char* name, F& entry)
{
    entry = reinterpret_cast<F>(library->GetProcAddress(name));
}

// Always an absolute path: a bare name would send the loader through the library search path.
HLFileSpec ModuleFileSpec()
{
    const HLString setting = HLGetGlobalString(HLQRLEntryPoints::kPathSetting, HLString(), false);
    if (setting.IsEmpty())
        return HLFileSpec(HLQRLEntryPoints::kFileName, HLApplicationResourceFolder);
    if (HLIsAbsolutePath(setting))
        return HLFileSpec(setting);
    HLFileSpec spec;
    spec.SetPathIn(HLFileSpec(HLString(), HLExecutableFolder).GetPath(), setting);
    return spec;
}

int32_t SampleBytes(int32_t bits)
{
    return bits > 8 ? 2 : 1;
}

bool FitsSampleBuffer(int32_t channels, int32_t bits)
{
    return channels <= HLQRLTrafo::kSampleBufferBytes / SampleBytes(bits);
}

HLColorType TypeForChannels(int32_t n)
{
    return n == 3 ? HLColorTypes::kRGB : HLColorTypeForChannels(n);
}

bool EndsValue(const HLString& text, int32_t next)
{
    if (next >= text.GetLength())
        return true;
    const char c = text[next];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// The text after name="..." found from the position on, up to the closing quote; false when
// the attribute is absent or its value has no end inside the text.
bool AttributeValue(const HLString& text, int32_t from, const char* name, HLString& value)
{
    const HLString key = HLString(name) + "=\"";
    const int32_t at = text.Find(key.GetCString(), from);
    if (at < 0)
        return false;
    const int32_t start = at + key.GetLength();
    for (int32_t quote = text.FindChar('"', start); quote >= 0; quote = text.FindChar('"', quote + 1)) {
        if (EndsValue(text, quote + 1)) {
            value = text.Mid(start, quote - start);
            return true;
        }
    }
    return false;
}

}  // namespace HLOutsideCMMTrafoLocal

void HLQRLEntryPoints::Clear()
{
    *this = HLQRLEntryPoints();
}

void HLQRLEntryPoints::Load()
{
    HLModuleMgr* manager = HLGetModuleMgr();
    HLWinLibrary* library = manager->GetLibrary(kBaseName);
    if (!library) {
        manager->LoadPlugin(HLOutsideCMMTrafoLocal::ModuleFileSpec());
        library = manager->GetLibrary(kBaseName);
    }
    if (!library)
        return;
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlGetVersion", getVersion);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlCreateTransform", createTransform);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlCreateTransformW", createTransformW);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlCreateTransformEx", createTransformEx);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlConvertColors", convertColors);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlGetInChannels", getInChannels);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlGetInBPC", getInBPC);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlGetOutChannels", getOutChannels);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlGetOutBPC", getOutBPC);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlCloseTransform", closeTransform);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlGetOutChannelsEx", getOutChannelsEx);
    HLOutsideCMMTrafoLocal::Resolve(library, "qrlDecodeXMLData", decodeXMLData);
}

bool HLQRLEntryPoints::IsComplete() const
{
    return getVersion && createTransform && createTransformW && createTransformEx && convertColors &&
           getInChannels && getInBPC && getOutChannels && getOutBPC && closeTransform && getOutChannelsEx &&
           decodeXMLData;
}

HLQRLTrafo::HLQRLTrafo()
{
    entries_.Clear();
}

HLQRLTrafo::~HLQRLTrafo()
{
    Close();
}

void* HLQRLTrafo::Open(const HLString& first, const HLString& second)
{
    if (!entries_.IsComplete())
        entries_.Load();
    if (!entries_.IsComplete())
        HLRaise(LibraryNLoadErr, nullptr, kSource, 310);
    Close();
    handle_ = entries_.createTransform(first.GetCString(), second.GetCString());
    if (!handle_)
        HLRaise(TrafoCreationErr, nullptr, kSource, 311);
    // A conversion hands the module fixed buffers; a transform that would overrun them is refused.
    if (!HLOutsideCMMTrafoLocal::FitsSampleBuffer(entries_.getInChannels(handle_), entries_.getInBPC(handle_)) ||
        !HLOutsideCMMTrafoLocal::FitsSampleBuffer(entries_.getOutChannels(handle_), entries_.getOutBPC(handle_))) {
        Close();
        HLRaise(BufferTooSmall, nullptr, kSource, 312);
    }
    return handle_;
}

void HLQRLTrafo::Close()
{
    if (handle_ && entries_.closeTransform)
        entries_.closeTransform(&handle_);
    handle_ = nullptr;
}

int32_t HLQRLTrafo::ChannelCount(HLQRLGetCountFunc query, int32_t line) const
{
    if (!handle_)
        HLRaise(TrafoErr, nullptr, kSource, line);
    if (!query)
        HLRaise(LibraryNLoadErr, nullptr, kSource, line + 1);
    return query(handle_);
}

int32_t HLQRLTrafo::GetSrcDim() const
{
    return ChannelCount(entries_.getInChannels, 320);
}

int32_t HLQRLTrafo::GetDstDim(int32_t) const
{
    return ChannelCount(entries_.getOutChannels, 322);
}

HLColorType HLQRLTrafo::GetSrcType() const
{
    return HLOutsideCMMTrafoLocal::TypeForChannels(GetSrcDim());
}

HLColorType HLQRLTrafo::GetDstType(HLColorType) const
{
    return HLOutsideCMMTrafoLocal::TypeForChannels(GetDstDim(0));
}

HLVector HLQRLTrafo::DoTrafo(const HLVector& in)
{
    if (!handle_)
        HLRaise(TrafoErr, nullptr, kSource, 330);
    if (!entries_.IsComplete())
        HLRaise(TrafoErr, nullptr, kSource, 331);
    const int32_t inBits = entries_.getInBPC(handle_);
    const int32_t outBits = entries_.getOutBPC(handle_);
    const HLColorType outType = GetDstType(in.GetColorType());
    if (in.GetDim() != GetSrcDim())
        HLRaise(DimMismatch, nullptr, kSource, 332);

    // Words keep the buffers aligned for 16-bit samples.
    uint16_t inSamples[kSampleBufferBytes / 2] = {};
    uint16_t outSamples[kSampleBufferBytes / 2] = {};
    if (inBits == 8)
        HLColorToBytes(in, reinterpret_cast<uint8_t*>(inSamples));
    else if (inBits == 16)
        HLColorToWords(in, inSamples);
    else
        HLRaise(FormatErr, nullptr, kSource, 333);
    if (outBits != 8 && outBits != 16)
        HLRaise(FormatErr, nullptr, kSource, 335);
    if (entries_.convertColors(handle_, inSamples, outSamples, 1, 1, 0, 0) != 0)
        HLRaise(ColorTrafoErr, nullptr, kSource, 334);
    if (outBits == 8)
        return HLColorFromBytes(outType, reinterpret_cast<const uint8_t*>(outSamples));
    return HLColorFromWords(outType, outSamples);
}

void HLQRLTrafo::WriteInkInfo(HLDataBase* db)
{
    if (!db)
        return;
    if (!handle_)
        HLRaise(TrafoErr, nullptr, kSource, 340);
    if (!entries_.getOutChannelsEx)
        HLRaise(LibraryNLoadErr, nullptr, kSource, 341);
    const int32_t length = entries_.getOutChannelsEx(handle_, nullptr);
    if (length < 0 || length > kMaxInkTextLength)
        HLRaise(FormatErr, nullptr, kSource, 342);
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(length) + 1]());
    entries_.getOutChannelsEx(handle_, buffer.get());
    buffer[length] = '\0';
    const HLString text(buffer.get());
    buffer.reset();

    const int32_t count = GetDstDim(0);
    const HLColorType type = GetDstType(0);
    const char* inkKey = "Ink Id=";
    const int32_t inkKeyLength = 7;
    for (int32_t p = text.Find(inkKey); p >= 0; p = text.Find(inkKey, p)) {
        p += inkKeyLength;
        HLString position;
        // An ink without a position names no channel.
        if (!HLOutsideCMMTrafoLocal::AttributeValue(text, p, "QuorralPosition", position))
            continue;
        const int32_t channel = position.ToLong();
        if (channel < 0 || channel >= count)
            continue;
        HLString name, rgb;
        HLOutsideCMMTrafoLocal::AttributeValue(text, p, "LongName", name);
        HLVector color(3, HLColorTypes::kRGB, 255.0, 255.0, 255.0);
        if (HLOutsideCMMTrafoLocal::AttributeValue(text, p, "RGB", rgb))
            color = HLParseColor(HLColorTypes::kRGB, rgb.ReplaceChar(',', ' '), false);
        HLSetChannelInfo(db, channel, name, color, type, 2);
    }
}
