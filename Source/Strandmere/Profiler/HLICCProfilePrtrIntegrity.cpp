// The integrity correction of a printer profile's tables: the B2A nodes are moved towards the
// device values that the A2B table of the same intent prints as the nodes' colours, so that a
// colour sent through both tables comes back as itself wherever the table reproduces it.
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLParallelTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLTools/HLParallelLoop.h"

namespace HLICCProfilePrtrIntegrityLocal {

using HLColorTypes::kLab;
using HLColorTypes::kXYZ;

// The channels a node moves in: C, M and Y of an ink device (black and extra inks keep the
// table's choice), all channels of a device with fewer.
constexpr int32_t kIntegrityChannels = 3;
// Node units of the finite differences that give the A2B table's slope at a node.
constexpr double kIntegrityStep = 1.0 / 1024;
// How often a step is halved before the node keeps its value for this pass.
constexpr int32_t kIntegrityTrials = 4;
// A tiny damping keeps the step finite where the table is flat in a channel.
constexpr double kIntegrityDamping = 1e-6;

struct IntegrityNodes
{
    int32_t outputs = 0;
    int32_t count = 0;
    double levels = 65535;
    // Per node: the colour ('Lab '), the stored value (normalised) and its round-trip error.
    std::vector<double> colors;
    std::vector<double> values;
    std::vector<double> errors;
};

double IntegrityQuantize(double v, double levels)
{
    return std::round(std::clamp(v, 0.0, 1.0) * levels) / levels;
}

double IntegrityDistance(const HLVector& lab, const double* color)
{
    const double d0 = lab.GetUnchecked(0) - color[0];
    const double d1 = lab.GetUnchecked(1) - color[1];
    const double d2 = lab.GetUnchecked(2) - color[2];
    return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

// Solves the n x n system (n <= 3) in place by elimination with pivoting; false when singular.
bool IntegritySolve(double a[3][3], double b[3], int32_t n)
{
    for (int32_t col = 0; col < n; ++col) {
        int32_t pivot = col;
        for (int32_t row = col + 1; row < n; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        if (std::fabs(a[pivot][col]) < 1e-300)
            return false;
        std::swap(a[pivot], a[col]);
        std::swap(b[pivot], b[col]);
        for (int32_t row = col + 1; row < n; ++row) {
            const double f = a[row][col] / a[col][col];
            for (int32_t k = col; k < n; ++k)
                a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    for (int32_t row = n - 1; row >= 0; --row) {
        double s = b[row];
        for (int32_t k = row + 1; k < n; ++k)
            s -= a[row][k] * b[k];
        b[row] = s / a[row][row];
    }
    return true;
}

// Device values from node values and back through the table's output curves (null for ramps);
// the curves only evaluate, so every worker may share them.
struct IntegrityDeviceSide
{
    HLICCLutLinTrafo* curves;
    int32_t channels;
    double low[8];
    double high[8];

    double Decode(int32_t c, double v) const
    {
        const double x = curves && c < curves->GetChannelCount() ? curves->GetCurve(c).Evaluate(v) : v;
        return low[c] + (high[c] - low[c]) * x;
    }
    double Encode(int32_t c, double d) const
    {
        const double x = high[c] > low[c] ? (d - low[c]) / (high[c] - low[c]) : 0.0;
        return curves && c < curves->GetChannelCount() ? curves->GetCurve(c).EvaluateInverse(x) : x;
    }
};

// The node value within the ink total: above it the moved channels shrink in proportion and
// the others keep their values.
void IntegrityLimitInks(const IntegrityDeviceSide& side, double inkTotal, int32_t moved, double levels, double* v)
{
    if (inkTotal <= 0)
        return;
    double inks[8];
    double sum = 0, movedSum = 0;
    for (int32_t c = 0; c < side.channels; ++c) {
        inks[c] = side.Decode(c, v[c]);
        sum += inks[c];
        if (c < moved)
            movedSum += inks[c];
    }
    if (sum <= inkTotal || movedSum <= 0)
        return;
    const double room = std::max(inkTotal - (sum - movedSum), 0.0);
    for (int32_t c = 0; c < moved; ++c) {
        v[c] = side.Encode(c, inks[c] * room / movedSum);
        // Rounding up to the tag's step could lift the total again: round down instead.
        const double q = IntegrityQuantize(v[c], levels);
        v[c] = q > v[c] ? std::max(q - 1 / levels, 0.0) : q;
    }
}

// The ink total of the node value.
double IntegrityInkSum(const IntegrityDeviceSide& side, const double* v)
{
    double sum = 0;
    for (int32_t c = 0; c < side.channels; ++c)
        sum += side.Decode(c, v[c]);
    return sum;
}

// Node blocks of one loop index, so that the loop's bookkeeping stays small beside the work.
constexpr int32_t kIntegrityBlock = 64;

// One pass for one node: a damped Gauss-Newton step of the moved channels from the node's value
// towards its colour, halved until the round trip comes closer; the node keeps its value when no
// step does. false when the node cannot come closer from where it is.
bool IntegrityStep(IntegrityNodes& nodes, int32_t node, HLTrafo* print, const IntegrityDeviceSide& side,
                   double inkTotal, HLVector& probe)
{
    const int32_t m = nodes.outputs;
    const int32_t moved = std::min(m, kIntegrityChannels);
    const double* color = &nodes.colors[3 * size_t(node)];
    double* value = &nodes.values[size_t(node) * m];
    for (int32_t c = 0; c < m; ++c)
        probe[c] = value[c];
    const HLVector at = print->DoTrafo(probe);
    double jac[3][3];
    for (int32_t c = 0; c < moved; ++c) {
        const double h = value[c] > 0.5 ? -kIntegrityStep : kIntegrityStep;
        probe[c] = value[c] + h;
        const HLVector next = print->DoTrafo(probe);
        probe[c] = value[c];
        for (int32_t row = 0; row < 3; ++row)
            jac[row][c] = (next.GetUnchecked(row) - at.GetUnchecked(row)) / h;
    }
    double normal[3][3], step[3];
    double trace = 0;
    for (int32_t i = 0; i < moved; ++i) {
        step[i] = 0;
        for (int32_t row = 0; row < 3; ++row)
            step[i] += jac[row][i] * (color[row] - at.GetUnchecked(row));
        for (int32_t j = 0; j < moved; ++j) {
            normal[i][j] = 0;
            for (int32_t row = 0; row < 3; ++row)
                normal[i][j] += jac[row][i] * jac[row][j];
        }
        trace += normal[i][i];
    }
    if (trace <= 0)
        return false;
    for (int32_t i = 0; i < moved; ++i)
        normal[i][i] += kIntegrityDamping * trace;
    if (!IntegritySolve(normal, step, moved))
        return false;
    double candidate[8];
    double scale = 1.0;
    for (int32_t trial = 0; trial < kIntegrityTrials; ++trial, scale *= 0.5) {
        for (int32_t c = 0; c < m; ++c)
            candidate[c] = c < moved ? IntegrityQuantize(value[c] + scale * step[c], nodes.levels) : value[c];
        IntegrityLimitInks(side, inkTotal, moved, nodes.levels, candidate);
        bool same = true;
        for (int32_t c = 0; c < m; ++c) {
            same = same && candidate[c] == value[c];
            probe[c] = candidate[c];
        }
        if (same)
            return false;
        const double error = IntegrityDistance(print->DoTrafo(probe), color);
        if (error < nodes.errors[size_t(node)]) {
            for (int32_t c = 0; c < m; ++c)
                value[c] = candidate[c];
            nodes.errors[size_t(node)] = error;
            return true;
        }
    }
    return false;
}

// count passes over the nodes that take part. A pass of one node depends on nothing but that
// node's value, so each node runs its passes one after another in the loop's body, on whichever
// worker takes it: the result is the same for every worker count.
void IntegrityPasses(IntegrityNodes& nodes, const std::vector<int32_t>& inside, const HLWorkerTrafos& prints,
                     const IntegrityDeviceSide& side, double inkTotal, int32_t count, HLProgress* progress)
{
    const int32_t total = static_cast<int32_t>(inside.size());
    HLParallelFor(
        (total + kIntegrityBlock - 1) / kIntegrityBlock, prints.GetCount(),
        [&](int32_t worker, int32_t block) {
            HLTrafo* print = prints.Get(worker);
            HLVector probe(nodes.outputs, HLNormColorType(nodes.outputs));
            const int32_t end = std::min(total, (block + 1) * kIntegrityBlock);
            for (int32_t i = block * kIntegrityBlock; i < end; ++i)
                for (int32_t pass = 0; pass < count; ++pass)
                    if (!IntegrityStep(nodes, inside[size_t(i)], print, side, inkTotal, probe))
                        break;
        },
        progress);
}

// The colour of every node: its grid coordinates through the inverse of the input curves, as a
// colour of the PCS, with the version-4 perceptual black taken out where the table has it.
HLMatrix IntegrityNodeColors(HLICCLutTag* tag, HLColorType pcs, bool v4Black)
{
    const int32_t inputs = tag->GetInputChannels();
    const int32_t g = tag->GetGridPoints();
    const int32_t count = static_cast<int32_t>(tag->GetGridNodeCount());
    HLObjectPtr<HLICCLutLinTrafo> curves(tag->CreateInputTrafo(pcs), true);
    std::vector<double> axis(size_t(inputs) * g);
    for (int32_t c = 0; c < inputs; ++c)
        for (int32_t j = 0; j < g; ++j) {
            const double u = double(j) / (g - 1);
            const bool curve = curves.IsValid() && c < curves->GetChannelCount();
            axis[size_t(c) * g + j] = curve ? curves->GetCurve(c).EvaluateInverse(u) : u;
        }
    HLMatrix normalized(inputs, count, HLNormColorType(inputs));
    for (int32_t k = 0; k < count; ++k)
        for (int32_t c = 0; c < inputs; ++c)
            normalized.GetRef(c, k) = axis[size_t(c) * g + tag->GetNodeCoordinate(k, c)];
    HLObjectPtr<HLTrafoList> toColor(new HLTrafoList(), true);
    toColor->Append(new HLNorm2ColorTrafo(pcs), true);
    if (v4Black) {
        toColor->Append(new HLICC4ToZeroPerceptualBlackPointTrafo(), true);
        toColor->Append(new HLDefaultColorTrafo(0, pcs), true);
    }
    toColor->Append(new HLDefaultColorTrafo(0, kLab), true);
    return toColor->DoTrafoMatrix(normalized, nullptr);
}

// The corrected nodes of one B2A table against the A2B table a2b; nothing for a table the
// correction cannot read (not 'mft1'/'mft2', or with a matrix in front of its curves).
void IntegrityCorrectTable(HLICCProfilePrtr& profile, uint32_t b2a, uint32_t a2b, double separationTotal,
                           int32_t count, HLProgress* progress)
{
    auto* tag = dynamic_cast<HLICCLutTag*>(profile.FindTag(b2a, true));
    if (!tag || !profile.FindTag(a2b, true))
        return;
    const bool lut8 = tag->GetType() == HLICCSig("mft1");
    if (!lut8 && tag->GetType() != HLICCSig("mft2"))
        return;
    const HLColorType device = profile.GetColorSpace();
    const HLColorType pcs = profile.GetPCS();
    const int32_t outputs = tag->GetOutputChannels();
    if (tag->GetInputChannels() != 3 || (pcs != kLab && pcs != kXYZ) || outputs != HLColorTypeChannels(device) ||
        outputs < 1 || outputs > 8 || tag->GetGridPoints() < 2)
        return;
    if (pcs == kXYZ) {
        HLObjectPtr<HLICCLutMatrixTrafo> matrix(tag->CreateMatrixTrafo(), true);
        if (matrix.IsValid() && !matrix->IsIdentity())
            return;
    }
    const bool v4Black =
        profile.GetHeader()->version >= 0x04000000 && (b2a == HLICCSig("B2A0") || b2a == HLICCSig("B2A2"));

    IntegrityNodes nodes;
    nodes.outputs = outputs;
    nodes.count = static_cast<int32_t>(tag->GetGridNodeCount());
    nodes.levels = lut8 ? 255 : 65535;
    const HLMatrix colors = IntegrityNodeColors(tag, pcs, v4Black);
    nodes.colors.resize(3 * size_t(nodes.count));
    nodes.values.resize(size_t(nodes.count) * outputs);
    HLVector v;
    for (int32_t k = 0; k < nodes.count; ++k) {
        for (int32_t row = 0; row < 3; ++row)
            nodes.colors[3 * size_t(k) + row] = colors.Get(row, k);
        tag->GetGridNode(v, k);
        for (int32_t c = 0; c < outputs; ++c)
            nodes.values[size_t(k) * outputs + c] = v.At(c);
    }

    HLObjectPtr<HLICCLutLinTrafo> curves(tag->CreateOutputTrafo(device), true);
    IntegrityDeviceSide side{curves.GetPtr(), outputs, {}, {}};
    for (int32_t c = 0; c < outputs; ++c) {
        side.low[c] = HLColorTypeMin(device, c);
        side.high[c] = HLColorTypeMax(device, c);
    }
    // The node's value, printed: through the output curves to device values and the A2B table.
    HLObjectPtr<HLTrafoList> print(new HLTrafoList(), true);
    if (curves.IsValid())
        print->Append(curves.Get(), false);
    print->Append(new HLNorm2ColorTrafo(device), true);
    print->Append(profile.CreateLutTrafo(a2b), true);
    print->Append(new HLDefaultColorTrafo(0, kLab), true);
    const HLWorkerTrafos prints(print.Get(), HLGetWorkerCount());
    nodes.errors.resize(size_t(nodes.count));
    HLParallelFor(
        (nodes.count + kIntegrityBlock - 1) / kIntegrityBlock, prints.GetCount(),
        [&](int32_t worker, int32_t block) {
            HLVector probe(outputs, HLNormColorType(outputs));
            const int32_t end = std::min(nodes.count, (block + 1) * kIntegrityBlock);
            for (int32_t k = block * kIntegrityBlock; k < end; ++k) {
                for (int32_t c = 0; c < outputs; ++c)
                    probe[c] = nodes.values[size_t(k) * outputs + c];
                nodes.errors[size_t(k)] =
                    IntegrityDistance(prints.Get(worker)->DoTrafo(probe), &nodes.colors[3 * size_t(k)]);
            }
        },
        nullptr);

    // The ink total the table was made with: the separation's where the profile has one, else
    // the most ink any of its nodes prints.
    double inkTotal = 0;
    if (HLIsInkColorType(device) && outputs > 1) {
        inkTotal = separationTotal;
        if (inkTotal <= 0)
            for (int32_t k = 0; k < nodes.count; ++k)
                inkTotal = std::max(inkTotal, IntegrityInkSum(side, &nodes.values[size_t(k) * outputs]));
    }
    std::vector<int32_t> inside;
    for (int32_t k = 0; k < nodes.count; ++k)
        if (nodes.errors[size_t(k)] <= HLICCProfilePrtr::kIntegrityReach &&
            (inkTotal <= 0 || IntegrityInkSum(side, &nodes.values[size_t(k) * outputs]) <= inkTotal + 1e-9))
            inside.push_back(k);
    if (inside.empty())
        return;

    IntegrityPasses(nodes, inside, prints, side, inkTotal, count, progress);
    HLVector node(outputs, HLNormColorType(outputs));
    for (int32_t k : inside) {
        for (int32_t c = 0; c < outputs; ++c)
            node[c] = nodes.values[size_t(k) * outputs + c];
        tag->SetGridNode(k, node);
    }
}

}  // namespace HLICCProfilePrtrIntegrityLocal

void HLICCProfilePrtr::CorrectIntegrity(int32_t count, HLProgress* progress)
{
    using namespace HLICCProfilePrtrIntegrityLocal;
    if (count < 2)
        return;
    double separationTotal = 0;
    if (auto* base = dynamic_cast<HLColorSeparationBase*>(separation_.GetPtr()))
        separationTotal = base->GetMostInk();
    static constexpr uint32_t kTables[3][2] = {{HLICCSig("B2A0"), HLICCSig("A2B0")},
                                               {HLICCSig("B2A1"), HLICCSig("A2B1")},
                                               {HLICCSig("B2A2"), HLICCSig("A2B2")}};
    HLSubProgress sub(progress, 0, 1);
    for (int32_t intent = 0; intent < 3; ++intent) {
        sub.SetRange(intent / 3.0, (intent + 1) / 3.0);
        // An intent without its own A2B table is printed through the perceptual one.
        uint32_t a2b = kTables[intent][1];
        if (!FindTag(a2b, true))
            a2b = HLICCSig("A2B0");
        IntegrityCorrectTable(*this, kTables[intent][0], a2b, separationTotal, count,
                              progress ? &sub : nullptr);
    }
    if (progress)
        progress->SetProgress(1.0);
}
