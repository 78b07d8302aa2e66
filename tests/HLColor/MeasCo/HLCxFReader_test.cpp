#include <gtest/gtest.h>

#include <tinyxml.h>

#include <fstream>
#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLCore/HLError.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLTestSupport.h"
#include "HLCxFTestSupport.h"

namespace {

using namespace HLColorTypes;
using namespace HLCxFTest;

std::string CxFPath(const char* name)
{
    return testing::TempDir() + "hlcxfreader_" + name;
}

void CxFWrite(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// One colour element parsed on its own, read by a reader whose mirror collects channel names.
struct ColorElement
{
    HLObjectPtr<HLTinyXMLWriter> document{new HLTinyXMLWriter(), true};
    HLObjectPtr<HLCxFReader> reader{new HLCxFReader(), true};
    HLColorType type = 0;

    HLVector Read(const std::string& xml)
    {
        document->Parse(ToHL(xml));
        TiXmlElement* element = document->GetDocumentRoot();
        type = HLCxFColorTypeFromElementName(HLString(element->Value()));
        return reader->ReadColorValue(element, type);
    }
};

std::string SpectrumElement(const char* startWL, int count, double first, double step = 0.01)
{
    std::string text = "<cc:ReflectanceSpectrum";
    if (startWL)
        text += std::string(" StartWL=\"") + startWL + "\"";
    text += ">";
    for (int j = 0; j < count; ++j) {
        char v[32];
        std::snprintf(v, sizeof v, "%s%.4f", j ? " " : "", first + step * j);
        text += v;
    }
    return text + "</cc:ReflectanceSpectrum>";
}

}  // namespace

TEST(HLCxFReader, RootCheckGivesTheStatusOfTextsAndFiles)
{
    struct Case {
        const char* xml;
        int32_t fromText, fromFile;
    } cases[] = {
        {"<?xml version=\"1.0\"?><cc:CxF/>", 0, 0},
        {"<?xml version=\"1.0\"?><CxF Version=\"3\"/>", 0, 0},
        {"<?xml version=\"1.0\"?><CxF:CxF Version=\"3\"/>", 3, 4},
        {"<?xml version=\"1.0\"?><cc:CxF Version=\"2\"/>", 3, 4},
        {"<?xml version=\"1.0\"?><cc:CxF Version=\"4.0\"/>", 3, 4},
        {"<?xml version=\"1.0\"?><cxf/>", 5, 5},
        {"no XML at all", 1, 2},
        {"<?xml version=\"1.0\"?><cc:CxF><cc:Resources>", 1, 2},
    };
    const std::string path = CxFPath("root.cxf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        HLCxFReader fromText;
        fromText.LoadFromText(c.xml, false);
        EXPECT_EQ(fromText.GetErrorCode(), c.fromText);
        CxFWrite(path, c.xml);
        HLCxFReader fromFile;
        fromFile.LoadFromFile(HLFileSpec(path.c_str()), false);
        EXPECT_EQ(fromFile.GetErrorCode(), c.fromFile);
        if (c.fromText != 0) {
            HLCxFReader strict;
            HLError e = Raised([&] { strict.LoadFromText(c.xml, true); });
            EXPECT_EQ(e.GetCode(), FormatErr);
            EXPECT_STREQ(e.GetDetail(), HLCxFReader::GetErrorText(c.fromText).GetCString());
            EXPECT_FALSE(strict.HasObjects());
        }
    }
    EXPECT_EQ(HLCxFReader::GetErrorText(3).Right(1), "!");
    EXPECT_EQ(HLCxFReader::GetErrorText(4).Right(1), "d");
    EXPECT_TRUE(HLCxFReader::GetErrorText(6).IsEmpty());
    EXPECT_TRUE(HLCxFReader::GetErrorText(-1).IsEmpty());
}

TEST(HLCxFReader, DocTypeBlocksWithInternalSubsetsAreCutOut)
{
    const std::string body = Document(Object("Id=\"P1\"", Lab("CS1", 50, 1, 2)), Spec("CS1", "D50", "M0_Incandescent"));
    const std::string doctype = "<!DOCTYPE cc:CxF [ <!ENTITY e \"x\"> <!ELEMENT cc:CxF ANY> ]>";
    size_t root = body.find("<cc:CxF");
    for (int blocks : {1, 2}) {
        std::string text = body.substr(0, root);
        for (int b = 0; b < blocks; ++b)
            text += doctype;
        text += body.substr(root);
        // The internal subset is what keeps the plain parser from reading the document.
        HLObjectPtr<HLTinyXMLWriter> raw(new HLTinyXMLWriter(), true);
        const char* rest = raw->Parse(ToHL(text));
        EXPECT_TRUE(!rest || !raw->GetDocumentRoot());
        HLCxFReader reader;
        reader.LoadFromText(ToHL(text), true);
        EXPECT_EQ(reader.GetErrorCode(), 0);
        EXPECT_EQ(reader.GetObjectCount(), 1);
    }
    // A DOCTYPE without internal subset is read as it stands.
    HLCxFReader plain;
    plain.LoadFromText(ToHL(body.substr(0, root) + "<!DOCTYPE cc:CxF>" + body.substr(root)), true);
    EXPECT_EQ(plain.GetObjectCount(), 1);
}

TEST(HLCxFReader, XMLNamesAndAttributes)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"1a/b:c", "C1a_b_c"}, {":ab", "_ab"}, {"-x", "C-x"}, {".x", "C.x"}, {"a b", "a b"},
                 {"x\xC2\xB4y", "x_y"},   {"p(1)[2]{3}", "p_1__2__3_"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(HLCxFMakeXMLName(c.in), c.out) << c.in;

    HLObjectPtr<HLTinyXMLWriter> document(new HLTinyXMLWriter(), true);
    document->Parse("<e b=\"old\" a=\"1\"/>");
    HLDataBase level;
    level.SetString("a", "2");
    level.SetString("c", "3");
    HLCxFSetAttributes(&level, document->GetDocumentRoot());
    HLCxFSetAttributes(nullptr, document->GetDocumentRoot());
    HLCxFSetAttributes(&level, nullptr);
    const TiXmlAttribute* a = document->GetDocumentRoot()->FirstAttribute();
    std::string order;
    for (; a; a = a->Next())
        order += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(order, "b=old a=2 c=3 ");
}

