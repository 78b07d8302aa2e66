// What every export of the engine shares: the holder behind transform-like handles, sample data
// handed in by the caller, the copy of a caller's file specification, and the text of the last
// failed profile save.
#pragma once
#include <cstdint>

#include "HLCore/HLError.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"
#include "Strandmere/HLStrandmere.h"

// The result of an export's work: 0, or the code of the HLError it raised. Any other exception
// must not cross the C interface either; it answers MemFullErr, which is what it nearly always is.
template <typename Work>
int32_t HLExportResult(Work&& work) noexcept
{
    try {
        work();
        return NoErr;
    } catch (const HLError& error) {
        return error.GetCode();
    } catch (...) {
        return MemFullErr;
    }
}

// The answer to a required argument that is null: ArgErr, recorded as the engine's last error
// with the export family's source name and the line.
int32_t HLExportArgErr(const char* source, int32_t line);

// The handle behind every transform, link and linearisation handle: one counted reference to an
// object whose class is checked by name where the handle is used.
class HLSMXTrafo
{
public:
    // With adopt the holder takes over the caller's reference, else it takes one of its own.
    HLSMXTrafo(HLObject* object, bool adopt);
    HLSMXTrafo(const HLSMXTrafo&) = delete;
    HLSMXTrafo& operator=(const HLSMXTrafo&) = delete;
    // Never raises: an object that was already over-released is reported, not released again.
    virtual ~HLSMXTrafo();

    HLObject* GetObject() const { return object_.GetPtr(); }
    // Replaces the held object in place; the new one is referenced before the old one goes.
    void SetObject(HLObject* object, bool adopt);

private:
    HLObjectPtr<HLObject> object_;
};

// A new holder, or null for a null object or a failed allocation (an adopted reference is then
// released, so nothing leaks). Never raises.
HLSMXTrafo* HLNewSMXTrafo(HLObject* object, bool adopt);
// The held object when it answers the class name (no reference added); a null name, or a handle
// holding nothing, gives the object unchecked; a null handle gives null.
HLCastBase* HLUnwrapSMXTrafo(const HLSMXTrafo* handle, const char* className);

// The samples of a data set, one column each, in the data set's colour type. Nothing to read
// (no data set, no callback, count below 1) gives an empty matrix; more than 36 channels, or a
// callback that fails, raise DimMismatch and leave no partial matrix.
HLMatrix HLDataSetToMatrix(int32_t count, const HLVectorDataSet* dataSet);
// A data set that reads the columns of the matrix, which must outlive it; all zero for a matrix
// without columns.
HLVectorDataSet HLMatrixToDataSet(const HLMatrix& matrix);
// The sample callback of HLMatrixToDataSet: copies the column into values; 3 for a null matrix.
int32_t HLMatrixSampleCallback(int32_t index, double* values, void* matrix);

// The text of a path the program hands over, in a call or an option: UTF-8 as it stands; only
// text that is no valid UTF-8 is taken as Latin-1.
HLString HLPathText(const HLString& text);

// A file spec of the caller's whole path and no special folder, so that saving never changes the
// caller's object.
HLFileSpec HLCopyFileSpec(const HLFileSpec& spec);

// The text of the last failed profile save: empty until one fails, cut to 1023 bytes, shared by
// all threads under a lock.
void HLSetLastSaveError(const char* text);
HLString HLGetLastSaveError();
