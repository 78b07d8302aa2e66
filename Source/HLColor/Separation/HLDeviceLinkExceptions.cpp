#include "HLColor/Separation/HLDeviceLinkExceptions.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"

namespace HLDeviceLinkExceptionsLocal {

using namespace HLColorTypes;
using namespace HLExceptionFlags;

constexpr const char* kLabels[HLDeviceLinkAutoExceptions::kEntries] = {
    "Delta-DCS (%)", "Delta-E", "Delta-E00", "Delta-L00", "Delta-H00", "Maximum (%)"};
constexpr double kDefaults[HLDeviceLinkAutoExceptions::kEntries] = {20, 10, 4, 2.5, 2.5, 100};
constexpr int32_t kAbsoluteIntent = 3;
constexpr int32_t kTagsAsTheyAre = -3;
constexpr int32_t kReadWholeProfile = 2;
constexpr int32_t kAnalysisOOGMethod = 21;
constexpr double kAnalysisErrorLimit = 1.0;
constexpr double kTestBypassBlack = 80;
constexpr int32_t kSetPureBlack = 0x780007;
constexpr int32_t kSetMaxCMY = 0xC080000;
constexpr int32_t kSetFullCMY = 0x80050;
constexpr int32_t kSetSecondaries = 0x3880000;
constexpr int32_t kSetDuplex = 0x80300;

struct Candidate {
    const char* name;
    int32_t flag;
};
constexpr Candidate kCandidates[] = {
    {"PureBlack", kPureBlack}, {"LinearizeGray", kLinearizeGray}, {"BlackOverprint", kBlackOverprint},
    {"PureC", kPureC},         {"PureM", kPureM},                 {"PureY", kPureY},
    {"MaxCMY", kMaxCMY},       {"MaxRGB", kMaxRGB},               {"FullCMY", kFullCMY},
    {"FullRGB", kFullRGB},     {"PureMY", kPureMY},               {"PureCY", kPureCY},
    {"PureCM", kPureCM},       {"Duplex", kDuplex},               {"Triplex", kTriplex}};

HLMatrix Join(const HLMatrix& a, const HLMatrix& b)
{
    if (a.GetWidth() == 0)
        return b;
    HLMatrix out(a.GetHeight(), a.GetWidth() + b.GetWidth(), a.GetColorType());
    for (int32_t i = 0; i < a.GetWidth(); ++i)
        out.SetCol(i, a.GetCol(i));
    for (int32_t i = 0; i < b.GetWidth(); ++i)
        out.SetCol(a.GetWidth() + i, b.GetCol(i));
    return out;
}

// The colours of the analysis in the source type.
struct Colours {
    HLVector black, paper, c, m, y, r, g, b;
};

HLMatrix Blend(const HLVector& start, const HLVector& a1, int32_t n1, const HLVector& a2 = HLVector(),
               int32_t n2 = 1, const HLVector& a3 = HLVector(), int32_t n3 = 1)
{
    HLMatrix out;
    return HLMakeBlendGrid(out, start, a1, n1, a2.GetDim() ? a2 : start * 0.0, n2, a3.GetDim() ? a3 : start * 0.0,
                           n3);
}

HLMatrix Columns(std::initializer_list<HLVector> colours)
{
    HLMatrix out;
    for (const HLVector& c : colours)
        out = Join(out, HLMatrix(c));
    return out;
}

}  // namespace HLDeviceLinkExceptionsLocal

HLDeviceLinkAutoExceptions::HLDeviceLinkAutoExceptions()
    : plain_(new HLDeviceLinkTrafo(), true), test_(new HLDeviceLinkTrafo(), true)
{
}

HLDeviceLinkAutoExceptions::~HLDeviceLinkAutoExceptions()
{
    model_.Set(nullptr);
    test_.Set(nullptr);
    plain_.Set(nullptr);
}

HLVector HLDeviceLinkAutoExceptions::DefaultTolerances()
{
    return HLVector(kEntries, 0, HLDeviceLinkExceptionsLocal::kDefaults);
}