TEST(HLCxFReader, FileInformationAndColorSpecificationsGoToTheMirror)
{
    std::string info = "<cc:Tag Name=\"a\" Value=\"b\"/><cc:Tag Name=\"x/y\" Value=\"z\"/><cc:Comment>hello</cc:Comment>";
    std::string specs =
        Spec("CS1", "D65", "M1_Daylight") + Spec("CS2", "D50", "M1_Daylight") +
        "<cc:ColorSpecification Id=\"CS3\"><cc:TristimulusSpec><cc:Illuminant>D65</cc:Illuminant><cc:Observer>10_Degree"
        "</cc:Observer></cc:TristimulusSpec><cc:MeasurementSpec><cc:GeometryChoice><cc:SingleAngle><cc:IlluminationAngle>"
        "45</cc:IlluminationAngle></cc:SingleAngle></cc:GeometryChoice><cc:Device><cc:DeviceFilter>Filter_UVExcluded"
        "</cc:DeviceFilter><cc:DevicePolarization>TRUE</cc:DevicePolarization></cc:Device></cc:MeasurementSpec>"
        "</cc:ColorSpecification>"
        "<cc:ColorSpecification Id=\"CS4\"><cc:MeasurementSpec><cc:Device><cc:DeviceIllumination>Lamp</cc:DeviceIllumination>"
        "</cc:Device></cc:MeasurementSpec></cc:ColorSpecification>"
        "<cc:ColorSpecification Id=\"CS5\"><cc:MeasurementSpec><cc:Device><cc:DeviceFilter>Filter_Odd</cc:DeviceFilter>"
        "</cc:Device></cc:MeasurementSpec></cc:ColorSpecification>"
        "<cc:ColorSpecification Id=\"CS6\"/>" +
        TargetSpec();
    HLCxFReader reader;
    reader.LoadFromText(ToHL(Document(Object("Id=\"P1\"", Lab("CS1", 50, 0, 0)), specs, "", info)), true);
    const HLDataBase& m = reader.GetDataBase();
    EXPECT_EQ(m.GetString("ORIGINATOR"), "Tester");
    EXPECT_EQ(m.GetString("CREATED"), "2014-05-27T13:04:09");
    EXPECT_EQ(m.GetString("FILE_DESCRIPTOR"), "Test chart");
    EXPECT_EQ(m.GetString(".CxF/FileInformation/Tags/a"), "b");
    // A "/" in document text opens no mirror level.
    EXPECT_EQ(m.GetString(".CxF/FileInformation/Tags/x_y"), "z");
    EXPECT_EQ(m.GetString(".CxF/FileInformation/cc:Comment"), "hello");
    // The last specification with a weighting sets the keyword; one angle alone sets nothing.
    EXPECT_EQ(m.GetString("WEIGHTING_FUNCTION"), "ILLUMINANT, D65; OBSERVER, 10_Degree");
    EXPECT_EQ(m.GetString("MEASUREMENT_GEOMETRY"), "45.0/0.0");
    EXPECT_FALSE(m.Contains(".CxF/ColorSpec/2/MeasurementSpec/GeometryChoice/SingleAngle/IlluminationAngle"));
    EXPECT_EQ(m.GetString(".CxF/ColorSpec/0/MeasurementSpec/GeometryChoice/SingleAngle/SingleAngleConfiguration"),
              "Annular");
    EXPECT_EQ(m.GetString(".CxF/ColorSpec/0/MeasurementSpec/Device/Model"), "Spectro");
    EXPECT_EQ(m.GetString("INSTRUMENTATION"), "Maker, Spectro, 42");
    EXPECT_EQ(m.GetString("FILTER"), "custom");
    EXPECT_EQ(m.GetString("POLARIZATION"), "yes");
    EXPECT_EQ(m.GetString("MEASUREMENT_SOURCE"), "Lamp");

    // The pruned list refills when the specifications are read once more.
    EXPECT_EQ(reader.GetColorSpecTypeCount(), 1);
    reader.ReadColorSpecifications();
    auto typeOf = [&](const char* id) {
        HLDataBase level;
        level.FromText(reader.GetColorSpecTypeOf(id));
        return level;
    };
    // Two M1 specifications of one model differ only in the illuminant.
    EXPECT_EQ(typeOf("CS1").GetString("Name"), "M1");
    EXPECT_EQ(typeOf("CS1").GetString("Illu"), "D65");
    EXPECT_EQ(typeOf("CS1").GetString("Model"), "Spectro");
    EXPECT_EQ(typeOf("CS2").GetString("Illu"), "D50");
    EXPECT_EQ(typeOf("CS3").GetString("Name"), "M3");
    EXPECT_EQ(typeOf("CS3").GetString("Spec"), "Polarized");
    EXPECT_EQ(typeOf("CS4").GetString("Name"), "Custom 1");
    EXPECT_EQ(typeOf("CS5").GetString("Name"), "Custom 2");
    EXPECT_EQ(typeOf("CS6").GetCount(), 1);
    EXPECT_EQ(typeOf("CS6").GetString("Name"), "CS6");
    EXPECT_EQ(typeOf("Target").GetCount(), 1);
    EXPECT_EQ(typeOf("Target").GetString("Name"), "Target");
    EXPECT_EQ(m.GetString(".CxF/ColorSpec/6/Type"), reader.GetColorSpecTypeOf("Target"));

    // A specification named after its condition is that condition all the same.
    HLCxFReader writtenIds;
    writtenIds.LoadFromText(ToHL(Document(Object("Id=\"P1\"", Lab("M1", 50, 0, 0)), Spec("M1", "D50", "M1_Daylight"))), true);
    HLDataBase m1;
    m1.FromText(writtenIds.GetColorSpecTypeOf("M1"));
    EXPECT_EQ(m1.GetString("Spec"), "Daylight");
    EXPECT_EQ(m1.GetString("Model"), "Spectro");

    // Two specifications of one condition: one type, two dictionary entries.
    HLCxFReader same;
    same.LoadFromText(ToHL(Document(Object("Id=\"P1\"", Lab("A", 50, 0, 0) + Lab("B", 51, 0, 0)),
                                    Spec("A", "D50", "M1_Daylight") + Spec("B", "D50", "M1_Daylight"))),
                      true);
    EXPECT_EQ(same.GetColorSpecTypeCount(), 1);
    EXPECT_EQ(same.GetColorSpecTypeOf("A"), same.GetColorSpecTypeOf("B"));
    HLDataBase list;
    list.FromText(same.GetColorSpecTypesText());
    EXPECT_EQ(list.GetString("0/0"), same.GetColorSpecType(0));
    EXPECT_EQ(Raised([&] { same.GetColorSpecType(1); }).GetCode(), IndexError);
}

