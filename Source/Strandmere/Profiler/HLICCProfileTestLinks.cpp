// The device-link tests of HLICCProfileTest: how much ink a saving link saves and where it adds
// ink, whether a link keeps the colours its exception rules protect and its total ink limit, and
// whether a channel-reducing link passes the kept channels unchanged.
#include <algorithm>
#include <cmath>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLStatistic.h"
#include "Strandmere/Profiler/HLICCProfileTest.h"

namespace HLICCProfileTestLinksLocal {

constexpr const char* kSaveInk = "Save Ink ";
constexpr const char* kPurity = "Device Link Purity ";
// Below this an increase or a deviation is taken for rounding of the link's table.
constexpr double kTolerance = 0.01;
constexpr int32_t kBlack = 3;

// Exception bits of the stored "DLExceptions" that make a preservation check count.
constexpr int32_t kKeepBlack100 = 1;
constexpr int32_t kKeepPrimaries = 32;
constexpr int32_t kKeepWhiteAndGray = 128;
constexpr int32_t kKeepDuplex = 256;
constexpr int32_t kKeepTriplex = 512;
constexpr int32_t kKeepInk400 = 1024;
constexpr int32_t kKeepSecondaries = 4096;

// One number; a value that rounds to zero at the printed precision loses its minus sign, so a
// link's 16-bit rounding does not show as a negative saving.
HLString Number(const char* format, double value)
{
    HLString text;
    text.Format(format, value);
    const char* chars = text.GetCString();
    if (chars[0] == '-' && !std::any_of(chars, chars + text.GetLength(), [](char c) { return c >= '1' && c <= '9'; }))
        return text.Mid(1);
    return text;
}

HLString Values(const HLVector& color)
{
    return color.ToString("%.0f", " ");
}

double ChannelSum(const HLMatrix& m, int32_t column, int32_t rows)
{
    double sum = 0;
    for (int32_t i = 0; i < rows; ++i)
        sum += m.Get(i, column);
    return sum;
}

// A record built complete with its tag and display name, attached under its key; the caller
// sets its texts and verdict by that name.
HLDataBase* NewRecord(HLTestResult& results, const HLString& key, const HLString& name, const char* tagName)
{
    HLObjectPtr<HLDataBase> record(new HLDataBase(), true);
    record->SetString("TagName", tagName);
    record->SetString("Name", name);
    results.SetTest(key, record.Get(), false);
    return results.GetTest(key);
}

void SetColorValues(HLDataBase& record, const HLVector& color)
{
    record.SetString("ColorValues/Vector", HLFormatColor(color));
    record.SetString("ColorValues/ColorSpace", HLColorSpaceName(color.GetColorType()));
}

// The "Values/" entry without a failing colour, else the failing check's name, value and colour.
void SetVerdictValues(HLDataBase& record, const char* valueKey, const HLString& value, const HLVector* color)
{
    if (!color) {
        record.SetString(HLString("Values/") + valueKey, value);
        return;
    }
    record.SetString("ColorValues/Result/Name", valueKey);
    record.SetString("ColorValues/Result/Value", value);
    SetColorValues(record, *color);
}

HLMatrix Apply(HLTrafo* trafo, const HLMatrix& colors)
{
    return trafo->DoTrafoMatrix(colors, nullptr);
}

void RecordError(HLTestResult& results, const HLString& name, const HLError& error)
{
    results.SetSuccess(name, false);
    results.SetErrorText(name, error.GetText());
}

// ---- Save ink ----

void RecordSavedAmount(HLTestResult& results, const HLMatrix& inputs, const HLMatrix& outputs, double minimal)
{
    const int32_t rows = inputs.GetHeight(), n = inputs.GetWidth();
    HLVector saving(rows);
    double totalIn = 0, totalSaving = 0;
    for (int32_t i = 0; i < rows; ++i) {
        double in = 0, out = 0;
        for (int32_t j = 0; j < n; ++j) {
            in += inputs.Get(i, j);
            out += outputs.Get(i, j);
        }
        const double avgIn = n > 0 ? in / n : 0, avgOut = n > 0 ? out / n : 0;
        saving[i] = avgIn - avgOut;
        totalIn += avgIn;
        totalSaving += saving.At(i);
    }
    // Inputs without any ink have nothing to save: the shares are 0, not a division by zero.
    const auto share = [totalIn](double value) { return totalIn > 0 ? 100 * value / totalIn : 0.0; };

    const HLString amountName = HLString(kSaveInk) + "amount";
    HLDataBase* amount = NewRecord(results, "SaveInkAmount", amountName, "SaveInkAmount");
    amount->SetString("Values/Total", Number("%.2f%%", share(totalSaving)));
    results.SetResultText(amountName, Number("%.1f%%", share(totalSaving)));
    // A link sampled into a 16-bit table saves a trace below zero where it keeps the colours:
    // within the rounding it still saves nothing.
    results.SetSuccess(amountName, minimal <= totalSaving + kTolerance);

    const HLString perChannelName = HLString(kSaveInk) + "amount per channel";
    HLDataBase* perChannel = NewRecord(results, "SaveInkAmountPerChannel", perChannelName, "SaveInkAmount");
    HLString text;
    for (int32_t i = 0; i < rows; ++i) {
        const HLString channel = HLChannelName(inputs.GetColorType(), i, 1);
        perChannel->SetString(HLString("PerChannelInfo/PerChannel/") + channel, Number("%.2f%%", share(saving.At(i))));
        text += channel + ": " + Number("%.1f%% ", share(saving.At(i)));
    }
    results.SetResultText(perChannelName, text);
}

// The samples whose ink over the first rows grows by more than the tolerance get the mark; the
// answer is the one that grows most (-1 for none) and its increase.
int32_t ScanIncrease(const HLMatrix& inputs, const HLMatrix& outputs, int32_t rows, double mark, HLMatrix& marks,
                     double* increase)
{
    int32_t worst = -1;
    *increase = 0;
    for (int32_t j = 0; j < inputs.GetWidth(); ++j) {
        const double in = ChannelSum(inputs, j, rows), out = ChannelSum(outputs, j, rows);
        if (out > in + kTolerance) {
            marks.GetRef(0, j) += mark;
            if (out - in > *increase) {
                *increase = out - in;
                worst = j;
            }
        }
    }
    return worst;
}

void RecordIncrease(HLTestResult& results, const HLMatrix& inputs, const HLMatrix& outputs, bool chromatic,
                    HLMatrix& marks)
{
    const int32_t rows = chromatic ? std::min(3, inputs.GetHeight()) : inputs.GetHeight();
    double increase = 0;
    const int32_t worst = ScanIncrease(inputs, outputs, rows, chromatic ? 10 : 20, marks, &increase);
    const char* valueKey = chromatic ? "CMYIncrease" : "TACIncrease";
    const HLString name = HLString(kSaveInk) + (chromatic ? "Failure (CMY-Max)" : "Failure (TAC-Max)");
    HLDataBase* record =
        NewRecord(results, chromatic ? "SaveInkFailureCMYMax" : "SaveInkFailureTACMax", name, "SaveInkFailure");
    if (worst < 0) {
        SetVerdictValues(*record, valueKey, Number("%.2f", 0), nullptr);
        results.SetResultText(name, "0.0");
        return;
    }
    const HLVector color = inputs.GetCol(worst);
    SetVerdictValues(*record, valueKey, Number("%.2f", increase), &color);
    results.SetResultText(name, chromatic ? Number("CMY increase (%.1f%%) at ", increase) + Values(color)
                                          : Number("TAC increase (%.1f%%) at ", increase) + HLFormatColor(color));
}

// The average and, with a sample, the maximum distance of the two Lab sets as records.
void RecordReferenceError(HLTestResult& results, const HLMatrix& labIn, const HLMatrix& labOut,
                          const HLMatrix& inputs, bool inTAC)
{
    const HLStatistic statistic = ColumnDistanceStatistic(labIn, labOut);
    const HLString suffix = inTAC ? "InTAC" : "";
    const HLString words = inTAC ? " in TAC" : "";
    const HLString averageName = HLString(kSaveInk) + "average error to reference" + words;
    HLDataBase* average =
        NewRecord(results, HLString("SaveInkAverageErrorToReference") + suffix, averageName, "SaveInkError");
    average->SetDouble(HLString("Values/AverageToReference") + suffix, statistic.GetMean());
    results.SetResultText(averageName, Number("%.2f dE", statistic.GetMean()));
    if (statistic.GetCount() < 1)
        return;
    const HLString maximumName = HLString(kSaveInk) + "maximum error to reference" + words;
    HLDataBase* maximum =
        NewRecord(results, HLString("SaveInkMaximumErrorToReference") + suffix, maximumName, "SaveInkError");
    const HLVector color = inputs.GetCol(statistic.GetMaxIndex());
    maximum->SetString("ColorValues/Result/Name", HLString("MaximumToReference") + suffix);
    maximum->SetDouble("ColorValues/Result/Value", statistic.GetMax());
    SetColorValues(*maximum, color);
    results.SetResultText(maximumName, Number("%.2f dE", statistic.GetMax()) + " (at " + HLFormatColor(color) + ")");
}

// The saved colours against the originals through the reference profile, over all samples and
// over those within its total ink limit.
void RecordReferenceErrors(HLTestResult& results, HLICCProfile& reference, const HLMatrix& inputs,
                           const HLMatrix& outputs)
{
    HLObjectPtr<HLTrafo> trafo(reference.CreateDeviceToPCSTrafo(3, kHLLinkNoTable, nullptr), true);
    if (!trafo.Get())
        return;
    const HLMatrix labIn = HLColorConvertMatrix(HLColorTypes::kLab, Apply(trafo.Get(), inputs));
    const HLMatrix labOut = HLColorConvertMatrix(HLColorTypes::kLab, Apply(trafo.Get(), outputs));
    RecordReferenceError(results, labIn, labOut, inputs, false);

    double tac = 0;
    reference.GetDeviceBlack(0, &tac);
    HLArray<int32_t> kept;
    for (int32_t j = 0; j < inputs.GetWidth(); ++j)
        if (ChannelSum(inputs, j, inputs.GetHeight()) <= tac)
            kept.Add(j);
    const auto keep = [&kept](const HLMatrix& m) {
        HLMatrix out(m.GetHeight(), kept.GetCount(), m.GetColorType());
        for (int32_t k = 0; k < kept.GetCount(); ++k)
            out.SetCol(k, m.GetCol(kept[k]));
        return out;
    };
    RecordReferenceError(results, keep(labIn), keep(labOut), keep(inputs), true);
}

// Five applications of the link in a row, each compared with the colours before it.
void RecordRepeatedChange(HLTestResult& results, HLTrafo* link, const HLMatrix& inputs)
{
    HLMatrix prev = inputs;
    for (int32_t k = 1; k <= 5; ++k) {
        const HLMatrix next = Apply(link, prev);
        const HLStatistic statistic = ColumnDistanceStatistic(prev, next);
        HLString key = "SaveInkChange", name = HLString(kSaveInk) + "Ink-Change";
        if (k > 1) {
            key.Format("SaveInkChange%d", static_cast<int>(k));
            name.Format("%sInk-Change-%d", kSaveInk, static_cast<int>(k));
        }
        HLDataBase* record = NewRecord(results, key, name, "SaveInkChange");
        record->SetString("Values/Average", Number("%.2f", statistic.GetMean()));
        record->SetString("Values/Maximum", Number("%.2f", statistic.GetMax()));
        record->SetString("Values/Sigma", Number("%.2f", statistic.GetStdDev()));
        record->SetLong("Iteration", k);
        results.SetResultText(name, Number("%.1f%% / ", statistic.GetMean()) +
                                        Number("%.1f%% / ", statistic.GetMax()) +
                                        Number("%.1f%%, Avg/Max/Sigma", statistic.GetStdDev()));
        prev = next;
    }
}

// ---- Purity ----

int32_t CountNonZeroChannels(const HLVector& c)
{
    int32_t count = 0;
    for (int32_t i = 0; i < c.GetDim(); ++i)
        count += c.At(i) != 0;
    return count;
}

bool IsPurePrimaryColor(const HLVector& c)
{
    return CountNonZeroChannels(c) <= 1 && c.At(kBlack) == 0;
}

bool IsPureSecondaryColor(const HLVector& c)
{
    return CountNonZeroChannels(c) <= 2 && c.At(kBlack) == 0;
}

bool IsDuplexPatch(const HLVector& c)
{
    const int32_t n = CountNonZeroChannels(c);
    return n <= 1 || (n == 2 && c.At(kBlack) > 0);
}

bool IsTriplexPatch(const HLVector& c)
{
    const int32_t n = CountNonZeroChannels(c);
    return n <= 2 || (n == 3 && c.At(kBlack) > 0);
}

double MaxInZeroChannels(const HLVector& output, const HLVector& input)
{
    double largest = 0;
    bool any = false;
    for (int32_t i = 0; i < input.GetDim() && i < output.GetDim(); ++i)
        if (input.At(i) == 0) {
            largest = any ? std::max(largest, output.At(i)) : output.At(i);
            any = true;
        }
    return largest;
}

double MaxOfCMY(const HLVector& c)
{
    return std::max({c.At(0), c.At(1), c.At(2)});
}

struct HLFinding
{
    int32_t sample = -1;
    double deviation = 0;

