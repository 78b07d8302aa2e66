/*
 * Carries objects, sample data and error text across the engine's C interface. A handle wraps one
 * counted object, whose class is checked by name when the handle is unwrapped. Matrices and data
 * sets convert both ways through a callback that delivers one sample at a time. The last save
 * error is a static buffer behind a mutex, the one piece of state the threads share here.
 */
#include "Strandmere/Profiler/HLExportFrame.h"

#include <cstring>
#include <mutex>
#include <new>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace HLExportFrameLocal {

constexpr const char* kSource = "vmProfiler";
// The most channels a sample callback fills.
constexpr int32_t kMaxSampleChannels = 36;
constexpr int32_t kLastSaveErrorSize = 1024;

std::mutex gLastSaveErrorLock;
char gLastSaveError[kLastSaveErrorSize] = {};

}  // namespace HLExportFrameLocal

int32_t HLExportArgErr(const char* source, int32_t line)
{
    // Building the error object may itself raise, for instance when memory runs out; the caller
    // gets ArgErr all the same.
    try {
        return HLError(ArgErr, nullptr, source, line).GetCode();
    } catch (...) {
        return ArgErr;
    }
}

HLSMXTrafo::HLSMXTrafo(HLObject* object, bool adopt) : object_(object, adopt) {}

HLSMXTrafo::~HLSMXTrafo() = default;

void HLSMXTrafo::SetObject(HLObject* object, bool adopt)
{
    object_.Set(object, adopt);
}

HLSMXTrafo* HLNewSMXTrafo(HLObject* object, bool adopt)
{
    if (!object)
        return nullptr;
    try {
        return new HLSMXTrafo(object, adopt);
    } catch (...) {
        // The holder never came to own the adopted reference.
        if (adopt)
            object->Release();
        return nullptr;
    }
}

HLCastBase* HLUnwrapSMXTrafo(const HLSMXTrafo* handle, const char* className)
{
    if (!handle)
        return nullptr;
    HLObject* object = handle->GetObject();
    if (!object || !className)
        return object;
    return object->DynamicCast(className);
}

HLMatrix HLDataSetToMatrix(int32_t count, const HLVectorDataSet* dataSet)
{
    using namespace HLExportFrameLocal;
    if (!dataSet || !dataSet->getSample || count < 1)
        return HLMatrix();
    const int32_t channels = HLColorTypeChannels(dataSet->colorType);
    // Checked before the first callback, because the stack buffer holds 36 values and the callback
    // is not told its size.
    if (channels > kMaxSampleChannels)
        HLRaise(DimMismatch, nullptr, kSource, 120);
    HLMatrix matrix(channels, count, dataSet->colorType);
    double sample[kMaxSampleChannels];
    for (int32_t i = 0; i < count; ++i) {
        // Cleared for each sample, so a component the callback leaves alone reads 0 and not the
        // previous sample's value.
        std::memset(sample, 0, sizeof sample);
        if (dataSet->getSample(i, sample, dataSet->user) != 0)
            HLRaise(DimMismatch, nullptr, kSource, 128);
        for (int32_t c = 0; c < channels; ++c)
            *matrix.GetUncheckedPtr(c, i) = sample[c];
    }
    return matrix;
}

HLVectorDataSet HLMatrixToDataSet(const HLMatrix& matrix)
{
    HLVectorDataSet dataSet{};
    if (matrix.GetWidth() < 1)
        return dataSet;
    dataSet.colorType = matrix.GetColorType();
    dataSet.getSample = &HLMatrixSampleCallback;
    // The const_cast only fits the pointer into the user field; HLMatrixSampleCallback casts it
    // back to const and just reads.
    dataSet.user = const_cast<HLMatrix*>(&matrix);
    return dataSet;
}

int32_t HLMatrixSampleCallback(int32_t index, double* values, void* user)
{
    const auto* matrix = static_cast<const HLMatrix*>(user);
    // The index counts columns, so its bound is the width; values needs room for one double per
    // row.
    if (!matrix || !values || index < 0 || index >= matrix->GetWidth())
        return ArgErr;
    for (int32_t row = 0; row < matrix->GetHeight(); ++row)
        values[row] = matrix->GetUnchecked(row, index);
    return NoErr;
}

HLString HLPathText(const HLString& text)
{
    return !text.IsEmpty() && text.CountUTF8Errors() > 0 ? text.ToUTF8() : text;
}

HLFileSpec HLCopyFileSpec(const HLFileSpec& spec)
{
    // The whole path: a path cut at a fixed length would name another file.
    return HLFileSpec(spec.GetPath(), HLNoFolder);
}

void HLSetLastSaveError(const char* text)
{
    using namespace HLExportFrameLocal;
    const size_t length = text ? std::strlen(text) : 0;
    constexpr size_t kRoom = kLastSaveErrorSize - 1;
    // A text longer than the buffer loses its middle, not its end: an error names its code first
    // and its cause last, with the path of a long file between them.
    constexpr char kGap[] = "...";
    size_t head = length, tail = 0;
    if (length > kRoom) {
        // For a text of 2000 bytes the head is (1023 - 3) / 2 = 510 and the tail 1023 - 3 - 510 =
        // 510, which with the gap fills the room exactly.
        head = (kRoom - (sizeof kGap - 1)) / 2;
        tail = kRoom - (sizeof kGap - 1) - head;
        // Cut between characters, not inside one.
        while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80)
            --head;
        // The head gives up bytes at its end, the tail at its front, stepping past UTF-8
        // continuation bytes to the next character's first byte.
        while (tail > 0 && (static_cast<unsigned char>(text[length - tail]) & 0xC0) == 0x80)
            --tail;
    }
    std::lock_guard<std::mutex> guard(gLastSaveErrorLock);
    size_t n = 0;
    // A null or empty text skips both copies and just writes the terminator, which clears the last
    // error.
    if (head)
        std::memcpy(gLastSaveError, text, head);
    n = head;
    if (tail) {
        std::memcpy(gLastSaveError + n, kGap, sizeof kGap - 1);
        n += sizeof kGap - 1;
        std::memcpy(gLastSaveError + n, text + length - tail, tail);
        n += tail;
    }
    gLastSaveError[n] = '\0';
}

HLString HLGetLastSaveError()
{
    using namespace HLExportFrameLocal;
    std::lock_guard<std::mutex> guard(gLastSaveErrorLock);
    return HLString(gLastSaveError);
}
