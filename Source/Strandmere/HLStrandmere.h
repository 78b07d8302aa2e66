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
typedef void* HLCorrectionRef;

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
/* The CMY-to-CMYK separation the profiler's black-generation and ink options give, as a new
   transform handle; null for a null profiler, when the options give no separation, or on any
   error. */
HL_API HLTrafoRef HLGetProfilerSeparation(HLProfilerRef profiler);

/* Measurement correction: charts loaded, repaired and read back through a small command language.
   HLDoCorrection runs one command of data text; an option key with a value stores the value for
   later commands, with "" removes it. Commands: "AddData" (chart text), "AddFile", "SaveFile" (a
   path), "Averaging", "Merge", "Redundancy", "Correct", "Smooth", "Rescale", "Brightener",
   "ToneValue", "White", "BlackOverprint", "ColorSpace"; 3 for an unknown command, which changes
   nothing; null data is "". The charts change only when a command succeeds. The text export answers a block for
   HLFreeMemory, null on failure; the data exports read and add the first chart's samples. */
HL_API HLCorrectionRef HLNewHLCorrectionRef(void);
HL_API void HLFreeHLCorrectionRef(HLCorrectionRef correction);
HL_API int32_t HLDoCorrection(HLCorrectionRef correction, const char* command, const char* data,
                              HLProgressProc progress, int32_t user);
HL_API int32_t HLCorrectionReadData(HLCorrectionRef correction, HLFileSpecRef spec);
HL_API int32_t HLCorrectionWriteData(HLCorrectionRef correction, HLFileSpecRef spec);
HL_API void* HLCorrectionWriteToMemory(HLCorrectionRef correction, int32_t* length);
HL_API int32_t HLCorrectionGetDataInfo(HLCorrectionRef correction, int32_t* sampleCount, int32_t* deviceChannels,
                                       int32_t* cieChannels, int32_t* deviceColorType, int32_t* cieColorType);
HL_API int32_t HLCorrectionGetDataSample(HLCorrectionRef correction, int32_t index, int32_t deviceLength,
                                         int32_t cieLength, double* device, double* cie);
HL_API int32_t HLCorrectionSetData(HLCorrectionRef correction, int32_t count, const HLVectorDataSet* device,
                                   const HLVectorDataSet* cie);

/* Profile objects: read from a file or memory, written to a file (version flags: 2 for an ICC
   version 2.4 file, 4 for 4.2, 0 keeps the header's version; a text file name such as ".txt"
   receives the embedded measurement text instead) or into memory (a null buffer asks for the
   size; 6 when the buffer is too small, the size is still stored). */
HL_API HLICCProfileRef HLNewICCProfileRef(void);
HL_API void HLFreeICCProfileRef(HLICCProfileRef profile);
HL_API int32_t HLReadProfile(HLICCProfileRef profile, HLFileSpecRef spec);
HL_API int32_t HLReadProfileFromMemory(HLICCProfileRef profile, const unsigned char* data, int32_t length);
HL_API int32_t HLWriteProfile(HLICCProfileRef profile, HLFileSpecRef spec, int32_t versionFlags);
HL_API int32_t HLWriteProfileToMemory(HLICCProfileRef profile, unsigned char* buffer, uint32_t length,
                                      uint32_t* written);
/* Colorants: "ChannelInfo<n>" a device channel, "DstChannelInfo<n>" an output channel of a device
   link; the text is "name,colour type,values " (the setter also accepts ";"). */
HL_API int32_t HLGetProfileOption(HLICCProfileRef profile, const char* key, char* buffer, int32_t length);
HL_API int32_t HLSetProfileOption(HLICCProfileRef profile, const char* key, const char* value);
/* One quality test ("Test", default "Standard"; "Fix", default true; "Rendering", default 0) with
   a text report of its failed and repaired records. */
HL_API int32_t HLCheckProfile(HLICCProfileRef profile, const char* options, int32_t* repaired, HLFileSpecRef report);

/* Transforms. A caller-defined conversion writes the output values and answers 0, or a code that
   becomes the result of the conversion; at most 16 channels on each side. */
typedef int32_t (*HLCustomTrafoProc)(const double* input, double* output, void* user);
HL_API HLTrafoRef HLNewHLTrafoRef(void);
HL_API void HLFreeHLTrafoRef(HLTrafoRef trafo);
HL_API HLTrafoRef HLConcatenateTrafos(HLTrafoRef t1, HLTrafoRef t2, HLTrafoRef t3, HLTrafoRef t4, HLTrafoRef t5,
                                      HLTrafoRef t6);
