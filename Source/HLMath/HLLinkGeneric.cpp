/*
 * Interpolates colour samples through a grid of precomputed nodes, with optional per-channel curve
 * tables before and after it. Setup sizes the tables and grid, Prepare or Read fills them, and the
 * Convert methods then choose an interpolation route by input count, output count and grid form. A
 * lazy grid carries one flag per node, and an evaluation that meets an unfilled node computes it
 * under the lock. The reader count and the retired flag array, shared by evaluating threads, keep
 * the flags alive until the last reader has left. Write and Read store the whole state as one
 * little-endian block.
 */
#include "HLMath/HLLinkGeneric.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLLink.h"
#include "HLSystem/HLSystem.h"
#include "HLTools/HLThreads.h"
#include "HLTools/HLDebug.h"
#include "HLIO/HLProgress.h"

namespace {

constexpr const char* kHLLinkGenericSource = HLLinkGeneric::kSource;
constexpr int32_t kHLLinkGenericMaxOutputs = HLLinkGeneric::kMaxOutputs;

// The array comes back zeroed. A count of 0 still allocates one element, so a table with no
// channels has a non-null pointer and passes CheckTables. The line number identifies the failing
// allocation in the MemFullErr it raises.
template <typename T>
std::unique_ptr<T[]> HLLinkGenericAlloc(int64_t count, int32_t line)
{
    T* p = new (std::nothrow) T[count > 0 ? count : 1]();
    if (!p)
        HLRaise(MemFullErr, nullptr, kHLLinkGenericSource, line);
    return std::unique_ptr<T[]>(p);
}

// A null source gives a null copy, so a table that was not allocated stays that way in the
// duplicate. The count must not exceed what the source holds, since it is copied without a check.
template <typename T>
std::unique_ptr<T[]> HLLinkGenericDuplicate(const std::unique_ptr<T[]>& source, int64_t count, int32_t line)
{
    if (!source)
        return nullptr;
    auto copy = HLLinkGenericAlloc<T>(count, line);
    std::memcpy(copy.get(), source.get(), static_cast<size_t>(count) * sizeof(T));
    return copy;
}

// Table entry i of a 4096-entry table stands for this 16-bit code.
inline uint16_t HLLinkGenericTableCode(int32_t i)
{
    // The ends map exactly: entry 0 is code 0 and entry 4095 is 65535. In between the code lies
    // inside the range that the lookup by code >> 4 sends to the entry: entry 2048 stands for
    // 32775 and serves the codes 32768 to 32783.
    return static_cast<uint16_t>(i * 65535 / (HLLinkGeneric::kTableLength - 1));
}

// A null stream or a count of 0 writes nothing.
void HLLinkGenericWriteBytes(HLStream* stream, const void* bytes, uint32_t count)
{
    uint32_t written = 0;
    if (stream && count)
        stream->Write(bytes, count, &written);
}

void HLLinkGenericWrite16(HLStream* stream, const uint16_t* values, int64_t count)
{
    // The stream holds little-endian samples. A little-endian machine writes the array as it is;
    // otherwise the samples are swapped in a copy, piece by piece, because the table itself must
    // stay in native order for the evaluation.
    if constexpr (std::endian::native == std::endian::little) {
        HLLinkGenericWriteBytes(stream, values, static_cast<uint32_t>(count * 2));
    } else {
        uint16_t chunk[4096];
        for (int64_t done = 0; done < count;) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(count - done, 4096));
            std::memcpy(chunk, values + done, n * 2);
            HLSwap16Array(chunk, n);
            HLLinkGenericWriteBytes(stream, chunk, n * 2);
            done += n;
        }
    }
}

void HLLinkGenericRead16(HLStream* stream, uint16_t* values, int64_t count)
{
    // Reads straight into the table and swaps there afterwards, so on a big-endian machine the
    // values are usable only once this function has returned.
    HLStreamReadBytes(stream, static_cast<uint32_t>(count * 2), values, true);
    if constexpr (std::endian::native == std::endian::big)
        HLSwap16Array(values, static_cast<int32_t>(count));
}

int32_t HLLinkGenericReadInt(HLStream* stream)
{
    return static_cast<int32_t>(HLStreamReadLong(stream, true, kHLLittleEndian));
}

// Bytes of a block after its first four counts, for the given sizes.
int64_t HLLinkGenericBlockRest(int64_t inputs, int64_t outputs, int64_t gridBytes)
{
    // The terms follow the order of Write after the begin marker and the three sizes: two use
    // flags and the input table length, both input tables at two bytes a sample, the output table
    // length, the output tables at two bytes and one byte an entry, the grid's byte count, the
    // grid, and the end marker. A change to the layout in Write or Read must be made here too.
    return 4 * 3 + inputs * (HLLinkGeneric::kTableLength + HLLinkGeneric::kTable8Length) * 2 + 4 +
           outputs * HLLinkGeneric::kTableLength * 3 + 4 + gridBytes + 4;
}

// g^n, or -1 beyond 2^40.
int64_t HLLinkGenericPower(int64_t g, int32_t n)
{
    // The limit is tested after each factor, so with g up to 65 the product cannot overflow 64
    // bits before it is caught. For example 65^6 is 75418890625 and passes, while 65^7 exceeds
    // 2^40 and gives -1. An exponent of 0 gives 1.
    int64_t r = 1;
    for (int32_t i = 0; i < n; ++i) {
        r *= g;
        if (r > (int64_t(1) << 40))
            return -1;
    }
    return r;
}

}  // namespace

// The evaluation routines, one template over the sample widths. A Pow grid places inputs by
// shifts; any other grid places them between the node coordinates with a fraction of 65536.
template <typename In, typename Out>
struct HLLinkGenericRun
{
    // Registers the current thread as a reader of the node flags for as long as the object lives,
    // also when an exception leaves the scope. The flags pointer taken here stays readable until
    // the destructor runs, even if the last node is filled meanwhile and the table drops its
    // flags.
    struct Guard
    {
        explicit Guard(HLLinkGeneric& t) : table(t), flags(t.EnterEvaluation(entered)) {}
        ~Guard() { table.LeaveEvaluation(entered); }
        HLLinkGeneric& table;
        // Has to be declared before flags: members are initialized in declaration order, and
        // EnterEvaluation writes this one while flags is being initialized. The other way round
        // the initializer would reset it to false and the reader would not be signed off.
        bool entered = false;
        uint8_t* flags;
    };

    // What the pixel loops need from the table, read once per call. The pointers are borrowed, so
    // the table must not be set up again or copied into while a conversion runs.
    struct Setting
    {
        const uint16_t* inTables;
        const uint16_t* inTables8;
        const uint16_t* outTables;
        const uint8_t* outTables8;
        const uint16_t* grid;
        bool useIn;
        bool useOut;
        int32_t shift;  // 16 - grid shift on power grids
        uint32_t mask;
        // The weight of a whole cell on a power grid, which is what the node weights of one pixel
        // add up to. Grids placed by coordinates use 65536 instead.
        uint32_t full;
        bool twoPoints;
    };

    static Setting Begin(HLLinkGeneric& t)
    {
        // Raises PtrInvalid unless all four curve tables and the grid exist; the loops below index
        // them without further tests.
        t.CheckTables(1510);
        Setting s;
        s.inTables = t.inputTables_.get();
        s.inTables8 = t.inputTables8_.get();
        s.outTables = t.outputTables_.get();
        s.outTables8 = t.outputTables8_.get();
        s.grid = t.grid_.get();
        s.useIn = t.useInputTables_;
        s.useOut = t.useOutputTables_;
        s.twoPoints = t.gridPoints_ == 2;
        // With 17 points the grid shift is 4, so shift is 12, mask 4095 and full 4096: the upper 4
        // bits of a code choose the cell and the lower 12 are the fraction. With 2 points the grid
        // shift is 0, so the whole code is the fraction and full is 65535.
        s.shift = 16 - t.gridShift_;
        s.mask = 65535u >> t.gridShift_;
        s.full = s.twoPoints ? 65535u : s.mask + 1;
        return s;
    }

    static uint32_t Code(const Setting& s, In raw, int32_t c)
    {
        // The result is a 16-bit code for either sample width. Without curves a byte is multiplied
        // by 257, which takes 255 to exactly 65535; 16-bit samples reach their 4096-entry curve by
        // their upper 12 bits.
        if constexpr (sizeof(In) == 1)
            return s.useIn ? s.inTables8[c * HLLinkGeneric::kTable8Length + raw] : raw * 257u;
        else
            return s.useIn ? s.inTables[c * HLLinkGeneric::kTableLength + (raw >> 4)] : raw;
    }

    static Out Result(const Setting& s, uint32_t r, int32_t c)
    {
        // Both output curves are indexed by the upper 12 bits of the 16-bit sum, so an 8-bit
        // result is not rounded to a byte before its curve is applied. Without curves the byte is
        // the sum's upper half.
        if constexpr (sizeof(Out) == 1)
            return s.useOut ? s.outTables8[c * HLLinkGeneric::kTableLength + (r >> 4)] : static_cast<uint8_t>(r >> 8);
        else
            return s.useOut ? s.outTables[c * HLLinkGeneric::kTableLength + (r >> 4)] : static_cast<uint16_t>(r);
    }