void HLDeviceLinkAutoExceptions::Setup(HLICCProfile* src, HLICCProfile* dst, HLRenderingIntent intent, int32_t method,
                                       int32_t multicolourMode)
{
    using namespace HLDeviceLinkExceptionsLocal;
    if (!src || !dst)
        HLRaise(ArgErr, "the exception analysis needs both profiles", kSource, 2900);
    model_.Set(dst->CreateDeviceToPCSTrafo(kAbsoluteIntent, kTagsAsTheyAre, nullptr), true);
    const HLColorType srcType = src->GetColorSpace();
    const HLColorType dstType = dst->GetColorSpace();
    const int32_t srcDim = HLColorTypeChannels(srcType);
    const int32_t dstDim = HLColorTypeChannels(dstType);
    if (method != HLDeviceLinkMethod::kICCTrafo && method != HLDeviceLinkMethod::kCustomSeparation) {
        if (dstDim <= 3)
            method = HLDeviceLinkMethod::kICCTrafo;
        else if (srcDim < 4)
            method = HLDeviceLinkMethod::kCustomSeparation;
        else
            method = HLDeviceLinkMethod::kKeepSeparation;
    }
    HLDeviceLinkTrafo* link = plain_.GetPtr();
    link->SetMethod(method);
    link->SetRendering(intent, 0, 0);
    link->SetSrcProfile(src, nullptr, false);
    link->SetDstProfile(dst, nullptr, false);
    if (HLIsMultiColorType(dstType)) {
        if (multicolourMode < 0 && srcType == dstType)
            multicolourMode = 1;
        if (multicolourMode >= 0)
            link->SetMultiColorGeneration(new HLMultiColorGeneration(multicolourMode), true);
    }
    link->SetQuality(-1, 0);
    link->SetOOGMethod(kAnalysisOOGMethod, kAnalysisErrorLimit);
    link->Build(nullptr);
    *test_ = *link;
}

void HLDeviceLinkAutoExceptions::SetupFromFileSpecs(const HLFileSpec& src, const HLFileSpec& dst,
                                                    HLRenderingIntent intent, int32_t method, int32_t multicolourMode)
{
    using namespace HLDeviceLinkExceptionsLocal;
    HLObjectPtr<HLICCProfile> a(new HLICCProfile(), true);
    a->ReadFromFile(src, kReadWholeProfile);
    HLObjectPtr<HLICCProfile> b(new HLICCProfile(), true);
    b->ReadFromFile(dst, kReadWholeProfile);
    Setup(a.GetPtr(), b.GetPtr(), intent, method, multicolourMode);
}

