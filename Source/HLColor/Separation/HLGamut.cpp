#include "HLColor/Separation/HLGamut.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLMath/HLFindInterpolationPoints.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLPointInterpolation.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLTrafoList.h"

namespace HLGamutLocal {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
constexpr int32_t kRingHues = 100;

double Chroma(const HLVector& c) { return std::hypot(c.At(1), c.At(2)); }

// Degrees in [-180, 180].
double HueDegrees(const HLVector& c) { return std::atan2(c.At(2), c.At(1)) / kDegree; }

double WrapDegrees(double s)
{
    while (s > 180)
        s -= 360;
    while (s < -180)
        s += 360;
    return s;
}

// Whole degrees 0 .. 360 for the ring index, both ends included.
int32_t RingHue(int32_t k) { return 360 * k / (kRingHues - 1); }

// A colour of the Cartesian type on the unit hue direction, scaled by 100, with lightness L.
HLVector HueDirection(HLColorType type, double lightness, double hueDegrees)
{
    return HLVector(3, type, lightness, 100 * std::cos(hueDegrees * kDegree), 100 * std::sin(hueDegrees * kDegree));
}

// Appends column index of m unless it repeats the last or the first appended index.
void AppendRingColumn(std::vector<int32_t>& chosen, int32_t index)
{
    if (!chosen.empty() && (chosen.back() == index || chosen.front() == index))
        return;
    chosen.push_back(index);
}

// The column with the smallest score; ties keep the earlier column.
template <typename Score>
int32_t LowestColumn(const HLMatrix& m, Score score)
{
    int32_t best = 0;
    double lowest = std::numeric_limits<double>::infinity();
    for (int32_t j = 0; j < m.GetWidth(); ++j) {
        const double v = score(j);
        if (v < lowest) {
            lowest = v;
            best = j;
        }
    }
    return best;
}

HLMatrix RingFromColumns(const HLMatrix& m, const std::vector<int32_t>& chosen)
{
    HLMatrix ring(m.GetHeight(), static_cast<int32_t>(chosen.size()), m.GetColorType());
    for (int32_t j = 0; j < static_cast<int32_t>(chosen.size()); ++j)
        for (int32_t i = 0; i < m.GetHeight(); ++i)
            ring.GetRef(i, j) = m.GetUnchecked(i, chosen[j]);
    return ring;
}

double ChromaPlaneSquareDistance(const HLVector& a, const HLVector& b)
{
    const double da = a.At(1) - b.At(1), db = a.At(2) - b.At(2);
    return da * da + db * db;
}

// The chroma table read at a hue, the hue first moved into the table's turn.
double ChromaAtHue(const HLVector& hues, const HLVector& chromas, double x)
{
    const double first = hues.At(0);
    while (x < first)
        x += 2 * kPi;
    while (x > first + 2 * kPi)
        x -= 2 * kPi;
    return chromas.Interpolate(hues.InverseInterpolate(x));
}

}  // namespace HLGamutLocal

HLTrafoList* HLMakeGamutSamplingChain(HLTrafo* trafo, HLColorType cieSource)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    const HLColorType input = trafo->GetSrcType();
    if (HLIsDeviceColorType(input)) {
        const int32_t n = trafo->GetSrcDim() > 0 ? trafo->GetSrcDim() : HLColorTypeChannels(input);
        if (n < 4) {
            chain->Append(new HLDefaultColorTrafo(kRGB, input), true);
        } else {
            chain->Append(new HLDefaultColorTrafo(kRGB, kCMY), true);
            HLObjectPtr<HLMultiColorGeneration> generation;
            if (n > 4) {
                generation.Set(new HLMultiColorGeneration(HLMultiColorGeneration::kSubstitute), true);
                generation->Calculate(trafo);
            }
            // A printer without black takes its extra inks from CMY alone: a separation's black
            // would land on its first extra ink.
            if (!generation.IsValid() || generation->GetSrcDim() > 3)
                chain->Append(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
            if (generation.IsValid())
                chain->Append(generation.GetPtr(), false);
            chain->Append(new HLDefaultColorTrafo(0, input), true);
        }
    } else if (cieSource != 0) {
        chain->Append(new HLDefaultColorTrafo(cieSource, input), true);
    }
    chain->Append(trafo, false);
    HLTrafoList* result = chain.GetPtr();
    result->AddRef();
    return result;
}

