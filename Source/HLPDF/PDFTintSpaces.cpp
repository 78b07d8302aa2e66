/*
 * Builds PDF Separation and DeviceN colour spaces, whose tints a viewer without the inks turns
 * into an alternate colour space by a function stored in the space. PDFMakeTintColorSpace is the
 * centre: the makers for ink lists, single inks and ICC profiles prepare a transform and the names
 * and hand both to it. It then either samples the transform into a table or, for many inks, writes
 * a small calculator program. PDFAddColorants and PDFRenameColorant work on finished spaces, and
 * the first has to run before the second finds Colorants entries to move.
 */
#include "HLPDF/PDFTintSpaces.h"

#include <cstdio>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/HLSimpleInkTrafo.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLPDF/PDFColorSpaceMakers.h"
#include "HLPDF/PDFColorTrafos.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFunctions.h"
#include "HLPDF/PDFNames.h"
#include "HLTools/HLReport.h"

namespace PDFTintSpacesLocal {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

constexpr const char* kTintSource = "Source/HLPDF/PDFTools";
// The a and b limits here must agree with those RangeOf gives for Lab, because samples scaled to
// one range are read under this space.
constexpr const char* kLabSpace = "[/Lab <</WhitePoint [ 0.9642 1 0.825] /Range [ -128 127 -128 127]>>]";

PDFName Predefined(int32_t number)
{
    return PDFPredefinedName(number);
}

// Stores whole numbers as integer objects, so a limit such as 127 is written without a fraction.
// With a count of 0 the values are not touched and the array stays empty.
PDFObj IntArray(PDFDoc* doc, const int32_t* values, int32_t count)
{
    PDFObj array;
    doc->NewArray(array, false, count);
    for (int32_t i = 0; i < count; ++i) {
        PDFObj value;
        doc->NewInt(value, false, values[i]);
        array.Append(value);
    }
    return array;
}

// [0 1] once per input.
PDFObj UnitDomain(PDFDoc* doc, int32_t inputs)
{
    HLArray<int32_t> values;
    for (int32_t i = 0; i < inputs; ++i) {
        values.Add(0);
        values.Add(1);
    }
    return IntArray(doc, values.GetConstData(), values.GetCount());
}

// The values of an alternate type in a sampled function's Range: Lab as it is, the others 0..1.
HLVector RangeOf(HLColorType type, int32_t outputs)
{
    // The limits lie in pairs, lower at 2j and upper at 2j + 1. Lab gives 0 100 -128 127 -128 127,
    // while four CMYK outputs give 0 1 four times.
    HLVector range(2 * outputs);
    for (int32_t j = 0; j < outputs; ++j) {
        range[2 * j] = type == kLab ? (j == 0 ? 0 : -128) : 0;
        range[2 * j + 1] = type == kLab ? (j == 0 ? 100 : 127) : 1;
    }
    return range;
}

// The ink values of the space's inputs: the type's nominal values, RGB-named inks 0..255.
void ToInkValues(HLVector& ink, const HLArray<uint8_t>& rgbNamed)
{
    // Stops at the shorter of the two lists. The flags are empty when the space has a single name
    // instead of an array, and then nothing is rescaled. For a flagged ink a nominal 50 becomes 50
    // / 100 * 255 = 127.5.
    for (int32_t i = 0; i < ink.GetDim() && i < rgbNamed.GetCount(); ++i)
        if (rgbNamed[i])
            ink[i] = ink.Get(i) / 100 * 255;
}

// Tints 0..1 to the alternate's PDF values through the caller's transform: what the sampled
// function stores.
class TintSampleTrafo : public HLTrafo
{
public:
    // Borrows the caller's transform without taking a reference, so that transform must outlive
    // this object. The converter to PDF values is its own.
    TintSampleTrafo(HLTrafo* trafo, HLColorType inkType, HLColorType alternateType, const HLArray<uint8_t>& rgbNamed)
        : trafo_(trafo), inkType_(inkType), alternateType_(alternateType), rgbNamed_(rgbNamed),
          toPDF_(new Color2PDFTrafo(alternateType), true)
    {
    }
    int32_t GetSrcDim() const override { return HLColorTypeChannels(inkType_); }
    int32_t GetDstDim(int32_t) const override { return HLColorTypeChannels(alternateType_); }
    HLVector DoTrafo(const HLVector& in) override
    {
        // The order matters: the tint is first spread to the ink type's nominal scale, then
        // flagged inks are rescaled, since ToInkValues expects values of 0..100. The caller's
        // transform may answer in another colour type, so its result is converted before it is put
        // into PDF values.
        HLVector ink = HLNormToColor(in, inkType_);
        ToInkValues(ink, rgbNamed_);
        return toPDF_->DoTrafo(HLColorConvert(alternateType_, trafo_->DoTrafo(ink)));
    }

private:
    HLTrafo* trafo_;
    HLColorType inkType_;
    HLColorType alternateType_;
    HLArray<uint8_t> rgbNamed_;
    HLObjectPtr<Color2PDFTrafo> toPDF_;
};

// Makes the table form of the tint function. The alternate type must be that of the space stored
// beside the function, because it fixes both the number of outputs and their Range.
PDFObj SampledFunction(PDFDoc* doc, HLTrafo* trafo, HLColorType inkType, HLColorType alternateType,
                       const HLArray<uint8_t>& rgbNamed, int32_t grid)
{
    const int32_t n = HLColorTypeChannels(inkType);
    const int32_t m = HLColorTypeChannels(alternateType);
    HLVector domain(2 * n);
    // Sets just the upper limits; the lower ones rely on a new HLVector holding zeros.
    for (int32_t i = 0; i < n; ++i)
        domain[2 * i + 1] = 1;
    // The sampler lives on the stack, so sampling has to be finished when this method returns.
    TintSampleTrafo sampler(trafo, inkType, alternateType, rgbNamed);
    const HLVector range = RangeOf(alternateType, m);
    PDFObj function;
    PDFMakeSampledFunction(function, doc, domain, range, &sampler, grid);
    // The stream is Flate-encoded when written, its Domain and Range whole numbers.
    PDFObj filters, flate;
    doc->NewArray(filters, false, 1);
    doc->NewName(flate, false, Predefined(kPDFName_FlateDecode), true);
    filters.Append(flate);
    PDFObj stream = function.Resolve();
    stream.Set(Predefined(kPDFName_Filter), filters);
    // Replaces the limits with integer objects of the same value. RangeOf yields whole numbers, so
    // the cast below loses nothing and the samples still decode over the range they were made for.
    stream.Set(Predefined(kPDFName_Domain), UnitDomain(doc, n));
    HLArray<int32_t> limits;
    for (int32_t j = 0; j < 2 * m; ++j)
        limits.Add(static_cast<int32_t>(range.Get(j)));
    stream.Set(Predefined(kPDFName_Range), IntArray(doc, limits.GetConstData(), limits.GetCount()));
    return function;
}

// The calculator program that mixes the inks' full-strength colours multiplicatively.
HLString MixingProgram(HLTrafo* trafo, HLColorType inkType, bool cmyk, const PDFObj& names,
                       const HLArray<uint8_t>& rgbNamed)
{
    const int32_t n = HLColorTypeChannels(inkType);
    const HLColorType outType = cmyk ? kCMYK : kRGB;
    const double scale = cmyk ? 100 : 255;
    // The running products start at 1, which means no ink. For CMYK they hold 1 minus the amount
    // of each component, for RGB the light that is left. They lie on the operand stack above the
    // tints, the last tint directly beneath them.
    HLString program(cmyk ? "{\n1 1 1 1\n" : "{\n1 1 1\n");
    char line[64];
    // Runs from the last ink to the first because the last tint is nearest the top of the stack.
    // Each round uses that tint and drops it, which brings the next one into reach.
    for (int32_t i = n - 1; i >= 0; --i) {
        HLVector ink = HLChannelPrimary(inkType, i);
        ToInkValues(ink, rgbNamed);
        const HLVector color = HLColorConvert(outType, trafo->DoTrafo(ink));
        std::snprintf(line, sizeof line, "%% channel %d: ", static_cast<int>(i));
        // The channel number and name form a program comment, which lasts to the end of its line.
        // The newline added after it lets the operators that follow take effect.
        program += line;
        program += PDFNameToString(names.GetAt(i).GetName());
        program += "\n";
        for (int32_t c = 0; c < (cmyk ? 4 : 3); ++c) {
            const double value = color.Get(c) / scale;
            if (cmyk) {
                // The roll brings the next product to the top, and 5 index then reaches the tint
                // beneath the four products and the value just pushed. The product is multiplied
                // by 1 - value * tint. After four such turns the products are back in their first
                // order.
                std::snprintf(line, sizeof line, "4 -1 roll\n%.3f\n5 index mul\n1 exch sub\nmul\n", value);
            } else {
                // Here the colour value is what a full tint leaves over, so the factor is 1 - tint
                // * (1 - value). With a red of 51, value is 0.200, and a tint of 0.5 gives 1 - 0.5
                // * 0.8 = 0.6. The index is 4, as there are three products instead of four.
                std::snprintf(line, sizeof line, "3 -1 roll\n1 %.3f sub\n4 index mul\n1 exch sub\nmul\n", value);
            }
            program += line;
        }
        // Rolls the used tint up from under the products and removes it; a tint left behind would
        // shift the index for the next ink and add an extra result.
        program += cmyk ? "5 -1 roll pop\n" : "4 -1 roll pop\n";
    }
    // Turns the remaining products back into ink amounts. Two inks with cyan 0.6 and 0.5 at full
    // tint leave 0.4 * 0.5 = 0.2, which gives a cyan of 0.8.
    if (cmyk)
        for (int32_t c = 0; c < 4; ++c)
            program += "4 -1 roll 1 exch sub\n";
    program += "}\n";
    return program;
}

// Wraps a program as a function of type 4, the PostScript calculator type of PDF. The inputs and
// outputs must match what the program takes from and leaves on the stack, since they set the
// number of pairs in Domain and Range.
PDFObj CalculatorFunction(PDFDoc* doc, const HLString& program, int32_t inputs, int32_t outputs)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(program.GetCString(), static_cast<uint32_t>(program.GetLength())),
                                 true);
    PDFObj function;
    doc->NewStream(function, true, buffer.GetPtr(), false, 0, false, doc->ParseObject("<<>>"), false, PDFObj(), -1,
                   true);
    PDFObj stream = function.Resolve();
    PDFObj type;
    doc->NewInt(type, false, 4);
    stream.Set(Predefined(kPDFName_FunctionType), type);
    stream.Set(Predefined(kPDFName_Domain), UnitDomain(doc, inputs));
    stream.Set(Predefined(kPDFName_Range), UnitDomain(doc, outputs));
    return function;
}

