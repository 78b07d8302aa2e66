/*
 * Checks the device-link tests of HLICCProfileTest, started by index (6, 7, 14, 15 and 22), on
 * links built here from plain functions. A function is sampled into a table, written to disk
 * together with its stored options, read back and handed to a test object, whose records are then
 * looked up by key or by name. Where a figure has to be right and not just present, LittleCMS
 * evaluates the same file independently. The fixture remembers the path of the last link written,
 * so an LcmsLink has to be opened before another link is made. End profiles must lie in the colour
 * folder before Test() builds its list. For tests 14, 15 and 22 the verdict is read from the
 * records, as the boolean of ExecuteTest does not carry it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCProfileListSupport.h"
#include "HLIO/HLGlobalData.h"
#include "Strandmere/Profiler/HLICCProfileTest.h"

namespace {

using namespace HLColorTypes;
using ColorFunction = std::function<HLVector(const HLVector&)>;

// An exact transform of a function, for sampling into link tables.
class LinkFunctionTrafo : public HLTrafo
{
public:
    LinkFunctionTrafo(HLColorType src, HLColorType dst, ColorFunction f) : src_(src), dst_(dst), f_(std::move(f)) {}
    int32_t GetSrcDim() const override { return HLColorTypeChannels(src_); }
    int32_t GetDstDim(int32_t) const override { return HLColorTypeChannels(dst_); }
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return dst_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out = f_(in);
        // Functions such as Same return a copy of the input, which still carries the source type,
        // so the result is stamped with the destination type here.
        out.SetColorType(dst_);
        return out;
    }

private:
    HLColorType src_, dst_;
    ColorFunction f_;
};

HLVector Same(const HLVector& x)
{
    return x;
}

bool IsColor(const HLVector& x, std::initializer_list<double> values)
{
    // Compares as many leading channels as values are listed. The narrow tolerance lets a test
    // function single out one table node and leave its neighbours alone.
    int32_t i = 0;
    for (double v : values)
        if (std::fabs(x.At(i++) - v) > 1e-6)
            return false;
    return true;
}

// A LittleCMS transform of a device link between two device formats of doubles.
class LcmsLink
{
public:
    LcmsLink(const std::string& path, cmsUInt32Number in, cmsUInt32Number out)
        : profile_(path), in_(T_CHANNELS(in)), out_(T_CHANNELS(out))
    {
        // A device link holds both ends, so there is no output profile to pass. NOOPTIMIZE keeps
        // LittleCMS from replacing the link's table with a resampled one, which would blur the
        // comparison.
        handle_ = cmsCreateTransform(profile_.Get(), in, nullptr, out, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    }
    ~LcmsLink()
    {
        // Runs before profile_ is destroyed, so the transform goes first and its profile after it.
        // The null check covers a transform that could not be created.
        if (handle_)
            cmsDeleteTransform(handle_);
    }
    // Tests assert on this before Apply, which uses the handle unchecked.
    explicit operator bool() const { return handle_ != nullptr; }
    HLMatrix Apply(const HLMatrix& m, HLColorType type) const
    {
        // Colours are columns and channels are rows: the result keeps the width of m and takes its
        // height from the output format. The height of m must match the channel count of the input
        // format.
        HLMatrix result(static_cast<int32_t>(out_), m.GetWidth(), type);
        // Sized for the largest channel count LittleCMS supports, so one pair of buffers serves
        // both CMYK and six-ink links.
        double a[cmsMAXCHANNELS] = {}, b[cmsMAXCHANNELS] = {};
        for (int32_t j = 0; j < m.GetWidth(); ++j) {
            for (uint32_t i = 0; i < in_; ++i)
                a[i] = m.Get(static_cast<int32_t>(i), j);
            cmsDoTransform(handle_, a, b, 1);
            for (uint32_t i = 0; i < out_; ++i)
                result.GetRef(static_cast<int32_t>(i), j) = b[i];
        }
        return result;
    }

private:
    HLLcmsProfile profile_;
    uint32_t in_, out_;
    cmsHTRANSFORM handle_ = nullptr;
};

// Six-channel counterpart of TYPE_CMYK_DBL. LittleCMS encodes doubles as a byte size of 0, since 8
// does not fit the three bits of that field.
constexpr cmsUInt32Number kLcmsMCH6 = FLOAT_SH(1) | COLORSPACE_SH(PT_MCH6) | CHANNELS_SH(6) | BYTES_SH(0);

// Links are written, opened by LittleCMS and read back by the engine; the printer fixture is
// installed in the scratch colour folder as the end profile the 'Info' options name.
class HLICCProfileTestLinks : public HLProfileListTest
{
protected:
    void SetUp() override
    {
        HLProfileListTest::SetUp();
        // Written during set-up so that printer.icc is already in the folder when a test first
        // builds its profile list.
        HLWriteTestProfile(ColorFolder() + "/printer.icc", HLMakePrinterFixture().Get());
    }

    HLObjectPtr<HLICCProfile> Link(HLColorType src, HLColorType dst, ColorFunction f, int32_t grid,
                                   const HLDataBase& stored, const std::string& name = "link.icc")
    {
        HLObjectPtr<HLICCProfileLink> link(new HLICCProfileLink(), true);
        LinkFunctionTrafo trafo(src, dst, std::move(f));
        // The function is evaluated at the table's grid points; colours between them are
        // interpolated. A function that is not linear is therefore reproduced exactly at the nodes
        // but not in between.
        link->SetA2B0FromTrafo(&trafo, 256, 256, grid, nullptr);
        link->SetDescription("Link");
        // The options must be attached before the write: the profile returned is read from the
        // file, so it knows just what the file holds.
        HLWriteProfileInfoTag(link.Get(), stored, false);
        // Links share one default name, so a new link replaces the previous file, and path_ then
        // refers to the new one.
        path_ = HLWriteTestProfile(Path(name), link.Get(), kHLICCWriteVersion4);
        // Reading back, in place of returning the link built above, makes the engine work on the
        // same stored values that LcmsLink sees.
        HLObjectPtr<HLICCProfile> read(new HLICCProfile(), true);
        read->ReadFromFile(HLFileSpec(path_.c_str()), 2);
        return read;
    }
    HLObjectPtr<HLICCProfile> CMYKLink(ColorFunction f, const HLDataBase& stored = HLDataBase())
    {
        // Eleven grid points per channel put the nodes 10% apart, so paper white, the solid inks
        // and 100% black are all nodes and a change made to one of them is stored exactly.
        return Link(kCMYK, kCMYK, std::move(f), 11, stored);
    }
    static HLDataBase EndProfiles(const char* source, const char* destination)
    {
        HLDataBase stored;
        stored.SetString("SrcProfile", source);
        stored.SetString("DstProfile", destination);
        return stored;
    }
    // A fresh list, so that the profiles written so far are found.
    HLObjectPtr<HLICCProfileTest> Test(const HLObjectPtr<HLICCProfile>& profile)
    {
        Manager();
        return HLObjectPtr<HLICCProfileTest>(new HLICCProfileTest(profile.Get(), false), true);
    }
    static HLTestResult Results(HLICCProfileTest& test)
    {
        HLTestResult results;
        test.GetResults(results);
        return results;
    }
    static std::set<std::string> Keys(const HLTestResult& results)
    {
        // A set drops the order of the records, so tests can compare the whole collection of keys
        // without depending on the sequence in which they were added.
        std::set<std::string> keys;
        for (int32_t i = 0; i < results.GetTestCount(); ++i)
            keys.insert(results.GetTestKey(i).GetCString());
        return keys;
    }
    static std::string Text(HLTestResult& results, const char* key, const char* entry)
    {
        HLDataBase* record = results.GetTest(key);
        // The placeholder makes a missing record show up as a readable mismatch, distinct from a
        // record whose entry is empty, and avoids going through a null pointer.
        return record ? record->GetString(entry).GetCString() : "<no record>";
    }

    std::string path_;
};

double SumOfAverages(const HLMatrix& m)
{
    // Gives the mean total ink per colour. For the two columns (100, 0, 0, 0) and (0, 0, 0, 50)
    // the channel averages are 50, 0, 0 and 25, which sum to 75. A matrix without columns gives 0,
    // as the division is then not reached.
    double sum = 0;
    for (int32_t i = 0; i < m.GetHeight(); ++i)
        for (int32_t j = 0; j < m.GetWidth(); ++j)
            sum += m.Get(i, j) / m.GetWidth();
    return sum;
}

double Total(const HLMatrix& m, int32_t j)
{
    // The total ink of one colour: a column of 100, 50, 0 and 20 gives 170.
    double sum = 0;
    for (int32_t i = 0; i < m.GetHeight(); ++i)
        sum += m.Get(i, j);
    return sum;
}

// The mean CIE 1976 difference of the two device sets through the printer fixture (absolute
// colorimetric, evaluated by LittleCMS) over the columns whose input total is at most tac.
double LcmsMeanError(const std::string& printer, const HLMatrix& inputs, const HLMatrix& outputs, double tac,
                     int32_t* kept)
{
    HLLcmsProfile profile(printer);
    HLLcmsTransform toLab(profile, TYPE_CMYK_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true);
    double sum = 0;
    *kept = 0;
    for (int32_t j = 0; j < inputs.GetWidth(); ++j) {
        // The limit applies to the input, not to what the link makes of it, so both device sets
        // are judged over the same columns.
        if (Total(inputs, j) > tac)
            continue;
        const HLVector a = toLab.Apply(inputs.GetCol(j), kLab), b = toLab.Apply(outputs.GetCol(j), kLab);
        // The Euclidean distance in Lab is the 1976 difference; the root is needed because the
        // vectors supply its square.
        sum += std::sqrt(a.SquareDistance(b));
        ++*kept;
    }
    // With no column kept the mean would divide by zero, so 0 is returned and callers check the
    // count to tell this from a perfect match.
    return *kept > 0 ? sum / *kept : 0;
}

}  // namespace

TEST_F(HLICCProfileTestLinks, SaveInkOfAnIdentityLinkSavesNothing)
{
    // The two names differ in their folder but share the file name. The reference records expected
    // below show that they must still resolve to one profile in the colour folder.
    auto test = Test(CMYKLink(Same, EndProfiles("printer.icc", "/elsewhere/printer.icc")));
    // False is expected here although the ink amount succeeds below, so the return value cannot
    // stand in for the records.
    EXPECT_FALSE(test->ExecuteTest(14));
    HLTestResult results = Results(*test);
    EXPECT_EQ(results.GetName(), "");
    EXPECT_EQ(Text(results, "SaveInkAmount", "Name"), "Save Ink amount");
    EXPECT_EQ(Text(results, "SaveInkAmount", "Values/Total"), "0.00%");
    EXPECT_EQ(results.GetResultText("Save Ink amount"), "0.0%");
    EXPECT_TRUE(results.GetSuccess("Save Ink amount"));
    EXPECT_EQ(results.GetResultText("Save Ink amount per channel"),
              "Cyan: 0.0% Magenta: 0.0% Yellow: 0.0% Black: 0.0% ");
    EXPECT_EQ(Text(results, "SaveInkAmountPerChannel", "PerChannelInfo/PerChannel/Black"), "0.00%");
    EXPECT_EQ(results.GetResultText("Save Ink Failure (CMY-Max)"), "0.0");
    EXPECT_EQ(results.GetResultText("Save Ink Failure (TAC-Max)"), "0.0");
    EXPECT_EQ(Text(results, "SaveInkFailureTACMax", "Values/TACIncrease"), "0.00");
    EXPECT_FALSE(results.HasSuccess("Save Ink Failure (CMY-Max)"));
    // Both end profiles are one file: it is the reference.
    EXPECT_EQ(results.GetResultText("Save Ink average error to reference"), "0.00 dE");
    EXPECT_EQ(results.GetResultText("Save Ink average error to reference in TAC"), "0.00 dE");
    // Searching backwards from position 0 tests for a prefix. The colour after "at" is left open,
    // because with errors of zero any colour may be named as the worst.
    EXPECT_EQ(std::string(results.GetResultText("Save Ink maximum error to reference").GetCString()).rfind("0.00 dE (at ", 0), 0u);
    EXPECT_EQ(std::string(results.GetResultText("Save Ink maximum error to reference in TAC").GetCString()).rfind("0.00 dE (at ", 0),
              0u);
    EXPECT_EQ(Text(results, "SaveInkMaximumErrorToReferenceInTAC", "ColorValues/Result/Name"),
              "MaximumToReferenceInTAC");
    EXPECT_EQ(Text(results, "SaveInkMaximumErrorToReference", "ColorValues/ColorSpace"), "CMYK");
    // No iteration records without the global switch.
    EXPECT_FALSE(results.HasTest("SaveInkChange"));
    // The result colours are the inputs and their marks, none here.
    EXPECT_EQ(test->GetOutputColors().GetWidth(), test->GetInputColors().GetWidth());
    EXPECT_TRUE(test->GetOutputColors().IsZero());
}

TEST_F(HLICCProfileTestLinks, SaveInkAmountAndReferenceErrorsAgreeWithLittleCMS)
{
    // A tenth of the colour inks saved, and a little black added in their place: linear, so
    // that every way of interpolating the table gives the same outputs.
    const ColorFunction saving10 = [](const HLVector& x) {
        HLVector y = x;
        for (int32_t i = 0; i < 3; ++i)
            y[i] = 0.9 * x.At(i);
        // Pure cyan of 100 becomes 90 cyan and 2 black, so its total falls from 100 to 92.
        // Changing black as well makes the figures depend on all four channels.
        y[3] = 0.95 * x.At(3) + 0.02 * (x.At(0) + x.At(1) + x.At(2));
        return y;
    };
    // A reference that prints no more than about 300% ink: its darkest colours are lighter.
    HLPrinterFixtureOptions limitedInk;
    // Kept in a local pointer because limitedInk refers to the object through Get(): it has to
    // live until HLMakePrinterFixture has built the profile.
    HLObjectPtr<HLFixtureLightnessFloorTrafo> floor(new HLFixtureLightnessFloorTrafo(20), true);
    limitedInk.perceptualB2A = floor.Get();
    // Written before Test() is called, as the list made there has to find it. Naming the file as
    // both ends of the link makes it the reference.
    const std::string printerPath =
        HLWriteTestProfile(ColorFolder() + "/limited.icc", HLMakePrinterFixture(limitedInk).Get());
    auto profile = CMYKLink(saving10, EndProfiles("limited.icc", "limited.icc"));
    auto test = Test(profile);
    test->ExecuteTest(14);
    const HLMatrix inputs = test->GetInputColors();
    ASSERT_GT(inputs.GetWidth(), 0);
    LcmsLink lcms(path_, TYPE_CMYK_DBL, TYPE_CMYK_DBL);
    ASSERT_TRUE(lcms);
    // Evaluates the chart the engine has just used, so the two sides differ in their evaluation
    // and not in their colours.
    const HLMatrix outputs = lcms.Apply(inputs, kCMYK);
    const double saving = SumOfAverages(inputs) - SumOfAverages(outputs);
    // Also keeps the lower limit tried below, saving - 1, above 1, so that it remains a real
    // demand.
    ASSERT_GT(saving, 2);
    HLTestResult results = Results(*test);
    HLString expected;
    // The record holds the saving relative to the input ink: a mean total falling from 200 to 180
    // is a saving of 20 and reads 10.00%.
    expected.Format("%.2f%%", 100 * saving / SumOfAverages(inputs));
    EXPECT_EQ(Text(results, "SaveInkAmount", "Values/Total"), expected.GetCString());
    EXPECT_TRUE(results.GetSuccess("Save Ink amount"));

    // The limits sit one point on either side of the absolute saving in mean total ink, not of the
    // relative percentage: the first must fail and the second pass.
    for (double minimal : {saving + 1, saving - 1}) {
        test->GetOptions().SetDouble("SaveInkMininalAmount", minimal);
        test->ExecuteTest(14);
        // The results of the last pass stay in use for the reference errors below, which therefore
        // rely on repeated runs using the same chart as the inputs kept above.
        results = Results(*test);
        EXPECT_EQ(results.GetSuccess("Save Ink amount"), minimal < saving) << minimal;
    }

    // The reference errors against LittleCMS's evaluation of the fixture, over all colours and
    // over those within the fixture's total ink.
    HLICCProfile printer;
    printer.ReadFromFile(HLFileSpec(printerPath.c_str()), 2);
    double tac = 0;
    // The fixture's total ink arrives through the second argument; it is the same bound that the
    // records ending in InTAC are held against.
    printer.GetDeviceBlack(0, &tac);
    int32_t all = 0, kept = 0;
    // A limit of 1e9 lies beyond any ink total, so this call keeps every column and counts them in
    // all.
    const double meanAll = LcmsMeanError(printerPath, inputs, outputs, 1e9, &all);
    const double meanKept = LcmsMeanError(printerPath, inputs, outputs, tac, &kept);
    ASSERT_GT(kept, 0);
    // Were no colour beyond the limit, both means would be equal and the check of the second
    // statistic would prove nothing.
    ASSERT_LT(kept, all) << "the chart must hold colours beyond the fixture's total ink " << tac;
    ASSERT_TRUE(results.HasTest("SaveInkAverageErrorToReference"));
    ASSERT_TRUE(results.HasTest("SaveInkAverageErrorToReferenceInTAC"));
    const double average = results.GetTest("SaveInkAverageErrorToReference")->GetDouble("Values/AverageToReference");
    const double averageInTAC =
        results.GetTest("SaveInkAverageErrorToReferenceInTAC")->GetDouble("Values/AverageToReferenceInTAC");
    // The two absolute colorimetric evaluations agree within 1%; the colours left out of the
    // second statistic move it by the same amount in both.
    EXPECT_NEAR(average, meanAll, 0.01 * meanAll);
    // Makes the next check meaningful: if the engine ignored the ink limit, its two averages would
    // differ by 0, missing the expected shift by more than 0.02 where 0.004 is allowed.
    ASSERT_GT(std::fabs(meanAll - meanKept), 0.02);
    EXPECT_NEAR(averageInTAC - average, meanKept - meanAll, 0.004);
    // The worst colour in TAC lies within the fixture's total ink.
    const HLVector worst =
        HLParseColor(kCMYK, Text(results, "SaveInkMaximumErrorToReferenceInTAC", "ColorValues/Vector").c_str(), true);
    // The colour comes from the record's text, so the margin leaves room for rounded digits.
    EXPECT_LE(worst.Sum(), tac + 0.1);
}

TEST_F(HLICCProfileTestLinks, SaveInkFailuresMarkTheSamplesThatGainInk)
{
    // Cyan raised by 0.005 is rounding, no increase.
    auto slight = Test(CMYKLink([](const HLVector& x) {
        HLVector y = x;
        // Clipped so that solid cyan does not leave the device range; all other colours gain the
        // 0.005.
        y[0] = std::min(100.0, x.At(0) + 0.005);
        return y;
    }));
    slight->ExecuteTest(14);
    HLTestResult results = Results(*slight);
    EXPECT_EQ(results.GetResultText("Save Ink Failure (CMY-Max)"), "0.0");
    EXPECT_EQ(results.GetResultText("Save Ink Failure (TAC-Max)"), "0.0");

    // Paper white gains 1% cyan and 1% black.
    auto raised = Test(CMYKLink([](const HLVector& x) {
        HLVector y = x;
        // White is a table node, so it gains exactly this much. Nearby colours gain less through
        // interpolation: 5% cyan lies halfway between outputs of 1 and 10 and becomes 5.5, a gain
        // of 0.5. The largest increase therefore stays at white.
        if (IsColor(x, {0, 0, 0, 0})) {
            y[0] = 1;
            y[3] = 1;
        }
        return y;
    }));
    raised->ExecuteTest(14);
    results = Results(*raised);
    const HLVector white(4, kCMYK, 0.0, 0.0, 0.0, 0.0);
    // The CMY figure counts the added cyan alone and gives 1.0; the TAC figure below adds the
    // black and gives 2.0.
    EXPECT_EQ(results.GetResultText("Save Ink Failure (CMY-Max)"), "CMY increase (1.0%) at 0 0 0 0");
    EXPECT_EQ(results.GetResultText("Save Ink Failure (TAC-Max)"),
              (HLString("TAC increase (2.0%) at ") + HLFormatColor(white)).GetCString());
    EXPECT_EQ(Text(results, "SaveInkFailureCMYMax", "ColorValues/Result/Name"), "CMYIncrease");
    EXPECT_EQ(Text(results, "SaveInkFailureTACMax", "ColorValues/Result/Value"), "2.00");
    const HLMatrix inputs = raised->GetInputColors(), marks = raised->GetOutputColors();
    int32_t whites = 0;
    for (int32_t j = 0; j < inputs.GetWidth(); ++j)
        if (IsColor(inputs.GetCol(j), {0, 0, 0, 0})) {
            // Marks share their column index with the inputs, so a colour that gained ink is found
            // at the same j in both matrices.
            EXPECT_EQ(marks.Get(0, j), 30) << j;
            ++whites;
        }
    // Guards the loop above, which would pass without checking anything if the chart held no
    // white.
    EXPECT_GT(whites, 0);
    // Different end profiles: no reference, no reference records.
    EXPECT_EQ(Keys(results).count("SaveInkAverageErrorToReference"), 0u);
}

TEST_F(HLICCProfileTestLinks, SaveInkWithoutAUsableReferenceOrTable)
{
    // Same content as printer.icc under another name: the link then has two end files, and equal
    // content must not be enough to make them a reference.
    HLWriteTestProfile(ColorFolder() + "/other.icc", HLMakePrinterFixture().Get());
    auto different = Test(CMYKLink(Same, EndProfiles("printer.icc", "other.icc")));
    different->ExecuteTest(14);
    HLTestResult results = Results(*different);
    const std::set<std::string> plain = {"SaveInkAmount", "SaveInkAmountPerChannel", "SaveInkFailureCMYMax",
                                         "SaveInkFailureTACMax"};
    EXPECT_EQ(Keys(results), plain);

    // A reference without tables fails in its transform: the test goes on without its records.
    HLTestProfile empty;
    const std::string emptyPath = HLWriteTestProfile(Path("empty.icc"), empty);
    // This link stores no end profiles, so the reference set on the next line is the one in play.
    auto failing = Test(CMYKLink(Same));
    failing->SetReferenceProfile(HLFileSpec(emptyPath.c_str()));
    failing->ExecuteTest(14);
    results = Results(*failing);
    EXPECT_EQ(Keys(results), plain);
    EXPECT_GT(failing->GetInputColors().GetWidth(), 0);

    // A link without a table ends the test in the prefix record.
    HLObjectPtr<HLICCProfile> bare(new HLICCProfileLink(), true);
    // The header is filled in by hand, since without Link() nothing else marks this profile as a
    // CMYK link. It gets that far and then has no table to offer.
    bare->GetHeader()->deviceClass = HLICCSig("link");
    bare->GetHeader()->colorSpace = kCMYK;
    bare->GetHeader()->pcs = kCMYK;
    auto broken = Test(bare);
    EXPECT_FALSE(broken->ExecuteTest(14));
    results = Results(*broken);
    // The trailing space belongs to the record's name; without it the lookup asks for a different
    // record.
    EXPECT_FALSE(results.GetSuccess("Save Ink "));
    EXPECT_FALSE(results.GetErrorText("Save Ink ").IsEmpty());
}

TEST_F(HLICCProfileTestLinks, SaveInkIteratesOnlyWhenAsked)
{
    auto test = Test(CMYKLink(Same));
    test->ExecuteTest(14);
    HLTestResult results = Results(*test);
    EXPECT_FALSE(results.HasTest("SaveInkChange"));

    // The switch is global, so it is removed straight after the run; left set, it would add
    // iteration records to later tests that expect none.
    HLSetGlobalBool("ICCProfileTestSaveInkIterate", true);
    test->ExecuteTest(14);
    HLRemoveGlobal("ICCProfileTestSaveInkIterate");
    results = Results(*test);
    for (int32_t k = 1; k <= 5; ++k) {
        // The first record carries no number and the following ones count from 2: SaveInkChange,
        // SaveInkChange2, up to SaveInkChange5.
        HLString key = "SaveInkChange", name = "Save Ink Ink-Change";
        if (k > 1) {
            key.Format("SaveInkChange%d", k);
            name.Format("Save Ink Ink-Change-%d", k);
        }
        ASSERT_TRUE(results.HasTest(key)) << k;
        EXPECT_EQ(results.GetTest(key)->GetString("Name"), name);
        EXPECT_EQ(results.GetTest(key)->GetLong("Iteration"), k);
        EXPECT_EQ(results.GetResultText(name), "0.0% / 0.0% / 0.0%, Avg/Max/Sigma");
    }
    EXPECT_FALSE(results.HasTest("SaveInkChange6"));

    // A saving link keeps changing the colours, less and less as they settle.
    auto saving = Test(CMYKLink([](const HLVector& x) {
        HLVector y = x;
        // Each pass halves the cyan that the previous one left: 80 becomes 40 and then 20, so the
        // change drops from 40 to 20. This is why the second average is expected at half the
        // first.
        y[0] = x.At(0) * 0.5;
        return y;
    }));
    HLSetGlobalBool("ICCProfileTestSaveInkIterate", true);
    saving->ExecuteTest(14);
    HLRemoveGlobal("ICCProfileTestSaveInkIterate");
    results = Results(*saving);
    const double first = results.GetTest("SaveInkChange")->GetDouble("Values/Average");
    const double second = results.GetTest("SaveInkChange2")->GetDouble("Values/Average");
    EXPECT_GT(first, 1);
    EXPECT_NEAR(second, first / 2, 0.02);
}

TEST_F(HLICCProfileTestLinks, PurityChecksCountOnlyWhereTheExceptionsAsk)
{
    const ColorFunction blackMoves = [](const HLVector& x) {
        HLVector y = x;
        // Moves a single table node. One point goes from black to cyan, so the total stays at 100
        // and the total ink check has nothing to object to.
        if (IsColor(x, {0, 0, 0, 100})) {
            y[0] = 1;
            y[3] = 99;
        }
        return y;
    };
    const ColorFunction whiteInked = [](const HLVector& x) {
        HLVector y = x;
        if (IsColor(x, {0, 0, 0, 0}))
            y[3] = 0.5;
        return y;
    };
    const ColorFunction cyanGainsMagenta = [](const HLVector& x) {
        HLVector y = x;
        // The three-channel vector merely carries M, Y and K into IsColor, so the condition picks
        // colours made of cyan alone. The 0.005 lies below the 0.01 from which the verdict text
        // says NO.
        if (x.At(0) > 0 && IsColor(HLVector(3, kCMY, x.At(1), x.At(2), x.At(3)), {0, 0, 0}))
            y[1] = 0.005;
        return y;
    };
    const struct
    {
        const char* what;
        ColorFunction f;
        int32_t bit;
        const char* name;
        const char* text;  // null: not compared
    } cases[] = {
        {"black", blackMoves, 1, "Preserves 100% black", "NO (100% black becomes 1.0 0.0 0.0 99.0)"},
        {"white", whiteInked, 128, "Preserves white", nullptr},
        {"primary", cyanGainsMagenta, 32, "Preserves primary colors", "YES"},
    };
    for (const auto& c : cases) {
        // Runs each link without exceptions and then with the bit of its check. The deviation is
        // the same both times; what changes is whether it counts as a failure.
        for (int32_t exceptions : {0, c.bit}) {
            HLDataBase stored;
            stored.SetLong("DLExceptions", exceptions);
            auto test = Test(CMYKLink(c.f, stored));
            EXPECT_FALSE(test->ExecuteTest(15));
            HLTestResult results = Results(*test);
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(exceptions));
            if (c.text) {
                EXPECT_EQ(results.GetResultText(c.name), c.text);
            }
            // Text and success are separate. Black reads NO yet succeeds without its bit, while
            // the primary colours read YES yet fail with theirs.
            EXPECT_EQ(results.GetSuccess(c.name), exceptions == 0);
            // Only the check of the case fails, whatever the exceptions.
            for (const char* other : {"Preserves 100% black", "Preserves white", "Preserves gray",
                                      "Preserves duplex colors", "Preserves triplex colors",
                                      "Preserves secondary colors", "Preserves 400% ink", "Total ink"})
                if (std::string(other) != c.name) {
                    EXPECT_TRUE(results.GetSuccess(other)) << other;
                }
            // Test 15 leaves no input colours behind, so code that needs its chart has to ask
            // MakeTestColors for it.
            EXPECT_EQ(test->GetInputColors().GetWidth(), 0);
        }
    }

    // The inked white: its gray deviation is 0, since gray measures C, M and Y only.
    HLDataBase all;
    all.SetLong("DLExceptions", 0xFFFF);
    auto white = Test(CMYKLink(whiteInked, all));
    white->ExecuteTest(15);
    HLTestResult results = Results(*white);
    EXPECT_EQ(results.GetResultText("Preserves white"), "NO (white becomes 0.0 0.0 0.0 0.5)");
    EXPECT_EQ(Text(results, "PreservesGray", "Values/Gray"), "YES");

    // The cyan's new magenta is recorded with its deviation, below the verdict's precision.
    auto cyan = Test(CMYKLink(cyanGainsMagenta, all));
    cyan->ExecuteTest(15);
    results = Results(*cyan);
    // The recorded value is stricter than the result text: 0.005 of magenta gives NO here, though
    // the text for the same link says YES.
    EXPECT_EQ(Text(results, "PreservesPrimaryColors", "ColorValues/Result/Value"), "NO");
    // The tolerance accepts values from just under 0 to 0.0101, so a deviation recorded as 0.00 or
    // as 0.01 passes alike.
    EXPECT_NEAR(results.GetTest("PreservesPrimaryColors")->GetDouble("ColorValues/MaximumDeviation"), 0.005,
                0.0051);
    EXPECT_EQ(Text(results, "PreservesPrimaryColors", "TagName"), "Preservation");
}

TEST_F(HLICCProfileTestLinks, PurityOfALinkIntoAnotherSpace)
{
    auto test = Test(Link(kCMYK, kRGB, [](const HLVector& x) { return HLColorConvert(kRGB, x); }, 9, HLDataBase()));
    EXPECT_FALSE(test->ExecuteTest(15));
    HLTestResult results = Results(*test);
    // Gray, primaries, overprints and total ink are checks on ink channels; with RGB output just
    // the black and white checks are expected to leave records.
    const std::set<std::string> expected = {"Preserves100PctBlack", "PreservesWhite"};
    EXPECT_EQ(Keys(results), expected);
    EXPECT_EQ(results.GetResultText("Preserves 100% black"), "YES");
    EXPECT_EQ(Text(results, "Preserves100PctBlack", "Values/Black100Pct"), "YES");
}

TEST_F(HLICCProfileTestLinks, TotalInkAgainstTheStoredLimit)
{
    HLObjectPtr<HLICCProfileTest> identity = Test(CMYKLink(Same));
    identity->ExecuteTest(15);
    HLTestResult results = Results(*identity);
    // Without "InkTotal" a CMYK link may print 400%.
    EXPECT_TRUE(results.GetSuccess("Total ink"));
    EXPECT_EQ(results.GetResultText("Total ink"), "400.0%");
    EXPECT_EQ(Text(results, "MaximumInkPerChannel", "ColorValues/Vector"), "100.0 100.0 100.0 100.0");
    EXPECT_EQ(results.GetResultText("Maximum ink per channel"), "100.0 100.0 100.0 100.0");

    // Scaled so that the largest output total lies just within or just beyond 300 + 0.01.
    const struct
    {
        double largest;
        int32_t exceptions;
        bool success;
    } cases[] = {{300.005, 0, true}, {300.02, 0, false}, {300.02, 1024, true}};
    for (const auto& c : cases) {
        HLDataBase stored;
        stored.SetDouble("InkTotal", 300);
        stored.SetLong("DLExceptions", c.exceptions);
        // The heaviest chart colour is 400%, so for 300.02 the factor is 0.75005 and each solid
        // ink comes out at 75.005.
        const double scale = c.largest / 400;
        auto test = Test(CMYKLink(
            [scale](const HLVector& x) {
                HLVector y = x;
                for (int32_t i = 0; i < 4; ++i)
                    y[i] = x.At(i) * scale;
                return y;
            },
            stored));
        test->ExecuteTest(15);
        // Opens the link just written by the CMYKLink call above; path_ is replaced on the next
        // turn of the loop.
        LcmsLink lcms(path_, TYPE_CMYK_DBL, TYPE_CMYK_DBL);
        const HLMatrix outputs = lcms.Apply(test->MakeTestColors(), kCMYK);
        double largest = 0;
        for (int32_t j = 0; j < outputs.GetWidth(); ++j)
            largest = std::max(largest, Total(outputs, j));
        SCOPED_TRACE(largest);
        // Keeps storage rounding from crossing the limit of 300.01: 300.005 can reach at most
        // 300.009, and 300.02 can fall no lower than 300.016.
        ASSERT_NEAR(largest, c.largest, 0.004);
        results = Results(*test);
        EXPECT_EQ(results.GetSuccess("Total ink"), c.success);
        EXPECT_EQ(Text(results, "TotalInk", "Values/Result"), c.success ? "" : "Failed");
        HLString sum;
        sum.Format("%.2f", largest);
        EXPECT_EQ(Text(results, "TotalInk", "Values/Sum"), sum.GetCString());
    }
}

TEST_F(HLICCProfileTestLinks, MergeLinksPassTheKeptChannels)
{
    const HLColorType six = HLColorTypeForInks(6);
    for (double added : {0.0, 0.02}) {
        HLDataBase stored;
        auto test = Test(Link(
            six, kCMYK,
            [added](const HLVector& x) {
                // Passes the first four inks and drops the other two. The 0.02 added to cyan in
                // the second pass is the small deviation that the test has to notice.
                return HLVector(4, kCMYK, std::min(100.0, x.At(0) + added), x.At(1), x.At(2), x.At(3));
            },
            3, stored));
        // True is expected for both links, including the one that alters cyan; the difference
        // shows in the record's success.
        EXPECT_TRUE(test->ExecuteTest(22));
        HLTestResult results = Results(*test);
        EXPECT_EQ(results.GetSuccess("MergeDeviceLinkPerceptual"), added == 0) << added;
        const HLMatrix grid = test->GetInputColors(), out = test->GetOutputColors();
        ASSERT_EQ(grid.GetWidth(), 11 * 11 * 11 * 11 * 11 * 11);
        EXPECT_EQ(out.GetColorType(), six);
        // LittleCMS agrees on the link's outputs for a spread of the grid.
        LcmsLink lcms(path_, kLcmsMCH6, TYPE_CMYK_DBL);
        ASSERT_TRUE(lcms);
        // The step is prime and shares no factor with the 11 levels, so the 178 columns visited
        // vary in their channel values and do not repeat one pattern.
        for (int32_t j = 0; j < grid.GetWidth(); j += 9973) {
            HLMatrix one(6, 1, six);
            one.SetCol(0, grid.GetCol(j));
            const HLVector expected = lcms.Apply(one, kCMYK).GetCol(0);
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_NEAR(out.Get(i, j), expected.At(i), 0.002) << j;
            // The output matrix has six rows although the link yields four, so this row lies
            // beyond the link's own channels and is expected to hold zero.
            EXPECT_EQ(out.Get(4, j), 0);
            EXPECT_EQ(grid.Get(5, j), 0);
        }
    }

    // A link that keeps its channel count gets only the begun record.
    auto same = Test(CMYKLink(Same));
    EXPECT_TRUE(same->ExecuteTest(22));
    HLTestResult results = Results(*same);
    EXPECT_TRUE(results.HasTest("MergeDeviceLinkPerceptual"));
    // HasSuccess asks whether a verdict was recorded at all. A begun record has none, which
    // differs from a failed one.
    EXPECT_FALSE(results.HasSuccess("MergeDeviceLinkPerceptual"));
    EXPECT_EQ(same->GetInputColors().GetWidth(), 0);
}

TEST_F(HLICCProfileTestLinks, LinksWithoutATableEndTheirTestsInTheErrorRecord)
{
    const struct
    {
        int32_t index;
        // A reference to the array keeps the literal's type, four characters and the terminator,
        // which a plain pointer would lose on the way to HLICCSig.
        const char (&space)[5];
        const char* record;
    } cases[] = {{15, "CMYK", "Device Link Purity "}, {22, "6CLR", "MergeDeviceLinkPerceptual"}};
    for (const auto& c : cases) {
        HLObjectPtr<HLICCProfile> bare(new HLICCProfileLink(), true);
        bare->GetHeader()->deviceClass = HLICCSig("link");
        // The six-ink signature gives test 22 a link that reduces the channel count; with CMYK on
        // both sides it would stop at the begun record and report no error.
        bare->GetHeader()->colorSpace = HLICCSig(c.space);
        bare->GetHeader()->pcs = kCMYK;
        auto test = Test(bare);
        test->ExecuteTest(c.index);
        HLTestResult results = Results(*test);
        SCOPED_TRACE(c.record);
        ASSERT_TRUE(results.HasTest(c.record));
        EXPECT_FALSE(results.GetSuccess(c.record));
        EXPECT_FALSE(results.GetErrorText(c.record).IsEmpty());
    }
}

namespace {

// LittleCMS's relative colorimetric chain between two CMYK printer files, with black raised by
// blackOffset (clipped at 100): the link a simple concatenation of the two ends would give.
class LcmsChain
{
public:
    LcmsChain(const std::string& source, const std::string& destination) : source_(source), destination_(destination)
    {
        handle_ = cmsCreateTransform(source_.Get(), TYPE_CMYK_DBL, destination_.Get(), TYPE_CMYK_DBL,
                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    }
    ~LcmsChain()
    {
        if (handle_)
            cmsDeleteTransform(handle_);
    }
    // The object owns its LittleCMS transform, and a copy would delete the same handle a second
    // time.
    LcmsChain(const LcmsChain&) = delete;
    LcmsChain& operator=(const LcmsChain&) = delete;
    explicit operator bool() const { return handle_ != nullptr; }
    ColorFunction Function(double blackOffset) const
    {
        // The returned function holds a pointer to this chain, which therefore has to outlive it
        // and must have a valid handle.
        return [this, blackOffset](const HLVector& x) {
            double a[4] = {x.At(0), x.At(1), x.At(2), x.At(3)}, b[4] = {};
            cmsDoTransform(handle_, a, b, 1);
            HLVector out(4, kCMYK);
            for (int32_t i = 0; i < 4; ++i)
                out[i] = b[i];
            // The offset is added after the conversion, to the destination's black: with an offset
            // of 10, an output of 50 becomes 60 and one of 95 stops at 100.
            out[3] = std::min(100.0, out[3] + blackOffset);
            return out;
        };
    }

private:
    HLLcmsProfile source_, destination_;
    cmsHTRANSFORM handle_ = nullptr;
};

double RecordedAverage(HLTestResult& results, const std::string& key)
{
    HLDataBase* record = results.GetTest(key.c_str());
    // Reads the number at the start of the result text and ignores what follows. A missing record
    // gives -1, which no real average can be, so callers can tell it from a perfect 0.
    return record ? std::atof(record->GetString("ResultText").GetCString()) : -1;
}

}  // namespace

// Test 6 runs for colorimetric intents of a link between two files and compares the link with
// the chain of its ends; a link that adds black is caught.
TEST_F(HLICCProfileTestLinks, DCSIntegrityComparesTheLinkWithTheChainOfItsEnds)
{
    HLWriteTestProfile(ColorFolder() + "/printer2.icc", HLMakePrinterFixture().Get());
    const LcmsChain chain(ColorFolder() + "/printer.icc", ColorFolder() + "/printer2.icc");
    ASSERT_TRUE(chain);
    const char* key = "DeviceLinkIntegrityDCSRelativeColorimetric";
    // Writes a new link on each call and takes the chain by reference. The outcome goes out
    // through a pointer because the return value is already used for the records.
    auto run = [&](double blackOffset, int32_t intent, bool* outcome) {
        auto test = Test(Link(kCMYK, kCMYK, chain.Function(blackOffset), 11, EndProfiles("printer.icc", "printer2.icc")));
        test->SetRenderingIntent(intent);
        test->SetLimit("DLOutputDCSIntegrityAverageLimit", 2);
        // A maximum limit this high takes the worst colour out of the decision, so the average
        // limit of 2 alone separates the passing link from the failing one.
        test->SetLimit("DLOutputDCSIntegrityMaxLimit", 1000);
        *outcome = test->ExecuteTest(6);
        return Results(*test);
    };
    bool outcome = true;
    HLTestResult perceptual = run(0, 0, &outcome);
    EXPECT_FALSE(outcome);
    // Intent 0 must leave no record at all; a false outcome alone could also mean that the
    // comparison ran and failed.
    EXPECT_TRUE(Keys(perceptual).empty());

    HLTestResult exact = run(0, 1, &outcome);
    ASSERT_TRUE(exact.HasTest(key));
    EXPECT_TRUE(outcome) << Text(exact, key, "ResultText");
    const double exactAverage = RecordedAverage(exact, key);
    EXPECT_GE(exactAverage, 0);
    EXPECT_LT(exactAverage, 1);

    HLTestResult blacker = run(10, 1, &outcome);
    EXPECT_FALSE(outcome);
    // The exact link's average is at least 0, so this demands more than 3 and puts the darker link
    // clearly beyond the limit of 2.
    EXPECT_GT(RecordedAverage(blacker, key), exactAverage + 3) << Text(blacker, key, "ResultText");
}

// Test 7 takes the intent the link stores; without one it runs only when both ends are one file.
// It compares in the destination's PCS with the source's colours, or, for a link type "0", with
// their round trip through the destination.
TEST_F(HLICCProfileTestLinks, PCSIntegrityFollowsTheStoredIntentAndLinkType)
{
    HLWriteTestProfile(ColorFolder() + "/printer2.icc", HLMakePrinterFixture().Get());
    const char* key = "DeviceLinkIntegrityPCS-1";
    struct Case
    {
        const char* destination;
        const char* rendering;
        const char* linkType;
        bool runs;
    };
    // The rows vary one condition at a time: two files without an intent do not run, a stored
    // intent makes them run, one shared file runs without it, and the last adds the link type.
    const Case cases[] = {{"printer2.icc", nullptr, nullptr, false},
                          {"printer2.icc", "1", nullptr, true},
                          {"printer.icc", nullptr, nullptr, true},
                          {"printer.icc", nullptr, "0", true}};
    double averages[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        HLDataBase stored = EndProfiles("printer.icc", c.destination);
        // A null leaves the entry out of the stored options altogether, which is the condition
        // under test and not the same as storing an empty text.
        if (c.rendering)
            stored.SetString("Rendering", c.rendering);
        if (c.linkType)
            stored.SetString("DLType", c.linkType);
        // The identity: the source colours printed unchanged on the same printer or its twin.
        auto test = Test(CMYKLink(Same, stored));
        test->SetLimit("DLOutputPCSIntegrityAverageLimit", 2);
        test->SetLimit("DLOutputPCSIntegrityMaxLimit", 1000);
        const bool outcome = test->ExecuteTest(7);
        HLTestResult results = Results(*test);
        EXPECT_EQ(results.HasTest(key), c.runs);
        if (!c.runs) {
            EXPECT_FALSE(outcome);
            // Leaves the average of this case at 0; the comparisons after the loop use cases 1 to
            // 3.
            continue;
        }
        EXPECT_TRUE(outcome) << Text(results, key, "ResultText");
        averages[i] = RecordedAverage(results, key);
    }
    // Through the link's table alone the identity reproduces the source colours closely; the
    // destination's round trip adds its own error.
    EXPECT_LT(averages[1], 0.1);
    EXPECT_LT(averages[2], 0.1);
    // Compares the two runs on the same file, which differ in the link type alone, so the extra
    // error comes from the round trip.
    EXPECT_GT(averages[3], averages[2] + 0.5);
}

TEST(HLICCProfileTestLinkTexts, PreservationVerdict)
{
    HLMatrix inputs(4, 4, kCMYK);
    inputs.Fill(0);
    // Column 3 becomes (40, 0, 0, 100), the colour that the verdict has to name when it is given
    // index 3.
    inputs.GetRef(0, 3) = 40;
    inputs.GetRef(3, 3) = 100;
    EXPECT_EQ(FormatPreservationVerdict(0.5, 3, inputs), "NO (maximum deviation: 0.5 at 40 0 0 100)");
    EXPECT_EQ(FormatPreservationVerdict(0.009, 3, inputs), "YES");
    // The limit itself already counts as a deviation: 0.009 passes and 0.01 does not, although one
    // decimal prints it as 0.0.
    EXPECT_EQ(FormatPreservationVerdict(0.01, 3, inputs), "NO (maximum deviation: 0.0 at 40 0 0 100)");
    // Index -1 names no colour, and the verdict is then YES whatever deviation is passed with it.
    EXPECT_EQ(FormatPreservationVerdict(5, -1, inputs), "YES");
}