    // Keeps the sample when its deviation is the largest so far.
    void Larger(int32_t s, double d)
    {
        if (d > deviation) {
            sample = s;
            deviation = d;
        }
    }
    void Last(int32_t s, double d)
    {
        sample = s;
        deviation = d;
    }
};

struct HLPurityScan
{
    HLFinding black100, ink400, white, gray, duplex, triplex, primary, secondary;
};

HLPurityScan ScanPurity(const HLMatrix& inputs, const HLMatrix& outputs, bool bothCMYK)
{
    using HLColorTypes::kCMYK;
    HLPurityScan scan;
    for (int32_t s = 0; s < inputs.GetWidth(); ++s) {
        const HLVector x = inputs.GetCol(s), y = outputs.GetCol(s);
        const HLVector p = HLColorConvert(kCMYK, x), q = HLColorConvert(kCMYK, y);
        if (bothCMYK) {
            if (MaxOfCMY(x) <= 0 && x.At(kBlack) == 100 && (MaxOfCMY(y) > 0 || y.At(kBlack) != 100))
                scan.black100.Last(s, 0);
            if (x.Sum() == 400 && y.Sum() != 400)
                scan.ink400.Last(s, 0);
        }
        bool paper = true, inked = false;
        for (int32_t i = 0; i < 4; ++i) {
            paper = paper && p.At(i) <= 0;
            inked = inked || q.At(i) > 0;
        }
        if (scan.white.sample < 0 && paper && inked)
            scan.white.Last(s, 0);
        if (MaxOfCMY(p) <= 0)
            scan.gray.Larger(s, MaxOfCMY(q));
        int32_t newInks = 0;
        for (int32_t i = 0; i < 4; ++i)
            newInks += p.At(i) == 0 && q.At(i) > 0;
        if (newInks == 0)
            continue;
        const double added = MaxInZeroChannels(q, p);
        if (IsPurePrimaryColor(p))
            scan.primary.Larger(s, added);
        if (IsPureSecondaryColor(p) && (CountNonZeroChannels(q) > 2 || q.At(kBlack) != 0))
            scan.secondary.Last(s, added);
        if (bothCMYK) {
            if (IsDuplexPatch(p) && !IsDuplexPatch(q))
                scan.duplex.Last(s, added);
            if (IsTriplexPatch(p) && !IsTriplexPatch(q))
                scan.triplex.Last(s, added);
        }
    }
    return scan;
}

// A check whose failing output colour is shown: 100% black, white and 400% ink.
void RecordOutputCheck(HLTestResult& results, const char* key, const char* words, const char* valueKey,
                       const HLFinding& finding, const HLMatrix& outputs, const HLString& failText, bool counts)
{
    const HLString name = HLString("Preserves ") + words;
    HLDataBase* record = NewRecord(results, key, name, "Preservation");
    if (finding.sample < 0) {
        SetVerdictValues(*record, valueKey, "YES", nullptr);
        results.SetResultText(name, "YES");
    } else {
        const HLVector color = outputs.GetCol(finding.sample);
        SetVerdictValues(*record, valueKey, "NO", &color);
        results.SetResultText(name, failText);
    }
    results.SetSuccess(name, finding.sample < 0 || !counts);
}

HLString Becomes(const char* what, const HLFinding& finding, const HLMatrix& outputs)
{
    if (finding.sample < 0)
        return HLString();
    return HLString("NO (") + what + " becomes " + HLFormatColor(outputs.GetCol(finding.sample)) + ")";
}

}  // namespace HLICCProfileTestLinksLocal