// One name object for a single name, else an array, interned in the document.
PDFObj NamesObject(PDFDoc* doc, const HLChannelNames& names)
{
    // The form decides the family later on: PDFMakeTintColorSpace makes a Separation space from
    // one plain name with a one-channel ink type, but a DeviceN space from an array, unless its
    // only name is All.
    if (names.GetCount() == 1) {
        PDFObj name;
        doc->NewName(name, false, doc->GetName(names.GetName(0)), true);
        return name;
    }
    PDFObj array;
    doc->NewArray(array, false, names.GetCount());
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        PDFObj name;
        doc->NewName(name, false, doc->GetName(names.GetName(i)), true);
        array.Append(name);
    }
    return array;
}

// The default colour of an ink given without colour type.
HLVector DefaultInkColor(const HLString& name)
{
    // Process names give their full CMYK primary. Other names get 50 percent black, so an unknown
    // ink still shows as a middle grey.
    const char* process[] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int32_t i = 0; i < 4; ++i)
        if (name == process[i])
            return HLChannelPrimary(kCMYK, i);
    return HLVector(4, kCMYK, 0, 0, 0, 50);
}

// True when the first four entries of the link's table (those present) name the process inks,
// yellow and black also in German.
bool IsStandardTable(HLColorantTableTag& table)
{
    const char* expected[4][2] = {{"Cyan", "Cyan"}, {"Magenta", "Magenta"}, {"Yellow", "Gelb"}, {"Black", "Schwarz"}};
    // Entries after the fourth are not looked at, so a table of the four process inks plus Orange
    // still counts as standard. An empty table does too.
    const int32_t count = table.GetCount();
    for (int32_t i = 0; i < 4 && i < count; ++i) {
        const HLString name = table.GetName(i);
        if (name != expected[i][0] && name != expected[i][1])
            return false;
    }
    return true;
}

}  // namespace PDFTintSpacesLocal

