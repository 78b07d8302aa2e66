#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "HLCore/HLEncryption.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLMatrix.h"

namespace HLSpotColorMeasurementLocal {

constexpr int32_t kGrowthStep = 10000;
constexpr int32_t kSpectralFields = 1 + kHLSpectralBands;

// Vectors equal in dimension, colour type and values.
bool SameVector(const HLVector& a, const HLVector& b)
{
    return a.GetColorType() == b.GetColorType() && VectorEqual(a, b);
}

enum class CGATSState { Header, Format, Data, Done };

}  // namespace HLSpotColorMeasurementLocal

HLString HLFormatMeasuredColor(const HLVector& color)
{
    if (color.GetColorType() == 0)
        return HLString();
    HLString text = HLColorSpaceName(color.GetColorType());
    HLString value;
    for (int32_t i = 0; i < color.GetDim(); ++i)
        text += value.Format(" %f", color.At(i));
    return text;
}

HLVector HLParseMeasuredColor(const HLString& text)
{
    int32_t position = 0;
    const HLString name = text.GetToken(position, false, " \t\r\n");
    const HLColorType type = name.IsEmpty() ? 0 : HLColorTypeFromName(name);
    const int32_t channels = HLColorTypeChannels(type);
    if (channels < 1)
        return HLVector();
    HLVector color(channels, type);
    HLString word;
    for (int32_t i = 0; i < channels; ++i) {
        text.GetToken(word, position, false, " \t\r\n");
        if (word.IsEmpty())
            break;
        color[i] = word.ToDouble();
    }
    return color;
}

HLSpotColorMeasurement::HLSpotColorMeasurement()
{
    toneValues_.SetGrowthStep(HLSpotColorMeasurementLocal::kGrowthStep);
    colors_.SetGrowthStep(HLSpotColorMeasurementLocal::kGrowthStep);
}

int32_t HLSpotColorMeasurement::FindTone(double tone) const
{
    for (int32_t i = 0; i < toneValues_.GetCount(); ++i)
        if (toneValues_.GetAt(i) == tone)
            return i;
    return -1;
}

int32_t HLSpotColorMeasurement::FindOrInsertTone(double tone)
{
    const int32_t n = toneValues_.GetCount();
    int32_t at = n;
    for (int32_t i = 0; i < n; ++i) {
        const double t = toneValues_.GetAt(i);
        if (t == tone)
            return i;
        if (t > tone) {
            at = i;
            break;
        }
    }
    HLVector copy;
    if (n > 0)
        copy = colors_.GetAt(at < n ? at : n - 1);
    toneValues_.InsertAt(at, tone);
    colors_.InsertAt(at, copy);
    return at;
}

HLVector HLSpotColorMeasurement::GetColorAtTone(double tone) const
{
    const int32_t i = FindTone(tone);
    if (i < 0)
        HLRaise(NotFound, nullptr, kHLSpotColorSource, 1702);
    return colors_.GetAt(i);
}

bool HLSpotColorMeasurement::HasSolid() const
{
    const int32_t i = FindTone(100.0);
    return i >= 0 && colors_.GetAt(i).GetColorType() != 0;
}

void HLSpotColorMeasurement::SetColorAt(int32_t toneIndex, const HLVector& color, bool adjust)
{
    HLVector& stored = colors_.ElementAt(toneIndex);
    const HLColorType storedType = stored.GetColorType();
    if (adjust && HLIsSpectralColorType(storedType) && !HLIsSpectralColorType(color.GetColorType())) {
        const HLVector emission = HLColorConvert(HLColorTypes::kEmis, stored);
        const HLVector lab = HLColorConvert(HLColorTypes::kLab, color);
        stored = HLColorConvert(storedType, HLAdjustSpectrumToColor(emission, lab));
        return;
    }
    stored = color;
}

void HLSpotColorMeasurement::SetColorAtTone(double tone, const HLVector& color, bool adjust)
{
    SetColorAt(FindOrInsertTone(tone), color, adjust);
}