HLMatrix HLCalcCuspRing(const HLMatrix& samples)
{
    using namespace HLGamutLocal;
    const HLMatrix lab = HLColorConvertMatrix(HLCartesianColorType(samples.GetColorType(), HLColorTypes::kLab), samples);
    std::vector<int32_t> chosen;
    for (int32_t k = 0; k < kRingHues && lab.GetWidth() > 0; ++k) {
        const double hue = RingHue(k) * kDegree;
        const double da = std::cos(hue), db = std::sin(hue);
        AppendRingColumn(chosen, LowestColumn(lab, [&](int32_t j) {
                             return -(lab.GetUnchecked(1, j) * da + lab.GetUnchecked(2, j) * db);
                         }));
    }
    return RingFromColumns(lab, chosen);
}

HLVector HLRingPointAtHue(const HLMatrix& ring, const HLVector& color, double push)
{
    using namespace HLGamutLocal;
    const HLColorType labType = HLCartesianColorType(color.GetColorType(), HLColorTypes::kLab);
    HLMatrix lab = HLColorConvertMatrix(labType, ring);
    const HLVector c = HLColorConvert(labType, color);
    const int32_t n = lab.GetWidth();
    if (n < 1)
        HLRaise(PtrInvalid, "ring", HLGamut::kSource, 420);
    if (push != 0) {
        const HLVector centroid = RowMeans(lab);
        for (int32_t j = 0; j < n; ++j) {
            const double d1 = lab.GetUnchecked(1, j) - centroid.At(1), d2 = lab.GetUnchecked(2, j) - centroid.At(2);
            const double length = std::hypot(d1, d2);
            if (length > 0) {
                lab.GetRef(1, j) += push / length * d1;
                lab.GetRef(2, j) += push / length * d2;
            }
        }
    }
    const double hue = HueDegrees(c);
    int32_t g = 0, f = 0;
    double negative = -1000, positive = 1000;
    for (int32_t j = 0; j < n; ++j) {
        const HLVector p = lab.GetCol(j);
        const double s = WrapDegrees(hue - HueDegrees(p));
        if (s == 0)
            return HLColorConvert(color.GetColorType(), p);
        if (s <= 0 && s > negative) {
            negative = s;
            g = j;
        }
        if (s >= 0 && s < positive) {
            positive = s;
            f = j;
        }
    }
    const HLVector pg = lab.GetCol(g), pf = lab.GetCol(f);
    HLMatrix system(2, 2);
    system.GetRef(0, 0) = pg.At(1);
    system.GetRef(1, 0) = pg.At(2);
    system.GetRef(0, 1) = pf.At(1);
    system.GetRef(1, 1) = pf.At(2);
    const HLMatrix inverse = Invert(system, false);
    double t;
    if (!inverse.IsEmpty()) {
        const double alpha = inverse.Get(0, 0) * c.At(1) + inverse.Get(0, 1) * c.At(2);
        const double beta = inverse.Get(1, 0) * c.At(1) + inverse.Get(1, 1) * c.At(2);
        t = alpha + beta == 0 ? 0 : beta / (alpha + beta);
    } else {
        // The hue distances weigh the two neighbours when their chroma vectors are parallel.
        const double sum = positive + negative;
        t = sum == 0 ? 0.5 : negative / sum;
    }
    t = std::clamp(t, 0.0, 1.0);
    HLVector result = pg + t * (pf - pg);
    result.SetColorType(labType);
    return HLColorConvert(color.GetColorType(), result);
}