TEST(HLCxFReader, SpectraArePlacedIntoTheBands)
{
    ColorElement e;
    // 400-700 nm: bands 2-32, extrapolated below and held at the largest value above.
    HLVector v = e.Read(SpectrumElement("400", 31, 0.20));
    ASSERT_EQ(v.GetDim(), 36);
    EXPECT_EQ(v.GetColorType(), kRefl);
    EXPECT_NEAR(v[0], 0.18, 1e-12);
    EXPECT_NEAR(v[1], 0.19, 1e-12);
    EXPECT_NEAR(v[2], 0.20, 1e-12);
    EXPECT_NEAR(v[32], 0.50, 1e-12);
    for (int k = 33; k < 36; ++k)
        EXPECT_NEAR(v[k], 0.50, 1e-12);
    // Extrapolation downwards is held at 0.
    v = e.Read(SpectrumElement("500", 3, 0.05, 0.02));
    EXPECT_NEAR(v[11], 0.03, 1e-12);
    EXPECT_NEAR(v[10], 0.01, 1e-12);
    EXPECT_EQ(v[9], 0);
    EXPECT_EQ(v[0], 0);
    // 36 values ignore the start.
    v = e.Read(SpectrumElement("500", 36, 0.10));
    EXPECT_NEAR(v[0], 0.10, 1e-12);
    EXPECT_NEAR(v[35], 0.45, 1e-12);
    // A missing start reads as 380 nm; values below 380 nm have no band.
    v = e.Read(SpectrumElement(nullptr, 3, 0.30));
    EXPECT_NEAR(v[0], 0.30, 1e-12);
    EXPECT_NEAR(v[2], 0.32, 1e-12);
    v = e.Read(SpectrumElement("360", 4, 0.30));
    EXPECT_NEAR(v[0], 0.32, 1e-12);
    EXPECT_NEAR(v[1], 0.33, 1e-12);
    // A missing neighbour is the band itself: one value is held everywhere.
    for (const char* start : {"730", "380", "555"}) {
        v = e.Read(SpectrumElement(start, 1, 0.7));
        ASSERT_EQ(v.GetDim(), 36) << start;
        for (int k = 0; k < 36; ++k)
            EXPECT_NEAR(v[k], 0.7, 1e-12) << start;
    }
    // No value in a band: nothing to read.
    EXPECT_EQ(e.Read(SpectrumElement("740", 5, 0.5)).GetDim(), 0);
    EXPECT_EQ(e.Read(SpectrumElement("300", 5, 0.5)).GetDim(), 0);
    EXPECT_EQ(e.Read(SpectrumElement("400", 0, 0.5)).GetDim(), 0);
    EXPECT_EQ(e.Read(SpectrumElement("-2147483648", 3, 0.5)).GetDim(), 0);
}

