#include <gtest/gtest.h>

#include <QFileDialog>
#include <QSettings>
#include <QTest>
#include <QTranslator>
#include <functional>

#include "../libVelmFramework/VelmTranslationFile.h"
#include "DropForm.h"
#include "Preferences.h"
#include "ProfileLocations.h"
#include "Settings.h"
#include "TonalystDialogs.h"
#include "TonalystTestSupport.h"

namespace PreferencesTestLocal {

// Each test starts with the given translation files, the preferences below and an empty store,
// and puts the folder and the preferences back afterwards.
class PreferencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        savedFolder_ = ProfileLocations::instance().translationsFolder;
        saved_ = MiscSettings::instance();
        ProfileLocations::instance().translationsFolder = scratch_.path(QStringLiteral("translations"));
        QDir().mkpath(ProfileLocations::instance().translationsFolder);
        MiscSettings& misc = MiscSettings::instance();
        misc.languageCode = QStringLiteral("en");
        misc.profileStorage = 0;
        misc.profileStoragePath.clear();
        misc.v4 = false;
        misc.defaultRI = 1;
        clearStore();
    }
    void TearDown() override
    {
        if (translator_) {
            QCoreApplication::removeTranslator(translator_.get());
            translator_.reset();
        }
        ProfileLocations::instance().translationsFolder = savedFolder_;
        MiscSettings::instance() = saved_;
        clearStore();
    }
    static void clearStore()
    {
        QSettings store;
        store.clear();
        store.sync();
    }
    void translationFiles(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            scratch_.write(QStringLiteral("translations/") + QString::fromLatin1(name), "not read");
    }
    // Installs a translation of the German notice.
    void germanNotice(const QString& text)
    {
        const QString file = scratch_.write(QStringLiteral("notice.qm"), velmTranslationFile("Preferences", "Change Language Text German", text));
        translator_ = std::make_unique<QTranslator>();
        ASSERT_TRUE(translator_->load(file));
        QCoreApplication::installTranslator(translator_.get());
    }
    static QStringList entries(const QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Presses OK and returns the message boxes it showed.
    static QStringList pressOK(Preferences& dialog)
    {
        QStringList boxes;
        TonalystBoxAnswerer answerer(boxes);
        dialog.pushButtonOK->click();
        return boxes;
    }

    TonalystScratch scratch_;

private:
    QString savedFolder_;
    MiscSettings saved_;
    std::unique_ptr<QTranslator> translator_;
};

// Presses "..." and lets answer handle the folder chooser it opens.
void chooseFolder(Preferences& dialog, const std::function<void(QFileDialog*)>& answer)
{
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&answer, &timer] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            timer.stop();
            answer(chooser);
        }
    });
    timer.start(20);
    dialog.pushButtonCustomFolder->click();
}

}  // namespace PreferencesTestLocal

using PreferencesTestLocal::PreferencesTest;