// Returns a four-entry array: family, names, alternate space and tint function. Names may be a
// single name or an array with one entry per channel of the ink type. Without a transform the last
// two entries stay null. A given alternate space must fit the alternate type, because the samples
// are made for that type.
PDFObj PDFMakeTintColorSpace(HLTrafo* trafo, HLColorType inkType, HLColorType alternateType, const PDFObj& alternate,
                             PDFDoc* doc, const PDFObj& names, int32_t grid)
{
    using namespace PDFTintSpacesLocal;
    if (!doc)
        HLRaise(ArgErr, nullptr, kTintSource, 1010);
    const int32_t n = HLColorTypeChannels(inkType);
    PDFObj spaceNames = names;
    const PDFObj resolved = names.Resolve();
    bool separation = n == 1 && resolved.GetKind() == kPDFName;
    // PDF reserves the name All for Separation spaces, so an array holding nothing else is
    // unwrapped into a plain name and the family switched.
    const PDFObj first = resolved.GetKind() == kPDFArray && resolved.GetArraySize() == 1 ? resolved.GetAt(0).Resolve()
                                                                                        : PDFObj();
    if (first.GetKind() == kPDFName && first.GetName() == Predefined(kPDFName_All)) {
        separation = true;
        spaceNames = first;
    }
    HLArray<uint8_t> rgbNamed;
    if (resolved.GetKind() == kPDFArray)
        for (int32_t i = 0; i < n; ++i) {
            const PDFObj name = resolved.GetAt(i).Resolve();
            rgbNamed.Add(name.GetKind() == kPDFName && HLIsRGBChannelName(PDFNameToString(name.GetName())) ? 1 : 0);
        }
    // Chooses the points per input to keep the table small, as it grows with the power of the
    // inputs: 3 points for 9 inks make 19683 entries, and 2 points for 16 inks make 65536. From 17
    // inks on, -1 selects the calculator program.
    if (grid == 0)
        grid = n <= 9 ? 3 : n <= 16 ? 2 : -1;
    // One point per input spans no interval: the table would have nothing to interpolate.
    if (grid == 1 && trafo)
        HLRaise(ArgErr, nullptr, kTintSource, 1015);

    PDFObj space;
    doc->NewArray(space, true, 4);
    PDFObj family;
    doc->NewName(family, false, Predefined(separation ? kPDFName_Separation : kPDFName_DeviceN), true);
    space.SetAt(0, family);
    space.SetAt(1, spaceNames);
    space.SetAt(2, PDFObj());
    space.SetAt(3, PDFObj());
    if (!trafo)
        return space;
    if (grid >= 1) {
        PDFObj alternateSpace = alternate;
        HLColorType sampledType = alternateType;
        // An alternate the caller gives wins. Otherwise the device space of the type is tried, and
        // Lab is the last resort for a type that has none.
        if (alternateSpace.IsNull())
            alternateSpace = PDFMakeDeviceColorSpace(alternateType);
        if (alternateSpace.IsNull()) {
            // The Lab space holds Lab samples, whatever the type asked for.
            alternateSpace = doc->ParseObject(kLabSpace);
            sampledType = kLab;
        }
        space.SetAt(2, alternateSpace);
        space.SetAt(3, SampledFunction(doc, trafo, inkType, sampledType, rgbNamed, grid));
    } else if (grid == -1) {
        // The program mixes just in CMYK or RGB, so the alternate space passed in is not used
        // here, and a type such as Lab ends up as RGB.
        const bool cmyk = alternateType == kCMYK;
        space.SetAt(2, PDFMakeDeviceColorSpace(cmyk ? kCMYK : kRGB));
        const HLString program = MixingProgram(trafo, inkType, cmyk, resolved, rgbNamed);
        space.SetAt(3, CalculatorFunction(doc, program, n, cmyk ? 4 : 3));
    }
    return space;
}

