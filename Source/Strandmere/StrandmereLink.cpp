// The device-link table exports: sampled links behind trafo handles, their table files and memory
// blocks, and interleaved and planar pixel buffers through any transform. The 8-bit exports are
// the 16-bit ones but for the sample size of the pixel buffers.
#include <cstring>

#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/HLExport.h"
#include "Strandmere/StrandmereLink.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandTrafoHandles.h"

namespace StrandmereLinkLocal {

// Serves callers that hold device links behind opaque handles: a link is created, filled by
// sampling a transform or from a file or memory block, applied to pixels and freed. The table
// exports unwrap the handle to an HLLinkGenericTrafo first; the pixel exports take any transform
// handle and ask only whether it supports the sample size. Work that can raise runs inside
// HLExportResult, which turns a raise into the returned code. The 8-bit table exports forward to
// the 16-bit ones, while the pixel exports instantiate shared templates by sample type.
constexpr const char* kSource = "StrandmereLink";
// The per-channel step arrays of the planar exports.
constexpr int32_t kMaxPlaneChannels = 36;
// Quality codes above this give more grid points than a table holds; the grid size raised to
// 2^16 + 1 is refused by the link's grid setup as any too large grid.
constexpr int32_t kLargestQualityExponent = 16;

// Null when the handle holds something other than a link, which callers test before use. The
// unwrap matches the class by its name string, and the cast relies on that match, so the string
// and the cast type must change together.
HLLinkGenericTrafo* HeldLink(HLTrafoRef handle)
{
    return static_cast<HLLinkGenericTrafo*>(
        HLUnwrapSMXTrafo(static_cast<const HLSMXTrafo*>(handle), "HLLinkGenericTrafo"));
}

HLFileSpec* HeldSpec(HLFileSpecRef spec)
{
    // The reference carries no type to test, so the callers check it for null first and the cast
    // takes the rest on trust.
    return static_cast<HLFileSpec*>(spec);
}

}  // namespace StrandmereLinkLocal

int32_t HLLinkGridFromQuality(int32_t quality)
{
    // Zero and negative codes go through untouched: -2 stays -2 and never reaches the shift, where
    // a negative count is undefined.
    if (quality <= 0)
        return quality;
    // The cap also keeps the shift within int32_t: a quality of 40 becomes 16 and gives 65537.
    const int32_t exponent =
        quality < StrandmereLinkLocal::kLargestQualityExponent ? quality : StrandmereLinkLocal::kLargestQualityExponent;
    // 2^q equal intervals need one more point than intervals: quality 4 gives 17 points, quality 5
    // gives 33, and the finer grid contains the coarser one.
    return (1 << exponent) + 1;
}

// A raise from the sampling passes straight through, so callers run this inside HLExportResult.
void HLSampleIntoLink(HLLinkGenericTrafo* link, HLTrafo* trafo, int32_t quality)
{
    link->BuildFromTrafo(trafo, HLLinkGridFromQuality(quality), 0, nullptr);
}

namespace StrandmereLinkLocal {

// The transform of a pixel export: ArgErr (recorded) without one or without pixel support of the
// sample size.
template <typename Sample>
HLTrafo* PixelTrafo(HLTrafoRef handle, int32_t line)
{
    HLTrafo* trafo = HLHandleTrafo(handle);
    // The null test comes first, so an empty handle is never asked for its capabilities.
    const bool capable = trafo && (sizeof(Sample) == 1 ? trafo->CanConvertPixels8() : trafo->CanConvertPixels16());
    // HLRaise leaves the function, so a returned pointer is non-null and has passed the check for
    // this sample size. The line argument tells the two callers apart in the error record.
    if (!capable)
        HLRaise(ArgErr, nullptr, kSource, line);
    return trafo;
}

// Treats the buffer as an image count pixels wide and one row high, so both extras are handed on
// to the image conversion as they came.
template <typename Sample>
int32_t MatchInterleaved(HLTrafoRef handle, int32_t count, const void* source, void* destination,
                         int32_t sourceExtra, int32_t destinationExtra, HLProgressProc callback, int32_t user)
{
    HLCallBackProgress progress(callback, user);
    return HLExportResult([&] {
        // Checked before the buffers: with a bad handle and a null buffer, the recorded error is
        // 1210, not 1220.
        HLTrafo* trafo = PixelTrafo<Sample>(handle, 1210);
        if (!source || !destination)
            HLRaise(ArgErr, nullptr, kSource, 1220);
        // Without a callback the conversion gets no progress object at all, rather than one
        // wrapping a null procedure.
        HLProgress* p = callback ? &progress : nullptr;
        if constexpr (sizeof(Sample) == 1)
            trafo->ConvertImage8(count, 1, static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination),
                                 sourceExtra, destinationExtra, p);
        else
            trafo->ConvertImage16(count, 1, static_cast<const uint16_t*>(source), static_cast<uint16_t*>(destination),
                                  sourceExtra, destinationExtra, p);
    });
}

