// Loading of the colour engine library from the program's own folder, and the engine functions
// the program may call, looked up by their exported names.
#pragma once
#include <QString>
#include <cstdint>

extern "C" {
// The engine's handles are opaque to the program.
typedef void* HLFileSpecRef;
typedef void* HLProfilerRef;
typedef void* HLTrafoRef;
typedef void* HLICCProfileRef;
typedef void* HLVectorDataSetRef;
// Progress of a profile calculation: permille done, 1000 and the caller's value; a non-zero
// answer ends the calculation with that code.
typedef int (*HLProgressProc)(int done, int total, int userData);
// Fills the channels of one sample (at most 36 values) and answers 0, or non-zero when it cannot.
typedef int (*HLSampleProc)(int index, double* values, void* userData);
}

// The engine functions, null until bound; they never change once the binding succeeded.
struct EngineFunctions {
    HLFileSpecRef (*HLNewFileSpecRef)() = nullptr;
    void (*HLFreeFileSpecRef)(HLFileSpecRef) = nullptr;
    HLFileSpecRef (*HLName2FileSpec)(HLFileSpecRef, const char* path) = nullptr;
    void (*HLFileSpec2FullName)(HLFileSpecRef, char* buffer, int length) = nullptr;
    HLProfilerRef (*HLNewHLProfilerRef)() = nullptr;
    void (*HLFreeHLProfilerRef)(HLProfilerRef) = nullptr;
    int (*HLSaveProfile)(HLProfilerRef, HLFileSpecRef, HLProgressProc, int userData) = nullptr;
    int (*HLSetProfilerOption)(HLProfilerRef, const char* key, const char* value) = nullptr;
    int (*HLGetProfilerOption)(HLProfilerRef, const char* key, char* value) = nullptr;
    HLVectorDataSetRef (*HLInitVectorDataSet)(HLVectorDataSetRef, uint32_t colorType, HLSampleProc,
                                              void* userData) = nullptr;
    int (*HLSetProfilerData)(HLProfilerRef, int count, HLVectorDataSetRef device, HLVectorDataSetRef pcs) = nullptr;
    int (*HLDoTrafo)(HLTrafoRef, const double* input, double* output) = nullptr;
    HLTrafoRef (*HLGetProfilerSeparation)(HLProfilerRef) = nullptr;
    int (*HLGetICCProfileTrafo)(HLTrafoRef* trafo, HLICCProfileRef, int toPcs, int intent) = nullptr;
    HLTrafoRef (*HLNewHLTrafoRef)() = nullptr;
    void (*HLFreeHLTrafoRef)(HLTrafoRef) = nullptr;
    uint32_t (*HLGetTrafoSrcType)(HLTrafoRef) = nullptr;
    uint32_t (*HLGetTrafoDstType)(HLTrafoRef) = nullptr;
    HLICCProfileRef (*HLNewICCProfileRef)() = nullptr;
    void (*HLFreeICCProfileRef)(HLICCProfileRef) = nullptr;
    int (*HLReadProfile)(HLICCProfileRef, HLFileSpecRef) = nullptr;
};

// The bound functions; all null before a successful binding.
const EngineFunctions& engine();

// Opens the engine library "<folder><separator><name>" (the platform's prefix and suffix are
// added) and looks up all 21 functions. True when every one was found; the library then stays
// loaded until the process ends and later calls return true at once. On failure the library is
// released again, so that another name can be tried.
bool bindEngineLibrary(const QString& folder, const QString& separator, const QString& name);

// The file of the engine library that was bound, empty before.
QString boundEngineFile();

// The engine's version text, read with the option "Version" and no profiler.
QString engineVersionText();
// The engine's version text in the program's language: "<version>, build <number>", the engine's
// form, with its word translated; any other text as the engine gave it.
QString displayedEngineVersion();
