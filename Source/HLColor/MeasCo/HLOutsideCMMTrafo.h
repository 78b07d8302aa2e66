// One transform of the outside colour-management module as an engine transform. The module is
// a separate library loaded at run time through the module manager: channel counts and types
// come from it, single colours pass to it as 8- or 16-bit samples, and its description of the
// output inks can be copied into a keyword database as channel information.
//
// The module file is found by absolute path only: the setting "QuorralCMMPath" when set, else
// libquorralCMM.so beside the running program. Once loaded it stays with the module manager.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLMath/HLTrafo.h"

class HLDataBase;

// The module's plain C interface.
extern "C" {
typedef int32_t (*HLQRLGetVersionFunc)(void);
typedef void* (*HLQRLCreateTransformFunc)(const char* first, const char* second);
typedef void* (*HLQRLCreateTransformWFunc)(const wchar_t* first, const wchar_t* second);
typedef void* (*HLQRLCreateTransformExFunc)(const char* first, const char* second, int32_t flags);
// Counts of colours, lines and strides; the engine converts one colour: (1, 1, 0, 0). 0 is success.
typedef int32_t (*HLQRLConvertColorsFunc)(void* handle, const void* in, void* out, int32_t count, int32_t lines,
                                          int32_t inStride, int32_t outStride);
typedef int32_t (*HLQRLGetCountFunc)(void* handle);
typedef void (*HLQRLCloseTransformFunc)(void** handle);
// With a null buffer the length of the ink XML text; otherwise writes that many bytes (and at most
// one terminator) into the buffer and answers the length again.
typedef int32_t (*HLQRLGetOutChannelsExFunc)(void* handle, char* buffer);
typedef int32_t (*HLQRLDecodeXMLDataFunc)(const char* xml, void* result);
}

// The module's twelve entry points, null until resolved by name.
struct HLQRLEntryPoints
{
    // Module file names: the setting that overrides the location, and the file's name.
    static constexpr const char* kPathSetting = "QuorralCMMPath";
    static constexpr const char* kFileName = "libquorralCMM.so";
    static constexpr const char* kBaseName = "libquorralCMM";

    HLQRLGetVersionFunc getVersion = nullptr;
    HLQRLCreateTransformFunc createTransform = nullptr;
    HLQRLCreateTransformWFunc createTransformW = nullptr;
    HLQRLCreateTransformExFunc createTransformEx = nullptr;
    HLQRLConvertColorsFunc convertColors = nullptr;
    HLQRLGetCountFunc getInChannels = nullptr;
    HLQRLGetCountFunc getInBPC = nullptr;
    HLQRLGetCountFunc getOutChannels = nullptr;
    HLQRLGetCountFunc getOutBPC = nullptr;
    HLQRLCloseTransformFunc closeTransform = nullptr;
    HLQRLGetOutChannelsExFunc getOutChannelsEx = nullptr;
    HLQRLDecodeXMLDataFunc decodeXMLData = nullptr;

    void Clear();
    // Finds the module among the loaded libraries, else loads it, then resolves every entry
    // point; without the module nothing changes. Errors of the load pass through.
    void Load();
    // All twelve resolved, also those the engine never calls.
    bool IsComplete() const;
};

class HLQRLTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLOutsideCMMTrafo";
    // Per side; the sample buffers of a conversion live on the stack.
    static constexpr int32_t kSampleBufferBytes = 32;
    // The longest ink description accepted from the module.
    static constexpr int32_t kMaxInkTextLength = 16 * 1024 * 1024;

    HLQRLTrafo();
    HLQRLTrafo(const HLQRLTrafo&) = delete;
    HLQRLTrafo& operator=(const HLQRLTrafo&) = delete;
    ~HLQRLTrafo() override;

    // TrafoErr without a handle, LibraryNLoadErr when the query is not resolved.
    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    // 'RGB ' for 3 channels, otherwise the type HLColorTypeForChannels gives.
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    // Closes the previous handle, then asks the module for a transform of the two texts, which
    // only the module interprets. LibraryNLoadErr without a complete module, TrafoCreationErr
    // when the module refuses, BufferTooSmall (handle closed again) when its channels do not fit
    // the sample buffers.
    virtual void* Open(const HLString& first, const HLString& second);
    virtual void Close();

    // Writes "ChannelInfo%d" for each ink of the module's description whose position is a
    // channel of the output; nothing for a null database.
    void WriteInkInfo(HLDataBase* db);

    void* GetHandle() const { return handle_; }
    const HLQRLEntryPoints& GetEntryPoints() const { return entries_; }

private:
    int32_t ChannelCount(HLQRLGetCountFunc query, int32_t line) const;

    void* handle_ = nullptr;
    HLQRLEntryPoints entries_;
};