// The finding of one preservation check and its record.
struct HLPreservationCheck
{
    HLString name;
    HLString tagName;
    HLString valueKey;
    int32_t worstSample = -1;
    double deviation = 0;
    HLMatrix inputs;
    HLMatrix outputs;

    void Record(HLTestResult& results, const HLString& key, bool counts) const
    {
        using namespace HLICCProfileTestLinksLocal;
        HLDataBase* record = NewRecord(results, key, name, tagName.GetCString());
        if (worstSample < 0) {
            SetVerdictValues(*record, valueKey.GetCString(), "YES", nullptr);
        } else {
            const HLVector color = inputs.GetCol(worstSample);
            SetVerdictValues(*record, valueKey.GetCString(), "NO", &color);
            record->SetString("ColorValues/MaximumDeviation", Number("%.2f", deviation));
        }
        results.SetResultText(name, FormatPreservationVerdict(deviation, worstSample, inputs));
        results.SetSuccess(name, worstSample < 0 || !counts);
    }
};

HLString FormatPreservationVerdict(double deviation, int32_t worstSample, const HLMatrix& inputs)
{
    using namespace HLICCProfileTestLinksLocal;
    if (worstSample < 0 || deviation < kTolerance)
        return "YES";
    return HLString("NO (") + Number("maximum deviation: %.1f", deviation) + " at " +
           Values(inputs.GetCol(worstSample)) + ")";
}

