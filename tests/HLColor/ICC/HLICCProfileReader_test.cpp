/*
 * Checks that the ICC profile reader accepts well-formed profiles, refuses damaged ones with exact
 * messages, and that what it has read can be written back unchanged. Input comes mostly from two
 * sources: a byte builder that lays out a header, a tag table and small elements by hand, and
 * LittleCMS, which writes complete printer profiles. The bytes go through a memory buffer into an
 * HLICCProfile, whose tags, origin or error the tests then inspect. For the LittleCMS profiles the
 * written result is compared element by element and also by converting colours through it. The
 * later tests cover files and caching, the tag factory, and profiles with bytes changed at
 * pseudo-random places.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTagFactory.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLXStream.h"
#include "HLTestSupport.h"

namespace {

// Stores v with its high byte first, as ICC numbers are stored. The vector grows to at + 4 when it
// is too short, any gap being filled with zeros, and it never shrinks, so fields can be written in
// whatever order suits the caller.
void ReaderPutBig32(HLBytes& bytes, size_t at, uint32_t v)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    // The shift runs 24, 16, 8, 0: 0x02100000 becomes the bytes 02 10 00 00.
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

uint32_t ReaderSig(const char* code)
{
    return HLString(code).ToSignature();
}

// A hand-made profile: header with 'acsp', colour space and PCS, the given table entries and
// an 'XYZ ' element at every offset named in the table.
struct ReaderRawProfile
{
    // Four-character codes keep their trailing space, as in "XYZ " and "Lab ", because all four
    // bytes belong to the signature.
    uint32_t colorSpace = ReaderSig("CMYK");
    struct Entry
    {
        uint32_t signature, offset, size;
    };
    // Entries go into the table exactly in this order and with these numbers, so duplicates,
    // shared offsets and impossible sizes can be expressed.
    std::vector<Entry> entries;
    // The marker is 0xFFFFFFFE and not 0xFFFFFFFF because TagCountLimit needs to write the latter
    // as a real count.
    uint32_t count = 0xFFFFFFFE;  // the entry count unless set

    // Builds the header first, then the table, then the elements. The space between the end of the
    // table and the first element stays zero.
    HLBytes Bytes() const
    {
        HLBytes bytes(128, 0);
        ReaderPutBig32(bytes, 8, 0x02100000);
        ReaderPutBig32(bytes, 12, ReaderSig("prtr"));
        ReaderPutBig32(bytes, 16, colorSpace);
        ReaderPutBig32(bytes, 20, ReaderSig("Lab "));
        ReaderPutBig32(bytes, 36, ReaderSig("acsp"));
        ReaderPutBig32(bytes, 128, count == 0xFFFFFFFE ? static_cast<uint32_t>(entries.size()) : count);
        // The table starts after the 128-byte header and the 4-byte count. An entry takes 12
        // bytes, so entry 1 has its signature at 144, its offset at 148 and its size at 152.
        for (size_t k = 0; k < entries.size(); ++k) {
            ReaderPutBig32(bytes, 132 + 12 * k, entries[k].signature);
            ReaderPutBig32(bytes, 136 + 12 * k, entries[k].offset);
            ReaderPutBig32(bytes, 140 + 12 * k, entries[k].size);
        }
        for (const Entry& e : entries) {
            // A skipped element keeps its table entry, so the reader still sees the crafted
            // numbers while the vector does not grow to match them.
            if (e.size > 64 || e.offset > 100000)
                continue;  // crafted sizes get no element
            ReaderPutBig32(bytes, e.offset, ReaderSig("XYZ "));
            ReaderPutBig32(bytes, e.offset + 4, 0);
            // The values depend on the offset, so elements at different places can be told apart.
            // At offset 200, 200 % 7 + 1 is 5 and a 20-byte element holds 0x50008, 0x5000C and
            // 0x50010 after its 8 leading bytes. Entries that share an offset write the same
            // values again.
            for (uint32_t k = 8; k + 4 <= e.size; k += 4)
                ReaderPutBig32(bytes, e.offset + k, 0x10000 * (e.offset % 7 + 1) + k);
        }
        // The total size comes last because the vector only has its final length once the elements
        // are in place.
        ReaderPutBig32(bytes, 0, static_cast<uint32_t>(bytes.size()));
        return bytes;
    }
};

// Reads a profile that begins at byte `at` of the stream. Mode 0 reads the header only, mode 1
// adds the tags with type, offset and size, and mode 2 also loads their data. Errors pass through
// to the caller.
HLObjectPtr<HLICCProfile> ReaderReadBytes(const HLBytes& bytes, int32_t mode, int64_t at = 0)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())), true);
    buffer->Seek(at, kHLSeekStart);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->Read(buffer.Get(), mode);
    return profile;
}

// For input that must be refused: the profile is dropped and only the error comes back, so its
// code and its detail text can be compared.
HLError ReaderReadError(const HLBytes& bytes, int32_t mode)
{
    return Raised([&] { ReaderReadBytes(bytes, mode); });
}

// ---- LittleCMS as the independent writer ----

cmsInt32Number ReaderSampleCMYKToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    // The divisors keep the result within 16 bits for every input: with four full inks the sum is
    // 59526 and 6009 is left. Without that the cast would wrap, and neighbouring nodes would jump.
    // The channels have different weights, so swapped inputs show up in the result.
    out[0] = static_cast<cmsUInt16Number>(65535 - (in[0] / 5 + in[1] / 4 + in[2] / 8 + in[3] / 3));
    out[1] = static_cast<cmsUInt16Number>(32768 + in[1] / 4 - in[0] / 5);
    out[2] = static_cast<cmsUInt16Number>(32768 + in[2] / 4 - in[1] / 6);
    return 1;
}

// The opposite direction, not an inverse of the function above; the tests only need known values
// at the nodes. The results stay within 0 to 65535 here too. A sampler returns nonzero to let
// LittleCMS go on to the next node.
cmsInt32Number ReaderSampleLabToCMYK(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    out[0] = static_cast<cmsUInt16Number>(65535 - in[0] / 2 - in[1] / 4);
    out[1] = static_cast<cmsUInt16Number>(in[1] / 2 + in[2] / 5);
    out[2] = static_cast<cmsUInt16Number>(65535 - in[2] / 2 - in[0] / 7);
    out[3] = static_cast<cmsUInt16Number>(65535 - in[0]);
    return 1;
}

// Channel c gets the exponent first + 0.1 * c, so a curve read back in the wrong place is noticed.
// From 1.1, four channels get 1.1, 1.2, 1.3 and 1.4.
cmsStage* ReaderGammaCurves(int channels, double first)
{
    std::vector<cmsToneCurve*> curves(channels);
    for (int c = 0; c < channels; ++c)
        curves[c] = cmsBuildGamma(nullptr, first + 0.1 * c);
    cmsStage* stage = cmsStageAllocToneCurves(nullptr, channels, curves.data());
    // The stage keeps its own copies of the curves, so these are freed here. The stage itself
    // passes to the caller.
    for (cmsToneCurve* curve : curves)
        cmsFreeToneCurve(curve);
    return stage;
}

// Builds curves, grid, curves in that order, with the same number of points in every dimension.
// The sampler sees only grid positions, so the stored nodes are its plain results whatever the
// curves do. Inserted stages belong to the pipeline, and the caller frees that with
// cmsPipelineFree.
cmsPipeline* ReaderTable(int in, int out, int grid, cmsSAMPLER16 sampler)
{
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, in, out);
    // No curve is linear: LittleCMS writes a linear one with fewer entries than the table says.
    cmsPipelineInsertStage(pipeline, cmsAT_END, ReaderGammaCurves(in, 1.1));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, grid, in, out, nullptr);
    cmsStageSampleCLut16bit(clut, sampler, nullptr, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    cmsPipelineInsertStage(pipeline, cmsAT_END, ReaderGammaCurves(out, 1.05));
    return pipeline;
}

// A CMYK printer profile over Lab with sampled tables, written by LittleCMS.
HLBytes ReaderLcmsPrinterProfile(double version)
{
    // The version decides how LittleCMS stores the two tables: 2.4 gives 'mft2' elements and 4.3
    // gives 'mAB ' and its counterpart for the other direction. The round-trip test branches on
    // this.
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, version);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", "Reader round trip");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsWriteTag(p, cmsSigCopyrightTag, mlu);
    cmsMLUfree(mlu);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // Nine points over four inks make 9 * 9 * 9 * 9 = 6561 nodes, and 17 points over three Lab
    // channels make 4913. The test counts on both numbers.
    cmsPipeline* a2b = ReaderTable(4, 3, 9, ReaderSampleCMYKToLab);
    cmsPipeline* b2a = ReaderTable(3, 4, 17, ReaderSampleLabToCMYK);
    cmsWriteTag(p, cmsSigAToB0Tag, a2b);
    cmsWriteTag(p, cmsSigBToA0Tag, b2a);
    // cmsWriteTag has stored duplicates, so the pipelines can go before the profile is saved.
    cmsPipelineFree(a2b);
    cmsPipelineFree(b2a);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size needed; the second one fills the
    // buffer.
    cmsSaveProfileToMem(p, nullptr, &size);
    HLBytes bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// Element bytes by tag signature, from the file's own table.
std::map<uint32_t, HLBytes> ReaderElements(const HLBytes& bytes)
{
    // Offsets and sizes are used without checking, so the input must be a well-formed profile. If
    // a signature occurs twice, the later entry replaces the earlier one.
    std::map<uint32_t, HLBytes> out;
    uint32_t n = HLBigEndian32At(bytes, 128);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t offset = HLBigEndian32At(bytes, 136 + 12 * k);
        uint32_t size = HLBigEndian32At(bytes, 140 + 12 * k);
        out[HLBigEndian32At(bytes, 132 + 12 * k)] = HLBytes(bytes.begin() + offset, bytes.begin() + offset + size);
    }
    return out;
}

// 16-bit results of LittleCMS's CMYK-to-Lab and Lab-to-CMYK transforms over grids.
std::vector<uint16_t> ReaderLcmsConvert(const HLBytes& bytes)
{
    HLLcmsProfile profile(bytes);
    EXPECT_TRUE(profile);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM forward = cmsCreateTransform(profile.Get(), TYPE_CMYK_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    cmsHTRANSFORM backward = cmsCreateTransform(lab, TYPE_Lab_16, profile.Get(), TYPE_CMYK_16, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    EXPECT_TRUE(forward && backward);
    std::vector<uint16_t> results;
    // EXPECT_TRUE does not end the function, so a transform that could not be made has to be
    // passed over here. The result is then empty, which the caller tests for.
    if (forward && backward) {
        // The digits of k in base 6 pick the four inks, and 5 * 13107 is 65535, so both ends of
        // the range are covered. The 1296 colours give three words each.
        for (int k = 0; k < 6 * 6 * 6 * 6; ++k) {
            uint16_t in[4] = {uint16_t(k % 6 * 13107), uint16_t(k / 6 % 6 * 13107), uint16_t(k / 36 % 6 * 13107),
                              uint16_t(k / 216 * 13107)};
            uint16_t out[3];
            cmsDoTransform(forward, in, out, 1);
            results.insert(results.end(), out, out + 3);
        }
        // Eight steps per channel, where 7 * 9362 is 65534. The 512 colours add four words each,
        // for 3888 + 2048 = 5936 words in all.
        for (int k = 0; k < 8 * 8 * 8; ++k) {
            uint16_t in[3] = {uint16_t(k % 8 * 9362), uint16_t(k / 8 % 8 * 9362), uint16_t(k / 64 * 9362)};
            uint16_t out[4];
            cmsDoTransform(backward, in, out, 1);
            results.insert(results.end(), out, out + 4);
        }
    }
    if (forward)
        cmsDeleteTransform(forward);
    if (backward)
        cmsDeleteTransform(backward);
    cmsCloseProfile(lab);
    return results;
}

// Gives the 16-bit input at which LittleCMS samples a grid position, rounded to nearest. For
// position 1 of 9 points, 8191.875 becomes 8192; position 8 gives 65535. The rounding must match
// that of LittleCMS, or the expected nodes would be off by small amounts. At least two points are
// needed.
uint16_t ReaderQuantized(int32_t position, int32_t points)
{
    return static_cast<uint16_t>(position * 65535.0 / (points - 1) + 0.5);
}

}  // namespace

// The parameter is the profile version handed to LittleCMS; 4 and above selects the branch for the
// newer table type.
class HLICCReaderRoundTrip : public ::testing::TestWithParam<double>
{
};

TEST_P(HLICCReaderRoundTrip, LittleCMSProfileIsReadWholeAndWrittenBackUnchanged)
{
    HLBytes original = ReaderLcmsPrinterProfile(GetParam());
    HLObjectPtr<HLICCProfile> profile = ReaderReadBytes(original, 2);
    bool four = GetParam() >= 4;

    // The tables have the classes of their types and the grid nodes LittleCMS sampled.
    HLICCTag* a2b = profile->FindTag(ReaderSig("A2B0"), true);
    ASSERT_NE(a2b, nullptr);
    EXPECT_EQ(a2b->GetType(), four ? ReaderSig("mAB ") : ReaderSig("mft2"));
    cmsUInt16Number expected[3];
    if (!four) {
        auto* lut = static_cast<HLICCLutTag*>(a2b->DynamicCast("HLICCLutTag"));
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(lut->GetInputChannels(), 4);
        EXPECT_EQ(lut->GetOutputChannels(), 3);
        EXPECT_EQ(lut->GetGridPoints(), 9);
        // The qualified call asks the base class directly, so the length the table class reports
        // must agree with the one the plain tag reports.
        EXPECT_EQ(lut->GetDataLength(), lut->HLICCTag::GetDataLength());
        // The first and last nodes, one step in each of the two fastest dimensions, and one in the
        // middle. In base 9, node 700 is 0 8 5 7, since 8 * 81 + 5 * 9 + 7 = 700, so a wrong order
        // of dimensions changes the expected colour.
        for (int32_t k : {0, 1, 9, 700, 6560}) {
            cmsUInt16Number in[4];
            for (int32_t d = 0; d < 4; ++d)
                in[d] = ReaderQuantized(lut->GetNodeCoordinate(k, d), 9);
            ReaderSampleCMYKToLab(in, expected, nullptr);
            uint16_t node[3];
            lut->RawGridNode16(k, node, false);
            EXPECT_EQ(std::vector<uint16_t>(node, node + 3), std::vector<uint16_t>(expected, expected + 3)) << k;
        }
    } else {
        auto* lut = static_cast<HLICC4LutTag*>(a2b->DynamicCast("HLICC4LutTag"));
        ASSERT_NE(lut, nullptr);
        HLCLUT clut = lut->GetCLUT();
        EXPECT_EQ(clut.GetInputChannels(), 4);
        EXPECT_EQ(clut.GetOutputChannels(), 3);
        EXPECT_EQ(clut.GetGridPointCount(), 6561);
        HLArray<int32_t> position(4);
        HLArray<uint16_t> node(3);
        for (int32_t k : {0, 1, 9, 700, 6560}) {
            clut.IndexToGridPosition(k, position);
            cmsUInt16Number in[4];
            for (int32_t d = 0; d < 4; ++d)
                in[d] = ReaderQuantized(position.GetAt(d), 9);
            ReaderSampleCMYKToLab(in, expected, nullptr);
            clut.GetGridPointWords(k, node);
            EXPECT_EQ(std::vector<uint16_t>(node.GetConstData(), node.GetConstData() + 3),
                      std::vector<uint16_t>(expected, expected + 3)) << k;
        }
        // LittleCMS writes its gamma curves as parametric elements of the sets.
        HLICCCurveTagArray curves = lut->GetACurves();
        ASSERT_EQ(curves.GetCount(), 4);
        auto* para = static_cast<HLICCParametricCurveTag*>(curves.GetAt(3)->DynamicCast("HLICCParametricCurveTag"));
        ASSERT_NE(para, nullptr);
        int32_t type = -1;
        HLVector parameters;
        para->GetParameters(type, parameters);
        EXPECT_EQ(type, 0);
        // The last input curve was built with 1.1 + 3 * 0.1. The tolerance allows for the
        // fixed-point form in which the parameter is stored, with steps of 1/65536.
        EXPECT_NEAR(parameters.At(0), 1.4, 1e-4);
        EXPECT_EQ(lut->GetBCurves().GetCount(), 3);
        EXPECT_FALSE(lut->HasMatrix());

        // A 17-point grid of three inputs lists one line per node.
        auto* b2a = static_cast<HLICC4LutTag*>(profile->FindTag(ReaderSig("B2A0"), true)->DynamicCast("HLICC4LutTag"));
        ASSERT_NE(b2a, nullptr);
        HLObjectPtr<HLBuffer> text(new HLBuffer(), true);
        HLObjectPtr<HLXStream> stream(new HLXStream(text.Get()), true);
        b2a->Dump(stream.Get());
        std::string dump = text->GetString().GetCString();
        size_t grid = dump.find("\nLUT:\n");
        ASSERT_NE(grid, std::string::npos);
        // The 6 skips the heading "\nLUT:\n" itself. From there to the end of the dump each line
        // break must close one node line, 17 * 17 * 17 = 4913 of them, so nothing may follow the
        // grid.
        EXPECT_EQ(std::count(dump.begin() + static_cast<long>(grid) + 6, dump.end(), '\n'), 4913);
        EXPECT_NE(dump.find("Grid size: 17 17 17\nPrecision: 2\n"), std::string::npos);
        EXPECT_NE(dump.find("\n4912\t16\t16\t16\t"), std::string::npos);
    }

    // Written back with sort and offsets, every element keeps its bytes ...
    HLBytes written = HLWriteProfileBytes(*profile, 0, true, true);
    // Comparing by signature leaves out the order and the offsets, which the writer may change.
    std::map<uint32_t, HLBytes> before = ReaderElements(original), after = ReaderElements(written);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [signature, element] : before) {
        ASSERT_EQ(after.count(signature), 1u) << HLICCSignatureText(signature).GetCString();
        EXPECT_EQ(after[signature], element) << HLICCSignatureText(signature).GetCString();
    }
    // ... and LittleCMS converts through the result exactly as through the original.
    std::vector<uint16_t> reference = ReaderLcmsConvert(original);
    // Two empty results would compare equal, so a failed conversion has to be caught first.
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(ReaderLcmsConvert(written), reference);
}

INSTANTIATE_TEST_SUITE_P(Versions, HLICCReaderRoundTrip, ::testing::Values(2.4, 4.3));

// Mode 0 is content with the 128 header bytes, although the header gives a size of 132 that counts
// the missing tag count as well.
TEST(HLICCProfileReader, HeaderOnlyAndShortStreams)
{
    ReaderRawProfile raw;
    HLBytes bytes = raw.Bytes();
    HLBytes header(bytes.begin(), bytes.begin() + 128);
    HLObjectPtr<HLICCProfile> profile = ReaderReadBytes(header, 0);
    EXPECT_EQ(profile->GetTagCount(), 0);
    EXPECT_EQ(profile->GetColorSpace(), ReaderSig("CMYK"));
    EXPECT_EQ(profile->GetHeader()->version, 0x02100000u);
    std::string origin = profile->GetOrigin().GetCString();
    ASSERT_GE(origin.size(), 8u);
    // The origin ends with the stream position just after the header. The eight characters
    // compared are the tab and "Pos:128".
    EXPECT_EQ(origin.substr(origin.size() - 8), "\tPos:128");

    HLBytes shortStream(header.begin(), header.end() - 1);
    HLError error = ReaderReadError(shortStream, 0);
    EXPECT_EQ(error.GetCode(), FormatErr);
    // An error names its stream, and a buffer has no path. A new buffer is made only to learn the
    // name such buffers carry.
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    EXPECT_EQ(std::string(error.GetDetail()),
              std::string(buffer->GetName().GetCString()) + " is cut short at byte 127 of the 132 its header gives: the header takes 128 bytes");

    HLBytes noMagic = header;
    noMagic[36] = 'b';
    EXPECT_EQ(ReaderReadError(noMagic, 0).GetCode(), FormatErr);
    // The header alone does not make a table.
    EXPECT_EQ(ReaderReadError(header, 1).GetCode(), FormatErr);
}

// Exactly 1000 tags must be accepted. Their signatures differ, because repeated ones would
// collapse into one tag, and all entries share one element placed right behind the table at 132 +
// 12 * 1000 = 12132.
TEST(HLICCProfileReader, TagCountLimit)
{
    ReaderRawProfile raw;
    for (uint32_t k = 0; k < 1000; ++k)
        raw.entries.push_back({0x74000000u + k, 132 + 12 * 1000, 20});
    HLObjectPtr<HLICCProfile> profile = ReaderReadBytes(raw.Bytes(), 2);
    EXPECT_EQ(profile->GetTagCount(), 1000);
    EXPECT_EQ(profile->GetTagAt(999)->GetSignature(), 0x74000000u + 999);

    // These profiles contain no table at all, so the code alone does not show which check refused
    // them. The wording for 1001 tags is tested in DamagedProfilesSayWhatIsWrong.
    for (uint32_t count : {1001u, 0xFFFFFFFFu}) {
        ReaderRawProfile crafted;
        crafted.count = count;
        EXPECT_EQ(ReaderReadError(crafted.Bytes(), 1).GetCode(), FormatErr) << count;
    }
}

// A damaged profile is refused with a sentence that says what is wrong with it, naming a file by
// its path, and the byte where the data ends when it is cut short.
TEST(HLICCProfileReader, DamagedProfilesSayWhatIsWrong)
{
    ReaderRawProfile raw;
    // The elements cover bytes 200 to 219 and 220 to 259, so a cut at 230 leaves the first one
    // whole and falls inside the second.
    raw.entries = {{ReaderSig("wtpt"), 200, 20}, {ReaderSig("A2B0"), 220, 40}};
    HLBytes whole = raw.Bytes();
    ASSERT_EQ(whole.size(), 260u);
    ReaderPutBig32(whole, 0, 260);  // the size the header gives
    // A cut copy keeps the header's size of 260, which is how the reader can tell what is missing.
    auto cut = [&](size_t size) { return HLBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)); };
    HLBytes noSignature = whole;
    noSignature[36] = 'x';
    ReaderRawProfile crowded;
    crowded.count = 1001;
    struct Case
    {
        HLBytes bytes;
        std::string reason;
    };
    // Each case gets past the checks that the ones before it fail. 39 bytes cannot hold the
    // signature at 36 to 39; 100 bytes hold it but not the header; 130 stop within the count; 140
    // stop within the table, which ends at 132 + 2 * 12 = 156. The crowded profile has no table
    // either, so the tag limit must be tested before the table's length.
    const Case cases[] = {
        {HLBytes(), "is empty, not an ICC profile"},
        {cut(39), "holds 39 bytes, too few for an ICC profile"},
        {noSignature, "is not an ICC profile: it has no signature 'acsp' at byte 36"},
        {cut(100), "is cut short at byte 100 of the 260 its header gives: the header takes 128 bytes"},
        {cut(130), "is cut short at byte 130 of the 260 its header gives: the tag count follows the header at byte 128"},
        {cut(140), "is cut short at byte 140 of the 260 its header gives: its table of 2 tags runs to byte 156"},
        {cut(230), "is cut short at byte 230 of the 260 its header gives: its tag 'A2B0' runs to byte 260"},
        {crowded.Bytes(), "announces 1001 tags, more than the 1000 a profile may hold"},
    };
    HLScratchFolder scratch;
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    const std::string bufferName = buffer->GetName().GetCString();
    for (const Case& c : cases) {
        // Mode 1 loads no element data but must still give the same sentence, including the one
        // about a tag that runs past the end.
        for (int32_t mode : {1, 2}) {
            HLError error = ReaderReadError(c.bytes, mode);
            EXPECT_EQ(error.GetCode(), FormatErr) << c.reason;
            EXPECT_EQ(std::string(error.GetDetail()), bufferName + " " + c.reason) << mode;
        }
        const std::string path = scratch.Write("damaged.icc", std::string(c.bytes.begin(), c.bytes.end()));
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        HLError error = Raised([&] { profile->ReadFromFile(HLFileSpec(path.c_str()), 2); });
        EXPECT_EQ(std::string(error.GetDetail()), path + " " + c.reason);
    }
    // The whole profile reads.
    EXPECT_EQ(ReaderReadBytes(whole, 2)->GetTagCount(), 2);
}

TEST(HLICCProfileReader, MultichannelCodesBecomeInkCounts)
{
    // The fourth character is a hexadecimal ink count that moves to the front. ':' follows '9' and
    // 'G' follows 'F' in ASCII, and codes with these stay as they are. '@' comes just before 'A'
    // and gives the same result as 'A'.
    const std::pair<const char*, const char*> cases[] = {
        {"MCH6", "6CLR"}, {"MCH1", "1CLR"}, {"MCH9", "9CLR"}, {"MCHA", "ACLR"}, {"MCHC", "CCLR"},
        {"MCHF", "FCLR"}, {"MCH@", "ACLR"}, {"MCH:", "MCH:"}, {"MCHG", "MCHG"}, {"CMYK", "CMYK"},
    };
    for (const auto& [read, becomes] : cases) {
        ReaderRawProfile raw;
        raw.colorSpace = ReaderSig(read);
        EXPECT_EQ(ReaderReadBytes(raw.Bytes(), 0)->GetColorSpace(), ReaderSig(becomes)) << read;
    }
}

TEST(HLICCProfileReader, TableOrderDuplicatesAndSharedElements)
{
    ReaderRawProfile raw;
    // The second 'desc' replaces the first and takes the later place in the order, so three tags
    // remain: 'wtpt', 'desc', 'bkpt'. 'wtpt' and 'bkpt' point at the same element.
    raw.entries = {{ReaderSig("desc"), 200, 20}, {ReaderSig("wtpt"), 220, 20}, {ReaderSig("desc"), 240, 20}, {ReaderSig("bkpt"), 220, 20}};
    HLObjectPtr<HLICCProfile> profile = ReaderReadBytes(raw.Bytes(), 2);
    ASSERT_EQ(profile->GetTagCount(), 3);
    EXPECT_EQ(profile->GetTagAt(0)->GetSignature(), ReaderSig("wtpt"));
    EXPECT_EQ(profile->GetTagAt(1)->GetSignature(), ReaderSig("desc"));
    EXPECT_EQ(profile->GetTagAt(1)->GetOffset(), 240u);
    EXPECT_EQ(profile->GetTagAt(2)->GetSignature(), ReaderSig("bkpt"));

    // Shared elements are separate tags with equal data ...
    HLICCTag* white = profile->FindTag(ReaderSig("wtpt"), true);
    HLICCTag* black = profile->FindTag(ReaderSig("bkpt"), true);
    ASSERT_NE(white->DynamicCast("HLICCXYZTag"), nullptr);
    EXPECT_NE(white, black);
    EXPECT_EQ(HLTagFileBlock(*white), HLTagFileBlock(*black));
    // The 20 bytes of the element less its type and the reserved word, 4 bytes each.
    EXPECT_EQ(HLTagFileBlock(*white).size(), 12u);
    // ... stored twice when offsets are assigned.
    HLBytes written = HLWriteProfileBytes(*profile, 0, false, true);
    // Header and count, three entries and three elements: 132 + 36 + 60 = 228 bytes. With the
    // shared element stored once it would be 208.
    EXPECT_EQ(written.size(), 132u + 3 * 12 + 3 * 20);
    EXPECT_NE(HLBigEndian32At(written, 136 + 12), HLBigEndian32At(written, 136 + 24));

    // Mode 1 gives the tags with type, offset and size but no data.
    HLObjectPtr<HLICCProfile> table = ReaderReadBytes(raw.Bytes(), 1);
    ASSERT_EQ(table->GetTagCount(), 3);
    EXPECT_EQ(table->GetTagAt(0)->GetType(), ReaderSig("XYZ "));
    EXPECT_EQ(table->GetTagAt(0)->GetSize(), 20u);
    EXPECT_TRUE(HLTagFileBlock(*table->GetTagAt(0)).empty());
}

TEST(HLICCProfileReader, EmbeddedProfileTakesElementsFromItsStart)
{
    ReaderRawProfile raw;
    raw.entries = {{ReaderSig("wtpt"), 200, 20}};
    HLBytes profileBytes = raw.Bytes();
    // The filler is longer than the element's offset of 200. Were offsets counted from the start
    // of the stream, the tag would be read from 0xEE bytes and its type would not match.
    HLBytes stream(333, 0xEE);
    stream.insert(stream.end(), profileBytes.begin(), profileBytes.end());
    HLObjectPtr<HLICCProfile> embedded = ReaderReadBytes(stream, 2, 333);
    HLObjectPtr<HLICCProfile> alone = ReaderReadBytes(profileBytes, 2);
    ASSERT_EQ(embedded->GetTagCount(), 1);
    EXPECT_EQ(embedded->GetTagAt(0)->GetType(), ReaderSig("XYZ "));
    EXPECT_EQ(HLTagFileBlock(*embedded->GetTagAt(0)), HLTagFileBlock(*alone->GetTagAt(0)));
    std::string origin = embedded->GetOrigin().GetCString();
    // The position is that of the whole stream: 333 + 128 = 461.
    EXPECT_EQ(origin.substr(origin.size() - 8), "\tPos:461");
}

TEST(HLICCProfileReader, ElementsBeyondTheStreamAreRefusedBeforeAllocation)
{
    struct Case
    {
        uint32_t offset, size;
    };
    // A gigabyte size, an offset past the end, an element running one byte over the end, and an
    // offset whose sum with the size wraps in 32 bits.
    const Case cases[] = {{200, 0x40000000u}, {5000, 20}, {200, 41}, {0xFFFFFFF0u, 0x20}};
    for (const Case& c : cases) {
        ReaderRawProfile raw;
        raw.entries = {{ReaderSig("wtpt"), 200, 20}, {ReaderSig("A2B0"), c.offset, c.size}};
        HLBytes bytes = raw.Bytes();
        // The builder does place an element at 5000 and grows the vector to 5020 for it. Cutting
        // back to 240 puts that offset outside the stream.
        bytes.resize(240);
        for (int32_t mode : {1, 2}) {
            HLError error = ReaderReadError(bytes, mode);
            EXPECT_EQ(error.GetCode(), FormatErr) << c.offset << " " << c.size << " mode " << mode;
        }
    }
}

TEST(HLICCProfileReader, FilesAndProfileFileSpecs)
{
    ReaderRawProfile raw;
    raw.entries = {{ReaderSig("wtpt"), 200, 20}};
    HLBytes bytes = raw.Bytes();
    std::string path = testing::TempDir() + "hlicc_reader_test.icc";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    HLProfileFileSpec spec{HLFileSpec(HLString(path.c_str()))};
    HLObjectPtr<HLICCProfile> first(spec.GetProfile(), true);
    ASSERT_EQ(first->GetTagCount(), 1);
    EXPECT_NE(first->GetOrigin().Find(path.c_str()), -1);
    // Cached: the file is not read again.
    std::remove(path.c_str());
    // With the file gone, only the profile kept by the spec can answer, hence the same pointer.
    HLObjectPtr<HLICCProfile> second(spec.GetProfile(), true);
    EXPECT_EQ(first.Get(), second.Get());
    // Reading again fails and keeps the cached profile.
    EXPECT_THROW(spec.ReadProfile(), HLError);
    EXPECT_EQ(spec.GetCachedProfile(), first.Get());

    // A new spec for the same path finds nothing, so the cached profile belongs to the spec object
    // and is not looked up by path. The failed read leaves its cache empty.
    HLProfileFileSpec missing{HLFileSpec(HLString(path.c_str()))};
    EXPECT_THROW(missing.GetProfile(), HLError);
    EXPECT_EQ(missing.GetCachedProfile(), nullptr);
}

// The arguments are the element type, then the tag signature. 'chad' gets its class from the
// signature even when the type says 'XYZ '. Otherwise a known type decides, so 'curv' under 'wtpt'
// makes a curve tag that reports its type as invalid there. 'pseq' becomes a plain tag of type
// 'bina'.
TEST(HLICCTagFactory, ClassesAndCopies)
{
    HLObjectPtr<HLICCTag> chad(HLCreateICCTag(ReaderSig("XYZ "), ReaderSig("chad")), true);
    EXPECT_NE(chad->DynamicCast("HLChromaticAdaptationTag"), nullptr);
    EXPECT_EQ(chad->GetType(), ReaderSig("sf32"));
    HLObjectPtr<HLICCTag> pseq(HLCreateICCTag(ReaderSig("pseq"), ReaderSig("pseq")), true);
    EXPECT_STREQ(pseq->GetClassName(), "HLICCTag");
    EXPECT_EQ(pseq->GetType(), ReaderSig("bina"));
    HLObjectPtr<HLICCTag> misplaced(HLCreateICCTag(ReaderSig("curv"), ReaderSig("wtpt")), true);
    EXPECT_NE(misplaced->DynamicCast("HLICCCurveTag"), nullptr);
    EXPECT_FALSE(misplaced->IsValidType());
    HLObjectPtr<HLICCTag> lut(HLCreateICCTag(ReaderSig("mBA "), ReaderSig("B2A1")), true);
    EXPECT_NE(lut->DynamicCast("HLICC4LutTag"), nullptr);
    EXPECT_EQ(lut->GetType(), ReaderSig("mBA "));
    EXPECT_EQ(lut->GetSignature(), ReaderSig("B2A1"));

    for (const char* type : {"dtim", "sig ", "csed", "mft1"}) {
        HLObjectPtr<HLICCTag> tag(HLCreateICCTag(ReaderSig(type), ReaderSig("calt")), true);
        // The factory may set a type other than the one asked for, as with 'pseq' above, so it is
        // set explicitly before the copy is compared.
        tag->SetType(ReaderSig(type));
        const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
        tag->SetData(bytes, 6, kHLICCFileOrder);
        HLObjectPtr<HLICCTag> copy(tag->Clone(), true);
        EXPECT_STREQ(copy->GetClassName(), tag->GetClassName()) << type;
        EXPECT_EQ(copy->GetType(), ReaderSig(type));
        EXPECT_EQ(copy->GetSignature(), ReaderSig("calt"));
        EXPECT_EQ(HLTagFileBlock(*copy.Get()), HLBytes(bytes, bytes + 6));
        EXPECT_NE(copy.Get(), tag.Get());
    }
}

TEST(HLICCProfileReader, TheTagObjectNotTheElementTypeChoosesTheNamedColourSetUp)
{
    // A 'chad' entry pointing at an 'ncl2' element: the factory makes the adaptation matrix of
    // the signature, which must not be treated as a named-colour tag (the sanitizer run sees any
    // write beyond the object).
    FILE* file = std::fopen((TestDataFolder() + "/chad_on_ncl2.icc").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The buffer is larger than the expected file, so a longer file would also fail the size check
    // below. The 156 bytes are the header and count, one entry and a 12-byte element, which leaves
    // 4 bytes of data after its 8 leading ones.
    HLBytes bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    ASSERT_EQ(bytes.size(), 156u);
    HLObjectPtr<HLICCProfile> profile = ReaderReadBytes(bytes, 2);
    ASSERT_EQ(profile->GetTagCount(), 1);
    HLICCTag* chad = profile->FindTag(ReaderSig("chad"), false);
    ASSERT_NE(chad, nullptr);
    EXPECT_NE(chad->DynamicCast("HLChromaticAdaptationTag"), nullptr);
    EXPECT_EQ(chad->DynamicCast("HLNamedColor2TypeTag"), nullptr);
    // The class follows the signature while the type still comes from the element, so the two
    // disagree in this tag.
    EXPECT_EQ(chad->GetType(), ReaderSig("ncl2"));
    // Four bytes are no matrix.
    EXPECT_EQ(Raised([&] { static_cast<HLChromaticAdaptationTag*>(chad)->GetMatrix(); }).GetCode(), InvalidICCTag);
    EXPECT_FALSE(HLWriteProfileBytes(*profile).empty());

    // The same element under its own signature is a named-colour tag and gets the header's types.
    ReaderPutBig32(bytes, 132, ReaderSig("ncl2"));
    HLObjectPtr<HLICCProfile> named = ReaderReadBytes(bytes, 2);
    auto* tag = static_cast<HLNamedColor2TypeTag*>(named->FindTag(ReaderSig("ncl2"), true)->DynamicCast(
        "HLNamedColor2TypeTag"));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetDeviceColorType(), ReaderSig("RGB "));
    EXPECT_EQ(tag->GetPCSColorType(), ReaderSig("Lab "));
}

TEST(HLICCProfileReader, CorruptedProfilesGiveErrorsNotCrashes)
{
    // Bytes of LittleCMS profiles changed at random places, read and their tables taken apart:
    // every failure must be an engine error (the sanitizer build checks the memory accesses).
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return seed >> 8;
    };
    int32_t errors = 0, read = 0;
    for (double version : {2.4, 4.3}) {
        const HLBytes original = ReaderLcmsPrinterProfile(version);
        for (int round = 0; round < 60; ++round) {
            HLBytes bytes = original;
            // One to six bytes change per round. Two rounds in three touch only bytes 128 to 527,
            // where the tag count and the table lie.
            for (int k = 0; k < 1 + round % 6; ++k) {
                // Mostly the table and the table headers, sometimes anywhere.
                size_t at = round % 3 == 0 ? next() % bytes.size() : 128 + next() % 400;
                bytes[at] = static_cast<uint8_t>(next());
            }
            try {
                HLObjectPtr<HLICCProfile> profile = ReaderReadBytes(bytes, 2);
                ++read;
                for (int32_t t = 0; t < profile->GetTagCount(); ++t) {
                    HLICCTag* tag = profile->GetTagAt(t);
                    // Errors are caught per tag, so one damaged table does not keep the others
                    // from being tried. An exception of another kind is caught nowhere here and
                    // fails the test.
                    try {
                        HLObjectPtr<HLXStream> sink(new HLXStream(), true);
                        if (auto* lut = static_cast<HLICCLutTag*>(tag->DynamicCast("HLICCLutTag"))) {
                            lut->Dump(sink.Get());
                            HLVector v;
                            lut->GetGridNode(v, 0);
                        } else if (auto* lut4 = static_cast<HLICC4LutTag*>(tag->DynamicCast("HLICC4LutTag"))) {
                            lut4->Dump(sink.Get());
                            lut4->GetMatrix();
                            lut4->SwapByteOrder();
                        }
                    } catch (const HLError&) {
                        ++errors;
                    }
                }
                // Writing is tried even after tags have failed, and an error from it is counted by
                // the outer handler.
                HLWriteProfileBytes(*profile, 0, true, true);
            } catch (const HLError&) {
                ++errors;
            }
        }
    }
    // Both counts must be above zero: some damaged profiles have to get through the reader so that
    // their tables are exercised, and some damage has to be reported.
    EXPECT_GT(read, 0);
    EXPECT_GT(errors, 0);
}
