/*
 * Checks the helpers that carry data between the exporter and its callers: sample callbacks turned
 * into matrices and back, handles holding a counted reference, copied file specs and a shared text
 * for the last save error. The sample source encodes index and channel in its values and counts
 * its calls, so a test can tell both where a number came from and whether reading stopped in time.
 * The handle tests follow reference counts step by step, and the order of their releases matters.
 * The last test lets several threads write and read the shared text at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLObject.h"
#include "HLData/HLDataBase.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/HLExportFrame.h"

namespace {

// Samples whose channels tell index and channel apart; fails at failAt, counts the calls.
struct ExportFrameSamples {
    // Sample indices start at 0, so -1 matches none and the source does not fail.
    int32_t failAt = -1;
    int32_t calls = 0;
};

// Returns 0 on success and another value on failure. It fills 36 values whatever the colour type,
// so the caller's buffer must have room for that many; sample 2, channel 3 gives 203.
int32_t ExportFrameGetSample(int32_t index, double* values, void* user)
{
    auto* samples = static_cast<ExportFrameSamples*>(user);
    ++samples->calls;
    if (index == samples->failAt)
        return 1;
    for (int32_t c = 0; c < 36; ++c)
        values[c] = index * 100 + c;
    return 0;
}

}  // namespace

TEST(HLExportFrame, DataSetBecomesOneColumnPerSample)
{
    ExportFrameSamples samples;
    // The data set stores only a pointer to samples, which must therefore outlive it.
    const HLVectorDataSet dataSet{HLColorTypes::kCMYK, &ExportFrameGetSample, &samples};
    const HLMatrix m = HLDataSetToMatrix(3, &dataSet);
    ASSERT_EQ(m.GetHeight(), 4);
    ASSERT_EQ(m.GetWidth(), 3);
    EXPECT_EQ(m.GetColorType(), HLColorTypes::kCMYK);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(c, i), i * 100 + c);

    // And back: a data set reading the matrix gives the same columns.
    const HLVectorDataSet back = HLMatrixToDataSet(m);
    EXPECT_EQ(back.colorType, HLColorTypes::kCMYK);
    const HLMatrix again = HLDataSetToMatrix(3, &back);
    ASSERT_EQ(again.GetWidth(), 3);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(again.Get(c, i), m.Get(c, i));
}

TEST(HLExportFrame, NothingToReadGivesAnEmptyMatrix)
{
    ExportFrameSamples samples;
    const HLVectorDataSet dataSet{HLColorTypes::kLab, &ExportFrameGetSample, &samples};
    const HLVectorDataSet noCallback{HLColorTypes::kLab, nullptr, &samples};
    // Covers a zero count, a negative count, a missing callback and a missing data set. They give
    // an empty matrix and raise no error, and the count below shows that no sample was fetched.
    for (const HLMatrix& m : {HLDataSetToMatrix(0, &dataSet), HLDataSetToMatrix(-5, &dataSet),
                              HLDataSetToMatrix(4, &noCallback), HLDataSetToMatrix(4, nullptr)}) {
        EXPECT_EQ(m.GetHeight(), 0);
        EXPECT_EQ(m.GetWidth(), 0);
    }
    EXPECT_EQ(samples.calls, 0);
    const HLVectorDataSet empty = HLMatrixToDataSet(HLMatrix());
    EXPECT_EQ(empty.colorType, 0u);
    EXPECT_EQ(empty.getSample, nullptr);
    EXPECT_EQ(empty.user, nullptr);
}

TEST(HLExportFrame, TooManyChannelsOrAFailingSampleIsADimensionMismatch)
{
    ExportFrameSamples samples;
    // One channel more than the 36 values that the callback's buffer holds.
    const HLColorType wide = HLColorTypeForChannels(37);
    ASSERT_EQ(HLColorTypeChannels(wide), 37);
    const HLVectorDataSet wideSet{wide, &ExportFrameGetSample, &samples};
    EXPECT_EQ(Raised([&] { HLDataSetToMatrix(2, &wideSet); }).GetCode(), DimMismatch);
    // The width is refused before the first call, so nothing is written past the buffer.
    EXPECT_EQ(samples.calls, 0);

    const HLColorType widest = HLColorTypeForChannels(36);
    const HLVectorDataSet widestSet{widest, &ExportFrameGetSample, &samples};
    // Exactly 36 channels still fit: the last channel of sample 1 is 1 * 100 + 35 = 135.
    EXPECT_EQ(HLDataSetToMatrix(2, &widestSet).Get(35, 1), 135);

    ExportFrameSamples failing;
    failing.failAt = 2;
    const HLVectorDataSet failingSet{HLColorTypes::kRGB, &ExportFrameGetSample, &failing};
    // A matrix with known content shows that a failing read leaves the target of the assignment
    // untouched, because the error is raised before anything is assigned.
    HLMatrix kept(1, 1, HLColorTypes::kGray);
    kept.GetRef(0, 0) = 7;
    EXPECT_EQ(Raised([&] { kept = HLDataSetToMatrix(5, &failingSet); }).GetCode(), DimMismatch);
    // Samples 0, 1 and 2 were asked for; after the failure at 2 the remaining two are not.
    EXPECT_EQ(failing.calls, 3);
    EXPECT_EQ(kept.GetWidth(), 1);
    EXPECT_EQ(kept.Get(0, 0), 7);
}

TEST(HLExportFrame, MatrixSampleCallbackRefusesWhatItCannotRead)
{
    HLMatrix m(2, 2, HLColorTypes::kGray);
    double values[36] = {};
    EXPECT_EQ(HLMatrixSampleCallback(0, values, nullptr), ArgErr);
    // The matrix has two columns, so 0 and 1 are valid and 2 is the first index past the end.
    EXPECT_EQ(HLMatrixSampleCallback(2, values, &m), ArgErr);
    EXPECT_EQ(HLMatrixSampleCallback(-1, values, &m), ArgErr);
}

TEST(HLExportFrame, HandleHoldsOneReferenceAndUnwrapsByClassName)
{
    auto* db = new HLDataBase();
    // With false the handle adds a reference of its own, so the count goes from 1 to 2 and the
    // caller keeps the first one.
    HLSMXTrafo* handle = HLNewSMXTrafo(db, false);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(db->GetRefCount(), 2);
    EXPECT_EQ(HLUnwrapSMXTrafo(handle, "HLDataBase"), db);
    // A base class name matches too, an unrelated class gives null, and a null name skips the
    // check. The pointer comes back without a new reference, as the unchanged count below shows.
    EXPECT_EQ(HLUnwrapSMXTrafo(handle, "HLObject"), db);
    EXPECT_EQ(HLUnwrapSMXTrafo(handle, "HLTrafo"), nullptr);
    EXPECT_EQ(HLUnwrapSMXTrafo(handle, nullptr), db);
    EXPECT_EQ(HLUnwrapSMXTrafo(nullptr, "HLDataBase"), nullptr);
    EXPECT_EQ(db->GetRefCount(), 2);

    // Replacing in place: the new object gains the holder's reference, the old one loses it.
    auto* other = new HLDataBase();
    // With true the handle takes over the caller's only reference, so the count of other stays 1,
    // while db drops from 2 to 1.
    handle->SetObject(other, true);
    EXPECT_EQ(handle->GetObject(), other);
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(db->GetRefCount(), 1);
    // This extra reference keeps other alive when the handle is deleted, so its count can still be
    // read.
    other->AddRef();
    delete handle;
    EXPECT_EQ(other->GetRefCount(), 1);
    other->Release();
    db->Release();

    EXPECT_EQ(HLNewSMXTrafo(nullptr, true), nullptr);
    HLSMXTrafo empty(nullptr, false);
    EXPECT_EQ(HLUnwrapSMXTrafo(&empty, "HLDataBase"), nullptr);
}

TEST(HLExportFrame, ReleasingAnOverReleasedObjectReportsInsteadOfRaising)
{
    // An object whose count something else already took below 1.
    struct ExportFrameOverReleased : HLObject {
        int32_t GetRefCount() const override { return 0; }
        // Only counts the call. The object lives on the stack and must not be deleted.
        int32_t Release() override { return ++releases, 0; }
        int32_t releases = 0;
    } object;
    auto* handle = new HLSMXTrafo(&object, true);
    const int32_t before = object.releases;
    // Capturing has to start before the delete, whose destructor writes the message.
    CaptureDebugOutput debug;
    delete handle;
    EXPECT_EQ(object.releases, before);
    ASSERT_EQ(debug.lines.size(), 1u);
    EXPECT_NE(debug.lines[0].find("already released"), std::string::npos);
}

TEST(HLExportFrame, CopiedFileSpecKeepsTheWholePathAndNoFolder)
{
    const std::string longName(1500, 'n');
    HLFileSpec caller(("/tmp/" + longName + ".icc").c_str());
    HLFileSpec copy = HLCopyFileSpec(caller);
    EXPECT_EQ(copy.GetPath(), caller.GetPath());
    // Five characters of "/tmp/", 1500 of the name and four of ".icc" make 1509.
    EXPECT_EQ(copy.GetPath().GetLength(), 1509);
    copy.SetExtension("icm");
    EXPECT_EQ(caller.GetExtension(), "icc");
}

TEST(HLExportFrame, LastSaveErrorIsCutAndSharedUnderItsLock)
{
    HLSetLastSaveError("Error=3 (ArgErr, 12)");
    EXPECT_EQ(HLGetLastSaveError(), "Error=3 (ArgErr, 12)");
    const std::string longText(2000, 'e');
    HLSetLastSaveError(longText.c_str());
    // The text of 2000 characters is cut to 1023.
    EXPECT_EQ(HLGetLastSaveError().GetLength(), 1023);
    // A text cut keeps its start and its end, the cause after a long path, and whole characters.
    const std::string name = "/\xC3\xA9t\xC3\xA9.icc";
    const std::string path = "/" + std::string(3000, 'd') + name;
    const std::string start = "Error=12 (FileNotOpen (for writing, errno=36): ", end = ": File name too long, 417)";
    HLSetLastSaveError((start + path + end).c_str());
    const std::string kept(HLGetLastSaveError().GetCString());
    EXPECT_EQ(kept.size(), 1023u);
    // rfind with position 0 matches only at the very start, so this tests for a prefix.
    EXPECT_EQ(kept.rfind(start + "/ddd", 0), 0u) << kept;
    EXPECT_NE(kept.find("ddd...ddd"), std::string::npos) << kept;
    // The tail has to keep the file name with its two-byte characters and the cause after it; the
    // loss falls on the run of d in the middle.
    EXPECT_EQ(kept.substr(kept.size() - end.size() - name.size()), name + end) << kept;
    std::string accents;
    for (int32_t i = 0; i < 1000; ++i)
        accents += "\xC3\xA9";
    // The leading x shifts the two-byte characters to odd offsets, so a cut at a plain byte count
    // can land inside one.
    HLSetLastSaveError(("x" + accents + "x").c_str());
    EXPECT_EQ(HLGetLastSaveError().CountUTF8Errors(), 0);
    // Keeping whole characters may cost a byte on either side of the cut, so up to two fewer than
    // 1023 are accepted.
    EXPECT_GE(HLGetLastSaveError().GetLength(), 1021);

    std::vector<std::thread> writers;
    for (int32_t t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            // Length and letter belong together: writer 2 stores 102 times c. A text with the
            // length of one writer and letters of another would give itself away.
            const std::string text(100 + t, static_cast<char>('a' + t));
            for (int32_t i = 0; i < 2000; ++i) {
                HLSetLastSaveError(text.c_str());
                const HLString seen = HLGetLastSaveError();
                // Never a mixture of two writers' texts.
                const char first = seen.GetAt(0);
                ASSERT_EQ(seen.GetLength(), 100 + (first - 'a'));
                // Erasing the letter just seen leaves the other three, none of which may occur.
                // The text may come from any of the writers, so the test does not expect its own.
                ASSERT_EQ(seen.FindOneOf(std::string("abcd").erase(first - 'a', 1).c_str()), -1);
            }
        });
    }
    for (std::thread& w : writers)
        w.join();
    // Null clears the text. The threads are joined by now, so none can set it again before the
    // check.
    HLSetLastSaveError(nullptr);
    EXPECT_EQ(HLGetLastSaveError(), "");
}
