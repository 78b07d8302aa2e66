#include "HLPDF/PDFOperators.h"

#include <cstring>
#include <initializer_list>

#include "HLPDF/PDFGraphicState.h"

namespace {

bool IsOneOf(PDFName op, std::initializer_list<int32_t> slots)
{
    if (!op)
        return false;
    for (int32_t slot : slots)
        if (op == PDFPredefinedName(slot))
            return true;
    return false;
}

}  // namespace

bool PDFIsPathConstructionOperator(PDFName op)
{
    return IsOneOf(op, {kPDFName_m, kPDFName_l, kPDFName_c, kPDFName_v, kPDFName_y, kPDFName_h, kPDFName_re});
}

bool PDFIsPathPaintingOperator(PDFName op)
{
    return IsOneOf(op, {kPDFName_n, kPDFName_S, kPDFName_s, kPDFName_f, kPDFName_F, kPDFName_fStar, kPDFName_B,
                        kPDFName_b, kPDFName_BStar, kPDFName_bStar});
}

bool PDFIsTextShowingOperator(PDFName op)
{
    return IsOneOf(op, {kPDFName_TJ, kPDFName_Tj, kPDFName_Quote, kPDFName_DoubleQuote});
}

bool PDFIsMarkingOperator(PDFName op)
{
    return PDFIsPathPaintingOperator(op) || PDFIsTextShowingOperator(op) ||
           IsOneOf(op, {kPDFName_sh, kPDFName_Do, kPDFName_BI});
}

bool PDFIsStateOperator(PDFName op)
{
    return IsOneOf(op, {kPDFName_cm, kPDFName_CS,  kPDFName_cs,  kPDFName_d,  kPDFName_w,  kPDFName_J,
                        kPDFName_j,  kPDFName_M,   kPDFName_ri,  kPDFName_i,  kPDFName_gs, kPDFName_g,
                        kPDFName_G,  kPDFName_K,   kPDFName_k,   kPDFName_RG, kPDFName_rg, kPDFName_SC,
                        kPDFName_sc, kPDFName_SCN, kPDFName_scn, kPDFName_Tc, kPDFName_Tf, kPDFName_TL,
                        kPDFName_Tr, kPDFName_Ts,  kPDFName_Tw,  kPDFName_Tz, kPDFName_W, kPDFName_WStar});
}

bool PDFIsContentOperator(PDFName op)
{
    static constexpr const char* kOperators[] = {
        "b",  "B",  "b*", "B*", "BDC", "BI", "BMC", "BT", "BX", "c",  "cm", "CS", "cs",  "d",  "d0",
        "d1", "Do", "DP", "EI", "EMC", "ET", "EX",  "f",  "F",  "f*", "G",  "g",  "gs",  "h",  "i",
        "ID", "j",  "J",  "K",  "k",   "l",  "m",   "M",  "MP", "n",  "q",  "Q",  "re",  "RG", "rg",
        "ri", "s",  "S",  "SC", "sc",  "SCN", "scn", "sh", "T*", "Tc", "Td", "TD", "Tf", "Tj", "TJ",
        "TL", "Tm", "Tr", "Ts", "Tw",  "Tz", "v",   "w",  "W",  "W*", "y",  "'",  "\"",
    };
    static_assert(sizeof kOperators / sizeof kOperators[0] == 73);
    if (!op)
        return false;
    const HLString text = PDFNameToString(op);
    for (const char* candidate : kOperators)
        if (std::strcmp(text.GetCString(), candidate) == 0)
            return true;
    return false;
}

HLString& PDFOverprintListing::PDFDescribeOverprint(HLString& result, PDFName op, const PDFGraphicState& state)
{
    result = HLString();
    if (!op || op == PDFPredefinedName(kPDFName_n))
        return result;
    char head[64];
    snprintf(head, sizeof head, "%d. ", number_);
    ++number_;
    result += head;
    result += PDFNameToString(op);
    result += ", ";
    const bool strokes = op == PDFPredefinedName(kPDFName_S) || op == PDFPredefinedName(kPDFName_s);
    const bool fills = op == PDFPredefinedName(kPDFName_f) || op == PDFPredefinedName(kPDFName_F) ||
                       op == PDFPredefinedName(kPDFName_fStar);
    if (strokes) {
        result += PDFDescribeGraphicStateColor(state, 1);
    } else if (fills) {
        result += PDFDescribeGraphicStateColor(state, 0);
    } else {
        result += PDFDescribeGraphicStateColor(state, 1);
        result += PDFDescribeGraphicStateColor(state, 0);
    }
    char tail[96];
    snprintf(tail, sizeof tail, " OP=%s,op=%s,OPM=%d\n", state.GetOverprint(1) ? "true" : "false",
             state.GetOverprint(0) ? "true" : "false", state.GetOverprintMode());
    result += tail;
    return result;
}
