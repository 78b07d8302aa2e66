// Small CxF3 documents for the reader, selection and chart tests.
#pragma once
#include <cstdio>
#include <string>

#include "HLCore/HLString.h"

namespace HLCxFTest {

// The extra text is pasted right behind the first attribute, so it has to start with a blank, as
// in " Name=\"M1\"". %g keeps six significant digits, enough for 52.3456. Text beyond the buffer
// would be cut off, so the arguments have to stay short.
inline std::string Lab(const char* spec, double l, double a, double b, const char* extra = "")
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "<cc:ColorCIELab ColorSpecification=\"%s\"%s><cc:L>%g</cc:L><cc:A>%g</cc:A><cc:B>%g</cc:B></cc:ColorCIELab>",
                  spec, extra, l, a, b);
    return text;
}

// Ink values are written as given, in percent-like numbers such as 40, and the element takes no
// further attributes.
inline std::string CMYK(const char* spec, double c, double m, double y, double k)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "<cc:ColorCMYK ColorSpecification=\"%s\"><cc:Cyan>%g</cc:Cyan><cc:Magenta>%g</cc:Magenta>"
                  "<cc:Yellow>%g</cc:Yellow><cc:Black>%g</cc:Black></cc:ColorCMYK>",
                  spec, c, m, y, k);
    return text;
}

// 36 values from start in steps of 0.01.
inline std::string Spectrum(const char* spec, double start, const char* extra = "")
{
    std::string values;
    // A start of 0.1 gives "0.10 0.11" and so on up to "0.45". The blank goes before each value
    // but the first, so the list has none at its ends.
    for (int k = 0; k < 36; ++k) {
        char v[32];
        std::snprintf(v, sizeof v, "%s%.2f", k ? " " : "", start + 0.01 * k);
        values += v;
    }
    return std::string("<cc:ReflectanceSpectrum ColorSpecification=\"") + spec + "\" StartWL=\"380\"" + extra + ">" +
           values + "</cc:ReflectanceSpectrum>";
}

// The attributes are pasted in whole and need no leading blank. The creation date is fixed because
// the selection test compares it. An empty values or devices string leaves its element out
// altogether, which is how objects with device data only are made.
inline std::string Object(const char* attributes, const std::string& values, const std::string& devices = "")
{
    std::string text = std::string("<cc:Object ") + attributes + "><cc:CreationDate>2014-05-27T13:04:09</cc:CreationDate>";
    if (!values.empty())
        text += "<cc:ColorValues>" + values + "</cc:ColorValues>";
    if (!devices.empty())
        text += "<cc:DeviceColorValues>" + devices + "</cc:DeviceColorValues>";
    return text + "</cc:Object>";
}

// A specification measured by one instrument under an illumination condition.
inline std::string Spec(const char* id, const char* illuminant, const char* illumination, const char* model = "Spectro")
{
    // Observer, method, geometry, manufacturer and serial number are fixed, and tests compare some
    // of them literally, such as Annular, 45 and E308_Table5. A change here has to be made there
    // too.
    return std::string("<cc:ColorSpecification Id=\"") + id + "\"><cc:TristimulusSpec><cc:Illuminant>" + illuminant +
           "</cc:Illuminant><cc:Observer>2_Degree</cc:Observer><cc:Method>E308_Table5</cc:Method></cc:TristimulusSpec>"
           "<cc:MeasurementSpec><cc:MeasurementType>Spectrum_Reflectance</cc:MeasurementType><cc:GeometryChoice>"
           "<cc:SingleAngle><cc:SingleAngleConfiguration>Annular</cc:SingleAngleConfiguration><cc:IlluminationAngle>45"
           "</cc:IlluminationAngle><cc:MeasurementAngle>0</cc:MeasurementAngle></cc:SingleAngle></cc:GeometryChoice>"
           "<cc:Device><cc:Manufacturer>Maker</cc:Manufacturer><cc:Model>" +
           model + "</cc:Model><cc:SerialNumber>42</cc:SerialNumber><cc:DeviceIllumination>" + illumination +
           "</cc:DeviceIllumination></cc:Device></cc:MeasurementSpec></cc:ColorSpecification>";
}

