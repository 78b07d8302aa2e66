// Brings charts into a measurement list: chart text handed over, a chart file of any kind the
// chart reader knows, a CxF3 document with one or all of its colour specifications, or a
// measurement container holding several CGATS texts. Each chart keeps one device and one measured
// matrix and is put into the patch order of a known chart it matches.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLIO/HLFileSpec.h"

class MeasCoLoad : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoLoad";

    MeasCoLoad() = default;
    HL_DECLARE_CLASS(MeasCoLoad, MeasCoTool)

    HLString GetName() const override { return HLString("Load Data"); }
    // "AddData", "AddFile", "AutoReorder", "ColorSpec" and "MarkFile" ("1" marks the new entry).
    // "AddFile" loads a CxF3 file, a profile or an XML file into the CxF3 reader; only a ".cxf"
    // file that fails for another reason than not being CxF3 raises.
    void SetOption(const HLString& key, const HLString& value) override;
    // "ColorSpecs" and "MeasConds": the colour specifications of the loaded CxF3 document, for
    // the caller to choose one of them (or "all") as "ColorSpec".
    HLString GetInfo(const HLString& key) const override;
    bool IsReady() const override;
    HLString GetMessage() const override { return message_; }
    bool CanApply(const MeasCoData&) const override { return true; }
    // Adds to the list instead of processing its charts; the file is forgotten afterwards.
    MeasCoData Apply(const MeasCoData& data, HLProgress* progress) override;

    // Every readable block of the container; a damaged block is left out and named in the message.
    virtual MeasCoData ReadContainer(const MeasCoData& list, HLProgress* progress);
    // One chart of the chosen colour specification, or one per specification for "all", named
    // "<base>-<Name>[-<Model>]"; Cancel while none is chosen.
    virtual MeasCoData ReadColorSpecs(const MeasCoData& list, HLProgress* progress);
    virtual MeasCoData AddChartToList(const MeasCoData& list, const HLColorChart& chart);
    // The data matrices and keywords the reader gives for the colour specification.
    virtual void ChartFromColorSpec(HLColorChart& chart, const HLString& specText);

    // The text with "/", "\" and every control character replaced by "_", fit for a file name.
    static HLString SafeChartName(const HLString& text);

    bool GetAutoReorder() const { return autoReorder_; }
    bool GetMarkFile() const { return markFile_; }

private:
    void SetAddFile(const HLString& path);

    HLFileSpec addFile_;
    HLString addData_;
    HLString colorSpec_;
    bool autoReorder_ = true;
    bool markFile_ = false;
    HLCxFReader reader_;
};
