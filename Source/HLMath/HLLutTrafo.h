// Multi-dimensional look-up tables: a regular grid of node vectors over the input space,
// evaluated by hypercube interpolation and trainable from sample data. HLLutTrafo is the base of
// every table-driven transform (ICC tables, device links, sampled functions); HLTrafoLutTrafo
// samples another transform onto a grid and keeps the node values as doubles.
//
// Node numbers: with grid sizes g[0..n-1] node N = sum of k[i] x (product of g[j], j > i), so the
// last input channel varies fastest, as in an ICC colour look-up table.
#pragma once
#include <cstdint>
#include <vector>

#include "HLMath/HLCLUT.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLInterpolation.h"

// Nodes that lie in one block of memory: node N's outputs start at values + N * outputs (as
// doubles) or at words + N * outputs (16-bit, each times scale). With flags, a node whose flag is
// 0 is not in the block yet.
struct HLLutNodeBlock
{
    const double* values = nullptr;
    const uint16_t* words = nullptr;
    const uint8_t* flags = nullptr;
    double scale = 1;
    int32_t outputs = 0;
    int32_t nodes = 0;
    HLColorType type = 0;  // the nodes' colour type
};

// The sums a mean or weighted training pass collects per node. The blocks are kept from pass to
// pass for as long as the grid keeps its node count and output dimension, so a pass clears only
// the nodes the one before touched; a copy of the grid starts without sums of its own.
struct HLLutTrafoSums
{
    HLLutTrafoSums() = default;
    HLLutTrafoSums(const HLLutTrafoSums&) {}
    HLLutTrafoSums& operator=(const HLLutTrafoSums&) { return *this; }

    std::vector<double> rates;        // per node
    std::vector<double> corrections;  // node after node, dim values each
    std::vector<uint8_t> touched;     // per node: a change was added in this pass
    int32_t touchedCount = 0;         // the nodes touched in this pass
    int32_t nodes = 0;
    int32_t dim = 0;
    HLColorType type = 0;
    bool collecting = false;  // the blocks belong to the running pass
};

class HLLutTrafo : public HLHyperSquareTrafo
{
public:
    // Inputs up to this count are evaluated on stack arrays, without allocation.
    static constexpr int32_t kFastDims = 8;

    explicit HLLutTrafo(int32_t weightMode);
    HLLutTrafo(const HLLutTrafo& other) = default;
    HLLutTrafo& operator=(const HLLutTrafo& other) = default;
    HL_DECLARE_CLASS(HLLutTrafo, HLHyperSquareTrafo)

    // The weighted corner sum of the grid cell that holds the input. A subclass that changes how
    // weights are computed overrides DoTrafo as well.
    HLVector DoTrafo(const HLVector& in) override;
    void GetNodePosition(HLVector& out, int32_t corner, int32_t cell) override;
    void GetNode(HLVector& out, int32_t corner, int32_t cell) override;
    // The cell index is the node number of the cell's all-lower corner. Inputs outside the grid
    // are clamped to its border.
    void ComputeWeights(HLVector& weights, const HLVector& in, int32_t& cell) override;
    void SetNode(int32_t corner, const HLVector& value, int32_t cell) override;
    void Train(const HLMatrix& in, const HLMatrix& wanted, int32_t flags) override;
    void AddToNode(int32_t corner, double rate, const HLVector& delta, int32_t cell) override;

    // When both have the input's dimension, inputs are scaled from [minimum, maximum] to [0, 1].
    virtual void SetInputRange(const HLVector& minimum, const HLVector& maximum);
    // k[i] / (g[i] - 1) per channel (0 for a channel of one point), scaled into the input range
    // when one is set (then with the minimum's colour type); otherwise out keeps its type.
    virtual void GetNodePositionByIndex(HLVector& out, int32_t node);
    virtual void GetNodeByIndex(HLVector& out, int32_t node) = 0;
    // Tables that can be filled or trained override this; the base cannot be written.
    virtual void SetNodeByIndex(int32_t node, const HLVector& value);
    // Applies the corrections collected by a training with flag 0x100, 0x200 or 0x400.
    virtual void ApplyTraining();
    // Gives back the blocks that mean and weighted passes keep for the next pass.
    void ReleaseTrainingSums();
    // Room for the sums of a grid of that many nodes and outputs, so passes over the grids of a
    // growing schedule reuse one block.
    void ReserveTrainingSums(int32_t nodes, int32_t dim);
    virtual int32_t GetNodeIndex(int32_t corner, int32_t cell);