HLString& HLDeviceLinkAutoExceptions::Analyse(HLString& report, int32_t& accepted, int32_t& rejected)
{
    using namespace HLDeviceLinkExceptionsLocal;
    report = HLString();
    accepted = kFilterExceptions;
    int32_t tried = kFilterExceptions;
    rejected = 0;
    if (!model_.IsValid())
        HLRaise(PtrInvalid, "the exception analysis is not set up", kSource, 2950);
    const HLColorType srcType = plain_->GetSrcType();
    const HLColorType dstType = plain_->GetDstType(srcType);
    const int32_t srcDim = HLColorTypeChannels(srcType);
    const int32_t dstDim = HLColorTypeChannels(dstType);
    auto rgb = [&](double r, double g, double b) { return HLColorConvert(srcType, HLVector(3, kRGB, r, g, b)); };
    Colours k{HLBlackOfType(srcType, 2), HLWhiteOfType(srcType), rgb(0, 255, 255), rgb(255, 0, 255),
              rgb(255, 255, 0), rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};
    const HLVector& p = k.paper;
    auto setTest = [&](int32_t flags) {
        test_->SetExceptions(0, flags, 0, kTestBypassBlack, HLString());
        test_->Build(nullptr);
    };
    const bool bothInk = srcDim >= 4 && dstDim >= 4;
    for (const Candidate& c : kCandidates) {
        HLVector tol = DefaultTolerances();
        HLMatrix colours;
        auto disable = [&](std::initializer_list<int32_t> entries) {
            for (int32_t e : entries)
                tol[e] = -1;
        };
        const HLString name(c.name);
        if (c.flag == kPureBlack) {
            setTest(kSetPureBlack);
            if ((srcDim > 3 && dstDim > 3) || (srcDim <= 3 && dstDim <= 3)) {
                colours = Columns({k.black});
                disable({0, 4});
            }
        } else if (c.flag == kLinearizeGray) {
            if (accepted & kPureBlack) {
                colours = Blend(p, k.black - p, 5);
                disable({0, 3, 4});
            }
        } else if (c.flag == kBlackOverprint) {
            if (bothInk && plain_->GetMethod() == HLDeviceLinkMethod::kKeepSeparation) {
                colours = Blend(k.black, k.c - p, 3, k.m - p, 3, k.y - p, 3);
                disable({0, 2, 4});
            }
        } else if (c.flag == kPureC || c.flag == kPureM || c.flag == kPureY) {
            const HLVector& primary = c.flag == kPureC ? k.c : c.flag == kPureM ? k.m : k.y;
            colours = Blend(p, primary - p, 3);
        } else if (c.flag == kMaxCMY) {
            setTest(kSetMaxCMY);
            colours = Columns({k.c, k.m, k.y});
        } else if (c.flag == kMaxRGB) {
            colours = Columns({k.r, k.g, k.b});
        } else if (c.flag == kFullCMY) {
            if (accepted & (kMaxCMY | kMaxRGB)) {
                setTest(kSetFullCMY);
                if (accepted & kMaxCMY)
                    colours = Columns({k.c, k.m, k.y});
            }
        } else if (c.flag == kFullRGB) {
            if (accepted & kMaxRGB)
                colours = Columns({k.r, k.g, k.b});
        } else if (c.flag == kPureMY) {
            setTest(kSetSecondaries);
            colours = Blend(p, k.m - p, 3, k.y - p, 3);
        } else if (c.flag == kPureCY) {
            colours = Blend(p, k.c - p, 3, k.y - p, 3);
        } else if (c.flag == kPureCM) {
            colours = Blend(p, k.c - p, 3, k.m - p, 3);
        } else if (c.flag == kDuplex) {
            if (bothInk && (accepted & kLinearizeGray)) {
                setTest(kSetDuplex);
                for (const HLVector* ink : {&k.c, &k.m, &k.y})
                    colours = Join(colours, Blend(p, k.black - p, 3, *ink - p, 3));
                disable({0, 2, 4});
            }
        } else if (c.flag == kTriplex) {
            if ((accepted & kDuplex) && (accepted & kPureSecondaries)) {
                const HLVector half = p + (k.black - p) * 0.5;
                colours = Join(Join(Blend(half, k.c - p, 3, k.m - p, 3), Blend(half, k.c - p, 3, k.y - p, 3)),
                               Blend(half, k.m - p, 3, k.y - p, 3));
                disable({0, 2, 4});
            }
        }
        HLVector values;
        bool pass = false;
        if (colours.GetWidth() > 0) {
            const HLMatrix a = plain_->DoTrafoMatrix(colours, nullptr);
            const HLMatrix b = test_->DoTrafoMatrix(colours, nullptr);
            Compare(values, a, model_->DoTrafoMatrix(a, nullptr), b, model_->DoTrafoMatrix(b, nullptr), tol);
            pass = tol.At(kMaximum) >= values.At(kMaximum);
        }
        tried = HLExceptionNormalizeFlags(tried, srcType, dstType, -1, tried | c.flag);
        if (pass)
            accepted = HLExceptionNormalizeFlags(accepted, srcType, dstType, -1, accepted | c.flag);
        HLString part;
        report += name;
        report += ":\n";
        report += FormatReport(part, tol, values);
        report += "\n";
    }
    rejected = tried & ~accepted;
    if (accepted == kFilterExceptions)
        accepted = 0;
    return report;
}