    // The cell index of code v on one channel and its fraction of the full weight.
    template <bool Pow>
    static int32_t Place(const HLLinkGeneric& t, const Setting& s, uint32_t v, uint32_t& f)
    {
        if constexpr (Pow) {
            // The top code is put on the last node with full weight. On a 17-point grid the shift
            // alone would give cell 15 with fraction 4095 of 4096, and white would keep a trace of
            // the node below. The cell index stays at or below points - 2, so the node above it
            // exists.
            if (v >= 65535) {
                f = s.full;
                return t.gridPoints_ - 2;
            }
            f = v & s.mask;
            return static_cast<int32_t>(v >> s.shift);
        } else {
            const int32_t last = t.gridPoints_ - 2;
            // A first estimate as if the nodes were evenly spaced. Node coordinates are truncated,
            // so it can miss by one: with 7 points node 1 lies at 10922, yet 10922 x 6 >> 16 is 0.
            // The two loops below move the index to the cell that really holds the code.
            int32_t i = static_cast<int32_t>((v * static_cast<uint32_t>(t.gridPoints_ - 1)) >> 16);
            if (i > last)
                i = last;
            while (i < last && static_cast<int32_t>(v) >= t.coordinates_[i + 1])
                ++i;
            while (i > 0 && static_cast<int32_t>(v) < t.coordinates_[i])
                --i;
            const uint32_t below = static_cast<uint32_t>(t.coordinates_[i]);
            // With 6 points a code of 20000 falls into cell 1, which starts at 13107. The distance
            // 6893 times the reciprocal 327686, shifted right by 16, gives a fraction of 34465 out
            // of 65536.
            const uint32_t d = v > below ? v - below : 0;
            // d x 65536 / width by the cell's reciprocal, without a division per channel.
            const auto x = static_cast<uint32_t>((static_cast<uint64_t>(d) * t.reciprocals_[i]) >> 16);
            f = x > 65536u ? 65536u : x;
            return i;
        }
    }

    template <bool Pow>
    static uint32_t Scale(const Setting& s, uint32_t sum)
    {
        // The 32-bit sums have just enough room: on a two-point grid the largest is 65535 x 65535,
        // and adding 32767 for rounding still fits. Other power grids truncate by the shift,
        // whereas the coordinate grids round to nearest.
        if constexpr (Pow) {
            // The two-point grid's weights sum to 65535, which no shift divides.
            if (s.twoPoints)
                return (sum + 32767) / 65535;
            return sum >> s.shift;
        } else {
            return static_cast<uint32_t>((static_cast<uint64_t>(sum) + 32768) >> 16);
        }
    }

    // D is the output count when fixed, 0 when taken from the table.
    template <int D>
    static void AddNode(HLLinkGeneric& t, const Setting& s, const uint8_t* flags, int32_t node, uint32_t w,
                        int32_t outputs, uint32_t* acc)
    {
        const int32_t d = D > 0 ? D : outputs;
        // A null flags pointer means that every node is stored. Otherwise the acquire load pairs
        // with the release store in StoreNode: once the flag reads as set, the node's samples are
        // visible to this thread too. An unset flag has the node computed before it is read.
        if (flags && !__atomic_load_n(flags + node, __ATOMIC_ACQUIRE))
            t.FillNode(node, nullptr);
        const uint16_t* p = s.grid + static_cast<int64_t>(node) * d;
        for (int32_t o = 0; o < d; ++o)
            acc[o] += w * p[o];
    }

    // The pixel loop shared by every routine: raw samples, reuse of runs, outputs and progress.
    // Compute receives the input codes and fills the 32-bit sums.
    template <int D, typename Compute>
    static void Pixels(HLLinkGeneric& t, int32_t count, const In* const* in, Out* const* out,
                       const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress, Compute compute)
    {
        const int32_t n = t.inputs_;
        const int32_t d = D > 0 ? D : t.outputs_;
        const Setting s = Begin(t);
        In previous[HLLinkGeneric::kMaxInputs];
        uint32_t codes[HLLinkGeneric::kMaxInputs];
        uint32_t acc[kHLLinkGenericMaxOutputs];
        for (int32_t k = 0; k < count; ++k) {
            // The first pixel has no predecessor. Starting from false also keeps the comparison
            // below from reading the still uninitialized previous samples.
            bool same = k > 0;
            for (int32_t c = 0; c < n; ++c) {
                const In raw = in[c][static_cast<int64_t>(k) * inSteps[c]];
                same = same && raw == previous[c];
                // Every channel is stored even after a difference has been found, because the
                // codes below are taken from previous and not from the planes again.
                previous[c] = raw;
            }
            if (same) {
                // A repeated colour copies the outputs of the pixel before, which may itself be a
                // copy. This relies on the caller's output planes keeping what was written for
                // that pixel.
                for (int32_t o = 0; o < d; ++o)
                    out[o][static_cast<int64_t>(k) * outSteps[o]] = out[o][static_cast<int64_t>(k - 1) * outSteps[o]];
                continue;
            }
            for (int32_t c = 0; c < n; ++c)
                codes[c] = Code(s, previous[c], c);
            std::fill(acc, acc + d, 0u);
            compute(s, codes, acc);
            for (int32_t o = 0; o < d; ++o)
                out[o][static_cast<int64_t>(k) * outSteps[o]] = Result(s, acc[o], o);
            // Progress is considered once every 65536 pixels, so the call does not weigh on the
            // loop.
            if (progress && (k & 0xFFFF) == 0xFFFF)
                progress->SetProgress(count > 1 ? static_cast<double>(k) / (count - 1) : 1.0);
        }
    }

    // The simplex of n + 1 nodes: the channels ordered by falling fraction, one raised at a time.
    // N is the input count when fixed, 0 when taken from the table.
    template <int N, bool Pow, int D = 0>
    static void Simplex(HLLinkGeneric& t, int32_t count, const In* const* in, Out* const* out,
                        const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
    {
        if (count < 1 || t.inputs_ < 1 || t.outputs_ < 1)
            return;
        // Complete tables with three or four inputs and outputs leave for the branch-free loop.
        // This is decided before the guard is made, since that loop reads no flags and needs no
        // registration as a reader.
        if constexpr ((N == 3 || N == 4) && (D == 3 || D == 4)) {
            if (FastServes(t)) {
                Fast<N, D, Pow, false>(t, count, in, out, inSteps, outSteps, progress);
                return;
            }
        }
        Guard guard(t);
        const uint8_t* flags = guard.flags;
        const int32_t n = N > 0 ? N : t.inputs_;
        const int32_t d = D > 0 ? D : t.outputs_;
        Pixels<D>(t, count, in, out, inSteps, outSteps, progress, [&](const Setting& s, const uint32_t* codes, uint32_t* acc) {
            uint32_t f[HLLinkGeneric::kMaxInputs];
            int32_t order[HLLinkGeneric::kMaxInputs];
            int32_t base = 0;
            for (int32_t c = 0; c < n; ++c) {
                const int32_t i = Place<Pow>(t, s, codes[c], f[c]);
                base += t.offsets_[c][i];
                // Insertion sort while the channels are placed: order holds the channels seen so
                // far by falling fraction. The strict comparison leaves equal fractions in channel
                // order.
                int32_t j = c;
                while (j > 0 && f[c] > f[order[j - 1]]) {
                    order[j] = order[j - 1];
                    --j;
                }
                order[j] = c;
            }
            const uint32_t full = Pow ? s.full : 65536u;
            int32_t node = base;
            // The base node gets what the largest fraction leaves over. For three channels with
            // fractions 1000, 3000 and 2000 of 4096 the order is 1, 2, 0 and the base weight is
            // 1096. Weights of 0 are skipped, which on a lazy grid also avoids computing nodes
            // that contribute nothing.
            if (const uint32_t w = full - f[order[0]])
                AddNode<D>(t, s, flags, node, w, d, acc);
            for (int32_t k = 0; k < n; ++k) {
                // Each step raises one more channel to the upper side of the cell, and the node
                // gets the difference to the next smaller fraction. In the example above the three
                // nodes get 3000 - 2000, 2000 - 1000 and 1000, and with the base weight of 1096
                // the sum is 4096 again.
                node += t.strides_[order[k]];
                const uint32_t w = k + 1 < n ? f[order[k]] - f[order[k + 1]] : f[order[k]];
                if (w)
                    AddNode<D>(t, s, flags, node, w, d, acc);
            }
            for (int32_t o = 0; o < d; ++o)
                acc[o] = Scale<Pow>(s, acc[o]);
        });
    }

    // Four inputs: the tetrahedron of the first three channels on the fourth channel's two grid
    // planes, each weight split by the fourth fraction.
    template <int D = 0>
    static void FourPlanes(HLLinkGeneric& t, int32_t count, const In* const* in, Out* const* out,
                           const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
    {
        if (count < 1 || t.outputs_ < 1)
            return;
        if constexpr (D == 3 || D == 4) {
            if (FastServes(t)) {
                Fast<4, D, true, true>(t, count, in, out, inSteps, outSteps, progress);
                return;
            }
        }
        Guard guard(t);
        const uint8_t* flags = guard.flags;
        const int32_t d = D > 0 ? D : t.outputs_;
        // The distance in nodes between the two planes. The cell index on the fourth channel is at
        // most points - 2, so adding it stays inside the grid.
        const int32_t up = t.strides_[3];
        Pixels<D>(t, count, in, out, inSteps, outSteps, progress, [&](const Setting& s, const uint32_t* codes, uint32_t* acc) {
            uint32_t f[4];
            int32_t order[3];
            int32_t base = 0;
            for (int32_t c = 0; c < 4; ++c)
                base += t.offsets_[c][Place<true>(t, s, codes[c], f[c])];
            for (int32_t c = 0; c < 3; ++c) {
                int32_t j = c;
                while (j > 0 && f[c] > f[order[j - 1]]) {
                    order[j] = order[j - 1];
                    --j;
                }
                order[j] = c;
            }
            // The weights of the tetrahedron over the first three channels only; they add up to
            // full before the fourth channel splits them.
            uint32_t w[4] = {s.full - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]], f[order[2]]};
            int32_t nodes[4] = {base, 0, 0, 0};
            for (int32_t k = 0; k < 3; ++k)
                nodes[k + 1] = nodes[k] + t.strides_[order[k]];
            // The upper shares are split from the running sum, so that they add up to the fourth
            // fraction exactly and a blend along the fourth channel loses nothing to rounding.
            uint64_t before = 0;
            uint32_t upperBefore = 0;
            for (int32_t k = 0; k < 4; ++k) {
                if (!w[k])
                    continue;
                before += w[k];
                // The share of all weights up to this node that belongs to the upper plane. With
                // weights 1096, 1000, 1000, 1000 of 4096 and a fourth fraction of 1, the running
                // totals are 0, 0, 0, 1, so the last node passes on the single unit. Splitting
                // each weight by itself would truncate all four shares to 0.
                const auto upperTotal = static_cast<uint32_t>(before * f[3] / s.full);
                const uint32_t upper = upperTotal - upperBefore;
                upperBefore = upperTotal;
                // The upper share cannot exceed the node's weight, because the fourth fraction is
                // at most full; the unsigned difference therefore does not wrap.
                if (w[k] - upper)
                    AddNode<D>(t, s, flags, nodes[k], w[k] - upper, d, acc);
                if (upper)
                    AddNode<D>(t, s, flags, nodes[k] + up, upper, d, acc);
            }
            for (int32_t o = 0; o < d; ++o)
                acc[o] = Scale<true>(s, acc[o]);
        });
    }