/* 0 stands for any dimension or colour type, and answers a null handle. */
HL_API int32_t HLGetTrafoSrcDim(HLTrafoRef trafo);
HL_API int32_t HLGetTrafoDstDim(HLTrafoRef trafo);
HL_API uint32_t HLGetTrafoSrcType(HLTrafoRef trafo);
HL_API uint32_t HLGetTrafoDstType(HLTrafoRef trafo);
/* One colour: the source dimension's values read, the destination dimension's written; 23 when
   the conversion gives another dimension (nothing written). */
HL_API int32_t HLDoTrafo(HLTrafoRef trafo, const double* input, double* output);
/* Without a callback, the engine's conversion between two known colour types. */
HL_API HLTrafoRef HLNewCustomTrafoRef(int32_t srcDim, int32_t dstDim, uint32_t srcType, uint32_t dstType,
                                      HLCustomTrafoProc callback, void* user);
HL_API HLTrafoRef HLNewExceptionTrafoRef(HLTrafoRef trafo, int32_t flags, double tolerance, const char* options);
/* "WhiteBase" and "Observer" of CIE transforms (45 for other transforms). */
HL_API int32_t HLSetTrafoOption(HLTrafoRef trafo, const char* key, const char* value);

/* Linearisation curves of CMYK behind a trafo handle, calculated from samples handed in. */
HL_API HLTrafoRef HLNewHLLinearizationRef(void);
HL_API void HLFreeHLLinearizationRef(HLTrafoRef linearization);
HL_API HLVectorDataSet* HLInitVectorDataSet(HLVectorDataSet* set, uint32_t colorType, HLGetSampleProc getSample,
                                            void* user);
HL_API int32_t HLLimitSlope(HLTrafoRef linearization, double minSlope, double maxSlope);
/* Ink limits: one value per channel of the device data's type; null limits at the type's black. */
HL_API int32_t HLCalcLinearization(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                   const HLVectorDataSet* measured, const double* inkLimits);
HL_API int32_t HLCalcReferenceLinearization(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                            const HLVectorDataSet* measured, int32_t refCount,
                                            const HLVectorDataSet* refDevice, const HLVectorDataSet* refMeasured);
HL_API int32_t HLCalcGrayBalance(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                 const HLVectorDataSet* measured);
HL_API int32_t HLAdjustGrayBalance(HLTrafoRef linearization, int32_t count, const HLVectorDataSet* device,
                                   const HLVectorDataSet* measured);

/* Sampled device links behind trafo handles. An 8-bit and a 16-bit link handle are the same kind:
   every export of one family takes a handle of the other. A quality q above 0 samples 2^q + 1
   points per input channel (above 6 more than a table holds: 3), 0 and below are the quality
   levels of the grid table.
   A handle that holds no link gives 3 without an error record. */
HL_API HLTrafoRef HLNewHLLink16Ref(void);
HL_API HLTrafoRef HLNewHLLink8Ref(void);
HL_API void HLFreeHLLink16Ref(HLTrafoRef link);
HL_API void HLFreeHLLink8Ref(HLTrafoRef link);
HL_API int32_t HLColorTrafo2Link16(HLTrafoRef link, HLTrafoRef trafo, int32_t quality);
HL_API int32_t HLColorTrafo2Link8(HLTrafoRef link, HLTrafoRef trafo, int32_t quality);
HL_API int32_t HLSaveLink16(HLTrafoRef link, HLFileSpecRef spec);
HL_API int32_t HLSaveLink8(HLTrafoRef link, HLFileSpecRef spec);
HL_API int32_t HLLoadLink16(HLTrafoRef link, HLFileSpecRef spec);
HL_API int32_t HLLoadLink8(HLTrafoRef link, HLFileSpecRef spec);
/* The table file's bytes: the size goes to written (also when buffer is too short: 6); a null
   buffer asks for the size only. */
