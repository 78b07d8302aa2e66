#include <gtest/gtest.h>

#include <QComboBox>
#include <QSettings>

#include "Settings.h"
#include "TonalystTestSupport.h"

namespace {

// Every test starts from an empty application store.
class SettingsTest : public testing::Test
{
protected:
    void SetUp() override { clearStore(); }
    void TearDown() override { clearStore(); }
    static void clearStore()
    {
        QSettings store;
        store.clear();
        store.sync();
    }
    static void store(std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        QSettings settings;
        for (const auto& [key, value] : values)
            settings.setValue(QString::fromLatin1(key), value);
        settings.sync();
    }
};

TEST_F(SettingsTest, EmptyStoreRestoresTheDefaultsAndSaysSo)
{
    Settings settings;
    MiscSettings& misc = MiscSettings::instance();
    misc.profileStoragePath = QStringLiteral("kept");
    VelmDebugCapture capture;
    settings.restore(true);
    EXPECT_EQ(VelmDebugCapture::messages(),
              (QStringList{QStringLiteral("failed to restore misc settings"), QStringLiteral("failed to restore global settings")}));
    EXPECT_FALSE(misc.restore());
    EXPECT_EQ(misc.languageCode, QStringLiteral("de"));
    EXPECT_EQ(misc.profileStorage, 0);
    EXPECT_EQ(misc.profileStoragePath, QStringLiteral("kept"));
    // The version-4 and intent defaults follow the style values.
    EXPECT_TRUE(misc.v4);
    EXPECT_EQ(misc.defaultRI, 3);
    VelmDebugCapture::messages().clear();
    settings.restore(false);
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList{QStringLiteral("failed to restore misc settings")});
}

TEST_F(SettingsTest, SavedValuesComeBackAfterAReset)
{
    MiscSettings& misc = MiscSettings::instance();
    misc.languageCode = QStringLiteral("fr");
    misc.profileStorage = 2;
    misc.profileStoragePath = QStringLiteral("/custom");
    misc.v4 = false;
    misc.defaultRI = 1;
    EXPECT_TRUE(misc.save());
    MiscSettings saved;
    saved = misc;
    Settings settings;  // throws the unsaved state away
    EXPECT_EQ(misc.languageCode, QStringLiteral("de"));
    EXPECT_EQ(misc.profileStorage, 0);
    EXPECT_FALSE(misc == saved);
    VelmDebugCapture capture;
    settings.restore(true);
    EXPECT_TRUE(VelmDebugCapture::messages().isEmpty());
    EXPECT_TRUE(misc == saved);
    QSettings raw;
    EXPECT_EQ(raw.value(QStringLiteral("profileStorage")).toInt(), 2);
    EXPECT_EQ(raw.value(QStringLiteral("v4")).toString(), QStringLiteral("false"));
}

TEST_F(SettingsTest, UnknownProfileStorageBecomesTheComputerFolder)
{
    store({{"languageCode", QStringLiteral("it")}, {"profileStorage", 1}, {"v4", true}, {"defaultRI", 2}});
    Settings settings;
    VelmDebugCapture capture;
    EXPECT_TRUE(MiscSettings::instance().restore());
    EXPECT_EQ(VelmDebugCapture::messages(), QStringList{QStringLiteral("settings contain unknown profile storage 1")});
    EXPECT_EQ(MiscSettings::instance().profileStorage, 0);
    EXPECT_EQ(MiscSettings::instance().defaultRI, 2);
}

TEST_F(SettingsTest, CustomFolderIsReadOnlyForCustomStorage)
{
    store({{"languageCode", QStringLiteral("it")}, {"profileStorage", 0}, {"profileStoragePath", QStringLiteral("/stored")},
           {"v4", false}, {"defaultRI", 0}});
    Settings settings;
    MiscSettings& misc = MiscSettings::instance();
    EXPECT_TRUE(misc.restore());
    EXPECT_TRUE(misc.profileStoragePath.isEmpty());

    clearStore();
    store({{"languageCode", QStringLiteral("it")}, {"profileStorage", 2}, {"v4", false}, {"defaultRI", 0}});
    misc.profileStoragePath = QStringLiteral("/current");
    EXPECT_FALSE(misc.restore());
    EXPECT_EQ(misc.profileStorage, 2);
    EXPECT_EQ(misc.profileStoragePath, QStringLiteral("/current"));
}

TEST_F(SettingsTest, NonNumericIntentReadsAsZero)
{
    store({{"languageCode", QStringLiteral("")}, {"profileStorage", 0}, {"v4", QStringLiteral("true")},
           {"defaultRI", QStringLiteral("two")}});
    Settings settings;
    EXPECT_TRUE(MiscSettings::instance().restore());
    EXPECT_EQ(MiscSettings::instance().defaultRI, 0);
    EXPECT_TRUE(MiscSettings::instance().v4);
    EXPECT_TRUE(MiscSettings::instance().languageCode.isEmpty());
}

class ComboItems : public testing::Test
{
protected:
    void SetUp() override { box_.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B"), QStringLiteral("C")}); }
    QComboBox box_;
};

TEST_F(ComboItems, RemovingTheCurrentTextLeavesNoItemCurrent)
{
    box_.setCurrentIndex(1);
    EXPECT_TRUE(removeComboItem(&box_, QStringLiteral("B")));
    EXPECT_EQ(box_.count(), 2);
    EXPECT_EQ(box_.currentIndex(), -1);
    EXPECT_EQ(findComboItem(&box_, QStringLiteral("B")), -1);
}

TEST_F(ComboItems, RemovingEarlierItemsKeepsTheCurrentOne)
{
    box_.setCurrentIndex(3);
    EXPECT_TRUE(removeComboItem(&box_, QStringLiteral("B")));
    EXPECT_EQ(box_.currentText(), QStringLiteral("C"));
    EXPECT_EQ(box_.currentIndex(), 1);
    EXPECT_FALSE(removeComboItem(&box_, QStringLiteral("b")));
    EXPECT_FALSE(removeComboItem(nullptr, QStringLiteral("A")));
}

TEST_F(ComboItems, SelectAndFindCompareExactly)
{
    box_.setCurrentIndex(0);
    EXPECT_TRUE(selectComboItem(&box_, QStringLiteral("B")));
    EXPECT_EQ(box_.currentIndex(), 1);
    EXPECT_FALSE(selectComboItem(&box_, QStringLiteral("c")));
    EXPECT_EQ(box_.currentIndex(), 1);
    EXPECT_FALSE(selectComboItem(nullptr, QStringLiteral("A")));
    EXPECT_EQ(findComboItem(&box_, QStringLiteral("C")), 3);
    EXPECT_EQ(findComboItem(nullptr, QStringLiteral("C")), -1);
}

}  // namespace
