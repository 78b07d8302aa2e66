// Writes one chart of the list to a file in the format the file's type chooses; the saved chart
// carries its new file spec, the data are otherwise unchanged.
#pragma once

#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLIO/HLFileSpec.h"

class MeasCoSave : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoSave";

    MeasCoSave() = default;
    HL_DECLARE_CLASS(MeasCoSave, MeasCoTool)

    HLString GetName() const override { return HLString("Save Data"); }
    // "Name": the target path, quotes and escapes removed; empty keeps a name already given and
    // otherwise leaves the message "No file specified". "Copyright", "ICCCreator" and
    // "CxFCreator" are kept but not written.
    void SetOption(const HLString& key, const HLString& value) override;
    // True while a file name is given; a save uses it up.
    bool IsReady() const override { return file_.HasFileName(); }
    HLString GetMessage() const override { return message_; }
    // Exactly one chart selected, or a list of one.
    bool CanApply(const MeasCoData& data) const override;
    // Writes the chart and clears the file name; a writer error keeps it.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    const HLFileSpec& GetFile() const { return file_; }
    const HLString& GetNotice() const { return notice_; }
    const HLString& GetICCCreator() const { return iccCreator_; }
    const HLString& GetCxFCreator() const { return cxfCreator_; }

private:
    HLFileSpec file_;
    HLString notice_;
    HLString iccCreator_;
    HLString cxfCreator_;
};