HLVector& HLDeviceLinkAutoExceptions::Compare(HLVector& out, const HLMatrix& deviceA, const HLMatrix& cieA,
                                              const HLMatrix& deviceB, const HLMatrix& cieB,
                                              const HLVector& tolerances)
{
    using namespace HLDeviceLinkExceptionsLocal;
    out = HLVector(kEntries, 0);
    const HLColorDifference e76(kDeltaE76);
    const HLColorDifference e00(kDeltaE2000);
    HLVector d76;
    HLVector d00;
    for (int32_t i = 0; i < deviceA.GetWidth(); ++i) {
        const HLVector a = deviceA.GetCol(i);
        const HLVector b = deviceB.GetCol(i);
        double dev = 0;
        for (int32_t c = 0; c < a.GetDim() && c < b.GetDim(); ++c)
            dev = std::max(dev, std::fabs(a.At(c) - b.At(c)));
        e76.Difference(d76, cieA.GetCol(i), cieB.GetCol(i));
        e00.Difference(d00, cieA.GetCol(i), cieB.GetCol(i));
        out[kDeltaDevice] = std::max(out.At(kDeltaDevice), dev);
        out[kDeltaE] = std::max(out.At(kDeltaE), d76.Norm());
        out[kDeltaE00] = std::max(out.At(kDeltaE00), d00.Norm());
        out[kDeltaL00] = std::max(out.At(kDeltaL00), std::fabs(d00.At(0)));
        out[kDeltaH00] = std::max(out.At(kDeltaH00), std::fabs(d00.At(2)));
    }
    const double range = HLColorTypeRange(deviceA.GetColorType());
    out[kDeltaDevice] = out.At(kDeltaDevice) * 100 / (range > 0 ? range : 100);
    if (tolerances.At(kMaximum) > 0) {
        double ratio = 0;
        for (int32_t i = 0; i < kMaximum; ++i) {
            if (tolerances.At(i) > 0)
                ratio = std::max(ratio, out.At(i) / tolerances.At(i));
        }
        out[kMaximum] = ratio * tolerances.At(kMaximum);
    }
    return out;
}

HLString& HLDeviceLinkAutoExceptions::FormatReport(HLString& out, const HLVector& tolerances, const HLVector& values)
{
    using namespace HLDeviceLinkExceptionsLocal;
    out = HLString();
    if (values.GetDim() <= kMaximum) {
        out += "=> not ok (skipped)\n";
        return out;
    }
    for (int32_t i = 0; i < kEntries; ++i) {
        if (tolerances.At(i) > 0) {
            HLString line;
            line.Format("%s = %.1f (%.1f)\n", kLabels[i], values.At(i), tolerances.At(i));
            out += line;
        }
    }
    out += tolerances.At(kMaximum) >= values.At(kMaximum) ? "=> ok\n" : "=> not ok\n";
    return out;
}

HLMatrix& HLMakeBlendGrid(HLMatrix& out, const HLVector& start, const HLVector& axis1, int32_t count1,
                          const HLVector& axis2, int32_t count2, const HLVector& axis3, int32_t count3)
{
    const int32_t c1 = std::max(count1, 1);
    const int32_t c2 = std::max(count2, 1);
    const int32_t c3 = std::max(count3, 1);
    out = HLMatrix(start.GetDim(), c1 * c2 * c3, start.GetColorType());
    auto share = [](int32_t k, int32_t n) { return k > 0 ? static_cast<double>(k) / (n - 1) : 0.0; };
    HLVector colour = start;
    for (int32_t f = 0; f < c1; ++f) {
        for (int32_t i = 0; i < c2; ++i) {
            for (int32_t j = 0; j < c3; ++j) {
                for (int32_t ch = 0; ch < start.GetDim(); ++ch) {
                    colour[ch] = start.At(ch) + share(f, c1) * axis1.At(ch) + share(i, c2) * axis2.At(ch) +
                                 share(j, c3) * axis3.At(ch);
                }
                out.SetCol((f * c2 + i) * c3 + j, colour);
            }
        }
    }
    return out;
}

int32_t HLResolveAutoExceptionFlags(int32_t flags, int32_t accepted, int32_t rejected)
{
    using namespace HLExceptionFlags;
    int32_t r = (flags & kAutoOn) ? flags | accepted : flags;
    if (!(flags & kAutoOff))
        return r;
    if (r & kPurePrimaries)
        r |= kPureC | kPureM | kPureY;
    if (r & kPureSecondaries)
        r |= kPureMY | kPureCY | kPureCM;
    return r & ~rejected;
}