HLMatrix HLCalcOuterRing(const HLMatrix& samples, const HLMatrix& cuspRing)
{
    using namespace HLGamutLocal;
    const HLColorType labType = HLCartesianColorType(samples.GetColorType(), HLColorTypes::kLab);
    HLMatrix lab = HLColorConvertMatrix(labType, samples);
    for (int32_t j = 0; j < lab.GetWidth(); ++j)
        lab.GetRef(0, j) = HLRingPointAtHue(cuspRing, lab.GetCol(j), 0).At(0);
    std::vector<int32_t> chosen;
    for (int32_t k = 0; k < kRingHues && lab.GetWidth() > 0; ++k) {
        const HLVector q = HLColorConvert(
            labType, HLRingPointAtHue(cuspRing, HLVector(3, HLColorTypes::kLCh, 0, 100, RingHue(k)), 20));
        AppendRingColumn(chosen, LowestColumn(lab, [&](int32_t j) {
                             double d = 0;
                             for (int32_t i = 0; i < 3; ++i) {
                                 const double e = lab.GetUnchecked(i, j) - q.At(i);
                                 d += e * e;
                             }
                             return d;
                         }));
    }
    return RingFromColumns(lab, chosen);
}

HLVector HLNearestRingPoint(const HLMatrix& ring, const HLVector& color, double pull)
{
    using namespace HLGamutLocal;
    const HLColorType labType = HLCartesianColorType(color.GetColorType(), HLColorTypes::kLab);
    const HLMatrix lab = HLColorConvertMatrix(labType, ring);
    const HLVector c = HLColorConvert(labType, color);
    const int32_t n = lab.GetWidth();
    if (n < 1)
        HLRaise(PtrInvalid, "ring", HLGamut::kSource, 470);
    HLVector best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int32_t j = 0; j < n; ++j) {
        const HLVector g = lab.GetCol(j == 0 ? n - 1 : j - 1);
        const HLVector h = lab.GetCol(j);
        const double d1 = g.At(1) - h.At(1), d2 = g.At(2) - h.At(2);
        const double square = d1 * d1 + d2 * d2;
        HLVector l;
        if (square > 0) {
            const double t = std::clamp(((c.At(1) - h.At(1)) * d1 + (c.At(2) - h.At(2)) * d2) / square, 0.0, 1.0);
            l = t * g + (1 - t) * h;
        } else {
            l = (g + h) / 2;
        }
        if (pull > 0) {
            const double e1 = c.At(1) - l.At(1), e2 = c.At(2) - l.At(2);
            const double length = std::hypot(e1, e2);
            if (length > pull) {
                l[1] += pull / length * e1;
                l[2] += pull / length * e2;
            }
        }
        const double distance = ChromaPlaneSquareDistance(c, l);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = l;
        }
    }
    best.SetColorType(labType);
    return HLColorConvert(color.GetColorType(), best);
}

void HLHueChromaTable(const HLMatrix& ring, HLVector& hues, HLVector& chromas)
{
    using namespace HLGamutLocal;
    const int32_t n = ring.GetWidth();
    std::vector<std::pair<double, double>> table(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
        const HLVector p = ring.GetCol(j);
        double hue = std::atan2(p.At(2), p.At(1));
        if (hue < 0)
            hue += 2 * kPi;
        table[static_cast<size_t>(j)] = {hue, Chroma(p)};
    }
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    hues = HLVector(n + 1);
    chromas = HLVector(n + 1);
    for (int32_t j = 0; j < n; ++j) {
        hues[j] = table[static_cast<size_t>(j)].first;
        chromas[j] = table[static_cast<size_t>(j)].second;
    }
    if (n > 0) {
        hues[n] = hues.At(0) + 2 * kPi;
        chromas[n] = chromas.At(0);
    }
}

HLGamut::HLGamut() { facets_.SetGrowthStep(10000); }

HLGamut::HLGamut(const HLMatrix& samples, const HLVector& black, const HLVector& white) : HLGamut()
{
    SetSamples(samples, black, white);
}

HLGamut::~HLGamut() = default;

HLColorType HLGamut::CartesianType() const { return HLCartesianColorType(samples_.GetColorType(), HLColorTypes::kLab); }

void HLGamut::CheckSamples(int32_t line) const
{
    if (samples_.GetWidth() < 1)
        HLRaise(PtrInvalid, "gamut without samples", kSource, line);
}

