#include "HLColor/MeasCo/HLColorChart.h"

#include <cmath>
#include <tinyxml.h>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLDensity.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLCSCFormat.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLColor/HLChannelNames.h"
#include "HLCore/HLError.h"
#include "HLTools/HLTinyXMLWriter.h"

namespace HLColorChartLocal {

constexpr const char* kSource = HLColorChart::kSource;

HLString FormatValues(const HLVector& color)
{
    HLString out, number;
    for (int32_t i = 0; i < color.GetDim(); ++i)
        out += number.Format("%f ", color.Get(i));
    return out.Trim(" ", false, true);
}

// The entry of a channel: the exported key first, the derived one when that is empty.
HLString ChannelInfoText(const HLDataBase* db, int32_t channel)
{
    if (!db)
        return HLString();
    HLString key;
    key.Format("ChannelInfo%d", static_cast<int>(channel));
    HLString text = db->GetString(key);
    if (text.IsEmpty())
        text = db->GetString("." + key);
    return text;
}

int32_t NearestColumnSquared(const HLMatrix& m, const HLVector& v, double& best)
{
    best = -1;
    int32_t index = -1;
    int32_t h = std::min(m.GetHeight(), v.GetDim());
    for (int32_t c = 0; c < m.GetWidth(); ++c) {
        double d = 0;
        for (int32_t r = 0; r < h; ++r) {
            double x = m.GetUnchecked(r, c) - v.Get(r);
            d += x * x;
        }
        if (index < 0 || d < best) {
            best = d;
            index = c;
        }
    }
    return index;
}

bool NameAt(const HLArray<HLString>& names, int32_t index, const char* name)
{
    for (int32_t i = 0; i < names.GetCount(); ++i)
        if (names.GetAt(i) == name)
            return i == index;
    return false;
}

}  // namespace HLColorChartLocal

// ---- free functions ---------------------------------------------------------------------------

HLString HLSampleKey(int32_t kind, int32_t sample)
{
    HLString key;
    switch (kind) {
    case kHLSampleID: return key.Format("SAMPLE_ID/%d", static_cast<int>(sample));
    case kHLSampleName: return key.Format("SAMPLE_NAME/%d", static_cast<int>(sample));
    case kHLSampleLoc: return key.Format("SAMPLE_LOC/%d", static_cast<int>(sample));
    case kHLSampleGUID: return key.Format(".CxF/Objects/%d/GUID", static_cast<int>(sample));
    case kHLSampleTint: return ".CxF/SpotInk/" + HLSampleKey(kHLSampleID, sample) + "/TintLevel";
    case kHLSampleBackground: return ".CxF/SpotInk/" + HLSampleKey(kHLSampleID, sample) + "/Background";
    default: return HLString();
    }
}

HLString HLChartKeywordName(int32_t code)
{
    static const char* const kNames[] = {"LGOROWLENGTH",   "INSTRUMENT",           "INSTRUMENTATION",
                                         "PURPOSE",        "HLORIENTATION",        "REFERENCE_PROFILE",
                                         "CREATED",        "ORIGINATOR",           "FILE_DESCRIPTOR",
                                         "FILTER",         "POLARIZATION",         "MEASUREMENT_GEOMETRY",
                                         "WEIGHTING_FUNCTION", "OBSERVER_ANGLE",   "MEASUREMENT_SOURCE"};
    if (code >= 1 && code <= 15)
        return kNames[code - 1];
    switch (code) {
    case 256: return ".CxF/ColorSpec/Current/MeasurementSpec/MeasurementType";
    case 257: return ".CxF/ColorSpec/Current/MeasurementSpec/Device/DeviceIllumination";
    case 258: return ".CxF/ColorSpec/Current/MeasurementSpec/GeometryChoice/SingleAngle/SingleAngleConfiguration";
    default: HLRaise(ArgErr, "unknown keyword code", HLColorChartLocal::kSource, 100);
    }
}

int32_t HLDefaultChartLayout(int32_t n)
{
    static const int32_t kFixed[][2] = {{41, -41},  {42, -42},  {45, -45},  {46, -23},  {47, -47},  {54, -27},
                                        {62, -31},  {72, -24},  {90, -30},  {150, -25}, {224, 16},  {288, 18},
                                        {300, -25}, {323, 17},  {364, 52},  {450, 25},  {500, 25},  {728, 52},
                                        {750, 25},  {1275, 25}, {1757, 33}, {2200, 50}, {2214, 27}};
    if (n <= 3)
        return 1;
    for (const auto& f : kFixed)
        if (f[0] == n)
            return f[1];
    int32_t l;
    if (n <= 25)
        l = n % 3 == 0 ? -(n / 3) : n % 2 == 0 ? -(n / 2) : -n;
    else if (n <= 50)
        l = n % 2 == 0 ? -(n / 2) : n % 3 == 0 ? -(n / 3) : -((n + 1) / 2);
    else if (n <= 75)
        l = n % 3 == 0 ? -(n / 3) : n % 4 == 0 ? -(n / 4) : -((n + 2) / 3);
    else if (n <= 149)
        l = n % 4 == 0 ? -(n / 4) : n % 5 == 0 ? -(n / 5) : -((n + 3) / 4);
    else {
        int32_t s = static_cast<int32_t>(std::sqrt(static_cast<double>(n) + 1));
        l = s;
        for (int32_t d = s; d > s / 2; --d) {
            if (n % d == 0) {
                l = d;
                break;
            }
        }
    }
    return l == 0 ? 1 : l;
}

