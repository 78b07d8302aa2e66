/*
 * Checks a chart object that holds measurement matrices by colour type and sample texts in a data
 * base. A request may name an exact type or a whole class, in which case the chart picks a matrix
 * that fits.
 */
#include <gtest/gtest.h>

#include "HLColor/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"

TEST(HLColorChart, DataByTypeAndClass)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    // Without data the answer is an empty matrix, not an error.
    EXPECT_TRUE(chart->GetData(0).IsEmpty());
    HLMatrix lab(3, 2, HLColorTypes::kLab);
    lab.Fill(50);
    HLMatrix cmyk(4, 2, HLColorTypes::kCMYK);
    cmyk.Fill(10);
    chart->AddData(lab);
    chart->AddData(cmyk);
    EXPECT_EQ(chart->GetData(0).GetColorType(), HLColorTypes::kLab);
    EXPECT_EQ(chart->GetData(HLColorTypes::kCIEClass).GetColorType(), HLColorTypes::kLab);
    EXPECT_EQ(chart->GetData(HLColorTypes::kDeviceClass).GetColorType(), HLColorTypes::kCMYK);
    EXPECT_TRUE(chart->GetData(HLColorTypes::kXYZ).IsEmpty());

    // Spectral data come first for 'CIE '; a matrix of a type already held replaces it.
    HLMatrix spectral(36, 2, HLMakeColorTypeCode('r', 'e', 'f', 'l'));
    spectral.Fill(0.5);
    chart->AddData(spectral);
    EXPECT_EQ(chart->GetData(HLColorTypes::kCIEClass).GetHeight(), 36);
    HLMatrix lab2(3, 5, HLColorTypes::kLab);
    lab2.Fill(60);
    chart->AddData(lab2);
    // Lab, CMYK and spectral make three; the second Lab matrix took the place of the first, as its
    // five columns show.
    EXPECT_EQ(chart->GetDataCount(), 3);
    EXPECT_EQ(chart->GetData(HLColorTypes::kLab).GetWidth(), 5);
    // The chart hands out copies.
    HLMatrix copy = chart->GetData(HLColorTypes::kLab);
    // Writing to the copy must leave the stored value at 60.
    copy.GetRef(0, 0) = 1;
    EXPECT_EQ(chart->GetData(HLColorTypes::kLab).Get(0, 0), 60);
}

TEST(HLColorChart, SampleKeywords)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(), true);
    chart->SetSampleValue(HLColorChart::kSampleID, 3, "A4");
    chart->SetSampleValue(HLColorChart::kSampleName, 3, "Red");
    EXPECT_EQ(chart->GetSampleValue(HLColorChart::kSampleID, 3), "A4");
    // Sample texts live in the data base under keyword, slash and index, so they can also be read
    // there directly.
    EXPECT_EQ(chart->GetDataBase()->GetString("SAMPLE_NAME/3"), "Red");
    EXPECT_EQ(chart->GetSampleValue(HLColorChart::kSampleName, 4, "none"), "none");
    // An unknown keyword number gives the fallback, just like a sample without an entry.
    EXPECT_EQ(chart->GetSampleValue(9, 0, "none"), "none");
}