void HLGamut::SetTrafo(HLTrafo* trafo, int32_t quality, HLColorType type)
{
    using namespace HLColorTypes;
    if (!trafo) {
        samples_ = HLMatrix();
        facets_.RemoveAll();
        return;
    }
    HLObjectPtr<HLTrafoList> chain(HLMakeGamutSamplingChain(trafo, 0), true);
    const HLColorType input = chain->GetSrcType();
    const HLColorType output = chain->GetDstType(input);
    const HLColorType gamutType = HLCartesianColorType(type != 0 ? type : output, kLab);

    // The facets live in the samples' type, so that the queries compare like with like.
    BuildFacets(chain.GetPtr(), quality, gamutType);

    HLVector black, white;
    if (HLIsDeviceColorType(input)) {
        black = chain->DoTrafo(HLVector(3, kRGB, 0, 0, 0));
        white = chain->DoTrafo(HLVector(3, kRGB, 255, 255, 255));
    }
    const int32_t steps = HLLinkGridPoints(3, quality);
    HLMatrix chart = HLGenerateSurfaceGridChart(HLIsCIEColorType(input) ? kLab : kRGB, steps);
    if (HLIsKnownColorType(input))
        chart = HLColorConvertMatrix(input, chart);
    const HLMatrix samples = HLColorConvertMatrix(gamutType, chain->DoTrafoMatrix(chart, nullptr));
    SetSamples(samples, black, white);
}

void HLGamut::BuildFacets(HLTrafo* chain, int32_t steps, HLColorType target)
{
    using namespace HLColorTypes;
    const HLColorType input = chain->GetSrcType();
    const HLColorType grid = HLIsCIEColorType(input) ? kLab : kRGB;
    if (steps <= 2)
        steps = 5;
    const int32_t n = steps - 1;
    facets_.SetCount(n * n * 24);
    const HLVector lo = HLMinColorOfTypeEncoded(grid, 0);
    const HLVector hi = HLMaxColorOfTypeEncoded(grid, 0);
    auto corner = [&](double a, double b, double f, int32_t rotation) {
        double coords[3];
        if (rotation == 0) {
            coords[0] = a, coords[1] = b, coords[2] = f;
        } else if (rotation == 1) {
            coords[0] = b, coords[1] = f, coords[2] = a;
        } else {
            coords[0] = f, coords[1] = a, coords[2] = b;
        }
        HLVector p(3, grid);
        for (int32_t i = 0; i < 3; ++i)
            p[i] = lo.At(i) + coords[i] * (hi.At(i) - lo.At(i));
        return p;
    };
    auto evaluate = [&](const HLVector& p) { return HLColorConvert(target, chain->DoTrafo(HLColorConvert(input, p))); };
    auto distinct = [](const HLVector& a, const HLVector& b, const HLVector& c) {
        return a.SquareDistance(b) > 0.01 && b.SquareDistance(c) > 0.01 && a.SquareDistance(c) > 0.01;
    };
    int32_t kept = 0;
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t q = 0; q < n; ++q) {
            for (int32_t k = 0; k < 6; ++k) {
                const double f = k < 3 ? 0 : 1;
                const int32_t rotation = k % 3;
                const HLVector cl = corner(double(r) / n, double(q) / n, f, rotation);
                const HLVector ch = corner(double(r) / n, double(q + 1) / n, f, rotation);
                const HLVector cg = corner(double(r + 1) / n, double(q) / n, f, rotation);
                const HLVector cf = corner(double(r + 1) / n, double(q + 1) / n, f, rotation);
                HLVector centre = (cl + ch + cg + cf) / 4;
                centre.SetColorType(grid);
                const HLVector l = evaluate(cl), h = evaluate(ch), g = evaluate(cg), fv = evaluate(cf),
                               e = evaluate(centre);
                const HLVector* fan[4][2] = {{&l, &h}, {&h, &fv}, {&fv, &g}, {&g, &l}};
                for (const auto& side : fan)
                    if (distinct(*side[0], *side[1], e))
                        facets_[kept++].Set(*side[0], *side[1], e);
            }
        }
    }
    facets_.SetCount(kept);
}