PDFObj PDFMakeNamedColorSpace(const HLChannelNames& names, PDFDoc* doc)
{
    using namespace PDFTintSpacesLocal;
    if (!doc)
        HLRaise(ArgErr, nullptr, kTintSource, 1020);
    // With no transform the call returns before it uses the alternate type or the grid, so the 0
    // values have no effect. Entries 2 and 3 of the result are null.
    return PDFMakeTintColorSpace(nullptr, names.GetColorType(), 0, PDFObj(), doc, NamesObject(doc, names), 0);
}

// Models the overprint of the inks from their solid colours and has the result sampled or
// programmed. A colour whose type is 0 counts as not given and is replaced by DefaultInkColor.
// There must be at least as many colours as names; extra ones are ignored.
PDFObj PDFMakeInkColorSpace(const HLChannelNames& names, const HLArray<HLVector>& colors, PDFDoc* doc,
                            HLColorType alternateType, int32_t grid)
{
    using namespace PDFTintSpacesLocal;
    if (!doc)
        HLRaise(ArgErr, nullptr, kTintSource, 1030);
    const HLColorType inkType = names.GetColorType();
    const int32_t count = names.GetCount();
    if (colors.GetCount() < count)
        HLRaise(IndexError, nullptr, kTintSource, 1040);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList, true);
    // For a CMYK alternate the inks are mixed directly as CMYK amounts. For other types they are
    // mixed in Lab by the subtractive model, and the last step of the chain converts to the
    // alternate type.
    if (alternateType == kCMYK) {
        HLObjectPtr<HLSimpleInkTrafo> model(new HLSimpleInkTrafo, true);
        for (int32_t i = 0; i < count; ++i) {
            const HLVector& given = colors[i];
            model->AddInk(HLColorConvert(kCMYK, given.GetColorType() ? given : DefaultInkColor(names.GetName(i))));
        }
        chain->Append(model.GetPtr(), false);
    } else {
        HLObjectPtr<HLSubstractiveInkTrafo> model(new HLSubstractiveInkTrafo, true);
        for (int32_t i = 0; i < count; ++i) {
            const HLVector& given = colors[i];
            model->AddInk(HLColorConvert(kLab, given.GetColorType() ? given : DefaultInkColor(names.GetName(i))));
        }
        chain->Append(model.GetPtr(), false);
    }
    chain->Append(new HLDefaultColorTrafo(0, alternateType == kCMYK ? kCMYK : alternateType), true);
    return PDFMakeTintColorSpace(chain.GetPtr(), inkType, alternateType, PDFObj(), doc, NamesObject(doc, names), grid);
}

