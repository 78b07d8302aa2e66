#include "HLColor/MeasCo/HLSavingTool.h"

void MeasCoSave::SetOption(const HLString& key, const HLString& value)
{
    if (key == "Name") {
        if (!value.IsEmpty())
            file_.SetPath(value.Unquote());
        else if (!file_.HasFileName())
            message_ = "No file specified";
    } else if (key == "Copyright") {
        notice_ = value;
    } else if (key == "ICCCreator") {
        iccCreator_ = value;
    } else if (key == "CxFCreator") {
        cxfCreator_ = value;
    } else {
        RaiseUnknownOption(60);
    }
}

bool MeasCoSave::CanApply(const MeasCoData& data) const
{
    return data.SelectedCount() == 1 || data.Count() == 1;
}

HLColorChart MeasCoSave::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress*)
{
    HLColorChart result(chart);
    result.WriteFile(file_);
    result.SetFileSpec(file_);
    file_.SetFileName(HLString());
    return result;
}
