/*
 * Checks what a CxF reader delivers once a colour specification has been selected: the matrices of
 * GetData and the keys of GetDataBase. The tests with a reader build a small document as text,
 * load it with LoadFromText and then select a condition by index or by its description. Data is
 * expected only after a successful selection, and a new selection replaces the matrices and the
 * chart keywords of the one before. A column of a matrix and the number in a sample key mean the
 * same sample, counted from 0. The last test calls the free helper functions directly, without a
 * document.
 */
#include <gtest/gtest.h>

#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "HLCxFTestSupport.h"

namespace {

using namespace HLColorTypes;
using namespace HLCxFTest;

// Gives the first matrix of the type, or a default HLMatrix if the reader has none. Callers
// therefore check the width before they read values, and a width of 0 stands for a missing matrix.
HLMatrix MatrixOfType(const HLCxFReader& reader, HLColorType type)
{
    HLArray<HLMatrix> data = reader.GetData();
    for (int32_t i = 0; i < data.GetCount(); ++i)
        if (data.GetAt(i).GetColorType() == type)
            return data.GetAt(i);
    return HLMatrix();
}

// The format holds one %d that takes n, so "SAMPLE_ID/%d" with 2 reads the key "SAMPLE_ID/2".
HLString Key(const HLCxFReader& reader, const char* format, int n)
{
    return reader.GetDataBase().GetString(HLString().Format(format, n));
}

}  // namespace

TEST(HLCxFSelection, MeasurementAndDeviceTypesFromTheCensus)
{
    // A device of 0 means that no device matrix is expected. The values go into the ColorValues
    // element, the CMYK value of the first case too, and it must still come out as device data.
    // The cases fix a precedence that doesn't depend on document order: the spectrum wins over the
    // Lab value written before it, Lab wins over the XYZ value before it, and XYZ is taken when it
    // stands alone.
    struct Case {
        std::string values;
        HLColorType measured;
        HLColorType device;
    } cases[] = {
        {Lab("CS1", 50, 1, 2) + Spectrum("CS1", 0.1) + CMYK("CS1", 1, 2, 3, 4), kRefl, kCMYK},
        {"<cc:ColorCIEXYZ ColorSpecification=\"CS1\"><cc:X>1</cc:X><cc:Y>2</cc:Y><cc:Z>3</cc:Z></cc:ColorCIEXYZ>" +
             Lab("CS1", 50, 1, 2),
         kLab, 0},
        {"<cc:ColorCIEXYZ ColorSpecification=\"CS1\"><cc:X>1</cc:X><cc:Y>2</cc:Y><cc:Z>3</cc:Z></cc:ColorCIEXYZ>", kXYZ, 0},
    };
    for (const Case& c : cases) {
        HLCxFReader reader;
        reader.LoadFromText(ToHL(Document(Object("Id=\"P1\"", c.values), Spec("CS1", "D50", "M0"))), true);
        reader.SelectColorSpecTypeAt(0);
        HLArray<HLMatrix> data = reader.GetData();
        // The measured kinds that lose give no matrix of their own: Lab, spectrum and CMYK
        // together make 2, not 3. The assertion also guards the GetAt(1) below.
        ASSERT_EQ(data.GetCount(), c.device ? 2 : 1);
        EXPECT_EQ(data.GetAt(0).GetColorType(), c.measured);
        EXPECT_EQ(data.GetAt(0).GetWidth(), 1);
        if (c.device)
            EXPECT_EQ(data.GetAt(1).GetColorType(), c.device);
    }
}

