/*
 * Finds an emission spectrum for an XYZ target by repeated correction rather than by a closed
 * formula. HLSpectrumFromXYZ locks the shared finder, sets its white and weights, and calls
 * Convert, which scales a start spectrum to the target's size and then adds band changes computed
 * from the remaining XYZ error. Those changes come from a matrix that ComputeCorrection builds
 * from the weights, the white and three block shapes, so Convert depends on that matrix being in
 * place. The finder is one object for the process, and its white, weights and correction persist
 * from one caller to the next.
 */
#include "HLColor/HLXYZ2Emission.h"

#include "HLColor/HLColors.h"
#include "HLColor/HLLazyTable.h"
#include "HLColor/HLSpectra.h"
#include "HLTools/HLThreads.h"

namespace HLXYZ2EmissionLocal {

// Smooth long-, middle- and short-wavelength blocks that overlap where the cone responses do.
constexpr double kBlockFilters[3][kHLSpectralBands] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.08096, 0.32732, 0.64226, 0.90071, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0.00788, 0.05517, 0.14125, 0.2586, 0.39701, 0.5444, 0.68791, 0.81504,
     0.9147, 0.9782, 1, 0.94442, 0.79003, 0.57116, 0.33647, 0.13813, 0.02025, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 0.9782, 0.9147, 0.81504, 0.68791, 0.5444, 0.39701, 0.2586, 0.14125,
     0.05517, 0.00788, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

constexpr double kPseudoInverseTolerance = 1e-6;
constexpr int32_t kMaxRounds = 200;
// The search gives up at the third round in a row that brings no new smallest error; an
// improvement resets the count.
constexpr int32_t kMaxMisses = 2;
// Compared with a sum of squares, so 1e-6 means an XYZ error vector about 0.001 long.
constexpr double kGoodEnough = 1e-6;

constinit HLLazyTable<HLMatrix> gBlockFilters;

// The process-wide finder and the mutex that serialises its conversions.
struct SharedFinder
{
    SharedFinder() : mutex(HLCreateMutex()) {}
    ~SharedFinder() { HLCloseHandle(mutex); }
    // A copy would hold the same mutex handle, and the two destructors would close it twice.
    SharedFinder(const SharedFinder&) = delete;
    SharedFinder& operator=(const SharedFinder&) = delete;

    HLXYZ2Emission model;
    HLHandle mutex;
};

// The lazy table builds by copy; the finder is built in place through this holder instead.
struct SharedFinderHolder
{
    SharedFinderHolder() : finder(new SharedFinder) {}
    // Taking the pointer and clearing the source leaves one owner, so the temporary returned by
    // the builder deletes nothing when it dies.
    SharedFinderHolder(SharedFinderHolder&& other) noexcept : finder(other.finder) { other.finder = nullptr; }
    ~SharedFinderHolder() { delete finder; }
    SharedFinder* finder;
};

constinit HLLazyTable<SharedFinderHolder> gSharedFinder;

// X + Y + Z serves as a single measure of size, used to scale a start spectrum towards the target
// before the colour itself is corrected.
double ComponentSum(const HLVector& xyz)
{
    double sum = 0;
    for (int32_t i = 0; i < xyz.GetDim(); ++i)
        sum += xyz.GetUnchecked(i);
    return sum;
}

}  // namespace HLXYZ2EmissionLocal

HLMatrix HLBlockFilters()
{
    return HLXYZ2EmissionLocal::gBlockFilters.Get([] {
        HLMatrix m(3, kHLSpectralBands, 0);
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t i = 0; i < kHLSpectralBands; ++i)
                *m.GetUncheckedPtr(r, i) = HLXYZ2EmissionLocal::kBlockFilters[r][i];
        return m;
    });
}

HLXYZ2EmissionBase::HLXYZ2EmissionBase()
    : weights_(HLDefaultSpectralWeights()), white_(HLDaylight5000Spectrum())
{
}

HLXYZ2EmissionBase::~HLXYZ2EmissionBase() = default;

void HLXYZ2EmissionBase::SetWhiteSpectrum(const HLVector& spectrum)
{
    white_ = spectrum;
}

void HLXYZ2EmissionBase::SetWeights(const HLMatrix& weights)
{
    if (!MatrixEqual(weights, weights_))
        weights_ = weights;
}

HLXYZ2Emission::HLXYZ2Emission()
{
    ComputeCorrection();
}

HLXYZ2Emission::~HLXYZ2Emission() = default;

