// Colour values between the PDF convention (components 0..1, gray as brightness) and the engine's
// nominal ranges ('RGB ' 0..255; 'CMYK', 'GRAY' and the n-colour types 0..100, gray as ink), and
// the tint transform of Separation and DeviceN spaces built from them.
#pragma once
#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColorTrafo.h"
#include "HLPDF/PDFObj.h"

class HLTrafoList;

// PDF values to engine values of one colour type; other types (Lab, none) pass unchanged.
// Answers to the class names of HLTrafo.
class PDF2ColorTrafo : public HLNorm2ColorTrafo
{
public:
    explicit PDF2ColorTrafo(HLColorType type);
    // The type the colour space corresponds to; CalRGB and CalGray give 'RGB ' and 'GRAY'.
    explicit PDF2ColorTrafo(const PDFObj& colorSpace);
    ~PDF2ColorTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
};

// Engine values of one colour type to PDF values. Made for an n-colour type and a colour space,
// it keeps the space's channel names and scales RGB-named channels from 0..255.
class Color2PDFTrafo : public HLColor2NormTrafo
{
public:
    explicit Color2PDFTrafo(HLColorType type);
    // A type of 0 lets a CalRGB or CalGray space decide.
    Color2PDFTrafo(HLColorType type, const PDFObj& colorSpace);
    ~Color2PDFTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
    const HLChannelNames& GetChannelNames() const { return names_; }

private:
    HLChannelNames names_;
};

// The transform from ink percentages of a Separation or DeviceN space to colours of its
// alternate space: tints, the tint function, a Lab label where the alternate is Lab, and the
// alternate's PDF values as engine values. One reference for the caller; null for a value that
// is no Separation or DeviceN array of four elements or more. A tint function of an unsupported
// type leaves its step out.
HLTrafoList* PDFMakeTintTrafo(const PDFObj& colorSpace);