// Has neither a TristimulusSpec nor a Device, so it offers no illuminant, filter or illumination
// to a reader.
inline std::string TargetSpec(const char* id = "Target")
{
    return std::string("<cc:ColorSpecification Id=\"") + id +
           "\"><cc:MeasurementSpec><cc:GeometryChoice><cc:UnknownGeometry>Target</cc:UnknownGeometry>"
           "</cc:GeometryChoice></cc:MeasurementSpec></cc:ColorSpecification>";
}

// The pieces are inserted without escaping and must already be well-formed XML. The order of the
// specifications matters to callers, who select them by index.
inline std::string Document(const std::string& objects, const std::string& specs, const std::string& custom = "",
                            const std::string& info = "")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">"
                       "<cc:FileInformation><cc:Creator>Tester</cc:Creator><cc:CreationDate>2014-05-27T13:04:09"
                       "</cc:CreationDate><cc:Description>Test chart</cc:Description>" +
                       info + "</cc:FileInformation><cc:Resources><cc:ObjectCollection>" + objects +
                       "</cc:ObjectCollection><cc:ColorSpecificationCollection>" + specs +
                       "</cc:ColorSpecificationCollection></cc:Resources>";
    // Without custom text the element is left out, not written empty.
    if (!custom.empty())
        text += "<cc:CustomResources>" + custom + "</cc:CustomResources>";
    return text + "</cc:CxF>\n";
}

inline HLString ToHL(const std::string& s)
{
    // The length is passed along, so the whole string is taken without a search for its end.
    return HLString(s.data(), static_cast<int32_t>(s.size()));
}

// Two conditions (M1 with Lab and spectra, M2 with Lab) over three objects with device values
// of the Target condition.
inline std::string TwoConditionChart()
{
    std::string objects;
    // L runs 90, 80, 70 under CS1 and 91, 81, 71 under CS2; the offset of 1 shows which condition
    // a value came from. The CMYK values are 10i, 20i, 0, 5.
    for (int i = 0; i < 3; ++i) {
        char attributes[80];
        std::snprintf(attributes, sizeof attributes, "ObjectType=\"Target\" Name=\"Patch %d\" Id=\"P%d\"", i + 1, i + 1);
        objects += Object(attributes, Lab("CS1", 90 - 10 * i, 1.25 * i, -2, "") + Lab("CS2", 91 - 10 * i, 0, -3),
                          CMYK("Target", 10 * i, 20 * i, 0, 5));
    }
    // This order makes CS1 index 0, CS2 index 1 and Target index 2.
    return Document(objects, Spec("CS1", "D50", "M1_Daylight") + Spec("CS2", "D50", "M2_UVExcluded") + TargetSpec());
}

// The device value of patch i of the separate-target charts: patch 0 is the paper.
inline double SeparateTargetCyan(int i) { return (i * 7) % 101; }
// Odd patches carry 10 of black, so patch 0 has neither cyan nor black.
inline double SeparateTargetBlack(int i) { return i % 2 == 0 ? 0 : 10; }
// Its measurement: L* falls with the cyan, so every patch has its own.
inline double SeparateTargetL(int i) { return 95 - 0.5 * SeparateTargetCyan(i) - SeparateTargetBlack(i); }

// Measurements in objects c1 ... cn, the device values of the Target condition in the objects
// c(n+1) ... c(2n) of their own, in the same order; without targets, measurements only.
inline std::string SeparateTargetChart(int n, bool targets = true)
{
    std::string objects;
    char attributes[120];
    // The names of both groups run from 1 to n, so a measurement and its target share a name but
    // not an Id.
    for (int i = 0; i < n; ++i) {
        std::snprintf(attributes, sizeof attributes, "ObjectType=\"Standard\" Name=\"%d\" Id=\"c%d\"", i + 1, i + 1);
        objects += Object(attributes, Lab("CS1", SeparateTargetL(i), 0.25 * i, -2));
    }
    // The Ids go on after the measurements: with n = 7 the first target is c8. The values string
    // is empty, so these objects have no ColorValues.
    for (int i = 0; targets && i < n; ++i) {
        std::snprintf(attributes, sizeof attributes, "ObjectType=\"Target\" Name=\"%d\" Id=\"c%d\"", i + 1, n + i + 1);
        objects += Object(attributes, "", CMYK("Target", SeparateTargetCyan(i), 0, 0, SeparateTargetBlack(i)));
    }
    // The Target specification is declared even when no object uses it.
    return Document(objects, Spec("CS1", "D50", "M1_Daylight") + TargetSpec());
}

}  // namespace HLCxFTest