    int32_t GetGridSize(int32_t channel) const;
    void SetGridSizeArray(const HLArray<int32_t>& sizes);
    // Every channel gets HLLinkGridPoints(channels, count or quality) points.
    void SetGridSizes(int32_t channels, int32_t countOrQuality);
    const HLArray<int32_t>& GetGridSizeArray() const { return gridSizes_; }
    // Product of the grid sizes (0 without channels); a product beyond 32 bits raises MemFullErr.
    int32_t GetNodeCount() const;
    const HLVector& GetInputMinimum() const { return minimum_; }
    const HLVector& GetInputMaximum() const { return maximum_; }

protected:
    using NodeBlock = HLLutNodeBlock;
    // A table whose nodes can be read from memory describes them here and is evaluated without a
    // GetNodeByIndex call per corner; the base has no block.
    virtual bool GetNodeBlock(NodeBlock& block);
    // The direct evaluation over a node block into out[0], out[step], ...: false (out untouched)
    // when the road does not suit the input, a corner lies outside the block or a flagged node
    // is missing; the caller then takes the general road, which raises what is wrong.
    bool EvaluateBlock(const NodeBlock& block, const HLVector& in, double* out, int32_t step);
    // The grid lookup on stack arrays: the cell, the 2^n corner weights and every corner's node
    // offset from the cell. False when the input has more than kFastDims channels or another
    // count than the grid; nodes receives the grid's node count.
    bool LocateFast(const HLVector& in, int32_t& cell, double* weights, int32_t* offsets, int32_t& corners,
                    int64_t& nodes);
    // DoTrafo through GetNodeByIndex, one node read per corner of weight other than 0.
    HLVector DoTrafoByNodes(const HLVector& in);
    void ClearCollections();
    // True when AdaptSample and AddToNode only read the table, so the samples of a collecting
    // pass (flag 0x100 or 0x200) can be adapted by several workers at once; the base says no.
    virtual bool AdaptsConcurrently();
    // True when nodes can be read and stored by several workers at once, each its own nodes, so
    // the collected corrections of a mean or weighted pass are applied on the workers; the base
    // says no.
    virtual bool AppliesConcurrently();

    HLVector minimum_;
    HLVector maximum_;
    HLArray<int32_t> gridSizes_;

private:
    // One collected change of a mean or weighted pass, as AddToNode collects it.
    void CollectChange(int32_t node, double rate, const double* delta, int32_t dim, HLColorType type);
    // The collecting pass with the samples shared among workers: each share records its changes
    // in sample order and the calling thread collects them in that order, so the sums are the
    // ones a single thread makes. False (nothing done) when the pass is to run on one thread.
    bool TrainShared(const HLMatrix& in, const HLMatrix& wanted, int32_t flags);

protected:
    int32_t collectCount_ = 0;
    HLArray<int32_t> collectNodes_;
    HLVector collectRates_;
    HLMatrix collectCorrections_;

private:
    HLLutTrafoSums sums_;
};

class HLTrafoLutTrafo : public HLLutTrafo
{
public:
    enum StorageMode : int32_t {
        // A node is computed from the source transform on its first read and kept.
        kLazy = 0,
        // All nodes computed at once, then the source transform is released.
        kFilled = 1,
        // Nothing stored: every read computes the node.
        kDirect = 2,
    };

    explicit HLTrafoLutTrafo(int32_t weightMode);
    // Copies share the source transform and duplicate the node values.
    HLTrafoLutTrafo(const HLTrafoLutTrafo& other);
    HLTrafoLutTrafo& operator=(const HLTrafoLutTrafo& other);
    ~HLTrafoLutTrafo() override;
    HL_DECLARE_CLASS(HLTrafoLutTrafo, HLLutTrafo)