TEST(HLCxFSelection, SelectionByIndexAndByText)
{
    HLCxFReader reader;
    reader.LoadFromText(ToHL(TwoConditionChart()), true);
    // CS1, CS2 and Target make three, so 3 is the first index past the end.
    ASSERT_EQ(reader.GetColorSpecTypeCount(), 3);
    HLError high = Raised([&] { reader.SelectColorSpecTypeAt(3); });
    EXPECT_EQ(high.GetCode(), IndexError);
    EXPECT_STREQ(high.GetDetail(), "Color specification index out of bounds");
    EXPECT_EQ(Raised([&] { reader.SelectColorSpecTypeAt(-1); }).GetCode(), IndexError);
    HLError unknown = Raised([&] { reader.SelectColorSpecType("Name=nothing"); });
    EXPECT_EQ(unknown.GetCode(), ArgErr);
    EXPECT_STREQ(unknown.GetDetail(), "Color specification does not exist");
    // None of the failed selections may leave matrices behind.
    EXPECT_EQ(reader.GetData().GetCount(), 0);

    // The second condition replaces the first one's matrices; device values come from Target.
    // The chart keywords follow the selected condition, not the last one read.
    EXPECT_EQ(reader.GetDataBase().GetString("MEASUREMENT_SOURCE"), "uvexcluded");
    // Until here the keyword showed CS2, the last condition with an illumination, since the Target
    // specification that follows it has none. Selecting CS1 has to bring its own value back.
    reader.SelectColorSpecTypeAt(0);
    // Patch 1 has L 90 - 10 = 80 under CS1 and 91 - 10 = 81 under CS2, so the value tells which
    // condition was read.
    EXPECT_EQ(MatrixOfType(reader, kLab).Get(0, 1), 80);
    EXPECT_EQ(reader.GetDataBase().GetString("MEASUREMENT_SOURCE"), "daylight");
    // The description the reader gives for a condition must be accepted unchanged as the text to
    // select it by.
    reader.SelectColorSpecType(reader.GetColorSpecType(1));
    HLMatrix lab = MatrixOfType(reader, kLab);
    ASSERT_EQ(lab.GetWidth(), 3);
    EXPECT_EQ(lab.Get(0, 1), 81);
    HLMatrix cmyk = MatrixOfType(reader, kCMYK);
    ASSERT_EQ(cmyk.GetWidth(), 3);
    // Row 1 is magenta and column 2 the third patch: 20 * 2 = 40.
    EXPECT_EQ(cmyk.Get(1, 2), 40);
    EXPECT_EQ(Key(reader, "SAMPLE_ID/%d", 2), "P3");
    EXPECT_EQ(Key(reader, "SAMPLE_NAME/%d", 0), "Patch 1");
    EXPECT_EQ(Key(reader, ".CxF/Objects/%d/Attributes/ObjectType", 1), "Target");
    EXPECT_EQ(Key(reader, ".CxF/Objects/%d/CreationDate", 1), "2014-05-27T13:04:09");
    // The object holds a Lab value for CS1 and one for CS2, but there is one key for Lab. It must
    // describe the value taken.
    EXPECT_EQ(Key(reader, ".CxF/Objects/%d/cc:ColorCIELab/Attributes/ColorSpecification", 1), "CS2");
    // The device value keeps the specification it was written with, although CS2 is selected.
    EXPECT_EQ(Key(reader, ".CxF/Objects/%d/cc:ColorCMYK/Attributes/ColorSpecification", 1), "Target");
    EXPECT_EQ(reader.GetDataBase().GetString(".CxF/ColorSpec/Current/MeasurementSpec/Device/DeviceIllumination"),
              "M2_UVExcluded");
    EXPECT_EQ(reader.GetDataBase().GetString(".CxF/ColorSpec/Current/TristimulusSpec/Method"), "E308_Table5");

    // The Target condition itself has device data only.
    reader.SelectColorSpecTypeAt(2);
    ASSERT_EQ(reader.GetData().GetCount(), 1);
    EXPECT_EQ(reader.GetData().GetAt(0).GetColorType(), kCMYK);
    EXPECT_EQ(Key(reader, "SAMPLE_ID/%d", 0), "P1");
    // TargetSpec writes an UnknownGeometry element and no angles, yet these keys read Annular and
    // 45, the values that Spec gives both measured conditions.
    EXPECT_EQ(reader.GetDataBase().GetString(
                  ".CxF/ColorSpec/Current/MeasurementSpec/GeometryChoice/SingleAngle/SingleAngleConfiguration"),
              "Annular");
    EXPECT_EQ(reader.GetDataBase().GetString(
                  ".CxF/ColorSpec/Current/MeasurementSpec/GeometryChoice/SingleAngle/IlluminationAngle"),
              "45");
}