TEST(HLCxFReader, ColorElementsAndTheirTypes)
{
    struct Case {
        const char* name;
        HLColorType type;
    } names[] = {{"cc:ReflectanceSpectrum", kRefl}, {"EmissiveSpectrum", kEmis},  {"cc:TransmittanceSpectrum", kTran},
                 {"cc:ColorCIEXYZ", kXYZ},           {"cc:ColorCIELab", kLab},     {"ColorCIELCh", kLCh},
                 {"ColorCIELuv", kLuv},               {"cc:ColorRGB", kRGB},        {"cc:ColorCMYKPlusN", kHLCxFOtherColorType},
                 {"ColorCustom", kHLCxFOtherColorType}, {"cc:ColorRecipe", kHLCxFOtherColorType},
                 {"cc:ColorCMYK", kCMYK},             {"cc:CustomColorSpace", 0},   {"cc:Colour", 0}};
    for (const Case& c : names)
        EXPECT_EQ(HLCxFColorTypeFromElementName(c.name), c.type) << c.name;

    HLDataBase process;
    const char* inks[] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int k = 0; k < 4; ++k)
        process.SetString(HLString().Format("ChannelInfo%d", k), inks[k]);
    EXPECT_EQ(HLCxFElementNameFromColorType(kLCh, nullptr), "ColorCIELCh");
    EXPECT_EQ(HLCxFElementNameFromColorType(kYxy, nullptr), "CustomColorSpace");
    EXPECT_EQ(HLCxFElementNameFromColorType(HLColorTypeFromName("6CLR"), &process), "ColorCMYKPlusN");
    process.SetString("ChannelInfo3", "Black, 0 0 0");
    EXPECT_EQ(HLCxFElementNameFromColorType(HLColorTypeFromName("6CLR"), &process), "ColorRecipe");

    ColorElement e;
    // Channels of a process-plus-spot colour: names into the mirror, the spot by Name/Percentage.
    HLVector v = e.Read("<cc:ColorCMYKPlusN><cc:Cyan>10</cc:Cyan><cc:Magenta>20</cc:Magenta><cc:Yellow>30"
                        "</cc:Yellow><cc:Black>40,5</cc:Black><cc:SpotColor><cc:Name>Orange</cc:Name>"
                        "<cc:Percentage>55</cc:Percentage></cc:SpotColor></cc:ColorCMYKPlusN>");
    EXPECT_EQ(e.type, HLColorTypeFromName("5CLR"));
    ASSERT_EQ(v.GetDim(), 5);
    EXPECT_EQ(v[3], 40.5);
    EXPECT_EQ(v[4], 55);
    const char* expected[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(e.reader->GetDataBase().GetString(HLString().Format("ChannelInfo%d", k)), expected[k]);

    // Values are positional, whatever the child names.
    v = e.Read("<cc:ColorCIELab><cc:A>1</cc:A><cc:B>2</cc:B><cc:L>50</cc:L><cc:X>9</cc:X></cc:ColorCIELab>");
    ASSERT_EQ(v.GetDim(), 3);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 50);
    v = e.Read("<cc:ColorCMYK><cc:Cyan>5</cc:Cyan><cc:Magenta/></cc:ColorCMYK>");
    EXPECT_EQ(v.GetDim(), 4);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 0);
    // An element whose first node is not an element has no values; nor has a recipe of more
    // channels than any colour type holds.
    EXPECT_EQ(e.Read("<cc:ColorCIELab>50 1 2</cc:ColorCIELab>").GetDim(), 0);
    std::string wide = "<cc:ColorRecipe>";
    for (int k = 0; k < 17; ++k)
        wide += "<cc:Ink><cc:Name>i</cc:Name><cc:Percentage>1</cc:Percentage></cc:Ink>";
    EXPECT_EQ(e.Read(wide + "</cc:ColorRecipe>").GetDim(), 0);
}