void HLSpotColorMeasurement::RemoveTone(int32_t toneIndex)
{
    // Checked first, so a bad index leaves both lists as they were.
    colors_.GetAt(toneIndex);
    toneValues_.RemoveAt(toneIndex);
    colors_.RemoveAt(toneIndex);
}

HLString HLSpotColorMeasurement::GetToneValuesText() const
{
    HLString text, number;
    for (int32_t i = 0; i < toneValues_.GetCount(); ++i) {
        if (i > 0)
            text += " ";
        text += number.Format("%d", static_cast<int32_t>(toneValues_.GetAt(i) + 0.5));
    }
    return text;
}

void HLSpotColorMeasurement::SetToneValuesText(const HLString& text)
{
    if (text.IsEmpty())
        return;
    HLArray<double> accepted;
    int32_t position = 0;
    HLString token;
    while (!text.GetToken(token, position, false, " \n\r\t;,").IsEmpty()) {
        const double value = token.Replace("%", "").ToDouble();
        if (value >= 0 && value <= 100)
            accepted.Add(value);
    }
    for (int32_t i = toneValues_.GetCount() - 1; i >= 0; --i) {
        bool listed = false;
        for (int32_t k = 0; k < accepted.GetCount() && !listed; ++k)
            listed = accepted.GetAt(k) == toneValues_.GetAt(i);
        if (!listed)
            RemoveTone(i);
    }
    for (int32_t k = 0; k < accepted.GetCount(); ++k)
        FindOrInsertTone(accepted.GetAt(k));
}

bool HLSpotColorMeasurement::IsEqual(const HLSpotColorMeasurement& other) const
{
    using HLSpotColorMeasurementLocal::SameVector;
    if (backgroundName_ != other.backgroundName_ || !SameVector(background_, other.background_))
        return false;
    if (toneValues_.GetCount() != other.toneValues_.GetCount())
        return false;
    for (int32_t i = 0; i < toneValues_.GetCount(); ++i)
        if (toneValues_.GetAt(i) != other.toneValues_.GetAt(i))
            return false;
    if (colors_.GetCount() != other.colors_.GetCount())
        return false;
    for (int32_t i = 0; i < colors_.GetCount(); ++i)
        if (!SameVector(colors_.GetAt(i), other.colors_.GetAt(i)))
            return false;
    return templateName_ == other.templateName_;
}

int32_t HLSpotColorMeasurement::GetHash() const
{
    HLString text;
    HLString tone;
    for (int32_t i = 0; i < toneValues_.GetCount(); ++i) {
        text += tone.Format("%f", toneValues_.GetAt(i));
        text += colors_.GetAt(i).ToString();
    }
    text += background_.ToString();
    return static_cast<int32_t>(HLStringHash37(text));
}

void HLSpotColorMeasurement::Save(HLDataBase& db) const
{
    // The form not written is removed, so a level saved over keeps no tones of an earlier set.
    const int32_t n = colors_.GetCount();
    if (n == 1) {
        db.Remove("ToneValues");
        db.SetString("Color", HLFormatMeasuredColor(colors_.GetAt(0)));
    } else if (n >= 2) {
        db.Remove("Color");
        HLObjectPtr<HLDataBase> tones(new HLDataBase(), true);
        HLString key;
        for (int32_t i = 0; i < n; ++i)
            tones->InsertAt(i, key.Format("%f", toneValues_.GetAt(i)), HLFormatMeasuredColor(colors_.GetAt(i)));
        db.SetSubDataBase("ToneValues", tones.GetPtr(), false);
    } else {
        db.Remove("Color");
        db.Remove("ToneValues");
    }
    if (templateName_.IsEmpty())
        db.Remove("TemplateName");
    else
        db.SetString("TemplateName", templateName_);
    if (backgroundName_.IsEmpty())
        db.Remove("BackgroundName");
    else
        db.SetString("BackgroundName", backgroundName_);
    if (background_.GetColorType() == 0)
        db.Remove("Background");
    else
        db.SetString("Background", HLFormatMeasuredColor(background_));
}