PDFObj PDFMakeSingleInkColorSpace(const HLString& name, const HLVector& color, PDFDoc* doc)
{
    HLArray<HLVector> colors;
    colors.Add(color);
    // The colour's own type serves as the alternate. Two grid points are the solid's two ends,
    // tint 0 and tint 1, and the tints between them are interpolated.
    return PDFMakeInkColorSpace(HLChannelNames(name), colors, doc, color.GetColorType(), 2);
}

// Gives a DeviceN space its attributes dictionary, with a single-ink space for each name. It
// becomes entry 4, after the four that PDFMakeTintColorSpace fills, and replaces an entry already
// there.
void PDFAddColorants(const PDFObj& deviceN, const HLChannelNames& names, const HLArray<HLVector>& colors)
{
    using namespace PDFTintSpacesLocal;
    PDFDoc* doc = deviceN.GetDoc(false);
    if (!doc)
        doc = deviceN.Resolve().GetDoc(false);
    if (!doc)
        HLRaise(ArgErr, nullptr, kTintSource, 996);
    // Checked before objects are made, so a short colour list leaves the space unchanged.
    if (colors.GetCount() < names.GetCount())
        HLRaise(IndexError, nullptr, kTintSource, 1000);
    PDFObj colorants, attributes;
    doc->NewDict(colorants, false, names.GetCount());
    doc->NewDict(attributes, true, 1);
    attributes.Set(Predefined(kPDFName_Colorants), colorants);
    PDFObj space = deviceN.Resolve();
    space.SetAt(4, attributes);
    for (int32_t i = 0; i < names.GetCount(); ++i)
        colorants.Set(doc->GetName(names.GetName(i)), PDFMakeSingleInkColorSpace(names.GetName(i), colors[i], doc));
}