HL_API int32_t HLSaveLink16ToMemory(HLTrafoRef link, unsigned char* buffer, uint32_t length, uint32_t* written);
HL_API int32_t HLSaveLink8ToMemory(HLTrafoRef link, unsigned char* buffer, uint32_t length, uint32_t* written);
HL_API int32_t HLLoadLink16FromMemory(HLTrafoRef link, const unsigned char* data, int32_t length);
HL_API int32_t HLLoadLink8FromMemory(HLTrafoRef link, const unsigned char* data, int32_t length);
/* Pixels through any transform that converts pixels of the sample size (3 for others): count
   interleaved pixels, each followed by extra samples that stay untouched (6 beyond 64 channels a
   side), or planes whose samples lie a stride apart (23 beyond 36 channels a side). */
HL_API int32_t HLLink16Match(HLTrafoRef trafo, int32_t count, const void* source, void* destination,
                             int32_t sourceExtra, int32_t destinationExtra, HLProgressProc progress, int32_t user);
HL_API int32_t HLLink8Match(HLTrafoRef trafo, int32_t count, const void* source, void* destination,
                            int32_t sourceExtra, int32_t destinationExtra, HLProgressProc progress, int32_t user);
HL_API int32_t HLLink16MatchPlanes(HLTrafoRef trafo, int32_t count, const void* const* sourcePlanes,
                                   void* const* destinationPlanes, int32_t sourceStride, int32_t destinationStride,
                                   HLProgressProc progress, int32_t user);
HL_API int32_t HLLink8MatchPlanes(HLTrafoRef trafo, int32_t count, const void* const* sourcePlanes,
                                  void* const* destinationPlanes, int32_t sourceStride, int32_t destinationStride,
                                  HLProgressProc progress, int32_t user);

/* Multicolour links: the first member converts the base channels, each further one folds its
   extra input channels into the result; a member whose extra channels are all 0 is skipped.
   Freed with HLFreeHLTrafoRef. A fill replaces the members; transforms that are no links are
   sampled at their quality (null qualities: level 0); a member that does not fit the first
   gives 34 and keeps those before it. The profile fill takes each file's device-to-PCS tags of
   intent 0 (a device link's A2B0), quality entries counting the files that are given. */
HL_API HLTrafoRef HLNewHLMCLink16Ref(void);
HL_API HLTrafoRef HLNewHLMCLink8Ref(void);
HL_API int32_t HLDLTrafos2MCLink16(HLTrafoRef mcLink, int32_t count, const HLTrafoRef* trafos, const int32_t* qualities);
HL_API int32_t HLDLTrafos2MCLink8(HLTrafoRef mcLink, int32_t count, const HLTrafoRef* trafos, const int32_t* qualities);
HL_API int32_t HLDLProfiles2MCLink16(HLTrafoRef mcLink, int32_t count, const HLFileSpecRef* specs,
                                     const int32_t* qualities);
HL_API int32_t HLDLProfiles2MCLink8(HLTrafoRef mcLink, int32_t count, const HLFileSpecRef* specs,
                                    const int32_t* qualities);

/* Link profiles between two files. Source and destination may be ICC profiles or measurement
   files (a chart's device and CIE data become that side's model; a missing file leaves the side
   empty). Intent is the engine's rendering intent, method the link's separation method 0-18,
   grid points the table's grid. HLLinkProfiles2Trafo hands the link out as a transform handle
   (null in *trafo when it cannot be built); HLLinkProfiles writes it as a device-link profile
   described by the output file's name, the intent in its header, a CMYK link of a method above 0
   sampled through a model of its answers on the CMYK interpolation chart. HLLinkProfilesEx reads
   two ICC profiles and writes the link that corrects a print: set 1 the source values, set 2 the
   destination values printed for them, set 3 the CIE values measured on that print, count samples
   each; mode must be 3. Null files give 3 before anything is read. */
HL_API int32_t HLLinkProfiles2Trafo(HLTrafoRef* trafo, HLFileSpecRef source, HLFileSpecRef destination,
                                    int32_t intent, int32_t method);
HL_API int32_t HLLinkProfiles(HLFileSpecRef output, HLFileSpecRef source, HLFileSpecRef destination,
                              int32_t gridPoints, int32_t intent, int32_t method, HLProgressProc progress,
                              int32_t user);
HL_API int32_t HLLinkProfilesEx(HLFileSpecRef output, HLFileSpecRef source, HLFileSpecRef destination,
                                int32_t count, const HLVectorDataSet* set1, const HLVectorDataSet* set2,
                                const HLVectorDataSet* set3, int32_t gridPoints, int32_t mode,
                                HLProgressProc progress, int32_t user);

#ifdef __cplusplus
}
#endif

#endif
