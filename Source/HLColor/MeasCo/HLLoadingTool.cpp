/*
 * Loads measurement charts from a file or a text into a copy of the caller's chart list and
 * returns that copy. Options come first: naming a file also tries to parse it as a CxF3 document,
 * so that its colour specifications can be listed before the run. Apply then takes one of three
 * roads, a container of several text blocks, chosen colour specifications, or a single chart, and
 * all of them end in AddChartToList. That step checks the data, may put the patches into a known
 * chart's order and may turn XYZ into Lab. The file, the parsed document and the chosen
 * specification are kept between calls and dropped by a completed run.
 */
#include "HLColor/MeasCo/HLLoadingTool.h"

#include <algorithm>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLFileSpecBuilder.h"
#include "HLMath/HLColumnTools.h"
#include "HLSystem/HLSystem.h"

namespace {

constexpr int32_t kAltKey = 6;
// The comparison, both containment tests and the reordering share this one value, so patches
// accepted as the same by the tests are matched on the same terms when they are moved.
constexpr double kReorderTolerance = 0.2;

bool IsReadableType(int32_t type)
{
    static const int32_t kTypes[] = {0, 1, 2, 4, 21, 23, 25, 26, 27, 28};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

// The layouts a loaded chart is compared with, in the order they are tried; the chart file of
// the application's test charts comes last. IT8.7/3 holds fewer patches than the two ECI charts
// it is part of, so it never takes a file of theirs.
const int32_t kReorderCandidates[] = {
    kHLChartIT874,       kHLChartECI2002,      kHLChartIT873,
    kHLChartMediaWedgeV3, kHLChartMediaWedgeV2,
    kHLChartRGB756,      kHLChartRGBLarge,
    kHLChartCMYKLarge,
};
// The eight layouts above plus the chart file make nine candidates: indices 0 to 7 are built in
// and index 8 is the file. A layout added to the array moves the file's index along with it.
constexpr int32_t kCandidateCount = static_cast<int32_t>(std::size(kReorderCandidates)) + 1;
const char kOrderedRGBChart[] = "Testcharts/TC288-ordered-rgb.txt";

// The device values of candidate i with its row length; empty when there is no such candidate.
HLMatrix ReorderCandidate(int32_t i, int32_t& rowLength)
{
    rowLength = 0;
    if (i < kCandidateCount - 1)
        return HLGetPredefinedColorChart(kReorderCandidates[i], &rowLength);
    const HLFileSpec spec(kOrderedRGBChart, HLApplicationResourceFolder);
    if (!HLFileExists(spec))
        return HLMatrix();
    const HLColorChart chart(spec);
    rowLength = chart.GetKeyword("LGOROWLENGTH").ToLong();
    return chart.GetData(HLColorTypes::kDeviceClass);
}

// Puts the measurements into the order of the first candidate chart holding the same patches;
// returns the candidate's row length, or 0 when nothing was reordered.
int32_t ReorderToKnownChart(HLMatrix& dcs, HLMatrix& cie)
{
    // The first match wins, so the order of the candidates matters. An empty candidate ends the
    // whole search instead of being skipped, which is how a missing chart file at the last index
    // leaves the measurements as they are.
    for (int32_t i = 0; i < kCandidateCount; ++i) {
        int32_t rowLength = 0;
        const HLMatrix ref = ReorderCandidate(i, rowLength);
        if (ref.GetWidth() < 1)
            return 0;
        // Data already in the chart's order needs no move, and returning 0 also leaves the row
        // length and orientation from the file untouched.
        if (HLMatricesEqual(dcs, ref, kReorderTolerance))
            return 0;
        // Containment is tested both ways because one direction would accept a mere subset: a file
        // of three patches lies within a chart of four, but the chart's fourth patch is not in the
        // file. A file with more patches than the candidate is passed over.
        if (ref.GetWidth() >= dcs.GetWidth() && HLMatrixContains(dcs, ref, kReorderTolerance) &&
            HLMatrixContains(ref, dcs, kReorderTolerance)) {
            HLReorderToMatch(dcs, cie, ref, kReorderTolerance);
            // The generators report no row length for these charts: the default layout of the
            // patch count is the one their printed forms use.
            return rowLength > 0 ? rowLength : HLDefaultChartLayout(ref.GetWidth());
        }
    }
    return 0;
}

// File kinds whose files may hold a CxF3 document: CxF3, ICC profiles and XML.
bool MayHoldCxF(int32_t type)
{
    return type == 28 || type == 2 || type == 25;
}

}  // namespace

void MeasCoLoad::SetOption(const HLString& key, const HLString& value)
{
    // AddData and ColorSpec are only stored here, while AddFile reads the document at once and can
    // therefore throw. MarkFile is on for the exact text "1" only; AutoReorder is on for any
    // number other than 0.
    if (key == "AddData")
        addData_ = value;
    else if (key == "AddFile")
        SetAddFile(value);
    else if (key == "AutoReorder")
        autoReorder_ = value.ToLong() != 0;
    else if (key == "ColorSpec")
        colorSpec_ = value;
    else if (key == "MarkFile")
        markFile_ = value == "1";
    else
        RaiseUnknownOption(40);
}

void MeasCoLoad::SetAddFile(const HLString& path)
{
    addFile_ = HLFileSpec(path);
    const int32_t type = addFile_.GetFileType();
    // The reader is emptied before the kind is checked, so choosing a plain chart file after a
    // CxF3 document leaves no old specifications for GetInfo or Apply to find.
    reader_.Reset();
    reader_.ClearError();
    if (!MayHoldCxF(type))
        return;
    try {
        reader_.LoadFromFile(addFile_, true);
    } catch (const HLError&) {
        const int32_t status = reader_.GetErrorCode();
        reader_.Reset();
        // A profile or an XML file without a CxF3 document is then read as a chart file. A ".cxf"
        // file that is XML of another kind leaves the reader empty: its run waits for a colour
        // specification that no choice can give.
        if (type == 28 && status != kHLCxFWrongRoot)
            throw;
    }
}

HLString MeasCoLoad::GetInfo(const HLString& key) const
{
    // Both keys give the same text. Any other key, or a reader without objects, gives an empty
    // string.
    if (reader_.HasObjects() && (key == "ColorSpecs" || key == "MeasConds"))
        return reader_.GetColorSpecTypesText();
    return HLString();
}

bool MeasCoLoad::IsReady() const
{
    return !addFile_.GetFileName().IsEmpty() && IsReadableType(addFile_.GetFileType());
}

HLString MeasCoLoad::SafeChartName(const HLString& text)
{
    return HLMakeChartFileNamePart(text);
}

MeasCoData MeasCoLoad::Apply(const MeasCoData& data, HLProgress* progress)
{
    MeasCoData list(data);
    // Without a file name the kind is 0, which leads a text given through AddData to the
    // single-chart road. There the text takes precedence over a file.
    const int32_t type = addFile_.HasFileName() ? addFile_.GetFileType() : 0;
    if (type == 27) {
        list = ReadContainer(list, progress);
    } else if (type == 28 || (MayHoldCxF(type) && reader_.HasObjects())) {
        list = ReadColorSpecs(list, progress);
    } else {
        HLColorChart chart;
        if (!addData_.IsEmpty())
            chart.ReadText(addData_, 0);
        else if (!addFile_.GetFileName().IsEmpty())
            chart.ReadFile(addFile_);
        else
            HLRaise(ArgErr, nullptr, kSource, 120);
        list = AddChartToList(list, chart);
    }
    // Reached only when the run succeeded. After an error the file stays set, so the same run can
    // be repeated, for instance once a colour specification has been chosen.
    addFile_.SetPath(HLString());
    if (list.Count() > 0)
        list.Select(list.Count() - 1, markFile_);
    return list;
}

MeasCoData MeasCoLoad::ReadColorSpecs(const MeasCoData& list, HLProgress*)
{
    // Cancel is raised before any state changes: the parsed document stays in the reader, and
    // setting ColorSpec and calling Apply again carries on from there.
    if (colorSpec_.IsEmpty())
        HLRaise(Cancel, nullptr, kSource, 300);
    HLArray<HLString> chosen;
    if (colorSpec_ == "all") {
        HLDataBase specs;
        specs.FromText(reader_.GetColorSpecTypesText());
        if (const HLDataBase* first = specs.GetCount() > 0 ? specs.GetSubDataBaseAt(0) : nullptr)
            for (int32_t i = 0, n = first->GetCount(); i < n; ++i)
                chosen.Add(first->GetValueAt(i));
    } else {
        chosen.Add(colorSpec_);
    }
    MeasCoData result(list);
    for (int32_t i = 0, n = chosen.GetCount(); i < n; ++i) {
        HLColorChart chart;
        ChartFromColorSpec(chart, chosen.GetAt(i));
        HLDataBase spec;
        spec.FromText(chosen.GetAt(i));
        // Each specification gets its own chart name so that several from one file can be told
        // apart. With base name "press", Name "M1" and Model "X2", and names that need no repair,
        // the result is "press-M1-X2"; an empty Model adds no second dash.
        HLString name = addFile_.GetBaseName();
        name += "-";
        name += SafeChartName(spec.GetString("Name", HLString()));
        const HLString model = spec.GetString("Model", HLString());
        if (!model.IsEmpty()) {
            name += "-";
            name += SafeChartName(model);
        }
        HLFileSpec named(addFile_);
        named.SetBaseName(name);
        chart.SetFileSpec(named);
        result = AddChartToList(result, chart);
    }
    // The reader may be emptied only after the loop, since every chart is drawn from it.
    reader_.Reset();
    colorSpec_ = HLString();
    return result;
}

void MeasCoLoad::ChartFromColorSpec(HLColorChart& chart, const HLString& specText)
{
    // The selection has to come first, because the matrices and keywords fetched below are those
    // of the selected specification.
    reader_.SelectColorSpecType(specText);
    chart.Clear();
    const HLArray<HLMatrix> matrices = reader_.GetData();
    for (int32_t i = 0, n = matrices.GetCount(); i < n; ++i)
        chart.AddData(matrices.GetAt(i), false);
    chart.MergeKeywords(&reader_.GetDataBase());
}

MeasCoData MeasCoLoad::AddChartToList(const MeasCoData& list, const HLColorChart& chart)
{
    if (chart.GetDataCount() < 1) {
        const bool profile = addFile_.GetFileType() == 2;
        HLString text(profile ? "Missing ICC Tag Error: %PATH%=" : "Missing Data: %PATH%=");
        text += chart.GetFileSpec().GetPath().Quote();
        HLRaise(profile ? MissingICCTag : FormatErr, text.GetCString(), kSource, 200);
    }
    HLColorChart work(chart);
    HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    // One measurement matrix is chosen, in the order spectral, Lab, then whatever the CIE class
    // yields. Only this one is reordered together with the device values.
    HLMatrix cie = chart.FindColorType(HLColorTypes::kRefl) ? chart.GetData(HLColorTypes::kRefl)
                   : chart.FindColorType(HLColorTypes::kLab) ? chart.GetData(HLColorTypes::kLab)
                                                             : chart.GetData(HLColorTypes::kCIEClass);
    if (chart.GetFileSpec().GetFileType() == 4 && cie.GetWidth() < 1) {
        HLString text("Photoshop palette does not contain Lab or spectral data: %PATH%=");
        text += chart.GetFileSpec().GetPath().Quote();
        HLRaise(FormatErr, text.GetCString(), kSource, 210);
    }
    // Reordering needs both matrices, as the device values identify the patches whose measurements
    // move with them. Holding the key down keeps the file's order for this load.
    if (autoReorder_ && dcs.GetWidth() > 0 && cie.GetWidth() > 0 && !HLIsKeyDown(kAltKey)) {
        const int32_t rowLength = ReorderToKnownChart(dcs, cie);
        if (rowLength > 0) {
            const HLString text = HLString().SetLong(rowLength);
            work.SetKeyword("LGOROWLENGTH", text);
            // An orientation read from the file would win over the new row length.
            if (!work.GetKeyword("HLORIENTATION").IsEmpty())
                work.SetKeyword("HLORIENTATION", text);
        }
    }
    // The width test protects the read of column 0 below. Row 1 holds Y: a largest Y of 89 leads
    // to Lab, while 250 is above the limit and the matrix stays XYZ.
    if (cie.GetColorType() == HLColorTypes::kXYZ && cie.GetWidth() > 0) {
        double largestY = cie.Get(1, 0);
        for (int32_t i = 1, n = cie.GetWidth(); i < n; ++i)
            largestY = std::max(largestY, cie.Get(1, i));
        if (largestY <= 105)
            cie = HLColorConvertMatrix(HLColorTypes::kLab, cie);
    }
    if (dcs.GetWidth() > 0)
        work.AddData(dcs, true);
    if (cie.GetWidth() > 0)
        work.AddData(cie, true);
    MeasCoData result(list);
    if (work.GetDataCount() > 0)
        result.AddChart(work, false);
    return result;
}

MeasCoData MeasCoLoad::ReadContainer(const MeasCoData& list, HLProgress*)
{
    static const char kNameOpen[] = "<source_longname>";
    static const char kNameClose[] = "</source_longname>";
    static const char kBodyOpen[] = "<vorta_IS12642>";
    static const char kBodyClose[] = "</vorta_IS12642>";
    HLFile file(addFile_, 1);
    const HLString text = file.ReadString();
    file.Close();

    MeasCoData result(list);
    HLString skipped;
    int32_t f = 0;
    // Each tag is searched from the one before it, and a missing tag gives a negative position,
    // which fails the comparison and ends the loop with the charts read so far. Every round moves
    // f forward to the closing tag, so the loop must end.
    for (;;) {
        // The first block may start at the very first character.
        const int32_t g = text.Find(kNameOpen, f);
        if (g < 0)
            break;
        const int32_t h = text.Find(kNameClose, g);
        if (h <= g)
            break;
        const int32_t l = text.Find(kBodyOpen, h);
        if (l <= h)
            break;
        const int32_t end = text.Find(kBodyClose, l);
        if (end <= l)
            break;
        f = end;
        // The size of the array counts the terminating zero, hence the minus one: the opening tag
        // has 17 characters, so with g at 0 the name starts at 17.
        const int32_t nameStart = g + static_cast<int32_t>(sizeof(kNameOpen) - 1);
        const int32_t bodyStart = l + static_cast<int32_t>(sizeof(kBodyOpen) - 1);
        const HLString name = SafeChartName(text.Mid(nameStart, h - nameStart));
        try {
            HLColorChart chart;
            chart.ReadText(text.Mid(bodyStart, end - bodyStart), 1);
            HLFileSpec spec(addFile_);
            HLString fileName = spec.GetBaseName();
            fileName += " (";
            fileName += name;
            fileName += ")";
            spec.SetFileName(fileName);
            spec.SetFileType(1);
            chart.SetFileSpec(spec);
            // The list is replaced only when the block was added without an error. A block that
            // raises an HLError leaves the earlier charts in place and is noted by name, and the
            // next block is tried.
            result = AddChartToList(result, chart);
        } catch (const HLError&) {
            if (!skipped.IsEmpty())
                skipped += ", ";
            skipped += name.Quote();
        }
    }
    // The message is cleared on each container run, so it speaks of the latest one only. Two
    // failed blocks A and B give: Skipped unreadable blocks: "A", "B".
    message_ = HLString();
    if (!skipped.IsEmpty()) {
        message_ = "Skipped unreadable blocks: ";
        message_ += skipped;
    }
    return result;
}