void HLGamut::SetSamples(const HLMatrix& samples, const HLVector& black, const HLVector& white)
{
    using namespace HLColorTypes;
    samples_ = samples;
    const int32_t width = samples.GetWidth();
    black_ = black;
    white_ = white;
    if (width < 1) {
        minimum_ = maximum_ = median_ = HLVector();
        cuspRing_ = outerRing_ = HLMatrix();
        return;
    }
    minimum_ = RowMins(samples);
    maximum_ = RowMaxs(samples);
    median_ = RowMedians(samples);
    if (black_.GetDim() == 0) {
        const HLMatrix lch = HLColorConvertMatrix(kLCh, samples);
        int32_t best = 0;
        for (int32_t j = 1; j < width; ++j)
            if (lch.GetUnchecked(0, j) + lch.GetUnchecked(1, j) / 2 <
                lch.GetUnchecked(0, best) + lch.GetUnchecked(1, best) / 2)
                best = j;
        black_ = samples.GetCol(best);
    }
    if (white_.GetDim() == 0) {
        const HLMatrix xyz = HLColorConvertMatrix(kXYZ, samples);
        const HLVector top = RowMaxs(xyz);
        int32_t best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int32_t j = 0; j < width; ++j) {
            const double d = xyz.GetCol(j).SquareDistance(top);
            if (d < bestDistance) {
                bestDistance = d;
                best = j;
            }
        }
        white_ = samples.GetCol(best);
    }
    cuspRing_ = HLCalcCuspRing(samples);
    outerRing_ = HLCalcOuterRing(samples, cuspRing_);
}

HLVector HLGamut::FindBoundary(const HLVector& start, const HLVector& direction) const
{
    CheckSamples(240);
    const HLColorType type = samples_.GetColorType();
    if (direction.GetDim() == 0)
        return NearestBoundaryPoint(start);
    if (direction.GetColorType() != start.GetColorType())
        HLRaise(WrongDataType, nullptr, kSource, 254);
    const HLVector f = HLColorConvert(type, start);
    HLVector sum = start + direction;
    sum.SetColorType(start.GetColorType());
    HLVector c = HLColorConvert(type, sum) - f;
    if (c.SquareSum() == 0)
        c.Fill(1);
    c /= c.Norm();
    c.SetColorType(type);

    bool found = false;
    double best = 0;
    HLVector crossing, hit;
    for (int32_t i = 0; i < facets_.GetCount(); ++i) {
        if (!facets_[i].IntersectLine(f, c, &hit))
            continue;
        const double along = DotProduct(hit - f, c);
        // A crossing behind the start is where the line enters, not where the ray leaves.
        if (along < 0)
            continue;
        if (!found || along > best) {
            found = true;
            best = along;
            crossing = hit;
        }
    }
    if (found) {
        crossing.SetColorType(type);
        return crossing;
    }
    return HLColorConvert(start.GetColorType(), BisectBoundary(f, c));
}

HLVector HLGamut::BisectBoundary(const HLVector& f, const HLVector& c) const
{
    const int32_t dim = samples_.GetHeight();
    HLAutoFindPoints finder(0.1);
    finder.SetSrcPoints(samples_);
    finder.SetDstPoints(samples_);
    HLGeneralInterpolation interpolation(0.001, 100);
    interpolation.SetTolerance(0.1);
    interpolation.SetMaxIterations(100);
    HLVector corner = minimum_;
    for (int32_t i = 0; i < dim; ++i)
        if (c.At(i) > 0)
            corner[i] = maximum_.At(i);
    double lo = 0, hi = DotProduct(corner - f, c) / DotProduct(c, c), m = 0;
    const int32_t full = 1 << std::min(dim, 20);
    HLMatrix near;
    for (int32_t round = 0; round < 10; ++round) {
        m = (lo + hi) / 2;
        HLVector x = f + m * c;
        x.SetColorType(f.GetColorType());
        finder.FindPoints(x);
        const int32_t count = finder.GetSelectionCount();
        if (count >= full) {
            lo = m;
        } else if (count < 2) {
            // Nothing to train an interpolation on: x lies beyond the samples.
            hi = m;
        } else {
            finder.GetPoints(near);
            interpolation.SetPoints(near, near);
            const double error = interpolation.DoTrafo(x).Distance(x);
            if (error < 0.2)
                lo = m;
            else
                hi = m;
        }
    }
    HLVector result = f + m * c;
    result.SetColorType(f.GetColorType());
    return result;
}

