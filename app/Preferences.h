// The Preferences dialog: interface language, profile storage folder, ICC version 4 and the
// preferred rendering intent, edited on the application's preferences and saved on OK.
#pragma once
#include <QDialog>
#include <QMap>
#include <QString>

#include "PreferencesBase.h"

class Settings;

class Preferences : public QDialog, public Ui_PreferencesBase
{
    Q_OBJECT
public:
    Preferences(Settings* settings, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Preferences() override;

    // Code to translated name and to the notice shown when that language is chosen.
    QMap<QString, QString> languageNames;
    QMap<QString, QString> languageNotices;

public slots:
    void accept() override;
    void reject() override;
    void DoReactToToggle();
    void DoOpenDirDialog();

private:
    void fillLanguageList();
    void loadFromSettings();
    void storeToSettings();

    // The language entry loadFromSettings made current: leaving it is no change of language.
    int loadedLanguageEntry_ = -1;
};
