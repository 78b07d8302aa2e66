// Patch sorters: they order the patches of a chart (one column per patch) for printing, by channel
// values, by distance from the middle of the device range, by extremeness for model optimisation,
// or at random, and carry a second matrix (the measurements) and the per-patch records of the
// chart's keyword database along.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLSort.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLDataBase;

class HLSortColors : public HLSortClass
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLSortColors";

    // Neither matrix nor the records are owned; secondary may be the primary itself and the
    // records may be null.
    HLSortColors(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records);
    ~HLSortColors() override;

    int32_t GetCount() const override;
    // Exchanges two entries of the order; positions outside it raise IndexError.
    void Swap(int32_t i, int32_t j) override;

    // Computes the order (shell sort from the identity order, reversed on request) and applies it.
    virtual void Sort(bool reverse);
    // Rewrites the matrices and the records in the order's sequence: new position j takes the
    // patch the order names at j.
    virtual void Apply();
    void Reverse();

    const HLArray<int32_t>& GetIndex() const { return index; }

protected:
    // The patch the order holds at a position.
    int32_t PatchAt(int32_t position) const { return index[position]; }
    void StartIndex();

    HLMatrix* primary;
    HLMatrix* secondary;
    HLDataBase* records;
    HLArray<int32_t> index;
    int32_t parameter;
};

// By one channel (parameter >= 0), by all channels first to last (-1) or last to first (-2), by
// the last used channel and the number of used channels (-3); other values leave all equal.
class HLSortColorsByChannel : public HLSortColors
{
public:
    HLSortColorsByChannel(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records, int32_t channel);
    HLSortColorsByChannel(HLMatrix* primary, HLMatrix* secondary, int32_t channel);
    ~HLSortColorsByChannel() override;
    int32_t Compare(int32_t i, int32_t j) const override;
};

// A shuffle seeded by the parameter (-1: from the clock); every comparison is equal.
class HLRandomizeColors : public HLSortColors
{
public:
    HLRandomizeColors(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records, int32_t seed);
    HLRandomizeColors(HLMatrix* primary, HLMatrix* secondary, int32_t seed);
    ~HLRandomizeColors() override;
    int32_t Compare(int32_t i, int32_t j) const override;
    // The reverse flag is ignored.
    void Sort(bool reverse) override;
};

// The patches farthest from the middle of the device range first (paper and solids before
// midtones), then the smaller channel sum, then the channels from the last to the first.
class HLSortColorsByPriority : public HLSortColors
{
public:
    HLSortColorsByPriority(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records);
    ~HLSortColorsByPriority() override;
    int32_t Compare(int32_t i, int32_t j) const override;

protected:
    HLVector lowest;
    HLVector highest;
    HLVector middle;
};

// The largest single-channel deviation from the middle first, then the patches with more channels
// exactly at a corner of the range, then the larger distance from the middle.
class HLSortForOptimization : public HLSortColorsByPriority
{
public:
    HLSortForOptimization(HLMatrix* primary, HLMatrix* secondary, HLDataBase* records);
    ~HLSortForOptimization() override;
    int32_t Compare(int32_t i, int32_t j) const override;
};
