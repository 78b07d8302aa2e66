#include "Preferences.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "ProfileLocations.h"
#include "Settings.h"
#include "VMStyle.h"

namespace PreferencesLocal {

struct LanguageRow {
    const char* code;
    const char* name;
    const char* notice;
};

constexpr LanguageRow languages[] = {
    {"en", QT_TRANSLATE_NOOP("Preferences", "English"), QT_TRANSLATE_NOOP("Preferences", "Change Language Text English")},
    {"de", QT_TRANSLATE_NOOP("Preferences", "German"), QT_TRANSLATE_NOOP("Preferences", "Change Language Text German")},
    {"fr", QT_TRANSLATE_NOOP("Preferences", "French"), QT_TRANSLATE_NOOP("Preferences", "Change Language Text French")},
    {"it", QT_TRANSLATE_NOOP("Preferences", "Italian"), QT_TRANSLATE_NOOP("Preferences", "Change Language Text Italian")},
    {"es", QT_TRANSLATE_NOOP("Preferences", "Spanish"), QT_TRANSLATE_NOOP("Preferences", "Change Language Text Spanish")},
    {"ru", QT_TRANSLATE_NOOP("Preferences", "Russian"), QT_TRANSLATE_NOOP("Preferences", "Change Language Text Russian")},
    {"jp", QT_TRANSLATE_NOOP("Preferences", "Japanese"), QT_TRANSLATE_NOOP("Preferences", "Change Language Text Japanese")},
    {"zh", QT_TRANSLATE_NOOP("Preferences", "Chinese"), QT_TRANSLATE_NOOP("Preferences", "Change Language Text Chinese")},
};

QString tr(const char* text)
{
    return QCoreApplication::translate("Preferences", text);
}

// The notice with vendor and product filled in. Without a translation the notice is its source
// text, which has no placeholders to fill.
QString languageNotice(const char* source)
{
    const QString text = tr(source);
    if (!text.contains(QLatin1String("%1")) || !text.contains(QLatin1String("%2")))
        return text;
    return text.arg(VMStyle::vendor, VMStyle::product);
}

}  // namespace PreferencesLocal

Preferences::Preferences(Settings*, QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    setupUi(this);
    fillLanguageList();
    loadFromSettings();
    radioButtonUserFolder->setEnabled(false);
    for (QRadioButton* button : {radioButtonUserFolder, radioButtonComputerFolder, radioButtonCustomFolder})
        connect(button, &QRadioButton::clicked, this, &Preferences::DoReactToToggle);
    connect(pushButtonCustomFolder, &QPushButton::clicked, this, &Preferences::DoOpenDirDialog);
    setFixedHeight(height());
    pushButtonCustomFolder->setMaximumWidth(25);
}

Preferences::~Preferences() = default;

void Preferences::fillLanguageList()
{
    for (const PreferencesLocal::LanguageRow& row : PreferencesLocal::languages) {
        const QString code = QString::fromLatin1(row.code);
        languageNames.insert(code, PreferencesLocal::tr(row.name));
        languageNotices.insert(code, PreferencesLocal::languageNotice(row.notice));
    }

    // The filter ignores case, the expression does not; names are sorted, since Linux lists a
    // folder in no particular order.
    const QStringList files = QDir(ProfileLocations::instance().translationsFolder)
                                  .entryList({QStringLiteral("tonalyst_*.qm")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return;
    comboBoxLanguage->clear();
    static const QRegularExpression pattern(QStringLiteral("tonalyst_(\\w+).qm"));
    for (const QString& file : files) {
        qDebug("language entry: '%s'", qPrintable(file));
        const QRegularExpressionMatch match = pattern.match(file);
        if (!match.hasMatch())
            continue;
        const QString code = match.captured(1);
        const QString name = languageNames.value(code);
        comboBoxLanguage->addItem(name.isEmpty() ? code : name);
    }
}

void Preferences::loadFromSettings()
{
    const MiscSettings& misc = MiscSettings::instance();
    const QString name = languageNames.value(misc.languageCode);
    if (name.isEmpty())
        qDebug("language code '%s' unknown, please add to preferences.", qPrintable(misc.languageCode));
    if (!selectComboItem(comboBoxLanguage, name)) {
        qDebug("failed to find translation file for language setting '%s', using english", qPrintable(name));
        selectComboItem(comboBoxLanguage, languageNames.value(QStringLiteral("en")));
    }
    loadedLanguageEntry_ = comboBoxLanguage->currentIndex();

    switch (misc.profileStorage) {
    case 0:
        radioButtonComputerFolder->setChecked(true);
        break;
    case 1:
        radioButtonUserFolder->setChecked(true);
        break;
    case 2:
        radioButtonCustomFolder->setChecked(true);
        lineEditCustomFolder->setText(misc.profileStoragePath);
        break;
    default:
        break;
    }
    checkBoxV4Profile->setChecked(misc.v4);
    comboBoxDefaultRI->setCurrentIndex(misc.defaultRI);
    DoReactToToggle();
}

void Preferences::storeToSettings()
{
    MiscSettings& misc = MiscSettings::instance();
    DoReactToToggle();

    // Only an entry the user chose changes the language: the one shown for a code without its
    // file (or one outside the table) is the English fallback, not a choice.
    bool languageChanged = false;
    const QString text = comboBoxLanguage->currentText();
    if (comboBoxLanguage->currentIndex() != loadedLanguageEntry_ && text != languageNames.value(misc.languageCode)) {
        for (auto it = languageNames.cbegin(); it != languageNames.cend(); ++it) {
            if (it.value() == text) {
                misc.languageCode = it.key();
                languageChanged = true;
                break;
            }
        }
    }

    if (radioButtonUserFolder->isChecked()) {
        qDebug("settings contain unknown profile storage %d", 1);
        misc.profileStorage = 0;
    } else if (radioButtonComputerFolder->isChecked()) {
        misc.profileStorage = 0;
    } else {
        misc.profileStorage = 2;
        misc.profileStoragePath = lineEditCustomFolder->text();
    }
    misc.v4 = checkBoxV4Profile->isChecked();
    // An intent outside the list leaves no entry current; the engine's first intent stands in,
    // since -1 is no rendering intent.
    misc.defaultRI = qMax(0, comboBoxDefaultRI->currentIndex());

    if (languageChanged) {
        QString notice = languageNotices.value(misc.languageCode);
        if (notice.isEmpty()) {
            qDebug("please add notice for code '%s' to preferences.", qPrintable(misc.languageCode));
            notice = languageNotices.value(QStringLiteral("en"));
        }
        QMessageBox::information(this, VMStyle::product, notice, QMessageBox::Ok);
    }
}

void Preferences::accept()
{
    storeToSettings();
    MiscSettings::instance().save();
    QDialog::accept();
}

void Preferences::reject()
{
    QDialog::reject();
}

void Preferences::DoReactToToggle()
{
    const bool custom = radioButtonCustomFolder->isChecked();
    lineEditCustomFolder->setEnabled(custom);
    pushButtonCustomFolder->setEnabled(custom);
}

void Preferences::DoOpenDirDialog()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Select directory"), QString(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        lineEditCustomFolder->setText(folder);
}