HLVector HLGamut::NearestBoundaryPoint(const HLVector& color) const
{
    CheckSamples(280);
    const HLColorType type = samples_.GetColorType();
    const HLVector x = HLColorConvert(type, color);
    HLVector best;
    double bestDistance = std::numeric_limits<double>::infinity();
    if (facets_.GetCount() > 0) {
        HLVector closest;
        for (int32_t i = 0; i < facets_.GetCount(); ++i) {
            const double d = facets_[i].ClosestPoint(x, &closest);
            if (d < bestDistance) {
                bestDistance = d;
                best = closest;
            }
        }
    } else {
        for (int32_t j = 0; j < samples_.GetWidth(); ++j) {
            const HLVector p = samples_.GetCol(j);
            const double d = p.SquareDistance(x);
            if (d < bestDistance) {
                bestDistance = d;
                best = p;
            }
        }
    }
    best.SetColorType(type);
    return HLColorConvert(color.GetColorType(), best);
}

double HLGamut::SignedDistance(const HLVector& color, const HLVector& centre, HLVector* boundary) const
{
    CheckSamples(300);
    const HLColorType type = samples_.GetColorType();
    HLVector m = centre.GetDim() > 0 ? centre : median_;
    if (m.GetDim() == 0)
        m = HLVector(3, HLColorTypes::kLab, 50, 0, 0);
    m = HLColorConvert(type, m);
    const HLVector x = HLColorConvert(type, color);
    HLVector a = x - m;
    if (a.SquareSum() < 1)
        a.AddScalar(1);
    a.SetColorType(type);
    const HLVector b = FindBoundary(m, a);
    const HLVector offset = x - b;
    double distance = offset.Norm();
    if (DotProduct(a, offset) < 0)
        distance = -distance;
    if (boundary)
        *boundary = b;
    return distance;
}

HLVector HLGamut::MapToGamut(const HLVector& color, int32_t mode, double* distance) const
{
    if (mode != 0)
        HLRaise(ArgErr, "unknown gamut mapping", kSource, 310);
    HLVector boundary;
    const double d = SignedDistance(color, HLVector(), &boundary);
    if (distance)
        *distance = d;
    return d > 0 ? HLColorConvert(color.GetColorType(), boundary) : color;
}

HLMatrix HLGamut::FilterColors(const HLMatrix& colors, bool keepOutside, double limit) const
{
    CheckSamples(320);
    HLMatrix result = colors;
    for (int32_t j = colors.GetWidth() - 1; j >= 0; --j) {
        HLVector color = colors.GetCol(j);
        color.SetColorType(colors.GetColorType());
        if (keepOutside != (limit < SignedDistance(color, HLVector(), nullptr)))
            result.RemoveCol(j);
    }
    return result;
}

HLVector HLGamut::TopPoint(HLColorType type) const
{
    CheckSamples(340);
    HLVector v = median_;
    v[1] = 0;
    v[2] = 0;
    return HLColorConvert(type, FindBoundary(v, v));
}

HLVector HLGamut::BottomPoint(HLColorType type) const
{
    CheckSamples(350);
    HLVector v = median_;
    v[1] = 0;
    v[2] = 0;
    HLVector down = -v;
    down.SetColorType(v.GetColorType());
    return HLColorConvert(type, FindBoundary(v, down));
}

bool HLGamut::NeutralAt(double lightness, HLVector& start) const
{
    const HLColorType lab = CartesianType();
    const HLVector white = HLColorConvert(lab, white_);
    const HLVector black = HLColorConvert(lab, black_);
    if (lightness >= white.At(0) || lightness <= black.At(0))
        return false;
    start = black + ((lightness - black.At(0)) / (white.At(0) - black.At(0))) * (white - black);
    start.SetColorType(lab);
    return true;
}

HLMatrix HLGamut::SliceAtLightness(double lightness) const
{
    using namespace HLGamutLocal;
    CheckSamples(370);
    HLVector start;
    if (!NeutralAt(lightness, start))
        return HLMatrix();
    const HLColorType lab = CartesianType();
    HLMatrix slice(3, 32, lab);
    for (int32_t i = 0; i < 32; ++i)
        slice.SetCol(i, HLColorConvert(lab, FindBoundary(start, HueDirection(lab, 0, 11.25 * i))));
    return slice;
}

HLVector HLGamut::OuterRingPointAtHue(const HLVector& color, double push) const
{
    CheckSamples(390);
    return HLRingPointAtHue(outerRing_, color, push);
}

