#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStandardPaths>

#include "ApplicationPaths.h"
#include "TonalystTestSupport.h"
#include "VMStyle.h"

namespace {

TEST(ApplicationPaths, NormalizeFolderUsesSlashesAndOneTrailingSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Data", "C:/Data/"}, {"C:/Data/", "C:/Data/"}, {"", ""}, {"/a\\b/", "/a/b/"}, {"x", "x/"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ApplicationPaths::normalizeFolder(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    EXPECT_TRUE(ApplicationPaths::normalizeFolder(QString()).isEmpty());
}

TEST(ApplicationPaths, InitTakesTheFoldersFromTheEnvironment)
{
    TonalystScratch scratch;
    TonalystEnv data("XDG_DATA_HOME", scratch.path(QStringLiteral("data")));
    TonalystEnv documents("XDG_DOCUMENTS_DIR", scratch.path(QStringLiteral("Docs")));
    TonalystEnv config("XDG_CONFIG_HOME", scratch.path(QStringLiteral("config")));
    const ApplicationPaths paths;
    EXPECT_EQ(paths.appPath_, QCoreApplication::applicationDirPath());
    EXPECT_EQ(paths.exePath_, paths.appPath_);
    EXPECT_EQ(paths.supportPath_, paths.appPath_ + QStringLiteral("/Resources"));
    EXPECT_EQ(paths.userProfilesPath_, scratch.path(QStringLiteral("data/icc")));
    EXPECT_EQ(paths.systemProfilesPath_, paths.userProfilesPath_);
    EXPECT_TRUE(QFileInfo(paths.userProfilesPath_).isDir());
    EXPECT_EQ(paths.documentsPath_, scratch.path(QStringLiteral("Docs/")));
    EXPECT_EQ(paths.preferencesPath_, scratch.path(QStringLiteral("config/")));
    EXPECT_EQ(paths.appDataPath_, paths.preferencesPath_);
    EXPECT_TRUE(paths.rootPath_.isEmpty());
    EXPECT_TRUE(paths.dataPath_.isEmpty());
}

TEST(ApplicationPaths, RelativeDocumentsVariableFallsBackToHome)
{
    TonalystEnv documents("XDG_DOCUMENTS_DIR", QStringLiteral("relative/Docs"));
    const ApplicationPaths paths;
    EXPECT_EQ(paths.documentsPath_, QDir::homePath() + QStringLiteral("/"));
}

TEST(ApplicationPaths, EnsureFolderCreatesLevelByLevelOnlyWhenAsked)
{
    TonalystScratch scratch;
    const QString target = scratch.path(QStringLiteral("one/two"));
    EXPECT_FALSE(ApplicationPaths::ensureFolder(target, false));
    EXPECT_FALSE(QFileInfo::exists(scratch.path(QStringLiteral("one"))));
    EXPECT_TRUE(ApplicationPaths::ensureFolder(target, true));
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(ApplicationPaths::ensureFolder(target, false));
    EXPECT_FALSE(ApplicationPaths::ensureFolder(QString(), true));
    // A file in the way cannot become a folder.
    scratch.write(QStringLiteral("file"), "x");
    EXPECT_FALSE(ApplicationPaths::ensureFolder(scratch.path(QStringLiteral("file/below")), true));
    EXPECT_EQ(ApplicationPaths::makeFolder(scratch.path(QStringLiteral("m/./n/../o/"))), scratch.path(QStringLiteral("m/o")));
    EXPECT_TRUE(QFileInfo(scratch.path(QStringLiteral("m/o"))).isDir());
}

TEST(ApplicationPaths, WorkingFoldersLieBelowTheDocumentsFolder)
{
    TonalystScratch scratch;
    TonalystEnv documents("XDG_DOCUMENTS_DIR", scratch.path(QStringLiteral("Docs")));
    ApplicationPaths paths;
    paths.setDataPath(QStringLiteral("reports/../data"));
    EXPECT_EQ(paths.dataPath_, scratch.path(QStringLiteral("Docs/data")));
    EXPECT_TRUE(QFileInfo(paths.dataPath_).isDir());
    EXPECT_FALSE(QFileInfo::exists(scratch.path(QStringLiteral("Docs/reports"))));
    paths.setReportsPath(scratch.path(QStringLiteral("elsewhere/rep")));
    EXPECT_EQ(paths.reportsPath_, scratch.path(QStringLiteral("elsewhere/rep")));
    paths.setReportsPath(QString());
    EXPECT_EQ(paths.reportsPath_, scratch.path(QStringLiteral("elsewhere/rep")));
    paths.setUserProfilesPath(QStringLiteral("C:\\Profiles"));
    EXPECT_EQ(paths.userProfilesPath_, QStringLiteral("C:/Profiles/"));
    paths.setLogPath(scratch.path(QStringLiteral("log/")));
    EXPECT_EQ(paths.logPath_, scratch.path(QStringLiteral("log")));
}

TEST(ApplicationPaths, DescribeListsFourteenLabelledFolders)
{
    ApplicationPaths paths;
    paths.customRootPath_ = QStringLiteral("/root");
    paths.supportPath_ = QStringLiteral("/app/Resources");
    paths.dataPath_ = QStringLiteral("/data");
    paths.systemProfilesPath_ = QStringLiteral("/icc");
    const QStringList lines = paths.describe().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 15);
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("customRootPath_    : /root"));
    EXPECT_EQ(lines[4], QStringLiteral("supportPath_       : /app/Resources"));
    EXPECT_EQ(lines[5], QStringLiteral("supportPicturePath : /app/Resources/pics"));
    EXPECT_EQ(lines[9], QStringLiteral("dataPath_          : /data"));
    EXPECT_EQ(lines[13], QStringLiteral("systemProfilesPath_: /icc"));
    const char* labels[] = {"rootPath_          : ", "appPath_           : ", "exePath_           : ",
                            "preferencesPath_   : ", "documentsPath_     : ", "reportsPath_       : ",
                            "dcjPath_           : ", "logPath_           : ", "userProfilesPath_  : "};
    const int at[] = {1, 2, 3, 6, 7, 8, 10, 11, 12};
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(lines[at[i]].startsWith(QString::fromLatin1(labels[i]))) << labels[i];
}

