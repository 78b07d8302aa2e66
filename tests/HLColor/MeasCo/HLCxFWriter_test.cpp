/*
 * Checks the documents a CxF writer makes from matrices and keywords. Constructing a writer orders
 * the matrices and derives the colour specification into its own keywords; ToText then turns both
 * into XML, so the tests can look at or alter the keywords in between. Written does this step,
 * parses the text with TinyXML for inspection and has xmllint check it. Two tests close the circle
 * by reading the result again, one through HLCxFReader and one through HLColorChart. The creator
 * name is a global setting shared within the process, so the test that sets it also removes it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <tinyxml.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/HLDensity.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLColor/MeasCo/HLCxFWriter.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLGlobalData.h"
#include "HLTestSupport.h"
#include "HLCxFTestSupport.h"

namespace {

using namespace HLColorTypes;
using namespace HLCxFTest;

// The same name gives the same path within one process, so a second write replaces the first file.
std::string WriterPath(const char* name)
{
    // Tests run side by side in separate processes: each process has names of its own.
    return testing::TempDir() + "hlcxfwriter_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode keeps the bytes as they were written, so the text can be compared with what the
// writer gives in memory.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every document the writer gives is checked by an independent XML parser.
void ExpectWellFormed(const std::string& text)
{
    // The counter gives each checked document a file of its own: lint1.cxf, lint2.cxf and so on.
    static int count = 0;
    std::string path = WriterPath(("lint" + std::to_string(++count) + ".cxf").c_str());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path, std::ios::binary) << text;
    // The quotes keep a path with blanks together. The exit status is also nonzero if xmllint
    // can't be started, so the tool has to be installed for these tests.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << text;
}

// The written document, parsed again for inspection.
struct Written
{
    std::string text;
    TiXmlDocument document;

    // Calls ToText once. Keywords changed in the writer afterwards don't show here, so changes
    // have to come first.
    explicit Written(HLCxFWriter& writer)
    {
        HLString t = writer.ToText();
        // Copied by length, so nothing behind an embedded zero would be lost from the text member.
        text.assign(t.GetCString(), static_cast<size_t>(t.GetLength()));
        document.Parse(text.c_str());
        ExpectWellFormed(text);
    }
    TiXmlElement* Root() { return document.RootElement(); }
    // The accessors go on from one another without null checks; the document must have a root and,
    // for Object and Spec, the Resources with their collections.
    TiXmlElement* Resources() { return Root()->FirstChildElement("cc:Resources"); }
    // Counts from 0 and gives null past the last object, which the tests use to check the number
    // of objects.
    TiXmlElement* Object(int i)
    {
        TiXmlElement* o = Resources()->FirstChildElement("cc:ObjectCollection")->FirstChildElement("cc:Object");
        for (; o && i > 0; --i)
            o = o->NextSiblingElement("cc:Object");
        return o;
    }
    // Gives the first specification; others would have to be reached as its siblings.
    TiXmlElement* Spec() { return Resources()->FirstChildElement("cc:ColorSpecificationCollection")->FirstChildElement(); }
};

// Lists the attributes in document order, each closed by a semicolon, as in "Name=a;Value=b;".
// Comparing the whole string therefore checks order and completeness too. The element must not be
// null.
std::string Attributes(const TiXmlElement* e)
{
    std::string out;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
        out += std::string(a->Name()) + "=" + a->Value() + ";";
    return out;
}

// Each name is followed by a blank, the last one included. A null element gives the same empty
// string as one without child elements, so callers needing the difference check for null first.
std::string ChildNames(const TiXmlElement* e)
{
    std::string out;
    for (const TiXmlElement* c = e ? e->FirstChildElement() : nullptr; c; c = c->NextSiblingElement())
        out += std::string(c->Value()) + " ";
    return out;
}

// A missing element and one without text both give an empty string, so the long chains of lookups
// can end here without a check.
std::string Text(const TiXmlElement* e)
{
    return e && e->GetText() ? e->GetText() : "";
}

// Each cell is start + row + 10 * column, so a value tells its place: Columns(kCMYK, 2, 1) has 1
// to 4 in its first column and 11 to 14 in its second.
HLMatrix Columns(HLColorType type, int32_t width, double start)
{
    HLMatrix m(HLColorTypeChannels(type), width, type);
    for (int32_t r = 0; r < m.GetHeight(); ++r)
        for (int32_t c = 0; c < width; ++c)
            m.GetRef(r, c) = start + r + 10 * c;
    return m;
}

HLArray<HLMatrix> List(std::initializer_list<HLMatrix> matrices)
{
    HLArray<HLMatrix> list;
    for (const HLMatrix& m : matrices)
        list.Add(m);
    return list;
}

// Checks the shape, not the ranges, of date and time, and has no zone suffix. With regex_match the
// whole text has to fit.
const std::regex kDate("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}");

}  // namespace

TEST(HLCxFWriter, ObjectsFromTheSampleKeysAndTheMatrices)
{
    HLDataBase keywords;
    // Device data is passed first on purpose, and it is narrower than the measured data: 2 columns
    // against 3.
    HLCxFWriter writer(List({Columns(kCMYK, 2, 1), Columns(kLab, 3, 50), Columns(kRefl, 3, 0.1)}), keywords);
    // Measured data before device data.
    EXPECT_EQ(writer.GetData().GetAt(0).GetColorType(), kLab);
    EXPECT_EQ(writer.GetData().GetAt(1).GetColorType(), kRefl);
    EXPECT_EQ(writer.GetData().GetAt(2).GetColorType(), kCMYK);
    Written w(writer);
    for (int i = 0; i < 3; ++i) {
        TiXmlElement* o = w.Object(i);
        ASSERT_NE(o, nullptr);
        // Without sample keys a sample is named by its number from 1 and its Id gets a C in front,
        // because an XML name can't start with a digit.
        std::string n = std::to_string(i + 1);
        EXPECT_EQ(Attributes(o), "ObjectType=Standard;Name=" + n + ";Id=C" + n + ";");
        EXPECT_TRUE(std::regex_match(Text(o->FirstChildElement("cc:CreationDate")), kDate));
    }
    // The widest matrix sets the number of objects, here 3.
    EXPECT_EQ(w.Object(3), nullptr);
    EXPECT_EQ(ChildNames(w.Object(0)), "cc:CreationDate cc:ColorValues cc:DeviceColorValues ");
    EXPECT_EQ(ChildNames(w.Object(0)->FirstChildElement("cc:ColorValues")), "cc:ColorCIELab cc:ReflectanceSpectrum ");
    // The narrower device matrix ends before the last object.
    EXPECT_EQ(ChildNames(w.Object(2)), "cc:CreationDate cc:ColorValues ");

    // The two-matrix form keeps its order; ids become XML names, names lose their quotes.
    keywords.SetString("SAMPLE_ID/0", "1a/b");
    keywords.SetString("SAMPLE_NAME/1", "\"Paper white\"");
    // The device matrix is again first, but this constructor must not move it behind the Lab
    // matrix.
    HLCxFWriter two(Columns(kCMYK, 2, 1), Columns(kLab, 2, 50), keywords);
    EXPECT_EQ(two.GetData().GetAt(0).GetColorType(), kCMYK);
    Written t(two);
    // The slash becomes an underscore and the leading digit gets a C: 1a/b turns into C1a_b. With
    // no SAMPLE_NAME the unchanged id serves as the name.
    EXPECT_EQ(Attributes(t.Object(0)), "ObjectType=Standard;Name=1a/b;Id=C1a_b;");
    // This sample has a name but no id, so the Id is made from the name. There the quotes turn
    // into underscores, while in Name they are removed.
    EXPECT_EQ(Attributes(t.Object(1)), "ObjectType=Standard;Name=Paper white;Id=_Paper white_;");
    // The elements of an object follow the order of the matrices.
    EXPECT_EQ(ChildNames(t.Object(0)), "cc:CreationDate cc:DeviceColorValues cc:ColorValues ");
    EXPECT_EQ(HLMaxSampleCount(HLArray<HLMatrix>()), 0);
    EXPECT_EQ(HLMaxSampleCount(List({Columns(kLab, 2, 0), Columns(kLab, 5, 0)})), 5);
}

TEST(HLCxFWriter, ColorValuesOfEveryKind)
{
    HLDataBase keywords;
    // Only object 0 gets a stored date; object 1 has none and shows the fallback.
    keywords.SetString(".CxF/Objects/0/ReflectanceSpectrum/MeasureDate", "2001-02-03T04:05:06");
    HLMatrix lab = Columns(kLab, 1, 0);
    // One value with fewer and one with more than four decimals, to show both padding and rounding
    // in the text.
    lab.GetRef(0, 0) = 52.34;
    lab.GetRef(1, 0) = -1.23456;
    HLMatrix dens = Columns(kDENS, 1, 0.5);
    // The spectra have two columns and the others one, so the second object holds a spectrum
    // alone.
    HLCxFWriter writer(List({Columns(kRefl, 2, 0.25), lab, Columns(kLCh, 1, 5), Columns(kRGB, 1, 7), dens}), keywords);
    Written w(writer);
    TiXmlElement* values = w.Object(0)->FirstChildElement("cc:ColorValues");
    TiXmlElement* spectrum = values->FirstChildElement("cc:ReflectanceSpectrum");
    ASSERT_NE(spectrum, nullptr);
    // With no keywords about the measurement condition, the specification is called M0.
    EXPECT_EQ(Attributes(spectrum), "StartWL=380;MeasureDate=2001-02-03T04:05:06;ColorSpecification=M0;");
    std::string expected;
    // Spectral values are expected with the six decimals of std::to_string, "0.250000 1.250000"
    // and on, unlike the four decimals of the Lab values below.
    for (int k = 0; k < 36; ++k)
        expected += (k ? " " : "") + std::to_string(0.25 + k);
    EXPECT_EQ(Text(spectrum), expected);
    // Without a stored date the spectrum carries the time of writing.
    const TiXmlElement* second = w.Object(1)->FirstChildElement("cc:ColorValues")->FirstChildElement();
    EXPECT_TRUE(std::regex_match(std::string(second->Attribute("MeasureDate")), kDate));

    TiXmlElement* l = values->FirstChildElement("cc:ColorCIELab");
    EXPECT_EQ(ChildNames(l), "cc:L cc:A cc:B ");
    EXPECT_EQ(Text(l->FirstChildElement("cc:L")), "52.3400");
    EXPECT_EQ(Text(l->FirstChildElement("cc:A")), "-1.2346");
    EXPECT_EQ(ChildNames(values->FirstChildElement("cc:ColorCIELCh")), "cc:L cc:C cc:H ");
    TiXmlElement* devices = w.Object(0)->FirstChildElement("cc:DeviceColorValues");
    EXPECT_EQ(ChildNames(devices->FirstChildElement("cc:ColorRGB")), "cc:R cc:G cc:B ");
    // Densities are device values with the density standard beside them.
    TiXmlElement* tag = w.Object(0)->FirstChildElement("cc:TagCollection")->FirstChildElement("cc:Tag");
    // The expected name comes from the current density mode, so the check holds whatever mode is
    // set.
    EXPECT_EQ(Attributes(tag), std::string("Name=Density Status;Value=") + HLDensityStandardName(gDensityMode) + ";");

    // Process channels plus a spot: CMYKPlusN; other names: a recipe of spot colours.
    HLDataBase inks;
    // What follows the comma in a channel entry doesn't belong to the ink name: the last one must
    // come out as Orange.
    const char* names[] = {"Cyan", "Magenta", "Yellow", "Black", "Orange, 1 0.5 0"};
    for (int k = 0; k < 5; ++k)
        inks.SetString(HLString().Format("ChannelInfo%d", k), names[k]);
    HLCxFWriter plus(List({Columns(HLColorTypeFromName("5CLR"), 1, 10)}), inks);
    Written p(plus);
    TiXmlElement* n = p.Object(0)->FirstChildElement("cc:DeviceColorValues")->FirstChildElement("cc:ColorCMYKPlusN");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(ChildNames(n), "cc:Cyan cc:Magenta cc:Yellow cc:Black cc:SpotColor ");
    EXPECT_EQ(Text(n->FirstChildElement("cc:SpotColor")->FirstChildElement("cc:Name")), "Orange");
    // The spot is row 4 of column 0: 10 + 4 = 14.
    EXPECT_EQ(Text(n->FirstChildElement("cc:SpotColor")->FirstChildElement("cc:Percentage")), "14.0000");
    // One changed name is enough. The four process inks are no longer complete, so all five
    // channels are written as spot colours, in a ColorRecipe.
    inks.SetString("ChannelInfo0", "Cyan2");
    HLCxFWriter recipe(List({Columns(HLColorTypeFromName("5CLR"), 1, 10)}), inks);
    Written r(recipe);
    TiXmlElement* rec = r.Object(0)->FirstChildElement("cc:DeviceColorValues")->FirstChildElement("cc:ColorRecipe");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(ChildNames(rec), "cc:SpotColor cc:SpotColor cc:SpotColor cc:SpotColor cc:SpotColor ");

    // An empty specification id is still written.
    HLCxFWriter unnamed(List({Columns(kLab, 1, 50)}), HLDataBase());
    // The constructor has already filled in an Id; it is replaced here before ToText runs.
    unnamed.GetKeywords().SetString(".CxF/ColorSpec/Current/Id", "");
    Written u(unnamed);
    // EXPECT_STREQ tells an empty attribute from a missing one, for which Attribute gives null.
    EXPECT_STREQ(u.Object(0)->FirstChildElement("cc:ColorValues")->FirstChildElement()->Attribute("ColorSpecification"), "");
}

TEST(HLCxFWriter, FileInformationAndTheColorSpecification)
{
    // Sets one chart keyword and names one derived key, relative to the current colour
    // specification. After "ILLUMINANT," with a comma the name is taken with its blanks trimmed,
    // so F11 is found; without the comma D50 is still recognised but F11 gives an empty value. A
    // sphere geometry is stored beside the default single angle of 45, not in its place.
    // Polarization "none" and an unknown source both lead to the Id Custom. Filter words are
    // recognised in either case, and an unknown one becomes Filter_Custom.
    struct Case {
        const char* keyword;
        const char* value;
        const char* key;
        const char* expected;
    } cases[] = {
        {"WEIGHTING_FUNCTION", "ILLUMINANT, D65; OBSERVER, 10", "TristimulusSpec/Illuminant", "D65"},
        {"WEIGHTING_FUNCTION", "ILLUMINANT, D65; OBSERVER, 10", "TristimulusSpec/Observer", "10_Degree"},
        {"WEIGHTING_FUNCTION", "ILLUMINANT, D65; OBSERVER, 10", "TristimulusSpec/Method", "E308_Table5"},
        {"WEIGHTING_FUNCTION", "ILLUMINANT D50", "TristimulusSpec/Illuminant", "D50"},
        {"WEIGHTING_FUNCTION", "ILLUMINANT F11", "TristimulusSpec/Illuminant", ""},
        {"WEIGHTING_FUNCTION", "ILLUMINANT, F11 ", "TristimulusSpec/Illuminant", "F11"},
        {"MEASUREMENT_GEOMETRY", "45/0", "MeasurementSpec/GeometryChoice/SingleAngle/SingleAngleConfiguration", "Uniplanar"},
        {"MEASUREMENT_GEOMETRY", "45/0", "MeasurementSpec/GeometryChoice/SingleAngle/IlluminationAngle", "45"},
        {"MEASUREMENT_GEOMETRY", "0.0/45.0", "MeasurementSpec/GeometryChoice/SingleAngle/IlluminationAngle", "0.0"},
        {"MEASUREMENT_GEOMETRY", "0.0/45.0", "MeasurementSpec/GeometryChoice/SingleAngle/MeasurementAngle", "45.0"},
        {"MEASUREMENT_GEOMETRY", "d/8 sphere", "MeasurementSpec/GeometryChoice/SphereGeometry", "Diffuse"},
        {"MEASUREMENT_GEOMETRY", "d/8 sphere", "MeasurementSpec/GeometryChoice/SingleAngle/IlluminationAngle", "45"},
        {"MEASUREMENT_GEOMETRY", "specular-included", "MeasurementSpec/GeometryChoice/SphereGeometry", "Specular_Included"},
        {"POLARIZATION", "yes", "Id", "M3"},
        {"POLARIZATION", "yes", "MeasurementSpec/Device/DevicePolarization", "true"},
        {"POLARIZATION", "none", "Id", "Custom"},
        {"MEASUREMENT_SOURCE", "daylight", "MeasurementSpec/Device/DeviceIllumination", "M1_Daylight"},
        {"MEASUREMENT_SOURCE", "UV-excluded", "Id", "M2"},
        {"MEASUREMENT_SOURCE", "polarized", "Id", "M3"},
        {"MEASUREMENT_SOURCE", "lamp", "Id", "Custom"},
        {"FILTER", "no", "MeasurementSpec/Device/DeviceFilter", "Filter_None"},
        {"FILTER", "NONE", "MeasurementSpec/Device/DeviceFilter", "Filter_None"},
        {"FILTER", "uv", "MeasurementSpec/Device/DeviceFilter", "Filter_UVExcluded"},
        {"FILTER", "partial", "MeasurementSpec/Device/DeviceFilter", "Filter_Partial"},
        {"FILTER", "d65", "MeasurementSpec/Device/DeviceFilter", "Filter_UVD65"},
        {"FILTER", "odd", "MeasurementSpec/Device/DeviceFilter", "Filter_Custom"},
    };
    for (const Case& c : cases) {
        // A fresh database per case, so no keyword of an earlier case can influence the next.
        HLDataBase keywords;
        keywords.SetString(c.keyword, c.value);
        HLCxFWriter writer(List({Columns(kLab, 1, 50)}), keywords);
        // Read without calling ToText: the constructor alone has to derive these keys.
        EXPECT_EQ(writer.GetKeywords().GetString(HLString(".CxF/ColorSpec/Current/") + c.key), c.expected)
            << c.keyword << " " << c.value << " " << c.key;
    }

    HLDataBase keywords;
    // A creation date from the keywords must not reach the file, which carries the time of
    // writing.
    keywords.SetString("CREATED", "1999-01-01T00:00:00");
    // Entries under Tags become cc:Tag elements; the cc:Comment entry beside them is not passed
    // on.
    keywords.SetString(".CxF/FileInformation/Tags/a", "b");
    keywords.SetString(".CxF/FileInformation/cc:Comment", "not written");
    keywords.SetString("MEASUREMENT_GEOMETRY", "d/8 sphere");
    HLSetGlobalString("CxFCreator", "Test creator");
    HLCxFWriter writer(List({Columns(kLab, 1, 50)}), keywords);
    Written w(writer);
    // Removed after the text has been made, since the setting has to be in place while Written
    // calls ToText. Leaving it would change the creator for later tests in this process.
    HLRemoveGlobal("CxFCreator");
    TiXmlElement* info = w.Root()->FirstChildElement("cc:FileInformation");
    EXPECT_EQ(ChildNames(info), "cc:Creator cc:CreationDate cc:Description cc:Tag ");
    EXPECT_EQ(Text(info->FirstChildElement("cc:Creator")), "Test creator");
    EXPECT_EQ(Text(info->FirstChildElement("cc:Description")), "Unknown");
    EXPECT_TRUE(std::regex_match(Text(info->FirstChildElement("cc:CreationDate")), kDate));
    EXPECT_EQ(w.text.find("1999-01-01"), std::string::npos);
    EXPECT_EQ(Attributes(info->FirstChildElement("cc:Tag")), "Name=a;Value=b;");
    // The spot ink namespace is absent, as this chart has no characterisation.
    EXPECT_EQ(Attributes(w.Root()), std::string("xmlns:xsi=") + kHLCxFSchemaInstanceURI + ";xmlns:cc=" + kHLCxFCoreURI + ";");
    EXPECT_EQ(ChildNames(w.Root()), "cc:FileInformation cc:Resources ");
    TiXmlElement* spec = w.Spec();
    EXPECT_EQ(Attributes(spec), "Id=M0;");
    // No weighting function was given, so there is no TristimulusSpec element, not even an empty
    // one.
    EXPECT_EQ(ChildNames(spec), "cc:MeasurementSpec ");
    TiXmlElement* measurement = spec->FirstChildElement("cc:MeasurementSpec");
    EXPECT_EQ(ChildNames(measurement), "cc:MeasurementType cc:GeometryChoice cc:Device ");
    // The chart holds Lab values and no spectra.
    EXPECT_EQ(Text(measurement->FirstChildElement("cc:MeasurementType")), "Colorimetric_Reflectance");
    // SingleAngle wins over the sphere geometry.
    EXPECT_EQ(ChildNames(measurement->FirstChildElement("cc:GeometryChoice")), "cc:SingleAngle ");

    // Without the setting the built-in creator is written and stored.
    HLRemoveGlobal("CxFCreator");
    HLCxFWriter byDefault(List({Columns(kLab, 1, 50)}), HLDataBase());
    Written d(byDefault);
    EXPECT_EQ(Text(d.Root()->FirstChildElement("cc:FileInformation")->FirstChildElement("cc:Creator")),
              std::string(HLGetDefaultCreatorName().GetCString()));
    // Read with an empty fallback, so the name can only come from the stored setting. It is then
    // removed again, because writing has put it into the global data.
    EXPECT_EQ(HLGetGlobalString("CxFCreator", "", false), HLGetDefaultCreatorName());
    HLRemoveGlobal("CxFCreator");
}

TEST(HLCxFWriter, ColorSpecificationFailures)
{
    // The constructor builds a complete specification, so each failure has to be made by taking a
    // part out before ToText.
    HLCxFWriter noMeasurement(List({Columns(kLab, 1, 50)}), HLDataBase());
    noMeasurement.GetKeywords().FindSubDataBase(".CxF/ColorSpec/Current")->Remove("MeasurementSpec");
    HLError e = Raised([&] { noMeasurement.ToText(); });
    EXPECT_EQ(e.GetCode(), UnexpectedErr);
    EXPECT_STREQ(e.GetDetail(), "Unable to retrieve measurement specification from internal database");

    HLCxFWriter noGeometry(List({Columns(kLab, 1, 50)}), HLDataBase());
    noGeometry.GetKeywords().FindSubDataBase(".CxF/ColorSpec/Current/MeasurementSpec/GeometryChoice")->Clear();
    // Puts an entry into the branch that is neither a single angle nor a sphere geometry. The
    // branch is there, but nothing in it can be written as a geometry.
    noGeometry.GetKeywords().SetString(".CxF/ColorSpec/Current/MeasurementSpec/GeometryChoice/Other", "x");
    e = Raised([&] { noGeometry.ToText(); });
    EXPECT_EQ(e.GetCode(), UnexpectedErr);
    EXPECT_STREQ(e.GetDetail(), "Unable to retrieve geometry information from internal database");
}

TEST(HLCxFWriter, CustomResourcesComeBack)
{
    HLDataBase keywords;
    // Two inks over samples 0-2 and 3-4; the third ink's first sample is missing from it.
    const char* ids[] = {"Paper", "O50", "O100", "Y50", "Y100"};
    // The sample ids are what the ink keys refer to: the part after the ink name, such as O50, has
    // to be one of them.
    for (int i = 0; i < 5; ++i)
        keywords.SetString(HLString().Format("SAMPLE_ID/%d", i), ids[i]);
    // The Attributes branch holds what goes onto the characterisation element itself; the other
    // branches are its measurements, named by sample.
    keywords.SetString(".CxF/SpotInk/Orange/Attributes/Name", "Orange");
    keywords.SetString(".CxF/SpotInk/Orange/Attributes/PrintProcess", "Offset");
    keywords.SetString(".CxF/SpotInk/Orange/Paper/Background", "Substrate");
    keywords.SetString(".CxF/SpotInk/Orange/Paper/TintLevel", "0");
    keywords.SetString(".CxF/SpotInk/Orange/O50/Background", "Process_Black");
    keywords.SetString(".CxF/SpotInk/Orange/O50/TintLevel", "50");
    keywords.SetString(".CxF/SpotInk/Orange/O100/Background", "Violet");
    // No sample is called Elsewhere, so this ink must not give a characterisation.
    keywords.SetString(".CxF/SpotInk/Nothing/Elsewhere/Background", "Substrate");
    keywords.SetString(".CxF/SpotInk/Yellow/Attributes/Name", "Yellow");
    keywords.SetString(".CxF/SpotInk/Yellow/Y50/Background", "Substrate");
    keywords.SetString(".CxF/SpotInk/Yellow/Y50/TintLevel", "50");
    keywords.SetString(".CxF/SpotInk/Yellow/Y100/Background", "Substrate");
    keywords.SetString(".CxF/SpotInk/Yellow/Y100/TintLevel", "100");
    // In this tree __CrcTagName gives the element name, Attributes its attributes, the value of
    // the node its text, and numbered branches its children. The top level goes from 0 to 2 to
    // show that a gap in the numbers doesn't end the list.
    keywords.SetString(".CxF/CustomResources/0/__CrcTagName", "hl:A");
    keywords.SetString(".CxF/CustomResources/0/Attributes/x", "1");
    keywords.SetString(".CxF/CustomResources/0", "text A");
    keywords.SetString(".CxF/CustomResources/2/__CrcTagName", "hl:B");
    keywords.SetString(".CxF/CustomResources/2/0/__CrcTagName", "hl:C");
    keywords.SetString(".CxF/CustomResources/2/0", "deep");
    keywords.SetString("REFERENCE_PROFILE", "/profiles/press.icc");
    // The two ink channels stand for the tints of Orange and Yellow over the five samples.
    HLCxFWriter writer(List({Columns(kRefl, 5, 0.1), Columns(HLColorTypeFromName("2CLR"), 5, 0)}), keywords);
    Written w(writer);
    EXPECT_STREQ(w.Root()->Attribute("xmlns:sic"), kHLCxFSpotInkURI);
    // The ink tints travel in the characterisation, not as colour values.
    EXPECT_EQ(w.Object(0)->FirstChildElement("cc:DeviceColorValues"), nullptr);
    TiXmlElement* custom = w.Root()->FirstChildElement("cc:CustomResources");
    ASSERT_NE(custom, nullptr);
    // The element is named after the running executable, so the name is worked out here and not
    // fixed.
    std::string program = "hl:" + std::string(HLGetExecutableFileSpec().GetBaseName().GetCString());
    // Two characterisations, not three, come first, then the program's own element, then the
    // stored resources in the order of their numbers.
    EXPECT_EQ(ChildNames(custom), "sic:SpotInkCharacterisation sic:SpotInkCharacterisation " + program + " hl:A hl:B ");
    TiXmlElement* orange = custom->FirstChildElement("sic:SpotInkCharacterisation");
    EXPECT_EQ(Attributes(orange), "SpotInkName=Orange;PrintProcess=Offset;");
    // Measurements are grouped by background, one MeasurementSet for each: Paper is on Substrate
    // and O50 on Process_Black, so they end up in different sets.
    TiXmlElement* substrate = orange->FirstChildElement();
    EXPECT_EQ(Attributes(substrate), "Background=Substrate;");
    EXPECT_EQ(Attributes(substrate->FirstChildElement()), "TintLevel=0;ObjectRef=Paper;");
    EXPECT_EQ(ChildNames(substrate), "sic:Measurement ");
    EXPECT_EQ(Attributes(substrate->NextSiblingElement()), "Background=Process_Black;");
    EXPECT_EQ(Attributes(substrate->NextSiblingElement()->FirstChildElement()), "TintLevel=50;ObjectRef=O50;");
    TiXmlElement* yellow = orange->NextSiblingElement("sic:SpotInkCharacterisation");
    EXPECT_EQ(Attributes(yellow), "SpotInkName=Yellow;");
    // Y50 and Y100 share the background Substrate, so both are in one set and no second set
    // follows.
    EXPECT_EQ(ChildNames(yellow->FirstChildElement()), "sic:Measurement sic:Measurement ");
    EXPECT_EQ(ChildNames(yellow->FirstChildElement()->NextSiblingElement()), "");
    TiXmlElement* reference = custom->FirstChildElement(program.c_str());
    // The prefix is declared on the element that uses it, not on the root.
    EXPECT_STREQ(reference->Attribute("xmlns:hl"), kHLCxFCustomURI);
    EXPECT_EQ(Text(reference->FirstChildElement("hl:ReferenceProfile")), "/profiles/press.icc");

    // The reader mirrors the resources as they were.
    HLCxFReader reader;
    reader.LoadFromText(ToHL(w.text), true);
    const HLDataBase& m = reader.GetDataBase();
    // The numbers move: the reader counts the children of CustomResources as written, and the
    // characterisations and the program's element take 0 to 2. The former entry 0 is now 3, and
    // the former entry 2 is 4.
    EXPECT_EQ(m.GetString(".CxF/CustomResources/3"), "text A");
    EXPECT_EQ(m.GetString(".CxF/CustomResources/3/__CrcTagName"), "hl:A");
    EXPECT_EQ(m.GetString(".CxF/CustomResources/3/Attributes/x"), "1");
    EXPECT_EQ(m.GetString(".CxF/CustomResources/4/0"), "deep");
    EXPECT_EQ(m.GetString(".CxF/SpotInk/Yellow/Y100/TintLevel"), "100");
    EXPECT_EQ(m.GetString(".CxF/SpotInk/Orange/O50/Background"), "Process_Black");
}

TEST(HLCxFWriter, ChartsWrittenAndReadAgainKeepTheirData)
{
    // Two conditions; the second measured without UV.
    std::string objects;
    // The decimals, such as 52.3456 and 60.1234, fit into the four that are written for Lab. CS1
    // has spectra as well, CS2 has Lab only, so the two rounds differ in their measured data.
    for (int i = 0; i < 3; ++i) {
        char attributes[80];
        std::snprintf(attributes, sizeof attributes, "ObjectType=\"Target\" Name=\"Patch %d\" Id=\"P%d\"", i + 1, i + 1);
        objects += Object(attributes, Lab("CS1", 52.3456 - i, 1.2345 * i, -2) + Spectrum("CS1", 0.1 * i) +
                                          Lab("CS2", 60.1234 + i, 0, -3),
                          CMYK("Target", 10 * i, 20 * i, 0, 5));
    }
    // Gives a filter but neither a TristimulusSpec nor an illumination. Keywords left over from
    // CS1 would therefore show up after CS2 is selected.
    std::string uv = "<cc:ColorSpecification Id=\"CS2\"><cc:MeasurementSpec><cc:GeometryChoice><cc:SingleAngle>"
                     "<cc:IlluminationAngle>45</cc:IlluminationAngle><cc:MeasurementAngle>0</cc:MeasurementAngle>"
                     "</cc:SingleAngle></cc:GeometryChoice><cc:Device><cc:DeviceFilter>Filter_UVExcluded</cc:DeviceFilter>"
                     "</cc:Device></cc:MeasurementSpec></cc:ColorSpecification>";
    HLColorChart chart;
    chart.ReadText(ToHL(Document(objects, Spec("CS1", "D50", "M1_Daylight") + uv + TargetSpec())), 0);
    ASSERT_EQ(chart.GetCxFColorSpecCount(), 3);
    // Covers the two measured conditions; the third one is Target, with device data alone.
    for (int spec = 0; spec < 2; ++spec) {
        SCOPED_TRACE(spec);
        // Selecting changes the data and keywords of the chart, so it has to come before writing.
        chart.SelectCxFColorSpec(chart.GetCxFSource()->GetColorSpecType(spec));
        std::string path = WriterPath("roundtrip.cxf");
        chart.WriteFile(HLFileSpec(path.c_str()));
        std::string text = ReadAll(path);
        ExpectWellFormed(text);
        HLColorChart again;
        again.ReadFile(HLFileSpec(path.c_str()));
        // Asserted, not just expected, since the loop below uses the same index for both charts.
        ASSERT_EQ(again.GetDataCount(), chart.GetDataCount());
        for (int32_t j = 0; j < chart.GetDataCount(); ++j) {
            const HLMatrix a = chart.GetDataAt(j), b = again.GetDataAt(j);
            ASSERT_EQ(a.GetColorType(), b.GetColorType());
            ASSERT_EQ(a.GetWidth(), b.GetWidth());
            // Four decimals in the text can move a value by at most 0.00005, which is the
            // tolerance used.
            for (int32_t c = 0; c < a.GetWidth(); ++c)
                for (int32_t r = 0; r < a.GetHeight(); ++r)
                    EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 5e-5);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(again.GetSampleValue(HLColorChart::kSampleID, i), chart.GetSampleValue(HLColorChart::kSampleID, i));
            EXPECT_EQ(again.GetSampleValue(HLColorChart::kSampleName, i), chart.GetSampleValue(HLColorChart::kSampleName, i));
        }
        // The descriptions are parsed so that single fields can be compared. The written file
        // holds the selected condition alone, so it is read at index 0 whichever one was selected
        // before.
        HLDataBase before, after;
        before.FromText(chart.GetCxFSource()->GetColorSpecType(spec));
        after.FromText(again.GetCxFSource()->GetColorSpecType(0));
        EXPECT_EQ(after.GetString("Name"), before.GetString("Name"));
        EXPECT_EQ(after.GetString("Model"), before.GetString("Model"));
        EXPECT_EQ(again.GetKeyword("FILTER"), chart.GetKeyword("FILTER"));
        if (spec == 1) {
            // Checked in the text as well, so the filter has to be in the file and not just agree
            // in both charts.
            EXPECT_NE(text.find("<cc:DeviceFilter>Filter_UVExcluded</cc:DeviceFilter>"), std::string::npos);
            // The keywords of the first condition went with its selection.
            EXPECT_TRUE(chart.GetKeyword("MEASUREMENT_SOURCE").IsEmpty());
            EXPECT_TRUE(chart.GetKeyword("WEIGHTING_FUNCTION").IsEmpty());
        }

        // The document holder gets the same text as the file.
        HLObjectPtr<HLTinyXMLWriter> holder(new HLTinyXMLWriter(), true);
        // Writes the same selection a second time, into a document in memory instead of a file.
        chart.WriteCxF(holder.Get());
        HLString held = holder->ToText();
        std::string heldText(held.GetCString(), static_cast<size_t>(held.GetLength()));
        // File and holder are written at different moments, and the second may change between
        // them. Replacing each date by D leaves the rest of the text to be compared exactly.
        EXPECT_EQ(std::regex_replace(heldText, kDate, "D"), std::regex_replace(text, kDate, "D"));
    }
}