TEST(HLCxFSelection, EveryValueTakenIsASampleOfItsOwn)
{
    // Named values of one object, an object without Id and two objects of one Id: five
    // samples, each with its own column and keys.
    std::string objects = Object("Id=\"P7\"", Lab("CS1", 10, 0, 0, " Name=\"M1\"") + Lab("CS1", 11, 0, 0, " Name=\"M2\""),
                                 CMYK("CS1", 7, 0, 0, 0)) +
                          Object("Name=\"anonymous\"", Lab("CS1", 20, 0, 0, " Name=\"M1\""), CMYK("CS1", 8, 0, 0, 0)) +
                          Object("Id=\"D\"", Lab("CS1", 30, 0, 0), CMYK("CS1", 9, 0, 0, 0)) +
                          Object("Id=\"D\"", Lab("CS1", 40, 0, 0), CMYK("CS1", 10, 0, 0, 0));
    HLCxFReader reader;
    reader.LoadFromText(ToHL(Document(objects, Spec("CS1", "D50", "M1_Daylight"))), true);
    reader.SelectColorSpecTypeAt(0);
    HLMatrix lab = MatrixOfType(reader, kLab);
    HLMatrix cmyk = MatrixOfType(reader, kCMYK);
    ASSERT_EQ(lab.GetWidth(), 5);
    ASSERT_EQ(cmyk.GetWidth(), 5);
    // The two named Lab values of P7 share its single CMYK value, so 7 appears twice.
    const double l[] = {10, 11, 20, 30, 40};
    const double c[] = {7, 7, 8, 9, 10};
    // With an Id and a value name the sample is called "P7 (M1)". Without an Id the value name
    // stands alone, and the object's name goes to SAMPLE_NAME. The repeated Id D is neither merged
    // nor changed.
    const char* ids[] = {"P7 (M1)", "P7 (M2)", "M1", "D", "D"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lab.Get(0, i), l[i]);
        EXPECT_EQ(cmyk.Get(0, i), c[i]);
        EXPECT_EQ(Key(reader, "SAMPLE_ID/%d", i), ids[i]);
    }
    EXPECT_EQ(Key(reader, "SAMPLE_NAME/%d", 2), "anonymous");
    // The number after Objects counts samples, not objects: 1 is the second value of the first
    // object, so the Id is P7 again.
    EXPECT_EQ(Key(reader, ".CxF/Objects/%d/Attributes/Id", 1), "P7");
    EXPECT_EQ(Key(reader, ".CxF/Objects/%d/cc:ColorCIELab/Attributes/Name", 1), "M2");

    // A device value of another type in one object: no device matrix beside wrong columns.
    std::string mixed = Object("Id=\"A\"", Lab("CS1", 10, 0, 0), CMYK("CS1", 1, 0, 0, 0)) +
                        Object("Id=\"B\"", Lab("CS1", 20, 0, 0),
                               "<cc:ColorRGB ColorSpecification=\"CS1\"><cc:R>1</cc:R><cc:G>2</cc:G><cc:B>3</cc:B></cc:ColorRGB>") +
                        Object("Id=\"C\"", Lab("CS1", 30, 0, 0));
    HLCxFReader partial;
    partial.LoadFromText(ToHL(Document(mixed, Spec("CS1", "D50", "M1_Daylight"))), true);
    partial.SelectColorSpecTypeAt(0);
    // A has CMYK, B has RGB and C has no device value. One CMYK column beside three samples would
    // shift the pairing, so just the Lab matrix remains.
    ASSERT_EQ(partial.GetData().GetCount(), 1);
    EXPECT_EQ(partial.GetData().GetAt(0).GetWidth(), 3);
}

