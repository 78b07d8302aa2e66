/*
 * Checks that sampled PDF functions (FunctionType 0) are evaluated, refused and written as
 * expected. The reading tests build a stream from a dictionary string and raw sample bytes, turn
 * it into a transform with Make and compare the results of DoTrafo with values worked out by hand
 * or from a formula. The writing tests go the other way: PDFMakeSampledFunction samples an
 * identity transform, and the resulting stream is read back through the engine or through qpdf.
 * Each test works on its own FunctionDoc, so no document state passes from one to the next.
 */
#include "HLPDF/PDFFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HLIO/HLFileSpec.h"
#include "HLSystem/HLSystem.h"

#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"
#include "PDFFunctionTestSupport.h"

namespace PDFSampledFunctionTest {

using namespace PDFFunctionTestSupport;

// Takes ints so that values up to 255 can be listed without a narrowing error. Zero bytes survive,
// because the values are appended one char at a time and no C string is involved.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// The decoded bytes of a stream object.
std::string StreamBytes(const PDFObj& stream)
{
    // Mode 2 asks for the decoded bytes. The pointer takes over the returned reference, so the
    // stream is released when the function ends.
    HLObjectPtr<HLStream> data(stream.GetStreamData(2, 0), true);
    std::string out;
    char chunk[256];
    // Starting got at 1 lets the loop begin, and clearing it before the read means that a call
    // delivering nothing ends it. A short read is no end: its bytes are appended and reading goes
    // on.
    for (uint32_t got = 1; got > 0;) {
        got = 0;
        data->Read(chunk, sizeof chunk, &got);
        out.append(chunk, got);
    }
    return out;
}

TEST(PDFSampledFunction, TablesEvaluate)
{
    struct Case { std::string dict, data; std::vector<double> in, out; };
    // With Size [3 2] these are the rows 10 20 30 (second input 0) and 40 50 60 (second input 1).
    const std::string s = Bytes({10, 20, 30, 40, 50, 60});
    // Inputs are clipped to Domain, mapped to grid positions, interpolated, and divided by the
    // largest sample value. For {0.25, 0.5} in the 3 by 2 table the position is (0.5, 0.5),
    // halfway between 10, 20, 40 and 50, which gives 30 / 255. Samples are packed from the high
    // bit down: 0xb2 is 10110010, so points 2 and 3 read 1, point 4 reads 0, and 6.5 lies between
    // a 1 and a 0. A function without Range has no outputs, hence the empty result in the last
    // case.
    const Case cases[] = {
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", Bytes({0, 255}), {0.5}, {0.5}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", Bytes({0, 255}), {2}, {1}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", Bytes({0, 255}), {0.3}, {0.3}},
        // The stream lists the first input fastest.
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [3 2] /BitsPerSample 8 >>", s, {0.5, 0}, {20 / 255.0}},
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [3 2] /BitsPerSample 8 >>", s, {0, 1}, {40 / 255.0}},
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [3 2] /BitsPerSample 8 >>", s, {1, 0}, {30 / 255.0}},
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [3 2] /BitsPerSample 8 >>", s, {1, 1}, {60 / 255.0}},
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [3 2] /BitsPerSample 8 >>", s, {0.25, 0.5},
         {(10 + 50) / 2 / 255.0}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /Encode [2 0] /BitsPerSample 8 >>",
         Bytes({10, 20, 30}), {0}, {30 / 255.0}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 16 >>", Bytes({0x80, 0, 0xff, 0xff}),
         {0}, {32768 / 65535.0}},
        {"<< /FunctionType 0 /Domain [0 7] /Range [0 1] /Size [8] /BitsPerSample 1 >>", Bytes({0xb2}), {2}, {1}},
        {"<< /FunctionType 0 /Domain [0 7] /Range [0 1] /Size [8] /BitsPerSample 1 >>", Bytes({0xb2}), {3}, {1}},
        {"<< /FunctionType 0 /Domain [0 7] /Range [0 1] /Size [8] /BitsPerSample 1 >>", Bytes({0xb2}), {4}, {0}},
        {"<< /FunctionType 0 /Domain [0 7] /Range [0 1] /Size [8] /BitsPerSample 1 >>", Bytes({0xb2}), {6.5}, {0.5}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 4 >>", Bytes({0x3f}), {0}, {0.2}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 12 >>", Bytes({0x80, 0x0f, 0xff}),
         {0}, {2048 / 4095.0}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 24 >>",
         Bytes({0, 0, 1, 0xff, 0xff, 0xff}), {0}, {1 / 16777215.0}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 32 >>",
         Bytes({0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}), {0.25}, {0.75}},
        // Decode maps the table values before the clip to Range.
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Decode [1 0] /Size [2] /BitsPerSample 8 >>",
         Bytes({0, 255}), {0.25}, {0.75}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 100] /Decode [0 200] /Size [2] /BitsPerSample 8 >>",
         Bytes({0, 255}), {0.75}, {100}},
        // An input of one grid point reads that point whatever its value.
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [1 2] /BitsPerSample 8 >>", Bytes({0, 255}),
         {0.9, 0.5}, {0.5}},
        // Points a short stream does not reach are 0.
        {"<< /FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample 8 >>", Bytes({255, 255}), {1}, {1}},
        {"<< /FunctionType 0 /Domain [0 3] /Range [0 1] /Size [4] /BitsPerSample 8 >>", Bytes({255, 255}), {3}, {0}},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 8 >>", Bytes({10, 20, 30}),
         {1}, {30 / 255.0, 0}},
        {"<< /FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8 >>", Bytes({0, 255}), {0.5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        FunctionDoc d;
        HLObjectPtr<PDFFunctionTrafo> f = Make(d.Stream(c.dict, c.data));
        // Fatal, because the transform is used in the next lines.
        ASSERT_TRUE(f.GetPtr());
        const HLVector in = VecOf(c.in);
        const HLVector out = f->DoTrafo(in);
        // The dimension has to match before the outputs are read by index; for the case without
        // Range it must be 0.
        ASSERT_EQ(out.GetDim(), static_cast<int32_t>(c.out.size()));
        for (size_t j = 0; j < c.out.size(); ++j)
            EXPECT_NEAR(out.Get(static_cast<int32_t>(j)), c.out[j], 1e-9) << "output " << j;
    }
}

