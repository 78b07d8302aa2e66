/* The engine's exported interface: plain C functions over opaque handles. Every function uses the
   C calling convention; text is 8-bit, zero-terminated and read during the call only. Functions
   that return an int answer 0 on success or an engine error code (3: a required argument is
   null; 6: a buffer is too small; 9: not found; 10: wrong colour type; 23: unusable sample data),
   or the non-zero answer of the caller's progress callback. */
#ifndef HL_STRANDMERE_H
#define HL_STRANDMERE_H

#include <stdint.h>

#if defined(HL_BUILDING_ENGINE)
#define HL_API __attribute__((visibility("default")))
#else
#define HL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Handles; the caller frees each with its Free function. */
typedef void* HLFileSpecRef;
typedef void* HLTrafoRef;
typedef void* HLICCProfileRef;
typedef void* HLProfilerRef;

/* Progress of a long operation: (permille done, 1000, the caller's value); a non-zero answer
   stops the operation, and the answer becomes its result. */
typedef int32_t (*HLProgressProc)(int32_t done, int32_t total, int32_t user);

/* Samples handed in by the caller: getSample fills the channels of sample index (at most 36
   values) and answers 0, or answers non-zero when it cannot. The number of samples travels beside
   the data set. */
typedef int32_t (*HLGetSampleProc)(int32_t index, double* values, void* user);
typedef struct HLVectorDataSet {
    uint32_t colorType;
    HLGetSampleProc getSample;
    void* user;
} HLVectorDataSet;

/* Memory blocks that the caller hands back, and blocks the engine hands out. */
HL_API void* HLNewMemory(int32_t byteCount);
HL_API void HLFreeMemory(void* block);

/* Engine information: "Version" the engine's version text, "LastErrorString" or "Error" the text
   of the last engine error. 0, 9 for an unknown name, 6 when the text and its terminating zero do
   not fit into length bytes (nothing is copied then). */
HL_API int32_t HLStrandmereGetInfo(const char* name, char* destination, int32_t length);
/* Engine-wide settings: "OOGColor", "OOGLimit", "OOGMethod", "CustomRendering1MergeAbsoluteRelative",
   "CustomRendering1ScaleLuminance", "DensityMode"; 3 for any other name. */
HL_API int32_t HLStrandmereSetOption(const char* name, const char* value);

/* The device-to-PCS (toPCS non-zero) or PCS-to-device transform of a profile for an intent. */
HL_API int32_t HLGetICCProfileTrafo(HLTrafoRef* trafo, HLICCProfileRef profile, int32_t toPCS, int32_t intent);
/* One transform through the given profiles in order, each with its intent. The file form takes
   at most 10 files (6 beyond), starts with srcType and ends in dstType when they are non-zero (10
   when the chain ends in another type and the two are not both CIE types). */
HL_API int32_t HLConcatICCProfileRefs(HLTrafoRef* trafo, int32_t count, const HLICCProfileRef* profiles,
                                      const int32_t* intents);
HL_API int32_t HLConcatICCProfilesEx(HLTrafoRef* trafo, uint32_t srcType, uint32_t dstType, int32_t count,
                                     const HLFileSpecRef* specs, const int32_t* intents);
HL_API int32_t HLConcatICCProfiles(HLTrafoRef* trafo, int32_t count, const HLFileSpecRef* specs,
                                   const int32_t* intents);

/* File specifications: paths in UTF-8 with "/" separators. The name functions copy at most length
   bytes including the terminating zero. */
HL_API HLFileSpecRef HLNewFileSpecRef(void);
HL_API void HLFreeFileSpecRef(HLFileSpecRef spec);
HL_API HLFileSpecRef HLName2FileSpec(HLFileSpecRef spec, const char* path);
HL_API void HLFileSpec2Name(HLFileSpecRef spec, char* destination, int32_t length);
HL_API void HLFileSpec2FullName(HLFileSpecRef spec, char* destination, int32_t length);

/* Profilers: measurement data, a device transform, options and profiles for roles in; a profile
   calculated into a caller's profile object or saved to a file. Results are 0 or an engine error
   code; a progress callback's non-zero answer stops the work and becomes the result. */
HL_API HLProfilerRef HLNewHLProfilerRef(void);
HL_API HLProfilerRef HLNewMixProfilerRef(void);
HL_API void HLFreeHLProfilerRef(HLProfilerRef profiler);
HL_API int32_t HLSetProfilerData(HLProfilerRef profiler, int32_t count, const HLVectorDataSet* device,
                                 const HLVectorDataSet* measured);
HL_API int32_t HLSetProfilerTrafo(HLProfilerRef profiler, HLTrafoRef trafo);
/* 3 for an unknown key or value, which is stored all the same. */
HL_API int32_t HLSetProfilerOption(HLProfilerRef profiler, const char* key, const char* value);
/* "Version" and "LastErrorString" (the text of the last failed save) need no profiler; any other
   key is an option, "" when never set. The destination must hold the value and its zero. */
HL_API int32_t HLGetProfilerOption(HLProfilerRef profiler, const char* key, char* destination);
/* The same with the destination's length: 6, nothing copied, when the value and its terminating
   zero do not fit. */
HL_API int32_t HLGetProfilerOptionEx(HLProfilerRef profiler, const char* key, char* destination, int32_t length);
/* Roles: "SrcProfile", "DstProfile", "RefProfile", "AbstProfile", "Src2DstProfile",
   "Dst2DstProfile", "DLMergeProfile", "RefGamutProfile"; 3 for any other. */
HL_API int32_t HLSetOptionProfile(HLProfilerRef profiler, const char* role, HLICCProfileRef profile);
HL_API int32_t HLCalcProfile(HLProfilerRef profiler, HLICCProfileRef profile, HLProgressProc progress, int32_t user);
HL_API int32_t HLSaveProfile(HLProfilerRef profiler, HLFileSpecRef spec, HLProgressProc progress, int32_t user);
HL_API int32_t HLImportProfilerOptions(HLProfilerRef profiler, HLFileSpecRef spec);
HL_API int32_t HLExportProfilerOptions(HLProfilerRef profiler, HLFileSpecRef spec);
HL_API int32_t HLSetMixProfilerProfile(HLProfilerRef profiler, HLFileSpecRef spec);

#ifdef __cplusplus
}
#endif

#endif
