#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cmath>
#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLMeasCoTestSupport.h"
#include "HLTestSupport.h"
#include "HLTools/HLTinyXMLWriter.h"

namespace {

using namespace HLColorTypes;

// 100 CMYK and Lab samples with ids, and a few header keywords.
HLObjectPtr<HLColorChart> CGATSXMLChart()
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    HLMatrix cmyk(4, 100, kCMYK), lab(3, 100, kLab);
    for (int32_t i = 0; i < 100; ++i) {
        for (int32_t k = 0; k < 4; ++k)
            cmyk.GetRef(k, i) = (i * 7 + k * 13) % 101;
        lab.GetRef(0, i) = 100 - i * 0.75;
        lab.GetRef(1, i) = i * 0.5 - 20;
        lab.GetRef(2, i) = 30 - i * 0.625;
        chart->SetSampleValue(kHLSampleID, i, HLString().Format("A%d", i + 1));
    }
    chart->AddData(cmyk);
    chart->AddData(lab);
    chart->SetKeyword("ORIGINATOR", "tests");
    chart->SetKeyword("CREATED", "2026-12-17");
    chart->SetKeyword("LGOROWLENGTH", "10");
    chart->SetKeyword("MyKey", "mixed");
    chart->SetKeyword("BAD KEY", "not a name");
    chart->SetKeyword("9LIVES", "not a name either");
    chart->SetKeyword(".Internal", "hidden");
    chart->SetKeyword("KEYWORD/0", "MyKey");
    return chart;
}

HLString CGATSXMLDocumentText(const HLString& body, const char* root = "iso28178", const char* prefix = "iso28178.")
{
    return HLString("<?xml version=\"1.0\"?>\n<") + root + ">" + "<" + prefix + "preamble><standard>ISO28178</standard></" +
           prefix + "preamble><" + prefix + "data_section>" + body + "</" + prefix + "data_section></" + root + ">";
}

}  // namespace

