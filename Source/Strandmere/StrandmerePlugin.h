// The engine's exports reached through one object: a proxy that is first bound to this library's
// own exports and then to the exports of another engine library loaded by path. Clients call the
// operations by their slot in the table of virtual functions, so their order is the interface:
// new operations go at the end, never between.
#pragma once
#include "Strandmere/HLStrandmere.h"

class StrandmerePlugin
{
public:
    // Loads the engine library at the path (which must name a folder: a bare name is refused, so
    // no search path is used) and binds every operation to its export of the same name, null
    // where it has none. A library that does not load raises LibraryNLoadErr and changes nothing.
    // The library bound before stays loaded until Release, since handles made through it may live.
    virtual void Load(const char* path) = 0;
    // With a null name, whether a library is loaded; with a name, whether the loaded library
    // exports it (false when none is loaded).
    virtual bool IsBound(const char* name) = 0;
    // Frees every library the proxy loaded, newest first, and deletes the proxy.
    virtual void Release() = 0;

    // Each operation calls the export of its name with the arguments unchanged. Unbound, those
    // that answer an engine code record UndefProc as the engine's last error and answer 1; the
    // others answer 0 or null, or return without a call.
    virtual HLProfilerRef HLNewHLProfilerRef() = 0;
    virtual void HLFreeHLProfilerRef(HLProfilerRef profiler) = 0;
    virtual int32_t HLSetProfilerData(HLProfilerRef profiler, int32_t count, const HLVectorDataSet* device,
                                      const HLVectorDataSet* measured) = 0;
    virtual int32_t HLSetProfilerTrafo(HLProfilerRef profiler, HLTrafoRef trafo) = 0;
    virtual int32_t HLSaveProfile(HLProfilerRef profiler, HLFileSpecRef spec, HLProgressProc progress,
                                  int32_t user) = 0;
    virtual int32_t HLCalcProfile(HLProfilerRef profiler, HLICCProfileRef profile, HLProgressProc progress,
                                  int32_t user) = 0;
    virtual int32_t HLSetProfilerOption(HLProfilerRef profiler, const char* key, const char* value) = 0;
    virtual int32_t HLGetProfilerOption(HLProfilerRef profiler, const char* key, char* destination) = 0;
    virtual int32_t HLSetOptionProfile(HLProfilerRef profiler, const char* role, HLICCProfileRef profile) = 0;
    virtual int32_t HLImportProfilerOptions(HLProfilerRef profiler, HLFileSpecRef spec) = 0;
    virtual int32_t HLExportProfilerOptions(HLProfilerRef profiler, HLFileSpecRef spec) = 0;
    virtual HLTrafoRef HLGetProfilerSeparation(HLProfilerRef profiler) = 0;
    virtual int32_t HLLinkProfiles2Trafo(HLTrafoRef* trafo, HLFileSpecRef source, HLFileSpecRef destination,
                                         int32_t intent, int32_t method) = 0;
    virtual int32_t HLLinkProfiles(HLFileSpecRef output, HLFileSpecRef source, HLFileSpecRef destination,
                                   int32_t gridPoints, int32_t intent, int32_t method, HLProgressProc progress,
                                   int32_t user) = 0;
    virtual int32_t HLLinkProfilesEx(HLFileSpecRef output, HLFileSpecRef source, HLFileSpecRef destination,
                                     int32_t count, const HLVectorDataSet* set1, const HLVectorDataSet* set2,
                                     const HLVectorDataSet* set3, int32_t gridPoints, int32_t mode,
                                     HLProgressProc progress, int32_t user) = 0;
    virtual HLVectorDataSet* HLInitVectorDataSet(HLVectorDataSet* set, uint32_t colorType, HLGetSampleProc getSample,
                                                 void* user) = 0;
    virtual int32_t HLStrandmereSetOption(const char* name, const char* value) = 0;
    virtual int32_t HLGetICCProfileTrafo(HLTrafoRef* trafo, HLICCProfileRef profile, int32_t toPCS,
                                         int32_t intent) = 0;
    virtual int32_t HLConcatICCProfiles(HLTrafoRef* trafo, int32_t count, const HLFileSpecRef* specs,
                                        const int32_t* intents) = 0;
    virtual int32_t HLConcatICCProfileRefs(HLTrafoRef* trafo, int32_t count, const HLICCProfileRef* profiles,
                                           const int32_t* intents) = 0;
    virtual int32_t HLConcatICCProfilesEx(HLTrafoRef* trafo, uint32_t srcType, uint32_t dstType, int32_t count,
                                          const HLFileSpecRef* specs, const int32_t* intents) = 0;
    virtual HLFileSpecRef HLNewFileSpecRef() = 0;
    virtual void HLFreeFileSpecRef(HLFileSpecRef spec) = 0;
    virtual HLFileSpecRef HLName2FileSpec(HLFileSpecRef spec, const char* path) = 0;
    virtual void HLFileSpec2Name(HLFileSpecRef spec, char* destination, int32_t length) = 0;
    virtual void HLFileSpec2FullName(HLFileSpecRef spec, char* destination, int32_t length) = 0;
    // A Mac file record to a file spec: this engine has no such export, a loaded library may.
    virtual HLFileSpecRef HLFSSpec2FileSpec(HLFileSpecRef spec, const void* fsSpec) = 0;
    virtual HLICCProfileRef HLNewICCProfileRef() = 0;
    virtual void HLFreeICCProfileRef(HLICCProfileRef profile) = 0;
    virtual int32_t HLReadProfile(HLICCProfileRef profile, HLFileSpecRef spec) = 0;
    virtual int32_t HLWriteProfile(HLICCProfileRef profile, HLFileSpecRef spec, int32_t versionFlags) = 0;
    virtual int32_t HLWriteProfileToMemory(HLICCProfileRef profile, unsigned char* buffer, uint32_t length,
                                           uint32_t* written) = 0;
    virtual int32_t HLReadProfileFromMemory(HLICCProfileRef profile, const unsigned char* data, int32_t length) = 0;
    virtual HLTrafoRef HLNewHLLinearizationRef() = 0;
    virtual void HLFreeHLLinearizationRef(HLTrafoRef linearization) = 0;
    virtual int32_t HLCalcLinearization(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                        const HLVectorDataSet* measured, const double* inkLimits) = 0;
    virtual int32_t HLCalcReferenceLinearization(HLTrafoRef linearization, int32_t count,
                                                 const HLVectorDataSet* device, const HLVectorDataSet* measured,
                                                 int32_t refCount, const HLVectorDataSet* refDevice,
                                                 const HLVectorDataSet* refMeasured) = 0;
    virtual int32_t HLCalcGrayBalance(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                      const HLVectorDataSet* measured) = 0;
    virtual int32_t HLAdjustGrayBalance(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                        const HLVectorDataSet* measured) = 0;
    virtual int32_t HLLimitSlope(HLTrafoRef linearization, double minSlope, double maxSlope) = 0;
    virtual HLTrafoRef HLNewHLLink8Ref() = 0;
    virtual void HLFreeHLLink8Ref(HLTrafoRef link) = 0;
    virtual int32_t HLColorTrafo2Link8(HLTrafoRef link, HLTrafoRef trafo, int32_t quality) = 0;
    virtual int32_t HLLink8Match(HLTrafoRef trafo, int32_t count, const void* source, void* destination,
                                 int32_t sourceExtra, int32_t destinationExtra, HLProgressProc progress,
                                 int32_t user) = 0;
    virtual int32_t HLLink8MatchPlanes(HLTrafoRef trafo, int32_t count, const void* const* sourcePlanes,
                                       void* const* destinationPlanes, int32_t sourceStride,
                                       int32_t destinationStride, HLProgressProc progress, int32_t user) = 0;
    virtual int32_t HLSaveLink8(HLTrafoRef link, HLFileSpecRef spec) = 0;
    virtual int32_t HLLoadLink8(HLTrafoRef link, HLFileSpecRef spec) = 0;
    virtual int32_t HLSaveLink8ToMemory(HLTrafoRef link, unsigned char* buffer, uint32_t length,
                                        uint32_t* written) = 0;
    virtual int32_t HLLoadLink8FromMemory(HLTrafoRef link, const unsigned char* data, int32_t length) = 0;
    virtual HLTrafoRef HLNewHLLink16Ref() = 0;
    virtual void HLFreeHLLink16Ref(HLTrafoRef link) = 0;
    virtual int32_t HLColorTrafo2Link16(HLTrafoRef link, HLTrafoRef trafo, int32_t quality) = 0;
    virtual int32_t HLLink16Match(HLTrafoRef trafo, int32_t count, const void* source, void* destination,
                                  int32_t sourceExtra, int32_t destinationExtra, HLProgressProc progress,
                                  int32_t user) = 0;
    virtual int32_t HLLink16MatchPlanes(HLTrafoRef trafo, int32_t count, const void* const* sourcePlanes,
                                        void* const* destinationPlanes, int32_t sourceStride,
                                        int32_t destinationStride, HLProgressProc progress, int32_t user) = 0;
    virtual int32_t HLSaveLink16(HLTrafoRef link, HLFileSpecRef spec) = 0;
    virtual int32_t HLLoadLink16(HLTrafoRef link, HLFileSpecRef spec) = 0;
    virtual int32_t HLSaveLink16ToMemory(HLTrafoRef link, unsigned char* buffer, uint32_t length,
                                         uint32_t* written) = 0;
    virtual int32_t HLLoadLink16FromMemory(HLTrafoRef link, const unsigned char* data, int32_t length) = 0;
    virtual HLTrafoRef HLNewHLMCLink8Ref() = 0;
    virtual int32_t HLDLProfiles2MCLink8(HLTrafoRef mcLink, int32_t count, const HLFileSpecRef* specs,
                                         const int32_t* qualities) = 0;
    virtual int32_t HLDLTrafos2MCLink8(HLTrafoRef mcLink, int32_t count, const HLTrafoRef* trafos,
                                       const int32_t* qualities) = 0;
    virtual HLTrafoRef HLNewHLMCLink16Ref() = 0;
    virtual int32_t HLDLProfiles2MCLink16(HLTrafoRef mcLink, int32_t count, const HLFileSpecRef* specs,
                                          const int32_t* qualities) = 0;
    virtual int32_t HLDLTrafos2MCLink16(HLTrafoRef mcLink, int32_t count, const HLTrafoRef* trafos,
                                        const int32_t* qualities) = 0;
    virtual HLProfilerRef HLNewMixProfilerRef() = 0;
    virtual int32_t HLSetMixProfilerProfile(HLProfilerRef profiler, HLFileSpecRef spec) = 0;
    virtual HLTrafoRef HLNewHLTrafoRef() = 0;
    virtual HLTrafoRef HLNewCustomTrafoRef(int32_t srcDim, int32_t dstDim, uint32_t srcType, uint32_t dstType,
                                           HLCustomTrafoProc callback, void* user) = 0;
    virtual void HLFreeHLTrafoRef(HLTrafoRef trafo) = 0;
    virtual HLTrafoRef HLConcatenateTrafos(HLTrafoRef t1, HLTrafoRef t2, HLTrafoRef t3, HLTrafoRef t4,
                                           HLTrafoRef t5, HLTrafoRef t6) = 0;
    virtual int32_t HLGetTrafoSrcDim(HLTrafoRef trafo) = 0;
    virtual int32_t HLGetTrafoDstDim(HLTrafoRef trafo) = 0;
    virtual uint32_t HLGetTrafoSrcType(HLTrafoRef trafo) = 0;
    virtual uint32_t HLGetTrafoDstType(HLTrafoRef trafo) = 0;
    virtual int32_t HLDoTrafo(HLTrafoRef trafo, const double* input, double* output) = 0;
    virtual HLTrafoRef HLNewExceptionTrafoRef(HLTrafoRef trafo, int32_t flags, double tolerance,
                                              const char* options) = 0;
    virtual int32_t HLSetTrafoOption(HLTrafoRef trafo, const char* key, const char* value) = 0;
    virtual int32_t HLGetProfileOption(HLICCProfileRef profile, const char* key, char* buffer, int32_t length) = 0;
    virtual int32_t HLSetProfileOption(HLICCProfileRef profile, const char* key, const char* value) = 0;