    int32_t GetSrcDim() const override { return srcDim_; }
    int32_t GetDstDim(int32_t n) const override { return dstDim_; }
    HLColorType GetSrcType() const override { return srcType_; }
    HLColorType GetDstType(HLColorType type) const override { return dstType_; }
    // Reads stored nodes directly; a subclass that changes how nodes are read overrides it too.
    HLVector DoTrafo(const HLVector& in) override;
    // Every column through the direct evaluation where it applies.
    HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress) override;
    void GetNodeByIndex(HLVector& out, int32_t node) override;
    void SetNodeByIndex(int32_t node, const HLVector& value) override;

    virtual void Init(int32_t srcDim, int32_t dstDim, HLColorType srcType, HLColorType dstType,
                      const HLArray<int32_t>& gridSizes, int32_t mode);
    // Samples the transform (which must not be null) onto the grid. A filled grid is sampled on
    // the workers from a table that converts concurrently, or through the worker copies of a
    // transform that is no table (each node then as the base ComputeNode gives it).
    virtual void SetTrafo(HLTrafo* trafo, const HLArray<int32_t>& gridSizes, int32_t mode);
    // The grid with the node values as doubles.
    virtual HLCLUT& GetCLUT();
    // Every grid size g becomes 2g - 1; the new midpoints get the old table's interpolation plus
    // weight x a cubic correction (correction mode 0: where a neighbour exists on one side, 1:
    // only where neighbours exist on both sides). The table becomes a filled one.
    virtual void DoubleGrid(double weight, int32_t correctionMode);
    // The source transform at the node's position.
    virtual void ComputeNode(HLVector& out, int32_t node);

    int32_t GetStorageMode() const { return mode_; }
    // True when DoTrafo only reads the table (a filled one with the engine's own weights), so
    // several workers may convert through it at once; a subclass that changes DoTrafo says no.
    virtual bool ConvertsConcurrently();
    // Shared by the workers when it converts concurrently.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;
    HLTrafo* GetSourceTrafo() const { return source_.GetPtr(); }

protected:
    bool GetNodeBlock(NodeBlock& block) override;
    // A filled table with the engine's own weights is only read while it adapts.
    bool AdaptsConcurrently() override;
    // A filled table that converts and stores concurrently.
    bool AppliesConcurrently() override;
    // True when SetNodeByIndex writes only the node's own values, so workers may store the nodes
    // they compute; a subclass that changes what it stores says no.
    virtual bool StoresConcurrently();

private:
    // SetTrafo's node loop over a filled grid.
    void FillFromSource(HLTrafo* trafo);
    // Init without the virtual call; DoubleGrid reconfigures through it as well.
    void Configure(int32_t srcDim, int32_t dstDim, HLColorType srcType, HLColorType dstType,
                   const HLArray<int32_t>& gridSizes, int32_t mode);
    // DoubleGrid's node loop over the doubled grid of the sizes, from the old table, level by level.
    void FillDoubledGrid(HLTrafoLutTrafo& old, const HLArray<int32_t>& sizes, double weight, int32_t correctionMode);
    void FreeStorage();
    // Every node's values 0.
    void ClearValues();
    void CopyStorage(const HLTrafoLutTrafo& other);
    void CheckNode(int32_t node, int32_t line) const;
    void ReadStored(HLVector& out, int32_t node) const;
    // DoTrafo where the direct evaluation does not serve: nodes not stored yet are computed.
    HLVector DoTrafoStored(const HLVector& in);

    HLColorType srcType_ = 0;
    HLColorType dstType_ = 0;
    int32_t srcDim_ = 0;
    int32_t dstDim_ = 0;
    int32_t mode_ = kLazy;
    HLObjectPtr<HLTrafo> source_;
    double* values_ = nullptr;
    uint8_t* flags_ = nullptr;
    // Set by SetTrafo and DoubleGrid while they configure a filled grid they write every node of.
    bool fillFollows_ = false;
    // Nodes of the storage, fixed when it was made.
    int32_t nodeCount_ = 0;
    HLCLUT grid_;
};