// A table sampled from linear functions reproduces them exactly between its points, whatever
// the corner weights: a check of the node order against the formula itself.
TEST(PDFSampledFunction, FourInputTableReproducesLinearFunctions)
{
    // Four inputs give 3 * 4 * 2 * 3 = 72 grid points, all sizes but one pair being different so
    // that swapped axes would show up in the results.
    const int sizes[4] = {3, 4, 2, 3};
    // Slopes and offsets keep all three outputs inside 0..1 over the whole domain: the first runs
    // from 0.1 to 0.85, the second from 0.3 to 0.9, the third from 0.3 to 0.95. No sample
    // therefore overflows 16 bits, and the clip to Range changes nothing.
    const double slopes[3][4] = {{0.2, 0.1, 0.3, 0.15}, {-0.1, 0.25, 0.05, 0.2}, {0.05, -0.2, 0.1, 0.3}};
    const double offsets[3] = {0.1, 0.4, 0.5};
    std::string data;
    // PDF order: the first input fastest.
    for (int d = 0; d < sizes[3]; ++d)
        for (int c = 0; c < sizes[2]; ++c)
            for (int b = 0; b < sizes[1]; ++b)
                for (int a = 0; a < sizes[0]; ++a) {
                    // The domain is 0..1 for each input, so a grid index is divided by its size
                    // less one: index 1 of 3 points lies at 0.5.
                    const double x[4] = {a / 2.0, b / 3.0, c / 1.0, d / 2.0};
                    for (int l = 0; l < 3; ++l) {
                        double y = offsets[l];
                        for (int i = 0; i < 4; ++i)
                            y += slopes[l][i] * x[i];
                        // Samples of 16 bits are stored with the high byte first, and the outputs
                        // of one grid point lie next to each other.
                        const int word = static_cast<int>(std::lround(y * 65535));
                        data += static_cast<char>(word >> 8);
                        data += static_cast<char>(word & 0xff);
                    }
                }
    FunctionDoc doc;
    HLObjectPtr<PDFFunctionTrafo> f = Make(doc.Stream(
        "<< /FunctionType 0 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1] /Size [3 4 2 3] /BitsPerSample 16 >>",
        data));
    EXPECT_EQ(f->GetSrcDim(), 4);
    EXPECT_EQ(f->GetDstDim(0), 3);
    // The points include positions between grid points on all axes as well as a corner of the
    // table, where no interpolation is needed.
    const double points[][4] = {{0.1, 0.7, 0.3, 0.9}, {0.5, 0.5, 0.5, 0.5}, {1, 0, 1, 0}, {0.33, 0.91, 0.02, 0.6}};
    for (const auto& p : points) {
        const HLVector out = f->DoTrafo(Vec({p[0], p[1], p[2], p[3]}));
        for (int l = 0; l < 3; ++l) {
            double y = offsets[l];
            for (int i = 0; i < 4; ++i)
                y += slopes[l][i] * p[i];
            // Rounding to 16 bits moves a sample by at most 0.5 / 65535, about 7.6e-6.
            // Interpolation weights add up to 1 and cannot enlarge that, so 2e-5 leaves room for
            // it but not for a wrong neighbour.
            EXPECT_NEAR(out.Get(l), y, 2e-5) << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " output " << l;
        }
    }
}

