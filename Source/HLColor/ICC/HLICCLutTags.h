// The lookup-table tags of a profile: the 8- and 16-bit tables 'mft1' and 'mft2' (matrix, input
// tables, grid, output tables) and the version-4 tables 'mAB ' and 'mBA ' (up to five processing
// elements located by offsets). Both keep the raw block of their type; every layout value read
// from a block is checked against the block before it is used.
#pragma once
#include <cstdint>

#include "HLMath/HLCLUT.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLMath/HLVector.h"

class HLICCLinTrafo;
class HLICC4LutLutTrafo;
class HLICC4LutMatrixTrafo;
class HLICCLutLinTrafo;
class HLICCLutLutTrafo;
class HLICCLutMatrixTrafo;
class HLProgress;
class HLTrafo;
class HLTrafoList;

class HLICCLutTag : public HLICCTag
{
public:
    explicit HLICCLutTag(uint32_t signature = HLICCSig("A2B0"), uint32_t type = HLICCSig("mft2"));
    HL_DECLARE_CLASS(HLICCLutTag, HLICCTag)

    // Geometry from the block's header; 0 for another type or a block too short for its header.
    int32_t GetInputChannels() const;
    int32_t GetOutputChannels() const;
    int32_t GetGridPoints() const;
    int32_t GetInputEntries() const;
    int32_t GetOutputEntries() const;
    // The data length the header calls for (the stored length is HLICCTag::GetDataLength).
    uint64_t GetDataLength() const;
    // g^i, saturated far above any block a tag can hold.
    uint64_t GetGridNodeCount() const;

    // A new block of the geometry, zero-filled, in host order; the type becomes 'mft1'/'mft2'.
    void Allocate8(int32_t inputs, int32_t outputs, int32_t gridPoints);
    void Allocate(int32_t inputs, int32_t outputs, int32_t inputEntries, int32_t outputEntries, int32_t gridPoints);
    void SetMatrix(const HLMatrix& matrix);
    HLMatrix GetMatrix();

    // One position of every channel, copied into the tag (write) or out of it.
    void RawInputEntry8(int32_t j, uint8_t* bytes, bool write);
    void RawOutputEntry8(int32_t j, uint8_t* bytes, bool write);
    void RawGridNode8(int32_t k, uint8_t* bytes, bool write);
    void RawInputEntry16(int32_t j, uint16_t* words, bool write);
    void RawOutputEntry16(int32_t j, uint16_t* words, bool write);
    void RawGridNode16(int32_t k, uint16_t* words, bool write);

    // Entries as normalised vectors; the two colour types choose the Lab rescaling.
    void SetInputEntry(int32_t j, const HLVector& v, uint32_t inputType, uint32_t outputType);
    void GetInputEntry(HLVector& v, int32_t j, uint32_t inputType, uint32_t outputType);
    void SetOutputEntry(int32_t j, const HLVector& v, uint32_t inputType, uint32_t outputType);
    void GetOutputEntry(HLVector& v, int32_t j, uint32_t inputType, uint32_t outputType);
    void SetGridNode(int32_t k, const HLVector& v);
    void GetGridNode(HLVector& v, int32_t k);
    // The coordinate of node k along input d.
    int32_t GetNodeCoordinate(int32_t k, int32_t d) const;

    // Transforms of the elements (HLICCLutTrafos.cpp), each a new object with one reference for
    // the caller; another type than 'mft1'/'mft2' raises InvalidICCTag. The grid is read in place
    // and keeps the tag alive; the creators of curves and matrix return null for an identity.
    HLICCLutLutTrafo* CreateLutTrafo(int32_t weightMode);
    HLICCLutMatrixTrafo* CreateMatrixTrafo();
    // colorType is the colour space the tables face (or 0); its encoding is folded in.
    HLICCLutLinTrafo* CreateInputTrafo(uint32_t colorType);
    HLICCLutLinTrafo* CreateOutputTrafo(uint32_t colorType);

    // Filling from transforms (HLICCLutFill.cpp). The two colour types are the spaces of the
    // tag's input and output side: a 'GRAY' side is inverted, a 'Lab ' side takes the Lab rule of
    // the entries. A null curve transform writes ramps.
    void SetInputTables(HLTrafo* trafo, uint32_t srcType, uint32_t dstType);
    void SetOutputTables(HLTrafo* trafo, uint32_t srcType, uint32_t dstType);
    // Every grid node from the transform at its coordinates, on HLGetWorkerCount() workers when
    // the transform makes worker copies (see HLParallelTrafo.h); progress may be null.
    void SetCLUT(HLTrafo* trafo, HLProgress* progress);
    // Ramps, the identity grid (extra outputs 0) and the identity matrix.
    void FillDefault(uint32_t srcType, uint32_t dstType);

    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;
    // Reads the dump form back.
    void SetText(const HLString& text) override;
    HLString GetSummary() override;

private:
    bool IsLut8() const { return type_ == HLICCSig("mft1"); }
    bool IsLut16() const { return type_ == HLICCSig("mft2"); }
    // The block holds the fixed header of its type.
    bool HasHeader() const;
    // InvalidICCTag unless the block holds the whole layout of its header with i, o >= 1.
    void CheckLayout() const;
    // Checks width, layout and range and returns the address of value 0 of the position.
    uint8_t* EntryAddress(int32_t width, int32_t table, int32_t index);
    void RawAccess(int32_t width, int32_t table, int32_t index, void* values, bool write);
    // One position of every channel as a normalised vector; the rescaled Lab channels of the
    // tables use rescaledHigh as the top of their range.
    void WriteEntry(int32_t table, int32_t index, const HLVector& v, double rescaledHigh);
    void ReadEntry(int32_t table, int32_t index, HLVector& v, double rescaledHigh);
    void ReplaceBlock(uint64_t length, uint32_t type, const uint8_t head[4], int32_t n, int32_t m);
};