HLVector HLGamut::ProjectToRings(const HLVector& color, double distance) const
{
    CheckSamples(400);
    return HLNearestRingPoint(outerRing_, HLNearestRingPoint(cuspRing_, color, distance + 10), distance);
}

void HLGamut::CalcChromaRatios(const HLGamut& other, HLColorType type, HLVector& referenceChroma,
                               HLVector& ratios) const
{
    using namespace HLGamutLocal;
    CheckSamples(410);
    other.CheckSamples(411);
    HLVector otherHues, otherChromas, hues, chromas;
    HLHueChromaTable(HLColorConvertMatrix(type, other.outerRing_), otherHues, otherChromas);
    HLHueChromaTable(HLColorConvertMatrix(type, outerRing_), hues, chromas);
    referenceChroma = HLVector(17);
    ratios = HLVector(17);
    for (int32_t i = 0; i <= 16; ++i) {
        const double x = i * 2 * kPi / 16;
        const double w = ChromaAtHue(otherHues, otherChromas, x);
        double u = std::numeric_limits<double>::infinity(), v = -u;
        for (double probe : {x - kPi / 16, x, x + kPi / 16}) {
            const double c = ChromaAtHue(hues, chromas, probe);
            u = std::min(u, c);
            v = std::max(v, c);
        }
        double b = 1;
        if (u > w)
            b = std::min((u + 1) / (w + 1), 1.25);
        else if (v < w)
            b = 0.8 + 0.2 * (v + 1) / (w + 1);
        referenceChroma[i] = w;
        ratios[i] = b;
    }
}

double HLGamut::BoundaryChroma(double lightness, double hueDegrees) const
{
    using namespace HLGamutLocal;
    HLVector start;
    if (!NeutralAt(lightness, start))
        return 0;
    return Chroma(HLColorConvert(CartesianType(), FindBoundary(start, HueDirection(CartesianType(), 0, hueDegrees))));
}

double HLGamut::CompareVolume(const HLGamut* other, double* otherVolume, double* intersection,
                              double* unionVolume) const
{
    CheckSamples(430);
    if (other)
        other->CheckSamples(431);
    double own = 0, theirs = 0, both = 0, either = 0;
    for (int32_t k = 1; k <= 41; k += 2) {
        const double lightness = 2.5 * k;
        for (int32_t j = 0; j < 16; ++j) {
            const double h = BoundaryChroma(lightness, 22.5 * j);
            const double t = other ? other->BoundaryChroma(lightness, 22.5 * j) : 0;
            own += h * h;
            theirs += t * t;
            both += std::min(h, t) * std::min(h, t);
            either += std::max(h, t) * std::max(h, t);
        }
    }
    // The sector area 1/2 x 2 pi / 16 times the lightness step 5.
    const double sector = 5 * HLGamutLocal::kPi / 16;
    if (otherVolume)
        *otherVolume = theirs * sector;
    if (intersection)
        *intersection = both * sector;
    if (unionVolume)
        *unionVolume = either * sector;
    return own * sector;
}

HLVector HLGamut::MostChromaticRingPoint(HLColorType type) const
{
    using namespace HLGamutLocal;
    CheckSamples(450);
    int32_t best = 0;
    for (int32_t j = 1; j < outerRing_.GetWidth(); ++j)
        if (Chroma(outerRing_.GetCol(j)) > Chroma(outerRing_.GetCol(best)))
            best = j;
    HLVector p = outerRing_.GetCol(best);
    p.SetColorType(outerRing_.GetColorType());
    return HLColorConvert(type, p);
}

double HLGamut::MeanQuadrantChroma(HLColorType type) const
{
    using namespace HLGamutLocal;
    CheckSamples(460);
    const HLMatrix ring = HLColorConvertMatrix(type, outerRing_);
    double maxima[4] = {0, 0, 0, 0};
    for (int32_t j = 0; j < ring.GetWidth(); ++j) {
        const HLVector p = ring.GetCol(j);
        const int32_t quadrant = (p.At(1) < 0 ? 1 : 0) | (p.At(2) < 0 ? 2 : 0);
        maxima[quadrant] = std::max(maxima[quadrant], Chroma(p));
    }
    return (maxima[0] + maxima[1] + maxima[2] + maxima[3]) / 4;
}