TEST(PDFSampledFunction, BadTablesAreRefusedBeforeAllocation)
{
    struct Case { const char* dict; };
    // Besides the sample widths, the cases cover a Size that is missing, zero or too short for the
    // inputs, a function without inputs, and an Encode array with one number where an input needs
    // two.
    const Case cases[] = {
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 0 >>"},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 3 >>"},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 33 >>"},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] >>"},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>"},
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>"},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 >>"},
        {"<< /FunctionType 0 /Domain [] /Range [0 1] /Size [] /BitsPerSample 8 >>"},
        // 2^24 points of two outputs, and 2^31 points: refused from the sizes alone.
        {"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1] /Size [4096 4096] /BitsPerSample 8 >>"},
        {"<< /FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [2147483647 2147483647 2] /BitsPerSample 8 >>"},
        {"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /Encode [0] /BitsPerSample 8 >>"},
    };
    for (const Case& c : cases) {
        FunctionDoc d;
        // The stream is made before the measured block, so its own allocations do not count
        // towards the limit below.
        const PDFObj stream = d.Stream(c.dict, Bytes({1, 2, 3, 4}));
        gLargestAllocation = 0;
        int32_t code = 0;
        // Raised catches the error inside the measured block, so the allocation record covers the
        // whole attempt including the throw.
        HLAllocationsDuring([&] { code = Raised([&] { Make(stream); }).GetCode(); });
        EXPECT_EQ(code, PDFError) << c.dict;
        // One MiB is far below what the big tables would take: 4096 * 4096 points of two outputs
        // need at least 32 MiB even at one byte per value.
        EXPECT_LT(gLargestAllocation.load(), size_t(1) << 20) << c.dict;
    }
    FunctionDoc d;
    // These entries are valid when they belong to a stream, as the first case of TablesEvaluate
    // shows. A plain dictionary has no sample data and is refused.
    EXPECT_EQ(Raised([&] { Make(d.Parse("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>")); })
                  .GetCode(),
              PDFError);
    // The largest table allowed is read.
    HLObjectPtr<PDFFunctionTrafo> big = Make(d.Stream(
        "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [4096 4096] /BitsPerSample 8 >>", Bytes({255})));
    // The single byte 255 fills the first of the 2^24 points, so the result there is exactly 1.
    // The far corner lies beyond the data and is exactly 0, hence the tolerance of 0.
    EXPECT_NEAR(big->DoTrafo(Vec({0, 0})).Get(0), 1, 0);
    EXPECT_NEAR(big->DoTrafo(Vec({1, 1})).Get(0), 0, 0);
}