// A set of curve tags, one per channel.
using HLICCCurveTagArray = HLArray<HLObjectPtr<HLICCTag>>;

class HLICC4LutTag : public HLICCTag
{
public:
    // Element numbers.
    static constexpr int32_t kACurves = 0;
    static constexpr int32_t kBCurves = 1;
    static constexpr int32_t kMCurves = 2;
    static constexpr int32_t kMatrix = 3;
    static constexpr int32_t kCLUT = 4;

    explicit HLICC4LutTag(uint32_t signature = HLICCSig("A2B0"), uint32_t type = HLICCSig("mAB "));
    HL_DECLARE_CLASS(HLICC4LutTag, HLICCTag)

    int32_t GetInputChannels() const;
    int32_t GetOutputChannels() const;
    bool IsAToB() const { return type_ == HLICCSig("mAB "); }
    // The header offset of an element (host order), 0 when absent, unknown or without block.
    uint32_t GetElementOffset(int32_t element) const;
    int32_t GetCurveCount(int32_t element) const;
    // Pointer to the element in the block (host order) after checking that its offset lies in
    // it; null when absent.
    uint8_t* GetElement(int32_t element);
    bool HasACurves() const { return GetElementOffset(kACurves) != 0; }
    bool HasBCurves() const { return GetElementOffset(kBCurves) != 0; }
    bool HasMCurves() const { return GetElementOffset(kMCurves) != 0; }
    bool HasMatrix() const { return GetElementOffset(kMatrix) != 0; }
    bool HasCLUT() const { return GetElementOffset(kCLUT) != 0; }

    // count curve elements from data offset position into new curve tags.
    void ParseCurves(uint32_t position, int32_t count, HLICCCurveTagArray& curves);
    HLICCCurveTagArray GetCurves(int32_t element);
    HLICCCurveTagArray GetACurves() { return GetCurves(kACurves); }
    HLICCCurveTagArray GetBCurves() { return GetCurves(kBCurves); }
    HLICCCurveTagArray GetMCurves() { return GetCurves(kMCurves); }
    // Matrix and offsets as 12 s15Fixed16 numbers; the identity with zero offsets when absent.
    HLArray<int32_t> GetMatrix();
    // The CLUT over the block's own values (valid until the block changes); empty when absent.
    HLCLUT GetCLUT();

    // The CLUT's values in the block (host order) after the bounds checks, with their width (1
    // or 2) and node count; null without CLUT.
    const uint8_t* GetCLUTValues(int32_t& precision, uint64_t& nodes);

    // Transforms of the elements (HLICC4LutTrafos.cpp), new objects with one reference for the
    // caller. The CLUT is read in place and keeps the tag alive.
    HLICC4LutLutTrafo* CreateCLUTTrafo(int32_t weightMode);
    // Null without matrix element.
    HLICC4LutMatrixTrafo* CreateMatrixTrafo();
    // The curves of element 0-2; null when the element is absent or unknown; a present matrix
    // or CLUT (3, 4) gives a set without channels.
    HLICCLinTrafo* CreateCurveTrafo(int32_t element);
    HLICCLinTrafo* CreateACurveTrafo() { return CreateCurveTrafo(kACurves); }
    HLICCLinTrafo* CreateBCurveTrafo() { return CreateCurveTrafo(kBCurves); }
    HLICCLinTrafo* CreateMCurveTrafo() { return CreateCurveTrafo(kMCurves); }
    // The present elements in processing order, adopted by the list.
    void AppendElements(HLTrafoList* list, int32_t weightMode);

    // A new block of the given elements; null pointers leave an element out.
    void SetElements(int32_t inputs, int32_t outputs, const HLICCCurveTagArray* aCurves,
                     const HLICCCurveTagArray* bCurves, const HLICCCurveTagArray* mCurves,
                     const HLArray<int32_t>* matrix, const HLCLUT* clut);

    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;

private:
    // Data offset of a present element after the bounds checks; 0 when absent.
    uint32_t ElementPosition(int32_t element) const;
    // Grid node count and value width of the CLUT at data offset position, checked in the block.
    uint64_t CheckCLUT(uint32_t position, int32_t& precision) const;
};