// Makes a DeviceN space with Lab as alternate type from the colorants a profile describes. Null is
// returned when the profile raises an error on opening or yields nothing.
PDFObj PDFMakeProfileDeviceNSpace(HLProfileFileSpec& spec, HLColorType inkType, PDFDoc* doc, HLReport* report)
{
    using namespace PDFTintSpacesLocal;
    if (!doc)
        HLRaise(ArgErr, nullptr, kTintSource, 1050);
    HLObjectPtr<HLICCProfile> profile;
    try {
        profile.Set(spec.GetProfile(), true);
    } catch (const HLError&) {
        return PDFObj();
    }
    if (!profile.IsValid())
        return PDFObj();
    const int32_t n = HLColorTypeChannels(inkType);
    HLObjectPtr<HLTrafo> trafo;
    HLColorantTableTag* table = nullptr;
    // CMY takes a default conversion and fixed names. The profile has to open even so, but its
    // tags are not read.
    if (inkType == kCMY) {
        trafo.Set(new HLDefaultColorTrafo(kCMY, kLab), true);
    } else if (profile->GetDeviceClass() == HLICCSig("link")) {
        // In a device link the clot tag describes the colorants on the output side; other profiles
        // describe their own in clrt.
        table = dynamic_cast<HLColorantTableTag*>(profile->FindTag(HLICCSig("clot"), true));
        if (!table || IsStandardTable(*table)) {
            HLObjectPtr<HLDefaultColorTrafo> converter(new HLDefaultColorTrafo(inkType, kLab), true);
            // Overrides the default ink colours with those of the table. Without a table the loop
            // does not run and the defaults stay.
            for (int32_t i = 0; table && i < table->GetCount(); ++i)
                converter->SetInkColor(i, table->GetColor(i, kLab));
            trafo.Set(converter.GetPtr());
        } else {
            // Inks other than the process set have no default conversion to lean on, so the mix is
            // modelled from the Lab colours in the table.
            HLObjectPtr<HLSubstractiveInkTrafo> model(new HLSubstractiveInkTrafo, true);
            for (int32_t i = 0; i < n && i < table->GetCount(); ++i)
                model->AddInk(table->GetColor(i, kLab));
            trafo.Set(model.GetPtr());
        }
        if (!table && report)
            report->AddValue("Warnings", "DeviceN information not found.");
    } else {
        table = dynamic_cast<HLColorantTableTag*>(profile->FindTag(HLICCSig("clrt"), true));
        trafo.Set(profile->CreateDeviceToPCSTrafo(27, n < 10 ? 3 : 2, nullptr), true);
    }
    PDFObj names;
    if (inkType == kCMY) {
        names = doc->ParseObject("[/Cyan /Magenta /Yellow]");
    } else {
        doc->NewArray(names, false, n);
        for (int32_t i = 0; i < n; ++i) {
            HLString text;
            // Channels beyond the table get a number counted from 1: with 4 table names and 6
            // channels the last two are Channel 5 and Channel 6.
            if (table && i < table->GetCount())
                text = table->GetName(i);
            else
                text.Format("Channel %d", static_cast<int>(i + 1));
            PDFObj name;
            doc->NewName(name, false, doc->GetName(text), true);
            names.Append(name);
        }
    }
    return PDFMakeTintColorSpace(trafo.GetPtr(), inkType, kLab, PDFObj(), doc, names, 0);
}