HLString HLSameFileEndProfile(const HLICCProfile* link)
{
    bool sourceFound = false, destinationFound = false;
    const HLString source = HLGetDeviceLinkEndProfile(link, false, false, &sourceFound);
    const HLString destination = HLGetDeviceLinkEndProfile(link, true, false, &destinationFound);
    if (!sourceFound || !destinationFound)
        return HLString();
    return HLFileSpec(source).GetFileName() == HLFileSpec(destination).GetFileName() ? source : HLString();
}

bool HLICCProfileTest::TestSaveInk(int32_t intent)
{
    using namespace HLICCProfileTestLinksLocal;
    try {
        ClearResultColors();
        const HLMatrix inputs = MakeTestColors();
        HLObjectPtr<HLTrafo> link(profile_->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
        const HLMatrix outputs = Apply(link.Get(), inputs);
        // The savings compare channel by channel: a link into another space has none to compare.
        if (outputs.GetHeight() != inputs.GetHeight() || outputs.GetWidth() != inputs.GetWidth())
            HLRaise(DimMismatch, nullptr, kSource, 201);
        HLMatrix marks(inputs.GetHeight(), inputs.GetWidth(), HLColorTypes::kGray);
        marks.Fill(0);

        RecordSavedAmount(results_, inputs, outputs, options_.GetDouble("SaveInkMininalAmount", 0));
        RecordIncrease(results_, inputs, outputs, true, marks);
        RecordIncrease(results_, inputs, outputs, false, marks);

        if (!referenceSpec_.HasFileName()) {
            const HLString source = HLSameFileEndProfile(profile_.Get());
            if (!source.IsEmpty())
                SetReferenceProfile(HLFileSpec(source));
        }
        if (referenceSpec_.HasFileName()) {
            try {
                RecordReferenceErrors(results_, reference_, inputs, outputs);
            } catch (const HLError&) {
                // A reference that cannot judge the colours leaves the records it wrote.
            }
        }
        if (HLGetGlobalBool("ICCProfileTestSaveInkIterate", false, false))
            RecordRepeatedChange(results_, link.Get(), inputs);
        SetResultColors(inputs, marks);
    } catch (const HLError& error) {
        RecordError(results_, kSaveInk, error);
    }
    return false;
}

bool HLICCProfileTest::TestDeviceLinkPurity(int32_t intent)
{
    using namespace HLICCProfileTestLinksLocal;
    using HLColorTypes::kCMYK;
    try {
        ClearResultColors();
        const HLColorType source = HLNormalizeColorSpaceSignature(profile_->GetColorSpace());
        const HLColorType destination = HLNormalizeColorSpaceSignature(profile_->GetPCS());
        const HLMatrix inputs = MakeTestColors();
        HLObjectPtr<HLTrafo> link(profile_->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
        const HLMatrix outputs = Apply(link.Get(), inputs);
        const HLPurityScan scan = ScanPurity(inputs, outputs, source == kCMYK && destination == kCMYK);
        const int32_t exceptions = stored_.GetLong("DLExceptions", 0);
        const auto counts = [exceptions](int32_t bit) { return (exceptions & bit) != 0; };

        if (source == kCMYK)
            RecordOutputCheck(results_, "Preserves100PctBlack", "100% black", "Black100Pct", scan.black100, outputs,
                              Becomes("100% black", scan.black100, outputs), counts(kKeepBlack100));
        RecordOutputCheck(results_, "PreservesWhite", "white", "White", scan.white, outputs,
                          Becomes("white", scan.white, outputs), counts(kKeepWhiteAndGray));

        if (destination == source) {
            const struct
            {
                const char* key;
                const char* words;
                const char* valueKey;
                const HLFinding& finding;
                int32_t bit;
                bool cmykOnly;
            } checks[] = {
                {"PreservesGray", "gray", "Gray", scan.gray, kKeepWhiteAndGray, false},
                {"PreservesDuplexColors", "duplex colors", "DuplexColors", scan.duplex, kKeepDuplex, true},
                {"PreservesTriplexColors", "triplex colors", "TriplexColors", scan.triplex, kKeepTriplex, true},
                {"PreservesPrimaryColors", "primary colors", "PrimaryColors", scan.primary, kKeepPrimaries, false},
                {"PreservesSecondaryColors", "secondary colors", "SecondaryColors", scan.secondary, kKeepSecondaries,
                 false},
            };
            for (const auto& c : checks) {
                if (c.cmykOnly && source != kCMYK)
                    continue;
                const HLPreservationCheck check{HLString("Preserves ") + c.words, "Preservation", c.valueKey,
                                                c.finding.sample, c.finding.deviation, inputs, outputs};
                check.Record(results_, c.key, counts(c.bit));
            }
            if (source == kCMYK) {
                HLString failText;
                if (scan.ink400.sample >= 0) {
                    const HLVector x = inputs.GetCol(scan.ink400.sample), y = outputs.GetCol(scan.ink400.sample);
                    double difference = 0;
                    for (int32_t i = 0; i < x.GetDim() && i < y.GetDim(); ++i)
                        difference += std::fabs(x.At(i) - y.At(i));
                    failText = HLString("NO (deviation: ") + Number("%.1f%%", difference) + ")";
                }
                RecordOutputCheck(results_, "Preserves400PctInk", "400% ink", "Ink400Pct", scan.ink400, outputs,
                                  failText, counts(kKeepInk400));
            }
        }

        if (HLIsInkColorType(destination)) {
            HLVector maxima(outputs.GetHeight(), outputs.GetColorType());
            double maxTotal = 0;
            for (int32_t j = 0; j < outputs.GetWidth(); ++j) {
                for (int32_t i = 0; i < outputs.GetHeight(); ++i)
                    maxima[i] = j == 0 ? outputs.Get(i, j) : std::max(maxima.At(i), outputs.Get(i, j));
                const double total = ChannelSum(outputs, j, outputs.GetHeight());
                maxTotal = j == 0 ? total : std::max(maxTotal, total);
            }
            double limit = stored_.GetDouble("InkTotal", 100.0 * HLColorTypeChannels(inputs.GetColorType()));
            if (counts(kKeepInk400))
                limit = 400;
            const bool within = maxTotal <= limit + kTolerance;
            HLDataBase* total = NewRecord(results_, "TotalInk", "Total ink", "TotalInk");
            total->SetString("Values/Sum", Number("%.2f", maxTotal));
            if (!within)
                total->SetString("Values/Result", "Failed");
            results_.SetResultText("Total ink", Number("%.1f%%", maxTotal));
            results_.SetSuccess("Total ink", within);

            HLDataBase* perChannel =
                NewRecord(results_, "MaximumInkPerChannel", "Maximum ink per channel", "MaximumInkPerChannel");
            SetColorValues(*perChannel, maxima);
            results_.SetResultText("Maximum ink per channel", HLFormatColor(maxima));
        }
    } catch (const HLError& error) {
        RecordError(results_, kPurity, error);
    }
    return false;
}

bool HLICCProfileTest::TestMergeDeviceLink()
{
    using namespace HLICCProfileTestLinksLocal;
    const HLString key = BeginTest(22, 0);
    try {
        const HLColorType source = HLNormalizeColorSpaceSignature(profile_->GetColorSpace());
        const HLColorType destination = HLNormalizeColorSpaceSignature(profile_->GetPCS());
        const int32_t nSrc = HLColorTypeChannels(source), nDst = HLColorTypeChannels(destination);
        ClearResultColors();
        if (nDst >= nSrc)
            return true;
        HLObjectPtr<HLTrafo> link(profile_->CreateDeviceToPCSTrafo(0, kHLLinkNoTable, nullptr), true);
        HLMatrix grid = HLGenerateGridChart(source, 11);
        for (int32_t j = 0; j < grid.GetWidth(); ++j)
            for (int32_t i = nDst; i < nSrc; ++i)
                grid.GetRef(i, j) = 0;
        HLMatrix out = Apply(link.Get(), grid);
        if (destination == HLColorTypes::kRGB)
            for (int32_t j = 0; j < out.GetWidth(); ++j)
                for (int32_t i = 0; i < nDst; ++i)
                    out.GetRef(i, j) *= 100.0 / 255.0;
        HLObjectPtr<HLSetColorTypeTrafo> relabel(new HLSetColorTypeTrafo(destination, source), true);
        const HLMatrix kept = Apply(relabel.Get(), out);
        const HLStatistic statistic = ColumnDistanceStatistic(grid, kept);
        results_.SetSuccess(key, statistic.GetMean() <= kTolerance && statistic.GetMax() <= kTolerance);
        SetResultColors(grid, kept);
    } catch (const HLError& error) {
        RecordError(results_, key, error);
    }
    return true;
}