TEST(HLCGATSXML, WritesTheDocumentAndReadsItBack)
{
    HLGermanLocaleScope german;
    HLObjectPtr<HLColorChart> chart = CGATSXMLChart();
    HLObjectPtr<HLTinyXMLWriter> writer(new HLTinyXMLWriter(), true);
    chart->WriteCGATSXML(writer.Get());
    HLString text = writer->ToText();

    TiXmlDocument document;
    document.Parse(text.GetCString());
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    TiXmlElement* root = document.RootElement();
    ASSERT_STREQ(root->Value(), "iso28178");
    EXPECT_STREQ(root->Attribute("xmlns:xsi"), "http://www.w3.org/2001/XMLSchema-instance");
    EXPECT_STREQ(root->Attribute("xmlns:iso28178"), "urn:iso:std:iso:28178");
    TiXmlElement* preamble = root->FirstChildElement("iso28178.preamble");
    ASSERT_NE(preamble, nullptr);
    EXPECT_STREQ(preamble->FirstChildElement()->GetText(), "ISO28178");
    TiXmlElement* header = root->FirstChildElement("iso28178.data_section")->FirstChildElement("iso28178.data_section_header");
    ASSERT_NE(header, nullptr);
    EXPECT_STREQ(header->FirstChildElement("lgorowlength")->GetText(), "10");
    EXPECT_STREQ(header->FirstChildElement("keyword")->GetText(), "MyKey");
    EXPECT_EQ(header->FirstChildElement("originator"), nullptr);
    EXPECT_EQ(text.Find("not a name"), -1);
    EXPECT_EQ(text.Find("hidden"), -1);
    TiXmlElement* data = header->NextSiblingElement("iso28178.data_section_data");
    ASSERT_NE(data, nullptr);
    const char* names[] = {"SAMPLE_ID", "CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "LAB_L", "LAB_A", "LAB_B"};
    int fieldCount = 0;
    for (TiXmlElement* f = data->FirstChildElement("data_format")->FirstChildElement(); f; f = f->NextSiblingElement()) {
        ASSERT_LT(fieldCount, 8);
        EXPECT_STREQ(f->Attribute("pos"), HLString().Format("%d", fieldCount).GetCString());
        EXPECT_STREQ(f->Attribute("name"), names[fieldCount]);
        ++fieldCount;
    }
    EXPECT_EQ(fieldCount, 8);
    int rows = 0;
    for (TiXmlElement* r = data->FirstChildElement("table")->FirstChildElement("tr"); r; r = r->NextSiblingElement()) {
        int cells = 0;
        for (TiXmlElement* c = r->FirstChildElement("td"); c; c = c->NextSiblingElement())
            ++cells;
        EXPECT_EQ(cells, 8);
        ++rows;
    }
    EXPECT_EQ(rows, 100);

    HLObjectPtr<HLTinyXMLWriter> parsed(new HLTinyXMLWriter(), true);
    ASSERT_NE(parsed->Parse(text), nullptr);
    HLObjectPtr<HLColorChart> back(new HLColorChart(), true);
    back->ReadCGATSXML(parsed.Get());
    ASSERT_EQ(back->GetDataCount(), 2);
    for (HLColorType type : {kCMYK, kLab}) {
        HLMatrix a = chart->GetData(type), b = back->GetData(type);
        ASSERT_EQ(b.GetWidth(), 100);
        ASSERT_EQ(b.GetHeight(), a.GetHeight());
        for (int32_t r = 0; r < a.GetHeight(); ++r)
            for (int32_t c = 0; c < 100; ++c)
                EXPECT_NEAR(b.Get(r, c), a.Get(r, c), 1e-6);
    }
    EXPECT_EQ(back->GetSampleValue(kHLSampleID, 99), "A100");
    EXPECT_EQ(back->GetKeyword("NUMBER_OF_FIELDS"), "8");
    EXPECT_EQ(back->GetKeyword("NUMBER_OF_SETS"), "100");
    EXPECT_EQ(back->GetKeyword("LGOROWLENGTH"), "10");
    EXPECT_EQ(back->GetKeyword("MYKEY"), "mixed");
    EXPECT_EQ(back->GetKeyword("ORIGINATOR"), "tests");
    EXPECT_EQ(back->GetKeyword("CREATED"), "2026-12-17");
    EXPECT_TRUE(back->GetDataBase()->Contains("ISO28178"));
    EXPECT_EQ(back->GetKeyword("KEYWORD/0"), "MyKey");
}

TEST(HLCGATSXML, ReadsOtherWritersDocuments)
{
    HLString body =
        "<cgats17.data_section_header>"
        "<instrumentation manufacturer=\"M\" model=\"X1\" serial_number=\"7\"/>"
        "<keyword name=\"PAPER\" data_type=\"string\" value=\"gloss\"/>"
        "<spot_id number=\"1\" color=\"Orange\"/><processcolor_id color_number=\"2\" color=\"Green\"/>"
        "<computational_parameter name=\"n\" parameter=\"p\" value=\"v\"/>"
        "<prod_date year=\"2024\" month=\"3\"/><comment>skip</comment><target_type>IT8.7/4</target_type>"
        "</cgats17.data_section_header>"
        "<cgats17.data_section_data><number_of_fields>9</number_of_fields>"
        "<data_format><field_info pos=\"0\" name=\"SampleID\"/><field_info pos=\"1\" name=\"LAB_B\"/>"
        "<field_info pos=\"2\" name=\"LAB_L\"/><field_info pos=\"3\">XYZ_Y</field_info>"
        "<field_info pos=\"4\" name=\"STRING\"/><field_info name=\"NOT_A_FIELD\"/></data_format>"
        "<table><tr><td>p1</td><td>-5</td><td>50</td><td>20,5</td><td>s</td><td>x</td><td>extra</td></tr>"
        "<tr><td>p2</td><td>7</td><td>60</td><td>30</td><td>t</td><td>y</td></tr></table>"
        "</cgats17.data_section_data>";
    HLObjectPtr<HLTinyXMLWriter> writer(new HLTinyXMLWriter(), true);
    ASSERT_NE(writer->Parse(CGATSXMLDocumentText(body, "cgats17", "cgats17.")), nullptr);
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->ReadCGATSXML(writer.Get());
    EXPECT_EQ(chart->GetKeyword("INSTRUMENTATION"), "M, X1, 7");
    EXPECT_EQ(chart->GetKeyword("KEYWORD/0"), "PAPER");
    EXPECT_EQ(chart->GetKeyword("KEYWORD/0/DataType"), "string");
    EXPECT_EQ(chart->GetKeyword("PAPER"), "gloss");
    EXPECT_EQ(chart->GetKeyword("SPOT_ID/1"), "Orange");
    EXPECT_EQ(chart->GetKeyword("SPOT_ID/2"), "Green");
    EXPECT_EQ(chart->GetKeyword("COMPUTATIONAL_PARAMETER/0"), "n, p, v");
    EXPECT_EQ(chart->GetKeyword("PROD_DATE"), "2024:03");
    EXPECT_EQ(chart->GetKeyword("TARGET_TYPE"), "IT8.7/4");
    EXPECT_FALSE(chart->GetDataBase()->Contains("COMMENT"));
    EXPECT_EQ(chart->GetKeyword("NUMBER_OF_FIELDS"), "6");
    EXPECT_EQ(chart->GetKeyword("NUMBER_OF_SETS"), "2");
    EXPECT_EQ(chart->GetSampleValue(kHLSampleID, 1), "p2");
    EXPECT_EQ(chart->GetKeyword("STRING/0/1"), "t");
    // Each cell goes into the channel it names; channels no cell fills are 0.
    HLMatrix lab = chart->GetData(kLab);
    ASSERT_EQ(lab.GetWidth(), 2);
    EXPECT_EQ(lab.Get(0, 0), 50);
    EXPECT_EQ(lab.Get(1, 0), 0);
    EXPECT_EQ(lab.Get(2, 0), -5);
    HLMatrix xyz = chart->GetData(kXYZ);
    ASSERT_EQ(xyz.GetHeight(), 3);
    EXPECT_EQ(xyz.Get(1, 0), 20.5);
    EXPECT_EQ(xyz.Get(0, 1), 0);
    EXPECT_EQ(xyz.Get(1, 1), 30);
}

TEST(HLCGATSXML, BrokenDocuments)
{
    HLObjectPtr<HLTinyXMLWriter> writer(new HLTinyXMLWriter(), true);
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    EXPECT_EQ(Raised([&] { chart->ReadCGATSXML(writer.Get()); }).GetCode(), FormatErr);

    HLString shortRow =
        "<iso28178.data_section_data><data_format><field_info name=\"LAB_L\"/><field_info name=\"LAB_A\"/>"
        "</data_format><table><tr><td>1</td><td>2</td></tr><tr><td>1</td></tr></table></iso28178.data_section_data>";
    ASSERT_NE(writer->Parse(CGATSXMLDocumentText(shortRow)), nullptr);
    EXPECT_EQ(Raised([&] { chart->ReadCGATSXML(writer.Get()); }).GetCode(), IndexError);

    // Without a table: keywords only. Under an unknown root the standard prefix is tried.
    HLString noTable = "<iso28178.data_section_data><number_of_sets>5</number_of_sets></iso28178.data_section_data>";
    ASSERT_NE(writer->Parse(CGATSXMLDocumentText(noTable, "other")), nullptr);
    HLObjectPtr<HLColorChart> keywordsOnly(new HLColorChart(), true);
    keywordsOnly->ReadCGATSXML(writer.Get());
    EXPECT_EQ(keywordsOnly->GetDataCount(), 0);
    EXPECT_EQ(keywordsOnly->GetKeyword("NUMBER_OF_SETS"), "5");
}

TEST(HLCGATSXML, NonFiniteNumbersAreRefusedWhenReadAndNeverWritten)
{
    HLObjectPtr<HLTinyXMLWriter> writer(new HLTinyXMLWriter(), true);
    for (const char* word : {"nan", "-inf", "1e999"}) {
        HLString body = HLString("<iso28178.data_section_data><data_format><field_info name=\"LAB_L\"/>"
                                 "<field_info name=\"LAB_A\"/><field_info name=\"LAB_B\"/></data_format><table>"
                                 "<tr><td>50</td><td>") +
                        word + "</td><td>0</td></tr></table></iso28178.data_section_data>";
        ASSERT_NE(writer->Parse(CGATSXMLDocumentText(body)), nullptr);
        HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
        const HLError error = Raised([&] { chart->ReadCGATSXML(writer.Get()); });
        EXPECT_EQ(error.GetCode(), FormatErr) << word;
        EXPECT_NE(std::string(error.GetDetail()).find("LAB_A"), std::string::npos) << error.GetDetail();
    }
    HLObjectPtr<HLColorChart> chart = CGATSXMLChart();
    HLMatrix lab = chart->GetData(kLab);
    lab.GetRef(0, 7) = HUGE_VAL;
    chart->AddData(lab);
    HLObjectPtr<HLTinyXMLWriter> out(new HLTinyXMLWriter(), true);
    const HLError error = Raised([&] { chart->WriteCGATSXML(out.Get()); });
    EXPECT_EQ(error.GetCode(), FormatErr);
    EXPECT_NE(std::string(error.GetDetail()).find("LAB_L"), std::string::npos) << error.GetDetail();
}