TEST(ApplicationPaths, FindPictureLooksInPicsThenOemThenResources)
{
    TonalystScratch scratch;
    ApplicationPaths paths;
    paths.supportPath_ = scratch.path(QStringLiteral("Resources"));
    const QString oem = scratch.write(QStringLiteral("Resources/pics_oem/logo.png"), "x");
    scratch.write(QStringLiteral("Resources/logo.png"), "x");
    EXPECT_EQ(paths.findPicture(QStringLiteral("logo.png")), oem);
    const QString pics = scratch.write(QStringLiteral("Resources/pics/logo.png"), "x");
    EXPECT_EQ(paths.findPicture(QStringLiteral("logo.png")), pics);
    EXPECT_TRUE(paths.findPicture(QStringLiteral("none.png")).isEmpty());
}

TEST(ApplicationPaths, ConfigureMakesTheMakersDocumentFolders)
{
    TonalystScratch scratch;
    TonalystEnv documents("XDG_DOCUMENTS_DIR", scratch.path(QStringLiteral("Docs")));
    const VMStyleValues saved = VMStyle::values();
    VMStyle::values().datapath = QStringLiteral("data");
    ApplicationPaths paths;
    EXPECT_TRUE(paths.configure());
    VMStyle::values() = saved;
    const QString documentsFolder = scratch.path(QStringLiteral("Docs/")) + VMStyle::vendor + QStringLiteral(" ") + VMStyle::product;
    EXPECT_EQ(paths.documentsPath_, documentsFolder);
    EXPECT_EQ(paths.logPath_, scratch.path(QStringLiteral("Docs")));
    EXPECT_EQ(paths.dataPath_, documentsFolder + QStringLiteral("/data"));
    EXPECT_TRUE(QFileInfo(paths.dataPath_).isDir());
    EXPECT_TRUE(paths.reportsPath_.isEmpty());
    EXPECT_EQ(paths.userSettingsPath_, documentsFolder + QStringLiteral("/UserSettings"));
    EXPECT_EQ(paths.dcjPath_, paths.supportPath_ + QStringLiteral("/dcj"));
    // The program's own folder keeps no trace of the test.
    QDir().rmdir(paths.dcjPath_);
    QDir().rmdir(paths.supportPath_);
}

}  // namespace