TEST(HLCxFReader, ObjectsCensusIlluminantRuleAndPruning)
{
    std::string objects =
        Object("Id=\"P1\" Name=\"One\"", Lab("CS1", 50, 1, 2) + "<cc:Unknown>1</cc:Unknown>" + Spectrum("CS1", 0.1)) +
        "<cc:Thing Id=\"P2\"><cc:ColorValues>" + Lab("CS2", 60, 0, 0) + Lab("", 1, 1, 1) + Lab("Nope", 2, 2, 2) +
        "</cc:ColorValues><cc:Other/></cc:Thing>";
    std::string specs = Spec("CS1", "D65", "M1_Daylight") + Spec("CS2", "D50", "M1_Daylight") + Spec("CS3", "A", "M0");
    HLCxFReader reader;
    reader.LoadFromText(ToHL(Document(objects, specs)), true);
    ASSERT_EQ(reader.GetObjectCount(), 2);
    const HLCxFObject& first = reader.GetObject(0);
    EXPECT_EQ(first.attributes.Get("Name"), "One");
    EXPECT_EQ(first.creationDate, "2014-05-27T13:04:09");
    ASSERT_EQ(first.values.GetCount(), 2);
    EXPECT_EQ(first.values.GetAt(0).elementName, "cc:ColorCIELab");
    EXPECT_EQ(first.values.GetAt(1).attributes.Get("StartWL"), "380");
    // Spectra do not depend on the illuminant: both M1 specifications end as one type, and the
    // Lab value read before the spectrum keeps the old one.
    HLDataBase merged;
    merged.FromText(reader.GetColorSpecTypeOf("CS1"));
    EXPECT_FALSE(merged.Contains("Illu"));
    EXPECT_NE(reader.GetColorSpecTypeOf("CS1"), reader.GetColorSpecTypeOf("CS2"));
    EXPECT_NE(first.values.GetAt(0).type, first.values.GetAt(1).type);
    EXPECT_EQ(first.values.GetAt(1).type, reader.GetColorSpecTypeOf("CS1"));
    const HLCxFCensus* census = reader.FindCensus(reader.GetColorSpecTypeOf("CS1"));
    ASSERT_NE(census, nullptr);
    EXPECT_EQ(census->CountOf(kRefl), 1);
    EXPECT_EQ(census->CountOf(kLab), 1);
    // Values without a declared specification are counted under the empty type, which no
    // list entry names; CS3 has no values and is pruned.
    EXPECT_EQ(reader.FindCensus("")->CountOf(kLab), 2);
    EXPECT_EQ(reader.GetColorSpecTypeCount(), 2);

    HLCxFReader spectral;
    spectral.LoadFromText(ToHL(Document(Object("Id=\"P1\"", Spectrum("CS1", 0.1)) + Object("Id=\"P2\"", Spectrum("CS2", 0.2)),
                                        specs)),
                          true);
    EXPECT_EQ(spectral.GetColorSpecTypeCount(), 1);
    EXPECT_EQ(spectral.GetColorSpecTypeOf("CS1"), spectral.GetColorSpecTypeOf("CS2"));

    // A comment in front of the objects hides them.
    HLCxFReader commented;
    commented.LoadFromText(ToHL(Document("<!-- none -->" + Object("Id=\"P1\"", Lab("CS1", 1, 1, 1)), specs)), true);
    EXPECT_FALSE(commented.HasObjects());
    EXPECT_EQ(commented.GetColorSpecTypeCount(), 0);
    EXPECT_TRUE(commented.GetColorSpecType(0).IsEmpty());
    EXPECT_TRUE(commented.GetColorSpecTypesText().IsEmpty());

    // Without the prefix the names are looked up without it.
    HLCxFReader bare;
    bare.LoadFromText("<CxF><Resources><ObjectCollection><Object Id=\"X\"><ColorValues><ColorCIELab ColorSpecification="
                      "\"S\"><L>5</L><A>6</A><B>7</B></ColorCIELab></ColorValues></Object></ObjectCollection>"
                      "<ColorSpecificationCollection><ColorSpecification Id=\"S\"/></ColorSpecificationCollection>"
                      "</Resources></CxF>",
                      true);
    ASSERT_EQ(bare.GetObjectCount(), 1);
    EXPECT_EQ(bare.GetObject(0).values.GetAt(0).values.Get(2), 7);
    EXPECT_EQ(bare.GetColorSpecTypeCount(), 1);
}

