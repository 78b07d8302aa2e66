// The built-in CGATS texts of the media wedges and of the supplement that completes "IT8.7-4".
// Every text is one line: the data format, then the patches (whole percentages, a tab inside a
// patch, one blank between patches) and no keywords.
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"

namespace HLPredefinedChartTextsLocal {

// The compiler joins the string pieces without a separator, so the blank before each closing quote
// keeps the last patch of one row apart from the first of the next. Without it a closing 0 and an
// opening 20 would merge into 020 and every later value would shift by one field. The last patch
// row needs no blank because the END_DATA piece starts with one. The text holds 46 patches.
constexpr const char* kMediaWedgeV2 =
    "BEGIN_DATA_FORMAT CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K END_DATA_FORMAT BEGIN_DATA "
    "100\t0\t0\t0 70\t0\t0\t0 40\t0\t0\t0 0\t100\t0\t0 0\t70\t0\t0 0\t40\t0\t0 0\t0\t100\t0 0\t0\t70\t0 0\t0\t40\t0 "
    "20\t70\t70\t0 40\t70\t70\t20 40\t100\t100\t20 40\t100\t40\t20 40\t40\t100\t20 100\t40\t100\t20 100\t40\t40\t20 100\t100\t40\t20 0\t0\t0\t10 "
    "0\t0\t0\t20 0\t0\t0\t40 0\t0\t0\t60 0\t0\t0\t80 0\t0\t0\t100 100\t100\t0\t0 70\t70\t0\t0 40\t40\t0\t0 0\t100\t100\t0 "
    "0\t70\t70\t0 0\t40\t40\t0 100\t0\t100\t0 70\t0\t70\t0 40\t0\t40\t0 10\t40\t40\t0 0\t40\t100\t0 0\t100\t40\t0 40\t100\t0\t0 "
    "40\t0\t100\t0 100\t0\t40\t0 100\t40\t0\t0 0\t0\t0\t0 10\t6\t6\t0 20\t12\t12\t0 40\t27\t27\t0 60\t45\t45\t0 80\t65\t65\t0 "
    "100\t85\t85\t0"
    " END_DATA";

// Holds 72 patches: the 46 of the V2 text in another order, plus 26 more. The additions are the 20
// and 10 steps of the single inks and of the two-ink overprints, the equal C/M/Y steps from 100
// down to 10, and nine dark patches with K 60, 80 or 100. The order differs from V2, so a patch
// position in one wedge says nothing about the other.
constexpr const char* kMediaWedgeV3 =
    "BEGIN_DATA_FORMAT CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K END_DATA_FORMAT BEGIN_DATA "
    "100\t0\t0\t0 70\t0\t0\t0 40\t0\t0\t0 20\t0\t0\t0 10\t0\t0\t0 0\t100\t0\t0 0\t70\t0\t0 0\t40\t0\t0 0\t20\t0\t0 "
    "0\t10\t0\t0 0\t0\t100\t0 0\t0\t70\t0 0\t0\t40\t0 0\t0\t20\t0 0\t0\t10\t0 0\t0\t0\t10 0\t0\t0\t20 0\t0\t0\t40 "
    "0\t0\t0\t60 0\t0\t0\t80 0\t0\t0\t100 0\t100\t0\t100 0\t70\t70\t60 0\t0\t70\t80 100\t100\t0\t0 70\t70\t0\t0 40\t40\t0\t0 "
    "20\t20\t0\t0 10\t10\t0\t0 0\t100\t100\t0 0\t70\t70\t0 0\t40\t40\t0 0\t20\t20\t0 0\t10\t10\t0 100\t0\t100\t0 70\t0\t70\t0 "
    "40\t0\t40\t0 20\t0\t20\t0 10\t0\t10\t0 10\t6\t6\t0 20\t12\t12\t0 40\t27\t27\t0 60\t45\t45\t0 80\t65\t65\t0 100\t85\t85\t0 "
    "100\t0\t0\t100 20\t100\t70\t60 70\t0\t70\t80 100\t100\t100\t0 70\t70\t70\t0 40\t40\t40\t0 20\t20\t20\t0 10\t10\t10\t0 20\t70\t70\t0 "
    "40\t70\t70\t20 40\t100\t100\t20 40\t100\t40\t20 40\t40\t100\t20 100\t40\t100\t20 100\t40\t40\t20 100\t100\t40\t20 10\t40\t40\t0 0\t40\t100\t0 "
    "0\t100\t40\t0 40\t100\t0\t0 40\t0\t100\t0 100\t0\t40\t0 100\t40\t0\t0 0\t0\t0\t0 0\t0\t100\t100 0\t70\t0\t60 70\t0\t0\t80"
    " END_DATA";

// The K 10 grid over 0, 10, 20, 40, 70 (C slowest, Y fastest), then seven single patches.
constexpr const char* kIT874Supplement =
    "BEGIN_DATA_FORMAT CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K END_DATA_FORMAT BEGIN_DATA "
    "0\t0\t0\t10 0\t0\t10\t10 0\t0\t20\t10 0\t0\t40\t10 0\t0\t70\t10 0\t10\t0\t10 0\t10\t10\t10 0\t10\t20\t10 0\t10\t40\t10 "
    "0\t10\t70\t10 0\t20\t0\t10 0\t20\t10\t10 0\t20\t20\t10 0\t20\t40\t10 0\t20\t70\t10 0\t40\t0\t10 0\t40\t10\t10 0\t40\t20\t10 "
    "0\t40\t40\t10 0\t40\t70\t10 0\t70\t0\t10 0\t70\t10\t10 0\t70\t20\t10 0\t70\t40\t10 0\t70\t70\t10 10\t0\t0\t10 10\t0\t10\t10 "
    "10\t0\t20\t10 10\t0\t40\t10 10\t0\t70\t10 10\t10\t0\t10 10\t10\t10\t10 10\t10\t20\t10 10\t10\t40\t10 10\t10\t70\t10 10\t20\t0\t10 "
    "10\t20\t10\t10 10\t20\t20\t10 10\t20\t40\t10 10\t20\t70\t10 10\t40\t0\t10 10\t40\t10\t10 10\t40\t20\t10 10\t40\t40\t10 10\t40\t70\t10 "
    "10\t70\t0\t10 10\t70\t10\t10 10\t70\t20\t10 10\t70\t40\t10 10\t70\t70\t10 20\t0\t0\t10 20\t0\t10\t10 20\t0\t20\t10 20\t0\t40\t10 "
    "20\t0\t70\t10 20\t10\t0\t10 20\t10\t10\t10 20\t10\t20\t10 20\t10\t40\t10 20\t10\t70\t10 20\t20\t0\t10 20\t20\t10\t10 20\t20\t20\t10 "
    "20\t20\t40\t10 20\t20\t70\t10 20\t40\t0\t10 20\t40\t10\t10 20\t40\t20\t10 20\t40\t40\t10 20\t40\t70\t10 20\t70\t0\t10 20\t70\t10\t10 "
    "20\t70\t20\t10 20\t70\t40\t10 20\t70\t70\t10 40\t0\t0\t10 40\t0\t10\t10 40\t0\t20\t10 40\t0\t40\t10 40\t0\t70\t10 40\t10\t0\t10 "
    "40\t10\t10\t10 40\t10\t20\t10 40\t10\t40\t10 40\t10\t70\t10 40\t20\t0\t10 40\t20\t10\t10 40\t20\t20\t10 40\t20\t40\t10 40\t20\t70\t10 "
    "40\t40\t0\t10 40\t40\t10\t10 40\t40\t20\t10 40\t40\t40\t10 40\t40\t70\t10 40\t70\t0\t10 40\t70\t10\t10 40\t70\t20\t10 40\t70\t40\t10 "
    "40\t70\t70\t10 70\t0\t0\t10 70\t0\t10\t10 70\t0\t20\t10 70\t0\t40\t10 70\t0\t70\t10 70\t10\t0\t10 70\t10\t10\t10 70\t10\t20\t10 "
    "70\t10\t40\t10 70\t10\t70\t10 70\t20\t0\t10 70\t20\t10\t10 70\t20\t20\t10 70\t20\t40\t10 70\t20\t70\t10 70\t40\t0\t10 70\t40\t10\t10 "
    "70\t40\t20\t10 70\t40\t40\t10 70\t40\t70\t10 70\t70\t0\t10 70\t70\t10\t10 70\t70\t20\t10 70\t70\t40\t10 70\t70\t70\t10 50\t40\t40\t0 "
    "100\t0\t0\t10 0\t100\t0\t10 0\t0\t100\t10 0\t100\t100\t10 100\t0\t100\t10 100\t100\t0\t10"
    " END_DATA";

}  // namespace HLPredefinedChartTextsLocal

// Returns a pointer to static text, valid for the whole run, which the caller must not free.
// ParseChartText turns it into a CMYK matrix when the V2 wedge is requested by its chart code.
const char* HLGetMediaWedgeV2ChartText()
{
    return HLPredefinedChartTextsLocal::kMediaWedgeV2;
}

// Same ownership as the V2 text: static storage, parsed anew on each chart request.
const char* HLGetMediaWedgeV3ChartText()
{
    return HLPredefinedChartTextsLocal::kMediaWedgeV3;
}

// Supplies 132 patches, the 5 x 5 x 5 grid at K 10 and the seven single ones. They are no chart of
// their own: HLGetPredefinedColorChart appends them behind the ECI-2002 patches to form "IT8.7-4",
// so reordering the text moves patches in that chart.
const char* HLGetIT874SupplementChartText()
{
    return HLPredefinedChartTextsLocal::kIT874Supplement;
}