void HLChartLayoutSize(int32_t& rows, int32_t& columns, int32_t n, int32_t l)
{
    rows = columns = 0;
    if (n <= 0)
        return;
    if (l == 0)
        l = HLDefaultChartLayout(n);
    l = std::max(-n, std::min(n, l));
    if (l > 0) {
        columns = l;
        rows = (n + l - 1) / l;
    } else {
        rows = -l;
        columns = (n - l - 1) / (-l);
    }
}

void HLChartPatchPosition(int32_t& row, int32_t& column, int32_t k, int32_t n, int32_t l)
{
    if (l == 0)
        l = HLDefaultChartLayout(n);
    int32_t rows = 0, columns = 0;
    HLChartLayoutSize(rows, columns, n, l);
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (l > 0) {
        row = k / columns;
        column = k % columns;
    } else {
        row = k % rows;
        column = k / rows;
    }
}

void HLRemoveSampleKeysFrom(HLDataBase* db, int32_t n)
{
    if (!db)
        return;
    static const char* const kLevels[] = {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC"};
    for (const char* name : kLevels) {
        HLDataBase* level = db->FindSubDataBase(name);
        if (!level || level->GetCount() <= n)
            continue;
        for (int32_t i = level->GetCount() - 1; i >= 0; --i)
            if (level->GetKeyAt(i).ToLong() >= n)
                level->RemoveAt(i);
    }
}

HLString HLGetIndexedValue(const HLDataBase* db, int32_t index, const HLString& base)
{
    if (!db)
        return HLString();
    HLString key;
    return db->GetString(key.Format("%s/%d", base.GetCString(), static_cast<int>(index)));
}

void HLSetIndexedValue(HLDataBase* db, int32_t index, const HLString& base, const HLString& value)
{
    if (!db)
        return;
    HLString key;
    db->SetString(key.Format("%s/%d", base.GetCString(), static_cast<int>(index)), value);
}

bool HLIsStandardCGATSKeyword(const HLString& keyword)
{
    static const char* const kKeywords[] = {
        "originator", "file_descriptor", "created",  "instrumentation", "measurement_source", "measurement_geometry",
        "polarization", "print_conditions", "sample_backing", "filter", "weighting_function",
        "computational_parameter", "manufacturer", "material", "target_type", "colorant", "prod_date", "serial",
        "processcolor_id", "spot_id", "copyright", "keyword", "data_format_identifier", "table_descriptor",
        "table_name"};
    HLString lower = keyword.ToLower();
    for (const char* k : kKeywords)
        if (lower == k)
            return true;
    return false;
}

HLString HLCGATSKeywordCase(const HLString& keyword)
{
    return HLIsStandardCGATSKeyword(keyword) ? keyword.ToUpper() : keyword;
}

void HLSetChannelInfo(HLDataBase* db, int32_t channel, const HLString& name, const HLVector& color,
                      HLColorType deviceType, int32_t flags)
{
    if (!db)
        HLRaise(ArgErr, nullptr, HLColorChartLocal::kSource, 200);
    HLString key;
    key.Format("ChannelInfo%d", static_cast<int>(channel));
    if ((flags & 1) && !db->Contains(key))
        key = "." + key;
    else
        db->Remove("." + key);
    HLString spotKey;
    if (HLIsMultiColorType(deviceType)) {
        if (HLColorTypeChannels(deviceType) == 1)
            spotKey = "SPOT_ID/1";
        else
            spotKey.Format("SPOT_ID/%d", static_cast<int>(channel + 1));
    }
    if (name.IsEmpty()) {
        db->Remove(key);
        if (!spotKey.IsEmpty()) {
            HLDataBase* level = db->FindSubDataBase("SPOT_ID");
            if (level)
                level->Remove(spotKey.Mid(8));
        }
        return;
    }
    HLString text;
    if (flags & 2) {
        text = name;
    } else if (!spotKey.IsEmpty()) {
        text = db->GetString(spotKey);
        if (text.IsEmpty())
            text = name;
    }
    if (!spotKey.IsEmpty())
        db->SetString(spotKey, text);
    db->SetString(key, text + "," + HLColorSpaceName(color.GetColorType()) + "," +
                           HLColorChartLocal::FormatValues(color));
}

HLString HLGetChannelInfoName(const HLDataBase* db, int32_t channel)
{
    HLString text = HLColorChartLocal::ChannelInfoText(db, channel);
    return text.GetTokenAt(0, false, ",;").Trim(" ");
}

HLVector HLGetChannelInfoColor(const HLDataBase* db, int32_t channel)
{
    HLString text = HLColorChartLocal::ChannelInfoText(db, channel);
    if (text.IsEmpty())
        return HLVector();
    HLArray<HLString> tokens;
    text.SplitAt(tokens, ',');
    if (tokens.GetCount() < 3)
        return HLVector();
    HLColorType type = HLColorTypeFromName(tokens.GetAt(1).Trim(" "));
    HLString values = tokens.GetAt(2).Trim(" ");
    HLArray<HLString> numbers;
    values.Split(numbers);
    HLVector color(numbers.GetCount(), type);
    for (int32_t i = 0; i < numbers.GetCount(); ++i)
        color.GetData()[i] = numbers.GetAt(i).ToDouble();
    return color;
}

HLSampleDescription HLDescribeSample(int32_t i, const HLMatrix& matrix, HLColorType target,
                                     const HLVector& reference, const HLDataBase* db)
{
    using namespace HLColorTypes;
    HLSampleDescription d;
    HLColorType type = matrix.GetColorType();
    if (i < 0 || i >= matrix.GetWidth()) {
        d.summary.Format("%d ", static_cast<int>(matrix.GetWidth()));
        d.summary += HLColorSpaceName(type) + " Patches";
        return d;
    }
    HLVector sample = matrix.GetCol(i);
    sample.SetColorType(type);
    d.number.Format("%d", static_cast<int>(i + 1));
    if (db)
        d.number = HLGetIndexedValue(db, i, "SAMPLE_ID").IsEmpty() ? d.number : HLGetIndexedValue(db, i, "SAMPLE_ID");
    d.space = HLColorSpaceName(type);
    if (HLIsSpectralColorType(type)) {
        if (target == kDENS) {
            int32_t standard = HLGetDensityStandard();
            HLVector black, lightest;
            HLFindWhiteAndBlack(matrix, black, lightest);
            HLVector density = HLReflectanceToDENS(HLColorConvert(kRefl, sample));
            HLVector paper = HLReflectanceToDENS(HLColorConvert(kRefl, lightest));
            for (int32_t k = 0; k < density.GetDim() && k < paper.GetDim(); ++k)
                density.GetData()[k] -= paper.Get(k);
            sample = density;
            d.space += HLString("/") + HLDensityStandardName(standard);
            if (standard == kHLMaximumDensity)
                d.values.Format("%.2f ", sample.Max());
        } else if (target != 0 && HLIsKnownColorType(target)) {
            sample = HLColorConvert(target, sample);
            d.space += "/" + HLColorSpaceName(target);
        } else {
            sample = HLColorConvert(kLab, sample);
            d.space += "/Lab";
            d.values = HLFormatColor(sample, nullptr, 0);
        }
    }
    for (int32_t c = 0; c < matrix.GetHeight(); ++c) {
        HLString name = HLGetChannelInfoName(db, c);
        if (name.IsEmpty())
            continue;
        if (!d.channels.IsEmpty())
            d.channels += ", ";
        d.channels += name;
    }
    if (d.values.IsEmpty())
        d.values = HLFormatColor(sample, nullptr, kHLFormatColorAligned);
    HLDataBase* spots = db ? db->FindSubDataBase(".CxF/SpotInk") : nullptr;
    if (spots) {
        HLString wanted = d.number.ReplaceChar('/', '_');
        for (int32_t e = 0; e < spots->GetCount(); ++e) {
            if (spots->GetKeyAt(e) != wanted)
                continue;
            HLDataBase* entry = spots->GetSubDataBaseAt(e);
            if (!entry)
                continue;
            d.name = entry->GetString("Attributes/Name");
            HLString tint = entry->GetString("TintLevel");
            if (!tint.IsEmpty())
                d.name += ": " + tint + "%";
            HLString background = entry->GetString("Background");
            if (!background.IsEmpty())
                d.name += " Background = " + background;
        }
    } else {
        d.name = HLGetIndexedValue(db, i, "SAMPLE_NAME");
    }
    HLColorType sampleType = sample.GetColorType();
    if (!d.name.IsEmpty() && HLIsInkColorType(sampleType) && sample.GetDim() == 1)
        d.space = "Percentage";
    if (sample.GetDim() > 1 && HLIsInkColorType(sampleType))
        d.coverage.Format("TAC=%.1f%%", sample.Sum());
    if (reference.GetDim() > 0) {
        HLColorType refType = reference.GetColorType();
        if (HLColorSpaceClassOf(sampleType) == kCIEClass && HLColorSpaceClassOf(refType) == kCIEClass)
            d.difference.Format("dE=%.1f", HLColorDifference(2).Distance(sample, reference));
        else if (sampleType == refType)
            d.difference.Format("d=%.1f", HLColorDifference(1).Distance(sample, reference));
    }
    return d;
}

HLString HLSampleText(int32_t i, const HLMatrix& matrix, const HLDataBase* db)
{
    HLSampleDescription d = HLDescribeSample(i, matrix, HLColorTypes::kLab, HLVector(), db);
    if (d.number.IsEmpty())
        return d.summary;
    HLString text = "Patch " + d.number;
    if (!d.name.IsEmpty())
        text += " (" + d.name + ")";
    text += ": ";
    if (!d.space.IsEmpty())
        text += d.space + " ";
    text += d.values;
    if (!d.coverage.IsEmpty() && d.values.CountTokens(false, " ") > 1)
        text += " (" + d.coverage + ")";
    return text;
}

HLMatrix HLNormalizeSpectralPercent(const HLMatrix& matrix)
{
    HLMatrix out = matrix;
    if (matrix.GetColorType() == HLColorTypes::kRefl && matrix.GetHeight() > 0 && matrix.GetWidth() > 0 &&
        matrix.GetRow(matrix.GetHeight() / 2).Max() > 5)
        out *= 0.01;
    return out;
}

int32_t HLFindNearestColor(const HLMatrix& matrix, const HLVector& color, double* distance, int32_t method)
{
    HLColorDifference difference(method);
    int32_t best = -1;
    double bestDistance = 0;
    for (int32_t c = 0; c < matrix.GetWidth(); ++c) {
        double d = difference.Distance(matrix.GetCol(c), color);
        if (best < 0 || d < bestDistance) {
            best = c;
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    if (distance)
        *distance = bestDistance;
    return best;
}

// ---- the chart --------------------------------------------------------------------------------

HLColorChart::HLColorChart() : keywords_(new HLDataBase(), true)
{
}

HLColorChart::HLColorChart(const HLMatrix& device, const HLMatrix& cie, const HLDataBase* keywords)
    : HLColorChart()
{
    if (keywords)
        MergeKeywords(keywords);
    AddData(device, false);
    AddData(cie, false);
}

HLColorChart::HLColorChart(const HLString& text) : HLColorChart()
{
    if (!text.IsEmpty())
        ReadText(text, 0);
}

HLColorChart::HLColorChart(const HLFileSpec& spec) : HLColorChart()
{
    if (spec.HasFileName())
        ReadFile(spec);
}

HLColorChart::HLColorChart(const HLColorChart& other)
    : HLObject(), data_(other.data_), keywords_(new HLDataBase(*other.keywords_), true), spec_(other.spec_),
      cxfSource_(other.cxfSource_.IsValid() ? new HLCxFReader(*other.cxfSource_) : nullptr, true)
{
}

HLColorChart::~HLColorChart() = default;

HLMatrix HLColorChart::GetDataAt(int32_t index) const
{
    if (index < 0 || index >= data_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 300);
    return data_.GetAt(index);
}

HLColorType HLColorChart::FindColorType(HLColorType t) const
{
    for (int32_t i = 0; i < data_.GetCount(); ++i) {
        HLColorType type = data_.GetAt(i).GetColorType();
        if (t == 0 || t == type || (HLIsColorSpaceClass(t) && HLColorSpaceClassOf(type) == t))
            return type;
    }
    return 0;
}

HLMatrix HLColorChart::GetData(uint32_t t) const
{
    using namespace HLColorTypes;
    int32_t n = data_.GetCount();
    if (t == 0 || t == kCIEClass) {
        if (FindColorType(kRefl) == kRefl)
            t = kRefl;
        else if (FindColorType(kLab) == kLab)
            t = kLab;
    }
    if (t == 0)
        t = FindColorType(kCIEClass);
    for (int32_t i = 0; i < n; ++i) {
        HLColorType type = data_.GetAt(i).GetColorType();
        if (t == 0 || type == t || (HLIsColorSpaceClass(t) && HLColorSpaceClassOf(type) == t))
            return data_.GetAt(i);
    }
    return HLMatrix();
}

void HLColorChart::AddData(const HLMatrix& matrix, bool replaceFamily)
{
    HLColorType type = matrix.GetColorType();
    if (type == 0)
        return;
    if (replaceFamily) {
        for (int32_t i = data_.GetCount() - 1; i >= 0; --i)
            if (HLSameColorSpaceClass(data_.GetAt(i).GetColorType(), type))
                data_.RemoveAt(i);
        AppendData(matrix);
        return;
    }
    for (int32_t i = 0; i < data_.GetCount(); ++i) {
        if (data_.GetAt(i).GetColorType() == type) {
            data_.SetAt(i, matrix);
            return;
        }
    }
    AppendData(matrix);
}

void HLColorChart::AppendData(const HLMatrix& matrix)
{
    data_.Add(matrix);
    DeriveChannelInfo();
    if (data_.GetCount() == 1) {
        int32_t layout = GetLayout(false);
        int32_t w = data_.GetAt(0).GetWidth();
        if (layout != 0 && w != 0)
            SetLayoutKeyword("HLORIENTATION", std::max(-w, std::min(w, layout)));
    }
}

void HLColorChart::RemoveData(HLColorType keep, HLColorType remove)
{
    auto belongs = [](HLColorType type, HLColorType code) {
        return type == code || (HLIsColorSpaceClass(code) && HLColorSpaceClassOf(type) == code);
    };
    for (int32_t i = data_.GetCount() - 1; i >= 0; --i) {
        HLColorType type = data_.GetAt(i).GetColorType();
        if (belongs(type, remove) && !belongs(type, keep))
            data_.RemoveAt(i);
    }
}

void HLColorChart::Clear()
{
    data_.RemoveAll();
    keywords_->Clear();
}

HLString HLColorChart::GetKeyword(const HLString& path, const HLString& def) const
{
    return keywords_->GetString(path, def);
}

HLString HLColorChart::GetKeyword(int32_t code, const HLString& def) const
{
    return GetKeyword(HLChartKeywordName(code), def);
}

void HLColorChart::SetKeyword(const HLString& path, const HLString& value)
{
    if (path.CompareNoCase("HLORIENTATION") == 0 || path.CompareNoCase("LGOROWLENGTH") == 0)
        SetLayoutKeyword(path, value.ToLong());
    else
        keywords_->SetString(path, value);
}

void HLColorChart::SetKeyword(int32_t code, const HLString& value)
{
    SetKeyword(HLChartKeywordName(code), value);
}

void HLColorChart::SetIntKeyword(int32_t code, int32_t value)
{
    HLString name = HLChartKeywordName(code);
    if (code < 256)
        SetLayoutKeyword(name, value);
}

void HLColorChart::SetLayoutKeyword(const HLString& path, int32_t layout)
{
    if (path.CompareNoCase("HLORIENTATION") == 0) {
        if (data_.GetCount() > 0 && layout >= data_.GetAt(0).GetWidth())
            layout = data_.GetAt(0).GetWidth();
        keywords_->SetInt("LGOROWLENGTH", layout);
    }
    keywords_->SetInt(path, layout);
}

void HLColorChart::MergeKeywords(const HLDataBase* db)
{
    keywords_->Merge(db, false, false);
}

HLString HLColorChart::GetSampleValue(int32_t kind, int32_t sample, const HLString& def) const
{
    HLString key = HLSampleKey(kind, sample);
    return key.IsEmpty() ? def : GetKeyword(key, def);
}

void HLColorChart::SetSampleValue(int32_t kind, int32_t sample, const HLString& value)
{
    HLString key = HLSampleKey(kind, sample);
    if (!key.IsEmpty())
        SetKeyword(key, value);
}

int32_t HLColorChart::GetLayout(bool computeDefault)
{
    static const char* const kKeys[] = {"HLORIENTATION", "LGOROWLENGTH", "ROWS"};
    for (const char* key : kKeys) {
        int32_t l = keywords_->GetInt(key, 0);
        if (l != 0)
            return l;
    }
    if (!computeDefault)
        return 0;
    HLMatrix data = GetData(HLColorTypes::kDeviceClass);
    if (data.IsEmpty())
        data = GetData(HLColorTypes::kCIEClass);
    int32_t l = HLDefaultChartLayout(data.GetWidth());
    SetLayoutKeyword("HLORIENTATION", l);
    return l;
}

void HLColorChart::GetLayoutSize(int32_t& rows, int32_t& columns)
{
    HLMatrix data = GetData(HLColorTypes::kDeviceClass);
    if (data.IsEmpty())
        data = GetData(HLColorTypes::kCIEClass);
    HLChartLayoutSize(rows, columns, data.GetWidth(), GetLayout(true));
}

void HLColorChart::TrimSampleKeys()
{
    HLRemoveSampleKeysFrom(keywords_.GetPtr(), data_.GetCount() > 0 ? data_.GetAt(0).GetWidth() : 0);
}

void HLColorChart::SetChannelInfo(int32_t channel, const HLString& name, const HLVector& color,
                                  HLColorType deviceType, int32_t flags)
{
    HLSetChannelInfo(keywords_.GetPtr(), channel, name, color, deviceType, flags);
}

HLArray<HLString> HLColorChart::GetChannelNames() const
{
    using namespace HLColorTypes;
    HLColorType a = FindColorType(kDeviceClass);
    int32_t n = HLColorTypeChannels(a);
    HLArray<HLString> names;
    if (HLIsMultiColorType(a)) {
        HLDataBase* spots = keywords_->FindSubDataBase("SPOT_ID");
        if (spots) {
            if (keywords_->GetString(".MCFlag") == "CMYK+N") {
                names.Add("Cyan");
                names.Add("Magenta");
                names.Add("Yellow");
                names.Add("Black");
            }
            HLString key;
            for (int32_t i = 1; i <= spots->GetCount(); ++i)
                names.Add(spots->GetString(key.Format("%d", static_cast<int>(i))));
        }
        for (int32_t i = names.GetCount(); i < n; ++i) {
            HLString name = HLGetChannelInfoName(keywords_.GetPtr(), i);
            if (name.IsEmpty())
                name = HLChannelName(a, i, 0);
            HLUniqueName(names, name);
        }
        return names;
    }
    for (int32_t i = 0; i < n; ++i)
        names.Add(HLChannelName(a, i, 1));
    if (a == kRGB)
        names.Add("RGB_Gray");
    if (a == kCMY)
        names.Add("CMY_Gray");
    return names;
}

HLArray<HLVector> HLColorChart::GetChannelColors(HLColorType target) const
{
    using namespace HLColorTypes;
    HLColorType a = FindColorType(kDeviceClass);
    bool grey = a == kRGB || a == kCMY;
    int32_t n = grey ? 4 : HLColorTypeChannels(a);
    HLArray<HLVector> colors;
    for (int32_t i = 0; i < n; ++i) {
        HLVector color;
        if (grey && i == 3) {
            color = HLVector(3, kRGB, 127, 127, 127);
        } else {
            color = HLGetChannelInfoColor(keywords_.GetPtr(), i);
            if (color.GetDim() == 0)
                color = HLChannelPrimary(a, i);
        }
        if (target != 0 && HLIsKnownColorType(target) && color.GetDim() > 0) {
            color = HLColorConvert(target, color);
            if (target == kRGB) {
                double top = color.Max();
                if (top > 255)
                    color *= 255 / top;
            }
            HLLimitColor(color, 0);
        }
        colors.Add(color);
    }
    return colors;
}

void HLColorChart::SetChannelInfoFromNames(const HLArray<HLString>& names)
{
    HLMatrix d = GetData(HLColorTypes::kDeviceClass);
    HLMatrix c = GetData(HLColorTypes::kCIEClass);
    int32_t n = HLColorTypeChannels(d.GetColorType());
    for (int32_t i = 0; i < n; ++i) {
        if (i >= names.GetCount())
            HLRaise(IndexError, nullptr, kSource, 560);
        double distance = 0;
        int32_t k = HLFindNearestColor(d, HLChannelPrimary(d.GetColorType(), i), &distance, 0);
        if (k >= 0 && k < c.GetWidth() && distance < 0.1)
            SetChannelInfo(i, names.GetAt(i), c.GetCol(k), d.GetColorType(), 0);
        else
            SetChannelInfo(i, names.GetAt(i), HLVector(), d.GetColorType(), 0);
    }
}

void HLColorChart::DeriveChannelInfo()
{
    using namespace HLColorTypes;
    HLMatrix d = GetData(kDeviceClass);
    HLMatrix c = GetData(kCIEClass);
    HLColorType deviceType = d.GetColorType();
    int32_t n = HLColorTypeChannels(deviceType);
    if (!d.IsEmpty() && !c.IsEmpty() && c.GetWidth() == d.GetWidth()) {
        HLVector d50 = HLMakeD50White();
        HLVector white = d50;
        double distance = 0;
        int32_t paper = HLColorChartLocal::NearestColumnSquared(d, HLWhiteOfType(deviceType), distance);
        if (paper >= 0 && distance < 20)
            white = HLColorConvert(kXYZ, c.GetCol(paper));
        HLArray<HLString> given;
        for (int32_t i = 0; i < n; ++i) {
            int32_t k = HLColorChartLocal::NearestColumnSquared(d, HLChannelPrimary(deviceType, i), distance);
            if (k < 0 || distance >= 20)
                continue;
            HLVector xyz = HLColorConvert(kXYZ, c.GetCol(k));
            if (xyz.Get(1) <= 0)
                continue;
            HLVector color(3, kXYZ);
            for (int32_t j = 0; j < 3; ++j) {
                if (white.Get(j) == 0)
                    HLRaise(DivZero, nullptr, kSource, 600);
                color.GetData()[j] = xyz.Get(j) / white.Get(j) * d50.Get(j);
            }
            HLString name = HLUniqueName(given, HLColorNameOfColor(color));
            HLSetChannelInfo(keywords_.GetPtr(), i, name, color, deviceType, 1);
        }
    }
    if (n > 3 && deviceType != kCMYK) {
        HLString file = spec_.GetFileName().ToUpper();
        int32_t at = file.Find("CMY");
        struct Letter {
            char letter;
            const char* name;
            double r, g, b;
        };
        static const Letter kLetters[] = {{'B', "Blue", 0, 0, 255},      {'C', "Cyan", 0, 255, 255},
                                          {'G', "Green", 0, 255, 0},     {'K', "Black", 0, 0, 0},
                                          {'M', "Magenta", 255, 0, 255}, {'O', "Orange", 255, 128, 0},
                                          {'R', "Red", 255, 0, 0},       {'V', "Violet", 100, 0, 255},
                                          {'Y', "Yellow", 255, 255, 0}};
        for (int32_t p = at, i = 0; at >= 0 && p < file.GetLength() && i < n; ++p) {
            if (!HLGetChannelInfoName(keywords_.GetPtr(), i).IsEmpty())
                break;
            for (const Letter& l : kLetters) {
                if (l.letter == file[p]) {
                    HLSetChannelInfo(keywords_.GetPtr(), i, l.name, HLVector(3, kRGB, l.r, l.g, l.b), deviceType,
                                     1);
                    ++i;
                    break;
                }
            }
        }
    }
}

void HLColorChart::AppendChart(const HLColorChart& other, int32_t flags)
{
    using namespace HLColorTypes;
    HLMatrix tdev = GetData(kDeviceClass), tcie = GetData(kCIEClass);
    HLMatrix odev = other.GetData(kDeviceClass), ocie = other.GetData(kCIEClass);
    if (flags & 1) {
        HLArray<HLString> names = GetChannelNames();
        HLArray<HLVector> colors = GetChannelColors(0);
        HLArray<HLString> otherNames = other.GetChannelNames();
        HLArray<HLVector> otherColors = other.GetChannelColors(0);
        int32_t on = HLColorTypeChannels(odev.GetColorType());
        HLArray<int32_t> mapping;
        for (int32_t i = 0; i < on && i < otherNames.GetCount(); ++i) {
            int32_t found = -1;
            for (int32_t j = 0; j < names.GetCount() && found < 0; ++j)
                if (HLEqualChannelNames(names.GetAt(j), otherNames.GetAt(i), false))
                    found = j;
            if (found < 0) {
                names.Add(otherNames.GetAt(i));
                colors.Add(i < otherColors.GetCount() ? otherColors.GetAt(i) : HLVector());
                found = names.GetCount() - 1;
            }
            mapping.Add(found);
        }
        int32_t tn = HLColorTypeChannels(tdev.GetColorType());
        if (names.GetCount() > tn) {
            int32_t count = names.GetCount();
            HLMatrix grown(count, tdev.GetWidth());
            for (int32_t r = 0; r < tdev.GetHeight(); ++r)
                for (int32_t col = 0; col < tdev.GetWidth(); ++col)
                    grown.GetRef(r, col) = tdev.GetUnchecked(r, col);
            HLColorType type = HLColorTypeForChannels(count);
            static const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};
            if (count == 3 || count == 4) {
                bool any = false;
                for (int32_t i = 0; i < count; ++i)
                    any = any || HLColorChartLocal::NameAt(names, i, kProcess[i]);
                if (!any)
                    type = HLNColorTypeForChannels(count);
            }
            grown.SetColorType(type);
            tdev = grown;
            for (int32_t i = 0; i < count; ++i)
                HLSetChannelInfo(keywords_.GetPtr(), i, names.GetAt(i), colors.GetAt(i), type, 2);
        }
        HLMatrix rebuilt(HLColorTypeChannels(tdev.GetColorType()), odev.GetWidth(), tdev.GetColorType());
        rebuilt.Fill(0);
        for (int32_t i = 0; i < mapping.GetCount() && i < odev.GetHeight(); ++i)
            for (int32_t col = 0; col < odev.GetWidth(); ++col)
                rebuilt.GetRef(mapping.GetAt(i), col) = odev.GetUnchecked(i, col);
        odev = rebuilt;
    }
    if (tcie.GetWidth() < tdev.GetWidth() || ocie.GetWidth() < odev.GetWidth()) {
        tcie = HLMatrix();
        ocie = HLMatrix();
    } else if (!tcie.IsEmpty() && !ocie.IsEmpty() && tcie.GetColorType() != ocie.GetColorType()) {
        HLMatrix a(3, tcie.GetWidth(), kLab), b(3, ocie.GetWidth(), kLab);
        for (int32_t col = 0; col < tcie.GetWidth(); ++col)
            a.SetCol(col, HLColorConvert(kLab, tcie.GetCol(col)));
        for (int32_t col = 0; col < ocie.GetWidth(); ++col)
            b.SetCol(col, HLColorConvert(kLab, ocie.GetCol(col)));
        tcie = a;
        ocie = b;
    }
    auto appendColumns = [](HLMatrix& to, const HLMatrix& from) {
        if (from.GetWidth() == 0)
            return;
        if (to.GetHeight() != from.GetHeight())
            HLRaise(IndexError, nullptr, HLColorChartLocal::kSource, 700);
        int32_t start = to.GetWidth();
        HLColorType type = to.GetColorType();
        to.SetSize(from.GetHeight(), start + from.GetWidth());
        to.SetColorType(type);
        for (int32_t col = 0; col < from.GetWidth(); ++col)
            to.SetCol(start + col, from.GetCol(col));
    };
    auto copyKeys = [&](int32_t from, int32_t to, int32_t kinds) {
        for (int32_t kind = 0; kind < kinds; ++kind) {
            HLString v = other.GetSampleValue(kind, from);
            if (!v.IsEmpty())
                SetSampleValue(kind, to, v);
        }
    };
    if (odev.GetWidth() == 0 || tdev.GetWidth() == 0) {
        int32_t start = tcie.GetWidth();
        appendColumns(tcie, ocie);
        for (int32_t i = 0; i < ocie.GetWidth(); ++i)
            copyKeys(i, start + i, 2);
    } else {
        int32_t start = tdev.GetWidth();
        bool paired = tcie.GetWidth() == tdev.GetWidth();
        appendColumns(tdev, odev);
        if (paired)
            appendColumns(tcie, ocie);
        for (int32_t i = 0; i < odev.GetWidth(); ++i)
            copyKeys(i, start + i, 3);
    }
    AddData(tdev, true);
    AddData(tcie, true);
    TrimSampleKeys();
}

void HLColorChart::ReadText(const HLString& source, int32_t kind)
{
    cxfSource_.Release();
    if (source.Find("<?xml") >= 0) {
        HLObjectPtr<HLTinyXMLWriter> document(new HLTinyXMLWriter(), true);
        // A text that breaks XML is read on as plain text, even when a root element began.
        if (document->Parse(source) && document->GetDocumentRoot()) {
            HLString root = document->GetDocumentRoot()->Value();
            if (root == "cc:CxF" || root == "CxF")
                ReadCxF(document.Get());
            else
                ReadCGATSXML(document.Get());
            return;
        }
    }
    if ((kind == 0 || kind == 1 || kind == 21) && IsCSCText(source)) {
        HLMatrix device, cie;
        CSCFormatMatrixReader reader(&device, &cie);
        reader.ReadText(source);
        AddData(HLNormalizeSpectralPercent(device), false);
        AddData(HLNormalizeSpectralPercent(cie), false);
        return;
    }
    HLString text = kind == 23 ? source.ReplaceChar(',', ' ') : source;
    IT8FormatInfoReader info(nullptr);
    info.ParseText(text);
    HLArray<HLColorType> types = info.GetColorTypes();
    for (int32_t i = 0; i < types.GetCount(); ++i) {
        try {
            HLMatrix m;
            IT8Format2MatrixReader reader(&m, types.GetAt(i), i == 0 ? keywords_.GetPtr() : nullptr, true);
            reader.ParseText(text);
            if (HLIsSpectralColorType(m.GetColorType()) && GetKeyword("ILLUMINATION_NAME") == "Emission")
                m.SetColorType(HLColorTypes::kEmis);
            AddData(HLNormalizeSpectralPercent(m), false);
        } catch (const HLError& error) {
            // One unreadable colour type leaves the others; a value the text spoils (no number,
            // not finite, or the data cut short) is the file's fault and reaches the caller with
            // the field it names, rather than a chart that silently lacks the type.
            if (error.GetCode() == FormatErr)
                throw;
        }
    }
}

HLString HLColorChart::WriteText() const
{
    if (data_.GetCount() > 3)
        HLRaise(UndefProc, nullptr, kSource, 800);
    HLMatrix m[3];
    for (int32_t i = 0; i < data_.GetCount(); ++i)
        m[i] = data_.GetAt(i);
    IT8FormatMatrixWriter writer(m[0], m[1], m[2], keywords_.GetPtr(), 5);
    return writer.WriteToString();
}