    // Frees the loaded library, if any (it stays loaded until Release), and binds every operation to
    // this library's own export; HLFSSpec2FileSpec stays unbound.
    virtual void BindBuiltIn() = 0;

    virtual HLCorrectionRef HLNewHLCorrectionRef() = 0;
    virtual void HLFreeHLCorrectionRef(HLCorrectionRef correction) = 0;
    virtual int32_t HLCorrectionSetData(HLCorrectionRef correction, int32_t count, const HLVectorDataSet* device,
                                        const HLVectorDataSet* cie) = 0;
    virtual int32_t HLCorrectionGetDataInfo(HLCorrectionRef correction, int32_t* sampleCount,
                                            int32_t* deviceChannels, int32_t* cieChannels,
                                            int32_t* deviceColorType, int32_t* cieColorType) = 0;
    virtual int32_t HLCorrectionGetDataSample(HLCorrectionRef correction, int32_t index, int32_t deviceLength,
                                              int32_t cieLength, double* device, double* cie) = 0;
    virtual int32_t HLCorrectionReadData(HLCorrectionRef correction, HLFileSpecRef spec) = 0;
    virtual int32_t HLCorrectionWriteData(HLCorrectionRef correction, HLFileSpecRef spec) = 0;
    virtual int32_t HLDoCorrection(HLCorrectionRef correction, const char* command, const char* data,
                                   HLProgressProc progress, int32_t user) = 0;
    virtual void* HLNewMemory(int32_t byteCount) = 0;
    virtual void HLFreeMemory(void* block) = 0;
    virtual void* HLCorrectionWriteToMemory(HLCorrectionRef correction, int32_t* length) = 0;
    virtual int32_t HLStrandmereGetInfo(const char* name, char* destination, int32_t length) = 0;

protected:
    // Only Release ends a proxy; the destructor takes no slot of the table.
    ~StrandmerePlugin() = default;
};

// A proxy bound to the engine library at the path, or null when it does not load (nothing stays
// loaded then), for a null path or when memory runs out.
extern "C" HL_API StrandmerePlugin* HLNewStrandmerePlugin(const char* libraryPath);
