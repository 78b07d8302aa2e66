#include "HLMath/HLPowell.h"

#include <cmath>
#include <utility>

#include "HLCore/HLError.h"

namespace HLPowellLocal {

constexpr double kGold = 1.618034;
constexpr double kGrowthLimit = 100.0;
constexpr double kTiny = 1e-20;
constexpr double kGoldenSection = 0.381966;
constexpr double kFloor = 1e-10;
constexpr int32_t kBrentIterations = 100;

// a, b, c move one place down and c takes d.
void Shift(double& a, double& b, double& c, double d)
{
    a = b;
    b = c;
    c = d;
}

double WithSign(double size, double sign)
{
    return sign >= 0 ? std::fabs(size) : -std::fabs(size);
}

}  // namespace HLPowellLocal

double HLLinMin1DFunc::Evaluate(double t)
{
    return function_->Calc(*point_ + t * *direction_);
}

double HLMinimize2VectorFunc::Calc(const HLVector& v)
{
    if (!errorFunc_)
        HLRaise(PtrInvalid, nullptr, kSource, 40);
    HLVector residuals;
    HLVector params = v;
    return errorFunc_->Calc(residuals, params);
}

void HLBracketMinimum(double& a, double& b, double& c, double& fa, double& fb, double& fc, HLDoubleFunc& function)
{
    using namespace HLPowellLocal;
    fa = function.Evaluate(a);
    fb = function.Evaluate(b);
    if (fb > fa) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    c = b + kGold * (b - a);
    fc = function.Evaluate(c);
    while (fb > fc) {
        const double r = (b - a) * (fb - fc);
        const double q = (b - c) * (fb - fa);
        const double s = WithSign(std::fmax(std::fabs(q - r), kTiny), q - r);
        double u = b - ((b - c) * q - (b - a) * r) / (2.0 * s);
        const double ulim = b + kGrowthLimit * (c - b);
        double fu;
        if ((b - u) * (u - c) > 0.0) {
            fu = function.Evaluate(u);
            if (fu < fc) {
                a = b;
                b = u;
                fa = fb;
                fb = fu;
                return;
            }
            if (fu > fb) {
                c = u;
                fc = fu;
                return;
            }
            u = c + kGold * (c - b);
            fu = function.Evaluate(u);
        } else if ((c - u) * (u - ulim) > 0.0) {
            fu = function.Evaluate(u);
            if (fu < fc) {
                Shift(b, c, u, u + kGold * (u - c));
                Shift(fb, fc, fu, function.Evaluate(u));
            }
        } else if ((u - ulim) * (ulim - c) >= 0.0) {
            u = ulim;
            fu = function.Evaluate(u);
        } else {
            u = c + kGold * (c - b);
            fu = function.Evaluate(u);
        }
        Shift(a, b, c, u);
        Shift(fa, fb, fc, fu);
    }
}

double HLBrentMinimize(double a, double b, double c, double tolerance, double& xmin, HLDoubleFunc& function)
{
    using namespace HLPowellLocal;
    double lo = a < c ? a : c;
    double hi = a < c ? c : a;
    double x = b;
    double w = b;
    double v = b;
    double fx = function.Evaluate(b);
    double fw = fx;
    double fv = fx;
    double e = 0;
    double d = 0;
    for (int32_t iteration = 0; iteration < kBrentIterations; ++iteration) {
        const double xm = 0.5 * (lo + hi);
        const double tol1 = tolerance * std::fabs(x) + kFloor;
        const double tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (hi - lo)) {
            xmin = x;
            return fx;
        }
        if (std::fabs(e) > tol1) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0)
                p = -p;
            q = std::fabs(q);
            const double eOld = e;
            e = d;
            if (std::fabs(p) >= std::fabs(0.5 * q * eOld) || p <= q * (lo - x) || p >= q * (hi - x)) {
                e = x >= xm ? lo - x : hi - x;
                d = kGoldenSection * e;
            } else {
                d = p / q;
                const double u = x + d;
                if (u - lo < tol2 || hi - u < tol2)
                    d = WithSign(tol1, xm - x);
            }
        } else {
            e = x >= xm ? lo - x : hi - x;
            d = kGoldenSection * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : x + WithSign(tol1, d);
        const double fu = function.Evaluate(u);
        if (fu <= fx) {
            if (u >= x)
                lo = x;
            else
                hi = x;
            Shift(v, w, x, u);
            Shift(fv, fw, fx, fu);
        } else {
            if (u < x)
                lo = u;
            else
                hi = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    HLRaise(NotFound, nullptr, "Source/HLMath/HLPowell", 171);
}

void HLLineMinimize(HLVector& point, HLVector& direction, double& fmin, HLVectorToDoubleFunc& function)
{
    HLLinMin1DFunc line(&function, &point, &direction);
    double a = 0;
    double b = 1;
    double c;
    double fa;
    double fb;
    double fc;
    HLBracketMinimum(a, b, c, fa, fb, fc, line);
    double xmin = 0;
    fmin = HLBrentMinimize(a, b, c, 0.0002, xmin, line);
    direction *= xmin;
    point += direction;
}

int32_t HLPowell(double& fmin, HLVector& point, HLMatrix& directions, HLVectorToDoubleFunc& function, double ftol,
                 int32_t maxIterations)
{
    const int32_t n = directions.GetWidth();
    fmin = function.Calc(point);
    HLVector pt = point;
    for (int32_t i = 0;; ++i) {
        if (i >= maxIterations)
            return i;
        const double fp = fmin;
        int32_t biggest = 0;
        double del = 0;
        for (int32_t j = 0; j < n; ++j) {
            HLVector xit = directions.GetCol(j);
            const double before = fmin;
            HLLineMinimize(point, xit, fmin, function);
            if (std::fabs(before - fmin) > del) {
                del = std::fabs(before - fmin);
                biggest = j;
            }
        }
        if (2.0 * std::fabs(fp - fmin) <= ftol * (std::fabs(fp) + std::fabs(fmin)))
            return i;
        if (i + 1 == maxIterations)
            return maxIterations;
        const HLVector ptt = 2.0 * point - pt;
        HLVector xit = point - pt;
        pt = point;
        const double fptt = function.Calc(ptt);
        if (fptt < fp) {
            const double gain = fp - fmin - del;
            const double t = 2.0 * (fp - 2.0 * fmin + fptt) * gain * gain - del * (fp - fptt) * (fp - fptt);
            if (t < 0.0) {
                HLLineMinimize(point, xit, fmin, function);
                directions.SetCol(biggest, directions.GetCol(n - 1));
                directions.SetCol(n - 1, xit);
            }
        }
    }
}

double HLMinimizePowell::Search(HLVector& params)
{
    const int32_t n = params.GetDim();
    HLMatrix directions(n, n);
    directions.SetIdentity();
    directions *= startStep_;
    HLMinimize2VectorFunc function(errorFunc_);
    iterations_ = HLPowell(error_, params, directions, function, 0.001, maxIterations_);
    return error_;
}