    // A complete table of three or four inputs and outputs, away from the two-point grid: the
    // same sums as Simplex and FourPlanes, with placement and ordering free of branches so that
    // the node reads of neighbouring pixels overlap. Planes picks the two-plane four-input form.
    template <int N, int D, bool Pow, bool Planes>
    static void Fast(HLLinkGeneric& t, int32_t count, const In* const* in, Out* const* out, const int32_t* inSteps,
                     const int32_t* outSteps, HLProgress* progress)
    {
        const Setting s = Begin(t);
        // The two curve switches become template arguments, so the pixel loop is compiled
        // separately for each combination and does not test them per sample.
        if (s.useIn)
            s.useOut ? FastLoop<N, D, Pow, Planes, true, true>(t, s, count, in, out, inSteps, outSteps, progress)
                     : FastLoop<N, D, Pow, Planes, true, false>(t, s, count, in, out, inSteps, outSteps, progress);
        else
            s.useOut ? FastLoop<N, D, Pow, Planes, false, true>(t, s, count, in, out, inSteps, outSteps, progress)
                     : FastLoop<N, D, Pow, Planes, false, false>(t, s, count, in, out, inSteps, outSteps, progress);
    }

    // The larger of two keys to a, the smaller to b, by masks: the order of random pixels is
    // not predictable.
    static void FastOrder(uint64_t& a, uint64_t& b)
    {
        // When a is below b the mask is all ones and the exclusive-or exchanges the two; otherwise
        // it is 0 and both stay. For 3 and 5 the difference pattern is 6, and 3 ^ 6 is 5 while 5 ^
        // 6 is 3.
        const uint64_t swap = (a ^ b) & (uint64_t(0) - static_cast<uint64_t>(a < b));
        a ^= swap;
        b ^= swap;
    }