// Changes a colorant's name in the given spaces in place and passes over entries that are not
// Separation or DeviceN arrays. The result counts the Colorants entries moved; a name changed in a
// Separation space or in a DeviceN name list does not add to it.
int32_t PDFRenameColorant(PDFDoc* doc, const HLArray<PDFObj>& spaces, const HLString& oldName, const HLString& newName)
{
    using namespace PDFTintSpacesLocal;
    if (!doc)
        HLRaise(ArgErr, nullptr, kTintSource, 3273);
    const PDFName from = doc->GetName(oldName);
    const PDFName to = doc->GetName(newName);
    PDFObj toName;
    doc->NewName(toName, false, to, true);
    int32_t renamed = 0;
    for (int32_t s = 0; s < spaces.GetCount(); ++s) {
        PDFObj space = spaces[s].Resolve();
        if (space.GetKind() != kPDFArray || space.GetArraySize() < 3)
            continue;
        const PDFObj family = space.GetAt(0).Resolve();
        if (family.GetKind() != kPDFName)
            continue;
        if (family.GetName() == Predefined(kPDFName_Separation)) {
            const PDFObj name = space.GetAt(1).Resolve();
            if (name.GetKind() == kPDFName && name.GetName() == from)
                space.SetAt(1, toName);
            continue;
        }
        if (family.GetName() != Predefined(kPDFName_DeviceN))
            continue;
        PDFObj names = space.GetAt(1).Resolve();
        if (names.GetKind() == kPDFArray)
            for (int32_t i = 0; i < names.GetArraySize(); ++i) {
                const PDFObj name = names.GetAt(i).Resolve();
                if (name.GetKind() == kPDFName && name.GetName() == from)
                    names.SetAt(i, toName);
            }
        // The name list is already updated at this point. Just a five-entry DeviceN array carries
        // the attributes in which a Colorants key may need to follow.
        if (space.GetArraySize() != 5)
            continue;
        const PDFObj attributes = space.GetAt(4).Resolve();
        if (attributes.GetKind() != kPDFDictionary)
            continue;
        PDFObj colorants = attributes.Get(Predefined(kPDFName_Colorants)).Resolve();
        if (colorants.GetKind() != kPDFDictionary || !colorants.HasKey(from))
            continue;
        // Keys stay sorted: the entry is taken out and stored again under the new name.
        const PDFObj value = colorants.Get(from);
        // The value is fetched before its key goes. It moves unchanged, so a Separation space
        // inside it takes the new name only if it is itself among the spaces passed in.
        colorants.RemoveKey(from);
        colorants.Set(to, value);
        ++renamed;
    }
    return renamed;
}
