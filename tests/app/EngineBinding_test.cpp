#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QLibrary>

#include <cstdio>
#include <cstdlib>

#include "EngineBinding.h"
#include "TonalystTestSupport.h"

namespace EngineBindingTestLocal {

QString engineFolder(const char* variant)
{
    return QStringLiteral(TONALYST_TEST_ENGINE_DIR "/") + QLatin1String(variant);
}

// The binding lasts for the process, so one walk takes the whole sequence.
void walkTheBindingSequence()
{
    const QString separator = QDir::separator();
    TonalystScratch empty;
    EXPECT_FALSE(bindEngineLibrary(empty.path(), separator, QStringLiteral("vmProfiler")));
    // All names but HLDoTrafo: refused, and no function stays usable.
    EXPECT_FALSE(bindEngineLibrary(engineFolder("without-dotrafo"), separator, QStringLiteral("vmProfiler")));
    EXPECT_EQ(engine().HLNewFileSpecRef, nullptr);
    EXPECT_EQ(engine().HLReadProfile, nullptr);
    EXPECT_TRUE(boundEngineFile().isEmpty());
    EXPECT_TRUE(engineVersionText().isEmpty());

    ASSERT_TRUE(bindEngineLibrary(engineFolder("alternative"), separator, QStringLiteral("profiler")));
    const QString bound = boundEngineFile();
    EXPECT_TRUE(bound.endsWith(QStringLiteral("/alternative/libprofiler.so"))) << bound.toStdString();
    const EngineFunctions& f = engine();
    for (const auto* pointer : {reinterpret_cast<const void*>(f.HLNewFileSpecRef), reinterpret_cast<const void*>(f.HLDoTrafo),
                                reinterpret_cast<const void*>(f.HLGetTrafoDstType), reinterpret_cast<const void*>(f.HLReadProfile)})
        EXPECT_NE(pointer, nullptr);

    // The pointers reach the library's own functions.
    QLibrary library(bound);
    auto setVersion = reinterpret_cast<void (*)(const char*)>(library.resolve("TestEngine_setVersion"));
    ASSERT_NE(setVersion, nullptr);
    setVersion("Engine 9.1 build 42");
    EXPECT_EQ(engineVersionText(), QStringLiteral("Engine 9.1 build 42"));
    HLFileSpecRef spec = f.HLNewFileSpecRef();
    EXPECT_EQ(f.HLName2FileSpec(spec, "/tmp/out.icm"), spec);
    char name[64] = {};
    f.HLFileSpec2FullName(spec, name, sizeof name);
    EXPECT_STREQ(name, "/tmp/out.icm");
    f.HLFreeFileSpecRef(spec);

    // Later calls load nothing, whatever they name.
    EXPECT_TRUE(bindEngineLibrary(empty.path(), separator, QStringLiteral("missing")));
    EXPECT_TRUE(bindEngineLibrary(engineFolder("full"), separator, QStringLiteral("vmProfiler")));
    EXPECT_EQ(boundEngineFile(), bound);
    EXPECT_EQ(&engine(), &f);
}

// Walks the sequence and ends the process: 0 when every check held, else 1 with the failed
// checks on standard error.
[[noreturn]] void walkAndExit()
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        walkTheBindingSequence();
    }
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "", result.line_number(),
                     result.message());
    }
    std::fflush(stderr);
    std::exit(results.size() == 0 ? 0 : 1);
}

}  // namespace EngineBindingTestLocal

// The other tests of this program bind the stand-in engine for their process, so the walk runs in
// a fresh run of the program, where nothing is bound yet; a failed walk shows its checks.
TEST(EngineBindingTest, RefusesIncompleteLibrariesBindsOnceAndStaysBound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EngineBindingTestLocal::walkAndExit(), testing::ExitedWithCode(0), "");
}