TEST_F(PreferencesTest, FormShowsItsGroupsIntentsAndFixedHeight)
{
    Preferences dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("PreferencesBase"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(dialog.height(), 369);
    EXPECT_EQ(dialog.minimumHeight(), 369);
    EXPECT_EQ(dialog.maximumHeight(), 369);
    EXPECT_EQ(entries(dialog.comboBoxDefaultRI),
              (QStringList{QStringLiteral("Perceptual"), QStringLiteral("Relative colorimetric"), QStringLiteral("Saturation"),
                           QStringLiteral("Absolute colorimetric")}));
    EXPECT_EQ(dialog.comboBoxDefaultRI->currentIndex(), 1);
    EXPECT_EQ(dialog.radioButtonUserFolder->text(), QStringLiteral("User profiles folder"));
    EXPECT_FALSE(dialog.radioButtonUserFolder->isEnabled());
    EXPECT_TRUE(dialog.radioButtonComputerFolder->isChecked());
    EXPECT_EQ(dialog.pushButtonCustomFolder->maximumWidth(), 25);
    EXPECT_TRUE(dialog.pushButtonOK->isDefault());
    EXPECT_FALSE(dialog.checkBoxV4Profile->isChecked());
    EXPECT_EQ(dialog.languageNames.value(QStringLiteral("jp")), QStringLiteral("Japanese"));
    EXPECT_EQ(dialog.languageNames.size(), 8);
    // Rebuilding the texts replaces the intents rather than adding to them.
    dialog.retranslateUi(&dialog);
    EXPECT_EQ(dialog.comboBoxDefaultRI->count(), 4);
}

TEST_F(PreferencesTest, WithoutTranslationFilesTheListIsEmptyAndOKKeepsTheLanguage)
{
    MiscSettings::instance().languageCode = QStringLiteral("de");
    VelmDebugCapture debug;
    Preferences dialog(nullptr);
    EXPECT_EQ(dialog.comboBoxLanguage->count(), 0);
    EXPECT_TRUE(debug.messages().contains(
        QStringLiteral("failed to find translation file for language setting 'German', using english")));
    // Without a translation the notices are their source texts, with nothing to fill in.
    EXPECT_EQ(debug.messages().filter(QStringLiteral("QString::arg")), QStringList());
    EXPECT_EQ(dialog.languageNotices.value(QStringLiteral("zh")), QStringLiteral("Change Language Text Chinese"));
    EXPECT_EQ(pressOK(dialog), QStringList());
    EXPECT_EQ(MiscSettings::instance().languageCode, QStringLiteral("de"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(PreferencesTest, EntriesComeFromMatchingFileNamesInNameOrder)
{
    translationFiles({"tonalyst_pt.qm", "tonalyst_en.qm", "TONALYST_de.qm", "other_fr.qm", "tonalyst_.qm"});
    QDir().mkpath(scratch_.path(QStringLiteral("translations/tonalyst_it.qm")));
    VelmDebugCapture debug;
    Preferences dialog(nullptr);
    EXPECT_EQ(entries(dialog.comboBoxLanguage), (QStringList{QStringLiteral("English"), QStringLiteral("pt")}));
    EXPECT_EQ(dialog.comboBoxLanguage->currentText(), QStringLiteral("English"));
    // The filter took the upper-case name; the expression gave it no entry.
    EXPECT_TRUE(debug.messages().contains(QStringLiteral("language entry: 'TONALYST_de.qm'")));
    EXPECT_FALSE(debug.messages().contains(QStringLiteral("language entry: 'tonalyst_it.qm'")));

    dialog.comboBoxLanguage->setCurrentIndex(1);
    EXPECT_EQ(pressOK(dialog), QStringList());
    EXPECT_EQ(MiscSettings::instance().languageCode, QStringLiteral("en"));
}

TEST_F(PreferencesTest, StoredLanguageWithoutItsFileOrOutsideTheTableShowsEnglishAndIsKept)
{
    translationFiles({"tonalyst_en.qm", "tonalyst_fr.qm"});
    const struct {
        const char* code;
        bool unknown;
        const char* shownName;
    } cases[] = {{"de", false, "German"}, {"xx", true, ""}};
    for (const auto& c : cases) {
        MiscSettings::instance().languageCode = QString::fromLatin1(c.code);
        VelmDebugCapture debug;
        Preferences dialog(nullptr);
        EXPECT_EQ(dialog.comboBoxLanguage->currentText(), QStringLiteral("English")) << c.code;
        EXPECT_TRUE(debug.messages().contains(QStringLiteral("failed to find translation file for language setting '") +
                                              QString::fromLatin1(c.shownName) + QStringLiteral("', using english")))
            << c.code;
        EXPECT_EQ(debug.messages().contains(QStringLiteral("language code 'xx' unknown, please add to preferences.")), c.unknown);
        EXPECT_EQ(pressOK(dialog), QStringList()) << c.code;
        EXPECT_EQ(MiscSettings::instance().languageCode, QString::fromLatin1(c.code));
    }
}

TEST_F(PreferencesTest, ChoosingAnotherLanguageShowsItsNoticeOnce)
{
    translationFiles({"tonalyst_en.qm", "tonalyst_de.qm"});
    germanNotice(QStringLiteral("%1 %2: Deutsch ab dem nächsten Start"));
    {
        Preferences dialog(nullptr);
        ASSERT_EQ(entries(dialog.comboBoxLanguage), (QStringList{QStringLiteral("German"), QStringLiteral("English")}));
        EXPECT_EQ(dialog.comboBoxLanguage->currentText(), QStringLiteral("English"));
        dialog.comboBoxLanguage->setCurrentIndex(0);
        EXPECT_EQ(pressOK(dialog), QStringList(QStringLiteral("Tonalyst|Velmora Tonalyst: Deutsch ab dem nächsten Start|OK")));
        EXPECT_EQ(MiscSettings::instance().languageCode, QStringLiteral("de"));
    }
    {
        // The current language again: no notice.
        Preferences dialog(nullptr);
        EXPECT_EQ(dialog.comboBoxLanguage->currentText(), QStringLiteral("German"));
        EXPECT_EQ(pressOK(dialog), QStringList());
    }
    {
        // Cancel after a choice: nothing is written and nothing is said.
        Preferences dialog(nullptr);
        dialog.comboBoxLanguage->setCurrentIndex(1);
        QStringList boxes;
        TonalystBoxAnswerer answerer(boxes);
        dialog.pushButtonCancel->click();
        EXPECT_EQ(boxes, QStringList());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(MiscSettings::instance().languageCode, QStringLiteral("de"));
    }
}

TEST_F(PreferencesTest, UserStorageIsShownDisabledAndStoredAsTheComputersFolder)
{
    MiscSettings::instance().profileStorage = 1;
    MiscSettings::instance().profileStoragePath = QStringLiteral("/kept");
    Preferences dialog(nullptr);
    EXPECT_TRUE(dialog.radioButtonUserFolder->isChecked());
    EXPECT_FALSE(dialog.radioButtonUserFolder->isEnabled());
    EXPECT_FALSE(dialog.lineEditCustomFolder->isEnabled());
    VelmDebugCapture debug;
    pressOK(dialog);
    EXPECT_TRUE(debug.messages().contains(QStringLiteral("settings contain unknown profile storage 1")));
    EXPECT_EQ(MiscSettings::instance().profileStorage, 0);
    EXPECT_EQ(MiscSettings::instance().profileStoragePath, QStringLiteral("/kept"));
}

TEST_F(PreferencesTest, OKSavesTheFiveValuesAndAnIntentOutsideTheListBecomesTheFirst)
{
    MiscSettings::instance().defaultRI = 7;
    MiscSettings::instance().profileStorage = 2;
    MiscSettings::instance().profileStoragePath = QStringLiteral("/old");
    Preferences dialog(nullptr);
    EXPECT_TRUE(dialog.radioButtonCustomFolder->isChecked());
    EXPECT_EQ(dialog.lineEditCustomFolder->text(), QStringLiteral("/old"));
    EXPECT_EQ(dialog.comboBoxDefaultRI->currentIndex(), -1);
    dialog.lineEditCustomFolder->clear();
    dialog.checkBoxV4Profile->setChecked(true);
    pressOK(dialog);
    const MiscSettings& misc = MiscSettings::instance();
    EXPECT_EQ(misc.profileStorage, 2);
    EXPECT_EQ(misc.profileStoragePath, QString());
    EXPECT_TRUE(misc.v4);
    EXPECT_EQ(misc.defaultRI, 0);

    QSettings store;
    EXPECT_EQ(store.value(QStringLiteral("languageCode")).toString(), QStringLiteral("en"));
    EXPECT_EQ(store.value(QStringLiteral("profileStorage")).toInt(), 2);
    EXPECT_EQ(store.value(QStringLiteral("profileStoragePath")).toString(), QString());
    EXPECT_TRUE(store.contains(QStringLiteral("profileStoragePath")));
    EXPECT_TRUE(store.value(QStringLiteral("v4")).toBool());
    EXPECT_EQ(store.value(QStringLiteral("defaultRI")).toInt(), 0);
}

TEST_F(PreferencesTest, FolderFieldFollowsTheCustomChoiceAndACancelledChooserKeepsIt)
{
    Preferences dialog(nullptr);
    dialog.show();
    const struct {
        QRadioButton* button;
        bool enabled;
    } clicks[] = {{dialog.radioButtonCustomFolder, true}, {dialog.radioButtonComputerFolder, false},
                  {dialog.radioButtonCustomFolder, true}};
    for (const auto& c : clicks) {
        c.button->click();
        EXPECT_EQ(dialog.lineEditCustomFolder->isEnabled(), c.enabled) << c.button->objectName().toStdString();
        EXPECT_EQ(dialog.pushButtonCustomFolder->isEnabled(), c.enabled) << c.button->objectName().toStdString();
    }

    dialog.lineEditCustomFolder->setText(QStringLiteral("/typed"));
    QString title;
    PreferencesTestLocal::chooseFolder(dialog, [&title](QFileDialog* chooser) {
        title = chooser->windowTitle();
        chooser->reject();
    });
    EXPECT_EQ(title, QStringLiteral("Select directory"));
    EXPECT_EQ(dialog.lineEditCustomFolder->text(), QStringLiteral("/typed"));

    const QString chosen = scratch_.path(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    PreferencesTestLocal::chooseFolder(dialog, [&chosen](QFileDialog* chooser) {
        chooser->setDirectory(chosen);
        static_cast<QDialog*>(chooser)->accept();
    });
    EXPECT_EQ(QDir::cleanPath(dialog.lineEditCustomFolder->text()), chosen);
}

TEST_F(PreferencesTest, CtrlPInTheMainWindowOpensTheDialog)
{
    DropForm form(false);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QString seen;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&seen] {
        if (auto* dialog = qobject_cast<Preferences*>(QApplication::activeModalWidget())) {
            seen = dialog->windowTitle();
            dialog->reject();
        }
    });
    close.start(20);
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    QElapsedTimer clock;
    clock.start();
    while (seen.isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(seen, QStringLiteral("Preferences"));
}

TEST(PreferencesTranslations, ShippedFilesWordEveryNoticeWithVendorAndProduct)
{
    for (const char* language : {"en", "de"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(velmBuiltFile("Resources/tonalyst_") + QString::fromLatin1(language) + QStringLiteral(".qm")))
            << language;
        for (const char* name : {"English", "German", "French", "Italian", "Spanish", "Russian", "Japanese", "Chinese"}) {
            const QByteArray source = QByteArray("Change Language Text ") + name;
            const QString notice = translator.translate("Preferences", source.constData());
            EXPECT_FALSE(notice.isEmpty()) << language << ' ' << name;
            EXPECT_TRUE(notice.contains(QStringLiteral("%1 %2 "))) << language << ' ' << notice.toStdString();
        }
        EXPECT_FALSE(translator.translate("Preferences", "German").isEmpty()) << language;
    }
    QTranslator german;
    ASSERT_TRUE(german.load(velmBuiltFile("Resources/tonalyst_de.qm")));
    EXPECT_EQ(german.translate("Preferences", "German"), QStringLiteral("Deutsch"));
    EXPECT_EQ(german.translate("Preferences", "Change Language Text German"),
              QStringLiteral("%1 %2 erscheint ab dem nächsten Start auf Deutsch."));
}