TEST(HLCxFReader, CustomResourcesAndSpotInkCharacterisations)
{
    std::string custom =
        "<hl:A x=\"1\" y=\"2\">text A</hl:A>"
        "<sic:SpotInkCharacterisation SpotInkName=\"Or/ange\" SubstrateName=\"Paper\" PrintProcess=\"Offset\">"
        "<sic:MeasurementSet Background=\"Substrate\"><sic:Measurement ObjectRef=\"o/1\" ReflectanceSpectrumNameRef=\"x/y\" "
        "TintLevel=\"50\"/><sic:Measurement ObjectRef=\"P1\" TintLevel=\"100\"/></sic:MeasurementSet>"
        "</sic:SpotInkCharacterisation>"
        "<hl:B><hl:C z=\"3\">deep</hl:C></hl:B>"
        "<sic:SpotInkCharacterisation><sic:MeasurementSet Background=\"Process_Black\"><sic:Measurement ObjectRef=\"P1\" "
        "ReflectanceSpectrumName=\"M1\" TintLevel=\"20\"/></sic:MeasurementSet></sic:SpotInkCharacterisation>";
    HLCxFReader reader;
    reader.LoadFromText(ToHL(Document(Object("Id=\"P1\"", Spectrum("CS1", 0.1)), Spec("CS1", "D50", "M0"), custom)), true);
    const HLDataBase& m = reader.GetDataBase();
    EXPECT_EQ(m.GetString(".CxF/CustomResources/0"), "text A");
    EXPECT_EQ(m.GetString(".CxF/CustomResources/0/__CrcTagName"), "hl:A");
    EXPECT_EQ(m.GetString(".CxF/CustomResources/0/Attributes/y"), "2");
    EXPECT_FALSE(m.Contains(".CxF/CustomResources/1"));
    EXPECT_EQ(m.GetString(".CxF/CustomResources/2/__CrcTagName"), "hl:B");
    EXPECT_EQ(m.GetString(".CxF/CustomResources/2/0/__CrcTagName"), "hl:C");
    EXPECT_EQ(m.GetString(".CxF/CustomResources/2/0/Attributes/z"), "3");
    EXPECT_EQ(m.GetString(".CxF/CustomResources/2/0"), "deep");

    const HLString ink = ".CxF/SpotInk/Or_ange/";
    EXPECT_EQ(m.GetString(ink + "Attributes/Name"), "Or/ange");
    EXPECT_EQ(m.GetString(ink + "Attributes/SubstrateName"), "Paper");
    EXPECT_EQ(m.GetString(ink + "Attributes/PrintProcess"), "Offset");
    EXPECT_EQ(m.GetString(ink + "o_1 (x_y)/Attributes/RSNameRef"), "x/y");
    EXPECT_EQ(m.GetString(ink + "o_1 (x_y)/Attributes/ObjectRef"), "o/1");
    EXPECT_EQ(m.GetString(ink + "o_1 (x_y)/TintLevel"), "50");
    EXPECT_EQ(m.GetString(ink + "P1/Background"), "Substrate");
    EXPECT_EQ(m.GetString(".CxF/SpotInk/Unnamed/P1 (M1)/Background"), "Process_Black");
}