template <typename Sample>
int32_t MatchPlanes(HLTrafoRef handle, int32_t count, const void* const* sourcePlanes, void* const* destinationPlanes,
                    int32_t sourceStride, int32_t destinationStride, HLProgressProc callback, int32_t user)
{
    HLCallBackProgress progress(callback, user);
    return HLExportResult([&] {
        HLTrafo* trafo = PixelTrafo<Sample>(handle, 1310);
        if (!sourcePlanes || !destinationPlanes)
            HLRaise(ArgErr, nullptr, kSource, 1320);
        // The dimensions decide only whether the channels fit the step arrays; the number of plane
        // pointers supplied cannot be checked, so the caller must provide one per channel.
        const int32_t inputs = HLGetTrafoSrcDim(handle);
        const int32_t outputs = HLGetTrafoDstDim(handle);
        // The step arrays hold 36 channels a side; nothing is converted beyond them.
        if (inputs > kMaxPlaneChannels || outputs > kMaxPlaneChannels)
            HLRaise(DimMismatch, nullptr, kSource, 1330);
        int32_t inSteps[kMaxPlaneChannels];
        int32_t outSteps[kMaxPlaneChannels];
        // One stride serves every channel of a side. All 36 entries are filled whatever the
        // dimensions, so no step is left uninitialised.
        for (int32_t c = 0; c < kMaxPlaneChannels; ++c) {
            inSteps[c] = sourceStride;
            outSteps[c] = destinationStride;
        }
        HLProgress* p = callback ? &progress : nullptr;
        using Planes = const Sample* const*;
        using OutPlanes = Sample* const*;
        if constexpr (sizeof(Sample) == 1)
            trafo->ConvertPixels8(count, reinterpret_cast<Planes>(sourcePlanes),
                                  reinterpret_cast<OutPlanes>(destinationPlanes), inSteps, outSteps, p);
        else
            trafo->ConvertPixels16(count, reinterpret_cast<Planes>(sourcePlanes),
                                   reinterpret_cast<OutPlanes>(destinationPlanes), inSteps, outSteps, p);
    });
}

}  // namespace StrandmereLinkLocal

HL_EXPORT HLTrafoRef HLNewHLLink16Ref(void)
{
    try {
        // The true flag gives the link's only reference to the handle, so freeing the handle is
        // enough. The catch keeps exceptions from crossing the export boundary and answers null
        // instead.
        return HLNewSMXTrafo(new HLLinkGenericTrafo(), true);
    } catch (...) {
        return nullptr;
    }
}

HL_EXPORT HLTrafoRef HLNewHLLink8Ref(void)
{
    // The table does not depend on the pixel sample size, so a handle from either constructor
    // works with both families of exports.
    return HLNewHLLink16Ref();
}

HL_EXPORT void HLFreeHLLink16Ref(HLTrafoRef link)
{
    HLFreeHLTrafoRef(link);
}

HL_EXPORT void HLFreeHLLink8Ref(HLTrafoRef link)
{
    HLFreeHLLink16Ref(link);
}

HL_EXPORT int32_t HLColorTrafo2Link16(HLTrafoRef link, HLTrafoRef trafo, int32_t quality)
{
    using namespace StrandmereLinkLocal;
    // The source is resolved before the link, so a bad transform is recorded as 1010 even when the
    // link handle is wrong too.
    HLTrafo* source = HLHandleTrafo(trafo);
    if (!source)
        return HLExportArgErr(kSource, 1010);
    HLLinkGenericTrafo* target = HeldLink(link);
    // Not a link: the answer only, no error record.
    if (!target)
        return ArgErr;
    return HLExportResult([&] { HLSampleIntoLink(target, source, quality); });
}

HL_EXPORT int32_t HLColorTrafo2Link8(HLTrafoRef link, HLTrafoRef trafo, int32_t quality)
{
    return HLColorTrafo2Link16(link, trafo, quality);
}

HL_EXPORT int32_t HLSaveLink16(HLTrafoRef link, HLFileSpecRef spec)
{
    using namespace StrandmereLinkLocal;
    // Tested before the link: a null spec leaves an error record, while a handle that is no link
    // only returns ArgErr.
    if (!spec)
        return HLExportArgErr(kSource, 1030);
    HLLinkGenericTrafo* table = HeldLink(link);
    if (!table)
        return ArgErr;
    return HLExportResult([&] { table->SaveToFile(HeldSpec(spec)); });
}

HL_EXPORT int32_t HLSaveLink8(HLTrafoRef link, HLFileSpecRef spec)
{
    return HLSaveLink16(link, spec);
}

