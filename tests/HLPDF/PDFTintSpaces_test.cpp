/*
 * Builds PDF Separation and DeviceN colour spaces in a fresh document and checks their family,
 * names, alternate space and tint function. Most tests hand in a recording transform with known
 * colours, make a space, resolve its array and compare the function's held bytes or program with
 * values worked out here. Several then save the document, let qpdf examine it, and run the tint
 * transform to see that the same colours come back. The recorded inputs also show how often, in
 * which order and on which scale the transform was asked. Later tests cover ink and colorant
 * dictionaries, renaming, and spaces made from ICC profiles, with LittleCMS as the independent
 * reference.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLTrafoList.h"
#include "HLDevices/HLICCProfileMntr.h"
#include "HLPDF/PDFColorSpaceMakers.h"
#include "HLPDF/PDFColorTrafos.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFunctions.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFTintSpaces.h"
#include "HLTools/HLReport.h"
#include "PDFColorSpaceTestSupport.h"
#include "PDFToolChecks.h"

namespace PDFTintSpacesTest {

using namespace HLColorTypes;
using namespace PDFToolChecks;
using namespace PDFColorSpaceTestSupport;
using Doc = OnePageDoc;

// A transform given as a function; it keeps every input it was given.
class FunctionTrafo : public HLTrafo
{
public:
    FunctionTrafo(int32_t inputs, int32_t outputs, std::function<HLVector(const HLVector&)> f)
        : inputs_(inputs), outputs_(outputs), f_(std::move(f))
    {
    }
    int32_t GetSrcDim() const override { return inputs_; }
    // The output count is fixed at construction, so the source dimension passed in is ignored.
    int32_t GetDstDim(int32_t) const override { return outputs_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // The input is stored before f_ runs, so the length of seen is the number of calls and its
        // order is the order of the calls. Tests rely on both, and an empty seen proves that the
        // transform was never asked.
        seen.push_back(in);
        return f_(in);
    }
    std::vector<HLVector> seen;

private:
    int32_t inputs_, outputs_;
    std::function<HLVector(const HLVector&)> f_;
};

// Ink values straight to CMYK: channel i of the output is ink i (0 beyond the inks).
HLObjectPtr<FunctionTrafo> InksAsCMYK(int32_t inks)
{
    return HLObjectPtr<FunctionTrafo>(new FunctionTrafo(inks, 4,
                                                        [](const HLVector& in) {
                                                            HLVector out(4, kCMYK);
                                                            // Both bounds are needed: with 1 ink only channel 0
                                                            // is filled, and with 17 inks only the first four
                                                            // show up in the output.
                                                            for (int32_t i = 0; i < 4 && i < in.GetDim(); ++i)
                                                                out[i] = in.Get(i);
                                                            return out;
                                                        }),
                                      true);
}

std::vector<double> Numbers(const PDFObj& array)
{
    // Resolving first lets callers pass either a reference or the array itself. Integers come back
    // as doubles too, so a test that cares how a number was written must look at its kind
    // separately.
    std::vector<double> out;
    const PDFObj values = array.Resolve();
    for (int32_t i = 0; i < values.GetArraySize(); ++i)
        out.push_back(values.GetAt(i).GetReal());
    return out;
}

std::vector<double> Repeated(std::vector<double> unit, int32_t times)
{
    // Builds the flat min/max lists of a function dictionary: {0, 1} three times gives 0 1 0 1 0
    // 1, one pair for each of three inputs.
    std::vector<double> out;
    for (int32_t i = 0; i < times; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// [/Ink#200 /Ink#201 ...]: the names "Ink 0", "Ink 1" ...
PDFObj NameArray(Doc& d, int32_t count)
{
    // #20 is the PDF escape for a space inside a name. Numbering starts at 0, so a count of 16
    // ends with "Ink 15".
    std::string text = "[";
    for (int32_t i = 0; i < count; ++i)
        text += " /Ink#20" + std::to_string(i);
    return d.Parse(text + " ]");
}

// ---- the sampled tint function ---------------------------------------------------------------

TEST(PDFMakeTintColorSpace, DefaultGridSamplesEveryPointFirstInputFastest)
{
    // The grid argument is 0 in these cases, which selects the default: 3 points per input up to 9
    // inks and 2 from 10 on. The pairs 9/3 and 10/2 pin the switch, which holds the table down: 9
    // inks need 19683 points, 16 inks 65536.
    const struct {
        int32_t inks;
        int32_t size;
    } cases[] = {{1, 3}, {4, 3}, {9, 3}, {10, 2}, {12, 2}, {16, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inks);
        Doc d;
        HLObjectPtr<FunctionTrafo> trafo = InksAsCMYK(c.inks);
        const PDFObj space =
            PDFMakeTintColorSpace(trafo.GetPtr(), HLColorTypeForInks(c.inks), kCMYK, PDFObj(), d.doc.GetPtr(),
                                  NameArray(d, c.inks), 0);
        ASSERT_TRUE(space.IsRef());
        const PDFObj array = space.Resolve();
        ASSERT_EQ(array.GetArraySize(), 4);
        EXPECT_EQ(array.GetAt(0).GetName(), d.Name("DeviceN"));
        EXPECT_EQ(array.GetAt(2).GetName(), d.Name("DeviceCMYK"));
        ASSERT_TRUE(array.GetAt(3).IsRef());
        const PDFObj function = array.GetAt(3).Resolve();
        EXPECT_EQ(d.ToText(function.Get(d.Name("Filter"))), d.Written("[/FlateDecode]"));
        EXPECT_EQ(function.Get(d.Name("FunctionType")).GetInt(), 0);
        EXPECT_EQ(function.Get(d.Name("BitsPerSample")).GetInt(), 8);
        EXPECT_EQ(Numbers(function.Get(d.Name("Domain"))), Repeated({0, 1}, c.inks));
        EXPECT_EQ(Numbers(function.Get(d.Name("Range"))), Repeated({0, 1}, 4));
        // Numbers() would read 1 and 1.0 alike, so the kind is checked to make sure the bounds are
        // written as integers.
        EXPECT_EQ(function.Get(d.Name("Domain")).GetAt(1).GetKind(), kPDFInteger);
        EXPECT_EQ(Numbers(function.Get(d.Name("Size"))), Repeated({double(c.size)}, c.inks));
        // The length is compared with the plain table size although the stream has a Flate filter,
        // so these are the unpacked samples.
        const std::string samples = HeldData(function);
        int64_t points = 1;
        for (int32_t i = 0; i < c.inks; ++i)
            points *= c.size;
        ASSERT_EQ(int64_t(samples.size()), points * 4);
        // Sample s: input i is digit i of s in base size (the first input fastest); the
        // transform passes inks 0-3 through, so each byte is that input's tint.
        for (int64_t s = 0; s < points; ++s) {
            // With size 3, sample 5 gives 5 % 3 = 2, so input 0 has tint 1, then 5 / 3 = 1, so
            // input 1 has tint 0.5, and the remaining inputs are 0. The expected bytes are 255,
            // 127.5, 0, 0. With fewer than four inks the channels beyond them must stay 0.
            int64_t rest = s;
            for (int32_t i = 0; i < 4; ++i) {
                const double tint = i < c.inks ? double(rest % c.size) / (c.size - 1) : 0;
                if (i < c.inks)
                    rest /= c.size;
                // Plain char may be signed, in which case a full tint of 255 would read as -1
                // without this cast.
                const int byte = static_cast<unsigned char>(samples[size_t(4 * s + i)]);
                // A tint of 0.5 lands on 127.5, so a tolerance of 1 accepts rounding either way.
                ASSERT_NEAR(byte, tint * 255, 1.0) << "sample " << s << " channel " << i;
            }
        }
    }
}

TEST(PDFMakeTintColorSpace, WrittenSpaceIsValidAndReadsBackThroughItsTintTransform)
{
    Doc d;
    // Four inks on the default grid give 3 points per input, so a tint of 50% is itself a grid
    // point and no interpolation error enters the comparison below.
    HLObjectPtr<FunctionTrafo> trafo = InksAsCMYK(4);
    const PDFObj space = PDFMakeTintColorSpace(trafo.GetPtr(), kCMYK, kCMYK, PDFObj(), d.doc.GetPtr(),
                                               d.Parse("[/Cyan /Orange /Green /Black]"), 0);
    d.Use("CS0", space);
    TempFolder folder;
    const std::string path = folder.File("tint.pdf");
    SaveTo(*d.doc, path);
    EXPECT_EQ(QpdfProblems(path), "");
    const int32_t function = space.Resolve().GetAt(3).GetRefObjNum();
    // The stream taken from the saved file must equal the one held in memory, which shows that
    // writing changed nothing in the samples.
    EXPECT_EQ(QpdfStreamData(path, function, false), HeldData(space.Resolve().GetAt(3).Resolve()));
    // Read back from the file: the tint transform gives the inks' colours.
    HLObjectPtr<PDFDoc> back(new PDFDoc, true);
    const std::string bytes = [&] {
        bool ok = false;
        return RunTool("cat '" + path + "'", &ok);
    }();
    HLObjectPtr<HLBuffer> source(new HLBuffer(bytes.data(), uint32_t(bytes.size())), true);
    back->Open(source.GetPtr(), false, false, false);
    // The object number of the space in the first document is looked up in the reopened one, so
    // this test depends on saving without renumbering objects.
    const PDFObj read = back->MakeRef(space.GetRefObjNum(), 0);
    HLObjectPtr<HLTrafoList> tint(PDFMakeTintTrafo(read), true);
    ASSERT_TRUE(tint.IsValid());
    // Inks go in on the engine's 0 to 100 scale, not the 0 to 1 of the PDF function. The tolerance
    // is one 8-bit step, about 0.39: 50% stored as byte 127 reads back as 49.8, as 128 it reads
    // back as 50.2.
    const HLVector out = tint->DoTrafo(HLVector(4, kCMYK, 100, 50, 0, 100));
    const double expected[] = {100, 50, 0, 100};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(out.Get(i), expected[i], 100.0 / 255 + 1e-9) << i;
}

TEST(PDFMakeTintColorSpace, FamilyAndNamesFollowTheInkCountAndTheirForm)
{
    Doc d;
    HLObjectPtr<FunctionTrafo> gray(
        new FunctionTrafo(1, 1, [](const HLVector& in) { return HLVector(1, kGray, in.Get(0)); }), true);
    // One ink with a bare name gives a Separation, while a one-element array keeps the DeviceN
    // form. The name All is the exception and is taken out of its array, for either one-ink type.
    // Two inks give DeviceN even when the names came as a single bare name. Only family and names
    // are compared, so the one-input transform also serves the two-ink case.
    const struct {
        const char* names;
        HLColorType inkType;
        const char* family;
        const char* element1;
    } cases[] = {
        {"/Spot", kGray, "Separation", "/Spot"},
        {"[/Spot]", kGray, "DeviceN", "[/Spot]"},
        {"[/All]", kGray, "Separation", "/All"},
        {"[/All]", HLColorTypeForInks(1), "Separation", "/All"},
        {"/Spot", HLColorTypeForInks(2), "DeviceN", "/Spot"},
    };
    for (const auto& c : cases) {
        const PDFObj space =
            PDFMakeTintColorSpace(gray.GetPtr(), c.inkType, kGray, PDFObj(), d.doc.GetPtr(), d.Parse(c.names), 0);
        EXPECT_EQ(Text(PDFNameToString(space.Resolve().GetAt(0).GetName())), c.family) << c.names;
        EXPECT_EQ(d.ToText(space.Resolve().GetAt(1)), d.Written(c.element1)) << c.names;
    }
}

TEST(PDFMakeTintColorSpace, WithoutTransformOrWithABadGridTheFunctionIsNull)
{
    Doc d;
    HLObjectPtr<FunctionTrafo> trafo = InksAsCMYK(2);
    // A grid of -1 is not in this list because it is a valid request: it selects the calculator
    // function used further down. Other negative grids count as bad, and without a transform even
    // a usable grid of 3 cannot help.
    const struct {
        bool withTrafo;
        int32_t grid;
    } cases[] = {{false, 0}, {false, 3}, {true, -2}, {true, -100}};
    for (const auto& c : cases) {
        const PDFObj space = PDFMakeTintColorSpace(c.withTrafo ? trafo.GetPtr() : nullptr, HLColorTypeForInks(2), kCMYK,
                                                   PDFObj(), d.doc.GetPtr(), d.Parse("[/A /B]"), c.grid);
        const PDFObj array = space.Resolve();
        // The array keeps its four elements even without a function, so the alternate and the
        // function stay at positions 2 and 3 and are null.
        ASSERT_EQ(array.GetArraySize(), 4);
        EXPECT_TRUE(array.GetAt(2).IsNull()) << c.grid;
        EXPECT_TRUE(array.GetAt(3).IsNull()) << c.grid;
    }
    // Both bad grids were rejected before the transform was asked for a single colour.
    EXPECT_TRUE(trafo->seen.empty());
    // A grid of one point per input is refused before anything is made.
    const int32_t before = d.doc->GetObjectCount();
    // ErrorCode also reports a line, which pins the check that raised the error, since ArgErr
    // alone could come from a different one.
    int32_t line = 0;
    EXPECT_EQ(ErrorCode([&] {
                  PDFMakeTintColorSpace(trafo.GetPtr(), HLColorTypeForInks(2), kCMYK, PDFObj(), d.doc.GetPtr(),
                                        d.Parse("[/A /B]"), 1);
              }, &line),
              ArgErr);
    EXPECT_EQ(line, 1015);
    EXPECT_EQ(d.doc->GetObjectCount(), before);
}

TEST(PDFMakeTintColorSpace, LabAlternateIsTheD50LabSpace)
{
    // Types without device space get the Lab space, and then Lab samples whatever was asked.
    for (HLColorType alternateType : {kLab, kXYZ, HLColorTypeForInks(6)}) {
        SCOPED_TRACE(Text(HLColorSpaceName(alternateType)));
        Doc d;
        // The transform answers in Lab for each of the three requested types. Its formula makes L
        // depend on ink A and a on ink B alone, so swapped inputs would show in the samples.
        HLObjectPtr<FunctionTrafo> trafo(new FunctionTrafo(2, 3,
                                                           [](const HLVector& in) {
                                                               return HLVector(3, kLab, 100 - in.Get(0) / 2,
                                                                               in.Get(1) - 50, 20);
                                                           }),
                                         true);
        const PDFObj space = PDFMakeTintColorSpace(trafo.GetPtr(), HLColorTypeForInks(2), alternateType, PDFObj(),
                                                   d.doc.GetPtr(), d.Parse("[/A /B]"), 2);
        const PDFObj array = space.Resolve();
        const PDFObj lab = array.GetAt(2).Resolve();
        ASSERT_EQ(lab.GetArraySize(), 2);
        EXPECT_EQ(lab.GetAt(0).GetName(), d.Name("Lab"));
        // The expected white point uses float literals because the comparison is exact: 0.9642f
        // widened to double is not the same number as 0.9642.
        EXPECT_EQ(Numbers(lab.GetAt(1).Resolve().Get(d.Name("WhitePoint"))),
                  (std::vector<double>{0.9642f, 1, 0.825f}));
        EXPECT_EQ(Numbers(lab.GetAt(1).Resolve().Get(d.Name("Range"))), (std::vector<double>{-128, 127, -128, 127}));
        const PDFObj function = array.GetAt(3).Resolve();
        // Lab channels do not run from 0 to 1, so Range must carry their real limits. The sample
        // bytes are scaled to these limits, and a reader needs them to undo that.
        EXPECT_EQ(Numbers(function.Get(d.Name("Range"))), (std::vector<double>{0, 100, -128, 127, -128, 127}));
        const std::string samples = HeldData(function);
        // A grid of 2 for two inks gives 4 points of 3 channels. The first input varies fastest,
        // so the point with only ink A full is the second one and starts at byte 3.
        ASSERT_EQ(samples.size(), 4u * 3u);
        // Point 1 is ink A full, B none: L 50, a -50, b 20 on the Range scale.
        const double expected[] = {50 * 255 / 100.0, (-50 + 128) * 255 / 255.0, (20 + 128) * 255 / 255.0};
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_NEAR(static_cast<unsigned char>(samples[3 + j]), expected[j], 1.0) << j;
    }
}

TEST(PDFMakeTintColorSpace, WithoutDocumentIsAnArgumentError)
{
    HLObjectPtr<FunctionTrafo> trafo = InksAsCMYK(1);
    EXPECT_EQ(ErrorCode([&] {
                  PDFMakeTintColorSpace(trafo.GetPtr(), kGray, kCMYK, PDFObj(), nullptr, PDFObj(), 0);
              }),
              ArgErr);
    EXPECT_EQ(ErrorCode([&] { PDFMakeNamedColorSpace(HLChannelNames("Gold"), nullptr); }), ArgErr);
    // The missing document is noticed before any sampling, so the transform has no recorded input.
    EXPECT_TRUE(trafo->seen.empty());
}

TEST(PDFMakeTintColorSpace, RGBNamedInksReachTheTransformOnTheRGBScale)
{
    Doc d;
    HLObjectPtr<FunctionTrafo> trafo = InksAsCMYK(3);
    // The returned space is dropped, because only the inputs recorded by the transform matter
    // here. The ink type is the general three-ink one, so it is the name RGB_G that changes the
    // scale of the middle channel.
    PDFMakeTintColorSpace(trafo.GetPtr(), HLColorTypeForInks(3), kCMYK, PDFObj(), d.doc.GetPtr(),
                          d.Parse("[/Cyan /RGB_G /Yellow]"), 2);
    // Two points for each of three inks make 8 calls. The last one has all inks full, which is
    // where the scales can be read off: 100 for an ordinary ink, 255 for the RGB-named one.
    ASSERT_EQ(trafo->seen.size(), 8u);
    const HLVector& full = trafo->seen.back();
    EXPECT_DOUBLE_EQ(full.Get(0), 100);
    EXPECT_DOUBLE_EQ(full.Get(1), 255);
    EXPECT_DOUBLE_EQ(full.Get(2), 100);
    // The calculator function asks for each ink at full strength on the same scales.
    HLObjectPtr<FunctionTrafo> many = InksAsCMYK(17);
    std::string names = "[";
    for (int32_t i = 0; i < 16; ++i)
        names += " /Ink" + std::to_string(i);
    PDFMakeTintColorSpace(many.GetPtr(), HLColorTypeForInks(17), kCMYK, PDFObj(), d.doc.GetPtr(),
                          d.Parse(names + " /RGB_G ]"), -1);
    // The calculator needs one colour per ink, so there are 17 calls where a grid of 2 would need
    // 131072. They run from the last ink down, and each call sets a single ink, so ink 16 is back
    // at 0 in the second call.
    ASSERT_EQ(many->seen.size(), 17u);
    EXPECT_DOUBLE_EQ(many->seen[0].Get(16), 255) << "ink 16 first";
    EXPECT_DOUBLE_EQ(many->seen[1].Get(15), 100);
    EXPECT_DOUBLE_EQ(many->seen[1].Get(16), 0);
}

// ---- the calculator tint function ------------------------------------------------------------

// The "%.3f" values of the program in order of appearance.
std::vector<double> PrintedValues(const std::string& program)
{
    std::vector<double> values;
    std::istringstream lines(program);
    for (std::string line; std::getline(lines, line);) {
        // Accepts lines such as "1 0.250 sub" and reads the middle number. The digit test at
        // position 2 keeps out operator lines of the same shape, such as "1 exch sub", which carry
        // no printed value.
        if (line.size() > 6 && line.compare(0, 2, "1 ") == 0 && line.compare(line.size() - 4, 4, " sub") == 0 &&
            std::isdigit(static_cast<unsigned char>(line[2])))
            values.push_back(std::atof(line.c_str() + 2));
        else if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-') &&
                 line.find('.') != std::string::npos && line.find(' ') == std::string::npos)
            values.push_back(std::atof(line.c_str()));
    }
    return values;
}

TEST(PDFMakeTintColorSpace, BeyondSixteenInksTheCalculatorMixesTheInks)
{
    // The smallest ink count for which the default grid 0 turns to the calculator instead of a
    // sampled table.
    const int32_t n = 17;
    // Ink i alone at full strength: channel c of the output type is InkValue(i, c), the last
    // ink given wins (the calculator asks for one ink at a time).
    const auto inkValue = [](int32_t outputs, int32_t i, int32_t c) {
        // The remainders keep the values within the scale of the output type, below 97 for CMYK
        // and below 256 for RGB. Ink 16, channel 1 gives 125 % 97 = 28 for CMYK and 546 % 256 = 34
        // for RGB.
        return outputs == 4 ? double((7 * i + 13 * c) % 97) : double((31 * i + 50 * c) % 256);
    };
    const auto inkColors = [&](int32_t outputs) {
        // The inner function captures by value because it outlives this call: a reference to the
        // parameter outputs would dangle by the time the transform runs.
        return HLObjectPtr<FunctionTrafo>(new FunctionTrafo(n, outputs,
                                                            [=](const HLVector& in) {
                                                                HLVector out(outputs, outputs == 4 ? kCMYK : kRGB);
                                                                for (int32_t i = 0; i < in.GetDim(); ++i)
                                                                    if (in.Get(i) > 0)
                                                                        for (int32_t c = 0; c < outputs; ++c)
                                                                            out[c] = inkValue(outputs, i, c);
                                                                return out;
                                                            }),
                                          true);
    };
    HLObjectPtr<FunctionTrafo> cmykInks = inkColors(4);
    HLObjectPtr<FunctionTrafo> rgbInks = inkColors(3);
    // The alternate passed in never fits what the transform returns, and the last case even asks
    // for Lab. The result must follow the colour type that the transform delivers, so the expected
    // name is that of its output.
    const struct {
        FunctionTrafo* trafo;
        HLColorType alternateType;
        const char* passed;
        const char* alternate;
        int32_t outputs;
    } cases[] = {{cmykInks.GetPtr(), kCMYK, "/DeviceRGB", "DeviceCMYK", 4},
                 {rgbInks.GetPtr(), kRGB, "/DeviceCMYK", "DeviceRGB", 3},
                 {rgbInks.GetPtr(), kLab, "null", "DeviceRGB", 3}};
    // A fixed seed gives the same tints on each run, so a failure can be repeated.
    std::mt19937 random(118);
    std::uniform_real_distribution<double> tint(0, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alternate);
        Doc d;
        const PDFObj names = NameArray(d, n);
        const PDFObj space = PDFMakeTintColorSpace(c.trafo, HLColorTypeForInks(n), c.alternateType, d.Parse(c.passed),
                                                   d.doc.GetPtr(), names, 0);
        const PDFObj array = space.Resolve();
        EXPECT_EQ(array.GetAt(2).GetName(), d.Name(c.alternate));
        const PDFObj function = array.GetAt(3).Resolve();
        // Type 4 is the PostScript calculator function, where the sampled table was type 0. It is
        // held here without a filter, so the program can be compared as plain text.
        EXPECT_EQ(function.Get(d.Name("FunctionType")).GetInt(), 4);
        EXPECT_FALSE(function.HasKey(d.Name("Filter")));
        EXPECT_EQ(Numbers(function.Get(d.Name("Domain"))), Repeated({0, 1}, n));
        EXPECT_EQ(Numbers(function.Get(d.Name("Range"))), Repeated({0, 1}, c.outputs));
        const std::string program = HeldData(function);
        // The program starts with one running product of 1 per output, pushed above the tints. The
        // tints lie on the stack in input order, so ink 16 is the nearest and is handled first.
        // The roll brings the product of the first output to the top.
        const std::string begin = c.outputs == 4 ? "{\n1 1 1 1\n% channel 16: Ink 16\n4 -1 roll\n"
                                                 : "{\n1 1 1\n% channel 16: Ink 16\n3 -1 roll\n";
        EXPECT_EQ(program.compare(0, begin.size(), begin), 0) << program.substr(0, 80);
        EXPECT_EQ(program.substr(program.size() - 2), "}\n");
        // Values printed for ink 16 first, then 15 ... 0, outputs in order within each ink.
        const std::vector<double> printed = PrintedValues(program);
        ASSERT_EQ(printed.size(), size_t(n * c.outputs));
        // Ink 16 comes first in the list, so with four outputs its values are at 0 to 3, and those
        // of ink 0 are at 64 to 67. The program works from 0 to 1, hence the division by 100 or
        // 255, and three printed decimals allow an error of 0.0005.
        for (int32_t i = 0; i < n; ++i)
            for (int32_t o = 0; o < c.outputs; ++o) {
                const double direct = inkValue(c.outputs, i, o) / (c.outputs == 4 ? 100 : 255);
                EXPECT_NEAR(printed[size_t((n - 1 - i) * c.outputs + o)], direct, 0.0005) << i << " " << o;
            }
        d.Use("CS0", space);
        TempFolder folder;
        const std::string path = folder.File("calculator.pdf");
        SaveTo(*d.doc, path);
        EXPECT_EQ(QpdfProblems(path), "");
        EXPECT_EQ(QpdfStreamData(path, array.GetAt(3).GetRefObjNum(), false), program);
        HLObjectPtr<PDFFunctionTrafo> evaluate(PDFCreateFunctionTrafo(array.GetAt(3), nullptr, false), true);
        ASSERT_TRUE(evaluate.IsValid());
        for (int32_t trial = 0; trial < 20; ++trial) {
            HLVector t(n);
            // The first trial uses no ink at all, where each product stays 1: CMYK must give 0 and
            // RGB 1, which is paper white in both. The other trials use random tints.
            for (int32_t i = 0; i < n; ++i)
                t[i] = trial == 0 ? 0 : tint(random);
            const HLVector out = evaluate->DoTrafo(t);
            ASSERT_EQ(out.GetDim(), c.outputs);
            for (int32_t o = 0; o < c.outputs; ++o) {
                double product = 1;
                for (int32_t i = 0; i < n; ++i) {
                    // The rounded values from the program are used here, not those of inkValue.
                    // The rounding errors of 17 factors would otherwise exceed the tolerance of
                    // 1e-6.
                    const double v = printed[size_t((n - 1 - i) * c.outputs + o)];
                    // Each ink lets through a share of the light, and the shares multiply. In CMYK
                    // two inks of value 0.5 at tint 0.5 leave 0.75 * 0.75 = 0.5625, so the output
                    // is 0.4375. In RGB the value is already the light that is left, so 0.2 at
                    // tint 0.5 gives the factor 0.6.
                    product *= c.outputs == 4 ? 1 - v * t.Get(i) : 1 - (1 - v) * t.Get(i);
                }
                EXPECT_NEAR(out.Get(o), c.outputs == 4 ? 1 - product : product, 1e-6) << trial << " " << o;
            }
        }
    }
}

TEST(PDFMakeTintColorSpace, CalculatorComplainsAboutMissingNames)
{
    Doc d;
    HLObjectPtr<FunctionTrafo> trafo = InksAsCMYK(17);
    // Grid -1 asks for the calculator, which writes the name of each ink into its program. Sixteen
    // names leave ink 16 without one, and that is reported as a PDFError, not as an argument
    // error.
    EXPECT_EQ(ErrorCode([&] {
                  PDFMakeTintColorSpace(trafo.GetPtr(), HLColorTypeForInks(17), kCMYK, PDFObj(), d.doc.GetPtr(),
                                        NameArray(d, 16), -1);
              }),
              PDFError);
}

// ---- ink spaces ------------------------------------------------------------------------------

TEST(PDFMakeInkColorSpace, ArgumentErrors)
{
    Doc d;
    HLArray<HLVector> one;
    one.Add(HLVector(4, kCMYK, 0, 0, 0, 50));
    int32_t line = 0;
    EXPECT_EQ(ErrorCode([&] { PDFMakeInkColorSpace(HLChannelNames("Spot"), one, nullptr, kCMYK, 2); }, &line), ArgErr);
    EXPECT_EQ(line, 1030);
    // Two names with a single colour: the second ink has no entry in the list, so the failure is
    // an IndexError.
    EXPECT_EQ(ErrorCode([&] { PDFMakeInkColorSpace(HLChannelNames("A", "B"), one, d.doc.GetPtr(), kCMYK, 2); }),
              IndexError);
}

// The colour of the space at full tint of every ink, through its own tint transform.
HLVector FullTint(const PDFObj& space, int32_t inks)
{
    HLObjectPtr<HLTrafoList> tint(PDFMakeTintTrafo(space), true);
    // An empty vector stands for a space without a usable tint transform. Callers compare the
    // dimension before they read channels, so this case ends as a failed check.
    if (!tint.IsValid())
        return HLVector();
    HLVector full(inks, HLColorTypeForInks(inks));
    for (int32_t i = 0; i < inks; ++i)
        full[i] = 100;
    return tint->DoTrafo(full);
}

TEST(PDFMakeInkColorSpace, InksWithoutColourTypeTakeTheirNamesDefault)
{
    const struct {
        const char* name;
        double c, m, y, k;
    } cases[] = {{"Spot", 0, 0, 0, 50}, {"Cyan", 100, 0, 0, 0}, {"Black", 0, 0, 0, 100}, {"Yellow", 0, 0, 100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        HLArray<HLVector> colors;
        // The colour type is 0 here, so the values 1 to 4 belong to no colour space and must not
        // reach the samples. The expected colour comes from the name alone, and an unknown name
        // such as Spot gets 50% black.
        colors.Add(HLVector(4, 0, 1, 2, 3, 4));
        const PDFObj space = PDFMakeInkColorSpace(HLChannelNames(c.name), colors, d.doc.GetPtr(), kCMYK, 2);
        const PDFObj array = space.Resolve();
        EXPECT_EQ(array.GetAt(0).GetName(), d.Name("Separation"));
        EXPECT_EQ(array.GetAt(2).GetName(), d.Name("DeviceCMYK"));
        const std::string samples = HeldData(array.GetAt(3).Resolve());
        // Two grid points of four CMYK bytes: the first four are no ink, the last four full ink.
        // The factor 2.55 takes percent to bytes, so the 50 of Spot becomes 127.5.
        ASSERT_EQ(samples.size(), 8u);
        const double expected[] = {c.c, c.m, c.y, c.k};
        for (int32_t j = 0; j < 4; ++j) {
            EXPECT_EQ(static_cast<unsigned char>(samples[size_t(j)]), 0) << "no ink, no colour";
            EXPECT_NEAR(static_cast<unsigned char>(samples[size_t(4 + j)]), expected[j] * 2.55, 1.0) << j;
        }
    }
}

TEST(PDFMakeSingleInkColorSpace, TintTransformGivesTheInkBackAtFullTint)
{
    const struct {
        HLVector color;
        const char* alternate;
        double step;  // one 8-bit step of the alternate's range, in engine units
    } cases[] = {
        {HLVector(4, kCMYK, 20, 40, 60, 10), "DeviceCMYK", 100.0 / 255},
        {HLVector(3, kRGB, 200, 120, 30), "DeviceRGB", 1.0},
        {HLVector(1, kGray, 60), "DeviceGray", 100.0 / 255},
        {HLVector(3, kLab, 60, 30, -20), "Lab", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alternate);
        Doc d;
        const PDFObj space = PDFMakeSingleInkColorSpace("Ink 1", c.color, d.doc.GetPtr());
        const PDFObj array = space.Resolve();
        EXPECT_EQ(array.GetAt(0).GetName(), d.Name("Separation"));
        EXPECT_EQ(Text(PDFNameToString(array.GetAt(1).GetName())), "Ink 1");
        const PDFObj alternate = array.GetAt(2).Resolve();
        // Device spaces are stored as a bare name, while Lab is an array with the family name
        // first, so both forms must be handled.
        const PDFName family = alternate.GetKind() == kPDFArray ? alternate.GetAt(0).GetName() : alternate.GetName();
        EXPECT_EQ(family, d.Name(c.alternate));
        const PDFObj function = array.GetAt(3).Resolve();
        // One ink needs only its two end points, so the table holds two colours with as many bytes
        // each as the colour has channels.
        EXPECT_EQ(Numbers(function.Get(d.Name("Size"))), std::vector<double>{2});
        EXPECT_EQ(HeldData(function).size(), size_t(2 * c.color.GetDim()));
        const HLVector full = FullTint(space, 1);
        ASSERT_EQ(full.GetDim(), c.color.GetDim());
        EXPECT_EQ(full.GetColorType(), c.color.GetColorType());
        // The subtractive model brings a Lab ink back through its spectrum: a little more slack.
        const double slack = c.color.GetColorType() == kLab ? 1.0 : 1e-9;
        for (int32_t i = 0; i < c.color.GetDim(); ++i)
            EXPECT_NEAR(full.Get(i), c.color.Get(i), c.step + slack) << i;
    }
}

// ---- colorants and renaming -------------------------------------------------------------------

TEST(PDFAddColorants, EachNameGetsItsSeparation)
{
    Doc d;
    HLObjectPtr<FunctionTrafo> trafo = InksAsCMYK(2);
    const PDFObj space = PDFMakeTintColorSpace(trafo.GetPtr(), HLColorTypeForInks(2), kCMYK, PDFObj(), d.doc.GetPtr(),
                                               d.Parse("[/Orange /Green]"), 2);
    // The two colours are of different types on purpose. Each Separation takes its alternate from
    // its own colour, independent of the CMYK alternate of the DeviceN space that holds it.
    HLArray<HLVector> colors;
    colors.Add(HLVector(4, kCMYK, 0, 50, 100, 0));
    colors.Add(HLVector(3, kLab, 50, -60, 40));
    PDFAddColorants(space, HLChannelNames("Orange", "Green"), colors);
    const PDFObj array = space.Resolve();
    // The four-element space is changed in place: the attributes dictionary with the colorants
    // becomes its fifth element, behind a reference.
    ASSERT_EQ(array.GetArraySize(), 5);
    ASSERT_TRUE(array.GetAt(4).IsRef());
    const PDFObj colorants = array.GetAt(4).Resolve().Get(d.Name("Colorants")).Resolve();
    ASSERT_EQ(colorants.GetDictSize(), 2);
    const struct {
        const char* name;
        const char* alternate;
    } expected[] = {{"Orange", "DeviceCMYK"}, {"Green", "Lab"}};
    for (const auto& e : expected) {
        const PDFObj separation = colorants.Get(d.Name(e.name)).Resolve();
        ASSERT_EQ(separation.GetArraySize(), 4) << e.name;
        EXPECT_EQ(separation.GetAt(0).GetName(), d.Name("Separation"));
        EXPECT_EQ(separation.GetAt(1).GetName(), d.Name(e.name));
        const PDFObj alternate = separation.GetAt(2).Resolve();
        EXPECT_EQ(alternate.GetKind() == kPDFArray ? alternate.GetAt(0).GetName() : alternate.GetName(),
                  d.Name(e.alternate));
    }
    d.Use("CS0", space);
    TempFolder folder;
    const std::string path = folder.File("colorants.pdf");
    SaveTo(*d.doc, path);
    EXPECT_EQ(QpdfProblems(path), "");

    // With two names and one colour the second name has no colour to take, which gives an
    // IndexError.
    HLArray<HLVector> fewer;
    fewer.Add(colors[0]);
    EXPECT_EQ(ErrorCode([&] { PDFAddColorants(space, HLChannelNames("Orange", "Green"), fewer); }), IndexError);
    int32_t line = 0;
    EXPECT_EQ(ErrorCode([&] { PDFAddColorants(PDFObj::MakeArray(4), HLChannelNames("Orange"), colors); }, &line),
              ArgErr);
    EXPECT_EQ(line, 996);
}

TEST(PDFRenameColorant, RenamesSeparationNamesAndColorantKeys)
{
    Doc d;
    // The list mixes spaces that name A, alone, first or second, with one that names only B. The
    // last two have no colorant names at all and must be passed over without an error.
    HLArray<PDFObj> spaces;
    spaces.Add(d.Parse("[/Separation /A /DeviceCMYK null]"));
    spaces.Add(d.Parse("[/DeviceN [/A /B] /DeviceCMYK null"
                       " << /Colorants << /A [/Separation /A /DeviceCMYK null] /B 1 >> >>]"));
    spaces.Add(d.Parse("[/DeviceN [/B /A] /DeviceCMYK null]"));
    spaces.Add(d.Parse("[/Separation /B /DeviceCMYK null]"));
    spaces.Add(d.Parse("/DeviceCMYK"));
    spaces.Add(d.Parse("[/Indexed /DeviceRGB 0 <000000>]"));
    // Three spaces are changed but the result is 1, so it does not count the spaces. When nothing
    // matches, as in the second call below, it is 0.
    EXPECT_EQ(PDFRenameColorant(d.doc.GetPtr(), spaces, "A", "Z"), 1);
    EXPECT_EQ(d.ToText(spaces[0].GetAt(1)), "/Z");
    EXPECT_EQ(d.ToText(spaces[1].GetAt(1)), d.Written("[/Z /B]"));
    const PDFObj colorants = spaces[1].GetAt(4).Get(d.Name("Colorants"));
    // The key moves from A to Z, while the Separation stored under it still names A inside. Code
    // that follows the dictionary must not expect the two to agree after a rename.
    EXPECT_FALSE(colorants.HasKey(d.Name("A")));
    ASSERT_TRUE(colorants.HasKey(d.Name("Z")));
    EXPECT_EQ(d.ToText(colorants.Get(d.Name("Z"))), d.Written("[/Separation /A /DeviceCMYK null]"))
        << "the value stays";
    EXPECT_EQ(colorants.Get(d.Name("B")).GetInt(), 1);
    EXPECT_EQ(d.ToText(spaces[2].GetAt(1)), d.Written("[/B /Z]"));
    EXPECT_EQ(d.ToText(spaces[3].GetAt(1)), "/B");
    // Nothing left to rename.
    EXPECT_EQ(PDFRenameColorant(d.doc.GetPtr(), spaces, "A", "Y"), 0);
    int32_t line = 0;
    EXPECT_EQ(ErrorCode([&] { PDFRenameColorant(nullptr, spaces, "B", "C"); }, &line), ArgErr);
    EXPECT_EQ(line, 3273);
}

TEST(PDFMakeNamedColorSpace, NamesWithoutTransform)
{
    Doc d;
    // One name gives a Separation and two give a DeviceN. Alternate and function are null in both,
    // since no colours are known for the names.
    const PDFObj one = PDFMakeNamedColorSpace(HLChannelNames("Gold"), d.doc.GetPtr()).Resolve();
    EXPECT_EQ(d.ToText(one), d.Written("[/Separation /Gold null null]"));
    const PDFObj two = PDFMakeNamedColorSpace(HLChannelNames("Gold", "Silver"), d.doc.GetPtr()).Resolve();
    EXPECT_EQ(d.ToText(two), d.Written("[/DeviceN [/Gold /Silver] null null]"));
}

// ---- the DeviceN space of a profile -----------------------------------------------------------

HLObjectPtr<HLICCProfile> LinkProfile(const std::vector<const char*>& names)
{
    // Makes a device link with CMYK on both sides. With an empty list no ink table is added, which
    // is how the tests get a profile that has nothing to say about its inks.
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = HLICCSig("link");
    profile->GetHeader()->colorSpace = kCMYK;
    profile->GetHeader()->pcs = kCMYK;
    if (!names.empty()) {
        // In a device link the clot tag lists the colorants of the output side. SetCount comes
        // first because names and colours are then stored by index, and AddTag hands the finished
        // table to the profile, so it is not released here.
        auto* table = new HLColorantTableTag(HLICCSig("clot"));
        table->SetCount(int32_t(names.size()));
        // Lab colours for cyan, magenta, yellow and black in that order. They go by position and
        // not by name, so an ink called Orange in third place still carries the yellow colour. A
        // fifth name would start again with the first colour.
        const double labs[4][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {10, 0, 0}};
        for (size_t i = 0; i < names.size(); ++i) {
            table->SetName(int32_t(i), names[i]);
            table->SetColor(int32_t(i), HLVector(3, kLab, labs[i % 4][0], labs[i % 4][1], labs[i % 4][2]));
        }
        profile->AddTag(table, true);
    }
    return profile;
}

struct ProfileSpace
{
    // The document is declared first, so it is destroyed last, after the space that refers to
    // objects in it.
    Doc d;
    HLObjectPtr<HLReport> report{new HLReport, true};
    PDFObj space;
    std::string samples;
    ProfileSpace(HLICCProfile* profile, HLColorType inkType)
    {
        HLProfileFileSpec spec(profile, false);
        space = PDFMakeProfileDeviceNSpace(spec, inkType, d.doc.GetPtr(), report.GetPtr());
        // A null space leaves samples empty. Names() does not check for that, so tests assert a
        // non-null space first or know that it was made.
        if (!space.IsNull())
            samples = HeldData(space.Resolve().GetAt(3).Resolve());
    }
    std::string Names() const { return d.ToText(space.Resolve().GetAt(1)); }
    std::string Written(const char* text) const { return d.Written(text); }
};

TEST(PDFMakeProfileDeviceNSpace, LinkInksAreStandardOnlyForTheProcessNames)
{
    HLObjectPtr<HLICCProfile> english = LinkProfile({"Cyan", "Magenta", "Yellow", "Black"});
    HLObjectPtr<HLICCProfile> german = LinkProfile({"Cyan", "Magenta", "Gelb", "Schwarz"});
    HLObjectPtr<HLICCProfile> orange = LinkProfile({"Cyan", "Magenta", "Orange", "Black"});
    // The first two profiles differ only in the language of two names, the third in an ink that is
    // not a process colour. The colours in their tables are the same, so a difference in the
    // samples can only come from the names.
    ProfileSpace a(english.GetPtr(), kCMYK), b(german.GetPtr(), kCMYK), c(orange.GetPtr(), kCMYK);
    for (ProfileSpace* s : {&a, &b, &c}) {
        ASSERT_FALSE(s->space.IsNull());
        EXPECT_EQ(s->space.Resolve().GetAt(0).GetName(), s->d.Name("DeviceN"));
        EXPECT_EQ(s->space.Resolve().GetAt(2).Resolve().GetAt(0).GetName(), s->d.Name("Lab"));
        // Four inks at 3 points each give 81 colours, stored as Lab with 3 bytes each.
        EXPECT_EQ(s->samples.size(), 81u * 3u);
        EXPECT_EQ(s->report->GetValueCount("Warnings"), 0);
    }
    EXPECT_EQ(a.Names(), a.Written("[/Cyan /Magenta /Yellow /Black]"));
    EXPECT_EQ(b.Names(), b.Written("[/Cyan /Magenta /Gelb /Schwarz]"));
    EXPECT_EQ(c.Names(), c.Written("[/Cyan /Magenta /Orange /Black]"));
    // Both standard tables sample the same converter; the other one mixes its inks instead.
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, c.samples);
}

TEST(PDFMakeProfileDeviceNSpace, LinkWithoutInkTableWarnsAndNumbersTheChannels)
{
    HLObjectPtr<HLICCProfile> bare = LinkProfile({});
    ProfileSpace s(bare.GetPtr(), kCMYK);
    ASSERT_FALSE(s.space.IsNull());
    // The missing table does not stop the space from being made. The channels get numbered names,
    // counted from 1, and a single warning records the lack.
    EXPECT_EQ(s.Names(), s.Written("[/Channel#201 /Channel#202 /Channel#203 /Channel#204]"));
    ASSERT_EQ(s.report->GetValueCount("Warnings"), 1);
    EXPECT_EQ(Text(s.report->GetValueAt("Warnings", 0)), "DeviceN information not found.");
}

TEST(PDFMakeProfileDeviceNSpace, CMYInksAndMissingProfiles)
{
    HLObjectPtr<HLICCProfile> bare = LinkProfile({});
    // The same profile without an ink table raises no warning here: for the type CMY the three
    // names are fixed, so the table is not missed. Three inks at 3 points give 27 colours.
    ProfileSpace s(bare.GetPtr(), kCMY);
    EXPECT_EQ(s.Names(), s.Written("[/Cyan /Magenta /Yellow]"));
    EXPECT_EQ(s.samples.size(), 27u * 3u);
    EXPECT_EQ(s.report->GetValueCount("Warnings"), 0);
    // White paper at no ink: L* 100, a* and b* 0 on the Lab range.
    EXPECT_NEAR(static_cast<unsigned char>(s.samples[0]), 255, 1);
    EXPECT_NEAR(static_cast<unsigned char>(s.samples[1]), 128, 1);
    EXPECT_NEAR(static_cast<unsigned char>(s.samples[2]), 128, 1);

    Doc d;
    // A profile that cannot be opened gives a null space instead of an error, and this holds with
    // no report passed as well.
    HLProfileFileSpec missing(HLFileSpec("/nonexistent-profile-of-the-tint-tests.icc"));
    EXPECT_TRUE(PDFMakeProfileDeviceNSpace(missing, kCMYK, d.doc.GetPtr(), nullptr).IsNull());
}

TEST(PDFMakeProfileDeviceNSpace, OtherProfilesSampleTheirDeviceToPCSTransform)
{
    // A display profile of gamma 2.2 with sRGB-like primaries, sampled on the 3-point grid; its
    // colours as LittleCMS computes them are the oracle.
    Doc d;
    HLObjectPtr<HLICCProfileMntr> display(
        PDFMakeCalRGBProfile(d.Parse("[/CalRGB << /Gamma [2.2 2.2 2.2] /WhitePoint [0.9642 1 0.8249] /Matrix [0.4361 "
                                     "0.2225 0.0139 0.3851 0.7169 0.0971 0.1431 0.0606 0.7141] >>]")),
        true);
    ProfileSpace s(display.GetPtr(), kRGB);
    ASSERT_FALSE(s.space.IsNull());
    // A display profile names no inks, so its three channels are numbered in the same way as those
    // of the link without a table.
    EXPECT_EQ(s.Names(), s.Written("[/Channel#201 /Channel#202 /Channel#203]"));
    ASSERT_EQ(s.samples.size(), 27u * 3u);
    HLObjectPtr<HLBuffer> bytes(new HLBuffer(), true);
    // The profile is written to memory so that LittleCMS reads the same data by its own code,
    // which makes its colours an independent check.
    display->Write(bytes.GetPtr(), 0, true, true);
    uint32_t size = 0;
    const uint8_t* data = bytes->GetData(&size);
    cmsHPROFILE rgb = cmsOpenProfileFromMem(data, size);
    ASSERT_NE(rgb, nullptr);
    // A null white point means D50 for LittleCMS, the white of the profile connection space, so
    // with the relative colorimetric intent no further white adaptation shifts the result.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(toLab, nullptr);
    for (int32_t p = 0; p < 27; ++p) {
        // The first input varies fastest.
        const double in[3] = {(p % 3) / 2.0, (p / 3 % 3) / 2.0, (p / 9) / 2.0};
        cmsCIELab out;
        cmsDoTransform(toLab, in, &out, 1);
        // Brings Lab to the byte scale of the samples: L from 0 to 100 is stretched by 2.55, a and
        // b are only shifted by 128. The tolerance of 2 leaves room for rounding and for small
        // differences between the two colour engines.
        const double expected[3] = {out.L * 2.55, out.a + 128, out.b + 128};
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_NEAR(static_cast<unsigned char>(s.samples[size_t(3 * p + j)]), expected[j], 2.0)
                << "point " << p << " channel " << j;
    }
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(rgb);
}

}  // namespace PDFTintSpacesTest