void HLXYZ2Emission::SetWeights(const HLMatrix& weights)
{
    // HLSpectrumFromXYZ sets the weights on every call, so this test spares two pseudo-inverses
    // whenever the same weights come again.
    if (MatrixEqual(weights, weights_))
        return;
    weights_ = weights;
    ComputeCorrection();
}

// With B the 3 x 36 white-weighted blocks and W the weights, the result is pinv(B) B pinv(W). The
// inner product is 3 x 3, so the product has one row per band and one column per XYZ component.
void HLXYZ2Emission::ComputeCorrection()
{
    HLMatrix blocks = HLBlockFilters();
    for (int32_t r = 0; r < blocks.GetHeight(); ++r)
        for (int32_t i = 0; i < blocks.GetWidth(); ++i)
            blocks.GetRef(r, i) *= white_.Get(i);
    const HLMatrix inverseWeights = PseudoInverse(weights_, HLXYZ2EmissionLocal::kPseudoInverseTolerance);
    const HLMatrix m = blocks * inverseWeights;
    correction_ = PseudoInverse(blocks, HLXYZ2EmissionLocal::kPseudoInverseTolerance) * m;
}

HLVector HLXYZ2Emission::Convert(const HLVector& target, const HLVector& start)
{
    HLVector s = start.GetDim() == white_.GetDim() ? start : white_;
    // A start without any colour cannot be scaled towards the target.
    if (HLXYZ2EmissionLocal::ComponentSum(weights_ * s) == 0)
        s = white_;
    const HLVector low(s.GetDim(), HLColorTypes::kEmis);
    // Taken before the scaling below, so a brighter target does not raise the limit: with white 80
    // and start 100 in a band the bound is 100, even if scaling takes the band to 200.
    const HLVector high = ElementMax(white_, s);
    const double startSum = HLXYZ2EmissionLocal::ComponentSum(weights_ * s);
    // Matches the sums only: a target sum of 150 against a start sum of 300 halves every band. A
    // white that also sums to 0 under the weights is left unscaled, which avoids the division.
    if (startSum != 0)
        s *= HLXYZ2EmissionLocal::ComponentSum(target) / startSum;

    double best = 1000000;
    int32_t misses = 0;
    for (int32_t round = 0; round < HLXYZ2EmissionLocal::kMaxRounds; ++round) {
        // The error is measured on a limited copy while s itself stays unlimited, so corrections
        // accumulate across rounds even in bands that are beyond a bound.
        HLVector e = s;
        e.LimitToVectors(low, high);
        const HLVector r = target - weights_ * e;
        const double q = r.SquareSum();
        if (q <= 0)
            break;
        // The step comes before the tolerance test, so a round that is already good enough still
        // contributes its last small correction.
        s += correction_ * r;
        if (q < HLXYZ2EmissionLocal::kGoodEnough)
            break;
        if (q < best) {
            best = q;
            misses = 0;
        } else if (++misses > HLXYZ2EmissionLocal::kMaxMisses) {
            break;
        }
    }
    // Needed because s was never limited inside the loop and the last step may have pushed bands
    // out of range.
    s.LimitToVectors(low, high);
    s.SetColorType(HLColorTypes::kEmis);
    return s;
}

HLVector HLSpectrumFromXYZ(const HLVector& xyz, const HLMatrix& weights)
{
    return HLSpectrumFromXYZ(xyz, weights, HLVector());
}

HLVector HLSpectrumFromXYZ(const HLVector& xyz, const HLMatrix& weights, const HLVector& start)
{
    HLSharedXYZ2EmissionLock lock;
    HLXYZ2Emission& model = HLGetSharedXYZ2Emission();
    // The white goes first because SetWeights may recompute the correction, which reads the white.
    // The lock spans both setters and Convert, otherwise another caller could change the weights
    // in between.
    model.SetWhiteSpectrum(HLDaylight5000Spectrum());
    model.SetWeights(weights);
    return model.Convert(xyz, start);
}

namespace HLXYZ2EmissionLocal {

// The lock and the model getter both come through here, so the mutex held belongs to the model
// being used.
SharedFinder& Shared()
{
    return *gSharedFinder.Get([] { return SharedFinderHolder(); }).finder;
}

}  // namespace HLXYZ2EmissionLocal

HLXYZ2Emission& HLGetSharedXYZ2Emission() { return HLXYZ2EmissionLocal::Shared().model; }

HLSharedXYZ2EmissionLock::HLSharedXYZ2EmissionLock() : lock_(HLXYZ2EmissionLocal::Shared().mutex) {}

HLSharedXYZ2EmissionLock::~HLSharedXYZ2EmissionLock() = default;