TEST(HLCxFSelection, TargetDeviceValuesInObjectsOfTheirOwnPairInOrder)
{
    // Measurements are c1 to c7 and targets c8 to c14, so no Id links the two groups.
    const int n = 7;
    HLCxFReader reader;
    reader.LoadFromText(ToHL(SeparateTargetChart(n)), true);
    reader.SelectColorSpecTypeAt(0);
    HLMatrix lab = MatrixOfType(reader, kLab);
    HLMatrix cmyk = MatrixOfType(reader, kCMYK);
    ASSERT_EQ(lab.GetWidth(), n);
    ASSERT_EQ(cmyk.GetWidth(), n);
    // For i = 3 the cyan is 21, the black 10 and L 95 - 10.5 - 10 = 74.5. The seven L values
    // differ, so a swapped column would show.
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(lab.Get(0, i), SeparateTargetL(i)) << i;
        EXPECT_EQ(cmyk.Get(0, i), SeparateTargetCyan(i)) << i;
        EXPECT_EQ(cmyk.Get(3, i), SeparateTargetBlack(i)) << i;
    }
    // The sample keys stay those of the measurement; the device value's own ride along.
    EXPECT_EQ(Key(reader, "SAMPLE_ID/%d", 0), "c1");
    EXPECT_EQ(Key(reader, "SAMPLE_ID/%d", n - 1), HLString().Format("c%d", n));
    EXPECT_EQ(Key(reader, ".CxF/Objects/%d/Attributes/ObjectType", 0), "Standard");
    // Sample 2 is measured in object c3, while its CMYK value comes from object c10.
    EXPECT_EQ(Key(reader, ".CxF/Objects/%d/cc:ColorCMYK/Attributes/ColorSpecification", 2), "Target");

    // One target object too few or too many: no pairing can be trusted, no device matrix.
    for (int extra : {-1, 1}) {
        SCOPED_TRACE(extra);
        std::string text = SeparateTargetChart(n);
        // Must repeat the last object of SeparateTargetChart character by character, attribute
        // order included, or the search below finds nothing.
        const std::string lastTarget = Object(HLString().Format("ObjectType=\"Target\" Name=\"%d\" Id=\"c%d\"", n, 2 * n).GetCString(),
                                              "", CMYK("Target", SeparateTargetCyan(n - 1), 0, 0, SeparateTargetBlack(n - 1)));
        const size_t at = text.find(lastTarget);
        ASSERT_NE(at, std::string::npos);
        // Erasing leaves 6 targets for 7 measurements, inserting the copy gives 8.
        if (extra < 0)
            text.erase(at, lastTarget.size());
        else
            text.insert(at, lastTarget);
        HLCxFReader unequal;
        unequal.LoadFromText(ToHL(text), true);
        unequal.SelectColorSpecTypeAt(0);
        // The measurements stay complete; only the device side is dropped.
        EXPECT_EQ(MatrixOfType(unequal, kLab).GetWidth(), n);
        EXPECT_EQ(MatrixOfType(unequal, kCMYK).GetWidth(), 0);
    }
}