TEST(HLCxFReader, HostileDocumentsGiveClearErrors)
{
    // Cut off, nested too deep, not XML: FormatErr, nothing read.
    std::string full = Document(Object("Id=\"P1\"", Lab("CS1", 50, 1, 2)), Spec("CS1", "D50", "M0"));
    std::string deep = "<?xml version=\"1.0\"?><cc:CxF>";
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    for (const std::string& text : {full.substr(0, full.size() / 2), deep, std::string("\x01\x02garbage", 9)}) {
        HLCxFReader reader;
        EXPECT_EQ(Raised([&] { reader.LoadFromText(ToHL(text), true); }).GetCode(), FormatErr);
        EXPECT_FALSE(reader.HasObjects());
        EXPECT_EQ(reader.GetErrorCode(), 1);
    }
    // A later load starts from empty.
    HLCxFReader reader;
    reader.LoadFromText(ToHL(full), true);
    EXPECT_EQ(reader.GetObjectCount(), 1);
    reader.LoadFromText("<cxf/>", false);
    EXPECT_FALSE(reader.HasObjects());
    EXPECT_EQ(reader.GetDataBase().GetCount(), 0);
    // A missing file is an error of the file, not of the format.
    EXPECT_ANY_THROW(reader.LoadFromFile(HLFileSpec(CxFPath("missing.cxf").c_str()), false));
}

