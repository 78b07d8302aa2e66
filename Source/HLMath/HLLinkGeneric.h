// The table engine behind every sampled device link: per-channel input tables, a regular grid of
// 16-bit output vectors and per-channel output tables, evaluated on planar 8- and 16-bit pixel
// buffers by integer simplex interpolation. Grid nodes come from an overridable hook, all at once
// or lazily the first time an evaluation touches them. The table reads and writes itself as the
// binary block between the markers 'LGNB' and 'LGNE'.
//
// Every value inside the table is a 16-bit code 0..65535 of a channel's range. Node n = sum of
// i[c] x stride[c] with the last input channel fastest; grid index i stands for the input code
// floor(i x 65536 / (g - 1)), the last index for 65535.
#pragma once
#include <cstdint>
#include <memory>

class HLProgress;
class HLStream;

class HLLinkGeneric
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLLinkGeneric";
    static constexpr int32_t kMaxInputs = 16;
    static constexpr int32_t kMaxOutputs = 36;
    static constexpr int32_t kMinGridPoints = 2;
    static constexpr int32_t kMaxGridPoints = 65;
    static constexpr int32_t kTableLength = 4096;
    static constexpr int32_t kTable8Length = 256;
    // The largest grid a table holds, in bytes.
    static constexpr int64_t kMaxGridBytes = int64_t(1) << 30;
    static constexpr uint32_t kBeginMarker = 0x4C474E42;  // 'LGNB'
    static constexpr uint32_t kEndMarker = 0x4C474E45;    // 'LGNE'

    HLLinkGeneric();
    HLLinkGeneric(const HLLinkGeneric& other);
    HLLinkGeneric& operator=(const HLLinkGeneric& other);
    virtual ~HLLinkGeneric();

    // Both allocations, then SetupGrid. Options with (options & 3) = 1 make the table lazy.
    virtual void Setup(int32_t inputs, int32_t outputs, int32_t quality, int32_t options);
    virtual int32_t GetInputChannels() const { return inputs_; }
    virtual int32_t GetOutputChannels() const { return outputs_; }
    // Fills the tables through the hooks and, unless lazy, every node.
    virtual void Prepare(bool useInputTables, bool useOutputTables, HLProgress* progress);

    // Planar pixels: one pointer and one step (in samples) per channel; interleaved pixels are
    // channel pointers base + c with the pixel's sample count as step.
    virtual void Convert16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                           const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void Convert8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                          const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void Convert8To16(int32_t count, const uint8_t* const* in, uint16_t* const* out,
                              const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);

    // The 'LGNB' block; integers and table values little-endian.
    virtual void Read(HLStream* stream);
    // A lazy table with nodes missing is completed first.
    virtual void Write(HLStream* stream);
    virtual void CopyFrom(const HLLinkGeneric* other);
    // A copy at another grid size: the other's grid is sampled without its curves, which this
    // table takes over as they are.
    virtual void CopyResampled(HLLinkGeneric* other, int32_t quality);

    // Hooks. Each raises ArgErr when exactly one of its pointers is null and does nothing when
    // both are.
    virtual void InputCurves16(const uint16_t* in, uint16_t* out);
    virtual void InputCurves8(const uint8_t* in, uint16_t* out);
    // One node's outputs from its input coordinates; the default copies the inputs and sets
    // further outputs to 0.
    virtual void ComputeNode(const uint16_t* coordinates, uint16_t* outputs);
    virtual void OutputCurves16(const uint16_t* in, uint16_t* out);
    virtual void OutputCurves8(const uint16_t* in, uint8_t* out);

    virtual void Evaluate16(const uint16_t* in, uint16_t* out);
    virtual bool IsComplete() const;

    // The routines the conversions dispatch to. "Pow" routines need a grid of 2^k + 1 points (or
    // two points), "Any" routines take any grid; the N routines need 4 or more inputs.
    virtual void InterpolateAny8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                 const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void InterpolateAny16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                  const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void InterpolateAny8To16(int32_t count, const uint8_t* const* in, uint16_t* const* out,
                                     const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void InterpolatePow16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                  const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void InterpolatePow8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                 const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    // Exactly three inputs, at most 8 outputs; widths 8, or anything else for 16.
    virtual void Interpolate3D(int32_t count, const void* const* in, void* const* out, const int32_t* inSteps,
                               const int32_t* outSteps, HLProgress* progress, int32_t inWidth, int32_t outWidth);
    // The five-node simplex of four inputs; the conversions do not select it.
    virtual void Interpolate4DSimplex(int32_t count, const void* const* in, void* const* out,
                                      const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress,
                                      int32_t inWidth, int32_t outWidth);
    virtual void InterpolateAnyN8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                  const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void InterpolateAnyN16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                   const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void InterpolateAnyN8To16(int32_t count, const uint8_t* const* in, uint16_t* const* out,
                                      const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void InterpolatePowN16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                   const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    virtual void InterpolatePowN8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                  const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress);
    // Exactly four inputs, at most 8 outputs: the tetrahedron of the first three inputs on the
    // two grid planes of the fourth, eight nodes.
    virtual void Interpolate4D(int32_t count, const void* const* in, void* const* out, const int32_t* inSteps,
                               const int32_t* outSteps, HLProgress* progress, int32_t inWidth, int32_t outWidth);

    void AllocInputTables(int32_t inputs);
    void AllocOutputTables(int32_t outputs);
    // ArgErr outside 1..16 inputs, 1..36 outputs or 2..65 grid points, MemFullErr for a grid above
    // 2^30 bytes. The grid starts as zeros.
    void SetupGrid(int32_t inputs, int32_t outputs, int32_t quality, int32_t options);
    void CopyInputTables(const HLLinkGeneric* other);
    void CopyOutputTables(const HLLinkGeneric* other);
    void CopyGrid(const HLLinkGeneric* other);
    void ResampleGrid(HLLinkGeneric* other, int32_t quality);

    void GetNode(int32_t node, uint16_t* out);
    void SetNode(int32_t node, const uint16_t* values);
    // Computes the node under the lock unless it is computed: from the source's evaluation when
    // a source is given, else through ComputeNode.
    void FillNode(int32_t node, HLLinkGeneric* source);
    void FillAll(HLProgress* progress, HLLinkGeneric* source);
    void FillInputTables16();
    void FillInputTables8();
    void FillOutputTables16();
    void FillOutputTables8();

    int32_t GetGridPoints() const { return gridPoints_; }
    int32_t GetGridShift() const { return gridShift_; }
    int32_t GetNodeCount() const { return nodeCount_; }
    bool GetUseInputTables() const { return useInputTables_; }
    bool GetUseOutputTables() const { return useOutputTables_; }
    bool IsLazy() const { return __atomic_load_n(&flags_, __ATOMIC_SEQ_CST) != nullptr; }
    // The input code of grid index i.
    int32_t GetNodeCoordinate(int32_t index) const;
    const uint16_t* GetGrid() const { return grid_.get(); }
    const uint16_t* GetInputTable(int32_t channel) const { return inputTables_.get() + channel * kTableLength; }
    const uint16_t* GetOutputTable(int32_t channel) const { return outputTables_.get() + channel * kTableLength; }
    // Grids of 2^k + 1 points and the two-point grid take the power-grid routines.
    bool UsesPowerGrid() const { return gridShift_ >= 1 || gridPoints_ == 2; }

protected:
    // Every node of a table that is not lazy, in place of FillAll's loop through ComputeNode;
    // false leaves them to that loop. For a subclass whose node hook converts through a
    // transform that the workers of a parallel loop can share.
    virtual bool FillAllNodes(HLProgress* progress);
    // The node's values written into the grid, marking it computed in a lazy table; distinct
    // nodes may be stored from several threads at once.
    void StoreNode(int32_t node, const uint16_t* values);
    void CoordinatesOf(int32_t node, uint16_t* coordinates) const;

private:
    template <typename In, typename Out>
    friend struct HLLinkGenericRun;

    void FreeGrid();
    // The three- and four-input routines where the grid and output count suit them.
    bool ConvertFixed(int32_t count, const void* const* in, void* const* out, const int32_t* inSteps,
                      const int32_t* outSteps, HLProgress* progress, int32_t inWidth, int32_t outWidth);
    void BuildOffsets();
    void CheckTables(int32_t line) const;
    // The node flags an evaluation may read until it leaves; null when the table is complete.
    uint8_t* EnterEvaluation(bool& entered);
    void LeaveEvaluation(bool entered);
    // Called under the lock when the last node was computed: the flags go now, or with the last
    // evaluation that may still read them.
    void RetireFlags();

    int32_t inputs_ = 0;
    int32_t outputs_ = 0;
    int32_t gridPoints_ = 0;
    int32_t gridShift_ = 0;
    bool useInputTables_ = false;
    bool useOutputTables_ = false;
    int32_t inputTableLength_ = 0;
    int32_t outputTableLength_ = 0;
    int32_t input8TableLength_ = 0;
    int32_t output8TableLength_ = 0;
    int32_t nodeCount_ = 0;
    std::unique_ptr<uint16_t[]> inputTables_;
    std::unique_ptr<uint16_t[]> outputTables_;
    std::unique_ptr<uint16_t[]> grid_;
    std::unique_ptr<uint16_t[]> inputTables8_;
    std::unique_ptr<uint8_t[]> outputTables8_;
    uint8_t* flags_ = nullptr;
    int32_t computed_ = 0;
    int32_t lock_ = 0;
    // Evaluations that may read the flags, and flags released while one did.
    int32_t readers_ = 0;
    uint8_t* retired_ = nullptr;
    int32_t offsets_[kMaxInputs][kMaxGridPoints] = {};
    int32_t strides_[kMaxInputs] = {};
    // Input code of every grid index.
    int32_t coordinates_[kMaxGridPoints] = {};
    // Per cell, 2^32 / width rounded up.
    uint64_t reciprocals_[kMaxGridPoints] = {};
    // Per cell estimate of a general grid, for placement without branches: the code at which
    // the next cell takes over, and the lower coordinate and reciprocal of this cell [0] and of
    // the next [1].
    struct PlacementCell
    {
        int32_t bound;
        uint32_t below[2];
        uint64_t reciprocal[2];
    };
    PlacementCell cells_[kMaxGridPoints] = {};
};
