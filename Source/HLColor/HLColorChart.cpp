/*
 * Keeps data matrices, one for each colour type added through AddData, and texts for single
 * samples in a keyword database. GetData searches the matrices in the order of the list, in passes
 * from the preferred match to the looser one. Both sample accessors build their key with
 * SampleKey, so a value is found again under the kind and number it was stored with.
 */
#include "HLColor/HLColorChart.h"

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace HLColorChartLocal {

// Kind kSampleName with sample 3 gives "SAMPLE_NAME/3". Another kind raises ArgErr, but the sample
// number is not checked.
HLString SampleKey(int32_t kind, int32_t sample)
{
    if (kind != HLColorChart::kSampleID && kind != HLColorChart::kSampleName)
        HLRaise(ArgErr, nullptr, HLColorChart::kSource, 210);
    return HLString().Format(kind == HLColorChart::kSampleID ? "SAMPLE_ID/%d" : "SAMPLE_NAME/%d",
                             static_cast<int>(sample));
}

}  // namespace HLColorChartLocal

HLColorChart::HLColorChart() : keywords_(new HLDataBase(), true)
{
}

HLColorChart::~HLColorChart() = default;

HLMatrix HLColorChart::GetData(uint32_t type) const
{
    int32_t n = data_.GetCount();
    if (type == 0 || type == HLColorTypes::kCIEClass) {
        for (int32_t i = 0; i < n; ++i)
            if (HLIsSpectralColorType(data_.GetAt(i).GetColorType()))
                return data_.GetAt(i);
        for (int32_t i = 0; i < n; ++i)
            if (data_.GetAt(i).GetColorType() == HLColorTypes::kLab)
                return data_.GetAt(i);
        return HLMatrix();
    }
    // An exact match anywhere in the list is taken before the class is tried.
    for (int32_t i = 0; i < n; ++i)
        if (data_.GetAt(i).GetColorType() == type)
            return data_.GetAt(i);
    if (HLIsColorSpaceClass(type))
        for (int32_t i = 0; i < n; ++i)
            if (HLColorTypeMatches(data_.GetAt(i).GetColorType(), type))
                return data_.GetAt(i);
    return HLMatrix();
}

void HLColorChart::AddData(const HLMatrix& matrix, int32_t flags)
{
    (void)flags;
    for (int32_t i = 0; i < data_.GetCount(); ++i) {
        if (data_.GetAt(i).GetColorType() == matrix.GetColorType()) {
            // Replacing in place keeps the matrix's position, and with it the order in which
            // GetData finds matrices of one class.
            data_.SetAt(i, matrix);
            return;
        }
    }
    data_.Add(matrix);
}

HLString HLColorChart::GetSampleValue(int32_t kind, int32_t sample, const HLString& def) const
{
    return keywords_->GetString(HLColorChartLocal::SampleKey(kind, sample), def);
}

void HLColorChart::SetSampleValue(int32_t kind, int32_t sample, const HLString& value)
{
    keywords_->SetString(HLColorChartLocal::SampleKey(kind, sample), value);
}
