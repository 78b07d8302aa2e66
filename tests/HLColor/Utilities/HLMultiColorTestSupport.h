// Printer models of extra process inks for the tests of the multicolour generation and of the
// parts that sample a printer through it: subtractive models of the built-in CMY(K) inks and
// paper with further inks given by their solids.
#pragma once
#include <initializer_list>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLCore/HLTemplates.h"

struct MultiColorTestInk {
    double L, a, b;
};

inline constexpr MultiColorTestInk kMultiColorOrange{65, 55, 75};
inline constexpr MultiColorTestInk kMultiColorGreen{55, -70, 20};
inline constexpr MultiColorTestInk kMultiColorViolet{35, 45, -60};

// A subtractive printer model: the built-in paper and cyan, magenta and yellow (and black), then
// the extra inks given by their solid's Lab.
inline HLObjectPtr<HLSubstractiveInkTrafo> MultiColorTestPrinter(bool black,
                                                                 std::initializer_list<MultiColorTestInk> extra)
{
    HLCMYKInkModelTrafo preset;
    HLObjectPtr<HLSubstractiveInkTrafo> printer(new HLSubstractiveInkTrafo(), true);
    printer->SetSubstrate(preset.GetSubstrate());
    for (int32_t i = 0; i < (black ? 4 : 3); ++i)
        printer->CopyInk(printer->AddInk(preset.GetInkColor(i)), &preset, i);
    for (const MultiColorTestInk& ink : extra)
        printer->AddInk(HLVector(3, HLColorTypes::kLab, ink.L, ink.a, ink.b));
    return printer;
}

// A lighter ink of one of the built-in cyan, magenta, yellow and black: the solid of the CMYK
// printer's tint of that channel at the percentage.
inline MultiColorTestInk MultiColorTestTint(int32_t channel, double percent)
{
    HLVector device(4, HLColorTypes::kCMYK);
    device[channel] = percent;
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, MultiColorTestPrinter(true, {})->DoTrafo(device));
    return {lab.At(0), lab.At(1), lab.At(2)};
}

// The Lab of one channel's solid through the printer.
inline HLVector MultiColorTestSolid(HLTrafo* printer, int32_t channel)
{
    return HLColorConvert(HLColorTypes::kLab, printer->DoTrafo(HLChannelPrimary(printer->GetSrcType(), channel)));
}