TEST(HLCxFSelection, SpotInkTintsAndChannels)
{
    // Six samples, of which Lost is never referred to by the characterisation below.
    std::string objects = Object("Id=\"Paper\"", Spectrum("CS1", 0.8)) +
                          Object("Id=\"O50\"", Spectrum("CS1", 0.5)) +
                          Object("Id=\"O100\"", Spectrum("CS1", 0.4, " Name=\"M1\"")) +
                          Object("Id=\"OK\"", Spectrum("CS1", 0.1)) +
                          Object("Id=\"OonV\"", Spectrum("CS1", 0.2)) +
                          Object("Id=\"Lost\"", Spectrum("CS1", 0.3));
    // The tint level belongs to the characterised ink. A background other than Substrate is itself
    // an ink printed solid, and Process_Black becomes the channel Black.
    std::string custom =
        "<sic:SpotInkCharacterisation SpotInkName=\"Orange\"><sic:MeasurementSet Background=\"Substrate\">"
        "<sic:Measurement ObjectRef=\"Paper\" TintLevel=\"0\"/><sic:Measurement ObjectRef=\"O50\" TintLevel=\"50\"/>"
        "<sic:Measurement ObjectRef=\"O100\" ReflectanceSpectrumNameRef=\"M1\" TintLevel=\"100\"/></sic:MeasurementSet>"
        "<sic:MeasurementSet Background=\"Process_Black\"><sic:Measurement ObjectRef=\"OK\" TintLevel=\"100\"/>"
        "</sic:MeasurementSet><sic:MeasurementSet Background=\"Violet\"><sic:Measurement ObjectRef=\"OonV\" "
        "TintLevel=\"75\"/></sic:MeasurementSet></sic:SpotInkCharacterisation>";
    HLCxFReader reader;
    reader.LoadFromText(ToHL(Document(objects, Spec("CS1", "D50", "M0"), custom)), true);
    reader.SelectColorSpecTypeAt(0);
    HLArray<HLMatrix> data = reader.GetData();
    ASSERT_EQ(data.GetCount(), 2);
    EXPECT_EQ(data.GetAt(0).GetColorType(), kRefl);
    EXPECT_EQ(data.GetAt(0).GetWidth(), 6);
    const HLMatrix& tints = data.GetAt(1);
    // Three channels come from one characterised ink and two backgrounds; Substrate adds none.
    ASSERT_EQ(tints.GetHeight(), 3);
    EXPECT_EQ(tints.GetColorType(), HLNColorTypeForChannels(3));
    // Spot keys count from 1, sample keys from 0. Black comes last although its set stands before
    // the one with Violet.
    EXPECT_EQ(Key(reader, "SPOT_ID/%d", 1), "Orange");
    EXPECT_EQ(Key(reader, "SPOT_ID/%d", 2), "Violet");
    EXPECT_EQ(Key(reader, "SPOT_ID/%d", 3), "Black");
    EXPECT_EQ(Key(reader, "SAMPLE_ID/%d", 2), "O100 (M1)");
    // Orange, Violet, Black per sample: the named value finds its tint.
    const double expected[6][3] = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {100, 0, 100}, {75, 100, 0}, {0, 0, 0}};
    // Rows are inks and columns samples. OonV is Orange at 75 on solid Violet, which gives 75,
    // 100, 0; Lost has no entry and stays at zero.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(tints.Get(j, i), expected[i][j]) << i << " " << j;
}

TEST(HLCxFSelection, SmallHelpers)
{
    HLArray<HLCxFColorValue> values;
    HLCxFColorValue a, b;
    a.values = HLVector(36, kRefl);
    a.type = "t";
    b.values = HLVector(3, kLab);
    b.type = "t";
    values.Add(a);
    values.Add(b);
    // The spectrum stands at 0 and 2 with a Lab value between them, so a selected index differs
    // from its place in the result.
    values.Add(a);
    EXPECT_EQ(HLCxFCountSpectra(values), 2);
    HLArray<int32_t> taken = HLCxFSelectValues(values, "t", kRefl);
    ASSERT_EQ(taken.GetCount(), 2);
    // The result holds indices into values, not the values themselves.
    EXPECT_EQ(taken.GetAt(1), 2);
    // Both the type text and the colour type have to match.
    EXPECT_EQ(HLCxFSelectValues(values, "u", kRefl).GetCount(), 0);
    // An empty list counts as being of one dimension.
    EXPECT_TRUE(HLAllSameDimension({}));
    EXPECT_TRUE(HLAllSameDimension({HLVector(3), HLVector(3)}));
    EXPECT_FALSE(HLAllSameDimension({HLVector(3), HLVector(4)}));
}
