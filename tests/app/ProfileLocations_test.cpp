#include <gtest/gtest.h>

#include <QSettings>
#include <QStandardPaths>

#include "ApplicationPaths.h"
#include "ProfileLocations.h"
#include "Settings.h"
#include "TonalystTestSupport.h"

namespace {

TEST(ProfileLocations, FoldersFollowTheStoredLanguageAndTheColourFolder)
{
    {
        QSettings store;
        store.clear();
        store.setValue(QStringLiteral("languageCode"), QString());
        store.setValue(QStringLiteral("defaultRI"), 1);
    }
    MiscSettings::instance().defaultRI = 2;  // changed but never saved
    VelmDebugCapture capture;
    const ProfileLocations locations;
    EXPECT_TRUE(VelmDebugCapture::messages().contains(QStringLiteral("Language from preferences: ")));
    EXPECT_TRUE(VelmDebugCapture::messages().contains(QStringLiteral("failed to restore global settings")));
    EXPECT_EQ(MiscSettings::instance().defaultRI, 1);

    const QString support = ApplicationPaths::instance().supportPath_;
    EXPECT_EQ(locations.settingsFolder, support + QStringLiteral("/profSettings/en"));
    EXPECT_EQ(locations.translationsFolder, support + QStringLiteral("/."));
    const QString colour = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/icc");
    EXPECT_EQ(locations.userProfilesFolder, colour);
    EXPECT_EQ(locations.systemProfilesFolder, locations.userProfilesFolder);
    EXPECT_TRUE(QFileInfo(colour).isDir());
    EXPECT_TRUE(VelmDebugCapture::messages().contains(QStringLiteral("Profiles: user path = '") + colour + QStringLiteral("'")));
    QSettings().clear();
}

TEST(ProfileLocations, StoredLanguageNamesTheSettingsFolder)
{
    {
        QSettings store;
        store.clear();
        store.setValue(QStringLiteral("languageCode"), QStringLiteral("fr"));
    }
    const ProfileLocations locations;
    EXPECT_TRUE(locations.settingsFolder.endsWith(QStringLiteral("/profSettings/fr")));
    EXPECT_EQ(&ProfileLocations::instance(), &ProfileLocations::instance());
    QSettings().clear();
}

}  // namespace