    // Requires a complete grid of more than two points, which FastServes has established: no flags
    // are consulted and the final scaling is a plain shift on power grids. The arithmetic has to
    // stay in step with Place, Simplex, FourPlanes and Scale, or a table would give different
    // results before and after its last node is filled.
    template <int N, int D, bool Pow, bool Planes, bool UseIn, bool UseOut>
    static void FastLoop(HLLinkGeneric& t, const Setting& s, int32_t count, const In* const* in, Out* const* out,
                         const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
    {
        static_assert(N == 3 || N == 4, "three or four inputs");
        static_assert(!Planes || N == 4, "the planes are those of the fourth input");
        const uint16_t* grid = s.grid;
        const int32_t points = t.gridPoints_;
        const int32_t last = points - 2;
        const uint32_t full = Pow ? s.full : 65536u;
        const int32_t shift = s.shift;
        const uint32_t mask = s.mask;
        // Offsets in grid samples, not nodes.
        int32_t strides[N];
        // With 17 points and three outputs the node strides 289, 17 and 1 become 867, 51 and 3.
        // Node numbers further down are then direct offsets into the grid and need no
        // multiplication per node.
        for (int32_t c = 0; c < N; ++c)
            strides[c] = t.strides_[c] * D;
        const HLLinkGeneric::PlacementCell* cells = t.cells_;
        const In* src[N];
        int64_t srcSteps[N];
        In previous[N];
        for (int32_t c = 0; c < N; ++c) {
            src[c] = in[c];
            srcSteps[c] = inSteps[c];
            previous[c] = 0;
        }
        Out* dst[D];
        int64_t dstSteps[D];
        for (int32_t o = 0; o < D; ++o) {
            dst[o] = out[o];
            dstSteps[o] = outSteps[o];
        }
        for (int32_t k = 0; k < count; ++k) {
            In raw[N];
            bool same = k > 0;
            for (int32_t c = 0; c < N; ++c) {
                raw[c] = *src[c];
                src[c] += srcSteps[c];
                same = same && raw[c] == previous[c];
                previous[c] = raw[c];
            }
            if (same) {
                // The destination pointers advance here as well, since the loop addresses pixels
                // by moving pointers and not by index; without this step every later pixel would
                // land too early.
                for (int32_t o = 0; o < D; ++o) {
                    *dst[o] = *(dst[o] - dstSteps[o]);
                    dst[o] += dstSteps[o];
                }
                continue;
            }
            uint32_t f[N];
            int32_t base = 0;
            for (int32_t c = 0; c < N; ++c) {
                uint32_t v;
                if constexpr (sizeof(In) == 1)
                    v = UseIn ? s.inTables8[c * HLLinkGeneric::kTable8Length + raw[c]] : raw[c] * 257u;
                else
                    v = UseIn ? s.inTables[c * HLLinkGeneric::kTableLength + (raw[c] >> 4)] : raw[c];
                int32_t i;
                if constexpr (Pow) {
                    // The top code needs the same exception as in Place: the last cell with full
                    // weight, chosen here by a conditional value instead of an early return.
                    const bool top = v >= 65535;
                    i = top ? last : static_cast<int32_t>(v >> shift);
                    f[c] = top ? full : v & mask;
                } else {
                    // The estimate is never above the cell, at most one below it and never
                    // beyond the last cell.
                    i = static_cast<int32_t>((v * static_cast<uint32_t>(points - 1)) >> 16);
                    // One record holds the estimated cell and the one after it, so a correction
                    // upwards needs no second lookup. For the last cell the bound is larger than
                    // any code, so the index cannot leave the grid.
                    const HLLinkGeneric::PlacementCell& cell = cells[i];
                    const bool up = static_cast<int32_t>(v) >= cell.bound;
                    const uint32_t below0 = cell.below[0];
                    const uint32_t below1 = cell.below[1];
                    const uint64_t reciprocal0 = cell.reciprocal[0];
                    const uint64_t reciprocal1 = cell.reciprocal[1];
                    i += up;
                    const uint32_t d = v - (up ? below1 : below0);
                    const auto x = static_cast<uint32_t>((static_cast<uint64_t>(d) * (up ? reciprocal1 : reciprocal0)) >> 16);
                    f[c] = std::min(x, 65536u);
                }
                base += i * strides[c];
            }
            // The channels of the simplex by falling fraction, each key its fraction over its
            // stride; equal fractions give the node between them no weight, so their order is free.
            constexpr int S = Planes ? 3 : N;
            // A fraction of 3000 on a channel with stride 51 is held as 3000 in the upper 32 bits
            // and 51 in the lower. Sorting the keys moves each stride along with its fraction, so
            // no separate order array has to be read back.
            uint64_t key[S];
            for (int32_t c = 0; c < S; ++c)
                key[c] = (static_cast<uint64_t>(f[c]) << 32) | static_cast<uint32_t>(strides[c]);
            // Fixed sorting networks, three exchanges for three keys and five for four, leave the
            // largest key first. The exchanges depend on each other and must keep this order.
            if constexpr (S == 3) {
                FastOrder(key[0], key[1]);
                FastOrder(key[1], key[2]);
                FastOrder(key[0], key[1]);
            } else {
                FastOrder(key[0], key[1]);
                FastOrder(key[2], key[3]);
                FastOrder(key[0], key[2]);
                FastOrder(key[1], key[3]);
                FastOrder(key[1], key[2]);
            }
            uint32_t w[S + 1];
            int32_t nodes[S + 1];
            // The same weights and nodes as in Simplex, but without skipping zero weights: all
            // nodes are stored and within the grid, so adding one with weight 0 changes nothing
            // and saves a branch.
            w[0] = full - static_cast<uint32_t>(key[0] >> 32);
            nodes[0] = base;
            for (int32_t j = 0; j < S; ++j) {
                const auto high = static_cast<uint32_t>(key[j] >> 32);
                w[j + 1] = j + 1 < S ? high - static_cast<uint32_t>(key[j + 1] >> 32) : high;
                nodes[j + 1] = nodes[j] + static_cast<int32_t>(static_cast<uint32_t>(key[j]));
            }
            uint32_t acc[D] = {};
            auto add = [&](int32_t node, uint32_t weight) {
                const uint16_t* p = grid + node;
                for (int32_t o = 0; o < D; ++o)
                    acc[o] += weight * p[o];
            };
            if constexpr (Planes) {
                // The upper shares as in FourPlanes; full is a power of two here, so the
                // division is a shift.
                const int32_t up = strides[3];
                const uint32_t f3 = f[3];
                uint32_t before = 0;
                uint32_t upperBefore = 0;
                for (int32_t j = 0; j < 4; ++j) {
                    // After the last node before equals full, so the upper total is exactly the
                    // fourth fraction. Full is at most 32768 here, for three grid points, so the
                    // product fits into 32 bits.
                    before += w[j];
                    const uint32_t upperTotal = (before * f3) >> shift;
                    const uint32_t upper = upperTotal - upperBefore;
                    upperBefore = upperTotal;
                    add(nodes[j], w[j] - upper);
                    add(nodes[j] + up, upper);
                }
            } else {
                for (int32_t j = 0; j <= S; ++j)
                    add(nodes[j], w[j]);
            }
            for (int32_t o = 0; o < D; ++o) {
                // The scaling of Scale for grids other than the two-point one: truncation on power
                // grids, rounding to nearest on the rest.
                const uint32_t r = Pow ? acc[o] >> shift : static_cast<uint32_t>((static_cast<uint64_t>(acc[o]) + 32768) >> 16);
                if constexpr (sizeof(Out) == 1)
                    *dst[o] = UseOut ? s.outTables8[o * HLLinkGeneric::kTableLength + (r >> 4)] : static_cast<uint8_t>(r >> 8);
                else
                    *dst[o] = UseOut ? s.outTables[o * HLLinkGeneric::kTableLength + (r >> 4)] : static_cast<uint16_t>(r);
                dst[o] += dstSteps[o];
            }
            if (progress && (k & 0xFFFF) == 0xFFFF)
                progress->SetProgress(count > 1 ? static_cast<double>(k) / (count - 1) : 1.0);
        }
    }

    // Whether Fast serves this table: complete, not the two-point grid.
    static bool FastServes(const HLLinkGeneric& t)
    {
        // Flags that are gone mean that every node is stored. A two-point grid is left out because
        // its weights sum to 65535, which needs a real division. A missing grid goes the ordinary
        // way, where CheckTables raises.
        return t.gridPoints_ > 2 && t.grid_ && !__atomic_load_n(&t.flags_, __ATOMIC_SEQ_CST);
    }
};

HLLinkGeneric::HLLinkGeneric() = default;

// Each of the three steps brings its own channel counts along. The grid comes last, and its
// offsets are rebuilt from the copied sizes.
HLLinkGeneric::HLLinkGeneric(const HLLinkGeneric& other)
{
    CopyInputTables(&other);
    CopyOutputTables(&other);
    CopyGrid(&other);
}

HLLinkGeneric& HLLinkGeneric::operator=(const HLLinkGeneric& other)
{
    if (&other != this)
        CopyFrom(&other);
    return *this;
}

HLLinkGeneric::~HLLinkGeneric()
{
    FreeGrid();
}

// The two flag arrays are raw pointers owned by this object, so they are released by hand here. No
// evaluation may be running: a reader's guard would be left with a dangling flags pointer. The
// node count is kept, and callers that rebuild the grid set it themselves.
void HLLinkGeneric::FreeGrid()
{
    grid_.reset();
    delete[] flags_;
    flags_ = nullptr;
    delete[] retired_;
    retired_ = nullptr;
    computed_ = 0;
}

// Leaves everything zeroed and both curve switches off. The tables are given their contents
// afterwards, by Prepare or by Read. Both counts are checked up front, so a bad one is refused
// before any table is replaced.
void HLLinkGeneric::Setup(int32_t inputs, int32_t outputs, int32_t quality, int32_t options)
{
    if (inputs < 0 || inputs > kMaxInputs || outputs < 0 || outputs > kMaxOutputs)
        HLRaise(ArgErr, nullptr, kSource, 1520);
    AllocInputTables(inputs);
    AllocOutputTables(outputs);
    SetupGrid(inputs, outputs, quality, options);
}

// Replaces the input tables and the input count but not the grid. A grid of another input count
// has to be set up again before the next evaluation.
void HLLinkGeneric::AllocInputTables(int32_t inputs)
{
    if (inputs < 0 || inputs > kMaxInputs)
        HLRaise(ArgErr, nullptr, kSource, 1521);
    inputs_ = inputs;
    useInputTables_ = false;
    inputTableLength_ = kTableLength;
    input8TableLength_ = kTable8Length;
    inputTables_ = HLLinkGenericAlloc<uint16_t>(int64_t(inputs) * kTableLength, 1522);
    inputTables8_ = HLLinkGenericAlloc<uint16_t>(int64_t(inputs) * kTable8Length, 1523);
}

void HLLinkGeneric::AllocOutputTables(int32_t outputs)
{
    if (outputs < 0 || outputs > kMaxOutputs)
        HLRaise(ArgErr, nullptr, kSource, 1524);
    outputs_ = outputs;
    useOutputTables_ = false;
    outputTableLength_ = kTableLength;
    output8TableLength_ = kTableLength;
    outputTables_ = HLLinkGenericAlloc<uint16_t>(int64_t(outputs) * kTableLength, 1525);
    outputTables8_ = HLLinkGenericAlloc<uint8_t>(int64_t(outputs) * kTableLength, 1526);
}

void HLLinkGeneric::SetupGrid(int32_t inputs, int32_t outputs, int32_t quality, int32_t options)
{
    if (inputs < 0 || inputs > kMaxInputs || outputs < 0 || outputs > kMaxOutputs)
        HLRaise(ArgErr, nullptr, kSource, 1527);
    // A positive quality is the number of points itself, the other levels are looked up by input
    // count. The level that means no table comes back as -3 and is refused by the range check
    // below.
    const int32_t points = HLLinkGridPoints(inputs, quality);
    // The node offsets hold 65 grid indices per channel, and a grid of one point has no cell.
    if (points < kMinGridPoints || points > kMaxGridPoints)
        HLRaise(ArgErr, nullptr, kSource, 1528);
    // A power beyond the limit arrives as -1 and is refused together with grids above the byte
    // limit, before the old grid is released.
    const int64_t nodes = HLLinkGenericPower(points, inputs);
    if (nodes < 0 || nodes * outputs * 2 > kMaxGridBytes)
        HLRaise(MemFullErr, nullptr, kSource, 1529);
    FreeGrid();
    // Zero until the new samples exist: if the allocation below raises, the object holds no nodes
    // and GetNode and SetNode refuse every index.
    nodeCount_ = 0;
    inputs_ = inputs;
    outputs_ = outputs;
    gridPoints_ = points;
    gridShift_ = 0;
    // Looks for the k with 2^k + 1 points, that is 65, 33, 17, 9, 5 or 3. Any other count, such as
    // 2 or 7, leaves the shift at 0.
    for (int32_t k = 6; k >= 1; --k)
        if (HLGridPointsFromExponent(k) == points) {
            gridShift_ = k;
            break;
        }
    BuildOffsets();
    grid_ = HLLinkGenericAlloc<uint16_t>(nodes * outputs, 1530);
    nodeCount_ = static_cast<int32_t>(nodes);
    // The lower two option bits with the value 1 ask for a lazy grid. Its flags start at 0, which
    // means no node is computed yet; with any other value there are no flags and the grid counts
    // as complete, so it must be filled before use.
    if ((options & 3) == 1) {
        flags_ = HLLinkGenericAlloc<uint8_t>(nodes, 1531).release();
    }
}

void HLLinkGeneric::BuildOffsets()
{
    std::memset(offsets_, 0, sizeof(offsets_));
    std::memset(strides_, 0, sizeof(strides_));
    int32_t stride = 1;
    // The last channel varies fastest. With three inputs and 5 points the strides are 25, 5 and 1,
    // and the node at grid indices 1, 2, 3 is 25 + 10 + 3 = 38. CoordinatesOf takes node numbers
    // apart in the same order.
    for (int32_t c = inputs_ - 1; c >= 0; --c) {
        strides_[c] = stride;
        for (int32_t i = 0; i < gridPoints_; ++i)
            offsets_[c][i] = i * stride;
        stride *= gridPoints_;
    }
    for (int32_t i = 0; i < gridPoints_; ++i)
        coordinates_[i] = GetNodeCoordinate(i);
    for (int32_t i = 0; i + 1 < gridPoints_; ++i) {
        const uint64_t width = static_cast<uint64_t>(coordinates_[i + 1] - coordinates_[i]);
        // 2^32 divided by the cell width, rounded up so that a code on the cell's upper end still
        // reaches the full 65536 after the shift. Rounded down, a width that does not divide 2^32
        // would give 65535 there.
        reciprocals_[i] = width ? ((uint64_t(1) << 32) + width - 1) / width : 0;
    }
    std::memset(cells_, 0, sizeof(cells_));
    const int32_t last = gridPoints_ - 2;
    for (int32_t i = 0; i <= last; ++i) {
        // The last cell has no successor, so its second half repeats its own values.
        const int32_t next = i < last ? i + 1 : i;
        // The last cell never gives way.
        cells_[i] = {i < last ? coordinates_[i + 1] : 0x7FFFFFFF,
                     {static_cast<uint32_t>(coordinates_[i]), static_cast<uint32_t>(coordinates_[next])},
                     {reciprocals_[i], reciprocals_[next]}};
    }
}

// Nodes are spaced on a scale of 65536, and the last one is moved to 65535, the largest 16-bit
// code. With 17 points node 8 lies at 32768, so on power grids the inner nodes sit exactly where
// Place begins a new cell by its shift.
int32_t HLLinkGeneric::GetNodeCoordinate(int32_t index) const
{
    if (gridPoints_ < 2 || index >= gridPoints_ - 1)
        return 65535;
    return static_cast<int32_t>(int64_t(index) * 65536 / (gridPoints_ - 1));
}

// Also takes over the other table's input count, while the grid here stays as it is. Callers
// follow with CopyGrid or a resampling so that grid and count agree again. A null source is
// ignored.
void HLLinkGeneric::CopyInputTables(const HLLinkGeneric* other)
{
    if (!other)
        return;
    inputTables_ = HLLinkGenericDuplicate(other->inputTables_, int64_t(other->inputs_) * kTableLength, 1532);
    inputTables8_ = HLLinkGenericDuplicate(other->inputTables8_, int64_t(other->inputs_) * kTable8Length, 1533);
    inputs_ = other->inputs_;
    useInputTables_ = other->useInputTables_;
    inputTableLength_ = other->inputTableLength_;
    input8TableLength_ = other->input8TableLength_;
}

void HLLinkGeneric::CopyOutputTables(const HLLinkGeneric* other)
{
    if (!other)
        return;
    outputTables_ = HLLinkGenericDuplicate(other->outputTables_, int64_t(other->outputs_) * kTableLength, 1534);
    outputTables8_ = HLLinkGenericDuplicate(other->outputTables8_, int64_t(other->outputs_) * kTableLength, 1535);
    outputs_ = other->outputs_;
    useOutputTables_ = other->useOutputTables_;
    outputTableLength_ = other->outputTableLength_;
    output8TableLength_ = other->output8TableLength_;
}

void HLLinkGeneric::CopyGrid(const HLLinkGeneric* other)
{
    if (!other || other == this)
        return;
    if (other->inputs_ > kMaxInputs || other->outputs_ > kMaxOutputs)
        HLRaise(ArgErr, nullptr, kSource, 1536);
    // Samples and flags are duplicated before the old grid is released, so running out of memory
    // leaves this grid as it was.
    auto grid = HLLinkGenericDuplicate(other->grid_, int64_t(other->nodeCount_) * other->outputs_, 1537);
    uint8_t* flags = nullptr;
    if (const uint8_t* source = __atomic_load_n(&other->flags_, __ATOMIC_SEQ_CST)) {
        flags = HLLinkGenericAlloc<uint8_t>(other->nodeCount_, 1538).release();
        for (int32_t i = 0; i < other->nodeCount_; ++i)
            flags[i] = __atomic_load_n(source + i, __ATOMIC_ACQUIRE);
    }
    FreeGrid();
    inputs_ = other->inputs_;
    outputs_ = other->outputs_;
    gridPoints_ = other->gridPoints_;
    gridShift_ = other->gridShift_;
    nodeCount_ = other->nodeCount_;
    BuildOffsets();
    grid_ = std::move(grid);
    flags_ = flags;
    // The count of filled nodes is taken from the copied flags and not from the other object's
    // counter, so it matches exactly what this copy holds. Completion is detected by that count
    // reaching the number of nodes.
    computed_ = flags ? static_cast<int32_t>(std::count(flags, flags + nodeCount_, uint8_t(1))) : 0;
    lock_ = 0;
}

void HLLinkGeneric::CopyFrom(const HLLinkGeneric* other)
{
    if (!other || other == this)
        return;
    CopyInputTables(other);
    CopyOutputTables(other);
    CopyGrid(other);
}

// A quality equal to the present number of points copies the grid. Otherwise a new grid is set up
// without flags and each node is evaluated through the other table, including its curves when they
// are switched on. The source is not const because evaluating a lazy table fills its missing
// nodes.
void HLLinkGeneric::ResampleGrid(HLLinkGeneric* other, int32_t quality)
{
    if (!other)
        return;
    if (other->inputs_ > kMaxInputs || other->outputs_ > kMaxOutputs)
        HLRaise(ArgErr, nullptr, kSource, 1539);
    if (quality == other->gridPoints_) {
        CopyGrid(other);
        return;
    }
    SetupGrid(other->inputs_, other->outputs_, quality, 0);
    FillAll(nullptr, other);
}

void HLLinkGeneric::CopyResampled(HLLinkGeneric* other, int32_t quality)
{
    if (!other || other == this)
        return;
    if (quality == other->gridPoints_) {
        CopyFrom(other);
        return;
    }
    CopyInputTables(other);
    CopyOutputTables(other);
    const bool useIn = other->useInputTables_;
    const bool useOut = other->useOutputTables_;
    // The curves are copied as tables of their own, so the grid must be sampled without them;
    // otherwise they would be applied once in the new nodes and again at evaluation. The source is
    // altered meanwhile, so no other thread may convert with it until the switches are restored.
    other->useInputTables_ = false;
    other->useOutputTables_ = false;
    try {
        ResampleGrid(other, quality);
    } catch (...) {
        // The source gets its switches back before the exception goes on, so a failed resampling
        // leaves its results unchanged.
        other->useInputTables_ = useIn;
        other->useOutputTables_ = useOut;
        throw;
    }
    other->useInputTables_ = useIn;
    other->useOutputTables_ = useOut;
    useInputTables_ = useIn;
    useOutputTables_ = useOut;
}

// The curve here is the identity. This and the four methods after it share one convention: two
// null pointers are ignored, a single one raises ArgErr.
void HLLinkGeneric::InputCurves16(const uint16_t* in, uint16_t* out)
{
    if (!in && !out)
        return;
    if (!in || !out)
        HLRaise(ArgErr, nullptr, kSource, 1540);
    std::copy(in, in + inputs_, out);
}

void HLLinkGeneric::InputCurves8(const uint8_t* in, uint16_t* out)
{
    if (!in && !out)
        return;
    if (!in || !out)
        HLRaise(ArgErr, nullptr, kSource, 1541);
    uint16_t wide[kMaxInputs];
    // The widening by 257 takes 0 to 0 and 255 to 65535, so the 16-bit curve sees the full range
    // and both widths share one curve definition.
    for (int32_t c = 0; c < inputs_; ++c)
        wide[c] = static_cast<uint16_t>(in[c] * 257);
    InputCurves16(wide, out);
}

void HLLinkGeneric::ComputeNode(const uint16_t* coordinates, uint16_t* outputs)
{
    if (!coordinates && !outputs)
        return;
    if (!coordinates || !outputs)
        HLRaise(ArgErr, nullptr, kSource, 1542);
    // Here a node's value is its own position: the inputs are passed on to the outputs of the same
    // number, outputs beyond the inputs are 0 and surplus inputs are dropped.
    for (int32_t o = 0; o < outputs_; ++o)
        outputs[o] = o < inputs_ ? coordinates[o] : 0;
}

void HLLinkGeneric::OutputCurves16(const uint16_t* in, uint16_t* out)
{
    if (!in && !out)
        return;
    if (!in || !out)
        HLRaise(ArgErr, nullptr, kSource, 1543);
    std::copy(in, in + outputs_, out);
}

void HLLinkGeneric::OutputCurves8(const uint16_t* in, uint8_t* out)
{
    if (!in && !out)
        return;
    if (!in || !out)
        HLRaise(ArgErr, nullptr, kSource, 1544);
    uint16_t wide[kMaxOutputs];
    OutputCurves16(in, wide);
    for (int32_t o = 0; o < outputs_; ++o)
        out[o] = static_cast<uint8_t>(wide[o] >> 8);
}

void HLLinkGeneric::Evaluate16(const uint16_t* in, uint16_t* out)
{
    const uint16_t* inPlanes[kMaxInputs];
    uint16_t* outPlanes[kMaxOutputs];
    // All steps are 0 because a single pixel is converted and no plane is advanced; the same array
    // therefore serves inputs and outputs.
    int32_t steps[kMaxOutputs] = {};
    for (int32_t c = 0; c < inputs_; ++c)
        inPlanes[c] = in + c;
    for (int32_t o = 0; o < outputs_; ++o)
        outPlanes[o] = out + o;
    Convert16(1, inPlanes, outPlanes, steps, steps, nullptr);
}

bool HLLinkGeneric::IsComplete() const
{
    return __atomic_load_n(&flags_, __ATOMIC_SEQ_CST) == nullptr ||
           __atomic_load_n(&computed_, __ATOMIC_SEQ_CST) >= nodeCount_;
}

// Returns the flags, or null when the table is complete. The result can be null although the
// reader was counted, if the last node was filled between the two reads. For this reason entered
// is reported separately, and LeaveEvaluation goes by it and not by the pointer.
uint8_t* HLLinkGeneric::EnterEvaluation(bool& entered)
{
    entered = false;
    if (!__atomic_load_n(&flags_, __ATOMIC_SEQ_CST))
        return nullptr;
    // Counted before the flags are read again: whoever retires them then sees this reader.
    HLAtomicIncrement(&readers_);
    entered = true;
    return __atomic_load_n(&flags_, __ATOMIC_SEQ_CST);
}

void HLLinkGeneric::LeaveEvaluation(bool entered)
{
    if (!entered)
        return;
    // The decrement and the release happen under the lock that also covers filling nodes, so a
    // retirement cannot slip in between the two. The last reader to leave deletes the retired
    // array.
    HLSpinLock lock(&lock_);
    if (HLAtomicDecrement(&readers_) == 0 && retired_) {
        delete[] retired_;
        retired_ = nullptr;
    }
}

// Called with the lock held, once every node is stored. New evaluations see null from the exchange
// on and take the complete route. Threads already counted may still hold the old pointer, so with
// readers present the array is parked in retired_ for the last of them to delete.
void HLLinkGeneric::RetireFlags()
{
    uint8_t* old = __atomic_exchange_n(&flags_, nullptr, __ATOMIC_SEQ_CST);
    if (!old)
        return;
    if (__atomic_load_n(&readers_, __ATOMIC_SEQ_CST) == 0) {
        delete[] old;
    } else {
        delete[] retired_;
        retired_ = old;
    }
}

void HLLinkGeneric::CoordinatesOf(int32_t node, uint16_t* coordinates) const
{
    for (int32_t c = inputs_ - 1; c >= 0; --c) {
        // The remainder is the grid index on the fastest channel, and the division moves on to the
        // next. With 5 points node 38 gives the indices 3, 2, 1 from the last channel to the
        // first, which are the codes 16384, 32768, 49152 in channel order.
        coordinates[c] = static_cast<uint16_t>(coordinates_[node % gridPoints_]);
        node /= gridPoints_;
    }
}

// On a lazy grid the caller must hold the lock, since the flag test and the counter belong
// together. Without flags this only copies the samples.
void HLLinkGeneric::StoreNode(int32_t node, const uint16_t* values)
{
    std::copy(values, values + outputs_, grid_.get() + static_cast<int64_t>(node) * outputs_);
    uint8_t* flags = flags_;
    // A node is counted the first time only, so overwriting it does not make the table look
    // complete too early. The samples are written before the flag is released, which is what lets
    // AddNode read them without the lock. The last missing node retires the flags.
    if (flags && !flags[node]) {
        __atomic_store_n(flags + node, uint8_t(1), __ATOMIC_RELEASE);
        if (__atomic_add_fetch(&computed_, 1, __ATOMIC_SEQ_CST) >= nodeCount_)
            RetireFlags();
    }
}

void HLLinkGeneric::GetNode(int32_t node, uint16_t* out)
{
    if (!out)
        return;
    if (node < 0 || node >= nodeCount_ || !grid_)
        HLRaise(IndexError, nullptr, kSource, 1545);
    {
        // The guard is needed only while the flags are read. The samples are copied after it has
        // gone, which is fine because dropping the flags does not touch the grid.
        HLLinkGenericRun<uint16_t, uint16_t>::Guard guard(*this);
        if (guard.flags && !__atomic_load_n(guard.flags + node, __ATOMIC_ACQUIRE))
            FillNode(node, nullptr);
    }
    const uint16_t* p = grid_.get() + static_cast<int64_t>(node) * outputs_;
    std::copy(p, p + outputs_, out);
}

void HLLinkGeneric::SetNode(int32_t node, const uint16_t* values)
{
    if (!values)
        return;
    if (node < 0 || node >= nodeCount_ || !grid_)
        HLRaise(IndexError, nullptr, kSource, 1546);
    // On a lazy grid this also marks the node as filled, so a later evaluation uses the given
    // values and does not compute the node.
    HLSpinLock lock(&lock_);
    StoreNode(node, values);
}

// Fills one missing node of a lazy grid, from the source table if given and by ComputeNode
// otherwise. The computation runs with the lock held, so threads that need the same node wait and
// then find it done. On a grid without flags it does nothing; such nodes are written by FillAll or
// SetNode.
void HLLinkGeneric::FillNode(int32_t node, HLLinkGeneric* source)
{
    if (node < 0 || node >= nodeCount_ || !grid_)
        HLRaise(IndexError, nullptr, kSource, 1547);
    uint16_t coordinates[kMaxInputs];
    uint16_t values[kMaxOutputs];
    HLSpinLock lock(&lock_);
    // Without flags the table is complete; a flag may have been set while this thread waited.
    const uint8_t* flags = flags_;
    if (!flags || flags[node])
        return;
    CoordinatesOf(node, coordinates);
    if (source)
        source->Evaluate16(coordinates, values);
    else
        ComputeNode(coordinates, values);
    StoreNode(node, values);
}

// Tells FillAll whether the whole grid was filled in one go. False sends it through the nodes one
// by one.
bool HLLinkGeneric::FillAllNodes(HLProgress*)
{
    return false;
}

void HLLinkGeneric::FillAll(HLProgress* progress, HLLinkGeneric* source)
{
    if (!grid_)
        HLRaise(PtrInvalid, nullptr, kSource, 1548);
    // Filling in one go is tried only for a grid without flags and without a source table; a lazy
    // grid may already hold nodes that have to be kept.
    if (!source && !IsLazy() && FillAllNodes(progress)) {
        if (progress)
            progress->SetProgress(1.0);
        return;
    }
    uint32_t clock = HLClock();
    {
        HLLinkGenericRun<uint16_t, uint16_t>::Guard guard(*this);
        uint16_t coordinates[kMaxInputs];
        uint16_t values[kMaxOutputs];
        for (int32_t node = 0; node < nodeCount_; ++node) {
            if (progress && HLElapsedTicks(clock) > 1000) {
                progress->SetProgress(nodeCount_ > 1 ? static_cast<double>(node) / (nodeCount_ - 1) : 1.0);
                clock = HLClock();
            }
            // The guard's pointer stays valid after the last node has retired the flags, so the
            // loop can go on testing it. Nodes filled earlier or by another thread are passed
            // over.
            if (guard.flags) {
                if (!__atomic_load_n(guard.flags + node, __ATOMIC_ACQUIRE))
                    FillNode(node, source);
                continue;
            }
            // Without flags every node is computed and overwritten, whatever it held before. No
            // lock is taken on this way, so the grid must not be in use by other threads.
            CoordinatesOf(node, coordinates);
            if (source)
                source->Evaluate16(coordinates, values);
            else
                ComputeNode(coordinates, values);
            StoreNode(node, values);
        }
    }
    if (progress)
        progress->SetProgress(1.0);
    if (!IsComplete())
        HLDebugWrite(0, "HLLinkGeneric: Unexpected LUTState in FillWordCLut()");
}

namespace {

// Every entry i of the per-channel tables from curve(x, y), x holding code(i) on every channel.
template <typename X, typename Y, typename Code, typename Curve>
void HLLinkGenericFillTables(Y* tables, int32_t channels, int32_t length, Code code, Curve curve)
{
    X x[HLLinkGeneric::kMaxOutputs];
    Y y[HLLinkGeneric::kMaxOutputs];
    for (int32_t i = 0; i < length; ++i) {
        // All channels get the same code at once, so one call of the curve yields one entry for
        // each channel. This suits curves in which a channel's output depends on its own input
        // alone. The layout, channel times length plus entry, is the one Code and Result read.
        std::fill(x, x + channels, static_cast<X>(code(i)));
        curve(x, y);
        for (int32_t c = 0; c < channels; ++c)
            tables[c * length + i] = y[c];
    }
}

// The code of a byte table's entry is the entry number itself.
int32_t HLLinkGenericByte(int32_t v)
{
    return v;
}

}  // namespace

void HLLinkGeneric::FillInputTables16()
{
    if (!inputTables_)
        HLRaise(ArgErr, nullptr, kSource, 1549);
    HLLinkGenericFillTables<uint16_t>(inputTables_.get(), inputs_, kTableLength, HLLinkGenericTableCode,
                                      [&](const uint16_t* x, uint16_t* y) {
                                          // With the curves switched off the table becomes the
                                          // identity. The evaluation does not read it then, but
                                          // Write still stores it.
                                          if (useInputTables_)
                                              InputCurves16(x, y);
                                          else
                                              std::copy(x, x + inputs_, y);
                                      });
}

void HLLinkGeneric::FillInputTables8()
{
    if (!inputTables8_)
        HLRaise(ArgErr, nullptr, kSource, 1550);
    HLLinkGenericFillTables<uint8_t>(inputTables8_.get(), inputs_, kTable8Length, HLLinkGenericByte,
                                     [&](const uint8_t* x, uint16_t* y) { InputCurves8(x, y); });
}

void HLLinkGeneric::FillOutputTables16()
{
    if (!outputTables_)
        HLRaise(ArgErr, nullptr, kSource, 1551);
    HLLinkGenericFillTables<uint16_t>(outputTables_.get(), outputs_, kTableLength, HLLinkGenericTableCode,
                                      [&](const uint16_t* x, uint16_t* y) {
                                          if (useOutputTables_)
                                              OutputCurves16(x, y);
                                          else
                                              std::copy(x, x + outputs_, y);
                                      });
}

void HLLinkGeneric::FillOutputTables8()
{
    if (!outputTables8_)
        HLRaise(ArgErr, nullptr, kSource, 1552);
    HLLinkGenericFillTables<uint16_t>(outputTables8_.get(), outputs_, kTableLength, HLLinkGenericTableCode,
                                      [&](const uint16_t* x, uint8_t* y) { OutputCurves8(x, y); });
}

// The switches are set first because the 16-bit fills look at them. A lazy grid is left to be
// filled by the evaluations; any other grid is filled here, which is where the time goes and what
// the progress reports.
void HLLinkGeneric::Prepare(bool useInputTables, bool useOutputTables, HLProgress* progress)
{
    useInputTables_ = useInputTables;
    useOutputTables_ = useOutputTables;
    FillInputTables16();
    FillInputTables8();
    if (!IsLazy())
        FillAll(progress, nullptr);
    FillOutputTables16();
    FillOutputTables8();
}

void HLLinkGeneric::CheckTables(int32_t line) const
{
    if (!inputTables_ || !inputTables8_ || !outputTables_ || !outputTables8_ || !grid_)
        HLRaise(PtrInvalid, nullptr, kSource, line);
}

namespace {

using HLLinkGenericRun16 = HLLinkGenericRun<uint16_t, uint16_t>;
using HLLinkGenericRun8 = HLLinkGenericRun<uint8_t, uint8_t>;
using HLLinkGenericRun8To16 = HLLinkGenericRun<uint8_t, uint16_t>;

}  // namespace

namespace {

// Turns the output count into a template argument for three and four outputs, which also makes the
// table eligible for the fast loop. Every other count passes 0 and is read from the table at run
// time.
template <typename In, typename Out, bool Pow, int N>
void HLLinkGenericAnyOutputs(HLLinkGeneric& t, int32_t count, const In* const* in, Out* const* out,
                             const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    using Run = HLLinkGenericRun<In, Out>;
    const int32_t outputs = t.GetOutputChannels();
    if (outputs == 3)
        Run::template Simplex<N, Pow, 3>(t, count, in, out, inSteps, outSteps, progress);
    else if (outputs == 4)
        Run::template Simplex<N, Pow, 4>(t, count, in, out, inSteps, outSteps, progress);
    else
        Run::template Simplex<N, Pow, 0>(t, count, in, out, inSteps, outSteps, progress);
}

// Any input count; three and four inputs and outputs, the usual links, with fixed loops and the
// sums in registers.
template <typename In, typename Out, bool Pow>
void HLLinkGenericAnyN(HLLinkGeneric& t, int32_t count, const In* const* in, Out* const* out, const int32_t* inSteps,
                       const int32_t* outSteps, HLProgress* progress)
{
    const int32_t inputs = t.GetInputChannels();
    if (inputs == 3)
        HLLinkGenericAnyOutputs<In, Out, Pow, 3>(t, count, in, out, inSteps, outSteps, progress);
    else if (inputs == 4)
        HLLinkGenericAnyOutputs<In, Out, Pow, 4>(t, count, in, out, inSteps, outSteps, progress);
    else
        HLLinkGenericAnyOutputs<In, Out, Pow, 0>(t, count, in, out, inSteps, outSteps, progress);
}

}  // namespace

// Handles three or four inputs with at most 8 outputs on a power grid and returns false for the
// rest, which the caller then dispatches itself. Four inputs take the two-plane form here, while
// the general routes use the simplex of five nodes, so the output count can decide which of the
// two interpolations a four-input table gets.
bool HLLinkGeneric::ConvertFixed(int32_t count, const void* const* in, void* const* out, const int32_t* inSteps,
                                 const int32_t* outSteps, HLProgress* progress, int32_t inWidth, int32_t outWidth)
{
    if (!UsesPowerGrid() || outputs_ > 8 || (inputs_ != 3 && inputs_ != 4))
        return false;
    if (inputs_ == 3)
        Interpolate3D(count, in, out, inSteps, outSteps, progress, inWidth, outWidth);
    else
        Interpolate4D(count, in, out, inSteps, outSteps, progress, inWidth, outWidth);
    return true;
}

void HLLinkGeneric::Convert16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                              const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (ConvertFixed(count, reinterpret_cast<const void* const*>(in), reinterpret_cast<void* const*>(out), inSteps,
                     outSteps, progress, 16, 16))
        return;
    // Reached by tables ConvertFixed declined: other input counts, more than 8 outputs, or a grid
    // that is not a power grid.
    const bool pow = UsesPowerGrid();
    if (inputs_ >= 4)
        pow ? InterpolatePowN16(count, in, out, inSteps, outSteps, progress)
            : InterpolateAnyN16(count, in, out, inSteps, outSteps, progress);
    else
        pow ? InterpolatePow16(count, in, out, inSteps, outSteps, progress)
            : InterpolateAny16(count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::Convert8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                             const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (ConvertFixed(count, reinterpret_cast<const void* const*>(in), reinterpret_cast<void* const*>(out), inSteps,
                     outSteps, progress, 8, 8))
        return;
    const bool pow = UsesPowerGrid();
    if (inputs_ >= 4)
        pow ? InterpolatePowN8(count, in, out, inSteps, outSteps, progress)
            : InterpolateAnyN8(count, in, out, inSteps, outSteps, progress);
    else
        pow ? InterpolatePow8(count, in, out, inSteps, outSteps, progress)
            : InterpolateAny8(count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::Convert8To16(int32_t count, const uint8_t* const* in, uint16_t* const* out,
                                 const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (ConvertFixed(count, reinterpret_cast<const void* const*>(in), reinterpret_cast<void* const*>(out), inSteps,
                     outSteps, progress, 8, 16))
        return;
    // There is no shift-based route for this pair of widths. Power grids also go by coordinates
    // here, which works because BuildOffsets prepares coordinates and reciprocals for every grid.
    if (inputs_ >= 4)
        InterpolateAnyN8To16(count, in, out, inSteps, outSteps, progress);
    else
        InterpolateAny8To16(count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolateAny8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                    const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    HLLinkGenericAnyN<uint8_t, uint8_t, false>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolateAny16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                     const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    HLLinkGenericAnyN<uint16_t, uint16_t, false>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolateAny8To16(int32_t count, const uint8_t* const* in, uint16_t* const* out,
                                        const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    HLLinkGenericAnyN<uint8_t, uint16_t, false>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolatePow16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                     const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    // The shift placement depends on the grid shift. On a 6-point grid that shift is 0, so codes
    // would be shifted right by 16 and all land in cell 0; such grids are refused.
    if (!UsesPowerGrid())
        HLRaise(ArgErr, nullptr, kSource, 1553);
    HLLinkGenericAnyN<uint16_t, uint16_t, true>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolatePow8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                    const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (!UsesPowerGrid())
        HLRaise(ArgErr, nullptr, kSource, 1554);
    HLLinkGenericAnyN<uint8_t, uint8_t, true>(*this, count, in, out, inSteps, outSteps, progress);
}

namespace {

// The fixed-size routines take untyped planes; this picks the run for the two widths.
template <int N, bool Four>
void HLLinkGenericFixed(HLLinkGeneric& t, int32_t count, const void* const* in, void* const* out,
                        const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress, int32_t inWidth,
                        int32_t outWidth)
{
    // The two arguments are null pointers that carry only the sample types; they are not
    // dereferenced. The untyped planes are cast to those types, so the widths given must match
    // what the caller's planes hold, and the steps count samples, not bytes.
    auto run = [&](auto* inType, auto* outType) {
        using In = std::remove_pointer_t<decltype(inType)>;
        using Out = std::remove_pointer_t<decltype(outType)>;
        auto* typedIn = reinterpret_cast<const In* const*>(in);
        auto* typedOut = reinterpret_cast<Out* const*>(out);
        using Run = HLLinkGenericRun<In, Out>;
        // Three and four outputs, the usual links, keep their sums in registers.
        const int32_t outputs = t.GetOutputChannels();
        if constexpr (Four) {
            if (outputs == 3)
                Run::template FourPlanes<3>(t, count, typedIn, typedOut, inSteps, outSteps, progress);
            else if (outputs == 4)
                Run::template FourPlanes<4>(t, count, typedIn, typedOut, inSteps, outSteps, progress);
            else
                Run::template FourPlanes<0>(t, count, typedIn, typedOut, inSteps, outSteps, progress);
        } else {
            HLLinkGenericAnyOutputs<In, Out, true, N>(t, count, typedIn, typedOut, inSteps, outSteps, progress);
        }
    };
    // A width of 8 selects bytes, and any other value is taken as 16.
    if (inWidth == 8)
        outWidth == 8 ? run(static_cast<uint8_t*>(nullptr), static_cast<uint8_t*>(nullptr))
                      : run(static_cast<uint8_t*>(nullptr), static_cast<uint16_t*>(nullptr));
    else
        outWidth == 8 ? run(static_cast<uint16_t*>(nullptr), static_cast<uint8_t*>(nullptr))
                      : run(static_cast<uint16_t*>(nullptr), static_cast<uint16_t*>(nullptr));
}

}  // namespace

void HLLinkGeneric::Interpolate3D(int32_t count, const void* const* in, void* const* out, const int32_t* inSteps,
                                  const int32_t* outSteps, HLProgress* progress, int32_t inWidth, int32_t outWidth)
{
    if (inputs_ != 3 || outputs_ > 8 || !UsesPowerGrid())
        HLRaise(ArgErr, nullptr, kSource, 1555);
    HLLinkGenericFixed<3, false>(*this, count, in, out, inSteps, outSteps, progress, inWidth, outWidth);
}

// Interpolates between the five nodes of one simplex over all four channels. Interpolate4D, which
// ConvertFixed uses, splits a tetrahedron over two planes and reads up to eight nodes, so the two
// can give different values between the nodes.
void HLLinkGeneric::Interpolate4DSimplex(int32_t count, const void* const* in, void* const* out,
                                         const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress,
                                         int32_t inWidth, int32_t outWidth)
{
    if (inputs_ != 4 || outputs_ > 8 || !UsesPowerGrid())
        HLRaise(ArgErr, nullptr, kSource, 1556);
    HLLinkGenericFixed<4, false>(*this, count, in, out, inSteps, outSteps, progress, inWidth, outWidth);
}

void HLLinkGeneric::Interpolate4D(int32_t count, const void* const* in, void* const* out, const int32_t* inSteps,
                                  const int32_t* outSteps, HLProgress* progress, int32_t inWidth, int32_t outWidth)
{
    if (inputs_ != 4 || outputs_ > 8 || !UsesPowerGrid())
        HLRaise(ArgErr, nullptr, kSource, 1557);
    HLLinkGenericFixed<4, true>(*this, count, in, out, inSteps, outSteps, progress, inWidth, outWidth);
}

void HLLinkGeneric::InterpolateAnyN8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                     const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    // The routines named for N inputs refuse fewer than four; smaller counts have entry points of
    // their own, and the Convert methods choose between them.
    if (inputs_ < 4)
        HLRaise(ArgErr, nullptr, kSource, 1558);
    HLLinkGenericAnyN<uint8_t, uint8_t, false>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolateAnyN16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                      const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (inputs_ < 4)
        HLRaise(ArgErr, nullptr, kSource, 1559);
    HLLinkGenericAnyN<uint16_t, uint16_t, false>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolateAnyN8To16(int32_t count, const uint8_t* const* in, uint16_t* const* out,
                                         const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (inputs_ < 4)
        HLRaise(ArgErr, nullptr, kSource, 1560);
    HLLinkGenericAnyN<uint8_t, uint16_t, false>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolatePowN16(int32_t count, const uint16_t* const* in, uint16_t* const* out,
                                      const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (inputs_ < 4 || !UsesPowerGrid())
        HLRaise(ArgErr, nullptr, kSource, 1561);
    HLLinkGenericAnyN<uint16_t, uint16_t, true>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::InterpolatePowN8(int32_t count, const uint8_t* const* in, uint8_t* const* out,
                                     const int32_t* inSteps, const int32_t* outSteps, HLProgress* progress)
{
    if (inputs_ < 4 || !UsesPowerGrid())
        HLRaise(ArgErr, nullptr, kSource, 1562);
    HLLinkGenericAnyN<uint8_t, uint8_t, true>(*this, count, in, out, inSteps, outSteps, progress);
}

void HLLinkGeneric::Write(HLStream* stream)
{
    // The block has no place for node flags, so the missing nodes of a lazy grid are computed
    // first and the grid is stored whole.
    if (!IsComplete())
        FillAll(nullptr, nullptr);
    const int64_t gridBytes = int64_t(nodeCount_) * outputs_ * 2;
    HLStreamWriteLong(stream, kBeginMarker, kHLLittleEndian);
    HLStreamWriteLong(stream, static_cast<uint32_t>(gridPoints_), kHLLittleEndian);
    HLStreamWriteLong(stream, static_cast<uint32_t>(inputs_), kHLLittleEndian);
    HLStreamWriteLong(stream, static_cast<uint32_t>(outputs_), kHLLittleEndian);
    HLStreamWriteLong(stream, useInputTables_ ? 1 : 0, kHLLittleEndian);
    HLStreamWriteLong(stream, useOutputTables_ ? 1 : 0, kHLLittleEndian);
    HLStreamWriteLong(stream, kTableLength, kHLLittleEndian);
    HLLinkGenericWrite16(stream, inputTables_.get(), int64_t(inputs_) * kTableLength);
    HLLinkGenericWrite16(stream, inputTables8_.get(), int64_t(inputs_) * kTable8Length);
    HLStreamWriteLong(stream, kTableLength, kHLLittleEndian);
    HLLinkGenericWrite16(stream, outputTables_.get(), int64_t(outputs_) * kTableLength);
    HLLinkGenericWriteBytes(stream, outputTables8_.get(), static_cast<uint32_t>(outputs_ * kTableLength));
    // The grid's size is stored in bytes, although the samples are written as 16-bit values; Read
    // compares it with the size it derives from the three counts.
    HLStreamWriteLong(stream, static_cast<uint32_t>(gridBytes), kHLLittleEndian);
    HLLinkGenericWrite16(stream, grid_.get(), gridBytes / 2);
    HLStreamWriteLong(stream, kEndMarker, kHLLittleEndian);
}

// Loads a block written by Write and raises FormatErr on any mismatch. The markers, both table
// lengths and the grid size are checked where they occur, so a shifted or cut block is noticed. Up
// to the call of Setup the object is unchanged.
void HLLinkGeneric::Read(HLStream* stream)
{
    if (HLStreamReadLong(stream, false, kHLLittleEndian) != kBeginMarker)
        HLRaise(FormatErr, nullptr, kSource, 1563);
    const int32_t points = HLLinkGenericReadInt(stream);
    const int32_t inputs = HLLinkGenericReadInt(stream);
    const int32_t outputs = HLLinkGenericReadInt(stream);
    // The counts come from outside: nothing is allocated for a block the stream cannot hold.
    if (points < kMinGridPoints || points > kMaxGridPoints || inputs < 1 || inputs > kMaxInputs || outputs < 1 ||
        outputs > kMaxOutputs)
        HLRaise(FormatErr, nullptr, kSource, 1564);
    const int64_t nodes = HLLinkGenericPower(points, inputs);
    const int64_t gridBytes = nodes * outputs * 2;
    // The failed power is tested first: with -1 nodes the byte count is negative and would pass
    // the limit.
    if (nodes < 0 || gridBytes > kMaxGridBytes)
        HLRaise(FormatErr, nullptr, kSource, 1565);
    const int64_t available = HLStreamRemainingBytes(stream);
    // A negative answer means the remaining length is not known; the block is then read without
    // this check.
    if (available >= 0 && available < HLLinkGenericBlockRest(inputs, outputs, gridBytes))
        HLRaise(FormatErr, nullptr, kSource, 1566);
    // The number of points is passed as an explicit quality, and options 0 gives a grid without
    // flags, which counts as complete once its samples are read. The use flags must be read after
    // this call, because Setup switches both off.
    Setup(inputs, outputs, points, 0);
    useInputTables_ = HLLinkGenericReadInt(stream) != 0;
    useOutputTables_ = HLLinkGenericReadInt(stream) != 0;
    if (HLLinkGenericReadInt(stream) != kTableLength)
        HLRaise(FormatErr, nullptr, kSource, 1567);
    HLLinkGenericRead16(stream, inputTables_.get(), int64_t(inputs) * kTableLength);
    HLLinkGenericRead16(stream, inputTables8_.get(), int64_t(inputs) * kTable8Length);
    if (HLLinkGenericReadInt(stream) != kTableLength)
        HLRaise(FormatErr, nullptr, kSource, 1568);
    HLLinkGenericRead16(stream, outputTables_.get(), int64_t(outputs) * kTableLength);
    HLStreamReadBytes(stream, static_cast<uint32_t>(outputs * kTableLength), outputTables8_.get(), true);
    if (HLLinkGenericReadInt(stream) != gridBytes)
        HLRaise(FormatErr, nullptr, kSource, 1569);
    HLLinkGenericRead16(stream, grid_.get(), gridBytes / 2);
    if (HLStreamReadLong(stream, false, kHLLittleEndian) != kEndMarker)
        HLRaise(FormatErr, nullptr, kSource, 1570);
}