TEST(PDFSampledFunction, TransformsWrittenAsSampledFunctions)
{
    FunctionDoc d;
    HLObjectPtr<HLTrafo> identity(new HLTrafo, true);
    PDFObj function;
    // Three points sample the identity at 0, 0.5 and 1. Scaled to 8 bits they are 0, 127.5 and
    // 255, and the middle one is cut down to 127 rather than rounded up.
    PDFMakeSampledFunction(function, d.doc.GetPtr(), Vec({0, 1}), Vec({0, 1}), identity.GetPtr(), 3);
    // The function comes back as a reference, so it has to be resolved before its kind and entries
    // are looked at.
    ASSERT_TRUE(function.IsRef());
    const PDFObj stream = function.Resolve();
    EXPECT_EQ(stream.GetKind(), kPDFStream);
    EXPECT_EQ(StreamBytes(function), Bytes({0, 127, 255}));
    EXPECT_EQ(stream.Get(PDFPredefinedName(kPDFName_FunctionType)).GetInt(), 0);
    EXPECT_EQ(stream.Get(PDFPredefinedName(kPDFName_BitsPerSample)).GetInt(), 8);
    const PDFObj size = stream.Get(PDFPredefinedName(kPDFName_Size)).Resolve();
    ASSERT_EQ(size.GetArraySize(), 1);
    EXPECT_EQ(size.GetAt(0).GetKind(), kPDFInteger);
    EXPECT_EQ(size.GetAt(0).GetInt(), 3);
    const PDFObj filter = stream.Get(PDFPredefinedName(kPDFName_Filter)).Resolve();
    ASSERT_EQ(filter.GetArraySize(), 1);
    EXPECT_EQ(filter.GetAt(0).GetName(), PDFPredefinedName(kPDFName_ASCIIHexDecode));
    EXPECT_EQ(stream.Get(PDFPredefinedName(kPDFName_Domain)).Resolve().GetAt(1).GetKind(), kPDFReal);
    HLObjectPtr<PDFFunctionTrafo> back = Make(function);
    // What is read back is the stored 127 / 255, not the 0.5 that was sampled.
    EXPECT_NEAR(back->DoTrafo(Vec({0.5})).Get(0), 127 / 255.0, 1e-12);

    // Two inputs: the first runs fastest in the stream; values are scaled by range.
    PDFObj pair;
    PDFMakeSampledFunction(pair, d.doc.GetPtr(), Vec({0, 1, 0, 2}), Vec({0, 1, 0, 2}), identity.GetPtr(), 2);
    // The grid points in stream order are (0,0), (1,0), (0,2) and (1,2), with two output bytes for
    // each. The second output is divided by its range of 2, so the value 2 becomes 255.
    EXPECT_EQ(StreamBytes(pair), Bytes({0, 0, 255, 0, 0, 255, 255, 255}));

    // The refused arguments are, in turn, a single sample per input, an output range of zero
    // width, a null document, and a table of 300 * 300 * 300 points with three outputs, which is
    // 81 million values.
    EXPECT_EQ(Raised([&] { PDFMakeSampledFunction(pair, d.doc.GetPtr(), Vec({0, 1}), Vec({0, 1}), identity.GetPtr(), 1); })
                  .GetCode(),
              ArgErr);
    EXPECT_EQ(Raised([&] { PDFMakeSampledFunction(pair, d.doc.GetPtr(), Vec({0, 1}), Vec({1, 1}), identity.GetPtr(), 3); })
                  .GetCode(),
              ArgErr);
    EXPECT_EQ(Raised([&] { PDFMakeSampledFunction(pair, nullptr, Vec({0, 1}), Vec({0, 1}), identity.GetPtr(), 3); })
                  .GetCode(),
              ArgErr);
    EXPECT_EQ(Raised([&] { PDFMakeSampledFunction(pair, d.doc.GetPtr(), Vec({0, 1, 0, 1, 0, 1}),
                                                  Vec({0, 1, 0, 1, 0, 1}), identity.GetPtr(), 300); })
                  .GetCode(),
              ArgErr);
}

// qpdf decodes the written stream through its hex filter on its own.
TEST(PDFSampledFunction, WrittenFunctionDecodesInQpdf)
{
    if (std::system("command -v qpdf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf is not installed";
    FunctionDoc d;
    // A catalog, a page tree and one page make the file a complete document that qpdf can open.
    // They take the numbers 1 to 3; the number of the function is asked from its reference later.
    d.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    d.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    d.doc->SetRoot(d.doc->MakeRef(1, 0));
    HLObjectPtr<HLTrafo> identity(new HLTrafo, true);
    PDFObj function;
    PDFMakeSampledFunction(function, d.doc.GetPtr(), Vec({0, 1}), Vec({0, 1}), identity.GetPtr(), 5);
    // The process id keeps test processes running at the same time from writing to the same file.
    const std::string path =
        testing::TempDir() + "PDFSampledFunction_" + std::to_string(HLPlatform::ProcessId()) + ".pdf";
    d.doc->SaveFile(HLFileSpec(path.c_str()), 0, false);
    // Error output is joined to the data, so a warning from qpdf would also make the comparison of
    // the bytes fail.
    const std::string command = "qpdf --show-object=" + std::to_string(function.GetRefObjNum()) +
                                " --filtered-stream-data '" + path + "' 2>&1";
    std::string output;
    FILE* tool = popen(command.c_str(), "r");
    ASSERT_TRUE(tool);
    char chunk[256];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, tool)) > 0;)
        output.append(chunk, n);
    EXPECT_EQ(pclose(tool), 0) << output;
    // The raw file is read into memory before it may be removed, since the last check looks for
    // the filter name in its text.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // If a check has failed up to here, the file stays on disk for inspection.
    if (!HasFailure())
        std::remove(path.c_str());
    // Five points at steps of 63.75 are cut to whole numbers: 0, 63, 127, 191 and 255.
    EXPECT_EQ(output, Bytes({0, 63, 127, 191, 255}));
    EXPECT_NE(text.str().find("/ASCIIHexDecode"), std::string::npos);
}

}  // namespace PDFSampledFunctionTest