void HLSpotColorMeasurement::StoreReadColor(double tone, const HLVector& color)
{
    if (!std::isfinite(tone))
        return;
    colors_.ElementAt(FindOrInsertTone(tone)) = color;
}

void HLSpotColorMeasurement::Load(const HLDataBase& db)
{
    *this = HLSpotColorMeasurement();
    for (int32_t i = 0; i < db.GetCount(); ++i) {
        const HLString& key = db.EntryAt(i).GetKey();
        const HLString& value = db.EntryAt(i).GetValue();
        if (key == "Color") {
            StoreReadColor(100.0, HLParseMeasuredColor(value));
        } else if (key == "Chart") {
            ReadCGATS(value);
            if (colors_.GetCount() == 0)
                ReadChartText(value);
        } else if (key == "ToneValues") {
            if (const HLDataBase* tones = db.GetSubDataBaseAt(i))
                for (int32_t k = 0; k < tones->GetCount(); ++k)
                    StoreReadColor(tones->EntryAt(k).GetKey().ToDouble(),
                                   HLParseMeasuredColor(tones->EntryAt(k).GetValue()));
        } else if (key == "TemplateName") {
            templateName_ = value;
        } else if (key == "BackgroundName") {
            backgroundName_ = value;
        } else if (key == "Background") {
            background_ = HLParseMeasuredColor(value);
        }
    }
}

void HLSpotColorMeasurement::ReadChartText(const HLString& text)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->ReadText(text, 0);
    const HLMatrix device = chart->GetData(HLColorTypes::kDeviceClass);
    const HLMatrix cie = chart->GetData(HLColorTypes::kCIEClass);
    HLSpotColorMeasurement read = *this;
    for (int32_t i = 0; i < cie.GetWidth(); ++i)
        read.StoreReadColor(device.Get(0, i), cie.GetCol(i));
    *this = read;
}

void HLSpotColorMeasurement::ReadCGATS(const HLString& text)
{
    using namespace HLSpotColorMeasurementLocal;
    // Read into a copy: a text that fails part-way leaves the set as it was.
    HLSpotColorMeasurement read = *this;
    CGATSState state = CGATSState::Header;
    int32_t fieldCount = -1;
    HLArray<HLString> fields;
    HLArray<HLString> words;
    int32_t position = 0;
    while (state != CGATSState::Done) {
        const HLString line = text.GetToken(position, false, "\r\n");
        if (line.IsEmpty())
            break;
        line.Split(words, " \t");
        if (words.IsEmpty())
            continue;
        const HLString first = words.GetAt(0);
        switch (state) {
        case CGATSState::Header:
            if (first == "NUMBER_OF_FIELDS") {
                fieldCount = words[1].ToLong();
            } else if (first == "ORIGINATOR" || first == "NUMBER_OF_SETS") {
                // The value is not used, but a keyword without one is malformed.
                static_cast<void>(words[1]);
            } else if (first == "BEGIN_DATA_FORMAT") {
                state = CGATSState::Format;
            } else if (first == "BEGIN_DATA") {
                if (fieldCount != fields.GetCount())
                    HLRaise(FormatErr, nullptr, kHLSpotColorSource, 291);
                const bool spectral = fields.GetCount() == kSpectralFields && fields[0] == "GRAY" &&
                                      fields[1] == "SPECTRAL_NM_380" && fields[kSpectralFields - 1] == "SPECTRAL_NM_730";
                state = spectral ? CGATSState::Data : CGATSState::Done;
            }
            break;
        case CGATSState::Format:
            if (first == "END_DATA_FORMAT")
                state = CGATSState::Header;
            else
                fields = words;
            break;
        case CGATSState::Data: {
            if (first == "END_DATA") {
                state = CGATSState::Done;
                break;
            }
            HLVector spectrum(kHLSpectralBands, HLColorTypes::kRefl);
            for (int32_t k = 0; k < kHLSpectralBands; ++k)
                spectrum[k] = words[k + 1].ToDouble();
            read.StoreReadColor(first.ToDouble(), spectrum);
            break;
        }
        case CGATSState::Done:
            break;
        }
    }
    *this = read;
}