HL_EXPORT int32_t HLLoadLink16(HLTrafoRef link, HLFileSpecRef spec)
{
    using namespace StrandmereLinkLocal;
    if (!spec)
        return HLExportArgErr(kSource, 1050);
    HLLinkGenericTrafo* table = HeldLink(link);
    if (!table)
        return ArgErr;
    return HLExportResult([&] { table->LoadFromFile(HeldSpec(spec)); });
}

HL_EXPORT int32_t HLLoadLink8(HLTrafoRef link, HLFileSpecRef spec)
{
    return HLLoadLink16(link, spec);
}

// Works in two calls: a null buffer with written set reports the size, then a buffer of at least
// that size receives the bytes. With both null it answers NoErr without serialising anything.
HL_EXPORT int32_t HLSaveLink16ToMemory(HLTrafoRef link, unsigned char* buffer, uint32_t length, uint32_t* written)
{
    using namespace StrandmereLinkLocal;
    HLLinkGenericTrafo* table = HeldLink(link);
    if (!table)
        return HLExportArgErr(kSource, 1070);
    if (!buffer && !written)
        return NoErr;
    return HLExportResult([&] {
        // The table is serialised into a temporary buffer on every call, the size query included,
        // because its size is taken from the finished bytes.
        HLObjectPtr<HLBuffer> bytes(new HLBuffer(), true);
        table->Write(bytes.GetPtr());
        const uint32_t size = bytes->GetSize();
        // Set before the length check, so a caller that gets BufferTooSmall still learns the size:
        // a 5000-byte table with a length of 4096 reports 5000 and copies nothing.
        if (written)
            *written = size;
        if (!buffer)
            return;
        if (length < size)
            HLRaise(BufferTooSmall, nullptr, kSource, 1080);
        // Skips the copy for an empty table, since memcpy must not be given a null pointer even
        // for zero bytes.
        if (size > 0)
            std::memcpy(buffer, bytes->GetData(), size);
    });
}

HL_EXPORT int32_t HLSaveLink8ToMemory(HLTrafoRef link, unsigned char* buffer, uint32_t length, uint32_t* written)
{
    return HLSaveLink16ToMemory(link, buffer, length, written);
}

HL_EXPORT int32_t HLLoadLink16FromMemory(HLTrafoRef link, const unsigned char* data, int32_t length)
{
    using namespace StrandmereLinkLocal;
    HLLinkGenericTrafo* table = HeldLink(link);
    // A length of 0 or less holds no table; it is refused before anything is copied.
    if (!table || !data || length <= 0)
        return HLExportArgErr(kSource, 1090);
    return HLExportResult([&] {
        // The cast to unsigned loses nothing because the check above has let only positive lengths
        // through.
        HLObjectPtr<HLBuffer> bytes(new HLBuffer(data, static_cast<uint32_t>(length)), true);
        table->Read(bytes.GetPtr());
    });
}

HL_EXPORT int32_t HLLoadLink8FromMemory(HLTrafoRef link, const unsigned char* data, int32_t length)
{
    return HLLoadLink16FromMemory(link, data, length);
}

HL_EXPORT int32_t HLLink16Match(HLTrafoRef trafo, int32_t count, const void* source, void* destination,
                                int32_t sourceExtra, int32_t destinationExtra, HLProgressProc progress, int32_t user)
{
    return StrandmereLinkLocal::MatchInterleaved<uint16_t>(trafo, count, source, destination, sourceExtra,
                                                           destinationExtra, progress, user);
}

HL_EXPORT int32_t HLLink8Match(HLTrafoRef trafo, int32_t count, const void* source, void* destination,
                               int32_t sourceExtra, int32_t destinationExtra, HLProgressProc progress, int32_t user)
{
    return StrandmereLinkLocal::MatchInterleaved<uint8_t>(trafo, count, source, destination, sourceExtra,
                                                          destinationExtra, progress, user);
}

HL_EXPORT int32_t HLLink16MatchPlanes(HLTrafoRef trafo, int32_t count, const void* const* sourcePlanes,
                                      void* const* destinationPlanes, int32_t sourceStride, int32_t destinationStride,
                                      HLProgressProc progress, int32_t user)
{
    // The sample type chosen here selects both the capability test and the conversion, so it must
    // match the element type behind the void plane pointers.
    return StrandmereLinkLocal::MatchPlanes<uint16_t>(trafo, count, sourcePlanes, destinationPlanes, sourceStride,
                                                      destinationStride, progress, user);
}

HL_EXPORT int32_t HLLink8MatchPlanes(HLTrafoRef trafo, int32_t count, const void* const* sourcePlanes,
                                     void* const* destinationPlanes, int32_t sourceStride, int32_t destinationStride,
                                     HLProgressProc progress, int32_t user)
{
    return StrandmereLinkLocal::MatchPlanes<uint8_t>(trafo, count, sourcePlanes, destinationPlanes, sourceStride,
                                                     destinationStride, progress, user);
}