TEST(HLCxFReader, CopiesCarryTheDocumentAndTheRecords)
{
    HLObjectPtr<HLCxFReader> reader(new HLCxFReader(), true);
    reader->LoadFromText(ToHL(TwoConditionChart()), true);
    HLCxFReader copy(*reader);
    reader.Release();
    EXPECT_EQ(copy.GetObjectCount(), 3);
    EXPECT_EQ(copy.GetColorSpecTypeCount(), 3);
    EXPECT_EQ(copy.GetDataBase().GetString("ORIGINATOR"), "Tester");
    const std::string path = CxFPath("saved.cxf");
    copy.SaveDocument(HLString(path.c_str()));
    HLCxFReader again(HLFileSpec(path.c_str()), true);
    EXPECT_EQ(again.GetObjectCount(), 3);
    EXPECT_EQ(again.GetSource().GetPath(), HLString(path.c_str()));
}

// A document saved again is written whole or not at all: a failed save names the file and the
// reason and leaves the older file as it was; a save over a file gives the bytes of a new one,
// which TinyXML reads back with its records.
TEST(HLCxFReader, ADocumentSavedAgainIsWholeOrLeavesTheOlderFile)
{
    HLScratchFolder scratch;
    HLCxFReader reader;
    reader.LoadFromText(ToHL(TwoConditionChart()), true);
    const auto save = [&](const std::string& path) { reader.SaveDocument(HLString(path.c_str())); };
    // Below the document's size, which is smaller than the usual limit of the cases.
    const rlim_t limit = 256;
    for (const HLWriteFailureCase& c : kHLReplacingWriteFailures) {
        SCOPED_TRACE(c.name);
        HLExpectFailedSave(scratch, c.how, "older.cxf", "<older/>\n", save, limit);
    }
    const std::string bytes = HLExpectSaveReplaces(scratch, "saved.cxf", save);
    EXPECT_GT(bytes.size(), size_t(limit));
    TiXmlDocument back;
    ASSERT_TRUE(back.LoadFile(scratch.Path("saved.cxf").c_str()));
    HLCxFReader again(HLFileSpec(scratch.Path("saved.cxf").c_str()), true);
    EXPECT_EQ(again.GetObjectCount(), 3);
}
